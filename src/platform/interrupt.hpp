// Interrupt and termination signals.
//
// A run that is interrupted (Ctrl-C, a kill from a batch system) stops at
// the next point of the simulation where no record is half written: the
// signal handler only notes the signal, and the driver looks at the note
// between its steps, then ends the run through the stop routine, so that
// every file is flushed and closed and the exit status is not 0.
#pragma once

namespace vld {

// Notes SIGINT, SIGTERM and SIGHUP instead of dying on them, and ignores
// SIGXFSZ, so that a file-size limit fails the write that exceeds it, which
// then stops the run with a message. Called once by the program's main.
void install_stop_signals();

// The signal noted since the last call of clear_stop_signal, 0 when none.
int pending_stop_signal();
void clear_stop_signal();

// The name of a signal for messages ("SIGINT", ...).
const char* signal_name(int sig);

}  // namespace vld
