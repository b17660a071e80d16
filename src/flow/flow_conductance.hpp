// The interblock conductance that layer-property and hydrogeologic-unit flow
// form alike: two half-cells in series, each with its own transmissivity;
// and how the conductances of the averaging methods of the layer-based flow
// packages follow the saturated thicknesses of their two cells.
#pragma once

namespace vld {

// The mean a face conductance takes of its two cells: the harmonic mean of
// their transmissivities, their logarithmic mean, the logarithmic mean of
// their conductivities times the arithmetic mean of their saturated
// thicknesses, or the arithmetic mean of their transmissivities.
enum class FaceMean { Harmonic, LogTransmissivity, LogConductivity, ArithmeticTransmissivity };

// The derivatives dZ1, dZ2 of the conductance C of a face under a mean other
// than the harmonic one with respect to the saturated thicknesses Z1, Z2 of
// its cells. F is a cell's conductivity (times the anisotropy the face
// takes), so that its transmissivity is F Z; V1 and V2 are the
// single-precision values the face's mean was formed from (their ratio
// chooses the arithmetic branch of the logarithmic mean as the flow package
// chose it); D1 and D2 the cell widths along the flow and W the face width,
// C = W x (interblock transmissivity) / ((D1 + D2) / 2). Both are 0 for the
// harmonic mean, whose derivative the callers form, and where C or a value
// is 0.
void face_mean_thickness_derivatives(FaceMean mean, float V1, float V2, double F1, double F2, double Z1, double Z2,
                                     double C, double D1, double D2, double W, double& dZ1, double& dZ2);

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
