// End-to-end runs of the executable with reservoirs and subsiding
// interbeds: the compaction of delay beds against Terzaghi's consolidation
// and against the no-delay limit as their time constant shrinks, a run split
// at a period end and continued from its restart records, reservoir leakage
// against the bed conductance times the head difference at the stage of
// each step, and the shipped example; every printed budget closes and each
// term equals the sum of the record it saved.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/stress_model.hpp"
#include "support/budget_file.hpp"
#include "support/byte_reader.hpp"

namespace {

using btest::expect_budgets_close;
using btest::Model;
using btest::printed_budgets;

// One layer record of a layer-array file.
struct LayerRecord {
    int stepnum = 0, pernum = 0;
    float tper = 0, tsim = 0;
    std::string label;
    int layer = 0;
    std::vector<float> values;
};
std::vector<LayerRecord> layer_records(const std::string& path) {
    vtest::ByteReader b = vtest::ByteReader::from_file(path);
    std::vector<LayerRecord> out;
    while (!b.at_end()) {
        LayerRecord r;
        r.stepnum = b.i32();
        r.pernum = b.i32();
        r.tper = b.f32();
        r.tsim = b.f32();
        r.label = b.text(16);
        const int numcol = b.i32(), numrow = b.i32();
        r.layer = b.i32();
        for (int n = 0; n < numcol * numrow; ++n) r.values.push_back(b.f32());
        out.push_back(std::move(r));
    }
    return out;
}

// Values as the words of an INTERNAL array, exactly.
std::string exact_words(const std::vector<float>& v) {
    std::string s;
    char w[32];
    for (float x : v) {
        std::snprintf(w, sizeof w, " %.9g", static_cast<double>(x));
        s += w;
    }
    return s + "\n";
}

// The cumulative storage change and boundary flow of the first system in
// the last printed budget of the delay systems.
struct DelayBudget {
    double storage = 0.0, boundary = 0.0;
};
DelayBudget last_delay_budget(const std::string& listing) {
    const std::size_t table = listing.rfind("VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS");
    DelayBudget d;
    if (table == std::string::npos) return d;
    const std::size_t rule = listing.find("  --------|", table);
    const std::size_t line = listing.find('\n', rule) + 1;
    char* end = nullptr;
    std::strtol(listing.c_str() + line, &end, 10);
    d.storage = std::strtod(end, &end);
    d.boundary = std::strtod(end, &end);
    return d;
}

// A pinned cell: column 2 of a row of two cells of 1 by 1, tied by a
// conductance of 1e6 to column 1, a specified head of 9; both start at 10.
void pinned_cell(Model& m, const std::string& perlen_steps_mult) {
    m.dis = "1 1 2 1 4 2\n0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 0.0\n" + perlen_steps_mult + " TR\n";
    m.bas = "FREE\nINTERNAL 1 (FREE) 0\n-1 1\n-999.0\nINTERNAL 1.0 (FREE) 0\n9.0 10.0\n";
    m.bcf = "0 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0E-5\nCONSTANT 1.0E6\n";
    m.more_files = "DATA(BINARY) 50 m.cmp REPLACE\n";
}

// Beds 2 thick with K = 1e-3 and SE = SV = 1e-4 in strings of 20 nodes take
// a head step of 1 at their faces. Their compaction is b SE dh U(T) with
// T = K t / (SE (b/2)^2) and U = 1 - sum 8 / ((2m+1)^2 pi^2)
// exp(-(2m+1)^2 pi^2 T / 4); 100 steps growing by 1.06 up to T = 2 follow
// it within 1 % from T = 0.05 on (the steps and the node spacing leave
// 0.8 %). The beds' boundary flow is minus their storage change, and their
// storage change the compaction over the cell.
TEST(DelayBedRuns, CompactionFollowsTerzaghisConsolidation) {
    const double b = 2.0, K = 1e-3, SE = 1e-4, dh = 1.0;
    const double tend = 2.0 * SE * (b / 2.0) * (b / 2.0) / K;
    Model m;
    pinned_cell(m, std::to_string(tend) + " 100 1.06");
    m.oc = "PERIOD 1 STEP 100\n  PRINT BUDGET\n";
    m.packages = {{"SUB",
                   "0 1 0 1 1 20 0.0 1.0 0 0 0\n1\nCONSTANT 1.0\n1.0E-3 1.0E-4 1.0E-4\n"
                   "CONSTANT 10.0\nCONSTANT 0.0\nCONSTANT 0.0\nCONSTANT 2.0\nCONSTANT 1\n"
                   "0 0 0 0 0 50 0 0 0 0 0 0\n1 1 1 100 0 0 0 0 0 1 0 0 0 0 0 0 0\n"}};
    m.run();
    expect_budgets_close(printed_budgets(m.listing), 1);

    auto U = [](double T) {
        double s = 0.0;
        for (int k = 0; k < 100; ++k) {
            const double n = 2 * k + 1;
            s += 8.0 / (n * n * std::numbers::pi * std::numbers::pi) *
                 std::exp(-n * n * std::numbers::pi * std::numbers::pi * T / 4.0);
        }
        return 1.0 - s;
    };
    const auto records = layer_records(m.box.path("m.cmp"));
    ASSERT_EQ(records.size(), 100u);
    int checked = 0;
    for (const LayerRecord& r : records) {
        EXPECT_EQ(r.label, " DSYS COMPACTION");
        EXPECT_EQ(r.layer, 1);
        EXPECT_EQ(r.values[0], 0.0f);  // the specified-head cell's beds take no part
        const double T = K * r.tsim / (SE * (b / 2.0) * (b / 2.0));
        if (T < 0.05) continue;
        const double expected = b * SE * dh * U(T);
        EXPECT_NEAR(r.values[1], expected, 0.01 * expected) << "T = " << T;
        ++checked;
    }
    EXPECT_GT(checked, 50);
    const DelayBudget d = last_delay_budget(m.listing);
    const double compacted = records.back().values[1];  // over a cell of area 1
    EXPECT_NEAR(d.storage, compacted, 1e-4 * compacted);
    EXPECT_NEAR(d.boundary, -d.storage, 1e-4 * d.storage);
}

// Four delay systems in one cell, beds 2 thick (SE 1e-4, SV 1e-3) whose
// conductivities grow tenfold from system to system, shrinking the time
// constant SE (b/2)^2 / K, and a no-delay system of the same beds (storage
// coefficients b SE and b SV): after the head steps from 10 to 9 past the
// critical head 9.5 the no-delay beds compact by b (SE 0.5 + SV 0.5), and the
// delay beds come the closer to it the shorter their time constant.
TEST(DelayBedRuns, CompactionApproachesTheNoDelayLimitAsTheTimeConstantShrinks) {
    Model m;
    pinned_cell(m, "0.01 10 1.0");
    m.oc = "PERIOD 1 STEP 10\n  PRINT BUDGET\n";
    std::string sub = "0 1 1 4 4 5 0.0 1.0 0 0 0\n1\n1 1 1 1\n";
    for (int s = 0; s < 4; ++s) sub += "CONSTANT 1.0\n";
    sub += "CONSTANT 9.5\nCONSTANT 2.0E-4\nCONSTANT 2.0E-3\nCONSTANT 0.0\n";
    sub += "1.0E-3 1.0E-4 1.0E-3\n1.0E-2 1.0E-4 1.0E-3\n1.0E-1 1.0E-4 1.0E-3\n1.0 1.0E-4 1.0E-3\n";
    for (int s = 1; s <= 4; ++s)
        sub += "CONSTANT 10.0\nCONSTANT 9.5\nCONSTANT 0.0\nCONSTANT 2.0\nCONSTANT " + std::to_string(s) + "\n";
    sub += "0 0 0 0 0 50 0 0 0 0 0 0\n1 1 10 10 0 0 0 0 0 1 0 0 0 0 0 0 0\n";
    m.packages = {{"SUB", sub}};
    m.run();
    expect_budgets_close(printed_budgets(m.listing), 1);

    const auto records = layer_records(m.box.path("m.cmp"));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].label, "NDSYS COMPACTION");
    const double limit = 2.0 * (1e-4 * 0.5 + 1e-3 * 0.5);
    EXPECT_NEAR(records[0].values[1], limit, 1e-6 * limit);
    double previous = limit;
    for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(records[s].label, " DSYS COMPACTION");
        EXPECT_EQ(records[s].layer, s);  // saved under the system's number
        const double gap = limit - records[s].values[1];
        EXPECT_GE(gap, -1e-6 * limit);
        EXPECT_LT(gap, previous);
        previous = gap;
    }
    EXPECT_LT(previous, 1e-3 * limit);
}

// A strip of five cells between a specified head of 10 (column 1) and a well
// (column 5), with no-delay and delay interbeds, in two transient periods.
// Run whole, and split at the end of period 1: the first part saves its
// heads, the interbeds' critical heads and compaction and the delay-bed
// restart records; the second starts from them. The second part's heads and
// compaction at the end are those of the whole run within the closure.
TEST(DelayBedRuns, ARunSplitAtAPeriodEndContinuesFromItsRestartRecords) {
    const std::string dis_head = "1 1 5 PERIODS 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n";
    const std::string period1 = "10.0 5 1.2 TR\n", period2 = "20.0 4 1.0 TR\n";
    const std::string bcf = "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0E-4\nCONSTANT 50.0\n";
    const std::string wel1 = "1 0\n1\n1 1 5 -40.0\n", wel2 = "1\n1 1 5 -60.0\n";
    // Item 1 with the restart units, item 5, item 7's head arrays and
    // compaction, and the output control: at the last step of every period
    // the compaction by system and the no-delay critical heads are saved.
    auto sub = [](const std::string& units, const std::string& nd_arrays, const std::string& delay_heads,
                  const std::string& delay_comp, const std::vector<int>& last_steps) {
        std::string t = "0 " + std::to_string(last_steps.size()) + " 1 1 1 5 0.0 1.0 0 " + units +
                        "\n1\n1\nCONSTANT 1.0\n" + nd_arrays + "1.0E-4 1.0E-4 1.0E-3\n" + delay_heads + delay_comp +
                        "CONSTANT 2.0\nCONSTANT 1\n0 0 0 0 0 51 0 0 0 51 0 0\n";
        for (std::size_t p = 1; p <= last_steps.size(); ++p) {
            const std::string n = std::to_string(p), step = std::to_string(last_steps[p - 1]);
            t += n + " " + n + " " + step + " " + step + " 0 0 0 0 0 1 0 0 0 1 0 0 0\n";
        }
        return t;
    };
    const std::string nd_start = "CONSTANT 9.9\nCONSTANT 1.0E-3\nCONSTANT 1.0E-2\nCONSTANT 0.0\n";
    const std::string delay_start = "CONSTANT 10.0\nCONSTANT 9.9\n";
    auto common = [&](Model& m, const std::vector<int>& last_steps, const std::string& bas,
                      const std::string& dis_periods) {
        std::string dis = dis_head;
        m.dis = dis.replace(dis.find("PERIODS"), 7, std::to_string(last_steps.size())) + dis_periods;
        m.bas = bas;
        m.bcf = bcf;
        // Closure a little above what single-precision bed sources settle to.
        m.gmg = "1.0E-6 50 1.0E-5 200\n1.0 0 0\n0 0\n";
        m.oc = "HEAD SAVE UNIT 30\n";
        for (std::size_t p = 1; p <= last_steps.size(); ++p)
            m.oc += "PERIOD " + std::to_string(p) + " STEP " + std::to_string(last_steps[p - 1]) +
                    "\n  SAVE HEAD\n  PRINT BUDGET\n";
    };
    const std::string bas0 = "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1\n-999.0\nCONSTANT 10.0\n";

    Model whole;
    common(whole, {5, 4}, bas0, period1 + period2);
    whole.more_files = "DATA(BINARY) 51 m.sav REPLACE\n";
    whole.packages = {{"WEL", wel1 + wel2}, {"SUB", sub("0 0", nd_start, delay_start, "CONSTANT 0.0\n", {5, 4})}};
    whole.run();
    expect_budgets_close(printed_budgets(whole.listing), 2);

    Model first;
    common(first, {5}, bas0, period1);
    first.more_files = "DATA(BINARY) 50 m.rst REPLACE\nDATA(BINARY) 51 m.sav REPLACE\n";
    first.packages = {{"WEL", wel1}, {"SUB", sub("50 0", nd_start, delay_start, "CONSTANT 0.0\n", {5})}};
    first.run();
    const auto heads1 = first.heads(5, 1);
    ASSERT_EQ(heads1.size(), 1u);
    const auto saved1 = layer_records(first.box.path("m.sav"));
    // Compaction by system (no-delay, delay), then the no-delay critical head.
    ASSERT_EQ(saved1.size(), 3u);
    EXPECT_EQ(saved1[2].label, "ND CRITICAL HEAD");
    EXPECT_LT(saved1[2].values[4], 9.9f);  // the well drew the head past it

    Model second;
    common(second, {4},
           "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1\n-999.0\nINTERNAL 1.0 (FREE) 0\n" + exact_words(heads1[0]), period2);
    std::filesystem::copy_file(first.box.path("m.rst"), second.box.path("m.rst"));
    second.more_files = "DATA(BINARY) 50 m.rst OLD\nDATA(BINARY) 51 m.sav REPLACE\n";
    const std::string nd_continued = "INTERNAL 1.0 (FREE) 0\n" + exact_words(saved1[2].values) +
                                     "CONSTANT 1.0E-3\nCONSTANT 1.0E-2\nINTERNAL 1.0 (FREE) 0\n" +
                                     exact_words(saved1[0].values);
    second.packages = {
        {"WEL", "1 0\n" + wel2},
        {"SUB", sub("0 50", nd_continued, "", "INTERNAL 1.0 (FREE) 0\n" + exact_words(saved1[1].values), {4})}};
    second.run();
    EXPECT_NE(second.listing.find(" HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS ARE BEING READ FROM RESTART RECORDS"),
              std::string::npos);
    expect_budgets_close(printed_budgets(second.listing), 1);

    const auto heads_whole = whole.heads(5, 1), heads2 = second.heads(5, 1);
    ASSERT_EQ(heads_whole.size(), 2u);
    ASSERT_EQ(heads2.size(), 1u);
    for (int J = 0; J < 5; ++J) EXPECT_NEAR(heads2[0][J], heads_whole[1][J], 1e-5) << "column " << J + 1;
    const auto saved_whole = layer_records(whole.box.path("m.sav"));
    const auto saved2 = layer_records(second.box.path("m.sav"));
    ASSERT_EQ(saved_whole.size(), 6u);  // the last steps of both periods
    ASSERT_EQ(saved2.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(saved2[k].label);
        EXPECT_EQ(saved2[k].label, saved_whole[3 + k].label);
        for (int J = 0; J < 5; ++J)
            EXPECT_NEAR(saved2[k].values[J], saved_whole[3 + k].values[J],
                        1e-5 * std::max(1.0f, std::fabs(saved_whole[3 + k].values[J])))
                << "column " << J + 1;
    }
}

// A reservoir over columns 1 to 3 (land 5, 6 and 7, a bed 1 thick of
// conductivity 0.001 under cells of 100 by 100: C = 10) of a strip of six
// whose column 6 is held at 0. Its stage rises from 4 to 8 through a period
// of five steps growing by 1.3: at every step the leakage is the sum of
// C (HR - h) over the flooded columns (HR - BOT where the head lies at or
// below the bed bottom), HR the stage at the end of the step; the budget
// closes and the term is the sum of its record, a full one under compact
// output control.
TEST(ReservoirRuns, LeakageAtTheStageOfEachStep) {
    Model m;
    m.dis = "1 1 6 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n10.0 5 1.3 TR\n";
    m.bas = "FREE\nINTERNAL 1 (FREE) 0\n1 1 1 1 1 -1\n-999.0\nINTERNAL 1.0 (FREE) 0\n3 3 3 3 3 0\n";
    m.bcf = "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0E-3\nCONSTANT 10.0\n";
    m.oc = "HEAD SAVE UNIT 30\nCOMPACT BUDGET\n";
    for (int s = 1; s <= 5; ++s)
        m.oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
    m.packages = {{"RES",
                   "         1        40         1         0         2\nINTERNAL 1 (FREE) 0\n1 1 1 0 0 0\n"
                   "INTERNAL 1.0 (FREE) 0\n5 6 7 0 0 0\nCONSTANT 0.001\nCONSTANT 1.0\n       4.0       8.0\n"}};
    m.run();
    const auto tables = printed_budgets(m.listing);
    expect_budgets_close(tables, 5);
    const auto heads = m.heads(6, 1);
    ASSERT_EQ(heads.size(), 5u);
    const std::vector<vtest::BudgetRecord> records = m.records();
    std::vector<const vtest::BudgetRecord*> leakage;
    for (const auto& r : records)
        if (r.label == " RESERV. LEAKAGE") leakage.push_back(&r);
    ASSERT_EQ(leakage.size(), 5u);

    // The step lengths and the period's length as their sum.
    const float delt1 = static_cast<float>(static_cast<double>((1.0f - 1.3f) * 10.0f) / (1.0 - std::pow(1.3, 5)));
    const double land[] = {5.0, 6.0, 7.0}, C = 10.0;
    double t = 0.0, dt = delt1, perlen = 0.0;
    for (int s = 0; s < 5; ++s) perlen += delt1 * std::pow(1.3, s);
    int flooded_steps = 0, fixed = 0, head_dependent = 0;
    for (int s = 0; s < 5; ++s, dt *= 1.3) {
        SCOPED_TRACE(s + 1);
        t += dt;
        const double HR = 4.0 + 4.0 * t / perlen;
        double in = 0.0, out = 0.0;
        for (int J = 0; J < 3; ++J) {
            if (!(HR > land[J])) continue;
            const double h = heads[s][J], bot = land[J] - 1.0;
            const double q = C * (HR - (h > bot ? h : bot));
            ++(h > bot ? head_dependent : fixed);
            (q > 0 ? in : out) += std::fabs(q);
            EXPECT_NEAR(leakage[s]->values[J], q, 1e-3 * std::max(1.0, std::fabs(q))) << "column " << J + 1;
        }
        if (in > 0.0) ++flooded_steps;
        EXPECT_EQ(leakage[s]->method, 0);
        EXPECT_NEAR(tables[s].in.at("RESERV. LEAKAGE"), in, 1e-4 * std::max(in, 1.0));
        EXPECT_NEAR(tables[s].out.at("RESERV. LEAKAGE"), out, 1e-4 * std::max(out, 1.0));
        EXPECT_NEAR(btest::sides_of(*leakage[s]).in, tables[s].in.at("RESERV. LEAKAGE"), 1e-4 * std::max(in, 1.0));
    }
    EXPECT_GE(flooded_steps, 3);
    EXPECT_GE(fixed, 1);
    EXPECT_GE(head_dependent, 1);
}

// The shipped example of a reservoir and subsiding interbeds, as a user
// runs it: every budget closes, the interbeds give water in both years, the
// reservoir feeds the aquifer while it fills and hardly once drawn down; the
// land subsides most at the wells and more in the second year; the delay
// beds' own budget matches their term in the flow budget; the restart
// records hold the heads of 180 strings of 10 nodes.
TEST(ReservoirRuns, ReservoirAndSubsidenceExample) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/reservoir_subsidence", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"basin.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string list = box.read("basin.lst");
    const auto tables = printed_budgets(list);
    expect_budgets_close(tables, 2);
    for (const auto& t : tables) {
        EXPECT_GT(t.in.at("INST. IB STORAGE"), 0.0);
        EXPECT_GT(t.in.at("DELAY IB STORAGE"), 0.0);
    }
    EXPECT_GT(tables[0].in.at("RESERV. LEAKAGE"), 100.0 * tables[1].in.at("RESERV. LEAKAGE"));
    // Compact budgets asked for: the reservoir and interbed records are full
    // ones, and hold the terms.
    const std::vector<vtest::BudgetRecord> records = vtest::read_budget_file(box.path("basin.cbc"));
    int found = 0;
    for (const auto& rec : records) {
        const std::string label = rec.label.substr(rec.label.find_first_not_of(' '));
        if (label != "RESERV. LEAKAGE" && label != "INST. IB STORAGE" && label != "DELAY IB STORAGE") continue;
        SCOPED_TRACE(label + " of period " + std::to_string(rec.pernum));
        ++found;
        EXPECT_EQ(rec.method, 0);
        EXPECT_EQ(rec.numlay, 2);
        const auto& t = tables[static_cast<std::size_t>(rec.pernum - 1)];
        const btest::Sides sides = btest::sides_of(rec);
        EXPECT_NEAR(sides.in, t.in.at(label), 1e-4 * std::max(1.0, t.in.at(label)));
        EXPECT_NEAR(sides.out, t.out.at(label), 1e-4 * std::max(1.0, t.out.at(label)));
    }
    EXPECT_EQ(found, 6);

    const auto subsidence = layer_records(box.path("basin.cmp"));
    ASSERT_EQ(subsidence.size(), 20u);
    const int well = 7 * 15 + 8;  // row 8, column 9
    EXPECT_EQ(subsidence.back().label, "      SUBSIDENCE");
    EXPECT_GT(subsidence.back().values[well], 0.05f);
    EXPECT_GT(subsidence.back().values[well], subsidence[9].values[well]);
    for (float v : subsidence.back().values) EXPECT_LE(v, subsidence.back().values[well]);

    const DelayBudget d = last_delay_budget(list);
    EXPECT_NEAR(d.boundary, -d.storage, 1e-4 * d.storage);
    // The cumulative volumes of the term in the last flow budget: released
    // (in) less taken (out).
    const std::size_t table = list.rfind("VOLUMETRIC BUDGET FOR ENTIRE MODEL");
    const std::size_t in_at = list.find("DELAY IB STORAGE =", table);
    const std::size_t out_at = list.find("DELAY IB STORAGE =", list.find(" OUT:", table));
    ASSERT_NE(out_at, std::string::npos);
    const double in = std::strtod(list.c_str() + in_at + 18, nullptr);
    const double out = std::strtod(list.c_str() + out_at + 18, nullptr);
    EXPECT_NEAR(in - out, d.storage, 1e-4 * d.storage);
    EXPECT_EQ(vtest::ByteReader::from_file(box.path("basin.rst")).size(), 4u + 2u * 4u * 1800u);
}

}  // namespace
