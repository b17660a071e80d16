// The multigrid solver's double-precision heads, bit for bit: every
// smoother and coarsening on grids with odd sizes, inactive, specified-head
// and isolated cells, storage terms and conductances that differ by orders
// of magnitude. The multigrid kernels are tuned for speed; this test holds
// them to the exact heads and iteration counts they gave before. A digest
// covers the bytes of every head, the outer and inner iterations of each
// time step and the solver's listing.
//
// To print the digests afresh (only when a change of results is intended),
// run the test with VELDRAN_RECORD_OUTPUT_BITS=1 in the environment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/stop.hpp"
#include "solvers/test_gmg_support.hpp"
#include "support/lcg.hpp"

namespace {

struct Shape {
    int nc, nr, nl;
};

// A heterogeneous problem: conductances log-uniform over four decades,
// specified heads on the west column of the top layer and the east column of
// the bottom layer, inactive cells scattered at random, one active cell whose
// links are all zero (the assembly cuts it), storage on every third cell.
void fill(gmgtest::Grid& g, std::uint32_t seed) {
    vtest::Lcg rng(seed);
    auto cond = [&] { return static_cast<float>(std::exp(std::log(10.0) * (4.0 * rng.uniform() - 2.0))); };
    const int nc = g.nc(), nr = g.nr(), nl = g.nl();
    for (int k = 0; k < nl; ++k)
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j) {
                const std::int64_t n = g.at(j, i, k);
                g.CR()[n] = j < nc - 1 ? cond() : 0.0f;
                g.CC()[n] = i < nr - 1 ? cond() : 0.0f;
                if (k < nl - 1) g.CV()[n] = 0.1f * cond();
                g.IB()[n] = rng.uniform() < 0.08 ? 0 : 1;
                g.H()[n] = 10.0 * rng.uniform();
                g.HEADCOEF()[n] = n % 3 == 0 ? -static_cast<float>(0.01 * rng.uniform()) : 0.0f;
                g.RIGHTSIDE()[n] = static_cast<float>(0.5 - rng.uniform()) + g.HEADCOEF()[n] * 5.0f;
            }
    for (int i = 0; i < nr; ++i) {
        g.IB()[g.at(0, i, 0)] = -1;
        g.H()[g.at(0, i, 0)] = 20.0;
        g.IB()[g.at(nc - 1, i, nl - 1)] = -1;
        g.H()[g.at(nc - 1, i, nl - 1)] = 0.0;
    }
    // An active cell without conductance, away from the specified heads.
    const int j = nc / 2, i = nr / 2, k = nl / 2;
    const std::int64_t n = g.at(j, i, k);
    g.IB()[n] = 1;
    g.CR()[n] = 0.0f;
    g.CC()[n] = 0.0f;
    if (j > 0) g.CR()[n - 1] = 0.0f;
    if (i > 0) g.CC()[n - nc] = 0.0f;
    if (k < nl - 1) g.CV()[n] = 0.0f;
    if (k > 0) g.CV()[n - static_cast<std::int64_t>(nc) * nr] = 0.0f;
}

std::uint64_t fnv(std::uint64_t h, const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t k = 0; k < n; ++k) {
        h ^= b[k];
        h *= 1099511628211ULL;
    }
    return h;
}

struct Case {
    const char* label;
    Shape shape;
    int ism, isc;
    double relax;
    std::uint64_t digest;
};

// Recorded with the solver as it was before its kernels were tuned.
const Case kCases[] = {
    {"3-D ILU full", {13, 11, 5}, 0, 0, 0.0, 0xd1ea555c677774a9ULL},
    {"3-D SGS full", {13, 11, 5}, 1, 0, 0.0, 0xa43fcc575ab8f5a8ULL},
    {"3-D no smoother", {13, 11, 5}, 2, 0, 0.0, 0x6c1f2743f24b26f6ULL},
    {"3-D ILU cols rows", {13, 11, 5}, 0, 1, 0.0, 0xab13874919fb5cb7ULL},
    {"3-D SGS rows layers", {13, 11, 5}, 1, 2, 0.0, 0x04beb2b233891f05ULL},
    {"3-D ILU cols layers", {13, 11, 5}, 0, 3, 0.0, 0xc5ea1f6654521c2aULL},
    {"3-D MIC one level", {13, 11, 5}, 0, 4, 0.97, 0xe1807f7ddb8b69b0ULL},
    {"3-D SGS one level", {13, 11, 5}, 1, 4, 0.0, 0xf648dd5babec249fULL},
    {"2-D ILU full", {33, 17, 1}, 0, 0, 0.0, 0x90d1c2ecbaccf4ebULL},
    {"2-D SGS cols rows", {33, 17, 1}, 1, 1, 0.0, 0x65ce7f48165ea1b5ULL},
    {"section ILU full", {21, 1, 9}, 0, 0, 0.0, 0x15f499be78b1cec1ULL},
    {"column SGS full", {1, 1, 12}, 1, 0, 0.0, 0x7d49b7b760c03473ULL},
    {"even 3-D ILU full", {16, 8, 4}, 0, 0, 0.0, 0xab2c7dcc9dad0383ULL},
};

}  // namespace

TEST(GmgBits, HeadsAndIterationsAreAsRecorded) {
    const bool record = std::getenv("VELDRAN_RECORD_OUTPUT_BITS") != nullptr;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        gmgtest::Grid g(c.shape.nc, c.shape.nr, c.shape.nl);
        fill(g, 20240917u + static_cast<std::uint32_t>(c.shape.nc * 31 + c.shape.nl));
        gmgtest::Settings s;
        s.ism = c.ism;
        s.isc = c.isc;
        s.relax = c.relax;
        s.rclose = 1e-9;
        s.hclose = 1e-9;
        s.iiter = 40;
        s.mxiter = 12;
        g.configure(s.text());
        std::uint64_t h = 1469598103934665603ULL;
        // Two time steps, so that the second starts from the first's heads.
        // A solve that breaks down stops the run; its message is part of
        // the digest.
        try {
            for (int step = 1; step <= 2; ++step) {
                const int outer = g.solve(step, 1);
                const int inner = g.sim().gmg.total_iterations + g.sim().gmg.step_iterations;
                h = fnv(h, &outer, sizeof outer);
                h = fnv(h, &inner, sizeof inner);
                for (int n = 0; n < g.cells(); ++n) g.RIGHTSIDE()[n] *= 0.5f;
            }
        } catch (const vld::StopRun& stop) {
            h = fnv(h, stop.message.data(), stop.message.size());
        }
        // The listing holds the norm and the largest change of every outer
        // iteration.
        const std::string listing = g.listing();
        h = fnv(h, listing.data(), listing.size());
        h = fnv(h, g.H(), sizeof(double) * static_cast<std::size_t>(g.cells()));
        h = fnv(h, g.IB(), sizeof(std::int32_t) * static_cast<std::size_t>(g.cells()));
        if (record) {
            std::printf("    {\"%s\", {%d, %d, %d}, %d, %d, %g, 0x%016llxULL},\n", c.label, c.shape.nc, c.shape.nr,
                        c.shape.nl, c.ism, c.isc, c.relax, static_cast<unsigned long long>(h));
            continue;
        }
        EXPECT_EQ(h, c.digest) << "heads or iterations differ from the recorded solve";
    }
}
