// Multigrid library: the incomplete-Cholesky and symmetric Gauss-Seidel
// smoothers of a level matrix.
//
// The incomplete-Cholesky smoother factorizes its level's matrix into pivots
// by the modified incomplete Cholesky factorization with relaxation factor
// omega (omega 0: the plain factorization) and applies M^-1 with
// M = (P - L) P^-1 (P - U), P the pivots and -L, -U the strict lower and
// upper parts restricted to links between active cells. The symmetric
// Gauss-Seidel smoother is the same pair of substitutions with the matrix
// diagonal in place of the pivots: one forward and one backward sweep from a
// zero start. All arithmetic is double precision.
#pragma once

#include <cstdint>

#include "solvers/mg/gmg_matrix.hpp"
#include "solvers/mg/gmg_vectors.hpp"

namespace vld::mg {

struct IluSmoother {
    Vector pivots;
    const LevelMatrix* matrix = nullptr;
};

std::int64_t GMGILUNEW(Operator& smoother, const GridSize& grid);
void GMGILUFREE(void* smoother);
// 0, or -1 at the first pivot that is not positive (later pivots are not
// computed).
int GMGILUFACT(Operator& smoother, const Operator& matrix, double relax);
int GMGILUFACTS(IluSmoother& S, const LevelMatrix& A, double relax);
int GMGILUFACTD(IluSmoother& S, const LevelMatrix& A, double relax);
int GMGILUAPPLY(Vector& y, const Vector& b, void* smoother);
void GMGILUSOLVS(const double* d, const LevelMatrix& A, double* y, const double* b);
void GMGILUSOLVD(const double* d, const LevelMatrix& A, double* y, const double* b);

int GMGSGSNEW(Operator& smoother);
void GMGSGSSET(Operator& smoother, const Operator& matrix, double relax);
int GMGSGSAPPLY(Vector& y, const Vector& b, void* matrix);
void GMGSGSSWPS(const LevelMatrix& A, double* y, const double* b);
void GMGSGSSWPD(const LevelMatrix& A, double* y, const double* b);
void GMGSGSFREE(void* matrix);

// A smoothing update: C := S R, then X := X + C. For the incomplete-Cholesky
// and symmetric Gauss-Seidel smoothers the addition is made in the backward
// pass as each value of C is finished, with the same result.
void smooth_and_add(Vector& C, const Vector& R, const Operator& S, Vector& X);

// A whole smoothing step, R := B - A X, C := S R, X := X + C, for an
// incomplete-Cholesky or Gauss-Seidel smoother S of the level matrix A: the
// residual of each band of rows is computed just before the forward
// substitution takes it, into a buffer of the band, so that the residual
// makes no trip through memory; the values are those of residual() and
// smooth_and_add(). R itself is not written. False, with nothing done, for
// any other operators (or when the band buffer cannot be had).
bool smoothing_step(Vector& C, const Vector& B, const Operator& A, const Operator& S, Vector& X);

}  // namespace vld::mg
