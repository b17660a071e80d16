#include "solvers/mg/gmg_matrix.hpp"

#include <array>
#include <cstdio>
#include <new>
#include <utility>

namespace vld::mg {

namespace {

template <class T>
std::unique_ptr<T[]> obtain(std::int64_t n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(n < 1 ? 1 : n)]());
}

// The product of one row of cells n0 .. n0 + nc - 1 (row i of layer k),
// stored as y = D x + t, or as y = b - (D x + t) when b is given. The terms
// of an active cell's row are taken in the order up, north, west, east,
// south, down; a link counts only when both its cells are active, so an
// inactive cell's row is D times its value. The neighbours that exist are
// fixed per row (UP, NORTH, SOUTH, DOWN) and per column (the first and the
// last cell of the row), so the loop over the inner cells has no branch: a
// link whose cells are not both active adds +0 to t, which leaves it
// unchanged (t is never -0: it starts at +0 and only sums follow). The
// value of cell n goes to out[n - n0].
template <class T, bool UP, bool NORTH, bool SOUTH, bool DOWN, bool RESIDUAL>
void matvec_row(const Stencil<T>& A, std::int64_t n0, const double* x, double* out, const double* b) {
    const std::int64_t nc = A.nc, plane = A.plane;
    const T* const cr = A.cr;
    const T* const cc = A.cc;
    const T* const cv = A.cv;
    const std::int32_t* const a = A.a;
    const double* const D = A.D;
    auto cell = [&](std::int64_t n, bool west, bool east) __attribute__((always_inline)) {
        const bool an = a[n] > 0;
        double t = 0.0;
        if constexpr (UP) t = t - linked(static_cast<double>(cv[n - plane]) * x[n - plane], an & (a[n - plane] > 0));
        if constexpr (NORTH) t = t - linked(static_cast<double>(cc[n - nc]) * x[n - nc], an & (a[n - nc] > 0));
        if (west) t = t - linked(static_cast<double>(cr[n - 1]) * x[n - 1], an & (a[n - 1] > 0));
        if (east) t = t - linked(static_cast<double>(cr[n]) * x[n + 1], an & (a[n + 1] > 0));
        if constexpr (SOUTH) t = t - linked(static_cast<double>(cc[n]) * x[n + nc], an & (a[n + nc] > 0));
        if constexpr (DOWN) t = t - linked(static_cast<double>(cv[n]) * x[n + plane], an & (a[n + plane] > 0));
        const double v = D[n] * x[n] + t;
        if constexpr (RESIDUAL)
            out[n - n0] = b[n] - v;
        else
            out[n - n0] = v;
    };
    if (nc == 1) {
        cell(n0, false, false);
        return;
    }
    cell(n0, false, true);
    const std::int64_t last = n0 + nc - 1;
    for (std::int64_t n = n0 + 1; n < last; ++n) cell(n, true, true);
    cell(last, true, false);
}

template <class T>
using RowKernel = void (*)(const Stencil<T>&, std::int64_t, const double*, double*, const double*);

// The row kernels of a product or a residual, indexed by the neighbours a
// row has: 8 up, 4 north, 2 south, 1 down.
template <class T, bool RESIDUAL, std::size_t... W>
constexpr std::array<RowKernel<T>, 16> kernel_table(std::index_sequence<W...>) {
    return {matvec_row<T, (W & 8) != 0, (W & 4) != 0, (W & 2) != 0, (W & 1) != 0, RESIDUAL>...};
}
template <class T>
const std::array<RowKernel<T>, 16>& row_kernels(bool residual) {
    static constexpr auto product = kernel_table<T, false>(std::make_index_sequence<16>{});
    static constexpr auto difference = kernel_table<T, true>(std::make_index_sequence<16>{});
    return residual ? difference : product;
}

// The rows i_first .. i_first + rows - 1 of layer k of y = A x, or of
// y = b - A x when b is given, into out, row after row.
template <class T>
void matvec_rows(const Stencil<T>& A, std::int64_t k, std::int64_t i_first, std::int64_t rows, const double* x,
                 double* out, const double* b) {
    const auto& kernels = row_kernels<T>(b != nullptr);
    for (std::int64_t i = i_first; i < i_first + rows; ++i) {
        const int which = (k > 0 ? 8 : 0) | (i > 0 ? 4 : 0) | (i < A.nr - 1 ? 2 : 0) | (k < A.nl - 1 ? 1 : 0);
        kernels[which](A, (k * A.nr + i) * A.nc, x, out + (i - i_first) * A.nc, b);
    }
}

// y = A x, or y = b - A x when b is given, row by row.
template <class T>
void matvec(const LevelMatrix& M, const double* x, double* y, const double* b) {
    const Stencil<T> A = stencil_of<T>(M);
    for (std::int64_t k = 0; k < A.nl; ++k) matvec_rows(A, k, 0, A.nr, x, y + k * A.plane, b);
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

void GMGMATVECS(const LevelMatrix& A, const double* x, double* y) { matvec<float>(A, x, y, nullptr); }
void GMGMATVECD(const LevelMatrix& A, const double* x, double* y) { matvec<double>(A, x, y, nullptr); }

void residual(const LevelMatrix& A, const double* x, const double* b, double* r) {
    if (A.precision == 0)
        matvec<float>(A, x, r, b);
    else
        matvec<double>(A, x, r, b);
}

void residual_rows(const LevelMatrix& A, std::int64_t k, std::int64_t i_first, std::int64_t rows, const double* x,
                   const double* b, double* r) {
    if (A.precision == 0)
        matvec_rows(stencil_of<float>(A), k, i_first, rows, x, r, b);
    else
        matvec_rows(stencil_of<double>(A), k, i_first, rows, x, r, b);
}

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
