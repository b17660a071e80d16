// Block-centred flow with soil cells: the soil-type mask on the routines that
// block-centred flow shares with layer-property flow (storage, vertical-flow
// correction, constant-head and face-flow budgets) and on its layer pass.
// A soil cell keeps its full thickness, takes no storage from the flow
// package in convertible layers, and is never taken as partly saturated:
// the flow across its upper face follows its own head in both equations of
// the face and in both budgets, whichever cell is the soil cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "flow/flow_budget.hpp"
#include "flow/flow_formulate.hpp"
#include "flow/gwf1bcf6.hpp"
#include "platform/units.hpp"
#include "support/sandbox.hpp"

using namespace vld;

namespace {

// Two columns of one row; layers 10 high from 10*NL down to 0. Column 1
// holds soil cells, column 2 ordinary ones.
struct TwoColumns {
    int NL;
    std::vector<int> BCFTYP, BOTIDX;
    std::vector<float> BOTELEV, HPREV, STOPRIM, STOSEC, CR, CC, CV, HEADCOEF, RIGHTSIDE, BUFF;
    std::vector<double> HNEW;
    std::vector<std::int32_t> IBOUND, SOILTYP;
    Units io;
    // clang-format off
    explicit TwoColumns(std::vector<int> types)
        : NL(static_cast<int>(types.size())), BCFTYP(types), BOTIDX(types.size()),
          BOTELEV(2 * (types.size() + 1)), HPREV(2 * types.size(), 0.0f), STOPRIM(2 * types.size(), 2.0f),
          STOSEC(2 * types.size(), 0.5f), CR(2 * types.size(), 0.0f), CC(CR), CV(2 * types.size(), 4.0f),
          HEADCOEF(CR), RIGHTSIDE(CR), BUFF(CR), HNEW(2 * types.size(), 0.0), IBOUND(2 * types.size(), 1),
          SOILTYP(2 * types.size(), 0) {
        for (int s = 0; s <= NL; ++s) BOTELEV[2 * s] = BOTELEV[2 * s + 1] = 10.0f * static_cast<float>(NL - s);
        for (int K = 1; K <= NL; ++K) {
            BOTIDX[K - 1] = K;
            SOILTYP[2 * (K - 1)] = 1;
        }
    }
    // clang-format on
    std::size_t at(int J, int K) const { return static_cast<std::size_t>(2 * (K - 1) + (J - 1)); }
    float top(int K) const { return 10.0f * static_cast<float>(NL - K + 1); }
    FlowLayers layers(bool soil = true) const {
        return bcf_layers(BCFTYP.data(), BOTIDX.data(), soil ? SOILTYP.data() : nullptr);
    }
};

}  // namespace

// Storage: in layers of type 0 and 1 soil cells take the ordinary term, in
// layers of type 2 and 3 none; ordinary cells always. Without the mask
// every cell takes its term.
TEST(BcfSoilCells, StorageTerms) {
    TwoColumns g({1, 0, 2, 3});
    for (std::size_t n = 0; n < g.HNEW.size(); ++n) g.HNEW[n] = g.HPREV[n] = 100.0f;  // above every top
    storage_terms(g.HEADCOEF.data(), g.RIGHTSIDE.data(), g.HPREV.data(), g.STOPRIM.data(), g.STOSEC.data(),
                  g.HNEW.data(), g.IBOUND.data(), g.BOTELEV.data(), 0.5f, 2, 1, 4, g.layers());
    for (int K = 1; K <= 4; ++K) {
        const bool convertible = K >= 3;
        EXPECT_EQ(g.HEADCOEF[g.at(1, K)], convertible ? 0.0f : -4.0f) << "soil cell of layer " << K;
        EXPECT_EQ(g.HEADCOEF[g.at(2, K)], -4.0f) << "ordinary cell of layer " << K;
    }
    TwoColumns plain({1, 0, 2, 3});
    for (std::size_t n = 0; n < plain.HNEW.size(); ++n) plain.HNEW[n] = plain.HPREV[n] = 100.0f;
    storage_terms(plain.HEADCOEF.data(), plain.RIGHTSIDE.data(), plain.HPREV.data(), plain.STOPRIM.data(),
                  plain.STOSEC.data(), plain.HNEW.data(), plain.IBOUND.data(), plain.BOTELEV.data(), 0.5f, 2, 1, 4,
                  plain.layers(false));
    for (float h : plain.HEADCOEF) EXPECT_EQ(h, -4.0f);
}

// The vertical-flow correction toward a partly saturated cell of a
// convertible layer is decided by that lower cell's soil type, in both
// equations: below an ordinary cell a soil cell gets none in either; below
// a soil cell an ordinary cell gets both.
TEST(BcfSoilCells, VerticalFlowCorrectionFollowsTheLowerCell) {
    TwoColumns g({0, 2});
    g.SOILTYP = {0, 1, 1, 0};         // column 1: ordinary over soil; column 2: soil over ordinary
    g.HNEW = {15.0, 15.0, 6.0, 6.0};  // the lower heads 4 below their top
    vertical_flow_correction(g.RIGHTSIDE.data(), g.HNEW.data(), g.IBOUND.data(), g.CV.data(), g.BOTELEV.data(), 2, 1, 2,
                             g.layers());
    EXPECT_EQ(g.RIGHTSIDE[g.at(1, 1)], 0.0f);
    EXPECT_EQ(g.RIGHTSIDE[g.at(1, 2)], 0.0f);
    EXPECT_EQ(g.RIGHTSIDE[g.at(2, 1)], -16.0f);  // CV 4 x (top 10 - head 6)
    EXPECT_EQ(g.RIGHTSIDE[g.at(2, 2)], 16.0f);
}

// The budgets see the same flows: the constant-head term and the lower-face
// flows take a partly saturated lower cell at its top unless it is a soil
// cell.
TEST(BcfSoilCells, ConstantHeadAndLowerFaceFlowsFollowTheLowerCell) {
    TwoColumns ch({0, 2});
    ch.IBOUND = {-1, -1, 1, 1};
    ch.SOILTYP = {0, 1, 1, 0};
    ch.HNEW = {15.0, 15.0, 6.0, 6.0};
    BudgetNames BUDNAM;
    BudgetValues BUDVAL;
    int NBUDTERM = 1;
    const ConstantHeadListing listing{"(1X/1X,A,'   PERIOD',I3,'   STEP',I3)", "(1X,I3,I4,I4,1P,G15.6)", -0.0f};
    constant_head_budget(ch.io, BUDNAM, BUDVAL, NBUDTERM, ch.HNEW.data(), ch.IBOUND.data(), ch.CR.data(), ch.CC.data(),
                         ch.CV.data(), ch.BOTELEV.data(), 1.0f, 2, 1, 2, 1, 1, 0, ch.BUFF.data(), 0, 0, 1.0f, 1.0f, 0,
                         ch.layers(), listing);
    EXPECT_EQ(ch.BUFF[ch.at(1, 1)], 4.0f * (15.0f - 6.0f));   // toward the soil cell's head
    EXPECT_EQ(ch.BUFF[ch.at(2, 1)], 4.0f * (15.0f - 10.0f));  // toward the ordinary cell's top
    EXPECT_EQ(BUDVAL[1][2], 56.0f);                           // both into the model

    TwoColumns faces({0, 2});
    faces.SOILTYP = {0, 1, 1, 0};
    faces.HNEW = {15.0, 15.0, 6.0, 6.0};
    face_flows(faces.io, faces.HNEW.data(), faces.IBOUND.data(), faces.CR.data(), faces.CC.data(), faces.CV.data(),
               faces.BOTELEV.data(), 2, 1, 2, 1, 1, 0, faces.BUFF.data(), 0, 0, 1.0f, 1.0f, 1.0f, 3, 1, 0,
               faces.layers());
    EXPECT_EQ(faces.BUFF[faces.at(1, 1)], 36.0f);
    EXPECT_EQ(faces.BUFF[faces.at(2, 1)], 20.0f);
}

// The storage budget of a transient step: soil cells of a type-3 layer hold
// 0 and add nothing, those of a type-0 layer their ordinary storage.
TEST(BcfSoilCells, StorageBudget) {
    TwoColumns g({0, 3});
    g.HPREV = {20.0f, 20.0f, 8.0f, 8.0f};
    g.HNEW = {19.0, 19.0, 7.0, 7.0};
    BudgetNames BUDNAM;
    BudgetValues BUDVAL;
    int NBUDTERM = 1;
    storage_budget(g.io, BUDNAM, BUDVAL, NBUDTERM, g.HNEW.data(), g.IBOUND.data(), g.HPREV.data(), g.STOPRIM.data(),
                   g.BOTELEV.data(), g.STOSEC.data(), 1.0f, 0, 2, 1, 2, 1, 1, 0, 0, g.BUFF.data(), 0, 1.0f, 1.0f,
                   g.layers());
    EXPECT_EQ(g.BUFF[g.at(1, 1)], 2.0f);  // STOPRIM 2 x 1 released
    EXPECT_EQ(g.BUFF[g.at(2, 1)], 2.0f);
    EXPECT_EQ(g.BUFF[g.at(1, 2)], 0.0f);  // soil cell of the type-3 layer
    EXPECT_EQ(g.BUFF[g.at(2, 2)], 0.5f);  // STOSEC 0.5 x 1, head below the top
    EXPECT_EQ(BUDVAL[1][2], 4.5f);
}

// The layer pass: a soil cell takes the full thickness of its cell whatever
// its head, so below its bottom it stays active; the ordinary cell beside it
// dries, is listed "DRY" and takes HEADDRY. In a type-1 layer the thickness
// of a soil cell runs from the top of layer 1 to its bottom.
TEST(BcfSoilCells, LayerPassKeepsSoilCellsWet) {
    for (int type : {3, 1}) {
        SCOPED_TRACE(type);
        TwoColumns g({type});
        g.HNEW = {-5.0, -5.0};  // below the bottom 0
        std::vector<float> BCFHY{2.0f, 2.0f}, BCFTRPY{1.0f}, DELR{1.0f, 1.0f}, DELC{1.0f}, WETDRY{0.0f, 0.0f},
            BCFCVWD{0.0f, 0.0f};
        vtest::Sandbox box;
        constexpr int IULIST = 7;
        ASSERT_TRUE(g.io.open(IULIST, box.path("l.lst"), FileStatus::Replace, FileForm::Formatted).ok);
        g.CC = {123.0f, 456.0f};
        SGWF1BCF6H(g.io, g.HNEW.data(), g.IBOUND.data(), g.CR.data(), g.CC.data(), g.CV.data(), BCFHY.data(),
                   BCFTRPY.data(), DELR.data(), DELC.data(), g.BOTELEV.data(), 1, g.BOTIDX.data(), 1, 1, 1, 1, 1, 2, 1,
                   1, IULIST, WETDRY.data(), 0, BCFCVWD.data(), 1.0f, 1, 0, -888.0f, g.BUFF.data(), type, 0,
                   g.SOILTYP.data());
        g.io.close(IULIST);
        EXPECT_EQ(g.IBOUND[0], 1);
        EXPECT_EQ(g.HNEW[0], -5.0);
        EXPECT_EQ(g.CC[0], 20.0f);  // thickness 10 x BCFHY 2, left for the next column's conductance
        EXPECT_EQ(g.CR[0], 0.0f);   // toward the dried cell
        EXPECT_EQ(g.IBOUND[1], 0);
        EXPECT_EQ(g.HNEW[1], -888.0);
        EXPECT_EQ(box.read("l.lst"),
                  " \n"
                  " CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n"
                  "    DRY(  1,  2)   \n");
    }
}
