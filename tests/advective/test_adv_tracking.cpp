// Forward and backward particle tracking through steady flow fields with
// closed-form travel times: uniform flow between two constant heads, and
// a crossing of a confining bed; the path listing and records, projection,
// and points that no tracking reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "advective/adv_world.hpp"
#include "observations/obs1bas6_flow.hpp"
#include "observations/obs1bas6_output.hpp"
#include "boundaries/list_package.hpp"

using namespace atest;

namespace {

// A slab of NUMCOL columns of 100 in one row, confined, 10 thick, hydraulic
// conductivity K, heads falling linearly from 100 at the centre of column 1
// to 90 at the centre of the last column, held by constant heads there.
struct Slab {
    static constexpr int NUMCOL = 10;
    static constexpr float K = 10.0f, b = 10.0f, n = 0.25f;
    static constexpr double gradient = 10.0 / 900.0;
    AdvWorld w{NUMCOL, 1, 1, {Period{2000.0f, 1, 1.0f, 1}}, 100.0f, 100.0f, 10.0f, 10.0f};

    Slab() {
        w.sim.LAYHDEP[1] = 0;
        for (int J = 1; J <= NUMCOL; ++J) {
            w.head(1, 1, J) = 100.0 - gradient * 100.0 * (J - 1);
            w.sim.CR()[w.cell(1, 1, J)] = J < NUMCOL ? K * 100.0f * b / 100.0f : 0.0f;
        }
        w.IBOUND(1, 1, 1) = -1;
        w.IBOUND(1, 1, NUMCOL) = -1;
    }
    void track() {
        w.sim.PERNUM = 1;
        OBS1ADV2P(w.sim, 0);
    }
};

// Pore velocity K i / n.
constexpr double kVelocity = Slab::K * Slab::gradient / Slab::n;

}  // namespace

TEST(AdvectiveTracking, UniformSlabForwardMatchesTheTravelTimeForEveryTimeStepOption) {
    for (const char* option : {"1 1 0.0", "2 1 120.0", "3 1 120.0"}) {
        Slab s;
        s.w.setup(std::string("1 3 0 ") + option +
                  " 0.0\n"
                  "CONSTANT 0.25\n"
                  "3 1 1 2 0.0 0.0 0.0\n"
                  "A 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
                  "B 1 1 6 0.0 0.0 0.0 1 0 1 0 1 0 1000.0 1\n"
                  "C 1 1 9 0.0 0.0 0.0 1 0 1 0 1 0 1500.0 1\n"
                  "0\n");
        s.track();
        // x = 150 + v t; travel time over L is L n / (K i).
        const double times[3] = {500.0, 1000.0, 1500.0};
        for (int p = 0; p < 3; ++p) {
            const double x = 150.0 + kVelocity * times[p];
            EXPECT_NEAR(s.w.obssim(2 * p + 1), x, 1e-5 * x) << option << " point " << p;
            EXPECT_NEAR(s.w.obssim(2 * p + 2), 50.0, 1e-5 * 50.0) << option;
        }
        const std::string lst = s.w.listing();
        EXPECT_NE(lst.find("END OF PATH    1 REACHED"), std::string::npos) << lst;
        EXPECT_NE(lst.find("OBS #     5-    6     OBS NAME: C"), std::string::npos) << lst;
    }
}

TEST(AdvectiveTracking, UniformSlabBackwardReturnsToTheStart) {
    Slab s;
    // Released at the centre of column 8 (x = 750) and tracked backward for
    // the time the water needs to come from the centre of column 4.
    const double t = 400.0 / kVelocity;
    s.w.setup(
        "1 1 0 1 -1 0.0 0.0\n"
        "CONSTANT 0.25\n"
        "1 1 1 8 0.0 0.0 0.0\n"
        "A 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 " +
        std::to_string(t) +
        " 1\n"
        "0\n");
    s.track();
    EXPECT_NEAR(s.w.obssim(1), 350.0, 1e-5 * 350.0);
}

TEST(AdvectiveTracking, StagnationProjectsTheRemainingPoints) {
    Slab s;
    // The outer face of the last column carries no flow: the particle
    // stagnates there, and the later point is projected along its last
    // velocity.
    s.w.setup(
        "1 2 0 1 1 0.0 0.0\n"
        "CONSTANT 0.25\n"
        "2 1 1 2 0.0 0.0 0.0\n"
        "A 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
        "B 1 1 9 0.0 0.0 0.0 1 0 1 0 1 0 2000.0 1\n"
        "0\n");
    s.track();
    const double x = 150.0 + kVelocity * 500.0;
    EXPECT_NEAR(s.w.obssim(1), x, 1e-5 * x);
    const std::string lst = s.w.listing();
    EXPECT_NE(lst.find(" PARTICLE STEPPED OUT OF GRID PREMATURELY AND WILL BE PROJECTED UNTIL TIME OF OBSERVATION"),
              std::string::npos)
        << lst;
    EXPECT_EQ(lst.find("END OF PATH"), std::string::npos);
}

TEST(AdvectiveTracking, InactiveStartCellOmitsThePathsPoints) {
    Slab s;
    s.w.IBOUND(1, 1, 2) = 0;
    s.w.setup(
        "2 2 0 1 1 0.0 0.0\n"
        "CONSTANT 0.25\n"
        "1 1 1 2 0.0 0.0 0.0\n"
        "A 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
        "1 1 1 5 0.0 0.0 0.0\n"
        "B 1 1 9 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
        "0\n");
    s.track();
    // The first path's entries get a negative weight for the pass; the
    // second path is tracked on its own entries.
    EXPECT_LT(s.w.flowwt(1, 1), 0.0f);
    EXPECT_LT(s.w.flowwt(2, 2), 0.0f);
    EXPECT_GT(s.w.flowwt(3, 3), 0.0f);
    const double x = 450.0 + kVelocity * 500.0;
    EXPECT_NEAR(s.w.obssim(3), x, 1e-5 * x);
    EXPECT_NE(s.w.listing().find("ADVECTIVE-TRANSPORT OBSERVATION A            (OBS #     1) IS NOT REACHED"),
              std::string::npos)
        << s.w.listing();
}

TEST(AdvectiveTracking, PointAtTheTimeOfThePreviousOneTakesTheSamePosition) {
    Slab s;
    s.w.setup(
        "1 3 0 1 1 0.0 0.0\n"
        "CONSTANT 0.25\n"
        "3 1 1 2 0.0 0.0 0.0\n"
        "A 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 0.0 1\n"
        "B 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
        "C 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
        "0\n");
    s.track();
    EXPECT_NEAR(s.w.obssim(1), 150.0, 1e-5 * 150.0);
    const double x = 150.0 + kVelocity * 500.0;
    EXPECT_NEAR(s.w.obssim(3), x, 1e-5 * x);
    EXPECT_NEAR(s.w.obssim(5), x, 1e-5 * x);
    EXPECT_NE(s.w.listing().find("END OF PATH    1 REACHED"), std::string::npos);
}

// Two points at one time and a later third, with the pore velocity five
// times as high beyond x = 500 (porosity 0.05 in columns 6 to 10): the
// particle is at x = 150 + v t at 500 for both points, crosses x = 500 at
// 350 / v and is at 500 + 5 v (t - 350 / v) at 900. Stopping at the second
// point and projecting the third along the velocity of the first zone would
// put it at 150 + 900 v, where the water is not.
TEST(AdvectiveTracking, PointsAtOneTimeLeaveTheLaterPointToTheTracking) {
    Slab s;
    s.w.setup(
        "1 3 0 1 1 0.0 0.0\n"
        "INTERNAL 1.0 (FREE) 0\n0.25 0.25 0.25 0.25 0.25 0.05 0.05 0.05 0.05 0.05\n"
        "3 1 1 2 0.0 0.0 0.0\n"
        "A 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
        "B 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
        "C 1 1 8 0.0 0.0 0.0 1 0 1 0 1 0 900.0 1\n"
        "0\n");
    s.track();
    const double x = 150.0 + kVelocity * 500.0;
    EXPECT_NEAR(s.w.obssim(1), x, 1e-5 * x);
    EXPECT_NEAR(s.w.obssim(3), x, 1e-5 * x);
    const double later = 500.0 + 5.0 * kVelocity * (900.0 - 350.0 / kVelocity);
    EXPECT_NEAR(s.w.obssim(5), later, 1e-5 * later);
    EXPECT_NEAR(s.w.obssim(6), 50.0, 1e-5 * 50.0);
    const std::string lst = s.w.listing();
    EXPECT_EQ(lst.find("PROJECTED"), std::string::npos) << lst;
    EXPECT_NE(lst.find("END OF PATH    1 REACHED"), std::string::npos) << lst;
}

TEST(AdvectiveTracking, ConfiningBedCrossingTakesItsClosedFormTime) {
    // Three layers of 10 with a bed of 10 below layer 1 (bed porosity 0.05,
    // layers 0.25) in one cell of 100 x 100; heads 100, 90, 80 and vertical
    // conductances 5 give the face velocity v = 5 x 10 / (0.25 x 1.0E4)
    // = 0.02 downward at the bottom of layer 1 and through layer 2; the top
    // of layer 1 carries no flow.
    AdvWorld w(1, 1, 3, {Period{1.0e6f, 1, 1.0f, 1}}, 100.0f, 100.0f, 10.0f, 10.0f, {1});
    for (int K = 1; K <= 3; ++K) {
        w.sim.LAYHDEP[K] = 0;
        w.head(K, 1, 1) = 110.0 - 10.0 * K;
    }
    w.sim.CV()[w.cell(1, 1, 1)] = 5.0f;
    w.sim.CV()[w.cell(2, 1, 1)] = 5.0f;
    const double v = 0.02, a = v / 10.0;
    // Layer 1: velocity -a z from the top face (0) down to -v at the bottom;
    // from mid-height (velocity -v/2) the bottom is reached after ln 2 / a.
    const double t1 = std::log(2.0) / a;
    // The bed: thickness 10 at the bed velocity v nL / nB.
    const double tbed = 10.0 * 0.05 / (v * 0.25);
    const double times[3] = {t1 + 0.5 * tbed, t1 + 0.75 * tbed, t1 + tbed + 100.0};
    std::string file =
        "1 3 0 1 1 0.0 0.0\nCONSTANT 0.25\nCONSTANT 0.05\nCONSTANT 0.25\nCONSTANT 0.25\n"
        "3 1 1 1 0.0 0.0 0.0\n";
    for (double t : times) file += "P 1 1 1 0.0 0.0 0.0 1 0 1 0 1 0 " + std::to_string(t) + " 1\n";
    w.setup(file + "0\n");
    w.sim.PERNUM = 1;
    OBS1ADV2P(w.sim, 0);
    // Inside the bed (split by two observation times), then uniform in
    // layer 2 from its top (elevation -10).
    EXPECT_NEAR(w.obssim(3), -5.0, 1e-4 * 10.0);
    EXPECT_NEAR(w.obssim(6), -7.5, 1e-4 * 10.0);
    EXPECT_NEAR(w.obssim(9), -10.0 - v * 100.0, 1e-4 * 10.0);
    const std::string lst = w.listing();
    EXPECT_NE(lst.find(" PARTICLE ENTERING CONFINING UNIT"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" PARTICLE EXITING CONFINING UNIT"), std::string::npos) << lst;
}

// --- residual output --------------------------------------------------------------------------

namespace {

float sswrad(AdvWorld& w, int slot) { return w.sim.X.at(w.sim.obs.loc.SSWRAD + slot - 1); }

// A point line observed at X in row 1 of the slab (column from X), Y at
// the row's centre, with the X and Y statistics as standard deviations.
std::string point(const char* name, double x, float sdx, float sdy, float t) {
    const int J = static_cast<int>(x / 100.0) + 1;
    const double coff = (x - 100.0 * (J - 1)) / 100.0 - 0.5;
    return std::string(name) + " 1 1 " + std::to_string(J) + " 0.0 0.0 " + std::to_string(coff) + " " +
           std::to_string(sdx) + " 1 " + std::to_string(sdy) + " 1 1 0 " + std::to_string(t) + " 1\n";
}

}  // namespace

TEST(AdvectiveResiduals, DiagonalWeightsGiveTheSumOfSquaredWeightedResiduals) {
    Slab s;
    // Observed X off by +3 and -4 with standard deviations 2 and 4; Y exact
    // with standard deviation 1: (3/2)^2 + (4/4)^2 = 3.25.
    const double x1 = 150.0 + kVelocity * 500.0, x2 = 150.0 + kVelocity * 1000.0;
    s.w.setup("1 2 0 1 1 0.0 0.0\nCONSTANT 0.25\n2 1 1 2 0.0 0.0 0.0\n" + point("A", x1 + 3.0, 2, 1, 500) +
              point("B", x2 - 4.0, 4, 1, 1000) + "0\n");
    OBS1BAS6QM(s.w.sim);
    s.track();
    SOBS1BAS6OH(s.w.sim, s.w.sim.IULIST, 1, 1);
    EXPECT_NEAR(sswrad(s.w, 1), 3.25, 1e-3);
    EXPECT_NEAR(s.w.sim.obs.SSWROBS, 3.25, 1e-3);
    const std::string lst = s.w.listing();
    EXPECT_NE(lst.find(" ADVECTIVE-TRANSPORT OBSERVATIONS \n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("     1 A            X =    375.       372.       3.00      0.500       1.50"),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find(" STATISTICS FOR ADVECTIVE-TRANSPORT RESIDUALS :"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" NUMBER OF RUNS  :    1  IN    4 OBSERVATIONS"), std::string::npos) << lst;
}

TEST(AdvectiveResiduals, CovarianceMatrixWeightsTheResidualsAsTheRegressionDoes) {
    Slab s;
    // One point with residuals (rx, ry) and covariance [[4, 1], [1, 2]]:
    // the sum of squares is r' C^-1 r = (2 rx^2 - 2 rx ry + 4 ry^2) / 7.
    const double x1 = 150.0 + kVelocity * 500.0;
    s.w.setup("1 1 0 1 1 0.0 0.0\nCONSTANT 0.25\n1 1 1 2 0.0 0.0 0.0\n" + std::string("A 1 1 4 0.0 -0.49 ") +
              std::to_string((x1 + 2.0 - 300.0) / 100.0 - 0.5) +
              " 1 0 1 0 1 0 500.0 1\n1\n(2F6.0) -1\n    4.    1.\n    0.    2.\n");
    OBS1BAS6QM(s.w.sim);
    s.track();
    SOBS1BAS6OH(s.w.sim, s.w.sim.IULIST, 1, 1);
    // ROFF -0.49 puts the observed Y at 1, 49 below the simulated 50.
    const float ry = s.w.obsval(2) - s.w.obssim(2), rx = s.w.obsval(1) - s.w.obssim(1);
    const double expected = (2.0 * rx * rx - 2.0 * rx * ry + 4.0 * ry * ry) / 7.0;
    EXPECT_NEAR(sswrad(s.w, 1), expected, 1e-3 * expected);
    EXPECT_NEAR(rx, 2.0, 1e-3);
}

TEST(AdvectiveResiduals, OmittedPointsLeaveEverySum) {
    Slab s;
    s.w.IBOUND(1, 1, 2) = 0;
    s.w.setup("1 1 0 1 1 0.0 0.0\nCONSTANT 0.25\n1 1 1 2 0.0 0.0 0.0\n" + point("A", 400.0, 2, 1, 500) + "0\n");
    OBS1BAS6QM(s.w.sim);
    s.track();
    SOBS1BAS6OH(s.w.sim, s.w.sim.IULIST, 1, 1);
    EXPECT_EQ(sswrad(s.w, 1), 0.0f);
    EXPECT_EQ(s.w.sim.obs.NRESUSED, 0);
    EXPECT_NE(s.w.listing().find("     1 A            X =    400.         OMITTED"), std::string::npos)
        << s.w.listing();
}

// --- radial flow to a well ------------------------------------------------------------------------

TEST(AdvectiveTracking, RadialFlowToAWellMatchesTheTravelTime) {
    // A confined layer 10 thick (porosity 0.25, transmissivity T = 100) of
    // 41 x 41 cells of 10 m; a well at the centre takes Q = 500; the heads
    // are the steady radial solution h = 50 + Q / (2 pi T) ln(r / 200) at
    // the cell centres, the face conductances T (square cells). A particle
    // released at r0 is at r(t) = sqrt(r0^2 - Q t / (pi n b)) after t.
    constexpr int N = 41, C = 21;
    constexpr double T = 100.0, Q = 500.0, n = 0.25, b = 10.0, pi = 3.14159265358979;
    for (const float fsnk : {-1.0f, 0.0f, 0.5f}) {
        AdvWorld w(N, N, 1, {Period{1.0e5f, 1, 1.0f, 1}}, 10.0f, 10.0f, 10.0f, 10.0f);
        w.sim.LAYHDEP[1] = 0;
        for (int I = 1; I <= N; ++I)
            for (int J = 1; J <= N; ++J) {
                const double r = std::max(10.0 * std::hypot(I - C, J - C), 2.0);
                w.head(1, I, J) = 50.0 + Q / (2.0 * pi * T) * std::log(r / 200.0);
                w.sim.CR()[w.cell(1, I, J)] = J < N ? static_cast<float>(T) : 0.0f;
                w.sim.CC()[w.cell(1, I, J)] = I < N ? static_cast<float>(T) : 0.0f;
            }
        // Start points on a ring at r0 = 150 (east, north-east... on the
        // axes and the diagonal), observed when half the water between
        // them and the well has been drawn in.
        const double r0 = 150.0, t = 0.5 * pi * n * b * r0 * r0 / Q;
        const std::string ts = std::to_string(t);
        char item1[64];
        std::snprintf(item1, sizeof item1, "2 3 0 1 1 0.0 %g\n", fsnk);
        // The eastern particle is observed again after it has reached the
        // well's cell, where the weak-sink option decides its fate.
        w.setup(std::string(item1) +
                "CONSTANT 0.25\n"
                "2 1 21 36 0.0 0.0 0.0\n"
                "E 1 21 36 0 0 0 1 0 1 0 1 0 " +
                ts +
                " 1\n"
                "E2 1 21 36 0 0 0 1 0 1 0 1 0 " +
                std::to_string(3.0 * t) +
                " 1\n"
                "1 1 21 6 0.0 0.0 0.0\n"
                "W 1 21 6 0 0 0 1 0 1 0 1 0 " +
                ts +
                " 1\n"
                "0\n");
        w.sim.RX.reserve(4);
        w.sim.RX.allocate(w.sim.RX.used());
        w.sim.TYPEUNIT[slot::WEL] = 40;
        w.sim.wel.list.LIST = 1;
        w.sim.wel.list.RECLEN = 4;
        w.sim.wel.list.NACT = 1;
        float* rec = w.sim.RX.ptr(1);
        rec[0] = 1.0f;
        rec[1] = static_cast<float>(C);
        rec[2] = static_cast<float>(C);
        rec[3] = static_cast<float>(-Q);
        w.sim.PERNUM = 1;
        OBS1ADV2P(w.sim, 0);
        const double expected = std::sqrt(r0 * r0 - Q * t / (pi * n * b));  // r0 / sqrt(2)
        const double xc = 10.0 * (C - 0.5), yc = xc;
        // The five-point grid carries the radial flux to within 1 per cent
        // at ten cells from the well.
        EXPECT_NEAR(w.obssim(1) - xc, expected, 0.01 * expected) << fsnk;
        EXPECT_NEAR(w.obssim(2), yc, 1e-3) << fsnk;
        EXPECT_NEAR(xc - w.obssim(5), expected, 0.01 * expected) << fsnk;
        // The well takes all the water entering its cell: -1 and 0.5
        // discharge the particle there, 0 lets it on (it stagnates in the
        // cell, whose faces all carry water in).
        const std::string lst = w.listing();
        const bool discharged =
            lst.find(" PARTICLE DISCHARGED AT WEAK SINK, CELL (L,R,C) (   1  21  21)") != std::string::npos;
        EXPECT_EQ(discharged, fsnk != 0.0f) << fsnk << lst;
        EXPECT_EQ(lst.find("PARTICLE STAGNANT IN CELL (ROW,COL)   21   21") != std::string::npos, fsnk == 0.0f) << fsnk;
    }
}

TEST(AdvectiveTracking, PathRecordsFollowTheTimeStepOption) {
    // From the centre of column 2 for 500: faces at x = 200, 300 (v = 0.444,
    // so at t = 112.5 and 337.5); with steps of 200 the tracking time steps
    // end at 200 and 400.
    struct Case {
        const char* option;
        int steps;  // step records after the start record
    };
    for (const Case& c : {Case{"1 1 0.0", 2}, Case{"2 1 200.0", 2}, Case{"3 1 200.0", 4}}) {
        Slab s;
        ASSERT_TRUE(s.w.io.open(60, s.w.box.path("run.pth"), FileStatus::Replace, FileForm::Formatted).ok);
        s.w.setup(std::string("1 1 60 ") + c.option +
                  " 0.0\n"
                  "CONSTANT 0.25\n"
                  "1 1 1 2 0.0 0.0 0.0\n"
                  "A 1 1 4 0.0 0.0 0.0 1 0 1 0 1 0 500.0 1\n"
                  "0\n");
        s.track();
        s.w.io.flush_all();
        const std::vector<std::string> lines = s.w.box.lines("run.pth");
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.steps + 3)) << c.option << s.w.box.read("run.pth");
        EXPECT_EQ(lines[0], "           1") << c.option;
        // The start record, then the steps, then the observation record.
        EXPECT_EQ(lines[1].substr(0, 40), "                            1    1    2 ") << c.option;
        EXPECT_EQ(lines.back().substr(0, 29), "    1-    2 A               1") << c.option;
        const double x = 150.0 + kVelocity * 500.0;
        EXPECT_NEAR(std::stod(lines.back().substr(43, 16)), x, 1e-5 * x) << lines.back();
    }
}

TEST(AdvectiveVelocities, BoundaryTermsOnTheTopFaceAndBackwardReversal) {
    // One cell of 100 x 100 in layer 1 of two (10 thick, porosity 0.25),
    // head 50, no face flows: each boundary entry moves the top-face
    // velocity by its flow over n A = 2500.
    struct Case {
        const char* what;
        int slot;
        std::vector<float> record;
        float vz2;
    };
    const std::vector<Case> cases = {
        {"general head below the cell head", slot::GHB, {1, 1, 1, 40.0f, 25.0f}, (50.0f - 40.0f) * 25.0f / 2500.0f},
        {"river above its bed bottom", slot::RIV, {1, 1, 1, 55.0f, 50.0f, 45.0f}, (50.0f - 55.0f) * 50.0f / 2500.0f},
        {"river below its bed bottom", slot::RIV, {1, 1, 1, 60.0f, 50.0f, 52.0f}, (52.0f - 60.0f) * 50.0f / 2500.0f},
        {"drain below the head", slot::DRN, {1, 1, 1, 45.0f, 10.0f, 0.0f}, (50.0f - 45.0f) * 10.0f / 2500.0f},
        {"drain above the head", slot::DRN, {1, 1, 1, 55.0f, 10.0f, 0.0f}, 0.0f},
        // Every entry of the cell adds its term; entries of other cells
        // (layer 2, or a layer number that is no cell's) add none.
        {"two drains in the cell among others",
         slot::DRN,
         {1,    1, 1, 45.0f, 10.0f, 0.0f, 2, 1, 1, 45.0f, 10.0f, 0.0f,
          1.5f, 1, 1, 45.0f, 10.0f, 0.0f, 1, 1, 1, 40.0f, 5.0f,  0.0f},
         ((50.0f - 45.0f) * 10.0f + (50.0f - 40.0f) * 5.0f) / 2500.0f},
    };
    for (const Case& c : cases) {
        for (const int rev : {1, -1}) {
            AdvWorld w(1, 1, 2, {Period{100.0f, 1, 1.0f, 1}}, 100.0f, 100.0f, 60.0f, 10.0f);
            w.sim.LAYHDEP[1] = w.sim.LAYHDEP[2] = 0;
            w.head(1, 1, 1) = 50.0;
            w.head(2, 1, 1) = 50.0;
            w.setup("1 1 0 1 " + std::to_string(rev) +
                    " 0.0 0.0\nCONSTANT 0.25\nCONSTANT 0.25\n"
                    "1 1 1 1 0 0 0\nA 1 1 1 0 0 0 1 0 1 0 1 0 10 1\n0\n");
            const int reclen = c.slot == slot::GHB ? 5 : 6;
            const int size = static_cast<int>(c.record.size());
            const std::int32_t loc = w.sim.RX.reserve(size);
            w.sim.RX.allocate(w.sim.RX.used());
            for (int k = 0; k < size; ++k) w.sim.RX.ptr(loc)[k] = c.record[static_cast<std::size_t>(k)];
            ListPackage& l = c.slot == slot::GHB   ? w.sim.ghb.list
                             : c.slot == slot::RIV ? w.sim.riv.list
                                                   : w.sim.drn.list;
            l.LIST = loc;
            l.RECLEN = reclen;
            l.NACT = size / reclen;
            w.sim.TYPEUNIT[c.slot] = 40;
            index_boundary_lists(w.sim);
            AdvParticle p;
            p.KLAYP = p.IROWP = p.JCOLP = 1;
            p.XLOC = p.YLOC = 50.0f;
            p.ZLOC = 10.0f;  // at the top: the particle takes VZ2 exactly
            SOBS1ADV2L(w.sim, p);
            EXPECT_EQ(p.IPSTAT, 0) << c.what;
            EXPECT_NEAR(p.VZ2, rev * c.vz2, 1e-6) << c.what << " " << rev;
            EXPECT_EQ(p.VZP, p.VZ2) << c.what;
            EXPECT_EQ(p.VZ1, 0.0f) << c.what;
        }
    }
}

TEST(AdvectiveVelocities, CellIndexOfALargeListKeepsEachCellsEntriesInListOrder) {
    // 3000 drains over a grid of 40 x 30 x 5 cells (more cells than one
    // digit of the index's sort spans), scattered, many cells holding
    // several; every 7th entry names no cell (a non-integral layer, row 0,
    // a column past the grid). Each cell's entries must be those a search
    // of the whole list finds, in list order.
    AdvWorld w(40, 30, 5);
    w.sim.adv.KTDIM = 3;
    constexpr int NENTRY = 3000;
    const std::int32_t loc = w.sim.RX.reserve(6 * NENTRY);
    w.sim.RX.allocate(w.sim.RX.used());
    std::vector<std::vector<int>> expected(static_cast<std::size_t>(w.sim.NUMCELL));
    std::uint32_t s = 7u;
    auto next = [&s](int n) {
        s = s * 1664525u + 1013904223u;
        return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int n = 0; n < NENTRY; ++n) {
        float* e = w.sim.RX.ptr(loc) + 6 * n;
        const int K = 1 + next(5), I = 1 + next(30), J = 1 + next(40);
        e[0] = static_cast<float>(K);
        e[1] = static_cast<float>(I);
        e[2] = static_cast<float>(J);
        if (n % 7 == 3) {
            const int bad = n % 3;
            if (bad == 0) e[0] = 1.5f;
            if (bad == 1) e[1] = 0.0f;
            if (bad == 2) e[2] = 41.0f;
            continue;
        }
        expected[static_cast<std::size_t>(w.cell(K, I, J))].push_back(n);
    }
    w.sim.drn.list.LIST = loc;
    w.sim.drn.list.RECLEN = 6;
    w.sim.drn.list.NACT = NENTRY;
    w.sim.TYPEUNIT[slot::DRN] = 40;
    index_boundary_lists(w.sim);
    const Obs1Adv2::CellIndex& x = w.sim.adv.drn_cells;
    ASSERT_EQ(x.start.size(), static_cast<std::size_t>(w.sim.NUMCELL) + 1);
    for (std::size_t c = 0; c < expected.size(); ++c) {
        const std::vector<int> got(x.order.begin() + x.start[c], x.order.begin() + x.start[c + 1]);
        ASSERT_EQ(got, expected[c]) << "cell " << c;
    }
}
