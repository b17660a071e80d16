// The end of one simulation.
#include "driver/vldn.hpp"
#include "global/glo1bas6.hpp"
#include "global/para_non.hpp"

namespace vld {

void end_simulation(Simulation& sim) {
    Run& run = sim.run;
    CLOSEFILES(sim, run.IUNAMF, run.NAMEFILE);
    if (run.IBATCH == 1) {
        // Nothing of this simulation may write into the next one's files: close
        // every unit it opened, whether the name file listed it or not. The
        // error file and the batch files stay open.
        for (int u : run.io.open_units())
            if (u != run.IUERRF && u != run.IUBATCH && u != run.IUBATRPT) run.io.close(u);
        return;
    }
    PLL1BR(run);
    PLL1EH(run, sim.IFAIL, run.IUERRF, sim.IULIST, sim.IUGLOB, sim.IERRCOPY);
    if (sim.IERRCOPY < 0) PLL1SD(run, sim.IFAIL, run.IUERRF, sim.IULIST, sim.IUGLOB);
    PLL1DE(run, run.IUERRF, sim.IULIST, sim.IUGLOB);
}

}  // namespace vld
