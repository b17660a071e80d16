// The gage list read from the GAGE file and printed in the listing, the
// package turning itself off, bad gage lines; and the lists of the stream
// segments that end in and draw from each lake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "surfacewater/gwf1gag5.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1sfr1.hpp"
#include "surfacewater/sfr_world.hpp"

namespace {

using namespace vld;

// A world whose gage file is read through the define, allocate and
// read-and-prepare phases; streamflow routing and lakes count as on when
// their flags say so (their units are set, nothing of them is read).
struct GageWorld : btest::BoundaryWorld {
    static constexpr int IN = 31;
    GageWorld() : BoundaryWorld(2, 2, 1) { sim.FREEFLG = 1; }
    void load(const std::string& text, bool sfr = true, bool lake = true) {
        sim.TYPEUNIT[slot::SFR] = sfr ? 90 : 0;
        sim.TYPEUNIT[slot::LAK] = lake ? 91 : 0;
        input(slot::GAGE, IN, text);
        GWF1GAG5DF(sim);
        GWF1GAG5ALP(sim);
        allocate_lists();
        if (sim.gag.NUMGAGE > 0 && sim.TYPEUNIT[slot::GAGE] > 0) GWF1GAG5RPP(sim);
    }
    std::vector<int> gage(int n) {
        const std::int32_t* p = sim.IR.ptr(sim.gag.loc.GAGELIST) + GAGE_FIELDS * (n - 1);
        return {p[0], p[1], p[2], p[3]};
    }
    // The listing from the count of gages on.
    std::string gage_listing() {
        const std::string l = listing();
        const std::size_t at = l.find(" GAGING STATION");
        return at == std::string::npos ? l : l.substr(l.rfind("\n\n\n\n", at));
    }
};

}  // namespace

// The listing of the gages in both forms of the count; a lake gage with a
// positive unit ignores a third value and has output type 0, one with a
// negative unit takes its output type from the next line when its own has
// none, and the next gage is read from the line after.
TEST(GageInput, ListsStreamAndLakeGages) {
    GageWorld w;
    w.load("4\n1 1 41 0\n-1 41 3\n-2 -41\n2\n3 2 41 4\n");
    EXPECT_EQ(w.gage(1), (std::vector<int>{1, 1, 41, 0}));
    EXPECT_EQ(w.gage(2), (std::vector<int>{-1, 0, 41, 0}));
    EXPECT_EQ(w.gage(3), (std::vector<int>{-2, 0, -41, 2}));
    EXPECT_EQ(w.gage(4), (std::vector<int>{3, 2, 41, 4}));
    EXPECT_EQ(w.gage_listing(),
              "\n\n\n\n   4 GAGING STATIONS WERE SPECIFIED.\n"
              "     (Lakes are identified by a negative value of the Lake Number)\n"
              "     RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILES REPRESENTED BY FOLLOWING UNIT NUMBERS:\n\n"
              " Stream Gages:\n"
              "  GAGE #   SEGMENT   REACH   UNIT   OUTTYPE\n"
              "       1       1       1      41       0\n"
              "       4       3       2      41       4\n"
              " Lake Gages:\n"
              "  GAGE #    LAKE     UNIT   OUTTYPE\n"
              "       2      -1      41\n"
              "       3      -2     -41       2\n"
              "\n\n\n\n");

    GageWorld one;
    one.load("1\n-1 41\n");
    EXPECT_EQ(one.gage_listing(),
              "\n\n\n\n   1 GAGING STATION WAS SPECIFIED.\n"
              "     (Lakes are identified by a negative value of the Lake Number)\n"
              "     RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILE REPRESENTED BY FOLLOWING UNIT NUMBER:\n"
              " Lake Gages:\n"
              "  GAGE #    LAKE     UNIT   OUTTYPE\n"
              "       1      -1      41\n"
              "\n\n\n\n");
}

// Without streamflow routing and lakes, or without gages, the package turns
// itself off; otherwise it reserves its list and places for the arrays of
// the package that is absent.
TEST(GageInput, TurnsItselfOffOrReservesItsList) {
    {
        GageWorld w;
        w.load("2\n1 1 41 0\n-1 41\n", false, false);
        EXPECT_EQ(w.sim.TYPEUNIT[slot::GAGE], 0);
        EXPECT_EQ(w.sim.gag.NUMGAGE, 0);
        EXPECT_NE(w.listing().find(" GAGE PACKAGE ACTIVE EVEN THOUGH SFR AND LAK3 PACKAGES ARE INACTIVE: GAGE "
                                   "PACKAGE IS BEING TURNED OFF\n"),
                  std::string::npos);
    }
    {
        GageWorld w;
        w.load("0\n");
        EXPECT_EQ(w.sim.TYPEUNIT[slot::GAGE], 0);
        EXPECT_NE(w.listing().find("  NUMGAGE=0, SO GAGE IS BEING TURNED OFF\n"), std::string::npos);
    }
    struct Case {
        bool sfr, lake;
        const char* counts;
    };
    for (const Case c : {Case{true, true,
                              "          0 ELEMENTS IN RX ARRAY ARE USED BY GAGE\n"
                              "          8 ELEMENTS IN IR ARRAY ARE USED BY GAGE\n"},
                         Case{false, true,
                              "          0 ELEMENTS IN RX ARRAY ARE USED BY GAGE\n"
                              "         15 ELEMENTS IN IR ARRAY ARE USED BY GAGE\n"},
                         Case{true, false,
                              "          3 ELEMENTS IN RX ARRAY ARE USED BY GAGE\n"
                              "          8 ELEMENTS IN IR ARRAY ARE USED BY GAGE\n"}}) {
        SCOPED_TRACE(c.counts);
        GageWorld w;
        w.load("2\n1 1 41 0\n-1 41\n", c.sfr, c.lake);
        EXPECT_EQ(w.sim.TYPEUNIT[slot::GAGE], GageWorld::IN);
        EXPECT_NE(w.listing().find(c.counts), std::string::npos);
    }
}

// A bad gage file stops the run, the listing naming the file, the gage and
// the line; every gage's unit must be a text file the name file opened for
// output (the listing's unit, 12, is one; 40 is binary; 31 the gage file).
TEST(GageInput, BadGageLinesStop) {
    struct Case {
        const char* text;
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases = {
        {"2\n1 1 41 0\n0 41\n",
         {"\n*** ERROR *** Expected non-zero value for segment no.\n                         EXECUTION STOPPING\n"}},
        {"x\n", {"ERROR READING LINE 1 (NUMGAGE) OF THE GAGE FILE ON UNIT  31 (", " LINE: x\n"}},
        {"2\n1 1 41 0\n1 x 41 0\n",
         {"ERROR READING THE LINE OF GAGE 2 OF THE GAGE FILE ON UNIT  31 (", "pkg31.txt", " LINE: 1 x 41 0\n"}},
        {"3\n1 1 41 0\n-1 41\n", {"ERROR READING THE LINE OF GAGE 3 OF THE GAGE FILE", "END OF FILE"}},
        {"1\n1 1 0 0\n", {"STREAM GAGE 1 NAMES UNIT 0; THE UNIT OF A STREAM GAGE MUST BE POSITIVE"}},
        {"1\n1 1 -41 0\n", {"STREAM GAGE 1 NAMES UNIT -41; THE UNIT OF A STREAM GAGE MUST BE POSITIVE"}},
        {"2\n-1 41\n-1 77\n", {"UNIT 77 OF GAGE 2 IS NOT OPENED BY THE NAME FILE"}},
        {"1\n-1 -40 1\n", {"UNIT 40 OF GAGE 1 IS NOT A FORMATTED OUTPUT FILE OF THE NAME FILE"}},
        {"1\n2 1 31 0\n", {"UNIT 31 OF GAGE 1 IS NOT A FORMATTED OUTPUT FILE OF THE NAME FILE"}},
        // A lake line that holds only the lake number.
        {"1\n-1\n-41 2 3\n",
         {"GAGE 1: ITS LAKE NUMBER AND UNIT ARE NOT ON ONE LINE", "-- IN THE GAGE FILE ON UNIT  31 ("}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GageWorld w;
        const std::string listing = w.stops([&] { w.load(c.text); });
        for (const char* e : c.expected) EXPECT_NE(listing.find(e), std::string::npos) << e << "\n" << listing;
    }
    GageWorld w;
    w.load("1\n-1 12\n");
    EXPECT_EQ(w.gage(1), (std::vector<int>{-1, 0, 12, 0}));
}

// --- the stream segments of each lake -------------------------------------------------

namespace {

// Streamflow routing with one reach per segment and four lakes over a grid
// of COLS x 2 cells, read through the allocate phases of both packages and
// the period input of streamflow routing. Each segment is "SEGDEST, upstream segment".
struct LakeStreamWorld : stest::SfrWorld {
    static constexpr int LAK = 20;
    LakeStreamWorld(int cols, int lakes, const std::vector<std::string>& links) : SfrWorld(cols, 2) {
        sim.SIMCLASS = 1;
        std::string text = stest::item1(static_cast<int>(links.size()), static_cast<int>(links.size()));
        for (std::size_t s = 1; s <= links.size(); ++s)
            text += "1 " + std::to_string((s - 1) % 2 + 1) + " " + std::to_string((s - 1) / 2 % cols + 1) + " " +
                    std::to_string(s) + " 1 10.0\n";
        text += std::to_string(links.size()) + " 0 0\n";
        for (std::size_t s = 1; s <= links.size(); ++s)
            text +=
                std::to_string(s) + " 0 " + links[s - 1] + " 1.0 0 0 0\n1.0 1.0 10.0 5.0 1.0\n1.0 1.0 9.0 5.0 1.0\n";
        input(slot::SFR, IN, text);
        input(slot::LAK, LAK, std::to_string(lakes) + " 0\n0.5\n");
        GWF1SFR1DF(sim);
        GWF1LAK3DF(sim);
        GWF1GAG5DF(sim);
        GWF1SFR1ALP(sim);
        GWF1LAK3ALP(sim);
        allocate_lists();
        GWF1SFR1RPP(sim, 1);
        period();
    }
    std::vector<int> row(std::int32_t loc, int L) {
        std::vector<int> r;
        const int NL = sim.lak.NLAKES;
        for (int i = 1; i <= sim.sfr.NSS; ++i) r.push_back(sim.IR.ptr(loc)[(L - 1) + (i - 1) * NL]);
        return r;
    }
};

}  // namespace

// Segments 2 and 5 end in lake 1, segment 3 draws from it, segment 6 draws
// from lake 2 and ends in lake 3; lake 4 has none. The lists are rebuilt
// from nothing each period; eight cells hold the counts of four lakes.
TEST(LakeStreams, ListsTheSegmentsOfEachLake) {
    LakeStreamWorld w(4, 4, {"0 0", "-1 0", "0 -1", "0 0", "-1 0", "-3 -2"});
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        const std::size_t before = w.listing().size();
        GWF1LAK3SFR1RPS(w.sim);
        const Gwf1Lak3::Locations& l = w.sim.lak.loc;
        EXPECT_EQ(w.row(l.LKINSEG, 1), (std::vector<int>{2, 5, 0, 0, 0, 0}));
        EXPECT_EQ(w.row(l.LKINSEG, 2), (std::vector<int>(6, 0)));
        EXPECT_EQ(w.row(l.LKINSEG, 3), (std::vector<int>{6, 0, 0, 0, 0, 0}));
        EXPECT_EQ(w.row(l.LKOUTSEG, 1), (std::vector<int>{3, 0, 0, 0, 0, 0}));
        EXPECT_EQ(w.row(l.LKOUTSEG, 2), (std::vector<int>{6, 0, 0, 0, 0, 0}));
        EXPECT_EQ(w.row(l.LKOUTSEG, 4), (std::vector<int>(6, 0)));
        EXPECT_EQ(w.sim.lak.MXLKINSEG, 2);
        EXPECT_EQ(w.sim.lak.MXLKOUTSEG, 1);
        EXPECT_EQ(w.listing().substr(before),
                  "      LAKE     INFLOWING STREAM SEGMENT\n"
                  "         1                  2    5\n"
                  "         3                  6\n"
                  "\n MAXIMUM NUMBER OF STREAMS INFLOWING TO A LAKE IS    2\n\n"
                  "      LAKE     OUTFLOWING STREAM SEGMENT\n"
                  "         1                  3\n"
                  "         2                  6\n"
                  "\n MAXIMUM NUMBER OF STREAMS OUTFLOWING FROM A LAKE IS    1\n\n");
    }
}

// A hundred segments to a line; the line after goes on under them.
TEST(LakeStreams, ListsMoreThanAHundredSegmentsOnFurtherLines) {
    LakeStreamWorld w(51, 1, std::vector<std::string>(101, "-1 0"));
    const std::size_t before = w.listing().size();
    GWF1LAK3SFR1RPS(w.sim);
    EXPECT_EQ(w.sim.lak.MXLKINSEG, 101);
    std::string first = "         1              ";
    for (int s = 1; s <= 100; ++s) first += (s < 10 ? "    " : s < 100 ? "   " : "  ") + std::to_string(s);
    EXPECT_EQ(w.listing().substr(before).find("      LAKE     INFLOWING STREAM SEGMENT\n" + first + "\n" +
                                              std::string(24, ' ') + "  101\n\n"),
              0u);
}

// The counts of the lakes' segments need two cells of the grid per lake.
TEST(LakeStreams, MoreLakesThanHalfTheCellsStop) {
    LakeStreamWorld two(2, 2, {"-2 -1"});
    GWF1LAK3SFR1RPS(two.sim);
    EXPECT_EQ(two.sim.lak.MXLKINSEG, 1);
    LakeStreamWorld three(2, 3, {"-2 -1"});
    EXPECT_NE(three.stops([&] { GWF1LAK3SFR1RPS(three.sim); })
                  .find(" ***NLAKES too large for BUFF in Subroutine GWF1LAK3SFR1RPS***  STOP EXECUTION\n"),
              std::string::npos);
}
