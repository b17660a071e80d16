// A small simulation for the tests of the stress packages: a grid with its
// arrays in GX, GZ and IG, a listing file (also the global file), a binary
// budget file, package input files on their name-file slots, and RX and IR
// allocated once the packages have reserved their segments.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "global/glo1bas6.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "support/budget_file.hpp"
#include "support/grid.hpp"
#include "support/world.hpp"

namespace btest {

using namespace vld;

struct BoundaryWorld : vtest::World {
    static constexpr int CBC = 40;  // budget file (binary)
    static constexpr int TXT = 41;  // a formatted data file

    // COLUMNS x ROWS x LAYERS cells of COLUMN_WIDTH x ROW_HEIGHT; NBOTELEV:
    // the slices of BOTELEV below its top (0: the top alone); BEDS: the
    // layers with a confining bed below them.
    BoundaryWorld(int columns, int rows, int layers, float column_width = 1.0f, float row_height = 1.0f,
                  int NBOTELEV = 0, std::vector<int> beds = {}) {
        EXPECT_TRUE(io.open(CBC, box.path("run.cbc"), FileStatus::Replace, FileForm::Binary).ok);
        EXPECT_TRUE(io.open(TXT, box.path("data.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        sim.NPER = 1;
        sim.PERNUM = 1;
        sim.STEPNUM = 1;
        sim.PERLEN[1] = 1.0f;
        sim.DELT = 1.0f;
        sim.TPER = 1.0f;
        sim.TSIM = 1.0f;
        sim.par.reset();
        vtest::GridSpec grid(columns, rows, layers, column_width, row_height);
        grid.beds = beds;
        grid.slices = NBOTELEV;
        grid.multiplier_and_zone_planes = true;
        vtest::build_grid(sim, grid);
    }

    // Opens TEXT as the input of the package in name-file slot s, on unit u.
    void input(int s, int u, const std::string& text) { World::input(s, u, "pkg" + std::to_string(u) + ".txt", text); }

    // RX and IR at the length the allocate phases counted.
    void allocate_lists() {
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used());
    }

    float rightside(int K, int I, int J) { return sim.RIGHTSIDE()[cell(K, I, J)]; }
    float headcoef(int K, int I, int J) { return sim.HEADCOEF()[cell(K, I, J)]; }
    float buff(int K, int I, int J) { return sim.BUFF()[cell(K, I, J)]; }
    float& cr(int K, int I, int J) { return sim.CR()[cell(K, I, J)]; }
    float& cc(int K, int I, int J) { return sim.CC()[cell(K, I, J)]; }
    // Slice s of BOTELEV at (I, J): the top of layer s+1, the bottom of layer s.
    float& elevation(int s, int I, int J) {
        return sim.BOTELEV()[(static_cast<std::int64_t>(s) * sim.NUMROW + (I - 1)) * sim.NUMCOL + (J - 1)];
    }

    void clear_equations() {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.HEADCOEF()[c] = sim.RIGHTSIDE()[c] = 0.0f;
    }

    // Rates in and out of budget row r, and its label.
    float rate_in(int r) const { return sim.BUDVAL[r][2]; }
    float rate_out(int r) const { return sim.BUDVAL[r][3]; }
    std::string label(int r) const { return sim.BUDNAM[r].str(); }

    // The records of the budget file so far.
    std::vector<vtest::BudgetRecord> records() {
        io.flush_all();
        return vtest::read_budget_file(box.path("run.cbc"));
    }
};

// Sum of the positive and of the negative flows of a record (a full record's
// array, or the entries of a compact list).
struct Sides {
    double in = 0.0, out = 0.0;
};
inline Sides sides_of(const vtest::BudgetRecord& r) {
    Sides s;
    auto add = [&](float q) {
        if (q > 0.0f) s.in += q;
        if (q < 0.0f) s.out -= q;
    };
    for (float q : r.values) add(q);
    for (const auto& e : r.entries) add(e.q);
    return s;
}

}  // namespace btest
