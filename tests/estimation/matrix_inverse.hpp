// The inverse of a small dense matrix, for tests that check a covariance
// matrix against the least-squares formulas.
#pragma once

#include <vector>

#include "support/dense_system.hpp"

namespace etest {

// The inverse of the n x n matrix A (column by column), one column at a
// time by Gaussian elimination.
inline std::vector<double> inverse(const std::vector<double>& A, int n) {
    std::vector<double> inv(static_cast<std::size_t>(n) * n);
    for (int c = 0; c < n; ++c) {
        std::vector<std::vector<double>> aug(n, std::vector<double>(n + 1, 0.0));
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k < n; ++k) aug[r][k] = A[r + k * n];
            aug[r][n] = r == c ? 1.0 : 0.0;
        }
        const std::vector<double> x = vtest::solve_augmented(aug);
        for (int r = 0; r < n; ++r) inv[r + c * n] = x[r];
    }
    return inv;
}

}  // namespace etest
