// Ending the run with a message that also reaches the caller's listing file.
#pragma once

#include <string>
#include <string_view>

#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

// Writes MSG after one blank to unit IOUT when that is an open formatted
// unit, then ends the run through USTOP with MSG shown on the screen.
[[noreturn]] inline void stop_with_message(Units& io, int IOUT, std::string_view msg) {
    if (IOUT > 0 && io.is_open(IOUT) && io.form_of(IOUT) == FileForm::Formatted) io.write(IOUT, "(1X,A)", msg);
    USTOP(msg);
}

}  // namespace vld
