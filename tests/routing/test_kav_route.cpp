// The routing engine against closed forms: a kinematic shock and fan on a
// prismatic channel, volume conservation through a branch, steady node
// discharges with lateral inflows, the junction order and shares; and the
// searches at a tenth of a unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "routing/kav_network.hpp"
#include "support/text_unit.hpp"

namespace {

using vtest::Channel;
using vtest::Network;

constexpr float MILE = 5280.0f;

std::vector<float> positions(int n, float spacing) {
    std::vector<float> p;
    for (int i = 0; i < n; ++i) p.push_back(spacing * static_cast<float>(i));
    return p;
}

TEST(KavSearches, PositionsJustBeforeABoundaryBelongToTheNextPartAndNodesArePassedExactly) {
    const float pos[] = {0.0f, 0.0f, 100.0f, 200.0f, 300.0f};  // entry 0 unused
    struct Case {
        float P;
        int parcel, interval;
    };
    for (const Case c : {Case{50.0f, 1, 1}, Case{99.95f, 2, 2}, Case{100.0f, 2, 2}, Case{199.0f, 2, 2},
                         Case{299.95f, 4, 3}, Case{-5.0f, 0, 1}, Case{400.0f, 4, 3}}) {
        SCOPED_TRACE(c.P);
        EXPECT_EQ(vld::FKAI(4, pos, c.P), c.parcel);
        EXPECT_EQ(vld::FMX(4, c.P, pos), c.interval);
    }
    // FTPT adds the inflows of the nodes after J up to P, clamping before
    // each addition: node 3 sits exactly at 200 and is passed, a position
    // 0.05 before it does not pass it.
    const float lat[] = {0.0f, 0.0f, 5.0f, -20.0f, 7.0f};
    float q = 10.0f;
    vld::FTPT(1, 4, q, lat, pos, 200.0f);
    EXPECT_FLOAT_EQ(q, -5.0f);  // 10 + 5, then - 20: only the last addition may go below 0
    q = 10.0f;
    vld::FTPT(1, 4, q, lat, pos, 199.95f);
    EXPECT_FLOAT_EQ(q, 15.0f);
    q = 10.0f;
    vld::FTPT(1, 4, q, lat, pos, 1000.0f);  // never beyond node N-1
    EXPECT_FLOAT_EQ(q, -5.0f);
    q = -3.0f;
    vld::FTPT(2, 4, q, lat, pos, 200.0f);  // a negative discharge is clamped before it is added to
    EXPECT_FLOAT_EQ(q, -20.0f);
}

// A step of inflow from q0 to q1 on a prismatic channel travels as a shock
// at (q1 - q0) / (A(q1) - A(q0)); it reaches each node within one routing
// step plus the dispersion length over the celerity. The branch conserves
// volume: what entered less what left equals the storage change.
TEST(KavRoute, AStepUpTravelsAtTheShockCelerityAndTheBranchConservesVolume) {
    vtest::TextUnit out(10);
    const Channel ch;
    const int NN = 10;
    const float q0 = 100.0f, q1 = 200.0f;
    Network net;
    net.branch(1, positions(NN, MILE), std::vector<float>(NN - 1, q0), ch, 2, 3);
    vld::KavNodes<float> inflow{};
    inflow[1][1] = q1;
    const double shock = (q1 - q0) / (ch.area(q1) - ch.area(q0));  // ft/s
    const double DTSEC = 3600.0;
    const double dl = std::sqrt(std::pow(q0, 1.0 - ch.W2) * DTSEC / (ch.W1 * ch.slope));
    const double V0 = net.stored(1);
    double in = 0.0, outv = 0.0;
    std::vector<double> arrival(NN + 1, -1.0);
    for (int k = 1; k <= 14; ++k) {
        int IFAIL = 0;
        net.step(out.io, out.unit, inflow, IFAIL);
        ASSERT_LE(IFAIL, 1);
        in += net.st.NODEFLOW[1][1] * DTSEC;
        outv += net.st.NODEFLOW[1][NN] * DTSEC;
        for (int i = 2; i <= NN; ++i)
            if (arrival[i] < 0 && net.st.NODEFLOW[1][i] >= 0.5f * (q0 + q1)) arrival[i] = k * DTSEC;
    }
    for (int i = 2; i <= NN; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(arrival[i], 0.0);
        const double expected = (i - 1) * MILE / shock;
        EXPECT_NEAR(arrival[i], expected, DTSEC + dl / shock);
    }
    // Each node discharge holds to FLOWTOL of continuity, so the balance
    // closes to VOLTOL per step.
    EXPECT_NEAR(in - outv, net.stored(1) - V0, 14 * net.st.VOLTOL);
    EXPECT_NEAR(net.st.NODEFLOW[1][NN], q1, 0.01 * q1);
}

// A step down spreads as a fan: the discharge Q reaches x at t = x / c(Q).
TEST(KavRoute, AStepDownSpreadsAsAFanFollowingTheKinematicCelerity) {
    vtest::TextUnit out(10);
    const Channel ch;
    const int NN = 13;
    const float q0 = 50.0f, q1 = 400.0f;
    Network net;
    net.branch(1, positions(NN, MILE), std::vector<float>(NN - 1, q1), ch, 2, 3);
    vld::KavNodes<float> inflow{};
    inflow[1][1] = q0;
    const double DTSEC = 3600.0;
    int checked = 0;
    for (int k = 1; k <= 16; ++k) {
        int IFAIL = 0;
        net.step(out.io, out.unit, inflow, IFAIL);
        ASSERT_LE(IFAIL, 1);
        // The change enters over the first step: the fan's origin lies half
        // a step in.
        const double t = (k - 0.5) * DTSEC;
        for (int i = 4; i <= NN; i += 3) {
            const double x = (i - 1) * MILE;
            // Q with c(Q) t = x, inside the fan only.
            const double Q = std::pow(x * ch.A1 * ch.A2 / t, 1.0 / (1.0 - ch.A2));
            if (Q >= 0.9 * q1 || Q <= 1.5 * q0) continue;
            SCOPED_TRACE("node " + std::to_string(i) + " step " + std::to_string(k));
            // Within the fan the discharge follows the closed form to 10 %
            // of the drop (the fan is resolved in parcels of one step).
            EXPECT_NEAR(net.st.NODEFLOW[1][i], Q, 0.1 * (q1 - q0));
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);
}

TEST(KavRoute, SteadyInflowsGiveNodeDischargesOfTheInflowAndTheLateralInflowsAbove) {
    vtest::TextUnit out(10);
    const Channel ch;
    const int NN = 6;
    Network net;
    net.branch(1, positions(NN, MILE), {100.0f, 100.0f, 100.0f, 100.0f, 100.0f}, ch, 2, 3);
    vld::KavNodes<float> inflow{};
    inflow[1][1] = 100.0f;
    inflow[1][3] = 30.0f;
    inflow[1][4] = -20.0f;
    inflow[1][5] = 15.0f;
    for (int k = 1; k <= 40; ++k) {
        int IFAIL = 0;
        net.step(out.io, out.unit, inflow, IFAIL);
        ASSERT_LE(IFAIL, 1);
    }
    float expected = 100.0f;
    for (int i = 1; i <= NN; ++i) {
        if (i > 1 && i < NN) expected += inflow[1][i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(net.st.NODEFLOW[1][i], expected, net.st.FLOWTOL);
    }
}

TEST(KavRoute, AWithdrawalBeyondTheArrivingDischargeTakesOnlyWhatArrives) {
    vtest::TextUnit out(10);
    const Channel ch;
    Network net;
    net.branch(1, positions(4, MILE), {20.0f, 20.0f, 20.0f}, ch, 2, 3);
    vld::KavNodes<float> inflow{};
    inflow[1][1] = 20.0f;
    inflow[1][2] = -50.0f;
    for (int k = 1; k <= 20; ++k) {
        int IFAIL = 0;
        net.step(out.io, out.unit, inflow, IFAIL);
        ASSERT_LE(IFAIL, 1);
    }
    EXPECT_NEAR(net.st.LATQ[1][2], -20.0f, 1e-3f);
    // The mean actually withdrawn, accounted in hundredths of a second.
    EXPECT_NEAR(net.st.TRB[1][2], -20.0f, 0.01f);
    // Below the node the channel only drains what it held.
    EXPECT_LT(net.st.NODEFLOW[1][4], 2.0f);
}

// Branches 2 and 3 end at internal junction 1, which branch 1 leaves with
// a share of 0.8 of their sum: the order is 2, 3, 1 in every step.
TEST(KavRoute, JunctionsRouteTheirFeedersFirstAndPassTheShareOfTheirSum) {
    vtest::TextUnit out(10);
    const Channel ch;
    Network net;
    net.st.NUMJUNC = 1;
    net.branch(1, positions(4, MILE), {80.0f, 80.0f, 80.0f}, ch, 1, 2, 0.8f);
    net.branch(2, positions(3, MILE), {60.0f, 60.0f}, ch, 3, 1);
    net.branch(3, positions(5, MILE), {40.0f, 40.0f, 40.0f, 40.0f}, ch, 4, 1);
    vld::KavNodes<float> inflow{};
    inflow[2][1] = 60.0f;
    inflow[3][1] = 40.0f;
    for (int k = 1; k <= 12; ++k) {
        int IFAIL = 0;
        const std::vector<int> order = net.step(out.io, out.unit, inflow, IFAIL);
        ASSERT_LE(IFAIL, 1);
        EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    }
    const float sum = net.st.NODEFLOW[2][3] + net.st.NODEFLOW[3][5];
    EXPECT_FLOAT_EQ(net.st.TRB[1][1], 0.8f * sum);
    EXPECT_NEAR(net.st.NODEFLOW[1][4], 80.0f, net.st.FLOWTOL);
}

// More fronts than a branch can hold stop the routing with status 21 and
// leave the branch's parcels as they were.
TEST(KavRoute, AnInsertionBeyondTheParcelCapacityFailsWithoutCommitting) {
    vtest::TextUnit out(10);
    const Channel ch;
    Network net;
    const int NN = 300;
    std::vector<float> q;
    for (int i = 1; i < NN; ++i) q.push_back(10.0f);
    net.branch(1, positions(NN, 100.0f), q, ch, 2, 3);
    // Fill the list with fronts the mixing leaves alone (parcels of zero
    // discharge have no dispersion length).
    net.st.PARCOUNT[1] = vld::KAV_NOSH;
    for (int k = 1; k <= vld::KAV_NOSH; ++k) {
        net.st.PARPOS[1][k] = static_cast<float>(k - 1) * 24.0f;
        net.st.PARFLOW[1][k] = 0.0f;
    }
    vld::KavNodes<float> inflow{};
    inflow[1][1] = 5.0f;
    int IFAIL = 0;
    net.step(out.io, out.unit, inflow, IFAIL);
    EXPECT_EQ(IFAIL, 21);
    EXPECT_EQ(net.st.PARCOUNT[1], vld::KAV_NOSH);
}

}  // namespace
