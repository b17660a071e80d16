// A small simulation for the tests of the observation process: a grid with
// its arrays, a stress-period table, a listing file (also the global file),
// the OBS and HOB files the test writes, and the observation phases run in
// the driver's order up to the end of the global read phase. The test then
// sets heads and IBOUND and calls the phase of each time step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_hob.hpp"
#include "observations/obs1bas6_output.hpp"
#include "support/grid.hpp"
#include "support/world.hpp"

namespace otest {

using namespace vld;
using vtest::Period;

// The arrays of the observation process's allocate and global read phases,
// and the observations' values, shared with the advective-transport
// observations' world.
struct ObservationWorld : vtest::World {
    static constexpr int OBS = 30;

    // The grid and the stress periods of a run of the observation process
    // alone.
    ObservationWorld(const vtest::GridSpec& grid, const std::vector<Period>& periods) {
        vtest::set_periods(sim, periods);
        sim.PROCMODE = -1;
        vtest::build_grid(sim, grid);
    }

    // The observation phases of the define, allocate and global read phases
    // with one observation type, that of name-file slot TYPE: its allocate
    // and read phases, each when the type's file is open at the moment of
    // the call.
    void global_phases(int type, void (*allocate_type)(Simulation&), void (*read_type)(Simulation&)) {
        OBS1BAS6DF(sim);
        OBS1BAS6AL(sim);
        if (sim.TYPEUNIT[type] > 0) allocate_type(sim);
        reserve_and_preset();
        if (sim.TYPEUNIT[type] > 0) read_type(sim);
        OBS1BAS6CK(sim);
    }
    // After the types' allocate phases: the reservation, the allocation of
    // the work arrays and the name tables, the presets before the readers.
    void reserve_and_preset() {
        OBS1BAS6AC(sim);
        sim.X.allocate(sim.X.used());
        sim.Z.allocate(sim.Z.used());
        sim.IX.allocate(sim.IX.used());
        sim.drv.NDD = sim.drv.ND > 0 ? sim.drv.ND : 1;
        sim.drv.NAMES.allocate(static_cast<std::int64_t>(sim.drv.ND) + sim.drv.IPR + sim.drv.MPR);
        sim.drv.OBSNAM.allocate(sim.drv.NDD);
        OBS1BAS6RP(sim);
    }
    // An OBS file whose output base names files in the sandbox.
    std::string obs_file(const std::string& base = "run") const { return box.path(base) + " 0\n"; }

    float obssim(int N) { return sim.X.at(sim.obs.loc.OBSSIM + N - 1); }
    float obswt(int N) { return sim.X.at(sim.obs.loc.OBSWT + N - 1); }
    float obsval(int N) { return sim.X.at(sim.obs.loc.OBSVAL + N - 1); }
    float obstime(int N) { return sim.X.at(sim.obs.loc.OBSTIME + N - 1); }
};

struct ObsWorld : ObservationWorld {
    static constexpr int HOB = 31;

    // COLUMNS x ROWS x LAYERS cells, 100 x 100 unless the column widths and
    // row heights are given, one each.
    ObsWorld(int columns, int rows, int layers, std::vector<Period> periods = {Period{}},
             std::vector<float> column_widths = {}, std::vector<float> row_heights = {})
        : ObservationWorld(grid(columns, rows, layers, column_widths, row_heights), periods) {
        sim.SIMCLASS = vtest::simulation_class(periods);
    }
    static vtest::GridSpec grid(int columns, int rows, int layers, const std::vector<float>& column_widths,
                                const std::vector<float>& row_heights) {
        vtest::GridSpec spec(columns, rows, layers);
        spec.column_widths = column_widths.empty() ? std::vector<float>{100.0f} : column_widths;
        spec.row_heights = row_heights.empty() ? std::vector<float>{100.0f} : row_heights;
        return spec;
    }

    // The global phases on the given OBS and HOB files (no HOB file when
    // HOB_TEXT is empty).
    void setup(const std::string& obs_text, const std::string& hob_text) {
        input(slot::OBS, OBS, "run.obs", obs_text);
        if (!hob_text.empty()) input(slot::HOB, HOB, "run.hob", hob_text);
        global_phases(slot::HOB, OBS1BAS6HAL, OBS1BAS6HRP);
    }
    // The head-observation phase after time step s of the pass.
    void step(int s) {
        sim.bas.ISTEPALL = s;
        OBS1BAS6HFM(sim);
    }

    float& strt(int K, int I, int J) { return sim.STRT()[cell(K, I, J)]; }

    float frac(int N) { return sim.X.at(sim.obs.loc.OBSFRAC + N - 1); }
    std::int32_t hobrec(int field, int N) { return sim.IX.at(sim.obs.loc.HOBREC + 5 * (N - 1) + field - 1); }
    const float* coef(int N) { return sim.X.ptr(sim.obs.loc.HOBCOEF + 4 * (N - 1)); }

    // The listing from the given offset on (what a phase added).
    std::string listing_from(std::size_t from) { return listing().substr(from); }
};

}  // namespace otest
