// The derivative terms of the boundary and stress packages for the
// sensitivity solve of one parameter.
//
// In every iteration of the solve of the parameter with table index SENPIDX,
// the routine of the parameter's type adds to RIGHTSIDE of each cell the
// derivative -dQ/dB of the flow Q that its package brings into the cell, at
// the converged heads HNEW of the time step; the specified-head routine
// instead writes HSENS at its cells. A list parameter's terms come from the
// definition records of its instance active in the stress period (PARSTATE),
// an areal parameter's from the clusters of that instance.
//
// Each routine has the arguments the system gives it: the package's list or
// arrays as the starts of their work-array segments, with their counts, row
// widths and options, then the grid. A package of this build also has the
// form that takes them from the simulation.
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;
struct ParameterTables;
class Units;

// --- list packages --------------------------------------------------------------

// Wells ("Q   "): the rate factor Qf of each entry whose cell holds one of the
// NWELACT active wells of the period (once, however many share it).
void SEN1WEL6FM(const ParameterTables& par, int NWELACT, int LISTMAX, const float* WELLIST, int NUMCOL, int NUMROW,
                int NUMLAY, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN);
// Drains ("DRN "): Cf (h - E) while the head is above the elevation.
void SEN1DRN6FM(const ParameterTables& par, int LISTMAX, const float* DRNLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN);
// Drains with return flow ("DRT "): as drains, and with the return-flow
// option (DRTRFLG > 0) the returned part goes to the recipient cell.
void SEN1DRT1FM(const ParameterTables& par, int LISTMAX, const float* DRTLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN,
                int DRTRFLG);
// General-head boundaries ("GHB "): Cf (h - Hb).
void SEN1GHB6FM(const ParameterTables& par, int LISTMAX, const float* GHBLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN);
// Rivers ("RIV "): Cf (h - S) above the bottom, Cf (Rb - S) at or below it.
void SEN1RIV6FM(const ParameterTables& par, int LISTMAX, const float* RIVLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN);
// Streams ("STR "): STRM holds 11 reals per reach, ISTRM 5 integers per
// reach (layer, row, column, segment, reach); NSTREM reaches are active, of
// MXSTRM in the lists.
void SEN1STR6FM(const ParameterTables& par, int NSTREM, int MXSTRM, const float* STRM, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, const std::int32_t* IBOUND, float* RIGHTSIDE, const std::int32_t* ISTRM,
                int SENPIDX);

// Time-variant specified heads ("CHD "): HSENS at each cell of the entries
// is the start factor interpolated to the end factor at TPER of PERLEN. A
// period of zero length with different factors writes a warning to IULIST
// and the error file IUERRF and sets IFAIL to -1 when it is 0.
void SEN1CHD6FM(Units& io, const ParameterTables& par, int LISTMAX, const float* CHDLIST, double* HSENS, float PERLEN,
                float TPER, int NUMCOL, int NUMROW, int NUMLAY, int RECLEN, int IULIST, int SENPIDX, int& IFAIL,
                int IUERRF);

// --- areal packages ---------------------------------------------------------------

// Recharge ("RCH "): minus the multiplier times the cell area, at the cell
// that layer option NRCHOP gives each column.
void SEN1RCH6FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int NRCHOP, const std::int32_t* IRCH, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int SENPIDX);
// Evapotranspiration ("EVT "): the multiplier times the cell area times the
// fraction of the maximum rate at the cell's depth below the surface.
void SEN1EVT6FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int EVTOPT, const std::int32_t* IEVT, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const float* SURF, const float* EXDP, const double* HNEW, const std::int32_t* ZONEARR,
                int NMULTARR, int NZONEARR, int SENPIDX);
// Segmented evapotranspiration ("ETS "): as EVT with the rate function of
// ETSNSEG segments whose inner ends PXDP and PETM give (NSEGPLANES planes of
// NUMCOL x NUMROW each, at least ETSNSEG - 1).
void SEN1ETS1FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int ETSOPT, const std::int32_t* IETS, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const float* ETSS, const float* ETSX, const double* HNEW, const std::int32_t* ZONEARR,
                int NMULTARR, int NZONEARR, int SENPIDX, int ETSNSEG, const float* PXDP, const float* PETM,
                int NSEGPLANES);

// --- the packages of this build, from the simulation -----------------------------

void SEN1WEL6FM(Simulation& sim);
void SEN1DRN6FM(Simulation& sim);
void SEN1DRT1FM(Simulation& sim);
void SEN1GHB6FM(Simulation& sim);
void SEN1RIV6FM(Simulation& sim);
void SEN1CHD6FM(Simulation& sim);
void SEN1RCH6FM(Simulation& sim);
void SEN1EVT6FM(Simulation& sim);
void SEN1ETS1FM(Simulation& sim);
// The stream reaches as the budget pass of the step left them.
void SEN1STR6FM(Simulation& sim);

// The return flow of the drains with return flow, for a parameter of any
// type: the flow a recipient gets, P C (h - E) of its drain, follows the
// drain's head, which the matrix of the step does not hold (the flow
// formulation puts the return on the right-hand side); RIGHTSIDE of each
// active recipient of a flowing drain decreases by P C times the drain
// cell's HSENS of the previous iteration.
void drain_return_sensitivity_terms(Simulation& sim);

}  // namespace vld
