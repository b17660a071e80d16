// Layer-property flow package (name-file type LPF).
//
// Each layer carries five flags (type, interblock averaging, horizontal
// anisotropy, meaning of VKA, wettability) and each cell its hydraulic
// properties: HK along rows, horizontal anisotropy, vertical conductivity or
// anisotropy, specific storage and yield, the conductivity of a confining bed
// below it and, in wettable layers, a wetting threshold. Any of these arrays
// except the wetting threshold may be defined by named parameters.
//
// Phase routines take the Simulation. The internal routines that other
// processes call (the variably saturated flow process reuses the conductance,
// storage and wetting routines; the sensitivity process differentiates the
// conductances) take explicit arguments: the arrays as the starts of their
// work-array segments with the grid counts, then the per-layer tables they
// read as one LpfTables view, and the units object where they write.
#pragma once

#include "flow/flow_conductance.hpp"
#include "flow/flow_layers.hpp"
#include "global/budget_types.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/array1.hpp"
#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace vld {

struct Simulation;

// Per-layer tables of the system (999 layers at most).
using LayerInts = Array1<std::int32_t, 999>;
using LayerReals = Array1<float, 999>;

// The package's settings, per-layer flags and work-array locations.
struct Gwf1Lpf1 {
    // Item 1. LPFCBUNIT is the package's cell-by-cell unit (the driver's
    // IULPFCB): >0 save records there, <0 print constant-head flows, 0 neither.
    int LPFCBUNIT = 0;
    float HEADDRY = 0.0f;
    int LPFNPAR = 0;  // named parameters defined in the file (the driver's NLPFPAR)

    // Wetting controls, read only when some layer is wettable.
    float WETFACTOR = 0.0f;
    int WETINTERVAL = 0;
    int IHDWET = 0;

    // Layer flags, renumbered by the allocate phase: LAYTYP(K) is 0 or the
    // plane of STOSEC, CHANI(K) > 0 a constant or minus the plane of HANI,
    // LAYWET(K) 0 or the plane of WETDRY.
    LayerInts LAYTYP;
    LayerInts LAYAVG;
    LayerReals CHANI;
    LayerInts LAYVKA;
    LayerInts LAYWET;

    // Which parameter types the file defines (set by the global read phase).
    bool hk_defined = false, hani_defined = false, vk_defined = false, vani_defined = false;
    bool ss_defined = false, sy_defined = false, vkcb_defined = false;

    // Locations in X.
    std::int32_t HK = 1, VKA = 1, VKCB = 1, SENVKCB = 1, STOPRIM = 1, STOSEC = 1, HANI = 1, WETDRY = 1;
    // Location in IX of the print flags of arrays defined by parameters,
    // 6 per layer (the driver's LPFPRFLG).
    std::int32_t LPFPRTFLG = 1;
};

// The per-layer tables the internal routines read besides their arguments.
struct LpfTables {
    const LayerInts& BOTIDX;   // bottom slice of each layer in BOTELEV
    const LayerInts& CBDFLAG;  // plane of VKCB of the bed below each layer, 0 for none
    const LayerInts& LAYTYP;
    const LayerInts& LAYAVG;
    const LayerReals& CHANI;
    const LayerInts& LAYVKA;
    const LayerInts& LAYWET;
};
LpfTables lpf_tables(const Simulation& sim);

// A layer is convertible when its (renumbered) LAYTYP is not 0.
inline bool lpf_convertible(int LAYTYP) { return LAYTYP != 0; }

// The saturated thickness of a cell that the conductances take: top minus
// bottom, or, when the thickness follows the head (a convertible layer) and
// the head lies below the top, head minus bottom; formed in double precision
// and rounded once. The conductance routines and their derivatives with
// respect to parameters take it from here.
inline float lpf_saturated_thickness(bool follows_head, double head, float top, float bottom) {
    const double TT = follows_head && head < static_cast<double>(top) ? head : static_cast<double>(top);
    return static_cast<float>(TT - static_cast<double>(bottom));
}
// The layers as the routines shared with block-centred flow see them, with
// the soil cells of SOILTYP (null: none).
inline FlowLayers lpf_layers(const LpfTables& T, const std::int32_t* SOILTYP = nullptr) {
    return FlowLayers{T.LAYTYP.data(), lpf_convertible, T.BOTIDX.data(), SOILTYP};
}

// --- phases ------------------------------------------------------------------

// Allocate phase, once per simulation: banner, item 1, the layer flags with
// their renumbering and checks, and the reservation of the arrays in X and IX.
void GWF1LPF1ALG(Simulation& sim);
// Global read phase, once per simulation: wetting controls, parameter
// definitions and the arrays read directly (storage as capacities).
void GWF1LPF1RPGD(Simulation& sim);
// Every pass: substitutes the parameter values, checks coverage on the first
// pass, eliminates unconnected cells and forms the confined conductances.
// With SOILTYP (the Richards-equation package's soil types) the conductance
// routines honour the soil cells, and a confined cell of zero thickness
// that the preparation dries takes HEADDRY (without, head 0).
void GWF1LPF1SP(Simulation& sim, const std::int32_t* SOILTYP = nullptr);
// Start of every time step: dry rewettable cells start at their bottom.
void GWF1LPF1AD(Simulation& sim);
// Every outer iteration: convertible layers, vertical conductances next to
// them, storage and the vertical-flow correction. With SOILTYP soil cells
// keep their full thickness in the conductances, take no storage in
// convertible layers and are never taken as partly saturated.
void GWF1LPF1FM(Simulation& sim, const std::int32_t* SOILTYP = nullptr);
// Budget terms of the time step as the driver calls them: storage, constant
// head, and the face flows of direction 1 (right), 2 (front) or 3 (lower)
// over the whole grid; with SOILTYP honouring the soil cells.
void SGWF1LPF1S(Simulation& sim, const std::int32_t* SOILTYP = nullptr);
void SGWF1LPF1F(Simulation& sim, const std::int32_t* SOILTYP = nullptr);
void SGWF1LPF1B(Simulation& sim, int IDIR, const std::int32_t* SOILTYP = nullptr);

// --- internal routines ---------------------------------------------------------

// Test that the clusters of the VK or VANI parameter in slot NP lie only on
// layers whose LAYVKA matches the type.
void SGWF1LPF1CK(Simulation& sim, int out_unit, int NP, std::string_view parameter_type);
// Stops when the HK or HANI parameter in slot NP, whose sensitivity is wanted
// (ISENS holds the flags of the parameters listed in the sensitivity input,
// slots 1..NPLIST), has a cluster on a layer whose averaging is not harmonic:
// those sensitivities need the harmonic mean.
void check_sensitivity_averaging(Simulation& sim, int out_unit, int NP, std::span<const std::int32_t> ISENS);

// Stops when a hydraulic conductivity, horizontal anisotropy, vertical
// conductivity or anisotropy ratio, confining-bed vertical conductivity,
// specific storage or specific yield is negative at a cell that takes part
// in flow, naming the array, the cell, the LPF file and the parameter that
// set the value, if one did. Runs once the arrays hold this pass's values.
void check_property_signs(Simulation& sim);

// Specific storage (ISPST != 0) or yield (ISPST 0) of layer K turned into
// storage capacity in place.
void SGWF1LPF1SC(float* SC, int NUMCOL, int NUMROW, int K, const float* BOTELEV, int NBOTELEV, const float* DELR,
                 const float* DELC, int ISPST, const LpfTables& T);

// Horizontal conductances of layer K from the saturated thicknesses in CC:
// harmonic mean of transmissivities, logarithmic mean of transmissivities,
// logarithmic mean of conductivities with arithmetic mean thickness.
void SGWF1LPF1HHARM(float* CR, float* CC, const float* HK, const float* HANI, const std::int32_t* IBOUND,
                    const float* DELR, const float* DELC, int K, int NUMCOL, int NUMROW, int NUMLAY,
                    const LpfTables& T);
void SGWF1LPF1HLOG(const std::int32_t* IBOUND, float* CR, float* CC, const float* HK, const float* HANI,
                   const float* DELR, const float* DELC, int K, int NUMCOL, int NUMROW, int NUMLAY, const LpfTables& T);
void SGWF1LPF1HUNCNF(const std::int32_t* IBOUND, float* CR, float* CC, const float* HK, const float* HANI,
                     const float* DELR, const float* DELC, int K, int NUMCOL, int NUMROW, int NUMLAY,
                     const LpfTables& T);
// The mean the horizontal conductances of layer K take (LAYAVG 0 harmonic,
// 1 logarithmic, 2 logarithmic conductivity times arithmetic thickness).
inline FaceMean lpf_face_mean(int LAYAVG) {
    return LAYAVG == 1 ? FaceMean::LogTransmissivity : LAYAVG == 2 ? FaceMean::LogConductivity : FaceMean::Harmonic;
}
// Vertical conductance between layer K and K+1. A soil cell (SOILTYP not
// 0) contributes its full half-thickness whatever its head.
void SGWF1LPF1VCOND(Units& io, float* CV, const float* HK, const float* VKA, const float* VKCB,
                    const std::int32_t* IBOUND, const float* BOTELEV, int NBOTELEV, int K, int NUMCOL, int NUMROW,
                    int NUMLAY, const double* HNEW, const float* DELR, const float* DELC, int IULIST,
                    const LpfTables& T, const std::int32_t* SOILTYP = nullptr);

// Conversion list of one layer pass: up to five pending (label, row, column).
using ConvInts = Array1<int, 5>;
using ConvLabels = Array1<FixedStr<3>, 5>;

// One layer pass: rewetting, saturated thickness, drying, then the layer's
// horizontal conductances. A soil cell (SOILTYP not 0) takes the full
// thickness of its cell whatever its head, so it never dries.
void SGWF1LPF1HCOND(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, const float* HK,
                    const float* HANI, const float* DELR, const float* DELC, const float* BOTELEV, int NBOTELEV, int K,
                    int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST,
                    const float* WETDRY, float WETFACTOR, int WETINTERVAL, int IHDWET, float HEADDRY,
                    const LpfTables& T, const std::int32_t* SOILTYP = nullptr);
// One rewetting sweep over wettable layer K.
void SGWF1LPF1WET(Units& io, double* HNEW, std::int32_t* IBOUND, const float* BOTELEV, int NBOTELEV, int K, int ITERNUM,
                  int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, const float* WETDRY,
                  float WETFACTOR, int IHDWET, int& CONVHDRFLG, int& CONVCOUNT, ConvInts& CONVROWS, ConvInts& CONVCOLS,
                  ConvLabels& CONVLABELS, const LpfTables& T);
// Adds a conversion (CONVCODE 1 "DRY", other positive "WET", 0 none) and
// writes the pending entries when there are five, or when CONVCODE is 0.
void SGWF1LPF1WDMSG(Units& io, int CONVCODE, int& CONVCOUNT, ConvInts& CONVROWS, ConvInts& CONVCOLS,
                    ConvLabels& CONVLABELS, int& CONVHDRFLG, int IULIST, int ITERNUM, int J, int I, int K, int STEPNUM,
                    int PERNUM, int NUMCOL, int NUMROW);

// Removes cells that nothing connects, then forms the conductances of
// confined layers and between two confined layers (iteration, time step and
// stress period 0; a cell of zero thickness dries with head HEADDRY),
// honouring the soil cells of SOILTYP.
void SGWF1LPF1N(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, float* CV, const float* HK,
                const float* HANI, const float* VKA, const float* VKCB, const float* DELR, const float* DELC,
                int NUMCOL, int NUMROW, int NUMLAY, int IULIST, float* WETDRY, const float* BOTELEV, int NBOTELEV,
                const LpfTables& T, const std::int32_t* SOILTYP = nullptr, float HEADDRY = 0.0f);

// --- budget --------------------------------------------------------------------
// With SOILTYP the terms honour the soil cells: none of them has storage in
// a convertible layer, and none is taken as partly saturated to its top.

// Storage term, budget row "         STORAGE".
void SGWF1LPF1S(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV,
                const float* STOSEC, float DELT, int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM,
                int PERNUM, int LPFCBUNIT, int ICBCFL, float* BUFF, int IULIST, float TPER, float TSIM, int NBOTELEV,
                const LpfTables& T, const std::int32_t* SOILTYP = nullptr);
// Flow to and from constant-head cells, budget row "   CONSTANT HEAD".
void SGWF1LPF1F(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV, const float* BOTELEV,
                float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int LPFCBUNIT, float* BUFF,
                int IULIST, int ICBCFL, float TPER, float TSIM, int NBOTELEV, int CHTOCHFLG, const LpfTables& T,
                const std::int32_t* SOILTYP = nullptr);
// Cell-by-cell flows across the right (IDIR 1), front (2) or lower (other)
// faces; no budget row. The request flag and the window are accepted and the
// whole grid is computed.
void SGWF1LPF1B(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                int LPFCBUNIT, float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR,
                int IBDRET, int CHTOCHFLG, int IC1, int IC2, int IR1, int IR2, int IL1, int IL2, int NBOTELEV,
                const LpfTables& T, const std::int32_t* SOILTYP = nullptr);

}  // namespace vld
