// The parameter-estimation process behind the driver's services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "estimation/pes1bas6.hpp"

namespace vld {

// Lets the driver run the parameter-estimation routines through its virtual interface, each body
// handing over the simulation alone. The methods return nothing, so whatever the driver needs
// afterwards must be left in that object. Calls made through DriverServices reach these bodies
// unless a derived class overrides them again.
void ProductionServices::PES1BAS6DF(Simulation& sim) { vld::PES1BAS6DF(sim); }
void ProductionServices::PES1BAS6AL(Simulation& sim) { vld::PES1BAS6AL(sim); }
void ProductionServices::PES1BAS6RP(Simulation& sim) { vld::PES1BAS6RP(sim); }
void ProductionServices::PES1BAS6CK(Simulation& sim) { vld::PES1BAS6CK(sim); }
void ProductionServices::PES1BAS6RW(Simulation& sim) { vld::PES1BAS6RW(sim); }
void ProductionServices::PES1BAS6WB(Simulation& sim) { vld::PES1BAS6WB(sim); }
void ProductionServices::PES1BAS6NC(Simulation& sim) { vld::PES1BAS6NC(sim); }
void ProductionServices::PES1BAS6ER(Simulation& sim) { vld::PES1BAS6ER(sim); }
void ProductionServices::PES1GAU1AP(Simulation& sim) { vld::PES1GAU1AP(sim); }
void ProductionServices::PES1BAS6FO(Simulation& sim) { vld::PES1BAS6FO(sim); }

void ProductionServices::PES1BAS6PR(Simulation& sim) { vld::PES1BAS6PR(sim); }

}  // namespace vld
