#include "driver/vldn.hpp"

int main(int argc, char** argv) { return vld::run_program(argc, argv); }
