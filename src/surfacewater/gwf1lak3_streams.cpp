// Lake package: the stream segments of each lake. Streamflow routing keeps
// its links to lakes per segment (the lake a segment ends in, the lake it
// draws from); the lake's stage solution and budget sum the stream inflow
// and outflow of each lake over lists of its segments, built here once per
// stress period.
#include <algorithm>
#include <span>
#include <vector>

#include "platform/stop.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1lak3_tables.hpp"
#include "surfacewater/gwf1sfr1_tables.hpp"

namespace vld {

namespace {

// One table of the lakes' segments: per lake with segments, the lake number
// and its segments, a hundred to a line.
void print_segments(Simulation& sim, const lake::Mat<std::int32_t>& list, int count) {
    std::vector<std::int32_t> row;
    for (int L = 1; L <= sim.lak.NLAKES; ++L) {
        if (list(L, 1) == 0) continue;
        row.assign(1, L);
        for (int i = 1; i <= count && list(L, i) != 0; ++i) row.push_back(list(L, i));
        sim.io.write(sim.IULIST, "(5X,I5,14X,100I5:/(24X,100I5))", std::span<const std::int32_t>(row));
    }
}

}  // namespace

void GWF1LAK3SFR1RPS(Simulation& sim) {
    Gwf1Lak3& k = sim.lak;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const int NL = k.NLAKES, NSS = k.sfr.NSS;
    // The counts of each lake's segments in BUFF: entering at 2L - 1,
    // leaving at 2L.
    if (2 * static_cast<std::int64_t>(NL) > sim.NUMCELL) {
        io.print(out_unit, "***NLAKES too large for BUFF in Subroutine GWF1LAK3SFR1RPS***  STOP EXECUTION");
        USTOP(" ");
    }
    const lake::Tables t(sim);
    const SfrTables s(sim);
    float* BUFF = sim.BUFF();
    for (int L = 1; L <= NL; ++L)
        for (int i = 1; i <= NSS; ++i) t.LKINSEG(L, i) = t.LKOUTSEG(L, i) = 0;
    std::fill_n(BUFF, 2 * NL, 0.0f);
    k.MXLKINSEG = k.MXLKOUTSEG = 0;

    // The lake numbers are those of the streamflow-routing input, which
    // refuses lakes beyond NLAKES.
    for (int n = 1; n <= NSS; ++n) {
        if (s.SEGDEST[n - 1] < 0) {
            const int L = -s.SEGDEST[n - 1];
            float& count = BUFF[2 * L - 2];
            count += 1.0f;
            const int c = static_cast<int>(count);
            t.LKINSEG(L, c) = n;
            k.MXLKINSEG = std::max(k.MXLKINSEG, c);
        }
        if (s.link(divlink::SOURCE, n) < 0) {
            const int L = -s.link(divlink::SOURCE, n);
            float& count = BUFF[2 * L - 1];
            count += 1.0f;
            const int c = static_cast<int>(count);
            t.LKOUTSEG(L, c) = n;
            k.MXLKOUTSEG = std::max(k.MXLKOUTSEG, c);
        }
    }

    io.write(out_unit, "(6X,'LAKE ',4X,'INFLOWING STREAM SEGMENT')");
    print_segments(sim, t.LKINSEG, NSS);
    io.write(out_unit, "(/1X,'MAXIMUM NUMBER OF STREAMS INFLOWING TO A',' LAKE IS',I5,/)", k.MXLKINSEG);
    io.write(out_unit, "(6X,'LAKE ',4X,'OUTFLOWING STREAM',' SEGMENT')");
    print_segments(sim, t.LKOUTSEG, NSS);
    io.write(out_unit, "(/1X,'MAXIMUM NUMBER OF STREAMS OUTFLOWING',' FROM A LAKE IS',I5,/)", k.MXLKOUTSEG);
}

}  // namespace vld
