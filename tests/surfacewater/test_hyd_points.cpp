// Hydrograph points, in-process: the location of a point and its weights,
// the values of head, drawdown, interbed and stream points as the file
// holds them, the labels, and every record that is rejected or stops the run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "surfacewater/gwf1hyd1.hpp"
#include "surfacewater/hydrograph_file.hpp"
#include "surfacewater/stream_world.hpp"

namespace {

using namespace stest;

// The test world with a HYD file whose hydrograph unit is the world's binary
// file.
struct HydWorld : StreamWorld {
    static constexpr int HYD = 21;
    using StreamWorld::StreamWorld;

    void hydrograph_file(const std::string& text) {
        input(slot::HYD, HYD, text);
        GWF1HYD1ALP(sim);
    }
    // The basic-package points after the lists are allocated, and the
    // values at time 0.
    void basic_points() {
        allocate_lists();
        GWF1HYD1RPP(sim);
    }
    htest::HydrographFile file() {
        io.flush_all();
        return htest::read_hydrograph_file(box.path("run.cbc"));
    }
    // A record as the listing shows it: 80 columns.
    static std::string shown(const std::string& record) { return record + std::string(80 - record.size(), ' '); }
};

const char* const IGNORED = " Hydrograph Record will be ignored.\n";

// The cell and the box of cell centres around a point on 2 by 2 cells of 10:
// edges belong to the column on the left and the row below, a centre starts
// its box; the weights reproduce the distances to the centres.
TEST(HydrographPoints, ThePointIsLocatedInItsCellAndInTheBoxOfCentresAroundIt) {
    const float delr[] = {10.0f, 10.0f}, delc[] = {10.0f, 10.0f};
    struct Case {
        const char* name;
        float x, y;
        int NR1, NC1, NR2, NC2;
        float X1, X2, Y1, Y2;
    };
    for (const Case& c : {Case{"Inside", 12.0f, 8.0f, 2, 2, 2, 1, 5.0f, 15.0f, 5.0f, 15.0f},
                          Case{"LeftEdge", 0.0f, 5.0f, 2, 1, 2, 0, 0.0f, 5.0f, 5.0f, 15.0f},
                          Case{"OuterHalfOfACornerCell", 2.0f, 18.0f, 1, 1, 1, 0, 0.0f, 5.0f, 15.0f, 20.0f},
                          Case{"OnInnerEdges", 10.0f, 10.0f, 2, 1, 2, 1, 5.0f, 15.0f, 5.0f, 15.0f},
                          Case{"AtACentre", 15.0f, 15.0f, 1, 2, 1, 2, 15.0f, 20.0f, 15.0f, 20.0f},
                          Case{"RightOfAndBelowTheGrid", 25.0f, -1.0f, 3, 3, 3, 3, 0.0f, 0.0f, 0.0f, 0.0f},
                          Case{"LeftOfAndAboveTheGrid", -1.0f, 25.0f, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        int NR1 = -7, NC1 = -7, NR2 = -7, NC2 = -7;
        float X1 = -7, X2 = -7, Y1 = -7, Y2 = -7;
        SGWF1HYD1GRDLOC(c.x, c.y, delr, delc, 2, 2, NR1, NC1, NR2, NC2, X1, X2, Y1, Y2);
        EXPECT_EQ(NR1, c.NR1);
        EXPECT_EQ(NC1, c.NC1);
        EXPECT_EQ(NR2, c.NR2);
        EXPECT_EQ(NC2, c.NC2);
        EXPECT_EQ(X1, c.X1);
        EXPECT_EQ(X2, c.X2);
        EXPECT_EQ(Y1, c.Y1);
        EXPECT_EQ(Y2, c.Y2);
    }
    float w[4];
    SGWF1HYD1MW(12.0f, 8.0f, 5.0f, 15.0f, 5.0f, 15.0f, w[0], w[1], w[2], w[3]);
    EXPECT_FLOAT_EQ(w[0], 0.21f);
    EXPECT_FLOAT_EQ(w[1], 0.49f);
    EXPECT_FLOAT_EQ(w[2], 0.21f);
    EXPECT_FLOAT_EQ(w[3], 0.09f);
}

// Heads on a plane over cells of unequal widths: interpolated points give
// the plane to rounding and a cell value the head of its cell; a drawdown is
// 0 while the heads are the starting heads and follows them after; a point
// with an inactive node gets the dry value even where that node's weight is
// 0, while the cell value there is read.
TEST(HydrographPoints, HeadsAndDrawdownsSampleThePlaneTheyLieOn) {
    HydWorld w(4, 3);
    const float delr[] = {10.0f, 20.0f, 15.0f, 5.0f}, delc[] = {8.0f, 12.0f, 10.0f};
    for (int J = 0; J < 4; ++J) w.sim.DELR()[J] = delr[J];
    for (int I = 0; I < 3; ++I) w.sim.DELC()[I] = delc[I];
    const double xc[] = {5.0, 20.0, 37.5, 47.5}, yc[] = {26.0, 16.0, 5.0};  // centres, y up from the last row
    auto plane = [](double x, double y) { return 3.0 + 0.02 * x - 0.05 * y; };
    for (int I = 1; I <= 3; ++I)
        for (int J = 1; J <= 4; ++J) {
            w.head(1, I, J) = plane(xc[J - 1], yc[I - 1]);
            w.sim.STRT()[w.cell(1, I, J)] = static_cast<float>(w.head(1, I, J));
        }
    w.IBOUND(1, 1, 4) = 0;
    w.hydrograph_file(
        "10 40 -999.0\nBAS HD I 1 12 9 p1\nBAS HD I 1 30 20 p2\nBAS HD I 1 36 25 p3\nBAS HD I 1 5 5 p4\n"
        "BAS HD C 1 30 20 c2\nBAS DD I 1 12 9 d1\nBAS HD I 1 37.5 16 dry\nBAS HD C 1 37.5 16 wet\n");
    w.basic_points();
    EXPECT_EQ(w.sim.hyd.HYDPTCNT, 8);
    GWF1HYD1OT(w.sim, 0.0f);
    for (int I = 1; I <= 3; ++I)
        for (int J = 1; J <= 4; ++J) w.head(1, I, J) += 1.0;
    GWF1HYD1OT(w.sim, 1.0f);

    const htest::HydrographFile f = w.file();
    ASSERT_EQ(f.points, 8);
    ASSERT_EQ(f.values.size(), 2u);
    EXPECT_EQ(f.labels[0], "HDI001p1            ");
    EXPECT_EQ(f.labels[5], "DDI001d1            ");
    const double px[] = {12.0, 30.0, 36.0, 5.0}, py[] = {9.0, 20.0, 25.0, 5.0};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(f.times[r], static_cast<float>(r));
        // Tolerance: single-precision weights and heads near 3.
        for (int p = 0; p < 4; ++p) EXPECT_NEAR(f.values[r][p], plane(px[p], py[p]) + r, 3e-6) << p;
        EXPECT_NEAR(f.values[r][4], plane(20.0, 16.0) + r, 3e-6);
        EXPECT_NEAR(f.values[r][6 + 1], plane(37.5, 16.0) + r, 3e-6);
        EXPECT_EQ(f.values[r][6], -999.0f);
    }
    EXPECT_EQ(f.values[0][5], 0.0f);
    EXPECT_NEAR(f.values[1][5], -1.0, 1e-6);
}

// Records that are rejected: each message goes to the listing with the
// record, and reading goes on; records of other packages, comments and
// blank lines are passed over without a word. Words may be lower case and an
// array code counts by its first two characters.
TEST(HydrographPoints, RejectedRecordsAreReportedAndPassedOver) {
    HydWorld w(2, 2, 2);
    const std::vector<std::string> rejected = {"BAS XX C 1 5 5 a",  "BAS HD Q 1 5 5 b", "BAS HD C 1 25 5 c",
                                               "BAS HD I 1 2 12 d", "BAS HD C 3 5 5 e", "BAS DD I 0 12 8 f"};
    std::string text = "9 40 -999.0\n";
    for (const std::string& r : rejected) text += r + "\n";
    text += "bas hd c 1 5 5 low\n\n# a comment\nIBS HC C 1 5 5 other\nBAS HDX C 2 15 15 long\n";
    w.hydrograph_file(text);
    w.basic_points();
    EXPECT_EQ(w.sim.hyd.HYDPTCNT, 2);
    const std::string outside = " Coordinates of the following record are outside of the model grid:\n";
    const std::string expected =
        " Invalid array type was found on the following record:\n" + HydWorld::shown(rejected[0]) + "\n" + IGNORED +
        " Invalid interpolation type was found on the following record:\n" + HydWorld::shown(rejected[1]) + "\n" +
        IGNORED + outside + HydWorld::shown(rejected[2]) + "\n" + IGNORED +
        // an interpolated point outside says no more
        outside + HydWorld::shown(rejected[3]) + "\n" +
        // a layer outside the grid is outside the arrays
        outside + HydWorld::shown(rejected[4]) + "\n" + IGNORED + outside + HydWorld::shown(rejected[5]) + "\n" +
        " A total of   2 points have been added for the hydrographs of BAS arrays.\n";
    const std::string lst = w.listing();
    EXPECT_NE(lst.find(expected), std::string::npos) << lst;
    GWF1HYD1OT(w.sim, 0.0f);
    const htest::HydrographFile f = w.file();
    ASSERT_EQ(f.labels.size(), 2u);
    EXPECT_EQ(f.labels[0], "HDC001low           ");
    EXPECT_EQ(f.labels[1], "HDC002long          ");
}

// The label takes 14 characters from the label word on; a word that starts
// late leaves the rest blank, and so does a missing one.
TEST(HydrographPoints, LabelsArePaddedWithBlanks) {
    HydWorld w(2, 2);
    const std::string late = "BAS HD C 1 5 5" + std::string(55, ' ') + "abcdefghijklmn";  // word at column 70
    w.hydrograph_file("2 40 0.0\n" + late + "\nBAS HD C 1 5 5\n");
    w.basic_points();
    GWF1HYD1OT(w.sim, 0.0f);
    const htest::HydrographFile f = w.file();
    ASSERT_EQ(f.labels.size(), 2u);
    EXPECT_EQ(f.labels[0], "HDC001abcdefghij    ");  // column 80 is never part of a word
    EXPECT_EQ(f.labels[1], "HDC001              ");
}

// Without a valid point the output says so once and the file stays empty.
TEST(HydrographPoints, NoValidPointCancelsTheHydrographsOnce) {
    HydWorld w(2, 2);
    w.hydrograph_file("3 40 0.0\nBAS XX C 1 5 5\n");
    w.basic_points();
    GWF1HYD1OT(w.sim, 0.0f);
    GWF1HYD1OT(w.sim, 1.0f);
    const std::string lst = w.listing();
    const std::string line = " HYDROGRAPH OPTION CANCELLED BECAUSE NO VALID HYDROGRAPH POINTS EXIST.\n";
    ASSERT_NE(lst.find(line), std::string::npos);
    EXPECT_EQ(lst.find(line, lst.find(line) + 1), std::string::npos);
    EXPECT_TRUE(w.file().empty);
}

// Input that stops the run, with the messages that say why.
TEST(HydrographPoints, InputThatStopsTheRun) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"MorePointsThanNgraf",
         "2 40 0.0\nBAS XX C 1 5 5\nBAS HD C 1 5 5\nBAS HD C 1 15 5\nBAS HD C 1 5 15\n",
         {" Invalid array type was found on the following record:\n",
          "\n NGRAF is not large enough in HYDROGRAPH Option\n"}},
        {"NgrafAbove5000", "5001 40 0.0\n", {"\n PTSLBL is not dimensioned large enough in HYDROGRAPH Option\n"}},
        {"HydrographUnitText",
         "1 41 0.0\n",
         {"HYDROGRAPH UNIT 41 GIVEN IN THE FILE ON UNIT 21", "IS NOT A FILE OF TYPE DATA(BINARY) IN THE NAME FILE"}},
        {"HydrographUnitZero", "1 0 0.0\n", {"HYDROGRAPH UNIT 0 GIVEN IN THE FILE ON UNIT 21", "IS NOT OPENED"}},
        {"UnreadableFirstLine",
         "x 40 0.0\n",
         {"ERROR CONVERTING \"x\" TO AN INTEGER", "-- IN THE FIRST LINE OF THE HYD FILE ON UNIT  21"}},
        {"UnreadableRecord",
         "1 40 0.0\nBAS HD C 1 5 5\nBAS HD C one 5 5\n",
         {"ERROR CONVERTING \"one\" TO AN INTEGER", "-- IN LINE 3 OF THE HYD FILE ON UNIT  21"}},
        {"EmptyFile", "", {"WHILE READING THE FIRST LINE OF THE HYD FILE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HydWorld w(2, 2);
        const std::string lst = w.stops([&] {
            w.hydrograph_file(c.file);
            w.basic_points();
        });
        for (const std::string& s : c.shown) EXPECT_NE(lst.find(s), std::string::npos) << s << "\n" << lst;
        EXPECT_EQ(lst.find("A total of"), std::string::npos);
    }
    // A negative count reserves nothing.
    HydWorld w(2, 2);
    w.hydrograph_file("-3 40 0.0\n");
    EXPECT_EQ(w.sim.RX.used(), 0);
    EXPECT_NE(w.listing().find("\n        0 ELEMENTS IN RX ARRAY ARE USED FOR HYDROGRAPHS\n"), std::string::npos);
}

// Interbed points on three layers with interbeds in layers 2 and 3 (two
// slices): critical head and compaction take the record's layer as the
// slice, a layer beyond the slices is outside the arrays; subsidence at
// layer 3 sums both slices (field 16 is 2), at layer 1 none (0); a critical
// head over an inactive cell gets the dry value.
TEST(HydrographPoints, InterbedPointsSampleTheirSlices) {
    HydWorld w(2, 2, 3);
    Gwf1Ibs6& b = w.sim.ibs;
    b.LAYIBS[2] = b.LAYIBS[3] = 1;
    b.NIBS = 2;
    b.HC = w.sim.RX.reserve(8);
    b.COMPACT = w.sim.RX.reserve(8);
    w.hydrograph_file(
        "9 40 -1.0\nIBS HC C 1 5 15 hc1\nIBS CP C 2 15 15 cp2\nIBS SB C 3 15 5 sb3\nIBS SB C 1 5 5 sb1\n"
        "IBS CP C 3 5 5 beyond\nIBS HC C 2 5 5 dry\nIBS XX C 1 5 5 bad\n");
    w.allocate_lists();
    for (int s = 1; s <= 2; ++s)
        for (int c = 0; c < 4; ++c) {
            w.sim.RX.at(b.HC + (s - 1) * 4 + c) = 100.0f + 10.0f * s + c;
            w.sim.RX.at(b.COMPACT + (s - 1) * 4 + c) = 0.1f * s + 0.01f * c;
        }
    w.IBOUND(2, 2, 1) = 0;
    GWF1HYD1RPP(w.sim);
    GWF1HYD1IBS2RPP(w.sim);
    EXPECT_EQ(w.sim.hyd.HYDPTCNT, 5);
    EXPECT_EQ(w.sim.RX.at(w.sim.hyd.HYDPOINT + 2 * 18 + 15), 2.0f);  // field 16 of the third point
    const std::string lst = w.listing();
    EXPECT_NE(lst.find(" Coordinates of the following record are outside of the model grid:\n" +
                       HydWorld::shown("IBS CP C 3 5 5 beyond") + "\n" + IGNORED),
              std::string::npos);
    EXPECT_NE(lst.find(" Invalid array type was found on the following record:\n"), std::string::npos);
    EXPECT_NE(lst.find(" A total of   5 points have been added for the hydrographs of IBS arrays.\n"),
              std::string::npos);
    GWF1HYD1OT(w.sim, 0.0f);
    const htest::HydrographFile f = w.file();
    ASSERT_EQ(f.values.size(), 1u);
    EXPECT_EQ(f.labels[2], "SBC003sb3           ");
    EXPECT_EQ(f.values[0][0], 110.0f);              // slice 1, row 1, column 1
    EXPECT_FLOAT_EQ(f.values[0][1], 0.2f + 0.01f);  // slice 2, row 1, column 2
    EXPECT_FLOAT_EQ(f.values[0][2], (0.1f + 0.03f) + (0.2f + 0.03f));
    EXPECT_EQ(f.values[0][3], 0.0f);
    EXPECT_EQ(f.values[0][4], -1.0f);
}

// Stream points sample the reach slot found first for the segment and reach
// (the whole parts of x and y): the stage and the flows the last routing
// left; the flow into the aquifer is checked against the reach's cell.
TEST(HydrographPoints, StreamPointsSampleTheFirstSlotOfTheirReach) {
    HydWorld w(3, 1, 2);
    w.input(slot::STR, StreamWorld::STR,
            item2(3, 2) + period(3) +
                lines({{1, 1, 1, 1, 1, 10.0f, 9.0f, 1.0f, 8.0f, 8.5f},
                       {1, 1, 2, 2, 3, 0.0f, 9.5f, 2.0f, 8.0f, 8.5f},
                       {1, 1, 3, 2, 3, 0.0f, 9.7f, 3.0f, 8.0f, 8.5f}}));
    GWF1STR6ALP(w.sim);
    w.hydrograph_file(
        "20 40 -5.0\nSTR ST C 1 1 1 st\nSTR SO C 1 1 1 so\nSTR SI C 1 2 3 si\nSTR SA C 1 2.7 3.9 sa\n"
        "STR SA C 1 1 1 sadry\nSTR SO C 1 3 1 none\nSTR SO I 1 1 1 interp\nSTR SO C 2 1 1 layer\n"
        "STR XX C 1 1 1 code\n");
    w.allocate_lists();
    GWF1STR6RPPD(w.sim, 1);
    w.period_start(1);
    GWF1HYD1RPP(w.sim);
    GWF1HYD1STR6RPS(w.sim);
    EXPECT_EQ(w.sim.hyd.HYDPTCNT, 5);
    const std::string lst = w.listing();
    EXPECT_NE(lst.find(" Hydrograph specified for non-existent strem reach\n" + std::string(IGNORED) +
                       " Invalid interpolation type was found on the following record:\n" +
                       HydWorld::shown("STR SO I 1 1 1 interp") + "\n" + IGNORED +
                       " Layer for the following record aredoes not match the layer for the stream reach:\n" +
                       HydWorld::shown("STR SO C 2 1 1 layer") + "\n" + IGNORED +
                       " Invalid streamflow feature was found on the following record:\n" +
                       HydWorld::shown("STR XX C 1 1 1 code") + "\n" + IGNORED +
                       " A total of   5 points have been added for the hydrographs of STR arrays.\n"),
              std::string::npos)
        << lst;
    for (int J = 1; J <= 3; ++J) w.head(1, 1, J) = 8.6;
    w.IBOUND(1, 1, 1) = 0;
    w.formulate();
    w.budget(0);
    GWF1HYD1OT(w.sim, 1.0f);
    const htest::HydrographFile f = w.file();
    ASSERT_EQ(f.values.size(), 1u);
    EXPECT_EQ(f.labels[0], "ST001001st          ");
    EXPECT_EQ(f.labels[3], "SA002003sa          ");
    EXPECT_EQ(f.values[0][0], w.field(1, 2));
    EXPECT_EQ(f.values[0][1], w.field(1, 9));
    EXPECT_EQ(f.values[0][2], w.field(2, 10));
    EXPECT_EQ(f.values[0][3], w.field(2, 11));
    EXPECT_NE(w.field(2, 11), 0.0f);
    EXPECT_EQ(f.values[0][4], -5.0f);  // the reach's cell is inactive

    // Without active reaches the unknown code says so.
    HydWorld v(1);
    v.input(slot::STR, StreamWorld::STR, item2(1, 1) + period(0));
    GWF1STR6ALP(v.sim);
    v.hydrograph_file("2 40 0.0\nSTR XX C 1 1 1 code\nSTR SO C 1 1 1 none\n");
    v.allocate_lists();
    v.period_start(1);
    GWF1HYD1RPP(v.sim);
    GWF1HYD1STR6RPS(v.sim);
    EXPECT_NE(v.listing().find(" No Active Streams in this Model:\n" + HydWorld::shown("STR XX C 1 1 1 code") + "\n" +
                               IGNORED + " Hydrograph specified for non-existent strem reach\n" + IGNORED),
              std::string::npos);
}

}  // namespace
