// Ending the run with a message that also reaches the caller's listing file.
#pragma once

#include <string>
#include <string_view>

#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

// Writes MSG after one blank to unit out_unit when that is an open formatted
// unit, then ends the run through USTOP with MSG shown on the screen.
[[noreturn]] inline void stop_with_message(Units& io, int out_unit, std::string_view msg) {
    if (out_unit > 0 && io.is_open(out_unit) && io.form_of(out_unit) == FileForm::Formatted)
        io.write(out_unit, "(1X,A)", msg);
    USTOP(msg);
}

}  // namespace vld
