// A recording test double of the driver's services.
//
// Every routine of the driver's list (driver/services_list.inc) is traced:
// each call is appended to the trace under the routine's name, a routine
// with a direction, mode or position as "NAME(n)", and the routines of a
// group (solvers, observation types) under the name of the member the slot
// selects. The overrides of the list's plain and integer entries are
// generated from the list; those of its special entries are written here.
// Every call also adds the list's name of the routine to `reached`, which
// the test of the list compares with the list itself. A hook registered
// for a trace name runs after the call is recorded, so a scenario can set
// what the real routine would set (flags, CONVFLG, PESCONV, IFAIL, REDOFLG,
// counts, units).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/services.hpp"
#include "context/simulation.hpp"

namespace vtest {

using vld::Simulation;
using vld::SolveRequest;

class RecordingServices : public vld::DriverServices {
public:
    using Hook = std::function<void(Simulation&)>;

    std::vector<std::string> trace;
    // The list's names of the routines called.
    std::set<std::string> reached;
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
    // Records a call of the list's ROUTINE under the trace name LABEL.
    void record(const std::string& routine, const std::string& label, Simulation& sim) {
        reached.insert(routine);
        trace.push_back(label);
        if (auto it = hooks.find(label); it != hooks.end()) it->second(sim);
    }
    void record(const std::string& name, Simulation& sim) { record(name, name, sim); }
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

#define VLD_ROUTINE(NAME) \
    void NAME(Simulation& sim) override { record(#NAME, sim); }
#define VLD_ROUTINE_PASS(NAME) VLD_ROUTINE(NAME)
#define VLD_ROUTINE_OWN(NAME) VLD_ROUTINE(NAME)
#define VLD_ROUTINE_INT(NAME, ARG) \
    void NAME(Simulation& sim, int ARG) override { record(#NAME, #NAME "(" + std::to_string(ARG) + ")", sim); }
#define VLD_ROUTINE_SPECIAL(RET, NAME, PARAMS)
#include "driver/services_list.inc"

    // --- the special entries ---------------------------------------------------
    // "GWF1HYD1OT t=<time>"
    void GWF1HYD1OT(Simulation& sim, float time) override {
        record("GWF1HYD1OT", "GWF1HYD1OT t=" + std::to_string(static_cast<int>(time)), sim);
    }
    void LMT6BAS6(Simulation& sim, int /*IUNAMF*/) override { record("LMT6BAS6", sim); }

    void UNOCONV(Simulation& sim, int /*out_unit*/, int ISENPOS) override {
        record("UNOCONV", "UNOCONV(" + std::to_string(ISENPOS) + ")", sim);
        if (sim.IFAIL == 0) sim.IFAIL = -1;
    }
    // "parameter_name(n)": a query of the progress display, so no hook runs.
    vld::FixedStr<10> parameter_name(const Simulation&, int SENPIDX) override {
        reached.insert("parameter_name");
        trace.push_back("parameter_name(" + std::to_string(SENPIDX) + ")");
        return vld::FixedStr<10>("PAR" + std::to_string(SENPIDX));
    }
    void solver_allocate(Simulation& sim, int slot) override {
        sim.MXITER = default_mxiter;
        record("solver_allocate", solver_routine(slot, "ALG"), sim);
    }
    void solver_read(Simulation& sim, int slot) override { record("solver_read", solver_routine(slot, "RPG"), sim); }
    // "PCG2AP p1 s2 i3" for the flow solution, "PCG2AP p1 s2 i3 sens" for a
    // sensitivity solve.
    void solver_solve(Simulation& sim, int slot, const SolveRequest& req) override {
        solves.push_back(req);
        const std::string name = solver_routine(slot, "AP") + " p" + std::to_string(sim.PERNUM) + " s" +
                                 std::to_string(sim.STEPNUM) + " i" + std::to_string(sim.ITERNUM) +
                                 (req.pass == vld::SolvePass::Sensitivity ? " sens" : "");
        sim.CONVFLG = solver_result(sim, req);
        record("solver_solve", name, sim);
    }
    void observation_allocate(Simulation& sim, int slot) override {
        record("observation_allocate", observation_routine(slot, "AL"), sim);
    }
    void observation_read(Simulation& sim, int slot) override {
        record("observation_read", observation_routine(slot, "RP"), sim);
    }
    void observation_residual_table(Simulation& sim, int slot) override {
        record("observation_residual_table", observation_routine(slot, "PR"), sim);
    }
    void observation_simulate(Simulation& sim, int slot) override {
        record("observation_simulate", observation_routine(slot, "FM"), sim);
    }
    void observation_derivatives(Simulation& sim, int slot) override {
        record("observation_derivatives", observation_routine(slot, "DR"), sim);
    }

    int default_mxiter = 5;

    // The system's name of a solver's routine of the given phase, from the
    // solver table's prefix.
    static std::string solver_routine(int slot, const std::string& phase) {
        const vld::SolverType* s = vld::solver_type(slot);
        return (s != nullptr ? std::string(s->prefix) : "?") + phase;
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
