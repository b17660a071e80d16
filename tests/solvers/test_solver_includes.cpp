// A solver sees only the global state, its own state struct and the arrays it
// solves: no file under src/solvers reaches a header of the simulation
// context, the flow or boundary packages or the driver, directly or through
// the headers it includes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(VELDRAN_SOURCE_DIR) / "src";

// The quoted includes of a file ("global/utl6.hpp"), in order.
std::vector<std::string> quoted_includes(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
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

// Every header of src that the files reach, with the chain that reaches it
// ("src/solvers/pcg2.cpp -> global/utl6.hpp -> ...").
std::map<std::string, std::string> reached_headers(const std::vector<fs::path>& files) {
    std::map<std::string, std::string> reached;
    std::vector<std::pair<std::string, std::string>> todo;
    for (const fs::path& f : files)
        for (const std::string& h : quoted_includes(f))
            todo.emplace_back(h, fs::relative(f, kSource.parent_path()).string() + " -> " + h);
    while (!todo.empty()) {
        auto [header, chain] = todo.back();
        todo.pop_back();
        if (!reached.emplace(header, chain).second) continue;
        const fs::path path = kSource / header;
        if (!fs::exists(path)) continue;  // a system or third-party header
        for (const std::string& h : quoted_includes(path)) todo.emplace_back(h, chain + " -> " + h);
    }
    return reached;
}

}  // namespace

TEST(SolverIncludes, NoSolverFileReachesTheContextThePackagesOrTheDriver) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(kSource / "solvers"))
        if (e.is_regular_file()) files.push_back(e.path());
    ASSERT_GT(files.size(), 10u);
    const std::set<std::string> forbidden = {"context", "flow", "boundaries", "driver"};
    std::vector<std::string> violations;
    for (const auto& [header, chain] : reached_headers(files))
        if (forbidden.count(header.substr(0, header.find('/'))) > 0) violations.push_back(chain);
    EXPECT_EQ(violations, std::vector<std::string>{});
}

// The check follows includes through other headers: a chain that ends in
// the context is found.
TEST(SolverIncludes, FollowsIncludesThroughOtherHeaders) {
    const auto reached = reached_headers({kSource / "driver" / "services.cpp"});
    ASSERT_EQ(reached.count("context/simulation.hpp"), 1u);
    EXPECT_EQ(reached.count("solvers/solver_call.hpp"), 1u);  // through the solvers' headers
}
