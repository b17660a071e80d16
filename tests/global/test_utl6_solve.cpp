// The solve-need test.
#include <gtest/gtest.h>

#include <vector>

#include "global/utl6_solve.hpp"

using vld::UNOITER;

TEST(UNOITER, SolveIsNeededExactlyWhenSomeRightSideOrHeadIsNonzero) {
    struct Case {
        std::vector<float> rightside;
        std::vector<double> heads;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{-0.0f, 0, -0.0f}, {-0.0, 0, 0}, 0},  // negative zero is zero
        {{0, 0, 0}, {0, 0, 1e-300}, 1},        // the last head alone
        {{0, 2.5f, 0}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        int flag = -7;
        UNOITER(c.rightside.data(), c.heads.data(), 3, flag);
        EXPECT_EQ(flag, c.expected);
    }
    int flag = -7;
    UNOITER(nullptr, nullptr, 0, flag);  // no cells: nothing to solve
    EXPECT_EQ(flag, 0);
}
