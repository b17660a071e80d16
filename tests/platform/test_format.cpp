// Edit-descriptor formats: hand-checked output, input and list-directed cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/fixed_str.hpp"
#include "platform/format.hpp"

namespace {

using namespace vld::fmt;

// The span points into the list's own array, which lives until the call is over. A FormatError
// from compiling or from writing passes through to the caller, and the EXPECT_THROW checks rely on
// that.
std::string out(std::string_view format, std::initializer_list<OutItem> items) {
    return to_string(compile(format), std::span<const OutItem>(items.begin(), items.size()));
}

// A record source over a fixed list of lines. The views it hands out point into its own strings,
// so they hold as long as the object does, and running out of lines is how a test produces the end
// of input.
class Lines final : public RecordSource {
public:
    explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    bool next(std::string_view& line) override {
        if (at_ >= lines_.size()) return false;
        line = lines_[at_++];
        return true;
    }
    // Counts the records handed out, which shows whether a read took one record too many.
    std::size_t consumed() const { return at_; }

private:
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
};

// Copies each record as it arrives, so nothing depends on how long the writer keeps the viewed
// text.
struct Collect final : RecordSink {
    std::vector<std::string> records;
    void record(std::string_view line) override { records.emplace_back(line); }
};

// One format, its items and the full expected text. Records are joined by a line feed with none
// after the last, and the '|' literals in the formats make the field edges visible.
struct OutCase {
    const char* format;
    std::vector<OutItem> items;
    const char* expected;
};

void check_table(const std::vector<OutCase>& cases) {
    for (const OutCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(to_string(compile(c.format), c.items), c.expected);
    }
}

// Single precision matters in the list-directed test, where a float takes 17 columns and a double
// 26.
const float kInf = std::numeric_limits<float>::infinity();

// Covers one descriptor family per row, mostly where a value barely fits its width. I5.3 turns -7
// into \" -007\", three digits plus the sign, while I3.3 has no room for the sign and gives
// asterisks. F4.3 drops the zero before the point to fit \".500\", which F5.3 keeps.
TEST(FormatOutput, DataDescriptors) {
    // A value that rounds to zero keeps its minus sign, as in \"-0.000\". Infinity is spelled out
    // where the width allows: F8.2 holds \"Infinity\", but \"-Infinity\" needs nine columns and
    // shortens to \"-Inf\", and F3.1 has no room even for that.
    check_table({
        {"(I5,'|',I5.3,'|',I3.3,'|',I0,'|',I5.0,'|',I1)", {42, -7, -7, -123, 0, 10}, "   42| -007|***|-123|     |*"},
        {"(F8.3,'|',F10.0,'|',F4.3,'|',F5.3,'|',F0.3)",
         {3.14159, 123.4, 0.5f, 0.5f, 0.5f},
         "   3.142|      123.|.500|0.500|.500"},
        // ties round to even on the exact binary value
        {"(F5.2,'|',F3.0,'|',F4.0)", {0.125f, 2.5f, 3.5}, " 0.12| 2.|  4."},
        {"(F6.3,'|',F6.3,'|',F3.1,'|',F5.1,'|',F1.0)",
         {-0.0001f, -0.0f, -0.04f, -99.96f, 0.0f},
         "-0.000|-0.000|-.0|*****|*"},
        {"(E12.4,'|',E10.4,'|',E9.4,'|',E12.4E3,'|',E12.4)",
         {1234.5678, 1.234f, 1.234f, 1e-30f, -0.0f},
         "  0.1235E+04|0.1234E+01|.1234E+01| 0.1000E-029| -0.0000E+00"},
        // three-digit exponents drop the letter; too many digits for Ee give asterisks
        {"(E12.4,'|',E11.4,'|',D15.7,'|',E10.3E1)",
         {1e100, 1e-101, 1e300, 1e10},
         "  0.1000+101| 0.1000-100|  0.1000000+301|**********"},
        {"(ES12.4,'|',ES8.1,'|',EN12.3,'|',EN12.3,'|',EN12.3)",
         {12345.0f, 9.96f, 999.94f, 1e-5f, 0.0},
         "  1.2345E+04| 1.0E+01| 999.940E+00|  10.000E-06|   0.000E+00"},
        {"(L3,'|',L1,'|',A,'|',A2,'|',A6,'|',G4.1)",
         {true, false, "abc", "abc", "abc", false},
         "  T|F|abc|ab|   abc|   F"},
        {"(G12.5,'|',G5.2)", {17, -123}, "          17| -123"},
        {"(SP,I4,F6.2,E11.3,SS,I3,SP,G7.1,S,I3)", {7, 1.5f, 1.5f, 8, 2.0f, 9}, "  +7 +1.50 +0.150E+01  8+2.      9"},
        {"(F8.2,'|',F8.2,'|',F4.1,'|',F3.1,'|',F2.1,'|',E12.4,'|',G12.4)",
         {-kInf, kInf, -kInf, -kInf, kInf, std::numeric_limits<double>::quiet_NaN(), -kInf},
         "    -Inf|Infinity|-Inf|***|**|         NaN|   -Infinity"},
    });
}

// Under E the factor moves the point and corrects the exponent, so the value stays the same:
// 1.2345 under 2P is 12.345E-01. Under F it multiplies: 2PF12.4 prints 123.4500. G follows the E
// rule in its exponent form and ignores the factor in its fixed form.
TEST(FormatOutput, ScaleFactor) {
    check_table({
        {"(1PE12.4,'|',2PE12.4,'|',-1PE12.4,'|',0PE12.4)",
         {1.2345f, 1.2345f, 1.2345f, 1.2345f},
         "  1.2345E+00|  12.345E-01|  0.0123E+02|  0.1235E+01"},
        {"(2PF12.4,'|',-1PF12.4,'|',-2PF8.1,'|',1PF8.2)",
         {1.2345f, 1.2345f, 1.2345f, 1.5},
         "    123.4500|      0.1235|     0.0|   15.00"},
        // the scale factor holds for the rest of the format, ES/EN ignore it
        {"(1PE10.3,F8.3,ES10.2,1X,EN9.2)", {1e300, 0.0005, 12.0, 12.0}, " 1.000+300   0.005  1.20E+01 12.00E+00"},
        {"(1PG12.5,'|',1PG12.5,'|',-1PG12.5,'|',2PG12.5)",
         {1e10f, 5.0f, 1e10f, 1e10f},
         " 1.00000E+10|  5.0000    | 0.01000E+12| 10.0000E+09"},
        // zero keeps exponent 0 under any scale factor
        {"(1PE12.4,'|',-1PE12.4)", {0.0f, 0.0f}, "  0.0000E+00|  0.0000E+00"},
        // "1P5E12.4" without commas; the factor persists across reversion
        {"(1X,1P5E10.2)",
         {1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
         "   1.00E+00  2.00E+00  3.00E+00  4.00E+00  5.00E+00\n   6.00E+00"},
        {"(1X,1P,E12.4/(1X,F8.3))", {1.0f, 2.0f, 3.0f}, "   1.0000E+00\n   20.000\n   30.000"},
        {"(1X,1P,2E12.4,0P,F8.3)", {1.0f, 2.0f, 3.0f, 4.0f}, "   1.0000E+00  2.0000E+00   3.000\n   4.0000E+00"},
    });
    EXPECT_THROW(out("(E12.0)", {1.0}), FormatError);  // no digit left with 0P
    // Three digits before the point would leave 1 - 3 + 1 = -1 digits after it, so the format is
    // refused when it is used.
    EXPECT_THROW(out("(3PE12.1)", {1.0}), FormatError);
}

// The choice between the two forms is made on the rounded value. With five digits 99999.5 rounds
// to 100000 and goes to the exponent form, while 99999.4 stays fixed as 99999. The fixed form
// leaves blanks where the exponent would stand: four, or five with E3.
TEST(FormatOutput, GeneralEditingBoundaries) {
    check_table({
        // fixed form from 0.1 to below 10**d after rounding, exponent form outside
        {"(G12.5,'|',G12.5,'|',G12.5,'|',G12.5,'|',G12.5)",
         {0.09999, 0.1, 9.9999, 99999.5, 99999.4},
         " 0.99990E-01| 0.10000    |  9.9999    | 0.10000E+06|  99999.    "},
        {"(G12.5,'|',G12.5,'|',G12.5,'|',G12.5)",
         {0.0999995f, 0.09999949f, 0.999995f, 9.999949f},
         " 0.10000    | 0.99999E-01|  1.0000    |  9.9999    "},
        // single-precision boundary arithmetic: 9.99995 rounds into the fixed form
        {"(G12.5)", {9.99995f}, "  10.000    "},
        {"(G12.5E3,'|',G12.5E3,'|',G10.3,'|',G6.1,'|',G3.1,'|',G7.2)",
         {1e10f, 5.0f, 1e10f, 5.0f, 5.0f, 0.5f},
         "0.10000E+011| 5.0000     | 0.100E+11|5.    |***|.50    "},
        // G of zero uses the exponent form (under the current scale factor)
        {"(G12.5,'|',1PG12.5,'|',G14.6,'|',G10.3)",
         {0.0f, 0.0f, -0.0, 0.0},
         " 0.00000E+00| 0.00000E+00| -0.000000E+00| 0.000E+00"},
    });
}

// When items are left over, the format goes back to its last parenthesised group, with its repeat
// count, on a new record. When items run out, literals are still written up to the next data
// descriptor or colon, which is why 'x' appears without the colon and not with it.
TEST(FormatOutput, RecordsAndControl) {
    // Tabs move the position without erasing. In the row giving \"ZXbcY\", T2 puts X over a, TR2
    // puts Y in column 5, TL5 goes back to column 1 where Z replaces 1, and the closing 10X adds
    // no blanks. TL10 after three columns stops at column 1.
    check_table({
        {"(1X,'a'/1X,'b',2(I3,'q'))", {1, 2, 3, 4, 5}, " a\n b  1q  2q\n  3q  4q\n  5q"},
        {"(1X,2I3,(1X,I2,3I3))", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "   1  2  3  4  5  6\n  7  8  9 10\n 11"},
        {"(2(1X,I2),2('-'),3I3)", {1, 2, 3, 4, 5}, "  1  2--  3  4  5"},
        {"(1X,I3,:,'x',I3)", {5}, "   5"},
        {"(1X,I3,'x',I3)", {5}, "   5x"},
        {"(A,A)", {"a"}, "a"},
        {"(' no items ',I5,' never')", {}, " no items "},
        {"(/,1X,'a',//)", {}, "\n a\n\n"},
        {"(1X/1X,'A'/)", {}, " \n A\n"},  // a record of positioning alone keeps its blanks
        {"(3X)", {}, "   "},
        {"(2/'x')", {}, "\n\nx"},
        {"('1abc',T2,'X',TR2,'Y',TL5,'Z',10X)", {}, "ZXbcY"},
        {"(I3,TL10,'ab',T1,'c')", {7}, "cb7"},
        {"('abc',T10,'d',5X)", {}, "abc      d"},
        {"(5('-'),3HH'x,\"q\"\"\",'a''b')", {}, "-----H'xq\"a'b"},
        {"  ( 1 x , i 3 , f 6 . 2 )  ", {5, 1.5}, "   5  1.50"},
        {"1X,I2,1X,A", {9, "z"}, "  9 z"},
        {"(1X,A,'|',A)", {OutItem::texts("abcdef", 3, 2)}, " ab|cd\n ef|"},
    });
    // A span counts as one item per element, so the five values are 1, 1.5, 2.5, 3.5 and 2. The
    // first record takes three, and the group after the slash takes the other two.
    const std::vector<double> v{1.5, 2.5, 3.5};
    const std::vector<std::int32_t> k{1, 2};
    check_table({{"(1X,I2,2F5.1/(1X,F5.1,I2))", {k[0], std::span<const double>(v), k[1]}, "  1  1.5  2.5\n   3.5 2"}});
}

TEST(FormatCompile, ErrorsNameTheFormat) {
    for (const char* bad : {"(I5", "I5)", "(Q5)", "(F8)", "(E12)", "(I5,'abc)", "(0I5)", "(A0)", "(E0.3)", "(P)",
                            "(-I5)", "(5H)", "(TL)"}) {
        SCOPED_TRACE(bad);
        try {
            compile(bad);
            // Reached only when compiling throws nothing; an exception of another type would not
            // be caught below and would fail the test too.
            ADD_FAILURE() << "compiled";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
    // Equal text gives the same compiled object, even from a literal and a temporary string, so
    // the lookup goes by content and the result must outlive the string it was compiled from.
    EXPECT_EQ(&compile("(1X,I5)"), &compile(std::string("(1X,I5)")));
    // These formats are well formed; the error comes from pairing an item with a descriptor of
    // another type. Integers are not converted for F, nor reals for I.
    EXPECT_THROW(out("(I5)", {1.5}), FormatError);
    EXPECT_THROW(out("(F5.1)", {3}), FormatError);
    EXPECT_THROW(out("(A5)", {3}), FormatError);
    EXPECT_THROW(out("(L2)", {"x"}), FormatError);
    // Going back to the start of this format would never use up the item, so it has to be an error
    // and not a loop.
    EXPECT_THROW(out("(1X,'a')", {1}), FormatError);  // items but no data descriptor
}

// --- formatted input ---------------------------------------------------------

TEST(FormatInput, NumericFields) {
    // Without a point in the field, the last d digits are decimals: \"12345\" under F8.3 is
    // 12.345. BZ reads the blanks after \"12\" as zeros, so F5.2 sees 12000 and gives 120. A scale
    // factor of 2 divides by 100 unless the field has an exponent: \"25\" gives 0.0025, \"25E1\"
    // gives 2.5.
    struct Case {
        const char* format;
        const char* record;
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        {"(F8.3)", "   12345", 12.345},   {"(F8.3)", "  1.5E3", 1500.0},   {"(F8.3)", "1.5-3", 1.5e-3},
        {"(F8.3)", "1.5+3", 1500.0},      {"(E10.2)", "1.5D3", 1500.0},    {"(F8.3)", "1 2 3", 0.123},
        {"(F8.3)", "", 0.0},              {"(F5.2)", "-.5", -0.5},         {"(G8.2)", "12", 0.12},
        {"(BZ,F5.2)", "12", 120.0},       {"(2PF5.2)", "25", 0.0025},      {"(2PF5.2)", "25E1", 2.5},
        {"(-1PF5.2)", "2.5", 25.0},       {"(D10.3)", "-7e-2", -7e-5},     {"(F4.1)", "12345", 123.4},
        {"(5X,F5.1)", "xxxxx 12.5", 12.5}, {"(T3,F2.0)", "1234", 34.0},  {"(F3.0,TL2,F2.0)", "1234", 23.0},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on '" + c.record + "'");
        double v = -99, first = -99;
        Lines src({c.record});
        const bool two = std::string_view(c.format).find("TL") != std::string_view::npos;
        // The TL format reads some columns twice and needs two targets: F3.0 takes \"123\", TL2
        // steps back to column 2, and F2.0 takes \"23\", which lands in v. The other formats use
        // just the first item.
        const InItem items[] = {two ? InItem(first) : InItem(v), v};
        ASSERT_TRUE(read_formatted(compile(c.format), std::span<const InItem>(items, two ? 2 : 1), src).ok());
        EXPECT_DOUBLE_EQ(v, c.expected);
    }
    float f = 0;
    std::int32_t i = 0;
    std::int64_t big = 0;
    bool b = false;
    // The fields are 8, 4, 11 and 7 columns wide. L7 ends before the closing point of .TRUE. and
    // still reads true, and the third value needs 64 bits.
    Lines src({" 1.5e+03 -42 9000000000  .TRUE."});
    const InItem items[] = {f, i, big, b};
    ASSERT_TRUE(read_formatted(compile("(F8.0,I4,I11,L7)"), items, src).ok());
    EXPECT_EQ(f, 1500.0f);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(big, 9000000000LL);
    EXPECT_TRUE(b);
}

TEST(FormatInput, TextWidths) {
    vld::FixedStr<4> a, b, c;
    Lines src({"abcdefghijk"});
    const InItem items[] = {a, b, c};
    // A6 into 4 characters keeps the rightmost 4; A2 is padded; A takes 4.
    ASSERT_TRUE(read_formatted(compile("(A6,A2,A)"), items, src).ok());
    EXPECT_EQ(a.view(), "cdef");
    EXPECT_EQ(b.view(), "gh  ");
    // After 6 + 2 columns only \"ijk\" is left for a width of 4; a short record is filled with
    // blanks and is not the end of input.
    EXPECT_EQ(c.view(), "ijk ");
}

TEST(FormatInput, RecordsReversionAndEnd) {
    std::vector<std::int32_t> v(5, -1);
    Lines src({"  1  2", "  3  4", "  5", "  6"});
    ASSERT_TRUE(read_formatted(compile("(2I3)"), {{InItem(v)}}, src).ok());
    EXPECT_EQ(v, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    // Five values at two per record need three records, and the fourth stays unread.
    EXPECT_EQ(src.consumed(), 3u);

    // a slash starts a new record; reversion goes to the last group
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    // The first record gives 7 and the second, past \"xx\", gives 8. The group (2X,I3) then
    // repeats on a new record each time: \"  9\" gives 9, but on \" 10\" the 2X skips the 1 and
    // leaves 0.
    Lines src2({"  7", "xx  8", "  9", " 10"});
    const InItem four[] = {a, b, c, d};
    ASSERT_TRUE(read_formatted(compile("(I3/(2X,I3))"), four, src2).ok());
    EXPECT_EQ((std::vector{a, b, c, d}), (std::vector{7, 8, 9, 0}));  // 2X applies again after reversion

    std::int32_t x = -1, y = -1;
    Lines short_file({"    5"});
    const InItem xy[] = {x, y};
    // The second item needs another record and there is none. The value already read stays in x.
    EXPECT_EQ(read_formatted(compile("(I5)"), xy, short_file).status, ReadStatus::End);
    EXPECT_EQ(x, 5);
    Lines one({"    5"});
    // The item is satisfied, but the slash still asks for a following record, so the result is the
    // end of input.
    EXPECT_EQ(read_formatted(compile("(I5/)"), {{InItem(x)}}, one).status, ReadStatus::End);
    Lines empty({});
    EXPECT_EQ(read_formatted(compile("(I5)"), {{InItem(x)}}, empty).status, ReadStatus::End);
}

TEST(FormatInput, BadFieldsReportTheText) {
    struct Case {
        const char* format;
        const char* record;
        bool integer;
    };
    // The integer cases fail on a decimal point, even with nothing after it, and on a value beyond
    // 32 bits, which is reported and not wrapped. \"1e\" fails because no digits follow the
    // exponent letter.
    for (const Case& c : {Case{"(I5)", "  1.5", true}, Case{"(I8)", "+5.", true}, Case{"(F5.1)", "abc", false},
                          Case{"(F5.1)", "1e", false}, Case{"(I12)", " 99999999999", true}}) {
        SCOPED_TRACE(c.record);
        std::int32_t i = 0;
        double v = 0;
        Lines src({c.record});
        const ReadResult r = c.integer ? read_formatted(compile(c.format), {{InItem(i)}}, src)
                                       : read_formatted(compile(c.format), {{InItem(v)}}, src);
        EXPECT_EQ(r.status, ReadStatus::Error);
        EXPECT_NE(r.message.find(vld::trim_right(c.record)), std::string::npos) << r.message;
    }
}

// --- list-directed input -----------------------------------------------------

TEST(ListInput, SeparatorsRepeatsNullsAndSlash) {
    std::int32_t a = -1, b = -1, c = -1, d = -1, e = -1;
    const InItem five[] = {a, b, c, d, e};
    // Resetting to -1 makes null values visible, since a null leaves its variable as it was. The
    // items stay bound to the same five variables, and each call reads from a fresh source.
    auto read5 = [&](std::vector<std::string> lines) {
        a = b = c = d = e = -1;
        Lines src(std::move(lines));
        return read_list(five, src);
    };
    // A comma with blanks around it is a single separator. Reading goes on into the next record
    // until five values are found, and the 6 is left over.
    ASSERT_TRUE(read5({"1 2,3 , 4", " 5 6"}).ok());
    EXPECT_EQ((std::vector{a, b, c, d, e}), (std::vector{1, 2, 3, 4, 5}));
    ASSERT_TRUE(read5({"1,,3,", ",5"}).ok());  // two commas in a row: b null; record end, comma: d null
    EXPECT_EQ((std::vector{a, b, c, d, e}), (std::vector{1, -1, 3, -1, 5}));
    ASSERT_TRUE(read5({",2 3*7"}).ok());  // a leading comma is a null value
    EXPECT_EQ((std::vector{a, b, c, d, e}), (std::vector{-1, 2, 7, 7, 7}));
    // A repeat count without a value stands for that many nulls: two for a and b, then 3, then two
    // for d and e. The 9 is not needed.
    ASSERT_TRUE(read5({"2*,3 2* 9"}).ok());
    EXPECT_EQ((std::vector{a, b, c, d, e}), (std::vector{-1, -1, 3, -1, -1}));
    // The slash ends the read successfully and leaves the remaining variables alone, whereas
    // running out of records, as in the next read, is the end of input.
    ASSERT_TRUE(read5({"1 2/ 3 4 5"}).ok());
    EXPECT_EQ((std::vector{a, b, c, d, e}), (std::vector{1, 2, -1, -1, -1}));
    EXPECT_EQ(read5({"1 2", "3"}).status, ReadStatus::End);
    EXPECT_EQ(read5({"1 2.5 3 4 5"}).status, ReadStatus::Error);
}

TEST(ListInput, RealsTextsAndRecords) {
    double x = 0, y = 0, z = 0, w = 0;
    float f = 0;
    bool flag = false;
    vld::FixedStr<5> s, t, u;
    // Quoted text may hold separators and a doubled quote, which counts as one. The values run
    // across two records, and what follows the last one needed is dropped.
    Lines src({"1.5+3, 2D-1 -.5e1", "  7 3.25 'it''s ok' \"q,/\" abcdefg .true. skipped", "next"});
    const InItem items[] = {x, y, z, w, f, s, t, u, flag};
    ASSERT_TRUE(read_list(items, src).ok());
    EXPECT_EQ(x, 1500.0);
    EXPECT_EQ(y, 0.2);
    EXPECT_EQ(z, -5.0);
    EXPECT_EQ(w, 7.0);
    EXPECT_EQ(f, 3.25f);
    EXPECT_EQ(s.view(), "it's ");
    EXPECT_EQ(t.view(), "q,/  ");
    // Text that is too long keeps its leftmost characters here, while the A descriptor with a
    // width above the length keeps the rightmost.
    EXPECT_EQ(u.view(), "abcde");
    EXPECT_TRUE(flag);
    // each read starts on a new record
    std::string_view rest;
    ASSERT_TRUE(src.next(rest));
    EXPECT_EQ(rest, "next");

    std::int32_t i = 0;
    Lines bad({"'5'"});
    // A quoted number is text and is not converted for an integer.
    EXPECT_EQ(read_list({{InItem(i)}}, bad).status, ReadStatus::Error);
    Lines word({"abc"});
    const ReadResult r = read_list({{InItem(x)}}, word);
    EXPECT_EQ(r.status, ReadStatus::Error);
    EXPECT_NE(r.message.find("abc"), std::string::npos);
}

// --- list-directed output ----------------------------------------------------

std::string list(std::initializer_list<OutItem> items) {
    Collect sink;
    write_list(std::span<const OutItem>(items.begin(), items.size()), sink);
    // This check does not stop the function, so the return below still has to cope with a sink
    // that received nothing.
    EXPECT_EQ(sink.records.size(), 1u);
    return sink.records.empty() ? "" : sink.records[0];
}

// An integer takes 12 columns, a 64-bit one 21 and a logical 2. Two texts in a row are joined
// without a blank, but a text next to a number is set off by one.
TEST(ListOutput, WidthsAndSeparators) {
    EXPECT_EQ(list({"A", 5, 1.5f, "B"}), " A           5   1.50000000     B");
    EXPECT_EQ(list({"A", "B", 5, 6, "C"}), " AB           5           6 C");
    // The smallest int is written as a difference because 2147483648 does not fit an int; the
    // plain literal would have a wider type and print in 21 columns.
    EXPECT_EQ(list({5, -2147483647 - 1, 9000000000LL}), "           5 -2147483648           9000000000");
    EXPECT_EQ(list({true, false, "X", true}), " T F X T");
    // Nine significant digits show the stored value, not the typed one: the float nearest to
    // 123456789 is 123456792.
    EXPECT_EQ(list({0.1f, 1e10f, 123456789.0f, -0.0f}),
              "  0.100000001       1.00000000E+10   123456792.      -0.00000000    ");
    EXPECT_EQ(list({1.5, 1e-10, 1e300}),
              "   1.5000000000000000        1.0000000000000000E-010   1.0000000000000001E+300");
    EXPECT_EQ(list({"x", 0.0, "y"}), " x   0.0000000000000000      y");
    EXPECT_EQ(list({-kInf, std::numeric_limits<double>::infinity()}), "        -Infinity                  Infinity");
    EXPECT_EQ(list({}), " ");  // a free-form record always begins with its blank
    const std::vector<std::int32_t> v{1, 2};
    EXPECT_EQ(list({std::span<const std::int32_t>(v), "end"}), "           1           2 end");
}

}  // namespace
