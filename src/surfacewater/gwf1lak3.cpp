// Lake package: define and allocate phases, the start-of-step stages, the
// marks around the recharge and evapotranspiration calls, and what the
// package's files share (the tables, the record reader).
#include "surfacewater/gwf1lak3.hpp"

#include <array>

#include "global/budget.hpp"
#include "global/one_record.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1lak3_input.hpp"
#include "surfacewater/gwf1lak3_tables.hpp"

namespace vld {

namespace lake {

namespace {

// Solutes: the package reserves one-element places for them, never filled.
constexpr int NSOL = 1;

// Falls back to the console when the listing unit is not positive or not open, so an error met
// before the listing exists can still be seen.
int message_unit(const Units& io, int out_unit) { return out_unit > 0 && io.is_open(out_unit) ? out_unit : CONSOLE; }

}  // namespace

// Binds each table to its place in RX or IR. The locations come from GWF1LAK3ALP, so that routine
// must have run in this pass with at least one lake. The extents given here have to agree with the
// sizes reserved there: a table enlarged in one place only would overlap its neighbour in the work
// array.
Tables::Tables(Simulation& sim) {
    const Gwf1Lak3& k = sim.lak;
    const Gwf1Lak3::Locations& l = k.loc;
    const std::int64_t N = k.NLAKES, M = k.MXLKND, cells = sim.NUMCELL;
    auto rx = [&](std::int32_t loc, std::int64_t n) { return Vec<float>(sim.RX.ptr(loc), n); };
    auto ir = [&](std::int32_t loc, std::int64_t n) { return Vec<std::int32_t>(sim.IR.ptr(loc), n); };
    LKIFLIST = Mat<std::int32_t>(sim.IR.ptr(l.LKIFLIST), 5, M);
    LKIFLEAK = rx(l.LKIFLEAK, M);
    LKIFCOND = rx(l.LKIFCOND, M);
    LKARR = ir(l.LKARR, cells);
    LKDRYIF = ir(l.LKDRYIF, cells);
    LKBEDLEAK = rx(l.LKBEDLEAK, cells);
    LKSTAGE0 = rx(l.LKSTAGE0, N);
    LKPRECIP = rx(l.LKPRECIP, N);
    LKEVAPR = rx(l.LKEVAPR, N);
    LKWITHDR = rx(l.LKWITHDR, N);
    LKRUNOFF = rx(l.LKRUNOFF, N);
    LKSTGPREV = rx(l.LKSTGPREV, N);
    LKSTAGE = rx(l.LKSTAGE, N);
    LKSTGSTART = rx(l.LKSTGSTART, N);
    LKSSMIN = rx(l.LKSSMIN, N);
    LKSSMAX = rx(l.LKSSMAX, N);
    LKBOTTOM = rx(l.LKBOTTOM, N);
    LKAREA = rx(l.LKAREA, N);
    LKEVAPQ = rx(l.LKEVAPQ, N);
    LKPRECQ = rx(l.LKPRECQ, N);
    LKSEEPSUM = rx(l.LKSEEPSUM, N);
    LKSURFAREA = rx(l.LKSURFAREA, N);
    LKSWIN = rx(l.LKSWIN, N);
    LKSWOUT = rx(l.LKSWOUT, N);
    LKVOLUME = rx(l.LKVOLUME, N);
    LKGWIN = rx(l.LKGWIN, N);
    LKGWOUT = rx(l.LKGWOUT, N);
    LKDSTGSTEP = rx(l.LKDSTGSTEP, N);
    LKDSTGCUM = rx(l.LKDSTGCUM, N);
    LKCUMPREC = rx(l.LKCUMPREC, N);
    LKCUMEVAP = rx(l.LKCUMEVAP, N);
    LKCUMRUN = rx(l.LKCUMRUN, N);
    LKCUMGWIN = rx(l.LKCUMGWIN, N);
    LKCUMGWOUT = rx(l.LKCUMGWOUT, N);
    LKCUMSWIN = rx(l.LKCUMSWIN, N);
    LKCUMSWOUT = rx(l.LKCUMSWOUT, N);
    LKCUMUSE = rx(l.LKCUMUSE, N);
    LKCUMCONN = rx(l.LKCUMCONN, N);
    LKDOUTQ = rx(l.LKDOUTQ, N);
    LKCONDSUM = rx(l.LKCONDSUM, N);
    LKCHSUM = rx(l.LKCHSUM, N);
    LKVOL0 = rx(l.LKVOL0, N);
    LKVOLGAGE = rx(l.LKVOLGAGE, N);
    LKSETDH = rx(l.LKSETDH, N);
    LKCONNQ = rx(l.LKCONNQ, N);
    LKSETSILL = rx(l.LKSETSILL, N);
    LKSETFLG = ir(l.LKSETFLG, N);
    LKSETLIST = ir(l.LKSETLIST, N);
    LKSETDONE = ir(l.LKSETDONE, N);
    LKSETN = ir(l.LKSETN, N);
    LKSETS = Mat<std::int32_t>(sim.IR.ptr(l.LKSETS), N, N);
    SYSNLAKE = ir(l.SYSNLAKE, N);
    SYSLAKES = Mat<std::int32_t>(sim.IR.ptr(l.SYSLAKES), N, N);
    SYSFLG = Mat<std::int32_t>(sim.IR.ptr(l.SYSFLG), N, N);
    SYSSILL = Mat<float>(sim.RX.ptr(l.SYSSILL), N, N);
    // Without streamflow routing the segment lists have one column.
    const std::int64_t segs = sim.TYPEUNIT[slot::SFR] > 0 ? k.sfr.NSSDIM : 1;
    // One row per lake and one column per segment, matching the reservation in GWF1LAK3ALP. With 3
    // lakes and NSSDIM 10 that is 30 elements under streamflow routing, and 3 without it.
    LKINSEG = Mat<std::int32_t>(sim.IR.ptr(l.LKINSEG), N, segs);
    LKOUTSEG = Mat<std::int32_t>(sim.IR.ptr(l.LKOUTSEG), N, segs);
    LKCONVFLG = ir(l.LKCONVFLG, N);
    LKBNDCNT = ir(l.LKBNDCNT, N);
    // These three locations sit in the stream links, not in loc. GWF1LAK3ALP fills them only
    // without streamflow routing; otherwise they must already have been set when the tables are
    // built.
    LAKQIN = rx(k.sfr.LAKQIN, k.sfr.NSSDIM);
    LAKQOUT = rx(k.sfr.LAKQOUT, k.sfr.NSSDIM);
    LAKQDRV = rx(k.sfr.LAKQDRV, k.sfr.NSSDIM);
}

void no_aquifer_under_lake(Simulation& sim, int n, const Interface& f) {
    sim.io.write(sim.IULIST, "(1X,'ERROR - NO AQUIFER UNDER LAKE CELL ',4I5)", n, f.J, f.I, f.K);
    USTOP(" ");
}

// --- reading the lake file ------------------------------------------------------------

bool RecordLines::next(std::string_view& out) {
    // A stored line is handed out once, before the unit is read again. It passes through the same
    // steps as a fresh line, so it also counts in lines_ and becomes last_.
    if (has_replay_) {
        has_replay_ = false;
        line_ = replay_;
    } else if (!io_.read_line(unit_, line_).ok()) {
        // A failed read leaves last_ and lines_ as they were, so an error message can still quote
        // the last line that was received.
        ended_ = true;
        return false;
    }
    ++lines_;
    last_ = line_;
    // The view refers to line_, which the next call overwrites; a caller that needs the text for
    // longer must copy it.
    out = line_;
    return true;
}

// Writes the message and stops the run. read_record has no return statement after its call to this
// function, so it must never come back to its caller.
void unreadable(Simulation& sim, const RecordPlace& where, std::string_view problem, std::string_view line) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::LAK];
    const std::string which = where.which.empty() ? std::string() : " FOR " + where.which;
    io.write(message_unit(io, sim.IULIST),
             "(1X,/,1X,'ERROR READING RECORD ',A,A,' OF THE LAK FILE ON UNIT',I4,' (',A,'): ',A,/,1X,'LINE: ',A,/,"
             "1X,'-- STOP EXECUTION (GWF1LAK3)')",
             where.record, which, IN, io.name_of(IN), problem, line.empty() ? std::string_view("(NONE)") : line);
    USTOP(" ");
}

// Reads one record through RecordLines, which counts the lines taken. The layout matters only when
// FREEFLG is 0; otherwise the items are read list-directed and the layout is ignored. False is
// returned only for an allowed end of file; other failures stop the run.
bool read_record(Simulation& sim, const RecordPlace& where, std::string_view layout, std::span<const fmt::InItem> items,
                 bool end_allowed) {
    RecordLines src(sim.io, sim.TYPEUNIT[slot::LAK]);
    const fmt::ReadResult rr =
        sim.FREEFLG == 0 ? fmt::read_formatted(fmt::compile(layout), items, src) : fmt::read_list(items, src);
    if (rr.ok()) return true;
    // The end of the file is acceptable only before the record has begun. If a record needs two
    // lines and the file holds just one, lines() is 1 and the run stops even with end_allowed set.
    if (end_allowed && src.ended() && src.lines() == 0) return false;
    unreadable(sim, where, src.ended() ? std::string_view("END OF FILE") : std::string_view(rr.message), src.last());
}

// Unlike unreadable, this only adds a line saying which record was being read and then returns;
// stopping is left to the caller.
void name_the_record(Simulation& sim, const RecordPlace& where) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::LAK];
    const std::string which = where.which.empty() ? std::string() : " FOR " + where.which;
    io.write(message_unit(io, sim.IULIST), "(1X,'-- IN RECORD ',A,A,' OF THE LAK FILE ON UNIT',I4,' (',A,')')",
             where.record, which, IN, io.name_of(IN));
}

}  // namespace lake

// --- define and allocate phases ------------------------------------------------------

void GWF1LAK3DF(Simulation& sim) { sim.lak = Gwf1Lak3{}; }

void GWF1LAK3ALP(Simulation& sim) {
    Gwf1Lak3& k = sim.lak;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::LAK];
    const int out_unit = sim.IULIST;

    io.write(out_unit, "(/1X,'LAK3 -- LAKE PACKAGE, VERSION 3, 6/28/99',' INPUT READ FROM UNIT',I3)", IN);
    // Clearing these on every pass keeps a later pass from reusing the configuration or rates of
    // an earlier one. With NLKIFACE at 0, GWF1LAK3ST also returns at once until interfaces exist.
    k.NLKIFACE = 0;
    k.configuration_read = false;
    k.rates_read = false;

    // Records 1 and 2.
    std::int32_t nlakes = 0, cbunit = 0;
    lake::read_record(sim, {"1", ""}, "(2I10)", std::array<fmt::InItem, 2>{nlakes, cbunit});
    k.NLAKES = nlakes;
    k.LAKCBUNIT = cbunit;
    float theta = 0.0f, tol = 0.0f;
    std::int32_t iter = 0;
    // Only classes below 1 read an iteration limit and a criterion. Otherwise both locals stay 0,
    // which the settings below then handle.
    if (sim.SIMCLASS < 1) {
        lake::read_record(sim, {"2", ""}, "(F10.2,I10,F10.2)", std::array<fmt::InItem, 3>{theta, iter, tol});
    } else {
        lake::read_record(sim, {"2", ""}, "(F10.2)", std::array<fmt::InItem, 1>{theta});
    }
    k.THETA = theta;
    k.NSSLKITER = iter;
    k.SSLKTOL = tol;

    k.MXLKND = sim.NUMCELL;
    // A negative count is treated as 0 and so turns the package off as well.
    if (k.NLAKES < 0) k.NLAKES = 0;
    if (k.NLAKES == 0) {
        io.write(out_unit, "(1X,' NUMBER OF LAKES=0, ',' SO LAKE PACKAGE IS BEING TURNED OFF')");
        // Clearing the unit marks the package as off. The return comes before any reservation, so
        // the locations in loc keep their preset value and take no room in RX or IR. Record 2 has
        // already been read by then.
        sim.TYPEUNIT[slot::LAK] = 0;
        k.NLAKEDIM = 1;
        return;
    }
    k.NLAKEDIM = k.NLAKES;
    io.write(out_unit,
             "(1X,'SPACE ALLOCATION FOR',I7,' GRID CELL FACES ADJACENT TOLAKES',/1X,'MAXIMUM NUMBER OF LAKES IS',I3,"
             "' FOR THIS SIMULATION')",
             k.MXLKND, k.NLAKES);
    if (k.LAKCBUNIT > 0)
        io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I5)", k.LAKCBUNIT);
    else
        io.write(out_unit, "(1X,'CELL-BY-CELL SEEPAGES WILL NOT BE PRINTED OR SAVED')");
    check_cbc_unit(io, k.LAKCBUNIT, IN, out_unit, "GWF1LAK3ALP");
    io.write(out_unit,
             "(/1X,'THETA = ',F10.2,'  METHOD FOR UPDATING LAKE STAGES INITERATIONS OF THE SOLUTION FOR AQUIFER "
             "HEADS.',/20X,'0.0 IS EXPLICIT, 0.5 IS CENTERED, AND 1.0 IS FULLY IMPLICIT.')",
             k.THETA);
    if (sim.SIMCLASS == 1) {
        k.NSSLKITER = 0;
        k.SSLKTOL = 0.0f;
    } else {
        // Zero stands for "use the default": a record 2 with 0 for both values gives 50 iterations
        // and a criterion of 0.01. Only an exact 0 is replaced; a negative value is kept as read.
        if (k.NSSLKITER == 0) k.NSSLKITER = 50;
        if (k.SSLKTOL == 0.0f) k.SSLKTOL = 0.01f;
        const char* title = sim.SIMCLASS == 0 ? "STEADY-STATE SOLUTION FOR LAKES."
                                              : "COMBINED STEADY-STATE/TRANSIENT SOLUTION FOR LAKES.";
        io.write(out_unit, "(/1X,A,/1X,'MAXIMUM NUMBER OF ITERATIONS = ',I4,3X,'CONVERGENCE CRITERION = ',1P,E9.2)",
                 std::string_view(title), k.NSSLKITER, k.SSLKTOL);
    }

    // The tables, in this order.
    WorkArray<float>& RX = sim.RX;
    WorkArray<std::int32_t>& IR = sim.IR;
    // The next free positions before the first reservation; the usage lines at the end report the
    // difference from these, so every reservation has to come between the two.
    const std::int64_t rx0 = RX.next(), ir0 = IR.next();
    const std::int64_t N = k.NLAKES, M = k.MXLKND, cells = sim.NUMCELL;
    const bool sfr = sim.TYPEUNIT[slot::SFR] > 0;
    // Under streamflow routing NSSDIM must be final before this routine runs, since it sizes the
    // segment lists. Without it the preset of 1 applies.
    const std::int64_t S = k.sfr.NSSDIM;
    Gwf1Lak3::Locations& l = k.loc;
    l.LKIFLEAK = RX.reserve(M);
    l.LKIFCOND = RX.reserve(M);
    l.LKIFLIST = IR.reserve(5 * M);
    // Each pointer names a location member, so the loop stores the reserved position straight into
    // loc. The order in the list is the order of the tables in RX.
    for (std::int32_t* p : {&l.LKSTAGE0, &l.LKPRECIP, &l.LKEVAPR, &l.LKWITHDR, &l.LKRUNOFF}) *p = RX.reserve(N);
    l.LKINSEG = IR.reserve(sfr ? S * N : N);
    l.LKOUTSEG = IR.reserve(sfr ? S * N : N);
    // One-element arrays by the preset NSSDIM, so that Tables has valid places to bind. With
    // streamflow routing the locations in k.sfr are left untouched.
    if (!sfr) {
        k.sfr.LAKQDRV = RX.reserve(S);
        k.sfr.LAKQIN = RX.reserve(S);
        k.sfr.LAKQOUT = RX.reserve(S);
    }
    l.LKSTGPREV = RX.reserve(N);
    l.LKSTAGE = RX.reserve(N);
    l.SYSNLAKE = IR.reserve(N);
    // Square because a single system may hold every lake. The cost grows with the square of the
    // lake count: 50 lakes take 2500 elements for each such table.
    l.SYSLAKES = IR.reserve(N * N);
    l.SYSSILL = RX.reserve(N * N);
    l.LKSETS = IR.reserve(N * N);
    l.LKSETN = IR.reserve(N);
    l.LKARR = IR.reserve(cells);
    l.LKBEDLEAK = RX.reserve(cells);
    for (std::int32_t* p : {&l.LKEVAPQ, &l.LKPRECQ, &l.LKSEEPSUM, &l.LKSURFAREA, &l.LKSWIN, &l.LKSWOUT, &l.LKVOLUME,
                            &l.LKGWIN, &l.LKGWOUT, &l.LKDSTGSTEP, &l.LKDSTGCUM})
        *p = RX.reserve(N);
    for (std::int32_t* p : {&l.LKCUMPREC, &l.LKCUMEVAP, &l.LKCUMRUN, &l.LKCUMGWIN, &l.LKCUMGWOUT, &l.LKCUMSWIN,
                            &l.LKCUMSWOUT, &l.LKCUMUSE, &l.LKCUMCONN})
        *p = RX.reserve(N);
    l.LKSETFLG = IR.reserve(N);
    l.LKSETLIST = IR.reserve(N);
    l.LKSETDH = RX.reserve(N);
    l.LKCONNQ = RX.reserve(N);
    l.LKSETDONE = IR.reserve(N);
    l.LKSETSILL = RX.reserve(N);
    l.SYSFLG = IR.reserve(N * N);
    l.LKDRYIF = IR.reserve(cells);
    l.LKBOTTOM = RX.reserve(N);
    l.LKAREA = RX.reserve(N);
    l.LKCONVFLG = IR.reserve(N);
    for (std::int32_t* p : {&l.LKDOUTQ, &l.LKSSMIN, &l.LKSSMAX}) *p = RX.reserve(N);
    l.LKBNDCNT = IR.reserve(N);
    for (std::int32_t* p : {&l.LKCONDSUM, &l.LKCHSUM, &l.LKVOL0, &l.LKSTGSTART}) *p = RX.reserve(N);
    l.LKCONC0 = RX.reserve(N * lake::NSOL);
    l.LKVOLGAGE = RX.reserve(N);

    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY LAK')", RX.next() - rx0);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY LAK')", IR.next() - ir0);
}

// --- time step ----------------------------------------------------------------------------

void GWF1LAK3AD(Simulation& sim) {
    const lake::Tables t(sim);
    // The first step of the pass starts from the initial stages. Under
    // adaptive time stepping several steps of period 1 carry the step number
    // 1; only the first of them is the first the period has begun.
    const bool first = sim.PERNUM == 1 && sim.STEPNUM == 1 && sim.drv.period_steps_begun <= 1;
    for (int L = 1; L <= sim.lak.NLAKES; ++L) {
        // Later steps carry on from the stage the previous step ended with. If that was 101.5, all
        // three stages below start at 101.5, and LKSTAGE alone departing from it does not disturb
        // the start-of-step values.
        const float s = first ? t.LKSTAGE0(L) : t.LKSTAGE(L);
        t.LKSTGPREV(L) = t.LKSTGSTART(L) = t.LKSTAGE(L) = s;
    }
}

// The two modes belong in a pair, MODE 0 before the calls and MODE 1 after them. It reads
// LKSTGPREV, so GWF1LAK3AD must have set the stages of the step first.
void GWF1LAK3ST(Simulation& sim, int MODE) {
    const Gwf1Lak3& k = sim.lak;
    if (k.NLKIFACE == 0) return;
    const lake::Tables t(sim);
    const lake::Grid g(sim);
    std::int32_t* IBOUND = sim.IBOUND();
    for (int n = 1; n <= k.NLKIFACE; ++n) {
        const lake::Interface f = lake::interface_at(t, n);
        // In a grid of one layer the interface names the lake cell itself
        // and there is no cell above it to mark.
        if (lake::is_horizontal(f.type) || f.K < 2) continue;
        // A reference into IBOUND, so the assignments below change the array itself. The test on
        // f.K above keeps the layer index at 1 or more.
        std::int32_t& above = IBOUND[g.cell(f.J, f.I, f.K - 1)];
        // Clearing writes 0 rather than restoring a saved value, which relies on lake cells having
        // IBOUND 0 outside the marked stretch. When marking, a stage of 105.0 over a cell top of
        // 100.0 gives -7, while a stage exactly at 100.0 gives 0 because the comparison is strict.
        if (MODE == 1)
            above = 0;
        else
            above = t.LKSTGPREV(f.L) > g.top(f.J, f.I, f.K) ? -7 : 0;
    }
}

}  // namespace vld
