// End-to-end runs of the executable with layer-property flow: the basic
// package, output control and the geometric multigrid solver through the
// driver, heads read back from the binary head file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"
#include "support/sandbox.hpp"

namespace {

// One layer of NC x NR unit-width cells, flat top 20 and bottom 0, steady;
// column 1 held at h_first and column NC at h_last.
struct LpfRun {
    int NC = 1, NR = 1;
    double dx = 1.0;
    std::string lpf;         // the whole LPF file
    std::string zone, mult;  // ZONE and MULT files, when given
    double h_first = 1.0, h_last = 0.0;

    vtest::RunResult run(vtest::Sandbox& box) const {
        std::string nam =
            "LIST 10 s.lst\nBAS6 11 s.bas\nDIS 12 s.dis\nLPF 13 s.lpf\nOC 14 s.oc\nGMG 15 s.gmg\n"
            "DATA(BINARY) 30 s.hds REPLACE\n";
        if (!zone.empty()) {
            nam += "ZONE 16 s.zon\n";
            box.write("s.zon", zone);
        }
        if (!mult.empty()) {
            nam += "MULT 17 s.mlt\n";
            box.write("s.mlt", mult);
        }
        box.write("s.nam", nam);
        box.write("s.dis", "1 " + std::to_string(NR) + " " + std::to_string(NC) + " 1 4 2\n0\nCONSTANT " +
                               std::to_string(dx) + "\nCONSTANT 1.0\nCONSTANT 20.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n");
        std::string ibound, strt;
        for (int i = 0; i < NR; ++i) {
            for (int j = 0; j < NC; ++j) {
                const bool edge = j == 0 || j == NC - 1;
                ibound += edge ? "-1 " : "1 ";
                strt += std::to_string(j == 0 ? h_first : j == NC - 1 ? h_last : 0.5 * (h_first + h_last)) + " ";
            }
            ibound += "\n";
            strt += "\n";
        }
        box.write("s.bas", "FREE\nINTERNAL 1 (FREE) 0\n" + ibound + "-999.0\nINTERNAL 1.0 (FREE) 0\n" + strt);
        box.write("s.lpf", lpf);
        box.write("s.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n");
        box.write("s.gmg", "1.0E-6 50 1.0E-7 100\n1.0 0 0\n0 0\n");
        return box.run({"s.nam"});
    }

    // The heads of the one saved layer, or nothing when the file is not whole.
    std::vector<float> heads(vtest::Sandbox& box) const {
        vtest::ByteReader b = vtest::ByteReader::from_file(box.path("s.hds"));
        std::vector<float> h;
        if (b.size() != static_cast<std::size_t>(44 + 4 * NC * NR)) {
            ADD_FAILURE() << "head file of " << b.size() << " bytes";
            return h;
        }
        b.text(44);
        for (int c = 0; c < NC * NR; ++c) h.push_back(b.f32());
        return h;
    }
};

}  // namespace

TEST(LpfRuns, DupuitFlowThroughTheDriver) {
    // A convertible layer with log-arithmetic averaging and uniform K: h^2
    // linear in x between the fixed heads 10 and 4, to the solver's closure.
    LpfRun s;
    s.NC = 21;
    s.dx = 50.0;
    s.h_first = 10.0;
    s.h_last = 4.0;
    s.lpf = "# Dupuit strip\n0 -1E30 0\n1\n2\n1.0\n0\n0\nCONSTANT 5.0\nCONSTANT 5.0\n";
    vtest::Sandbox box;
    const vtest::RunResult r = s.run(box);
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::vector<float> h = s.heads(box);
    ASSERT_EQ(h.size(), 21u);
    for (int j = 0; j < 21; ++j) EXPECT_NEAR(h[j], std::sqrt(100.0 - 84.0 * j / 20.0), 1e-4) << "column " << j + 1;
    const std::string list = box.read("s.lst");
    EXPECT_NE(list.find(" LPF1 -- LAYER PROPERTY FLOW PACKAGE, VERSION 1, 1/11/2000\n"), std::string::npos);
    EXPECT_NE(list.find("PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00\n"),
              std::string::npos)
        << list;
}

TEST(LpfRuns, ParametersOverZonesAndMultipliersGiveTheHeadsOfTheArrayGivenDirectly) {
    // HK of a 6 x 2 layer from two parameters over three zones, one of them
    // scaled by a multiplier array, against the same values typed in.
    const std::string zone = "1\nZONES\nINTERNAL 1 (FREE) 0\n1 1 2 2 3 3\n1 2 2 3 3 3\n";
    const std::string mult = "1\nGROW\nINTERNAL 1.0 (FREE) 0\n1 1.5 2 2.5 3 3.5\n1 1.5 2 2.5 3 3.5\n";
    LpfRun byparam;
    byparam.NC = 6;
    byparam.NR = 2;
    byparam.h_first = 10.0;
    byparam.zone = zone;
    byparam.mult = mult;
    byparam.lpf =
        "0 -1E30 2\n0\n0\n1.0\n0\n0\n"
        "K_low HK 2.0 1\n1 GROW ZONES 1\n"
        "K_high HK 5.0 2\n1 NONE ZONES 2\n1 GROW ZONES 3\n"
        "0\nCONSTANT 1.0\n";
    LpfRun direct = byparam;
    direct.zone.clear();
    direct.mult.clear();
    direct.lpf =
        "0 -1E30 0\n0\n0\n1.0\n0\n0\nINTERNAL 1.0 (FREE) 0\n2 3 5 5 15 17.5\n2 5 5 12.5 15 17.5\n"
        "CONSTANT 1.0\n";

    vtest::Sandbox a, b;
    const vtest::RunResult ra = byparam.run(a);
    const vtest::RunResult rb = direct.run(b);
    ASSERT_EQ(ra.status, 0) << ra.screen << a.read("s.lst");
    ASSERT_EQ(rb.status, 0) << rb.screen;
    const std::vector<float> ha = byparam.heads(a), hb = direct.heads(b);
    ASSERT_EQ(ha.size(), 12u);
    EXPECT_EQ(ha, hb);
    EXPECT_EQ(a.read("s.hds"), b.read("s.hds"));
    EXPECT_GT(ha[2], 0.0f);
    EXPECT_LT(ha[2], 10.0f);
}

TEST(LpfRuns, AnInputErrorEndsTheRunWithAFailureStatus) {
    LpfRun s;
    s.NC = 3;
    s.lpf = "0 -1E30 0\n0\n7\n1.0\n0\n0\nCONSTANT 1.0\nCONSTANT 1.0\n";
    vtest::Sandbox box;
    const vtest::RunResult r = s.run(box);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(box.read("s.lst").find("        7 IS AN INVALID LAYAVG VALUE -- MUST BE 0, 1, or 2\n"),
              std::string::npos);
    EXPECT_EQ(r.screen.find("Normal termination"), std::string::npos);
}

TEST(LpfRuns, LayeredParametersExampleRunsAndItsBudgetCloses) {
    // The shipped example: heads stay between the river (35) and the lake
    // (45), rows mirror about the river reach, and the budget closes.
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/layered_parameters", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"layered.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("Normal termination of VELDRAN"), std::string::npos);
    const std::string list = box.read("layered.lst");
    EXPECT_NE(list.find("PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00\n"),
              std::string::npos);
    vtest::ByteReader b = vtest::ByteReader::from_file(box.path("layered.hds"));
    ASSERT_EQ(b.size(), 2u * (44 + 4 * 60));
    for (int layer = 1; layer <= 2; ++layer) {
        b.text(44);
        std::vector<float> h;
        for (int c = 0; c < 60; ++c) h.push_back(b.f32());
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 10; ++j) {
                const float v = h[static_cast<std::size_t>(i * 10 + j)];
                EXPECT_GE(v, 35.0f);
                EXPECT_LE(v, 45.0f);
                EXPECT_NEAR(v, h[static_cast<std::size_t>((5 - i) * 10 + j)], 1e-4) << layer << " " << i << " " << j;
            }
        }
    }
}
