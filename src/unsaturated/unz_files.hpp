// What the packages of the variably saturated flow process share about
// their input lines and output files: free-format items read line by line,
// the output-time lists, the names their output files take from the name
// file, and the opening of those files.
#pragma once

#include <string>
#include <string_view>

#include "platform/fixed_str.hpp"

namespace vld {

class Units;

// One line of free-format items of a package file, read past comment lines
// (echoed to IOUT) and taken word by word. An item that is missing from the
// line, or that is not a number of its kind, stops the run with a message
// that names the item, the line, the package file and the routine.
class ItemLine {
public:
    ItemLine(Units& io, int IN, int IOUT, std::string_view package, std::string_view routine);
    int integer(std::string_view item);
    float real(std::string_view item);

private:
    // The next word as code 2 (integer) or 3 (real) of the word parser.
    void next(std::string_view item, int code, int& N, float& R);

    Units& io_;
    int IN_, IOUT_;
    std::string_view package_, routine_;
    FixedStr<200> LINE_;
    int LLOC_ = 1;
};

// An output-time list of NTIMES entries, (NTIMES, 2) in column order:
// column 1 a stress period, column 2 a total simulated time when 0 or more,
// else minus a time-step number. One line of two reals per entry.
void read_output_times(Units& io, int IN, int IOUT, float* TIMES, int NTIMES, std::string_view package,
                       std::string_view routine);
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
// opened.
void open_output_file(Units& io, int UNIT, const std::string& NAME, int IOUT, std::string_view what,
                      std::string_view routine);

}  // namespace vld
