/*
 * Ends the run with an explanatory message when a save unit, a save format or an input read cannot
 * be used. The two checks return silently when all is well, while the read stop never returns.
 * Their messages share the helpers below, which name the input unit and its file so that the user
 * can find the record to correct.
 */
#include "flow/flow_units.hpp"

#include <string>
#include <vector>

#include "platform/report_stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

std::string file_of(const Units& io, int unit) {
    const std::string name = io.name_of(unit);
    // An empty name is taken as a unit with no file, so a message still reads sensibly for an
    // unopened unit.
    return name.empty() ? std::string("NOT OPEN") : name;
}

std::string given_in(const Units& io, int IN) {
    return " GIVEN IN THE FILE ON UNIT " + std::to_string(IN) + " (" + file_of(io, IN) + ")";
}

}  // namespace

void check_save_unit(Units& io, int unit, bool binary, std::string_view what, int IN, int IULIST,
                     std::string_view routine) {
    if (unit <= 0) return;
    const bool open = io.is_open(unit) && io.action_of(unit) != FileAction::Read;
    // The form is asked for only when the unit is open and not read-only; a closed unit therefore
    // falls through to the stop.
    if (open && (io.form_of(unit) == FileForm::Binary) == binary) return;
    stop_with_message(io, IULIST,
                      std::string(what) + " SAVE UNIT " + std::to_string(unit) + given_in(io, IN) + " IS NOT A " +
                          (binary ? "DATA(BINARY)" : "FORMATTED") +
                          " FILE THAT THE NAME FILE OPENED FOR OUTPUT -- STOP EXECUTION (" + std::string(routine) +
                          ")");
}

void check_save_format(Units& io, std::string_view fmt_text, bool integers, int NUMCOL, std::string_view what, int IN,
                       int IULIST, std::string_view routine) {
    // A count below 1 is raised to 1, so the format is tried on at least one value.
    const std::size_t n = static_cast<std::size_t>(NUMCOL < 1 ? 1 : NUMCOL);
    std::string why;
    try {
        const fmt::CompiledFormat& f = fmt::compile(fmt_text);
        // The trial row is all zeros and goes to a string, so no file is touched; only the vector
        // of the requested kind is filled.
        const std::vector<std::int32_t> ints(integers ? n : 0, 0);
        const std::vector<float> reals(integers ? 0 : n, 0.0f);
        const fmt::OutItem item =
            integers ? fmt::OutItem(std::span<const std::int32_t>(ints)) : fmt::OutItem(std::span<const float>(reals));
        (void)fmt::to_string(f, std::span<const fmt::OutItem>(&item, 1));
        return;
    } catch (const fmt::FormatError& e) {
        // A FormatError from compiling or from the trial write becomes the reason given in the
        // message.
        why = e.what();
    }
    stop_with_message(io, IULIST,
                      std::string(what) + " SAVE FORMAT \"" + std::string(trim_right(fmt_text)) + "\"" +
                          given_in(io, IN) + " CANNOT WRITE " + (integers ? "INTEGERS" : "REAL NUMBERS") + ": " + why +
                          " -- STOP EXECUTION (" + std::string(routine) + ")");
}

void stop_on_read_error(Units& io, int IULIST, int IN, std::string_view item, const fmt::ReadResult& result,
                        std::string_view routine) {
    const std::string what = result.status == fmt::ReadStatus::End ? std::string("END OF FILE") : result.message;
    stop_with_message(io, IULIST,
                      "ERROR READING " + std::string(item) + " FROM UNIT " + std::to_string(IN) + " (" +
                          file_of(io, IN) + "): " + what + " -- STOP EXECUTION (" + std::string(routine) + ")");
}

}  // namespace vld
