// Budget terms, heads at the middle of every unit and flows split among the
// units, with their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "support/budget_file.hpp"
#include "support/byte_reader.hpp"
#include "unitflow/huf_model.hpp"

using namespace huftest;

namespace {

constexpr int CBC = 40, HEADS = 41, FLOWS = 42;

// Four laterally uniform units tiling two layers (20..10..0) of a 5 x 4
// grid: U1 20..15, U2 15..10, U3 10..4, U4 4..0. Specified heads of 10 in
// column 1 and of 5 in column 5 of row 4, both layers.
struct Tiled {
    HufModel m{5, 4, {20, 10, 0}};
    explicit Tiled(int icbcfl, int cbc_unit = CBC) {
        m.allocate_grid();
        for (int J = 0; J < 5; ++J) m.sim.DELR()[J] = 10.0f + 5.0f * J;
        for (int I = 0; I < 4; ++I) m.sim.DELC()[I] = 20.0f - 2.0f * I;
        for (int K = 1; K <= 2; ++K) {
            for (int I = 1; I <= 4; ++I) m.IBOUND(1, I, K) = -1;
            m.IBOUND(5, 4, K) = -1;
        }
        m.all_heads(7.0);
        for (int K = 1; K <= 2; ++K) {
            for (int I = 1; I <= 4; ++I) m.head(1, I, K) = 10.0;
            m.head(5, 4, K) = 5.0;
        }
        m.open_output(CBC, "model.cbc");
        m.open_output(HEADS, "model.uhd");
        m.open_output(FLOWS, "model.ufl");
        m.read(
            "" + std::to_string(cbc_unit) +
            " -1E30 4 8 41 42\n0 0\n0 0\n"
            "U1\nCONSTANT 20\nCONSTANT 5\nU2\nCONSTANT 15\nCONSTANT 5\nU3\nCONSTANT 10\nCONSTANT 6\n"
            "U4\nCONSTANT 4\nCONSTANT 4\nALL 0.5 0\n"
            "K1 HK 1.0 1\nU1 NONE ALL\nK2 HK 3.0 1\nU2 NONE ALL\nK3 HK 0.5 1\nU3 NONE ALL\nK4 HK 6.0 1\nU4 NONE ALL\n"
            "V1 VK 0.2 1\nU1 NONE ALL\nV2 VK 0.1 1\nU2 NONE ALL\nV3 VK 0.4 1\nU3 NONE ALL\nV4 VK 1.0 1\nU4 NONE ALL\n");
        m.property_pass();
        EXPECT_LE(m.iterate(), 100);
        m.sim.ICBCFL = icbcfl;
        m.sim.SOLVEFLG = m.sim.CONVFLG = 1;
    }
};

// One column of layers 30..20..10..0, the top layer held at 30 and the
// bottom one at 0, with a file for the heads in the units.
void vertical_column(HufModel& m) {
    m.allocate_grid();
    m.IBOUND(1, 1, 1) = m.IBOUND(1, 1, 3) = -1;
    m.head(1, 1, 1) = 30.0;
    m.head(1, 1, 2) = 15.0;
    m.head(1, 1, 3) = 0.0;
    m.sim.HEADINACT = -999.0f;
    m.open_output(HEADS, "model.uhd");
}

}  // namespace

TEST(HufOutput, FlowsOfUnitsThatTileTheLayersAddUpToTheLayerFlows) {
    Tiled t(1);
    HufModel& m = t.m;
    m.budget();
    GWF1HUF2OT(m.sim);
    m.run.io.flush_all();
    const std::vector<vtest::BudgetRecord> cbc = vtest::read_budget_file(m.box.path("model.cbc"));
    // A steady period writes no storage record.
    ASSERT_EQ(cbc.size(), 4u);
    EXPECT_EQ(cbc[0].label, "   CONSTANT HEAD");
    const std::vector<float>& right = cbc[1].values;
    const std::vector<float>& front = cbc[2].values;
    const std::vector<float>& lower = cbc[3].values;

    // The flows-by-unit file: constant head, then the three faces, full
    // records of NHGU planes.
    vtest::ByteReader in = vtest::ByteReader::from_file(m.box.path("model.ufl"));
    std::vector<std::string> labels;
    std::vector<std::vector<float>> planes;
    while (!in.at_end()) {
        EXPECT_EQ(in.i32(), 1);
        EXPECT_EQ(in.i32(), 1);
        labels.push_back(in.text(16));
        EXPECT_EQ(in.i32(), 5);
        EXPECT_EQ(in.i32(), 4);
        EXPECT_EQ(in.i32(), 4);  // the units, not the layers
        std::vector<float> v(80);
        for (float& x : v) x = in.f32();
        planes.push_back(v);
    }
    ASSERT_EQ(labels, (std::vector<std::string>{"   CONSTANT HEAD", "FLOW RIGHT FACE ", "FLOW FRONT FACE ",
                                                "FLOW LOWER FACE "}));
    auto unit = [&](int record, int u, int J, int I) { return planes[record][(u - 1) * 20 + (I - 1) * 5 + (J - 1)]; };
    auto cell = [&](const std::vector<float>& a, int J, int I, int K) {
        return a[(K - 1) * 20 + (I - 1) * 5 + (J - 1)];
    };
    double moved = 0.0;
    for (int I = 1; I <= 4; ++I)
        for (int J = 1; J <= 5; ++J) {
            for (int K = 1; K <= 2; ++K) {
                const int a = 2 * K - 1, b = 2 * K;  // the units of layer K
                const double r = cell(right, J, I, K), f = cell(front, J, I, K);
                EXPECT_NEAR(unit(1, a, J, I) + unit(1, b, J, I), r, 1e-5 * (1 + std::fabs(r))) << J << I << K;
                EXPECT_NEAR(unit(2, a, J, I) + unit(2, b, J, I), f, 1e-5 * (1 + std::fabs(f))) << J << I << K;
                moved += std::fabs(r) + std::fabs(f);
            }
            // The lower face: the whole flow of the interval holding U2's
            // bottom goes to U2, positive upward; the others have none.
            EXPECT_FLOAT_EQ(unit(3, 2, J, I), -cell(lower, J, I, 1));
            EXPECT_EQ(unit(3, 1, J, I), 0.0f);
            EXPECT_EQ(unit(3, 3, J, I), 0.0f);
            EXPECT_EQ(unit(3, 4, J, I), 0.0f);
            // The flow out of the specified-head cells of a column is shared
            // by the units of its layers.
            const double ch = cell(cbc[0].values, J, I, 1) + cell(cbc[0].values, J, I, 2);
            double by_unit = 0.0;
            for (int u = 1; u <= 4; ++u) by_unit += unit(0, u, J, I);
            EXPECT_NEAR(by_unit, ch, 1e-5 * (1 + std::fabs(ch))) << J << I;
        }
    EXPECT_GT(moved, 1.0);
    // The budget closes.
    EXPECT_LT(std::fabs(m.discrepancy()), 1e-3);
}

TEST(HufOutput, CompactRecordsOfFlowsByUnitCarryTheUnitCountAndNoConstantHeadRecord) {
    Tiled t(2);
    HufModel& m = t.m;
    m.sim.DELT = 2.0f;
    m.sim.TPER = 3.0f;
    m.sim.TSIM = 4.0f;
    GWF1HUF2OT(m.sim);
    m.run.io.flush_all();
    vtest::ByteReader in = vtest::ByteReader::from_file(m.box.path("model.ufl"));
    std::vector<std::string> labels;
    while (!in.at_end()) {
        in.i32();
        in.i32();
        labels.push_back(in.text(16));
        EXPECT_EQ(in.i32(), 5);
        EXPECT_EQ(in.i32(), 4);
        EXPECT_EQ(in.i32(), 4);  // positive
        EXPECT_EQ(in.i32(), 1);
        EXPECT_EQ(in.f32(), 2.0f);
        EXPECT_EQ(in.f32(), 3.0f);
        EXPECT_EQ(in.f32(), 4.0f);
        for (int n = 0; n < 80; ++n) in.f32();
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "}));
    EXPECT_TRUE(contains(
        m.listing(), "\n SGWF1HUF2FLOT SAVING \"FLOW RIGHT FACE \" ON UNIT  42 AT TIME STEP  1, STRESS PERIOD  1\n"));
}

TEST(HufOutput, ConstantHeadFlowsArePrintedInTheListingOfBlockCentredFlow) {
    Tiled t(1, -1);
    HufModel& m = t.m;
    m.sim.NBUDTERM = 1;
    SGWF1HUF2S(m.sim);
    SGWF1HUF2F(m.sim);
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list, "\n \n    CONSTANT HEAD   PERIOD  1   STEP  1\n LAYER  1   ROW   1   COL   1   RATE"))
        << list;
    EXPECT_EQ(lines_with(list, "   RATE").size(), 10u);
    EXPECT_EQ(m.sim.BUDNAM[1], "         STORAGE");
    EXPECT_EQ(m.sim.BUDNAM[2], "   CONSTANT HEAD");
    EXPECT_EQ(m.sim.NBUDTERM, 3);
}

TEST(HufOutput, HeadsAtTheMiddleOfEachUnitFollowTheLinearVerticalProfile) {
    // One column of three layers (30..20..10..0), the top layer held at 30
    // and the bottom layer at 0, and six units of 5 m with one vertical
    // conductivity: the head is linear between the nodes at 25 and 5, and a
    // unit takes the head at its middle. The top unit lies above the first
    // node and the bottom unit below the last: they have no head.
    HufModel m(1, 1, {30, 20, 10, 0});
    vertical_column(m);
    std::string units;
    // Written from the bottom up, so that the sort has work to do.
    for (int u = 6; u >= 1; --u) {
        char line[64];
        std::snprintf(line, sizeof line, "U%d\nCONSTANT %d\nCONSTANT 5\n", u, 5 * u);
        units += line;
    }
    m.read("0 -1E30 6 2 41 0\n0 0 0\n0 0 0\n" + units +
           "ALL 0 0\nK HK 1.0 6\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\nU4 NONE ALL\nU5 NONE ALL\nU6 NONE ALL\n"
           "V VK 0.5 6\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\nU4 NONE ALL\nU5 NONE ALL\nU6 NONE ALL\n");
    m.property_pass();
    ASSERT_LE(m.iterate(), 100);
    m.sim.SOLVEFLG = m.sim.CONVFLG = 1;
    GWF1HUF2OT(m.sim);
    // Unit n (in file order) lies from 5(7-n) down by 5.
    const std::vector<float> expected = {-999.0f, 26.25f, 18.75f, 11.25f, 3.75f, -999.0f};
    for (int n = 1; n <= 6; ++n) EXPECT_NEAR(m.unit_plane(1, 1, n), expected[n - 1], 1e-4) << "unit " << n;
    m.run.io.flush_all();
    vtest::ByteReader in = vtest::ByteReader::from_file(m.box.path("model.uhd"));
    ASSERT_EQ(in.size(), 6u * 48u);
    in.text(16);
    EXPECT_EQ(in.text(16), "     HEAD IN HGU");
    in.i32();
    in.i32();
    EXPECT_EQ(in.i32(), 1);  // the unit number as the layer
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list,
                         "\n1\n  HEAD AT END OF TIME STEP  1 IN STRESS PERIOD  1\n"
                         "  IN HYDROGEOLOGIC UNIT  1 WITH NAME U6        \n"
                         "  -----------------------------------------------------------------------\n"))
        << list;
    EXPECT_EQ(lines_with(list,
                         "HEAD IN HYDROGEOLOGIC UNITS WILL BE SAVED ON UNIT   41 AT END OF TIME STEP  1, "
                         "STRESS PERIOD  1")
                  .size(),
              1u);
}

TEST(HufOutput, UnitsAreSortedByTheirTopsEqualTopsKeepingTheirOrderInSmallSets) {
    // Tops per unit at the one cell; with up to 7 units straight insertion
    // keeps units of equal tops in unit order.
    std::vector<float> geom = {3, 1, 1, 1, 3, 1, 2, 1, 1, 1};  // top, thickness of 5 units
    std::vector<float> unitgeom(10);
    for (int u = 0; u < 5; ++u) {
        unitgeom[2 * u] = geom[2 * u];
        unitgeom[2 * u + 1] = geom[2 * u + 1];
    }
    int order[5];
    SGWF1HUF2IND(1, 1, 5, unitgeom.data(), 1, 1, order);
    EXPECT_EQ((std::vector<int>(order, order + 5)), (std::vector<int>{2, 5, 4, 1, 3}));

    // Many units go through the partitions: the result is ordered.
    const int N = 40;
    std::vector<float> big(2 * N);
    for (int u = 0; u < N; ++u) {
        big[2 * u] = static_cast<float>((u * 17) % 23);
        big[2 * u + 1] = 1.0f;
    }
    std::vector<int> idx(N);
    SGWF1HUF2IND(1, 1, N, big.data(), 1, 1, idx.data());
    for (int p = 1; p < N; ++p) EXPECT_LE(big[2 * (idx[p - 1] - 1)], big[2 * (idx[p] - 1)]);
    std::vector<int> sorted = idx;
    std::sort(sorted.begin(), sorted.end());
    for (int u = 0; u < N; ++u) EXPECT_EQ(sorted[u], u + 1);
}

TEST(HufOutput, AStepWithoutEquationsOrConvergenceIsReportedAndWritesNothing) {
    Tiled t(1);
    HufModel& m = t.m;
    m.sim.SOLVEFLG = 0;
    m.sim.CONVFLG = 0;
    GWF1HUF2OT(m.sim);
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list,
                         "\n \n           NO FLOW EQUATION TO SOLVE IN TIME STEP  1 OF STRESS PERIOD  1\n"
                         " ALL HEADS ARE 0.0\n \n           ****FAILED TO CONVERGE IN TIME STEP  1 OF STRESS "
                         "PERIOD  1****\n"))
        << list;
    m.run.io.flush_all();
    EXPECT_EQ(m.box.read("model.uhd").size(), 0u);
    EXPECT_EQ(m.box.read("model.ufl").size(), 0u);
}

TEST(HufOutput, AUnitWhoseMiddleLiesInNoLayerHasNoHead) {
    // Layers 30..20..10..0; U1 from 60 down to 12 crosses two node
    // intervals, and its middle (36) lies above the model.
    HufModel m(1, 1, {30, 20, 10, 0});
    vertical_column(m);
    m.read(
        "0 -1E30 2 2 41 0\n0 0 0\n0 0 0\nU1\nCONSTANT 60\nCONSTANT 48\nU2\nCONSTANT 12\nCONSTANT 12\nALL 0 0\n"
        "K HK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\nV VK 0.5 2\nU1 NONE ALL\nU2 NONE ALL\n");
    m.property_pass();
    ASSERT_LE(m.iterate(), 100);
    m.sim.SOLVEFLG = m.sim.CONVFLG = 1;
    GWF1HUF2OT(m.sim);
    EXPECT_EQ(m.unit_plane(1, 1, 1), -999.0f);
    // U2 starts from the head handed down to its top (12) and takes the
    // head at its middle (6), on the line between the nodes.
    EXPECT_NEAR(m.unit_plane(1, 1, 2), 30.0 * (6.0 - 5.0) / 20.0, 1e-4);
}

TEST(HufOutput, ConductanceWithinAUnitTakesTheNeighboursUnitsWhereTheUnitIsMissing) {
    // One layer (10..0) of 3 columns. U1 fills the layer at columns 1 and 2
    // and is missing at column 3, where U2 (HK 4) fills it and U3 (HK 100)
    // lies below the layer. Between columns 2 and 3 U1's conductance takes
    // U2 over U1's range at column 2.
    HufModel m(3, 1, {10, 0});
    m.allocate_grid();
    m.sim.DELR()[0] = m.sim.DELR()[1] = m.sim.DELR()[2] = 10.0f;
    m.sim.DELC()[0] = 5.0f;
    m.read(
        "0 -1E30 3 3 0 0\n0\n0\nU1\nCONSTANT 10\nINTERNAL 1.0 (FREE) -1\n10 6 0\n"
        "U2\nCONSTANT 10\nINTERNAL 1.0 (FREE) -1\n0 0 10\nU3\nCONSTANT 0\nCONSTANT 5\nU1 0.5 0\nU2 0 0\nU3 0 0\n"
        "K1 HK 2.0 1\nU1 NONE ALL\nK2 HK 4.0 1\nU2 NONE ALL\nK3 HK 100.0 1\nU3 NONE ALL\n");
    const HufTables T = huf_tables(m.sim);
    float cjm1, cjp1, cim1, cip1, thk0 = -1, tjm1, tjp1, tim1, tip1;
    auto conductances = [&](int J) {
        SGWF1HUF2C(m.sim.io, 1, J, 1, 1, cjm1, cjp1, cim1, cip1, thk0, tjm1, tjp1, tim1, tip1, m.sim.HNEW(),
                   m.sim.DELR(), m.sim.DELC(), m.sim.BOTELEV(), 3, 1, 1, HufModel::out_unit, 3, 1, m.sim.MULTARR(),
                   m.sim.ZONEARR(), 1, 1, m.sim.X.ptr(m.sim.huf.UNITGEOM), m.sim.X.ptr(m.sim.huf.GRNDSURF), T);
    };
    conductances(1);
    // U1: 10 thick at column 1, 6 at column 2 (TX 20 and 12).
    EXPECT_FLOAT_EQ(thk0, 10.0f);
    EXPECT_FLOAT_EQ(tjp1, 6.0f);
    EXPECT_NEAR(cjp1, 2.0 * 20 * 12 * 5 / (20 * 10 + 12 * 10), 1e-5);
    EXPECT_EQ(cjm1, 0.0f);  // no column 0
    EXPECT_EQ(cip1, 0.0f);  // one row
    conductances(2);
    // Column 3 lacks U1: U2 over U1's range at column 2 (10..4), 6 thick
    // but at most U1's 6 at column 2: TX 4 x 6 = 24 against U1's 12.
    EXPECT_FLOAT_EQ(tjp1, 6.0f);
    EXPECT_NEAR(cjp1, 2.0 * 24 * 12 * 5 / (12 * 10 + 24 * 10), 1e-5);
}

TEST(HufOutput, AUnitRangeThatTheNeighboursLayerDoesNotReachGivesNoConductance) {
    // Column 1: layer 10..0 holding U1 (10..4); column 2: layer 3..-10,
    // without U1, with U2 from 5 to 2. U1's range at column 1 lies above the
    // layer at column 2 (an empty range): the face carries nothing, rather
    // than a negative conductance from U2's part between 3 and 4.
    HufModel m(2, 1, {10, 0});
    m.allocate_grid();
    m.slice(2, 1, 0) = 3.0f;
    m.slice(2, 1, 1) = -10.0f;
    m.read(
        "0 -1E30 2 2 0 0\n0\n0\nU1\nCONSTANT 10\nINTERNAL 1.0 (FREE) -1\n6 0\n"
        "U2\nCONSTANT 5\nINTERNAL 1.0 (FREE) -1\n0 3\nALL 0 0\nK1 HK 2.0 1\nU1 NONE ALL\nK2 HK 4.0 1\nU2 NONE ALL\n");
    const HufTables T = huf_tables(m.sim);
    float cjm1, cjp1, cim1, cip1, thk0 = -1, tjm1, tjp1, tim1, tip1;
    SGWF1HUF2C(m.sim.io, 1, 1, 1, 1, cjm1, cjp1, cim1, cip1, thk0, tjm1, tjp1, tim1, tip1, m.sim.HNEW(), m.sim.DELR(),
               m.sim.DELC(), m.sim.BOTELEV(), 2, 1, 1, HufModel::out_unit, 2, 1, m.sim.MULTARR(), m.sim.ZONEARR(), 1, 1,
               m.sim.X.ptr(m.sim.huf.UNITGEOM), m.sim.X.ptr(m.sim.huf.GRNDSURF), T);
    EXPECT_FLOAT_EQ(thk0, 6.0f);
    EXPECT_EQ(cjp1, 0.0f);
}
