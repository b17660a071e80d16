// Item lines, counts and flags of the stress packages.
#include "boundaries/stress_input.hpp"

#include <cstdio>
#include <string>

#include "context/simulation.hpp"
#include "global/one_record.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

// Turns the leading numbers of a stress package's input into integers, in fixed columns or free
// form as FREEFLG selects. In fixed form, item lines and period counts both pass through
// read_fixed_integers, which builds a layout, and read_fixed_fields, which applies it. In free
// form, item lines are split into words, while counts are read from the unit itself. Failures
// detected here are written to the listing, or to the console, before USTOP ends the run.
int stress_message_unit(const Units& io, int out_unit) {
    // The sign test comes first, so a zero or negative out_unit goes to the console without being
    // looked up as a unit.
    return out_unit > 0 && io.is_open(out_unit) ? out_unit : CONSOLE;
}

void write_input_place(Units& io, int out_unit, std::string_view where, std::string_view package_name, int IN) {
    io.write(stress_message_unit(io, out_unit), "(1X,'-- IN ',A,' OF THE ',A,' FILE ON UNIT',I4,' (',A,')')", where,
             package_name, IN, io.name_of(IN));
}

void read_fixed_integers(Simulation& sim, const FixedStr<200>& LINE, std::span<std::int32_t> values, int IN,
                         int out_unit, std::string_view item, std::string_view routine, int width) {
    char layout[32];
    // The repeat count comes from the span, so three values of width 10 give "(3I10)".
    std::snprintf(layout, sizeof layout, "(%zuI%d)", values.size(), width);
    const fmt::InItem items[] = {fmt::InItem(values)};
    read_fixed_fields(sim, LINE, layout, items, IN, out_unit, item, routine);
}

void read_fixed_fields(Simulation& sim, const FixedStr<200>& LINE, std::string_view layout,
                       std::span<const fmt::InItem> items, int IN, int out_unit, std::string_view item,
                       std::string_view routine) {
    OneRecord src(LINE.view());
    const fmt::ReadResult rr = fmt::read_formatted(fmt::compile(layout), items, src);
    if (rr.ok()) return;
    sim.io.write(stress_message_unit(sim.io, out_unit),
                 "(1X,/,1X,'ERROR READING ',A,' ON UNIT',I4,' (',A,'): ',A,/,1X,A,/,1X,'-- STOP EXECUTION (',A,')')",
                 item, IN, sim.io.name_of(IN), rr.message, LINE.trimmed(), routine);
    USTOP(" ");
}

int read_item_integers(Simulation& sim, FixedStr<200>& LINE, std::span<std::int32_t> values, int IN, int out_unit,
                       std::string_view item, std::string_view routine) {
    if (sim.FREEFLG == 0) {
        read_fixed_integers(sim, LINE, values, IN, out_unit, item, routine);
        // Relies on the default width of 10 used in the call above: two values fill columns 1 to
        // 20, so 21 is returned.
        return 10 * static_cast<int>(values.size()) + 1;
    }
    int colnext = 1, wordfirst = 0, wordlast = 0;
    float r = 0.0f;
    // colnext carries the position from one word to the next, so the values must be taken in
    // order; r only fills the argument for a real result.
    for (std::int32_t& v : values) URWORD(sim.io, LINE, colnext, wordfirst, wordlast, 2, v, r, out_unit, IN);
    return colnext;
}

void read_counts(Simulation& sim, int IN, int out_unit, std::span<std::int32_t> values, std::string_view item,
                 std::string_view routine) {
    Units& io = sim.io;
    if (sim.FREEFLG == 0) {
        FixedStr<200> line;
        read_input_line(io, IN, out_unit, line, item, routine);
        read_fixed_integers(sim, line, values, IN, out_unit, item, routine);
        return;
    }
    const fmt::InItem items[] = {fmt::InItem(values)};
    const fmt::ReadResult rr = io.read_list_items(IN, items);
    if (rr.ok()) return;
    // No input line is echoed here, unlike in read_fixed_fields, because the list read leaves none
    // in hand.
    io.write(stress_message_unit(sim.io, out_unit),
             "(1X,/,1X,'ERROR READING ',A,' ON UNIT',I4,' (',A,'): ',A,/,1X,'-- STOP EXECUTION (',A,')')", item, IN,
             io.name_of(IN), rr.status == fmt::ReadStatus::End ? std::string("END OF FILE") : rr.message, routine);
    USTOP(" ");
}

}  // namespace vld
