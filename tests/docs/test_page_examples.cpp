// The example of every docs/input page runs. Each page's example blocks are
// composed into a simulation the way the pages say (docs/README.md): a name
// file with the listing file on unit 7, the shared small model of the DIS,
// BAS6, LPF, PCG and OC pages on units 10 to 14, then the page's blocks on
// units 20, 21, ... A block of type DIS, BAS6 or OC replaces that file of
// the shared model, a block of a flow package replaces LPF and a block of
// a solver replaces PCG; a NAM block is the whole name file. The run must
// end normally, or, on a page that says so with <!-- example-stops: TEXT
// -->, stop with exit status 1 and TEXT in the listing.
//
// A page's further cases (the blocks between <!-- example-case: NAME -->
// and <!-- end-example-case -->, docs_pages.hpp) are composed and run the
// same way, each on its own: a case that shows an input the page says
// stops the run is marked <!-- example-case: NAME stops: TEXT -->, and TEXT
// must be the page's own words (it stands in the page outside the marks,
// in its table of messages) as well as in the listing or on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "docs/docs_pages.hpp"
#include "solvers/solver_table.hpp"
#include "support/sandbox.hpp"

namespace {

struct SharedFile {
    std::string type, file;
    int unit;
};

// The shared small model: each file is the example of its own page.
const std::vector<SharedFile>& shared_model() {
    static const std::vector<SharedFile> files = {{"DIS", "example.dis", 10},
                                                  {"BAS6", "example.bas", 11},
                                                  {"LPF", "example.lpf", 12},
                                                  {"PCG", "example.pcg", 13},
                                                  {"OC", "example.oc", 14}};
    return files;
}

const std::string& page_of(const std::string& type) {
    static const std::map<std::string, std::string> pages = {
        {"DIS", "dis.md"}, {"BAS6", "bas6.md"}, {"LPF", "lpf.md"}, {"PCG", "pcg.md"}, {"OC", "oc.md"}};
    return pages.at(type);
}

// The first block of the given type on that type's own page.
std::optional<std::string> shared_file_text(const std::string& type) {
    for (const dtest::Block& b : dtest::example_blocks(dtest::input_page_text(page_of(type))))
        if (b.words.size() >= 2 && b.words[0] == "veldran" && dtest::upper(b.words[1]) == type) return b.body;
    return std::nullopt;
}

std::string name_file_line(const std::string& type, int unit, const std::string& file) {
    char buf[300];
    std::snprintf(buf, sizeof buf, "%-12s %3d %s\n", type.c_str(), unit, file.c_str());
    return buf;
}

std::string lower_without_parentheses(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '(' || c == ')') continue;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

struct Composition {
    std::map<std::string, std::string> files;  // name -> text, the name file included
    std::string problem;                       // why the page's example cannot be composed
};

Composition compose(const std::vector<dtest::Block>& blocks) {
    static const std::set<std::string> flow = {"BCF6", "LPF", "HUF2"};
    static const std::set<std::string> solvers = [] {
        std::set<std::string> types;
        for (const vld::SolverType& s : vld::SOLVER_TYPES) types.insert(std::string(s.type));
        return types;
    }();
    Composition c;
    for (const SharedFile& f : shared_model()) {
        const std::optional<std::string> text = shared_file_text(f.type);
        if (!text) {
            c.problem = page_of(f.type) + " has no veldran " + f.type + " block for the shared model";
            return c;
        }
        c.files[f.file] = *text;
    }
    if (blocks.empty()) {
        c.problem = "the page has no example (no ```veldran block)";
        return c;
    }
    std::string entries, extra;
    std::optional<std::string> whole;
    std::set<std::string> dropped;
    std::map<std::string, int> seen;
    int unit = 20;
    for (const dtest::Block& b : blocks) {
        const std::string& kind = b.words[0];
        if (kind == "veldran-file") {
            if (b.words.size() < 2) {
                c.problem = "a veldran-file block without a file name";
                return c;
            }
            c.files[b.words[1]] = b.body;
        } else if (kind == "veldran-nam") {
            extra += b.body;
        } else if (kind == "veldran") {
            if (b.words.size() < 2) {
                c.problem = "a veldran block without a name-file type";
                return c;
            }
            const std::string t = dtest::upper(b.words[1]);
            if (t == "NAM") {
                whole = b.body;
                continue;
            }
            bool replaced = false;
            for (const SharedFile& f : shared_model())
                if ((t == "DIS" || t == "BAS6" || t == "OC") && f.type == t) {
                    c.files[f.file] = b.body;
                    replaced = true;
                }
            if (replaced) continue;
            if (flow.contains(t)) dropped.insert("LPF");
            if (solvers.contains(t)) dropped.insert("PCG");
            const int n = ++seen[t];
            const std::string file =
                "example" + (n == 1 ? std::string() : std::to_string(n)) + "." + lower_without_parentheses(t);
            c.files[file] = b.body;
            entries += name_file_line(t, unit++, file);
        }
    }
    if (whole) {
        c.files["example.nam"] = *whole;
        return c;
    }
    std::string nam = "LIST          7 example.lst\n";
    for (const SharedFile& f : shared_model())
        if (!dropped.contains(f.type)) nam += name_file_line(f.type, f.unit, f.file);
    c.files["example.nam"] = nam + entries + extra;
    return c;
}

std::string listings(const vtest::Sandbox& s) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(s.dir()))
        if (e.path().extension() == ".lst") all += s.read(e.path().filename().string());
    return all;
}

// The text of the page's mark <!-- example-stops: TEXT --> (on one line),
// when it has one.
std::optional<std::string> expected_stop(const std::string& page) {
    const std::string open = "<!-- example-stops: ", close = " -->";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const std::size_t from = at + open.size();
        const std::size_t end = page.find(close, from);
        if (end != std::string::npos && page.find('\n', from) >= end) return page.substr(from, end - from);
    }
    return std::nullopt;
}

std::string tail(const std::string& s, std::size_t n) { return s.size() <= n ? s : "..." + s.substr(s.size() - n); }

class PageExample : public ::testing::TestWithParam<std::string> {};

TEST_P(PageExample, RunsOnTheSharedModel) {
    const std::string page = GetParam();
    const std::string text = dtest::input_page_text(page);
    const Composition c = compose(dtest::example_blocks(text));
    ASSERT_TRUE(c.problem.empty()) << page << ": " << c.problem;

    vtest::Sandbox s;
    for (const auto& [name, body] : c.files) s.write(name, body);
    const vtest::RunResult r = s.run({"example.nam"});
    const std::string lst = listings(s);

    if (const std::optional<std::string> stop = expected_stop(text)) {
        const std::string& expected = *stop;
        EXPECT_EQ(r.status, 1) << page << ": the example should stop\n" << tail(r.screen, 1500);
        EXPECT_NE(lst.find(expected), std::string::npos) << page << ": the listing lacks \"" << expected << "\"\n"
                                                         << tail(lst, 2500);
    } else {
        EXPECT_EQ(r.status, 0) << page << ": the example did not run to its end\n"
                               << c.files.at("example.nam") << "\n"
                               << tail(r.screen, 1500) << "\n"
                               << tail(lst, 2500);
    }
}

std::string identifier(const std::string& s) {
    std::string name = s;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    return identifier(std::filesystem::path(info.param).stem().string());
}

// One further case of a page, by the page and the case's name.
struct PageCase {
    std::string page, name;
    friend void PrintTo(const PageCase& c, std::ostream* os) { *os << c.page << ": " << c.name; }
};

std::vector<PageCase> page_cases() {
    std::vector<PageCase> all;
    for (const std::string& page : dtest::input_pages())
        for (const dtest::ExampleCase& c : dtest::page_examples(dtest::input_page_text(page)).cases)
            all.push_back({page, c.name});
    return all;
}

class PageExampleCase : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageExampleCase, RunsOnTheSharedModelAsThePageSays) {
    const PageCase& pc = GetParam();
    const std::string text = dtest::input_page_text(pc.page);
    const dtest::PageExamples examples = dtest::page_examples(text);
    const auto it = std::find_if(examples.cases.begin(), examples.cases.end(),
                                 [&](const dtest::ExampleCase& c) { return c.name == pc.name; });
    ASSERT_NE(it, examples.cases.end()) << pc.page << ": no case " << pc.name;
    const dtest::ExampleCase& ec = *it;
    ASSERT_TRUE(ec.problem.empty()) << pc.page << ": " << ec.problem;
    const Composition c = compose(ec.blocks);
    ASSERT_TRUE(c.problem.empty()) << pc.page << ", case " << pc.name << ": " << c.problem;

    vtest::Sandbox s;
    for (const auto& [name, body] : c.files) s.write(name, body);
    const vtest::RunResult r = s.run({"example.nam"});
    const std::string lst = listings(s);
    if (ec.stop.empty()) {
        EXPECT_EQ(r.status, 0) << pc.page << ", case " << pc.name << ": the run did not end normally\n"
                               << c.files.at("example.nam") << "\n"
                               << tail(r.screen, 1500) << "\n"
                               << tail(lst, 2500);
        return;
    }
    EXPECT_NE(dtest::without_comments(text).find(ec.stop), std::string::npos)
        << pc.page << ", case " << pc.name << ": the page does not say \"" << ec.stop << "\" outside its marks";
    EXPECT_EQ(r.status, 1) << pc.page << ", case " << pc.name << ": the run should stop\n" << tail(r.screen, 1500);
    EXPECT_TRUE(lst.find(ec.stop) != std::string::npos || r.screen.find(ec.stop) != std::string::npos)
        << pc.page << ", case " << pc.name << ": neither the listing nor the screen holds \"" << ec.stop << "\"\n"
        << tail(r.screen, 1500) << "\n"
        << tail(lst, 2500);
}

std::string case_name(const ::testing::TestParamInfo<PageCase>& info) {
    return identifier(std::filesystem::path(info.param.page).stem().string() + "_" + info.param.name);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryInputPage, PageExample, ::testing::ValuesIn(dtest::input_pages()), test_name);
INSTANTIATE_TEST_SUITE_P(EveryPageCase, PageExampleCase, ::testing::ValuesIn(page_cases()), case_name);
