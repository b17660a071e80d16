// Rotated anisotropy: the flux solution at one corner of a cell.
//
// A corner group is the block of four cells of a layer around a grid
// vertex: cell 1 at (c,r), 2 at (c+1,r), 3 at (c+1,r+1), 4 at (c,r+1), with
// tensors (ak, bk, ck) = (xx, xy, yy). Its four half-faces are S (between
// cells 1 and 2), E (2 and 3), N (4 and 3) and W (1 and 4). Equal flow
// across each half-face from both sides gives A u = B h for the half-face
// heads u = (uS, uE, uN, uW) and the cell heads h:
//
//        uS    uE    uN    uW  |   h1      h2      h3      h4
//   S    cS   -b2     0    b1  |  a1+b1   a2-b2     0       0
//   E   -b2    cE    b3     0  |   0      c2-b2   c3+b3     0
//   N     0    b3    cN   -b4  |   0        0     a3+b3   a4-b4
//   W    b1     0   -b4    cW  |  c1+b1     0       0     c4-b4
//
// with cS = a1+a2, cE = c2+c3, cN = a3+a4, cW = c1+c4. A is symmetric; the
// weights follow by Cramer's rule from its adjugate. Everything is formed in
// double precision from the single-precision tensor values.
#include <cstdint>

#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

namespace {

enum HalfFace { S = 0, E = 1, N = 2, W = 3 };

// The twelve tensor values of a group in double precision.
struct Group {
    double a[4], b[4], c[4];
    double cS, cE, cN, cW;
    Group(float A1, float B1, float C1, float A2, float B2, float C2, float A3, float B3, float C3, float A4, float B4,
          float C4)
        : a{A1, A2, A3, A4}, b{B1, B2, B3, B4}, c{C1, C2, C3, C4} {
        cS = a[0] + a[1];
        cE = c[1] + c[2];
        cN = a[2] + a[3];
        cW = c[0] + c[3];
    }

    // Entry (X,Y) of the adjugate of A (symmetric).
    double adjugate(HalfFace X, HalfFace Y) const {
        const double b1 = b[0], b2 = b[1], b3 = b[2], b4 = b[3];
        const int key = X < Y ? 4 * X + Y : 4 * Y + X;
        switch (key) {
            case 4 * S + S: return cE * cN * cW - cW * (b3 * b3) - cE * (b4 * b4);
            case 4 * S + E: return b1 * b3 * b4 + cW * cN * b2 - b2 * (b4 * b4);
            case 4 * S + N: return -cE * b1 * b4 - cW * b2 * b3;
            case 4 * S + W: return b1 * (b3 * b3) - cE * cN * b1 - b2 * b3 * b4;
            case 4 * E + E: return cW * cS * cN - cS * (b4 * b4) - cN * (b1 * b1);
            case 4 * E + N: return (b1 * b1) * b3 - cW * cS * b3 - b1 * b2 * b4;
            case 4 * E + W: return -cN * b1 * b2 - cS * b3 * b4;
            case 4 * N + N: return cE * cS * cW - cW * (b2 * b2) - cE * (b1 * b1);
            case 4 * N + W: return b1 * b2 * b3 + cE * cS * b4 - (b2 * b2) * b4;
            default: return cE * cS * cN - cN * (b2 * b2) - cS * (b3 * b3);  // (W,W)
        }
    }

    // The weight of the head of cell k (0..3) in the head of half-face X:
    // the cell's factors in column k of B times the adjugate entries of X
    // and the cell's two half-faces, over D.
    double weight(HalfFace X, int k, double D) const {
        static constexpr HalfFace X_FACE[4] = {S, S, N, N};  // the cell's half-face across a column face
        static constexpr HalfFace Y_FACE[4] = {W, E, E, W};  // and across a row face
        static constexpr double SIGN[4] = {1.0, -1.0, 1.0, -1.0};
        const double x_factor = a[k] + SIGN[k] * b[k];
        const double y_factor = c[k] + SIGN[k] * b[k];
        const double P = x_factor * adjugate(X, X_FACE[k]);
        const double Q = y_factor * adjugate(X, Y_FACE[k]);
        return (P + Q) / D;
    }
};

}  // namespace

void SGWF1HUF2VDCOFD(double& D, float A1, float B1, float C1, float A2, float B2, float C2, float A3, float B3,
                     float C3, float A4, float B4, float C4) {
    const Group g(A1, B1, C1, A2, B2, C2, A3, B3, C3, A4, B4, C4);
    const double b1 = g.b[0], b2 = g.b[1], b3 = g.b[2], b4 = g.b[3];
    D = (b1 * b1) * (b3 * b3);
    D += (b2 * b2) * (b4 * b4);
    D -= 2.0 * b1 * b2 * b3 * b4;
    D += g.cE * g.cW * g.cS * g.cN;
    D -= g.cE * g.cN * (b1 * b1);
    D -= g.cW * g.cN * (b2 * b2);
    D -= g.cW * g.cS * (b3 * b3);
    D -= g.cE * g.cS * (b4 * b4);
}

// The sixteen weights, each a routine of its own.
#define VLD_WEIGHT_ROUTINE(NAME, FACE, CELL)                                                                  \
    void NAME(double& WEIGHT, float A1, float B1, float C1, float A2, float B2, float C2, float A3, float B3, \
              float C3, float A4, float B4, float C4, double D) {                                             \
        WEIGHT = Group(A1, B1, C1, A2, B2, C2, A3, B3, C3, A4, B4, C4).weight(FACE, CELL - 1, D);             \
    }
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAS1, S, 1)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAS2, S, 2)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAS3, S, 3)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAS4, S, 4)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAW1, W, 1)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAW2, W, 2)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAW3, W, 3)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAW4, W, 4)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAE1, E, 1)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAE2, E, 2)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAE3, E, 3)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAE4, E, 4)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAN1, N, 1)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAN2, N, 2)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAN3, N, 3)
VLD_WEIGHT_ROUTINE(SGWF1HUF2VDCOFAN4, N, 4)
#undef VLD_WEIGHT_ROUTINE

namespace {

// The weight routines of each half-face, cells 1 to 4.
CornerWeightRoutine* const WEIGHTS[4][4] = {
    {SGWF1HUF2VDCOFAS1, SGWF1HUF2VDCOFAS2, SGWF1HUF2VDCOFAS3, SGWF1HUF2VDCOFAS4},
    {SGWF1HUF2VDCOFAE1, SGWF1HUF2VDCOFAE2, SGWF1HUF2VDCOFAE3, SGWF1HUF2VDCOFAE4},
    {SGWF1HUF2VDCOFAN1, SGWF1HUF2VDCOFAN2, SGWF1HUF2VDCOFAN3, SGWF1HUF2VDCOFAN4},
    {SGWF1HUF2VDCOFAW1, SGWF1HUF2VDCOFAW2, SGWF1HUF2VDCOFAW3, SGWF1HUF2VDCOFAW4}};

// Sets up the corner group in which cell (J,I) of layer K is cell OWN
// (1..4) and returns the weights of its half-faces FIRST and SECOND. A cell
// of the group outside the grid or without flow takes the own tensor over
// DIV; a group without a determinant (cells without transmissivity) gives
// both half-faces the own head, so no flow crosses them from this side.
void set_up_corner(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, int OWN, HalfFace FIRST, HalfFace SECOND, CornerWeights& first,
                   CornerWeights& second, float own_tensor[3]) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW, NCELL = NRC * NUMLAY;
    const std::int64_t layer = std::int64_t{K - 1} * NRC;
    const std::int64_t n = layer + std::int64_t{I - 1} * NUMCOL + (J - 1);
    const float a = TENSOR[n], b = TENSOR[NCELL + n], c = TENSOR[2 * NCELL + n];
    own_tensor[0] = a;
    own_tensor[1] = b;
    own_tensor[2] = c;
    // The group's first cell.
    const int c0 = J - (OWN == 2 || OWN == 3 ? 1 : 0);
    const int r0 = I - (OWN == 3 || OWN == 4 ? 1 : 0);
    float t[4][3];
    for (int q = 0; q < 4; ++q) {
        const int col = c0 + (q == 1 || q == 2 ? 1 : 0);
        const int row = r0 + (q >= 2 ? 1 : 0);
        if (q == OWN - 1) {
            t[q][0] = a;
            t[q][1] = b;
            t[q][2] = c;
            continue;
        }
        const std::int64_t m = layer + std::int64_t{row - 1} * NUMCOL + (col - 1);
        if (col >= 1 && col <= NUMCOL && row >= 1 && row <= NUMROW && IBOUND[m] != 0) {
            t[q][0] = TENSOR[m];
            t[q][1] = TENSOR[NCELL + m];
            t[q][2] = TENSOR[2 * NCELL + m];
        } else {
            t[q][0] = a / DIV;
            t[q][1] = b / DIV;
            t[q][2] = c / DIV;
        }
    }
    double D = 0.0;
    SGWF1HUF2VDCOFD(D, t[0][0], t[0][1], t[0][2], t[1][0], t[1][1], t[1][2], t[2][0], t[2][1], t[2][2], t[3][0],
                    t[3][1], t[3][2]);
    if (D == 0.0) {
        first = second = CornerWeights{};
        first[static_cast<std::size_t>(OWN - 1)] = second[static_cast<std::size_t>(OWN - 1)] = 1.0;
        return;
    }
    auto weights = [&](HalfFace face, CornerWeights& w) {
        for (int k = 0; k < 4; ++k)
            WEIGHTS[face][k](w[static_cast<std::size_t>(k)], t[0][0], t[0][1], t[0][2], t[1][0], t[1][1], t[1][2],
                             t[2][0], t[2][1], t[2][2], t[3][0], t[3][1], t[3][2], D);
    };
    weights(FIRST, first);
    weights(SECOND, second);
}

}  // namespace

void SGWF1HUF2VDA1(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, CornerWeights& S1, CornerWeights& W1, float& XX, float& XY, float& YY) {
    float own[3];
    set_up_corner(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, DIV, 1, S, W, S1, W1, own);
    XX = own[0];
    XY = own[1];
    YY = own[2];
}

void SGWF1HUF2VDA2(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, CornerWeights& S2, CornerWeights& E2) {
    float own[3];
    set_up_corner(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, DIV, 2, S, E, S2, E2, own);
}

void SGWF1HUF2VDA3(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, CornerWeights& N3, CornerWeights& E3) {
    float own[3];
    set_up_corner(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, DIV, 3, N, E, N3, E3, own);
}

void SGWF1HUF2VDA4(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, CornerWeights& N4, CornerWeights& W4) {
    float own[3];
    set_up_corner(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, DIV, 4, N, W, N4, W4, own);
}

}  // namespace vld
