#include "platform/interrupt.hpp"

#include <csignal>

#include "platform/report_stop.hpp"

namespace vld {

namespace {
// The one piece of process-wide state of the program: a signal handler can
// do nothing but set it.
volatile std::sig_atomic_t noted_signal = 0;

extern "C" void note_signal(int sig) { noted_signal = sig; }
}  // namespace

void install_stop_signals() {
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a read of the keyboard returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGPIPE, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

int pending_stop_signal() { return noted_signal; }
void clear_stop_signal() { noted_signal = 0; }

const char* signal_name(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGPIPE: return "SIGPIPE (THE SCREEN OUTPUT WAS CLOSED)";
        default: return "SIGNAL";
    }
}

std::string interrupted_message(int sig, std::string_view where) {
    std::string message = std::string("RUN INTERRUPTED BY ") + signal_name(sig);
    if (!where.empty()) message.append(" ").append(where);
    return message + " -- STOP EXECUTION";
}

void stop_on_signal(Units& io, int out_unit, int sig, std::string_view where) {
    clear_stop_signal();
    stop_with_message(io, out_unit, interrupted_message(sig, where));
}

}  // namespace vld
