// Observation times: from a reference stress period and an offset to the
// time step and fraction at which the simulation produces the observation.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/units.hpp"

namespace vld {

// Converts the time of observation OBSNAM, given as offset time_offset x offset_multiplier
// from the start of reference period IREFSP, into step_count, the number of
// time steps of the whole simulation that end before it, and FRAC, the
// fraction of step step_count+1 at which it falls (FRAC 0: exactly the end of
// step step_count). OBSTIME receives the observation's time from the start of
// the simulation. The step lengths come from PERLEN, NTSTEP and TSMULT and
// are summed step by step in single precision, as the simulation advances.
// In steady-state periods, and in simulations of steady periods only, an
// observation is taken at the end of the step that holds it. first_step_flag is 0 for
// head observations and 1 for flow observations, which within the first
// step of the simulation are taken at its end. The tables are indexed by
// period from element 0 and must hold at least NPER periods. A reference
// period outside 1..NPER or a time after the end of the simulation is
// reported on out_unit and stops the run.
void UOBSTI(Units& io, std::string_view OBSNAM, int out_unit, std::span<const std::int32_t> SSFLAG, int SIMCLASS,
            int NPER, std::span<const std::int32_t> NTSTEP, int IREFSP, int& step_count, std::span<const float> PERLEN,
            float& FRAC, float time_offset, float offset_multiplier, std::span<const float> TSMULT, int first_step_flag,
            float& OBSTIME);

}  // namespace vld
