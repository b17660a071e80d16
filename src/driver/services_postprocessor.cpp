// The post-processor input files of the estimation process behind the
// driver's services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "estimation/pes1bas6_postproc.hpp"

namespace vld {

void ProductionServices::PES1BAS6RS(Simulation& sim) { vld::PES1BAS6RS(sim); }
void ProductionServices::PES1BAS6BE(Simulation& sim) { vld::PES1BAS6BE(sim); }
void ProductionServices::PES1BAS6YC(Simulation& sim) { vld::PES1BAS6YC(sim); }

}  // namespace vld
