// A block-centred flow model on a large grid for the benchmarks: NLAY
// layers of n x n cells, the flow arrays prepared, heads that vary across
// the grid and, in convertible layers with wetting, a dry corner.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "context/simulation.hpp"
#include "flow/gwf1bas6.hpp"
#include "flow/gwf1bcf6.hpp"
#include "global/glo1bas6.hpp"

namespace bench {

using namespace vld;

// A transient model of NLAY layers of n x n cells, with the block-centred
// flow arrays prepared, heads that vary across the grid and a dry corner.
struct Model {
    // reserve, when given, reserves further segments of RX and IR before
    // they are allocated.
    Model(int n, int nlay, bool convertible, const std::function<void(Simulation&)>& reserve = {}) : sim(run) {
        char tmpl[] = "/tmp/veldran-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        run.io.set_console(std::fopen("/dev/null", "w"), nullptr);
        sim.IULIST = 11;
        run.io.open(11, "/dev/null", FileStatus::Unknown, FileForm::Formatted, FileAction::Write);
        sim.NUMCOL = sim.NUMROW = n;
        sim.NUMLAY = nlay;
        sim.NUMCELL = n * n * nlay;
        sim.NBOTELEV = nlay;
        sim.NPER = 1;
        sim.PERLEN[1] = 1.0f;
        sim.NTSTEP[1] = 1;
        sim.TSMULT[1] = 1.0f;
        sim.SSFLAG[1] = 0;
        sim.SIMCLASS = 1;
        sim.PERNUM = sim.STEPNUM = sim.ITERNUM = 1;
        sim.DELT = 1.0f;
        for (int K = 1; K <= nlay; ++K) sim.BOTIDX[K] = K;
        const std::int64_t nrc = static_cast<std::int64_t>(n) * n, nijk = nrc * nlay;
        reserve_grid_arrays(sim);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());

        const std::string bcf = dir + "/bcf.txt";
        std::FILE* f = std::fopen(bcf.c_str(), "w");
        std::fprintf(f, "0 -1E30 %d 0.5 1 0\n", convertible ? 1 : 0);
        for (int K = 1; K <= nlay; ++K) std::fprintf(f, "%d ", convertible ? 3 : 0);
        std::fprintf(f, "\n");
        std::fclose(f);
        sim.FREEFLG = 1;
        sim.TYPEUNIT[slot::BCF6] = 13;
        run.io.open(13, bcf, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        GWF1BCF6ALP(sim);
        if (reserve) reserve(sim);
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used());

        for (int j = 0; j < n; ++j) sim.DELR()[j] = sim.DELC()[j] = 10.0f;
        for (int s = 0; s <= nlay; ++s)
            for (std::int64_t c = 0; c < nrc; ++c) sim.BOTELEV()[s * nrc + c] = 100.0f - 10.0f * s;
        Gwf1Bcf6& b = sim.bcf;
        float* T = convertible ? sim.RX.ptr(b.loc.BCFHY) : sim.CC();
        for (std::int64_t c = 0; c < nijk; ++c) {
            const std::int64_t col = c % n, row = (c / n) % n;
            T[c] = 1.0f + 0.5f * std::sin(0.01f * static_cast<float>(col + 3 * row));
            sim.HNEW()[c] = 95.0 - 10.0 * static_cast<double>(c / nrc) + 0.001 * static_cast<double>(col + row);
            sim.IBOUND()[c] = (col == 0 && row == 0) ? -1 : 1;
            sim.RX.ptr(b.loc.STOPRIM)[c] = 1e-4f;
        }
        if (convertible) {
            for (std::int64_t c = 0; c < nrc * b.KB; ++c) sim.RX.ptr(b.loc.WETDRY)[c] = 1.0f;
            for (std::int64_t c = 0; c < nrc * b.KT; ++c) sim.RX.ptr(b.loc.STOSEC)[c] = 0.1f;
            // A dry corner of the top layer.
            for (int row = 0; row < n / 10; ++row)
                for (int col = 1; col < n / 10; ++col) sim.HNEW()[row * n + col] = 80.0;
        }
        for (std::int64_t c = 0; c < nrc * (nlay - 1); ++c) sim.CV()[c] = 1e-3f;
        for (std::int64_t c = 0; c < nijk; ++c) sim.HPREV()[c] = static_cast<float>(sim.HNEW()[c]) + 0.01f;
        for (int K = 1; K <= nlay; ++K) sim.RX.ptr(b.loc.BCFTRPY)[K - 1] = 1.0f;
        SGWF1BCF6N(sim.io, sim.HNEW(), sim.IBOUND(), sim.RX.ptr(b.loc.STOPRIM), sim.RX.ptr(b.loc.STOSEC), sim.CR(),
                   sim.CC(), sim.CV(), sim.RX.ptr(b.loc.BCFHY), sim.RX.ptr(b.loc.BCFTRPY), sim.DELR(), sim.DELC(),
                   b.BCFSTEADY, n, n, nlay, sim.IULIST, sim.RX.ptr(b.loc.WETDRY), b.BCFWETFLG,
                   sim.RX.ptr(b.loc.BCFCVWD), b.BCFTYP.data(), b.BCFAVG.data());
    }
    ~Model() {
        run.io.close_all();
        std::filesystem::remove_all(dir);
    }
    Run run;
    Simulation sim;
    std::string dir;
};

}  // namespace bench
