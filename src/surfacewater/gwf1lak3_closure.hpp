// The closure of the lake stages of a transient time step: final stages and
// volumes with the heads of the step, dry and rewetting lakes, and the
// levelling of connected lakes over their sills. Used by the budget phase.
#pragma once

#include "surfacewater/gwf1lak3_tables.hpp"

namespace vld::lake {

// Runs after the budget phase's seepage pass, which has rebuilt the wetted
// areas, volumes, precipitation and evaporation volumes and conductance sums
// of every lake at the weighted stage, and the stream volumes of the step.
// PRINT is the lake tables' printing gate.
void close_transient_stages(Simulation& sim, const Tables& t, const Grid& g, bool print);

}  // namespace vld::lake
