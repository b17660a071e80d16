// Report of a solution that did not converge within the iteration limit.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace vld {

// The observation process's residual output of the present state
// (SOBS1BAS6OH), bound by the caller to the observation data and settings it
// writes: the observation names and values, weights, plot symbols, the
// output base name, the prior information and its counts. The observation
// process keeps those in its own struct, held by the simulation context, so the driver
// passes a closure over that struct, for example
//   [&](int out_unit, int IPRINT, int ITERPOS) { SOBS1BAS6OH(sim.io, sim.obs, out_unit, IPRINT, ITERPOS); }
// UNOCONV calls it with the output unit, the print control 2 and the
// estimation-iteration position -1 (so that nothing is recorded in the
// per-iteration tables). An empty function stands for an observation process
// that writes nothing.
using ObservationResidualOutput = std::function<void(int out_unit, int IPRINT, int ITERPOS)>;

// Reports a non-converged solution on out_unit (the listing file for heads, the
// global file for sensitivities) and on the error file IUERRF, and sets
// IFAIL to -1 when it is 0 (a positive IFAIL stays). ISENPOS is 0 for the
// heads, else the sensitivity position whose parameter is named through
// SENORDER, PARNAM and PARTYP (element 0 of each is entry 1). With
// observations but no parameter estimation (PROCMODE 0 or -1) a warning and
// the observation tables of the present state come first.
void UNOCONV(Units& io, int out_unit, int ISENPOS, int PROCMODE, int PERNUM, int STEPNUM, int PESITER, int& IFAIL,
             int IUERRF, std::span<const std::int32_t> SENORDER, std::span<const FixedStr<10>> PARNAM,
             std::span<const FixedStr<4>> PARTYP, const ObservationResidualOutput& SOBS1BAS6OH = {});

}  // namespace vld
