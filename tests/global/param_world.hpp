// A small simulation for the parameter and list tests: a grid, an input file
// on one unit, a listing file on another, and multiplier and zone arrays held
// in GX and IG the way the global read phase leaves them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"

namespace vtest {

struct ParamWorld {
    static constexpr int IN = 11;        // package input
    static constexpr int out_unit = 12;  // listing

    Sandbox box;
    vld::Run run;
    vld::Simulation sim{run};
    vld::Units& io = sim.io;

    ParamWorld(int numcol, int numrow, int numlay) {
        sim.NUMCOL = numcol;
        sim.NUMROW = numrow;
        sim.NUMLAY = numlay;
        sim.NUMCELL = numcol * numrow * numlay;
        sim.par.reset();
        EXPECT_TRUE(io.open(out_unit, box.path("out.lst"), vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
    }

    int ncell() const { return sim.NUMCOL * sim.NUMROW; }

    // Opens TEXT as file NAME on unit (the package input by default).
    void input(const std::string& text, int unit = IN, const std::string& name = "in.txt") {
        box.write(name, text);
        ASSERT_TRUE(
            io.open(unit, box.path(name), vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read).ok);
    }

    // Everything written to the listing so far; with clear, the listing starts anew.
    std::string listing(bool clear = false) {
        io.flush_all();
        std::string text = box.read("out.lst");
        if (clear) {
            io.close(out_unit);
            EXPECT_TRUE(io.open(out_unit, box.path("out.lst"), vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
        }
        return text;
    }

    // Multiplier and zone arrays, one plane each (column fastest), with their names.
    void arrays(const std::vector<std::pair<std::string, std::vector<float>>>& mult,
                const std::vector<std::pair<std::string, std::vector<int>>>& zone) {
        sim.MULTCOUNT = static_cast<int>(mult.size());
        sim.ZONECOUNT = static_cast<int>(zone.size());
        sim.NMULTARR = std::max(1, sim.MULTCOUNT);
        sim.NZONEARR = std::max(1, sim.ZONECOUNT);
        sim.loc.MULTARR = sim.GX.reserve(static_cast<std::int64_t>(ncell()) * sim.NMULTARR);
        sim.loc.BUFF = sim.GX.reserve(ncell());
        sim.loc.ZONEARR = sim.IG.reserve(static_cast<std::int64_t>(ncell()) * sim.NZONEARR);
        sim.loc.IBOUND = sim.IG.reserve(sim.NUMCELL);
        sim.GX.allocate(sim.GX.used());
        sim.IG.allocate(sim.IG.used());
        for (std::size_t m = 0; m < mult.size(); ++m) {
            sim.MULTNAME[static_cast<std::ptrdiff_t>(m + 1)] = mult[m].first;
            for (int c = 0; c < ncell(); ++c) sim.MULTARR()[m * ncell() + c] = mult[m].second[c];
        }
        for (std::size_t z = 0; z < zone.size(); ++z) {
            sim.ZONENAME[static_cast<std::ptrdiff_t>(z + 1)] = zone[z].first;
            for (int c = 0; c < ncell(); ++c) sim.ZONEARR()[z * ncell() + c] = zone[z].second[c];
        }
        for (int c = 0; c < sim.NUMCELL; ++c) sim.IBOUND()[c] = 1;
    }

    // Runs f, which must stop the run; returns the listing it left.
    template <class F>
    std::string stops(F&& f) {
        EXPECT_THROW(f(), vld::StopRun);
        return listing();
    }
};

}  // namespace vtest
