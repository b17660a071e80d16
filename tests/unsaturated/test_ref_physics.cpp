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

// Van Genuchten-Mualem soil in double precision, from the model's formulas.
struct VanGenuchten {
    double alpha, n, sr;
    double m() const { return 1.0 - 1.0 / n; }
    double saturation(double hp) const {
        if (hp >= 0.0) return 1.0;
        return sr + (1.0 - sr) / std::pow(1.0 + std::pow(-alpha * hp, n), m());
    }
    double kr(double hp) const {
        if (hp >= 0.0) return 1.0;
        const double se = std::pow(1.0 + std::pow(-alpha * hp, n), -m());
        return std::sqrt(se) * std::pow(1.0 - std::pow(1.0 - std::pow(se, 1.0 / m()), m()), 2.0);
    }
};

// The formatted saturation file of a model of one column: at each output
// time a header line, then one line of one value per layer.
struct SaturationRecord {
    int step = 0, period = 0;
    double pertim = 0.0, totim = 0.0;
    std::string label;
    std::vector<double> values;
};
std::vector<SaturationRecord> read_text_saturations(const std::string& text, int NLAY) {
    std::vector<SaturationRecord> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        SaturationRecord r;
        r.step = std::stoi(line.substr(1, 5));
        r.period = std::stoi(line.substr(6, 5));
        r.pertim = std::stod(line.substr(11, 15));
        r.totim = std::stod(line.substr(26, 15));
        r.label = line.substr(42, 16);
        for (int K = 1; K <= NLAY; ++K) {
            std::getline(in, line);
            r.values.push_back(std::stod(line));
        }
        out.push_back(r);
    }
    return out;
}

const char* const kLoamySand = "1\n2.0 2.0\n0.1 0.35\n";  // ISC, alpha n, Sr porosity

}  // namespace

// A column whose heads are those of a water table at 1.0 stays at rest: the
// heads move by no more than the closure criterion, both moisture terms are
// zero, and the saturations written at time zero and after each step are
// those of the closed form at each cell's pressure head, within the error of
// linear interpolation between the table entries that bracket it (at most
// the change of saturation across that interval).
TEST(RefPhysics, HydrostaticColumnStaysAtRest) {
    ColumnModel m;
    m.NLAY = 20;
    m.DZ = 0.5;
    m.ibound = [](int, int K) { return K == 20 ? -1 : 1; };
    // Heads of 0.9 above the water table; hydrostatic equilibrium raises
    // them to the head of the first cell from the bottom that lies below
    // its centre (layer 18, centre 1.25, head 1.0).
    m.start = [](int, int K) { return K >= 18 ? 1.0 : 0.9; };
    m.periods = {StressPeriod{2.0, 4, 1.0, false, 0.0}};
    m.ref = ref_file("40\n0 1\n1 50\n2 0 1\n-0.01 -100.0\n", kLoamySand, 20);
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
    ColumnModel m;
    m.NLAY = 50;
    m.DZ = 0.1;
    m.TOP = 5.0;
    m.KS = KS;
    // Convertible layers: every period steady, block-centred flow keeps the
    // conductivities where its primary storage would lie, and the soil
    // cells take no specific storage from them.
    m.LAYCON = 3;
    m.ibound = [](int, int K) { return K == 50 ? -1 : 1; };
    // From rest at the water table.
    m.start = [&](int, int) { return m.centre_of(50); };
    m.periods = {StressPeriod{1.0e4, 10, 1.0, true, q}};
    m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 10\n  SAVE BUDGET\n";
    m.ref = ref_file("0\n1 400\n2 0 0\n-0.0001 -100.0\n", "1\n0.5 2.0\n0.1 0.35\n", 50);
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();

    // The profile from the water table up, by fourth-order Runge-Kutta.
    auto slope = [&](double h) { return q / (KS * soil.kr(h)) - 1.0; };
    std::vector<double> exact(51, 0.0);
    double h = 0.0;
    const int sub = 1000;
    for (int K = 49; K >= 1; --K) {
        const double dz = m.DZ / sub;
        for (int s = 0; s < sub; ++s) {
            const double k1 = slope(h), k2 = slope(h + 0.5 * dz * k1), k3 = slope(h + 0.5 * dz * k2),
                         k4 = slope(h + dz * k3);
            h += dz * (k1 + 2 * k2 + 2 * k3 + k4) / 6.0;
        }
        exact[K] = h;
    }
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
    ColumnModel m;
    m.NLAY = 40;
    m.NCOL = 2;
    m.DZ = 1.0;
    m.TOP = 40.0;
    m.LAYCON = 3;
    m.KS = 0.00944;
    m.SS = 1e-6;
    m.SY = 0.2;
    m.hclose = 1e-4;  // the single-precision terms of heads near 40 leave changes of a few 1e-6
    m.rclose = 1e-6;
    m.time_units = "1";
    m.length_units = "3";
    m.ibound = [](int J, int K) { return J == 1 && (K == 1 || K == 40) ? -1 : 1; };
    m.start = [&](int, int K) { return m.centre_of(K) + (K == 1 ? -20.7 : -61.5); };
    m.periods = {StressPeriod{360.0, 72, 1.0, false, 0.0}};
    m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 72\n  PRINT BUDGET\n";
    // Soil type 1 in column 1 of every layer, none in column 2.
    std::string types;
    for (int K = 1; K <= 40; ++K) types += "INTERNAL 1 (FREE) 0\n1 0\n";
    m.ref = ref_file("0\n1 200\n2 0 0\n-1.0 -1000.0\n", "-2\n1.175e6 4.74\n1.611e6 3.96\n0.26132 0.287\n", 40,
                     types);
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();

    // The wetting front has entered the column.
    EXPECT_GT(r.head(1, 3) - m.centre_of(3), -55.0);
    const auto moisture = r.volumes("   SOIL MOISTURE");
    const auto unsat = r.volumes("   UNSAT STORAGE");
    const auto heads = r.volumes("   CONSTANT HEAD");
    const double taken_up = (moisture.second - moisture.first) + (unsat.second - unsat.first);
    const double inflow = heads.first - heads.second;
    EXPECT_GT(inflow, 1.0);  // cm3 over the 1 cm2 column
    EXPECT_NEAR(taken_up, inflow, 1e-4 * inflow);
    double in = 0.0, out = 0.0;
    for (int t = 1; t < r.sim().NBUDTERM; ++t) {
        in += r.sim().BUDVAL[t][0];
        out += r.sim().BUDVAL[t][1];
    }
    EXPECT_LT(std::fabs(in - out) / (0.5 * (in + out)), 1e-4);

    for (int K = 2; K < 40; ++K) {
        EXPECT_EQ(r.sim().IBOUND()[r.sim().cell(1, 1, K)], 1) << "soil cell of layer " << K;
        EXPECT_EQ(r.sim().IBOUND()[r.sim().cell(2, 1, K)], 0) << "ordinary cell of layer " << K;
        EXPECT_EQ(r.head(2, K), -888.0);
    }
    const std::string list = r.listing();
    EXPECT_NE(list.find("CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n"
                        "    DRY(  1,  2)"),
              std::string::npos);
}
