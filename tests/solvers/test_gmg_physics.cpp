// The geometric multigrid solver on problems whose answer is known: every
// smoother and coarsening variant must reach it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "test_gmg_support.hpp"

using gmgtest::Grid;
using gmgtest::Settings;

namespace {

struct Variant {
    int ism, isc;
    double relax;
    friend void PrintTo(const Variant& v, std::ostream* os) {
        *os << "ISM" << v.ism << "_ISC" << v.isc << (v.relax > 0 ? "_MIC" : "");
    }
};

// Both smoothers with every coarsening, and the single level with plain and
// modified factorization.
const Variant kVariants[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 4, 1.0},
                             {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}};

std::string variant_name(const testing::TestParamInfo<Variant>& info) {
    return "ISM" + std::to_string(info.param.ism) + "_ISC" + std::to_string(info.param.isc) +
           (info.param.relax > 0 ? "_MIC" : "");
}

Settings settings_for(const Variant& v) {
    Settings s;
    s.ism = v.ism;
    s.isc = v.isc;
    s.relax = v.relax;
    s.iiter = 400;
    s.ioutgmg = 0;
    return s;
}

class GmgVariant : public testing::TestWithParam<Variant> {};

}  // namespace

// Confined flow along the columns through three zones of transmissivity
// between specified heads at the two end columns, the same in every row and
// layer. Face conductances are harmonic means, so the block-centred heads are
// exactly those of flow through resistances in series:
//   h(j) = h0 - q * sum_{i<j} 1/CR(i),  q = (h0 - h1) / sum 1/CR.
// Tolerance: 1e-5 in heads of order 10..100 (HCLOSE 1e-7, RCLOSE 1e-7).
TEST_P(GmgVariant, OneDimensionalFlowThroughZonesMatchesSeriesResistance) {
    const Variant v = GetParam();
    Grid g(37, 6, 3);
    const double h0 = 100.0, h1 = 10.0, dx = 10.0, dy = 8.0;
    auto T = [](int j) { return j < 12 ? 1.0 : (j < 25 ? 20.0 : 0.5); };
    for (int k = 0; k < g.nl(); ++k)
        for (int i = 0; i < g.nr(); ++i)
            for (int j = 0; j < g.nc(); ++j) {
                const auto n = g.at(j, i, k);
                g.CR()[n] = static_cast<float>(2.0 * dy * T(j) * T(j + 1) / (dx * (T(j) + T(j + 1))));
                g.CC()[n] = static_cast<float>(T(j) * dx / dy);
                if (k < g.nl() - 1) g.CV()[n] = 0.3f;
                if (j == 0 || j == g.nc() - 1) {
                    g.IB()[n] = -1;
                    g.H()[n] = j == 0 ? h0 : h1;
                }
            }
    g.configure(settings_for(v).text());
    g.solve();
    ASSERT_EQ(g.sim().CONVFLG, 1);

    double resistance = 0.0;
    for (int j = 0; j < g.nc() - 1; ++j) resistance += 1.0 / g.CR()[j];
    const double q = (h0 - h1) / resistance;
    for (int k = 0; k < g.nl(); ++k)
        for (int i = 0; i < g.nr(); ++i) {
            double expected = h0;
            for (int j = 0; j < g.nc(); ++j) {
                EXPECT_NEAR(g.H()[g.at(j, i, k)], expected, 1e-5) << "column " << j + 1 << " row " << i + 1;
                expected -= q / g.CR()[j];
            }
        }
}

namespace {

// A heterogeneous problem: lognormal conductances, a ring of inactive cells
// (whose links the flow packages leave at zero), specified heads, wells and
// head-dependent boundaries.
void heterogeneous(Grid& g, unsigned seed) {
    std::mt19937 rng(seed);
    std::lognormal_distribution<double> K(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int n = 0; n < g.cells(); ++n) {
        g.CR()[n] = static_cast<float>(K(rng));
        g.CC()[n] = static_cast<float>(K(rng));
        if (n < g.nc() * g.nr() * (g.nl() - 1)) g.CV()[n] = static_cast<float>(0.2 * K(rng));
    }
    for (int k = 0; k < g.nl(); ++k)
        for (int i = 0; i < g.nr(); ++i)
            for (int j = 0; j < g.nc(); ++j) {
                const auto n = g.at(j, i, k);
                const double r = u(rng);
                if (j == 0 && i < g.nr() / 2) {
                    g.IB()[n] = -1;
                    g.H()[n] = 20.0 + i;
                } else if (r < 0.08 && j > 0) {
                    g.IB()[n] = 0;
                } else if (r < 0.2) {
                    g.RIGHTSIDE()[n] = static_cast<float>(2.0 * (u(rng) - 0.3));  // wells and recharge
                } else if (r < 0.3) {
                    const double c = 0.5 * u(rng);
                    g.HEADCOEF()[n] = static_cast<float>(-c);  // head-dependent boundary at head 5
                    g.RIGHTSIDE()[n] = static_cast<float>(-c * 5.0);
                }
            }
    // The flow packages give inactive cells no links.
    const int plane = g.nc() * g.nr();
    for (int n = 0; n < g.cells(); ++n) {
        if (g.IB()[n] != 0) continue;
        g.CR()[n] = g.CC()[n] = 0.0f;
        if (n % g.nc() > 0) g.CR()[n - 1] = 0.0f;
        if ((n / g.nc()) % g.nr() > 0) g.CC()[n - g.nc()] = 0.0f;
        if (n < plane * (g.nl() - 1)) g.CV()[n] = 0.0f;
        if (n >= plane) g.CV()[n - plane] = 0.0f;
    }
}

// The water balance of a solution: flow into the specified-head cells must
// equal what the wells, recharge and head-dependent boundaries add.
// Returns the imbalance and (in total) the sum of the magnitudes.
double imbalance(Grid& g, double& total) {
    double balance = 0.0;
    total = 0.0;
    const int plane = g.nc() * g.nr();
    for (int n = 0; n < g.cells(); ++n) {
        if (g.IB()[n] <= 0) continue;
        // Source terms of the cell: -(RIGHTSIDE - HEADCOEF h).
        const double src = -(g.RIGHTSIDE()[n] - g.HEADCOEF()[n] * g.H()[n]);
        balance += src;
        total += std::fabs(src);
        // Flow to specified-head neighbours leaves the active region.
        auto to_ch = [&](double c, std::int64_t m) {
            if (g.IB()[m] < 0) {
                balance -= c * (g.H()[n] - g.H()[m]);
                total += std::fabs(c * (g.H()[n] - g.H()[m]));
            }
        };
        const int j = n % g.nc(), i = (n / g.nc()) % g.nr(), k = n / plane;
        if (j > 0) to_ch(g.CR()[n - 1], n - 1);
        if (j < g.nc() - 1) to_ch(g.CR()[n], n + 1);
        if (i > 0) to_ch(g.CC()[n - g.nc()], n - g.nc());
        if (i < g.nr() - 1) to_ch(g.CC()[n], n + g.nc());
        if (k > 0) to_ch(g.CV()[n - plane], n - plane);
        if (k < g.nl() - 1) to_ch(g.CV()[n], n + plane);
    }
    return balance;
}

}  // namespace

// Heterogeneous 2-D and 3-D problems against a dense direct solve of the
// same equations. Tolerance: 1e-6 relative to the head range; the water
// balance closes to 1e-6 of the flows through the model.
TEST_P(GmgVariant, HeterogeneousProblemsMatchDenseSolveAndBalance) {
    const Variant v = GetParam();
    struct Shape {
        int nc, nr, nl;
        unsigned seed;
    } shapes[] = {{15, 12, 1, 7}, {7, 6, 5, 11}};
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(std::to_string(sh.nc) + "x" + std::to_string(sh.nr) + "x" + std::to_string(sh.nl));
        Grid g(sh.nc, sh.nr, sh.nl);
        heterogeneous(g, sh.seed);
        Settings s = settings_for(v);
        s.rclose = 1e-9;
        s.hclose = 1e-9;
        g.configure(s.text());
        const std::vector<double> exact = gmgtest::dense_solution(g);
        g.solve();
        ASSERT_EQ(g.sim().CONVFLG, 1);
        double lo = 1e30, hi = -1e30;
        for (double h : exact) lo = std::min(lo, h), hi = std::max(hi, h);
        for (int n = 0; n < g.cells(); ++n) EXPECT_NEAR(g.H()[n], exact[n], 1e-6 * (hi - lo)) << "cell " << n;
        double total = 0.0;
        const double b = imbalance(g, total);
        EXPECT_LT(std::fabs(b), 1e-6 * total);
    }
}

// Leaky aquifer: layer 2 is fed through a confining bed (CV) from layer 1,
// held at head 0, and by a specified head h0 in its first column; its last
// column is a no-flow edge. With row conductance C the discrete heads are
//   h(j) = a (lambda^j + lambda^(2N-1-j)),  a = h0 / (1 + lambda^(2N-1)),
// where lambda < 1 solves lambda + 1/lambda = 2 + CV/C.
// Tolerance: 1e-6 of h0.
TEST_P(GmgVariant, LeakyTwoLayerStripMatchesExponentialDecay) {
    const Variant v = GetParam();
    Grid g(40, 3, 2);
    const double h0 = 5.0, C = 2.0, cv = 0.05;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < g.nr(); ++i)
            for (int j = 0; j < g.nc(); ++j) {
                const auto n = g.at(j, i, k);
                g.CR()[n] = static_cast<float>(C);
                g.CC()[n] = static_cast<float>(C);
                if (k == 0) {
                    g.CV()[n] = static_cast<float>(cv);
                    g.IB()[n] = -1;
                } else if (j == 0) {
                    g.IB()[n] = -1;
                    g.H()[n] = h0;
                }
            }
    g.configure(settings_for(v).text());
    g.solve();
    ASSERT_EQ(g.sim().CONVFLG, 1);
    const double m = 2.0 + static_cast<double>(static_cast<float>(cv)) / C;
    const double lambda = (m - std::sqrt(m * m - 4.0)) / 2.0;
    const int N = g.nc();
    const double a = h0 / (1.0 + std::pow(lambda, 2 * N - 1));
    for (int i = 0; i < g.nr(); ++i)
        for (int j = 0; j < N; ++j)
            EXPECT_NEAR(g.H()[g.at(j, i, 1)], a * (std::pow(lambda, j) + std::pow(lambda, 2 * N - 1 - j)), 1e-6 * h0)
                << "column " << j + 1;
}

INSTANTIATE_TEST_SUITE_P(AllSmoothersAndCoarsenings, GmgVariant, testing::ValuesIn(kVariants), variant_name);
