// Block-centred flow with the soil cells of the Richards-equation package:
// the ordinary block-centred formulation and budget routines, given the
// package's soil types. Soil cells keep their full thickness (they never
// dry), take their storage in layers of type 2 and 3 from the
// Richards-equation package instead, and are never taken as partly
// saturated to their top.
#pragma once

namespace vld {

struct Simulation;

void UNZ1BCF6FM(Simulation& sim);
// Storage, constant-head term, and the face flows of direction IDIR.
void SUNZ1BCF6S(Simulation& sim);
void SUNZ1BCF6F(Simulation& sim);
void SUNZ1BCF6B(Simulation& sim, int IDIR);

}  // namespace vld
