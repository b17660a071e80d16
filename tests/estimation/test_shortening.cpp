// The simulation is cut after the last time step an observation needs.
#include <gtest/gtest.h>

#include <cstdio>

#include "context/simulation.hpp"
#include "platform/stop.hpp"
#include "sensitivity/sen1bas6.hpp"

namespace {

using namespace vld;

// Checks how shorten_to_last_observation trims the stress-period table to LASTOBSSTEP, a step
// number counted through all periods. Each case starts from a fresh table of four periods of
// length 10 with five steps each, 20 steps in all, because a call may change it.
struct Periods {
    Run run;
    // Built from run, so run must stay declared above it: members are initialized in declaration
    // order.
    Simulation sim{run};
    std::FILE* screen = std::tmpfile();
    Periods() {
        run.io.set_console(screen, nullptr);
        sim.NPER = 4;
        for (int k = 1; k <= 4; ++k) {
            sim.PERLEN[k] = 10.0f;
            sim.NTSTEP[k] = 5;
            sim.TSMULT[k] = k == 3 ? 1.2f : 1.0f;
        }
        sim.PROCMODE = 1;
    }
    ~Periods() { std::fclose(screen); }
};

TEST(Shortening, CutsTheLastPeriodAtTheLastObservedStep) {
    Periods p;
    p.sim.obs.LASTOBSSTEP = 12;  // step 2 of period 3
    shorten_to_last_observation(p.sim);
    EXPECT_EQ(p.sim.NPER, 3);
    EXPECT_EQ(p.sim.NTSTEP[3], 2);
    // First of five steps that grow by 1.2 and sum to 10, about 1.344; the two steps kept last
    // about 2.956.
    const float d1 = (1.0f - 1.2f) * 10.0f / (1.0f - 1.2f * 1.2f * 1.2f * 1.2f * 1.2f);
    EXPECT_NEAR(p.sim.PERLEN[3], d1 + d1 * 1.2f, 1e-5f);
    EXPECT_EQ(p.sim.NNOTICE, 1);
}

TEST(Shortening, LastStepObservedOrNoObservationProcess) {
    Periods p;
    // Step 20 ends period 4, so nothing is cut and no notice is counted.
    p.sim.obs.LASTOBSSTEP = 20;
    shorten_to_last_observation(p.sim);
    EXPECT_EQ(p.sim.NPER, 4);
    EXPECT_EQ(p.sim.NNOTICE, 0);
    Periods q;
    q.sim.PROCMODE = -2;  // sensitivities without observations
    // Step 3 lies in period 1, yet under this PROCMODE all four periods stay.
    q.sim.obs.LASTOBSSTEP = 3;
    shorten_to_last_observation(q.sim);
    EXPECT_EQ(q.sim.NPER, 4);
}

TEST(Shortening, EstimationWithoutObservationsOrTooLateStops) {
    Periods p;
    p.sim.obs.LASTOBSSTEP = 0;
    EXPECT_THROW(shorten_to_last_observation(p.sim), StopRun);
    Periods q;
    // One past the 20 steps of the table.
    q.sim.obs.LASTOBSSTEP = 21;
    EXPECT_THROW(shorten_to_last_observation(q.sim), StopRun);
}

}  // namespace
