/*
 * Writes the non-convergence messages and marks the failure in IFAIL for the caller. Two
 * independent stages run in order: the first, for PROCMODE 0 or -1, prints a warning and then
 * calls the caller's residual output for out_unit; the second chooses the heads or the sensitivity
 * message by ISENPOS and sends it to both out_unit and the error file.
 */
#include "global/utl6_noconv.hpp"

namespace vld {

namespace {

// Units that receive the report: the output unit and the error file, each
// when it is open (the screen counts as open).
bool can_write(const Units& io, int unit) { return unit == CONSOLE || io.is_open(unit); }

}  // namespace

void UNOCONV(Units& io, int out_unit, int ISENPOS, int PROCMODE, int PERNUM, int STEPNUM, int PESITER, int& IFAIL,
             int IUERRF, std::span<const std::int32_t> SENORDER, std::span<const FixedStr<10>> PARNAM,
             std::span<const FixedStr<4>> PARTYP, const ObservationResidualOutput& SOBS1BAS6OH) {
    if (PROCMODE == 0 || PROCMODE == -1) {
        // Each stage sets IFAIL itself because either may be skipped: other PROCMODE values pass
        // by this one, a negative ISENPOS the second.
        if (IFAIL == 0) IFAIL = -1;
        if (can_write(io, out_unit)) {
            io.write(out_unit,
                     "(' *****WARNINGS ABOUT FOLLOWING TABLE : ',/4X,'IP= ',I4,/4X,"
                     "'IF IP=0, DEPENDENT VARIABLES AT TIME STEPS AFTER',I5,' ARE CALCULATED WITH ',/4X,"
                     "'OLD PARAMETER VALUES.  ','DEPENDENT VARIABLES CALCULATED AT TIME STEP',I5,/4X,"
                     "'ARE IN ERROR BECAUSE THE SOLVER DID NOT CONVERGE',' (SEE BELOW)')",
                     ISENPOS, STEPNUM, STEPNUM);
        }
        // The warning speaks of the table that follows, so this call must come after it. Calling
        // an empty std::function would throw, hence the test. Whether out_unit is open does not
        // matter to this call.
        if (SOBS1BAS6OH) SOBS1BAS6OH(out_unit, 2, -1);
    }

    const int units[2] = {out_unit, IUERRF};
    if (ISENPOS == 0) {
        for (const int u : units) {
            if (!can_write(io, u)) continue;
            io.write(u,
                     "(//' *****   SOLUTION DID NOT CONVERGE FOR HEADS   *****',/' ***** FOR TIME STEP ',I3,"
                     "' IN STRESS PERIOD ',I4,' *****')",
                     STEPNUM, PERNUM);
        }
        if (IFAIL == 0) IFAIL = -1;
    } else if (ISENPOS > 0) {
        // The parameter of the sensitivity position; a position or an index
        // outside the tables names no parameter rather than reading past them.
        FixedStr<10> name;
        FixedStr<4> type;
        // ISENPOS is at least 1 in this branch, so neither the cast nor the subtraction below can
        // wrap.
        if (static_cast<std::size_t>(ISENPOS) <= SENORDER.size()) {
            const std::int32_t ip = SENORDER[static_cast<std::size_t>(ISENPOS - 1)];
            // For ip = 0, k wraps to a huge value, but ip >= 1 is tested before k is used. The two
            // tables are checked apart, so a PARTYP that is too short still leaves the name
            // printed.
            const auto k = static_cast<std::size_t>(ip - 1);
            if (ip >= 1 && k < PARNAM.size()) name = PARNAM[k];
            if (ip >= 1 && k < PARTYP.size()) type = PARTYP[k];
        }
        for (const int u : units) {
            if (!can_write(io, u)) continue;
            io.write(u,
                     "(//,1X,16('*'),'     WARNING     ',16('*'),/,' *',47X,'*',/,"
                     "' *  SOLUTION DID NOT CONVERGE FOR SENSITIVITIES  *',/,"
                     "' *    FOR PARAMETER \"',A,'\" OF TYPE \"',A,'\"  *',/,"
                     "' *    FOR TIME STEP ',I3,' IN STRESS PERIOD ',I4,'    *',/,"
                     "' *    OF PARAMETER-ESTIMATION ITERATION ',I3,6X,'*',/,"
                     "' *  IF THIS IS NOT THE FINAL ITERATION,          *',/,"
                     "' *    THIS NONCONVERGENCE IS NOT A PROBLEM       *',/,"
                     "' *',47X,'*',/,1X,49('*'),/)",
                     name, type, STEPNUM, PERNUM, PESITER);
        }
        if (IFAIL == 0) IFAIL = -1;
    }
}

}  // namespace vld
