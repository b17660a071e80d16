// Stream package: the input of the reach list and of the segment tables.
#include "surfacewater/gwf1str6.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "boundaries/stress_input.hpp"
#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

using Line = FixedStr<200>;

constexpr int NDAT = 11;  // reals per reach slot
constexpr int NLOC = 5;   // integers per reach slot

int str_unit(const Simulation& sim) { return sim.TYPEUNIT[slot::STR]; }

float* reach_data(Simulation& sim, int L) {
    return sim.RX.ptr(sim.str.STRRCHDAT) + static_cast<std::ptrdiff_t>(L - 1) * NDAT;
}
std::int32_t* reach_cell(Simulation& sim, int L) {
    return sim.IR.ptr(sim.str.STRRCHLOC) + static_cast<std::ptrdiff_t>(L - 1) * NLOC;
}

// Reads the next line of the STR file and its items through LAYOUT; a
// missing line or a field that does not hold its item stops the run naming
// the file, ITEM and the line.
void read_str_line(Simulation& sim, int out_unit, Line& line, std::string_view layout,
                   std::span<const fmt::InItem> items, const std::string& item, std::string_view routine) {
    const int IN = str_unit(sim);
    const std::string what = item + " OF THE STR FILE";
    read_input_line(sim.io, IN, out_unit, line, what, routine);
    read_fixed_fields(sim, line, layout, items, IN, out_unit, what, routine);
}

// A value on a line of the STR file that the routing cannot use: PROBLEM
// and the line, then the stop.
[[noreturn]] void unusable_value(Simulation& sim, int out_unit, const std::string& problem, const Line& line,
                                 std::string_view routine) {
    sim.io.write(stress_message_unit(sim.io, out_unit), "(1X,/,1X,A,/,1X,'LINE: ',A,/,1X,'-- STOP EXECUTION (',A,')')",
                 problem, line.trimmed(), routine);
    USTOP(" ");
}

// The echo of the reaches.
constexpr const char* REACH_HEADING =
    "(1X,/,4X,'LAYER   ROW    COL    SEGMENT   REACH   STREAMFLOW',6X,"
    "'STREAM    STREAMBED     STREAMBED BOT  STREAMBED TOP',/,27X,"
    "'NUMBER   NUMBER                   STAGE   CONDUCTANCE',6X,'ELEVATION      ELEVATION',/,3X,110('-'))";
constexpr const char* REACH_ROW = "(1X,1X,I6,2I7,2I9,7X,G11.4,G12.4,G11.4,4X,2G13.4)";

void echo_reach(Simulation& sim, int out_unit, int L) {
    const std::int32_t* c = reach_cell(sim, L);
    const float* d = reach_data(sim, L);
    sim.io.write(out_unit, REACH_ROW, c[0], c[1], c[2], c[3], c[4], std::span<const float>(d, 5));
}

// The reach slots must lie in the list; the parameter machinery hands out
// positions that it checked against the list's length in the first pass.
void check_slots(const Simulation& sim, int first, int count, std::string_view routine) {
    if (count < 0 || first < 1 || static_cast<std::int64_t>(first) + count - 1 > sim.str.NSTRSLOT)
        USTOP("STREAM REACH SLOTS " + std::to_string(first) + " TO " + std::to_string(first + count - 1) +
              " LIE OUTSIDE THE REACH LIST OF " + std::to_string(sim.str.NSTRSLOT) + " SLOTS -- STOP EXECUTION (" +
              std::string(routine) + ")");
}

// Reads COUNT reach lines into the slots from FIRST on, echoed on out_unit when
// ECHO is 0. A cell outside the grid stops the run with its message; so does
// a segment outside 1 to NSTRSEG, which the routing could not index.
void SGWF1STR6R(Simulation& sim, int count, int first, int out_unit, int echo) {
    Units& io = sim.io;
    const Gwf1Str6& s = sim.str;
    check_slots(sim, first, count, "SGWF1STR6R");
    if (echo == 0) io.write(out_unit, REACH_HEADING);
    for (int n = 1; n <= count; ++n) {
        const int L = first + n - 1;
        std::int32_t K = 0, I = 0, J = 0, SEG = 0, RCH = 0;
        float v[5] = {};
        const fmt::InItem items[] = {K, I, J, SEG, RCH, fmt::InItem(std::span<float>(v))};
        Line line;
        const std::string item = "REACH LINE " + std::to_string(n);
        read_str_line(sim, out_unit, line, "(5I5,F15.0,4F10.0)", items, item, "SGWF1STR6R");
        std::int32_t* c = reach_cell(sim, L);
        float* d = reach_data(sim, L);
        c[0] = K;
        c[1] = I;
        c[2] = J;
        c[3] = SEG;
        c[4] = RCH;
        std::copy(v, v + 5, d);
        if (echo == 0) echo_reach(sim, out_unit, L);
        const char* outside = K < 1 || K > sim.NUMLAY   ? "Layer number in list is outside of the grid"
                              : I < 1 || I > sim.NUMROW ? "Row number in list is outside of the grid"
                              : J < 1 || J > sim.NUMCOL ? "Column number in list is outside of the grid"
                                                        : nullptr;
        if (outside != nullptr) {
            io.print(stress_message_unit(io, out_unit), outside);
            USTOP(" ");
        }
        if (SEG < 1 || SEG > s.NSTRSEG)
            unusable_value(sim, out_unit,
                           "SEGMENT " + std::to_string(SEG) + " ON " + item + " IS OUTSIDE 1 TO NSTRSEG (" +
                               std::to_string(s.NSTRSEG) + ")",
                           line, "SGWF1STR6R");
    }
}

// The active reach count above MXACTS.
[[noreturn]] void too_many_reaches(Simulation& sim, int count, int MXACTS) {
    sim.io.write(sim.IULIST, "(1X,/1X,'THE NUMBER OF ACTIVE STREAM CELLS (',I6,') IS GREATER THAN MXACTS(',I6,')')",
                 count, MXACTS);
    USTOP(" ");
}

// The active reaches of the period from the activated parameters: each
// block copied after the last active slot, its conductance factors times
// the parameter's value.
void activate_parameters(Simulation& sim, int NACT, int echo) {
    Gwf1Str6& s = sim.str;
    const int IN = str_unit(sim);
    const int out_unit = sim.IULIST;
    const int MXACTS = s.STRPARBEG - 1;
    s.NSTRACT = 0;
    PRESET(sim, "STR");
    bool heading = false;
    for (int a = 1; a <= NACT; ++a) {
        int L1 = 0, L2 = 0;
        float PV = 0.0f;
        UPARLSTLOC(sim, IN, "STR", out_unit, "STR", L1, L2, PV);
        const int block = L2 - L1 + 1;
        check_slots(sim, L1, block, "GWF1STR6RPSS");
        s.NSTRACT += block;
        if (s.NSTRACT > MXACTS) too_many_reaches(sim, s.NSTRACT, MXACTS);
        if (echo == 0 && !heading) {
            sim.io.write(out_unit, REACH_HEADING);
            heading = true;
        }
        for (int i = 0; i < block; ++i) {
            const int L = s.NSTRACT - block + 1 + i;
            const float* from = reach_data(sim, L1 + i);
            std::copy(from, from + 5, reach_data(sim, L));
            const std::int32_t* cell = reach_cell(sim, L1 + i);
            std::copy(cell, cell + 5, reach_cell(sim, L));
            reach_data(sim, L)[2] *= PV;
            if (echo == 0) echo_reach(sim, out_unit, L);
        }
    }
}

// The routing starts at slot 1 and looks at the slot before every other
// first reach: the list must begin with reach 1 of segment 1.
void check_first_reach(Simulation& sim) {
    const std::int32_t* c = reach_cell(sim, 1);
    if (c[3] == 1 && c[4] < 2) return;
    sim.io.write(sim.IULIST,
                 "(1X,/,1X,'THE FIRST ACTIVE STREAM REACH (LAYER',I4,', ROW',I6,', COLUMN',I6,') IS REACH',I6,"
                 "' OF SEGMENT',I6,':',/,1X,'THE ACTIVE REACHES MUST BEGIN WITH REACH 1 OF SEGMENT 1',"
                 "' -- STOP EXECUTION (GWF1STR6RPSS)')",
                 c[0], c[1], c[2], c[4], c[3]);
    USTOP(" ");
}

// Width, slope and roughness of every active reach.
void read_channels(Simulation& sim, int echo) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    if (echo == 0)
        io.write(out_unit,
                 "(1X,/,4X,'LAYER',3X,'ROW',4X,'COL   ',' SEGMENT',3X,'REACH',8X,'STREAM',13X,'STREAM',10X,'ROUGH',"
                 "/,27X,'NUMBER',3X,'NUMBER',8X,'WIDTH',14X,'SLOPE',10X,'COEF.',/,3X,110('-'))");
    for (int L = 1; L <= sim.str.NSTRACT; ++L) {
        float* d = reach_data(sim, L);
        const fmt::InItem items[] = {d[5], d[6], d[7]};
        Line line;
        const std::string item = "WIDTH LINE " + std::to_string(L);
        read_str_line(sim, out_unit, line, "(3F10.0)", items, item, "GWF1STR6RPSS");
        const std::int32_t* c = reach_cell(sim, L);
        if (echo == 0)
            io.write(out_unit, "(2X,I6,2I7,2I9,7X,G12.4,4X,G13.4,4X,G12.4)", c[0], c[1], c[2], c[3], c[4], d[5], d[6],
                     d[7]);
        // The Manning depth divides by the width and the square root of the
        // slope and needs a roughness of at least 0.
        if (!(d[5] > 0.0f) || !(d[6] > 0.0f) || d[7] < 0.0f)
            unusable_value(sim, out_unit,
                           "ON " + item +
                               " THE WIDTH AND THE SLOPE MUST BE ABOVE 0 AND THE ROUGHNESS AT LEAST 0 WHEN STAGES "
                               "ARE COMPUTED (STRICALC > 0)",
                           line, "GWF1STR6RPSS");
    }
}

// A tributary or diversion entry names a segment of the list, or none (< 1).
void check_segment_entry(Simulation& sim, int value, const std::string& item, const Line& line) {
    if (value <= sim.str.NSTRSEG) return;
    unusable_value(sim, sim.IULIST,
                   "SEGMENT " + std::to_string(value) + " ON " + item + " IS ABOVE NSTRSEG (" +
                       std::to_string(sim.str.NSTRSEG) + ")",
                   line, "GWF1STR6RPSS");
}

// The tributary segments of every segment, NSTRTRIB of them in fields of
// five columns, ten to a line; every segment starts a new line.
void read_tributaries(Simulation& sim, int echo) {
    Units& io = sim.io;
    const Gwf1Str6& s = sim.str;
    const int out_unit = sim.IULIST;
    if (echo == 0)
        io.write(out_unit,
                 "(1X,/30X,'MAXIMUM NUMBER OF TRIBUTARY STREAMS IS ',I6,/,1X,/21X,'STREAM SEGMENT',15X,"
                 "'TRIBUTARY STREAM SEGMENT NUMBERS')",
                 s.NSTRTRIB);
    std::int32_t* TRIB = sim.IR.ptr(s.STRTRIBSEG);
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(s.NSTRTRIB));
    for (int N = 1; N <= s.NSTRSEG; ++N) {
        for (int first = 0, part = 1; first < s.NSTRTRIB; first += 10, ++part) {
            const int n = std::min(10, s.NSTRTRIB - first);
            const fmt::InItem items[] = {fmt::InItem(std::span<std::int32_t>(numbers.data() + first, n))};
            Line line;
            const std::string item = "TRIBUTARY LINE " + std::to_string(part) + " OF SEGMENT " + std::to_string(N);
            char layout[16];
            std::snprintf(layout, sizeof layout, "(%dI5)", n);
            read_str_line(sim, out_unit, line, layout, items, item, "GWF1STR6RPSS");
            for (int i = first; i < first + n; ++i) check_segment_entry(sim, numbers[i], item, line);
        }
        for (int i = 0; i < s.NSTRTRIB; ++i)
            TRIB[static_cast<std::int64_t>(i) * s.NSTRSEG + (N - 1)] = numbers[static_cast<std::size_t>(i)];
        if (echo == 0) io.write(out_unit, "(19X,I6,20X,10I5)", N, std::span<const std::int32_t>(numbers));
    }
}

// The segment each segment is diverted from, one to a line (0: none).
void read_diversions(Simulation& sim, int echo) {
    Units& io = sim.io;
    const Gwf1Str6& s = sim.str;
    const int out_unit = sim.IULIST;
    if (echo == 0) io.write(out_unit, "(1X,/10X,'DIVERSION SEGMENT NUMBER',10X,'UPSTREAM SEGMENT NUMBER')");
    std::int32_t* DIVUP = sim.IR.ptr(s.STRDIVUP);
    for (int N = 1; N <= s.NSTRSEG; ++N) {
        const fmt::InItem items[] = {DIVUP[N - 1]};
        Line line;
        const std::string item = "DIVERSION LINE OF SEGMENT " + std::to_string(N);
        read_str_line(sim, out_unit, line, "(I10)", items, item, "GWF1STR6RPSS");
        check_segment_entry(sim, DIVUP[N - 1], item, line);
        if (echo == 0) io.write(out_unit, "(19X,I6,27X,I6)", N, DIVUP[N - 1]);
    }
}

// Indexes the diversions of the period: for each segment P the first
// reaches (reach 1) of the segments diverted from it, by increasing
// diversion segment, then in slot order, so that the routing finds them
// without searching the list.
void index_diversions(Simulation& sim) {
    Gwf1Str6& s = sim.str;
    s.divfirst.clear();
    s.divslot.clear();
    const std::int32_t* DIVUP = sim.IR.ptr(s.STRDIVUP);
    std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> drawn;  // upstream, diversion, slot
    for (int L = 1; L <= s.NSTRACT; ++L) {
        const std::int32_t* c = reach_cell(sim, L);
        if (c[4] != 1) continue;
        const std::int32_t P = DIVUP[c[3] - 1];
        if (P >= 1) drawn.emplace_back(P, c[3], L - 1);
    }
    if (drawn.empty()) return;
    std::stable_sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    s.divfirst.assign(static_cast<std::size_t>(s.NSTRSEG) + 1, 0);
    for (const auto& d : drawn) ++s.divfirst[static_cast<std::size_t>(std::get<0>(d))];
    for (int P = 1; P <= s.NSTRSEG; ++P) s.divfirst[P] += s.divfirst[P - 1];
    s.divslot.reserve(drawn.size());
    for (const auto& d : drawn) s.divslot.push_back(std::get<2>(d));
}

}  // namespace

// --- allocate phase -------------------------------------------------------------------

void GWF1STR6ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Str6& s = sim.str;
    const int IN = str_unit(sim);
    const int out_unit = sim.IULIST;
    io.write(out_unit, "(1X,/1X,'STRM -- STREAM PACKAGE, VERSION 6, 6/98 ','INPUT READ FROM UNIT ',I4)", IN);
    s.NSTRACT = 0;

    Line line;
    URDCOM(io, IN, out_unit, line);
    int parameter_reaches = 0;
    UPARLSTAL(sim, IN, out_unit, line, s.NSTRPAR, parameter_reaches);

    std::int32_t MXACTS = 0;
    const fmt::InItem items[] = {MXACTS,     s.NSTRSEG,     s.NSTRTRIB,  s.STRDIVFLG,
                                 s.STRICALC, s.STRMANCONST, s.STRCBUNIT, s.STRQUNIT};
    read_fixed_fields(sim, line, "(5I10,F10.0,2I10)", items, IN, out_unit, "ITEM 2 OF THE STR FILE", "GWF1STR6ALP");
    // Counts below 0 would make the reservations run backward.
    MXACTS = std::max(MXACTS, 0);
    s.NSTRSEG = std::max(s.NSTRSEG, 0);
    s.NSTRTRIB = std::max(s.NSTRTRIB, 0);

    io.write(out_unit, "(1X,'MAXIMUM OF ',I6,' ACTIVE STREAM NODES AT ONE TIME')", MXACTS);
    io.write(out_unit, "(1X,'NUMBER OF STREAM SEGMENTS IS ',I6)", s.NSTRSEG);
    io.write(out_unit, "(1X,'NUMBER OF STREAM TRIBUTARIES IS ',I6)", s.NSTRTRIB);
    if (s.STRDIVFLG > 0) io.write(out_unit, "(1X,'DIVERSIONS FROM STREAMS HAVE BEEN SPECIFIED')");
    if (s.STRICALC > 0) {
        io.write(out_unit, "(1X,'STREAM STAGES WILL BE CALCULATED USING A CONSTANT OF ',F10.4)", s.STRMANCONST);
        // The Manning depth divides by the constant.
        if (!(s.STRMANCONST > 0.0f)) {
            io.write(stress_message_unit(io, out_unit),
                     "(1X,/,1X,'THE CONSTANT OF THE MANNING FORMULA (COLUMNS 51-60 OF ITEM 2 OF THE STR FILE ON "
                     "UNIT',I4,' (',A,')) MUST BE ABOVE 0 WHEN STAGES ARE COMPUTED',/,1X,'LINE: ',A,/,1X,"
                     "'-- STOP EXECUTION (GWF1STR6ALP)')",
                     IN, io.name_of(IN), line.trimmed());
            USTOP(" ");
        }
    }
    if (s.STRCBUNIT > 0)
        io.write(out_unit, "(1X,'CELL BUDGETS WILL BE SAVED ON UNITS ',I4,' AND ',I4)", s.STRCBUNIT, s.STRQUNIT);
    check_cbc_unit(io, s.STRCBUNIT, IN, out_unit, "GWF1STR6ALP");
    check_cbc_unit(io, s.STRQUNIT, IN, out_unit, "GWF1STR6ALP");

    // The reservations in 64 bits: a list that a 32-bit location cannot
    // reach stops in the reservation.
    const std::int64_t slots = static_cast<std::int64_t>(MXACTS) + parameter_reaches;
    const std::int64_t segs = s.NSTRSEG;
    const std::int64_t rx = NDAT * slots + segs;
    const std::int64_t ir = NLOC * slots + segs * s.NSTRTRIB + 2 * segs;
    s.STRRCHDAT = sim.RX.reserve(NDAT * slots);
    s.STRSEGQOUT = sim.RX.reserve(segs);
    s.STRRCHLOC = sim.IR.reserve(NLOC * slots);
    s.STRTRIBSEG = sim.IR.reserve(segs * s.NSTRTRIB);
    s.STRDIVUP = sim.IR.reserve(segs);
    s.STRDIVSHORT = sim.IR.reserve(segs);
    s.NSTRSLOT = static_cast<int>(slots);
    s.STRPARBEG = MXACTS + 1;
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED FOR STREAMS')", rx);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED FOR STREAMS')", ir);
}

// --- parameter definitions ------------------------------------------------------------

void GWF1STR6RPPD(Simulation& sim, int IPASS) {
    const Gwf1Str6& s = sim.str;
    const int IN = str_unit(sim);
    const int out_unit = sim.IUGLOB;
    const int echo = IPASS == 1 ? 0 : 1;
    if (IPASS == 1) sim.io.write(out_unit, "(1X,//1X,I5,' Stream parameters')", s.NSTRPAR);
    if (s.NSTRPAR < 1) return;
    naming_the_input(sim.io, out_unit, "STR", IN, "THE PARAMETER DEFINITIONS", [&] {
        read_list_parameter_definitions(sim, "STR", "STR", IN, out_unit, s.NSTRPAR, s.NSTRSLOT, s.STRPARBEG, IPASS,
                                        [&](int first, int count) { SGWF1STR6R(sim, count, first, out_unit, echo); });
    });
}

// --- stress period ---------------------------------------------------------------------

void GWF1STR6RPSS(Simulation& sim) {
    Gwf1Str6& s = sim.str;
    if (s.NSTRSLOT == 0) return;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    naming_the_input(io, out_unit, "STR", str_unit(sim), "STRESS PERIOD " + std::to_string(sim.PERNUM), [&] {
        std::int32_t reach_count = 0, echo_flag = 0, SFRPRTFLG = 0;
        const fmt::InItem items[] = {reach_count, echo_flag, SFRPRTFLG};
        Line line;
        read_str_line(sim, out_unit, line, "(3I10)", items, "THE FIRST LINE", "GWF1STR6RPSS");
        sim.SFRPRTFLG = SFRPRTFLG;
        const int MXACTS = s.STRPARBEG - 1;

        if (s.NSTRPAR < 1) {
            if (reach_count < 0) {
                io.write(out_unit, "(1X,/1X,'REUSING STREAM NODES FROM LAST STRESS PERIOD')");
                return;
            }
            if (reach_count > MXACTS) too_many_reaches(sim, reach_count, MXACTS);
            s.NSTRACT = reach_count;
            SGWF1STR6R(sim, s.NSTRACT, 1, out_unit, echo_flag);
        } else {
            activate_parameters(sim, reach_count, echo_flag);
        }
        io.write(out_unit, "(1X,/1X,I6,' STREAM REACHES')", s.NSTRACT);
        if (s.NSTRACT == 0) return;

        check_first_reach(sim);
        if (s.STRICALC > 0) read_channels(sim, echo_flag);
        std::fill_n(sim.IR.ptr(s.STRTRIBSEG), static_cast<std::int64_t>(s.NSTRSEG) * s.NSTRTRIB, 0);
        std::fill_n(sim.IR.ptr(s.STRDIVUP), s.NSTRSEG, 0);
        if (s.NSTRTRIB >= 1) read_tributaries(sim, echo_flag);
        if (s.STRDIVFLG > 0) read_diversions(sim, echo_flag);
        for (int L = 1; L <= s.NSTRACT; ++L) std::fill_n(reach_data(sim, L) + 8, 3, 0.0f);
        index_diversions(sim);
    });
}

}  // namespace vld
