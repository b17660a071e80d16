// Basic package: headings and options, the clock, output control in its
// three forms, the output of a time step, the budget table and the time
// summary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "flow/flow_model.hpp"
#include "platform/int_power.hpp"

using ftest::expect_stop;
using ftest::FlowModel;
using vtest::Period;
using namespace vld;

namespace {

// Cuts at each newline and leaves the newline out. A text that ends in a newline gives no extra
// empty entry, because the loop ends once at reaches the size: "a\n\nb\n" gives "a", "" and "b".
// An empty text gives an empty vector.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        // When no newline is left, nl is npos and nl - at is a huge count, which substr clips to
        // the end of the text. The break below must then come before nl + 1, which would wrap to 0
        // and start the text again.
        out.push_back(text.substr(at, nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return out;
}

// Compares whole lines, so leading and trailing blanks count. Tests use it where a plain find
// would also accept the text as part of a longer line.
bool has_line(const std::string& text, const std::string& line) {
    for (const auto& l : split_lines(text))
        if (l == line) return true;
    return false;
}

}  // namespace

// --- headings and options -----------------------------------------------------

TEST(Bas6Setup, HeadingLinesAndTheOptionsLine) {
    struct Case {
        std::string file;
        std::string heading1, heading2;
        int xsection, chtoch, free;
    };
    // The cases cover no heading, one heading, two headings followed by a comment, and a heading
    // too long for its field. In the last one "#" and 90 x make 91 characters, of which 80 are
    // kept: "#" and 79 x. Option words are matched in either letter case and may be split by
    // blanks or commas.
    const Case cases[] = {
        {"XSECTION\n", "", "", 1, 0, 0},
        {"# only heading\n\n", "# only heading", "", 0, 0, 0},
        {"# one\n# two\n# three is a comment\nchtoch free printtime\n", "# one", "# two", 0, 1, 1},
        {"#" + std::string(90, 'x') + "\nxsection,Free\n", "#" + std::string(79, 'x'), "", 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FlowModel m(3, 1, 2);
        // The text goes in without its final newline, so the second case still carries the newline
        // that ends its heading line, with nothing after it.
        m.bas(c.file.substr(0, c.file.size() - 1));
        EXPECT_EQ(m.sim.bas.HEADING[0], c.heading1);
        EXPECT_EQ(m.sim.bas.HEADING[1], c.heading2);
        EXPECT_EQ(m.sim.bas.XSECTFLG, c.xsection);
        EXPECT_EQ(m.sim.bas.CHTOCHFLG, c.chtoch);
        EXPECT_EQ(m.sim.FREEFLG, c.free);
        EXPECT_EQ(m.sim.NUMCELL, 6);
        // Two layers with five output flags each make the 10 words.
        EXPECT_EQ(m.sim.IR.used(), 10);
        const std::string list = m.listing();
        // An empty line, then the headings, each after one blank at its 80 characters.
        std::string start = "\n";
        // An empty heading adds no line to the expected text. The padding count is unsigned, so a
        // heading in the table must not be longer than 80 characters, or 80 - h.size() would wrap.
        for (const std::string& h : {c.heading1, c.heading2})
            if (!h.empty()) start += " " + h + std::string(80 - h.size(), ' ') + "\n";
        EXPECT_EQ(list.substr(0, start.size()), start);
        EXPECT_NE(list.find("   2 LAYERS         1 ROWS         3 COLUMNS\n"), std::string::npos);
        EXPECT_NE(list.find("        10 ELEMENTS IN IR ARRAY ARE USED BY BAS\n"), std::string::npos);
        // A third line starting with "#" is echoed to the listing but does not replace a heading,
        // and the options are still found on the line after it.
        if (c.file.find("three") != std::string::npos) {
            EXPECT_TRUE(has_line(list, " # three is a comment"));
        }
    }
}

// FlowModel takes columns, rows and layers in that order, so 4, 3, 2 is a grid of three rows. The
// option is echoed in the listing before the grid is checked, and the stop message follows it
// there.
TEST(Bas6Setup, CrossSectionNeedsOneRow) {
    FlowModel m(4, 3, 2);
    const std::string message = expect_stop([&] { m.bas("XSECTION"); });
    EXPECT_EQ(message,
              "THE XSECTION OPTION OF THE BASIC PACKAGE FILE ON UNIT 12 NEEDS A GRID OF ONE ROW, BUT THE "
              "GRID HAS 3 ROWS -- STOP EXECUTION (GWF1BAS6ALP)");
    const std::string list = m.listing();
    EXPECT_NE(list.find(" CROSS SECTION OPTION IS SPECIFIED\n " + message + "\n"), std::string::npos);
}

// The files are written and opened by hand here, so that the text ends exactly where the test
// wants it. After two headings the read of a further line meets the end of the file and the
// listing names the unit; with an empty file the stop message itself names the options line.
TEST(Bas6Setup, MissingOptionsLineIsAReadError) {
    FlowModel m(1, 1, 1);
    m.box.write("bas.txt", "# a\n# b\n");
    m.sim.IUBASF = 12;
    ASSERT_TRUE(m.sim.io.open(12, m.box.path("bas.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    expect_stop([&] { GWF1BAS6ALP(m.sim); });
    EXPECT_NE(m.listing().find("END OF FILE ON UNIT   12"), std::string::npos);
    FlowModel empty(1, 1, 1);
    empty.box.write("bas.txt", "");
    empty.sim.IUBASF = 12;
    ASSERT_TRUE(
        empty.sim.io.open(12, empty.box.path("bas.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    EXPECT_NE(expect_stop([&] {
                  GWF1BAS6ALP(empty.sim);
              }).find("ERROR READING THE OPTIONS LINE OF THE BASIC PACKAGE FROM UNIT 12"),
              std::string::npos);
}

// --- the clock ------------------------------------------------------------------

TEST(Bas6Clock, FirstStepLengthAndGrowingSteps) {
    // The first three values of a Period are its length, its number of steps and the step
    // multiplier. The three periods cover a growing step, equal steps, and a multiplier that is as
    // close to 1 as a float can be without being 1.
    FlowModel m(
        1, 1, 1,
        {Period{100.0f, 3, 1.2f, 0}, Period{10.0f, 4, 1.0f, 0}, Period{1.0f, 2, std::nextafter(1.0f, 2.0f), 0}});
    m.bas("");
    m.sim.PERNUM = 1;
    GWF1BAS6ST(m.sim);
    // First term of a geometric series that sums to the period length: 100 * (1 - 1.2) / (1 -
    // 1.728) is about 27.47, and the steps 27.47, 32.97 and 39.56 add up to 100. The numerator is
    // formed in float and the division in double, because the comparison below is exact and
    // another mix of precisions could round differently.
    const float first =
        static_cast<float>(static_cast<double>((1.0f - 1.2f) * 100.0f) / (1.0 - int_power(double(1.2f), 3)));
    EXPECT_EQ(m.sim.DELT, first);
    EXPECT_EQ(m.sim.TPER, 0.0f);
    float tper = 0.0f, delt = first;
    for (int k = 1; k <= 3; ++k) {
        // GWF1BAS6AD goes by STEPNUM, so it is set before the call. Step 1 keeps the length that
        // GWF1BAS6ST worked out; later steps multiply it by 1.2 before the time is advanced. The
        // float sums here follow the same order, so they can be compared exactly.
        m.sim.STEPNUM = k;
        GWF1BAS6AD(m.sim);
        if (k > 1) delt = 1.2f * delt;
        tper += delt;
        EXPECT_EQ(m.sim.DELT, delt);
    }
    EXPECT_EQ(m.sim.TPER, tper);
    EXPECT_EQ(m.sim.TSIM, tper);
    EXPECT_EQ(m.sim.bas.ISTEPALL, 3);

    m.sim.PERNUM = 2;
    GWF1BAS6ST(m.sim);
    // With a multiplier of exactly 1 the geometric formula would be 0 / 0, so the length is simply
    // divided by the number of steps: 10 / 4 = 2.5.
    EXPECT_EQ(m.sim.DELT, 2.5f);
    // A multiplier one ulp above 1 takes the geometric formula.
    m.sim.PERNUM = 3;
    GWF1BAS6ST(m.sim);
    const float M = std::nextafter(1.0f, 2.0f);
    // M * M is formed in double, where it keeps its small excess over 1. The quotient then rounds
    // to the float just below 0.5, so a plain 1 / 2 would not pass this exact comparison.
    EXPECT_EQ(m.sim.DELT, static_cast<float>(static_cast<double>((1.0f - M) * 1.0f) / (1.0 - double(M) * M)));
    const std::string list = m.listing();
    EXPECT_NE(list.find("STRESS PERIOD NO.    1, LENGTH =   100.0000    \n"), std::string::npos);
    EXPECT_NE(list.find("MULTIPLIER FOR DELT =     1.200\n"), std::string::npos);
}

// --- output control ----------------------------------------------------------------

namespace {

// A model of two columns and one row that has been through bas, with the given text as its output
// control file. The tests then call setup once, to read the header, and step for each time step in
// rising order, since the blocks of the file are read as the run goes on. By default period 1 has
// three steps and period 2 has two.
struct OcModel {
    explicit OcModel(const std::string& oc_text, int numlay = 3, const std::string& options = "",
                     std::vector<Period> periods = {Period{1, 3, 1, 1}, Period{1, 2, 1, 1}})
        : m(2, 1, numlay, std::move(periods)) {
        m.bas(options);
        m.sim.RX.allocate(1);
        // The size asked for is the count that bas has reserved, so this has to follow bas. setup
        // and ioflg take pointers into this storage.
        m.sim.IR.allocate(m.sim.IR.used());
        // With an empty text no unit is set and no file is opened, which is how a test asks for
        // default output control. A file holding just a newline is a different case and counts as
        // given.
        if (!oc_text.empty()) {
            m.box.write("oc.txt", oc_text);
            m.sim.TYPEUNIT[slot::OC] = 14;
            // A constructor cannot hold an ASSERT, since that macro returns from the function on
            // failure; EXPECT records the failure and goes on.
            EXPECT_TRUE(
                m.sim.io.open(14, m.box.path("oc.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        }
    }
    // Returns a reference to the live state, so a test that keeps it sees the flags change with
    // each later step.
    OutputControl& oc() { return m.sim.bas.oc; }
    void setup() {
        SGWF1BAS6I(m.sim.io, m.sim.NUMLAY, m.sim.IR.ptr(m.sim.bas.loc.IOFLG), m.sim.TYPEUNIT[slot::OC], m.sim.IULIST,
                   oc(), m.sim.FREEFLG);
    }
    // Sets the clock and the convergence flag by hand, so output control can be tested without
    // solving or advancing the time. conv = 0 stands for a step that failed to converge.
    void step(int per, int stp, int conv = 1) {
        m.sim.PERNUM = per;
        m.sim.STEPNUM = stp;
        m.sim.CONVFLG = conv;
        GWF1BAS6OC(m.sim);
    }
    // Layers and flags both count from 1. Flags 1 and 2 print head and drawdown, 3 and 4 save head
    // and drawdown, and 5 saves IBOUND.
    int ioflg(int K, int c) { return ioflg_at(m.sim.IR.ptr(m.sim.bas.loc.IOFLG), m.sim.NUMLAY, K, c); }
    std::vector<int> column(int c) {
        std::vector<int> v;
        for (int K = 1; K <= m.sim.NUMLAY; ++K) v.push_back(ioflg(K, c));
        return v;
    }
    FlowModel m;
};

}  // namespace

// The layer flags are set once by setup and stay on; HDOUTFLG then decides for each step whether
// they take effect. Step 1/2 is not the end of its period but gets output because it failed to
// converge, while 1/3 and 2/2 get it as the last steps of their periods.
TEST(Bas6OutputControl, DefaultPrintsHeadsAndBudgetAtPeriodEndsAndFailures) {
    OcModel o("");
    o.setup();
    EXPECT_EQ(o.column(1), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(o.column(3), (std::vector<int>{0, 0, 0}));
    struct Step {
        int per, stp, conv, out;
    };
    for (const Step s : {Step{1, 1, 1, 0}, Step{1, 2, 0, 1}, Step{1, 3, 1, 1}, Step{2, 1, 1, 0}, Step{2, 2, 1, 1}}) {
        // A nonzero value is put in before each step, so the check for 0 below proves that the
        // step clears it and not just that it was never set.
        o.m.sim.ICBCFL = 7;
        o.step(s.per, s.stp, s.conv);
        EXPECT_EQ(o.oc().HDOUTFLG, s.out) << s.per << "/" << s.stp;
        EXPECT_EQ(o.oc().BUDPRTFLG, s.out) << s.per << "/" << s.stp;
        EXPECT_EQ(o.m.sim.ICBCFL, 0);
    }
    EXPECT_NE(o.m.listing().find(" DEFAULT OUTPUT CONTROL\n THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS "
                                 "PERIOD:\n TOTAL VOLUMETRIC BUDGET\n           HEAD\n"),
              std::string::npos);
}

TEST(Bas6OutputControl, NumericFormFixedFields) {
    // Fields are ten columns wide. The first data line holds the two print codes and the two save
    // units. Each step then has a line with a layer code, the head/drawdown flag, the budget flag
    // and the cell-by-cell flag. Code 0 is followed by one line of flags for all layers, a
    // negative code keeps the old flags and reads no more, and a positive code is followed by one
    // line for each layer.
    OcModel o(
        "# comment\n"
        "         3        -4         0         0\n"
        "         0         1         0         5\n"
        "         1         0         1         0\n"
        "        -1         1         0        -1\n"
        "         1         0         0         0\n"
        "         0         0         1         0\n"
        "         1         0         1         0\n"
        "         1         1         1         1\n");
    o.setup();
    // A period of -1 marks the numeric form; in the keyword form the same field holds the period
    // of the next block.
    EXPECT_EQ(o.oc().OCPERIOD, -1);
    EXPECT_EQ(o.oc().HEADPRTFMT, 3);
    EXPECT_EQ(o.oc().DDNPRTFMT, -4);
    o.step(1, 1);
    EXPECT_EQ(o.oc().HDOUTFLG, 1);
    EXPECT_EQ(o.oc().BUDPRTFLG, 0);
    EXPECT_EQ(o.m.sim.ICBCFL, 1);  // any nonzero flag asks for full records
    EXPECT_EQ(o.column(1), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(o.column(3), (std::vector<int>{1, 1, 1}));
    o.step(1, 2);
    // The flag was read as -1 and is turned into 1, just as the 5 of step 1 was.
    EXPECT_EQ(o.m.sim.ICBCFL, 1);
    EXPECT_EQ(o.column(1), (std::vector<int>{1, 1, 1}));  // reused
    o.step(1, 3);                                         // last step: the budget is printed whatever the flag says
    EXPECT_EQ(o.oc().BUDPRTFLG, 1);
    // The three layer lines of this step start with 0, 1 and 1, so the column reads down the
    // layers. Their second fields, 0, 0 and 1, give the drawdown column below.
    EXPECT_EQ(o.column(1), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(o.column(2), (std::vector<int>{0, 0, 1}));
    const std::string list = o.m.listing();
    EXPECT_NE(list.find(" OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP\n HEAD PRINT FORMAT CODE IS   3    DRAWDOWN "
                        "PRINT FORMAT CODE IS  -4\n"),
              std::string::npos);
    EXPECT_NE(list.find(" HEAD/DRAWDOWN PRINTOUT FLAG = 1     TOTAL BUDGET PRINTOUT FLAG = 0\n CELL-BY-CELL FLOW TERM "
                        "FLAG = 5\n"),
              std::string::npos);
    EXPECT_NE(list.find(" REUSING PREVIOUS VALUES OF IOFLG\n"), std::string::npos);
    EXPECT_NE(list.find(" OUTPUT FLAGS FOR EACH LAYER:\n"
                        "          HEAD    DRAWDOWN  HEAD  DRAWDOWN\n"
                        " LAYER  PRINTOUT  PRINTOUT  SAVE    SAVE\n"
                        " -----------------------------------------\n"
                        "    1       0         0       1       0\n"),
              std::string::npos);
}

// With FREE the fields may be split by commas or blanks. The layer code is 1, which would call for
// a line for each of the two layers, but a cross section takes one line. It fills row 1 of the
// flags and leaves layer 2 at 0.
TEST(Bas6OutputControl, NumericFormFreeFormatAndCrossSection) {
    OcModel o("0,0,0,0\n1 1 1 0\n1 0 1 0\n", 2, "FREE XSECTION", {Period{1, 1, 1, 1}});
    o.setup();
    o.step(1, 1);
    EXPECT_EQ(o.oc().HDOUTFLG, 1);
    EXPECT_EQ(o.ioflg(1, 1), 1);
    EXPECT_EQ(o.ioflg(1, 3), 1);
    EXPECT_EQ(o.ioflg(2, 1), 0);
    EXPECT_NE(
        o.m.listing().find(" OUTPUT FLAGS FOR CROSS SECTION:\n          HEAD    DRAWDOWN  HEAD  DRAWDOWN\n"
                           "        PRINTOUT  PRINTOUT  SAVE    SAVE\n -----------------------------------------\n"
                           "            1         0       1       0\n"),
        std::string::npos);
}

// The blank line is taken as the header and not skipped: its four fields read as 0. The next line
// is therefore the first step's line. In the keyword form, by contrast, a blank line in the header
// is passed over.
TEST(Bas6OutputControl, BlankFirstLineIsTheNumericFormWithZeroCodes) {
    OcModel o("\n0 1 0 0\n0 0 0 0\n");
    o.setup();
    EXPECT_EQ(o.oc().OCPERIOD, -1);
    EXPECT_EQ(o.oc().HEADPRTFMT, 0);
    EXPECT_EQ(o.oc().HEADSAVUNIT, 0);
}

// The step line has layer code 0, so one line of layer flags has to follow, and the file ends
// before it. setup succeeds because it reads no further than the header.
TEST(Bas6OutputControl, NumericFormEndingEarlyStopsTheRun) {
    OcModel o("0 0 0 0\n0 1 0 0\n");
    o.setup();
    expect_stop([&] { o.step(1, 1); });
    EXPECT_NE(o.m.listing().find("ERROR READING THE LAYER OUTPUT FLAGS OF TIME STEP 1 OF STRESS PERIOD 1"),
              std::string::npos);
}

// setup reads the header up to the first PERIOD line and keeps that line's period and step. When
// the model reaches that step, the block is read up to the next PERIOD line, which is kept in the
// same way. Reading one line ahead is what lets steps without a block pass without touching the
// file.
TEST(Bas6OutputControl, KeywordFormHeaderAndBlocks) {
    OcModel o(
        "# keyword output control\n"
        "HEAD PRINT FORMAT 6\n"
        "head save unit 30\n"
        "HEAD SAVE FORMAT (10G12.5) LABEL\n"
        "DRAWDOWN SAVE FORMAT '(1X,10F8.2)'\n"
        "\n"
        "COMPACT BUDGET AUX\n"
        "IBOUND SAVE UNIT 31\n"
        "IBOUND SAVE FORMAT (10I3) LABEL\n"
        "PERIOD 1 STEP 2\n"
        "  PRINT HEAD\n"
        "  SAVE HEAD 0 2\n"
        "  PRINT DRAWDOWN 2 99 3\n"
        "  SAVE IBOUND 3\n"
        "  PRINT BUDGET\n"
        "  SAVE BUDGET\n"
        "PERIOD 2 STEP 1 DDREFERENCE\n"
        "  SAVE DRAWDOWN\n");
    o.setup();
    const OutputControl& oc = o.oc();
    EXPECT_EQ(oc.HEADPRTFMT, 6);
    EXPECT_EQ(oc.HEADSAVUNIT, 30);
    EXPECT_EQ(oc.CHEDFM, "(10G12.5)");
    EXPECT_EQ(oc.HEADLABEL, 1);
    // The apostrophes keep the comma inside the format; without them the word would end at the
    // comma.
    EXPECT_EQ(oc.DDNSAVFMT, "(1X,10F8.2)");
    EXPECT_EQ(oc.CBCFORM, 2);
    EXPECT_EQ(oc.AUXSAVFLG, 1);
    EXPECT_EQ(oc.BOUNDSAVUNIT, 31);
    EXPECT_EQ(oc.BOUNDSAVFMT, "(10I3)");
    EXPECT_EQ(oc.BOUNDLABEL, 1);
    EXPECT_EQ(oc.OCPERIOD, 1);
    EXPECT_EQ(oc.OCSTEP, 2);

    o.step(1, 1);
    EXPECT_EQ(oc.HDOUTFLG, 0);
    EXPECT_EQ(oc.BUDPRTFLG, 0);
    o.step(1, 2);
    EXPECT_EQ(oc.HDOUTFLG, 1);
    EXPECT_EQ(oc.BUDPRTFLG, 1);
    // SAVE BUDGET passes on the form chosen in the header, here 2 from COMPACT BUDGET.
    EXPECT_EQ(o.m.sim.ICBCFL, 2);
    EXPECT_EQ(o.column(1), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(o.column(3), (std::vector<int>{1, 1, 1}));  // 0 ends the list at once: all layers
    EXPECT_EQ(o.column(2), (std::vector<int>{0, 1, 0}));  // 99 ends the list
    EXPECT_EQ(o.column(5), (std::vector<int>{0, 0, 1}));
    // DDREFERENCE stands on the PERIOD line that ends this block, so it is known one block early.
    // It is held in DDREFNEXT and moves to DDREFNOW when step 2/1 is reached; acting on it at once
    // would reset the reference heads too soon.
    EXPECT_TRUE(oc.DDREFNEXT);
    EXPECT_FALSE(oc.DDREFNOW);
    o.step(1, 3);  // no block, but the last step of the period prints the budget
    EXPECT_EQ(oc.HDOUTFLG, 0);
    EXPECT_EQ(oc.BUDPRTFLG, 1);
    EXPECT_EQ(o.m.sim.ICBCFL, 0);
    o.step(2, 1);
    EXPECT_TRUE(oc.DDREFNOW);
    EXPECT_FALSE(oc.DDREFNEXT);
    EXPECT_EQ(o.column(4), (std::vector<int>{1, 1, 1}));
    // The file has ended, so the next block is put at a period that the run does not reach.
    EXPECT_EQ(oc.OCPERIOD, 9999);

    const std::string list = o.m.listing();
    EXPECT_TRUE(has_line(list, " # keyword output control"));
    EXPECT_TRUE(has_line(list, " OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS FOR WHICH OUTPUT IS DESIRED"));
    // The format is listed in a field of 20 characters: 9 of its own and 11 blanks.
    EXPECT_TRUE(has_line(list, " HEADS WILL BE SAVED WITH FORMAT: (10G12.5)" + std::string(11, ' ')));
    EXPECT_TRUE(has_line(list, " SAVED HEADS WILL BE LABELED"));
    EXPECT_TRUE(has_line(list, " AUXILIARY DATA WILL BE SAVED IN CELL-BY-CELL BUDGET FILES"));
    EXPECT_TRUE(has_line(list, " IBOUND WILL BE SAVED ON UNIT   31"));
    EXPECT_TRUE(has_line(list, " HEADS WILL BE SAVED ON UNIT   30    DRAWDOWNS WILL BE SAVED ON UNIT    0"));
    EXPECT_TRUE(has_line(list, " NO OUTPUT CONTROL FOR STRESS PERIOD    1   TIME STEP   1"));
    EXPECT_TRUE(has_line(list, " OUTPUT CONTROL FOR STRESS PERIOD    1   TIME STEP   2"));
    EXPECT_TRUE(has_line(list, "    PRINT HEAD FOR ALL LAYERS"));
    EXPECT_TRUE(has_line(list, "    SAVE HEAD FOR ALL LAYERS"));
    EXPECT_TRUE(has_line(list, "    PRINT DRAWDOWN FOR LAYERS:   2"));
    EXPECT_TRUE(has_line(list, "    PRINT BUDGET"));
    EXPECT_TRUE(has_line(list, "    SAVE BUDGET"));
}

// A header without a PERIOD line: a format with a comma outside apostrophes
// is cut at the comma; no step has a block, but the last step of a period
// still prints the budget.
TEST(Bas6OutputControl, KeywordHeaderWithoutBlocks) {
    OcModel o("HEAD SAVE FORMAT (1X,10G12.5)\n");
    o.setup();
    EXPECT_EQ(o.oc().CHEDFM, "(1X");
    EXPECT_EQ(o.oc().OCPERIOD, 9999);
    for (int k = 1; k <= 3; ++k) {
        o.step(1, k);
        EXPECT_EQ(o.oc().HDOUTFLG, 0);
        EXPECT_EQ(o.oc().BUDPRTFLG, k == 3 ? 1 : 0);
    }
    const std::string list = o.m.listing();
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(has_line(list, " NO OUTPUT CONTROL FOR STRESS PERIOD    1   TIME STEP   " + std::to_string(k)));
}

// Seventeen layers are two more than fit on one line of the list. Fifteen numbers of three columns
// each fill the first line, and 16 and 17 go on the next.
TEST(Bas6OutputControl, LongLayerListsWrapAfterFifteen) {
    std::string oc = "PERIOD 1 STEP 1\nPRINT HEAD";
    for (int K = 1; K <= 17; ++K) {
        oc += ' ';
        oc += std::to_string(K);
    }
    OcModel o(oc + "\n", 17, "", {Period{1, 1, 1, 1}});
    o.setup();
    o.step(1, 1);
    EXPECT_NE(o.m.listing().find("    PRINT HEAD FOR LAYERS:   1  2  3  4  5  6  7  8  9 10 11 12 13 14 15\n"
                                 "  16 17\n"),
              std::string::npos);
}

// Period 1 has three steps, so the block for 1/5 is still waiting when the model moves on to 2/1.
// It is then applied there, which shows in the budget flag, as 2/1 is not the last step of its
// period. The next block, for 1/2, is late as well and is applied at 2/2, where SAVE HEAD turns on
// the save flag of all layers.
TEST(Bas6OutputControl, BlocksOutOfOrderApplyToTheCurrentStepWithAWarning) {
    OcModel o("PERIOD 1 STEP 5\nPRINT BUDGET\nPERIOD 1 STEP 2\nSAVE HEAD\n");
    o.setup();
    for (int k = 1; k <= 3; ++k) o.step(1, k);
    o.step(2, 1);
    EXPECT_EQ(o.oc().BUDPRTFLG, 1);
    EXPECT_EQ(o.oc().OCPERIOD, 1);  // the next block, 1/2, lies in the past already
    EXPECT_EQ(o.oc().OCSTEP, 2);
    const std::string list = o.m.listing();
    EXPECT_NE(list.find(" OUTPUT CONTROL WAS SPECIFIED FOR A NONEXISTENT TIME STEP\n"
                        " OR OUTPUT CONTROL DATA ARE NOT ENTERED IN ASCENDING ORDER\n"
                        " OUTPUT CONTROL STRESS PERIOD    1   TIME STEP   5\n"
                        " MODEL STRESS PERIOD    2   TIME STEP   1\n"
                        " APPLYING THE SPECIFIED OUTPUT CONTROL TO THE CURRENT TIME STEP\n"),
              std::string::npos);
    o.step(2, 2);
    EXPECT_EQ(o.column(3), (std::vector<int>{1, 1, 1}));
}

TEST(Bas6OutputControl, KeywordErrors) {
    // Some of these lines are met in the header and others while a block is read, so both calls
    // run under one expect_stop. A comment is an error once a header line has been read, and the
    // last text fails when the PERIOD line after the block is read. The stop itself carries no
    // text; the cause is in the listing.
    for (const std::string text : {"COMPACT\n", "HEAD SAVE LABEL\n", "PERIOD 1 STP 2\n",
                                   "PERIOD 1 STEP 1\nPRINT HEAT\n", "PERIOD 1 STEP 1\nLIST BUDGET\n",
                                   "HEAD PRINT FORMAT 3\n# late comment\n", "PERIOD 1 STEP 1\nPERIOD 1 X 2\n"}) {
        SCOPED_TRACE(text);
        OcModel o(text, 3, "", {Period{1, 1, 1, 1}});
        EXPECT_EQ(expect_stop([&] {
                      o.setup();
                      o.step(1, 1);
                  }),
                  "");
        EXPECT_NE(o.m.listing().find(" ERROR READING OUTPUT CONTROL INPUT DATA:\n"), std::string::npos);
    }
    // A bad number fails in the conversion and gives that message, not the general one for output
    // control input.
    OcModel o("HEAD PRINT FORMAT X\n");
    expect_stop([&] { o.setup(); });
    EXPECT_NE(o.m.listing().find("ERROR CONVERTING \"X\" TO AN INTEGER"), std::string::npos);
    // A negative period would turn the keyword form into the numeric one.
    for (const std::string text : {"PERIOD -1 STEP 1\n", "PERIOD 1 STEP 1\nPERIOD -2 STEP 1\n"}) {
        SCOPED_TRACE(text);
        OcModel n(text, 3, "", {Period{1, 1, 1, 1}});
        const std::string message = expect_stop([&] {
            n.setup();
            n.step(1, 1);
        });
        EXPECT_NE(message.find(" OF A PERIOD LINE OF THE FILE ON UNIT 14 ("), std::string::npos) << message;
        EXPECT_NE(message.find(") IS NEGATIVE -- STOP EXECUTION (SGWF1BAS6"), std::string::npos) << message;
        EXPECT_NE(n.m.listing().find(" ERROR READING OUTPUT CONTROL INPUT DATA:\n PERIOD -"), std::string::npos);
    }
}

// Save units and formats are checked once, when output control is set up.
TEST(Bas6OutputControl, SaveUnitsAndFormatsMustFitTheirFiles) {
    struct Case {
        std::string oc;
        bool ok;
        std::string message;
    };
    // Unit 30 is open as binary, 31 as formatted, and 32 is not open. Heads and drawdowns without
    // a save format need a binary file, and with one a formatted file; the format must also be
    // complete and fit the type of the numbers. IBOUND may go to a formatted file without a format
    // of its own. The last two texts use the numeric form, which gives no save formats, so both of
    // its units must be binary.
    const Case cases[] = {
        {"HEAD SAVE UNIT 30\n", true, ""},
        {"HEAD SAVE UNIT 31\n", false, "HEAD SAVE UNIT 31 GIVEN IN THE FILE ON UNIT 14"},
        {"HEAD SAVE UNIT 31\nHEAD SAVE FORMAT (5F10.3)\n", true, ""},
        {"HEAD SAVE UNIT 30\nHEAD SAVE FORMAT (5F10.3)\n", false, "IS NOT A FORMATTED FILE"},
        {"HEAD SAVE UNIT 11\n", false, "IS NOT A DATA(BINARY) FILE"},
        {"HEAD SAVE UNIT 14\nHEAD SAVE FORMAT (5F10.3)\n", false, "IS NOT A FORMATTED FILE"},
        {"DRAWDOWN SAVE UNIT 31\nDRAWDOWN SAVE FORMAT (5I10)\n", false, "CANNOT WRITE REAL NUMBERS"},
        {"DRAWDOWN SAVE UNIT 31\nDRAWDOWN SAVE FORMAT (5F10\n", false, "DRAWDOWN SAVE FORMAT \"(5F10\""},
        {"IBOUND SAVE UNIT 31\n", true, ""},
        {"IBOUND SAVE UNIT 31\nIBOUND SAVE FORMAT (10F5.0)\n", false, "CANNOT WRITE INTEGERS"},
        {"IBOUND SAVE UNIT 32\n", false, "IBOUND SAVE UNIT 32"},
        {"         0         0        30        31\n", false, "DRAWDOWN SAVE UNIT 31"},
        {"         0         0        30        30\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oc);
        OcModel o(c.oc);
        // The files are opened before run, because the check looks at how each unit is connected
        // and not just at its number.
        ASSERT_TRUE(o.m.sim.io.open(30, o.m.box.path("h.bin"), FileStatus::Replace, FileForm::Binary).ok);
        ASSERT_TRUE(o.m.sim.io.open(31, o.m.box.path("h.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        auto run = [&] {
            o.setup();
            check_output_control_saves(o.m.sim.io, o.oc(), 14, o.m.sim.IULIST, o.m.sim.NUMCOL);
        };
        if (c.ok) {
            EXPECT_NO_THROW(run());
        } else {
            EXPECT_NE(expect_stop(run).find(c.message), std::string::npos);
            EXPECT_NE(o.m.listing().find(c.message), std::string::npos) << o.m.listing();
        }
    }
}

// --- output of a time step --------------------------------------------------------

namespace {

// A two-layer model with output control in keyword form, heads set by hand.
struct OutputModel {
    explicit OutputModel(const std::string& oc_text, const std::string& options = "")
        : o(oc_text, 2, options, {Period{1, 2, 1, 1}, Period{1, 2, 1, 1}}) {
        o.m.sim.SOLVEFLG = 1;
        o.m.sim.CONVFLG = 1;
        EXPECT_TRUE(o.m.sim.io.open(30, o.m.box.path("h.bin"), FileStatus::Replace, FileForm::Binary).ok);
        EXPECT_TRUE(o.m.sim.io.open(31, o.m.box.path("h.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        // Starting heads of 10 in all four cells make drawdowns easy to read: a head of 7 gives 3.
        // The last cell, column 2 of layer 2, is made inactive so that the tests show how such a
        // cell is written.
        for (int n = 0; n < 4; ++n) o.m.sim.STRT()[n] = 10.0f;
        o.m.IBOUND(2, 1, 2) = 0;
        o.setup();
    }
    // The cells get a, a + 1, a + 2 and a + 3, with the column running fastest, so layer 1 holds
    // the first two values and layer 2 the last two.
    void heads(double a) {
        for (int n = 0; n < 4; ++n) o.m.sim.HNEW()[n] = a + n;
    }
    void output(int per, int stp) {
        // The present flag is handed back to step, whose default of 1 would otherwise undo a
        // failure to converge that a test has set.
        o.step(per, stp, o.m.sim.CONVFLG);
        // NBUDTERM is one more than the number of budget terms, so 1 means none, and no budget
        // table is written even when the step asks for it.
        o.m.sim.NBUDTERM = 1;
        GWF1BAS6OT(o.m.sim);
    }
    // Returns the whole file as four-byte words, headers included. Words that are integers or text
    // come out as meaningless floats, so they must be copied back to their own type before use.
    // The flush comes first, since the file is read again through its path while the unit is still
    // open.
    std::vector<float> binary_records() {
        o.m.sim.io.flush_all();
        const std::string b = o.m.box.read("h.bin");
        std::vector<float> v(b.size() / 4);
        std::memcpy(v.data(), b.data(), v.size() * 4);
        return v;
    }
    OcModel o;
};

}  // namespace

TEST(Bas6Output, DrawdownsSavedAgainstStartingHeadsUntilDdreference) {
    OutputModel t(
        "HEAD SAVE UNIT 30\nDRAWDOWN SAVE UNIT 30\n"
        "PERIOD 1 STEP 1\nSAVE DRAWDOWN\nSAVE HEAD 2\n"
        "PERIOD 2 STEP 1 DDREFERENCE\nSAVE DRAWDOWN\n"
        "PERIOD 2 STEP 2\nSAVE DRAWDOWN 1\n");
    t.heads(7.0);
    t.output(1, 1);
    // Saving alone reports nothing, so no time summary follows.
    EXPECT_EQ(t.o.m.listing().find("TIME SUMMARY"), std::string::npos);
    // This step has no block and adds no record, so the file keeps its three records from step
    // 1/1.
    t.output(1, 2);
    t.heads(5.0);
    t.output(2, 1);
    t.heads(4.0);
    t.output(2, 2);
    const std::vector<float> v = t.binary_records();
    // Records of 11 words of header and 2 values. Period 1 step 1: heads of
    // layer 2, then drawdowns of layers 1 and 2; period 2 step 1: drawdowns
    // still from STRT; period 2 step 2: drawdown of layer 1 from the heads
    // of period 2 step 1.
    ASSERT_EQ(v.size(), 6u * 13u);
    auto rec = [&](int r) { return std::vector<float>(v.begin() + r * 13 + 11, v.begin() + r * 13 + 13); };
    // Heads come before drawdowns in the file, although the block names SAVE DRAWDOWN first. With
    // heads of 7, 8, 9 and 10, layer 2 has 9 and 10.
    EXPECT_EQ(rec(0), (std::vector<float>{9.0f, 10.0f}));
    EXPECT_EQ(rec(1), (std::vector<float>{3.0f, 2.0f}));
    EXPECT_EQ(rec(2), (std::vector<float>{1.0f, 10.0f}));  // the inactive cell shows its head
    // Heads are now 5, 6, 7 and 8, still taken from 10: 5 and 4 here, then 3 and the head 8 of the
    // inactive cell in the next record.
    EXPECT_EQ(rec(3), (std::vector<float>{5.0f, 4.0f}));
    EXPECT_EQ(rec(4), (std::vector<float>{3.0f, 8.0f}));
    // The reference is now the heads 5 and 6 of step 2/1, and the heads are 4 and 5, so both
    // drawdowns are 1.
    EXPECT_EQ(rec(5), (std::vector<float>{1.0f, 1.0f}));
    std::int32_t header[3];
    // Goes to record 4, counted from 0, and skips the eight header words in front of the columns,
    // rows and layer. The words are copied because they hold integers.
    std::memcpy(header, v.data() + 4 * 13 + 8, sizeof header);
    EXPECT_EQ(header[0], 2);  // columns
    EXPECT_EQ(header[1], 1);  // rows
    EXPECT_EQ(header[2], 2);  // layer
    EXPECT_EQ(t.o.m.sim.STRT()[0], 5.0f);
    const std::string list = t.o.m.listing();
    EXPECT_NE(list.find("\n HEAD WILL BE SAVED ON UNIT   30 AT END OF TIME STEP   1, STRESS PERIOD    1\n"),
              std::string::npos);
    EXPECT_NE(list.find("\n DRAWDOWN WILL BE SAVED ON UNIT   30 AT END OF TIME STEP   1, STRESS PERIOD    1\n"),
              std::string::npos);
    EXPECT_NE(list.find("\n DDREFERENCE option selected:  Resetting STRT array to heads calculated for\n"
                        " Stress Period     2,    Time Step     1.  Subsequent drawdowns will be\n"
                        " calculated relative to heads calculated this time step.\n"),
              std::string::npos);
}

TEST(Bas6Output, FormattedSavesWithLabelsAndCrossSection) {
    OutputModel t(
        "HEAD SAVE UNIT 31\nHEAD SAVE FORMAT (2F6.1) LABEL\nIBOUND SAVE UNIT 31\n"
        "PERIOD 1 STEP 1\nSAVE HEAD 2\nSAVE IBOUND\n",
        "XSECTION");
    t.heads(1.0);
    t.output(1, 1);
    t.o.m.sim.io.flush_all();
    // Only row 1 of IOFLG counts: layer 2 alone saves nothing; IBOUND is
    // saved as one array of two rows.
    EXPECT_EQ(t.o.m.box.read("h.txt"), "   1   1\n   1   0\n");
    const std::string list = t.o.m.listing();
    EXPECT_EQ(list.find("HEAD WILL BE SAVED"), std::string::npos);
    EXPECT_NE(list.find(" IBOUND WILL BE SAVED ON UNIT   31 AT END OF TIME STEP   1, STRESS PERIOD    1\n"),
              std::string::npos);
}

TEST(Bas6Output, NoticesAndTheTimeSummary) {
    OutputModel t("PERIOD 1 STEP 1\nSAVE HEAD\n");
    t.heads(1.0);
    // Set before output, which passes the flag on to step. Both notices are written for the same
    // step, and a step that reports something ends with a time summary.
    t.o.m.sim.CONVFLG = 0;
    t.o.m.sim.SOLVEFLG = 0;
    t.output(1, 1);
    const std::string list = t.o.m.listing();
    EXPECT_NE(list.find("\n           NO FLOW EQUATION TO SOLVE IN TIME STEP  1 OF STRESS PERIOD  1\n"
                        " ALL HEADS ARE 0.0\n"
                        " \n           ****FAILED TO CONVERGE IN TIME STEP  1 OF STRESS PERIOD    1****\n"),
              std::string::npos);
    EXPECT_NE(list.find("TIME SUMMARY AT END OF TIME STEP   1 IN STRESS PERIOD    1\n"), std::string::npos);
    // A line of a single 1 is the old printer control for a new page.
    EXPECT_TRUE(has_line(list, "1"));
}

// --- budget table and time summary -------------------------------------------------

namespace {

// Each row holds the cumulative volumes in and out, then the rates in and out of the step. The
// first row is named STORAGE and later ones CONSTANT HEAD, each set to the right in 16 characters.
std::string budget_table(const std::vector<std::array<float, 4>>& rows) {
    FlowModel m(1, 1, 1);
    std::vector<FixedStr<16>> names;
    for (std::size_t i = 0; i < rows.size(); ++i) names.push_back(i == 0 ? "         STORAGE" : "   CONSTANT HEAD");
    // The count passed is one more than the number of rows, as with NBUDTERM. The 2 and 3 are the
    // time step and the stress period shown in the heading.
    SGWF1BAS6V(m.sim.io, static_cast<int>(rows.size()) + 1, names, rows, 2, 3, m.sim.IULIST);
    return m.listing();
}

}  // namespace

TEST(Bas6BudgetTable, LayoutAndDiscrepancy) {
    // The discrepancy is 100 * (in - out) / ((in + out) / 2). For the volumes, 1E12 against 5
    // gives the limit of 200; for the rates, 100.05 against 99 gives 105 / 99.525, or 1.06. The
    // values also test the number forms: 1E12 and 0.05 are written with an exponent, 0 and 100 in
    // fixed form.
    const std::string t = budget_table({{1.0e12f, 0.0f, 0.05f, 99.0f}, {3.0f, 5.0f, 100.0f, 0.0f}});
    const std::string expected =
        "1\n"
        "  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP  2 IN STRESS PERIOD   3\n"
        "  ------------------------------------------------------------------------------\n"
        " \n"
        "     CUMULATIVE VOLUMES      L**3       RATES FOR THIS TIME STEP      L**3/T\n"
        "     ------------------                 ------------------------\n"
        "\n"
        "           IN:                                      IN:\n"
        "           ---                                      ---\n"
        "             STORAGE =       1.0000E+12               STORAGE =       5.0000E-02\n"
        "       CONSTANT HEAD =           3.0000         CONSTANT HEAD =         100.0000\n"
        " \n"
        "            TOTAL IN =       1.0000E+12              TOTAL IN =         100.0500\n"
        " \n"
        "          OUT:                                     OUT:\n"
        "          ----                                     ----\n"
        "             STORAGE =           0.0000               STORAGE =          99.0000\n"
        "       CONSTANT HEAD =           5.0000         CONSTANT HEAD =           0.0000\n"
        " \n"
        "           TOTAL OUT =           5.0000             TOTAL OUT =          99.0000\n"
        " \n"
        "            IN - OUT =       1.0000E+12              IN - OUT =           1.0500\n"
        " \n"
        " PERCENT DISCREPANCY =         200.00     PERCENT DISCREPANCY =           1.06\n"
        "\n"
        "\n"
        "\n";
    EXPECT_EQ(t, expected);
}

TEST(Bas6BudgetTable, ValueForms) {
    // In 100, out 99: 100 * 1 / 99.5.
    EXPECT_NE(budget_table({{0, 0, 100.0f, 99.0f}}).find("PERCENT DISCREPANCY =           1.01\n"), std::string::npos);
    // Nothing in or out: both discrepancies 0.00.
    EXPECT_NE(budget_table({{0, 0, 0, 0}})
                  .find(" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =  "
                        "         0.00\n"),
              std::string::npos);
    // Totals of 2**37 (1.37E11) in fixed form; their difference in exponent form.
    const std::string t = budget_table({{0, 137438953472.0f, 0.1f, -1.0f}});
    // The number takes the full 17 columns, which leaves no blank after the equals sign. Negative
    // values such as the difference and the rate of -1 are written with an exponent, while 0.1 is
    // still in fixed form.
    EXPECT_NE(t.find("TOTAL OUT =137438953472.0000"), std::string::npos);
    EXPECT_NE(t.find("IN - OUT =      -1.3744E+11"), std::string::npos);
    EXPECT_NE(t.find("STORAGE =           0.1000"), std::string::npos);
    EXPECT_NE(t.find("STORAGE =      -1.0000E+00"), std::string::npos);
    // No terms: no table.
    FlowModel m(1, 1, 1);
    SGWF1BAS6V(m.sim.io, 1, {}, {}, 1, 1, m.sim.IULIST);
    EXPECT_EQ(m.listing().find("VOLUMETRIC"), std::string::npos);
}

TEST(Bas6BudgetTable, TimeSummary) {
    FlowModel m(1, 1, 1);
    // The last number before the unit is the time unit of the model. With 4, days, the 1.5 is
    // turned into all five units; with 0 the unit is unknown, so the second call lists the bare
    // numbers.
    SGWF1BAS6T(m.sim.io, 4, 2, 1.5f, 3.0f, 10.0f, 4, m.sim.IULIST);
    SGWF1BAS6T(m.sim.io, 1, 1, 1.5f, 3.0f, 10.0f, 0, m.sim.IULIST);
    // Seconds come first and the other units are divided out of them one after another in float,
    // so each rounding carries into the next.
    const float s = 1.5f * 86400.0f, mi = s / 60.0f, h = mi / 60.0f, d = h / 24.0f, y = d / 365.25f;
    const std::string step_line = fmt::sprint("(1X,'  TIME STEP LENGTH',1P,5G12.5)", s, mi, h, d, y);
    const std::string list = m.listing();
    EXPECT_NE(list.find("\n\n\n          TIME SUMMARY AT END OF TIME STEP   4 IN STRESS PERIOD    2\n"
                        "                    SECONDS     MINUTES      HOURS       DAYS        YEARS\n"
                        "                    -----------------------------------------------------------\n" +
                        step_line + "\n"),
              std::string::npos);
    // Pins the expected line to fixed text, since it was built with the format library and a fault
    // there could otherwise show on both sides. Seconds, above 1E5, and years, below 0.1, take the
    // exponent form of G12.5.
    EXPECT_EQ(step_line, "   TIME STEP LENGTH 1.29600E+05  2160.0      36.000      1.5000     4.10678E-03");
    EXPECT_NE(list.find("                          TIME STEP LENGTH =    1.50000    \n"
                        "                        STRESS PERIOD TIME =    3.00000    \n"
                        "                     TOTAL SIMULATION TIME =    10.0000    \n"),
              std::string::npos);
}
