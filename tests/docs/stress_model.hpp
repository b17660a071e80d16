// The small model of the stress-package pages (two layers of 5 x 5 cells of
// 100 m, the upper layer convertible between 20 m and 10 m, the lower one
// confined down to 0 m, heads held at 15 m in column 1 and 12 m in column 5 of
// the upper layer; a steady period of 1 day, then a transient one of 10 days
// in 5 steps growing by 1.2), and a reader of the binary layer records that
// the pages of the interbed, subsidence and variably saturated files give.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "docs/layer_records.hpp"
#include "support/sandbox.hpp"

namespace vdocs {

// The model's files, written as model.*; OC is the output-control file, LPF
// the layer-property flow file (its first line sets the cell-by-cell unit).
inline void write_small_model(const vtest::Sandbox& s, const std::string& oc,
                              const std::string& lpf_first_line = "0 -1.0E30 0") {
    s.write("model.dis",
            "2 5 5 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
            "1.0 1 1.0 SS\n10.0 5 1.2 TR\n");
    std::string bas = "FREE\nINTERNAL 1 (FREE) 0\n";
    for (int i = 0; i < 5; ++i) bas += "-1 1 1 1 -1\n";
    bas += "CONSTANT 1\n-999.0\nINTERNAL 1.0 (FREE) 0\n";
    for (int i = 0; i < 5; ++i) bas += "15.0 14.0 14.0 13.0 12.0\n";
    bas += "CONSTANT 14.0\n";
    s.write("model.bas", bas);
    s.write("model.lpf", lpf_first_line +
                             "\n1 0\n0 0\n1.0 1.0\n0 0\n0 0\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\n"
                             "CONSTANT 0.2\nCONSTANT 5.0\nCONSTANT 0.5\nCONSTANT 1.0E-5\n");
    s.write("model.pcg", "50 30 1\n0.0001 0.001 1.0 2 1 0 1.0\n");
    s.write("model.oc", oc);
}

// Output control that prints and saves the budget at every step (with
// "COMPACT BUDGET" first when compact is set).
inline std::string oc_every_step(bool compact = false) {
    std::string oc = compact ? "COMPACT BUDGET\n" : "";
    oc += "PERIOD 1 STEP 1\n  PRINT BUDGET\n  SAVE BUDGET\n";
    for (int step = 1; step <= 5; ++step)
        oc += "PERIOD 2 STEP " + std::to_string(step) + "\n  PRINT BUDGET\n  SAVE BUDGET\n";
    return oc;
}

// Runs model.nam made of the small model's entries and EXTRA (name-file
// lines, one per package or data file); returns the exit status.
inline int run_small_model(const vtest::Sandbox& s, const std::string& extra) {
    s.write("model.nam",
            "LIST 7 model.lst\nDIS 10 model.dis\nBAS6 11 model.bas\nLPF 12 model.lpf\nPCG 13 model.pcg\n"
            "OC 14 model.oc\n" +
                extra);
    return s.run({"model.nam"}).status;
}

// Binary layer records, as the head-file page lays them out.
using dtest::LayerRecord;
using dtest::read_layer_records;

}  // namespace vdocs
