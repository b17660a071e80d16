// End-to-end runs of the executable on small name files: the basic package,
// block-centred flow and output control through the driver, solved by the
// geometric multigrid solver, against closed-form heads read back from the
// binary head file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"
#include "support/sandbox.hpp"

namespace {

std::string numbers(const std::vector<double>& v) {
    std::string s;
    for (double x : v) s += std::to_string(x) + " ";
    return s + "\n";
}

// One row of N cells of one layer; the first and last cells hold fixed heads.
struct StripRun {
    int N;
    std::vector<double> dx;
    double width;
    std::string bcf;  // the whole BCF6 file
    double h_first, h_last;
    double bottom = -10.0, top = 0.0;

    std::vector<float> run(vtest::Sandbox& box, std::string& listing) const {
        box.write("s.nam",
                  "LIST 10 s.lst\nBAS6 11 s.bas\nDIS 12 s.dis\nBCF6 13 s.bcf\nOC 14 s.oc\nGMG 15 s.gmg\n"
                  "DATA(BINARY) 30 s.hds REPLACE\n");
        box.write("s.dis", "1 1 " + std::to_string(N) + " 1 4 2\n0\nINTERNAL 1.0 (FREE) 0\n" + numbers(dx) +
                               "CONSTANT " + std::to_string(width) + "\nCONSTANT " + std::to_string(top) +
                               "\nCONSTANT " + std::to_string(bottom) + "\n1.0 1 1.0 SS\n");
        std::vector<double> ib(static_cast<std::size_t>(N), 1.0),
            strt(static_cast<std::size_t>(N), 0.5 * (h_first + h_last));
        ib.front() = ib.back() = -1.0;
        strt.front() = h_first;
        strt.back() = h_last;
        std::string ibound;
        for (double v : ib) ibound += std::to_string(static_cast<int>(v)) + " ";
        box.write("s.bas",
                  "FREE\nINTERNAL 1 (FREE) 0\n" + ibound + "\n-999.0\nINTERNAL 1.0 (FREE) 0\n" + numbers(strt));
        box.write("s.bcf", bcf);
        box.write("s.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n");
        box.write("s.gmg", "1.0E-6 50 1.0E-7 100\n1.0 0 0\n0 0\n");
        const vtest::RunResult r = box.run({"s.nam"});
        EXPECT_EQ(r.status, 0) << r.screen;
        listing = box.read("s.lst");
        vtest::ByteReader b = vtest::ByteReader::from_file(box.path("s.hds"));
        std::vector<float> h;
        if (b.size() != static_cast<std::size_t>(44 + 4 * N)) {
            ADD_FAILURE() << "head file of " << b.size() << " bytes";
            return h;
        }
        b.text(44);
        for (int j = 0; j < N; ++j) h.push_back(b.f32());
        return h;
    }
};

}  // namespace

// Confined flow through three zones of transmissivity on an uneven grid:
// the nodal heads of the exact piecewise-linear solution.
TEST(FlowRuns, ZonedConfinedStripThroughTheDriver) {
    const std::vector<double> dx = {10, 20, 5, 5, 30, 10, 10, 40, 15, 15, 20, 10};
    const std::vector<double> T = {10, 10, 10, 10, 2, 2, 2, 2, 50, 50, 50, 50};
    const double width = 5.0;
    StripRun s{12, dx, width, "0 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) 0\n" + numbers(T), 10.0, 0.0};
    vtest::Sandbox box;
    std::string list;
    const std::vector<float> h = s.run(box, list);
    ASSERT_EQ(h.size(), 12u);
    std::vector<double> R(11);
    double total = 0.0;
    for (int j = 0; j < 11; ++j) total += R[j] = dx[j] / 2 / (T[j] * width) + dx[j + 1] / 2 / (T[j + 1] * width);
    double exact = 10.0;
    for (int j = 1; j < 12; ++j) {
        exact -= 10.0 / total * R[j - 1];
        EXPECT_NEAR(h[j], exact, 1e-4) << "column " << j + 1;
    }
    EXPECT_NE(list.find(" PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00\n"),
              std::string::npos);
}

// Dupuit flow in an unconfined layer (type 1, arithmetic mean of the
// transmissivities, which makes the discrete flux exact): h^2 linear in x,
// reached by the outer iterations re-forming the head-dependent conductances.
TEST(FlowRuns, DupuitFlowThroughTheDriver) {
    const int N = 21;
    StripRun s{
        N,   std::vector<double>(N, 50.0), 10.0, "0 -1E30 0 0 0 0\n11\nCONSTANT 1.0\nCONSTANT 5.0\n", 10.0, 4.0, 0.0,
        20.0};
    vtest::Sandbox box;
    std::string list;
    const std::vector<float> h = s.run(box, list);
    ASSERT_EQ(h.size(), static_cast<std::size_t>(N));
    for (int j = 0; j < N; ++j) EXPECT_NEAR(h[j], std::sqrt(100.0 - 84.0 * j / (N - 1.0)), 1e-4) << "column " << j + 1;
}
