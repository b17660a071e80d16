// Block-centred flow package: layer types and interblock averaging, the
// conductance and storage arrays, the formulation with wetting and drying,
// and the internal-flow budget terms with their cell-by-cell records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "flow/flow_conductance.hpp"
#include "flow/flow_layers.hpp"
#include "flow/flow_wetting.hpp"
#include "global/budget_types.hpp"
#include "platform/array1.hpp"
#include "platform/fixed_str.hpp"

namespace vld {

struct Simulation;
class Units;

inline constexpr int BCF_MXLAY = 999;

// The package's settings, per-layer codes and work-array locations.
struct Gwf1Bcf6 {
    int BCFCBUNIT = 0;     // >0 save cell-by-cell records there; <0 print constant-head flows; 0 neither
    float HEADDRY = 0.0f;  // head given to a cell that goes dry
    int BCFWETFLG = 0;     // 0: wetting inactive
    float WETFACTOR = 0.0f;
    int WETINTERVAL = 1;            // rewetting is tried at iterations that are multiples of it
    int IHDWET = 0;                 // 0: rewetted head from the neighbour, else from the threshold
    int BCFSTEADY = 0;              // 1: every stress period is steady state
    Array1<int, BCF_MXLAY> BCFTYP;  // layer type 0..3
    Array1<int, BCF_MXLAY> BCFAVG;  // interblock averaging 0, 10, 20, 30
    int KB = 0;                     // layers of type 1 or 3 (planes of BCFHY and WETDRY)
    int KT = 0;                     // layers of type 2 or 3 (planes of STOSEC)
    // Segments in RX.
    struct Locations {
        std::int32_t STOPRIM = 1, BCFHY = 1, STOSEC = 1, BCFTRPY = 1, WETDRY = 1, BCFCVWD = 1;
    } loc;
};

// Layer types whose transmissivity depends on head (1, 3) and those that
// switch between primary and secondary storage at the cell top (2, 3).
inline bool bcf_head_dependent(int type) { return type == 1 || type == 3; }
inline bool bcf_convertible(int type) { return type == 2 || type == 3; }
// The mean the horizontal conductances of a layer of averaging code BCFAVG
// take: 0 harmonic, 10 arithmetic, 20 logarithmic; any other code (30) the
// logarithmic mean of the conductivities times the arithmetic mean of the
// saturated thicknesses, which only layers of type 1 and 3 form (the others
// take the logarithmic mean of their transmissivities).
inline FaceMean bcf_face_mean(int BCFAVG) {
    return BCFAVG == 0    ? FaceMean::Harmonic
           : BCFAVG == 10 ? FaceMean::ArithmeticTransmissivity
           : BCFAVG == 20 ? FaceMean::LogTransmissivity
                          : FaceMean::LogConductivity;
}
// The layers as the routines shared with layer-property flow see them, with
// the soil cells of SOILTYP (null: none).
inline FlowLayers bcf_layers(const int* BCFTYP, const int* BOTIDX, const std::int32_t* SOILTYP = nullptr) {
    return FlowLayers{BCFTYP, bcf_convertible, BOTIDX, SOILTYP};
}

// --- phase routines -----------------------------------------------------------

void GWF1BCF6ALP(Simulation& sim);
void GWF1BCF6RPP(Simulation& sim);
void GWF1BCF6AD(Simulation& sim);
// With SOILTYP (the Richards-equation package's soil types) the formulation
// and the budget routines honour its soil cells; without it there are none.
void GWF1BCF6FM(Simulation& sim, const std::int32_t* SOILTYP = nullptr);
// Budget terms of the time step, as the driver calls them: storage, constant
// head, and the face flows of direction 1 (right), 2 (front) or 3 (lower).
void SGWF1BCF6S(Simulation& sim, const std::int32_t* SOILTYP = nullptr);
void SGWF1BCF6F(Simulation& sim, const std::int32_t* SOILTYP = nullptr);
void SGWF1BCF6B(Simulation& sim, int IDIR, const std::int32_t* SOILTYP = nullptr);

// --- preparation ------------------------------------------------------------------

// Leakance and storage conversions, elimination of unconnected cells and the
// conductances of layers of type 0 and 2.
void SGWF1BCF6N(Units& io, double* HNEW, std::int32_t* IBOUND, float* STOPRIM, float* STOSEC, float* CR, float* CC,
                float* CV, const float* BCFHY, const float* BCFTRPY, const float* DELR, const float* DELC,
                int BCFSTEADY, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, float* WETDRY, int BCFWETFLG,
                float* BCFCVWD, const int* BCFTYP, const int* BCFAVG);

// --- horizontal conductances of one layer K ------------------------------------------
// On entry CC of layer K holds the cell values (transmissivity; hydraulic
// conductivity for SGWF1BCF6U, with the saturated thickness in BUFF); on
// return CR and CC of layer K hold the conductances to the next column and
// the next row.

void SGWF1BCF6C(float* CR, float* CC, const float* BCFTRPY, const float* DELR, const float* DELC, int K, int NUMCOL,
                int NUMROW, int NUMLAY);
void SGWF1BCF6A(float* CR, float* CC, const float* BCFTRPY, const float* DELR, const float* DELC, int K, int NUMCOL,
                int NUMROW, int NUMLAY);
void SGWF1BCF6L(float* CR, float* CC, const float* BCFTRPY, const float* DELR, const float* DELC, int K, int NUMCOL,
                int NUMROW, int NUMLAY);
void SGWF1BCF6U(float* CR, float* CC, const float* BCFTRPY, const float* DELR, const float* DELC, const float* BUFF,
                int K, int NUMCOL, int NUMROW, int NUMLAY);

// --- formulation ------------------------------------------------------------------------

// Start of a time step: start-of-step heads of dry wettable cells at the
// cell bottom (transient periods with wetting active).
void GWF1BCF6AD(std::int32_t* IBOUND, float* HPREV, const float* BOTELEV, int NBOTELEV, const int* BOTIDX,
                const float* WETDRY, int BCFWETFLG, int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, const int* BCFTYP);

// One outer iteration: the layer passes of layers of type 1 and 3, storage
// in transient periods and the vertical-flow correction (flow_formulate.hpp).
// Soil cells (SOILTYP not 0) keep their full thickness in the layer passes,
// take no storage in layers of type 2 and 3 and no vertical-flow correction
// toward them.
void GWF1BCF6FM(Units& io, float* HEADCOEF, float* RIGHTSIDE, const float* HPREV, const float* STOPRIM, double* HNEW,
                std::int32_t* IBOUND, float* CR, float* CC, float* CV, const float* BCFHY, const float* BCFTRPY,
                const float* BOTELEV, int NBOTELEV, const int* BOTIDX, const float* STOSEC, const float* DELR,
                const float* DELC, float DELT, int SSFLAG, int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW,
                int NUMLAY, int IULIST, const float* WETDRY, int BCFWETFLG, const float* BCFCVWD, float WETFACTOR,
                int WETINTERVAL, int IHDWET, float HEADDRY, float* BUFF, const int* BCFTYP, const int* BCFAVG,
                const std::int32_t* SOILTYP = nullptr);

// One layer pass over layer K of type 1 or 3 (HYPLANE its plane in BCFHY
// and WETDRY): saturated thickness, wetting and drying, conductances. A soil
// cell (SOILTYP not 0) takes the full cell thickness whatever its head, so
// it never dries.
void SGWF1BCF6H(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, float* CV, const float* BCFHY,
                const float* BCFTRPY, const float* DELR, const float* DELC, const float* BOTELEV, int NBOTELEV,
                const int* BOTIDX, int K, int HYPLANE, int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW,
                int NUMLAY, int IULIST, const float* WETDRY, int BCFWETFLG, const float* BCFCVWD, float WETFACTOR,
                int WETINTERVAL, int IHDWET, float HEADDRY, float* BUFF, int BCFTYP_K, int BCFAVG_K,
                const std::int32_t* SOILTYP = nullptr);

// The conversion list of one layer pass: cells converted to wet or dry,
// written to the listing file in lines of five.
struct ConversionList {
    std::array<int, 5> CONVROWS{};
    std::array<int, 5> CONVCOLS{};
    std::array<FixedStr<3>, 5> CONVLABELS;
    int CONVCOUNT = 0;
    int CONVHDRFLG = 0;

    void start() {
        CONVCOUNT = 0;
        CONVHDRFLG = 0;
    }
    // Adds ("WET" or "DRY", row, column); the fifth entry writes the line.
    void add(Units& io, std::string_view label, int I, int J, int ITERNUM, int K, int STEPNUM, int PERNUM, int IULIST);
    // Writes the pending entries, the heading first in the pass, and empties the list.
    void flush(Units& io, int ITERNUM, int K, int STEPNUM, int PERNUM, int IULIST);
};

// --- budget -------------------------------------------------------------------------------

// Storage term "         STORAGE".
void SGWF1BCF6S(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV,
                int NBOTELEV, const int* BOTIDX, const float* STOSEC, float DELT, int SSFLAG, int NUMCOL, int NUMROW,
                int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT, int ICBCFL, float* BUFF, int IULIST, float TPER,
                float TSIM, const int* BCFTYP, const std::int32_t* SOILTYP = nullptr);
// Constant-head term "   CONSTANT HEAD".
void SGWF1BCF6F(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV, float DELT, int NUMCOL,
                int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT, float* BUFF, int IULIST, int ICBCFL,
                float TPER, float TSIM, const float* BOTELEV, int NBOTELEV, const int* BOTIDX, int CHTOCHFLG,
                const int* BCFTYP, const std::int32_t* SOILTYP = nullptr);
// Face flows of one direction; no budget term.
void SGWF1BCF6B(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT,
                float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR, int IBDRET,
                int CHTOCHFLG, int IC1, int IC2, int IR1, int IR2, int IL1, int IL2, const float* BOTELEV, int NBOTELEV,
                const int* BOTIDX, const int* BCFTYP, const std::int32_t* SOILTYP = nullptr);

}  // namespace vld
