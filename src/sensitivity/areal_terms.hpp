// The columns of the active instance of an areal parameter (recharge,
// evapotranspiration) and their multipliers, for the sensitivity terms.
#pragma once

#include <cstdint>

#include "global/parutl1.hpp"

namespace vld {

// term(ic, m) for every cluster of the instance of parameter IP active in
// the stress period (PARSTATE) and every column ic (0-based, row by row,
// column fastest) where the cluster's multiplier m is not 0: the multiplier
// array's value (1 without one), 0 where a zone array is named and the
// column's zone is none of the cluster's zone values. Clusters that cover the
// same column each call term. Nothing while the parameter is not active.
template <class Term>
void for_each_active_instance_column(const ParameterTables& par, int IP, int NUMCOL, int NUMROW,
                                     const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR,
                                     Term&& term) {
    const int k = par.PARSTATE[IP];
    if (k < 1) return;
    const InstanceBlock b = instance_block(par, IP, k);
    const std::int64_t ncr = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for (int ic = b.first; ic < b.first + b.count; ++ic) {
        if (ic < 1 || ic > MXCLU) return;
        const Array1<int, 14>& cl = par.CLUSTAB[ic];
        const ClusterPlanes planes =
            cluster_planes(cl, MULTARR, ZONEARR, NMULTARR, NZONEARR, ncr, "SENSITIVITY OF AN AREAL PARAMETER");
        for (std::int64_t c = 0; c < ncr; ++c) {
            float m = planes.mult != nullptr ? planes.mult[c] : 1.0f;
            if (planes.zone != nullptr && zone_matches(cl, planes.zone[c]) == 0) m = 0.0f;
            if (m != 0.0f) term(c, m);
        }
    }
}

}  // namespace vld
