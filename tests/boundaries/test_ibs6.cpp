// Interbed storage on a few cells: a cell tied through one conductance to a
// specified-head neighbour that is lowered past the preconsolidation head and
// raised again, its heads solved here from the package's equations, its
// compaction against the elastic and inelastic storage over the head
// history and its budget against the flow to the neighbour; the critical
// heads at the start and across a steady first period; the output phase.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1ibs6.hpp"
#include "support/byte_reader.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int IBS = 21;

// NUMCOL cells in a row of one layer (or of each of NUMLAY layers), 10 by 20
// (area 200), every cell with interbeds in layer 1 unless the file says
// otherwise.
struct InterbedWorld : BoundaryWorld {
    InterbedWorld(int numcol, int numlay = 1) : BoundaryWorld(numcol, 1, numlay, 10.0f, 20.0f) {}
    void start(const std::string& text) {
        input(slot::IBS, IBS, text);
        GWF1IBS6ALP(sim);
        allocate_lists();
        GWF1IBS6RPP(sim);
    }
    float* array(std::int32_t loc) { return sim.RX.ptr(loc); }
    float HC(int n) { return array(sim.ibs.HC)[n]; }
    float COMPACT(int n) { return array(sim.ibs.COMPACT)[n]; }
};

// HC 8, elastic factor 1e-3, inelastic 2e-2 (0.2 and 4 over a cell's area).
const std::string kOneLayer =
    "         0         0\n 1\nCONSTANT 8.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.0\n";

// Cell 2 stands at 10 over interbeds whose preconsolidation head is 8; the
// neighbour (cell 1, specified head, conductance C = 5 between them) falls
// to 2, then rises to 10, in steps of length 1. In the first step the cell
// falls to hmin below 8: elastic storage from 10 to 8, inelastic from 8 to
// hmin, h = (C 2 + Se 10 + (Sv - Se) 8) / (C + Sv). In the second it
// recovers to h1 elastically from the new critical head hmin:
// h = (C 10 + Se hmin) / (C + Se). The compaction is then
// (Se (10 - 8) + Sv (8 - hmin) - Se (h1 - hmin)) / area.
TEST(InterbedStorage, DeclineBelowTheCriticalHeadAndRecovery) {
    InterbedWorld w(2);
    w.IBOUND(1, 1, 1) = -1;
    w.head(1, 1, 1) = w.head(1, 1, 2) = 10.0;
    w.start(kOneLayer);
    const double C = 5.0, Se = 0.2, Sv = 4.0, area = 200.0;
    w.cr(1, 1, 1) = static_cast<float>(C);
    w.sim.SSFLAG[1] = 0;
    GWF1IBS6ST(w.sim);

    // One time step: the neighbour's new head, then the cell's head solved
    // from the equation of cell 2 until the storage branch settles.
    auto step = [&](double neighbour) {
        w.sim.HPREV()[0] = static_cast<float>(neighbour);
        w.sim.HPREV()[1] = static_cast<float>(w.head(1, 1, 2));
        w.head(1, 1, 1) = neighbour;
        for (int it = 0; it < 20; ++it) {
            w.clear_equations();
            GWF1IBS6FM(w.sim);
            const double h = (w.rightside(1, 1, 2) - C * neighbour) / (w.headcoef(1, 1, 2) - C);
            const double change = std::fabs(h - w.head(1, 1, 2));
            w.head(1, 1, 2) = h;
            if (change < 1e-12) break;
        }
        w.sim.NBUDTERM = 1;
        GWF1IBS6BD(w.sim);
        EXPECT_EQ(w.label(1), "INTERBED STORAGE");
        // Closure: what the interbeds release or take is the flow to the neighbour.
        const double to_neighbour = C * (w.head(1, 1, 2) - neighbour);
        EXPECT_NEAR(w.rate_in(1) - w.rate_out(1), to_neighbour, 1e-5 * std::fabs(to_neighbour));
    };

    step(2.0);
    const double hmin = w.head(1, 1, 2);
    EXPECT_NEAR(hmin, (C * 2.0 + Se * 10.0 + (Sv - Se) * 8.0) / (C + Sv), 1e-6);
    EXPECT_LT(hmin, 8.0);
    EXPECT_EQ(w.HC(1), static_cast<float>(hmin));
    EXPECT_NEAR(w.COMPACT(1), (Se * (10.0 - 8.0) + Sv * (8.0 - hmin)) / area, 1e-6 * w.COMPACT(1));

    const float after_decline = w.COMPACT(1);
    step(10.0);
    const double h1 = w.head(1, 1, 2);
    EXPECT_NEAR(h1, (C * 10.0 + Se * hmin) / (C + Se), 1e-6);
    EXPECT_EQ(w.HC(1), static_cast<float>(hmin));  // a rise leaves the critical head
    // The recovery is elastic: the interbeds swell by Se (h1 - hmin) / area.
    EXPECT_NEAR(w.COMPACT(1) - after_decline, -Se * (h1 - hmin) / area, 1e-5 * Se * (h1 - hmin) / area);
    EXPECT_NEAR(w.COMPACT(1), (Se * (10.0 - 8.0) + Sv * (8.0 - hmin) - Se * (h1 - hmin)) / area, 1e-6 * w.COMPACT(1));
    // The specified-head cell has no interbed storage: its critical head and
    // compaction stay as read.
    EXPECT_EQ(w.HC(0), 8.0f);
    EXPECT_EQ(w.COMPACT(0), 0.0f);
}

// The critical heads at the start: lowered to starting heads below them
// (inactive cells too), at period 2 after a steady period 1 to the steady
// heads; a steady period after period 1 stops the run. A steady period adds
// a zero term and changes nothing.
TEST(InterbedStorage, CriticalHeadsAtTheStartAndAfterASteadyFirstPeriod) {
    InterbedWorld w(3);
    w.IBOUND(1, 1, 1) = 0;
    const double start[] = {5.0, 9.0, 7.0};
    for (int J = 1; J <= 3; ++J) w.head(1, 1, J) = start[J - 1];
    w.start(kOneLayer);
    EXPECT_EQ(w.HC(0), 5.0f);
    EXPECT_EQ(w.HC(1), 8.0f);
    EXPECT_EQ(w.HC(2), 7.0f);
    EXPECT_EQ(w.array(w.sim.ibs.SCE)[0], 0.2f);  // times the cell area
    EXPECT_EQ(w.array(w.sim.ibs.SCV)[2], 4.0f);

    // Period 1 steady: no storage term, a zero budget row.
    w.sim.SSFLAG[1] = 1;
    w.sim.SSFLAG[2] = 0;
    w.sim.SSFLAG[3] = 1;
    w.sim.PERNUM = 1;
    GWF1IBS6ST(w.sim);
    const double steady[] = {4.0, 7.5, 9.0};
    for (int J = 1; J <= 3; ++J) w.head(1, 1, J) = steady[J - 1];
    w.clear_equations();
    GWF1IBS6FM(w.sim);
    EXPECT_EQ(w.headcoef(1, 1, 2), 0.0f);
    w.sim.NBUDTERM = 1;
    GWF1IBS6BD(w.sim);
    EXPECT_EQ(w.sim.NBUDTERM, 2);
    EXPECT_EQ(w.rate_in(1), 0.0f);
    EXPECT_EQ(w.rate_out(1), 0.0f);
    EXPECT_EQ(w.HC(1), 8.0f);

    w.sim.PERNUM = 2;
    GWF1IBS6ST(w.sim);
    EXPECT_EQ(w.HC(0), 4.0f);
    EXPECT_EQ(w.HC(1), 7.5f);
    EXPECT_EQ(w.HC(2), 7.0f);

    w.sim.PERNUM = 3;
    const std::string list = w.stops([&] { GWF1IBS6ST(w.sim); });
    EXPECT_NE(list.find(" INTERBED STORAGE INAPPROPRIATE FOR A STEADY-STATE\n"
                        " STRESS PERIOD AFTER PERIOD 1 -- SIMULATION STOPPING.\n"),
              std::string::npos);
}

// Interbeds in layer 2 of two: subsidence carries layer number 1,
// compaction and critical head their model layer; with IIBSOC the flags of
// each step choose what is printed and saved, and ICBCFL 2 still saves the
// full budget record.
TEST(InterbedStorage, OutputOfSubsidenceCompactionAndCriticalHead) {
    InterbedWorld w(2, 2);
    for (int J = 1; J <= 2; ++J) w.head(2, 1, J) = w.sim.HPREV()[w.cell(2, 1, J)] = 10.0;
    // Formats -1 (strips), 1 and 2; everything saved on the budget file (unit 40).
    w.start(
        "        40         1\n 0 1\nCONSTANT 8.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.25\n"
        "        -1         1         2        40        40        40\n"
        "         1         1         1         1         1         1\n");
    EXPECT_EQ(w.sim.ibs.NIBS, 1);
    w.sim.SSFLAG[1] = 0;
    w.sim.NTSTEP[1] = 3;
    w.sim.ICBCFL = 2;
    w.sim.NBUDTERM = 1;
    GWF1IBS6BD(w.sim);
    GWF1IBS6OT(w.sim);

    const std::string list = w.listing();
    EXPECT_NE(list.find("0FLAGS FOR PRINTING AND STORING SUBSIDENCE, COMPACTION, AND CRITICAL HEAD:\n"
                        "   ISUBPR    ICOMPR    IHCPR     ISUBSV    ICOMSV    IHCSV   \n"
                        " ------------------------------------------------------------\n"
                        "     1         1         1         1         1         1\n"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("0    SUBSIDENCE PRINT FORMAT IS NUMBER  -1\n     COMPACTION PRINT FORMAT IS NUMBER   1\n"
                        "  CRITICAL HEAD PRINT FORMAT IS NUMBER   2\n"),
              std::string::npos);
    for (const char* heading :
         {"      SUBSIDENCE IN LAYER   1", "      COMPACTION IN LAYER   2", "   CRITICAL HEAD IN LAYER   2"})
        EXPECT_NE(list.find(heading), std::string::npos) << heading;

    // The budget record first, then the three layer records.
    vtest::ByteReader r = vtest::ByteReader::from_file(w.box.path("run.cbc"));
    r.i32();
    r.i32();
    EXPECT_EQ(r.text(16), "INTERBED STORAGE");
    EXPECT_EQ(r.i32(), 2);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), 2);  // the full record: NUMLAY, not its negative
    for (int n = 0; n < 4; ++n) EXPECT_EQ(r.f32(), 0.0f);
    struct Layer {
        const char* label;
        int layer;
        float value;
    };
    for (const Layer& l : {Layer{"      SUBSIDENCE", 1, 0.25f}, Layer{"      COMPACTION", 2, 0.25f},
                           Layer{"   CRITICAL HEAD", 2, 8.0f}}) {
        SCOPED_TRACE(l.label);
        EXPECT_EQ(r.i32(), 1);  // step
        EXPECT_EQ(r.i32(), 1);  // period
        r.f32();
        r.f32();
        EXPECT_EQ(r.text(16), l.label);
        EXPECT_EQ(r.i32(), 2);
        EXPECT_EQ(r.i32(), 1);
        EXPECT_EQ(r.i32(), l.layer);
        EXPECT_EQ(r.f32(), l.value);
        EXPECT_EQ(r.f32(), l.value);
    }
    EXPECT_TRUE(r.at_end());
}

// Without output-control records only the subsidence is printed, with
// format 0, at the last step of each transient period.
TEST(InterbedStorage, SubsidenceIsPrintedAtTheLastStepOfATransientPeriod) {
    InterbedWorld w(2);
    w.start(kOneLayer);
    w.sim.SSFLAG[1] = 0;
    w.sim.NTSTEP[1] = 2;
    for (const int step : {1, 2}) {
        w.sim.STEPNUM = step;
        GWF1IBS6OT(w.sim);
        const std::string list = w.listing();
        EXPECT_EQ(list.find("      SUBSIDENCE IN LAYER   1 AT END OF TIME STEP   2") != std::string::npos, step == 2);
        EXPECT_EQ(list.find("COMPACTION IN LAYER"), std::string::npos);
    }
    w.sim.SSFLAG[1] = 1;
    GWF1IBS6OT(w.sim);  // a steady period prints nothing
}

TEST(InterbedStorage, BadInputStopsTheRun) {
    struct Case {
        const char* name;
        std::string text;
        int sub_unit;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"TogetherWithSubsidence",
         kOneLayer,
         30,
         {"0***ERROR*** THE IBS AND SUB PACKAGE SHOULD NOT BOTH BE USED IN \n"
          "THE SAME SIMULATION. ********STOPPING******** \n"}},
        {"UnreadableLayerFlag",
         "         0         0\n x\n",
         0,
         {"ERROR READING ITEM 2 (LAYIBS OF LAYERS 1 ON) OF THE IBS FILE ON UNIT  21", "\n  x\n"}},
        {"SaveUnitThatIsNotABinaryFile",
         "         0         1\n 1\nCONSTANT 8.0\nCONSTANT 0.0\nCONSTANT 0.0\n"
         "CONSTANT 0.0\n         0         0         0        41         0         0\n",
         0,
         {"SUBSIDENCE SAVE UNIT 41 GIVEN IN THE FILE ON UNIT 21", "IS NOT A DATA(BINARY) FILE"}},
        {"MissingArray",
         "         0         0\n 1\nCONSTANT 8.0\n",
         0,
         {"-- IN THE ARRAYS OF LAYER 1 OF THE IBS FILE ON UNIT  21"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterbedWorld w(2);
        w.sim.TYPEUNIT[slot::SUB] = c.sub_unit;
        const std::string list = w.stops([&] { w.start(c.text); });
        for (const std::string& m : c.messages) EXPECT_NE(list.find(m), std::string::npos) << list;
    }
    // A save flag needs a save unit.
    InterbedWorld w(2);
    w.start(
        "         0         1\n 1\nCONSTANT 8.0\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 0.0\n"
        "         0         0         0         0         0         0\n"
        "         0         0         0         1         0         0\n");
    w.sim.SSFLAG[1] = 0;
    const std::string list = w.stops([&] { GWF1IBS6OT(w.sim); });
    EXPECT_NE(list.find("SAVE SUBSIDENCE, BUT ITEM 4 GIVES NO UNIT TO SAVE IT ON"), std::string::npos) << list;
}

// Without interbed layers one slice of each array is reserved and the
// budget has a zero term.
TEST(InterbedStorage, NoInterbedLayers) {
    InterbedWorld w(2);
    w.start("         0         0\n 0\n");
    EXPECT_EQ(w.sim.ibs.NIBS, 1);
    EXPECT_EQ(w.sim.RX.used(), 4 * 2);
    w.sim.SSFLAG[1] = 0;
    w.sim.NBUDTERM = 1;
    GWF1IBS6BD(w.sim);
    EXPECT_EQ(w.label(1), "INTERBED STORAGE");
    EXPECT_EQ(w.rate_in(1), 0.0f);
    EXPECT_NE(
        w.listing().find(" INTERBED STORAGE IN LAYER(S) \n        8 ELEMENTS OF X ARRAY USED FOR INTERBED STORAGE\n"),
        std::string::npos)
        << w.listing();
}

}  // namespace
