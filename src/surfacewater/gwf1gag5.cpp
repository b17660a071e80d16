// Gage package: the gage list, the heading lines of every gage file, and the
// rows that the streamflow-routing and lake budget phases have written for
// each time step.
#include "surfacewater/gwf1gag5.hpp"

#include <array>
#include <cstdlib>
#include <limits>
#include <string>

#include "context/simulation.hpp"
#include "global/unit_lines.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1sfr1_tables.hpp"

namespace vld {

namespace {

// Fields of a gage record.
struct Gage {
    // The pointer aims into IR at the gage's first value, so a Gage is a view of the stored list
    // and not a copy. What one phase writes through reach() or outtype() is what the later phases
    // read.
    std::int32_t* f;  // f[0..3]: segment or -lake, reach, unit, output type
    // The sign alone tells the two kinds apart. A zero would count as a stream gage here, which is
    // why GWF1GAG5RPP stops the run on a zero before it asks.
    bool is_lake() const { return f[0] < 0; }
    int lake() const { return -f[0]; }
    int segment() const { return f[0]; }
    // The meaning changes during a pass: GWF1GAG5RPP stores the reach number within the segment,
    // and GWF1GAG5I replaces it by the reach's index in the whole network.
    int& reach() const { return f[1]; }
    // A lake gage may carry a negative unit as a mark that an output type follows, so -45 means
    // unit 45. Code that needs the mark itself must look at f[2].
    int unit() const { return std::abs(f[2]); }
    int& outtype() const { return f[3]; }
};

// Gages count from 1. With four values each, gage 3 starts 8 values after the start of the list. N
// is not checked here, so callers keep it within 1 to NUMGAGE.
Gage gage_at(Simulation& sim, int n) {
    return Gage{sim.IR.ptr(sim.gag.loc.GAGELIST) + static_cast<std::ptrdiff_t>(n - 1) * GAGE_FIELDS};
}

// The console takes the message when the listing has no positive unit or is not open, so the
// reason for a stop still gets out.
int message_unit(const Units& io, int out_unit) { return out_unit > 0 && io.is_open(out_unit) ? out_unit : CONSOLE; }

// Stops the run after a message that names the gage file and WHAT.
[[noreturn]] void gage_input_error(Simulation& sim, std::string_view what, std::string_view routine) {
    const int IN = sim.TYPEUNIT[slot::GAGE];
    sim.io.write(message_unit(sim.io, sim.IULIST),
                 "(1X,/,1X,'*** ERROR *** ',A,/,1X,'-- IN THE GAGE FILE ON UNIT',I4,' (',A,') -- STOP EXECUTION (',A,"
                 "')')",
                 what, IN, sim.io.name_of(IN), routine);
    USTOP(" ");
}

// One free-format read from the gage file, starting on a new line; a read
// that fails stops the run naming the file, WHAT was being read and the
// last line read.
template <class... A>
void read_values(Simulation& sim, std::string_view what, std::string_view routine, A&... refs) {
    const int IN = sim.TYPEUNIT[slot::GAGE];
    // Each item refers to the caller's own variable, so the values land there in argument order.
    // The array takes its size from the arguments, so a call needs at least one of them.
    const fmt::InItem items[] = {fmt::InItem(refs)...};
    std::string last;
    UnitLines src(sim.io, IN, last);
    const fmt::ReadResult rr = fmt::read_list(std::span<const fmt::InItem>(items, sizeof...(A)), src);
    if (rr.ok()) return;
    // The end of the file gets wording of its own; other failures pass on the message of the
    // reader.
    const std::string why = rr.status == fmt::ReadStatus::End ? std::string("END OF FILE") : rr.message;
    sim.io.write(message_unit(sim.io, sim.IULIST),
                 "(1X,/,1X,'ERROR READING ',A,' OF THE GAGE FILE ON UNIT',I4,' (',A,'): ',A,/,1X,'LINE: ',A,/,1X,"
                 "'-- STOP EXECUTION (',A,')')",
                 what, IN, sim.io.name_of(IN), why, last.empty() ? std::string_view("(NONE)") : std::string_view(last),
                 routine);
    USTOP(" ");
}

// --- layouts of the gage files -------------------------------------------------------

constexpr const char* STREAM_LINE1 =
    "(1X,'\"GAGE No.',I3,':  K,I,J Coord. = ',I3,',',I3,',',I3,';  STREAM SEGMENT = ',I3,';  REACH = ',I3,1X,"
    "'\"')";
constexpr const char* LAKE_LINE1 = "(1X,'\"GAGE No.',I3,':  Lake No. = ',I3,1X,'\"')";

// Heading line 2 of a stream gage by output type 0 to 5.
constexpr std::array<const char*, 6> STREAM_LINE2 = {
    "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow\"')",
    "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow',7X,'Depth',7X,'Width',6X,'M-P Flow\"')",
    "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow',7X,'Cond.',5X,'HeadDiff',4X,'Hyd.Grad.\"')",
    "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow\"')",
    "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow',8X,'Depth',7X,'Width',6X,'M-P Flow',5X,'Cond.',5X,'HeadDiff',4X,"
    "'Hyd.Grad.\"')",
    "(1X,'\"DATA:  Time',7X,'Stage',4X,'Max. Rate',4X,'Rate Diverted',2X,'Upstream Flow\"')",
};

// Heading line 2 of a lake gage by output type 0 to 3.
#define LAKE_BUDGET_LABELS                                                                              \
    "5X,'Precip.',5X,'Evap.',5X,'Runoff',4X,'GW-Inflw',3X,'GW-Outflw',2X,'SW-Inflw',3X,'SW-Outflw',1X," \
    "'Withdrawal',1X,'Lake-Inflx',1X,'Total-Cond',"
// The ten budget labels are pasted into the strings of types 1 and 3 and match the ten budget
// values of write_lake_row in number and order. The pasted text ends in a comma, so another format
// item has to follow it.
constexpr std::array<const char*, 4> LAKE_LINE2 = {
    "(1X,'\"DATA:  Time',6X,'Stage(H)',4X,'Volume',1X,'\"')",
    "(1X,'\"DATA:  Time',6X,'Stage(H)',2X,'Volume'," LAKE_BUDGET_LABELS "1X,'\"')",
    "(1X,'\"DATA:  Time',6X,'Stage(H)',2X,'Volume',5X,'Del-H-TS',3X,'Del-V-TS',2X,'Del-H-Cum',2X,'Del-V-Cum',1X,"
    "'\"')",
    "(1X,'\"DATA:  Time',6X,'Stage(H)',2X,'Volume'," LAKE_BUDGET_LABELS
    "3X,'Del-H-TS',3X,'Del-V-TS',2X,'Del-H-Cum',2X,'Del-V-Cum',1X,'\"')",
};
#undef LAKE_BUDGET_LABELS

// Rows: the time, then the stage (an F field at a lake gage) and the
// columns of the output type. Lake rows by type 0 to 3, stream rows by type
// 0 to 5.
constexpr std::array<const char*, 4> LAKE_ROW = {
    "(4X,1P,E11.3,0P,F11.3,1P,E11.3)",
    "(4X,1P,E11.3,0P,F11.3,1P,11E11.3)",
    "(4X,1P,E11.3,0P,F11.3,1P,5E11.3)",
    "(4X,1P,E11.3,0P,F11.3,1P,15E11.3)",
};
// The number of fields has to match the arguments in SGWF1GAG5SO: type 4, for example, has the
// time and 8 more fields for stage, flow, depth, width, midpoint flow, conductance, head
// difference and gradient.
constexpr std::array<const char*, 6> STREAM_ROW = {
    "(4X,1P,E11.3,2(1X,E11.3))", "(4X,1P,E11.3,5(1X,E11.3))", "(4X,1P,E11.3,5(1X,E11.3))",
    "(4X,1P,E11.3,2(1X,E11.3))", "(4X,1P,E11.3,8(1X,E11.3))", "(4X,1P,E11.3,1X,E11.3,3(2X,E11.3))",
};

// The lake values a lake row shows, by lake number.
struct LakeValues {
    // Each pointer aims at the value of lake 1, so lake n is found at index n - 1.
    const float *LKSTAGE, *LKVOLUME, *LKPRECQ, *LKEVAPQ, *LKRUNOFF, *LKGWIN, *LKGWOUT, *LKSWIN, *LKSWOUT, *LKWITHDR,
        *LKCONNQ, *LKCONDSUM, *LKSTGSTART, *LKVOLGAGE, *LKSTAGE0, *LKVOL0;
    explicit LakeValues(Simulation& sim) {
        const Gwf1Lak3::Locations& l = sim.lak.loc;
        // Locations are 1-based element numbers of RX; this turns one into a pointer to that
        // element.
        const auto rx = [&](std::int32_t loc) -> const float* { return sim.RX.ptr(loc); };
        LKSTAGE = rx(l.LKSTAGE), LKVOLUME = rx(l.LKVOLUME), LKPRECQ = rx(l.LKPRECQ), LKEVAPQ = rx(l.LKEVAPQ);
        LKRUNOFF = rx(l.LKRUNOFF), LKGWIN = rx(l.LKGWIN), LKGWOUT = rx(l.LKGWOUT), LKSWIN = rx(l.LKSWIN);
        LKSWOUT = rx(l.LKSWOUT), LKWITHDR = rx(l.LKWITHDR), LKCONNQ = rx(l.LKCONNQ), LKCONDSUM = rx(l.LKCONDSUM);
        LKSTGSTART = rx(l.LKSTGSTART), LKVOLGAGE = rx(l.LKVOLGAGE), LKSTAGE0 = rx(l.LKSTAGE0), LKVOL0 = rx(l.LKVOL0);
    }
};

// One lake row of output type 0 to 3. In the initial row every column but
// the stage and volume is 0.
void write_lake_row(Units& io, int unit, int type, float time, float stage, float volume, const LakeValues* v, int n) {
    // The longest row, type 3, has 3 + 10 + 4 = 17 values. The array starts at zero, and the
    // initial row relies on this: its branches only move m forward over columns that are never
    // filled.
    std::array<float, 17> x{};
    int m = 0;
    x[m++] = time;
    x[m++] = stage;
    x[m++] = volume;
    const int i = n - 1;
    // Type 3 joins the columns of types 1 and 2, so it enters both blocks and the budget terms
    // come before the changes. The row lengths are 3, 13, 7 and 17 for types 0 to 3, as the
    // formats in LAKE_ROW expect.
    if (type == 1 || type == 3) {
        if (v)
            for (const float* a : {v->LKPRECQ, v->LKEVAPQ, v->LKRUNOFF, v->LKGWIN, v->LKGWOUT, v->LKSWIN, v->LKSWOUT,
                                   v->LKWITHDR, v->LKCONNQ, v->LKCONDSUM})
                x[m++] = a[i];
        else
            m += 10;
    }
    if (type == 2 || type == 3) {
        if (v) {
            // The first two changes are measured from LKSTGSTART and LKVOLGAGE, the last two from
            // LKSTAGE0 and LKVOL0. A stage of 12.5 with LKSTGSTART 12.25 and LKSTAGE0 10.0 gives
            // 0.25 and 2.5.
            x[m++] = v->LKSTAGE[i] - v->LKSTGSTART[i];
            x[m++] = v->LKVOLUME[i] - v->LKVOLGAGE[i];
            x[m++] = v->LKSTAGE[i] - v->LKSTAGE0[i];
            x[m++] = v->LKVOLUME[i] - v->LKVOL0[i];
        } else {
            m += 4;
        }
    }
    // Only the first m values are passed on, not the unused rest of the array. The type is an
    // index here without a check, so both callers turn away types outside 0 to 3 first.
    io.write(unit, fmt::compile(LAKE_ROW[static_cast<std::size_t>(type)]),
             std::span<const float>(x.data(), static_cast<std::size_t>(m)));
}

// Whether the gage's unit is a formatted file that the name file opened for
// writing.
bool writable_text_file(const Units& io, int unit) {
    // The order of the tests matters: form and action are asked only of a positive unit that is
    // open.
    return unit > 0 && io.is_open(unit) && io.form_of(unit) == FileForm::Formatted &&
           io.action_of(unit) != FileAction::Read;
}

}  // namespace

// --- define and allocate phases ---------------------------------------------------------

void GWF1GAG5DF(Simulation& sim) { sim.gag = Gwf1Gag5{}; }

void GWF1GAG5ALP(Simulation& sim) {
    Gwf1Gag5& g = sim.gag;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const bool sfr = sim.TYPEUNIT[slot::SFR] > 0, lake = sim.TYPEUNIT[slot::LAK] > 0;
    // With NUMGAGE at 0 the gage loops of the later routines run zero times, so an earlier list
    // location or count cannot be picked up by mistake.
    const auto turn_off = [&] {
        sim.TYPEUNIT[slot::GAGE] = 0;
        g.loc.GAGELIST = 1;
        g.NUMGAGE = 0;
    };
    // This test comes before the first read, so with both packages off the contents of the gage
    // file do not matter.
    if (!sfr && !lake) {
        io.write(out_unit,
                 "(1X,'GAGE PACKAGE ACTIVE EVEN THOUGH SFR AND LAK3 ','PACKAGES ARE INACTIVE: ',"
                 "'GAGE PACKAGE IS BEING TURNED OFF')");
        turn_off();
        return;
    }
    std::int32_t n = 0;
    read_values(sim, "LINE 1 (NUMGAGE)", "GWF1GAG5ALP", n);
    g.NUMGAGE = n;
    // Zero and negative counts both leave here, before the count is used to size a reservation.
    if (g.NUMGAGE < 1) {
        io.write(out_unit, "(2X,'NUMGAGE=0, SO GAGE IS BEING TURNED OFF')");
        turn_off();
        return;
    }
    // The product is formed in 64 bits so that a huge count cannot wrap around before the
    // comparison. The 7 covers the two small places reserved below when streamflow routing is off:
    // 10 gages then need 40 + 7 = 47 elements.
    const std::int64_t ir_need = static_cast<std::int64_t>(GAGE_FIELDS) * g.NUMGAGE + (sfr ? 0 : 7);
    if (sim.IR.used() + ir_need > std::numeric_limits<std::int32_t>::max())
        gage_input_error(sim,
                         std::to_string(g.NUMGAGE) + " GAGES OF LINE 1 WOULD TAKE THE IR ARRAY BEYOND " +
                             std::to_string(std::numeric_limits<std::int32_t>::max()) + " ELEMENTS",
                         "GWF1GAG5ALP");

    // The next free positions are noted before the first reservation, because the counts in the
    // listing are the differences from them. With both packages active the RX count is 0.
    const std::int64_t rx0 = sim.RX.next(), ir0 = sim.IR.next();
    g.loc.GAGELIST = sim.IR.reserve(static_cast<std::int64_t>(GAGE_FIELDS) * g.NUMGAGE);
    if (!sfr) {
        g.loc.RCHLOC = sim.IR.reserve(SFR_RCHLOC);
        g.loc.DIVLINK = sim.IR.reserve(SFR_DIVLINK);
    }
    if (!lake) {
        g.loc.LKVOLUME = sim.RX.reserve(1);
        g.loc.LKSTAGE0 = sim.RX.reserve(1);
        g.loc.LKCONC = sim.RX.reserve(1);
    }
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY GAGE')", sim.RX.next() - rx0);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY GAGE')", sim.IR.next() - ir0);
}

// --- the gage list ------------------------------------------------------------------

void GWF1GAG5RPP(Simulation& sim) {
    Gwf1Gag5& g = sim.gag;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const int IN = sim.TYPEUNIT[slot::GAGE];
    const int N = g.NUMGAGE;
    constexpr std::string_view ROUTINE = "GWF1GAG5RPP";

    if (N == 1)
        io.write(out_unit,
                 "(///,I4,' GAGING STATION WAS SPECIFIED.',/5X,'(Lakes are ','identified by a negative value "
                 "of the Lake Number)',/5X,'RECORDS',' WILL BE WRITTEN TO SEPARATE OUTPUT FILE REPRESENTED BY ',"
                 "'FOLLOWING UNIT NUMBER:')",
                 N);
    else
        io.write(out_unit,
                 "(///,I4,' GAGING STATIONS WERE SPECIFIED.',/5X,'(Lakes are ','identified by a negative value "
                 "of the Lake Number)',/5X,'RECORDS',' WILL BE WRITTEN TO SEPARATE OUTPUT FILES REPRESENTED BY ',"
                 "'FOLLOWING UNIT NUMBERS:',/)",
                 N);

    // No gage counts as placed until GWF1GAG5I has searched the network for it.
    g.placed.assign(static_cast<std::size_t>(N), 0);
    int streams = 0, lakes = 0;
    for (int n = 1; n <= N; ++n) {
        const Gage a = gage_at(sim, n);
        const std::string what = "THE LINE OF GAGE " + std::to_string(n);
        // Only the first number is read at this point, because its sign decides how many values
        // the line holds.
        read_values(sim, what, ROUTINE, a.f[0]);
        // Each read starts on a new line, so without this step back the full read below would take
        // the line of the next gage.
        io.backspace(IN);
        if (a.f[0] == 0) {
            io.write(out_unit,
                     "(/,'*** ERROR *** Expected non-zero value for segment no.',/,25X,'EXECUTION STOPPING')");
            USTOP(" ");
        }
        if (a.is_lake()) {
            ++lakes;
            // Lake number and unit are read first, since an output type is expected only after a
            // negative unit. The line "-2 -45 3" gives lake 2, unit 45 and type 3, while "-2 45"
            // gives type 0.
            read_values(sim, what, ROUTINE, a.f[0], a.f[2]);
            a.f[1] = 0;
            if (a.f[2] < 0) {
                // The line again, now with the output type.
                const std::int32_t lake = a.f[0], unit = a.f[2];
                io.backspace(IN);
                read_values(sim, what, ROUTINE, a.f[0], a.f[2], a.f[3]);
                // A line that held only the lake number would be read again
                // from the line after it, and give other values.
                if (a.f[0] != lake || a.f[2] != unit)
                    gage_input_error(
                        sim, "GAGE " + std::to_string(n) + ": ITS LAKE NUMBER AND UNIT ARE NOT ON ONE LINE", ROUTINE);
            } else {
                // A positive unit means that no type was given, and the stage and volume columns
                // of type 0 are used.
                a.f[3] = 0;
            }
        } else {
            ++streams;
            read_values(sim, what, ROUTINE, a.f[0], a.f[1], a.f[2], a.f[3]);
        }
    }

    // The file may mix the two kinds in any order. Each table runs over the whole list and picks
    // its own kind, so a gage keeps its number from the file.
    if (streams > 0) {
        io.write(out_unit, "(1X,'Stream Gages:')");
        io.write(out_unit, "('  GAGE #   SEGMENT   REACH   UNIT   OUTTYPE')");
        for (int n = 1; n <= N; ++n) {
            const Gage a = gage_at(sim, n);
            if (!a.is_lake()) io.write(out_unit, "(5I8)", n, a.f[0], a.f[1], a.f[2], a.f[3]);
        }
    }
    if (lakes > 0) {
        io.write(out_unit, "(1X,'Lake Gages:')");
        io.write(out_unit, "('  GAGE #    LAKE     UNIT   OUTTYPE')");
        for (int n = 1; n <= N; ++n) {
            const Gage a = gage_at(sim, n);
            if (!a.is_lake()) continue;
            // The unit is listed with the sign it was read with, and the type column is filled
            // only for a gage that gave one.
            if (a.f[2] < 0)
                io.write(out_unit, "(4I8)", n, a.f[0], a.f[2], a.f[3]);
            else
                io.write(out_unit, "(3I8)", n, a.f[0], a.f[2]);
        }
    }

    // Every gage writes to a text file of the name file.
    for (int n = 1; n <= N; ++n) {
        const Gage a = gage_at(sim, n);
        // The test looks at the stored value because unit() would drop the sign. A negative unit
        // has a meaning for lake gages alone.
        if (!a.is_lake() && a.f[2] < 1)
            gage_input_error(sim,
                             "STREAM GAGE " + std::to_string(n) + " NAMES UNIT " + std::to_string(a.f[2]) +
                                 "; THE UNIT OF A STREAM GAGE MUST BE POSITIVE",
                             ROUTINE);
        if (!writable_text_file(io, a.unit()))
            gage_input_error(sim,
                             "UNIT " + std::to_string(a.unit()) + " OF GAGE " + std::to_string(n) +
                                 (io.is_open(a.unit()) ? " IS NOT A FORMATTED OUTPUT FILE OF THE NAME FILE"
                                                       : " IS NOT OPENED BY THE NAME FILE"),
                             ROUTINE);
    }
    io.write(out_unit, "(///)");
}

// --- period 1: placement and heading lines ----------------------------------------------

void GWF1GAG5I(Simulation& sim) {
    Gwf1Gag5& g = sim.gag;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const bool sfr = sim.TYPEUNIT[slot::SFR] > 0, lake = sim.TYPEUNIT[slot::LAK] > 0;
    const int NLAKES = lake ? sim.lak.NLAKES : 0;
    const int NSTRM = sfr ? sim.sfr.NSTRM : 0;
    // With the lake package off these pointers aim at the one-element places of this package. They
    // are not read through then, because NLAKES is 0 and every lake gage is turned away before the
    // initial row.
    const float* LKSTAGE0 = sim.RX.ptr(lake ? sim.lak.loc.LKSTAGE0 : g.loc.LKSTAGE0);
    const float* LKVOLUME = sim.RX.ptr(lake ? sim.lak.loc.LKVOLUME : g.loc.LKVOLUME);
    const float time = 0.0f;
    g.placed.assign(static_cast<std::size_t>(g.NUMGAGE), 0);

    const auto not_located = [&](int n, int unit, std::string_view where) {
        io.write(out_unit,
                 "(/,2X,'*** WARNING ***   GAGE ',I3,' NOT LOCATED ON ACTIVE',A,/,10X,"
                 "'NO DATA WILL BE WRITTEN TO UNIT ',I3,/)",
                 n, where, unit);
    };

    for (int n = 1; n <= g.NUMGAGE; ++n) {
        const Gage a = gage_at(sim, n);
        const int unit = a.unit();
        if (a.is_lake()) {
            const int L = a.lake();
            // A gage on a lake that does not exist is a warning and not a stop. Its file stays
            // without headings, and SGWF1GAG5LO repeats the test to leave out its rows.
            if (L > NLAKES) {
                not_located(n, unit, " LAKE");
                continue;
            }
            io.write(unit, LAKE_LINE1, n, L);
            const int type = a.outtype();
            // A type outside 0 to 3 leaves the file with its first heading line only; the same
            // test in SGWF1GAG5LO keeps rows out.
            if (type < 0 || type > 3) continue;
            io.write(unit, LAKE_LINE2[static_cast<std::size_t>(type)]);
            // The null pointer asks for zeros in the budget and change columns. Stage and volume
            // come from the initial stage and the present volume of the lake.
            write_lake_row(io, unit, type, time, LKSTAGE0[L - 1], LKVOLUME[L - 1], nullptr, L);
            continue;
        }

        // The first reach in reach order with the gage's segment and reach number.
        const int seg = a.segment();
        // Zero stands for not found and also ends the search at the first match. Without
        // streamflow routing NSTRM is 0, so each stream gage ends in the warning.
        int found = 0;
        const SfrTables t(sim);
        for (int l = 1; l <= NSTRM && found == 0; ++l)
            if (t.rloc(rchloc::SEGMENT, l) == seg && t.rloc(rchloc::REACH, l) == a.reach()) found = l;
        if (found == 0) {
            not_located(n, unit, " STREAM REACH");
            continue;
        }
        const int l = found;
        // From here on the list holds the network index: reach 2 of segment 3 may become 14 if it
        // is the 14th reach. The list must be read again before this routine runs again, or the
        // search would look for reach 14 of the segment.
        a.reach() = l;
        g.placed[static_cast<std::size_t>(n - 1)] = 1;
        io.write(unit, STREAM_LINE1, n, t.rloc(rchloc::LAYER, l), t.rloc(rchloc::ROW, l), t.rloc(rchloc::COLUMN, l),
                 t.rloc(rchloc::SEGMENT, l), t.rloc(rchloc::REACH, l));
        // Type 5 is settled before the second heading line is chosen, because a gage that does not
        // qualify falls back to type 0 and needs the headings of that type.
        if (a.outtype() == 5) {
            const int up = t.link(divlink::SOURCE, seg), IPRIOR = t.link(divlink::IPRIOR, seg);
            // A segment counts as a diversion when it has a source segment and its IPRIOR is 0 or
            // negative. A gage that keeps type 5 therefore has a positive source segment, which
            // the row code uses as an index.
            if (up > 0 && IPRIOR < 1) {
                if (t.rloc(rchloc::REACH, l) == 1) {
                    io.write(unit,
                             "(/,2X,'STREAM SEGMENT ',I3,' IS DIVERTED FROM SEGMENT ',I3,"
                             "' DIVERSION TYPE IS IPRIOR OF ',I3)",
                             seg, up, IPRIOR);
                } else {
                    io.write(unit,
                             "(/,2X,'*** WARNING ***  GAGE ',I3,' ON STREAM SEGMENT ',I3,' REACH NO. ',I3,"
                             "' IS NOT LOCATED ON FIRST REACH OF A',' DIVERSION',/,10X,"
                             "' RESETTING OUTTYPE FROM 5 TO 0')",
                             n, seg, t.rloc(rchloc::REACH, l));
                    // The reset is stored in the list itself, so the rows of the steps follow the
                    // type 0 layout too.
                    a.outtype() = 0;
                }
            } else {
                io.write(unit,
                         "(/,2X,'*** WARNING ***  GAGE ',I3,' ON STREAM SEGMENT ',I3,"
                         "' NOT A DIVERSION AS THERE IS NO UPSTREAM SEGMENT OR ',' DIVERSION TYPE (IPRIOR)',/,"
                         "10X,' RESETTING OUTTYPE FROM 5 TO 0')",
                         n, seg);
                a.outtype() = 0;
            }
        }
        const int type = a.outtype();
        if (type >= 0 && type <= 5) io.write(unit, STREAM_LINE2[static_cast<std::size_t>(type)]);
    }
}

// --- rows of the step -----------------------------------------------------------------

void SGWF1GAG5SO(Simulation& sim) {
    Gwf1Gag5& g = sim.gag;
    const SfrTables t(sim);
    const float time = sim.TSIM;
    for (int n = 1; n <= g.NUMGAGE; ++n) {
        const Gage a = gage_at(sim, n);
        // Lake gages fail the first test. The placed flag holds back gages whose reach was not
        // found, whose stored reach is still a number within the segment and not a network index.
        if (a.f[0] < 1 || !g.placed[static_cast<std::size_t>(n - 1)]) continue;
        const int seg = a.segment(), l = a.reach(), type = a.outtype();
        if (type < 0 || type > 5) continue;
        const float stage = t.rch(rchdata::STAGE, l), flow = t.rch(rchdata::FLOW_OUT, l);
        // For segments with ICALC 0 the depth is derived from the stage: 101.5 over a bed top of
        // 100.0 gives 1.5. Other segments show the stored depth.
        const float depth = t.code(segcode::ICALC, seg) == 0 ? t.rch(rchdata::STAGE, l) - t.rch(rchdata::BED_TOP, l)
                                                             : t.rch(rchdata::DEPTH, l);
        const float width = t.rch(rchdata::WIDTH, l), midpoint = t.flow(rchflow::MIDPOINT_FLOW, l);
        const float cond = t.rch(rchdata::CONDUCTANCE, l), dh = t.rch(rchdata::HEAD_DIFFERENCE, l),
                    gradient = t.rch(rchdata::GRADIENT, l);
        const fmt::CompiledFormat& f = fmt::compile(STREAM_ROW[static_cast<std::size_t>(type)]);
        switch (type) {
            case 0:
            case 3: sim.io.write(a.unit(), f, time, stage, flow); break;
            case 1: sim.io.write(a.unit(), f, time, stage, flow, depth, width, midpoint); break;
            case 2: sim.io.write(a.unit(), f, time, stage, flow, cond, dh, gradient); break;
            case 4: sim.io.write(a.unit(), f, time, stage, flow, depth, width, midpoint, cond, dh, gradient); break;
            // The range test above leaves only type 5 for this branch.
            default: {
                // At the first reach of a diversion: what the rule lets it
                // take of the flow that reaches the diversion point.
                const int up = t.link(divlink::SOURCE, seg);
                const float diverted = t.rch(rchdata::FLOW_IN, l);
                // SEGQOUT is indexed from 0 by segment. The flow leaving the source segment and
                // the diverted flow together give the flow before the split: 3 diverted and 7
                // passed on make 10.
                const float upstream = diverted + t.SEGQOUT[up - 1];
                const float amount = t.seg(segdata::INFLOW, seg);
                // The inflow value is read by rule: a fraction of the upstream flow for IPRIOR -2,
                // a flow to be left in the stream for -3, otherwise a rate. With 10 upstream, 0.25
                // under -2 gives 2.5, and 4 under -3 gives 6.
                float most = amount;
                if (t.link(divlink::IPRIOR, seg) == -2) most = upstream * amount;
                if (t.link(divlink::IPRIOR, seg) == -3) most = upstream - amount;
                sim.io.write(a.unit(), f, time, stage, most, diverted, upstream);
                break;
            }
        }
    }
}

void SGWF1GAG5LO(Simulation& sim) {
    Gwf1Gag5& g = sim.gag;
    const LakeValues v(sim);
    const int NLAKES = sim.lak.NLAKES;
    for (int n = 1; n <= g.NUMGAGE; ++n) {
        const Gage a = gage_at(sim, n);
        // Lake gages never get a placed flag, so the lake number is compared with NLAKES again in
        // each step.
        if (!a.is_lake() || a.lake() > NLAKES) continue;
        const int type = a.outtype();
        if (type < 0 || type > 3) continue;
        const int L = a.lake();
        // Passing the lake values, where the initial row passes null, fills the budget and change
        // columns with the figures of the step.
        write_lake_row(sim.io, a.unit(), type, sim.TSIM, v.LKSTAGE[L - 1], v.LKVOLUME[L - 1], &v, L);
    }
}

}  // namespace vld
