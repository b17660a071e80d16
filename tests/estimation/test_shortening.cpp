// The simulation is cut after the last time step an observation needs.
#include <gtest/gtest.h>

#include <cstdio>

#include "context/simulation.hpp"
#include "platform/stop.hpp"
#include "sensitivity/sen1bas6.hpp"
#include "support/world.hpp"

namespace {

using namespace vld;

// Four transient periods of 10 in five steps, those of period 3 growing by
// 1.2, in a run of the estimation process.
struct EstimationRun {
    Run run;
    Simulation sim{run};
    std::FILE* screen = std::tmpfile();
    EstimationRun() {
        run.io.set_console(screen, nullptr);
        vtest::set_periods(sim, {{10.0f, 5, 1.0f, 0}, {10.0f, 5, 1.0f, 0}, {10.0f, 5, 1.2f, 0}, {10.0f, 5, 1.0f, 0}});
        sim.PROCMODE = 1;
    }
    ~EstimationRun() { std::fclose(screen); }
};

TEST(Shortening, CutsTheLastPeriodAtTheLastObservedStep) {
    EstimationRun p;
    p.sim.obs.LASTOBSSTEP = 12;  // step 2 of period 3
    shorten_to_last_observation(p.sim);
    EXPECT_EQ(p.sim.NPER, 3);
    EXPECT_EQ(p.sim.NTSTEP[3], 2);
    const float d1 = (1.0f - 1.2f) * 10.0f / (1.0f - 1.2f * 1.2f * 1.2f * 1.2f * 1.2f);
    EXPECT_NEAR(p.sim.PERLEN[3], d1 + d1 * 1.2f, 1e-5f);
    EXPECT_EQ(p.sim.NNOTICE, 1);
}

TEST(Shortening, LastStepObservedOrNoObservationProcess) {
    EstimationRun p;
    p.sim.obs.LASTOBSSTEP = 20;
    shorten_to_last_observation(p.sim);
    EXPECT_EQ(p.sim.NPER, 4);
    EXPECT_EQ(p.sim.NNOTICE, 0);
    EstimationRun q;
    q.sim.PROCMODE = -2;  // sensitivities without observations
    q.sim.obs.LASTOBSSTEP = 3;
    shorten_to_last_observation(q.sim);
    EXPECT_EQ(q.sim.NPER, 4);
}

TEST(Shortening, EstimationWithoutObservationsOrTooLateStops) {
    EstimationRun p;
    p.sim.obs.LASTOBSSTEP = 0;
    EXPECT_THROW(shorten_to_last_observation(p.sim), StopRun);
    EstimationRun q;
    q.sim.obs.LASTOBSSTEP = 21;
    EXPECT_THROW(shorten_to_last_observation(q.sim), StopRun);
}

}  // namespace
