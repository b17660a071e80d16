// Small hydrogeologic-unit flow models built in-process: a grid with its
// elevations, multiplier and zone arrays, the stress-period table, the
// unit-flow (and depth-decay) file read by the package's own phases, then
// property passes, outer iterations solved directly, time steps and budgets.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "flow/test_lpf_model.hpp"
#include "global/glo1bas6.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"
#include "support/world.hpp"
#include "unitflow/gwf1huf2.hpp"

namespace huftest {

using namespace vld;
using vtest::Period;

// Runs f and expects the run to stop; returns the screen message.
template <class F>
std::string expect_stop(F&& f) {
    try {
        f();
        ADD_FAILURE() << "the run did not stop";
    } catch (const StopRun& s) {
        return s.message;
    }
    return {};
}

// One value per cell of a plane, written as an INTERNAL array in free form.
inline std::string internal_array(const std::vector<float>& values, int NUMCOL) {
    std::string s = "INTERNAL 1.0 (FREE) -1\n";
    char buf[32];
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(values[k]));
        s += buf;
        s += (static_cast<int>(k + 1) % NUMCOL == 0) ? "\n" : " ";
    }
    return s;
}
// Items 2 and 3: the layer types and wetting flags, one line each.
inline std::string layer_flags(const std::vector<int>& LTHUF, const std::vector<int>& LAYWT) {
    std::string s;
    for (int v : LTHUF) s += std::to_string(v) + " ";
    s += "\n";
    for (int v : LAYWT) s += std::to_string(v) + " ";
    return s + "\n";
}
inline std::string layer_flags(int NUMLAY) {
    return layer_flags(std::vector<int>(NUMLAY, 0), std::vector<int>(NUMLAY, 0));
}
inline std::string constant_array(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "CONSTANT %.9g\n", static_cast<double>(v));
    return buf;
}

class HufModel {
public:
    static constexpr int out_unit = 10, IN = 11, INKDEP = 12, INLVDA = 13;

    // A grid of COLUMNS x ROWS cells and one layer between each pair of the
    // elevations given (from the top down), flat unless a test changes
    // them; cells 1 x 1; every cell active; one steady period by default.
    HufModel(int columns, int rows, const std::vector<float>& elevations, std::vector<Period> periods = {Period{}})
        : sim(run) {
        vtest::open_listing(sim, out_unit, box.path("listing.txt"));
        const int layers = static_cast<int>(elevations.size()) - 1;
        sim.NUMCOL = columns;
        sim.NUMROW = rows;
        sim.NUMLAY = layers;
        sim.NUMCELL = columns * rows * layers;
        for (int k = 1; k <= layers; ++k) sim.BOTIDX[k] = k;
        sim.NBOTELEV = layers;
        vtest::set_periods(sim, periods);
        sim.PERNUM = 1;
        sim.STEPNUM = 1;
        sim.DELT = 1.0f;
        reserve_grid_arrays(sim);
        elevations_ = elevations;
    }
    ~HufModel() { run.io.close_all(); }

    // Multiplier and zone arrays (one plane each) with their names, before
    // read(); then the grid arrays are allocated.
    std::vector<std::pair<std::string, std::vector<float>>> multipliers;
    std::vector<std::pair<std::string, std::vector<int>>> zones;

    // Allocates the grid arrays (once) with the elevations, unit cell sizes,
    // every cell active.
    void allocate_grid() {
        if (sim.GX.allocated()) return;
        const std::int64_t nrc = plane();
        sim.MULTCOUNT = static_cast<int>(multipliers.size());
        sim.ZONECOUNT = static_cast<int>(zones.size());
        sim.NMULTARR = std::max(1, sim.MULTCOUNT);
        sim.NZONEARR = std::max(1, sim.ZONECOUNT);
        sim.loc.MULTARR = sim.GX.reserve(nrc * sim.NMULTARR);
        sim.loc.ZONEARR = sim.IG.reserve(nrc * sim.NZONEARR);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());
        for (int j = 0; j < sim.NUMCOL; ++j) sim.DELR()[j] = 1.0f;
        for (int i = 0; i < sim.NUMROW; ++i) sim.DELC()[i] = 1.0f;
        for (int s = 0; s <= sim.NBOTELEV; ++s)
            for (std::int64_t c = 0; c < nrc; ++c)
                sim.BOTELEV()[s * nrc + c] = elevations_[static_cast<std::size_t>(s)];
        for (int c = 0; c < sim.NUMCELL; ++c) sim.IBOUND()[c] = 1;
        for (std::size_t m = 0; m < multipliers.size(); ++m) {
            sim.MULTNAME[static_cast<std::ptrdiff_t>(m + 1)] = multipliers[m].first;
            for (std::int64_t c = 0; c < nrc; ++c) sim.MULTARR()[m * nrc + c] = multipliers[m].second[c];
        }
        for (std::size_t z = 0; z < zones.size(); ++z) {
            sim.ZONENAME[static_cast<std::ptrdiff_t>(z + 1)] = zones[z].first;
            for (std::int64_t c = 0; c < nrc; ++c) sim.ZONEARR()[z * nrc + c] = zones[z].second[c];
        }
    }

    // The allocate and global read phases on the text of a unit-flow file
    // (and of a depth-decay and an anisotropy-direction file when given).
    void read(const std::string& huf, const std::string& kdep = "", const std::string& lvda = "") {
        allocate_grid();
        open_input("model.huf", huf, IN);
        sim.TYPEUNIT[slot::HUF2] = IN;
        if (!kdep.empty()) {
            open_input("model.kdep", kdep, INKDEP);
            sim.TYPEUNIT[slot::KDEP] = INKDEP;
        }
        if (!lvda.empty()) {
            open_input("model.lvda", lvda, INLVDA);
            sim.TYPEUNIT[slot::LVDA] = INLVDA;
        }
        GWF1HUF2ALG(sim);
        GWF1HUF2LVDA1ALG(sim);
        GWF1HUF2KDEP1ALG(sim);
        sim.X.allocate(sim.X.used());
        sim.IX.allocate(sim.IX.used());
        GWF1HUF2RPGD(sim);
        if (!lvda.empty()) GWF1HUF2LVDA1RPGD(sim);
        if (!kdep.empty()) GWF1HUF2KDEP1RPGD(sim);
    }
    void open_input(const std::string& name, const std::string& text, int unit) {
        box.write(name, text);
        ASSERT_TRUE(run.io.open(unit, box.path(name), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    }

    // An output file on UNIT, binary or formatted, before read().
    void open_output(int unit, const std::string& name, bool binary = true) {
        ASSERT_TRUE(run.io
                        .open(unit, box.path(name), FileStatus::Replace,
                              binary ? FileForm::Binary : FileForm::Formatted, FileAction::Write)
                        .ok);
    }

    // --- cells ------------------------------------------------------------------
    std::int64_t plane() const { return std::int64_t{sim.NUMCOL} * sim.NUMROW; }
    std::int64_t at(int J, int I, int K) const { return sim.cell(J, I, K); }
    double& head(int J, int I, int K) { return sim.HNEW()[at(J, I, K)]; }
    std::int32_t& IBOUND(int J, int I, int K) { return sim.IBOUND()[at(J, I, K)]; }
    float& top(int J, int I, int K) { return slice(J, I, sim.BOTIDX[K] - 1); }
    float& bot(int J, int I, int K) { return slice(J, I, sim.BOTIDX[K]); }
    float& slice(int J, int I, int S) {
        return sim.BOTELEV()[S * plane() + std::int64_t{I - 1} * sim.NUMCOL + (J - 1)];
    }
    float x(std::int32_t loc, int J, int I, int K) { return sim.X.ptr(loc)[at(J, I, K)]; }
    float hk(int J, int I, int K) { return x(sim.huf.HK, J, I, K); }
    float hkcol(int J, int I, int K) { return x(sim.huf.HKCOL, J, I, K); }
    float vka(int J, int I, int K) { return x(sim.huf.VKA, J, I, K); }
    float stoprim(int J, int I, int K) { return x(sim.huf.STOPRIM, J, I, K); }
    float unit_plane(int J, int I, int u) {
        return sim.X.ptr(sim.huf.UNITHEAD)[(u - 1) * plane() + (I - 1) * sim.NUMCOL + (J - 1)];
    }
    float cr(int J, int I, int K) { return sim.CR()[at(J, I, K)]; }
    float cc(int J, int I, int K) { return sim.CC()[at(J, I, K)]; }
    float cv(int J, int I, int K) { return sim.CV()[at(J, I, K)]; }

    void all_heads(double h) {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.HNEW()[c] = h;
    }

    // --- running --------------------------------------------------------------------
    void property_pass() { GWF1HUF2SP(sim); }

    // A stress of the test added after each formulation (wells, recharge).
    std::function<void()> stresses;
    // Called after each outer iteration with its number.
    std::function<void(int)> after_iteration;

    // The direct solve of one outer iteration (returns the largest head change).
    std::function<double(Simulation&)> solver = lpftest::solve;

    // Outer iterations of one time step, each solved directly; returns the
    // iterations used (max + 1 without convergence).
    int iterate(int max_iterations = 100, double hclose = 1e-7) {
        for (int it = 1; it <= max_iterations; ++it) {
            sim.ITERNUM = it;
            for (int c = 0; c < sim.NUMCELL; ++c) sim.HEADCOEF()[c] = sim.RIGHTSIDE()[c] = 0.0f;
            GWF1HUF2FM(sim);
            if (stresses) stresses();
            const double change = solver(sim);
            if (after_iteration) after_iteration(it);
            if (change < hclose) return it;
        }
        return max_iterations + 1;
    }

    void budget() {
        sim.NBUDTERM = 1;
        SGWF1HUF2S(sim);
        SGWF1HUF2F(sim);
        for (int d = 1; d <= 3; ++d) SGWF1HUF2B(sim, d);
    }
    // Rates in and out of the budget terms so far, and the discrepancy in
    // percent (the stress of the test, with rate in and out, counted too).
    double discrepancy(double extra_in = 0.0, double extra_out = 0.0) const {
        double in = extra_in, out = extra_out;
        for (int t = 1; t < sim.NBUDTERM; ++t) {
            in += sim.BUDVAL[t][2];
            out += sim.BUDVAL[t][3];
        }
        return 100.0 * (in - out) / ((in + out) / 2.0);
    }

    // Every period and step: clock, start-of-step heads, advance phase,
    // outer iterations, budget; on_step after each step.
    std::function<void()> on_step;
    void run_periods() {
        int ISTEPALL = 0;
        sim.TSIM = 0.0f;
        for (int p = 1; p <= sim.NPER; ++p) {
            sim.PERNUM = p;
            sim.DELT = sim.PERLEN[p] / static_cast<float>(sim.NTSTEP[p]);
            sim.TPER = 0.0f;
            for (int k = 1; k <= sim.NTSTEP[p]; ++k) {
                sim.STEPNUM = k;
                GWF1BAS6AD(sim.DELT, sim.TSMULT[p], sim.TSIM, sim.TPER, sim.HNEW(), sim.HPREV(), k, sim.NUMCOL,
                           sim.NUMROW, sim.NUMLAY, ISTEPALL);
                GWF1HUF2AD(sim);
                ASSERT_LE(iterate(), 100) << "period " << p << " step " << k;
                budget();
                if (on_step) on_step();
            }
        }
    }

    std::string listing() {
        run.io.flush_all();
        return box.read("listing.txt");
    }

    vtest::Sandbox box;
    Run run;
    Simulation sim;

private:
    std::vector<float> elevations_;
};

// Lines of TEXT that contain PART, in order.
inline std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace huftest
