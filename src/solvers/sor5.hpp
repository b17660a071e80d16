// SOR5: the slice-successive over-relaxation solver (name-file type SOR).
//
// One solve call is one sweep over the rows. Each row is a slice (all its
// columns and layers): the head changes that satisfy the equations of the
// slice's active cells, with the heads of the neighbouring rows held at their
// current values, are solved for directly in a symmetric band system, and the
// acceleration parameter times each change is added to the heads. Closure is
// judged on the largest head change of the sweep.
#pragma once

#include <cstdint>

#include "solvers/solver_call.hpp"

namespace vld {

struct GlobalState;

struct Sor5 {
    float SORACCEL = 1.0f;  // acceleration parameter
    int SORPRINT = 999;     // head-change table interval in time steps
    int SLICELEN = 0;       // cells in one slice: NUMCOL * NUMLAY
    int SLICEBW = 0;        // band width of a slice matrix: NUMLAY + 1

    // Locations in X (single).
    std::int32_t SLICEMAT = 1, SLICEVEC = 1, SORHMAX = 1;
    // Locations in IX (integer).
    std::int32_t SLICEEQ = 1, SORHLOC = 1;
};

// Allocate phase: banner, item 1 (MXITER), work space in X and IX.
void SOR5ALG(GlobalState& sim, Sor5& S);

// Global read phase: item 2 (SORACCEL, HCLOSE, SORPRINT), defaults, report.
void SOR5RPG(GlobalState& sim, Sor5& S);

// One sweep (see solver_call.hpp for the common signature). The flow loop
// prints with mode 0, a sensitivity solve with mode 3. The coefficient arrays
// and IBOUND are only read. A zero pivot of a slice system stops the run
// after its message in the listing and error files.
void SOR5AP(GlobalState& sim, Sor5& S, double* heads, float head_criterion, float residual_criterion, SolvePass pass);

// Solves the symmetric band system of NEQ >= 2 equations held as the upper
// half band (A(m,n) couples equation n with n+m-1) by elimination without
// pivoting; B is replaced by the solution and A by intermediate values.
// Returns 0, or the number of the equation whose pivot is zero (nothing is
// divided by it).
int SSOR5B(float* A, float* B, int NEQ, std::int64_t LENGTH, int SLICEBW);

}  // namespace vld
