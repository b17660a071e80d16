// Sensitivity terms of hydrogeologic-unit flow: the derivatives of the unit
// conductances and storage with respect to one unit parameter ("HK  ",
// "HANI", "VK  ", "VANI", "SS  ", "SY  ", "SYTP", "KDEP"), and the terms of
// every parameter's solve that the head dependence of convertible layers and
// the storage of the previous step bring.
//
// Every unit value comes from the unit-flow package's own lookups (UHUF2POP,
// UHUF2RMLT, UHUF2THK, SGWF1HUF2KDEP, SGWF1HUF2SC2), so the derivatives are
// those of exactly the conductances and storage that package forms. Each
// lookup routine keeps one scratch entry per unit, of which it clears and
// reads only the entry of the unit asked for.
#pragma once

#include <cstdint>
#include <string_view>

namespace vld {

struct Simulation;
struct HufTables;
class Units;

// --- unit property lookups -------------------------------------------------------

// The raw "HK  ", "HANI" (or UNITHANI(u) where the sum is 0 and the setting
// above 0) and "KDEP" sums of unit u at cell (J,I) of row I.
void SSEN1HUF2PGET(Units& io, float& HKU, float& HANIU, float& KDEPU, int NUMCOL, int NUMROW, int NHGU, int I, int J,
                   const float* UNITGEOM, const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR,
                   int u, int out_unit, const HufTables& T);
// The unit's conductivity along rows (HK sum times the depth-decay
// multiplier of its part of TOPLIM..BOTLIM) and along columns (times its
// HANI) at cell (J,I); G the ground surface there.
void SSEN1HUF2HKFND(Units& io, int NUMCOL, int NUMROW, int NHGU, const float* UNITGEOM, const std::int32_t* ZONEARR,
                    int NZONEARR, const float* MULTARR, int NMULTARR, int out_unit, int I, int J, int u, float& HKEFF,
                    float& HKCEFF, float TOPLIM, float BOTLIM, float G, const HufTables& T);
// The depths below G of the top and bottom of the part of a unit (top TOPU,
// thickness THKU) between the elevations TOPLIM and BOTLIM.
void SSEN1HUF2KDEPTH(float& DEPTOP, float& DEPBOT, float G, float TOPU, float THKU, float TOPLIM, float BOTLIM);
// F times the derivative, with respect to the decay coefficient GAMMA, of
// the depth-decay multiplier of the interval between depths A and B (either
// order): 0 for A = B; at GAMMA = 0 its limit F (-ln 10) (A + B) / 2.
void SSEN1HUF2DMULTKDEP(float& DMULT, float GAMMA, float F, float A, float B);
// The specific-yield storage derivative of a unit in a cell: TOPU and BOTU
// are clipped to the layer TOPL..BOTL, then DSTOR = F (clamp(HO) - clamp(HN))
// with both heads held to the clipped unit.
void SEN1HUF2SC2(float TOPL, float BOTL, float& TOPU, float& BOTU, float HN, float HO, float& DSTOR, float F);

// --- conductance derivatives -------------------------------------------------------

// The derivative DC of CV(J,I,K) between layers K and K+1 with respect to a
// parameter of type parameter_type, for one cluster on unit u whose factor at the cell
// is F and whose part of the node-to-node interval is THK thick, from TOPU
// down to BOTU; G the ground surface. IBDBELOW and IBDABOVE receive IBOUND
// of the cells below and above (0 above the top layer).
void SSEN1HUF2CV(Units& io, std::string_view parameter_type, float& DC, float THK, int& IBDBELOW, int& IBDABOVE,
                 int NUMCOL, int NUMROW, int NUMLAY, const float* CV, const float* DELR, const float* DELC, int J,
                 int I, int K, const std::int32_t* IBOUND, int u, const std::int32_t* ZONEARR, int NZONEARR, float F,
                 const float* MULTARR, int NMULTARR, int out_unit, const float* UNITGEOM, int NHGU, float TOPU,
                 float BOTU, float G, const HufTables& T);

// The derivatives of the six conductances of cell (J,I,K) with respect to
// parameter IP of type parameter_type, added to DCON: 1 CR(J-1), 2 CR(J), 3 CC(I-1),
// 4 CC(I), 5 CV(K-1), 6 CV(K). With ISKIP nonzero entries 1-4 are left. A
// face outside the grid or with an inactive cell leaves its entry. Barriers
// (IUHFB > 0) correct the horizontal entries.
void SSEN1HUF2CO(Units& io, float* DCON, int ISKIP, int I, int J, int K, int IP, const double* HNEW, int NUMCOL,
                 int NUMROW, int NUMLAY, std::string_view parameter_type, const float* HK, const float* HKCOL,
                 const float* DELR, const float* DELC, const std::int32_t* IBOUND, const float* CV,
                 const float* BOTELEV, int NBOTELEV, const float* UNITGEOM, int NHGU, const std::int32_t* ZONEARR,
                 int NZONEARR, const float* MULTARR, int NMULTARR, int IUHFB, const float* BARLIST, int MAXBARACT,
                 int NBARACT, int out_unit, const float* GRNDSURF, const HufTables& T);
// The same with the arrays of the simulation.
void SSEN1HUF2CO(Simulation& sim, float* DCON, int ISKIP, int I, int J, int K, int IP);

// --- the terms of a sensitivity solve -------------------------------------------

// The terms of parameter SENPIDX (type SENPTYP) of the unit-flow package:
// horizontal and vertical conductance derivatives times the head
// differences, and in transient periods the storage derivatives times the
// head change of the step.
void SEN1HUF2FM(Simulation& sim);
// For every parameter: from the second iteration the head dependence of the
// conductances of convertible layers and the flow into partly saturated
// cells; in transient periods the storage of the previous step's
// sensitivities.
void SEN1HUF2UN(Simulation& sim);
// The head-dependence terms of convertible layer K.
void SSEN1HUF2NL(Simulation& sim, int K);
// How the conductances of convertible cell (J,I,K) follow its head, as the
// head-dependence terms form them: the derivative of the conductance C of a
// face along rows (along columns) with respect to the cell's head is C^2
// times the first; the derivative of CV(J,I,K) the second; both 0 where the
// head is at or above the top.
double unit_face_head_factor(Simulation& sim, int J, int I, int K, bool along_columns);
double unit_vertical_head_derivative(Simulation& sim, int J, int I, int K);
// The conductivity along rows (KR) and columns (KC) of the unit that holds
// elevation h at (J,I), at that elevation: the growth of a transmissivity
// whose top is h; 0 where no unit holds h.
void unit_water_table_conductivity(Simulation& sim, int J, int I, double h, float& KR, float& KC);
// The first unit 1..NHGU, in index order, whose interior (strictly between
// its bottom and top, thickness at least 1e-4) holds elevation E at cell
// (J,I); 0 when none does.
void SSEN1HUF2HDFND(const float* UNITGEOM, int NUMCOL, int NUMROW, int NHGU, float E, int I, int J, int& NU);

}  // namespace vld
