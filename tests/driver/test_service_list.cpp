// The driver's list of routines against the recording double: every routine
// of the list is traced (a routine added to the list without a traced
// override in the double fails here), and the golden traces of the orders
// within a phase: the formulate order of an outer iteration, the
// stress-period input and the advance of a time step, on models with many
// packages.
#include <algorithm>
#include <functional>
#include <set>

#include "driver/driver_fixture.hpp"

using namespace vtest;
using Trace = std::vector<std::string>;

namespace {

// The names of the list, in its order.
const std::vector<std::string>& listed_routines() {
    static const std::vector<std::string> names = {
#define VLD_ROUTINE(NAME) #NAME,
#define VLD_ROUTINE_PASS(NAME) #NAME,
#define VLD_ROUTINE_OWN(NAME) #NAME,
#define VLD_ROUTINE_INT(NAME, ARG) #NAME,
#define VLD_ROUTINE_SPECIAL(RET, NAME, PARAMS) #NAME,
#include "driver/services_list.inc"
    };
    return names;
}

// The parameter types whose derivative terms the sensitivity solves form,
// one per position.
const char* const kParameterTypes[] = {"GHB ", "DRN ", "RIV ", "STR ", "Q   ", "HK  ",
                                       "HFB ", "RCH ", "EVT ", "CHD ", "ETS ", "DRT "};

}  // namespace

using ServiceList = DriverTest;

TEST_F(ServiceList, NamesEachRoutineOnce) {
    const auto& names = listed_routines();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

// A handful of runs that between them reach every routine of the list; each
// call lands in the double's set of routines reached, which must then be the
// list itself.
TEST_F(ServiceList, EveryRoutineIsTracedOnRunsThatReachThemAll) {
    // Every package on block-centred flow, with the link file, gages, lake
    // marks and adaptive time stepping, in batch mode with the multigrid
    // solver.
    const auto every_package = [this] {
        model.units = {{slot::GMG, 20}, {slot::BCF6, 21}, {slot::WEL, 22},  {slot::DRN, 23}, {slot::RIV, 24},
                       {slot::EVT, 25}, {slot::GHB, 26},  {slot::RCH, 27},  {slot::FHB, 28}, {slot::STR, 29},
                       {slot::IBS, 30}, {slot::SUB, 31},  {slot::CHD, 32},  {slot::RES, 33}, {slot::HFB6, 34},
                       {slot::SFR, 35}, {slot::LAK, 36},  {slot::GAGE, 37}, {slot::ETS, 38}, {slot::DRT, 39},
                       {slot::HYD, 40}, {slot::KAV, 41},  {slot::MNW1, 42}, {slot::ATS, 43}};
        model.perlen = {10.0f};
        model.ntstep = {2};
        model.tsmult = {1.2f};
        run.IBATCH = 1;
        svc.on("ATS1AL", [](vld::Simulation& s) { s.NSTPLIM = 2; });
        svc.on("ATS1ADV", [](vld::Simulation& s) { ++s.STEPNUM; });
        svc.on("GWF1GAG5ALP", [](vld::Simulation& s) { s.gag.NUMGAGE = 1; });
        svc.on("GWF1EVT6ALP", [](vld::Simulation& s) { s.evt.EVTOPT = 3; });
        svc.on("GWF1RCH6ALP", [](vld::Simulation& s) { s.rch.NRCHOP = 3; });
        svc.on("LMT6BAS6", [](vld::Simulation& s) { s.drv.IULINK = 333; });
    };
    // Soil cells under block-centred flow with every soil-water package.
    const auto soil_cells_bcf = [this] {
        model.units = {{slot::PCG, 20}, {slot::BCF6, 21}, {slot::REF, 22}, {slot::PND, 23},
                       {slot::SPF, 24}, {slot::SEV, 25},  {slot::RZE, 26}};
    };
    // Soil cells under layer-property flow, with lakes and the link file.
    const auto soil_cells_lpf = [this] {
        model.units = {{slot::PCG, 20}, {slot::LPF, 21}, {slot::REF, 22}, {slot::LAK, 23}};
        svc.on("LMT6BAS6", [](vld::Simulation& s) { s.drv.IULINK = 333; });
    };
    // Hydrogeologic units with depth decay, unit output, lakes, the link
    // file, sensitivities of a unit property and particles tracked by unit.
    const auto units_with_lakes = [this] {
        with_estimation(1);
        model.units = {{slot::PCG, 20}, {slot::HUF2, 21}, {slot::KDEP, 22}, {slot::LAK, 23}, {slot::OBS, 32},
                       {slot::SEN, 33}, {slot::PES, 34},  {slot::HOB, 30},  {slot::ADV2, 35}};
        svc.on("GWF1HUF2ALG", [](vld::Simulation& s) { s.huf.IOHUFHEADS = 40; });
        svc.on("OBS1ADV2AL", [](vld::Simulation& s) { s.adv.IADVHUF = 1; });
        svc.on("LMT6BAS6", [](vld::Simulation& s) { s.drv.IULINK = 333; });
    };
    // Rotated anisotropy, whose sensitivities take the nine-point
    // correction, with observations and sensitivities but no estimation.
    const auto rotated_anisotropy = [this] {
        model.units = {{slot::PCG, 20}, {slot::HUF2, 21}, {slot::LVDA, 22},
                       {slot::OBS, 32}, {slot::SEN, 33},  {slot::HOB, 30}};
        svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
        svc.on("SEN1BAS6DF", [](vld::Simulation& s) { s.SENFLG = 1; });
        svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = 0; });
        with_sensitivity_arrays();
        svc.on("OBS1BAS6AC", [](vld::Simulation& s) { s.drv.ND = s.drv.NH = 1; });
        svc.on("SEN1BAS6CC", [](vld::Simulation& s) {
            s.drv.SENPIDX = 1;
            s.drv.SENPTYP = "LVDA";
        });
    };
    // Estimation that converges, with every observation type, prior
    // information, both post-processor inputs and one position of every
    // parameter type.
    const auto estimation = [this] {
        with_estimation(3);
        model.units = {{slot::PCG, 20},  {slot::BCF6, 22}, {slot::DRN, 23},  {slot::RIV, 24},  {slot::GHB, 25},
                       {slot::STR, 26},  {slot::DRT, 27},  {slot::OBS, 32},  {slot::SEN, 33},  {slot::PES, 34},
                       {slot::HOB, 30},  {slot::DROB, 35}, {slot::RVOB, 36}, {slot::GBOB, 37}, {slot::STOB, 38},
                       {slot::CHOB, 39}, {slot::DTOB, 40}, {slot::ADV2, 41}, {slot::SFR, 42}};
        const int positions = static_cast<int>(std::size(kParameterTypes));
        svc.on("OBS1BAS6AC", [](vld::Simulation& s) {
            s.drv.ND = 9;
            s.drv.NQ = 1;
            s.drv.obs_count = {1, 1, 1, 1, 1, 1, 1};
        });
        svc.on("PES1BAS6AL", [](vld::Simulation& s) {
            s.drv.n_prior_equations = 1;
            s.drv.IBEFLG = 1;
            s.drv.IYCFLG = 0;
        });
        svc.on("SEN1BAS6RP", [positions](vld::Simulation& s) { s.drv.NPE = positions; });
        svc.on("SEN1BAS6CC", [](vld::Simulation& s) { s.drv.SENPTYP = kParameterTypes[s.drv.ISENPOS - 1]; });
        svc.on("PES1GAU1AP", [](vld::Simulation& s) {
            if (s.drv.PESITER == 2) s.drv.PESCONV = 1;
        });
    };
    // Estimation whose steps do not converge and whose iterations run out.
    const auto estimation_unconverged = [this] {
        with_estimation(1);
        svc.solver_result = [](vld::Simulation&, const vld::SolveRequest& r) {
            return r.pass == vld::SolvePass::Flow ? 0 : 1;
        };
    };
    // One pass per parameter set, whose solver fails.
    const auto parameter_sets_solver_error = [this] {
        model.units[slot::PES] = 34;
        svc.on("PES1BAS6DF", [](vld::Simulation& s) { s.PESFLG = 1; });
        svc.on("PES1BAS6AL", [](vld::Simulation& s) {
            s.drv.IBEFLG = 2;
            s.PESFLG = 0;
        });
        svc.solver_result = [](vld::Simulation& s, const vld::SolveRequest&) {
            s.IFAIL = 1;
            return 0;
        };
    };

    const std::vector<std::pair<const char*, std::function<void()>>> runs = {
        {"every package", every_package},
        {"soil cells under block-centred flow", soil_cells_bcf},
        {"soil cells under layer-property flow", soil_cells_lpf},
        {"hydrogeologic units with lakes", units_with_lakes},
        {"rotated anisotropy", rotated_anisotropy},
        {"estimation", estimation},
        {"estimation without convergence", estimation_unconverged},
        {"parameter sets with a solver error", parameter_sets_solver_error},
    };
    std::set<std::string> reached;
    for (const auto& [name, configure] : runs) {
        start_over();
        configure();
        simulate();
        for (const std::string& r : svc.reached) reached.insert(r);
        EXPECT_FALSE(svc.reached.empty()) << name;
    }
    const auto& names = listed_routines();
    std::vector<std::string> not_traced;
    for (const std::string& n : names)
        if (reached.count(n) == 0) not_traced.push_back(n);
    EXPECT_EQ(not_traced, std::vector<std::string>{});
    // Nothing is traced under a name the list does not have.
    std::vector<std::string> unlisted;
    for (const std::string& r : reached)
        if (std::find(names.begin(), names.end(), r) == names.end()) unlisted.push_back(r);
    EXPECT_EQ(unlisted, std::vector<std::string>{});
}

// One outer iteration of a model with block-centred flow and every stress
// package that formulates, recharge and evapotranspiration at the highest
// active cell among lakes: the formulate routines in the order that the
// head solution depends on (the barriers after the conductances, the lake
// marks around the highest-cell packages).
TEST_F(ServiceList, FormulateOrderOfAnOuterIteration) {
    model.units = {{slot::PCG, 20}, {slot::BCF6, 21}, {slot::WEL, 22}, {slot::DRN, 23}, {slot::RIV, 24},
                   {slot::EVT, 25}, {slot::GHB, 26},  {slot::RCH, 27}, {slot::FHB, 28}, {slot::STR, 29},
                   {slot::IBS, 30}, {slot::SUB, 31},  {slot::CHD, 32}, {slot::RES, 33}, {slot::HFB6, 34},
                   {slot::SFR, 35}, {slot::LAK, 36},  {slot::ETS, 38}, {slot::DRT, 39}, {slot::KAV, 41},
                   {slot::MNW1, 42}};
    model.ntstep = {1};
    svc.on("GWF1EVT6ALP", [](vld::Simulation& s) { s.evt.EVTOPT = 3; });
    svc.on("GWF1RCH6ALP", [](vld::Simulation& s) { s.rch.NRCHOP = 3; });
    EXPECT_EQ(simulate(), 0);
    const auto& t = svc.trace;
    const auto first = std::find(t.begin(), t.end(), "GWF1BAS6FM");
    const auto solve = std::find(first, t.end(), "PCG2AP p1 s1 i1");
    ASSERT_NE(solve, t.end());
    EXPECT_EQ(Trace(first, solve),
              (Trace{"GWF1BAS6FM",    "GWF1BCF6FM", "GWF1HFB6FM",    "GWF1WEL6FM", "GWF1DRN6FM",    "GWF1RIV6FM",
                     "GWF1LAK3ST(0)", "GWF1EVT6FM", "GWF1LAK3ST(1)", "GWF1GHB6FM", "GWF1LAK3ST(0)", "GWF1RCH6FM",
                     "GWF1LAK3ST(1)", "GWF1FHB1FM", "GWF1RES1FM",    "GWF1STR6FM", "GWF1IBS6FM",    "GWF1SUB1FM",
                     "GWF1SFR1FM",    "GWF1LAK3FM", "GWF1ETS1FM",    "GWF1DRT1FM", "GWF1KAV1FM",    "GWF1MNW1FM"}));
}

namespace {

// The calls of a trace from the first FROM to the first of TO after it
// (without it).
Trace stretch(const Trace& t, const std::string& from, const std::string& to) {
    const auto first = std::find(t.begin(), t.end(), from);
    return Trace(first, std::find(first, t.end(), to));
}

}  // namespace

// The stress-period input, period by period: the period starts of the basic
// package and the interbeds, the stress packages' lists, the streams and
// their sensitivity check, the lake block (the lake input, the interface
// conductances from exactly one internal-flow package, the streams'
// coupling), the gages in period 1, evapotranspiration segments and drain
// returns, the stream points and values at time 0 of the hydrographs in
// period 1, the multi-node wells, the soil-water period arrays and the
// confining-bed parameters kept for the sensitivities. Each case is one run;
// the trace is that of each period up to the advance of its first step.
TEST_F(ServiceList, StressPeriodReadOrder) {
    const auto sensitivities = [this] {
        model.units[slot::SEN] = 33;
        svc.on("SEN1BAS6DF", [](vld::Simulation& s) { s.SENFLG = 1; });
        svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = -2; });
        with_sensitivity_arrays();
    };
    struct Case {
        const char* name;
        std::map<int, int> units;
        bool with_sensitivities;
        std::vector<Trace> periods;
        int status;
    };
    const Trace every_list = {"GWF1BAS6ST",   "GWF1IBS6ST",   "GWF1SUB1ST",      "GWF1WEL6RPSS",
                              "GWF1DRN6RPSS", "GWF1RIV6RPSS", "GWF1EVT6RPSS",    "GWF1GHB6RPSS",
                              "GWF1RCH6RPSS", "GWF1RES1RPS",  "GWF1STR6RPSS",    "GWF1CHD6RPSS",
                              "GWF1SFR1RPS",  "GWF1LAK3RPS",  "GWF1LAK3BCF6RPS", "GWF1LAK3SFR1RPS"};
    const Trace every_list_end = {"GWF1ETS1RPSS", "GWF1DRT1RPSS"};
    const Trace soil_water = {"GWF1MNW1RP", "UNZ1SEV1RP", "UNZ1RZE1RP"};
    const std::vector<Case> cases = {
        {"block-centred flow with every package that reads period input",
         {{slot::PCG, 20}, {slot::BCF6, 21}, {slot::IBS, 22}, {slot::SUB, 23},  {slot::WEL, 24}, {slot::DRN, 25},
          {slot::RIV, 26}, {slot::EVT, 27},  {slot::GHB, 28}, {slot::RCH, 29},  {slot::RES, 30}, {slot::STR, 31},
          {slot::CHD, 32}, {slot::SFR, 34},  {slot::LAK, 35}, {slot::GAGE, 36}, {slot::ETS, 37}, {slot::DRT, 38},
          {slot::HYD, 39}, {slot::MNW1, 40}, {slot::REF, 41}, {slot::SEV, 42},  {slot::RZE, 43}},
         false,
         {concat(concat(concat(every_list, {"GWF1GAG5I"}), every_list_end),
                 concat({"GWF1HYD1STR6RPS", "GWF1HYD1OT t=0"}, soil_water)),
          concat(concat(every_list, every_list_end), soil_water)},
         0},
        {"layer-property flow with sensitivities, streams and lakes",
         {{slot::PCG, 20}, {slot::LPF, 21}, {slot::SFR, 22}, {slot::LAK, 23}},
         true,
         {{"GWF1BAS6ST", "GWF1SFR1RPS", "GWF1SFR1SEN", "GWF1LAK3RPS", "GWF1LAK3LPF1RPS", "GWF1LAK3SFR1RPS",
           "SEN1LPF1SV"}},
         0},
        {"hydrogeologic units with lakes",
         {{slot::PCG, 20}, {slot::HUF2, 21}, {slot::LAK, 22}},
         false,
         {{"GWF1BAS6ST", "GWF1LAK3RPS", "GWF1LAK3HUF1RPS"}},
         0},
        {"lakes without an internal-flow package",
         {{slot::PCG, 20}, {slot::LAK, 21}},
         false,
         {{"GWF1BAS6ST", "GWF1LAK3RPS"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        model.units = c.units;
        const int periods = static_cast<int>(c.periods.size());
        model.perlen.assign(periods, 1.0f);
        model.ntstep.assign(periods, 1);
        model.tsmult.assign(periods, 1.0f);
        model.ssflag.assign(periods, 0);
        svc.on("GWF1GAG5ALP", [](vld::Simulation& s) { s.gag.NUMGAGE = 1; });
        if (c.with_sensitivities) sensitivities();
        EXPECT_EQ(simulate(), c.status);
        Trace rest = svc.trace;
        for (int p = 1; p <= periods; ++p) {
            const Trace read = stretch(rest, "GWF1BAS6ST", "GWF1BAS6AD");
            EXPECT_EQ(read, c.periods[static_cast<std::size_t>(p - 1)]) << "period " << p;
            rest =
                Trace(std::find(rest.begin(), rest.end(), "GWF1BAS6ST") + static_cast<long>(read.size()), rest.end());
        }
    }
    EXPECT_NE(listing().find("\n LAK Package requires BCF, LPF, or HUF\n"), std::string::npos);
}

// The advance phase of a time step: the step number (adaptive time stepping),
// the basic package, specified heads, the internal-flow package, specified
// flows, reservoirs, lakes, the routing link and the multi-node wells, then
// the ponding and seepage-face flags. Each case is one run; the trace runs
// from the step number to the step's first formulation.
TEST_F(ServiceList, AdvanceOrderOfATimeStep) {
    struct Case {
        const char* name;
        std::map<int, int> units;
        Trace advance;
    };
    const std::vector<Case> cases = {
        {"block-centred flow with every package that advances, ponding and seepage faces",
         // clang-format off
         {{slot::PCG, 20}, {slot::BCF6, 21}, {slot::CHD, 22}, {slot::FHB, 23}, {slot::RES, 24}, {slot::LAK, 25},
          {slot::KAV, 26}, {slot::MNW1, 27}, {slot::REF, 28}, {slot::PND, 29}, {slot::SPF, 30}},
         // clang-format on
         {"GWF1BAS6AD", "GWF1CHD6AD", "GWF1BCF6AD", "GWF1FHB1AD", "GWF1RES1AD", "GWF1LAK3AD", "GWF1KAV1AD",
          "GWF1MNW1AD", "UNZ1PND1FL", "UNZ1SPF1FL"}},
        {"layer-property flow", {{slot::PCG, 20}, {slot::LPF, 21}}, {"GWF1BAS6AD", "GWF1LPF1AD"}},
        {"hydrogeologic units", {{slot::PCG, 20}, {slot::HUF2, 21}}, {"GWF1BAS6AD", "GWF1HUF2AD"}},
        {"adaptive time stepping", {{slot::PCG, 20}, {slot::ATS, 21}}, {"ATS1ADV", "GWF1BAS6AD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        model.units = c.units;
        model.ntstep = {1};
        model.tsmult = {1.2f};  // adaptive time stepping takes the uniform step length instead
        svc.on("ATS1AL", [](vld::Simulation& s) { s.NSTPLIM = 1; });
        svc.on("ATS1ADV", [](vld::Simulation& s) { ++s.STEPNUM; });
        EXPECT_EQ(simulate(), 0);
        EXPECT_EQ(stretch(svc.trace, c.advance.front(), "GWF1BAS6FM"), c.advance);
    }
}
