// Rotated horizontal anisotropy of hydrogeologic-unit flow (the LVDA file).
//
// Each cell of each layer has a principal direction of horizontal
// anisotropy, at an angle (degrees, from the direction of increasing column
// toward that of increasing row) given by "LVDA" parameters whose clusters
// name layers. The major transmissivity T1 acts along the principal axis,
// the minor one T2 across it, so the horizontal transmissivity of a cell is
// a full 2 x 2 tensor and its horizontal flow depends on the heads of its
// eight neighbours as well (a nine-point scheme).
//
// The flux across each half of a cell face is solved corner by corner: at a
// grid vertex the four cells around it each carry a linear head through
// their own head and one head on each of their two half-faces there, and
// the four half-face heads follow from continuity of the flow across each
// half-face. Their closed-form solution gives each half-face head as a
// weighted sum of the four cell heads; the nine-point coefficients and the
// face flows are built from these weights, which are recomputed where
// needed and never stored.
//
// The matrix keeps five-point conductances (CR and CC from the diagonal
// components of the tensors); the difference between the nine-point and the
// five-point inflow of each cell, with the heads of the latest iteration,
// goes to the right-hand side in every outer iteration.
//
// Array layouts (NCELL = NUMCOL x NUMROW x NUMLAY, cell order column
// fastest): a tensor array holds component 1 (xx), 2 (xy), 3 (yy) of cell n
// at [(c-1) x NCELL + n]; VDSTENCIL holds coefficient m (1 own head, 2 the
// head of (J+1,I), 3 of (J-1,I+1), 4 of (J,I+1), 5 of (J+1,I+1)) at
// [(m-1) x NCELL + n]. The tensor is scaled by the cell's shape: xx = Txx x
// DELC/DELR, xy = Txy, yy = Tyy x DELR/DELC.
//
// The routines take explicit arguments: the sensitivity process builds
// tensors of perturbed parameter values with them and the particle tracking
// of the advective-transport observations takes its face flows from
// SGWF1HUF2VDF9.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "flow/flow_budget.hpp"

namespace vld {

class Units;
struct HufTables;

// The weights of the four cells of a corner group (in group order) in one
// half-face head.
using CornerWeights = std::array<double, 4>;
// The heads of the 3 x 3 block around a cell (position 0 the cell itself,
// then (J+1,I), (J+1,I+1), (J,I+1), (J-1,I+1), (J-1,I), (J-1,I-1), (J,I-1),
// (J+1,I-1)) and the activity of positions 1 to 8 (at [p-1]).
using BlockHeads = std::array<double, 9>;
using BlockActivity = std::array<int, 8>;

// The divisor of the substitute tensor that a corner gives a cell outside
// the grid or without flow (IBOUND 0): the own cell's tensor over it.
inline constexpr float CORNER_DIVISOR = 1.0e8f;

// --- tensor --------------------------------------------------------------------------

// The principal transmissivities of every cell of every layer into HK (T1,
// the units' conductivity x depth-decay multiplier x piece thickness) and
// HKCOL (T2, each piece also times the unit's horizontal anisotropy), and
// the angle of every cell from the "LVDA" parameters into VDANGLE; all from
// the current parameter values and heads. out_unit receives the messages of the
// unit lookups.
void SGWF1HUF2VDHHV(Units& io, const std::int32_t* IBOUND, float* HK, float* HKCOL, float* VDANGLE, int NUMCOL,
                    int NUMROW, int NUMLAY, const float* UNITGEOM, int NHGU, const float* BOTELEV, int NBOTELEV,
                    const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, const double* HNEW,
                    const float* GRNDSURF, int out_unit, const HufTables& T);
// The scaled tensor of every cell into TENSOR from HK, HKCOL and VDANGLE;
// zero where IBOUND is 0.
void SGWF1HUF2VDHT(const std::int32_t* IBOUND, const float* HK, const float* HKCOL, const float* VDANGLE, float* TENSOR,
                   int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC);

// --- corner solution -------------------------------------------------------------------

// The determinant of the corner system of the group whose cells 1 to 4 (at
// (c,r), (c+1,r), (c+1,r+1), (c,r+1)) have tensors (Ak, Bk, Ck).
void SGWF1HUF2VDCOFD(double& D, float A1, float B1, float C1, float A2, float B2, float C2, float A3, float B3,
                     float C3, float A4, float B4, float C4);
// The weight W of the head of cell k in the head of half-face S (between
// cells 1 and 2), E (2 and 3), N (4 and 3) or W (1 and 4) of the group; D is
// the group's determinant.
using CornerWeightRoutine = void(double& W, float A1, float B1, float C1, float A2, float B2, float C2, float A3,
                                 float B3, float C3, float A4, float B4, float C4, double D);
CornerWeightRoutine SGWF1HUF2VDCOFAS1, SGWF1HUF2VDCOFAS2, SGWF1HUF2VDCOFAS3, SGWF1HUF2VDCOFAS4;
CornerWeightRoutine SGWF1HUF2VDCOFAW1, SGWF1HUF2VDCOFAW2, SGWF1HUF2VDCOFAW3, SGWF1HUF2VDCOFAW4;
CornerWeightRoutine SGWF1HUF2VDCOFAE1, SGWF1HUF2VDCOFAE2, SGWF1HUF2VDCOFAE3, SGWF1HUF2VDCOFAE4;
CornerWeightRoutine SGWF1HUF2VDCOFAN1, SGWF1HUF2VDCOFAN2, SGWF1HUF2VDCOFAN3, SGWF1HUF2VDCOFAN4;

// The four corners of cell (J,I) in layer K, from the tensors in TENSOR
// (DIV the divisor of the substitute tensor). Corner 1 lies toward column
// J+1 and row I+1 (the cell is cell 1 of its group; S1 and W1 are the
// weights of its half-faces toward the next column and the next row, XX, XY
// and YY its own tensor), corner 2 toward J-1 and I+1 (cell 2; S2 toward the
// previous column, E2 toward the next row), corner 3 toward J-1 and I-1
// (cell 3; N3 toward the previous column, E3 toward the previous row),
// corner 4 toward J+1 and I-1 (cell 4; N4 toward the next column, W4 toward
// the previous row). A group whose determinant is 0 (cells without
// transmissivity) gives the cell's half-faces its own head.
void SGWF1HUF2VDA1(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, CornerWeights& S1, CornerWeights& W1, float& XX, float& XY, float& YY);
void SGWF1HUF2VDA2(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, CornerWeights& S2, CornerWeights& E2);
void SGWF1HUF2VDA3(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, CornerWeights& N3, CornerWeights& E3);
void SGWF1HUF2VDA4(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                   int K, float DIV, CornerWeights& N4, CornerWeights& W4);
// The four corners of a cell (corner n at [n-1]): the weights of the head
// on the corner's half-face across the cell's column face (hx: S1, S2, N3,
// N4) and across its row face (hy: W1, E2, E3, W4).
struct CornerSolution {
    CornerWeights hx{}, hy{};
};
using CellCorners = std::array<CornerSolution, 4>;

// How the flow across a face of a cell pairs corners with the points of the
// 3 x 3 block: a face between columns (left, right) or rows (top, bottom),
// its two half-faces at the corners FIRST and SECOND, each with the block
// positions of the corner group's cells in group order and the signs that
// point from the cell toward the corner. The flow of a half-face is
// -(Tx gx + Ty gy), gx = dx (hx - h0), gy = dy (hy - h0), with Tx, Ty = xx,
// xy across a column face and xy, yy across a row face. The flows of the
// cell and their derivatives for sensitivities both follow this table.
struct CornerPairing {
    int corner;
    std::array<int, 4> points;
    double dx, dy;
};
struct FacePairing {
    bool between_columns;
    CornerPairing first, second;
};
enum NinePointFace { LEFT_FACE = 0, RIGHT_FACE = 1, TOP_FACE = 2, BOTTOM_FACE = 3 };
inline constexpr std::array<FacePairing, 4> NINE_POINT_FACES = {{
    {true, {2, {5, 0, 3, 4}, -1.0, 1.0}, {3, {6, 7, 0, 5}, -1.0, -1.0}},   // left: corners 2, 3
    {true, {1, {0, 1, 2, 3}, 1.0, 1.0}, {4, {7, 8, 1, 0}, 1.0, -1.0}},     // right: corners 1, 4
    {false, {3, {6, 7, 0, 5}, -1.0, -1.0}, {4, {7, 8, 1, 0}, 1.0, -1.0}},  // top: corners 3, 4
    {false, {2, {5, 0, 3, 4}, -1.0, 1.0}, {1, {0, 1, 2, 3}, 1.0, 1.0}},    // bottom: corners 2, 1
}};

// The head of a half-face: its weights times the heads of the corner
// group's cells, in group order.
template <class Heads>
inline double half_face_head(const CornerWeights& w, const Heads& h, const std::array<int, 4>& p) {
    return w[0] * h[static_cast<std::size_t>(p[0])] + w[1] * h[static_cast<std::size_t>(p[1])] +
           w[2] * h[static_cast<std::size_t>(p[2])] + w[3] * h[static_cast<std::size_t>(p[3])];
}

// The heads of the 3 x 3 block around cell (J,I) of layer K, 0 (and
// activity 0) outside the grid and where IBOUND is 0; the activity of a
// neighbour is |IBOUND|.
inline void SGWF1HUF2VDHGET(const std::int32_t* IBOUND, const double* HNEW, int J, int I, int K, int NUMROW, int NUMCOL,
                            int /*NUMLAY*/, BlockHeads& H, BlockActivity& M) {
    static constexpr int DJ[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
    static constexpr int DI[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
    const std::int64_t layer = std::int64_t{K - 1} * NUMCOL * NUMROW;
    H[0] = HNEW[layer + std::int64_t{I - 1} * NUMCOL + (J - 1)];
    for (int p = 1; p <= 8; ++p) {
        const int col = J + DJ[p], row = I + DI[p];
        double h = 0.0;
        int m = 0;
        if (col >= 1 && col <= NUMCOL && row >= 1 && row <= NUMROW) {
            const std::int64_t n = layer + std::int64_t{row - 1} * NUMCOL + (col - 1);
            if (IBOUND[n] != 0) {
                h = HNEW[n];
                m = std::abs(IBOUND[n]);
            }
        }
        H[static_cast<std::size_t>(p)] = h;
        M[static_cast<std::size_t>(p - 1)] = m;
    }
}

// --- nine-point flows ------------------------------------------------------------------

// The harmonic mean of two diagonal tensor components, the five-point
// conductance between two cells; 0 for two cells without transmissivity in
// that direction.
inline float tensor_harmonic_mean(float a, float b) {
    const float sum = a + b;
    return sum != 0.0f ? 2.0f * b * a / sum : 0.0f;
}
// CR and CC of cell n = (J,I,K) from the diagonal components XX and YY of
// the tensors: 0 in the last column or row, toward a neighbour with IBOUND 0
// and at a cell with IBOUND 0, for which it returns false.
inline bool five_point_conductances(const std::int32_t* IBOUND, const float* XX, const float* YY, float* CR, float* CC,
                                    std::int64_t n, int I, int J, int NUMCOL, int NUMROW) {
    if (IBOUND[n] == 0) {
        CR[n] = 0.0f;
        CC[n] = 0.0f;
        return false;
    }
    CR[n] = J == NUMCOL || IBOUND[n + 1] == 0 ? 0.0f : tensor_harmonic_mean(XX[n], XX[n + 1]);
    CC[n] = I == NUMROW || IBOUND[n + NUMCOL] == 0 ? 0.0f : tensor_harmonic_mean(YY[n], YY[n + NUMCOL]);
    return true;
}
// The four corners of cell (J,I,K) from the tensors in TENSOR with the
// divisor of the flow routines, and the cell's own tensor XX, XY, YY.
void cell_corners(const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY, int I, int J,
                  int K, CellCorners& c, float& XX, float& XY, float& YY);
// The flow across face F of a cell, positive toward increasing column or
// row, from its corners C, the heads H of its block and its own tensor.
inline double nine_point_face_flow(const FacePairing& f, const CellCorners& c, const BlockHeads& h, double xx,
                                   double xy, double yy) {
    const double Tx = f.between_columns ? xx : xy, Ty = f.between_columns ? xy : yy;
    double Q = 0.0;
    for (const CornerPairing* k : {&f.first, &f.second}) {
        const CornerSolution& s = c[static_cast<std::size_t>(k->corner - 1)];
        const double gx = k->dx * (half_face_head(s.hx, h, k->points) - h[0]);
        const double gy = k->dy * (half_face_head(s.hy, h, k->points) - h[0]);
        Q = Q - gx * Tx - gy * Ty;
    }
    return Q;
}

// The five stored nine-point coefficients of every cell from VDTENSOR.
void SGWF1HUF2VDA9(const float* VDTENSOR, float* VDSTENCIL, const std::int32_t* IBOUND, int NUMLAY, int NUMROW,
                   int NUMCOL);
// F9: the nine-point net inflow into cell (J,I,K) with the heads HNEW.
void SGWF1HUF2VDA9F9(int I, int J, int K, const float* VDSTENCIL, const double* HNEW, const std::int32_t* IBOUND,
                     int NUMLAY, int NUMROW, int NUMCOL, double& F9);
// Every outer iteration: CR and CC as the harmonic means of the diagonal
// tensor components, and RIGHTSIDE less the nine-point net inflow over the
// five-point one of every cell with nonzero IBOUND.
void GWF1HUF2VDFM(const double* HNEW, const std::int32_t* IBOUND, float* CR, float* CC, const float* VDTENSOR,
                  float* RIGHTSIDE, int NUMCOL, int NUMROW, int NUMLAY, const float* VDSTENCIL);
// The nine-point flows of cell (J,I,K) from the tensors in TENSOR across its
// face toward the previous column (QL, into the cell), the next column (QR,
// out of it), the previous row (QT, into it) and the next row (QB, out of
// it), each positive toward increasing column or row.
void SGWF1HUF2VDF9(int I, int J, int K, const float* TENSOR, const double* HNEW, const std::int32_t* IBOUND, int NUMLAY,
                   int NUMROW, int NUMCOL, double& QL, double& QR, double& QT, double& QB);

// The nine-point face flows of the cells of a tensor array, in the form the
// shared budget routines and the constant-head flow observations take them.
struct NinePointFlows {
    const float* VDTENSOR;
    const double* HNEW;
    const std::int32_t* IBOUND;
    int NUMCOL, NUMROW, NUMLAY;

    static void flows(const void* context, int J, int I, int K, double& left, double& right, double& back,
                      double& front) {
        const auto& f = *static_cast<const NinePointFlows*>(context);
        SGWF1HUF2VDF9(I, J, K, f.VDTENSOR, f.HNEW, f.IBOUND, f.NUMLAY, f.NUMROW, f.NUMCOL, left, right, back, front);
    }
    HorizontalFaceFlows hook() const { return HorizontalFaceFlows{flows, this}; }
};

}  // namespace vld
