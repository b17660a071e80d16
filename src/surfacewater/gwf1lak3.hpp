// Lake package (name-file type LAK).
//
// Each lake is a set of lake cells that the lake-ID array marks with the
// lake's number. A lake has one stage, gains precipitation, runoff and stream
// inflow, loses evaporation, withdrawals and stream outflow, and exchanges
// seepage with every aquifer cell that touches one of its lake cells through
// a lakebed of given leakance. In transient periods the stage follows the
// lake's water balance step by step; in steady periods it is the stage that
// balances the lake's budget against the heads of each outer iteration.
// Lakes of a sublake system are levelled over the sills between them.
//
// Terms of the cell equations, per interface of conductance C (a horizontal
// interface's scaled by the saturated thickness of its cell) at the stage Sw
// weighted by THETA between the step's start and end: while the aquifer
// head takes part, HEADCOEF - C and RIGHTSIDE - C * Sw (the seepage
// C * (Sw - h) into the cell); under a vertical interface whose head is at
// or below the lakebed, or whose own cell is not active, the fixed seepage
// C * (Sw - lakebed) is taken from RIGHTSIDE of the cell that receives it
// (the first active cell below). Budget term "   LAKE  SEEPAGE": the
// seepage, positive (IN) from a lake into the aquifer, negative (OUT) from
// the aquifer into a lake.
//
// All tables live in RX and IR; the allocate phase reserves them and keeps
// their locations here.
#pragma once

#include <cstdint>
#include <span>

namespace vld {

struct Simulation;

struct Gwf1Lak3 {
    // --- counts and settings -------------------------------------------------------
    int NLAKES = 0;        // lakes; 0 turns the package off
    int NLAKEDIM = 1;      // NLAKES when the package is on, else 1
    int MXLKND = 0;        // capacity of the interface list (cells of the grid)
    int NLKIFACE = 0;      // interfaces of the active configuration; 0 when none is active
    int LAKCBUNIT = 0;     // > 0 cell-by-cell seepage saved there; < 0 listed; 0 neither
    float THETA = 0.0f;    // weight of the end-of-step stage in the transient update
    int NSSLKITER = 0;     // iteration limit of the steady stage solution
    float SSLKTOL = 0.0f;  // its convergence criterion (length)
    int LKPRTFLG = 0;      // lake tables printed when below 1 (and output control saves budgets)
    int MXLKINSEG = 0;     // most stream segments entering one lake
    int MXLKOUTSEG = 0;    // most stream segments leaving one lake
    int NLKSYS = 0;        // sublake systems of the configuration
    int MXSYSLAKES = 0;    // most lakes of one system
    int NLKSETS = 0;       // connected lake sets levelled in the step

    // Whether this pass has read a configuration and rates that a later
    // period may reuse.
    bool configuration_read = false;
    bool rates_read = false;

    // The streamflow-routing values that the lake package reads: its segment
    // counts and the locations in RX of its per-segment lake flows (inflow
    // to a lake, outflow from it and the outflow's derivative by the stage).
    // Without streamflow routing the lake package presets the counts and
    // reserves the three arrays itself, so every stream term is 0.
    struct StreamLinks {
        int NSS = 0;
        int NSSDIM = 1;
        std::int32_t LAKQIN = 1, LAKQOUT = 1, LAKQDRV = 1;
    } sfr;

    // Locations in RX (real) and IR (integer).
    struct Locations {
        // Interface list and its per-interface values.
        std::int32_t LKIFLEAK = 1, LKIFCOND = 1;  // RX
        std::int32_t LKIFLIST = 1;                // IR, 5 per interface
        // Cell arrays.
        std::int32_t LKARR = 1;      // IR
        std::int32_t LKBEDLEAK = 1;  // RX
        std::int32_t LKDRYIF = 1;    // IR
        // Per-lake input and stages (RX).
        std::int32_t LKSTAGE0 = 1, LKPRECIP = 1, LKEVAPR = 1, LKWITHDR = 1, LKRUNOFF = 1;
        std::int32_t LKSTGPREV = 1, LKSTAGE = 1, LKSTGSTART = 1;
        std::int32_t LKSSMIN = 1, LKSSMAX = 1, LKBOTTOM = 1, LKAREA = 1;
        // Per-lake budget terms and sums (RX).
        std::int32_t LKEVAPQ = 1, LKPRECQ = 1, LKSEEPSUM = 1, LKSURFAREA = 1, LKSWIN = 1, LKSWOUT = 1;
        std::int32_t LKVOLUME = 1, LKGWIN = 1, LKGWOUT = 1, LKDSTGSTEP = 1, LKDSTGCUM = 1;
        std::int32_t LKCUMPREC = 1, LKCUMEVAP = 1, LKCUMRUN = 1, LKCUMGWIN = 1, LKCUMGWOUT = 1;
        std::int32_t LKCUMSWIN = 1, LKCUMSWOUT = 1, LKCUMUSE = 1, LKCUMCONN = 1;
        std::int32_t LKDOUTQ = 1, LKCONDSUM = 1, LKCHSUM = 1, LKVOL0 = 1, LKVOLGAGE = 1, LKCONC0 = 1;
        // Connected-lake work values (RX) and flags (IR).
        std::int32_t LKSETDH = 1, LKCONNQ = 1, LKSETSILL = 1;
        std::int32_t LKSETFLG = 1, LKSETLIST = 1, LKSETDONE = 1, LKSETS = 1, LKSETN = 1;
        // Sublake systems: SYSNLAKE, SYSLAKES, SYSFLG in IR, SYSSILL in RX.
        std::int32_t SYSNLAKE = 1, SYSLAKES = 1, SYSSILL = 1, SYSFLG = 1;
        // Stream segments of each lake (IR).
        std::int32_t LKINSEG = 1, LKOUTSEG = 1;
        // Steady-state solution flags (IR).
        std::int32_t LKCONVFLG = 1, LKBNDCNT = 1;
    } loc;
};

// --- phase routines ------------------------------------------------------------------

// Define phase, every simulation: the counts of the package and of the stream
// links it reads are preset and every location points at the first element,
// so that later calls stay valid whatever packages are on.
void GWF1LAK3DF(Simulation& sim);
// Allocate phase, every pass: records 1 and 2, the settings, and the
// reservation of the tables; NLAKES 0 turns the package off.
void GWF1LAK3ALP(Simulation& sim);
// Stress-period phase: records 3 to 9a, the interface list, the lake
// bottoms and areas, the stage/volume relation, the sublake systems, the
// rates and, in period 1, the initial volumes. Stops the run on rates
// whose volume rates on the lake's area, or an initial stage whose volume,
// single precision cannot hold.
void GWF1LAK3RPS(Simulation& sim);
// Conductances of the interfaces from the internal-flow package of the run
// (block-centred or layer-property flow), with the conductance table. A
// term of a conductance that is not a finite number (a layer too thin for
// its conductivity) stops the run, naming the interface and its cell.
void GWF1LAK3BCF6RPS(Simulation& sim);
void GWF1LAK3LPF1RPS(Simulation& sim);
// The same from hydrogeologic-unit flow: HK and HKCOL of each cell and, for
// the vertical interfaces, UPPERRES, the vertical resistance of the units
// between the top of each cell and its node (thickness over vertical
// conductivity of each unit part over that half interval), NUMCELL values
// each. A vertical interface over a cell whose UPPERRES is not above 0
// keeps conductance 0 and gets no table row.
void GWF1LAK3HUF1RPS(Simulation& sim, std::span<const float> HK, std::span<const float> HKCOL,
                     std::span<const float> UPPERRES);
// Every period with streamflow routing, after the conductances: the lists
// of the stream segments that end in each lake (LKINSEG) and that draw from
// it (LKOUTSEG), their largest lengths, and their tables in the listing.
void GWF1LAK3SFR1RPS(Simulation& sim);
// Start of every time step: the start-of-step stages.
void GWF1LAK3AD(Simulation& sim);
// Marks (MODE 0) or clears (MODE 1) in IBOUND the lake cell above each
// vertical interface, around the recharge and evapotranspiration calls that
// apply their rates to the highest active cell: -7 where the lake stands
// above the top of the aquifer cell, so those packages skip the column.
void GWF1LAK3ST(Simulation& sim, int MODE);
// Every outer iteration: the seepage terms of every interface and the new
// lake stages. A stage or steady-state water balance that is not a finite
// number stops the run, naming the lake and the rates of its balance.
void GWF1LAK3FM(Simulation& sim);
// Budget phase of the step: the seepage with the final heads, the budget term
// "   LAKE  SEEPAGE" and its cell-by-cell output, the closure of transient
// stages with dry, rewetting and connected lakes, the lake tables and the
// lake stages in HNEW of the lake cells.
void GWF1LAK3BD(Simulation& sim);

}  // namespace vld
