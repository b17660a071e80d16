// Sensitivity terms of recharge parameters.
#include "context/simulation.hpp"
#include "sensitivity/areal_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

// Subtracts the multiplier-weighted area of each cell recharged by parameter SENPIDX from
// RIGHTSIDE. The term depends on neither head nor the parameter's value, and repeated visits to a
// cell add up: a multiplier of 0.5 on an area of 200 lowers RIGHTSIDE by 100.
void SEN1RCH6FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int NRCHOP, const std::int32_t* IRCH, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int SENPIDX) {
    // The recharge B m A enters the cell: -dQ/dB = -m A.
    for_each_instance_areal_cell(par, SENPIDX, NUMCOL, NUMROW, NUMLAY, DELR, DELC, MULTARR, NRCHOP, IRCH, IBOUND,
                                 ZONEARR, NMULTARR, NZONEARR,
                                 [&](std::int64_t cell, float A, std::int64_t) { RIGHTSIDE[cell] -= A; });
}

void SEN1RCH6FM(Simulation& sim) {
    // SENPIDX is read from the driver state, so it must name the current parameter before this
    // call.
    SEN1RCH6FM(sim.par, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.DELR(), sim.DELC(), sim.MULTARR(), sim.rch.NRCHOP,
               sim.IR.ptr(sim.rch.loc.IRCH), sim.IBOUND(), sim.RIGHTSIDE(), sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR,
               sim.drv.SENPIDX);
}

}  // namespace vld
