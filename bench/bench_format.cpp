// Formatted output speed: one million values through a cached format, against
// plain snprintf of the same values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/format.hpp"

namespace {

using namespace vld::fmt;

constexpr std::size_t kValues = 1000000;
// Must divide kValues, since each loop takes kRow values at a time without checking for a shorter
// last row; it also matches the repeat count 10 in both formats.
constexpr std::size_t kRow = 10;

// The fixed seed gives all four benchmarks the same sequence, so their times differ by the
// formatting and not by the data.
std::vector<double> values() {
    std::vector<double> v(kValues);
    std::uint64_t s = 42;
    for (double& x : v) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves 53 bits, as many as a double holds exactly; scaled by 2^-53 they lie in
        // [0, 1), so the mantissa lies in [1, 10).
        const double mant = 1.0 + static_cast<double>(s >> 11) * 0x1.0p-53 * 9.0;
        // Exponents run from -6 to 6, so magnitudes span 1E-6 to just under 1E7 and the G format
        // meets both its fixed and its exponent form.
        const int e = static_cast<int>((s >> 3) % 13) - 6;
        x = ((s >> 1) & 1 ? -mant : mant) * std::pow(10.0, e);
    }
    return v;
}

// Drops the text and adds its length plus one for a line end, so no file output enters the time.
struct CountingSink final : RecordSink {
    std::size_t bytes = 0;
    void record(std::string_view line) override { bytes += line.size() + 1; }
};

void BM_EngineE(benchmark::State& state) {
    const std::vector<double> v = values();
    // Compiled before the loop, so parsing the format is not timed.
    const CompiledFormat& f = compile("(1X,1P,10E12.4)");
    for (auto _ : state) {
        CountingSink sink;
        for (std::size_t i = 0; i < kValues; i += kRow) {
            const OutItem row[] = {std::span<const double>(v.data() + i, kRow)};
            write_formatted(f, row, sink);
        }
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

void BM_EngineIG(benchmark::State& state) {
    const std::vector<double> v = values();
    const CompiledFormat& f = compile("(1X,I3,10(1X,G12.5))");
    for (auto _ : state) {
        CountingSink sink;
        for (std::size_t i = 0; i < kValues; i += kRow) {
            // The modulus keeps the row number within the three columns of I3: row 1000 prints as
            // 0.
            const OutItem row[] = {static_cast<int>(i / kRow % 1000), std::span<const double>(v.data() + i, kRow)};
            write_formatted(f, row, sink);
        }
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

// The same rows with snprintf: "%12.4E" is the nearest printf form of 1PE12.4.
void BM_SnprintfE(benchmark::State& state) {
    const std::vector<double> v = values();
    char line[256];
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < kValues; i += kRow) {
            // Starts at 1 because the blank set below stands for the 1X; ten fields of 12 then
            // make a row of 121 characters, which fits the buffer.
            int n = 1;
            line[0] = ' ';
            for (std::size_t k = 0; k < kRow; ++k)
                n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%12.4E", v[i + k]);
            bytes += static_cast<std::size_t>(n) + 1;
            benchmark::DoNotOptimize(line);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

// Same widths as the engine's row, 4 + 10 x 13 = 134 characters, but not the same text: %G drops
// trailing zeros and switches to an exponent at other magnitudes than Fortran's G.
void BM_SnprintfIG(benchmark::State& state) {
    const std::vector<double> v = values();
    char line[256];
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < kValues; i += kRow) {
            int n = std::snprintf(line, sizeof line, " %3d", static_cast<int>(i / kRow % 1000));
            for (std::size_t k = 0; k < kRow; ++k)
                n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %12.5G", v[i + k]);
            bytes += static_cast<std::size_t>(n) + 1;
            benchmark::DoNotOptimize(line);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

// Each engine benchmark is registered next to its snprintf counterpart, and both count kValues
// items per iteration, so their rates compare directly.
BENCHMARK(BM_EngineE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineIG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfIG)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
