// The sensitivity terms of hydrogeologic-unit flow behind the driver's
// services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "sensitivity/sen1huf2.hpp"

namespace vld {

void ProductionServices::SEN1HUF2FM(Simulation& sim) { vld::SEN1HUF2FM(sim); }
void ProductionServices::SEN1HUF2UN(Simulation& sim) { vld::SEN1HUF2UN(sim); }

}  // namespace vld
