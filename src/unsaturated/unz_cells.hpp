// What the surface and soil-water packages of the variably saturated flow
// process (ponding, seepage faces, soil evaporation, root-zone uptake) share
// about the cells of the grid: where a cell's top and bottom lie, the flow
// between a fixed-head cell and its neighbours, and the horizontal hydraulic
// conductivity of a cell as the active flow package holds it.
#pragma once

#include <cstdint>
#include <string_view>

namespace vld {

struct Simulation;
class Units;

// The top and bottom planes of layer K in BOTELEV (NRC values each; the top
// of a layer below a confining bed is the bed's bottom).
inline const float* layer_top(const float* BOTELEV, const int* BOTIDX, std::int64_t NRC, int K) {
    return BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1] - 1) * NRC;
}
inline const float* layer_bottom(const float* BOTELEV, const int* BOTIDX, std::int64_t NRC, int K) {
    return BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1]) * NRC;
}

// The flow out of cell (J,I,K) to its neighbours, in the order left, right,
// behind, in front, above and below: for each face the head difference of
// the two cells, rounded to single precision, times the face conductance
// (CR, CC or CV), summed in single precision; positive for water leaving the
// cell. A neighbour outside the grid or inactive adds nothing; a variable-head
// neighbour (IBOUND > 0) always counts, a fixed-head one (IBOUND < 0) only
// with TO_FIXED_HEADS.
float cell_face_outflow(const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                        const float* CV, int NUMCOL, int NUMROW, int NUMLAY, int J, int I, int K, bool TO_FIXED_HEADS);

// The horizontal hydraulic conductivity of the cells of each layer in the
// flow package's array KH: layer K in plane KHPLANE[K-1] of NRC values, or,
// where KHPLANE[K-1] is 0, nowhere: block-centred flow keeps conductivities
// only for its layers of type 1 and 3, in layer order. Without a value a
// cell's conductivity is 0, and the routines that need it mark the layer in
// KHMISSING (1) when they reach an active cell of it.
struct LayerConductivity {
    const float* KH = nullptr;
    const int* KHPLANE = nullptr;
    std::int64_t NRC = 0;
    float at(int K, std::int64_t n2d) const {
        const int plane = KHPLANE[K - 1];
        return plane > 0 ? KH[static_cast<std::int64_t>(plane - 1) * NRC + n2d] : 0.0f;
    }
    bool exists(int K) const { return KHPLANE[K - 1] > 0; }
};

// KHPLANE of the simulation's flow package: block-centred flow when it is
// active, else layer-property flow (every layer its own plane of HK). A layer
// of NUMLAY entries (at most 999).
void conductivity_planes(Simulation& sim, int* KHPLANE);
// The conductivity array that goes with those planes: BCFHY or HK.
const float* conductivity_array(Simulation& sim);

// One warning line for every layer that KHMISSING marks 1 (marked 2 after
// it): its cells take no WHAT.
void warn_layers_without_conductivity(Units& io, int out_unit, int NUMLAY, int* KHMISSING, std::string_view package,
                                      std::string_view what);

}  // namespace vld
