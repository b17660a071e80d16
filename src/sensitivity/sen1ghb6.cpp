// Sensitivity terms of general-head boundary parameters.
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/list_engine.hpp"
#include "sensitivity/list_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

void SEN1GHB6FM(const ParameterTables& par, int LISTMAX, const float* GHBLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int /*NUMLAY*/, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN) {
    for_each_active_instance_entry(
        par, SENPIDX, GHBLIST, LISTMAX, RECLEN, NUMCOL, NUMROW, IBOUND, [&](const float* rec, std::int64_t cell) {
            // With COND as its factor, t is the derivative of the boundary's inflow: boundary head
            // 10, head 8 and COND 3 give 6, and RIGHTSIDE falls by 6, since inflow counts as
            // negative there. Both fields are widened first, so the difference is formed in double
            // precision.
            const double t = (static_cast<double>(list_field(rec, ghblist::BOUNDARY_HEAD)) - HNEW[cell]) *
                             static_cast<double>(list_field(rec, ghblist::COND));
            RIGHTSIDE[cell] = static_cast<float>(RIGHTSIDE[cell] - t);
        });
}

void SEN1GHB6FM(Simulation& sim) { with_package_list(sim, sim.ghb.list, SEN1GHB6FM); }

}  // namespace vld
