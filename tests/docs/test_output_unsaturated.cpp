// The binary files of the variably saturated flow packages read by readers
// written from docs/output/unsaturated.md: the step lengths of adaptive time
// stepping (.tim: per period its number, length, step count N and N
// lengths), the saturations (.sat: layer records), and the ponding,
// seepage-face, soil-evaporation and root-zone files (.PDO, .SFO, .SEO,
// .RZO: cell-by-cell records). The models are the small model of the pages
// with the upper layer a loamy sand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docs/stress_model.hpp"
#include "support/budget_file.hpp"
#include "support/step_lengths.hpp"

namespace {

using vdocs::LayerRecord;
using vtest::BudgetRecord;

// The Richards-equation file: saturation output on unit IUSAT (0 none) at
// every step, as saturations or (isatopt 0) moisture contents; one soil
// (van Genuchten alpha 2 1/m, n 2, residual saturation 0.1, porosity 0.35)
// in layer 1.
std::string ref_file(int iusat, int isatopt = 1) {
    std::string f = std::to_string(iusat) + "\n";
    if (iusat != 0) f += "0 " + std::to_string(isatopt) + "\n";
    return f + "1 200\n2 0 1\n-0.001 -100.0\n1\n2.0 2.0\n0.1 0.35\nCONSTANT 1\nCONSTANT 0\n";
}

struct ModelRun {
    vtest::Sandbox s;
    int status = -1;
    ModelRun(const std::string& oc, const std::vector<std::pair<std::string, std::string>>& files,
             const std::string& nam) {
        vdocs::write_small_model(s, oc);
        for (const auto& [name, text] : files) s.write(name, text);
        status = vdocs::run_small_model(s, nam);
    }
};

const std::string OC_END = "PERIOD 1 STEP 1\n  PRINT BUDGET\nPERIOD 2 STEP 5\n  PRINT BUDGET\n";

TEST(OutputUnsaturated, StepLengthFileHoldsTheLastLengthOfEveryNominalStep) {
    // Steps of 0.01 to 5 days, grown by 1.5 after easy steps. Period 2 (10
    // days, nominal steps of 2 days) takes steps of 2, 3 and 4.5 days ending
    // at days 2, 5 and 9.5 of the period (nominal numbers 1, 2 and 4), then
    // one of 0.5 day cut to end the period (number 5); no step carries 3.
    ModelRun r(OC_END, {{"model.ats", "42 100\n5.0 0.01 1.5 2.0\n"}}, "ATS 20 model.ats\n");
    ASSERT_EQ(r.status, 0);
    const std::vector<vtest::StepLengthRecord> periods = vtest::read_step_lengths(r.s.path("model.tim"));
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].period, 1);
    EXPECT_FLOAT_EQ(periods[0].length, 1.0f);
    EXPECT_EQ(periods[0].steps, std::vector<float>({1.0f}));
    EXPECT_EQ(periods[1].period, 2);
    EXPECT_FLOAT_EQ(periods[1].length, 10.0f);
    ASSERT_EQ(periods[1].steps.size(), 5u);
    const float expected[5] = {2.0f, 3.0f, 0.0f, 4.5f, 0.5f};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(periods[1].steps[k], expected[k], 1e-5f) << "step number " << k + 1;
}

TEST(OutputUnsaturated, BinarySaturationRecordsAndMoistureContents) {
    // The same model twice: saturations, then moisture contents.
    ModelRun sat(OC_END, {{"model.ref", ref_file(-40, 1)}}, "REF 20 model.ref\n");
    ModelRun moist(OC_END, {{"model.ref", ref_file(-40, 0)}}, "REF 20 model.ref\n");
    ASSERT_EQ(sat.status, 0);
    ASSERT_EQ(moist.status, 0);
    const std::vector<LayerRecord> s = vdocs::read_layer_records(sat.s.path("model.sat"));
    const std::vector<LayerRecord> m = vdocs::read_layer_records(moist.s.path("model.sat"));
    // A set at time 0 and one per step (1 + 5), two layers each.
    ASSERT_EQ(s.size(), 14u);
    ASSERT_EQ(m.size(), s.size());
    EXPECT_EQ(s[0].stepnum, 0);
    EXPECT_EQ(s[0].pernum, 0);
    EXPECT_EQ(s[0].tsim, 0.0f);
    EXPECT_EQ(s.back().stepnum, 5);
    EXPECT_EQ(s.back().pernum, 2);
    EXPECT_FLOAT_EQ(s.back().tsim, 11.0f);
    for (std::size_t n = 0; n < s.size(); ++n) {
        EXPECT_EQ(s[n].text, "      SATURATION");
        EXPECT_EQ(m[n].text, "   SOIL MOISTURE");
        EXPECT_EQ(s[n].layer_number, static_cast<int>(n % 2) + 1);
        for (std::size_t c = 0; c < s[n].values.size(); ++c) {
            if (s[n].layer_number == 2) {
                EXPECT_EQ(s[n].values[c], 0.0f);  // no soil in the lower layer
                continue;
            }
            EXPECT_GT(s[n].values[c], 0.1f);  // above the residual saturation
            EXPECT_LE(s[n].values[c], 1.0f);
            EXPECT_FLOAT_EQ(m[n].values[c], 0.35f * s[n].values[c]);
        }
        // Column 1 is held at 15 m, the centre of its cell: saturated.
        if (s[n].layer_number == 1) {
            EXPECT_EQ(s[n].at(3, 1), 1.0f);
        }
    }
}

// The records of a binary package file of one label.
std::vector<BudgetRecord> records(const vtest::Sandbox& s, const std::string& file, const std::string& label) {
    std::vector<BudgetRecord> r = vtest::read_budget_file(s.path(file));
    for (const BudgetRecord& b : r) EXPECT_EQ(b.label, label);
    return r;
}

TEST(OutputUnsaturated, BinaryPondingSeepageEvaporationAndRootZoneRecords) {
    // Ponding: a storm of 0.5 m/d in period 2 ponds the 15 interior columns
    // from its third step on; compact layer-1 records of budget method code 4, the flow
    // from each pond into the aquifer positive.
    {
        ModelRun r(OC_END,
                   {{"model.ref", ref_file(0)},
                    {"model.rch", "3 0\n1\nCONSTANT 0.001\n1\nCONSTANT 0.5\n"},
                    {"model.pnd", "-41\n0\nCONSTANT 0.05\n"}},
                   "REF 20 model.ref\nRCH 21 model.rch\nPND 22 model.pnd\n");
        ASSERT_EQ(r.status, 0);
        const auto b = records(r.s, "model.PDO", "PONDED FLOW     ");
        ASSERT_EQ(b.size(), 6u);  // every step
        for (const BudgetRecord& rec : b) {
            EXPECT_EQ(rec.numlay, -2);
            EXPECT_EQ(rec.method, 4);
            ASSERT_EQ(rec.values.size(), 25u);
        }
        for (float v : b[1].values) EXPECT_EQ(v, 0.0f);  // period 2, step 1: nothing ponds yet
        int ponded = 0;
        for (std::size_t c = 0; c < 25; ++c) {
            const bool interior = c % 5 != 0 && c % 5 != 4;
            if (interior) {
                EXPECT_GT(b.back().values[c], 0.0f);
                ++ponded;
            } else {
                EXPECT_EQ(b.back().values[c], 0.0f);
            }
        }
        EXPECT_EQ(ponded, 15);
    }
    // Seepage face: a gallery in layer 2, row 3, column 3 seeps from the
    // start; full records, only that cell nonzero, water leaving (negative).
    {
        std::string spf =
            "-43\n0\nCONSTANT 0\nINTERNAL 1 (FREE) 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 1 0 0\n0 0 0 0 0\n0 0 0 0 0\n";
        ModelRun r(OC_END, {{"model.ref", ref_file(0)}, {"model.spf", spf}}, "REF 20 model.ref\nSPF 21 model.spf\n");
        ASSERT_EQ(r.status, 0);
        const auto b = records(r.s, "model.SFO", "SEEPAGE FACE    ");
        ASSERT_EQ(b.size(), 6u);
        for (const BudgetRecord& rec : b) {
            EXPECT_EQ(rec.numlay, 2);
            ASSERT_EQ(rec.values.size(), 50u);
            for (std::size_t c = 0; c < 50; ++c) {
                if (c == 25 + 12) {
                    EXPECT_LT(rec.values[c], -100.0f);
                } else {
                    EXPECT_EQ(rec.values[c], 0.0f);
                }
            }
        }
    }
    // Soil evaporation and root uptake, both at their potential rates (3 and
    // 4 mm/d, 30 and 40 m3/d per cell of 100 m x 100 m) in every active
    // column; the specified-head columns 1 and 5 take nothing. Evaporation:
    // compact layer-1 records, negative; root uptake: full records, positive.
    {
        ModelRun r(OC_END,
                   {{"model.ref", ref_file(0)},
                    {"model.sev", "-44\n0 0\n1 1 1 1\nCONSTANT 0.003\n-50.0\nCONSTANT 1.0\nCONSTANT 1\n-1 -1 -1 -1\n"},
                    {"model.rze",
                     "-45\n0 0\n1 1 1 1 1 1\nCONSTANT 0.004\nCONSTANT 8.0\nCONSTANT 0.05\nCONSTANT 0.2\n"
                     "CONSTANT -150.0\nCONSTANT 1\n-1 -1 -1 -1 -1 -1\n"}},
                   "REF 20 model.ref\nSEV 21 model.sev\nRZE 22 model.rze\n");
        ASSERT_EQ(r.status, 0);
        const auto sev = records(r.s, "model.SEO", "SOIL EVAPORATION");
        const auto rze = records(r.s, "model.RZO", "    ROOT ZONE ET");
        ASSERT_EQ(sev.size(), 6u);
        ASSERT_EQ(rze.size(), 6u);
        for (std::size_t n = 0; n < sev.size(); ++n) {
            EXPECT_EQ(sev[n].method, 4);
            EXPECT_EQ(rze[n].numlay, 2);
            ASSERT_EQ(sev[n].values.size(), 25u);
            ASSERT_EQ(rze[n].values.size(), 50u);
            for (std::size_t c = 0; c < 25; ++c) {
                const bool active = c % 5 != 0 && c % 5 != 4;
                EXPECT_NEAR(sev[n].values[c], active ? -30.0f : 0.0f, 1e-4f);
                EXPECT_NEAR(rze[n].values[c], active ? 40.0f : 0.0f, 1e-4f);
                EXPECT_EQ(rze[n].values[25 + c], 0.0f);  // no soil, no roots in layer 2
            }
        }
    }
}

}  // namespace
