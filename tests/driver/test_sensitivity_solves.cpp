// The sensitivity solves of a time step: which derivative routines a
// parameter type selects, what the solver is given, and how a sensitivity
// solution that does not converge is handled.
#include <algorithm>

#include "driver/driver_fixture.hpp"

using namespace vtest;
using Trace = std::vector<std::string>;

namespace {

// Shared set-up for the tests below. The helpers only configure the model and register handlers
// with svc, so they and any further svc.on calls must come before simulate(). The tests then judge
// the run by the recorded calls, the solver requests, the exit status and the fields of sim.
class SensitivitySolves : public DriverTest {
protected:
    // Sensitivities without estimation (PROCMODE -2) of NPE parameters whose
    // type is TYPE.
    void sensitivity_run(const std::string& type, int npe = 1) {
        model.units[slot::SEN] = 33;
        model.ntstep = {1};
        svc.on("SEN1BAS6DF", [](vld::Simulation& s) { s.SENFLG = 1; });
        svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = -2; });
        with_sensitivity_arrays();
        svc.on("SEN1BAS6RP", [npe](vld::Simulation& s) { s.drv.NPE = npe; });
        // Runs once per position and makes positions distinguishable: position 1 becomes parameter
        // 11 with head closure 0.01, position 2 parameter 12 with 0.02. Because the parameter
        // index differs from the position, a mix-up of the two shows in the trace.
        svc.on("SEN1BAS6CC", [type](vld::Simulation& s) {
            s.drv.SENPIDX = 10 + s.drv.ISENPOS;
            s.drv.SENPTYP = type;
            s.drv.HCLOSESEN = 0.01f * static_cast<float>(s.drv.ISENPOS);
            s.drv.RCLOSESEN = 0.5f;
        });
    }
    // Every derivative routine gives the equation a right-hand side.
    void derivatives_have_terms() {
        // Hooks SEN1GHB6FM alone, so it takes effect only in runs of type "GHB ". One non-zero
        // term is enough to have the position solved; without it the solver is not called for that
        // position.
        svc.on("SEN1GHB6FM", [](vld::Simulation& s) { s.RIGHTSIDE()[3] = 2.0f; });
    }
    // The calls from the first SEN1BAS6FM to the following SEN1BAS6CS.
    Trace first_position() const {
        const auto& t = svc.trace;
        // The second search starts at the first hit, so an earlier SEN1BAS6CS cannot end the
        // stretch. The + 1 leaves the marker itself out. If SEN1BAS6FM is absent both searches
        // give end() and the trace is empty, the same result as a position that selects no
        // routine.
        const auto from = std::find(t.begin(), t.end(), "SEN1BAS6FM");
        const auto to = std::find(from, t.end(), "SEN1BAS6CS");
        return Trace(from == t.end() ? t.end() : from + 1, to);
    }
};

// The type is four characters, padded with blanks as the driver compares it. The name becomes the
// suffix of the test name, so it must be unique within the suite and hold only letters, digits or
// underscores.
struct DispatchCase {
    const char* name;
    const char* type;
    std::vector<int> flow_packages;
    Trace derivatives;
    // GoogleTest finds this by argument-dependent lookup and prints the case by name instead of as
    // raw bytes.
    friend void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }
};

// The parameter interface is mixed in separately because the fixture already gets its test base
// through DriverTest.
class DerivativeDispatch : public SensitivitySolves, public ::testing::WithParamInterface<DispatchCase> {};

}  // namespace

TEST_P(DerivativeDispatch, TypeSelectsItsRoutinesAndEveryTypeGetsTheStorageTerms) {
    const DispatchCase& c = GetParam();
    sensitivity_run(c.type);
    // Added to the units that are already set, so the solver and SEN stay listed. The number
    // itself is not checked; it only has to be non-zero for the package to count as listed.
    for (int p : c.flow_packages) model.units[p] = 50 + p;
    EXPECT_EQ(simulate(), 0);
    // Compares the whole stretch, so an extra routine or a changed order fails as well as a
    // missing one. No right-hand side is set in this test, which is why the expected lists hold no
    // PCG2AP call.
    EXPECT_EQ(first_position(), c.derivatives);
}

// The order within a list matters: GHB and Q terms come before the internal-flow package's
// routines, RCH and CHD terms after them. "QX  " and "hk  " show that the match is exact in length
// and case: neither selects a routine of its own, and only SEN1LPF1UN is left.
INSTANTIATE_TEST_SUITE_P(
    Types, DerivativeDispatch,
    ::testing::Values(
        DispatchCase{"Ghb", "GHB ", {}, {"SEN1GHB6FM"}}, DispatchCase{"Drn", "DRN ", {}, {"SEN1DRN6FM"}},
        DispatchCase{"Riv", "RIV ", {}, {"SEN1RIV6FM"}}, DispatchCase{"Str", "STR ", {}, {"SEN1STR6FM"}},
        DispatchCase{"Wel", "Q   ", {}, {"SEN1WEL6FM"}}, DispatchCase{"Hfb", "HFB ", {}, {"SEN1HFB6FM"}},
        DispatchCase{"Rch", "RCH ", {}, {"SEN1RCH6FM"}}, DispatchCase{"Evt", "EVT ", {}, {"SEN1EVT6FM"}},
        DispatchCase{"Chd", "CHD ", {}, {"SEN1CHD6FM"}}, DispatchCase{"Ets", "ETS ", {}, {"SEN1ETS1FM"}},
        DispatchCase{"Drt", "DRT ", {}, {"SEN1DRT1FM"}},
        DispatchCase{"HkLpf", "HK  ", {slot::LPF}, {"SEN1LPF1FM", "SEN1LPF1UN"}},
        DispatchCase{"SyHuf", "SY  ", {slot::HUF2}, {"SEN1HUF2FM", "SEN1HUF2UN"}},
        DispatchCase{"VkHufLvda", "VK  ", {slot::HUF2, slot::LVDA}, {"SEN1HUF2VDFM", "SEN1HUF2UN"}},
        // Under rotated anisotropy every type gets the nine-point correction.
        DispatchCase{"WelHufLvda", "Q   ", {slot::HUF2, slot::LVDA}, {"SEN1WEL6FM", "SEN1HUF2VDFM", "SEN1HUF2UN"}},
        DispatchCase{"ChdHufLvda", "CHD ", {slot::HUF2, slot::LVDA}, {"SEN1HUF2VDFM", "SEN1HUF2UN", "SEN1CHD6FM"}},
        DispatchCase{"RchHuf", "RCH ", {slot::HUF2}, {"SEN1HUF2UN", "SEN1RCH6FM"}},
        DispatchCase{"VaniLpf", "VANI", {slot::LPF}, {"SEN1LPF1FM", "SEN1LPF1UN"}},
        DispatchCase{"VaniHuf", "VANI", {slot::HUF2}, {"SEN1HUF2FM", "SEN1HUF2UN"}},
        DispatchCase{"GhbWithLpf", "GHB ", {slot::LPF}, {"SEN1GHB6FM", "SEN1LPF1UN"}},
        DispatchCase{"RchWithBcf", "RCH ", {slot::BCF6}, {"bcf_sensitivity_terms", "SEN1RCH6FM"}},
        DispatchCase{"HkWithBcf", "HK  ", {slot::BCF6}, {"bcf_sensitivity_terms"}},
        DispatchCase{"GhbWithDrainReturns", "GHB ", {slot::DRT}, {"SEN1GHB6FM", "drain_return_sensitivity_terms"}},
        DispatchCase{"QFollowedByMore", "QX  ", {slot::LPF}, {"SEN1LPF1UN"}},
        DispatchCase{"LowerCase", "hk  ", {slot::LPF}, {"SEN1LPF1UN"}}, DispatchCase{"Porosity", "PRST", {}, {}}),
    [](const ::testing::TestParamInfo<DispatchCase>& i) { return std::string(i.param.name); });

// The two GWF1LAK3ST calls must enclose SEN1RCH6FM directly, with argument 0 before and 1 after,
// as they enclose the recharge formulation of the flow solve. The BCF terms come first because
// that package is listed here.
TEST_F(SensitivitySolves, RechargeToTheHighestActiveCellSeesTheLakeCellsAsTheFlowFormulationDid) {
    sensitivity_run("RCH ");
    model.units[slot::LAK] = 60;
    model.units[slot::BCF6] = 61;  // the lake package needs an internal-flow package
    svc.on("SEN1BAS6RP", [](vld::Simulation& s) { s.rch.NRCHOP = 3; });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(first_position(), (Trace{"bcf_sensitivity_terms", "GWF1LAK3ST(0)", "SEN1RCH6FM", "GWF1LAK3ST(1)"}));
}

TEST_F(SensitivitySolves, EachPositionIsSolvedWithItsOwnClosureAndStoredForTheNextStep) {
    sensitivity_run("GHB ", 2);
    derivatives_have_terms();
    // A result of 1 means converged. Flow and both positions converge at their first iteration, so
    // each solve leaves exactly one PCG2AP entry in the trace.
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest&) { return 1; };
    EXPECT_EQ(simulate(), 0);
    const Trace position = {"SEN1BAS6FM", "SEN1GHB6FM", "PCG2AP p1 s1 i1 sens",
                            "SEN1BAS6CS", "SEN1BAS6OT", "SEN1BAS6TM"};
    // After the step's budgets and output, each position starts with its
    // parameter's name for the listing file.
    Trace expected = {"PCG2AP p1 s1 i1", "GWF1BAS6OC", "LMT6BAS6", "GWF1BAS6OT", "SEN1BAS6CC", "parameter_name(11)"};
    expected.insert(expected.end(), position.begin(), position.end());
    expected.push_back("SEN1BAS6CC");
    expected.push_back("parameter_name(12)");
    expected.insert(expected.end(), position.begin(), position.end());
    const auto& t = svc.trace;
    // The stretch stops just before SEN1BAS6PD, so a third position or a call repeated after the
    // second one would show up here.
    EXPECT_EQ(Trace(std::find(t.begin(), t.end(), "PCG2AP p1 s1 i1"), std::find(t.begin(), t.end(), "SEN1BAS6PD")),
              expected);
    // Index 0 is the flow solve, and indices 1 and 2 are the two positions. Their head criteria
    // are 0.01 * 1 and 0.01 * 2, which proves that each position's own closure reaches the solver.
    ASSERT_EQ(svc.solves.size(), 3u);
    EXPECT_EQ(svc.solves[1].heads, sim->HSENS());
    EXPECT_EQ(svc.solves[1].pass, vld::SolvePass::Sensitivity);
    EXPECT_FLOAT_EQ(svc.solves[1].head_criterion, 0.01f);
    EXPECT_FLOAT_EQ(svc.solves[2].head_criterion, 0.02f);
    EXPECT_FLOAT_EQ(svc.solves[2].residual_criterion, 0.5f);
    const std::string lst = listing();
    // The name is padded to ten characters, so PAR11 is followed by five blanks. The number 11 is
    // the parameter index, not the position.
    EXPECT_NE(lst.find("\n SOLVING PARAMETER SENSITIVITY FOR \n PAR11     \n"), std::string::npos);
    EXPECT_NE(lst.find("\n SOLVING PARAMETER SENSITIVITY FOR \n PAR12     \n"), std::string::npos);
}

TEST_F(SensitivitySolves, ParameterWithNothingToSolveStillGetsItsBudgetOutputAndStore) {
    // derivatives_have_terms() is left out on purpose: the right-hand side stays zero, the solve
    // is skipped, and the three calls after it must still happen once each.
    sensitivity_run("GHB ");
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.calls_of("PCG2AP p1 s1 i1 sens").size(), 0u);
    EXPECT_EQ(svc.count("SEN1BAS6CS"), 1);
    EXPECT_EQ(svc.count("SEN1BAS6OT"), 1);
    EXPECT_EQ(svc.count("SEN1BAS6TM"), 1);
}

TEST_F(SensitivitySolves, UnconvergedSensitivitiesWithoutEstimationEndTheRunWithTheErrorFileKept) {
    sensitivity_run("GHB ");
    derivatives_have_terms();
    // Lets the flow solve converge and each sensitivity solve fail, so the failure can only come
    // from the sensitivity pass.
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest& r) {
        return r.pass == vld::SolvePass::Flow ? 1 : 0;
    };
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.trace.back(), "UNOCONV(1)");
    EXPECT_EQ(sim->IFAIL, 1);
    EXPECT_TRUE(box.exists("vldnerr.p00"));
}

TEST_F(SensitivitySolves, UnconvergedSensitivitiesWithEstimationAreToleratedAndReported) {
    with_estimation(1);
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest& r) {
        return r.pass == vld::SolvePass::Flow ? 1 : 0;
    };
    simulate();
    const auto& t = svc.trace;
    // Searched for as one unbroken run of calls: after the fifth iteration the failure is
    // reported, yet the position still goes on to its store in SEN1BAS6TM. IFAIL ends at -1 here,
    // against 1 in the run without estimation.
    const Trace tail = {"PCG2AP p1 s1 i5 sens", "UNOCONV(1)", "SEN1BAS6CS", "OBS1BAS6HDR", "SEN1BAS6TM"};
    EXPECT_NE(std::search(t.begin(), t.end(), tail.begin(), tail.end()), t.end());
    EXPECT_EQ(sim->drv.PASSCONV, 0);
    EXPECT_EQ(sim->IFAIL, -1);
}

TEST_F(SensitivitySolves, IterationLimitOfZeroSendsEachPositionToTheNonConvergenceHandling) {
    with_estimation(1);
    svc.on("PCG2ALG", [](vld::Simulation& s) { s.MXITER = 0; });
    simulate();
    EXPECT_EQ(svc.calls_of("PCG2AP").size(), 0u);
    const auto& t = svc.trace;
    // With no iteration allowed, UNOCONV(1) follows the parameter's name directly, with no
    // SEN1BAS6FM or solver call between them.
    const Trace position = {"SEN1BAS6CC", "parameter_name(1)", "UNOCONV(1)", "SEN1BAS6CS"};
    EXPECT_NE(std::search(t.begin(), t.end(), position.begin(), position.end()), t.end());
    EXPECT_EQ(sim->SOLVEFLG, 1);  // no formulation: not reported as all zero
}

TEST_F(SensitivitySolves, WithoutSolverSensitivityEquationsStopTheRunWithAMessage) {
    sensitivity_run("GHB ");
    // Needed for the message: only a position with a non-zero right-hand side has equations that
    // call for a solver.
    derivatives_have_terms();
    model.units.erase(slot::PCG);
    model.first_head = 0.0;
    EXPECT_EQ(simulate(), 1);
    EXPECT_NE(stop_message.find("LISTS NO SOLVER, BUT TIME STEP 1 OF STRESS PERIOD 1 HAS SENSITIVITY EQUATIONS"),
              std::string::npos);
}

TEST_F(SensitivitySolves, ConvergenceBySoscEndsTheStepAtTheLastPositionWithoutStoringIt) {
    sensitivity_run("GHB ", 2);
    // LASTX and PESCONV together make the run end at the last position. Of the two positions the
    // first is stored and the second is not, hence the single SEN1BAS6TM.
    svc.on("SEN1BAS6RP", [](vld::Simulation& s) { s.drv.LASTX = 1; });
    svc.on("SEN1BAS6CC", [](vld::Simulation& s) { s.drv.PESCONV = 2; });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.count("SEN1BAS6TM"), 1);  // the first position only
    EXPECT_EQ(sim->drv.ITERFINAL, 1);
}

TEST_F(SensitivitySolves, ObservationErrorsOfTheStepAreActedOnAtTheEndOfThePositionLoop) {
    // With no parameters the position loop has nothing to do, yet IFAIL from OBS1BAS6SS must still
    // end the run. Two steps are asked for so that a count of 1 shows the second never started.
    sensitivity_run("GHB ", 0);
    model.ntstep = {2};
    model.units[slot::OBS] = 32;
    svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
    svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = 0; });
    svc.on("OBS1BAS6AC", [](vld::Simulation& s) { s.drv.ND = 1; });
    svc.on("OBS1BAS6SS", [](vld::Simulation& s) { s.IFAIL = 1; });
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.count("OBS1BAS6SS"), 1);  // no second step
    EXPECT_EQ(svc.count("SEN1BAS6CC"), 0);  // no position to solve
}

TEST_F(SensitivitySolves, FailedSensitivitySolveWithObservationsEndsTheRunBeforeTheDerivatives) {
    sensitivity_run("GHB ");
    derivatives_have_terms();
    model.units[slot::OBS] = 32;
    model.units[slot::HOB] = 30;
    svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
    // Registered after sensitivity_run(), whose handler for the same routine sets -2; the order of
    // the two matters.
    svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = 0; });
    svc.on("OBS1BAS6AC", [](vld::Simulation& s) {
        s.drv.ND = 1;
        s.drv.NH = 1;
    });
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest& r) {
        return r.pass == vld::SolvePass::Flow ? 1 : 0;
    };
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(svc.count("OBS1BAS6HDR"), 0);
    EXPECT_EQ(svc.count("SEN1BAS6CS"), 0);
}

namespace {

// The units map goes from slot to unit number and is added to what sensitivity_run() sets.
struct FlowObservationCase {
    const char* name;
    std::map<int, int> units;  // name-file types listed besides the processes
    Trace calls;               // simulated equivalents and derivatives of the flow observations
    friend void PrintTo(const FlowObservationCase& c, std::ostream* os) { *os << c.name; }
};

class FlowObservationGates : public SensitivitySolves, public ::testing::WithParamInterface<FlowObservationCase> {};

}  // namespace

TEST_P(FlowObservationGates, DerivativesFollowTheGatesOfTheSimulatedEquivalents) {
    const FlowObservationCase& c = GetParam();
    sensitivity_run("GHB ");
    // The terms and a solver that converges every time carry the run past the sensitivity solve,
    // so the derivative routines are reached.
    derivatives_have_terms();
    model.units[slot::OBS] = 32;
    for (const auto& [type_slot, unit] : c.units) model.units[type_slot] = unit;
    svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
    svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = 0; });
    svc.on("OBS1BAS6AC", [](vld::Simulation& s) {
        s.drv.ND = 1;
        s.drv.NQ = 1;
    });
    svc.solver_result = [](vld::Simulation&, const vld::SolveRequest&) { return 1; };
    EXPECT_EQ(simulate(), 0);
    Trace calls;
    for (const auto& t : svc.trace) {
        // Picks routines by suffix: OBS1DRN6FM and OBS1BAS6FFM both end in FM and are kept, while
        // the basic package's own FM and DR calls are dropped by name. The OBS1 prefix test below
        // removes others such as SEN1GHB6FM.
        const bool step_routine =
            t.size() > 2 && (t.ends_with("FM") || t.ends_with("DR")) && t != "OBS1BAS6FM" && t != "OBS1BAS6DR";
        if (t.rfind("OBS1", 0) == 0 && (step_routine || t == "OBS1BAS6IQ")) calls.push_back(t);
    }
    EXPECT_EQ(calls, c.calls);
}

// The drain gate is the DRN unit, not DROB: DROB alone leaves only OBS1BAS6IQ, while DRN alone
// gives the full set. With every type listed, all equivalents come first, OBS1BAS6IQ once, then
// the derivatives in the same package order.
INSTANTIATE_TEST_SUITE_P(
    Types, FlowObservationGates,
    ::testing::Values(
        FlowObservationCase{
            "DrainPackage", {{slot::DROB, 61}, {slot::DRN, 60}}, {"OBS1DRN6FM", "OBS1BAS6IQ", "OBS1DRN6DR"}},
        // Drain observations without the drain package have nothing to observe.
        FlowObservationCase{"DrainObservationsOnly", {{slot::DROB, 61}}, {"OBS1BAS6IQ"}},
        // Constant-head observations depend on their own type only.
        FlowObservationCase{"ConstantHead", {{slot::CHOB, 62}}, {"OBS1BAS6FFM", "OBS1BAS6IQ", "OBS1BAS6FDR"}},
        // A type counts as listed when its unit is not zero.
        FlowObservationCase{"UnitNotZero", {{slot::DRN, -3}}, {"OBS1DRN6FM", "OBS1BAS6IQ", "OBS1DRN6DR"}},
        FlowObservationCase{
            "EveryType",
            {{slot::DRN, 60}, {slot::RIV, 63}, {slot::GHB, 64}, {slot::STR, 65}, {slot::CHOB, 62}, {slot::DRT, 66}},
            {"OBS1DRN6FM", "OBS1RIV6FM", "OBS1GHB6FM", "OBS1STR6FM", "OBS1BAS6FFM", "OBS1DRT1FM", "OBS1BAS6IQ",
             "OBS1DRN6DR", "OBS1RIV6DR", "OBS1GHB6DR", "OBS1STR6DR", "OBS1BAS6FDR", "OBS1DRT1DR"}}),
    [](const ::testing::TestParamInfo<FlowObservationCase>& i) { return std::string(i.param.name); });

// Uses the real services without the fixture or a run. The index goes into the table unshifted, so
// entry 3 is parameter 3, and 0 and MXPAR + 1 are the nearest values outside the range.
TEST(SensitivityParameterName, TheBuildNamesThePositionByItsParameterTableEntry) {
    vld::Run run;
    vld::Simulation sim(run);
    sim.par.PARNAM[3] = "HK_TOP";
    vld::ProductionServices svc;
    EXPECT_EQ(svc.parameter_name(sim, 3), "HK_TOP");
    // An index outside the table names no parameter rather than reading past it.
    EXPECT_TRUE(svc.parameter_name(sim, 0).is_blank());
    EXPECT_TRUE(svc.parameter_name(sim, vld::MXPAR + 1).is_blank());
}
