// Sensitivity terms of the parameters of layer-property flow ("HK  ",
// "HANI", "VK  ", "VANI", "VKCB", "SS  ", "SY  "): the derivatives of the
// conductances CR, CC and CV with respect to a parameter's value, the
// confining-bed conductivity the vertical derivative needs, and the
// right-hand side of a parameter's sensitivity solve.
//
// The derivative routines differentiate exactly the conductances that the
// flow package forms (harmonic-mean horizontal conductances, vertical
// conductances of two half cells and a confining bed in series), with the
// saturated thickness the package takes (lpf_saturated_thickness) and the
// factor of a parameter's cluster at a cell that the parameter substitution
// uses (cluster_factor). Each works on one face or cell, so that the
// observation processes can call them too; arguments are the system's, then
// the parameter tables and the package's per-layer tables.
#pragma once

#include <cstdint>
#include <string_view>

#include "boundaries/gwf1hfb6_faces.hpp"

namespace vld {

struct Simulation;
struct ParameterTables;
struct LpfTables;
struct ClusterPlanes;

// Derivative DC of the conductance of the face between cell (J, I, K) and
// its neighbour, (J+1, I, K) for SELECTOR "CR" or (J, I+1, K) for "CC", with
// respect to an "HK  " parameter whose cluster ICL (layer LAYCL, multiplier
// index IMULT, zone index IZONE) has factor F1 at the cell. THK1 is the
// cell's saturated thickness; TOP and BOTTOM are the planes of layer K's top
// and bottom in BOTELEV; a positive LAYTYP (the layer's type, or its
// head-dependence flag) makes the neighbour's thickness follow its head.
// Gives the neighbour's head HN2 and thickness THK2 and the conductance C.
// Where neither cell depends on the parameter (LAYCL > 0 and both factors 0)
// it returns after the factor test with DC = 0 and THK2 and C untouched;
// where the transmissivities give no conductance (|S| <= 1e-24) DC is 0 and
// C untouched. PLANES, when given, are the cluster's multiplier and zone
// planes in layer K (cluster_planes of IMULT and IZONE), found once by a
// caller that forms many faces of one cluster; without them the routine
// finds them itself. The result is the same either way.
void SSEN1LPF1CH(float& DC, float& THK2, double& HN2, int I, int J, int K, std::string_view SELECTOR, int LAYCL,
                 int IMULT, float F1, const float* MULTARR, int IZONE, const std::int32_t* ZONEARR, float BASE,
                 int LAYTYP, const float* HK, int NUMCOL, int NUMROW, int NUMLAY, const float* DELC, const float* DELR,
                 const double* HNEW, float THK1, const float* BOTTOM, const float* TOP, int NMULTARR, int NZONEARR,
                 int ICL, float& C, const float* HANI, const ParameterTables& par, const LpfTables& T,
                 const ClusterPlanes* PLANES = nullptr);

// The same for the face to the next row (CC) and an "HANI" parameter, which
// scales the horizontal anisotropy of the layer's plane of HANI. A layer of
// constant anisotropy (CHANI > 0) does not depend on such a parameter.
// PLANES as for SSEN1LPF1CH.
void SSEN1LPF1CHN(float& DC, float& THK2, double& HN2, int I, int J, int K, int LAYCL, int IMULT, float F1,
                  const float* MULTARR, int IZONE, const std::int32_t* ZONEARR, float BASE, int LAYTYP, const float* HK,
                  int NUMCOL, int NUMROW, int NUMLAY, const float* DELC, const float* DELR, const double* HNEW,
                  float THK1, const float* BOTTOM, const float* TOP, int NMULTARR, int NZONEARR, int ICL, float& C,
                  const float* HANI, const ParameterTables& par, const LpfTables& T,
                  const ClusterPlanes* PLANES = nullptr);

// Derivatives of the vertical conductances below cell (J, I, K) (DCVD, of
// CV(J, I, K)) and above it (DCVU, of CV(J, I, K-1)) with respect to a
// parameter of type parameter_type: "VKCB" (the confining bed below, through VKCBLAY),
// "VK  " or "VANI" (VKA, whatever it holds by LAYVKA), "HK  " (the vertical
// conductivity HK / VKA of a layer whose LAYVKA is not 0; no vertical term
// where LAYVKA is 0). IBD and IBU are the IBOUND values below and above (0
// outside the grid). The half cell below takes the cell's saturated
// thickness; the half cell above takes its full thickness, or none when the
// layer is convertible and the head lies below the top (the conductance to
// the cell above then ends at the cell's top). A cell whose vertical or
// confining-bed conductivity is 0 has no vertical conductance and gets no
// derivative.
void SSEN1LPF1CV(float& DCVD, float& DCVU, int& IBD, int& IBU, std::string_view parameter_type, int LAYCL, float BASE,
                 const float* MULTARR, int IMULT, int NUMCOL, int NUMROW, int IZONE, const float* CV,
                 const float* VKCBLAY, int NUMLAY, const float* DELR, const float* DELC, int J, int I, int K,
                 const float* HK, const std::int32_t* ZONEARR, const std::int32_t* IBOUND, int NMULTARR, int NZONEARR,
                 int ICL, const float* BOTELEV, int NBOTELEV, const float* VKA, const double* HNEW,
                 const ParameterTables& par, const LpfTables& T);

// The confining-bed conductivity VKCBLAY (NUMCOL x NUMROW x (NUMLAY - 1),
// plane K the bed below layer K) from the "VKCB" parameters, as the
// parameter substitution builds the package's own bed array: in stress
// period 1 the planes are cleared and every "VKCB" parameter of the table
// adds its clusters at its current value; later periods keep the array.
void SEN1LPF1SV(const std::int32_t* ZONEARR, int PERNUM, int NUMCOL, int NUMLAY, int NMULTARR, int NPLIST, int NUMROW,
                int NZONEARR, const float* MULTARR, float* VKCBLAY, const ParameterTables& par);
void SEN1LPF1SV(Simulation& sim);
// Adds the clusters of the "VKCB" parameter in slot IP, of value B, to
// VKCBLAY (only in stress period 1); a cluster in the bottom layer, which
// has no bed below it, adds nothing.
void SSEN1LPF1VKCB(float* VKCBLAY, const float* MULTARR, int NUMCOL, int NUMROW, int NUMLAY, float B, int PERNUM,
                   const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int IP, const ParameterTables& par);

// The right-hand side of the sensitivity solve of parameter SENPIDX of type
// SENPTYP, at the converged heads of the step: for every cluster of the
// parameter, the conductance derivatives across the faces of its layer
// ("HK  " right and front faces, "HANI" front faces; corrected for a barrier
// on the face when the barrier package is active, IUHFB > 0), the vertical
// derivatives below and above ("VK  ", "VANI", "HK  " where LAYVKA is not 0,
// and "VKCB" below only) with the flow into a partly saturated cell below
// taken to its top, and in a transient period (SSFLAG 0) the storage
// derivatives of "SS  " and "SY  " over the part of the head change that
// each storage takes in a convertible layer. Other types add nothing.
// FACES, when given, is the index of BARLIST's active records by face (one
// is built for the call when it is null or was built for another count).
void SEN1LPF1FM(const float* MULTARR, const double* HNEW, int NUMCOL, int NUMROW, int NUMLAY, int SSFLAG,
                std::string_view SENPTYP, const float* HK, const float* DELR, const float* DELC,
                const std::int32_t* IBOUND, float DELT, float* RIGHTSIDE, const float* HPREV,
                const std::int32_t* ZONEARR, const float* CV, const float* VKCBLAY, int NMULTARR, int NZONEARR,
                int SENPIDX, const float* BOTELEV, int NBOTELEV, const float* VKA, int IUHFB, const float* BARLIST,
                int MAXBARACT, int NBARACT, const float* HANI, const ParameterTables& par, const LpfTables& T,
                const BarrierFaceIndex* FACES = nullptr);
void SEN1LPF1FM(Simulation& sim);

}  // namespace vld
