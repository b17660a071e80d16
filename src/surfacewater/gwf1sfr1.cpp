// Streamflow-routing package: define and allocate phases, reach input and
// parameter definitions, and the readers of the SFR file.
#include "surfacewater/gwf1sfr1.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "global/budget.hpp"
#include "global/parutl1.hpp"
#include "global/unit_lines.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1sfr1_tables.hpp"

namespace vld {

namespace {

// Picks where the package's error text goes: the listing unit when it is positive and open,
// otherwise CONSOLE, so a message written before a stop is not lost with a listing file that is
// missing.
int message_unit(const Units& io, int out_unit) { return out_unit > 0 && io.is_open(out_unit) ? out_unit : CONSOLE; }

}  // namespace

// Returns only when all the items were read. On failure it writes the item's name, the reason and
// the last line taken from the file, then stops the run, so callers use the values without testing
// a status.
void SfrItemReader::read_items(std::string_view item, std::span<const fmt::InItem> items) {
    last_line_.clear();
    // The line source is given last_line_, which is why the message below can quote the input line
    // at fault; clearing it first keeps a line of an earlier item out of that message.
    UnitLines src(sim_.io, IN_, last_line_);
    const fmt::ReadResult rr = fmt::read_list(items, src);
    if (rr.ok()) return;
    // An end of file is named here in words; for other failures the reader's own message gives the
    // reason.
    const std::string why = rr.status == fmt::ReadStatus::End ? std::string("END OF FILE") : rr.message;
    sim_.io.write(message_unit(sim_.io, out_unit_),
                  "(1X,/,1X,'ERROR READING ',A,' OF THE SFR FILE ON UNIT',I4,' (',A,'): ',A,/,1X,'LINE: ',A,/,1X,"
                  "'-- STOP EXECUTION (',A,')')",
                  item, IN_, sim_.io.name_of(IN_), why, trim_right(last_line_), routine_);
    USTOP(" ");
}

// Moves the unit back one record, so the line just read is met again by the next read.
void SfrItemReader::step_back() { sim_.io.backspace(IN_); }

// Adds the item and file to an error report and returns; unlike sfr_input_error it does not stop
// the run itself.
void sfr_item_stopped(Simulation& sim, int IN, int out_unit, std::string_view item) {
    sim.io.write(message_unit(sim.io, out_unit), "(1X,'-- IN ',A,' OF THE SFR FILE ON UNIT',I4,' (',A,')')", item, IN,
                 sim.io.name_of(IN));
}

// Writes the message and ends the run through USTOP. The checks in this file depend on that: after
// a refused layer, row or column, for example, the code below would go on to use the numbers as
// indexes.
void sfr_input_error(Simulation& sim, int IN, int out_unit, std::string_view what, std::string_view routine) {
    sim.io.write(message_unit(sim.io, out_unit),
                 "(1X,/,1X,'*** ERROR *** ',A,/,1X,'-- IN THE SFR FILE ON UNIT',I4,' (',A,') -- STOP EXECUTION (',A,"
                 "')')",
                 what, IN, sim.io.name_of(IN), routine);
    USTOP(" ");
}

// --- define phase ----------------------------------------------------------------

void GWF1SFR1DF(Simulation& sim) {
    Gwf1Sfr1& s = sim.sfr;
    // Drops the lake locations of an earlier use and points the lake and solute locations at 1.
    // They keep that value if the allocate phase turns the package off, since it does so before
    // reserving anything.
    s.lake = Gwf1Sfr1::LakeArrays{};
    s.loc.LAKQIN = s.loc.LAKQDRV = s.loc.LAKQOUT = 1;
    for (std::int32_t& l : s.loc.SOLUTE) l = 1;
}

// --- allocate phase ------------------------------------------------------------------

void GWF1SFR1ALP(Simulation& sim) {
    // The phase runs in a fixed order: read item 1, bring the counts into range, turn the package
    // off if there is nothing to route, check the output units, check the total size, then
    // reserve. Nothing is taken from RX or IR until all checks have passed.
    Gwf1Sfr1& s = sim.sfr;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::SFR];
    const int out_unit = sim.IULIST;
    io.write(out_unit,
             "(/,'SFR1 -- STREAMFLOW ROUTING PACKAGE, VERSION 1',', 8/15/2003',/,9X,'INPUT READ FROM UNIT',I4)", IN);

    // Items 0 and 1.
    FixedStr<200> line;
    URDCOM(io, IN, out_unit, line);
    naming_the_item(sim, IN, out_unit, "ITEM 1", [&] {
        // colnext moves along the line from one URWORD call to the next, so the calls must stay in
        // the order of the values on the line. Code 2 reads an integer and 3 a real; r and n only
        // fill the argument of the kind not being read.
        int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 2, s.NSTRM, r, out_unit, IN);
        URWORD(io, line, colnext, wordfirst, wordlast, 2, s.NSS, r, out_unit, IN);
        URWORD(io, line, colnext, wordfirst, wordlast, 2, s.NSFRPAR, r, out_unit, IN);
        URWORD(io, line, colnext, wordfirst, wordlast, 2, s.NPARSEG, r, out_unit, IN);
        URWORD(io, line, colnext, wordfirst, wordlast, 3, n, s.MANCONST, out_unit, IN);
        URWORD(io, line, colnext, wordfirst, wordlast, 3, n, s.HDIFFTOL, out_unit, IN);
        URWORD(io, line, colnext, wordfirst, wordlast, 2, s.IUSFRCB, r, out_unit, IN);
        URWORD(io, line, colnext, wordfirst, wordlast, 2, s.IUSFRQOUT, r, out_unit, IN);
    });
    // Negative counts become 0 before they are printed, tested or used as array sizes.
    s.NSTRM = std::max(s.NSTRM, 0);
    s.NSS = std::max(s.NSS, 0);
    // Without parameters the parameter segments are dropped as well: NSFRPAR = 0 with NPARSEG = 7
    // gives NPARSEG = 0, and no definition rows are reserved.
    if (s.NSFRPAR < 1) {
        s.NSFRPAR = 0;
        s.NPARSEG = 0;
    }
    s.NPARSEG = std::max(s.NPARSEG, 0);

    io.write(out_unit, "(/,'NUMBER OF STREAM NODES IS ',I6)", s.NSTRM);
    io.write(out_unit, "(/,'NUMBER OF STREAM',' SEGMENTS IS ',I6)", s.NSS);
    io.write(out_unit, "(/,'NUMBER OF STREAM PARAMETERS IS',I5)", s.NSFRPAR);
    io.write(out_unit, "(/,'NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS ',I6)", s.NPARSEG);
    io.write(out_unit, "(/,'MAXIMUM DIFFERENCE IN STREAM HEAD BETWEEN ITERATONS IS ',E10.2)", s.HDIFFTOL);
    io.write(out_unit, "(/,'CONSTANT FOR MANNINGS EQUATION IS ',E11.4,///)", s.MANCONST);
    if (s.IUSFRCB > 0)
        io.write(out_unit, "('FLOW TO AND FROM GROUND WATER FOR EACH STREAM REACH ','WILL BE SAVED ON UNIT ',I4)",
                 s.IUSFRCB);
    if (s.IUSFRQOUT > 0) io.write(out_unit, "('STREAMFLOW OUT OF EACH REACH WILL BE SAVED ON UNIT ',I4)", s.IUSFRQOUT);

    // Clears the package's unit and its counts, so that later tests of the unit see no streamflow
    // routing and loops over reaches or segments run zero times.
    const auto switch_off = [&] {
        sim.TYPEUNIT[slot::SFR] = 0;
        s.NSS = 0;
        s.NSTRM = 0;
    };
    if (s.NSTRM < 1 || s.NSS < 1) {
        io.write(out_unit,
                 "(/,'NO STREAM REACHES (NSTRM) AND/OR SEGMENTS (NSS)--',/,' SFR PACKAGE BEING TURNED OFF',/)");
        switch_off();
        return;
    }
    // Parameters without any segment rows to hold them turn the whole package off, even when NSTRM
    // and NSS are both positive.
    if (s.NPARSEG < 1 && s.NSFRPAR > 0) {
        io.write(out_unit,
                 "(/,'NO STREAM SEGMENTS DEFINED BY PARAMETERS--','NSFRPAR GT ZERO AND NPARSEG LE ZERO',/,"
                 "' SFR PACKAGE BEING TURNED OFF',/)");
        switch_off();
        return;
    }

    // The leakage records must reach a binary data file, the streamflow-out
    // table a formatted file open for writing.
    check_cbc_unit(io, s.IUSFRCB, IN, out_unit, "GWF1SFR1ALP");
    if (s.IUSFRQOUT > 0 && !(io.is_open(s.IUSFRQOUT) && io.form_of(s.IUSFRQOUT) == FileForm::Formatted &&
                             io.action_of(s.IUSFRQOUT) != FileAction::Read))
        sfr_input_error(sim, IN, out_unit,
                        "STREAMFLOW-OUT UNIT " + std::to_string(s.IUSFRQOUT) + " OF ITEM 1 " +
                            (io.is_open(s.IUSFRQOUT) ? "IS NOT A FORMATTED OUTPUT FILE OF THE NAME FILE"
                                                     : "IS NOT OPENED BY THE NAME FILE"),
                        "GWF1SFR1ALP");

    s.NRCHDIM = s.NSTRM;
    s.NSSDIM = s.NSS;
    // Segment tables hold the NSS segments first and the parameter definitions after them. With
    // NSS = 10 and NPARSEG = 4 there are 14 rows, and the definitions take rows 11 to 14.
    s.NSEGALL = s.NSS + s.NPARSEG;
    s.NTABMAX = SFR_NTABMAX;
    const bool lake = sim.TYPEUNIT[slot::LAK] > 0;

    // The whole reservation, counted first, so that counts beyond what a
    // 32-bit location can address stop here naming item 1.
    const std::int64_t nr = s.NSTRM, ns = s.NSS, na = static_cast<std::int64_t>(s.NSS) + s.NPARSEG;
    // This sum must match the RX reservations below term by term; a table added there and not here
    // would escape the limit check. 2 * ns stands for SEGQOUT and SEGQDIV, 3 * ns for the three
    // lake flow arrays, and 8 for the single elements reserved when there is no lake package.
    const std::int64_t rx_need = SFR_RCHDATA * nr + SFR_SEGDATA * na + 2 * ns + SFR_SECTPTS * na + SFR_NTABMAX * na +
                                 (lake ? 3 * ns : 8) + SFR_SOLUTE_SLOTS + SFR_RCHFLOW * nr;
    // The same count for IR: the lone ns is SEGNDEF, which has no rows for parameter definitions,
    // and the lone na is SEGDEST, which does.
    const std::int64_t ir_need = SFR_RCHLOC * nr + SFR_SEGCODE * na + ns + na + SFR_DIVLINK * na;
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    // Elements already used by other packages count too, since a location is a position in the
    // whole array and not within this package's share.
    if (sim.RX.used() + rx_need > limit || sim.IR.used() + ir_need > limit)
        sfr_input_error(sim, IN, out_unit,
                        std::to_string(s.NSTRM) + " REACHES AND " + std::to_string(na) +
                            " SEGMENT ROWS OF ITEM 1 WOULD TAKE THE RX OR IR ARRAY BEYOND " + std::to_string(limit) +
                            " ELEMENTS",
                        "GWF1SFR1ALP");

    // Positions before the first reservation; the element counts printed at the end are the
    // differences from these.
    const std::int64_t rx0 = sim.RX.next(), ir0 = sim.IR.next();
    Gwf1Sfr1::Locations& L = s.loc;
    L.RCHDATA = sim.RX.reserve(SFR_RCHDATA * nr);
    L.RCHLOC = sim.IR.reserve(SFR_RCHLOC * nr);
    L.SEGDATA = sim.RX.reserve(SFR_SEGDATA * na);
    L.SEGCODE = sim.IR.reserve(SFR_SEGCODE * na);
    L.SEGNDEF = sim.IR.reserve(ns);
    L.SEGDEST = sim.IR.reserve(na);
    L.SEGQOUT = sim.RX.reserve(ns);
    L.SEGQDIV = sim.RX.reserve(ns);
    L.SECTPTS = sim.RX.reserve(SFR_SECTPTS * na);
    L.DIVLINK = sim.IR.reserve(SFR_DIVLINK * na);
    L.RATETAB = sim.RX.reserve(SFR_NTABMAX * na);
    // With the lake package active the three flow arrays have one element per segment, and their
    // locations are copied to the lake package so that both work on the same storage.
    if (lake) {
        L.LAKQIN = sim.RX.reserve(ns);
        L.LAKQOUT = sim.RX.reserve(ns);
        L.LAKQDRV = sim.RX.reserve(ns);
        // The lake package, whose allocate phase comes next, reads them.
        Gwf1Lak3::StreamLinks& k = sim.lak.sfr;
        k.NSS = s.NSS;
        k.NSSDIM = s.NSSDIM;
        k.LAKQIN = L.LAKQIN;
        k.LAKQOUT = L.LAKQOUT;
        k.LAKQDRV = L.LAKQDRV;
    } else {
        // Without lakes each array still gets one element of its own, so every location set here
        // refers to reserved storage.
        Gwf1Sfr1::LakeArrays& k = s.lake;
        k.LKVOLUME = sim.RX.reserve(1);
        k.LKSTAGE0 = sim.RX.reserve(1);
        k.LKCONC = sim.RX.reserve(1);
        k.LKSTGPREV = sim.RX.reserve(1);
        L.LAKQIN = sim.RX.reserve(1);
        L.LAKQDRV = sim.RX.reserve(1);
        L.LAKQOUT = sim.RX.reserve(1);
        k.LKSTAGE = sim.RX.reserve(1);
    }
    for (std::int32_t& l : L.SOLUTE) l = sim.RX.reserve(1);
    L.RCHFLOW = sim.RX.reserve(SFR_RCHFLOW * nr);

    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY SFR')", sim.RX.next() - rx0);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY SFR')", sim.IR.next() - ir0);
}

// --- reach input and parameter definitions -------------------------------------------------

void GWF1SFR1RPP(Simulation& sim, int IPASS) {
    // Clears the tables, reads and checks the reach lines, warns about reaches in cells that are
    // not variable head, then reads the parameter definitions. The clearing must come first
    // because segment lengths are summed into their table.
    Gwf1Sfr1& s = sim.sfr;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::SFR];
    // Output of this phase goes to IUGLOB, whereas the allocate phase writes to IULIST.
    const int out_unit = sim.IUGLOB;
    const SfrTables t(sim);

    // Everything the input fills starts at zero in every pass.
    for (int l = 1; l <= s.NSTRM; ++l) {
        // Only the fields up to CONDUCTANCE are cleared; the fill relies on the fields of one
        // reach lying next to each other, starting at LENGTH.
        std::fill_n(&t.rch(rchdata::LENGTH, l), rchdata::CONDUCTANCE, 0.0f);  // fields 1 to 16
        std::fill_n(&t.rloc(rchloc::LAYER, l), SFR_RCHLOC, 0);
    }
    std::fill_n(t.SEGQOUT, s.NSS, 0.0f);
    std::fill_n(t.SEGQDIV, s.NSS, 0.0f);
    std::fill_n(t.SEGCODE, static_cast<std::ptrdiff_t>(SFR_SEGCODE) * s.NSEGALL, 0);
    std::fill_n(t.SEGDEST, s.NSEGALL, 0);
    std::fill_n(t.DIVLINK, static_cast<std::ptrdiff_t>(SFR_DIVLINK) * s.NSEGALL, 0);
    // Needed for correct segment lengths: two reaches of 100 and 150 add up to 250, and a second
    // pass over uncleared rows would make that 500.
    std::fill_n(t.SEGDATA, static_cast<std::ptrdiff_t>(SFR_SEGDATA) * s.NSEGALL, 0.0f);
    std::fill_n(t.SECTPTS, static_cast<std::ptrdiff_t>(SFR_SECTPTS) * s.NSEGALL, 0.0f);
    std::fill_n(t.RATETAB, static_cast<std::ptrdiff_t>(s.NTABMAX) * s.NSEGALL, 0.0f);

    io.write(out_unit,
             "(//,'   STREAM NETWORK DESCRIPTION: ',//,'   LAYER    ROW    COL   SEGMENT   REACH     LENGTH',/,"
             "26X,'NUMBER   NUMBER    IN CELL',/,3X,50('-'))");

    // Item 2: the reach lines.
    SfrItemReader reader(sim, IN, out_unit, "GWF1SFR1RPP");
    // running is the segment now being read and counter the number of its reaches met so far;
    // together they give the only segment and reach numbers the next line may carry.
    int running = 0, counter = 0;
    for (int l = 1; l <= s.NSTRM; ++l) {
        std::int32_t K = 0, I = 0, J = 0, ISEG = 0, IRCH = 0;
        float length = 0.0f;
        reader.read("ITEM 2 (REACH " + std::to_string(l) + ")", K, I, J, ISEG, IRCH, length);
        // The line is echoed before it is checked, so a refused reach still appears in the output
        // above its error message.
        io.write(out_unit, "(2X,I6,2I7,I8,I9,3X,E11.3)", K, I, J, ISEG, IRCH, length);
        if (K < 1 || K > sim.NUMLAY || I < 1 || I > sim.NUMROW || J < 1 || J > sim.NUMCOL)
            sfr_input_error(sim, IN, out_unit,
                            "REACH LINE " + std::to_string(l) + " OF ITEM 2 NAMES LAYER " + std::to_string(K) +
                                ", ROW " + std::to_string(I) + ", COLUMN " + std::to_string(J) +
                                ", OUTSIDE THE GRID OF " + std::to_string(sim.NUMLAY) + " LAYERS, " +
                                std::to_string(sim.NUMROW) + " ROWS AND " + std::to_string(sim.NUMCOL) + " COLUMNS",
                            "GWF1SFR1RPP");
        // A reach without length has no streambed to leak through and
        // divides the runoff it takes of its segment by nothing.
        if (!(length > 0.0f))
            sfr_input_error(sim, IN, out_unit,
                            "REACH LINE " + std::to_string(l) + " OF ITEM 2 GIVES THE LENGTH " +
                                std::string(trim_blanks(fmt::sprint("(1P,G12.5)", length))) + " FOR REACH " +
                                std::to_string(IRCH) + " OF SEGMENT " + std::to_string(ISEG) +
                                ": A REACH LENGTH MUST BE GREATER THAN 0",
                            "GWF1SFR1RPP");
        // Must come before the segment number is used as a row of the segment table below.
        if (ISEG < 1 || ISEG > s.NSS) {
            io.write(out_unit, "('SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS')");
            USTOP(" ");
        }
        // A change of segment may only go up by one. Segments 1, 1, 2 pass; for 1, 1, 3 the third
        // line raises running to 2, which differs from 3, and the run stops. A return to an
        // earlier segment fails the same way.
        if (ISEG != running) {
            ++running;
            counter = 0;
            if (ISEG != running) {
                io.write(out_unit, "('SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS')");
                USTOP(" ");
            }
        }
        ++counter;
        // Reaches must count 1, 2, 3 within their segment: since counter restarts at each new
        // segment, a segment opening with reach 2 meets counter = 1 and stops the run.
        if (IRCH != counter) {
            io.write(out_unit,
                     "('EACH SEGMENT MUST START WITH REACH 1, AND',/,'REACHES MUST BE NUMBERED CONSECUTIVELY')");
            USTOP(" ");
        }
        t.rloc(rchloc::LAYER, l) = K;
        t.rloc(rchloc::ROW, l) = I;
        t.rloc(rchloc::COLUMN, l) = J;
        t.rloc(rchloc::SEGMENT, l) = ISEG;
        t.rloc(rchloc::REACH, l) = IRCH;
        t.rch(rchdata::LENGTH, l) = length;
        // The input gives no segment length here; it is the sum over the segment's reaches and is
        // complete only after the last reach line.
        t.seg(segdata::LENGTH, ISEG) += length;
    }

    // The cells of the reaches: warnings only; the routing finds the
    // uppermost active cell of the column at or below the reach's layer.
    const std::int32_t* IBOUND = sim.IBOUND();
    int inactive = 0;
    for (int l = 1; l <= s.NSTRM; ++l) {
        const int K = t.rloc(rchloc::LAYER, l), I = t.rloc(rchloc::ROW, l), J = t.rloc(rchloc::COLUMN, l);
        // The index is within the grid because the reach lines were checked against its layers,
        // rows and columns as they were read.
        const std::int32_t ib = IBOUND[sim.cell(J, I, K)];
        if (ib == 0) {
            // Only the first inactive cell is described in full; the others are just counted for
            // the summary after the loop.
            if (++inactive == 1)
                io.write(
                    out_unit,
                    "(/,'*** WARNING *** FIRST OCCURRENCE WHERE A ','STREAM REACH IS ASSIGNED TO AN INACTIVE CELL ',"
                    "'IS SEGMENT ',I4,' REACH NO.',I4,/,' IBOUND ','ARRAY VALUE IS ',I4,' AT LAYER ',I4,'; ROW ',I4,"
                    "'; COLUMN ',I4,'.')",
                    t.rloc(rchloc::SEGMENT, l), t.rloc(rchloc::REACH, l), ib, K, I, J);
        } else if (ib < 0) {
            // Constant-head cells, by contrast, are reported for each reach and are not counted in
            // the summary.
            io.write(
                out_unit,
                "('*** WARNING *** STREAM SEGMENT ',I4,' REACH NO. ',I4,' IS CONNECTED TO A CONSTANT ','HEAD CELL.',"
                "/,'IBOUND ARRAY VALUE IS ',I4,' AT ','LAYER ',I4,'; ROW ',I4,'; COLUMN ',I4,'.',/,"
                "'NO STREAM LEAKAGE WILL BE ALLOWED-- SUGGEST ','REMOVING STREAM REACH FROM CELL OR CHANGE CELL ',"
                "'TO VARIABLE HEAD.',/)",
                t.rloc(rchloc::SEGMENT, l), t.rloc(rchloc::REACH, l), ib, K, I, J);
        }
    }
    if (inactive == 1) {
        io.write(out_unit,
                 "('*** WARNING *** ONLY 1 STREAM REACH WAS ','ASSIGNED TO A CELL WHERE THE IBOUND ARRAY ',"
                 "'WAS ZERO.',/,'PROGRAM SEARCHES FOR UPPERMOST ','ACTIVE CELL IN VERTICAL COLUMN,IF ALL CELLS ',"
                 "'ARE INACTIVE, STREAM LEAKAGE WILL NOT BE ','ALLOWED. ')");
    } else if (inactive > 1) {
        io.write(out_unit,
                 "('*** WARNING *** A TOTAL OF ',I5,'STREAM REACHES ','WERE ASSIGNED TO CELLS WHERE THE IBOUND ARRAY ',"
                 "'WAS ZERO.',/,'PROGRAM SEARCHES FOR UPPERMOST ','ACTIVE CELL IN VERTICAL COLUMN FOR ALL ',"
                 "'OCCURRENCES.',/,'IF ALL CELLS IN A VERTICAL ','COLUMN ARE INACTIVE, STREAM LEAKAGE WILL NOT BE ',"
                 "'ALLOWED FOR ASSOCIATED STREAM REACH. ')",
                 inactive);
    }

    // Items 3 and 4: the parameter definitions, in rows NSS+1 onward.
    int next_row = s.NSS + 1;
    // next_row carries over from one parameter to the next, so their definitions lie one after
    // another in the segment tables.
    for (int p = 1; p <= s.NSFRPAR; ++p) {
        const int first = next_row;
        int IP = 0, NUMINST = 0;
        const std::string item = "ITEM 3 (PARAMETER " + std::to_string(p) + ")";
        naming_the_item(sim, IN, out_unit, item, [&] {
            UPARLSTRP(sim, next_row, s.NSEGALL, IN, out_unit, IP, "SFR", "SFR", IPASS, NUMINST, sim.par.NEXTINST);
        });
        const int instances = std::max(1, NUMINST);
        // UPARLSTRP has advanced next_row past the rows of all the parameter's instances, so the
        // difference is shared equally among them. With first = 11, next_row = 17 and NUMINST = 3,
        // N is 2 and the instances start at rows 11, 13 and 15. A parameter without instances
        // (NUMINST = 0) counts as one block.
        const int N = (next_row - first) / instances;
        for (int i = 1; i <= instances; ++i) {
            // The instance's own line stands ahead of its segments in the file, so it must be read
            // before them; a parameter without instances has no such line.
            if (NUMINST > 0) naming_the_item(sim, IN, out_unit, item, [&] { UINSRP(sim, i, IN, out_unit, IP, IPASS); });
            const int row = first + (i - 1) * N;
            // Reads the N segments of this block into their rows as definitions, after which they
            // are printed from the tables, so the listing shows what was stored.
            SGWF1SFR1RDSEG(sim, N, row, IN, out_unit, SfrEntryMode::Definition);
            SGWF1SFR1PRSEG(sim, N, row, out_unit);
        }
    }
    io.write(out_unit, "(/)");
}

}  // namespace vld
