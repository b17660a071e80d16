// Streamflow-routing package: segment entries, their printer, parameter
// activation, the stress-period input with its checks, the classification
// of the segments and the reach properties, and the check against the
// sensitivity process.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1sfr1.hpp"
#include "surfacewater/gwf1sfr1_tables.hpp"

namespace vld {

namespace {

// Turns the stream input of a stress period into segment rows and then into the reach values used
// for flow and leakage. Rows 1 to NSS hold the segments themselves, and rows above NSS hold
// parameter definitions, which reach a segment when an activated parameter is copied onto it. Both
// routes raise the segment's count in SEGNDEF, so a segment given twice in a period is caught. The
// period routine reads first, then checks the links, indexes the segments, prints them,
// interpolates the reaches and checks the channels; the index relies on the links having passed. A
// separate test stops the run when the sensitivity process is combined with options it does not
// support.
std::string number(double v) {
    char text[32];
    // Seven significant digits are about what a float carries, and the values passed here come
    // from single-precision tables. The longest result, such as -1.234567e+308, fits well within
    // 32 characters.
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

// Stops for a value of the segment data that would make the reach's terms
// undefined (a division by zero, the root of a negative number).
[[noreturn]] void undefined_term(Simulation& sim, int seg, int reach, std::string_view what, double value,
                                 std::string_view rule) {
    std::string where = "STREAM SEGMENT " + std::to_string(seg);
    // A reach number of 0 means that the value belongs to the whole segment, so the message names
    // no reach.
    if (reach > 0) where += " REACH " + std::to_string(reach);
    sfr_input_error(sim, sim.TYPEUNIT[slot::SFR], sim.IULIST,
                    where + ": " + std::string(what) + " IS " + number(value) + "; " + std::string(rule) +
                        " (STRESS PERIOD " + std::to_string(sim.PERNUM) + ")",
                    "GWF1SFR1RPS");
}

}  // namespace

// --- segment entries ----------------------------------------------------------------

void SGWF1SFR1RDSEG(Simulation& sim, int NENTRIES, int FIRSTROW, int IN, int out_unit, SfrEntryMode mode) {
    Gwf1Sfr1& s = sim.sfr;
    Units& io = sim.io;
    // The tables object gives access to storage shared by all the routines here, so what is
    // written through it below is what the checks and the printer later read. Its row arguments
    // count from 1, while the bare arrays SEGDEST and SEGNDEF count from 0 and need the -1.
    const SfrTables t(sim);
    SfrItemReader reader(sim, IN, out_unit, "SGWF1SFR1RDSEG");
    const bool definition = mode == SfrEntryMode::Definition;
    const std::string item = definition ? "ITEM 4" : "ITEM 6";
    for (int k = 1; k <= NENTRIES; ++k) {
        const std::string entry = " (ENTRY " + std::to_string(k) + ")";
        std::int32_t NSEG = 0, ICALC = 0, SEGDEST = 0, upstream_segment = 0;
        // Only the four leading integers are read here, because the layout of the rest of the line
        // depends on two of them: ICALC and the upstream segment decide which further values are
        // present.
        reader.read(item + "A" + entry, NSEG, ICALC, SEGDEST, upstream_segment);
        if (NSEG < 1 || NSEG > s.NSS) {
            io.write(out_unit, "(/,'SEGMENT NUMBER (NSEG) OUT OF RANGE: ',I6,/,'READING ENTRY ',I6,A)", NSEG, k,
                     definition ? " OF ITEM 4A" : " OF ITEM 6A");
            USTOP(" ");
        }
        if (ICALC < 0 || ICALC > 4)
            sfr_input_error(sim, IN, out_unit,
                            "ICALC OF STREAM SEGMENT " + std::to_string(NSEG) + " IS " + std::to_string(ICALC) +
                                " IN ENTRY " + std::to_string(k) + " OF " + item + "A; IT MUST BE 0, 1, 2, 3 OR 4",
                            "SGWF1SFR1RDSEG");
        // A period entry goes straight into the row of its own segment. A definition goes into the
        // parameter rows in order of reading: with NSS = 10 and FIRSTROW = 11, entry 3 lands in
        // row 13, whatever segment it names.
        int row = NSEG;
        if (definition) {
            row = FIRSTROW + k - 1;
            if (row <= s.NSS || row > s.NSEGALL)
                sfr_input_error(sim, IN, out_unit,
                                "ENTRY " + std::to_string(k) + " OF ITEM 4A FALLS OUTSIDE THE " +
                                    std::to_string(s.NPARSEG) + " SEGMENT ROWS RESERVED FOR PARAMETERS",
                                "SGWF1SFR1RDSEG");
            // The row number of a definition says nothing about its segment, so the segment is
            // stored as the target for activation and printing. The length is copied because the
            // printer takes it from the row, and item 4 itself supplies none.
            t.code(segcode::TARGET, row) = NSEG;
            t.seg(segdata::LENGTH, row) = t.seg(segdata::LENGTH, NSEG);
        } else {
            // A definition row is not counted here; its segment is counted when the parameter is
            // activated. Two period entries for one segment give a count of 2, on which
            // check_segments stops.
            ++t.SEGNDEF[NSEG - 1];
        }

        // Item a again, whole, into the row: IPRIOR only for a diversion from
        // a segment, the number of table points only for a rating table.
        reader.step_back();
        std::int32_t again_seg = 0, again_icalc = 0;
        std::vector<fmt::InItem> a;
        a.emplace_back(again_seg);
        a.emplace_back(again_icalc);
        // The list must follow the order of the values on the line, and each item refers directly
        // to its place in the row, so reading the list fills the tables without a further copy.
        a.emplace_back(t.SEGDEST[row - 1]);
        a.emplace_back(t.link(divlink::SOURCE, row));
        if (upstream_segment > 0) a.emplace_back(t.link(divlink::IPRIOR, row));
        if (ICALC == 4) a.emplace_back(t.code(segcode::TABLE_POINTS, row));
        // One span takes the inflow, runoff, evapotranspiration and precipitation in that order.
        // It relies on the four fields lying next to each other within a row, as do the other
        // spans built from a single field below.
        a.emplace_back(std::span<float>(&t.seg(segdata::INFLOW, row), 4));
        if (ICALC == 1) a.emplace_back(t.seg(segdata::CHANNEL_ROUGHNESS, row));
        if (ICALC == 2) a.emplace_back(std::span<float>(&t.seg(segdata::CHANNEL_ROUGHNESS, row), 2));
        if (ICALC == 3) {
            a.emplace_back(std::span<float>(&t.seg(segdata::CDPTH, row), 2));  // CDPTH, FDPTH
            a.emplace_back(std::span<float>(&t.seg(segdata::AWDTH, row), 2));  // AWDTH, BWDTH
        }
        reader.read_items(item + "A" + entry, a);
        // The two passes must agree on the segment, the method and the upstream segment. If they
        // differ, the list built from the first pass did not match the values read in the second,
        // and the row cannot be trusted.
        if (again_seg != NSEG || again_icalc != ICALC || t.link(divlink::SOURCE, row) != upstream_segment)
            sfr_input_error(sim, IN, out_unit,
                            "ENTRY " + std::to_string(k) + " OF " + item +
                                "A MUST GIVE NSEG, ICALC, SEGDEST AND THE UPSTREAM SEGMENT ON ITS FIRST LINE: " +
                                reader.last_line(),
                            "SGWF1SFR1RDSEG");
        t.code(segcode::ICALC, row) = ICALC;

        // Items b and c: the upstream and downstream ends.
        const int nend = ICALC == 0 ? 5 : ICALC == 1 ? 4 : 3;
        const std::string at = " (SEGMENT " + std::to_string(NSEG) + ")";
        std::span<float> upstream(&t.seg(segdata::BED_K_UP, row), static_cast<std::size_t>(nend));
        std::span<float> downstream(&t.seg(segdata::BED_K_DOWN, row), static_cast<std::size_t>(nend));
        reader.read(item + "B" + at, upstream);
        reader.read(item + "C" + at, downstream);

        // Item d: the eight-point cross section.
        if (ICALC == 2) {
            // The section is stored as sixteen values: the eight X distances first, then the eight
            // Z heights, so point j has its X at index j - 1 and its Z at index j + 7.
            std::span<float> x(t.section(row), 8), z(t.section(row) + 8, 8);
            reader.read(item + "D" + at, x);
            reader.read(item + "D" + at, z);
        }

        // Item e: the rating table.
        if (ICALC == 4) {
            const int N = t.code(segcode::TABLE_POINTS, row);
            if (N < 2) {
                io.write(out_unit,
                         "(/,'NUMBER OF POINTS USED TO RELATE ','STREAMFLOW WITH STREAM DEPTH AND WIDTH FOR ',"
                         "'SEGMENT ',I6,' IS LESS THAN TWO',//,'PROGRAM STOPPING')",
                         NSEG);
                USTOP(" ");
            }
            // A table needs three values for each point, so a row with room for NTABMAX values
            // holds a third as many points; 150 values would allow 50.
            if (N > s.NTABMAX / 3) {
                io.write(out_unit,
                         "('FOR SEGMENT ',I6,' NUMBER OF POINTS','USED TO RELATE STREAMFLOW WITH DEPTH AND ',"
                         "'WIDTH IS ',I5,//,'WHICH IS MORE THAN ','MAXIMUM NUMBER OF 50 POINTS',//,'PROGRAM STOPPING')",
                         NSEG, N);
                USTOP(" ");
            }
            const std::size_t n = static_cast<std::size_t>(N);
            // The three columns are packed by the actual number of points, not by the maximum.
            // With N = 3 the flows take indexes 0 to 2, the depths 3 to 5 and the widths 6 to 8. A
            // table can therefore be read only together with its own N, and changing N alone would
            // shift the depths and widths.
            std::span<float> flows(t.table(row), n), depths(t.table(row) + N, n), widths(t.table(row) + 2 * N, n);
            reader.read(item + "E" + at, flows);
            reader.read(item + "E" + at, depths);
            reader.read(item + "E" + at, widths);
        }
    }
}

void SGWF1SFR1PRSEG(Simulation& sim, int NROWS, int FIRSTROW, int out_unit) {
    Units& io = sim.io;
    const SfrTables t(sim);
    const int last = FIRSTROW + NROWS - 1;
    // Starting at row 1 means that the rows are the segments themselves. Any other start means
    // parameter rows, whose segment number has to be looked up in the target code, and whose
    // conductivities are headed as factors since the parameter value has yet to multiply them.
    const bool period = FIRSTROW == 1;
    const auto number_of = [&](int row) { return period ? row : t.code(segcode::TARGET, row); };
    // The span runs over consecutive fields of one row, so five values from LENGTH give the
    // length, inflow, runoff, evapotranspiration and precipitation under the headings in that
    // order.
    const auto values = [&](int row, int field, int n) {
        return std::span<const float>(&t.seg(field, row), static_cast<std::size_t>(n));
    };

    io.write(out_unit,
             "(//,20X,'INPUT DATA FOR EACH STREAM SEGMENT',/,1X,93('-'),//,"
             "'SEGMENT    SEG.     INFLOW   OVERLAND   ','STREAM    STREAM   ICALC  OUTFLOW  DIVERSION PRIORITY',"
             "/,4X,'NO.    LENGTH     RATE     RUNOFF      ','ET       PPT.    METH.  TO SEG.  FROM SEG.    NO.',/)");
    for (int row = FIRSTROW; row <= last; ++row)
        io.write(out_unit, "(1X,I6,1X,5E10.3,2X,I3,3X,I6,3X,I6,4X,I5)", number_of(row), values(row, segdata::LENGTH, 5),
                 t.code(segcode::ICALC, row), t.SEGDEST[row - 1], t.link(divlink::SOURCE, row),
                 t.link(divlink::IPRIOR, row));

    io.write(out_unit,
             "(//,9X,'STREAMBED PROPERTIES AND STREAM ','DIMENSIONS',//,A,"
             "'BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF ','STREAM     DEPTH OF STREAM    STREAM ROUGHNESS',"
             "/,'   No.     UPPER     LOWER     UPPER     ','LOWER     UPPER     LOWER     UPPER     LOWER     ',"
             "'UPPER     LOWER   CHANNEL      BANK',/)",
             period ? "SEGMENT     BED HYD. COND.      " : "SEGMENT  BED HYD. COND. FACTOR  ");
    for (int row = FIRSTROW; row <= last; ++row) {
        const int ICALC = t.code(segcode::ICALC, row);
        const float k_up = t.seg(segdata::BED_K_UP, row), k_down = t.seg(segdata::BED_K_DOWN, row);
        const float thick_up = t.seg(segdata::BED_THICKNESS_UP, row);
        const float thick_down = t.seg(segdata::BED_THICKNESS_DOWN, row);
        const float top_up = t.seg(segdata::BED_TOP_UP, row), top_down = t.seg(segdata::BED_TOP_DOWN, row);
        // Each method prints just the fields it has read. Blank columns keep the rest under their
        // headings: 20X skips the two depths for ICALC 1, and 40X skips the widths and depths for
        // ICALC 2. Fields that a method does not use may still hold values from an earlier period
        // and are left out.
        if (ICALC <= 0)
            io.write(out_unit, "(I6,1X,10E10.3)", number_of(row), k_up, k_down, thick_up, thick_down, top_up, top_down,
                     t.seg(segdata::WIDTH_UP, row), t.seg(segdata::WIDTH_DOWN, row), t.seg(segdata::DEPTH_UP, row),
                     t.seg(segdata::DEPTH_DOWN, row));
        else if (ICALC == 1)
            io.write(out_unit, "(I6,1X,8E10.3,20X,E10.3)", number_of(row), k_up, k_down, thick_up, thick_down, top_up,
                     top_down, t.seg(segdata::WIDTH_UP, row), t.seg(segdata::WIDTH_DOWN, row),
                     t.seg(segdata::CHANNEL_ROUGHNESS, row));
        else if (ICALC == 2)
            io.write(out_unit, "(I6,1X,6E10.3,40X,2E10.3)", number_of(row), k_up, k_down, thick_up, thick_down, top_up,
                     top_down, t.seg(segdata::CHANNEL_ROUGHNESS, row), t.seg(segdata::BANK_ROUGHNESS, row));
        else
            io.write(out_unit, "(I6,1X,6E10.3)", number_of(row), k_up, k_down, thick_up, thick_down, top_up, top_down);
    }

    // The tables of the segments with a cross section, power functions or a
    // rating table, each heading before its first row.
    const auto rows_of = [&](int icalc, std::string_view heading, auto&& write_row) {
        bool first = true;
        for (int row = FIRSTROW; row <= last; ++row) {
            if (t.code(segcode::ICALC, row) != icalc) continue;
            if (first) io.write(out_unit, heading);
            first = false;
            write_row(row);
        }
    };
    // An offset of 0 selects the X half of the section and 8 the Z half. The two halves are
    // printed by separate passes, so all the X rows come before the Z rows.
    const auto section = [&](int row, int from) {
        io.write(out_unit, "(7X,I6,5X,8E10.3)", number_of(row), std::span<const float>(t.section(row) + from, 8));
    };
    rows_of(2,
            "(/,' EIGHT POINT CROSS SECTION DATA ','FOR SEGMENTS WITH ICALC = 2',/,3X,' X VALUES',"
            "' X VALUES START FROM LEFT SIDE LOOKING ','DOWNSTREAM',//,5X,'SEGMENT NO.',"
            "'        X1        X2        X3        X4','        X5        X6        X7        X8')",
            [&](int row) { section(row, 0); });
    rows_of(2,
            "(/,3X,' Z VALUES ARE RELATIVE TO STREAM','BED ELEVATION',//,5X,'SEGMENT NO.          ',"
            "'Z1        Z2        Z3        Z4        Z5','        Z6        Z7        Z8')",
            [&](int row) { section(row, 8); });
    rows_of(3,
            "(/,'STREAMFLOW RELATION WITH DEPTH IS ','BASED ON EQUATION Q = CDPTH*(DEPTH)**FDPTH',/,"
            "'STREAMFLOW RELATION WITH WIDTH IS ','BASED ON EQUATION Q = AWDTH*(WIDTH)**BWDTH',//,"
            "'SEGMENT NO.      CDPTH     FDPTH    ','AWDTH     BWDTH',/)",
            [&](int row) {
                io.write(out_unit, "(5X,I6,4E10.3)", number_of(row), t.seg(segdata::CDPTH, row),
                         t.seg(segdata::FDPTH, row), t.seg(segdata::AWDTH, row), t.seg(segdata::BWDTH, row));
            });
    rows_of(4,
            "(/,'STREAMFLOW RELATION WITH DEPTH ','AND WIDTH IS BASED ON TABULATED VALUES',//,2X,"
            "'SEGMENT NO.   STREAMFLOW       DEPTH       ','WIDTH',/)",
            [&](int row) {
                const int N = t.code(segcode::TABLE_POINTS, row);
                // The offsets follow the packed layout of the reader: flow at j, depth at N + j
                // and width at 2N + j.
                const float* tab = t.table(row);
                for (int j = 0; j < N; ++j)
                    io.write(out_unit, "(5X,I6,2X,3(3X,E10.4))", number_of(row), tab[j], tab[N + j], tab[2 * N + j]);
            });
}

// --- parameter activation ------------------------------------------------------------

void SGWF1SFR1PARMOV(Simulation& sim, int IN, int out_unit) {
    ParameterTables& par = sim.par;
    Units& io = sim.io;
    // Activation copies the parameter's rows over the rows of their target segments, so that later
    // steps need not know whether a segment came from an entry or from a parameter. The definition
    // rows stay unchanged and can be activated again in a later period with their original
    // factors.
    const SfrTables t(sim);
    FixedStr<200> line;
    read_input_line(io, IN, out_unit, line, "ITEM 7 (A PARAMETER TO ACTIVATE)", "SGWF1SFR1PARMOV");
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    // The call takes the parameter name and moves colnext past it. The same line and position go
    // on to the instance lookup below, which continues from there.
    URWORD(io, line, colnext, wordfirst, wordlast, 0, n, r, out_unit, IN);
    const FixedStr<10> name(word_at(line, wordfirst, wordlast));
    io.write(out_unit, "(/,' Parameter:  ',A)", name);
    int IP = 0;
    UPARFIND(sim, name, "SFR", "SFR", IP, out_unit);

    // The span covers the rows of all instances together, so dividing by the number of instances
    // gives the rows of one. A parameter without instances has a zero there and keeps the whole
    // span; the test also avoids dividing by zero.
    int N = par.PARSPAN[IP][2] - par.PARSPAN[IP][1] + 1;
    if (par.PARSPAN[IP][3] > 0) N /= par.PARSPAN[IP][3];
    const int instance = activate_parameter_instance(sim, line, colnext, IN, IP, "SFR ", out_unit, "SGWF1SFR1PARMOV");
    const float value = par.PARVALUE[IP];

    // Instances lie one after another. With rows 11 to 16 and two instances N is 3, so instance 2
    // starts at 11 + 3 = 14 and covers rows 14 to 16. Without instances the number has to be 1 for
    // the span to start at its first row.
    const int first = par.PARSPAN[IP][1] + (instance - 1) * N;
    for (int row = first; row < first + N; ++row) {
        const int target = t.code(segcode::TARGET, row);
        // This is the same count that period entries raise, so a segment given both in item 6 and
        // by a parameter, or by two parameters, reaches 2 and stops the run in check_segments.
        ++t.SEGNDEF[target - 1];
        const int ICALC = t.code(segcode::ICALC, row);
        t.code(segcode::ICALC, target) = ICALC;
        t.SEGDEST[target - 1] = t.SEGDEST[row - 1];
        t.link(divlink::SOURCE, target) = t.link(divlink::SOURCE, row);
        if (t.link(divlink::SOURCE, row) > 0) t.link(divlink::IPRIOR, target) = t.link(divlink::IPRIOR, row);
        // The loop starts after the length on purpose: the target keeps its own segment length,
        // which the interpolation along the reaches divides by.
        for (int f = segdata::INFLOW; f <= segdata::PRECIP_RATE; ++f) t.seg(f, target) = t.seg(f, row);
        // Only the fields that the method reads are copied. The others in the definition row were
        // never filled for this ICALC and would carry no meaning over to the segment.
        switch (ICALC) {
            case 1: t.seg(segdata::CHANNEL_ROUGHNESS, target) = t.seg(segdata::CHANNEL_ROUGHNESS, row); break;
            case 2:
                t.seg(segdata::CHANNEL_ROUGHNESS, target) = t.seg(segdata::CHANNEL_ROUGHNESS, row);
                t.seg(segdata::BANK_ROUGHNESS, target) = t.seg(segdata::BANK_ROUGHNESS, row);
                break;
            case 3:
                for (int f : {segdata::CDPTH, segdata::FDPTH, segdata::AWDTH, segdata::BWDTH})
                    t.seg(f, target) = t.seg(f, row);
                break;
            case 4: t.code(segcode::TABLE_POINTS, target) = t.code(segcode::TABLE_POINTS, row); break;
            default: break;
        }
        const int nend = ICALC <= 0 ? 5 : ICALC == 1 ? 4 : 3;
        for (int f = segdata::BED_K_UP; f < segdata::BED_K_UP + nend; ++f) t.seg(f, target) = t.seg(f, row);
        // The parameter value scales the conductivity at both ends and nothing else. A factor of 2
        // with a parameter value of 0.5 gives the segment a conductivity of 1. Multiplying the
        // target after the copy, and not the definition row, keeps repeated activations from
        // compounding.
        t.seg(segdata::BED_K_UP, target) *= value;
        for (int f = segdata::BED_K_DOWN; f < segdata::BED_K_DOWN + nend; ++f) t.seg(f, target) = t.seg(f, row);
        t.seg(segdata::BED_K_DOWN, target) *= value;
        if (ICALC == 2) std::copy_n(t.section(row), SFR_SECTPTS, t.section(target));
        // Copying three times N values is enough because the table is packed, and the target
        // received the same N in the switch above. The two must stay together for the depth and
        // width columns to be found.
        if (ICALC == 4) std::copy_n(t.table(row), 3 * t.code(segcode::TABLE_POINTS, row), t.table(target));
    }
}

// --- stress-period input -------------------------------------------------------------

namespace {

// Checks of every segment after its data are in: definitions, elevations,
// diversion rules, and the numbers of the segments and lakes it links to.
void check_segments(Simulation& sim, const SfrTables& t, const std::vector<int>& reaches_of) {
    Gwf1Sfr1& s = sim.sfr;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const int IN = sim.TYPEUNIT[slot::SFR];
    const bool lake = sim.TYPEUNIT[slot::LAK] > 0;
    for (int n = 1; n <= s.NSS; ++n) {
        // In the first period a segment without data is reported, and it stops the run if reaches
        // depend on it. In later periods a count of 0 passes, since the row still holds what was
        // last given for that segment.
        const int defined = t.SEGNDEF[n - 1];
        if (sim.PERNUM == 1 && defined == 0) {
            io.write(out_unit, "(/,5X,'*** WARNING ***  INPUT DATA FOR SEGMENT',I6,' WERE NOT DEFINED')", n);
            // Its zero data would divide by zero in the conductances of its reaches.
            if (reaches_of[static_cast<std::size_t>(n)] > 0)
                sfr_input_error(sim, IN, out_unit,
                                "STREAM SEGMENT " + std::to_string(n) + " HAS " +
                                    std::to_string(reaches_of[static_cast<std::size_t>(n)]) +
                                    " REACHES BUT NO DATA IN STRESS PERIOD 1",
                                "GWF1SFR1RPS");
        } else if (defined > 1) {
            io.write(out_unit, "('*** ERROR ***  DATA FOR SEGMENT',I6,' WERE DEFINED ',I2,' TIMES (INSTEAD OF ONCE)')",
                     n, defined);
            USTOP(" ");
        }
        // This is only a warning, because a bed that rises downstream is a problem just for the
        // methods that use the slope. For ICALC 1 and 2, reach_properties later stops on a slope
        // that is not above zero, which includes a level bed that passes here without a word.
        if (t.seg(segdata::BED_TOP_UP, n) < t.seg(segdata::BED_TOP_DOWN, n))
            io.write(out_unit,
                     "('*** WARNING *** UPSTREAM ELEVATION IS ','LOWER THAN DOWNSTREAM ELEVATION FOR SEGMENT No. ',I6)",
                     n);
        // The reference makes the resets below change the table itself, so the listing printed
        // afterwards shows the rule in force and not the number that was read.
        std::int32_t& IPRIOR = t.link(divlink::IPRIOR, n);
        if (IPRIOR > 0) {
            io.write(out_unit,
                     "('*** WARNING *** IPRIOR > 0 FOR NSEG = ',I6,/,10X,'THIS OPTION NOT YET AVAILABLE; CODE WILL ',"
                     "'ASSUME IPRIOR = 0')",
                     n);
            IPRIOR = 0;
        } else if (IPRIOR < -3) {
            io.write(out_unit,
                     "('*** WARNING *** IPRIOR < -3 FOR NSEG = ',I6,/,10X,'THIS VALUE IS OUT OF RANGE; CODE WILL ',"
                     "'ASSUME IPRIOR = 0')",
                     n);
            IPRIOR = 0;
        } else if (IPRIOR == -2 && (t.seg(segdata::INFLOW, n) < 0.0f || t.seg(segdata::INFLOW, n) > 1.0f)) {
            io.write(out_unit,
                     "('*** WARNING *** IPRIOR = -2 FOR NSEG = ',I6,' & FLOW VALUE IS OUT OF RANGE (.0 - 1.);',/,"
                     "10X,'ASSUME NO DIVERSION OF FLOW')",
                     n);
            t.seg(segdata::INFLOW, n) = 0.0f;
        }
        // Flow to or from a segment or lake that does not exist would be
        // lost, or read outside the segment and lake tables.
        const int out = t.SEGDEST[n - 1], up = t.link(divlink::SOURCE, n);
        const auto refuse = [&](std::string_view what, int v, std::string_view range) {
            sfr_input_error(sim, IN, out_unit,
                            std::string(what) + " OF STREAM SEGMENT " + std::to_string(n) + " IS " + std::to_string(v) +
                                std::string(range),
                            "GWF1SFR1RPS");
        };
        const std::string segments = "; A SEGMENT NUMBER MUST NOT EXCEED NSS = " + std::to_string(s.NSS);
        const std::string lakes = "; A LAKE NUMBER MUST NOT EXCEED THE " + std::to_string(s.lake.NLAKES) + " LAKES";
        if (out > s.NSS) refuse("THE OUTFLOW SEGMENT", out, segments);
        if (up > s.NSS) refuse("THE UPSTREAM SEGMENT", up, segments);
        if (lake && out < -s.lake.NLAKES) refuse("THE OUTFLOW LAKE (NEGATIVE SEGDEST)", -out, lakes);
        if (lake && up < -s.lake.NLAKES) refuse("THE LAKE DIVERTED FROM (NEGATIVE UPSTREAM SEGMENT)", -up, lakes);
    }
}

// Classes by source of inflow, their counts, and the index of diversions
// and tributaries of every segment.
void classify_segments(Simulation& sim, const SfrTables& t) {
    Gwf1Sfr1& s = sim.sfr;
    const int NSS = s.NSS;
    Gwf1Sfr1::Links& k = s.links;
    // Both indexes are offset lists: the diversions of segment n stand in k.diversions from
    // diversion_first[n] up to, but not including, diversion_first[n + 1]. Slot 0 is unused and
    // the last segment needs slot NSS + 1, hence the size NSS + 2. A link above NSS would count
    // past the end, so check_segments has to run first.
    k.diversion_first.assign(static_cast<std::size_t>(NSS) + 2, 0);
    k.tributary_first.assign(static_cast<std::size_t>(NSS) + 2, 0);
    for (int n = 1; n <= NSS; ++n) {
        const int up = t.link(divlink::SOURCE, n), out = t.SEGDEST[n - 1];
        // The count of a segment goes one slot further on, so that the running sum below turns it
        // into the start of the following segment's list.
        if (up > 0) ++k.diversion_first[static_cast<std::size_t>(up) + 1];
        if (out > 0) ++k.tributary_first[static_cast<std::size_t>(out) + 1];
    }
    k.diversion_first[1] = k.tributary_first[1] = 0;
    // The running sum turns counts into starts. If segments 1 and 2 flow to 3 and NSS is 3, the
    // tributary counts leave a 2 in slot 4. The starts become 0, 0, 0 and 2 for slots 1 to 4, so
    // segment 3 owns positions 0 and 1, which are then filled with 1 and 2.
    for (int n = 1; n <= NSS; ++n) {
        k.diversion_first[static_cast<std::size_t>(n) + 1] += k.diversion_first[static_cast<std::size_t>(n)];
        k.tributary_first[static_cast<std::size_t>(n) + 1] += k.tributary_first[static_cast<std::size_t>(n)];
    }
    k.diversions.assign(static_cast<std::size_t>(k.diversion_first[static_cast<std::size_t>(NSS) + 1]), 0);
    k.tributaries.assign(static_cast<std::size_t>(k.tributary_first[static_cast<std::size_t>(NSS) + 1]), 0);
    // These copies serve as the next free position of each list. The starts themselves must stay
    // untouched, since they are still needed to find the lists.
    std::vector<int> dfill(k.diversion_first.begin(), k.diversion_first.end() - 1);
    std::vector<int> tfill(k.tributary_first.begin(), k.tributary_first.end() - 1);
    for (int n = 1; n <= NSS; ++n) {  // increasing segment number within each list
        const int up = t.link(divlink::SOURCE, n), out = t.SEGDEST[n - 1];
        if (up > 0) k.diversions[static_cast<std::size_t>(dfill[static_cast<std::size_t>(up)]++)] = n;
        if (out > 0) k.tributaries[static_cast<std::size_t>(tfill[static_cast<std::size_t>(out)]++)] = n;
    }

    int headwater = 0, diversion = 0, receiving = 0;
    for (int n = 1; n <= NSS; ++n) {
        // A segment receives tributaries when its list is not empty, that is when the next start
        // lies beyond its own.
        const bool receives =
            k.tributary_first[static_cast<std::size_t>(n) + 1] > k.tributary_first[static_cast<std::size_t>(n)];
        int& cls = t.code(segcode::CLASS, n);
        // The source is tested first, so a segment that diverts from a segment or a lake counts as
        // a diversion even if others flow into it. Each segment falls into exactly one class, and
        // the three counts add up to NSS.
        if (t.link(divlink::SOURCE, n) != 0) {
            cls = SFR_DIVERSION;
            ++diversion;
        } else if (receives) {
            cls = SFR_TRIBUTARY;
            ++receiving;
        } else {
            cls = SFR_HEADWATER;
            ++headwater;
        }
    }
    sim.io.write(sim.IULIST,
                 "(///,'CLASSIFICATION & COUNT OF STREAM SEGMENTS BASED',' ON SOURCE OF INFLOW:',//,16X,"
                 "'HEADWATER     DIVERSION     ','RECEIVES TRIBUTARY FLOW',/,16X,'---------     ---------    ',"
                 "' -----------------------',/,16X,I6,9X,I6,10X,I6,/)",
                 headwater, diversion, receiving);
}

// Properties of every reach, interpolated along its segment to the reach's
// midpoint, in single precision; values that would leave a reach's terms
// undefined stop the run.
void reach_properties(Simulation& sim, const SfrTables& t) {
    Gwf1Sfr1& s = sim.sfr;
    // One reach index moves forward through all the segments and is not reset, which works only if
    // the reaches are stored by increasing segment number and in downstream order within a
    // segment.
    int l = 1;
    for (int n = 1; n <= s.NSS; ++n) {
        if (l > s.NSTRM || t.rloc(rchloc::SEGMENT, l) != n) continue;  // a segment without reaches
        const int ICALC = t.code(segcode::ICALC, n);
        const float L = t.seg(segdata::LENGTH, n);
        // The negated comparison also refuses a value that is not a number, for which a plain test
        // of L <= 0 would be false. The other checks in this routine are written the same way.
        if (!(L > 0.0f))
            undefined_term(sim, n, 0, "THE SEGMENT LENGTH (THE SUM OF ITS REACH LENGTHS)", L,
                           "IT MUST BE GREATER THAN 0");
        if ((ICALC == 1 || ICALC == 2) && !(s.MANCONST > 0.0f))
            undefined_term(sim, n, 0, "THE CONSTANT FOR MANNINGS EQUATION OF ITEM 1", s.MANCONST,
                           "IT MUST BE GREATER THAN 0 FOR ICALC 1 OR 2");
        if (ICALC >= 1 && !(s.HDIFFTOL > 0.0f))
            undefined_term(sim, n, 0, "THE STREAM-DEPTH TOLERANCE OF ITEM 1", s.HDIFFTOL,
                           "IT MUST BE GREATER THAN 0 FOR ICALC 1 TO 4");
        if (ICALC == 3) {
            if (!(t.seg(segdata::CDPTH, n) > 0.0f))
                undefined_term(sim, n, 0, "CDPTH", t.seg(segdata::CDPTH, n), "IT MUST BE GREATER THAN 0");
            if (!(t.seg(segdata::FDPTH, n) > 0.0f))
                undefined_term(sim, n, 0, "FDPTH", t.seg(segdata::FDPTH, n), "IT MUST BE GREATER THAN 0");
        }
        // Interpolates linearly from the upstream to the downstream value at distance x along the
        // segment; the downstream field lies a fixed offset after its upstream partner. For tops
        // of 100 and 90 and a length of 1000, a first reach of 200 has x = 100 and a top of 99. A
        // second reach of 300 has x = 200 + 150 = 350 and a top of 96.5.
        const auto at = [&](int up_field, float x) {
            const float u = t.seg(up_field, n), d = t.seg(up_field + segdata::UP_TO_DOWN, n);
            return u - (u - d) * x / L;
        };
        float start = 0.0f;
        for (; l <= s.NSTRM && t.rloc(rchloc::SEGMENT, l) == n; ++l) {
            const float len = t.rch(rchdata::LENGTH, l);
            const float x = start + 0.5f * len;
            const float K = at(segdata::BED_K_UP, x), thick = at(segdata::BED_THICKNESS_UP, x);
            const float top = at(segdata::BED_TOP_UP, x);
            // The slope is the same for all reaches of a segment, the total drop over the total
            // length: (100 - 90) / 1000 = 0.01. It is positive when the bed falls downstream.
            t.rch(rchdata::SLOPE, l) = (t.seg(segdata::BED_TOP_UP, n) - t.seg(segdata::BED_TOP_DOWN, n)) / L;
            t.rch(rchdata::BED_TOP, l) = top;
            t.rch(rchdata::BED_BOTTOM, l) = top - thick;
            t.rch(rchdata::BED_K, l) = K;
            t.rch(rchdata::BED_THICKNESS, l) = thick;
            // Runoff is given for the whole segment and shared out by length, so a reach of 200 in
            // a segment of 1000 takes a fifth of it.
            t.rch(rchdata::RUNOFF, l) = (len / L) * t.seg(segdata::RUNOFF, n);
            if (ICALC <= 1) {
                const float w = at(segdata::WIDTH_UP, x);
                t.rch(rchdata::WIDTH, l) = w;
                // For ICALC 0 and 1 the width is known from the input, so the rates are multiplied
                // by the area of the reach and become volumes per time.
                t.rch(rchdata::ET, l) = t.seg(segdata::ET_RATE, n) * len * w;
                t.rch(rchdata::PRECIPITATION, l) = t.seg(segdata::PRECIP_RATE, n) * len * w;
                // Conductance is conductivity times bed area over bed thickness: K = 0.5, width
                // 10, length 200 and thickness 2 give 500.
                t.rch(rchdata::CONDUCTANCE, l) = K * w * len / thick;
                // ICALC 0 has its depth from the input, so the stage is fixed here as depth above
                // the top of bed. ICALC 1 gives no depth, so it stores a depth of 1 with the stage
                // at the top of bed.
                if (ICALC == 0) {
                    const float depth = at(segdata::DEPTH_UP, x);
                    t.rch(rchdata::DEPTH, l) = depth;
                    t.rch(rchdata::STAGE, l) = depth + top;
                } else {
                    t.rch(rchdata::DEPTH, l) = 1.0f;
                    t.rch(rchdata::STAGE, l) = top;
                }
            } else {
                // From ICALC 2 on, the width is not an input but depends on the flow. A width of 1
                // is stored, so evapotranspiration, precipitation and conductance are per unit of
                // width here, unlike the full amounts of the branch above.
                t.rch(rchdata::WIDTH, l) = 1.0f;
                t.rch(rchdata::DEPTH, l) = 1.0f;
                t.rch(rchdata::ET, l) = t.seg(segdata::ET_RATE, n) * len;
                t.rch(rchdata::PRECIPITATION, l) = t.seg(segdata::PRECIP_RATE, n) * len;
                t.rch(rchdata::STAGE, l) = top;
                t.rch(rchdata::CONDUCTANCE, l) = t.rch(rchdata::WIDTH, l) * len * K / thick;
            }
            // The checks follow the calculation, so a zero thickness has already been divided by
            // at this point. Any value that fails stops the run here, before the reach terms can
            // be used.
            const int reach = t.rloc(rchloc::REACH, l);
            if ((ICALC == 1 || ICALC == 2) && !(t.rch(rchdata::SLOPE, l) > 0.0f))
                undefined_term(sim, n, reach, "THE STREAMBED SLOPE", t.rch(rchdata::SLOPE, l),
                               "IT MUST BE GREATER THAN 0 FOR ICALC 1 OR 2 (UPSTREAM ABOVE DOWNSTREAM TOP OF BED)");
            if (!(thick > 0.0f))
                undefined_term(sim, n, reach, "THE STREAMBED THICKNESS", thick, "IT MUST BE GREATER THAN 0");
            // Zero conductivity is accepted and simply gives a reach without leakage through its
            // bed. The same holds for a zero width with ICALC 0 below, while ICALC 1 needs a width
            // above zero.
            if (!(K >= 0.0f))
                undefined_term(sim, n, reach, "THE STREAMBED HYDRAULIC CONDUCTIVITY", K, "IT MUST NOT BE NEGATIVE");
            if (ICALC == 1 && !(t.rch(rchdata::WIDTH, l) > 0.0f))
                undefined_term(sim, n, reach, "THE STREAM WIDTH", t.rch(rchdata::WIDTH, l),
                               "IT MUST BE GREATER THAN 0 FOR ICALC 1");
            if (ICALC == 0 && !(t.rch(rchdata::WIDTH, l) >= 0.0f))
                undefined_term(sim, n, reach, "THE STREAM WIDTH", t.rch(rchdata::WIDTH, l), "IT MUST NOT BE NEGATIVE");
            // Adding the full length after the reach is done makes start the upstream end of the
            // next one; the midpoint is taken from there.
            start += len;
        }
    }
}

// Cross sections, roughness coefficients and rating tables of the segments.
void check_channels(Simulation& sim, const SfrTables& t) {
    Gwf1Sfr1& s = sim.sfr;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    for (int n = 1; n <= s.NSS; ++n) {
        if (t.code(segcode::ICALC, n) != 2) continue;
        const float* sec = t.section(n);
        // The first X must be exactly 0, as distances are measured from the left edge of the
        // section.
        if (sec[0] != 0.0f) {
            io.write(out_unit,
                     "('*** ERROR *** EIGHT POINT CROSS SECTION ','FOR STREAM SEGMENT ',I6,' DOES NOT BEGIN WITH ',"
                     "'ZERO FOR FIRST VALUE -- PROGRAM STOPPING')",
                     n);
            USTOP(" ");
        }
        for (int j = 1; j <= 8; ++j) {
            if (sec[j - 1] < 0.0f) {
                io.write(
                    out_unit,
                    "('*** ERROR *** STREAM SEGMENT ',I6,' HAS A NEGATIVE X DISTANCE FOR POINT ',I5,"
                    "' INPUT VALUE IS ',E10.3,/,'ALL VALUES MUST BE POSITIVE WITH ','FIRST X VALUE STARTING AT EXTREME LEFT ',"
                    "'EDGE OF SECTION LOOKING DOWNSTREAM ','PROGRAM STOPPING')",
                    n, j, sec[j - 1]);
                USTOP(" ");
            }
            // Z points are reported as numbers 9 to 16, the position of the value among the
            // sixteen stored, so a negative third Z is named as point 11.
            if (sec[j + 7] < 0.0f) {
                io.write(
                    out_unit,
                    "('*** ERROR *** STREAM SEGMENT ',I6,' HAS A NEGATIVE Z DISTANCE FOR POINT ',I5,"
                    "' INPUT VALUE IS ',E10.3,/,'ALL VALUES MUST BE POSITIVE RELATIVE ','TO STREAMBED ELEVATION ')",
                    n, j + 8, sec[j + 7]);
                USTOP(" ");
            }
        }
        // Negative heights have stopped the run by now, so the lowest value is 0 or above, and a
        // value other than 0 means that the whole section lies above the streambed. That is
        // reported, but the run goes on.
        const float lowest = *std::min_element(sec + 8, sec + 16);
        if (lowest != 0.0f)
            io.write(
                out_unit,
                "(/,1X,'*** WARNING *** THE LOWEST POINT OF THE EIGHT POINT CROSS SECTION OF STREAM SEGMENT ',I6,"
                "' LIES',1P,E10.3,' ABOVE THE STREAMBED:',/,1X,'DEPTHS FOUND FROM FLOWS ARE MEASURED FROM THAT POINT,',"
                "' FLOWS FOUND FROM DEPTHS FROM THE STREAMBED')",
                n, lowest);
    }
    // Returns for a usable coefficient and otherwise writes the given message and stops. The test
    // is for a value above zero, so zero, negative and undefined numbers are refused alike.
    const auto roughness = [&](std::string_view layout, float value) {
        if (value > 0.0f) return;
        io.write(out_unit, layout, value);
        USTOP(" ");
    };
    for (int n = 1; n <= s.NSS; ++n) {
        const int ICALC = t.code(segcode::ICALC, n);
        if (ICALC == 1)
            roughness(
                "('*** ERROR *** ROUGHNESS COEFFICIENT WHEN ','ICALC = 1 IS LESS THAN OR EQUAL TO ZERO',//,"
                "'VALUE IS ',E10.3,//,'PROGRAM STOPPING')",
                t.seg(segdata::CHANNEL_ROUGHNESS, n));
        if (ICALC == 2) {
            roughness(
                "('*** ERROR *** ROUGHNESS COEFFICIENT FOR CHANNEL ','WHEN ICALC =2 IS LESS THAN OR EQUAL TO ZERO',"
                "//,'VALUE IS ',E10.3,//,'PROGRAM STOPPING')",
                t.seg(segdata::CHANNEL_ROUGHNESS, n));
            roughness(
                "('*** ERROR *** ROUGHNESS COEFFICIENT FOR BANK ','WHEN ICALC =2 IS LESS THAN OR EQUAL TO ZERO',"
                "//,'VALUE IS ',E10.3,//,'PROGRAM STOPPING')",
                t.seg(segdata::BANK_ROUGHNESS, n));
        }
    }
    for (int n = 1; n <= s.NSS; ++n) {
        if (t.code(segcode::ICALC, n) != 4) continue;
        const int N = t.code(segcode::TABLE_POINTS, n);
        // The table is opened for writing because the first point may be corrected in place. The
        // depth and width columns start N and 2N values further on, as the reader packed them.
        float* F = t.table(n);
        float* D = F + N;
        float* W = F + 2 * N;
        const auto first = [&](float& v, std::string_view what, std::string_view reset, float to) {
            if (v > 0.0f) return;
            io.write(out_unit,
                     "('*** WARNING *** FIRST ',A,' VALUE IN TABLE OF ','FLOW VERSUS DEPTH AND WIDTH IS LESS THAN OR ',"
                     "'EQUAL TO ZERO FOR SEGMENT NUMBER ',I6,/,'VALUE ','SHOULD BE GREATER THAN ZERO-- IT HAS BEEN ',"
                     "'RESET TO ',A,' BUT MAY CAUSE INSTABILITY')",
                     what, n, reset);
            v = to;
        };
        // The first point is corrected before the loop compares neighbours, so the second point
        // has to exceed the corrected value. A first flow of 0 becomes 0.1, and a second flow of
        // 0.05 then stops the run although it was above the number read.
        first(F[0], "FLOW", "0.1", 0.1f);
        first(D[0], "DEPTH", "0.01", 0.01f);
        first(W[0], "WIDTH", "1.0", 1.0f);
        for (int j = 2; j <= N; ++j) {
            const auto not_rising = [&](std::string_view what, float v) {
                io.write(out_unit,
                         "('*** ERROR *** SEGMENT NUMBER ',I6,' HAS ','SPECIFIED ',A,' VALUE OF ',E10.2,' IN ',"
                         "'LOCATION ',I5,' THAT IS LESS THAN OR EQUAL ','TO PRECEDING VALUE',/,A,' VALUES MUST ',"
                         "'BE GREATER THAN PRECEDING VALUE IN TABLE--',' PROGRAM STOPPING')",
                         n, what, v, j, what);
                USTOP(" ");
            };
            // Flow and depth must rise strictly, so two equal neighbours stop the run as well.
            // Width may stay level or even shrink, which brings no more than the warning below.
            if (F[j - 1] <= F[j - 2]) not_rising("FLOW", F[j - 1]);
            if (D[j - 1] <= D[j - 2]) not_rising("DEPTH", D[j - 1]);
            // A width of zero or less has no logarithm to interpolate.
            if (!(W[j - 1] > 0.0f))
                sfr_input_error(sim, sim.TYPEUNIT[slot::SFR], out_unit,
                                "SEGMENT NUMBER " + std::to_string(n) + " HAS SPECIFIED WIDTH VALUE OF " +
                                    number(W[j - 1]) + " IN LOCATION " + std::to_string(j) +
                                    " OF ITS RATING TABLE; A WIDTH MUST BE GREATER THAN 0",
                                "GWF1SFR1RPS");
            if (W[j - 1] < W[j - 2])
                io.write(out_unit,
                         "('*** WARNING *** SEGMENT NUMBER ',I6,' HAS ','SPECIFIED WIDTH VALUE OF ',E10.2,' IN ',"
                         "'LOCATION ',I5,' THAT IS LESS THAN PRECEDING ','VALUE',/,'FOR MOST CHANNELS, WIDTH NORMALLY',"
                         "' INCREASES WITH FLOW')",
                         n, W[j - 1], j);
        }
    }
}

}  // namespace

void GWF1SFR1RPS(Simulation& sim) {
    Gwf1Sfr1& s = sim.sfr;
    ParameterTables& par = sim.par;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::SFR];
    const int out_unit = sim.IULIST;
    const SfrTables t(sim);

    // The lake package's count, weighting and stage and volume arrays, once
    // its allocate phase has laid them out.
    if (sim.TYPEUNIT[slot::LAK] > 0) {
        const Gwf1Lak3& k = sim.lak;
        Gwf1Sfr1::LakeArrays& a = s.lake;
        // The values are taken over again in each period, ahead of the early return below, so they
        // are current even when the segment data are reused. The lake count must be set before
        // check_segments compares lake numbers with it.
        a.NLAKES = k.NLAKES;
        a.NLAKEDIM = k.NLAKEDIM;
        a.THETA = k.THETA;
        a.LKVOLUME = k.loc.LKVOLUME;
        a.LKSTAGE0 = k.loc.LKSTAGE0;
        a.LKCONC = k.loc.LKCONC0;
        a.LKSTGPREV = k.loc.LKSTGPREV;
        a.LKSTAGE = k.loc.LKSTAGE;
    }

    // Item 5.
    SfrItemReader reader(sim, IN, out_unit, "GWF1SFR1RPS");
    // NP starts at 0 and is read only if parameters were defined, so without them the activation
    // loop below does not run.
    std::int32_t number_of_segment_entries = 0, print_switch = 0, SFRPRTFLG = 0, NP = 0;
    const std::string item5 = "ITEM 5 (STRESS PERIOD " + std::to_string(sim.PERNUM) + ")";
    if (s.NSFRPAR > 0)
        reader.read(item5, number_of_segment_entries, print_switch, SFRPRTFLG, NP);
    else
        reader.read(item5, number_of_segment_entries, print_switch, SFRPRTFLG);
    sim.SFRPRTFLG = SFRPRTFLG;
    if (number_of_segment_entries > s.NSS) {
        io.write(out_unit, "('CANNOT SPECIFY MORE THAN NSS STREAM SEGMENTS')");
        USTOP(" ");
    }

    // A negative number of entries asks for last period's data again, which cannot exist in the
    // first period. Zero is different: it clears the counts and leaves the segments of this period
    // to the parameters.
    if (number_of_segment_entries < 0) {
        if (sim.PERNUM == 1) {
            io.write(out_unit,
                     "(' ***  STREAM SEGMENTS MUST BE DEFINED FOR ','FIRST STRESS PERIOD; CODE STOPPING ***')");
            USTOP(" ");
        }
        io.write(out_unit, "('REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD')");
        // Without parameters nothing can have changed, so the segment index and reach properties
        // of the last period stay valid and the rest of the routine is skipped.
        if (s.NSFRPAR == 0) return;
        // The segments of the parameters active last period are defined anew.
        for (int ip = 1; ip <= std::min(par.NPARDEF, MXPAR); ++ip) {
            if (!(par.PARTYP[ip] == "SFR") || par.PARSTATE[ip] <= 0) continue;
            // Without this reset, a segment that a parameter supplied last period would still
            // count 1, reach 2 when the parameter is activated again, and stop the run as a
            // duplicate. The span covers the rows of all instances of the parameter. It has to
            // happen before the activations below raise the counts.
            for (int row = par.PARSPAN[ip][1]; row <= par.PARSPAN[ip][2]; ++row)
                t.SEGNDEF[t.code(segcode::TARGET, row) - 1] = 0;
        }
    } else {
        std::fill_n(t.SEGNDEF, s.NSS, 0);
    }

    if (number_of_segment_entries > 0)
        SGWF1SFR1RDSEG(sim, number_of_segment_entries, 1, IN, out_unit, SfrEntryMode::Period);
    // Activations do not carry over: the parameters in use are named again for each period that
    // gets this far, after the direct entries have been read.
    PRESET(sim, "SFR");
    for (int p = 1; p <= NP; ++p)
        naming_the_item(sim, IN, out_unit, "ITEM 7 (STRESS PERIOD " + std::to_string(sim.PERNUM) + ")",
                        [&] { SGWF1SFR1PARMOV(sim, IN, out_unit); });

    // Slot 0 is unused so that a segment number can serve directly as the index.
    std::vector<int> reaches_of(static_cast<std::size_t>(s.NSS) + 1, 0);
    for (int l = 1; l <= s.NSTRM; ++l) ++reaches_of[static_cast<std::size_t>(t.rloc(rchloc::SEGMENT, l))];
    // The order matters from here on. The links must be checked before they are used as indexes,
    // and the listing comes after the checks so that it shows their resets. The first points of
    // rating tables are corrected only in check_channels, after the listing, so it still shows
    // them as read.
    check_segments(sim, t, reaches_of);
    classify_segments(sim, t);
    if (print_switch <= 0) SGWF1SFR1PRSEG(sim, s.NSS, 1, out_unit);
    reach_properties(sim, t);
    check_channels(sim, t);
    io.write(out_unit, "(/)");
}

// --- the sensitivity process ----------------------------------------------------------

void GWF1SFR1SEN(Simulation& sim, int NPLIST, std::span<const std::int32_t> ISENS) {
    const Gwf1Sfr1& s = sim.sfr;
    const SfrTables t(sim);
    const int out_unit = sim.IUGLOB;
    int errors = 0;
    // The loop goes up to NSEGALL and not just NSS, so a method above 1 is also found in a
    // parameter definition that has not been activated.
    for (int row = 1; row <= s.NSEGALL; ++row) {
        if (t.code(segcode::ICALC, row) > 1) {
            sim.io.write(out_unit,
                         "(/,1X,'ERROR: The current version of the SFR Package is ','incompatible with the',/,"
                         "' Sensitivity Process when ICALC for any segment has a value',' other than 0 or 1',/,"
                         "' -- STOP EXECUTION (GWF1SFR1SEN)')");
            ++errors;
            // One offending row is enough for the message, so the search ends there. The stop
            // waits until the end of the routine, which lets a single run report both kinds of
            // conflict.
            break;
        }
    }
    // The smallest of the three limits keeps the index inside both the sensitivity flags and the
    // parameter tables. The tables count from 1 and the flags from 0, hence the ip - 1.
    const int n = std::min({NPLIST, static_cast<int>(ISENS.size()), MXPAR});
    for (int ip = 1; ip <= n; ++ip) {
        if (sim.par.PARTYP[ip] == "SFR" && ISENS[static_cast<std::size_t>(ip - 1)] > 0) {
            sim.io.write(out_unit,
                         "(/,1X,'ERROR: The current version of VELDRAN does not',' support calculation of',/,"
                         "' sensitivities for parameters defined in the SFR Package',/,"
                         "' -- STOP EXECUTION (GWF1SFR1SEN)')");
            ++errors;
            break;
        }
    }
    if (errors > 0) USTOP(" ");
}

}  // namespace vld
