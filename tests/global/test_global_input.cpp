// Global input: the basic options, the discretization file with its checks,
// the run mode, the reservation of the grid arrays and the zone and
// multiplier arrays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"

using namespace vld;
using vtest::Sandbox;

namespace {

// A model in a scratch directory with one output file (m.lst) on unit 11,
// the BAS6 file on 12 and the DIS file on 13; extra name-file entries and
// files may be added. The basic-package file is the options line in bas,
// then (unless bas is complete) every cell active, the head of inactive
// cells and starting heads of 0 in each of the given number of layers: with
// nothing to solve, a run needs no solver.
struct Model {
    Sandbox box;
    // The default is a blank options line, which selects no option. It has to be there, because
    // the array records that run() appends start on the line after it.
    std::string bas = "\n";
    bool bas_complete = false;
    // Must equal the layer count in dis, since run() writes one activity record and one
    // starting-head record for each layer and does not look into dis for the number.
    int layers = 1;
    // Left empty, it produces neither a DIS line in the name file nor the file itself, which is
    // how the MissingDis case is made.
    std::string dis;
    std::string entries;  // further name-file lines

    vtest::RunResult run() {
        box.write("m.nam",
                  "LIST 11 m.lst\nBAS6 12 m.bas\n" + std::string(dis.empty() ? "" : "DIS 13 m.dis\n") + entries);
        std::string arrays;
        if (!bas_complete) {
            for (int k = 0; k < layers; ++k) arrays += "CONSTANT 1\n";
            arrays += "0.0\n";
            for (int k = 0; k < layers; ++k) arrays += "CONSTANT 0.0\n";
        }
        box.write("m.bas", bas + arrays);
        if (!dis.empty()) box.write("m.dis", dis);
        return box.run({"m.nam"});
    }
    std::string listing() const { return box.read("m.lst"); }
};

bool ends_with(const std::string& s, const std::string& tail) {
    // The length test comes first because the sizes are unsigned: for a text shorter than the tail
    // the subtraction would wrap to a huge start position and compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The rest of a one-layer, one-cell DIS file after item 1.
const std::string kOneCellRest = "0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT -1.0\n";

TEST(Discretization, ConfiningBedsAndMixedPeriodsGiveTheExpectedGlobalFile) {
    Sandbox s;
    const std::filesystem::path fixture = std::filesystem::path(VELDRAN_SOURCE_DIR) / "tests/data/global/confined_beds";
    // The run works on a copy because it writes its output files beside its input. copy_file
    // accepts regular files and throws on a directory, so the fixture directory has to stay flat.
    for (const auto& f : std::filesystem::directory_iterator(fixture))
        std::filesystem::copy_file(f.path(), s.dir() / f.path().filename());
    const auto r = s.run({"model.nam"});
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_EQ(s.read("model.glo"), s.read("model.glo.expected"));
    // Global messages go to the global file only: the listing file holds its
    // banner, then what the passes and time steps write, beginning with the
    // heading lines of the basic package.
    const std::string banner =
        "                                  VELDRAN\n"
        "      THREE-DIMENSIONAL FINITE-DIFFERENCE GROUND-WATER FLOW SIMULATOR\n"
        "                           VERSION 1.15.00 08/06/2004\n\n\n"
        " This model run produced both GLOBAL and LIST files.  This is the LIST file.\n\n"
        "\n # basic package" +
        std::string(65, ' ') + "\n";
    const std::string lst = s.read("model.lst");
    // Just the start of the listing is compared, as the rest depends on the solution. The heading
    // record is padded to 80 columns: 15 characters of text and 65 blanks.
    EXPECT_EQ(lst.substr(0, banner.size()), banner);
    EXPECT_EQ(lst.find("DISCRETIZATION"), std::string::npos);
}

TEST(Discretization, LargestPeriodAndLayerCountsAreAccepted) {
    Model m;
    m.layers = 999;
    m.dis = "999 1 1 1000\n";
    // With 40 flags to a line, 999 flags make 24 full lines and a last one of 39 that has no
    // newline yet; the newline that opens the next string ends it.
    for (int k = 0; k < 999; ++k) m.dis += k % 40 == 39 ? "0\n" : "0 ";  // item 2 over several lines
    m.dis += "\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.0\n";
    for (int k = 0; k < 999; ++k) m.dis += "CONSTANT -1.0\n";
    for (int n = 0; n < 1000; ++n) m.dis += "1.0 1 1.0 SS\n";
    const auto r = m.run();
    EXPECT_EQ(r.status, 0) << m.listing();
    const std::string l = m.listing();
    EXPECT_NE(l.find("  999 LAYERS         1 ROWS         1 COLUMNS\n 1000 STRESS PERIOD(S) IN SIMULATION\n"),
              std::string::npos);
    // Finding the line of period 1000 shows that the reading went through to the last period and
    // did not merely accept the count. One more layer or period is refused, as TooManyLayers and
    // TooManyPeriods check.
    EXPECT_NE(l.find("     1000         1.000000          1                    1.000         SS\n"), std::string::npos);
}

struct OptionCase {
    // Also becomes the suffix of the test name, so it must be unique within the suite and consist
    // of letters, digits and underscores.
    const char* name;
    std::string bas;
    // These are the expected results, not input: whether the listing reports the free format
    // option and whether it carries the start time line.
    bool free, time;
    bool bas_complete = false;
    // gtest finds this by argument-dependent lookup and prints the case by its name; without it a
    // failure message would show the raw bytes of the struct.
    friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
};

class BasicOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(BasicOptions, GlobalOptionsAreTakenFromTheFirstLineAfterTheComments) {
    const OptionCase& c = GetParam();
    Model m;
    m.bas = c.bas;
    m.bas_complete = c.bas_complete;
    m.dis = "1 1 1 1\n" + kOneCellRest + "1.0 1 1.0 SS\n";
    const auto r = m.run();
    ASSERT_EQ(r.status, 0);
    const std::string l = m.listing();
    const std::string start = " Run start date and time (yyyy/mm/dd hh:mm:ss): ";
    // Comparing the two truth values checks both directions: a message that appears without its
    // option fails the test just like one that is missing.
    EXPECT_EQ(l.find(" THE FREE FORMAT OPTION HAS BEEN SELECTED\n") != std::string::npos, c.free);
    const std::size_t t = l.find(start);
    EXPECT_EQ(t != std::string::npos, c.time);
    if (c.time) {
        // The same line as on the screen, followed by an empty line.
        const std::string line = l.substr(t, l.find('\n', t) - t);
        EXPECT_NE(r.screen.find(line + "\n\n"), std::string::npos);
        EXPECT_EQ(l.substr(t + line.size(), 2), "\n\n");
    }
}

// Options may be separated by commas or blanks, in either case of letters. FREEFORMAT and
// PRINTTIMES select nothing because a word has to match in full, and an unknown word such as
// CHTOCH does not stop the search for FREE behind it.
INSTANTIATE_TEST_SUITE_P(
    Lines, BasicOptions,
    ::testing::Values(OptionCase{"AllThreeAnyOrderAndCase", "# c\nshowprogress,PrintTime   free\n", true, true},
                      OptionCase{"WordsAreComparedWhole", "FREEFORMAT PRINTTIMES\n", false, false},
                      // After the blank options line the words are the first
                      // array control record's, not options.
                      OptionCase{"BlankLineIsNotAComment", "# c\n\nCONSTANT 1 FREE PRINTTIME\n0.0\nCONSTANT 0.0\n",
                                 false, false, true},
                      OptionCase{"OtherWordsAreLeftToTheBasicPackage", "CHTOCH FREE\n", true, false}),
    [](const ::testing::TestParamInfo<OptionCase>& i) { return std::string(i.param.name); });

TEST(Discretization, UnitCodesOutOfRangeAreUndefinedAndMissingCountsAreZero) {
    Model m;
    // The fifth and sixth numbers are the time and length unit codes. 7 and -1 lie outside the
    // known codes and are reported as undefined instead of stopping the run.
    m.dis = "1 1 1 1 7 -1\n" + kOneCellRest + "1.0 1 1.0 SS\n";
    ASSERT_EQ(m.run().status, 0);
    EXPECT_NE(m.listing().find(" MODEL TIME UNIT IS UNDEFINED\n MODEL LENGTH UNIT IS UNDEFINED\n"), std::string::npos);

    // Codes absent from the line are read as 0, which is the undefined unit, so the expected text
    // is the same as for the codes out of range.
    Model z;  // only four numbers
    z.dis = "1 1 1 1\n" + kOneCellRest + "1.0 1 1.0 SS\n";
    ASSERT_EQ(z.run().status, 0);
    EXPECT_NE(z.listing().find(" MODEL TIME UNIT IS UNDEFINED\n MODEL LENGTH UNIT IS UNDEFINED\n"), std::string::npos);
}

TEST(Discretization, AllTransientAndAllSteadyAreClassified) {
    Model tr;
    // The flags differ in case on purpose: TR and tr must count as the same kind, or the
    // simulation would not be classified as wholly transient.
    tr.dis = "1 1 1 2\n" + kOneCellRest + "10 2 1.0 TR\n5 1 1.0 tr\n";
    ASSERT_EQ(tr.run().status, 0);
    EXPECT_NE(tr.listing().find("\n\n TRANSIENT SIMULATION\n\n\n\n"), std::string::npos);
    Model ss;
    ss.dis = "1 1 1 2\n" + kOneCellRest + "0.0 1 1.0 SS\n5 1 1.0 ss\n";  // a steady period may have length 0
    ASSERT_EQ(ss.run().status, 0);
    EXPECT_NE(ss.listing().find("\n\n STEADY-STATE SIMULATION\n\n\n\n"), std::string::npos);
}

// Bad discretization, zone or multiplier input: a nonzero exit and the
// message at the end of the listing file.
struct StopCase {
    const char* name;
    std::string dis;
    // Compared with the end of the listing, so a case also fails if anything is written after the
    // message.
    std::string tail;
    std::string entries = {};
    // Pairs of file name and content. A file is read by the run only if entries names it too, so
    // the two members are filled together; the empty defaults let most cases leave both out.
    std::vector<std::pair<std::string, std::string>> files = {};
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class GlobalInputStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(GlobalInputStop, EndsTheRunWithTheMessage) {
    const StopCase& c = GetParam();
    Model m;
    m.dis = c.dis;
    m.entries = c.entries;
    // The extra files must exist before run() starts the program, which opens them through the
    // name file.
    for (const auto& [f, t] : c.files) m.box.write(f, t);
    const auto r = m.run();
    EXPECT_NE(r.status, 0);
    const std::string l = m.listing();
    // Blanks at the ends of lines count. The echo of a line with a bad number is padded to 200
    // characters: "1 1 x 1" has 7, hence the 193 blanks in that tail, and "1.0x 1 1.0 SS" has 13,
    // hence 187.
    EXPECT_TRUE(ends_with(l, c.tail)) << l;
}

// Needed by the cases that stop before the period's own line is echoed. An invalid SS flag is
// refused right after this heading, whereas the step count, length and multiplier are checked once
// the period line has been printed.
const std::string kPeriodHead =
    " \n\n STRESS PERIOD     LENGTH       TIME STEPS     MULTIPLIER FOR DELT    SS FLAG\n " + std::string(76, '-') +
    "\n";
// Complete up to the period lines, so a case appends the one line it wants to test. The zone and
// multiplier cases append a valid line, so that their own input is what stops the run.
const std::string kOneCell = "1 1 1 1\n" + kOneCellRest;

// GridArraysTooLarge passes the cell check with 20000 x 15000 = 300000000 cells but fails on the
// sum of arrays. GX first takes 35000 cell widths, then two planes of elevations (top and bottom)
// and one array each for HPREV, CR, CC, HEADCOEF and RIGHTSIDE; a single layer needs no CV. That
// is 7 x 300000000 + 35000 = 2100035000, still below 2147483647. BUFF would raise it to
// 2400035000, so it is the array named in the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalInputStop,
    ::testing::Values(
        StopCase{"MissingDis", "", "\n  DIS file must be specified for VELDRAN to run\n"},
        StopCase{"TooManyPeriods", "1 1 1 1001\n",
                 "    1 LAYERS         1 ROWS         1 COLUMNS\n 1001 STRESS PERIOD(S) IN SIMULATION\n"
                 " THE MAXIMUM NUMBER OF STRESS PERIODS IS: 1000\n ABORTING BECAUSE THE MAXIMUM IS EXCEEDED\n"},
        StopCase{"TooManyLayers", "1000 1 1 1\n",
                 " STRESS PERIOD(S) IN SIMULATION\n\n YOU HAVE SPECIFIED MORE THAN 999 MODEL LAYERS\n"
                 " SPACE IS RESERVED FOR A MAXIMUM OF 999 LAYERS\n"},
        StopCase{"ZeroColumnWidth", "1 1 3 1\n0\nINTERNAL 1.0 (FREE) -1\n10 0 10\nCONSTANT 1.0\n",
                 " \n DELR OF COLUMN     2 IS  0.000000E+00: CELL WIDTHS MUST BE GREATER THAN 0"
                 " -- STOP EXECUTION (GLO1BAS6RP)\n"},
        StopCase{"NegativeRowWidth", "1 2 1 1\n0\nCONSTANT 1.0\nCONSTANT -5.0\n",
                 " \n DELC OF ROW     1 IS  -5.00000    : CELL WIDTHS MUST BE GREATER THAN 0"
                 " -- STOP EXECUTION (GLO1BAS6RP)\n"},
        StopCase{"NoRows", "1 0 5 1\n",
                 "\n THE NUMBER OF ROWS (NUMROW) IN ITEM 1 OF THE DISCRETIZATION FILE ON UNIT   13 IS           0:\n"
                 " IT MUST BE AT LEAST 1 -- STOP EXECUTION (GLO1BAS6DF)\n"},
        StopCase{"NegativeColumns", "1 1 -3 1\n",
                 "COLUMNS (NUMCOL) IN ITEM 1 OF THE DISCRETIZATION FILE ON UNIT   13 IS"
                 "          -3:\n IT MUST BE AT LEAST 1 -- STOP EXECUTION (GLO1BAS6DF)\n"},
        StopCase{"NoLayers", "0 1 1 1\n",
                 " LAYERS (NUMLAY) IN ITEM 1 OF THE DISCRETIZATION FILE ON UNIT   13 IS           0:\n"
                 " IT MUST BE AT LEAST 1 -- STOP EXECUTION (GLO1BAS6DF)\n"},
        StopCase{"NegativePeriods", "1 1 1 -2\n",
                 "STRESS PERIODS (NPER) IN ITEM 1 OF THE DISCRETIZATION FILE ON UNIT   13 IS          -2:\n"
                 " IT MUST BE AT LEAST 1 -- STOP EXECUTION (GLO1BAS6DF)\n"},
        // An item 1 that ends before NPER gives no stress period: every
        // per-period table would be indexed at period 0.
        StopCase{"NoStressPeriod", "1 1 1\n",
                 "STRESS PERIODS (NPER) IN ITEM 1 OF THE DISCRETIZATION FILE ON UNIT   13 IS           0:\n"
                 " IT MUST BE AT LEAST 1 -- STOP EXECUTION (GLO1BAS6DF)\n"},
        // Counts whose product a 32-bit cell number cannot address.
        StopCase{"GridTooLarge", "999 50000 50000 1\n",
                 "\n THE GRID OF  999 LAYERS,      50000 ROWS AND      50000 COLUMNS HAS 2497500000000 CELLS:\n"
                 " AT MOST 2147483647 CELLS CAN BE ADDRESSED -- STOP EXECUTION (GLO1BAS6DF)\n"},
        // The cells fit, but not all the grid arrays in one work array.
        StopCase{"GridArraysTooLarge", "1 20000 15000 1\n0\n",
                 "\n ARRAY BUFF NEEDS 300000000 ELEMENTS OF GX, WHICH WOULD THEN HOLD 2400035000 ELEMENTS:\n"
                 " A WORK ARRAY HOLDS AT MOST 2147483647 ELEMENTS -- STOP EXECUTION (GLO1BAS6AL)\n"},
        StopCase{"CountNotAnInteger", "1 1 x 1\n",
                 "\n FILE UNIT   13 : ERROR CONVERTING \"x\" TO AN INTEGER IN LINE:\n 1 1 x 1" + std::string(193, ' ') +
                     "\n"},
        StopCase{"Item2EndsEarly", "3 1 1 1\n1 0\n",
                 "\n ERROR READING ITEM 2 (ONE CONFINING-BED FLAG PER LAYER) OF THE DISCRETIZATION FILE ON UNIT   13 "
                 "(FILE \"m.dis\"):\n THE FILE ENDS BEFORE IT IS COMPLETE -- STOP EXECUTION (GLO1BAS6AL)\n"},
        StopCase{"FlagNeitherSsNorTr", kOneCell + "1.0 1 1.0 XS\n",
                 kPeriodHead + " SSFLAG MUST BE EITHER \"SS\" OR \"TR\" -- STOP EXECUTION (GLO1BAS6RP)\n"},
        StopCase{"FlagMissing", kOneCell + "1.0 1\n",
                 kPeriodHead + " SSFLAG MUST BE EITHER \"SS\" OR \"TR\" -- STOP EXECUTION (GLO1BAS6RP)\n"},
        // The step count is checked first.
        StopCase{"NoTimeStep", kOneCell + "0.0 0 0.0 TR\n",
                 "        1        0.0000000E+00      0                    0.000         TR\n \n"
                 " THERE MUST BE AT LEAST ONE TIME STEP IN EVERY STRESS PERIOD\n"},
        StopCase{"TransientOfLengthZero", kOneCell + "0.0 1 1.0 TR\n",
                 "TR\n \n PERLEN MUST NOT BE 0.0 FOR TRANSIENT STRESS PERIODS\n"},
        StopCase{"MultiplierZero", kOneCell + "1.0 1 0.0 SS\n", "SS\n \n TSMULT MUST BE GREATER THAN 0.0\n"},
        StopCase{"NegativeLength", kOneCell + "-1.0 1 1.0 SS\n",
                 "SS\n \n PERLEN CANNOT BE LESS THAN 0.0 FOR ANY STRESS PERIOD\n"},
        StopCase{"PeriodLinesEndEarly", "1 1 1 2\n" + kOneCellRest + "1.0 1 1.0 SS\n",
                 "\n ERROR READING ITEM 7 (THE LINE OF STRESS PERIOD    2) OF THE DISCRETIZATION FILE ON UNIT   13 "
                 "(FILE \"m.dis\"):\n THE FILE ENDS BEFORE IT IS COMPLETE -- STOP EXECUTION (GLO1BAS6RP)\n"},
        StopCase{"PeriodLengthNotAReal", kOneCell + "1.0x 1 1.0 SS\n",
                 "\n FILE UNIT   13 : ERROR CONVERTING \"1.0x\" TO A REAL NUMBER IN LINE:\n 1.0x 1 1.0 SS" +
                     std::string(187, ' ') + "\n"},
        StopCase{
            "TooManyZoneArrays",
            kOneCell + "1.0 1 1.0 SS\n",
            "\n ZONE OPTION, INPUT READ FROM UNIT   14\n # zones\n   501 ZONE ARRAYS\n \n THE ZONE FILE ON UNIT   14 SPECIFIES"
            "         501 ARRAYS:\n AT MOST 500 ARE ALLOWED -- STOP EXECUTION (SGLO1BAS6AL)\n",
            "ZONE 14 m.zon\n",
            {{"m.zon", "# zones\n501\n"}}},
        StopCase{
            "TooManyMultiplierArrays",
            kOneCell + "1.0 1 1.0 SS\n",
            "\n MULTIPLIER OPTION, INPUT READ FROM UNIT   15\n 600 MULTIPLIER ARRAYS\n \n THE MULTIPLIER FILE ON UNIT"
            "   15 SPECIFIES         600 ARRAYS:\n AT MOST 500 ARE ALLOWED -- STOP EXECUTION (SGLO1BAS6AL)\n",
            "MULT 15 m.mlt\n",
            {{"m.mlt", "600\n"}}},
        // Operators must stand as words of their own.
        StopCase{"OperatorInsideAWord",
                 kOneCell + "1.0 1 1.0 SS\n",
                 "                         ARRAY A*B\n ARRAY OPERAND HAS NOT BEEN PREVIOUSLY DEFINED:A*B\n",
                 "MULT 15 m.mlt\n",
                 {{"m.mlt", "2\nA\nCONSTANT 1.0\nC FUNCTION\nA*B\n"}}},
        StopCase{
            "MultiplierNameLineMissing",
            kOneCell + "1.0 1 1.0 SS\n",
            "\n ERROR READING THE NAME LINE OF ARRAY   2 ON UNIT   15 (FILE \"m.mlt\"):\n THE FILE ENDS BEFORE IT -- "
            "STOP EXECUTION (SGLO1BAS6RP)\n",
            "MULT 15 m.mlt\n",
            {{"m.mlt", "2\nA\nCONSTANT 1.0\n"}}},
        StopCase{"ZoneArrayEndsEarly",
                 kOneCell + "1.0 1 1.0 SS\n",
                 "THE FILE ENDS BEFORE ROW    1 IS COMPLETE -- STOP EXECUTION (U2DINT)\n",
                 "ZONE 14 m.zon\n",
                 {{"m.zon", "1\nZ1\nINTERNAL 1 (FREE) 0\n"}}}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Allocate phase, in process
// ---------------------------------------------------------------------------

// A simulation whose global file (unit 11) and DIS, ZONE and MULT files
// (units 13, 14, 15) are open in a scratch directory.
struct Context {
    Sandbox box;
    Run run;
    // Built from run, so run has to stay declared above it. Members are destroyed in reverse
    // order, which also ends sim and run before the sandbox that holds their files.
    Simulation sim{run};
    // The sizes stand in for item 1 of the DIS file, which the allocate phase expects to have been
    // read already; item2 is therefore the first text in that file. Note the order: columns, rows,
    // layers.
    Context(int numcol, int numrow, int numlay, const std::string& item2, const std::string& zone = "",
            const std::string& mult = "") {
        // Global and listing output share one unit, as in a run with a single output file, so
        // listing() sees the messages of both.
        sim.IUGLOB = sim.IULIST = 11;
        run.io.open(11, box.path("g.lst"), FileStatus::Replace, FileForm::Formatted);
        auto input = [&](int unit, int slot_number, const std::string& name, const std::string& text) {
            // Empty text means the file type is not in use: no file is opened and its TYPEUNIT
            // entry keeps its initial value.
            if (text.empty()) return;
            box.write(name, text);
            run.io.open(unit, box.path(name), FileStatus::Old, FileForm::Formatted, FileAction::Read);
            // GLO1BAS6AL receives nothing but the simulation, so this table is how it learns which
            // unit each input file is on.
            sim.TYPEUNIT[slot_number] = unit;
        };
        input(13, slot::DIS, "d.dis", item2);
        input(14, slot::ZONE, "z.zon", zone);
        input(15, slot::MULT, "m.mlt", mult);
        sim.NUMCOL = numcol;
        sim.NUMROW = numrow;
        sim.NUMLAY = numlay;
    }
    std::string listing() {
        // Closing puts the buffered text on disk before it is read. Call this after the last step
        // that writes to unit 11, because the unit is not opened again.
        run.io.close(11);
        return box.read("g.lst");
    }
};

TEST(GridReservation, LocationsFollowTheReservationOrderAndBedsAreNumbered) {
    Context c(3, 2, 3, "1 0\n1\n", "# zone count\n1\n", "2 multiplier arrays\n");
    GLO1BAS6AL(c.sim);
    const Simulation& s = c.sim;
    // Flags 1 0 1: the last is forced to 0, beds renumbered.
    EXPECT_EQ(s.CBDFLAG[1], 1);
    EXPECT_EQ(s.CBDFLAG[2], 0);
    EXPECT_EQ(s.CBDFLAG[3], 0);
    // Each layer has a bottom elevation and a confining bed adds one directly after its layer.
    // Layer 1 has number 1, the bed below it 2, and layers 2 and 3 follow with 3 and 4, so
    // NBOTELEV is 3 layers + 1 bed = 4.
    EXPECT_EQ(s.BOTIDX[1], 1);
    EXPECT_EQ(s.BOTIDX[2], 3);
    EXPECT_EQ(s.BOTIDX[3], 4);
    EXPECT_EQ(s.NCBED, 1);
    EXPECT_EQ(s.NBOTELEV, 4);
    EXPECT_EQ(s.ZONECOUNT, 1);
    EXPECT_EQ(s.MULTCOUNT, 2);
    EXPECT_EQ(s.NZONEARR, 1);
    EXPECT_EQ(s.NMULTARR, 2);
    // Plane 6, cells 18.
    const auto& l = s.loc;
    // Locations count from 1 separately in GX, GZ and IG. In GX two multiplier planes take 12, so
    // DELR is at 13, DELC at 13 + 3 = 16 and BOTELEV at 16 + 2 = 18. BOTELEV takes five planes,
    // the top and four bottoms, which puts HPREV at 18 + 30 = 48. CV has two planes, one for each
    // pair of adjacent layers, so HEADCOEF follows at 102 + 12 = 114.
    EXPECT_EQ(l.ZONEARR, 1);
    EXPECT_EQ(l.MULTARR, 1);
    EXPECT_EQ(l.DELR, 13);
    EXPECT_EQ(l.DELC, 16);
    EXPECT_EQ(l.BOTELEV, 18);
    EXPECT_EQ(l.HNEW, 1);
    EXPECT_EQ(l.HPREV, 48);
    EXPECT_EQ(l.IBOUND, 7);
    EXPECT_EQ(l.CR, 66);
    EXPECT_EQ(l.CC, 84);
    EXPECT_EQ(l.CV, 102);
    EXPECT_EQ(l.HEADCOEF, 114);
    EXPECT_EQ(l.RIGHTSIDE, 132);
    EXPECT_EQ(l.BUFF, 150);
    EXPECT_EQ(l.STRT, 168);
    // next() is the first free location, one past the last array: STRT starts at 168 and takes 18,
    // giving 186. GZ holds HNEW alone, and IG one zone plane and IBOUND, 1 + 6 + 18 = 25.
    EXPECT_EQ(s.GX.next(), 186);
    EXPECT_EQ(s.GZ.next(), 19);
    EXPECT_EQ(s.IG.next(), 25);
    EXPECT_EQ(c.listing(),
              " THE GROUND-WATER TRANSPORT PROCESS IS INACTIVE\n"
              "\n THE OBSERVATION PROCESS IS INACTIVE\n THE SENSITIVITY PROCESS IS INACTIVE\n"
              " THE PARAMETER-ESTIMATION PROCESS IS INACTIVE\n\n MODE: FORWARD\n\n"
              "\n ZONE OPTION, INPUT READ FROM UNIT   14\n # zone count\n     1 ZONE ARRAYS\n"
              "\n MULTIPLIER OPTION, INPUT READ FROM UNIT   15\n   2 MULTIPLIER ARRAYS\n"
              "  Confining bed flag for each layer:\n   1   0   0\n");
}

TEST(GridReservation, FlagsAsReadArePrintedAndBedsNumberedInOrder) {
    // A nonzero flag of whatever size marks a bed, and the beds get the numbers 1 and 2 from the
    // top down. Layers 1 to 4 then have bottoms 1, 2, 4 and 6, with 3 and 5 going to the beds
    // below layers 2 and 3.
    Context c(1, 1, 4, "0 2\n5 0\n");
    GLO1BAS6AL(c.sim);
    const Simulation& s = c.sim;
    EXPECT_EQ((std::vector<int>{s.CBDFLAG[1], s.CBDFLAG[2], s.CBDFLAG[3], s.CBDFLAG[4]}),
              (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ((std::vector<int>{s.BOTIDX[1], s.BOTIDX[2], s.BOTIDX[3], s.BOTIDX[4]}), (std::vector<int>{1, 2, 4, 6}));
    EXPECT_EQ(s.NBOTELEV, 6);
    // The flags must be printed before the renumbering overwrites them, or this line would read 0
    // 1 2 0.
    EXPECT_TRUE(ends_with(c.listing(), "   0   2   5   0\n"));
}

TEST(GridReservation, SingleLayerHasNoVerticalConductanceAndNegativeCountMeansNone) {
    // The flag 7 belongs to the bottom layer, below which no bed is allowed, so it is set to 0 and
    // adds no elevation.
    Context c(4, 5, 1, "7\n", "", "-4\n");
    GLO1BAS6AL(c.sim);
    const Simulation& s = c.sim;
    EXPECT_EQ(s.CBDFLAG[1], 0);
    EXPECT_EQ(s.NBOTELEV, 1);
    // An array of length zero shares its location with the one after it: a single layer has no
    // neighbour below and CV takes no space.
    EXPECT_EQ(s.loc.CV, s.loc.HEADCOEF);
    EXPECT_EQ(s.MULTCOUNT, 0);
    // The array dimension stays at 1 although the count is 0, while no elements are reserved for
    // it. The listing below still echoes the -4 as read.
    EXPECT_EQ(s.NMULTARR, 1);
    EXPECT_EQ(s.loc.MULTARR, 1);
    EXPECT_EQ(s.loc.DELR, 1);  // nothing reserved for the multipliers
    EXPECT_NE(c.listing().find("\n MULTIPLIER OPTION, INPUT READ FROM UNIT   15\n  -4 MULTIPLIER ARRAYS\n"),
              std::string::npos);
}

struct ModeCase {
    int sen, obs, pes, isenall, pesmaxit;
    int procmode;
    std::string lines;  // between the leading empty line and the mode
    std::string mode;
};

TEST(RunMode, ProcessFlagsSelectTheMode) {
    const std::string obs_off = " THE OBSERVATION PROCESS IS INACTIVE\n";
    const std::string obs_on = " THE OBSERVATION PROCESS IS ACTIVE\n";
    const std::string sen_off = " THE SENSITIVITY PROCESS IS INACTIVE\n";
    const std::string sen_on = " THE SENSITIVITY PROCESS IS ACTIVE\n";
    const std::string sen_neg = " THE SENSITIVITY PROCESS IS ACTIVE, BUT ISENALL < 0\n";
    const std::string pes_off = " THE PARAMETER-ESTIMATION PROCESS IS INACTIVE\n";
    // The expected procmode values fit -3 + 2 * obs + sen + pes, for example -3 + 2 + 1 = 0 with
    // observations and sensitivities. ISENALL and the iteration limit change the mode text but
    // leave procmode alone: the four cases with all three processes active give 1 under four
    // different modes.
    const std::vector<ModeCase> cases = {
        {0, 0, 0, 0, 1, -3, obs_off + sen_off + pes_off, "FORWARD"},
        {0, 1, 0, 0, 1, -1, obs_on + sen_off + pes_off, "FORWARD WITH OBSERVATIONS"},
        {1, 0, 0, -1, 1, -2, obs_off + sen_neg + pes_off, "FORWARD WITH PARAMETER-VALUE SUBSTITUTION"},
        {1, 0, 0, 0, 1, -2, obs_off + sen_on + pes_off, "PARAMETER SENSITIVITY"},
        // The plain sensitivity line, whatever ISENALL is, yet mode 4.
        {1, 1, 0, -1, 1, 0, obs_on + sen_on + pes_off, "FORWARD WITH OBSERVATIONS AND PARAMETER-VALUE SUBSTITUTION"},
        {1, 1, 0, 0, 1, 0, obs_on + sen_on + pes_off, "PARAMETER SENSITIVITY WITH OBSERVATIONS"},
        {1, 1, 1, 0, 0, 1, obs_on + sen_on + " THE PARAMETER-ESTIMATION PROCESS IS ACTIVE, BUT MAX-ITER = 0\n",
         "SENSITIVITY ANALYSIS TO EVALUATE POTENTIAL FOR PARAMETER ESTIMATION"},
        {1, 1, 1, 0, 5, 1, obs_on + sen_on + " THE PARAMETER-ESTIMATION PROCESS IS ACTIVE\n", "PARAMETER ESTIMATION"},
        {1, 1, 1, 2, 5, 1,
         obs_on + " THE SENSITIVITY PROCESS IS ACTIVE, AND ISENALL > 0\n"
                  " THE PARAMETER-ESTIMATION PROCESS IS ACTIVE\n",
         "PARAMETER SENSITIVITY WITH OBSERVATIONS"},
        {1, 1, 1, -1, -1, 1, obs_on + sen_neg, "FORWARD WITH OBSERVATIONS AND PARAMETER-VALUE SUBSTITUTION"},
    };
    for (const ModeCase& c : cases) {
        // The ISENALL value is part of the trace because the mode text alone is ambiguous:
        // sensitivity with observations is expected once for 0 and once for 2.
        SCOPED_TRACE(c.mode + " " + std::to_string(c.isenall));
        Context ctx(1, 1, 1, "");
        // 99 is none of the expected values, so a call that failed to set procmode would be
        // noticed.
        int procmode = 99;
        SGLO1BAS6IPAR(ctx.run.io, c.sen, c.obs, c.pes, c.isenall, c.pesmaxit, procmode, 11);
        EXPECT_EQ(procmode, c.procmode);
        EXPECT_EQ(ctx.listing(), "\n" + c.lines + "\n MODE: " + c.mode + "\n\n");
    }
}

TEST(RunMode, EstimationNeedsBothObservationsAndSensitivities) {
    const std::string error =
        "\n ERROR--WHEN PES PROCESS IS ACTIVE, BOTH SEN AND OBS PROCESSES\n MUST ALSO BE ACTIVE -- STOP EXECUTION "
        "(SGLO1BAS6IPAR)\n";
    // The sensitivity process is off in both rounds. Without observations the stop comes before
    // the sensitivity line is printed; with them that line still appears ahead of the error.
    for (int obs : {0, 1}) {
        Context ctx(1, 1, 1, "");
        int procmode = 0;
        // The message has to be written before StopRun is thrown, since the listing is read after
        // the exception has been caught.
        EXPECT_THROW(SGLO1BAS6IPAR(ctx.run.io, 0, obs, 1, 0, 1, procmode, 11), StopRun);
        EXPECT_EQ(ctx.listing(),
                  obs ? "\n THE OBSERVATION PROCESS IS ACTIVE\n THE SENSITIVITY PROCESS IS INACTIVE\n" + error
                      : "\n THE OBSERVATION PROCESS IS INACTIVE\n" + error);
    }
}

// ---------------------------------------------------------------------------
// Zone and multiplier arrays, in process
// ---------------------------------------------------------------------------

struct ZoneMult {
    Context ctx;
    // Each array covers the 2 x 2 grid and takes four consecutive elements, array after array.
    std::vector<float> mult;
    std::vector<std::int32_t> zone;
    int nmult, nzone;
    // nm and nz are the dimensions of the storage, not the number of arrays to read. They are 1
    // even for a kind that is not used, as the reservation also keeps a dimension of at least 1.
    ZoneMult(const std::string& zone_file, const std::string& mult_file, int nm, int nz)
        : ctx(2, 2, 1, "", zone_file, mult_file),
          mult(4 * static_cast<std::size_t>(nm)),
          zone(4 * static_cast<std::size_t>(nz)),
          nmult(nm),
          nzone(nz) {}
    void read(int mult_count, int zone_count) {
        // The count lines are read by the allocate phase; skip them here.
        std::string line;
        // SGLO1BAS6RP starts at the name line of the first array, so the count line in front of it
        // must be consumed here or it would be taken for a name.
        if (mult_count > 0) ctx.run.io.read_line(15, line);
        if (zone_count > 0) ctx.run.io.read_line(14, line);
        // A kind with count 0 is passed with unit 0, as no file was opened for it.
        SGLO1BAS6RP(ctx.run.io, zone_count > 0 ? 14 : 0, mult_count > 0 ? 15 : 0, 2, 2, 11, nmult, nzone, mult.data(),
                    zone.data(), mult_count, zone_count, ctx.sim.MULTNAME, ctx.sim.ZONENAME);
    }
    std::vector<float> layer(int m) const {
        // m counts from 1 like the arrays in the file: array 2 occupies elements 4 to 7.
        return std::vector<float>(mult.begin() + 4 * (m - 1), mult.begin() + 4 * m);
    }
};

TEST(MultiplierArrays, FunctionsEvaluateLeftToRightWithoutPrecedence) {
    ZoneMult z("", "4\nA\nCONSTANT 1.0\nb\nCONSTANT 2.0\nC\nINTERNAL 1.0 (FREE) -1\n3 3\n3 3\nD function\nA + B * c\n",
               4, 1);
    z.read(4, 0);
    // (1 + 2) * 3 = 9 in each cell; the usual precedence would give 1 + 2 * 3 = 7. The operands
    // also differ in case from the names they refer to.
    EXPECT_EQ(z.layer(4), std::vector<float>(4, 9.0f));
    // The name is stored as typed and upper case serves for matching alone. The listing likewise
    // shows the operands as written in the expression, B and c, not as in the definitions.
    EXPECT_EQ(z.ctx.sim.MULTNAME[2], "b");
    EXPECT_TRUE(ends_with(z.ctx.listing(),
                          " \n Calculated multiplier array: D         \n"
                          "                           ARRAY A\n"
                          "                         + ARRAY B\n"
                          "                         * ARRAY c\n"
                          " \n  MULT. ARRAY: D          =   9.00000    \n"));
}

TEST(MultiplierArrays, OperandsMatchByTenUpperCaseCharactersAndPrintCodesSelectTheEcho) {
    ZoneMult z("",
               "3\nLongName_12345 extra words\nINTERNAL 1.0 (FREE) -1\n1 2\n3 4\n"
               "X FUNCTION\nlongname_1XYZ * LONGNAME_1 2\n"
               "Y function\nx / LongName_1 -1\n",
               3, 1);
    z.read(3, 0);
    EXPECT_EQ(z.ctx.sim.MULTNAME[1], "LongName_1");
    // Both operands are cut to LONGNAME_1 and match the first array, so X is its square, 1 4 9 16.
    // Y divides X by that array again and returns 1 2 3 4.
    EXPECT_EQ(z.layer(2), (std::vector<float>{1, 4, 9, 16}));
    EXPECT_EQ(z.layer(3), (std::vector<float>{1, 2, 3, 4}));
    const std::string l = z.ctx.listing();
    // Code 2 prints X as a table, -1 prints nothing of Y but its definition.
    EXPECT_NE(l.find("\n\n            MULT. ARRAY: X         \n \n"), std::string::npos) << l;
    EXPECT_NE(l.find(" Calculated multiplier array: Y         \n"), std::string::npos);
    EXPECT_EQ(l.find("MULT. ARRAY: Y"), std::string::npos);
}

TEST(MultiplierArrays, ArrayDefinedFromItselfAddsToItsPartialResult) {
    // X is used as an operand while it is being computed, so the evaluation has to accumulate in
    // the array itself. Collecting the sum elsewhere would read X as the initial zeros and give 1
    // 2 3 4.
    ZoneMult z("", "2\nY\nINTERNAL 1.0 (FREE) -1\n1 2\n3 4\nX FUNCTION\nY + X + X\n", 2, 1);
    z.read(2, 0);
    // X := 0 + Y = Y; X := X + X = 2Y; X := X + X = 4Y.
    EXPECT_EQ(z.layer(2), (std::vector<float>{4, 8, 12, 16}));
}

TEST(ZoneArrays, NameIsTheFirstTenCharactersAsTyped) {
    ZoneMult z("2\n  zone one, the first\nCONSTANT 3\nZ2\nINTERNAL 1 (FREE) -1\n1 2\n3 4\n", "", 1, 2);
    z.read(0, 2);
    // Leading blanks belong to the name: two blanks and "zone one" make exactly ten characters,
    // and the cut falls before the comma.
    EXPECT_EQ(z.ctx.sim.ZONENAME[1], "  zone one");
    EXPECT_EQ(z.ctx.sim.ZONENAME[2], "Z2");
    // Array 1 fills the first four elements with its constant and array 2 the next four in row
    // order. The constant one is listed as a single line instead of a table.
    EXPECT_EQ(z.zone, (std::vector<std::int32_t>{3, 3, 3, 3, 1, 2, 3, 4}));
    EXPECT_NE(z.ctx.listing().find("\n   ZONE ARRAY:   zone one =              3\n"), std::string::npos);
}

}  // namespace
