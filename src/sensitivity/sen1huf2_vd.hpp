// Hydrogeologic-unit sensitivities under rotated horizontal anisotropy (the
// LVDA file): the tensor of the perturbed parameter value, the derivatives
// of the nine-point face flows of a cell and the terms of one sensitivity
// iteration. Derivatives with respect to the tensor are differences between
// the perturbed tensor VDTENSORP and the base tensor VDTENSOR over the
// absolute step DELTA (kept in Gwf1Huf2::vdtensorp_step).
#pragma once

#include <cstdint>
#include <string_view>

#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

struct Simulation;
namespace huf_faces {
struct UnitGrid;
}

// Whether a parameter type changes the horizontal tensors ("LVDA", "HK  ",
// "HANI"); the other types get no tensor or corner derivatives.
bool sensitivity_changes_tensor(std::string_view parameter_type);

// The perturbation: DELTA (in: relative step; out: absolute step) times the
// value B of parameter SENPIDX, 15 degrees for an "LVDA" parameter whose
// step is below 1e-6 in magnitude and 0.1 for a step of 0 of another type;
// the tensor of B + DELTA into VDTENSORP, then HK, HKCOL, VDANGLE and
// VDTENSOR rebuilt from B itself, which PARVALUE holds again afterwards.
void SSEN1HUF2DA(Simulation& sim, float& DELTA);

// Corner n of cell (J,I,K) from the base tensor (A) and, for a
// tensor-changing type, the derivative DA of its weights (perturbed - base)
// over DELTA, else DA zero. SSEN1HUF2VDA1 also gives the cell's own base
// tensor T and perturbed tensor TP (TP zero for the other types).
void SSEN1HUF2VDA1(const std::int32_t* IBOUND, const float* VDTENSOR, const float* VDTENSORP, float DELTA, int NUMCOL,
                   int NUMROW, int NUMLAY, int I, int J, int K, float BIG, std::string_view parameter_type,
                   CornerSolution& A, CornerSolution& DA, float T[3], float TP[3]);
void SSEN1HUF2VDA2(const std::int32_t* IBOUND, const float* VDTENSOR, const float* VDTENSORP, float DELTA, int NUMCOL,
                   int NUMROW, int NUMLAY, int I, int J, int K, float BIG, std::string_view parameter_type,
                   CornerSolution& A, CornerSolution& DA);
void SSEN1HUF2VDA3(const std::int32_t* IBOUND, const float* VDTENSOR, const float* VDTENSORP, float DELTA, int NUMCOL,
                   int NUMROW, int NUMLAY, int I, int J, int K, float BIG, std::string_view parameter_type,
                   CornerSolution& A, CornerSolution& DA);
void SSEN1HUF2VDA4(const std::int32_t* IBOUND, const float* VDTENSOR, const float* VDTENSORP, float DELTA, int NUMCOL,
                   int NUMROW, int NUMLAY, int I, int J, int K, float BIG, std::string_view parameter_type,
                   CornerSolution& A, CornerSolution& DA);
// The heads H and sensitivity heads S of the 3 x 3 block around (J,I,K), 0
// outside the grid and where IBOUND is 0, with the activity flags M.
void SSEN1HUF2VDHGET(const std::int32_t* IBOUND, const double* HNEW, const double* HSENS, int J, int I, int K,
                     int NUMCOL, int NUMROW, int NUMLAY, BlockHeads& H, BlockHeads& S, BlockActivity& M);

// The derivative of the flow across face F of a cell (the product rule on
// every half-face flow of the forward scheme): corners A with derivatives
// DA, heads H and sensitivity heads S of the block, the cell's base tensor T
// (xx, xy, yy) and its derivative dT. Summed as: the tensor-derivative parts
// of the first corner (x, then y), of the second, then the tensor parts of
// the first corner and of the second.
double nine_point_face_derivative(const FacePairing& f, const CellCorners& A, const CellCorners& DA,
                                  const BlockHeads& H, const BlockHeads& S, const double T[3], const double dT[3]);
inline double SSEN1HUF2VDDFL(const CellCorners& A, const CellCorners& DA, const BlockHeads& H, const BlockHeads& S,
                             const double T[3], const double dT[3]) {
    return nine_point_face_derivative(NINE_POINT_FACES[LEFT_FACE], A, DA, H, S, T, dT);
}
inline double SSEN1HUF2VDDFR(const CellCorners& A, const CellCorners& DA, const BlockHeads& H, const BlockHeads& S,
                             const double T[3], const double dT[3]) {
    return nine_point_face_derivative(NINE_POINT_FACES[RIGHT_FACE], A, DA, H, S, T, dT);
}
inline double SSEN1HUF2VDDFT(const CellCorners& A, const CellCorners& DA, const BlockHeads& H, const BlockHeads& S,
                             const double T[3], const double dT[3]) {
    return nine_point_face_derivative(NINE_POINT_FACES[TOP_FACE], A, DA, H, S, T, dT);
}
inline double SSEN1HUF2VDDFB(const CellCorners& A, const CellCorners& DA, const BlockHeads& H, const BlockHeads& S,
                             const double T[3], const double dT[3]) {
    return nine_point_face_derivative(NINE_POINT_FACES[BOTTOM_FACE], A, DA, H, S, T, dT);
}

// The derivatives of the flows of cell (J,I,K) across its left, right, top
// (row I-1) and bottom faces, each positive toward increasing column or
// row, with respect to a parameter of type parameter_type whose perturbed tensor is
// VDTENSORP and absolute step DELTA; the head derivatives are HSENS. For a
// type that does not change the tensor these are the nine-point face flows
// of HSENS.
void SSEN1HUF2VDF9(int I, int J, int K, const float* VDTENSOR, const float* VDTENSORP, float DELTA, const double* HNEW,
                   const double* HSENS, const std::int32_t* IBOUND, int NUMLAY, int NUMROW, int NUMCOL, double& FL,
                   double& FR, double& FT, double& FB, std::string_view parameter_type);

// The derivative DC of the harmonic-mean conductance of component C (1
// between columns, 3 between rows) of the tensors of (J1,I1,K) and
// (J2,I2,K); 0 where the two components sum to no more than 1e-24.
void SSEN1HUF2VDDC(int I1, int J1, int K, int I2, int J2, int c, const float* VDTENSOR, const float* VDTENSORP,
                   float DELTA, float& DC, int NUMCOL, int NUMROW, int NUMLAY);
// The derivatives of CV above (DCVU) and below (DCVD) cell (J,I,K), added
// to, for "VK  " and "VANI" parameters and "HK  " on units read as vertical
// anisotropy.
void SSEN1HUF2VDDCV(const huf_faces::UnitGrid& g, float& DCVU, float& DCVD, int I, int J, int K, int SENPIDX,
                    std::string_view parameter_type);
// The five-point derivative inflows of cell (J,I,K) from its back, front,
// left and right neighbours, (h_n - h) dC + (s_n - s) C with the
// conductances CR and CC, and DCV, the sum of the head-difference-times-
// conductance-derivative terms, horizontal and vertical.
void SSEN1HUF2VDF5(const huf_faces::UnitGrid& g, int I, int J, int K, const float* VDTENSOR, const float* VDTENSORP,
                   float DELTA, const double* HSENS, const float* CR, const float* CC, double& FL5, double& FR5,
                   double& FT5, double& FB5, std::string_view parameter_type, float& DCV, int SENPIDX);

// The rotated-anisotropy terms of one sensitivity iteration, for a
// parameter of any type: for a flow-property parameter the perturbed tensor
// with the relative step given (other types change no tensor and take no
// step); CR and CC rewritten from the base tensor (0 at inactive cells); at
// every other cell RIGHTSIDE less the nine-point derivative inflow (lagged
// on HSENS), plus the five-point inflow of HSENS, less the
// conductance-derivative terms. For a type that changes no tensor this is
// the nine-point correction of HSENS alone.
void SEN1HUF2VDFM(Simulation& sim, float relative_step = 0.1f);

}  // namespace vld
