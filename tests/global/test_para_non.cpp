// The single-process form of the parallel-run interface and the life of the
// error file.
#include <gtest/gtest.h>

#include <string>

#include "global/para_non.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"
#include "support/screen.hpp"

using namespace vld;

namespace {

// A run whose working directory is a scratch directory (the error file lives
// there) and whose screen is a temporary file.
class ErrorFile : public ::testing::Test {
protected:
    ErrorFile() { run.io.set_console(capture.file(), nullptr); }
    ~ErrorFile() override { run.io.close_all(); }
    std::string screen() const { return capture.text(); }

    vtest::Sandbox box;
    vtest::InDirectory in_box{box.dir()};
    vtest::ScreenCapture capture;
    vld::Run run;
};

}  // namespace

TEST(ParallelInterface, SingleProcessIdentityAndParameterAssignment) {
    vld::Run run;
    run.IMYPROC = 3;
    PLL1IN(run);
    EXPECT_EQ(run.IMYPROC, 0);
    EXPECT_EQ(run.IMASTER, 0);
    EXPECT_EQ(run.NPROCESS, 1);
    EXPECT_TRUE(run.is_master());
    run.IPARPROC.fill(7);
    PLL1AS(run, 3);
    EXPECT_EQ(run.IPARPROC[0], -1);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(run.IPARPROC[static_cast<std::size_t>(k)], 0);
    EXPECT_EQ(run.IPARPROC[4], 7);
    run.IPARPROC.fill(7);
    PLL1AS(run, 0);  // only entry 0 changes
    EXPECT_EQ(run.IPARPROC[0], -1);
    EXPECT_EQ(run.IPARPROC[1], 7);
    PLL1AS(run, 9999);  // at most 500 entries
    EXPECT_EQ(run.IPARPROC[500], 0);
}

TEST_F(ErrorFile, OpeningKeepsFormerContentsUntilTheFirstRecordAndClearsTheFlag) {
    box.write("vldnerr.p00", "from an earlier run\nsecond line\n");
    int IFAIL = 5;
    PLL1OP(run, run.IUERRF, IFAIL);
    EXPECT_EQ(IFAIL, 0);
    run.io.close(run.IUERRF);
    EXPECT_EQ(box.read("vldnerr.p00"), "from an earlier run\nsecond line\n");
    PLL1OP(run, run.IUERRF, IFAIL);
    run.io.write_line(run.IUERRF, " THE ERROR");
    // The next simulation of a batch connects the open file again: what the
    // earlier one wrote stays, and the flag is cleared.
    IFAIL = 1;
    PLL1OP(run, run.IUERRF, IFAIL);
    EXPECT_EQ(IFAIL, 0);
    run.io.write_line(run.IUERRF, " THE NEXT ERROR");
    run.io.close(run.IUERRF);
    EXPECT_EQ(box.read("vldnerr.p00"), " THE ERROR\n THE NEXT ERROR\n");
}

TEST_F(ErrorFile, DeletionLeavesNoFileEvenWhenNoneExisted) {
    PLL1DE(run, run.IUERRF, 11, 11);
    EXPECT_FALSE(box.exists("vldnerr.p00"));
    int IFAIL = 0;
    PLL1OP(run, run.IUERRF, IFAIL);
    PLL1DE(run, run.IUERRF, 11, 11);
    EXPECT_FALSE(box.exists("vldnerr.p00"));
    EXPECT_FALSE(run.io.is_open(run.IUERRF));
}

TEST_F(ErrorFile, ErrorHandlerStopsOnlyOnAPositiveFlag) {
    int IFAIL = 0;
    PLL1OP(run, run.IUERRF, IFAIL);
    int copy = 99;
    PLL1EH(run, 0, run.IUERRF, 11, 11, copy);
    EXPECT_EQ(copy, 0);
    PLL1EH(run, -1, run.IUERRF, 11, 11, copy);
    EXPECT_EQ(copy, -1);
    EXPECT_EQ(screen(), "");

    ASSERT_TRUE(run.io.open(11, box.path("x.lst"), FileStatus::Replace, FileForm::Formatted).ok);
    run.io.write_line(run.IUERRF, " WHAT WENT WRONG");
    try {
        PLL1EH(run, 1, run.IUERRF, 11, 11, copy);
        ADD_FAILURE() << "PLL1EH returned with a positive flag";
    } catch (const StopRun& s) {
        EXPECT_EQ(s.message, "");
        EXPECT_NE(s.status, 0);
    }
    EXPECT_EQ(screen(),
              "\n Error condition or warning reported\n\n"
              " File \"vldnerr.p00\" contains a description of the error or warning\n");
    EXPECT_EQ(box.read("vldnerr.p00"), " WHAT WENT WRONG\n");
    EXPECT_FALSE(run.io.is_open(11));  // every unit up to IUHIGH is closed
    EXPECT_FALSE(run.io.is_open(run.IUERRF));
}

TEST_F(ErrorFile, ErrorStopWithAClearFlagDeletesTheFile) {
    int IFAIL = 0;
    PLL1OP(run, run.IUERRF, IFAIL);
    EXPECT_THROW(PLL1SD(run, 0, run.IUERRF, 11, 11), StopRun);
    EXPECT_FALSE(box.exists("vldnerr.p00"));
    EXPECT_EQ(screen(), "");
    // A warning (negative flag) ends the run like an error and keeps the file.
    PLL1OP(run, run.IUERRF, IFAIL);
    EXPECT_THROW(PLL1SD(run, -1, run.IUERRF, 11, 11), StopRun);
    EXPECT_TRUE(box.exists("vldnerr.p00"));
    EXPECT_NE(screen().find(" Error condition or warning reported\n"), std::string::npos);
}
