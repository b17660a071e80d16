// Cell addressing shared by the layer-property flow sources.
#pragma once

#include <cstdint>

namespace vld::lpf_cells {

// Offsets (0-based) into arrays stored column fastest, then row, then plane;
// J, I and the plane are 1-based as the system numbers them.
struct Grid {
    int NC, NR, NL;
    std::int64_t NRC;
    Grid(int numcol, int numrow, int numlay) : NC(numcol), NR(numrow), NL(numlay), NRC(std::int64_t{numcol} * numrow) {}
    // Cell (J,I) of plane P (layer, HANI plane, STOSEC plane, ...).
    std::int64_t at(int J, int I, int P) const { return (P - 1) * NRC + std::int64_t{I - 1} * NC + (J - 1); }
    // Cell (J,I) of slice S of BOTELEV, whose slices run from 0.
    std::int64_t slice(int J, int I, int S) const { return S * NRC + std::int64_t{I - 1} * NC + (J - 1); }
};

}  // namespace vld::lpf_cells
