// Where block-centred and layer-property flow go through the same routines
// with rules of their own: a rewetting threshold that is not a number, and
// the sign of a constant-head rate whose face flows are all -0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "flow/gwf1bcf6.hpp"
#include "flow/gwf1lpf1.hpp"
#include "platform/units.hpp"
#include "support/sandbox.hpp"

using namespace vld;

namespace {

const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Per-layer tables of layer-property flow for confined or convertible
// layers whose bottoms are slices 1, 2, ... of BOTELEV.
struct LpfLayers {
    LayerInts BOTIDX, CBDFLAG, LAYTYP, LAYAVG, LAYVKA, LAYWET;
    LayerReals CHANI;
    explicit LpfLayers(int NUMLAY) {
        for (int K = 1; K <= NUMLAY; ++K) BOTIDX[K] = K;
    }
    LpfTables tables() const { return LpfTables{BOTIDX, CBDFLAG, LAYTYP, LAYAVG, CHANI, LAYVKA, LAYWET}; }
};

// One cell in each of two layers: the upper one, from 10 down to 0, dry
// with wetting threshold WD (which lets only the cell below rewet it unless
// it is positive); the lower one, from 0 down to -10, wet at head 5.
struct DryAboveWet {
    std::vector<double> HNEW{-999.0, 5.0};
    std::vector<std::int32_t> IBOUND{0, 1};
    std::vector<float> BOTELEV{10.0f, 0.0f, -10.0f};
    std::vector<float> WETDRY;
    explicit DryAboveWet(float WD) : WETDRY{WD} {}
};

// The layer pass of block-centred flow over the upper layer as one of type 1;
// returns what it writes to the listing file.
std::string bcf_layer_pass(DryAboveWet& c) {
    constexpr int IULIST = 7;
    vtest::Sandbox box;
    Units io;
    EXPECT_TRUE(io.open(IULIST, box.path("listing.lst"), FileStatus::Replace, FileForm::Formatted).ok);
    std::vector<float> CR(2, 0.0f), CC(2, 0.0f), CV{0.0f}, BCFHY{1.0f}, BCFTRPY{1.0f, 1.0f}, DELR{1.0f}, DELC{1.0f},
        BCFCVWD{0.5f}, BUFF(2, 0.0f);
    const int BOTIDX[2] = {1, 2};
    SGWF1BCF6H(io, c.HNEW.data(), c.IBOUND.data(), CR.data(), CC.data(), CV.data(), BCFHY.data(), BCFTRPY.data(),
               DELR.data(), DELC.data(), c.BOTELEV.data(), 3, BOTIDX, 1, 1, 1, 1, 1, 1, 1, 2, IULIST, c.WETDRY.data(),
               1, BCFCVWD.data(), 1.0f, 1, 0, -999.0f, BUFF.data(), 1, 0);
    io.close(IULIST);
    return box.read("listing.lst");
}

// The rewetting sweep of layer-property flow over the upper layer as a wettable one.
void lpf_rewetting_sweep(DryAboveWet& c) {
    Units io;
    LpfLayers layers(2);
    layers.LAYTYP[1] = 1;
    layers.LAYWET[1] = 1;
    int CONVHDRFLG = 0, CONVCOUNT = 0;
    ConvInts CONVROWS, CONVCOLS;
    ConvLabels CONVLABELS;
    SGWF1LPF1WET(io, c.HNEW.data(), c.IBOUND.data(), c.BOTELEV.data(), 3, 1, 1, 1, 1, 1, 1, 2, 0, c.WETDRY.data(), 1.0f,
                 0, CONVHDRFLG, CONVCOUNT, CONVROWS, CONVCOLS, CONVLABELS, layers.tables());
    EXPECT_EQ(CONVCOUNT, c.IBOUND[0] == REWETTED ? 1 : 0);
}

TEST(FlowSharedRoutines, BothPackagesRewetFromACellBelowAboveTheTurnOnElevation) {
    DryAboveWet bcf(1.0f), lpf(1.0f);
    EXPECT_EQ(bcf_layer_pass(bcf),
              " \n"
              " CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)\n"
              "    WET(  1,  1)   \n");
    lpf_rewetting_sweep(lpf);
    EXPECT_EQ(bcf.IBOUND[0], 1);  // rewetted and active again after the pass
    EXPECT_EQ(bcf.HNEW[0], 5.0);  // from the neighbour's head, IHDWET 0
    EXPECT_EQ(lpf.IBOUND[0], REWETTED);
    EXPECT_EQ(lpf.HNEW[0], 5.0);
}

TEST(FlowSharedRoutines, AThresholdThatIsNotANumberRewetsOnlyInLayerPropertyFlow) {
    // Block-centred flow asks that the neighbour head be at least the
    // turn-on elevation; layer-property flow that it be not below it.
    DryAboveWet bcf(NOT_A_NUMBER), lpf(NOT_A_NUMBER);
    EXPECT_EQ(bcf_layer_pass(bcf), "");
    lpf_rewetting_sweep(lpf);
    EXPECT_EQ(bcf.IBOUND[0], 0);
    EXPECT_EQ(bcf.HNEW[0], -999.0);
    EXPECT_EQ(lpf.IBOUND[0], REWETTED);
    EXPECT_EQ(lpf.HNEW[0], 5.0);
}

// A 3 x 3 x 3 grid of confined layers whose middle cell is a constant head
// at 0 among active cells at 1, every conductance 0: each of its six face
// flows is (0 - 1) x 0 = -0.
struct ZeroFlowsAroundConstantHead {
    static constexpr int N = 27, MIDDLE = 13;
    std::vector<double> HNEW = std::vector<double>(N, 1.0);
    std::vector<std::int32_t> IBOUND = std::vector<std::int32_t>(N, 1);
    std::vector<float> CR = std::vector<float>(N, 0.0f), CC = CR, CV = CR, BUFF = CR;
    std::vector<float> BOTELEV = std::vector<float>(4 * 9, 0.0f);
    BudgetNames BUDNAM;
    BudgetValues BUDVAL;
    int NBUDTERM = 1;
    Units io;
    ZeroFlowsAroundConstantHead() {
        HNEW[MIDDLE] = 0.0;
        IBOUND[MIDDLE] = -1;
        for (int s = 0; s < 4; ++s)
            for (int n = 0; n < 9; ++n) BOTELEV[static_cast<std::size_t>(9 * s + n)] = 30.0f - 10.0f * s;
    }
};

TEST(FlowSharedRoutines, AConstantHeadRateOfNegativeZeroFlowsKeepsItsSignOnlyInBlockCentredFlow) {
    ZeroFlowsAroundConstantHead bcf;
    const int BOTIDX[3] = {1, 2, 3};
    const int BCFTYP[3] = {0, 0, 0};
    SGWF1BCF6F(bcf.io, bcf.BUDNAM, bcf.BUDVAL, bcf.NBUDTERM, bcf.HNEW.data(), bcf.IBOUND.data(), bcf.CR.data(),
               bcf.CC.data(), bcf.CV.data(), 1.0f, 3, 3, 3, 1, 1, 0, bcf.BUFF.data(), 0, 0, 1.0f, 1.0f,
               bcf.BOTELEV.data(), 4, BOTIDX, 0, BCFTYP);
    EXPECT_EQ(bcf.BUFF[ZeroFlowsAroundConstantHead::MIDDLE], 0.0f);
    EXPECT_TRUE(std::signbit(bcf.BUFF[ZeroFlowsAroundConstantHead::MIDDLE]));

    ZeroFlowsAroundConstantHead lpf;
    const LpfLayers layers(3);
    SGWF1LPF1F(lpf.io, lpf.BUDNAM, lpf.BUDVAL, lpf.NBUDTERM, lpf.HNEW.data(), lpf.IBOUND.data(), lpf.CR.data(),
               lpf.CC.data(), lpf.CV.data(), lpf.BOTELEV.data(), 1.0f, 3, 3, 3, 1, 1, 0, lpf.BUFF.data(), 0, 0, 1.0f,
               1.0f, 4, 0, layers.tables());
    EXPECT_EQ(lpf.BUFF[ZeroFlowsAroundConstantHead::MIDDLE], 0.0f);
    EXPECT_FALSE(std::signbit(lpf.BUFF[ZeroFlowsAroundConstantHead::MIDDLE]));
}

}  // namespace
