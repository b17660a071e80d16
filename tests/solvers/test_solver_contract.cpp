// What every solver owes the driver: the outer-iteration loop with
// re-formulated equations, sensitivity re-solves with the flow matrix, and
// failures that never pass for convergence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "solvers/lmg1.hpp"
#include "solvers/solver_harness.hpp"
#include "solvers/solver_support.hpp"

using namespace vtest;

namespace {

// One solver held to the contract: its line of the solver table, its input
// for a closure of hclose, its input for equations that the outer loop
// re-forms, and the head error its closure leaves against the dense
// solve (the iterations of SIP and SOR close on the head change of one
// sweep, and leave ten times that of the others).
struct ContractSolver {
    Which which;
    std::string (*input)(float hclose);
    std::string (*nonlinear_input)(float hclose);
    double error_scale = 1.0;
};

// The solvers of the contract: a new solver adds its line here. (The
// multigrid solver is held to its own tests, test_gmg_*.cpp: its report of
// a head change that is not a finite number has words of its own.)
const ContractSolver CONTRACT_SOLVERS[] = {
    {Which::PCG, [](float h) { return tight_input(Which::PCG, h); },
     [](float h) { return tight_input(Which::PCG, h); }},
    {Which::SIP, [](float h) { return tight_input(Which::SIP, h); }, [](float h) { return tight_input(Which::SIP, h); },
     10.0},
    {Which::SOR, [](float h) { return tight_input(Which::SOR, h); }, [](float h) { return tight_input(Which::SOR, h); },
     10.0},
    // D4 iterates externally on equations the outer loop re-forms.
    {Which::DE4, [](float h) { return tight_input(Which::DE4, h); },
     [](float h) {
         char buf[64];
         std::snprintf(buf, sizeof buf, "100 0 0 0\n3 1 1.0 %g 1\n", h);
         return std::string(buf);
     }},
};

class SolverContract : public ::testing::TestWithParam<ContractSolver> {};
std::string solver_name(const ::testing::TestParamInfo<ContractSolver>& info) { return name_of(info.param.which); }
void PrintTo(const ContractSolver& s, std::ostream* os) { *os << name_of(s.which); }

}  // namespace

TEST_P(SolverContract, NonFiniteEquationsNeverPassClosure) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Grid g(5, 4, 2);
        for (std::size_t n = 0; n < g.cells(); ++n) {
            g.cr[n] = g.cc[n] = 2.0f;
            g.cv[n] = 1.0f;
        }
        g.fix(1, 1, 1, 3.0);
        g.rightside[g.at(3, 2, 2)] = bad;
        SolverRun r(g, GetParam().which, GetParam().input(1e-3f));
        const SolveResult s = r.solve();
        EXPECT_TRUE(s.failed) << bad;
        EXPECT_FALSE(s.converged) << bad;
        EXPECT_EQ(r.sim().CONVFLG, 0);
        EXPECT_NE(r.error_file().find("IS NOT A FINITE NUMBER"), std::string::npos) << r.error_file();
        EXPECT_NE(r.listing().find("IS NOT A FINITE NUMBER.\n"), std::string::npos);
    }
}

// When the driver will solve the step again (adaptive time stepping), the
// same finding ends the solution as one that does not converge: the listing
// says so, IFAIL stays 0 and the error file holds nothing.
TEST_P(SolverContract, NonFiniteEquationsEndAnUnconvergedSolutionThatIsSolvedAgain) {
    Grid g(5, 4, 2);
    for (std::size_t n = 0; n < g.cells(); ++n) {
        g.cr[n] = g.cc[n] = 2.0f;
        g.cv[n] = 1.0f;
    }
    g.fix(1, 1, 1, 3.0);
    g.rightside[g.at(3, 2, 2)] = std::numeric_limits<float>::quiet_NaN();
    SolverRun r(g, GetParam().which, GetParam().input(1e-3f));
    vld::Simulation& sim = r.sim();
    sim.unconverged_when_not_finite = true;
    sim.ITERNUM = 1;
    sim.CONVFLG = 1;
    r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    EXPECT_EQ(sim.IFAIL, 0);
    EXPECT_EQ(sim.CONVFLG, 0);
    EXPECT_TRUE(sim.found_not_finite);
    const std::string listing = r.listing();
    EXPECT_NE(listing.find("IS NOT A FINITE NUMBER.\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" THE FLOW SOLUTION OF THE TIME STEP DOES NOT CONVERGE: ADAPTIVE TIME STEPPING SOLVES THE "
                           "STEP AGAIN, SHORTER, FROM THE HEADS AT ITS START\n"),
              std::string::npos);
    EXPECT_EQ(listing.find("STOP EXECUTION"), std::string::npos);
    EXPECT_EQ(r.error_file().find("NOT A FINITE NUMBER"), std::string::npos);
}

TEST_P(SolverContract, UnconfinedFlowBetweenTwoHeadsMatchesDupuit) {
    // One row of 40 cells 25 m wide on a flat base, hydraulic conductivity
    // 5 m/d, heads 20 m and 10 m at the ends. The transmissivity of each
    // cell is K times its saturated thickness, re-formed before every outer
    // iteration. The discrete problem is solved by the dense solver under
    // the same re-formulation for reference; the Dupuit parabola
    // h^2 = h1^2 - (h1^2 - h2^2) x / L holds to the discretization error.
    const int N = 40;
    const double K = 5.0, dx = 25.0, h1 = 20.0, h2 = 10.0;
    Grid g(N, 1, 1);
    g.fix(1, 1, 1, h1);
    g.fix(N, 1, 1, h2);
    for (int j = 2; j < N; ++j) g.h[g.at(j, 1, 1)] = 15.0;
    auto formulate = [&](Grid& grid, const double* h) {
        for (int j = 1; j < N; ++j) grid.cr[grid.at(j, 1, 1)] = harmonic(K * h[j - 1], K * h[j], dx, dx);
    };
    Grid reference = g;
    for (int it = 0; it < 100; ++it) {
        formulate(reference, reference.h.data());
        reference.h = dense_solve(reference);
    }
    SolverRun r(g, GetParam().which, GetParam().nonlinear_input(1e-5f));
    vld::Simulation& sim = r.sim();
    bool converged = false;
    for (sim.ITERNUM = 1; sim.ITERNUM <= sim.MXITER && !converged; ++sim.ITERNUM) {
        formulate(g, sim.HNEW());
        std::copy(g.cr.begin(), g.cr.end(), sim.CR());
        sim.CONVFLG = 0;
        r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
        ASSERT_EQ(sim.IFAIL, 0);
        converged = sim.CONVFLG == 1;
    }
    ASSERT_TRUE(converged);
    const std::vector<double> h = r.heads();
    EXPECT_LT(max_abs_difference(h, reference.h), 5e-5 * GetParam().error_scale);
    const double L = (N - 1) * dx;
    for (int j = 1; j <= N; ++j) {
        const double x = (j - 1) * dx;
        EXPECT_NEAR(h[g.at(j, 1, 1)], std::sqrt(h1 * h1 - (h1 * h1 - h2 * h2) * x / L), 0.02) << j;
    }
}

TEST_P(SolverContract, SensitivitySolvesUseTheFlowMatrixAndStaySilent) {
    // After the flow solution, a sensitivity right-hand side is solved into
    // HSENS with the same matrix: equal to the dense solve of that system,
    // with nothing printed and HNEW untouched.
    Grid g(7, 6, 2);
    Lcg rnd(77);
    for (std::size_t n = 0; n < g.cells(); ++n) {
        g.cr[n] = static_cast<float>(1.0 + 3.0 * rnd.uniform());
        g.cc[n] = static_cast<float>(1.0 + 3.0 * rnd.uniform());
        g.cv[n] = 0.5f;
        g.hc[n] = -0.1f;
        g.rightside[n] = -1.0f;
    }
    for (int i = 1; i <= 6; ++i) g.fix(1, i, 1, 2.0);
    SolverRun r(g, GetParam().which, GetParam().input(1e-6f));
    ASSERT_TRUE(r.solve().converged);
    const std::vector<double> flow = r.heads();
    const std::string before = r.listing();

    Grid sens = g;
    for (std::size_t n = 0; n < g.cells(); ++n) {
        sens.rightside[n] = static_cast<float>(0.2 * rnd.uniform() - 0.1);
        sens.h[n] = 0.0;  // sensitivities of specified heads are 0
    }
    vld::Simulation& sim = r.sim();
    std::copy(sens.rightside.begin(), sens.rightside.end(), sim.RIGHTSIDE());
    std::vector<double> hsens(g.cells(), 0.0);
    const SolveResult s = r.solve(vld::SolvePass::Sensitivity, hsens.data());
    ASSERT_TRUE(s.converged);
    const double tol = 5e-6 * GetParam().error_scale;
    EXPECT_LT(max_abs_difference(hsens, dense_solve(sens)), tol);
    EXPECT_EQ(r.heads(), flow);
    EXPECT_EQ(r.listing(), before);
}

INSTANTIATE_TEST_SUITE_P(Solvers, SolverContract, ::testing::ValuesIn(CONTRACT_SOLVERS), solver_name);

TEST(LMG1, SelectingTheSlotEndsTheRunWithItsMessage) {
    vtest::Sandbox box;
    vld::Run run;
    vld::Simulation sim(run);
    sim.IUGLOB = 7;
    ASSERT_TRUE(sim.io.open(7, box.path("g"), vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
    try {
        vld::LMG1ALG(sim, sim.lmg);
        ADD_FAILURE() << "the run went on";
    } catch (const vld::StopRun& stop) {
        EXPECT_EQ(stop.message, " ");
    }
    sim.io.flush_all();
    EXPECT_EQ(box.read("g"),
              " \n"
              " LMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE:\n"
              " BECAUSE OF LICENSING RESTRICTIONS, THE ALGEBRAIC MULTI-GRID SOLVER CAN NO\n"
              " LONGER BE DISTRIBUTED BY THE QORV.  PLEASE CHOOSE ANOTHER SOLVER PACKAGE.\n");
    EXPECT_EQ(sim.X.used() + sim.Z.used() + sim.IX.used(), 0);
}

TEST(SolverHistory, ValuesBeyondSinglePrecisionAreRecordedJustBelowItsRange) {
    const float big = std::numeric_limits<float>::max() * 0.9999f;
    EXPECT_EQ(vld::solver::history_value(1e39), big);
    EXPECT_EQ(vld::solver::history_value(-1e39), -big);
    EXPECT_EQ(vld::solver::history_value(-2.5), -2.5f);
    EXPECT_EQ(vld::solver::history_value(3.0e38), 3.0e38f);
}

namespace {

// A solver at its most verbose printing: iteration reports and the history
// of every iteration at every step (the multigrid solver with its inner
// residuals, in the listing and on the screen).
struct VerboseSolver {
    const char* name;
    Which which;
    const char* input;
    friend void PrintTo(const VerboseSolver& s, std::ostream* os) { *os << s.name; }
};

// clang-format off
const VerboseSolver VERBOSE_SOLVERS[] = {
    {"PCG_MIC", Which::PCG,  "         3        50         1\n    1.0E-6    1.0E-6       1.0         0         1         0       1.0\n"},
    {"PCG_POLYNOMIAL", Which::PCG, "         3        50         2\n    1.0E-6    1.0E-6       1.0         0         1         0       1.0\n"},
    {"SIP", Which::SIP, "         3         5\n       1.0    1.0E-6         0     0.001         1\n"},
    {"SOR", Which::SOR, "         3\n       1.5    1.0E-6         1\n"},
    {"DE4_EXTERNAL", Which::DE4, "3 0 0 0\n3 0 1.0 1.0E-6 1\n"},
    {"DE4_INTERNAL", Which::DE4, "3 0 0 0\n1 0 1.0 1.0E-6 1\n"},
    {"GMG_LISTING", Which::GMG, "1.0E-6 50 1.0E-6 3\n1.0 0 2\n0 0\n"},
    {"GMG_SCREEN", Which::GMG, "1.0E-6 50 1.0E-6 3\n1.0 0 4\n0 0\n"},
};
// clang-format on

// The first word of TEXT that a number that is not finite prints as, empty
// when there is none.
std::string non_finite_word(const std::string& text) {
    for (const char* word : {"NaN", "nan", "Inf", "inf"})
        if (text.find(word) != std::string::npos) return word;
    return {};
}

class VerboseSolverReports : public ::testing::TestWithParam<VerboseSolver> {};

}  // namespace

// Under adaptive time stepping the outer iteration that meets a value that
// is not a finite number ends the solution as one that does not converge,
// and the step is solved again. Its report is the solver's finding alone:
// even at the last outer iteration, where the iteration history of the step
// is due, and with every report the solver has, nothing it prints or notes
// is a number that is not finite, so that the run can still end normally.
TEST_P(VerboseSolverReports, AnAttemptThatMeetsAValueThatIsNotFinitePrintsNoSuchNumber) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        Grid g(5, 4, 2);
        for (std::size_t n = 0; n < g.cells(); ++n) {
            g.cr[n] = g.cc[n] = 2.0f;
            g.cv[n] = 1.0f;
            g.rightside[n] = -0.5f;
        }
        g.fix(1, 1, 1, 3.0);
        SolverRun r(g, GetParam().which, GetParam().input);
        vld::Simulation& sim = r.sim();
        std::FILE* screen = std::tmpfile();
        ASSERT_NE(screen, nullptr);
        sim.io.set_console(screen, nullptr);
        sim.unconverged_when_not_finite = true;
        // Outer iterations that do not close (no change meets a negative
        // criterion), then the last one on equations that hold the value.
        for (sim.ITERNUM = 1; sim.ITERNUM < sim.MXITER; ++sim.ITERNUM) {
            r.call(sim.HNEW(), -1.0f, -1.0f, vld::SolvePass::Flow);
            ASSERT_EQ(sim.CONVFLG, 0);
            ASSERT_FALSE(sim.found_not_finite);
        }
        sim.RIGHTSIDE()[g.at(3, 2, 2)] = bad;
        r.call(sim.HNEW(), -1.0f, -1.0f, vld::SolvePass::Flow);
        EXPECT_EQ(sim.IFAIL, 0);
        EXPECT_EQ(sim.CONVFLG, 0);
        EXPECT_TRUE(sim.found_not_finite);

        const std::string listing = r.listing();
        EXPECT_NE(listing.find("NOT A FINITE NUMBER"), std::string::npos) << listing;
        EXPECT_NE(listing.find(" ADAPTIVE TIME STEPPING SOLVES THE STEP AGAIN, SHORTER"), std::string::npos);
        const vld::NonFiniteNote* note = sim.io.first_non_finite();
        EXPECT_EQ(note, nullptr) << (note != nullptr ? vld::non_finite_message(*note) : "");
        EXPECT_EQ(non_finite_word(listing), "") << listing;
        std::fflush(screen);
        std::rewind(screen);
        std::string shown;
        for (int c; (c = std::fgetc(screen)) != EOF;) shown += static_cast<char>(c);
        std::fclose(screen);
        sim.io.set_console(nullptr, nullptr);
        EXPECT_EQ(non_finite_word(shown), "") << shown;
        if (std::string(GetParam().name) == "GMG_SCREEN") {
            EXPECT_NE(shown.find(" ITER:   0  RES: "), std::string::npos) << shown;  // the earlier iterations
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Solvers, VerboseSolverReports, ::testing::ValuesIn(VERBOSE_SOLVERS),
                         [](const ::testing::TestParamInfo<VerboseSolver>& i) { return std::string(i.param.name); });

// A cell whose diagonal is tiny scales its change in the polynomial
// preconditioning far up: a head change of 1E40, finite in the double heads,
// is beyond single precision once unscaled, and its history entry is the
// largest value just below that range, as for every history value.
TEST(SolverHistory, ChangesThatUnscalingTakesBeyondSinglePrecisionAreRecordedJustBelowItsRange) {
    Grid g(1, 1, 1);
    g.hc[0] = -1.0e-30f;
    g.rightside[0] = -1.0e10f;  // the head that solves the cell's equation: 1E40
    SolverRun r(
        g, Which::PCG,
        "         1         5         2\n    1.0E-6    1.0E-6       1.0         0         1         0       1.0\n");
    vld::Simulation& sim = r.sim();
    sim.ITERNUM = 1;
    r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    EXPECT_NEAR(sim.HNEW()[0], 1.0e40, 1.0e34);
    const std::string listing = r.listing();
    EXPECT_NE(listing.find("  1  0.3402E+39"), std::string::npos) << listing;
    EXPECT_EQ(sim.io.first_non_finite(), nullptr);
    EXPECT_EQ(non_finite_word(listing), "") << listing;
}
