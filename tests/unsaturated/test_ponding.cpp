// Surface ponding: when a column ponds and when it returns to variable head;
// through the driver, a ponded column that infiltrates at the rate its
// saturated soil takes, a column that switches at every repeat, and ponding
// under adaptive steps that share the first step number.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"
#include "unsaturated/ref_fixture.hpp"
#include "unsaturated/ref_model.hpp"
#include "unsaturated/unz1pnd1.hpp"

using namespace reftest;
using namespace vld;

namespace {

// One call of the switching routine on the fixture's grid.
struct Switching {
    Fixture& f;
    std::vector<float> PNDDEPTH, RECH;
    std::vector<std::int32_t> IPNDFLG;
    int REDOFLG = 0, PNDREDOCNT = 1;
    explicit Switching(Fixture& fx)
        : f(fx),
          PNDDEPTH(static_cast<std::size_t>(fx.NRC), 0.5f),
          RECH(static_cast<std::size_t>(fx.NRC), 0.0f),
          IPNDFLG(static_cast<std::size_t>(fx.NRC), 1) {}
    void run(bool with_recharge = true) {
        UNZ1PND1RST(f.io, f.HNEW.data(), f.BOTELEV.data(), f.BOTIDX.data(), f.NC, f.NR, f.NL, PNDDEPTH.data(),
                    f.CR.data(), f.CC.data(), f.CV.data(), f.CVSAV.data(), with_recharge ? RECH.data() : nullptr,
                    f.IBOUND.data(), REDOFLG, IPNDFLG.data(), PNDREDOCNT);
    }
};

}  // namespace

// A pondable column ponds when its recharge exceeds the infiltration
// capacity (the vertical conductance below layer 1 as the pass formed it,
// times half of each of the two upper layers, or of the layers there are),
// or when its head rises above the pond head; either test is strict.
TEST(Ponding, RechargeAboveCapacityOrHeadAbovePondPonds) {
    struct Case {
        const char* what;
        int layers;
        float recharge;
        double head;  // of the top cell
        bool ponds;
    };
    // Layer 1 is 10 thick, layer 2 20; CVSAV 0.5: capacity 2.5 with one
    // layer (half of it), 7.5 with two or three.
    for (const Case c : {
             Case{"one layer, recharge at the capacity", 1, 2.5f, 0.0, false},
             Case{"one layer, recharge above it", 1, 2.51f, 0.0, true},
             Case{"two layers, recharge at the capacity", 2, 7.5f, 0.0, false},
             Case{"two layers, recharge above it", 2, 7.51f, 0.0, true},
             Case{"three layers, recharge above the capacity", 3, 7.51f, 0.0, true},
             Case{"three layers, recharge at the capacity", 3, 7.5f, 0.0, false},
             Case{"head at the pond head", 3, 0.0f, 0.5, false},
             Case{"head above the pond head", 3, 0.0f, 0.51, true},
             Case{"negative recharge, head below the pond head", 3, -1.0f, 0.4, false},
             Case{"negative recharge, head above the pond head", 3, -1.0f, 0.6, true},
         }) {
        SCOPED_TRACE(c.what);
        Fixture f(1, 1, c.layers);
        const float surface = f.top(1, 1, 1);
        if (c.layers >= 2) {
            for (int K = 2; K <= c.layers; ++K) f.bottom(1, 1, K) -= 10.0f;  // layer 2 twice as thick
        }
        f.CVSAV[0] = 0.5f;
        f.HNEW[0] = surface + c.head;
        Switching s(f);
        s.RECH[0] = c.recharge;
        s.run();
        EXPECT_EQ(s.REDOFLG, c.ponds ? 1 : 0);
        EXPECT_EQ(s.IPNDFLG[0], c.ponds ? 2 : 1);
        EXPECT_EQ(f.IBOUND[0], c.ponds ? -1 : 1);
        if (c.ponds) {
            EXPECT_EQ(f.HNEW[0], surface + 0.5f);
        }
        EXPECT_EQ(s.PNDREDOCNT, c.ponds ? 2 : 1);
    }
}

// Without the recharge package the recharge is 0: only the head test acts.
// A column that is not pondable, or whose top cell is inactive, is left
// alone.
TEST(Ponding, ColumnsWithoutRechargeOrNotPondable) {
    Fixture f(3, 1, 3);
    for (int J = 1; J <= 3; ++J) f.HNEW[f.at(J, 1, 1)] = f.top(J, 1, 1) + 1.0;  // above the pond head
    f.IBOUND[f.at(3, 1, 1)] = 0;
    Switching s(f);
    s.IPNDFLG[1] = 0;
    s.run(false);
    EXPECT_EQ(s.IPNDFLG, (std::vector<std::int32_t>{2, 0, 1}));
    EXPECT_EQ(f.IBOUND[f.at(1, 1, 1)], -1);
    EXPECT_EQ(f.IBOUND[f.at(2, 1, 1)], 1);
    EXPECT_EQ(f.IBOUND[f.at(3, 1, 1)], 0);
}

// A ponded cell returns to variable head when its outflow to variable-head
// neighbours exceeds 1.01 times the recharge of its column; flows to
// specified-head neighbours do not count.
TEST(Ponding, PondedCellReturnsWhenItsOutflowExceedsTheRecharge) {
    struct Case {
        const char* what;
        float recharge;
        bool fixed_neighbours;
        bool returns;
    };
    // Outflow: 2 x 1.0 to the right and 2 x 0.5 below, 3.0 in all.
    for (const Case c : {Case{"outflow above 1.01 R", 2.97f, false, true},
                         Case{"outflow at 1.01 R", 3.0f / 1.01f + 1e-4f, false, false},
                         Case{"neighbours held at their heads", 0.0f, true, false}}) {
        SCOPED_TRACE(c.what);
        Fixture f(2, 1, 2);
        const std::int64_t pond = f.at(1, 1, 1);
        f.IBOUND[pond] = -1;
        f.HNEW[pond] = 21.0;
        f.HNEW[f.at(2, 1, 1)] = 20.0;
        f.HNEW[f.at(1, 1, 2)] = 20.5;
        f.CR[pond] = 2.0f;
        f.CV[pond] = 2.0f;
        if (c.fixed_neighbours) f.IBOUND[f.at(2, 1, 1)] = f.IBOUND[f.at(1, 1, 2)] = -1;
        Switching s(f);
        s.IPNDFLG = {2, 0};
        s.RECH[0] = c.recharge;
        s.run();
        EXPECT_EQ(s.IPNDFLG[0], c.returns ? 1 : 2);
        EXPECT_EQ(f.IBOUND[pond], c.returns ? 1 : -1);
        EXPECT_EQ(f.HNEW[pond], 21.0);  // the head is kept as the next start
    }
}

namespace {

// The REF file of a column of ten ordinary cells (soil type 0): every
// solution of a model of it is linear.
std::string no_soil_cells() {
    std::string types;
    for (int K = 1; K <= 10; ++K) types += "CONSTANT 0\n";
    return ref_file("0\n1 200\n2 0 0\n-0.001 -100.0\n", "1\n2.0 2.0\n0.1 0.35\n", 10, types);
}

// A column of ten soil cells of 1 m (land surface at 10 m) over a water
// table held at 0.5 m, a loamy sand of saturated conductivity 0.1 m/d, rain
// on layer 1 and a pond depth of DEPTH.
ColumnModel ponding_column(double rain, double depth, int IUPND) {
    ColumnModel m;
    m.NUMLAY = 10;
    m.KS = 0.1;
    m.hclose = 1e-6;
    m.rclose = 1e-6;
    m.ibound = [](int, int K) { return K == 10 ? -1 : 1; };
    m.start = [](int, int) { return 0.5; };
    m.ref = ref_file("0\n1 200\n2 0 1\n-0.001 -100.0\n", "1\n2.0 2.0\n0.1 0.35\n", 10);
    std::ostringstream pnd;
    pnd << "# pond output every step\n" << IUPND << "\n" << (IUPND != 0 ? "0\n" : "") << "CONSTANT " << depth << "\n";
    m.extra_entries = "PND 32 m.pnd\n";
    m.extra_files = {{"m.pnd", pnd.str()}};
    m.periods = {StressPeriod{1.0e3, 4, 1.0, true, rain}};
    return m;
}

}  // namespace

// Rain of 0.3 m/d, three times what the soil can take (0.1 m/d through the
// vertical conductance below layer 1), ponds the column at once; at steady
// state the column is saturated from the pond (10.05 m) to the water table
// (0.5 m), so the water it takes in is that of the saturated chain of nine
// conductances of 0.1: q = 9.55 / 90, to 1e-4. The ".PDO" flow of the
// ponded cell is its constant-head inflow, the listing counts one ponded
// cell, and the rain it cannot take runs off (the recharge term is 0).
TEST(Ponding, PondedColumnInfiltratesAtTheRateOfItsSaturatedSoil) {
    const double q = 9.55 / 90.0;
    for (const int IUPND : {33, -33}) {
        SCOPED_TRACE("IUPND " + std::to_string(IUPND));
        ColumnModel m = ponding_column(0.3, 0.05, IUPND);
        m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 4\n  SAVE BUDGET\n";
        ModelRun r(m);
        ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();
        EXPECT_EQ(r.sim().IBOUND()[0], -1);
        EXPECT_EQ(r.head(1, 1), static_cast<double>(10.0f + 0.05f));
        const auto heads = r.rates("   CONSTANT HEAD");
        EXPECT_NEAR(heads.first, q, 1e-4 * q);
        EXPECT_NEAR(heads.second, q, 1e-4 * q);
        EXPECT_EQ(r.rates("        RECHARGE").first, 0.0f);
        const std::string list = r.listing();
        EXPECT_NE(list.find("\n     1 CELLS ARE PONDED DURING TIMESTEP   4 PERIOD    1\n"), std::string::npos);
        EXPECT_EQ(occurrences(list, "CELLS ARE PONDED"), 1);  // only where the budget is saved
        EXPECT_NE(list.find(" PONDED CELL LOCATIONS WILL BE SAVED ON UNIT  33\n PONDED CELL LOCATIONS WILL BE SAVED "
                            "FOR ALL TIME STEPS IN EACH STRESS PERIOD\n          1 ELEMENTS IN RX ARRAY ARE USED BY "
                            "PND\n          1 ELEMENTS IN IR ARRAY ARE USED BY PND\n"),
                  std::string::npos);
        EXPECT_EQ(list.find("pond output every step"), std::string::npos);  // comments are not echoed

        if (IUPND > 0) {
            const std::vector<std::string> lines = r.box.lines("m.PDO");
            ASSERT_EQ(lines.size(), 8u);  // a header and a cell at each of the four steps
            EXPECT_EQ(lines[6].substr(0, 45), "PONDED FLOW      PERIOD   1   STEP   4  SIMUL");
            EXPECT_EQ(lines[6].substr(lines[6].size() - 24), "  # OF PONDED CELLS:   1");
            EXPECT_EQ(lines[7].substr(0, 37), " LAYER   1   ROW   1   COL   1   FLOW");
            EXPECT_NEAR(std::stod(lines[7].substr(37)), heads.first, 1e-5 * q);
        } else {
            const std::vector<vtest::BudgetRecord> records = vtest::read_budget_file(r.box.path("m.PDO"));
            ASSERT_EQ(records.size(), 4u);
            const vtest::BudgetRecord& last = records.back();
            EXPECT_EQ(last.label, "PONDED FLOW     ");
            EXPECT_EQ(last.stepnum, 4);
            EXPECT_EQ(last.numlay, -10);
            EXPECT_EQ(last.method, 4);
            ASSERT_EQ(last.values.size(), 1u);
            EXPECT_EQ(last.values[0], heads.first);
        }
    }
}

// Rain just above the capacity ponds the column; the pond of 1 m then drives
// more water into the soil than 1.01 times the rain, so the cell returns to
// variable head, ponds again at the repeat, and so on: the twentieth
// request of the step stops the run, after twenty solutions (nineteen
// repeats), with the message on the screen.
TEST(Ponding, ColumnThatSwitchesAtEveryRepeatStopsAtTheTwentiethRequest) {
    ColumnModel m = ponding_column(0.101, 1.0, 0);
    // Ordinary cells under the Richards-equation package: every solution
    // is linear.
    m.ref = no_soil_cells();
    m.periods = {StressPeriod{1.0, 1, 1.0, false, 0.101}};
    ModelRun r(m);
    ASSERT_TRUE(r.stopped());
    EXPECT_NE(r.screen().find("ERROR: EXCESSIVE OSCILLATION OF PONDING BOUNDARY CONDITION.\n SIMULATION ABORTED.\n"),
              std::string::npos)
        << r.screen();
    EXPECT_EQ(occurrences(r.listing(), "SOLVING FOR HEAD"), 20);
    EXPECT_NE(r.listing().find(" NO SURFACE PONDING OUTPUT REQUESTED\n"), std::string::npos);
}

// Under adaptive steps (ordinary cells) a period of two nominal steps of 1
// day whose steps
// are held to a quarter of a day after the first carries number 1 at its
// first four steps. The ponded column stays ponded through them: only the
// period's first step starts from variable head, so the only repeat is the
// one that ponds it there (five steps, six solutions).
TEST(Ponding, AdaptiveStepsSharingTheFirstNumberKeepTheColumnPonded) {
    ColumnModel m = ponding_column(0.3, 0.05, 0);
    m.ref = no_soil_cells();
    m.periods = {StressPeriod{2.0, 2, 1.0, false, 0.3}};
    m.extra_entries += "ATS 30 m.ats\n";
    m.extra_files.push_back({"m.ats", "0 10\n0.25 0.01 1.5 2.0\n"});
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    EXPECT_EQ(r.sim().STEPNUM, 2);
    EXPECT_EQ(occurrences(r.listing(), "SOLVING FOR HEAD"), 6);
    EXPECT_EQ(r.sim().IBOUND()[0], -1);
}
