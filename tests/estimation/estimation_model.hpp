// A steady aquifer whose parameters an estimation run must find again from
// heads that a forward run at known values generated: the model files, the
// runs of the executable and the readers of the files they leave.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "observations/obs_arrays.hpp"
#include "support/sandbox.hpp"

namespace etest {

using otest::occurrences;
using vtest::Sandbox;

// One confined layer of 6 rows and 10 columns of 100 m, transmissivity
// 50 m2/d. Column 10 holds the head 20 m; a general-head boundary at 35 m
// along column 1 (conductance C_EDGE, estimated as its logarithm) lets water
// in or out; recharge RCH_W falls on columns 1-5 and RCH_E on columns 6-10;
// a well pumps Q_WELL from row 3, column 7. Fifteen heads are observed with a
// standard deviation of 0.01 m.
struct Parameter {
    const char* name;
    double value;
    int ln;
};

inline const std::vector<Parameter> kTrue = {
    {"RCH_W", 0.001, 0}, {"RCH_E", 0.0005, 0}, {"Q_WELL", -100.0, 0}, {"C_EDGE", 2.0, 1}};

inline const int kObserved[][2] = {{1, 2}, {1, 5}, {1, 8}, {2, 3}, {2, 6}, {3, 2}, {3, 4}, {3, 6},
                                   {3, 8}, {4, 5}, {4, 7}, {5, 3}, {5, 9}, {6, 2}, {6, 6}};

inline std::string repeat_rows(const std::string& row, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += row + "\n";
    return t;
}

inline void write_aquifer(const Sandbox& box) {
    box.write("m.dis", "1 6 10 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n");
    box.write("m.bas",
              "FREE\nINTERNAL 1 (FREE) 0\n" + repeat_rows("1 1 1 1 1 1 1 1 1 -1", 6) + "-999.0\nCONSTANT 20.0\n");
    box.write("m.lpf", "51 -1.0E30 0\n0\n0\n1.0\n0\n0\nCONSTANT 5.0\nCONSTANT 5.0\n");
    box.write("m.zon", "1\nRZONES\nINTERNAL 1 (FREE) 0\n" + repeat_rows("1 1 1 1 1 2 2 2 2 2", 6));
    box.write("m.rch",
              "PARAMETER 2\n1 0\nRCH_W RCH 0.001 1\nNONE RZONES 1\nRCH_E RCH 0.0005 1\nNONE RZONES 2\n"
              "2\nRCH_W\nRCH_E\n");
    box.write("m.wel", "PARAMETER 1 1\n1 0\nQ_WELL Q -100.0 1\n1 3 7 1.0\n0 1\nQ_WELL\n");
    std::string ghb = "PARAMETER 1 6\n6 0\nC_EDGE GHB 2.0 6\n";
    for (int r = 1; r <= 6; ++r) ghb += "1 " + std::to_string(r) + " 1 35.0 1.0\n";
    box.write("m.ghb", ghb + "0 1\nC_EDGE\n");
    box.write("m.oc", "HEAD SAVE UNIT 50\nPERIOD 1 STEP 1\n  SAVE HEAD\n  SAVE BUDGET\n  PRINT BUDGET\n");
    box.write("m.pcg", "100 30 1\n1.0E-7 1.0E-7 1.0 2 1 0 1.0\n");
    box.write("m.obs", "mobs 0\n");
}

inline std::string number(double v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

// The SEN file; ISENALL -1 makes a forward run that only sets the values.
inline void write_sen(const Sandbox& box, const std::vector<Parameter>& ps, int isenall) {
    std::string t = "4 " + std::to_string(isenall) + " 0 4\n0 0 0 0\n";
    for (const Parameter& p : ps)
        t += std::string(p.name) + " 1 " + std::to_string(p.ln) + " " + number(p.value) + " " +
             (p.value < 0.0 ? "-1000.0 0.0" : "1.0E-6 1.0E4") + " " + (p.ln > 0 ? "1.0" : "0.0001") + "\n";
    box.write("m.sen", t);
}

inline void write_hob(const Sandbox& box, const std::vector<std::string>& observed) {
    std::string t = std::to_string(observed.size()) + " 0 0\n1.0 1.0\n";
    for (std::size_t i = 0; i < observed.size(); ++i) {
        const std::string r = std::to_string(kObserved[i][0]), c = std::to_string(kObserved[i][1]);
        t += std::string("H") + r + "_" + c + " 1 " + r + " " + c + " 1 1.0 0.0 0.0 " + observed[i] + " 0.01 1 1\n";
    }
    box.write("m.hob", t);
}

// The name file; LISTING holds its output-file entries (one listing file by
// default).
inline void write_nam(const Sandbox& box, bool estimate, const std::string& listing = "LIST 10 m.lst\n") {
    std::string t = listing +
                    "BAS6 11 m.bas\nDIS 12 m.dis\nLPF 13 m.lpf\nZONE 14 m.zon\nRCH 15 m.rch\n"
                    "WEL 16 m.wel\nGHB 17 m.ghb\nOC 18 m.oc\nPCG 19 m.pcg\nOBS 20 m.obs\nHOB 21 m.hob\n"
                    "SEN 22 m.sen\nDATA(BINARY) 50 m.hds REPLACE\nDATAGLO(BINARY) 51 m.cbc REPLACE\n";
    if (estimate) t += "PES 23 m.pes\n";
    box.write("m.nam", t);
}

// The observed heads: the simulated equivalents of a forward run at the
// true values, as the first column of the "._os" file gives them.
inline std::vector<std::string> observe(const Sandbox& box) {
    write_aquifer(box);
    write_hob(box, std::vector<std::string>(15, "0.0"));
    write_sen(box, kTrue, -1);
    write_nam(box, false);
    const vtest::RunResult r = box.run({"m.nam"});
    EXPECT_EQ(r.status, 0) << r.screen;
    std::vector<std::string> out;
    for (const std::string& l : box.lines("mobs._os")) {
        std::istringstream in(l);
        std::string v;
        in >> v;
        out.push_back(v);
    }
    EXPECT_EQ(out.size(), 15u);
    return out;
}

// The values of the last parameter-value set of the "._b" file, by name.
inline std::vector<double> last_values(const Sandbox& box) {
    std::vector<double> v(kTrue.size(), 0.0);
    for (const std::string& l : box.lines("mobs._b")) {
        std::istringstream in(l);
        std::string name;
        int isens = 0, ln = 0;
        double value = 0.0;
        if (!(in >> name >> isens >> ln >> value)) continue;
        for (std::size_t i = 0; i < kTrue.size(); ++i)
            if (name == kTrue[i].name) v[i] = value;
    }
    return v;
}

// The values of one block of the "._ss" file, the block whose title
// contains TITLE.
inline std::vector<double> sum_of_squares(const Sandbox& box, const std::string& title) {
    std::vector<double> out;
    bool in_block = false;
    for (const std::string& l : box.lines("mobs._ss")) {
        if (l.find("ITERATION") != std::string::npos) {
            in_block = l.find(title) != std::string::npos;
            continue;
        }
        if (!in_block) continue;
        std::istringstream in(l);
        int k = 0;
        double s = 0.0;
        if (in >> k >> s) out.push_back(s);
    }
    return out;
}

// Starting values 2 to 4 times off the true ones, in both directions.
inline const std::vector<Parameter> kStart = {
    {"RCH_W", 0.002, 0}, {"RCH_E", 0.00025, 0}, {"Q_WELL", -50.0, 0}, {"C_EDGE", 0.5, 1}};

// The files of an estimation with the PES file PES from the starting
// values; OBSERVED are the observed heads (all 0.0 when not given), LISTING
// the output-file entries of the name file.
inline void write_estimation(const Sandbox& box, const std::string& pes, const std::vector<std::string>& observed = {},
                             const std::string& listing = "LIST 10 m.lst\n") {
    write_aquifer(box);
    write_hob(box, observed.empty() ? std::vector<std::string>(15, "0.0") : observed);
    write_sen(box, kStart, 0);
    box.write("m.pes", pes);
    write_nam(box, true, listing);
}

inline vtest::RunResult run_with_pes(const Sandbox& box, const std::string& pes,
                                     const std::vector<std::string>& observed = {}) {
    write_estimation(box, pes, observed);
    return box.run({"m.nam"});
}

// The estimation from the starting values, with the heads a forward run at
// the true values observed; FORWARD_CBC_SIZE gets the size of that run's
// cell-by-cell file.
inline vtest::RunResult estimate(const Sandbox& box, const std::string& pes,
                                 std::uintmax_t* forward_cbc_size = nullptr) {
    const std::vector<std::string> observed = observe(box);
    if (forward_cbc_size != nullptr) *forward_cbc_size = std::filesystem::file_size(box.dir() / "m.cbc");
    return run_with_pes(box, pes, observed);
}

// The end of a listing, for the message of a failed check.
inline std::string tail_of(const std::string& text) { return text.substr(text.size() > 3000 ? text.size() - 3000 : 0); }

}  // namespace etest
