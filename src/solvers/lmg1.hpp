// LMG1: the slot of the algebraic multigrid solver (name-file type LMG),
// which the system does not provide. Selecting it ends the run in the
// allocate phase with a message on the global file.
#pragma once

#include "solvers/solver_call.hpp"

namespace vld {

struct GlobalState;

// The slot keeps no settings; its state struct is empty, so that its
// routines take the arguments every solver's take.
struct Lmg1 {};

// Writes that the solver is not available and ends the run (never returns).
[[noreturn]] void LMG1ALG(GlobalState& sim, Lmg1& L);

// Read phase and solve call of the slot: they do nothing (LMG1ALG has ended
// the run before either could be called).
void LMG1RPG(GlobalState& sim, Lmg1& L);
void LMG1AP(GlobalState& sim, Lmg1& L, double* heads, float head_criterion, float residual_criterion, SolvePass pass);

}  // namespace vld
