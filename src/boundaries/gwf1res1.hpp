// Reservoir package: reservoirs whose water surface rises and falls through
// each stress period and floods land as it rises. Each reservoir is a set of
// grid columns with a land-surface elevation each; a column whose land the
// stage stands above leaks through a reservoir bed of given vertical
// conductivity and thickness into one cell of the column (the top layer, a
// layer given per column, or the highest cell that is not inactive). The
// stage goes linearly in time from its value at the start to that at the end
// of every period. From the RES file, in fixed fields whatever the FREE
// option says; budget term " RESERV. LEAKAGE", always a full cell-by-cell
// record.
//
// Terms of the cell equations, per leaking column with bed conductance C,
// bed bottom BOT and stage HR: while the head is above BOT, HEADCOEF - C
// and RIGHTSIDE - C * HR (the leakage C * (HR - h) into the cell); at or
// below it, RIGHTSIDE - C * (HR - BOT). The budget term is that leakage,
// positive (IN) from a reservoir into the aquifer, negative (OUT) from the
// aquifer into it.
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;

// The settings, and the locations of the tables in IR and RX. The transport
// link file reads the tables after each step.
struct Gwf1Res1 {
    int NRESERV = 0;    // reservoirs (at least 1)
    int RESCBUNIT = 0;  // > 0 unit of the budget file; else no cell-by-cell output
    int RESOPT = 0;     // 1 top layer, 2 layer RESLAYER, 3 highest cell that is not inactive
    int RESPRTFLG = 0;  // > 0 stage, flooded area and volume printed every step
    int RESTABPTS = 0;  // stage increments of the printed stage-volume-area table
    struct Locations {
        // IR, NUMCOL x NUMROW each: reservoir of each column (0 none; above
        // NRESERV ignored), and the layer of its cell under option 2.
        std::int32_t RESCELL = 1, RESLAYER = 1;
        // RX, NUMCOL x NUMROW each: land surface; bed conductance (read as the
        // bed's vertical conductivity); bed bottom (read as the bed's
        // thickness). The conductance and bottom hold at reservoir columns.
        std::int32_t RESLAND = 1, RESBEDCOND = 1, RESBEDBOT = 1;
        // RX: stage of each reservoir at the end of the step (NRESERV), and the
        // start and end stages of the period in pairs (2 NRESERV).
        std::int32_t RESSTAGE = 1, RESSTAGESE = 1;
    } loc;
};

// Allocate phase of every pass: item 1, the tables reserved.
void GWF1RES1ALP(Simulation& sim);
// Stress-period phase: in period 1 the reservoir columns, their layers, land
// surface, bed conductivity and thickness and the stage-volume-area tables
// (a land surface that sends the table beyond single precision stops the
// run, naming its column); every period the start and end stages; PERLEN of
// the period rewritten as the sum of its step lengths.
void GWF1RES1RPS(Simulation& sim);
// Stage of every reservoir at the end of the step, printed when asked (a
// volume beyond single precision stops the run, naming the stages of item 7).
void GWF1RES1AD(Simulation& sim);
// Leakage of the flooded columns.
void GWF1RES1FM(Simulation& sim);
// Budget term " RESERV. LEAKAGE" and the cell-by-cell record.
void GWF1RES1BD(Simulation& sim);

// Adds the bed leakage of every flooded column of the step, as the budget
// term forms it, to the value of the cell that takes it (values: one per
// grid cell). The transport link file reads it after each step.
void reservoir_leakage(Simulation& sim, float* values);

}  // namespace vld
