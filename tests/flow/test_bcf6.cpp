// Block-centred flow: conductances, layer codes and reservations, the
// preparation, wetting and drying, storage, the budget terms and the
// cell-by-cell records.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "flow/flow_model.hpp"
#include "global/budget.hpp"
#include "support/byte_reader.hpp"

using ftest::expect_stop;
using ftest::FlowModel;
using vtest::Period;
using namespace vld;

namespace {

// --- conductances of one layer ---------------------------------------------------

// A 3 x 2 layer given to a conductance routine directly.
struct Layer {
    int NC = 3, NR = 2;
    std::vector<float> CR = std::vector<float>(6, -7.0f), CC, DELR = {2, 3, 5}, DELC = {4, 6}, BCFTRPY = {1.0f},
                       BUFF = std::vector<float>(6, 1.0f);
    explicit Layer(std::vector<float> cc) : CC(std::move(cc)) {}
    void run(int avg) {
        switch (avg) {
            case 0: SGWF1BCF6C(CR.data(), CC.data(), BCFTRPY.data(), DELR.data(), DELC.data(), 1, NC, NR, 1); break;
            case 10: SGWF1BCF6A(CR.data(), CC.data(), BCFTRPY.data(), DELR.data(), DELC.data(), 1, NC, NR, 1); break;
            case 20: SGWF1BCF6L(CR.data(), CC.data(), BCFTRPY.data(), DELR.data(), DELC.data(), 1, NC, NR, 1); break;
            default:
                SGWF1BCF6U(CR.data(), CC.data(), BCFTRPY.data(), DELR.data(), DELC.data(), BUFF.data(), 1, NC, NR, 1);
        }
    }
};

// The logarithmic mean of two cell values: the ratio and the difference in
// single precision, the logarithm and the quotient in double precision, the
// mean rounded to single precision.
double log_mean(double a, double b) {
    const float r = static_cast<float>(b) / static_cast<float>(a);
    if (r > 1.005f || r < 0.995f)
        return static_cast<float>(static_cast<double>(static_cast<float>(b - a)) / std::log(static_cast<double>(r)));
    return (a + b) / 2.0;
}

}  // namespace

TEST(BcfConductance, FacesByScheme) {
    // Cell values 2 (1,1) and 8 (2,1) across a right face of DELR 2 | 3 and
    // width DELC 4; 2 (1,1) and 4 (1,2) across a front face of DELC 4 | 6
    // and width DELR 2.
    const std::vector<float> cc = {2, 8, 1, 4, 5, 6};
    struct Case {
        int avg;
        double right, front;
    };
    const double lm_r = log_mean(2, 8), lm_f = log_mean(2, 4);
    for (const Case c : {Case{0, 2.0 * 8 * 2 * 4 / (2.0 * 3 + 8.0 * 2), 2.0 * 4 * 2 * 2 / (2.0 * 6 + 4.0 * 4)},
                         Case{10, (2.0 + 8) * 4 / 5, (2.0 + 4) * 2 / 10}, Case{20, 2 * 4 * lm_r / 5, 2 * 2 * lm_f / 10},
                         Case{30, lm_r * 4 * (1.5 + 2.5) / 5, 2 * lm_f * (1.5 + 0.5) / 10}}) {
        SCOPED_TRACE("averaging " + std::to_string(c.avg));
        Layer l(cc);
        l.BUFF = {1.5f, 2.5f, 1.0f, 0.5f, 1.0f, 1.0f};
        l.run(c.avg);
        EXPECT_FLOAT_EQ(l.CR[0], static_cast<float>(c.right));
        EXPECT_FLOAT_EQ(l.CC[0], static_cast<float>(c.front));
        // Faces without a neighbour: CR of the last column is not written,
        // CC of the last row keeps the cell value.
        EXPECT_EQ(l.CR[2], -7.0f);
        EXPECT_EQ(l.CR[5], -7.0f);
        EXPECT_EQ(l.CC[3], 4.0f);
        EXPECT_EQ(l.CC[5], 6.0f);
        // Doubling the anisotropy doubles the front faces only.
        Layer d(cc);
        d.BUFF = l.BUFF;
        d.BCFTRPY = {2.0f};
        d.run(c.avg);
        EXPECT_FLOAT_EQ(d.CC[0], 2.0f * l.CC[0]);
        EXPECT_EQ(d.CR[0], l.CR[0]);
    }
}

TEST(BcfConductance, ZeroCellsAndZeroNeighbours) {
    for (int avg : {0, 10, 20, 30}) {
        SCOPED_TRACE("averaging " + std::to_string(avg));
        Layer l({3, 0, 3, 2, 5, 0});
        l.run(avg);
        // The zero cell has no conductances, in the last row and column too.
        EXPECT_EQ(l.CR[1], 0.0f);
        EXPECT_EQ(l.CC[1], 0.0f);
        EXPECT_EQ(l.CR[5], 0.0f);
        EXPECT_EQ(l.CC[5], 0.0f);
        // A cell next to a zero cell gets 0 across that face.
        EXPECT_EQ(l.CR[0], 0.0f);
        EXPECT_EQ(l.CR[4], 0.0f);
        EXPECT_GT(l.CR[3], 0.0f);
    }
    // Unconfined scheme: conducting cells without saturated thickness.
    Layer u({3, 3, 3, 3, 3, 3});
    u.BUFF = std::vector<float>(6, 0.0f);
    u.run(30);
    EXPECT_EQ(u.CR[0], 0.0f);
    EXPECT_EQ(u.CC[0], 0.0f);
}

TEST(BcfConductance, LogarithmicMeanBand) {
    struct Case {
        float t2;
        bool arithmetic;
    };
    // 2.5 and 1.01 give means that differ in the last place when the
    // logarithm is taken in single precision.
    const float hi = 1.005f, lo = 0.995f;
    for (const Case c : {Case{1.0f, true}, Case{hi, true}, Case{lo, true}, Case{std::nextafter(hi, 2.0f), false},
                         Case{std::nextafter(lo, 0.0f), false}, Case{2.5f, false}, Case{1.01f, false}}) {
        SCOPED_TRACE(c.t2);
        for (const int avg : {20, 30}) {
            Layer l({1.0f, c.t2, 1, 1, 1, 1});
            l.DELR = {1, 1, 1};
            l.DELC = {1, 1};
            l.run(avg);
            const float m = c.arithmetic ? (1.0f + c.t2) * 0.5f : static_cast<float>(log_mean(1.0f, c.t2));
            EXPECT_EQ(l.CR[0], static_cast<float>(2.0 * 1.0 * m / 2.0)) << "averaging " << avg;
        }
    }
    // Equal values: harmonic and arithmetic schemes agree.
    Layer h({4, 4, 4, 4, 4, 4}), a({4, 4, 4, 4, 4, 4});
    h.run(0);
    a.run(10);
    EXPECT_FLOAT_EQ(h.CR[0], a.CR[0]);
    EXPECT_FLOAT_EQ(h.CC[0], a.CC[0]);
}

// --- layer codes and reservations -------------------------------------------------

TEST(BcfAllocate, LayerCodes) {
    struct Case {
        std::vector<int> codes;
        std::vector<int> types, avgs;
        std::string line;  // a line of the table
    };
    const Case ok[] = {
        {{11, 0, 22, 33}, {1, 0, 2, 3}, {10, 0, 20, 30}, "        4            3         30 -- *UNCONFINED*"},
        {{1, 30, 32, 31}, {1, 0, 2, 1}, {0, 20, 20, 30}, "        2            0         20 -- LOGARITHMIC "},
        {{13, 3, 10, 23}, {3, 3, 0, 3}, {10, 0, 10, 20}, "        1            3         10 -- ARITHMETIC  "},
    };
    for (const Case& c : ok) {
        FlowModel m(2, 1, 4);
        // Layer type 1 only on top: the second case must stop.
        if (c.codes[3] == 31) {
            expect_stop([&] { m.bcf("0 0 0 0 0 0", c.codes); });
            EXPECT_NE(m.listing().find(c.line + "\n"), std::string::npos);
            EXPECT_NE(m.listing().find(" \n LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER\n"), std::string::npos);
            continue;
        }
        m.bcf("0 0 0 0 0 0", c.codes);
        for (int K = 1; K <= 4; ++K) {
            EXPECT_EQ(m.sim.bcf.BCFTYP[K], c.types[K - 1]);
            EXPECT_EQ(m.sim.bcf.BCFAVG[K], c.avgs[K - 1]);
            EXPECT_EQ(m.sim.LAYHDEP[K], c.types[K - 1] % 2);
        }
        EXPECT_NE(m.listing().find(c.line + "\n"), std::string::npos);
    }
    struct Bad {
        std::vector<int> codes;
        std::string message;
    };
    for (const Bad& b : {Bad{{-1}, "        1           -1          0 -- HARMONIC    \n INVALID LAYER TYPE:  -1\n"},
                         Bad{{-11}, " INVALID INTERBLOCK T CODE: -10\n"},
                         Bad{{40}, " INVALID INTERBLOCK T CODE:  40\n"}, Bad{{14}, " INVALID LAYER TYPE:   4\n"}}) {
        FlowModel m(2, 1, 1);
        EXPECT_EQ(expect_stop([&] { m.bcf("0 0 0 0 0 0", b.codes); }), "");
        EXPECT_NE(m.listing().find(b.message), std::string::npos) << m.listing();
    }
    // Fixed form: 40 codes per line, the 41st on the next line.
    FlowModel m(1, 1, 41);
    m.bas("");
    std::string codes(80, ' ');
    codes[79] = '3';
    m.box.write("bcf.txt", "         0         0         0         0         0         0\n" + codes + "\n 2\n");
    m.sim.TYPEUNIT[slot::BCF6] = 13;
    ASSERT_TRUE(m.sim.io.open(13, m.box.path("bcf.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    GWF1BCF6ALP(m.sim);
    EXPECT_EQ(m.sim.bcf.BCFTYP[40], 3);
    EXPECT_EQ(m.sim.bcf.BCFTYP[41], 2);
    EXPECT_EQ(m.sim.bcf.KB, 1);
    EXPECT_EQ(m.sim.bcf.KT, 2);
}

TEST(BcfAllocate, ReservationsByKindOfSimulation) {
    struct Case {
        std::vector<Period> periods;
        std::string item1;
        std::int64_t used;
        bool storage_shares_hy, cvwd_shares_hy;
    };
    // 2 x 3 cells (NRC 6), three layers of types 3, 2, 0: KB 1, KT 2.
    const Period steady{1, 1, 1, 1}, transient{1, 1, 1, 0};
    const Case cases[] = {
        {{transient}, "0 -1 1 0.5 0 0", 12 + 3 + 6 + 6 + 12 + 18, false, false},
        {{steady, transient}, "0 -1 0 0 0 0", 12 + 3 + 0 + 6 + 0 + 18, false, false},
        {{steady}, "0 -1 1 0.5 0 0", 3 + 6 + 6 + 18, true, false},
        {{steady}, "0 -1 0 0 0 0", 3 + 18, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item1);
        FlowModel m(3, 2, 3, c.periods);
        m.bcf(c.item1, {3, 2, 0});
        EXPECT_EQ(m.sim.RX.used(), c.used);
        const auto& L = m.sim.bcf.loc;
        EXPECT_EQ(L.STOPRIM == L.BCFHY, c.storage_shares_hy);
        EXPECT_EQ(L.BCFCVWD == L.BCFHY, c.cvwd_shares_hy);
        EXPECT_NE(m.listing().find(
                      std::string(fmt::sprint("(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY BCF')", c.used)) + "\n"),
                  std::string::npos);
        EXPECT_EQ(m.sim.bcf.BCFSTEADY, c.periods.size() == 1 && c.periods[0].steady ? 1 : 0);
    }
    // Wetting with an interval below 1 runs every iteration.
    FlowModel w(1, 1, 1);
    w.bcf("0 -1 1 0.5 -3 0", {1});
    EXPECT_EQ(w.sim.bcf.WETINTERVAL, 1);
    EXPECT_NE(w.listing().find(" WETTING FACTOR=   0.50000     WETTING ITERATION INTERVAL=   1\n"), std::string::npos);
}

// A positive cell-by-cell unit must be a binary data file of the name file.
TEST(BcfAllocate, CellByCellUnitMustBeABinaryDataFile) {
    FlowModel ok(1, 1, 1);
    ASSERT_TRUE(ok.sim.io.open(40, ok.box.path("cbc.bin"), FileStatus::Replace, FileForm::Binary).ok);
    ok.bcf("40 0 0 0 0 0", {0});
    EXPECT_NE(ok.listing().find(" CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT 40\n"), std::string::npos);
    for (const int unit : {11, 13, 41}) {
        SCOPED_TRACE(unit);
        FlowModel m(1, 1, 1);
        const std::string message = expect_stop([&] { m.bcf(std::to_string(unit) + " 0 0 0 0 0", {0}); });
        EXPECT_NE(message.find("CELL-BY-CELL BUDGET UNIT " + std::to_string(unit) + " GIVEN IN THE FILE ON UNIT 13"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("(GWF1BCF6ALP)"), std::string::npos);
        EXPECT_NE(m.listing().find(message), std::string::npos);
    }
}

// --- preparation ---------------------------------------------------------------------

TEST(BcfPrepare, ConversionsCopyForRewettingAndElimination) {
    // 2 x 1 x 3, transient, wetting: layer 1 type 3 over layer 2 type 0 over
    // layer 3 type 2.
    FlowModel m(2, 1, 3, {Period{1, 1, 1, 0}});
    m.bcf("0 -1 1 1 1 0", {3, 0, 2});
    m.sim.DELR()[0] = 2.0f;
    m.sim.DELR()[1] = 3.0f;
    m.sim.DELC()[0] = 5.0f;
    m.fill(m.hy(1), 1.0f);
    m.fill(m.wetdry(1), 1.0f);
    m.fill(m.tran(2), 1.0f);
    m.fill(m.tran(3), 1.0f);
    m.fill(m.vcont(1), 0.5f);
    m.fill(m.vcont(2), 0.25f);
    m.fill(m.sf1(2), 1e-3f);
    m.fill(m.sf2(1), 0.1f);  // the plane of layer 1
    // Column 2: an inactive, wettable cell on top without any conductance;
    // an active cell of layer 2 without transmissivity but with leakance.
    m.hy(1)[1] = 0.0f;
    m.vcont(1)[1] = 0.0f;
    m.IBOUND(2, 1, 1) = 0;
    m.tran(2)[1] = 0.0f;
    m.start_heads([](int, int, int) { return 1.0; });
    m.prepare();

    const float* CV = m.sim.CV();
    const float* CVWD = m.sim.RX.ptr(m.sim.bcf.loc.BCFCVWD);
    EXPECT_EQ(CV[0], 0.5f * 2 * 5);
    EXPECT_EQ(CVWD[0], 0.5f * 2 * 5);
    EXPECT_EQ(CV[2 + 1], 0.25f * 3 * 5);
    EXPECT_EQ(m.sf1(2)[0], 1e-3f * 2 * 5);
    EXPECT_EQ(m.sf2(1)[1], 0.1f * 3 * 5);
    // The wettable cell is tested on the conductances it would regain.
    EXPECT_EQ(m.IBOUND(2, 1, 1), 0);
    EXPECT_EQ(m.h(2, 1, 1), static_cast<double>(888.88f));
    EXPECT_EQ(m.wetdry(1)[1], 0.0f);
    EXPECT_EQ(m.IBOUND(2, 1, 2), 1);  // its leakance below keeps it
    const std::string list = m.listing();
    EXPECT_NE(list.find(" NODE (LAYER,ROW,COL)   1   1   2 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0\n"),
              std::string::npos);
    EXPECT_EQ(list.find("   2   1   2 ELIMINATED"), std::string::npos);

    // A cell beside an inactive cell loses that leakance; the copy for
    // rewetting keeps it.
    FlowModel n(2, 1, 2);
    n.bcf("0 -1 1 1 1 0", {3, 0});
    n.fill(n.hy(1), 1.0f);
    n.fill(n.wetdry(1), 1.0f);
    n.fill(n.tran(2), 1.0f);
    n.fill(n.vcont(1), 0.5f);
    n.IBOUND(1, 1, 2) = 0;
    n.start_heads([](int, int, int) { return 1.0; });
    n.prepare();
    EXPECT_EQ(n.sim.CV()[0], 0.0f);
    EXPECT_EQ(n.sim.RX.ptr(n.sim.bcf.loc.BCFCVWD)[0], 0.5f);
    EXPECT_EQ(n.listing().find("ELIMINATED"), std::string::npos);
}

// --- wetting and drying -----------------------------------------------------------------

namespace {

// A row of cells of layer 1 (type 1 or 3) over a confined layer 2, with
// wetting: cells of layer 1 at or below their bottom of 0 are dry.
struct WetRow {
    WetRow(int numcol, const std::string& item1, int type1 = 1) : m(numcol, 1, 2) {
        m.bcf(item1, {type1, 0});
        m.fill(m.hy(1), 1.0f);
        if (m.sim.bcf.BCFWETFLG != 0) m.fill(m.wetdry(1), 2.0f);
        m.fill(m.tran(2), 1.0f);
        m.fill(m.vcont(1), 1.0f);
        for (int J = 1; J <= numcol; ++J) {
            m.top(J, 1, 1) = 10.0f;
            m.bot(J, 1, 1) = 0.0f;
            m.bot(J, 1, 2) = -10.0f;
        }
        m.start_heads([](int, int, int K) { return K == 1 ? 5.0 : 1.0; });
        m.prepare();
    }
    // As the cell would be after drying: inactive, below its bottom, no
    // vertical conductance.
    void dry(int J) {
        m.IBOUND(J, 1, 1) = 0;
        m.h(J, 1, 1) = -1.0;
        m.sim.CV()[J - 1] = 0.0f;
    }
    void pass(int iter) {
        Gwf1Bcf6& b = m.sim.bcf;
        SGWF1BCF6H(m.sim.io, m.sim.HNEW(), m.sim.IBOUND(), m.sim.CR(), m.sim.CC(), m.sim.CV(), m.hy(1), m.bcftrpy(),
                   m.sim.DELR(), m.sim.DELC(), m.sim.BOTELEV(), m.sim.NBOTELEV, m.sim.BOTIDX.data(), 1, 1, iter, 1, 1,
                   m.sim.NUMCOL, m.sim.NUMROW, m.sim.NUMLAY, m.sim.IULIST, m.wetdry(1), b.BCFWETFLG,
                   m.sim.RX.ptr(b.loc.BCFCVWD), b.WETFACTOR, b.WETINTERVAL, b.IHDWET, b.HEADDRY, m.sim.BUFF(),
                   b.BCFTYP[1], b.BCFAVG[1]);
    }
    FlowModel m;
};

}  // namespace

TEST(BcfWetting, RewettingIterationsThresholdAndNeighbours) {
    // Rewetting is tried only at multiples of the interval.
    {
        WetRow w(1, "0 -1 1 0.5 3 0");
        w.dry(1);
        w.m.h(1, 1, 2) = 2.0;
        for (int it = 1; it <= 2; ++it) {
            w.pass(it);
            EXPECT_EQ(w.m.IBOUND(1, 1, 1), 0) << it;
        }
        w.pass(3);
        EXPECT_EQ(w.m.IBOUND(1, 1, 1), 1);
        // IHDWET 0: halfway between the bottom and the neighbour's head.
        EXPECT_EQ(w.m.h(1, 1, 1), 1.0);
        EXPECT_EQ(w.m.sim.CV()[0], 1.0f);
    }
    // The threshold itself rewets; a head just below it does not.
    for (const float below : {2.0f, std::nextafter(2.0f, 0.0f)}) {
        WetRow w(1, "0 -1 1 0.5 1 0");
        w.dry(1);
        w.m.h(1, 1, 2) = below;
        w.pass(1);
        EXPECT_EQ(w.m.IBOUND(1, 1, 1), below == 2.0f ? 1 : 0);
    }
    // Negative WETDRY: only the cell below; IHDWET 1 takes the threshold.
    {
        WetRow w(3, "0 -1 1 0.5 1 1");
        w.m.wetdry(1)[1] = -2.0f;
        w.dry(2);
        w.m.h(1, 1, 1) = w.m.h(3, 1, 1) = 9.0;
        w.pass(1);
        EXPECT_EQ(w.m.IBOUND(2, 1, 1), 0);
        w.m.h(2, 1, 2) = 3.0;
        w.pass(1);
        EXPECT_EQ(w.m.IBOUND(2, 1, 1), 1);
        EXPECT_EQ(w.m.h(2, 1, 1), 1.0);  // bottom + 0.5 x 2
    }
    // A constant-head neighbour never rewets.
    {
        WetRow w(2, "0 -1 1 0.5 1 0");
        w.dry(2);
        w.m.IBOUND(2, 1, 2) = -1;
        w.m.h(2, 1, 2) = 9.0;
        w.m.IBOUND(1, 1, 1) = -1;
        w.m.h(1, 1, 1) = 9.0;
        w.pass(1);
        EXPECT_EQ(w.m.IBOUND(2, 1, 1), 0);
    }
}

TEST(BcfWetting, OnePassRewetsOnlyTheAdjacentCell) {
    for (const bool wet_on_left : {true, false}) {
        SCOPED_TRACE(wet_on_left ? "wet cell on the left" : "wet cell on the right");
        WetRow w(3, "0 -1 1 0.5 1 0");
        const int wet = wet_on_left ? 1 : 3, near = 2, far = wet_on_left ? 3 : 1;
        w.dry(near);
        w.dry(far);
        w.m.h(wet, 1, 1) = 9.0;
        for (int J = 1; J <= 3; ++J) w.m.h(J, 1, 2) = -5.0;
        w.pass(1);
        EXPECT_EQ(w.m.IBOUND(near, 1, 1), 1);
        EXPECT_EQ(w.m.IBOUND(far, 1, 1), 0);
        EXPECT_EQ(w.m.h(near, 1, 1), 4.5);
        w.pass(2);
        EXPECT_EQ(w.m.IBOUND(far, 1, 1), 1);
    }
}

TEST(BcfWetting, DryingThicknessAndTheConversionList) {
    // Six cells dry in one pass: one heading, a line of five written at once,
    // a line with the sixth at the end.
    WetRow w(7, "0 -99 1 0.5 1 0", 3);
    for (int J = 1; J <= 6; ++J) w.m.h(J, 1, 1) = J == 3 ? 0.0 : -1.0;  // thickness exactly 0 dries
    w.m.h(7, 1, 1) = 12.0;                                              // above the top: full thickness
    w.pass(4);
    for (int J = 1; J <= 6; ++J) {
        EXPECT_EQ(w.m.IBOUND(J, 1, 1), 0);
        EXPECT_EQ(w.m.h(J, 1, 1), -99.0);
        EXPECT_EQ(w.m.sim.CV()[J - 1], 0.0f);
    }
    EXPECT_EQ(w.m.IBOUND(7, 1, 1), 1);
    EXPECT_EQ(w.m.sim.CC()[6], 10.0f);  // in the last row CC keeps the transmissivity
    EXPECT_NE(w.m.listing().find(" \n CELL CONVERSIONS FOR ITER.=  4  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n"
                                 "    DRY(  1,  1)   DRY(  1,  2)   DRY(  1,  3)   DRY(  1,  4)   DRY(  1,  5)   \n"
                                 "    DRY(  1,  6)   \n"),
              std::string::npos);
    // Without wetting dry cells stay dry and nothing carries 30000.
    WetRow n(2, "0 -1 0 0 0 0");
    n.dry(1);
    n.m.h(1, 1, 2) = 9.0;
    n.pass(1);
    EXPECT_EQ(n.m.IBOUND(1, 1, 1), 0);
}

TEST(BcfWetting, FatalConditions) {
    {
        WetRow w(2, "0 -1 0 0 0 0");
        w.m.IBOUND(2, 1, 1) = -1;
        w.m.h(2, 1, 1) = -1.0;
        EXPECT_EQ(expect_stop([&] { w.pass(2); }), "");
        EXPECT_NE(w.m.listing().find(
                      " \n CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED\n"
                      " LAYER= 1   ROW=  1   COLUMN=  2   ITERATION=  2   TIME STEP=  1   STRESS PERIOD=  1\n"),
                  std::string::npos);
        // The pending entry was not written.
        EXPECT_EQ(w.m.listing().find("DRY(  1,  2)"), std::string::npos);
    }
    {
        WetRow w(2, "0 -1 0 0 0 0", 3);
        w.m.top(2, 1, 1) = -1.0f;
        EXPECT_EQ(expect_stop([&] { w.pass(1); }), "");
        EXPECT_NE(w.m.listing().find(" Negative cell thickness at (Layer,row,col)   1,   1,   2\n"), std::string::npos);
    }
}

TEST(BcfWetting, StartOfStepPutsDryWettableCellsAtTheirBottom) {
    FlowModel m(2, 1, 2, {Period{1, 1, 1, 0}, Period{1, 1, 1, 1}});
    m.bcf("0 -1 1 0.5 1 0", {3, 0});
    m.fill(m.wetdry(1), 1.0f);
    m.wetdry(1)[1] = 0.0f;
    m.IBOUND(1, 1, 1) = m.IBOUND(2, 1, 1) = 0;
    for (const int per : {1, 2}) {
        m.sim.PERNUM = per;
        m.sim.HPREV()[0] = m.sim.HPREV()[1] = 5.0f;
        GWF1BCF6AD(m.sim);
        EXPECT_EQ(m.sim.HPREV()[0], per == 1 ? -1.0f : 5.0f);
        EXPECT_EQ(m.sim.HPREV()[1], 5.0f);
    }
}

// --- storage and the vertical-flow correction --------------------------------------------

TEST(BcfFormulate, StorageSwitchesAtTheTopAndTheCorrectionBelowIt) {
    // One column: layer 1 type 0 over layer 2 type 2 (top 0).
    FlowModel m(1, 1, 2, {Period{2, 1, 1, 0}});
    m.bcf("0 -1 0 0 0 0", {0, 2});
    m.fill(m.tran(1), 1.0f);
    m.fill(m.tran(2), 1.0f);
    m.fill(m.vcont(1), 0.5f);
    m.fill(m.sf1(1), 3.0f);
    m.fill(m.sf1(2), 2.0f);
    m.fill(m.sf2(1), 8.0f);
    m.top(1, 1, 2) = 0.0f;
    m.bot(1, 1, 2) = -10.0f;
    m.start_heads([](int, int, int) { return 0.0; });
    m.prepare();
    m.sim.PERNUM = 1;
    GWF1BAS6ST(m.sim);
    struct Case {
        float hprev;
        double h;
        float hcof2, rhs2, rhs1;
    };
    // TLED = 0.5: RHO1 = 1, RHO2 = 4 in layer 2; 1.5 in layer 1 (h1 = 0).
    for (const Case c : {Case{1.0f, 2.0, -1.0f, -1.0f, 0.0f}, Case{1.0f, 0.0, -4.0f, -1.0f, 0.0f},
                         Case{-1.0f, -2.0, -4.0f, 4.0f + 1.0f, -1.0f}, Case{0.0f, 0.5, -1.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.hprev) + " -> " + std::to_string(c.h));
        m.sim.HPREV()[0] = 0.0f;
        m.sim.HPREV()[1] = c.hprev;
        m.h(1, 1, 1) = 0.0;
        m.h(1, 1, 2) = c.h;
        m.formulate();
        EXPECT_EQ(m.sim.HEADCOEF()[0], -1.5f);
        EXPECT_EQ(m.sim.HEADCOEF()[1], c.hcof2);
        EXPECT_EQ(m.sim.RIGHTSIDE()[1], c.rhs2);
        EXPECT_EQ(m.sim.RIGHTSIDE()[0], c.rhs1);
    }
}

TEST(BcfFormulate, TransientStepOfZeroLengthStops) {
    FlowModel m(1, 1, 1, {Period{0.0f, 1, 1, 0}});
    m.bcf("0 -1 0 0 0 0", {0});
    m.fill(m.tran(1), 1.0f);
    m.fill(m.sf1(1), 1.0f);
    m.start_heads([](int, int, int) { return 1.0; });
    m.prepare();
    m.sim.PERNUM = 1;
    GWF1BAS6ST(m.sim);
    m.sim.STEPNUM = 1;
    GWF1BAS6AD(m.sim);
    const std::string message = expect_stop([&] { m.formulate(); });
    EXPECT_EQ(message,
              "TIME STEP 1 OF TRANSIENT STRESS PERIOD 1 HAS THE LENGTH 0: STORAGE NEEDS A POSITIVE STEP "
              "LENGTH -- STOP EXECUTION (GWF1BCF6FM)");
}

// --- budget terms ---------------------------------------------------------------------------

TEST(BcfBudget, SteadyPeriodsAndConstantHeadTerms) {
    // 3 x 1 x 1: two constant-head cells and one active cell, CHTOCH on.
    FlowModel m(3, 1, 1, {Period{1, 1, 1, 0}, Period{1, 1, 1, 1}});
    m.bas("FREE CHTOCH");
    m.bcf("-1 0 0 0 0 0", {0});
    m.fill(m.tran(1), 2.0f);
    m.fill(m.sf1(1), 1.0f);
    m.IBOUND(1, 1, 1) = m.IBOUND(2, 1, 1) = -1;
    m.start_heads([](int J, int, int) { return J == 1 ? 3.0 : J == 2 ? 2.0 : 0.0; });
    m.prepare();
    m.sim.ICBCFL = 1;
    m.run();
    // Constant-head cell 2 gives 2 x (2 - h3) to cell 3 and takes 2 x 1 from
    // cell 1; only the first enters the totals.
    const double h3 = m.h(3, 1, 1);
    const std::string list = m.listing();
    EXPECT_NE(
        list.find(" \n    CONSTANT HEAD   PERIOD  1   STEP  1\n LAYER  1   ROW   1   COL   1   RATE    2.00000    \n"
                  " LAYER  1   ROW   1   COL   2   RATE"),
        std::string::npos);
    EXPECT_NEAR(m.sim.BUDVAL[2][2], 2.0 * (2.0 - h3), 1e-5);
    EXPECT_EQ(m.sim.BUDVAL[2][3], 0.0f);
    // The steady second period: storage rates 0, cumulative volume kept.
    EXPECT_EQ(m.sim.BUDNAM[1], "         STORAGE");
    EXPECT_EQ(m.sim.BUDVAL[1][2], 0.0f);
    EXPECT_EQ(m.sim.BUDVAL[1][3], 0.0f);
    EXPECT_GT(m.sim.BUDVAL[1][1], 0.0f);

    // No constant-head cells: zero rates and, in print mode, not even a heading.
    FlowModel n(2, 1, 1, {Period{1, 1, 1, 0}});
    n.bcf("-1 0 0 0 0 0", {0});
    n.fill(n.tran(1), 2.0f);
    n.fill(n.sf1(1), 1.0f);
    n.start_heads([](int, int, int) { return 1.0; });
    n.prepare();
    n.sim.ICBCFL = 1;
    n.run();
    EXPECT_EQ(n.sim.BUDVAL[2][2], 0.0f);
    EXPECT_EQ(n.listing().find("CONSTANT HEAD   PERIOD"), std::string::npos);
}

// Below the top of a cell of a convertible layer, the flow between it and
// the cell above takes the top in place of its head: in the constant-head
// term of either cell of the pair and in the lower-face flow.
TEST(BcfBudget, VerticalFlowsOfAPartlySaturatedLowerCellUseItsTop) {
    struct Case {
        int ib1, ib2;  // IBOUND of the upper and the lower cell
        double h2;     // head of the lower cell (its top is -1)
        float rate_in, rate_out, lower_face;
    };
    // Upper head 5, CV 0.25.
    const Case cases[] = {
        {1, -1, -1.5, 0.0f, 1.5f, 1.5f},      // constant head below its top, under an active cell
        {-1, 1, -1.5, 1.5f, 0.0f, 1.5f},      // active cell below its top, under a constant head
        {-1, 1, -0.5, 1.375f, 0.0f, 1.375f},  // above its top: its head counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ib1) + "/" + std::to_string(c.ib2) + " at " + std::to_string(c.h2));
        FlowModel m(1, 1, 2);
        ASSERT_TRUE(m.sim.io.open(40, m.box.path("cbc.bin"), FileStatus::Replace, FileForm::Binary).ok);
        m.bcf("40 -1 0 0 0 0", {0, 2});
        m.fill(m.tran(1), 1.0f);
        m.fill(m.tran(2), 1.0f);
        m.fill(m.vcont(1), 0.25f);
        m.start_heads([](int, int, int) { return 0.0; });
        m.prepare();
        m.IBOUND(1, 1, 1) = c.ib1;
        m.IBOUND(1, 1, 2) = c.ib2;
        m.h(1, 1, 1) = 5.0;
        m.h(1, 1, 2) = c.h2;
        m.sim.ICBCFL = 1;
        m.sim.NBUDTERM = 1;
        SGWF1BCF6F(m.sim);
        EXPECT_EQ(m.sim.BUDVAL[1][2], c.rate_in);
        EXPECT_EQ(m.sim.BUDVAL[1][3], c.rate_out);
        SGWF1BCF6B(m.sim, 3);
        EXPECT_EQ(m.sim.BUFF()[0], c.lower_face);
    }
}

namespace {

// A record of the cell-by-cell file: label, dimensions and values by cell.
struct CbcRecord {
    int step = 0, period = 0;
    std::string label;
    int numcol = 0, numrow = 0, numlay = 0, method = 0;
    std::map<int, float> values;  // 1-based cell number
};

std::vector<CbcRecord> read_cbc(const std::string& path) {
    vtest::ByteReader r = vtest::ByteReader::from_file(path);
    std::vector<CbcRecord> out;
    while (!r.at_end()) {
        CbcRecord c;
        c.step = r.i32();
        c.period = r.i32();
        c.label = r.text(16);
        c.numcol = r.i32();
        c.numrow = r.i32();
        c.numlay = r.i32();
        const int ncell = c.numcol * c.numrow * std::abs(c.numlay);
        if (c.numlay < 0) {
            c.method = r.i32();
            r.f32();
            r.f32();
            r.f32();
        }
        if (c.method == 2) {
            const int n = r.i32();
            for (int i = 0; i < n; ++i) {
                const int cell = r.i32();
                c.values[cell] = r.f32();
            }
        } else {
            for (int cell = 1; cell <= ncell; ++cell) c.values[cell] = r.f32();
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

// The cell-by-cell file, read back by the reader above, balances in every
// cell: storage + the face flows into the cell + the well = 0.
TEST(BcfBudget, CellByCellRecordsBalanceEveryCell) {
    for (const int form : {1, 2}) {
        SCOPED_TRACE(form == 1 ? "full records" : "compact records");
        const int NC = 4, NR = 3, NL = 2;
        FlowModel m(NC, NR, NL, {Period{5, 2, 1.5f, 0}});
        ASSERT_TRUE(m.sim.io.open(40, m.box.path("cbc.bin"), FileStatus::Replace, FileForm::Binary).ok);
        m.wells.push_back({3, 2, 2, -4.0f});
        m.bcf("40 -1 0 0 0 0", {0, 2});
        m.fill(m.tran(1), 5.0f);
        m.fill(m.tran(2), 3.0f);
        m.fill(m.vcont(1), 0.2f);
        m.fill(m.sf1(1), 0.01f);
        m.fill(m.sf1(2), 0.001f);
        m.fill(m.sf2(1), 0.1f);
        for (int I = 1; I <= NR; ++I)
            for (int J = 1; J <= NC; ++J) {
                m.top(J, I, 2) = 0.0f;
                m.bot(J, I, 2) = -10.0f;
            }
        m.IBOUND(1, 1, 1) = -1;
        m.IBOUND(4, 3, 2) = 0;
        m.start_heads([](int J, int, int K) { return K == 1 ? 1.0 + 0.1 * J : 0.5; });
        m.prepare();
        m.sim.ICBCFL = form;
        m.run();
        m.sim.io.flush_all();

        const std::vector<CbcRecord> recs = read_cbc(m.box.path("cbc.bin"));
        ASSERT_EQ(recs.size(), 10u);  // 5 terms in each of 2 steps
        const char* labels[5] = {"         STORAGE", "   CONSTANT HEAD", "FLOW RIGHT FACE ", "FLOW FRONT FACE ",
                                 "FLOW LOWER FACE "};
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(recs[i].label, labels[i % 5]);
            EXPECT_EQ(recs[i].step, i / 5 + 1);
            EXPECT_EQ(recs[i].numlay, form == 1 ? NL : -NL);
        }
        EXPECT_EQ(recs[1].method, form == 1 ? 0 : 2);
        EXPECT_EQ(recs[6].values.size(), form == 1 ? 24u : 1u);
        const auto& S = recs[5].values;
        const auto& R = recs[7].values;
        const auto& F = recs[8].values;
        const auto& L = recs[9].values;
        auto at = [](const std::map<int, float>& v, int cell) {
            const auto it = v.find(cell);
            return it == v.end() ? 0.0 : static_cast<double>(it->second);
        };
        double scale = 0.0;
        for (int K = 1; K <= NL; ++K)
            for (int I = 1; I <= NR; ++I)
                for (int J = 1; J <= NC; ++J) {
                    if (m.IBOUND(J, I, K) <= 0) continue;
                    const int n = static_cast<int>(m.idx(J, I, K)) + 1;
                    double net = at(S, n) - at(R, n) - at(F, n) - at(L, n);
                    if (J > 1) net += at(R, n - 1);
                    if (I > 1) net += at(F, n - NC);
                    if (K > 1) net += at(L, n - NC * NR);
                    if (J == 3 && I == 2 && K == 2) net -= 4.0;
                    EXPECT_NEAR(net, 0.0, 2e-5) << "cell " << J << "," << I << "," << K;
                    scale = std::max(scale, std::fabs(at(S, n)));
                }
        EXPECT_GT(scale, 0.01);
        // The constant-head cell's entry is its rate, the negative of what
        // its neighbours receive.
        EXPECT_NEAR(at(recs[6].values, 1), at(R, 1) + at(F, 1) + at(L, 1), 1e-5);
    }
}

TEST(BcfBudget, NoFaceRecordsAlongAMissingDirection) {
    FlowModel m(3, 1, 1);
    ASSERT_TRUE(m.sim.io.open(40, m.box.path("cbc.bin"), FileStatus::Replace, FileForm::Binary).ok);
    m.bcf("40 -1 0 0 0 0", {0});
    m.fill(m.tran(1), 1.0f);
    m.IBOUND(1, 1, 1) = -1;
    m.start_heads([](int J, int, int) { return J == 1 ? 1.0 : 0.0; });
    m.prepare();
    m.sim.ICBCFL = 1;
    m.run();
    m.sim.io.flush_all();
    const std::vector<CbcRecord> recs = read_cbc(m.box.path("cbc.bin"));
    // Steady: no storage record; one row and one layer: right faces only.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].label, "   CONSTANT HEAD");
    EXPECT_EQ(recs[1].label, "FLOW RIGHT FACE ");
    EXPECT_EQ(recs[1].values.at(3), 0.0f);
}

// --- the read-and-prepare phase through the array readers -----------------------------------

namespace {

std::string constant(float v) { return "CONSTANT " + fmt::sprint("(1P,G14.6)", v) + "\n"; }

}  // namespace

TEST(BcfRead, ArraysInTheirOrderAndTheirSigns) {
    // 2 x 1 x 2, transient: layer 1 type 3 (wetting), layer 2 type 2.
    FlowModel m(2, 1, 2, {Period{1, 1, 1, 0}});
    m.bas("FREE");
    const std::string arrays = constant(1.0f) +  // anisotropy
                               constant(1e-3f) + constant(4.0f) + constant(0.1f) + constant(0.2f) + constant(-1.0f) +
                               constant(2e-3f) + constant(50.0f) + constant(0.3f);
    m.box.write("bcf.txt", "0 -9 1 0.5 2 0\n3 2\n" + arrays);
    m.sim.TYPEUNIT[slot::BCF6] = 13;
    ASSERT_TRUE(m.sim.io.open(13, m.box.path("bcf.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    GWF1BCF6ALP(m.sim);
    m.sim.RX.allocate(m.sim.RX.used());
    m.start_heads([](int, int, int) { return 5.0; });
    GWF1BCF6RPP(m.sim);
    EXPECT_EQ(m.hy(1)[1], 4.0f);
    EXPECT_EQ(m.sim.CV()[0], 0.1f);  // leakance x 1 x 1
    EXPECT_EQ(m.sf2(1)[0], 0.2f);
    EXPECT_EQ(m.wetdry(1)[0], -1.0f);
    EXPECT_EQ(m.sf1(2)[0], 2e-3f);
    EXPECT_EQ(m.sf2(2)[0], 0.3f);
    EXPECT_FLOAT_EQ(m.sim.CR()[2], 50.0f);  // harmonic mean of 50 and 50 over a unit cell

    // A negative hydraulic conductivity at an active cell stops the run; an
    // inactive cell may hold any value.
    for (const bool active : {true, false}) {
        FlowModel n(2, 1, 1);
        n.bas("FREE");
        n.box.write("bcf.txt", "0 -9 0 0 0 0\n1\n" + constant(1.0f) + "INTERNAL 1.0 (FREE) 0\n3.0 -999.0\n");
        n.sim.TYPEUNIT[slot::BCF6] = 13;
        ASSERT_TRUE(
            n.sim.io.open(13, n.box.path("bcf.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        GWF1BCF6ALP(n.sim);
        n.sim.RX.allocate(n.sim.RX.used());
        if (!active) n.IBOUND(2, 1, 1) = 0;
        n.start_heads([](int, int, int) { return 5.0; });
        if (active) {
            EXPECT_EQ(expect_stop([&] { GWF1BCF6RPP(n.sim); }),
                      "NEGATIVE HYD. COND. ALONG ROWS AT (LAYER,ROW,COL) (1,1,2): -999.00 IN THE BCF6 FILE ON UNIT 13 "
                      "-- STOP EXECUTION (GWF1BCF6RPP)");
        } else {
            EXPECT_NO_THROW(GWF1BCF6RPP(n.sim));
        }
    }
}

TEST(Bas6Read, BoundaryArrayHeadOfInactiveCellsAndStartingHeads) {
    struct Case {
        std::string options, file;
        int numrow;
    };
    const Case cases[] = {
        {"", "CONSTANT 1\nINTERNAL 1 (FREE) 0\n1 0\n  -999.0   trailing\nCONSTANT 7.5\nINTERNAL 1.0 (FREE) 0\n1 2\n",
         1},
        {"FREE",
         "INTERNAL 1 (FREE) 0\n1 1\nINTERNAL 1 (FREE) 0\n1 0\n-999.0\nCONSTANT 7.5\nINTERNAL 1.0 (FREE) 0\n1 2\n", 1},
        {"XSECTION", "INTERNAL 1 (FREE) 0\n1 1\n1 0\n  -999.0\nINTERNAL 1.0 (FREE) 0\n7.5 7.5\n1 2\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        FlowModel m(2, c.numrow, 2);
        m.bas(c.options);
        m.sim.io.close(12);
        m.box.write("bas.txt", c.options + "\n" + c.file);
        ASSERT_TRUE(
            m.sim.io.open(12, m.box.path("bas.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        std::string line;
        m.sim.io.read_line(12, line);
        m.sim.IR.allocate(m.sim.IR.used());
        GWF1BAS6RPP(m.sim);
        EXPECT_EQ(m.sim.HEADINACT, -999.0f);
        EXPECT_EQ(m.IBOUND(2, 1, 2), 0);
        EXPECT_EQ(m.h(2, 1, 2), -999.0);
        EXPECT_EQ(m.sim.STRT()[3], 2.0f);  // STRT keeps the value read
        EXPECT_EQ(m.h(1, 1, 2), 1.0);
        EXPECT_EQ(m.h(2, 1, 1), 7.5);
        EXPECT_EQ(m.sim.bas.ISTEPALL, 0);
        EXPECT_NE(m.listing().find(" AQUIFER HEAD WILL BE SET TO -999.00     AT ALL NO-FLOW NODES (IBOUND=0).\n"),
                  std::string::npos);
    }
}
