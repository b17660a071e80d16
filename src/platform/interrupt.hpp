// Interrupt and termination signals.
//
// A run that is interrupted (Ctrl-C, a kill from a batch system, a screen
// whose pipe was closed) stops at the next point of the simulation where no
// record is half written: the signal handler only notes the signal, and the
// run looks at the note at such points, then ends through the stop routine,
// so that every file is flushed and closed and the exit status is not 0.
#pragma once

#include <string>
#include <string_view>

namespace vld {

class Units;

// Notes SIGINT, SIGTERM, SIGHUP and SIGPIPE instead of dying on them, and
// ignores SIGXFSZ, so that a file-size limit fails the write that exceeds it,
// which then stops the run with a message. A screen that is a pipe whose
// reader has gone fails its writes quietly (SIGPIPE is noted), and the run
// stops at the next check as on SIGTERM. Called once by the program's main.
void install_stop_signals();

// The signal noted since the last call of clear_stop_signal, 0 when none.
int pending_stop_signal();
void clear_stop_signal();

// The name of a signal for messages ("SIGINT", ...).
const char* signal_name(int sig);

// "RUN INTERRUPTED BY <signal> <where> -- STOP EXECUTION" (where may be
// empty).
std::string interrupted_message(int sig, std::string_view where);

// Clears the note of SIG and ends the run with its interrupted message,
// written also to unit out_unit when that is an open formatted unit.
[[noreturn]] void stop_on_signal(Units& io, int out_unit, int sig, std::string_view where);

// The check made wherever a run may stop on a signal, at points where no
// record is half written: between time steps and outer iterations, in the
// reading of input files, in loops that print an entry of an input count,
// in the loops of the estimation update, at the start of every later
// estimation pass and at the end of the simulation. WHERE says which point
// it is ("IN TIME STEP 3 OF STRESS PERIOD 1").
inline void stop_if_interrupted(Units& io, int out_unit, std::string_view where) {
    if (const int sig = pending_stop_signal(); sig != 0) stop_on_signal(io, out_unit, sig, where);
}

}  // namespace vld
