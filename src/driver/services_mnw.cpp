// The driver's services of the multi-node well package.
#include "boundaries/gwf1mnw1.hpp"
#include "driver/services.hpp"

namespace vld {

// Forwards the well package's calls to the vld functions and keeps no state of its own. The driver
// calls RP once per stress period, AD once per time step ahead of the re-solve loop, and BD after
// the solve.
void ProductionServices::GWF1MNW1DF(Simulation& sim) { vld::GWF1MNW1DF(sim); }
void ProductionServices::GWF1MNW1AL(Simulation& sim) { vld::GWF1MNW1AL(sim); }
void ProductionServices::allocate_MNWSITE(Simulation& sim) { vld::allocate_MNWSITE(sim); }
void ProductionServices::GWF1MNW1RP(Simulation& sim) { vld::GWF1MNW1RP(sim); }
void ProductionServices::GWF1MNW1AD(Simulation& sim) { vld::GWF1MNW1AD(sim); }
void ProductionServices::GWF1MNW1FM(Simulation& sim) { vld::GWF1MNW1FM(sim); }
void ProductionServices::GWF1MNW1BD(Simulation& sim) { vld::GWF1MNW1BD(sim); }
void ProductionServices::GWF1MNW1OT(Simulation& sim) { vld::GWF1MNW1OT(sim); }

}  // namespace vld
