// What the screen tells a user when a run stops: the line that names the
// file holding a message the screen did not show, and the time step and
// stress period of a flow solution that did not converge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sandbox.hpp"

using vtest::Sandbox;

namespace {

// A copy of an example, and the first occurrence of a text in one of its files
// replaced.
void copy_example(const Sandbox& s, const std::string& example) {
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/" + example, s.dir(),
                          std::filesystem::copy_options::recursive);
}
void replace_line(const Sandbox& s, const std::string& file, const std::string& from, const std::string& to) {
    std::string text = s.read(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    s.write(file, text);
}

struct StopCase {
    const char* name;
    const char* file;  // file of wells_and_river to change
    const char* from;
    const char* to;
    const char* screen_line;  // "" for a run that ends normally
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class StopScreen : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopScreen, NamesTheFileOfAMessageTheScreenDidNotShow) {
    const StopCase& c = GetParam();
    Sandbox s;
    copy_example(s, "wells_and_river");
    if (*c.file) replace_line(s, c.file, c.from, c.to);
    const auto r = s.run({"wells.nam"});
    const std::string screen_line = c.screen_line;
    if (screen_line.empty()) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.screen.find("Run stopped"), std::string::npos) << r.screen;
        EXPECT_NE(r.screen.find(" Normal termination of VELDRAN\n"), std::string::npos);
    } else {
        EXPECT_EQ(r.status, 1);
        // The line ends what the screen shows.
        const std::string tail = "\n" + screen_line + "\n";
        ASSERT_GE(r.screen.size(), tail.size()) << r.screen;
        EXPECT_EQ(r.screen.substr(r.screen.size() - tail.size()), tail) << r.screen;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopScreen,
    ::testing::Values(
        StopCase{"CleanRun", "", "", "", ""},
        StopCase{"IllegalFileType", "wells.nam", "WEL          12", "WEL2         12",
                 " Run stopped: the message is in file \"wells.lst\""},
        StopCase{"ListEntryOutsideTheGrid", "wells.wel", "         2         7         8",
                 "         2        70         8", " Run stopped: the message is in file \"wells.lst\""},
        StopCase{"FailedConvergence", "wells.gmg", "0.001 30 0.0001 100", "0.001 1 0.0001 1",
                 " Run stopped: failed to converge in time step 1 of stress period 1 (see file \"wells.lst\")"},
        // A stop whose message reaches the screen gets no second line.
        StopCase{"MessageOnTheScreen", "wells.nam", "BAS6          1  wells.bas", "BAS6          1  none.bas",
                 "  -- STOP EXECUTION (SGLO1BAS6OPEN)"}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

}  // namespace
