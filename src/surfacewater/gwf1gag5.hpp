// Gage package (name-file type GAGE): time series of chosen stream reaches
// and lakes, each written to a text file of its own (two heading lines,
// then one row per time step).
//
// A stream gage sits at one reach of a segment of the streamflow-routing
// network, a lake gage at one lake of the lake package. The output type of
// a gage chooses its columns: stage and flow, depth, width and midpoint
// flow, streambed terms or diversion rates at a stream gage; stage and
// volume, the lake's budget terms or its stage and volume changes at a
// lake gage.
//
// The gage list lives in IR (four values per gage: segment or negated lake
// number, reach, unit, output type); the allocate phase reserves it.
#pragma once

#include <cstdint>
#include <vector>

namespace vld {

struct Simulation;

inline constexpr int GAGE_FIELDS = 4;  // values per gage in GAGELIST

struct Gwf1Gag5 {
    int NUMGAGE = 0;  // gages; 0 while the package is off
    struct Locations {
        std::int32_t GAGELIST = 1;  // IR 4 x NUMGAGE
        // One-element places reserved for the stream arrays (IR: a reach's
        // locations and a segment's diversion link) when streamflow routing
        // is off, and for the lake arrays (RX: volume, initial stage, a
        // concentration) when the lake package is off. Nothing reads them:
        // the gages of an absent package are never placed.
        std::int32_t RCHLOC = 1, DIVLINK = 1;
        std::int32_t LKVOLUME = 1, LKSTAGE0 = 1, LKCONC = 1;
    } loc;
    // Per gage (index gage - 1): whether the stream gage was placed on a
    // reach of the network in period 1 of the pass. Unplaced stream gages
    // get no heading lines and no rows.
    std::vector<std::uint8_t> placed;
};

// Define phase, every simulation: no gages, every location at the first
// element.
void GWF1GAG5DF(Simulation& sim);
// Allocate phase, every pass: the number of gages and the reservation of
// the gage list; the package turns itself off (GAGE unit 0) without
// streamflow routing and lakes, or without gages.
void GWF1GAG5ALP(Simulation& sim);
// Read-and-prepare phase, every pass: one line per gage, and the tables of
// stream and lake gages in the listing.
void GWF1GAG5RPP(Simulation& sim);
// Period 1 of every pass, after the lake input: each gage checked against
// the reaches and lakes, the heading lines of every gage file and the
// initial row of every lake gage.
void GWF1GAG5I(Simulation& sim);
// The rows of the step: the stream gages at the end of the streamflow-
// routing budget, the lake gages inside the lake budget. Each passes over
// the gages of the other kind.
void SGWF1GAG5SO(Simulation& sim);
void SGWF1GAG5LO(Simulation& sim);

}  // namespace vld
