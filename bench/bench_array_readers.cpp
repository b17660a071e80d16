// Array readers on a large plane: the cost per value of reading one layer of
// 1000 x 1000 values through an array control record, in free format and
// with a user format.
//
// Targets: 10^6 values read in under 0.04 s, and at most 300 instructions per
// value, in free format and in fixed format alike. The instructions are
// counted by the processor's counter (perf_event_open) over the read alone,
// when the system lets the process count them; the counter is then reported
// as instructions per value ("instr/value"), else it is left out.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "global/utl6.hpp"

namespace {

constexpr int N = 1000;

// Instructions retired in user space by this thread, while enabled.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool available() const { return fd_ >= 0; }
    void start() {
        if (fd_ < 0) return;
        ::ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        ::ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
    std::uint64_t stop() {
        if (fd_ < 0) return 0;
        ::ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        std::uint64_t n = 0;
        if (::read(fd_, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return 0;
        return n;
    }

private:
    int fd_ = -1;
};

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
    InstructionCounter counter;
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        vld::Units io;
        io.open(10, path, vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
        io.open(11, "/dev/null", vld::FileStatus::Unknown, vld::FileForm::Formatted, vld::FileAction::Write);
        counter.start();
        vld::U2DREL(io, a.data(), "BENCHMARK ARRAY", N, N, 1, 10, 11);
        instructions += counter.stop();
        benchmark::DoNotOptimize(a.data());
    }
    const double values = static_cast<double>(state.iterations()) * N * N;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(N) * N);
    if (counter.available() && instructions > 0)
        state.counters["instr/value"] = static_cast<double>(instructions) / values;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

void BM_U2DREL_Free(benchmark::State& state) { read_plane(state, write_plane("INTERNAL 1.0 (FREE) -1", false)); }
void BM_U2DREL_10F8_3(benchmark::State& state) { read_plane(state, write_plane("INTERNAL 1.0 (10F8.3) -1", true)); }

}  // namespace

BENCHMARK(BM_U2DREL_Free)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U2DREL_10F8_3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
