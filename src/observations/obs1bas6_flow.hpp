// Flow observations: measured gains and losses of drains, drain returns,
// general-head boundaries, rivers, streams and constant-head cells, each the
// factor-weighted sum of the boundary flows of a group of cells at one time.
//
// Each type has its own input file (DROB, DTOB, GBOB, RVOB, STOB, CHOB) read
// by an allocate routine (item 1: the counts) and a read routine (the
// groups, observations, cells and variances or covariances), and a routine
// that after every time step adds the flows of the step to the simulated
// equivalents. They share the flow-observation records of Obs1Bas6: per group
// IQGRP (type code, parameter), NTGRP and NCGRP; per observation IQSTEP; per
// cell QCELL (layer, row, column or segment, reach; factor; a value of the
// sensitivities).
//
// OBS1BAS6QM turns the variances and covariances the readers leave in FLOWWT
// into the weight matrix of the non-head observations and its square root.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "flow/flow_layers.hpp"

namespace vld {

struct Simulation;
struct HorizontalFaceFlows;
struct ListPackage;
class Units;

// A package list as the flow observations read it, in place: records 1 to
// NACT (the active entries of the stress period) of RECLEN reals at LIST,
// each its cell (listcell) and the fields its package's header names
// (drnlist, ghblist, rivlist, drtlist). LISTDIM is the number of records
// the package reserved (its LISTMAX).
struct BoundaryList {
    const float* LIST = nullptr;
    int NACT = 0;
    int RECLEN = 0;
    int LISTDIM = 0;
};
BoundaryList boundary_list(Simulation& sim, const ListPackage& p);

// The stream package's reaches as the flow observations read them, in
// place: STRLIST 11 reals per reach (2 stage, 3 streambed conductance, 4
// streambed bottom, 5 streambed top, 10 flow into the reach, 11 leakage to
// the aquifer), STRCELL 5 integers per reach (layer, row, column, segment,
// reach), reaches 1 to NSTRACT active, STRLISTDIM reserved.
struct StreamList {
    const float* STRLIST = nullptr;
    const std::int32_t* STRCELL = nullptr;
    int NSTRACT = 0;
    int STRLISTDIM = 0;
};

// --- input -------------------------------------------------------------------------
// Item 1 of each type's file (counts, reservation of its sum history).
void OBS1DRN6AL(Simulation& sim);
void OBS1RIV6AL(Simulation& sim);
void OBS1GHB6AL(Simulation& sim);
void OBS1STR6AL(Simulation& sim);
void OBS1BAS6FAL(Simulation& sim);
void OBS1DRT1AL(Simulation& sim);
// The rest of each file.
void OBS1DRN6RP(Simulation& sim);
void OBS1RIV6RP(Simulation& sim);
void OBS1GHB6RP(Simulation& sim);
void OBS1STR6RP(Simulation& sim);
void OBS1BAS6FRP(Simulation& sim);
void OBS1DRT1RP(Simulation& sim);

// --- weights ------------------------------------------------------------------------
// The weight matrix of the non-head observations from the variances and
// covariances in FLOWWT, its square root, QWTLNDET and the file "._wt".
void OBS1BAS6QM(Simulation& sim);
// Writes the weights of all ND observations in compressed form on unit IU:
// the NH head weights OBSWT on the diagonal, then the nonzero elements of
// FLOWWT (NDMH x NDMH, leading dimension LDIM) column by column.
void SOBS1BAS6WCM(Units& io, int IUGLOB, int IU, int ND, int NDMH, int NH, const float* OBSWT, const float* FLOWWT,
                  int LDIM);
// Whether the symmetric block of rows and columns FIRST..LAST of the matrix
// A (column by column, leading dimension LDIM) is positive definite: every
// pivot of its Cholesky factorization, in double precision, is above 1e-12
// of its largest diagonal element. WORK holds (LAST-FIRST+1)^2 values.
bool covariance_block_positive_definite(const float* A, int LDIM, int FIRST, int LAST, double* WORK);
// Items 6 and 7 of an observation file on unit IN: the format and print code,
// then rows F..L of FLOWWT read with that format (each row holds the whole
// block; values left of the diagonal are ignored, the block is made
// symmetric, a negative diagonal counts as positive, every value is scaled by
// MULTIPLIER). A format that does not compile or a row that does not read
// stops the run naming the file; a block that is not positive definite sets
// FAILED. Returns the print code.
int read_covariance_block(Simulation& sim, int IN, std::string_view file_type, std::string_view routine, int F, int L,
                          float multiplier, bool& failed);
// Prints rows and columns F..L of FLOWWT on the global file with print code
// IPRC, labelled with the observation names.
void print_covariance_block(Simulation& sim, int F, int L, int IPRC);

// --- simulated equivalents after a time step -----------------------------------------
// Head-dependent boundaries, on the package's list of the stress period.
void OBS1DRN6FM(Simulation& sim);
void OBS1RIV6FM(Simulation& sim);
void OBS1GHB6FM(Simulation& sim);
void OBS1DRN6FM(Simulation& sim, const BoundaryList& DRNLIST);
void OBS1RIV6FM(Simulation& sim, const BoundaryList& RIVLIST);
void OBS1GHB6FM(Simulation& sim, const BoundaryList& GHBLIST);
void OBS1DRT1FM(Simulation& sim);
void OBS1DRT1FM(Simulation& sim, const BoundaryList& DRTLIST);
void OBS1STR6FM(Simulation& sim, const StreamList& reaches);
// Constant-head cells, from the conductances of the internal-flow package.
void OBS1BAS6FFM(Simulation& sim);

// --- sensitivities after a sensitivity solve -----------------------------------------
// The derivatives of the head-dependent boundaries' equivalents with respect
// to the parameter just solved, added to OBSSENS; a cell that the package's
// active entries do not hold sets IFAIL (message on the global and error
// files) and ends the routine.
void OBS1DRN6DR(Simulation& sim);
void OBS1RIV6DR(Simulation& sim);
void OBS1GHB6DR(Simulation& sim);
void OBS1DRT1DR(Simulation& sim);
void OBS1DRN6DR(Simulation& sim, const BoundaryList& DRNLIST);
void OBS1RIV6DR(Simulation& sim, const BoundaryList& RIVLIST);
void OBS1GHB6DR(Simulation& sim, const BoundaryList& GHBLIST);
void OBS1DRT1DR(Simulation& sim, const BoundaryList& DRTLIST);
void OBS1STR6DR(Simulation& sim, const StreamList& reaches);
// The matching of parameter IP of the package's type to the observation
// cells: QCELL field 5 the conductance factor of the first record of the
// parameter's active instance that covers the cell, IQGRP field 2 IP for a
// group with such a cell (cleared for one without).
void SOBS1DRN6QC(Simulation& sim, int IP, const BoundaryList& DRNLIST);
void SOBS1RIV6QC(Simulation& sim, int IP, const BoundaryList& RIVLIST);
void SOBS1GHB6QC(Simulation& sim, int IP, const BoundaryList& GHBLIST);
void SOBS1DRT1QC(Simulation& sim, int IP, const BoundaryList& DRTLIST);
void SOBS1STR6QC(Simulation& sim, int IP, const StreamList& reaches);

// The derivatives of the conductances of the six faces of a cell (toward the
// previous and the next column, row and layer) with respect to a parameter.
using FaceConductanceDerivatives = std::array<float, 6>;
// The derivatives of the constant-head equivalents with respect to the
// parameter just solved; under block-centred flow the message on the global
// and error files and IFAIL for every cell of every observation of the step.
void OBS1BAS6FDR(Simulation& sim);
// The derivative of the net flow from constant-head cell (J, I, K) into its
// neighbours, over the faces SOBS1BAS6FFLW counts: DC times the head
// difference plus the conductance times the difference of the head
// sensitivities, the sensitivity of a lower cell that takes its top in place
// of its head being 0. With NINE_POINT (rotated anisotropy) the derivatives
// of the flows across the four horizontal faces are its flows, as the
// equivalent takes the nine-point flows there; DC then serves the vertical
// faces alone.
double SOBS1BAS6FFLWDR(int J, int I, int K, int CHTOCHFLG, const std::int32_t* IBOUND, const double* HNEW,
                       const double* HSENS, const float* CR, const float* CC, const float* CV, const float* BOTELEV,
                       int NUMCOL, int NUMROW, int NUMLAY, const FlowLayers& layers,
                       const FaceConductanceDerivatives& DC, const HorizontalFaceFlows* nine_point = nullptr);
// The six face-conductance derivatives of cell (J, I, K) for parameter IP of
// layer-property flow (its clusters in the layers of the cell and of its
// vertical neighbours, the barriers of the barrier package honoured) and of
// hydrogeologic-unit flow (through the unit package's derivatives of all six
// faces).
void SOBS1BAS6FLPFCO(Simulation& sim, int K, int I, int J, int IP, FaceConductanceDerivatives& DC);
void SOBS1BAS6FHUFCO(Simulation& sim, int K, int I, int J, int IP, FaceConductanceDerivatives& DC);

// The net flow from constant-head cell (J, I, K) (1-based) into its
// neighbours: the faces toward neighbours inside the grid whose IBOUND is
// not 0 and, unless CHTOCHFLG is set, positive; each head difference rounded
// to single precision, each face product and the sum in double precision.
// LAYERS says in which layers a lower cell below its top takes its top.
double SOBS1BAS6FFLW(int J, int I, int K, int CHTOCHFLG, const std::int32_t* IBOUND, const double* HNEW,
                     const float* CR, const float* CC, const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW,
                     int NUMLAY, const FlowLayers& layers, const HorizontalFaceFlows* nine_point = nullptr);
// The layers of the internal-flow package of the simulation as its
// constant-head budget sees them.
FlowLayers internal_flow_layers(Simulation& sim);

}  // namespace vld
