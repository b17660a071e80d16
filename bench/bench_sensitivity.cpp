// Cost of the sensitivity solves of a time step against the flow solution of
// the same step, measured in one run of a whole simulation.
//
// The model: two layers under layer-property flow (the upper convertible,
// the lower confined), steady, specified heads along the first column, a
// well in the lower layer and areal recharge, the well rate and the recharge
// rate the two parameters whose sensitivities are solved (kept in memory),
// solved by PCG; 10^5 and 10^6 cells. Reported per run:
//   - form_ns_per_cell: one outer iteration's GWF1LPF1FM, per cell;
//   - rhs_ns_per_cell: one sensitivity iteration's right-hand side (the
//     clearing, the parameter's own terms and the convertible-layer terms),
//     per cell; rhs_over_form is their ratio (at most 2);
//   - flow_ns_per_inner, sens_ns_per_inner: one inner PCG iteration of the
//     flow solution and of the sensitivity solves; sens_over_flow is their
//     ratio (at most 1.1); flow_inner and sens_inner the inner iterations;
//   - sens_bytes_per_cell: the memory the sensitivities take, 4 bytes per
//     cell per stored parameter plus 12 per cell.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/phases.hpp"
#include "global/para_non.hpp"
#include "platform/stop.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The program's services with clocks around the phases measured.
class TimedServices : public vld::ProductionServices {
public:
    double form = 0.0, rhs = 0.0, flow_solve = 0.0, sens_solve = 0.0;
    std::int64_t forms = 0, rhs_builds = 0, flow_inner = 0, sens_inner = 0;

    void GWF1LPF1FM(vld::Simulation& s) override {
        const auto t = Clock::now();
        ProductionServices::GWF1LPF1FM(s);
        form += seconds_since(t);
        ++forms;
    }
    void SEN1BAS6FM(vld::Simulation& s) override {
        started_ = Clock::now();
        ProductionServices::SEN1BAS6FM(s);
    }
    // The last term routine of a parameter of these types.
    void SEN1RCH6FM(vld::Simulation& s) override {
        ProductionServices::SEN1RCH6FM(s);
        end_rhs();
    }
    void SEN1LPF1UN(vld::Simulation& s) override {
        ProductionServices::SEN1LPF1UN(s);
        if (s.drv.SENPTYP == "Q   ") end_rhs();
    }
    // The inner iterations of a call are the history entries it writes
    // (the history restarts with each solution, and ends at its last entry).
    void solver_solve(vld::Simulation& s, int slot, const vld::SolveRequest& r) override {
        vld::Pcg2& p = s.pcg;
        const std::int64_t start = s.ITERNUM == 1 ? 0 : p.PCGITOT;
        std::int32_t* first = s.IX.ptr(p.PCGFIRST);
        std::fill(first + start, first + p.history_length, -1);
        const auto t = Clock::now();
        ProductionServices::solver_solve(s, slot, r);
        const double dt = seconds_since(t);
        std::int64_t inner = 0;
        for (std::int64_t e = start; e < p.history_length && first[e] >= 0; ++e) ++inner;
        if (r.solve_kind == vld::SOLVE_SENSITIVITIES) {
            sens_solve += dt;
            sens_inner += inner;
        } else {
            flow_solve += dt;
            flow_inner += inner;
        }
    }

private:
    void end_rhs() {
        rhs += seconds_since(started_);
        ++rhs_builds;
    }
    Clock::time_point started_;
};

void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

// The model's files in DIR for a grid of N x N cells in two layers.
void write_model(const std::filesystem::path& dir, int n) {
    const std::string N = std::to_string(n), mid = std::to_string(n / 2);
    write(dir / "b.nam", "LIST 10 b.lst\nBAS6 11 b.bas\nDIS 12 b.dis\nLPF 13 b.lpf\nPCG 14 b.pcg\nWEL 15 b.wel\n"
                         "RCH 16 b.rch\nSEN 17 b.sen\n");
    write(dir / "b.dis", "2 " + N + " " + N + " 1 4 2\n0 0\nCONSTANT 50.0\nCONSTANT 50.0\nCONSTANT 20.0\nCONSTANT 0.0\n"
                         "CONSTANT -20.0\n1.0 1 1.0 SS\n");
    std::string ibound = "FREE\nINTERNAL 1 (FREE) 0\n";
    for (int i = 0; i < n; ++i) {
        ibound += "-1";
        for (int j = 1; j < n; ++j) ibound += " 1";
        ibound += "\n";
    }
    write(dir / "b.bas", ibound + "CONSTANT 1\n-999.0\nCONSTANT 15.0\nCONSTANT 15.0\n");
    write(dir / "b.lpf", "0 -1.0E30 0\n1 0\n0 0\n1.0 1.0\n0 0\n0 0\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 10.0\n"
                         "CONSTANT 1.0\n");
    write(dir / "b.pcg", "50 200 1\n1.0E-2 10.0 1.0 2 999 2 1.0\n");
    write(dir / "b.wel", "PARAMETER 1 1\n1 0\nQ_W Q -2000.0 1\n2 " + mid + " " + mid + " 1.0\n0 1\nQ_W\n");
    write(dir / "b.rch", "PARAMETER 1\n1 0\nR_A RCH 0.0005 1\nNONE ALL\n1\nR_A\n");
    write(dir / "b.sen", "2 0 0 2\n0 0 0 0\nQ_W 1 0 -2000.0 -1.0E10 1.0E10 1.0\nR_A 1 0 0.0005 -1.0E10 1.0E10 1.0\n");
}

// Runs the simulation of the name file b.nam in the current directory
// through SVC, then AFTER(sim) before the simulation ends.
template <class Services, class After>
void run_simulation(Services& svc, benchmark::State& state, After after) {
    vld::Run run;
    std::FILE* screen = std::tmpfile();
    run.io.set_console(screen, nullptr);
    run.NAMEFILE = "b.nam";
    vld::Simulation sim(run);
    try {
        vld::PLL1OP(run, run.IUERRF, sim.IFAIL);
        run.io.open(run.IUNAMF, "b.nam", vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
        vld::simulate(sim, svc);
    } catch (const vld::StopRun& e) {
        state.SkipWithError(("the run stopped: " + e.message).c_str());
    }
    after(sim);
    run.io.close_all();
    std::fclose(screen);
}

void BM_SensitivitySolves(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    char tmpl[] = "/tmp/veldran-bench-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    write_model(dir, n);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    TimedServices svc;
    double bytes_per_cell = 0.0;
    std::int64_t cells = 0;
    for (auto _ : state) {
        svc = TimedServices{};
        run_simulation(svc, state, [&](vld::Simulation& sim) {
            cells = sim.NUMCELL;
            bytes_per_cell = (4.0 * static_cast<double>(sim.drv.LENXHS) + 12.0 * static_cast<double>(cells)) /
                             static_cast<double>(cells);
        });
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);

    const double c = static_cast<double>(cells);
    const double form = svc.forms > 0 ? svc.form / static_cast<double>(svc.forms) / c * 1e9 : 0.0;
    const double rhs = svc.rhs_builds > 0 ? svc.rhs / static_cast<double>(svc.rhs_builds) / c * 1e9 : 0.0;
    const double flow = svc.flow_inner > 0 ? svc.flow_solve / static_cast<double>(svc.flow_inner) * 1e9 : 0.0;
    const double sens = svc.sens_inner > 0 ? svc.sens_solve / static_cast<double>(svc.sens_inner) * 1e9 : 0.0;
    state.counters["cells"] = c;
    state.counters["form_ns_per_cell"] = form;
    state.counters["rhs_ns_per_cell"] = rhs;
    state.counters["rhs_over_form"] = form > 0.0 ? rhs / form : 0.0;
    state.counters["flow_ns_per_inner"] = flow;
    state.counters["sens_ns_per_inner"] = sens;
    state.counters["sens_over_flow"] = flow > 0.0 ? sens / flow : 0.0;
    state.counters["flow_inner"] = static_cast<double>(svc.flow_inner);
    state.counters["sens_inner"] = static_cast<double>(svc.sens_inner);
    state.counters["sens_bytes_per_cell"] = bytes_per_cell;
}
// 2 x 224 x 224 = 100352 and 2 x 707 x 707 = 999698 cells.
BENCHMARK(BM_SensitivitySolves)->Arg(224)->Arg(707)->Iterations(1)->Unit(benchmark::kSecond);

// Rotated anisotropy: three confined layers under hydrogeologic-unit flow
// with an angle per layer, steady, specified heads along the first column,
// a well and recharge; the "HK  " parameter of the middle unit is solved.
// Reported: vdfm_ns_per_cell, one sensitivity iteration's SEN1HUF2VDFM per
// cell; sp_ns_per_cell, the forward property pass GWF1HUF2SP (with its
// tensor and nine-point coefficients) per cell; vdfm_over_sp, their ratio
// (at most 3); extra_bytes_per_cell, the memory of the perturbed tensor (12).
class LvdaTimedServices : public vld::ProductionServices {
public:
    double sp = 0.0, vdfm = 0.0;
    std::int64_t passes = 0, calls = 0;
    void GWF1HUF2SP(vld::Simulation& s) override {
        const auto t = Clock::now();
        ProductionServices::GWF1HUF2SP(s);
        sp += seconds_since(t);
        ++passes;
    }
    void SEN1HUF2VDFM(vld::Simulation& s) override {
        const auto t = Clock::now();
        ProductionServices::SEN1HUF2VDFM(s);
        vdfm += seconds_since(t);
        ++calls;
    }
};

void write_lvda_model(const std::filesystem::path& dir, int n) {
    const std::string N = std::to_string(n), mid = std::to_string(n / 2);
    write(dir / "b.nam", "LIST 10 b.lst\nBAS6 11 b.bas\nDIS 12 b.dis\nHUF2 13 b.huf\nLVDA 14 b.lvda\nPCG 15 b.pcg\n"
                         "WEL 16 b.wel\nRCH 17 b.rch\nSEN 18 b.sen\n");
    write(dir / "b.dis", "3 " + N + " " + N + " 1 4 2\n0 0 0\nCONSTANT 50.0\nCONSTANT 50.0\nCONSTANT 30.0\n"
                         "CONSTANT 20.0\nCONSTANT 10.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n");
    std::string ibound = "FREE\nINTERNAL 1 (FREE) 0\n";
    for (int i = 0; i < n; ++i) {
        ibound += "-1";
        for (int j = 1; j < n; ++j) ibound += " 1";
        ibound += "\n";
    }
    write(dir / "b.bas", ibound + "CONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 25.0\nCONSTANT 25.0\nCONSTANT 25.0\n");
    write(dir / "b.huf", "0 -1.0E30 3 4 0 0\n0 0 0\n0 0 0\nU1\nCONSTANT 30.0\nCONSTANT 10.0\nU2\nCONSTANT 20.0\n"
                         "CONSTANT 10.0\nU3\nCONSTANT 10.0\nCONSTANT 10.0\nU1 0.5 0\nU2 0.5 0\nU3 0.5 0\n"
                         "K1 HK 10.0 1\nU1 NONE ALL\nK2 HK 5.0 1\nU2 NONE ALL\nK3 HK 2.0 1\nU3 NONE ALL\n"
                         "V VK 1.0 3\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\n");
    write(dir / "b.lvda", "3\nA1 LVDA 30.0 1\n1 NONE ALL\nA2 LVDA -15.0 1\n2 NONE ALL\nA3 LVDA 60.0 1\n3 NONE ALL\n");
    write(dir / "b.pcg", "100 200 1\n1.0E-3 10.0 1.0 2 999 2 1.0\n");
    write(dir / "b.wel", "1 0\n1\n3 " + mid + " " + mid + " -2000.0\n");
    write(dir / "b.rch", "1 0\n1\nCONSTANT 0.0005\n");
    write(dir / "b.sen", "1 0 0 1\n0 0 0 0\nK2 1 0 5.0 -1.0E10 1.0E10 1.0\n");
}

void BM_LvdaSensitivityIteration(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    char tmpl[] = "/tmp/veldran-bench-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    write_lvda_model(dir, n);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    LvdaTimedServices svc;
    std::int64_t cells = 0;
    for (auto _ : state) {
        svc = LvdaTimedServices{};
        run_simulation(svc, state, [&](vld::Simulation& sim) { cells = sim.NUMCELL; });
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    const double c = static_cast<double>(cells);
    const double sp = svc.passes > 0 ? svc.sp / static_cast<double>(svc.passes) / c * 1e9 : 0.0;
    const double vdfm = svc.calls > 0 ? svc.vdfm / static_cast<double>(svc.calls) / c * 1e9 : 0.0;
    state.counters["cells"] = c;
    state.counters["sp_ns_per_cell"] = sp;
    state.counters["vdfm_ns_per_cell"] = vdfm;
    state.counters["vdfm_over_sp"] = sp > 0.0 ? vdfm / sp : 0.0;
    state.counters["vdfm_calls"] = static_cast<double>(svc.calls);
    state.counters["extra_bytes_per_cell"] = 12.0;
}
// 3 x 183 x 183 = 100467 cells.
BENCHMARK(BM_LvdaSensitivityIteration)->Arg(183)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
