// The free-text input routines of the multi-node well package: number
// scanning, rounding, node steps, and the line reader's comments, markers,
// redirection and return.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "boundaries/gwf1mnw1_text.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "support/sandbox.hpp"

using namespace vld;

// Each case reads NI numbers into v. The slots behind them carry the scan's results: v[NI] is the
// count of skipped words and v[NI + 1] a position, so v needs at least NI + 2 elements.
TEST(MnwText, QreadCases) {
    struct Case {
        const char* line;
        int NI;
        std::vector<float> values;
        int missing;
        float skipped;
    };
    const Case cases[] = {
        {"3,5,7:2.5", 4, {3, 5, 7, 2.5f}, 0, 0},
        {"3 5 abc", 4, {3, 5}, 2, 1},
        {"x=1.5E2\t-4 15", 3, {150, -4, 15}, 0, 1},
        {"1d3 2+1 .5", 3, {1000, 20, 0.5f}, 0, 0},
        {"1.5abc 7", 1, {7}, 0, 1},
        {"", 2, {}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        float v[30];
        for (float& x : v) x = -99.0f;
        int missing = -1;
        QREAD(v, c.NI, MnwLine(c.line), missing);
        EXPECT_EQ(missing, c.missing);
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(v[i], c.values[i]);
        // With "3 5 abc" and NI 4, only v[0] and v[1] are filled, so v[2] must still hold the -99
        // set before the call.
        if (c.values.size() < static_cast<std::size_t>(c.NI)) {
            EXPECT_EQ(v[c.values.size()], -99.0f);  // kept
        }
        EXPECT_EQ(v[c.NI], c.skipped);
    }
    // The position after the last number read, and a word ending in column 256.
    float v[8];
    int missing = 0;
    QREAD(v, 2, MnwLine("  12  345 9"), missing);
    // 345 fills columns 7 to 9, counted from 1.
    EXPECT_EQ(v[3], 9.0f);
    std::string tail(255, ' ');
    tail += '7';
    QREAD(v, 1, MnwLine(tail), missing);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(v[0], 7.0f);
    // The start column also counts from 1: the 3 stands in column 5. Counted from 0, the scan
    // would begin behind it and return 99.
    QREAD_FROM(v, 1, MnwLine("REF 3 99"), 5, missing);
    EXPECT_EQ(v[0], 3.0f);
}

TEST(MnwText, RoundingAndSteps) {
    // In single precision 0.49999997 + 0.5 rounds to 1.0, so rounding by adding a half and
    // truncating would give 1 here.
    EXPECT_EQ(IFRL(0.49999997f), 0);
    EXPECT_EQ(IFRL(2.5f), 3);
    EXPECT_EQ(IFRL(-2.5f), -3);
    EXPECT_EQ(IFRL(-0.4f), 0);
    // A value beyond the integer range is held at the largest int.
    EXPECT_EQ(IFRL(1.0E31f), 2147483647);
    // 5 columns, 4 rows: 20 cells a layer.
    EXPECT_EQ(IDIRECT(7, 9, 5, 4), 1);
    EXPECT_EQ(IDIRECT(9, 7, 5, 4), -1);
    // Cell 17 lies two rows below cell 7 in the same column, yet the result is a single row's step
    // of 5, not the distance of 10.
    EXPECT_EQ(IDIRECT(7, 17, 5, 4), 5);
    EXPECT_EQ(IDIRECT(7, 27, 5, 4), 20);  // same row and column, next layer
    EXPECT_EQ(IDIRECT(47, 7, 5, 4), -20);
    EXPECT_EQ(ITXEND(MnwLine("ab c ")), 4);
    // A blank line gives 1, not 0.
    EXPECT_EQ(ITXEND(MnwLine("")), 1);
    EXPECT_EQ(SHORTEN(MnwLine("xx KEY: abc: d"), "KEY", 3).trimmed(), " abc:");
    EXPECT_EQ(SHORTEN(MnwLine("xx"), "KEY", 3).trimmed(), "???????");
    MnwLine c("a b  c    tail");
    // Only the first 6 columns are condensed; what stands behind them is dropped.
    CONDEN(c, 6);
    EXPECT_EQ(c.trimmed(), "abc");
}

namespace {

struct Reader {
    vtest::Sandbox box;
    Units io;
    MnwReader rd;
    static constexpr int IN = 21;
    explicit Reader(const std::string& main) {
        io.set_console(std::tmpfile(), nullptr);
        box.write("main.txt", main);
        EXPECT_TRUE(io.open(IN, box.path("main.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    }
    std::string next(int& flag) {
        MnwLine line;
        NCREAD(io, rd, IN, line, flag);
        return std::string(line.trimmed());
    }
};

}  // namespace

TEST(MnwText, ReaderCommentsMarkersRedirectionAndReturn) {
    vtest::Sandbox aux;
    // The main file is opened empty and filled afterwards, because its redirect line needs a path
    // from r's own sandbox. This works as long as nothing is read before the write.
    Reader r("");
    r.box.write("aux.txt", "# comment\naux 1\ncontrol return here\naux never read\n");
    r.box.write("main.txt", "# skipped\nfirst ! trailing\nredirect: " + r.box.path("aux.txt") +
                                "\nafter <end> gone\n<StOp>\nControl and Return\nnot reached\n");
    int flag = 0;
    EXPECT_EQ(r.next(flag), "first");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(r.next(flag), "aux 1");
    EXPECT_EQ(r.rd.last_line, 2);
    EXPECT_EQ(r.next(flag), "after <end>");  // back in the main file
    EXPECT_EQ(flag, 1);
    // The markers match in any case; the line keeps its own spelling.
    EXPECT_EQ(r.next(flag), "<StOp>");
    EXPECT_EQ(flag, 2);
    // CONTROL RETURN in the main file ends it.
    std::string end = r.next(flag);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(end.substr(0, 3), "EOF");
    // A stepped-back line comes again.
    mnw_step_back(r.rd);
    EXPECT_EQ(r.next(flag).substr(0, 3), "EOF");
    EXPECT_EQ(flag, -1);
}

TEST(MnwText, ReaderEndOfAuxiliaryFileAndFailures) {
    Reader r("");
    r.box.write("aux.txt", "inner\n");
    r.box.write("nested.txt", "REDIRECT: x\n");
    r.box.write("main.txt", "REDIRECT:" + r.box.path("aux.txt") + "\nouter\n");
    int flag = 0;
    EXPECT_EQ(r.next(flag), "inner");
    EXPECT_EQ(r.next(flag), "outer");  // the auxiliary file's end returns
    EXPECT_EQ(r.next(flag), "EOF");    // a true end: EOF and blanks
    EXPECT_EQ(flag, -1);

    Reader missing("REDIRECT: no-such-file.txt\n");
    EXPECT_THROW(missing.next(flag), StopRun);
    // The redirected file itself starts with a redirection, and reading it must stop the run.
    Reader nested("REDIRECT: " + r.box.path("nested.txt") + "\n");
    EXPECT_THROW(nested.next(flag), StopRun);
}
