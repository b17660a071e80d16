// General-head boundary package: exchange in both directions in proportion
// to the difference between a boundary head and the cell's head; from the
// GHB file, optionally through list parameters of type "GHB".
//
// Terms of the cell equations, per entry, at every head: HEADCOEF - C and
// RIGHTSIDE - C * H for the boundary head H (the flow C * (H - h) into the
// cell). Budget term " HEAD DEP BOUNDS": that flow, positive (IN) into the
// aquifer, negative (OUT) out of it.
#pragma once

#include "boundaries/list_package.hpp"

namespace vld {

struct Simulation;

// The fields of a general-head boundary record after its cell (listcell),
// numbered from 1; item 5 of docs/input/ghb.md names them in this order
// (tests/docs/test_record_fields.cpp).
namespace ghblist {
inline constexpr int BOUNDARY_HEAD = 4;  // the head of the boundary
inline constexpr int COND = 5;           // conductance; the conductance factor in the parameter section
}  // namespace ghblist

// The boundary list (list.NACT is NGHBACT, list.NNONPAR NGHBNP, list.LISTMAX
// GHBROWS, list.RECLEN GHBNVAL, list.PARFIRST GHBPARROW, list.CBALLOC
// GHBCBAL, list.CBUNIT IUGHBCB, list.NPAR NGHBPAR). A record holds the
// cell, the fields of ghblist, the auxiliary values and, with CBCALLOCATE,
// the flow of the last budget phase.
struct Gwf1Ghb6 {
    ListPackage list;
};

const ListPackageTraits& ghb_traits();

// The flow of one boundary (record rec) in an active cell of head h, into
// the aquifer, at every head: C * H - C * h for the boundary head H, where
// C * H is the single-precision product of the two fields and C * h takes
// the double head, in double precision (rounded once for Q). The budget
// phase and the link file (LMT6GHB6) take it from here;
// tests/boundaries/test_entry_flows.cpp holds the formulate terms, the
// observation and the sensitivity forms to it.
EntryFlow general_head_entry_flow(const float* rec, double h);

void GWF1GHB6ALP(Simulation& sim);
void GWF1GHB6RPPD(Simulation& sim, int IPASS);
void GWF1GHB6RPSS(Simulation& sim);
void GWF1GHB6FM(Simulation& sim);
// Budget term " HEAD DEP BOUNDS" and the cell-by-cell output.
void GWF1GHB6BD(Simulation& sim);

}  // namespace vld
