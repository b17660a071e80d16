// A small simulation for the tests of the advective-transport observations:
// a layered grid with its elevations (confining beds where asked), a
// stress-period table, a listing file (also the global file), the OBS and
// ADV2 files the test writes, and the observation phases run in the driver's
// order up to the end of the global read phase.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "advective/obs1adv2.hpp"
#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "observations/obs1bas6.hpp"
#include "platform/stop.hpp"
#include "support/grid.hpp"
#include "support/sandbox.hpp"

namespace atest {

using namespace vld;

struct Period {
    float perlen = 1.0f;
    int ntstep = 1;
    int steady = 1;
};

struct AdvWorld {
    static constexpr int LST = 12;  // listing and global file
    static constexpr int OBS = 30, ADV = 31;

    vtest::Sandbox box;
    Run run;
    Simulation sim{run};
    Units& io = sim.io;

    // NUMCOL x NUMROW cells of DELR x DELC; layer K runs from TOP - (K-1) DZ
    // down by DZ; a layer listed in BEDS has a confining bed of thickness
    // DZ below it (so the next layer starts DZ lower).
    AdvWorld(int numcol, int numrow, int numlay, std::vector<Period> periods = {Period{}}, float delr = 100.0f,
             float delc = 100.0f, float top = 10.0f, float dz = 10.0f, std::vector<int> beds = {}) {
        run.io.set_console(std::tmpfile(), nullptr);
        sim.IULIST = sim.IUGLOB = LST;
        EXPECT_TRUE(io.open(LST, box.path("list.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        sim.NPER = static_cast<int>(periods.size());
        for (int k = 1; k <= sim.NPER; ++k) {
            const Period& p = periods[static_cast<std::size_t>(k - 1)];
            sim.PERLEN[k] = p.perlen;
            sim.NTSTEP[k] = p.ntstep;
            sim.TSMULT[k] = 1.0f;
            sim.SSFLAG[k] = p.steady;
        }
        sim.PROCMODE = -1;
        vtest::GridSpec grid(numcol, numrow, numlay, delr, delc);
        grid.beds = beds;
        grid.top = top;
        grid.dz = dz;
        vtest::build_grid(sim, grid);
    }

    void input(int s, int u, const std::string& name, const std::string& text) {
        box.write(name, text);
        ASSERT_TRUE(io.open(u, box.path(name), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        sim.TYPEUNIT[s] = u;
    }

    // The observation phases of the define, allocate and global read phases
    // with the given ADV2 file and no other observation type.
    void setup(const std::string& adv_text) {
        input(slot::OBS, OBS, "run.obs", box.path("run") + " 0\n");
        input(slot::ADV2, ADV, "run.adv", adv_text);
        OBS1BAS6DF(sim);
        OBS1BAS6AL(sim);
        if (sim.TYPEUNIT[slot::ADV2] > 0) OBS1ADV2AL(sim);
        OBS1BAS6AC(sim);
        sim.X.allocate(sim.X.used());
        sim.Z.allocate(sim.Z.used());
        sim.IX.allocate(sim.IX.used());
        sim.drv.NDD = sim.drv.ND > 0 ? sim.drv.ND : 1;
        sim.drv.NAMES.allocate(static_cast<std::int64_t>(sim.drv.ND) + sim.drv.IPR + sim.drv.MPR);
        sim.drv.OBSNAM.allocate(sim.drv.NDD);
        OBS1BAS6RP(sim);
        if (sim.TYPEUNIT[slot::ADV2] > 0) OBS1ADV2RP(sim);
        OBS1BAS6CK(sim);
    }

    std::int64_t cell(int K, int I, int J) const { return sim.cell(J, I, K); }
    double& head(int K, int I, int J) { return sim.HNEW()[cell(K, I, J)]; }
    std::int32_t& ibound(int K, int I, int J) { return sim.IBOUND()[cell(K, I, J)]; }

    float obssim(int N) { return sim.X.at(sim.obs.loc.OBSSIM + N - 1); }
    float obsval(int N) { return sim.X.at(sim.obs.loc.OBSVAL + N - 1); }
    float obstime(int N) { return sim.X.at(sim.obs.loc.OBSTIME + N - 1); }
    float flowwt(int I, int J) {
        return sim.X.at(sim.obs.loc.FLOWWT + static_cast<std::int64_t>(J - 1) * sim.obs.NDMHDIM + (I - 1));
    }
    float por(int slice, int I, int J) {
        return sim.X.at(sim.adv.loc.POR + static_cast<std::int64_t>(slice - 1) * sim.NUMCOL * sim.NUMROW +
                        static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1));
    }

    std::string listing() {
        io.flush_all();
        return box.read("list.txt");
    }
    template <class F>
    std::string stops(F&& f) {
        EXPECT_THROW(f(), StopRun);
        return listing();
    }
};

}  // namespace atest
