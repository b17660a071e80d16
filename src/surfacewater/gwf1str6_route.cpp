// Stream package: the routing of flow down the reaches, the streambed
// leakage it gives the cell equations, and the budget output.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "surfacewater/gwf1str6.hpp"

namespace vld {

namespace {

constexpr int NDAT = 11;  // reals per reach slot
constexpr int NLOC = 5;   // integers per reach slot

// What the routing found at one reach, for the phase that routes.
struct ReachExchange {
    std::int64_t cell;  // 0-based index of the reach's cell
    bool active;        // IBOUND of the cell > 0
    float QIN;          // flow into the reach
    float QLEAK;        // flow from the stream into the aquifer
    float HS;           // stream head used for the streambed
    float C;            // streambed conductance
    bool fixed;         // the leakage does not depend on the cell's head
};

// One routing pass over the active reaches in slot order (the downstream
// order of the list): inflows from the specified flows, the tributaries and
// the diversions, the stage from the Manning depth when stages are
// computed, the streambed leakage limited to the inflow, and the outflow.
// Writes fields 2 (computed stages), 9, 10 and 11 of every active reach,
// STRSEGQOUT and the shortfall flags, and hands each reach to after(x).
template <class AfterReach>
void route_reaches(Simulation& sim, AfterReach&& after) {
    const Gwf1Str6& s = sim.str;
    const int n = s.NSTRACT;
    if (n <= 0) return;
    float* D = sim.RX.ptr(s.STRRCHDAT);
    const std::int32_t* LOC = sim.IR.ptr(s.STRRCHLOC);
    float* SEGQOUT = sim.RX.ptr(s.STRSEGQOUT);
    const std::int32_t* TRIB = sim.IR.ptr(s.STRTRIBSEG);
    const std::int32_t* DIVUP = sim.IR.ptr(s.STRDIVUP);
    std::int32_t* DIVSHORT = sim.IR.ptr(s.STRDIVSHORT);
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    const std::int64_t numcol = sim.NUMCOL, nrc = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const bool diversions = !s.divfirst.empty();
    const std::int32_t* divfirst = s.divfirst.data();
    const std::int32_t* divslot = s.divslot.data();
    const int NSTRSEG = s.NSTRSEG, NSTRTRIB = s.NSTRTRIB;
    const bool computed_stages = s.STRICALC > 0;
    const float CONST = s.STRMANCONST;

    // The outflow of the slot before (its field 9 as this pass left it),
    // carried from reach to reach.
    float before = 0.0f;
    for (int L = 0; L < n; ++L) {
        float* r = D + static_cast<std::ptrdiff_t>(L) * NDAT;
        const std::int32_t* c = LOC + static_cast<std::ptrdiff_t>(L) * NLOC;
        const int S = c[3], R = c[4];
        int P = 0;  // segment of the slot before a first reach
        float QIN;
        if (R < 2) {
            QIN = r[0];
            if (S != 1) {
                // The slot before is the last reach of the preceding
                // segment: its outflow, less the diversions drawn from it.
                P = LOC[static_cast<std::ptrdiff_t>(L - 1) * NLOC + 3];
                float left = before;
                if (diversions) {
                    for (std::int32_t k = divfirst[P - 1]; k < divfirst[P]; ++k) {
                        const float rest = left - D[static_cast<std::ptrdiff_t>(divslot[k]) * NDAT];
                        if (rest >= 0.0f)
                            left = rest;
                        else
                            DIVSHORT[P - 1] = 1;
                    }
                }
                SEGQOUT[P - 1] = left;
            }
            // A diversion from a segment that fell short receives nothing.
            const int up = DIVUP[S - 1];
            if (up >= 1 && DIVSHORT[up - 1] == 1) QIN = 0.0f;
            if (QIN < 0.0f) {
                QIN = 0.0f;
                for (int t = 0; t < NSTRTRIB; ++t) {
                    const int T = TRIB[static_cast<std::int64_t>(t) * NSTRSEG + (S - 1)];
                    if (T >= 1) QIN += SEGQOUT[T - 1];
                }
            }
        } else {
            QIN = before;
        }

        if (computed_stages) {
            // Manning depth of the mean of the inflow and of the outflow of
            // the pass before.
            const float A = ((QIN + r[8]) / 2.0f) * r[7];
            const float B = CONST * r[5] * std::sqrt(r[6]);
            float depth = std::pow(A / B, 0.6f);
            if (depth <= 0.0f) depth = 0.0f;
            r[1] = depth + r[4];
        }

        ReachExchange x;
        x.cell = (c[0] - 1) * nrc + (c[1] - 1) * numcol + (c[2] - 1);
        x.active = IBOUND[x.cell] > 0;
        x.QIN = QIN;
        x.HS = r[1];
        x.C = r[2];
        x.QLEAK = 0.0f;
        x.fixed = false;
        if (x.active) {
            if (QIN <= 0.0f) x.HS = r[4];
            const float H = static_cast<float>(HNEW[x.cell]);
            const float BOT = r[3];
            if (H > BOT) {
                x.QLEAK = x.C * (x.HS - H);
            } else {
                x.QLEAK = x.C * (x.HS - BOT);
                x.fixed = true;
            }
            // The stream cannot lose more than enters the reach.
            if (x.QLEAK > QIN) {
                x.QLEAK = QIN;
                x.fixed = true;
            }
        }
        // The recorded outflow of the preceding segment is its flow after
        // the diversions.
        if (S > 1 && R == 1) D[static_cast<std::ptrdiff_t>(L - 1) * NDAT + 8] = SEGQOUT[P - 1];
        before = QIN - x.QLEAK;
        r[8] = before;
        r[9] = QIN;
        r[10] = x.QLEAK;
        after(x);
    }
}

const char* const LEAKAGE = "  STREAM LEAKAGE";
const char* const FLOW_OUT = "STREAM FLOW OUT ";

// The reach table of the listing: layer, row, column, segment, reach, flow
// into the reach, into the aquifer, out of the reach and, with computed
// stages, the stage.
void print_reach_table(Simulation& sim) {
    Units& io = sim.io;
    const Gwf1Str6& s = sim.str;
    const int out_unit = sim.IULIST;
    const bool stages = s.STRICALC >= 1;
    if (stages)
        io.write(out_unit,
                 "(1X,/,12X,'LAYER',6X,'ROW',5X,'COLUMN',5X,'STREAM',4X,'REACH',6X,'FLOW INTO',4X,'FLOW INTO',6X,"
                 "'FLOW OUT OF',5X,'HEAD IN',/,43X,'NUMBER',3X,'NUMBER',4X,'STREAM REACH',4X,'AQUIFER',6X,"
                 "'STREAM REACH',5X,'STREAM',/,1X)");
    else
        io.write(out_unit,
                 "(1X,/,12X,'LAYER',6X,'ROW',5X,'COLUMN',5X,'STREAM',4X,'REACH',6X,'FLOW INTO',4X,'FLOW INTO',6X,"
                 "'FLOW OUT OF',/,43X,'NUMBER',3X,'NUMBER',4X,'STREAM REACH',4X,'AQUIFER',6X,'STREAM REACH',/,1X)");
    static const fmt::CompiledFormat& row = fmt::compile("(1X,5X,5I10,8X,G9.3,5X,G9.3,8X,G9.3)");
    static const fmt::CompiledFormat& row_stage = fmt::compile("(1X,5X,5I10,8X,G9.3,5X,G9.3,7X,G9.3,4X,F9.2)");
    const float* D = sim.RX.ptr(s.STRRCHDAT);
    const std::int32_t* LOC = sim.IR.ptr(s.STRRCHLOC);
    for (int L = 0; L < s.NSTRACT; ++L) {
        const float* r = D + static_cast<std::ptrdiff_t>(L) * NDAT;
        const std::int32_t* c = LOC + static_cast<std::ptrdiff_t>(L) * NLOC;
        if (stages)
            io.write(out_unit, row_stage, c[0], c[1], c[2], c[3], c[4], r[9], r[10], r[8], r[1]);
        else
            io.write(out_unit, row, c[0], c[1], c[2], c[3], c[4], r[9], r[10], r[8]);
    }
}

}  // namespace

StreamReachList stream_reach_list(const Simulation& sim) {
    StreamReachList v;
    const Gwf1Str6& s = sim.str;
    if (sim.TYPEUNIT[slot::STR] <= 0 || !sim.RX.allocated() || !sim.IR.allocated()) return v;
    v.STRLIST = sim.RX.span(s.STRRCHDAT, static_cast<std::int64_t>(NDAT) * s.NSTRSLOT);
    v.STRCELL = sim.IR.span(s.STRRCHLOC, static_cast<std::int64_t>(NLOC) * s.NSTRSLOT);
    v.STRLISTDIM = s.NSTRSLOT;
    v.NSTRACT = s.NSTRACT;
    v.STRPARBEG = s.STRPARBEG;
    return v;
}

void GWF1STR6FM(Simulation& sim) {
    const Gwf1Str6& s = sim.str;
    std::fill_n(sim.IR.ptr(s.STRDIVSHORT), s.NSTRSEG, 0);
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    route_reaches(sim, [=](const ReachExchange& x) {
        if (!x.active || !(x.QIN > 0.0f || x.QLEAK < 0.0f)) return;
        if (x.fixed) {
            RIGHTSIDE[x.cell] -= x.QLEAK;
        } else {
            RIGHTSIDE[x.cell] -= x.C * x.HS;
            HEADCOEF[x.cell] -= x.C;
        }
    });
}

void GWF1STR6BD(Simulation& sim) {
    const Gwf1Str6& s = sim.str;
    float* BUFF = sim.BUFF();
    float RIN = 0.0f, ROUT = 0.0f;
    if (s.NSTRACT != 0) {
        const bool save = sim.ICBCFL != 0 && s.STRCBUNIT > 0;
        if (save) {
            std::fill_n(BUFF, sim.NUMCELL, 0.0f);
            std::fill_n(sim.IR.ptr(s.STRDIVSHORT), s.NSTRSEG, 0);
        }
        route_reaches(sim, [&](const ReachExchange& x) {
            if (save) BUFF[x.cell] += x.QLEAK;
            if (x.QLEAK > 0.0f) RIN += x.QLEAK;
            if (x.QLEAK < 0.0f) ROUT -= x.QLEAK;
        });
        if (save)
            UBUDSV(sim.io, sim.STEPNUM, sim.PERNUM, LEAKAGE, s.STRCBUNIT, BUFF, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
                   sim.IULIST);
    }
    add_budget_term(sim, LEAKAGE, RIN, ROUT);

    if (sim.ICBCFL != 0 && s.STRQUNIT >= 1) {
        std::fill_n(BUFF, sim.NUMCELL, 0.0f);
        const float* D = sim.RX.ptr(s.STRRCHDAT);
        const std::int32_t* LOC = sim.IR.ptr(s.STRRCHLOC);
        const std::int32_t* IBOUND = sim.IBOUND();
        for (int L = 0; L < s.NSTRACT; ++L) {
            const std::int32_t* c = LOC + static_cast<std::ptrdiff_t>(L) * NLOC;
            const std::int64_t cell = sim.cell(c[2], c[1], c[0]);
            if (IBOUND[cell] > 0) BUFF[cell] += D[static_cast<std::ptrdiff_t>(L) * NDAT + 8];
        }
        UBUDSV(sim.io, sim.STEPNUM, sim.PERNUM, FLOW_OUT, s.STRQUNIT, BUFF, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sim.IULIST);
    }

    if (s.STRCBUNIT < 0 && sim.ICBCFL > 0 && sim.SFRPRTFLG < 1) print_reach_table(sim);
}

}  // namespace vld
