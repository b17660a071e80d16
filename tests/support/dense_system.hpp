// A small dense linear system solved in double precision, for tests that
// check an equation solver or a model against the same equations solved at
// once.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace vtest {

// Solves the n equations of A, an n x (n + 1) augmented matrix whose last
// column is the right-hand side, by Gaussian elimination with partial
// pivoting.
inline std::vector<double> solve_augmented(std::vector<std::vector<double>> A) {
    const int n = static_cast<int>(A.size());
    for (int k = 0; k < n; ++k) {
        int piv = k;
        for (int r = k + 1; r < n; ++r)
            if (std::fabs(A[r][k]) > std::fabs(A[piv][k])) piv = r;
        std::swap(A[k], A[piv]);
        for (int r = k + 1; r < n; ++r) {
            const double f = A[r][k] / A[k][k];
            for (int c = k; c <= n; ++c) A[r][c] -= f * A[k][c];
        }
    }
    std::vector<double> x(n);
    for (int k = n - 1; k >= 0; --k) {
        double s = A[k][n];
        for (int c = k + 1; c < n; ++c) s -= A[k][c] * x[c];
        x[k] = s / A[k][k];
    }
    return x;
}

}  // namespace vtest
