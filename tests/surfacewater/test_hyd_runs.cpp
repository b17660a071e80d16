// End-to-end runs of the executable with hydrographs: the file read back by
// its layout (header, labels, the record at time 0 and one per time step)
// against the head file of the same run, and a batch of two simulations in
// which each file gets its own header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printed_output.hpp"
#include "support/sandbox.hpp"
#include "surfacewater/hydrograph_file.hpp"

namespace {

// A transient model of 3 by 3 cells of 100 m (days, TIMECODE 4) with a well
// in the centre, two periods of three steps of one day; heads saved every
// step. The hydrograph file has the head and the drawdown of cell (1, 2)
// and the head of the well's cell.
void write_model(const vtest::Sandbox& box, const std::string& name, float rate) {
    box.write(name + ".nam", "LIST 10 " + name +
                                 ".lst\nBAS6 11 m.bas\nDIS 12 m.dis\nBCF6 13 m.bcf\nOC 14 m.oc\n"
                                 "GMG 15 m.gmg\nWEL 16 " +
                                 name + ".wel\nHYD 17 m.hyd\nDATA(BINARY) 30 " + name +
                                 ".hds REPLACE\nDATA(BINARY) 50 " + name + ".hyo REPLACE\n");
    box.write("m.dis",
              "1 3 3 2 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
              "3.0 3 1.0 TR\n3.0 3 1.0 TR\n");
    box.write("m.bas", "FREE\nINTERNAL 1 (FREE) 0\n-1 1 -1\n1 1 1\n-1 1 -1\n-999.0\nCONSTANT 5.0\n");
    box.write("m.bcf", "0 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0E-3\nCONSTANT 50.0\n");
    std::string oc = "HEAD SAVE UNIT 30\n";
    for (int p = 1; p <= 2; ++p)
        for (int s = 1; s <= 3; ++s)
            oc += "PERIOD " + std::to_string(p) + " STEP " + std::to_string(s) + "\n  SAVE HEAD\n";
    box.write("m.oc", oc);
    box.write("m.gmg", "1.0E-6 50 1.0E-7 200\n1.0 0 0\n0 0\n");
    box.write(name + ".wel", "1 0\n1\n1 2 2 " + std::to_string(rate) + "\n-1\n");
    box.write("m.hyd",
              "5 50 -1.0\n# the points\nBAS HD C 1 150 250 north\nBAS DD C 1 150 250 north\n"
              "BAS HD C 1 150 150 well\n");
}

TEST(HydrographRuns, TheFileHoldsHeaderLabelsAndOneRecordPerStep) {
    vtest::Sandbox box;
    write_model(box, "a", -100.0f);
    const vtest::RunResult r = box.run({"a.nam"});
    ASSERT_EQ(r.status, 0) << r.screen << box.read("a.lst");
    EXPECT_NE(box.read("a.lst").find(" A TOTAL OF   3 HYDROGRAPH POINTS HAVE BEEN PREPARED.\n"), std::string::npos);

    const htest::HydrographFile f = htest::read_hydrograph_file(box.path("a.hyo"));
    ASSERT_EQ(f.points, 3);
    EXPECT_EQ(f.timecode, 4);
    EXPECT_EQ(f.time, "TIME");
    EXPECT_EQ(f.labels,
              (std::vector<std::string>{"HDC001north         ", "DDC001north         ", "HDC001well          "}));
    ASSERT_EQ(f.times.size(), 7u);  // time 0, then the six steps
    const auto heads = vtest::head_records(box.path("a.hds"), 3, 3);
    ASSERT_EQ(heads.size(), 6u);
    EXPECT_EQ(f.times[0], 0.0f);
    EXPECT_EQ(f.values[0], (std::vector<float>{5.0f, 0.0f, 5.0f}));
    for (std::size_t s = 1; s <= 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(f.times[s], static_cast<float>(s));
        EXPECT_EQ(f.values[s][0], heads[s - 1][1]);         // row 1, column 2
        EXPECT_EQ(f.values[s][1], 5.0f - heads[s - 1][1]);  // drawdown from the starting head
        EXPECT_EQ(f.values[s][2], heads[s - 1][4]);
    }
    EXPECT_GT(f.values[3][1], 0.0f);
}

// Each simulation of a batch starts its own hydrograph file with the header
// and the labels.
TEST(HydrographRuns, EachSimulationOfABatchWritesItsOwnHeader) {
    vtest::Sandbox box;
    write_model(box, "a", -100.0f);
    write_model(box, "b", -200.0f);
    box.write("veldran.bf", "a.nam\nb.nam\n");
    const vtest::RunResult r = box.run();
    ASSERT_EQ(r.status, 0) << r.screen;
    const htest::HydrographFile a = htest::read_hydrograph_file(box.path("a.hyo"));
    const htest::HydrographFile b = htest::read_hydrograph_file(box.path("b.hyo"));
    for (const htest::HydrographFile* f : {&a, &b}) {
        EXPECT_EQ(f->points, 3);
        EXPECT_EQ(f->time, "TIME");
        EXPECT_EQ(f->times.size(), 7u);
    }
    ASSERT_EQ(b.values.size(), 7u);
    EXPECT_NEAR(b.values[6][1], 2.0f * a.values[6][1], 1e-4);  // twice the pumping, twice the drawdown
}

}  // namespace
