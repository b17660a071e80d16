// Sensitivities of head observations through a whole run: what the
// observation process forms from the head sensitivities (single-layer and
// multilayer heads, heads interpolated in time, head changes, one
// observation re-interpolated around an inactive cell and one omitted
// beside it) against central differences of the simulated equivalents of
// two forward runs per parameter; and the sensitivity tables printed and
// written by the same run against the test's own scaling of those
// differences; and two physical properties of the sensitivities of the
// shipped example.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "observations/obs_arrays.hpp"
#include "observations/observation_differences.hpp"
#include "sensitivity/sensitivity_run.hpp"
#include "support/sandbox.hpp"

using namespace stest;

namespace {

constexpr int NUMROW = 5;

// An integer array of NUMROW equal rows.
std::string rows_of(const std::string& row) {
    std::string t = "INTERNAL 1 (FREE) 0\n";
    for (int i = 0; i < NUMROW; ++i) t += row + "\n";
    return t;
}

// Two confined layers of 5 x 7 cells of 100 m: a steady period of one step,
// then a transient period of 30 days in three steps growing by 1.5 (6.32,
// 9.47 and 14.21 days), in which a well in layer 2 pumps. Recharge (RCH_A,
// 0.001, below its BSCAL of 1.0) and general heads in column 7 of layer 1
// (G_E, log-transformed) drain to specified heads of 1.0 in column 1 of
// both layers; both layers take their horizontal conductivity from HK_A.
// Cell (2, 6) of layer 1 is inactive.
Model head_observation_model() {
    Model m;
    m.set("DIS",
          "2 5 7 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
          "CONSTANT -10.0\n1.0 1 1.0 SS\n30.0 3 1.5 TR\n");
    m.set("BAS6",
          "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1 1 1\n-1 1 1 1 1 0 1\n-1 1 1 1 1 1 1\n"
          "-1 1 1 1 1 1 1\n-1 1 1 1 1 1 1\n" +
              rows_of("-1 1 1 1 1 1 1") + "-999.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    m.set("LPF",
          "0 -1.0E30 1\n0 0\n0 0\n1.0 1.0\n0 0\n0 0\n"
          "HK_A HK 5.0 2\n1 NONE ALL\n2 NONE ALL\n"
          "0\nCONSTANT 1.0\nCONSTANT 1.0E-4\n"
          "0\nCONSTANT 1.0\nCONSTANT 1.0E-4\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", "200 60 1\n1.0E-9 1.0E-6 1.0 2 0 0 1.0\n");
    m.set("WEL", "1 0\n0\n1\n2 3 4 -300.0\n");
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_A RCH 0.001 1\nNONE ALL\n1\nRCH_A\n1\nRCH_A\n");
    std::string ghb = "PARAMETER 1 5\n5 0\nG_E GHB 2.0 5\n";
    for (int i = 1; i <= NUMROW; ++i) ghb += "1 " + std::to_string(i) + " 7 6.0 10.0\n";
    m.set("GHB", ghb + "0 1\nG_E\n0 1\nG_E\n");
    m.set("OBS", "m 3 ALLFILES\n");
    // RE is due in the steady step; its column neighbour is the inactive
    // cell, so it is interpolated again over the three active cells. ML
    // spans both layers; MID and MLT lie inside steps 3 and 4 of the run
    // (MLT over both layers too); the series at (3, 6) of layer 2 gives a
    // head and two head changes, one inside step 2 and one at the end of
    // the run; OMIT lies inside step 2 and its row neighbour is the inactive
    // cell, so it is omitted; END is due at the end of the run.
    m.set("HOB",
          "9 2 2\n1.0 1.0\n"
          "RE     1 2 5 1 0.5   0.25 0.25 3.0 0.5  1 1\n"
          "ML    -2 4 4 1 1.0  -0.2  0.3  3.0 0.4  1 2\n"
          "1 0.6 2 0.4\n"
          "MID    2 3 3 2 10.0  0.1 -0.3  2.0 0.25 1 3\n"
          "MLT   -2 2 3 2 20.0  0.3  0.2  2.0 1.0  1 4\n"
          "1 0.5 2 0.5\n"
          "CHG    2 3 6 -3 0.0  0.1 -0.2  0.0 0.0  1 5\n"
          "2\n"
          "CHG_0  1 1.0  4.0 0.5 0.5 1 5\n"
          "CHG_1  2 5.0  3.5 0.5 0.3 1 5\n"
          "CHG_2  2 30.0 3.0 0.5 0.2 1 5\n"
          "OMIT   1 1 6 2 3.0   0.3  0.0  4.0 0.5  1 6\n"
          "END    1 4 6 2 30.0 -0.3  0.2  4.0 0.5  1 7\n");
    m.params = {{"HK_A", 5.0f}, {"RCH_A", 0.001f}, {"G_E", 2.0f, 1, 1}};
    return m;
}

// The observations as the HOB file gives them: name, standard deviation of
// the value they are weighted by, plot symbol; OMIT is the omitted one.
struct Observed {
    const char* name;
    float sd;
    int symbol;
};
const Observed kObserved[] = {{"RE", 0.5f, 1},    {"ML", 0.4f, 2},    {"MID", 0.25f, 3},
                              {"MLT", 1.0f, 4},   {"CHG_0", 0.5f, 5}, {"CHG_1", 0.3f, 5},
                              {"CHG_2", 0.2f, 5}, {"OMIT", 0.5f, 6},  {"END", 0.5f, 7}};
constexpr std::size_t ND = 9, NPE = 3, OMITTED = 7;

// The test's scaling of the differences: B is the value for HK_A (5.0),
// BSCAL for RCH_A (its value is below it) and 1.0 for the log-transformed
// G_E; the weight is the reciprocal of the variance. Each value comes with
// the tolerance it inherits from the difference it scales.
struct Scaled {
    double value, tolerance;
};
struct Scaling {
    const ObservationDifferences& d;
    double tol;  // relative, of the differences
    static double B(std::size_t p) { return p == 0 ? 5.0 : 1.0; }
    static double weight(std::size_t n) {
        const float sd = kObserved[n].sd;
        return static_cast<double>(1.0f / (sd * sd));
    }
    double difference_tolerance(std::size_t p, std::size_t n) const {
        return tol * std::fabs(d.at(p, n)) + d.rounding_at(p, n);
    }
    Scaled unscaled(std::size_t p, std::size_t n) const { return {d.at(p, n), difference_tolerance(p, n)}; }
    Scaled dimensionless(std::size_t p, std::size_t n) const {
        if (n == OMITTED) return {0.0, 0.0};
        const double f = B(p) * std::sqrt(weight(n));
        return {f * d.at(p, n), f * difference_tolerance(p, n)};
    }
    Scaled one_percent(std::size_t p, std::size_t n) const {
        if (n == OMITTED) return {0.0, 0.0};
        return {B(p) * d.at(p, n) / 100.0, B(p) * difference_tolerance(p, n) / 100.0};
    }
    // The root mean square over all ND observations, the omitted one
    // included; its tolerance bounds the change of that norm.
    Scaled composite(std::size_t p) const {
        double sum = 0.0, tolerance = 0.0;
        for (std::size_t n = 0; n < ND; ++n) {
            const Scaled s = dimensionless(p, n);
            sum += s.value * s.value;
            tolerance += s.tolerance * s.tolerance;
        }
        return {std::sqrt(sum / ND), std::sqrt(tolerance / ND)};
    }
};

// A printed or written value against the scaled difference, allowing for
// the significant digits it was printed with.
void expect_value(double got, const Scaled& want, double digits_rounding, const std::string& what) {
    EXPECT_NEAR(got, want.value, want.tolerance + digits_rounding * std::fabs(want.value) + 1e-30) << what;
}

std::string padded(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

// The printed rows of the block that follows TITLE: the G10.3 values of
// every observation, and of the composite row when there is one.
struct PrintedBlock {
    std::vector<std::vector<double>> rows;
    std::vector<double> composite;
};
PrintedBlock printed_block(const std::vector<std::string>& lines, const std::string& title) {
    PrintedBlock b;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != title) ++i;
    EXPECT_LT(i, lines.size()) << title;
    for (std::size_t n = 0; n < ND && i < lines.size(); ++n) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, " %5zu  %s", n + 1, padded(kObserved[n].name, 12).c_str());
        while (i < lines.size() && lines[i].rfind(prefix, 0) != 0) ++i;
        if (i == lines.size()) {
            ADD_FAILURE() << "no row of observation " << n + 1 << " below " << title;
            break;
        }
        std::vector<double> row;
        for (std::size_t p = 0; p < NPE; ++p) row.push_back(std::stod(lines[i].substr(20 + 12 * p + 2, 10)));
        b.rows.push_back(row);
    }
    while (i < lines.size() && lines[i].find("COMPOSITE SCALED SENSITIVITIES ((SUM") == std::string::npos) {
        if (lines[i].find(" SCALED SENSITIVITIES (SCALED BY") != std::string::npos && lines[i] != title) return b;
        ++i;
    }
    if (i + 1 < lines.size()) b.composite = otest::numbers(lines[i + 1]);
    return b;
}

}  // namespace

// The stored sensitivities against the differences: 1e-4 relative plus the
// single-precision rounding of the equivalents (heads below 8 m; a head
// change carries the rounding of the heads it is the difference of) over the
// change of B. The tables and files of the same run hold the test's scaling
// of the differences, within the same tolerance scaled alike plus the
// rounding of their digits: G14.7 in the files, G10.3 in the printed blocks,
// five decimals in the composite table.
TEST(HeadSensitivityRuns, StoredAndTabulatedSensitivitiesMatchDifferences) {
    const Model m = head_observation_model();
    vtest::Sandbox box;
    const RunOutput solved = m.sensitivities(box);
    ASSERT_EQ(solved.status, 0) << solved.stop_message << solved.listing;
    ASSERT_EQ(solved.obssim.size(), ND);
    // The files, before the forward runs use the sandbox.
    const std::vector<std::string> sc = box.lines("m._sc"), sd = box.lines("m._sd"), s1 = box.lines("m._s1"),
                                   su = box.lines("m._su");

    // The run is the one described: the re-interpolation, the omission,
    // and the heads it is built for.
    const std::string& lst = solved.listing;
    EXPECT_NE(lst.find(" INTERPOLATION FOR HEAD OBS#    1, ID RE           CHANGED BECAUSE AT LEAST ONE"),
              std::string::npos);
    EXPECT_NE(lst.find(" HEAD OBS#    8, ID OMIT         OMITTED BECAUSE IBOUND=0 FOR CELL(S)"), std::string::npos);
    double largest_head = 0.0;
    for (const auto& step : solved.heads)
        for (std::size_t c = 0; c < step.size(); ++c)
            if (solved.ibound[c] != 0) largest_head = std::max(largest_head, std::fabs(step[c]));
    EXPECT_LT(largest_head, 8.0);

    const ObservationDifferences d = observation_differences(m, box, ND, 8.0);
    expect_stored_sensitivities_match(m, solved, d, 1e-4);
    const Scaling s{d, 1e-4};
    const char* names[NPE] = {"HK_A", "RCH_A", "G_E"};

    // The files: one line per observation with every parameter (G14.7).
    struct File {
        const char* name;
        const std::vector<std::string>& lines;
        Scaled (Scaling::*value)(std::size_t, std::size_t) const;
    };
    for (const File& f : {File{"m._sd", sd, &Scaling::dimensionless}, File{"m._s1", s1, &Scaling::one_percent},
                          File{"m._su", su, &Scaling::unscaled}}) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(f.lines.size(), ND + 1);
        std::string heading = " OBSERVATION  SYMBOL";
        for (const char* name : names) heading += "  " + padded(name, 10) + "   ";
        // Positioning after the last name writes nothing.
        EXPECT_EQ(f.lines[0], heading.substr(0, heading.size() - 3));
        for (std::size_t n = 0; n < ND; ++n) {
            const std::string& l = f.lines[n + 1];
            EXPECT_EQ(l.substr(1, 12), padded(kObserved[n].name, 12));
            const std::vector<double> v = otest::numbers(l.substr(13));
            ASSERT_EQ(v.size(), NPE + 1) << l;
            EXPECT_EQ(v[0], kObserved[n].symbol);
            for (std::size_t p = 0; p < NPE; ++p)
                expect_value(v[p + 1], (s.*f.value)(p, n), 1e-6, std::string(names[p]) + ", " + kObserved[n].name);
        }
    }
    ASSERT_EQ(sc.size(), NPE);
    for (std::size_t p = 0; p < NPE; ++p) {
        EXPECT_EQ(sc[p].substr(0, 12), " " + padded(names[p], 10) + " ");
        expect_value(std::stod(sc[p].substr(12)), s.composite(p), 1e-6, sc[p]);
    }

    // The printed tables: the dimensionless block with its composite row,
    // the composite table, the one-percent block; the BSCAL list names the
    // recharge parameter before each scaled kind, never the log-transformed
    // one.
    EXPECT_EQ(otest::occurrences(lst, "\nOBSERVATION SENSITIVITY TABLE(S) FOR PARAMETER-ESTIMATION ITERATION     1\n"),
              1);
    EXPECT_EQ(otest::occurrences(lst, " BSCAL (THE ALTERNATE SCALING FACTOR) FOR PARAMETER(S):\n     RCH_A     \n"), 2);
    const std::vector<std::string> lines = lines_of(lst);
    const PrintedBlock dimensionless =
        printed_block(lines, " DIMENSIONLESS SCALED SENSITIVITIES (SCALED BY B*(WT**.5))");
    const PrintedBlock one_percent = printed_block(lines, " ONE-PERCENT SCALED SENSITIVITIES (SCALED BY B/100.0)");
    ASSERT_EQ(dimensionless.rows.size(), ND);
    ASSERT_EQ(one_percent.rows.size(), ND);
    for (std::size_t n = 0; n < ND; ++n)
        for (std::size_t p = 0; p < NPE; ++p) {
            const std::string what = std::string(names[p]) + ", " + kObserved[n].name;
            expect_value(dimensionless.rows[n][p], s.dimensionless(p, n), 5e-3, "dimensionless " + what);
            expect_value(one_percent.rows[n][p], s.one_percent(p, n), 5e-3, "one-percent " + what);
        }
    ASSERT_EQ(dimensionless.composite.size(), NPE);
    const std::vector<std::string> table = lines_from(lst, "  PARAMETER    COMPOSITE SCALED SENSITIVITY", 2 + NPE);
    ASSERT_EQ(table.size(), 2 + NPE);
    for (std::size_t p = 0; p < NPE; ++p) {
        expect_value(dimensionless.composite[p], s.composite(p), 5e-3, std::string("composite row ") + names[p]);
        const std::string& l = table[2 + p];
        EXPECT_EQ(l.substr(0, 16), "  " + padded(names[p], 10) + "    ");
        expect_value(std::stod(l.substr(16)), s.composite(p), 5e-6, l);
    }
}

// The shipped example of observation sensitivities, run by the executable.
// Its aquifer is confined and every boundary linear, so a drawdown (a head
// change under pumping) does not depend on the recharge at all: its
// sensitivity to RECHARGE is 0 to within 1e-4 of the largest of that
// column. Its layers are joined well enough to act nearly as one aquifer of
// transmissivity T1 + T2, in which the sensitivities scaled by the
// conductivities stand in the ratio of the layers' transmissivities
// (15 m x 15 m/d over 30 m x 40 m/d = 0.1875): within 5 percent of it at
// every observation.
TEST(HeadSensitivityRuns, ExampleDrawdownsIgnoreRechargeAndTheLayersActAsOne) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/observed_sensitivities", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"obsens.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::vector<std::string> sd = box.lines("obsens._sd");
    ASSERT_EQ(sd.size(), 9u);
    EXPECT_EQ(sd[0].substr(0, 20), " OBSERVATION  SYMBOL");
    std::vector<std::vector<double>> v;  // [observation] symbol, K_UPPER, K_LOWER, RECHARGE, LAKEBED
    for (std::size_t n = 1; n < sd.size(); ++n) v.push_back(otest::numbers(sd[n].substr(13)));
    double recharge = 0.0;
    for (const auto& row : v) {
        ASSERT_EQ(row.size(), 5u);
        recharge = std::max(recharge, std::fabs(row[3]));
        EXPECT_NEAR(row[1] / row[2], 0.1875, 0.05 * 0.1875);
    }
    EXPECT_GT(recharge, 1.0);
    for (const std::size_t drawdown : {5u, 6u}) {  // D1-5 and D1-60
        EXPECT_EQ(sd[drawdown + 1].substr(1, 5), "D1-" + std::string(drawdown == 5 ? "5 " : "60"));
        EXPECT_LT(std::fabs(v[drawdown][3]), 1e-4 * recharge);
    }
}
