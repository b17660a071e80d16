// Sensitivity terms of river parameters.
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/list_engine.hpp"
#include "sensitivity/list_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

void SEN1RIV6FM(const ParameterTables& par, int LISTMAX, const float* RIVLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int /*NUMLAY*/, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN) {
    // An entry's contribution is its flow at the head of HNEW with the head held fixed.
    for_each_active_instance_entry(
        par, SENPIDX, RIVLIST, LISTMAX, RECLEN, NUMCOL, NUMROW, IBOUND, [&](const float* rec, std::int64_t cell) {
            // Single precision; a head at the bottom counts as below it.
            const float h = static_cast<float>(HNEW[cell]);
            const float S = list_field(rec, rivlist::STAGE), Cf = list_field(rec, rivlist::COND),
                        Rb = list_field(rec, rivlist::BOTTOM);
            // With stage 10, bottom 8 and factor 2, a head of 9 gives 2, while 8 or less gives 4,
            // a leakage that no longer depends on the head.
            const float t = h > Rb ? (S - h) * Cf : (S - Rb) * Cf;
            // Subtracting in place lets several entries in one cell add up.
            RIGHTSIDE[cell] -= t;
        });
}

void SEN1RIV6FM(Simulation& sim) { with_package_list(sim, sim.riv.list, SEN1RIV6FM); }

}  // namespace vld
