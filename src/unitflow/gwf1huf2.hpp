// Hydrogeologic-unit flow package (name-file types HUF2 and KDEP).
//
// The hydraulic properties belong to hydrogeologic units, bodies of rock
// given by a top elevation and a thickness at every cell, independent of the
// model layers; named parameters give each unit its horizontal conductivity,
// horizontal anisotropy, vertical conductivity or anisotropy, specific
// storage and specific yield, and the depth-decay file lets horizontal
// conductivity fall off with depth below the ground surface. The property
// pass cuts the units at the layer boundaries and gives every cell its
// equivalent conductivities, vertical resistances and primary storage; the
// formulate phase repeats it in every outer iteration while a layer is
// convertible and takes specific-yield storage unit by unit between the old
// and the new head. After each step the package reports heads and flows in
// every unit.
//
// Phase routines take the Simulation. The internal routines that other
// processes call (sensitivities, particle tracking, lakes, the transport
// link file, the rotated-anisotropy capability) take explicit arguments: the
// arrays as the starts of their work-array segments with the grid counts,
// then the per-layer and per-unit tables and the parameter tables they read
// as one HufTables view, and the units object where they write.
#pragma once

#include <cstdint>
#include <string_view>

#include "flow/flow_layers.hpp"
#include "global/budget_types.hpp"
#include "platform/array1.hpp"
#include "platform/fixed_str.hpp"
#include "unitflow/hufutl2.hpp"

namespace vld {

struct Simulation;
struct ConversionList;
class Units;

// Per-layer tables (999 layers at most).
using HufLayerInts = Array1<int, 999>;

// The package's settings, per-layer flags, per-unit tables and work-array
// locations.
struct Gwf1Huf2 {
    // Item 1. IUHUFCB is the package's cell-by-cell unit: >0 save records
    // there, <0 print constant-head flows, 0 neither.
    int IUHUFCB = 0;
    float HEADDRY = 0.0f;
    int NHGU = 0;        // hydrogeologic units
    int NHUFPAR = 0;     // parameters defined in the unit-flow file
    int IOHUFHEADS = 0;  // unit of the heads in the units, 0 none
    int IOHUFFLWS = 0;   // unit of the flows in the units, 0 none

    // Wetting controls, read only when some layer is wettable.
    float WETFACTOR = 0.0f;
    int WETITER = 1;
    int IHDWET = 0;

    // Layer flags, renumbered by the allocate phase: LTHUF(K) is 0 for a
    // confined layer, else the layer's rank among the convertible layers;
    // LAYWT(K) is 0 or the plane of WETDRY.
    HufLayerInts LTHUF;
    HufLayerInts LAYWT;

    // Per-unit tables: names as written, default horizontal anisotropy
    // (> 0), vertical setting (0: vertical conductivity; else anisotropy,
    // and > 0 its default).
    UnitNames UNITNAM;
    UnitReals UNITHANI;
    UnitReals UNITVANI;

    // Depth decay: parameter count and ground-surface option of the KDEP file.
    int NKDEPPAR = 0;
    int KDEPGSOPT = 0;

    // Locations in X: per-cell conductivity sums and resistances, primary
    // storage, wetting thresholds, unit geometry (top, thickness per unit),
    // the per-unit scratch planes and the ground surface.
    std::int32_t HK = 1, HKCOL = 1, VKA = 1, STOPRIM = 1, WETDRY = 1, UNITGEOM = 1, UNITHEAD = 1, GRNDSURF = 1;
    // Location in IX of the print codes, 5 per unit.
    std::int32_t UNITPRINT = 1;

    // Rotated horizontal anisotropy (the LVDA file): the number of angle
    // parameters, and the locations in X of the angle of every cell, its
    // transmissivity tensor, the tensor of a perturbed parameter value and
    // the nine-point stencil; all 1 without the file.
    int NPLVDA = 0;
    std::int32_t VDANGLE = 1, VDTENSOR = 1, VDTENSORP = 1, VDSTENCIL = 1;
    // The absolute step of the parameter value from which VDTENSORP was
    // built: the divisor of every difference against VDTENSOR.
    float vdtensorp_step = 0.0f;

    // The slots of the unit parameters by type, rebuilt by huf_tables().
    UnitParameterIndex index;
};

// The per-layer and per-unit tables and the parameter tables that the
// internal routines read besides their arguments.
struct HufTables {
    const HufLayerInts& BOTIDX;  // bottom slice of each layer in BOTELEV
    const HufLayerInts& LTHUF;
    const HufLayerInts& LAYWT;
    const UnitReals& UNITHANI;
    const UnitReals& UNITVANI;
    UnitParameters params;
};
// The tables of the simulation, with the parameter index built afresh.
HufTables huf_tables(Simulation& sim);

// A layer is convertible when its (renumbered) LTHUF is not 0.
inline bool huf_convertible(int LTHUF) { return LTHUF != 0; }
// The layers as the routines shared with the other flow packages see them.
inline FlowLayers huf_layers(const HufTables& T) {
    return FlowLayers{T.LTHUF.data(), huf_convertible, T.BOTIDX.data()};
}

// The head given to a cell taken out of the model for lack of thickness or
// conductivity.
inline constexpr float ELIMINATED_HEAD = 888.88f;

// --- phases ----------------------------------------------------------------------

// Allocate phase, once per simulation: banner, item 1, the layer flags with
// their renumbering, and the reservation of the arrays in X and IX.
void GWF1HUF2ALG(Simulation& sim);
// Global read phase: wetting controls and thresholds, unit geometry,
// anisotropy lines, parameter definitions with the storage checks, PRINT lines.
void GWF1HUF2RPGD(Simulation& sim);
// Depth decay: first item and ground-surface reservation (whenever HUF2 is
// present; nothing without a KDEP file), then ground surface and parameters.
void GWF1HUF2KDEP1ALG(Simulation& sim);
void GWF1HUF2KDEP1RPGD(Simulation& sim);
// The property pass: the units onto the layers for the current heads, with
// drying and rewetting, node elimination and the conductances. The driver's
// call of every estimation pass passes iteration, step and period 0 and
// also builds the primary storage and prints the unit arrays asked for.
void GWF1HUF2SP(Simulation& sim, int ITERNUM, int STEPNUM, int PERNUM);
inline void GWF1HUF2SP(Simulation& sim) { GWF1HUF2SP(sim, 0, 0, 0); }
// Start of every time step: dry rewettable cells start at their bottom.
void GWF1HUF2AD(Simulation& sim);
// Every outer iteration: the property pass while a layer is convertible,
// storage by unit, the vertical-flow correction.
void GWF1HUF2FM(Simulation& sim);
// Rotated anisotropy: the first record and the reservation of its arrays
// (whenever HUF2 is present; nothing without an LVDA file), then the angle
// parameters.
void GWF1HUF2LVDA1ALG(Simulation& sim);
void GWF1HUF2LVDA1RPGD(Simulation& sim);
// Budget terms of the time step: storage, constant head, and the face flows
// of direction 1 (right), 2 (front) or 3 (lower).
void SGWF1HUF2S(Simulation& sim);
void SGWF1HUF2F(Simulation& sim);
void SGWF1HUF2B(Simulation& sim, int FACESEL);
// Output of the time step: heads and flows in the hydrogeologic units.
void GWF1HUF2OT(Simulation& sim);

// --- input -----------------------------------------------------------------------

// Unit names and geometry (top, then thickness planes of every unit).
void SGWF1HUF2GEOMRP(Units& io, int IN, int NUMCOL, int NUMROW, int out_unit, int NHGU, float* UNITGEOM,
                     UnitNames& UNITNAM);

// --- depth decay -----------------------------------------------------------------

// The depth-decay multiplier of a piece TOP..BOT of a unit with decay
// coefficient GAMMA below ground surface GS: the mean of 10^(-GAMMA*depth)
// over the piece.
void SGWF1HUF2KDEP(float GAMMA, float TOP, float BOT, float GS, float& MULTKDEP);

// --- units onto layers -------------------------------------------------------------

// Layer search: the first and last layers KT, KB that a unit from TOPU down
// to BOTU occupies at cell (J,I), with TOPU and BOTU clipped to them; IFLG 1
// when it occupies no active layer.
void SGWF1HUF2HSRCH(int NUMCOL, int NUMROW, int NUMLAY, const float* BOTELEV, int NBOTELEV, int I, int J, float& TOPU,
                    float& BOTU, const double* HNEW, const std::int32_t* IBOUND, int& KT, int& KB, int& IFLG,
                    const HufTables& T);
// Interval search: the first and last node intervals KT, KB (interval K
// from the node of layer K to that of K+1; KB = NUMLAY below the lowest node)
// that the unit crosses; IFLG 1 when it crosses none.
void SGWF1HUF2VSRCH(int NUMCOL, int NUMROW, int NUMLAY, const float* BOTELEV, int NBOTELEV, int I, int J, float TOPU,
                    float BOTU, const double* HNEW, const std::int32_t* IBOUND, int& KT, int& KB, int& IFLG,
                    const HufTables& T);
// Adds unit NU's pieces in layers KT..KB to HK and HKCOL (conductivity times
// depth-decay multiplier times thickness); CELLHK and CELLHANI hold the
// cell's unit values (unit u at [u-1]), RMLTKDEP the unit's decay coefficient.
void SGWF1HUF2HK(int NUMCOL, int NUMROW, int NUMLAY, const float* BOTELEV, int NBOTELEV, int I, int J, float TOPU,
                 float BOTU, int KT, int KB, float* HK, float* HKCOL, const float* CELLHK, const float* CELLHANI,
                 float RMLTKDEP, int NHGU, int NU, const double* HNEW, const float* GRNDSURF, const HufTables& T);
// Adds unit NU's resistance to the node intervals it crosses to VKA.
void SGWF1HUF2VKA(Units& io, int NUMCOL, int NUMROW, int NUMLAY, const float* BOTELEV, int NBOTELEV, int I, int J,
                  float TOPU, float BOTU, float* VKA, const double* HNEW, const std::int32_t* IBOUND,
                  const float* CELLHK, const float* CELLVK, int NHGU, int NU, float RMLTKDEP, int IULIST,
                  const float* GRNDSURF, const HufTables& T);
// Adds unit NU's specific storage times thickness, over the unit's whole
// extent TOPU..BOTU, to STOPRIM of layers KT..KB.
void SGWF1HUF2SC1(int NUMCOL, int NUMROW, int NUMLAY, const float* BOTELEV, int NBOTELEV, int I, int J, float TOPU,
                  float BOTU, float* STOPRIM, const float* CELLSS, int KT, int KB, int NHGU, int NU,
                  const HufTables& T);
// The thickness that a unit from TOPU down to BOTU (its whole extent), found
// in layers KT..KB of cell (J,I), gives the primary storage of layer K: the
// unit's top and bottom are not clipped to the layers it ends in; 0 outside
// KT..KB and for a piece thinner than 1e-4 in a unit of several layers.
float unit_storage_thickness(int NUMCOL, int NUMROW, const float* BOTELEV, int I, int J, int K, float TOPU, float BOTU,
                             int KT, int KB, const HufTables& T);
// The storage coefficient of the "SYTP" parameters in the uppermost active
// cell of each column.
void SGWF1HUF2SYTP(float* STOPRIM, const std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY,
                   const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, const HufTables& T);
// The vertical resistance of the units between the top of every cell and
// its node (the length of each unit's part there over its vertical
// conductivity, summed), NUMCELL values into UPPERRES: the aquifer part of
// the vertical connection of a cell to a lake above it. 0 for inactive
// cells; infinite where a unit part there has no vertical conductivity.
void unit_resistance_above_nodes(Simulation& sim, float* UPPERRES);
// STOPRIM of active cells times the cell area.
void SGWF1HUF2SC(const std::int32_t* IBOUND, float* STOPRIM, const float* DELR, const float* DELC, int NUMCOL,
                 int NUMROW, int NUMLAY);

// --- node elimination and conductances ----------------------------------------------

// Takes out cells of no thickness and cells without conductivity.
void SGWF1HUF2N(Units& io, double* HNEW, std::int32_t* IBOUND, const float* HK, const float* VKA, int NUMCOL,
                int NUMROW, int NUMLAY, int IULIST, float* WETDRY, const float* BOTELEV, int NBOTELEV,
                const HufTables& T);
// CV from the resistances.
void SGWF1HUF2VCND(const std::int32_t* IBOUND, float* CV, const float* VKA, const float* DELR, const float* DELC,
                   int NUMCOL, int NUMROW, int NUMLAY);
// Equivalent conductivities and the row and column conductances, layer by layer.
void SGWF1HUF2HCND(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, float* HK, const float* DELR,
                   const float* DELC, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, const float* BOTELEV,
                   int NBOTELEV, float* HKCOL, float HEADDRY, int ITERNUM, int STEPNUM, int PERNUM, const HufTables& T);
// CR and CC of layer K from HK, HKCOL and the saturated thicknesses in CC.
void SGWF1HUF2HHARM(float* CR, float* CC, const float* HK, const std::int32_t* IBOUND, const float* DELR,
                    const float* DELC, int K, int NUMCOL, int NUMROW, int NUMLAY, const float* HKCOL);

// --- wetting and drying ------------------------------------------------------------------

// Check of layer K at the start of a property pass: rewetting at the wetting
// interval, then drying of cells without saturated thickness (CC holds the
// thicknesses afterwards).
void SGWF1HUF2WETCHK(Units& io, double* HNEW, std::int32_t* IBOUND, float* CC, const float* BOTELEV, int NBOTELEV,
                     int K, int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST,
                     const float* WETDRY, float WETFACTOR, int WETITER, int IHDWET, float HEADDRY, const HufTables& T);
// One rewetting sweep over wettable layer K.
void SGWF1HUF2WET(Units& io, double* HNEW, std::int32_t* IBOUND, const float* BOTELEV, int NBOTELEV, int K, int ITERNUM,
                  int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, const float* WETDRY,
                  float WETFACTOR, int IHDWET, ConversionList& conversions, const HufTables& T);
// The dry check of layer K before its conductances, then SGWF1HUF2HHARM.
void SGWF1HUF2HCOND(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, const float* HK,
                    const float* DELR, const float* DELC, const float* BOTELEV, int NBOTELEV, int K, int ITERNUM,
                    int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, float HEADDRY,
                    const float* HKCOL, const HufTables& T);
// Records a conversion (ICODE 1 "DRY", other positive "WET") or, with
// ICODE 0, writes the pending ones.
void SGWF1HUF2WDMSG(Units& io, int ICODE, ConversionList& conversions, int IULIST, int ITERNUM, int J, int I, int K,
                    int STEPNUM, int PERNUM);
void GWF1HUF2AD(const std::int32_t* IBOUND, float* HPREV, const float* BOTELEV, const float* WETDRY, int SSFLAG,
                int NUMCOL, int NUMROW, int NUMLAY, int NBOTELEV, const HufTables& T);

// --- storage ---------------------------------------------------------------------------------

// Specific-yield storage of cell (J,I,K) of a convertible layer, of top TOP
// and bottom BOT, from the units the head crosses between HO and HN. MODE 0
// adds the formulation's coefficient part CHCOF and right-hand-side part CRHS
// (storage rate into the cell = CHCOF x head - CRHS); MODE 1 adds the rate
// released from specific-yield storage to CRHS; MODE 2 sets CRHS to the
// specific yield times AREA of the unit holding HO. TLED is 1/DELT. A cell
// that no specific-yield cluster covers stops the run.
void SGWF1HUF2SC2(Units& io, int MODE, int J, int I, int K, float TOP, float BOT, double HN, float HO, float TLED,
                  float& CHCOF, float& CRHS, const float* UNITGEOM, int NUMCOL, int NUMROW, int NHGU,
                  const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, float AREA,
                  int out_unit, const UnitParameters& P);

// --- budget --------------------------------------------------------------------------------

// Storage term, budget row "         STORAGE".
void SGWF1HUF2S(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV, float DELT,
                int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int IUHUFCB, int ICBCFL,
                float* BUFF, int IULIST, float TPER, float TSIM, int NBOTELEV, const float* UNITGEOM, int NHGU,
                const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, const float* DELR,
                const float* DELC, const HufTables& T);
// Flow to and from constant-head cells, budget row "   CONSTANT HEAD".
// With an LVDA unit ILVDA above 0 the horizontal face flows are the
// nine-point flows of the tensors VDTENSOR, otherwise they come from CR and
// CC.
void SGWF1HUF2F(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV, const float* BOTELEV,
                float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int IUHUFCB, float* BUFF,
                int IULIST, int ICBCFL, float TPER, float TSIM, int NBOTELEV, int CHTOCHFLG, int ILVDA,
                const float* VDTENSOR, const HufTables& T);
// Cell-by-cell flows across the right (FACESEL 1), front (2) or lower
// (other) faces; no budget row; right and front faces from the nine-point
// flows under rotated anisotropy (ILVDA above 0). The request flag and the
// window are accepted and the whole grid is computed.
void SGWF1HUF2B(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                int IUHUFCB, float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int FACESEL,
                int FLOWRET, int CHTOCHFLG, int COL1, int COL2, int ROW1, int ROW2, int LAY1, int LAY2, int NBOTELEV,
                int ILVDA, const float* VDTENSOR, const HufTables& T);

// --- heads and flows by unit ------------------------------------------------------------------

// Heads at the middle of every unit in every column into UNITHEAD.
void SGWF1HUF2HDOT(Units& io, float* UNITHEAD, const double* HNEW, const std::int32_t* IBOUND, int NHGU, int NUMCOL,
                   int NUMROW, int NUMLAY, const float* UNITGEOM, const float* BOTELEV, int NBOTELEV, const float* CV,
                   const float* DELR, const float* DELC, const float* MULTARR, int NMULTARR,
                   const std::int32_t* ZONEARR, int NZONEARR, float HEADINACT, int IULIST, const float* GRNDSURF,
                   const HufTables& T);
// The unit numbers 1..NHGU in ascending order of their top at cell (J,I).
void SGWF1HUF2IND(int NUMCOL, int NUMROW, int NHGU, const float* UNITGEOM, int J, int I, int* INDX);
// Flows out of the specified-head cells of every unit, and the flows of
// every unit across the right, front and lower faces, into UNITHEAD and the
// flows-by-unit file.
void SGWF1HUF2CHFLOT(Units& io, float* UNITHEAD, const double* HNEW, const std::int32_t* IBOUND, int NHGU, int NUMCOL,
                     int NUMROW, int NUMLAY, const float* UNITGEOM, const float* BOTELEV, int NBOTELEV, const float* CV,
                     const float* DELR, const float* DELC, const float* MULTARR, int NMULTARR,
                     const std::int32_t* ZONEARR, int NZONEARR, int IULIST, const float* GRNDSURF, int IOHUFFLWS,
                     int ICBCFL, int STEPNUM, int PERNUM, int CHTOCHFLG, const HufTables& T);
void SGWF1HUF2FLOT(Units& io, float* UNITHEAD, const double* HNEW, const std::int32_t* IBOUND, int NHGU, int NUMCOL,
                   int NUMROW, int NUMLAY, const float* UNITGEOM, const float* BOTELEV, int NBOTELEV, const float* CV,
                   const float* DELR, const float* DELC, const float* MULTARR, int NMULTARR,
                   const std::int32_t* ZONEARR, int NZONEARR, int IULIST, const float* GRNDSURF, int IOHUFFLWS,
                   int ICBCFL, int STEPNUM, int PERNUM, float DELT, float TPER, float TSIM, int CHTOCHFLG,
                   const HufTables& T);
// The transmissivities the conductances of SGWF1HUF2C are formed from: the
// unit's in the cell along rows (TXC) and columns (TYC), and each
// neighbour's (previous and next column, previous and next row), with
// whether the neighbour holds the unit (where it does not, its value comes
// from the pieces of the other units over the unit's range).
struct UnitFaceTransmissivities {
    float TXC = 0.0f, TYC = 0.0f;
    float TN[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // along rows for the columns, along columns for the rows
    bool holds[4] = {false, false, false, false};
};
// Conductances within unit NU in layer K between cell (J,I) and its four
// horizontal neighbours (previous and next column, previous and next row),
// and the unit's thickness in the layer at each; THK0 receives the cell's own.
// With TX the transmissivities they are formed from are given too.
void SGWF1HUF2C(Units& io, int I, int J, int K, int NU, float& CONJM1, float& CONJP1, float& CONIM1, float& CONIP1,
                float& THK0, float& THKJM1, float& THKJP1, float& THKIM1, float& THKIP1, const double* HNEW,
                const float* DELR, const float* DELC, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY,
                int IULIST, int NHGU, int NBOTELEV, const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR,
                int NZONEARR, const float* UNITGEOM, const float* GRNDSURF, const HufTables& T,
                UnitFaceTransmissivities* TX = nullptr);

}  // namespace vld
