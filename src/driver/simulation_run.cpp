// The phase sequence of one simulation.
#include "driver/vldn.hpp"
#include "global/glo1bas6.hpp"

namespace vld {

void run_simulation(Simulation& sim) {
    // Define phase: the name file is read and every file it lists is opened.
    SGLO1BAS6OPEN(sim, sim.run.IUNAMF);
    end_simulation(sim);
}

}  // namespace vld
