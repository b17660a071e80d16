// The main program: start-up, the loop over simulations, the end of the run.
#pragma once

#include <cstdio>

#include "context/simulation.hpp"

namespace vld {

// Runs the program as the command line started it and returns the process
// exit status: 0 after a normal termination, nonzero after any stop.
// out/in replace the screen and keyboard when not null (tests).
int run_program(int argc, char** argv, std::FILE* out = nullptr, std::FILE* in = nullptr);

// One simulation, from the opened name file to its end, with the routines of
// this build.
void run_simulation(Simulation& sim);

}  // namespace vld
