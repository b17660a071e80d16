// The internal-flow terms of the volumetric budget that block-centred and
// layer-property flow compute alike: storage, flow to and from constant-head
// cells, and the cell-by-cell flows across the cell faces. Each package's
// budget routines pass their layers and their listing formats.
//
// Per-cell flows are single precision; a head difference is formed from the
// double-precision heads and rounded to single precision before it meets a
// conductance; the inflow and outflow sums run in double precision and are
// stored in single precision once.
#pragma once

#include <cstdint>
#include <string_view>

#include "flow/flow_layers.hpp"
#include "global/budget_types.hpp"

namespace vld {

class Units;

// Storage term "         STORAGE" of a time step (zero in steady periods);
// CBCUNIT is the package's cell-by-cell unit. Soil cells of convertible
// layers hold 0: their storage is the Richards-equation package's.
void storage_budget(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                    const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV,
                    const float* STOSEC, float DELT, int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM,
                    int PERNUM, int CBCUNIT, int ICBCFL, float* BUFF, int IULIST, float TPER, float TSIM,
                    const FlowLayers& layers);

// How a package lists the flows of its constant-head cells when its
// cell-by-cell unit is negative.
struct ConstantHeadListing {
    std::string_view heading;  // format of the heading: label, stress period, time step
    std::string_view line;     // format of a cell's line: layer, row, column, rate
    // A cell's rate is this value plus its six face flows in turn: 0.0f, or
    // -0.0f, which adds nothing, so that a cell whose every face flow is
    // -0.0 keeps that sign.
    float rate_origin;
};

// Constant-head term "   CONSTANT HEAD": the flows between each
// constant-head cell and its active neighbours (and, under CHTOCHFLG, its
// constant-head neighbours, which do not enter the sums).
void constant_head_budget(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                          const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV,
                          const float* BOTELEV, float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM,
                          int PERNUM, int CBCUNIT, float* BUFF, int IULIST, int ICBCFL, float TPER, float TSIM,
                          int CHTOCHFLG, const FlowLayers& layers, const ConstantHeadListing& listing);

// Cell-by-cell flows across the right (IDIR 1), front (2) or lower (other)
// faces of the whole grid, saved when the unit and ICBCFL ask for them or
// computed when IBDRET is not 0; no budget term.
void face_flows(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                int CBCUNIT, float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR,
                int IBDRET, int CHTOCHFLG, const FlowLayers& layers);

}  // namespace vld
