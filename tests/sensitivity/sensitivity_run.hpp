// In-process runs of whole simulations for the tests of the sensitivity
// process: the name file and its input files are written to a scratch
// directory, the simulation runs through the program's own services, and the
// heads of every time step (double precision) and the sensitivity arrays of
// every position and step (as they are stored for the next step) are kept.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/phases.hpp"
#include "global/para_non.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"

namespace stest {

using namespace vld;

// What one run leaves.
struct RunOutput {
    int status = 0;  // 0 after a normal end, else the exit status of the stop
    std::string stop_message;
    std::vector<std::vector<double>> heads;              // [step] HNEW after the step's output
    std::vector<std::vector<std::vector<double>>> sens;  // [step][position - 1] HSENS as stored
    std::vector<std::vector<float>> stored;              // [position - 1] the stored arrays at the end
    std::vector<int> ibound;                             // IBOUND at the end
    std::string listing;                                 // the listing (and global) file
    std::vector<float> obssim;                           // OBSSIM at the end (ND values)
    std::vector<float> obssens;                          // OBSSENS at the end (NPE x ND)
};

// The program's services, watched between the phases.
class WatchingServices : public ProductionServices {
public:
    explicit WatchingServices(RunOutput& out) : out_(out) {}
    void GWF1BAS6OT(Simulation& s) override {
        ProductionServices::GWF1BAS6OT(s);
        out_.heads.emplace_back(s.HNEW(), s.HNEW() + s.NUMCELL);
        out_.sens.emplace_back();
    }
    void SEN1BAS6TM(Simulation& s) override {
        out_.sens.back().emplace_back(s.HSENS(), s.HSENS() + s.NUMCELL);
        ProductionServices::SEN1BAS6TM(s);
    }

private:
    RunOutput& out_;
};

// Runs the name file NAME of the sandbox's directory in-process, through
// SERVICES (the watching services or a class derived from them). The
// listing file must be named LISTING in the name file.
template <class Services = WatchingServices>
RunOutput run_in_process(const vtest::Sandbox& box, const std::string& name, const std::string& listing = "m.lst") {
    RunOutput out;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(box.dir());
    std::FILE* screen = std::tmpfile();
    {
        Run run;
        run.io.set_console(screen, nullptr);
        run.NAMEFILE = name;
        Simulation sim(run);
        Services svc(out);
        try {
            PLL1OP(run, run.IUERRF, sim.IFAIL);
            if (!run.io.open(run.IUNAMF, name, FileStatus::Old, FileForm::Formatted, FileAction::Read).ok)
                USTOP("NO NAME FILE " + name);
            simulate(sim, svc);
        } catch (const StopRun& e) {
            out.status = e.status != 0 ? e.status : 1;
            out.stop_message = e.message;
        }
        if (sim.XHS.allocated() && sim.drv.IUHEAD < 1) {
            for (int p = 1; p <= sim.drv.NPE; ++p) {
                const std::int64_t first = static_cast<std::int64_t>(p - 1) * sim.NUMCELL + 1;
                if (first - 1 + sim.NUMCELL > sim.XHS.length()) break;
                out.stored.emplace_back(sim.XHS.ptr(first), sim.XHS.ptr(first) + sim.NUMCELL);
            }
        }
        if (sim.IG.allocated()) out.ibound.assign(sim.IBOUND(), sim.IBOUND() + sim.NUMCELL);
        if (sim.X.allocated() && sim.obs.ND > 0) {
            out.obssim.assign(sim.X.ptr(sim.obs.loc.OBSSIM), sim.X.ptr(sim.obs.loc.OBSSIM) + sim.obs.ND);
            if (sim.SENFLG > 0 && sim.drv.NPE > 0) {
                const std::int64_t n = static_cast<std::int64_t>(sim.drv.NPE) * sim.obs.ND;
                out.obssens.assign(sim.X.ptr(sim.obs.loc.OBSSENS), sim.X.ptr(sim.obs.loc.OBSSENS) + n);
            }
        }
        run.io.close_all();
    }
    std::fclose(screen);
    std::filesystem::current_path(old);
    out.listing = box.read(listing);
    return out;
}

// --- a model written from its parts ------------------------------------------------

// One parameter of the SEN file.
struct SenParameter {
    std::string name;
    float value;
    int isens = 1;
    int ln = 0;
    float bscal = 1.0f;
};

// The SEN file: NPLIST ISENALL IUHEAD MXSEN, IPRINTS ISENSU IPRNSEN IFMTSEN,
// then the parameter lines.
struct SenOptions {
    int isenall = 0;
    int iuhead = 0;
    int mxsen = -1;  // -1: the number of parameters
    int iprints = 0;
    int isensu = 0;
    int iprnsen = 0;
    int ifmtsen = 0;
};

inline std::string number(double v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

inline std::string sen_file(const std::vector<SenParameter>& params, const SenOptions& o) {
    std::string t = "# sensitivity input\n";
    const int mxsen = o.mxsen < 0 ? static_cast<int>(params.size()) : o.mxsen;
    t += std::to_string(params.size()) + " " + std::to_string(o.isenall) + " " + std::to_string(o.iuhead) + " " +
         std::to_string(mxsen) + "\n";
    t += std::to_string(o.iprints) + " " + std::to_string(o.isensu) + " " + std::to_string(o.iprnsen) + " " +
         std::to_string(o.ifmtsen) + "\n";
    for (const SenParameter& p : params)
        t += p.name + " " + std::to_string(p.isens) + " " + std::to_string(p.ln) + " " + number(p.value) +
             " -1.0E10 1.0E10 " + number(p.bscal) + "\n";
    return t;
}

// A simulation: its files by name-file type (the listing is m.lst, unit 10),
// each written as m.<type>; extra entries (DATA files) as name-file lines.
struct Model {
    std::vector<std::pair<std::string, std::string>> files;  // type, text, in name-file order
    std::vector<std::string> extra_entries;
    std::vector<SenParameter> params;
    SenOptions options;
    // The solver input of the sensitivity run when it is not that of the
    // forward runs (type, text): under convertible layers the iterations of a
    // sensitivity solve stop changing only to the single-precision resolution
    // of the right-hand side, which the criteria of the forward runs that the
    // differences need would ask to go below.
    std::pair<std::string, std::string> sensitivity_solver;
    // The SEN file as it stands, when given (in place of PARAMS and OPTIONS).
    std::string sen_text;

    void set(const std::string& type, const std::string& text) {
        for (auto& f : files)
            if (f.first == type) {
                f.second = text;
                return;
            }
        files.emplace_back(type, text);
    }

    // Writes the model with the SEN file built from PARAMS and OPTIONS.
    void write(const vtest::Sandbox& box, const std::vector<SenParameter>& ps, const SenOptions& o) const {
        std::string nam = "LIST 10 m.lst\n";
        int unit = 11;
        for (const auto& [type, text] : files) {
            const std::string file = "m." + type;
            nam += type + " " + std::to_string(unit++) + " " + file + "\n";
            box.write(file, text);
        }
        nam += "SEN " + std::to_string(unit++) + " m.sen\n";
        box.write("m.sen", sen_text.empty() ? sen_file(ps, o) : sen_text);
        for (const std::string& e : extra_entries) nam += e + "\n";
        box.write("m.nam", nam);
    }

    // The run that solves the sensitivities of every parameter.
    template <class Services = WatchingServices>
    RunOutput sensitivities(const vtest::Sandbox& box) const {
        Model m = *this;
        if (!sensitivity_solver.first.empty()) m.set(sensitivity_solver.first, sensitivity_solver.second);
        m.write(box, params, options);
        return run_in_process<Services>(box, "m.nam");
    }

    // A forward run in which parameter P has the value V: the SEN file
    // switches the process off (ISENALL < 0) and only replaces the values.
    RunOutput forward(const vtest::Sandbox& box, std::size_t P, float V) const {
        std::vector<SenParameter> ps = params;
        ps[P].value = V;
        SenOptions o;
        o.isenall = -1;
        write(box, ps, o);
        return run_in_process(box, "m.nam");
    }
};

// The two forward runs of a central difference: parameter P of M at
// B(1 + E) and B(1 - E), and the change of B between them (both values in
// single precision, as the SEN file holds them).
struct CentralRuns {
    RunOutput plus, minus;
    double dB = 0.0;
};
inline CentralRuns central_runs(const Model& m, const vtest::Sandbox& box, std::size_t P, double E) {
    const float B = m.params[P].value;
    const float up = static_cast<float>(B * (1.0 + E));
    const float down = static_cast<float>(B * (1.0 - E));
    CentralRuns r;
    r.plus = m.forward(box, P, up);
    r.minus = m.forward(box, P, down);
    r.dB = static_cast<double>(up) - down;
    return r;
}

// --- reading the listing ----------------------------------------------------------

// The percent discrepancies of the sensitivity budget checks, in order.
inline std::vector<double> sensitivity_discrepancies(const std::string& listing) {
    std::vector<double> out;
    std::istringstream in(listing);
    std::string l;
    while (std::getline(in, l)) {
        const std::string key = "              PERCENT DISCREPANCY=";
        if (l.rfind(" " + key, 0) == 0) out.push_back(std::strtod(l.c_str() + key.size() + 1, nullptr));
    }
    return out;
}

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// The lines from the first that starts with FIRST, COUNT of them.
inline std::vector<std::string> lines_from(const std::string& text, const std::string& first, std::size_t count) {
    const std::vector<std::string> all = lines_of(text);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].rfind(first, 0) == 0)
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i),
                                            all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + count)));
    return {};
}

// True when the lines of WANTED stand one after the other in TEXT.
inline bool has_lines(const std::string& text, const std::vector<std::string>& wanted) {
    const std::vector<std::string> all = lines_of(text);
    if (wanted.empty()) return true;
    for (std::size_t i = 0; i + wanted.size() <= all.size(); ++i)
        if (std::equal(wanted.begin(), wanted.end(), all.begin() + static_cast<std::ptrdiff_t>(i))) return true;
    return false;
}

// --- text of the input files -------------------------------------------------------

// An array control record and its values: CONSTANT when all are equal, else
// INTERNAL in free format, one row per line.
inline std::string array_text(const std::vector<double>& v, int numcol, bool integer = false) {
    if (std::all_of(v.begin(), v.end(), [&](double x) { return x == v.front(); }))
        return "CONSTANT " + (integer ? std::to_string(static_cast<int>(v.front())) : number(v.front())) + "\n";
    std::string t = integer ? "INTERNAL 1 (FREE) 0\n" : "INTERNAL 1.0 (FREE) 0\n";
    for (std::size_t i = 0; i < v.size(); ++i) {
        t += integer ? std::to_string(static_cast<int>(v[i])) : number(v[i]);
        t += (static_cast<int>(i + 1) % numcol == 0) ? "\n" : " ";
    }
    return t;
}

}  // namespace stest
