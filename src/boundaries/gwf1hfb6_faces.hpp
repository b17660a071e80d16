// The active barriers of the barrier list by the face they lie on, so that
// a routine that needs the barrier of each of many faces finds it without
// scanning the whole list for every face.
#pragma once

#include "global/cell_index.hpp"

namespace vld {

// The active records 1..NBARACT of a barrier list under the cell of the
// lower column or row of their face (0-based over the cells of layers
// KFIRST..KLAST, column fastest), the records of one cell in list order.
// A record whose cells are not neighbours in one row or one column, or
// whose lower cell lies outside the grid, lies on no face and is left out.
// Cost: 4 bytes per record, and 4 bytes per cell of the layers from the
// first to the last that hold a barrier.
struct BarrierFaceIndex {
    int NUMCOL = 0, NUMROW = 0, NUMLAY = 0;
    int NBARACT = -1;          // the active records indexed; -1: none built
    int KFIRST = 1, KLAST = 0;  // the layers the cells cover
    CellIndex cells;
};

// Builds X from the active records 1..NBARACT of BARLIST on a grid of
// NUMCOL x NUMROW x NUMLAY cells. Build it again whenever those records
// change.
void index_barrier_faces(BarrierFaceIndex& x, const float* BARLIST, int NBARACT, int NUMCOL, int NUMROW, int NUMLAY);

// The first of the active records 1..NBARACT that lies on the face from
// cell (J, I, K) to the next column (ALONG_ROW) or row, its cells in either
// order; null when none does. The first form scans the list; the second
// finds the same record through an index of that list (and scans when the
// index was built for another count of records or the cell lies outside
// its grid).
const float* active_barrier_on_face(const float* BARLIST, int NBARACT, int I, int J, int K, bool along_row);
const float* active_barrier_on_face(const BarrierFaceIndex& x, const float* BARLIST, int NBARACT, int I, int J, int K,
                                    bool along_row);

}  // namespace vld
