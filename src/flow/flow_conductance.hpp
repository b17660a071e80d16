// The interblock conductance that layer-property and hydrogeologic-unit flow
// form alike: two half-cells in series, each with its own transmissivity.
#pragma once

namespace vld {

// Conductance across one face between a cell of transmissivity T1 and width
// W1 along the flow and its neighbour of T2 and W2; WIDTH is the face's
// extent across the flow. Evaluated in double precision from the single-
// precision operands, left to right as written, and rounded once. A zero on
// either side closes the face, which is what the formula gives wherever it
// is defined.
inline float harmonic_face_conductance(float T1, float T2, float W1, float W2, float WIDTH) {
    if (T1 == 0.0f || T2 == 0.0f) return 0.0f;
    const double a = T1, b = T2, d1 = W1, d2 = W2, wd = WIDTH;
    return static_cast<float>(2.0 * b * a * wd / (a * d2 + b * d1));
}

}  // namespace vld
