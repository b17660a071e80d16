// The estimation loops: passes ended by each convergence criterion, by the
// iteration limit, and one pass per parameter set; the end-of-pass processing
// and the final reports. The traces leave out the calls inside the time
// steps; SEN1BAS6CC shows that the sensitivities of a pass were solved.
#include <algorithm>

#include "driver/driver_fixture.hpp"

using namespace vtest;
using Trace = std::vector<std::string>;

namespace {

// The calls made once, before the first pass, in runs set up by with_estimation, as pass_trace
// shows them. The PCG2 entries come from the one solver the default model selects. A run without
// sensitivities has a different list (no SEN1BAS6AL or SEN1BAS6CM), so that test spells out its
// own.
const Trace kGlobal = {"GLO1BAS6DF", "OBS1BAS6DF",  "SEN1BAS6DF",  "PES1BAS6DF", "GWF1SFR1DF", "GWF1LAK3DF",
                       "GWF1GAG5DF", "GWF1MNW1DF",  "GLO1BAS6AL",  "GLO1BAS6RP", "PCG2ALG",    "SEN1BAS6AL",
                       "PES1BAS6AL", "OBS1BAS6AL",  "OBS1BAS6HAL", "OBS1BAS6AC", "SEN1BAS6RP", "PES1BAS6RP",
                       "OBS1BAS6RP", "OBS1BAS6HRP", "OBS1BAS6CK",  "OBS1BAS6QM", "PCG2RPG",    "SEN1BAS6CM"};

// One pass of an estimation iteration that does not converge, not the last.
const Trace kPlainIteration = {"SEN1BAS6ZS", "PES1BAS6RW", "OBS1BAS6FM", "OBS1BAS6DR", "PES1BAS6CK", "SEN1BAS6CC",
                               "SEN1BAS6PD", "OBS1BAS6OT", "PES1GAU1AP", "PES1BAS6OT", "PES1BAS6RS"};

// Joins any number of traces in order. A single braced list of parts selects this overload; the
// fixture's concat takes two vectors.
Trace concat(std::initializer_list<Trace> parts) {
    Trace out;
    for (const Trace& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The first pass has no re-reading of the name file.
Trace first(Trace iteration) {
    // The iteration passed in must contain PES1BAS6RW, because erase needs an iterator to a real
    // element. The parameter is a copy, so kPlainIteration itself stays whole.
    iteration.erase(std::find(iteration.begin(), iteration.end(), "PES1BAS6RW"));
    return iteration;
}

}  // namespace

using EstimationPasses = DriverTest;

// Convergence at the update (PESCONV 1) costs one more pass: iterations 1 to 3 take passes 1 to 3,
// and pass 4 repeats the run with the new values before the final reports.
TEST_F(EstimationPasses, ConvergenceByTolRunsOneFinalPassWithTheEstimatedValues) {
    with_estimation(10);
    // The fixture copies the model into the simulation in its GLO1BAS6DF hook, so changes to it
    // count only when made before simulate().
    model.ntstep = {1};
    svc.on("PES1GAU1AP", [](vld::Simulation& s) {
        if (s.drv.PESCONV == 0 && s.drv.PESITER == 3) s.drv.PESCONV = 1;
    });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(pass_trace(),
              concat({kGlobal,
                      first(kPlainIteration),
                      kPlainIteration,
                      // iteration 3: the update converges, the same iteration gets another pass
                      {"SEN1BAS6ZS", "PES1BAS6RW", "OBS1BAS6FM", "OBS1BAS6DR", "PES1BAS6CK", "SEN1BAS6CC", "SEN1BAS6PD",
                       "OBS1BAS6OT", "PES1GAU1AP"},
                      // the final pass: no sensitivities, no observation statistics, but
                      // the sensitivity arrays and discrepancies start from zero again
                      {"SEN1BAS6ZS", "PES1BAS6RW", "OBS1BAS6FM", "PES1BAS6CK", "PES1GAU1AP", "OBS1BAS6PR1",
                       "OBS1BAS6HPR", "OBS1BAS6PR2", "PES1BAS6OT", "PES1BAS6RS", "OBS1BAS6RE", "PES1BAS6FO"}}));
    // Four passes but three iterations: the final pass raises IPASS and leaves PESITER at 3.
    EXPECT_EQ(sim->drv.IPASS, 4);
    EXPECT_EQ(sim->drv.ITERFINAL, 3);
    EXPECT_EQ(sim->drv.PESITER, 3);
}

// The update converges in iteration 1, so there are just two passes. Each count of 2 therefore
// means the routine ran in the final pass too; without LASTX that pass skips SEN1BAS6CC,
// SEN1BAS6PD, OBS1BAS6OT and OBS1BAS6DR.
TEST_F(EstimationPasses, ConvergenceByTolWithLastxSolvesSensitivitiesInTheFinalPassToo) {
    with_estimation(10);
    model.ntstep = {1};
    svc.on("PES1BAS6AL", [](vld::Simulation& s) { s.drv.LASTX = 1; });
    svc.on("PES1GAU1AP", [](vld::Simulation& s) {
        if (s.drv.PESCONV == 0) s.drv.PESCONV = 1;
    });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.count("SEN1BAS6CC"), 2);
    EXPECT_EQ(svc.count("SEN1BAS6PD"), 2);
    EXPECT_EQ(svc.count("OBS1BAS6OT"), 2);
    EXPECT_EQ(svc.count("OBS1BAS6DR"), 2);  // reset also in the final pass
    EXPECT_EQ(svc.count("SEN1BAS6ZS"), 2);  // so is every stored sensitivity array
    // pass_trace drops SEN1BAS6TM as a time-step call, so it is counted in the full trace: one
    // step in each of two passes.
    EXPECT_EQ(svc.count("SEN1BAS6TM"), 2);
}

// Unlike PESCONV 1, the value 2 adds no pass: the residual tables and final reports follow in the
// pass that met the criterion, so IPASS and ITERFINAL are both 3.
TEST_F(EstimationPasses, ConvergenceBySoscEndsTheIterationsAfterThatPass) {
    with_estimation(10);
    model.ntstep = {1};
    // OBS1BAS6OT comes before PES1GAU1AP in a pass, so PESCONV is already 2 when the update is
    // called, and the update still runs. PESITER > 2 first holds in iteration 3.
    svc.on("OBS1BAS6OT", [](vld::Simulation& s) {
        if (s.drv.PESCONV == 0 && s.drv.PESITER > 2) s.drv.PESCONV = 2;
    });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(pass_trace(), concat({kGlobal,
                                    first(kPlainIteration),
                                    kPlainIteration,
                                    {"SEN1BAS6ZS", "PES1BAS6RW", "OBS1BAS6FM", "OBS1BAS6DR", "PES1BAS6CK", "SEN1BAS6CC",
                                     "SEN1BAS6PD", "OBS1BAS6OT", "PES1GAU1AP", "OBS1BAS6PR1", "OBS1BAS6HPR",
                                     "OBS1BAS6PR2", "PES1BAS6OT", "PES1BAS6RS", "OBS1BAS6RE", "PES1BAS6FO"}}));
    EXPECT_EQ(sim->drv.IPASS, 3);
    EXPECT_EQ(sim->drv.ITERFINAL, 3);
}

// With PESMAXIT 2 the second pass is the last. It adds OBS1BAS6OH, OBS1BAS6NC and the residual
// tables, but PES1BAS6RS, OBS1BAS6RE and PES1BAS6FO are not called.
TEST_F(EstimationPasses, IterationLimitEndsTheSimulationWithoutFinalReports) {
    with_estimation(2);
    model.ntstep = {1};
    // Running out of iterations is a normal end, not a stop, so the status is 0.
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(pass_trace(), concat({kGlobal,
                                    first(kPlainIteration),
                                    {"SEN1BAS6ZS", "PES1BAS6RW", "OBS1BAS6FM", "OBS1BAS6DR", "PES1BAS6CK", "SEN1BAS6CC",
                                     "SEN1BAS6PD", "OBS1BAS6OT", "PES1GAU1AP", "OBS1BAS6OH", "OBS1BAS6NC",
                                     "OBS1BAS6PR1", "OBS1BAS6HPR", "OBS1BAS6PR2", "PES1BAS6OT"}}));
    // ITERFINAL stays 0 because no iteration converged.
    EXPECT_EQ(sim->drv.ITERFINAL, 0);
}

// Sets its own units and flags instead of calling with_estimation, since this mode runs without
// the sensitivity process.
TEST_F(EstimationPasses, OnePassPerParameterSetWhileTheLinearityInputHasMore) {
    model.units[slot::OBS] = 32;
    model.units[slot::HOB] = 30;
    model.units[slot::PES] = 34;
    model.ntstep = {1};
    svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
    svc.on("PES1BAS6DF", [](vld::Simulation& s) { s.PESFLG = 1; });
    svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = 1; });
    // This hook runs after the one for GLO1BAS6AL, so its PROCMODE of -1 replaces the 1 set there,
    // and the flags set by the earlier DF hooks are cleared.
    svc.on("PES1BAS6AL", [](vld::Simulation& s) {
        s.drv.IBEFLG = 2;
        s.SENFLG = 0;
        s.PESFLG = 0;
        s.PROCMODE = -1;
        s.PESMAXIT = 1;
    });
    svc.on("OBS1BAS6AC", [](vld::Simulation& s) {
        s.drv.ND = 1;
        s.drv.NH = 1;
    });
    // IPASS is the number of the current pass: passes 1 and 2 ask for another set, pass 3 does
    // not, which gives three passes.
    svc.on("PES1BAS6BE", [](vld::Simulation& s) { s.drv.BEMORE = s.drv.IPASS < 3 ? 1 : 0; });
    EXPECT_EQ(simulate(), 0);
    // Passes 2 and 3 begin by re-reading the name file; the first pass, written out below, does
    // not.
    const Trace pass = {"PES1BAS6RW", "OBS1BAS6FM", "OBS1BAS6OT", "PES1BAS6BE"};
    EXPECT_EQ(pass_trace(),
              concat({{"GLO1BAS6DF", "OBS1BAS6DF", "SEN1BAS6DF", "PES1BAS6DF", "GWF1SFR1DF", "GWF1LAK3DF", "GWF1GAG5DF",
                       "GWF1MNW1DF", "GLO1BAS6AL", "GLO1BAS6RP", "PCG2ALG", "PES1BAS6AL", "OBS1BAS6AL", "OBS1BAS6HAL",
                       "OBS1BAS6AC",
                       // the sensitivity and estimation readers still run in this mode
                       "SEN1BAS6RP", "PES1BAS6RP", "OBS1BAS6RP", "OBS1BAS6HRP", "OBS1BAS6CK", "OBS1BAS6QM", "PCG2RPG"},
                      {"OBS1BAS6FM", "OBS1BAS6OT", "PES1BAS6BE"},
                      pass,
                      pass,
                      {"OBS1BAS6RE"}}));
    EXPECT_EQ(svc.count("SEN1BAS6CP"), 1);  // first pass only, although SENFLG is 0
    EXPECT_EQ(sim->drv.IPASS, 3);
    // The parameter sets advance IPASS only; the iteration number stays at 1.
    EXPECT_EQ(sim->drv.PESITER, 1);
}

TEST_F(EstimationPasses, SingularUpdateWritesTheGraphFilesAndGoesOnWithoutAFinalPass) {
    with_estimation(2);
    model.ntstep = {1};
    svc.on("PES1GAU1AP", [](vld::Simulation& s) {
        if (s.drv.PESITER == 1) s.drv.SINGFLG = 1;
    });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.count("OBS1BAS6OH"), 2);  // at the singular update and at the last iteration
    // Both passes are ordinary iterations up to PESMAXIT; the singular update added none.
    EXPECT_EQ(sim->drv.IPASS, 2);
}

TEST_F(EstimationPasses, OutputPrefixNoneSuppressesTheResidualTablesOnly) {
    // With a limit of one iteration the only pass is also the last, the one in which the residual
    // tables would otherwise be written.
    with_estimation(1);
    model.ntstep = {1};
    svc.on("OBS1BAS6AL", [](vld::Simulation& s) { s.drv.OUTBASE = "NONE"; });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(svc.count("OBS1BAS6PR1"), 0);
    EXPECT_EQ(svc.count("OBS1BAS6PR2"), 0);
    EXPECT_EQ(svc.count("OBS1BAS6NC"), 1);
    EXPECT_EQ(svc.count("PES1BAS6OT"), 1);
}

TEST_F(EstimationPasses, ResidualTablesFollowTheObservationAndPriorCounts) {
    with_estimation(1);
    model.ntstep = {1};
    // Hooks for one name are chained, so this runs after the hook of with_estimation and replaces
    // its ND and NH of 2. With NH 0 the head table OBS1BAS6HPR drops out, while each of the seven
    // other counts brings in one table.
    svc.on("OBS1BAS6AC", [](vld::Simulation& s) {
        s.drv.ND = 8;
        s.drv.NH = 0;
        s.drv.obs_count = {1, 1, 1, 1, 1, 1, 1};
    });
    // The correlated prior count adds PES1BAS6PR, after the observation tables.
    svc.on("PES1BAS6AL", [](vld::Simulation& s) { s.drv.n_correlated_prior = 1; });
    simulate();
    const auto& t = svc.trace;
    const auto from = std::find(t.begin(), t.end(), "OBS1BAS6PR1");
    const auto to = std::find(from, t.end(), "OBS1BAS6PR2");
    // Also covers a missing OBS1BAS6PR1, since a search that starts at the end returns the end.
    // Past this check, to + 1 is a valid bound.
    ASSERT_NE(to, t.end());
    EXPECT_EQ(Trace(from, to + 1), (Trace{"OBS1BAS6PR1", "OBS1BAS6FPR", "OBS1DRN6PR", "OBS1DRT1PR", "OBS1RIV6PR",
                                          "OBS1GHB6PR", "OBS1STR6PR", "OBS1ADV2PR", "PES1BAS6PR", "OBS1BAS6PR2"}));
}

// IYCFLG replaces the update: PES1BAS6YC stands where PES1GAU1AP would, and no residual tables
// follow.
TEST_F(EstimationPasses, ConfidenceIntervalRunMakesOnePassWithoutUpdate) {
    with_estimation(1);
    model.ntstep = {1};
    svc.on("PES1BAS6AL", [](vld::Simulation& s) { s.drv.IYCFLG = 1; });
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(pass_trace(), concat({kGlobal,
                                    {"SEN1BAS6ZS", "OBS1BAS6FM", "OBS1BAS6DR", "PES1BAS6CK", "SEN1BAS6CC", "SEN1BAS6PD",
                                     "OBS1BAS6OT", "PES1BAS6YC", "OBS1BAS6RE"}}));
}

TEST_F(EstimationPasses, AnErrorOfThePostProcessorInputEndsTheRunAtTheLoopControl) {
    with_estimation(3);
    model.ntstep = {1};
    svc.on("PES1BAS6AL", [](vld::Simulation& s) {
        s.drv.IBEFLG = 1;
        s.drv.IYCFLG = 0;
    });
    // Convergence in the first iteration brings the run to PES1BAS6BE, whose hook then reports the
    // error.
    svc.on("PES1GAU1AP", [](vld::Simulation& s) { s.drv.PESCONV = 1; });
    svc.on("PES1BAS6BE", [](vld::Simulation& s) { s.IFAIL = 1; });
    EXPECT_EQ(simulate(), 1);
    // A hook runs after its call is recorded, so the failing call itself is the last entry.
    EXPECT_EQ(svc.trace.back(), "PES1BAS6BE");  // no PES1BAS6YC after the error
    // The error file goes to the working directory, which SetUp made the sandbox.
    EXPECT_TRUE(box.exists("vldnerr.p00"));
}

TEST_F(EstimationPasses, ForwardRunWithObservationsMakesOnePassAndTheResidualAnalysis) {
    model.units[slot::OBS] = 32;
    model.units[slot::HOB] = 30;
    model.ntstep = {1};
    svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
    svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = -1; });
    svc.on("OBS1BAS6AC", [](vld::Simulation& s) {
        s.drv.ND = 3;
        s.drv.NH = 3;
    });
    EXPECT_EQ(simulate(), 0);
    const auto& t = svc.trace;
    // The comparison uses the full trace from the first GLO1BAS6CK on, so the time-step calls that
    // pass_trace hides are checked here. The default solver answer converges at iteration 2, hence
    // two pairs of GWF1BAS6FM and PCG2AP.
    const auto pass = std::find(t.begin(), t.end(), "GLO1BAS6CK");
    EXPECT_EQ(Trace(pass, t.end()), (Trace{"GLO1BAS6CK", "GWF1BAS6ST", "GWF1BAS6AD", "GWF1BAS6FM", "PCG2AP p1 s1 i1",
                                           "GWF1BAS6FM", "PCG2AP p1 s1 i2", "GWF1BAS6OC", "LMT6BAS6", "GWF1BAS6OT",
                                           "OBS1BAS6HFM", "OBS1BAS6SS", "OBS1BAS6OT", "OBS1BAS6RE"}));
    // Counted over the whole trace, because the slice above leaves out everything before
    // GLO1BAS6CK.
    EXPECT_EQ(svc.count("PES1BAS6RW"), 0);
}
