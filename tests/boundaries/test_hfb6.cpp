// Horizontal-flow barriers on a small grid whose face conductances are set
// directly: the series conductance of each kind of face, the order in which
// the cells are stored, the location checks, parameters, and the saturated
// thickness of head-dependent layers in every iteration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1hfb6.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int HFB = 21;

// Three columns 10 long (DELR) and three rows 4 wide (DELC) of one layer
// from 20 down to 0; every right face has the conductance 3, every front
// face 7. The layer's conductances do not depend on head unless a test says so.
struct BarrierWorld : BoundaryWorld {
    BarrierWorld() : BoundaryWorld(3, 3, 1, 10.0f, 4.0f) {
        for (int I = 1; I <= 3; ++I)
            for (int J = 1; J <= 3; ++J) {
                elevation(0, I, J) = 20.0f;
                elevation(1, I, J) = 0.0f;
                cr(1, I, J) = 3.0f;
                cc(1, I, J) = 7.0f;
            }
        sim.LAYHDEP[1] = 0;
    }
    void start(const std::string& text) {
        input(slot::HFB6, HFB, text);
        GWF1HFB6ALP(sim);
        allocate_lists();
        GWF1HFB6RPPA(sim, 1);
    }
    const float* record(int L) { return sim.RX.ptr(sim.hfb.HFBLIST) + (L - 1) * HFB_RECLEN; }
};

// The series conductance T C W / (T W + C) of a face of conductance C and
// width W with a barrier of conductance T = thickness x characteristic per
// unit width, in the package's single precision.
float series(float thk, float hydchr, float C, float W) {
    const float T = thk * hydchr;
    return T * C * W / (T * W + C);
}

TEST(Barriers, SeriesConductanceOfEachKindOfFace) {
    struct Case {
        const char* name;
        std::string barrier;  // one barrier not defined by parameters
        bool row_pair;        // CR of the first cell, else CC
        int I, J;             // the first cell after ordering
        float before;         // the face's conductance before the barrier
        float expected;
    };
    const std::vector<Case> cases = {
        // A row pair across a face as wide as DELC of the row, the second cell given first.
        {"RowPairGivenBackward", "1 2 2 2 1 0.01", true, 2, 1, 3.0f, series(20.0f, 0.01f, 3.0f, 4.0f)},
        // A column pair across a face as wide as DELR of the column.
        {"ColumnPairGivenBackward", "1 3 1 2 1 0.02", false, 2, 1, 7.0f, series(20.0f, 0.02f, 7.0f, 10.0f)},
        // A characteristic of 0 closes the face.
        {"ZeroCharacteristicBlocks", "1 1 2 1 3 0.0", true, 1, 2, 3.0f, 0.0f},
        // A face without conductance stays closed and keeps no face conductance (FACE_COND).
        {"ClosedFaceStaysClosed", "1 3 2 3 3 0.5", true, 3, 2, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarrierWorld w;
        if (c.before == 0.0f) w.cr(1, c.I, c.J) = 0.0f;
        w.start("0 0 1\n" + c.barrier + "\n");
        const float* rec = w.record(1);
        EXPECT_EQ(list_field(rec, hfblist::IROW1), static_cast<float>(c.I));
        EXPECT_EQ(list_field(rec, hfblist::ICOL1), static_cast<float>(c.J));
        EXPECT_EQ(list_field(rec, hfblist::IROW2), static_cast<float>(c.row_pair ? c.I : c.I + 1));
        EXPECT_EQ(list_field(rec, hfblist::ICOL2), static_cast<float>(c.row_pair ? c.J + 1 : c.J));
        EXPECT_EQ(list_field(rec, hfblist::FACE_COND), c.before);
        // The barrier's face has the series conductance, every other face its own.
        for (int I = 1; I <= 3; ++I)
            for (int J = 1; J <= 3; ++J) {
                const bool face = I == c.I && J == c.J;
                EXPECT_EQ(w.cr(1, I, J), face && c.row_pair ? c.expected : 3.0f) << I << "," << J;
                EXPECT_EQ(w.cc(1, I, J), face && !c.row_pair ? c.expected : 7.0f) << I << "," << J;
            }
        EXPECT_NE(w.listing().find("\n      1 HFB BARRIERS\n"), std::string::npos);
    }
    // The closed form of the first case: 1 / (1/C + 1/(T W)).
    EXPECT_NEAR(series(20.0f, 0.01f, 3.0f, 4.0f), 1.0 / (1.0 / 3.0 + 1.0 / (0.2 * 4.0)), 1e-6);
}

TEST(Barriers, EveryMisplacedBarrierIsReportedBeforeTheRunStops) {
    BarrierWorld w;
    const std::string list =
        w.stops([&] { w.start("0 0 4\n1 1 1 2 2 1.0\n1 2 2 2 2 1.0\n1 3 3 2 3 1.0\n1 1 1 1 3 1.0\n"); });
    EXPECT_NE(list.find(" ERROR DETECTED IN LOCATION DATA OF BARRIER NO.      1\n"
                        " ERROR DETECTED IN LOCATION DATA OF BARRIER NO.      2\n"
                        " ERROR DETECTED IN LOCATION DATA OF BARRIER NO.      4\n"),
              std::string::npos)
        << list;
    EXPECT_EQ(list.find("BARRIER NO.      3"), std::string::npos);  // rows 3 and 2 of column 3 are neighbours
    EXPECT_EQ(list.find("HFB BARRIERS\n"), std::string::npos);
}

TEST(Barriers, CellOutsideTheGridStopsTheRun) {
    struct Case {
        std::string barrier;
        const char* message;
    };
    for (const Case& c : {Case{"2 1 1 1 2 1.0", " Layer number in list is outside of the grid"},
                          Case{"1 3 1 4 1 1.0", " Row number in list is outside of the grid"},
                          Case{"1 1 0 1 1 1.0", " Column number in list is outside of the grid"}}) {
        for (const bool parameter : {false, true}) {
            SCOPED_TRACE(c.barrier + (parameter ? " of a parameter" : " not of a parameter"));
            BarrierWorld w;
            const std::string text =
                parameter ? "1 1 0\nFAULT HFB 1.0 1\n" + c.barrier + "\n1\nFAULT\n" : "0 0 1\n" + c.barrier + "\n";
            const std::string list = w.stops([&] { w.start(text); });
            EXPECT_NE(list.find(c.message), std::string::npos) << list;
            EXPECT_NE(list.find(" OF THE HFB6 FILE ON UNIT  21 (" + w.box.path("pkg21.txt") + ")"), std::string::npos)
                << list;
        }
    }
}

TEST(Barriers, NegativeCountsStopTheRun) {
    BarrierWorld w;
    const std::string list = w.stops([&] { w.start("0 -2 1\n1 1 1 1 2 1.0\n"); });
    EXPECT_NE(list.find("NEGATIVE COUNT IN ITEM 1 OF THE HFB6 FILE ON UNIT 21"), std::string::npos) << list;
}

TEST(Barriers, AFlowPackageWithoutHeadDependenceFlagsStopsTheRun) {
    BarrierWorld w;
    w.sim.LAYHDEP[1] = -1;
    const std::string list = w.stops([&] { w.start("0 0 1\n1 1 1 1 2 1.0\n"); });
    EXPECT_NE(list.find("\n ERROR: SELECTED FLOW PACKAGE DOES NOT SUPPORT HFB PACKAGE\n"
                        " -- STOP EXECUTION (GWF1HFB6RPPA)\n"),
              std::string::npos);
}

// A parameter of two barriers with the value 0.5, its list scaled by SFAC 2
// and read from a file named on an OPEN/CLOSE line, and one barrier not
// defined by parameters; with NOPRINT no list is printed, only the counts.
TEST(Barriers, ParameterEntriesAreScaledByTheListFactorAndTheParameterValue) {
    for (const bool noprint : {false, true}) {
        SCOPED_TRACE(noprint ? "NOPRINT" : "printed");
        BarrierWorld w;
        w.box.write("fault.txt", "SFAC 2.0\n1 1 1 1 2 0.01\n1 2 2 1 2 0.03\n");
        w.start(std::string("1 2 1") + (noprint ? " NOPRINT" : "") + "\nFAULT HFB 0.5 2\nOPEN/CLOSE " +
                w.box.path("fault.txt") + "\n1 3 1 3 2 0.1\n1\nFAULT\n");
        const Gwf1Hfb6& h = w.sim.hfb;
        EXPECT_EQ(h.MXBARACT, 3);
        EXPECT_EQ(h.MXBARLST, 5);
        EXPECT_EQ(h.NBARACT, 3);
        // The definitions keep the factor times SFAC; the active copies carry the value too.
        EXPECT_FLOAT_EQ(list_field(w.record(4), hfblist::HYDCHR), 0.02f);
        EXPECT_FLOAT_EQ(list_field(w.record(5), hfblist::HYDCHR), 0.06f);
        EXPECT_FLOAT_EQ(list_field(w.record(2), hfblist::HYDCHR), 0.01f);
        EXPECT_FLOAT_EQ(list_field(w.record(3), hfblist::HYDCHR), 0.03f);
        EXPECT_EQ(list_field(w.record(3), hfblist::IROW1),
                  1.0f);  // the definition was ordered: rows 1 and 2 of column 2
        EXPECT_EQ(w.cr(1, 1, 1), series(20.0f, list_field(w.record(2), hfblist::HYDCHR), 3.0f, 4.0f));
        EXPECT_EQ(w.cc(1, 1, 2), series(20.0f, list_field(w.record(3), hfblist::HYDCHR), 7.0f, 10.0f));
        EXPECT_EQ(w.cr(1, 3, 1), series(20.0f, 0.1f, 3.0f, 4.0f));
        const std::string list = w.listing();
        EXPECT_NE(list.find("\n      3 HFB BARRIERS\n"), std::string::npos);
        EXPECT_NE(list.find("    1 PARAMETERS DEFINE A MAXIMUM OF      2 HORIZONTAL FLOW BARRIERS"), std::string::npos);
        const bool lists =
            list.find("OPENING FILE ON UNIT   99:") != std::string::npos &&
            list.find("LIST SCALING FACTOR=   2.0000") != std::string::npos &&
            list.find(" BARRIER  LAYER  IROW1  ICOL1  IROW2  ICOL2     FACTOR   \n") != std::string::npos &&
            list.find("      1      1      3      1      3      2   0.10000") != std::string::npos;
        EXPECT_EQ(lists, !noprint) << list;
        EXPECT_EQ(list.find("LISTS OF HORIZONTAL FLOW BARRIER CELLS WILL NOT BE PRINTED") != std::string::npos,
                  noprint);
    }
}

// In a layer whose conductances depend on head the read phase leaves the
// faces alone; every outer iteration, after the flow package has formed
// them again, the barrier takes the mean saturated thickness of the two
// cells at the current heads: the head where it lies below the top, the top
// above it, nothing below the bottom.
TEST(Barriers, HeadDependentLayerTakesTheSaturatedThicknessOfEachIteration) {
    BarrierWorld w;
    w.sim.LAYHDEP[1] = 1;
    w.start("0 0 1\n1 2 2 2 3 0.01\n");
    EXPECT_EQ(w.cr(1, 2, 2), 3.0f);
    struct Iteration {
        double h1, h2;
        float thk;
    };
    for (const Iteration& it : {Iteration{15.0, 25.0, 17.5f}, Iteration{5.0, 10.0, 7.5f}, Iteration{30.0, 40.0, 20.0f},
                                Iteration{-2.0, 10.0, 5.0f}}) {
        SCOPED_TRACE(it.h1);
        w.cr(1, 2, 2) = 3.0f;  // the flow package forms the face again
        w.head(1, 2, 2) = it.h1;
        w.head(1, 2, 3) = it.h2;
        GWF1HFB6FM(w.sim);
        EXPECT_EQ(w.cr(1, 2, 2), series(it.thk, 0.01f, 3.0f, 4.0f));
        EXPECT_EQ(list_field(w.record(1), hfblist::FACE_COND), 3.0f);
    }
    // A layer that does not depend on head is left to the read phase.
    w.sim.LAYHDEP[1] = 0;
    w.cr(1, 2, 2) = 3.0f;
    GWF1HFB6FM(w.sim);
    EXPECT_EQ(w.cr(1, 2, 2), 3.0f);
}

}  // namespace
