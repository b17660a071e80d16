// The shipped example of infiltration into an unsaturated column over a
// water table, run as a user runs it: both budgets close, the saturation
// file holds the two requested output times, the water the column gained by
// the end of the rain is the rain that fell, and the wetted top drains in
// the second period while the wetting front moves down.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/sandbox.hpp"

namespace {

struct Record {
    int step, period;
    double tsim;
    std::string label;
    std::vector<double> s;
};

std::vector<Record> read_saturations(const std::string& text) {
    std::vector<Record> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        Record r{std::stoi(line.substr(1, 5)),
                 std::stoi(line.substr(6, 5)),
                 std::stod(line.substr(26, 15)),
                 line.substr(42, 16),
                 {}};
        for (int K = 0; K < 20 && std::getline(in, line); ++K) r.s.push_back(std::stod(line));
        out.push_back(r);
    }
    return out;
}

// The soil of the example at its starting pressure heads (water table at
// 1.0 m, cells of 0.5 m from 10 m down).
double initial_saturation(int K) {
    const double hp = 1.0 - (10.0 - 0.5 * (K - 0.5));
    if (hp >= 0.0) return 1.0;
    return 0.1 + 0.9 / std::sqrt(1.0 + std::pow(-2.0 * hp, 2.0));
}

}  // namespace

TEST(InfiltrationExample, RainEntersTheColumnAndDrains) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/infiltration_column", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"column.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string list = box.read("column.lst");
    int tables = 0;
    for (std::size_t at = 0; (at = list.find("\n PERCENT DISCREPANCY =", at)) != std::string::npos; ++at, ++tables) {
        const std::string line = list.substr(at + 1, list.find('\n', at + 1) - at - 1);
        EXPECT_LE(std::fabs(std::stod(line.substr(22, 15))), 0.01) << line;
        EXPECT_LE(std::fabs(std::stod(line.substr(line.rfind('=') + 1))), 0.01) << line;
    }
    EXPECT_EQ(tables, 2);

    const std::vector<Record> sat = read_saturations(box.read("column.sat"));
    ASSERT_EQ(sat.size(), 2u);
    EXPECT_EQ(sat[0].step, 40);
    EXPECT_EQ(sat[0].period, 1);
    EXPECT_DOUBLE_EQ(sat[0].tsim, 10.0);
    EXPECT_EQ(sat[1].step, 20);
    EXPECT_EQ(sat[1].period, 2);
    EXPECT_DOUBLE_EQ(sat[1].tsim, 30.0);
    EXPECT_EQ(sat[0].label, "      SATURATION");
    ASSERT_EQ(sat[1].s.size(), 20u);

    // Ten days of 20 mm/d over 1 m2: 0.2 m3 stored in the pore space
    // (porosity 0.35, cells of 0.5 m), to 1 %: the four decimals of the file
    // and the interpolation of the soil tables.
    double gained = 0.0;
    for (int K = 1; K <= 20; ++K) gained += (sat[0].s[K - 1] - initial_saturation(K)) * 0.35 * 0.5;
    EXPECT_NEAR(gained, 0.2, 0.002);
    // The front has not reached the water table: the lower cells hold their
    // starting saturations.
    for (int K = 10; K <= 20; ++K) EXPECT_NEAR(sat[0].s[K - 1], initial_saturation(K), 2e-3) << "layer " << K;
    // Twenty days later the top has drained and the water has moved down.
    EXPECT_LT(sat[1].s[0], sat[0].s[0] - 0.1);
    EXPECT_GT(sat[1].s[5], sat[0].s[5] + 0.02);
}
