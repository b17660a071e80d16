// Non-convergence report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "support/sandbox.hpp"

using namespace vld;

namespace {

// Calls UNOCONV with small parameter tables and compares the listing and the error file line by
// line with the expected notice. A sensitivity position of 0 gives the notice for heads, and a
// nonzero one gives the box for a parameter's sensitivities. The process mode decides whether the
// observation callback runs before the heads notice. The report must come before lines(), which
// closes both units; after that the other file can be read straight from the sandbox.
constexpr int LST = 6;
constexpr int ERR = 96;

struct ReportFiles {
    vtest::Sandbox box;
    Units io;
    // Parameter tables: SENORDER puts parameter 3 at position 1.
    std::vector<FixedStr<10>> parnam = {"HK_1", "RCH_ZONE", "VK_TOP"};
    std::vector<FixedStr<4>> partyp = {"HK", "RCH", "VK"};
    // Entries are 1-based parameter numbers indexed by 1-based position: position 1 holds 3, which
    // is parnam[2], VK_TOP, with type VK.
    std::vector<std::int32_t> senorder = {3, 1, 2};
    ReportFiles() {
        io.open(LST, box.path("run.lst"), FileStatus::Replace, FileForm::Formatted);
        io.open(ERR, box.path("vldnerr.p00"), FileStatus::Replace, FileForm::Formatted);
    }
    // The fixed 2, 7 and 4 are the stress period, time step and estimation iteration that appear
    // in the expected texts. By default obs is empty, for reports that need no tables.
    void report(int isenpos, int procmode, int& ifail, const ObservationResidualOutput& obs = {}) {
        UNOCONV(io, LST, isenpos, procmode, 2, 7, 4, ifail, ERR, senorder, parnam, partyp, obs);
    }
    std::vector<std::string> lines(const char* name) {
        // Closing completes both files before they are read by path, so this ends the use of the
        // units for the instance.
        io.close(LST);
        io.close(ERR);
        return box.lines(name);
    }
};

const std::vector<std::string> HEADS_NOTICE = {"", "", " *****   SOLUTION DID NOT CONVERGE FOR HEADS   *****",
                                               " ***** FOR TIME STEP   7 IN STRESS PERIOD    2 *****"};

}  // namespace

TEST(NonConvergenceReport, HeadsNoticeGoesToBothFilesAndMarksTheRun) {
    ReportFiles f;
    int ifail = 0;
    bool called = false;
    f.report(0, -3, ifail, [&](int, int, int) { called = true; });
    EXPECT_EQ(ifail, -1);
    EXPECT_FALSE(called);  // no observations: no tables
    EXPECT_EQ(f.lines("run.lst"), HEADS_NOTICE);
    EXPECT_EQ(f.box.lines("vldnerr.p00"), HEADS_NOTICE);

    // A recorded error stays recorded.
    ReportFiles g;
    // Only a flag of 0 was turned into -1 above; 1 must survive, or a nonconvergence would hide an
    // earlier error.
    ifail = 1;
    g.report(0, -3, ifail);
    EXPECT_EQ(ifail, 1);
}

TEST(NonConvergenceReport, ObservationTablesPrecedeTheNoticeOnlyWithoutEstimation) {
    // Modes 0 and -1 call for the tables, 1 and -2 do not. Taking both signs on each side shows
    // that the sign alone does not decide.
    for (const int procmode : {0, -1, 1, -2}) {
        ReportFiles f;
        int ifail = 0;
        std::vector<int> args;
        f.report(0, procmode, ifail, [&](int out_unit, int iprint, int iterpos) {
            args = {out_unit, iprint, iterpos};
            // The callback writes a marker line to the unit it is given, so the comparison can
            // place the tables between the warning and the notice.
            f.io.write(out_unit, "(1X,A)", "OBSERVATION TABLES");
        });
        EXPECT_EQ(ifail, -1);
        const std::vector<std::string> lst = f.lines("run.lst");
        if (procmode == 0 || procmode == -1) {
            // The callback receives the listing unit and the same last two values, 2 and -1, in
            // both modes.
            EXPECT_EQ(args, (std::vector<int>{LST, 2, -1})) << procmode;
            std::vector<std::string> expected = {
                " *****WARNINGS ABOUT FOLLOWING TABLE : ",
                "    IP=    0",
                "    IF IP=0, DEPENDENT VARIABLES AT TIME STEPS AFTER    7 ARE CALCULATED WITH ",
                "    OLD PARAMETER VALUES.  DEPENDENT VARIABLES CALCULATED AT TIME STEP    7",
                "    ARE IN ERROR BECAUSE THE SOLVER DID NOT CONVERGE (SEE BELOW)",
                " OBSERVATION TABLES"};
            expected.insert(expected.end(), HEADS_NOTICE.begin(), HEADS_NOTICE.end());
            EXPECT_EQ(lst, expected) << procmode;
        } else {
            EXPECT_TRUE(args.empty()) << procmode;
            EXPECT_EQ(lst, HEADS_NOTICE) << procmode;
        }
        // The warning and the tables go to the listing alone; the error file holds just the notice
        // in every mode.
        EXPECT_EQ(f.box.lines("vldnerr.p00"), HEADS_NOTICE) << procmode;
    }
}

TEST(NonConvergenceReport, SensitivityBoxNamesTheParameterOfTheSensitivityOrder) {
    ReportFiles f;
    int ifail = 0;
    f.report(1, 1, ifail);
    EXPECT_EQ(ifail, -1);
    // Name and type are padded to 10 and 4 characters inside the quotes, which keeps the right
    // border in place for short names.
    const std::vector<std::string> box = {"",
                                          "",
                                          " ****************     WARNING     ****************",
                                          " *                                               *",
                                          " *  SOLUTION DID NOT CONVERGE FOR SENSITIVITIES  *",
                                          " *    FOR PARAMETER \"VK_TOP    \" OF TYPE \"VK  \"  *",
                                          " *    FOR TIME STEP   7 IN STRESS PERIOD    2    *",
                                          " *    OF PARAMETER-ESTIMATION ITERATION   4      *",
                                          " *  IF THIS IS NOT THE FINAL ITERATION,          *",
                                          " *    THIS NONCONVERGENCE IS NOT A PROBLEM       *",
                                          " *                                               *",
                                          " *************************************************",
                                          ""};
    const std::vector<std::string> lst = f.lines("run.lst");
    EXPECT_EQ(lst, box);
    EXPECT_EQ(f.box.lines("vldnerr.p00"), box);
    // The bounds leave out the two blank lines at the top and the one at the end; each line
    // between them is 50 wide, counting the leading blank.
    for (std::size_t n = 2; n + 1 < box.size(); ++n) EXPECT_EQ(box[n].size(), 50u) << box[n];

    // A position outside the sensitivity order names no parameter.
    ReportFiles g;
    // Position 9 lies beyond the three entries of senorder. The report is still written, with
    // blanks of the same widths for name and type.
    g.report(9, 1, ifail);
    const std::vector<std::string> unnamed = g.lines("run.lst");
    // Fatal on purpose, since the next check indexes the sixth line.
    ASSERT_GT(unnamed.size(), 5u);
    EXPECT_EQ(unnamed[5], " *    FOR PARAMETER \"          \" OF TYPE \"    \"  *");
}
