// The clock and the listing of a small test simulation, beside its grid
// (grid.hpp): the stress-period table as the discretization reader leaves
// it, and the listing file, which is also the global file, in a scratch
// directory. The test worlds of the packages and processes build on them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/global_state.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"

namespace vtest {

// One stress period: its length, time steps, step multiplier and SSFLAG
// (1 steady, 0 transient).
struct Period {
    float perlen = 1.0f;
    int ntstep = 1;
    float tsmult = 1.0f;
    int steady = 1;
};

// NPER and the period arrays PERLEN, NTSTEP, TSMULT and SSFLAG of the table.
inline void set_periods(vld::GlobalState& sim, const std::vector<Period>& periods) {
    sim.NPER = static_cast<int>(periods.size());
    for (int k = 1; k <= sim.NPER; ++k) {
        const Period& p = periods[static_cast<std::size_t>(k - 1)];
        sim.PERLEN[k] = p.perlen;
        sim.NTSTEP[k] = p.ntstep;
        sim.TSMULT[k] = p.tsmult;
        sim.SSFLAG[k] = p.steady;
    }
}

// SIMCLASS of the table: 0 when every period is steady, 1 when none is, -1
// for a mix.
inline int simulation_class(const std::vector<Period>& periods) {
    int steady = 0, transient = 0;
    for (const Period& p : periods) (p.steady != 0 ? steady : transient) += 1;
    return transient == 0 ? 0 : steady == 0 ? 1 : -1;
}

// The console to a scratch file, and the file PATH on unit UNIT as the
// listing file and the global file.
inline void open_listing(vld::GlobalState& sim, int unit, const std::string& path) {
    sim.run.io.set_console(std::tmpfile(), nullptr);
    sim.IULIST = sim.IUGLOB = unit;
    EXPECT_TRUE(sim.io.open(unit, path, vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
}

// A simulation in a scratch directory with its listing file (list.txt on
// unit LST), for the tests that call a package's or a process's phases
// themselves. Cells are addressed by layer, row and column.
struct World {
    static constexpr int LST = 12;  // listing and global file

    Sandbox box;
    vld::Run run;
    vld::Simulation sim{run};
    vld::Units& io = sim.io;

    World() { open_listing(sim, LST, box.path("list.txt")); }

    // Writes TEXT to the file NAME and opens it on unit U as the input of
    // name-file slot S.
    void input(int s, int u, const std::string& name, const std::string& text) {
        box.write(name, text);
        ASSERT_TRUE(
            io.open(u, box.path(name), vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read).ok);
        sim.TYPEUNIT[s] = u;
    }

    std::int64_t cell(int K, int I, int J) const { return sim.cell(J, I, K); }
    double& head(int K, int I, int J) { return sim.HNEW()[cell(K, I, J)]; }
    std::int32_t& IBOUND(int K, int I, int J) { return sim.IBOUND()[cell(K, I, J)]; }

    // Everything written to the listing so far.
    std::string listing() {
        io.flush_all();
        return box.read("list.txt");
    }
    // Runs F, expects it to stop the run, and returns the listing.
    template <class F>
    std::string stops(F&& f) {
        EXPECT_THROW(f(), vld::StopRun);
        return listing();
    }
};

}  // namespace vtest
