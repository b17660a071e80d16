// The SFR file: item 1 and the reservation, the reach lines and their
// cells, the segment entries of each stress period with their checks, the
// classification and the printed segment data, the reach properties, the
// parameters with their instances, and the check against the sensitivity
// process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/services.hpp"
#include "surfacewater/sfr_world.hpp"

using namespace vld;
using stest::item1;
using stest::SfrWorld;

namespace {

// Reach lines: n reaches of segment 1 in row 1, one per column.
std::string reaches_of_one_segment(int n) {
    // Each line holds layer, row, column, segment, reach number and length. Reach l sits in column
    // l, so the grid needs at least n columns; n = 2 gives "1 1 1 1 1 100.0" and "1 1 2 1 2
    // 100.0".
    std::string s;
    for (int l = 1; l <= n; ++l) s += "1 1 " + std::to_string(l) + " 1 " + std::to_string(l) + " 100.0\n";
    return s;
}

// A specified-depth segment entry (items 6a to 6c).
std::string icalc0_entry(int nseg, int segdest = 0, double flow = 10.0) {
    // The first line gives segment, ICALC 0, outflow segment, upstream segment 0, the flow, and
    // zeros for runoff, ET and precipitation. The next two give conductivity, thickness, bed top,
    // width and depth at the upper and lower ends, so the bed falls from 10 to 9 while the other
    // properties stay constant along the segment.
    return std::to_string(nseg) + " 0 " + std::to_string(segdest) + " 0 " + std::to_string(flow) +
           " 0 0 0\n1.0 1.0 10.0 5.0 1.0\n1.0 1.0 9.0 5.0 1.0\n";
}

// What the run wrote from position `from` of the listing on.
std::string since(SfrWorld& w, std::size_t from) { return w.listing().substr(from); }

}  // namespace

// With 10 reaches and 3 segments the package takes 804 elements of RX and
// 71 of IR, in the order of its tables; with the lake package on, the three
// lake-link arrays of NSS elements take the place of the eight one-element
// lake placeholders.
TEST(SfrInput, ReservationAndItsCounts) {
    for (bool lake : {false, true}) {
        SCOPED_TRACE(lake ? "with lakes" : "without lakes");
        SfrWorld w(10, 1);
        // A nonzero unit in the lake slot is what marks the lake package as on. It must be set
        // before the reservation, whose layout depends on it.
        if (lake) w.sim.TYPEUNIT[slot::LAK] = 90;
        w.input(slot::SFR, SfrWorld::IN, item1(10, 3));
        GWF1SFR1DF(w.sim);
        GWF1SFR1ALP(w.sim);
        const std::string text = w.listing();
        // The two totals differ by one element: three links of three segments take 9 elements
        // where the placeholders take 8.
        EXPECT_NE(text.find(lake ? "       805 ELEMENTS IN RX ARRAY ARE USED BY SFR\n"
                                 : "       804 ELEMENTS IN RX ARRAY ARE USED BY SFR\n"),
                  std::string::npos);
        EXPECT_NE(text.find("        71 ELEMENTS IN IR ARRAY ARE USED BY SFR\n"), std::string::npos);
        // The locations count from 1, and each gap is the size of the table before it. For 10
        // reaches, SEGDATA at 181 leaves 18 values a reach; for 3 segments, SEGQOUT at 232 leaves
        // 17 values a segment, and RATETAB at 286 leaves the 16 cross-section numbers of each.
        const Gwf1Sfr1::Locations& L = w.sim.sfr.loc;
        EXPECT_EQ(L.RCHDATA, 1);
        EXPECT_EQ(L.SEGDATA, 181);
        EXPECT_EQ(L.SEGQOUT, 232);
        EXPECT_EQ(L.SEGQDIV, 235);
        EXPECT_EQ(L.SECTPTS, 238);
        EXPECT_EQ(L.RATETAB, 286);
        // IR counts from 1 on its own. RCHLOC takes 5 values a reach (1 to 50), SEGCODE 3 a
        // segment (51 to 59), SEGNDEF and SEGDEST one each, and DIVLINK two, which ends at 66 + 6
        // - 1 = 71, the total in the listing.
        EXPECT_EQ(L.RCHLOC, 1);
        EXPECT_EQ(L.SEGCODE, 51);
        EXPECT_EQ(L.SEGNDEF, 60);
        EXPECT_EQ(L.SEGDEST, 63);
        EXPECT_EQ(L.DIVLINK, 66);
        // The links follow the rating tables, which end at 286 + 3 x 150 - 1 = 735: three columns
        // of 50 points for each segment. Here each link array holds one value per segment, hence
        // the steps of 3.
        if (lake) {
            EXPECT_EQ(L.LAKQIN, 736);
            EXPECT_EQ(L.LAKQOUT, 739);
            EXPECT_EQ(L.LAKQDRV, 742);
        } else {
            // Without lakes the links shrink to one element each and sit among the placeholders at
            // 736 to 743. Their order differs from the layout with lakes: LAKQDRV comes before
            // LAKQOUT here and after it there, so code must go by the named location and not by an
            // offset from LAKQIN.
            const Gwf1Sfr1::LakeArrays& k = w.sim.sfr.lake;
            EXPECT_EQ(k.LKVOLUME, 736);
            EXPECT_EQ(k.LKSTGPREV, 739);
            EXPECT_EQ(L.LAKQIN, 740);
            EXPECT_EQ(L.LAKQDRV, 741);
            EXPECT_EQ(L.LAKQOUT, 742);
            EXPECT_EQ(k.LKSTAGE, 743);
        }
        // Everything behind the lake block moves by the one element in which the two layouts
        // differ.
        EXPECT_EQ(L.RCHFLOW, lake ? 756 : 755);
        // The dimensions follow NSTRM and NSS of item 1 when both are positive.
        EXPECT_EQ(w.sim.sfr.NRCHDIM, 10);
        EXPECT_EQ(w.sim.sfr.NSSDIM, 3);
    }
}

// Item 1 as the listing shows it: the banner and the settings.
TEST(SfrInput, ItemOneListing) {
    SfrWorld w(10, 1);
    // The comment line in front of item 1 must be skipped as data yet echoed in the listing, where
    // it appears with a leading blank. The arguments after NSS are the Manning constant, the depth
    // tolerance, the unit for the leakage flows and the unit for the streamflow-out table.
    w.input(slot::SFR, SfrWorld::IN, "# a stream\n" + item1(10, 3, 1.486, 1e-4, SfrWorld::CBC, SfrWorld::TXT));
    GWF1SFR1DF(w.sim);
    GWF1SFR1ALP(w.sim);
    // The whole listing is compared, not a part of it, so an added, lost or moved line fails the
    // test, as does a changed blank or number format. The tolerance 1e-4 must print as 0.10E-03
    // and the constant 1.486 as 0.1486E+01.
    EXPECT_EQ(w.listing(),
              "\n"
              "SFR1 -- STREAMFLOW ROUTING PACKAGE, VERSION 1, 8/15/2003\n"
              "         INPUT READ FROM UNIT  30\n"
              " # a stream\n"
              "\n"
              "NUMBER OF STREAM NODES IS     10\n"
              "\n"
              "NUMBER OF STREAM SEGMENTS IS      3\n"
              "\n"
              "NUMBER OF STREAM PARAMETERS IS    0\n"
              "\n"
              "NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS      0\n"
              "\n"
              "MAXIMUM DIFFERENCE IN STREAM HEAD BETWEEN ITERATONS IS   0.10E-03\n"
              "\n"
              "CONSTANT FOR MANNINGS EQUATION IS  0.1486E+01\n"
              "\n"
              "\n"
              "\n"
              "FLOW TO AND FROM GROUND WATER FOR EACH STREAM REACH WILL BE SAVED ON UNIT   40\n"
              "STREAMFLOW OUT OF EACH REACH WILL BE SAVED ON UNIT   41\n"
              "        804 ELEMENTS IN RX ARRAY ARE USED BY SFR\n"
              "         71 ELEMENTS IN IR ARRAY ARE USED BY SFR\n");
}

// The streamflow-out table goes to a formatted file the name file opened
// for writing, nowhere else.
TEST(SfrInput, StreamflowOutUnitMustBeAFormattedOutputFile) {
    // Unit 77 is not opened by the name file at all, while CBC is opened but is not a formatted
    // output file. The two must be told apart by their messages.
    for (int unit : {77, SfrWorld::CBC}) {
        SfrWorld w(10, 1);
        w.input(slot::SFR, SfrWorld::IN, item1(10, 3, 1.0, 1e-6, 0, unit));
        GWF1SFR1DF(w.sim);
        // GWF1SFR1DF runs outside stops(), because the unit is expected to be refused by
        // GWF1SFR1ALP, where item 1 is read.
        const std::string text = w.stops([&] { GWF1SFR1ALP(w.sim); });
        EXPECT_NE(text.find("*** ERROR *** STREAMFLOW-OUT UNIT " + std::to_string(unit) + " OF ITEM 1 IS NOT " +
                            (unit == 77 ? "OPENED BY THE NAME FILE" : "A FORMATTED OUTPUT FILE OF THE NAME FILE")),
                  std::string::npos)
            << text;
    }
}

// No reaches, no segments, or parameters without segment rows for them:
// the package switches itself off and reserves nothing. Parameter rows
// asked for without parameters count as none.
TEST(SfrInput, ItemOneCanSwitchThePackageOff) {
    struct Case {
        std::string line, message;
    };
    // The third case asks for 2 parameters and 0 segment rows to hold them, and must give its own
    // message although NSTRM and NSS are both positive.
    const Case cases[] = {
        {item1(0, 3), "NO STREAM REACHES (NSTRM) AND/OR SEGMENTS (NSS)--\n SFR PACKAGE BEING TURNED OFF\n"},
        {item1(10, 0), "NO STREAM REACHES (NSTRM) AND/OR SEGMENTS (NSS)--\n SFR PACKAGE BEING TURNED OFF\n"},
        {item1(10, 3, 1.0, 1e-6, 0, 0, 2, 0),
         "NO STREAM SEGMENTS DEFINED BY PARAMETERS--NSFRPAR GT ZERO AND NPARSEG LE ZERO\n"
         " SFR PACKAGE BEING TURNED OFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SfrWorld w(10, 1);
        w.input(slot::SFR, SfrWorld::IN, c.line);
        GWF1SFR1DF(w.sim);
        // This call has to return normally: switching off is no error, and the run goes on without
        // streams.
        GWF1SFR1ALP(w.sim);
        EXPECT_NE(w.listing().find(c.message), std::string::npos);
        // A unit of 0 is how the rest of the program sees that the package is off, and the zero
        // counts leave nothing for a loop over reaches or segments to visit. This matters for the
        // cases in which one of the two counts was read as positive.
        EXPECT_EQ(w.sim.TYPEUNIT[slot::SFR], 0);
        EXPECT_EQ(w.sim.sfr.NSTRM, 0);
        EXPECT_EQ(w.sim.sfr.NSS, 0);
        // Nothing may be taken from the shared arrays, since a package that is off would otherwise
        // shift the locations of whatever is reserved after it.
        EXPECT_EQ(w.sim.RX.used(), 0);
        EXPECT_EQ(w.sim.IR.used(), 0);
        // The dimension stays at 1 although NSS is 0, so arrays dimensioned by it never have a
        // zero extent.
        EXPECT_EQ(w.sim.sfr.NSSDIM, 1);
    }
    SfrWorld w(10, 1);
    // The last two arguments ask for 0 parameters but 5 parameter rows. The 5 must be dropped, in
    // the listing as well as in the count of segment rows.
    w.input(slot::SFR, SfrWorld::IN, item1(10, 3, 1.0, 1e-6, 0, 0, 0, 5));
    GWF1SFR1DF(w.sim);
    GWF1SFR1ALP(w.sim);
    EXPECT_NE(w.listing().find("NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS      0\n"), std::string::npos);
    // NSEGALL is the number of rows in the segment tables, NSS plus the parameter rows: 3 + 0
    // here, where keeping the stray 5 would give 8.
    EXPECT_EQ(w.sim.sfr.NSEGALL, 3);
}

// Reach lines of segments 1, 1, 2, 3, 3, 3 (reach numbers 1, 2, 1, 1, 2, 3)
// are accepted, the last segment being NSS itself; each segment's length is
// the sum of its reach lengths, and the lines are echoed on the global file.
TEST(SfrInput, ReachLinesInSegmentOrder) {
    SfrWorld w(6, 1);
    // Columns 1 to 6 hold one reach each. The third line carries trailing words after its six
    // values, which must be ignored and must not be taken as the start of the next reach line.
    w.load(item1(6, 3) +
           "1 1 1 1 1 10.0\n1 1 2 1 2 20.0\n1 1 3 2 1 30.0 extra values are ignored\n"
           "1 1 4 3 1 40.0\n1 1 5 3 2 50.0\n1 1 6 3 3 60.0\n");
    const SfrTables t = w.tables();
    // Segment 1 sums 10 + 20, segment 2 has its one reach of 30, and segment 3 sums 40 + 50 + 60.
    // The lengths matter later, because reach properties are interpolated over the segment length.
    EXPECT_EQ(t.seg(segdata::LENGTH, 1), 30.0f);
    EXPECT_EQ(t.seg(segdata::LENGTH, 2), 30.0f);
    EXPECT_EQ(t.seg(segdata::LENGTH, 3), 150.0f);
    EXPECT_EQ(t.rloc(rchloc::SEGMENT, 6), 3);
    EXPECT_EQ(t.rloc(rchloc::REACH, 6), 3);
    EXPECT_NE(w.listing().find("\n\n   STREAM NETWORK DESCRIPTION: \n\n"
                               "   LAYER    ROW    COL   SEGMENT   REACH     LENGTH\n"
                               "                          NUMBER   NUMBER    IN CELL\n"
                               "   --------------------------------------------------\n"
                               "       1      1      1       1        1     0.100E+02\n"),
              std::string::npos);
    // The blank lines after the last reach close the table, so this match also shows that reach 6
    // is the last row printed.
    EXPECT_NE(w.listing().find("       1      1      6       3        3     0.600E+02\n\n\n"), std::string::npos);
}

// Reach lines the package refuses, each with its message.
TEST(SfrInput, ReachLineErrors) {
    struct Case {
        const char* what;
        std::string lines;
        std::string message;
    };
    // In all cases but the one with segment 0, the first reach line is valid and the fault lies in
    // the second or in its absence. A line that is missing and one that cannot be read give the
    // same message, which names the reach being read.
    const Case cases[] = {
        {"a segment skipped", "1 1 1 1 1 10.0\n1 1 2 3 1 10.0\n", "SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS\n"},
        {"a segment starting with reach 2", "1 1 1 1 1 10.0\n1 1 2 2 2 10.0\n",
         "EACH SEGMENT MUST START WITH REACH 1, AND\nREACHES MUST BE NUMBERED CONSECUTIVELY\n"},
        {"segment 0", "1 1 1 0 1 10.0\n1 1 2 1 1 10.0\n", "SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS\n"},
        {"a segment above NSS", "1 1 1 1 1 10.0\n1 1 2 4 1 10.0\n",
         "SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS\n"},
        {"a cell outside the grid", "1 1 1 1 1 10.0\n1 2 1 1 2 10.0\n",
         "*** ERROR *** REACH LINE 2 OF ITEM 2 NAMES LAYER 1, ROW 2, COLUMN 1, OUTSIDE THE GRID OF 1 LAYERS, 1 "
         "ROWS AND 2 COLUMNS\n -- IN THE SFR FILE ON UNIT  30"},
        {"a word that is not a number", "1 1 1 1 1 10.0\n1 1 x 1 2 10.0\n",
         "ERROR READING ITEM 2 (REACH 2) OF THE SFR FILE ON UNIT  30"},
        {"a reach line missing", "1 1 1 1 1 10.0\n", "ERROR READING ITEM 2 (REACH 2) OF THE SFR FILE ON UNIT  30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SfrWorld w(2, 1);
        // Item 1 announces two reaches and three segments on a grid of two columns. Segment 4 is
        // therefore above NSS, and row 2 lies outside the single row.
        const std::string text = w.stops([&] { w.load(item1(2, 3) + c.lines); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

// Reaches in inactive cells are counted, with the first one named; reaches
// in specified-head cells are each named, and not counted.
TEST(SfrInput, ReachesInInactiveAndSpecifiedHeadCells) {
    SfrWorld w(4, 1);
    // Columns 2 and 4 are inactive and column 3 has a specified head, so the expected total is 2
    // and the warning about the first occurrence must name reach 2. IBOUND is set before load(),
    // as the cells are checked while the reach lines are read.
    w.IBOUND(1, 1, 2) = 0;
    w.IBOUND(1, 1, 3) = -1;
    w.IBOUND(1, 1, 4) = 0;
    w.load(item1(4, 1) + reaches_of_one_segment(4));
    const std::string text = w.listing();
    EXPECT_NE(
        text.find("\n*** WARNING *** FIRST OCCURRENCE WHERE A STREAM REACH IS ASSIGNED TO AN INACTIVE CELL IS "
                  "SEGMENT    1 REACH NO.   2\n IBOUND ARRAY VALUE IS    0 AT LAYER    1; ROW    1; COLUMN    2.\n"),
        std::string::npos);
    // The second search starts one character past the first match; finding nothing shows that the
    // inactive cell of reach 4 gets no warning of its own and enters the total alone.
    EXPECT_EQ(text.find("FIRST OCCURRENCE", text.find("FIRST OCCURRENCE") + 1), std::string::npos);
    EXPECT_NE(text.find("*** WARNING *** STREAM SEGMENT    1 REACH NO.    3 IS CONNECTED TO A CONSTANT HEAD CELL.\n"
                        "IBOUND ARRAY VALUE IS   -1 AT LAYER    1; ROW    1; COLUMN    3.\n"
                        "NO STREAM LEAKAGE WILL BE ALLOWED-- SUGGEST REMOVING STREAM REACH FROM CELL OR CHANGE CELL "
                        "TO VARIABLE HEAD.\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("*** WARNING *** A TOTAL OF     2STREAM REACHES WERE ASSIGNED TO CELLS WHERE THE IBOUND ARRAY "
                        "WAS ZERO.\n"),
              std::string::npos);
}

// Each property varies linearly along the segment and a reach takes its
// value at its midpoint: two reaches 100 and 300 long under widths 10 to 30
// get 12.5 and 22.5.
TEST(SfrPeriod, ReachPropertiesAtReachMidpoints) {
    SfrWorld w(2, 1);
    // After the reach lines, "1 0 0" announces one segment entry. That entry gives flow 5, runoff
    // 8, ET rate 0.001 and precipitation rate 0.002, and its two end lines give conductivity,
    // thickness, bed top, width and depth.
    w.load(item1(2, 1) +
           "1 1 1 1 1 100.0\n1 1 2 1 2 300.0\n1 0 0\n"
           "1 0 0 0 5.0 8.0 0.001 0.002\n1.0 2.0 20.0 10.0 1.0\n3.0 1.0 16.0 30.0 3.0\n");
    w.period();
    const SfrTables t = w.tables();
    // The segment is 400 long. Reach 1 has its midpoint at 50, a fraction of 0.125, so its width
    // is 10 + 20 x 0.125 = 12.5; reach 2 has its midpoint at 100 + 150 = 250, a fraction of 0.625,
    // which gives 22.5. The other interpolated properties use the same fractions.
    EXPECT_FLOAT_EQ(t.rch(rchdata::WIDTH, 1), 12.5f);
    EXPECT_FLOAT_EQ(t.rch(rchdata::WIDTH, 2), 22.5f);
    EXPECT_FLOAT_EQ(t.rch(rchdata::SLOPE, 1), 0.01f);           // slope: 4 over 400
    EXPECT_FLOAT_EQ(t.rch(rchdata::BED_TOP, 1), 19.5f);         // top of bed at 50
    EXPECT_FLOAT_EQ(t.rch(rchdata::BED_THICKNESS, 2), 1.375f);  // thickness at 250
    // The bed bottom is derived from two interpolated values: the top at 250 is 20 - 4 x 0.625 =
    // 17.5, less the thickness of 1.375 there.
    EXPECT_FLOAT_EQ(t.rch(rchdata::BED_BOTTOM, 2), 17.5f - 1.375f);
    EXPECT_FLOAT_EQ(t.rch(rchdata::BED_K, 2), 2.25f);  // conductivity at 250
    EXPECT_FLOAT_EQ(t.rch(rchdata::DEPTH, 2), 2.25f);  // depth at 250
    // For ICALC 0 the stage is already known at this point, as the bed top plus the specified
    // depth at the same midpoint: 19.75.
    EXPECT_FLOAT_EQ(t.rch(rchdata::STAGE, 2), 17.5f + 2.25f);
    EXPECT_FLOAT_EQ(t.rch(rchdata::RUNOFF, 1), 2.0f);  // a quarter of the runoff
    // ET and precipitation are entered as rates per area and stored as volumes per time over the
    // reach's water surface, length times width. Runoff is a total for the segment instead, shared
    // out by length: 8 x 100 / 400 = 2.
    EXPECT_FLOAT_EQ(t.rch(rchdata::ET, 2), 0.001f * 300.0f * 22.5f);
    EXPECT_FLOAT_EQ(t.rch(rchdata::PRECIPITATION, 1), 0.002f * 100.0f * 12.5f);
    // The conductance is conductivity times bed area over thickness, each taken at the midpoint.
    // The division is why a streambed without thickness has to be refused before this is computed.
    EXPECT_FLOAT_EQ(t.rch(rchdata::CONDUCTANCE, 2), 2.25f * 22.5f * 300.0f / 1.375f);
}

// The classification of a network of every kind of channel and the
// printed segment data of the period, as they stand in the listing.
TEST(SfrPeriod, ClassificationAndSegmentListing) {
    SfrWorld w(5, 1);
    // Segments 1 to 5 use ICALC 0 to 4 in turn, and the entry's layout changes with it: roughness
    // follows for 1 and 2, the section's eight x and eight z for 2, four coefficients for 3, and a
    // table for 4. A positive upstream segment adds the rule (-2 for segment 4), and ICALC 4 adds
    // the number of points (3 for segment 5) before the flow.
    w.load(item1(5, 5, 1.486) +
           "1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n1 1 3 3 1 100.0\n1 1 4 4 1 100.0\n1 1 5 5 1 100.0\n5 0 0\n"
           "1 0 2 0 10.0 1.0 0.001 0.002\n0.5 1.0 12.0 4.0 0.5\n0.5 1.0 11.0 4.0 0.5\n"
           "2 1 3 0 0.0 0 0 0 0.03\n0.5 1.0 11.0 4.0\n0.5 1.0 10.0 4.0\n"
           "3 2 0 0 0.0 0 0 0 0.03 0.05\n0.5 1.0 10.0\n0.5 1.0 9.0\n0 4 8 9 13 14 18 22\n3 2 1 0 0 1 2 3\n"
           "4 3 0 3 -2 0.25 0 0 0 0.4 0.4 4.0 0.25\n0.5 1.0 9.0\n0.5 1.0 8.0\n"
           "5 4 0 0 3 2.0 0 0 0\n0.5 1.0 9.0\n0.5 1.0 8.0\n1 5 20\n0.3 0.7 1.3\n3 5 7\n");
    // The position is taken after load(), which leaves the echo of item 1 and of the reach lines
    // out of the comparison.
    const std::size_t before = w.listing().size();
    w.period();
    // Segments 1 and 5 receive from no segment and count as headwater, 4 draws from 3 and is the
    // diversion, and 2 and 3 receive from 1 and 2. Values that an ICALC does not read are left
    // blank in the table and not printed as 0: segment 2 has no depth, and segment 3 has neither
    // width nor depth.
    EXPECT_EQ(since(w, before),
              "\n\n\nCLASSIFICATION & COUNT OF STREAM SEGMENTS BASED ON SOURCE OF INFLOW:\n\n"
              "                HEADWATER     DIVERSION     RECEIVES TRIBUTARY FLOW\n"
              "                ---------     ---------     -----------------------\n"
              "                     2              1               2\n\n\n\n"
              "                    INPUT DATA FOR EACH STREAM SEGMENT\n"
              " ---------------------------------------------------------------------------------------------\n\n"
              "SEGMENT    SEG.     INFLOW   OVERLAND   STREAM    STREAM   ICALC  OUTFLOW  DIVERSION PRIORITY\n"
              "    NO.    LENGTH     RATE     RUNOFF      ET       PPT.    METH.  TO SEG.  FROM SEG.    NO.\n\n"
              "      1  0.100E+03 0.100E+02 0.100E+01 0.100E-02 0.200E-02    0        2        0        0\n"
              "      2  0.100E+03 0.000E+00 0.000E+00 0.000E+00 0.000E+00    1        3        0        0\n"
              "      3  0.100E+03 0.000E+00 0.000E+00 0.000E+00 0.000E+00    2        0        0        0\n"
              "      4  0.100E+03 0.250E+00 0.000E+00 0.000E+00 0.000E+00    3        0        3       -2\n"
              "      5  0.100E+03 0.200E+01 0.000E+00 0.000E+00 0.000E+00    4        0        0        0\n\n\n"
              "         STREAMBED PROPERTIES AND STREAM DIMENSIONS\n\n"
              "SEGMENT     BED HYD. COND.      BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     DEPTH OF "
              "STREAM    STREAM ROUGHNESS\n"
              "   No.     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     "
              "LOWER   CHANNEL      BANK\n\n"
              "     1  0.500E+00 0.500E+00 0.100E+01 0.100E+01 0.120E+02 0.110E+02 0.400E+01 0.400E+01 0.500E+00 "
              "0.500E+00\n"
              "     2  0.500E+00 0.500E+00 0.100E+01 0.100E+01 0.110E+02 0.100E+02 0.400E+01 0.400E+01            "
              "         0.300E-01\n"
              "     3  0.500E+00 0.500E+00 0.100E+01 0.100E+01 0.100E+02 0.900E+01                               "
              "          0.300E-01 0.500E-01\n"
              "     4  0.500E+00 0.500E+00 0.100E+01 0.100E+01 0.900E+01 0.800E+01\n"
              "     5  0.500E+00 0.500E+00 0.100E+01 0.100E+01 0.900E+01 0.800E+01\n\n"
              " EIGHT POINT CROSS SECTION DATA FOR SEGMENTS WITH ICALC = 2\n"
              "    X VALUES X VALUES START FROM LEFT SIDE LOOKING DOWNSTREAM\n\n"
              "     SEGMENT NO.        X1        X2        X3        X4        X5        X6        X7        X8\n"
              "            3      0.000E+00 0.400E+01 0.800E+01 0.900E+01 0.130E+02 0.140E+02 0.180E+02 0.220E+02\n\n"
              "    Z VALUES ARE RELATIVE TO STREAMBED ELEVATION\n\n"
              "     SEGMENT NO.          Z1        Z2        Z3        Z4        Z5        Z6        Z7        Z8\n"
              "            3      0.300E+01 0.200E+01 0.100E+01 0.000E+00 0.000E+00 0.100E+01 0.200E+01 0.300E+01\n\n"
              "STREAMFLOW RELATION WITH DEPTH IS BASED ON EQUATION Q = CDPTH*(DEPTH)**FDPTH\n"
              "STREAMFLOW RELATION WITH WIDTH IS BASED ON EQUATION Q = AWDTH*(WIDTH)**BWDTH\n\n"
              "SEGMENT NO.      CDPTH     FDPTH    AWDTH     BWDTH\n\n"
              "          4 0.400E+00 0.400E+00 0.400E+01 0.250E+00\n\n"
              "STREAMFLOW RELATION WITH DEPTH AND WIDTH IS BASED ON TABULATED VALUES\n\n"
              "  SEGMENT NO.   STREAMFLOW       DEPTH       WIDTH\n\n"
              "          5     0.1000E+01   0.3000E+00   0.3000E+01\n"
              "          5     0.5000E+01   0.7000E+00   0.5000E+01\n"
              "          5     0.2000E+02   0.1300E+01   0.7000E+01\n\n\n");
}

// A period that reuses the segment data changes nothing and prints nothing
// but that it does; a period of no entries keeps the data but classifies
// the segments again and recomputes the reach properties; the first period
// cannot reuse.
TEST(SfrPeriod, ReuseAndEmptyPeriods) {
    const std::string reaches = item1(2, 2) + "1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n";
    {
        SfrWorld w(2, 1);
        w.load(reaches + "-1 0 0\n");
        // A negative count asks for the data of the period before. In period 1 there is none, so
        // the run must stop before the reach properties are computed.
        const std::string text = w.stops([&] { w.period(1); });
        EXPECT_NE(text.find(" ***  STREAM SEGMENTS MUST BE DEFINED FOR FIRST STRESS PERIOD; CODE STOPPING ***\n"),
                  std::string::npos);
    }
    SfrWorld w(2, 1);
    // Three periods follow each other: two entries, then -1 for reuse, then 0 for no new entries.
    // The third number of each line becomes SFRPRTFLG, as the checks after periods 2 and 3 show.
    w.load(reaches + "2 1 0\n" + icalc0_entry(1, 2) + icalc0_entry(2) + "-1 0 1\n0 1 0\n");
    w.period(1);
    SfrTables t = w.tables();
    // A value that no calculation here would produce marks whether the reach properties were
    // recomputed: it must survive the reuse in period 2 and be gone after period 3.
    t.rch(rchdata::STAGE, 2) = 99.0f;  // what a routing phase may leave
    std::size_t before = w.listing().size();
    w.period(2);
    // Comparing all the text written since the mark shows that reuse prints neither a
    // classification nor segment data.
    EXPECT_EQ(since(w, before), "REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD\n");
    EXPECT_EQ(t.rch(rchdata::STAGE, 2), 99.0f);
    EXPECT_EQ(w.sim.SFRPRTFLG, 1);
    before = w.listing().size();
    w.period(3);
    const std::string text = since(w, before);
    EXPECT_NE(text.find("CLASSIFICATION & COUNT OF STREAM SEGMENTS"), std::string::npos);
    // The classification is printed again, but the table of segment data is not.
    EXPECT_EQ(text.find("INPUT DATA FOR EACH STREAM SEGMENT"), std::string::npos);
    EXPECT_FLOAT_EQ(t.rch(rchdata::STAGE, 2), 10.5f);  // bed top 9.5 at the midpoint, depth 1
    // Class 7 means that the segment receives tributary flow, here from segment 1, whose outflow
    // segment is 2. The class must come out right although this period read no entries.
    EXPECT_EQ(t.code(segcode::CLASS, 2), 7);
    EXPECT_EQ(w.sim.SFRPRTFLG, 0);
}

namespace {

struct EntryCase {
    const char* what;
    std::string text;     // item 1, reach lines and item 5 on
    // The listing is searched for this text, so it may be a part of a longer message.
    std::string message;  // expected in the listing
    // True where period() must end the run, false where it must warn and return.
    bool stops;
};

// Item 1 and two reaches of segment 1; a second segment without reaches.
std::string two_reaches(int nss = 2, double manning = 1.486, double tol = 1e-6) {
    // Both reaches belong to segment 1, so segment 2 has no reaches. This is what lets one case
    // leave segment 2 undefined with a warning, while leaving segment 1 undefined must stop the
    // run.
    return item1(2, nss, manning, tol) + "1 1 1 1 1 100.0\n1 1 2 1 2 100.0\n";
}

}  // namespace

// The checks of the period's segment entries: each case either stops with
// its message or warns and goes on.
TEST(SfrPeriod, EntryChecks) {
    // A valid entry for segment 2 completes the cases whose fault lies in segment 1, so that no
    // message about an undefined segment gets in the way.
    const std::string def2 = icalc0_entry(2);
    // Some inputs end early on purpose. The case with 3 entries has none of them and the ICALC 5
    // case has no end lines, so those faults must be found before more is read. In the section
    // checks, points are counted through the x values first: the third height is point 8 + 3 = 11.
    // The zero constant and zero tolerance are refused with an entry of ICALC 1, as the messages
    // tie these limits to the ICALC values that use them.
    const EntryCase cases[] = {
        {"more entries than segments", two_reaches() + "3 0 0\n", "CANNOT SPECIFY MORE THAN NSS STREAM SEGMENTS\n",
         true},
        {"a segment number out of range", two_reaches() + "1 0 0\n" + icalc0_entry(3),
         "\nSEGMENT NUMBER (NSEG) OUT OF RANGE:      3\nREADING ENTRY      1 OF ITEM 6A\n", true},
        {"a segment defined twice", two_reaches() + "2 0 0\n" + icalc0_entry(1) + icalc0_entry(1),
         "*** ERROR ***  DATA FOR SEGMENT     1 WERE DEFINED  2 TIMES (INSTEAD OF ONCE)\n", true},
        {"ICALC outside 0 to 4", two_reaches() + "1 0 0\n1 5 0 0 1.0 0 0 0\n",
         "*** ERROR *** ICALC OF STREAM SEGMENT 1 IS 5 IN ENTRY 1 OF ITEM 6A; IT MUST BE 0, 1, 2, 3 OR 4", true},
        {"an unreadable entry", two_reaches() + "1 0 0\n1 0 0 0 10.0 0 0 0\n1.0 x 10.0 5.0 1.0\n",
         "ERROR READING ITEM 6B (SEGMENT 1) OF THE SFR FILE ON UNIT  30", true},
        {"an entry whose first values span two lines",
         two_reaches() + "1 0 0\n1 0\n0 0 10 0 0 0\n1.0 1.0 10.0 5.0 1.0\n1.0 1.0 9.0 5.0 1.0\n",
         "ENTRY 1 OF ITEM 6A MUST GIVE NSEG, ICALC, SEGDEST AND THE UPSTREAM SEGMENT ON ITS FIRST LINE", true},
        {"a segment not defined in period 1 that has no reaches", two_reaches() + "1 0 0\n" + icalc0_entry(1),
         "\n     *** WARNING ***  INPUT DATA FOR SEGMENT     2 WERE NOT DEFINED\n", false},
        {"a segment with reaches not defined in period 1", two_reaches() + "1 0 0\n" + def2,
         "*** ERROR *** STREAM SEGMENT 1 HAS 2 REACHES BUT NO DATA IN STRESS PERIOD 1", true},
        {"an outflow segment above NSS", two_reaches() + "2 0 0\n" + icalc0_entry(1, 3) + def2,
         "THE OUTFLOW SEGMENT OF STREAM SEGMENT 1 IS 3; A SEGMENT NUMBER MUST NOT EXCEED NSS = 2", true},
        {"a diversion from a segment above NSS",
         two_reaches() +
             "2 0 0\n1 0 0 3 0 1.0 0 0 0\n1.0 1.0 10.0 5.0 1.0\n"
             "1.0 1.0 9.0 5.0 1.0\n" +
             def2,
         "THE UPSTREAM SEGMENT OF STREAM SEGMENT 1 IS 3", true},
        {"upstream bed below downstream",
         two_reaches() +
             "2 0 0\n1 0 0 0 1.0 0 0 0\n1.0 1.0 9.0 5.0 1.0\n"
             "1.0 1.0 10.0 5.0 1.0\n" +
             def2,
         "*** WARNING *** UPSTREAM ELEVATION IS LOWER THAN DOWNSTREAM ELEVATION FOR SEGMENT No.      1\n", false},
        {"a level Manning channel",
         two_reaches() +
             "2 0 0\n1 1 0 0 1.0 0 0 0 0.03\n1.0 1.0 10.0 5.0\n"
             "1.0 1.0 10.0 5.0\n" +
             def2,
         "STREAM SEGMENT 1 REACH 1: THE STREAMBED SLOPE IS 0; IT MUST BE GREATER THAN 0", true},
        {"a streambed without thickness",
         two_reaches() +
             "2 0 0\n1 0 0 0 1.0 0 0 0\n1.0 0.0 10.0 5.0 1.0\n"
             "1.0 0.0 9.0 5.0 1.0\n" +
             def2,
         "STREAM SEGMENT 1 REACH 1: THE STREAMBED THICKNESS IS 0; IT MUST BE GREATER THAN 0", true},
        {"a Manning channel without width",
         two_reaches() +
             "2 0 0\n1 1 0 0 1.0 0 0 0 0.03\n1.0 1.0 10.0 0.0\n"
             "1.0 1.0 9.0 0.0\n" +
             def2,
         "STREAM SEGMENT 1 REACH 1: THE STREAM WIDTH IS 0; IT MUST BE GREATER THAN 0 FOR ICALC 1", true},
        {"a negative width",
         two_reaches() +
             "2 0 0\n1 0 0 0 1.0 0 0 0\n1.0 1.0 10.0 -1.0 1.0\n"
             "1.0 1.0 9.0 -1.0 1.0\n" +
             def2,
         "STREAM SEGMENT 1 REACH 1: THE STREAM WIDTH IS -1; IT MUST NOT BE NEGATIVE", true},
        {"a negative conductivity",
         two_reaches() +
             "2 0 0\n1 0 0 0 1.0 0 0 0\n-1.0 1.0 10.0 5.0 1.0\n"
             "-1.0 1.0 9.0 5.0 1.0\n" +
             def2,
         "STREAM SEGMENT 1 REACH 1: THE STREAMBED HYDRAULIC CONDUCTIVITY IS -1; IT MUST NOT BE NEGATIVE", true},
        {"Manning's constant 0",
         two_reaches(2, 0.0) +
             "2 0 0\n1 1 0 0 1.0 0 0 0 0.03\n1.0 1.0 10.0 5.0\n"
             "1.0 1.0 9.0 5.0\n" +
             def2,
         "STREAM SEGMENT 1: THE CONSTANT FOR MANNINGS EQUATION OF ITEM 1 IS 0; IT MUST BE GREATER THAN 0 FOR ICALC 1 OR 2",
         true},
        {"a depth tolerance of 0",
         two_reaches(2, 1.486, 0.0) +
             "2 0 0\n1 1 0 0 1.0 0 0 0 0.03\n1.0 1.0 10.0 5.0\n"
             "1.0 1.0 9.0 5.0\n" +
             def2,
         "STREAM SEGMENT 1: THE STREAM-DEPTH TOLERANCE OF ITEM 1 IS 0; IT MUST BE GREATER THAN 0 FOR ICALC 1 TO 4",
         true},
        {"a power function without its coefficient",
         two_reaches() +
             "2 0 0\n1 3 0 0 1.0 0 0 0 0.0 0.4 4.0 0.25\n"
             "1.0 1.0 10.0\n1.0 1.0 9.0\n" +
             def2,
         "STREAM SEGMENT 1: CDPTH IS 0; IT MUST BE GREATER THAN 0", true},
        {"a Manning channel without roughness",
         two_reaches() +
             "2 0 0\n1 1 0 0 1.0 0 0 0 0.0\n1.0 1.0 10.0 5.0\n"
             "1.0 1.0 9.0 5.0\n" +
             def2,
         "*** ERROR *** ROUGHNESS COEFFICIENT WHEN ICALC = 1 IS LESS THAN OR EQUAL TO ZERO\n\nVALUE IS  0.000E+00\n\n"
         "PROGRAM STOPPING\n",
         true},
        {"a section off zero",
         two_reaches() +
             "2 0 0\n1 2 0 0 1.0 0 0 0 0.03 0.05\n1.0 1.0 10.0\n1.0 1.0 9.0\n"
             "0.5 4 8 9 13 14 18 22\n3 2 1 0 0 1 2 3\n" +
             def2,
         "*** ERROR *** EIGHT POINT CROSS SECTION FOR STREAM SEGMENT      1 DOES NOT BEGIN WITH ZERO FOR FIRST VALUE "
         "-- PROGRAM STOPPING\n",
         true},
        {"a negative third height",
         two_reaches() +
             "2 0 0\n1 2 0 0 1.0 0 0 0 0.03 0.05\n1.0 1.0 10.0\n1.0 1.0 9.0\n"
             "0 4 8 9 13 14 18 22\n3 2 -1 0 0 1 2 3\n" +
             def2,
         "*** ERROR *** STREAM SEGMENT      1 HAS A NEGATIVE Z DISTANCE FOR POINT    11 INPUT VALUE IS -0.100E+01\n"
         "ALL VALUES MUST BE POSITIVE RELATIVE TO STREAMBED ELEVATION \n",
         true},
        {"a section above its streambed",
         two_reaches() +
             "2 0 0\n1 2 0 0 1.0 0 0 0 0.03 0.05\n1.0 1.0 10.0\n"
             "1.0 1.0 9.0\n0 4 8 9 13 14 18 22\n3 2 1 0.5 0.5 1 2 3\n" +
             def2,
         "*** WARNING *** THE LOWEST POINT OF THE EIGHT POINT CROSS SECTION OF STREAM SEGMENT      1 LIES 5.000E-01 "
         "ABOVE THE STREAMBED:",
         false},
        {"a table of one point", two_reaches() + "2 0 0\n1 4 0 0 1 1.0 0 0 0\n1.0 1.0 10.0\n1.0 1.0 9.0\n" + def2,
         "\nNUMBER OF POINTS USED TO RELATE STREAMFLOW WITH STREAM DEPTH AND WIDTH FOR SEGMENT      1 IS LESS THAN "
         "TWO\n\nPROGRAM STOPPING\n",
         true},
        {"a table of 51 points", two_reaches() + "2 0 0\n1 4 0 0 51 1.0 0 0 0\n1.0 1.0 10.0\n1.0 1.0 9.0\n" + def2,
         "FOR SEGMENT      1 NUMBER OF POINTSUSED TO RELATE STREAMFLOW WITH DEPTH AND WIDTH IS    51\n\n"
         "WHICH IS MORE THAN MAXIMUM NUMBER OF 50 POINTS\n\nPROGRAM STOPPING\n",
         true},
        {"a table starting at zero",
         two_reaches() +
             "2 0 0\n1 4 0 0 3 1.0 0 0 0\n1.0 1.0 10.0\n1.0 1.0 9.0\n"
             "0 5 20\n0 0.7 1.3\n0 5 5\n" +
             def2,
         "*** WARNING *** FIRST WIDTH VALUE IN TABLE OF FLOW VERSUS DEPTH AND WIDTH IS LESS THAN OR EQUAL TO ZERO FOR "
         "SEGMENT NUMBER      1\nVALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 1.0 BUT MAY CAUSE "
         "INSTABILITY\n",
         false},
        {"a table of equal flows",
         two_reaches() +
             "2 0 0\n1 4 0 0 3 1.0 0 0 0\n1.0 1.0 10.0\n1.0 1.0 9.0\n"
             "1 5 5\n0.3 0.7 1.3\n3 5 7\n" +
             def2,
         "*** ERROR *** SEGMENT NUMBER      1 HAS SPECIFIED FLOW VALUE OF   0.50E+01 IN LOCATION     3 THAT IS LESS "
         "THAN OR EQUAL TO PRECEDING VALUE\nFLOW VALUES MUST BE GREATER THAN PRECEDING VALUE IN TABLE-- PROGRAM "
         "STOPPING\n",
         true},
        {"a table of a narrowing channel",
         two_reaches() +
             "2 0 0\n1 4 0 0 3 1.0 0 0 0\n1.0 1.0 10.0\n1.0 1.0 9.0\n"
             "1 5 20\n0.3 0.7 1.3\n3 5 4\n" +
             def2,
         "*** WARNING *** SEGMENT NUMBER      1 HAS SPECIFIED WIDTH VALUE OF   0.40E+01 IN LOCATION     3 THAT IS LESS "
         "THAN PRECEDING VALUE\nFOR MOST CHANNELS, WIDTH NORMALLY INCREASES WITH FLOW\n",
         false},
        {"a table of a vanishing width",
         two_reaches() +
             "2 0 0\n1 4 0 0 3 1.0 0 0 0\n1.0 1.0 10.0\n1.0 1.0 9.0\n"
             "1 5 20\n0.3 0.7 1.3\n3 5 0\n" +
             def2,
         "SEGMENT NUMBER 1 HAS SPECIFIED WIDTH VALUE OF 0 IN LOCATION 3 OF ITS RATING TABLE; A WIDTH MUST BE "
         "GREATER THAN 0",
         true},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        SfrWorld w(2, 1);
        // Loading is outside stops(), since item 1 and the reach lines of each case must be
        // accepted and the fault must show up only when the period's entries are read and checked.
        w.load(c.text);
        if (c.stops) {
            const std::string text = w.stops([&] { w.period(); });
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        } else {
            // For a warning the call must return, so a check that wrongly ends the run fails the
            // case even if its message is right.
            w.period();
            EXPECT_NE(w.listing().find(c.message), std::string::npos) << w.listing();
        }
    }
}

// The first values of a rating table that are not positive are reset, one
// warning each; equal widths are accepted.
TEST(SfrPeriod, RatingTableFirstValuesReset) {
    SfrWorld w(2, 1);
    // The table has flows 0, 5, 20, depths 0, 0.7, 1.3 and widths 0, 5, 5. All three first values
    // need a reset, and the last two widths are equal on purpose.
    w.load(two_reaches() + "2 0 0\n1 4 0 0 3 1.0 0 0 0\n1.0 1.0 10.0\n1.0 1.0 9.0\n0 5 20\n0 0.7 1.3\n0 5 5\n" +
           icalc0_entry(2));
    w.period();
    // The table is stored column by column with the number of points as the stride: flows in 0 to
    // 2, depths in 3 to 5, widths in 6 to 8. Index 3 is thus the first depth only because this
    // table has three points.
    const float* table = w.tables().table(1);
    // The first values must be positive because the table is interpolated in logarithms and its
    // lowest branch divides by the first flow.
    EXPECT_FLOAT_EQ(table[0], 0.1f);
    EXPECT_FLOAT_EQ(table[3], 0.01f);
    EXPECT_FLOAT_EQ(table[6], 1.0f);
    const std::string text = w.listing();
    for (const char* what : {"FIRST FLOW VALUE", "FIRST DEPTH VALUE", "FIRST WIDTH VALUE"})
        EXPECT_NE(text.find(what), std::string::npos) << what;
    // A width equal to the one before it must pass in silence; the warning is for a width that
    // gets smaller.
    EXPECT_EQ(text.find("THAT IS LESS THAN PRECEDING VALUE"), std::string::npos);
}

// The rules of diversions outside their range become 0 with a warning; a
// segment drawing from a lake reads no rule and is a diversion; a segment
// ending in a lake makes no segment a tributary receiver; with the lake
// package on, a lake it does not have stops the run.
TEST(SfrPeriod, DiversionRulesAndLakeLinks) {
    const std::string reaches = item1(4, 4) + "1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n1 1 3 3 1 100.0\n1 1 4 4 1 100.0\n";
    const std::string ends = "1.0 1.0 10.0 5.0 1.0\n1.0 1.0 9.0 5.0 1.0\n";
    // Segment 1 ends in lake 1, written as -1. Segment 2 takes a fraction (rule -2) of 1.5 from
    // segment 1, and segment 3 has rule 3. Segment 4 draws from lake 3 and has one number fewer:
    // the 1.0 after -3 is its flow, not a rule.
    const std::string text = reaches + "4 0 0\n1 0 -1 0 10.0 0 0 0\n" + ends + "2 0 0 1 -2 1.5 0 0 0\n" + ends +
                             "3 0 0 1 3 1.0 0 0 0\n" + ends + "4 0 0 -3 1.0 0 0 0\n" + ends;
    {
        SfrWorld w(4, 1);
        w.load(text);
        w.period();
        const SfrTables t = w.tables();
        const std::string listing = w.listing();
        EXPECT_NE(listing.find("*** WARNING *** IPRIOR = -2 FOR NSEG =      2 & FLOW VALUE IS OUT OF RANGE (.0 - 1.);\n"
                               "          ASSUME NO DIVERSION OF FLOW\n"),
                  std::string::npos);
        // The rule -2 reads the flow as a fraction from 0 to 1. The value 1.5 is replaced by 0,
        // not cut down to 1, so the segment diverts nothing.
        EXPECT_EQ(t.seg(segdata::INFLOW, 2), 0.0f);
        EXPECT_NE(listing.find("*** WARNING *** IPRIOR > 0 FOR NSEG =      3\n"
                               "          THIS OPTION NOT YET AVAILABLE; CODE WILL ASSUME IPRIOR = 0\n"),
                  std::string::npos);
        // The rule is changed in the stored table and not just in the message, so later phases see
        // 0 as well.
        EXPECT_EQ(t.link(divlink::IPRIOR, 3), 0);
        EXPECT_EQ(t.link(divlink::SOURCE, 4), -3);
        // This shows that no rule was read for a lake source. Had the 1.0 been taken as a rule,
        // the flow would have been the 0 that follows it.
        EXPECT_FLOAT_EQ(t.seg(segdata::INFLOW, 4), 1.0f);
        // Class 5 is a headwater and class 6 a diversion. Segment 4 is a diversion although its
        // source is a lake and not a segment.
        EXPECT_EQ(t.code(segcode::CLASS, 1), 5);
        EXPECT_EQ(t.code(segcode::CLASS, 4), 6);
        // Without the lake package, a segment drawing from a lake gets nothing.
        w.formulate();
        // Segment 4 has one reach, reach 4 of the model. Its stored inflow of 1.0 must not reach
        // the stream when there is no lake to supply it.
        EXPECT_EQ(w.rch(rchdata::FLOW_IN, 4), 0.0f);
    }
    for (int lakes : {2, 3}) {
        SfrWorld w(4, 1);
        w.sim.TYPEUNIT[slot::LAK] = 90;
        w.load(text);
        // The number of lakes is set after load() and before period(), which is when the links are
        // compared with it. Lake 3 is one too many for 2 lakes and the last valid one for 3, so
        // the two passes stand on either side of the limit.
        w.sim.lak.NLAKES = lakes;
        if (lakes == 2) {
            const std::string listing = w.stops([&] { w.period(); });
            EXPECT_NE(listing.find(
                          "THE LAKE DIVERTED FROM (NEGATIVE UPSTREAM SEGMENT) OF STREAM SEGMENT 4 IS 3; A LAKE NUMBER "
                          "MUST NOT EXCEED THE 2 LAKES"),
                      std::string::npos);
        } else {
            w.period();
            // SEGDEST is indexed from 0 here, so this is segment 1. The lake stays stored as a
            // negative number, which is how it is told from a segment.
            EXPECT_EQ(w.tables().SEGDEST[0], -1);
        }
    }
}

namespace {

// Three segments; the parameter SEGK of type SFR (value 2) holds two
// instances of three segment entries each, in rows 4 to 9.
std::string parameter_input(const std::string& periods, const std::string& third_dry = "") {
    const std::string ends = "1.0 1.0 10.0 5.0 1.0\n1.0 1.0 9.0 5.0 1.0\n";
    // Item 1 asks for 1 parameter and 6 segment rows, enough for two instances of three entries.
    // The parameter line gives name, type, value, entries per instance and number of instances;
    // the rows follow the NSS = 3 rows of the segments themselves.
    std::string text = item1(3, 3, 1.0, 1e-6, 0, 0, 1, 6) + "1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n1 1 3 3 1 100.0\n" +
                       "SEGK SFR 2.0 3 INSTANCES 2\nwet\n";
    // The instance wet uses ICALC 0, links the segments 1 to 2 to 3, and has flows of 10, 20 and
    // 30 with a conductivity of 1.
    for (int s = 1; s <= 3; ++s)
        text += std::to_string(s) + " 0 " + std::to_string(s < 3 ? s + 1 : 0) + " 0 " + std::to_string(10 * s) +
                " 0 0 0\n" + ends;
    text += "dry\n";
    // The instance dry differs from wet in each value the tests look at: ICALC 1 with a roughness
    // of 0.04, no outflow segments, flows of 1.5, 2.5 and 3.5, and a conductivity of 0.5. The
    // argument third_dry, when given, takes the place of its entry for segment 3.
    for (int s = 1; s <= 3; ++s)
        text += s == 3 && !third_dry.empty() ? third_dry
                                             : std::to_string(s) + " 1 0 0 " + std::to_string(s) +
                                                   ".5 0 0 0 0.04\n0.5 1.0 10.0 4.0\n"
                                                   "0.5 1.0 9.0 4.0\n";
    return text + periods;
}

}  // namespace

// Parameter instances are read into their own blocks of rows after their
// names; activating one copies its entries into their segments with the
// bed conductivity multiplied by the parameter's value, and a period may
// activate another instance.
TEST(SfrParameters, InstancesAreReadAndActivated) {
    SfrWorld w(3, 1);
    // Each period has 0 entries and activates 1 parameter, the fourth number of its line. The
    // second period writes the names as "segk WET", so they must be found whatever their case.
    w.load(parameter_input("0 0 0 1\nSEGK dry\n0 1 0 1\nsegk WET\n"));
    const ParameterTables& par = w.sim.par;
    ASSERT_EQ(par.NPARDEF, 1);
    // The span runs from the first row of the first instance to the last row of the last, 4 to 9,
    // and is followed by the number of instances. The rows of one instance are a block of (9 - 4 +
    // 1) / 2 = 3.
    EXPECT_EQ(par.PARSPAN[1][1], 4);
    EXPECT_EQ(par.PARSPAN[1][2], 9);
    EXPECT_EQ(par.PARSPAN[1][3], 2);
    const SfrTables t = w.tables();
    // Rows above NSS are not segments, so each keeps the number of the segment it will be copied
    // into. Row 7 is the first of dry, which its ICALC of 1 shows.
    EXPECT_EQ(t.code(segcode::TARGET, 4), 1);
    EXPECT_EQ(t.code(segcode::TARGET, 9), 3);
    EXPECT_EQ(t.code(segcode::ICALC, 7), 1);
    EXPECT_EQ(t.seg(segdata::LENGTH, 8), 100.0f);  // the target segment's length
    EXPECT_NE(w.listing().find("SEGMENT  BED HYD. COND. FACTOR  BED THICKNESS"), std::string::npos);

    w.period(1);
    // The state holds the number of the active instance in the order of definition, so dry is 2
    // and wet is 1.
    EXPECT_EQ(par.PARSTATE[1], 2);
    // The tables were fetched before the period and are read again after it: they give access to
    // the live arrays and are no snapshot.
    EXPECT_EQ(t.code(segcode::ICALC, 2), 1);
    EXPECT_FLOAT_EQ(t.seg(segdata::INFLOW, 2), 2.5f);
    EXPECT_FLOAT_EQ(t.seg(segdata::CHANNEL_ROUGHNESS, 2), 0.04f);
    EXPECT_FLOAT_EQ(t.seg(segdata::BED_K_UP, 2), 1.0f);  // 0.5 x 2
    EXPECT_FLOAT_EQ(t.seg(segdata::BED_K_DOWN, 3), 1.0f);
    // Names are padded to ten characters in this message, so the blanks before the line ends are
    // part of the match.
    EXPECT_NE(w.listing().find("\n Parameter:  SEGK      \n   Instance:  dry       \n"), std::string::npos);

    w.period(2);
    EXPECT_EQ(par.PARSTATE[1], 1);
    // A new activation must replace the whole entry, not just the values that differ in kind:
    // ICALC goes back to 0 along with flow, conductivity and outflow segment.
    EXPECT_EQ(t.code(segcode::ICALC, 2), 0);
    EXPECT_FLOAT_EQ(t.seg(segdata::INFLOW, 3), 30.0f);
    // The factor is applied to the conductivity in the parameter's own row, 1.0 x 2. Multiplying
    // what the previous period left in segment 1, which was 1.0 as well, could not be told apart
    // here, but the rule is that the rows keep their unscaled factors.
    EXPECT_FLOAT_EQ(t.seg(segdata::BED_K_UP, 1), 2.0f);
    EXPECT_EQ(t.SEGDEST[0], 2);
}

// Activations the package refuses, and a segment defined both by an entry
// and by a parameter.
TEST(SfrParameters, ActivationErrors) {
    const std::string one_entry = "1 0 0 0 5.0 0 0 0\n1.0 1.0 10.0 5.0 1.0\n1.0 1.0 9.0 5.0 1.0\n";
    struct Case {
        const char* what;
        std::string periods, message;
    };
    // The first case names two different instances and is still refused, as the limit is one
    // activation per parameter and period. In the last case the period's own entry comes before
    // the parameter name, and the count for segment 1 reaches 2 only if both sources are counted
    // together.
    const Case cases[] = {
        {"twice in one period", "0 0 0 2\nSEGK dry\nSEGK wet\n",
         "\n *** ERROR: PARAMETER \"SEGK      \" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD\n"
         " -- STOP EXECUTION (SGWF1SFR1PARMOV)\n"},
        {"an undefined instance", "0 0 0 1\nSEGK damp\n", "\n The SFR  file specifies undefined instance \"DAMP"},
        {"no instance", "0 0 0 1\nSEGK\n", "\n Blank instance name in the SFR  file for parameter SEGK"},
        {"an undefined parameter", "0 0 0 1\nOTHER dry\n", "Parameter for SFR Package has not been defined\n"},
        {"an entry and a parameter for one segment", "1 0 0 1\n" + one_entry + "SEGK dry\n",
         "*** ERROR ***  DATA FOR SEGMENT     1 WERE DEFINED  2 TIMES (INSTEAD OF ONCE)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SfrWorld w(3, 1);
        w.load(parameter_input(c.periods));
        // The definitions are valid and are read outside stops(); the refusal has to come from the
        // activation.
        const std::string text = w.stops([&] { w.period(1); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

// Under the sensitivity process the package accepts ICALC 0 and 1 only,
// also in the rows of its parameters' definitions, and no sensitivities of
// its parameters.
TEST(SfrSensitivity, IncompatibleSegmentsAndParametersStop) {
    {
        SfrWorld w(3, 1);
        w.load(parameter_input("0 0 0 1\nSEGK wet\n"));
        w.period(1);
        // One flag for each parameter line of the sensitivity input; 0 means that no sensitivity
        // is wanted for it.
        const std::int32_t isens[1] = {0};
        GWF1SFR1SEN(w.sim, 1, isens);  // ICALC 0 and 1 only: accepted
        const std::int32_t wanted[1] = {1};
        const std::string text = w.stops([&] { GWF1SFR1SEN(w.sim, 1, wanted); });
        EXPECT_NE(text.find("\n ERROR: The current version of VELDRAN does not support calculation of\n"
                            " sensitivities for parameters defined in the SFR Package\n"
                            " -- STOP EXECUTION (GWF1SFR1SEN)\n"),
                  std::string::npos);
    }
    {
        SfrWorld w(3, 1);
        // The replaced entry gives segment 3 an ICALC of 3 in the instance dry, while the period
        // activates wet. The segments in use therefore all have ICALC 0, and the offending value
        // stands only in a row of the definition.
        w.load(parameter_input("0 0 0 1\nSEGK wet\n", "3 3 0 0 3.5 0 0 0 0.3 0.3 3 0.3\n0.5 1.0 10.0\n0.5 1.0 9.0\n"));
        w.period(1);
        // With no parameter lines and no flags, the stop can come only from the check of ICALC,
        // which must run regardless of what the sensitivity input asks for.
        const std::string listing = w.stops([&] { GWF1SFR1SEN(w.sim, 0, {}); });
        EXPECT_NE(listing.find("\n ERROR: The current version of the SFR Package is incompatible with the\n"
                               " Sensitivity Process when ICALC for any segment has a value other than 0 or 1\n"
                               " -- STOP EXECUTION (GWF1SFR1SEN)\n"),
                  std::string::npos);
    }
}

// The driver's call hands the check the parameter lines of the sensitivity
// input and their flags: a run that wants sensitivities of the parameter
// stops, one that does not goes on.
TEST(SfrSensitivity, DriverCallChecksTheFlagsOfTheSensitivityInput) {
    for (const int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        SfrWorld w(3, 1);
        w.load(parameter_input("0 0 0 1\nSEGK wet\n"));
        w.period(1);
        // This and the next lines build by hand the state that the sensitivity input would leave:
        // the process is on, with one parameter line and its flag in IX.
        w.sim.SENFLG = 1;
        w.sim.drv.NPLIST = 1;
        // The order matters: reserving gives the location of the flag, allocating provides the
        // storage for what was reserved, and only then can the flag be written.
        w.sim.sen.loc.ISENS = static_cast<std::int32_t>(w.sim.IX.reserve(1));
        w.sim.IX.allocate(w.sim.IX.used());
        w.sim.IX.at(w.sim.sen.loc.ISENS) = flag;
        ProductionServices services;
        if (flag == 0) {
            // With the flag at 0 the call must return; nothing else is checked, because a stop
            // outside stops() would fail the test.
            services.GWF1SFR1SEN(w.sim);
            continue;
        }
        const std::string text = w.stops([&] { services.GWF1SFR1SEN(w.sim); });
        EXPECT_NE(text.find(" sensitivities for parameters defined in the SFR Package\n"), std::string::npos) << text;
    }
}

// A definition the parameter routines refuse names item 3 of the SFR file.
TEST(SfrParameters, DefinitionErrorNamesTheItem) {
    std::string text = parameter_input("");
    // The eight characters are replaced by eight others, which changes the type and leaves the
    // rest of the input valid. If the text were not found, replace() would throw, so the test
    // cannot pass on an unchanged input.
    text.replace(text.find("SEGK SFR"), 8, "SEGK RIV");
    SfrWorld w(3, 1);
    // Parameter definitions are read during load(), so the stop is expected there and no period is
    // started.
    const std::string listing = w.stops([&] { w.load(text); });
    // The match spans two sources: the parameter routine's own message, and the line after it that
    // adds the item, the parameter's number and the unit. It ends at the opening parenthesis,
    // leaving what follows untested.
    EXPECT_NE(listing.find("Parameter type must be:SFR in the SFR Package\n"
                           " -- IN ITEM 3 (PARAMETER 1) OF THE SFR FILE ON UNIT  30 ("),
              std::string::npos)
        << listing;
}
