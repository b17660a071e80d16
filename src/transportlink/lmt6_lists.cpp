// List records of the point-like stress packages on the transport link file:
// one entry for every entry of the package's current list, with flow 0 in a
// cell that is not active, so that the count always equals the list's.
#include <algorithm>
#include <cstdint>
#include <string>

#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1drt1.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1mnw1.hpp"
#include "boundaries/gwf1mnw1_text.hpp"
#include "boundaries/gwf1res1.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/gwf1wel6.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1str6.hpp"
#include "transportlink/lmt6_records.hpp"
#include "transportlink/lmt6_writers.hpp"

namespace vld {

namespace {

// The four-value record of a list package: flow(rec, cell) gives the flow of
// an entry in an active cell.
template <class Flow>
void list_record(Simulation& sim, const ListPackage& p, const char* label, Flow&& flow) {
    LinkRecords out(sim);
    out.list_header(link_clock(sim), label, p.NACT > 0 ? p.NACT : 0);
    for_each_current_entry(sim, p, [&](const float* rec, const ListCell& c, std::int64_t cell, bool active) {
        out.entry(c.K, c.I, c.J, active ? flow(rec, cell) : 0.0f);
    });
    out.finish();
}

}  // namespace

void LMT6WEL6(Simulation& sim) {
    list_record(sim, sim.wel.list, "WEL", [](const float* rec, std::int64_t) { return list_field(rec, wellist::Q); });
}

// The head-dependent packages write the flow their budget phase prints and
// saves, from the package's own function of one entry.

void LMT6DRN6(Simulation& sim) {
    const double* HNEW = sim.HNEW();
    list_record(sim, sim.drn.list, "DRN",
                [HNEW](const float* rec, std::int64_t cell) { return drain_entry_flow(rec, HNEW[cell]).Q; });
}

void LMT6RIV6(Simulation& sim) {
    const double* HNEW = sim.HNEW();
    list_record(sim, sim.riv.list, "RIV",
                [HNEW](const float* rec, std::int64_t cell) { return river_reach_flow(rec, HNEW[cell]).Q; });
}

void LMT6GHB6(Simulation& sim) {
    const double* HNEW = sim.HNEW();
    list_record(sim, sim.ghb.list, "GHB",
                [HNEW](const float* rec, std::int64_t cell) { return general_head_entry_flow(rec, HNEW[cell]).Q; });
}

void LMT6FHB1(Simulation& sim) {
    const Gwf1Fhb1& f = sim.fhb;
    const std::int32_t* FHBFLST = sim.IR.ptr(f.FHBFLST);
    const float* FHBFCUR = sim.RX.ptr(f.FHBFCUR);
    const std::int32_t* IBOUND = sim.IBOUND();
    LinkRecords out(sim);
    out.list_header(link_clock(sim), "FHB", f.NFHBFLW);
    for (int L = 1; L <= f.NFHBFLW; ++L) {
        const std::int32_t* cell = FHBFLST + 4 * (L - 1);
        const int K = cell[0], I = cell[1], J = cell[2];
        const bool active = IBOUND[sim.cell(J, I, K)] > 0;
        out.entry(K, I, J, active ? FHBFCUR[static_cast<std::ptrdiff_t>(L - 1) * f.current_flow_len] : 0.0f);
    }
    out.finish();
}

void LMT6STR6(Simulation& sim) {
    const StreamReachList s = stream_reach_list(sim);
    const std::int32_t* IBOUND = sim.IBOUND();
    LinkRecords out(sim);
    out.list_header(link_clock(sim), sim.drv.LINKHDRFLG == 1 ? "STR" : "RIV", s.NSTRACT);
    for (int L = 1; L <= s.NSTRACT; ++L) {
        const std::int32_t* loc = s.STRCELL.data() + 5 * static_cast<std::ptrdiff_t>(L - 1);
        const int K = loc[0], I = loc[1], J = loc[2];
        const bool active = IBOUND[sim.cell(J, I, K)] > 0;
        out.entry(K, I, J, active ? s.STRLIST[11 * static_cast<std::size_t>(L - 1) + 10] : 0.0f);
    }
    out.finish();
}

void LMT6RES1(Simulation& sim) {
    float* BUFF = sim.BUFF();
    std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
    reservoir_leakage(sim, BUFF);
    int count = 0;
    for (std::int64_t n = 0; n < sim.NUMCELL; ++n) {
        if (BUFF[n] != 0.0f) ++count;
    }
    LinkRecords out(sim);
    out.list_header(link_clock(sim), "RES", count);
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMROW) * sim.NUMCOL;
    for (std::int64_t n = 0; count > 0 && n < sim.NUMCELL; ++n) {
        if (BUFF[n] == 0.0f) continue;
        const int K = static_cast<int>(n / NRC) + 1;
        const int I = static_cast<int>((n % NRC) / sim.NUMCOL) + 1;
        const int J = static_cast<int>(n % sim.NUMCOL) + 1;
        out.entry(K, I, J, BUFF[n]);
    }
    out.finish();
}

void LMT6DRT1(Simulation& sim) {
    const ListPackage& p = sim.drt.list;
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    const bool returns = p.NEXTRA > 0;
    const auto has_recipient = [returns](const float* rec) { return returns && recipient_cell(rec).K > 0; };
    // The count of the entries with a recipient, taken from the list itself
    // so that the header always matches the entries that follow it.
    int recipients = 0;
    for_each_current_entry(sim, p, [&](const float* rec, const ListCell&, std::int64_t, bool) {
        if (has_recipient(rec)) ++recipients;
    });
    LinkRecords out(sim);
    out.list_header(link_clock(sim), "DRT", (p.NACT > 0 ? p.NACT : 0) + recipients);
    const int NRC = sim.NUMROW * sim.NUMCOL;
    for_each_current_entry(sim, p, [&](const float* rec, const ListCell& c, std::int64_t cell, bool active) {
        float drained = 0.0f, returned = 0.0f;
        const double h = HNEW[cell];
        if (active && h > list_field(rec, drtlist::ELEVATION)) {
            const EntryFlow f = drain_return_entry_flow(rec, h);
            drained = f.Q;
            // Only an active recipient takes the returned water, as in the
            // package's own equations and budget; elsewhere it is written as 0.
            if (has_recipient(rec) && IBOUND[cell_index(sim, recipient_cell(rec))] > 0) {
                returned = drain_return_share(rec, f);
            }
        }
        out.entry(c.K, c.I, c.J, drained, 0, 0.0f);
        if (has_recipient(rec)) {
            const int drain_cell = (c.K - 1) * NRC + (c.I - 1) * sim.NUMCOL + c.J;
            const ListCell r = recipient_cell(rec);
            out.entry(r.K, r.I, r.J, returned, drain_cell, 0.0f);
        }
    });
    out.finish();
}

void LMT6MNW1(Simulation& sim, int nodes, const float* node_table) {
    constexpr int NODE_VALUES = MNW_FIELDS;
    const std::int32_t* IBOUND = sim.IBOUND();
    const int NRC = sim.NUMROW * sim.NUMCOL;
    LinkRecords out(sim);
    out.list_header(link_clock(sim), "MNW", nodes > 0 ? nodes : 0);
    int well_end = 0;  // position of the last node of the multi-node well being written
    for (int m = 1; m <= nodes; ++m) {
        const float* node = node_table + static_cast<std::ptrdiff_t>(m - 1) * NODE_VALUES;
        const int n = IFRL(node[0]);
        if (n < 1 || n > sim.NUMCELL) {
            const std::string msg = "MULTI-NODE WELL NODE " + std::to_string(m) + " HAS CELL NUMBER " +
                                    std::to_string(n) + " OUTSIDE THE GRID -- STOP EXECUTION (LMT6MNW1)";
            sim.io.write(sim.IULIST, "(/,1X,A)", msg);
            USTOP(msg);
        }
        const int K = (n - 1) / NRC + 1;
        const int I = ((n - 1) % NRC) / sim.NUMCOL + 1;
        const int J = (n - 1) % sim.NUMCOL + 1;
        // The first node of a multi-node well is marked by value 8 and holds
        // the position of the well's last node in value 7. Every node from
        // there to that last one belongs to the one well and carries its
        // group, the position of the last node, so that a reader mixing the
        // water of a group mixes the whole well; a single node keeps its own
        // position.
        if (node[7] > 1.0E30f && node[6] < 1.0E30f) well_end = IFRL(node[6]);
        const int group = m <= well_end ? well_end : m;
        const float Q = IBOUND[n - 1] < 1 ? 0.0f : node[16];
        out.entry(K, I, J, Q, group, 0.0f);
    }
    out.finish();
}

}  // namespace vld
