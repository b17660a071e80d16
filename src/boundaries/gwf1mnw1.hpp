// Multi-node well package: wells that draw from or inject into one cell or
// several cells at once, with one well head common to all nodes of a well,
// a cell-to-well conductance per node from the well radius, skin and an
// optional nonlinear loss, limiting heads, and automatic switching of wells
// whose achievable rate falls too low; well-list, by-node and per-well sum
// files, and one tab-separated time-series file per named site at the end
// of the run. From the MNW1 file, read as free text (gwf1mnw1_text.hpp).
//
// Terms of the cell equations, per node in an active cell, with the node's
// rate Q (field 3, positive into the aquifer) and its cell-to-well
// conductance C (field 11): RIGHTSIDE - Q, a fixed flow. In outer
// iterations 2 to MNWITLIM - 1 a node held at a well head H takes
// HEADCOEF - C and RIGHTSIDE - C * H instead (the flow C * (H - h) into the
// cell): a single-node well that its limiting head holds back (H the
// limiting head), and in even iterations a node of a multi-node well whose
// rate exceeds MNWTOL (H the well's common head). Budget term
// "             MNW": the node rates, positive (IN) injected into the
// aquifer, negative (OUT) pumped from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "boundaries/gwf1mnw1_text.hpp"
#include "platform/fixed_str.hpp"

namespace vld {

struct Simulation;

// Node table MNWTAB: 17 reals per node, records 1..MXWEL2+1 in RX (record
// NWELL2+1 a sentinel). Field f (1-based) of record m (1-based) lies at
// location MNWTAB + 17 (m-1) + (f-1):
//   1 cell number (column fastest)      2 desired rate (a multi-node well's
//   3 current rate of the node            total on its last node, 0 on the
//   4 water-quality value (QW param)      others; 0 while switched off)
//   5 well radius Rw (0: 1000 sqrt(Tx Ty); < 0: minus the conductance)
//   6 skin (linear loss coefficient when MNWPOWER > 0.99)
//   7 single node and last node: limiting head Hlim; first node of a
//     multi-node well: index of its last node; other nodes 1.0E31
//   8 single node and last node: reference head Href; other nodes 1.0E31
//   9 water-quality group             10 well head (1.0E31 not computed)
//  11 cell-to-well conductance        12 work flag of the budget phase
//  13 Qoff fraction   14 Qon fraction 15 desired rate as read
//  16 nonlinear loss coefficient Cp   17 node rate of the step's budget
// The transport link-file writer reads fields 1, 7, 8 and 17. Cell
// numbers are held as single-precision reals and read back with IFRL, so a
// grid of more than 2^24 cells is refused at allocation.
inline constexpr int MNW_FIELDS = 17;

struct Gwf1Mnw1 {
    int MXWEL2 = 0;                        // maximum number of nodes
    int NWELL2 = 0;                        // nodes in MNWTAB
    int MNWREFSP = 1;                      // stress period whose starting heads are the default reference heads
    int MNWCB = 0;                         // > 0 cell-by-cell unit, < 0 print node rates, 0 neither
    int MNWPRT = 0;                        // 0 prints the node list of every period
    int MNWITLIM = 9999;                   // outer iteration from which rates are no longer re-estimated
    float MNWPOWER = 0.0f;                 // exponent of the nonlinear well loss
    float MNWTOL = 0.0f;                   // tolerance of switching and limits: HCLOSE
    FixedStr<200> MNWPREFIX;               // prefix of the site file names
    std::array<int, 3> MNWFILES{};         // units of the WEL1, BYNODE, QSUM files (< 0: ALLTIME)
    std::int32_t MNWTAB = 1, MNWHREF = 1;  // locations in RX
    // Site name of each node (node m at [m-1]), "NO-PRINT" when none.
    std::vector<FixedStr<32>> MNWSITE;
    MnwReader reader;  // line reader of the MNW1 file
    // Field 11 holds the conductances of the last formulate pass: every
    // other phase that writes field 11 clears it.
    bool formulated_conductances = false;

    // Site files of the end of the run, each on a unit of its own that stays
    // open for the simulation (a later pass adds its records).
    std::vector<FixedStr<32>> site_names;
    std::vector<int> site_units;
    std::vector<bool> site_heading_written;

    float* table(Simulation& sim);
};

// Field F of record M of the node table T.
inline float& mnw(float* T, int M, int F) { return T[static_cast<std::int64_t>(M - 1) * MNW_FIELDS + (F - 1)]; }

// What CEL2WEL reads of the grid and of the flow package in use. Arrays a
// flow package does not have are null; layer tables are 1-based.
struct MnwAquifer {
    const float *DELR = nullptr, *DELC = nullptr, *CR = nullptr, *CC = nullptr, *BOTELEV = nullptr;
    const double* HNEW = nullptr;
    int NUMCOL = 0, NUMROW = 0, NUMLAY = 0;
    float MNWTOL = 0.0f, HEADDRY = 0.0f, MNWPOWER = 0.0f;
    const int* LAYHDEP = nullptr;  // [K-1]
    const int* BOTIDX = nullptr;   // [K-1]
    bool bcf = false, lpf = false, huf = false;
    // Block-centred flow: BCFTYP[K-1], BCFTRPY[K-1], BCFHY planes of the head-dependent layers.
    const int* BCFTYP = nullptr;
    const float *BCFTRPY = nullptr, *BCFHY = nullptr;
    // Layer-property flow: CHANI[K-1] (<= 0: minus the plane of HANI), HANI; HK of LPF or HUF2.
    const float *CHANI = nullptr, *HANI = nullptr, *HK = nullptr, *HKCOL = nullptr;
};
MnwAquifer mnw_aquifer(Simulation& sim);

// Cell-to-well conductance of a node in cell N (1-based) of radius RW, skin
// SKIN, rate Q and loss coefficient CP; sqrt(Tx Ty) when a transmissivity or
// the radius is not positive.
float CEL2WEL(const MnwAquifer& A, int N, float RW, float SKIN, float Q, float CP);

// The head that marks a dry cell: HEADDRY of the flow package in use.
float mnw_headdry(const Simulation& sim);

// Define phase: counts to zero, so later calls are valid without MNW1.
void GWF1MNW1DF(Simulation& sim);
// Allocate phase: header, loss power, prefix, FILE: lines; reserves MNWTAB
// and MNWHREF in RX.
void GWF1MNW1AL(Simulation& sim);
// Sizes MNWSITE (first pass, after the allocate phase).
void allocate_MNWSITE(Simulation& sim);
// Stress-period data: reference heads, the period's entries, the list.
void GWF1MNW1RP(Simulation& sim);
// Start of a time step: conductances, switching off and on.
void GWF1MNW1AD(Simulation& sim);
// Outer iteration: well heads, limits, rate or head-dependent terms.
void GWF1MNW1FM(Simulation& sim);
// Budget term "             MNW", printed rates, file lines, records.
void GWF1MNW1BD(Simulation& sim);
// End of a pass: the site files from the BYNODE and QSUM files.
void GWF1MNW1OT(Simulation& sim);
// Index of SITE in the site-file table (1-based); a new site is added and
// its file PREFIX.SITE.txt opened on the highest free unit. A file that does
// not open (one an input reads or another output writes among them) stops
// the run.
int IOWELLOUT(Simulation& sim, const FixedStr<32>& SITE);

}  // namespace vld
