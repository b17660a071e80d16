// A simulation run in-process through the driver on files a test writes;
// its cell-by-cell file (unit 40) is read back, so that flow observations
// can be checked against the model's own budget terms, step by step.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "context/simulation.hpp"
#include "driver/vldn.hpp"
#include "global/para_non.hpp"
#include "platform/stop.hpp"
#include "support/budget_file.hpp"
#include "support/sandbox.hpp"

namespace otest {

struct FlowDeck {
    vtest::Sandbox box;
    vld::Run run;
    std::unique_ptr<vld::Simulation> sim;
    bool stopped = false;

    // Writes name file "d.nam" (its lines given) and the files, then runs.
    void run_files(const std::string& nam, const std::vector<std::pair<std::string, std::string>>& files) {
        box.write("d.nam", nam);
        for (const auto& [name, text] : files) box.write(name, text);
        const auto old_dir = std::filesystem::current_path();
        std::filesystem::current_path(box.dir());
        run.io.set_console(std::tmpfile(), nullptr);
        sim = std::make_unique<vld::Simulation>(run);
        vld::PLL1OP(run, run.IUERRF, sim->IFAIL);
        run.NAMEFILE = "d.nam";
        EXPECT_TRUE(
            run.io.open(run.IUNAMF, "d.nam", vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read).ok);
        try {
            vld::run_simulation(*sim);
        } catch (const vld::StopRun&) {
            stopped = true;
        }
        run.io.close_all();
        std::filesystem::current_path(old_dir);
    }

    std::string listing() const { return box.read("d.lst"); }
    float obssim(int N) const { return sim->X.at(sim->obs.loc.OBSSIM + N - 1); }
    // The cell-by-cell records of LABEL in step order.
    std::vector<vtest::BudgetRecord> records(const std::string& label) const {
        std::vector<vtest::BudgetRecord> out;
        for (auto& r : vtest::read_budget_file(box.path("d.cbc")))
            if (r.label == label) out.push_back(r);
        return out;
    }
    // The sum of the record of LABEL at step s (1-based over the run): the
    // term's in - out; with factor.
    std::function<double(int)> term(const std::string& label, double factor = 1.0) const {
        const std::vector<vtest::BudgetRecord> r = records(label);
        return [r, factor](int s) {
            double sum = 0.0;
            for (float v : r.at(static_cast<std::size_t>(s - 1)).values) sum += v;
            return factor * sum;
        };
    }
    // The flow of cell (K, I, J) in the record of LABEL at step s.
    std::function<double(int)> cell_flow(const std::string& label, int K, int I, int J) const {
        const std::vector<vtest::BudgetRecord> r = records(label);
        return [r, K, I, J](int s) {
            const vtest::BudgetRecord& b = r.at(static_cast<std::size_t>(s - 1));
            return static_cast<double>(
                b.values.at(static_cast<std::size_t>(((K - 1) * b.numrow + (I - 1)) * b.numcol + (J - 1))));
        };
    }
};

// The end times of the steps of periods of PERLEN, NTSTEP, TSMULT, from the
// start of the simulation (element 0 is time 0), in double precision.
inline std::vector<double> step_ends(const std::vector<std::tuple<double, int, double>>& periods) {
    std::vector<double> t = {0.0};
    for (const auto& [perlen, n, mult] : periods) {
        double dt = mult == 1.0 ? perlen / n : perlen * (1 - mult) / (1 - std::pow(mult, n));
        const double start = t.back();
        double now = start;
        for (int s = 1; s <= n; ++s, dt *= mult) t.push_back(s == n ? start + perlen : (now += dt));
    }
    return t;
}

}  // namespace otest
