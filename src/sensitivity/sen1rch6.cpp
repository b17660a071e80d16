// Sensitivity terms of recharge parameters.
#include "boundaries/areal_cells.hpp"
#include "context/simulation.hpp"
#include "sensitivity/areal_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

void SEN1RCH6FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int NRCHOP, const std::int32_t* IRCH, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int SENPIDX) {
    const std::int64_t ncr = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for_each_active_instance_column(par, SENPIDX, NUMCOL, NUMROW, MULTARR, ZONEARR, NMULTARR, NZONEARR,
                                    [&](std::int64_t ic, float m) {
                                        const std::int64_t cell =
                                            areal_stress_cell(NRCHOP, IRCH, IBOUND, ic, ncr, NUMLAY);
                                        if (cell < 0) return;
                                        const float A = m * DELR[ic % NUMCOL] * DELC[ic / NUMCOL];
                                        RIGHTSIDE[cell] -= A;
                                    });
}

void SEN1RCH6FM(Simulation& sim) {
    SEN1RCH6FM(sim.par, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.DELR(), sim.DELC(), sim.MULTARR(), sim.rch.NRCHOP,
               sim.IR.ptr(sim.rch.loc.IRCH), sim.IBOUND(), sim.RIGHTSIDE(), sim.ZONEARR(), sim.NMULTARR,
               sim.NZONEARR, sim.drv.SENPIDX);
}

}  // namespace vld
