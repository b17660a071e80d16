// The saved sensitivity arrays read as docs/output/sensitivity-arrays.md lays
// them out: binary layer records like those of a head file, labelled with
// the parameter's name and "SENS.", one per parameter, layer and time step.
// In a confined model the heads are linear in a well's rate, so the saved
// one-percent scaled sensitivity must equal the head change that a run with
// the rate changed by one percent gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "docs/output_model.hpp"
#include "docs/layer_records.hpp"
#include "support/printed_output.hpp"

namespace {

using dtest::LayerRecord;
using dtest::read_layer_records;

std::string well(double rate) {
    return "PARAMETER 1 1\n1 0\nPUMP Q " + std::to_string(rate) + " 1\n2 3 3 1.0\n0 1\nPUMP\n-1 1\nPUMP\n";
}

// The model made confined (heads linear in the rate), with a tight closure
// so that the one-percent difference is resolved.
dtest::ModelFiles confined_model() {
    dtest::ModelFiles m;
    m.lpf = dtest::model_lpf(0);
    m.pcg = dtest::model_pcg("1.0E-8 1.0E-6");
    m.oc = "HEAD SAVE UNIT 50\nPERIOD 1 STEP 1\n  SAVE HEAD\nPERIOD 2 STEP 5\n  SAVE HEAD\n";
    return m;
}

}  // namespace

TEST(OutputSensitivityArrays, LayerRecordsOfEveryParameterAndStepHoldTheOnePercentHeadChange) {
    vtest::Sandbox s;
    const std::string sen =
        "1 0 0 1\n"
        "1 40 0 0\n"  // every time step, saved on unit 40, not printed
        "PUMP 1 0 -200.0 -1000.0 0.0 10.0\n";
    dtest::write_model(s, confined_model(),
                       {{"WEL 20 model.wel", well(-200.0)},
                        {"SEN 21 model.sen", sen},
                        {"DATA(BINARY) 40 model.sen.bin", ""},
                        {"DATA(BINARY) 50 model.hds", ""}});
    ASSERT_EQ(s.run({"model.nam"}).status, 0) << s.read("model.lst");
    const auto records = read_layer_records(s.path("model.sen.bin"));

    // One record per layer and time step, in step order.
    ASSERT_EQ(records.size(), 2u * 6u);
    const std::vector<double> ends = dtest::model_step_ends();
    for (std::size_t n = 0; n < records.size(); ++n) {
        const LayerRecord& r = records[n];
        const std::size_t k = n / 2;
        EXPECT_EQ(r.text, "PUMP       SENS.");
        EXPECT_EQ(r.numcol, dtest::MODEL_NUMCOL);
        EXPECT_EQ(r.numrow, dtest::MODEL_NUMROW);
        EXPECT_EQ(r.layer_number, static_cast<int>(n % 2) + 1);
        EXPECT_EQ(r.pernum, k == 0 ? 1 : 2);
        EXPECT_EQ(r.stepnum, k == 0 ? 1 : static_cast<int>(k));
        EXPECT_NEAR(r.tsim, ends[k], 1.0e-5);
        EXPECT_NEAR(r.tper, k == 0 ? 1.0 : ends[k] - 1.0, 1.0e-5);
        // A specified head does not change with the rate.
        if (r.layer_number == 1)
            for (int row = 0; row < dtest::MODEL_NUMROW; ++row) {
                EXPECT_EQ(r.values[row * dtest::MODEL_NUMCOL], 0.0f);
                EXPECT_EQ(r.values[row * dtest::MODEL_NUMCOL + 4], 0.0f);
            }
    }

    // The same model with the rate raised by 1 % of its magnitude: the head
    // change at the end of the steady period is the saved sensitivity.
    const auto base = vtest::head_records(s.path("model.hds"), dtest::MODEL_NUMCOL, dtest::MODEL_NUMROW);
    vtest::Sandbox changed;
    dtest::write_model(changed, confined_model(),
                       {{"WEL 20 model.wel", well(-198.0)}, {"DATA(BINARY) 50 model.hds", ""}});
    ASSERT_EQ(changed.run({"model.nam"}).status, 0);
    const auto moved = vtest::head_records(changed.path("model.hds"), dtest::MODEL_NUMCOL, dtest::MODEL_NUMROW);
    ASSERT_EQ(base.size(), moved.size());
    for (int layer = 0; layer < 2; ++layer)
        for (int n = 0; n < dtest::MODEL_NUMCOL * dtest::MODEL_NUMROW; ++n) {
            const double change = static_cast<double>(moved[layer][n]) - base[layer][n];
            // Heads of about 14 m are saved in single precision: their
            // difference is known to about 2e-6 m, the sensitivity to the
            // solver's closure.
            EXPECT_NEAR(records[layer].values[n], change, 5.0e-6) << "layer " << layer + 1 << " cell " << n;
        }
    // The head changes most at the well (layer 2, row 3, column 3).
    const std::vector<float>& lower = records[1].values;
    EXPECT_EQ(std::max_element(lower.begin(), lower.end()) - lower.begin(), 2 * dtest::MODEL_NUMCOL + 2);
}
