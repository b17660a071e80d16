// Damaged input and failing output, run end to end on copies of the
// examples: non-finite numbers, records without end, control characters in
// the name file, full devices, a file-size limit and a termination signal.
// Every case stops with exit status 1 and a message that names the file or
// unit, and leaves whole records in the files it wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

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

struct HostileCase {
    const char* name;
    const char* example;
    const char* file;  // file of the example to change
    std::string from, to;
    const char* message;          // part of what the run writes
    bool in_listing = true;       // the message is in the listing file (else on the screen)
    const char* extra_file = "";  // a file the case writes first
    std::string extra_text = {};
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

std::string listing_of(const Sandbox& s, const std::string& example) {
    return example == "layered_parameters" ? s.read("layered.lst") : s.read("wells.lst");
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, StopsWithAMessageAndExitStatusOne) {
    const HostileCase& c = GetParam();
    Sandbox s;
    copy_example(s, c.example);
    if (*c.extra_file) s.write(c.extra_file, c.extra_text);
    replace(s, c.file, c.from, c.to);
    const std::string nam = std::string(c.example) == "layered_parameters" ? "layered.nam" : "wells.nam";
    const auto r = s.run({nam});
    EXPECT_EQ(r.status, 1) << r.screen;
    const std::string where = c.in_listing ? listing_of(s, c.example) : r.screen;
    EXPECT_NE(where.find(c.message), std::string::npos) << where.substr(where.size() > 3000 ? where.size() - 3000 : 0);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    ::testing::Values(
        // A NaN horizontal anisotropy used to crash the run (a NaN turned
        // into the index of an anisotropy plane).
        HostileCase{"NanAnisotropy", "layered_parameters", "layered.lpf", "\n1.0 0.0\n", "\n1.0 nan\n",
                    "ERROR READING CHANI OF THE LPF FILE FROM UNIT 13 (layered.lpf): cannot read 'nan' as a real "
                    "number: it is not a finite number (item 2"},
        HostileCase{"InfiniteConstant", "layered_parameters", "layered.lpf", "0\nCONSTANT 0.5\n",
                    "0\nCONSTANT inf\n", "ERROR CONVERTING \"inf\" TO A REAL NUMBER"},
        HostileCase{"InfiniteCellWidth", "wells_and_river", "wells.dis", "CONSTANT 200.0\nCONSTANT 200.0",
                    "CONSTANT 200.0\nCONSTANT Infinity", "ERROR CONVERTING \"Infinity\" TO A REAL NUMBER"},
        HostileCase{"BeyondSinglePrecision", "wells_and_river", "wells.riv", "      30.0    2000.0",
                    "      30.0    3.5e38", "ERROR CONVERTING \"3.5e38\" TO A REAL NUMBER"},
        HostileCase{"BeyondDoublePrecision", "wells_and_river", "wells.wel", "PUMPING Q -1500.0 2",
                    "PUMPING Q -1e400 2", "ERROR CONVERTING \"-1e400\" TO A REAL NUMBER"},
        HostileCase{"NanPeriodLength", "wells_and_river", "wells.dis", "3650.0 1 1.0 SS", "nan 1 1.0 SS",
                    "ERROR CONVERTING \"nan\" TO A REAL NUMBER"},
        HostileCase{"NanClosureCriterion", "wells_and_river", "wells.gmg", "0.001 30 0.0001 100",
                    "nan 30 0.0001 100", "cannot read 'nan' as a real number: it is not a finite number"},
        HostileCase{"NanInABinaryArray", "wells_and_river", "wells.dis", "CONSTANT 50.0",
                    "OPEN/CLOSE top.bin 1.0 (BINARY) 0", "ROW 4, COLUMN 1: THE VALUE NaN IS NOT A FINITE NUMBER",
                    true, "top.bin", top_with_nan()},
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
                    "ERROR WRITING ON UNIT 10 (FILE \"/dev/full\"): No space left on device -- STOP EXECUTION",
                    false},
        HostileCase{"HeadsOnAFullDevice", "wells_and_river", "wells.nam", "wells.hds", "/dev/full",
                    "ERROR WRITING ON UNIT 50 (FILE \"/dev/full\"): No space left on device -- STOP EXECUTION"},
        HostileCase{"BudgetOnAFullDevice", "wells_and_river", "wells.nam", "wells.cbc", "/dev/full",
                    "ERROR WRITING ON UNIT 51 (FILE \"/dev/full\"): No space left on device -- STOP EXECUTION"}),
    [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// A file-size limit fails the write that exceeds it; the run reports it
// instead of being killed without a word.
TEST(HostileOutput, FileSizeLimitStopsWithAMessage) {
    Sandbox s;
    copy_example(s, "wells_and_river");
    const auto r = shell(s, "ulimit -f 16; '" VELDRAN_EXE "' wells.nam");
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_NE(r.screen.find("ERROR WRITING ON UNIT 10 (FILE \"wells.lst\"): File too large -- STOP EXECUTION"),
              std::string::npos)
        << r.screen;
}

// A termination signal stops the run between two time steps: the screen and
// the listing say so, the head file holds whole records only.
TEST(HostileOutput, TerminationSignalStopsBetweenStepsWithWholeRecords) {
    Sandbox s;
    const int steps = 100000;
    s.write("s.nam", "LIST 10 s.lst\nBAS6 11 s.bas\nDIS 12 s.dis\nBCF6 13 s.bcf\nOC 14 s.oc\nPCG 15 s.pcg\n"
                     "DATA(BINARY) 50 s.hds REPLACE\n");
    s.write("s.bas", "FREE\nINTERNAL 1 (FREE) 0\n-1 1\n1 1\n-999.0\nCONSTANT 0.0\n");
    s.write("s.dis", "1 2 2 1 4 2\n0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT -10.0\n" +
                         std::to_string(steps) + ".0 " + std::to_string(steps) + " 1.0 TR\n");
    s.write("s.bcf", "0 -999.0 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 0.001\nCONSTANT 1.0\n");
    s.write("s.pcg", "20 20 1\n0.0001 0.001 1.0 2 1 0 1.0\n");
    std::string oc = "0 0 50 0\n0 1 0 0\n0 0 1 0\n";
    for (int k = 1; k < steps; ++k) oc += "-1 1 0 0\n";
    s.write("s.oc", oc);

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

}  // namespace
