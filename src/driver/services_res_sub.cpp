// The driver's services of the reservoir and subsidence packages.
#include "boundaries/gwf1res1.hpp"
#include "boundaries/gwf1sub1.hpp"
#include "driver/services.hpp"

namespace vld {

// Forwards the reservoir and subsidence calls to their vld functions. The driver reads reservoir
// input once per period and runs AD once per step, before the solve; the budget calls follow the
// solve.
void ProductionServices::GWF1RES1ALP(Simulation& sim) { vld::GWF1RES1ALP(sim); }
void ProductionServices::GWF1RES1RPS(Simulation& sim) { vld::GWF1RES1RPS(sim); }
void ProductionServices::GWF1RES1AD(Simulation& sim) { vld::GWF1RES1AD(sim); }
void ProductionServices::GWF1RES1FM(Simulation& sim) { vld::GWF1RES1FM(sim); }
void ProductionServices::GWF1RES1BD(Simulation& sim) { vld::GWF1RES1BD(sim); }

void ProductionServices::GWF1SUB1ALP(Simulation& sim) { vld::GWF1SUB1ALP(sim); }
void ProductionServices::GWF1SUB1RPP(Simulation& sim) { vld::GWF1SUB1RPP(sim); }
void ProductionServices::GWF1SUB1ST(Simulation& sim) { vld::GWF1SUB1ST(sim); }
void ProductionServices::GWF1SUB1FM(Simulation& sim) { vld::GWF1SUB1FM(sim); }
void ProductionServices::GWF1SUB1BD(Simulation& sim) { vld::GWF1SUB1BD(sim); }
void ProductionServices::GWF1SUB1OT(Simulation& sim) { vld::GWF1SUB1OT(sim); }
// end_simulation calls this before anything else, while the files are still open.
void ProductionServices::GWF1SUB1SV(Simulation& sim) { vld::GWF1SUB1SV(sim); }
// Called only in batch runs, after CLOSEFILES, so nothing may use the package's storage between
// this call and the next simulation.
void ProductionServices::GWF1SUB1DA(Simulation& sim) { vld::GWF1SUB1DA(sim); }

}  // namespace vld
