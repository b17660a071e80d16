// The routines of other subsystems that the driver calls.
//
// The driver reaches every phase routine of a package or process through this
// interface; its phase sequences are explicit code that decides, at the
// moment of each call, whether the call is made (the gates). Each method
// forwards to one routine of the system's name, or, for the solvers and the
// observation types, to the routine of one member of a group.
//
// The methods are not written out here: services_list.inc lists every
// routine once, and the list expands into the virtuals of DriverServices,
// the overrides of ProductionServices (defined in services.cpp) and the
// traced overrides of the tests' recording double. A method of
// DriverServices does nothing, so a test double overrides only what it
// watches; ProductionServices overrides every one, each routine of the list
// being built. A new package adds its lines to the list and its call sites to
// the driver's phase functions, which name every call of their stretch in its
// place (see phases.hpp).
#pragma once

#include "context/simulation.hpp"
#include "platform/fixed_str.hpp"

namespace vld {

// One call of a solver's solve routine. The flow solution and the sensitivity
// solves use the same call with different heads, closure criteria and pass,
// which the solver receives as they stand (solvers/solver_call.hpp): in a
// sensitivity pass each solver prints no per-iteration output (its print
// flag 3, the summary only when the solve fails), the direct solver keeps its
// factorization (coefficient-change flag 0).
struct SolveRequest {
    double* heads = nullptr;          // HNEW, or HSENS for a sensitivity solve
    float head_criterion = 0.0f;      // HCLOSE, or HCLOSESEN
    float residual_criterion = 0.0f;  // RCLOSE, or RCLOSESEN
    SolvePass pass = SolvePass::Flow;
};

// The solver types, their slots and names: SOLVER_TYPES of
// solvers/solver_table.hpp (through the context).

class DriverServices {
public:
    virtual ~DriverServices() = default;

#define VLD_ROUTINE(NAME) \
    virtual void NAME(Simulation&) {}
#define VLD_ROUTINE_PASS(NAME) VLD_ROUTINE(NAME)
#define VLD_ROUTINE_OWN(NAME) VLD_ROUTINE(NAME)
#define VLD_ROUTINE_INT(NAME, ARG) \
    virtual void NAME(Simulation&, int /*ARG*/) {}
#define VLD_ROUTINE_SPECIAL(RET, NAME, PARAMS) \
    virtual RET NAME PARAMS { return RET(); }
#include "driver/services_list.inc"
};

// The services of this build: every routine of the list. Tests derive from
// it to look at a real run between its phases.
class ProductionServices : public DriverServices {
public:
#define VLD_ROUTINE(NAME) void NAME(Simulation&) override;
#define VLD_ROUTINE_PASS(NAME) VLD_ROUTINE(NAME)
#define VLD_ROUTINE_OWN(NAME) VLD_ROUTINE(NAME)
#define VLD_ROUTINE_INT(NAME, ARG) void NAME(Simulation&, int) override;
#define VLD_ROUTINE_SPECIAL(RET, NAME, PARAMS) RET NAME PARAMS override;
#include "driver/services_list.inc"
};

}  // namespace vld
