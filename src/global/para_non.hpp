// Single-process form of the parallel-run interface, and the error file.
//
// One process, the master; distribution, merging, broadcasting and barriers
// do nothing. The error protocol is real: the error file "vldnerr.p00"
// receives the descriptions of errors found by the checks and processes, the
// error stop keeps it and points the user to it, and the normal end of a
// non-batch run deletes it.
#pragma once

#include "global/global_state.hpp"

namespace vld {

inline constexpr const char* ERROR_FILE_NAME = "vldnerr.p00";

void PLL1IN(Run& run);
void PLL1OP(Run& run, int IUERRF, int& IFAIL);
void PLL1FN(Run& run, const FixedStr<200>& NAMEFILE);
void PLL1AS(Run& run, int NPE);
void PLL1MX(Run& run, const float* OBSSENS, const float* OTHER, int NPE, int ND);
void PLL1CV(Run& run, int value);
void PLL1BA(Run& run, float* PARVALUE, int n);
void PLL1BR(Run& run);
void PLL1CL(Run& run);
// With IFAIL > 0 the error stop (does not return); otherwise IERRCOPY := IFAIL.
void PLL1EH(Run& run, int IFAIL, int IUERRF, int IULIST, int IUGLOB, int& IERRCOPY);
// The error stop: never returns.
[[noreturn]] void PLL1SD(Run& run, int IFAIL, int IUERRF, int IULIST, int IUGLOB);
// Deletes the error file.
void PLL1DE(Run& run, int IUERRF, int IULIST, int IUGLOB);

}  // namespace vld
