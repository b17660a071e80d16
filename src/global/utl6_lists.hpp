// The list reader of the stress packages and the heading of its echo.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace vld {

// Reads NLIST entries of a stress list into RLIST, a list of MXLIST entries
// of RECLEN values each (entry e at values (e-1)*RECLEN+1 .. e*RECLEN), filling
// entries LSTBEG .. LSTBEG+NLIST-1. The list comes from INPACK, or from the
// unit of an "EXTERNAL" line or the file of an "OPEN/CLOSE" line (opened on
// unit 99 and closed after the last entry); an "SFAC" line scales values
// ISCLOC1..ISCLOC2. Each entry holds layer, row and column (values 1-3), the
// fields 4..RECLEN-IAL-NAUX in fixed columns "(3I10,9F10.0)" or, with FREEFLG
// nonzero, as words, then NAUX auxiliary values as words; the last IAL values
// are not touched. print_flag 1 echoes the list on out_unit under LABEL and the
// auxiliary names CAUX. A cell outside the grid stops the run.
void ULSTRD(Units& io, int NLIST, std::span<float> RLIST, int LSTBEG, int RECLEN, int MXLIST, int IAL, int INPACK,
            int out_unit, std::string_view LABEL, std::span<const FixedStr<16>> CAUX, int NAUX, int FREEFLG, int NUMCOL,
            int NUMROW, int NUMLAY, int ISCLOC1, int ISCLOC2, int print_flag);

// Writes the heading of a list echo: LABEL, 9 blanks and the first NAUX
// auxiliary names in 16 columns each, then a line of hyphens as long.
void ULSTLB(Units& io, int out_unit, std::string_view LABEL, std::span<const FixedStr<16>> CAUX, int NAUX);

// The unit a list is read from: its package file, the unit of an "EXTERNAL"
// line, or the file of an "OPEN/CLOSE" line, opened on unit 99, which the
// reader closes after the list (close_after).
struct ListSource {
    int unit = 0;
    bool close_after = false;
};
// Reads the first line of a list from INPACK into LINE; when it is an
// "EXTERNAL" or "OPEN/CLOSE" control line, switches to the source it names
// and reads that source's first line into LINE instead. print_flag 1 reports
// the source on out_unit. A unit that is not an open text file, or a file that
// does not open, stops the run naming ROUTINE.
ListSource open_list_source(Units& io, int INPACK, int out_unit, FixedStr<200>& LINE, int print_flag,
                            std::string_view routine);
// The first word of LINE in upper case, LINE itself unchanged; COLNEXT is left
// after the word. IN names the input in a conversion message.
std::string list_first_word(Units& io, const FixedStr<200>& LINE, int& COLNEXT, int out_unit, int IN);
// How a reader echoes the factor of an "SFAC" line and the fields it scales:
// Packed as ULSTRD ("LIST SCALING FACTOR=" and "...TO FIELD" right before
// the numbers), Spaced with a blank before each number, as the barrier
// reader.
enum class ScaleEcho { Packed, Spaced };
// When LINE, the line in hand of the list from SOURCE, is an "SFAC" line:
// reads its factor, echoes it and the scaled fields ISCLOC1..ISCLOC2 on out_unit
// when print_flag is 1, and reads the next line of SOURCE into LINE (WHAT names
// that line, ROUTINE the caller, in an end-of-file message). Returns the
// factor, 1 when LINE is no SFAC line.
float read_list_scale(Units& io, const ListSource& source, int out_unit, FixedStr<200>& LINE, int ISCLOC1, int ISCLOC2,
                      ScaleEcho echo, int print_flag, std::string_view what, std::string_view routine);
// Closes the file of an "OPEN/CLOSE" line after the last entry of its list.
void close_list_source(Units& io, const ListSource& source);

// Reads the next record of unit IN into LINE. The end of the file stops the
// run with a message on out_unit (the screen when out_unit < 1) naming the unit, its
// file, what was being read and the routine.
void read_input_line(Units& io, int IN, int out_unit, FixedStr<200>& LINE, std::string_view what,
                     std::string_view routine);

}  // namespace vld
