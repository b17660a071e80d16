// Sensitivity terms of drain parameters.
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/list_engine.hpp"
#include "sensitivity/list_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

// Accumulates into RIGHTSIDE, so several drains in one cell sum, and the array has to be zeroed
// before the terms of each iteration are added.
void SEN1DRN6FM(const ParameterTables& par, int LISTMAX, const float* DRNLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int /*NUMLAY*/, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN) {
    for_each_active_instance_entry(par, SENPIDX, DRNLIST, LISTMAX, RECLEN, NUMCOL, NUMROW, IBOUND,
                                   [&](const float* rec, std::int64_t cell) {
                                       const double h = HNEW[cell];
                                       const double E = list_field(rec, drnlist::ELEVATION);
                                       // A head exactly at the elevation also gives no term.
                                       if (!(h > E)) return;
                                       // t is negative here, so subtracting it raises RIGHTSIDE: h
                                       // = 12, E = 10 and a factor of 3 give t = -6 and add 6.
                                       const double t = (E - h) * static_cast<double>(list_field(rec, drnlist::COND));
                                       RIGHTSIDE[cell] = static_cast<float>(RIGHTSIDE[cell] - t);
                                   });
}

void SEN1DRN6FM(Simulation& sim) { with_package_list(sim, sim.drn.list, SEN1DRN6FM); }

}  // namespace vld
