// The Gauss-Newton update on arrays formed here, its factorization and
// inverse, the quasi-Newton secant condition, and the t and F tables.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "estimation/pes1bas6.hpp"
#include "estimation/regression.hpp"
#include "estimation/pes1gau1.hpp"
#include "platform/interrupt.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "support/sandbox.hpp"

namespace {

using namespace vld;

using etest::Regression;

// The settings of an update that prints nothing to the screen.
UpdateControl quiet_control(float MAXCHANGE, float TOL) {
    UpdateControl c;
    c.MAXCHANGE = MAXCHANGE;
    c.TOL = TOL;
    c.CSA = 0.08f;
    c.IOSTAR = 1;
    return c;
}

// The least-squares solution of min |W^1/2 (y - X b)| by the normal
// equations, solved with Gaussian elimination with pivoting.
std::vector<double> least_squares(const Regression& r, const std::vector<double>& y) {
    const int n = r.NPE;
    std::vector<double> A(n * (n + 1), 0.0);
    for (int k = 0; k < r.ND; ++k)
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) A[i * (n + 1) + j] += r.sens[k * n + i] * r.wt[k] * r.sens[k * n + j];
            A[i * (n + 1) + n] += r.sens[k * n + i] * r.wt[k] * y[k];
        }
    for (int c = 0; c < n; ++c) {
        int piv = c;
        for (int i = c + 1; i < n; ++i)
            if (std::fabs(A[i * (n + 1) + c]) > std::fabs(A[piv * (n + 1) + c])) piv = i;
        for (int j = 0; j <= n; ++j) std::swap(A[c * (n + 1) + j], A[piv * (n + 1) + j]);
        for (int i = 0; i < n; ++i) {
            if (i == c) continue;
            const double f = A[i * (n + 1) + c] / A[c * (n + 1) + c];
            for (int j = c; j <= n; ++j) A[i * (n + 1) + j] -= f * A[c * (n + 1) + j];
        }
    }
    std::vector<double> b(n);
    for (int i = 0; i < n; ++i) b[i] = A[i * (n + 1) + n] / A[i * (n + 1) + i];
    return b;
}

TEST(GaussNewton, LinearModelReachesTheLeastSquaresSolutionInOneUpdate) {
    // y = 2 + 3 x1 - x2 with noise, three parameters (one a constant term).
    Regression r(8, 3);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<double> y(8);
    for (int k = 0; k < 8; ++k) {
        r.sens[k * 3 + 0] = 1.0f;
        r.sens[k * 3 + 1] = static_cast<float>(k);
        r.sens[k * 3 + 2] = static_cast<float>((k * 7) % 5);
        r.wt[k] = 0.5f + 0.1f * static_cast<float>(k);
        r.obs[k] = 2.0f + 3.0f * r.sens[k * 3 + 1] - r.sens[k * 3 + 2] + 0.1f * u(gen);
    }
    // Simulated equivalents at the starting values b0 = (1, 1, 1).
    for (int k = 0; k < 8; ++k) r.sim[k] = r.sens[k * 3] + r.sens[k * 3 + 1] + r.sens[k * 3 + 2];
    for (int k = 0; k < 8; ++k) y[k] = r.obs[k];
    const std::vector<double> b = least_squares(r, y);

    const UpdateControl c = quiet_control(100.0f, 1.0E-3f);  // no damping
    UpdateState s;
    gauss_newton_update(r.io, r.problem(), c, s, r.work());
    EXPECT_EQ(s.SINGFLG, 0);
    EXPECT_FLOAT_EQ(s.AMP, 0.0f);
    EXPECT_DOUBLE_EQ(s.PESDAMP, 1.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.value[i], b[i], 1e-4 * std::fabs(b[i])) << i;
}

// A stop signal noted while the Marquardt loop seeks a direction it never
// accepts (a CSA of 1) ends the update at the next raise with the
// interrupted message, as between time steps; the signal's handlers of the
// test process are put back afterwards.
TEST(GaussNewton, StopSignalEndsTheMarquardtLoop) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
    struct sigaction saved[5];
    for (int k = 0; k < 5; ++k) sigaction(signals[k], nullptr, &saved[k]);
    install_stop_signals();
    Regression r(0, 2);  // no observations: the loop is the first point of the update that looks
    UpdateControl c = quiet_control(2.0f, 1.0E-3f);
    c.CSA = 1.0f;
    UpdateState s;
    std::string message;
    std::raise(SIGTERM);
    try {
        gauss_newton_update(r.io, r.problem(), c, s, r.work());
    } catch (const StopRun& stop) {
        message = stop.message;
    }
    const int left = pending_stop_signal();
    for (int k = 0; k < 5; ++k) sigaction(signals[k], &saved[k], nullptr);
    EXPECT_EQ(message,
              "RUN INTERRUPTED BY SIGTERM IN THE UPDATE OF PARAMETER-ESTIMATION ITERATION 1 -- STOP EXECUTION");
    EXPECT_EQ(left, 0);
    EXPECT_FLOAT_EQ(s.AMP, 0.0f);  // stopped before the first raise
}

// Damping with one native parameter and one logarithmic one, against the
// limits the update must honour.
TEST(GaussNewton, DampingKeepsEveryChangeWithinItsLimit) {
    struct Case {
        const char* what;
        float step0, step1;  // unscaled Gauss-Newton changes wanted (regression space)
        int ln1;
        char control;
    };
    const Case cases[] = {
        {"native parameter controls", 5.0f, 0.01f, 0, 'U'},
        {"logarithmic increase controls", 0.01f, 3.0f, 1, 'P'},
        {"logarithmic decrease controls", 0.01f, -3.0f, 1, 'N'},
    };
    for (const Case& k : cases) {
        // One observation per parameter with unit sensitivity: the step is
        // the residual itself.
        Regression r(2, 2);
        r.sens = {1.0f, 0.0f, 0.0f, 1.0f};
        r.ln[1] = k.ln1;
        r.value = {2.0f, k.ln1 ? 1.0f : 2.0f};
        r.start = {2.0f, k.ln1 ? 0.0f : 2.0f};
        r.sim = {0.0f, 0.0f};
        r.obs = {k.step0 * 2.0f, k.ln1 ? k.step1 : k.step1 * 2.0f};  // native change relative to |b| = 2
        const UpdateControl c = quiet_control(0.5f, 1.0E-6f);
        UpdateState s;
        const float old0 = r.value[0], old1 = r.value[1];
        gauss_newton_update(r.io, r.problem(), c, s, r.work());
        ASSERT_EQ(s.SINGFLG, 0) << k.what;
        EXPECT_LE(std::fabs(r.value[0] - old0), 0.5f * std::fabs(old0) * 1.0001f) << k.what;
        if (k.ln1) {
            EXPECT_GE(r.value[1], old1 * 0.5f * 0.9999f) << k.what;
            EXPECT_LE(r.value[1], old1 * 1.5f * 1.0001f) << k.what;
        }
        // The controlling parameter reaches its bound exactly.
        const float bound = k.control == 'U' ? old0 * 1.5f : k.control == 'P' ? old1 * 1.5f : old1 * 0.5f;
        const float reached = k.control == 'U' ? r.value[0] : r.value[1];
        EXPECT_NEAR(reached, bound, 1e-5f * bound) << k.what;
        EXPECT_LT(s.PESDAMP, 1.0) << k.what;
    }
}

TEST(GaussNewton, OscillationFactorFollowsTheRatioOfSuccessiveChanges) {
    // r = new change / (previous damping x previous change) for the same
    // controlling parameter.
    struct Case {
        float r;
        double factor;
    };
    const Case cases[] = {{-2.0f, 0.25}, {-0.5f, 2.5 / 3.5}, {0.5f, 1.0}};
    for (const Case& k : cases) {
        Regression r(1, 1);
        r.sens = {1.0f};
        r.value = {1.0f};
        r.start = {1.0f};
        r.sim = {0.0f};
        r.obs = {0.1f * k.r};  // a change of 0.1 r, within MAX-CHANGE
        UpdateControl c = quiet_control(0.5f, 1.0E-9f);
        c.PESITER = 2;
        UpdateState s;
        s.PESDAMP = 1.0;
        s.MAXCHANGE0 = 0.1f;
        s.DAMPPAR = 1;
        gauss_newton_update(r.io, r.problem(), c, s, r.work());
        EXPECT_NEAR(s.PESDAMP, std::min(1.0, k.factor), 1e-6) << k.r;
    }
}

// A parameter far below its starting value may change by more than
// MAX-CHANGE when MAX-CHANGE is at least 0.4: the limit becomes
// 1 / ((1 + MAX-CHANGE)^4 x value / start).
TEST(GaussNewton, ParameterFarBelowItsStartGetsARaisedLimit) {
    struct Case {
        float maxchange;
        double limit;
    };
    const Case cases[] = {{0.5f, 1.0 / (std::pow(1.5, 4) * 0.01)}, {0.3f, 0.3}};
    for (const Case& k : cases) {
        Regression r(1, 1);
        r.sens = {1.0f};
        r.value = {0.01f};
        r.start = {1.0f};
        r.sim = {0.0f};
        r.obs = {1.0f};  // a fractional change of 100 wanted
        const UpdateControl c = quiet_control(k.maxchange, 1.0E-9f);
        UpdateState s;
        gauss_newton_update(r.io, r.problem(), c, s, r.work());
        EXPECT_NEAR(r.histmax[0], k.limit, 1e-5 * k.limit) << k.maxchange;
        EXPECT_NEAR(s.PESDAMP, k.limit / 100.0, 1e-5 * k.limit / 100.0) << k.maxchange;
        EXPECT_NEAR(r.value[0], 0.01 + k.limit * 0.01, 1e-5 * (0.01 + k.limit * 0.01)) << k.maxchange;
    }
}

// New values that are not physically reasonable are reset, with a message:
// a conductance at or below a millionth of its start to a hundredth of its
// start, a log-transformed value below 1.0E-14 to 1.0E-14. A well rate may
// take any value.
TEST(GaussNewton, UnreasonableNewValuesAreReset) {
    struct Case {
        const char* type;
        int ln;
        float obs;  // the wanted change, in regression space
        float expected;
        const char* message;
    };
    const Case cases[] = {
        {"GHB ", 0, -1.0f, 0.01f, "  PARAMETER \"P1\" < 0 : NOT PHYSICALLY REASONABLE."},
        {"Q   ", 0, -1.0f, 0.0f, nullptr},
        {"RIV ", 1, -40.0f, 1.0E-14f, "  LN PARAMETER \"P1\" <= 0 : NOT PHYSICALLY OR MATHEMATICALLY REASONABLE."},
    };
    for (const Case& k : cases) {
        Regression r(1, 1);
        vtest::Sandbox box;
        r.io.open(7, box.path("global.txt"), FileStatus::Replace, FileForm::Formatted);
        r.types = {FixedStr<4>(k.type)};
        r.ln = {k.ln};
        r.sens = {1.0f};
        r.value = {1.0f};
        r.start = {k.ln ? 0.0f : 1.0f};
        r.sim = {0.0f};
        r.obs = {k.obs};
        UpdateControl c = quiet_control(100.0f, 1.0E-9f);  // no damping
        c.IUGLOB = 7;
        UpdateState s;
        gauss_newton_update(r.io, r.problem(), c, s, r.work());
        r.io.close(7);
        const std::string text = box.read("global.txt");
        EXPECT_FLOAT_EQ(r.value[0], k.expected) << k.type;
        if (k.message != nullptr) {
            EXPECT_NE(text.find(std::string("\n") + k.message + "\n  ESTIMATED VALUE OF "), std::string::npos) << text;
            EXPECT_NE(text.find(" (PES1GAU1CN)\n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("PES1GAU1CN"), std::string::npos) << text;
        }
    }
}

TEST(GaussNewton, SingleParameterWithoutSensitivityIsSingular) {
    Regression r(2, 1);
    r.sens = {0.0f, 0.0f};
    r.obs = {1.0f, 2.0f};
    const UpdateControl c = quiet_control(0.5f, 0.0f);
    UpdateState s;
    gauss_newton_update(r.io, r.problem(), c, s, r.work());
    EXPECT_EQ(s.SINGFLG, 1);
    EXPECT_FLOAT_EQ(r.value[0], 1.0f);
}

TEST(GaussNewton, FactorAndInverseMatchAnIndependentInverse) {
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n = 1; n <= 10; ++n) {
        // A = B B' + n I, symmetric positive definite, unit diagonal after
        // scaling is not needed for the inverse.
        std::vector<double> B(n * n), A(n * n, 0.0);
        for (double& v : B) v = u(gen);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                for (int k = 0; k < n; ++k) A[j * n + i] += B[k * n + i] * B[k * n + j];
                if (i == j) A[j * n + i] += n;
            }
        // Independent inverse by Gauss-Jordan.
        std::vector<double> G(A), I(n * n, 0.0);
        for (int i = 0; i < n; ++i) I[i * n + i] = 1.0;
        for (int c = 0; c < n; ++c) {
            const double p = G[c * n + c];
            for (int j = 0; j < n; ++j) {
                G[j * n + c] /= p;
                I[j * n + c] /= p;
            }
            for (int r = 0; r < n; ++r) {
                if (r == c) continue;
                const double f = G[c * n + r];
                for (int j = 0; j < n; ++j) {
                    G[j * n + r] -= f * G[j * n + c];
                    I[j * n + r] -= f * I[j * n + c];
                }
            }
        }
        std::vector<double> F(A), step(n), grad(n, 1.0);
        int sing = 0;
        float amp = 0.0f, det = 0.0f;
        SPES1GAU1SL(F.data(), step.data(), grad.data(), n, 0.08f, sing, 1, amp, det, 1.5f, 0.001f);
        ASSERT_EQ(sing, 0) << n;
        SPES1GAU1IN(n, F.data());
        for (int c = 0; c < n; ++c)
            for (int r = c; r < n; ++r)
                EXPECT_NEAR(F[c * n + r], I[c * n + r], 1e-12 * std::max(1.0, std::fabs(I[c * n + r])))
                    << n << " " << r << " " << c;
    }
}

TEST(GaussNewton, MarquardtLoopRaisesTheParameterOnAnIllConditionedMatrix) {
    // Nearly dependent columns: the Gauss-Newton direction is far from the
    // gradient, so the Marquardt parameter grows until it is acceptable.
    const int n = 2;
    std::vector<double> A = {1.0, 0.999999, 0.999999, 1.0};
    std::vector<double> grad = {1.0, -1.0e-3}, step(n);
    int sing = 0;
    float amp = 0.0f, det = 0.0f;
    SPES1GAU1SL(A.data(), step.data(), grad.data(), n, 0.8f, sing, 0, amp, det, 1.5f, 0.001f);
    EXPECT_EQ(sing, 0);
    EXPECT_GT(amp, 0.0f);
    const double s1 = step[0] * grad[0] + step[1] * grad[1];
    const double cosine =
        s1 / std::sqrt((step[0] * step[0] + step[1] * step[1]) * (grad[0] * grad[0] + grad[1] * grad[1]));
    EXPECT_GT(cosine, 0.8);
}

TEST(GaussNewton, QuasiNewtonMatrixMeetsTheSecantCondition) {
    // After an update R d = s - sigma R0 d + ... ; the rank-two update makes
    // (sigma R0 + dR) d equal to s exactly.
    Regression r(3, 2);
    r.sens = {1.0f, 0.5f, 0.2f, 1.0f, 0.3f, 0.7f};
    r.obs = {1.0f, 2.0f, 3.0f};
    r.sim = {0.5f, 1.0f, 2.0f};
    UpdateControl c;
    c.PESITER = 1;
    UpdateWork w = r.work();
    RegressionProblem p = r.problem();
    r.negrad = {0.3, -0.2};
    SPES1GAU1QN(p, c, w);
    // Next iteration: new sensitivities and gradient, the previous step d.
    r.sens = {1.1f, 0.4f, 0.25f, 0.9f, 0.35f, 0.8f};
    r.step = {0.2, -0.1};
    r.negrad = {0.1, -0.05};
    c.PESITER = 2;
    c.SOSR = 0.01f;
    std::vector<double> y = {0.3 - 0.1, -0.2 + 0.05};
    SPES1GAU1QN(p, c, w);
    // s = (old - new sensitivities)' W r.
    std::vector<double> s(2, 0.0);
    const std::vector<float> old = {1.0f, 0.5f, 0.2f, 1.0f, 0.3f, 0.7f};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2; ++i)
            s[i] += (old[k * 2 + i] - r.sens[k * 2 + i]) * (static_cast<double>(r.obs[k]) - r.sim[k]);
    // R (packed) times d equals s (R was 0 before, so sigma plays no part).
    const double R11 = r.qn[0], R12 = r.qn[1], R22 = r.qn[2];
    const double Rd0 = R11 * 0.2 + R12 * -0.1, Rd1 = R12 * 0.2 + R22 * -0.1;
    // The secant condition of the symmetric rank-two update: R d = s when
    // d'y is the scaling; check R d - s against the size of s.
    EXPECT_NEAR(Rd0, s[0], 1e-10 * std::fabs(s[0]) + 1e-12);
    EXPECT_NEAR(Rd1, s[1], 1e-10 * std::fabs(s[1]) + 1e-12);
    (void)y;
}

TEST(CriticalValues, TabulatedRowsAndInterpolation) {
    Units io;
    EXPECT_FLOAT_EQ(SPES1BAS6TS(io, 0, 1), 12.706f);
    EXPECT_FLOAT_EQ(SPES1BAS6TS(io, 0, 30), 2.042f);
    EXPECT_NEAR(SPES1BAS6TS(io, 0, 31), 2.0399f, 1e-6f);
    EXPECT_FLOAT_EQ(SPES1BAS6TS(io, 0, 500), 1.96f);
    EXPECT_FLOAT_EQ(SPES1BAS6TS(io, 0, 1000), 1.96f);
    struct F {
        int d1, d2;
        float f;
    };
    const F table[] = {{1, 1, 161.4f},        {15, 1, 245.9f},  {10, 5, 4.74f},     {24, 23, 2.01f},
                       {12, 25, 2.16f},       {6, 120, 2.17f},  {4, 2, 19.25f},     {120, 10, 2.58f},
                       {10, 30, 2.16f},       {24, 120, 1.61f}, {1, 100000, 3.84f}, {100000, 2, 19.50f},
                       {100000, 100000, 1.0f}};
    for (const F& k : table) EXPECT_FLOAT_EQ(SPES1BAS6FS(io, 0, k.d1, k.d2), k.f) << k.d1 << "," << k.d2;
    // Halfway between rows 30 and 40 of column 12.
    EXPECT_NEAR(SPES1BAS6FS(io, 0, 12, 35), 0.5f * (2.09f + SPES1BAS6FS(io, 0, 12, 40)), 1e-6f);
    // DF2 = 200 lies between the 120 row and the infinite one held as 32000.
    const float f200 = SPES1BAS6FS(io, 0, 5, 200);
    EXPECT_NEAR(f200, 2.29f + (200.0f - 120.0f) * (2.21f - 2.29f) / (32000.0f - 120.0f), 1e-6f);
}

TEST(CriticalValues, NoDegreesOfFreedomStops) {
    Units io;
    std::FILE* screen = std::tmpfile();
    io.set_console(screen, nullptr);
    EXPECT_THROW(SPES1BAS6TS(io, 0, 0), StopRun);
    EXPECT_THROW(SPES1BAS6FS(io, 0, 3, 0), StopRun);
    EXPECT_THROW(SPES1BAS6FS(io, 0, 0, 3), StopRun);
    std::fclose(screen);
}

}  // namespace
