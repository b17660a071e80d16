// The console pause waits for Enter on a terminal only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/units.hpp"

using namespace vld;

namespace {

// A pseudo-terminal: what is written to the master side is typed on the
// terminal that the slave side reads.
struct Terminal {
    int master = -1;
    std::FILE* keyboard = nullptr;
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        const char* name = ::ptsname(master);
        const int slave = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        if (slave >= 0) keyboard = ::fdopen(slave, "r");
    }
    ~Terminal() {
        if (keyboard) std::fclose(keyboard);
        if (master >= 0) ::close(master);
    }
    void type(const std::string& s) const { (void)!::write(master, s.data(), s.size()); }
};

}  // namespace

TEST(ConsolePause, WaitsForOneLineOnATerminalAndEndOfInputCountsAsEnter) {
    Terminal t;
    if (t.keyboard == nullptr) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_EQ(::isatty(::fileno(t.keyboard)), 1);
    Units io;
    std::FILE* screen = std::tmpfile();
    io.set_console(screen, t.keyboard);

    t.type("\nNEXT.NAM\n");
    io.pause_for_enter();  // takes the empty line only
    std::string rest;
    ASSERT_TRUE(io.read_line(CONSOLE, rest).ok());
    EXPECT_EQ(rest, "NEXT.NAM");

    struct termios tio {};
    ASSERT_EQ(::tcgetattr(::fileno(t.keyboard), &tio), 0);
    t.type(std::string(1, static_cast<char>(tio.c_cc[VEOF])));  // end of input typed at the terminal
    io.pause_for_enter();                                       // returns instead of waiting

    io.set_console(nullptr, nullptr);
    std::fclose(screen);
}
