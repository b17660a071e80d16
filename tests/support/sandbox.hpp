// A scratch directory for end-to-end runs of the veldran executable.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vtest {

// Creates a unique directory under /tmp, fills it with input files, runs the executable there
// through a shell and reads back what it left. The directory lives as long as its Sandbox object,
// so results must be read before that object is destroyed. Each run gathers output and exit status
// into a RunResult.
struct RunResult {
    int status = -1;     // exit status of the process
    std::string screen;  // everything it wrote to standard output
};

class Sandbox {
public:
    Sandbox() {
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/veldran-test-XXXXXX";
        char* d = ::mkdtemp(tmpl);
        if (d == nullptr) std::abort();
        dir_ = d;
    }
    ~Sandbox() {
        if (std::getenv("VELDRAN_KEEP_SANDBOX") == nullptr) {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    // A copy would share the directory, and the first destructor would delete it under the other.
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream f(dir_ / name, std::ios::binary);
        f << text;
    }
    void write_bytes(const std::string& name, const std::vector<char>& bytes) const {
        std::ofstream f(dir_ / name, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    std::string read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string; exists() tells the two apart.
        std::ifstream f(dir_ / name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::vector<std::string> lines(const std::string& name) const {
        // A final newline adds no extra entry: "a\nb\n" gives two lines.
        std::vector<std::string> out;
        std::istringstream in(read(name));
        std::string l;
        while (std::getline(in, l)) out.push_back(l);
        return out;
    }

    // Runs veldran in the directory with the given arguments and input.
    RunResult run(const std::vector<std::string>& args = {}, const std::string& stdin_text = "") const {
        std::string cmd = "cd '" + dir_.string() + "' && '" VELDRAN_EXE "'";
        for (const auto& a : args) cmd += " '" + a + "'";
        // Written even when empty, so the program meets end of file instead of waiting on the
        // caller's input.
        write(".stdin", stdin_text);
        cmd += " < .stdin 2>&1";
        RunResult r;
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (p == nullptr) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.screen.append(buf, n);
        // Called only after reading to end of file, since closing earlier could cut off a program
        // still writing.
        const int st = ::pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::filesystem::remove(dir_ / ".stdin");
        return r;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace vtest
