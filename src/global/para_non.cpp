#include "global/para_non.hpp"

#include "platform/stop.hpp"

namespace vld {

void PLL1IN(Run& run) {
    run.IMYPROC = 0;
    run.IMASTER = 0;
    run.NPROCESS = 1;
}

void PLL1OP(Run& run, int IUERRF, int& IFAIL) {
    IFAIL = 0;
    // Connecting the unit again to the file it is already connected to (the
    // next simulation of a batch) leaves it where it is, so the messages of
    // the earlier simulations stay in the file.
    if (run.io.is_open(IUERRF) && run.io.name_of(IUERRF) == ERROR_FILE_NAME) return;
    const OpenResult r = run.io.open(IUERRF, ERROR_FILE_NAME, FileStatus::Unknown, FileForm::Formatted);
    if (!r.ok) {
        run.io.print(CONSOLE, "CANNOT OPEN THE ERROR FILE \"", ERROR_FILE_NAME, "\": ", r.message);
        USTOP(" ");
    }
    run.io.keep_output_file(ERROR_FILE_NAME, IUERRF, "THE ERROR FILE OF THE RUN", Units::KeptFor::Run);
}

void PLL1FN(Run&, const FixedStr<200>&) {}

void PLL1AS(Run& run, int NPE) {
    run.IPARPROC[0] = -1;
    for (int k = 1; k <= NPE && k <= 500; ++k) run.IPARPROC[static_cast<std::size_t>(k)] = 0;
}

void PLL1MX(Run&, const float*, const float*, int, int) {}
void PLL1CV(Run&, int) {}
void PLL1BA(Run&, float*, int) {}
void PLL1BR(Run&) {}
void PLL1CL(Run&) {}

void PLL1EH(Run& run, int IFAIL, int IUERRF, int IULIST, int IUGLOB, int& IERRCOPY) {
    if (IFAIL > 0) PLL1SD(run, IFAIL, IUERRF, IULIST, IUGLOB);
    IERRCOPY = IFAIL;
}

namespace {
void delete_error_file(Run& run, int IUERRF) {
    run.io.close(IUERRF);
    if (run.io.open(IUERRF, ERROR_FILE_NAME, FileStatus::Unknown, FileForm::Formatted).ok) run.io.close(IUERRF, true);
}
}  // namespace

void PLL1SD(Run& run, int IFAIL, int IUERRF, int, int) {
    if (IFAIL == 0) {
        delete_error_file(run, IUERRF);
    } else {
        run.io.write(CONSOLE, "(/,1X,A,/,/,1X,'File \"',A,'\" contains a description of the error or warning')",
                     "Error condition or warning reported", ERROR_FILE_NAME);
        run.io.close(IUERRF);
    }
    run.io.close_range(1, run.IUHIGH);
    // The error stop ends a run that did not finish normally.
    throw StopRun{"", 1};
}

void PLL1DE(Run& run, int IUERRF, int, int) { delete_error_file(run, IUERRF); }

}  // namespace vld
