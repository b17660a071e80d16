// The layer table of CONTRIBUTING.md ("Layers and what each may include"),
// checked against every file of src. A file includes headers of its own
// folder and of the layers that its layer's row names; a package folder
// also the package folders and headers that the table of packages reading
// one another names for it, and each line of that table is still used.
// Includes are followed through other headers up to a header of the
// context: the context composes every package's state, so what a file
// reaches through it is the context's own reach, checked by the context's
// row.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docs/docs_pages.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(VELDRAN_SOURCE_DIR);
const fs::path kSource = kRoot / "src";

// The quoted includes of a file ("global/utl6.hpp"), in order.
std::vector<std::string> quoted_includes(const fs::path& file) {
    std::vector<std::string> out;
    for (const std::string& line : dtest::lines_of(dtest::read_text(file))) {
        const auto hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#') continue;
        const auto word = line.find("include", hash);
        const auto open = line.find('"', hash);
        if (word == std::string::npos || open == std::string::npos || open < word) continue;
        const auto close = line.find('"', open + 1);
        if (close != std::string::npos) out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

// The folder of a header or file named from src ("flow" of "flow/gwf1bcf6.hpp").
std::string folder_of(const std::string& path) { return path.substr(0, path.find('/')); }

// Every header of src that FILE (named from src) reaches, with the chain
// that reaches it ("flow/gwf1bcf6.cpp -> flow/gwf1bcf6.hpp -> ..."). The
// includes of a header of the context are not followed, unless FILE is in
// the context itself.
std::map<std::string, std::string> reached_headers(const std::string& file) {
    const bool from_context = folder_of(file) == "context";
    std::map<std::string, std::string> reached;
    std::vector<std::pair<std::string, std::string>> todo;
    for (const std::string& h : quoted_includes(kSource / file)) todo.emplace_back(h, file + " -> " + h);
    while (!todo.empty()) {
        auto [header, chain] = todo.back();
        todo.pop_back();
        if (!reached.emplace(header, chain).second) continue;
        const fs::path path = kSource / header;
        if (!fs::exists(path)) continue;  // a system or third-party header
        if (folder_of(header) == "context" && !from_context) continue;
        for (const std::string& h : quoted_includes(path)) todo.emplace_back(h, chain + " -> " + h);
    }
    return reached;
}

// One row of the layer table: the layer, its folders ("flow") and the
// layers it may include (all of them for "everything").
struct LayerRow {
    std::string layer;
    std::vector<std::string> folders;
    std::set<std::string> may_include;
    bool everything = false;
};

// One row of the table of packages reading one another: the folder and what
// it may include besides its layer's rows, each a folder ("flow/") or a
// header ("estimation/pes1bas6_prior.hpp").
struct ReadingRow {
    std::string folder;
    std::vector<std::string> may_include;
};

struct LayerTable {
    std::vector<LayerRow> layers;
    std::vector<ReadingRow> readings;
};

std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row.substr(row.find('|') + 1));
    for (std::string c; std::getline(in, c, '|');) {
        const auto a = c.find_first_not_of(' '), b = c.find_last_not_of(' ');
        cells.push_back(a == std::string::npos ? "" : c.substr(a, b - a + 1));
    }
    return cells;
}

// The paths of src a cell names in backquotes, without "src/" ("flow/",
// "estimation/pes1bas6_prior.hpp").
std::vector<std::string> source_paths(const std::string& cell) {
    std::vector<std::string> out;
    for (std::size_t open = cell.find("`src/"); open != std::string::npos; open = cell.find("`src/", open + 1)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        out.push_back(cell.substr(open + 5, close - open - 5));
    }
    return out;
}

// The two tables of the section "Layers and what each may include".
LayerTable layer_table() {
    LayerTable t;
    bool inside = false;
    enum { None, Layers, Readings } table = None;
    for (const std::string& line : dtest::lines_of(dtest::read_text(kRoot / "CONTRIBUTING.md"))) {
        if (line.rfind("## ", 0) == 0) inside = line == "## Layers and what each may include";
        if (!inside) continue;
        if (line.rfind("|", 0) != 0) {
            table = None;
            continue;
        }
        if (line.rfind("| Layer | Folders | May include |", 0) == 0) {
            table = Layers;
            continue;
        }
        if (line.rfind("| Folder | May also include | Why |", 0) == 0) {
            table = Readings;
            continue;
        }
        if (table == None || line.rfind("|---", 0) == 0) continue;
        const std::vector<std::string> cells = cells_of(line);
        if (cells.size() < 3) continue;
        if (table == Layers) {
            LayerRow r;
            r.layer = cells[0];
            for (const std::string& f : source_paths(cells[1])) r.folders.push_back(folder_of(f));
            // The comma-separated items before a dash: layer names,
            // "everything" or "the standard library only".
            std::stringstream items(cells[2].substr(0, cells[2].find(" \xE2\x80\x94")));
            for (std::string item; std::getline(items, item, ',');) {
                item = item.substr(item.find_first_not_of(' '));
                if (item.rfind("and ", 0) == 0) item = item.substr(4);
                if (item == "everything")
                    r.everything = true;
                else if (item != "the standard library only")
                    r.may_include.insert(item);
            }
            t.layers.push_back(r);
        } else {
            ReadingRow r;
            const std::vector<std::string> f = source_paths(cells[0]);
            if (f.size() == 1) r.folder = folder_of(f[0]);
            r.may_include = source_paths(cells[1]);
            t.readings.push_back(r);
        }
    }
    return t;
}

// The files of src, named from src, sorted.
std::vector<std::string> source_files() {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(kSource))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), kSource).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(LayerTable, EveryFileOfTheSourceIncludesOnlyWhatItsRowsAllow) {
    const LayerTable t = layer_table();
    ASSERT_GE(t.layers.size(), 6u);
    ASSERT_FALSE(t.readings.empty());

    // Each folder lies in exactly one layer.
    std::map<std::string, const LayerRow*> layer_of;
    std::map<std::string, const LayerRow*> by_name;
    for (const LayerRow& r : t.layers) {
        by_name[r.layer] = &r;
        for (const std::string& f : r.folders) EXPECT_TRUE(layer_of.emplace(f, &r).second) << f << " in two rows";
    }
    for (const LayerRow& r : t.layers)
        for (const std::string& l : r.may_include)
            EXPECT_EQ(by_name.count(l), 1u) << "row " << r.layer << " names no layer \"" << l << "\"";
    std::map<std::string, std::vector<std::string>> reading_of;
    for (const ReadingRow& r : t.readings) {
        ASSERT_EQ(layer_of.count(r.folder), 1u) << "a row of packages reading one another names no folder";
        reading_of[r.folder] = r.may_include;
    }

    std::vector<std::string> outside_the_table, violations;
    std::set<std::pair<std::string, std::string>> used;  // (folder, entry of its reading row)
    for (const std::string& file : source_files()) {
        const std::string x = folder_of(file);
        const auto row = layer_of.find(x);
        if (row == layer_of.end()) {
            outside_the_table.push_back(file);
            continue;
        }
        if (row->second->everything) continue;
        for (const auto& [header, chain] : reached_headers(file)) {
            if (!fs::exists(kSource / header)) continue;
            const std::string y = folder_of(header);
            if (y == x) continue;
            const auto to = layer_of.find(y);
            if (to != layer_of.end() && row->second->may_include.count(to->second->layer) > 0) continue;
            bool listed = false;
            for (const std::string& entry : reading_of[x])
                if (entry == y + "/" || entry == header) {
                    used.emplace(x, entry);
                    listed = true;
                }
            if (!listed) violations.push_back(chain);
        }
    }
    EXPECT_EQ(outside_the_table, std::vector<std::string>{});
    EXPECT_EQ(violations, std::vector<std::string>{});

    // A line of packages reading one another that nothing uses is stale.
    std::vector<std::string> stale;
    for (const ReadingRow& r : t.readings)
        for (const std::string& entry : r.may_include)
            if (used.count({r.folder, entry}) == 0) stale.push_back("src/" + r.folder + "/ -> src/" + entry);
    EXPECT_EQ(stale, std::vector<std::string>{});
}

// The check follows includes through other headers, and stops at the
// context's headers for a file outside the context.
TEST(LayerTable, FollowsIncludesThroughOtherHeadersUpToTheContext) {
    const auto from_driver = reached_headers("driver/services.cpp");
    ASSERT_EQ(from_driver.count("context/simulation.hpp"), 1u);
    EXPECT_EQ(from_driver.count("boundaries/gwf1riv6.hpp"), 1u);
    const auto from_context = reached_headers("context/simulation.hpp");
    EXPECT_EQ(from_context.count("solvers/solver_call.hpp"), 1u);  // through the solvers' headers
    EXPECT_EQ(from_context.count("boundaries/gwf1riv6.hpp"), 1u);
    EXPECT_EQ(from_context.count("platform/work_array.hpp"), 1u);  // through the package headers
    const auto from_package = reached_headers("boundaries/gwf1riv6.cpp");
    ASSERT_EQ(from_package.count("context/simulation.hpp"), 1u);
    EXPECT_EQ(from_package.count("solvers/sip5.hpp"), 0u);  // only through the context
}
