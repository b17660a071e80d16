// River package: leakage between the aquifer and river reaches through a
// streambed, from the RIV file, optionally through list parameters of type
// "RIV" that scale the conductance.
//
// Terms of the cell equations, per entry: while the head is above the
// streambed bottom, HEADCOEF - COND and RIGHTSIDE - COND * STAGE (the
// leakage COND * (STAGE - h) into the cell); at or below the bottom,
// RIGHTSIDE - COND * (STAGE - BOTTOM), a fixed leakage. Budget term
// "   RIVER LEAKAGE": that leakage, positive (IN) from the river into the
// aquifer, negative (OUT) from the aquifer into the river.
#pragma once

#include "boundaries/list_package.hpp"

namespace vld {

struct Simulation;

// The fields of a river record after its cell (listcell), numbered from 1;
// item 5 of docs/input/riv.md names them in this order
// (tests/docs/test_record_fields.cpp).
namespace rivlist {
inline constexpr int STAGE = 4;   // stage of the river
inline constexpr int COND = 5;    // streambed conductance; a conductance factor in the parameter section
inline constexpr int BOTTOM = 6;  // elevation of the bottom of the streambed
}  // namespace rivlist

// The river list (list.NACT is NRIVACT, list.LISTMAX RIVLISTMAX, list.RECLEN
// RIVRECLEN, list.LIST the location of RIVLIST in RX, list.CBUNIT RIVCBUNIT,
// list.NPAR NRIVPAR, list.PARREC RIVPARREC). A record holds the cell, the
// fields of rivlist, the auxiliary values and, with CBCALLOCATE, the
// leakage of the last budget phase.
struct Gwf1Riv6 {
    ListPackage list;
};

const ListPackageTraits& riv_traits();

// The leakage of one reach (record rec) in an active cell of head h, into
// the aquifer: above the streambed bottom COND * STAGE - COND * h in double
// precision from the single-precision fields (one flow, rounded once for Q);
// at or below it the fixed leakage (STAGE - BOTTOM) * COND, a
// single-precision product. The budget phase and the link file (LMT6RIV6)
// take it from here; tests/boundaries/test_entry_flows.cpp holds the
// formulate terms, the observation and the sensitivity forms to it.
EntryFlow river_reach_flow(const float* rec, double h);

void GWF1RIV6ALP(Simulation& sim);
void GWF1RIV6RPPD(Simulation& sim, int IPASS);
void GWF1RIV6RPSS(Simulation& sim);
// Head-dependent leakage above the streambed bottom, a fixed one at or below it.
void GWF1RIV6FM(Simulation& sim);
// Budget term "   RIVER LEAKAGE" and the cell-by-cell output.
void GWF1RIV6BD(Simulation& sim);

}  // namespace vld
