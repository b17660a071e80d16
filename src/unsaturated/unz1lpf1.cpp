/*
 * Holds no state: each routine fetches the soil types anew and hands them to its ordinary
 * layer-property counterpart, so the types must be read before the first call.
 */
#include "unsaturated/unz1lpf1.hpp"

#include "context/simulation.hpp"
#include "flow/gwf1lpf1.hpp"
#include "unsaturated/unz1ref1.hpp"

namespace vld {

void UNZ1LPF1SP(Simulation& sim) { GWF1LPF1SP(sim, soil_types(sim)); }
void UNZ1LPF1FM(Simulation& sim) { GWF1LPF1FM(sim, soil_types(sim)); }
void SUNZ1LPF1S(Simulation& sim) { SGWF1LPF1S(sim, soil_types(sim)); }
void SUNZ1LPF1F(Simulation& sim) { SGWF1LPF1F(sim, soil_types(sim)); }
void SUNZ1LPF1B(Simulation& sim, int IDIR) { SGWF1LPF1B(sim, IDIR, soil_types(sim)); }

}  // namespace vld
