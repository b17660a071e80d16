// Array readers: every form of the array control record, the values read and
// the echo written, and the messages of bad input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"

using namespace vld;
using vtest::Sandbox;

namespace {

constexpr int IN = 10;   // the package file holding the control record
constexpr int OUT = 11;  // the listing file
constexpr int EXT = 30;  // a unit the name file would have opened
// The two-dimensional cases read 2 rows of 3 columns. The counts differ, so a reader that swapped
// them would break the rows of the input and of the echo. Expected vectors are in row order:
// element 3 is row 2, column 1.
constexpr int NUMROW = 2, NUMCOL = 3;

// Ten characters, handed to the readers without padding. The messages and echoes must then show it
// followed by 14 blanks, as in kName24.
const std::string kName = "TEST ARRAY";
const std::string kName24 = "TEST ARRAY              ";  // as the readers print it: 24 characters

// Also cuts: a string longer than n loses its tail. With n = 20, "(FREE)" gets 14 blanks behind
// it, which is the fixed width of the format field in the heading and in the fixed-form record.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// A binary array record as the layer-array writer lays it out.
std::vector<char> binary_record(const std::vector<std::int32_t>& ints, const std::vector<float>& reals) {
    // The result is a 44-byte header (four 4-byte items, 16 characters of text, three 4-byte
    // integers) followed at once by the values. Six values make 68 bytes. The short files of the
    // error cases are measured against the same 44 bytes.
    std::vector<char> b;
    // Appends n raw bytes in the byte order of the host, with no padding or record marks between
    // items. The count is in bytes, not elements, hence the factors of 4 below.
    auto put = [&](const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        b.insert(b.end(), c, c + n);
    };
    const std::int32_t stepnum = 1, pernum = 1, numcol = NUMCOL, numrow = NUMROW, layer_number = 1;
    const float tper = 1.0f, tsim = 1.0f;
    put(&stepnum, 4);
    put(&pernum, 4);
    put(&tper, 4);
    put(&tsim, 4);
    // The literal is exactly 16 characters, 12 blanks and HEAD. Passing 16 leaves out its
    // terminating null, which would shift everything behind it by one byte.
    put("            HEAD", 16);
    // Columns come before rows in the header, the reverse of the order in which the readers take
    // their arguments.
    put(&numcol, 4);
    put(&numrow, 4);
    put(&layer_number, 4);
    // A case fills one of the two vectors and leaves the other empty, and an empty one adds
    // nothing. Integers and reals both take 4 bytes a value, so the file length does not tell them
    // apart.
    if (!ints.empty()) put(ints.data(), ints.size() * 4);
    if (!reals.empty()) put(reals.data(), reals.size() * 4);
    return b;
}

// One reader call on a fresh package file and listing file.
class Reader {
public:
    // input: what the package file holds; @DIR@ stands for the scratch directory.
    explicit Reader(const std::string& input) {
        // The marker is replaced before the text reaches the disk, so an OPEN/CLOSE record in the
        // package file names a real path. The unit is then opened for reading at the first line,
        // which is where the array reader expects the control record.
        box.write("in.txt", expand(input));
        io.open(IN, box.path("in.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read);
        io.open(OUT, box.path("out.lst"), FileStatus::Replace, FileForm::Formatted);
    }
    // Replaces the marker wherever it occurs, searching again from the start after each
    // replacement. It ends because the directory path does not contain the marker itself. The same
    // expansion is applied to the input and to the expected text, so both show the same path.
    std::string expand(std::string s) const {
        for (std::size_t p; (p = s.find("@DIR@")) != std::string::npos;) s.replace(p, 5, box.dir().string());
        return s;
    }
    // Closes the listing unit before reading the file, so that output still held in a buffer is
    // there to be compared. Call it after the last reader call: nothing can be written to the unit
    // afterwards.
    std::string listing() {
        io.close(OUT);
        return box.read("out.lst");
    }
    // Reads on from where the array reader left the package file, which shows how many lines it
    // took. A reader that took too few lines returns a data line here, and one that took too many
    // returns "<end>" instead of NEXT. Each call moves the unit on by a line.
    std::string next_input_line() {
        std::string l;
        return io.read_line(IN, l).ok() ? l : "<end>";
    }

    // Declared before io, so it is destroyed after it: the scratch directory outlives the units
    // opened on files in it.
    Sandbox box;
    Units io;
};

// Selects the reader a case calls: REL2 is U2DREL, INT2 is U2DINT and REL1 is U1DREL.
enum class Routine { REL2, INT2, REL1 };

// The cases fill the members by position, so their order matters. A case that gives opened or
// files must also write out next_line, even when it is the default.
struct ReadCase {
    // Becomes the last part of the test name, so it must be unique in the suite and hold only
    // characters that the test library accepts there.
    const char* name;
    Routine routine;
    // Decides what follows the array name in the echo: 1 gives " FOR LAYER   1", -1 gives " FOR
    // CROSS SECTION" and 0 gives nothing. U1DREL takes no layer, so its cases leave it at 0.
    int layer;
    std::string input;
    // For REL1 the size is also the number of values asked of the reader, so adding an element
    // here makes the reader want one more value from the input.
    std::vector<float> expected;  // integer arrays are compared as the same numbers
    std::string echo;             // what the listing file holds afterwards; @DIR@ expanded
    // The first line the reader must leave unread. The inputs place NEXT directly behind the lines
    // that belong to the array.
    std::string next_line = "NEXT";
    // An OPEN/CLOSE record's file (in the scratch directory): the echo
    // starts with its OPENING lines.
    std::string opened = {};
    // Files written beside the input: name and bytes; a name starting with
    // "ext" is opened on unit EXT (binary when it ends in ".bin").
    std::vector<std::pair<std::string, std::vector<char>>> files = {};
    // The test library finds this by argument lookup and prints the case name when a test fails,
    // instead of a dump of the bytes of the structure.
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// Turns readable file contents into the byte vector that the files member holds. Line ends stay as
// given and no null is added.
std::vector<char> text(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

// Echo fragments whose layout the control-record forms share.
std::string read_heading(const std::string& where, int unit, const std::string& format) {
    // The unit is right-justified in 4 columns: 10 becomes "  10", which gives "READING ON UNIT
    // 10". The buffer has room for 7 characters and the terminating null.
    char u[8];
    std::snprintf(u, sizeof u, "%4d", unit);
    return " \n\n\n           " + kName24 + where + "\n READING ON UNIT " + u + " WITH FORMAT: " + pad(format, 20) +
           "\n";
}

// Carries no state of its own. Each test builds a fresh Reader, so units and files are not shared
// between cases.
class ArrayControlRecord : public ::testing::TestWithParam<ReadCase> {};

// Sets up the files, calls one reader and then checks four things: the values, the line left
// unread, that unit 99 is closed, and the whole listing. The listing is compared for equality, so
// an extra blank or line in the echo fails the case.
TEST_P(ArrayControlRecord, ReadsTheValuesAndEchoesThem) {
    const ReadCase& c = GetParam();
    Reader r(c.input);
    for (const auto& [file, bytes] : c.files) {
        r.box.write_bytes(file, bytes);
        // Only a name that begins with "ext" is opened here, as the name file would do for an
        // EXTERNAL unit. Other files are just written, since the OPEN/CLOSE record makes the
        // reader open them. There is one EXT unit, so a case can have one such file.
        if (file.rfind("ext", 0) == 0) {
            // The length is tested first because size() - 4 would wrap around for a shorter name.
            // For "ext.bin" the last four of seven characters are ".bin", so it is opened as
            // binary; "ext.txt" is opened as formatted text.
            const bool binary = file.size() > 4 && file.substr(file.size() - 4) == ".bin";
            // Ends the test at once if the open fails. Going on would make the reader stop over a
            // unit that is not open and hide the real cause.
            ASSERT_TRUE(r.io.open(EXT, r.box.path(file), FileStatus::Old,
                                  binary ? FileForm::Binary : FileForm::Formatted, FileAction::Read)
                            .ok);
        }
    }
    std::vector<float> got;
    if (c.routine == Routine::INT2) {
        // The array starts out as -999, a value that no case expects, so an element the reader
        // leaves unset shows up in the comparison.
        std::vector<std::int32_t> a(NUMROW * NUMCOL, -999);
        U2DINT(r.io, a.data(), kName, NUMROW, NUMCOL, c.layer, IN, OUT);
        // Converts to float to share one expected vector type. The integers in the cases are small
        // enough for a float to hold exactly.
        got.assign(a.begin(), a.end());
    } else if (c.routine == Routine::REL2) {
        got.assign(NUMROW * NUMCOL, -999.0f);
        U2DREL(r.io, got.data(), kName, NUMROW, NUMCOL, c.layer, IN, OUT);
    } else {
        // The one-dimensional length follows from the case: five expected values ask for five, and
        // the (7F3.0) case asks for seven from one line.
        got.assign(c.expected.size(), -999.0f);
        U1DREL(r.io, got.data(), kName, static_cast<int>(got.size()), IN, OUT);
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(r.next_input_line(), c.next_line);
    // 99 is the unit that the OPENING lines and the headings of the OPEN/CLOSE cases name. If it
    // stayed open, a later OPEN/CLOSE record would find its unit in use.
    EXPECT_FALSE(r.io.is_open(99)) << "an OPEN/CLOSE file is closed within the call";
    // Built from the actual path, so the letters of the file name must appear as written in the
    // record even though its keywords may be in lower case. The path is followed by blanks up to
    // 200 characters. An empty opened means that no such lines are expected.
    const std::string opening =
        c.opened.empty() ? "" : " \n OPENING FILE ON UNIT   99:\n " + pad(r.box.path(c.opened), 200) + "\n";
    // Comes last because listing() closes the unit.
    EXPECT_EQ(r.listing(), opening + r.expand(c.echo));
}

// The values as read, for cases whose multiplier is 1, and for the one whose multiplier is 0.0.
// Integer cases use it too, as their results are compared as floats.
const std::vector<float> k123456 = {1, 2, 3, 4, 5, 6};

// Free-form records begin with a keyword. Fixed-form records go by columns: locator in 1-10,
// constant or multiplier in 11-20, format in 21-40, print code in 41-50. A multiplier of 2.0 turns
// 1..6 into 2..12, while 0.0 leaves the values as read. Print code -1 leaves just the heading in
// the listing. In the scale factor case, 2.5 becomes 0.25 and a bare 1 becomes 1e-7: six implied
// decimals, then one more power of ten.
INSTANTIATE_TEST_SUITE_P(
    Forms, ArrayControlRecord,
    // clang-format off
    ::testing::Values(
        ReadCase{"ConstantFillsAndReadsNoFurtherLine", Routine::REL2, 1, "CONSTANT 5.0\nNEXT\n",
                 {5, 5, 5, 5, 5, 5}, " \n " + kName24 + " =   5.00000     FOR LAYER   1\n"},
        ReadCase{"ConstantInteger", Routine::INT2, 0, "constant -7\nNEXT\n", {-7, -7, -7, -7, -7, -7},
                 " \n " + kName24 + " =             -7\n"},
        // clang-format on
        // A row may run over several lines; what follows its last value is ignored.
        ReadCase{"InternalFreeZeroMultiplierKeepsValues", Routine::REL2, 0,
                 "INTERNAL 0.0 (FREE) -1\n1 2\n3\n4,5 6 99\nNEXT\n", k123456, read_heading("", IN, "(FREE)")},
        ReadCase{"InternalFreeDoubledWithCode3EchoForCrossSection",
                 Routine::REL2,
                 -1,
                 "INTERNAL 2.0 (FREE) 3\n1 2 3\n4 5 6\nNEXT\n",
                 {2, 4, 6, 8, 10, 12},
                 read_heading(" FOR CROSS SECTION", IN, "(FREE)") + " \n"
                                                                    "           1       2       3\n"
                                                                    " ...........................\n"
                                                                    "   1      2.0     4.0     6.0\n"
                                                                    "   2      8.0    10.0    12.0\n"},
        // Fixed form: the format field is used as it stands, fields without a
        // decimal point take the descriptor's decimal places.
        ReadCase{"FixedFormWithUserFormat",
                 Routine::REL2,
                 2,
                 "        10       1.0" + pad("(3F4.1)", 20) + "        -1\n 1.5  25 3.5\n  45 5.5  65\nNEXT\n",
                 {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f},
                 read_heading(" FOR LAYER   2", IN, "(3F4.1)")},
        // clang-format off
        ReadCase{"FixedFormZeroLocatorIsConstant", Routine::REL2, 0, "         0      7.25\nNEXT\n",
                 {7.25f, 7.25f, 7.25f, 7.25f, 7.25f, 7.25f}, " \n " + kName24 + " =   7.25000    \n"},
        // clang-format on
        // F8.3 on 12345 gives 12.345.
        ReadCase{"ImpliedDecimals",
                 Routine::REL2,
                 0,
                 "INTERNAL 1.0 (3F8.3) -1\n   12345     1.5      -7\n"
                 "       1       2       3\nNEXT\n",
                 {12.345f, 1.5f, -0.007f, 0.001f, 0.002f, 0.003f},
                 read_heading("", IN, "(3F8.3)")},
        // A row that outruns one pass of the format resumes at the last
        // parenthesised group, not at the start (which would skip 2 columns).
        // Commas separate words, so such a format is quoted.
        ReadCase{"FormatReversionResumesAtLastGroup",
                 Routine::REL2,
                 0,
                 "INTERNAL 1.0 '(2x,F4.0,(F4.0))' -1\nxx   1   2\n3000\nxx   4   5\n6000\nNEXT\n",
                 {1, 2, 3000, 4, 5, 6000},
                 read_heading("", IN, "(2X,F4.0,(F4.0))")},
        // 1P scales input without an exponent only; 1 without a point takes
        // the 6 implied decimals of E15.6 as well.
        ReadCase{"ScaleFactorOnInput",
                 Routine::REL2,
                 0,
                 "INTERNAL 1.0 (1P5E15.6) -1\n   1.500000E+00   2.000000E+01            2.5\n"
                 "  -1.000000E-02              1              0\nNEXT\n",
                 {1.5f, 20.0f, 0.25f, -0.01f, 1e-7f, 0.0f},
                 read_heading("", IN, "(1P5E15.6)")},
        ReadCase{"IntegerUserFormat",
                 Routine::INT2,
                 0,
                 "INTERNAL 3 (20I4) -1\n   1  -2   3\n   4   5   6\nNEXT\n",
                 {3, -6, 9, 12, 15, 18},
                 read_heading("", IN, "(20I4)")},
        // Two arrays on one EXTERNAL unit: the second continues after the
        // first, and the unit stays open.
        // clang-format off
        ReadCase{"ExternalUnitIsNeitherOpenedNorClosed", Routine::INT2, 1,
                 "EXTERNAL 30 1 (FREE) -1\nNEXT\n", {1, 2, 3, 4, 5, 6},
                 read_heading(" FOR LAYER   1", EXT, "(FREE)"), "NEXT", "",
                 {{"ext.txt", text("1 2 3\n4 5 6\n7 8 9\n")}}},
        ReadCase{"OpenCloseInLowerCaseKeepsTheNameCase", Routine::REL2, 0,
                 "open/close @DIR@/Mixed.Case 1.0 (free) -1\nNEXT\n", k123456,
                 read_heading("", 99, "(FREE)"), "NEXT", "Mixed.Case",
                 {{"Mixed.Case", text("1 2 3\n4 5 6\n")}}},
        // clang-format on
        // A quoted name ends at its last non-blank character.
        // clang-format off
        ReadCase{"OpenCloseQuotedNameWithTrailingBlanks", Routine::REL2, 0,
                 "OPEN/CLOSE '@DIR@/q.txt   ' 1.0 (FREE) -1\nNEXT\n", k123456, read_heading("", 99, "(FREE)"), "NEXT",
                 "q.txt", {{"q.txt", text("1 2 3\n4 5 6\n")}}},
        // clang-format on
        ReadCase{"OpenCloseBinaryReal",
                 Routine::REL2,
                 1,
                 "OPEN/CLOSE @DIR@/a.bin 1.0 (BINARY) -1\nNEXT\n",
                 k123456,
                 " \n\n\n           " + kName24 + " FOR LAYER   1\n READING BINARY ON UNIT   99\n",
                 "NEXT",
                 "a.bin",
                 {{"a.bin", binary_record({}, k123456)}}},
        // The integer reader indents an unnamed layer's name; the real one does not.
        ReadCase{"OpenCloseBinaryInteger",
                 Routine::INT2,
                 0,
                 "OPEN/CLOSE @DIR@/i.bin 2 (binary) -1\nNEXT\n",
                 {2, 4, 6, 8, 10, 12},
                 " \n\n\n           " + kName24 + "\n READING BINARY ON UNIT   99\n",
                 "NEXT",
                 "i.bin",
                 {{"i.bin", binary_record({1, 2, 3, 4, 5, 6}, {})}}},
        // A negative locator reads a binary record; blank print-code columns
        // mean code 0, which echoes real arrays with code 12.
        // clang-format off
        ReadCase{"FixedFormNegativeLocatorReadsBinary", Routine::REL2, 0, "       -30       2.0\nNEXT\n",
                 {2, 4, 6, 8, 10, 12},
                 " \n\n\n " + kName24 +
                     "\n READING BINARY ON UNIT   30\n"
                     " \n"
                     "            1           2           3\n"
                     " ....................................\n"
                     "   1    2.000       4.000       6.000    \n"
                     "   2    8.000       10.00       12.00    \n",
                 "NEXT", "", {{"ext.bin", binary_record({}, k123456)}}},
        ReadCase{"FreeFormNegativeExternalReadsBinary", Routine::INT2, 0, "EXTERNAL -30 1 (FREE) -1\nNEXT\n",
                 k123456, " \n\n\n           " + kName24 + "\n READING BINARY ON UNIT   30\n", "NEXT", "",
                 {{"ext.bin", binary_record({1, 2, 3, 4, 5, 6}, {})}}},
        // clang-format on
        // An integer print code of 0 (or above 9) echoes with code 6.
        ReadCase{"IntegerPrintCodeZeroIsCode6", Routine::INT2, 0, "INTERNAL 1 (FREE) 12\n1 2 3\n4 5 6\nNEXT\n", k123456,
                 read_heading("", IN, "(FREE)") + " \n"
                                                  "                1           2           3\n"
                                                  " ........................................\n"
                                                  "   1            1           2           3\n"
                                                  "   2            4           5           6\n"},
        ReadCase{"IntegerPrintCode3",
                 Routine::INT2,
                 0,
                 "INTERNAL 1 (FREE) 3\n1 2 3\n4 -5 600\nNEXT\n",
                 {1, 2, 3, 4, -5, 600},
                 read_heading("", IN, "(FREE)") + " \n"
                                                  "        1   2   3\n"
                                                  " ................\n"
                                                  "   1    1   2   3\n"
                                                  "   2    4  -5 600\n"},
        // clang-format off
        ReadCase{"OneDimensionalFixedNegativeLocatorIsConstant", Routine::REL1, 0, "       -30       3.0\nNEXT\n",
                 {3, 3, 3, 3, 3}, " \n " + kName24 + " =   3.00000    \n"},
        ReadCase{"OneDimensionalTenToALineForCode0", Routine::REL1, 0, "INTERNAL 1.0 (FREE) 0\n1 2 3\n4 5\nNEXT\n",
                 {1, 2, 3, 4, 5},
                 read_heading("", IN, "(FREE)") +
                     "   1.0000       2.0000       3.0000       4.0000       5.0000    \n"},
        ReadCase{"OneDimensionalFiveToALineForPositiveCode", Routine::REL1, 0,
                 "INTERNAL 0.5 (7F3.0) 1\n  2  4  6  8 10 12 14\nNEXT\n", {1, 2, 3, 4, 5, 6, 7},
                 read_heading("", IN, "(7F3.0)") +
                     "   1.0000       2.0000       3.0000       4.0000       5.0000    \n"
                     "   6.0000       7.0000    \n"},
        ReadCase{"OneDimensionalOpenCloseIsAlwaysText", Routine::REL1, 0,
                 "OPEN/CLOSE @DIR@/d.txt 10.0 (FREE) -1\nNEXT\n", {10, 20, 30},
                 read_heading("", 99, "(FREE)"), "NEXT", "d.txt", {{"d.txt", text("1 2 3\n")}}}),
    // clang-format on
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// Bad input: the run stops, and the listing file says what and where.
struct BadCase {
    // Used as the end of the test name, under the same limits as in ReadCase.
    const char* name;
    Routine routine;
    // Needs no NEXT line, because the run stops and the position in the package file is not
    // checked.
    std::string input;
    std::string message;  // a part of the listing file; @DIR@ expanded
    // These files are written but never opened by the test, so a case can reach them only through
    // an OPEN/CLOSE record.
    std::vector<std::pair<std::string, std::vector<char>>> files = {};
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

// Separate from ArrayControlRecord because the parameter type differs: a bad case has a message to
// look for instead of values and an echo.
class ArrayInputError : public ::testing::TestWithParam<BadCase> {};

// The message is looked for in the listing file and not in the exception, so a case passes only if
// the reader wrote it there before stopping.
TEST_P(ArrayInputError, StopsWithAMessageNamingTheArrayAndUnit) {
    const BadCase& c = GetParam();
    Reader r(c.input);
    for (const auto& [file, bytes] : c.files) r.box.write_bytes(file, bytes);
    // Both arrays exist in every case and the routine picks one. Six elements also cover the five
    // that U1DREL is asked for.
    std::vector<float> a(NUMROW * NUMCOL);
    std::vector<std::int32_t> ia(NUMROW * NUMCOL);
    // Another type of exception, or none, fails the test. The layer is fixed at 1, so messages of
    // the two-dimensional readers carry " FOR LAYER   1" behind the name, while those of U1DREL go
    // on directly after it.
    EXPECT_THROW(
        {
            if (c.routine == Routine::INT2)
                U2DINT(r.io, ia.data(), kName, NUMROW, NUMCOL, 1, IN, OUT);
            else if (c.routine == Routine::REL2)
                U2DREL(r.io, a.data(), kName, NUMROW, NUMCOL, 1, IN, OUT);
            else
                U1DREL(r.io, a.data(), kName, 5, IN, OUT);
        },
        StopRun);
    // Taken after the throw. Closing the unit here completes the file even though the reader was
    // left halfway.
    const std::string listing = r.listing();
    // Looks for a part of the listing, since a heading may stand before the message. The whole
    // listing is printed on failure.
    EXPECT_NE(listing.find(r.expand(c.message)), std::string::npos) << listing;
}

// The middle of a read error message, from the array name to the start of its next line. The
// marker is still in it and is expanded by the test together with the rest of the message.
const std::string kInFile = " ON UNIT   10 (FILE \"@DIR@/in.txt\"):\n ";

// The cases differ in how far the reader gets. "      12.5" fills the ten locator columns but is
// no integer, so the control record itself fails. In " 1.0 abc 3.0" under (3F4.1), columns 5-8
// give the field ' abc'. The file s.bin holds 64 bytes, a full 44-byte header and five of the six
// values, while h.bin ends after 20 bytes, inside the header.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayInputError,
    ::testing::Values(
        BadCase{"ExternalUnitNotOpen", Routine::REL2, "EXTERNAL 55 1.0 (FREE) 0\n",
                "\n UNIT 55 NAMED ON THE ARRAY CONTROL RECORD FOR " + kName24 +
                    " FOR LAYER   1 IS NOT OPEN:\n AN EXTERNAL ARRAY FILE MUST BE OPENED THROUGH THE NAME FILE -- STOP "
                    "EXECUTION (U2DREL)\n"},
        BadCase{"FixedFormUnitNotOpen", Routine::REL1, "        44       1.0(FREE)\n",
                "UNIT 44 NAMED ON THE ARRAY CONTROL RECORD FOR " + kName24 + " IS NOT OPEN"},
        BadCase{"OpenCloseFileMissing", Routine::INT2, "OPEN/CLOSE @DIR@/none.dat 1 (FREE) 0\n",
                "\n CANNOT OPEN FILE \"@DIR@/none.dat\" NAMED ON THE OPEN/CLOSE ARRAY CONTROL RECORD FOR " + kName24 +
                    " FOR LAYER   1:\n FILE DOES NOT EXIST -- STOP EXECUTION (U2DINT)\n"},
        BadCase{"OneDimensionalOpenCloseFileMissing", Routine::REL1, "OPEN/CLOSE @DIR@/none.dat 1.0 (FREE) 0\n",
                "CANNOT OPEN FILE \"@DIR@/none.dat\" NAMED ON THE OPEN/CLOSE ARRAY CONTROL RECORD FOR " + kName24 +
                    ":\n FILE DOES NOT EXIST -- STOP EXECUTION (U1DREL)"},
        BadCase{"ArrayEndsEarly", Routine::REL2, "INTERNAL 1.0 (FREE) 0\n1 2 3\n4 5\n",
                "\n ERROR READING " + kName24 + " FOR LAYER   1" + kInFile +
                    "THE FILE ENDS BEFORE ROW    2 IS COMPLETE -- STOP EXECUTION (U2DREL)\n"},
        BadCase{"OneDimensionalEndsEarly", Routine::REL1, "INTERNAL 1.0 (FREE) 0\n1 2\n",
                "THE FILE ENDS BEFORE THE ARRAY OF 5 VALUES IS COMPLETE -- STOP EXECUTION (U1DREL)"},
        BadCase{"FormattedRowsEndEarly", Routine::INT2, "INTERNAL 1 (3I4) 0\n   1   2   3\n",
                "THE FILE ENDS BEFORE ROW    2 IS COMPLETE -- STOP EXECUTION (U2DINT)"},
        BadCase{"ValueIsNotAReal", Routine::REL2, "INTERNAL 1.0 (FREE) 0\n1 x 3\n4 5 6\n",
                "\n ERROR READING " + kName24 + " FOR LAYER   1" + kInFile +
                    "ROW    1: cannot read 'x' as a real number (item 2 of a list-directed read) -- STOP EXECUTION "
                    "(U2DREL)\n"},
        BadCase{"ValueIsNotAnInteger", Routine::INT2, "INTERNAL 1 (FREE) 0\n1 2 3\n4 1.5 6\n",
                "ROW    2: cannot read '1.5' as an integer"},
        BadCase{"FormattedFieldIsNotANumber", Routine::REL2, "INTERNAL 1.0 (3F4.1) 0\n 1.0 abc 3.0\n",
                "ROW    1: cannot read ' abc' as a real number"},
        BadCase{"BinaryRecordTooShort",
                Routine::REL2,
                "OPEN/CLOSE @DIR@/s.bin 1.0 (BINARY) 0\n",
                "THE FILE ENDS BEFORE ALL 6 VALUES OF THE BINARY ARRAY RECORD ARE READ -- STOP EXECUTION (U2DREL)",
                {{"s.bin", std::vector<char>(44 + 20, '\0')}}},
        BadCase{"BinaryHeaderTooShort",
                Routine::INT2,
                "OPEN/CLOSE @DIR@/h.bin 1 (BINARY) 0\n",
                "THE FILE ENDS IN THE HEADER OF THE BINARY ARRAY RECORD -- STOP EXECUTION (U2DINT)",
                {{"h.bin", std::vector<char>(20, '\0')}}},
        BadCase{"NoControlRecord", Routine::REL2, "",
                "THE FILE ENDS WHERE THE ARRAY CONTROL RECORD WAS EXPECTED -- STOP EXECUTION (U2DREL)"},
        BadCase{"FixedFormFieldsDoNotRead", Routine::REL2, "      12.5\n",
                "\n ERROR READING ARRAY CONTROL RECORD FOR " + kName24 + " FOR LAYER   1:\n " + pad("      12.5", 200) +
                    "\n"},
        BadCase{"OneDimensionalFixedFormFieldsDoNotRead", Routine::REL1, "      12.5\n",
                "\n ERROR READING ARRAY CONTROL RECORD FOR " + kName24 + ":\n "},
        BadCase{"FreeFormConstantIsNotANumber", Routine::REL2, "CONSTANT x\n",
                "\n FILE UNIT   10 : ERROR CONVERTING \"x\" TO A REAL NUMBER IN LINE:\n CONSTANT x"},
        BadCase{"IntegerMultiplierIsNotAnInteger", Routine::INT2, "INTERNAL 1.0 (FREE) 0\n",
                "ERROR CONVERTING \"1.0\" TO AN INTEGER IN LINE:"},
        BadCase{"InvalidFormat", Routine::REL2, "INTERNAL 1.0 (3Q4.1) 0\n1 2 3\n", "THE FORMAT IS NOT VALID: "},
        // "(FREE)" must start in column 21 of a fixed-form record; from
        // column 22 it is taken as a reading format, and not a valid one.
        BadCase{"FixedFormFreeOneColumnLate", Routine::REL2, "        10       1.0 (FREE)\n1 2 3\n4 5 6\n",
                "READING ON UNIT   10 WITH FORMAT:  (FREE)             \n \n ERROR READING " + kName24 +
                    " FOR LAYER   1" + kInFile + "THE FORMAT IS NOT VALID: "},
        BadCase{"FormatOfWrongType", Routine::REL2, "INTERNAL 1.0 (3I4) 0\n   1   2   3\n",
                "THE FORMAT CANNOT READ THESE VALUES: "}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// The file the name-file check takes an input to read through a control
// line is the file the array and list readers open for it, and a line that
// is no OPEN/CLOSE line for the check is none for the readers either.
TEST(ArrayReaders, OpenCloseLinesAreTakenAsTheNameFileCheckTakesThem) {
    const std::pair<std::string, std::string> lines[] = {
        {"OPEN/CLOSE no-such-array.txt 1.0 (FREE) 0", "no-such-array.txt"},
        {"open/close,'no such array.txt' 1.0 (FREE) 0", "no such array.txt"},
        {" \t'Open/Close' no-such-array.txt 1.0 (FREE) 0", "no-such-array.txt"},
        {"OPEN/CLOSE 'no-such-array.txt   ' 1.0 (FREE) 0", "no-such-array.txt"},
        {"OPEN/CLOSEno-such-array.txt 1.0 (FREE) 0", ""},
        {"OPEN-CLOSE no-such-array.txt 1.0 (FREE) 0", ""},
        {"# OPEN/CLOSE no-such-array.txt 1.0 (FREE) 0", ""},
        {"CONSTANT 1.0", ""}};
    for (const auto& [line, file] : lines) {
        SCOPED_TRACE(line);
        Units io;
        EXPECT_EQ(open_close_file(io, FixedStr<200>(line)), file);
        Reader array(line + "\n");
        std::vector<float> a(NUMROW * NUMCOL);
        try {
            U2DREL(array.io, a.data(), kName, NUMROW, NUMCOL, 1, IN, OUT);
        } catch (const StopRun&) {
        }
        const std::string array_listing = array.listing();
        Reader list(line + "\n");
        FixedStr<200> LINE;
        try {
            open_list_source(list.io, IN, OUT, LINE, 1, "TEST");
        } catch (const StopRun&) {
        }
        const std::string list_listing = list.listing();
        if (file.empty()) {
            EXPECT_EQ(array_listing.find("OPENING FILE ON UNIT"), std::string::npos) << array_listing;
            EXPECT_EQ(list_listing.find("OPENING FILE ON UNIT"), std::string::npos) << list_listing;
        } else {
            EXPECT_NE(array_listing.find("CANNOT OPEN FILE \"" + file + "\" NAMED ON THE OPEN/CLOSE"),
                      std::string::npos)
                << array_listing;
            EXPECT_NE(list_listing.find("CANNOT OPEN THE LIST FILE \"" + file + "\""), std::string::npos)
                << list_listing;
        }
    }
}

// A large free-format array goes through the row reader intact.
TEST(ArrayReaders, LargeFreeFormatPlane) {
    // 120000 values. The largest, 119999, is far below 2^24, so a float holds each one exactly and
    // the comparison needs no tolerance.
    const int nr = 300, nc = 400;
    std::string input = "INTERNAL 1.0 (FREE) -1\n";
    for (int i = 0; i < nr; ++i) {
        // The value is its own position in row order. A line ends after every 20th column, so one
        // row runs over 20 lines.
        for (int j = 0; j < nc; ++j) input += std::to_string(i * nc + j) + (j % 20 == 19 ? "\n" : " ");
        // Column 400 has already ended its line, so this adds a blank line after each row. The
        // free-format read has to pass over it to find the next row.
        input += "\n";
    }
    Reader r(input);
    // Widened before the multiplication, so the product is formed in the size type and not in int.
    std::vector<float> a(static_cast<std::size_t>(nr) * nc);
    U2DREL(r.io, a.data(), kName, nr, nc, 1, IN, OUT);
    // Stops at the first wrong element; going on could print a message for each of the 120000. A
    // lost or doubled value shows at the index where the shift begins.
    for (std::size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k], static_cast<float>(k));
}

}  // namespace
