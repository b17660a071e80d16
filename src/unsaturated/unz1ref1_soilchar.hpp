// Soil characteristic functions of the Richards-equation package: pressure
// head from effective saturation, relative hydraulic conductivity, water
// saturation and specific moisture capacity from pressure head.
//
// The form flag ISC selects the closed form: a positive flag the van
// Genuchten-Mualem model (P1 = alpha, P2 = n, m = 1 - 1/n), -2 the Haverkamp
// model (P1 = A, P2 = B) and -3 the Haverkamp model in the natural logarithm
// of suction. The conductivity function takes the soil's conductivity pair,
// the other three its retention pair. Pressure heads are negative (suction
// s = -h > 0); everything is single precision and nothing is kept between
// calls.
#pragma once

#include <cstdint>

namespace vld {

// Pressure head h (< 0) of effective saturation SE (0 < SE <= 1).
float SUNZ1REF1PS(float SE, float P1, float P2, std::int32_t ISC);
// Relative hydraulic conductivity at pressure head H; every negative flag
// takes the Haverkamp form A/(A + s^B) on the suction itself.
float SUNZ1REF1KP(float H, float P1, float P2, std::int32_t ISC);
// Water saturation at pressure head H with residual saturation SR. In the
// logarithmic form a suction of 1 or less has no logarithm to raise to a
// power: the soil is saturated there.
float SUNZ1REF1SP(float H, float SR, float P1, float P2, std::int32_t ISC);
// Specific moisture capacity d(theta)/dh (> 0) at pressure head H with
// residual moisture content THETAR and porosity PHI: the porosity times the
// derivative of the saturation function (0 where that is saturated).
float SUNZ1REF1CP(float H, float THETAR, float PHI, float P1, float P2, std::int32_t ISC);

}  // namespace vld
