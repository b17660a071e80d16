// What every solve routine is told about the loop that calls it.
//
// All solvers share one solve signature,
//
//     void XXXAP(GlobalState& sim, Xxx& state, double* heads, float head_criterion, float residual_criterion,
//                SolvePass pass);
//
// and the allocate and read routines XXXALG(sim, state) and
// XXXRPG(sim, state), so that the solver table (solver_table.hpp) reaches
// every one alike. The solve routine is called once per outer iteration
// ITERNUM = 1 .. MXITER of the flow loop and of every sensitivity solution.
// A solver sees only the global state (the
// grid, the clock, the units and the equations in CR, CC, CV, HEADCOEF and
// RIGHTSIDE), its own state struct and the heads it solves for; nothing under
// src/solvers includes a header of the context, the flow or boundary
// packages or the driver (tests/docs/test_layer_table.cpp checks it).
//   sim     the global state;
//   state   the solver's own settings and work-space locations (Sip5, De45,
//           Sor5, Pcg2, Gmg1; the empty Lmg1 of the reserved slot);
//   heads   HNEW in the flow loop, HSENS in the sensitivity loop (NUMCELL
//           values in cell order), updated in place;
//   head_criterion      the closure criterion of the head change: HCLOSE /
//                       the parameter's HCLOSESEN;
//   residual_criterion  the closure criterion of the residual: RCLOSE / the
//                       parameter's RCLOSESEN (used by the conjugate-gradient
//                       and multigrid solvers only);
//   pass    which loop calls, as the driver's solve request holds it: it
//           selects the print mode (the flow loop uses the solver's own print
//           setting, a sensitivity solve mode 3: silent unless it fails to
//           converge) and, for the D4 solver, whether the elimination may be
//           redone (a sensitivity solve always reuses the elimination of the
//           last flow solve); the multigrid solver reports alike in both
//           loops.
// The routine sets sim.CONVFLG to 1 when the closure criteria are met and to
// 0 otherwise; a fatal numerical condition is written to the listing file and
// to the error file and sets sim.IFAIL to 1, after which the driver ends the
// run. A head change or residual that is not a finite number is fatal too,
// unless the driver has set sim.unconverged_when_not_finite: the routine then
// says so on the listing file, sets sim.found_not_finite and leaves CONVFLG 0
// (solver::report_nonfinite, solver_support.hpp).
#pragma once

namespace vld {

enum class SolvePass {
    Flow,         // the flow solution of a time step
    Sensitivity,  // a sensitivity solution: same matrix, rebuilt right-hand side
};

// Print mode of every solver in the sensitivity loop: nothing is written
// unless the solution fails to converge.
inline constexpr int SENSITIVITY_PRINT_MODE = 3;

}  // namespace vld
