/*
 * Installs stop-signal handling before the run, whose result becomes the exit status.
 */
#include "driver/vldn.hpp"
#include "platform/interrupt.hpp"

int main(int argc, char** argv) {
    vld::install_stop_signals();
    return vld::run_program(argc, argv);
}
