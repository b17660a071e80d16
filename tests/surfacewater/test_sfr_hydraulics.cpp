// Channel hydraulics of streamflow routing against Manning's equation: the
// flow of a water height in an eight-point section, summed over its left
// bank, channel and right bank; the depth that carries a flow, which must
// give that flow back within the search's stopping tests; and the rating
// table, which reproduces a power law and inverts itself.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/text_unit.hpp"
#include "surfacewater/gwf1sfr1.hpp"

using namespace vld;

namespace {

constexpr float MANNING = 1.486f;
constexpr double SLOPE = 0.0015;

// Manning's flow of one subsection of area A and wetted perimeter P.
double manning(double A, double P, double n) {
    return static_cast<double>(MANNING) / n * A * std::pow(A / P, 2.0 / 3.0) * std::sqrt(SLOPE);
}

struct Flow {
    double Q, P, W;
};
Flow flow_at(const float* xsec, double height, float nch, float nbk) {
    Flow f{};
    GWF1SFR1FLW(height, xsec, MANNING, nch, nbk, SLOPE, f.P, f.Q, f.W);
    return f;
}

}  // namespace

// A rectangle of width w between vertical walls (the bank points stand on
// the walls): A = w d and P = w + 2 d for every depth below the banks.
TEST(SfrHydraulics, RectangularSectionIsManningsChannel) {
    const float w = 12.0f;
    const float xsec[16] = {0, 0, 0, 0, w, w, w, w, 9, 8, 7, 0, 0, 7, 8, 9};
    for (double d : {0.05, 0.5, 1.0, 3.25, 6.9}) {
        const Flow f = flow_at(xsec, d, 0.035f, 0.05f);
        EXPECT_NEAR(f.Q, manning(w * d, w + 2 * d, 0.035f), 1e-6 * f.Q) << "depth " << d;
        EXPECT_NEAR(f.P, w + 2 * d, 1e-6 * f.P);
        EXPECT_DOUBLE_EQ(f.W, w);
    }
    // At or below the bottom nothing flows.
    for (double d : {0.0, -1.0}) {
        const Flow f = flow_at(xsec, d, 0.035f, 0.05f);
        EXPECT_EQ(f.Q, 0.0);
        EXPECT_EQ(f.P, 0.0);
        EXPECT_EQ(f.W, 0.0);
    }
}

// A trapezoidal channel with sloping banks, water standing exactly at the
// height of the second point: that point's side of the piece is dry, and
// each bank subsection holds one triangle with the bank roughness.
TEST(SfrHydraulics, TrapezoidSumsManningBySubsection) {
    const float xsec[16] = {0, 10, 20, 25, 35, 40, 50, 60, 4, 3, 2, 0, 0, 2, 3, 4};
    const float nch = 0.03f, nbk = 0.08f;
    const Flow f = flow_at(xsec, 3.0, nch, nbk);
    // Banks: a triangle 10 wide and 1 deep; channel: two trapezoids of the
    // side slopes (5 wide, depths 1 and 3) and the 10-wide bottom 3 deep.
    const double Abank = 5.0, Pbank = std::sqrt(101.0);
    const double Ach = 10.0 + 30.0 + 10.0, Pch = 10.0 + 2.0 * std::sqrt(29.0);
    const double expected = 2.0 * manning(Abank, Pbank, nbk) + manning(Ach, Pch, nch);
    EXPECT_NEAR(f.Q, expected, 1e-6 * expected);
    EXPECT_NEAR(f.P, 2.0 * Pbank + Pch, 1e-5);
    EXPECT_NEAR(f.W, 40.0, 1e-9);
}

// The depth that carries a flow gives the flow back, over six orders of
// magnitude around bankfull, in a channel with wide flat floodplains (where
// the first estimate, a wide channel of the channel's width, is far too
// deep), one with sloping banks, and a V-shaped channel (where it is far too
// shallow, and the search halves a bracket whose ends lie more than a factor
// of two apart). The stopping tests are a depth change below 1e-6 or a
// residual change below 1e-4; the flow may differ by what either allows, and
// by the single-precision rounding of each piece's area and perimeter.
TEST(SfrHydraulics, DepthOfAFlowGivesTheFlowBack) {
    const std::vector<std::vector<float>> sections = {
        {0, 100, 190, 195, 205, 210, 300, 400, 3, 2, 2, 0, 0, 2, 2, 3},
        {0, 10, 20, 25, 35, 40, 50, 60, 4, 3, 2, 0, 0, 2, 3, 4},
        {0, 10, 20, 30, 30, 40, 50, 60, 5, 4, 3, 0, 0, 3, 4, 5},
    };
    vtest::TextUnit out(20);
    for (const auto& xs : sections) {
        const double bankfull = flow_at(xs.data(), 2.0, 0.03f, 0.06f).Q;
        for (double e = -3.0; e <= 3.0001; e += 0.25) {
            const double Q = bankfull * std::pow(10.0, e);
            double d = 0.0, w = 0.0, P = 0.0;
            int passes = 0;
            GWF1SFR1DPTH(Q, xs.data(), SLOPE, MANNING, 1, 1, 0.03f, 0.06f, P, d, passes, w, out.io, out.unit);
            const Flow f = flow_at(xs.data(), d, 0.03f, 0.06f);
            const double slope = (flow_at(xs.data(), d + 1e-4, 0.03f, 0.06f).Q - f.Q) / 1e-4;
            EXPECT_NEAR(f.Q, Q, 1e-4 + 2e-6 * slope + 2e-7 * Q) << "flow " << Q;
            EXPECT_DOUBLE_EQ(w, f.W);
            EXPECT_DOUBLE_EQ(P, f.P);
        }
    }
    EXPECT_TRUE(out.lines().empty());  // every search settled
}

// No flow has no depth, width or wetted perimeter, and no search.
TEST(SfrHydraulics, NoFlowHasNoDepth) {
    const float xs[16] = {0, 10, 20, 25, 35, 40, 50, 60, 4, 3, 2, 0, 0, 2, 3, 4};
    vtest::TextUnit out(20);
    double d = 9.0, w = 9.0, P = 9.0;
    int passes = 7;
    GWF1SFR1DPTH(0.0, xs, SLOPE, MANNING, 1, 1, 0.03f, 0.06f, P, d, passes, w, out.io, out.unit);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(P, 0.0);
    EXPECT_EQ(passes, 0);
}

// A flat shelf inside the channel subsection makes the flow fall as the
// water spreads over it: between the flow just below the shelf and the flow
// just above it there is no depth for the secant to settle on, and after
// 100 passes the search reports its estimate and bounds and keeps the
// estimate.
TEST(SfrHydraulics, SearchThatDoesNotSettleIsReported) {
    const float xs[16] = {0, 10, 20, 21, 22, 300, 310, 320, 4, 3.5f, 3, 0, 1, 1, 3.5f, 4};
    const double below = flow_at(xs, 1.0, 0.03f, 0.06f).Q, above = flow_at(xs, 1.0 + 1e-7, 0.03f, 0.06f).Q;
    ASSERT_GT(below, 10.0 * above);
    vtest::TextUnit out(20);
    double d = 0.0, w = 0.0, P = 0.0;
    int passes = 0;
    GWF1SFR1DPTH(0.5 * (below + above), xs, SLOPE, MANNING, 3, 4, 0.03f, 0.06f, P, d, passes, w, out.io, out.unit);
    EXPECT_EQ(passes, 101);
    const auto lines = out.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].substr(0, 84),
              "SECANT METHOD FAILED TO FIND SOLUTION FOR STREAM SEGMENT     3 REACH     4ESTIMATED ");
    EXPECT_NE(lines[1].find("DEPTH IS "), std::string::npos);
    EXPECT_NE(lines[1].find("AND BOUNDS ARE "), std::string::npos);
    EXPECT_EQ(flow_at(xs, d, 0.03f, 0.06f).W, w);
}

// A rating table of a power law, Q = 3 d^1.6 and w = 8 Q^0.3, is reproduced
// by the interpolation in logarithms inside the table and above it (the
// last interval extended), and the two directions invert each other; below
// the first point both run straight to the origin.
TEST(SfrHydraulics, RatingTableFollowsAPowerLawBothWays) {
    const std::vector<double> depths = {0.2, 0.5, 1.1, 2.0, 3.5};
    const int N = static_cast<int>(depths.size());
    std::vector<float> table(3 * N);
    const auto Q_of = [](double d) { return 3.0 * std::pow(d, 1.6); };
    const auto w_of = [](double q) { return 8.0 * std::pow(q, 0.3); };
    for (int i = 0; i < N; ++i) {
        table[i] = static_cast<float>(Q_of(depths[i]));
        table[N + i] = static_cast<float>(depths[i]);
        table[2 * N + i] = static_cast<float>(w_of(table[i]));
    }
    for (double d : {0.2, 0.31, 0.5, 0.77, 1.1, 2.9, 3.5, 5.0, 12.0}) {
        double q = 0.0, w = 0.0;
        GWF1SFR1TBF(q, table.data(), d, w, N);
        EXPECT_NEAR(q, Q_of(d), 2e-6 * q) << "depth " << d;
        EXPECT_NEAR(w, w_of(Q_of(d)), 2e-6 * w) << "depth " << d;
        double back = 0.0, wback = 0.0;
        GWF1SFR1TBD(q, table.data(), back, wback, N);
        EXPECT_NEAR(back, d, 2e-6 * d);
        EXPECT_NEAR(wback, w, 2e-6 * w);
    }
    // Below the first point: straight lines through the origin, and a flow
    // equal to the first one takes that branch.
    double d = 0.0, w = 0.0;
    GWF1SFR1TBD(0.5 * table[0], table.data(), d, w, N);
    EXPECT_NEAR(d, 0.5 * table[N], 1e-6);
    EXPECT_NEAR(w, 0.5 * table[2 * N], 1e-5);
    GWF1SFR1TBD(table[0], table.data(), d, w, N);
    EXPECT_DOUBLE_EQ(d, static_cast<double>(table[N] / table[0]) * table[0]);
    double q = 0.0;
    GWF1SFR1TBF(q, table.data(), 0.1, w, N);
    EXPECT_NEAR(q, 0.5 * table[0], 1e-6);
    EXPECT_NEAR(w, 0.5 * table[2 * N], 1e-5);
}

// A table of two points serves every flow above the first with its one
// interval.
TEST(SfrHydraulics, TwoPointTableUsesItsOneInterval) {
    const float table[6] = {2.0f, 20.0f, 0.4f, 1.6f, 5.0f, 15.0f};
    for (double q : {2.0001, 7.0, 20.0, 200.0}) {
        double d = 0.0, w = 0.0;
        GWF1SFR1TBD(q, table, d, w, 2);
        const double b = std::log10(1.6 / 0.4) / std::log10(20.0 / 2.0);
        EXPECT_NEAR(d, 0.4 * std::pow(q / 2.0, b), 1e-6 * d) << "flow " << q;
    }
}
