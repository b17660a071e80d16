// Richards-equation package: soil cells whose water content follows soil
// characteristic functions, inside the finite-difference equations of
// block-centred or layer-property flow. Its soil types, soil tables and parameters are read
// by the package's formulation and budget, by the soil-cell variants of the
// flow packages and by the packages built on them (ponding, seepage faces,
// soil evaporation, root-zone uptake); they live in the work arrays at the
// locations kept here.
#pragma once

#include <cstdint>

#include "global/budget_types.hpp"

namespace vld {

struct FlowLayers;
struct Simulation;
struct SoilTables;
class Units;

struct Unz1Ref1 {
    // Allocate phase.
    int IUSAT = 0;    // saturation output: 0 none; > 0 text on that unit; < 0 byte stream on -IUSAT
    int NSATTIM = 0;  // entries of the output-time list; <= 0 output at every time step
    int ISATOPT = 0;  // >= 1 saturations; < 1 moisture contents
    int NSOIL = 0;    // soil types
    int NTAB = 0;     // entries of each soil table
    // Read-and-prepare phase.
    int IKRAVG = 1;  // averaging of relative conductivity: 1 geometric, 2 arithmetic, 3 upstream
    // The spacing of the tables in log10 of suction: log10(-HTAB(1)) and
    // the step between entries.
    float LOGHTAB1 = 0.0f;
    float DLOGHTAB = 0.0f;
    // 1 once the first formulation of the pass has taken CVSAV and the pass
    // copies CRSAV, CCSAV; the read-and-prepare phase clears it.
    int CONDSAVED = 0;
    // Segments in RX, then IR.
    struct Locations {
        std::int32_t CVSAV = 1;                          // NUMCELL: CV as the flow package formed it for the pass
        std::int32_t SATTIM = 1;                         // (NSATTIM, 2): stress period, time or minus a step number
        std::int32_t HTAB = 1;                           // NTAB pressure heads, HTAB(1) nearest zero
        std::int32_t KRTAB = 1, SATTAB = 1, CAPTAB = 1;  // (NTAB, NSOIL) each
        std::int32_t SOILPA = 1, SOILPB = 1;             // (NSOIL, 2): column 1 conductivity pair, 2 retention pair
        std::int32_t SATRES = 1, POROS = 1;              // NSOIL each
        std::int32_t KRCELL = 1;    // NUMCELL: relative conductivity of each cell in the last formulation
        std::int32_t SOLDCELL = 1;  // NUMCELL: saturation of each soil cell at the start of the step
        // CR and CC of the pass, one plane per layer whose conductances do not
        // depend on head (LAYHDEP not positive), in layer order.
        std::int32_t CRSAV = 1, CCSAV = 1;
        std::int32_t KRSLOPE = 1, SATSLOPE = 1, CAPSLOPE = 1;  // (NTAB, NSOIL) each: slopes of the tables
        std::int32_t SOILTYP = 1;  // IR, NUMCELL: soil type of each cell, 0 for an ordinary cell
        std::int32_t ISC = 1;      // IR, NSOIL: form flag of each soil
    } loc;
};

// --- phase routines -------------------------------------------------------------

void UNZ1REF1AL(Simulation& sim);
void UNZ1REF1RP(Simulation& sim);
// After the flow package's formulation in every outer iteration: the
// unsaturated storage of soil cells and the relative conductivity of their
// faces.
void UNZ1REF1FM(Simulation& sim);
// Last of the budget routines of a time step: "   SOIL MOISTURE" and
// "   UNSAT STORAGE", their cell-by-cell records and the saturation output.
void UNZ1REF1BD(Simulation& sim);

// The soil type of every cell (IR), for the flow packages that honour the
// soil cells.
const std::int32_t* soil_types(Simulation& sim);
// The primary storage capacity per cell of the flow package the soil cells
// live in: block-centred flow's when it takes part, else layer-property
// flow's; null when that package reserves none (every period steady).
const float* soil_primary_storage(Simulation& sim);
// The layers of that flow package as its formulation sees them, with the
// soil cells.
FlowLayers soil_flow_layers(Simulation& sim);

// --- the routines with their arguments ---------------------------------------------

// The formulation of one outer iteration. STOPRIM is the flow package's
// primary storage capacity per cell, or null when the run has none (every
// period steady). On the first call of a pass (CONDSAVED 0) CV is copied to
// CVSAV and, in the layers whose LAYHDEP is not positive (the flow package
// does not form their CR and CC afresh), CR and CC to CRSAV and CCSAV (one
// plane per such layer); the relative conductivities of every call scale
// those copies, so they never compound. KRCELL receives the relative
// conductivity of every cell (1 for a cell without soil); SOLDCELL holds the
// start-of-step saturations, taken at the first iteration of a solve
// (ITERNUM 1 or less) and on the first call of a pass, while HPREV cannot
// change. With the flow package's LAYERS, a face below a soil cell across
// which that package took the flow to the top of a partly saturated cell
// below (its vertical-flow correction, formed with the conductance it found)
// has that correction formed again with the conductance set here, so that
// both equations of the face and the budget see one flow.
void UNZ1REF1FM(Units& io, const std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY, const double* HNEW,
                const float* BOTELEV, const int* BOTIDX, float* CVSAV, float* CV, int IKRAVG, float* CC, float* CR,
                const SoilTables& soils, const std::int32_t* SOILTYP, float DELT, const float* HPREV,
                const float* STOPRIM, const float* DELR, const float* DELC, float* HEADCOEF, float* RIGHTSIDE,
                int STEPNUM, int PERNUM, int ITERNUM, int IULIST, int& CONDSAVED, float* CRSAV, float* CCSAV,
                const int* LAYHDEP, float* KRCELL, float* SOLDCELL, const FlowLayers* LAYERS = nullptr);

// The budget of a time step. The cell-by-cell records go to IULPFCB when it
// is positive, else to IUBCFCB. BUFF receives the saturation output, then
// each rate array in turn.
void UNZ1REF1BD(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* BOTELEV, const int* BOTIDX,
                const float* SATTIM, int NUMCOL, int NUMROW, int NUMLAY, int IUSAT, int NSATTIM, int ISATOPT,
                int STEPNUM, int PERNUM, const float* DELR, const float* DELC, float TPER, float TSIM, int& NBUDTERM,
                BudgetValues& BUDVAL, BudgetNames& BUDNAM, float DELT, const float* HPREV, int ICBCFL, int IULPFCB,
                int IUBCFCB, const SoilTables& soils, const std::int32_t* SOILTYP, const float* STOPRIM, float* BUFF,
                int IULIST);

}  // namespace vld
