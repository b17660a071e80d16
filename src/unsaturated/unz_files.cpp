/*
 * Reads the free-format lines that describe a package's output and period arrays, tests the
 * resulting lists during the run, opens output files and passes budget records on. Reading goes
 * through ItemLine: constructing one takes up an input line, and its integer() and real() calls
 * hand out the words from left to right, so the order of these calls is the order of the file.
 * read_output_choice gives the counts, read_output_lists fills the lists, and output_time_due and
 * output_cell_listed search them. Both lists hold their first column for all entries, then their
 * second. A failed check ends in stop_with_message with text that names the calling routine.
 */
#include "unsaturated/unz_files.hpp"

#include <cmath>
#include <string>

#include "global/utl6.hpp"
#include "global/utl6_cbc.hpp"
#include "platform/report_stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// The file behind input unit IN, for messages.
std::string input_file(Units& io, int IN, std::string_view package) {
    std::string text = std::string(package) + " FILE ON UNIT " + std::to_string(IN);
    const std::string name = io.name_of(IN);
    if (!name.empty()) text += " (\"" + name + "\")";
    return text;
}

// Whether a real read from input, truncated toward zero, is the integer N.
bool truncates_to(float x, int N) { return std::trunc(static_cast<double>(x)) == static_cast<double>(N); }

}  // namespace

// Takes up one input line at once and leaves it in LINE_ for next(). The two string views are
// stored without a copy, so the texts behind them must outlive the object.
ItemLine::ItemLine(Units& io, int IN, int out_unit, std::string_view package, std::string_view routine,
                   bool echo_comments)
    : io_(io), IN_(IN), out_unit_(out_unit), package_(package), routine_(routine) {
    if (echo_comments) {
        URDCOM(io_, IN_, out_unit_, LINE_);
        return;
    }
    std::string line;
    for (;;) {
        if (!io_.read_line(IN_, line).ok())
            stop_with_message(io_, out_unit_,
                              "END OF THE " + input_file(io_, IN_, package_) +
                                  " WHILE LOOKING FOR THE NEXT INPUT LINE -- STOP EXECUTION (" + std::string(routine_) +
                                  ")");
        // Only a # in the first column marks a comment. An empty line ends the search too, so it
        // counts as the item line and the first item asked of it is reported missing.
        if (line.empty() || line[0] != '#') break;
    }
    LINE_ = line;
}

// Parses the same word twice: with code 0 to find its bounds, then with the caller's code to
// convert it. COLNEXT_ ends up past the word, ready for the next item.
void ItemLine::next(std::string_view item, int code, int& N, float& R) {
    int WORDFIRST = 0, WORDLAST = 0;
    // The word is found first without conversion, so that a missing item is
    // told from an item that reads as zero.
    const int at = COLNEXT_;
    URWORD(io_, LINE_, COLNEXT_, WORDFIRST, WORDLAST, 0, N, R, out_unit_, IN_);
    // Bounds that cross mean that no word was found; a word made up of blanks alone counts as
    // missing too.
    if (WORDLAST < WORDFIRST || word_at(LINE_, WORDFIRST, WORDLAST).find_first_not_of(' ') == std::string_view::npos)
        stop_with_message(io_, out_unit_,
                          "ITEM " + std::string(item) + " IS MISSING FROM THE LINE \"" + std::string(LINE_.trimmed()) +
                              "\" OF THE " + input_file(io_, IN_, package_) + " -- STOP EXECUTION (" +
                              std::string(routine_) + ")");
    // The first URWORD call has moved COLNEXT_ past the word. Without this reset the conversion
    // would take the following word.
    COLNEXT_ = at;
    URWORD(io_, LINE_, COLNEXT_, WORDFIRST, WORDLAST, code, N, R, out_unit_, IN_);
}

int ItemLine::integer(std::string_view item) {
    int N = 0;
    float R = 0.0f;
    next(item, 2, N, R);
    return N;
}

float ItemLine::real(std::string_view item) {
    int N = 0;
    float R = 0.0f;
    next(item, 3, N, R);
    return R;
}

void read_output_times(Units& io, int IN, int out_unit, float* TIMES, int NTIMES, std::string_view package,
                       std::string_view routine, bool echo_comments) {
    for (int i = 1; i <= NTIMES; ++i) {
        // A new ItemLine per entry starts a new input line, so words left over after the second
        // real are ignored.
        ItemLine line(io, IN, out_unit, package, routine, echo_comments);
        const std::string entry = " OF OUTPUT TIME " + std::to_string(i);
        TIMES[i - 1] = line.real("STRESS PERIOD" + entry);
        // With NTIMES = 3, entry 2 puts its period in TIMES[1] and its time in TIMES[4]. TIMES
        // needs room for 2 x NTIMES values.
        TIMES[NTIMES + i - 1] = line.real("TIME" + entry);
    }
}

bool output_time_due(const float* TIMES, int NTIMES, int PERNUM, int STEPNUM, float TSIM, float TOLERANCE) {
    if (NTIMES <= 0) return true;
    for (int i = 0; i < NTIMES; ++i) {
        if (!truncates_to(TIMES[i], PERNUM)) continue;
        const float t = TIMES[NTIMES + i];
        // Zero counts as a simulated time, not as a step. For example, the entry (2.0, -5.0) is
        // due at step 5 of period 2 whatever TSIM is, while (2.0, 5.0) is due in period 2 when
        // TSIM lies within TOLERANCE of 5.
        if (t < 0.0f) {
            if (truncates_to(std::fabs(t), STEPNUM)) return true;
        } else if (std::fabs(TSIM - t) <= TOLERANCE) {
            return true;
        }
    }
    return false;
}

std::string derived_file_name(const FixedStr<200>& NAMEFILE, std::string_view SUFFIX) {
    const std::string_view name = NAMEFILE.view();
    const std::size_t blank = name.find(' ');
    // The lower limit of 5 leaves at least one character of the name after four are cut. With a
    // blank at position 3, the unsigned blank - 4 would wrap round to a huge length.
    if (blank == std::string_view::npos || blank < 5) return std::string(trim_right(name)) + std::string(SUFFIX);
    // For "test.nam" the blank is at position 8, so four characters stay and the suffix ".SEO"
    // gives "test.SEO". The four characters dropped are not checked to be an extension.
    return std::string(name.substr(0, blank - 4)) + std::string(SUFFIX);
}

void open_output_file(Units& io, int UNIT, const std::string& NAME, int out_unit, std::string_view what,
                      std::string_view routine) {
    const std::string tail = " -- STOP EXECUTION (" + std::string(routine) + ")";
    // The range is tested before the sign is removed, so the negation below cannot overflow. The
    // message widens UNIT to long long because it may hold any int here.
    if (UNIT == 0 || UNIT > MAX_UNIT || UNIT < -MAX_UNIT)
        stop_with_message(io, out_unit,
                          "THE " + std::string(what) + " FILE \"" + NAME + "\" CANNOT BE OPENED ON UNIT " +
                              std::to_string(UNIT < 0 ? -static_cast<long long>(UNIT) : UNIT) +
                              ": A UNIT LIES BETWEEN 1 AND " + std::to_string(MAX_UNIT) + tail);
    const int unit = UNIT < 0 ? -UNIT : UNIT;
    if (unit >= 96 && unit <= 99)
        stop_with_message(io, out_unit,
                          "THE " + std::string(what) + " FILE \"" + NAME + "\" CANNOT BE OPENED ON UNIT " +
                              std::to_string(unit) + ": UNITS 96 TO 99 ARE RESERVED" + tail);
    // A unit that is already open under the same NAME passes this test and goes on to io.open,
    // which decides the outcome.
    if (io.is_open(unit) && io.name_of(unit) != NAME)
        stop_with_message(io, out_unit,
                          "THE " + std::string(what) + " FILE \"" + NAME + "\" CANNOT BE OPENED ON UNIT " +
                              std::to_string(unit) + ": THE UNIT ALREADY HOLDS \"" + io.name_of(unit) + "\"" + tail);
    const OpenResult r = io.open(unit, NAME, FileStatus::Unknown, UNIT > 0 ? FileForm::Formatted : FileForm::Binary,
                                 FileAction::Write, "THE " + std::string(what) + " FILE OF " + std::string(routine));
    if (!r.ok)
        stop_with_message(io, out_unit,
                          "THE " + std::string(what) + " FILE \"" + NAME + "\" CANNOT BE OPENED ON UNIT " +
                              std::to_string(unit) + ": " + r.message + tail);
}

void read_output_cells(Units& io, int IN, int out_unit, std::int32_t* CELLS, int NCELLS, int NUMCOL, int NUMROW,
                       std::string_view package, std::string_view routine) {
    for (int i = 1; i <= NCELLS; ++i) {
        ItemLine line(io, IN, out_unit, package, routine, false);
        const std::string entry = " OF OUTPUT CELL " + std::to_string(i);
        const int J = line.integer("COLUMN" + entry);
        const int I = line.integer("ROW" + entry);
        // The test comes before the store, so CELLS receives only columns and rows inside the
        // grid, both counted from 1.
        if (J < 1 || J > NUMCOL || I < 1 || I > NUMROW)
            stop_with_message(io, out_unit,
                              "OUTPUT CELL " + std::to_string(i) + " (COLUMN " + std::to_string(J) + ", ROW " +
                                  std::to_string(I) + ") LIES OUTSIDE THE GRID OF " + std::to_string(NUMCOL) +
                                  " COLUMNS AND " + std::to_string(NUMROW) + " ROWS IN THE " +
                                  input_file(io, IN, package) + " -- STOP EXECUTION (" + std::string(routine) + ")");
        CELLS[i - 1] = J;
        CELLS[NCELLS + i - 1] = I;
    }
}

bool output_cell_listed(const std::int32_t* CELLS, int NCELLS, int J, int I) {
    if (NCELLS <= 0) return true;
    // A plain search through the list, so the order of entries does not matter and a duplicate
    // changes nothing.
    for (int i = 0; i < NCELLS; ++i)
        if (CELLS[i] == J && CELLS[NCELLS + i] == I) return true;
    return false;
}

// Reads the flags of one stress period, so each period needs a new object. READ belongs to the
// caller and has to outlive it, since it carries what earlier periods have read. The names are
// held as a span and must stay alive while anew() is used.
PeriodArrays::PeriodArrays(Units& io, int IN, int out_unit, std::span<const std::string_view> names, bool* READ,
                           std::string_view package, std::string_view routine)
    : io_(io), IN_(IN), out_unit_(out_unit), names_(names), READ_(READ), package_(package), routine_(routine) {
    ItemLine line(io, IN, out_unit, package, routine, false);
    for (std::size_t i = 0; i < names.size() && i < flags_.size(); ++i)
        flags_[i] = line.integer("REUSE FLAG OF " + std::string(names[i]));
}

// Call this before reading array i, with i counted from 0 and below the number of names. It does
// not read the array itself: READ_ is set on the understanding that the caller does so when the
// result is true.
bool PeriodArrays::anew(int i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const std::string name(names_[k]);
    if (flags_[k] >= 0) {
        READ_[k] = true;
        return true;
    }
    if (!READ_[k])
        stop_with_message(io_, out_unit_,
                          "THE REUSE FLAG OF " + name + " IS " + std::to_string(flags_[k]) +
                              ", BUT NO STRESS PERIOD BEFORE HAS READ " + name + " IN THE " +
                              input_file(io_, IN_, package_) + " -- STOP EXECUTION (" + std::string(routine_) + ")");
    io_.write(out_unit_, "(1X/1X,'REUSING ',A,' FROM LAST STRESS PERIOD')", name);
    return false;
}

void read_output_lists(Units& io, int IN, int out_unit, int NTIMES, float* TIMES, int NCELLS, std::int32_t* CELLS,
                       int NUMCOL, int NUMROW, std::string_view package, std::string_view routine) {
    // The times come before the cells in the file, so these two calls cannot change places.
    if (NTIMES > 0) read_output_times(io, IN, out_unit, TIMES, NTIMES, package, routine, false);
    if (NCELLS > 0) read_output_cells(io, IN, out_unit, CELLS, NCELLS, NUMCOL, NUMROW, package, routine);
}

void save_soil_budget(Units& io, int ICBCFL, int IULPFCB, int IUBCFCB, int STEPNUM, int PERNUM, std::string_view TEXT,
                      const float* BUFF, int NUMCOL, int NUMROW, int NUMLAY, int out_unit, float DELT, float TPER,
                      float TSIM, const std::int32_t* IBOUND) {
    // One unit is used even when both are positive; IULPFCB then takes precedence.
    const int unit = IULPFCB > 0 ? IULPFCB : IUBCFCB;
    if (unit <= 0) return;
    if (ICBCFL == 1)
        UBUDSV(io, STEPNUM, PERNUM, TEXT, unit, BUFF, NUMCOL, NUMROW, NUMLAY, out_unit);
    else if (ICBCFL == 2)
        UBDSV1(io, STEPNUM, PERNUM, TEXT, unit, BUFF, NUMCOL, NUMROW, NUMLAY, out_unit, DELT, TPER, TSIM, IBOUND);
}

OutputChoice read_output_choice(Units& io, int IN, int out_unit, std::string_view package, std::string_view routine,
                                const OutputChoiceText& text) {
    OutputChoice c;
    c.unit = ItemLine(io, IN, out_unit, package, routine, false).integer(text.unit_item);
    // With unit 0 the line of counts is not read, so whatever follows in the file is left for the
    // next reader, and both counts stay 0.
    if (c.unit == 0) {
        io.write(out_unit, text.none);
        return c;
    }
    {
        ItemLine line(io, IN, out_unit, package, routine, false);
        // The count of times precedes the count of cells on the same line, and each call moves
        // along it.
        c.times = line.integer(text.times_item);
        if (!text.cells_item.empty()) c.cells = line.integer(text.cells_item);
    }
    io.write(out_unit, text.unit, c.unit < 0 ? -static_cast<long long>(c.unit) : c.unit);
    if (c.times > 0)
        io.write(out_unit, text.some_times, c.times);
    else
        io.write(out_unit, text.every_time);
    if (text.cells_item.empty()) return c;
    if (c.cells > 0)
        io.write(out_unit, text.some_cells, c.cells);
    else
        io.write(out_unit, text.every_cell);
    return c;
}

void print_list_array_use(Units& io, int out_unit, std::string_view package, std::int64_t rx, std::int64_t ir) {
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY ',A)", rx, package);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY ',A)", ir, package);
}

void multiply_by_cell_area(float* A, const float* DELR, const float* DELC, int NUMCOL, int NUMROW) {
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J)
            A[(I - 1) * static_cast<std::int64_t>(NUMCOL) + (J - 1)] *= DELR[J - 1] * DELC[I - 1];
}

// Checks the whole plane, inactive cells included, as no IBOUND is passed. Layer numbers serve as
// indices, as in BOTIDX[K - 1] of layer_top, where a K of 0 would reach before the array.
void check_layer_numbers(Units& io, int IN, int out_unit, const std::int32_t* L, int NUMCOL, int NUMROW, int NUMLAY,
                         std::string_view name, std::string_view what, std::string_view package,
                         std::string_view routine) {
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            // Columns vary fastest: with NUMCOL = 10, row 3 and column 4 are at index 2 x 10 + 3 =
            // 23.
            const int K = L[(I - 1) * static_cast<std::int64_t>(NUMCOL) + (J - 1)];
            if (K >= 1 && K <= NUMLAY) continue;
            stop_with_message(io, out_unit,
                              std::string(name) + " = " + std::to_string(K) + " AT (ROW,COL) (" + std::to_string(I) +
                                  "," + std::to_string(J) + "): " + std::string(what) +
                                  " LIES BETWEEN 1 AND NUMLAY = " + std::to_string(NUMLAY) + " IN THE " +
                                  input_file(io, IN, package) + " -- STOP EXECUTION (" + std::string(routine) + ")");
        }
}

}  // namespace vld
