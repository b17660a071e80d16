// Streamflow-routing package: streams as numbered segments of reaches, each
// reach in one grid cell. Flow is routed downstream reach by reach through
// tributaries, diversions and lakes; each reach's depth, width and leakage
// through its streambed are solved together from the channel's geometry
// (specified depth, Manning's equation for a wide channel, an eight-point
// cross section, power functions of flow or a rating table) and the head of
// the aquifer, from the SFR file, optionally through segment parameters of
// type "SFR".
//
// Terms of the cell equations, per active reach with a leakage QL from the
// stream, conductance C and stage: while the head is above the streambed
// bottom and the stream keeps water after the leakage, HEADCOEF - C and
// RIGHTSIDE - C * stage (the leakage C * (stage - h) into the cell); else
// RIGHTSIDE - QL, a fixed leakage. Budget term "  STREAM LEAKAGE": QL,
// positive (IN) from the stream into the aquifer, negative (OUT) from the
// aquifer into the stream.
//
// The tables live in RX and IR, fields and rows numbered from 1; the named
// fields (rchdata::STAGE, segdata::INFLOW, ...) are in gwf1sfr1_tables.hpp.
//   RCHDATA (18, NSTRM) reals per reach: 1 length, 2 slope, 3 top of the
//     streambed, 4 its bottom, 5 width, 6 streambed conductivity, 7 depth,
//     8 streambed thickness, 9 flow out, 10 flow in, 11 leakage to the
//     aquifer, 12 runoff, 13 evapotranspiration, 14 precipitation, 15 stage,
//     16 streambed conductance, 17 head difference and 18 gradient across
//     the streambed (the budget phase's)
//   RCHLOC (5, NSTRM) integers per reach: layer, row, column, segment, reach
//   RCHFLOW (5, NSTRM) reals per reach, the routing's: 1 flow at the
//     midpoint, 2 flow available before leakage, 3 leakage, 4 width, 5 flow in
//   SEGDATA (17, NSEGALL) reals per segment row: 1 length, 2 specified
//     inflow, diversion or lake outflow, 3 runoff, 4 evapotranspiration rate,
//     5 precipitation rate, 6 to 10 at the upstream end and 11 to 15 at the
//     downstream end: bed conductivity (a factor in parameter rows),
//     thickness, top of bed, width, depth (CDPTH, FDPTH, AWDTH, BWDTH in 9,
//     10, 14, 15 under ICALC 3), 16 channel roughness, 17 bank roughness
//   SEGCODE (3, NSEGALL) integers: ICALC, rating-table points, the class by
//     source of inflow (a parameter row: the segment it defines)
//   DIVLINK (2, NSEGALL) integers: the segment diverted from (-lake: the lake
//     drawn from; 0 none), IPRIOR
//   SEGDEST (NSEGALL): the segment receiving the outflow (-lake, 0 none);
//   SECTPTS (16, NSEGALL): eight distances, then eight heights; RATETAB
//   (NTABMAX, NSEGALL): N flows, N depths, N widths; SEGQOUT, SEGQDIV,
//   SEGNDEF, LAKQIN, LAKQOUT, LAKQDRV: one value per segment.
// Rows NSS + 1 to NSEGALL of the segment tables hold the entries of the
// parameters' definitions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vld {

struct Simulation;
class Units;

// Number of values per reach in RCHDATA, RCHLOC and RCHFLOW, per segment
// row in SEGDATA, SEGCODE, DIVLINK and SECTPTS, and the rating-table column.
inline constexpr int SFR_RCHDATA = 18, SFR_RCHLOC = 5, SFR_RCHFLOW = 5;
inline constexpr int SFR_SEGDATA = 17, SFR_SEGCODE = 3, SFR_DIVLINK = 2, SFR_SECTPTS = 16;
inline constexpr int SFR_NTABMAX = 150;
// Solute placeholders reserved for a transport coupling that this system
// does not have (one element each, for one solute).
inline constexpr int SFR_SOLUTE_SLOTS = 11;

struct Gwf1Sfr1 {
    // --- counts and settings of item 1 --------------------------------------
    int NSTRM = 0;          // reaches; 0 when the package is off
    int NSS = 0;            // segments; 0 when off
    int NSFRPAR = 0;        // streamflow-routing parameters
    int NPARSEG = 0;        // segment rows for the parameters' entries
    int NSEGALL = 0;        // NSS + NPARSEG: rows of the segment tables
    float MANCONST = 0.0f;  // constant of Manning's equation
    float HDIFFTOL = 0.0f;  // closure of the stream depth between iterations of a reach
    int IUSFRCB = 0;        // > 0 unit of the leakage records; < 0 print the reach table
    int IUSFRQOUT = 0;      // > 0 unit of the streamflow-out table
    int NTABMAX = SFR_NTABMAX;
    // Dimensions the lake and gage packages take: NSTRM and NSS when the
    // package is on, otherwise the 1 they preset.
    int NRCHDIM = 1, NSSDIM = 1;

    // --- locations in RX and IR ------------------------------------------------
    struct Locations {
        std::int32_t RCHDATA = 1;  // RX 18 x NSTRM: reach properties and flows
        std::int32_t RCHLOC = 1;   // IR 5 x NSTRM: layer, row, column, segment, reach
        std::int32_t SEGDATA = 1;  // RX 17 x NSEGALL
        std::int32_t SEGCODE = 1;  // IR 3 x NSEGALL: ICALC, table points, class or target segment
        std::int32_t SEGNDEF = 1;  // IR NSS: definitions of each segment in the period
        std::int32_t SEGDEST = 1;  // IR NSEGALL: outflow segment, -lake, or 0
        std::int32_t SEGQOUT = 1;  // RX NSS: outflow of each segment after its diversions
        std::int32_t SEGQDIV = 1;  // RX NSS: flow into each diversion
        std::int32_t SECTPTS = 1;  // RX 16 x NSEGALL: eight-point cross sections
        std::int32_t DIVLINK = 1;  // IR 2 x NSEGALL: source segment (or -lake) and IPRIOR
        std::int32_t RATETAB = 1;  // RX 150 x NSEGALL: rating tables
        std::int32_t LAKQIN = 1;   // RX NSS with the lake package, else 1
        std::int32_t LAKQOUT = 1;
        std::int32_t LAKQDRV = 1;
        std::int32_t RCHFLOW = 1;  // RX 5 x NSTRM: flow terms of the routing per reach
        std::int32_t SOLUTE[SFR_SOLUTE_SLOTS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    } loc;

    // The lake package's data that routing and budget read: its count and
    // dimension, its stage weighting and the locations of its per-lake
    // arrays in RX. Without the lake package they are the define phase's
    // presets and the one-element placeholders of the allocate phase; with
    // it, the period input takes them from the lake package.
    struct LakeArrays {
        int NLAKES = 0;
        int NLAKEDIM = 1;
        float THETA = 0.0f;
        std::int32_t LKVOLUME = 1, LKSTAGE0 = 1, LKCONC = 1, LKSTGPREV = 1, LKSTAGE = 1;
    } lake;

    // Passes of the reach solutions in the last formulate call (for the
    // benchmarks of the routing).
    std::int64_t reach_passes = 0;

    // Per-period index of the network, built with the classification: the
    // diversions out of each segment and the tributaries into it, each in
    // increasing segment number (offsets are 1-based segment numbers, so the
    // segments of s are members[first[s] .. first[s+1]-1]).
    struct Links {
        std::vector<int> diversion_first, diversions;
        std::vector<int> tributary_first, tributaries;
    } links;
};

// The print switch of the stream packages' reach tables (SFRPRTFLG) lives in
// the simulation, shared with the stream package.

void GWF1SFR1DF(Simulation& sim);
// Item 1, the reservation in RX and IR, or the package switched off.
void GWF1SFR1ALP(Simulation& sim);
// Reach lines, their cells, and the parameter definitions (on IUGLOB).
void GWF1SFR1RPP(Simulation& sim, int IPASS);
// Segment data of the stress period, checks, classification, reach properties.
void GWF1SFR1RPS(Simulation& sim);
// Stops the run where the sensitivity process cannot handle the package:
// a segment of ICALC above 1, or an SFR parameter with sensitivities wanted
// (ISENS holds the flag of each of the first NPLIST parameters).
void GWF1SFR1SEN(Simulation& sim, int NPLIST, std::span<const std::int32_t> ISENS);
// Routing, depths and leakage of every reach with the current heads.
void GWF1SFR1FM(Simulation& sim);
// Routing with the final heads, budget term "  STREAM LEAKAGE", reach tables
// and cell-by-cell records.
void GWF1SFR1BD(Simulation& sim);

// --- channel hydraulics --------------------------------------------------------
// XSEC is one segment's eight-point section: distances 1..8, heights 9..16.
// TABLE is one segment's rating table of N points: flows, depths, widths.

// Flow, wetted perimeter and top width of water standing at HEIGHT in the
// section, by Manning's equation over the left bank, channel and right bank.
void GWF1SFR1FLW(double HEIGHT, const float* XSEC, float MANCONST, float CHANNEL_ROUGHNESS, float BANK_ROUGHNESS,
                 double SLOPE, double& WETPERM, double& FLOW, double& TOPWDTH);
// Depth above the section's lowest point that carries FLOW, by a bracketed
// secant search; writes a message on out_unit when 100 passes do not settle it.
void GWF1SFR1DPTH(double FLOW, const float* XSEC, double SLOPE, float MANCONST, int NSEG, int NREACH,
                  float CHANNEL_ROUGHNESS, float BANK_ROUGHNESS, double& WETPERM, double& DEPTH, int& ITSTR,
                  double& TOPWDTH, Units& io, int out_unit);
// Depth and top width of FLOW from the rating table.
void GWF1SFR1TBD(double FLOW, const float* TABLE, double& DEPTH, double& TOPWDTH, int TABLE_POINTS);
// Flow and top width of DEPTH from the rating table.
void GWF1SFR1TBF(double& FLOW, const float* TABLE, double DEPTH, double& TOPWDTH, int TABLE_POINTS);

}  // namespace vld
