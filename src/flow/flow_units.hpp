// Checks of the units and formats that the flow packages read from their
// input and write to, and the stop after a failed read.
//
// A save unit of output control must hold a file that the name file opened
// for that kind of output: binary head or drawdown records belong on a
// DATA(BINARY) file, formatted saves need a formatted file that is open for
// writing, and a user format must be able to write the values. Anything
// else would put binary records into the listing file or stop the run in
// the middle of a simulation, so the run stops when output control is set
// up, with a message that names the unit or format and the input file that
// gave it. (The cell-by-cell unit check is check_cbc_unit in
// global/budget.hpp.)
#pragma once

#include <string_view>

#include "platform/format.hpp"

namespace vld {

class Units;

// Checks a positive save unit of output control: binary records need a
// binary data file, formatted records a formatted file open for writing.
// WHAT names the output ("HEAD", "DRAWDOWN", "IBOUND").
void check_save_unit(Units& io, int unit, bool binary, std::string_view what, int IN, int IULIST,
                     std::string_view routine);

// Checks that the user format can write one row of NUMCOL values of the
// given kind (reals, or integers for IBOUND); stops the run otherwise.
void check_save_format(Units& io, std::string_view fmt, bool integers, int NUMCOL, std::string_view what, int IN,
                       int IULIST, std::string_view routine);

// Ends the run after a failed read of ITEM from unit IN: the listing file
// gets the item, the unit, its file and what went wrong.
[[noreturn]] void stop_on_read_error(Units& io, int IULIST, int IN, std::string_view item,
                                     const fmt::ReadResult& result, std::string_view routine);

}  // namespace vld
