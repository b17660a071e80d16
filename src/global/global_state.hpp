// The state of one run and the global process's state of one simulation.
//
// Run spans the whole process: the unit table, the fixed units of the error
// file, the batch files and the name file, the highest unit in use and the
// process identity of the (single-process) parallel-run interface.
//
// GlobalState holds what the global process sets up for one name file: the
// name-file unit table, grid counts and clocks, the work arrays with the
// location pointers of the shared segments, the per-layer and per-period
// tables, the budget table, the parameter tables and the run flags. It knows
// no package: the context of a simulation (context/simulation.hpp) composes
// it with the state of every package, solver and the driver. The routines of
// the global process take GlobalState; there are no global variables, so
// batch mode builds a fresh context for each name file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "global/budget_types.hpp"
#include "global/parutl1.hpp"  // parameter tables
#include "platform/array1.hpp"
#include "platform/fixed_str.hpp"
#include "platform/units.hpp"
#include "platform/work_array.hpp"

namespace vld {

// Sizes of the system's fixed tables.
inline constexpr int NIUNIT = 100;  // name-file type slots
inline constexpr int MXPER = 1000;  // stress periods
inline constexpr int MXLAY = 999;   // layers
// MXPAR, MXCLU and MXINST (parameters, clusters, instances): global/parutl1.hpp.

// Slots of the name-file types in TYPENAME / TYPEUNIT.
namespace slot {
inline constexpr int BCF6 = 1, WEL = 2, DRN = 3, RIV = 4, EVT = 5, GHB = 7, RCH = 8, SIP = 9, DE4 = 10;
inline constexpr int SOR = 11, OC = 12, PCG = 13, LMG = 14, GWT = 15, FHB = 16, RES = 17, STR = 18, IBS = 19, CHD = 20;
inline constexpr int HFB6 = 21, LAK = 22, LPF = 23, DIS = 24, SEN = 25, PES = 26, OBS = 27, HOB = 28, ADV2 = 29,
                     COB = 30;
inline constexpr int ZONE = 31, MULT = 32, DROB = 33, RVOB = 34, GBOB = 35, STOB = 36, HUF2 = 37, CHOB = 38, ETS = 39,
                     DRT = 40;
inline constexpr int DTOB = 41, GMG = 42, HYD = 43, SFR = 44, SFOB = 45, GAGE = 46, LVDA = 47, LMT6 = 49, MNW1 = 50;
inline constexpr int KAV = 51, KAVG = 52, KDEP = 53, SUB = 54, REF = 55, ATS = 56, PND = 57, SPF = 58, SEV = 59,
                     RZE = 60;
}  // namespace slot

// The internal-flow package types (name-file slots); the solver types are
// those of the solver table (solvers/solver_table.hpp).
inline constexpr int FLOW_PACKAGE_SLOTS[] = {slot::BCF6, slot::LPF, slot::HUF2};

// The fixed table of name-file types; a type's slot is its index (1-based).
const Array1<FixedStr<4>, NIUNIT>& type_names();

struct Run {
    Units io;
    FixedStr<40> VERSION{"1.15.00 08/06/2004"};

    // Fixed units of the run.
    int IUNAMF = 99;    // the current name file; also OPEN/CLOSE array files
    int IUBATCH = 98;   // batch list "veldran.bf"
    int IUBATRPT = 97;  // batch report "velbatch.rpt"
    int IUERRF = 96;    // error file "vldnerr.p00"
    int IUHIGH = 99;    // highest unit in use; never lowered

    int IBATCH = 0;
    FixedStr<200> NAMEFILE;

    // Single-process form of the parallel-run interface.
    int IMYPROC = 0;
    int IMASTER = 0;
    int NPROCESS = 1;
    std::array<int, 501> IPARPROC{};  // index 0..500
    bool is_master() const { return IMYPROC == IMASTER; }

    // A time step whose flow solution did not converge and so ended the run
    // (0 when none): the screen names it when the run stops.
    int failed_step = 0, failed_period = 0;
    // A simulation wrote a value that is not a finite number: the run ends
    // with exit status 1 (Units, "values that are not finite numbers").
    bool wrote_non_finite = false;

    // Arguments of the process: argv[1] when given.
    std::string first_argument;
};

struct GlobalState {
    explicit GlobalState(Run& r) : run(r), io(r.io) {}
    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;

    Run& run;
    Units& io;

    // --- name-file unit table ----------------------------------------------
    Array1<int, NIUNIT> TYPEUNIT;  // unit per slot, 0 = absent
    Array1<int, NIUNIT> TYPEREW;   // rewind flag per slot for later estimation passes
    int IUGLOB = 0;                // global file
    int IULIST = 0;                // listing file
    int IUBASF = 0;                // BAS6 file
    int unit_of(int s) const { return TYPEUNIT[s]; }
    // The type word (upper case) of the name-file entry on each unit; a
    // unit that the program opened itself is not listed.
    std::map<int, std::string> ENTRYTYPE;

    // --- error flag of the checks and processes ----------------------------
    int IFAIL = 0;
    int IERRCOPY = 0;

    // --- run options (basic options line) ------------------------------------
    int FREEFLG = 0;                // 1: free format for package items
    int PTIMEFLG = 0;               // 1: start and end times in the global file
    int PROGFLG = 0;                // -1: progress lines on the screen
    std::array<int, 8> RUNSTART{};  // year, month, day, UTC offset (minutes), hour, minute, second, millisecond
    int NNOTICE = 0;                // notices written during the simulation
    float HEADINACT = 0.0f;         // head given to inactive cells (basic package)

    // --- grid counts and tables -----------------------------------------------
    int NUMCOL = 0, NUMROW = 0, NUMLAY = 0;
    int NUMCELL = 0;  // NUMCOL*NUMROW*NUMLAY, checked to fit 32 bits
    int NPER = 0;
    int TIMECODE = 0, LENCODE = 0;
    int NCBED = 0;               // confining beds
    int NBOTELEV = 0;            // NUMLAY + NCBED: BOTELEV holds slices 0..NBOTELEV
    Array1<int, MXLAY> BOTIDX;   // bottom slice of each layer in BOTELEV
    Array1<int, MXLAY> CBDFLAG;  // ordinal of the confining bed below each layer, 0 for none
    Array1<int, MXLAY> LAYHDEP;  // -1 confined; set by the flow packages for convertible layers

    // --- stress-period table ----------------------------------------------------
    Array1<float, MXPER> PERLEN;
    Array1<int, MXPER> NTSTEP;
    Array1<float, MXPER> TSMULT;
    Array1<int, MXPER> SSFLAG;  // 1 steady state, 0 transient
    int SIMCLASS = 0;           // 1 all transient, 0 all steady, -1 combined

    // --- clock ----------------------------------------------------------------
    int PERNUM = 0, STEPNUM = 0, ITERNUM = 0;
    float DELT = 0.0f;    // length of the time step
    float TPER = 0.0f;    // time in the period
    float TSIM = 0.0f;    // total time
    double PCLOCK = 0.0;  // time in the period, double precision
    int NSTPLIM = 0;      // step-number limit of the period
    float DTUNIF = 0.0f;  // uniform step length under adaptive time stepping

    // --- work arrays ------------------------------------------------------------
    WorkArray<float> GX{"GX"};
    WorkArray<double> GZ{"GZ"};
    WorkArray<std::int32_t> IG{"IG"};
    WorkArray<float> X{"X"};
    WorkArray<double> Z{"Z"};
    WorkArray<std::int32_t> IX{"IX"};
    WorkArray<float> RX{"RX"};
    WorkArray<std::int32_t> IR{"IR"};
    WorkArray<float> XHS{"XHS"};

    // Locations of the shared grid segments.
    struct GridLocations {
        std::int32_t ZONEARR = 1, MULTARR = 1;                                                 // IG, GX
        std::int32_t DELR = 1, DELC = 1, BOTELEV = 1;                                          // GX
        std::int32_t HNEW = 1;                                                                 // GZ
        std::int32_t HPREV = 1, IBOUND = 1;                                                    // GX, IG
        std::int32_t CR = 1, CC = 1, CV = 1, HEADCOEF = 1, RIGHTSIDE = 1, BUFF = 1, STRT = 1;  // GX
    } loc;

    // The shared grid arrays (valid after the grid work arrays are allocated).
    float* DELR() { return GX.ptr(loc.DELR); }
    float* DELC() { return GX.ptr(loc.DELC); }
    // BOTELEV(J,I,slice) with slices 0..NBOTELEV.
    float* BOTELEV() { return GX.ptr(loc.BOTELEV); }
    double* HNEW() { return GZ.ptr(loc.HNEW); }
    float* HPREV() { return GX.ptr(loc.HPREV); }
    std::int32_t* IBOUND() { return IG.ptr(loc.IBOUND); }
    float* CR() { return GX.ptr(loc.CR); }
    float* CC() { return GX.ptr(loc.CC); }
    float* CV() { return GX.ptr(loc.CV); }
    float* HEADCOEF() { return GX.ptr(loc.HEADCOEF); }
    float* RIGHTSIDE() { return GX.ptr(loc.RIGHTSIDE); }
    float* BUFF() { return GX.ptr(loc.BUFF); }
    float* STRT() { return GX.ptr(loc.STRT); }
    float* MULTARR() { return GX.ptr(loc.MULTARR); }
    std::int32_t* ZONEARR() { return IG.ptr(loc.ZONEARR); }
    // 0-based index of cell (J,I,K), all 1-based.
    std::int64_t cell(int J, int I, int K) const {
        return (static_cast<std::int64_t>(K - 1) * NUMROW + (I - 1)) * NUMCOL + (J - 1);
    }

    // --- zone and multiplier arrays --------------------------------------------
    int ZONECOUNT = 0, MULTCOUNT = 0;  // as read (0 when none)
    int NZONEARR = 1, NMULTARR = 1;    // dimensions, at least 1

    // --- parameter tables ---------------------------------------------------------
    ParameterTables par;

    // --- names of the zone and multiplier arrays (global input) ---------------
    // Read by the global read phase; the array parameters look their zones
    // and multipliers up here. 500 each, so at most 500 of either kind.
    Array1<FixedStr<10>, MXPAR> MULTNAME, ZONENAME;
    // --- end of zone and multiplier names ---------------------------------------

    // --- volumetric budget --------------------------------------------------------
    // BUDVAL[term] = {cumulative in, cumulative out, rate in, rate out}.
    BudgetValues BUDVAL;
    BudgetNames BUDNAM;
    int NBUDTERM = 1;
    int ICBCFL = 0;  // cell-by-cell flows are saved this step

    // --- processes and run flags ------------------------------------------------
    int OBSFLG = 0, SENFLG = 0, PESFLG = 0;
    int PROCMODE = -3;
    int ISENALL = 0;
    int PESMAXIT = 1;
    int CONVFLG = 0;
    int SOLVEFLG = 0;
    int REDOFLG = 0;

    // --- solver settings shared with the driver -----------------------------------
    int MXITER = 0;
    float HCLOSE = 0.0f;
    float RCLOSE = 0.0f;

    // --- cells the solvers never cut out ---------------------------------------
    // IR location of the soil types of the Richards-equation package (NUMCELL
    // values, nonzero for a soil cell), 0 without that package. A solver cuts
    // an active cell whose equation is empty out of the equations for good;
    // a soil cell stays active, is left out of that solve only, and the
    // solve does not converge (solvers/solver_support.hpp).
    std::int32_t soil_types_loc = 0;
    int empty_soil_cells = 0;  // soil cells the last solve call found with an empty equation

    // --- head changes that are not finite numbers ------------------------------
    // Set by the driver for a flow solution that adaptive time stepping solves
    // again when it does not converge: a solve call that finds a head change
    // or residual that is not a finite number then ends the solution as one
    // that does not converge, instead of failing the run through IFAIL.
    bool unconverged_when_not_finite = false;
    bool found_not_finite = false;  // the last solve call found such a value
};

}  // namespace vld
