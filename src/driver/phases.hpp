// The phase sequence of one simulation, stretch by stretch.
//
// Each function is one stretch of the sequence, written as explicit code in
// the order of its calls; each call is made under its gate, tested at the
// moment of the call, because a package can switch itself off (its unit set
// to 0) in an earlier phase. The routines of other subsystems are reached
// through DriverServices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "driver/services.hpp"
#include "global/para_non.hpp"
#include "context/simulation.hpp"

namespace vld {

// The whole simulation after its name file is open: global phases,
// estimation passes with their final reports, end of the simulation.
void simulate(Simulation& sim, DriverServices& svc);

// Define, allocate-once and global read phases, with the allocation and the
// usage checks of the grid and process work arrays.
void global_phases(Simulation& sim, DriverServices& svc);
// The estimation loops: one pass, or one per estimation iteration or per
// parameter set, each followed by its end-of-pass processing; then the final
// reports. Returns normally when the simulation is to end.
void estimation_passes(Simulation& sim, DriverServices& svc);
// Allocate phase, list work arrays, read-and-prepare phase and the checks of
// one pass.
void prepare_pass(Simulation& sim, DriverServices& svc);
// The stress periods of one pass, each with its time steps.
void stress_periods(Simulation& sim, DriverServices& svc);
// The time steps of the current period.
void time_steps(Simulation& sim, DriverServices& svc);
// The outer iterations of the flow solution of one time step, with the
// non-convergence handling.
void outer_iterations(Simulation& sim, DriverServices& svc);
// Output control and the budget phase of the step.
void step_budgets(Simulation& sim, DriverServices& svc);
// Notes the discrepancy of the rates in the step's volumetric budget when it
// is the largest of the run so far.
void note_budget_discrepancy(Simulation& sim);
// The transport link file of the step.
void step_link_output(Simulation& sim, DriverServices& svc);
// Head and package output and the observations of the step.
void step_output_and_observations(Simulation& sim, DriverServices& svc);
// The sensitivity solves of the step, one per parameter position, with the
// closing hand-off of the step's error flag.
void sensitivity_solves(Simulation& sim, DriverServices& svc);
// Elapsed time, closing of the name file's units, release in batch mode and
// the error file outside it.
void end_simulation(Simulation& sim, DriverServices& svc);
// At the end of a run whose largest budget discrepancy of a time step is
// above 1 percent: one line on the screen and in the listing that names it
// and its step.
void report_budget_discrepancy(Simulation& sim);

// --- shared by the stretches -------------------------------------------------

// A name-file type takes part when its unit is greater than 0.
inline bool has(const Simulation& sim, int type_slot) { return sim.TYPEUNIT[type_slot] > 0; }
// The observation-type and observed-package tests of the step output count a
// type as listed when its unit is not 0.
inline bool listed(const Simulation& sim, int type_slot) { return sim.TYPEUNIT[type_slot] != 0; }
// The SHOWPROGRESS option, a logical tested on its lowest bit.
inline bool show_progress(const Simulation& sim) { return (sim.PROGFLG & 1) != 0; }

// The error stop with the simulation's error flag; never returns.
[[noreturn]] inline void error_stop(Simulation& sim) {
    PLL1SD(sim.run, sim.IFAIL, sim.run.IUERRF, sim.IULIST, sim.IUGLOB);
}

// The error stop of a time step whose flow solution did not converge: the
// screen names the step and period when the run has ended.
[[noreturn]] inline void stop_unconverged(Simulation& sim) {
    sim.run.failed_step = sim.STEPNUM;
    sim.run.failed_period = sim.PERNUM;
    error_stop(sim);
}

// Stops the run when an interrupt or termination signal has come, with a
// line on the screen and in the listing file. Called where no record of any
// file is half written: before each time step and each outer iteration.
void stop_if_interrupted(Simulation& sim);

// True when the name file lists at least one solver.
bool any_solver_listed(const Simulation& sim);
// The outer iterations a solve may take: MXITER, or 1 without a solver.
int iteration_limit(const Simulation& sim);
// The start of a solution, of the heads of a time step or of one
// sensitivity: unconverged, with equations to solve. Returns its iteration
// limit.
int start_solution(Simulation& sim);
// The solve-need test of an outer iteration of the solution whose values are
// the NUMCELL values at LOC of ARRAY (HNEW, or HSENS): sets SOLVEFLG and,
// when there is nothing to solve, CONVFLG 1; true then.
bool nothing_to_solve(Simulation& sim, WorkArray<double>& array, std::int64_t loc);
// The end of a solution that used its iteration limit without converging:
// ITERNUM is MXITER and, under parameter estimation, the step counts as
// converged while the pass does not.
void iteration_limit_reached(Simulation& sim);
// The solve routine of every solver listed, in the order SIP, DE4, SOR, PCG,
// LMG, GMG. Without a solver the run stops with a message naming the step
// and what there was to solve (equations: "FLOW" or "SENSITIVITY").
void call_solvers(Simulation& sim, DriverServices& svc, const SolveRequest& request, std::string_view equations);

// Runs one allocation step: returns 0, or the failure status of the first
// allocation that failed (the allocations after it are not attempted).
int allocation_status(const std::function<void()>& allocate);
// Writes the allocation failure message LAYOUT with STATUS to the screen and
// ends the run through USTOP with a blank message.
[[noreturn]] void allocation_failed(Simulation& sim, std::string_view layout, int status);

// The first of the n values of a segment that the driver hands to a routine
// itself (the flow solution's right-hand side and heads, the sensitivity
// heads). A segment that lies outside its allocated work array (one that was
// never reserved) stops the run instead of being read.
template <class T>
T* segment(WorkArray<T>& array, std::int64_t loc, std::int64_t n) {
    if (loc < 1 || n < 0 || loc - 1 + n > array.length())
        USTOP("SEGMENT OF " + std::to_string(n) + " ELEMENTS AT " + std::to_string(loc) + " LIES OUTSIDE WORK ARRAY " +
              array.name() + " OF " + std::to_string(array.length()) + " ELEMENTS -- STOP EXECUTION (VLDN)");
    return array.ptr(loc);
}

// Runs CALL, a formulate or budget routine that applies its rates to the
// highest active cell of each column, between the lake package's marks of
// the lake cells (GWF1LAK3ST 0 before, 1 after) when the lake package is
// active and HIGHEST_ACTIVE holds.
template <class F>
void within_lake_marks(Simulation& sim, DriverServices& svc, bool highest_active, F&& call) {
    const bool marks = highest_active && has(sim, slot::LAK);
    if (marks) svc.GWF1LAK3ST(sim, 0);
    call();
    if (marks) svc.GWF1LAK3ST(sim, 1);
}

// The clear-line record of the progress display: "+" and 77 blanks.
void clear_progress_line(Simulation& sim);

}  // namespace vld
