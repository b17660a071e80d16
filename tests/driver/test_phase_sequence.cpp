// The phase sequence of a simulation: golden call traces of a forward run,
// of redos by adaptive time stepping and ponding, and of every way a flow
// solution that does not converge is handled.
#include <algorithm>

#include "driver/driver_fixture.hpp"

using namespace vtest;
using Trace = std::vector<std::string>;

namespace {

// The define phase: the processes, then the packages whose presets others
// read, always.
const Trace kDefine = {"GLO1BAS6DF", "OBS1BAS6DF", "SEN1BAS6DF", "PES1BAS6DF",
                       "GWF1SFR1DF", "GWF1LAK3DF", "GWF1GAG5DF", "GWF1MNW1DF"};

// The global phases of a model with the solver alone.
const Trace kGlobalPhases = concat(kDefine, {"GLO1BAS6AL", "GLO1BAS6RP", "PCG2ALG", "PCG2RPG"});
// Those and the preparation of the first pass.
const Trace kDefineToFirstPass = concat(kGlobalPhases, {"GWF1BAS6ALP", "GWF1BAS6RPP", "GLO1BAS6CK"});

}  // namespace

using PhaseSequence = DriverTest;

TEST_F(PhaseSequence, ForwardRunCallsEachPhaseOnceAndSolvesEveryStepUntilConverged) {
    model.ntstep = {2, 1};
    model.perlen = {1.0f, 1.0f};
    model.tsmult = {1.0f, 1.0f};
    model.ssflag = {1, 0};
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.trace, concat(kDefineToFirstPass,
                                {// period 1, step 1: the link file starts after the step's budgets
                                 "GWF1BAS6ST", "GWF1BAS6AD", "GWF1BAS6FM", "PCG2AP p1 s1 i1", "GWF1BAS6FM",
                                 "PCG2AP p1 s1 i2", "GWF1BAS6OC", "LMT6BAS6", "GWF1BAS6OT",
                                 // step 2
                                 "GWF1BAS6AD", "GWF1BAS6FM", "PCG2AP p1 s2 i1", "GWF1BAS6FM", "PCG2AP p1 s2 i2",
                                 "GWF1BAS6OC", "GWF1BAS6OT",
                                 // period 2
                                 "GWF1BAS6ST", "GWF1BAS6AD", "GWF1BAS6FM", "PCG2AP p2 s1 i1", "GWF1BAS6FM",
                                 "PCG2AP p2 s1 i2", "GWF1BAS6OC", "GWF1BAS6OT"}));
    EXPECT_EQ(sim->drv.IPASS, 1);
    EXPECT_EQ(sim->ITERNUM, 2);
    // The flow solution gets the heads, the closure criteria of the solver
    // input and the head solve kind.
    ASSERT_FALSE(svc.solves.empty());
    EXPECT_EQ(svc.solves[0].heads, sim->HNEW());
    EXPECT_EQ(svc.solves[0].pass, vld::SolvePass::Flow);
    const std::string lst = listing();
    EXPECT_EQ(occurrences(lst, "\n SOLVING FOR HEAD\n  \n"), 3);
    EXPECT_FALSE(box.exists("vldnerr.p00"));  // deleted at the normal end
}

TEST_F(PhaseSequence, ModelWithNothingToSolveMakesOneFormulationPerStepAndNoSolve) {
    model.first_head = 0.0;
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.trace,
              concat(kDefineToFirstPass, {"GWF1BAS6ST", "GWF1BAS6AD", "GWF1BAS6FM", "GWF1BAS6OC", "LMT6BAS6",
                                          "GWF1BAS6OT", "GWF1BAS6AD", "GWF1BAS6FM", "GWF1BAS6OC", "GWF1BAS6OT"}));
    EXPECT_EQ(sim->CONVFLG, 1);
    EXPECT_EQ(sim->ITERNUM, 1);
    EXPECT_EQ(sim->SOLVEFLG, 0);
}

TEST_F(PhaseSequence, AdaptiveTimeSteppingRepeatsAFailedStepWithAShorterLength) {
    model.units[slot::ATS] = 40;
    model.perlen = {10.0f};
    model.ntstep = {2};
    model.tsmult = {1.5f};  // replaced by the uniform step length
    svc.on("ATS1AL", [](vld::Simulation& s) { s.NSTPLIM = 10; });
    svc.on("ATS1ADV", [](vld::Simulation& s) { s.STEPNUM = static_cast<int>(s.PCLOCK / s.DTUNIF); });
    // The first step fails at its full length; ATS1RST then halves it and
    // asks for a redo.
    svc.solver_result = [](vld::Simulation& s, const vld::SolveRequest&) {
        return s.STEPNUM == 1 && s.DELT > 3.0f ? 0 : 1;
    };
    svc.on("ATS1RST", [](vld::Simulation& s) {
        s.REDOFLG = 0;
        if (s.CONVFLG == 1) return;
        s.PCLOCK -= s.DELT;
        s.DELT /= 2.0f;
        s.PCLOCK += s.DELT;
        s.REDOFLG = 1;
    });
    svc.on("ATS1ADJ", [](vld::Simulation& s) {
        s.drv.ATSENDPER = s.PCLOCK >= s.PERLEN[1] ? 1 : 0;
        s.DELT = 7.5f;
    });
    EXPECT_EQ(simulate(), 0);
    EXPECT_FLOAT_EQ(sim->DTUNIF, 5.0f);
    EXPECT_EQ(sim->TSMULT[1], 1.0f);
    // The redo goes back to the formulation, without the advance phase.
    Trace first_attempt = {"ATS1ADV", "GWF1BAS6AD"};
    for (int i = 1; i <= 5; ++i)
        first_attempt = concat(first_attempt, {"GWF1BAS6FM", "PCG2AP p1 s1 i" + std::to_string(i)});
    EXPECT_EQ(svc.trace,
              concat(concat(concat(kGlobalPhases, {"GWF1BAS6ALP", "ATS1AL", "GWF1BAS6RPP", "GLO1BAS6CK", "GWF1BAS6ST"}),
                            first_attempt),
                     {"ATS1RST", "GWF1BAS6FM", "PCG2AP p1 s1 i1", "ATS1RST", "GWF1BAS6OC", "LMT6BAS6", "GWF1BAS6OT",
                      "ATS1ADJ",
                      // the second step
                      "ATS1ADV", "GWF1BAS6AD", "GWF1BAS6FM", "PCG2AP p1 s2 i1", "ATS1RST", "GWF1BAS6OC", "GWF1BAS6OT",
                      "ATS1ADJ"}));
    // The redo repeats the re-solve point only: the message, not the clock.
    EXPECT_EQ(occurrences(listing(), "SOLVING FOR HEAD"), 3);
    EXPECT_DOUBLE_EQ(sim->PCLOCK, 10.0);
}

TEST_F(PhaseSequence, AdaptiveTimeSteppingStopsWhenTheStepLimitEndsThePeriodEarly) {
    model.units[slot::ATS] = 40;
    model.perlen = {10.0f};
    model.ntstep = {5};
    model.tsmult = {1.2f};
    svc.on("ATS1AL", [](vld::Simulation& s) { s.NSTPLIM = 3; });
    svc.on("ATS1ADV", [](vld::Simulation& s) { ++s.STEPNUM; });
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.count("ATS1ADJ"), 3);
    EXPECT_DOUBLE_EQ(sim->PCLOCK, 6.0);
    EXPECT_NE(screen().find("  MAXIMUM TIME STEPS SPECIFIED BY ATS MODULE EXCEEDED.\n  SIMULATION ABORTED.\n"),
              std::string::npos);
}

TEST_F(PhaseSequence, AdaptiveTimeSteppingThatReachesTheStepLimitAtThePeriodEndGoesOn) {
    model.units[slot::ATS] = 40;
    model.perlen = {10.0f, 10.0f};
    model.ntstep = {5, 5};
    model.tsmult = {1.2f, 1.2f};
    model.ssflag = {1, 1};
    svc.on("ATS1AL", [](vld::Simulation& s) { s.NSTPLIM = 5; });
    svc.on("ATS1ADV", [](vld::Simulation& s) { ++s.STEPNUM; });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.count("ATS1ADJ"), 10);  // both periods, five uniform steps each
    EXPECT_DOUBLE_EQ(sim->PCLOCK, 10.0);
}

TEST_F(PhaseSequence, PondingRedoesOnlyAConvergedStep) {
    model.units[slot::REF] = 41;
    model.units[slot::PND] = 42;
    model.ntstep = {1};
    int redo_requests = 1;
    svc.on("UNZ1PND1RST", [&](vld::Simulation& s) { s.REDOFLG = redo_requests-- > 0 ? 1 : 0; });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.trace, concat(kGlobalPhases, {"GWF1BAS6ALP", "UNZ1REF1AL", "UNZ1PND1AL", "GWF1BAS6RPP", "UNZ1PND1RP",
                                                "GLO1BAS6CK", "GWF1BAS6ST", "GWF1BAS6AD", "UNZ1PND1FL", "GWF1BAS6FM",
                                                "PCG2AP p1 s1 i1", "GWF1BAS6FM", "PCG2AP p1 s1 i2", "UNZ1PND1RST",
                                                // the redo: formulation and solution only
                                                "GWF1BAS6FM", "PCG2AP p1 s1 i1", "GWF1BAS6FM", "PCG2AP p1 s1 i2",
                                                "UNZ1PND1RST", "GWF1BAS6OC", "UNZ1PND1BD", "LMT6BAS6", "GWF1BAS6OT"}));
}

TEST_F(PhaseSequence, RichardsEquationWithBlockCentredFlow) {
    // The soil-cell variants take the places of block-centred flow's
    // formulation and budget routines; the package's own formulation follows
    // the flow package's, its budget comes last.
    model.units[slot::BCF6] = 41;
    model.units[slot::REF] = 42;
    model.ntstep = {1};
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.trace,
              concat(kGlobalPhases, {"GWF1BAS6ALP", "GWF1BCF6ALP",   "UNZ1REF1AL",      "GWF1BAS6RPP",     "UNZ1REF1RP",
                                     "GWF1BCF6RPP", "GLO1BAS6CK",    "GWF1BAS6ST",      "GWF1BAS6AD",      "GWF1BCF6AD",
                                     "GWF1BAS6FM",  "UNZ1BCF6FM",    "UNZ1REF1FM",      "PCG2AP p1 s1 i1", "GWF1BAS6FM",
                                     "UNZ1BCF6FM",  "UNZ1REF1FM",    "PCG2AP p1 s1 i2", "GWF1BAS6OC",      "SUNZ1BCF6S",
                                     "SUNZ1BCF6F",  "SUNZ1BCF6B(1)", "SUNZ1BCF6B(2)",   "SUNZ1BCF6B(3)",   "UNZ1REF1BD",
                                     "LMT6BAS6",    "GWF1BAS6OT"}));
}

TEST_F(PhaseSequence, RichardsEquationWithLayerPropertyFlow) {
    // The same places under layer-property flow: its soil-cell variant of
    // parameter substitution after the package has read the soil types,
    // then formulation and budget as under block-centred flow.
    model.units[slot::LPF] = 41;
    model.units[slot::REF] = 42;
    model.ntstep = {1};
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.trace,
              concat(kDefine, {"GLO1BAS6AL",   "GLO1BAS6RP",    "GWF1LPF1ALG",     "PCG2ALG",         "PCG2RPG",
                               "GWF1LPF1RPGD", "GWF1BAS6ALP",   "UNZ1REF1AL",      "GWF1BAS6RPP",     "UNZ1REF1RP",
                               "UNZ1LPF1SP",   "GLO1BAS6CK",    "GWF1BAS6ST",      "GWF1BAS6AD",      "GWF1LPF1AD",
                               "GWF1BAS6FM",   "UNZ1LPF1FM",    "UNZ1REF1FM",      "PCG2AP p1 s1 i1", "GWF1BAS6FM",
                               "UNZ1LPF1FM",   "UNZ1REF1FM",    "PCG2AP p1 s1 i2", "GWF1BAS6OC",      "SUNZ1LPF1S",
                               "SUNZ1LPF1F",   "SUNZ1LPF1B(1)", "SUNZ1LPF1B(2)",   "SUNZ1LPF1B(3)",   "UNZ1REF1BD",
                               "LMT6BAS6",     "GWF1BAS6OT"}));
}

TEST_F(PhaseSequence, SeepageFacesSoilEvaporationAndRootZoneWithBlockCentredFlow) {
    // Allocation and preparation after ponding; the period arrays of soil
    // evaporation and root uptake at every period start; the seepage
    // switches right after the soil cells' formulation, evaporation and
    // uptake last of the formulation; the budgets of the three before
    // ponding's, the Richards-equation budget last.
    model.units[slot::BCF6] = 41;
    model.units[slot::REF] = 42;
    model.units[slot::PND] = 43;
    model.units[slot::SPF] = 44;
    model.units[slot::SEV] = 45;
    model.units[slot::RZE] = 46;
    model.ntstep = {1};
    EXPECT_EQ(simulate(), 0);
    const Trace iteration = {"UNZ1BCF6FM", "UNZ1REF1FM", "UNZ1SPF1FM", "UNZ1SEV1FM", "UNZ1RZE1FM"};
    Trace expected = {"UNZ1REF1AL", "UNZ1PND1AL", "UNZ1SPF1AL", "UNZ1SEV1AL",  "UNZ1RZE1AL",
                      "UNZ1REF1RP", "UNZ1PND1RP", "UNZ1SPF1RP", "UNZ1SEV1RPP", "UNZ1RZE1RPP",
                      "UNZ1SEV1RP", "UNZ1RZE1RP", "UNZ1PND1FL", "UNZ1SPF1FL"};
    expected = concat(concat(expected, iteration), iteration);
    expected =
        concat(expected, {"UNZ1PND1RST", "SUNZ1BCF6S", "SUNZ1BCF6F", "SUNZ1BCF6B(1)", "SUNZ1BCF6B(2)", "SUNZ1BCF6B(3)",
                          "UNZ1SEV1BD", "UNZ1RZE1BD", "UNZ1SPF1BD", "UNZ1PND1BD", "UNZ1REF1BD"});
    Trace seen;
    for (const std::string& t : svc.trace)
        if (t.rfind("UNZ", 0) == 0 || t.rfind("SUNZ", 0) == 0) seen.push_back(t);
    EXPECT_EQ(seen, expected);
}

TEST_F(PhaseSequence, SoilWaterPackagesAreNotCalledWithoutAFlowPackageForTheirSoilCells) {
    // Without block-centred or layer-property flow the formulation and
    // budget of soil evaporation and root uptake do not run; their input
    // is read all the same.
    model.units[slot::REF] = 42;
    model.units[slot::SEV] = 45;
    model.units[slot::RZE] = 46;
    model.ntstep = {1};
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.count("UNZ1SEV1RP"), 1);
    EXPECT_EQ(svc.count("UNZ1RZE1RP"), 1);
    EXPECT_EQ(svc.count("UNZ1SEV1FM") + svc.count("UNZ1RZE1FM") + svc.count("UNZ1SEV1BD") + svc.count("UNZ1RZE1BD"), 0);
}

TEST_F(PhaseSequence, PondingIsNotOfferedAnUnconvergedStep) {
    model.units[slot::REF] = 41;
    model.units[slot::PND] = 42;
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest&) { return 0; };
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.count("UNZ1PND1RST"), 0);
    EXPECT_EQ(svc.count("UNZ1PND1BD"), 1);  // the failed step still gets its output
}

namespace {

// The trace entries of the routines of the packages (a package's routines
// begin with its name, "GWF1FHB1") and of the solver.
Trace package_and_solver_calls(const Trace& trace, std::initializer_list<const char*> packages) {
    Trace t;
    for (const auto& c : trace) {
        bool keep = c.rfind("PCG2AP", 0) == 0;
        for (const char* p : packages) keep = keep || c.rfind(p, 0) == 0;
        if (keep) t.push_back(c);
    }
    return t;
}

}  // namespace

// The barrier, specified-flow and interbed-storage phases in their places:
// allocate and read phases in the order of the pass, the interbed period
// start, the specified flows' advance, the barriers, flows and interbeds in
// every iteration, their budgets and the interbed output after each step.
TEST_F(PhaseSequence, BarrierSpecifiedFlowAndInterbedPhasesInTheirPlaces) {
    model.units[slot::FHB] = 41;
    model.units[slot::IBS] = 42;
    model.units[slot::HFB6] = 43;
    model.ntstep = {1};
    Trace step = {"GWF1IBS6ST", "GWF1FHB1AD"};
    for (int i = 1; i <= 2; ++i)
        step = concat(step, {"GWF1HFB6FM", "GWF1FHB1FM", "GWF1IBS6FM", "PCG2AP p1 s1 i" + std::to_string(i)});
    step = concat(step, {"GWF1FHB1BD", "GWF1IBS6BD", "GWF1IBS6OT"});
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(
        package_and_solver_calls(svc.trace, {"GWF1FHB1", "GWF1IBS6", "GWF1HFB6"}),
        concat({"GWF1FHB1ALP", "GWF1IBS6ALP", "GWF1HFB6ALP", "GWF1FHB1RPP", "GWF1IBS6RPP", "GWF1HFB6RPPA"}, step));
}

// The reservoir and subsidence phases in their places, beside the
// specified-flow and interbed-storage ones: allocate and read phases in the
// order of the pass, the subsidence period start before the reservoirs'
// stress data, the stages after the specified flows' advance, reservoirs and
// both kinds of interbeds in every iteration, their budgets and output after
// each step, and the restart records at the end; a batch simulation releases
// the subsidence arrays.
TEST_F(PhaseSequence, ReservoirAndSubsidencePhasesInTheirPlaces) {
    model.units[slot::FHB] = 41;
    model.units[slot::IBS] = 42;
    model.units[slot::SUB] = 43;
    model.units[slot::RES] = 44;
    model.ntstep = {1};
    run.IBATCH = 1;
    Trace step = {"GWF1IBS6ST", "GWF1SUB1ST", "GWF1RES1RPS", "GWF1FHB1AD", "GWF1RES1AD"};
    for (int i = 1; i <= 2; ++i)
        step = concat(step,
                      {"GWF1FHB1FM", "GWF1RES1FM", "GWF1IBS6FM", "GWF1SUB1FM", "PCG2AP p1 s1 i" + std::to_string(i)});
    step = concat(step, {"GWF1FHB1BD", "GWF1RES1BD", "GWF1IBS6BD", "GWF1SUB1BD", "GWF1IBS6OT", "GWF1SUB1OT",
                         "GWF1SUB1SV", "GWF1SUB1DA"});
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(package_and_solver_calls(svc.trace, {"GWF1FHB1", "GWF1IBS6", "GWF1SUB1", "GWF1RES1"}),
              concat({"GWF1FHB1ALP", "GWF1IBS6ALP", "GWF1SUB1ALP", "GWF1RES1ALP", "GWF1FHB1RPP", "GWF1IBS6RPP",
                      "GWF1SUB1RPP"},
                     step));
}

// The stream and hydrograph phases in their places: the allocate and read
// phases of the pass (the hydrograph points last, the interbed points only
// with interbed storage), the stream input of every period, the stream
// points and the values at time 0 in period 1, the stream in every
// iteration and its budget, then the hydrograph values of every step.
class StreamHydrographSequence : public DriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StreamHydrographSequence, PhasesInTheirPlaces) {
    const bool interbeds = GetParam();
    model.units[slot::STR] = 41;
    model.units[slot::HYD] = 43;
    if (interbeds) model.units[slot::IBS] = 42;
    model.ntstep = {1, 1};
    model.perlen = {1.0f, 1.0f};
    model.tsmult = {1.0f, 1.0f};
    model.ssflag = {0, 0};
    svc.on("GWF1STR6FM", [](vld::Simulation& s) { s.TSIM = static_cast<float>(s.PERNUM); });
    EXPECT_EQ(simulate(), 0);
    Trace expected = interbeds ? Trace{"GWF1STR6ALP", "GWF1IBS6ALP", "GWF1HYD1ALP",    "GWF1STR6RPPD",
                                       "GWF1IBS6RPP", "GWF1HYD1RPP", "GWF1HYD1IBS2RPP"}
                               : Trace{"GWF1STR6ALP", "GWF1HYD1ALP", "GWF1STR6RPPD", "GWF1HYD1RPP"};
    for (int p = 1; p <= 2; ++p) {
        if (interbeds) expected.push_back("GWF1IBS6ST");
        expected.push_back("GWF1STR6RPSS");
        if (p == 1) expected = concat(expected, {"GWF1HYD1STR6RPS", "GWF1HYD1OT t=0"});
        for (int i = 1; i <= 2; ++i) {
            expected.push_back("GWF1STR6FM");
            if (interbeds) expected.push_back("GWF1IBS6FM");
            expected.push_back("PCG2AP p" + std::to_string(p) + " s1 i" + std::to_string(i));
        }
        expected.push_back("GWF1STR6BD");
        if (interbeds) expected.push_back("GWF1IBS6BD");
        expected.push_back("GWF1HYD1OT t=" + std::to_string(p));
        if (interbeds) expected.push_back("GWF1IBS6OT");
    }
    EXPECT_EQ(package_and_solver_calls(svc.trace, {"GWF1STR6", "GWF1IBS6", "GWF1HYD1"}), expected);
}

INSTANTIATE_TEST_SUITE_P(Interbeds, StreamHydrographSequence, ::testing::Bool());

// A specified-flow package that switches itself off in its allocate phase
// (no cells) is called no more.
TEST_F(PhaseSequence, ASpecifiedFlowPackageThatSwitchesItselfOffIsCalledNoMore) {
    model.units[slot::FHB] = 41;
    model.ntstep = {2};
    svc.on("GWF1FHB1ALP", [](vld::Simulation& s) { s.TYPEUNIT[slot::FHB] = 0; });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(package_and_solver_calls(svc.trace, {"GWF1FHB1"}),
              (Trace{"GWF1FHB1ALP", "PCG2AP p1 s1 i1", "PCG2AP p1 s1 i2", "PCG2AP p1 s2 i1", "PCG2AP p1 s2 i2"}));
}

// --- non-convergence of the flow solution ------------------------------------

TEST_F(PhaseSequence, WithoutProcessesAFailedStepIsWrittenThenEndsTheRunWithTheErrorFileDeleted) {
    model.units[slot::REF] = 41;
    model.units[slot::PND] = 42;  // its budget routine shows that the step's output was made
    model.ntstep = {3};
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest&) { return 0; };
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.calls_of("PCG2AP"),
              (Trace{"PCG2AP p1 s1 i1", "PCG2AP p1 s1 i2", "PCG2AP p1 s1 i3", "PCG2AP p1 s1 i4", "PCG2AP p1 s1 i5"}));
    // The step's budgets, the link set-up and its output are made first.
    EXPECT_EQ(Trace(svc.trace.end() - 4, svc.trace.end()),
              (Trace{"GWF1BAS6OC", "UNZ1PND1BD", "LMT6BAS6", "GWF1BAS6OT"}));
    EXPECT_EQ(svc.count("UNOCONV(0)"), 0);
    EXPECT_EQ(sim->ITERNUM, 5);
    EXPECT_EQ(sim->IFAIL, 0);
    EXPECT_FALSE(box.exists("vldnerr.p00"));
    EXPECT_EQ(screen().find("Error condition"), std::string::npos);
}

// Observations, sensitivities or both, without estimation.
class FailedStepWithoutEstimation : public DriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailedStepWithoutEstimation, IsReportedAndEndsTheRunBeforeItsOutput) {
    const int procmode = GetParam();
    model.units[slot::REF] = 41;
    model.units[slot::PND] = 42;  // its budget routine would show the step's output
    if (procmode != -2) {
        model.units[slot::OBS] = 32;
        model.units[slot::HOB] = 30;
        svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
        svc.on("OBS1BAS6AC", [](vld::Simulation& s) {
            s.drv.ND = 1;
            s.drv.NH = 1;
        });
    }
    if (procmode != -1) {
        model.units[slot::SEN] = 33;
        svc.on("SEN1BAS6DF", [](vld::Simulation& s) { s.SENFLG = 1; });
        with_sensitivity_arrays();
    }
    svc.on("GLO1BAS6AL", [procmode](vld::Simulation& s) { s.PROCMODE = procmode; });
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest&) { return 0; };
    EXPECT_EQ(simulate(), 1);
    Trace tail = {"UNZ1PND1FL"};
    for (int i = 1; i <= 5; ++i) tail = concat(tail, {"GWF1BAS6FM", "PCG2AP p1 s1 i" + std::to_string(i)});
    tail.push_back("UNOCONV(0)");
    ASSERT_GE(svc.trace.size(), tail.size());
    EXPECT_EQ(Trace(svc.trace.end() - static_cast<long>(tail.size()), svc.trace.end()), tail);
    EXPECT_EQ(sim->IFAIL, -1);
    EXPECT_TRUE(box.exists("vldnerr.p00"));
    EXPECT_NE(screen().find(" Error condition or warning reported"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ProcessModes, FailedStepWithoutEstimation, ::testing::Values(-2, -1, 0),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == -2   ? "SensitivitiesOnly"
                                                : i.param == -1 ? "ObservationsOnly"
                                                                : "ObservationsAndSensitivities");
                         });

TEST_F(PhaseSequence, WithEstimationAFailedStepCountsAsConvergedAndThePassGoesOn) {
    with_estimation(1);
    model.ntstep = {2};
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest& r) {
        return r.pass == vld::SolvePass::Flow ? 0 : 1;
    };
    EXPECT_EQ(simulate(), 1);  // the tolerated non-convergence ends the run through the error stop
    // The step's budgets and output follow, then its observations.
    const Trace step1 = {"UNOCONV(0)",    "PES1BAS6NC",    "GWF1BAS6OC", "SGWF1LPF1S", "SGWF1LPF1F", "SGWF1LPF1B(1)",
                         "SGWF1LPF1B(2)", "SGWF1LPF1B(3)", "LMT6BAS6",   "GWF1BAS6OT", "PES1BAS6WB", "OBS1BAS6HFM"};
    auto& t = svc.trace;
    const auto at = std::search(t.begin(), t.end(), step1.begin(), step1.end());
    EXPECT_NE(at, t.end());
    EXPECT_EQ(svc.count("UNOCONV(0)"), 2);  // both steps ran
    EXPECT_EQ(sim->drv.PASSCONV, 0);
    EXPECT_EQ(sim->IFAIL, -1);
    // The last iteration ends with the estimation report and no closing message.
    EXPECT_EQ(svc.count("PES1BAS6OT"), 1);
    EXPECT_EQ(svc.count("PES1BAS6FO"), 0);
    EXPECT_TRUE(box.exists("vldnerr.p00"));
}

TEST_F(PhaseSequence, OnePassPerParameterSetModeTreatsAFailedStepAsEstimationDoes) {
    model.units[slot::OBS] = 32;
    model.units[slot::HOB] = 30;
    model.units[slot::PES] = 34;
    svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
    svc.on("PES1BAS6DF", [](vld::Simulation& s) { s.PESFLG = 1; });
    svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = 1; });
    svc.on("PES1BAS6AL", [](vld::Simulation& s) {
        s.drv.IBEFLG = 2;
        s.PESFLG = 0;
        s.PROCMODE = -1;
    });
    svc.on("OBS1BAS6AC", [](vld::Simulation& s) { s.drv.ND = 1; });
    model.ntstep = {1};
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest&) { return 0; };
    simulate();
    EXPECT_EQ(svc.calls_of("UNOCONV").size(), 1u);
    EXPECT_EQ(svc.count("PES1BAS6NC"), 1);
    EXPECT_EQ(svc.count("OBS1BAS6SS"), 1);  // the step's observations were taken
    EXPECT_EQ(sim->drv.PASSCONV, 0);
}

TEST_F(PhaseSequence, ASolverErrorEndsTheRunAfterTheSolverCallsWithTheErrorFileKept) {
    svc.solver_result = [](vld::Simulation& s, const vld::SolveRequest&) {
        s.IFAIL = 1;
        return 0;
    };
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.calls_of("PCG2AP"), (Trace{"PCG2AP p1 s1 i1"}));
    EXPECT_TRUE(box.exists("vldnerr.p00"));
}

// --- mends ---------------------------------------------------------------------

TEST_F(PhaseSequence, IterationLimitOfZeroNeverReportsAStepConvergedFromAStaleFlag) {
    svc.on("PCG2ALG", [](vld::Simulation& s) { s.MXITER = 0; });
    svc.on("GLO1BAS6RP", [](vld::Simulation& s) {  // left from earlier
        s.CONVFLG = 1;
        s.SOLVEFLG = 0;
    });
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.calls_of("PCG2AP").size(), 0u);
    EXPECT_EQ(sim->CONVFLG, 0);
    // Nothing was formulated: the step's output must not say that there was
    // no equation to solve.
    EXPECT_EQ(sim->SOLVEFLG, 1);
    EXPECT_EQ(sim->ITERNUM, 0);
}

TEST_F(PhaseSequence, NameFileWithoutSolverStopsAtTheFirstStepWithEquationsToSolve) {
    model.units.erase(slot::PCG);
    model.ntstep = {2};
    EXPECT_EQ(simulate(), 1);
    const std::string message =
        "NAME FILE \"test.nam\" LISTS NO SOLVER, BUT TIME STEP 1 OF STRESS PERIOD 1 HAS FLOW EQUATIONS TO SOLVE: "
        "ADD ONE OF THE TYPES SIP, DE4, SOR, PCG OR GMG -- STOP EXECUTION (VLDN)";
    EXPECT_EQ(stop_message, message);
    EXPECT_NE(listing().find("\n ERROR: " + message + "\n"), std::string::npos);
}

TEST_F(PhaseSequence, NameFileWithoutSolverRunsAModelWithNothingToSolve) {
    model.units.erase(slot::PCG);
    model.first_head = 0.0;
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(sim->CONVFLG, 1);
}

TEST_F(PhaseSequence, NameFileWithTwoSolversIsRefusedBeforeAnythingIsRead) {
    model.units[slot::SIP] = 21;
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.trace, kDefine);
    EXPECT_EQ(stop_message,
              "NAME FILE \"test.nam\" LISTS MORE THAN ONE SOLVER (SIP, PCG); A SIMULATION USES EXACTLY ONE -- STOP "
              "EXECUTION (VLDN)");
}

TEST_F(PhaseSequence, AnInputErrorOfTheProcessReadersStopsBeforeTheFirstPass) {
    model.units[slot::SEN] = 33;
    svc.on("SEN1BAS6DF", [](vld::Simulation& s) { s.SENFLG = 1; });
    with_sensitivity_arrays();
    svc.on("SEN1BAS6CM", [](vld::Simulation& s) { s.IFAIL = 1; });
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.trace.back(), "SEN1BAS6CM");
    EXPECT_TRUE(box.exists("vldnerr.p00"));
    EXPECT_NE(screen().find(" Error condition or warning reported"), std::string::npos);
}

TEST_F(PhaseSequence, AZeroLengthSteadyPeriodTakesItsSteps) {
    model.perlen = {0.0f};
    model.ntstep = {2};
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.calls_of("PCG2AP").size(), 4u);
}

TEST_F(PhaseSequence, BatchSimulationClosesEveryFileItOpenedButTheErrorAndBatchFiles) {
    run.IBATCH = 1;
    svc.on("GLO1BAS6RP", [](vld::Simulation& s) {
        ASSERT_TRUE(s.io.open(333, "link.ftl", vld::FileStatus::Replace, vld::FileForm::Binary).ok);
    });
    EXPECT_EQ(simulate(), 0);
    EXPECT_FALSE(run.io.is_open(333));
    EXPECT_FALSE(run.io.is_open(11));
    EXPECT_TRUE(run.io.is_open(run.IUERRF));
    EXPECT_FALSE(sim->GX.allocated());
    EXPECT_FALSE(sim->RX.allocated());
}

TEST_F(PhaseSequence, BatchSimulationReleasesTheMultigridSolver) {
    run.IBATCH = 1;
    model.units.erase(slot::PCG);
    model.units[slot::GMG] = 22;
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.trace.back(), "GMGFREE");
    EXPECT_EQ(svc.count("GMG1RPG"), 0);  // the multigrid solver has no read routine
}

namespace {

// The calls of hydrogeologic-unit flow and of the solver, in order.
Trace unit_flow_calls(const Trace& trace) {
    Trace out;
    for (const std::string& t : trace)
        if (t.find("HUF2") != std::string::npos || t.rfind("PCG2", 0) == 0) out.push_back(t);
    return out;
}

const Trace kUnitFlowStep = {"GWF1HUF2SP",    "GWF1HUF2AD",      "GWF1HUF2FM",   "PCG2AP p1 s1 i1",
                             "GWF1HUF2FM",    "PCG2AP p1 s1 i2", "SGWF1HUF2S",   "SGWF1HUF2F",
                             "SGWF1HUF2B(1)", "SGWF1HUF2B(2)",   "SGWF1HUF2B(3)"};

}  // namespace

TEST_F(PhaseSequence, HydrogeologicUnitFlowIsCalledInEveryPhaseAtItsPlace) {
    model.units[slot::HUF2] = 30;
    model.units[slot::KDEP] = 31;
    model.units[slot::LVDA] = 32;
    model.ntstep = {1};
    svc.on("GWF1HUF2ALG", [](vld::Simulation& s) { s.huf.IOHUFHEADS = 40; });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(unit_flow_calls(svc.trace),
              concat(concat({"GWF1HUF2ALG", "GWF1HUF2LVDA1ALG", "GWF1HUF2KDEP1ALG", "PCG2ALG", "PCG2RPG",
                             "GWF1HUF2RPGD", "GWF1HUF2LVDA1RPGD", "GWF1HUF2KDEP1RPGD"},
                            kUnitFlowStep),
                     {"GWF1HUF2OT"}));
}

TEST_F(PhaseSequence, HydrogeologicUnitFlowWithoutDepthDecayOrUnitOutputSkipsTheirCalls) {
    // The anisotropy and depth-decay allocate phases run all the same: they
    // look at their own units.
    model.units[slot::HUF2] = 30;
    model.ntstep = {1};
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(unit_flow_calls(svc.trace),
              concat({"GWF1HUF2ALG", "GWF1HUF2LVDA1ALG", "GWF1HUF2KDEP1ALG", "PCG2ALG", "PCG2RPG", "GWF1HUF2RPGD"},
                     kUnitFlowStep));
}

// The porosity parameters of the ADV2 file are read with the observations,
// before the unit-flow input names the hydrogeologic units: when the
// particles are tracked by unit, their units are found right after
// GWF1HUF2RPGD, before the depth-decay input and the first pass; tracking
// by layer needs no unit.
TEST_F(PhaseSequence, PorosityParameterUnitsAreFoundOnceTheUnitFlowInputHasNamedTheUnits) {
    for (const int IADVHUF : {1, 0}) {
        SCOPED_TRACE(IADVHUF);
        start_over();
        model.units[slot::HUF2] = 30;
        model.units[slot::KDEP] = 31;
        model.units[slot::ADV2] = 33;
        model.ntstep = {1};
        svc.on("OBS1ADV2AL", [IADVHUF](vld::Simulation& s) { s.adv.IADVHUF = IADVHUF; });
        EXPECT_EQ(simulate(), 0);
        const auto& t = svc.trace;
        const auto from = std::find(t.begin(), t.end(), "GLO1BAS6RP");
        const auto to = std::find(from, t.end(), "GWF1BAS6ALP");
        ASSERT_NE(to, t.end());
        Trace read = {"GLO1BAS6RP", "GWF1HUF2ALG", "GWF1HUF2LVDA1ALG", "GWF1HUF2KDEP1ALG", "PCG2ALG",
                      "OBS1ADV2AL", "OBS1ADV2RP",  "PCG2RPG",          "GWF1HUF2RPGD"};
        if (IADVHUF > 0) read.push_back("find_porosity_parameter_units");
        read.push_back("GWF1HUF2KDEP1RPGD");
        EXPECT_EQ(Trace(from, to), read);
    }
}
