#include "solvers/mg/gmg_matrix.hpp"

#include <cstdio>
#include <new>

namespace vld::mg {

namespace {

template <class T>
std::unique_ptr<T[]> obtain(std::int64_t n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(n < 1 ? 1 : n)]());
}

// y = A x. The terms of an active cell's row are taken in the order up,
// north, west, east, south, down; a link counts only when both its cells are
// active, so an inactive cell's row is D times its value.
template <class T>
void matvec(const LevelMatrix& A, const double* x, double* y) {
    const auto [nc, nr, nl, plane, cr, cc, cv, a, D] = stencil_of<T>(A);
    for (std::int64_t k = 0; k < nl; ++k) {
        for (std::int64_t i = 0; i < nr; ++i) {
            const std::int64_t row = (k * nr + i) * nc;
            const bool up = k > 0, north = i > 0, south = i < nr - 1, down = k < nl - 1;
            for (std::int64_t j = 0; j < nc; ++j) {
                const std::int64_t n = row + j;
                double t = 0.0;
                if (a[n] > 0) {
                    if (up && a[n - plane] > 0) t = t - static_cast<double>(cv[n - plane]) * x[n - plane];
                    if (north && a[n - nc] > 0) t = t - static_cast<double>(cc[n - nc]) * x[n - nc];
                    if (j > 0 && a[n - 1] > 0) t = t - static_cast<double>(cr[n - 1]) * x[n - 1];
                    if (j < nc - 1 && a[n + 1] > 0) t = t - static_cast<double>(cr[n]) * x[n + 1];
                    if (south && a[n + nc] > 0) t = t - static_cast<double>(cc[n]) * x[n + nc];
                    if (down && a[n + plane] > 0) t = t - static_cast<double>(cv[n]) * x[n + plane];
                }
                y[n] = D[n] * x[n] + t;
            }
        }
    }
}

template <class T>
void print_matrix(const LevelMatrix& A) {
    const auto [nc, nr, nl, plane, cr, cc, cv, a, D] = stencil_of<T>(A);
    auto entry = [&](std::int64_t n, std::int64_t m, double v) {
        std::printf("%8d %8d %13.6e\n", static_cast<int>(n), static_cast<int>(m), v);
    };
    for (std::int64_t k = 0; k < nl; ++k)
        for (std::int64_t i = 0; i < nr; ++i)
            for (std::int64_t j = 0; j < nc; ++j) {
                const std::int64_t n = (k * nr + i) * nc + j;
                if (k > 0) entry(n, n - plane, a[n - plane] > 0 ? -static_cast<double>(cv[n - plane]) : 0.0);
                if (i > 0) entry(n, n - nc, a[n - nc] > 0 ? -static_cast<double>(cc[n - nc]) : 0.0);
                if (j > 0) entry(n, n - 1, a[n - 1] > 0 ? -static_cast<double>(cr[n - 1]) : 0.0);
                entry(n, n, a[n] > 0 ? D[n] : 0.0);
                if (j < nc - 1) entry(n, n + 1, a[n + 1] > 0 ? -static_cast<double>(cr[n]) : 0.0);
                if (i < nr - 1) entry(n, n + nc, a[n + nc] > 0 ? -static_cast<double>(cc[n]) : 0.0);
                if (k < nl - 1) entry(n, n + plane, a[n + plane] > 0 ? -static_cast<double>(cv[n]) : 0.0);
            }
}

template <class T>
void zero_conductances(LevelMatrix& A) {
    const std::int64_t n = A.grid.cells;
    for (int d = 0; d < 3; ++d) {
        T* c = A.own<T>(d);
        if (c != nullptr)
            for (std::int64_t i = 0; i < n; ++i) c[i] = T(0);
    }
}

}  // namespace

std::int64_t GMGMATNEW(Operator& op, const GridSize& grid, int precision) {
    auto* A = new (std::nothrow) LevelMatrix;
    if (A == nullptr) return -1;
    GMGOPINIT(op, A, GMGMATAPPLY, GMGMATFREE);
    A->grid = grid;
    const std::int64_t n = grid.cells;
    A->own_D = obtain<double>(n);
    if (!A->own_D) return -1;
    A->D = A->own_D.get();
    for (int d = 0; d < 3; ++d) {
        if (precision == 0) {
            A->own_single[d] = obtain<float>(n);
            if (!A->own_single[d]) return -1;
        } else {
            A->own_double[d] = obtain<double>(n);
            if (!A->own_double[d]) return -1;
        }
    }
    const void* c[3];
    for (int d = 0; d < 3; ++d)
        c[d] = precision == 0 ? static_cast<const void*>(A->own_single[d].get())
                              : static_cast<const void*>(A->own_double[d].get());
    A->CC = c[0];
    A->CR = c[1];
    A->CV = c[2];
    A->own_active = obtain<std::int32_t>(n);
    if (!A->own_active) return -1;
    A->active = A->own_active.get();
    A->precision = precision;
    return static_cast<std::int64_t>(sizeof(LevelMatrix)) + n * (8 + (precision == 0 ? 12 : 24) + 4);
}

std::int64_t fine_matrix_new(Operator& op, LevelMatrix*& matrix, const GridSize& grid, int precision) {
    matrix = new (std::nothrow) LevelMatrix;
    if (matrix == nullptr) return -1;
    matrix->grid = grid;
    matrix->own_D = obtain<double>(grid.cells);
    if (!matrix->own_D) return -1;
    matrix->D = matrix->own_D.get();
    GMGOPINIT(op, matrix, GMGMATAPPLY, nullptr);
    matrix->precision = precision;
    return static_cast<std::int64_t>(sizeof(LevelMatrix)) + 8 * static_cast<std::int64_t>(grid.cells);
}

void GMGMATFREE(void* matrix) { delete static_cast<LevelMatrix*>(matrix); }

void GMGMATZEROS(LevelMatrix& A) { zero_conductances<float>(A); }
void GMGMATZEROD(LevelMatrix& A) { zero_conductances<double>(A); }

void GMGMATZERO(LevelMatrix& A) {
    const std::int64_t n = A.grid.cells;
    if (A.D != nullptr)
        for (std::int64_t i = 0; i < n; ++i) A.D[i] = 0.0;
    if (A.own_active)
        for (std::int64_t i = 0; i < n; ++i) A.own_active[static_cast<std::size_t>(i)] = 0;
    if (A.precision == 0)
        GMGMATZEROS(A);
    else
        GMGMATZEROD(A);
}

void GMGMATVECS(const LevelMatrix& A, const double* x, double* y) { matvec<float>(A, x, y); }
void GMGMATVECD(const LevelMatrix& A, const double* x, double* y) { matvec<double>(A, x, y); }

int GMGMATAPPLY(Vector& y, const Vector& x, void* matrix) {
    const LevelMatrix& A = *static_cast<const LevelMatrix*>(matrix);
    if (x.cells() != A.grid.cells || y.cells() != A.grid.cells) return 0;
    if (A.precision == 0)
        GMGMATVECS(A, x.values, y.values);
    else
        GMGMATVECD(A, x.values, y.values);
    return 0;
}

void GMGMATPRINTS(const LevelMatrix& A) { print_matrix<float>(A); }
void GMGMATPRINTD(const LevelMatrix& A) { print_matrix<double>(A); }
void GMGMATPRINT(const LevelMatrix& A) {
    if (A.precision == 0)
        GMGMATPRINTS(A);
    else
        GMGMATPRINTD(A);
}

}  // namespace vld::mg
