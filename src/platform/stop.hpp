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
    // The message goes to the listing and global files as well: a stop
    // raised where no unit is at hand (a work array that cannot grow).
    bool to_message_files = false;
};

// Ends the run: a non-blank message is written to the screen as one blank
// followed by the message.
[[noreturn]] inline void USTOP(std::string_view message) { throw StopRun{std::string(message), 1}; }
// The same, the message also written to the listing and global files.
[[noreturn]] inline void stop_telling_message_files(std::string_view message) {
    throw StopRun{std::string(message), 1, true};
}

}  // namespace vld
