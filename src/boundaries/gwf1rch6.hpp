// Recharge package: a volumetric recharge rate for every vertical column,
// applied to one receiving cell of the column (the top layer, a layer given
// per column, or the highest cell that is not inactive); from the RCH file,
// as an array each period or built from array parameters of type "RCH".
//
// Terms of the cell equations, per column: RIGHTSIDE - the volumetric rate
// of its receiving cell. Budget term "        RECHARGE": the rate, positive
// (IN) into the aquifer, negative (OUT) out of it.
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;

struct Gwf1Rch6 {
    int NRCHOP = 0;     // 1 top layer, 2 layer given by IRCH, 3 highest cell that is not inactive
    int RCHCBUNIT = 0;  // > 0 unit of the budget file; 0 or less no cell-by-cell output
    int NRCHPAR = 0;    // recharge parameters
    int RCHPRINT = 0;   // print code of the array built from parameters
    struct Locations {
        std::int32_t RECH = 1;  // RX: NUMCOL x NUMROW volumetric rates (flux x cell area)
        std::int32_t IRCH = 1;  // IR: NUMCOL x NUMROW layers of the receiving cells
    } loc;
    // Whether RECH and IRCH have been read in this pass, so that a period
    // may reuse them.
    bool rech_read = false;
    bool irch_read = false;
};

void GWF1RCH6ALP(Simulation& sim);
void GWF1RCH6RPPD(Simulation& sim, int IPASS);
void GWF1RCH6RPSS(Simulation& sim);
void GWF1RCH6FM(Simulation& sim);
// Budget term "        RECHARGE" and the cell-by-cell output (full record,
// or a compact layer-indicator record).
void GWF1RCH6BD(Simulation& sim);

}  // namespace vld
