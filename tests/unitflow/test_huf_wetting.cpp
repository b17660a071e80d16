// Drying and rewetting in the property pass: the conversion lists, a cell
// rewetted and dried in one check, a specified-head cell that goes dry, and
// the start-of-step heads of dry cells.
#include <gtest/gtest.h>

#include <string>

#include "unitflow/huf_model.hpp"

using namespace huftest;

namespace {

// A row of 7 cells in one convertible, wettable layer (10..0) over a
// confined one (0..-10), one unit per layer.
std::string row(const std::string& wetting, const std::string& wetdry) {
    return "0 -77.0 2 4 0 0\n1 0\n1 0\n" + wetting + "\n" + wetdry +
           "UP\nCONSTANT 10\nCONSTANT 10\nDOWN\nCONSTANT 0\nCONSTANT 10\nALL 0 0\n"
           "K HK 1.0 2\nUP NONE ALL\nDOWN NONE ALL\nV VK 1.0 2\nUP NONE ALL\nDOWN NONE ALL\n"
           "S SS 1E-5 2\nUP NONE ALL\nDOWN NONE ALL\nY SY 0.1 1\nUP NONE ALL\n";
}

}  // namespace

TEST(HufWetting, ConversionsAreListedFiveToALineUnderOneHeading) {
    HufModel m(7, 1, {10, 0, -10}, {Period{1.0f, 1, 1.0f, 0}});
    m.read(row("1.0 1 0", "CONSTANT 0\n"));
    m.all_heads(5.0);
    for (int J = 1; J <= 6; ++J) m.head(J, 1, 1) = -1.0;  // below the bottom
    m.property_pass();
    for (int J = 1; J <= 6; ++J) EXPECT_EQ(m.IBOUND(J, 1, 1), 0);
    EXPECT_EQ(m.head(3, 1, 1), -77.0);
    EXPECT_EQ(m.IBOUND(7, 1, 1), 1);
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list,
                         "\n \n CELL CONVERSIONS FOR ITER.=  0  LAYER=  1  STEP=  0  PERIOD=  0   (ROW,COL)\n"
                         "    DRY(  1,  1)   DRY(  1,  2)   DRY(  1,  3)   DRY(  1,  4)   DRY(  1,  5)   \n"
                         "    DRY(  1,  6)   \n"))
        << list;
    EXPECT_EQ(lines_with(list, "CELL CONVERSIONS").size(), 1u);
}

TEST(HufWetting, ACellRewettedToItsBottomDriesAgainInTheSameCheck) {
    // Wetting factor 0: the rewetted head is the bottom itself.
    HufModel m(3, 1, {10, 0, -10}, {Period{1.0f, 1, 1.0f, 0}});
    m.read(row("0.0 1 0", "CONSTANT 2.0\n"));
    m.all_heads(5.0);
    m.IBOUND(2, 1, 1) = 0;
    m.head(2, 1, 1) = -77.0;
    m.property_pass();
    EXPECT_EQ(m.IBOUND(2, 1, 1), 0);
    EXPECT_TRUE(contains(m.listing(), "\n    WET(  1,  2)   DRY(  1,  2)   \n")) << m.listing();
}

TEST(HufWetting, ACellIsRewettedFromItsNeighbourAndStartsTheStepAtItsBottom) {
    HufModel m(3, 1, {10, 0, -10}, {Period{1.0f, 1, 1.0f, 0}});
    m.read(row("0.5 1 0", "CONSTANT 2.0\n"));
    m.all_heads(5.0);
    m.IBOUND(2, 1, 1) = 0;
    m.head(2, 1, 1) = -77.0;
    m.sim.HPREV()[0] = m.sim.HPREV()[1] = 4.0f;
    GWF1HUF2AD(m.sim);
    EXPECT_EQ(m.sim.HPREV()[0], 4.0f);
    EXPECT_EQ(m.sim.HPREV()[1], 0.0f);  // the bottom of the dry cell
    m.property_pass();
    // The cell below (head 5) reaches 0 + 2: the new head lies halfway.
    EXPECT_EQ(m.IBOUND(2, 1, 1), 1);
    EXPECT_DOUBLE_EQ(m.head(2, 1, 1), 2.5);
    EXPECT_TRUE(contains(m.listing(), "\n    WET(  1,  2)   \n"));
}

TEST(HufWetting, ASpecifiedHeadCellThatGoesDryStopsTheRun) {
    HufModel m(3, 1, {10, 0, -10}, {Period{1.0f, 1, 1.0f, 0}});
    m.read(row("1.0 1 0", "CONSTANT 0\n"));
    m.all_heads(5.0);
    m.IBOUND(3, 1, 1) = -1;
    m.head(3, 1, 1) = -2.0;
    expect_stop([&] { m.property_pass(); });
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list, "\n \n CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED\n")) << list;
    EXPECT_TRUE(
        contains(list, "\n LAYER= 1   ROW=  1   COLUMN=  3   ITERATION=  0   TIME STEP=  0   STRESS PERIOD=  0\n"));
    EXPECT_EQ(m.head(3, 1, 1), -77.0);
}
