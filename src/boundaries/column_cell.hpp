// The cell of a vertical column that a flux entering the column from above
// goes to (recharge, reservoir leakage).
#pragma once

#include <cstdint>

namespace vld {

// Option 1 takes the cell of layer 1, option 2 the cell of the layer that
// LAYER gives for the column (the caller has checked it is a layer of the
// grid), option 3 the highest cell that is not inactive. The column receives
// nothing when that cell is not active (IBOUND 0 or less); under option 3 a
// specified-head cell met above the first active cell, or no cell that is
// not inactive at all, leaves it without. Returns the 0-based grid index of
// the receiving cell, or -1. IC is the 0-based index of the column in a layer
// of NCR cells, NLAY the number of layers.
inline std::int64_t receiving_cell(int option, const std::int32_t* IBOUND, const std::int32_t* LAYER,
                                   std::int64_t IC, std::int64_t NCR, int NLAY) {
    std::int64_t cell = -1;
    if (option == 1) {
        cell = IC;
    } else if (option == 2) {
        cell = static_cast<std::int64_t>(LAYER[IC] - 1) * NCR + IC;
    } else if (option == 3) {
        for (int K = 1; K <= NLAY; ++K) {
            const std::int64_t c = static_cast<std::int64_t>(K - 1) * NCR + IC;
            if (IBOUND[c] == 0) continue;
            cell = c;
            break;
        }
    }
    return cell >= 0 && IBOUND[cell] > 0 ? cell : -1;
}

}  // namespace vld
