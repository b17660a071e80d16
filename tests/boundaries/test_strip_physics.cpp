// One-dimensional steady flow in a strip of cells, with the equations of the
// stress packages solved here: the strip's conductances are set directly,
// the packages formulate, and a tridiagonal solve (repeated while a river or
// a drain switches its form) gives the heads. Each answer is known in closed
// form: the head falls linearly between boundaries that act in series, and
// uniform recharge between two fixed heads raises the parabola
//   h(x) = h0 + W x (L - x) / (2 T),
// which the three-point difference reproduces exactly at the nodes. Every
// case also closes its budget: what the packages report equals the flow
// through the strip.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1rch6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/gwf1wel6.hpp"
#include "boundaries/list_phases.hpp"
#include "boundaries/tridiagonal.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

// A strip of N cells, DELR long and DELC wide, of transmissivity T: the
// conductance between neighbours is T * DELC / DELR.
struct Strip : BoundaryWorld {
    int N;
    double C;  // conductance between neighbouring cells
    std::vector<std::function<void(Simulation&)>> formulate;

    Strip(int n, float delr, float delc, double T) : BoundaryWorld(n, 1, 1, delr, delc), N(n), C(T * delc / delr) {
        sim.FREEFLG = 1;
        for (int J = 0; J < N - 1; ++J) sim.CR()[J] = static_cast<float>(C);
    }

    // Formulates and solves until the heads settle (the river and drain
    // terms depend on the head). Specified-head cells (IBOUND < 0) keep
    // their heads.
    void solve() {
        double* h = sim.HNEW();
        const std::int32_t* ib = sim.IBOUND();
        for (int iter = 0; iter < 50; ++iter) {
            clear_equations();
            for (auto& f : formulate) f(sim);
            // Row j: CR(j-1) h(j-1) + CR(j) h(j+1) - (CR(j-1) + CR(j) - HEADCOEF(j)) h(j) = RIGHTSIDE(j).
            std::vector<double> a(N, 0.0), b(N, 1.0), c(N, 0.0), d(N, 0.0);
            for (int j = 0; j < N; ++j) {
                if (ib[j] <= 0) {
                    d[j] = h[j];
                    continue;
                }
                const double left = j > 0 && ib[j - 1] != 0 ? sim.CR()[j - 1] : 0.0;
                const double right = j < N - 1 && ib[j + 1] != 0 ? sim.CR()[j] : 0.0;
                a[j] = left;
                c[j] = right;
                b[j] = -(left + right) + sim.HEADCOEF()[j];
                d[j] = sim.RIGHTSIDE()[j];
            }
            const std::vector<double> x = btest::solve_tridiagonal(a, b, c, d);
            double change = 0.0;
            for (int j = 0; j < N; ++j) {
                change = std::max(change, std::fabs(x[j] - h[j]));
                h[j] = x[j];
            }
            if (change < 1e-9) return;
        }
        ADD_FAILURE() << "the strip did not settle";
    }

    double h(int J) { return head(1, 1, J); }
    // Flow from column J to column J+1.
    double face_flow(int J) { return C * (h(J) - h(J + 1)); }
};

constexpr int WEL = 21, RIV = 22, DRN = 23, GHB = 24, RCH = 25;

// Eleven cells 10 long, 1 wide, T = 100 (conductance 10, so the aquifer
// between the centres of cells 1 and 11 has resistance 1); a river in cell 1
// with stage 10 and conductance 5, a fixed head 0 in cell 11.
TEST(StripPhysics, RiverLeakageToAFixedHead) {
    struct Case {
        float bottom;
        double Q;   // leakage
        double h1;  // head under the river
    };
    // Bottom 0: the head-dependent leakage C (s - h1) with h1 = C s / (C + 1/R).
    // Bottom 9: the head falls below the bed, the leakage is C (s - b).
    const double h1_free = 5.0 * 10.0 / (5.0 + 1.0);
    for (const Case& c : {Case{0.0f, 5.0 * (10.0 - h1_free), h1_free}, Case{9.0f, 5.0, 5.0}}) {
        SCOPED_TRACE(c.bottom);
        Strip s(11, 10.0f, 1.0f, 100.0);
        s.IBOUND(1, 1, 11) = -1;
        btest::start_package(s, slot::RIV, RIV, "1 40\n1\n1 1 1 10.0 5.0 " + std::to_string(c.bottom) + "\n");
        s.formulate = {GWF1RIV6FM};
        s.solve();
        // Tolerance: the equations are assembled in single precision.
        EXPECT_NEAR(s.h(1), c.h1, 1e-5 * 10.0);
        for (int J = 1; J <= 11; ++J) EXPECT_NEAR(s.h(J), c.h1 * (11 - J) / 10.0, 1e-5 * 10.0) << "column " << J;
        s.sim.ICBCFL = 1;
        GWF1RIV6BD(s.sim);
        EXPECT_NEAR(s.rate_in(1), c.Q, 1e-5 * c.Q);
        EXPECT_EQ(s.rate_out(1), 0.0f);
        EXPECT_NEAR(s.face_flow(10), c.Q, 1e-5 * c.Q);  // what the river gives reaches the fixed head
        EXPECT_FLOAT_EQ(s.records()[0].values[0], s.rate_in(1));
    }
}

// General-head boundaries at both ends (heads 20 and 5, conductances 2 and
// 4): three resistances in series, 1/2 + 1 + 1/4.
TEST(StripPhysics, GeneralHeadsAtBothEnds) {
    Strip s(11, 10.0f, 1.0f, 100.0);
    btest::start_package(s, slot::GHB, GHB, "2 40\n2\n1 1 1 20.0 2.0\n1 1 11 5.0 4.0\n");
    s.formulate = {GWF1GHB6FM};
    s.solve();
    const double Q = 15.0 / (0.5 + 1.0 + 0.25);
    const double h1 = 20.0 - Q / 2.0, h11 = 5.0 + Q / 4.0;
    for (int J = 1; J <= 11; ++J) EXPECT_NEAR(s.h(J), h1 + (h11 - h1) * (J - 1) / 10.0, 1e-5 * 20.0) << J;
    s.sim.ICBCFL = 1;
    GWF1GHB6BD(s.sim);
    EXPECT_NEAR(s.rate_in(1), Q, 1e-5 * Q);
    EXPECT_NEAR(s.rate_out(1), Q, 1e-5 * Q);
    EXPECT_NEAR(s.face_flow(5), Q, 1e-5 * Q);
}

// A well injecting 3 in cell 1, a fixed head 5 in cell 11 and a drain of
// conductance 1 in cell 1. Without the drain the head there is 5 + 3 R = 8:
// a drain at 9 lies above it and takes nothing; a drain at 6 lies below it
// and takes C (h1 - 6) with h1 = (3 + C 6 + 5/R) / (C + 1/R) = 7.
TEST(StripPhysics, DrainTakesOnlyWhatRisesAboveIt) {
    struct Case {
        float elevation;
        double h1, drained;
    };
    for (const Case& c : {Case{9.0f, 8.0, 0.0}, Case{6.0f, 7.0, 1.0}}) {
        SCOPED_TRACE(c.elevation);
        Strip s(11, 10.0f, 1.0f, 100.0);
        s.IBOUND(1, 1, 11) = -1;
        for (int J = 1; J <= 11; ++J) s.head(1, 1, J) = 5.0;
        btest::start_packages(s, {{slot::WEL, WEL, "1 40\n1\n1 1 1 3.0\n"},
                                  {slot::DRN, DRN, "1 40\n1\n1 1 1 " + std::to_string(c.elevation) + " 1.0\n"}});
        s.formulate = {GWF1WEL6FM, GWF1DRN6FM};
        s.solve();
        EXPECT_NEAR(s.h(1), c.h1, 1e-5 * 10.0);
        s.sim.ICBCFL = 1;
        GWF1WEL6BD(s.sim);
        GWF1DRN6BD(s.sim);
        EXPECT_FLOAT_EQ(s.rate_in(1), 3.0f);
        EXPECT_EQ(s.rate_in(2), 0.0f);
        EXPECT_NEAR(s.rate_out(2), c.drained, 1e-5);
        // Closure: the injection leaves through the drain and the fixed head.
        EXPECT_NEAR(s.rate_in(1) - s.rate_out(2), s.face_flow(10), 1e-5 * 3.0);
    }
}

// Uniform recharge W = 0.01 on 21 cells 5 long between fixed heads 10 at
// both ends, T = 50 (L = 100): the mound peaks at 10 + W L^2 / (8 T) = 10.25.
TEST(StripPhysics, RechargeMoundBetweenTwoFixedHeads) {
    Strip s(21, 5.0f, 1.0f, 50.0);
    s.IBOUND(1, 1, 1) = s.IBOUND(1, 1, 21) = -1;
    for (int J = 1; J <= 21; ++J) s.head(1, 1, J) = 10.0;
    s.input(slot::RCH, RCH, "1 40\n1\nCONSTANT 0.01\n");
    GWF1RCH6ALP(s.sim);
    s.allocate_lists();
    GWF1RCH6RPPD(s.sim, 1);
    GWF1RCH6RPSS(s.sim);
    s.formulate = {GWF1RCH6FM};
    s.solve();
    const double W = 0.01, T = 50.0, L = 100.0;
    for (int J = 1; J <= 21; ++J) {
        const double x = 5.0 * (J - 1);
        EXPECT_NEAR(s.h(J), 10.0 + W * x * (L - x) / (2.0 * T), 1e-5 * 10.0) << "column " << J;
    }
    s.sim.ICBCFL = 1;
    GWF1RCH6BD(s.sim);
    // The fixed-head cells receive nothing: 19 cells of area 5.
    EXPECT_NEAR(s.rate_in(1), 19 * 5.0 * W, 1e-6);
    EXPECT_NEAR(s.rate_in(1), s.face_flow(20) - s.face_flow(1), 1e-5);
}

}  // namespace
