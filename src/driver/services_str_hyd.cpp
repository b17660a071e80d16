// The driver's services of the stream and hydrograph packages.
#include "driver/services.hpp"
#include "surfacewater/gwf1hyd1.hpp"
#include "surfacewater/gwf1str6.hpp"

namespace vld {

// Forwards the stream and hydrograph calls to their vld functions. In period 1 the driver calls
// GWF1HYD1STR6RPS after the period's stream input and before the first GWF1HYD1OT.
void ProductionServices::GWF1STR6ALP(Simulation& sim) { vld::GWF1STR6ALP(sim); }
void ProductionServices::GWF1STR6RPPD(Simulation& sim) { vld::GWF1STR6RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1STR6RPSS(Simulation& sim) { vld::GWF1STR6RPSS(sim); }
void ProductionServices::GWF1STR6FM(Simulation& sim) { vld::GWF1STR6FM(sim); }
void ProductionServices::GWF1STR6BD(Simulation& sim) { vld::GWF1STR6BD(sim); }

void ProductionServices::GWF1HYD1ALP(Simulation& sim) { vld::GWF1HYD1ALP(sim); }
void ProductionServices::GWF1HYD1RPP(Simulation& sim) { vld::GWF1HYD1RPP(sim); }
void ProductionServices::GWF1HYD1IBS2RPP(Simulation& sim) { vld::GWF1HYD1IBS2RPP(sim); }
void ProductionServices::GWF1HYD1STR6RPS(Simulation& sim) { vld::GWF1HYD1STR6RPS(sim); }
// The caller supplies the time: stress_periods passes 0.0f once in period 1, and step_budgets
// passes sim.TSIM after each step.
void ProductionServices::GWF1HYD1OT(Simulation& sim, float time) { vld::GWF1HYD1OT(sim, time); }

}  // namespace vld
