// Multi-node wells: the input grammar into the node table, the cell-to-well
// conductance against its closed form, a well in two layers splitting its
// rate by transmissivity, the head limit, switching off and on, and the
// budget against the node rates.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1mnw1.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int MNW = 22;

// 5 by 5 cells of 10 by 10 in two layers, heads 50.
struct MnwWorld : BoundaryWorld {
    MnwWorld() : BoundaryWorld(5, 5, 2, 10.0f, 10.0f, 2) {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.HNEW()[c] = 50.0;
        for (int I = 1; I <= 5; ++I)
            for (int J = 1; J <= 5; ++J) {
                elevation(0, I, J) = 100.0f;
                elevation(1, I, J) = 60.0f;
                elevation(2, I, J) = 0.0f;
            }
        sim.HCLOSE = 1.0E-4f;
        sim.TSIM = 0.0f;
        for (int K = 1; K <= 2; ++K) sim.LAYHDEP[K] = 0;
    }
    void start(const std::string& text) {
        input(slot::MNW1, MNW, text);
        GWF1MNW1AL(sim);
        allocate_lists();
        allocate_MNWSITE(sim);
    }
    float f(int m, int field) { return mnw(sim.mnw.table(sim), m, field); }
    std::string site(int m) { return std::string(sim.mnw.MNWSITE[static_cast<std::size_t>(m - 1)].trimmed()); }
};

}  // namespace

TEST(Mnw1Input, HeaderItemsAndDefaults) {
    struct Case {
        const char* header;
        int MXWEL2, MNWCB, MNWPRT, MNWITLIM, MNWREFSP;
        float power;
    };
    const Case cases[] = {
        {"7\nnone\n", 7, 0, 0, 9999, 1, 0.0f},
        {"7 0 1 30\nLINEAR\n", 7, 0, 1, 30, 1, 1.0f},
        {"7 0 1 30 REF: 3\nLINEAR: 2\n", 7, 0, 1, 30, 3, 2.0f},
        {"REF 3 7 0 1 30\nlinear\n", 0, 0, 0, 9999, 3, 1.0f},  // REF hides what follows it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        MnwWorld w;
        if (c.MXWEL2 == 0) {
            w.input(slot::MNW1, MNW, std::string(c.header) + "0\n");
            EXPECT_THROW(GWF1MNW1AL(w.sim), StopRun);  // no maximum node count left
            continue;
        }
        w.start(std::string(c.header) + "0\n");
        EXPECT_EQ(w.sim.mnw.MXWEL2, c.MXWEL2);
        EXPECT_EQ(w.sim.mnw.MNWCB, c.MNWCB);
        EXPECT_EQ(w.sim.mnw.MNWPRT, c.MNWPRT);
        EXPECT_EQ(w.sim.mnw.MNWITLIM, c.MNWITLIM);
        EXPECT_EQ(w.sim.mnw.MNWREFSP, c.MNWREFSP);
        EXPECT_EQ(w.sim.mnw.MNWPOWER, c.power);
        EXPECT_EQ(w.sim.mnw.MNWPREFIX.trimmed(), "OUTput_MNW");
        EXPECT_EQ(w.sim.RX.used(), 17 * (c.MXWEL2 + 1) + 50);
    }
    for (const char* bad : {"7\nLINEAR: 4\n0\n", "-1\nx\n0\n", "7\nx\nFILE: o.txt WEL1 97\n0\n",
                            "7\nx\nFILE: o.txt WEL1 12\n0\n", "7\nx\nFILE: WEL1 30\n0\n"}) {
        SCOPED_TRACE(bad);
        MnwWorld w;
        w.input(slot::MNW1, MNW, bad);
        EXPECT_THROW(GWF1MNW1AL(w.sim), StopRun);
    }
}

TEST(Mnw1Input, EntryGrammarIntoTheTable) {
    MnwWorld w;
    w.start(
        "10 0 0\nLINEAR: 2\nPREFIX: run\n"
        "6\n"
        "1 5 5 -100 SITE:wellA\n"                                      // 1 defaults
        "1 1 1 -50 0.5 0.1 2.0 30 45 QCUT: -10 -20 DEFAULT CP: 0.3\n"  // 2 all items
        "1 2 2 -40 -1 0.1 0 5 DD\n"                                    // 3 drawdown limit, cuts by default
        "1 3 3 -30 -1 0.2 %CUT: 10 \n"                                 // 4 percentage cuts
        "2 3 3 -70 -1 0.2 MN SITE: deep\n"                             // 5 continues 4
        "3 9 9 -5\n");                                                 // rejected
    w.sim.HNEW()[w.cell(1, 1, 1)] = 48.0;                              // reference head of cell (1,1,1) differs
    GWF1MNW1RP(w.sim);
    ASSERT_EQ(w.sim.mnw.NWELL2, 5);
    // 1: a single-node well with every default.
    EXPECT_EQ(w.f(1, 1), 4 * 5 + 5);
    EXPECT_EQ(w.f(1, 2), -100.0f);
    EXPECT_EQ(w.f(1, 4), -1.0f);
    EXPECT_EQ(w.f(1, 5), 0.0f);
    EXPECT_EQ(w.f(1, 6), 0.0f);
    EXPECT_EQ(w.f(1, 7), -1.0E26f);
    EXPECT_EQ(w.f(1, 8), 50.0f);
    EXPECT_EQ(w.f(1, 9), 1.0f);
    EXPECT_EQ(w.f(1, 13), 1.0E-25f);
    EXPECT_EQ(w.site(1), "wellA");
    // 2: every item, rate cuts turned into fractions that become the default.
    EXPECT_EQ(w.f(2, 4), 0.5f);
    EXPECT_EQ(w.f(2, 5), 0.1f);
    EXPECT_EQ(w.f(2, 6), 2.0f);
    EXPECT_EQ(w.f(2, 7), 30.0f);
    EXPECT_EQ(w.f(2, 8), 45.0f);
    EXPECT_FLOAT_EQ(w.f(2, 13), 0.2f);
    EXPECT_FLOAT_EQ(w.f(2, 14), 0.4f);
    EXPECT_FLOAT_EQ(w.f(2, 16), 0.3f);
    EXPECT_EQ(w.site(2), "NO-PRINT");
    // 3: a limit of 5 below the reference head, the default cuts.
    EXPECT_EQ(w.f(3, 5), 0.1f);
    EXPECT_EQ(w.f(3, 7), 45.0f);
    EXPECT_FLOAT_EQ(w.f(3, 13), 0.2f);
    // 4 and 5: one well; desired total on the last node, its index on the first.
    EXPECT_FLOAT_EQ(w.f(4, 13), 0.1f);
    EXPECT_EQ(w.f(4, 7), 5.0f);
    EXPECT_EQ(w.f(4, 8), 1.0E31f);
    EXPECT_EQ(w.f(4, 2), 0.0f);
    EXPECT_EQ(w.f(5, 2), -100.0f);
    EXPECT_EQ(w.f(5, 15), -100.0f);
    EXPECT_EQ(w.f(5, 3), -70.0f);
    EXPECT_EQ(w.f(5, 8), 50.0f);
    EXPECT_EQ(w.site(4), "deep");
    EXPECT_EQ(w.site(5), "deep");
    const std::string list = w.listing();
    EXPECT_NE(list.find("0         1           wells were outside of the model domain."), std::string::npos) << list;

    // ADD appends with MULTI through the cells between; 0 without ADD empties.
    w.input(slot::MNW1, MNW + 1, "2 ADD\n1 1 1 -10 0 0.1\n1 1 4 -20 0 0.1 MULTI\n0\n");
    w.sim.mnw.reader.reset();
    w.sim.PERNUM = 2;
    GWF1MNW1RP(w.sim);
    ASSERT_EQ(w.sim.mnw.NWELL2, 9);
    for (int m = 6; m <= 9; ++m) EXPECT_EQ(w.f(m, 1), static_cast<float>(m - 5));
    EXPECT_EQ(w.f(6, 7), 9.0f);
    EXPECT_EQ(w.f(9, 2), -30.0f);
    EXPECT_EQ(w.f(7, 2) + w.f(8, 2), 0.0f);
    EXPECT_EQ(w.f(7, 5), 0.1f);
    w.sim.PERNUM = 3;
    GWF1MNW1RP(w.sim);
    EXPECT_EQ(w.sim.mnw.NWELL2, 0);
}

TEST(Mnw1Input, StopsNamingTheLine) {
    for (const char* deck : {"1\nx\n2\n1 1 1 -1\n1 2 2 -1\n",                       // more nodes than MXWEL2
                             "4\nx\n2\n1 1 1 -1\n",                                 // the file ends in the list
                             "4\nx\n2\n1 1 1 -1 0 0.1\n1 2 3 -1 0 0.1 MULTI\n"}) {  // steps miss the cell
        SCOPED_TRACE(deck);
        MnwWorld w;
        w.start(deck);
        EXPECT_THROW(GWF1MNW1RP(w.sim), StopRun);
        EXPECT_NE(w.listing().find("MNW1 INPUT"), std::string::npos);
    }
}

// Isotropic square cells of side dx in a layer of transmissivity T:
// re = 0.28 sqrt(2) dx / 2 and C = 2 pi T / ln(re / Rw).
TEST(Mnw1Conductance, ClosedFormsAndFallbacks) {
    const int NUMCOL = 3, NUMROW = 3;
    std::vector<float> delr(NUMCOL, 10.0f), delc(NUMROW, 10.0f), bot(2 * 9), hk(9, 2.0f), hkcol(9, 2.0f), cr(9), cc(9);
    std::vector<double> h(9, 5.0);
    for (int c = 0; c < 9; ++c) {
        bot[c] = 10.0f;
        bot[9 + c] = 0.0f;
    }
    const int hdep[1] = {0}, botidx[1] = {1};
    MnwAquifer A;
    A.DELR = delr.data();
    A.DELC = delc.data();
    A.BOTELEV = bot.data();
    A.HNEW = h.data();
    A.NUMCOL = NUMCOL;
    A.NUMROW = NUMROW;
    A.NUMLAY = 1;
    A.MNWTOL = 1e-4f;
    A.LAYHDEP = hdep;
    A.BOTIDX = botidx;
    A.huf = true;
    A.HK = hk.data();
    A.HKCOL = hkcol.data();
    const double T = 20.0, re = 0.28 * std::sqrt(2.0) * 10.0 / 2.0;
    EXPECT_NEAR(CEL2WEL(A, 5, 0.1f, 0, 0, 0), 2 * std::numbers::pi * T / std::log(re / 0.1), 1e-6 * 200);
    EXPECT_NEAR(CEL2WEL(A, 5, 0.0f, 0, 0, 0), 20.0, 1e-5);  // sqrt(Tx Ty); the phases multiply by 1000
    // LINEAR: the skin and Cp add as resistances.
    A.MNWPOWER = 1.0f;
    EXPECT_NEAR(CEL2WEL(A, 5, 0.1f, 0.5f, 10.0f, 0.25f),
                1.0 / (std::log(re / 0.1) / (2 * std::numbers::pi * T) + 0.5 + 0.25), 1e-6);
    // Anisotropy from the unit-flow arrays: sqrt(Tx Ty) = T sqrt(4).
    hkcol[4] = 8.0f;
    A.MNWPOWER = 0.0f;
    EXPECT_NEAR(CEL2WEL(A, 5, 0.0f, 0, 0, 0), 40.0, 1e-5);

    // Block-centred confined layer: the last column takes TXP from TXM. CR
    // between columns of T = 20: 2 T1 T2 dy / (T1 dx + T2 dx) = 20.
    MnwAquifer B = A;
    B.huf = false;
    B.bcf = true;
    const float bcftrpy[1] = {1.0f};
    const int type[1] = {0};
    B.BCFTRPY = bcftrpy;
    B.BCFTYP = type;
    for (int c = 0; c < 9; ++c) {
        cr[c] = (c % 3 == 2) ? 0.0f : 20.0f;
        cc[c] = c >= 6 ? 0.0f : 20.0f;
    }
    B.CR = cr.data();
    B.CC = cc.data();
    EXPECT_NEAR(CEL2WEL(B, 6, 0.0f, 0, 0, 0), 20.0, 1e-4);  // row 2, column 3
    EXPECT_NEAR(CEL2WEL(B, 9, 0.1f, 0, 0, 0), 2 * std::numbers::pi * T / std::log(re / 0.1), 2e-4);
}

// One well through both layers (T = 40 and 120 with HK 1 and 2 over 40 and
// 60): equal heads, the desired rate split 1:3 by the conductances.
TEST(Mnw1Formulation, TwoLayerWellSplitsByTransmissivity) {
    MnwWorld w;
    w.sim.TYPEUNIT[slot::LPF] = 30;  // transmissivity from HK and the layer thickness
    w.sim.lpf.HK = w.sim.X.reserve(w.sim.NUMCELL);
    w.sim.lpf.CHANI[1] = w.sim.lpf.CHANI[2] = 1.0f;
    w.sim.X.allocate(w.sim.X.used());
    for (int c = 0; c < 25; ++c) w.sim.X.ptr(w.sim.lpf.HK)[c] = 1.0f;
    for (int c = 25; c < 50; ++c) w.sim.X.ptr(w.sim.lpf.HK)[c] = 2.0f;
    w.start("4\nx\n2\n1 3 3 -400 0 0.1\n2 3 3 -400 0 0.1 MN\n");
    GWF1MNW1RP(w.sim);
    w.sim.ITERNUM = 1;
    w.clear_equations();
    GWF1MNW1AD(w.sim);
    GWF1MNW1FM(w.sim);
    const float q1 = w.f(1, 3), q2 = w.f(2, 3);
    EXPECT_NEAR(q1 + q2, -800.0f, 1e-3);
    EXPECT_NEAR(q2 / q1, 3.0, 1e-5);
    EXPECT_FLOAT_EQ(w.rightside(1, 3, 3), -q1);
    EXPECT_FLOAT_EQ(w.rightside(2, 3, 3), -q2);
    // The well head lies below the cells by the rate over the conductances.
    EXPECT_NEAR(w.f(1, 10), 50.0 - 800.0 / (w.f(1, 11) + w.f(2, 11)), 1e-3);

    // Limited by Hlim: the well head is the limit, the rate Hlim SC - SCH.
    w.input(slot::MNW1, MNW + 1, "2\n1 3 3 -4000 0 0.1 0 49.5 50\n2 3 3 -4000 0 0.1 MN\n");
    w.sim.mnw.reader.reset();
    w.sim.PERNUM = 2;
    GWF1MNW1RP(w.sim);
    w.sim.ITERNUM = 2;
    w.clear_equations();
    GWF1MNW1FM(w.sim);
    const float SC = w.f(1, 11) + w.f(2, 11);
    EXPECT_EQ(w.f(2, 10), 49.5f);
    EXPECT_NEAR(w.f(1, 3) + w.f(2, 3), 49.5 * SC - 50.0 * SC, 1e-3 * SC);
    // Iteration 2, even: each node is a head-dependent term toward the well head.
    EXPECT_NEAR(w.headcoef(1, 3, 3), -w.f(1, 11), 1e-6);
    EXPECT_NEAR(w.rightside(2, 3, 3), -w.f(2, 11) * 49.5f, 1e-3);
}

// Every outer iteration's conductances are those of the iteration's heads
// and rates, bit for bit, whether a node's conductance is formed anew (a
// convertible layer; a nonlinear loss) or kept from the iteration before (a
// confined layer without a loss coefficient): the heads fall between the
// iterations, and the rates of the formulation change the losses.
TEST(Mnw1Formulation, ConductancesFollowTheHeadsAndRatesOfEveryIteration) {
    MnwWorld w;
    w.sim.TYPEUNIT[slot::LPF] = 30;
    w.sim.lpf.HK = w.sim.X.reserve(w.sim.NUMCELL);
    w.sim.lpf.CHANI[1] = 1.0f;
    w.sim.lpf.CHANI[2] = 0.5f;
    w.sim.X.allocate(w.sim.X.used());
    for (int c = 0; c < 50; ++c) w.sim.X.ptr(w.sim.lpf.HK)[c] = c < 25 ? 1.0f : 2.0f;
    w.sim.LAYHDEP[1] = 1;  // the upper layer convertible, its heads within it
    for (int c = 0; c < 25; ++c) w.sim.HNEW()[c] = 90.0;
    w.start(
        "6\nLINEAR: 2\n5\n1 3 3 -400 0 0.1 0.5 CP: 0.01\n2 3 3 -400 0 0.1 0.5 MN\n"
        "1 2 2 -100 0 0.1 0.2\n2 4 4 -300 0 0.1 0.3 CP: 0.02\n2 2 4 -50 0 0.1 0.1\n");
    GWF1MNW1RP(w.sim);
    ASSERT_EQ(w.sim.mnw.NWELL2, 5);
    GWF1MNW1AD(w.sim);
    for (int it = 1; it <= 4; ++it) {
        SCOPED_TRACE("iteration " + std::to_string(it));
        for (int c = 0; c < w.sim.NUMCELL; ++c) w.sim.HNEW()[c] -= 0.7;
        std::vector<float> expected;
        const MnwAquifer A = mnw_aquifer(w.sim);
        for (int m = 1; m <= 5; ++m)
            expected.push_back(CEL2WEL(A, IFRL(w.f(m, 1)), w.f(m, 5), w.f(m, 6), w.f(m, 3), w.f(m, 16)));
        w.sim.ITERNUM = it;
        w.clear_equations();
        GWF1MNW1FM(w.sim);
        for (int m = 1; m <= 5; ++m) EXPECT_EQ(w.f(m, 11), expected[static_cast<std::size_t>(m - 1)]) << "node " << m;
    }
}

// Qoff and Qon: a well whose achievable fraction (Hlim - h) C / Qdes falls
// below Qoff is off from the start of the step; above Qon it comes back.
TEST(Mnw1Switching, OffBelowQoffAndOnAboveQon) {
    MnwWorld w;
    w.start("2\nx\n1\n1 3 3 -100 0 -2.0 0 40 50 %CUT: 50 80\n");
    GWF1MNW1RP(w.sim);
    const std::int64_t n = w.cell(1, 3, 3);
    w.sim.HNEW()[n] = 60.0;  // (40 - 60) 2 = -40: 40 % of the desired rate
    GWF1MNW1AD(w.sim);
    EXPECT_EQ(w.f(1, 2), 0.0f);
    EXPECT_EQ(w.f(1, 3), 0.0f);
    w.sim.ITERNUM = 1;
    w.clear_equations();
    GWF1MNW1FM(w.sim);
    EXPECT_EQ(w.rightside(1, 3, 3), 0.0f);
    w.sim.HNEW()[n] = 75.0;  // 70 %: between Qoff and Qon, stays off
    GWF1MNW1AD(w.sim);
    EXPECT_EQ(w.f(1, 2), 0.0f);
    w.sim.HNEW()[n] = 90.0;  // (40 - 90) 2 = -100: on again, at its achievable rate
    GWF1MNW1AD(w.sim);
    EXPECT_EQ(w.f(1, 2), -100.0f);
    EXPECT_EQ(w.f(1, 3), -100.0f);
}

// The budget term is the sum of the node rates; the compact list holds a
// multi-node well's total at its last node.
TEST(Mnw1Budget, TermIsTheSumOfNodeRates) {
    MnwWorld w;
    w.start("3 40\nx\n3\n1 1 1 -30 0 -5\n1 2 2 -10 0 -5\n2 2 2 -20 0 -5 MN\n");
    GWF1MNW1RP(w.sim);
    w.sim.ITERNUM = 1;
    w.clear_equations();
    GWF1MNW1FM(w.sim);
    w.sim.ICBCFL = 2;
    w.sim.NTSTEP[1] = 1;
    GWF1MNW1BD(w.sim);
    EXPECT_EQ(w.label(1), "             MNW");
    EXPECT_NEAR(w.rate_in(1) - w.rate_out(1), -60.0, 1e-3);
    const auto recs = w.records();
    ASSERT_EQ(recs.size(), 1u);
    ASSERT_EQ(recs[0].entries.size(), 3u);
    EXPECT_EQ(recs[0].entries[1].q, 0.0f);
    EXPECT_NEAR(recs[0].entries[2].q, -30.0f, 1e-3);
    EXPECT_EQ(recs[0].entries[2].cell, 25 + 7);
}

// A site of two nodes whose rates sum beyond single precision: its site
// file holds Infinity at its first data line, and the site file is the file
// the run names for it (through the units, as every output).
TEST(Mnw1SiteFiles, AValueThatIsNotAFiniteNumberIsNotedInItsSiteFile) {
    MnwWorld w;
    std::string bynode = "SiteID\n";
    for (int m = 1; m <= 2; ++m)
        bynode +=
            fmt::sprint("(A32,1X,2I8,6(1X,G14.8))", FixedStr<32>("pair"), m, m, 1.0f, 3.0E38f, 50.0f, 50.0f, -1.0f) +
            "\n";
    w.box.write("n.txt", bynode);
    ASSERT_TRUE(w.io.open(32, w.box.path("n.txt"), FileStatus::Old, FileForm::Formatted).ok);
    std::string line;
    while (w.io.read_line(32, line).ok()) continue;  // to the file's end, where the budget phase leaves the unit
    w.sim.mnw.MNWFILES = {0, 32, 0};
    w.sim.mnw.MNWPREFIX = w.box.path("site");
    GWF1MNW1OT(w.sim);
    const NonFiniteNote* note = w.io.first_non_finite();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->file, w.box.path("site.pair.txt"));
    EXPECT_EQ(note->line, 2);
    EXPECT_TRUE(std::isinf(note->value));
    w.io.flush_all();
    EXPECT_NE(w.box.lines("site.pair.txt").at(1).find("Infinity"), std::string::npos);
}
