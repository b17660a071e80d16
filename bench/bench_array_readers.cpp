// Array readers on a large plane: the cost per value of reading one layer of
// 1000 x 1000 values through an array control record, in free format and
// with a user format.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "global/utl6.hpp"

namespace {

constexpr int N = 1000;

// Writes the control record and the values into a scratch file once.
std::string write_plane(const char* record, bool fixed_width) {
    char tmpl[] = "/tmp/veldran-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::string path = dir + (fixed_width ? "/fixed.txt" : "/free.txt");
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "%s\n", record);
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            const double v = 100.0 + 0.001 * ((i * 7 + j * 13) % 10000);
            if (fixed_width)
                std::fprintf(f, "%8.3f%s", v, j % 10 == 9 ? "\n" : "");
            else
                std::fprintf(f, "%.3f%s", v, j % 20 == 19 ? "\n" : " ");
        }
    }
    std::fclose(f);
    return path;
}

void read_plane(benchmark::State& state, const std::string& path) {
    std::vector<float> a(static_cast<std::size_t>(N) * N);
    for (auto _ : state) {
        vld::Units io;
        io.open(10, path, vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
        io.open(11, "/dev/null", vld::FileStatus::Unknown, vld::FileForm::Formatted, vld::FileAction::Write);
        vld::U2DREL(io, a.data(), "BENCHMARK ARRAY", N, N, 1, 10, 11);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(N) * N);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

void BM_U2DREL_Free(benchmark::State& state) { read_plane(state, write_plane("INTERNAL 1.0 (FREE) -1", false)); }
void BM_U2DREL_10F8_3(benchmark::State& state) { read_plane(state, write_plane("INTERNAL 1.0 (10F8.3) -1", true)); }

}  // namespace

BENCHMARK(BM_U2DREL_Free)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U2DREL_10F8_3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
