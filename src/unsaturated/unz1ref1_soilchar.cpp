#include "unsaturated/unz1ref1_soilchar.hpp"

#include <cmath>

namespace vld {

namespace {

// Powers and logarithms of single-precision operands, in single precision.
inline float pw(float x, float y) { return std::pow(x, y); }
inline float ln(float x) { return std::log(x); }

}  // namespace

float SUNZ1REF1PS(float SE, float P1, float P2, std::int32_t ISC) {
    if (ISC > 0) {
        const float m = 1.0f - 1.0f / P2;
        return -(1.0f / P1) * pw(1.0f / pw(SE, 1.0f / m) - 1.0f, 1.0f / P2);
    }
    if (ISC == -2) return -pw(P1 / SE - P1, 1.0f / P2);
    return -std::exp(pw(P1 / SE - P1, 1.0f / P2));
}

float SUNZ1REF1KP(float H, float P1, float P2, std::int32_t ISC) {
    const float s = -H;
    if (ISC > 0) {
        const float m = 1.0f - 1.0f / P2;
        const float x = pw(P1 * s, P2);
        // A suction so large that (alpha s)^n is beyond the largest number has
        // the limit 0, which the closed form would give as infinity times 0.
        if (!std::isfinite(x)) return 0.0f;
        const float f = 1.0f - pw(P1 * s, P2 - 1.0f) * pw(1.0f + x, -m);
        const float squared = f * f;
        return squared / pw(1.0f + x, m / 2.0f);
    }
    return P1 / (P1 + pw(s, P2));
}

float SUNZ1REF1SP(float H, float SR, float P1, float P2, std::int32_t ISC) {
    const float s = -H;
    if (ISC > 0) {
        const float m = 1.0f - 1.0f / P2;
        return (1.0f - SR) / pw(1.0f + pw(P1 * s, P2), m) + SR;
    }
    const float scaled = (1.0f - SR) * P1;
    if (ISC == -2) return scaled / (P1 + pw(s, P2)) + SR;
    if (!(s > 1.0f)) return 1.0f;
    return scaled / (P1 + pw(ln(s), P2)) + SR;
}

float SUNZ1REF1CP(float H, float THETAR, float PHI, float P1, float P2, std::int32_t ISC) {
    const float s = -H;
    if (ISC > 0) {
        const float m = 1.0f - 1.0f / P2;
        const float se = pw(1.0f / (1.0f + pw(P1 * s, P2)), m);
        const float f = (PHI - THETAR) * ((1.0f / (1.0f - m)) * P1 * m);
        const float se_m = pw(se, 1.0f / m);
        const float g = se_m * f;
        return pw(1.0f - se_m, m) * g;
    }
    const float f = (PHI - THETAR) * P1 * P2;
    if (ISC == -2) {
        const float g = pw(s, P2 - 1.0f) * f;
        const float d = pw(s, P2) + P1;
        // The limit 0 of a suction whose powers are beyond the largest
        // number, which the quotient would give as infinity over infinity.
        if (!std::isfinite(d * d)) return 0.0f;
        return g / (d * d);
    }
    if (!(s > 1.0f)) return 0.0f;
    const float l = ln(s);
    const float g = pw(l, P2 - 1.0f) * f;
    const float d = pw(l, P2) + P1;
    if (!std::isfinite(d * d * s)) return 0.0f;  // the limit 0, as above
    return g / (d * d * s);
}

}  // namespace vld
