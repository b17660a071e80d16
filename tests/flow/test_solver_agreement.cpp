// Every solver on the same block-centred flow model gives the same heads:
// each within the head error its own closure leaves (and the band solve's)
// of the heads of the band solve, with the same cells wet and dry, and with
// a budget that closes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "flow/flow_model.hpp"
#include "support/lcg.hpp"

using ftest::Closure;
using ftest::FlowModel;
using ftest::SolverChoice;
using vtest::Lcg;

namespace {

struct Solution {
    std::vector<double> heads;
    std::vector<std::int32_t> ibound;
    double closure_error = 0.0;
};

// Runs the model that make builds (prepared, with its wells) with each
// solver and checks it against the band solve; returns the band solve's.
template <class Make>
Solution expect_every_solver_agrees(const std::vector<SolverChoice>& solvers, const Closure& closure, Make make) {
    auto solve = [&](const SolverChoice& s) {
        SCOPED_TRACE(s.name());
        const std::unique_ptr<FlowModel> model = make();
        FlowModel& m = *model;
        m.use_solver(s, closure);
        m.on_step = [&] {
            EXPECT_LT(std::fabs(m.discrepancy(true)), s.budget_tolerance_percent());
            EXPECT_LT(std::fabs(m.discrepancy(false)), s.budget_tolerance_percent());
        };
        m.run();
        return Solution{std::vector<double>(m.sim.HNEW(), m.sim.HNEW() + m.sim.NUMCELL),
                        std::vector<std::int32_t>(m.sim.IBOUND(), m.sim.IBOUND() + m.sim.NUMCELL), m.closure_error()};
    };
    const Solution reference = solve(ftest::band_solve());
    for (const SolverChoice& s : solvers) {
        if (s.method == ftest::Method::Direct) continue;
        const Solution r = solve(s);
        double largest = 0.0;
        std::size_t where = 0;
        for (std::size_t n = 0; n < r.heads.size(); ++n) {
            EXPECT_EQ(r.ibound[n] != 0, reference.ibound[n] != 0) << s.name() << ": wet set differs at cell " << n;
            if (reference.ibound[n] <= 0) continue;
            const double d = std::fabs(r.heads[n] - reference.heads[n]);
            if (d > largest) largest = d, where = n;
        }
        EXPECT_LE(largest, r.closure_error + reference.closure_error)
            << s.name() << ": largest difference to the band solve at cell " << where;
    }
    return reference;
}

}  // namespace

// A confined plan-view aquifer of 30 x 20 cells of varying size with
// lognormal transmissivity over two orders of magnitude and anisotropy,
// specified heads on the west and east sides, recharge, two wells and a
// block of inactive cells.
TEST(SolverAgreement, HeterogeneousConfinedAquifer) {
    constexpr int NC = 30, NR = 20;
    auto make = [&] {
        auto model = std::make_unique<FlowModel>(NC, NR, 1);
        FlowModel& m = *model;
        for (int J = 0; J < NC; ++J) m.sim.DELR()[J] = static_cast<float>(100.0 + 50.0 * std::sin(0.3 * J));
        for (int I = 0; I < NR; ++I) m.sim.DELC()[I] = static_cast<float>(80.0 + 40.0 * std::cos(0.4 * I));
        for (int I = 1; I <= NR; ++I)
            for (int J = 2; J < NC; ++J)
                m.wells.push_back({J, I, 1, 1e-3f * m.sim.DELR()[J - 1] * m.sim.DELC()[I - 1]});
        m.wells.push_back({8, 6, 1, -900.0f});
        m.wells.push_back({22, 15, 1, -600.0f});
        m.bcf("0 -1E30 0 0 0 0", {0});
        Lcg rnd(31);
        for (int n = 0; n < NC * NR; ++n)
            m.tran(1)[n] = static_cast<float>(50.0 * std::exp(std::log(10.0) * (2.0 * rnd.uniform() - 1.0)));
        m.bcftrpy()[0] = 0.6f;
        for (int I = 1; I <= NR; ++I) {
            m.IBOUND(1, I, 1) = -1;
            m.IBOUND(NC, I, 1) = -1;
        }
        for (int I = 8; I <= 11; ++I)
            for (int J = 14; J <= 16; ++J) m.IBOUND(J, I, 1) = 0;
        m.start_heads([&](int J, int I, int) { return J == 1 ? 40.0 : J == NC ? 25.0 + 0.3 * I : 30.0; });
        m.prepare();
        return model;
    };
    expect_every_solver_agrees(ftest::every_solver(), Closure{1e-6, 1e-4}, make);
}

// An unconfined aquifer over a confined one, 24 x 14 cells of 100 m. The
// upper layer (convertible, lognormal conductivity) rests on a bench that
// rises 25 m in the eastern half, above the water table there, and the lower
// layer drains to specified heads on its west and east sides. The upper
// layer starts with its heads 30 m everywhere: the cells on the bench dry
// while the solution proceeds; in the far west it starts below its bottom
// (dry) and must rewet from below. Recharge on the upper layer's wet cells.
// The wet set at the end is clear-cut: the water table stands metres from
// the bottoms on either side of the bench's edge.
TEST(SolverAgreement, UnconfinedAquiferWithDryingAndRewetting) {
    constexpr int NC = 24, NR = 14;
    auto make = [&] {
        auto model = std::make_unique<FlowModel>(NC, NR, 2);
        FlowModel& m = *model;
        for (int I = 1; I <= NR; ++I)
            for (int J = 1; J <= NC; ++J) m.wells.push_back({J, I, 1, 2e-4f * 100.0f * 100.0f});
        m.bcf("0 -1E30 1 0.5 1 0", {3, 0});
        for (int J = 0; J < NC; ++J) m.sim.DELR()[J] = 100.0f;
        for (int I = 0; I < NR; ++I) m.sim.DELC()[I] = 100.0f;
        Lcg rnd(5);
        for (int I = 1; I <= NR; ++I)
            for (int J = 1; J <= NC; ++J) {
                m.top(J, I, 1) = 40.0f;
                m.bot(J, I, 1) = J <= NC / 2 ? 0.0f : 25.0f;
                m.bot(J, I, 2) = -30.0f;
            }
        for (int n = 0; n < NC * NR; ++n) m.hy(1)[n] = static_cast<float>(3.0 * std::exp(1.5 * (rnd.uniform() - 0.5)));
        m.fill(m.tran(2), 80.0f);
        m.fill(m.vcont(1), 2e-3f);
        m.fill(m.wetdry(1), 1.0f);
        for (int I = 1; I <= NR; ++I) {
            m.IBOUND(1, I, 2) = -1;
            m.IBOUND(NC, I, 2) = -1;
        }
        m.start_heads([&](int J, int I, int K) {
            if (K == 2) return J == 1 ? 15.0 + 0.2 * I : J == NC ? 5.0 : 10.0;
            return J <= 3 ? -5.0 : 30.0;
        });
        m.prepare();
        return model;
    };
    const Solution band = expect_every_solver_agrees(ftest::every_nonlinear_solver(), Closure{1e-6, 1e-4}, make);
    // The bench dried, the far west rewetted: the upper layer is wet west of
    // the bench's edge and dry on it.
    for (int I = 1; I <= NR; ++I)
        for (int J = 1; J <= NC; ++J)
            EXPECT_EQ(band.ibound[static_cast<std::size_t>((I - 1) * NC + (J - 1))] != 0, J <= NC / 2)
                << "row " << I << " column " << J;
}
