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
    GridSpec(int ncol_, int nrow_, int nlay_, float delr_ = 1.0f, float delc_ = 1.0f)
        : numcol(ncol_), numrow(nrow_), numlay(nlay_), delr{delr_}, delc{delc_} {}
    int numcol, numrow, numlay;
    // Column widths and row heights: one value for all, or one each.
    std::vector<float> delr, delc;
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
    sim.NUMCOL = g.numcol;
    sim.NUMROW = g.numrow;
    sim.NUMLAY = g.numlay;
    sim.NUMCELL = g.numcol * g.numrow * g.numlay;
    // Layer K lies between slices BOTIDX(K) - 1 and BOTIDX(K); a confining
    // bed below it takes the next slice.
    sim.NCBED = 0;
    for (int K = 1; K <= g.numlay; ++K) {
        sim.BOTIDX[K] = sim.NCBED + K;
        sim.CBDFLAG[K] = std::find(g.beds.begin(), g.beds.end(), K) != g.beds.end() ? ++sim.NCBED : 0;
    }
    sim.NBOTELEV = g.slices ? *g.slices : sim.NCBED + g.numlay;
    const std::int64_t nrc = static_cast<std::int64_t>(g.numcol) * g.numrow;
    vld::reserve_grid_arrays(sim);
    if (g.multiplier_and_zone_planes) {
        sim.loc.MULTARR = sim.GX.reserve(nrc);
        sim.loc.ZONEARR = sim.IG.reserve(nrc);
    }
    sim.GX.allocate(sim.GX.used());
    sim.GZ.allocate(sim.GZ.used());
    sim.IG.allocate(sim.IG.used());
    const auto size = [](const std::vector<float>& v, int i) {
        return v.size() == 1 ? v[0] : v[static_cast<std::size_t>(i)];
    };
    for (int J = 0; J < g.numcol; ++J) sim.DELR()[J] = size(g.delr, J);
    for (int I = 0; I < g.numrow; ++I) sim.DELC()[I] = size(g.delc, I);
    for (int c = 0; c < sim.NUMCELL; ++c) sim.IBOUND()[c] = 1;
    if (g.top)
        for (int s = 0; s <= sim.NBOTELEV; ++s)
            for (std::int64_t c = 0; c < nrc; ++c) sim.BOTELEV()[s * nrc + c] = *g.top - static_cast<float>(s) * g.dz;
}

}  // namespace vtest
