// Seepage faces: when a candidate becomes a seepage cell and when it
// returns; through the driver, the downstream face of a dam of soil between
// a reservoir and a tailwater, whose seepage face forms above the tailwater.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "unsaturated/ref_fixture.hpp"
#include "unsaturated/ref_model.hpp"
#include "unsaturated/unz1spf1.hpp"

using namespace reftest;
using namespace vld;

// Cells 10 high from 0 to 10 (centre 5, threshold 5 + 0.01 x 10): a
// candidate switches to seepage when its head exceeds the threshold, and its
// head becomes the centre; a seepage cell returns when it would feed water
// into the aquifer; variable-head neighbours alone count.
TEST(SeepageFaces, CandidatesSwitchAtTheThresholdAndReturnWhenTheyWouldFeedTheAquifer) {
    struct Case {
        const char* what;
        int ibound;        // of the candidate before the switch
        double head;       // of the candidate
        double neighbour;  // head of its right-hand neighbour
        int neighbour_ibound;
        int ibound_after;
        double head_after;
    };
    const double ZS = 5.1f;
    for (const Case c : {
             Case{"head at the threshold", 1, ZS, 0.0, 1, 1, ZS},
             Case{"head just above the threshold", 1, std::nextafter(5.1f, 6.0f), 0.0, 1, -1, 5.0},
             Case{"inactive candidate above the threshold", 0, 6.0, 0.0, 1, -1, 5.0},
             Case{"seepage cell draining its neighbour", -1, 5.0, 6.0, 1, -1, 5.0},
             Case{"seepage cell that would feed its neighbour", -1, 5.0, 4.0, 1, 1, 5.0},
             Case{"seepage cell beside a fixed head", -1, 5.0, 4.0, -1, -1, 5.0},
             Case{"seepage cell beside an inactive cell", -1, 5.0, 4.0, 0, -1, 5.0},
         }) {
        SCOPED_TRACE(c.what);
        Fixture f(2, 1, 1);
        std::vector<std::int32_t> ISPFFLG{1, 0};
        f.CR[0] = 1.0f;
        f.IBOUND[0] = c.ibound;
        f.HNEW[0] = c.head;
        f.IBOUND[1] = c.neighbour_ibound;
        f.HNEW[1] = c.neighbour;
        UNZ1SPF1FM(f.HNEW.data(), f.BOTELEV.data(), f.BOTIDX.data(), f.IBOUND.data(), f.CR.data(), f.CC.data(),
                   f.CV.data(), ISPFFLG.data(), 1, 2, 1);
        EXPECT_EQ(f.IBOUND[0], c.ibound_after);
        EXPECT_EQ(f.HNEW[0], c.head_after);
        // The cell that is no candidate is never touched.
        EXPECT_EQ(f.IBOUND[1], c.neighbour_ibound);
        EXPECT_EQ(f.HNEW[1], c.neighbour);
    }
}

namespace {

// A dam of sand 9 m wide (columns 2 to 10 of 1 m) and 10 m high (layers of
// 1 m) on an impervious base, between a reservoir at 9 m (column 1, every
// layer) and a tailwater at 1.5 m (the two lowest cells of column 10). The
// cells of column 10 above the tailwater are seepage-face candidates.
ColumnModel dam(int IUSPF) {
    ColumnModel m;
    m.NUMLAY = 10;
    m.NUMCOL = 10;
    m.KS = 1.0;
    m.hclose = 1e-5;
    m.rclose = 1e-5;
    m.ibound = [](int J, int K) { return J == 1 || (J == 10 && K >= 9) ? -1 : 1; };
    m.start = [](int J, int K) { return J == 1 ? 9.0 : J == 10 && K >= 9 ? 1.5 : 5.0; };
    m.ref = ref_file("0\n1 200\n2 0 0\n-0.001 -100.0\n", "1\n5.0 3.0\n0.05 0.3\n", 10);
    std::ostringstream spf;
    spf << IUSPF << "\n" << (IUSPF != 0 ? "0\n" : "");
    for (int K = 1; K <= 10; ++K) {
        if (K <= 8)
            spf << "INTERNAL 1 (FREE) 0\n0 0 0 0 0 0 0 0 0 1\n";
        else
            spf << "CONSTANT 0\n";
    }
    m.extra_entries = "SPF 34 m.spf\n";
    m.extra_files = {{"m.spf", spf.str()}};
    m.periods = {StressPeriod{1.0e4, 5, 1.0, true, 0.0}};
    m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 5\n  SAVE BUDGET\n";
    return m;
}

}  // namespace

// At steady state water leaves the dam through a seepage face that reaches
// from the tailwater up to an exit point above it: the candidates seep from
// layer 8 (just above the tailwater) up, without a gap, each held at its
// centre, and those above the exit point do not. The discharge through the
// dam (the reservoir's inflow) is that of Dupuit's formula,
// K (H1^2 - H2^2) / 2L = 4.375 m2/d, exact for a dam with a seepage face
// (Charny), within 5 % (the coarse grid and the flow above the free
// surface); the flow of every seepage cell in the ".SFO" file is its
// constant-head flow in the cell-by-cell budget, and the seepage and the
// tailwater together take what the reservoir gives.
TEST(SeepageFaces, DamDischargesThroughASeepageFaceAboveTheTailwater) {
    ColumnModel m = dam(35);
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();
    Simulation& sim = r.sim();

    int exit_layer = 9;
    for (int K = 8; K >= 1 && sim.IBOUND()[sim.cell(10, 1, K)] == -1; --K) exit_layer = K;
    ASSERT_LT(exit_layer, 9) << "no seepage face";
    EXPECT_GT(exit_layer, 1);
    for (int K = 1; K <= 8; ++K) {
        const bool seeps = K >= exit_layer;
        EXPECT_EQ(sim.IBOUND()[sim.cell(10, 1, K)], seeps ? -1 : 1) << "layer " << K;
        if (seeps) {
            EXPECT_EQ(r.head(10, K), static_cast<double>(10.0f - static_cast<float>(K) + 0.5f)) << K;
        }
    }

    const double q = (81.0 - 2.25) / 18.0;
    const auto heads = r.rates("   CONSTANT HEAD");
    EXPECT_NEAR(heads.first, q, 0.05 * q);
    EXPECT_NEAR(heads.second, heads.first, 1e-4 * heads.first);

    // The constant-head flows of the seepage cells, cell by cell.
    std::vector<float> chd;
    for (const vtest::BudgetRecord& rec : r.budget_records())
        if (rec.label == "   CONSTANT HEAD") chd = rec.values;
    ASSERT_EQ(chd.size(), 100u);
    const std::vector<std::string> lines = r.box.lines("m.SFO");
    ASSERT_FALSE(lines.empty());
    std::size_t first = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(" STEP   5 ") != std::string::npos) first = i;
    ASSERT_LT(first, lines.size());
    const int count = 9 - exit_layer;
    EXPECT_EQ(lines[first].substr(lines[first].size() - 4),
              std::string(4 - std::to_string(count).size(), ' ') + std::to_string(count));
    ASSERT_EQ(lines.size(), first + 1 + static_cast<std::size_t>(count));
    double seepage = 0.0;
    for (int k = 0; k < count; ++k) {
        const std::string& line = lines[first + 1 + static_cast<std::size_t>(k)];
        const int K = std::stoi(line.substr(6, 4));
        EXPECT_EQ(K, exit_layer + k);
        EXPECT_EQ(std::stoi(line.substr(26, 4)), 10);
        const double flow = std::stod(line.substr(37));
        EXPECT_LT(flow, 0.0);
        EXPECT_NEAR(flow, chd[static_cast<std::size_t>(sim.cell(10, 1, K))], 1e-5 * q);
        seepage += -flow;
    }
    double tailwater = 0.0;
    for (int K = 9; K <= 10; ++K) tailwater -= chd[static_cast<std::size_t>(sim.cell(10, 1, K))];
    EXPECT_NEAR(seepage + tailwater, heads.first, 1e-4 * heads.first);
    EXPECT_GT(seepage, 0.1 * q);
    EXPECT_NE(r.listing().find(" SEEPAGE FACE CELLS DURING TIMESTEP   5 PERIOD    1\n"), std::string::npos);
}
