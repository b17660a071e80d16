// How the face conductances of the layer-based flow packages follow the
// saturated thicknesses of their cells.
#include "flow/flow_conductance.hpp"

#include <cmath>

namespace vld {

void face_mean_thickness_derivatives(FaceMean mean, float V1, float V2, double F1, double F2, double Z1, double Z2,
                                     double C, double D1, double D2, double W, double& dZ1, double& dZ2) {
    dZ1 = dZ2 = 0.0;
    if (C == 0.0 || V1 == 0.0f || V2 == 0.0f) return;
    switch (mean) {
        case FaceMean::Harmonic: return;
        case FaceMean::LogConductivity:
            // C = m W (Z1 + Z2) / (D1 + D2) with m free of the thicknesses.
            dZ1 = dZ2 = C / (Z1 + Z2);
            return;
        case FaceMean::ArithmeticTransmissivity:
            // C = (F1 Z1 + F2 Z2) W / (D1 + D2).
            dZ1 = F1 * W / (D1 + D2);
            dZ2 = F2 * W / (D1 + D2);
            return;
        case FaceMean::LogTransmissivity: {
            // C = 2 W m / (D1 + D2), m the logarithmic mean of T1 = F1 Z1 and
            // T2 = F2 Z2, or their arithmetic mean where the ratio the mean was
            // formed from lies within 0.995 .. 1.005.
            double m1 = 0.5, m2 = 0.5;
            const float ratio = V2 / V1;
            if (ratio > 1.005f || ratio < 0.995f) {
                const double r = (F2 * Z2) / (F1 * Z1), L = std::log(r);
                m1 = (r - 1.0 - L) / (L * L);
                m2 = (L - 1.0 + 1.0 / r) / (L * L);
            }
            const double g = 2.0 * W / (D1 + D2);
            dZ1 = g * m1 * F1;
            dZ2 = g * m2 * F2;
            return;
        }
    }
}

}  // namespace vld
