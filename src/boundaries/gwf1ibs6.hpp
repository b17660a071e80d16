// Interbed storage package: compressible fine-grained beds inside model
// layers. Each cell of a layer with interbeds stores and releases water
// elastically while its head stays above the preconsolidation (critical)
// head, and inelastically, with a larger storage factor, below it; the
// preconsolidation head follows the lowest head reached. The water released
// compacts the interbeds: the package keeps the compaction of every cell,
// sums it over the layers into land subsidence, and prints or saves
// subsidence, compaction and critical head. From the IBS file; transient
// stress periods only (a steady first period sets the starting
// preconsolidation heads).
//
// Terms of the cell equations, in a transient period, per active cell of a
// layer with interbeds (interbed_storage.hpp): with SE = SCE / DELT, and
// SK = SCV / DELT while the head h lies below the preconsolidation head HC
// (else SK = SE), HEADCOEF - SK and RIGHTSIDE - (SK - SE) * HC - SE * HPREV
// (the release SE * (HPREV - HC) + SK * (HC - h) into the cell); nothing in
// a steady period. Budget term "INTERBED STORAGE": the water the interbeds
// released over the step per unit time, positive (IN) released into the
// aquifer as its head falls, negative (OUT) taken up as it rises.
#pragma once

#include <cstdint>

#include "platform/array1.hpp"

namespace vld {

struct Simulation;

// The package's settings and the locations of its arrays in RX, each
// (NUMCOL, NUMROW, NIBS) reals; slice n belongs to the n-th layer K with
// LAYIBS(K) > 0, in increasing layer order:
//   HC       preconsolidation head, never above the lowest head reached
//   SCE      elastic storage factor times the cell area
//   SCV      inelastic (virgin) storage factor times the cell area
//   COMPACT  compaction: the starting compaction plus all computed since
// The value of cell (J,I) in slice n lies at location + (n-1) NUMCOL NUMROW
// + (I-1) NUMCOL + (J-1); after each budget phase HC and COMPACT hold the
// values at the end of the step. The hydrograph package reads them (its
// IBSCRHEAD, IBSCOMPACT and NIBSLAY are HC, COMPACT and NIBS).
struct Gwf1Ibs6 {
    int IIBSCB = 0;  // > 0: the storage rates are saved on this unit when ICBCFL is not 0
    int IIBSOC = 0;  // > 0: formats and units read, and a line of output flags every transient step
    int NIBS = 1;    // layers with interbeds (at least 1 for the space reserved)
    int ISUBFM = 0, ICOMFM = 0, IHCFM = 0;               // print formats (< 0 strips of columns)
    int ISUBUN = 0, ICOMUN = 0, IHCUN = 0;               // save units
    Array1<int, 999> LAYIBS;                             // > 0: layer K has interbeds
    std::int32_t HC = 1, SCE = 1, SCV = 1, COMPACT = 1;  // locations in RX
};

// Allocate phase of every pass: item 1, LAYIBS and the four arrays; stops
// when the subsidence package is also active.
void GWF1IBS6ALP(Simulation& sim);
// Read-and-prepare phase: the four arrays of every interbed layer (storage
// factors times the cell area, HC lowered to the starting heads) and, with
// IIBSOC > 0, the print formats and save units.
void GWF1IBS6RPP(Simulation& sim);
// Start of a stress period: a steady period after period 1 stops the run;
// at period 2 after a steady period 1 HC is lowered to the steady heads.
void GWF1IBS6ST(Simulation& sim);
// Interbed storage terms of a transient period.
void GWF1IBS6FM(Simulation& sim);
// Budget term "INTERBED STORAGE"; compaction and HC of the step.
void GWF1IBS6BD(Simulation& sim);
// Subsidence, compaction and critical head printed or saved in a transient
// period, after the basic package's output.
void GWF1IBS6OT(Simulation& sim);

}  // namespace vld
