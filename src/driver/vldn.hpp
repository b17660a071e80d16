// The main program: start-up, the loop over simulations, the end of the run.
#pragma once

#include <cstdio>

#include "global/simulation.hpp"

namespace vld {

// Runs the program as the command line started it and returns the process
// exit status: 0 after a normal termination, nonzero after any stop.
// out/in replace the screen and keyboard when not null (tests).
int run_program(int argc, char** argv, std::FILE* out = nullptr, std::FILE* in = nullptr);

// One simulation, from the opened name file to its end.
void run_simulation(Simulation& sim);

// Closing of one simulation: elapsed time, closing of the name file's units,
// and in batch mode release of everything before the next name file.
void end_simulation(Simulation& sim);

}  // namespace vld
