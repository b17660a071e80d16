// The routines of this build behind the driver's services.
#include "driver/services.hpp"

#include "global/glo1bas6.hpp"

namespace vld {

const char* solver_type_name(int slot) {
    switch (slot) {
        case slot::SIP: return "SIP";
        case slot::DE4: return "DE4";
        case slot::SOR: return "SOR";
        case slot::PCG: return "PCG";
        case slot::LMG: return "LMG";
        case slot::GMG: return "GMG";
        default: return "";
    }
}

// Of the global define phase this build has the run's start time and the
// reading of the name file with the opening of every file it lists; the rest
// of the phase, the global allocate and read phases and the packages join as
// they are built.
void ProductionServices::GLO1BAS6DF(Simulation& sim) {
    sim.RUNSTART = date_and_time_now();
    SGLO1BAS6OPEN(sim, sim.run.IUNAMF);
}

}  // namespace vld
