// A block-centred flow model on a large grid for the benchmarks: NUMLAY
// layers of n x n cells, the flow arrays prepared, heads that vary across
// the grid and, in convertible layers with wetting, a dry corner.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "context/simulation.hpp"
#include "flow/gwf1bas6.hpp"
#include "flow/gwf1bcf6.hpp"
#include "global/glo1bas6.hpp"
#include "bench_grid.hpp"

namespace bench {

using namespace vld;

// A transient model of NUMLAY layers of n x n cells, with the block-centred
// flow arrays prepared, heads that vary across the grid and a dry corner.
struct Model {
    // reserve, when given, reserves further segments of RX and IR before
    // they are allocated.
    Model(int n, int numlay, bool convertible, const std::function<void(Simulation&)>& reserve = {}) : sim(run) {
        dir = vbench::transient_grid(run, sim, n, numlay);
        const std::int64_t nrc = static_cast<std::int64_t>(n) * n, nijk = nrc * numlay;

        const std::string bcf = dir + "/bcf.txt";
        std::FILE* f = std::fopen(bcf.c_str(), "w");
        std::fprintf(f, "0 -1E30 %d 0.5 1 0\n", convertible ? 1 : 0);
        for (int K = 1; K <= numlay; ++K) std::fprintf(f, "%d ", convertible ? 3 : 0);
        std::fprintf(f, "\n");
        std::fclose(f);
        sim.FREEFLG = 1;
        sim.TYPEUNIT[slot::BCF6] = 13;
        run.io.open(13, bcf, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        GWF1BCF6ALP(sim);
        if (reserve) reserve(sim);
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used());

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
        vbench::prepare_block_centred_flow(sim);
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
