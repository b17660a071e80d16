// A recording test double of the driver's services.
//
// Every call is appended to the trace under the routine's name; the routines
// of a group (solvers, observation types) under the name of the member the
// slot selects. A hook registered for a name runs after the call is
// recorded, so a scenario can set what the real routine would set (flags,
// CONVFLG, PESCONV, IFAIL, REDOFLG, counts, units).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/services.hpp"
#include "context/simulation.hpp"

namespace vtest {

using vld::Simulation;
using vld::SolveRequest;

// The routines called with the simulation alone.
#define VTEST_PLAIN_ROUTINES(X)                                                                                       \
    X(GLO1BAS6DF) X(GLO1BAS6AL) X(GLO1BAS6RP) X(GLO1BAS6CK) X(GMGFREE) X(OBS1BAS6DF) X(OBS1BAS6AL) X(OBS1BAS6AC)     \
    X(OBS1BAS6RP) X(OBS1BAS6CK) X(OBS1BAS6QM) X(OBS1BAS6FM) X(OBS1BAS6DR) X(OBS1BAS6OT) X(OBS1BAS6OH)               \
    X(OBS1BAS6NC) X(OBS1BAS6RE) X(OBS1BAS6SS) X(OBS1BAS6PR1) X(OBS1BAS6PR2) X(OBS1BAS6IQ) X(SEN1BAS6DF)             \
    X(SEN1BAS6AL) X(SEN1BAS6RP) X(SEN1BAS6CM) X(SEN1BAS6ZS) X(SEN1BAS6PD) X(SEN1BAS6CP) X(SEN1LPF1SV)               \
    X(SEN1BAS6CC) X(SEN1BAS6FM) X(SEN1GHB6FM) X(SEN1DRN6FM) X(SEN1RIV6FM) X(SEN1STR6FM) X(SEN1WEL6FM)               \
    X(SEN1LPF1FM) X(SEN1HUF2FM) X(SEN1HUF2VDFM) X(SEN1LPF1UN) X(SEN1HUF2UN) X(SEN1HFB6FM) X(SEN1RCH6FM)             \
    X(SEN1EVT6FM) X(SEN1CHD6FM) X(SEN1ETS1FM) X(SEN1DRT1FM) X(SEN1BAS6CS) X(SEN1BAS6OT) X(SEN1BAS6TM)               \
    X(bcf_sensitivity_terms) X(drain_return_sensitivity_terms)                                                      \
    X(PES1BAS6DF) X(PES1BAS6AL) X(PES1BAS6RP) X(PES1BAS6CK) X(PES1BAS6RW) X(PES1BAS6WB) X(PES1BAS6NC)               \
    X(PES1BAS6ER) X(PES1GAU1AP) X(PES1BAS6PR) X(PES1BAS6OT) X(PES1BAS6RS) X(PES1BAS6BE) X(PES1BAS6YC)               \
    X(PES1BAS6FO) X(ATS1AL) X(ATS1ADV) X(ATS1RST) X(ATS1ADJ) X(UNZ1PND1AL) X(UNZ1PND1RP) X(UNZ1PND1FL)              \
    X(UNZ1PND1RST) X(UNZ1PND1BD) X(UNZ1REF1AL) X(UNZ1REF1RP) X(UNZ1BCF6FM) X(UNZ1REF1FM) X(SUNZ1BCF6S)             \
    X(SUNZ1BCF6F) X(UNZ1REF1BD) X(UNZ1LPF1SP) X(UNZ1LPF1FM) X(SUNZ1LPF1S) X(SUNZ1LPF1F) X(UNZ1SPF1AL)            \
    X(UNZ1SPF1RP) X(UNZ1SPF1FL) X(UNZ1SPF1FM) X(UNZ1SPF1BD) X(UNZ1SEV1AL) X(UNZ1SEV1RPP) X(UNZ1SEV1RP)             \
    X(UNZ1SEV1FM) X(UNZ1SEV1BD) X(UNZ1RZE1AL) X(UNZ1RZE1RPP) X(UNZ1RZE1RP) X(UNZ1RZE1FM) X(UNZ1RZE1BD)             \
    X(GWF1HUF2ALG) X(GWF1HUF2KDEP1ALG) X(GWF1HUF2RPGD) X(GWF1HUF2KDEP1RPGD) X(GWF1HUF2SP) X(GWF1HUF2AD)            \
    X(GWF1HUF2FM) X(SGWF1HUF2S) X(SGWF1HUF2F) X(GWF1HUF2OT) X(GWF1HUF2LVDA1ALG)                           \
    X(GWF1HUF2LVDA1RPGD)

// The barrier, specified-flow and interbed-storage routines.
#define VTEST_BARRIER_FHB_IBS_ROUTINES(X)                                                                            \
    X(GWF1FHB1ALP) X(GWF1FHB1RPP) X(GWF1FHB1AD) X(GWF1FHB1FM) X(GWF1FHB1BD) X(GWF1HFB6ALP) X(GWF1HFB6RPPA)         \
    X(GWF1HFB6FM) X(GWF1IBS6ALP) X(GWF1IBS6RPP) X(GWF1IBS6ST) X(GWF1IBS6FM) X(GWF1IBS6BD) X(GWF1IBS6OT)

// The reservoir and subsidence routines.
#define VTEST_RES_SUB_ROUTINES(X)                                                                                     \
    X(GWF1RES1ALP) X(GWF1RES1RPS) X(GWF1RES1AD) X(GWF1RES1FM) X(GWF1RES1BD) X(GWF1SUB1ALP) X(GWF1SUB1RPP)            \
    X(GWF1SUB1ST) X(GWF1SUB1FM) X(GWF1SUB1BD) X(GWF1SUB1OT) X(GWF1SUB1SV) X(GWF1SUB1DA)
// The stream and hydrograph routines (the hydrograph output is recorded
// with its time, below).
#define VTEST_STREAM_HYDROGRAPH_ROUTINES(X)                                                                          \
    X(GWF1STR6ALP) X(GWF1STR6RPPD) X(GWF1STR6RPSS) X(GWF1STR6FM) X(GWF1STR6BD) X(GWF1HYD1ALP) X(GWF1HYD1RPP)       \
    X(GWF1HYD1IBS2RPP) X(GWF1HYD1STR6RPS)

class RecordingServices : public vld::DriverServices {
public:
    using Hook = std::function<void(Simulation&)>;

    std::vector<std::string> trace;
    std::map<std::string, Hook> hooks;
    // The solver's answer to a solve: the CONVFLG it sets (default: converged
    // at the second iteration).
    std::function<int(Simulation&, const SolveRequest&)> solver_result = [](Simulation& s, const SolveRequest&) {
        return s.ITERNUM >= 2 ? 1 : 0;
    };
    std::vector<SolveRequest> solves;

    // Adds a hook; a second hook for the same name runs after the first.
    void on(const std::string& name, Hook hook) {
        Hook& h = hooks[name];
        if (!h) {
            h = std::move(hook);
            return;
        }
        h = [first = h, second = std::move(hook)](Simulation& s) {
            first(s);
            second(s);
        };
    }
    void record(const std::string& name, Simulation& sim) {
        trace.push_back(name);
        if (auto it = hooks.find(name); it != hooks.end()) it->second(sim);
    }
    // Trace entries that start with the prefix, in order.
    std::vector<std::string> calls_of(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& t : trace)
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& t : trace) n += t == name ? 1 : 0;
        return n;
    }

#define VTEST_OVERRIDE(NAME) \
    void NAME(Simulation& sim) override { record(#NAME, sim); }
    VTEST_PLAIN_ROUTINES(VTEST_OVERRIDE)
    VTEST_BARRIER_FHB_IBS_ROUTINES(VTEST_OVERRIDE)
    VTEST_RES_SUB_ROUTINES(VTEST_OVERRIDE)
    VTEST_STREAM_HYDROGRAPH_ROUTINES(VTEST_OVERRIDE)
#undef VTEST_OVERRIDE
    // "GWF1HYD1OT t=<time>"
    void GWF1HYD1OT(Simulation& sim, float time) override {
        record("GWF1HYD1OT t=" + std::to_string(static_cast<int>(time)), sim);
    }

    void UNOCONV(Simulation& sim, int /*IOUT*/, int ISENPOS) override {
        record("UNOCONV(" + std::to_string(ISENPOS) + ")", sim);
        if (sim.IFAIL == 0) sim.IFAIL = -1;
    }
    vld::FixedStr<10> parameter_name(const Simulation&, int SENPIDX) override {
        return vld::FixedStr<10>("PAR" + std::to_string(SENPIDX));
    }
    void solver_allocate(Simulation& sim, int slot) override {
        sim.MXITER = default_mxiter;
        record(solver_routine(slot, "ALG"), sim);
    }
    void solver_read(Simulation& sim, int slot) override { record(solver_routine(slot, "RPG"), sim); }
    // "PCG2AP p1 s2 i3" for the flow solution, "PCG2AP p1 s2 i3 sens" for a
    // sensitivity solve.
    void solver_solve(Simulation& sim, int slot, const SolveRequest& req) override {
        solves.push_back(req);
        const std::string name = solver_routine(slot, "AP") + " p" + std::to_string(sim.PERNUM) + " s" +
                                 std::to_string(sim.STEPNUM) + " i" + std::to_string(sim.ITERNUM) +
                                 (req.solve_kind == vld::SOLVE_SENSITIVITIES ? " sens" : "");
        sim.CONVFLG = solver_result(sim, req);
        record(name, sim);
    }
    void observation_allocate(Simulation& sim, int slot) override { record(observation_routine(slot, "AL"), sim); }
    void observation_read(Simulation& sim, int slot) override { record(observation_routine(slot, "RP"), sim); }
    void observation_residual_table(Simulation& sim, int slot) override {
        record(observation_routine(slot, "PR"), sim);
    }
    void observation_simulate(Simulation& sim, int slot) override { record(observation_routine(slot, "FM"), sim); }
    void observation_derivatives(Simulation& sim, int slot) override {
        record(observation_routine(slot, "DR"), sim);
    }
    void GWF1LAK3ST(Simulation& sim, int MODE) override { record("GWF1LAK3ST(" + std::to_string(MODE) + ")", sim); }
    void SGWF1HUF2B(Simulation& sim, int IDIR) override { record("SGWF1HUF2B(" + std::to_string(IDIR) + ")", sim); }
    void OBS1ADV2P(Simulation& sim, int ISENPOS) override {
        record("OBS1ADV2P(" + std::to_string(ISENPOS) + ")", sim);
    }
    void SUNZ1BCF6B(Simulation& sim, int IDIR) override { record("SUNZ1BCF6B(" + std::to_string(IDIR) + ")", sim); }
    void SUNZ1LPF1B(Simulation& sim, int IDIR) override { record("SUNZ1LPF1B(" + std::to_string(IDIR) + ")", sim); }

    int default_mxiter = 5;

    static std::string solver_routine(int slot, const std::string& phase) {
        namespace s = vld::slot;
        switch (slot) {
            case s::SIP: return "SIP5" + phase;
            case s::DE4: return "DE45" + phase;
            case s::SOR: return "SOR5" + phase;
            case s::PCG: return "PCG2" + phase;
            case s::LMG: return "LMG1" + phase;
            case s::GMG: return "GMG1" + phase;
            default: return "?" + phase;
        }
    }
    // The system's name of an observation type's routine of the given phase.
    static std::string observation_routine(int slot, const std::string& phase) {
        namespace s = vld::slot;
        switch (slot) {
            case s::HOB: return "OBS1BAS6H" + phase;
            case s::DROB: return "OBS1DRN6" + phase;
            case s::RVOB: return "OBS1RIV6" + phase;
            case s::GBOB: return "OBS1GHB6" + phase;
            case s::STOB: return "OBS1STR6" + phase;
            case s::CHOB: return "OBS1BAS6F" + phase;
            case s::DTOB: return "OBS1DRT1" + phase;
            case s::ADV2: return "OBS1ADV2" + phase;
            default: return "?" + phase;
        }
    }
};

}  // namespace vtest
