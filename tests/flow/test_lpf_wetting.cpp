// Layer-property flow: the layer pass of convertible layers (drying,
// rewetting, the conversion list), the start-of-step reset and the storage
// terms of the formulate phase.
#include <string>

#include "flow/test_lpf_model.hpp"

using namespace vld;
using lpftest::Model;

namespace {

// A one-row convertible, wettable layer over a confined layer, unit cells,
// bottoms at 0 (layer 1 from 10 to 0, layer 2 from 0 to -10).
struct Row {
    Model m;
    explicit Row(int nc) : m(nc, 1, 2) {
        m.lpf().LAYTYP[1] = 1;
        m.lpf().LAYWET[1] = 1;
        m.allocate();
        m.layer_elevations(1, 10.0f, 0.0f);
        m.layer_elevations(2, 0.0f, -10.0f);
        m.lpf().WETFACTOR = 1.0f;
        m.lpf().WETINTERVAL = 1;
        m.lpf().IHDWET = 0;
        m.lpf().HEADDRY = -999.0f;
        m.all_heads(5.0);
    }
    void dry(int J) {
        m.IBOUND(J, 1, 1) = 0;
        m.head(J, 1, 1) = -999.0;
    }
    // One layer pass over layer 1 at outer iteration it.
    void pass(int it = 1) {
        Simulation& s = m.sim;
        auto& l = m.lpf();
        SGWF1LPF1HCOND(s.io, s.HNEW(), s.IBOUND(), s.CR(), s.CC(), s.X.ptr(l.HK), s.X.ptr(l.HANI), s.DELR(), s.DELC(),
                       s.BOTELEV(), s.NBOTELEV, 1, it, s.STEPNUM, s.PERNUM, s.NUMCOL, s.NUMROW, s.NUMLAY, s.IULIST,
                       s.X.ptr(l.WETDRY), l.WETFACTOR, l.WETINTERVAL, l.IHDWET, l.HEADDRY, lpf_tables(s));
    }
};

}  // namespace

TEST(LpfLayerPass, CellsDryAtZeroThicknessAndGetTheDryHead) {
    Row r(3);
    r.m.head(1, 1, 1) = 0.0;   // exactly at the bottom
    r.m.head(2, 1, 1) = 12.0;  // above the top: full thickness
    r.m.head(3, 1, 1) = 4.0;
    r.pass();
    EXPECT_EQ(r.m.IBOUND(1, 1, 1), 0);
    EXPECT_EQ(r.m.head(1, 1, 1), -999.0);
    EXPECT_EQ(r.m.cr(1, 1, 1), 0.0f);
    // Conductance between a thickness of 10 and of 4 (harmonic, unit cells).
    EXPECT_FLOAT_EQ(r.m.cr(2, 1, 1), static_cast<float>(2.0 * 10.0 * 4.0 / 14.0));
    const std::string out = r.m.listing();
    EXPECT_NE(out.find(" CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=   1   (ROW,COL)"),
              std::string::npos);
    EXPECT_NE(out.find("    DRY(  1,  1)   "), std::string::npos);
}

TEST(LpfLayerPass, RewettingRules) {
    // Layer 1 cells 1..3; cell 2 dry with its bottom at 0. Each case sets the
    // neighbours and says whether cell 2 rewets and to which head.
    struct Case {
        const char* what;
        float wetdry;
        double below, left, right;  // heads of the neighbours
        int left_ibound;
        int ihdwet;
        bool rewets;
        double head;
    } cases[] = {
        {"from below at the turn-on elevation", -2.0f, 2.0, 0.5, 0.5, 1, 0, true, 2.0},
        {"from below just short of it", -2.0f, 1.999, 0.5, 0.5, 1, 0, false, -999.0},
        {"negative WETDRY ignores the lateral cells", -2.0f, 1.0, 8.0, 8.0, 1, 0, false, -999.0},
        {"positive WETDRY: the previous column", 2.0f, 1.0, 8.0, 0.5, 1, 0, true, 8.0},
        {"positive WETDRY: the next column", 2.0f, 1.0, 0.5, 6.0, 1, 0, true, 6.0},
        {"a constant-head neighbour never rewets", 2.0f, 1.0, 8.0, 0.5, -1, 0, false, -999.0},
        {"head from the threshold (IHDWET 1)", -2.0f, 9.0, 0.5, 0.5, 1, 1, true, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Row r(3);
        r.m.lpf().IHDWET = c.ihdwet;
        r.dry(2);
        r.m.wetdry(2, 1, 1) = c.wetdry;
        r.m.head(2, 1, 2) = c.below;
        r.m.head(1, 1, 1) = c.left;
        r.m.IBOUND(1, 1, 1) = c.left_ibound;
        r.m.head(3, 1, 1) = c.right;
        r.pass();
        EXPECT_EQ(r.m.IBOUND(2, 1, 1), c.rewets ? 1 : 0);
        EXPECT_DOUBLE_EQ(r.m.head(2, 1, 1), c.head);
    }
}

TEST(LpfLayerPass, WettingFactorSetsTheRewettedHead) {
    // IHDWET 0, factor 0.5: halfway between the bottom (0) and the
    // neighbour's head (6); IHDWET 1, factor 0.5, WETDRY -2: bottom + 1.
    for (int ihdwet : {0, 1}) {
        Row r(2);
        r.m.lpf().WETFACTOR = 0.5f;
        r.m.lpf().IHDWET = ihdwet;
        r.dry(2);
        r.m.wetdry(2, 1, 1) = ihdwet == 0 ? 2.0f : -2.0f;
        r.m.head(1, 1, 1) = 6.0;
        r.m.head(2, 1, 2) = 6.0;
        r.pass();
        EXPECT_DOUBLE_EQ(r.m.head(2, 1, 1), ihdwet == 0 ? 3.0 : 1.0);
    }
}

TEST(LpfLayerPass, OnePassRewetsOnlyTheAdjacentOfTwoDryCells) {
    // Wet cell on either side of two dry cells with low thresholds.
    for (bool wet_on_left : {true, false}) {
        SCOPED_TRACE(wet_on_left);
        Row r(3);
        const int near = 2, far = wet_on_left ? 3 : 1;
        r.dry(near);
        r.dry(far);
        r.m.wetdry(near, 1, 1) = r.m.wetdry(far, 1, 1) = 0.1f;
        for (int J = 1; J <= 3; ++J) r.m.head(J, 1, 2) = -5.0;  // nothing from below
        r.pass();
        EXPECT_EQ(r.m.IBOUND(near, 1, 1), 1);
        EXPECT_EQ(r.m.IBOUND(far, 1, 1), 0);
        r.pass();
        EXPECT_EQ(r.m.IBOUND(far, 1, 1), 1);
    }
}

TEST(LpfLayerPass, RewettingComesBeforeDryingInThePass) {
    // Cell 2 (bottom 2, head 1) dries in this pass, but the rewetting sweep
    // runs first, so its head still rewets cell 1 (turn-on 0.5).
    Row r(2);
    r.m.bot(2, 1, 1) = 2.0f;
    r.dry(1);
    r.m.wetdry(1, 1, 1) = 0.5f;
    r.m.head(2, 1, 1) = 1.0;
    r.m.head(1, 1, 2) = -5.0;
    r.pass();
    EXPECT_EQ(r.m.IBOUND(1, 1, 1), 1);
    EXPECT_DOUBLE_EQ(r.m.head(1, 1, 1), 1.0);
    EXPECT_EQ(r.m.IBOUND(2, 1, 1), 0);
    EXPECT_NE(r.m.listing().find("    WET(  1,  1)   DRY(  1,  2)   "), std::string::npos);
}

TEST(LpfLayerPass, CellRewettedToItsBottomDriesAgainInTheSamePass) {
    Row r(2);
    r.m.lpf().WETFACTOR = 0.0f;
    r.dry(2);
    r.m.wetdry(2, 1, 1) = 1.0f;
    r.m.head(1, 1, 1) = 5.0;
    r.pass();
    EXPECT_EQ(r.m.IBOUND(2, 1, 1), 0);
    EXPECT_NE(r.m.listing().find("    WET(  1,  2)   DRY(  1,  2)   "), std::string::npos);
}

TEST(LpfLayerPass, WettingIntervalAndNonWettableLayers) {
    // WETINTERVAL 2: rewetting at iterations 2, 4, ... only.
    Row r(2);
    r.m.lpf().WETINTERVAL = 2;
    r.dry(2);
    r.m.wetdry(2, 1, 1) = 1.0f;
    r.pass(1);
    EXPECT_EQ(r.m.IBOUND(2, 1, 1), 0);
    r.pass(2);
    EXPECT_EQ(r.m.IBOUND(2, 1, 1), 1);

    // A convertible layer that is not wettable dries but never rewets.
    Row n(2);
    n.m.lpf().LAYWET[1] = 0;
    n.m.head(2, 1, 1) = -1.0;
    n.pass(1);
    EXPECT_EQ(n.m.IBOUND(2, 1, 1), 0);
    n.pass(2);
    EXPECT_EQ(n.m.IBOUND(2, 1, 1), 0);
}

TEST(LpfConversionList, FiveEntriesPerLineAndWideLayoutForLargeGrids) {
    struct Case {
        int numcol;
        std::string line1, line2;
    } cases[] = {
        {999, "    DRY(  1,  1)   DRY(  1,  2)   DRY(  1,  3)   DRY(  1,  4)   DRY(  1,  5)   ", "    WET(  1,  6)   "},
        {1000, "    DRY(    1,    1)   DRY(    1,    2)   DRY(    1,    3)   DRY(    1,    4)",
         "   DRY(    1,    5)\n    WET(    1,    6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numcol);
        Model m(1, 1, 1);
        int count = 0, header = 0;
        ConvInts rows, cols;
        ConvLabels labels;
        for (int J = 1; J <= 6; ++J)
            SGWF1LPF1WDMSG(m.sim.io, J < 6 ? 1 : 2, count, rows, cols, labels, header, Model::out_unit, 7, J, 1, 3, 2,
                           1000, c.numcol, 1);
        SGWF1LPF1WDMSG(m.sim.io, 0, count, rows, cols, labels, header, Model::out_unit, 7, 0, 0, 3, 2, 1000, c.numcol,
                       1);
        const std::string expected =
            " \n CELL CONVERSIONS FOR ITER.=  7  LAYER=  3  STEP=  2  PERIOD=1000   (ROW,COL)\n" + c.line1 + "\n" +
            c.line2 + "\n";
        EXPECT_EQ(m.listing(), expected);
    }
}

TEST(LpfStartOfStep, DryRewettableCellsStartTransientStepsAtTheirBottom) {
    for (int ssflag : {0, 1}) {
        Row r(3);
        r.m.sim.SSFLAG[1] = ssflag;
        r.dry(1);
        r.dry(2);
        r.m.wetdry(1, 1, 1) = 1.0f;  // rewettable
        for (int c = 0; c < 6; ++c) r.m.sim.HPREV()[c] = 7.0f;
        GWF1LPF1AD(r.m.sim);
        EXPECT_EQ(r.m.sim.HPREV()[0], ssflag == 0 ? 0.0f : 7.0f);
        EXPECT_EQ(r.m.sim.HPREV()[1], 7.0f);  // WETDRY 0: never rewets
        EXPECT_EQ(r.m.sim.HPREV()[2], 7.0f);  // active
    }
}

TEST(LpfFormulate, StorageSwitchesBetweenCapacitiesAtTheCellTop) {
    // One convertible cell, top 10, primary capacity 1 and secondary 100
    // (per unit DELT); storage adds -SNEW to HEADCOEF and
    // -SOLD*(HPREV-TOP) - SNEW*TOP to RIGHTSIDE. A head at the top is unconfined.
    struct Case {
        float hprev;
        double head;
        float sold, snew;
    } cases[] = {{12.0f, 11.0, 1.0f, 1.0f},
                 {12.0f, 9.0, 1.0f, 100.0f},
                 {9.0f, 11.0, 100.0f, 1.0f},
                 {10.0f, 10.0, 100.0f, 100.0f},
                 {8.0f, 7.0, 100.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hprev);
        Model m(1, 1, 1);
        m.lpf().LAYTYP[1] = 1;
        m.allocate();
        m.layer_elevations(1, 10.0f, 0.0f);
        m.sim.SSFLAG[1] = 0;
        m.sim.DELT = 2.0f;
        m.stoprim(1, 1, 1) = 2.0f;
        m.stosec(1, 1, 1) = 200.0f;
        m.sim.HPREV()[0] = c.hprev;
        m.head(1, 1, 1) = c.head;
        m.sim.ITERNUM = 1;
        GWF1LPF1FM(m.sim);
        EXPECT_FLOAT_EQ(m.sim.HEADCOEF()[0], -c.snew);
        EXPECT_FLOAT_EQ(m.sim.RIGHTSIDE()[0], -c.sold * (c.hprev - 10.0f) - c.snew * 10.0f);
    }
}

TEST(LpfFormulate, VerticalFlowIntoAPartlySaturatedLayerIgnoresItsHead) {
    // Confined layer 1 over convertible layer 2 (top 0) whose head is below
    // its top: the upper cell loses (TOP - H')*CV and the lower gains
    // (TOP - H)*CV, so the exchange is CV*(h1 - TOP) whatever h2 is.
    Model m(1, 1, 2);
    m.lpf().LAYTYP[2] = 1;
    m.allocate();
    m.layer_elevations(1, 10.0f, 0.0f);
    m.layer_elevations(2, 0.0f, -10.0f);
    m.head(1, 1, 1) = 5.0;
    m.head(1, 1, 2) = -4.0;
    m.prepare();
    m.sim.ITERNUM = 1;
    GWF1LPF1FM(m.sim);
    const float cv = m.cv(1, 1, 1);
    EXPECT_FLOAT_EQ(cv, 1.0f / 5.0f);  // only the upper half cell resists
    EXPECT_FLOAT_EQ(m.sim.RIGHTSIDE()[0], -4.0f * cv);
    EXPECT_FLOAT_EQ(m.sim.RIGHTSIDE()[1], 4.0f * cv);
}
