// Evapotranspiration package: withdraws water from one cell of every
// vertical column (the top layer, a layer given per column, or the highest
// cell that is not inactive): the maximum rate while the head is at or above
// the ET surface, nothing once it has fallen to the extinction depth below
// it, linear in the head between; from the EVT file, the maximum rate as an
// array each period or built from array parameters of type "EVT".
//
// Terms of the cell equations, per column with maximum rate C (a volume per
// time), ET surface S and extinction depth X: with the head h at or above
// S, RIGHTSIDE + C (the whole rate withdrawn); with h between S - X and S,
// HEADCOEF - C / X and RIGHTSIDE + C - C * S / X (the rate C * (h - S + X) / X
// withdrawn); nothing below S - X. Budget term "              ET": the
// withdrawal, always OUT of the aquifer.
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;

struct Gwf1Evt6 {
    int EVTOPT = 0;    // 1 top layer, 2 layer given by IEVT, 3 highest cell that is not inactive
    int IUEVTCB = 0;   // > 0 unit of the budget file; 0 or less no cell-by-cell output
    int NEVTPAR = 0;   // evapotranspiration parameters
    int EVTPRCD = 20;  // print code of the rate array built from parameters
    // RX: NUMCOL x NUMROW each, in this order.
    struct Locations {
        std::int32_t EVTR = 1;  // maximum rate of each column as a volume per time (rate x cell area)
        std::int32_t EXDP = 1;  // extinction depth
        std::int32_t SURF = 1;  // ET surface elevation
        std::int32_t IEVT = 1;  // IR: layer of the ET cell (option 2 as read, option 3 as the last budget used)
    } loc;
    // Whether each array has been read in this pass, so that a period may reuse it.
    bool surf_read = false, evtr_read = false, exdp_read = false, ievt_read = false;
};

void GWF1EVT6ALP(Simulation& sim);
void GWF1EVT6RPPD(Simulation& sim, int IPASS);
void GWF1EVT6RPSS(Simulation& sim);
void GWF1EVT6FM(Simulation& sim);
// Budget term "              ET" (outflow only) and the cell-by-cell output
// (full record, or a compact record of layer 1 or with the layer indicator).
void GWF1EVT6BD(Simulation& sim);

}  // namespace vld
