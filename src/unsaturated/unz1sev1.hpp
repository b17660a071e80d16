// Soil evaporation: water leaves one soil cell of every column by
// evaporation from the land surface, at the rate the soil can deliver: the
// cell's horizontal hydraulic conductivity times its relative conductivity
// at the current pressure head, a surface-resistance factor and the excess
// of its pressure head over an atmospheric pressure head, never negative and
// never more than the column's potential evaporation. The rates enter the
// right-hand side in every outer iteration and the budget as "SOIL
// EVAPORATION"; they go to the package's output file (".SEO") at chosen
// times.
//
// Terms of the cell equations, per column, at its evaporating cell (layer
// SEL) when that is an active soil cell: RIGHTSIDE + E, with E the rate
// above at the head of the iteration (a flow E out of the cell); nothing
// to HEADCOEF. Budget term "SOIL EVAPORATION": OUT only, the sum of E.
#pragma once

#include <array>
#include <cstdint>

#include "global/budget_types.hpp"

namespace vld {

struct Simulation;
struct SoilTables;
struct LayerConductivity;
class Units;

struct Unz1Sev1 {
    int IUSEV = 0;    // output: 0 none; > 0 text on that unit; < 0 byte stream on -IUSEV
    int NSEVTIM = 0;  // entries of the output-time list; <= 0 output at every time step
    int NSEVCEL = 0;  // entries of the output-cell list; <= 0 every column
    float HA = 0.0f;  // atmospheric pressure head
    // Whether each period array (PEV, HA, SRES, SEL) has been read in this
    // pass, so that a period may reuse it.
    std::array<bool, 4> read{};
    // The plane of each layer in the flow package's conductivities (0 none),
    // and the layers without one whose cells were reached (1) and warned of
    // (2).
    std::array<int, 999> KHPLANE{};
    std::array<int, 999> KHMISSING{};
    struct Locations {
        std::int32_t SEVTIM = 1;  // RX (NSEVTIM, 2): stress period, time or minus a step number
        std::int32_t PEV = 1;     // RX, NUMCOL x NUMROW: potential evaporation (volume per time)
        std::int32_t SRES = 1;    // RX, NUMCOL x NUMROW: surface-resistance factor
        std::int32_t SEVCEL = 1;  // IR (NSEVCEL, 2): column, row
        std::int32_t SEL = 1;     // IR, NUMCOL x NUMROW: layer of the evaporating cell
    } loc;
};

// --- phase routines -------------------------------------------------------------

void UNZ1SEV1AL(Simulation& sim);
void UNZ1SEV1RPP(Simulation& sim);  // output times and cells, the output file
void UNZ1SEV1RP(Simulation& sim);   // the arrays of a stress period
void UNZ1SEV1FM(Simulation& sim);
void UNZ1SEV1BD(Simulation& sim);

// --- the routines with their arguments ---------------------------------------------

// The evaporation of the cell of layer SEL(J,I) of every column, added to
// RIGHTSIDE. KH gives the conductivity of each layer; a layer without it is
// marked in KHMISSING when an active soil cell of it is reached.
void UNZ1SEV1FM(const float* PEV, float HA, const float* SRES, const std::int32_t* SEL, const double* HNEW,
                const float* BOTELEV, const int* BOTIDX, float* RIGHTSIDE, const std::int32_t* IBOUND, int NUMCOL,
                int NUMROW, int NUMLAY, const LayerConductivity& KH, const float* DELR, const float* DELC,
                const SoilTables& soils, const std::int32_t* SOILTYP, int* KHMISSING);

// The budget term "SOIL EVAPORATION" of a time step (its rates in BUFF,
// negative for water leaving), its cell-by-cell record and the output file.
void UNZ1SEV1BD(Units& io, int IUSEV, const float* PEV, float HA, const float* SRES, const std::int32_t* SEL,
                const std::int32_t* IBOUND, const double* HNEW, int NUMCOL, int NUMROW, int NUMLAY, float DELT,
                BudgetValues& BUDVAL, BudgetNames& BUDNAM, int& NBUDTERM, int STEPNUM, int PERNUM, float* BUFF,
                int IULIST, float TPER, float TSIM, const float* BOTELEV, const int* BOTIDX, int NSEVTIM,
                const float* SEVTIM, int NSEVCEL, const std::int32_t* SEVCEL, const LayerConductivity& KH,
                const float* DELR, const float* DELC, const SoilTables& soils, const std::int32_t* SOILTYP, int ICBCFL,
                int IULPFCB, int IUBCFCB, int* KHMISSING);

}  // namespace vld
