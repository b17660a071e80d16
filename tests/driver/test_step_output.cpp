// The output half of a time step as the driver writes it: the transport link
// notice, the all-steady decision, and the screen progress display.
#include "driver/driver_fixture.hpp"

using namespace vtest;

namespace {

const std::string kClear = "+" + std::string(77, ' ') + "\n";

}  // namespace

using StepOutput = DriverTest;

TEST_F(StepOutput, OpenLinkFileGetsTheNoticeAtEveryStep) {
    model.nstp = {2};
    svc.on("GLO1BAS6RP", [](vld::Simulation& s) { s.drv.IULINK = 333; });
    EXPECT_EQ(simulate(), 0);
    const std::string lst = listing();
    EXPECT_NE(lst.find("\n"
                       " SAVING SATURATED THICKNESS AND FLOW TERMS ON UNIT  333 FOR MT3DMS\n"
                       " BY THE LINK-MT3DMS PACKAGE V6.2 AT TIME STEP    2, STRESS PERIOD    1\n"
                       "\n"),
              std::string::npos);
    EXPECT_EQ(occurrences(lst, "SAVING SATURATED THICKNESS"), 2);
}

TEST_F(StepOutput, WithoutLinkFileNoNotice) {
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(occurrences(listing(), "SAVING SATURATED THICKNESS"), 0);
}

TEST_F(StepOutput, AllSteadyIsDecidedOverEveryPeriodAtTheFirstStep) {
    struct Case {
        std::vector<int> ssflag;
        int allsteady;
    };
    for (const Case& c : {Case{{1, 1}, 1}, Case{{1, 0}, 0}, Case{{0, 1}, 0}}) {
        vld::Simulation s(run);
        s.NPER = 2;
        s.SSFLAG[1] = c.ssflag[0];
        s.SSFLAG[2] = c.ssflag[1];
        s.PERNUM = 1;
        s.STEPNUM = 1;
        vld::step_link_output(s, svc);
        EXPECT_EQ(s.drv.ALLSTEADY, c.allsteady);
        s.SSFLAG[2] = 1 - c.ssflag[1];
        s.STEPNUM = 2;  // decided at the first step only
        vld::step_link_output(s, svc);
        EXPECT_EQ(s.drv.ALLSTEADY, c.allsteady);
    }
}

TEST_F(StepOutput, ProgressDisplayOfAnEstimationPass) {
    with_estimation(1);
    model.nstp = {1};
    svc.on("GLO1BAS6DF", [](vld::Simulation& s) { s.PROGFLG = -1; });
    EXPECT_EQ(simulate(), 0);
    const std::string expected = "+Solving:  Stress period:     1    Time step:     1    Ground-Water Flow Eqn.\n" +
                                 kClear + " \n \n" + kClear +
                                 "+Solving:  Stress period:     1    Time step:     1    PAR1       Sensitivity\n" +
                                 kClear + " \n";
    const std::string out = screen();
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
}

TEST_F(StepOutput, ProgressLineOfALaterPassOfAOnePeriodModelStartsOnAFreshLine) {
    with_estimation(2);
    model.nstp = {2};
    svc.on("GLO1BAS6DF", [](vld::Simulation& s) { s.PROGFLG = -1; });
    simulate();
    const std::string out = screen();
    EXPECT_EQ(occurrences(out, " \n+Solving:  Stress period:     1    Time step:     1    Ground-Water Flow Eqn."),
              1);
    EXPECT_EQ(occurrences(out, " \n+Solving:  Stress period:     1    Time step:     2    Ground-Water Flow Eqn."),
              1);
}

TEST_F(StepOutput, WithoutProgressDisplayTheScreenGetsOnlyTheEndOfRunTimes) {
    with_estimation(1);
    model.nstp = {1};
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(screen().rfind(" Run end date and time", 0), 0u);
}
