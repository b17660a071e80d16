// A small in-process simulation for the tests of the stream package: the
// stress packages' test world with the STR file on its name-file slot, and
// the fixed-column lines of that file written from their values.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "surfacewater/gwf1str6.hpp"

namespace stest {

using namespace vld;

// Item 2: MXACTS, NSTRSEG, NSTRTRIB, STRDIVFLG, STRICALC, STRMANCONST,
// STRCBUNIT, STRQUNIT in fields of ten columns.
inline std::string item2(int mxacts, int nseg, int ntrib = 0, int ndiv = 0, int icalc = 0, float constant = 1.0f,
                         int cbunit = 0, int qunit = 0) {
    char b[96];
    std::snprintf(b, sizeof b, "%10d%10d%10d%10d%10d%10.4f%10d%10d\n", mxacts, nseg, ntrib, ndiv, icalc,
                  static_cast<double>(constant), cbunit, qunit);
    return b;
}

// A reach line: layer, row, column, segment, reach (five columns each),
// flow (15 columns), stage, conductance, streambed bottom and top (ten each).
struct Reach {
    int K = 1, I = 1, J = 1, seg = 1, reach = 1;
    float flow = 0.0f, stage = 0.0f, cond = 0.0f, bottom = 0.0f, top = 0.0f;
};
inline std::string line(const Reach& r) {
    char b[112];
    std::snprintf(b, sizeof b, "%5d%5d%5d%5d%5d%15.6f%10.4f%10.4f%10.4f%10.4f\n", r.K, r.I, r.J, r.seg, r.reach,
                  static_cast<double>(r.flow), static_cast<double>(r.stage), static_cast<double>(r.cond),
                  static_cast<double>(r.bottom), static_cast<double>(r.top));
    return b;
}
inline std::string lines(const std::vector<Reach>& reaches) {
    std::string s;
    for (const Reach& r : reaches) s += line(r);
    return s;
}
// Integers in fields of WIDTH columns on one line.
inline std::string ints(const std::vector<int>& v, int width) {
    std::string s;
    for (int x : v) {
        char b[24];
        std::snprintf(b, sizeof b, "%*d", width, x);
        s += b;
    }
    return s + "\n";
}
// The period line: the count, the echo flag, the print flag.
inline std::string period(int count, int echo = 0, int print = 0) { return ints({count, echo, print}, 10); }

struct StreamWorld : btest::BoundaryWorld {
    static constexpr int STR = 20;

    StreamWorld(int numcol, int numrow = 1, int numlay = 1) : BoundaryWorld(numcol, numrow, numlay, 10.0f, 10.0f) {}

    // The STR file: its allocate phase, the lists and the parameter
    // definitions of the first pass.
    void stream_file(const std::string& text) {
        input(slot::STR, STR, text);
        GWF1STR6ALP(sim);
        allocate_lists();
        GWF1STR6RPPD(sim, 1);
    }
    void period_start(int pernum) {
        sim.PERNUM = pernum;
        GWF1STR6RPSS(sim);
    }

    // Field f (1-based) of reach slot L, and of its cell and numbers.
    float& field(int L, int f) { return sim.RX.at(sim.str.STRRCHDAT + static_cast<std::int64_t>(L - 1) * 11 + f - 1); }
    std::int32_t number(int L, int f) {
        return sim.IR.at(sim.str.STRRCHLOC + static_cast<std::int64_t>(L - 1) * 5 + f - 1);
    }
    float segment_outflow(int S) { return sim.RX.at(sim.str.STRSEGQOUT + S - 1); }
    std::int32_t shortfall(int S) { return sim.IR.at(sim.str.STRDIVSHORT + S - 1); }

    // One formulate pass on cleared equations.
    void formulate() {
        clear_equations();
        GWF1STR6FM(sim);
    }
    // The budget pass with output control's flag ICBCFL.
    void budget(int icbcfl) {
        sim.ICBCFL = icbcfl;
        sim.NBUDTERM = 1;
        GWF1STR6BD(sim);
    }
};

}  // namespace stest
