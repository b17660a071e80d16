// The one way a run ends early.
//
// USTOP and the error stop throw StopRun; main (and tests) catch it, flush
// and close every unit, show the message and end the process with a nonzero
// status. A failed run never exits 0.
#pragma once

#include <string>
#include <string_view>

namespace vld {

struct StopRun {
    std::string message;  // shown on the screen after one blank when not blank
    int status = 1;       // process exit status
};

// Ends the run: a non-blank message is written to the screen as one blank
// followed by the message.
[[noreturn]] inline void USTOP(std::string_view message) { throw StopRun{std::string(message), 1}; }

}  // namespace vld
