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

// The records of the storage term (as CBCUNIT and ICBCFL ask, in transient
// periods) and its budget row, from the rates in BUFF and their sums.
void write_storage_budget(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, bool transient,
                          const std::int32_t* IBOUND, float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM,
                          int PERNUM, int CBCUNIT, int ICBCFL, const float* BUFF, int IULIST, float TPER, float TSIM,
                          double IN, double OUT);

// The storage term with the package's own rule: RULE.confined(h0, h,
// STOPRIM[n], TLED) is the rate of an active cell of a layer that is not
// convertible, RULE.convertible(n, n2d, K, q, h0, h, TLED) that of an active
// cell of convertible layer K (n2d its place in the layer, q the layer's rank
// among the convertible layers); h0 and h are the heads at the start and the
// end of the step in single precision, TLED = 1/DELT. Rates are positive
// when water leaves storage.
template <class Rule>
void storage_budget(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                    const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, float DELT, int SSFLAG,
                    int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int CBCUNIT, int ICBCFL, float* BUFF,
                    int IULIST, float TPER, float TSIM, const FlowLayers& layers, Rule&& rule) {
    double IN = 0.0, OUT = 0.0;
    if (SSFLAG == 0) {
        const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
        const std::int64_t NIJK = NRC * NUMLAY;
        for (std::int64_t n = 0; n < NIJK; ++n) BUFF[n] = 0.0f;
        const float TLED = 1.0f / DELT;
        int q = 0;
        for (int K = 1; K <= NUMLAY; ++K) {
            const bool convertible = layers.convertible(K);
            if (convertible) ++q;
            const std::int64_t layer = (K - 1) * NRC;
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                const std::int64_t n = layer + n2d;
                if (IBOUND[n] <= 0 || (convertible && layers.soil(n))) continue;
                const float h = static_cast<float>(HNEW[n]);
                const float h0 = HPREV[n];
                const float Q =
                    convertible ? rule.convertible(n, n2d, K, q, h0, h, TLED) : rule.confined(h0, h, STOPRIM[n], TLED);
                BUFF[n] = Q;
                if (Q > 0.0f)
                    IN += Q;
                else if (Q < 0.0f)
                    OUT -= Q;
            }
        }
    }
    write_storage_budget(io, BUDNAM, BUDVAL, NBUDTERM, SSFLAG == 0, IBOUND, DELT, NUMCOL, NUMROW, NUMLAY, STEPNUM,
                         PERNUM, CBCUNIT, ICBCFL, BUFF, IULIST, TPER, TSIM, IN, OUT);
}

// The horizontal face flows of a cell under a scheme other than the
// five-point conductances (the nine-point flows of rotated anisotropy):
// FLOWS(CONTEXT, J, I, K, left, right, back, front) gives the flow of cell
// (J,I,K) across its left face (from column J-1 into the cell), its right
// face (to column J+1), its back face (from row I-1 into the cell) and its
// front face (to row I+1).
struct HorizontalFaceFlows {
    void (*flows)(const void* context, int J, int I, int K, double& left, double& right, double& back, double& front);
    const void* context;
};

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
// lower_head says) and C the conductance of the face; without HORIZONTAL the
// vertical faces 5 and 6 only. Whether a constant-head neighbour counts is
// the caller's decision.
template <class Face>
inline void constant_head_faces(const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int J, int I,
                                int K, const FlowLayers& layers, bool horizontal, Face&& face) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const std::int64_t n = (K - 1) * NRC + n2d;
    const double h = HNEW[n];
    auto dh = [](double h1, double h2) { return static_cast<float>(h1 - h2); };
    if (horizontal) {
        if (J > 1 && IBOUND[n - 1] != 0) face(1, n - 1, dh(h, HNEW[n - 1]), CR[n - 1]);
        if (J < NUMCOL && IBOUND[n + 1] != 0) face(2, n + 1, dh(h, HNEW[n + 1]), CR[n]);
        if (I > 1 && IBOUND[n - NUMCOL] != 0) face(3, n - NUMCOL, dh(h, HNEW[n - NUMCOL]), CC[n - NUMCOL]);
        if (I < NUMROW && IBOUND[n + NUMCOL] != 0) face(4, n + NUMCOL, dh(h, HNEW[n + NUMCOL]), CC[n]);
    }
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

// The listing of block-centred flow, which hydrogeologic-unit flow shares:
// a cell's rate is the sum of its face flows alone.
inline constexpr ConstantHeadListing CONSTANT_HEAD_LISTING_BCF{
    "(1X/1X,A,'   PERIOD',I3,'   STEP',I3)", "(1X,'LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)", -0.0f};

// Constant-head term "   CONSTANT HEAD": the flows between each
// constant-head cell and its active neighbours (and, under CHTOCHFLG, its
// constant-head neighbours, which do not enter the sums). With NINE_POINT
// the flows across the four horizontal faces are its flows.
void constant_head_budget(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                          const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV,
                          const float* BOTELEV, float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                          int CBCUNIT, float* BUFF, int IULIST, int ICBCFL, float TPER, float TSIM, int CHTOCHFLG,
                          const FlowLayers& layers, const ConstantHeadListing& listing,
                          const HorizontalFaceFlows* nine_point = nullptr);

// Cell-by-cell flows across the right (IDIR 1), front (2) or lower (other)
// faces of the whole grid, saved when the unit and ICBCFL ask for them or
// computed when IBDRET is not 0; no budget term. With NINE_POINT the flows
// across right and front faces are its flows, rounded to single precision.
void face_flows(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                int CBCUNIT, float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR,
                int IBDRET, int CHTOCHFLG, const FlowLayers& layers, const HorizontalFaceFlows* nine_point = nullptr);

}  // namespace vld
