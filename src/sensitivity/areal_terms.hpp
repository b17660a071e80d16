// The columns of the active instance of an areal parameter (recharge,
// evapotranspiration) and their multipliers, for the sensitivity terms.
#pragma once

#include <cstdint>

#include "boundaries/areal_engine.hpp"
#include "global/parutl1.hpp"

namespace vld {

// term(ic, m) for every cluster of the instance of parameter IP active in
// the stress period (PARSTATE) and every column ic (0-based, row by row,
// column fastest) where the cluster's multiplier m is not 0: the multiplier
// array's value (1 without one), 0 where a zone array is named and the
// column's zone is none of the cluster's zone values. Clusters that cover the
// same column each call term. Nothing while the parameter is not active.
template <class Term>
void for_each_active_instance_column(const ParameterTables& par, int IP, int NUMCOL, int NUMROW, const float* MULTARR,
                                     const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, Term&& term) {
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

// term(cell, A, ic) at the cell that layer option OPTION gives each column
// ic of the active instance (LAYER_INDEX under option 2), when that cell is
// active; A is the cluster's multiplier times the cell area.
template <class Term>
void for_each_instance_areal_cell(const ParameterTables& par, int IP, int NUMCOL, int NUMROW, int NUMLAY,
                                  const float* DELR, const float* DELC, const float* MULTARR, int OPTION,
                                  const std::int32_t* LAYER_INDEX, const std::int32_t* IBOUND,
                                  const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, Term&& term) {
    const std::int64_t ncr = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for_each_active_instance_column(
        par, IP, NUMCOL, NUMROW, MULTARR, ZONEARR, NMULTARR, NZONEARR, [&](std::int64_t ic, float m) {
            const std::int64_t cell = areal_cell(OPTION, LAYER_INDEX, IBOUND, ic, ncr, NUMLAY);
            if (cell < 0) return;
            term(cell, m * DELR[ic % NUMCOL] * DELC[ic / NUMCOL], ic);
        });
}

// The terms of an evapotranspiration parameter: with h the head of the
// column's cell in single precision, RIGHTSIDE grows by A when h is at or
// above the surface S, by partial(A, h, S, X, D, ic) when h lies within the
// extinction depth X below it (D = S - h < X), and by nothing deeper.
template <class Partial>
void evapotranspiration_terms(const ParameterTables& par, int IP, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR,
                              const float* DELC, const float* MULTARR, int OPTION, const std::int32_t* LAYER_INDEX,
                              const std::int32_t* IBOUND, float* RIGHTSIDE, const float* SURF, const float* EXDP,
                              const double* HNEW, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR,
                              Partial&& partial) {
    for_each_instance_areal_cell(par, IP, NUMCOL, NUMROW, NUMLAY, DELR, DELC, MULTARR, OPTION, LAYER_INDEX, IBOUND,
                                 ZONEARR, NMULTARR, NZONEARR, [&](std::int64_t cell, float A, std::int64_t ic) {
                                     const float h = static_cast<float>(HNEW[cell]);
                                     const float S = SURF[ic], X = EXDP[ic];
                                     if (h >= S) {
                                         RIGHTSIDE[cell] += A;
                                         return;
                                     }
                                     const float D = S - h;
                                     if (X <= D) return;
                                     RIGHTSIDE[cell] += partial(A, h, S, X, D, ic);
                                 });
}

}  // namespace vld
