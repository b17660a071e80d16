// The driver's services of the transport link file.
#include "driver/services.hpp"

#include "transportlink/lmt6bas6.hpp"
#include "transportlink/lmt6_writers.hpp"

namespace vld {

// Hands each transport link call of the driver to the free function of the same name in namespace
// vld, with the Simulation as the carrier of all state. The qualifier matters: inside a member,
// the bare name finds the member first, and where the signatures match it would call itself
// without end. The IUNAMF argument of LMT6BAS6 is accepted but not passed on.
void ProductionServices::LMT6BAS6(Simulation& sim, int /*IUNAMF*/) { vld::LMT6BAS6(sim); }
void ProductionServices::LMT6BCF6(Simulation& sim) { vld::LMT6BCF6(sim); }
void ProductionServices::LMT6LPF1(Simulation& sim) { vld::LMT6LPF1(sim); }
void ProductionServices::LMT6HUF2(Simulation& sim) { vld::LMT6HUF2(sim); }
void ProductionServices::LMT6WEL6(Simulation& sim) { vld::LMT6WEL6(sim); }
void ProductionServices::LMT6DRN6(Simulation& sim) { vld::LMT6DRN6(sim); }
void ProductionServices::LMT6RCH6(Simulation& sim) { vld::LMT6RCH6(sim); }
void ProductionServices::LMT6EVT6(Simulation& sim) { vld::LMT6EVT6(sim); }
void ProductionServices::LMT6ETS1(Simulation& sim) { vld::LMT6ETS1(sim); }
void ProductionServices::LMT6RIV6(Simulation& sim) { vld::LMT6RIV6(sim); }
void ProductionServices::LMT6GHB6(Simulation& sim) { vld::LMT6GHB6(sim); }
void ProductionServices::LMT6FHB1(Simulation& sim) { vld::LMT6FHB1(sim); }
void ProductionServices::LMT6DRT1(Simulation& sim) { vld::LMT6DRT1(sim); }

void ProductionServices::LMT6STR6(Simulation& sim) { vld::LMT6STR6(sim); }
void ProductionServices::LMT6RES1(Simulation& sim) { vld::LMT6RES1(sim); }
// Unlike its neighbours this writer also takes the well count and the well table, both fetched
// from sim.mnw at each call.
void ProductionServices::LMT6MNW1(Simulation& sim) { vld::LMT6MNW1(sim, sim.mnw.NWELL2, sim.mnw.table(sim)); }

}  // namespace vld
