// The hydrograph file read as docs/output/hydrograph-file.md lays it out:
// the point count and time code, "TIME" and a 20-character label per point,
// then one record of time and point values at time 0 and after every time
// step, filling the file exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docs/output_model.hpp"
#include "support/byte_reader.hpp"

namespace {

struct Hydrographs {
    int timecode = 0;
    std::vector<std::string> labels;
    std::vector<float> times;
    std::vector<std::vector<float>> values;  // per output time, per point
};

Hydrographs read_hydrographs(vtest::ByteReader b) {
    Hydrographs h;
    const int n = b.i32();
    h.timecode = b.i32();
    EXPECT_EQ(b.text(4), "TIME");
    for (int i = 0; i < n; ++i) h.labels.push_back(b.text(20));
    while (!b.at_end()) {
        h.times.push_back(b.f32());
        std::vector<float> v;
        for (int i = 0; i < n; ++i) v.push_back(b.f32());
        h.values.push_back(v);
    }
    return h;
}

// A stream of one segment of two reaches along row 3 (columns 2 and 3), fed
// with 300 m3/d; stages are given (STRICALC 0).
const char* const STREAM =
    "         2         1         0         0         0       0.0         0         0\n"
    "         2         0         0\n"
    "    1    3    2    1    1          300.0     14.20     100.0     13.00     14.00\n"
    "    1    3    3    1    2            0.0     13.90     100.0     12.80     13.80\n"
    "        -1         0         0\n";

}  // namespace

TEST(OutputHydrographFile, HeaderLabelsAndOneRecordPerOutputTimeHoldTheValuesTheModelFixes) {
    vtest::Sandbox s;
    dtest::ModelFiles m;
    // The cell of row 3, column 3 of the lower layer is inactive.
    m.bas.replace(m.bas.find("CONSTANT 1\n"), 11,
                  "INTERNAL 1 (FREE) 0\n1 1 1 1 1\n1 1 1 1 1\n1 1 0 1 1\n1 1 1 1 1\n1 1 1 1 1\n");
    const std::string hyd =
        "6 60 -999.0\n"
        "BAS HD C 1 50.0 250.0 fixed-head\n"     // row 3, column 1: held at 15 m
        "BAS DD C 1 450.0 250.0 fixed-dd\n"      // row 3, column 5: held at 12 m, drawdown 0
        "BAS HD I 1 50.0 200.0 between-fixed\n"  // between the centres of rows 3 and 4 of column 1
        "BAS HD C 2 250.0 250.0 inactive\n"      // the inactive cell
        "STR SI C 1 1 1 inflow\n"                // the specified inflow of reach 1
        "STR ST C 1 1 2 stage\n";                // the given stage of reach 2
    dtest::write_model(s, m,
                       {{"STR 20 model.str", STREAM}, {"HYD 21 model.hyd", hyd}, {"DATA(BINARY) 60 model.hyo", ""}});
    ASSERT_EQ(s.run({"model.nam"}).status, 0) << s.read("model.lst");

    const Hydrographs h = read_hydrographs(vtest::ByteReader::from_file(s.path("model.hyo")));
    EXPECT_EQ(h.timecode, 4);  // days
    const std::vector<std::string> labels{"HDC001fixed-head     ", "DDC001fixed-dd       ", "HDI001between-fixed  ",
                                          "HDC002inactive       ", "SI001001inflow      ",  "ST001002stage       "};
    ASSERT_EQ(h.labels.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(h.labels[i], labels[i].substr(0, 20)) << i;

    // Time 0 and the end of each of the six steps.
    std::vector<double> times{0.0};
    for (double t : dtest::model_step_ends()) times.push_back(t);
    ASSERT_EQ(h.times.size(), times.size());
    for (std::size_t k = 0; k < times.size(); ++k) {
        EXPECT_NEAR(h.times[k], times[k], 1.0e-5) << k;
        const std::vector<float>& v = h.values[k];
        EXPECT_EQ(v[0], 15.0f);
        EXPECT_EQ(v[1], 0.0f);
        EXPECT_EQ(v[2], 15.0f);
        EXPECT_EQ(v[3], -999.0f);
        if (k == 0) continue;  // the stream is routed from the first step on
        EXPECT_EQ(v[4], 300.0f);
        EXPECT_FLOAT_EQ(v[5], 13.90f);
    }
}
