// The gage package and the lake package's stream segments behind the
// driver's services.
#include "driver/services.hpp"
#include "surfacewater/gwf1gag5.hpp"
#include "surfacewater/gwf1lak3.hpp"

namespace vld {

void ProductionServices::GWF1LAK3SFR1RPS(Simulation& sim) { vld::GWF1LAK3SFR1RPS(sim); }
void ProductionServices::GWF1GAG5DF(Simulation& sim) { vld::GWF1GAG5DF(sim); }
void ProductionServices::GWF1GAG5ALP(Simulation& sim) { vld::GWF1GAG5ALP(sim); }
void ProductionServices::GWF1GAG5RPP(Simulation& sim) { vld::GWF1GAG5RPP(sim); }
void ProductionServices::GWF1GAG5I(Simulation& sim) { vld::GWF1GAG5I(sim); }

}  // namespace vld
