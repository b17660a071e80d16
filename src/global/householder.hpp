// Householder reduction of a symmetric matrix to tridiagonal form, shared by
// the eigen-decompositions that keep the subdiagonal in single or in double
// precision.
#pragma once

#include <cmath>
#include <cstddef>

namespace vld {

// Reduces the symmetric N x N matrix A (column-major, leading dimension LD,
// double precision) to tridiagonal form: the diagonal into D, the
// subdiagonal into E (E(1) = 0, E(i) couples i-1 and i; stored as Sub, float
// or double), and A replaced by the accumulated orthogonal transformation.
// Vectors and matrix are 1-based in the comments: E(i) is E[i-1].
template <class Sub>
void householder_tridiagonal(double* A, int N, int LD, double* D, Sub* E) {
    auto a = [&](int i, int j) -> double& { return A[static_cast<std::ptrdiff_t>(j - 1) * LD + (i - 1)]; };
    auto d = [&](int i) -> double& { return D[i - 1]; };
    auto e = [&](int i) -> Sub& { return E[i - 1]; };
    for (int i = N; i >= 2; --i) {
        const int l = i - 1;
        double h = 0.0;
        if (l > 1) {
            double scale = 0.0;
            for (int k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
            if (scale == 0.0) {
                e(i) = static_cast<Sub>(a(i, l));
            } else {
                for (int k = 1; k <= l; ++k) {
                    a(i, k) = a(i, k) / scale;
                    h += a(i, k) * a(i, k);
                }
                double f = a(i, l);
                double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
                e(i) = static_cast<Sub>(scale * g);
                h = h - f * g;
                a(i, l) = f - g;
                f = 0.0;
                for (int j = 1; j <= l; ++j) {
                    a(j, i) = a(i, j) / h;
                    g = 0.0;
                    for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
                    for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
                    e(j) = static_cast<Sub>(g / h);
                    f += static_cast<double>(e(j)) * a(i, j);
                }
                const double hh = f / (h + h);
                for (int j = 1; j <= l; ++j) {
                    f = a(i, j);
                    g = static_cast<double>(e(j)) - hh * f;
                    e(j) = static_cast<Sub>(g);
                    for (int k = 1; k <= j; ++k) a(j, k) = a(j, k) - f * static_cast<double>(e(k)) - g * a(i, k);
                }
            }
        } else {
            e(i) = static_cast<Sub>(a(i, l));
        }
        d(i) = h;
    }
    if (N >= 1) {
        d(1) = 0.0;
        e(1) = Sub(0);
    }
    // Accumulate the transformations.
    for (int i = 1; i <= N; ++i) {
        const int l = i - 1;
        if (d(i) != 0.0) {
            for (int j = 1; j <= l; ++j) {
                double g = 0.0;
                for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
                for (int k = 1; k <= l; ++k) a(k, j) = a(k, j) - g * a(k, i);
            }
        }
        d(i) = a(i, i);
        a(i, i) = 1.0;
        for (int j = 1; j <= l; ++j) {
            a(i, j) = 0.0;
            a(j, i) = 0.0;
        }
    }
}

}  // namespace vld
