// Damaged input and failing output, run end to end on copies of the
// examples: non-finite numbers, records without end, control characters in
// the name file, full devices, a file-size limit, counts too large for their
// tables, loops without end, finite input whose results are not finite,
// values no model can hold, termination signals and a closed screen pipe.
// Every case stops with exit status 1 and a message that names the file,
// unit, item or observation, leaves whole records in the files it wrote and
// every file that was there before as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/budget_file.hpp"
#include "support/sandbox.hpp"

using vtest::Sandbox;

namespace {

void copy_example(const Sandbox& s, const std::string& example) {
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/" + example, s.dir(),
                          std::filesystem::copy_options::recursive);
}

// The first occurrence of FROM in FILE replaced by TO.
void replace(const Sandbox& s, const std::string& file, const std::string& from, const std::string& to) {
    std::string text = s.read(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << ": " << from;
    text.replace(at, from.size(), to);
    s.write(file, text);
}

// Runs a shell command line in the sandbox: its exit status and its output.
vtest::RunResult shell(const Sandbox& s, const std::string& command) {
    const std::string cmd = "cd '" + s.dir().string() + "' && " + command + " < /dev/null 2>&1";
    vtest::RunResult r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.screen.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct Edit {
    std::string file, from, to;  // the first occurrence of FROM in FILE becomes TO
};

struct HostileCase {
    const char* name;
    const char* example;
    const char* file;  // file of the example to change
    std::string from, to;
    const char* message;          // part of what the run writes
    bool in_listing = true;       // the message is in the listing file (else on the screen)
    const char* extra_file = "";  // a file the case writes first
    std::string extra_text = {};
    std::vector<Edit> more_edits = {};                                 // further changes, after the first
    std::vector<std::pair<std::string, std::string>> more_files = {};  // further files the case writes
    const char* signal_after = "";        // SIGTERM goes to the run once its listing holds this text
    const char* close_screen_after = "";  // the screen is a pipe closed after the line below this text
    int status = 1;                       // exit status; a run that ends with 0 writes no number that is not finite
    std::vector<std::pair<std::string, std::string>> links = {};  // symbolic links the case makes: name, target
    std::uintmax_t file_size_limit = 0;  // above 0: no file of the run grows beyond this many bytes (RLIMIT_FSIZE)
    const char* message_too = "";        // a further part of what the run writes, in the same place
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

// The name file of the example copied into the sandbox: the only one there.
std::string name_file_of(const Sandbox& s) {
    for (const auto& e : std::filesystem::directory_iterator(s.dir()))
        if (e.path().extension() == ".nam") return e.path().filename().string();
    return {};
}

// The file names of the name-file entries of type TYPE.
std::vector<std::string> entries_of(const Sandbox& s, const std::string& nam, const std::string& type) {
    std::vector<std::string> files;
    for (const std::string& line : s.lines(nam)) {
        std::istringstream words(line);
        std::string t, unit, file;
        if (words >> t >> unit >> file && t == type) files.push_back(file);
    }
    return files;
}

// At most the last N bytes of a file (the end of a listing that may have
// grown large).
std::string tail_of(const std::filesystem::path& file, std::uintmax_t n) {
    std::ifstream f(file, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!f || ec) return {};
    const std::uintmax_t from = size > n ? size - n : 0;
    f.seekg(static_cast<std::streamoff>(from));
    std::string text(static_cast<std::size_t>(size - from), '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

// Runs veldran on NAM in the sandbox, the screen into SCREEN. With a text
// to wait for, SIGTERM goes to the run once the first megabyte of the
// listing LISTING holds it. With a text to close the screen after, the
// screen is a pipe whose reader copies it into SCREEN and goes away once it
// has read the line that holds the text and the line after it. With a file
// size limit, a write beyond it fails and the run stops on it (a run that
// writes without end is not left to fill the disk). A run still going after
// the guard time (or long after the signal) is killed: a hang.
struct GuardedRun {
    int status = -1;  // exit status; -1 when the run did not exit by itself
    bool hung = false;
};
GuardedRun run_guarded(const Sandbox& s, const std::string& nam, const std::string& screen,
                       const std::string& listing = "", const std::string& signal_after = "",
                       const std::string& close_screen_after = "", std::uintmax_t file_size_limit = 0) {
    GuardedRun r;
    int pipe_ends[2] = {-1, -1};
    if (!close_screen_after.empty() && ::pipe(pipe_ends) != 0) return r;
    const pid_t pid = ::fork();
    if (pid < 0) return r;
    if (pid == 0) {
        if (::chdir(s.dir().c_str()) != 0) ::_exit(127);
        if (file_size_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        if (std::freopen("/dev/null", "r", stdin) == nullptr || std::freopen(screen.c_str(), "w", stdout) == nullptr)
            ::_exit(127);
        if (pipe_ends[1] >= 0 && (::dup2(pipe_ends[1], 1) < 0 || ::close(pipe_ends[0]) != 0)) ::_exit(127);
        if (::dup2(1, 2) < 0) ::_exit(127);
        ::execl(VELDRAN_EXE, VELDRAN_EXE, nam.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int reader = pipe_ends[0];
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    std::string shown;
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::seconds(120);
    bool signalled = signal_after.empty();
    int st = 0;
    for (;;) {
        if (reader >= 0) {
            pollfd p{reader, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                char buf[4096];
                const ssize_t n = ::read(reader, buf, sizeof buf);
                if (n > 0) shown.append(buf, static_cast<std::size_t>(n));
                const std::size_t at = shown.find(close_screen_after);
                const std::size_t line_end = at == std::string::npos ? at : shown.find('\n', at);
                const bool next_line_read =
                    line_end != std::string::npos && shown.find('\n', line_end + 1) != std::string::npos;
                if (n <= 0 || next_line_read) {
                    std::ofstream(screen, std::ios::binary) << shown;
                    ::close(reader);
                    reader = -1;
                }
            }
        }
        if (::waitpid(pid, &st, WNOHANG) == pid) break;
        if (!signalled) {
            std::ifstream f(s.dir() / listing, std::ios::binary);
            std::string head(1 << 20, '\0');
            f.read(head.data(), static_cast<std::streamsize>(head.size()));
            head.resize(static_cast<std::size_t>(f.gcount()));
            if (head.find(signal_after) != std::string::npos) {
                ::kill(pid, SIGTERM);
                signalled = true;
                deadline = std::min(deadline, clock::now() + std::chrono::seconds(10));
            }
        }
        if (clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            r.hung = true;
            if (reader >= 0) ::close(reader);
            return r;
        }
        if (reader < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reader >= 0) {
        // The run ended before the reader went away: the rest of the screen.
        char buf[4096];
        ssize_t n;
        while ((n = ::read(reader, buf, sizeof buf)) > 0) shown.append(buf, static_cast<std::size_t>(n));
        std::ofstream(screen, std::ios::binary) << shown;
        ::close(reader);
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A binary file of head-like records (a 44-byte header with its label and
// the counts of columns and rows, then the values) ends after a whole
// record. A file that does not start with such a header is not looked at.
bool whole_array_records(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    const std::uintmax_t size = std::filesystem::file_size(file);
    auto header_at = [&](std::uintmax_t at, std::int32_t& numcol, std::int32_t& numrow) {
        if (at + 44 > size) return false;
        char h[44];
        f.seekg(static_cast<std::streamoff>(at));
        if (!f.read(h, 44)) return false;
        for (int k = 16; k < 32; ++k)
            if (!std::isupper(static_cast<unsigned char>(h[k])) && h[k] != ' ' && h[k] != '-') return false;
        std::memcpy(&numcol, h + 32, 4);
        std::memcpy(&numrow, h + 36, 4);
        return numcol > 0 && numrow > 0 && numcol <= 100000 && numrow <= 100000;
    };
    std::int32_t numcol = 0, numrow = 0;
    if (size == 0 || !header_at(0, numcol, numrow)) return true;
    std::uintmax_t at = 0;
    while (at < size) {
        if (!header_at(at, numcol, numrow)) return false;
        at += 44 + 4 * static_cast<std::uintmax_t>(numcol) * static_cast<std::uintmax_t>(numrow);
    }
    return at == size;
}

// Whether a binary file starts with the header of a budget record (its
// label at bytes 9 to 24, the counts of columns and rows after it).
bool budget_header_first(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    char h[36];
    if (!f.read(h, 36)) return false;
    for (int k = 8; k < 24; ++k)
        if (!std::isupper(static_cast<unsigned char>(h[k])) && h[k] != ' ' && h[k] != '-') return false;
    std::int32_t numcol = 0, numrow = 0;
    std::memcpy(&numcol, h + 24, 4);
    std::memcpy(&numrow, h + 28, 4);
    return numcol > 0 && numrow > 0 && numcol <= 100000 && numrow <= 100000;
}

// A budget file ends after a whole record: the reader of the layout reads
// it record by record to its last byte.
bool whole_budget_records(const std::filesystem::path& file) {
    try {
        (void)vtest::read_budget_file(file.string());
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Every file the run wrote ends on a whole record: a text file on a line
// end, a binary file of array or budget records after its last record (the
// binary files the program opens itself, whose tail holds a zero byte, have
// layouts of their own and are not looked at).
void expect_whole_records(const Sandbox& s, const std::string& nam, const std::set<std::string>& before) {
    const std::vector<std::string> binary = entries_of(s, nam, "DATA(BINARY)");
    for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
        const std::string file = e.path().filename().string();
        if (before.count(file) > 0 || file == ".screen" || !e.is_regular_file()) continue;
        const std::string tail = tail_of(e.path(), 4096);
        if (std::find(binary.begin(), binary.end(), file) != binary.end()) {
            if (budget_header_first(e.path()))
                EXPECT_TRUE(whole_budget_records(e.path())) << file << " ends inside a budget record";
            else
                EXPECT_TRUE(whole_array_records(e.path())) << file << " ends inside a record";
        } else if (tail.find('\0') == std::string::npos) {
            EXPECT_TRUE(tail.empty() || tail.back() == '\n') << file << " ends inside a line";
        }
    }
}

// Whether a run of letters is made of the words a number that is not finite
// is printed as, one after another (fields of such values may abut): the
// formatter's "NaN", "Inf" and "Infinity", the C library's "nan", "inf" and
// "infinity" and their capitals.
bool non_finite_words_only(std::string_view letters) {
    if (letters.empty()) return true;
    for (const std::string_view word : {"Infinity", "infinity", "INFINITY", "NaN", "nan", "NAN", "Inf", "inf", "INF"})
        if (letters.substr(0, word.size()) == word && non_finite_words_only(letters.substr(word.size()))) return true;
    return false;
}

// The first number of TEXT that is not finite, as the program prints one
// (with its sign, between blanks, digits or other fields): a run of letters
// made of the words non_finite_words_only takes, never a part of a longer
// word such as "Inflow". Empty when there is none.
std::string non_finite_number_in(std::string_view text) {
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    for (auto at = std::find_if(text.begin(), text.end(), letter); at != text.end();) {
        const auto end = std::find_if_not(at, text.end(), letter);
        const std::string_view run(at, end);
        if (non_finite_words_only(run)) return std::string(run);
        at = std::find_if(end, text.end(), letter);
    }
    return {};
}

// No text file the run wrote, nor the screen, holds a number that is not
// finite.
void expect_finite_numbers(const Sandbox& s, const std::set<std::string>& before) {
    for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
        const std::string file = e.path().filename().string();
        if (before.count(file) > 0 || !e.is_regular_file()) continue;
        const std::string text = s.read(file);
        if (text.find('\0') != std::string::npos) continue;
        EXPECT_EQ(non_finite_number_in(text), "") << file << " holds a number that is not finite";
    }
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, StopsWithAMessageAndExitStatusOne) {
    const HostileCase& c = GetParam();
    Sandbox s;
    copy_example(s, c.example);
    if (*c.extra_file) s.write(c.extra_file, c.extra_text);
    for (const auto& [file, text] : c.more_files) s.write(file, text);
    for (const auto& [link, target] : c.links) {
        std::filesystem::create_directories((s.dir() / link).parent_path());
        std::filesystem::create_symlink(target, s.dir() / link);
    }
    replace(s, c.file, c.from, c.to);
    for (const Edit& e : c.more_edits) replace(s, e.file, e.from, e.to);
    const std::string nam = name_file_of(s);
    const std::vector<std::string> listings = entries_of(s, nam, "LIST");
    const std::string listing = listings.empty() ? std::string() : listings.front();
    std::set<std::string> before;
    std::map<std::string, std::string> bytes_before;
    for (const auto& e : std::filesystem::directory_iterator(s.dir())) {
        const std::string file = e.path().filename().string();
        before.insert(file);
        if (e.is_regular_file()) bytes_before[file] = s.read(file);
    }

    const GuardedRun r =
        run_guarded(s, nam, s.path(".screen"), listing, c.signal_after, c.close_screen_after, c.file_size_limit);
    ASSERT_FALSE(r.hung) << "the run did not end";
    const std::string screen = tail_of(s.dir() / ".screen", 1 << 20);
    EXPECT_EQ(r.status, c.status) << screen;
    const std::string where = c.in_listing ? tail_of(s.dir() / listing, 1 << 20) : screen;
    EXPECT_NE(where.find(c.message), std::string::npos) << where.substr(where.size() > 3000 ? where.size() - 3000 : 0);
    EXPECT_NE(where.find(c.message_too), std::string::npos) << c.message_too;
    expect_whole_records(s, nam, before);
    // No input file, nor the name file, was written to.
    for (const auto& [file, bytes] : bytes_before) EXPECT_EQ(s.read(file), bytes) << file << " changed";
    if (c.status == 0) expect_finite_numbers(s, before);
}

// A binary record of the top elevations of the example's 10 rows by 15
// columns (a 44-byte header and the values) with NaN at row 4, column 1.
std::string top_with_nan() {
    std::string b(44, '\0');
    for (int k = 0; k < 150; ++k) {
        const float v = k == 45 ? std::numeric_limits<float>::quiet_NaN() : 50.0f;
        b.append(reinterpret_cast<const char*>(&v), 4);
    }
    return b;
}

// Particle tracking in the valley aquifer: one particle from row 8, column
// 5, observed at the end of a steady period of 100 days, on porosity POR.
std::vector<std::pair<std::string, std::string>> valley_tracking(const std::string& por) {
    return {{"valley.obs", "valley 0\n"},
            {"valley.adv", "1 1 0 1 1 0.0 0.0\nCONSTANT " + por + "\nCONSTANT " + por +
                               "\n1 1 8 5 0.0 0.0 0.0\nP1 1 8 10 0.0 0.0 0.0 10.0 1 10.0 1 1.0 1 100.0 1\n0\n"}};
}
// The observed heads of the estimation example replaced by the heads its
// model simulates at the starting values, to the last bit of single
// precision (the values of its head file written with nine digits): every
// residual is 0, with the prior information met exactly as well.
std::vector<Edit> exact_observations() {
    const std::pair<const char*, const char*> heads[] = {
        {"31.39", "30.6376896"}, {"28.09", "27.4376507"}, {"22.85", "22.8052921"}, {"30.13", "29.2622776"},
        {"25.42", "25.1694584"}, {"31.40", "30.6386662"}, {"28.02", "27.3692703"}, {"30.12", "29.2584343"},
        {"26.52", "26.109127"},  {"23.89", "23.7916145"}, {"31.41", "30.6471863"}, {"21.44", "21.4394741"},
        {"29.23", "28.4284763"}, {"25.47", "25.215662"},  {"30.90", "30.040781"},  {"28.19", "27.5266342"},
        {"22.93", "22.8753624"}};
    std::vector<Edit> edits;
    for (const auto& [observed, simulated] : heads)
        edits.push_back({"est.hob", std::string(" ") + observed + " 0.01", std::string(" ") + simulated + " 0.01"});
    edits.push_back({"est.obs", "\nest 0\n", "\nest 0 ALLFILES\n"});  // the correlation file too
    return edits;
}

// The column of the infiltration example under layer-property flow in a
// single steady period of 100000 days, its soil of van Genuchten n = 3.
std::string column_lpf() {
    std::string lpf = "0 -888.0 0\n";
    for (const char* item : {"1", "0", "1.0", "0", "0"}) {
        for (int k = 0; k < 20; ++k) lpf += std::string(item) + " ";
        lpf += "\n";
    }
    for (int k = 0; k < 20; ++k) lpf += "CONSTANT 1.0\nCONSTANT 1.0\n";
    return lpf;
}
const std::vector<Edit> kSteadyColumn = {{"column.dis", "20 1 1 2 4 2", "20 1 1 1 4 2"},
                                         {"column.dis", "10.0 40 1.0 TR\n20.0 20 1.0 TR", "100000.0 1 1.0 SS"},
                                         {"column.ref", "\n2.0 2.0\n", "\n2.0 3.0\n"},
                                         {"column.ref", "\n2 1\n", "\n1 1\n"},
                                         {"column.ref", "1 10.0\n2 30.0", "1 100000.0"},
                                         {"column.oc", "PERIOD 1 STEP 40", "PERIOD 1 STEP 1"}};

// The IBOUND of layer 2 of the valley aquifer: bedrock in rows 1-2,
// columns 1-3, the lake's specified heads in column 1 below it.
std::string valley_layer2_ibound() {
    std::string rows;
    for (int i = 1; i <= 15; ++i) {
        for (int j = 1; j <= 20; ++j) {
            if (j > 1) rows += ' ';
            rows += i <= 2 && j <= 3 ? " 0" : (j == 1 ? "-1" : " 1");
        }
        rows += "\n";
    }
    return rows;
}
// The ditch of the wells example, its six drain cells in row 1.
const std::string kDitchCells =
    "         1         1         3      36.5    1000.0\n         1         1         4      36.5    1000.0\n"
    "         1         1         5      36.5    1000.0\n         1         1         6      36.5    1000.0\n"
    "         1         1         7      36.5    1000.0\n         1         1         8      36.5    1000.0\n";
// The steady column in 1000 nominal steps under adaptive time stepping: its
// steps grow until one makes the heads run away.
const std::vector<Edit> kAdaptiveSteadyColumn = {
    {"column.dis", "20 1 1 2 4 2", "20 1 1 1 4 2"},
    {"column.dis", "10.0 40 1.0 TR\n20.0 20 1.0 TR", "100000.0 1000 1.0 SS"},
    {"column.ref", "\n2.0 2.0\n", "\n2.0 3.0\n"},
    {"column.ref", "\n2 1\n", "\n1 1\n"},
    {"column.ref", "1 10.0\n2 30.0", "1 100000.0"},
    {"column.oc", "PERIOD 1 STEP 40", "PERIOD 1 STEP 1000"}};

// A well of two nodes in the valley aquifer at row 8, column 5, whose
// first line (layer 1) has the rate 0 and no limiting head, its second line
// (layer 2, MN) the desired rate of the well, -1500. A radius of 0.1 m and
// a skin of 300 draw the well head far below 0 from cell heads near 40 m,
// and the aquifer gives the rate.
const char* const kRateZeroFirstLine = "2 0 0\nSKIN\n2\n1 8 5 0.0 -1 0.1 300.0\n2 8 5 -1500.0 -1 0.1 300.0 MN\n";
// A well of the valley aquifer at row 8, column 5 whose node rates go to
// the file ib2.txt.
const char* const kNodeRatesToIb2 = "2 0 0\nSKIN\nFILE:ib2.txt BYNODE:41 ALLTIME\n1\n1 8 5 -300.0 -1 0.1 3.0 SITE:W1\n";
// The same well read from the auxiliary file wells.aux, which names itself
// for the node rates.
const char* const kAuxiliaryInput = "2 0 0\nSKIN\nREDIRECT: wells.aux\n";
const char* const kNodeRatesToWellsAux = "FILE:wells.aux BYNODE:41 ALLTIME\n1\n1 8 5 -300.0 -1 0.1 3.0 SITE:W1\n";

const std::string kValleyEntries =
    "PCG          19  valley.pcg\nOBS          30  valley.obs\nADV2         33  valley.adv";
const std::vector<Edit> kValleyPeriod = {{"valley.dis", "1.0 1 1.0 SS", "100.0 1 1.0 SS"}};

// Layer-property flow for the two layers of the valley aquifer, beside its
// block-centred flow.
const std::string kValleyLpf =
    "0 -1.0E30 0\n1 0\n0 0\n1.0 1.0\n0 0\n0 0\n"
    "CONSTANT 15.0\nCONSTANT 15.0\nCONSTANT 15.0\nCONSTANT 15.0\n";

// Particle tracking: the name-file entry AFTER followed by the entries of an
// OBS file and of the ADV2 file ADV (units 31 and 33), and the two files;
// the outputs of the observations take the base name BASE.
struct Tracking {
    std::string after, entries;
    std::vector<std::pair<std::string, std::string>> files;
};
Tracking tracking(const std::string& after, const std::string& base, const std::string& adv) {
    return {after,
            after + "\nOBS 31 " + base + ".obs\nADV2 33 " + base + ".adv",
            {{base + ".obs", base + " 0\n"}, {base + ".adv", adv}}};
}
// One particle in the valley aquifer from row 8, column 5 of layer 1, seen
// in column 10 (POINT) at the end of its 100-day steady period
// (kValleyPeriod), with item 1 ITEM1 and the porosity of item 2 ITEM2.
Tracking valley_particle(const std::string& item1, const std::string& item2,
                         const std::string& point = "P1 1 8 10 0.0 0.0 0.0 10.0 1 10.0 1 1.0 1 100.0 1") {
    return tracking("PCG          19  valley.pcg", "valley",
                    item1 + "\n" + item2 + "\n1 1 8 5 0.0 0.0 0.0\n" + point + "\n0\n");
}
const Tracking kLayerPorosityBelowNormal = valley_particle("1 1 0 1 1 0.0 0.0", "CONSTANT 0.25\nCONSTANT 1.0E-39");
const Tracking kLayerPorosityParameterBelowNormal =
    valley_particle("1 1 0 1 1 0.0 0.0", "PARAMETER 1 0\nPOR PRST 1.0E-39 2\n1 NONE ALL\n2 NONE ALL");
// Tracking steps of 1.0E-5 d over 100 d: ten million records.
const Tracking kLongTracking = valley_particle("1 1 0 2 1 1.0E-5 0.0", "CONSTANT 0.25\nCONSTANT 0.25");
// A porosity just above the smallest normal number under conductances ten
// times those of the example: the velocity across a face overflows.
const Tracking kVelocityNotFinite = valley_particle("1 1 0 1 1 0.0 0.0", "CONSTANT 1.2E-38\nCONSTANT 1.2E-38");
const std::vector<Edit> kValleyTenfoldConductances = {
    {"valley.bcf", "INTERNAL 1.0 (FREE) 12", "INTERNAL 10.0 (FREE) 12"},
    {"valley.bcf", "CONSTANT 0.02", "CONSTANT 0.2"},
    {"valley.bcf", "CONSTANT 400.0", "CONSTANT 4000.0"}};
const Tracking kStatisticBeyondTheLargest = valley_particle("1 1 0 1 1 0.0 0.0", "CONSTANT 0.25\nCONSTANT 0.25",
                                                            "P1 1 8 10 0.0 0.0 0.0 1e20 1 10.0 1 1.0 1 100.0 1");
// One particle in the layered aquifers from row 3, column 2 of the lower
// one, seen in column 4 at the end of the 1-day steady period; a confining
// bed lies below the upper aquifer. ITEM2 gives the porosity.
Tracking layered_particle(const std::string& item2) {
    return tracking(
        "GMG 15 layered.gmg", "layered",
        "1 1 0 1 1 0.0 0.0\n" + item2 + "\n1 2 3 2 0.0 0.0 0.0\nL1 2 3 4 0.0 0.0 0.0 10.0 1 10.0 1 1.0 1 1.0 1\n0\n");
}
const Tracking kBedPorosityBelowNormal = layered_particle("CONSTANT 0.25\nCONSTANT 1.0E-39\nCONSTANT 0.25");
const Tracking kBedPorosityParameterBelowNormal =
    layered_particle("PARAMETER 2 0\nPL PRST 0.25 2\n1 NONE ALL\n2 NONE ALL\nPB PRCB 1.0E-39 1\n1 NONE ALL");
// One particle tracked by hydrogeologic unit (IADVHUF 1) from row 4, column
// 2 of the upper layer, seen in column 4 at the end of the 1-day steady
// period, on one porosity array per unit.
const Tracking kUnitPorosityBelowNormal =
    tracking("PCG          17  uaq.pcg", "uaq",
             "1 1 0 1 1 0.0 0.0 1\nCONSTANT 0.3\nCONSTANT 1.0E-39\nCONSTANT 0.25\n1 1 4 2 0.0 0.0 0.0\n"
             "U1 1 4 4 0.0 0.0 0.0 10.0 1 10.0 1 1.0 1 1.0 1\n0\n");
// One particle of the sensitivities example from row 5, column 10 of the
// upper layer on the porosity parameter POROS (PRST, 0.2), which the
// sensitivity file lists with the value 1.0E-39.
const Tracking kSensitivityPorosity =
    tracking("PCG          19  sens.pcg", "sens",
             "1 1 0 1 1 0.0 0.0\nPARAMETER 1 0\nPOROS PRST 0.2 2\n1 NONE ALL\n2 NONE ALL\n1 1 5 10 0.0 0.0 0.0\n"
             "R1 1 5 12 0.0 0.0 0.0 10.0 1 10.0 1 1.0 1 500.0 1\n0\n");
const std::string kLastSensitivityParameter = "LAKE     1 0    36.0     30.0   40.0     1.0";
const std::vector<Edit> kPorosityOfTheSensitivityFile = {
    {"sens.sen", "6 0 0 6", "7 0 0 7"},
    {"sens.sen", kLastSensitivityParameter,
     kLastSensitivityParameter + "\nPOROS    1 0  1.0E-39  1.0E-40    0.5   0.01"}};
std::vector<Edit> with(std::vector<Edit> edits, const std::vector<Edit>& more) {
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}
// The case of EXAMPLE whose name file NAM is given the tracking T and the
// further changes EDITS, stopping on MESSAGE in the listing. A run that
// tracks without end (as these did before their mends) writes at most
// 256 MB, some seconds of records.
HostileCase tracking_case(const char* name, const char* example, const char* nam, const Tracking& t,
                          const char* message, const std::vector<Edit>& edits = {}, const char* signal_after = "") {
    HostileCase c{name, example, nam, t.after, t.entries, message, true, "", "", edits, t.files, signal_after};
    c.file_size_limit = 256u << 20;
    return c;
}
// Layer-property flow for the two layers of the lake example (the upper
// convertible), beside its block-centred flow.
const std::string kLakeLpf =
    "51 -1.0E30 0\n1 0\n0 0\n1.0 1.0\n0 0\n0 0\n"
    "CONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 1.0E-5\nCONSTANT 0.15\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 1.0E-5\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    ::testing::Values(
        // A NaN horizontal anisotropy used to crash the run (a NaN turned
        // into the index of an anisotropy plane).
        HostileCase{"NanAnisotropy", "layered_parameters", "layered.lpf", "\n1.0 0.0\n", "\n1.0 nan\n",
                    "ERROR READING CHANI OF THE LPF FILE FROM UNIT 13 (layered.lpf): cannot read 'nan' as a real "
                    "number: it is not a finite number (item 2"},
        HostileCase{"InfiniteConstant", "layered_parameters", "layered.lpf", "0\nCONSTANT 0.5\n", "0\nCONSTANT inf\n",
                    "ERROR CONVERTING \"inf\" TO A REAL NUMBER"},
        HostileCase{"InfiniteCellWidth", "wells_and_river", "wells.dis", "CONSTANT 200.0\nCONSTANT 200.0",
                    "CONSTANT 200.0\nCONSTANT Infinity", "ERROR CONVERTING \"Infinity\" TO A REAL NUMBER"},
        HostileCase{"BeyondSinglePrecision", "wells_and_river", "wells.riv", "      30.0    2000.0",
                    "      30.0    3.5e38", "ERROR CONVERTING \"3.5e38\" TO A REAL NUMBER"},
        HostileCase{"BeyondDoublePrecision", "wells_and_river", "wells.wel", "PUMPING Q -1500.0 2",
                    "PUMPING Q -1e400 2", "ERROR CONVERTING \"-1e400\" TO A REAL NUMBER"},
        HostileCase{"NanPeriodLength", "wells_and_river", "wells.dis", "3650.0 1 1.0 SS", "nan 1 1.0 SS",
                    "ERROR CONVERTING \"nan\" TO A REAL NUMBER"},
        HostileCase{"NanClosureCriterion", "wells_and_river", "wells.gmg", "0.001 30 0.0001 100", "nan 30 0.0001 100",
                    "cannot read 'nan' as a real number: it is not a finite number"},
        HostileCase{"NanInABinaryArray", "wells_and_river", "wells.dis", "CONSTANT 50.0",
                    "OPEN/CLOSE top.bin 1.0 (BINARY) 0", "ROW 4, COLUMN 1: THE VALUE NaN IS NOT A FINITE NUMBER", true,
                    "top.bin", top_with_nan()},
        HostileCase{"ProductOverflows", "wells_and_river", "wells.dis", "CONSTANT 200.0\nCONSTANT 200.0",
                    "CONSTANT 200.0\nINTERNAL 1.0E30 (FREE) 0\n200 200 200 200 200 200 200 200 200 1e10",
                    "ROW 1, COLUMN 10: THE VALUE Infinity IS NOT A FINITE NUMBER"},
        // A file without line ends: a bounded record, not endless memory.
        HostileCase{"RecordWithoutEnd", "wells_and_river", "wells.nam", "wells.riv", "/dev/zero",
                    "A RECORD OF MORE THAN 8 MEGABYTES (A FILE WITHOUT LINE ENDS?) WAS READ ON UNIT 14 (FILE "
                    "\"/dev/zero\")",
                    false},
        HostileCase{"CarriageReturnsAsLineEnds", "wells_and_river", "wells.nam", "\nBAS6          1  wells.bas\n",
                    "\rBAS6          1  wells.bas\r",
                    "THE ENTRY HOLDS THE CONTROL CHARACTER OF CODE 13 (A LINE END OTHER THAN A LINE FEED, OR A "
                    "DAMAGED FILE?)",
                    false},
        HostileCase{"FormFeedInAName", "wells_and_river", "wells.nam", "wells.bas", "we\fls.bas",
                    "NAME-FILE ENTRY \"BAS6          1  we?ls.bas\"\n       THE ENTRY HOLDS THE CONTROL CHARACTER OF "
                    "CODE 12",
                    false},
        HostileCase{"ZeroByteInAName", "wells_and_river", "wells.nam", "wells.bas", std::string("we\0ls.bas", 9),
                    "THE ENTRY HOLDS THE CONTROL CHARACTER OF CODE 0", false},
        // Output on a device that is full: the run stops saying so.
        HostileCase{"ListingOnAFullDevice", "wells_and_river", "wells.nam", "LIST         10  wells.lst",
                    "LIST         10  /dev/full",
                    "ERROR WRITING ON UNIT 10 (FILE \"/dev/full\"): No space left on device -- STOP EXECUTION", false},
        HostileCase{"HeadsOnAFullDevice", "wells_and_river", "wells.nam", "wells.hds", "/dev/full",
                    "ERROR WRITING ON UNIT 50 (FILE \"/dev/full\"): No space left on device -- STOP EXECUTION"},
        HostileCase{"BudgetOnAFullDevice", "wells_and_river", "wells.nam", "wells.cbc", "/dev/full",
                    "ERROR WRITING ON UNIT 51 (FILE \"/dev/full\"): No space left on device -- STOP EXECUTION"},
        // Input that the runs of the earlier rounds took without a word, ran
        // for ever or reported as a normal termination. An item 1 that ends
        // before NPER: the subsidence package indexed its per-period tables
        // at period 0.
        HostileCase{"NoStressPeriod", "reservoir_subsidence", "basin.dis", "2 12 15 2 4 2", "2 12 15",
                    " THE NUMBER OF STRESS PERIODS (NPER) IN ITEM 1 OF THE DISCRETIZATION FILE ON UNIT    2 IS"
                    "           0:\n IT MUST BE AT LEAST 1"},
        // Counts that overflowed the size of the well table before it was
        // reserved, and a MAX-ITER that overflows the per-iteration tables.
        HostileCase{"MostWellsOfAnInteger", "wells_and_river", "wells.nam", "LIST         10  wells.lst",
                    "LIST         10  wells.lst\nMNW1         40  wells.mnw",
                    "THE MAXIMUM NUMBER OF WELLS (MXWEL2) IS 2147483647: ITS TABLE OF 17 VALUES PER WELL HOLDS AT MOST",
                    true, "wells.mnw", "2147483647 0 0\nSKIN\n0\n"},
        HostileCase{"MostWellsOfAReal", "wells_and_river", "wells.nam", "LIST         10  wells.lst",
                    "LIST         10  wells.lst\nMNW1         40  wells.mnw",
                    "THE MAXIMUM NUMBER OF WELLS (MXWEL2) IS 2147483647: ITS TABLE OF 17 VALUES PER WELL HOLDS AT MOST",
                    true, "wells.mnw", "1e38 0 0\nSKIN\n0\n"},
        // A reservation beyond what a 32-bit location addresses: the message
        // reached the screen only.
        HostileCase{"HeadObservationsBeyondTheWorkArrays", "observed_sensitivities", "obsens.hob", "\n8 1 2\n",
                    "\n500000000 1 2\n",
                    " WORK ARRAY IX WOULD NEED 2500021020 ELEMENTS, MORE THAN A 32-BIT LOCATION CAN ADDRESS -- STOP "
                    "EXECUTION"},
        HostileCase{"MostEstimationIterations", "parameter_estimation", "est.pes", "10 0.5 0.001 0.0",
                    "2147483647 0.5 0.001 0.0",
                    " ERROR: MAX-ITER OF ITEM 1 OF THE PES FILE ON UNIT  23 (est.pes) IS 2147483647:"},
        // A Marquardt parameter that never passes 1 with a search direction
        // never accepted looped for ever: refused at input.
        // clang-format off
        HostileCase{"MarquardtLoopWithoutEnd", "parameter_estimation", "est.pes", "0 -1 0 0 0 0.0 0.001 1.5 0",
                    "0 -1 0 0 0 0.0 0.001 0.5 0",
                    " MARQUARDT PARAMETER, RAISED AS RMARM x AMP + RMAR FROM 0, DOES NOT EXCEED 1.0\n WITHIN 10000 RAISES",
                    true, "", "", {{"est.pes", "\n0.08 0.0 0\n", "\n1.0 0.0 0\n"}}},
        // clang-format on
        // A stage-volume table of 147483647 points printed for minutes and
        // went on after SIGTERM.
        // clang-format off
        HostileCase{"TerminationSignalInALongTable", "reservoir_subsidence", "basin.res",
                    "         1        51         1         1         5", "         1        51         1         1 147483647",
                    " RUN INTERRUPTED BY SIGTERM WHILE PRINTING THE STAGE-VOLUME TABLES OF THE RES FILE -- STOP EXECUTION",
                    true, "", "", {}, {}, "STAGE-VOLUME TABLE FOR RESERVOIR"},
        // clang-format on
        // Finite input whose residuals, sensitivities, budgets or cell areas
        // are not: the tables held Infinity and NaN and the run ended normally.
        HostileCase{"ObservedHeadTooLarge", "parameter_estimation", "est.hob", " 31.39 0.01 1 1", " 1e20 0.01 1 1",
                    "OF \"W1-2\" (ENTRY 1 OF THE OBSERVATIONS AND PRIOR INFORMATION) TAKES THE SUM OF SQUARED WEIGHTED"
                    " RESIDUALS BEYOND THE LARGEST NUMBER -- STOP EXECUTION (SOBS1BAS6OH)"},
        HostileCase{"RowOffsetTooLarge", "observed_sensitivities", "obsens.hob", "N1     1  2  3  1  1.0  0.0",
                    "N1     1  2  3  1  1.0  1e31",
                    "OF \"N1\" (ENTRY 1 OF THE OBSERVATIONS AND PRIOR INFORMATION) TAKES"},
        HostileCase{
            "ScaleOfSensitivitiesTooLarge", "observed_sensitivities", "obsens.sen", "0.005  0.0001", "0.005  1e20",
            "ERROR: THE COMPOSITE SCALED SENSITIVITY OF PARAMETER \"RECHARGE\" IS Infinity, NOT A FINITE NUMBER: "
            "ITS SENSITIVITIES ARE SCALED BY B = 1.00000E+20"},
        HostileCase{
            "CellAreaNotFinite", "steady_valley", "valley.dis", "60 50 50 50\n", "60 50 50 3e38\n",
            " DELR OF COLUMN    20 AND DELC OF ROW     1 ARE  3.000000E+38 AND   250.000    : THE AREA OF THEIR "
            "CELL IS NOT A FINITE NUMBER -- STOP EXECUTION (GLO1BAS6RP)"},
        HostileCase{"SumOfCellWidthsNotFinite", "steady_valley", "valley.dis", "60 50 50 50\n", "60 50 2e38 2e38\n",
                    " DELR OF COLUMNS    19 AND    20 ARE  2.000000E+38 AND  2.000000E+38: THEIR SUM IS NOT A FINITE "
                    "NUMBER -- STOP EXECUTION (GLO1BAS6RP)"},
        HostileCase{
            "CumulativeBudgetNotFinite", "wells_and_river", "wells.dis", "3650.0 1 1.0 SS", "1.0E38 1 1.0 SS",
            " THE VOLUMETRIC BUDGET TERM \"CONSTANT HEAD\" IS NOT A FINITE NUMBER: RATE IN 0.00000E+00, RATE OUT"},
        HostileCase{
            "BudgetTotalsNotFinite", "wells_and_river", "wells.dis", "3650.0 1 1.0 SS", "3.2E34 1 1.0 SS",
            " THE TOTALS OF THE VOLUMETRIC BUDGET OF TIME STEP 1 IN STRESS PERIOD 1 ARE NOT FINITE NUMBERS FROM "
            "THE TERM \"RIVER LEAKAGE\" ON -- STOP EXECUTION"},
        // Values no model can hold.
        HostileCase{"ReachWithoutLength", "stream_network", "stream.sfr", "1 6 1 1 1 200.0", "1 6 1 1 1 0.0",
                    "REACH LINE 1 OF ITEM 2 GIVES THE LENGTH 0.00000E+00 FOR REACH 1 OF SEGMENT 1: A REACH LENGTH MUST "
                    "BE GREATER THAN 0"},
        HostileCase{"SoilPorosityAboveOne", "infiltration_column", "column.ref", "\n0.1 0.35\n", "\n0.1 1.35\n",
                    " POROS = 1.35000 OF SOIL 1: A POROSITY LIES BETWEEN 0 AND 1 IN THE REF FILE ON UNIT"},
        HostileCase{"TrackingPorosityAboveOne", "steady_valley", "valley.nam", "PCG          19  valley.pcg",
                    kValleyEntries, "A POROSITY CANNOT EXCEED 1 -- STOP EXECUTION (OBS1ADV2P)", true, "", "",
                    kValleyPeriod, valley_tracking("1.5")},
        HostileCase{
            "TrackingPorosityTooSmall", "steady_valley", "valley.nam", "PCG          19  valley.pcg", kValleyEntries,
            " ERROR: THE PARTICLE OF ADVECTIVE-TRANSPORT OBSERVATION \"P1\" (OBS #     1) REACHES A POSITION OR "
            "TIME\n THAT IS NOT A FINITE NUMBER",
            true, "", "", kValleyPeriod, valley_tracking("1.2E-38")},
        HostileCase{"StepLengthsInTheWrongOrder", "earth_dam", "dam.ats", "5.0 0.001 1.5 2.0", "0.001 5.0 1.5 2.0",
                    "ATSMAXDT = 1.000000E-03 AND ATSMINDT = 5.00000: THE LARGEST STEP LENGTH MUST NOT BE SMALLER THAN "
                    "THE SMALLEST IN THE ATS FILE ON UNIT"},
        // Round four. A name file whose output entries name one of its own
        // files: the heads overwrote the output control (emptied it with
        // REPLACE), the listing overwrote the name file, and the run ended
        // normally or on an unrelated message.
        HostileCase{"HeadsOverTheOutputControl", "steady_valley", "valley.nam", "valley.hds  REPLACE",
                    "valley.oc  REPLACE",
                    " *** ERROR: NAME-FILE ENTRY \"DATA(BINARY) 50  valley.oc  REPLACE\"\n       ITS FILE IS ALREADY "
                    "THE FILE OF THE ENTRY \"OC           22  valley.oc\": TWO ENTRIES MAY NOT SHARE A FILE\n  -- STOP "
                    "EXECUTION (SGLO1BAS6OPEN)",
                    false},
        HostileCase{"BudgetOverTheDiscretizationByAnotherPath", "steady_valley", "valley.nam", "valley.cbc  REPLACE",
                    "./valley.dis  REPLACE",
                    "ITS FILE IS ALREADY THE FILE OF THE ENTRY \"DIS           2  valley.dis\": TWO ENTRIES MAY NOT "
                    "SHARE A FILE",
                    false},
        HostileCase{"ListingOverTheNameFile", "steady_valley", "valley.nam", "LIST         10  valley.lst",
                    "LIST         10  valley.nam",
                    " *** ERROR: NAME-FILE ENTRY \"LIST         10  valley.nam\"\n       ITS FILE IS THE NAME FILE "
                    "ITSELF: AN ENTRY MAY NOT NAME THE NAME FILE",
                    false},
        // Two flow packages mixed their terms (the constant-head budget
        // 4854.80 against 6979.87 with block-centred flow alone); none let
        // the solver cut out every cell; both ended normally.
        HostileCase{"TwoFlowPackages", "steady_valley", "valley.nam", "PCG          19  valley.pcg",
                    "PCG          19  valley.pcg\nLPF          12  valley.lpf",
                    " NAME FILE \"valley.nam\" LISTS MORE THAN ONE FLOW PACKAGE (BCF6, LPF); A SIMULATION USES EXACTLY "
                    "ONE -- STOP EXECUTION (VLDN)",
                    true, "valley.lpf", kValleyLpf},
        HostileCase{"NoFlowPackage", "steady_valley", "valley.nam", "BCF6         11  valley.bcf\n", "",
                    " NAME FILE \"valley.nam\" LISTS A SOLVER BUT NO FLOW PACKAGE: A SIMULATION USES EXACTLY ONE OF "
                    "THE TYPES BCF6, LPF AND HUF2 -- STOP EXECUTION (GLO1BAS6CK)"},
        // The routing link's flow records went to whatever was open on the
        // unit after the KAVG unit: here the listing.
        HostileCase{"RoutedFlowsIntoTheListing", "channel_seepage", "channel.nam", "KAVG 21", "KAVG 9",
                    " THE KAVREN OUTPUT FLOW FILE GOES TO THE KAVG UNIT PLUS 1: UNIT 10, ONE ABOVE THE KAVG ENTRY ON "
                    "UNIT 9 (FILE \"channel.kavg\"), IS THE LIST ENTRY OF FILE \"channel.lst\", NOT A DATA ENTRY OF "
                    "ITS OWN -- STOP EXECUTION (GWF1KAV1ALP)"},
        // Counts of multilayer head observations that reserved gigabytes.
        HostileCase{"MostLayersBeyondTheGrid", "observed_sensitivities", "obsens.hob", "\n8 1 2\n", "\n8 1 400000000\n",
                    " MAXM (THE MOST LAYERS OF A MULTILAYER OBSERVATION, ITEM 1 OF THE HOB FILE ON UNIT   31, FILE "
                    "\"obsens.hob\") IS 400000000, MORE THAN THE 2 LAYERS OF THE GRID -- STOP EXECUTION (OBS1BAS6HAL)"},
        HostileCase{"MultilayerObservationsBeyondTheHeads", "observed_sensitivities", "obsens.hob", "\n8 1 2\n",
                    "\n8 400000000 2\n",
                    " MOBS (THE NUMBER OF MULTILAYER OBSERVATIONS, ITEM 1 OF THE HOB FILE ON UNIT   31, FILE "
                    "\"obsens.hob\") IS 400000000, MORE THAN THE NUMBER OF HEAD OBSERVATIONS NH = 8 -- STOP EXECUTION "
                    "(OBS1BAS6HAL)"},
        // An IBOUND without a negative: the specified-flow package negated it
        // (undefined under the sanitizer).
        HostileCase{"IboundWithoutANegative", "faulted_basin_subsidence", "fault.bas", "CONSTANT 1\n-999.0",
                    "CONSTANT -2147483648\n-999.0",
                    " IBOUND OF LAYER 1, ROW 1, COLUMN 1 (THE BOUNDARY ARRAY OF THE BAS6 FILE ON UNIT 1, FILE "
                    "\"fault.bas\") IS -2147483648, WHOSE NEGATIVE IS NO 32-BIT INTEGER: AN IBOUND LIES FROM "
                    "-2147483647 TO 2147483647 -- STOP EXECUTION (GWF1BAS6RPP)"},
        // A screen closed long after the name file was read: the stop named
        // the name file, which the end of the run reads again.
        // clang-format off
        HostileCase{"ScreenClosedDuringTheTimeSteps", "steady_valley", "valley.dis", "1.0 1 1.0 SS",
                    "1.0 20000 1.0 SS",
                    " RUN INTERRUPTED BY SIGPIPE (THE SCREEN OUTPUT WAS CLOSED) AT THE END OF THE SIMULATION -- STOP "
                    "EXECUTION",
                    true, "", "", {{"valley.pcg", "1.0 2 1 0 1.0", "1.0 2 1 2 1.0"}}, {}, "", "Run start date"},
        // clang-format on
        // Fourth round: the last non-finite results of normal runs, from
        // the channel table, the sensitivity closure, the estimation
        // update, cell widths and areas and a calculated multiplier array;
        // an exact fit, whose correlations were a table of NaN; and soil
        // cells the solver cut out of the equations, the run ending
        // normally without their recharge.
        HostileCase{
            "ChannelWidthExponentTooLarge", "channel_seepage", "channel.kav", "0.001 20. 0.3\n", "0.001 20. 100001\n",
            " *** ERROR *** THE WIDTH W1 x Q**W2 = Infinity OF BRANCH 1 NODE 1 FOR THE DISCHARGE Q = 100.00 IS NOT "
            "A FINITE NUMBER: ITS EXPONENT W2 = 1.00001E+05 IS TOO LARGE\n -- IN THE KAV FILE ON UNIT  20 "
            "(channel.kav), LINE    12"},
        HostileCase{
            "ChannelAreaExponentTooLarge", "channel_seepage", "channel.kav", "100. 10. 0.6 0.0", "100. 10. 1e10 0.0",
            "THE AREA AO + A1 x Q**A2 = Infinity OF BRANCH 1 NODE 1 FOR THE DISCHARGE Q = 100.00 IS NOT A FINITE "
            "NUMBER: ITS EXPONENT A2 = 1.00000E+10 IS TOO LARGE"},
        HostileCase{
            "SensitivityClosureNotFinite", "sensitivities", "sens.pcg", "\n0.00001 0.01", "\n1e38 0.01",
            "ERROR: THE SENSITIVITY CLOSURE CRITERION HCLOSE/(|B| x 100) OF PARAMETER \"RECHARGE\" IS Infinity, "
            "NOT A FINITE NUMBER: HCLOSE = 1.00000E+38 AND B = 4.00000E-04 -- STOP EXECUTION (SEN1BAS6CM)"},
        HostileCase{"EstimationStartingValueTooSmall", "parameter_estimation", "est.sen", "RCH_WEST 1 0   0.0006",
                    "RCH_WEST 1 0   1e-45",
                    "IS 7.11611E+41 FOR PARAMETER \"RCH_WEST\" OF VALUE B = 1.40130E-45: BEYOND THE LARGEST "
                    "SINGLE-PRECISION NUMBER -- STOP EXECUTION (PES1GAU1AP)"},
        HostileCase{
            "EstimationChangeBeyondSinglePrecision", "parameter_estimation", "est.dis", "CONSTANT 10.0",
            "CONSTANT 46341",
            "ERROR: THE FRACTIONAL CHANGE EXP(D) - 1, WITH D = 495.69 THE CALCULATED CHANGE OF ITS LOGARITHM, IS "
            "1.88141+215 FOR LOG-TRANSFORMED PARAMETER \"C_WEST\" OF VALUE B = 5.0000"},
        HostileCase{"CellWidthBelowTheSmallestNormalNumber", "steady_valley", "valley.dis", "350 300 250",
                    "350 1.1754942e-38 250",
                    " DELR OF COLUMN    10 IS  1.175494E-38: BELOW THE SMALLEST NORMAL SINGLE-PRECISION NUMBER; A CELL "
                    "WIDTH MUST BE AT LEAST 1.17549435E-38 -- STOP EXECUTION (GLO1BAS6RP)"},
        HostileCase{
            "CellAreaBelowTheSmallestNumber", "unit_aquifers", "uaq.dis", "CONSTANT 100.0\nCONSTANT 100.0",
            "INTERNAL 1.0 (FREE) 0\n100 100 100 100 100 1e-25 100 100 100 100 100 100\nINTERNAL 1.0 (FREE) 0\n"
            "100 100 100 1e-25 100 100 100 100",
            " DELR OF COLUMN     6 AND DELC OF ROW     4 ARE  1.000000E-25 AND  1.000000E-25: THE AREA OF THEIR "
            "CELL IS BELOW  1.175494E-38, THE SMALLEST NORMAL SINGLE-PRECISION NUMBER -- STOP EXECUTION "
            "(GLO1BAS6RP)"},
        // clang-format off
        HostileCase{"MultiplierDividedByAZeroArray", "layered_parameters", "layered.nam", "ZONE 16 layered.zon",
                    "ZONE 16 layered.zon\nMULT 17 layered.mlt",
                    " CALCULATED MULTIPLIER ARRAY RATIO: THE TERM / ARRAY ZERO LEAVES THE VALUE Infinity AT ROW     1, "
                    "COLUMN     1, NOT A FINITE NUMBER -- STOP EXECUTION (SGLO1BAS6RP)",
                    true, "layered.mlt", "3\nONE\nCONSTANT 1.0\nZERO\nCONSTANT 0.0\nRATIO FUNCTION\nONE / ZERO\n",
                    {{"layered.lpf", "1 NONE ZONES 1", "1 RATIO ZONES 1"}}},
        HostileCase{"ExactFitHasNoCorrelations", "parameter_estimation", "est.pes", "\n1 0 0\n", "\n1 0 1\n",
                    " THE CALCULATED ERROR VARIANCE IS 0: THE SIMULATED EQUIVALENTS FIT THE\n OBSERVATIONS AND PRIOR "
                    "INFORMATION EXACTLY, THE STANDARD DEVIATIONS OF THE\n PARAMETERS ARE 0 AND THEIR CORRELATIONS ARE "
                    "UNDEFINED",
                    true, "", "", exact_observations(), {}, "", "", 0},
        // clang-format on
        HostileCase{"SoilCellsWithEmptyEquationsStayActive", "infiltration_column", "column.nam",
                    "BCF6         11  column.bcf", "LPF          11  column.lpf",
                    " PCG2AP: THE CONDUCTANCES OF SOIL CELLS (LAYER,ROW,COL) (1,1,1) (2,1,1)", true, "column.lpf",
                    column_lpf(), kSteadyColumn},
        // Particle tracking. A porosity below the smallest normal
        // single-precision number, in an array of a layer, a confining bed
        // or a unit, or built from parameters of type PRST or PRCB (also
        // with their values of the sensitivity file), printed one position
        // for ever and went on after SIGTERM; a velocity that is not finite
        // did so from a normal porosity; the tracking loop did not answer a
        // signal; a statistic whose variance overflows gave the weight
        // Infinity and a normal end.
        tracking_case("TrackingLayerPorosityBelowTheSmallestNormal", "steady_valley", "valley.nam",
                      kLayerPorosityBelowNormal,
                      "(FILE \"valley.adv\"): THE POROSITY OF LAYER   2 IN ITEM 2 IS 0.10000E-38 AT ROW    1, COLUMN"
                      "    1: BELOW 1.17549435E-38, THE SMALLEST NORMAL SINGLE-PRECISION NUMBER\n -- STOP EXECUTION "
                      "(OBS1ADV2RP)",
                      kValleyPeriod),
        tracking_case("TrackingBedPorosityBelowTheSmallestNormal", "layered_parameters", "layered.nam",
                      kBedPorosityBelowNormal,
                      "THE POROSITY OF THE CONFINING BED BELOW LAYER   1 IN ITEM 2 IS 0.10000E-38 AT ROW    1, "
                      "COLUMN    1: BELOW 1.17549435E-38"),
        tracking_case("TrackingUnitPorosityBelowTheSmallestNormal", "unit_aquifers", "uaq.nam",
                      kUnitPorosityBelowNormal,
                      "THE POROSITY OF UNIT   2 IN ITEM 2 IS 0.10000E-38 AT ROW    1, COLUMN    1: BELOW "
                      "1.17549435E-38"),
        tracking_case("TrackingLayerPorosityParameterBelowTheSmallestNormal", "steady_valley", "valley.nam",
                      kLayerPorosityParameterBelowNormal,
                      " ERROR: THE POROSITY OF LAYER   1 BUILT FROM THE PARAMETERS OF TYPE PRST (ADV2 FILE) IS "
                      "0.10000E-38\n AT ROW    1, COLUMN    1: BELOW 1.17549435E-38, THE SMALLEST NORMAL "
                      "SINGLE-PRECISION NUMBER\n PARAMETER \"POR\" OF VALUE 0.10000E-38 APPLIES THERE WITH THE FACTOR"
                      "  1.0000    \n -- STOP EXECUTION (SOBS1ADV2PRST)",
                      kValleyPeriod),
        tracking_case("TrackingBedPorosityParameterBelowTheSmallestNormal", "layered_parameters", "layered.nam",
                      kBedPorosityParameterBelowNormal,
                      " ERROR: THE POROSITY OF THE CONFINING BED BELOW LAYER   1 BUILT FROM THE PARAMETERS OF TYPE "
                      "PRCB"),
        tracking_case("TrackingPorosityParameterOfTheSensitivityFileBelowTheSmallestNormal", "sensitivities",
                      "sens.nam", kSensitivityPorosity,
                      " PARAMETER \"POROS\" OF VALUE 0.10000E-38 APPLIES THERE WITH THE FACTOR  1.0000",
                      kPorosityOfTheSensitivityFile),
        tracking_case("TerminationSignalWhileTrackingAParticle", "steady_valley", "valley.nam", kLongTracking,
                      " RUN INTERRUPTED BY SIGTERM WHILE TRACKING PARTICLE 1 OF THE ADV2 FILE -- STOP EXECUTION",
                      kValleyPeriod, "PARTICLE TRACKING LOCATIONS AND TIMES"),
        tracking_case("TrackingParticleThatNoLongerMoves", "steady_valley", "valley.nam", kVelocityNotFinite,
                      " ERROR: THE PARTICLE OF PATH     1 HAS NOT MOVED IN  1000 TRACKING STEPS IN A ROW ON ITS WAY TO "
                      "POINT     1\n (ADVECTIVE-TRANSPORT OBSERVATION \"P1\", OBS #     1, ADV2 FILE): IT STAYS AT X  "
                      "1800.0    , Y  1875.0    , Z  30.266    \n AND TIME 0.00000E+00 IN LAYER   1, ROW    8, COLUMN"
                      "    5\n WHERE ITS VELOCITY IS NOT A FINITE NUMBER (THE POROSITY THERE IS 0.12000E-37)\n -- STOP "
                      "EXECUTION (OBS1ADV2P)",
                      with(kValleyPeriod, kValleyTenfoldConductances)),
        tracking_case("TrackingStatisticWhoseVarianceIsNotFinite", "steady_valley", "valley.nam",
                      kStatisticBeyondTheLargest,
                      "THE VARIANCE OF X OF POINT P1 (PATH     1, POINT     1), FROM THE STATISTIC  1.00000E+20 OF "
                      "TYPE 1, IS NOT A FINITE NUMBER\n -- STOP EXECUTION (OBS1ADV2RP)",
                      kValleyPeriod),
        // Files that one entry writes and another part of the input reads
        // or writes: a file read through OPEN/CLOSE emptied by an output
        // entry, two outputs reaching one file through symbolic links not
        // yet made, entries the check could not read (a quote for a unit, a
        // form feed) while the listing was opened over their package file,
        // and a file of the run itself taken for the budget.
        // clang-format off
        HostileCase{"BudgetOverAnOpenCloseArray", "steady_valley", "valley.bas",
                    "INTERNAL 1 (FREE) 3\n" + valley_layer2_ibound(), "OPEN/CLOSE ib2.txt 1 (FREE) 3\n",
                    " *** ERROR: NAME-FILE ENTRY \"DATA(BINARY) 51  ib2.txt  REPLACE\"\n       ITS FILE IS \"ib2.txt\", "
                    "WHICH LINE 23 OF THE BAS6 FILE \"valley.bas\" READS THROUGH OPEN/CLOSE: AN OUTPUT MAY NOT BE A FILE "
                    "THAT AN INPUT READS\n  -- STOP EXECUTION (SGLO1BAS6OPEN)",
                    false, "ib2.txt", valley_layer2_ibound(), {{"valley.nam", "valley.cbc", "ib2.txt"}}},
        HostileCase{"BudgetOverAnOpenCloseList", "wells_and_river", "wells.drn", kDitchCells,
                    "open/close 'ditch cells.txt'\n",
                    "ITS FILE IS \"ditch cells.txt\", WHICH LINE 6 OF THE DRN FILE \"wells.drn\" READS THROUGH "
                    "OPEN/CLOSE: AN OUTPUT MAY NOT BE A FILE THAT AN INPUT READS",
                    false, "ditch cells.txt", kDitchCells, {{"wells.nam", "wells.cbc", "'ditch cells.txt'"}}},
        HostileCase{"HeadsThroughALinkNotYetMade", "steady_valley", "valley.nam", "valley.hds", "ln.hds",
                    " *** ERROR: NAME-FILE ENTRY \"DATA(BINARY) 51  valley.out  REPLACE\"\n       ITS FILE IS ALREADY "
                    "THE FILE OF THE ENTRY \"DATA(BINARY) 50  ln.hds  REPLACE\": TWO ENTRIES MAY NOT SHARE A FILE",
                    false, "", "", {{"valley.nam", "valley.cbc", "valley.out"}}, {}, "", "", 1,
                    {{"ln.hds", "valley.out"}}},
        HostileCase{"HeadsThroughAChainOfLinks", "steady_valley", "valley.nam", "valley.hds", "links/heads",
                    "ITS FILE IS ALREADY THE FILE OF THE ENTRY \"DATA(BINARY) 50  links/heads  REPLACE\": TWO "
                    "ENTRIES MAY NOT SHARE A FILE",
                    false, "", "", {{"valley.nam", "valley.cbc", "./valley.out"}}, {}, "", "", 1,
                    {{"links/heads", "../ln1"}, {"ln1", "ln2"}, {"ln2", "valley.out"}}},
        HostileCase{"QuoteForAUnit", "steady_valley", "valley.nam", "BCF6         11  valley.bcf",
                    "BCF6         '  valley.bcf",
                    " FILE UNIT   99 : ERROR CONVERTING \"  valley.bcf", false, "", "",
                    {{"valley.nam", "LIST         10  valley.lst", "LIST         10  valley.bcf"}}},
        HostileCase{"FormFeedInTheEntryOfTheListingFile", "steady_valley", "valley.nam", "valley.lst", "valley.bcf",
                    "NAME-FILE ENTRY \"BCF6         11  ?valley.bcf\"\n       THE ENTRY HOLDS THE CONTROL CHARACTER OF "
                    "CODE 12",
                    false, "", "", {{"valley.nam", "BCF6         11  valley.bcf", "BCF6         11  \fvalley.bcf"}}},
        HostileCase{"BudgetOverTheBatchList", "steady_valley", "valley.nam", "valley.cbc", "veldran.bf",
                    " *** ERROR: NAME-FILE ENTRY \"DATA(BINARY) 51  veldran.bf  REPLACE\"\n       ITS FILE IS "
                    "\"veldran.bf\", THE BATCH LIST OF THE RUN: AN ENTRY MAY NOT NAME A FILE OF THE RUN ITSELF",
                    false, "veldran.bf", "valley.nam\n"},
        HostileCase{"BudgetOverTheErrorFile", "steady_valley", "valley.nam", "valley.cbc", "vldnerr.p00",
                    "ITS FILE IS \"vldnerr.p00\", THE ERROR FILE OF THE RUN: AN ENTRY MAY NOT NAME A FILE OF THE RUN "
                    "ITSELF",
                    false},
        // clang-format on
        // Numbers that are not numbers: finite input whose lake stages,
        // volumes and conductances, reservoir table or share of the
        // objective function were printed or saved as Infinity or NaN with
        // exit status 0, refused where they first leave single precision;
        // and a value no check refuses, which the run still may not end
        // normally with.
        HostileCase{"LakePrecipitationBeyondSinglePrecision", "lake_in_aquifer", "lake.lak", "    0.0005    0.0060",
                    "      1e38    0.0060",
                    " ERROR IN RECORD 9a FOR LAKE 1 OF THE LAK FILE ON UNIT  15 (lake.lak): THE PRECIPITATION RATE "
                    "1.00000E+38 TIMES THE LAKE'S AREA 2.50000E+05 IS BEYOND THE LARGEST SINGLE-PRECISION NUMBER "
                    "(STRESS PERIOD   2)\n -- STOP EXECUTION (GWF1LAK3RPS)"},
        HostileCase{
            "LakeStartingStageBeyondSinglePrecision", "lake_in_aquifer", "lake.lak", "   45.0000   41.0000",
            "    3.4e38   41.0000",
            " ERROR IN RECORD 3 FOR LAKE 1 OF THE LAK FILE ON UNIT  15 (lake.lak): THE VOLUME OF THE LAKE BELOW "
            "ITS INITIAL STAGE 3.40000E+38 (ITS BOTTOM 40.000, ITS AREA 2.50000E+05) IS BEYOND THE LARGEST "
            "SINGLE-PRECISION NUMBER"},
        HostileCase{
            "ReservoirLandSurfaceBeyondSinglePrecision", "reservoir_subsidence", "basin.res", "101.0 99.2 98.4",
            "101.0 3.4e38 98.4",
            " RESERVOIR   1 AT ROW    1, COLUMN   11: ITS LAND SURFACE 3.40000E+38 MAKES THE VOLUME AT THE STAGE "
            "6.80000E+37 OF THE STAGE-VOLUME TABLE, WHOSE LAND SURFACES RANGE FROM 96.000 TO 3.40000E+38, "
            "BEYOND THE LARGEST SINGLE-PRECISION NUMBER\n -- IN ITEM 4 OF THE RES FILE"},
        // The share of a weighted residual of 5E18 in the objective function
        // is all of it, not Infinity; the run ends normally.
        HostileCase{"ObjectiveFunctionShareOfAHugeResidual",
                    "observed_drainage",
                    "drain.hob",
                    "  47.9  0.05 1 1",
                    "  5e18  1.0 1 1",
                    " W1             0.500E+19   100.00",
                    true,
                    "",
                    "",
                    {},
                    {},
                    "",
                    "",
                    0},
        HostileCase{
            "LakeOverALayerTooThinForItsConductivity",
            "lake_in_aquifer",
            "lake.nam",
            "BCF6         11  lake.bcf",
            "LPF          11  lake.lpf",
            " LAKE-AQUIFER INTERFACE 7 OF LAKE 1 (LAYER 2, ROW 6, COLUMN 6, TYPE 6): ITS AQUIFER CONDUCTANCE VK x "
            "DELR x DELC / ((TOP - BOTTOM) x 0.5) = 10.000 x 10000. / ((1.17000E-38 - 0.00000E+00) x 0.5) IS "
            "Infinity, NOT A FINITE NUMBER: LAYER 2 IS 1.17000E-38 THICK THERE, TOO THIN FOR ITS CONDUCTIVITY",
            true,
            "lake.lpf",
            kLakeLpf,
            {{"lake.dis", "CONSTANT 40.0", "CONSTANT 1.17E-38"}}},
        // A period of 1E32 years has more seconds than single precision
        // holds: the time summary prints Infinity, and the run that did so
        // names its first such value and ends with exit status 1.
        HostileCase{"TimeSummaryBeyondSinglePrecision",
                    "steady_valley",
                    "valley.dis",
                    "1.0 1 1.0 SS",
                    "1.0E32 1 1.0 SS",
                    " A VALUE THAT IS NOT A FINITE NUMBER (Infinity) WAS WRITTEN TO FILE \"valley.lst\" (UNIT 10) AT "
                    "LINE 544, THE FIRST OF THE SIMULATION: ITS RESULTS ARE NOT ALL NUMBERS -- THE RUN ENDS WITH EXIT "
                    "STATUS 1",
                    true,
                    "",
                    "",
                    {{"valley.dis", "2 15 20 1 4 2", "2 15 20 1 5 2"}}},
        // Messages that say the cause; adaptive steps that recover; results out of balance; the default limit of a
        // multi-node well.
        HostileCase{
            "TsmultWithoutAFiniteFirstStep", "transient_drainage", "drain.dis", "10.0 10 1.2 TR", "10.0 10 3.4e38 TR",
            " TSMULT OF STRESS PERIOD 1 IN THE DISCRETIZATION FILE ON UNIT 2 (FILE \"drain.dis\") IS  3.4000E+38:"
            "\n THE FIRST OF THE 10 TIME STEPS OF THE PERIOD, OF LENGTH  1.0000E+01, HAS NO FINITE LENGTH -- "
            "STOP EXECUTION (GLO1BAS6RP)"},
        HostileCase{
            "TsmultWithoutAFiniteFirstStepUnderAdaptiveSteps",
            "transient_drainage",
            "drain.dis",
            "10.0 10 1.2 TR",
            "10.0 10 3.4e38 TR",
            " TSMULT OF STRESS PERIOD 1 IN THE DISCRETIZATION FILE ON UNIT 2 (FILE \"drain.dis\") IS  3.4000E+38:",
            true,
            "drain.ats",
            "0 100\n5.0 0.01 1.5 2.0\n",
            {{"drain.nam", "GMG          19  drain.gmg", "GMG          19  drain.gmg\nATS          26  drain.ats"}}},
        HostileCase{"HeadsThatRunAwayUnderAdaptiveStepsAreSolvedAgain",
                    "infiltration_column",
                    "column.nam",
                    "PCG          19  column.pcg",
                    "PCG          19  column.pcg\nATS          26  column.ats",
                    " PCG2AP: THE HEAD CHANGE OR RESIDUAL AT LAYER  19, ROW     1, COLUMN     1 IS NOT A FINITE "
                    "NUMBER.\n THE EQUATIONS HOLD A VALUE THAT IS NOT A NUMBER OR IS TOO LARGE.  CHECK INPUT FILES.\n"
                    " THE FLOW SOLUTION OF THE TIME STEP DOES NOT CONVERGE: ADAPTIVE TIME STEPPING SOLVES THE STEP "
                    "AGAIN, SHORTER, FROM THE HEADS AT ITS START\n",
                    true,
                    "column.ats",
                    "0 100000\n1000.0 0.01 2.0 2.0\n",
                    kAdaptiveSteadyColumn,
                    {},
                    "",
                    "",
                    0,
                    {},
                    0,
                    " HEAD WILL BE SAVED ON UNIT   50 AT END OF TIME STEP ***, STRESS PERIOD    1"},
        // The drying soil column solved by D4 without iteration: its first step is out of balance by far more
        // than the steps whose budgets output control prints.
        HostileCase{"BudgetOutOfBalanceWithoutIterationIsNamedAtTheEnd",
                    "infiltration_column",
                    "column.nam",
                    "PCG          19  column.pcg",
                    "DE4          19  column.de4",
                    "\n WARNING: THE VOLUMETRIC BUDGET OF TIME STEP 1 OF STRESS PERIOD 1 IS OUT OF BALANCE BY -74.78 "
                    "PERCENT, THE LARGEST DISCREPANCY OF THE RUN: ABOVE 1 PERCENT, ITS HEADS AND FLOWS MAY BE WRONG\n",
                    true,
                    "column.de4",
                    "1 0 0 0\n3 0 1.0 0.0001 1\n",
                    {},
                    {},
                    "",
                    "",
                    0},
        HostileCase{"BudgetOutOfBalanceOfAWidthOf1E20IsNamedOnTheScreen",
                    "steady_valley",
                    "valley.dis",
                    "INTERNAL 1.0 (FREE) 0\n400 400",
                    "INTERNAL 1.0 (FREE) 0\n1e20 400",
                    " WARNING: THE VOLUMETRIC BUDGET OF TIME STEP 1 OF STRESS PERIOD 1 IS OUT OF BALANCE BY -31.20 "
                    "PERCENT, THE LARGEST DISCREPANCY OF THE RUN: ABOVE 1 PERCENT, ITS HEADS AND FLOWS MAY BE WRONG\n"
                    " Run end date and time",
                    false,
                    "",
                    "",
                    {},
                    {},
                    "",
                    "",
                    0},
        HostileCase{"MultiNodeWellWithARateZeroFirstLineDeliversItsRate",
                    "steady_valley",
                    "valley.nam",
                    "LIST         10  valley.lst",
                    "LIST         10  valley.lst\nMNW1         40  valley.mnw",
                    " THE FIRST LINE OF THE MULTI-NODE WELL OF NODES    1 TO    2 HAS THE RATE 0 AND NO LIMITING "
                    "HEAD:\n THE WELL'S LIMIT TAKES THE SIGN OF ITS DESIRED RATE -1.5000E+03 AND IS -1.0000E+26\n",
                    true,
                    "valley.mnw",
                    kRateZeroFirstLine,
                    {},
                    {},
                    "",
                    "",
                    0,
                    {},
                    0,
                    "MNW =        1500.0000\n"},
        // Numbers that are not numbers are words of their own: the wells example as shipped echoes the
        // comment "Inflow from the regional aquifer" and ends normally, with no such number in any output.
        HostileCase{"InflowInAnEchoedCommentIsNoNumber",
                    "wells_and_river",
                    "wells.ghb",
                    "# Inflow from the regional aquifer",
                    "# Inflow from the regional aquifer",
                    " # Inflow from the regional aquifer across the western edge of the lower layer\n",
                    true,
                    "",
                    "",
                    {},
                    {},
                    "",
                    "",
                    0},
        // Files that a package opens by a name of its own over a file that an input reads or another output
        // writes: the link file over the flow package's input, the heads and the batch report, the node rates
        // of a multi-node well over an array read through OPEN/CLOSE and over the auxiliary file its input is
        // redirected to, the saturations over a data entry, and the sums of squares of an estimation through a
        // link to the layer-property file (the run goes on without them).
        HostileCase{
            "LinkFileOverAnInput", "steady_valley", "valley.nam", "PCG          19  valley.pcg",
            "PCG          19  valley.pcg\nLMT6         40  valley.lmt",
            " CANNOT OPEN LINK-MT3DMS OUTPUT FILE \"valley.bcf\" ON UNIT 333 (LMT6 FILE \"valley.lmt\"): THE FILE "
            "\"valley.bcf\" IS ALREADY THE INPUT FILE OF THE NAME-FILE ENTRY \"BCF6         11  valley.bcf\": AN "
            "OUTPUT MAY NOT BE A FILE THAT AN INPUT READS",
            true, "valley.lmt", "OUTPUT_FILE_NAME valley.bcf\n"},
        HostileCase{
            "LinkFileOverTheHeads", "steady_valley", "valley.nam", "PCG          19  valley.pcg",
            "PCG          19  valley.pcg\nLMT6         40  valley.lmt",
            " CANNOT OPEN LINK-MT3DMS OUTPUT FILE \"valley.hds\" ON UNIT 333 (LMT6 FILE \"valley.lmt\"): THE FILE "
            "\"valley.hds\" IS ALREADY THE OUTPUT FILE OF THE NAME-FILE ENTRY \"DATA(BINARY) 50  valley.hds  "
            "REPLACE\": TWO OUTPUTS MAY NOT SHARE A FILE",
            true, "valley.lmt", "OUTPUT_FILE_NAME valley.hds\n"},
        HostileCase{
            "LinkFileOverTheBatchReport",
            "steady_valley",
            "valley.nam",
            "PCG          19  valley.pcg",
            "PCG          19  valley.pcg\nLMT6         40  valley.lmt",
            "THE FILE \"velbatch.rpt\" IS ALREADY THE BATCH REPORT OF THE RUN: TWO OUTPUTS MAY NOT SHARE A FILE",
            true,
            "valley.lmt",
            "OUTPUT_FILE_NAME velbatch.rpt\n",
            {},
            {{"veldran.bf", "valley.nam\n"}}},
        HostileCase{
            "MultiNodeWellFileOverAnOpenCloseArray",
            "steady_valley",
            "valley.bas",
            "INTERNAL 1 (FREE) 3\n" + valley_layer2_ibound(),
            "OPEN/CLOSE ib2.txt 1 (FREE) 3\n",
            " MNW1 INPUT, LINE 3 OF FILE valley.mnw: CANNOT OPEN FILE ib2.txt ON UNIT 41: THE FILE \"ib2.txt\" IS "
            "ALREADY THE FILE THAT LINE 23 OF THE BAS6 FILE \"valley.bas\" READS THROUGH OPEN/CLOSE: AN OUTPUT MAY "
            "NOT BE A FILE THAT AN INPUT READS -- STOP EXECUTION (GWF1MNW1AL)",
            true,
            "ib2.txt",
            valley_layer2_ibound(),
            {{"valley.nam", "PCG          19  valley.pcg", "PCG          19  valley.pcg\nMNW1         40  valley.mnw"}},
            {{"valley.mnw", kNodeRatesToIb2}}},
        HostileCase{"MultiNodeWellFileOverItsAuxiliaryInput",
                    "steady_valley",
                    "valley.nam",
                    "PCG          19  valley.pcg",
                    "PCG          19  valley.pcg\nMNW1         40  valley.mnw",
                    " MNW1 INPUT, LINE 1 OF FILE wells.aux: CANNOT OPEN FILE wells.aux ON UNIT 41: THE FILE "
                    "\"wells.aux\" IS ALREADY THE AUXILIARY INPUT FILE OF THE REDIRECTION ON LINE 3 OF FILE "
                    "valley.mnw: AN OUTPUT MAY NOT BE A FILE THAT AN INPUT READS -- STOP EXECUTION (GWF1MNW1AL)",
                    true,
                    "valley.mnw",
                    kAuxiliaryInput,
                    {},
                    {{"wells.aux", kNodeRatesToWellsAux}}},
        HostileCase{
            "SaturationsOverADataEntry", "infiltration_column", "column.nam", "DATA(BINARY) 51  column.cbc  REPLACE",
            "DATA(BINARY) 51  column.cbc  REPLACE\nDATA         41  column.sat",
            " THE SATURATION FILE \"column.sat\" CANNOT BE OPENED ON UNIT 40: THE FILE \"column.sat\" IS ALREADY THE "
            "OUTPUT FILE OF THE NAME-FILE ENTRY \"DATA         41  column.sat\": TWO OUTPUTS MAY NOT SHARE A FILE -- "
            "STOP EXECUTION (UNZ1REF1RP)"},
        HostileCase{
            "SumsOfSquaresThroughALinkToAnInput",
            "parameter_estimation",
            "est.obs",
            "\nest 0\n",
            "\nfit 0\n",
            "(OBS1BAS6PR1)\n THE FILE \"fit._ss\" IS \"est.lpf\", ALREADY THE INPUT FILE OF THE NAME-FILE ENTRY "
            "\"LPF           13  est.lpf\": AN OUTPUT MAY NOT BE A FILE THAT AN INPUT READS\n",
            true,
            "",
            "",
            {},
            {},
            "",
            "",
            0,
            {{"fit._ss", "est.lpf"}},
            0,
            " WARNING: ERROR IN OPENING FILE: fit._ss "}),
    [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// The check of the runs that end normally finds a number that is not finite
// as the formatter and the C library print one, with its sign and in fields
// that abut, and never a word that holds its letters.
TEST(HostileHarness, NumbersThatAreNotFiniteAreFoundAsWordsOfTheirOwn) {
    struct Case {
        const char* text;
        const char* found;
    };
    for (const Case c :
         {Case{" # Inflow from the regional aquifer", ""}, Case{" INFLOW INFILTRATION Nantes", ""},
          Case{" HEAD   Infinity  AT", "Infinity"}, Case{"  -Infinity", "Infinity"}, Case{"   1.000     Inf", "Inf"},
          Case{" RES:        NaN  CFAC:", "NaN"}, Case{" 1.5 -nan 2.5", "nan"}, Case{" +inf", "inf"},
          Case{" 0.5000E+00InfinityNaN", "InfinityNaN"}, Case{"(INF)", "INF"}, Case{" 12.5Inf", "Inf"},
          Case{" Information", ""}}) {
        EXPECT_EQ(non_finite_number_in(c.text), c.found) << c.text;
    }
}

// A model of one layer of SIDE by SIDE cells of 10 m, its first column at a
// specified head, 60 wells, in 40 transient steps that each save the heads
// and, with BUDGET, the compact budget records: full arrays (storage, the
// face flows) and lists (the constant heads, the wells after a header that
// names their auxiliary values).
void write_record_model(const Sandbox& s, int side, bool budget) {
    const int steps = 40;
    s.write("s.nam",
            "LIST 10 s.lst\nBAS6 11 s.bas\nDIS 12 s.dis\nBCF6 13 s.bcf\nWEL 16 s.wel\nOC 14 s.oc\nPCG 15 s.pcg\n"
            "DATA(BINARY) 50 s.hds REPLACE\nDATA(BINARY) 51 s.cbc REPLACE\n");
    std::string row;
    for (int j = 1; j <= side; ++j) row += j == 1 ? "-1 " : "1 ";
    std::string ibound;
    for (int i = 1; i <= side; ++i) ibound += row + "\n";
    s.write("s.bas", "FREE\nINTERNAL 1 (FREE) 0\n" + ibound + "-999.0\nCONSTANT 0.0\n");
    const std::string n = std::to_string(side);
    s.write("s.dis", "1 " + n + " " + n + " 1 4 2\n0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 0.0\nCONSTANT -10.0\n" +
                         std::to_string(steps) + ".0 " + std::to_string(steps) + " 1.0 TR\n");
    s.write("s.bcf", "51 -999.0 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 0.001\nCONSTANT 10.0\n");
    std::string wel = "60 51 AUXILIARY IFACE NOPRINT\n60\n";
    for (int i = 1; i <= 10; ++i)
        for (int j = 5; j <= 10; ++j) wel += "1 " + std::to_string(i) + " " + std::to_string(j) + " -0.001 0\n";
    for (int k = 1; k < steps; ++k) wel += "-1\n";
    s.write("s.wel", wel);
    std::string oc = budget ? "HEAD SAVE UNIT 50\nCOMPACT BUDGET AUXILIARY\n" : "HEAD SAVE UNIT 50\n";
    for (int k = 1; k <= steps; ++k)
        oc += "PERIOD 1 STEP " + std::to_string(k) + "\n  SAVE HEAD\n" + (budget ? "  SAVE BUDGET\n" : "");
    s.write("s.oc", oc);
    s.write("s.pcg", "20 20 1\n0.0001 0.001 1.0 2 999 1 1.0\n");
}

// A file-size limit fails the write that exceeds it; the run reports it
// instead of being killed without a word, and every file it wrote ends on
// whole records: the one whose write failed, cut back to its last whole
// record, and the others, whose last buffered records the stop hands over
// and which the limit may cut too. The limits put the failing write in the
// listing of the wells example (which reaches its file when it is closed),
// in a full array record of the budget file (its records of a
// step span 2288 bytes), in its lists (the constant heads, the header and
// the entries of the wells with their auxiliary values) and in the head file
// (40 records of 44 + 4 x 1600 bytes).
TEST(HostileOutput, FileSizeLimitStopsWithAMessage) {
    {
        Sandbox s;
        copy_example(s, "wells_and_river");
        std::set<std::string> before;
        for (const auto& e : std::filesystem::directory_iterator(s.dir())) before.insert(e.path().filename().string());
        const auto r = shell(s, "ulimit -f 16; '" VELDRAN_EXE "' wells.nam");
        EXPECT_EQ(r.status, 1) << r.screen;
        EXPECT_NE(r.screen.find("ERROR WRITING ON UNIT 10 (FILE \"wells.lst\"): File too large -- STOP EXECUTION"),
                  std::string::npos)
            << r.screen;
        expect_whole_records(s, "wells.nam", before);
    }
    struct Case {
        const char* what;
        int side;
        bool budget;
        std::uintmax_t limit;
        const char* failing;  // the file whose write fails first
    };
    for (const Case& c :
         {Case{"a full array record", 10, true, 27700, "s.cbc"},
          Case{"the constant-head list", 10, true, 28000, "s.cbc"},
          Case{"the header of the well list", 10, true, 28960, "s.cbc"},
          Case{"the well list", 10, true, 29300, "s.cbc"}, Case{"a head record", 40, false, 100003, "s.hds"}}) {
        SCOPED_TRACE(c.what);
        Sandbox s;
        write_record_model(s, c.side, c.budget);
        std::set<std::string> before;
        for (const auto& e : std::filesystem::directory_iterator(s.dir())) before.insert(e.path().filename().string());
        const GuardedRun r = run_guarded(s, "s.nam", s.path(".screen"), "", "", "", c.limit);
        ASSERT_FALSE(r.hung);
        const std::string screen = s.read(".screen");
        EXPECT_EQ(r.status, 1) << screen;
        EXPECT_NE(screen.find(std::string("(FILE \"") + c.failing + "\"): File too large -- STOP EXECUTION"),
                  std::string::npos)
            << screen;
        expect_whole_records(s, "s.nam", before);
        for (const char* file : {"s.lst", "s.hds", "s.cbc"})
            EXPECT_LE(std::filesystem::file_size(s.dir() / file), c.limit);
        EXPECT_GT(std::filesystem::file_size(s.dir() / c.failing), 0u);  // its whole records stay
    }
}

// A termination signal stops the run between two time steps: the screen and
// the listing say so, the head file holds whole records only.
// A model of four cells over STEPS time steps that saves its heads at every
// step (a record of 44 + 4 x 4 bytes), with the options OPTIONS of the
// basic package.
void write_long_model(const Sandbox& s, int steps, const std::string& options) {
    s.write("s.nam",
            "LIST 10 s.lst\nBAS6 11 s.bas\nDIS 12 s.dis\nBCF6 13 s.bcf\nOC 14 s.oc\nPCG 15 s.pcg\n"
            "DATA(BINARY) 50 s.hds REPLACE\n");
    s.write("s.bas", options + "\nINTERNAL 1 (FREE) 0\n-1 1\n1 1\n-999.0\nCONSTANT 0.0\n");
    s.write("s.dis", "1 2 2 1 4 2\n0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT -10.0\n" +
                         std::to_string(steps) + ".0 " + std::to_string(steps) + " 1.0 TR\n");
    s.write("s.bcf", "0 -999.0 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 0.001\nCONSTANT 1.0\n");
    s.write("s.pcg", "20 20 1\n0.0001 0.001 1.0 2 1 0 1.0\n");
    std::string oc = "0 0 50 0\n0 1 0 0\n0 0 1 0\n";
    for (int k = 1; k < steps; ++k) oc += "-1 1 0 0\n";
    s.write("s.oc", oc);
}

TEST(HostileOutput, TerminationSignalStopsBetweenStepsWithWholeRecords) {
    Sandbox s;
    const int steps = 100000;
    write_long_model(s, steps, "FREE");

    const std::string out = s.path("screen.txt");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(s.dir().c_str()) != 0) ::_exit(127);
        std::FILE* f = std::freopen(out.c_str(), "w", stdout);
        if (f == nullptr) ::_exit(127);
        ::execl(VELDRAN_EXE, VELDRAN_EXE, "s.nam", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Once a hundred head records are out the run is well under way.
    const std::uintmax_t record = 44 + 4 * 4;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(s.dir() / "s.hds", ec);
        if (!ec && size >= 100 * record) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGTERM);
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st)) << "the run was killed by the signal";
    EXPECT_EQ(WEXITSTATUS(st), 1);
    const std::string screen = s.read("screen.txt");
    EXPECT_NE(screen.find(" RUN INTERRUPTED BY SIGTERM IN TIME STEP "), std::string::npos) << screen;
    const std::string listing = s.read("s.lst");
    EXPECT_NE(listing.find(" RUN INTERRUPTED BY SIGTERM IN TIME STEP "), std::string::npos);
    const auto size = std::filesystem::file_size(s.dir() / "s.hds");
    EXPECT_EQ(size % record, 0u);
    EXPECT_LT(size, steps * record);  // it stopped before the end
}

// A run whose screen is a pipe into a reader that goes away after the first
// progress line ends as on SIGTERM: at the next step, with the message in
// the listing and exit status 1, the listing and the head file on whole
// records (it used to die of SIGPIPE, its files cut anywhere).
TEST(HostileOutput, ClosedScreenPipeStopsBetweenStepsWithWholeRecords) {
    Sandbox s;
    const int steps = 100000;
    write_long_model(s, steps, "FREE SHOWPROGRESS");
    const auto r = shell(s, "{ ( '" VELDRAN_EXE "' s.nam 2>&1; echo $? > status ) | sed -n '/Solving/{p;q}'; }");
    EXPECT_NE(r.screen.find("Solving:  Stress period:     1    Time step:     1"), std::string::npos) << r.screen;
    EXPECT_EQ(s.read("status"), "1\n");
    const std::string listing = s.read("s.lst");
    EXPECT_NE(listing.find(" RUN INTERRUPTED BY SIGPIPE (THE SCREEN OUTPUT WAS CLOSED) IN TIME STEP "),
              std::string::npos)
        << listing.substr(listing.size() > 2000 ? listing.size() - 2000 : 0);
    EXPECT_EQ(listing.back(), '\n');
    const std::uintmax_t record = 44 + 4 * 4;
    const auto size = std::filesystem::file_size(s.dir() / "s.hds");
    EXPECT_EQ(size % record, 0u);
    EXPECT_LT(size, steps * record);
}

// A termination signal while a long list is read and echoed stops the run
// at the next read (it used to wait for the next time step), the files on
// whole records.
TEST(HostileOutput, TerminationSignalDuringALongReadStopsWithWholeRecords) {
    Sandbox s;
    copy_example(s, "wells_and_river");
    const int wells = 1000000;
    std::string list = std::to_string(wells) + " 51\n" + std::to_string(wells) + "\n";
    list.reserve(list.size() + 41 * static_cast<std::size_t>(wells) + 3);
    for (int k = 0; k < wells; ++k) list += "         2         4         8   -0.0001\n";
    s.write("wells.wel", list + "-1\n");
    std::set<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(s.dir())) before.insert(e.path().filename().string());

    const GuardedRun r = run_guarded(s, "wells.nam", s.path(".screen"), "wells.lst", "WELL NO.  LAYER   ROW   COL");
    ASSERT_FALSE(r.hung) << "the run did not stop on the signal";
    EXPECT_EQ(r.status, 1);
    const std::string listing = tail_of(s.dir() / "wells.lst", 4096);
    EXPECT_NE(listing.find(" RUN INTERRUPTED BY SIGTERM WHILE READING UNIT 12 (FILE \"wells.wel\") -- STOP EXECUTION"),
              std::string::npos)
        << listing;
    EXPECT_LT(std::filesystem::file_size(s.dir() / "wells.lst"), 40u * static_cast<std::uintmax_t>(wells));
    expect_whole_records(s, "wells.nam", before);
}

}  // namespace
