// Work-array usage checks.
//
// After each allocation of work arrays the driver reports how much of each
// array the packages reserved, out of the length allocated. A used count
// beyond the allocated length (or a name-table need beyond its dimension) is
// a shortage: the count of short arrays goes to the output file and to the
// error file and IFAIL is set to 1, so that the driver ends the run through
// the error stop. The checks themselves never stop the run.
//
// Counters are the next free element of an array (its used count plus 1).
#pragma once

#include <cstdint>

#include "platform/units.hpp"

namespace vld {

// The grid arrays GX, GZ and IG.
void MEMCHKG(Units& io, std::int64_t NEXTGX, std::int64_t NEXTIG, std::int64_t NEXTGZ, std::int64_t LENGX,
             std::int64_t LENIG, std::int64_t LENGZ, int out_unit, int& IFAIL, int IUERRF);

// The process arrays X, Z, IX, the in-memory sensitivity arrays XHS and the
// dimensions of the observation and prior-information name tables, each given
// as its dimension and the number needed.
void MEMCHK(Units& io, std::int64_t NEXTX, std::int64_t NEXTIX, std::int64_t NEXTZ, std::int64_t LENX,
            std::int64_t LENIX, std::int64_t LENZ, int out_unit, int SENFLG, int IUHEAD, std::int64_t LENXHS,
            int NUMCOL, int NUMROW, int NUMLAY, int MXSEN, int& IFAIL, int IUERRF, int NDD, int ND_NEED, int MPRD,
            int MPR_NEED, int IPRD, int IPR_NEED);

// The list arrays RX and IR.
void MEMCHKR(Units& io, std::int64_t NEXTRX, std::int64_t NEXTIR, std::int64_t LENRX, std::int64_t LENIR, int out_unit,
             int& IFAIL, int IUERRF);

// Elements of XHS that the sensitivity arrays kept in memory need:
// NUMCOL*NUMROW*NUMLAY*MXSEN when MXSEN > 0, SENFLG is not 0 and IUHEAD <= 0,
// else 0 (the arrays are then kept in scratch files, or not at all).
std::int64_t xhs_need(int SENFLG, int IUHEAD, int NUMCOL, int NUMROW, int NUMLAY, int MXSEN);

}  // namespace vld
