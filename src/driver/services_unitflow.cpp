// The hydrogeologic-unit flow routines behind the driver's services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "unitflow/gwf1huf2.hpp"

namespace vld {

void ProductionServices::GWF1HUF2ALG(Simulation& sim) { vld::GWF1HUF2ALG(sim); }
void ProductionServices::GWF1HUF2KDEP1ALG(Simulation& sim) { vld::GWF1HUF2KDEP1ALG(sim); }
void ProductionServices::GWF1HUF2RPGD(Simulation& sim) { vld::GWF1HUF2RPGD(sim); }
void ProductionServices::GWF1HUF2KDEP1RPGD(Simulation& sim) { vld::GWF1HUF2KDEP1RPGD(sim); }
void ProductionServices::GWF1HUF2SP(Simulation& sim) { vld::GWF1HUF2SP(sim); }
void ProductionServices::GWF1HUF2AD(Simulation& sim) { vld::GWF1HUF2AD(sim); }
void ProductionServices::GWF1HUF2FM(Simulation& sim) { vld::GWF1HUF2FM(sim); }
void ProductionServices::SGWF1HUF2S(Simulation& sim) { vld::SGWF1HUF2S(sim); }
void ProductionServices::SGWF1HUF2F(Simulation& sim) { vld::SGWF1HUF2F(sim); }
void ProductionServices::SGWF1HUF2B(Simulation& sim, int IDIR) { vld::SGWF1HUF2B(sim, IDIR); }
void ProductionServices::GWF1HUF2OT(Simulation& sim) { vld::GWF1HUF2OT(sim); }

}  // namespace vld
