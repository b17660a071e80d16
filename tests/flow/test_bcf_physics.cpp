// Block-centred flow against closed-form solutions: the heads the package's
// equations give and the budgets its budget routines compute. Every problem
// runs with every solver (the band solve of the test among them); each
// result must lie within the problem's own tolerance plus the head error the
// solver's closure test leaves (FlowModel::closure_error), and every run's
// volumetric budget must close.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "flow/flow_model.hpp"

using ftest::Closure;
using ftest::FlowModel;
using ftest::SolverChoice;
using vtest::Period;

namespace {

constexpr double PI = std::numbers::pi;

// Every run's budget closes: the rate and volume discrepancies of every step
// stay below the solver's budget tolerance.
void expect_budget_closes(FlowModel& m) {
    m.on_step = [&m] {
        const double tolerance = m.solver().budget_tolerance_percent();
        EXPECT_LT(std::fabs(m.discrepancy(true)), tolerance)
            << "rate discrepancy in period " << m.sim.PERNUM << " step " << m.sim.STEPNUM;
        EXPECT_LT(std::fabs(m.discrepancy(false)), tolerance)
            << "volume discrepancy in period " << m.sim.PERNUM << " step " << m.sim.STEPNUM;
    };
}

// The heads lie within the solver's closure of the exact (band) solution of
// the equations formed at them.
void expect_closed(FlowModel& m) { EXPECT_LE(m.distance_to_band_solution(), m.closure_error()); }

// Rate term of the budget table by label.
const std::array<float, 4>& term(FlowModel& m, std::string_view label) {
    for (int t = 1; t < m.sim.NBUDTERM; ++t)
        if (m.sim.BUDNAM[t] == label) return m.sim.BUDVAL[t];
    ADD_FAILURE() << "no budget term " << label;
    static const std::array<float, 4> none{};
    return none;
}

// Problems whose equations do not depend on the heads run with every solver
// (long transient runs on plan grids without GMG's ISC 1 to 3); the others
// with every solver that re-forms the equations in the outer loop (not D4
// without external iteration).
class LinearBcf : public ::testing::TestWithParam<SolverChoice> {};
class LinearBcfManySteps : public ::testing::TestWithParam<SolverChoice> {};
class NonlinearBcf : public ::testing::TestWithParam<SolverChoice> {};

}  // namespace

// 1-D steady confined flow through three zones of transmissivity on an
// uneven grid: the flux-weighted harmonic mean makes each interblock
// conductance the exact series conductance of the two half cells, so the
// nodal heads are those of the exact piecewise-linear solution.
TEST_P(LinearBcf, ZonedConfinedFlowIsExactWithHarmonicMeans) {
    const int N = 12;
    FlowModel m(N, 1, 1);
    m.bcf("0 -1E30 0 0 0 0", {0});
    const std::vector<float> dx = {10, 20, 5, 5, 30, 10, 10, 40, 15, 15, 20, 10};
    const std::vector<float> T = {10, 10, 10, 10, 2, 2, 2, 2, 50, 50, 50, 50};
    const float width = 5.0f;
    for (int J = 0; J < N; ++J) m.sim.DELR()[J] = dx[J];
    m.sim.DELC()[0] = width;
    for (int J = 0; J < N; ++J) m.tran(1)[J] = T[J];
    m.IBOUND(1, 1, 1) = -1;
    m.IBOUND(N, 1, 1) = -1;
    m.start_heads([&](int J, int, int) { return J == 1 ? 10.0 : 0.0; });
    m.prepare();
    m.use_solver(GetParam(), Closure{1e-7, 1e-6});
    expect_budget_closes(m);
    m.steady();
    expect_closed(m);

    const double tolerance = 2e-5 + m.closure_error();
    std::vector<double> R(N - 1);
    double total = 0.0;
    for (int j = 0; j < N - 1; ++j) {
        R[j] = dx[j] / 2.0 / (T[j] * width) + dx[j + 1] / 2.0 / (T[j + 1] * width);
        total += R[j];
    }
    const double Q = 10.0 / total;
    double exact = 10.0;
    for (int J = 2; J <= N; ++J) {
        exact -= Q * R[J - 2];
        EXPECT_NEAR(m.h(J, 1, 1), exact, tolerance) << "column " << J;
    }
    const auto& ch = term(m, "   CONSTANT HEAD");
    EXPECT_NEAR(ch[2], Q, 2e-5 * Q);
    EXPECT_NEAR(ch[3], Q, 2e-5 * Q);
}

// 2-D steady flow with a well on a telescoping grid with two transmissivity
// zones and anisotropy, against a dense direct solve of the equations built
// in the test from the cell widths and transmissivities.
TEST_P(LinearBcf, TelescopingGridMatchesDenseSolveOfIndependentEquations) {
    const int NC = 13, NR = 9;
    FlowModel m(NC, NR, 1);
    m.wells.push_back({NC / 2 + 1, NR / 2 + 1, 1, -150.0f});
    m.bcf("0 -1E30 0 0 0 0", {0});
    std::vector<double> dx(NC), dy(NR), T(NC * NR);
    for (int J = 0; J < NC; ++J) dx[J] = 2.0 * std::pow(1.5, std::abs(J - NC / 2));
    for (int I = 0; I < NR; ++I) dy[I] = 3.0 * std::pow(1.4, std::abs(I - NR / 2));
    for (int I = 0; I < NR; ++I)
        for (int J = 0; J < NC; ++J) T[I * NC + J] = (J + I < 9) ? 40.0 : 7.5;
    const double bcftrpy = 0.5;
    for (int J = 0; J < NC; ++J) m.sim.DELR()[J] = static_cast<float>(dx[J]);
    for (int I = 0; I < NR; ++I) m.sim.DELC()[I] = static_cast<float>(dy[I]);
    for (int n = 0; n < NC * NR; ++n) m.tran(1)[n] = static_cast<float>(T[n]);
    m.bcftrpy()[0] = static_cast<float>(bcftrpy);
    for (int I = 1; I <= NR; ++I) {
        m.IBOUND(1, I, 1) = -1;
        m.IBOUND(NC, I, 1) = -1;
    }
    m.start_heads([&](int J, int, int) { return J == 1 ? 20.0 : 12.0; });
    m.prepare();
    m.use_solver(GetParam(), Closure{1e-7, 1e-5});
    expect_budget_closes(m);
    m.steady();
    expect_closed(m);

    // Independent equations: unknowns are the interior columns.
    auto id = [&](int J, int I) { return I * NC + J; };
    const int n = NC * NR;
    std::vector<double> A(static_cast<std::size_t>(n) * n, 0.0), b(n, 0.0);
    auto harmonic = [](double t1, double d1, double t2, double d2, double width) {
        return 2.0 * t1 * t2 * width / (t1 * d2 + t2 * d1);
    };
    for (int I = 0; I < NR; ++I)
        for (int J = 0; J < NC; ++J) {
            const int r = id(J, I);
            if (J == 0 || J == NC - 1) {
                A[r * n + r] = 1.0;
                b[r] = J == 0 ? 20.0 : 12.0;
                continue;
            }
            auto link = [&](int J2, int I2, double c) {
                A[r * n + id(J2, I2)] += c;
                A[r * n + r] -= c;
            };
            link(J - 1, I, harmonic(T[id(J, I)], dx[J], T[id(J - 1, I)], dx[J - 1], dy[I]));
            link(J + 1, I, harmonic(T[id(J, I)], dx[J], T[id(J + 1, I)], dx[J + 1], dy[I]));
            if (I > 0) link(J, I - 1, bcftrpy * harmonic(T[id(J, I)], dy[I], T[id(J, I - 1)], dy[I - 1], dx[J]));
            if (I < NR - 1) link(J, I + 1, bcftrpy * harmonic(T[id(J, I)], dy[I], T[id(J, I + 1)], dy[I + 1], dx[J]));
            if (J == NC / 2 && I == NR / 2) b[r] = 150.0;
        }
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(A[r * n + c]) > std::fabs(A[p * n + c])) p = r;
        for (int k = 0; k < n; ++k) std::swap(A[c * n + k], A[p * n + k]);
        std::swap(b[c], b[p]);
        for (int r = c + 1; r < n; ++r) {
            const double f = A[r * n + c] / A[c * n + c];
            if (f == 0.0) continue;
            for (int k = c; k < n; ++k) A[r * n + k] -= f * A[c * n + k];
            b[r] -= f * b[c];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < n; ++k) s -= A[r * n + k] * b[k];
        b[r] = s / A[r * n + r];
    }
    const double tolerance = 2e-5 + m.closure_error();
    for (int I = 1; I <= NR; ++I)
        for (int J = 1; J <= NC; ++J) EXPECT_NEAR(m.h(J, I, 1), b[id(J - 1, I - 1)], tolerance) << J << "," << I;
}

// 1-D transient diffusion from a sudden rise of the head at one end of a
// long confined strip: h = h0 erfc(x / (2 sqrt(D t))), D = T/S, with time
// steps growing by a multiplier.
TEST_P(LinearBcf, TransientDiffusionFollowsErfc) {
    const int N = 120;
    const float perlen = 50.0f;
    FlowModel m(N, 1, 1, {Period{perlen, 80, 1.03f, 0}});
    m.bcf("0 -1E30 0 0 0 0", {0});
    const double T = 2.0, S = 0.5, D = T / S;
    m.fill(m.tran(1), static_cast<float>(T));
    m.fill(m.sf1(1), static_cast<float>(S));
    m.IBOUND(1, 1, 1) = -1;
    m.start_heads([](int J, int, int) { return J == 1 ? 1.0 : 0.0; });
    m.prepare();
    m.use_solver(GetParam(), Closure{1e-7, 1e-6});
    expect_budget_closes(m);
    m.run();
    expect_closed(m);

    EXPECT_FLOAT_EQ(m.sim.TPER, perlen);
    const double t = m.sim.TSIM;
    // Implicit steps and unit cells: 0.006 of the step covers both errors.
    for (int J = 2; J <= 40; ++J) {
        const double x = J - 1.0;
        EXPECT_NEAR(m.h(J, 1, 1), std::erfc(x / (2.0 * std::sqrt(D * t))), 0.006 + m.closure_error()) << "x = " << x;
    }
    // The water that entered through the fixed end is in storage.
    const auto& ch = term(m, "   CONSTANT HEAD");
    const auto& st = term(m, "         STORAGE");
    double stored = 0.0;
    for (int J = 2; J <= N; ++J) stored += S * m.h(J, 1, 1);
    EXPECT_NEAR(ch[0], stored, 1e-4 * stored);
    EXPECT_NEAR(st[1] - st[0], stored, 1e-4 * stored);
    // ... and about what the continuous solution says, 2 h0 S sqrt(D t / pi),
    // once the half of the fixed cell (x < 0.5, at about h0) is added.
    EXPECT_NEAR(stored + 0.5 * S, 2.0 * S * std::sqrt(D * t / PI), 0.01 * stored);
}

// Dupuit flow in an unconfined layer between two fixed heads on a flat
// bottom: h^2 is linear in x. The arithmetic mean of the transmissivities,
// and the unconfined scheme (arithmetic mean of the thicknesses) make the
// discrete flux K (h1^2 - h2^2) / (2 dx) exact; the harmonic mean is close.
TEST_P(NonlinearBcf, DupuitFlowBetweenTwoConstantHeads) {
    struct Case {
        int code;
        double tolerance;  // on the head
    };
    for (const Case c : {Case{11, 5e-5}, Case{31, 5e-5}, Case{1, 0.05}, Case{21, 0.01}}) {
        SCOPED_TRACE("layer code " + std::to_string(c.code));
        const int N = 21;
        const double K = 5.0, h1 = 10.0, h2 = 4.0, L = 20.0 * 50.0;
        FlowModel m(N, 1, 1);
        m.bcf("0 -1E30 0 0 0 0", {c.code});
        for (int J = 0; J < N; ++J) m.sim.DELR()[J] = 50.0f;
        m.sim.DELC()[0] = 10.0f;
        m.fill(m.hy(1), static_cast<float>(K));
        for (int J = 1; J <= N; ++J) {
            m.top(J, 1, 1) = 20.0f;
            m.bot(J, 1, 1) = 0.0f;
        }
        m.IBOUND(1, 1, 1) = -1;
        m.IBOUND(N, 1, 1) = -1;
        m.start_heads([&](int J, int, int) { return J == 1 ? h1 : J == N ? h2 : 7.0; });
        m.prepare();
        m.use_solver(GetParam(), Closure{1e-6, 1e-5});
        expect_budget_closes(m);
        m.steady();
        expect_closed(m);
        for (int J = 1; J <= N; ++J) {
            const double x = (J - 1) * 50.0;
            EXPECT_NEAR(m.h(J, 1, 1), std::sqrt(h1 * h1 - (h1 * h1 - h2 * h2) * x / L), c.tolerance + m.closure_error())
                << J;
        }
        const double Q = K * (h1 * h1 - h2 * h2) / (2.0 * L) * 10.0;
        EXPECT_NEAR(term(m, "   CONSTANT HEAD")[2], Q, c.tolerance > 1e-3 ? 0.02 * Q : 1e-4 * Q);
    }
}

// A confined aquifer under an aquitard that separates it from a layer held
// at a fixed head: with the head raised at one end, the head in the aquifer
// falls off with the leakage factor B = sqrt(T / leakance), and the water
// that enters at the end leaks away through the aquitard.
TEST_P(LinearBcf, LeakyAquiferDecaysWithTheLeakageFactor) {
    const int N = 160;
    const double dx = 25.0, T = 100.0, leakance = 4e-4;
    const double B = std::sqrt(T / leakance);  // 500
    FlowModel m(N, 1, 2);
    m.bcf("0 -1E30 0 0 0 0", {0, 0});
    for (int J = 0; J < N; ++J) m.sim.DELR()[J] = static_cast<float>(dx);
    m.sim.DELC()[0] = 1.0f;
    m.fill(m.tran(1), 10.0f);
    m.fill(m.tran(2), static_cast<float>(T));
    m.fill(m.vcont(1), static_cast<float>(leakance));
    for (int J = 1; J <= N; ++J) m.IBOUND(J, 1, 1) = -1;
    m.IBOUND(1, 1, 2) = -1;
    m.start_heads([](int J, int, int K) { return K == 2 && J == 1 ? 1.0 : 0.0; });
    m.prepare();
    m.use_solver(GetParam(), Closure{1e-7, 1e-6});
    expect_budget_closes(m);
    m.steady();
    expect_closed(m);

    const double Lp = (N - 1) * dx + dx / 2.0;  // from the fixed node to the no-flow end
    for (int J = 2; J <= N; J += 7) {
        const double x = (J - 1) * dx;
        EXPECT_NEAR(m.h(J, 1, 2), std::cosh((Lp - x) / B) / std::cosh(Lp / B), 5e-4 + m.closure_error()) << "x = " << x;
    }
    // The inflow from the fixed node to its neighbour, T (h(0) - h(dx)) / dx,
    // all of which leaks into the fixed-head layer.
    const auto& ch = term(m, "   CONSTANT HEAD");
    const double Q = T * (1.0 - std::cosh((Lp - dx) / B) / std::cosh(Lp / B)) / dx;
    EXPECT_NEAR(ch[2], Q, 0.002 * Q);
    EXPECT_NEAR(ch[3], ch[2], 1e-5 * Q);
}

// A column of convertible cells drains to a fixed head below them: every
// cell starts above its top (confined) and ends below it (unconfined) but
// above its bottom, so the volume released is Sf1 A (h0 - top) + Sf2 A
// (top - h_end) per cell, and it must equal both the cumulative storage term
// and the cumulative flow into the fixed-head cell.
TEST_P(NonlinearBcf, DrainedColumnReleasesItsStorageVolume) {
    struct Case {
        std::vector<int> codes;  // the last layer holds the fixed head
        float h_fixed;
    };
    for (const Case& c : {Case{{2, 2, 2, 0}, -5.0f}, Case{{3, 0}, 4.0f}}) {
        const int numlay = static_cast<int>(c.codes.size());
        SCOPED_TRACE("layer codes " + std::to_string(c.codes[0]) + ", " + std::to_string(numlay) + " layers");
        FlowModel m(1, 1, numlay, {Period{20.0f, 40, 1.1f, 0}});
        m.bcf("0 -1E30 0 0 0 0", c.codes);
        m.sim.DELR()[0] = 10.0f;
        m.sim.DELC()[0] = 20.0f;
        int hy_plane = 0;
        for (int K = 1; K <= numlay; ++K) {
            m.top(1, 1, K) = 10.0f * (numlay - K);
            m.bot(1, 1, K) = 10.0f * (numlay - K - 1);
            if (c.codes[K - 1] == 3)
                m.fill(m.hy(++hy_plane), 1.0f);
            else
                m.fill(m.tran(K), 10.0f);
            m.fill(m.sf1(K), 2e-3f);
            if (K < numlay) m.fill(m.vcont(K), 0.05f);
        }
        for (int p = 1; p < numlay; ++p) m.fill(m.sf2(p), 0.2f);
        m.IBOUND(1, 1, numlay) = -1;
        const double h0 = 10.0 * numlay + 5.0;
        m.start_heads([&](int, int, int K) { return K == numlay ? c.h_fixed : h0; });
        m.prepare();
        m.use_solver(GetParam(), Closure{1e-6, 1e-5});
        expect_budget_closes(m);
        m.run();
        expect_closed(m);

        const double A = 200.0;
        double released = 0.0;
        for (int K = 1; K < numlay; ++K) {
            const double top = m.top(1, 1, K);
            ASSERT_LT(m.h(1, 1, K), top);
            ASSERT_EQ(m.IBOUND(1, 1, K), 1);
            released += A * (2e-3 * (h0 - top) + 0.2 * (top - m.h(1, 1, K)));
        }
        const auto& st = term(m, "         STORAGE");
        const auto& ch = term(m, "   CONSTANT HEAD");
        EXPECT_NEAR(st[0] - st[1], released, 1e-4 * released);
        EXPECT_NEAR(ch[1] - ch[0], released, 1e-4 * released);
    }
}

namespace {

// Two layers: a convertible upper layer whose bottom steps up halfway along
// the strip, over a confined layer between two fixed heads. Above the high
// bottom the water table lies below the bottom, so those cells are dry in
// the end; the rest are wet. With wetting, the upper layer starts dry
// everywhere and must rewet from below (and, above an inactive cell of the
// lower layer, from the side).
void build_step_model(FlowModel& m, bool wetting) {
    const int N = 20;
    m.bcf(wetting ? "0 -1E30 1 0.5 1 0" : "0 -1E30 0 0 0 0", {3, 0});
    for (int J = 0; J < N; ++J) m.sim.DELR()[J] = 100.0f;
    m.sim.DELC()[0] = 100.0f;
    for (int J = 1; J <= N; ++J) {
        m.top(J, 1, 1) = 30.0f;
        m.bot(J, 1, 1) = J <= 10 ? 0.0f : 20.0f;
        m.bot(J, 1, 2) = -20.0f;
    }
    m.fill(m.hy(1), 2.0f);
    m.fill(m.tran(2), 50.0f);
    m.fill(m.vcont(1), 1e-3f);
    if (wetting) m.fill(m.wetdry(1), 1.0f);
    m.IBOUND(1, 1, 2) = -1;
    m.IBOUND(N, 1, 2) = -1;
    m.IBOUND(3, 1, 2) = 0;
    if (!wetting)
        for (int J = 11; J <= N; ++J) m.IBOUND(J, 1, 1) = 0;
    m.start_heads([&](int J, int, int K) {
        if (K == 2) return J == 1 ? 15.0 : J == N ? 5.0 : 10.0;
        return wetting ? -5.0 : 12.0;
    });
}

}  // namespace

// The model with wetting runs with the chosen solver; the reference, with
// the final dry set inactive, with the band solve.
TEST_P(NonlinearBcf, DryingAndRewettingEndAtTheHeadsOfTheFinalWetSet) {
    FlowModel wet(20, 1, 2);
    build_step_model(wet, true);
    wet.prepare();
    wet.use_solver(GetParam(), Closure{1e-6, 1e-5});
    expect_budget_closes(wet);
    wet.steady();

    FlowModel fixed(20, 1, 2);
    build_step_model(fixed, false);
    fixed.prepare();
    fixed.use_solver(ftest::band_solve(), Closure{1e-6, 1e-5});
    expect_budget_closes(fixed);
    fixed.steady();

    for (int J = 1; J <= 20; ++J) {
        EXPECT_EQ(wet.IBOUND(J, 1, 1) != 0, fixed.IBOUND(J, 1, 1) != 0) << "column " << J;
        for (int K = 1; K <= 2; ++K) {
            if (fixed.IBOUND(J, 1, K) == 0) continue;
            EXPECT_NEAR(wet.h(J, 1, K), fixed.h(J, 1, K), 1e-4 + wet.closure_error())
                << "column " << J << " layer " << K;
        }
    }
    for (int J = 11; J <= 20; ++J) EXPECT_EQ(wet.h(J, 1, 1), -1e30f) << "dry cells carry HEADDRY";
    const std::string list = wet.listing();
    EXPECT_NE(list.find("CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)"),
              std::string::npos);
    // Above the inactive lower cell the upper cell can only rewet from the side.
    EXPECT_NE(list.find("WET(  1,  3)"), std::string::npos);
}

namespace {

// Radial flow to a well at the centre of a square grid of uniform cells.
double thiem(double Q, double T, double r, double R, double hR) { return hR - Q / (2.0 * PI * T) * std::log(r / R); }

}  // namespace

// Steady radial flow: the boundary ring holds the Thiem heads, so the
// interior heads must follow Thiem. Four cells and more from the well the
// lattice differs from the logarithm by less than 1% of Q/(2 pi T); the well
// cell itself stands at Thiem's head at the effective radius of a cell of a
// uniform square grid, dx exp(-gamma) / (2 sqrt 2) = 0.1985 dx.
TEST_P(LinearBcf, SteadyRadialFlowFollowsThiem) {
    const int N = 41, c = 21;
    const double dx = 10.0, T = 250.0, Q = -2000.0, R = 1000.0, hR = 50.0;
    FlowModel m(N, N, 1);
    m.wells.push_back({c, c, 1, static_cast<float>(Q)});
    m.bcf("0 -1E30 0 0 0 0", {0});
    for (int J = 0; J < N; ++J) m.sim.DELR()[J] = m.sim.DELC()[J] = static_cast<float>(dx);
    m.fill(m.tran(1), static_cast<float>(T));
    auto radius = [&](int J, int I) { return dx * std::hypot(J - c, I - c); };
    for (int I = 1; I <= N; ++I)
        for (int J = 1; J <= N; ++J)
            if (I == 1 || I == N || J == 1 || J == N) m.IBOUND(J, I, 1) = -1;
    m.start_heads([&](int J, int I, int) { return m.IBOUND(J, I, 1) < 0 ? thiem(Q, T, radius(J, I), R, hR) : hR; });
    m.prepare();
    m.use_solver(GetParam(), Closure{1e-6, 1e-4});
    expect_budget_closes(m);
    m.steady();
    expect_closed(m);

    const double scale = -Q / (2.0 * PI * T);  // head change per e-fold of radius
    const double closure = m.closure_error();
    for (int J = c + 4; J <= N - 2; J += 2)
        EXPECT_NEAR(m.h(J, c, 1), thiem(Q, T, radius(J, c), R, hR), 0.01 * scale + closure) << "r = " << radius(J, c);
    for (int k = 4; k <= 16; k += 4)
        EXPECT_NEAR(m.h(c + k, c + k, 1), thiem(Q, T, radius(c + k, c + k), R, hR), 0.01 * scale + closure);
    const double effective_radius = dx * std::exp(-std::numbers::egamma) / (2.0 * std::sqrt(2.0));
    EXPECT_NEAR(m.h(c, c, 1), thiem(Q, T, effective_radius, R, hR), 0.002 * scale + closure);
    EXPECT_NEAR(term(m, "   CONSTANT HEAD")[2], -Q, 1e-4 * -Q);
}

// Transient radial flow to a well pumping at a constant rate from a
// confined aquifer of infinite extent: s = Q/(4 pi T) W(u), u = r^2 S/(4 T t),
// on a grid telescoping away from the well, with growing time steps. The
// heads start at 0: with storage capacities of far cells a million times
// the well's rate, single-precision heads of 20 would leave rounding noise
// of that order in the storage term.
TEST_P(LinearBcfManySteps, TransientRadialFlowFollowsTheis) {
    const int N = 51, c = 26;
    const double T = 100.0, S = 1e-4, Q = -500.0, h0 = 0.0;
    FlowModel m(N, N, 1, {Period{0.25f, 40, 1.15f, 0}});
    m.wells.push_back({c, c, 1, static_cast<float>(Q)});
    m.bcf("0 -1E30 0 0 0 0", {0});
    std::vector<double> x(N);  // cell-centre coordinates, the well at 0
    std::vector<float> w(N);
    for (int J = 0; J < N; ++J) w[J] = static_cast<float>(std::pow(1.3, std::abs(J + 1 - c)));
    for (int J = 0; J < N; ++J) m.sim.DELR()[J] = m.sim.DELC()[J] = w[J];
    x[c - 1] = 0.0;
    for (int J = c; J < N; ++J) x[J] = x[J - 1] + (w[J - 1] + w[J]) / 2.0;
    for (int J = c - 2; J >= 0; --J) x[J] = x[J + 1] - (w[J + 1] + w[J]) / 2.0;
    m.fill(m.tran(1), static_cast<float>(T));
    m.fill(m.sf1(1), static_cast<float>(S));
    m.start_heads([&](int, int, int) { return h0; });
    m.prepare();
    m.use_solver(GetParam(), Closure{1e-6, 1e-4});
    expect_budget_closes(m);

    auto theis = [&](double r, double t) {
        const double u = r * r * S / (4.0 * T * t);
        return -Q / (4.0 * PI * T) * -std::expint(-u);
    };
    int checked = 0;
    m.on_step = [&, budget = m.on_step] {
        budget();
        const double t = m.sim.TSIM;
        // From the 20th step on, within 2% of Theis: the cells grow by 1.3
        // away from the well and the steps by 1.15.
        if (m.sim.STEPNUM < 20) return;
        for (int J = c + 4; J <= c + 16; J += 4) {
            const double r = x[J - 1];
            const double s = h0 - m.h(J, c, 1);
            EXPECT_NEAR(s, theis(r, t), 0.02 * theis(r, t) + m.closure_error()) << "r = " << r << ", t = " << t;
            ++checked;
        }
    };
    m.run();
    expect_closed(m);
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(EverySolver, LinearBcf, ::testing::ValuesIn(ftest::every_solver()), ftest::solver_test_name);
INSTANTIATE_TEST_SUITE_P(EverySolver, LinearBcfManySteps, ::testing::ValuesIn(ftest::every_solver_for_long_plan_runs()),
                         ftest::solver_test_name);
INSTANTIATE_TEST_SUITE_P(EverySolver, NonlinearBcf, ::testing::ValuesIn(ftest::every_nonlinear_solver()),
                         ftest::solver_test_name);
