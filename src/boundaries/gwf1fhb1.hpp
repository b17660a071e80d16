// Specified-flow and specified-head package: flows imposed at chosen cells
// and heads at others, each a series of values at one common set of times
// that covers the whole simulation, varying linearly between the times.
// Each cell may carry up to five auxiliary values with series of their own,
// kept for other packages. From the FHB file; there is no stress-period
// input.
//
// Terms of the cell equations: at a specified-flow cell that is a
// variable-head cell, RIGHTSIDE - the flow of the step; specified-head cells
// are constant-head cells with the head of the step. Budget term
// " SPECIFIED FLOWS": the flows, positive (IN) into the aquifer, negative
// (OUT) out of it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/fixed_str.hpp"

namespace vld {

struct Simulation;

inline constexpr int MXFHBAUX = 5;  // auxiliary variables of each kind of cell

// The package's settings and the locations of its arrays. The values of one
// cell are contiguous and cells follow in list order:
//   FHBFLST (IR)  4 x NFHBFLW: layer, row, column, IAUX of each flow cell
//   FHBHLST (IR)  4 x NFHBHED (one element when there is no head cell)
//   FHBFSER (RX)  flow_series_len x NFHBFLW: the flows at each time, then
//                 the values of each auxiliary variable at each time
//   FHBFCUR (RX)  current_flow_len x NFHBFLW: 1 the flow of the current
//                 time step (volume per time, positive into the aquifer),
//                 2 the flow entered in the budget (0 at a cell that is not
//                 active), 3.. the current auxiliary values
//   FHBHSER (RX)  head_series_len x NFHBHED, laid out as FHBFSER
//   FHBHCUR (RX)  NFHBHAUX x NFHBHED: current auxiliary values of head cells
//   FHBTIME (RX)  NFHBTIM times (from 0, never decreasing)
// The transport link file reads FHBFLST and row 1 of FHBFCUR.
struct Gwf1Fhb1 {
    int NFHBTIM = 0;                                            // times
    int NFHBFLW = 0;                                            // specified-flow cells
    int NFHBHED = 0;                                            // specified-head cells
    int FHBSSFLG = 0;                                           // 0: an all-steady simulation uses the values at time 0
    int IUFHBCB = 0;                                            // > 0 save flows on that unit, < 0 print them
    int NFHBFAUX = 0;                                           // auxiliary variables of flow cells
    int NFHBHAUX = 0;                                           // auxiliary variables of head cells
    int flow_series_len = 0;                                    // (NFHBFAUX + 1) x NFHBTIM
    int current_flow_len = 0;                                   // NFHBFAUX + 2
    int head_series_len = 0;                                    // (NFHBHAUX + 1) x NFHBTIM
    int head_extent = 1, flow_extent = 1, head_aux_extent = 1;  // max(count, 1)
    // Slots 1..5 belong to flow cells, 6..10 to head cells.
    std::array<FixedStr<16>, 2 * MXFHBAUX> FHBAUXNAM;
    std::array<float, 2 * MXFHBAUX> FHBAUXWT{};
    std::int32_t FHBFLST = 1, FHBHLST = 1;                                         // IR
    std::int32_t FHBFSER = 1, FHBFCUR = 1, FHBHSER = 1, FHBHCUR = 1, FHBTIME = 1;  // RX
};

// Allocate phase of every pass: item 1, the auxiliary names and weights, the
// reservations. Sets the FHB unit to 0 when there is no cell at all.
void GWF1FHB1ALP(Simulation& sim);
// Read-and-prepare phase of every pass: the times and every series; the head
// cells become specified-head cells in IBOUND.
void GWF1FHB1RPP(Simulation& sim);
// The values of the time step: the mean flow over the step, the heads at its
// end (into HNEW and HPREV), the auxiliary values at their weighted times.
void GWF1FHB1AD(Simulation& sim);
// Adds each specified flow of an active cell to the equations.
void GWF1FHB1FM(Simulation& sim);
// Budget term " SPECIFIED FLOWS" and the cell-by-cell output.
void GWF1FHB1BD(Simulation& sim);

}  // namespace vld
