// Head and drawdown files read by a reader written from docs/output/heads.md
// alone: one record of a 44-byte header (STEPNUM, PERNUM, TPER, TSIM, a
// 16-character label, NUMCOL, NUMROW, layer number) and NUMCOL x NUMROW reals per layer and
// saved step. The model is one-dimensional flow between two specified-head
// columns of a confined aquifer, whose heads fall linearly from 15 m to
// 11 m; the lower layer's last row is inactive, which leaves that solution
// unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "docs/layer_records.hpp"
#include "support/sandbox.hpp"

namespace {

using dtest::LayerRecord;
using dtest::read_layer_records;

constexpr float HEADINACT = -999.0f;
float linear_head(int col) { return 15.0f - static_cast<float>(col - 1); }  // columns of 100 m, 1 m apart

void write_model(const vtest::Sandbox& s, bool cross_section) {
    const int numrow = cross_section ? 1 : 4;
    std::string dis = "2 " + std::to_string(numrow) +
                      " 5 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                      "CONSTANT 20.0\nCONSTANT 10.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n10.0 2 1.0 TR\n";
    std::string bas = cross_section ? "XSECTION FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-1 1 1 1 -1\n"
                                      "-999.0\nINTERNAL 1.0 (FREE) 0\n15 13 13 13 11\n15 13 13 13 11\n"
                                    : "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n"
                                      "INTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n0 0 0 0 0\n"
                                      "-999.0\n"
                                      "INTERNAL 1.0 (FREE) 0\n15 13 13 13 11\n15 13 13 13 11\n15 13 13 13 11\n"
                                      "15 13 13 13 11\n"
                                      "INTERNAL 1.0 (FREE) 0\n15 13 13 13 11\n15 13 13 13 11\n15 13 13 13 11\n"
                                      "15 13 13 13 11\n";
    s.write("m.dis", dis);
    s.write("m.bas", bas);
    s.write("m.lpf",
            "0 -1.0E30 0\n0 0\n0 0\n1.0 1.0\n0 0\n0 0\n"
            "CONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\n");
    s.write("m.pcg", "50 30 1\n1.0E-6 1.0E-4 1.0 2 1 0 1.0\n");
    s.write("m.oc",
            "HEAD SAVE UNIT 30\nDRAWDOWN SAVE UNIT 31\n"
            "PERIOD 1 STEP 1\n  SAVE HEAD\n  SAVE DRAWDOWN\n"
            "PERIOD 2 STEP 2\n  SAVE HEAD\n  SAVE DRAWDOWN\n");
    s.write("m.nam",
            "LIST 7 m.lst\nDIS 10 m.dis\nBAS6 11 m.bas\nLPF 12 m.lpf\nPCG 13 m.pcg\nOC 14 m.oc\n"
            "DATA(BINARY) 30 m.hds REPLACE\nDATA(BINARY) 31 m.ddn REPLACE\n");
}

// The record header of each save: the step, the period and the times.
struct Save {
    int stepnum, pernum;
    float tper, tsim;
};
constexpr Save SAVES[] = {{1, 1, 1.0f, 1.0f}, {2, 2, 10.0f, 11.0f}};

}  // namespace

TEST(HeadFilesOnThePage, HoldOneRecordPerLayerAndSaveWithTheHeadsTheBoundariesFix) {
    vtest::Sandbox s;
    write_model(s, false);
    ASSERT_EQ(s.run({"m.nam"}).status, 0);

    const std::vector<LayerRecord> heads = read_layer_records(s.path("m.hds"));
    const std::vector<LayerRecord> drawdowns = read_layer_records(s.path("m.ddn"));
    ASSERT_EQ(heads.size(), 4u);  // two layers at two saves
    ASSERT_EQ(drawdowns.size(), 4u);
    EXPECT_EQ(s.read("m.hds").size(), 4u * (44u + 4u * 5u * 4u));
    for (std::size_t n = 0; n < heads.size(); ++n) {
        const Save& save = SAVES[n / 2];
        for (const LayerRecord* r : {&heads[n], &drawdowns[n]}) {
            EXPECT_EQ(r->stepnum, save.stepnum);
            EXPECT_EQ(r->pernum, save.pernum);
            EXPECT_FLOAT_EQ(r->tper, save.tper);
            EXPECT_FLOAT_EQ(r->tsim, save.tsim);
            EXPECT_EQ(r->numcol, 5);
            EXPECT_EQ(r->numrow, 4);
            EXPECT_EQ(r->layer_number, static_cast<int>(n % 2) + 1);
        }
        EXPECT_EQ(heads[n].text, "            HEAD");
        EXPECT_EQ(drawdowns[n].text, "        DRAWDOWN");
        // Linear heads within 1e-4 m (the closure criterion is 1e-6 m); the
        // drawdown is the starting head (15, 13, 13, 13, 11) minus the head;
        // an inactive cell holds the head of inactive cells in both files.
        const int layer = heads[n].layer_number;
        for (int row = 1; row <= 4; ++row)
            for (int col = 1; col <= 5; ++col) {
                if (layer == 2 && row == 4) {
                    EXPECT_EQ(heads[n].at(row, col), HEADINACT);
                    EXPECT_EQ(drawdowns[n].at(row, col), HEADINACT);
                    continue;
                }
                const float start = col == 1 ? 15.0f : col == 5 ? 11.0f : 13.0f;
                EXPECT_NEAR(heads[n].at(row, col), linear_head(col), 1e-4f) << "layer " << layer << " row " << row;
                EXPECT_NEAR(drawdowns[n].at(row, col), start - heads[n].at(row, col), 1e-6f);
            }
    }
}

TEST(HeadFilesOnThePage, ACrossSectionIsOneRecordOfNlayRowsWithLayerMinusOne) {
    vtest::Sandbox s;
    write_model(s, true);
    ASSERT_EQ(s.run({"m.nam"}).status, 0);

    const std::vector<LayerRecord> heads = read_layer_records(s.path("m.hds"));
    ASSERT_EQ(heads.size(), 2u);  // one record per save
    for (std::size_t n = 0; n < heads.size(); ++n) {
        EXPECT_EQ(heads[n].stepnum, SAVES[n].stepnum);
        EXPECT_EQ(heads[n].pernum, SAVES[n].pernum);
        EXPECT_EQ(heads[n].numcol, 5);
        EXPECT_EQ(heads[n].numrow, 2);  // the layers
        EXPECT_EQ(heads[n].layer_number, -1);
        for (int layer = 1; layer <= 2; ++layer)
            for (int col = 1; col <= 5; ++col) EXPECT_NEAR(heads[n].at(layer, col), linear_head(col), 1e-4f);
    }
}
