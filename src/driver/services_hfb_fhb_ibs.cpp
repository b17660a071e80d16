// The driver's services of the horizontal-flow barrier, specified-flow and
// specified-head, and interbed storage packages.
#include "boundaries/gwf1fhb1.hpp"
#include "boundaries/gwf1hfb6.hpp"
#include "boundaries/gwf1ibs6.hpp"
#include "driver/services.hpp"

namespace vld {

// Routes the driver's calls for three packages to the free functions in vld, without checking that
// the package is active or that an earlier phase has run; both are up to the caller.
void ProductionServices::GWF1FHB1ALP(Simulation& sim) { vld::GWF1FHB1ALP(sim); }
void ProductionServices::GWF1FHB1RPP(Simulation& sim) { vld::GWF1FHB1RPP(sim); }
void ProductionServices::GWF1FHB1AD(Simulation& sim) { vld::GWF1FHB1AD(sim); }
void ProductionServices::GWF1FHB1FM(Simulation& sim) { vld::GWF1FHB1FM(sim); }
void ProductionServices::GWF1FHB1BD(Simulation& sim) { vld::GWF1FHB1BD(sim); }

void ProductionServices::GWF1HFB6ALP(Simulation& sim) { vld::GWF1HFB6ALP(sim); }
// The one routine here that needs a second argument, the pass held in sim.drv.IPASS when the call
// is made. Without vld:: this would not compile, since name lookup stops at the one-parameter
// member.
void ProductionServices::GWF1HFB6RPPA(Simulation& sim) { vld::GWF1HFB6RPPA(sim, sim.drv.IPASS); }
void ProductionServices::GWF1HFB6FM(Simulation& sim) { vld::GWF1HFB6FM(sim); }

void ProductionServices::GWF1IBS6ALP(Simulation& sim) { vld::GWF1IBS6ALP(sim); }
void ProductionServices::GWF1IBS6RPP(Simulation& sim) { vld::GWF1IBS6RPP(sim); }
void ProductionServices::GWF1IBS6ST(Simulation& sim) { vld::GWF1IBS6ST(sim); }
void ProductionServices::GWF1IBS6FM(Simulation& sim) { vld::GWF1IBS6FM(sim); }
void ProductionServices::GWF1IBS6BD(Simulation& sim) { vld::GWF1IBS6BD(sim); }
void ProductionServices::GWF1IBS6OT(Simulation& sim) { vld::GWF1IBS6OT(sim); }

}  // namespace vld
