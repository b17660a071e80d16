// Seepage faces: water leaves the model where the head in a candidate cell
// rises above its centre. A candidate whose head exceeds its centre by more
// than a hundredth of its thickness becomes a specified-head cell with its
// head at the centre; a seepage cell that would feed water into the aquifer
// returns to variable head. The switches are made in every outer iteration;
// at the first step of every stress period every candidate returns to
// variable head.
//
// A seepage cell's flows enter the budget through the flow package's
// constant-head term; the package writes the seepage cells and their flows
// to its own output file (".SFO").
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;
class Units;

struct Unz1Spf1 {
    int IUSPF = 0;    // output: 0 none; > 0 text on that unit; < 0 byte stream on -IUSPF
    int NSPFTIM = 0;  // entries of the output-time list; <= 0 output at every time step
    struct Locations {
        std::int32_t SPFTIM = 1;   // RX (NSPFTIM, 2): stress period, time or minus a step number
        std::int32_t ISPFFLG = 1;  // IR, NUMCELL: > 0 the cell is a seepage-face candidate
    } loc;
};

// --- phase routines -------------------------------------------------------------

void UNZ1SPF1AL(Simulation& sim);
void UNZ1SPF1RP(Simulation& sim);
// Start of every time step: at the first step of a stress period every
// candidate back to variable head.
void UNZ1SPF1FL(Simulation& sim);
// Every outer iteration, after the flow package's and the soil cells'
// formulation: the switches.
void UNZ1SPF1FM(Simulation& sim);
// After every time step: the count of seepage cells and the output file.
void UNZ1SPF1BD(Simulation& sim);

// --- the routines with their arguments ---------------------------------------------

// With FIRSTSTEP (the first step of a stress period) every candidate gets
// IBOUND 1.
void UNZ1SPF1FL(std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY, const std::int32_t* ISPFFLG, bool FIRSTSTEP);

// The switches of one outer iteration, cell by cell in cell order (a switch
// is seen by the cells after it): a seepage cell (IBOUND -1) whose net
// outflow to variable-head neighbours is positive returns to variable head;
// any other candidate whose head exceeds ZS = ZC + 0.01 x thickness becomes
// a seepage cell with its head at the centre ZC.
void UNZ1SPF1FM(double* HNEW, const float* BOTELEV, const int* BOTIDX, std::int32_t* IBOUND, const float* CR,
                const float* CC, const float* CV, const std::int32_t* ISPFFLG, int NUMROW, int NUMCOL, int NUMLAY);

// BUFF receives the flow of every seepage cell (negative for water that
// seeps out of the aquifer), 0 elsewhere.
void UNZ1SPF1BD(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, float* BUFF, int IULIST,
                int ICBCFL, float TSIM, int CHTOCHFLG, const std::int32_t* ISPFFLG, int NSPFTIM, int IUSPF,
                const float* SPFTIM);

}  // namespace vld
