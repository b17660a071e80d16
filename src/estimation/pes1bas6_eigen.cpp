// Eigen-analysis of a symmetric matrix (see pes1bas6_eigen.hpp).
#include "estimation/pes1bas6_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "global/householder.hpp"
#include "global/utl6_arrays.hpp"

namespace vld {

namespace {

// 1-based views of a column-major matrix and a vector.
struct Mat {
    double* p;
    int ld;
    // Column-major lookup: with ld = 4, entry (2, 3) is p[1 + 2 * 4] = p[9]. The column offset is
    // widened before the multiplication, so it is not formed in int.
    double& operator()(int i, int j) const { return p[(i - 1) + static_cast<long>(j - 1) * ld]; }
};
struct Vec {
    double* p;
    double& operator()(int i) const { return p[i - 1]; }
};

}  // namespace

// A comes back as the orthogonal matrix of the reduction. SPES1BAS6TQ has to start from that
// matrix as its Z; only then do its rotations build eigenvectors of the original matrix and not of
// the tridiagonal one.
void SPES1BAS6TR(double* A, int N, int LDA, double* D, double* E) { householder_tridiagonal(A, N, LDA, D, E); }

bool SPES1BAS6TQ(double* D, double* E, int N, int LDZ, double* Z, Units& io, int out_unit) {
    const Mat z{Z, LDZ};
    const Vec d{D}, e{E};
    const int n = N;
    if (n <= 1) return true;
    // Moves the couplings down one place so that e(i) joins rows i and i+1: for N = 3, (0, a, b)
    // becomes (a, b, 0). The loops below index e that way.
    for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
    e(n) = 0.0;
    for (int l = 1; l <= n; ++l) {
        int iter = 0;
        for (;;) {
            int m = l;
            // Looks for the first negligible coupling at or after l. When there is none the loop
            // runs out with m = n, so rows l to m are the block still to be worked on.
            for (; m <= n - 1; ++m) {
                const double dd = std::fabs(d(m)) + std::fabs(d(m + 1));
                // Exact equality: e(m) is negligible beside its diagonal.
                if (std::fabs(e(m)) + dd == dd) break;
            }
            // Nothing couples row l to the next one any more, so d(l) is an eigenvalue and the
            // search moves to l + 1.
            if (m == l) break;
            // The count passes 30 once per eigenvalue, so this warning appears at most once for
            // each.
            if (iter == 30) {
                io.write(out_unit, "(/,A,/)", " WARNING:  TOO MANY ITERATIONS IN SPES1BAS6TQ");
            }
            if (iter == SPES1BAS6TQ_MAXITER) {
                // Without a limit a matrix that does not converge (entries
                // that are not finite) would hold the run here for ever.
                io.write(out_unit, "(/,A,I5,A,I5,A,/,A,/)", " ERROR:  EIGENVALUE", l, " NOT FOUND AFTER",
                         SPES1BAS6TQ_MAXITER, " ITERATIONS IN SPES1BAS6TQ", " THE EIGEN-ANALYSIS IS ABANDONED");
                return false;
            }
            ++iter;
            // The shift is the eigenvalue of the 2 x 2 block at l that lies nearer d(l). For d(l)
            // = d(l+1) = 2 and e(l) = 1, g = 0 and r = 1, so the shift is 2 - 1 = 1, where the
            // block's eigenvalues are 1 and 3. Giving the root the sign of g keeps the denominator
            // from cancelling.
            double g = (d(l + 1) - d(l)) / (2.0 * e(l));
            double r = std::sqrt(g * g + 1.0);
            g = d(m) - d(l) + e(l) / (g + (g >= 0.0 ? std::fabs(r) : -std::fabs(r)));
            double s = 1.0, c = 1.0, p = 0.0;
            // One QL sweep: plane rotations from the bottom of the block up to l, each one
            // removing the out-of-place entry f made by the one before.
            for (int i = m - 1; i >= l; --i) {
                double f = s * e(i);
                const double b = c * e(i);
                // Divides the smaller of f and g by the larger, so the ratio squared below stays
                // at or under 1 and cannot overflow.
                if (std::fabs(f) < std::fabs(g)) {
                    s = f / g;
                    r = std::sqrt(s * s + 1.0);
                    e(i + 1) = g * r;
                    c = 1.0 / r;
                    s *= c;
                } else {
                    c = g / f;
                    r = std::sqrt(c * c + 1.0);
                    e(i + 1) = f * r;
                    s = 1.0 / r;
                    c *= s;
                }
                g = d(i + 1) - p;
                r = (d(i) - g) * s + 2.0 * c * b;
                p = s * r;
                d(i + 1) = g + p;
                g = c * r - b;
                // Applies the same rotation to columns i and i+1 of Z. Leaving this out would
                // still give the eigenvalues but lose the eigenvectors.
                for (int k = 1; k <= n; ++k) {
                    f = z(k, i + 1);
                    z(k, i + 1) = s * z(k, i) + c * f;
                    z(k, i) = c * z(k, i) - s * f;
                }
            }
            // The correction p of the last rotation is still owed to d(l), and e(m) = 0 cuts the
            // block at m before the next search.
            d(l) -= p;
            e(l) = g;
            e(m) = 0.0;
        }
    }
    return true;
}

void SPES1BAS6ES(double* D, double* Z, int N, int LDZ) {
    const Mat z{Z, LDZ};
    const Vec d{D};
    for (int i = 1; i <= N - 1; ++i) {
        int k = i;
        double p = d(i);
        for (int j = i + 1; j <= N; ++j) {
            // The <= lets a later equal value win, so D = (1, 1) has its two columns exchanged
            // although it is already in order. Changing it to < alters the order of the printed
            // vectors.
            if (d(j) <= p) {
                k = j;
                p = d(j);
            }
        }
        if (k != i) {
            std::swap(d(i), d(k));
            for (int j = 1; j <= N; ++j) std::swap(z(j, i), z(j, k));
        }
    }
}

void SPES1BAS6EV(Units& io, const double* NEMAT, double* EIGVEC, double* EIGWORK, int NPE, double* EIGVAL, int IUGLOB,
                 std::span<const float> PARSTART, std::span<const float> PARVALUE, int ITERCONV, int IPRCOV,
                 const ParameterNames& names, std::span<const FixedStr<4>> PARTYP) {
    const int n = NPE;
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    // Cleared before the checks, so an analysis skipped for a zero scale value or an entry that is
    // not finite leaves zeros here.
    for (std::size_t k = 0; k < nn; ++k) EIGVEC[k] = 0.0;
    for (int i = 0; i < n; ++i) EIGVAL[i] = EIGWORK[i] = 0.0;
    const std::span<const float> s = ITERCONV < 2 ? PARSTART : PARVALUE;
    // SENORDER holds 1-based slots in a 0-based view, hence one subtraction here and another
    // wherever a slot is used as an index.
    auto slot = [&](int i) { return names.SENORDER[i - 1]; };  // i 1-based
    auto scale = [&](int i) { return s[slot(i) - 1]; };

    // A zero scale value would make its row and column infinite, and the
    // iteration cannot converge on such a matrix.
    for (int i = 1; i <= n; ++i) {
        if (scale(i) == 0.0f) {
            io.write(IUGLOB, "(/,A,A,A,/,A)", " WARNING: THE SCALE VALUE OF PARAMETER \"", names.PARNAM[slot(i) - 1],
                     "\" IS ZERO:", " THE EIGEN-ANALYSIS OF THE VARIANCE-COVARIANCE MATRIX IS SKIPPED (SPES1BAS6EV)");
            return;
        }
    }
    // The scaled matrix, each entry divided by the single-precision product
    // of the two scale values.
    std::vector<double> scaled(nn);
    const Mat a{scaled.data(), n};
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            const float prod = scale(i) * scale(j);
            a(i, j) = NEMAT[(i - 1) + static_cast<std::size_t>(j - 1) * n] / prod;
            // Two small scale values can also lead here: 1E-25 times 1E-25 underflows to 0 in
            // single precision, and the division then gives an infinity or a NaN.
            if (!std::isfinite(a(i, j))) {
                io.write(IUGLOB, "(/,A,I4,A,I4,A,/,A)", " WARNING: THE SCALED VARIANCE-COVARIANCE MATRIX AT ROW", i,
                         " COLUMN", j, " IS NOT FINITE:",
                         " THE EIGEN-ANALYSIS OF THE VARIANCE-COVARIANCE MATRIX IS SKIPPED (SPES1BAS6EV)");
                return;
            }
        }
    }

    std::vector<float> printed(nn);
    for (std::size_t k = 0; k < nn; ++k) printed[k] = static_cast<float>(scaled[k]);
    io.write(IUGLOB, "(/,10X,A16,/,10X,16('-'))", "SCALED W/ PARAM.");
    ULAPRW(io, printed.data(), "SCALED W/ PARAM.", 1, 1, n, n, -1, IPRCOV, IUGLOB);

    // The reduction overwrites its input, so it gets a copy; the eigenvector test at the end still
    // needs the scaled matrix.
    for (std::size_t k = 0; k < nn; ++k) EIGVEC[k] = scaled[k];
    SPES1BAS6TR(EIGVEC, n, n, EIGVAL, EIGWORK);
    if (!SPES1BAS6TQ(EIGVAL, EIGWORK, n, n, EIGVEC, io, IUGLOB)) return;
    SPES1BAS6ES(EIGVAL, EIGVEC, n, n);

    // Unit length, the length formed in single precision.
    const Mat v{EIGVEC, n};
    for (int j = 1; j <= n; ++j) {
        float sum = 0.0f;
        // The sum is rounded to single precision at every term, so the lengths are accurate to
        // about seven digits.
        for (int k = 1; k <= n; ++k) sum = static_cast<float>(sum + v(k, j) * v(k, j));
        const float len = std::sqrt(sum);
        for (int k = 1; k <= n; ++k) v(k, j) /= len;
    }

    io.write(IUGLOB, "(/,A)", " EIGENVALUES");
    io.write(IUGLOB, "(/,4X,8D13.4,/,10(4X,8D13.4))", std::span<const double>(EIGVAL, n));
    io.write(IUGLOB, "(/,A)", " EIGENVECTORS");
    std::vector<double> row(n);
    for (int i = 1; i <= n; ++i) {
        // The vectors are the columns of v, but the table goes by rows: each line has one
        // parameter's component in every vector.
        for (int j = 1; j <= n; ++j) row[j - 1] = v(i, j);
        io.write(IUGLOB, "(/,A4,8D13.4,/,10(4X,8D13.4))", PARTYP[slot(i) - 1], row);
    }

    io.write(IUGLOB, "(/,1X,A)", "EIGENVECTOR TEST");
    const Vec w{EIGWORK};
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            w(i) = 0.0;
            // The max and min indices read the lower triangle alone, standing in for the symmetric
            // matrix. For a good eigenpair every printed ratio is close to EIGVAL(j).
            for (int k = 1; k <= n; ++k) w(i) += a(std::max(i, k), std::min(i, k)) * v(k, j);
        }
        io.write(IUGLOB, "(/,A,I3)", " VECTOR NUMBER", j);
        io.write(IUGLOB, "(/,1X,T7,A,T18,A,T31,A)", "VECTOR", "MTRX*VEC ", "RATIO");
        for (int i = 1; i <= n; ++i) {
            if (v(i, j) != 0.0) {
                io.write(IUGLOB, "(1X,3G12.5)", v(i, j), w(i), static_cast<float>(w(i) / v(i, j)));
            } else {
                // A zero component has no ratio.
                io.write(IUGLOB, "(1X,2G12.5,A12)", v(i, j), w(i), "--");
            }
        }
    }
}

}  // namespace vld
