// Layer-array records (head, drawdown and unit-head files) read as
// docs/output/heads.md lays them out: a 44-byte header of STEPNUM, PERNUM,
// TPER, TSIM, a 16-character label, NUMCOL, NUMROW and the layer (the unit
// number in a unit-head file), then NUMCOL x NUMROW reals row after row.
#pragma once

#include <string>
#include <vector>

#include "support/byte_reader.hpp"

namespace dtest {

struct LayerRecord {
    int stepnum = 0, pernum = 0;
    float tper = 0, tsim = 0;
    std::string text;
    int numcol = 0, numrow = 0, layer_number = 0;
    std::vector<float> values;  // row after row
    float at(int row, int col) const { return values[static_cast<std::size_t>((row - 1) * numcol + col - 1)]; }
};

inline std::vector<LayerRecord> read_layer_records(const std::string& path) {
    vtest::ByteReader in = vtest::ByteReader::from_file(path);
    std::vector<LayerRecord> out;
    while (!in.at_end()) {
        LayerRecord r;
        r.stepnum = in.i32();
        r.pernum = in.i32();
        r.tper = in.f32();
        r.tsim = in.f32();
        r.text = in.text(16);
        r.numcol = in.i32();
        r.numrow = in.i32();
        r.layer_number = in.i32();
        for (int n = 0; n < r.numcol * r.numrow; ++n) r.values.push_back(in.f32());
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace dtest
