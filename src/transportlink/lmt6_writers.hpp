// The per-step writers of the transport link file. Each appends its records
// to the link file on IULINK in the form LINKFORM selects; the driver calls
// them after the budgets of the step, while IULINK is above zero.
//
// Flows are positive into the aquifer cell, except the face flows (positive
// toward the next column, row or layer), the storage term (positive when the
// head fell) and the net flow of a constant-head cell (positive when water
// leaves it).
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;
struct FlowLayers;

// --- internal flow: THKSAT, QXX, QYY, QZZ, STO and CNH, built in BUFF ----------------
void LMT6BCF6(Simulation& sim);
void LMT6LPF1(Simulation& sim);
void LMT6HUF2(Simulation& sim);

// --- list records: every entry of the current list -----------------------------------
void LMT6WEL6(Simulation& sim);
void LMT6DRN6(Simulation& sim);
void LMT6RIV6(Simulation& sim);
void LMT6GHB6(Simulation& sim);
void LMT6FHB1(Simulation& sim);
void LMT6DRT1(Simulation& sim);
// Every active reach of the stream list with the leakage its budget phase
// left for the step; labelled "STR" under the extended header, else "RIV".
void LMT6STR6(Simulation& sim);
// The reservoir-bed leakage of the step summed per cell in BUFF, listing
// the cells whose sum is not zero in cell order.
void LMT6RES1(Simulation& sim);

// --- areal records: the layer of each column of cells and its flux --------------------
void LMT6RCH6(Simulation& sim);
void LMT6EVT6(Simulation& sim);
void LMT6ETS1(Simulation& sim);

// --- writers of packages that take their lists from other builds -----------------------
// The multi-node-well record from a node table of 17 reals per node (value 1
// the cell number, 7 the last node of a well whose first node is marked by
// value 8 above 1.0E30, 17 the node's rate of the step). The well group of
// a first node is its well's last node; every other node's is its own
// position, the inner nodes of a well included (marked too, but with no
// last node in value 7).
void LMT6MNW1(Simulation& sim, int nodes, const float* node_table);

// The flow of one segmented-evapotranspiration column (negative, out of the
// aquifer) from the maximum rate C, surface S, extinction depth X and head
// h, with NSEG segments whose inner ends are at depth proportions PXDP and
// rate proportions PETM (stride apart, one per inner end).
float ets_link_flow(float C, float S, float X, double h, int NSEG, const float* PXDP, const float* PETM,
                    std::int64_t stride);

}  // namespace vld
