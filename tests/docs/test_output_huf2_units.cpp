// The unit head and unit flow files of hydrogeologic-unit flow, read by a
// reader written from docs/output/huf2-units.md alone: head records with the
// label "     HEAD IN HGU" and the unit number in place of the layer, and
// flow records with one plane per unit, full (unit count positive, four
// terms) or compact (unit count positive, the block of form and times, the
// three face terms). The model is one-dimensional flow between two
// specified-head columns (15 m and 11 m, 100 m cells, conductivity 10 m/d)
// through three units that cross the two layers: 6 m, 8 m and 6 m thick.
// Its heads fall 1 m per column in every unit, and the flow through a unit
// is 10 m/d x its thickness x 1 m / 100 m x 100 m.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docs/layer_records.hpp"
#include "support/byte_reader.hpp"
#include "support/sandbox.hpp"

namespace {

constexpr int NUMCOL = 5, NUMROW = 4, NHGU = 3;
constexpr float THICKNESS[NHGU] = {6.0f, 8.0f, 6.0f};

struct FlowRecord {
    int stepnum = 0, pernum = 0;
    std::string text;
    int numcol = 0, numrow = 0;
    int count = 0;  // the number of units
    int form = 0;   // 1 for a compact record, 0 for a full one
    float tper = 0, tsim = 0, delt = 0;
    std::vector<float> values;
    float at(int unit, int row, int col) const {
        return values[static_cast<std::size_t>(((unit - 1) * numrow + row - 1) * numcol + col - 1)];
    }
};

// Every record of the flow file carries NHGU planes; a compact one has the
// form and the three times before them.
std::vector<FlowRecord> read_flow_file(const std::string& path, bool compact) {
    vtest::ByteReader in = vtest::ByteReader::from_file(path);
    std::vector<FlowRecord> out;
    while (!in.at_end()) {
        FlowRecord r;
        r.stepnum = in.i32();
        r.pernum = in.i32();
        r.text = in.text(16);
        r.numcol = in.i32();
        r.numrow = in.i32();
        r.count = in.i32();
        if (compact) {
            r.form = in.i32();
            r.delt = in.f32();
            r.tper = in.f32();
            r.tsim = in.f32();
        }
        for (int n = 0; n < r.numcol * r.numrow * r.count; ++n) r.values.push_back(in.f32());
        out.push_back(std::move(r));
    }
    return out;
}

void write_model(const vtest::Sandbox& s, bool compact) {
    s.write("m.dis",
            "2 4 5 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\nCONSTANT 10.0\n"
            "CONSTANT 0.0\n2.0 2 1.0 SS\n");
    const std::string ibound = "INTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n";
    const std::string strt = "INTERNAL 1.0 (FREE) 0\n15 13 13 13 11\n15 13 13 13 11\n15 13 13 13 11\n15 13 13 13 11\n";
    s.write("m.bas", "FREE\n" + ibound + ibound + "-999.0\n" + strt + strt);
    s.write("m.huf",
            "0 -1.0E30 3 2 30 31\n0 0\n0 0\n"
            "A\nCONSTANT 20.0\nCONSTANT 6.0\n"
            "B\nCONSTANT 14.0\nCONSTANT 8.0\n"
            "C\nCONSTANT 6.0\nCONSTANT 6.0\n"
            "ALL 1.0 0.0\n"
            "HK HK 10.0 3\nA NONE ALL\nB NONE ALL\nC NONE ALL\n"
            "VK VK 1.0 3\nA NONE ALL\nB NONE ALL\nC NONE ALL\n");
    s.write("m.pcg", "50 30 1\n1.0E-6 1.0E-5 1.0 2 1 0 1.0\n");
    s.write("m.oc", std::string(compact ? "COMPACT BUDGET\n" : "") +
                        "PERIOD 1 STEP 1\n  SAVE BUDGET\nPERIOD 1 STEP 2\n  SAVE BUDGET\n");
    s.write("m.nam",
            "LIST 7 m.lst\nDIS 10 m.dis\nBAS6 11 m.bas\nHUF2 12 m.huf\nPCG 13 m.pcg\nOC 14 m.oc\n"
            "DATA(BINARY) 30 m.uhd REPLACE\nDATA(BINARY) 31 m.ufl REPLACE\n");
}

float linear_head(int col) { return 15.0f - static_cast<float>(col - 1); }

// The flow through unit u across a face of the 1 m drop between two columns.
float unit_flow(int u) { return 10.0f * THICKNESS[u - 1]; }

}  // namespace

TEST(UnitFilesOnThePage, HeadRecordsHoldTheHeadOfEveryUnitAtEveryStep) {
    vtest::Sandbox s;
    write_model(s, false);
    ASSERT_EQ(s.run({"m.nam"}).status, 0);
    // Head records: the unit number stands where a head file has the layer.
    const std::vector<dtest::LayerRecord> heads = dtest::read_layer_records(s.path("m.uhd"));
    ASSERT_EQ(heads.size(), 2u * NHGU);  // every unit at both steps
    for (std::size_t n = 0; n < heads.size(); ++n) {
        const dtest::LayerRecord& r = heads[n];
        EXPECT_EQ(r.text, "     HEAD IN HGU");
        EXPECT_EQ(r.stepnum, static_cast<int>(n) / NHGU + 1);
        EXPECT_EQ(r.pernum, 1);
        EXPECT_FLOAT_EQ(r.tper, static_cast<float>(r.stepnum));
        EXPECT_FLOAT_EQ(r.tsim, static_cast<float>(r.stepnum));
        EXPECT_EQ(r.numcol, NUMCOL);
        EXPECT_EQ(r.numrow, NUMROW);
        EXPECT_EQ(r.layer_number, static_cast<int>(n) % NHGU + 1);  // the unit number
        for (int row = 1; row <= NUMROW; ++row)
            for (int col = 1; col <= NUMCOL; ++col) EXPECT_NEAR(r.at(row, col), linear_head(col), 1e-4f);
    }
}

TEST(UnitFilesOnThePage, FullFlowRecordsSplitTheFlowAmongTheUnits) {
    vtest::Sandbox s;
    write_model(s, false);
    ASSERT_EQ(s.run({"m.nam"}).status, 0);
    const std::vector<FlowRecord> flows = read_flow_file(s.path("m.ufl"), false);
    const std::string labels[] = {"   CONSTANT HEAD", "FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};
    ASSERT_EQ(flows.size(), 2u * 4u);
    for (std::size_t n = 0; n < flows.size(); ++n) {
        const FlowRecord& r = flows[n];
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.text, labels[n % 4]);
        EXPECT_EQ(r.stepnum, static_cast<int>(n) / 4 + 1);
        EXPECT_EQ(r.numcol, NUMCOL);
        EXPECT_EQ(r.numrow, NUMROW);
        EXPECT_EQ(r.count, NHGU);
        for (int u = 1; u <= NHGU; ++u)
            for (int row = 1; row <= NUMROW; ++row)
                for (int col = 1; col <= NUMCOL; ++col) {
                    float expected = 0.0f;  // no flow along the columns, nor between the layers
                    if (n % 4 == 0 && (col == 1 || col == NUMCOL)) expected = col == 1 ? unit_flow(u) : -unit_flow(u);
                    if (n % 4 == 1 && col < NUMCOL) expected = unit_flow(u);
                    EXPECT_NEAR(r.at(u, row, col), expected, 0.01f) << "unit " << u << " row " << row << " col " << col;
                }
    }
}

TEST(UnitFilesOnThePage, CompactFlowRecordsKeepTheUnitCountAndCarryTheTimes) {
    vtest::Sandbox s;
    write_model(s, true);
    ASSERT_EQ(s.run({"m.nam"}).status, 0);
    const std::vector<FlowRecord> flows = read_flow_file(s.path("m.ufl"), true);
    const std::string labels[] = {"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};
    ASSERT_EQ(flows.size(), 2u * 3u);
    for (std::size_t n = 0; n < flows.size(); ++n) {
        const FlowRecord& r = flows[n];
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.text, labels[n % 3]);
        EXPECT_EQ(r.count, NHGU);
        EXPECT_EQ(r.form, 1);
        EXPECT_FLOAT_EQ(r.delt, 1.0f);
        EXPECT_FLOAT_EQ(r.tper, static_cast<float>(r.stepnum));
        EXPECT_FLOAT_EQ(r.tsim, static_cast<float>(r.stepnum));
        if (n % 3 != 0) continue;
        for (int u = 1; u <= NHGU; ++u)
            for (int col = 1; col <= NUMCOL; ++col)
                EXPECT_NEAR(r.at(u, 2, col), col < NUMCOL ? unit_flow(u) : 0.0f, 0.01f) << "unit " << u;
    }
}
