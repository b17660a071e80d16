// The lake file: records 1 and 2 with the reservation of the tables, the
// stress-period records, the lake-aquifer interface list with its leakances,
// the lake bottoms, areas and stage/volume relation, the sublake systems and
// the messages of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "surfacewater/lake_world.hpp"

using namespace ltest;

namespace {

// The line of the listing that contains TEXT ("" when none).
std::string line_with(LakeWorld& w, const std::string& text) {
    // Returns the first match. When nothing matches, a later find on the empty result gives npos,
    // so the expectation that follows fails cleanly instead of reading a missing line.
    for (const auto& l : w.listing_lines())
        if (l.find(text) != std::string::npos) return l;
    return "";
}

// The records of the interface list.
std::vector<std::vector<int>> records(LakeWorld& w) {
    std::vector<std::vector<int>> out;
    // Interfaces count from 1. A record reads layer, row, column, lake, type: type 6 is the
    // vertical interface under a lake, and types 1, 2 and 3 mark an aquifer cell whose lake
    // neighbour lies in the previous column, the next column or the next row.
    for (int n = 1; n <= w.sim.lak.NLKIFACE; ++n) out.push_back(w.record(n));
    return out;
}

}  // namespace

TEST(LakeInput, AllocationReservesTheTablesOfTheLakesAndTheGrid) {
    // 10 x 10 x 2 cells, 2 lakes, no streamflow routing; fixed-form records.
    LakeWorld w(10, 10, 2, {30.0f, 20.0f, 0.0f});
    // FREEFLG is left alone here, so the numbers must sit right-aligned in fields ten characters
    // wide. The first is the lake count and the second is the unit for the cell-by-cell flows.
    w.lake_file("         2        40\n      0.50\n");
    EXPECT_EQ(w.sim.lak.NLAKES, 2);
    EXPECT_EQ(w.sim.lak.NLAKEDIM, 2);
    // The room for interfaces equals the number of grid cells, 10 x 10 x 2 = 200. The list itself
    // is still empty, because no stress period has been read yet.
    EXPECT_EQ(w.sim.lak.MXLKND, 200);
    EXPECT_EQ(w.sim.lak.NLKIFACE, 0);
    EXPECT_FLOAT_EQ(w.sim.lak.THETA, 0.5f);
    EXPECT_EQ(w.sim.RX.used(), 689);
    EXPECT_EQ(w.sim.IR.used(), 1430);
    const std::string lst = w.listing();
    EXPECT_NE(lst.find(" LAK3 -- LAKE PACKAGE, VERSION 3, 6/28/99 INPUT READ FROM UNIT 20\n"), std::string::npos);
    EXPECT_NE(lst.find(" SPACE ALLOCATION FOR    200 GRID CELL FACES ADJACENT TOLAKES\n"
                       " MAXIMUM NUMBER OF LAKES IS  2 FOR THIS SIMULATION\n"),
              std::string::npos);
    EXPECT_NE(lst.find(" CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT   40\n"), std::string::npos);
    EXPECT_NE(lst.find("        689 ELEMENTS IN RX ARRAY ARE USED BY LAK\n"), std::string::npos);
    EXPECT_NE(lst.find("       1430 ELEMENTS IN IR ARRAY ARE USED BY LAK\n"), std::string::npos);
}

TEST(LakeInput, NoLakesTurnThePackageOffWithoutReservingAnything) {
    // A negative count must act like zero: -3 is stored as 0 lakes, and the listing also reports
    // 0.
    for (const char* count : {"0", "-3"}) {
        SCOPED_TRACE(count);
        LakeWorld w(3, 3, 1, {10.0f, 0.0f});
        w.sim.FREEFLG = 1;
        w.lake_file(std::string(count) + " 0\n0.5\n");
        // A unit of 0 marks the package as off. NLAKEDIM nevertheless stays at 1, so the dimension
        // used for lake tables does not drop to zero with the lake count.
        EXPECT_EQ(w.sim.TYPEUNIT[slot::LAK], 0);
        EXPECT_EQ(w.sim.lak.NLAKES, 0);
        EXPECT_EQ(w.sim.lak.NLAKEDIM, 1);
        EXPECT_EQ(w.sim.RX.used(), 0);
        EXPECT_EQ(w.sim.IR.used(), 0);
        EXPECT_NE(w.listing().find("  NUMBER OF LAKES=0,  SO LAKE PACKAGE IS BEING TURNED OFF\n"), std::string::npos);
    }
}

TEST(LakeInput, RecordTwoHoldsTheSteadySettingsOnlyWhenSomePeriodIsSteady) {
    struct Case {
        // SIMCLASS is 1 for a purely transient run, 0 for a purely steady one and -1 for a mix.
        // With 1, record 2 holds just the weighting and the two steady settings end up as zero.
        int simclass;
        const char* record2;
        int iterations;
        float tolerance;
        const char* title;
    };
    // The steady case gives zeros for the iterations and the tolerance and expects 50 and 0.01
    // back, so zeros select the defaults. The mixed case gives 20 and 0.002, which are kept as
    // read.
    const Case cases[] = {
        {1, "0.5\n", 0, 0.0f, nullptr},
        {0, "0.5 0 0.0\n", 50, 0.01f, " STEADY-STATE SOLUTION FOR LAKES.\n"},
        {-1, "1.0 20 0.002\n", 20, 0.002f, " COMBINED STEADY-STATE/TRANSIENT SOLUTION FOR LAKES.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simclass);
        LakeWorld w(3, 3, 1, {10.0f, 0.0f});
        w.sim.FREEFLG = 1;
        // Both flags have to be set before lake_file, since that call already reads records 1 and
        // 2; the values checked below are present straight after it.
        w.sim.SIMCLASS = c.simclass;
        w.lake_file(std::string("1 0\n") + c.record2);
        EXPECT_EQ(w.sim.lak.NSSLKITER, c.iterations);
        EXPECT_FLOAT_EQ(w.sim.lak.SSLKTOL, c.tolerance);
        const std::string lst = w.listing();
        EXPECT_NE(lst.find(" CELL-BY-CELL SEEPAGES WILL NOT BE PRINTED OR SAVED\n"), std::string::npos);
        // A null title stands for the transient run. The text searched for is the ending shared by
        // both steady titles, so neither of them can slip through.
        if (c.title == nullptr) {
            EXPECT_EQ(lst.find("SOLUTION FOR LAKES"), std::string::npos);
            continue;
        }
        EXPECT_NE(lst.find(c.title), std::string::npos);
        if (c.simclass == 0) {
            EXPECT_NE(lst.find(" MAXIMUM NUMBER OF ITERATIONS =   50   CONVERGENCE CRITERION =  1.00E-02\n"),
                      std::string::npos);
        }
    }
}

// A reusable reader of one period's configuration on a fresh world.
struct Configured {
    // The world stays open to the tests, which can change its arrays or the period number between
    // construction and the call that reads a period.
    LakeWorld w;
    Configured(int numcol, int numrow, int numlay, std::vector<float> slices, const std::string& periods,
               int nlakes = 1, int simclass = 1)
        : w(numcol, numrow, numlay, std::move(slices)) {
        w.sim.FREEFLG = 1;
        w.sim.SIMCLASS = simclass;
        // Unless the run is purely transient, two zeros follow the weighting so that record 2 is
        // complete and the defaults apply. The periods text must therefore begin with the initial
        // stages, one line per lake.
        w.lake_file(std::to_string(nlakes) + " 0\n" + (simclass == 1 ? "0.5\n" : "0.5 0 0\n") + periods);
        w.allocate();
    }
};

// Lake cells in columns 1 and 2 of row 2 and in column 1 of row 1; the cell
// of column 2, row 1 is a corner with lake cells in the previous column and
// the next row.
TEST(LakeInput, InterfaceListFollowsColumnsThenRowsWithLeakancesOfTheLakebedAbove) {
    // The text runs in reading order: initial stage, period flags, lake numbers by layer,
    // leakances by layer, number of sublake systems, then the rates of the lake. The eight
    // leakances all differ, so a value taken from the wrong cell shows up.
    Configured c(2, 2, 2, {30.0f, 20.0f, 0.0f},
                 "25.0\n1 0 0\n" + int_layer({{1, 0}, {1, 1}}) + int_layer({{0, 0}, {0, 0}}) +
                     "INTERNAL 1 (FREE) 0\n0.1 0.2\n0.3 0.4\nINTERNAL 1 (FREE) 0\n0.5 0.6\n0.7 0.8\n0\n0 0 0 0\n");
    LakeWorld& w = c.w;
    GWF1LAK3RPS(w.sim);
    // Columns form the outer loop and rows the inner one. Cell (1,1,2) appears twice because two
    // of its sides touch the lake, once for the previous column and once for the next row.
    const std::vector<std::vector<int>> expected = {
        {2, 1, 1, 1, 6}, {2, 2, 1, 1, 6}, {1, 1, 2, 1, 1}, {1, 1, 2, 1, 3}, {2, 2, 2, 1, 6}};
    EXPECT_EQ(records(w), expected);
    // Vertical interfaces lie in layer 2 but take the leakance of the lake cell above: 0.1, 0.3
    // and 0.4. The two sides of cell (1,1,2) use that cell's own 0.2. The layer-2 values 0.5 to
    // 0.8 must not appear.
    const float leak[] = {0.1f, 0.3f, 0.2f, 0.2f, 0.4f};
    for (int n = 1; n <= 5; ++n) EXPECT_FLOAT_EQ(w.leakance(n), leak[n - 1]) << "interface " << n;
    EXPECT_FLOAT_EQ(w.lake_value(w.sim.lak.loc.LKAREA, 1), 300.0f);
    EXPECT_FLOAT_EQ(w.lake_value(w.sim.lak.loc.LKBOTTOM, 1), 20.0f);
    // Volume at the initial stage: 5 m over three columns of 100 m2.
    EXPECT_FLOAT_EQ(w.lake_value(w.sim.lak.loc.LKVOLUME, 1), 1500.0f);
    EXPECT_FLOAT_EQ(w.lake_value(w.sim.lak.loc.LKVOL0, 1), 1500.0f);
    const std::string lst = w.listing();
    EXPECT_NE(lst.find("         1         1         2         1         1             0.20000\n"
                       "         1         1         2         1         3             0.20000\n"),
              std::string::npos);
    EXPECT_NE(lst.find("     NUMBER OF LAKE-AQUIFER CELL INTERFACES =     5\n"), std::string::npos);
}

TEST(LakeInput, LakesOfOneLayerAndLakesToTheGridBottomHaveAClosedVerticalInterface) {
    {
        SCOPED_TRACE("one layer");
        Configured c(3, 1, 1, {10.0f, 0.0f}, "8.0\n1 0 0\n" + int_layer({{0, 1, 0}}) + "CONSTANT 0.5\n0\n0 0 0 0\n");
        GWF1LAK3RPS(c.w.sim);
        // With no aquifer cell beneath, the type 6 record names the lake cell itself in layer 1,
        // and its leakance of zero closes it. The neighbours on either side get types 2 and 1.
        const std::vector<std::vector<int>> expected = {{1, 1, 1, 1, 2}, {1, 1, 2, 1, 6}, {1, 1, 3, 1, 1}};
        EXPECT_EQ(records(c.w), expected);
        EXPECT_FLOAT_EQ(c.w.leakance(1), 0.5f);
        EXPECT_FLOAT_EQ(c.w.leakance(2), 0.0f);
        EXPECT_FLOAT_EQ(c.w.lake_value(c.w.sim.lak.loc.LKBOTTOM, 1), 0.0f);
        // A grid of one layer gets no stage/volume table in the listing.
        EXPECT_EQ(c.w.listing().find("STAGE/VOLUME RELATION"), std::string::npos);
    }
    {
        SCOPED_TRACE("lake to the bottom layer");
        Configured c(
            2, 1, 2, {30.0f, 20.0f, 0.0f},
            "25.0\n1 0 0\n" + int_layer({{1, 0}}) + int_layer({{1, 0}}) + "CONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n");
        GWF1LAK3RPS(c.w.sim);
        // The closed vertical record sits at the lowest lake cell, in layer 2. Column 2 borders
        // the lake in both layers and so has one horizontal record in each.
        const std::vector<std::vector<int>> expected = {{2, 1, 1, 1, 6}, {1, 1, 2, 1, 1}, {2, 1, 2, 1, 1}};
        EXPECT_EQ(records(c.w), expected);
        EXPECT_FLOAT_EQ(c.w.leakance(1), 0.0f);
        EXPECT_FLOAT_EQ(c.w.lake_value(c.w.sim.lak.loc.LKBOTTOM, 1), 0.0f);
        // The lake reaches down to elevation 0, so the volume is (25 - 0) x 100 = 2500.
        EXPECT_FLOAT_EQ(c.w.lake_value(c.w.sim.lak.loc.LKVOLUME, 1), 2500.0f);
    }
}

TEST(LakeInput, HorizontalLeakanceComesFromTheCellsOwnLayerOnlyUnderALake) {
    // Column 1 is lake in layers 1 to 3 over an aquifer cell in layer 4.
    // Column 2 holds no lake cell in the first case, a lake cell in layer 1
    // in the second.
    const std::string leak = "CONSTANT 0.1\nCONSTANT 0.2\nCONSTANT 0.3\nCONSTANT 0.4\n";
    for (const bool under : {false, true}) {
        SCOPED_TRACE(under);
        // Lake number 2 goes into layer 1 of column 2 in the second case, so the aquifer cells
        // below it then lie under a lake. Both cases declare two lakes to keep the rest of the
        // input the same.
        const int c2 = under ? 2 : 0;
        Configured c(2, 1, 4, {40.0f, 30.0f, 20.0f, 10.0f, 0.0f},
                     "35.0\n35.0\n1 0 0\n" + int_layer({{1, c2}}) + int_layer({{1, 0}}) + int_layer({{1, 0}}) +
                         int_layer({{0, 0}}) + leak + "0\n0 0 0 0\n0 0 0 0\n",
                     2);
        GWF1LAK3RPS(c.w.sim);
        const auto r = records(c.w);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0], (std::vector<int>{4, 1, 1, 1, 6}));
        // The vertical interface in layer 4 takes 0.3 from layer 3, the lowest lake cell of the
        // column, whatever column 2 holds.
        EXPECT_FLOAT_EQ(c.w.leakance(1), 0.3f);
        // The layer-3 record of column 2 faces the lake cell of column 1.
        bool seen = false;
        // The record is found by content, so the check does not depend on its place in the list.
        // Without a lake above, layer 3 gets the layer-1 value 0.1; under lake 2 it gets its own
        // 0.3. The flag makes a missing record fail the test.
        for (std::size_t n = 0; n < r.size(); ++n)
            if (r[n] == std::vector<int>{3, 1, 2, 1, 1}) {
                EXPECT_FLOAT_EQ(c.w.leakance(static_cast<int>(n) + 1), under ? 0.3f : 0.1f);
                seen = true;
            }
        EXPECT_TRUE(seen);
    }
}

TEST(LakeInput, StageVolumeRelationSumsTheStageAboveEachColumnsLakeBottom) {
    // Two lake columns of 100 m2 with lake bottoms 20 and 24.
    Configured c(
        2, 1, 2, {30.0f, 20.0f, 0.0f},
        "22.0\n1 0 0\n" + int_layer({{1, 1}}) + int_layer({{0, 0}}) + "CONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n");
    // Raise the bottom of layer 1 in column 2 to 24 before the period is read.
    c.w.sim.BOTELEV()[1 * 2 + 1] = 24.0f;
    GWF1LAK3RPS(c.w.sim);
    EXPECT_FLOAT_EQ(c.w.lake_value(c.w.sim.lak.loc.LKBOTTOM, 1), 20.0f);
    EXPECT_FLOAT_EQ(c.w.lake_value(c.w.sim.lak.loc.LKVOLUME, 1), 200.0f);  // only column 1 lies under 22

    const auto lines = c.w.listing_lines();
    std::size_t first = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "   STAGE    VOLUME") first = i + 2;
    ASSERT_GT(first, 0u);
    // The relation reaches from the lake bottom (20) to half again the
    // distance to the highest layer-1 bottom (24) raised by the largest
    // difference of the layer-1 and layer-2 bottoms (24): steps of
    // (48 - 20) / 100.
    const double dstg = (24.0 + 24.0 - 20.0) / 100.0;
    // The table has 151 rows in steps of 0.28, running from stage 20 to 20 + 150 x 0.28 = 62.
    for (int row = 0; row <= 150; ++row) {
        const std::string& l = lines[first + static_cast<std::size_t>(row)];
        const double stage = std::strtod(l.substr(0, 10).c_str(), nullptr);
        const double volume = std::strtod(l.substr(11).c_str(), nullptr);
        EXPECT_NEAR(stage, 20.0 + row * dstg, 1e-3) << l;
        // The volume is computed from the stage as printed. At row 50 the stage is 34, which gives
        // 100 x (14 + 10) = 2400. The tolerance is relative, with a floor for volumes below 1.
        const double expected = 100.0 * (std::max(stage - 20.0, 0.0) + std::max(stage - 24.0, 0.0));
        EXPECT_NEAR(volume, expected, 1e-3 * std::max(expected, 1.0)) << l;
    }
    // A blank line right after row 150 shows that the table ends there.
    EXPECT_EQ(lines[first + 151].find_first_not_of(' '), std::string::npos);
}

TEST(LakeInput, PeriodFlagsReplaceKeepOrSwitchOffTheConfigurationAndTheRates) {
    const std::string config = int_layer({{0, 1, 0}}) + "CONSTANT 0.5\n0\n";
    // The first flag governs the configuration and the second the rates: positive or zero reads or
    // clears, negative reuses. Period 3 has no data lines after its flags, so reading rates there
    // would consume the flags of period 4.
    Configured c(3, 1, 1, {10.0f, 0.0f},
                 "8.0\n1 0 0\n" + config + "0.001 0.002 0 0\n" +  // period 1
                     "-1 -1 0\n" +                                // period 2: reuse both
                     "0 0 0\n" +                                  // period 3: no lakes, no rates read
                     "1 0 0\n" + config + "0.003 0.004 0 0\n");   // period 4
    Simulation& s = c.w.sim;
    GWF1LAK3RPS(s);
    EXPECT_EQ(s.lak.NLKIFACE, 3);
    // The test advances the period number itself; the file goes on from where the previous call
    // left it.
    s.PERNUM = 2;
    GWF1LAK3RPS(s);
    EXPECT_EQ(s.lak.NLKIFACE, 3);
    // Period 2 keeps the evaporation of period 1, the second number of the rates line. Period 4
    // has to replace it with 0.004.
    EXPECT_FLOAT_EQ(c.w.lake_value(s.lak.loc.LKEVAPR, 1), 0.002f);
    s.PERNUM = 3;
    GWF1LAK3RPS(s);
    EXPECT_EQ(s.lak.NLKIFACE, 0);
    s.PERNUM = 4;
    GWF1LAK3RPS(s);
    EXPECT_EQ(s.lak.NLKIFACE, 3);
    EXPECT_FLOAT_EQ(c.w.lake_value(s.lak.loc.LKEVAPR, 1), 0.004f);
    const std::string lst = c.w.listing();
    EXPECT_NE(lst.find("\n REUSING LAKE CONFIGURATION DATA FROM LAST STRESS PERIOD\n\n"), std::string::npos);
    EXPECT_NE(lst.find("\n0REUSING RECH,ET,WITHDRAWAL RATES FROM LAST STRESS PERIOD\n\n"), std::string::npos);
}

TEST(LakeInput, ReusingWhatThisPassHasNotReadStops) {
    // The first case reuses a configuration in period 1, the second reuses rates after a valid
    // configuration; neither has an earlier period to fall back on. The text sought leaves out the
    // name of the flag, so it fits both.
    for (const char* flags : {"-1 0 0\n", "1 -1 0\n"}) {
        SCOPED_TRACE(flags);
        Configured c(3, 1, 1, {10.0f, 0.0f},
                     std::string("8.0\n") + flags + int_layer({{0, 1, 0}}) + "CONSTANT 0.5\n0\n");
        const std::string lst = c.w.stops([&] { GWF1LAK3RPS(c.w.sim); });
        EXPECT_NE(lst.find("OF RECORD 4 OF STRESS PERIOD   1 OF THE LAK FILE ON UNIT  20 IS NEGATIVE, BUT NO"),
                  std::string::npos)
            << lst;
    }
}

TEST(LakeInput, SublakeSystemsEndAtTheEndOfTheFile) {
    const std::string config = int_layer({{1, 0, 2, 3}}) + int_layer({{0, 0, 0, 0}}) + "CONSTANT 0.5\nCONSTANT 0.5\n";
    // Period 1 has no systems; period 2 announces three and the file ends
    // after two.
    Configured c(4, 1, 2, {30.0f, 20.0f, 0.0f},
                 "25.0\n25.0\n25.0\n1 0 0\n" + config + "0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n" + "1 -1 0\n" + config +
                     "3\n2 1 2\n22.5\n2 2 3\n23.0\n",
                 3);
    GWF1LAK3RPS(c.w.sim);
    c.w.sim.PERNUM = 2;
    GWF1LAK3RPS(c.w.sim);
    // The count drops from the three announced to the two that were read, while the listing
    // reports both numbers.
    EXPECT_EQ(c.w.sim.lak.NLKSYS, 2);
    EXPECT_EQ(c.w.sim.lak.MXSYSLAKES, 2);
    const std::string lst = c.w.listing();
    EXPECT_NE(lst.find(" NUMBER OF CONNECTED LAKE SYSTEMS IN SIMULATION IS   3\n"), std::string::npos);
    EXPECT_NE(lst.find(" READ DATA FOR    2 LAKE SYSTEMS\n"), std::string::npos);
    EXPECT_NE(lst.find("\n         2             22.50\n"), std::string::npos);
    EXPECT_NE(lst.find("  NUMBER OF LAKES IN SYSTEM    2  CENTER LAKE NUMBER    2\n"), std::string::npos);
}

// Sublake tables have one row per lake; larger counts and numbers that name
// no lake stop the run naming the record and the system.
TEST(LakeInput, SublakeSystemsThatDoNotFitTheLakesStop) {
    struct Case {
        const char* systems;
        const char* where;
    };
    // With two lakes, the cases in turn announce three systems, put three members into one system,
    // name lake 3 as a member and name lake 0 as the centre. The first fails at the system count,
    // the others at the member list.
    const Case cases[] = {
        {"3\n", "RECORD 7 OF THE LAK FILE"},
        {"1\n3 1 2 1\n", "RECORD 8a FOR SYSTEM 1 OF THE LAK FILE"},
        {"1\n2 1 3\n", "RECORD 8a FOR SYSTEM 1 OF THE LAK FILE"},
        {"1\n2 0 1\n", "RECORD 8a FOR SYSTEM 1 OF THE LAK FILE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.systems);
        Configured c(3, 1, 2, {30.0f, 20.0f, 0.0f},
                     "25.0\n25.0\n1 0 0\n" + int_layer({{1, 0, 2}}) + int_layer({{0, 0, 0}}) +
                         "CONSTANT 0.5\nCONSTANT 0.5\n" + k.systems + "10.0\n0 0 0 0\n0 0 0 0\n",
                     2);
        const std::string lst = c.w.stops([&] { GWF1LAK3RPS(c.w.sim); });
        EXPECT_NE(lst.find(std::string("ERROR READING ") + k.where), std::string::npos) << lst;
    }
}

TEST(LakeInput, AnUnreadableRecordNamesTheFileTheRecordTheLakeAndTheLine) {
    Configured c(3, 1, 1, {10.0f, 0.0f},
                 "8.0\n9.0\n1 0 0\n" + int_layer({{0, 1, 2}}) + "CONSTANT 0.5\n0\n" + "0 0 0 0\n0.001 wet 0 0\n", 2);
    const std::string lst = c.w.stops([&] { GWF1LAK3RPS(c.w.sim); });
    // The file name is checked on the same line as the message, so a name printed elsewhere in the
    // listing does not count.
    const std::string msg = line_with(c.w, "ERROR READING RECORD 9a FOR LAKE 2 OF THE LAK FILE ON UNIT  20 (");
    EXPECT_NE(msg.find("pkg20.txt"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" LINE: 0.001 wet 0 0\n"), std::string::npos) << lst;

    // The end of the file within the initial stages.
    Configured e(3, 1, 1, {10.0f, 0.0f}, "8.0\n", 2);
    const std::string lst2 = e.w.stops([&] { GWF1LAK3RPS(e.w.sim); });
    EXPECT_NE(lst2.find("ERROR READING RECORD 3 FOR LAKE 2 OF THE LAK FILE ON UNIT  20"), std::string::npos) << lst2;
    EXPECT_NE(lst2.find("END OF FILE"), std::string::npos);
}

TEST(LakeInput, AnActiveLakeCellIsWarnedAboutWithItsColumnAfterI) {
    Configured c(3, 2, 1, {10.0f, 0.0f},
                 "8.0\n1 0 0\n" + int_layer({{0, 0, 0}, {1, 0, 0}}) + "CONSTANT 0.5\n0\n0 0 0 0\n");
    GWF1LAK3RPS(c.w.sim);
    EXPECT_NE(c.w.listing().find("       *** WARNING: IBOUND =  1 & LKARR =  1 at CELL I=  1, J=  2, K=  1 ***\n"),
              std::string::npos);
}

TEST(LakeInput, LakeNumbersOutsideTheLakesMakeAquiferCells) {
    Configured c(3, 1, 2, {30.0f, 20.0f, 0.0f},
                 "25.0\n1 0 0\n" + int_layer({{-1, 1, 5}}) + int_layer({{0, 0, 0}}) +
                     "CONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n");
    GWF1LAK3RPS(c.w.sim);
    // With a single lake, the numbers -1 and 5 match none. Columns 1 and 3 therefore get
    // horizontal records against lake 1 as ordinary aquifer cells do, and just column 2 has a
    // vertical one.
    const std::vector<std::vector<int>> expected = {{1, 1, 1, 1, 2}, {2, 1, 2, 1, 6}, {1, 1, 3, 1, 1}};
    EXPECT_EQ(records(c.w), expected);
}

// Fixed-form records: a system of 17 lakes fills the 16 fields of the first
// line of record 8a and goes on on the next; its 16 sills share one line.
TEST(LakeInput, FixedFormRecordsContinueOverLinesAsTheirLayoutsDo) {
    LakeWorld w(17, 1, 2, {30.0f, 20.0f, 0.0f});
    std::string text = "        17         0\n      0.50\n";
    for (int L = 1; L <= 17; ++L) text += "   25.0000\n";
    text += "         1         0         0\n";
    std::string ids = "INTERNAL 1 (FREE) 0\n";
    for (int L = 1; L <= 17; ++L) ids += std::to_string(L) + " ";
    // The system records use fields five wide. The count 17 and lakes 1 to 15 fill the first line,
    // leaving 16 and 17 for the second. The lake array is read in free form through its own
    // control line.
    text += ids + "\nCONSTANT 0\nCONSTANT 0.5\nCONSTANT 0.5\n    1\n   17";
    for (int L = 1; L <= 15; ++L) text += fmt::sprint("(I5)", L);
    text += "\n   16   17\n";
    // The centre lake has no sill, so the values start at lake 2: 22.00 up to 37.00, sixteen
    // fields ten wide.
    for (int m = 2; m <= 17; ++m) text += fmt::sprint("(F10.2)", 20.0f + static_cast<float>(m));
    text += "\n";
    for (int L = 1; L <= 17; ++L) text += "    0.0010    0.0020    5.0000    1.0000\n";
    w.lake_file(text);
    w.allocate();
    GWF1LAK3RPS(w.sim);
    ASSERT_EQ(w.sim.lak.NLKSYS, 1);
    EXPECT_EQ(w.sim.lak.MXSYSLAKES, 17);
    const std::int32_t* lakes = w.sim.IR.ptr(w.sim.lak.loc.SYSLAKES);
    const float* sills = w.sim.RX.ptr(w.sim.lak.loc.SYSSILL);
    // The tables hold the system index first, with 17 rows for 17 lakes, so neighbouring members
    // of system 1 lie 17 elements apart. The sills start one member later, hence m - 2.
    for (int m = 1; m <= 17; ++m) EXPECT_EQ(lakes[(m - 1) * 17], m) << m;
    for (int m = 2; m <= 17; ++m) EXPECT_FLOAT_EQ(sills[(m - 2) * 17], 20.0f + static_cast<float>(m)) << m;
    // Checking the last lake shows that the continued lines were consumed exactly; one line too
    // many or too few would shift the rates that follow.
    EXPECT_FLOAT_EQ(w.lake_value(w.sim.lak.loc.LKRUNOFF, 17), 5.0f);
    EXPECT_FLOAT_EQ(w.lake_value(w.sim.lak.loc.LKWITHDR, 17), 1.0f);
}
