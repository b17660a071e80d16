// Observation times against step ends computed in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "support/text_unit.hpp"
#include "support/world.hpp"

using namespace vld;

namespace {

struct ObsTime {
    int s = -1;
    float w = -1.0f;
    float t = -1.0f;
};

struct Listing : vtest::TextUnit {
    Listing() : TextUnit(6) {}
};

// UOBSTI on the columns of the stress-period table P.
ObsTime obstime(Units& io, const std::vector<vtest::Period>& p, int refsp, float offset, int first_step_flag,
                float mult = 1.0f) {
    std::vector<float> perlen, tsmult;
    std::vector<std::int32_t> ntstep, ssflag;
    for (const vtest::Period& q : p) {
        perlen.push_back(q.perlen);
        ntstep.push_back(q.ntstep);
        tsmult.push_back(q.tsmult);
        ssflag.push_back(q.steady);
    }
    ObsTime r;
    UOBSTI(io, "OBS_A", 6, ssflag, vtest::simulation_class(p), static_cast<int>(p.size()), ntstep, refsp, r.s, perlen,
           r.w, offset, mult, tsmult, first_step_flag, r.t);
    return r;
}

// End of step k (0..N) of a period of length L, N steps, multiplier m,
// measured from the start of the period.
double step_end(double L, int N, double m, int k) {
    if (m == 1.0) return L * k / N;
    return L * (std::pow(m, k) - 1.0) / (std::pow(m, N) - 1.0);
}

}  // namespace

TEST(ObservationTimes, TheCasesOfOneTransientPeriod) {
    Listing l;
    const std::vector<vtest::Period> equal{{10.0f, 5, 1.0f, 0}};
    const std::vector<vtest::Period> growing{{10.0f, 5, 2.0f, 0}};
    const struct {
        const std::vector<vtest::Period>& p;
        float offset;
        int flag;
        int s;
        float w;
    } cases[] = {
        {equal, 3.0f, 0, 1, 0.5f},      // halfway through step 2
        {equal, 4.0f, 0, 1, 1.0f},      // the end of step 2 belongs to step 2
        {equal, 0.0f, 0, 0, 0.0f},      // heads: the initial condition
        {equal, 0.0f, 1, 1, 0.0f},      // flows: the end of the first step
        {equal, 1.0f, 1, 1, 0.0f},      // flows within the first step: its end
        {equal, 10.0f, 0, 4, 1.0f},     // the end of the period
        {growing, 1.0f, 0, 2, 0.025f},  // steps 10/31, 20/31, 40/31, ...
    };
    for (const auto& c : cases) {
        const ObsTime r = obstime(l.io, c.p, 1, c.offset, c.flag);
        EXPECT_EQ(r.s, c.s) << "offset " << c.offset << " flag " << c.flag;
        EXPECT_NEAR(r.w, c.w, 1e-6) << "offset " << c.offset << " flag " << c.flag;
        EXPECT_EQ(r.t, c.offset);
    }
    // The offset multiplier converts the offset to the model's time unit.
    const ObsTime r = obstime(l.io, equal, 1, 0.5f, 0, 6.0f);
    EXPECT_EQ(r.s, 1);
    EXPECT_NEAR(r.w, 0.5f, 1e-6);
    EXPECT_EQ(r.t, 3.0f);
}

TEST(ObservationTimes, StepAndFractionMatchTheClosedFormStepEndsOfSeveralPeriods) {
    Listing l;
    const std::vector<vtest::Period> p{
        {10.0f, 5, 1.5f, 0}, {20.0f, 4, 1.0f, 0}, {7.0f, 3, 0.8f, 0}, {3.0f, 6, 1.2f, 0}};
    const int nper = static_cast<int>(p.size());
    std::vector<double> start(nper + 1, 0.0);  // start of each period from the start of the simulation
    std::vector<int> steps_before(nper + 1, 0);
    for (int q = 0; q < nper; ++q) {
        start[q + 1] = start[q] + p[q].perlen;
        steps_before[q + 1] = steps_before[q] + p[q].ntstep;
    }
    int checked = 0;
    for (int r = 1; r <= nper; ++r) {
        for (int q = r; q <= nper; ++q) {
            for (int k = 1; k <= p[q - 1].ntstep; ++k) {
                for (const double f : {0.1, 0.5, 0.9}) {
                    const double a = step_end(p[q - 1].perlen, p[q - 1].ntstep, p[q - 1].tsmult, k - 1);
                    const double b = step_end(p[q - 1].perlen, p[q - 1].ntstep, p[q - 1].tsmult, k);
                    const double t = start[q - 1] + a + f * (b - a);  // from the start of the simulation
                    const float offset = static_cast<float>(t - start[r - 1]);
                    const ObsTime o = obstime(l.io, p, r, offset, 0);
                    const std::string where = "period " + std::to_string(q) + " step " + std::to_string(k) +
                                              " fraction " + std::to_string(f) + " from period " + std::to_string(r);
                    EXPECT_EQ(o.s, steps_before[q - 1] + k - 1) << where;
                    EXPECT_NEAR(o.w, f, 2e-5) << where;
                    EXPECT_NEAR(o.t, t, 1e-5 * t) << where;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(ObservationTimes, SteadyPeriodsTakeTheEndOfTheStepThatHoldsTheObservation) {
    Listing l;
    // A steady first period and a transient second: a combined simulation.
    const std::vector<vtest::Period> combined{{1.0f, 1, 1.0f, 1}, {10.0f, 5, 1.0f, 0}};
    ObsTime r = obstime(l.io, combined, 1, 0.4f, 0);
    EXPECT_EQ(r.s, 1);
    EXPECT_EQ(r.w, 0.0f);
    r = obstime(l.io, combined, 2, 5.0f, 0);  // halfway through step 3 of period 2
    EXPECT_EQ(r.s, 3);
    EXPECT_NEAR(r.w, 0.5f, 1e-6);
    EXPECT_NEAR(r.t, 6.0f, 1e-6);
    // A simulation of steady periods only never interpolates.
    const std::vector<vtest::Period> steady{{4.0f, 2, 1.0f, 1}, {4.0f, 2, 1.0f, 1}};
    r = obstime(l.io, steady, 1, 5.0f, 0);  // in the first step of period 2
    EXPECT_EQ(r.s, 3);
    EXPECT_EQ(r.w, 0.0f);
    EXPECT_TRUE(l.lines().empty());
}

TEST(ObservationTimes, TheEndOfTheSimulationAndBeyond) {
    const std::vector<vtest::Period> p{{10.0f, 5, 1.0f, 0}, {100.0f, 4, 1.0f, 0}};
    {
        Listing l;
        // Beyond the end by less than a millionth of the last period.
        const ObsTime r = obstime(l.io, p, 2, 100.0f + 5e-5f, 0);
        EXPECT_EQ(r.s, 9);
        EXPECT_EQ(r.w, 0.0f);
    }
    {
        Listing l;
        EXPECT_THROW(obstime(l.io, p, 2, 100.01f, 0), StopRun);
        const std::vector<std::string> expected = {
            "", " TIME SPECIFIED FOR OBSERVATION \"OBS_A       \" IS AFTER END OF SIMULATION",
            " -- STOP EXECUTION (UOBSTI)"};
        EXPECT_EQ(l.lines(), expected);
    }
    for (const int r : {0, 3}) {
        Listing l;
        EXPECT_THROW(obstime(l.io, p, r, 1.0f, 0), StopRun);
        const std::vector<std::string> expected = {
            "", " REFERENCE STRESS PERIOD (IREFSP) WAS SPECIFIED AS     " + std::to_string(r) + ", BUT IT MUST BE",
            " BETWEEN 1 AND NPER (OF THE DISCRETIZATION INPUT FILE)", " -- STOP EXECUTION (UOBSTI)"};
        EXPECT_EQ(l.lines(), expected);
    }
}
