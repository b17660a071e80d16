/*
 * Forwards each phase to the ordinary block-centred routine with soil_types(sim) added, so soil
 * and ordinary cells share one formulation and one budget.
 */
#include "unsaturated/unz1bcf6.hpp"

#include "context/simulation.hpp"
#include "flow/gwf1bcf6.hpp"
#include "unsaturated/unz1ref1.hpp"

namespace vld {

void UNZ1BCF6FM(Simulation& sim) { GWF1BCF6FM(sim, soil_types(sim)); }
void SUNZ1BCF6S(Simulation& sim) { SGWF1BCF6S(sim, soil_types(sim)); }
void SUNZ1BCF6F(Simulation& sim) { SGWF1BCF6F(sim, soil_types(sim)); }
void SUNZ1BCF6B(Simulation& sim, int IDIR) { SGWF1BCF6B(sim, IDIR, soil_types(sim)); }

}  // namespace vld
