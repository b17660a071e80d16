// Multigrid library: the level hierarchy, its transfers, coarse matrices and
// cycle.
//
// Levels run from 0, the coarsest, to L - 1, the model grid. Each coarser
// grid pairs neighbouring cells along the directions that the coarsening
// flag ISC selects (0 all, 1 columns and rows, 2 rows and layers, 3 columns
// and layers, 4 none): coarse index c holds fine indices 2c and 2c + 1, and
// the last coarse index of an odd size holds one fine index alone.
// Prolongation copies each coarse value to its fine cells, restriction sums
// the fine values into their coarse cell (its transpose). Each coarse level
// matrix is aggregated from the next finer one, with weight 1/2 for cells of
// a coarse cell that holds two or more fine cells and 1 for a lone cell.
// The cycle is a W-shaped multigrid cycle with the levels' smoothers; the
// coarsest level is solved by one application of its smoother.
#pragma once

#include <cstdint>

#include "solvers/mg/gmg_matrix.hpp"
#include "solvers/mg/gmg_vectors.hpp"

namespace vld::mg {

struct Cycle {
    const LevelList* levels = nullptr;
    int shared_correction = 0;
    VectorArray X, B;  // levels 0..L-2; level L-1 is the output and input of an application
    VectorArray R, C;  // levels 1..L-1
    OperatorArray* A = nullptr;
    OperatorArray* S = nullptr;
    OperatorArray* P = nullptr;
    OperatorArray* Q = nullptr;
    int smoothing_steps = 0;
    int cycles = 0;
    int corrections = 0;
};

struct Hierarchy {
    LevelList levels;
    OperatorArray A;  // level matrices; level L-1 is the fine matrix operator
    OperatorArray S;  // smoothers
    OperatorArray P;  // prolongation from level l-1 to l
    OperatorArray Q;  // restriction from level l to l-1
    Operator cycle;
    int ISM = 0;
    int ISC = 0;
};

inline Hierarchy& hierarchy_of(const Operator& op) { return *static_cast<Hierarchy*>(op.data); }

std::int64_t GMGHIERNEW(Operator& hier, const Operator& fine_matrix, const GridSize& fine, int ISM, int ISC);
int GMGHIERSETUP(Operator& hier, double relax);
void GMGHIERSETPAR(Operator& hier, int smoothing_steps, int cycles, int corrections);
int GMGHIERAPPLY(Vector& x, const Vector& b, void* hier);
void GMGHIERFREE(void* hier);
std::int64_t GMGLEVELS(Hierarchy& hier, int ISC, const GridSize& fine);

std::int64_t GMGCYCNEW(Operator& cycle, int shared_correction, const LevelList& levels);
void GMGCYCFREE(void* cycle);
void GMGCYCSETOPS(Operator& cycle, OperatorArray& A, OperatorArray& S, OperatorArray& P, OperatorArray& Q);
void GMGCYCSETPAR(Operator& cycle, int smoothing_steps, int cycles, int corrections);
int GMGCYCAPPLY(Vector& x, const Vector& b, void* cycle);
void GMGCYCLE(int level, Cycle& cycle);
void GMGSMOOTH(int level, Cycle& cycle);

int GMGPROLAPPLY(Vector& fine, const Vector& coarse, void* unused);
int GMGRESTAPPLY(Vector& coarse, const Vector& fine, void* unused);

// Builds the coarse matrix from the next finer one: 0, or -1 when the
// temporary array of the build cannot be obtained.
int GMGCOARSEOP(Operator& coarse, const Operator& fine);
int GMGCOARSEOPS(LevelMatrix& coarse, const LevelMatrix& fine);
int GMGCOARSEOPD(LevelMatrix& coarse, const LevelMatrix& fine);

}  // namespace vld::mg
