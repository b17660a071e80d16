#include "unsaturated/unz1bcf6.hpp"

#include "context/simulation.hpp"
#include "flow/gwf1bcf6.hpp"

namespace vld {

namespace {

const std::int32_t* soil_types(Simulation& sim) { return sim.IR.ptr(sim.ref.loc.SOILTYP); }

}  // namespace

void UNZ1BCF6FM(Simulation& sim) { GWF1BCF6FM(sim, soil_types(sim)); }
void SUNZ1BCF6S(Simulation& sim) { SGWF1BCF6S(sim, soil_types(sim)); }
void SUNZ1BCF6F(Simulation& sim) { SGWF1BCF6F(sim, soil_types(sim)); }
void SUNZ1BCF6B(Simulation& sim, int IDIR) { SGWF1BCF6B(sim, IDIR, soil_types(sim)); }

}  // namespace vld
