// The observation process's share of the regression: the normal-equation
// terms of the non-head observations against X'WX and X'Wr formed in the
// test, Pearson's coefficient of the weighted values with and without prior
// information, and the likelihood statistics by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "observations/obs1bas6_output.hpp"
#include "observations/obs1bas6_regression.hpp"
#include "observations/obs_arrays.hpp"
#include "support/lcg.hpp"

using namespace vld;
using otest::Output;

namespace {

// A random problem: NH head observations then M non-head ones, NPE
// parameters, a positive definite symmetric weight matrix of the non-head
// observations (column by column).
struct Problem {
    int NPE, NH, M, ND;
    std::vector<float> X, val, sim, wt, W;
    Problem(int npe, int nh, int m, std::uint32_t seed) : NPE(npe), NH(nh), M(m), ND(nh + m) {
        vtest::Lcg g(seed);
        X.resize(static_cast<std::size_t>(NPE * ND));
        for (float& x : X) x = static_cast<float>(4.0 * g.uniform() - 2.0);
        for (int n = 0; n < ND; ++n) {
            val.push_back(static_cast<float>(10.0 * g.uniform()));
            sim.push_back(static_cast<float>(10.0 * g.uniform()));
            wt.push_back(static_cast<float>(0.5 + g.uniform()));
        }
        // W = A A' + M I.
        std::vector<double> A(static_cast<std::size_t>(M * M));
        for (double& a : A) a = g.uniform() - 0.5;
        W.assign(static_cast<std::size_t>(M * M), 0.0f);
        for (int i = 0; i < M; ++i)
            for (int j = 0; j < M; ++j) {
                double s = i == j ? M : 0.0;
                for (int k = 0; k < M; ++k)
                    s += A[static_cast<std::size_t>(i + k * M)] * A[static_cast<std::size_t>(j + k * M)];
                W[static_cast<std::size_t>(i + j * M)] = static_cast<float>(s);
            }
    }
    float x(int i, int n) const { return X[static_cast<std::size_t>(i + n * NPE)]; }
    float& w(int a, int b) { return W[static_cast<std::size_t>(a + b * M)]; }
};

// C = X'W'X and G = X'W'r over the non-head block in double, with W' the
// matrix the regression weighs with (omitted rows and columns 1.0E-20), and
// the sum of the absolute terms of each element.
struct Normal {
    std::vector<double> C, G, Cabs, Gabs;
};
Normal reference(const Problem& p, const std::vector<double>& Wp) {
    Normal r;
    const int n = p.NPE;
    r.C.assign(static_cast<std::size_t>(n * n), 0.0);
    r.Cabs = r.C;
    r.G.assign(static_cast<std::size_t>(n), 0.0);
    r.Gabs = r.G;
    for (int a = 0; a < p.M; ++a)
        for (int b = 0; b < p.M; ++b) {
            const double w = Wp[static_cast<std::size_t>(a + b * p.M)];
            const int na = p.NH + a, nb = p.NH + b;
            const double rb =
                static_cast<double>(p.val[static_cast<std::size_t>(nb)]) - p.sim[static_cast<std::size_t>(nb)];
            for (int i = 0; i < n; ++i) {
                for (int k = i; k < n; ++k) {
                    const double t = p.x(k, na) * w * p.x(i, nb);
                    r.C[static_cast<std::size_t>(k + i * n)] += t;
                    r.Cabs[static_cast<std::size_t>(k + i * n)] += std::fabs(t);
                }
                const double t = p.x(i, na) * w * rb;
                r.G[static_cast<std::size_t>(i)] += t;
                r.Gabs[static_cast<std::size_t>(i)] += std::fabs(t);
            }
        }
    return r;
}

void expect_normal_equations(const Problem& p, const std::vector<float>& W, int IFULLCOV, const Normal& ref) {
    const int n = p.NPE;
    // The caller's head terms are already in C and G: they must be kept.
    std::vector<double> C(static_cast<std::size_t>(n * n), 1.0), G(static_cast<std::size_t>(n), 1.0);
    SOBS1BAS6WF(n, p.NH, p.M, W, p.X, C, G, p.val, p.sim, IFULLCOV, p.M, p.ND);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            const std::size_t e = static_cast<std::size_t>(k + i * n);
            if (k < i) {
                EXPECT_EQ(C[e], 1.0) << "upper triangle touched at " << k << "," << i;
            } else {
                EXPECT_NEAR(C[e] - 1.0, ref.C[e], 1e-6 * ref.Cabs[e] + 1e-30) << k << "," << i;
            }
        }
        EXPECT_NEAR(G[static_cast<std::size_t>(i)] - 1.0, ref.G[static_cast<std::size_t>(i)],
                    1e-6 * ref.Gabs[static_cast<std::size_t>(i)] + 1e-30);
    }
}

}  // namespace

TEST(NormalEquationTerms, DiagonalAndFullWeightsEqualXtWXAndXtWr) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "diagonal");
        Problem p(4, 3, 9, full ? 7u : 11u);
        if (!full)
            for (int a = 0; a < p.M; ++a)
                for (int b = 0; b < p.M; ++b)
                    if (a != b) p.w(a, b) = 0.0f;
        std::vector<double> Wp(p.W.begin(), p.W.end());
        expect_normal_equations(p, p.W, full ? 1 : 0, reference(p, Wp));
    }
}

TEST(NormalEquationTerms, OmittedObservationsEnterWithTheTinyWeight) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "diagonal");
        Problem p(3, 2, 6, 23u);
        if (!full)
            for (int a = 0; a < p.M; ++a)
                for (int b = 0; b < p.M; ++b)
                    if (a != b) p.w(a, b) = 0.0f;
        const std::vector<int> omitted = {1, 4};
        std::vector<double> Wp(p.W.begin(), p.W.end());
        for (int j : omitted) {
            for (int k = 0; k < p.M; ++k) {
                if (full || k == j) {
                    Wp[static_cast<std::size_t>(j + k * p.M)] = 1.0E-20f;
                    Wp[static_cast<std::size_t>(k + j * p.M)] = 1.0E-20f;
                }
            }
            p.w(j, j) = -p.w(j, j);
        }
        expect_normal_equations(p, p.W, full ? 1 : 0, reference(p, Wp));
    }
}

TEST(NormalEquationTerms, NoNonHeadObservationsLeaveTheSumsAlone) {
    Problem p(2, 3, 1, 3u);
    std::vector<double> C(4, 2.0), G(2, 3.0);
    SOBS1BAS6WF(2, 3, 0, p.W, p.X, C, G, p.val, p.sim, 0, 1, 3);
    EXPECT_EQ(C, std::vector<double>(4, 2.0));
    EXPECT_EQ(G, std::vector<double>(2, 3.0));
}

namespace {

double pearson(const std::vector<double>& y, const std::vector<double>& f) {
    const double n = static_cast<double>(y.size());
    double my = 0, mf = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        my += y[i] / n;
        mf += f[i] / n;
    }
    double syy = 0, sff = 0, syf = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        syy += (y[i] - my) * (y[i] - my);
        sff += (f[i] - mf) * (f[i] - mf);
        syf += (y[i] - my) * (f[i] - mf);
    }
    return syf / std::sqrt(syy * sff);
}

// The symmetric square root of a 2 x 2 positive definite matrix.
std::vector<float> root2(double a, double b, double d) {
    const double s = std::sqrt(a * d - b * b), t = std::sqrt(a + d + 2.0 * s);
    return {static_cast<float>((a + s) / t), static_cast<float>(b / t), static_cast<float>(b / t),
            static_cast<float>((d + s) / t)};
}

}  // namespace

TEST(CorrelationCoefficient, WeightedValuesOfUsedObservationsWithAndWithoutPrior) {
    // Heads 1-4 (3 omitted), non-head 5-7 with a full weight matrix of which
    // 7 is omitted: its row and its stale values take no part.
    const std::vector<float> val = {10.0f, 12.0f, 7.0f, 15.0f, -3.0f, -5.0f, 99.0f};
    const std::vector<float> sim = {10.5f, 11.0f, 1.0f, 14.0f, -2.5f, -6.0f, -99.0f};
    const std::vector<float> wt = {1.0f, 4.0f, -1.0f, 0.25f};
    // The square root of W = [[5,2],[2,3]] on observations 5 and 6; 7 alone.
    const std::vector<float> r = root2(5.0, 2.0, 3.0);
    std::vector<float> WSQ = {r[0], r[1], 0.5f, r[2], r[3], 0.5f, 0.5f, 0.5f, 2.0f};
    std::vector<float> W = {5.0f, 2.0f, 0.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, -4.0f};

    std::vector<double> y, f;
    for (int n = 0; n < 4; ++n)
        if (wt[n] >= 0) {
            y.push_back(std::sqrt(wt[n]) * val[n]);
            f.push_back(std::sqrt(wt[n]) * sim[n]);
        }
    for (int j = 0; j < 2; ++j) {
        y.push_back(WSQ[j] * val[4] + WSQ[j + 3] * val[5]);
        f.push_back(WSQ[j] * sim[4] + WSQ[j + 3] * sim[5]);
    }
    PriorInformation none;
    float R = 0, RPRI = 0;
    SOBS1BAS6CC(7, wt, val, sim, R, RPRI, none, 4, W, WSQ, 1, 3, 3);
    EXPECT_NEAR(R, pearson(y, f), 1e-6);
    EXPECT_EQ(RPRI, R);

    // Two parameters, the second log-transformed: one prior equation
    // 1*b1 + 2*ln(b2) = 5 with weight 4 and a correlated prior on both.
    const std::vector<float> PARVALUE = {3.0f, 2.0f};
    const std::vector<std::int32_t> LN = {0, 1};
    const std::vector<float> PRIEQ = {1.0f, 2.0f, 5.0f}, PRIWT = {4.0f};
    const std::vector<float> PRCVAL = {2.5f, 0.5f};
    const std::vector<std::int32_t> IPRCPAR = {1, 2};
    const std::vector<float> PRCWTSQ = {2.0f, 0.5f, 0.5f, 1.0f};
    PriorInformation prior;
    prior.MPR = 1;
    prior.IPR = 2;
    prior.NPLIST = 2;
    prior.IPRDIM = 2;
    prior.PRIEQ = PRIEQ;
    prior.PRIWT = PRIWT;
    prior.PRCVAL = PRCVAL;
    prior.PRCWTSQ = PRCWTSQ;
    prior.IPRCPAR = IPRCPAR;
    prior.LN = LN;
    prior.PARVALUE = PARVALUE;
    const double v1 = 3.0, v2 = std::log(2.0);
    y.push_back(2.0 * 5.0);
    f.push_back(2.0 * (v1 + 2.0 * v2));
    y.push_back(2.0 * 2.5 + 0.5 * 0.5);
    f.push_back(2.0 * v1 + 0.5 * v2);
    y.push_back(0.5 * 2.5 + 1.0 * 0.5);
    f.push_back(0.5 * v1 + 1.0 * v2);
    SOBS1BAS6CC(7, wt, val, sim, R, RPRI, prior, 4, W, WSQ, 1, 3, 3);
    EXPECT_NEAR(RPRI, pearson(y, f), 1e-6);
}

TEST(CorrelationCoefficient, UndefinedWhenTheWeightedValuesDoNotVary) {
    // One used observation, and equal simulated values: 100.0.
    const std::vector<float> val = {1.0f, 2.0f}, sim = {3.0f, 3.0f};
    PriorInformation none;
    float R = 0, RPRI = 0;
    const std::vector<float> one = {1.0f};
    for (const auto& wt : {std::vector<float>{1.0f, -1.0f}, std::vector<float>{1.0f, 1.0f}}) {
        SOBS1BAS6CC(2, wt, val, sim, R, RPRI, none, 2, one, one, 0, 0, 1);
        EXPECT_EQ(R, 100.0f);
        EXPECT_EQ(RPRI, 100.0f);
    }
}

TEST(LikelihoodStatistics, ByHandWithPriorAndTheirThreeLines) {
    // Heads 4, 1 (and one omitted); CEV 2; non-head weights 0.25 and 1/9
    // (QWTLNDET their logarithms); prior equations of weights 0.5 and 0 (the
    // zero one adds no logarithm).
    const std::vector<float> OBSWT = {4.0f, 1.0f, -1.0f};
    const std::vector<float> PRIWT = {0.5f, 0.0f};
    const float q = std::log(0.25f) + std::log(1.0f / 9.0f);
    Output out;
    const LikelihoodStatistics s = SOBS1BAS6ML(out.io, 12.0f, OBSWT, 3, 5, PRIWT, 2, Output::UNIT, 2.0f, 0, 0.0f, 3, q);
    const double N = 4.0, M = 2.0;
    const double mlof =
        12.0 / 2.0 + (N + M) * 1.837877 + (N + M) * std::log(2.0) - (q + std::log(4.0) + std::log(1.0)) - std::log(0.5);
    EXPECT_NEAR(s.MLOF, mlof, 1e-4);
    EXPECT_NEAR(s.AIC, mlof + 6.0, 1e-4);
    EXPECT_NEAR(s.BIC, mlof + 3.0 * std::log(N + M), 1e-4);
    const auto lines = out.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    const char* labels[] = {"  MAX LIKE OBJ FUNC = ", "  AIC STATISTIC---- = ", "  BIC STATISTIC---- = "};
    const float values[] = {s.MLOF, s.AIC, s.BIC};
    for (int k = 0; k < 3; ++k) {
        const std::string& l = lines[static_cast<std::size_t>(k + 1)];
        ASSERT_EQ(l.size(), 22u + 11u) << l;
        EXPECT_EQ(l.substr(0, 22), labels[k]);
        EXPECT_NEAR(std::stod(l.substr(22)), values[k], 1e-4 * std::fabs(values[k]));
    }
}

TEST(LikelihoodStatistics, CorrelatedPriorWithoutCorrelationsEqualsPlainPriorEquations) {
    // Weights enter as logarithms of determinants of weight matrices: a
    // correlated prior on two parameters with variances 4 and 0.5 and no
    // correlation is two prior equations of weights 0.25 and 2.
    const std::vector<float> OBSWT = {2.0f, 3.0f};
    const std::vector<float> PRIWT = {0.25f, 2.0f}, none = {0.0f};
    Output a, b;
    const float lndet = std::log(0.25f) + std::log(2.0f);
    const LikelihoodStatistics plain =
        SOBS1BAS6ML(a.io, 7.5f, OBSWT, 2, 2, PRIWT, 2, Output::UNIT, 1.0f, 0, 0.0f, 2, 0.0f);
    const LikelihoodStatistics corr =
        SOBS1BAS6ML(b.io, 7.5f, OBSWT, 2, 2, none, 0, Output::UNIT, 1.0f, 2, lndet, 2, 0.0f);
    EXPECT_NEAR(corr.MLOF, plain.MLOF, 1e-5);
    EXPECT_NEAR(corr.BIC, plain.BIC, 1e-5);
    // CEV 1: MLOF = SSWRTOT + (N + M) x 1.837877 - L - P.
    EXPECT_NEAR(plain.MLOF, 7.5 + 4.0 * 1.837877 - std::log(6.0) - std::log(0.5), 1e-4);
}
