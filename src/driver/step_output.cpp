// The output half of a time step: output control and budgets, the transport
// link file, head and package output and the observations of the step.
#include <array>
#include <cmath>
#include <span>

#include "driver/phases.hpp"
#include "flow/gwf1bas6.hpp"

namespace vld {

void clear_progress_line(Simulation& sim) { sim.io.write(CONSOLE, "('+',77(' '))"); }

void step_budgets(Simulation& sim, DriverServices& svc) {
    // GWF1BAS6OC (output control) first; then every step builds the budget
    // table from its first row, so a term keeps its row within a pass.
    svc.GWF1BAS6OC(sim);
    sim.NBUDTERM = 1;
    if (has(sim, slot::BCF6) && !has(sim, slot::REF)) {
        svc.SGWF1BCF6S(sim);
        svc.SGWF1BCF6F(sim);
        for (int direction = 1; direction <= 3; ++direction) svc.SGWF1BCF6B(sim, direction);
    } else if (has(sim, slot::BCF6) && has(sim, slot::REF)) {
        svc.SUNZ1BCF6S(sim);
        svc.SUNZ1BCF6F(sim);
        for (int direction = 1; direction <= 3; ++direction) svc.SUNZ1BCF6B(sim, direction);
    }
    if (has(sim, slot::LPF) && !has(sim, slot::REF)) {
        svc.SGWF1LPF1S(sim);
        svc.SGWF1LPF1F(sim);
        for (int direction = 1; direction <= 3; ++direction) svc.SGWF1LPF1B(sim, direction);
    } else if (has(sim, slot::LPF) && has(sim, slot::REF)) {
        svc.SUNZ1LPF1S(sim);
        svc.SUNZ1LPF1F(sim);
        for (int direction = 1; direction <= 3; ++direction) svc.SUNZ1LPF1B(sim, direction);
    }
    if (has(sim, slot::HUF2)) {
        svc.SGWF1HUF2S(sim);
        svc.SGWF1HUF2F(sim);
        for (int direction = 1; direction <= 3; ++direction) svc.SGWF1HUF2B(sim, direction);
    }
    // Internal-flow groups, each storage, constant head and the three face
    // directions (compute-only flag 0, the whole grid): SGWF1BCF6S/F/B (BCF6,
    // no REF) or SUNZ1BCF6S/F/B (BCF6, REF); SGWF1LPF1S/F/B or SUNZ1LPF1S/F/B
    // (LPF); SGWF1HUF2S/F/B (HUF2). Then the stress packages.
    if (has(sim, slot::WEL)) svc.GWF1WEL6BD(sim);
    if (has(sim, slot::DRN)) svc.GWF1DRN6BD(sim);
    if (has(sim, slot::RIV)) svc.GWF1RIV6BD(sim);
    if (has(sim, slot::EVT)) within_lake_marks(sim, svc, sim.evt.EVTOPT == 3, [&] { svc.GWF1EVT6BD(sim); });
    const bool soil_flow = has(sim, slot::REF) && (has(sim, slot::BCF6) || has(sim, slot::LPF));
    if (soil_flow && has(sim, slot::SEV)) svc.UNZ1SEV1BD(sim);
    if (soil_flow && has(sim, slot::RZE)) svc.UNZ1RZE1BD(sim);
    if (has(sim, slot::REF) && has(sim, slot::SPF)) svc.UNZ1SPF1BD(sim);
    if (has(sim, slot::REF) && has(sim, slot::PND)) svc.UNZ1PND1BD(sim);
    if (has(sim, slot::GHB)) svc.GWF1GHB6BD(sim);
    // GWF1RCH6BD is bracketed by GWF1LAK3ST 0 and 1 when NRCHOP is 3 and LAK is listed.
    if (has(sim, slot::RCH)) within_lake_marks(sim, svc, sim.rch.NRCHOP == 3, [&] { svc.GWF1RCH6BD(sim); });
    if (has(sim, slot::FHB)) svc.GWF1FHB1BD(sim);
    if (has(sim, slot::RES)) svc.GWF1RES1BD(sim);
    if (has(sim, slot::STR)) svc.GWF1STR6BD(sim);
    if (has(sim, slot::IBS)) svc.GWF1IBS6BD(sim);
    if (has(sim, slot::SUB)) svc.GWF1SUB1BD(sim);
    if (has(sim, slot::SFR)) svc.GWF1SFR1BD(sim);
    if (has(sim, slot::LAK)) svc.GWF1LAK3BD(sim);
    if (has(sim, slot::ETS)) svc.GWF1ETS1BD(sim);
    if (has(sim, slot::DRT)) svc.GWF1DRT1BD(sim);
    if (has(sim, slot::KAV)) svc.GWF1KAV1BD(sim);
    if (has(sim, slot::MNW1)) svc.GWF1MNW1BD(sim);
    if (has(sim, slot::HYD)) svc.GWF1HYD1OT(sim, sim.TSIM);
    // Then UNZ1REF1BD (REF with BCF6, else with LPF).
    if (has(sim, slot::REF) && (has(sim, slot::BCF6) || has(sim, slot::LPF))) svc.UNZ1REF1BD(sim);
}

void note_budget_discrepancy(Simulation& sim) {
    const float percent =
        rate_discrepancy(sim.NBUDTERM, std::span<const std::array<float, 4>>(sim.BUDVAL.data(), sim.BUDVAL.size()));
    DriverState::LargestDiscrepancy& largest = sim.drv.largest_discrepancy;
    if (!(std::fabs(percent) > std::fabs(largest.percent))) return;  // a discrepancy that is not finite too
    largest = {percent, sim.STEPNUM, sim.PERNUM, sim.drv.IPASS};
}

void step_link_output(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    if (static_cast<long long>(sim.STEPNUM) * sim.PERNUM == 1) {
        // Whether the whole simulation is steady state, decided at the first
        // step of every pass, before the link file is started.
        d.ALLSTEADY = 1;
        const int periods = sim.NPER < MXPER ? sim.NPER : MXPER;
        for (int k = 1; k <= periods; ++k) {
            if (sim.SSFLAG[k] == 0) {
                d.ALLSTEADY = 0;
                break;
            }
        }
        // LMT6BAS6 starts (or, in a later pass, rewinds) the link file and
        // sets IULINK and LINKHDRFLG.
        svc.LMT6BAS6(sim, sim.run.IUNAMF);
    }
    if (d.IULINK <= 0) return;
    sim.io.write(sim.IULIST,
                 "(/,1X,'SAVING SATURATED THICKNESS AND FLOW TERMS ON UNIT',I5,' FOR MT3DMS',/,1X,"
                 "'BY THE LINK-MT3DMS PACKAGE V6.2',' AT TIME STEP',I5,', STRESS PERIOD',I5,/)",
                 d.IULINK, sim.STEPNUM, sim.PERNUM);
    // The writers in their order, each on its type; the stream records take
    // the river's place under the STANDARD header.
    if (has(sim, slot::BCF6)) svc.LMT6BCF6(sim);
    if (has(sim, slot::LPF)) svc.LMT6LPF1(sim);
    if (has(sim, slot::HUF2)) svc.LMT6HUF2(sim);
    if (has(sim, slot::WEL)) svc.LMT6WEL6(sim);
    if (has(sim, slot::DRN)) svc.LMT6DRN6(sim);
    if (has(sim, slot::RCH)) svc.LMT6RCH6(sim);
    if (has(sim, slot::EVT)) svc.LMT6EVT6(sim);
    if (has(sim, slot::ETS)) svc.LMT6ETS1(sim);
    if (has(sim, slot::RIV)) svc.LMT6RIV6(sim);
    if (has(sim, slot::STR) && d.LINKHDRFLG == 0) svc.LMT6STR6(sim);
    if (has(sim, slot::GHB)) svc.LMT6GHB6(sim);
    if (has(sim, slot::STR) && d.LINKHDRFLG == 1) svc.LMT6STR6(sim);
    if (has(sim, slot::RES)) svc.LMT6RES1(sim);
    if (has(sim, slot::FHB)) svc.LMT6FHB1(sim);
    if (has(sim, slot::MNW1)) svc.LMT6MNW1(sim);
    if (has(sim, slot::DRT)) svc.LMT6DRT1(sim);
}

void step_output_and_observations(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    // GWF1BAS6OT (always), GWF1IBS6OT (IBS), GWF1SUB1OT (SUB) and GWF1HUF2OT
    // (HUF2 with a unit-head or unit-flow output unit) come first.
    svc.GWF1BAS6OT(sim);
    if (has(sim, slot::IBS)) svc.GWF1IBS6OT(sim);
    if (has(sim, slot::SUB)) svc.GWF1SUB1OT(sim);
    if (has(sim, slot::HUF2) && (sim.huf.IOHUFHEADS != 0 || sim.huf.IOHUFFLWS != 0)) svc.GWF1HUF2OT(sim);
    const bool progress = show_progress(sim);
    const bool first_step = sim.PERNUM == 1 && sim.STEPNUM == 1;
    const bool last_step = sim.PERNUM == sim.NPER && sim.STEPNUM == sim.NTSTEP[sim.PERNUM];

    if (sim.PROCMODE != -3 && d.ND > 0) {
        // A step that was not accepted has no observations to give.
        if (sim.CONVFLG == 0) stop_unconverged(sim);
        if (progress && sim.PESFLG > 0 && first_step) clear_progress_line(sim);
        if (sim.PESFLG > 0) svc.PES1BAS6WB(sim);
        if (progress) {
            if (sim.PESFLG > 0 && first_step) {
                sim.io.write(CONSOLE, "(A)", " ");
                if (d.IPASS == 1) sim.io.write(CONSOLE, "(A)", " ");
            } else if (last_step) {
                clear_progress_line(sim);
            }
        }
        if (listed(sim, slot::HOB) && d.NH > 0) svc.observation_simulate(sim, slot::HOB);
        if (d.NQ > 0) {
            // Flow observations of a boundary package need that package; the
            // constant-head ones only their own type.
            if (listed(sim, slot::DRN)) svc.observation_simulate(sim, slot::DROB);
            if (listed(sim, slot::RIV)) svc.observation_simulate(sim, slot::RVOB);
            if (listed(sim, slot::GHB)) svc.observation_simulate(sim, slot::GBOB);
            if (listed(sim, slot::STR)) svc.observation_simulate(sim, slot::STOB);
            if (listed(sim, slot::CHOB)) svc.observation_simulate(sim, slot::CHOB);
            if (listed(sim, slot::DRT)) svc.observation_simulate(sim, slot::DTOB);
        }
        // Particles are tracked through steady flow fields only.
        if (listed(sim, slot::ADV2) && sim.SSFLAG[sim.PERNUM] == 1) svc.OBS1ADV2P(sim, 0);
        svc.OBS1BAS6SS(sim);
    }
    if (progress && last_step) clear_progress_line(sim);
}

}  // namespace vld
