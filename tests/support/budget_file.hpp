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
    int kstp = 0, kper = 0;
    std::string label;
    int ncol = 0, nrow = 0, nlay = 0;  // nlay as stored: negative for compact records
    int method = 0;                    // 0 for a full record
    float delt = 0, pertim = 0, totim = 0;
    std::vector<float> values;         // grid array, layer-1 plane or per-column flows
    std::vector<int> indicators;       // method 3
    std::vector<std::string> auxnames; // method 5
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
        r.kstp = in.i32();
        r.kper = in.i32();
        r.label = in.text(16);
        r.ncol = in.i32();
        r.nrow = in.i32();
        r.nlay = in.i32();
        const std::size_t plane = static_cast<std::size_t>(r.ncol) * static_cast<std::size_t>(r.nrow);
        if (r.nlay > 0) {
            for (std::size_t n = 0; n < plane * static_cast<std::size_t>(r.nlay); ++n) r.values.push_back(in.f32());
        } else {
            r.method = in.i32();
            r.delt = in.f32();
            r.pertim = in.f32();
            r.totim = in.f32();
            const std::size_t nlay = static_cast<std::size_t>(-r.nlay);
            if (r.method == 1) {
                for (std::size_t n = 0; n < plane * nlay; ++n) r.values.push_back(in.f32());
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
