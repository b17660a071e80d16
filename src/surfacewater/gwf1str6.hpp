// Stream package (name-file type STR).
//
// A stream is a list of reaches, each in one grid cell, numbered from 1
// downstream within numbered segments. Every outer iteration routes flow down
// the active reaches in list order: the first reach of a segment takes a
// specified inflow, the outflow of the segment's tributaries or, for a
// diversion, a specified draw from the end of another segment; every reach
// exchanges water with its cell through its streambed, never losing more
// than enters it, and passes the rest to the next reach. With computed stages
// the stage of a reach is the Manning depth of its mean flow over the
// streambed top.
//
// Terms of the cell equations, per active reach that has water to give or
// takes water from the aquifer, with streambed conductance C and stage HS:
// while the leakage depends on the head, HEADCOEF - C and RIGHTSIDE - C * HS
// (the leakage C * (HS - h) into the cell); when it is fixed (the head at or
// below the streambed bottom, or the leakage limited to the reach's inflow),
// RIGHTSIDE - that leakage. Budget term "  STREAM LEAKAGE": the leakage, positive (IN) from
// the stream into the aquifer, negative (OUT) from the aquifer into it.
//
// The reach list lives in RX and IR, one slot per reach:
//   STRRCHDAT (11, NSTRSLOT) reals:  1 specified flow (at a first reach: the
//     segment's inflow, < 0 the sum of its tributaries; of a diversion: the
//     flow drawn), 2 stage, 3 streambed conductance, 4 streambed bottom,
//     5 streambed top, 6 width, 7 slope, 8 Manning roughness, 9 flow out of
//     the reach, 10 flow into it, 11 flow from the stream into the aquifer
//     (negative when the aquifer feeds the stream)
//   STRRCHLOC (5, NSTRSLOT) integers: layer, row, column, segment, reach
// Slots 1 to NSTRACT hold the active reaches of the period in downstream
// order, beginning with reach 1 of segment 1; slots STRPARBEG to NSTRSLOT
// hold the reaches of the stream parameters as defined (field 3 the
// conductance factor), at the positions PARSPAN records. Each formulate pass
// and the budget pass write fields 9 to 11 (and 2 with computed stages); the
// observations, sensitivities, the transport link and the hydrographs read
// what the budget pass of the step left, through stream_reach_list().
//
// Per segment: STRSEGQOUT (RX) the flow leaving it after the diversions drawn
// from it, STRTRIBSEG (NSTRSEG, NSTRTRIB) its tributaries, STRDIVUP the
// segment a diversion is drawn from (< 1 none) and STRDIVSHORT 1 when a
// diversion from it found too little water in the pass (all in IR).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vld {

struct Simulation;

struct Gwf1Str6 {
    // --- counts and settings (item 2, PARAMETER line, allocate phase) ---------------
    int NSTRPAR = 0;           // stream parameters (type "STR")
    int NSTRSLOT = 1;          // reach slots: MXACTS + the parameter reaches (1 before the allocate phase)
    int STRPARBEG = 1;         // first slot of the parameter area, MXACTS + 1
    int NSTRACT = 0;           // active reaches of the period, slots 1 to NSTRACT
    int NSTRSEG = 0;           // segments
    int NSTRTRIB = 0;          // most tributaries of one segment
    int STRDIVFLG = 0;         // > 0: diversion segments are read every period
    int STRICALC = 0;          // > 0: stages from the Manning depth; width, slope, roughness read
    float STRMANCONST = 0.0f;  // constant of the Manning formula
    int STRCBUNIT = 0;         // > 0 the leakage saved there; < 0 the reach table printed
    int STRQUNIT = 0;          // > 0 the flow out of every reach saved there

    // Locations in RX (STRRCHDAT, STRSEGQOUT) and IR (the others).
    std::int32_t STRRCHDAT = 1, STRSEGQOUT = 1;
    std::int32_t STRRCHLOC = 1, STRTRIBSEG = 1, STRDIVUP = 1, STRDIVSHORT = 1;

    // The diversions drawn from each segment, indexed once per period from
    // the active list and STRDIVUP: the slots (0-based) of the first reaches
    // of the diversions from segment P are divslot[divfirst[P-1] ..
    // divfirst[P]-1], in increasing diversion segment, then slot order.
    std::vector<std::int32_t> divfirst, divslot;
};

// The reach list as its readers see it, read-only: STRLIST (STRRCHDAT) and
// STRCELL (STRRCHLOC) of STRLISTDIM (NSTRSLOT) slots, NSTRACT active. With
// the package absent STRLISTDIM is 1, NSTRACT 0 and both spans are empty.
struct StreamReachList {
    std::span<const float> STRLIST;         // 11 reals per slot
    std::span<const std::int32_t> STRCELL;  // 5 integers per slot
    int STRLISTDIM = 1;
    int NSTRACT = 0;
    int STRPARBEG = 1;  // first slot of the parameter area
};
StreamReachList stream_reach_list(const Simulation& sim);

// --- phase routines ------------------------------------------------------------------

// Allocate phase, every pass: items 1 to 3 (comments, PARAMETER line, item
// 2), their echo and the reservation of the reach list and segment tables.
void GWF1STR6ALP(Simulation& sim);
// Every pass: the parameter definitions into the parameter area, echoed on
// the global file in the first pass.
void GWF1STR6RPPD(Simulation& sim, int IPASS);
// Start of every stress period: the reaches (read, reused or activated),
// widths, slopes and roughness, tributaries and diversions of the period.
void GWF1STR6RPSS(Simulation& sim);
// Every outer iteration: the routing with the current heads and the
// streambed terms of the cell equations.
void GWF1STR6FM(Simulation& sim);
// After every time step: the routing with the final heads, the budget term
// "  STREAM LEAKAGE", its cell-by-cell record, the "STREAM FLOW OUT " array
// and the reach table.
void GWF1STR6BD(Simulation& sim);

}  // namespace vld
