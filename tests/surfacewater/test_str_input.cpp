// Stream package input: item 2 and the reservation, the reaches of a period
// (read, reused, activated from parameters with instances), the tributary
// and diversion tables, and every input that stops the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surfacewater/stream_world.hpp"

namespace {

using namespace stest;

// The reservation follows item 2 and the PARAMETER line: 11 reals and 5
// integers per reach slot, and per segment one real and 2 + NSTRTRIB
// integers. Counts below 0 are taken as 0, so nothing runs backward; with no
// slot at all the period input is not read (the file may end after item 2).
TEST(StreamInput, ItemTwoSetsTheCountsAndTheReservation) {
    struct Case {
        const char* name;
        std::string head;
        int slots, first_parameter_slot, segments, tributaries;
    };
    for (const Case& c : {Case{"WithParameterReaches", "PARAMETER 0 6\n" + item2(4, 3, 2, 1) + period(0), 10, 5, 3, 2},
                          Case{"NegativeCounts", item2(-5, -1, -2), 0, 1, 0, 0}}) {
        SCOPED_TRACE(c.name);
        StreamWorld w(3);
        w.input(slot::STR, StreamWorld::STR, "# comment\n" + c.head);
        GWF1STR6ALP(w.sim);
        const Gwf1Str6& s = w.sim.str;
        EXPECT_EQ(s.NSTRSLOT, c.slots);
        EXPECT_EQ(s.STRPARBEG, c.first_parameter_slot);
        EXPECT_EQ(s.NSTRSEG, c.segments);
        EXPECT_EQ(s.NSTRTRIB, c.tributaries);
        const std::int64_t rx = 11 * c.slots + c.segments;
        const std::int64_t ir = 5 * c.slots + c.segments * c.tributaries + 2 * c.segments;
        EXPECT_EQ(w.sim.RX.used(), rx);
        EXPECT_EQ(w.sim.IR.used(), ir);
        const std::string lst = w.listing();
        EXPECT_NE(lst.find(" STRM -- STREAM PACKAGE, VERSION 6, 6/98 INPUT READ FROM UNIT   20\n # comment\n"),
                  std::string::npos);
        EXPECT_NE(lst.find(fmt::sprint("(1X,'MAXIMUM OF ',I6,' ACTIVE STREAM NODES AT ONE TIME')",
                                       c.first_parameter_slot - 1)),
                  std::string::npos);
        EXPECT_NE(lst.find(fmt::sprint("(1X,'NUMBER OF STREAM TRIBUTARIES IS ',I6)", c.tributaries)),
                  std::string::npos);
        EXPECT_NE(lst.find(fmt::sprint("(1X,I10,' ELEMENTS IN RX ARRAY ARE USED FOR STREAMS')", rx)),
                  std::string::npos);
        EXPECT_NE(lst.find(fmt::sprint("(1X,I10,' ELEMENTS IN IR ARRAY ARE USED FOR STREAMS')", ir)),
                  std::string::npos);
        w.allocate_lists();
        GWF1STR6RPPD(w.sim, 1);
        w.period_start(1);
        EXPECT_EQ(s.NSTRACT, 0);
    }
}

// A period may fill MXACTS slots, not one more; a count below 0 reuses the
// last period's reaches with their flows, whatever the echo flag; the echo
// flag 1 silences the echo of the reaches and tables.
TEST(StreamInput, PeriodsReadAtMostMxactsReachesAndReuseTheLastOnes) {
    StreamWorld w(3);
    const std::vector<Reach> two = {{1, 1, 1, 1, 1, 5.0f, 9.0f, 2.0f, 8.0f, 8.5f},
                                    {1, 1, 2, 1, 2, 0.0f, 9.0f, 2.0f, 8.0f, 8.5f}};
    w.stream_file(item2(2, 1, 1) + period(2) + lines(two) + ints({0}, 5) + period(-1, 1) + period(0, 1) + period(3));
    w.period_start(1);
    ASSERT_EQ(w.sim.str.NSTRACT, 2);
    std::string lst = w.listing();
    EXPECT_NE(lst.find("    LAYER   ROW    COL    SEGMENT   REACH   STREAMFLOW      STREAM    STREAMBED     "
                       "STREAMBED BOT  STREAMBED TOP\n"),
              std::string::npos);
    EXPECT_NE(lst.find("\n       1      1      2        1        2        0.0000E+00   9.000      2.000            "
                       "8.000        8.500    \n"),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find("\n      2 STREAM REACHES\n"), std::string::npos);
    for (int i = 0; i < 3; ++i) w.head(1, 1, 1 + i) = 7.0;
    w.formulate();
    const float leak = w.field(1, 11), out = w.field(2, 9);
    EXPECT_EQ(leak, 2.0f);  // C (stage - bottom) below the streambed
    EXPECT_EQ(out, 1.0f);

    w.period_start(2);  // reused, echo flag 1
    EXPECT_EQ(w.sim.str.NSTRACT, 2);
    EXPECT_EQ(w.field(1, 11), leak);
    EXPECT_EQ(w.field(2, 9), out);
    lst = w.listing();
    EXPECT_NE(lst.find("\n \n REUSING STREAM NODES FROM LAST STRESS PERIOD\n"), std::string::npos);

    w.period_start(3);  // no reaches, nothing echoed but the count
    EXPECT_EQ(w.sim.str.NSTRACT, 0);
    EXPECT_EQ(w.listing().substr(lst.size()), " \n      0 STREAM REACHES\n");

    const std::string shown = w.stops([&] { w.period_start(4); });
    EXPECT_NE(shown.find("\n \n THE NUMBER OF ACTIVE STREAM CELLS (     3) IS GREATER THAN MXACTS(     2)\n"),
              std::string::npos);
    EXPECT_NE(shown.find("-- IN STRESS PERIOD 4 OF THE STR FILE ON UNIT  20"), std::string::npos);
}

// Parameters with instances: each instance owns its block of the parameter
// area in the order defined; an activation copies its block after the last
// active slot with the conductance factor times the parameter's value, from
// the definition again in every period. A count below 0 does not reuse, and
// blocks that together exceed MXACTS stop the run.
TEST(StreamInput, ParameterInstancesAreCopiedToTheActiveSlotsWithTheirValue) {
    StreamWorld w(4);
    auto block = [](float cond0) {
        std::vector<Reach> b;
        for (int r = 1; r <= 3; ++r) b.push_back({1, 1, r, 1, r, r == 1 ? 4.0f : 0.0f, 9.0f, cond0 + r, 8.0f, 8.5f});
        return lines(b);
    };
    const std::string small =
        lines({{1, 1, 4, 1, 1, 1.0f, 9.0f, 7.0f, 8.0f, 8.5f}, {1, 1, 4, 1, 2, 0.0f, 9.0f, 7.0f, 8.0f, 8.5f}});
    w.stream_file("PARAMETER 2 8\n" + item2(4, 1) + "REACHES STR 2.0 3 INSTANCES 2\nEAST\n" + block(10.0f) + "WEST\n" +
                  block(20.0f) + "SMALL STR 1.0 2\n" + small + period(1) + "REACHES WEST\n" + period(1, 1) +
                  "reaches west\n" + period(-1) + period(2) + "REACHES EAST\nSMALL\n");
    const Gwf1Str6& s = w.sim.str;
    EXPECT_EQ(s.STRPARBEG, 5);
    EXPECT_EQ(s.NSTRSLOT, 12);
    // The second instance lies in slots STRPARBEG + 3 to STRPARBEG + 5.
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(w.field(s.STRPARBEG + 2 + r, 3), 20.0f + r);

    for (int pernum = 1; pernum <= 2; ++pernum) {
        w.period_start(pernum);
        ASSERT_EQ(s.NSTRACT, 3);
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(w.field(r, 3), 2.0f * (20.0f + r));
            EXPECT_EQ(w.field(s.STRPARBEG + 2 + r, 3), 20.0f + r);  // the definition is left as read
            EXPECT_EQ(w.number(r, 3), r);
            EXPECT_EQ(w.number(r, 5), r);
        }
    }
    const std::string before = w.listing();
    w.period_start(3);
    EXPECT_EQ(s.NSTRACT, 0);
    EXPECT_EQ(w.listing().find("REUSING", before.size()), std::string::npos);

    const std::string shown = w.stops([&] { w.period_start(4); });
    EXPECT_NE(shown.find("THE NUMBER OF ACTIVE STREAM CELLS (     5) IS GREATER THAN MXACTS(     4)"),
              std::string::npos);
}

// More than ten tributaries take a second line per segment; each number
// counts, so a segment named twice adds its outflow twice.
TEST(StreamInput, TwelveTributariesTakeTwoLinesPerSegment) {
    StreamWorld w(2);
    w.IBOUND(1, 1, 1) = w.IBOUND(1, 1, 2) = 0;
    const std::vector<Reach> reaches = {{1, 1, 1, 1, 1, 3.0f, 9.0f, 1.0f, 8.0f, 8.5f},
                                        {1, 1, 2, 2, 1, -1.0f, 9.0f, 1.0f, 8.0f, 8.5f}};
    std::vector<int> none(10, 0), first(10, 0);
    first[0] = 1;
    w.stream_file(item2(2, 2, 12) + period(2) + lines(reaches) + ints(none, 5) + ints({0, 0}, 5) + ints(first, 5) +
                  ints({-3, 1}, 5));
    w.period_start(1);
    const std::int32_t* TRIB = w.sim.IR.ptr(w.sim.str.STRTRIBSEG);
    EXPECT_EQ(TRIB[0 * 2 + 1], 1);    // segment 2, entry 1
    EXPECT_EQ(TRIB[10 * 2 + 1], -3);  // entry 11
    EXPECT_EQ(TRIB[11 * 2 + 1], 1);   // entry 12
    w.formulate();
    EXPECT_EQ(w.field(2, 10), 6.0f);
}

// Input that stops the run: the messages of the stream package, and the
// values the routing cannot use, each named with the line it stands on.
TEST(StreamInput, UnusableInputStopsNamingTheItemAndTheLine) {
    const Reach first{1, 1, 1, 1, 1, 5.0f, 9.0f, 2.0f, 8.0f, 8.5f};
    const Reach second{1, 1, 2, 2, 1, -1.0f, 9.0f, 2.0f, 8.0f, 8.5f};
    const std::string two = period(2) + lines({first, second});
    auto with = [](Reach r, int Reach::*field, int v) {
        r.*field = v;
        return r;
    };
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"SegmentOutsideTheSegments",
         item2(2, 1) + period(1) + line(with(first, &Reach::seg, 2)),
         {"SEGMENT 2 ON REACH LINE 1 IS OUTSIDE 1 TO NSTRSEG (1)", "LINE:     1    1    1    2    1",
          "-- IN STRESS PERIOD 1 OF THE STR FILE ON UNIT  20"}},
        {"SegmentZero",
         item2(2, 2) + period(2) + line(first) + line(with(second, &Reach::seg, 0)),
         {"SEGMENT 0 ON REACH LINE 2 IS OUTSIDE 1 TO NSTRSEG (2)"}},
        {"TributaryAboveTheSegments",
         item2(2, 2, 1) + two + ints({0}, 5) + ints({3}, 5),
         {"SEGMENT 3 ON TRIBUTARY LINE 1 OF SEGMENT 2 IS ABOVE NSTRSEG (2)", "LINE:     3"}},
        {"DiversionAboveTheSegments",
         item2(2, 2, 0, 1) + two + ints({0}, 10) + ints({5}, 10),
         {"SEGMENT 5 ON DIVERSION LINE OF SEGMENT 2 IS ABOVE NSTRSEG (2)"}},
        {"FirstReachOfAnotherSegment",
         item2(2, 2) + period(2) + lines({second, first}),
         {"THE FIRST ACTIVE STREAM REACH (LAYER   1, ROW     1, COLUMN     2) IS REACH     1 OF SEGMENT     2:",
          "THE ACTIVE REACHES MUST BEGIN WITH REACH 1 OF SEGMENT 1"}},
        {"FirstSlotALaterReach",
         item2(2, 1) + period(1) + line(with(first, &Reach::reach, 2)),
         {"IS REACH     2 OF SEGMENT     1:"}},
        {"ZeroWidth",
         item2(1, 1, 0, 0, 1) + period(1) + line(first) + "       0.0     0.001      0.03\n",
         {"ON WIDTH LINE 1 THE WIDTH AND THE SLOPE MUST BE ABOVE 0 AND THE ROUGHNESS AT LEAST 0",
          "LINE:        0.0     0.001      0.03"}},
        {"NegativeSlope",
         item2(1, 1, 0, 0, 1) + period(1) + line(first) + "       5.0    -0.001      0.03\n",
         {"ON WIDTH LINE 1 THE WIDTH AND THE SLOPE MUST BE ABOVE 0"}},
        {"NegativeRoughness",
         item2(1, 1, 0, 0, 1) + period(1) + line(first) + "       5.0     0.001     -0.03\n",
         {"ON WIDTH LINE 1 THE WIDTH AND THE SLOPE MUST BE ABOVE 0"}},
        {"ManningConstantZero",
         item2(1, 1, 0, 0, 1, 0.0f),
         {"THE CONSTANT OF THE MANNING FORMULA (COLUMNS 51-60 OF ITEM 2 OF THE STR FILE ON UNIT  20",
          "MUST BE ABOVE 0 WHEN STAGES ARE COMPUTED"}},
        {"UnreadableReachLine",
         item2(2, 2) + period(2) + line(first) + "    1    1    x    2    1\n",
         {"ERROR READING REACH LINE 2 OF THE STR FILE ON UNIT  20", "    1    1    x    2    1",
          "-- IN STRESS PERIOD 1 OF THE STR FILE ON UNIT  20"}},
        {"MissingReachLine",
         item2(2, 2) + period(2) + line(first),
         {"END OF FILE ON UNIT   20", "WHILE READING REACH LINE 2 OF THE STR FILE"}},
        {"UnreadableItemTwo", "         1         1       one\n", {"ERROR READING ITEM 2 OF THE STR FILE ON UNIT  20"}},
        {"LayerOutsideTheGrid",
         item2(1, 1) + period(1) + line(with(first, &Reach::K, 2)),
         {"\n Layer number in list is outside of the grid\n"}},
        {"ColumnOutsideTheGrid",
         item2(1, 1) + period(1) + line(with(first, &Reach::J, 4)),
         {"\n Column number in list is outside of the grid\n"}},
        {"BudgetUnitNotOpened",
         item2(1, 1, 0, 0, 0, 1.0f, 0, 77),
         {"CELL-BY-CELL BUDGET UNIT 77 GIVEN IN THE FILE ON UNIT 20", "IS NOT OPENED BY THE NAME FILE"}},
        {"BudgetUnitAText",
         item2(1, 1, 0, 0, 0, 1.0f, btest::BoundaryWorld::TXT),
         {"IS NOT A FILE OF TYPE DATA(BINARY) IN THE NAME FILE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWorld w(3);
        const std::string shown = w.stops([&] {
            w.stream_file(c.file);
            w.period_start(1);
        });
        for (const std::string& s : c.shown) EXPECT_NE(shown.find(s), std::string::npos) << s << "\n" << shown;
    }
}

}  // namespace
