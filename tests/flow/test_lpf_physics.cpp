// Layer-property flow against closed-form solutions. Each model is prepared
// and formulated by the package and solved directly (see test_lpf_model.hpp);
// tolerances are stated per test.
#include <cmath>
#include <memory>

#include "flow/test_lpf_model.hpp"

using namespace vld;
using lpftest::Model;

TEST(LpfPhysics, DupuitFlowIsExactWithLogArithmeticAveragingAndUniformK) {
    // Unconfined strip on a flat bottom at 0: constant heads 20 and 10 at the
    // centres of the end cells, 200 apart. Dupuit: h^2 is linear in x and the
    // discharge is K*W*(h1^2 - h2^2)/(2L). The log-arithmetic scheme
    // reproduces it exactly, so the only error left is single-precision
    // rounding of the conductances (tolerance 1e-5 relative).
    const int n = 21;
    const double K = 5.0, W = 4.0, dx = 10.0, h1 = 20.0, h2 = 10.0, L = (n - 1) * dx;
    Model m(n, 1, 1);
    m.lpf().LAYTYP[1] = 1;
    m.lpf().LAYAVG[1] = 2;
    m.allocate();
    m.layer_elevations(1, 100.0f, 0.0f);
    m.layer_hk(1, static_cast<float>(K));
    for (int J = 0; J < n; ++J) m.sim.DELR()[J] = static_cast<float>(dx);
    m.sim.DELC()[0] = static_cast<float>(W);
    m.all_heads(15.0);
    m.IBOUND(1, 1, 1) = m.IBOUND(n, 1, 1) = -1;
    m.head(1, 1, 1) = h1;
    m.head(n, 1, 1) = h2;
    m.prepare();
    ASSERT_LE(lpftest::iterate(m.sim, 100, 1e-10), 100);

    const double q = K * W * (h1 * h1 - h2 * h2) / (2.0 * L);
    for (int J = 1; J <= n; ++J) {
        const double x = (J - 1) * dx;
        const double exact = std::sqrt(h1 * h1 + (h2 * h2 - h1 * h1) * x / L);
        EXPECT_NEAR(m.head(J, 1, 1), exact, 1e-5 * exact) << J;
        if (J < n) {
            EXPECT_NEAR(m.cr(J, 1, 1) * (m.head(J, 1, 1) - m.head(J + 1, 1, 1)), q, 1e-5 * q) << J;
        }
    }
}

TEST(LpfPhysics, VerticalSeriesOfLayersAndAConfiningBed) {
    // A column of four confined layers with a confining bed below layer 2,
    // constant heads 100 in layer 1 and 0 in layer 4. Between the two cell
    // centres q = dh / sum(b/Kz) per unit area:
    //   layer 1 half 10/2/2 + layer 2 20/(8/16) + bed 5/0.01 + layer 3 10/1
    //   + layer 4 half 20/2/4 = 2.5 + 40 + 500 + 10 + 2.5 = 555.
    // Layer 2 gives VKA as the anisotropy ratio. Tolerance 1e-6 relative.
    Model m(1, 1, 4, {2});
    m.lpf().LAYVKA[2] = 1;
    m.allocate();
    m.sim.DELR()[0] = 100.0f;
    m.sim.DELC()[0] = 100.0f;
    m.layer_elevations(1, 0.0f, -10.0f);
    m.layer_elevations(2, -10.0f, -30.0f);
    m.bot_slice(1, 1, 3) = -35.0f;  // bed bottom
    m.layer_elevations(3, -35.0f, -45.0f);
    m.layer_elevations(4, -45.0f, -65.0f);
    m.layer_vka(1, 2.0f);
    m.layer_hk(2, 8.0f);
    m.layer_vka(2, 16.0f);
    m.bed_vkcb(2, 0.01f);
    m.layer_vka(3, 1.0f);
    m.layer_vka(4, 4.0f);
    m.all_heads(50.0);
    m.IBOUND(1, 1, 1) = m.IBOUND(1, 1, 4) = -1;
    m.head(1, 1, 1) = 100.0;
    m.head(1, 1, 4) = 0.0;
    m.prepare();
    lpftest::iterate(m.sim);

    const double q = 1.0e4 * 100.0 / 555.0;
    for (int K = 1; K <= 3; ++K) EXPECT_NEAR(m.cv(1, 1, K) * (m.head(1, 1, K) - m.head(1, 1, K + 1)), q, 1e-6 * q) << K;
}

TEST(LpfPhysics, TwoLayerLeakySystemDecaysWithTheLeakageFactor) {
    // Layer 1 held at head 0 everywhere (constant head); below it a confining
    // bed and the aquifer of layer 2 (T = 100), held at 10 in its first cell
    // and closed at the far end, 20 leakage factors away. The vertical
    // resistance between the layers is c = 2/2/2 + 0.99/0.01 + 10/2/10 = 100,
    // so the leakage factor is sqrt(T*c) = 100 and the closed form of the
    // semi-infinite leaky aquifer is h(x) = 10*exp(-x/100). With cells of 10
    // (a tenth of the factor) the discretization error stays below 3e-3
    // (3e-4 of the boundary head).
    const int n = 200;
    Model m(n, 1, 2, {1});
    m.allocate();
    for (int J = 0; J < n; ++J) m.sim.DELR()[J] = 10.0f;
    m.sim.DELC()[0] = 1.0f;
    m.layer_elevations(1, 2.0f, 0.0f);
    m.layer_elevations(2, -0.99f, -10.99f);
    m.layer_vka(1, 2.0f);
    m.bed_vkcb(1, 0.01f);
    m.layer_hk(2, 10.0f);
    m.layer_vka(2, 10.0f);
    m.all_heads(0.0);
    for (int J = 1; J <= n; ++J) m.IBOUND(J, 1, 1) = -1;
    m.IBOUND(1, 1, 2) = -1;
    m.head(1, 1, 2) = 10.0;
    m.prepare();
    lpftest::iterate(m.sim);

    for (int J = 1; J <= n; J += 7) {
        const double x = (J - 1) * 10.0;
        EXPECT_NEAR(m.head(J, 1, 2), 10.0 * std::exp(-x / 100.0), 3e-3) << J;
    }
}

TEST(LpfPhysics, HorizontalAnisotropyIsIsotropicFlowInStretchedCoordinates) {
    // With conductivity a times larger along columns than along rows, y' =
    // y/sqrt(a) makes the medium isotropic, so h = x^2 - y'^2 = x^2 - y^2/a
    // solves the flow equation; the five-point scheme is exact for it. Every
    // scheme, with the anisotropy as a layer constant and as a cell array,
    // reproduces it inside constant-head edges to 1e-5.
    const int n = 9;
    const float a = 4.0f;
    for (int avg : {0, 1, 2}) {
        for (bool per_cell : {false, true}) {
            SCOPED_TRACE(testing::Message() << "LAYAVG " << avg << (per_cell ? " HANI" : " CHANI"));
            Model m(n, n, 1);
            m.lpf().LAYAVG[1] = avg;
            m.lpf().CHANI[1] = per_cell ? -1.0f : a;
            m.allocate();
            if (per_cell)
                for (int I = 1; I <= n; ++I)
                    for (int J = 1; J <= n; ++J) m.hani(J, I, 1) = a;
            auto exact = [&](int J, int I) {
                const double x = J - 1, y = I - 1;
                return x * x - y * y / a;
            };
            for (int I = 1; I <= n; ++I)
                for (int J = 1; J <= n; ++J) {
                    const bool edge = I == 1 || J == 1 || I == n || J == n;
                    m.IBOUND(J, I, 1) = edge ? -1 : 1;
                    m.head(J, I, 1) = edge ? exact(J, I) : 0.0;
                }
            m.prepare();
            lpftest::iterate(m.sim);
            for (int I = 2; I < n; ++I)
                for (int J = 2; J < n; ++J) EXPECT_NEAR(m.head(J, I, 1), exact(J, I), 1e-5) << J << "," << I;
        }
    }
}

TEST(LpfPhysics, TransientColumnFollowsTheErrorFunctionSolution) {
    // Confined strip (T = 1, storage coefficient 1, unit cells) at head 0;
    // at t = 0 the first cell is raised to 1. The semi-infinite solution is
    // h = erfc(x / (2 sqrt(t))). After 500 implicit steps of 0.05 (t = 25)
    // the time and space discretization errors stay within 2e-3.
    const int n = 60;
    Model m(n, 1, 1);
    m.allocate();
    m.sim.SSFLAG[1] = 0;
    m.sim.DELT = 0.05f;
    for (int J = 1; J <= n; ++J) m.stoprim(J, 1, 1) = 1.0f;
    m.all_heads(0.0);
    m.IBOUND(1, 1, 1) = -1;
    m.head(1, 1, 1) = 1.0;
    m.prepare();
    for (int step = 1; step <= 500; ++step) {
        for (int c = 0; c < n; ++c) m.sim.HPREV()[c] = static_cast<float>(m.sim.HNEW()[c]);
        m.sim.STEPNUM = step;
        lpftest::iterate(m.sim);
    }
    for (int J = 1; J <= 20; ++J) {
        const double x = J - 1;
        EXPECT_NEAR(m.head(J, 1, 1), std::erfc(x / (2.0 * std::sqrt(25.0))), 2e-3) << J;
    }
}
