// The stress periods of a pass and the time steps of each period.
#include <cmath>

#include "driver/phases.hpp"
#include "global/utl6.hpp"

namespace vld {

namespace {

// The lake block of a period: the lake input, then the interface
// conductances from exactly one internal-flow package.
void lake_period_start(Simulation& sim, DriverServices& svc) {
    svc.GWF1LAK3RPS(sim);
    if (has(sim, slot::BCF6)) {
        svc.GWF1LAK3BCF6RPS(sim);
    } else if (has(sim, slot::LPF)) {
        svc.GWF1LAK3LPF1RPS(sim);
    } else if (has(sim, slot::HUF2)) {
        svc.GWF1LAK3HUF1RPS(sim);
    } else {
        sim.io.print(sim.IULIST, "LAK Package requires BCF, LPF, or HUF");
        USTOP(" ");
    }
    if (has(sim, slot::SFR)) svc.GWF1LAK3SFR1RPS(sim);
}

}  // namespace

void stress_periods(Simulation& sim, DriverServices& svc) {
    // The number of periods is taken when the loop is entered.
    const int periods = sim.NPER < MXPER ? sim.NPER : MXPER;
    for (int pernum = 1; pernum <= periods; ++pernum) {
        sim.PERNUM = pernum;
        // The period's input, in the order the golden trace of
        // tests/driver/test_service_list.cpp (StressPeriodReadOrder) holds.
        svc.GWF1BAS6ST(sim);
        if (has(sim, slot::IBS)) svc.GWF1IBS6ST(sim);
        if (has(sim, slot::SUB)) svc.GWF1SUB1ST(sim);
        if (has(sim, slot::WEL)) svc.GWF1WEL6RPSS(sim);
        if (has(sim, slot::DRN)) svc.GWF1DRN6RPSS(sim);
        if (has(sim, slot::RIV)) svc.GWF1RIV6RPSS(sim);
        if (has(sim, slot::EVT)) svc.GWF1EVT6RPSS(sim);
        if (has(sim, slot::GHB)) svc.GWF1GHB6RPSS(sim);
        if (has(sim, slot::RCH)) svc.GWF1RCH6RPSS(sim);
        if (has(sim, slot::RES)) svc.GWF1RES1RPS(sim);
        if (has(sim, slot::STR)) svc.GWF1STR6RPSS(sim);
        if (has(sim, slot::CHD)) svc.GWF1CHD6RPSS(sim);
        if (has(sim, slot::SFR)) svc.GWF1SFR1RPS(sim);
        if (sim.SENFLG > 0 && has(sim, slot::SFR)) svc.GWF1SFR1SEN(sim);
        if (has(sim, slot::LAK)) lake_period_start(sim, svc);
        if (pernum == 1 && sim.gag.NUMGAGE > 0 && has(sim, slot::GAGE)) svc.GWF1GAG5I(sim);
        if (has(sim, slot::ETS)) svc.GWF1ETS1RPSS(sim);
        if (has(sim, slot::DRT)) svc.GWF1DRT1RPSS(sim);
        // The stream points and the values at time 0 start the hydrograph
        // file.
        if (pernum == 1 && has(sim, slot::HYD) && has(sim, slot::STR)) svc.GWF1HYD1STR6RPS(sim);
        if (pernum == 1 && has(sim, slot::HYD)) svc.GWF1HYD1OT(sim, 0.0f);
        if (has(sim, slot::MNW1)) svc.GWF1MNW1RP(sim);
        if (has(sim, slot::REF) && has(sim, slot::SEV)) svc.UNZ1SEV1RP(sim);
        if (has(sim, slot::REF) && has(sim, slot::RZE)) svc.UNZ1RZE1RP(sim);
        if (sim.SENFLG > 0 && has(sim, slot::LPF)) svc.SEN1LPF1SV(sim);

        // The time-step loop of the period.
        const bool ats = has(sim, slot::ATS);
        if (!ats) sim.NSTPLIM = sim.NTSTEP[pernum];
        sim.PCLOCK = 0.0;
        sim.STEPNUM = 0;
        sim.drv.period_steps_begun = 0;
        if (ats) {
            // Adaptive time stepping starts every period with the uniform step
            // length and never multiplies it.
            if (sim.NTSTEP[pernum] > 0) sim.DTUNIF = sim.PERLEN[pernum] / static_cast<float>(sim.NTSTEP[pernum]);
            if (sim.TSMULT[pernum] != 1.0f) sim.DELT = sim.DTUNIF;
            sim.TSMULT[pernum] = 1.0f;
        }
        time_steps(sim, svc);
    }
}

void time_steps(Simulation& sim, DriverServices& svc) {
    Units& io = sim.io;
    const int pernum = sim.PERNUM;
    // Within the time steps the driver looks at the stop signals itself,
    // before every step and outer iteration, and names the step; the reads
    // of a step (output control, for one) leave the signals to it.
    const SignalsAtReadsOff signals_left_to_the_steps(io);
    for (;;) {
        stop_if_interrupted(sim);
        // Adaptive time stepping also ends the period when its clock reaches
        // the period's end (an unordered comparison ends it too). Without it
        // the period takes exactly its NTSTEP steps: the clock test would skip
        // every step of a steady-state period of length 0 and could drop the
        // last step of a period whose summed step lengths round up to its end.
        if (sim.STEPNUM >= sim.NSTPLIM) break;
        if (has(sim, slot::ATS) && !(sim.PCLOCK < static_cast<double>(sim.PERLEN[pernum]))) break;

        // Clocks and step number; DELT is still the previous step's length.
        if (sim.STEPNUM > 0)
            sim.PCLOCK += static_cast<double>(sim.DELT * sim.TSMULT[pernum]);
        else
            sim.PCLOCK += static_cast<double>(sim.DELT);
        if (has(sim, slot::ATS))
            svc.ATS1ADV(sim);
        else
            ++sim.STEPNUM;
        ++sim.drv.period_steps_begun;

        // Advance phase, in the order the golden trace of
        // tests/driver/test_service_list.cpp (AdvanceOrderOfATimeStep) holds.
        svc.GWF1BAS6AD(sim);
        if (has(sim, slot::CHD)) svc.GWF1CHD6AD(sim);
        if (has(sim, slot::BCF6)) svc.GWF1BCF6AD(sim);
        if (has(sim, slot::LPF)) svc.GWF1LPF1AD(sim);
        if (has(sim, slot::HUF2)) svc.GWF1HUF2AD(sim);
        if (has(sim, slot::FHB)) svc.GWF1FHB1AD(sim);
        if (has(sim, slot::RES)) svc.GWF1RES1AD(sim);
        if (has(sim, slot::LAK)) svc.GWF1LAK3AD(sim);
        if (has(sim, slot::KAV)) svc.GWF1KAV1AD(sim);
        if (has(sim, slot::MNW1)) svc.GWF1MNW1AD(sim);
        if (has(sim, slot::REF) && has(sim, slot::PND)) svc.UNZ1PND1FL(sim);
        if (has(sim, slot::REF) && has(sim, slot::SPF)) svc.UNZ1SPF1FL(sim);

        // Re-solve point: a redo by adaptive time stepping or ponding comes
        // back here, without repeating the clocks or the advance phase.
        for (;;) {
            UMESPR(io, "SOLVING FOR HEAD", " ", sim.IULIST);
            if (show_progress(sim)) {
                if (sim.drv.IPASS > 1 && sim.NPER == 1) io.write(CONSOLE, "(A)", " ");
                io.write(CONSOLE, "('+Solving:  Stress period: ',I5,4X,'Time step: ',I5,4X,'Ground-Water Flow Eqn.')",
                         sim.PERNUM, sim.STEPNUM);
            }
            outer_iterations(sim, svc);
            if (has(sim, slot::ATS)) {
                svc.ATS1RST(sim);
                if (sim.REDOFLG == 1) continue;
            }
            if (sim.CONVFLG == 1 && has(sim, slot::REF) && has(sim, slot::PND)) {
                svc.UNZ1PND1RST(sim);
                if (sim.REDOFLG == 1) continue;
            }
            break;
        }

        // Output of the step.
        step_budgets(sim, svc);
        note_budget_discrepancy(sim);
        step_link_output(sim, svc);
        step_output_and_observations(sim, svc);
        sensitivity_solves(sim, svc);

        // Without observation, sensitivity and estimation processes a step
        // that did not converge ends the run once its output is written.
        if (sim.PROCMODE == -3 && sim.CONVFLG == 0) stop_unconverged(sim);

        if (has(sim, slot::ATS)) {
            svc.ATS1ADJ(sim);
            if (sim.drv.ATSENDPER == 1) break;
        }
    }

    if (has(sim, slot::ATS) && sim.STEPNUM >= sim.NSTPLIM &&
        std::fabs(sim.PCLOCK / static_cast<double>(sim.PERLEN[pernum]) - 1.0) > 0.0001) {
        io.write(CONSOLE, "(2X,'MAXIMUM TIME STEPS SPECIFIED BY ATS MODULE EXCEEDED.',/,2X,'SIMULATION ABORTED.')");
        USTOP(" ");
    }
}

}  // namespace vld
