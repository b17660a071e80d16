// End-to-end runs of the executable: one small confined model, once with
// each solver's input file. Every run ends normally with a budget that
// closes and saves the same heads within the solvers' closure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"
#include "support/printed_output.hpp"
#include "support/sandbox.hpp"

namespace {

constexpr int NUMCOL = 12, NUMROW = 9, NUMLAY = 2;

// A two-layer confined aquifer of 12 x 9 cells of uneven widths: a
// transmissivity that changes by zones of rows and columns in each layer,
// leakance between the layers, specified heads 50 on the west column of the
// upper layer and 30 on the east column of the lower layer, and an inactive
// cell in the lower layer. Steady.
void write_model(const vtest::Sandbox& box, const std::string& solver_type, const std::string& solver_input) {
    box.write("m.nam", "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\nBCF6 13 m.bcf\nOC 14 m.oc\n" + solver_type +
                           " 15 m.slv\nDATA(BINARY) 30 m.hds REPLACE\n");
    box.write("m.dis",
              "2 9 12 1 4 2\n0 0\nINTERNAL 1.0 (FREE) 0\n50 60 80 100 100 100 100 100 100 80 60 50\n"
              "INTERNAL 1.0 (FREE) 0\n70 90 100 100 100 100 100 90 70\nCONSTANT 0.0\nCONSTANT -20.0\n"
              "CONSTANT -60.0\n1.0 1 1.0 SS\n");
    std::string ibound1, ibound2, strt1, strt2;
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            ibound1 += J == 1 ? "-1 " : "1 ";
            ibound2 += J == NUMCOL ? "-1 " : (J == 7 && I == 4) ? "0 " : "1 ";
            strt1 += J == 1 ? "50 " : "40 ";
            strt2 += J == NUMCOL ? "30 " : "40 ";
        }
        ibound1 += "\n", ibound2 += "\n", strt1 += "\n", strt2 += "\n";
    }
    box.write("m.bas", "FREE\nINTERNAL 1 (FREE) 0\n" + ibound1 + "INTERNAL 1 (FREE) 0\n" + ibound2 +
                           "-999.0\nINTERNAL 1.0 (FREE) 0\n" + strt1 + "INTERNAL 1.0 (FREE) 0\n" + strt2);
    std::string t1, t2;
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            t1 += std::to_string(J <= 6 ? (I <= 4 ? 200 : 80) : (I <= 6 ? 30 : 120)) + " ";
            t2 += std::to_string(J <= 4 || I >= 7 ? 400 : 150) + " ";
        }
        t1 += "\n", t2 += "\n";
    }
    box.write("m.bcf", "0 -1E30 0 0 0 0\n0 0\nCONSTANT 0.8\nINTERNAL 1.0 (FREE) 0\n" + t1 +
                           "CONSTANT 0.004\nINTERNAL 1.0 (FREE) 0\n" + t2);
    box.write("m.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n");
    box.write("m.slv", solver_input);
}

// The two layer records of the head file.
std::vector<float> read_heads(const vtest::Sandbox& box) {
    vtest::ByteReader b = vtest::ByteReader::from_file(box.path("m.hds"));
    std::vector<float> h;
    if (b.size() != static_cast<std::size_t>(NUMLAY * (44 + 4 * NUMCOL * NUMROW))) {
        ADD_FAILURE() << "head file of " << b.size() << " bytes";
        return h;
    }
    for (int K = 1; K <= NUMLAY; ++K) {
        EXPECT_EQ(b.i32(), 1);  // time step
        EXPECT_EQ(b.i32(), 1);  // stress period
        b.f32();
        b.f32();
        EXPECT_EQ(b.text(16), "            HEAD");
        EXPECT_EQ(b.i32(), NUMCOL);
        EXPECT_EQ(b.i32(), NUMROW);
        EXPECT_EQ(b.i32(), K);
        for (int n = 0; n < NUMCOL * NUMROW; ++n) h.push_back(b.f32());
    }
    return h;
}

struct SolverFile {
    const char* label;
    const char* type;
    const char* input;
};

// Each solver's input closes on head changes of 1e-6 (and residuals of 1e-5
// for PCG and GMG). D4 is given room for a band of 40: the specified-head
// columns leave gaps in the numbering that widen the band beyond the
// default of the full grid (19).
const SolverFile kSolvers[] = {
    {"PCG, modified incomplete Cholesky", "PCG",
     "        50        30         1\n    1.0E-6    1.0E-5       1.0         0         1         0       1.0\n"},
    {"PCG, polynomial", "PCG",
     "        50        60         2\n    1.0E-6    1.0E-5       1.0         0         1         0       1.0\n"},
    {"SIP", "SIP", "       400         5\n       1.0    1.0E-6         0     0.001         1\n"},
    {"SOR", "SOR", "       600\n       1.6    1.0E-6         1\n"},
    {"D4, no iteration", "DE4", "1 0 0 40\n1 0 1.0 1.0E-6 1\n"},
    {"D4, internal iteration", "DE4", "10 0 0 40\n1 0 1.0 1.0E-6 1\n"},
    {"GMG", "GMG", "1.0E-5 50 1.0E-6 50\n1.0 0 1\n0 0\n"},
};

}  // namespace

// Tolerance 1e-4: twice the 50 HCLOSE allowed to SIP and SOR, which close on
// the head change alone, and more than the single-precision rounding of the
// saved heads (4e-6 at 50).
TEST(SolverRuns, EverySolverInputGivesTheSameHeads) {
    std::vector<float> first;
    for (const SolverFile& s : kSolvers) {
        SCOPED_TRACE(s.label);
        vtest::Sandbox box;
        write_model(box, s.type, s.input);
        const vtest::RunResult r = box.run({"m.nam"});
        EXPECT_EQ(r.status, 0) << r.screen;
        EXPECT_NE(r.screen.find(" Normal termination of VELDRAN"), std::string::npos) << r.screen;
        // The budget's rate discrepancy (its second column) rounds to 0.00,
        // of either sign.
        const std::string list = box.read("m.lst");
        const std::size_t at = list.rfind(" PERCENT DISCREPANCY =");
        ASSERT_NE(at, std::string::npos);
        EXPECT_LT(std::fabs(std::stod(list.substr(at + 22, 15))), 0.005) << list.substr(at, 80);
        const std::vector<float> h = read_heads(box);
        ASSERT_EQ(h.size(), static_cast<std::size_t>(NUMLAY * NUMCOL * NUMROW));
        // Between the specified heads, the inactive cell at HEADINACT.
        for (std::size_t n = 0; n < h.size(); ++n) {
            if (n == static_cast<std::size_t>(NUMCOL * NUMROW + 3 * NUMCOL + 6)) {
                EXPECT_EQ(h[n], -999.0f);
                continue;
            }
            EXPECT_GE(h[n], 30.0f) << "cell " << n;
            EXPECT_LE(h[n], 50.0f) << "cell " << n;
        }
        if (first.empty()) {
            first = h;
            continue;
        }
        for (std::size_t n = 0; n < h.size(); ++n) EXPECT_NEAR(h[n], first[n], 1e-4) << "cell " << n;
    }
}

namespace {

// One row of NUMCOL cells of 10 x 10 with transmissivity 100 and storage
// coefficient 0.1, heads 100, IBOUND as given, a well of -50 in column
// WELL, three steps of length 1 (or two steady ones), heads saved and
// budgets printed at every step.
void write_tank(const vtest::Sandbox& box, const std::string& solver_type, const std::string& solver_input,
                const std::string& ibound, int well, bool steady) {
    const int numcol = static_cast<int>((ibound.size() + 1) / 2);
    const int steps = steady ? 2 : 3;
    box.write("m.nam", "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\nBCF6 13 m.bcf\nOC 14 m.oc\n" + solver_type +
                           " 15 m.slv\nWEL 16 m.wel\nDATA(BINARY) 30 m.hds REPLACE\n");
    box.write("m.dis", "1 1 " + std::to_string(numcol) +
                           " 1 4 2\n0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 100.0\n"
                           "CONSTANT 0.0\n" +
                           std::to_string(steps) + ".0 " + std::to_string(steps) +
                           (steady ? " 1.0 SS\n" : " 1.0 TR\n"));
    box.write("m.bas", "FREE\nINTERNAL 1 (FREE) 0\n" + ibound + "\n-999.0\nCONSTANT 100.0\n");
    box.write("m.bcf", std::string("0 -1E30 0 0 0 0\n0\nCONSTANT 1.0\n") + (steady ? "" : "CONSTANT 0.1\n") +
                           "CONSTANT 100.0\n");
    box.write("m.wel", "1 0\n1\n1 1 " + std::to_string(well) + " -50.0\n");
    std::string oc = "HEAD SAVE UNIT 30\n";
    for (int s = 1; s <= steps; ++s) oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  SAVE HEAD\n  PRINT BUDGET\n";
    box.write("m.oc", oc);
    box.write("m.slv", solver_input);
}

const char* const kCutOut = "MADE INACTIVE BY PCG";

}  // namespace

// A cell without conductances whose storage term gives it an equation of its
// own is solved by the conjugate-gradient solver as by SIP: a tank of one
// cell, alone or between inactive cells, loses Q dt / (S A) = 5 per step to
// its well; two connected cells lose 5 between them and their difference d
// follows d' = (s d + Q) / (s + 2 C) with s = S A / dt = 10 and C = 100. The
// solvers close on head changes of 1e-6; the heads are saved in single
// precision, so the tolerance is 1e-4.
TEST(SolverRuns, IsolatedCellsWithStorageAreSolvedByEverySolver) {
    struct Tank {
        const char* name;
        const char* ibound;
        int well;
    };
    const Tank tanks[] = {
        {"one cell", "1", 1}, {"one cell between inactive cells", "0 1 0", 2}, {"two connected cells", "1 1", 1}};
    const SolverFile solvers[] = {kSolvers[0], kSolvers[1], kSolvers[2]};
    for (const Tank& t : tanks) {
        for (const SolverFile& s : solvers) {
            SCOPED_TRACE(std::string(t.name) + ", " + s.label);
            vtest::Sandbox box;
            write_tank(box, s.type, s.input, t.ibound, t.well, false);
            const vtest::RunResult r = box.run({"m.nam"});
            const std::string list = box.read("m.lst");
            ASSERT_EQ(r.status, 0) << r.screen << list;
            EXPECT_EQ(list.find(kCutOut), std::string::npos);
            const int numcol = static_cast<int>((std::string(t.ibound).size() + 1) / 2);
            const auto h = vtest::head_records(box.path("m.hds"), numcol, 1);
            ASSERT_EQ(h.size(), 3u);
            double sum = 200.0, d = 0.0;
            for (int k = 0; k < 3; ++k) {
                if (numcol == 2) {
                    sum -= 5.0;
                    d = (10.0 * d - 50.0) / 210.0;
                    EXPECT_NEAR(h[k][0], (sum + d) / 2.0, 1e-4) << "step " << k + 1;
                    EXPECT_NEAR(h[k][1], (sum - d) / 2.0, 1e-4) << "step " << k + 1;
                } else {
                    EXPECT_NEAR(h[k][t.well - 1], 100.0 - 5.0 * (k + 1), 1e-4) << "step " << k + 1;
                }
            }
            // The well pumps its rate, all of it from storage.
            const auto tables = vtest::printed_budgets(list);
            ASSERT_EQ(tables.size(), 3u);
            for (const auto& b : tables) {
                EXPECT_NEAR(b.out.at("WELLS"), 50.0, 1e-3);
                EXPECT_NEAR(b.in.at("STORAGE"), 50.0, 1e-3);
            }
        }
    }
}

// A steady cell with no conductance and no storage has no equation: the
// conjugate-gradient solver makes it inactive and names it once in the
// listing, with either preconditioner, and the run ends normally.
TEST(SolverRuns, CellWithoutAnyCoefficientIsMadeInactiveAndNamed) {
    for (const SolverFile& s : {kSolvers[0], kSolvers[1]}) {
        SCOPED_TRACE(s.label);
        vtest::Sandbox box;
        write_tank(box, s.type, s.input, "0 1 0", 2, true);
        const vtest::RunResult r = box.run({"m.nam"});
        const std::string list = box.read("m.lst");
        ASSERT_EQ(r.status, 0) << r.screen << list;
        const std::string line =
            "\n NODE (LAYER,ROW,COL)   1   1   2 MADE INACTIVE BY PCG BECAUSE ALL CONDUCTANCES TO "
            "NODE AND ITS HEAD COEFFICIENT ARE 0\n";
        const std::size_t at = list.find(line);
        EXPECT_NE(at, std::string::npos) << list;
        EXPECT_EQ(list.find(kCutOut, at + line.size()), std::string::npos);
        EXPECT_NE(r.screen.find(" Normal termination of VELDRAN"), std::string::npos) << r.screen;
    }
}
