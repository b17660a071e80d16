// Every solver on problems whose answer is known: closed forms of the
// discrete equations and a dense direct solve of the same equations.
//
// Tolerances: PCG and D4 close on small changes of a well-converging method
// and stay within 5 HCLOSE of the answer; SIP and SOR close on the head
// change of one sweep of a slower iteration, so they are allowed 50 HCLOSE.
#include <gtest/gtest.h>

#include <cmath>

#include "solvers/solver_harness.hpp"

using namespace vtest;

namespace {

constexpr float HCLOSE = 1.0e-5f;

double tolerance(Which w) { return (w == Which::SIP || w == Which::SOR ? 50.0 : 5.0) * HCLOSE; }

// One row of 12 cells, three zones of transmissivity, specified heads at
// both ends. With harmonic-mean conductances the heads at the cell centres
// are those of the continuous solution: linear in the resistance met.
Grid zoned_row() {
    Grid g(12, 1, 1);
    const double T[12] = {10, 10, 10, 10, 1, 1, 1, 1, 50, 50, 50, 50};
    for (int j = 1; j < 12; ++j) g.cr[g.at(j, 1, 1)] = harmonic(T[j - 1], T[j], 5.0, 10.0);
    g.fix(1, 1, 1, 100.0);
    g.fix(12, 1, 1, 0.0);
    for (int j = 2; j < 12; ++j) g.h[g.at(j, 1, 1)] = 50.0;
    return g;
}

// Two aquifers (layers 2 and 3) under a source bed held at head 0 (layer 1),
// joined to it and to each other by leakance, fed by a specified head h0 in
// column 1 of both aquifers and closed at the far end. The discrete
// equations T (u[j-1] - 2u[j] + u[j+1]) = K u[j] for u = (h2, h3) have the
// solution u[j] = sum over the modes a of c_a v_a cosh(mu_a (N + 1/2 - j)),
// with T^-1 K v_a = lambda_a v_a and 2 cosh(mu_a) = 2 + lambda_a.
struct Leaky {
    Grid g;
    std::vector<double> exact;
};

Leaky leaky_two_layers() {
    const int N = 30;  // active columns 2 .. N+1
    const double h0 = 10.0;
    Leaky p{Grid(N + 1, 3, 3), {}};
    Grid& g = p.g;
    const float C2 = 100.0f, C3 = 40.0f;  // row conductances of the two aquifers
    const float L1 = 0.6f, L2 = 0.25f;    // source bed to aquifer 2, aquifer 2 to aquifer 3
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= N + 1; ++j) {
            g.fix(j, i, 1, 0.0);
            if (j <= N) {
                g.cr[g.at(j, i, 2)] = C2;
                g.cr[g.at(j, i, 3)] = C3;
            }
            if (i < 3) {
                g.cc[g.at(j, i, 2)] = C2;
                g.cc[g.at(j, i, 3)] = C3;
            }
            g.cv[g.at(j, i, 1)] = L1;
            g.cv[g.at(j, i, 2)] = L2;
        }
    for (int i = 1; i <= 3; ++i) {
        g.fix(1, i, 2, h0);
        g.fix(1, i, 3, h0);
    }
    // A = T^-1 K with the conductances as stored.
    const double c2 = C2, c3 = C3, l1 = L1, l2 = L2;
    const double a11 = (l1 + l2) / c2, a12 = -l2 / c2, a21 = -l2 / c3, a22 = l2 / c3;
    const double tr = a11 + a22, det = a11 * a22 - a12 * a21;
    const double disc = std::sqrt(tr * tr - 4.0 * det);
    const double lam[2] = {(tr + disc) / 2.0, (tr - disc) / 2.0};
    double v[2][2], mu[2];
    for (int a = 0; a < 2; ++a) {
        v[a][0] = a12;
        v[a][1] = lam[a] - a11;
        mu[a] = std::acosh(1.0 + lam[a] / 2.0);
    }
    // u[0] = (h0, h0): c_0 v_0 cosh(mu_0 (N+1/2)) + c_1 v_1 cosh(mu_1 (N+1/2)) = (h0, h0).
    const double e0 = std::cosh(mu[0] * (N + 0.5)), e1 = std::cosh(mu[1] * (N + 0.5));
    const double m00 = v[0][0] * e0, m01 = v[1][0] * e1, m10 = v[0][1] * e0, m11 = v[1][1] * e1;
    const double dm = m00 * m11 - m01 * m10;
    const double c0 = (h0 * m11 - m01 * h0) / dm, c1 = (m00 * h0 - h0 * m10) / dm;
    p.exact = g.h;
    for (int i = 1; i <= 3; ++i)
        for (int j = 2; j <= N + 1; ++j) {
            const int jj = j - 1;
            const double f0 = c0 * std::cosh(mu[0] * (N + 0.5 - jj)), f1 = c1 * std::cosh(mu[1] * (N + 0.5 - jj));
            p.exact[g.at(j, i, 2)] = f0 * v[0][0] + f1 * v[1][0];
            p.exact[g.at(j, i, 3)] = f0 * v[0][1] + f1 * v[1][1];
        }
    return p;
}

// A 2-D grid of 9 columns and 7 rows: variable transmissivity, specified
// heads on the boundary, storage (HEADCOEF) in every cell, a pumping well,
// recharge and an inactive corner.
Grid specified_heads_and_source() {
    Grid g(9, 7, 1);
    Lcg rnd(7);
    std::vector<double> T(g.cells());
    for (double& t : T) t = 50.0 * std::exp(1.5 * (rnd.uniform() - 0.5));
    for (int i = 1; i <= 7; ++i)
        for (int j = 1; j <= 9; ++j) {
            const std::size_t n = g.at(j, i, 1);
            if (j < 9) g.cr[n] = harmonic(T[n], T[n + 1], 100.0, 100.0);
            if (i < 7) g.cc[n] = harmonic(T[n], T[n + 9], 100.0, 100.0);
            if (i == 1 || i == 7 || j == 1 || j == 9)
                g.fix(j, i, 1, 20.0 + 0.5 * j - 0.3 * i);
            else {
                g.hc[n] = -2.0f;                                         // storage over the step
                g.rightside[n] = static_cast<float>(-2.0 * 18.0 - 0.5);  // old head 18 and recharge
                g.h[n] = 18.0;
            }
        }
    g.rightside[g.at(5, 4, 1)] += 300.0f;  // a well pumping 300
    g.ib[g.at(2, 2, 1)] = 0;
    g.cr[g.at(1, 2, 1)] = g.cr[g.at(2, 2, 1)] = g.cc[g.at(2, 1, 1)] = g.cc[g.at(2, 2, 1)] = 0.0f;
    return g;
}

// A heterogeneous 2-D aquifer of 20 x 15 cells with lognormal
// transmissivity spanning two orders of magnitude, specified heads on the
// west and east sides, recharge, two wells and a block of inactive cells.
Grid heterogeneous() {
    Grid g(20, 15, 1);
    Lcg rnd(2024);
    std::vector<double> T(g.cells());
    for (double& t : T) t = std::exp(std::log(10.0) * (2.0 * rnd.uniform() - 1.0)) * 30.0;
    for (int i = 1; i <= 15; ++i)
        for (int j = 1; j <= 20; ++j) {
            const std::size_t n = g.at(j, i, 1);
            if (j < 20) g.cr[n] = harmonic(T[n], T[n + 1], 50.0, 50.0);
            if (i < 15) g.cc[n] = harmonic(T[n], T[n + 20], 50.0, 50.0);
            g.rightside[n] = -0.8f;
            g.h[n] = 30.0;
        }
    for (int i = 1; i <= 15; ++i) {
        g.fix(1, i, 1, 40.0);
        g.fix(20, i, 1, 25.0 + 0.2 * i);
    }
    g.rightside[g.at(7, 5, 1)] += 150.0f;
    g.rightside[g.at(14, 11, 1)] += 90.0f;
    for (int i = 9; i <= 11; ++i)
        for (int j = 9; j <= 10; ++j) g.ib[g.at(j, i, 1)] = 0;
    // The flow package gives inactive cells no conductance.
    for (int i = 1; i <= 15; ++i)
        for (int j = 1; j <= 20; ++j) {
            const std::size_t n = g.at(j, i, 1);
            if (g.ib[n] != 0) continue;
            g.cr[n] = g.cc[n] = 0.0f;
            if (j > 1) g.cr[n - 1] = 0.0f;
            if (i > 1) g.cc[n - 20] = 0.0f;
        }
    return g;
}

class EverySolver : public ::testing::TestWithParam<Which> {};

std::string solver_name(const ::testing::TestParamInfo<Which>& info) { return name_of(info.param); }

}  // namespace

TEST_P(EverySolver, ZonedTransmissivityRowMatchesTheLinearResistanceProfile) {
    const Grid g = zoned_row();
    SolverRun r(g, GetParam(), tight_input(GetParam(), HCLOSE));
    const SolveResult s = r.solve();
    ASSERT_TRUE(s.converged);
    // Closed form: constant flow Q through resistances 1/CR in series.
    double resistance = 0.0;
    for (int j = 1; j < 12; ++j) resistance += 1.0 / g.cr[g.at(j, 1, 1)];
    const double Q = 100.0 / resistance;
    const std::vector<double> h = r.heads();
    double drop = 0.0;
    for (int j = 1; j <= 12; ++j) {
        EXPECT_NEAR(h[g.at(j, 1, 1)], 100.0 - drop, tolerance(GetParam())) << "column " << j;
        if (j < 12) drop += Q / g.cr[g.at(j, 1, 1)];
    }
    // The low-transmissivity middle zone carries most of the drop.
    EXPECT_GT(h[g.at(4, 1, 1)] - h[g.at(9, 1, 1)], 80.0);
}

TEST_P(EverySolver, LeakyTwoAquifersMatchTheModalClosedForm) {
    const Leaky p = leaky_two_layers();
    SolverRun r(p.g, GetParam(), tight_input(GetParam(), HCLOSE));
    const SolveResult s = r.solve();
    ASSERT_TRUE(s.converged);
    EXPECT_LT(max_abs_difference(r.heads(), p.exact), tolerance(GetParam()));
    // The constant-head source bed never moves.
    EXPECT_EQ(r.heads()[p.g.at(5, 2, 1)], 0.0);
}

TEST_P(EverySolver, SpecifiedHeadsStorageAndWellMatchADenseSolve) {
    const Grid g = specified_heads_and_source();
    SolverRun r(g, GetParam(), tight_input(GetParam(), HCLOSE));
    const SolveResult s = r.solve();
    ASSERT_TRUE(s.converged);
    const std::vector<double> exact = dense_solve(g);
    EXPECT_LT(max_abs_difference(r.heads(), exact), tolerance(GetParam()));
    EXPECT_EQ(r.heads()[g.at(2, 2, 1)], g.h[g.at(2, 2, 1)]);  // the inactive cell keeps its head
}

TEST_P(EverySolver, HeterogeneousAquiferMatchesADenseSolve) {
    const Grid g = heterogeneous();
    SolverRun r(g, GetParam(), tight_input(GetParam(), HCLOSE));
    const SolveResult s = r.solve();
    ASSERT_TRUE(s.converged);
    const std::vector<double> exact = dense_solve(g);
    EXPECT_LT(max_abs_difference(r.heads(), exact), tolerance(GetParam()));
    // Volumetric balance of the converged heads: what the specified heads take
    // in and give out equals recharge plus pumping.
    const std::vector<double> h = r.heads();
    double boundary = 0.0, sources = 0.0;
    for (int i = 1; i <= 15; ++i)
        for (int j = 1; j <= 20; ++j) {
            const std::size_t n = g.at(j, i, 1);
            if (g.ib[n] > 0) sources += g.rightside[n];
            if (g.ib[n] >= 0) continue;
            if (j == 1) boundary += g.cr[n] * (h[n + 1] - h[n]);
            if (j == 20) boundary += g.cr[n - 1] * (h[n - 1] - h[n]);
        }
    // Flow from the boundary into the aquifer equals what leaves through the
    // wells (RIGHTSIDE positive) less the recharge (RIGHTSIDE negative).
    EXPECT_NEAR(-boundary, sources, 1e-3 * std::fabs(sources));
}

INSTANTIATE_TEST_SUITE_P(Solvers, EverySolver, ::testing::Values(Which::PCG, Which::SIP, Which::SOR, Which::DE4),
                         solver_name);
