// The one-axis arithmetic of the exit tracking against a fourth-order
// Runge-Kutta integration of dx/dt = V1 + A x in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "advective/obs1adv2.hpp"

using namespace vld;

namespace {

double velocity(double v1, double a, double x) { return v1 + a * x; }

// Position after time t from x0 (RK4, n steps).
double rk4_position(double v1, double a, double x0, double t, int n = 20000) {
    double x = x0;
    const double h = t / n;
    for (int i = 0; i < n; ++i) {
        const double k1 = velocity(v1, a, x), k2 = velocity(v1, a, x + 0.5 * h * k1);
        const double k3 = velocity(v1, a, x + 0.5 * h * k2), k4 = velocity(v1, a, x + h * k3);
        x += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    }
    return x;
}

// Time to reach x = w (moving up) or x = 0 (moving down), by RK4 steps of
// h with the last step refined by bisection.
double rk4_exit_time(double v1, double a, double x0, double w, bool up) {
    double lo = 0.0, hi = 1.0;
    auto reached = [&](double t) {
        const double x = rk4_position(v1, a, x0, t, 4000);
        return up ? x >= w : x <= 0.0;
    };
    while (!reached(hi)) hi *= 2.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (reached(mid) ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

struct AxisCase {
    const char* what;
    float v1, v2, w, p;
    double tolerance;  // relative, against the integration
};

}  // namespace

TEST(AdvectiveAxis, ExitTimeAndDisplacementMatchTheIntegration) {
    const std::vector<AxisCase> cases = {
        {"accelerating up, A > 0", 1.0f, 3.0f, 10.0f, 2.0f, 1e-5},
        {"accelerating down, A > 0", -3.0f, -1.0f, 10.0f, 5.0f, 1e-5},
        {"slowing up, A < 0", 3.0f, 1.0f, 10.0f, 5.0f, 1e-5},
        {"slowing down, A < 0", -1.0f, -3.0f, 10.0f, 5.0f, 1e-5},
        {"uniform", 2.0f, 2.0f, 10.0f, 4.0f, 1e-6},
        // GREL just below 1.0E-5: the uniform form, whose error is of the
        // order of GREL itself.
        {"GREL just below the switch", 1.0f, 1.0f + 0.9e-5f, 10.0f, 5.0f, 2e-5},
        // GREL just above: the exponential form, which keeps its digits.
        {"GREL just above the switch", 1.0f, 1.0f + 1.5e-5f, 10.0f, 5.0f, 1e-5},
    };
    for (const AxisCase& c : cases) {
        const float a = (c.v2 - c.v1) / c.w;
        const float vp = a * c.p + c.v1;
        const float grel = vp != 0.0f ? std::fabs(c.v2 - c.v1) / std::fabs(vp) : 0.0f;
        float t = -1.0f;
        int noexit = -1;
        SOBS1ADV2DT(c.v1, c.v2, vp, a, grel, c.w, c.p, t, noexit);
        ASSERT_EQ(noexit, 0) << c.what;
        const bool up = vp > 0.0f;
        const double expected_t = rk4_exit_time(c.v1, a, c.p, c.w, up);
        EXPECT_NEAR(t, expected_t, c.tolerance * expected_t) << c.what;

        // The displacement after half the exit time, and the one at the exit
        // time reaching the face.
        for (double frac : {0.5, 1.0}) {
            const float dt = static_cast<float>(frac * expected_t);
            float d = 0.0f;
            SOBS1ADV2PD(c.v1, vp, a, grel, c.p, dt, d);
            const double expected_d = rk4_position(c.v1, a, c.p, dt) - c.p;
            EXPECT_NEAR(d, expected_d, c.tolerance * c.w) << c.what << " at " << frac;
        }
    }
}

TEST(AdvectiveAxis, NoExitBetweenInflowFacesOrWithoutVelocity) {
    struct Case {
        float v1, v2, vp;
    };
    // Water enters across both faces (V1 >= 0 >= V2), or the particle barely
    // moves.
    for (const Case& c :
         {Case{1.0f, -1.0f, 0.2f}, Case{0.0f, -2.0f, -1.0f}, Case{1.0f, 0.0f, 0.5f}, Case{1.0f, 1.0f, 5.0e-9f}}) {
        float t = -1.0f;
        int noexit = 0;
        SOBS1ADV2DT(c.v1, c.v2, c.vp, (c.v2 - c.v1) / 10.0f, 1.0f, 10.0f, 5.0f, t, noexit);
        EXPECT_EQ(noexit, 1);
        EXPECT_EQ(t, 0.0f);
    }
}

TEST(AdvectiveAxis, SideFaceStepEntersTheNeighbour) {
    const float delr[3] = {10.0f, 20.0f, 30.0f};
    const float delc[2] = {5.0f, 7.0f};
    int jn = 0;
    float d = 0.0f, p = 4.0f;
    SOBS1ADV2PP(-1.0f, 2, jn, d, p, 20.0f, 'X', delr, delc, 3, 2);
    EXPECT_EQ(jn, 1);
    EXPECT_FLOAT_EQ(d, -4.0f);
    EXPECT_FLOAT_EQ(p, 10.0f);  // at the far face of column 1
    p = 3.0f;
    SOBS1ADV2PP(1.0f, 1, jn, d, p, 5.0f, 'Y', delr, delc, 3, 2);
    EXPECT_EQ(jn, 2);
    EXPECT_FLOAT_EQ(d, 2.0f);
    EXPECT_FLOAT_EQ(p, 0.0f);
    p = 3.0f;
    SOBS1ADV2PP(-1.0f, 1, jn, d, p, 10.0f, 'X', delr, delc, 3, 2);  // leaves the grid
    EXPECT_EQ(jn, 0);
    EXPECT_FLOAT_EQ(d, -3.0f);
}

// The derivative of the displacement against a central difference of the
// displacement itself, when a parameter b moves V1, A and the start P at
// the rates DV1, DA and S (so that VP = V1 + A P moves at DV1 + DA P + A S):
// 1e-4 relative, in the exponential and in the uniform form.
TEST(AdvectiveAxis, DisplacementDerivativeMatchesCentralDifferencesOfTheDisplacement) {
    struct Case {
        const char* what;
        float v1, a, p, dt, dv1, da, s;
    };
    const std::vector<Case> cases = {
        {"accelerating, V1 changes", 1.0f, 0.2f, 2.0f, 3.0f, 0.3f, 0.0f, 0.0f},
        {"slowing, A changes", 3.0f, -0.2f, 5.0f, 2.0f, 0.0f, 0.05f, 0.0f},
        {"moving down, start moves", -1.0f, -0.2f, 5.0f, 1.5f, 0.0f, 0.0f, 0.7f},
        {"all at once", -3.0f, 0.2f, 5.0f, 1.0f, 0.4f, -0.03f, -0.5f},
        {"uniform", 2.0f, 0.0f, 4.0f, 2.0f, 0.25f, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        auto displacement = [&](double b) {
            const float v1 = static_cast<float>(c.v1 + c.dv1 * b), a = static_cast<float>(c.a + c.da * b);
            const float p = static_cast<float>(c.p + c.s * b);
            const float vp = v1 + a * p;
            const float grel = std::fabs(a * 10.0f) / std::fabs(vp);
            float d = 0.0f;
            SOBS1ADV2PD(v1, vp, a, grel, p, c.dt, d);
            return static_cast<double>(d);
        };
        // Steps large enough for the single-precision displacements, with
        // Richardson's extrapolation of the two central differences.
        auto central = [&](double h) { return (displacement(h) - displacement(-h)) / (2.0 * h); };
        const double expected = (4.0 * central(0.05) - central(0.1)) / 3.0;
        const float vp = c.v1 + c.a * c.p;
        const float grel = std::fabs(c.a * 10.0f) / std::fabs(vp);
        float ds = 0.0f;
        SOBS1ADV2DD(grel, c.v1, c.dv1, vp, c.dv1 + c.da * c.p + c.a * c.s, c.a, c.da, c.s, c.dt, ds);
        EXPECT_NEAR(ds, expected, 1e-4 * std::fabs(expected) + 1e-6) << c.what;
    }
}
