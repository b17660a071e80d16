// The terms of every parameter's sensitivity solve that the internal-flow
// package brings: the head dependence of the conductances of convertible
// layers, the vertical flow into partly saturated cells and the storage of
// the previous step's sensitivities. The matrix of the step does not hold
// these dependences, so they enter the right-hand side, multiplied by the
// sensitivities of the previous iteration (HSENS) or of the previous time
// step (HSENSOLD).
#pragma once

#include <cstdint>

#include "boundaries/gwf1hfb6_faces.hpp"
#include "flow/flow_conductance.hpp"
#include "flow/flow_layers.hpp"

namespace vld {

struct Simulation;
struct LpfTables;

// Storage of the previous step's sensitivities in a transient period: at
// every cell, whatever its IBOUND, RIGHTSIDE decreases by the capacity times
// HSENSOLD over DELT; the capacity is STOPRIM, in a convertible layer STOSEC
// (its plane the layer's rank among the convertible layers) where HPREV is
// not above the top, as the flow formulation switches the capacity of the
// head at the start of the step.
void previous_storage_terms(float* RIGHTSIDE, const float* HSENSOLD, const float* HPREV, const float* STOPRIM,
                            const float* STOSEC, const float* BOTELEV, float DELT, int NUMCOL, int NUMROW, int NUMLAY,
                            const FlowLayers& layers);

// The flow from above into a cell of convertible layer K > 1 whose head is
// below its top does not depend on that head: where both cells are not
// inactive, RIGHTSIDE of the upper cell increases and that of the lower cell
// decreases by CV of the upper cell times the lower cell's HSENS.
void partly_saturated_inflow_terms(float* RIGHTSIDE, const double* HNEW, const double* HSENS,
                                   const std::int32_t* IBOUND, const float* CV, const float* BOTELEV, int NUMCOL,
                                   int NUMROW, int NUMLAY, const FlowLayers& layers, int K);

// The convertible-layer terms of layer-property flow, for a parameter of any
// type: from the second iteration on, the thickness terms and the
// partly-saturated inflow of every convertible layer; in a transient period
// the storage of HSENSOLD.
void SEN1LPF1UN(int SSFLAG, float DELT, int NUMCOL, int NUMROW, int NUMLAY, const float* HSENSOLD, const double* HNEW,
                const double* HSENS, const float* DELR, const float* DELC, const std::int32_t* IBOUND, float* RIGHTSIDE,
                const float* STOPRIM, const float* CR, const float* CC, int ITERNUM, const float* STOSEC,
                const float* HK, const float* BOTELEV, int NBOTELEV, const float* HPREV, const float* CV,
                const float* HANI, const float* VKA, const LpfTables& T, const float* BARLIST = nullptr,
                int NBARACT = 0, const BarrierFaceIndex* FACES = nullptr);
void SEN1LPF1UN(Simulation& sim);

// The horizontal conductances of a layer whose transmissivity follows the
// head, as the thickness terms see them: the mean the faces take, each
// cell's conductivity along rows (KR, the plane of the layer), the
// anisotropy along columns (one value A above 0, or a plane APLANE), whether
// the package averages the anisotropic values (layer-property flow) or puts
// the anisotropy on the mean (block-centred flow), and whether the saturated
// thickness follows the head above the top too (block-centred layers of
// type 1, which have no top).
struct ThicknessFaces {
    FaceMean mean = FaceMean::Harmonic;
    const float* KR = nullptr;
    float A = 0.0f;
    const float* APLANE = nullptr;
    bool averaged = true;
    bool topless = false;
};
// Convertible layer K of layer-property flow.
ThicknessFaces lpf_thickness_faces(const float* HK, const float* HANI, const LpfTables& T, int K, std::int64_t NRC);

// The horizontal thickness terms of layer K (TOP and BOTTOM its planes in
// BOTELEV): on each face between two cells that are not inactive, the
// derivative of its conductance with respect to the saturated thickness
// (head minus bottom) of each cell whose thickness follows its head, times
// that cell's HSENS, times the head difference across the face. On a face
// with an active barrier (BARLIST records 1..NBARACT, null without
// barriers; FACES their index by face, built for the call when null) the
// conductance is the series one the barrier package leaves, whose barrier
// conductance follows the thicknesses of the cells below their tops.
void horizontal_thickness_terms(const double* HNEW, const double* HSENS, int NUMCOL, int NUMROW, int NUMLAY,
                                const std::int32_t* IBOUND, float* RIGHTSIDE, const float* TOP, const float* BOTTOM,
                                const float* CR, const float* CC, const float* DELR, const float* DELC, int K,
                                const ThicknessFaces& L, const float* BARLIST = nullptr, int NBARACT = 0,
                                const BarrierFaceIndex* FACES = nullptr);

// The thickness terms of convertible layer K: the derivative of each face
// conductance with respect to the saturated thickness (head minus bottom) of
// a cell whose head is below its top, times that cell's HSENS, times the head
// difference across the face (for the face to a cell of a convertible layer
// below whose head is under its top, the difference to that top). A face of
// a cell whose saturated thickness (or conductivity) is 0 gets no term from
// that cell. On a face with an active barrier (BARLIST records 1..NBARACT,
// BARLIST null without barriers) the conductance is the series one the
// barrier package leaves, whose barrier conductance follows the cells'
// saturated thicknesses too. FACES, when given, is the index of BARLIST's
// active records by face (one is built for the call when it is null).
void SSEN1LPF1NL(const double* HNEW, const double* HSENS, int NUMCOL, int NUMROW, int NUMLAY, const float* HK,
                 const float* VKA, const float* DELR, const float* DELC, const std::int32_t* IBOUND, float* RIGHTSIDE,
                 const float* BOTELEV, int NBOTELEV, const float* CR, const float* CC, const float* CV, int K,
                 const float* HANI, const LpfTables& T, const float* BARLIST = nullptr, int NBARACT = 0,
                 const BarrierFaceIndex* FACES = nullptr);

// Layer K of block-centred flow, of type 1 or 3.
ThicknessFaces bcf_thickness_faces(const Simulation& sim, int K);
// The same terms for block-centred flow: the storage of HSENSOLD, with the
// capacity the flow formulation takes at the start of the step, and from the
// second iteration on the thickness terms of layers of type 1 and 3 and the
// partly-saturated inflow of layers of type 2 and 3.
void bcf_sensitivity_terms(Simulation& sim);

}  // namespace vld
