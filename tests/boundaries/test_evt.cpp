// Evapotranspiration: the rate at the ends and in the middle of its linear
// function (formulation and budget agree, no division for extinction depths
// of 0 or less), the arrays of a period with their reuse, the errors of bad
// input, and a recharge mound whose crest reaches the ET surface against a
// dense solve of the same physics (the cell of a column by option, with the
// layers option 3 records, is in test_areal_budgets.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1evt6.hpp"
#include "boundaries/gwf1rch6.hpp"
#include "boundaries/tridiagonal.hpp"
#include "flow/flow_model.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int IN = 26;

void start(BoundaryWorld& w, const std::string& text) {
    w.input(slot::EVT, IN, text);
    GWF1EVT6ALP(w.sim);
    w.allocate_lists();
    GWF1EVT6RPPD(w.sim, 1);
    GWF1EVT6RPSS(w.sim);
}

// One cell of area 1 with the ET surface S = 10 and the maximum rate C = 2:
// the flow into the cell at head h, and the terms of its equation.
struct RateCase {
    float X;   // extinction depth
    double h;  // head
    float Q;   // flow into the cell
    float rightside, headcoef;
};

TEST(Evapotranspiration, RateIsFullAtTheSurfaceAndNothingAtTheExtinctionDepth) {
    const std::vector<RateCase> cases = {
        {4.0f, 12.0, -2.0f, 2.0f, 0.0f},   // above the surface
        {4.0f, 10.0, -2.0f, 2.0f, 0.0f},   // at the surface
        {4.0f, 8.0, -1.0f, -3.0f, -0.5f},  // half way: C - C S / X, -C / X
        {4.0f, 6.0, 0.0f, 0.0f, 0.0f},     // at the extinction depth
        {4.0f, 5.0, 0.0f, 0.0f, 0.0f},     // below it
        {0.0f, 10.0, -2.0f, 2.0f, 0.0f},   // no depth: full at the surface,
        {0.0f, 9.999, 0.0f, 0.0f, 0.0f},   // nothing below, and no division
        {-1.0f, 9.0, 0.0f, 0.0f, 0.0f},   {-1.0f, 11.0, -2.0f, 2.0f, 0.0f},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE("X " + std::to_string(c.X) + ", h " + std::to_string(c.h));
        BoundaryWorld w(1, 1, 1);
        w.sim.FREEFLG = 1;
        w.head(1, 1, 1) = c.h;
        start(w, "1 40\n0 0 0\nCONSTANT 10.0\nCONSTANT 2.0\nCONSTANT " + std::to_string(c.X) + "\n");
        w.clear_equations();
        GWF1EVT6FM(w.sim);
        EXPECT_EQ(w.rightside(1, 1, 1), c.rightside);
        EXPECT_EQ(w.headcoef(1, 1, 1), c.headcoef);
        w.sim.ICBCFL = 1;
        GWF1EVT6BD(w.sim);
        EXPECT_EQ(w.label(1), "              ET");
        EXPECT_EQ(w.rate_in(1), 0.0f);
        EXPECT_FLOAT_EQ(w.rate_out(1), -c.Q);
        EXPECT_FLOAT_EQ(w.buff(1, 1, 1), c.Q);
        // The budget's flow is the one the equation holds.
        EXPECT_NEAR(w.headcoef(1, 1, 1) * c.h - w.rightside(1, 1, 1), c.Q, 1e-6);
        EXPECT_EQ(w.records()[0].values, std::vector<float>{c.Q});
    }
}

// Three columns, two rows, two layers of cells 2 by 3 (area 6). IBOUND, by
// layer, row after row:
//   layer 1:   0  1  0       layer 2:   1  1 -1
//              0  0  1                  0  1  1
// so column (row 1, column 3) has a specified-head cell under an inactive
// one, and column (row 2, column 1) no cell that is not inactive. Every head
// stands above the ET surface: a column's ET cell takes the full rate
// 0.1 x 6 = 0.6 when it is active.
struct Columns : BoundaryWorld {
    Columns() : BoundaryWorld(3, 2, 2, 2.0f, 3.0f) {
        sim.FREEFLG = 1;
        const int ib[12] = {0, 1, 0, 0, 0, 1, 1, 1, -1, 0, 1, 1};
        for (int c = 0; c < 12; ++c) {
            sim.IBOUND()[c] = ib[c];
            sim.HNEW()[c] = 20.0;
        }
    }
};

// A later period reuses every array: the rates keep the cell area they got
// when read; and parameters build the rate array over zones.
TEST(Evapotranspiration, ReusedArraysAndParameters) {
    Columns w;
    Simulation& sim = w.sim;
    sim.ZONECOUNT = 1;
    sim.ZONENAME[1] = "Z";
    const int zone[6] = {1, 1, 2, 2, 1, 1};
    for (int c = 0; c < 6; ++c) sim.ZONEARR()[c] = zone[c];
    start(w,
          "PARAMETER 1\n2 0\nE1 EVT 0.5 1\nNONE Z 1\n"
          "0 1 0 0\nCONSTANT 15.0\nE1\nCONSTANT 1.0\nCONSTANT 2\n"
          "-1 -1 -1 -1\n");
    const float* evtr = sim.RX.ptr(sim.evt.loc.EVTR);
    const std::vector<float> first(evtr, evtr + 6);
    EXPECT_EQ(first, (std::vector<float>{3, 3, 0, 0, 3, 3}));  // 0.5 x area 6 in zone 1
    sim.PERNUM = 2;
    GWF1EVT6RPSS(sim);
    EXPECT_EQ(std::vector<float>(evtr, evtr + 6), first);
    const std::string text = w.listing();
    EXPECT_NE(text.find("\n\n\n EVTR array defined by the following parameters:\n Parameter:  E1        \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" \n REUSING SURF FROM LAST STRESS PERIOD\n \n REUSING EVTR FROM LAST STRESS PERIOD\n"
                        " \n REUSING EXDP FROM LAST STRESS PERIOD\n \n REUSING IEVT FROM LAST STRESS PERIOD\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" \n \n     1 Evapotranspiration parameters\n"), std::string::npos) << text;
}

struct ErrorCase {
    const char* what;
    std::string file;
    std::string message;
};

TEST(Evapotranspiration, BadInputStops) {
    const std::vector<ErrorCase> cases = {
        {"option outside 1 to 3", "0 40\n",
         " ILLEGAL ET OPTION CODE. SIMULATION ABORTING\n -- IN ITEMS 2 AND 3 OF THE EVT FILE ON UNIT  26 ("},
        {"parameter of another type", "PARAMETER 1\n1 0\nR1 RCH 1.0 1\nNONE ALL\n", " Parameter type must be EVT\n"},
        {"parameters and a rate flag of 0", "PARAMETER 1\n1 0\nE1 EVT 1.0 1\nNONE ALL\n0 0 0\nCONSTANT 1.0\n",
         " EVTR array defined by the following parameters:\n"
         " ERROR: When parameters are defined for the EVT Package, at least one parameter\n"
         " must be specified each stress period -- STOP EXECUTION (GWF1EVT6RPSS)\n"
         " -- IN THE EVAPOTRANSPIRATION RATE OF STRESS PERIOD 1 OF THE EVT FILE ON UNIT  26 ("},
        {"reuse of a surface never read", "1 0\n-1 0 0\n",
         " THE SURFACE FLAG OF STRESS PERIOD   1 OF THE EVT FILE ON UNIT  26 IS NEGATIVE, BUT NO ET SURFACE HAS"
         " BEEN READ TO REUSE\n -- STOP EXECUTION (GWF1EVT6RPSS)\n"},
        {"reuse of a rate never read", "1 0\n0 -1 0\nCONSTANT 1.0\n",
         " THE RATE FLAG OF STRESS PERIOD   1 OF THE EVT FILE ON UNIT  26 IS NEGATIVE, BUT NO EVAPOTRANSPIRATION"
         " RATE HAS BEEN READ TO REUSE\n"},
        {"reuse of a depth never read", "1 0\n0 0 -1\nCONSTANT 1.0\nCONSTANT 1.0\n",
         " THE DEPTH FLAG OF STRESS PERIOD   1 OF THE EVT FILE ON UNIT  26 IS NEGATIVE, BUT NO EXTINCTION DEPTH"},
        {"reuse of layers never read", "2 0\n0 0 0 -1\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n",
         " THE LAYER FLAG OF STRESS PERIOD   1 OF THE EVT FILE ON UNIT  26 IS NEGATIVE, BUT NO ET LAYER INDEX"},
        {"layer below the grid",
         "2 0\n0 0 0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n"
         "INTERNAL 1 (FREE) -1\n1 1 1\n1 1 3\n",
         " ET LAYER INDEX          3 AT ROW     2, COLUMN     3 IS NOT A LAYER OF THE GRID (1 TO   2)\n"
         " -- IN STRESS PERIOD   1 OF THE EVT FILE ON UNIT  26 -- STOP EXECUTION (GWF1EVT6RPSS)\n"},
        {"flags that are not numbers", "1 0\nCONSTANT 1.0\n", "ERROR READING THE FLAGS OF STRESS PERIOD 1 ON UNIT  26"},
        {"a bad array control line", "1 0\n0 0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTNT 1.0\n",
         " -- IN THE EXTINCTION DEPTH OF STRESS PERIOD 1 OF THE EVT FILE ON UNIT  26 ("},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        Columns w;
        const std::string text = w.stops([&] { start(w, c.file); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

// --- a recharge mound that reaches the ET surface ----------------------------------------

// 21 cells 5 long and 1 wide in a strip of transmissivity T = 50 between
// specified heads of 9 at both ends, recharge W = 0.04 on every cell. Alone
// the mound would rise to 9 + W L^2 / (8 T) = 10; ET from a surface at 10.2
// with an extinction depth of 0.5 (down to 9.7) and a maximum rate of 0.06
// holds the crest down, while the cells near the ends stay below the
// extinction depth.
constexpr int N = 21;
constexpr double H0 = 9.0, T = 50.0, DX = 5.0, W = 0.04, S = 10.2, X = 0.5, EMAX = 0.06;

// The flow into a cell at head h (per unit area).
double et_flux(double h) {
    if (h >= S) return -EMAX;
    if (S - h >= X) return 0.0;
    return -EMAX * (1.0 - (S - h) / X);
}

// The steady heads of the strip from the physics alone: the ET of each cell
// linear in its head on the piece of the function the head lies on, solved
// densely (a tridiagonal system) until no head changes its piece.
std::vector<double> mound() {
    std::vector<double> h(N, H0);
    const double cond = T * 1.0 / DX;  // between neighbours: T x DELC / DELR
    for (int iter = 0; iter < 100; ++iter) {
        std::vector<double> a(N, 0.0), b(N, 1.0), d(N, 0.0), e(N, 0.0);
        for (int j = 0; j < N; ++j) {
            if (j == 0 || j == N - 1) {
                d[j] = H0;
                continue;
            }
            // cond (h[j-1] - 2 h[j] + h[j+1]) + area (W + slope h + intercept) = 0
            const double area = DX * 1.0;
            double slope = 0.0, intercept = 0.0;
            if (h[j] >= S) {
                intercept = -EMAX;
            } else if (S - h[j] < X) {
                slope = -EMAX / X;
                intercept = -EMAX + EMAX * S / X;
            }
            a[j] = cond;
            e[j] = cond;
            b[j] = -2.0 * cond + area * slope;
            d[j] = -area * (W + intercept);
        }
        const std::vector<double> x = btest::solve_tridiagonal(a, b, e, d);
        bool same = true;
        for (int j = 0; j < N; ++j) {
            const auto piece = [](double v) { return v >= S ? 0 : S - v < X ? 1 : 2; };
            if (piece(x[j]) != piece(h[j])) same = false;
        }
        h = x;
        if (same) return h;
    }
    ADD_FAILURE() << "the dense solution did not settle";
    return h;
}

TEST(Evapotranspiration, RechargeMoundWhoseCrestReachesTheSurface) {
    BoundaryWorld s(N, 1, 1, static_cast<float>(DX), 1.0f);
    Simulation& sim = s.sim;
    sim.FREEFLG = 1;
    for (int J = 1; J <= N; ++J) {
        sim.CR()[J - 1] = J < N ? static_cast<float>(T / DX) : 0.0f;
        s.head(1, 1, J) = H0;
    }
    s.IBOUND(1, 1, 1) = s.IBOUND(1, 1, N) = -1;
    s.input(slot::RCH, 25, "1 0\n1\nCONSTANT 0.04\n");
    s.input(slot::EVT, IN, "1 0\n0 0 0\nCONSTANT 10.2\nCONSTANT 0.06\nCONSTANT 0.5\n");
    GWF1RCH6ALP(sim);
    GWF1EVT6ALP(sim);
    s.allocate_lists();
    GWF1RCH6RPPD(sim, 1);
    GWF1EVT6RPPD(sim, 1);
    GWF1RCH6RPSS(sim);
    GWF1EVT6RPSS(sim);
    int it = 0;
    for (double change = 1.0; change > 1e-9 && it < 200; ++it) {
        s.clear_equations();
        GWF1RCH6FM(sim);
        GWF1EVT6FM(sim);
        change = ftest::solve_direct(sim);
    }
    EXPECT_LT(it, 200);
    const std::vector<double> h = mound();
    ASSERT_GT(h[N / 2], S - X);  // the crest does reach the ET
    ASSERT_LT(h[N / 2], 10.0);
    ASSERT_LT(h[1], S - X);  // the cells next to the ends do not
    // Tolerance: the equations are assembled in single precision.
    for (int J = 1; J <= N; ++J) EXPECT_NEAR(s.head(1, 1, J), h[static_cast<std::size_t>(J - 1)], 1e-5) << J;

    // The budget closes: what recharge brings, ET and the specified heads take.
    GWF1RCH6BD(sim);
    GWF1EVT6BD(sim);
    double et = 0.0;
    for (int J = 2; J < N; ++J) et -= DX * et_flux(h[static_cast<std::size_t>(J - 1)]);
    EXPECT_NEAR(s.rate_out(2), et, 1e-5);
    const double to_ends = T / DX * ((s.head(1, 1, 2) - H0) + (s.head(1, 1, N - 1) - H0));
    EXPECT_NEAR(s.rate_in(1), s.rate_out(2) + to_ends, 1e-5);
}

}  // namespace
