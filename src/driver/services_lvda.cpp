// The rotated-anisotropy routines of hydrogeologic-unit flow behind the
// driver's services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "unitflow/gwf1huf2.hpp"

namespace vld {

void ProductionServices::GWF1HUF2LVDA1ALG(Simulation& sim) { vld::GWF1HUF2LVDA1ALG(sim); }
void ProductionServices::GWF1HUF2LVDA1RPGD(Simulation& sim) { vld::GWF1HUF2LVDA1RPGD(sim); }

}  // namespace vld
