// The active barriers of the barrier list by the face they lie on, so that
// a routine that needs the barrier of each of many faces finds it without
// scanning the whole list for every face.
#pragma once

#include <cstddef>
#include <cstdint>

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
    int NBARACT = -1;           // the active records indexed; -1: none built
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
inline const float* active_barrier_on_face(const BarrierFaceIndex& x, const float* BARLIST, int NBARACT, int I, int J,
                                           int K, bool along_row);

// The first of the index entries FIRST..LAST-1 of one cell that lies on the
// face (the indexed lookup's search within a cell).
const float* barrier_of_cell_on_face(const BarrierFaceIndex& x, const float* BARLIST, std::int32_t FIRST,
                                     std::int32_t LAST, int I, int J, int K, bool along_row);

// Inline, as most faces of a model hold no barrier: those cost two loads.
inline const float* active_barrier_on_face(const BarrierFaceIndex& x, const float* BARLIST, int NBARACT, int I, int J,
                                           int K, bool along_row) {
    if (x.NBARACT != NBARACT || I < 1 || I > x.NUMROW || J < 1 || J > x.NUMCOL || K < 1 || K > x.NUMLAY)
        return active_barrier_on_face(BARLIST, NBARACT, I, J, K, along_row);
    if (K < x.KFIRST || K > x.KLAST) return nullptr;
    const std::size_t c = static_cast<std::size_t>((K - x.KFIRST) * static_cast<std::int64_t>(x.NUMCOL) * x.NUMROW +
                                                   static_cast<std::int64_t>(I - 1) * x.NUMCOL + (J - 1));
    const std::int32_t first = x.cells.start[c], last = x.cells.start[c + 1];
    return first == last ? nullptr : barrier_of_cell_on_face(x, BARLIST, first, last, I, J, K, along_row);
}

}  // namespace vld
