// Layer-property flow with the soil cells of the Richards-equation package:
// the ordinary layer-property routines, given the package's soil types.
// Parameter substitution, coverage checks and the node check behave as
// without soil cells (the node check SUNZ1LPF1N and the conductance routines
// SUNZ1LPF1HCOND and SUNZ1LPF1VCOND are SGWF1LPF1N, SGWF1LPF1HCOND and
// SGWF1LPF1VCOND given SOILTYP). Soil cells keep the full thickness of their
// cell in the horizontal and vertical conductances (they never dry), take
// no storage from the flow package in convertible layers (the
// Richards-equation package supplies it) and are never taken as partly
// saturated to their top.
#pragma once

namespace vld {

struct Simulation;

// Every pass, after the Richards-equation package has read the soil types.
void UNZ1LPF1SP(Simulation& sim);
// Every outer iteration, before the Richards-equation formulation.
void UNZ1LPF1FM(Simulation& sim);
// Storage, constant-head term, and the face flows of direction IDIR.
void SUNZ1LPF1S(Simulation& sim);
void SUNZ1LPF1F(Simulation& sim);
void SUNZ1LPF1B(Simulation& sim, int IDIR);

}  // namespace vld
