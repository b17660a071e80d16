// Array printers: page headings, the column ruler, wrapped rows, strips and
// the one-line echo of a constant array. Row layouts of the G codes were
// checked against gfortran writing the same formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "support/sandbox.hpp"

using namespace vld;

namespace {

// Unit number of the listing. The printers take it as an argument, and printed() opens and closes
// the same unit, so the two have to match.
constexpr int OUT = 11;

// Prints through f onto a scratch listing file and returns what it holds.
template <class F>
std::string printed(F f) {
    // Each call makes its own sandbox and Units, so output from one check cannot end up in the
    // text compared by the next.
    vtest::Sandbox box;
    Units io;
    io.open(OUT, box.path("out.lst"), FileStatus::Replace, FileForm::Formatted);
    f(io);
    // The unit is closed before the file is read back, so that the text no longer depends on what
    // is still buffered.
    io.close(OUT);
    return box.read("out.lst");
}

// A ruler line: each label right-justified in its width after the leading space.
std::string ruler(int first, int last, int space, int width) {
    // The extra blank is the leading space that also starts the dot line. With space 3 and width
    // 8, the label 1 ends in column 1 + 3 + 8 = 12 of the line.
    std::string s(static_cast<std::size_t>(space) + 1, ' ');
    for (int k = first; k <= last; ++k) {
        char b[32];
        std::snprintf(b, sizeof b, "%*d", width, k);
        s += b;
    }
    return s + "\n";
}
// A line of n dots after one leading blank; dots(3) gives " ..." and a newline. The string is
// built two characters too long, and the first and last dots are then overwritten. The n expected
// by most checks is the leading space of the ruler plus columns times width.
std::string dots(int n) {
    std::string d(static_cast<std::size_t>(n) + 2, '.');
    d.front() = ' ';
    d.back() = '\n';
    return d;
}

// Multiples of 1.5 with two exceptions that force a G field into exponent form: 123456 in the
// third place, which every layout used here prints on the first line, and 1.0E-5 in the twelfth,
// which falls on the continuation line. The second shows whether the 1P scale factor is still in
// force there: 1.000E-05 with it, 0.100E-04 without.
std::vector<float> row_of_twelve() {
    std::vector<float> a(12);
    for (int i = 0; i < 12; ++i) a[static_cast<std::size_t>(i)] = 1.5f * static_cast<float>(i + 1);
    a[2] = 123456.0f;
    a[11] = 1.0e-5f;
    return a;
}

// Layer 0 gives no page heading, so the output starts at the blank line before the ruler. Code 1
// puts 11 values of width 11 on a line (121 dots) and code 12 puts 10 of width 12 (120 dots). The
// dots span one full line however many ruler lines the labels need.
TEST(ULAPRW, GCodesWrapRowsAndKeepTheScaleFactorOnContinuationLines) {
    const std::vector<float> a = row_of_twelve();
    // gfortran: (1X,I3,2X,1P,G10.3,10(1X,G10.3):/(5X,11(1X,G10.3)))
    EXPECT_EQ(printed([&](Units& io) { ULAPRW(io, a.data(), "X", 0, 0, 12, 1, 0, 1, OUT); }),
              " \n" + ruler(1, 11, 0, 11) + "          12\n" + dots(121) +
                  "   1    1.50       3.00      1.235E+05   6.00       7.50       9.00       10.5       12.0       "
                  "13.5       15.0       16.5    \n"
                  "       1.000E-05\n");
    // Codes below 1 and above 21 print as code 12.
    const std::string code12 =
        " \n" + ruler(1, 10, 0, 12) + "           11          12\n" + dots(120) +
        "   1    1.500       3.000      1.2346E+05   6.000       7.500       9.000       10.50       12.00       "
        "13.50       15.00    \n"
        "        16.50      1.0000E-05\n";
    for (int code : {0, -5, 22, 12}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(printed([&](Units& io) { ULAPRW(io, a.data(), "X", 0, 0, 12, 1, 0, code, OUT); }), code12);
    }
}

TEST(ULAPRW, FCodeRowOf25WrapsAfter15AndHeadingsByLayer) {
    std::vector<float> a(25);
    for (int i = 0; i < 25; ++i) a[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    const std::string out = printed([&](Units& io) { ULAPRW(io, a.data(), "HEAD", 2, 1, 25, 1, 3, 3, OUT); });
    // The first line starts with the row number in five columns, the continuation line with five
    // blanks. Each value then fills eight columns, so the padding drops from five blanks to four
    // when the number reaches two digits.
    std::string first = "   1 ", second = "     ";
    for (int i = 1; i <= 15; ++i) first += (i < 10 ? "     " : "    ") + std::to_string(i) + ".0";
    for (int i = 16; i <= 25; ++i) second += "    " + std::to_string(i) + ".0";
    EXPECT_EQ(out, "1\n  HEAD             IN LAYER   3 AT END OF TIME STEP   2 IN STRESS PERIOD    1\n  " +
                       std::string(75, '-') + "\n \n" + ruler(1, 15, 3, 8) + ruler(16, 25, 3, 8) + dots(123) + first +
                       "\n" + second + "\n");

    // Layer -1 selects the cross-section heading, which has its own spacing and 79 dashes in place
    // of 75. One column of width 8 after a space of 3 leaves 11 dots.
    const std::string cross = printed([&](Units& io) { ULAPRW(io, a.data(), "HEAD", 2, 1, 1, 1, -1, 3, OUT); });
    EXPECT_EQ(cross, "1\n HEAD             FOR CROSS SECTION AT END OF TIME STEP  2 IN STRESS PERIOD    1\n " +
                         std::string(79, '-') + "\n \n" + ruler(1, 1, 3, 8) + dots(11) + "   1      1.0\n");
}

// Unlike ULAPRW, which wraps each row, ULAPRS prints columns 1 to 15 of all rows and then starts
// again with heading and ruler for columns 16 to 25. The row number is therefore repeated in both
// strips. The second ruler has 3 + 10 * 8 = 83 dots.
TEST(ULAPRS, PrintsStripsEachWithHeadingAndRuler) {
    std::vector<float> a(50);
    for (int i = 0; i < 50; ++i) a[static_cast<std::size_t>(i)] = static_cast<float>(i % 25 + 1);
    const std::string heading = "1\n  DRAWDOWN         IN LAYER   1 AT END OF TIME STEP   1 IN STRESS PERIOD    2\n  " +
                                std::string(75, '-') + "\n";
    std::string strip1 = heading + " \n" + ruler(1, 15, 3, 8) + dots(123);
    std::string strip2 = heading + " \n" + ruler(16, 25, 3, 8) + dots(83);
    for (int row = 1; row <= 2; ++row) {
        std::string l1 = "   " + std::to_string(row) + " ", l2 = l1;
        for (int i = 1; i <= 15; ++i) l1 += (i < 10 ? "     " : "    ") + std::to_string(i) + ".0";
        for (int i = 16; i <= 25; ++i) l2 += "    " + std::to_string(i) + ".0";
        strip1 += l1 + "\n";
        strip2 += l2 + "\n";
    }
    EXPECT_EQ(printed([&](Units& io) { ULAPRS(io, a.data(), "DRAWDOWN", 1, 2, 25, 2, 1, 3, OUT); }), strip1 + strip2);
}

// The ruler and the values line up at their right edges: label 1 ends in column 1 + 3 + 13 = 17,
// and the first value, after five columns of row number, in 5 + 12 = 17.
TEST(ULAPRS, CodesAbove18SetTheirRulerThreeColumnsIn) {
    const std::vector<float> a = {1.5f, 2.5f};
    // (1X,I3,1X,1P,G12.5,1(1X,G12.5)) and a ruler with leading space 3.
    EXPECT_EQ(printed([&](Units& io) { ULAPRS(io, a.data(), "X", 1, 1, 2, 1, 0, 19, OUT); }),
              " \n" + ruler(1, 2, 3, 13) + dots(29) + "   1   1.5000       2.5000    \n");
}

// The numeric arguments are first label, last label, leading space, labels per line and width.
// Twenty labels of width 7 need 3 + 140 columns, past the limit of 130. With width 2, the hundreds
// digit of 100 overwrites the second 9 of 99, and that of 101 the last 0 of 100, which leaves
// 910101.
TEST(UCOLNO, RulerEdges) {
    // Code 7 of ULAPRW for 12 columns ends at position 75 with the label 12 in 74-75.
    const std::string r7 = printed([](Units& io) { UCOLNO(io, 1, 12, 3, 20, 6, OUT); });
    EXPECT_EQ(r7, " \n" + ruler(1, 12, 3, 6) + dots(75));
    // The blank first line is skipped. The ruler line holds 76 characters and its newline, and
    // since index 0 is the leading blank, index 74 is print position 74.
    EXPECT_EQ(r7.substr(r7.find('\n') + 1, 77).substr(74, 2), "12");
    // Wider than 130: no labels, 130 dots.
    EXPECT_EQ(printed([](Units& io) { UCOLNO(io, 1, 20, 3, 20, 7, OUT); }), " \n" + dots(130));
    // From column 1000 on the labels are the last three digits.
    EXPECT_EQ(printed([](Units& io) { UCOLNO(io, 998, 1003, 0, 10, 5, OUT); }),
              " \n   998  999  000  001  002  003\n" + dots(30));
    // Hundreds digits of labels narrower than three columns run into the
    // label before, as the ruler has always drawn them.
    EXPECT_EQ(printed([](Units& io) { UCOLNO(io, 99, 101, 4, 60, 2, OUT); }), " \n     910101\n" + dots(10));
}

// Print codes -1 and 3 give the same single line for equal values. Only the layer argument changes
// its ending: a positive layer is named, 0 adds nothing and a negative one reads as a cross
// section.
TEST(ULAPRWC, ConstantArrayIsOneLineWhateverThePrintCode) {
    const std::vector<float> a(6, 3.5f);
    const std::string name = " MULT. ARRAY: K_TOP     ";
    EXPECT_EQ(printed([&](Units& io) { ULAPRWC(io, a.data(), 3, 2, 2, OUT, -1, name); }),
              " \n " + name + " =   3.50000     FOR LAYER   2\n");
    EXPECT_EQ(printed([&](Units& io) { ULAPRWC(io, a.data(), 3, 2, 0, OUT, 3, name); }),
              " \n " + name + " =   3.50000    \n");
    EXPECT_EQ(printed([&](Units& io) { ULAPRWC(io, a.data(), 3, 2, -4, OUT, 3, name); }),
              " \n " + name + " =   3.50000     FOR CROSS SECTION\n");
}

// The odd value is the last of the six, so a comparison that stopped one element early would take
// the array for constant and print one line.
TEST(ULAPRWC, ArrayDifferingOnlyInItsLastValueIsPrintedInFull) {
    std::vector<float> a(6, 3.5f);
    a[5] = 4.0f;
    const std::string name = "  ZONE ARRAY: Z1        ";
    EXPECT_EQ(printed([&](Units& io) { ULAPRWC(io, a.data(), 3, 2, 1, OUT, 3, name); }),
              " \n\n           " + name + " FOR LAYER   1\n \n" + ruler(1, 3, 3, 8) + dots(27) +
                  "   1      3.5     3.5     3.5\n   2      3.5     3.5     4.0\n");
    // A negative print code keeps the title only.
    EXPECT_EQ(printed([&](Units& io) { ULAPRWC(io, a.data(), 3, 2, 0, OUT, -1, name); }),
              " \n\n           " + name + "\n");
}

}  // namespace

namespace {

// The rows of every print code, compared with the same layouts written by
// gfortran (tests/data/global/print_codes): "@code" starts a real code's
// rows, "#code" an integer code's.
std::vector<std::string> oracle_rows(char kind, int code) {
    // VELDRAN_SOURCE_DIR must be defined by the build as a string. If the file cannot be opened,
    // the loop reads nothing and the result is empty, which the callers catch with ASSERT_FALSE.
    const std::string path = std::string(VELDRAN_SOURCE_DIR) + "/tests/data/global/print_codes/print_codes.txt";
    std::ifstream file(path);
    std::vector<std::string> rows;
    bool in = false;
    for (std::string l; std::getline(file, l);) {
        // Every marker line switches the collection on or off, so a section ends at the next
        // marker of either kind. An empty line is no marker, since l[0] is then the null
        // character, and it is kept as a row inside a section.
        if (l[0] == '@' || l[0] == '#') {
            in = l[0] == kind && std::stoi(l.substr(1)) == code;
            continue;
        }
        if (in) rows.push_back(l);
    }
    return rows;
}

// The lines after the ruler's dot line.
std::vector<std::string> rows_after_ruler(const std::string& out) {
    std::vector<std::string> rows;
    std::istringstream in(out);
    bool after = false;
    for (std::string l; std::getline(in, l);) {
        // The push stands before the test for dots, so the dot line itself is left out and
        // collection starts with the line after it.
        if (after) rows.push_back(l);
        // The search starts at index 1 to pass over the leading blank. Without the size check, the
        // line of a single blank before the ruler would count as dots, because nothing is left to
        // search in it.
        if (l.size() > 1 && l.find_first_not_of('.', 1) == std::string::npos) after = true;
    }
    return rows;
}

TEST(PrintCodes, EveryRealCodeLaysOutItsRowsAsGfortranDoes) {
    // The values run from -7.63 to 25.25, so both signs occur, with one large and one tiny
    // negative value added to test the limits of the fields. With 25 columns, codes that fit fewer
    // on a line also have to wrap.
    std::vector<float> a(25);
    for (int k = 1; k <= 25; ++k) a[static_cast<std::size_t>(k - 1)] = 1.37f * static_cast<float>(k) - 9.0f;
    a[6] = 12345.678f;
    a[19] = -0.000123f;
    for (int code = 1; code <= 21; ++code) {
        SCOPED_TRACE(code);
        const std::vector<std::string> expected = oracle_rows('@', code);
        // An empty expectation means that the data file or this code's section was not found; the
        // test stops here instead of comparing against nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(rows_after_ruler(printed([&](Units& io) { ULAPRW(io, a.data(), "X", 0, 0, 25, 1, 0, code, OUT); })),
                  expected);
    }
}

TEST(PrintCodes, EveryIntegerCodeLaysOutItsRowsAsGfortranDoes) {
    // The @ holds the place of the print code in the array control line and is replaced for each
    // code in the loop below. It occurs once, so the first match is the right one.
    std::string input = "INTERNAL 1 (FREE) @\n";
    // 37 and 201 have no common factor, so the 70 values are all different. They stay within -100
    // to 100 and mix signs and digit counts; the first is -63, the last 78.
    for (int k = 1; k <= 70; ++k) input += std::to_string((k * 37) % 201 - 100) + " ";
    input += "\n";
    for (int code = 1; code <= 9; ++code) {
        SCOPED_TRACE(code);
        const std::vector<std::string> expected = oracle_rows('#', code);
        ASSERT_FALSE(expected.empty());
        vtest::Sandbox box;
        std::string text = input;
        text.replace(text.find('@'), 1, std::to_string(code));
        box.write("in.txt", text);
        const std::string out = printed([&](Units& io) {
            // The integer rows are reached through the array reader: U2DINT reads unit 10 and
            // echoes the array to OUT with the code from the control line. Both units are open at
            // once on the same Units, so their numbers must differ.
            io.open(10, box.path("in.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read);
            std::vector<std::int32_t> ia(70);
            U2DINT(io, ia.data(), "ZONES", 1, 70, 0, 10, OUT);
        });
        EXPECT_EQ(rows_after_ruler(out), expected);
    }
}

}  // namespace
