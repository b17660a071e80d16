#include "platform/interrupt.hpp"

#include <csignal>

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
    std::signal(SIGXFSZ, SIG_IGN);
}

int pending_stop_signal() { return noted_signal; }
void clear_stop_signal() { noted_signal = 0; }

const char* signal_name(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "SIGNAL";
    }
}

}  // namespace vld
