// Simulations with soil cells, written as input files in a scratch
// directory and run in-process through the driver with the routines of this
// build, so that a test reads the heads, the soil data and the budget table
// the run leaves behind as well as the files it writes.
//
// The model is a grid of NUMCOL columns of one row, NUMLAY layers of thickness
// DZ from TOP down, cells of DX by 1, with block-centred flow (or
// layer-property flow with the same properties), optional recharge to
// layer 1, the Richards-equation package, output control and the
// conjugate-gradient solver.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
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
    int ntstep = 1;
    double tsmult = 1.0;
    bool steady = false;
    double recharge = 0.0;  // to layer 1, length per time
};

struct ColumnModel {
    int NUMLAY = 10, NUMCOL = 1;
    double TOP = 10.0, DZ = 1.0, DX = 1.0;
    int BCFTYP = 0;    // block-centred layer code of every layer
    double KS = 1.0;   // saturated conductivity: leakance KS/DZ, BCFHY KS
    double SS = 1e-5;  // primary storage coefficient
    double SY = 0.2;   // secondary storage coefficient (types 2 and 3)
    std::function<int(int J, int K)> ibound = [](int, int) { return 1; };
    std::function<double(int J, int K)> start = [](int, int) { return 0.0; };
    std::vector<StressPeriod> periods{StressPeriod{}};
    std::string ref;                         // the whole REF file
    int IUSAT = 0;                           // the saturation unit the REF file names (for the name file's reader)
    std::string oc = "HEAD SAVE UNIT 50\n";  // output control; SAVE HEAD/BUDGET where a test asks
    double hclose = 1e-6, rclose = 1e-7;
    int mxiter = 200;
    int bcfcb = 51;  // BCF6 cell-by-cell unit
    std::string time_units = "4", length_units = "2";
    std::string name_file = "m.nam";
    bool with_bcf = true;       // false: the name file lists no flow package
    bool with_ref = true;       // false: the name file lists no Richards-equation package
    std::string extra_entries;  // further lines of the name file
    std::vector<std::pair<std::string, std::string>> extra_files;  // (name, content) of their files

    // The flow package: block-centred flow, or layer-property flow with the
    // same properties (every layer of a convertible block-centred type
    // convertible, the others confined), its arrays read directly or built
    // from named parameters over a zone array and multiplier arrays. The
    // parameter values and multipliers are powers of two apart, so that
    // both forms give the same arrays bit for bit.
    enum class Flow { Bcf, Lpf, LpfParameters };
    Flow flow = Flow::Bcf;
    // Layer-property flow only: vertical conductivity of each layer (KS when
    // not given).
    std::function<double(int K)> kv;

    double bottom_of(int K) const { return TOP - DZ * K; }
    double centre_of(int K) const { return TOP - DZ * (K - 0.5); }

    void write(vtest::Sandbox& box) const {
        const bool recharge = [&] {
            for (const auto& p : periods)
                if (p.recharge != 0.0) return true;
            return false;
        }();
        std::ostringstream nam;
        const bool lpf = flow != Flow::Bcf;
        nam << "LIST 10 m.lst\nBAS6 1 m.bas\nDIS 2 m.dis\n"
            << (with_bcf ? (lpf ? "LPF 11 m.lpf\n" : "BCF6 11 m.bcf\n") : "") << (with_ref ? "REF 24 m.ref\n" : "")
            << "OC 22 m.oc\nPCG 19 m.pcg\nDATA(BINARY) 50 m.hds REPLACE\nDATA(BINARY) 51 m.cbc REPLACE\n";
        if (recharge) nam << "RCH 18 m.rch\n";
        if (flow == Flow::LpfParameters) nam << "MULT 27 m.mlt\nZONE 28 m.zon\n";
        nam << extra_entries;
        for (const auto& [file, text] : extra_files) box.write(file, text);
        box.write(name_file, nam.str());

        std::ostringstream dis;
        dis.precision(10);
        dis << NUMLAY << " 1 " << NUMCOL << " " << periods.size() << " " << time_units << " " << length_units << "\n";
        for (int K = 1; K <= NUMLAY; ++K) dis << "0 ";
        dis << "\nCONSTANT " << DX << "\nCONSTANT 1.0\nCONSTANT " << TOP << "\n";
        for (int K = 1; K <= NUMLAY; ++K) dis << "CONSTANT " << bottom_of(K) << "\n";
        for (const auto& p : periods)
            dis << p.perlen << " " << p.ntstep << " " << p.tsmult << (p.steady ? " SS\n" : " TR\n");
        box.write("m.dis", dis.str());

        std::ostringstream bas;
        bas.precision(12);
        bas << "FREE\n";
        for (int K = 1; K <= NUMLAY; ++K) {
            bas << "INTERNAL 1 (FREE) 0\n";
            for (int J = 1; J <= NUMCOL; ++J) bas << ibound(J, K) << " ";
            bas << "\n";
        }
        bas << "-999.0\n";
        for (int K = 1; K <= NUMLAY; ++K) {
            bas << "INTERNAL 1.0 (FREE) 0\n";
            for (int J = 1; J <= NUMCOL; ++J) bas << start(J, K) << " ";
            bas << "\n";
        }
        box.write("m.bas", bas.str());

        std::ostringstream bcf;
        bcf.precision(10);
        bool transient = false;
        for (const auto& p : periods) transient = transient || !p.steady;
        const int type = BCFTYP % 10;
        bcf << bcfcb << " -888.0 0 1.0 1 0\n";
        for (int K = 1; K <= NUMLAY; ++K) bcf << BCFTYP << " ";
        bcf << "\nCONSTANT 1.0\n";
        for (int K = 1; K <= NUMLAY; ++K) {
            if (transient) bcf << "CONSTANT " << SS << "\n";
            if (type == 1 || type == 3)
                bcf << "CONSTANT " << KS << "\n";
            else
                bcf << "CONSTANT " << KS * DZ << "\n";
            if (K < NUMLAY) bcf << "CONSTANT " << KS / DZ << "\n";
            if (transient && (type == 2 || type == 3)) bcf << "CONSTANT " << SY << "\n";
        }
        if (lpf)
            write_lpf(box, transient);
        else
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

private:
    // A single-precision value as text that reads back to the same value.
    static std::string exact(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(static_cast<float>(v)));
        return text;
    }

    void write_lpf(vtest::Sandbox& box, bool transient) const {
        const bool convertible = BCFTYP % 10 != 0;
        const bool by_parameters = flow == Flow::LpfParameters;
        auto vertical = [&](int K) { return kv ? kv(K) : KS; };
        const double ss = SS / DZ;  // specific storage: the coefficient per thickness

        // Parameters: HK over two zones (odd and even columns), each value
        // scaled back by a multiplier; VK, one parameter for each distinct
        // value; SS and SY over every cell.
        std::ostringstream par;
        int npar = 0;
        std::string clusters_a, clusters_b;
        for (int K = 1; K <= NUMLAY; ++K) {
            clusters_a += std::to_string(K) + " HALF SIDES 1\n";
            clusters_b += std::to_string(K) + " FOUR SIDES 2\n";
        }
        if (by_parameters) {
            par << "HK_ODD HK " << exact(2.0 * static_cast<float>(KS)) << " " << NUMLAY << "\n" << clusters_a;
            par << "HK_EVEN HK " << exact(0.25 * static_cast<float>(KS)) << " " << NUMLAY << "\n" << clusters_b;
            npar = 2;
            std::map<double, std::vector<int>> by_value;
            for (int K = 1; K <= NUMLAY; ++K) by_value[vertical(K)].push_back(K);
            for (const auto& [value, layers] : by_value) {
                par << "VK_" << ++npar << " VK " << exact(2.0 * static_cast<float>(value)) << " " << layers.size()
                    << "\n";
                for (int K : layers) par << K << " HALF ALL\n";
            }
            if (transient) {
                par << "SS_ALL SS " << exact(2.0 * static_cast<float>(ss)) << " " << NUMLAY << "\n";
                for (int K = 1; K <= NUMLAY; ++K) par << K << " HALF ALL\n";
                ++npar;
                if (convertible) {
                    par << "SY_ALL SY " << exact(0.25 * static_cast<float>(SY)) << " " << NUMLAY << "\n";
                    for (int K = 1; K <= NUMLAY; ++K) par << K << " FOUR SIDES 1 2\n";
                    ++npar;
                }
            }
        }

        std::ostringstream lpf;
        lpf << bcfcb << " -888.0 " << npar << "\n";
        for (int K = 1; K <= NUMLAY; ++K) lpf << (convertible ? "1 " : "0 ");
        lpf << "\n";
        for (int K = 1; K <= NUMLAY; ++K) lpf << "0 ";
        lpf << "\n";
        for (int K = 1; K <= NUMLAY; ++K) lpf << "1.0 ";
        lpf << "\n";
        for (int K = 1; K <= NUMLAY; ++K) lpf << "0 ";
        lpf << "\n";
        for (int K = 1; K <= NUMLAY; ++K) lpf << "0 ";
        lpf << "\n" << par.str();
        auto array = [&](double value) {
            return by_parameters ? std::string("0\n") : "CONSTANT " + exact(value) + "\n";
        };
        for (int K = 1; K <= NUMLAY; ++K) {
            lpf << array(KS) << array(vertical(K));
            if (transient) lpf << array(ss);
            if (transient && convertible) lpf << array(SY);
        }
        box.write("m.lpf", lpf.str());

        if (by_parameters) {
            box.write("m.mlt", "2\nHALF\nCONSTANT 0.5\nFOUR\nCONSTANT 4.0\n");
            std::ostringstream zon;
            zon << "1\nSIDES\nINTERNAL 1 (FREE) 0\n";
            for (int J = 1; J <= NUMCOL; ++J) zon << (J % 2 == 1 ? 1 : 2) << " ";
            zon << "\n";
            box.write("m.zon", zon.str());
        }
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
            EXPECT_TRUE(run_.io
                            .open(run_.IUNAMF, model.name_file, vld::FileStatus::Old, vld::FileForm::Formatted,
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

// Van Genuchten-Mualem soil in double precision, from the model's formulas.
struct VanGenuchten {
    double alpha, n, sr;
    double m() const { return 1.0 - 1.0 / n; }
    double saturation(double hp) const {
        if (hp >= 0.0) return 1.0;
        return sr + (1.0 - sr) / std::pow(1.0 + std::pow(-alpha * hp, n), m());
    }
    double kr(double hp) const {
        if (hp >= 0.0) return 1.0;
        const double se = std::pow(1.0 + std::pow(-alpha * hp, n), -m());
        return std::sqrt(se) * std::pow(1.0 - std::pow(1.0 - std::pow(se, 1.0 / m()), m()), 2.0);
    }
};

inline const char* const kLoamySand = "1\n2.0 2.0\n0.1 0.35\n";  // ISC, alpha n, Sr porosity

// The pressure heads of steady downward flux Q through a uniform soil of
// saturated conductivity KS to a water table at the centre of the bottom
// cell of NUMLAY cells DZ thick: Darcy's law, q = K(h) (dh/dz + 1) downward,
// gives dh/dz = q/K(h) - 1, integrated from the water table upward by
// fourth-order Runge-Kutta. Element K is the pressure head at the centre of
// layer K (0 for the bottom layer).
inline std::vector<double> steady_flux_profile(const VanGenuchten& soil, double q, double KS, int NUMLAY, double DZ) {
    auto slope = [&](double h) { return q / (KS * soil.kr(h)) - 1.0; };
    std::vector<double> exact(static_cast<std::size_t>(NUMLAY) + 1, 0.0);
    double h = 0.0;
    const int sub = 1000;
    for (int K = NUMLAY - 1; K >= 1; --K) {
        const double dz = DZ / sub;
        for (int s = 0; s < sub; ++s) {
            const double k1 = slope(h), k2 = slope(h + 0.5 * dz * k1), k3 = slope(h + 0.5 * dz * k2),
                         k4 = slope(h + dz * k3);
            h += dz * (k1 + 2 * k2 + 2 * k3 + k4) / 6.0;
        }
        exact[static_cast<std::size_t>(K)] = h;
    }
    return exact;
}

// Cumulative budget discrepancy of a run, relative to the mean of the
// inflows and outflows.
inline double budget_discrepancy(ModelRun& r) {
    double in = 0.0, out = 0.0;
    for (int t = 1; t < r.sim().NBUDTERM; ++t) {
        in += r.sim().BUDVAL[t][0];
        out += r.sim().BUDVAL[t][1];
    }
    return std::fabs(in - out) / (0.5 * (in + out));
}

// The number of times WHAT stands in TEXT.
inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A REF file of one soil and soil types 1 in every layer.
inline std::string ref_file(const std::string& head_lines, const std::string& soil_lines, int NUMLAY,
                            const std::string& soil_types = "") {
    std::string s = head_lines + soil_lines;
    if (!soil_types.empty()) return s + soil_types;
    for (int K = 1; K <= NUMLAY; ++K) s += "CONSTANT 1\n";
    return s;
}

// The deck families of the physical checks.
// A column of 20 soil cells 0.5 thick over a water table at 1.0 held in the
// bottom cell, the cells above starting at 0.9 (hydrostatic equilibrium,
// asked for by the REF head lines HEAD_LINES, raises them to the head of
// the first cell from the bottom that lies below its centre: layer 18,
// centre 1.25, head 1.0); one transient period of four steps.
inline ColumnModel hydrostatic_column(const std::string& head_lines) {
    ColumnModel m;
    m.NUMLAY = 20;
    m.DZ = 0.5;
    m.ibound = [](int, int K) { return K == 20 ? -1 : 1; };
    m.start = [](int, int K) { return K >= 18 ? 1.0 : 0.9; };
    m.periods = {StressPeriod{2.0, 4, 1.0, false, 0.0}};
    m.ref = ref_file(head_lines, kLoamySand, 20);
    return m;
}

// Steady downward flux Q (recharge) through 50 cells 0.1 thick of a van
// Genuchten soil (alpha 0.5, n 2) of conductivity KS in convertible layers
// to a water table held at the centre of the bottom cell, from rest there;
// every period steady, the budget saved at the last step.
inline ColumnModel steady_flux_column(double q, double KS) {
    ColumnModel m;
    m.NUMLAY = 50;
    m.DZ = 0.1;
    m.TOP = 5.0;
    m.KS = KS;
    m.BCFTYP = 3;
    m.ibound = [](int, int K) { return K == 50 ? -1 : 1; };
    const double table = m.centre_of(50);
    m.start = [table](int, int) { return table; };
    m.periods = {StressPeriod{1.0e4, 10, 1.0, true, q}};
    m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 10\n  SAVE BUDGET\n";
    m.ref = ref_file("0\n1 400\n2 0 0\n-0.0001 -100.0\n", "1\n0.5 2.0\n0.1 0.35\n", 50);
    return m;
}

// A dry sand of the Haverkamp form (Haverkamp's test: lengths in cm, times
// in s), 40 cells of 1 cm in convertible layers, held at a pressure head of
// -20.7 cm at the top and -61.5 cm at the bottom by specified heads in
// column 1 (the soil cells); column 2 holds ordinary cells at the same
// heads, far below their bottoms. One period of 72 steps of 5 s, the budget
// printed at the last.
inline ColumnModel dry_sand_column() {
    ColumnModel m;
    m.NUMLAY = 40;
    m.NUMCOL = 2;
    m.DZ = 1.0;
    m.TOP = 40.0;
    m.BCFTYP = 3;
    m.KS = 0.00944;
    m.SS = 1e-6;
    m.SY = 0.2;
    m.hclose = 1e-4;  // the single-precision terms of heads near 40 leave changes of a few 1e-6
    m.rclose = 1e-6;
    m.time_units = "1";
    m.length_units = "3";
    m.ibound = [](int J, int K) { return J == 1 && (K == 1 || K == 40) ? -1 : 1; };
    const double top = m.TOP, dz = m.DZ;
    m.start = [top, dz](int, int K) { return top - dz * (K - 0.5) + (K == 1 ? -20.7 : -61.5); };
    m.periods = {StressPeriod{360.0, 72, 1.0, false, 0.0}};
    m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 72\n  PRINT BUDGET\n";
    std::string types;
    for (int K = 1; K <= 40; ++K) types += "INTERNAL 1 (FREE) 0\n1 0\n";
    m.ref = ref_file("0\n1 200\n2 0 0\n-1.0 -1000.0\n", "-2\n1.175e6 4.74\n1.611e6 3.96\n0.26132 0.287\n", 40, types);
    return m;
}

// What a run of the dry sand shows under either flow package: the wetting
// front has entered the column, the water the soil takes up (soil moisture
// and unsaturated storage) equals the net inflow through the specified
// heads to 1e-4, the budget discrepancy stays below 0.01 %, the soil cells
// stay active with their full thickness while the ordinary cells beside
// them dry with the dry-cell head, and the listing shows the conversion
// line DRY_CONVERSION.
inline void expect_dry_sand_results(const ColumnModel& m, ModelRun& r, const std::string& dry_conversion) {
    EXPECT_GT(r.head(1, 3) - m.centre_of(3), -55.0);
    const auto moisture = r.volumes("   SOIL MOISTURE");
    const auto unsat = r.volumes("   UNSAT STORAGE");
    const auto heads = r.volumes("   CONSTANT HEAD");
    const double taken_up = (moisture.second - moisture.first) + (unsat.second - unsat.first);
    const double inflow = heads.first - heads.second;
    EXPECT_GT(inflow, 1.0);  // cm3 over the 1 cm2 column
    EXPECT_NEAR(taken_up, inflow, 1e-4 * inflow);
    EXPECT_LT(budget_discrepancy(r), 1e-4);
    for (int K = 2; K < m.NUMLAY; ++K) {
        EXPECT_EQ(r.sim().IBOUND()[r.sim().cell(1, 1, K)], 1) << "soil cell of layer " << K;
        EXPECT_EQ(r.sim().IBOUND()[r.sim().cell(2, 1, K)], 0) << "ordinary cell of layer " << K;
        EXPECT_EQ(r.head(2, K), -888.0);
    }
    EXPECT_NE(r.listing().find(dry_conversion), std::string::npos);
}

}  // namespace reftest
