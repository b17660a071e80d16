// The sensitivity solves of a time step: for every parameter position, the
// matrix of the head solution's last outer iteration with a right-hand side
// rebuilt from the parameter's derivative terms, solved for HSENS under the
// parameter's own closure criteria.
#include "driver/phases.hpp"
#include "global/utl6.hpp"
#include "global/utl6_solve.hpp"

namespace vld {

namespace {

// How the iterations of one position end.
enum class PositionEnd { Solved, LeaveLoop };

// The derivative terms of the parameter's package; the type tests are
// independent, so every routine whose type matches acts.
void derivative_terms(Simulation& sim, DriverServices& svc) {
    const FixedStr<4>& t = sim.drv.SENPTYP;
    if (t == "GHB ") svc.SEN1GHB6FM(sim);
    if (t == "DRN ") svc.SEN1DRN6FM(sim);
    if (t == "RIV ") svc.SEN1RIV6FM(sim);
    if (t == "STR ") svc.SEN1STR6FM(sim);
    if (t == "Q   ") svc.SEN1WEL6FM(sim);
    const bool flow_property = flow_property_type(t.view());
    if (flow_property && has(sim, slot::LPF)) svc.SEN1LPF1FM(sim);
    if (flow_property && has(sim, slot::HUF2) && !has(sim, slot::LVDA)) svc.SEN1HUF2FM(sim);
    // Under rotated anisotropy the heads solve the nine-point system through
    // the five-point matrix, so the sensitivities of a parameter of any type
    // need the nine-point correction of their own right-hand side.
    if (has(sim, slot::HUF2) && has(sim, slot::LVDA)) svc.SEN1HUF2VDFM(sim);
    // Storage of the previous step's sensitivities and the convertible-layer
    // terms, for every type; block-centred flow has its own (the storage of
    // transient steps depends on them as under layer-property flow).
    if (has(sim, slot::LPF)) svc.SEN1LPF1UN(sim);
    // Under rotated anisotropy every layer is confined, so this is the
    // storage of the previous step's sensitivities alone.
    if (has(sim, slot::HUF2)) svc.SEN1HUF2UN(sim);
    if (has(sim, slot::BCF6)) svc.bcf_sensitivity_terms(sim);
    if (has(sim, slot::DRT)) svc.drain_return_sensitivity_terms(sim);
    if (t == "HFB ") svc.SEN1HFB6FM(sim);
    // Recharge and evapotranspiration at the highest active cell see the lake
    // cells as the flow formulation saw them.
    if (t == "RCH ") within_lake_marks(sim, svc, sim.rch.NRCHOP == 3, [&] { svc.SEN1RCH6FM(sim); });
    if (t == "EVT ") within_lake_marks(sim, svc, sim.evt.EVTOPT == 3, [&] { svc.SEN1EVT6FM(sim); });
    if (t == "CHD ") svc.SEN1CHD6FM(sim);
    if (t == "ETS ") svc.SEN1ETS1FM(sim);
    if (t == "DRT ") svc.SEN1DRT1FM(sim);
}

PositionEnd sensitivity_iterations(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    const int iterations = start_solution(sim);
    sim.unconverged_when_not_finite = false;  // a sensitivity solution is never solved again
    for (int k = 1; k <= iterations; ++k) {
        sim.ITERNUM = k;
        svc.SEN1BAS6FM(sim);
        derivative_terms(sim, svc);
        if (sim.IFAIL > 0) return PositionEnd::LeaveLoop;
        if (nothing_to_solve(sim, sim.Z, d.HSENS)) return PositionEnd::Solved;
        call_solvers(sim, svc, SolveRequest{sim.HSENS(), d.HCLOSESEN, d.RCLOSESEN, SolvePass::Sensitivity},
                     "SENSITIVITY");
        if (sim.IFAIL > 0) return PositionEnd::LeaveLoop;
        if (sim.CONVFLG == 1) return PositionEnd::Solved;
        if (sim.empty_soil_cells > 0) break;  // the same matrix, the same empty equations
    }
    iteration_limit_reached(sim);
    svc.UNOCONV(sim, sim.IUGLOB, d.ISENPOS);
    if (sim.PROCMODE == 1 || d.IBEFLG == 2) return PositionEnd::Solved;
    sim.IFAIL = 1;
    return PositionEnd::LeaveLoop;
}

// The observation derivatives of one position; false when the loop over
// positions is to be left.
bool observation_derivatives(Simulation& sim, DriverServices& svc) {
    const DriverState& d = sim.drv;
    if (sim.CONVFLG == 0) {
        sim.IFAIL = 1;
        return false;
    }
    if (has(sim, slot::HOB) && d.NH > 0) svc.observation_derivatives(sim, slot::HOB);
    if (d.NQ > 0) {
        svc.OBS1BAS6IQ(sim);
        // The gates of the step's simulated equivalents.
        if (listed(sim, slot::DRN)) svc.observation_derivatives(sim, slot::DROB);
        if (listed(sim, slot::RIV)) svc.observation_derivatives(sim, slot::RVOB);
        if (listed(sim, slot::GHB)) svc.observation_derivatives(sim, slot::GBOB);
        if (listed(sim, slot::STR)) svc.observation_derivatives(sim, slot::STOB);
        if (listed(sim, slot::CHOB)) svc.observation_derivatives(sim, slot::CHOB);
        if (listed(sim, slot::DRT)) svc.observation_derivatives(sim, slot::DTOB);
        if (sim.IFAIL > 0) return false;
    }
    if (has(sim, slot::ADV2) && sim.SSFLAG[sim.PERNUM] == 1) svc.OBS1ADV2P(sim, d.ISENPOS);
    return true;
}

}  // namespace

void sensitivity_solves(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    Run& run = sim.run;
    if (sim.PROCMODE == -3 || sim.PROCMODE == -1) return;
    // The pass after convergence by TOL needs no sensitivities unless asked.
    if (d.PESCONV == 1 && d.LASTX == 0) return;

    PLL1AS(run, d.NPE);
    const int positions = d.NPE;
    for (int pos = 1; pos <= positions; ++pos) {
        const int owner =
            pos < static_cast<int>(run.IPARPROC.size()) ? run.IPARPROC[static_cast<std::size_t>(pos)] : run.IMYPROC;
        if (owner != run.IMYPROC) continue;
        d.ISENPOS = pos;
        svc.SEN1BAS6CC(sim);
        const FixedStr<10> name = svc.parameter_name(sim, d.SENPIDX);
        UMESPR(sim.io, "SOLVING PARAMETER SENSITIVITY FOR ", name, sim.IULIST);
        if (show_progress(sim))
            sim.io.write(CONSOLE, "('+Solving:  Stress period: ',I5,4X,'Time step: ',I5,4X,A,' Sensitivity')",
                         sim.PERNUM, sim.STEPNUM, name);
        if (sensitivity_iterations(sim, svc) == PositionEnd::LeaveLoop) break;
        svc.SEN1BAS6CS(sim);
        if (sim.PROCMODE == 0 || sim.PROCMODE == -2) svc.SEN1BAS6OT(sim);
        if (d.ND > 0 && !observation_derivatives(sim, svc)) break;
        // Convergence by SOSC: the last position ends the estimation's work
        // of the step, without storing and without the hand-off.
        if (d.PESCONV == 2 && pos == d.NPE) {
            d.ITERFINAL = d.PESITER;
            return;
        }
        if (d.LASTX != 0 || d.PESCONV == 0) svc.SEN1BAS6TM(sim);
    }
    PLL1BR(run);
    PLL1EH(run, sim.IFAIL, run.IUERRF, sim.IULIST, sim.IUGLOB, sim.IERRCOPY);
}

}  // namespace vld
