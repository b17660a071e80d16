// The final regression output of the estimation process behind the
// driver's services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "estimation/pes1bas6_final.hpp"

namespace vld {

void ProductionServices::PES1BAS6OT(Simulation& sim) { vld::PES1BAS6OT(sim); }

}  // namespace vld
