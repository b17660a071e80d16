// Segmented evapotranspiration package: the evapotranspiration of one cell
// of every vertical column (the top layer or a layer given per column), with
// a rate that follows a piecewise-linear function of the depth of the head
// below the ET surface: NETSSEG segments through the points (0, 1), the
// inner points (PXDP, PETM) of the column in index order and (1, 0), the
// depths as proportions of the extinction depth and the rates of the maximum
// rate. From the ETS file, the maximum rate as an array each period or built
// from array parameters of type "ETS".
//
// Terms of the cell equations, per column with maximum rate C, ET surface S
// and extinction depth X: with the head at or above S, RIGHTSIDE + C; with
// the depth D = S - h between 0 and X, the segment of the rate function
// that holds D gives a withdrawal linear in h, whose slope (negative) is
// added to HEADCOEF and whose value at h = 0 to RIGHTSIDE; nothing at or
// below S - X.
// Budget term "     ET SEGMENTS": the withdrawal, always OUT of the aquifer.
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;

struct Gwf1Ets1 {
    int ETSOPT = 0;    // 1 top layer, 2 layer given by IETS
    int IUETSCB = 0;   // > 0 unit of the budget file; 0 or less no cell-by-cell output
    int NETSPAR = 0;   // segmented-evapotranspiration parameters
    int ETSPRCD = 20;  // print code of the rate array built from parameters
    int NETSSEG = 1;   // segments of the rate function, at least 1 (ETSNSEG)
    int NETSPNT = 1;   // planes of PXDP and PETM as dimensioned: NETSSEG - 1, or 1 with one segment
    // RX: ETSR, ETSX, ETSS of NUMCOL x NUMROW each, then with two or more
    // segments PXDP and PETM of NUMCOL x NUMROW x (NETSSEG - 1) each (column
    // fastest, then row, then inner point); with one segment both are 1 and
    // never used.
    struct Locations {
        std::int32_t ETSR = 1;  // maximum rate of each column as a volume per time (rate x cell area)
        std::int32_t ETSX = 1;  // extinction depth
        std::int32_t ETSS = 1;  // ET surface elevation
        std::int32_t PXDP = 1;  // depth of inner point k as a proportion of the extinction depth
        std::int32_t PETM = 1;  // rate at inner point k as a proportion of the maximum rate
        std::int32_t IETS = 1;  // IR: layer of the ET cell under option 2
    } loc;
    // Whether each array has been read in this pass, so that a period may reuse it.
    bool etss_read = false, etsr_read = false, etsx_read = false, iets_read = false, segments_read = false;
};

void GWF1ETS1ALP(Simulation& sim);
void GWF1ETS1RPPD(Simulation& sim, int IPASS);
void GWF1ETS1RPSS(Simulation& sim);
void GWF1ETS1FM(Simulation& sim);
// Budget term "     ET SEGMENTS" (outflow only) and the cell-by-cell output.
void GWF1ETS1BD(Simulation& sim);

}  // namespace vld
