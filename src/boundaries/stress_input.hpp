// Reading the item lines and the per-period counts and flags of the stress
// packages, in the fixed form (10-column fields) or the free form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_str.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

struct Simulation;

// Integers in fields of WIDTH columns at the start of LINE (the fixed form
// of an item line); a field that does not hold an integer stops the run
// naming ITEM, the unit and the line.
void read_fixed_integers(Simulation& sim, const FixedStr<200>& LINE, std::span<std::int32_t> values, int IN,
                         int out_unit, std::string_view item, std::string_view routine, int width = 10);
// The items of LINE through the fixed-field LAYOUT; a field that does not
// hold its item stops the run naming ITEM, the unit and the line.
void read_fixed_fields(Simulation& sim, const FixedStr<200>& LINE, std::string_view layout,
                       std::span<const fmt::InItem> items, int IN, int out_unit, std::string_view item,
                       std::string_view routine);

// The leading integers of an item line that the caller has read from unit
// IN: with FREEFLG 0 in 10-column fields (read_fixed_integers), otherwise
// the first words of the line. Returns the column after the integers, where
// the options of the line begin.
int read_item_integers(Simulation& sim, FixedStr<200>& LINE, std::span<std::int32_t> values, int IN, int out_unit,
                       std::string_view item, std::string_view routine);

// The integer counts of a stress period from unit IN: in fixed form (FREEFLG
// 0) 10-column fields of one line, in free form values over as many lines as
// they need. A read that fails stops the run naming ITEM and the unit.
void read_counts(Simulation& sim, int IN, int out_unit, std::span<std::int32_t> values, std::string_view item,
                 std::string_view routine);

// The unit for a message of a package: the listing unit out_unit when it is
// open, else the screen.
int stress_message_unit(const Units& io, int out_unit);

// The line that follows the message of a read of a package file that stops
// the run: where in the file (for example "STRESS PERIOD 2"), the package,
// its unit and its file.
void write_input_place(Units& io, int out_unit, std::string_view where, std::string_view package_name, int IN);

// Runs read, which reads part of the file of package package_name on unit IN and
// may stop the run with a message of its own; a stop then gets one more
// line on out_unit (the screen when that is not open) that says where in which
// file the input was being read. A reader that counts its entries in
// *entry (when given) has the line name the entry it stopped at, when
// that is above 0.
template <class F>
void naming_the_input(Units& io, int out_unit, std::string_view package_name, int IN, std::string_view where, F&& read,
                      const int* entry = nullptr) {
    try {
        read();
    } catch (const StopRun&) {
        if (entry != nullptr && *entry > 0)
            write_input_place(io, out_unit, "ENTRY " + std::to_string(*entry) + " OF " + std::string(where),
                              package_name, IN);
        else
            write_input_place(io, out_unit, where, package_name, IN);
        throw;
    }
}

}  // namespace vld
