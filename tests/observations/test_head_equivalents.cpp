// Simulated equivalents of head observations: a transient run whose
// equivalents are computed again here from the binary head file and the
// starting heads; dry and inactive cells (re-interpolation and omission);
// the sensitivities of the equivalents.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/vldn.hpp"
#include "global/para_non.hpp"
#include "observations/obs_world.hpp"
#include "support/byte_reader.hpp"

using namespace otest;

namespace {

// --- a transient deck run by the driver ------------------------------------------------------

const std::vector<double> kDelr = {50, 100, 100, 150, 100, 50};
const std::vector<double> kDelc = {100, 80, 120, 100, 100};
constexpr int NUMCOL = 6, NUMROW = 5, NUMLAY = 2;

std::string join(const std::vector<double>& v) {
    std::string s;
    for (double x : v) s += std::to_string(x) + " ";
    return s + "\n";
}

// Two confined layers between specified heads in column 1; a transient
// period whose steps grow by 1.5, a steady period, and a transient period
// with a well.
void write_deck(vtest::Sandbox& box) {
    box.write("t.nam",
              "LIST 10 t.lst\nBAS6 11 t.bas\nDIS 12 t.dis\nBCF6 13 t.bcf\nOC 14 t.oc\nGMG 15 t.gmg\nWEL 16 t.wel\n"
              "OBS 17 t.obs\nHOB 18 t.hob\nDATA(BINARY) 30 t.hds REPLACE\n");
    box.write("t.dis",
              "2 5 6 3 4 2\n0 0\nINTERNAL 1.0 (FREE) 0\n" + join(kDelr) + "INTERNAL 1.0 (FREE) 0\n" + join(kDelc) +
                  "CONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 0.0\n10.0 4 1.5 TR\n100.0 1 1.0 SS\n5.0 3 1.2 TR\n");
    std::string ibound, strt;
    for (int I = 1; I <= NUMROW; ++I) {
        ibound += "-1 1 1 1 1 1\n";
        strt += std::to_string(19.0 + I) + " 30 30 30 30 30\n";
    }
    box.write("t.bas", "FREE\nINTERNAL 1 (FREE) 0\n" + ibound + "INTERNAL 1 (FREE) 0\n" + ibound +
                           "-999.0\nINTERNAL 1.0 (FREE) 0\n" + strt + "INTERNAL 1.0 (FREE) 0\n" + strt);
    box.write("t.bcf",
              "0 -1E30 0 0 0 0\n0 0\nCONSTANT 1.0\n"
              "CONSTANT 1.0E-3\nCONSTANT 500.0\nCONSTANT 0.05\nCONSTANT 1.0E-3\nCONSTANT 1000.0\n");
    std::string oc = "HEAD SAVE UNIT 30\n";
    const int steps[] = {4, 1, 3};
    for (int p = 1; p <= 3; ++p)
        for (int s = 1; s <= steps[p - 1]; ++s)
            oc += "PERIOD " + std::to_string(p) + " STEP " + std::to_string(s) + "\n  SAVE HEAD\n";
    box.write("t.oc", oc);
    box.write("t.gmg", "1.0E-6 50 1.0E-8 200\n1.0 0 0\n0 0\n");
    box.write("t.wel", "1 0\n0 0\n0 0\n1 0\n2 3 5 -500.0\n");
    box.write("t.obs", "t 0\n");
    box.write("t.hob",
              "11 1 2\n1.0 1.0\n"
              "T0     1 3 3 1  0.0        0.2  0.3  25.0 1.0 0 1\n"
              "K0     2 2 4 1  0.6       -0.3  0.1  25.0 1.0 0 1\n"
              "FRAC   1 4 2 1  4.5        0.4 -0.2  25.0 1.0 0 1\n"
              "END2   1 3 5 1  3.0769231  0.0  0.35 25.0 1.0 0 1\n"
              "STEADY -2 2 3 2 50.0       0.1  0.1  25.0 1.0 0 1\n"
              "1 0.6 2 0.4\n"
              "P3     2 4 5 3  2.0        0.25 -0.25 25.0 1.0 0 1\n"
              "CHG    1 2 5 -3 0.0        0.3  0.3  0.0 0.0 0 2\n"
              "2\n"
              "CHG_0  1 10.0  25.0 1.0 1.0 0 2\n"
              "CHG_1  2 100.0 24.0 1.0 1.0 0 2\n"
              "CHG_2  3 4.0   23.0 1.0 1.0 0 2\n"
              "ONCE   1 5 6 -1 0.0       -0.2 -0.3  0.0 0.0 0 3\n"
              "1\n"
              "ONCE_T 3 5.0   25.0 1.0 1.0 0 3\n"
              "AFTER  1 1 2 3  1.0        0.0  0.0  25.0 1.0 0 4\n");
}

double centre(const std::vector<double>& w, int k) {
    double x = 0.0;
    for (int i = 1; i < k; ++i) x += w[static_cast<std::size_t>(i - 1)];
    return x + 0.5 * w[static_cast<std::size_t>(k - 1)];
}

// Heads of one time step: [layer][row][column], 1-based.
using Heads = std::vector<std::vector<std::vector<double>>>;

// The bilinear interpolation of a layer's heads at the point, between the
// centres of the cell and of its neighbours towards the offsets.
double at_point(const Heads& h, int L, int I, int J, double roff, double coff) {
    const int I1 = roff < 0 ? I - 1 : I + 1, J1 = coff < 0 ? J - 1 : J + 1;
    const bool rows = std::fabs(roff) >= 0.001 && I1 >= 1 && I1 <= NUMROW;
    const bool columns = std::fabs(coff) >= 0.001 && J1 >= 1 && J1 <= NUMCOL;
    const double u = rows ? std::fabs(roff) * kDelc[static_cast<std::size_t>(I - 1)] /
                                std::fabs(centre(kDelc, I1) - centre(kDelc, I))
                          : 0.0;
    const double t = columns ? std::fabs(coff) * kDelr[static_cast<std::size_t>(J - 1)] /
                                   std::fabs(centre(kDelr, J1) - centre(kDelr, J))
                             : 0.0;
    const int i1 = rows ? I1 : I, j1 = columns ? J1 : J;
    return (1 - u) * (1 - t) * h[L][I][J] + (1 - u) * t * h[L][I][j1] + u * (1 - t) * h[L][i1][J] +
           u * t * h[L][i1][j1];
}

}  // namespace

TEST(HeadEquivalents, TransientRunMatchesTheHeadFile) {
    vtest::Sandbox box;
    write_deck(box);
    const auto old_dir = std::filesystem::current_path();
    std::filesystem::current_path(box.dir());
    vld::Run run;
    run.io.set_console(std::tmpfile(), nullptr);
    Simulation sim(run);
    PLL1OP(run, run.IUERRF, sim.IFAIL);
    run.NAMEFILE = "t.nam";
    ASSERT_TRUE(run.io.open(run.IUNAMF, "t.nam", FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    try {
        run_simulation(sim);
    } catch (const StopRun& s) {
        ADD_FAILURE() << "the run stopped: " << s.message << "\n" << box.read("t.lst");
    }
    run.io.close_all();
    std::filesystem::current_path(old_dir);

    // Heads at the end of every step, the starting heads as step 0.
    std::vector<Heads> V(
        9, Heads(NUMLAY + 1, std::vector<std::vector<double>>(NUMROW + 1, std::vector<double>(NUMCOL + 1))));
    for (int L = 1; L <= NUMLAY; ++L)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) V[0][L][I][J] = J == 1 ? 19.0 + I : 30.0;
    vtest::ByteReader b = vtest::ByteReader::from_file(box.path("t.hds"));
    for (int s = 1; s <= 8; ++s) {
        for (int L = 1; L <= NUMLAY; ++L) {
            b.text(32);
            ASSERT_EQ(b.i32(), NUMCOL);
            ASSERT_EQ(b.i32(), NUMROW);
            ASSERT_EQ(b.i32(), L);
            for (int I = 1; I <= NUMROW; ++I)
                for (int J = 1; J <= NUMCOL; ++J) V[s][L][I][J] = b.f32();
        }
    }
    // Step end times, in the test's own double arithmetic.
    std::vector<double> tend = {0.0};
    auto period = [&](double perlen, int n, double mult) {
        double dt = mult == 1.0 ? perlen / n : perlen * (1 - mult) / (1 - std::pow(mult, n));
        const double start = tend.back();
        double t = start;
        for (int s = 1; s <= n; ++s, dt *= mult) tend.push_back(s == n ? start + perlen : (t += dt));
    };
    period(10.0, 4, 1.5);
    period(100.0, 1, 1.0);
    period(5.0, 3, 1.2);
    // The value at time T from the start: between the ends of the steps
    // that enclose it (a time inside the steady step 5 takes its end).
    auto in_time = [&](double T, const std::function<double(int)>& value) {
        if (T <= 0.0) return value(0);
        int s = 1;
        while (tend[static_cast<std::size_t>(s)] < T - 1e-9) ++s;
        if (s == 5) return value(5);
        const double f = (T - tend[static_cast<std::size_t>(s - 1)]) /
                         (tend[static_cast<std::size_t>(s)] - tend[static_cast<std::size_t>(s - 1)]);
        return value(s - 1) + f * (value(s) - value(s - 1));
    };
    struct Obs {
        const char* name;
        int layer, I, J;
        double roff, coff, T;
    };
    const Obs list[] = {{"T0: time 0 takes the starting heads", 1, 3, 3, 0.2, 0.3, 0.0},
                        {"K0: inside the first step", 2, 2, 4, -0.3, 0.1, 0.6},
                        {"FRAC: a fraction of a grown step", 1, 4, 2, 0.4, -0.2, 4.5},
                        {"END2: the end of a step", 1, 3, 5, 0.0, 0.35, 3.0769231},
                        {"STEADY: two layers in the steady period", 0, 2, 3, 0.1, 0.1, 60.0},
                        {"P3: transient after the steady period", 2, 4, 5, 0.25, -0.25, 112.0},
                        {"CHG_0", 1, 2, 5, 0.3, 0.3, 10.0},
                        {"CHG_1", 1, 2, 5, 0.3, 0.3, 110.0},
                        {"CHG_2", 1, 2, 5, 0.3, 0.3, 114.0},
                        {"ONCE_T: a one-time series", 1, 5, 6, -0.2, -0.3, 115.0},
                        {"AFTER: inside the first step after the steady period", 1, 1, 2, 0.0, 0.0, 111.0}};
    std::vector<double> expected;
    for (const Obs& o : list) {
        auto value = [&](int s) {
            if (o.layer > 0) return at_point(V[static_cast<std::size_t>(s)], o.layer, o.I, o.J, o.roff, o.coff);
            return 0.6 * at_point(V[static_cast<std::size_t>(s)], 1, o.I, o.J, o.roff, o.coff) +
                   0.4 * at_point(V[static_cast<std::size_t>(s)], 2, o.I, o.J, o.roff, o.coff);
        };
        expected.push_back(in_time(o.T, value));
    }
    expected[7] -= expected[6];  // head changes from the series' first head
    expected[8] -= expected[6];
    // 1e-6 of the heads (about 30 m) the values come from.
    const double tolerance = 1e-6 * 30.0;
    ASSERT_EQ(sim.obs.NH, 11);
    for (int N = 1; N <= 11; ++N) {
        const float got = sim.X.at(sim.obs.loc.OBSSIM + N - 1);
        EXPECT_NEAR(got, expected[static_cast<std::size_t>(N - 1)], tolerance) << list[N - 1].name;
    }
    // The well draws the heads down in the last period: the changes are real.
    EXPECT_LT(expected[8], expected[7] - 0.1);
    EXPECT_TRUE(box.exists("t._os"));
    EXPECT_EQ(box.lines("t._os").size(), 11u);
}

// --- dry and inactive cells -------------------------------------------------------------------

namespace {

// Heads of a linear field, one metre higher in layer 2.
double field(double x, double y) { return 50.0 + 0.01 * x + 0.02 * y; }

void fill_heads(ObsWorld& w) {
    for (int K = 1; K <= w.sim.NUMLAY; ++K)
        for (int I = 1; I <= w.sim.NUMROW; ++I)
            for (int J = 1; J <= w.sim.NUMCOL; ++J) w.head(K, I, J) = field(100.0 * J - 50, 100.0 * I - 50) + (K - 1);
}

const char* kDryDeck =
    "7 1 2\n1.0 1.0\n"
    "PLANE 1 2 2 1 2.0 0.25 0.25 50.0 1.0 0 1\n"
    "CHG 1 2 4 -2 0.0 0.25 -0.25 0.0 0.0 0 2\n2\n"
    "CHG_0 1 2.0 50.0 1.0 1.0 0 2\n"
    "CHG_1 1 3.0 49.0 1.0 1.0 0 2\n"
    "MULTI -2 2 2 1 2.0 0.0 0.25 50.0 1.0 0 3\n1 0.5 2 0.5\n"
    "DRY 1 1 4 1 2.0 0.0 0.0 50.0 1.0 0 4\n"
    "DRYCHG 1 1 4 -2 0.0 0.0 0.0 0.0 0.0 0 5\n2\n"
    "DRYCHG_0 1 2.0 50.0 1.0 1.0 0 5\n"
    "DRYCHG_1 1 4.0 49.0 1.0 1.0 0 5\n";

std::string omitted_line(int n, int nd) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "\n%6d OF%5d OBSERVATIONS OMITTED.  EXECUTION STOPS IF NUMBER OF REMAINING\n"
                  " OBSERVATIONS IS LESS THAN OR EQUAL TO NUMBER OF PARAMETERS\n",
                  n, nd);
    return buf;
}

}  // namespace

TEST(HeadEquivalents, DryCellsReinterpolateOrOmit) {
    ObsWorld w(4, 3, 2, {{4.0f, 4, 1.0f, 1}});
    w.setup(w.obs_file(), kDryDeck);
    fill_heads(w);
    w.step(1);
    std::size_t mark = w.listing().size();
    EXPECT_EQ(w.listing_from(mark), "");

    // Step 2: the column neighbour of PLANE, CHG_0 and MULTI's first layer
    // goes dry, and so does the cell of DRY and DRYCHG.
    w.IBOUND(1, 2, 3) = 0;
    w.IBOUND(1, 1, 4) = 0;
    w.step(2);
    EXPECT_EQ(w.listing_from(mark),
              "\n INTERPOLATION FOR HEAD OBS#    1, ID PLANE        CHANGED BECAUSE AT LEAST ONE\n"
              " NEIGHBORING CELL REQUIRED FOR INTERPOLATION IS DRY OR INACTIVE (OBS1BAS6HFM)\n"
              "\n INTERPOLATION FOR HEAD OBS#    2, ID CHG_0        CHANGED BECAUSE AT LEAST ONE\n"
              " NEIGHBORING CELL REQUIRED FOR INTERPOLATION IS DRY OR INACTIVE (OBS1BAS6HFM)\n"
              "\n HEAD OBS#    4, ID MULTI        OMITTED BECAUSE IBOUND=0 FOR CELL(S)\n"
              " REQUIRED FOR INTERPOLATION AND OBSERVATION IS MULTILAYER OR INVOLVES\n"
              " TEMPORAL INTERPOLATION (OBS1BAS6HFM)\n"
              "\n HEAD OBS#    5, ID DRY          IS DRY -- OMIT (OBS1BAS6HFM)\n"
              "\n HEAD OBS#    6, ID DRYCHG_0     IS DRY -- OMIT (OBS1BAS6HFM)\n" +
                  omitted_line(3, 7));
    // The plane through the three usable cells gives the linear field at
    // the point (1e-6 relative).
    EXPECT_NEAR(w.obssim(1), field(175.0, 175.0), 1e-6 * 50);
    EXPECT_NEAR(w.obssim(2), field(325.0, 175.0), 1e-6 * 50);
    EXPECT_FLOAT_EQ(w.coef(1)[0], 0.75f);
    EXPECT_EQ(w.coef(1)[1], 0.0f);
    EXPECT_FLOAT_EQ(w.coef(1)[3], 0.25f);
    EXPECT_LT(w.obswt(4), 0.0f);
    EXPECT_GT(w.obswt(1), 0.0f);

    // Step 3: the change relative to the re-interpolated CHG_0 (whose column
    // offset is negative) is omitted.
    mark = w.listing().size();
    w.step(3);
    EXPECT_EQ(w.listing_from(mark),
              "\n HEAD OBS#    3, ID CHG_1        OMITTED BECAUSE INITIAL OBSERVATION IS DRY OR\n"
              " HAS HAD ITS INTERPOLATION CHANGED (OBS1BAS6HFM)\n" +
                  omitted_line(4, 7));
    // Without estimation an omitted observation still gets its value.
    EXPECT_NEAR(w.obssim(3), field(325.0, 175.0) - w.obssim(2), 1e-5);

    // Step 4: the change relative to a dry first time is omitted.
    mark = w.listing().size();
    w.step(4);
    EXPECT_EQ(w.listing_from(mark),
              "\n HEAD OBS#    7, ID DRYCHG_1     OMITTED BECAUSE INITIAL OBSERVATION IS DRY OR\n"
              " HAS HAD ITS INTERPOLATION CHANGED (OBS1BAS6HFM)\n" +
                  omitted_line(5, 7));

    // A new pass: weights restored, the cells wet again; the new
    // interpolation stays, and so does the omission of the change.
    OBS1BAS6FM(w.sim);
    for (int c = 0; c < w.sim.NUMCELL; ++c) w.sim.IBOUND()[c] = 1;
    for (int N = 1; N <= 7; ++N) EXPECT_GT(w.obswt(N), 0.0f) << N;
    mark = w.listing().size();
    w.step(1);
    w.step(2);
    EXPECT_EQ(w.listing_from(mark), "");
    EXPECT_FLOAT_EQ(w.coef(1)[0], 0.75f);
    w.step(3);
    EXPECT_NE(w.listing_from(mark).find(" HEAD OBS#    3, ID CHG_1        OMITTED BECAUSE INITIAL OBSERVATION"),
              std::string::npos);
    EXPECT_EQ(w.sim.obs.NHOMIT, 1);
}

TEST(HeadEquivalents, InterpolationInTimeIsOmittedNotMoved) {
    ObsWorld w(3, 3, 1, {{4.0f, 4, 1.0f, 0}});
    w.setup(w.obs_file(), "1 0 0\n1.0 1.0\nMID 1 2 2 1 1.5 0.25 0.25 50.0 1.0 0 1\n");
    fill_heads(w);
    w.step(1);
    w.IBOUND(1, 2, 3) = 0;
    const std::size_t mark = w.listing().size();
    w.step(2);
    EXPECT_NE(w.listing_from(mark).find("\n HEAD OBS#    1, ID MID          OMITTED BECAUSE IBOUND=0 FOR CELL(S)\n"),
              std::string::npos);
    EXPECT_FLOAT_EQ(w.coef(1)[1], 3.0f / 16);
}

// With estimation, the run stops once the observations left no longer
// outnumber the parameters: ten observations, four parameters.
TEST(HeadEquivalents, TooFewObservationsLeftForTheEstimationStop) {
    for (const int dry : {5, 6}) {
        SCOPED_TRACE(dry);
        std::string hob = "10 0 0\n1.0 1.0\n";
        for (int n = 1; n <= 10; ++n)
            hob += "H" + std::to_string(n) + " 1 " + std::to_string((n - 1) / 5 + 1) + " " +
                   std::to_string((n - 1) % 5 + 1) + " 1 1.0 0 0 50.0 1.0 0 1\n";
        ObsWorld w(5, 2, 1, {{1.0f, 1, 1.0f, 1}});
        w.sim.PESFLG = 1;
        w.sim.PROCMODE = 1;
        w.sim.drv.NPE = 4;
        w.setup(w.obs_file(), hob);
        fill_heads(w);
        for (int n = 1; n <= dry; ++n) w.IBOUND(1, (n - 1) / 5 + 1, (n - 1) % 5 + 1) = 0;
        if (dry == 5) {
            w.step(1);
            EXPECT_EQ(w.obssim(1), 0.0f);  // omitted: no value with estimation
            EXPECT_GT(w.obssim(10), 0.0f);
        } else {
            const std::string lst = w.stops([&] { w.step(1); });
            EXPECT_NE(lst.find(omitted_line(6, 10) +
                               "\nTHE NUMBER OF PARAMETERS TO BE ESTIMATED EQUALS OR EXCEEDS THE NUMBER OF "
                               "OBSERVATIONS -- STOP EXECUTION\n"),
                      std::string::npos)
                << lst;
        }
    }
}

// --- sensitivities -----------------------------------------------------------------------------

TEST(HeadEquivalents, SensitivitiesFollowTheValues) {
    for (const int ln : {0, 1}) {
        SCOPED_TRACE(ln);
        ObsWorld w(3, 3, 1, {{4.0f, 4, 1.0f, 0}});
        w.sim.drv.HSENS = w.sim.Z.reserve(w.sim.NUMCELL);
        w.sim.drv.LN = w.sim.IX.reserve(1);
        w.sim.drv.NPE = 1;
        w.sim.drv.NPLIST = 1;
        w.sim.drv.ISENPOS = 1;
        w.sim.par.SENORDER[1] = 1;
        w.sim.par.PARVALUE[1] = 2.5f;
        w.setup(w.obs_file(),
                "4 0 0\n1.0 1.0\n"
                "T0 1 2 2 1 0.0 0.25 0.25 50.0 1.0 0 1\n"
                "Q1 1 2 2 1 0.25 0.25 0.25 50.0 1.0 0 1\n"
                "S 1 2 2 -2 0.0 0.25 0.25 0.0 0.0 0 2\n2\n"
                "S_0 1 1.5 50.0 1.0 1.0 0 2\n"
                "S_1 1 3.0 49.0 1.0 1.0 0 2\n");
        w.sim.IX.at(w.sim.drv.LN) = ln;
        OBS1BAS6DR(w.sim);
        // Heads and sensitivities: uniform fields of the step (starting heads 40).
        for (int c = 0; c < w.sim.NUMCELL; ++c) w.sim.STRT()[c] = 40.0f;
        std::vector<double> V = {40.0}, S = {0.0};
        for (int s = 1; s <= 4; ++s) {
            V.push_back(40.0 + 2.0 * s * s);
            S.push_back(0.5 * s + 0.1 * s * s);
            for (int c = 0; c < w.sim.NUMCELL; ++c) {
                w.sim.HNEW()[c] = V.back();
                w.sim.HSENS()[c] = S.back();
            }
            w.step(s);
            OBS1BAS6HDR(w.sim);
        }
        const double scale = ln > 0 ? 2.5 : 1.0;
        auto sens = [&](int N) { return w.sim.X.at(w.sim.obs.loc.OBSSENS + N - 1); };
        // Time 0: the starting heads, with the sensitivity of the starting heads.
        EXPECT_FLOAT_EQ(w.obssim(1), 40.0f);
        EXPECT_GT(w.obswt(1), 0.0f);
        EXPECT_EQ(sens(1), 0.0f);
        EXPECT_NEAR(w.obssim(2), V[0] + 0.25 * (V[1] - V[0]), 1e-5);
        EXPECT_NEAR(sens(2), 0.25 * S[1] * scale, 1e-6);
        const double s0 = (S[1] + 0.5 * (S[2] - S[1])) * scale;
        EXPECT_NEAR(sens(3), s0, 1e-6);
        EXPECT_NEAR(sens(4), S[3] * scale - s0, 1e-6);
        EXPECT_NEAR(w.obssim(4), V[3] - (V[1] + 0.5 * (V[2] - V[1])), 1e-5);
    }
}
