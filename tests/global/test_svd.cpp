// SVD against matrices with known inverse, inverse square root and
// determinant; RSTAT against its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "platform/stop.hpp"

using namespace vld;

namespace {

using Matrix = std::vector<double>;  // n x n, column by column

// Rows and columns count from 1, as in the Fortran-style formulas of the tests, while storage
// counts from 0. With n = 6, element (2,3) is at offset 2 * 6 + 1 = 13. The returned reference
// allows assignment, so i and j must lie in 1..n.
double& el(Matrix& m, int n, int i, int j) { return m[static_cast<std::size_t>((j - 1) * n + (i - 1))]; }

// Column j of the product is built as a sum of the columns of a, each weighted by b[j * n + k].
// The sums accumulate in place, so c has to start at zero.
Matrix multiply(const Matrix& a, const Matrix& b, int n) {
    Matrix c(static_cast<std::size_t>(n * n), 0.0);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i) c[j * n + i] += a[k * n + i] * b[j * n + k];
    return c;
}

// Q diag(f(lambda)) Q^T for the Householder reflection Q = I - 2 v v^T / v^T v.
Matrix spectral(const std::vector<double>& v, const std::vector<double>& lambda, double (*f)(double)) {
    // The order is taken from v, so lambda needs at least as many elements.
    const int n = static_cast<int>(v.size());
    // The squared length of v divides each element of Q below, so v must not be the zero vector.
    // For v = (1, 2, 2, 1) it is 10, which gives Q(1,1) = 1 - 2/10 = 0.8 and Q(1,2) = -4/10 =
    // -0.4.
    double vv = 0.0;
    for (double x : v) vv += x * x;
    Matrix q(static_cast<std::size_t>(n * n));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) el(q, n, i, j) = (i == j ? 1.0 : 0.0) - 2.0 * v[i - 1] * v[j - 1] / vv;
    Matrix d(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 1; i <= n; ++i) el(d, n, i, i) = f(lambda[i - 1]);
    return multiply(multiply(q, d, n), q, n);  // Q is its own transpose
}

// Both arrays are packed n x n by columns with the padding rows left out, so they can be compared
// with a Matrix element by element whatever ldim was.
struct SvdResult {
    std::vector<float> inverse, wtsqrt;
    float logdet = 0;
};

// Runs SVD on a matrix stored with leading dimension ldim; the rows beyond
// n are filled with a sentinel that must survive.
SvdResult run_svd(Units& io, const Matrix& a, int n, int ldim) {
    // A whole number that float holds exactly, so the padding can be tested for equality without a
    // tolerance.
    const float sentinel = -777.0f;
    std::vector<float> cov(static_cast<std::size_t>(ldim * n), sentinel), wt(cov.size(), sentinel);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) cov[j * ldim + i] = static_cast<float>(a[j * n + i]);
    // Workspace for the call; the eigenvectors and eigenvalues left in it are not examined here.
    std::vector<double> evec(static_cast<std::size_t>(n * n)), eval(static_cast<std::size_t>(n));
    SvdResult r;
    // cov goes in as the matrix and is read back below as its inverse, which is why it is rebuilt
    // for each run.
    SVD(io, n, cov.data(), wt.data(), r.logdet, evec.data(), eval.data(), ldim);
    for (int j = 0; j < n; ++j) {
        // Going down the full leading dimension visits the padding too. With n = 4 and ldim = 7,
        // rows 1 to 4 of each column are results and rows 5 to 7 must still hold the sentinel.
        for (int i = 0; i < ldim; ++i) {
            if (i < n) {
                r.inverse.push_back(cov[j * ldim + i]);
                r.wtsqrt.push_back(wt[j * ldim + i]);
            } else {
                EXPECT_EQ(cov[j * ldim + i], sentinel) << "COVMAT padding, row " << i + 1 << " column " << j + 1;
                EXPECT_EQ(wt[j * ldim + i], sentinel) << "WTSQRT padding, row " << i + 1 << " column " << j + 1;
            }
        }
    }
    return r;
}

// Element-wise agreement within tol relative to the largest element of want.
void expect_close(const std::vector<float>& got, const Matrix& want, double tol, const char* what) {
    double scale = 0.0;
    // One absolute tolerance serves the whole matrix, so elements that should be zero are allowed
    // the same rounding error as the largest one.
    for (double w : want) scale = std::max(scale, std::fabs(w));
    // A size mismatch returns from this helper before the loop can index past the end of want; the
    // calling test still goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tol * scale) << what << " element " << k;
}

}  // namespace

TEST(SVD, DiagonalAndOneByOneMatrices) {
    Units io;
    // The determinant is 4 * 9 = 36, and the inverse square root of a diagonal matrix is 1/sqrt of
    // each diagonal element, here 1/2 and 1/3.
    const SvdResult d = run_svd(io, {4.0, 0.0, 0.0, 9.0}, 2, 2);
    expect_close(d.inverse, {0.25, 0.0, 0.0, 1.0 / 9.0}, 1e-6, "inverse");
    expect_close(d.wtsqrt, {0.5, 0.0, 0.0, 1.0 / 3.0}, 1e-6, "wtsqrt");
    EXPECT_NEAR(d.logdet, std::log(36.0), 1e-6);
    // Order 1 is the smallest case: there are no off-diagonal elements to reduce.
    const SvdResult one = run_svd(io, {5.0}, 1, 1);
    EXPECT_NEAR(one.inverse[0], 0.2, 1e-7);
    EXPECT_NEAR(one.wtsqrt[0], 1.0 / std::sqrt(5.0), 1e-7);
    EXPECT_NEAR(one.logdet, std::log(5.0), 1e-6);
}

TEST(SVD, FullMatricesWithKnownInverseSquareRootAndDeterminant) {
    Units io;
    // A = Q diag(1, 2, 4, 8) Q^T: the results are the same reflection of
    // diag(1/lambda) and diag(1/sqrt(lambda)); the determinant is 64.
    // Tolerance: single-precision results, 2e-6 of the largest element.
    const std::vector<double> v = {1.0, 2.0, 2.0, 1.0};
    const std::vector<double> lambda = {1.0, 2.0, 4.0, 8.0};
    const Matrix a = spectral(v, lambda, [](double x) { return x; });
    // The first pass has no padding and the second has three padding rows per column; the expected
    // results are the same, so an index that mixes up n and ldim shows in the second.
    for (const int ldim : {4, 7}) {
        const SvdResult r = run_svd(io, a, 4, ldim);
        expect_close(r.inverse, spectral(v, lambda, [](double x) { return 1.0 / x; }), 2e-6, "inverse");
        expect_close(r.wtsqrt, spectral(v, lambda, [](double x) { return 1.0 / std::sqrt(x); }), 2e-6, "wtsqrt");
        EXPECT_NEAR(r.logdet, std::log(64.0), 2e-6);
    }

    // The second-difference matrix tridiag(-1, 2, -1) of order 6: its inverse
    // is min(i,j) (7 - max(i,j)) / 7 and its determinant 7.
    constexpr int n = 6;
    Matrix t(n * n, 0.0), inv(n * n);
    for (int i = 1; i <= n; ++i) {
        el(t, n, i, i) = 2.0;
        // Both mirror elements are set together to keep the matrix symmetric; row 1 has no left
        // neighbour, hence the condition.
        if (i > 1) el(t, n, i, i - 1) = el(t, n, i - 1, i) = -1.0;
        // The 1.0 makes the division floating-point. Element (2,3) is 2 * (7 - 3) / 7 = 8/7.
        for (int j = 1; j <= n; ++j) el(inv, n, i, j) = std::min(i, j) * (n + 1.0 - std::max(i, j)) / (n + 1.0);
    }
    const SvdResult r = run_svd(io, t, n, n);
    expect_close(r.inverse, inv, 5e-6, "inverse");
    EXPECT_NEAR(r.logdet, std::log(7.0), 5e-6);
    // WTSQRT squared times A is the identity.
    Matrix w(r.wtsqrt.begin(), r.wtsqrt.end());
    const Matrix identity = multiply(multiply(w, w, n), t, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            EXPECT_NEAR(identity[(j - 1) * n + (i - 1)], i == j ? 1.0 : 0.0, 1e-5) << i << "," << j;
}

TEST(SVD, MatricesItCannotInvert) {
    Units io;
    // Not positive definite: results that are not finite, and no stop.
    const SvdResult indefinite = run_svd(io, {1.0, 2.0, 2.0, 1.0}, 2, 2);
    // The eigenvalues are 3 and -1, so the determinant is -3 and has no real logarithm. Either a
    // NaN or an infinity passes.
    EXPECT_FALSE(std::isfinite(indefinite.logdet));

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        Matrix a;
        // Part of the stop message that must appear; for a bad element it names the row and
        // column, counted from 1.
        const char* text;
    } cases[] = {
        {{1.0, 0.0, 0.0, nan}, "ELEMENT (2,2)"},
        {{nan}, "ELEMENT (1,1)"},
        {{1.0, inf, inf, 1.0}, "ELEMENT (2,1)"},
        // Finite, but its reduction overflows single precision.
        {Matrix(9, 3.0e38), "TOO LARGE FOR SINGLE PRECISION"},
    };
    for (const auto& c : cases) {
        // The order is recovered from the element count, 9 giving 3. Rounding rather than
        // truncating keeps a root slightly below a whole number from losing one.
        const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(c.a.size()))));
        try {
            run_svd(io, c.a, n, n);
            // Reached only if SVD returns normally. The failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << "no stop for " << c.text;
        } catch (const StopRun& s) {
            EXPECT_NE(s.message.find(c.text), std::string::npos) << s.message;
        }
    }
    // The arrays are large enough for order 2; the leading dimension of 1 passed below is smaller
    // than the order, and that has to stop the run.
    std::vector<float> cov(4, 1.0f), wt(4);
    std::vector<double> evec(4), eval(2);
    float logdet = 0;
    EXPECT_THROW(SVD(io, 2, cov.data(), wt.data(), logdet, evec.data(), eval.data(), 1), StopRun);
}

TEST(SVD, IterationNoticeNeitherBlocksWithoutAKeyboardNorLoopsForever) {
    // The tridiagonal form of tridiag(-1, 2, -1): eigenvalues 2 - 2 cos(k pi / 7).
    constexpr int n = 6;
    // Starts each run from the same matrix, because ql_eigen replaces the diagonal in d with the
    // eigenvalues. The two limits are separate: one sets when the notice appears, the other when
    // the run stops.
    auto run = [&](Units& io, int notice_after, int max_steps, std::vector<double>& d) {
        // Order 6 has five off-diagonal elements, so one entry is spare; with all six equal it
        // does not matter which.
        std::vector<float> e(n, -1.0f);
        d.assign(n, 2.0);
        std::vector<double> z(n * n, 0.0);
        for (int i = 0; i < n; ++i) z[i * n + i] = 1.0;
        detail::ql_eigen(io, d.data(), e.data(), n, n, z.data(), notice_after, max_steps);
    };
    Units io;
    std::FILE* screen = std::tmpfile();
    std::FILE* keyboard = std::tmpfile();  // not a terminal
    // Waiting input makes a read detectable: consuming any of it would move the file position away
    // from 0. The rewind puts the position back at the start after the write.
    std::fputs("typed ahead\n", keyboard);
    std::rewind(keyboard);
    io.set_console(screen, keyboard);
    std::vector<double> d;
    // A notice limit of 0 brings the notice out early, while 100 steps leave room to converge, so
    // this run must both print and finish.
    run(io, 0, 100, d);
    EXPECT_EQ(std::ftell(keyboard), 0L);  // the pause read nothing
    std::rewind(screen);
    char line[64];
    int notices = 0;
    while (std::fgets(line, sizeof line, screen) != nullptr) {
        // A free-form record: its blank, then the notice as the system words it.
        EXPECT_STREQ(line, "  TOO MANY ITERATIONS\n");
        ++notices;
    }
    // The number of notices depends on how many steps the iteration takes, so only a minimum is
    // required.
    EXPECT_GE(notices, 1);
    // The order in which ql_eigen returns eigenvalues is not assumed. The formula rises with k,
    // from about 0.198 at k = 1 to 3.802 at k = 6, so an ascending sort lines the two up.
    std::sort(d.begin(), d.end());
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(d[k - 1], 2.0 - 2.0 * std::cos(k * std::numbers::pi / (n + 1)), 1e-6);

    try {
        // With the notice limit far above the step limit, only the step limit can take effect.
        run(io, 1000, 1, d);
        ADD_FAILURE() << "no stop";
    } catch (const StopRun& s) {
        EXPECT_NE(s.message.find("DID NOT CONVERGE IN 1 QL STEPS"), std::string::npos) << s.message;
    }
    // The console is detached first so that io does not keep pointers to closed streams.
    io.set_console(nullptr, nullptr);
    std::fclose(screen);
    std::fclose(keyboard);
}

TEST(RSTAT, CriticalValuesFollowTheTable) {
    const int counts[29] = {35, 50, 51, 53, 55, 57, 59, 61, 63, 65, 67, 69, 71,  73, 75,
                            77, 79, 81, 83, 85, 87, 89, 91, 93, 95, 97, 99, 131, 200};
    const float c5[29] = {0.943f, 0.953f, 0.954f, 0.957f, 0.958f, 0.961f, 0.962f, 0.963f, 0.964f, 0.965f,
                          0.966f, 0.966f, 0.967f, 0.968f, 0.969f, 0.969f, 0.970f, 0.970f, 0.971f, 0.972f,
                          0.972f, 0.972f, 0.973f, 0.973f, 0.974f, 0.975f, 0.976f, 0.980f, 0.987f};
    const float c10[29] = {0.952f, 0.963f, 0.964f, 0.964f, 0.965f, 0.966f, 0.967f, 0.968f, 0.970f, 0.971f,
                           0.971f, 0.972f, 0.972f, 0.973f, 0.973f, 0.974f, 0.975f, 0.975f, 0.976f, 0.977f,
                           0.977f, 0.977f, 0.978f, 0.979f, 0.979f, 0.979f, 0.980f, 0.983f, 0.989f};
    float crit5 = 0, crit10 = 0;
    // Not one of the expected flags 0, 1 and 2, so the first call must really set it.
    int flag = -1;
    for (int row = 0; row < 29; ++row) {
        RSTAT(counts[row], crit5, crit10, flag);
        EXPECT_NEAR(crit5, c5[row], 1e-6) << counts[row];
        EXPECT_NEAR(crit10, c10[row], 1e-6) << counts[row];
        EXPECT_EQ(flag, 1) << counts[row];
    }
    // Between table rows the values are interpolated linearly: 115 is halfway from 99 to 131,
    // giving (0.976 + 0.980) / 2 = 0.978. Outside 35..200 the nearest end row is used, with flag 0
    // below and 2 above.
    const struct {
        int nres;
        float crit5, crit10;
        int flag;
    } cases[] = {{10, 0.943f, 0.952f, 0},   {0, 0.943f, 0.952f, 0},   {52, 0.9555f, 0.964f, 1},
                 {115, 0.978f, 0.9815f, 1}, {201, 0.987f, 0.989f, 2}, {250, 0.987f, 0.989f, 2}};
    for (const auto& c : cases) {
        RSTAT(c.nres, crit5, crit10, flag);
        EXPECT_NEAR(crit5, c.crit5, 1e-6) << c.nres;
        EXPECT_NEAR(crit10, c.crit10, 1e-6) << c.nres;
        EXPECT_EQ(flag, c.flag) << c.nres;
    }
}
