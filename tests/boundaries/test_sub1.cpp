// The subsidence package on a few cells: the delay-bed string equations
// against a dense solve and the node balances they stand for, the no-delay
// terms and compaction against the elastic and inelastic storage over a
// head history, the interbeds after a steady first period, the restart
// records read back bit for bit, the output phase and its control records,
// and the stops on input the package cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1sub1.hpp"
#include "support/byte_reader.hpp"
#include "support/dense_system.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int SUB = 23;

// NPER periods of NTSTEP steps each, transient unless a test says otherwise.
struct SubsidenceWorld : BoundaryWorld {
    SubsidenceWorld(int numcol, int numrow, int numlay, float delr = 10.0f, float delc = 20.0f, int nper = 1,
                    int ntstep = 1)
        : BoundaryWorld(numcol, numrow, numlay, delr, delc) {
        sim.NPER = nper;
        for (int k = 1; k <= nper; ++k) {
            sim.NTSTEP[k] = ntstep;
            sim.SSFLAG[k] = 0;
        }
    }
    void start(const std::string& text) {
        input(slot::SUB, SUB, text);
        GWF1SUB1ALP(sim);
        GWF1SUB1RPP(sim);
    }
    Gwf1Sub1& p() { return sim.sub; }
};

// --- the delay-bed string ------------------------------------------------------------------

// Strings of 2, 3 and 20 nodes, some nodes below their preconsolidation
// head: the corrections of the elimination are those of a dense solve of the
// same equations, and the corrected heads satisfy every node's balance: the
// flow from its neighbours (2 C from the aquifer at HA to node 1, C between
// nodes, none across the centre plane) equals the storage the slice gains,
// w ST (S h + (SE - S) pc - SE ho), S chosen from the heads before the solve
// and w = 1/2 for the centre node.
TEST(DelayBedString, EliminationAgreesWithADenseSolveAndTheNodeBalances) {
    const float C = 0.5f, SE = 1.0e-3f, SV = 2.0e-2f, DZ = 0.1f, RDT = 0.25f, HA = 8.0f;
    for (const int n : {2, 3, 20}) {
        SCOPED_TRACE(n);
        std::vector<float> h(n), ho(n), pc(n);
        for (int i = 0; i < n; ++i) {
            ho[i] = 10.0f - 0.01f * i;
            h[i] = 9.5f + 0.02f * i;
            pc[i] = (i % 2 == 0) ? 9.8f : 9.0f;  // even nodes start below it
        }
        std::vector<float> D(n), O(n), R(n);
        SGWF1SUB1A(HA, RDT, C, SE, SV, DZ, h.data(), ho.data(), pc.data(), n, D.data(), O.data(), R.data());
        for (int i = 0; i < n; ++i) EXPECT_EQ(O[i], C);

        // The same equations solved densely in double precision.
        std::vector<std::vector<double>> A(n, std::vector<double>(n + 1, 0.0));
        for (int i = 0; i < n; ++i) {
            A[i][i] = D[i];
            if (i > 0) A[i][i - 1] = C;
            if (i < n - 1) A[i][i + 1] = C;
            A[i][n] = R[i];
        }
        const std::vector<double> e = vtest::solve_augmented(A);

        SGWF1SUB1S(n, D.data(), O.data(), R.data());
        double emax = 0.0;
        for (double x : e) emax = std::max(emax, std::fabs(x));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(R[i], e[i], 1e-5 * emax) << "node " << i + 1;

        const double ST = DZ * RDT;
        for (int i = 0; i < n; ++i) {
            auto H = [&](int k) { return static_cast<double>(h[k]) + e[k]; };
            const double S = h[i] < pc[i] ? SV : SE;
            const double w = i == n - 1 ? 0.5 : 1.0;
            double flow = i == 0 ? 2.0 * C * (HA - H(0)) : C * (H(i - 1) - H(i));
            if (i < n - 1) flow += C * (H(i + 1) - H(i));
            const double storage = w * ST * (S * H(i) + (SE - S) * pc[i] - SE * ho[i]);
            EXPECT_NEAR(flow, storage, 1e-5 * C * 10.0) << "node " << i + 1;
        }
    }
}

// The formulation of a delay cell: a string of 3 nodes at 10 over beds
// whose critical head is 9.5, in a cell now at 9, the second of a row whose
// first (delay beds too) is inactive, so that its string is nodes 4 to 6.
// The string is solved again at the predicted head HNEW + HPREDFAC d, d the
// solver's last change with the strongly implicit procedure once the strings
// have been walked (0 before, and with any other solver), unless that change
// is below HCLOSE after the first MINITDLY iterations; DHRELAX scales the
// corrections. The release enters the right-hand side alone, and is what
// the budget phase finds for the same heads.
TEST(DelayBedString, FormulationOfADelayCell) {
    struct Case {
        const char* name;
        bool sip, walked;
        float change;  // the solver's last change at the cell
        int iteration, MINITDLY;
        float HPREDFAC, DHRELAX;
        bool solved;
        float ha;  // the predicted head the string is solved at
    };
    const std::vector<Case> cases = {
        {"FirstWalkUsesNoHeadChange", true, false, 0.5f, 1, 1, 1.0f, 1.0f, true, 9.0f},
        {"FirstWalkAfterTheEarlyIterations", true, false, 0.5f, 1, 0, 1.0f, 1.0f, false, 0.0f},
        {"LargeChangeExtrapolated", true, true, 0.5f, 3, 0, 1.0f, 1.0f, true, 9.5f},
        {"PartOfTheChange", true, true, 0.5f, 3, 0, 0.5f, 1.0f, true, 9.25f},
        {"SmallChangeKeepsTheHeads", true, true, 0.001f, 3, 2, 1.0f, 1.0f, false, 0.0f},
        {"EarlyIterationsSolveEveryString", true, true, 0.001f, 2, 2, 1.0f, 1.0f, true, 9.001f},
        {"OtherSolverSolvesEveryString", false, true, 0.5f, 5, 0, 1.0f, 1.0f, true, 9.0f},
        {"HalfTheCorrection", false, true, 0.0f, 5, 0, 1.0f, 0.5f, true, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubsidenceWorld w(2, 1, 1);
        for (int J = 1; J <= 2; ++J) w.head(1, 1, J) = 10.0;
        char item1[96];
        std::snprintf(item1, sizeof item1, "40 0 0 1 1 3 %g %g %d 0 0\n", c.HPREDFAC, c.DHRELAX, c.MINITDLY);
        w.start(std::string(item1) +
                "1\nCONSTANT 2.0\n1.0E-3 1.0E-4 1.0E-3\n"
                "CONSTANT 10.0\nCONSTANT 9.5\nCONSTANT 0.0\nCONSTANT 2.0\nCONSTANT 1\n");
        ASSERT_EQ(w.p().NDNODES, 6);
        w.IBOUND(1, 1, 1) = 0;
        w.sim.HCLOSE = 0.01f;
        w.sim.DELT = 2.0f;
        w.sim.ITERNUM = c.iteration;
        w.p().delay_walked = c.walked;
        // The solver's change array, handed on by the driver when the
        // solver keeps one.
        const std::int32_t change_at = w.sim.X.reserve(w.sim.NUMCELL);
        w.sim.X.allocate(w.sim.X.used());
        w.sim.X.ptr(change_at)[1] = c.change;
        w.head(1, 1, 2) = 9.0;
        w.sim.HPREV()[1] = 9.0f;

        std::vector<float> h(w.p().DLYHEAD.begin() + 3, w.p().DLYHEAD.end());
        if (c.solved) {
            const float dz = w.p().DZ[1];
            std::vector<float> D(3), O(3), R(3);
            SGWF1SUB1A(c.ha, 0.5f, 1.0e-3f / dz, 1.0e-4f, 1.0e-3f, dz, h.data(), w.p().DLYHEADOLD.data() + 3,
                       w.p().DLYPCHEAD.data() + 3, 3, D.data(), O.data(), R.data());
            SGWF1SUB1S(3, D.data(), O.data(), R.data());
            for (int i = 0; i < 3; ++i) h[i] = h[i] + c.DHRELAX * R[i];
        }
        w.clear_equations();
        GWF1SUB1FM(w.sim, c.sip ? w.sim.X.ptr(change_at) : nullptr);
        EXPECT_TRUE(w.p().delay_walked);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w.p().DLYHEAD[3 + i], h[i]) << "node " << i + 1;
            EXPECT_EQ(w.p().DLYHEAD[i], 10.0f);  // the inactive cell's string is left
        }
        EXPECT_EQ(w.headcoef(1, 1, 2), 0.0f);
        EXPECT_EQ(w.rightside(1, 1, 1), 0.0f);
        const float released = -w.rightside(1, 1, 2);
        if (c.solved) {
            EXPECT_GT(released, 0.0f);  // the falling beds give water
        } else {
            EXPECT_EQ(released, 0.0f);  // heads still those of the step's start
        }

        w.sim.NBUDTERM = 1;
        w.sim.ICBCFL = 1;
        GWF1SUB1BD(w.sim);
        EXPECT_EQ(w.label(1), "DELAY IB STORAGE");
        EXPECT_NEAR(w.rate_in(1), released, 1e-6 * std::max(released, 1.0f));
        const auto r = w.records().back();
        EXPECT_NEAR(r.values[1], released, 1e-6 * std::max(released, 1.0f));
        // The step's compaction: the volume over the cell's area.
        EXPECT_NEAR(w.p().DLYCOMP[1], released * 2.0f / 200.0f, 1e-6 * std::max(released, 1.0f));
    }
}

// Two delay systems in the same layer of a row of eleven cells, each cell at
// its own head: every string's new heads are those of its own solution
// alone, and the right-hand side of each cell loses the release of both its
// strings, which is what the budget phase records for the cell.
TEST(DelayBedString, EveryStringOfAFormulateAsIfSolvedAlone) {
    const int N = 11;
    SubsidenceWorld w(N, 1, 1);
    for (int J = 1; J <= N; ++J) w.head(1, 1, J) = 10.0;
    w.start(
        "40 0 0 2 2 4 0.0 1.0 0 0 0\n1 1\nCONSTANT 1.0\nCONSTANT 2.0\n"
        "1.0E-3 1.0E-4 1.0E-3\n5.0E-4 2.0E-4 3.0E-3\n"
        "CONSTANT 10.0\nCONSTANT 9.7\nCONSTANT 0.0\nCONSTANT 2.0\nCONSTANT 1\n"
        "CONSTANT 10.0\nCONSTANT 9.9\nCONSTANT 0.0\nCONSTANT 1.5\nCONSTANT 2\n");
    for (int J = 1; J <= N; ++J) w.head(1, 1, J) = 9.0 + 0.08 * J;  // all below the start
    const std::vector<float> before = w.p().DLYHEAD;
    w.clear_equations();
    GWF1SUB1FM(w.sim, nullptr);
    const float props[2][3] = {{1.0e-3f, 1.0e-4f, 1.0e-3f}, {5.0e-4f, 2.0e-4f, 3.0e-3f}};
    for (int s = 0; s < 2; ++s)
        for (int J = 0; J < N; ++J) {
            SCOPED_TRACE("system " + std::to_string(s + 1) + ", column " + std::to_string(J + 1));
            const int node = (s * N + J) * 4;
            const float dz = w.p().DZ[s * N + J];
            std::vector<float> h(before.begin() + node, before.begin() + node + 4), D(4), O(4), R(4);
            SGWF1SUB1A(static_cast<float>(w.head(1, 1, J + 1)), 1.0f, props[s][0] / dz, props[s][1], props[s][2], dz,
                       h.data(), w.p().DLYHEADOLD.data() + node, w.p().DLYPCHEAD.data() + node, 4, D.data(), O.data(),
                       R.data());
            SGWF1SUB1S(4, D.data(), O.data(), R.data());
            for (int i = 0; i < 4; ++i) EXPECT_EQ(w.p().DLYHEAD[node + i], h[i] + R[i]) << "node " << i + 1;
        }
    const std::vector<float> rightside(w.sim.RIGHTSIDE(), w.sim.RIGHTSIDE() + N);
    w.sim.NBUDTERM = 1;
    w.sim.ICBCFL = 1;
    GWF1SUB1BD(w.sim);
    const auto r = w.records().back();
    for (int J = 0; J < N; ++J) {
        EXPECT_LT(rightside[J], 0.0f);
        EXPECT_EQ(rightside[J], -r.values[J]) << "column " << J + 1;
    }
}

// --- no-delay interbeds --------------------------------------------------------------------------

// Interbeds with a critical head of 8, elastic storage coefficient 1e-3 and
// inelastic 2e-2 (0.2 and 4 over a cell of 200), in cells starting at 10,
// steps of length 2. A cell whose head stays above 8 gets the elastic terms,
// one below it the inelastic coefficient and the critical head's share in
// the right-hand side; inactive and specified-head cells none; a steady
// period changes nothing.
TEST(NoDelayInterbeds, TermsOfEachCase) {
    struct Case {
        const char* name;
        int ibound;
        double h;  // head of the iteration
        bool steady;
        float headcoef;  // expected; the right-hand side follows from it
    };
    const float se = 0.5f * 0.2f, sv = 0.5f * 4.0f;  // over the step length 2
    const std::vector<Case> cases = {
        {"AboveTheCriticalHead", 1, 9.0, false, -se}, {"AtTheCriticalHead", 1, 8.0, false, -se},
        {"BelowTheCriticalHead", 1, 7.0, false, -sv}, {"Inactive", 0, 7.0, false, 0.0f},
        {"SpecifiedHead", -1, 7.0, false, 0.0f},      {"SteadyPeriod", 1, 7.0, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubsidenceWorld w(1, 1, 1);
        w.head(1, 1, 1) = 10.0;
        w.start("0 0 1 0 0 0 0.0 0.0 0 0 0\n1\nCONSTANT 8.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.0\n");
        w.sim.SSFLAG[1] = c.steady ? 1 : 0;
        w.sim.DELT = 2.0f;
        w.IBOUND(1, 1, 1) = c.ibound;
        w.sim.HPREV()[0] = 10.0f;
        w.head(1, 1, 1) = c.h;
        w.clear_equations();
        w.sim.RIGHTSIDE()[0] = 3.0f;  // what other packages put there
        GWF1SUB1FM(w.sim, nullptr);
        EXPECT_EQ(w.headcoef(1, 1, 1), c.headcoef);
        // RIGHTSIDE - (SK - SE') HC - SE' HPREV, in extended precision and rounded once.
        const long double sk = -c.headcoef, e = c.headcoef == 0.0f ? 0.0L : static_cast<long double>(se);
        const float rightside = static_cast<float>(3.0L - (sk - e) * 8.0L - e * 10.0L);
        EXPECT_EQ(w.rightside(1, 1, 1), rightside);
    }
}

// The compaction over a head history from 10: a fall to 9 compacts the beds
// elastically by Ske (10 - 9); a fall to 7 past the critical head 8 by
// Ske (10 - 8) + Skv (8 - 7), and the critical head follows to 7; the
// recovery to 9 swells them elastically by Ske (9 - 7) from there. The
// budget term carries the volumes (compaction times area) per unit time and
// cumulated; a steady period lowers the critical head without a term.
TEST(NoDelayInterbeds, CompactionOverAHeadHistory) {
    const double Ske = 1e-3, Skv = 2e-2, area = 200.0, dt = 2.0;
    SubsidenceWorld w(2, 1, 1);
    w.head(1, 1, 1) = w.head(1, 1, 2) = 10.0;
    w.start("40 0 1 0 0 0 0.0 0.0 0 0 0\n1\nCONSTANT 8.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.0\n");
    w.sim.DELT = static_cast<float>(dt);
    double cumulative = 0.0;
    // Column 1 falls to 9 and stays; column 2 falls to 7, then recovers to 9.
    struct Step {
        double h1, h2;
        double comp1, comp2, pc2;  // expected after the step
    };
    const std::vector<Step> steps = {
        {9.0, 7.0, Ske * 1.0, Ske * 2.0 + Skv * 1.0, 7.0},
        {9.0, 9.0, Ske * 1.0, Ske * 2.0 + Skv * 1.0 - Ske * 2.0, 7.0},
    };
    for (std::size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(s + 1);
        for (int J = 1; J <= 2; ++J) w.sim.HPREV()[J - 1] = static_cast<float>(w.head(1, 1, J));
        w.head(1, 1, 1) = steps[s].h1;
        w.head(1, 1, 2) = steps[s].h2;
        const float before1 = w.p().COMPND[0], before2 = w.p().COMPND[1];
        w.sim.NBUDTERM = 1;
        w.sim.ICBCFL = 1;
        GWF1SUB1BD(w.sim);
        EXPECT_EQ(w.label(1), "INST. IB STORAGE");
        EXPECT_NEAR(w.p().COMPND[0], steps[s].comp1, 1e-7);
        EXPECT_NEAR(w.p().COMPND[1], steps[s].comp2, 1e-7);
        EXPECT_EQ(w.p().PCHEADND[1], static_cast<float>(steps[s].pc2));
        EXPECT_EQ(w.p().PCHEADND[0], 8.0f);
        // The volumes of the step: positive ones released into the aquifer.
        const double v1 = (w.p().COMPND[0] - before1) * area, v2 = (w.p().COMPND[1] - before2) * area;
        const double in = std::max(v1, 0.0) + std::max(v2, 0.0), out = -std::min(v1, 0.0) - std::min(v2, 0.0);
        cumulative += in;
        EXPECT_NEAR(w.rate_in(1), in / dt, 1e-5);
        EXPECT_NEAR(w.rate_out(1), out / dt, 1e-5);
        EXPECT_NEAR(w.sim.BUDVAL[1][0], cumulative, 1e-5);
        // The record holds the rate of each cell.
        const auto r = w.records().back();
        EXPECT_EQ(r.label, "INST. IB STORAGE");
        EXPECT_NEAR(r.values[0], v1 / dt, 1e-5);
        EXPECT_NEAR(r.values[1], v2 / dt, 1e-5);
    }
    w.sim.PERNUM = 1;
    w.sim.SSFLAG[1] = 1;
    w.head(1, 1, 1) = 6.0;
    const float comp = w.p().COMPND[0];
    w.sim.NBUDTERM = 1;
    GWF1SUB1BD(w.sim);
    EXPECT_EQ(w.rate_in(1), 0.0f);
    EXPECT_EQ(w.rate_out(1), 0.0f);
    EXPECT_EQ(w.p().COMPND[0], comp);
    EXPECT_EQ(w.p().PCHEADND[0], 6.0f);
}

// --- the package's state across periods, passes and simulations ----------------------------------

// One no-delay system in layer 1 and one delay system (strings of 3) in
// layer 2 of a row of three cells whose second has no delay beds.
const std::string kBothKinds =
    "0 0 1 1 1 3 0.0 0.0 0 0 0\n1\n2\nINTERNAL 1.0 (FREE) 0\n1.0 0.0 2.0\n"
    "CONSTANT 9.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.0\n"
    "1.0E-3 1.0E-4 1.0E-3\n"
    "CONSTANT 10.0\nINTERNAL 1.0 (FREE) 0\n9.5 9.5 12.0\nCONSTANT 0.0\nCONSTANT 2.0\nCONSTANT 1\n";

// A steady first period: at the start of period 2 the critical heads fall to
// the steady heads where those are lower and every node of a delay string
// takes its cell's head.
TEST(Subsidence, InterbedsTakeUpTheHeadsOfASteadyFirstPeriod) {
    SubsidenceWorld w(3, 1, 2, 10.0f, 20.0f, 2);
    for (int J = 1; J <= 3; ++J) w.head(1, 1, J) = w.head(2, 1, J) = 10.0;
    w.start(kBothKinds);
    w.sim.SSFLAG[1] = 1;
    const std::string list = w.listing();
    EXPECT_NE(list.find("\nSUB1 -- SUBSIDENCE PACKAGE, VERSION 1, 06/21/88 INPUT READ FROM UNIT 23\n\n"
                        "         NUMBER OF SYSTEMS OF NO-DELAYED INTERBEDS:  1\n"
                        "              NUMBER OF SYSTEMS OF DELAY INTERBEDS:  1\n"
                        "                          NUMBER OF MATERIAL ZONES:  1\n"
                        "                    NUMBER OF NODES IN EACH STRING:  3\n"
                        " RESTART INFORMATION WILL NOT BE SAVED FOR DELAY INTERBEDS\n"
                        " RESTART INFORMATION WILL NOT BE READ FOR DELAY INTERBEDS\n\n"
                        " MODEL LAYER ASSIGNMENTS FOR EACH OF  1 NO-DELAY SYSTEMS OF INTERBEDS:\n    1\n\n"
                        " MODEL LAYER ASSIGNMENTS FOR EACH OF  1 DELAY SYSTEMS OF INTERBEDS:\n    2\n\n"
                        "  SYSTEM   1 OF DELAY BEDS:\n"),
              std::string::npos)
        << list;
    EXPECT_NE(
        list.find("\n  SYSTEM   1 OF NO-DELAY BEDS:\n \n    PRECONSOLIDATION HEAD =   9.00000     FOR LAYER   1\n"),
        std::string::npos);
    EXPECT_NE(list.find("\n MATERIAL PROPERTIES OF INTERBEDS WITH DELAY PROPERTIES\n\n"
                        "   ZONE        HYDRAULIC           ELASTIC            INELASTIC       \n"
                        "  NUMBER      CONDUCTIVITY     SPECIFIC STORAGE    SPECIFIC STORAGE   \n"
                        " ---------------------------------------------------------------------\n"
                        "    1        0.10000E-02         0.10000E-03         0.10000E-02\n"),
              std::string::npos);
    EXPECT_NE(list.find("\n  SYSTEM   1 OF DELAY BEDS:\n \n    MATERIAL ZONE INDICES =              1 FOR LAYER   2\n"),
              std::string::npos);
    // The starting heads: critical heads no higher than the node heads.
    EXPECT_EQ(w.p().NDNODES, 6);
    EXPECT_EQ(w.p().DLYPCHEAD, (std::vector<float>{9.5f, 9.5f, 9.5f, 10.0f, 10.0f, 10.0f}));
    EXPECT_NEAR(w.p().DZ[0], 2.0 * 0.5 / 2.5, 1e-7);  // half the bed in 2.5 spacings

    const double steady[] = {8.0, 9.8, 7.5};
    for (int J = 1; J <= 3; ++J) w.head(1, 1, J) = w.head(2, 1, J) = steady[J - 1];
    w.sim.PERNUM = 1;
    GWF1SUB1ST(w.sim);
    EXPECT_EQ(w.p().PCHEADND[0], 9.0f);  // nothing at period 1
    w.sim.PERNUM = 2;
    GWF1SUB1ST(w.sim);
    EXPECT_EQ(w.p().PCHEADND, (std::vector<float>{8.0f, 9.0f, 7.5f}));
    EXPECT_EQ(w.p().DLYHEAD, (std::vector<float>{8.0f, 8.0f, 8.0f, 7.5f, 7.5f, 7.5f}));
    EXPECT_EQ(w.p().DLYHEADOLD, w.p().DLYHEAD);
    EXPECT_EQ(w.p().DLYPCHEAD, w.p().DLYHEAD);
    // A steady period formulates nothing.
    w.sim.PERNUM = 1;
    w.clear_equations();
    GWF1SUB1FM(w.sim, nullptr);
    for (int c = 0; c < w.sim.NUMCELL; ++c) EXPECT_EQ(w.sim.RIGHTSIDE()[c] + w.sim.HEADCOEF()[c], 0.0f);
}

// The delay-bed heads saved at the end of one simulation and read by the
// next: the records are the node count and the two node arrays, little
// endian without markers; read back they are the same bits, also in a
// later estimation pass (the restart file is read from its start again, into
// the arrays of the first pass). A different count stops the run.
TEST(Subsidence, RestartRecordsReadBackBitForBit) {
    constexpr int SAVE = 50, READ = 51;
    SubsidenceWorld first(3, 1, 2);
    ASSERT_TRUE(first.io.open(SAVE, first.box.path("dly.rst"), FileStatus::Replace, FileForm::Binary).ok);
    for (int J = 1; J <= 3; ++J) first.head(1, 1, J) = first.head(2, 1, J) = 10.0;
    std::string save = kBothKinds;
    save.replace(save.find("0 0 0\n1\n2\n"), 5, "0 50 0");
    first.start(save);
    for (int i = 0; i < 6; ++i) {
        first.p().DLYHEAD[i] = 10.0f - 1.0f / static_cast<float>(3 + i);
        first.p().DLYPCHEAD[i] = 9.0f + 1.0f / static_cast<float>(7 + i);
    }
    const std::vector<float> heads = first.p().DLYHEAD, pcheads = first.p().DLYPCHEAD;
    GWF1SUB1SV(first.sim);
    first.io.close(SAVE);
    const std::string saved = first.box.path("dly.rst");
    vtest::ByteReader b = vtest::ByteReader::from_file(saved);
    EXPECT_EQ(b.size(), 4u + 2u * 6u * 4u);
    EXPECT_EQ(b.i32(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.f32(), heads[i]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.f32(), pcheads[i]);

    // Read back, without the two head arrays of item 7.
    std::string restart = kBothKinds;
    restart.replace(restart.find("0 0 0\n1\n2\n"), 5, "0 0 51");
    const std::string heads_of_item7 = "CONSTANT 10.0\nINTERNAL 1.0 (FREE) 0\n9.5 9.5 12.0\n";
    restart.replace(restart.find(heads_of_item7), heads_of_item7.size(), "");
    {
        SubsidenceWorld w(3, 1, 2);
        ASSERT_TRUE(w.io.open(READ, saved, FileStatus::Old, FileForm::Binary).ok);
        w.start(restart);
        const float* arrays = w.p().DLYHEAD.data();
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_EQ(std::memcmp(w.p().DLYHEAD.data(), heads.data(), 6 * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(w.p().DLYPCHEAD.data(), pcheads.data(), 6 * sizeof(float)), 0);
            EXPECT_EQ(w.p().DLYHEADOLD, w.p().DLYHEAD);
            // The next pass reads the file again from its start.
            std::fill(w.p().DLYHEAD.begin(), w.p().DLYHEAD.end(), 0.0f);
            w.io.rewind(SUB);
            GWF1SUB1ALP(w.sim);
            GWF1SUB1RPP(w.sim);
            EXPECT_EQ(w.p().DLYHEAD.data(), arrays);
        }
        EXPECT_NE(
            w.listing().find(" HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS ARE BEING READ FROM RESTART RECORDS\n"),
            std::string::npos);
    }
    // Strings of 4 nodes: 8, not the 6 the records hold.
    SubsidenceWorld w(3, 1, 2);
    ASSERT_TRUE(w.io.open(READ, saved, FileStatus::Old, FileForm::Binary).ok);
    std::string other = restart;
    other.replace(other.find("1 1 1 3"), 7, "1 1 1 4");
    const std::string list = w.stops([&] { w.start(other); });
    EXPECT_NE(list.find(" HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS CANNOT BE READ FROM RESTART RECORDS\n"
                        " SIMULATION ABORTING\n"),
              std::string::npos)
        << list;
}

// A later estimation pass reads the same file into the arrays of the first;
// the release leaves no array, and the next simulation makes them anew.
TEST(Subsidence, ArraysLiveFromTheFirstPassToTheRelease) {
    SubsidenceWorld w(3, 1, 2);
    w.start(kBothKinds);
    EXPECT_TRUE(w.p().allocated);
    GWF1SUB1DA(w.sim);
    EXPECT_FALSE(w.p().allocated);
    for (const auto* v : {&w.p().DLYHEAD, &w.p().DLYPCHEAD, &w.p().PCHEADND, &w.p().RNB, &w.p().DZ})
        EXPECT_EQ(v->capacity(), 0u);
    EXPECT_TRUE(w.p().SUBOCFLAG.empty());
    w.io.rewind(SUB);
    GWF1SUB1ALP(w.sim);
    GWF1SUB1RPP(w.sim);
    EXPECT_EQ(w.p().DLYHEAD.size(), 6u);

    // A later pass whose file gives other strings would read past the arrays.
    w.box.write("pkg23.txt", [] {
        std::string t = kBothKinds;
        t.replace(t.find("1 1 1 3"), 7, "1 1 1 5");
        return t;
    }());
    w.io.rewind(SUB);
    const std::string list = w.stops([&] { GWF1SUB1ALP(w.sim); });
    EXPECT_NE(
        list.find(
            "THE NUMBER OF NODES IN EACH STRING IS 5 IN THIS ESTIMATION PASS BUT WAS 3 WHEN THE ARRAYS WERE MADE"),
        std::string::npos)
        << list;
}

// --- output ---------------------------------------------------------------------------------------------

// Two no-delay systems in layer 1 and one delay system in layer 2 of three,
// compaction 0.1 and 0.2 in the first two and 0.4 in the third: subsidence
// 0.7 in layer 1; layer compaction 0.3 and 0.4; the vertical displacement
// of layer 1 is the subsidence, that of layer 3 (without systems) 0; the
// compaction by system is saved under the system number; the critical heads
// of layer 1 are those of its first system, listed with both numbers; the
// delay critical heads are those of the centre nodes; one delay system has
// no totals line in its budget, printed at the last step only.
TEST(Subsidence, OutputOfOneStep) {
    SubsidenceWorld w(2, 1, 3, 10.0f, 20.0f, 1, 2);
    for (int K = 1; K <= 3; ++K)
        for (int J = 1; J <= 2; ++J) w.head(K, 1, J) = 10.0;
    const std::string unit = "40";
    w.start(
        "0 1 2 1 1 2 0.0 0.0 0 0 0\n1 1\n2\nCONSTANT 1.0\n"
        "CONSTANT 7.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.1\n"
        "CONSTANT 6.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.2\n"
        "1.0E-3 1.0E-4 1.0E-3\n"
        "CONSTANT 10.0\nCONSTANT 9.0\nCONSTANT 0.4\nCONSTANT 2.0\nCONSTANT 1\n"
        "-1 40 0 40 0 40 0 40 0 40 0 40\n"
        "1 1 1 2 1 1 1 1 1 1 1 1 1 1 1 1 0\n");
    w.p().DLYPCHEAD = {8.0f, 8.5f, 8.25f, 8.75f};  // strings of 2: centre nodes 8.5 and 8.75
    w.sim.STEPNUM = 1;
    w.sim.TPER = w.sim.TSIM = 1.0f;
    GWF1SUB1OT(w.sim);
    const std::string list = w.listing();
    EXPECT_NE(list.find("\n             SUBSIDENCE PRINT FORMAT IS NUMBER  -1\n"
                        "                 UNIT FOR SAVING SUBSIDENCE IS  40\n"
                        "    COMPACTION BY LAYER PRINT FORMAT IS NUMBER   0\n"
                        "        UNIT FOR SAVING COMPACTION BY LAYER IS  40\n"),
              std::string::npos);
    EXPECT_NE(list.find("        UNIT FOR SAVING DELAY CRITICAL HEAD IS  40\n"), std::string::npos);
    EXPECT_EQ(list.find("VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS"), std::string::npos);
    EXPECT_NE(list.find("\n  SYSTEM OR SYSTEMS OF NO-DELAY BEDS:  1  2\n"), std::string::npos) << list;
    for (const char* heading :
         {"      SUBSIDENCE IN LAYER   1", "LAYER COMPACTION IN LAYER   1", "LAYER COMPACTION IN LAYER   2",
          "  Z DISPLACEMENT IN LAYER   3", "NDSYS COMPACTION IN LAYER   1", " DSYS COMPACTION IN LAYER   2",
          "ND CRITICAL HEAD IN LAYER   1", " D CRITICAL HEAD IN LAYER   2"})
        EXPECT_NE(list.find(heading), std::string::npos) << heading;
    EXPECT_EQ(list.find("LAYER COMPACTION IN LAYER   3"), std::string::npos);
    EXPECT_NE(list.find("\n  SYSTEM   2 OF NO-DELAY BEDS:\n"), std::string::npos);

    struct Saved {
        std::string label;
        int field;
        float value;
    };
    // clang-format off
    const std::vector<Saved> expected = {
        {"      SUBSIDENCE", 1, 0.7f},       {"NDSYS COMPACTION", 1, 0.1f}, {"NDSYS COMPACTION", 2, 0.2f},
        {" DSYS COMPACTION", 1, 0.4f},       {"LAYER COMPACTION", 1, 0.1f + 0.2f},
        {"LAYER COMPACTION", 2, 0.4f},       {"  Z DISPLACEMENT", 1, 0.1f + 0.2f + 0.4f},
        {"  Z DISPLACEMENT", 2, 0.4f},       {"  Z DISPLACEMENT", 3, 0.0f},
        {"ND CRITICAL HEAD", 1, 7.0f},       {" D CRITICAL HEAD", 1, 8.5f},
        // clang-format on
    };
    vtest::ByteReader b = vtest::ByteReader::from_file(w.box.path("run.cbc"));
    for (const Saved& s : expected) {
        SCOPED_TRACE(s.label + " " + std::to_string(s.field));
        EXPECT_EQ(b.i32(), 1);
        EXPECT_EQ(b.i32(), 1);
        EXPECT_EQ(b.f32(), 1.0f);
        EXPECT_EQ(b.f32(), 1.0f);
        EXPECT_EQ(b.text(16), s.label);
        EXPECT_EQ(b.i32(), 2);
        EXPECT_EQ(b.i32(), 1);
        EXPECT_EQ(b.i32(), s.field);
        const float v1 = b.f32(), v2 = b.f32();
        EXPECT_NEAR(v1, s.value, 1e-6);
        EXPECT_NEAR(v2, s.label == " D CRITICAL HEAD" ? 8.75f : s.value, 1e-6);
    }
    EXPECT_TRUE(b.at_end());

    // The last step of the period prints the delay-system budget.
    w.sim.STEPNUM = 2;
    GWF1SUB1OT(w.sim);
    const std::string more = w.listing().substr(list.size());
    EXPECT_NE(
        more.find("\n                               VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS\n"
                  "                                          AT END OF TIME STEP  2 IN STRESS PERIOD  1\n\n"
                  "          |   C U M U L A T I V E   V O L U M E S   L**3           | R A T E S   F O R  T H I S"
                  "  T I M E  S T E P   L**3/T  |\n"),
        std::string::npos)
        << more;
    EXPECT_NE(more.find("\n      1    0.00000E+00    0.00000E+00    0.00000E+00    0.00000E+00    0.00000E+00"),
              std::string::npos);
    EXPECT_EQ(more.find("TOTALS:"), std::string::npos);
}

// Output-control records: periods and steps clamped to the simulation, a
// first period after the last taken as the last, later records overriding
// earlier ones where they set or clear a flag, -1 leaving it.
TEST(Subsidence, OutputControlRecords) {
    SubsidenceWorld w(1, 1, 1, 10.0f, 20.0f, 3, 2);
    w.start(
        "0 4 1 0 0 0 0.0 0.0 0 0 0\n1\nCONSTANT 8.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.0\n"
        "0 40 0 0 0 0 0 0 0 0 0 0\n"
        "0 9 1 9 1 0 0 0 0 0 0 0 0 0 0 0 0\n"    // every step: flag 1
        "3 2 2 7 0 0 0 0 0 0 0 0 0 0 0 0 1\n"    // period 2 (after 3), step 2: flag 1 cleared, 13 set
        "1 1 -4 1 -1 1 0 0 0 0 0 0 0 0 0 0 0\n"  // period 1 step 1: flag 1 left, flag 2 set
        "2 2 2 1 1 0 0 0 0 0 0 0 0 0 0 0 0\n");  // period 2: step 2 clamped, then first := last
    auto flag = [&](int period, int step, int m) {
        return w.p().SUBOCFLAG[13 * (w.p().STEPOFFSET[period - 1] + step - 1) + m - 1] != 0;
    };
    EXPECT_EQ(w.p().NSTEPTOT, 6);
    EXPECT_EQ(w.p().STEPOFFSET, (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_TRUE(flag(1, 1, 1));
    EXPECT_TRUE(flag(1, 1, 2));
    EXPECT_FALSE(flag(1, 2, 2));
    EXPECT_TRUE(flag(2, 1, 1));
    EXPECT_FALSE(flag(2, 2, 1));
    EXPECT_TRUE(flag(2, 2, 13));
    EXPECT_FALSE(flag(2, 1, 13));
    EXPECT_TRUE(flag(3, 2, 1));

    // Fewer records than item 1 announces: those read hold, and one line says so.
    SubsidenceWorld s(1, 1, 1, 10.0f, 20.0f, 1, 2);
    s.start(
        "0 3 1 0 0 0 0.0 0.0 0 0 0\n1\nCONSTANT 8.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.0\n"
        "0 0 0 0 0 0 0 0 0 0 0 0\n1 1 2 2 1 0 0 0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_TRUE(s.p().SUBOCFLAG[13 + 0]);
    EXPECT_NE(s.listing().find(" WARNING: THE SUB FILE ON UNIT  23 ("), std::string::npos);
    EXPECT_NE(s.listing().find(") ENDS AFTER     1 OF ITS     3 OUTPUT-CONTROL RECORDS"), std::string::npos)
        << s.listing();
}

// --- bad input -----------------------------------------------------------------------------------------------

TEST(Subsidence, InputThePackageCannotUseStops) {
    const std::string nd = "1\nCONSTANT 8.0\nCONSTANT 1.0E-3\nCONSTANT 2.0E-2\nCONSTANT 0.0\n";
    const std::string delay_head = "CONSTANT 10.0\nCONSTANT 9.0\nCONSTANT 0.0\n";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        int senflg = 0;
        bool steady_second_period = false;
    };
    const std::vector<Case> cases = {
        {"SteadyPeriodAfterTheFirst", "0 0 1 0 0 0 0.0 0.0 0 0 0\n" + nd,
         " SUBSIDENCE CANNOT BE USED IN SIMULATIONS IN WHICH STRESS PERIODS OTHER THAN THE \n"
         "  FIRST ARE STEADY-STATE. SIMULATION ABORTED.\n",
         0, true},
        {"WithSensitivities", "0 0 1 0 0 0 0.0 0.0 0 0 0\n" + nd,
         "0***ERROR*** THE SUB PACKAGE CANNOT BE USED WITH THE \nSENSITIVITY PROCESS. SIMULATION ABORTED. \n", 1},
        {"NoSystems", "0 0 0 0 0 0 0.0 0.0 0 0 0\n",
         " NO LAYERS WITH INTERBED STORAGE OF EITHER TYPE WERE SPECIFIED IN INPUT.\n SIMULATION ABORTED.\n"},
        {"NoMaterialZone", "0 0 0 1 0 2 0.0 0.0 0 0 0\n",
         "  STOPPING-- At least one property zone must be specified for delay beds.\n"},
        {"OneNodeStrings", "0 0 0 1 1 1 0.0 0.0 0 0 0\n",
         "  STOPPING-- Number of nodes in strings for delay beds (NN) should be at least 2.\n"},
        {"NoDelayLayerOutsideTheGrid", "0 0 2 0 0 0 0.0 0.0 0 0 0\n1 3\n",
         "    1   3\n\n IMPROPER LAYER ASSIGNMENT FOR NO-DELAY SYSTEM OF INTERBEDS.\n ABORTING...\n"},
        {"DelayLayerOutsideTheGrid", "0 0 0 1 1 2 0.0 0.0 0 0 0\n0\n",
         "\n IMPROPER LAYER ASSIGNMENT FOR DELAY SYSTEM OF INTERBEDS.\n ABORTING...\n"},
        {"LayersEndEarly", "0 0 3 0 0 0 0.0 0.0 0 0 0\n1 1\n",
         "ERROR READING ITEM 2 (LAYERS OF THE NO-DELAY SYSTEMS) OF THE SUB FILE FROM UNIT 23"},
        {"NoDelayCell", "0 0 0 1 1 2 0.0 0.0 0 0 0\n1\nCONSTANT 0.99\n",
         "  STOPPING-- Delay beds were not found in  array specifying numbers of delay beds (RNB).\n"},
        {"RestartUnitNotOpen", "0 0 0 1 1 2 0.0 0.0 0 0 61\n1\nCONSTANT 1.0\n",
         "DELAY-BED RESTART READ UNIT 61 IS NOT A DATA(BINARY) FILE THAT THE NAME FILE OPENED FOR READING"},
        {"RestartSaveUnitNotBinary", "0 0 0 1 1 2 0.0 0.0 0 41 0\n1\nCONSTANT 1.0\n",
         "DELAY-BED RESTART SAVE UNIT 41 IS NOT A DATA(BINARY) FILE THAT THE NAME FILE OPENED FOR WRITING"},
        {"BudgetUnitNotBinary", "41 0 1 0 0 0 0.0 0.0 0 0 0\n" + nd, "CELL-BY-CELL BUDGET UNIT 41 GIVEN IN THE FILE"},
        {"MissingArray", "0 0 1 0 0 0 0.0 0.0 0 0 0\n1\nCONSTANT 8.0\n",
         "-- IN ITEM 5 OF NO-DELAY SYSTEM 1 OF THE SUB FILE ON UNIT  23"},
        {"BedWithoutThickness",
         "0 0 0 1 1 2 0.0 0.0 0 0 0\n1\nCONSTANT 1.0\n1.0E-3 1.0E-4 1.0E-3\n" + delay_head +
             "CONSTANT 0.0\nCONSTANT 1\n",
         " A VALUE OF ZERO WAS FOUND IN THE DZ ARRAY WHERE DELAY INTERBEDS OCCUR.\n MAKE SURE THAT DZ IS GREATER THAN "
         "0.0 AT ALL CELLS WHERE RNB \n IS 1.0 OR MORE. SIMULATION ABORTING\n"},
        {"ZoneOutsideTheTable",
         "0 0 0 1 1 2 0.0 0.0 0 0 0\n1\nINTERNAL 1.0 (FREE) 0\n0.0 1.0\n1.0E-3 1.0E-4 1.0E-3\n" + delay_head +
             "CONSTANT 2.0\nINTERNAL 1 (FREE) 0\n7 2\n",
         "MATERIAL ZONE 2 OF DELAY SYSTEM 1 AT ROW 1, COLUMN 2 IS NOT A ZONE OF ITEM 6 (1 TO 1)"},
        {"NegativeStorage",
         "0 0 0 1 1 2 0.0 0.0 0 0 0\n1\nCONSTANT 1.0\n1.0E-3 -1.0E-4 1.0E-3\n" + delay_head +
             "CONSTANT 2.0\nCONSTANT 1\n",
         "MATERIAL ZONE 1 OF THE DELAY INTERBEDS HAS A NEGATIVE PROPERTY"},
        {"ZeroPivot",
         "0 0 0 1 1 2 0.0 0.0 0 0 0\n1\nCONSTANT 1.0\n0.0 1.0E-4 0.0\n" + delay_head + "CONSTANT 2.0\nCONSTANT 1\n",
         "MATERIAL ZONE 1 OF THE DELAY INTERBEDS HAS A HYDRAULIC CONDUCTIVITY OF 0 AND A SPECIFIC STORAGE OF 0"},
        {"ZoneEndsEarly", "0 0 0 1 1 2 0.0 0.0 0 0 0\n1\nCONSTANT 1.0\n1.0E-3 1.0E-4\n",
         "ERROR READING ITEM 6 (PROPERTIES OF MATERIAL ZONE 1) OF THE SUB FILE FROM UNIT 23"},
        {"SaveFlagWithoutUnit", "0 1 1 0 0 0 0.0 0.0 0 0 0\n" + nd + "0 0 0 0 0 0 0 0 0 0 0 0\n1 1 1 1 0 1\n",
         "THE OUTPUT CONTROL SAVES SUBSIDENCE, BUT ITEM 8 GIVES NO UNIT TO SAVE IT ON"},
        {"SaveUnitNotBinary", "0 1 1 0 0 0 0.0 0.0 0 0 0\n" + nd + "0 0 0 0 0 41 0 0 0 0 0 0\n1 1 1 1 0 0 0 0 0 1\n",
         "COMPACTION BY SYSTEM SAVE UNIT 41 GIVEN IN THE FILE ON UNIT 23"},
        {"Item1Unreadable", "0 0 x\n", "ERROR CONVERTING \"x\" TO AN INTEGER"},
        {"Item1Unreadable", "0 0 x\n", " -- IN ITEM 1 OF THE SUB FILE ON UNIT  23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubsidenceWorld w(2, 1, 1, 10.0f, 20.0f, 2);
        w.sim.SENFLG = c.senflg;
        if (c.steady_second_period) w.sim.SSFLAG[2] = 1;
        const std::string list = w.stops([&] { w.start(c.text); });
        EXPECT_NE(list.find(c.message), std::string::npos) << list;
    }
}

}  // namespace
