// A small simulation for the tests of the observation process: a grid with
// its arrays, a stress-period table, a listing file (also the global file),
// the OBS and HOB files the test writes, and the observation phases run in
// the driver's order up to the end of the global read phase. The test then
// sets heads and IBOUND and calls the phase of each time step.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_hob.hpp"
#include "observations/obs1bas6_output.hpp"
#include "platform/stop.hpp"
#include "support/grid.hpp"
#include "support/sandbox.hpp"

namespace otest {

using namespace vld;

struct Period {
    float perlen = 1.0f;
    int ntstep = 1;
    float tsmult = 1.0f;
    int steady = 1;
};

struct ObsWorld {
    static constexpr int LST = 12;  // listing and global file
    static constexpr int OBS = 30, HOB = 31;

    vtest::Sandbox box;
    Run run;
    Simulation sim{run};
    Units& io = sim.io;

    ObsWorld(int numcol, int numrow, int numlay, std::vector<Period> periods = {Period{}}, std::vector<float> delr = {},
             std::vector<float> delc = {}) {
        run.io.set_console(std::tmpfile(), nullptr);
        sim.IULIST = sim.IUGLOB = LST;
        EXPECT_TRUE(io.open(LST, box.path("list.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        sim.NPER = static_cast<int>(periods.size());
        int steady = 0;
        for (int k = 1; k <= sim.NPER; ++k) {
            const Period& p = periods[static_cast<std::size_t>(k - 1)];
            sim.PERLEN[k] = p.perlen;
            sim.NTSTEP[k] = p.ntstep;
            sim.TSMULT[k] = p.tsmult;
            sim.SSFLAG[k] = p.steady;
            steady += p.steady;
        }
        sim.SIMCLASS = steady == sim.NPER ? 0 : (steady == 0 ? 1 : -1);
        sim.PROCMODE = -1;
        vtest::GridSpec grid(numcol, numrow, numlay);
        grid.delr = delr.empty() ? std::vector<float>{100.0f} : delr;
        grid.delc = delc.empty() ? std::vector<float>{100.0f} : delc;
        vtest::build_grid(sim, grid);
    }

    void input(int s, int u, const std::string& name, const std::string& text) {
        box.write(name, text);
        ASSERT_TRUE(io.open(u, box.path(name), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        sim.TYPEUNIT[s] = u;
    }

    // The observation phases of the define, allocate and global read phases
    // on the given OBS and HOB files (no HOB file when HOB_TEXT is empty).
    void setup(const std::string& obs_text, const std::string& hob_text) {
        input(slot::OBS, OBS, "run.obs", obs_text);
        if (!hob_text.empty()) input(slot::HOB, HOB, "run.hob", hob_text);
        OBS1BAS6DF(sim);
        OBS1BAS6AL(sim);
        if (sim.TYPEUNIT[slot::HOB] > 0) OBS1BAS6HAL(sim);
        reserve_and_preset();
        if (sim.TYPEUNIT[slot::HOB] > 0) OBS1BAS6HRP(sim);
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

    // The head-observation phase after time step s of the pass.
    void step(int s) {
        sim.bas.ISTEPALL = s;
        OBS1BAS6HFM(sim);
    }

    std::int64_t cell(int K, int I, int J) const { return sim.cell(J, I, K); }
    double& head(int K, int I, int J) { return sim.HNEW()[cell(K, I, J)]; }
    float& strt(int K, int I, int J) { return sim.STRT()[cell(K, I, J)]; }
    std::int32_t& ibound(int K, int I, int J) { return sim.IBOUND()[cell(K, I, J)]; }

    float obssim(int N) { return sim.X.at(sim.obs.loc.OBSSIM + N - 1); }
    float obswt(int N) { return sim.X.at(sim.obs.loc.OBSWT + N - 1); }
    float obsval(int N) { return sim.X.at(sim.obs.loc.OBSVAL + N - 1); }
    float frac(int N) { return sim.X.at(sim.obs.loc.OBSFRAC + N - 1); }
    float obstime(int N) { return sim.X.at(sim.obs.loc.OBSTIME + N - 1); }
    std::int32_t hobrec(int field, int N) { return sim.IX.at(sim.obs.loc.HOBREC + 5 * (N - 1) + field - 1); }
    const float* coef(int N) { return sim.X.ptr(sim.obs.loc.HOBCOEF + 4 * (N - 1)); }

    std::string listing() {
        io.flush_all();
        return box.read("list.txt");
    }
    // The listing from the given offset on (what a phase added).
    std::string listing_from(std::size_t from) { return listing().substr(from); }

    template <class F>
    std::string stops(F&& f) {
        EXPECT_THROW(f(), StopRun);
        return listing();
    }
};

}  // namespace otest
