// PCG2: the preconditioned conjugate-gradient solver (name-file type PCG).
//
// One solve call is one outer iteration: up to ITER1 inner conjugate-gradient
// iterations on the equations as the packages formed them, preconditioned by
// modified incomplete Cholesky (PCGPREC 1) or by a cubic polynomial in the
// diagonally scaled matrix (PCGPREC 2). Iteration vectors are double
// precision; the residual (in BUFF), the pivots, the saved HEADCOEF and the
// iteration history are single precision.
#pragma once

#include <cstdint>

#include "platform/units.hpp"
#include "solvers/solver_call.hpp"

namespace vld {

struct GlobalState;

// Settings of the solver and its work-space locations.
struct Pcg2 {
    // Item 1 (allocate phase).
    int ITER1 = 0;    // inner iterations per call
    int PCGPREC = 0;  // 1 modified incomplete Cholesky, 2 polynomial
    // Item 2 (read phase).
    float PCGRELAX = 1.0f;  // relaxation factor of the incomplete Cholesky pivots
    int PCGPOLYB = 0;       // 2: polynomial bound 2.0; otherwise computed
    int PCGPRINT = 999;     // history printout interval in time steps
    int PCGMUTE = 0;        // print limitation of the flow loop
    float PCGDAMP = 1.0f;   // damping factor
    // Inner iterations of the current time step (or sensitivity solution):
    // indexes the history.
    int PCGITOT = 0;
    // Bound of the polynomial preconditioner of the last call (printed).
    float B = 0.0f;
    // MXITER * ITER1: entries of the history arrays.
    std::int64_t history_length = 0;

    // Locations: Z (double).
    std::int32_t PCGHSTART = 1, PCGPROD = 1, PCGPRES = 1, PCGDIR = 1;
    // X (single).
    std::int32_t PCGDIAG = 1, PCGHCSAVE = 1, PCGHMAX = 1, PCGRMAX = 1;
    // IX (integer).
    std::int32_t PCGHLOC = 1, PCGRLOC = 1, PCGFIRST = 1;
};

// Allocate phase: banner, item 1 (MXITER, ITER1, PCGPREC), work space in X,
// Z and IX, all reported on the global file. Sets the rewind flag of the PCG
// slot to 0.
void PCG2ALG(GlobalState& sim, Pcg2& P);

// Global read phase: item 2 (HCLOSE, RCLOSE, PCGRELAX, PCGPOLYB, PCGPRINT,
// PCGMUTE, PCGDAMP), defaults and the settings report.
void PCG2RPG(GlobalState& sim, Pcg2& P);

// One outer iteration (see solver_call.hpp for the common signature). The
// flow loop prints with PCGMUTE, a sensitivity solve with mode 3. Cells whose
// six conductances sum to zero are cut out (IBOUND 0); the links of inactive
// cells, CR of the last column and CC of the last row are set to 0, and
// HEADCOEF and RIGHTSIDE of inactive cells to 0.
void PCG2AP(GlobalState& sim, Pcg2& P, double* heads, float head_criterion, float residual_criterion, SolvePass pass);

// One step of the polynomial preconditioner on the scaled matrix:
// out = c*r + A_s*w over the active cells, 0 elsewhere (constant-head
// neighbours do not take part).
void SPCG2E(const std::int32_t* IBOUND, const float* RES, const float* HEADCOEF, const float* CR, const float* CC,
            const float* CV, const double* W, double* OUT, float C, int ISCALE, int NUMCOL, int NUMROW, int NUMLAY,
            std::int64_t NUMCELL);

// Coefficients of the cubic polynomial preconditioner for the bound B of
// the scaled matrix: C1 = 2.25 B, C2 = 1.6875 B^2, C3 = 0.46875 B^3, in
// single precision.
struct PolynomialCoefficients {
    float C1, C2, C3;
};
PolynomialCoefficients polynomial_coefficients(float B);

// The iteration history of the current time step: limitation 0 the full
// history, a negative limitation the last ITER1 entries.
void SPCG2P(Units& io, const float* PCGHMAX, const std::int32_t* PCGHLOC, const float* PCGRMAX,
            const std::int32_t* PCGRLOC, int ITER1, int PCGITOT, int MXITER, int out_unit, int PCGPREC, float B,
            const std::int32_t* PCGFIRST, int limitation, int NUMCOL, int NUMROW);

}  // namespace vld
