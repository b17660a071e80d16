// The active barriers of the barrier list by face.
#include "boundaries/gwf1hfb6_faces.hpp"

#include <cstddef>
#include <cstdint>

#include "boundaries/gwf1hfb6.hpp"

namespace vld {

namespace {

const float* record(const float* BARLIST, int L) { return BARLIST + static_cast<std::ptrdiff_t>(L - 1) * HFB_RECLEN; }

// Whether record REC lies on the face from cell (J, I, K) to the next
// column (ALONG_ROW) or row, its cells in either order (the location fields
// truncated to integers).
bool on_face(const float* rec, int I, int J, int K, bool along_row) {
    const BarrierCells b = barrier_cells(rec);
    if (b.K != K) return false;
    const int I1 = b.I1, J1 = b.J1, I2 = b.I2, J2 = b.J2;
    const int IN = along_row ? I : I + 1, JN = along_row ? J + 1 : J;
    return (I1 == I && J1 == J && I2 == IN && J2 == JN) || (I2 == I && J2 == J && I1 == IN && J1 == JN);
}

// The layer and the 0-based cell within it of the lower column or row of
// the face record REC lies on; false when it lies on no face of the grid.
bool lower_cell(const float* rec, int NUMCOL, int NUMROW, int NUMLAY, int& K, std::int64_t& n) {
    const BarrierCells b = barrier_cells(rec);
    K = b.K;
    const std::int64_t I1 = b.I1, J1 = b.J1, I2 = b.I2, J2 = b.J2;
    std::int64_t I = 0, J = 0;
    if (I1 == I2 && (J2 - J1 == 1 || J1 - J2 == 1)) {
        I = I1;
        J = J1 < J2 ? J1 : J2;
    } else if (J1 == J2 && (I2 - I1 == 1 || I1 - I2 == 1)) {
        I = I1 < I2 ? I1 : I2;
        J = J1;
    } else {
        return false;
    }
    if (K < 1 || K > NUMLAY || I < 1 || I > NUMROW || J < 1 || J > NUMCOL) return false;
    n = (I - 1) * NUMCOL + (J - 1);
    return true;
}

}  // namespace

void index_barrier_faces(BarrierFaceIndex& x, const float* BARLIST, int NBARACT, int NUMCOL, int NUMROW, int NUMLAY) {
    x = BarrierFaceIndex{};
    x.NUMCOL = NUMCOL;
    x.NUMROW = NUMROW;
    x.NUMLAY = NUMLAY;
    x.NBARACT = NBARACT;
    int K = 0;
    std::int64_t n = 0;
    x.KFIRST = NUMLAY + 1;
    x.KLAST = 0;
    for (int L = 1; L <= NBARACT; ++L) {
        if (!lower_cell(record(BARLIST, L), NUMCOL, NUMROW, NUMLAY, K, n)) continue;
        if (K < x.KFIRST) x.KFIRST = K;
        if (K > x.KLAST) x.KLAST = K;
    }
    if (x.KLAST < x.KFIRST) {
        x.KFIRST = 1;
        x.KLAST = 0;
    }
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    build_cell_index(x.cells, NBARACT, (x.KLAST - x.KFIRST + 1) * NRC, [&](int e) -> std::int64_t {
        if (!lower_cell(record(BARLIST, e + 1), NUMCOL, NUMROW, NUMLAY, K, n)) return -1;
        return (K - x.KFIRST) * NRC + n;
    });
}

const float* active_barrier_on_face(const float* BARLIST, int NBARACT, int I, int J, int K, bool along_row) {
    for (int L = 1; L <= NBARACT; ++L)
        if (const float* rec = record(BARLIST, L); on_face(rec, I, J, K, along_row)) return rec;
    return nullptr;
}

const float* barrier_of_cell_on_face(const BarrierFaceIndex& x, const float* BARLIST, std::int32_t FIRST,
                                     std::int32_t LAST, int I, int J, int K, bool along_row) {
    for (std::int32_t e = FIRST; e < LAST; ++e)
        if (const float* rec = record(BARLIST, x.cells.order[static_cast<std::size_t>(e)] + 1);
            on_face(rec, I, J, K, along_row))
            return rec;
    return nullptr;
}

}  // namespace vld
