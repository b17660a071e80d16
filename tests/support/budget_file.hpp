// Reading a cell-by-cell budget file back in tests, record by record, from
// the byte layout of its full and compact records alone.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"

namespace vtest {

// One record of the budget file, as a reader that knows only the layout
// sees it.
struct BudgetRecord {
    int stepnum = 0, pernum = 0;
    std::string label;
    int numcol = 0, numrow = 0, numlay = 0;  // numlay as stored: negative for compact records
    int method = 0;                          // 0 for a full record
    float delt = 0, tper = 0, tsim = 0;
    std::vector<float> values;          // grid array, layer-1 plane or per-column flows
    std::vector<int> indicators;        // method 3
    std::vector<std::string> auxnames;  // method 5
    struct Entry {
        int cell;
        float q;
        std::vector<float> aux;
    };
    std::vector<Entry> entries;  // methods 2 and 5
};

inline std::vector<BudgetRecord> read_budget_file(const std::string& path) {
    ByteReader in = ByteReader::from_file(path);
    std::vector<BudgetRecord> out;
    while (!in.at_end()) {
        BudgetRecord r;
        r.stepnum = in.i32();
        r.pernum = in.i32();
        r.label = in.text(16);
        r.numcol = in.i32();
        r.numrow = in.i32();
        r.numlay = in.i32();
        const std::size_t plane = static_cast<std::size_t>(r.numcol) * static_cast<std::size_t>(r.numrow);
        if (r.numlay > 0) {
            for (std::size_t n = 0; n < plane * static_cast<std::size_t>(r.numlay); ++n) r.values.push_back(in.f32());
        } else {
            r.method = in.i32();
            r.delt = in.f32();
            r.tper = in.f32();
            r.tsim = in.f32();
            const std::size_t numlay = static_cast<std::size_t>(-r.numlay);
            if (r.method == 1) {
                for (std::size_t n = 0; n < plane * numlay; ++n) r.values.push_back(in.f32());
            } else if (r.method == 2) {
                const int n = in.i32();
                for (int e = 0; e < n; ++e) {
                    const int cell = in.i32();
                    r.entries.push_back({cell, in.f32(), {}});
                }
            } else if (r.method == 3) {
                for (std::size_t n = 0; n < plane; ++n) r.indicators.push_back(in.i32());
                for (std::size_t n = 0; n < plane; ++n) r.values.push_back(in.f32());
            } else if (r.method == 4) {
                for (std::size_t n = 0; n < plane; ++n) r.values.push_back(in.f32());
            } else if (r.method == 5) {
                const int nval = in.i32();
                for (int a = 1; a < nval; ++a) r.auxnames.push_back(in.text(16));
                const int n = in.i32();
                for (int e = 0; e < n; ++e) {
                    BudgetRecord::Entry entry{in.i32(), in.f32(), {}};
                    for (int a = 1; a < nval; ++a) entry.aux.push_back(in.f32());
                    r.entries.push_back(entry);
                }
            } else {
                ADD_FAILURE() << "unknown budget method " << r.method;
                return out;
            }
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace vtest
