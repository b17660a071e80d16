// What the packages of the variably saturated flow process share about
// their input lines and output files: free-format items read line by line,
// the output-time lists, the names their output files take from the name
// file, and the opening of those files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_str.hpp"

namespace vld {

class Units;

// One line of free-format items of a package file, read past comment lines
// (echoed to out_unit) and taken word by word. An item that is missing from the
// line, or that is not a number of its kind, stops the run with a message
// that names the item, the line, the package file and the routine. Without
// ECHO_COMMENTS the comment lines are skipped and not echoed.
class ItemLine {
public:
    ItemLine(Units& io, int IN, int out_unit, std::string_view package, std::string_view routine,
             bool echo_comments = true);
    int integer(std::string_view item);
    float real(std::string_view item);

private:
    // The next word as code 2 (integer) or 3 (real) of the word parser.
    void next(std::string_view item, int code, int& N, float& R);

    Units& io_;
    int IN_, out_unit_;
    std::string_view package_, routine_;
    FixedStr<200> LINE_;
    int COLNEXT_ = 1;
};

// An output-time list of NTIMES entries, (NTIMES, 2) in column order:
// column 1 a stress period, column 2 a total simulated time when 0 or more,
// else minus a time-step number. One line of two reals per entry.
void read_output_times(Units& io, int IN, int out_unit, float* TIMES, int NTIMES, std::string_view package,
                       std::string_view routine, bool echo_comments = true);
// Whether the list asks for output after time step STEPNUM of period PERNUM
// ending at TSIM: always when NTIMES is 0 or less; else when an entry names
// the period (truncated toward zero) and either the step (minus column 2,
// truncated) or a time within TOLERANCE of TSIM.
bool output_time_due(const float* TIMES, int NTIMES, int PERNUM, int STEPNUM, float TSIM, float TOLERANCE);

// The name of an output file: the name file's name up to its first blank,
// its last four characters (the extension of test.nam) replaced by SUFFIX.
// A name with fewer than five characters before its first blank, or with no
// blank in its field, has nothing to replace and takes SUFFIX appended.
std::string derived_file_name(const FixedStr<200>& NAMEFILE, std::string_view SUFFIX);

// Opens the output file NAME of a package on unit UNIT: formatted text when
// UNIT > 0, a byte stream on -UNIT when it is negative, status UNKNOWN. A
// unit outside 1 to the highest unit, one of the reserved units 96 to 99, or
// one that already holds another file stops the run with a message naming
// the unit, WHAT the file is and ROUTINE, as does a file that cannot be
// opened (a file that an input reads or another output writes among them).
void open_output_file(Units& io, int UNIT, const std::string& NAME, int out_unit, std::string_view what,
                      std::string_view routine);

// An output-cell list of NCELLS entries, (NCELLS, 2) in column order: column
// 1 a column number, column 2 a row number. One line of two integers per
// entry; a cell outside the grid stops the run naming the entry.
void read_output_cells(Units& io, int IN, int out_unit, std::int32_t* CELLS, int NCELLS, int NUMCOL, int NUMROW,
                       std::string_view package, std::string_view routine);
// Whether column J of row I takes part in the output: always when NCELLS
// is 0 or less, else when the list names it.
bool output_cell_listed(const std::int32_t* CELLS, int NCELLS, int J, int I);

// The per-period arrays NAMES of a package (at most eight) and their reuse
// flags, one integer each, read from one line. anew(i) tells whether array
// i is to be read: its flag is 0 or more. A negative flag keeps the array of
// the previous stress period and writes the notice "REUSING NAME FROM LAST
// STRESS PERIOD" after a blank line; when nothing has been read in this
// pass there is nothing to keep and the run stops naming the flag. READ[i]
// records that array i has been read.
class PeriodArrays {
public:
    PeriodArrays(Units& io, int IN, int out_unit, std::span<const std::string_view> names, bool* READ,
                 std::string_view package, std::string_view routine);
    bool anew(int i);
    int flag(int i) const { return flags_[static_cast<std::size_t>(i)]; }

private:
    Units& io_;
    int IN_, out_unit_;
    std::span<const std::string_view> names_;
    bool* READ_;
    std::string_view package_, routine_;
    std::array<int, 8> flags_{};
};

// The output times and the output cells that a package reads after its
// output choice (none of either when its count is 0 or less).
void read_output_lists(Units& io, int IN, int out_unit, int NTIMES, float* TIMES, int NCELLS, std::int32_t* CELLS,
                       int NUMCOL, int NUMROW, std::string_view package, std::string_view routine);

// The cell-by-cell record of a soil-cell budget term TEXT, with the rates
// BUFF of the whole grid: on IULPFCB when that is positive, else on
// IUBCFCB; a full record when ICBCFL is 1, a compact one of the whole grid
// when it is 2; nothing when the unit is 0 or less or ICBCFL 0.
void save_soil_budget(Units& io, int ICBCFL, int IULPFCB, int IUBCFCB, int STEPNUM, int PERNUM, std::string_view TEXT,
                      const float* BUFF, int NUMCOL, int NUMROW, int NUMLAY, int out_unit, float DELT, float TPER,
                      float TSIM, const std::int32_t* IBOUND);

// The output choice that ponding, seepage faces, soil evaporation and
// root-zone uptake read first: the unit of their output file (0 none, > 0
// text, < 0 byte stream on -unit), the number of output times and, for the
// packages with an output-cell list, of output cells (both 0 without a
// unit).
struct OutputChoice {
    int unit = 0;
    int times = 0;
    int cells = 0;
};
// The names of the three items (the third empty without a cell list) and
// the formats of the listing lines that tell the choice: none; the unit
// (|unit| as I4); some times and every time (the count as I5); some cells
// and every cell.
struct OutputChoiceText {
    std::string_view unit_item, times_item, cells_item;
    std::string_view none, unit, some_times, every_time, some_cells, every_cell;
};
// Reads the unit's line and, when the unit is not 0, the line of the counts;
// writes the choice to out_unit. Comment lines are skipped without an echo.
OutputChoice read_output_choice(Units& io, int IN, int out_unit, std::string_view package, std::string_view routine,
                                const OutputChoiceText& text);
// The lines " n ELEMENTS IN RX ARRAY ARE USED BY PACKAGE" and the same for IR.
void print_list_array_use(Units& io, int out_unit, std::string_view package, std::int64_t rx, std::int64_t ir);

// Multiplies each value of a layer array of rates per unit area by the area
// of its cell, DELR(J) x DELC(I).
void multiply_by_cell_area(float* A, const float* DELR, const float* DELC, int NUMCOL, int NUMROW);
// Stops the run, naming the first cell, when a layer number of the layer
// array L (NAME, the layer of WHAT) lies outside 1 to NUMLAY.
void check_layer_numbers(Units& io, int IN, int out_unit, const std::int32_t* L, int NUMCOL, int NUMROW, int NUMLAY,
                         std::string_view name, std::string_view what, std::string_view package,
                         std::string_view routine);

// The line of one cell and its flow in the output files of ponding, seepage
// faces, soil evaporation and root-zone uptake.
inline constexpr std::string_view CELL_FLOW_LINE = "(1X,'LAYER',I4,'   ROW',I4,'   COL',I4,'   FLOW',G15.6)";

}  // namespace vld
