// The surface-water routines of this build behind the driver's services.
#include "driver/services.hpp"
#include "surfacewater/gwf1lak3.hpp"

namespace vld {

// Forwards the lake package's calls. At each period start the driver runs GWF1LAK3RPS first, then
// the conductance routine of just one flow package, tested in the order BCF6, LPF, HUF2.
void ProductionServices::GWF1LAK3DF(Simulation& sim) { vld::GWF1LAK3DF(sim); }
void ProductionServices::GWF1LAK3ALP(Simulation& sim) { vld::GWF1LAK3ALP(sim); }
void ProductionServices::GWF1LAK3RPS(Simulation& sim) { vld::GWF1LAK3RPS(sim); }
void ProductionServices::GWF1LAK3BCF6RPS(Simulation& sim) { vld::GWF1LAK3BCF6RPS(sim); }
void ProductionServices::GWF1LAK3LPF1RPS(Simulation& sim) { vld::GWF1LAK3LPF1RPS(sim); }
void ProductionServices::GWF1LAK3AD(Simulation& sim) { vld::GWF1LAK3AD(sim); }
// Recharge budgets with NRCHOP 3 are bracketed by MODE 0 before and 1 after.
void ProductionServices::GWF1LAK3ST(Simulation& sim, int MODE) { vld::GWF1LAK3ST(sim, MODE); }
void ProductionServices::GWF1LAK3FM(Simulation& sim) { vld::GWF1LAK3FM(sim); }
void ProductionServices::GWF1LAK3BD(Simulation& sim) { vld::GWF1LAK3BD(sim); }

}  // namespace vld
