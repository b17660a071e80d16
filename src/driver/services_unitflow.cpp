// The hydrogeologic-unit flow routines behind the driver's services.
#include <vector>

#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "unitflow/gwf1huf2.hpp"

namespace vld {

void ProductionServices::GWF1HUF2ALG(Simulation& sim) { vld::GWF1HUF2ALG(sim); }
void ProductionServices::GWF1HUF2KDEP1ALG(Simulation& sim) { vld::GWF1HUF2KDEP1ALG(sim); }
void ProductionServices::GWF1HUF2RPGD(Simulation& sim) { vld::GWF1HUF2RPGD(sim); }
void ProductionServices::GWF1HUF2KDEP1RPGD(Simulation& sim) { vld::GWF1HUF2KDEP1RPGD(sim); }
void ProductionServices::GWF1HUF2SP(Simulation& sim) { vld::GWF1HUF2SP(sim); }
void ProductionServices::GWF1HUF2AD(Simulation& sim) { vld::GWF1HUF2AD(sim); }
void ProductionServices::GWF1HUF2FM(Simulation& sim) { vld::GWF1HUF2FM(sim); }
void ProductionServices::SGWF1HUF2S(Simulation& sim) { vld::SGWF1HUF2S(sim); }
void ProductionServices::SGWF1HUF2F(Simulation& sim) { vld::SGWF1HUF2F(sim); }
void ProductionServices::SGWF1HUF2B(Simulation& sim, int IDIR) { vld::SGWF1HUF2B(sim, IDIR); }
void ProductionServices::GWF1HUF2OT(Simulation& sim) { vld::GWF1HUF2OT(sim); }

// The lake interfaces from the equivalent conductivities of the units and,
// under a lake cell, the resistance of the units above each node.
void ProductionServices::GWF1LAK3HUF1RPS(Simulation& sim) {
    const Gwf1Huf2& huf = sim.huf;
    const std::size_t n = static_cast<std::size_t>(sim.NUMCELL);
    std::vector<float> above(n);
    unit_resistance_above_nodes(sim, above.data());
    vld::GWF1LAK3HUF1RPS(sim, sim.X.span(huf.HK, sim.NUMCELL), sim.X.span(huf.HKCOL, sim.NUMCELL), above);
}

}  // namespace vld
