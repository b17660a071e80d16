// Time-variant specified-head package: listed cells become specified-head
// cells, and their heads follow a linear interpolation in time between the
// period's start and end heads; from the CHD file, optionally through list
// parameters of type "CHD". The flow through these cells is the flow
// package's specified-head term; this package has no budget of its own.
#pragma once

#include "boundaries/list_package.hpp"

namespace vld {

struct Simulation;

// The fields of a specified-head record after its cell (listcell),
// numbered from 1; item 5 of docs/input/chd.md names them in this order
// (tests/docs/test_record_fields.cpp). The parameter section holds start
// and end factors in their place.
namespace chdlist {
inline constexpr int START_HEAD = 4;  // the head at the start of the stress period
inline constexpr int END_HEAD = 5;    // the head at the end of the stress period
}  // namespace chdlist

// The list CHDLIST (list.NACT is NCHDACT, list.NNONPAR NCHDNP, list.LISTMAX
// CHDROWS, list.RECLEN CHDNVAL, list.PARFIRST CHDPARROW, list.NPAR
// NCHDPAR). A record holds the cell, the fields of chdlist and the
// auxiliary values.
struct Gwf1Chd6 {
    ListPackage list;
};

// How far the stress period has come at the end of the time step: TPER over
// PERLEN, or 1 in a period of zero length (the end heads then hold).
inline float chd_period_fraction(float PERLEN, float TPER) { return PERLEN == 0.0f ? 1.0f : TPER / PERLEN; }
// The head of a listed cell between its start and end heads (or factors) at
// fraction FRAC of the period, in single precision.
inline float chd_interpolated(float START, float END, float FRAC) { return START + (END - START) * FRAC; }

const ListPackageTraits& chd_traits();

void GWF1CHD6ALP(Simulation& sim);
void GWF1CHD6RPPD(Simulation& sim, int IPASS);
// Stress-period data; every listed active cell becomes a specified-head cell.
void GWF1CHD6RPSS(Simulation& sim);
// Heads of the listed cells at the end of the time step (TPER), in HNEW and HPREV.
void GWF1CHD6AD(Simulation& sim);

}  // namespace vld
