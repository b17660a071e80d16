// Lake package: the budget phase. With the heads of the finished step it
// recomputes the seepage of every interface, enters the aquifer budget term
// "   LAKE  SEEPAGE" with its cell-by-cell output, turns the lakes' rates into
// volumes of the step, closes the transient stages, lists dry lake bottoms,
// prints the lake budget tables and writes the stages into HNEW of the lake
// cells.
#include <algorithm>
#include <array>
#include <vector>

#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1lak3_closure.hpp"
#include "surfacewater/gwf1lak3_tables.hpp"

namespace vld {

namespace {

using lake::Grid;
using lake::Tables;

constexpr std::string_view LABEL = "   LAKE  SEEPAGE";
constexpr char IFACE_NAME[] = "IFACE           ";  // 16 characters

// The cells of the dry lake bottoms, five to a line.
void print_dry_sections(Simulation& sim, const Tables& t, int n) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    if (n == 0) {
        io.write(out_unit, "(//1X,I5,2X,'LAKE CELLS ARE DRY.')", n);
        return;
    }
    io.write(out_unit,
             "(/5X,'SECTIONS OF THE LAKE BOTTOM HAVE BECOME DRY.  THE DRYSECTIONS',/5X,'LIE ABOVE THE FOLLOWING',I3,"
             "' AQUIFER CELLS (LAYER,ROW,COLUMN):')",
             n);
    std::vector<std::int32_t> cells;
    for (int first = 1; first <= n; first += 5) {
        cells.clear();
        for (int i = first; i <= std::min(n, first + 4); ++i) {
            const lake::Interface f = lake::interface_at(t, t.LKDRYIF(i));
            cells.insert(cells.end(), {f.K, f.I, f.J});
        }
        io.write(out_unit, "(5X,5('(',I3,',',I3,',',I3,')',2X))", std::span<const std::int32_t>(cells));
    }
}

// The time-step and cumulative lake budget tables; the cumulative sums grow
// whether or not the tables are printed.
void lake_tables(Simulation& sim, const Tables& t, bool print) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const int NL = sim.lak.NLAKES;
    const float DELT = sim.DELT;
    if (print) {
        io.write(out_unit,
                 "(/1X,'PERIOD ',I5,5X,'TIME STEP ',I5,5X,'TIME STEP LENGTH ',1P,E11.4,/1X,'PERIOD TIME ',E11.4,5X,"
                 "'TOTAL SIMULATION TIME ',E11.4)",
                 sim.PERNUM, sim.STEPNUM, DELT, sim.TPER, sim.TSIM);
        io.write(out_unit,
                 "(//17X,'HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,'(ALL FLUID FLUXES ARE VOLUMES ADDED "
                 "TO THE LAKE DURING',' PRESENT TIME STEP)',/5X,73('-'))");
        io.write(out_unit, "(1X,'LAKE',3X,'STAGE',5X,'PRECIP',7X,'EVAP',7X,'RUNOFF')");
    }
    for (int L = 1; L <= NL; ++L) {
        const float Rv = lake::runoff_rate(t, L) * DELT;
        t.LKCUMPREC(L) += t.LKPRECQ(L);
        t.LKCUMEVAP(L) += t.LKEVAPQ(L);
        t.LKCUMRUN(L) += Rv;
        if (print) io.write(out_unit, "(1X,I3,1X,F8.2,1P,3E12.4)", L, t.LKSTAGE(L), t.LKPRECQ(L), t.LKEVAPQ(L), Rv);
    }
    constexpr const char* WATER_HEADING =
        "(/12X,'GROUND WATER',12X,'SURFACE WATER',/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,'INFLOW',5X,'OUTFLOW')";
    if (print) io.write(out_unit, WATER_HEADING);
    for (int L = 1; L <= NL; ++L) {
        const float gin = t.LKGWIN(L) * DELT, gout = t.LKGWOUT(L) * DELT;
        t.LKCUMGWIN(L) += gin;
        t.LKCUMGWOUT(L) += gout;
        t.LKCUMSWIN(L) += t.LKSWIN(L);
        t.LKCUMSWOUT(L) += t.LKSWOUT(L);
        if (print) io.write(out_unit, "(1X,I3,1P,4E12.4)", L, gin, gout, t.LKSWIN(L), t.LKSWOUT(L));
    }
    if (print)
        io.write(out_unit,
                 "(/9X,'WATER',4X,'CONNECTED LAKE',3X,'UPDATED',5X,'TIME-STEP',10X,'STAGE CHANGE',/1X,'LAKE',5X,"
                 "'USE',9X,'INFLUX',8X,'VOLUME',4X,'SURFACE AREA',3X,'TIME STEP',2X,'CUMULATIVE')");
    for (int L = 1; L <= NL; ++L) {
        const float U = t.LKWITHDR(L) * DELT;
        t.LKCUMUSE(L) += U;
        t.LKCUMCONN(L) += t.LKCONNQ(L);
        if (print)
            io.write(out_unit, "(1X,I3,1P,3E13.4,1X,2E13.4,E12.4)", L, U, t.LKCONNQ(L), t.LKVOLUME(L), t.LKSURFAREA(L),
                     t.LKDSTGSTEP(L), t.LKDSTGCUM(L));
    }
    if (!print) return;

    io.write(out_unit, "(1X,80('-'),/)");
    io.write(out_unit,
             "(//12X,'CUMULATIVE HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,'(ALL FLUID FLUXES ARE SUMS OF "
             "VOLUMES ADDED TO THE',' LAKE SINCE INITIAL TIME)',/5X,75('-'))");
    io.write(out_unit, "(1X,'LAKE',7X,'PRECIP',7X,'EVAP',7X,'RUNOFF')");
    for (int L = 1; L <= NL; ++L)
        io.write(out_unit, "(1X,I3,3X,1P,3E12.4)", L, t.LKCUMPREC(L), t.LKCUMEVAP(L), t.LKCUMRUN(L));
    io.write(out_unit, WATER_HEADING);
    for (int L = 1; L <= NL; ++L)
        io.write(out_unit, "(1X,I3,1P,4E12.4)", L, t.LKCUMGWIN(L), t.LKCUMGWOUT(L), t.LKCUMSWIN(L), t.LKCUMSWOUT(L));
    io.write(out_unit, "(/9X,'WATER',4X,'CONNECTED LAKE',/1X,'LAKE',5X,'USE',9X,'INFLUX')");
    for (int L = 1; L <= NL; ++L) io.write(out_unit, "(1X,I3,1P,2E13.4)", L, t.LKCUMUSE(L), t.LKCUMCONN(L));
    io.write(out_unit, "(1X,80('-'),/)");

    const int sets = sim.lak.NLKSETS;
    if (sets <= 0) return;
    io.write(out_unit, "(/1X,I3,A,/)", sets, sets > 1 ? " CONNECTED LAKE SETS" : " CONNECTED LAKE SET");
    std::vector<std::int32_t> members;
    for (int s = 1; s <= sets; ++s) {
        members.assign(1, t.LKSETN(s));
        for (int i = 1; i <= t.LKSETN(s); ++i) members.push_back(t.LKSETS(i, s));
        io.write(out_unit, "(1X,I3,' LAKES:  ',25I3)", std::span<const std::int32_t>(members));
    }
}

// The lake stages in HNEW of the lake cells: the lake cell above each
// vertical interface (or the interface's own cell where the lake reaches
// the bottom of the grid) gets the stage when the stage stands above its
// bottom, the lake cells above it the stage or, where they stand dry, the
// head of inactive cells.
void stages_into_heads(Simulation& sim, const Tables& t, const Grid& g) {
    double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    for (int n = 1; n <= sim.lak.NLKIFACE; ++n) {
        const lake::Interface f = lake::interface_at(t, n);
        if (lake::is_horizontal(f.type)) continue;
        if (IBOUND[g.cell(f.J, f.I, f.K)] < 0) continue;
        const float S = t.LKSTAGE(f.L);
        const int lowest = lake::names_lake_cell(t, g, f) ? f.K : f.K - 1;
        if (S > g.bottom(f.J, f.I, lowest)) HNEW[g.cell(f.J, f.I, lowest)] = S;
        for (int m = 1; m < lowest; ++m) HNEW[g.cell(f.J, f.I, m)] = S > g.bottom(f.J, f.I, m) ? S : sim.HEADINACT;
    }
}

}  // namespace

void GWF1LAK3BD(Simulation& sim) {
    Gwf1Lak3& k = sim.lak;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const Tables t(sim);
    const Grid g(sim);
    const int NL = k.NLAKES;
    const double theta = k.THETA;
    const float DELT = sim.DELT;
    const std::int32_t* IBOUND = sim.IBOUND();
    const double* HNEW = sim.HNEW();

    k.NLKSETS = 0;
    double RATIN = 0.0, RATOUT = 0.0;
    t.LKDRYIF.fill(0);
    const int M = k.LAKCBUNIT > 0 ? sim.ICBCFL : 0;
    const int naux = sim.bas.oc.AUXSAVFLG != 0 ? 1 : 0;
    if (M == 2)
        UBDSV4(io, sim.STEPNUM, sim.PERNUM, LABEL, naux, IFACE_NAME, k.LAKCBUNIT, g.NUMCOL, g.NUMROW, g.NUMLAY,
               k.NLKIFACE, out_unit, DELT, sim.TPER, sim.TSIM, IBOUND);
    if (k.NLKIFACE == 0) {
        add_budget_term(sim, LABEL, 0.0f, 0.0f);
        return;
    }

    // Step sums.
    float* BUFF = sim.BUFF();
    std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
    for (int L = 1; L <= NL; ++L) t.LKCONNQ(L) = t.LKSWIN(L) = t.LKSWOUT(L) = 0.0f;
    // The volumes at the start of the step, for the lake gages.
    if (sim.gag.NUMGAGE > 0)
        for (int L = 1; L <= NL; ++L) t.LKVOLGAGE(L) = t.LKVOLUME(L);
    for (int L = 1; L <= NL; ++L) {
        for (int i = 1; i <= k.MXLKINSEG; ++i) {
            const int s = t.LKINSEG(L, i);
            if (s > 0) t.LKSWIN(L) += t.LAKQIN(s) * DELT;
        }
        for (int i = 1; i <= k.MXLKOUTSEG; ++i) {
            const int s = t.LKOUTSEG(L, i);
            if (s > 0) t.LKSWOUT(L) += t.LAKQOUT(s) * DELT;
        }
    }
    for (int L = 1; L <= NL; ++L)
        t.LKCONDSUM(L) = t.LKCHSUM(L) = t.LKEVAPQ(L) = t.LKPRECQ(L) = t.LKSEEPSUM(L) = t.LKVOLUME(L) = t.LKSURFAREA(L) =
            t.LKGWIN(L) = t.LKGWOUT(L) = 0.0f;

    const bool listing = sim.ICBCFL != 0 && k.LAKCBUNIT < 0;
    if (listing) io.write(out_unit, "(//)");
    for (int n = 1; n <= k.NLKIFACE; ++n) {
        const lake::Interface f = lake::interface_at(t, n);
        const lake::Geometry x = lake::geometry_of(t, g, f);
        const double Sw = lake::weighted_stage(t, f.L, theta);
        const double C = t.LKIFCOND(n);
        lake::Seepage s;
        // A horizontal interface of a cell that is not active only writes
        // its compact entry, with flow 0.
        s.skipped = !x.vertical && IBOUND[x.cell] < 1;
        if (C != 0.0 && !s.skipped) {
            s = lake::interface_seepage(t, x, f, g, HNEW, IBOUND, C, Sw, theta);
            if (x.vertical && s.recv < 0) lake::no_aquifer_under_lake(sim, n, f);
        }
        if (!s.skipped) {
            if (x.vertical && Sw > x.Bl) {
                t.LKEVAPQ(f.L) += t.LKEVAPR(f.L) * x.A * DELT;
                t.LKPRECQ(f.L) += t.LKPRECIP(f.L) * x.A * DELT;
                t.LKSURFAREA(f.L) += x.A;
                t.LKVOLUME(f.L) += (Sw - x.Bl) * x.A;
            }
            // The seepage is recorded at the interface's cell, also where an
            // inactive cell passed it on to the active cell below.
            if (listing)
                io.write(out_unit,
                         "(1X,A,'   PERIOD',I3,'   STEP',I3,'   NODE',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,"
                         "'   RATE',G15.7)",
                         LABEL, sim.PERNUM, sim.STEPNUM, n, f.K, f.I, f.J, s.Q);
            BUFF[x.cell] += s.Q;
            if (s.Q > 0.0) {
                RATIN += s.Q;
                t.LKGWOUT(f.L) += s.Q;
            } else if (s.Q < 0.0) {
                RATOUT -= s.Q;
                t.LKGWIN(f.L) -= s.Q;
            }
        }
        if (M == 2) {
            const float iface = static_cast<float>(f.type);
            UBDSVB(io, k.LAKCBUNIT, g.NUMCOL, g.NUMROW, f.J, f.I, f.K, static_cast<float>(s.Q), &iface, 1, naux, 1,
                   IBOUND, g.NUMLAY);
        }
    }

    const bool print = k.LKPRTFLG <= 0 && sim.ICBCFL > 0;
    if (sim.SSFLAG[sim.PERNUM] <= 0) {
        lake::close_transient_stages(sim, t, g, print);
    } else {
        for (int L = 1; L <= NL; ++L) {
            t.LKDSTGSTEP(L) = t.LKSTAGE(L) - t.LKSTGPREV(L);
            t.LKDSTGCUM(L) = t.LKSTAGE(L) - t.LKSTAGE0(L);
        }
    }

    // Dry sections of the lake bottoms: the interfaces whose lake cell stands
    // at or above the stage (not where a specified head sits under the lake).
    int ndry = 0;
    for (int n = 1; n <= k.NLKIFACE; ++n) {
        const lake::Interface f = lake::interface_at(t, n);
        if (lake::is_horizontal(f.type)) continue;
        if (IBOUND[g.cell(f.J, f.I, f.K)] < 0) continue;
        const float Bl = lake::names_lake_cell(t, g, f) ? g.bottom(f.J, f.I, f.K) : g.bottom(f.J, f.I, f.K - 1);
        if (t.LKSTAGE(f.L) <= Bl) t.LKDRYIF(++ndry) = n;
    }
    if (print) print_dry_sections(sim, t, ndry);

    // The lake gages' rows of the step.
    if (sim.TYPEUNIT[slot::GAGE] > 0) SGWF1GAG5LO(sim);

    lake_tables(sim, t, print);
    if (M == 1) UBUDSV(io, sim.STEPNUM, sim.PERNUM, LABEL, k.LAKCBUNIT, BUFF, g.NUMCOL, g.NUMROW, g.NUMLAY, out_unit);
    add_budget_term(sim, LABEL, static_cast<float>(RATIN), static_cast<float>(RATOUT));
    stages_into_heads(sim, t, g);
}

}  // namespace vld
