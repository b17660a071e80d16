// The solver types of the build, one line each. Every list of the solvers is
// made from this table: the solver members of the simulation
// (context/simulation.hpp), the routines the driver reaches for a slot
// (context/solver_calls.hpp), the gated allocate, read and solve calls of
// the driver (loops over SOLVER_TYPES; a simulation lists exactly one solver,
// so their order cannot matter), the names in its messages, and the tests'
// recording double, solver harnesses and runs of every solver.
//
//   VLD_SOLVER(SLOT, PREFIX, STATE, MEMBER, READS, OFFERED)
//     SLOT     the name-file type, and its slot slot::SLOT
//     PREFIX   the routines' prefix: PREFIX##ALG (allocate phase),
//              PREFIX##RPG (global read phase, with READS 1) and PREFIX##AP
//              (one solve call), with the arguments of solver_call.hpp
//     STATE    the solver's state struct, held by the simulation as MEMBER
//     READS    1 when the solver has a global read routine, 0 when it reads
//              all its input in its allocate phase
//     OFFERED  1 when a simulation can solve with it; 0 for the reserved
//              slot whose allocate phase stops the run (the message of a
//              name file without solver does not name it)
//
// A new solver adds its header below and its line to the table, beside its
// own files, its name-file type (slot and type table), its page in
// docs/input and its line in the contract test
// (tests/solvers/test_solver_contract.cpp); CONTRIBUTING.md ("A new
// solver") says what each holds.
#pragma once

#include <string_view>

#include "global/global_state.hpp"
#include "solvers/de45.hpp"
#include "solvers/gmg1.hpp"
#include "solvers/lmg1.hpp"
#include "solvers/pcg2.hpp"
#include "solvers/sip5.hpp"
#include "solvers/sor5.hpp"

// In the order the driver tries them and its messages name them.
#define VLD_SOLVER_TABLE(VLD_SOLVER)       \
    VLD_SOLVER(SIP, SIP5, Sip5, sip, 1, 1) \
    VLD_SOLVER(DE4, DE45, De45, de4, 1, 1) \
    VLD_SOLVER(SOR, SOR5, Sor5, sor, 1, 1) \
    VLD_SOLVER(PCG, PCG2, Pcg2, pcg, 1, 1) \
    VLD_SOLVER(LMG, LMG1, Lmg1, lmg, 1, 0) \
    VLD_SOLVER(GMG, GMG1, Gmg1, gmg, 0, 1)

namespace vld {

// One line of the table, for the code that needs its names and flags.
struct SolverType {
    int slot;                 // name-file slot
    std::string_view type;    // name-file type, e.g. "SIP"
    std::string_view prefix;  // prefix of its routines, e.g. "SIP5"
    bool reads;               // has a global read routine
    bool offered;             // a simulation can solve with it
};

inline constexpr SolverType SOLVER_TYPES[] = {
#define VLD_SOLVER_ENTRY(SLOT, PREFIX, STATE, MEMBER, READS, OFFERED) \
    SolverType{slot::SLOT, #SLOT, #PREFIX, READS != 0, OFFERED != 0},
    VLD_SOLVER_TABLE(VLD_SOLVER_ENTRY)
#undef VLD_SOLVER_ENTRY
};

// The line of a solver slot; nullptr for a slot that holds no solver.
constexpr const SolverType* solver_type(int slot) {
    for (const SolverType& s : SOLVER_TYPES)
        if (s.slot == slot) return &s;
    return nullptr;
}

// The line of a name-file type ("PCG"); nullptr for a type that is no solver.
constexpr const SolverType* solver_type(std::string_view type) {
    for (const SolverType& s : SOLVER_TYPES)
        if (s.type == type) return &s;
    return nullptr;
}

}  // namespace vld
