// Time-variant specified heads: conversion of the listed cells, heads
// interpolated in time, heads of one cell listed twice, periods of zero
// length, parameters that scale both heads.
#include <gtest/gtest.h>

#include <string>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1chd6.hpp"
#include "boundaries/list_phases.hpp"

using namespace vld;
using btest::BoundaryWorld;
using btest::start_package;

namespace {

constexpr int IN = 26;

TEST(SpecifiedHeads, CellsBecomeSpecifiedHeadCellsWithInterpolatedHeads) {
    BoundaryWorld w(4, 1, 1);
    w.sim.FREEFLG = 1;
    w.IBOUND(1, 1, 3) = -2;  // already a specified-head cell: stays as it is
    start_package(w, slot::CHD, IN,
                  "4\n"
                  "3\n1 1 1 10.0 20.0\n1 1 2 5.0 5.0\n1 1 3 8.0 4.0\n"
                  "0\n");
    EXPECT_EQ(w.IBOUND(1, 1, 1), -1);
    EXPECT_EQ(w.IBOUND(1, 1, 2), -1);
    EXPECT_EQ(w.IBOUND(1, 1, 3), -2);
    EXPECT_EQ(w.IBOUND(1, 1, 4), 1);
    EXPECT_NE(w.listing().find(" \n \n      3 TIME-VARIANT SPECIFIED-HEAD CELLS\n"), std::string::npos);

    // A quarter and the end of a period of length 8.
    w.sim.PERLEN[1] = 8.0f;
    for (const float tper : {2.0f, 8.0f}) {
        w.sim.TPER = tper;
        GWF1CHD6AD(w.sim);
        const double f = tper / 8.0;
        EXPECT_DOUBLE_EQ(w.head(1, 1, 1), 10.0 + 10.0 * f);
        EXPECT_DOUBLE_EQ(w.head(1, 1, 2), 5.0);
        EXPECT_DOUBLE_EQ(w.head(1, 1, 3), 8.0 - 4.0 * f);
        EXPECT_EQ(w.sim.HPREV()[w.cell(1, 1, 1)], static_cast<float>(w.head(1, 1, 1)));
        EXPECT_EQ(w.head(1, 1, 4), 0.0);
    }

    // Period 2 lists no cell: the cells stay specified-head cells and keep
    // the heads of the end of period 1.
    w.sim.PERNUM = 2;
    GWF1CHD6RPSS(w.sim);
    w.sim.TPER = 1.0f;
    GWF1CHD6AD(w.sim);
    EXPECT_EQ(w.IBOUND(1, 1, 1), -1);
    EXPECT_DOUBLE_EQ(w.head(1, 1, 1), 20.0);
}

TEST(SpecifiedHeads, CellListedTwiceGetsTheSumOfItsHeads) {
    BoundaryWorld w(2, 1, 1);
    w.sim.FREEFLG = 1;
    w.head(1, 1, 1) = 123.0;
    start_package(w, slot::CHD, IN,
                  "PARAMETER 1 1\n"
                  "3\n"
                  "P CHD 2.0 1\n1 1 1 5.0 5.0\n"
                  "1 1\n1 1 1 10.0 10.0\n"
                  "P\n");
    w.sim.TPER = 0.5f;
    GWF1CHD6AD(w.sim);
    EXPECT_DOUBLE_EQ(w.head(1, 1, 1), 20.0);  // 10 listed, 5 x 2 through the parameter
}

TEST(SpecifiedHeads, PeriodOfZeroLengthTakesTheEndHeadWithAWarning) {
    BoundaryWorld w(2, 1, 1);
    w.sim.FREEFLG = 1;
    start_package(w, slot::CHD, IN, "2\n2\n1 1 1 10.0 20.0\n1 1 2 3.0 3.0\n");
    w.sim.PERLEN[1] = 0.0f;
    w.sim.TPER = 0.0f;
    GWF1CHD6AD(w.sim);
    EXPECT_DOUBLE_EQ(w.head(1, 1, 1), 20.0);
    EXPECT_DOUBLE_EQ(w.head(1, 1, 2), 3.0);
    const std::string text = w.listing();
    EXPECT_NE(text.find(" \n ***WARNING***  FOR CHD CELL (  1,    1,    1), START HEAD AND END HEAD DIFFER\n"
                        " FOR A STRESS PERIOD OF ZERO LENGTH --\n"
                        " USING ENDING HEAD AS CONSTANT HEAD (GWF1CHD6AD)\n \n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("FOR CHD CELL (  1,    1,    2)"), std::string::npos);
}

TEST(SpecifiedHeads, NoFlowCellCannotBeConverted) {
    BoundaryWorld w(3, 1, 1);
    w.sim.FREEFLG = 1;
    w.IBOUND(1, 1, 2) = 0;
    const std::string text = w.stops([&] { start_package(w, slot::CHD, IN, "3\n2\n1 1 1 1.0 1.0\n1 1 2 1.0 1.0\n"); });
    EXPECT_NE(text.find(" CELL (  1,    1,    2) IS NO FLOW (IBOUND=0)\n"
                        " NO-FLOW CELLS CANNOT BE CONVERTED TO SPECIFIED HEAD\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(w.IBOUND(1, 1, 1), -1);  // the entry before it was converted
}

}  // namespace
