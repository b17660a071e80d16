// The sensitivity terms of hydrogeologic-unit flow behind the driver's
// services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "sensitivity/sen1huf2.hpp"
#include "sensitivity/sen1huf2_vd.hpp"

namespace vld {

void ProductionServices::SEN1HUF2FM(Simulation& sim) { vld::SEN1HUF2FM(sim); }
void ProductionServices::SEN1HUF2UN(Simulation& sim) { vld::SEN1HUF2UN(sim); }
void ProductionServices::SEN1HUF2VDFM(Simulation& sim) { vld::SEN1HUF2VDFM(sim); }

}  // namespace vld
