// The interbed and subsidence files read by readers written from
// docs/output/subsidence.md: saved arrays are binary layer records (a 44-byte
// header, then NUMCOL x NUMROW reals), the delay-bed restart file is a node count
// followed by the node heads and the node preconsolidation heads. A well
// pumps 500 m3/d from the lower layer of the small model in the transient
// period; the interbeds there compact.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docs/stress_model.hpp"
#include "support/printed_output.hpp"

namespace {

using vdocs::LayerRecord;

constexpr float CELL_AREA = 100.0f * 100.0f;
const char* const WELL = "1 0\n0\n1\n2 3 3 -500.0\n";

// The volume of water the interbeds released in period 2, from the printed
// rates of the given budget terms and the step lengths of the records.
double released_volume(const std::string& listing, const std::vector<std::string>& terms,
                       const std::vector<LayerRecord>& steps) {
    const auto budgets = vtest::printed_budgets(listing);
    // One budget per step: period 1 first, then the five steps of period 2.
    EXPECT_EQ(budgets.size(), 6u);
    double volume = 0.0;
    float previous_end = 1.0f;  // period 2 starts at day 1
    for (std::size_t n = 0; n < steps.size() && n + 1 < budgets.size(); ++n) {
        const double dt = steps[n].tsim - previous_end;
        previous_end = steps[n].tsim;
        for (const std::string& t : terms) {
            const auto& b = budgets[n + 1];
            volume += dt * ((b.in.count(t) ? b.in.at(t) : 0.0) - (b.out.count(t) ? b.out.at(t) : 0.0));
        }
    }
    return volume;
}

double total(const LayerRecord& r) {
    double sum = 0.0;
    for (float v : r.values) sum += v;
    return sum;
}

TEST(OutputSubsidence, InterbedSubsidenceRecordsHoldTheCompactionOfTheWaterReleased) {
    vtest::Sandbox s;
    vdocs::write_small_model(s, vdocs::oc_every_step());
    // Interbeds in layer 2; item 4 saves subsidence on unit 51; every step of
    // period 2 saves it, the last also prints all three arrays.
    s.write("model.ibs",
            "         0         1\n 0 1\nCONSTANT 13.5\nCONSTANT 1.0E-4\nCONSTANT 5.0E-3\nCONSTANT 0.0\n"
            "         0         0         0        51         0         0\n"
            "         0         0         0         1         0         0\n"
            "         0         0         0         1         0         0\n"
            "         0         0         0         1         0         0\n"
            "         0         0         0         1         0         0\n"
            "         1         1         1         1         0         0\n");
    s.write("model.wel", WELL);
    ASSERT_EQ(vdocs::run_small_model(s, "IBS 20 model.ibs\nWEL 21 model.wel\nDATA(BINARY) 51 model.sub\n"), 0);

    const std::vector<LayerRecord> r = vdocs::read_layer_records(s.path("model.sub"));
    ASSERT_EQ(r.size(), 5u);  // one per step of the transient period
    for (std::size_t n = 0; n < r.size(); ++n) {
        EXPECT_EQ(r[n].stepnum, static_cast<int>(n) + 1);
        EXPECT_EQ(r[n].pernum, 2);
        EXPECT_EQ(r[n].text, "      SUBSIDENCE");
        EXPECT_EQ(r[n].numcol, 5);
        EXPECT_EQ(r[n].numrow, 5);
        EXPECT_EQ(r[n].layer_number, 1);  // subsidence is layer 1 although the interbeds lie in layer 2
        EXPECT_NEAR(r[n].tsim, r[n].tper + 1.0f, 1e-4f);
        if (n > 0) {
            EXPECT_GT(r[n].at(3, 3), r[n - 1].at(3, 3));  // the well keeps drawing down
        }
    }
    EXPECT_NEAR(r.back().tsim, 11.0f, 1e-4f);
    // Largest under the well, the same north and south of it (within the
    // solver's closure).
    const LayerRecord& last = r.back();
    EXPECT_EQ(*std::max_element(last.values.begin(), last.values.end()), last.at(3, 3));
    EXPECT_NEAR(last.at(2, 3), last.at(4, 3), 1e-3 * last.at(2, 3));

    // Compaction is the water released per unit area: the subsidence times
    // the cell areas is the volume of the budget term over the period.
    const double released = released_volume(s.read("model.lst"), {"INTERBED STORAGE"}, r);
    EXPECT_GT(released, 10.0);
    EXPECT_NEAR(total(last) * CELL_AREA, released, 1e-3 * released);
}

// Item 1 of the subsidence file with a delay-bed restart save unit and read
// unit; one no-delay and one delay system of 2 beds of 2 m in layer 2.
std::string sub_file(int save_unit, int read_unit, bool oc) {
    std::string f = "0 " + std::string(oc ? "1" : "0") + " 1 1 1 10 0.0 1.0 0 " + std::to_string(save_unit) + " " +
                    std::to_string(read_unit) +
                    "\n2\n2\nCONSTANT 2.0\nCONSTANT 13.5\nCONSTANT 1.0E-4\nCONSTANT 5.0E-3\nCONSTANT 0.0\n"
                    "1.0E-5 2.0E-5 2.0E-3\n";
    if (read_unit == 0) f += "CONSTANT 14.0\nCONSTANT 13.5\n";
    f += "CONSTANT 0.0\nCONSTANT 2.0\nCONSTANT 1\n";
    // Subsidence and compaction by layer saved on unit 51 at every step of period 2.
    if (oc) f += "0 51 0 51 0 0 0 0 0 0 0 0\n2 2 1 5 0 1 0 1 0 0 0 0 0 0 0 0 0\n";
    return f;
}

struct Restart {
    std::vector<float> head, pchead;
};

Restart read_restart(const std::string& path) {
    vtest::ByteReader in = vtest::ByteReader::from_file(path);
    Restart r;
    const int nodes = in.i32();
    for (int n = 0; n < nodes; ++n) r.head.push_back(in.f32());
    for (int n = 0; n < nodes; ++n) r.pchead.push_back(in.f32());
    EXPECT_TRUE(in.at_end());
    return r;
}

TEST(OutputSubsidence, SubsidenceArraysAndDelayBedRestartRecords) {
    vtest::Sandbox s;
    vdocs::write_small_model(s, vdocs::oc_every_step());
    s.write("model.sub", sub_file(53, 0, true));
    s.write("model.wel", WELL);
    ASSERT_EQ(vdocs::run_small_model(s,
                                     "SUB 20 model.sub\nWEL 21 model.wel\nDATA(BINARY) 51 model.sbo\n"
                                     "DATA(BINARY) 53 model.rst\n"),
              0);

    // Per step: the subsidence (layer 1), then the compaction of layer 2,
    // the only layer with interbeds, which is the same array.
    const std::vector<LayerRecord> r = vdocs::read_layer_records(s.path("model.sbo"));
    ASSERT_EQ(r.size(), 10u);
    for (std::size_t n = 0; n < r.size(); n += 2) {
        EXPECT_EQ(r[n].text, "      SUBSIDENCE");
        EXPECT_EQ(r[n].layer_number, 1);
        EXPECT_EQ(r[n + 1].text, "LAYER COMPACTION");
        EXPECT_EQ(r[n + 1].layer_number, 2);
        EXPECT_EQ(r[n].stepnum, static_cast<int>(n / 2) + 1);
        EXPECT_EQ(r[n + 1].stepnum, r[n].stepnum);
        EXPECT_EQ(r[n].values, r[n + 1].values);
    }
    std::vector<LayerRecord> subsidence;
    for (std::size_t n = 0; n < r.size(); n += 2) subsidence.push_back(r[n]);
    const double released = released_volume(s.read("model.lst"), {"INST. IB STORAGE", "DELAY IB STORAGE"}, subsidence);
    EXPECT_GT(released, 10.0);
    EXPECT_NEAR(total(subsidence.back()) * CELL_AREA, released, 1e-3 * released);

    // Restart records: 25 delay cells of 10 nodes, every head within the
    // heads of the model (12 to 15 m), every preconsolidation head at or
    // below its head, and in
    // the string under the well (cell 13, the 13th of layer order) the heads
    // rise from the aquifer face (node 1) to the centre plane (node 10).
    const std::string rst = s.read("model.rst");
    ASSERT_EQ(rst.size(), 4u + 8u * 250u);
    const Restart st = read_restart(s.path("model.rst"));
    ASSERT_EQ(st.head.size(), 250u);
    for (std::size_t n = 0; n < st.head.size(); ++n) {
        EXPECT_LE(st.head[n], 15.0f);
        EXPECT_GE(st.head[n], 12.0f);
        EXPECT_LE(st.pchead[n], st.head[n]);
    }
    const std::size_t well = 12 * 10;
    EXPECT_LT(st.head[well], 13.0f);
    for (std::size_t i = 1; i < 10; ++i) EXPECT_GE(st.head[well + i], st.head[well + i - 1]);

    // A steady simulation started from the records leaves the delay beds as
    // they are: it saves the records it read, byte for byte.
    vtest::Sandbox t;
    vdocs::write_small_model(t, vdocs::oc_every_step());
    t.write("model.dis",
            "2 5 5 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
            "1.0 1 1.0 SS\n");
    t.write("model.oc", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    t.write("model.sub", sub_file(55, 54, false));
    t.write("start.rst", rst);
    ASSERT_EQ(vdocs::run_small_model(t,
                                     "SUB 20 model.sub\nDATA(BINARY) 54 start.rst OLD\n"
                                     "DATA(BINARY) 55 model.rst\n"),
              0);
    EXPECT_NE(t.read("model.lst").find("BEING READ FROM RESTART RECORDS"), std::string::npos);
    EXPECT_EQ(t.read("model.rst"), rst);
}

}  // namespace
