// The layers of an internal-flow package (block-centred or layer-property
// flow) as the routines the packages share see them.
#pragma once

#include <cstdint>

namespace vld {

// The package's code of each layer, the package's rule that tells from a
// code whether the layer is convertible (a cell whose head lies below its top
// takes its storage and its vertical flows from the top), and where each
// layer lies in BOTELEV.
//
// Soil cells, those whose SOILTYP is not 0 when the Richards-equation
// package takes part, are a mask on the same routines: a soil cell of a
// convertible layer takes no storage term from the flow package (the
// Richards-equation package supplies it), and a soil cell below its top is
// never taken as partly saturated: the flow across its upper face follows
// its own head, in both equations of the face and in the budgets. Without
// the mask (SOILTYP null) there are no soil cells.
struct FlowLayers {
    const int* codes;                       // layer K at codes[K - 1]
    bool (*convertible_code)(int);          // the package's rule
    const int* BOTIDX;                      // bottom slice of layer K at BOTIDX[K - 1]; its top is the slice before
    const std::int32_t* SOILTYP = nullptr;  // soil type of each cell in cell order, or null

    bool convertible(int K) const { return convertible_code(codes[K - 1]); }
    // Whether cell n (0-based, cell order) is a soil cell.
    bool soil(std::int64_t n) const { return SOILTYP != nullptr && SOILTYP[n] != 0; }
    // The top of layer K: a plane of NRC values in BOTELEV.
    const float* top(const float* BOTELEV, std::int64_t NRC, int K) const {
        return BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1] - 1) * NRC;
    }
};

}  // namespace vld
