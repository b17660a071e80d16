// Surface ponding: water ponds on the land surface above the top cells of
// the grid. A pondable top cell that cannot take in the recharge of its
// column, or whose head rises above the land surface plus the column's
// ponding depth, becomes a specified-head cell at that pond head; a ponded
// cell whose outflow into the aquifer exceeds the recharge of its column
// returns to variable head. The switches are made after the outer
// iterations of a step have converged, and each one sends the step back to
// be solved again; a step that keeps switching stops the run. At the first
// step of every stress period the ponded cells return to variable head.
//
// A ponded cell's flows enter the budget through the flow package's
// constant-head term; the package writes the ponded cells and their flows to
// its own output file (".PDO").
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;
class Units;

struct Unz1Pnd1 {
    int IUPND = 0;       // output: 0 none; > 0 text on that unit; < 0 byte stream on -IUPND
    int NPNDTIM = 0;     // entries of the output-time list; <= 0 output at every time step
    int NOPNDRECH = 0;   // 1: no recharge package; the recharge of every column is taken as 0
    int PNDREDOCNT = 0;  // 1 at the start of every time step, raised by every redo request
    struct Locations {
        std::int32_t PNDTIM = 1;    // RX (NPNDTIM, 2): stress period, time or minus a step number
        std::int32_t PNDDEPTH = 1;  // RX, NUMCOL x NUMROW: depth of the pond above the land surface
        // IR, NUMCOL x NUMROW: 0 not pondable, 1 pondable and not ponded,
        // 2 ponded (the top cell a specified-head cell at the pond head).
        std::int32_t IPNDFLG = 1;
    } loc;
};

// --- phase routines -------------------------------------------------------------

void UNZ1PND1AL(Simulation& sim);
void UNZ1PND1RP(Simulation& sim);
// Start of every time step: the redo count, and at the first step of a
// stress period every pondable column back to variable head.
void UNZ1PND1FL(Simulation& sim);
// After a converged solution: the switches, and the redo request.
void UNZ1PND1RST(Simulation& sim);
// After every time step: the count of ponded cells and the output file.
void UNZ1PND1BD(Simulation& sim);

// --- the routines with their arguments ---------------------------------------------

// PNDREDOCNT 1; with FIRSTSTEP (the first step of a stress period) every
// pondable column gets flag 1 and its top cell IBOUND 1.
void UNZ1PND1FL(std::int32_t* IBOUND, int NUMCOL, int NUMROW, std::int32_t* IPNDFLG, int& PNDREDOCNT, bool FIRSTSTEP);

// The switches of one converged solution, column by column in row order. RECH
// is the recharge of each column (null: none, 0 everywhere), CVSAV the
// vertical conductances below layer 1 before the relative conductivity of
// soil cells scaled them. REDOFLG is 1 when a cell switched; the twentieth
// request of one time step writes its message to the screen and stops the
// run.
void UNZ1PND1RST(Units& io, double* HNEW, const float* BOTELEV, const int* BOTIDX, int NUMCOL, int NUMROW, int NUMLAY,
                 const float* PNDDEPTH, const float* CR, const float* CC, const float* CV, const float* CVSAV,
                 const float* RECH, std::int32_t* IBOUND, int& REDOFLG, std::int32_t* IPNDFLG, int& PNDREDOCNT);

// BUFF receives the flow of every ponded cell (layer 1, positive for water
// leaving the pond into the aquifer), 0 elsewhere.
void UNZ1PND1BD(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, float* BUFF,
                int IULIST, int ICBCFL, float TPER, float TSIM, int CHTOCHFLG, const std::int32_t* IPNDFLG, int IUPND,
                int NPNDTIM, const float* PNDTIM);

}  // namespace vld
