// The observation process behind the driver's services: the framework, the
// head observations and the residual analysis.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_output.hpp"

namespace vld {

void ProductionServices::OBS1BAS6DF(Simulation& sim) { vld::OBS1BAS6DF(sim); }
void ProductionServices::OBS1BAS6AL(Simulation& sim) { vld::OBS1BAS6AL(sim); }
void ProductionServices::OBS1BAS6AC(Simulation& sim) { vld::OBS1BAS6AC(sim); }
void ProductionServices::OBS1BAS6RP(Simulation& sim) { vld::OBS1BAS6RP(sim); }
void ProductionServices::OBS1BAS6CK(Simulation& sim) { vld::OBS1BAS6CK(sim); }
void ProductionServices::OBS1BAS6FM(Simulation& sim) { vld::OBS1BAS6FM(sim); }
void ProductionServices::OBS1BAS6DR(Simulation& sim) { vld::OBS1BAS6DR(sim); }
void ProductionServices::OBS1BAS6IQ(Simulation& sim) { vld::OBS1BAS6IQ(sim); }
void ProductionServices::OBS1BAS6SS(Simulation& sim) { vld::OBS1BAS6SS(sim); }

void ProductionServices::OBS1BAS6RE(Simulation& sim) {
    // The prior information of the estimation process joins the analysis
    // when that process fills a PriorInformation of its arrays here.
    PriorInformation prior;
    prior.NPLIST = sim.drv.NPLIST;
    vld::OBS1BAS6RE(sim.io, sim.obs, observation_arrays(sim), prior, sim.IUGLOB, sim.IULIST, sim.PROCMODE);
}

// The flow-observation and advective-transport types add their routines to
// these four methods.
void ProductionServices::observation_allocate(Simulation& sim, int type_slot) {
    if (type_slot == slot::HOB) vld::OBS1BAS6HAL(sim);
}
void ProductionServices::observation_read(Simulation& sim, int type_slot) {
    if (type_slot == slot::HOB) vld::OBS1BAS6HRP(sim);
}
void ProductionServices::observation_simulate(Simulation& sim, int type_slot) {
    if (type_slot == slot::HOB) vld::OBS1BAS6HFM(sim);
}
void ProductionServices::observation_derivatives(Simulation& sim, int type_slot) {
    if (type_slot == slot::HOB) vld::OBS1BAS6HDR(sim);
}

}  // namespace vld
