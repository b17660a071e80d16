// Simulations with soil cells, written as input files in a scratch
// directory and run in-process through the driver with the routines of this
// build, so that a test reads the heads, the soil data and the budget table
// the run leaves behind as well as the files it writes.
//
// The model is a grid of NCOL columns of one row, NLAY layers of thickness
// DZ from TOP down, cells of DX by 1, with block-centred flow, optional
// recharge to layer 1, the Richards-equation package, output control and
// the conjugate-gradient solver.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "driver/phases.hpp"
#include "driver/vldn.hpp"
#include "global/para_non.hpp"
#include "platform/stop.hpp"
#include "support/budget_file.hpp"
#include "support/sandbox.hpp"
#include "support/screen.hpp"

namespace reftest {

struct StressPeriod {
    double perlen = 1.0;
    int nstp = 1;
    double tsmult = 1.0;
    bool steady = false;
    double recharge = 0.0;  // to layer 1, length per time
};

struct ColumnModel {
    int NLAY = 10, NCOL = 1;
    double TOP = 10.0, DZ = 1.0, DX = 1.0;
    int LAYCON = 0;                 // block-centred layer code of every layer
    double KS = 1.0;                // saturated conductivity: leakance KS/DZ, BCFHY KS
    double SS = 1e-5;               // primary storage coefficient
    double SY = 0.2;                // secondary storage coefficient (types 2 and 3)
    std::function<int(int J, int K)> ibound = [](int, int) { return 1; };
    std::function<double(int J, int K)> start = [](int, int) { return 0.0; };
    std::vector<StressPeriod> periods{StressPeriod{}};
    std::string ref;                // the whole REF file
    int IUSAT = 0;                  // the saturation unit the REF file names (for the name file's reader)
    std::string oc = "HEAD SAVE UNIT 50\n";  // output control; SAVE HEAD/BUDGET where a test asks
    double hclose = 1e-6, rclose = 1e-7;
    int mxiter = 200;
    int bcfcb = 51;                 // BCF6 cell-by-cell unit
    std::string time_units = "4", length_units = "2";
    std::string name_file = "m.nam";
    bool with_bcf = true;           // false: the name file lists no flow package
    bool with_ref = true;           // false: the name file lists no Richards-equation package
    std::string extra_entries;      // further lines of the name file
    std::vector<std::pair<std::string, std::string>> extra_files;  // (name, content) of their files

    double bottom_of(int K) const { return TOP - DZ * K; }
    double centre_of(int K) const { return TOP - DZ * (K - 0.5); }

    void write(vtest::Sandbox& box) const {
        const bool recharge = [&] {
            for (const auto& p : periods)
                if (p.recharge != 0.0) return true;
            return false;
        }();
        std::ostringstream nam;
        nam << "LIST 10 m.lst\nBAS6 1 m.bas\nDIS 2 m.dis\n" << (with_bcf ? "BCF6 11 m.bcf\n" : "")
            << (with_ref ? "REF 24 m.ref\n" : "")
            << "OC 22 m.oc\nPCG 19 m.pcg\nDATA(BINARY) 50 m.hds REPLACE\nDATA(BINARY) 51 m.cbc REPLACE\n";
        if (recharge) nam << "RCH 18 m.rch\n";
        nam << extra_entries;
        for (const auto& [file, text] : extra_files) box.write(file, text);
        box.write(name_file, nam.str());

        std::ostringstream dis;
        dis.precision(10);
        dis << NLAY << " 1 " << NCOL << " " << periods.size() << " " << time_units << " " << length_units << "\n";
        for (int K = 1; K <= NLAY; ++K) dis << "0 ";
        dis << "\nCONSTANT " << DX << "\nCONSTANT 1.0\nCONSTANT " << TOP << "\n";
        for (int K = 1; K <= NLAY; ++K) dis << "CONSTANT " << bottom_of(K) << "\n";
        for (const auto& p : periods)
            dis << p.perlen << " " << p.nstp << " " << p.tsmult << (p.steady ? " SS\n" : " TR\n");
        box.write("m.dis", dis.str());

        std::ostringstream bas;
        bas.precision(12);
        bas << "FREE\n";
        for (int K = 1; K <= NLAY; ++K) {
            bas << "INTERNAL 1 (FREE) 0\n";
            for (int J = 1; J <= NCOL; ++J) bas << ibound(J, K) << " ";
            bas << "\n";
        }
        bas << "-999.0\n";
        for (int K = 1; K <= NLAY; ++K) {
            bas << "INTERNAL 1.0 (FREE) 0\n";
            for (int J = 1; J <= NCOL; ++J) bas << start(J, K) << " ";
            bas << "\n";
        }
        box.write("m.bas", bas.str());

        std::ostringstream bcf;
        bcf.precision(10);
        bool transient = false;
        for (const auto& p : periods) transient = transient || !p.steady;
        const int type = LAYCON % 10;
        bcf << bcfcb << " -888.0 0 1.0 1 0\n";
        for (int K = 1; K <= NLAY; ++K) bcf << LAYCON << " ";
        bcf << "\nCONSTANT 1.0\n";
        for (int K = 1; K <= NLAY; ++K) {
            if (transient) bcf << "CONSTANT " << SS << "\n";
            if (type == 1 || type == 3) bcf << "CONSTANT " << KS << "\n";
            else bcf << "CONSTANT " << KS * DZ << "\n";
            if (K < NLAY) bcf << "CONSTANT " << KS / DZ << "\n";
            if (transient && (type == 2 || type == 3)) bcf << "CONSTANT " << SY << "\n";
        }
        box.write("m.bcf", bcf.str());

        if (recharge) {
            std::ostringstream rch;
            rch.precision(10);
            rch << "1 0\n";
            for (const auto& p : periods) rch << "1\nCONSTANT " << p.recharge << "\n";
            box.write("m.rch", rch.str());
        }
        if (with_ref) box.write("m.ref", ref);
        box.write("m.oc", oc);
        std::ostringstream pcg;
        pcg << mxiter << " 50 1\n" << hclose << " " << rclose << " 1.0 2 999 1 1.0\n";
        box.write("m.pcg", pcg.str());
    }
};

// One in-process simulation of the model: the driver's sequence with the
// routines of this build, or, with PREPARE_ONLY, its global phases and the
// preparation of the first pass alone (the state before the first stress
// period). The context stays for the test to read.
class ModelRun {
public:
    explicit ModelRun(const ColumnModel& model, bool prepare_only = false) {
        model.write(box);
        vtest::InDirectory here(box.dir());
        run_.io.set_console(screen_.file(), nullptr);
        vld::PLL1IN(run_);
        run_.IUHIGH = run_.IUNAMF;
        run_.NAMEFILE = model.name_file;
        sim_ = std::make_unique<vld::Simulation>(run_);
        try {
            vld::PLL1OP(run_, run_.IUERRF, sim_->IFAIL);
            EXPECT_TRUE(run_.io.open(run_.IUNAMF, model.name_file, vld::FileStatus::Old, vld::FileForm::Formatted,
                                     vld::FileAction::Read)
                            .ok);
            if (prepare_only) {
                vld::ProductionServices svc;
                vld::global_phases(*sim_, svc);
                sim_->drv.IPASS = 1;
                vld::prepare_pass(*sim_, svc);
            } else {
                vld::run_simulation(*sim_);
            }
        } catch (const vld::StopRun& s) {
            stopped_ = true;
            stop_message_ = s.message;
        }
        run_.io.close_all();
    }

    vld::Simulation& sim() { return *sim_; }
    bool stopped() const { return stopped_; }
    const std::string& stop_message() const { return stop_message_; }
    std::string screen() const { return screen_.text(); }
    std::string listing() const { return box.read("m.lst"); }
    std::vector<vtest::BudgetRecord> budget_records() const { return vtest::read_budget_file(box.path("m.cbc")); }
    double head(int J, int K) { return sim_->HNEW()[sim_->cell(J, 1, K)]; }
    // The rates of the budget term LABEL of the last step: {in, out}.
    std::pair<float, float> rates(std::string_view label) {
        for (int t = 1; t < sim_->NBUDTERM; ++t)
            if (sim_->BUDNAM[t] == label) return {sim_->BUDVAL[t][2], sim_->BUDVAL[t][3]};
        ADD_FAILURE() << "no budget term \"" << label << "\"";
        return {0.0f, 0.0f};
    }
    std::pair<float, float> volumes(std::string_view label) {
        for (int t = 1; t < sim_->NBUDTERM; ++t)
            if (sim_->BUDNAM[t] == label) return {sim_->BUDVAL[t][0], sim_->BUDVAL[t][1]};
        ADD_FAILURE() << "no budget term \"" << label << "\"";
        return {0.0f, 0.0f};
    }

    vtest::Sandbox box;

private:
    vtest::ScreenCapture screen_;
    vld::Run run_;
    std::unique_ptr<vld::Simulation> sim_;
    bool stopped_ = false;
    std::string stop_message_;
};

// The number of times WHAT stands in TEXT.
inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A REF file of one soil and soil types 1 in every layer.
inline std::string ref_file(const std::string& head_lines, const std::string& soil_lines, int NLAY,
                            const std::string& soil_types = "") {
    std::string s = head_lines + soil_lines;
    if (!soil_types.empty()) return s + soil_types;
    for (int K = 1; K <= NLAY; ++K) s += "CONSTANT 1\n";
    return s;
}

}  // namespace reftest
