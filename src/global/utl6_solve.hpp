// The solve-need test of the solution loops.
#pragma once

#include <cstdint>

namespace vld {

// SOLVEFLG := 1 when any of the first NUMCELL values of RIGHTSIDE (single
// precision) or HEADS (double precision) is nonzero, else 0; the loops skip
// the solver when there is nothing to solve. A value of -0.0 counts as zero.
void UNOITER(const float* RIGHTSIDE, const double* HEADS, std::int64_t NUMCELL, int& SOLVEFLG);

}  // namespace vld
