// The parameter-estimation process behind the driver's services.
#include "context/simulation.hpp"
#include "driver/services.hpp"
#include "estimation/pes1bas6.hpp"
#include "estimation/pes1bas6_arrays.hpp"

namespace vld {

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

void ProductionServices::PES1BAS6PR(Simulation& sim) {
    // The sums-of-squares file "._ss" of the residual output and the number
    // of iterations it lists are handed in here once that file is written;
    // until then there is no file to add the column to.
    const int IUSS = 0, ITERSS = 0;
    vld::PES1BAS6PR(sim.io, ITERSS, sim.PESMAXIT, IUSS, pes_arrays(sim).SSWRPI);
}

}  // namespace vld
