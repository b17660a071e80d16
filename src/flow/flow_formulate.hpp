// The terms of the formulate phase that block-centred, layer-property and
// hydrogeologic-unit flow add alike in every outer iteration: storage in
// transient periods and the vertical-flow correction of convertible layers.
// Heads are compared with cell tops in single precision.
#pragma once

#include <cstdint>

#include "flow/flow_layers.hpp"

namespace vld {

// Storage terms for every active cell: primary storage (STOPRIM, a capacity
// per cell) in layers that are not convertible; in convertible layers the
// switch between primary and secondary storage (STOSEC, one plane per
// convertible layer) at the cell top, for the start and the end of the step.
// Soil cells of convertible layers take none.
void storage_terms(float* HEADCOEF, float* RIGHTSIDE, const float* HPREV, const float* STOPRIM, const float* STOSEC,
                   const double* HNEW, const std::int32_t* IBOUND, const float* BOTELEV, float DELT, int NUMCOL,
                   int NUMROW, int NUMLAY, const FlowLayers& layers);

// The same loop with the package's own rule for the cells of convertible
// layers: CONVERTIBLE_CELL(n, n2d, K, q, TLED, HEADCOEF[n], RIGHTSIDE[n]) for
// every active cell n of convertible layer K (n2d the cell's place in its
// layer, q the layer's rank among the convertible layers, TLED = 1/DELT).
// Cells of the other layers get primary storage from STOPRIM.
template <class ConvertibleCell>
void storage_terms(float* HEADCOEF, float* RIGHTSIDE, const float* HPREV, const float* STOPRIM,
                   const std::int32_t* IBOUND, float DELT, int NUMCOL, int NUMROW, int NUMLAY, const FlowLayers& layers,
                   ConvertibleCell&& convertible_cell) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const float TLED = 1.0f / DELT;
    int q = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        const std::int64_t layer = (K - 1) * NRC;
        if (!layers.convertible(K)) {
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                const std::int64_t n = layer + n2d;
                if (IBOUND[n] <= 0) continue;
                const float RHO = TLED * STOPRIM[n];
                HEADCOEF[n] -= RHO;
                RIGHTSIDE[n] -= RHO * HPREV[n];
            }
            continue;
        }
        ++q;
        for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
            const std::int64_t n = layer + n2d;
            if (IBOUND[n] <= 0 || layers.soil(n)) continue;
            convertible_cell(n, n2d, K, q, TLED, HEADCOEF[n], RIGHTSIDE[n]);
        }
    }
}

// Vertical-flow correction: the flow between an active cell and a cell of a
// convertible layer below the first whose head is below its top does not
// depend on that head; RIGHTSIDE of both cells takes the difference. A soil
// cell below is never corrected for, in either equation.
void vertical_flow_correction(float* RIGHTSIDE, const double* HNEW, const std::int32_t* IBOUND, const float* CV,
                              const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, const FlowLayers& layers);

}  // namespace vld
