// A tridiagonal solve (Thomas algorithm) for the strips of the boundary tests:
// row j reads a[j] x[j-1] + b[j] x[j] + c[j] x[j+1] = d[j].
#pragma once

#include <vector>

namespace btest {

inline std::vector<double> solve_tridiagonal(const std::vector<double>& a, std::vector<double> b,
                                             const std::vector<double>& c, std::vector<double> d) {
    const std::size_t n = b.size();
    for (std::size_t j = 1; j < n; ++j) {
        const double m = a[j] / b[j - 1];
        b[j] -= m * c[j - 1];
        d[j] -= m * d[j - 1];
    }
    std::vector<double> x(n);
    x[n - 1] = d[n - 1] / b[n - 1];
    for (std::size_t j = n - 1; j-- > 0;) x[j] = (d[j] - c[j] * x[j + 1]) / b[j];
    return x;
}

}  // namespace btest
