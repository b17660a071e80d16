/*
 * Finds the time step that holds an observation by replaying the step lengths of the simulation.
 * It counts the steps before the reference period, then walks on from that period's start until
 * the offset d is reached. The steps passed, s, and the time passed since the reference period
 * began, e, must advance together, as the result is read from both.
 */
#include "global/utl6_obstime.hpp"

#include <string>

#include "platform/fixed_str.hpp"
#include "platform/int_power.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

void UOBSTI(Units& io, std::string_view OBSNAM, int out_unit, std::span<const std::int32_t> SSFLAG, int SIMCLASS,
            int NPER, std::span<const std::int32_t> NTSTEP, int IREFSP, int& step_count, std::span<const float> PERLEN,
            float& FRAC, float time_offset, float offset_multiplier, std::span<const float> TSMULT, int first_step_flag,
            float& OBSTIME) {
    // A negative NPER counts as no periods here; the IREFSP test below then fails for every value.
    const auto periods = static_cast<std::size_t>(NPER < 0 ? 0 : NPER);
    if (SSFLAG.size() < periods || NTSTEP.size() < periods || PERLEN.size() < periods || TSMULT.size() < periods) {
        stop_with_message(io, out_unit,
                          "THE STRESS-PERIOD TABLES HOLD FEWER THAN NPER = " + std::to_string(NPER) +
                              " PERIODS -- STOP EXECUTION (UOBSTI)");
    }
    if (IREFSP < 1 || IREFSP > NPER) {
        io.write(out_unit,
                 "(/,' REFERENCE STRESS PERIOD (IREFSP) WAS SPECIFIED AS ',I5,', BUT IT MUST BE',/,"
                 "' BETWEEN 1 AND NPER (OF THE DISCRETIZATION INPUT FILE)',/,' -- STOP EXECUTION (UOBSTI)')",
                 IREFSP);
        USTOP(" ");
    }
    // Tables of period p (1-based).
    auto perlen = [&](int p) { return PERLEN[static_cast<std::size_t>(p - 1)]; };
    auto ntstep = [&](int p) { return NTSTEP[static_cast<std::size_t>(p - 1)]; };
    auto tsmult = [&](int p) { return TSMULT[static_cast<std::size_t>(p - 1)]; };

    int s = 0;
    float T = 0.0f;
    for (int p = 1; p < IREFSP; ++p) {
        s += ntstep(p);
        T = T + perlen(p);
    }
    const float d = time_offset * offset_multiplier;
    T = T + d;
    OBSTIME = T;
    float e = 0.0f;

    for (int p = IREFSP; p <= NPER; ++p) {
        // The comparison is strict, so a period that ends exactly at d is stepped through, not
        // skipped.
        if (e + perlen(p) < d) {
            s += ntstep(p);
            e = e + perlen(p);
            continue;
        }
        float delta = perlen(p) / static_cast<float>(ntstep(p));
        // First term of a geometric series that sums to PERLEN: length 70, 3 steps and multiplier
        // 2 give -70 / -7 = 10, then 20 and 40. A multiplier of 1 would give 0 / 0, hence the
        // plain division above.
        if (tsmult(p) != 1.0f) delta = (1.0f - tsmult(p)) * perlen(p) / (1.0f - int_power(tsmult(p), ntstep(p)));
        for (int k = 1; k <= ntstep(p); ++k) {
            if (e + delta >= d) {
                if (SIMCLASS != 0 && SSFLAG[static_cast<std::size_t>(p - 1)] == 0) {
                    // With four steps of 25 and d = 60, the third step is reached with s = 2 and e
                    // = 50, so FRAC is 10 / 25 = 0.4. The steady branch would give step 3 and FRAC
                    // 0.
                    FRAC = (d - e) / delta;
                    if (s == 0 && first_step_flag == 1) {
                        s = 1;
                        FRAC = 0.0f;
                    }
                } else {
                    FRAC = 0.0f;
                    s += 1;
                }
                step_count = s;
                return;
            }
            e = e + delta;
            delta = delta * tsmult(p);
            s += 1;
        }
    }

    // Beyond the simulated time: within a millionth of the last period it is
    // the end of the simulation.
    if (d - e < perlen(NPER) * 1.0E-6f) {
        // Single-precision sums of the steps can end just short of d; for a last period of 1000 a
        // gap below about 0.001 is accepted, and s then counts the steps of the whole simulation.
        FRAC = 0.0f;
        step_count = s;
        return;
    }
    io.write(out_unit,
             "(/,' TIME SPECIFIED FOR OBSERVATION \"',A,'\" IS AFTER END OF SIMULATION',/,"
             "' -- STOP EXECUTION (UOBSTI)')",
             FixedStr<12>(OBSNAM));
    USTOP(" ");
}

}  // namespace vld
