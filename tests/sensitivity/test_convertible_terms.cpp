// The convertible-layer and storage terms of layer-property flow on a grid
// of 2 x 2 cells in two layers, against the formulas the terms stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flow/gwf1lpf1.hpp"
#include "sensitivity/sen1lpf1_un.hpp"

using namespace vld;

namespace {

// Layer 1 from 10 down to 0, layer 2 from 0 down to -10; 2 x 2 cells of
// 10 x 20 (DELR x DELC); convertible layers unless said.
struct Cells {
    static constexpr int NC = 2, NR = 2, NL = 2, N = 8;
    LayerInts BOTIDX, CBDFLAG, LAYTYP, LAYAVG, LAYVKA, LAYWET;
    LayerReals CHANI;
    std::vector<float> DELR{10.0f, 10.0f}, DELC{20.0f, 20.0f};
    std::vector<float> BOTELEV{10, 10, 10, 10, 0, 0, 0, 0, -10, -10, -10, -10};
    std::vector<std::int32_t> IBOUND = std::vector<std::int32_t>(N, 1);
    std::vector<double> HNEW = std::vector<double>(N, 20.0), HSENS = std::vector<double>(N, 0.0);
    std::vector<float> HPREV = std::vector<float>(N, 20.0f), HSENSOLD = std::vector<float>(N, 0.0f);
    std::vector<float> CR = std::vector<float>(N, 0.0f), CC = CR, CV = CR, HK = std::vector<float>(N, 1.0f);
    std::vector<float> VKA = std::vector<float>(N, 0.5f), HANI = std::vector<float>(N, 1.0f);
    std::vector<float> STOPRIM = std::vector<float>(N, 3.0f), STOSEC = std::vector<float>(N, 50.0f);
    std::vector<float> RIGHTSIDE = std::vector<float>(N, 0.0f);
    Cells() {
        BOTIDX[1] = 1;
        BOTIDX[2] = 2;
        for (int k = 1; k <= 2; ++k) {
            LAYTYP[k] = k;  // convertible, planes 1 and 2 of STOSEC
            CHANI[k] = 1.0f;
        }
    }
    LpfTables tables() const { return LpfTables{BOTIDX, CBDFLAG, LAYTYP, LAYAVG, CHANI, LAYVKA, LAYWET}; }
    void run(int ITERNUM, int SSFLAG, float DELT = 2.0f) {
        const LpfTables T = tables();
        SEN1LPF1UN(SSFLAG, DELT, NC, NR, NL, HSENSOLD.data(), HNEW.data(), HSENS.data(), DELR.data(), DELC.data(),
                   IBOUND.data(), RIGHTSIDE.data(), STOPRIM.data(), CR.data(), CC.data(), ITERNUM, STOSEC.data(),
                   HK.data(), BOTELEV.data(), 2, HPREV.data(), CV.data(), HANI.data(), VKA.data(), T);
    }
};

}  // namespace

TEST(ConvertibleTerms, FirstIterationHasOnlyTheStorageOfThePreviousStepAtEveryCell) {
    Cells c;
    c.HSENSOLD = {1, 1, 1, 1, 2, 2, 2, 2};
    c.HPREV[0] = 5.0f;   // below the top of layer 1: secondary capacity, though the head is now above
    c.HPREV[1] = 10.0f;  // at the top: secondary too, as the flow formulation switches there
    c.IBOUND[3] = 0;     // inactive cells get the term too
    c.HNEW[1] = 5.0;     // a head below the top: no thickness term in the first iteration
    c.CR.assign(Cells::N, 1.0f);
    c.HSENS.assign(Cells::N, 1.0);
    c.run(1, 0);
    EXPECT_EQ(c.RIGHTSIDE, (std::vector<float>{-25.0f, -25.0f, -1.5f, -1.5f, -3.0f, -3.0f, -3.0f, -3.0f}));

    // In a steady period the first iteration adds nothing.
    c.RIGHTSIDE.assign(Cells::N, 0.0f);
    c.run(1, 1);
    EXPECT_EQ(c.RIGHTSIDE, std::vector<float>(Cells::N, 0.0f));
}

TEST(ConvertibleTerms, ThicknessTermsOfTheFacesOfAPartlySaturatedCell) {
    // Layer 1: cell 1 at 5 (below its top, thickness 5), the others above.
    Cells c;
    c.HNEW = {5.0, 20.0, 20.0, 20.0, 30.0, 30.0, 30.0, 30.0};
    c.HSENS = {2.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    c.CR = {4.0f, 0, 4.0f, 0, 0, 0, 0, 0};
    c.CC = {3.0f, 3.0f, 0, 0, 0, 0, 0, 0};
    c.CV = {2.0f, 2.0f, 2.0f, 2.0f, 0, 0, 0, 0};
    c.run(2, 1);
    // Along the row: dCR/dZ1 = CR^2 DELR / (2 DELC HK Z^2) = 16 x 10 / (40 x 25).
    const double dcr = 16.0 * 10.0 / (2.0 * 20.0 * 25.0) * 2.0;
    // Along the column: CC^2 DELC / (2 ANI DELR HK Z^2).
    const double dcc = 9.0 * 20.0 / (2.0 * 10.0 * 25.0) * 2.0;
    // Vertically: -CV^2 / (2 VK DELR DELC).
    const double dcv = -4.0 / (2.0 * 0.5 * 200.0) * 2.0;
    EXPECT_NEAR(c.RIGHTSIDE[0], -(15.0 * dcr + 15.0 * dcc + 25.0 * dcv), 1e-5);
    EXPECT_NEAR(c.RIGHTSIDE[1], 15.0 * dcr, 1e-5);
    EXPECT_NEAR(c.RIGHTSIDE[2], 15.0 * dcc, 1e-5);
    EXPECT_FLOAT_EQ(c.RIGHTSIDE[3], 0.0f);  // both heads above their tops: no term
    EXPECT_NEAR(c.RIGHTSIDE[4], 25.0 * dcv, 1e-5);

    // Twice the anisotropy halves the column term and leaves the row term.
    Cells d = c;
    d.RIGHTSIDE.assign(Cells::N, 0.0f);
    d.CHANI[1] = 2.0f;
    d.run(2, 1);
    EXPECT_NEAR(d.RIGHTSIDE[1], c.RIGHTSIDE[1], 1e-6);
    EXPECT_NEAR(d.RIGHTSIDE[2], c.RIGHTSIDE[2] / 2.0f, 1e-6);
}

TEST(ConvertibleTerms, FlowIntoAPartlySaturatedCellBelowTakesItsTop) {
    // Cell 5 of layer 2 has its head at -2, below its top 0; the cell above
    // (cell 1) is partly saturated at 5.
    Cells c;
    c.HNEW = {5.0, 20.0, 20.0, 20.0, -2.0, 30.0, 30.0, 30.0};
    c.HSENS = {2.0, 0.0, 0.0, 0.0, 3.0, 0.0, 0.0, 0.0};
    c.CV = {2.0f, 0, 0, 0, 0, 0, 0, 0};
    c.run(2, 1);
    const double dcv = -4.0 / (2.0 * 0.5 * 200.0) * 2.0;
    // The flow is CV (h1 - top): its derivative by CV takes the top, not
    // the head of cell 5; and the inflow does not depend on that head.
    EXPECT_NEAR(c.RIGHTSIDE[0], -(0.0 - 5.0) * dcv + 2.0 * 3.0, 1e-5);
    EXPECT_NEAR(c.RIGHTSIDE[4], -(5.0 - 0.0) * dcv - 2.0 * 3.0, 1e-5);
}

TEST(ConvertibleTerms, ACellWithoutSaturatedThicknessAddsNoTerm) {
    Cells c;
    c.HNEW = {0.0, 5.0, 20.0, 20.0, 30.0, 30.0, 30.0, 30.0};  // cell 1 at its bottom
    c.HSENS.assign(Cells::N, 1.0);
    c.CR = {4.0f, 0, 0, 0, 0, 0, 0, 0};
    c.CV = {2.0f, 0, 0, 0, 0, 0, 0, 0};
    c.run(2, 1);
    for (float v : c.RIGHTSIDE) EXPECT_TRUE(std::isfinite(v));
    // The face still gets the term of cell 2, whose thickness is 5.
    EXPECT_NEAR(c.RIGHTSIDE[1], -(0.0 - 5.0) * (16.0 * 10.0 / (2.0 * 20.0 * 25.0)), 1e-5);
}
