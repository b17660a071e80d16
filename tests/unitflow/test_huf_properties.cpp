// The property pass: units cut at the layer boundaries give every cell the
// thickness-weighted conductivity of its pieces and every node interval the
// series resistance of the units it crosses; primary storage over a unit's
// full extent; node elimination; the conductances of the faces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "unitflow/huf_model.hpp"

using namespace huftest;

namespace {

// Three units across two layers (20..10, 10..0) of a 3 x 2 grid: U1 from 20
// to 14, U2 from 14 to 6 (in both layers), U3 from 6 to 0; conductivities
// scaled cell by cell by the multiplier M.
std::string three_units(const std::string& extra_params = "", int extra = 0, const std::string& top1 = "20") {
    return "0 -1E30 3 " + std::to_string(6 + extra) + " 0 0\n0 0\n0 0\n" + "U1\nCONSTANT " + top1 + "\nCONSTANT " +
           std::to_string(std::stof(top1) - 14.0f) +
           "\nU2\nCONSTANT 14\nCONSTANT 8\nU3\nCONSTANT 6\nCONSTANT 6\nALL 0.5 0\n"
           "K1 HK 1.0 1\nU1 M ALL\nK2 HK 4.0 1\nU2 M ALL\nK3 HK 9.0 1\nU3 M ALL\n"
           "V1 VK 0.1 1\nU1 NONE ALL\nV2 VK 0.5 1\nU2 NONE ALL\nV3 VK 2.0 1\nU3 NONE ALL\n" +
           extra_params;
}

const std::vector<float> kMult = {1.0f, 2.0f, 0.5f, 3.0f, 1.5f, 0.25f};

}  // namespace

TEST(HufProperties, UnitsAcrossLayersGiveTheParallelConductivityAndTheSeriesResistance) {
    HufModel m(3, 2, {20, 10, 0});
    m.multipliers = {{"M", kMult}};
    m.read(three_units());
    m.property_pass();
    for (int I = 1; I <= 2; ++I) {
        for (int J = 1; J <= 3; ++J) {
            const float f = kMult[static_cast<std::size_t>((I - 1) * 3 + (J - 1))];
            // Layer 1: 6 of U1 and 4 of U2; layer 2: 4 of U2 and 6 of U3.
            EXPECT_NEAR(m.hk(J, I, 1), f * (6 * 1.0 + 4 * 4.0) / 10, 1e-6 * f) << J << "," << I;
            EXPECT_NEAR(m.hk(J, I, 2), f * (4 * 4.0 + 6 * 9.0) / 10, 1e-6 * f);
            EXPECT_NEAR(m.hkcol(J, I, 1), 0.5 * m.hk(J, I, 1), 1e-6 * f);
            // From the node of layer 1 (15) to that of layer 2 (5): 1 of U1,
            // 8 of U2 and 1 of U3 in series.
            EXPECT_NEAR(m.vka(J, I, 1), 1 / 0.1 + 8 / 0.5 + 1 / 2.0, 1e-5);
            EXPECT_NEAR(m.cv(J, I, 1), 1.0 / 26.5, 1e-6 / 26.5);
            EXPECT_EQ(m.vka(J, I, 2), 0.0f);
        }
    }
    // The face conductance of two half-cells in series, each with its own
    // transmissivity (DELR = DELC = 1).
    const double t1 = 10 * m.hk(1, 1, 2), t2 = 10 * m.hk(2, 1, 2);
    EXPECT_NEAR(m.cr(1, 1, 2), 2 * t1 * t2 / (t1 + t2), 1e-6 * t1);
    EXPECT_EQ(m.cr(3, 1, 1), 0.0f);
    EXPECT_EQ(m.cc(1, 2, 1), 0.0f);
}

TEST(HufProperties, HarmonicFaceConductanceOfTheTwoHalfCells) {
    // Transmissivities 10 and 30 along rows, DELR 100 for both columns and
    // DELC 50: 2 x 10 x 30 x 50 / (10 x 100 + 30 x 100) = 7.5.
    HufModel m(2, 1, {10, 0});
    m.allocate_grid();
    m.sim.DELR()[0] = m.sim.DELR()[1] = 100.0f;
    m.sim.DELC()[0] = 50.0f;
    float CR[2] = {0, 0}, CC[2] = {10, 10};
    const float HK[2] = {1.0f, 3.0f}, HKCOL[2] = {1.0f, 3.0f};
    const std::int32_t IBOUND[2] = {1, 1};
    SGWF1HUF2HHARM(CR, CC, HK, IBOUND, m.sim.DELR(), m.sim.DELC(), 1, 2, 1, 1, HKCOL);
    EXPECT_FLOAT_EQ(CR[0], 7.5f);
    EXPECT_EQ(CR[1], 0.0f);
    EXPECT_EQ(CC[0], 0.0f);
}

TEST(HufProperties, PrimaryStorageCoversTheWholeUnitWhileConductanceStopsAtTheModelTop) {
    // U1 reaches 4 above the top of the model (24 against 20): HK and the
    // resistance take the part below 20, storage the whole unit.
    HufModel m(3, 2, {20, 10, 0}, {Period{1.0f, 1, 1.0f, 0}});
    m.multipliers = {{"M", kMult}};
    m.read(three_units("S1 SS 1E-4 3\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\n", 1, "24"));
    m.property_pass();
    EXPECT_NEAR(m.hk(1, 1, 1), (6 * 1.0 + 4 * 4.0) / 10, 1e-6);
    EXPECT_NEAR(m.vka(1, 1, 1), 26.5, 1e-5);
    EXPECT_NEAR(m.stoprim(1, 1, 1), 1e-4 * 14, 1e-10);
    EXPECT_NEAR(m.stoprim(1, 1, 2), 1e-4 * 10, 1e-10);
}

TEST(HufProperties, AThinUnitAndAUnitAboveTheWaterTableAddNothing) {
    // Layer 1 convertible with the head at 12: U1 (20..14) lies above it and
    // is skipped, U2 counts from 12 down; a unit 5E-5 thick adds nothing.
    HufModel m(3, 1, {20, 10, 0});
    m.read(
        "0 -1E30 4 5 0 0\n1 0\n0 0\nU1\nCONSTANT 20\nCONSTANT 6\nU2\nCONSTANT 14\nCONSTANT 8\n"
        "U3\nCONSTANT 6\nCONSTANT 6\nTHIN\nCONSTANT 11\nCONSTANT 5E-5\nALL 0 0\n"
        "K1 HK 1.0 1\nU1 NONE ALL\nK2 HK 4.0 1\nU2 NONE ALL\nK3 HK 9.0 1\nU3 NONE ALL\nKT HK 1E6 1\nTHIN NONE ALL\n"
        "V VK 1.0 4\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\nTHIN NONE ALL\n");
    m.all_heads(12.0);
    m.property_pass();
    EXPECT_NEAR(m.hk(2, 1, 1), 4.0, 1e-6);
    EXPECT_NEAR(m.hk(2, 1, 2), (4 * 4.0 + 6 * 9.0) / 10, 1e-6);
}

TEST(HufProperties, ABottomBetweenTheLoweredNodeBelowAndTheLowerNodeStillClosesTheInterval) {
    // Layers 30..20, 20..10 (convertible, head 12) and 10..0. The node of
    // layer 2 lies at 11, below the lower node of layer 1 (15); unit U1 ends
    // at 13, between the two. Its resistance runs from the node of layer 1
    // (25) to the bottom of layer 1 (20): without it layer 1 would hang on
    // nothing.
    HufModel m(1, 1, {30, 20, 10, 0});
    m.read(
        "0 -1E30 2 4 0 0\n0 1 0\n0 0 0\nU1\nCONSTANT 30\nCONSTANT 17\nU2\nCONSTANT 13\nCONSTANT 13\nALL 0 0\n"
        "K1 HK 1.0 1\nU1 NONE ALL\nK2 HK 1.0 1\nU2 NONE ALL\nV1 VK 0.5 1\nU1 NONE ALL\nV2 VK 2.0 1\nU2 NONE ALL\n");
    m.all_heads(12.0);
    m.head(1, 1, 1) = 25.0;
    m.property_pass();
    EXPECT_NEAR(m.vka(1, 1, 1), 5 / 0.5, 1e-6);
    EXPECT_GT(m.cv(1, 1, 1), 0.0f);
    // Interval 2, from 11 to 5, lies in U2 alone.
    EXPECT_NEAR(m.vka(1, 1, 2), 6 / 2.0, 1e-6);
}

TEST(HufProperties, CellsWithoutThicknessOrConductivityAreTakenOut) {
    // Layer 1 of column 2 has no thickness: the dry check of the pass takes
    // it out first. No unit gives layer 1 of columns 3 and 4 conductivity;
    // at column 3 the unit (10..-10) still joins it to the layer below, at
    // column 4 (5..-15) nothing does.
    HufModel m(4, 1, {20, 10, 0});
    m.allocate_grid();
    m.bot(2, 1, 1) = 20.0f;
    m.read(
        "0 -1E30 1 2 0 0\n0 0\n0 0\nU1\nINTERNAL 1.0 (FREE) -1\n20 20 10 5\nCONSTANT 20\nALL 0 0\n"
        "K1 HK 1.0 1\nU1 NONE ALL\nV1 VK 1.0 1\nU1 NONE ALL\n");
    m.property_pass();
    EXPECT_EQ(m.IBOUND(2, 1, 1), 0);
    EXPECT_EQ(m.head(2, 1, 1), -1e30f);
    EXPECT_EQ(m.IBOUND(3, 1, 1), 1);
    EXPECT_EQ(m.cr(3, 1, 1), 0.0f);
    EXPECT_GT(m.cv(3, 1, 1), 0.0f);
    EXPECT_EQ(m.IBOUND(4, 1, 1), 0);
    EXPECT_EQ(m.head(4, 1, 1), static_cast<double>(888.88f));
    EXPECT_EQ(m.IBOUND(4, 1, 2), 1);
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list,
                         "\n \n CELL CONVERSIONS FOR ITER.=  0  LAYER=  1  STEP=  0  PERIOD=  0   (ROW,COL)\n"
                         "    DRY(  1,  2)   \n"))
        << list;
    EXPECT_TRUE(contains(list,
                         "\n NODE (LAYER,ROW,COL)   1   1   4 ELIMINATED BECAUSE ALL HYDRAULIC CONDUCTIVITIES TO "
                         "NODE ARE 0\n"
                         "\n Nodes are often elminated for the following reasons:\n\n"
                         "1) Hydrogeologic units are not continuous throughout the model domain and gaps are "
                         "present, or\n"
                         "2) The parameters do not define the hydraulic properties for the entire active model "
                         "domain.\n\n"
                         "Check the HGU and parameter definition to make sure there are not problems.\n\n\n"))
        << list;
    EXPECT_EQ(lines_with(list, "ELIMINATED").size(), 1u);
}

TEST(HufProperties, PrintLinesShowEachUnitsOwnValues) {
    HufModel m(3, 2, {20, 10, 0});
    m.multipliers = {{"M", kMult}};
    m.read(three_units("", 0) + "PRINT U2 1 HK VK\n");
    m.property_pass();
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list, "\n\n\n   HYD. COND. ALONG ROWS FOR UNIT U2        \n"));
    EXPECT_TRUE(contains(
        list, "\n\n\n     VERTICAL HYD. COND. FOR UNIT U2        \n \n      VERTICAL HYD. COND. =  0.500000    \n"))
        << list;
}
