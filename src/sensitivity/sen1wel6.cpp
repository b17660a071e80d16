// Sensitivity terms of well parameters.
#include "boundaries/gwf1wel6.hpp"
#include "boundaries/list_engine.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

void SEN1WEL6FM(const ParameterTables& par, int NWELACT, int LISTMAX, const float* WELLIST, int NUMCOL, int NUMROW,
                int /*NUMLAY*/, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN) {
    // The scan below must stay inside the LISTMAX records of the list even when NWELACT is larger.
    const int active = NWELACT < LISTMAX ? NWELACT : LISTMAX;
    for_each_active_instance_entry(
        par, SENPIDX, WELLIST, LISTMAX, RECLEN, NUMCOL, NUMROW, IBOUND, [&](const float* rec, std::int64_t cell) {
            // An entry counts only where an active well of the period sits,
            // and only once.
            const ListCell c = record_cell(rec);
            for (int L = 1; L <= active; ++L) {
                // L counts from 1, so the first record lies at offset 0.
                const ListCell w = record_cell(WELLIST + static_cast<std::ptrdiff_t>(L - 1) * RECLEN);
                if (w.K == c.K && w.I == c.I && w.J == c.J) {
                    // The rate comes from the parameter's own record; the matching active well
                    // only shows that the cell is in use this period.
                    RIGHTSIDE[cell] -= list_field(rec, wellist::Q);
                    // Two active wells in the same cell would otherwise subtract Q twice.
                    break;
                }
            }
        });
}

void SEN1WEL6FM(Simulation& sim) {
    const ListPackage& p = sim.wel.list;
    SEN1WEL6FM(sim.par, p.NACT, p.LISTMAX, sim.RX.ptr(p.LIST), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IBOUND(),
               sim.RIGHTSIDE(), sim.drv.SENPIDX, p.RECLEN);
}

}  // namespace vld
