// The step-length file of adaptive time stepping read back: one record per
// stress period of its number, its length, the count of its nominal steps
// and the last length each of them took.
#pragma once

#include <string>
#include <vector>

#include "support/byte_reader.hpp"

namespace vtest {

struct StepLengthRecord {
    int period = 0;
    float length = 0.0f;
    std::vector<float> steps;  // by nominal step number
};

inline std::vector<StepLengthRecord> read_step_lengths(const std::string& path) {
    ByteReader in = ByteReader::from_file(path);
    std::vector<StepLengthRecord> out;
    while (!in.at_end()) {
        StepLengthRecord r;
        r.period = in.i32();
        r.length = in.f32();
        const int n = in.i32();
        for (int i = 0; i < n; ++i) r.steps.push_back(in.f32());
        out.push_back(r);
    }
    return out;
}

}  // namespace vtest
