// Householder reduction, QL iteration and sort checked against a cyclic
// Jacobi eigen-solver written here, on matrices whose eigen-systems are known
// or well conditioned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "estimation/pes1bas6_eigen.hpp"
#include "platform/format.hpp"
#include "support/lcg.hpp"
#include "support/text_unit.hpp"

namespace {

using Matrix = std::vector<double>;  // column-major n x n

struct Eigen {
    std::vector<double> values;  // ascending
    Matrix vectors;              // column j belongs to values[j]
    bool converged = true;
};

// Reduction, iteration and sort as the eigen-analysis runs them.
Eigen analyse(const Matrix& a, int n, vld::Units& io, int unit) {
    Eigen r;
    r.vectors = a;
    r.values.assign(n, 0.0);
    std::vector<double> e(n, 0.0);
    vld::SPES1BAS6TR(r.vectors.data(), n, n, r.values.data(), e.data());
    r.converged = vld::SPES1BAS6TQ(r.values.data(), e.data(), n, n, r.vectors.data(), io, unit);
    vld::SPES1BAS6ES(r.values.data(), r.vectors.data(), n, n);
    return r;
}

// Cyclic Jacobi rotations until the off-diagonal part vanishes; eigenvalues
// ascending with their vectors.
Eigen jacobi(Matrix a, int n) {
    Matrix v(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) v[i + i * n] = 1.0;
    auto A = [&](int i, int j) -> double& { return a[i + j * n]; };
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (i != j) off += A(i, j) * A(i, j);
        if (off < 1e-300) break;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                if (A(p, q) == 0.0) continue;
                const double theta = (A(q, q) - A(p, p)) / (2.0 * A(p, q));
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < n; ++k) {  // columns p, q
                    const double akp = A(k, p), akq = A(k, q);
                    A(k, p) = c * akp - s * akq;
                    A(k, q) = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {  // rows p, q
                    const double apk = A(p, k), aqk = A(q, k);
                    A(p, k) = c * apk - s * aqk;
                    A(q, k) = s * apk + c * aqk;
                }
                for (int k = 0; k < n; ++k) {
                    const double vkp = v[k + p * n], vkq = v[k + q * n];
                    v[k + p * n] = c * vkp - s * vkq;
                    v[k + q * n] = s * vkp + c * vkq;
                }
            }
        }
    }
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int x, int y) { return A(x, x) < A(y, y); });
    Eigen r;
    r.vectors.resize(v.size());
    for (int j = 0; j < n; ++j) {
        r.values.push_back(A(order[j], order[j]));
        for (int k = 0; k < n; ++k) r.vectors[k + j * n] = v[k + order[j] * n];
    }
    return r;
}

// Compares with the Jacobi solution: eigenvalues, eigenvectors up to their
// sign (the matrices here have distinct eigenvalues), orthonormality and the
// residual A v - lambda v, all within tol times the largest eigenvalue.
void expect_matches_jacobi(const Matrix& a, int n, double tol, const std::string& what) {
    SCOPED_TRACE(what);
    vtest::TextUnit out(8);
    const Eigen got = analyse(a, n, out.io, out.unit);
    ASSERT_TRUE(got.converged);
    const Eigen ref = jacobi(a, n);
    const double scale = std::max(1.0, std::fabs(ref.values.back()));
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(got.values[j], ref.values[j], tol * scale) << "eigenvalue " << j;
        double dot = 0.0;
        for (int k = 0; k < n; ++k) dot += got.vectors[k + j * n] * ref.vectors[k + j * n];
        const double sign = dot < 0 ? -1.0 : 1.0;
        // An eigenvector is only determined to about the rounding of the
        // matrix over the gap to the nearest other eigenvalue.
        double gap = std::numeric_limits<double>::infinity();
        if (j > 0) gap = ref.values[j] - ref.values[j - 1];
        if (j + 1 < n) gap = std::min(gap, ref.values[j + 1] - ref.values[j]);
        const double vtol = std::max(tol, 1e-13 * scale / gap);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(got.vectors[k + j * n], sign * ref.vectors[k + j * n], vtol)
                << "vector " << j << " entry " << k;
        for (int i = 0; i < n; ++i) {
            double av = 0.0, vv = 0.0;
            for (int k = 0; k < n; ++k) {
                av += a[i + k * n] * got.vectors[k + j * n];
                vv += got.vectors[k + i * n] * got.vectors[k + j * n];
            }
            EXPECT_NEAR(av, got.values[j] * got.vectors[i + j * n], tol * scale) << "residual " << i << "," << j;
            EXPECT_NEAR(vv, i == j ? 1.0 : 0.0, tol) << "orthonormality " << i << "," << j;
        }
    }
    const auto lines = out.lines();
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST(EigenAnalysis, TwoByTwoMatchesClosedForm) {
    // [[a, b], [b, c]]: lambda = (a+c)/2 -+ sqrt(((a-c)/2)^2 + b^2), vector of
    // the smaller (b, lambda1 - a) normalised.
    struct Case {
        double a, b, c;
    };
    for (const Case k : {Case{4.0, 1.0, 2.0}, Case{1.0, -3.0, 1.0}, Case{2.5e-3, 1.0e-4, 7.0e-3}}) {
        vtest::TextUnit out(8);
        const Eigen r = analyse({k.a, k.b, k.b, k.c}, 2, out.io, out.unit);
        const double mid = 0.5 * (k.a + k.c), rad = std::hypot(0.5 * (k.a - k.c), k.b);
        const double l1 = mid - rad, l2 = mid + rad;
        const double tol = 1e-10 * std::fabs(l2);
        EXPECT_NEAR(r.values[0], l1, tol);
        EXPECT_NEAR(r.values[1], l2, tol);
        double x = k.b, y = l1 - k.a;
        const double len = std::hypot(x, y);
        x /= len;
        y /= len;
        const double sign = (r.vectors[0] * x + r.vectors[1] * y) < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(r.vectors[0], sign * x, 1e-10);
        EXPECT_NEAR(r.vectors[1], sign * y, 1e-10);
    }
}

TEST(EigenAnalysis, AgreesWithJacobiOnHilbertAndRandomPositiveDefinite) {
    for (int n : {1, 3, 5, 7}) {
        // Hilbert-type: 1/(i+j+1), badly conditioned with well separated
        // eigenvalues.
        Matrix h(static_cast<std::size_t>(n) * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) h[i + j * n] = 1.0 / (i + j + 1);
        expect_matches_jacobi(h, n, 1e-10, "Hilbert n=" + std::to_string(n));
    }
    vtest::Lcg rng(43);
    for (int n : {2, 4, 9, 12}) {
        // B'B + n I with B uniform on [-1, 1): symmetric positive definite,
        // scaled to entries of the size of a covariance of parameters.
        Matrix b(static_cast<std::size_t>(n) * n), a(static_cast<std::size_t>(n) * n, 0.0);
        for (double& x : b) x = 2.0 * rng.uniform() - 1.0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < n; ++k) a[i + j * n] += b[k + i * n] * b[k + j * n];
                if (i == j) a[i + j * n] += 0.1 * n;
                a[i + j * n] *= 1e-2;
            }
        expect_matches_jacobi(a, n, 1e-10, "random SPD n=" + std::to_string(n));
    }
}

TEST(EigenAnalysis, DiagonalMatrixSortsAscendingAndTakesTheLastOfEqualValues) {
    // diag(2, 1, 3, 1, 2): of equal smallest values the later one comes first,
    // so the unit vectors end in the order e4, e2, e5, e1, e3.
    const int n = 5;
    const double diag[n] = {2.0, 1.0, 3.0, 1.0, 2.0};
    Matrix a(n * n, 0.0);
    for (int i = 0; i < n; ++i) a[i + i * n] = diag[i];
    vtest::TextUnit out(8);
    const Eigen r = analyse(a, n, out.io, out.unit);
    const std::vector<double> values{1.0, 1.0, 2.0, 2.0, 3.0};
    const int unit_of_column[n] = {3, 1, 4, 0, 2};
    EXPECT_EQ(r.values, values);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(r.vectors[k + j * n], k == unit_of_column[j] ? 1.0 : 0.0) << "column " << j << " row " << k;
}

TEST(EigenAnalysis, SortCarriesColumnsAlongWithTies) {
    // Columns tagged by their original position in every row. The first
    // pass takes the -1 at position 4, the last pass the 5 at position 4.
    const int n = 4;
    std::vector<double> d{5.0, -1.0, 5.0, -1.0};
    Matrix z(n * n);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) z[k + j * n] = 10.0 * j + k;
    vld::SPES1BAS6ES(d.data(), z.data(), n, n);
    EXPECT_EQ(d, (std::vector<double>{-1.0, -1.0, 5.0, 5.0}));
    const int from[n] = {3, 1, 0, 2};
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) EXPECT_EQ(z[k + j * n], 10.0 * from[j] + k);
}

TEST(EigenAnalysis, IterationThatCannotConvergeStopsWithAMessage) {
    // A diagonal entry that is not a number never passes the convergence
    // test; the iteration warns at 30 iterations and gives up at the limit
    // instead of running for ever.
    vtest::TextUnit out(8);
    const int n = 3;
    std::vector<double> d{1.0, std::numeric_limits<double>::quiet_NaN(), 2.0};
    std::vector<double> e{0.0, 0.5, 0.5};
    Matrix z(n * n, 0.0);
    for (int i = 0; i < n; ++i) z[i + i * n] = 1.0;
    EXPECT_FALSE(vld::SPES1BAS6TQ(d.data(), e.data(), n, n, z.data(), out.io, out.unit));
    const auto lines = out.lines();
    const std::vector<std::string> expected{"",
                                            " WARNING:  TOO MANY ITERATIONS IN SPES1BAS6TQ",
                                            "",
                                            "",
                                            " ERROR:  EIGENVALUE    1 NOT FOUND AFTER 1000 ITERATIONS IN SPES1BAS6TQ",
                                            " THE EIGEN-ANALYSIS IS ABANDONED",
                                            ""};
    EXPECT_EQ(lines, expected);
}

// The eigen-analysis of a covariance matrix over NPE estimated parameters in
// slots 2..NPE+1 (slot 1 is a parameter that is not estimated, so that a
// mix-up of slot and position shows).
struct Analysis {
    int npe;
    std::vector<double> nemat, eigvec, eigval, eigwork;
    std::vector<vld::FixedStr<10>> parnam;
    std::vector<vld::FixedStr<4>> partyp;
    std::vector<std::int32_t> senorder;
    std::vector<float> parstart, parvalue;
    // clang-format off
    explicit Analysis(int n)
        : npe(n), nemat(n * n, 0.0), eigvec(n * n), eigval(n), eigwork(n), parnam(n + 1), partyp(n + 1),
          senorder(n), parstart(n + 1, 1.0f), parvalue(n + 1, 1.0f) {
        parnam[0] = "UNUSED";
        partyp[0] = "HK";
        for (int i = 0; i < n; ++i) {
            senorder[i] = i + 2;
            parnam[i + 1] = std::string(1, 'P').append(std::to_string(i + 1));
            partyp[i + 1] = i % 2 == 0 ? "RCH" : "Q";
        }
    }
    // clang-format on
    std::vector<std::string> run(int iterconv) {
        vtest::TextUnit out(7);
        vld::SPES1BAS6EV(out.io, nemat.data(), eigvec.data(), eigwork.data(), npe, eigval.data(), out.unit, parstart,
                         parvalue, iterconv, 12, vld::ParameterNames{parnam, senorder}, partyp);
        return out.lines();
    }
};

std::size_t index_of(const std::vector<std::string>& lines, const std::string& text) {
    const auto it = std::find(lines.begin(), lines.end(), text);
    EXPECT_NE(it, lines.end()) << text;
    return static_cast<std::size_t>(it - lines.begin());
}

TEST(EigenAnalysisReport, OneParameterScalesByStartOrCurrentValueAndLeavesTheMatrix) {
    // Variance 0.5, starting value 2, current value 4: the scaled matrix is
    // 0.125 until the second iteration, 0.03125 from then on.
    struct Case {
        int iterconv;
        double scaled;
    };
    for (const Case c : {Case{0, 0.125}, Case{1, 0.125}, Case{2, 0.03125}, Case{5, 0.03125}}) {
        SCOPED_TRACE(c.iterconv);
        Analysis an(1);
        an.nemat = {0.5};
        an.parstart[1] = 2.0f;
        an.parvalue[1] = 4.0f;
        an.parstart[0] = an.parvalue[0] = 0.0f;  // the slot that is not estimated
        const auto lines = an.run(c.iterconv);
        EXPECT_EQ(an.nemat, std::vector<double>{0.5});
        EXPECT_EQ(an.eigval, std::vector<double>{c.scaled});
        EXPECT_EQ(an.eigvec, std::vector<double>{1.0});
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[1], "          SCALED W/ PARAM.");
        EXPECT_EQ(lines[2], "          ----------------");
        const std::size_t ev = index_of(lines, " EIGENVALUES");
        const std::size_t vec = index_of(lines, " EIGENVECTORS");
        const std::size_t test = index_of(lines, " EIGENVECTOR TEST");
        ASSERT_EQ(ev + 4, vec);
        EXPECT_EQ(lines[ev + 2], "    " + vld::fmt::sprint("(D13.4)", c.scaled));
        EXPECT_EQ(lines[vec + 2], "RCH " + vld::fmt::sprint("(D13.4)", 1.0));
        ASSERT_EQ(lines.size(), test + 6);
        EXPECT_EQ(lines[test + 2], " VECTOR NUMBER  1");
        EXPECT_EQ(lines[test + 4], "      VECTOR     MTRX*VEC     RATIO");
        EXPECT_EQ(lines[test + 5], vld::fmt::sprint("(1X,3G12.5)", 1.0, c.scaled, static_cast<float>(c.scaled)));
    }
}

TEST(EigenAnalysisReport, NineParametersContinueOnASecondLineAndRatiosAreTheEigenvalues) {
    // A tridiagonal covariance with distinct eigenvalues, scaled by values of
    // different sizes.
    const int n = 9;
    Analysis an(n);
    for (int i = 0; i < n; ++i) {
        an.parvalue[i + 1] = static_cast<float>(0.5 * (i + 1));
        an.nemat[i + i * n] = (2.0 + i) * an.parvalue[i + 1] * an.parvalue[i + 1];
        if (i + 1 < n) {
            const double off = 0.3 * an.parvalue[i + 1] * an.parvalue[i + 2];
            an.nemat[(i + 1) + i * n] = an.nemat[i + (i + 1) * n] = off;
        }
    }
    const std::vector<double> before = an.nemat;
    const auto lines = an.run(3);
    EXPECT_EQ(an.nemat, before);
    const std::size_t ev = index_of(lines, " EIGENVALUES");
    EXPECT_EQ(lines[ev + 2].size(), 4u + 8 * 13);
    EXPECT_EQ(lines[ev + 3], "    " + vld::fmt::sprint("(D13.4)", an.eigval[8]));
    const std::size_t vec = index_of(lines, " EIGENVECTORS");
    EXPECT_EQ(lines[vec + 2].substr(0, 4), "RCH ");
    EXPECT_EQ(lines[vec + 3], "    " + vld::fmt::sprint("(D13.4)", an.eigvec[0 + 8 * n]));
    EXPECT_EQ(lines[vec + 5].substr(0, 4), "Q   ");
    for (int j = 0; j + 1 < n; ++j) EXPECT_LT(an.eigval[j], an.eigval[j + 1]);
    // Every test ratio equals its eigenvalue to single precision.
    const std::size_t test = index_of(lines, " EIGENVECTOR TEST");
    for (int j = 0; j < n; ++j) {
        const std::size_t first = test + 5 + static_cast<std::size_t>(j) * (n + 4);
        EXPECT_EQ(lines[first - 3], vld::fmt::sprint("(A,I3)", " VECTOR NUMBER", j + 1));
        for (int i = 0; i < n; ++i) {
            const double ratio = std::stod(lines[first + i].substr(25));
            EXPECT_NEAR(ratio, an.eigval[j], 1e-4 * an.eigval[j]) << "vector " << j << " component " << i;
        }
    }
}

TEST(EigenAnalysisReport, ZeroOrUnderflowingScaleSkipsTheAnalysisWithAWarning) {
    // A zero scale value, and one so small that the single-precision product
    // of two of them is zero: the scaled matrix would not be finite.
    struct Case {
        float scale;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0.0f,
         {"", " WARNING: THE SCALE VALUE OF PARAMETER \"P2        \" IS ZERO:",
          " THE EIGEN-ANALYSIS OF THE VARIANCE-COVARIANCE MATRIX IS SKIPPED (SPES1BAS6EV)"}},
        {1e-25f,
         {"", " WARNING: THE SCALED VARIANCE-COVARIANCE MATRIX AT ROW   2 COLUMN   2 IS NOT FINITE:",
          " THE EIGEN-ANALYSIS OF THE VARIANCE-COVARIANCE MATRIX IS SKIPPED (SPES1BAS6EV)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Analysis an(2);
        an.nemat = {1.0, 0.1, 0.1, 2.0};
        an.parvalue[2] = c.scale;
        EXPECT_EQ(an.run(4), c.expected);
        EXPECT_EQ(an.nemat, (std::vector<double>{1.0, 0.1, 0.1, 2.0}));
    }
}

TEST(EigenAnalysisReport, ZeroComponentPrintsNoRatio) {
    // A diagonal covariance has unit eigenvectors: the components that are
    // zero have no ratio and print "--" in its place.
    Analysis an(2);
    an.nemat = {3.0, 0.0, 0.0, 1.0};
    const auto lines = an.run(2);
    const std::size_t test = index_of(lines, " EIGENVECTOR TEST");
    ASSERT_EQ(lines.size(), test + 1 + 2 * 6);
    EXPECT_EQ(lines[test + 5], vld::fmt::sprint("(1X,3G12.5)", 0.0, 0.0, 0.0f).substr(0, 25) + "          --");
    EXPECT_EQ(lines[test + 6], vld::fmt::sprint("(1X,3G12.5)", 1.0, 1.0, 1.0f));
    EXPECT_EQ(lines[test + 11], vld::fmt::sprint("(1X,3G12.5)", 1.0, 3.0, 3.0f));
    EXPECT_EQ(lines[test + 12], vld::fmt::sprint("(1X,3G12.5)", 0.0, 0.0, 0.0f).substr(0, 25) + "          --");
}

}  // namespace
