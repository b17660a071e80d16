// The small model of the docs pages, for the readers of the output pages:
// two layers of 5 x 5 cells of 100 m, the first and last columns of the upper
// layer held at 15 m and 12 m, a steady period of 1 day and a transient one
// of 10 days in 5 steps (multiplier 1.2), days and metres. Each reader adds
// the files of the package whose output it reads.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/sandbox.hpp"

namespace dtest {

inline constexpr int MODEL_NUMCOL = 5, MODEL_NUMROW = 5, MODEL_NUMLAY = 2;

// The discretization with the given stress-period lines.
inline std::string model_dis(const std::string& periods = "1.0 1 1.0 SS\n10.0 5 1.2 TR\n") {
    const int nper = static_cast<int>(std::count(periods.begin(), periods.end(), '\n'));
    return "2 5 5 " + std::to_string(nper) +
           " 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\n"
           "CONSTANT 10.0\nCONSTANT 0.0\n" +
           periods;
}

inline std::string model_bas() {
    std::string rows;
    for (int r = 0; r < 5; ++r) rows += "-1 1 1 1 -1\n";
    std::string heads;
    for (int r = 0; r < 5; ++r) heads += "15.0 14.0 14.0 13.0 12.0\n";
    return "FREE\nINTERNAL 1 (FREE) 0\n" + rows + "CONSTANT 1\n-999.0\nINTERNAL 1.0 (FREE) 0\n" + heads +
           "CONSTANT 14.0\n";
}

// Layer-property flow; LAYTYP of the upper layer (1 convertible, 0 confined).
inline std::string model_lpf(int laytyp1 = 1) {
    return "0 -1.0E30 0\n" + std::to_string(laytyp1) +
           " 0\n0 0\n1.0 1.0\n0 0\n0 0\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\n" +
           (laytyp1 != 0 ? "CONSTANT 0.2\n" : "") + "CONSTANT 5.0\nCONSTANT 0.5\nCONSTANT 1.0E-5\n";
}

inline std::string model_pcg(const std::string& closure = "0.0001 0.001") {
    return "50 30 1\n" + closure + " 1.0 2 1 0 1.0\n";
}

inline std::string model_oc() { return "PERIOD 1 STEP 1\n  PRINT BUDGET\nPERIOD 2 STEP 5\n  PRINT BUDGET\n"; }

// Writes the model's five files into the sandbox and a name file "model.nam"
// that lists them (LIST on unit 7, DIS 10, BAS6 11, LPF 12, PCG 13, OC 14)
// followed by EXTRA, lines of the package files of the reader, which it
// writes as well: each pair is (name-file line, file text), the file name
// being the third word of the line (no file for a DATA entry).
struct ModelFiles {
    std::string dis = model_dis(), bas = model_bas(), lpf = model_lpf(), pcg = model_pcg(), oc = model_oc();
};

inline void write_model(const vtest::Sandbox& s, const ModelFiles& m,
                        const std::vector<std::pair<std::string, std::string>>& extra) {
    s.write("model.dis", m.dis);
    s.write("model.bas", m.bas);
    s.write("model.lpf", m.lpf);
    s.write("model.pcg", m.pcg);
    s.write("model.oc", m.oc);
    std::string nam =
        "LIST 7 model.lst\nDIS 10 model.dis\nBAS6 11 model.bas\nLPF 12 model.lpf\nPCG 13 model.pcg\nOC 14 model.oc\n";
    for (const auto& [line, text] : extra) {
        nam += line + "\n";
        if (text.empty()) continue;
        std::istringstream words(line);
        std::string type, unit, file;
        words >> type >> unit >> file;
        s.write(file, text);
    }
    s.write("model.nam", nam);
}

// The time at the end of every step of the model's two periods.
inline std::vector<double> model_step_ends() {
    std::vector<double> t{1.0};
    double d = 10.0 * (1.0 - 1.2) / (1.0 - 1.2 * 1.2 * 1.2 * 1.2 * 1.2);
    double total = 1.0;
    for (int k = 0; k < 5; ++k, d *= 1.2) t.push_back(total += d);
    return t;
}

}  // namespace dtest
