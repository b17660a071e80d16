// Adaptive time stepping: the step number a step carries, the length of the
// next step, the redo of a failed step, the period's record in the
// step-length file; and through the driver, a diffusion problem whose steps
// follow the solver's effort and a sharp wetting front into dry soil that
// fixed steps cannot take and adaptive steps can.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/step_lengths.hpp"
#include "unsaturated/ats1.hpp"
#include "unsaturated/ref_model.hpp"

using namespace reftest;
using namespace vld;

namespace {

// The end of each step (time in its period) from a formatted saturation file
// of one column of NUMLAY cells written at every step.
std::vector<double> step_ends(const std::string& text, int NUMLAY) {
    std::vector<double> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const int step = std::stoi(line.substr(1, 5));
        if (step > 0) out.push_back(std::stod(line.substr(11, 15)));
        for (int K = 0; K < NUMLAY && std::getline(in, line); ++K) {
        }
    }
    return out;
}

// A column of NUMLAY soil cells of 0.5 m whose bottom cell holds the water
// table, solved with up to 100 outer iterations to 1e-5.
ColumnModel held_column(int NUMLAY) {
    ColumnModel m;
    m.NUMLAY = NUMLAY;
    m.DZ = 0.5;
    m.mxiter = 100;
    m.hclose = 1e-5;
    m.rclose = 1e-5;
    m.ibound = [NUMLAY](int, int K) { return K == NUMLAY ? -1 : 1; };
    return m;
}

}  // namespace

// Nominal steps of length 1 in a period of 10: a step carries the number of
// nominal steps its end has reached.
TEST(AdaptiveSteps, StepNumberIsTheNominalStepTheClockHasReached) {
    struct Case {
        double clock;
        int number;
    };
    for (const Case c : {Case{1.0, 1}, Case{1.5, 1}, Case{2.0, 2}, Case{2.5, 2}, Case{0.5, 1}, Case{5.0, 5},
                         Case{7.5, 7}, Case{3.0 - 2e-5, 3}, Case{3.0 - 2e-3, 2}, Case{10.0, 10}}) {
        int STEPNUM = -1;
        ATS1ADV(c.clock, STEPNUM, 1.0f);
        EXPECT_EQ(STEPNUM, c.number) << "clock " << c.clock;
    }
}

// The next step grows by ATSGROW below 35 % of the iteration limit, shrinks
// by ATSSHRINK above 65 %, keeps its length between; then it is clamped to
// [ATSMINDT, ATSMAXDT], the minimum winning over the maximum.
TEST(AdaptiveSteps, NextStepLengthFollowsTheIterationsOfTheLastSolution) {
    struct Case {
        int iterations;
        float maxdt, mindt, length;
    };
    for (const Case c : {Case{3, 10.0f, 0.1f, 1.5f}, Case{7, 10.0f, 0.1f, 0.5f}, Case{5, 10.0f, 0.1f, 1.0f},
                         Case{3, 1.2f, 0.1f, 1.2f}, Case{7, 10.0f, 0.8f, 0.8f}, Case{5, 0.5f, 0.7f, 0.7f}}) {
        Units io;
        float DELT = 1.0f;
        int ATSENDPER = -1;
        float table[1] = {0.0f};
        ATS1ADJ(io, DELT, c.maxdt, c.mindt, 1.5f, 2.0f, c.iterations, 10, 2.0f, 2.0, 100.0f, ATSENDPER, 1, 2, table, 1,
                0, 9999, 9999, 100);
        EXPECT_FLOAT_EQ(DELT, c.length) << c.iterations << " of 10 iterations";
        EXPECT_EQ(ATSENDPER, 0);
    }
}

// No step passes the period's end or the end of the nominal step that
// output control asks for next.
TEST(AdaptiveSteps, NextStepEndsAtThePeriodEndAndAtTheNextOutputStep) {
    struct Case {
        const char* what;
        float tper, delt;
        int oc_period, oc_step;
        float length;
    };
    for (const Case c : {
             Case{"cut at the period end", 9.0f, 1.0f, 9999, 9999, 1.0f},     // 1.0 x 1.5 = 1.5 > 1
             Case{"output at step 4 of the period", 3.2f, 1.0f, 1, 4, 0.8f},  // ends at 4.0
             Case{"output in another period", 3.2f, 1.0f, 2, 4, 1.5f},
             Case{"output control in numeric form", 3.2f, 1.0f, -1, -1, 1.5f},
             // A block for a step already passed would give a step of no
             // length, one beyond the period's end a step past it.
             Case{"output block at the current time", 4.0f, 1.0f, 1, 4, 1.5f},
             Case{"output block beyond the period", 9.0f, 3.0f, 1, 12, 1.0f},
         }) {
        Units io;
        float DELT = c.delt;
        int ATSENDPER = -1;
        float table[1] = {0.0f};
        ATS1ADJ(io, DELT, 10.0f, 0.01f, 1.5f, 2.0f, 1, 10, c.tper, c.tper, 10.0f, ATSENDPER, 1, 3, table, 1, 0,
                c.oc_step, c.oc_period, 10);
        EXPECT_FLOAT_EQ(DELT, c.length) << c.what;
        EXPECT_EQ(ATSENDPER, 0) << c.what;
    }
}

// A step that did not converge is taken back off the clocks and solved again
// with its length divided by ATSSHRINK (not below ATSMINDT); one already at
// the minimum stops the run. A converged step is recorded under its number.
TEST(AdaptiveSteps, FailedStepIsRepeatedShorterUntilTheMinimumStopsTheRun) {
    float table[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float DELT = 4.0f, TPER = 7.0f, TSIM = 17.0f;
    double PCLOCK = 7.0;
    int REDOFLG = -1;
    ATS1RST(DELT, 0.5f, 2.0f, REDOFLG, 0, table, 4, 3, 31, TPER, TSIM, PCLOCK);
    EXPECT_EQ(REDOFLG, 1);
    EXPECT_FLOAT_EQ(DELT, 2.0f);
    EXPECT_FLOAT_EQ(TPER, 5.0f);
    EXPECT_FLOAT_EQ(TSIM, 15.0f);
    EXPECT_DOUBLE_EQ(PCLOCK, 5.0);
    EXPECT_EQ(table[2], 0.0f);

    // 2 / 3 would fall below the minimum.
    ATS1RST(DELT, 0.9f, 3.0f, REDOFLG, 0, table, 4, 3, 31, TPER, TSIM, PCLOCK);
    EXPECT_FLOAT_EQ(DELT, 0.9f);
    EXPECT_DOUBLE_EQ(PCLOCK, 3.0 + static_cast<double>(0.9f));

    ATS1RST(DELT, 0.9f, 3.0f, REDOFLG, 1, table, 4, 3, 31, TPER, TSIM, PCLOCK);
    EXPECT_EQ(REDOFLG, 0);
    EXPECT_FLOAT_EQ(table[2], 0.9f);
    // A number beyond the table is not recorded anywhere.
    ATS1RST(DELT, 0.9f, 3.0f, REDOFLG, 1, table, 3, 4, 31, TPER, TSIM, PCLOCK);
    EXPECT_EQ(table[3], 0.0f);

    DELT = 0.5f;
    try {
        ATS1RST(DELT, 0.5f, 2.0f, REDOFLG, 0, table, 4, 3, 31, TPER, TSIM, PCLOCK);
        ADD_FAILURE() << "no stop";
    } catch (const StopRun& s) {
        EXPECT_EQ(s.message, "Simulation aborted: ATS - Did not converge with minimum time step");
        EXPECT_EQ(s.status, 1);
    }
}

// Steps of 2.5 ending at 2.5, 5.0, 7.5 and 10.0 of a period of 10 nominal
// steps carry the numbers 2, 5, 7 and 10; the period's record holds all ten
// numbers, 0 for those no step carried, and the table is cleared after it.
// The period also ends when the clocks fall short of its length by rounding
// alone, and then no step of rounding length follows.
TEST(AdaptiveSteps, PeriodRecordHoldsEveryStepNumberOfThePeriod) {
    vtest::Sandbox box;
    Units io;
    ASSERT_TRUE(io.open(31, box.path("m.tim"), FileStatus::Replace, FileForm::Binary, FileAction::Write).ok);
    std::vector<float> table(10, 0.0f);
    float DELT = 2.5f, TPER = 0.0f, TSIM = 0.0f;
    double PCLOCK = 0.0;
    int STEPNUM = 0, REDOFLG = 0, ATSENDPER = 0;
    for (int step = 1; step <= 4; ++step) {
        PCLOCK += DELT;
        TPER += DELT;
        TSIM += DELT;
        ATS1ADV(PCLOCK, STEPNUM, 1.0f);
        ATS1RST(DELT, 0.1f, 2.0f, REDOFLG, 1, table.data(), 10, STEPNUM, 31, TPER, TSIM, PCLOCK);
        // Half the iteration limit: the length stays.
        ATS1ADJ(io, DELT, 5.0f, 0.1f, 1.5f, 2.0f, 5, 10, TPER, PCLOCK, 10.0f, ATSENDPER, 1, STEPNUM, table.data(), 10,
                31, 9999, 9999, 10);
        EXPECT_EQ(ATSENDPER, step == 4 ? 1 : 0) << "step " << step;
    }
    EXPECT_EQ(STEPNUM, 10);
    for (float v : table) EXPECT_EQ(v, 0.0f);

    // Period 2 of length 0.3, both clocks one unit in the last place short
    // of its end (single-precision sums of the steps).
    const float t = std::nextafter(0.3f, 0.0f);
    table[0] = 0.1f;
    ATS1ADJ(io, DELT, 5.0f, 0.1f, 1.5f, 2.0f, 5, 10, t, t, 0.3f, ATSENDPER, 2, 1, table.data(), 10, 31, 9999, 9999, 1);
    EXPECT_EQ(ATSENDPER, 1);
    // The driver's clock short of the end, TPER at it.
    ATS1ADJ(io, DELT, 5.0f, 0.1f, 1.5f, 2.0f, 5, 10, 0.3f, 0.3 - 1e-12, 0.3f, ATSENDPER, 3, 1, table.data(), 10, 31,
            9999, 9999, 1);
    EXPECT_EQ(ATSENDPER, 1);
    io.close_all();

    const std::vector<vtest::StepLengthRecord> records = vtest::read_step_lengths(box.path("m.tim"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].period, 1);
    EXPECT_EQ(records[0].length, 10.0f);
    EXPECT_EQ(records[0].steps, (std::vector<float>{0, 2.5f, 0, 0, 2.5f, 0, 2.5f, 0, 0, 2.5f}));
    EXPECT_EQ(records[1].period, 2);
    EXPECT_EQ(records[1].steps, (std::vector<float>{0.1f}));
    EXPECT_EQ(records[2].period, 3);
    EXPECT_EQ(records[2].steps, (std::vector<float>{0.0f}));
}

// One-dimensional diffusion from a sudden rise of the head at one end of a
// long confined strip, h = erfc(x / (2 sqrt(D t))), D = T/S, under adaptive
// steps: the linear problem converges in a few outer iterations, so the
// steps grow from the nominal length (0.625) to the maximum (1.0). The heads
// stay within the tolerance of the fixed-step test (0.006 at unit cells),
// and the water in storage is what entered through the fixed end. The
// steps add up to the period: the time of the period ends at its length,
// and the step-length file holds the period's record of 80 nominal steps.
TEST(AdaptiveSteps, DiffusionUnderAdaptiveStepsFollowsErfc) {
    ColumnModel m;
    m.with_ref = false;
    m.NUMLAY = 1;
    m.NUMCOL = 120;
    m.KS = 2.0;  // transmissivity of the unit-thickness layer
    m.SS = 0.5;
    m.hclose = 1e-7;
    m.rclose = 1e-6;
    m.ibound = [](int J, int) { return J == 1 ? -1 : 1; };
    m.start = [](int J, int) { return J == 1 ? 1.0 : 0.0; };
    m.periods = {StressPeriod{50.0, 80, 1.03, false, 0.0}};
    m.extra_entries = "ATS 30 m.ats\n";
    m.extra_files = {{"m.ats", "# step lengths saved on unit 31\n31 100\n1.0 0.01 1.5 2.0\n"}};
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();

    const double D = 2.0 / 0.5, t = r.sim().TSIM;
    EXPECT_EQ(r.sim().TPER, 50.0f);
    EXPECT_NEAR(t, 50.0, 1e-5);
    double stored = 0.0;
    for (int J = 2; J <= 120; ++J) stored += 0.5 * r.head(J, 1);
    for (int J = 2; J <= 40; ++J) {
        const double x = J - 1.0;
        EXPECT_NEAR(r.head(J, 1), std::erfc(x / (2.0 * std::sqrt(D * t))), 0.006) << "x = " << x;
    }
    const auto ch = r.volumes("   CONSTANT HEAD");
    EXPECT_NEAR(ch.first, stored, 1e-4 * stored);

    const std::vector<vtest::StepLengthRecord> records = vtest::read_step_lengths(r.box.path("m.tim"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].length, 50.0f);
    ASSERT_EQ(records[0].steps.size(), 80u);
    EXPECT_EQ(records[0].steps[0], 0.625f);  // the first step: the nominal length
    EXPECT_GT(records[0].steps[79], 0.0f);   // the last, cut to end at the period's end
    EXPECT_LE(records[0].steps[79], 1.0f);
    EXPECT_EQ(records[0].steps[2], 0.0f);  // 0.625 + 0.9375 + 1 passes number 3
    const std::string list = r.listing();
    EXPECT_NE(list.find(" TIME STEP INFORMATION WILL BE SAVED ON UNIT 31\n"), std::string::npos);
    EXPECT_NE(list.find("        100 ELEMENTS IN X ARRAY ARE USED BY ATS\n"), std::string::npos);
    EXPECT_NE(list.find(" # step lengths saved on unit 31\n"), std::string::npos);  // comments are echoed
}

// Rain of 20 mm/d on a dry loamy sand over a water table: with steps of two
// days the modified Picard iteration oscillates at the wetting front and
// the run stops; with adaptive steps a failed step is solved again shorter,
// from the heads at its start, and the steps grow back once the front is
// established. The steps add up to the period (the recharge that entered is
// the rate times the period length) and the water the column took up (the
// soil moisture and both storage terms) is the rain, to 1e-4.
TEST(AdaptiveSteps, SharpWettingFrontThatFixedStepsCannotTakeConvergesUnderAdaptiveSteps) {
    ColumnModel m = held_column(20);
    m.start = [](int, int) { return 1.0; };
    m.periods = {StressPeriod{10.0, 5, 1.0, false, 0.02}};
    // Saturations at every step (their headers give each step's end);
    // heads in hydrostatic equilibrium with the water table.
    m.ref = ref_file("40\n0 1\n1 200\n2 0 1\n-0.001 -100.0\n", "1\n2.0 2.0\n0.1 0.35\n", 20);
    {
        ModelRun fixed(m);
        EXPECT_TRUE(fixed.stopped());
        EXPECT_NE(fixed.listing().find("****FAILED TO CONVERGE IN TIME STEP"), std::string::npos);
    }
    m.extra_entries = "ATS 30 m.ats\n";
    m.extra_files = {{"m.ats", "0 100\n2.0 0.01 1.5 2.0\n"}};
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    EXPECT_NE(r.listing().find(" TIME STEP INFORMATION WILL NOT BE SAVED\n"), std::string::npos);
    EXPECT_FALSE(r.box.exists("m.tim"));

    const std::vector<double> ends = step_ends(r.box.read("m.sat"), 20);
    ASSERT_GE(ends.size(), 5u);
    EXPECT_EQ(ends.back(), 10.0);
    std::vector<double> lengths;
    for (std::size_t i = 0; i < ends.size(); ++i) lengths.push_back(ends[i] - (i == 0 ? 0.0 : ends[i - 1]));
    EXPECT_LT(lengths.front(), 2.0);  // shrunk from the nominal length
    double longest = 0.0;
    for (double l : lengths) longest = std::max(longest, l);
    EXPECT_GT(longest, 1.5 * lengths.front());  // grown back
    // Every failed solution was solved again: more solutions than steps.
    EXPECT_GT(occurrences(r.listing(), "SOLVING FOR HEAD"), static_cast<int>(ends.size()));

    const auto rain = r.volumes("        RECHARGE");
    EXPECT_NEAR(rain.first, 0.2, 1e-6);
    double taken_up = 0.0;
    for (const char* term : {"   SOIL MOISTURE", "   UNSAT STORAGE", "         STORAGE"})
        taken_up += r.volumes(term).second - r.volumes(term).first;
    const auto heads = r.volumes("   CONSTANT HEAD");
    EXPECT_NEAR(taken_up, rain.first - (heads.second - heads.first), 1e-4 * rain.first);
}

// A steady 20 m column of the loamy sand (40 cells of 0.5 m) under 20 mm/d
// of rain over a water table at the centre of its bottom cell, from a
// pressure head of -0.5 m, in one steady period of 1000 days whose first
// step spans it all: that step's heads run away (a head change that is not
// a finite number), the step counts as one that does not converge and is
// solved again, shorter, from the heads at its start; the steps then grow
// back and the column comes to rest at the closed-form profile of Darcy's
// law, q = K(h) (dh/dz + 1), integrated up from the water table: to 1 mm
// where K(h) = q (the cells above the lowest 2 m) and to 0.1 m in the three
// cells above the table, where the profile bends within a cell of 0.5 m.
// The moisture term acts in steady periods too: the water the column
// released as it drained to that profile and the rain leave it through the
// specified head, to 1e-4.
TEST(AdaptiveSteps, HeadsThatRunAwayAreSolvedAgainShorterAndReachTheSteadyProfile) {
    const double q = 0.02;
    ColumnModel m = held_column(40);
    m.TOP = 20.0;
    m.start = [&m](int, int K) { return K == 40 ? m.centre_of(40) : m.centre_of(K) - 0.5; };
    m.periods = {StressPeriod{1000.0, 1, 1.0, true, q}};
    m.ref = ref_file("0\n1 400\n2 0 0\n-0.0001 -100.0\n", kLoamySand, 40);
    m.extra_entries = "ATS 30 m.ats\n";
    m.extra_files = {{"m.ats", "0 100000\n1000.0 0.001 1.5 2.0\n"}};
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    const std::string listing = r.listing();
    EXPECT_NE(listing.find("PCG2AP: THE HEAD CHANGE OR RESIDUAL AT LAYER"), std::string::npos);
    EXPECT_NE(listing.find(" THE FLOW SOLUTION OF THE TIME STEP DOES NOT CONVERGE: ADAPTIVE TIME STEPPING SOLVES THE "
                           "STEP AGAIN, SHORTER, FROM THE HEADS AT ITS START\n"),
              std::string::npos);
    EXPECT_FLOAT_EQ(r.sim().TPER, 1000.0f);

    const std::vector<double> exact = steady_flux_profile(VanGenuchten{2.0, 2.0, 0.1}, q, 1.0, 40, m.DZ);
    EXPECT_NEAR(exact[1], -0.761, 5e-4);
    for (int K = 1; K < 40; ++K)
        EXPECT_NEAR(r.head(1, K) - m.centre_of(K), exact[K], K <= 36 ? 1e-3 : 0.1) << "layer " << K;

    const auto rain = r.volumes("        RECHARGE");
    EXPECT_NEAR(rain.first, q * 1000.0, 1e-4 * q * 1000.0);
    double released = 0.0;
    for (const char* term : {"   SOIL MOISTURE", "   UNSAT STORAGE", "         STORAGE"})
        released += r.volumes(term).first - r.volumes(term).second;
    EXPECT_GT(released, 0.0);
    const auto heads = r.volumes("   CONSTANT HEAD");
    EXPECT_NEAR(heads.second - heads.first, rain.first + released, 1e-4 * rain.first);
}
