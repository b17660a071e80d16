// Subsidence package: budget and output.
#include <algorithm>
#include <cstdint>
#include <span>

#include "boundaries/gwf1sub1.hpp"
#include "boundaries/gwf1sub1_strings.hpp"
#include "boundaries/interbed_storage.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"

namespace vld {

using namespace sub;

namespace {

// Names both the saved record and the term of the volumetric budget, so the two carry the same
// text; padded by its own wording to 16 characters, as is the delay label.
constexpr const char* NO_DELAY_LABEL = "INST. IB STORAGE";
constexpr const char* DELAY_LABEL = "DELAY IB STORAGE";

}  // namespace

// Needs the string heads the last formulation left in DLYHEAD. Call it once per time step and
// before GWF1SUB1OT: compaction and the cumulative volumes are added to, and the old heads are
// overwritten at the end, so the step's release cannot be recomputed afterwards.
void GWF1SUB1BD(Simulation& sim) {
    Gwf1Sub1& p = sim.sub;
    Units& io = sim.io;
    const std::int64_t ncl = layer_cells(sim);
    // In a steady period the release loops are skipped, but both terms are still recorded, with
    // zero flows.
    const bool transient = sim.SSFLAG[sim.PERNUM] == 0;
    // Full records, whatever form output control asks for.
    const bool save = sim.ICBCFL != 0 && p.SUBCBUNIT > 0;
    const float RDT = 1.0f / sim.DELT;
    float* BUFF = sim.BUFF();

    if (p.NSYSNODLY > 0) {
        if (save) std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
        float QIN = 0.0f, QOUT = 0.0f;
        if (transient)
            for (int s = 1; s <= p.NSYSNODLY; ++s)
                interbed_block_budget(sim, no_delay_block(p, s, ncl), RDT, save, QIN, QOUT,
                                      InterbedArithmetic::extended);
        if (save)
            UBUDSV(io, sim.STEPNUM, sim.PERNUM, NO_DELAY_LABEL, p.SUBCBUNIT, BUFF, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
                   sim.IULIST);
        add_interbed_volume_term(sim, NO_DELAY_LABEL, QIN, QOUT, RDT);
        // Lowered only after the flows are computed, so that the step's storage terms are split at
        // the critical heads that held while it was solved.
        for (int s = 1; s <= p.NSYSNODLY; ++s) interbed_block_lower_critical_heads(sim, no_delay_block(p, s, ncl));
    }

    if (p.NSYSDLY > 0) {
        if (save) std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
        float QIN = 0.0f, QOUT = 0.0f;
        if (transient) {
            const std::int32_t* IBOUND = sim.IBOUND();
            const float* DELR = sim.DELR();
            const float* DELC = sim.DELC();
            const int n = p.NN;
            // The volumes released by the beds of each cell and the
            // compaction they leave; what they release crosses their faces
            // into the aquifer.
            DelayStrings walk(p, ncl);
            // Systems are walked in ascending order because the strings lie back to back in
            // DLYHEAD in that order, with no stored index to a system's first node used here.
            for (int s = 1; s <= p.NSYSDLY; ++s) {
                // Volume released and boundary flow rate of this system alone; QIN and QOUT run on
                // over all delay systems.
                float STO = 0.0f, BND = 0.0f;
                const std::int64_t off = static_cast<std::int64_t>(p.SYSLAYD[s - 1] - 1) * ncl;
                walk.system(s, [&](std::int64_t j, std::int64_t node) {
                    const std::int64_t g = off + j;
                    // Cells without a variable head release nothing and gain no compaction;
                    // GWF1SUB1FM leaves them out by the same test. Their strings still occupy
                    // nodes.
                    if (IBOUND[g] <= 0) return;
                    const std::int64_t sj = static_cast<std::int64_t>(s - 1) * ncl + j;
                    // Three values per zone, zones counted from 1: zone 2 starts at element 3. The
                    // conductivity in prop[0] plays no part in the release.
                    const float* prop = p.ZONEPROP.data() + 3 * (p.MATZONE[sj] - 1);
                    const float SE = prop[1], SV = prop[2];
                    const float dz = p.DZ[sj], rnb = p.RNB[sj];
                    const float* h = p.DLYHEAD.data() + node;
                    const float* ho = p.DLYHEADOLD.data() + node;
                    const float* pc = p.DLYPCHEAD.data() + node;
                    float sum = 0.0f;
                    for (int i = 0; i < n; ++i) {
                        // The last node lies on the centre plane and stands for half a slice only,
                        // hence the flag. Node order and operations follow those of GWF1SUB1FM, so
                        // the rate booked here matches the flow put into the cell equation.
                        const float v = node_release(h[i], ho[i], pc[i], SE, SV, dz, rnb, i == n - 1);
                        sum = sum + v;
                        // A release (v positive) adds compaction; water taken up (v negative)
                        // reduces it again. RNB already enters v, so this is the compaction of all
                        // the cell's beds together.
                        p.DLYCOMP[sj] = p.DLYCOMP[sj] + v;
                    }
                    // With NUMCOL = 10, cell j = 23 lies in column index 3 and row index 2.
                    const float VOL = sum * (DELR[j % sim.NUMCOL] * DELC[j / sim.NUMCOL]);
                    STO = STO + VOL;
                    const float R = VOL * RDT;
                    // Added, not assigned, since several systems may lie in the same layer and
                    // share the cell.
                    if (save) BUFF[g] = BUFF[g] + R;
                    // Opposite sign to the storage change: what the beds release leaves them
                    // through their faces, so the two cancel up to rounding in the budget table.
                    BND = BND - R;
                    if (R > 0.0f)
                        QIN = QIN + R;
                    else
                        QOUT = QOUT - R;
                });
                // Four values per system: the first two accumulate over the simulation, the last
                // two are replaced each transient step. With DELT = 2 and 10 volume units
                // released, the cumulative values change by 10 and -10 and the rates become 5 and
                // -5.
                float* budget = p.DLYBUDGET.data() + 4 * (s - 1);
                budget[0] = budget[0] + STO;
                budget[1] = budget[1] + BND * sim.DELT;
                budget[2] = STO * RDT;
                budget[3] = BND;
            }
        }
        if (save)
            UBUDSV(io, sim.STEPNUM, sim.PERNUM, DELAY_LABEL, p.SUBCBUNIT, BUFF, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
                   sim.IULIST);
        add_budget_term(sim, DELAY_LABEL, QIN, QOUT);
        // The node heads at the end of the step start the next; the
        // preconsolidation heads follow the lowest reached.
        for (std::int32_t i = 0; i < p.NDNODES; ++i) {
            // This must follow the release loop, which still needs the old heads and critical
            // heads. A critical head only ever falls here; a recovering node keeps its lowest.
            if (p.DLYHEAD[i] < p.DLYPCHEAD[i]) p.DLYPCHEAD[i] = p.DLYHEAD[i];
            p.DLYHEADOLD[i] = p.DLYHEAD[i];
        }
    }
}

// --- output -----------------------------------------------------------------------------------

namespace {

// Flags of the outputs (1 to 6): print flag 2k - 1, save flag 2k.
struct StepFlags {
    // Points at the 13 flags of one step; null makes each flag read as unset.
    const std::uint8_t* f = nullptr;
    bool operator()(int m) const { return f != nullptr && f[m - 1] != 0; }
};

// FIELD is the number stored in the layer position of the record: a model layer in some calls, a
// system number in others.
void save_layer(Simulation& sim, const float* values, const char* label, int field, int unit) {
    ULASAV(sim.io, values, label, sim.STEPNUM, sim.PERNUM, sim.TPER, sim.TSIM, sim.NUMCOL, sim.NUMROW, field, unit);
}

void delay_budget_table(Simulation& sim) {
    Units& io = sim.io;
    const Gwf1Sub1& p = sim.sub;
    const int out_unit = sim.IULIST;
    io.write(out_unit,
             "(/,31X,'VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS',/,42X,'AT END OF TIME STEP',I3,' IN ',"
             "'STRESS PERIOD',I3,/,/,"
             "'          |   C U M U L A T I V E   ','V O L U M E S   L**3           | R A T E S   F O R  T H I S',"
             "'  T I M E  S T E P   L**3/T  |',/,"
             "'   SYSTEM |    CHANGE IN','     BOUNDARY                    PERCENT   |    CHANGE IN  ',"
             "'   BOUNDARY                    PERCENT   |',/,"
             "'   NUMBER | ','    STORAGE        FLOW           SUM      DISCREPANCY |   ',"
             "'  STORAGE        FLOW           SUM      DISCREPANCY |',/,2X,8('-'),'|',56('-'),'|',56('-'),'|')",
             sim.STEPNUM, sim.PERNUM);
    float T1 = 0.0f, T2 = 0.0f, T3 = 0.0f, T4 = 0.0f;
    for (int s = 1; s <= p.NSYSDLY; ++s) {
        const float* b = p.DLYBUDGET.data() + 4 * (s - 1);
        const float SUM1 = b[0] + b[1];
        const float SUM2 = b[2] + b[3];
        // The discrepancy is relative to the storage change: a change of 200 with a boundary flow
        // of -199 leaves 1, or 0.5 percent. A zero change prints 0 instead of dividing by zero.
        const float P1 = b[0] != 0.0f ? SUM1 * 100.0f / b[0] : 0.0f;
        const float P2 = b[2] != 0.0f ? SUM2 * 100.0f / b[2] : 0.0f;
        io.write(out_unit, "(I7,8G15.5)", s, b[0], b[1], SUM1, P1, b[2], b[3], SUM2, P2);
        T1 = T1 + b[0];
        T2 = T2 + b[1];
        T3 = T3 + b[2];
        T4 = T4 + b[3];
    }
    // With a single system the totals would only repeat its line.
    if (p.NSYSDLY <= 1) return;
    const float S1 = T1 + T2, S2 = T3 + T4;
    const float P1 = T1 != 0.0f ? S1 * 100.0f / T1 : 0.0f;
    const float P2 = T3 != 0.0f ? S2 * 100.0f / T3 : 0.0f;
    io.write(out_unit, "(2X,8('-'),'|',56('-'),'|',56('-'),'|',/,' TOTALS:',8G15.5)", T1, T2, S1, P1, T3, T4, S2, P2);
}

}  // namespace

// Runs after GWF1SUB1BD, whose compaction, critical heads and delay budget it reports. BUFF is
// scratch that each section refills, so nothing in it survives from one section to the next.
void GWF1SUB1OT(Simulation& sim) {
    Gwf1Sub1& p = sim.sub;
    Units& io = sim.io;
    const std::int64_t ncl = layer_cells(sim);
    const int out_unit = sim.IULIST;
    float* BUFF = sim.BUFF();

    // The flags of the step; a step beyond those the periods announce has none.
    StepFlags flag;
    // Steps are counted through the whole simulation: with periods of 5 and 3 steps, step 2 of
    // period 2 is step 7, and its flags start at element 78.
    const std::int64_t column = static_cast<std::int64_t>(p.STEPOFFSET[sim.PERNUM - 1]) + sim.STEPNUM;
    if (column >= 1 && column <= p.NSTEPTOT) flag.f = p.SUBOCFLAG.data() + 13 * (column - 1);
    // The table appears at the last step of each transient period even without flag 13.
    const bool budget = sim.SSFLAG[sim.PERNUM] == 0 && (sim.STEPNUM == sim.NTSTEP[sim.PERNUM] || flag(13));

    // Subsidence: the compaction of every system summed, in layer 1 of BUFF.
    if (flag(1) || flag(2)) {
        std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
        for (int s = 1; s <= p.NSYSNODLY; ++s) {
            const float* c = block(p.COMPND, s, ncl);
            for (std::int64_t j = 0; j < ncl; ++j) BUFF[j] = BUFF[j] + c[j];
        }
        for (int s = 1; s <= p.NSYSDLY; ++s) {
            const float* c = block(p.DLYCOMP, s, ncl);
            for (std::int64_t j = 0; j < ncl; ++j) BUFF[j] = BUFF[j] + c[j];
        }
        if (flag(1)) print_layer_by_code(sim, BUFF, "      SUBSIDENCE", 1, p.SUBPRFMT[1]);
        if (flag(2)) save_layer(sim, BUFF, "      SUBSIDENCE", 1, p.SUBSVUNIT[1]);
    }

    // Compaction of each system: printed under its layer, saved under its number.
    if (flag(5) || flag(6)) {
        auto each_system = [&](std::vector<float>& comp, int count, const std::vector<std::int32_t>& layers, bool delay,
                               const char* label) {
            for (int s = 1; s <= count; ++s) {
                const float* c = block(comp, s, ncl);
                if (flag(5)) {
                    system_line(sim, s, delay);
                    print_layer_by_code(sim, c, label, layers[s - 1], p.SUBPRFMT[3]);
                }
                if (flag(6)) save_layer(sim, c, label, s, p.SUBSVUNIT[3]);
            }
        };
        // Both kinds number their systems from 1 and save to the same unit, so the label is what
        // tells their records apart.
        each_system(p.COMPND, p.NSYSNODLY, p.SYSLAYND, false, "NDSYS COMPACTION");
        each_system(p.DLYCOMP, p.NSYSDLY, p.SYSLAYD, true, " DSYS COMPACTION");
    }

    // Compaction by layer, and the vertical displacement of every layer: the
    // compaction of that layer and of all below it.
    if (flag(3) || flag(4) || flag(7) || flag(8)) {
        // Marks the layers that receive compaction, so that layers without interbeds are left out
        // of the compaction output.
        std::fill(p.LAYHASIB.begin(), p.LAYHASIB.end(), std::uint8_t{0});
        std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
        auto add = [&](const std::vector<float>& comp, int s, int K) {
            const float* c = comp.data() + static_cast<std::int64_t>(s - 1) * ncl;
            float* b = BUFF + static_cast<std::int64_t>(K - 1) * ncl;
            for (std::int64_t j = 0; j < ncl; ++j) b[j] = b[j] + c[j];
            p.LAYHASIB[K - 1] = 1;
        };
        for (int s = 1; s <= p.NSYSNODLY; ++s) add(p.COMPND, s, p.SYSLAYND[s - 1]);
        for (int s = 1; s <= p.NSYSDLY; ++s) add(p.DLYCOMP, s, p.SYSLAYD[s - 1]);
        // Must finish before the displacement sums below, which overwrite the layer compactions in
        // place.
        for (int K = 1; K <= sim.NUMLAY; ++K) {
            if (!p.LAYHASIB[K - 1]) continue;
            const float* b = BUFF + static_cast<std::int64_t>(K - 1) * ncl;
            if (flag(3)) print_layer_by_code(sim, b, "LAYER COMPACTION", K, p.SUBPRFMT[2]);
            if (flag(4)) save_layer(sim, b, "LAYER COMPACTION", K, p.SUBSVUNIT[2]);
        }
        if (flag(7) || flag(8)) {
            // Goes upwards from the last layer but one, so the layer below already holds the sum
            // of everything beneath it. Compactions of 1, 2 and 3 from top to bottom become
            // displacements of 6, 5 and 3.
            for (int K = sim.NUMLAY - 1; K >= 1; --K) {
                float* b = BUFF + static_cast<std::int64_t>(K - 1) * ncl;
                const float* below = b + ncl;
                for (std::int64_t j = 0; j < ncl; ++j) b[j] = b[j] + below[j];
            }
            // Layers without interbeds are included, since they move with the compaction beneath
            // them.
            for (int K = 1; K <= sim.NUMLAY; ++K) {
                const float* b = BUFF + static_cast<std::int64_t>(K - 1) * ncl;
                if (flag(7)) print_layer_by_code(sim, b, "  Z DISPLACEMENT", K, p.SUBPRFMT[4]);
                if (flag(8)) save_layer(sim, b, "  Z DISPLACEMENT", K, p.SUBSVUNIT[4]);
            }
        }
    }

    // Critical heads of the no-delay systems, one array per layer: that of
    // the layer's first system.
    if ((flag(9) || flag(10)) && p.NSYSNODLY > 0) {
        // Here the marks have the opposite sense: 1 means the layer's critical heads are still to
        // be written.
        std::fill(p.LAYHASIB.begin(), p.LAYHASIB.end(), std::uint8_t{1});
        for (int s = 1; s <= p.NSYSNODLY; ++s) {
            const int L = p.SYSLAYND[s - 1];
            if (!p.LAYHASIB[L - 1]) continue;
            int count = 0;
            // Starting at s misses none, as an earlier system in this layer would have cleared its
            // mark. With systems in layers 2, 3 and 2, the first pass lists 1 and 3, the second
            // lists 2, and the third is skipped.
            for (int k = s; k <= p.NSYSNODLY; ++k)
                if (p.SYSLAYND[k - 1] == L) p.SYSLIST[count++] = k;
            p.LAYHASIB[L - 1] = 0;
            const float* pc = block(p.PCHEADND, s, ncl);
            if (flag(9)) {
                io.write(out_unit, "(/,1X,' SYSTEM OR SYSTEMS OF NO-DELAY BEDS:',20I3)",
                         std::span<const std::int32_t>(p.SYSLIST.data(), static_cast<std::size_t>(count)));
                print_layer_by_code(sim, pc, "ND CRITICAL HEAD", L, p.SUBPRFMT[5]);
            }
            if (flag(10)) save_layer(sim, pc, "ND CRITICAL HEAD", L, p.SUBSVUNIT[5]);
        }
    }

    // Critical heads of the delay systems: those of the centre node of each string.
    if ((flag(11) || flag(12)) && p.NSYSDLY > 0) {
        DelayStrings walk(p, ncl);
        for (int s = 1; s <= p.NSYSDLY; ++s) {
            // Cells that hold no delay beds are not visited by the walk and keep this zero in the
            // output.
            std::fill(BUFF, BUFF + ncl, 0.0f);
            walk.system(s, [&](std::int64_t j, std::int64_t node) { BUFF[j] = p.DLYPCHEAD[node + p.NN - 1]; });
            if (flag(11)) {
                system_line(sim, s, true);
                print_layer_by_code(sim, BUFF, " D CRITICAL HEAD", p.SYSLAYD[s - 1], p.SUBPRFMT[6]);
            }
            if (flag(12)) save_layer(sim, BUFF, " D CRITICAL HEAD", s, p.SUBSVUNIT[6]);
        }
    }

    // Printed last, and reads DLYBUDGET rather than BUFF.
    if (p.NSYSDLY > 0 && budget) delay_budget_table(sim);
}

}  // namespace vld
