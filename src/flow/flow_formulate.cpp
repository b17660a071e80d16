/*
 * Adds storage and vertical-flow corrections to the arrays of the flow equations, HEADCOEF and
 * RIGHTSIDE. Both routines change these arrays in place, so running one twice on the same arrays
 * would count its terms twice. Both depend on the current HNEW through the comparison with the
 * cell top.
 */
#include "flow/flow_formulate.hpp"

namespace vld {

void storage_terms(float* HEADCOEF, float* RIGHTSIDE, const float* HPREV, const float* STOPRIM, const float* STOSEC,
                   const double* HNEW, const std::int32_t* IBOUND, const float* BOTELEV, float DELT, int NUMCOL,
                   int NUMROW, int NUMLAY, const FlowLayers& layers) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    // STOSEC has one plane per convertible layer, in the order of the layers.
    storage_terms(HEADCOEF, RIGHTSIDE, HPREV, STOPRIM, IBOUND, DELT, NUMCOL, NUMROW, NUMLAY, layers,
                  [&](std::int64_t n, std::int64_t n2d, int K, int q, float TLED, float& coef, float& rightside) {
                      const float TP = layers.top(BOTELEV, NRC, K)[n2d];
                      const float RHO1 = TLED * STOPRIM[n];
                      const float RHO2 = TLED * STOSEC[(q - 1) * NRC + n2d];
                      // Start and end heads choose their capacity separately, so a cell can cross
                      // its top within a step. With TP 10, HPREV 12, HNEW 9, RHO1 0.1 and RHO2 5,
                      // coef drops by 5 and rightside by 0.2 + 50.
                      const float SOLD = HPREV[n] > TP ? RHO1 : RHO2;
                      const float SNEW = static_cast<float>(HNEW[n]) > TP ? RHO1 : RHO2;
                      coef -= SNEW;
                      rightside = rightside - SOLD * (HPREV[n] - TP) - SNEW * TP;
                  });
}

void vertical_flow_correction(float* RIGHTSIDE, const double* HNEW, const std::int32_t* IBOUND, const float* CV,
                              const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, const FlowLayers& layers) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for (int K = 1; K <= NUMLAY; ++K) {
        const std::int64_t layer = (K - 1) * NRC;
        // Here the cell is the lower one of the pair, so the conductance is that stored with the
        // cell above.
        if (K > 1 && layers.convertible(K)) {
            const float* top = layers.top(BOTELEV, NRC, K);
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                const std::int64_t n = layer + n2d;
                if (IBOUND[n] <= 0 || layers.soil(n)) continue;
                const float H = static_cast<float>(HNEW[n]);
                const float TP = top[n2d];
                if (H < TP) RIGHTSIDE[n] += (TP - H) * CV[n - NRC];
            }
        }
        // Now the cell is the upper one, with the opposite sign. For heads 50 and 30, top 40 and
        // CV 2, RIGHTSIDE drops by 20, the excess of 40 over the limited flow of 20.
        if (K < NUMLAY && layers.convertible(K + 1)) {
            const float* top_below = layers.top(BOTELEV, NRC, K + 1);
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                const std::int64_t n = layer + n2d;
                if (IBOUND[n] <= 0 || layers.soil(n + NRC)) continue;
                const float H = static_cast<float>(HNEW[n + NRC]);
                const float TP = top_below[n2d];
                if (H < TP) RIGHTSIDE[n] -= (TP - H) * CV[n];
            }
        }
    }
}

}  // namespace vld
