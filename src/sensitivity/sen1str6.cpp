// Sensitivity terms of stream parameters.
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

namespace {
constexpr int STREAM_REALS = 11;  // reals per reach
constexpr int STREAM_INTS = 5;    // integers per reach: layer, row, column, segment, reach
}  // namespace

// The factor Cf comes from the parameter's own entry, while the levels and flows come from the
// active reach that matches it, so an entry with no matching reach adds nothing.
void SEN1STR6FM(const ParameterTables& par, int NSTREM, int MXSTRM, const float* STRM, const double* HNEW, int NUMCOL,
                int NUMROW, int /*NUMLAY*/, const std::int32_t* IBOUND, float* RIGHTSIDE, const std::int32_t* ISTRM,
                int SENPIDX) {
    // Taking the smaller count keeps the scan within the first MXSTRM records even if NSTREM is
    // larger.
    const int active = NSTREM < MXSTRM ? NSTREM : MXSTRM;
    for_each_active_instance_record(par, SENPIDX, MXSTRM, [&](int L) {
        const float* entry = STRM + static_cast<std::ptrdiff_t>(L - 1) * STREAM_REALS;
        const std::int32_t* ientry = ISTRM + static_cast<std::ptrdiff_t>(L - 1) * STREAM_INTS;
        // The active reach with the entry's segment and reach numbers.
        for (int n = 1; n <= active; ++n) {
            const std::int32_t* ireach = ISTRM + static_cast<std::ptrdiff_t>(n - 1) * STREAM_INTS;
            if (ireach[3] != ientry[3] || ireach[4] != ientry[4]) continue;
            const float* reach = STRM + static_cast<std::ptrdiff_t>(n - 1) * STREAM_REALS;
            const bool inflow = reach[9] > 0.0f;
            if (inflow || reach[10] < 0.0f) {
                const std::int64_t cell = cell_index(ListCell{ireach[0], ireach[1], ireach[2]}, NUMCOL, NUMROW);
                if (IBOUND[cell] > 0) {
                    const float h = static_cast<float>(HNEW[cell]);
                    const float Cf = entry[2], Rb = reach[3];
                    // For an inflow reach with reach[1] = 10, Rb = 7 and Cf = 2, a head of 8 gives
                    // (10 - 8) * 2 = 4. A head of 6 gives (10 - 7) * 2 = 6, because at or under Rb
                    // the head no longer enters the term.
                    const float t = h <= Rb ? ((inflow ? reach[1] : reach[4]) - Rb) * Cf : (reach[1] - h) * Cf;
                    RIGHTSIDE[cell] -= t;
                }
            }
            // The first match ends the search even when it added nothing, so a later reach with
            // the same numbers is not used.
            break;
        }
    });
}

void SEN1STR6FM(Simulation& sim) {
    const StreamReachList r = stream_reach_list(sim);
    SEN1STR6FM(sim.par, r.NSTRACT, r.STRLISTDIM, r.STRLIST.data(), sim.HNEW(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sim.IBOUND(), sim.RIGHTSIDE(), r.STRCELL.data(), sim.drv.SENPIDX);
}

}  // namespace vld
