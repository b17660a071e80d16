// Subsidence package: compaction of compressible fine-grained interbeds
// inside the aquifer layers and the land subsidence it causes. Interbeds are
// grouped in systems, each in one model layer:
// - a system of no-delay interbeds is in instant equilibrium with the head
//   of its cell, elastic above its preconsolidation (critical) head and
//   inelastic below it;
// - a system of delay interbeds holds in every cell RNB identical beds whose
//   inner head lags behind the cell's: one-dimensional vertical diffusion on
//   a string of NN nodes across half a bed (node 1 next to the aquifer,
//   node NN on the bed's centre plane), elastic or inelastic at each node.
// From the SUB file. The package keeps its arrays itself, allocated in the
// first estimation pass of a simulation and kept until GWF1SUB1DA releases
// them; delay-bed heads can be saved at the end of a simulation and read
// back at the start of the next. Transient periods only after the first;
// not with the sensitivity process.
//
// Terms of the cell equations, in a transient period, per active cell of a
// system: a no-delay system adds the terms of the interbed-storage package
// (interbed_storage.hpp: HEADCOEF - SK and RIGHTSIDE - (SK - SE) * HC - SE *
// HPREV, with SE and SK the elastic and, below the preconsolidation head,
// inelastic storage factors times the cell area over DELT), evaluated in
// extended precision; a delay system RIGHTSIDE - Q, a fixed flow: Q the
// water its RNB beds released since the step began, over DELT, with their
// string heads solved at the cell's head of the last iteration. Budget
// terms "INST. IB STORAGE" (no-delay) and "DELAY IB STORAGE" (delay): the
// water released per unit time, positive (IN) into the aquifer, negative
// (OUT) taken up by the interbeds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vld {

struct Simulation;

// Delay-bed strings whose equations the formulate phase solves side by side.
inline constexpr int STRING_LANES = 8;

struct Gwf1Sub1 {
    // --- counts and settings (item 1 and what follows from it) ----------------------
    int SUBCBUNIT = 0;          // > 0 unit of the cell-by-cell budget file
    int SUBOCCOUNT = 0;         // output-control records; 0 or less none
    int NSYSNODLY = 0;          // systems of no-delay interbeds
    int NSYSDLY = 0;            // systems of delay interbeds
    int NMATZONE = 0;           // material zones of the delay interbeds
    int NN = 0;                 // nodes of each delay-bed string (at least 2 with delay systems)
    float HPREDFAC = 0.0f;      // factor of the solver's last head change in the predicted cell head
    float DHRELAX = 1.0f;       // relaxation of the delay-bed head corrections
    int MINITDLY = 0;           // outer iterations, from the first, in which every string is solved
    int IUDLYSAVE = 0;          // > 0 unit of the restart records written at the end
    int IUDLYREAD = 0;          // > 0 unit of the restart records read at the start
    int NSTEPTOT = 0;           // time steps of the whole simulation
    std::int64_t NNDCELLS = 0;  // NSYSNODLY x NUMCOL x NUMROW
    std::int64_t NDCELLS = 0;   // NSYSDLY x NUMCOL x NUMROW
    std::int32_t NDNODES = 0;   // NN x delay cells of all delay systems
    // Print-format code and save unit of subsidence, compaction by layer,
    // compaction by system, vertical displacement, no-delay and delay
    // critical head (1 to 6; element 0 unused).
    std::array<int, 7> SUBPRFMT{}, SUBSVUNIT{};

    // Whether the arrays exist in this simulation, and whether a formulate
    // phase has walked the delay strings in it (the solver's head change is
    // used from then on).
    bool allocated = false;
    bool delay_walked = false;

    // --- arrays --------------------------------------------------------------------
    // Per-system arrays hold one block of NUMCOL x NUMROW cells per system
    // (system s, cell j of the layer at (s-1) NUMCOL NUMROW + j - 1), tied to
    // the system's layer. A delay cell is a (delay system, cell) whose RNB is
    // at least 1.0; each owns a string of NN consecutive nodes, strings in
    // walking order (system by system, the cells of a layer in cell order).
    std::vector<std::int32_t> STEPOFFSET;  // time steps before each period (period k at k-1)
    std::vector<std::int32_t> SYSLAYND;    // layer of each no-delay system
    std::vector<std::int32_t> SYSLAYD;     // layer of each delay system
    std::vector<float> PCHEADND;           // no-delay: preconsolidation head
    std::vector<float> ESTORND;            // elastic storage coefficient times the cell area
    std::vector<float> ISTORND;            // inelastic storage coefficient times the cell area
    std::vector<float> COMPND;             // accumulated compaction
    std::vector<float> RNB;                // delay: beds in each cell
    std::vector<std::int32_t> MATZONE;     // material zone of each cell (1 to NMATZONE)
    std::vector<float> DZ;                 // node spacing of the cell's string
    std::vector<float> DLYCOMP;            // accumulated compaction
    std::vector<float> DLYHEAD;            // head of each node
    std::vector<float> DLYHEADOLD;         // head of each node at the start of the step
    std::vector<float> DLYPCHEAD;          // preconsolidation head of each node
    std::vector<float> ZONEPROP;           // per zone: vertical conductivity, elastic and inelastic specific storage
    std::vector<float> DLYBUDGET;          // per delay system: cumulative storage change and boundary flow, their rates
    std::vector<float> TRIDIAG, TRIOFF, TRIRHS;  // the tridiagonal systems of STRING_LANES strings
    std::vector<std::uint8_t> SUBOCFLAG;         // 13 output flags of every step (step n at 13 (n-1))
    std::vector<std::uint8_t> LAYHASIB;          // scratch: layers that hold systems
    std::vector<std::int32_t> SYSLIST;           // scratch: systems of one layer
};

// Allocate phase of every pass: the run checks, item 1, the layers of the
// systems and the numbers of delay beds; the arrays in the first pass.
void GWF1SUB1ALP(Simulation& sim);
// Read-and-prepare phase of every pass: the restart records when asked, the
// interbed arrays, the material zones, the output control.
void GWF1SUB1RPP(Simulation& sim);
// Start of a stress period: at period 2 after a steady period 1 the
// interbeds take up the steady heads.
void GWF1SUB1ST(Simulation& sim);
// Every outer iteration of a transient step: no-delay storage terms and the
// release of the delay beds, whose heads are solved here. SOLVER_CHANGE is
// the head change of the solver's last iteration, cell by cell, when the
// solver keeps one (the strongly implicit procedure's SIPV; the driver hands
// it on), else null: with it, after MINITDLY iterations only the strings of
// cells whose change reaches HCLOSE are solved, extrapolated by HPREDFAC
// times that change.
void GWF1SUB1FM(Simulation& sim, const float* SOLVER_CHANGE);
// Budget terms "INST. IB STORAGE" and "DELAY IB STORAGE", compaction, and
// the interbed state moved to the end of the step.
void GWF1SUB1BD(Simulation& sim);
// Subsidence, compaction, vertical displacement and critical heads printed
// and saved as the output control asks; the budget of the delay systems.
void GWF1SUB1OT(Simulation& sim);
// End of a simulation: the restart records of the delay beds.
void GWF1SUB1SV(Simulation& sim);
// End of a simulation of a batch: releases the arrays.
void GWF1SUB1DA(Simulation& sim);

// The delay-bed solution of one string (n nodes; the arrays start at the
// string's first node). SGWF1SUB1A fills TRIDIAG, TRIOFF and TRIRHS with the
// equations of the corrections of the heads H, at predicted cell head HA,
// 1/DELT RDT, node conductance C, specific storages SE and SV and node
// spacing DZ; SGWF1SUB1S solves them in place (TRIRHS then holds the
// corrections).
void SGWF1SUB1A(float HA, float RDT, float C, float SE, float SV, float DZ, const float* H, const float* HOLD,
                const float* PC, int n, float* TRIDIAG, float* TRIOFF, float* TRIRHS);
void SGWF1SUB1S(int n, float* TRIDIAG, float* TRIOFF, float* TRIRHS);

}  // namespace vld
