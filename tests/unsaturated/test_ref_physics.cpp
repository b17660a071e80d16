// Columns of soil over a water table through the driver, against answers
// known in closed form: a column at rest in hydrostatic equilibrium, steady
// infiltration through a uniform soil, and infiltration into a dry sand
// whose moisture budget closes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "unsaturated/ref_model.hpp"

using namespace reftest;

namespace {

// The formatted saturation file of a model of one column: at each output
// time a header line, then one line of one value per layer.
struct SaturationRecord {
    int step = 0, period = 0;
    double tper = 0.0, tsim = 0.0;
    std::string label;
    std::vector<double> values;
};
std::vector<SaturationRecord> read_text_saturations(const std::string& text, int NUMLAY) {
    std::vector<SaturationRecord> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        SaturationRecord r;
        r.step = std::stoi(line.substr(1, 5));
        r.period = std::stoi(line.substr(6, 5));
        r.tper = std::stod(line.substr(11, 15));
        r.tsim = std::stod(line.substr(26, 15));
        r.label = line.substr(42, 16);
        for (int K = 1; K <= NUMLAY; ++K) {
            std::getline(in, line);
            r.values.push_back(std::stod(line));
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace

// A column whose heads are those of a water table at 1.0 stays at rest: the
// heads move by no more than the closure criterion, both moisture terms are
// zero, and the saturations written at time zero and after each step are
// those of the closed form at each cell's pressure head, within the error of
// linear interpolation between the table entries that bracket it (at most
// the change of saturation across that interval).
TEST(RefPhysics, HydrostaticColumnStaysAtRest) {
    const ColumnModel m = hydrostatic_column("40\n0 1\n1 50\n2 0 1\n-0.01 -100.0\n");
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();
    for (int K = 1; K <= 20; ++K) EXPECT_NEAR(r.head(1, K), 1.0, m.hclose) << "layer " << K;
    // Zero to the head changes the closure leaves (capacity x volume x
    // HCLOSE / step length is of order 1e-8 here).
    for (const char* label : {"   SOIL MOISTURE", "   UNSAT STORAGE"}) {
        EXPECT_LT(r.rates(label).first, 1e-9) << label;
        EXPECT_LT(r.rates(label).second, 1e-9) << label;
    }

    const VanGenuchten soil{2.0, 2.0, 0.1};
    const std::vector<SaturationRecord> records = read_text_saturations(r.box.read("m.sat"), 20);
    ASSERT_EQ(records.size(), 5u);  // time zero and four steps
    EXPECT_EQ(records[0].step, 0);
    EXPECT_EQ(records[0].period, 0);
    EXPECT_EQ(records[4].step, 4);
    EXPECT_EQ(records[4].label, "      SATURATION");
    const double d = (std::log10(100.0) - std::log10(0.01)) / 49.0;
    for (const SaturationRecord& rec : records)
        for (int K = 1; K <= 20; ++K) {
            const double hp = 1.0 - m.centre_of(K);
            double bound = 5e-5;  // the four decimals of the file
            if (hp < 0.0) {
                const double i = std::floor((std::log10(-hp) - std::log10(0.01)) / d);
                const double h1 = -std::pow(10.0, std::log10(0.01) + i * d);
                const double h2 = -std::pow(10.0, std::log10(0.01) + (i + 1) * d);
                bound += std::fabs(soil.saturation(h1) - soil.saturation(h2));
            }
            EXPECT_NEAR(rec.values[K - 1], soil.saturation(hp), bound) << "layer " << K << " step " << rec.step;
        }
}

// Steady downward flux q through a uniform van Genuchten soil to a water
// table at the centre of the bottom cell, run to rest from hydrostatic heads
// (the moisture term acts in steady periods too, so the column comes to rest
// over several long steps). Darcy's law, q = K(h) (dh/dz + 1) downward,
// gives the pressure head profile dh/dz = q/K(h) - 1, integrated here from
// the water table upward. The model's pressure heads, from 0 down to
// -1.75 m, follow it to 1 mm (the error of the finite-difference column, of
// order DZ^2 times the curvature of the profile), and every lower face
// carries q to 1e-4.
TEST(RefPhysics, SteadyInfiltrationProfile) {
    const double q = 0.1, KS = 1.0;
    const VanGenuchten soil{0.5, 2.0, 0.1};
    // Convertible layers: every period steady, block-centred flow keeps the
    // conductivities where its primary storage would lie, and the soil
    // cells take no specific storage from them.
    const ColumnModel m = steady_flux_column(q, KS);
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();

    const std::vector<double> exact = steady_flux_profile(soil, q, KS, 50, m.DZ);
    for (int K = 1; K < 50; ++K) {
        const double hp = r.head(1, K) - m.centre_of(K);
        EXPECT_NEAR(hp, exact[K], 1e-3) << "layer " << K;
    }

    EXPECT_EQ(r.volumes("   UNSAT STORAGE").first, 0.0f);
    EXPECT_EQ(r.volumes("   UNSAT STORAGE").second, 0.0f);

    bool found = false;
    for (const vtest::BudgetRecord& rec : r.budget_records()) {
        if (rec.label != "FLOW LOWER FACE ") continue;
        found = true;
        for (int K = 1; K < 50; ++K) EXPECT_NEAR(rec.values[K - 1], q, 1e-4 * q) << "face below layer " << K;
    }
    EXPECT_TRUE(found);
}

// Infiltration into a dry sand of the Haverkamp form (the sand of
// Haverkamp's test: lengths in cm, times in s), held at a pressure head of
// -20.7 cm at the top and -61.5 cm at the bottom by specified heads, in
// convertible layers (type 3) whose heads lie far below the cell bottoms:
// the water the soil takes up equals the net inflow through the specified
// heads to the closure, the budget discrepancy stays below 0.01 %, the
// soil cells stay active with their full thickness, and the ordinary cells
// of a second column, at the same heads, dry ("DRY" in the cell conversions).
TEST(RefPhysics, InfiltrationIntoDrySandBalances) {
    const ColumnModel m = dry_sand_column();
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();

    expect_dry_sand_results(m, r,
                            "CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n"
                            "    DRY(  1,  2)");
}
