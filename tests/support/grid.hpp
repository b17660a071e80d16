// The grid of a small test simulation as the global process leaves it: the
// counts, the slices of BOTELEV with the confining beds numbered as the
// discretization reader numbers them, the grid arrays reserved and
// allocated, the cell sizes, every cell active and, where asked, flat
// elevations. The test worlds of the packages and processes build on it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <vector>

#include "global/glo1bas6.hpp"
#include "global/global_state.hpp"

namespace vtest {

struct GridSpec {
    // NUMCOL x NUMROW x NUMLAY cells, every column DELR wide and every row DELC.
    GridSpec(int columns, int rows, int layers, float column_width = 1.0f, float row_height = 1.0f)
        : NUMCOL(columns), NUMROW(rows), NUMLAY(layers), column_widths{column_width}, row_heights{row_height} {}
    int NUMCOL, NUMROW, NUMLAY;
    // Column widths and row heights: one value for all, or one each.
    std::vector<float> column_widths, row_heights;
    std::vector<int> beds;  // layers with a confining bed below them
    // Slices of BOTELEV below its top; by default one per layer and bed.
    std::optional<int> slices;
    // Flat elevations, slice s at TOP - s DZ; without TOP every slice is 0.
    std::optional<float> top;
    float dz = 1.0f;
    // One plane of multipliers (MULTARR) and of zones (ZONEARR) for the
    // parameter readers, reserved after the grid arrays.
    bool multiplier_and_zone_planes = false;
};

inline void build_grid(vld::GlobalState& sim, const GridSpec& g) {
    sim.NUMCOL = g.NUMCOL;
    sim.NUMROW = g.NUMROW;
    sim.NUMLAY = g.NUMLAY;
    sim.NUMCELL = g.NUMCOL * g.NUMROW * g.NUMLAY;
    // Layer K lies between slices BOTIDX(K) - 1 and BOTIDX(K); a confining
    // bed below it takes the next slice.
    sim.NCBED = 0;
    for (int K = 1; K <= g.NUMLAY; ++K) {
        sim.BOTIDX[K] = sim.NCBED + K;
        sim.CBDFLAG[K] = std::find(g.beds.begin(), g.beds.end(), K) != g.beds.end() ? ++sim.NCBED : 0;
    }
    sim.NBOTELEV = g.slices ? *g.slices : sim.NCBED + g.NUMLAY;
    const std::int64_t NRC = static_cast<std::int64_t>(g.NUMCOL) * g.NUMROW;
    vld::reserve_grid_arrays(sim);
    if (g.multiplier_and_zone_planes) {
        sim.loc.MULTARR = sim.GX.reserve(NRC);
        sim.loc.ZONEARR = sim.IG.reserve(NRC);
    }
    sim.GX.allocate(sim.GX.used());
    sim.GZ.allocate(sim.GZ.used());
    sim.IG.allocate(sim.IG.used());
    const auto size = [](const std::vector<float>& v, int i) {
        return v.size() == 1 ? v[0] : v[static_cast<std::size_t>(i)];
    };
    for (int J = 0; J < g.NUMCOL; ++J) sim.DELR()[J] = size(g.column_widths, J);
    for (int I = 0; I < g.NUMROW; ++I) sim.DELC()[I] = size(g.row_heights, I);
    for (int c = 0; c < sim.NUMCELL; ++c) sim.IBOUND()[c] = 1;
    if (g.top)
        for (int s = 0; s <= sim.NBOTELEV; ++s)
            for (std::int64_t c = 0; c < NRC; ++c) sim.BOTELEV()[s * NRC + c] = *g.top - static_cast<float>(s) * g.dz;
}

}  // namespace vtest
