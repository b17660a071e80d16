// Soil evaporation and root-zone uptake: the rates of one column against
// values worked out by hand, the root distribution, the scaling of the
// offers to the potential rate; and through the driver, a column that dries
// by both, whose budget closes.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "unsaturated/ref_fixture.hpp"
#include "unsaturated/ref_model.hpp"
#include "unsaturated/unz1rze1.hpp"
#include "unsaturated/unz1sev1.hpp"
#include "unsaturated/unz_cells.hpp"

using namespace reftest;
using namespace vld;

namespace {

// The fixture's column with conductivities: KH of every cell 2 (DELR 2,
// DELC 3: area 6); layers without a plane where PLANES says 0.
struct Conductivity {
    std::vector<float> KH;
    std::vector<int> KHPLANE, KHMISSING;
    LayerConductivity view;
    Conductivity(const Fixture& f, std::vector<int> planes)
        : KH(static_cast<std::size_t>(f.N), 2.0f),
          KHPLANE(std::move(planes)),
          KHMISSING(static_cast<std::size_t>(f.NL), 0),
          view{KH.data(), KHPLANE.data(), f.NRC} {}
};

}  // namespace

// q = (hp - HA) kr Kh SRES area, capped at PEV and never negative; the
// fixture's soil has kr = 1/(1 + s). A cell that is inactive, not a soil
// cell, or in a layer without conductivity takes nothing.
TEST(SoilEvaporation, RateOfAColumnIsWhatTheSoilDeliversUpToThePotentialRate) {
    struct Case {
        const char* what;
        int layer;        // SEL
        double pressure;  // of the evaporating cell
        float HA, PEV;
        float rate;
    };
    // Kh 2, SRES 0.5, area 6: q = (hp - HA) x kr x 6.
    for (const Case c : {
             Case{"saturated cell", 1, 1.0, -10.0f, 100.0f, 66.0f},
             Case{"saturated cell, capped", 1, 1.0, -10.0f, 50.0f, 50.0f},
             Case{"q equal to PEV", 1, 1.0, -10.0f, 66.0f, 66.0f},
             Case{"suction of 4", 1, -4.0, -10.0f, 100.0f, 7.2f},
             Case{"HA above the pressure head", 1, -4.0, -3.0f, 100.0f, 0.0f},
             Case{"evaporating cell in layer 2", 2, -4.0, -10.0f, 100.0f, 7.2f},
             Case{"inactive cell", 3, -4.0, -10.0f, 100.0f, 0.0f},
             Case{"ordinary cell", 4, -4.0, -10.0f, 100.0f, 0.0f},
             Case{"layer without conductivity", 5, -4.0, -10.0f, 100.0f, 0.0f},
         }) {
        SCOPED_TRACE(c.what);
        Fixture f(1, 1, 5);
        f.IBOUND[f.at(1, 1, 3)] = 0;
        f.SOILTYP[f.at(1, 1, 4)] = 0;
        Conductivity kh(f, {1, 2, 3, 4, 0});
        for (int K = 1; K <= 5; ++K) f.pressure(1, 1, K, c.pressure);
        const std::vector<float> PEV{c.PEV}, SRES{0.5f};
        const std::vector<std::int32_t> SEL{c.layer};
        UNZ1SEV1FM(PEV.data(), c.HA, SRES.data(), SEL.data(), f.HNEW.data(), f.BOTELEV.data(), f.BOTIDX.data(),
                   f.RIGHTSIDE.data(), f.IBOUND.data(), 1, 1, 5, kh.view, f.DELR.data(), f.DELC.data(), f.soils(),
                   f.SOILTYP.data(), kh.KHMISSING.data());
        const std::int64_t n = f.at(1, 1, c.layer);
        EXPECT_NEAR(f.RIGHTSIDE[n], c.rate, 1e-5 * c.rate);
        for (int K = 1; K <= 5; ++K)
            if (K != c.layer) {
                EXPECT_EQ(f.RIGHTSIDE[f.at(1, 1, K)], 0.0f);
            }
        EXPECT_EQ(kh.KHMISSING[4], c.layer == 5 ? 1 : 0);

        // The budget takes the same rate, as water leaving.
        BudgetValues BUDVAL{};
        BudgetNames BUDNAM;
        int NBUDTERM = 1;
        UNZ1SEV1BD(f.io, 0, PEV.data(), c.HA, SRES.data(), SEL.data(), f.IBOUND.data(), f.HNEW.data(), 1, 1, 5, 2.0f,
                   BUDVAL, BUDNAM, NBUDTERM, 1, 1, f.BUFF.data(), 0, 2.0f, 2.0f, f.BOTELEV.data(), f.BOTIDX.data(), 0,
                   nullptr, 0, nullptr, kh.view, f.DELR.data(), f.DELC.data(), f.soils(), f.SOILTYP.data(), 0, 0, 0,
                   kh.KHMISSING.data());
        EXPECT_EQ(NBUDTERM, 2);
        EXPECT_EQ(BUDNAM[1], std::string_view("SOIL EVAPORATION"));
        EXPECT_EQ(BUDVAL[1][2], 0.0f);
        EXPECT_EQ(BUDVAL[1][3], f.RIGHTSIDE[n]);
        EXPECT_EQ(BUDVAL[1][1], 2.0f * f.RIGHTSIDE[n]);
        EXPECT_EQ(f.BUFF[n], -f.RIGHTSIDE[n]);
    }
}

// The share of root activity of a cell: 0 at and below the root depth (the
// centre at the root depth included) and without roots; a cell the root
// depth cuts counts with the fraction (C - A)/B at the mid-depth (A + C)/2.
TEST(RootZone, RootDistributionOfACell) {
    struct Case {
        float A, B, C, D, E;
        double share;
    };
    for (const Case c : {
             Case{1.0f, 2.0f, 0.0f, 1.0f, 0.5f, 0.0},                               // no roots
             Case{4.5f, 2.0f, 4.5f, 1.0f, 0.5f, 0.0},                               // centre at the root depth
             Case{5.0f, 2.0f, 4.5f, 1.0f, 0.5f, 0.0},                               // below it
             Case{1.0f, 2.0f, 4.5f, 1.0f, 0.5f, (2.0 * 0.5 + 2.5 * 1.0) / 4.5},     // wholly rooted
             Case{4.0f, 2.0f, 4.5f, 1.0f, 0.5f, (4.25 * 0.5 + 0.25) * 0.25 / 4.5},  // cut
         }) {
        EXPECT_NEAR(UNZRDF(c.A, c.B, c.C, c.D, c.E), c.share, 1e-7) << c.A << " " << c.B << " " << c.C;
    }
}

// A column of four soil cells 10 high (centres 5, 15, 25, 35 below the
// top), roots to 20 with activity 1 at the top and 0.5 at the root depth,
// suction 4 (kr 0.2) and root pressure head -100: offer = (HROOT - hp) x Kh
// x kr x area x r x th = 96 x 2 x 0.2 x 6 x r x 10 = 2304 r, with r 0.75 for
// the first cell and 0.28125 for the second, which the root depth cuts
// (fraction 0.5, mid-depth 17.5); the third lies below the root depth and
// ends the column. Offers summing to more than PET are scaled to it.
TEST(RootZone, OffersOfTheRootedCellsScaledToThePotentialRate) {
    struct Case {
        const char* what;
        float PET, HROOT;
        int RZL;
        int change;  // 0 none; 1 layer 1 an ordinary cell; 2 layer 1 inactive
        float first, second;
    };
    for (const Case c : {
             Case{"offers below PET", 1.0e4f, -100.0f, 1, 0, 1728.0f, 648.0f},
             Case{"offers at PET", 2376.0f, -100.0f, 1, 0, 1728.0f, 648.0f},
             Case{"offers above PET", 1188.0f, -100.0f, 1, 0, 864.0f, 324.0f},
             Case{"pressure head at the root pressure head", 1.0e4f, -4.0f, 1, 0, 0.0f, 0.0f},
             Case{"no potential rate", 0.0f, -100.0f, 1, 0, 0.0f, 0.0f},
             Case{"root zone from layer 2", 1.0e4f, -100.0f, 2, 0, 0.0f, 648.0f},
             Case{"ordinary cell in the root zone", 1.0e4f, -100.0f, 1, 1, 0.0f, 648.0f},
             Case{"inactive cell in the root zone", 1.0e4f, -100.0f, 1, 2, 0.0f, 648.0f},
         }) {
        SCOPED_TRACE(c.what);
        Fixture f(1, 1, 4);
        if (c.change == 1) f.SOILTYP[0] = 0;
        if (c.change == 2) f.IBOUND[0] = 0;
        Conductivity kh(f, {1, 2, 3, 4});
        for (int K = 1; K <= 4; ++K) f.pressure(1, 1, K, -4.0);
        const std::vector<float> PET{c.PET}, RDPTH{20.0f}, RTTOP{1.0f}, RTBOT{0.5f}, HROOT{c.HROOT};
        const std::vector<std::int32_t> RZL{c.RZL};
        RootZoneColumns columns;
        columns.size(1);
        UNZ1RZE1FM(PET.data(), RDPTH.data(), RTTOP.data(), RTBOT.data(), HROOT.data(), RZL.data(), f.HNEW.data(),
                   f.BOTELEV.data(), f.BOTIDX.data(), f.RIGHTSIDE.data(), f.IBOUND.data(), kh.view, f.DELC.data(),
                   f.DELR.data(), 1, 1, 4, f.BUFF.data(), f.soils(), f.SOILTYP.data(), columns, kh.KHMISSING.data());
        EXPECT_NEAR(f.RIGHTSIDE[0], c.first, 2e-6 * 2376.0f);
        EXPECT_NEAR(f.RIGHTSIDE[1], c.second, 2e-6 * 2376.0f);
        EXPECT_EQ(f.RIGHTSIDE[2], 0.0f);
        EXPECT_EQ(f.RIGHTSIDE[3], 0.0f);

        BudgetValues BUDVAL{};
        BudgetNames BUDNAM;
        int NBUDTERM = 1;
        UNZ1RZE1BD(f.io, 0, PET.data(), f.IBOUND.data(), f.HNEW.data(), 1, 1, 4, 1.0f, BUDVAL, BUDNAM, NBUDTERM, 1, 1,
                   f.BUFF.data(), 0, f.DELR.data(), f.DELC.data(), 1.0f, 1.0f, f.BOTELEV.data(), f.BOTIDX.data(),
                   RDPTH.data(), RTTOP.data(), RTBOT.data(), HROOT.data(), RZL.data(), f.soils(), f.SOILTYP.data(),
                   kh.view, 0, nullptr, 0, nullptr, 0, 0, 0, columns, kh.KHMISSING.data());
        EXPECT_EQ(BUDNAM[1], std::string_view("    ROOT ZONE ET"));
        EXPECT_NEAR(BUDVAL[1][3], c.first + c.second, 4e-6 * 2376.0f);
        EXPECT_EQ(f.BUFF[0], f.RIGHTSIDE[0]);  // positive for water taken out
        EXPECT_EQ(f.BUFF[1], f.RIGHTSIDE[1]);
    }
}

namespace {

// A closed column of ten soil cells of 0.2 m (no boundary of fixed head),
// wet to a water table at 1.5 m, under soil evaporation from layer 1 and
// root uptake from layers 1 to 5 (roots to 1 m).
ColumnModel drying_column(int IUSEV, int IURZE, int SEL = 1) {
    ColumnModel m;
    m.NUMLAY = 10;
    m.DZ = 0.2;
    m.TOP = 2.0;
    m.KS = 0.5;
    m.BCFTYP = 3;  // block-centred flow keeps conductivities for these layers
    m.hclose = 1e-6;
    m.rclose = 1e-8;
    m.start = [](int, int) { return 1.5; };
    m.ref = ref_file("0\n1 200\n2 0 1\n-0.001 -100.0\n", "1\n2.0 2.0\n0.1 0.35\n", 10);
    std::ostringstream sev, rze;
    sev << "# evaporation\n"
        << IUSEV << "\n"
        << (IUSEV != 0 ? "0 0\n" : "") << "1 1 1 1\nCONSTANT 0.005\n-100.0\nCONSTANT 1.0\nCONSTANT " << SEL << "\n";
    rze << IURZE << "\n"
        << (IURZE != 0 ? "0 0\n" : "")
        << "1 1 1 1 1 1\nCONSTANT 0.004\nCONSTANT 1.0\nCONSTANT 0.2\nCONSTANT 1.0\nCONSTANT -10.0\nCONSTANT 1\n";
    m.extra_entries = "SEV 36 m.sev\nRZE 37 m.rze\n";
    m.extra_files = {{"m.sev", sev.str()}, {"m.rze", rze.str()}};
    m.periods = {StressPeriod{10.0, 10, 1.0, false, 0.0}};
    return m;
}

}  // namespace

// Over ten days the column loses the potential rates of both, 5 and 4 mm/d
// (the soil near the top is wet enough to deliver them): what the soil
// moisture and storage terms release is what the two rows take, and the
// budget closes to 0.01 %. The output files hold the rates of each step.
TEST(RootZone, DryingColumnLosesWhatEvaporationAndRootsTake) {
    ModelRun r(drying_column(38, 39));
    ASSERT_FALSE(r.stopped()) << r.stop_message() << r.listing();
    const auto sev = r.volumes("SOIL EVAPORATION");
    const auto rze = r.volumes("    ROOT ZONE ET");
    EXPECT_EQ(sev.first, 0.0f);
    EXPECT_NEAR(sev.second, 0.05, 1e-6);
    EXPECT_NEAR(rze.second, 0.04, 1e-6);
    double released = 0.0, in = 0.0, out = 0.0;
    for (const char* term : {"   SOIL MOISTURE", "   UNSAT STORAGE", "         STORAGE"})
        released += r.volumes(term).first - r.volumes(term).second;
    EXPECT_NEAR(released, sev.second + rze.second, 1e-4 * 0.09);
    for (int t = 1; t < r.sim().NBUDTERM; ++t) {
        in += r.sim().BUDVAL[t][0];
        out += r.sim().BUDVAL[t][1];
    }
    EXPECT_LT(std::fabs(in - out) / (0.5 * (in + out)), 1e-4);

    const std::vector<std::string> seo = r.box.lines("m.SEO");
    ASSERT_EQ(seo.size(), 20u);  // a header and the one column at every step
    EXPECT_EQ(seo[18].substr(0, 41), "SOIL EVAPORATION   PERIOD   1   STEP  10 ");
    EXPECT_NE(seo[18].find(" TOTAL SEV FLOW FOR THIS TIME STEP ="), std::string::npos);
    EXPECT_EQ(seo[19].substr(0, 37), " LAYER   1   ROW   1   COL   1   FLOW");
    EXPECT_NEAR(std::stod(seo[19].substr(37)), -0.005, 1e-8);
    const std::vector<std::string> rzo = r.box.lines("m.RZO");
    ASSERT_EQ(rzo.size(), 10u * 6u);  // a header and the five rooted cells
    EXPECT_EQ(rzo[54].substr(0, 29), "STRESS PERIOD    1   STEP  10");
    double taken = 0.0;
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(std::stoi(rzo[54 + k].substr(6, 4)), k);
        taken += std::stod(rzo[54 + k].substr(37));
    }
    EXPECT_NEAR(taken, 0.004, 1e-8);
}

// The byte-stream files: soil evaporation as compact records of layer 1
// (evaporation from layer 2 shows 0 there, the budget has it), root uptake
// as full records of the grid.
TEST(RootZone, ByteStreamOutputOfEvaporationAndUptake) {
    ModelRun r(drying_column(-38, -39, 2));
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    EXPECT_NEAR(r.volumes("SOIL EVAPORATION").second, 0.05, 1e-6);
    const std::vector<vtest::BudgetRecord> seo = vtest::read_budget_file(r.box.path("m.SEO"));
    ASSERT_EQ(seo.size(), 10u);
    EXPECT_EQ(seo[9].label, "SOIL EVAPORATION");
    EXPECT_EQ(seo[9].method, 4);
    EXPECT_EQ(seo[9].stepnum, 10);
    ASSERT_EQ(seo[9].values.size(), 1u);
    EXPECT_EQ(seo[9].values[0], 0.0f);
    const std::vector<vtest::BudgetRecord> rzo = vtest::read_budget_file(r.box.path("m.RZO"));
    ASSERT_EQ(rzo.size(), 10u);
    EXPECT_EQ(rzo[9].label, "    ROOT ZONE ET");
    EXPECT_EQ(rzo[9].numlay, 10);
    ASSERT_EQ(rzo[9].values.size(), 10u);
    double taken = 0.0;
    for (int K = 1; K <= 10; ++K) {
        EXPECT_EQ(rzo[9].values[static_cast<std::size_t>(K - 1)] > 0.0f, K <= 5) << "layer " << K;
        taken += rzo[9].values[static_cast<std::size_t>(K - 1)];
    }
    EXPECT_NEAR(taken, 0.004, 1e-8);
}

// Block-centred flow keeps no hydraulic conductivity for confined layers
// (type 0): their cells take nothing, and the listing says so once for each
// layer reached (the evaporating layer, the five layers within the roots).
TEST(RootZone, LayersWithoutConductivityTakeNothingWithAWarning) {
    ColumnModel m = drying_column(0, 0);
    m.BCFTYP = 0;
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    EXPECT_EQ(r.volumes("SOIL EVAPORATION").second, 0.0f);
    EXPECT_EQ(r.volumes("    ROOT ZONE ET").second, 0.0f);
    const std::string list = r.listing();
    EXPECT_EQ(occurrences(list, "WARNING (SEV): LAYER"), 1);
    EXPECT_NE(list.find("\n WARNING (SEV): LAYER   1 OF BLOCK-CENTRED FLOW HAS NO HYDRAULIC CONDUCTIVITY (LAYER TYPE "
                        "0 OR 2): ITS CELLS TAKE NO SOIL EVAPORATION\n"),
              std::string::npos);
    EXPECT_EQ(occurrences(list, "WARNING (RZE): LAYER"), 5);  // the rooted layers
}
