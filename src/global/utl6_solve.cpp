/*
 * Scans both arrays in step and returns at the first nonzero value; an empty range leaves SOLVEFLG
 * 0.
 */
#include "global/utl6_solve.hpp"

namespace vld {

void UNOITER(const float* RIGHTSIDE, const double* HEADS, std::int64_t NUMCELL, int& SOLVEFLG) {
    SOLVEFLG = 0;
    for (std::int64_t n = 0; n < NUMCELL; ++n) {
        if (RIGHTSIDE[n] != 0.0f || HEADS[n] != 0.0) {
            SOLVEFLG = 1;
            return;
        }
    }
}

}  // namespace vld
