// Reading a hydrograph file back in tests, from its byte layout alone: the
// point count and time-unit code (4-byte integers), "TIME" and a label of
// 20 characters per point, then records of the time and one value per
// point (4-byte reals).
#pragma once

#include <string>
#include <vector>

#include "support/byte_reader.hpp"

namespace htest {

struct HydrographFile {
    bool empty = true;
    int points = 0, timecode = 0;
    std::string time;  // the word before the labels
    std::vector<std::string> labels;
    std::vector<float> times;                // of each record
    std::vector<std::vector<float>> values;  // of each record, one per point
};

inline HydrographFile read_hydrograph_file(const std::string& path) {
    vtest::ByteReader b = vtest::ByteReader::from_file(path);
    HydrographFile f;
    if (b.at_end()) return f;
    f.empty = false;
    f.points = b.i32();
    f.timecode = b.i32();
    f.time = b.text(4);
    for (int n = 0; n < f.points; ++n) f.labels.push_back(b.text(20));
    while (!b.at_end()) {
        f.times.push_back(b.f32());
        std::vector<float> v;
        for (int n = 0; n < f.points; ++n) v.push_back(b.f32());
        f.values.push_back(v);
    }
    return f;
}

}  // namespace htest
