// Adaptive time stepping: step lengths chosen during the run from the
// solver's effort. A step that took few outer iterations lets the next one
// grow, one that took many makes it shrink, and a step that fails to
// converge is solved again with a shorter length; lengths stay between a
// minimum and a maximum, and no step passes the end of its stress period or
// the end of the nominal step for which output control asks next. The step
// number the rest of the system sees is the number of nominal steps
// (period length / number of steps) the step has reached. The lengths taken
// can be saved period by period to a byte-stream step-length file.
//
// The driver keeps the clocks: the step-number limit NSTPLIM (the size of
// the step-length table, read here), the period clock PCLOCK, the nominal
// length DTUNIF and the end-of-period flag ATSENDPER.
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;
class Units;

struct Ats1 {
    int ATSTIMUNIT = 0;      // IUTIM, the unit of the step-length file; less than 1: none, and no step-length table
    float ATSMAXDT = 0.0f;   // largest step length
    float ATSMINDT = 0.0f;   // smallest step length
    float ATSGROW = 1.0f;    // factor that lengthens the next step
    float ATSSHRINK = 1.0f;  // divisor that shortens the next step, or a failed one
    struct Locations {
        // RX, NSTPLIM values: the length of the last converged step that
        // carried each step number in the current period; 0 for numbers no
        // step carried. Only when ATSTIMUNIT >= 1.
        std::int32_t ATSSTEPS = 1;
    } loc;
};

// --- phase routines -------------------------------------------------------------

// Allocate phase of every pass: the two lines of the ATS file, the step-length
// file and table.
void ATS1AL(Simulation& sim);
// Start of every time step (not of a redo): STEPNUM from the period clock.
void ATS1ADV(Simulation& sim);
// After the solution of every time step: records a converged step, or moves
// the clocks back and asks for the step again with a shorter length, from
// the heads at the step's start.
void ATS1RST(Simulation& sim);
// End of every time step that the run goes on from: the next step length and
// the end of the period.
void ATS1ADJ(Simulation& sim);

// --- the routines with their arguments ---------------------------------------------

// The number of nominal steps of length DTUNIF that a step ending at PCLOCK
// has reached: the whole part of PCLOCK/DTUNIF, one more when the fractional
// part (single precision) exceeds 0.9999; at least 1.
void ATS1ADV(double PCLOCK, int& STEPNUM, float DTUNIF);

// REDOFLG 0; a converged step (CONVFLG 1) enters DELT in ATSSTEPS(STEPNUM)
// when the table exists (ATSTIMUNIT > 0) and holds that number. A step that
// did not converge stops the run when DELT is not above ATSMINDT; otherwise
// its length is taken back off TPER, TSIM and PCLOCK, DELT is divided by
// ATSSHRINK (not below ATSMINDT), the new length is added to the clocks and
// REDOFLG is set to 1.
void ATS1RST(float& DELT, float ATSMINDT, float ATSSHRINK, int& REDOFLG, int CONVFLG, float* ATSSTEPS, int NSTPLIM,
             int STEPNUM, int ATSTIMUNIT, float& TPER, float& TSIM, double& PCLOCK);

// The start of a step solved again after a failure: every variable-head cell
// takes its head at the start of the step, HPREV, again. The iterate that
// failed is no start for the shorter step (a sharp wetting front left
// oscillating there oscillates at every shorter length).
void restart_from_step_start(double* HNEW, const float* HPREV, const std::int32_t* IBOUND, std::int64_t NUMCELL);

// The length of the next step from the share ITERNUM/MXITER of the iteration
// limit (below 0.35 times ATSGROW, above 0.65 divided by ATSSHRINK), kept
// within [ATSMINDT, ATSMAXDT] (the minimum wins), cut so that it ends no
// later than the period's end and, in period OCNEXTPER, than the end of
// nominal step OCNEXTSTEP. ATSENDPER is 1 when the step has reached the
// period's end: TPER or the driver's clock PCLOCK at PERLEN, or TPER short of
// it by no more than single-precision rounding; the period's record then
// goes to the step-length file (unit ATSTIMUNIT > 0) and the table is
// cleared.
void ATS1ADJ(Units& io, float& DELT, float ATSMAXDT, float ATSMINDT, float ATSGROW, float ATSSHRINK, int ITERNUM,
             int MXITER, float TPER, double PCLOCK, float PERLEN, int& ATSENDPER, int PERNUM, int STEPNUM,
             float* ATSSTEPS, int NSTPLIM, int ATSTIMUNIT, int OCNEXTSTEP, int OCNEXTPER, int NTSTEP);

}  // namespace vld
