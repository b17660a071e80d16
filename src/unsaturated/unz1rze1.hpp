// Root-zone evapotranspiration: the soil cells of each column within the
// root zone take up water. Each rooted cell offers an uptake proportional to
// its horizontal and relative hydraulic conductivities, its thickness, its
// share of root activity and the excess of its pressure head over the root
// pressure head; when a column's offers add up to more than its potential
// evapotranspiration, all of them are scaled so that the column takes
// exactly that. The uptake enters the right-hand side in every outer
// iteration and the budget as "    ROOT ZONE ET"; it goes to the package's
// output file (".RZO") at chosen times.
//
// Terms of the cell equations, per rooted active cell: RIGHTSIDE + U, with
// U the cell's uptake above at the head of the iteration, scaled with its
// column's (a flow U out of the cell); nothing to HEADCOEF. Budget term
// "    ROOT ZONE ET": OUT only, the sum of the uptakes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "global/budget_types.hpp"

namespace vld {

struct Simulation;
struct SoilTables;
struct LayerConductivity;
class Units;

// What the uptake of one call keeps per column (NUMCOL x NUMROW each), sized
// once: the sum of its offers, the lowest layer its roots reach, and whether
// the root depth has ended it.
struct RootZoneColumns {
    std::vector<float> OFFERSUM;
    std::vector<std::int32_t> LAST;
    std::vector<unsigned char> ENDED;
    void size(std::int64_t NRC) {
        OFFERSUM.assign(static_cast<std::size_t>(NRC), 0.0f);
        LAST.assign(static_cast<std::size_t>(NRC), 0);
        ENDED.assign(static_cast<std::size_t>(NRC), 0);
    }
};

struct Unz1Rze1 {
    int IURZE = 0;    // output: 0 none; > 0 text on that unit; < 0 byte stream on -IURZE
    int NRZETIM = 0;  // entries of the output-time list; <= 0 output at every time step
    int NRZECEL = 0;  // entries of the output-cell list; <= 0 every column
    // Whether each period array (PET, RDPTH, RTBOT, RTTOP, HROOT, RZL) has
    // been read in this pass, so that a period may reuse it.
    std::array<bool, 6> read{};
    // The plane of each layer in the flow package's conductivities (0 none),
    // and the layers without one whose cells were reached (1) and warned of
    // (2).
    std::array<int, 999> KHPLANE{};
    std::array<int, 999> KHMISSING{};
    RootZoneColumns columns;
    struct Locations {
        std::int32_t RZETIM = 1;  // RX (NRZETIM, 2): stress period, time or minus a step number
        // RX, NUMCOL x NUMROW each: potential evapotranspiration (volume per
        // time), root pressure head, root depth below the top of the model,
        // root activity at the root depth and at the top.
        std::int32_t PET = 1, HROOT = 1, RDPTH = 1, RTBOT = 1, RTTOP = 1;
        std::int32_t RZECEL = 1;  // IR (NRZECEL, 2): column, row
        std::int32_t RZL = 1;     // IR, NUMCOL x NUMROW: top layer of the root zone
    } loc;
};

// --- phase routines -------------------------------------------------------------

void UNZ1RZE1AL(Simulation& sim);
void UNZ1RZE1RPP(Simulation& sim);  // output times and cells, the output file
void UNZ1RZE1RP(Simulation& sim);   // the arrays of a stress period
void UNZ1RZE1FM(Simulation& sim);
void UNZ1RZE1BD(Simulation& sim);

// --- the routines with their arguments ---------------------------------------------

// The share of root activity of a cell whose centre lies at depth A below
// the top of the model, of thickness B, for a root depth C with activity D
// at the top and E at the root depth: 0 when C <= 0 or C <= A; else the
// activity at the mid-depth ZM on the straight line from D to E, times the
// rooted fraction FR, divided by C (ZM = (A + C)/2 and FR = (C - A)/B when
// A + B > C, else ZM = A + B/2 and FR = 1).
double UNZRDF(float A, float B, float C, float D, float E);

// The uptake of every rooted cell, added to RIGHTSIDE; BUFF holds the
// uptakes (scaled to PET where the offers exceed it), COLUMNS.OFFERSUM the
// column sums of the offers. KH gives the conductivity of each layer; a
// layer without it is marked in KHMISSING when an active cell of it lies
// within the roots.
void UNZ1RZE1FM(const float* PET, const float* RDPTH, const float* RTTOP, const float* RTBOT, const float* HROOT,
                const std::int32_t* RZL, const double* HNEW, const float* BOTELEV, const int* BOTIDX, float* RIGHTSIDE,
                const std::int32_t* IBOUND, const LayerConductivity& KH, const float* DELC, const float* DELR,
                int NUMCOL, int NUMROW, int NUMLAY, float* BUFF, const SoilTables& soils, const std::int32_t* SOILTYP,
                RootZoneColumns& COLUMNS, int* KHMISSING);

// The budget term "    ROOT ZONE ET" of a time step (the uptakes in BUFF,
// positive for water taken out), its cell-by-cell record and the output
// file.
void UNZ1RZE1BD(Units& io, int IURZE, const float* PET, const std::int32_t* IBOUND, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, float DELT, BudgetValues& BUDVAL, BudgetNames& BUDNAM, int& NBUDTERM,
                int STEPNUM, int PERNUM, float* BUFF, int IULIST, const float* DELR, const float* DELC, float TPER,
                float TSIM, const float* BOTELEV, const int* BOTIDX, const float* RDPTH, const float* RTTOP,
                const float* RTBOT, const float* HROOT, const std::int32_t* RZL, const SoilTables& soils,
                const std::int32_t* SOILTYP, const LayerConductivity& KH, int NRZETIM, const float* RZETIM, int NRZECEL,
                const std::int32_t* RZECEL, int ICBCFL, int IULPFCB, int IUBCFCB, RootZoneColumns& COLUMNS,
                int* KHMISSING);

}  // namespace vld
