// Drain-return package: drains (as the drain package) each of which may send
// a fixed proportion of the water it removes into another cell of the grid,
// its recipient; from the DRT file, optionally through list parameters of
// type "DRT".
//
// Terms of the cell equations, per entry: while the head h is above the
// drain elevation EL, HEADCOEF - C and RIGHTSIDE - C * EL at the drain cell
// (as the drain package), and, for a recipient that is a variable-head
// cell, RIGHTSIDE - (h - EL) * C * the return proportion there (the return,
// a fixed inflow at the head of the iteration). Budget term
// "    DRAINS (DRT)": the drain flow OUT of the aquifer, and the return IN.
#pragma once

#include "boundaries/list_package.hpp"

namespace vld {

struct Simulation;

// The fields of a drain-return record after its drain cell (listcell),
// numbered from 1; item 4 of docs/input/drt.md names them in this order
// (tests/docs/test_record_fields.cpp). The drain's fields are those of a
// drain record (drnlist), whose flow the package shares.
namespace drtlist {
inline constexpr int ELEVATION = 4;  // drain elevation
inline constexpr int COND = 5;       // conductance; the conductance factor in the parameter section
// With RETURNFLOW only: the recipient cell (its layer 0 for none; all four
// fields 0 then) and the proportion of the drained water it receives.
inline constexpr int RECIPIENT_LAYER = 6, RECIPIENT_ROW = 7, RECIPIENT_COLUMN = 8;
inline constexpr int RETURN_PROPORTION = 9;
inline constexpr int RETURN_FIELDS = RETURN_PROPORTION - COND;  // the fields RETURNFLOW adds (DRTRFLG)
}  // namespace drtlist

// The recipient cell of a record with RETURNFLOW; its layer is 0 for none.
inline ListCell recipient_cell(const float* rec) {
    return {static_cast<int>(list_field(rec, drtlist::RECIPIENT_LAYER)),
            static_cast<int>(list_field(rec, drtlist::RECIPIENT_ROW)),
            static_cast<int>(list_field(rec, drtlist::RECIPIENT_COLUMN))};
}

// The drain-return list DRTLIST (list.NACT is NDRTACT, list.NNONPAR NDRTNP,
// list.LISTMAX DRTROWS, list.RECLEN DRTNVAL, list.PARFIRST DRTPARROW,
// list.CBALLOC DRTCBAL, list.CBUNIT IUDRTCB, list.NPAR NDRTPAR, list.NEXTRA
// DRTRFLG, list.NOPRINT DRTNOPR, list.AUXNAM DRTAUXNAM). A record holds the
// drain cell, the fields of drtlist (those of RETURNFLOW only with it), then
// the auxiliary values, then with CBCALLOCATE the drain flow of the last
// budget phase in the last field, preceded with RETURNFLOW by the return
// flow.
struct Gwf1Drt1 {
    ListPackage list;
    int NDRTRET = 0;  // active entries with a recipient, counted every stress period
};

const ListPackageTraits& drt_traits();

// The drain flow of one entry (record rec) in an active cell of head h:
// the drain package's (drain_entry_flow), whose fields it shares.
EntryFlow drain_return_entry_flow(const float* rec, double h);
// The water an entry whose drain flow is `drained` returns to its
// recipient: -D * P for the return proportion P, in double
// precision and rounded once. The budget phase and the link file (LMT6DRT1)
// take both from here; tests/boundaries/test_entry_flows.cpp holds the
// formulate terms and the observation and sensitivity forms to them.
float drain_return_share(const float* rec, const EntryFlow& drained);

void GWF1DRT1ALP(Simulation& sim);
void GWF1DRT1RPPD(Simulation& sim, int IPASS);
void GWF1DRT1RPSS(Simulation& sim);
// The drain terms, and the returned share of each drain's flow (from the
// drain head of the previous iterate) on the right-hand side of its
// recipient when that is a variable-head cell.
void GWF1DRT1FM(Simulation& sim);
// Budget term "    DRAINS (DRT)": the drain flows out, the returns in.
void GWF1DRT1BD(Simulation& sim);

// The package's list reader and parameter activator, which the list engine
// calls in place of ULSTRD and UPARLSTSUB.
void SGWF1DRT1LR(Simulation& sim, ListPackage& p, int NLIST, int LSTBEG, int IN, int out_unit, int print_flag);
void SGWF1DRT1LS(Simulation& sim, ListPackage& p, int IN, int signed_listing_unit);

}  // namespace vld
