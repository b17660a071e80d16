// The drain-return package's list reader and parameter activator: an entry
// may carry a recipient cell and a return proportion between the drain
// values and the auxiliary values, with checks and a printed table of its own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "boundaries/gwf1drt1.hpp"
#include "boundaries/list_engine.hpp"
#include "global/one_record.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "global/utl6_lists.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Fills drain-return records from input lines and copies parameter entries into the active list.
// The reader takes a list in two passes: the first reads, scales and prints each drain and checks
// its cell, the second prints and checks the recipients and clears those that return nothing. The
// activator later copies such checked records and multiplies their conductance by the parameter
// value. Both share the row printers, and both lay out a record by NEXTRA and NAUX, which must
// therefore be set before either is called.
constexpr std::string_view READER_HEADING = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  STRESS FACTOR";
constexpr std::string_view ACTIVATOR_HEADING = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  CONDUCTANCE  ";
// Has to equal the length of the FixedStr<200> lines used below, or check_present would no longer
// recognise a missing word.
constexpr int LL = 200;  // length of an input line; URWORD reports a missing word at this column

std::span<const FixedStr<16>> aux_names(const ListPackage& p) { return std::span<const FixedStr<16>>(p.AUXNAM); }

// The printed row of the drain table: the entry's number, the drain cell,
// then without return flow every field after the cell, with return flow the
// elevation, the conductance and the auxiliary values.
void write_drain_row(Units& io, int out_unit, const ListPackage& p, int number, const float* rec) {
    static const fmt::CompiledFormat& echo = fmt::compile("(1X,I6,I7,I7,I7,14G16.4)");
    // Holds one printed row, so the drain values and the auxiliary values together must not exceed
    // the 14 of the format.
    float values[14];
    int n = 0;
    // With return flow the fields read run on to the proportion, and stopping at COND keeps the
    // recipient out of this table; it is printed in the return table instead.
    const int last_fixed = p.NEXTRA > 0 ? drtlist::COND : p.values_read() - p.NAUX;
    for (int f = drtlist::ELEVATION; f <= last_fixed; ++f) values[n++] = list_field(rec, f);
    // first_aux counts fields from 1, as list_field does, while rec is indexed directly here,
    // hence the - 1.
    for (int a = 0; a < p.NAUX; ++a) values[n++] = rec[p.first_aux() - 1 + a];
    const ListCell c = record_cell(rec);
    io.write(out_unit, echo, number, c.K, c.I, c.J, std::span<const float>(values, static_cast<std::size_t>(n)));
}

// The return table: its heading (after a blank line) and one row.
void write_return_heading(Units& io, int out_unit) {
    io.write(out_unit, "(1X,/1X,A,/1X,A)", "          ----DRAIN CELL----  --RECIPIENT CELL--   RETURN",
             "DRAIN NO.  LAYER   ROW   COL   LAYER   ROW   COL    PROP.");
}
// Call this only with return flow selected, since otherwise the fields it prints as recipient and
// proportion are not there.
void write_return_row(Units& io, int out_unit, int number, const float* rec) {
    const ListCell c = record_cell(rec), r = recipient_cell(rec);
    io.write(out_unit, "(1X,I6,I7,I7,I7,I7,I7,I7,2X,F8.6)", number, c.K, c.I, c.J, r.K, r.I, r.J,
             list_field(rec, drtlist::RETURN_PROPORTION));
}

// The words of one free-form entry. A line that ends before a value the
// entry needs stops the run: the value would otherwise be read as 0.
struct EntryWords {
    Units& io;
    FixedStr<200>& line;
    int out_unit, IN, entry;
    int MSG;  // unit of the messages
    // URWORD moves colnext past each word it finds, so successive calls walk along the line and
    // their order must match the order of the input fields.
    int colnext = 1, wordfirst = 0, wordlast = 0;

    void check_present(std::string_view what) {
        // Relies on wordfirst as the last URWORD call left it, so it must be called straight after
        // that call.
        if (wordfirst != LL) return;
        io.write(MSG,
                 "(1X,/,1X,'ERROR: THE LINE OF ENTRY ',I6,' OF A DRAIN-RETURN LIST ENDS BEFORE ITS ',A,':',/,1X,A,"
                 "/,1X,'-- STOP EXECUTION (SGWF1DRT1LR)')",
                 entry, what, line.trimmed());
        USTOP(" ");
    }
    std::int32_t integer(std::string_view what) {
        int n = 0;
        float r = 0.0f;
        // Code 2 asks URWORD for an integer, delivered in n, and code 3 in the method below for a
        // real, delivered in r; the other variable only fills the argument list.
        URWORD(io, line, colnext, wordfirst, wordlast, 2, n, r, out_unit, IN);
        check_present(what);
        return n;
    }
    float real(std::string_view what) {
        int n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 3, n, r, out_unit, IN);
        check_present(what);
        return r;
    }
};

// Reads the values of one entry from its line into rec.
void read_entry(Units& io, const ListPackage& p, FixedStr<200>& line, int IN, int out_unit, int MSG, int FREEFLG,
                int entry, float SFAC, float* rec) {
    const bool returns = p.NEXTRA > 0;
    const int nfixed = p.values_read() - p.NAUX;  // drtlist::COND, or RETURN_PROPORTION with return flow
    std::int32_t K = 0, I = 0, J = 0, KR = 0, IR = 0, JR = 0;
    // These are references into the record, so both input forms store straight into it, and the
    // scaling further down changes the stored conductance.
    float& ELEVATION = list_field(rec, drtlist::ELEVATION);
    float& COND = list_field(rec, drtlist::COND);
    EntryWords w{io, line, out_unit, IN, entry, MSG};
    // Without free format the values stand in columns ten wide, and the return fields need a
    // format of their own because the recipient cell is read as integers between the reals.
    if (FREEFLG == 0) {
        static const fmt::CompiledFormat& plain = fmt::compile("(3I10,9F10.0)");
        static const fmt::CompiledFormat& with_return = fmt::compile("(3I10,2F10.0,3I10,F10.0)");
        OneRecord src(line.view());
        fmt::ReadResult rr;
        if (returns) {
            const fmt::InItem items[] = {
                fmt::InItem(K),         fmt::InItem(I),    fmt::InItem(J),
                fmt::InItem(ELEVATION), fmt::InItem(COND), fmt::InItem(KR),
                fmt::InItem(IR),        fmt::InItem(JR),   fmt::InItem(list_field(rec, drtlist::RETURN_PROPORTION))};
            rr = fmt::read_formatted(with_return, items, src);
        } else {
            // The elevation and the fields after it lie side by side in the record, so one span
            // takes them all; here nfixed is 5, which leaves two values after the cell.
            const fmt::InItem items[] = {
                fmt::InItem(K), fmt::InItem(I), fmt::InItem(J),
                fmt::InItem(std::span<float>(&ELEVATION, static_cast<std::size_t>(nfixed - listcell::COLUMN)))};
            rr = fmt::read_formatted(plain, items, src);
        }
        if (!rr.ok()) {
            io.write(MSG,
                     "(1X,/,1X,'ERROR READING ENTRY ',I6,' OF A LIST ON UNIT ',I4,' (FILE \"',A,'\"): ',A,"
                     "/,1X,A,/,1X,'-- STOP EXECUTION (SGWF1DRT1LR)')",
                     entry, IN, io.name_of(IN), rr.message, line.trimmed());
            USTOP(" ");
        }
        // Auxiliary values are read as free-form words even after fixed columns, starting just
        // past the last of them: column 51 without return flow, 91 with it.
        w.colnext = 10 * nfixed + 1;
    } else {
        K = w.integer("LAYER");
        I = w.integer("ROW");
        J = w.integer("COLUMN");
        ELEVATION = w.real("DRAIN ELEVATION");
        COND = w.real("CONDUCTANCE");
        if (returns) {
            KR = w.integer("RECIPIENT LAYER");
            // Without auxiliary values a line may end after a recipient layer
            // of 0: no recipient, no return.
            if (p.NAUX > 0 || KR != 0) {
                // With auxiliary values these words are required even for a recipient layer of 0,
                // because the words are told apart only by position and the auxiliary values would
                // otherwise be taken for the recipient.
                IR = w.integer("RECIPIENT ROW");
                JR = w.integer("RECIPIENT COLUMN");
                list_field(rec, drtlist::RETURN_PROPORTION) = w.real("RETURN PROPORTION");
            } else {
                list_field(rec, drtlist::RETURN_PROPORTION) = 0.0f;
            }
        }
    }
    // A record is all floats, so cell indices are stored as such; single precision holds whole
    // numbers exactly up to 16777216.
    list_field(rec, listcell::LAYER) = static_cast<float>(K);
    list_field(rec, listcell::ROW) = static_cast<float>(I);
    list_field(rec, listcell::COLUMN) = static_cast<float>(J);
    // Without return flow these positions belong to whatever follows the conductance, such as
    // auxiliary values, and must not be written.
    if (returns) {
        list_field(rec, drtlist::RECIPIENT_LAYER) = static_cast<float>(KR);
        list_field(rec, drtlist::RECIPIENT_ROW) = static_cast<float>(IR);
        list_field(rec, drtlist::RECIPIENT_COLUMN) = static_cast<float>(JR);
    }
    // Only the conductance is scaled, in both input forms: with SFAC 2 a value of 3 is stored as
    // 6, while the elevation and the return proportion stay as read.
    COND *= SFAC;
    for (int a = 0; a < p.NAUX; ++a) rec[p.first_aux() - 1 + a] = w.real("AUXILIARY VALUE " + std::to_string(a + 1));
}

}  // namespace

void SGWF1DRT1LR(Simulation& sim, ListPackage& p, int NLIST, int LSTBEG, int INPACK, int out_unit, int print_flag) {
    // An empty list returns before any source is opened, so nothing is consumed from the input.
    if (NLIST <= 0) return;
    Units& io = sim.io;
    const int unit = stress_message_unit(sim.io, out_unit);
    // The last position is computed in 64 bits so that a large NLIST cannot overflow. A list of 5
    // entries from position 8 ends at 12 and stops the run if LISTMAX is 10.
    if (LSTBEG < 1 || static_cast<std::int64_t>(LSTBEG) + NLIST - 1 > p.LISTMAX) {
        io.write(unit,
                 "(1X,/,1X,'A LIST OF ',I8,' ENTRIES FROM ENTRY ',I8,' ON UNIT ',I4,"
                 "' DOES NOT FIT THE ',I8,' ENTRIES RESERVED -- STOP EXECUTION (SGWF1DRT1LR)')",
                 NLIST, LSTBEG, INPACK, p.LISTMAX);
        USTOP(" ");
    }
    FixedStr<200> line;
    const ListSource src = open_list_source(io, INPACK, out_unit, line, print_flag, "SGWF1DRT1LR");
    // After this step the line already holds the first entry, whether or not a scale line came
    // before it, which is why the loop reads a new line only from the second entry on.
    const float SFAC = read_list_scale(io, src, out_unit, line, 5, 5, ScaleEcho::Spaced, print_flag,
                                       "A LIST AFTER ITS SFAC LINE", "SGWF1DRT1LR");
    const bool print = print_flag == 1;
    if (print) {
        io.write_line(out_unit, " ");
        ULSTLB(io, out_unit, READER_HEADING, aux_names(p), p.NAUX);
    }

    const int last = LSTBEG + NLIST - 1;
    for (int ii = LSTBEG; ii <= last; ++ii) {
        // nn numbers the entry within this list and is used in tables and messages, while ii is
        // its place in the package: a list starting at 21 has its third entry at 23.
        const int nn = ii - LSTBEG + 1;
        p.entry_in_hand = nn;
        if (ii != LSTBEG)
            read_input_line(io, src.unit, out_unit, line,
                            "ENTRY " + std::to_string(nn) + " OF A LIST OF " + std::to_string(NLIST), "SGWF1DRT1LR");
        float* rec = package_record(sim, p, ii);
        read_entry(io, p, line, src.unit, out_unit, unit, sim.FREEFLG, nn, SFAC, rec);
        // Printed before the cell is checked, so a listing that is being printed shows the
        // offending entry ahead of the error.
        if (print) write_drain_row(io, out_unit, p, nn, rec);

        const ListCell c = record_cell(rec);
        // The errors of one entry are gathered and the run stops after the last check, so that a
        // wrong layer, row and column are all reported at once.
        bool error = false;
        if (c.K < 1 || c.K > sim.NUMLAY) {
            io.print(unit, " ERROR: Layer number is outside of the grid");
            error = true;
        }
        if (c.I < 1 || c.I > sim.NUMROW) {
            io.print(unit, " ERROR: Row number is outside of the grid");
            error = true;
        }
        if (c.J < 1 || c.J > sim.NUMCOL) {
            io.print(unit, " ERROR: Column number is outside of the grid");
            error = true;
        }
        if (error) USTOP(" ");
    }

    // A separate pass, so that the return table follows the complete drain table and the
    // recipients are looked at only once every drain cell has passed its check.
    if (p.NEXTRA > 0) {
        if (print) write_return_heading(io, out_unit);
        for (int ii = LSTBEG; ii <= last; ++ii) {
            const int nn = ii - LSTBEG + 1;
            p.entry_in_hand = nn;
            float* rec = package_record(sim, p, ii);
            // Comes before the clearing below, so the table shows the recipient and proportion as
            // they were read.
            if (print) write_return_row(io, out_unit, nn, rec);
            const ListCell r = recipient_cell(rec);
            const int KR = r.K, IR = r.I, JR = r.J;
            const float prop = list_field(rec, drtlist::RETURN_PROPORTION);
            bool error = false;
            // Layer 0 means no recipient, and the rest is then not checked. A negative layer does
            // enter the checks and stops the run.
            if (KR != 0) {
                if (KR < 0 || KR > sim.NUMLAY) {
                    io.print(unit, " ERROR: Layer number is outside of the", " grid");
                    error = true;
                }
                if (IR < 1 || IR > sim.NUMROW) {
                    io.print(unit, " ERROR: Row number is outside of the grid");
                    error = true;
                }
                if (JR < 1 || JR > sim.NUMCOL) {
                    io.print(unit, " ERROR: Column number is outside of the", " grid");
                    error = true;
                }
                // Written so that a proportion that is not a number fails too.
                if (!(prop >= 0.0f && prop <= 1.0f)) {
                    io.print(unit, " ERROR: Proportion must be between 0.0 and 1.0");
                    error = true;
                }
            }
            // A recipient that would get nothing is wiped, all four fields at once, so that later
            // steps can test the layer alone. A recipient of layer 2, row 3, column 4 with
            // proportion 0 becomes four zeros and is not counted in NDRTRET.
            if (KR == 0 || prop == 0.0f)
                std::fill(&list_field(rec, drtlist::RECIPIENT_LAYER), &list_field(rec, drtlist::RETURN_PROPORTION) + 1,
                          0.0f);
            if (error) USTOP(" ");
        }
    }
    close_list_source(io, src);
    // Back to 0 once no entry is being worked on; the loops above set it to the number of the
    // entry in hand.
    p.entry_in_hand = 0;
}

void SGWF1DRT1LS(Simulation& sim, ListPackage& p, int IN, int signed_listing_unit) {
    Units& io = sim.io;
    // The sign of the unit is a print switch: a positive unit prints the activated entries, a
    // negative one keeps them out of the listing, and the unit itself is the absolute value.
    const int out_unit = std::abs(signed_listing_unit);
    const ParameterTables& par = sim.par;
    int rows = 0, source_first = 0;
    // PARFIRST - 1 is the last position before the parameter section, which the active entries
    // must not run into because the entries copied below come from there.
    const int IP = activate_list_instance(sim, IN, "DRT", out_unit, "DRT", "SGWF1DRT1LS", p.LISTMAX, p.PARFIRST - 1,
                                          p.NACT, rows, source_first);
    if (signed_listing_unit > 0) ULSTLB(io, out_unit, ACTIVATOR_HEADING, aux_names(p), p.NAUX);
    const float value = par.PARVALUE[IP];
    // Covers the fields read from input, auxiliary values included, but not the flow columns that
    // the budget phase fills.
    const int nread = p.values_read();
    for (int i = 1; i <= rows; ++i) {
        // The new entries are the last rows of the active list, with NACT already including them:
        // for NACT 12 and 3 rows the targets are 10, 11 and 12.
        const int t = p.NACT - rows + i;
        float* target = package_record(sim, p, t);
        const float* source = package_record(sim, p, source_first + i - 1);
        std::copy(source, source + nread, target);
        // The value multiplies the copy, never the source, so the parameter section keeps its
        // factors for later activations. A factor of 3 with a parameter value of 0.5 gives a
        // conductance of 1.5.
        list_field(target, drtlist::COND) *= value;
        if (signed_listing_unit > 0) write_drain_row(io, out_unit, p, t, target);
    }
    // The return rows wait until all drain rows are out, since each table has its own heading.
    if (p.NEXTRA > 0 && signed_listing_unit > 0) {
        write_return_heading(io, out_unit);
        for (int i = 1; i <= rows; ++i) write_return_row(io, out_unit, i, package_record(sim, p, p.NACT - rows + i));
    }
}

}  // namespace vld
