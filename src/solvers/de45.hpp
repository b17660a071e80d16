// DE45: the D4 direct solver (name-file type DE4).
//
// The active cells are numbered in alternating-diagonal order: cells on the
// odd diagonal planes (column + row + layer odd) form the upper part of the
// matrix and are numbered first, those on even planes the lower part. Grid
// neighbours always lie on adjacent planes, so eliminating the upper part
// costs one division per equation and leaves a reduced band system for the
// lower part, which is factored and solved by substitution. The solver works
// on head changes; it can iterate internally on one elimination, externally
// through the driver's outer loop, or not at all, and it reuses the
// elimination while the matrix does not change (IFREQ 1 and 2, internal
// iterations and every sensitivity solve).
#pragma once

#include <cstdint>

#include "platform/units.hpp"
#include "solvers/solver_call.hpp"

namespace vld {

struct GlobalState;

struct De45 {
    // From item 1 and the grid (allocate phase).
    int D4ITMAX = 1;  // maximum iterations, external or internal
    int MXUP = 0;     // maximum upper-part equations
    int MXLOW = 0;    // maximum lower-part equations
    int D4MAXEQ = 0;  // MXUP + MXLOW
    int MXBW = 0;     // maximum band width of the lower part plus 1
    int D4ORDER = 1;  // ordering code 1..6
    int D4WIDTH = 7;  // coefficient slots per upper-part equation
    // From item 2 (read phase).
    int IFREQ = 1;         // 1 linear, 2 linear with elimination at every period start, 3 non-linear
    int D4PRFLG = 0;       // print flag of the flow loop
    float D4ACCEL = 1.0f;  // relaxation-acceleration parameter
    int D4PRINT = 999;     // head-change table interval in time steps
    int D4INNER = 1;       // iterations inside one solve call

    // Locations in X (single).
    std::int32_t UPPERCOEF = 1, AL = 1, D4VEC = 1, D4HMAX = 1;
    // Locations in IX (integer).
    std::int32_t UPPERNBR = 1, D4EQN = 1, D4HLOC = 1;

    // Kept from one solve call to the next: the elimination in the work
    // arrays is that of the last numbering below.
    float last_delt = 0.0f;  // time-step length of the previous call
    int NUP = 0, NLOW = 0, NEQ = 0, BANDWIDTH = 0;
    int printed_up = 0, printed_low = 0, printed_bw = 0;  // last counts written to the listing file
};

// Allocate phase: banner, item 1 (D4ITMAX, MXUP, MXLOW, MXBW), the ordering
// and the work space in X and IX.
void DE45ALG(GlobalState& sim, De45& D);

// Global read phase: item 2 (IFREQ, D4PRFLG, D4ACCEL, HCLOSE, D4PRINT),
// defaults, the iteration mode (MXITER, D4INNER) and the report.
void DE45RPG(GlobalState& sim, De45& D);

// One solve call (see solver_call.hpp for the common signature). The flow
// loop uses IFREQ and D4PRFLG; a sensitivity solve reuses the elimination of
// the last flow solve and prints with flag 3. Whenever the set of active
// cells differs from the one of the last numbering, the cells are numbered
// and the matrix eliminated anew whatever IFREQ asks. The coefficient arrays
// and IBOUND are only read.
void DE45AP(GlobalState& sim, De45& D, double* heads, float head_criterion, float residual_criterion, SolvePass pass);

// The ordering code for a grid, and the default MXBW that goes with it.
int d4_ordering(int NUMCOL, int NUMROW, int NUMLAY, int& default_MXBW);

// Numbers the active cells (IBOUND > 0) of the odd planes, then of the even
// planes, in the order of the ordering code; other cells get 0.
void SDE45N(std::int32_t* D4EQN, const std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY, int D4ORDER, int& NUP,
            int& NLOW, int& NEQ);

// Elimination (unless REUSE is 1) and solution of the numbered system;
// D4VEC holds the residuals on entry and the solution on return. Returns 0,
// or the number of the equation whose pivot is zero (nothing is divided by
// it).
int SDE45S(float* UPPERCOEF, float* AL, std::int32_t* UPPERNBR, float* D4VEC, int NUP, int NLOW, int NEQ, int MXBW,
           int BANDWIDTH, int REUSE, int D4WIDTH);

// The head-change history of iterations 1 .. count.
void SDE45P(Units& io, const float* D4HMAX, const std::int32_t* D4HLOC, int count, int out_unit, int NUMCOL,
            int NUMROW);

}  // namespace vld
