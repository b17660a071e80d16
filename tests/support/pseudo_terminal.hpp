// A pseudo-terminal that stands in for the screen: what a run writes to the
// terminal's side is read back, byte for byte, from the other side. Output
// processing is off, so a line feed is not turned into a carriage return and
// a line feed on the way.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vtest {

class PseudoTerminal {
public:
    PseudoTerminal() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            master_ = slave_ = -1;
            return;
        }
        struct termios raw {};
        if (::tcgetattr(slave_, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(slave_, TCSANOW, &raw);
        }
        screen_ = ::fdopen(::dup(slave_), "w");
    }
    ~PseudoTerminal() {
        if (screen_) std::fclose(screen_);
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return screen_ != nullptr; }
    // The terminal as a stream to write to (the screen of an in-process run).
    std::FILE* screen() const { return screen_; }

    // Everything the terminal received so far.
    const std::string& text() {
        if (screen_) std::fflush(screen_);
        while (read_some(200)) {
        }
        return text_;
    }

    // Runs the executable in dir with the terminal as its standard output
    // and error and no input; returns its exit status (-1 when it did not
    // exit). What it wrote is in text().
    int run(const std::filesystem::path& dir, const std::vector<std::string>& args) {
        std::vector<std::string> words = {VELDRAN_EXE};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string where = dir.string();
        const pid_t pid = ::fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            const int none = ::open("/dev/null", O_RDONLY);
            if (none < 0 || ::chdir(where.c_str()) != 0) ::_exit(127);
            ::dup2(none, 0);
            ::dup2(slave_, 1);
            ::dup2(slave_, 2);
            ::close(master_);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        for (;;) {
            read_some(50);
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0) return -1;
        }
        text();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Reads what has arrived within the timeout; false when nothing did.
    bool read_some(int timeout_ms) {
        if (master_ < 0) return false;
        struct pollfd p {
            master_, POLLIN, 0
        };
        if (::poll(&p, 1, timeout_ms) <= 0 || (p.revents & POLLIN) == 0) return false;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        text_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1, slave_ = -1;
    std::FILE* screen_ = nullptr;
    std::string text_;
};

}  // namespace vtest
