// Cell-by-cell budget output of a large grid: a full record of one million
// cells, and a compact list record of 100 000 entries written entry by entry
// as a list package writes them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "global/utl6_cbc.hpp"

namespace {

using namespace vld;

constexpr int NUMCOL = 200, NUMROW = 100, NUMLAY = 50;  // 1 000 000 cells
constexpr int NLIST = 100000;
constexpr int UNIT = 40;

// The process id keeps two runs on one machine apart; both benchmarks of a run share the name,
// which works because each removes the file once its loop is over.
std::string scratch_path() { return "/tmp/veldran_bench_" + std::to_string(::getpid()) + ".cbc"; }

void BM_FullRecord(benchmark::State& state) {
    Units io;
    const std::string path = scratch_path();
    std::vector<float> flows(static_cast<std::size_t>(NUMCOL) * NUMROW * NUMLAY, 1.5f);
    for (auto _ : state) {
        // Opened and closed inside the timed loop with Replace, so each iteration writes one
        // record to an empty file instead of growing the last one, and the time includes both
        // calls.
        io.open(UNIT, path, FileStatus::Replace, FileForm::Binary);
        UBUDSV(io, 1, 1, "FLOW RIGHT FACE ", UNIT, flows.data(), NUMCOL, NUMROW, NUMLAY, -1);
        io.close(UNIT);
    }
    std::remove(path.c_str());
    // One iteration counts 4 bytes for each of the million floats and 36 more: 4 000 036 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (36 + 4 * flows.size()));
}
BENCHMARK(BM_FullRecord)->Unit(benchmark::kMillisecond);

void BM_CompactListRecord(benchmark::State& state) {
    Units io;
    const std::string path = scratch_path();
    std::vector<std::int32_t> ibound(static_cast<std::size_t>(NUMCOL) * NUMROW * NUMLAY, 1);
    for (auto _ : state) {
        io.open(UNIT, path, FileStatus::Replace, FileForm::Binary);
        UBDSV2(io, 1, 1, "           WELLS", UNIT, NUMCOL, NUMROW, NUMLAY, NLIST, 0, 1.0f, 1.0f, 1.0f, ibound.data());
        // As many entries follow as the NLIST passed to the header call. They run through the
        // cells with the column fastest and no cell repeated: n = 20000 gives column 1, row 1,
        // layer 2, and the last, n = 99999, column 200, row 100, layer 5.
        for (int n = 0; n < NLIST; ++n) {
            UBDSVA(io, UNIT, NUMCOL, NUMROW, 1 + n % NUMCOL, 1 + (n / NUMCOL) % NUMROW, 1 + n / (NUMCOL * NUMROW),
                   -1.0f, ibound.data(), NUMLAY);
        }
        io.close(UNIT);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * NLIST);
}
BENCHMARK(BM_CompactListRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
