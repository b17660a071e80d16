// Hydrograph package (name-file type HYD).
//
// Records time series of simulated values at chosen points in a binary file:
// heads and drawdowns of the basic package, critical heads, compaction and
// subsidence of the interbed-storage package, and the flows and stage of
// stream reaches. A point is a cell value or a bilinear interpolation
// between the four cell centres around given coordinates; each point refers
// to the elements of the work arrays that hold its value (and to the IBOUND
// values of its cells), so the output needs no knowledge of the packages.
//
// The point table HYDPOINT lives in RX, 18 reals per point:
//    1-4  element numbers of the four value nodes in their work array
//    5-8  their weights (a cell value: 1, 0, 0, 0)
//    9    the value of the last output
//   10    work array: 2 GZ (heads), 1 RX
//   11    reference head of a drawdown point
//   12-15 element numbers of the nodes' IBOUND values in IG, 0: not checked
//   16    layer; for subsidence the number of interbed layers summed
//   17    kind: 1 value, 2 drawdown, 3 sum over the interbed layers
//   18    node count: 1 or 4
// The element numbers are also kept as exact integers (elements), checked
// against the length of their array when the point is read; the output uses
// those.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/fixed_str.hpp"

namespace vld {

struct Simulation;

struct Gwf1Hyd1 {
    int NGRAF = 0;              // most points
    int HYDUNIT = 0;            // unit of the hydrograph file
    float HYDDRYVAL = 0.0f;     // value of a point with a dry or inactive cell
    int HYDPTCNT = 0;           // points defined so far
    std::int32_t HYDPOINT = 1;  // location of the point table in RX

    std::vector<FixedStr<20>> PTSLBL;  // label of each point
    // The exact element numbers of each point: value nodes and IBOUND
    // nodes (0 for no check).
    struct Elements {
        std::array<std::int64_t, 4> value{};
        std::array<std::int64_t, 4> ibound{};
    };
    std::vector<Elements> elements;

    // The file's header and labels are written by the first output of the
    // simulation, once across its estimation passes.
    bool header_done = false;
};

inline constexpr int MAX_HYDROGRAPH_POINTS = 5000;

// --- phase routines ------------------------------------------------------------------

// Allocate phase, every pass: the first line (NGRAF, HYDUNIT, HYDDRYVAL)
// and the point table.
void GWF1HYD1ALP(Simulation& sim);
// End of the preparation of every pass: the points of the basic-package
// arrays ("BAS" records: heads and drawdowns); starts the table anew.
void GWF1HYD1RPP(Simulation& sim);
// After it, with interbed storage: the "IBS" records (critical heads,
// compaction, subsidence).
void GWF1HYD1IBS2RPP(Simulation& sim);
// In the first stress period of every pass, after the stream package's
// period input: the "STR" records (stage and flows of reaches).
void GWF1HYD1STR6RPS(Simulation& sim);
// The values of every point at TIME, appended to the hydrograph file; the
// first call of the simulation writes the header and labels first.
void GWF1HYD1OT(Simulation& sim, float time);

// Locates (x, y) in the grid (origin at the lower left corner, y up to row
// 1): the cell (NR1, NC1) that holds it and the lower left node (NR2, NC2)
// of the four cell centres around it, with the centre coordinates X1, X2
// (columns NC2, NC2 + 1) and Y1, Y2 (rows NR2, NR2 - 1).
void SGWF1HYD1GRDLOC(float x, float y, const float* DELR, const float* DELC, int NUMROW, int NUMCOL, int& NR1, int& NC1,
                     int& NR2, int& NC2, float& X1, float& X2, float& Y1, float& Y2);
// Bilinear weights of the nodes lower left, lower right, upper right and
// upper left at (x, y).
void SGWF1HYD1MW(float x, float y, float X1, float X2, float Y1, float Y2, float& WT1, float& WT2, float& WT3,
                 float& WT4);

}  // namespace vld
