// A small simulation for the tests of the advective-transport observations:
// a layered grid with its elevations (confining beds where asked), a
// stress-period table, a listing file (also the global file), the OBS and
// ADV2 files the test writes, and the observation phases run in the driver's
// order up to the end of the global read phase.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "advective/obs1adv2.hpp"
#include "observations/obs_world.hpp"
#include "support/grid.hpp"
#include "support/world.hpp"

namespace atest {

using namespace vld;
using vtest::Period;

struct AdvWorld : otest::ObservationWorld {
    static constexpr int ADV = 31;

    // COLUMNS x ROWS cells of COLUMN_WIDTH x ROW_HEIGHT; layer K runs from
    // TOP - (K-1) DZ down by DZ; a layer listed in BEDS has a confining bed
    // of thickness DZ below it (so the next layer starts DZ lower).
    AdvWorld(int columns, int rows, int layers, std::vector<Period> periods = {Period{}}, float column_width = 100.0f,
             float row_height = 100.0f, float top = 10.0f, float dz = 10.0f, std::vector<int> beds = {})
        : ObservationWorld(grid(columns, rows, layers, column_width, row_height, top, dz, beds), periods) {}
    static vtest::GridSpec grid(int columns, int rows, int layers, float column_width, float row_height, float top,
                                float dz, const std::vector<int>& beds) {
        vtest::GridSpec layered(columns, rows, layers, column_width, row_height);
        layered.beds = beds;
        layered.top = top;
        layered.dz = dz;
        return layered;
    }

    // The global phases with the given ADV2 file and no other observation
    // type.
    void setup(const std::string& adv_text) {
        input(slot::OBS, OBS, "run.obs", obs_file());
        input(slot::ADV2, ADV, "run.adv", adv_text);
        global_phases(slot::ADV2, OBS1ADV2AL, OBS1ADV2RP);
    }

    float flowwt(int I, int J) {
        return sim.X.at(sim.obs.loc.FLOWWT + static_cast<std::int64_t>(J - 1) * sim.obs.NDMHDIM + (I - 1));
    }
    float por(int slice, int I, int J) {
        return sim.X.at(sim.adv.loc.POR + static_cast<std::int64_t>(slice - 1) * sim.NUMCOL * sim.NUMROW +
                        static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1));
    }
};

}  // namespace atest
