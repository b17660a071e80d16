// The end of one simulation.
#include <cmath>
#include <string>

#include "driver/phases.hpp"
#include "global/glo1bas6.hpp"
#include "platform/format.hpp"
#include "platform/interrupt.hpp"

namespace vld {

namespace {

// A simulation that wrote a value that is not a finite number says where,
// in its listing and global files, the batch report and on the screen, while
// they are open; the run then ends with exit status 1 (run_program).
void report_non_finite_output(Simulation& sim) {
    const NonFiniteNote* note = sim.io.first_non_finite();
    if (note == nullptr) return;
    Run& run = sim.run;
    const std::string message = non_finite_message(*note);
    auto tell = [&](int u) {
        if (u > 0 && sim.io.is_open(u) && sim.io.form_of(u) == FileForm::Formatted &&
            sim.io.action_of(u) != FileAction::Read)
            sim.io.write(u, "(/,1X,A)", message);
    };
    tell(sim.IULIST);
    if (sim.IUGLOB != sim.IULIST) tell(sim.IUGLOB);
    if (run.IBATCH == 1) tell(run.IUBATRPT);
    sim.io.write(CONSOLE, "(1X,A)", message);
    run.wrote_non_finite = true;
}

}  // namespace

void report_budget_discrepancy(Simulation& sim) {
    const DriverState::LargestDiscrepancy& largest = sim.drv.largest_discrepancy;
    if (!(std::fabs(largest.percent) > 1.0f)) return;
    const std::string pass =
        sim.PESFLG > 0 ? " (PARAMETER-ESTIMATION PASS " + std::to_string(largest.pass) + ")" : std::string();
    const std::string line =
        fmt::sprint("(A,I0,A,I0,A,A,F0.2,A)", "WARNING: THE VOLUMETRIC BUDGET OF TIME STEP ", largest.step,
                    " OF STRESS PERIOD ", largest.period, pass, " IS OUT OF BALANCE BY ", largest.percent,
                    " PERCENT, THE LARGEST DISCREPANCY OF THE RUN: ABOVE 1 PERCENT, ITS HEADS AND FLOWS MAY BE WRONG");
    sim.io.write(sim.IULIST, "(/,1X,A)", line);
    sim.io.write(CONSOLE, "(1X,A)", line);
}

void end_simulation(Simulation& sim, DriverServices& svc) {
    Run& run = sim.run;
    // The subsidence restart records first.
    if (has(sim, slot::SUB)) svc.GWF1SUB1SV(sim);
    report_budget_discrepancy(sim);
    GLO1BAS6ET(run, sim.RUNSTART, sim.IUGLOB, sim.PTIMEFLG, sim.NNOTICE);
    // A stop signal noted since the last time step (a screen closed by the
    // end-of-run lines above, a SIGTERM during the final reports) ends the
    // run here, naming the end of the simulation, while the listing is open.
    stop_if_interrupted(sim.io, sim.IULIST, "AT THE END OF THE SIMULATION");
    report_non_finite_output(sim);
    CLOSEFILES(sim, run.IUNAMF, run.NAMEFILE);
    if (run.IBATCH == 1) {
        // Release the work arrays before the next name file.
        DriverState& d = sim.drv;
        sim.GX.release();
        sim.GZ.release();
        sim.IG.release();
        sim.X.release();
        sim.Z.release();
        sim.IX.release();
        sim.XHS.release();
        sim.RX.release();
        sim.IR.release();
        d.NIPRNAM.release();
        d.EQNAM.release();
        d.NAMES.release();
        d.OBSNAM.release();
        // MNWSITE (MNW1) is released here by its package.
        if (has(sim, slot::SUB)) svc.GWF1SUB1DA(sim);
        if (has(sim, slot::GMG)) svc.GMGFREE(sim);
        // Nothing of this simulation may write into the next one's files: close
        // every unit it opened, whether the name file listed it or not (the
        // transport link file among them). The error file and the batch files
        // stay open.
        for (int u : run.io.open_units())
            if (u != run.IUERRF && u != run.IUBATCH && u != run.IUBATRPT) run.io.close(u);
        return;
    }
    PLL1BR(run);
    PLL1EH(run, sim.IFAIL, run.IUERRF, sim.IULIST, sim.IUGLOB, sim.IERRCOPY);
    if (sim.IERRCOPY < 0) error_stop(sim);
    PLL1DE(run, run.IUERRF, sim.IULIST, sim.IUGLOB);
}

}  // namespace vld
