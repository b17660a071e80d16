// Soil columns under layer-property flow, through the driver: the columns of
// block-centred flow at rest, under steady infiltration and wetting a dry
// sand, each run with the layer-property arrays read directly and again
// built from named parameters over a zone array and multipliers (the same
// arrays bit for bit, so the same heads bit for bit), against the same
// closed forms and against the block-centred run of the same properties;
// and columns in which soil cells meet partly saturated ordinary cells of
// convertible layers, where every face carries the same flow in both of its
// equations and in the budgets.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "unsaturated/ref_model.hpp"

using namespace reftest;

namespace {

using Flow = ColumnModel::Flow;

// The model run under block-centred flow, under layer-property flow with
// its arrays read directly, and with them built from parameters.
struct ThreeRuns {
    std::unique_ptr<ModelRun> bcf, lpf, parameters;
    explicit ThreeRuns(ColumnModel m) {
        m.flow = Flow::Bcf;
        bcf = std::make_unique<ModelRun>(m);
        m.flow = Flow::Lpf;
        lpf = std::make_unique<ModelRun>(m);
        m.flow = Flow::LpfParameters;
        parameters = std::make_unique<ModelRun>(m);
    }
    bool ran() const { return !bcf->stopped() && !lpf->stopped() && !parameters->stopped(); }
    std::string why() const {
        for (const ModelRun* r : {bcf.get(), lpf.get(), parameters.get()})
            if (r->stopped()) return r->stop_message() + r->listing();
        return "";
    }
    // The heads of the two layer-property runs are the same bit for bit;
    // those of the block-centred run the same within TOLERANCE.
    void expect_same_heads(const ColumnModel& m, double tolerance) {
        for (int K = 1; K <= m.NUMLAY; ++K)
            for (int J = 1; J <= m.NUMCOL; ++J) {
                EXPECT_EQ(lpf->head(J, K), parameters->head(J, K)) << "column " << J << " layer " << K;
                EXPECT_NEAR(lpf->head(J, K), bcf->head(J, K), tolerance) << "column " << J << " layer " << K;
            }
    }
};

// The sum of the positive and of the negative values of a record.
std::pair<double, double> in_and_out(const std::vector<float>& values) {
    double in = 0.0, out = 0.0;
    for (float v : values) (v > 0.0f ? in : out) += v > 0.0f ? v : -v;
    return {in, out};
}

// The record LABEL of stress period PERIOD (its last saved step).
const vtest::BudgetRecord* record(const std::vector<vtest::BudgetRecord>& records, const std::string& label,
                                  int period) {
    const vtest::BudgetRecord* found = nullptr;
    for (const auto& r : records)
        if (r.label == label && r.pernum == period) found = &r;
    return found;
}

}  // namespace

// The column of 20 soil cells over a water table at 1.0 (confined layers)
// stays at rest under layer-property flow, its moisture terms zero.
TEST(LpfRefPhysics, HydrostaticColumnStaysAtRest) {
    const ColumnModel m = hydrostatic_column("0\n1 50\n2 0 1\n-0.01 -100.0\n");
    ThreeRuns runs(m);
    ASSERT_TRUE(runs.ran()) << runs.why();
    for (int K = 1; K <= 20; ++K) EXPECT_NEAR(runs.lpf->head(1, K), 1.0, m.hclose) << "layer " << K;
    for (const char* label : {"   SOIL MOISTURE", "   UNSAT STORAGE", "         STORAGE"}) {
        EXPECT_LT(runs.lpf->rates(label).first, 1e-9) << label;
        EXPECT_LT(runs.lpf->rates(label).second, 1e-9) << label;
    }
    runs.expect_same_heads(m, m.hclose);
}

// Steady downward flux q = 0.1 KS through 50 soil cells of 0.1 m in
// convertible layers, every period steady: the pressure heads follow the
// quadrature of dh/dz = q/K(h) - 1 to 1 mm (the error of the
// finite-difference column) and every lower face carries q to 1e-4. A run
// whose every period is steady has no primary storage under layer-property
// flow: the soil cells take none, so "UNSAT STORAGE" stays 0.
TEST(LpfRefPhysics, SteadyInfiltrationProfile) {
    const double q = 0.1, KS = 1.0;
    const VanGenuchten soil{0.5, 2.0, 0.1};
    const ColumnModel m = steady_flux_column(q, KS);
    ThreeRuns runs(m);
    ASSERT_TRUE(runs.ran()) << runs.why();

    const std::vector<double> exact = steady_flux_profile(soil, q, KS, 50, m.DZ);
    for (int K = 1; K < 50; ++K) EXPECT_NEAR(runs.lpf->head(1, K) - m.centre_of(K), exact[K], 1e-3) << "layer " << K;
    EXPECT_EQ(runs.lpf->volumes("   UNSAT STORAGE").first, 0.0f);
    EXPECT_EQ(runs.lpf->volumes("   UNSAT STORAGE").second, 0.0f);
    const std::vector<vtest::BudgetRecord> records = runs.lpf->budget_records();
    const vtest::BudgetRecord* faces = record(records, "FLOW LOWER FACE ", 1);
    ASSERT_NE(faces, nullptr);
    for (int K = 1; K < 50; ++K) EXPECT_NEAR(faces->values[K - 1], q, 1e-4 * q) << "face below layer " << K;
    runs.expect_same_heads(m, m.hclose);
}

// Infiltration into a dry Haverkamp sand (cm, s) held at -20.7 cm at the top
// and -61.5 cm at the bottom, in convertible layers whose heads lie far
// below the cell bottoms: the water the soil takes up equals the net
// specified-head inflow to 1e-4, the discrepancy stays below 0.01 %, the
// saved constant-head and storage records sum to their budget rows, the
// soil cells stay active while the ordinary cells beside them dry, and the
// heads are those of block-centred flow within the closure.
TEST(LpfRefPhysics, InfiltrationIntoDrySandBalances) {
    ColumnModel m = dry_sand_column();
    m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 72\n  PRINT BUDGET\n  SAVE BUDGET\n";
    ThreeRuns runs(m);
    ASSERT_TRUE(runs.ran()) << runs.why();
    ModelRun& r = *runs.lpf;

    expect_dry_sand_results(m, r,
                            "CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=   1   (ROW,COL)\n"
                            "    DRY(  1,  2)");

    const std::vector<vtest::BudgetRecord> records = r.budget_records();
    for (const char* label : {"   CONSTANT HEAD", "         STORAGE"}) {
        const vtest::BudgetRecord* rec = record(records, label, 1);
        ASSERT_NE(rec, nullptr) << label;
        const auto [in, out] = in_and_out(rec->values);
        EXPECT_NEAR(in, r.rates(label).first, 1e-6 * (in + 1e-30)) << label;
        EXPECT_NEAR(out, r.rates(label).second, 1e-6 * (out + 1e-30)) << label;
    }

    runs.expect_same_heads(m, m.hclose);
}

namespace {

// A column of layers 0.2 m thick in convertible layers of vertical
// conductivity 1 unless given: each layer a soil cell ('S') or an ordinary
// cell ('O'), held at a head (specified) or not; soil cells start near the
// pressure head of the flux they will carry, ordinary ones half full. The
// soil is of the van Genuchten form with alpha 0.5 1/m and n 2.
ColumnModel meeting_column(const std::string& cells, const std::map<int, double>& held,
                           const std::map<int, double>& kv) {
    ColumnModel m;
    m.NUMLAY = static_cast<int>(cells.size());
    m.DZ = 0.2;
    m.TOP = 0.2 * m.NUMLAY;
    m.BCFTYP = 3;
    m.flow = Flow::Lpf;
    m.kv = [kv](int K) { return kv.count(K) != 0 ? kv.at(K) : 1.0; };
    m.ibound = [held](int, int K) { return held.count(K) != 0 ? -1 : 1; };
    const double top = m.TOP, dz = m.DZ;
    m.start = [=](int, int K) {
        if (held.count(K) != 0) return held.at(K);
        const double centre = top - dz * (K - 0.5);
        return cells[K - 1] == 'O' ? centre : centre - 0.5;
    };
    std::string types;
    for (char t : cells) types += t == 'S' ? "CONSTANT 1\n" : "CONSTANT 0\n";
    m.ref = ref_file("0\n1 200\n2 0 0\n-0.001 -100.0\n", "1\n0.5 2.0\n0.1 0.35\n", m.NUMLAY, types);
    return m;
}

}  // namespace

// Soil cells meeting partly saturated ordinary cells of convertible layers,
// brought to steady state between specified heads: soil cells over a partly
// saturated active ordinary cell, and partly saturated specified-head
// ordinary cells over and under soil cells. The flow across a face between
// a soil cell and an ordinary cell is taken to the ordinary cell's top only
// when that cell is the lower one and partly saturated, in both equations
// of the face and in the budgets alike: every lower face carries the flow
// that the specified-head cells take in and give off (to 1e-4), the saved
// constant-head record sums to its budget row and the discrepancy stays
// below 0.01 %.
TEST(LpfRefPhysics, SoilCellsMeetingPartlySaturatedCells) {
    struct Case {
        const char* name;
        std::string cells;
        std::map<int, double> held, kv;
        std::vector<int> partly_saturated;  // ordinary cells whose heads must end inside them
    };
    const std::vector<Case> cases = {
        {"soil over an active ordinary cell", "SSSSSSSSSSOO", {{1, 1.8}, {12, 0.25}}, {}, {11}},
        {"specified heads over and under soil", "OSSSSSSSSSSO", {{1, 2.3}, {12, 0.1}}, {{1, 0.01}}, {1, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnModel m = meeting_column(c.cells, c.held, c.kv);
        // From the start to rest in steps growing from 0.05 to 90 days.
        m.periods = {StressPeriod{1.0e3, 80, 1.1, false, 0.0}};
        m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 80\n  SAVE BUDGET\n";
        ModelRun r(m);
        ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();
        EXPECT_EQ(r.listing().find("FAILED TO CONVERGE"), std::string::npos);
        for (int K : c.partly_saturated) {
            EXPECT_LT(r.head(1, K), m.bottom_of(K) + m.DZ) << "layer " << K;
            EXPECT_GT(r.head(1, K), m.bottom_of(K)) << "layer " << K;
        }

        const std::vector<vtest::BudgetRecord> records = r.budget_records();
        const vtest::BudgetRecord* faces = record(records, "FLOW LOWER FACE ", 1);
        const vtest::BudgetRecord* heads = record(records, "   CONSTANT HEAD", 1);
        ASSERT_NE(faces, nullptr);
        ASSERT_NE(heads, nullptr);
        const auto [in, out] = in_and_out(heads->values);
        EXPECT_GT(out, 0.01);
        EXPECT_NEAR(in, out, 1e-4 * out);
        EXPECT_NEAR(in, r.rates("   CONSTANT HEAD").first, 1e-6 * in);
        EXPECT_NEAR(out, r.rates("   CONSTANT HEAD").second, 1e-6 * out);
        for (int K = 1; K < m.NUMLAY; ++K)
            EXPECT_NEAR(faces->values[K - 1], out, 1e-4 * out) << "face below layer " << K;
        EXPECT_LT(budget_discrepancy(r), 1e-4);
    }
}

// A soil draining across a partly saturated ordinary cell into a water table
// held in the ordinary layers below, under layer-property and under
// block-centred flow. The conductance of the face below the soil is the
// Richards-equation package's, set after the flow package has taken the
// flow across it to the top of the cell below; that flow follows the
// conductance. After each saved step every active cell's saved terms (the
// flows across its upper and lower faces, its storage, soil moisture and
// unsaturated storage) balance to within the closure: the largest vertical
// conductance (10, between the soil and the partly saturated cell below it
// under layer-property flow) times HCLOSE, a hundredth of the largest term.
// The storage and constant-head records sum to their budget rows and the
// discrepancy stays below 0.01 %.
TEST(LpfRefPhysics, DrainageAcrossASoilAndOrdinaryFaceBalancesCellByCell) {
    for (Flow flow : {Flow::Lpf, Flow::Bcf}) {
        SCOPED_TRACE(flow == Flow::Lpf ? "layer-property flow" : "block-centred flow");
        ColumnModel m = meeting_column("SSSSSOOOOO", {{10, 0.85}}, {});
        m.flow = flow;
        m.start = [](int, int K) { return K == 10 ? 0.85 : 0.95; };
        m.periods = {StressPeriod{1.0, 20, 1.0, false, 0.0}};
        m.oc =
            "HEAD SAVE UNIT 50\nPERIOD 1 STEP 1\n  SAVE BUDGET\nPERIOD 1 STEP 2\n  SAVE BUDGET\n"
            "PERIOD 1 STEP 4\n  SAVE BUDGET\nPERIOD 1 STEP 20\n  SAVE BUDGET\n";
        ModelRun r(m);
        ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();
        EXPECT_EQ(r.listing().find("FAILED TO CONVERGE"), std::string::npos);
        EXPECT_LT(r.head(1, 6), m.bottom_of(6) + m.DZ);  // the ordinary cell under the soil is partly saturated

        const double closure = 10.0 * m.hclose;
        const std::vector<vtest::BudgetRecord> records = r.budget_records();
        for (int step : {1, 2, 4}) {
            SCOPED_TRACE(step);
            auto term = [&](const std::string& label) -> const std::vector<float>& {
                for (const auto& rec : records)
                    if (rec.label == label && rec.stepnum == step) return rec.values;
                ADD_FAILURE() << "no record \"" << label << "\"";
                static const std::vector<float> none(10, 0.0f);
                return none;
            };
            const std::vector<float>& faces = term("FLOW LOWER FACE ");
            const std::vector<float>& storage = term("         STORAGE");
            const std::vector<float>& moisture = term("   SOIL MOISTURE");
            const std::vector<float>& unsat = term("   UNSAT STORAGE");
            double largest = 0.0;
            for (int K = 1; K <= 9; ++K) {
                const double from_above = K > 1 ? faces[K - 2] : 0.0;
                const double terms[] = {from_above, -faces[K - 1], storage[K - 1], moisture[K - 1], unsat[K - 1]};
                double sum = 0.0;
                for (double t : terms) {
                    sum += t;
                    largest = std::max(largest, std::fabs(t));
                }
                EXPECT_NEAR(sum, 0.0, closure) << "layer " << K;
            }
            EXPECT_GT(largest, 100.0 * closure);
        }
        for (const char* label : {"   CONSTANT HEAD", "         STORAGE"}) {
            const vtest::BudgetRecord* rec = record(records, label, 1);
            ASSERT_NE(rec, nullptr) << label;
            const auto [in, out] = in_and_out(rec->values);
            EXPECT_NEAR(in, r.rates(label).first, 1e-6 * in + 1e-12) << label;
            EXPECT_NEAR(out, r.rates(label).second, 1e-6 * out + 1e-12) << label;
        }
        EXPECT_GT(r.rates("         STORAGE").first, 0.0f);
        EXPECT_LT(budget_discrepancy(r), 1e-4);
    }
}
