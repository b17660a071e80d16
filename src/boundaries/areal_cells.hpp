// The cell of a vertical column that an areal stress (recharge,
// evapotranspiration) reaches under the package's layer option.
#pragma once

#include <cstdint>

namespace vld {

// The 0-based grid index of the cell that column IC (0-based within a layer
// of NRC cells) gives an areal stress under layer option OPTION: 1 the top
// layer, 2 the layer LAYER_INDEX[IC], 3 the first cell from the top whose
// IBOUND is not 0. -1 when that cell is not active (IBOUND <= 0), so that a
// column whose first cell that is not inactive holds a specified head, or
// whose cells are all inactive, takes nothing; also -1 for a layer index
// outside the grid and for an unknown option.
inline std::int64_t areal_stress_cell(int OPTION, const std::int32_t* LAYER_INDEX, const std::int32_t* IBOUND,
                                      std::int64_t IC, std::int64_t NRC, int NLAY) {
    std::int64_t cell = -1;
    switch (OPTION) {
        case 1: cell = IC; break;
        case 2: {
            const std::int32_t K = LAYER_INDEX[IC];
            if (K >= 1 && K <= NLAY) cell = static_cast<std::int64_t>(K - 1) * NRC + IC;
            break;
        }
        case 3:
            for (int K = 1; K <= NLAY; ++K) {
                const std::int64_t c = static_cast<std::int64_t>(K - 1) * NRC + IC;
                if (IBOUND[c] == 0) continue;
                cell = c;
                break;
            }
            break;
        default: break;
    }
    return cell >= 0 && IBOUND[cell] > 0 ? cell : -1;
}

}  // namespace vld
