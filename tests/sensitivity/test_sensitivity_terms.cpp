// The derivative terms of the boundary and stress packages on small lists
// and arrays written by hand: which entries of a parameter count, what each
// package adds to the right-hand side, and the specified-head values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "global/global_state.hpp"
#include "global/parutl1.hpp"
#include "platform/units.hpp"
#include "sensitivity/sen1_terms.hpp"
#include "support/sandbox.hpp"

using namespace vld;

namespace {

// A grid of NUMCOL x NUMROW x NUMLAY cells, all active, with its right-hand side
// and heads, and a parameter table with one parameter in slot 1.
struct Grid {
    int NUMCOL, NUMROW, NUMLAY;
    std::vector<std::int32_t> IBOUND;
    std::vector<double> HNEW;
    std::vector<float> RIGHTSIDE;
    ParameterTables par;
    Grid(int numcol, int numrow, int numlay)
        : NUMCOL(numcol),
          NUMROW(numrow),
          NUMLAY(numlay),
          IBOUND(static_cast<std::size_t>(numcol * numrow * numlay), 1),
          HNEW(IBOUND.size(), 0.0),
          RIGHTSIDE(IBOUND.size(), 0.0f) {
        par.reset();
        par.PARNAM[1] = "P1";
    }
    std::size_t cell(int K, int I, int J) const {
        return static_cast<std::size_t>(((K - 1) * NUMROW + I - 1) * NUMCOL + J - 1);
    }
    // Parameter 1 owns list records FIRST .. LAST (or clusters) in N
    // instances; instance ACTIVE is the one of the period (0 none).
    void parameter(int first, int last, int instances, int active) {
        par.PARSPAN[1][1] = first;
        par.PARSPAN[1][2] = last;
        par.PARSPAN[1][3] = instances;
        par.PARSTATE[1] = active;
    }
};

// A list of records of WIDTH reals.
struct List {
    int width;
    std::vector<float> v;
    void add(std::vector<float> rec) {
        rec.resize(static_cast<std::size_t>(width), 0.0f);
        v.insert(v.end(), rec.begin(), rec.end());
    }
    int records() const { return static_cast<int>(v.size()) / width; }
};

}  // namespace

// --- list packages -------------------------------------------------------------------

TEST(ListTerms, WellEntriesCountOnlyWhereAnActiveWellOfThePeriodIsAndOnlyOnce) {
    Grid g(3, 1, 1);
    List l{4, {}};
    l.add({1, 1, 2, -50.0f});  // active wells of the period: two in cell (1,1,2)
    l.add({1, 1, 2, -30.0f});
    l.add({1, 1, 2, 2.0f});  // the parameter's entries: one where the wells are,
    l.add({1, 1, 3, 5.0f});  // one where no well is active
    g.parameter(3, 4, 0, 1);
    SEN1WEL6FM(g.par, 2, l.records(), l.v.data(), 3, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), 1, 4);
    EXPECT_EQ(g.RIGHTSIDE, (std::vector<float>{0.0f, -2.0f, 0.0f}));
}

TEST(ListTerms, DrainAndRiverTermsFollowTheirSwitches) {
    // Cells: head above the drain, head at the drain, head above the river
    // bottom, head at the river bottom.
    Grid g(4, 1, 1);
    g.HNEW = {5.0, 3.0, 4.0, 2.0};
    List d{5, {}};
    d.add({1, 1, 1, 3.0f, 2.0f});
    d.add({1, 1, 2, 3.0f, 2.0f});
    g.parameter(1, 2, 0, 1);
    SEN1DRN6FM(g.par, d.records(), d.v.data(), g.HNEW.data(), 4, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), 1, 5);
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[0], 4.0f);  // Cf (h - E)
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[1], 0.0f);  // a head at the elevation: no flow, no term

    List r{6, {}};
    r.add({1, 1, 3, 6.0f, 0.5f, 2.0f});
    r.add({1, 1, 4, 6.0f, 0.5f, 2.0f});
    SEN1RIV6FM(g.par, r.records(), r.v.data(), g.HNEW.data(), 4, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), 1, 6);
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[2], -1.0f);  // Cf (h - S)
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[3], -2.0f);  // at the bottom: Cf (Rb - S)
}

TEST(ListTerms, GeneralHeadTermsAtActiveCellsOnly) {
    Grid g(2, 1, 1);
    g.HNEW = {1.5, 1.5};
    g.IBOUND[1] = -1;
    List b{5, {}};
    b.add({1, 1, 1, 4.0f, 3.0f});
    b.add({1, 1, 2, 4.0f, 3.0f});
    g.parameter(1, 2, 0, 1);
    SEN1GHB6FM(g.par, b.records(), b.v.data(), g.HNEW.data(), 2, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), 1, 5);
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[0], -7.5f);  // Cf (h - Hb)
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[1], 0.0f);
}

TEST(ListTerms, TheActiveInstanceOfSeveralIsItsOwnBlockOfEntries) {
    // Three instances of four entries each from record 3 on, instance 2
    // active: records 7 to 10, each in its own cell of a row of 12.
    Grid g(12, 1, 1);
    List b{5, {}};
    b.add({1, 1, 1, 0.0f, 0.0f});
    b.add({1, 1, 2, 0.0f, 0.0f});
    for (int j = 1; j <= 12; ++j) b.add({1, 1, static_cast<float>(j), 1.0f, 1.0f});
    g.parameter(3, 14, 3, 2);
    SEN1GHB6FM(g.par, b.records(), b.v.data(), g.HNEW.data(), 12, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), 1, 5);
    for (int j = 1; j <= 12; ++j)
        EXPECT_FLOAT_EQ(g.RIGHTSIDE[j - 1], j >= 5 && j <= 8 ? -1.0f : 0.0f) << "column " << j;

    // Not active in the period: nothing.
    std::fill(g.RIGHTSIDE.begin(), g.RIGHTSIDE.end(), 0.0f);
    g.par.PARSTATE[1] = 0;
    SEN1GHB6FM(g.par, b.records(), b.v.data(), g.HNEW.data(), 12, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), 1, 5);
    EXPECT_EQ(g.RIGHTSIDE, std::vector<float>(12, 0.0f));
}

TEST(ListTerms, ReturnFlowGoesToTheRecipientWhateverItsIboundAndNotWithoutARecipient) {
    Grid g(3, 1, 1);
    g.HNEW = {5.0, 5.0, 0.0};
    g.IBOUND[2] = -1;
    List l{9, {}};
    l.add({1, 1, 1, 3.0f, 2.0f, 1, 1, 3, 0.25f});  // returns a quarter to the specified-head cell
    l.add({1, 1, 2, 3.0f, 2.0f, 0, 1, 3, 0.25f});  // recipient layer 0: no return flow
    g.parameter(1, 2, 0, 1);
    SEN1DRT1FM(g.par, l.records(), l.v.data(), g.HNEW.data(), 3, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), 1, 9, 1);
    EXPECT_EQ(g.RIGHTSIDE, (std::vector<float>{4.0f, 4.0f, -1.0f}));
    // Without the return-flow option the drains alone.
    std::fill(g.RIGHTSIDE.begin(), g.RIGHTSIDE.end(), 0.0f);
    SEN1DRT1FM(g.par, l.records(), l.v.data(), g.HNEW.data(), 3, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), 1, 9, 0);
    EXPECT_EQ(g.RIGHTSIDE, (std::vector<float>{4.0f, 4.0f, 0.0f}));
}

TEST(ListTerms, StreamEntriesCountWhereTheirReachFeedsOrIsFedByTheAquifer) {
    // Active reaches 1 to 3 (segment 1, reaches 1 to 3) in cells 1 to 3; the
    // parameter's entries (records 4 to 6) name the same reaches. Reach 1 has
    // inflow and its head is below the bed bottom, reach 2 is fed by the
    // aquifer, reach 3 neither.
    Grid g(3, 1, 1);
    g.HNEW = {1.0, 6.0, 6.0};
    std::vector<float> STRM(6 * 11, 0.0f);
    std::vector<std::int32_t> ISTRM(6 * 5, 0);
    for (int n = 0; n < 6; ++n) {
        const int r = n % 3;
        std::int32_t* i = &ISTRM[static_cast<std::size_t>(n * 5)];
        i[0] = 1, i[1] = 1, i[2] = r + 1, i[3] = 1, i[4] = r + 1;
        float* s = &STRM[static_cast<std::size_t>(n * 11)];
        s[1] = 5.0f;  // stage
        s[2] = 2.0f;  // conductance (factor in the entries)
        s[3] = 2.0f;  // bed bottom
        s[4] = 3.0f;  // bed top
    }
    STRM[9] = 1.0f;         // reach 1: inflow
    STRM[11 + 10] = -0.5f;  // reach 2: leakage into the stream
    STRM[22 + 10] = 0.5f;   // reach 3: no inflow, leakage out of the stream
    g.parameter(4, 6, 0, 1);
    SEN1STR6FM(g.par, 3, 6, STRM.data(), g.HNEW.data(), 3, 1, 1, g.IBOUND.data(), g.RIGHTSIDE.data(), ISTRM.data(), 1);
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[0], -6.0f);  // below the bottom, with inflow: (stage - bottom) Cf
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[1], 2.0f);   // (stage - h) Cf, subtracted
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[2], 0.0f);
}

// --- specified heads -------------------------------------------------------------------

TEST(ChdTerms, TheSensitivityIsTheInterpolatedFactorAndAZeroLengthPeriodWarnsOnBothFiles) {
    vtest::Sandbox box;
    Units io;
    ASSERT_TRUE(io.open(10, box.path("list.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    ASSERT_TRUE(io.open(96, box.path("err.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    Grid g(3, 1, 1);
    List l{5, {}};
    l.add({1, 1, 1, 1.0f, 3.0f});
    l.add({1, 1, 2, 2.0f, 2.0f});
    g.parameter(1, 2, 0, 1);
    std::vector<double> HSENS(3, 7.0);
    int IFAIL = 0;
    SEN1CHD6FM(io, g.par, 2, l.v.data(), HSENS.data(), 10.0f, 2.5f, 3, 1, 1, 5, 10, 1, IFAIL, 96);
    EXPECT_EQ(HSENS, (std::vector<double>{1.5, 2.0, 7.0}));
    EXPECT_EQ(IFAIL, 0);

    // A period of zero length: the end factor, and one warning per differing entry.
    SEN1CHD6FM(io, g.par, 2, l.v.data(), HSENS.data(), 0.0f, 0.0f, 3, 1, 1, 5, 10, 1, IFAIL, 96);
    EXPECT_EQ(HSENS, (std::vector<double>{3.0, 2.0, 7.0}));
    EXPECT_EQ(IFAIL, -1);
    io.flush_all();
    const std::string warning =
        "\n ***WARNING***  FOR CHD CELL (  1,  1,  1), START HEAD AND END HEAD DIFFER\n"
        " FOR A STRESS PERIOD OF ZERO LENGTH --\n USING ENDING HEAD AS CONSTANT HEAD (SEN1CHD6FM)\n\n";
    EXPECT_EQ(box.read("list.txt"), warning);
    EXPECT_EQ(box.read("err.txt"), warning);

    // Not active in the period: the starting values stay.
    g.par.PARSTATE[1] = 0;
    HSENS.assign(3, 7.0);
    SEN1CHD6FM(io, g.par, 2, l.v.data(), HSENS.data(), 10.0f, 2.5f, 3, 1, 1, 5, 10, 1, IFAIL, 96);
    EXPECT_EQ(HSENS, std::vector<double>(3, 7.0));
}

// --- areal packages ----------------------------------------------------------------------

namespace {

// A row of NUMCOL columns of 2 x 5 area, NUMLAY layers, with the cluster table
// of parameter 1 and one zone array and one multiplier array.
struct ArealGrid : Grid {
    std::vector<float> DELR, DELC, MULT;
    std::vector<std::int32_t> ZONE, LAYER;
    ArealGrid(int numcol, int numlay)
        : Grid(numcol, 1, numlay),
          DELR(static_cast<std::size_t>(numcol), 2.0f),
          DELC(1, 5.0f),
          MULT(static_cast<std::size_t>(numcol), 1.0f),
          ZONE(static_cast<std::size_t>(numcol), 0),
          LAYER(static_cast<std::size_t>(numcol), 1) {}
    // Cluster c: multiplier array (0 none), zone array (0 all) and zone values.
    void cluster(int c, int mult, int zone, std::vector<int> zones) {
        Array1<int, 14>& cl = par.CLUSTAB[c];
        cl[1] = 0;
        cl[2] = mult;
        cl[3] = zone;
        cl[4] = 4 + static_cast<int>(zones.size());
        for (std::size_t i = 0; i < zones.size(); ++i) cl[static_cast<std::ptrdiff_t>(5 + i)] = zones[i];
    }
    void recharge(int option) {
        SEN1RCH6FM(par, NUMCOL, 1, NUMLAY, DELR.data(), DELC.data(), MULT.data(), option, LAYER.data(), IBOUND.data(),
                   RIGHTSIDE.data(), ZONE.data(), 1, 1, 1);
    }
};

}  // namespace

TEST(ArealTerms, RechargeZonesStopAtAZeroAndClustersOfOneInstanceAdd) {
    ArealGrid g(3, 1);
    g.ZONE = {3, 7, 5};
    g.MULT = {0.5f, 0.5f, 0.5f};
    g.cluster(1, 0, 1, {3, 0, 7});  // zone 7 comes after the 0: not matched
    g.cluster(2, 1, 0, {});         // multiplier 0.5 everywhere
    g.cluster(3, 0, 1, {5});
    g.parameter(1, 3, 0, 1);
    g.recharge(1);
    EXPECT_EQ(g.RIGHTSIDE, (std::vector<float>{-15.0f, -5.0f, -15.0f}));  // area 10 times 1.5, 0.5, 1.5
}

TEST(ArealTerms, RechargeOptionsPickTheCellOfTheColumn) {
    struct Case {
        int option;
        std::vector<std::int32_t> ibound;  // layer 1 then layer 2 of the one column
        std::vector<float> rightside;
    };
    const Case cases[] = {
        {1, {1, 1}, {-10.0f, 0.0f}}, {2, {1, 1}, {0.0f, -10.0f}},  // the layer index names layer 2
        {3, {0, 1}, {0.0f, -10.0f}},                               // the first cell that is not inactive
        {3, {-1, 1}, {0.0f, 0.0f}},  // a specified head on top: nothing reaches the cell below
        {1, {0, 1}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        ArealGrid g(1, 2);
        g.IBOUND = c.ibound;
        g.LAYER = {2};
        g.cluster(1, 0, 0, {});
        g.parameter(1, 1, 0, 1);
        g.recharge(c.option);
        EXPECT_EQ(g.RIGHTSIDE, c.rightside) << "option " << c.option;
    }
}

TEST(ArealTerms, EvapotranspirationFractionOfTheMaximumRate) {
    // Surface 10, extinction depth 4: heads at the surface, half the depth,
    // at the extinction depth and below it.
    ArealGrid g(4, 1);
    g.HNEW = {10.0, 8.0, 6.0, 5.0};
    g.cluster(1, 0, 0, {});
    g.parameter(1, 1, 0, 1);
    const std::vector<float> S(4, 10.0f), X(4, 4.0f);
    SEN1EVT6FM(g.par, 4, 1, 1, g.DELR.data(), g.DELC.data(), g.MULT.data(), 1, g.LAYER.data(), g.IBOUND.data(),
               g.RIGHTSIDE.data(), S.data(), X.data(), g.HNEW.data(), g.ZONE.data(), 1, 1, 1);
    EXPECT_EQ(g.RIGHTSIDE, (std::vector<float>{10.0f, 5.0f, 0.0f, 0.0f}));

    // Segmented with one segment: the same linear function.
    std::vector<float> rhs_evt = g.RIGHTSIDE;
    std::fill(g.RIGHTSIDE.begin(), g.RIGHTSIDE.end(), 0.0f);
    SEN1ETS1FM(g.par, 4, 1, 1, g.DELR.data(), g.DELC.data(), g.MULT.data(), 1, g.LAYER.data(), g.IBOUND.data(),
               g.RIGHTSIDE.data(), S.data(), X.data(), g.HNEW.data(), g.ZONE.data(), 1, 1, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(g.RIGHTSIDE, rhs_evt);

    // Two segments meeting at a quarter of the depth and 0.8 of the rate:
    // at half the depth 0.8 - (0.5 - 0.25) x 0.8 / 0.75.
    std::fill(g.RIGHTSIDE.begin(), g.RIGHTSIDE.end(), 0.0f);
    const std::vector<float> PXDP(4, 0.25f), PETM(4, 0.8f);
    SEN1ETS1FM(g.par, 4, 1, 1, g.DELR.data(), g.DELC.data(), g.MULT.data(), 1, g.LAYER.data(), g.IBOUND.data(),
               g.RIGHTSIDE.data(), S.data(), X.data(), g.HNEW.data(), g.ZONE.data(), 1, 1, 1, 2, PXDP.data(),
               PETM.data(), 1);
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[0], 10.0f);
    EXPECT_NEAR(g.RIGHTSIDE[1], 10.0f * (0.8f - 0.25f * 0.8f / 0.75f), 1e-5f);
    EXPECT_FLOAT_EQ(g.RIGHTSIDE[2], 0.0f);
}
