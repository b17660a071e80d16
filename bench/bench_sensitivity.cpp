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
//
// The layer-property derivatives on the flow benchmarks' grid (n x n x 3,
// layer 2 confined): the terms of an "HK  " parameter covering layer 2 of
// about 10^6 cells (SEN1LPF1FM) per cell of the layer, against that layer's
// conductance build (SGWF1LPF1HHARM with SGWF1LPF1VCOND) per cell in the same
// run; fm_over_cond is their ratio (at most 3). Variants: a cluster whose
// zone covers no cell of the layer (one factor test per face), and 100 and
// 1000 active barriers in the layer, whose cost grows linearly in their
// number (every face with a derivative scans them).
//
// Hydrogeologic-unit derivatives: three layers of n x n cells (about 10^5
// cells), the top one convertible, ten units of 9 m, steady, and an "HK  "
// parameter on unit 1: one sensitivity iteration's unit terms (SEN1HUF2FM
// with SEN1HUF2UN) per cell against one outer iteration's GWF1HUF2FM, whose
// property pass maps every unit onto the layers again, per cell, in the same
// run; unit_over_pass is their ratio (at most 4).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/phases.hpp"
#include "flow/gwf1lpf1.hpp"
#include "global/para_non.hpp"
#include "lpf_bench_grid.hpp"
#include "platform/stop.hpp"
#include "sensitivity/sen1lpf1.hpp"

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
        if (r.pass == vld::SolvePass::Sensitivity) {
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

// The IBOUND array of a layer of N x N cells with specified heads in its
// first column.
std::string specified_first_column(int n) {
    std::string t = "INTERNAL 1 (FREE) 0\n";
    for (int i = 0; i < n; ++i) {
        t += "-1";
        for (int j = 1; j < n; ++j) t += " 1";
        t += "\n";
    }
    return t;
}

// The model's files in DIR for a grid of N x N cells in two layers.
void write_model(const std::filesystem::path& dir, int n) {
    const std::string N = std::to_string(n), mid = std::to_string(n / 2);
    write(dir / "b.nam",
          "LIST 10 b.lst\nBAS6 11 b.bas\nDIS 12 b.dis\nLPF 13 b.lpf\nPCG 14 b.pcg\nWEL 15 b.wel\n"
          "RCH 16 b.rch\nSEN 17 b.sen\n");
    write(dir / "b.dis", "2 " + N + " " + N +
                             " 1 4 2\n0 0\nCONSTANT 50.0\nCONSTANT 50.0\nCONSTANT 20.0\nCONSTANT 0.0\n"
                             "CONSTANT -20.0\n1.0 1 1.0 SS\n");
    const std::string ibound = "FREE\n" + specified_first_column(n);
    write(dir / "b.bas", ibound + "CONSTANT 1\n-999.0\nCONSTANT 15.0\nCONSTANT 15.0\n");
    write(dir / "b.lpf",
          "0 -1.0E30 0\n1 0\n0 0\n1.0 1.0\n0 0\n0 0\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 10.0\n"
          "CONSTANT 1.0\n");
    write(dir / "b.pcg", "50 200 1\n1.0E-2 10.0 1.0 2 999 2 1.0\n");
    write(dir / "b.wel", "PARAMETER 1 1\n1 0\nQ_W Q -2000.0 1\n2 " + mid + " " + mid + " 1.0\n0 1\nQ_W\n");
    write(dir / "b.rch", "PARAMETER 1\n1 0\nR_A RCH 0.0005 1\nNONE ALL\n1\nR_A\n");
    write(dir / "b.sen", "2 0 0 2\n0 0 0 0\nQ_W 1 0 -2000.0 -1.0E10 1.0E10 1.0\nR_A 1 0 0.0005 -1.0E10 1.0E10 1.0\n");
}

// Runs the simulation of name file NAME in DIR through SVC, then hands the
// simulation to AFTER before it is closed.
template <class After>
void run_simulation(benchmark::State& state, const std::filesystem::path& dir, const std::string& name,
                    vld::ProductionServices& svc, After after) {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    vld::Run run;
    std::FILE* screen = std::tmpfile();
    run.io.set_console(screen, nullptr);
    run.NAMEFILE = name;
    vld::Simulation sim(run);
    try {
        vld::PLL1OP(run, run.IUERRF, sim.IFAIL);
        run.io.open(run.IUNAMF, name, vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
        vld::simulate(sim, svc);
    } catch (const vld::StopRun& e) {
        state.SkipWithError(("the run stopped: " + e.message).c_str());
    }
    after(sim);
    run.io.close_all();
    std::fclose(screen);
    std::filesystem::current_path(old);
}

void BM_SensitivitySolves(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    char tmpl[] = "/tmp/veldran-bench-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    write_model(dir, n);
    TimedServices svc;
    double bytes_per_cell = 0.0;
    std::int64_t cells = 0;
    for (auto _ : state) {
        svc = TimedServices{};
        run_simulation(state, dir, "b.nam", svc, [&](vld::Simulation& sim) {
            cells = sim.NUMCELL;
            bytes_per_cell = (4.0 * static_cast<double>(sim.drv.LENXHS) + 12.0 * static_cast<double>(cells)) /
                             static_cast<double>(cells);
        });
    }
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
    write(dir / "b.nam",
          "LIST 10 b.lst\nBAS6 11 b.bas\nDIS 12 b.dis\nHUF2 13 b.huf\nLVDA 14 b.lvda\nPCG 15 b.pcg\n"
          "WEL 16 b.wel\nRCH 17 b.rch\nSEN 18 b.sen\n");
    write(dir / "b.dis", "3 " + N + " " + N +
                             " 1 4 2\n0 0 0\nCONSTANT 50.0\nCONSTANT 50.0\nCONSTANT 30.0\n"
                             "CONSTANT 20.0\nCONSTANT 10.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n");
    std::string ibound = "FREE\nINTERNAL 1 (FREE) 0\n";
    for (int i = 0; i < n; ++i) {
        ibound += "-1";
        for (int j = 1; j < n; ++j) ibound += " 1";
        ibound += "\n";
    }
    write(dir / "b.bas", ibound + "CONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 25.0\nCONSTANT 25.0\nCONSTANT 25.0\n");
    write(dir / "b.huf",
          "0 -1.0E30 3 4 0 0\n0 0 0\n0 0 0\nU1\nCONSTANT 30.0\nCONSTANT 10.0\nU2\nCONSTANT 20.0\n"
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
    LvdaTimedServices svc;
    std::int64_t cells = 0;
    for (auto _ : state) {
        svc = LvdaTimedServices{};
        run_simulation(state, dir, "b.nam", svc, [&](vld::Simulation& sim) { cells = sim.NUMCELL; });
    }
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

// The clocks of the unit-flow phases.
class UnitTimedServices : public vld::ProductionServices {
public:
    double pass = 0.0, sens = 0.0;
    std::int64_t passes = 0, sens_calls = 0;
    void GWF1HUF2FM(vld::Simulation& s) override {
        const auto t = Clock::now();
        ProductionServices::GWF1HUF2FM(s);
        pass += seconds_since(t);
        ++passes;
    }
    void SEN1HUF2FM(vld::Simulation& s) override {
        const auto t = Clock::now();
        ProductionServices::SEN1HUF2FM(s);
        sens += seconds_since(t);
    }
    void SEN1HUF2UN(vld::Simulation& s) override {
        const auto t = Clock::now();
        ProductionServices::SEN1HUF2UN(s);
        sens += seconds_since(t);
        ++sens_calls;
    }
};

void write_unit_model(const std::filesystem::path& dir, int n) {
    const std::string N = std::to_string(n), mid = std::to_string(n / 2);
    write(dir / "u.nam",
          "LIST 10 u.lst\nBAS6 11 u.bas\nDIS 12 u.dis\nHUF2 13 u.huf\nPCG 14 u.pcg\nWEL 15 u.wel\n"
          "SEN 16 u.sen\n");
    write(dir / "u.dis", "3 " + N + " " + N +
                             " 1 4 2\n0 0 0\nCONSTANT 50.0\nCONSTANT 50.0\nCONSTANT 100.0\n"
                             "CONSTANT 70.0\nCONSTANT 40.0\nCONSTANT 10.0\n1.0 1 1.0 SS\n");
    const std::string ibound = "FREE\n" + specified_first_column(n);
    write(dir / "u.bas", ibound + "CONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 90.0\nCONSTANT 90.0\nCONSTANT 90.0\n");
    std::string huf = "0 -1.0E30 10 3 0 0\n1 0 0\n0 0 0\n", names, hk, vk;
    for (int u = 1; u <= 10; ++u) {
        std::string U = "U";
        U += std::to_string(u);
        huf += U + "\nCONSTANT " + std::to_string(100 - 9 * (u - 1)) + ".0\nCONSTANT 9.0\n";
        names += U + " 1.0 0\n";
        if (u > 1) hk += U + " NONE ALL\n";
        vk += U + " NONE ALL\n";
    }
    write(dir / "u.huf", huf + names + "HK_S HK 10.0 1\nU1 NONE ALL\nHK_R HK 5.0 9\n" + hk + "VK_A VK 1.0 10\n" + vk);
    write(dir / "u.pcg", "50 200 1\n1.0E-2 10.0 1.0 2 999 2 1.0\n");
    write(dir / "u.wel", "1 0\n1\n3 " + mid + " " + mid + " -2000.0\n");
    write(dir / "u.sen", "1 0 0 1\n0 0 0 0\nHK_S 1 0 10.0 -1.0E10 1.0E10 1.0\n");
}

void BM_UnitDerivatives(benchmark::State& state) {
    const int n = 183;  // 3 x 183 x 183 = 100467 cells
    char tmpl[] = "/tmp/veldran-bench-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    write_unit_model(dir, n);
    UnitTimedServices svc;
    std::int64_t cells = 0;
    for (auto _ : state) {
        svc = UnitTimedServices{};
        run_simulation(state, dir, "u.nam", svc, [&](vld::Simulation& sim) { cells = sim.NUMCELL; });
    }
    std::filesystem::remove_all(dir);
    const double c = static_cast<double>(cells);
    const double pass = svc.passes > 0 ? svc.pass / static_cast<double>(svc.passes) / c * 1e9 : 0.0;
    const double sens = svc.sens_calls > 0 ? svc.sens / static_cast<double>(svc.sens_calls) / c * 1e9 : 0.0;
    state.counters["cells"] = c;
    state.counters["pass_ns_per_cell"] = pass;
    state.counters["unit_ns_per_cell"] = sens;
    state.counters["unit_over_pass"] = pass > 0.0 ? sens / pass : 0.0;
}
BENCHMARK(BM_UnitDerivatives)->Iterations(1)->Unit(benchmark::kSecond);

// Arguments: the number of active barriers in layer 2, and 1 for a cluster
// whose zone matches no cell.
void BM_LayerPropertyDerivatives(benchmark::State& state) {
    using namespace vld;
    const int n = 577;  // 3 x 577 x 577 = 998787 cells
    const int barriers = static_cast<int>(state.range(0));
    const bool no_cell = state.range(1) != 0;
    Run run;
    Simulation sim{run};
    const std::string dir = bench::benchmark_grid(sim, run, n);
    bench::benchmark_lpf(sim, n);
    const std::int64_t nrc = std::int64_t{n} * n, layer2 = nrc;
    const LpfTables T = lpf_tables(sim);
    // One cluster on layer 2: all cells, or zone 2 of a zone array of 1s.
    ParameterTables& par = sim.par;
    par.PARSPAN[1][1] = par.PARSPAN[1][2] = 1;
    par.CLUSTAB[1][1] = 2;
    par.CLUSTAB[1][3] = no_cell ? 1 : 0;
    par.CLUSTAB[1][4] = 5;
    par.CLUSTAB[1][5] = 2;
    const std::vector<std::int32_t> zones(static_cast<std::size_t>(nrc), 1);
    // Barriers across the faces to the next column, spread over the layer.
    std::vector<float> BARLIST(static_cast<std::size_t>(7 * std::max(barriers, 1)), 0.0f);
    for (int b = 0; b < barriers; ++b) {
        float* rec = &BARLIST[static_cast<std::size_t>(7 * b)];
        const int I = 1 + (b * 7) % n, J = 1 + (b * 13) % (n - 1);
        rec[0] = 2.0f;
        rec[1] = rec[3] = static_cast<float>(I);
        rec[2] = static_cast<float>(J);
        rec[4] = static_cast<float>(J + 1);
        rec[5] = 0.01f;
        rec[6] = 1.0f;
    }
    // The index of the barriers by face, built once per list as the barrier
    // package builds it.
    BarrierFaceIndex faces;
    auto t0 = Clock::now();
    index_barrier_faces(faces, BARLIST.data(), barriers, n, n, bench::kLayers);
    const double index_seconds = seconds_since(t0);
    std::vector<float> VKCBLAY(static_cast<std::size_t>(2 * nrc), 0.0f);
    for (std::int64_t c = 0; c < 2 * nrc; ++c) sim.CV()[c] = 1e-3f;
    double fm = 0.0, cond = 0.0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        for (std::int64_t c = layer2; c < layer2 + nrc; ++c) sim.CC()[c] = 30.0f;
        auto t = Clock::now();
        SGWF1LPF1HHARM(sim.CR(), sim.CC(), sim.X.ptr(sim.lpf.HK), sim.X.ptr(sim.lpf.HANI), sim.IBOUND(), sim.DELR(),
                       sim.DELC(), 2, n, n, bench::kLayers, T);
        SGWF1LPF1VCOND(sim.io, sim.CV(), sim.X.ptr(sim.lpf.HK), sim.X.ptr(sim.lpf.VKA), sim.X.ptr(sim.lpf.VKCB),
                       sim.IBOUND(), sim.BOTELEV(), sim.NBOTELEV, 2, n, n, bench::kLayers, sim.HNEW(), sim.DELR(),
                       sim.DELC(), sim.IULIST, T, nullptr);
        cond += seconds_since(t);
        t = Clock::now();
        SEN1LPF1FM(nullptr, sim.HNEW(), n, n, bench::kLayers, 1, "HK  ", sim.X.ptr(sim.lpf.HK), sim.DELR(), sim.DELC(),
                   sim.IBOUND(), 1.0f, sim.RIGHTSIDE(), sim.HPREV(), zones.data(), sim.CV(), VKCBLAY.data(), 0, 1, 1,
                   sim.BOTELEV(), sim.NBOTELEV, sim.X.ptr(sim.lpf.VKA), barriers > 0 ? 1 : 0, BARLIST.data(), barriers,
                   barriers, sim.X.ptr(sim.lpf.HANI), par, T, &faces);
        fm += seconds_since(t);
        ++rounds;
    }
    run.io.close_all();
    std::filesystem::remove_all(dir);
    const double per = static_cast<double>(rounds) * static_cast<double>(nrc);
    state.counters["layer_cells"] = static_cast<double>(nrc);
    state.counters["cond_ns_per_cell"] = cond / per * 1e9;
    state.counters["fm_ns_per_cell"] = fm / per * 1e9;
    state.counters["fm_over_cond"] = cond > 0.0 ? fm / cond : 0.0;
    state.counters["index_ms"] = index_seconds * 1e3;
}
BENCHMARK(BM_LayerPropertyDerivatives)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
