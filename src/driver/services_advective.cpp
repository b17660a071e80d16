// The advective-transport observations behind the driver's services (their
// allocate and read phases go through observation_allocate and
// observation_read).
#include "advective/obs1adv2.hpp"
#include "context/simulation.hpp"
#include "driver/services.hpp"

namespace vld {

void ProductionServices::OBS1ADV2P(Simulation& sim, int ISENPOS) { vld::OBS1ADV2P(sim, ISENPOS); }

}  // namespace vld
