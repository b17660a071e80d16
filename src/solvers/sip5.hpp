// SIP5: the strongly implicit procedure solver (name-file type SIP).
//
// One solve call is one SIP iteration: the matrix, modified by the iteration
// parameter of the call, is factored into an approximate lower-upper product,
// the head change is solved for with the residual of the heads as they stand
// and added to the heads. The parameters are used in turn, one per call, and
// the sweep through layers and rows alternates direction from call to call.
// Closure looks at the largest head change alone.
#pragma once

#include <cstdint>

#include "platform/units.hpp"
#include "solvers/solver_call.hpp"

namespace vld {

struct GlobalState;

struct Sip5 {
    int SIPNPARAM = 0;      // number of iteration parameters (item 1)
    float SIPACCEL = 1.0f;  // acceleration parameter
    int SIPSEEDOPT = 0;     // 0: parameters from WSEED; otherwise from the model at the first solve
    float WSEED = 0.0f;     // the given seed
    int SIPPRINT = 999;     // history printout interval in time steps

    // Locations in X (single).
    std::int32_t SIPEL = 1, SIPFL = 1, SIPGL = 1, SIPV = 1, SIPHMAX = 1, SIPW = 1;
    // Location in IX (integer).
    std::int32_t SIPHLOC = 1;
};

// Allocate phase: banner, item 1 (MXITER, SIPNPARAM), work space in X and IX.
void SIP5ALG(GlobalState& sim, Sip5& S);

// Global read phase: item 2 (SIPACCEL, HCLOSE, SIPSEEDOPT, WSEED, SIPPRINT),
// defaults, report, and the iteration parameters from a given seed.
void SIP5RPG(GlobalState& sim, Sip5& S);

// One SIP iteration (see solver_call.hpp for the common signature). The
// flow loop prints with mode 0, a sensitivity solve with mode 3. The
// coefficient arrays and IBOUND are only read.
void SIP5AP(GlobalState& sim, Sip5& S, double* heads, float head_criterion, float residual_criterion, SolvePass pass);

// The head change of the last SIP iteration, NUMCELL values in cell order
// (the subsidence package reads it as SIPHEADCHG).
float* SIPV(GlobalState& sim, const Sip5& S);

// Iteration parameters SIPW(i) = 1 - seed^((i-1)/(SIPNPARAM-1)); a single
// parameter is 1 - seed.
void sip_parameters(float seed, int SIPNPARAM, float* SIPW);

// Iteration parameters from seeds computed from the model's conductances,
// reported on out_unit. Returns false, and forms nothing, when no cell is active.
bool SSIP5I(Units& io, const float* CR, const float* CC, const float* CV, const std::int32_t* IBOUND, int SIPNPARAM,
            float* SIPW, int NUMCOL, int NUMROW, int NUMLAY, int out_unit);

// The head-change history of iterations 1 .. ITERNUM.
void SSIP5P(Units& io, const float* SIPHMAX, const std::int32_t* SIPHLOC, int ITERNUM, int MXITER, int out_unit);

}  // namespace vld
