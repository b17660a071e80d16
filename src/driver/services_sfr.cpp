// The streamflow-routing package behind the driver's services.
#include "driver/services.hpp"
#include "surfacewater/gwf1sfr1.hpp"

namespace vld {

void ProductionServices::GWF1SFR1DF(Simulation& sim) { vld::GWF1SFR1DF(sim); }
void ProductionServices::GWF1SFR1ALP(Simulation& sim) { vld::GWF1SFR1ALP(sim); }
void ProductionServices::GWF1SFR1RPP(Simulation& sim) { vld::GWF1SFR1RPP(sim, sim.drv.IPASS); }
void ProductionServices::GWF1SFR1RPS(Simulation& sim) { vld::GWF1SFR1RPS(sim); }
// The parameter lines and their sensitivity flags come from the sensitivity
// process, which is not part of this build: none are listed yet.
void ProductionServices::GWF1SFR1SEN(Simulation& sim) { vld::GWF1SFR1SEN(sim, 0, {}); }
void ProductionServices::GWF1SFR1FM(Simulation& sim) { vld::GWF1SFR1FM(sim); }
void ProductionServices::GWF1SFR1BD(Simulation& sim) { vld::GWF1SFR1BD(sim); }

}  // namespace vld
