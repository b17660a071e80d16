// End-to-end runs of the executable with horizontal-flow barriers,
// specified flows and heads from time series, and interbed storage: heads
// read back from the binary head file against closed forms, every printed
// budget closing, and each package's term against the records it saved.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

std::string words(const std::vector<double>& v) {
    std::string s;
    for (double x : v) {
        s += ' ';
        s += std::to_string(x);
    }
    return s;
}

// The cumulative volume in of a term in the budget table of the step and
// period (the first number after its label on the IN side).
double cumulative_in(const std::string& listing, int step, int period, const std::string& label) {
    char heading[96];
    std::snprintf(heading, sizeof heading,
                  "VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP%3d IN STRESS PERIOD%4d", step, period);
    const std::size_t table = listing.find(heading);
    if (table == std::string::npos) return -1.0;
    const std::size_t at = listing.find(label + " =", table);
    return at == std::string::npos ? -1.0 : std::strtod(listing.c_str() + at + label.size() + 2, nullptr);
}

// A strip of N cells between fixed heads hL (column 1) and hR (column N)
// with a barrier of characteristic c between columns B and B+1.
//   Confined, transmissivity T: every face of width W and length dx has the
//   resistance dx / (T W), the barrier's face also 1 / (c thk W); the head
//   falls linearly in each part, with the flow q = (hL - hR) / R.
//   Unconfined over a bottom at 0 (layer type 1, arithmetic mean, so that
//   the discrete flux is exact), the barrier's thickness the mean of the two
//   heads: q = K W (h_j^2 - h_j+1^2) / (2 dx) between cells and
//   W (h_B^2 - h_B+1^2) / (2 (dx / K + 1 / c)) across the barrier, so
//   h^2 = hL^2 - 2 q x / (K W) with x the distance plus K / c beyond it.
TEST(BarrierRuns, StripWithABarrierAcrossIt) {
    struct Case {
        const char* name;
        int N, B;
        double dx, W, hL, hR, c;
        bool confined;
        double property;  // T, or K
    };
    for (const Case& k : {Case{"Confined", 11, 5, 10.0, 1.0, 10.0, 0.0, 0.1, true, 100.0},
                          Case{"Unconfined", 21, 10, 50.0, 10.0, 10.0, 6.0, 0.01, false, 5.0}}) {
        SCOPED_TRACE(k.name);
        const double thk = 10.0;  // the layer from 10 down to 0
        Model m;
        m.dis = "1 1 " + std::to_string(k.N) + " 1 4 2\n0\nCONSTANT " + std::to_string(k.dx) + "\nCONSTANT " +
                std::to_string(k.W) + "\nCONSTANT " + std::to_string(k.confined ? thk : 20.0) +
                "\nCONSTANT 0.0\n1.0 1 1.0 SS\n";
        std::vector<double> ib(static_cast<std::size_t>(k.N), 1.0), h0(static_cast<std::size_t>(k.N), k.hL);
        ib.front() = ib.back() = -1.0;
        h0.back() = k.hR;
        std::string ibound;
        for (double v : ib) ibound += " " + std::to_string(static_cast<int>(v));
        m.bas = "FREE\nINTERNAL 1 (FREE) 0\n" + ibound + "\n-999.0\nINTERNAL 1.0 (FREE) 0\n" + words(h0) + "\n";
        m.bcf = std::string("40 -1E30 0 0 0 0\n") + (k.confined ? "0" : "11") + "\nCONSTANT 1.0\nCONSTANT " +
                std::to_string(k.property) + "\n";
        m.oc = "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n";
        // The barrier given from its second cell.
        m.packages = {{"HFB6", "0 0 1\n1 1 " + std::to_string(k.B + 1) + " 1 " + std::to_string(k.B) + " " +
                                   std::to_string(k.c) + "\n"}};
        m.run();

        const double L = (k.N - 1) * k.dx;
        double q = 0.0;
        std::vector<double> expected(static_cast<std::size_t>(k.N));
        if (k.confined) {
            const double R = L / (k.property * k.W) + 1.0 / (k.c * thk * k.W);
            q = (k.hL - k.hR) / R;
            for (int J = 1; J <= k.N; ++J) {
                const double r = (J - 1) * k.dx / (k.property * k.W) + (J > k.B ? 1.0 / (k.c * thk * k.W) : 0.0);
                expected[static_cast<std::size_t>(J - 1)] = k.hL - q * r;
            }
        } else {
            const double extra = k.property / k.c;
            q = k.property * k.W * (k.hL * k.hL - k.hR * k.hR) / (2.0 * (L + extra));
            for (int J = 1; J <= k.N; ++J) {
                const double x = (J - 1) * k.dx + (J > k.B ? extra : 0.0);
                expected[static_cast<std::size_t>(J - 1)] = std::sqrt(k.hL * k.hL - 2.0 * q * x / (k.property * k.W));
            }
        }
        const auto heads = m.heads(k.N, 1);
        ASSERT_EQ(heads.size(), 1u);
        // Tolerance: single-precision conductances and the solver's closure.
        for (int J = 1; J <= k.N; ++J)
            EXPECT_NEAR(heads[0][J - 1], expected[static_cast<std::size_t>(J - 1)], 1e-4 * k.hL) << "column " << J;
        const auto tables = printed_budgets(m.listing);
        expect_budgets_close(tables, 1);
        EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), q, 1e-4 * q);
    }
}

// A strip of 11 cells 10 long and 1 wide, T = 100 (resistance 1 from
// column 1 to 11), whose column 1 is a specified-head cell of the series
// 10, 20, 10 at the times 0, 10, 20 and whose column 6 receives a specified
// flow of the series 0, 4, 0; column 11 is held at 0. Four steady periods of
// length 5 (the option asks for the series in steady periods): the head of
// column 1 is the series at the end of each period, the flow its mean over
// the period (1, 3, 3, 1); half of it leaves through each end, so column 1
// gives h1 - Q/2 and column 11 takes h1 + Q/2.
TEST(SpecifiedFlowRuns, StripDrivenByTimeSeries) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact records" : "full records");
        Model m;
        m.dis =
            "1 1 11 4 4 2\n0\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
            "5.0 1 1.0 SS\n5.0 1 1.0 SS\n5.0 1 1.0 SS\n5.0 1 1.0 SS\n";
        m.bas = "FREE\nINTERNAL 1 (FREE) 0\n1 1 1 1 1 1 1 1 1 1 -1\n-999.0\nCONSTANT 0.0\n";
        m.bcf = "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 100.0\n";
        m.oc = compact ? "HEAD SAVE UNIT 30\nCOMPACT BUDGET\n" : "HEAD SAVE UNIT 30\n";
        for (int p = 1; p <= 4; ++p)
            m.oc += "PERIOD " + std::to_string(p) + " STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
        m.packages = {{"FHB",
                       "3 1 1 1 40 0 0\n20 1.0 0\n0 10 20\n20 1.0 0\n1 1 6 0 0.0 4.0 0.0\n"
                       "20 1.0 0\n1 1 1 0 10.0 20.0 10.0\n"}};
        m.run();

        const double h1[] = {15.0, 20.0, 15.0, 10.0}, Q[] = {1.0, 3.0, 3.0, 1.0};
        const auto heads = m.heads(11, 1);
        ASSERT_EQ(heads.size(), 4u);
        const auto tables = printed_budgets(m.listing);
        expect_budgets_close(tables, 4);
        const std::vector<vtest::BudgetRecord> records = m.records();
        std::vector<const vtest::BudgetRecord*> flows;
        for (const auto& r : records)
            if (r.label == " SPECIFIED FLOWS") flows.push_back(&r);
        ASSERT_EQ(flows.size(), 4u);
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_EQ(heads[p][0], static_cast<float>(h1[p]));
            EXPECT_NEAR(tables[p].in.at("SPECIFIED FLOWS"), Q[p], 1e-6);
            EXPECT_NEAR(tables[p].in.at("CONSTANT HEAD"), h1[p] - Q[p] / 2.0, 1e-4 * h1[p]);
            EXPECT_NEAR(tables[p].out.at("CONSTANT HEAD"), h1[p] + Q[p] / 2.0, 1e-4 * h1[p]);
            const vtest::BudgetRecord& r = *flows[static_cast<std::size_t>(p)];
            EXPECT_EQ(r.method, compact ? 2 : 0);
            EXPECT_NEAR(btest::sides_of(r).in, tables[p].in.at("SPECIFIED FLOWS"), 1e-6);
        }
    }
}

// Theis drawdown around a well pumping from a confined aquifer with
// interbeds: the interbeds add their storage to the aquifer's, the
// inelastic factor when the critical head starts at the head (every drawdown
// then lies below it), the elastic one when it lies far below. Telescoping
// grid and growing steps as in the flow package's own Theis test, the
// period as much longer as the storage is larger; from the 20th step on the
// drawdown follows Theis with the summed storage within 2%.
// The interbed term shares the water released from storage in the ratio of
// the two storage factors, and it equals the sum of its cell-by-cell record.
TEST(InterbedRuns, TheisDrawdownWithTheStorageOfTheInterbeds) {
    const int N = 51, c = 26;
    const double T = 100.0, S = 1e-4, Q = 500.0, Se = 1e-4, Sv = 1e-3;
    std::vector<double> width(N), x(N);
    for (int J = 0; J < N; ++J) width[J] = std::pow(1.3, std::abs(J + 1 - c));
    x[c - 1] = 0.0;
    for (int J = c; J < N; ++J) x[J] = x[J - 1] + (width[J - 1] + width[J]) / 2.0;
    struct Case {
        const char* name;
        double HC, interbed;  // the starting critical head, the storage factor that acts
    };
    for (const Case& k : {Case{"Inelastic", 0.0, Sv}, Case{"Elastic", -1.0e6, Se}}) {
        SCOPED_TRACE(k.name);
        // The period stretched by the storage, so that u = r^2 S / (4 T t)
        // of every step and cell is that of the aquifer alone in 0.25.
        const double St = S + k.interbed;
        const double perlen = 0.25 * St / S;
        Model m;
        const std::string n = std::to_string(N), centre = std::to_string(c);
        m.dis = "1 " + n + " " + n + " 1 4 2\n0\nINTERNAL 1.0 (FREE) 0\n" + words(width) + "\nINTERNAL 1.0 (FREE) 0\n" +
                words(width) + "\nCONSTANT 10.0\nCONSTANT 0.0\n" + std::to_string(perlen) + " 40 1.15 TR\n";
        m.bas = "FREE\nCONSTANT 1\n-999.0\nCONSTANT 0.0\n";
        m.bcf = "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0E-4\nCONSTANT 100.0\n";
        m.oc = "HEAD SAVE UNIT 30\n";
        for (int s : {20, 30, 40})
            m.oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
        m.packages = {{"WEL", "1 0\n1\n1 " + centre + " " + centre + " -500.0\n"},
                      {"IBS", "        40         0\n 1\nCONSTANT " + std::to_string(k.HC) +
                                  "\nCONSTANT 1.0E-4\nCONSTANT 1.0E-3\nCONSTANT 0.0\n"}};
        m.run();

        // The times of the saved steps: the period in 40 steps growing by 1.15.
        std::vector<double> t;
        double dt = perlen * 0.15 / (std::pow(1.15, 40) - 1.0), tsim = 0.0;
        for (int s = 1; s <= 40; ++s, dt *= 1.15) {
            tsim += dt;
            if (s == 20 || s == 30 || s == 40) t.push_back(tsim);
        }
        auto theis = [&](double r, double time) {
            const double u = r * r * St / (4.0 * T * time);
            return Q / (4.0 * std::numbers::pi * T) * -std::expint(-u);
        };
        const auto heads = m.heads(N, N);
        ASSERT_EQ(heads.size(), 3u);
        for (std::size_t s = 0; s < 3; ++s)
            for (int J = c + 4; J <= c + 16; J += 4) {
                const double r = x[J - 1];
                EXPECT_NEAR(-heads[s][(c - 1) * N + (J - 1)], theis(r, t[s]), 0.02 * theis(r, t[s]))
                    << "r = " << r << ", t = " << t[s];
            }

        const auto tables = printed_budgets(m.listing);
        expect_budgets_close(tables, 3);
        const std::vector<vtest::BudgetRecord> records = m.records();
        std::vector<const vtest::BudgetRecord*> interbed;
        for (const auto& r : records)
            if (r.label == "INTERBED STORAGE") interbed.push_back(&r);
        ASSERT_EQ(interbed.size(), 3u);
        for (std::size_t s = 0; s < 3; ++s) {
            const double released = tables[s].in.at("INTERBED STORAGE");
            EXPECT_NEAR(released / tables[s].in.at("STORAGE"), k.interbed / S, 1e-3 * k.interbed / S);
            EXPECT_NEAR(tables[s].in.at("STORAGE") + released, Q, 1e-3 * Q);
            EXPECT_EQ(interbed[s]->method, 0);
            EXPECT_NEAR(btest::sides_of(*interbed[s]).in, released, 1e-4 * released);
        }
    }
}

// A steady period 1 sets the critical heads where its heads lie below
// them; the transient period 2, under the same boundaries, keeps the heads,
// compacts nothing and saves the critical heads and compaction its output
// flags ask for; a steady period 3 stops the run at its start.
TEST(InterbedRuns, SteadyFirstPeriodThenTransientAndASteadyThirdPeriodStops) {
    Model m;
    m.dis =
        "1 1 5 3 4 2\n0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 20.0\nCONSTANT 0.0\n"
        "1.0 1 1.0 SS\n1.0 1 1.0 TR\n1.0 1 1.0 SS\n";
    m.bas = "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-999.0\nINTERNAL 1.0 (FREE) 0\n10 10 10 10 0\n";
    m.bcf = "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0E-4\nCONSTANT 100.0\n";
    m.oc = "PERIOD 1 STEP 1\n  PRINT BUDGET\nPERIOD 2 STEP 1\n  PRINT BUDGET\n";
    m.more_files = "DATA(BINARY) 50 m.ibs REPLACE\n";
    m.packages = {{"IBS",
                   "         0         1\n 1\nCONSTANT 6.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.0\n"
                   "         0         0         0         0        50        50\n"
                   "         1         0         0         0         1         1\n"}};
    const vtest::RunResult r = m.start();
    EXPECT_NE(r.status, 0);
    EXPECT_NE(m.listing.find(" INTERBED STORAGE INAPPROPRIATE FOR A STEADY-STATE\n"
                             " STRESS PERIOD AFTER PERIOD 1 -- SIMULATION STOPPING.\n"),
              std::string::npos)
        << m.listing;
    const auto tables = printed_budgets(m.listing);
    expect_budgets_close(tables, 2);
    EXPECT_EQ(tables[0].in.at("INTERBED STORAGE"), 0.0);
    EXPECT_EQ(tables[1].in.at("INTERBED STORAGE"), 0.0);
    EXPECT_NE(m.listing.find("      SUBSIDENCE IN LAYER   1 AT END OF TIME STEP   1 IN STRESS PERIOD    2"),
              std::string::npos);

    // The compaction, then the critical heads: the lower of 6 and the steady
    // heads 10, 7.5, 5, 2.5 and 0 (the starting head 0 had lowered it there).
    vtest::ByteReader b = vtest::ByteReader::from_file(m.box.path("m.ibs"));
    const std::vector<double> hc = {6.0, 6.0, 5.0, 2.5, 0.0};
    const std::vector<double> compaction(5, 0.0);
    struct Saved {
        const char* label;
        const std::vector<double>& values;
    };
    for (const Saved& saved : {Saved{"      COMPACTION", compaction}, Saved{"   CRITICAL HEAD", hc}}) {
        const std::string label = saved.label;
        SCOPED_TRACE(label);
        EXPECT_EQ(b.i32(), 1);
        EXPECT_EQ(b.i32(), 2);
        b.f32();
        EXPECT_EQ(b.f32(), 2.0f);  // the total time
        EXPECT_EQ(b.text(16), label);
        b.i32();
        b.i32();
        EXPECT_EQ(b.i32(), 1);
        for (int J = 0; J < 5; ++J) {
            const float v = b.f32();
            EXPECT_NEAR(v, saved.values[static_cast<std::size_t>(J)], 1e-5) << "column " << J + 1;
        }
    }
    EXPECT_TRUE(b.at_end());
}

}  // namespace

// The shipped example of a faulted basin with compacting interbeds, as a
// user runs it: the pumped side of the fault draws down and subsides, the
// other side hardly; the subsidence, inelastic, stays through the recovery;
// the water the interbeds gave is the volume of the subsidence.
TEST(InterbedRuns, FaultedBasinSubsidenceExample) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/faulted_basin_subsidence", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"fault.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string list = box.read("fault.lst");
    const auto tables = printed_budgets(list);
    expect_budgets_close(tables, 2);
    EXPECT_NEAR(tables[0].out.at("WELLS"), 2000.0, 1e-3);

    const int NC = 20, NR = 15;
    const auto heads = btest::head_records(box.path("fault.hds"), NC, NR);
    ASSERT_EQ(heads.size(), 2u);
    for (int I = 1; I <= NR; ++I) {
        const float west = heads[0][(I - 1) * NC + 11], east = heads[0][(I - 1) * NC + 12];
        EXPECT_GT(east - west, 4.0f) << "row " << I;  // the fault holds the drawdown on its western side
    }

    // Subsidence saved at every step: layer records of layer 1.
    vtest::ByteReader b = vtest::ByteReader::from_file(box.path("fault.sub"));
    std::vector<std::vector<float>> subsidence;
    while (!b.at_end()) {
        b.i32();
        b.i32();
        b.f32();
        b.f32();
        EXPECT_EQ(b.text(16), "      SUBSIDENCE");
        b.i32();
        b.i32();
        EXPECT_EQ(b.i32(), 1);
        subsidence.emplace_back();
        for (int n = 0; n < NC * NR; ++n) subsidence.back().push_back(b.f32());
    }
    ASSERT_EQ(subsidence.size(), 20u);
    const std::vector<float>& pumped = subsidence[9];
    const std::vector<float>& recovered = subsidence[19];
    double volume = 0.0;
    for (int n = 0; n < NC * NR; ++n) volume += pumped[static_cast<std::size_t>(n)] * 250.0 * 250.0;
    EXPECT_NEAR(volume, cumulative_in(list, 10, 1, "INTERBED STORAGE"), 1e-3 * volume);
    const int well = 7 * NC + 4;  // row 8, column 5
    EXPECT_GT(pumped[well], 0.01f);
    EXPECT_LT(pumped[7 * NC + 15], 0.1f * pumped[well]);  // east of the fault
    EXPECT_GT(recovered[well], 0.95f * pumped[well]);     // elastic rebound only
    EXPECT_LT(recovered[well], pumped[well]);
}
