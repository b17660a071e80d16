// The outer iterations of one time step: formulate, solve-need test, solve,
// and the non-convergence handling.
#include <string>
#include <string_view>
#include <vector>

#include "driver/phases.hpp"
#include "global/utl6_solve.hpp"
#include "platform/interrupt.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

void stop_if_interrupted(Simulation& sim) {
    const int sig = pending_stop_signal();
    if (sig == 0) return;
    stop_on_signal(sim.io, sim.IULIST, sig,
                   "IN TIME STEP " + std::to_string(sim.STEPNUM) + " OF STRESS PERIOD " + std::to_string(sim.PERNUM));
}

bool any_solver_listed(const Simulation& sim) {
    for (const SolverType& s : SOLVER_TYPES)
        if (has(sim, s.slot)) return true;
    return false;
}

namespace {

// "SIP, DE4, SOR, PCG OR GMG": the types a simulation can solve with, in the
// order of the table.
std::string offered_solver_types() {
    std::vector<std::string_view> types;
    for (const SolverType& s : SOLVER_TYPES)
        if (s.offered) types.push_back(s.type);
    std::string text;
    for (std::size_t i = 0; i < types.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == types.size() ? " OR " : ", ") + std::string(types[i]);
    return text;
}

}  // namespace

int iteration_limit(const Simulation& sim) {
    // Without a solver there is no iteration limit to read; one formulation
    // still tells whether there is anything to solve, so that a model whose
    // equations are all zero runs, and one with equations stops with a
    // message when the solver is called.
    return any_solver_listed(sim) ? sim.MXITER : 1;
}

int start_solution(Simulation& sim) {
    // Neither a convergence nor an empty solve left from the previous
    // solution (the previous step, the previous attempt of a redo, or the
    // previous parameter) may carry over to one that makes no formulation,
    // whose output would otherwise also report all heads 0.
    sim.CONVFLG = 0;
    sim.SOLVEFLG = 1;
    sim.empty_soil_cells = 0;
    sim.found_not_finite = false;
    return iteration_limit(sim);
}

bool nothing_to_solve(Simulation& sim, WorkArray<double>& array, std::int64_t loc) {
    const std::int64_t n = sim.NUMCELL;
    UNOITER(segment(sim.GX, sim.loc.RIGHTSIDE, n), segment(array, loc, n), n, sim.SOLVEFLG);
    if (sim.SOLVEFLG != 0) return false;
    sim.CONVFLG = 1;
    return true;
}

void iteration_limit_reached(Simulation& sim) {
    DriverState& d = sim.drv;
    sim.ITERNUM = sim.MXITER;
    if (sim.PESFLG > 0 || d.IBEFLG == 2) {
        sim.CONVFLG = 1;
        d.PASSCONV = 0;
    }
}

void call_solvers(Simulation& sim, DriverServices& svc, const SolveRequest& request, std::string_view equations) {
    if (!any_solver_listed(sim)) {
        const std::string message = "NAME FILE \"" + std::string(sim.run.NAMEFILE.trimmed()) +
                                    "\" LISTS NO SOLVER, BUT TIME STEP " + std::to_string(sim.STEPNUM) +
                                    " OF STRESS PERIOD " + std::to_string(sim.PERNUM) + " HAS " +
                                    std::string(equations) + " EQUATIONS TO SOLVE: ADD ONE OF THE TYPES " +
                                    offered_solver_types() + " -- STOP EXECUTION (VLDN)";
        sim.io.write(sim.IULIST, "(1X,/,1X,'ERROR: ',A)", message);
        USTOP(message);
    }
    // The one solver of the simulation (global_phases refused a second).
    for (const SolverType& s : SOLVER_TYPES)
        if (has(sim, s.slot)) svc.solver_solve(sim, s.slot, request);
}

void outer_iterations(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    const int iterations = start_solution(sim);
    // Adaptive time stepping solves a step that does not converge again,
    // shorter, from the heads at its start, when no observation, sensitivity
    // or estimation process takes the step as it is: a head change that is not
    // a finite number is then one more way not to converge.
    sim.unconverged_when_not_finite = has(sim, slot::ATS) && sim.PROCMODE == -3;
    for (int k = 1; k <= iterations; ++k) {
        sim.ITERNUM = k;
        stop_if_interrupted(sim);
        // Formulate: the basic package clears the equations, the flow
        // packages form the conductances and storage, then the stress
        // packages add their terms (tests/driver/test_service_list.cpp holds
        // the order as a golden trace).
        svc.GWF1BAS6FM(sim);
        if (has(sim, slot::BCF6) && !has(sim, slot::REF)) svc.GWF1BCF6FM(sim);
        if (has(sim, slot::BCF6) && has(sim, slot::REF)) svc.UNZ1BCF6FM(sim);
        if (has(sim, slot::LPF) && !has(sim, slot::REF)) svc.GWF1LPF1FM(sim);
        if (has(sim, slot::LPF) && has(sim, slot::REF)) svc.UNZ1LPF1FM(sim);
        if (has(sim, slot::HUF2)) svc.GWF1HUF2FM(sim);
        if (has(sim, slot::REF) && (has(sim, slot::BCF6) || has(sim, slot::LPF))) svc.UNZ1REF1FM(sim);
        if (has(sim, slot::REF) && has(sim, slot::SPF)) svc.UNZ1SPF1FM(sim);
        // The barriers come after every package that forms the conductances
        // of head-dependent layers.
        if (has(sim, slot::HFB6)) svc.GWF1HFB6FM(sim);
        if (has(sim, slot::WEL)) svc.GWF1WEL6FM(sim);
        if (has(sim, slot::DRN)) svc.GWF1DRN6FM(sim);
        if (has(sim, slot::RIV)) svc.GWF1RIV6FM(sim);
        if (has(sim, slot::EVT)) within_lake_marks(sim, svc, sim.evt.EVTOPT == 3, [&] { svc.GWF1EVT6FM(sim); });
        if (has(sim, slot::GHB)) svc.GWF1GHB6FM(sim);
        if (has(sim, slot::RCH)) within_lake_marks(sim, svc, sim.rch.NRCHOP == 3, [&] { svc.GWF1RCH6FM(sim); });
        if (has(sim, slot::FHB)) svc.GWF1FHB1FM(sim);
        if (has(sim, slot::RES)) svc.GWF1RES1FM(sim);
        if (has(sim, slot::STR)) svc.GWF1STR6FM(sim);
        if (has(sim, slot::IBS)) svc.GWF1IBS6FM(sim);
        if (has(sim, slot::SUB)) svc.GWF1SUB1FM(sim);
        if (has(sim, slot::SFR)) svc.GWF1SFR1FM(sim);
        if (has(sim, slot::LAK)) svc.GWF1LAK3FM(sim);
        if (has(sim, slot::ETS)) svc.GWF1ETS1FM(sim);
        if (has(sim, slot::DRT)) svc.GWF1DRT1FM(sim);
        if (has(sim, slot::KAV)) svc.GWF1KAV1FM(sim);
        if (has(sim, slot::MNW1)) svc.GWF1MNW1FM(sim);
        const bool soil_flow = has(sim, slot::REF) && (has(sim, slot::BCF6) || has(sim, slot::LPF));
        if (soil_flow && has(sim, slot::SEV)) svc.UNZ1SEV1FM(sim);
        if (soil_flow && has(sim, slot::RZE)) svc.UNZ1RZE1FM(sim);
        if (nothing_to_solve(sim, sim.GZ, sim.loc.HNEW)) return;
        call_solvers(sim, svc, SolveRequest{sim.HNEW(), sim.HCLOSE, sim.RCLOSE, SolvePass::Flow}, "FLOW");
        if (sim.IFAIL > 0) {
            if (d.IBEFLG == 2) svc.PES1BAS6ER(sim);
            error_stop(sim);
        }
        if (sim.CONVFLG == 1) return;
        // Soil cells whose equations are empty stay so in the iterations
        // that follow, and heads that are not finite cannot be iterated on:
        // the step ends as one that does not converge.
        if (sim.empty_soil_cells > 0 || sim.found_not_finite) break;
    }
    // Not converged within the iteration limit.
    iteration_limit_reached(sim);
    if (sim.PROCMODE == -3) return;
    svc.UNOCONV(sim, sim.IULIST, 0);
    if (sim.PROCMODE == 1 || d.IBEFLG == 2)
        svc.PES1BAS6NC(sim);
    else
        stop_unconverged(sim);
}

}  // namespace vld
