// The routines of the solver in a name-file slot, made from the solver table
// (solvers/solver_table.hpp): the driver's services and the tests' solver
// harnesses reach every solver through these three calls, which bear the
// names of the driver's services that forward to them. A slot that holds no
// solver calls nothing.
#pragma once

#include "context/simulation.hpp"
#include "solvers/solver_table.hpp"

namespace vld {

// Allocate phase of the solver (PREFIX##ALG).
inline void solver_allocate(Simulation& sim, int solver_slot) {
    switch (solver_slot) {
#define VLD_SOLVER_ALLOCATE(SLOT, PREFIX, STATE, MEMBER, READS, OFFERED) \
    case slot::SLOT: PREFIX##ALG(sim, sim.MEMBER); break;
        VLD_SOLVER_TABLE(VLD_SOLVER_ALLOCATE)
#undef VLD_SOLVER_ALLOCATE
        default: break;
    }
}

// Global read phase of the solver (PREFIX##RPG); nothing for a solver that
// reads all its input when it allocates (READS 0).
inline void solver_read(Simulation& sim, int solver_slot) {
    switch (solver_slot) {
#define VLD_SOLVER_READ_1(SLOT, PREFIX, MEMBER) \
    case slot::SLOT:                            \
        PREFIX##RPG(sim, sim.MEMBER);           \
        break;
#define VLD_SOLVER_READ_0(SLOT, PREFIX, MEMBER)
#define VLD_SOLVER_READ(SLOT, PREFIX, STATE, MEMBER, READS, OFFERED) VLD_SOLVER_READ_##READS(SLOT, PREFIX, MEMBER)
        VLD_SOLVER_TABLE(VLD_SOLVER_READ)
#undef VLD_SOLVER_READ
#undef VLD_SOLVER_READ_0
#undef VLD_SOLVER_READ_1
        default: break;
    }
}

// One solve call of the solver (PREFIX##AP, solver_call.hpp).
inline void solver_solve(Simulation& sim, int solver_slot, double* heads, float head_criterion,
                         float residual_criterion, SolvePass pass) {
    switch (solver_slot) {
#define VLD_SOLVER_SOLVE(SLOT, PREFIX, STATE, MEMBER, READS, OFFERED) \
    case slot::SLOT: PREFIX##AP(sim, sim.MEMBER, heads, head_criterion, residual_criterion, pass); break;
        VLD_SOLVER_TABLE(VLD_SOLVER_SOLVE)
#undef VLD_SOLVER_SOLVE
        default: break;
    }
}

}  // namespace vld
