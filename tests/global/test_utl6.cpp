// Word parser and text utilities.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "global/utl6.hpp"
#include "platform/stop.hpp"

using namespace vld;

namespace {

// A copy of one parse result; first and last are columns counted from 1, both inclusive.
struct Word {
    std::string text;
    int first, last, colnext;
};

// Parses one word and moves the caller's colnext past it, so repeated calls walk along the line.
// The line is passed by reference because URWORD can change it, as the upper-case test relies on.
Word next(Units& io, FixedStr<200>& line, int& colnext, int code = 0) {
    int a = 0, b = 0, n = 0;
    float r = 0;
    URWORD(io, line, colnext, a, b, code, n, r, -1, 1);
    return {std::string(word_at(line, a, b)), a, b, colnext};
}

}  // namespace

TEST(URWORD, SplitsWordsAndReportsMissingWordAtLastColumn) {
    Units io;
    FixedStr<200> line("FREE   PRINTTIME");
    int colnext = 1;
    Word w = next(io, line, colnext);
    EXPECT_EQ(w.text, "FREE");
    EXPECT_EQ(w.first, 1);
    EXPECT_EQ(w.last, 4);
    w = next(io, line, colnext);
    EXPECT_EQ(w.text, "PRINTTIME");
    // Nothing but blanks is left, so this call takes the missing-word path.
    w = next(io, line, colnext);
    EXPECT_EQ(w.text, " ");  // a missing word is the blank in the last column
    EXPECT_EQ(w.first, 200);
    EXPECT_EQ(w.last, 200);
    EXPECT_EQ(w.colnext, 200);
}

TEST(URWORD, QuotedWordsKeepDelimitersAndCommasDoNotMakeEmptyWords) {
    Units io;
    // Blanks, commas and the tab all separate words here, but not inside quotes. The last word
    // starts at column 29 and its letters end at 41; running on to column 199 adds the 199 - 41 =
    // 158 blanks expected below.
    FixedStr<200> line("'my file, v2' ,, next\tlast 'unclosed word");
    int colnext = 1;
    EXPECT_EQ(next(io, line, colnext).text, "my file, v2");
    EXPECT_EQ(next(io, line, colnext).text, "next");
    EXPECT_EQ(next(io, line, colnext).text, "last");
    // An unclosed quote runs to the last column but one.
    EXPECT_EQ(next(io, line, colnext).text, "unclosed word" + std::string(199 - 41, ' '));
    // An empty quoted word is reported as missing.
    FixedStr<200> empty("'' x");
    // A new line needs the scan to start again at column 1.
    colnext = 1;
    Word w = next(io, empty, colnext);
    EXPECT_EQ(w.first, 200);
    // The missing report for the empty quotes does not end the line: colnext has moved only past
    // them, so the next word is still found.
    EXPECT_EQ(next(io, empty, colnext).text, "x");
}

TEST(URWORD, UpperCaseConversionChangesOnlyTheWord) {
    Units io;
    FixedStr<200> line("abc def");
    int colnext = 1;
    EXPECT_EQ(next(io, line, colnext, 1).text, "ABC");
    EXPECT_EQ(line.trimmed(), "ABC def");
}

TEST(URWORD, NumberConversions) {
    Units io;
    // clang-format off
    struct Case {
        const char* text;
        // 2 asks for an integer and 3 for a real number. Blank text converts to zero without an
        // error, and a failed conversion also leaves zero.
        int code;
        bool error;
        int n;
        float r;
    } cases[] = {
        {"", 2, false, 0, 0.0f},      {"42", 2, false, 42, 0.0f},     {"-7", 2, false, -7, 0.0f},
        {"1.5", 2, true, 0, 0.0f},    {"5", 3, false, 0, 5.0f},       {"1E3", 3, false, 0, 1000.0f},
        {"-2.5e-1", 3, false, 0, -0.25f}, {"abc", 3, true, 0, 0.0f},
        // clang-format on
        {"1234567890123456789012345678901", 2, true, 0, 0.0f},  // 31 characters
    };
    for (const Case& c : cases) {
        FixedStr<200> line(c.text);
        // No case expects 99, so a result of 0 shows that the call stored it.
        int colnext = 1, a = 0, b = 0, n = 99;
        float r = 99.0f;
        URWORD(io, line, colnext, a, b, c.code, n, r, -1, 1);
        SCOPED_TRACE(c.text);
        // With -1 and 1 as the last two arguments a bad number does not stop the run; it is marked
        // by an E in column 200, which none of these texts reaches.
        EXPECT_EQ(line[199] == 'E', c.error);
        if (c.code == 2) {
            EXPECT_EQ(n, c.n);
        } else {
            EXPECT_FLOAT_EQ(r, c.r);
        }
        if (c.code == 2 && !c.error) {
            EXPECT_EQ(r, 99.0f);  // only the selected result changes
        }
    }
}

TEST(URWORD, ConversionErrorIsReportedWithTheLineAndStops) {
    Units io;
    std::FILE* out = std::tmpfile();
    io.set_console(out, nullptr);
    FixedStr<20> line("7 x1");
    // Starting at column 3 skips the valid 7, so the word to convert is x1. The whole line is
    // still echoed, padded to its 20 columns.
    int colnext = 3, a = 0, b = 0, n = 0;
    float r = 0;
    EXPECT_THROW(URWORD(io, line, colnext, a, b, 2, n, r, 0, 12), StopRun);
    std::rewind(out);
    char buf[512] = {};
    // Building the string from the count read compares every byte, including the trailing blanks
    // and line ends.
    const std::size_t got = std::fread(buf, 1, sizeof buf - 1, out);
    EXPECT_EQ(std::string(buf, got),
              " \n FILE UNIT   12 : ERROR CONVERTING \"x1\" TO AN INTEGER IN LINE:\n 7 x1                \n");
    std::fclose(out);
}

TEST(TextUtilities, CaseLengthAndSort) {
    EXPECT_EQ(NONB_LEN("          ", 10), 0);
    EXPECT_EQ(NONB_LEN("ab        ", 10), 2);
    EXPECT_EQ(NONB_LEN("abc", 0), 0);

    FixedStr<8> t;
    // The sign of the last argument picks the case: 0 copies unchanged, 1 gives upper and -1 lower
    // case. The target is padded with blanks to its full 8 characters.
    UCASE("MixEd", t, 0);
    EXPECT_EQ(t.view(), "MixEd   ");
    UCASE("MixEd", t, 1);
    EXPECT_EQ(t.view(), "MIXED   ");
    UCASE("MixEd", t, -1);
    EXPECT_EQ(t.view(), "mixed   ");
    FixedStr<2> small;
    // Three characters do not fit in two, and the run stops instead of cutting the text.
    EXPECT_THROW(UCASE("abc", small, 1), StopRun);

    // The expected order is by character code: digits, then capitals, then small letters. Blank
    // padding sorts before digits, so "1" precedes "10", and "a" and "a " become equal and both
    // stay in the list.
    std::vector<FixedStr<12>> names;
    for (const char* s : {"b", "a2", "A", "a", "10", "1", "zz", "Zz", "ab", "a ", "c", "B", "0", "abc"})
        names.emplace_back(s);
    SHELLSORT(names);
    std::vector<std::string> got;
    for (auto& n : names) got.emplace_back(n.trimmed());
    EXPECT_EQ(got,
              (std::vector<std::string>{"0", "1", "10", "A", "B", "Zz", "a", "a", "a2", "ab", "abc", "b", "c", "zz"}));
    // Sorting an empty list must simply return.
    std::vector<FixedStr<12>> none;
    SHELLSORT(none);
}

TEST(TextUtilities, GetUnitFindsLowestFreeUnit) {
    Units io;
    for (int u = 1; u <= 5; ++u) ASSERT_TRUE(io.open(u, "", FileStatus::Scratch, FileForm::Formatted).ok);
    EXPECT_EQ(IGETUNIT(io, 1, 1000), 6);
    // An upper bound below the lower one leaves no unit to try, so the result is -1, the same as
    // when every unit in the range is in use.
    EXPECT_EQ(IGETUNIT(io, 3, 2), -1);
    EXPECT_EQ(IGETUNIT(io, 1, 5), -1);
}

TEST(URDCOM, EchoesCommentsCutTo79AndReturnsFirstOtherLine) {
    Units io;
    ASSERT_TRUE(io.open(10, "", FileStatus::Scratch, FileForm::Formatted).ok);
    ASSERT_TRUE(io.open(11, "", FileStatus::Scratch, FileForm::Formatted).ok);
    // This record has 100 characters. The echo is one leading blank plus the first 79, that is the
    // # and 78 of the x's.
    io.write_line(10, "#" + std::string(99, 'x'));
    io.write_line(10, "#");
    io.write_line(10, "");
    io.write_line(10, "data");
    io.rewind(10);
    std::string line;
    URDCOM(io, 10, 11, line);
    EXPECT_EQ(line, "");  // a blank line is not a comment
    // Reading goes on after the blank line that the previous call returned, so comments are not
    // echoed twice.
    URDCOM(io, 10, 11, line);
    EXPECT_EQ(line, "data");
    io.rewind(11);
    std::string echo;
    ASSERT_TRUE(io.read_line(11, echo).ok());
    EXPECT_EQ(echo, " #" + std::string(78, 'x'));
    ASSERT_TRUE(io.read_line(11, echo).ok());
    EXPECT_EQ(echo, " #");
    // The end of the file while looking for a line stops the run.
    std::FILE* out = std::tmpfile();
    // Sends the console output to a temporary file. The data line was the last record, so the next
    // call meets the end of the file at once.
    io.set_console(out, nullptr);
    EXPECT_THROW(URDCOM(io, 10, 0, line), StopRun);
    std::fclose(out);
}
