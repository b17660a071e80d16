// Multigrid library: the level matrix, a symmetric seven-point matrix stored
// in the layout of the shared conductance arrays.
//
// CR(m) links cell m with m + 1 (columns), CC(m) with m + nc (rows) and
// CV(m) with m + nc*nr (layers); D is the diagonal and the active flags mark
// the cells whose equations the matrix holds (active when positive). A link
// to a cell outside the grid is never read, so the last column of CR, the
// last row of CC and the last layer of CV may hold anything, and CV of the
// finest level may be one layer short. The conductances are single
// (precision 0) or double (precision 1) precision.
//
// The finest level matrix binds the shared arrays CC, CR, CV and IBOUND and
// owns only its diagonal; coarse level matrices own all their arrays.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>

#include "solvers/mg/gmg_vectors.hpp"

namespace vld::mg {

struct LevelMatrix {
    GridSize grid;
    const void* CC = nullptr;
    const void* CR = nullptr;
    const void* CV = nullptr;
    double* D = nullptr;
    const std::int32_t* active = nullptr;
    int precision = 0;

    // Storage of a matrix that owns its arrays.
    std::unique_ptr<float[]> own_single[3];   // CC, CR, CV
    std::unique_ptr<double[]> own_double[3];  // CC, CR, CV
    std::unique_ptr<double[]> own_D;
    std::unique_ptr<std::int32_t[]> own_active;

    template <class T>
    const T* cc() const {
        return static_cast<const T*>(CC);
    }
    template <class T>
    const T* cr() const {
        return static_cast<const T*>(CR);
    }
    template <class T>
    const T* cv() const {
        return static_cast<const T*>(CV);
    }
    // Writable conductances of a matrix that owns them (direction 0 CC, 1 CR, 2 CV).
    template <class T>
    T* own(int direction);
};

template <>
inline float* LevelMatrix::own<float>(int direction) {
    return own_single[direction].get();
}
template <>
inline double* LevelMatrix::own<double>(int direction) {
    return own_double[direction].get();
}

// The sizes and arrays of a level matrix as its cell loops use them:
//   const auto [nc, nr, nl, plane, cr, cc, cv, a, D] = stencil_of<T>(A);
template <class T>
struct Stencil {
    std::int64_t nc, nr, nl, plane;
    const T* cr;
    const T* cc;
    const T* cv;
    const std::int32_t* a;
    const double* D;
};

template <class T>
Stencil<T> stencil_of(const LevelMatrix& A) {
    const std::int64_t nc = A.grid.nc, nr = A.grid.nr;
    return {nc, nr, A.grid.nl, nc * nr, A.cr<T>(), A.cc<T>(), A.cv<T>(), A.active, A.D};
}

// v where a link counts and +0 where it does not, without a branch, so that
// cell loops that skip the links of inactive cells can be vectorised. A sum
// that starts at +0 is never -0, so adding or subtracting the +0 leaves it
// exactly as skipping the term would.
inline double linked(double v, bool counts) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) &
                                 (std::uint64_t{0} - static_cast<std::uint64_t>(counts)));
}

// The matrix of a matrix operator.
inline LevelMatrix& matrix_of(const Operator& op) { return *static_cast<LevelMatrix*>(op.data); }

// Creates a level matrix that owns all its arrays and makes op its operator.
std::int64_t GMGMATNEW(Operator& op, const GridSize& grid, int precision);
// Creates the record and the diagonal of the finest level matrix, whose
// conductances and flags are bound later; op applies it and has no release
// operation (its owner frees it with GMGMATFREE).
std::int64_t fine_matrix_new(Operator& op, LevelMatrix*& matrix, const GridSize& grid, int precision);
void GMGMATFREE(void* matrix);
void GMGMATZERO(LevelMatrix& A);
void GMGMATZEROS(LevelMatrix& A);
void GMGMATZEROD(LevelMatrix& A);
int GMGMATAPPLY(Vector& y, const Vector& x, void* matrix);
void GMGMATVECS(const LevelMatrix& A, const double* x, double* y);
void GMGMATVECD(const LevelMatrix& A, const double* x, double* y);
// r = b - A x in one sweep: the product and then the difference, cell by
// cell, as GMGMATAPPLY followed by GMGVECRSUB computes them.
void residual(const LevelMatrix& A, const double* x, const double* b, double* r);
// The same for the rows i_first .. i_first + rows - 1 of layer k only (0-based),
// written to r one row after the other (rows times the columns values).
void residual_rows(const LevelMatrix& A, std::int64_t k, std::int64_t i_first, std::int64_t rows, const double* x,
                   const double* b, double* r);
// Writes the matrix to standard output, one "%8d %8d %13.6e" line per entry.
void GMGMATPRINT(const LevelMatrix& A);
void GMGMATPRINTS(const LevelMatrix& A);
void GMGMATPRINTD(const LevelMatrix& A);

}  // namespace vld::mg
