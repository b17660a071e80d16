// Layer-array records (head, drawdown and unit-head files) read as
// docs/output/heads.md lays them out: a 44-byte header of KSTP, KPER,
// PERTIM, TOTIM, a 16-character label, NCOL, NROW and the layer (the unit
// number in a unit-head file), then NCOL x NROW reals row after row.
#pragma once

#include <string>
#include <vector>

#include "support/byte_reader.hpp"

namespace dtest {

struct LayerRecord {
    int kstp = 0, kper = 0;
    float pertim = 0, totim = 0;
    std::string text;
    int ncol = 0, nrow = 0, ilay = 0;
    std::vector<float> values;  // row after row
    float at(int row, int col) const { return values[static_cast<std::size_t>((row - 1) * ncol + col - 1)]; }
};

inline std::vector<LayerRecord> read_layer_records(const std::string& path) {
    vtest::ByteReader in = vtest::ByteReader::from_file(path);
    std::vector<LayerRecord> out;
    while (!in.at_end()) {
        LayerRecord r;
        r.kstp = in.i32();
        r.kper = in.i32();
        r.pertim = in.f32();
        r.totim = in.f32();
        r.text = in.text(16);
        r.ncol = in.i32();
        r.nrow = in.i32();
        r.ilay = in.i32();
        for (int n = 0; n < r.ncol * r.nrow; ++n) r.values.push_back(in.f32());
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace dtest
