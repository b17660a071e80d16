// Well package: specified volumetric rates (pumping when negative, injection
// when positive) in listed cells, from the WEL file, optionally through list
// parameters of type "Q".
//
// Terms of the cell equations, per entry: RIGHTSIDE - Q. Budget term
// "           WELLS": Q, positive (IN) for injection, negative (OUT) for
// pumping.
#pragma once

#include "boundaries/list_package.hpp"

namespace vld {

struct Simulation;

// The fields of a well record after its cell (listcell), numbered from 1;
// item 5 of docs/input/wel.md names them in this order
// (tests/docs/test_record_fields.cpp).
namespace wellist {
inline constexpr int Q = 4;  // the rate: negative withdraws, positive injects (a factor in the parameter section)
}  // namespace wellist

// The well list (list.NACT is NWELACT, list.LISTMAX WELLISTMAX, list.RECLEN
// WELRECLEN, list.LIST the location of WELLIST in RX). A record holds the
// cell, the fields of wellist, the auxiliary values and, with CBCALLOCATE,
// the rate of the last budget phase.
struct Gwf1Wel6 {
    ListPackage list;
};

const ListPackageTraits& wel_traits();

// Allocate phase: items 0 to 2; switches the package off when MXACTW < 1.
void GWF1WEL6ALP(Simulation& sim);
// Parameter definitions of pass IPASS (echoed on the global file in pass 1).
void GWF1WEL6RPPD(Simulation& sim, int IPASS);
// Stress-period data: the wells of the period and the parameters activated.
void GWF1WEL6RPSS(Simulation& sim);
// Subtracts each active well's rate from RIGHTSIDE of its cell.
void GWF1WEL6FM(Simulation& sim);
// Budget term "           WELLS" and the cell-by-cell output.
void GWF1WEL6BD(Simulation& sim);

}  // namespace vld
