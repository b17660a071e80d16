// Drain package: removes water from a cell in proportion to the height of its
// head above the drain elevation, only while the head is above it; from the
// DRN file, optionally through list parameters of type "DRN".
//
// Terms of the cell equations, per entry: while the head is above the drain
// elevation EL, HEADCOEF - C and RIGHTSIDE - C * EL (the flow C * (EL - h),
// negative, into the cell); nothing otherwise. Budget term
// "          DRAINS": that flow, always OUT of the aquifer.
#pragma once

#include "boundaries/list_package.hpp"

namespace vld {

struct Simulation;

// The fields of a drain record after its cell (listcell), numbered from 1;
// item 5 of docs/input/drn.md names them in this order
// (tests/docs/test_record_fields.cpp).
namespace drnlist {
inline constexpr int ELEVATION = 4;  // drain elevation
inline constexpr int COND = 5;       // conductance; the conductance factor in the parameter section
}  // namespace drnlist

// The drain list DRNLIST (list.NACT is NDRNACT, list.NNONPAR NDRNNP,
// list.LISTMAX DRNROWS, list.RECLEN DRNNVAL, list.PARFIRST DRNPARROW,
// list.CBALLOC DRNCBAL, list.CBUNIT IUDRNCB, list.NPAR NDRNPAR). A record
// holds the cell, the fields of drnlist, the auxiliary values and, with
// CBCALLOCATE, the flow of the last budget phase.
struct Gwf1Drn6 {
    ListPackage list;
};

const ListPackageTraits& drn_traits();

// The flow of one drain (record rec) in an active cell of head h, into the
// aquifer (so never positive): while h is above the elevation EL,
// C * EL - C * h, where C * EL is the single-precision product of the two
// fields and C * h takes the double head, in double precision (rounded once
// for Q); nothing at or below it. The budget phase and the link file
// (LMT6DRN6) take it from here, and the drain-return package's drains too;
// tests/boundaries/test_entry_flows.cpp holds the formulate terms, the
// observation and the sensitivity forms to it.
EntryFlow drain_entry_flow(const float* rec, double h);

void GWF1DRN6ALP(Simulation& sim);
void GWF1DRN6RPPD(Simulation& sim, int IPASS);
void GWF1DRN6RPSS(Simulation& sim);
void GWF1DRN6FM(Simulation& sim);
// Budget term "          DRAINS" (outflow only) and the cell-by-cell output.
void GWF1DRN6BD(Simulation& sim);

}  // namespace vld
