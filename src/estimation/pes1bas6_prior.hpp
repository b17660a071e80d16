// Prior information of the estimation process: the correlated prior (item 7
// of the PES file) and the prior-information equations (item 8), their
// residual tables, graph rows and statistics in the residual output.
#pragma once

#include <string_view>

namespace vld {

struct Simulation;
class Units;
struct Obs1Bas6;
struct ObservationArrays;
struct PriorInformation;
struct ResidualTotals;
struct GraphFiles;

// Item 7: names, prior values, plot symbols and the variance-covariance
// matrix; the weights and their square root.
void SPES1BAS6WR(Simulation& sim);
// Item 8: the prior-information equations.
void SPES1BAS6PI(Simulation& sim);
// The prior information of the simulation as the residual output and the
// residual analysis read it.
PriorInformation prior_information(Simulation& sim);

// The residuals of the prior equations (SPES1BAS6PE) and of the correlated
// prior (SPES1BAS6PC) in the residual output: tables on IULIST when
// IOUTFLG is 1, graph rows, the weighted-residual list after the
// observations (T.NRESUSED advances by MPR or IPR), the totals, runs and
// SSWRTOT; SSWRPI at ISSWRIT (1-based) when it is above 0.
void SPES1BAS6PE(Units& io, const Obs1Bas6& obs, ObservationArrays& a, const PriorInformation& prior, ResidualTotals& t,
                 float& SSWRTOT, const GraphFiles& g, int IULIST, int IOUTFLG, int ISSWRIT);
void SPES1BAS6PC(Units& io, const Obs1Bas6& obs, ObservationArrays& a, const PriorInformation& prior, ResidualTotals& t,
                 float& SSWRTOT, const GraphFiles& g, int IULIST, int IOUTFLG, int ISSWRIT);

}  // namespace vld
