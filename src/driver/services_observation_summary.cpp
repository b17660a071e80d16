// The observation process's summaries over the estimation iterations behind
// the driver's services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "observations/obs1bas6_summary.hpp"

namespace vld {

// Forwards the summary calls to the vld functions of the observation process, with the Simulation
// as the only carrier of data between them.
void ProductionServices::OBS1BAS6OT(Simulation& sim) { vld::OBS1BAS6OT(sim); }
void ProductionServices::OBS1BAS6OH(Simulation& sim) { vld::OBS1BAS6OH(sim); }
void ProductionServices::OBS1BAS6NC(Simulation& sim) { vld::OBS1BAS6NC(sim); }
void ProductionServices::OBS1BAS6PR1(Simulation& sim) { vld::OBS1BAS6PR1(sim); }
void ProductionServices::OBS1BAS6PR2(Simulation& sim) { vld::OBS1BAS6PR2(sim); }
void ProductionServices::observation_residual_table(Simulation& sim, int type_slot) {
    // The free function has a different name from the member; type_slot goes through unchanged and
    // unchecked.
    vld::observation_sum_of_squares_block(sim, type_slot);
}

}  // namespace vld
