// Geometric multigrid solver package (name-file type GMG).
//
// The package solves the finite-difference equations held in CR, CC, CV,
// HEADCOEF and RIGHTSIDE by a conjugate-gradient iteration preconditioned
// with a geometric multigrid cycle (the multigrid library of solvers/mg/),
// wrapped in an outer iteration that re-forms the equations, damps the head
// change (fixed damping or Cooley's adaptive damping) and tests closure.
//
//   GMG1ALG  allocate phase, once per simulation: reads the whole input file,
//            sets MXITER, RCLOSE and HCLOSE, creates the library instance
//            and reports the settings and the memory taken.
//   GMG1AP   once per outer iteration, for the flow solution and for the
//            sensitivity solves alike; sets CONVFLG.
//   GMGFREE  end of a batch-mode simulation: releases the library instance.
//
// The library instance lives in Gmg1 (held by the Simulation), never in a
// global, so every simulation of a batch starts with none.
#pragma once

#include <memory>

#include "solvers/solver_call.hpp"

namespace vld {

struct GlobalState;
class Units;

namespace mg {
struct GmgLibrary;
}

struct Gmg1 {
    // Settings read by GMG1ALG (MXITER, RCLOSE and HCLOSE go to the global state).
    int IITER = 0;       // inner (conjugate-gradient) iteration limit per outer iteration
    float DAMP = 1.0f;   // damping factor, in (0, 1]
    int IADAMP = 0;      // nonzero: Cooley's adaptive damping
    int IOUTGMG = 0;     // output control
    int ISM = 0;         // smoother: 0 incomplete Cholesky, 1 symmetric Gauss-Seidel
    int ISC = 0;         // coarsening: 0 full, 1 columns and rows, 2 rows and layers, 3 columns and layers, 4 none
    double RELAX = 0.0;  // relaxation of the coarsest level's modified incomplete Cholesky factorization

    // State kept from call to call of GMG1AP, shared by the flow and the
    // sensitivity solves.
    double damping = 1.0;                  // current damping factor
    double previous_largest_change = 0.0;  // signed
    int step_iterations = 0;               // inner iterations since the last convergence report
    int total_iterations = 0;              // inner iterations summed at every convergence report

    std::unique_ptr<mg::GmgLibrary> library;

    Gmg1();
    Gmg1(const Gmg1&) = delete;
    Gmg1& operator=(const Gmg1&) = delete;
    ~Gmg1();
};

// Allocate phase: reads the GMG file on the unit of its type slot, writing to
// IUGLOB (unit 6 when IOUTGMG > 2).
void GMG1ALG(GlobalState& sim, Gmg1& g);

// One outer iteration, with the signature every solver shares
// (solver_call.hpp). The caller passes
//   heads               HNEW in the flow loop, HSENS in the sensitivity loop;
//   head_criterion      HCLOSE, or the parameter's HCLOSESEN;
//   residual_criterion  RCLOSE, or the parameter's RCLOSESEN;
//   pass                the loop that calls.
// It reads CR, CC, CV, HEADCOEF, RIGHTSIDE and HEADINACT of the global state
// and the clock (ITERNUM, STEPNUM, PERNUM), updates the heads, may give an
// active cell without any conductance IBOUND 0 and the head HEADINACT, and
// sets sim.CONVFLG to 1 when the outer iteration closes, else to 0. The
// package's reports follow IOUTGMG in both loops alike, so the pass
// changes nothing here. A head change or residual that is not a finite
// number is written to the listing and error files and ends the run through
// the error stop; it never passes closure.
void GMG1AP(GlobalState& sim, Gmg1& g, double* heads, float head_criterion, float residual_criterion, SolvePass pass);

// Releases the library instance (batch mode, end of each simulation).
void GMGFREE(Gmg1& g);

// One line of the inner-iteration history. A line whose residual norm or
// reduction factor is not a finite number is left out: the solver's own
// check after the inner iterations reports that finding (GMG1AP), and a step
// that adaptive time stepping solves again leaves no such number behind.
void RESPRINT(Units& io, int unit, int iteration, double norm, double factor);

}  // namespace vld
