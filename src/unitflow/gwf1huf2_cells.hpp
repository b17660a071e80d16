// One column of the grid as the unit-flow routines see it: the layer
// elevations, saturated tops and nodes at a cell (J,I).
#pragma once

#include <cstdint>

#include "unitflow/gwf1huf2.hpp"

namespace vld::huf_cells {

struct Column {
    const float* BOTELEV;
    const double* HNEW;
    const std::int32_t* IBOUND;
    std::int64_t NRC;
    std::int64_t c;  // the cell's place in a layer
    const HufTables& T;

    Column(const float* botelev, const double* hnew, const std::int32_t* ibound, int NUMCOL, int NUMROW, int J, int I,
           const HufTables& tables)
        : BOTELEV(botelev),
          HNEW(hnew),
          IBOUND(ibound),
          NRC(std::int64_t{NUMCOL} * NUMROW),
          c(std::int64_t{I - 1} * NUMCOL + (J - 1)),
          T(tables) {}

    std::int64_t n(int K) const { return (K - 1) * NRC + c; }
    bool active(int K) const { return IBOUND[n(K)] != 0; }
    float top(int K) const { return BOTELEV[(T.BOTIDX[K] - 1) * NRC + c]; }
    float bot(int K) const { return BOTELEV[T.BOTIDX[K] * NRC + c]; }
    bool convertible(int K) const { return T.LTHUF[K] != 0; }
    // The top, or the head when the layer is convertible and the head is
    // below the top.
    float saturated_top(int K) const {
        const float t = top(K);
        const double h = HNEW[n(K)];
        return convertible(K) && h < t ? static_cast<float>(h) : t;
    }
    // The node of layer K: the middle of its saturated part.
    float node(int K) const { return 0.5f * (saturated_top(K) + bot(K)); }
    // The lower node of layer K: the node of layer K+1 without head clipping,
    // or the middle of the confining bed below layer K.
    float lower_node(int K) const { return 0.5f * (bot(K) + BOTELEV[(T.BOTIDX[K] + 1) * NRC + c]); }
};

// The depth-decay multiplier of the piece TOP..BOT of a unit with decay
// coefficient GAMMA under ground surface GS, as the property pass takes it:
// 1 without decay.
inline float decay_multiplier(float GAMMA, float TOP, float BOT, float GS) {
    if (GAMMA == 0.0f) return 1.0f;
    float m = 1.0f;
    SGWF1HUF2KDEP(GAMMA, TOP, BOT, GS, m);
    return m;
}

}  // namespace vld::huf_cells
