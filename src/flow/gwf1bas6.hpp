// Basic package: active cells, starting heads, the clock of stress periods and
// time steps, output control, head, drawdown and IBOUND output, and the
// volumetric budget table with the time summary.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_str.hpp"

namespace vld {

struct Simulation;
class Units;

// Output-control state: set up afresh in every parameter-estimation pass by
// SGWF1BAS6I and changed by the per-step routines.
struct OutputControl {
    int HEADPRTFMT = 0;        // head print code: negative = strips (ULAPRS), else wrapped (ULAPRW)
    int DDNPRTFMT = 0;         // drawdown print code
    int HEADSAVUNIT = 0;       // unit for saved heads, 0 = none
    int DDNSAVUNIT = 0;        // unit for saved drawdowns, 0 = none
    int BOUNDSAVUNIT = 0;      // unit for saved IBOUND, 0 = none
    FixedStr<20> CHEDFM;       // head save format; blank = binary layer records
    FixedStr<20> DDNSAVFMT;    // drawdown save format; blank = binary layer records
    FixedStr<20> BOUNDSAVFMT;  // IBOUND save format
    int HEADLABEL = 0, DDNLABEL = 0, BOUNDLABEL = 0;  // formatted saves get a header line
    int CBCFORM = 1;                                  // cell-by-cell records when saved: 1 full, 2 compact
    int AUXSAVFLG = 0;                                // compact records carry the list packages' auxiliary values
    // Period and step of the next keyword block: -1/-1 numeric form,
    // 9999/9999 no further block.
    int OCPERIOD = -1, OCSTEP = -1;
    bool DDREFNEXT = false;  // the PERIOD line of the next block carries DDREFERENCE
    bool DDREFNOW = false;   // reset the drawdown reference after this step's output
    // Results for the current time step.
    int HDOUTFLG = 0;   // run the head, drawdown and IBOUND output with IOFLG
    int BUDPRTFLG = 0;  // print the volumetric budget table
};

// The basic package's own state, held by the Simulation.
struct Gwf1Bas6 {
    std::array<FixedStr<80>, 2> HEADING;
    int XSECTFLG = 0;   // arrays are one cross section of NUMLAY rows
    int CHTOCHFLG = 0;  // compute flow between adjacent constant-head cells
    struct Locations {
        std::int32_t IOFLG = 1;  // IOFLG (NUMLAY rows by 5 columns) in IR
    } loc;
    int ISTEPALL = 0;  // running number of the time step over the pass
    OutputControl oc;
};

// IOFLG(K, column) of a table with NUMLAY rows, stored column by column.
inline std::int32_t& ioflg_at(std::int32_t* IOFLG, int NUMLAY, int K, int column) {
    return IOFLG[static_cast<std::size_t>(column - 1) * static_cast<std::size_t>(NUMLAY) +
                 static_cast<std::size_t>(K - 1)];
}

// --- phase routines -----------------------------------------------------------

// Allocate phase: headings, the options line, the counts, IOFLG in IR.
void GWF1BAS6ALP(Simulation& sim);
// Read-and-prepare phase: IBOUND, the head of inactive cells, the starting
// heads, the current heads, the budget table and output control.
void GWF1BAS6RPP(Simulation& sim);
// Stress-period start: the length of the first time step.
void GWF1BAS6ST(Simulation& sim);
// Time-step advance: the clock and the heads at the start of the step.
void GWF1BAS6AD(Simulation& sim);
// Formulate: clears HEADCOEF and RIGHTSIDE.
void GWF1BAS6FM(Simulation& sim);
// Output control of the time step.
void GWF1BAS6OC(Simulation& sim);
// Output of the time step: notices, heads, drawdowns, IBOUND, budget table
// and time summary.
void GWF1BAS6OT(Simulation& sim);

// --- routines with explicit arguments --------------------------------------------

void GWF1BAS6ST(Units& io, int NTSTEP, float& DELT, float TSMULT, float& TPER, int PERNUM, int IULIST, float PERLEN);
void GWF1BAS6AD(float& DELT, float TSMULT, float& TSIM, float& TPER, const double* HNEW, float* HPREV, int STEPNUM,
                int NUMCOL, int NUMROW, int NUMLAY, int& ISTEPALL);
void GWF1BAS6FM(float* HEADCOEF, float* RIGHTSIDE, int NUMCELL);

// Output control set-up, called by GWF1BAS6RPP in every pass; oc_unit is the
// unit of the output-control file (0: default output control).
void SGWF1BAS6I(Units& io, int NUMLAY, std::int32_t* IOFLG, int oc_unit, int IULIST, OutputControl& oc, int FREEFLG);
// Checks, after the set-up, that every save unit output control names can
// take its records and that every save format can write a row of NUMCOL
// values; stops the run otherwise.
void check_output_control_saves(Units& io, const OutputControl& oc, int oc_unit, int IULIST, int NUMCOL);
// Output control of one time step.
void GWF1BAS6OC(Units& io, int NTSTEP, int STEPNUM, int CONVFLG, std::int32_t* IOFLG, int NUMLAY, int& ICBCFL,
                int oc_unit, int IULIST, int PERNUM, int XSECTFLG, int FREEFLG, OutputControl& oc);

// Output of one time step. Writes BUFF, STRT (under DDREFERENCE) and
// oc.DDREFNOW, the listing file and the save units.
void GWF1BAS6OT(Units& io, const double* HNEW, float* STRT, float* BUFF, const std::int32_t* IOFLG, int NBUDTERM,
                const std::int32_t* IBOUND, std::span<const FixedStr<16>> BUDNAM,
                std::span<const std::array<float, 4>> BUDVAL, int STEPNUM, int PERNUM, float DELT, float TPER,
                float TSIM, int TIMECODE, int NUMCOL, int NUMROW, int NUMLAY, int CONVFLG, int IULIST, int XSECTFLG,
                int SOLVEFLG, OutputControl& oc);
// Heads, drawdowns and IBOUND of one step, as IOFLG asks; PRINTED is set
// when an array was printed.
void SGWF1BAS6H(Units& io, const double* HNEW, float* BUFF, const std::int32_t* IOFLG, int STEPNUM, int PERNUM,
                int NUMCOL, int NUMROW, int NUMLAY, int IULIST, int HEADPRTFMT, int HEADSAVUNIT, int& PRINTED,
                float TPER, float TSIM, std::string_view CHEDFM, int XSECTFLG, int HEADLABEL,
                const std::int32_t* IBOUND, int SOLVEFLG);
void SGWF1BAS6D(Units& io, const double* HNEW, float* BUFF, const std::int32_t* IOFLG, int STEPNUM, int PERNUM,
                int NUMCOL, int NUMROW, int NUMLAY, int IULIST, int DDNPRTFMT, int DDNSAVUNIT, const float* STRT,
                const std::int32_t* IBOUND, int& PRINTED, float TPER, float TSIM, std::string_view DDNSAVFMT,
                int XSECTFLG, int DDNLABEL, int SOLVEFLG);
void SGWF1BAS6IB(Units& io, const std::int32_t* IOFLG, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY,
                 int IULIST, int BOUNDSAVUNIT, float TPER, float TSIM, std::string_view BOUNDSAVFMT, int XSECTFLG,
                 int BOUNDLABEL, const std::int32_t* IBOUND);

// The percent discrepancy of the rates of the step in the volumetric budget
// of terms 1 to NBUDTERM-1, as the budget table prints it (0 when no water
// flows).
float rate_discrepancy(int NBUDTERM, std::span<const std::array<float, 4>> BUDVAL);
// Volumetric budget table of terms 1 to NBUDTERM-1.
void SGWF1BAS6V(Units& io, int NBUDTERM, std::span<const FixedStr<16>> BUDNAM,
                std::span<const std::array<float, 4>> BUDVAL, int STEPNUM, int PERNUM, int IULIST);
// Time summary of one step; also called by the sensitivity process.
void SGWF1BAS6T(Units& io, int STEPNUM, int PERNUM, float DELT, float TPER, float TSIM, int TIMECODE, int IULIST);

}  // namespace vld
