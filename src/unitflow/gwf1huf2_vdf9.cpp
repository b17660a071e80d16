// Rotated anisotropy: the nine-point stencil, the right-hand-side correction
// of every outer iteration and the nine-point face flows of a cell.
#include <cstdint>

#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

namespace {

// The four corners of cell (J,I,K) with the divisor of the flow routines.
struct Corners {
    // k[q] belongs to the corner group in which this cell is cell q + 1, so the weight of the own
    // head there is entry q: k[0].hx[0], k[1].hx[1] and so on.
    CellCorners k;
    double xx, xy, yy;  // the cell's own tensor

    // The tensor comes back in single precision and is widened here, so its products with the
    // weights are formed in double.
    Corners(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J, int K) {
        float XX = 0.0f, XY = 0.0f, YY = 0.0f;
        cell_corners(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, k, XX, XY, YY);
        xx = XX;
        xy = XY;
        yy = YY;
    }
};

}  // namespace

// Fills the four corners in group order. hx holds the weights of the half-face toward the
// neighbour in the same row, hy those of the half-face toward the neighbour in the same column.
// With rows counted downward, c[0] is the lower right corner, c[1] the lower left, c[2] the upper
// left and c[3] the upper right. The stencil uses fixed subscripts, so exchanging two of the calls
// would give it the weights of the wrong neighbours.
void cell_corners(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                  int K, CellCorners& c, float& XX, float& XY, float& YY) {
    // Only this call hands back the cell's tensor, which is the same for the other three corners.
    SGWF1HUF2VDA1(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, CORNER_DIVISOR, c[0].hx, c[0].hy, XX, XY, YY);
    SGWF1HUF2VDA2(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, CORNER_DIVISOR, c[1].hx, c[1].hy);
    SGWF1HUF2VDA3(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, CORNER_DIVISOR, c[2].hx, c[2].hy);
    SGWF1HUF2VDA4(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, CORNER_DIVISOR, c[3].hx, c[3].hy);
}

void SGWF1HUF2VDA9(const float* VDTENSOR, float* VDSTENCIL, const std::int32_t* IBOUND, int NUMLAY, int NUMROW,
                   int NUMCOL) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW, NCELL = NRC * NUMLAY;
    // Five consecutive blocks of NCELL values: the own head, then the links to the right, lower
    // left, lower and lower right neighbours. The other four links are not stored; SGWF1HUF2VDA9F9
    // takes them from the entries of the neighbours they lead to.
    float* ST[5] = {VDSTENCIL, VDSTENCIL + NCELL, VDSTENCIL + 2 * NCELL, VDSTENCIL + 3 * NCELL, VDSTENCIL + 4 * NCELL};
    std::int64_t n = 0;
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J, ++n) {
                // Zeroed before the activity test, so that cells without flow and links leaving
                // the grid hold 0. The sums over the stencil multiply by these entries without
                // testing them.
                for (float* s : ST) s[n] = 0.0f;
                if (IBOUND[n] == 0) continue;
                const Corners c(IBOUND, VDTENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K);
                const double xx = c.xx, xy = c.xy, yy = c.yy;
                // The coefficient of the own head in the inflow across both
                // halves of each face toward a neighbour that takes part.
                double A = 0.0;
                // Each half of a face takes the own head off once, hence - 2 * xx, while the
                // own-head terms of xy have opposite signs in the two halves and cancel. If all
                // cells have xx = yy = 1 and xy = 0, each own weight is 0.5, so a face gives 0.5 +
                // 0.5 - 2 = -1 and four open faces give -4.
                if (J > 1 && IBOUND[n - 1] != 0)
                    A = (c.k[1].hx[1] + c.k[2].hx[2]) * xx + A + (c.k[2].hy[2] - c.k[1].hy[1]) * xy - 2.0 * xx;
                if (J < NUMCOL && IBOUND[n + 1] != 0)
                    A = (c.k[0].hx[0] + c.k[3].hx[3]) * xx + A + (c.k[0].hy[0] - c.k[3].hy[3]) * xy - 2.0 * xx;
                if (I > 1 && IBOUND[n - NUMCOL] != 0)
                    A = (c.k[2].hx[2] - c.k[3].hx[3]) * xy + A + (c.k[2].hy[2] + c.k[3].hy[3]) * yy - 2.0 * yy;
                if (I < NUMROW && IBOUND[n + NUMCOL] != 0)
                    A = (c.k[0].hx[0] - c.k[1].hx[1]) * xy + A + (c.k[0].hy[0] + c.k[1].hy[1]) * yy - 2.0 * yy;
                ST[0][n] = static_cast<float>(A);
                // The links to the neighbours that follow the cell in the layer.
                if (J < NUMCOL && IBOUND[n + 1] != 0)
                    ST[1][n] = static_cast<float>((xx + xy) * c.k[0].hx[1] + (yy + xy) * c.k[0].hy[1] +
                                                  (xx - xy) * c.k[3].hx[2] + (yy - xy) * c.k[3].hy[2]);
                if (I < NUMROW) {
                    // The lower left neighbour meets the cell at one corner only, where it is cell
                    // 4, hence subscript 3. The factor xx - xy gathers what the hx head adds to
                    // the flow through both half-faces of that corner; at the lower right corner
                    // the sign of xy is plus.
                    if (J > 1 && IBOUND[n + NUMCOL - 1] != 0)
                        ST[2][n] = static_cast<float>((xx - xy) * c.k[1].hx[3] + (yy - xy) * c.k[1].hy[3]);
                    // The neighbour below shares two corners with the cell, as cell 4 of k[0] and
                    // cell 3 of k[1], so both contributions add up. With the unit tensor used
                    // above this is 0.5 + 0.5 = 1.
                    if (IBOUND[n + NUMCOL] != 0)
                        ST[3][n] = static_cast<float>((xx + xy) * c.k[0].hx[3] + (yy + xy) * c.k[0].hy[3] +
                                                      (xx - xy) * c.k[1].hx[2] + (yy - xy) * c.k[1].hy[2]);
                    if (J < NUMCOL && IBOUND[n + NUMCOL + 1] != 0)
                        ST[4][n] = static_cast<float>((xx + xy) * c.k[0].hx[2] + (yy + xy) * c.k[0].hy[2]);
                }
            }
}

void SGWF1HUF2VDA9F9(int I, int J, int K, const float* VDSTENCIL, const double* HNEW, const std::int32_t* IBOUND,
                     int NUMLAY, int NUMROW, int NUMCOL, double& F9) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW, NCELL = NRC * NUMLAY;
    const float* ST1 = VDSTENCIL;
    const float* ST2 = VDSTENCIL + NCELL;
    const float* ST3 = VDSTENCIL + 2 * NCELL;
    const float* ST4 = VDSTENCIL + 3 * NCELL;
    const float* ST5 = VDSTENCIL + 4 * NCELL;
    BlockHeads h{};
    BlockActivity m{};
    SGWF1HUF2VDHGET(IBOUND, HNEW, J, I, K, NUMROW, NUMCOL, NUMLAY, h, m);
    const std::int64_t n = std::int64_t{K - 1} * NRC + std::int64_t{I - 1} * NUMCOL + (J - 1);
    // The links to the neighbours before the cell come from their entries.
    F9 = 0.0;
    // These tests guard the subscripts: for column 1 of row 2 in the first layer, n - NUMCOL - 1
    // would be -1.
    if (I > 1) {
        if (J > 1) F9 += h[6] * ST5[n - NUMCOL - 1];
        F9 += h[7] * ST4[n - NUMCOL];
        if (J < NUMCOL) F9 += h[8] * ST3[n - NUMCOL + 1];
    }
    // h runs clockwise from the right neighbour, h[1], to the upper right one, h[8]; h[0] is the
    // own head.
    if (J > 1) F9 += h[5] * ST2[n - 1];
    F9 += h[0] * ST1[n];
    // No grid test is needed from here on, because the entries lie at n itself and are 0 where the
    // link would leave the grid.
    F9 += h[1] * ST2[n];
    F9 += h[4] * ST3[n];
    F9 += h[3] * ST4[n];
    F9 += h[2] * ST5[n];
}

void GWF1HUF2VDFM(const double* HNEW, const std::int32_t* IBOUND, float* CR, float* CC, const float* VDTENSOR,
                  float* RIGHTSIDE, int NUMCOL, int NUMROW, int NUMLAY, const float* VDSTENCIL) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW, NCELL = NRC * NUMLAY;
    const float* XX = VDTENSOR;
    const float* YY = VDTENSOR + 2 * NCELL;
    const float* ST1 = VDSTENCIL;
    const float* ST2 = VDSTENCIL + NCELL;
    const float* ST3 = VDSTENCIL + 2 * NCELL;
    const float* ST4 = VDSTENCIL + 3 * NCELL;
    const float* ST5 = VDSTENCIL + 4 * NCELL;
    std::int64_t n = 0;
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J, ++n) {
                if (!five_point_conductances(IBOUND, XX, YY, CR, CC, n, I, J, NUMCOL, NUMROW)) continue;
                // F9 as SGWF1HUF2VDA9F9 gives it, in the same order; away
                // from the edge of the grid without its bounds tests.
                double F9 = 0.0;
                if (I > 1 && I < NUMROW && J > 1 && J < NUMCOL) {
                    auto head = [&](std::int64_t m) { return IBOUND[m] != 0 ? HNEW[m] : 0.0; };
                    const std::int64_t up = n - NUMCOL, down = n + NUMCOL;
                    F9 += head(up - 1) * ST5[up - 1];
                    F9 += head(up) * ST4[up];
                    F9 += head(up + 1) * ST3[up + 1];
                    F9 += head(n - 1) * ST2[n - 1];
                    F9 += HNEW[n] * ST1[n];
                    F9 += head(n + 1) * ST2[n];
                    F9 += head(down - 1) * ST3[n];
                    F9 += head(down) * ST4[n];
                    F9 += head(down + 1) * ST5[n];
                } else {
                    SGWF1HUF2VDA9F9(I, J, K, VDSTENCIL, HNEW, IBOUND, NUMLAY, NUMROW, NUMCOL, F9);
                }
                // The five-point inflow with the conductances of this sweep
                // (those of the column and the row before are already set);
                // a face without conductance adds nothing whatever the head
                // beyond it.
                const double h = HNEW[n];
                auto inflow = [&](std::int64_t m, float C) { return C != 0.0f ? (HNEW[m] - h) * C : 0.0; };
                const double QN = I > 1 ? inflow(n - NUMCOL, CC[n - NUMCOL]) : 0.0;
                const double QS = I < NUMROW ? inflow(n + NUMCOL, CC[n]) : 0.0;
                const double QW = J > 1 ? inflow(n - 1, CR[n - 1]) : 0.0;
                const double QE = J < NUMCOL ? inflow(n + 1, CR[n]) : 0.0;
                const double F5 = ((QW + QE) + QN) + QS;
                // The five-point part is replaced by the nine-point flow through the right-hand
                // side, using the current heads. With F9 = 5 and F5 = 3, a right-hand side of 10
                // becomes 8.
                RIGHTSIDE[n] = static_cast<float>(RIGHTSIDE[n] - (F9 - F5));
            }
}

// The weights are formed anew from the tensor, because the stencil holds sums over several
// half-faces and cannot be split into flows per face.
void SGWF1HUF2VDF9(int I, int J, int K, const float* TENSOR, const double* HNEW, const std::int32_t* IBOUND, int NUMLAY,
                   int NUMROW, int NUMCOL, double& QL, double& QR, double& QT, double& QB) {
    const Corners c(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K);
    BlockHeads h{};
    BlockActivity m{};
    SGWF1HUF2VDHGET(IBOUND, HNEW, J, I, K, NUMROW, NUMCOL, NUMLAY, h, m);
    const double xx = c.xx, xy = c.xy, yy = c.yy;
    QL = nine_point_face_flow(NINE_POINT_FACES[LEFT_FACE], c.k, h, xx, xy, yy);
    QR = nine_point_face_flow(NINE_POINT_FACES[RIGHT_FACE], c.k, h, xx, xy, yy);
    QT = nine_point_face_flow(NINE_POINT_FACES[TOP_FACE], c.k, h, xx, xy, yy);
    QB = nine_point_face_flow(NINE_POINT_FACES[BOTTOM_FACE], c.k, h, xx, xy, yy);
}

}  // namespace vld
