// The list reader of the stress packages.
#include "global/utl6_lists.hpp"

#include <cstdint>
#include <string>

#include "global/one_record.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Every OPEN/CLOSE list is read through this one unit, so two such lists cannot be held open side
// by side.
constexpr int OPEN_CLOSE_UNIT = 99;

// Messages that precede a stop need a destination even when the caller passes no positive listing
// unit; they then go to the console.
int message_unit(int out_unit) { return out_unit > 0 ? out_unit : CONSOLE; }

// A call whose arguments do not describe a usable list: a fault of the
// calling package, reported before anything is read or written.
[[noreturn]] void bad_layout(std::string_view what) {
    USTOP("ULSTRD: " + std::string(what) + " -- STOP EXECUTION (ULSTRD)");
}

}  // namespace

// Returns only when LINE holds a new line, so callers use LINE without checking. Otherwise it
// reports the unit, its file, what was being read and the routine that asked, and stops the run.
void read_input_line(Units& io, int IN, int out_unit, FixedStr<200>& LINE, std::string_view what,
                     std::string_view routine) {
    if (io.read_line(IN, LINE).ok()) return;
    io.write(message_unit(out_unit),
             "(1X,/,1X,'END OF FILE ON UNIT ',I4,' (FILE \"',A,'\") WHILE READING ',A,' -- STOP EXECUTION (',A,')')",
             IN, io.name_of(IN), what, routine);
    USTOP(" ");
}

// Prints the column heading of a list and a rule of dashes below it. NAUX is cut down to the
// number of names supplied, so the loop cannot run past CAUX.
void ULSTLB(Units& io, int out_unit, std::string_view LABEL, std::span<const FixedStr<16>> CAUX, int NAUX) {
    if (NAUX > static_cast<int>(CAUX.size())) NAUX = static_cast<int>(CAUX.size());
    std::string line(LABEL);
    line.append(9, ' ');
    for (int i = 0; i < NAUX; ++i) line.append(CAUX[static_cast<std::size_t>(i)].view());
    // The heading is cut before the rule is made from its length, so both have the same width. A
    // 40-character label, 9 blanks and seven 16-character names make 161 characters, of which 160
    // are kept.
    if (line.size() > 160) line.resize(160);
    io.write(out_unit, "(1X,A)", line);
    io.write(out_unit, "(1X,A)", std::string(line.size(), '-'));
}

// The word is converted to upper case in a copy, so keywords match in either case while LINE keeps
// its own spelling, which matters for a file name later on the line. COLNEXT is left after the
// word, and the caller goes on from there in LINE.
std::string list_first_word(Units& io, const FixedStr<200>& LINE, int& COLNEXT, int out_unit, int IN) {
    FixedStr<200> upper = LINE;
    int wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    COLNEXT = 1;
    URWORD(io, upper, COLNEXT, wordfirst, wordlast, 1, n, r, out_unit, IN);
    return std::string(word_at(upper, wordfirst, wordlast));
}

ListSource open_list_source(Units& io, int INPACK, int out_unit, FixedStr<200>& LINE, int print_flag,
                            std::string_view routine) {
    read_input_line(io, INPACK, out_unit, LINE, "A LIST", routine);
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    const std::string control = list_first_word(io, LINE, colnext, out_unit, INPACK);
    if (control == "EXTERNAL") {
        URWORD(io, LINE, colnext, wordfirst, wordlast, 2, n, r, out_unit, INPACK);
        const int unit = n;
        if (print_flag == 1) io.write(out_unit, "(1X,'Reading list on unit ',I4)", unit);
        if (unit <= 0 || !io.is_open(unit) || io.form_of(unit) != FileForm::Formatted) {
            io.write(message_unit(out_unit),
                     "(1X,/,1X,'EXTERNAL UNIT ',I4,' NAMED IN THE LIST ON UNIT ',I4,"
                     "' IS NOT AN OPEN TEXT FILE -- STOP EXECUTION (',A,')')",
                     unit, INPACK, routine);
            USTOP(" ");
        }
        read_input_line(io, unit, out_unit, LINE, "AN EXTERNAL LIST", routine);
        return {unit, false};
    }
    if (control == "OPEN/CLOSE") {
        const FixedStr<200> FNAME(open_close_file_word(io, LINE, colnext));
        if (print_flag == 1)
            io.write(out_unit, "(1X,/1X,'OPENING FILE ON UNIT ',I4,':',/1X,A)", OPEN_CLOSE_UNIT, FNAME);
        const OpenResult opened = io.open(OPEN_CLOSE_UNIT, std::string(FNAME.trimmed()), FileStatus::Old,
                                          FileForm::Formatted, FileAction::Read);
        if (!opened.ok) {
            io.write(message_unit(out_unit),
                     "(1X,/,1X,'CANNOT OPEN THE LIST FILE \"',A,'\" NAMED ON UNIT ',I4,': ',A,"
                     "/,1X,'-- STOP EXECUTION (',A,')')",
                     FNAME.trimmed(), INPACK, opened.message, routine);
            USTOP(" ");
        }
        read_input_line(io, OPEN_CLOSE_UNIT, out_unit, LINE, "AN OPEN/CLOSE LIST", routine);
        return {OPEN_CLOSE_UNIT, true};
    }
    return {INPACK, false};
}

// Without an SFAC line it returns 1 and leaves LINE alone, so the caller can multiply in either
// case. It only reads and echoes the factor; ISCLOC1 and ISCLOC2 serve the message here, and the
// caller does the scaling.
float read_list_scale(Units& io, const ListSource& source, int out_unit, FixedStr<200>& LINE, int ISCLOC1, int ISCLOC2,
                      ScaleEcho echo, int print_flag, std::string_view what, std::string_view routine) {
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float SFAC = 1.0f;
    if (list_first_word(io, LINE, colnext, out_unit, source.unit) != "SFAC") return SFAC;
    URWORD(io, LINE, colnext, wordfirst, wordlast, 3, n, SFAC, out_unit, source.unit);
    if (print_flag == 1) {
        const bool spaced = echo == ScaleEcho::Spaced;
        io.write(out_unit, spaced ? "(1X,'LIST SCALING FACTOR= ',1P,G12.5)" : "(1X,'LIST SCALING FACTOR=',1P,G12.5)",
                 SFAC);
        if (ISCLOC1 == ISCLOC2)
            io.write(out_unit,
                     spaced ? "(1X,'(THE SCALE FACTOR WAS APPLIED TO FIELD ',I2,')')"
                            : "(1X,'(THE SCALE FACTOR WAS APPLIED TO FIELD',I2,')')",
                     ISCLOC1);
        else
            io.write(out_unit,
                     spaced ? "(1X,'(THE SCALE FACTOR WAS APPLIED TO FIELDS ',I2,'-',I2,')')"
                            : "(1X,'(THE SCALE FACTOR WAS APPLIED TO FIELDS',I2,'-',I2,')')",
                     ISCLOC1, ISCLOC2);
    }
    // The SFAC line is used up, so the next one is fetched. LINE then holds the first entry with
    // or without a factor.
    read_input_line(io, source.unit, out_unit, LINE, what, routine);
    return SFAC;
}

// Closes only a file that open_list_source opened itself; the package's own unit and an external
// unit stay open.
void close_list_source(Units& io, const ListSource& source) {
    if (source.close_after) io.close(source.unit);
}

void ULSTRD(Units& io, int NLIST, std::span<float> RLIST, int LSTBEG, int RECLEN, int MXLIST, int IAL, int INPACK,
            int out_unit, std::string_view LABEL, std::span<const FixedStr<16>> CAUX, int NAUX, int FREEFLG, int NUMCOL,
            int NUMROW, int NUMLAY, int ISCLOC1, int ISCLOC2, int print_flag) {
    // A count of 0 (or a negative count, which the packages use to keep the
    // previous list) reads nothing, not even a control line.
    if (NLIST <= 0) return;

    // Values read per entry (cell, fields, auxiliary values) and the last field.
    const int NREAD = RECLEN - IAL;
    const int NMAIN = NREAD - NAUX;
    if (IAL < 0 || NAUX < 0 || NMAIN < 3) bad_layout("AN ENTRY HAS NO ROOM FOR LAYER, ROW AND COLUMN");
    if (NAUX > static_cast<int>(CAUX.size())) bad_layout("MORE AUXILIARY VALUES THAN AUXILIARY NAMES");
    if (FREEFLG == 0 && NMAIN - 3 > 9) bad_layout("MORE THAN 9 FIELDS IN FIXED FORMAT");
    if (NREAD - 3 > 14) bad_layout("MORE THAN 14 VALUES AFTER THE CELL, THE MOST A LINE OF THE LIST ECHO HOLDS");
    if (ISCLOC1 <= ISCLOC2 && (ISCLOC1 < 1 || ISCLOC2 > NREAD)) bad_layout("SCALED FIELDS OUTSIDE THE ENTRY");
    if (MXLIST < 0 || static_cast<std::int64_t>(RECLEN) * MXLIST > static_cast<std::int64_t>(RLIST.size()))
        bad_layout("LIST STORAGE SMALLER THAN ITS DIMENSIONS");
    if (LSTBEG < 1 || static_cast<std::int64_t>(LSTBEG) + NLIST - 1 > MXLIST) {
        io.write(message_unit(out_unit),
                 "(1X,/,1X,'A LIST OF ',I8,' ENTRIES FROM ENTRY ',I8,' ON UNIT ',I4,"
                 "' DOES NOT FIT THE ',I8,' ENTRIES RESERVED -- STOP EXECUTION (ULSTRD)')",
                 NLIST, LSTBEG, INPACK, MXLIST);
        USTOP(" ");
    }

    FixedStr<200> LINE;
    const ListSource source = open_list_source(io, INPACK, out_unit, LINE, print_flag, "ULSTRD");
    const int IN = source.unit;
    const float SFAC = read_list_scale(io, source, out_unit, LINE, ISCLOC1, ISCLOC2, ScaleEcho::Packed, print_flag,
                                       "A LIST AFTER ITS SFAC LINE", "ULSTRD");
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;

    if (print_flag == 1) {
        io.write_line(out_unit, " ");
        ULSTLB(io, out_unit, LABEL, CAUX, NAUX);
    }

    static const fmt::CompiledFormat& fixed_entry = fmt::compile("(3I10,9F10.0)");
    static const fmt::CompiledFormat& echo = fmt::compile("(1X,I6,I7,I7,I7,14G16.4)");
    const int last = LSTBEG + NLIST - 1;
    for (int ii = LSTBEG; ii <= last; ++ii) {
        const int nn = ii - LSTBEG + 1;
        if (ii != LSTBEG) {
            read_input_line(io, IN, out_unit, LINE,
                            "ENTRY " + std::to_string(nn) + " OF A LIST OF " + std::to_string(NLIST), "ULSTRD");
        }
        float* entry = RLIST.data() + static_cast<std::ptrdiff_t>(ii - 1) * RECLEN;
        std::int32_t K = 0, I = 0, J = 0;
        int aux_colnext = 1;
        if (FREEFLG == 0) {
            const fmt::InItem items[] = {fmt::InItem(K), fmt::InItem(I), fmt::InItem(J),
                                         fmt::InItem(std::span<float>(entry + 3, static_cast<std::size_t>(NMAIN - 3)))};
            OneRecord src(LINE.view());
            const fmt::ReadResult rr = fmt::read_formatted(fixed_entry, items, src);
            if (!rr.ok()) {
                io.write(message_unit(out_unit),
                         "(1X,/,1X,'ERROR READING ENTRY ',I6,' OF A LIST ON UNIT ',I4,' (FILE \"',A,'\"): ',A,"
                         "/,1X,A,/,1X,'-- STOP EXECUTION (ULSTRD)')",
                         nn, IN, io.name_of(IN), rr.message, LINE.trimmed());
                USTOP(" ");
            }
            aux_colnext = 10 * NMAIN + 1;
        } else {
            colnext = 1;
            URWORD(io, LINE, colnext, wordfirst, wordlast, 2, K, r, out_unit, IN);
            URWORD(io, LINE, colnext, wordfirst, wordlast, 2, I, r, out_unit, IN);
            URWORD(io, LINE, colnext, wordfirst, wordlast, 2, J, r, out_unit, IN);
            for (int f = 4; f <= NMAIN; ++f)
                URWORD(io, LINE, colnext, wordfirst, wordlast, 3, n, entry[f - 1], out_unit, IN);
            aux_colnext = colnext;
        }
        entry[0] = static_cast<float>(K);
        entry[1] = static_cast<float>(I);
        entry[2] = static_cast<float>(J);
        for (int f = ISCLOC1; f <= ISCLOC2; ++f) entry[f - 1] *= SFAC;
        for (int a = 1; a <= NAUX; ++a)
            URWORD(io, LINE, aux_colnext, wordfirst, wordlast, 3, n, entry[NMAIN + a - 1], out_unit, IN);
        if (print_flag == 1)
            io.write(out_unit, echo, nn, K, I, J,
                     std::span<const float>(entry + 3, static_cast<std::size_t>(NREAD - 3)));

        const char* outside = nullptr;
        if (K < 1 || K > NUMLAY)
            outside = " Layer number in list is outside of the grid";
        else if (I < 1 || I > NUMROW)
            outside = " Row number in list is outside of the grid";
        else if (J < 1 || J > NUMCOL)
            outside = " Column number in list is outside of the grid";
        if (outside != nullptr) {
            io.print(message_unit(out_unit), outside);
            USTOP(" ");
        }
    }
    close_list_source(io, source);
}

}  // namespace vld
