/*
 * Fills a solver slot without solving: the allocate phase writes a notice and stops the run, and
 * the other two phases are empty.
 */
#include "solvers/lmg1.hpp"

#include "global/global_state.hpp"
#include "platform/stop.hpp"

namespace vld {

void LMG1ALG(GlobalState& sim, Lmg1&) {
    sim.io.write(sim.IUGLOB,
                 "(1X/1X,'LMG -- ALGEBRAIC MULTI-GRID SOLUTION PACKAGE:'/1X,'BECAUSE OF LICENSING RESTRICTIONS, "
                 "THE ALGEBRAIC',' MULTI-GRID SOLVER CAN NO'/1X,'LONGER BE DISTRIBUTED BY THE QORV.  PLEASE CHOOSE',"
                 "' ANOTHER SOLVER PACKAGE.')");
    // LMG1ALG is declared noreturn, so control must not come back from this call.
    USTOP(" ");
}

void LMG1RPG(GlobalState&, Lmg1&) {}

void LMG1AP(GlobalState&, Lmg1&, double*, float, float, SolvePass) {}

}  // namespace vld
