// The output half of a time step as the driver writes it: the transport link
// notice, the all-steady decision, and the screen progress display.
#include "driver/driver_fixture.hpp"
#include "support/pseudo_terminal.hpp"

using namespace vtest;

using StepOutput = DriverTest;

TEST_F(StepOutput, OpenLinkFileGetsTheNoticeAtEveryStep) {
    model.ntstep = {2};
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

// The progress lines and the records that blank them out around the
// estimation's screen output. On a terminal each rewrites the screen line in
// place, and the next ordinary record starts a new line; on a screen that
// scrolls (here a file) each progress line is a line of its own and the
// blanking records write nothing.
const std::string kFlowLine = "Solving:  Stress period:     1    Time step:     1    Ground-Water Flow Eqn.";
const std::string kSensitivityLine = "Solving:  Stress period:     1    Time step:     1    PAR1       Sensitivity";

TEST_F(StepOutput, ProgressDisplayOfAnEstimationPassOnATerminal) {
    with_estimation(1);
    model.ntstep = {1};
    svc.on("GLO1BAS6DF", [](vld::Simulation& s) { s.PROGFLG = -1; });
    PseudoTerminal terminal;
    if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal here";
    run.io.set_console(terminal.screen(), nullptr);
    EXPECT_EQ(simulate(), 0);
    const std::string blank = "\r" + std::string(77, ' ');
    const std::string expected =
        "\r" + kFlowLine + blank + "\n \n \n" + blank + "\r" + kSensitivityLine + blank + "\n \n";
    const std::string& shown = terminal.text();
    EXPECT_EQ(shown.substr(0, expected.size()), expected) << shown;
}

TEST_F(StepOutput, ProgressDisplayOfAnEstimationPassOnAScreenThatScrolls) {
    with_estimation(1);
    model.ntstep = {1};
    svc.on("GLO1BAS6DF", [](vld::Simulation& s) { s.PROGFLG = -1; });
    EXPECT_EQ(simulate(), 0);
    const std::string expected = kFlowLine + "\n \n \n" + kSensitivityLine + "\n \n";
    const std::string out = screen();
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
    EXPECT_EQ(out.find('+'), std::string::npos);
}

TEST_F(StepOutput, ProgressLineOfALaterPassOfAOnePeriodModelStartsOnAFreshLine) {
    with_estimation(2);
    model.ntstep = {2};
    svc.on("GLO1BAS6DF", [](vld::Simulation& s) { s.PROGFLG = -1; });
    simulate();
    const std::string out = screen();
    EXPECT_EQ(occurrences(out, " \nSolving:  Stress period:     1    Time step:     1    Ground-Water Flow Eqn."), 1);
    EXPECT_EQ(occurrences(out, " \nSolving:  Stress period:     1    Time step:     2    Ground-Water Flow Eqn."), 1);
}

TEST_F(StepOutput, WithoutProgressDisplayTheScreenGetsOnlyTheEndOfRunTimes) {
    with_estimation(1);
    model.ntstep = {1};
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(screen().rfind(" Run end date and time", 0), 0u);
}

// The link writers follow the notice in their order, each on its type; the
// stream writer takes the river's place under STANDARD and follows the
// general heads under EXTENDED. The set-up runs at the first step only.
class LinkWriterOrder : public DriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(LinkWriterOrder, WritersInTheirOrderUnderTheirGates) {
    const int header = GetParam();
    model.ntstep = {2};
    model.units = {{slot::PCG, 20}, {slot::BCF6, 21}, {slot::WEL, 22}, {slot::DRN, 23}, {slot::RCH, 24},
                   {slot::EVT, 25}, {slot::RIV, 26},  {slot::STR, 27}, {slot::GHB, 28}, {slot::FHB, 29},
                   {slot::DRT, 30}, {slot::MNW1, 31}, {slot::RES, 32}, {slot::ETS, 33}};
    svc.on("LMT6BAS6", [header](vld::Simulation& s) {
        s.drv.IULINK = 333;
        s.drv.LINKHDRFLG = header;
    });
    EXPECT_EQ(simulate(), 0);
    std::vector<std::string> step = {"LMT6BCF6", "LMT6WEL6", "LMT6DRN6", "LMT6RCH6",
                                     "LMT6EVT6", "LMT6ETS1", "LMT6RIV6"};
    if (header == 0) step.push_back("LMT6STR6");
    step.push_back("LMT6GHB6");
    if (header == 1) step.push_back("LMT6STR6");
    for (const char* w : {"LMT6RES1", "LMT6FHB1", "LMT6MNW1", "LMT6DRT1"}) step.push_back(w);
    std::vector<std::string> expected = {"LMT6BAS6"};
    for (int k = 0; k < 2; ++k) expected.insert(expected.end(), step.begin(), step.end());
    EXPECT_EQ(svc.calls_of("LMT6"), expected);
}

INSTANTIATE_TEST_SUITE_P(Headers, LinkWriterOrder, ::testing::Values(0, 1));
