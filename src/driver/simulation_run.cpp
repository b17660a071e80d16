// One simulation, from the opened name file to its end.
#include "driver/phases.hpp"
#include "driver/vldn.hpp"

namespace vld {

void simulate(Simulation& sim, DriverServices& svc) {
    global_phases(sim, svc);
    estimation_passes(sim, svc);
    end_simulation(sim, svc);
}

void run_simulation(Simulation& sim) {
    ProductionServices svc;
    simulate(sim, svc);
}

}  // namespace vld
