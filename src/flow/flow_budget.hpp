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

// Head of the lower cell m of a vertical pair as the flow between the two
// sees it: its top when its layer is convertible, it is not a soil cell and
// its head, rounded to single precision, lies below the top.
inline double lower_head(const double* HNEW, std::int64_t m, bool convertible_below, const float* top_below,
                         const FlowLayers& layers) {
    if (convertible_below && static_cast<float>(HNEW[m]) < *top_below && !layers.soil(m))
        return static_cast<double>(*top_below);
    return HNEW[m];
}

// The faces of constant-head cell (J, I, K) (1-based; n its 0-based index) in
// the order toward the previous and the next column, row and layer: face(k,
// m, dh, C) for each neighbour m inside the grid whose IBOUND is not 0, with
// k the face (1 to 6), dh the head of the cell less that of m rounded to
// single precision (the lower cell of a vertical pair taken at its top as
// lower_head says) and C the conductance of the face. Whether a constant-head
// neighbour counts is the caller's decision.
template <class Face>
inline void constant_head_faces(const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int J,
                                int I, int K, const FlowLayers& layers, Face&& face) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const std::int64_t n = (K - 1) * NRC + n2d;
    const double h = HNEW[n];
    auto dh = [](double h1, double h2) { return static_cast<float>(h1 - h2); };
    if (J > 1 && IBOUND[n - 1] != 0) face(1, n - 1, dh(h, HNEW[n - 1]), CR[n - 1]);
    if (J < NUMCOL && IBOUND[n + 1] != 0) face(2, n + 1, dh(h, HNEW[n + 1]), CR[n]);
    if (I > 1 && IBOUND[n - NUMCOL] != 0) face(3, n - NUMCOL, dh(h, HNEW[n - NUMCOL]), CC[n - NUMCOL]);
    if (I < NUMROW && IBOUND[n + NUMCOL] != 0) face(4, n + NUMCOL, dh(h, HNEW[n + NUMCOL]), CC[n]);
    if (K > 1 && IBOUND[n - NRC] != 0) {
        // This cell is the lower one of the pair with the layer above.
        const double ha = lower_head(HNEW, n, layers.convertible(K), layers.top(BOTELEV, NRC, K) + n2d, layers);
        face(5, n - NRC, dh(ha, HNEW[n - NRC]), CV[n - NRC]);
    }
    if (K < NUMLAY && IBOUND[n + NRC] != 0) {
        const double hb =
            lower_head(HNEW, n + NRC, layers.convertible(K + 1), layers.top(BOTELEV, NRC, K + 1) + n2d, layers);
        face(6, n + NRC, dh(h, hb), CV[n]);
    }
}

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
