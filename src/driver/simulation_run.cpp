// The phase sequence of one simulation.
#include <new>
#include <string>

#include "driver/vldn.hpp"
#include "global/glo1bas6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Allocates a grid work array at the length its reservations counted.
template <class T>
void allocate_counted(Simulation& sim, WorkArray<T>& a) {
    try {
        a.allocate(a.used());
    } catch (const std::bad_alloc&) {
        sim.io.write(sim.IUGLOB, "(1X,/1X,'CANNOT ALLOCATE ',A,' ELEMENTS FOR THE ',A,' ARRAY -- STOP EXECUTION')",
                     std::to_string(a.used()), a.name());
        USTOP(" ");
    }
}

}  // namespace

void run_simulation(Simulation& sim) {
    // Define phase: the name file, the basic options, the grid counts.
    GLO1BAS6DF(sim);
    // Allocate phase, then the grid work arrays at their counted lengths.
    GLO1BAS6AL(sim);
    allocate_counted(sim, sim.GX);
    allocate_counted(sim, sim.GZ);
    allocate_counted(sim, sim.IG);
    // Global read phase: discretization, stress periods, zones and multipliers.
    GLO1BAS6RP(sim);
    end_simulation(sim);
}

}  // namespace vld
