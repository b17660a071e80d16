// Checks of the units that packages read from and write to.
//
// A package that is told in its input to write on a unit must find there a
// file that the name file opened for that kind of output: cell-by-cell
// budget records and binary head or drawdown records are byte streams and
// belong on a DATA(BINARY) file; formatted saves need a formatted file that
// is open for writing. Anything else would write binary records into the
// listing file or fail in the middle of a run, so the run stops at the point
// where the unit is read, with a message that names the unit and the input
// file that gave it.
#pragma once

#include <string_view>

#include "platform/format.hpp"

namespace vld {

class Units;

// Checks a positive cell-by-cell budget unit IUCB read from unit IN: it must
// be open as a binary data file. Otherwise writes the error to IULIST and
// stops the run. Units of 0 or less are not checked.
void check_cbc_unit(Units& io, int IUCB, int IN, int IULIST, std::string_view routine);

// Checks a positive save unit of output control: binary records need a
// binary data file, formatted records a formatted file open for writing.
// WHAT names the output ("HEAD", "DRAWDOWN", "IBOUND").
void check_save_unit(Units& io, int unit, bool binary, std::string_view what, int IN, int IULIST,
                     std::string_view routine);

// Checks that the user format FMT can write one row of NUMCOL values of the
// given kind (reals, or integers for IBOUND); stops the run otherwise.
void check_save_format(Units& io, std::string_view fmt, bool integers, int NUMCOL, std::string_view what, int IN,
                       int IULIST, std::string_view routine);

// Ends the run after a failed read of ITEM from unit IN: the listing file
// gets the item, the unit, its file and what went wrong.
[[noreturn]] void stop_on_read_error(Units& io, int IULIST, int IN, std::string_view item,
                                     const fmt::ReadResult& result, std::string_view routine);

}  // namespace vld
