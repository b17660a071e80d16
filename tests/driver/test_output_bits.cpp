// Every output of the shipped examples, with every solver, must stay byte for
// byte what the recorded runs wrote: the listing, the head, drawdown and
// cell-by-cell files and every other file a run writes, and the screen. The
// solvers and the array readers are tuned for speed; this test holds them to
// the results they gave before.
//
// Each example runs as shipped and once with each solver in place of its own
// (the multigrid solver in four settings that together take every smoother
// and every coarsening path). The recorded digests live in
// tests/data/output_bits/<example>.txt, one line per file: the run, the file
// name, its size and a 64-bit FNV-1a digest of its bytes. Lines that carry
// the wall-clock date or the elapsed time are left out of the digest.
//
// To record the digests afresh (only when a change of results is intended),
// run the test with VELDRAN_RECORD_OUTPUT_BITS=1 in the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "solvers/solver_table.hpp"
#include "support/sandbox.hpp"

namespace {

namespace fs = std::filesystem;

// Solver inputs put in place of an example's own solver file.
struct SolverRun {
    const char* label;
    const char* type;
    const char* input;
};

const SolverRun kSolverRuns[] = {
    {"PCG", "PCG",
     "        50        30         1\n   1.0E-04   1.0E-02       1.0         2         0         0       1.0\n"},
    {"SIP", "SIP", "       400         5\n       1.0    1.0E-4         0     0.001         1\n"},
    {"SOR", "SOR", "       600\n       1.6    1.0E-4         1\n"},
    {"DE4", "DE4", "1 0 0 0\n1 0 1.0 1.0E-4 1\n"},
    // Incomplete Cholesky on every level, full coarsening, history lines.
    {"GMG-ILU-ISC0", "GMG", "1.0E-2 50 1.0E-4 100\n1.0 0 2\n0 0\n"},
    // Symmetric Gauss-Seidel, columns and rows, adaptive damping.
    {"GMG-SGS-ISC1", "GMG", "1.0E-2 50 1.0E-4 100\n0.8 1 1\n1 1\n"},
    // Incomplete Cholesky, columns and layers.
    {"GMG-ILU-ISC3", "GMG", "1.0E-2 50 1.0E-4 100\n1.0 0 2\n0 3\n"},
    // One level: modified incomplete Cholesky.
    {"GMG-MIC-ISC4", "GMG", "1.0E-2 50 1.0E-4 100\n1.0 0 2\n0 4\n0.97\n"},
};

// A name-file type of a solver a simulation can solve with (the solver table).
bool is_solver_type(std::string type) {
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const vld::SolverType* s = vld::solver_type(std::string_view(type));
    return s != nullptr && s->offered;
}

// 64-bit FNV-1a over the text, less the lines that hold the clock.
std::uint64_t digest(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        const std::string_view line(bytes.data() + at, end - at);
        const bool clock = line.find("date and time") != std::string_view::npos ||
                           line.find("Elapsed run time") != std::string_view::npos;
        if (!clock)
            for (const char c : line) {
                h ^= static_cast<unsigned char>(c);
                h *= 1099511628211ULL;
            }
        at = end;
    }
    return h;
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The name file of an example (the one .nam file of its folder).
std::string name_file_of(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".nam") return e.path().filename().string();
    return {};
}

// The name file with its solver entry replaced by one of the given type,
// reading "bits.slv" on the same unit.
std::string with_solver(const std::string& text, const SolverRun& s) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string type, unit;
        words >> type >> unit;
        if (!type.empty() && type[0] != '#' && is_solver_type(type))
            line = std::string(s.type) + " " + unit + " bits.slv";
        out += line + "\n";
    }
    return out;
}

// One run of an example in a fresh copy of its folder: the digest line of
// every file the run wrote, and of its screen.
std::vector<std::string> run_digests(const std::string& example, const SolverRun* solver) {
    const fs::path src = fs::path(VELDRAN_SOURCE_DIR) / "examples" / example;
    vtest::Sandbox box;
    fs::copy(src, box.dir(), fs::copy_options::recursive);
    const std::string nam = name_file_of(box.dir());
    const std::string label = solver == nullptr ? "as-shipped" : solver->label;
    if (solver != nullptr) {
        box.write(nam, with_solver(box.read(nam), *solver));
        box.write("bits.slv", solver->input);
    }
    std::set<std::string> inputs;
    for (const auto& e : fs::directory_iterator(box.dir())) inputs.insert(e.path().filename().string());
    const vtest::RunResult r = box.run({nam});
    std::vector<std::string> lines;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s <screen> %zu %016llx exit=%d", label.c_str(), r.screen.size(),
                  static_cast<unsigned long long>(digest(r.screen)), r.status);
    lines.push_back(buf);
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(box.dir())) {
        if (!e.is_regular_file()) continue;
        const std::string name = fs::relative(e.path(), box.dir()).string();
        if (inputs.count(name) == 0) written.push_back(name);
    }
    std::sort(written.begin(), written.end());
    for (const std::string& name : written) {
        const std::string bytes = read_file(box.dir() / name);
        std::snprintf(buf, sizeof buf, "%s %s %zu %016llx", label.c_str(), name.c_str(), bytes.size(),
                      static_cast<unsigned long long>(digest(bytes)));
        lines.push_back(buf);
    }
    return lines;
}

std::vector<std::string> examples() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(VELDRAN_SOURCE_DIR) / "examples"))
        if (e.is_directory()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

fs::path record_of(const std::string& example) {
    return fs::path(VELDRAN_SOURCE_DIR) / "tests" / "data" / "output_bits" / (example + ".txt");
}

class OutputBits : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(OutputBits, EveryFileOfEveryRunIsAsRecorded) {
    const std::string example = GetParam();
    std::vector<std::string> lines = run_digests(example, nullptr);
    for (const SolverRun& s : kSolverRuns) {
        const std::vector<std::string> more = run_digests(example, &s);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    if (std::getenv("VELDRAN_RECORD_OUTPUT_BITS") != nullptr) {
        fs::create_directories(record_of(example).parent_path());
        std::ofstream f(record_of(example));
        for (const std::string& l : lines) f << l << "\n";
        GTEST_SKIP() << "recorded " << record_of(example);
    }
    std::ifstream f(record_of(example));
    ASSERT_TRUE(f.good()) << "no recorded digests at " << record_of(example);
    // Keyed by run and file, so that a difference names the file.
    auto key_of = [](const std::string& l) { return l.substr(0, l.find(' ', l.find(' ') + 1)); };
    std::map<std::string, std::string> recorded, now;
    for (std::string l; std::getline(f, l);)
        if (!l.empty()) recorded[key_of(l)] = l;
    for (const std::string& l : lines) now[key_of(l)] = l;
    for (const auto& [key, line] : recorded) {
        const auto it = now.find(key);
        if (it == now.end())
            ADD_FAILURE() << example << ": " << key << " is no longer written";
        else
            EXPECT_EQ(it->second, line) << example << ": " << key << " differs from the recorded run";
    }
    for (const auto& [key, line] : now)
        if (recorded.count(key) == 0) ADD_FAILURE() << example << ": " << key << " is written but was not recorded";
}

INSTANTIATE_TEST_SUITE_P(Examples, OutputBits, ::testing::ValuesIn(examples()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });
