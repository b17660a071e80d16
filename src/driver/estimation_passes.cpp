// The estimation loops: passes, the processing after the last stress period
// of each pass, the decision whether another pass follows, and the final
// reports.
#include <string>

#include "driver/phases.hpp"
#include "platform/interrupt.hpp"

namespace vld {

namespace {

// Where the processing after a pass sends the loops.
enum class AfterPass {
    AnotherPass,    // a pass in the same iteration (final pass, or next parameter set)
    NextIteration,  // the next estimation iteration, or the final reports after the last
    FinalReports,
    EndSimulation,  // estimation failed to converge: no final reports
};

void run_pass(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    // Every pass starts from zero sensitivities and an empty discrepancy
    // table, the final pass of an iteration too.
    if (sim.SENFLG > 0) svc.SEN1BAS6ZS(sim);
    ++d.IPASS;
    d.PASSCONV = 1;
    if (sim.PROCMODE > -3) {
        if (d.PESCONV > 0) d.ITERFINAL = d.PESITER;
        if (d.IPASS > 1) {
            // A stop signal noted during the previous pass's reports ends the
            // run here, named by the pass it would start, before the name
            // file is read again for the files to rewind.
            stop_if_interrupted(sim.io, sim.IULIST,
                                "AT THE START OF PASS " + std::to_string(d.IPASS) + " OF THE PARAMETER ESTIMATION");
            svc.PES1BAS6RW(sim);
        }
    }
    if (sim.OBSFLG > 0) svc.OBS1BAS6FM(sim);
    if (sim.SENFLG > 0 && (d.LASTX > 0 || d.ITERFINAL == 0)) svc.OBS1BAS6DR(sim);
    prepare_pass(sim, svc);
    stress_periods(sim, svc);
}

void residual_tables(Simulation& sim, DriverServices& svc) {
    const DriverState& d = sim.drv;
    svc.OBS1BAS6PR1(sim);
    if (d.NH > 0) svc.observation_residual_table(sim, slot::HOB);
    if (d.obs_count.constant_head > 0) svc.observation_residual_table(sim, slot::CHOB);
    if (d.obs_count.drain > 0) svc.observation_residual_table(sim, slot::DROB);
    if (d.obs_count.drain_return > 0) svc.observation_residual_table(sim, slot::DTOB);
    if (d.obs_count.river > 0) svc.observation_residual_table(sim, slot::RVOB);
    if (d.obs_count.general_head > 0) svc.observation_residual_table(sim, slot::GBOB);
    if (d.obs_count.stream > 0) svc.observation_residual_table(sim, slot::STOB);
    if (d.obs_count.advective > 0) svc.observation_residual_table(sim, slot::ADV2);
    if (d.n_prior_equations > 0 || d.n_correlated_prior > 0) svc.PES1BAS6PR(sim);
    svc.OBS1BAS6PR2(sim);
}

AfterPass after_last_period(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    Run& run = sim.run;
    if (show_progress(sim)) sim.io.write(CONSOLE, "(A,77(' '))", "+");
    PLL1BR(run);
    if (sim.SENFLG > 0) {
        PLL1MX(run, sim.X.ptr(d.OBSSENS), sim.X.ptr(d.OBSSENS_MERGE), d.NPE, d.ND);
        if (!(d.PESCONV == 1 && d.LASTX <= 0)) svc.SEN1BAS6PD(sim);
    }
    // GWF1MNW1OT (MNW1) writes the multi-node wells' end-of-pass output here.
    if (has(sim, slot::MNW1)) svc.GWF1MNW1OT(sim);
    if (d.ND > 0 && !(d.PESCONV == 1 && d.LASTX == 0)) svc.OBS1BAS6OT(sim);
    PLL1CV(run, d.PESCONV);
    if (d.PESCONV == 2) d.ITERFINAL = d.PESITER;

    if (sim.PESFLG > 0) {
        // Estimation update.
        if (d.IYCFLG <= 0 && run.is_master()) {
            svc.PES1GAU1AP(sim);
            if (d.SINGFLG > 0 || (d.PESITER == sim.PESMAXIT && d.PESCONV == 0)) svc.OBS1BAS6OH(sim);
            if (show_progress(sim)) sim.io.write(CONSOLE, "(A)", " ");
        }
        // Decision. A single process has nothing to broadcast.
        PLL1BR(run);
        if (d.IYCFLG <= 0) {
            if (d.ITERFINAL == 0 && d.PESCONV > 0 && d.SINGFLG == 0) return AfterPass::AnotherPass;
            if (d.PESCONV == 0 && d.ND > 0 && d.PESITER == sim.PESMAXIT) svc.OBS1BAS6NC(sim);
            if (run.is_master() && !(d.OUTBASE == "NONE") && (d.PESITER == sim.PESMAXIT || d.PESCONV > 0))
                residual_tables(sim, svc);
            svc.PES1BAS6OT(sim);
            if (d.PESCONV == 0 && d.PESITER == sim.PESMAXIT) return AfterPass::EndSimulation;
        }
    }

    // Post-processor files.
    if (run.is_master()) {
        if (d.IYCFLG <= 0 && sim.PESFLG > 0) svc.PES1BAS6RS(sim);
        bool skip_rest = false;
        if (d.IBEFLG > 0 && ((d.PESCONV > 0 && sim.PESFLG > 0) || sim.PESFLG <= 0)) {
            svc.PES1BAS6BE(sim);
            skip_rest = sim.IFAIL > 0;
        }
        if (!skip_rest && d.IYCFLG >= 0) svc.PES1BAS6YC(sim);
    }

    // Loop control.
    PLL1BR(run);
    PLL1EH(run, sim.IFAIL, run.IUERRF, sim.IULIST, sim.IUGLOB, sim.IERRCOPY);
    if (d.BEMORE != 0 && d.IBEFLG == 2) return AfterPass::AnotherPass;
    if (d.ITERFINAL > 0) return AfterPass::FinalReports;
    return AfterPass::NextIteration;
}

void final_reports(Simulation& sim, DriverServices& svc) {
    const DriverState& d = sim.drv;
    if (!sim.run.is_master()) return;
    if (d.ND > 0) svc.OBS1BAS6RE(sim);
    if (sim.PESFLG > 0 && d.IYCFLG <= 0) svc.PES1BAS6FO(sim);
}

}  // namespace

void estimation_passes(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    // The trip count is taken once, when the loop starts.
    const int iterations = sim.PESMAXIT;
    AfterPass next = AfterPass::FinalReports;
    for (int iteration = 1; iteration <= iterations; ++iteration) {
        d.PESITER = iteration;
        do {
            run_pass(sim, svc);
            next = after_last_period(sim, svc);
        } while (next == AfterPass::AnotherPass);
        if (next != AfterPass::NextIteration) break;
    }
    if (next == AfterPass::EndSimulation) return;
    final_reports(sim, svc);
}

}  // namespace vld
