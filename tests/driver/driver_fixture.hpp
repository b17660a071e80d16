// In-process runs of the driver's phase sequence against the recording
// services, in a scratch directory (the error file lives in the working
// directory).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/phases.hpp"
#include "driver/recording_services.hpp"
#include "global/para_non.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"

namespace vtest {

namespace slot = vld::slot;

// Trace A followed by trace B.
inline std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The model a scenario runs: the name-file types present (slot -> unit) and
// the stress-period table. The listing and global file is unit 11.
struct Model {
    std::map<int, int> units{{slot::PCG, 20}};
    std::vector<float> perlen{1.0f};
    std::vector<int> ntstep{2};
    std::vector<float> tsmult{1.0f};
    std::vector<int> ssflag{1};
    int numcol = 4;
    // Heads that are not all zero give the flow solution something to solve.
    double first_head = 1.0;
};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(box.dir());
        screen_ = std::tmpfile();
        run.io.set_console(screen_, nullptr);
        box.write("test.nam", "LIST 11 test.lst\n");
        run.NAMEFILE = "test.nam";
        start_over();
    }
    // A fresh simulation of a fresh model with fresh services, after closing
    // every unit of the previous one (SetUp starts the first).
    void start_over() {
        run.io.close_all();
        run.IBATCH = 0;
        run.failed_step = run.failed_period = 0;
        sim = std::make_unique<vld::Simulation>(run);
        vld::PLL1OP(run, run.IUERRF, sim->IFAIL);
        svc = RecordingServices{};
        model = Model{};
        stop_message.clear();
        svc.on("GLO1BAS6DF", [this](vld::Simulation& s) { define(s); });
        svc.on("GLO1BAS6AL", [this](vld::Simulation& s) { reserve_grid(s); });
        svc.on("GLO1BAS6RP", [this](vld::Simulation& s) { s.HNEW()[0] = model.first_head; });
    }
    void TearDown() override {
        run.io.close_all();
        std::filesystem::current_path(old_cwd_);
        std::fclose(screen_);
    }

    // Runs the simulation; returns 0 when it ended normally, else the exit
    // status of the stop.
    int simulate() {
        try {
            vld::simulate(*sim, svc);
        } catch (const vld::StopRun& stop) {
            stop_message = stop.message;
            return stop.status;
        }
        return 0;
    }

    std::string listing() {
        run.io.flush_all();
        return box.read("test.lst");
    }
    std::string screen() {
        std::fflush(screen_);
        std::string out;
        std::rewind(screen_);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, screen_)) > 0) out.append(buf, n);
        return out;
    }
    int occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    // The process flags and counts of a run with observations, sensitivities
    // and estimation (PROCMODE 1): two head observations, one parameter of
    // type "HK  " in layer-property flow, PESMAXIT iterations.
    void with_estimation(int pesmaxit) {
        model.units[slot::HOB] = 30;
        model.units[slot::LPF] = 31;
        model.units[slot::OBS] = 32;
        model.units[slot::SEN] = 33;
        model.units[slot::PES] = 34;
        svc.on("OBS1BAS6DF", [](vld::Simulation& s) { s.OBSFLG = 1; });
        svc.on("SEN1BAS6DF", [](vld::Simulation& s) { s.SENFLG = 1; });
        svc.on("PES1BAS6DF", [pesmaxit](vld::Simulation& s) {
            s.PESFLG = 1;
            s.PESMAXIT = pesmaxit;
        });
        svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = 1; });
        with_sensitivity_arrays();
        svc.on("OBS1BAS6AC", [](vld::Simulation& s) {
            s.drv.ND = 2;
            s.drv.NH = 2;
        });
        svc.on("SEN1BAS6RP", [](vld::Simulation& s) { s.drv.NPE = 1; });
        svc.on("SEN1BAS6CC", [](vld::Simulation& s) {
            s.drv.SENPIDX = 1;
            s.drv.SENPTYP = "HK  ";
        });
        // The parameter's derivative terms give the sensitivity equation a
        // right-hand side.
        svc.on("SEN1LPF1FM", [](vld::Simulation& s) { s.RIGHTSIDE()[0] = 1.0f; });
    }
    // The sensitivity process reserves HSENS in Z.
    void with_sensitivity_arrays() {
        svc.on("SEN1BAS6AL", [](vld::Simulation& s) { s.drv.HSENS = static_cast<int>(s.Z.reserve(s.NUMCELL)); });
    }
    // The trace without the calls of the time steps and without those of the
    // flow packages (basic package, layer-property flow): what the processes
    // do pass by pass.
    std::vector<std::string> pass_trace() const {
        static const char* const step_routines[] = {
            "PCG2AP",     "PES1BAS6WB", "OBS1BAS6HFM", "OBS1BAS6SS", "SEN1BAS6FM", "SEN1LPF1FM",
            "SEN1LPF1UN", "SEN1BAS6CS", "OBS1BAS6HDR", "SEN1BAS6TM", "SEN1LPF1SV", "GLO1BAS6CK",
            "SEN1BAS6CP", "LMT6",       "GWF1BAS6",    "GWF1LPF1",   "SGWF1LPF1",  "parameter_name"};
        std::vector<std::string> out;
        for (const auto& t : svc.trace) {
            bool step = false;
            for (const char* r : step_routines) step = step || t.rfind(r, 0) == 0;
            if (!step) out.push_back(t);
        }
        return out;
    }

    Sandbox box;
    vld::Run run;
    std::unique_ptr<vld::Simulation> sim;
    RecordingServices svc;
    Model model;
    std::string stop_message;

private:
    void define(vld::Simulation& s) {
        ASSERT_TRUE(s.io.open(11, "test.lst", vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
        s.IULIST = s.IUGLOB = 11;
        for (const auto& [type_slot, unit] : model.units) s.TYPEUNIT[type_slot] = unit;
        s.NUMCOL = model.numcol;
        s.NUMROW = 1;
        s.NUMLAY = 1;
        s.NUMCELL = model.numcol;
        s.NPER = static_cast<int>(model.ntstep.size());
        for (int k = 1; k <= s.NPER; ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            s.PERLEN[k] = model.perlen[i];
            s.NTSTEP[k] = model.ntstep[i];
            s.TSMULT[k] = model.tsmult[i];
            s.SSFLAG[k] = model.ssflag[i];
        }
    }
    void reserve_grid(vld::Simulation& s) {
        s.loc.RIGHTSIDE = static_cast<int>(s.GX.reserve(s.NUMCELL));
        s.loc.HEADCOEF = static_cast<int>(s.GX.reserve(s.NUMCELL));
        s.loc.HNEW = static_cast<int>(s.GZ.reserve(s.NUMCELL));
        s.loc.IBOUND = static_cast<int>(s.IG.reserve(s.NUMCELL));
    }

    std::filesystem::path old_cwd_;
    std::FILE* screen_ = nullptr;
};

}  // namespace vtest
