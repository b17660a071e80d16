// The call of a head-dependent list term with a package of this build: its
// list, the heads and the grid from the simulation.
#pragma once

#include "boundaries/list_package.hpp"
#include "context/simulation.hpp"

namespace vld {

// The arguments the drain, general-head and river terms share: list
// capacity, list, HNEW, NUMCOL, NUMROW, NUMLAY, IBOUND, RIGHTSIDE, SENPIDX,
// row width.
using HeadDependentListTerm = void (*)(const ParameterTables&, int, const float*, const double*, int, int, int,
                                       const std::int32_t*, float*, int, int);

inline void with_package_list(Simulation& sim, const ListPackage& p, HeadDependentListTerm term) {
    term(sim.par, p.LISTMAX, sim.RX.ptr(p.LIST), sim.HNEW(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IBOUND(),
         sim.RIGHTSIDE(), sim.drv.SENPIDX, p.RECLEN);
}

}  // namespace vld
