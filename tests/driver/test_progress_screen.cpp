// The progress display of a whole run (the SHOWPROGRESS option) as the
// screen shows it: on a terminal one screen line rewritten step by step,
// through a pipe one plain line per step.
#include <gtest/gtest.h>

#include <string>

#include "support/pseudo_terminal.hpp"
#include "support/sandbox.hpp"

namespace {

// Three transient steps of a row of three cells, the first at a specified
// head, with the progress display on.
void write_model(const vtest::Sandbox& box) {
    box.write("m.nam", "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\nBCF6 13 m.bcf\nPCG 15 m.pcg\n");
    box.write("m.dis", "1 1 3 1 4 2\n0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 100.0\nCONSTANT 0.0\n3.0 3 1.0 TR\n");
    box.write("m.bas", "FREE SHOWPROGRESS\nINTERNAL 1 (FREE) 0\n-1 1 1\n-999.0\nINTERNAL 1.0 (FREE) 0\n90 100 100\n");
    box.write("m.bcf", "0 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 0.1\nCONSTANT 100.0\n");
    box.write("m.pcg", "50 30 1\n1.0E-6 1.0E-5 1.0 0 1 0 1.0\n");
}

std::string progress_line(int step) {
    return "Solving:  Stress period:     1    Time step:     " + std::to_string(step) + "    Ground-Water Flow Eqn.";
}

// The progress lines of the three steps, each after SEPARATOR.
std::string progress_lines(char separator) {
    std::string lines;
    for (int step = 1; step <= 3; ++step) {
        lines += separator;
        lines += progress_line(step);
    }
    return lines;
}

}  // namespace

TEST(ProgressScreen, OnATerminalEachStepRewritesOneLine) {
    vtest::Sandbox box;
    write_model(box);
    vtest::PseudoTerminal terminal;
    if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal here";
    const int status = terminal.run(box.dir(), {"m.nam"});
    const std::string& shown = terminal.text();
    ASSERT_EQ(status, 0) << shown;
    // Each line after a carriage return and none ended by a line feed; the
    // records after the last one blank the line out, and the end-of-run
    // lines start below it.
    const std::string steps = progress_lines('\r');
    const std::string blank = "\r" + std::string(77, ' ');
    std::size_t at = shown.find(steps);
    ASSERT_NE(at, std::string::npos) << shown;
    at += steps.size();
    EXPECT_EQ(shown.compare(at, blank.size(), blank), 0) << shown;
    while (shown.compare(at, blank.size(), blank) == 0) at += blank.size();
    const std::string next = "\n Run end date and time";
    EXPECT_EQ(shown.compare(at, next.size(), next), 0) << shown;
    EXPECT_EQ(shown.find('+'), std::string::npos) << shown;
    EXPECT_NE(shown.find(" Normal termination of VELDRAN"), std::string::npos) << shown;
}

TEST(ProgressScreen, ThroughAPipeEachStepIsAPlainLine) {
    vtest::Sandbox box;
    write_model(box);
    const vtest::RunResult r = box.run({"m.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    // The record that blanks the last line out writes nothing: the end-of-run
    // lines follow at once.
    const std::string steps = progress_lines('\n') + "\n Run end date and time";
    EXPECT_NE(r.screen.find(steps), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find('+'), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find('\r'), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(" Normal termination of VELDRAN"), std::string::npos) << r.screen;
}
