// The overprint control of screen records: a record that starts with "+"
// rewrites the current screen line on a terminal, and is a plain line (or,
// when it only blanks the line out, nothing) on a screen that scrolls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/units.hpp"
#include "support/pseudo_terminal.hpp"

using namespace vld;

namespace {

// Two progress lines, the record that blanks the line out, an ordinary
// record, one more progress line, and the end of the run.
void write_progress(Units& io) {
    io.write(CONSOLE, "('+Solving:  Stress period: ',I5,4X,'Time step: ',I5)", 1, 1);
    io.write(CONSOLE, "('+Solving:  Stress period: ',I5,4X,'Time step: ',I5)", 1, 2);
    io.write(CONSOLE, "(A,77(' '))", "+");
    io.write(CONSOLE, "(A)", " Normal termination");
    io.write(CONSOLE, "('+',A)", "Solving again");
    io.close_all();
}

const std::string kStep1 = "Solving:  Stress period:     1    Time step:     1";
const std::string kStep2 = "Solving:  Stress period:     1    Time step:     2";

}  // namespace

TEST(ConsoleOverprint, OnATerminalEachProgressLineRewritesTheLastInPlace) {
    vtest::PseudoTerminal t;
    if (!t.ok()) GTEST_SKIP() << "no pseudo-terminal here";
    Units io;
    io.set_console(t.screen(), nullptr);
    write_progress(io);
    // No line feed ends a progress line; the next ordinary record ends it,
    // and so does the end of the run.
    EXPECT_EQ(t.text(), "\r" + kStep1 + "\r" + kStep2 + "\r" + std::string(77, ' ') + "\n Normal termination\n" +
                            "\rSolving again\n");
    io.set_console(nullptr, nullptr);
}

TEST(ConsoleOverprint, ThroughAPipeOrIntoAFileEachProgressLineIsAPlainLine) {
    const std::string expected = kStep1 + "\n" + kStep2 + "\n Normal termination\nSolving again\n";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::FILE* pipe_in = ::fdopen(ends[1], "w");
    std::FILE* file = std::tmpfile();
    for (std::FILE* screen : {pipe_in, file}) {
        Units io;
        io.set_console(screen, nullptr);
        write_progress(io);
        io.set_console(nullptr, nullptr);
    }
    std::fclose(pipe_in);
    std::string piped, filed;
    char buf[512];
    for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) piped.append(buf, static_cast<std::size_t>(n));
    ::close(ends[0]);
    std::rewind(file);
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) filed.append(buf, n);
    std::fclose(file);
    EXPECT_EQ(piped, expected);
    EXPECT_EQ(filed, expected);
}
