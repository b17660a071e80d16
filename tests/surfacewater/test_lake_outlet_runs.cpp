// End-to-end runs of a steady lake whose outlet takes more water for a rise
// of the stage than the lakebed passes to the aquifer: the gain R, the
// outlet's dQ/dS over the lake's interface conductance, lies between 2 and
// 20. The lake's stage solution holds the outflow of an outer iteration
// fixed; the outflow's slope by the stage in its Newton steps is what makes
// the iteration between stage and outflow contract. Twins under the three
// flow packages, with the same lake conductance and the same aquifer, must
// reach the stage that balances the lake, and so must a steady first period
// that a transient period follows.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/printed_output.hpp"
#include "support/sandbox.hpp"
#include "surfacewater/printed_tables.hpp"

namespace {

// One lake cell of 100 x 100 m (layer 1, bed at 40, inactive) over a
// confined aquifer cell of layer 2 (40 to 30) joined to the cell of layer 3
// (30 to 0), whose other connection is a general head h0 = 42 of
// conductance 1000. The lake's interface conductance is C = 100 under every
// flow package: under block-centred flow the lakebed's 0.01 x A; under
// layer-property and unit flow the lakebed's 0.0125 x A = 125 in series with
// the upper half of layer 2 (vertical conductivity 0.25 over 5 m: 500).
// Between the nodes of layers 2 and 3 the conductance is 250 (block-centred
// VCONT 0.025; 0.25 over 5 m and 0.75 over 15 m). Segment 1 brings Qin = 60
// into the lake and precipitation 0.002 less evaporation 0.001 adds P = 10.
// Segment 2, the outlet, is a Manning channel (n 0.02, slope 0.01, MANCONST
// 1, width W: Kc = sqrt(0.01) x W / 0.02 = 5 W) whose bed starts at z = 42.
// Neither streambed leaks.
constexpr double H0 = 42.0, Z_OUTLET = 42.0, QIN = 60.0, P_NET = 10.0, C_LAKE = 100.0;
constexpr double C_TOTAL = 1.0 / (1.0 / C_LAKE + 1.0 / 250.0 + 1.0 / 1000.0);

double outlet_flow(double kc, double stage) {
    return stage > Z_OUTLET ? kc * std::pow(stage - Z_OUTLET, 5.0 / 3.0) : 0.0;
}
double outlet_slope(double kc, double stage) { return kc * 5.0 / 3.0 * std::pow(stage - Z_OUTLET, 2.0 / 3.0); }

// The steady stage: Qin + P = Kc (Z - z)^(5/3) + C_TOTAL (Z - h0), by bisection.
double steady_stage(double kc) {
    double lo = H0, hi = H0 + (QIN + P_NET) / C_TOTAL;
    for (int i = 0; i < 200; ++i) {
        const double z = 0.5 * (lo + hi);
        (QIN + P_NET - outlet_flow(kc, z) - C_TOTAL * (z - H0) > 0.0 ? lo : hi) = z;
    }
    return 0.5 * (lo + hi);
}

enum class Flow { BCF6, LPF, HUF2 };
const char* name_of(Flow f) { return f == Flow::BCF6 ? "BCF6" : f == Flow::LPF ? "LPF" : "HUF2"; }

struct Twin {
    vtest::Sandbox box;
    Flow flow = Flow::BCF6;
    double width = 200.0;
    double S0 = 42.0;
    // A steady period of one step; with TRANSIENT a transient period of
    // five steps of 2 days follows (short enough for the transient stage
    // update, which takes the outflow of the previous iteration).
    bool transient = false;
    std::string listing;
    vtest::RunResult result;

    double kc() const { return 5.0 * width; }

    void run() {
        const std::string file = flow == Flow::BCF6 ? "m.bcf" : flow == Flow::LPF ? "m.lpf" : "m.huf";
        box.write("m.nam",
                  "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\nOC 14 m.oc\nPCG 15 m.pcg\nLAK 16 m.lak\n"
                  "GHB 17 m.ghb\nSFR 18 m.sfr\nDATA(BINARY) 30 m.hds REPLACE\n" +
                      std::string(name_of(flow)) + " 13 " + file + "\n");
        box.write("m.dis", std::string("3 1 1 ") + (transient ? "2" : "1") +
                               " 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 40.0\n"
                               "CONSTANT 30.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n" +
                               (transient ? "10.0 5 1.0 TR\n" : ""));
        // The aquifer starts near the heads of the balance.
        const std::string s0 = std::to_string(S0);
        box.write("m.bas", "FREE\nCONSTANT 0\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT " + s0 +
                               "\nCONSTANT 42.05\nCONSTANT 42.05\n");
        const auto storage = [&](double coefficient) {
            return transient ? "CONSTANT " + std::to_string(coefficient) + "\n" : std::string();
        };
        std::string lakebed = "0.0125";
        if (flow == Flow::BCF6) {
            lakebed = "0.01";
            box.write(file, "0 -1.0E30 0 1.0 1 0\n0 0 0\nCONSTANT 1.0\n" + storage(1e-3) +
                                "CONSTANT 100.0\nCONSTANT 0.001\n" + storage(1e-3) +
                                "CONSTANT 100.0\nCONSTANT 0.025\n" + storage(3e-3) + "CONSTANT 300.0\n");
        } else if (flow == Flow::LPF) {
            box.write(file,
                      "0 -1.0E30 0\n0 0 0\n0 0 0\n1.0 1.0 1.0\n0 0 0\n0 0 0\n"
                      "CONSTANT 10.0\nCONSTANT 0.25\n" +
                          storage(1e-4) + "CONSTANT 10.0\nCONSTANT 0.25\n" + storage(1e-4) +
                          "CONSTANT 10.0\nCONSTANT 0.75\n" + storage(1e-4));
        } else {
            // The units are the layers.
            box.write(file,
                      "0 -1.0E30 3 6 0 0\n0 0 0\n0 0 0\nU1\nCONSTANT 50.0\nCONSTANT 10.0\n"
                      "U2\nCONSTANT 40.0\nCONSTANT 10.0\nU3\nCONSTANT 30.0\nCONSTANT 30.0\n"
                      "U1 1.0 0\nU2 1.0 0\nU3 1.0 0\n"
                      "HK1 HK 10.0 1\nU1 NONE ALL\nHK2 HK 10.0 1\nU2 NONE ALL\nHK3 HK 10.0 1\nU3 NONE ALL\n"
                      "VK1 VK 0.25 1\nU1 NONE ALL\nVK2 VK 0.25 1\nU2 NONE ALL\nVK3 VK 0.75 1\nU3 NONE ALL\n");
        }
        std::string oc = "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
        for (int s = 1; transient && s <= 5; ++s) oc += "PERIOD 2 STEP " + std::to_string(s) + "\n  SAVE HEAD\n";
        box.write("m.oc", oc);
        box.write("m.pcg", "200 30 1\n1.0E-6 1.0E-3 1.0 2 0 0 1.0\n");
        box.write("m.lak", "1 0\n0.5 100 0.01\n" + s0 + " 41 44\n1 0 0\nCONSTANT 1\nCONSTANT 0\nCONSTANT 0\n" +
                               "CONSTANT " + lakebed + "\nCONSTANT " + lakebed + "\nCONSTANT " + lakebed +
                               "\n0\n0.002 0.001 0 0\n" + (transient ? "-1 -1 0\n" : ""));
        box.write("m.ghb", std::string("1 0\n1\n3 1 1 42.0 1000.0\n") + (transient ? "-1\n" : ""));
        const std::string w = std::to_string(width);
        box.write("m.sfr",
                  "2 2 0 0 1.0 0.00001 -1 0\n2 1 1 1 1 100.0\n2 1 1 2 1 100.0\n2 0 0\n"
                  "1 0 -1 0 60.0 0 0 0\n0.0 1.0 45.0 5.0 0.5\n0.0 1.0 44.0 5.0 0.5\n"
                  "2 1 0 -1 0.0 0 0 0 0.02\n0.0 1.0 42.0 " +
                      w + "\n0.0 1.0 41.0 " + w + "\n" + (transient ? "-1 0 0\n" : ""));
        result = box.run({"m.nam"});
        listing = box.read("m.lst");
    }
    // The lake stage at the end of every step: the head of the lake cell.
    std::vector<double> stages() const { return stest::lake_cell_stages(box.path("m.hds"), 3); }
    // The combined conductance of the lake's interface from the listing's
    // table: the last field of its row.
    double lake_conductance() const {
        const std::size_t at = listing.find("\n   2  1  1  1  6 ");
        if (at == std::string::npos) return 0.0;
        std::istringstream row(listing.substr(at + 1, listing.find('\n', at + 1) - at - 1));
        std::string field, last;
        while (row >> field) last = field;
        return std::stod(last);
    }
};

}  // namespace

// Outlets 200 and 1000 wide (R about 5 and 15), started 0.005 above the
// balance: under each flow package the run converges to the stage that
// balances Qin + P against the outlet and the seepage through the three
// conductances in series, the lake's table closes and the outlet carries
// its rating at the final stage.
TEST(LakeOutletRuns, ASteadyLakeWithASteepOutletConvergesUnderEveryFlowPackage) {
    for (const double width : {200.0, 1000.0}) {
        const double Z = steady_stage(5.0 * width);
        double first = 0.0;  // the block-centred twin's stage
        for (const Flow flow : {Flow::BCF6, Flow::LPF, Flow::HUF2}) {
            SCOPED_TRACE(testing::Message() << name_of(flow) << ", outlet " << width << " wide");
            Twin t;
            t.flow = flow;
            t.width = width;
            t.S0 = Z + 0.005;
            t.run();
            ASSERT_EQ(t.result.status, 0) << t.result.screen << t.listing;
            EXPECT_EQ(t.listing.find("FAILED TO CONVERGE"), std::string::npos);
            // The printed conductance has three digits.
            const double C = t.lake_conductance();
            EXPECT_NEAR(C, C_LAKE, 0.5);
            const auto stages = t.stages();
            ASSERT_EQ(stages.size(), 1u);
            const double S = stages[0];
            const double R = outlet_slope(t.kc(), S) / C;
            EXPECT_GT(R, 2.0);
            EXPECT_LT(R, 20.0);
            // The stage is single precision; the lake closes to 0.01 and the
            // heads to 1e-6.
            EXPECT_NEAR(S, Z, 1e-3);
            if (flow == Flow::BCF6) first = S;
            EXPECT_NEAR(S, first, 1e-3);
            const auto rows = stest::lake_rows(t.listing);
            ASSERT_EQ(rows.size(), 1u);
            const stest::LakeRow& r = rows[0];
            const double net = r.precip - r.evap + r.runoff + r.gw_in - r.gw_out + r.sw_in - r.sw_out - r.use;
            const double gross = r.precip + r.evap + r.gw_in + r.gw_out + r.sw_in + r.sw_out + r.use;
            EXPECT_NEAR(net, 0.0, 1e-3 * gross);
            // The step is 1 long: the table's volumes are the rates.
            EXPECT_NEAR(r.sw_out, outlet_flow(t.kc(), S), 5e-3 * outlet_flow(t.kc(), S));
        }
    }
}

// A steady first period followed by a transient one: under block-centred
// and layer-property flow the steady period converges to the stage of the
// wholly steady block-centred run, and the transient period, whose stresses
// are those of the steady one, keeps it.
TEST(LakeOutletRuns, ASteadyPeriodBeforeATransientOneConvergesAsAWhollySteadyRun) {
    for (const double width : {200.0, 1000.0}) {
        const double Z = steady_stage(5.0 * width);
        Twin steady;
        steady.width = width;
        steady.S0 = Z + 0.005;
        steady.run();
        ASSERT_EQ(steady.result.status, 0) << steady.result.screen << steady.listing;
        const double reference = steady.stages().at(0);
        for (const Flow flow : {Flow::BCF6, Flow::LPF}) {
            SCOPED_TRACE(testing::Message() << name_of(flow) << ", outlet " << width << " wide");
            Twin t;
            t.flow = flow;
            t.width = width;
            t.S0 = Z + 0.005;
            t.transient = true;
            t.run();
            ASSERT_EQ(t.result.status, 0) << t.result.screen << t.listing;
            const auto stages = t.stages();
            ASSERT_EQ(stages.size(), 6u);
            EXPECT_NEAR(stages[0], reference, 1e-3);
            for (std::size_t n = 1; n < stages.size(); ++n) EXPECT_NEAR(stages[n], reference, 1e-3) << "step " << n;
        }
    }
}
