// The routines of the hydrogeologic-unit sensitivities one by one: the
// derivative of the depth-decay multiplier against differences of the
// multiplier itself, the specific-yield storage derivative, the unit that
// holds an elevation, and the six conductance derivatives of a cell against
// central differences of the conductances the unit-flow package forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sensitivity/sen1huf2.hpp"
#include "unitflow/huf_model.hpp"

using namespace huftest;

TEST(UnitSensitivityLookups, DecayMultiplierDerivativeMatchesDifferencesOfTheMultiplier) {
    constexpr double LN10 = 2.3025851;
    struct Case {
        const char* what;
        float gamma, a, b;  // depths a and b below a ground surface at 100
    };
    const Case cases[] = {{"depths 2 to 10", 0.05f, 2.0f, 10.0f},
                          {"deep and strongly decaying", 0.2f, 15.0f, 22.0f},
                          {"growing with depth", -0.03f, 0.0f, 30.0f},
                          {"a thin piece", 0.05f, 4.0f, 4.01f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The multiplier in double precision through the package's own
        // routine: elevations 100 - depth.
        auto mult = [&](double g) {
            float m = 0.0f;
            SGWF1HUF2KDEP(static_cast<float>(g), 100.0f - c.a, 100.0f - c.b, 100.0f, m);
            return static_cast<double>(m);
        };
        const double h = 1e-2 * std::fabs(c.gamma);
        const double expected = 1.5 * (mult(c.gamma + h) - mult(c.gamma - h)) / (2.0 * h);
        float d = 0.0f, swapped = 0.0f;
        SSEN1HUF2DMULTKDEP(d, c.gamma, 1.5f, c.a, c.b);
        SSEN1HUF2DMULTKDEP(swapped, c.gamma, 1.5f, c.b, c.a);
        EXPECT_NEAR(d, expected, 2e-3 * std::fabs(expected));
        EXPECT_FLOAT_EQ(d, swapped);
    }
    float d = -1.0f;
    SSEN1HUF2DMULTKDEP(d, 0.05f, 1.0f, 7.0f, 7.0f);
    EXPECT_EQ(d, 0.0f);
    // Without decay the slope is the limit, f (-ln 10) times the mean depth,
    // so that a decay parameter that starts at 0 can move.
    SSEN1HUF2DMULTKDEP(d, 0.0f, 2.0f, 4.0f, 10.0f);
    EXPECT_NEAR(d, 2.0 * -LN10 * 7.0, 1e-5);
    float m1 = 0.0f, m2 = 0.0f;
    SGWF1HUF2KDEP(1e-4f, 96.0f, 90.0f, 100.0f, m1);
    SGWF1HUF2KDEP(-1e-4f, 96.0f, 90.0f, 100.0f, m2);
    EXPECT_NEAR(d / 2.0, (m1 - m2) / 2e-4, 2e-3 * std::fabs(d / 2.0));
}

TEST(UnitSensitivityLookups, SpecificYieldDerivativeIsThePartOfTheHeadPathInsideTheUnit) {
    // A layer 10 to 0 and a unit 8 to 3; heads around both and the layer top.
    const float TOPL = 10.0f, BOTL = 0.0f;
    const float heads[] = {12.0f, 10.0f, 9.0f, 8.0f, 6.0f, 3.0f, 1.0f, -1.0f};
    auto clamp = [](float h) { return h < 3.0f ? 3.0f : h > 8.0f ? 8.0f : h; };
    for (float HO : heads)
        for (float HN : heads) {
            float TOPU = 8.0f, BOTU = 3.0f, DSTOR = -1.0f;
            SEN1HUF2SC2(TOPL, BOTL, TOPU, BOTU, HN, HO, DSTOR, 0.5f);
            EXPECT_FLOAT_EQ(DSTOR, 0.5f * (clamp(HO) - clamp(HN))) << HO << " to " << HN;
        }
    // The unit is clipped to the layer, visibly to the caller.
    float TOPU = 14.0f, BOTU = -2.0f, DSTOR = 0.0f;
    SEN1HUF2SC2(TOPL, BOTL, TOPU, BOTU, -5.0f, 12.0f, DSTOR, 1.0f);
    EXPECT_EQ(TOPU, 10.0f);
    EXPECT_EQ(BOTU, 0.0f);
    EXPECT_FLOAT_EQ(DSTOR, 10.0f);
}

TEST(UnitSensitivityLookups, TheUnitHoldingAnElevationIsTheFirstWhoseInteriorHoldsIt) {
    // One cell, units (top, thickness): 1 (10, 5), 2 (5, 5), 3 thin (2, 5e-5),
    // 4 (8, 8) overlapping 1 and 2.
    const std::vector<float> geom = {10.0f, 5.0f, 5.0f, 5.0f, 2.0f, 5e-5f, 8.0f, 8.0f};
    struct Case {
        float E;
        int expected;
    };
    const Case cases[] = {{7.0f, 1}, {5.0f, 4}, {3.0f, 2}, {-0.5f, 0}, {0.0f, 0}, {10.0f, 0}, {11.0f, 0}};
    for (const Case& c : cases) {
        int NU = -1;
        SSEN1HUF2HDFND(geom.data(), 1, 1, 4, c.E, 1, 1, NU);
        EXPECT_EQ(NU, c.expected) << c.E;
    }
}

// The six derivatives of a cell against central differences of CR, CC and
// CV from the package's property pass, for every parameter type that has
// conductance terms, in a three-layer model with a convertible top layer
// whose heads lie below its top.
TEST(UnitSensitivityConductances, SixEntriesMatchDifferencesOfTheUnitConductances) {
    HufModel m(3, 3, {10.0f, 0.0f, -10.0f, -20.0f});
    m.read(
        "0 -1E30 3 4 0 0\n1 0 0\n0 0 0\n"
        "U1\nCONSTANT 12\nCONSTANT 8\nU2\nCONSTANT 4\nCONSTANT 12\nU3\nCONSTANT -8\nCONSTANT 12\n"
        "U1 1.0 2.0\nU2 0.5 0\nU3 1.0 0\n"
        "HK_1 HK 5.0 2\nU1 NONE ALL\nU2 NONE ALL\nHK_3 HK 2.0 1\nU3 NONE ALL\n"
        "HANI_2 HANI 0.7 1\nU2 NONE ALL\nVK_2 VK 0.4 2\nU2 NONE ALL\nU3 NONE ALL\n",
        "1 0\nKDEP_1 KDEP 0.03 1\nU1 NONE ALL\n");
    // Heads of the top layer below its top, in U1 (above 4) and varying.
    for (int I = 1; I <= 3; ++I)
        for (int J = 1; J <= 3; ++J) {
            m.head(J, I, 1) = 6.0 + 0.5 * J + 0.3 * I;
            m.head(J, I, 2) = m.head(J, I, 3) = 5.0;
        }
    m.property_pass();
    auto conductances = [&](int ip, float value, int J, int I, int K) {
        const float old = m.sim.par.PARVALUE[ip];
        m.sim.par.PARVALUE[ip] = value;
        m.property_pass();
        m.sim.par.PARVALUE[ip] = old;
        std::vector<double> c = {m.cr(J - 1, I, K), m.cr(J, I, K),     m.cc(J, I - 1, K),
                                 m.cc(J, I, K),     m.cv(J, I, K - 1), m.cv(J, I, K)};
        m.property_pass();
        return c;
    };
    for (int ip = 1; ip <= 5; ++ip) {
        const std::string name(m.sim.par.PARNAM[ip].trimmed());
        const float B = m.sim.par.PARVALUE[ip];
        for (int K = 1; K <= 3; ++K) {
            SCOPED_TRACE(name + " layer " + std::to_string(K));
            // The middle cell: all six faces inside the grid except the
            // vertical ones of the top and bottom layers.
            float DCON[6] = {0, 0, 0, 0, 0, 0};
            SSEN1HUF2CO(m.sim, DCON, 0, 2, 2, K, ip);
            const std::vector<double> up = conductances(ip, B * 1.001f, 2, 2, K);
            const std::vector<double> down = conductances(ip, B * 0.999f, 2, 2, K);
            const double dB = static_cast<double>(B * 1.001f) - B * 0.999f;
            for (int e = 0; e < 6; ++e) {
                if ((e == 4 && K == 1) || (e == 5 && K == 3)) {
                    EXPECT_EQ(DCON[e], 0.0f) << "entry " << e + 1;
                    continue;
                }
                const double fd = (up[e] - down[e]) / dB;
                EXPECT_NEAR(DCON[e], fd, 2e-3 * std::fabs(fd) + 1e-7) << "entry " << e + 1;
            }
            // The skip flag leaves the horizontal entries.
            float skipped[6] = {0, 0, 0, 0, 0, 0};
            SSEN1HUF2CO(m.sim, skipped, 1, 2, 2, K, ip);
            for (int e = 0; e < 4; ++e) EXPECT_EQ(skipped[e], 0.0f);
            for (int e = 4; e < 6; ++e) EXPECT_EQ(skipped[e], DCON[e]);
        }
    }
}
