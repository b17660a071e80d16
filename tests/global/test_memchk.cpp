// Work-array usage checks: shortages are counted, reported in the output and
// error files and flagged; usage alone never touches the error flag.
#include <gtest/gtest.h>

#include <string>

#include "global/memchk.hpp"
#include "support/sandbox.hpp"

using namespace vld;

namespace {

// Runs the work-array checks with an output file on unit 10 and an error file on unit 96, then
// compares the complete text of both and the error flag. The tests pass the next free position of
// an array, so usage is that position minus one, and a shortage exists only when usage exceeds the
// length. The units stay open during a test, so out() and err() flush them before reading the
// files by path.
class UsageCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no check runs
        // without its files.
        ASSERT_TRUE(io.open(10, box.path("out.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        ASSERT_TRUE(io.open(96, box.path("err.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    }
    std::string out() {
        io.flush_all();
        return box.read("out.txt");
    }
    std::string err() {
        io.flush_all();
        return box.read("err.txt");
    }
    vtest::Sandbox box;
    // Declared after box, so the units are destroyed while the sandbox still exists.
    Units io;
};

}  // namespace

TEST_F(UsageCheck, GridArraysShortOfTheirCountsAreCountedInBothFiles) {
    int ifail = 0;
    // GX has next position 11, so 10 are used of 9, and IG uses 5 of 4; both are short. GZ uses 2
    // of 2, which fits exactly and is not counted.
    MEMCHKG(io, 11, 6, 3, 9, 4, 2, 10, ifail, 96);
    EXPECT_EQ(out(),
              "\n"
              "         10  ELEMENTS OF GX ARRAY USED OUT OF          9\n"
              "          2  ELEMENTS OF GZ ARRAY USED OUT OF          2\n"
              "          5  ELEMENTS OF IG ARRAY USED OUT OF          4\n"
              "\n"
              " 2 ARRAY(S) NEED(S) TO BE DIMENSIONED LARGER\n");
    EXPECT_EQ(err(), "\n 2 ARRAY(S) NEED(S) TO BE DIMENSIONED LARGER\n");
    EXPECT_EQ(ifail, 1);
}

TEST_F(UsageCheck, ProcessArraysReportXhsNeedAndNameTableDimensions) {
    int ifail = 0;
    // 2 x 3 x 1 cells, 2 sensitivity arrays in memory: 12 needed, 10 allocated;
    // 5 observation names needed, dimensioned for 4.
    MEMCHK(io, 1, 4, 2, 1, 3, 1, 10, 1, 0, 10, 2, 3, 1, 2, ifail, 96, 4, 5, 1, 1, 1, 1);
    EXPECT_EQ(out(),
              "\n"
              "          0  ELEMENTS OF X ARRAY USED OUT OF          1\n"
              "          1  ELEMENTS OF Z ARRAY USED OUT OF          1\n"
              "          3  ELEMENTS OF IX ARRAY USED OUT OF          3\n"
              "         12  ELEMENTS OF XHS ARRAY USED OUT OF         10\n"
              " NDD IN MAIN NEEDS TO BE INCREASED TO AT LEAST       5\n"
              "\n"
              " 2 ARRAY(S) NEED(S) TO BE DIMENSIONED LARGER\n");
    // The error file gets the dimension message and the total, but not the usage lines.
    EXPECT_EQ(err(),
              " NDD IN MAIN NEEDS TO BE INCREASED TO AT LEAST       5\n"
              "\n"
              " 2 ARRAY(S) NEED(S) TO BE DIMENSIONED LARGER\n");
    EXPECT_EQ(ifail, 1);
}

TEST_F(UsageCheck, NothingUsedIsNoShortageAndLeavesTheFlag) {
    // Starting from -1 rather than 0 shows that the flag is left alone, not reset.
    int ifail = -1;
    MEMCHKR(io, 1, 1, 1, 1, 10, ifail, 96);
    EXPECT_EQ(out(),
              "\n"
              "          0  ELEMENTS OF RX ARRAY USED OUT OF          1\n"
              "          0  ELEMENTS OF IR ARRAY USED OUT OF          1\n");
    EXPECT_EQ(err(), "");
    EXPECT_EQ(ifail, -1);
}

TEST(XhsNeed, OnlySensitivitiesKeptInMemoryNeedXhs) {
    EXPECT_EQ(xhs_need(1, 0, 10, 10, 2, 3), 600);
    EXPECT_EQ(xhs_need(1, 50, 10, 10, 2, 3), 0);  // scratch files
    EXPECT_EQ(xhs_need(0, 0, 10, 10, 2, 3), 0);   // no sensitivities
    EXPECT_EQ(xhs_need(1, 0, 10, 10, 2, 0), 0);
    // The first three factors give 999,000,000, which still fits in 32 bits; the last factor, 500,
    // takes the product past them.
    EXPECT_EQ(xhs_need(1, 0, 1000, 1000, 999, 500), 499500000000LL);  // beyond 32 bits, computed exactly
}
