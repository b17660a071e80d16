// The soil characteristic functions against their closed forms, written
// here from the models themselves (van Genuchten-Mualem, Haverkamp): values,
// the inverse, the capacity as the derivative of the moisture content, and
// the limits at saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "unsaturated/unz1ref1_soilchar.hpp"

using namespace vld;

namespace {

// A soil as the package holds it: its form flag and one parameter pair.
struct Soil {
    std::string name;
    int isc;
    float p1, p2;  // alpha, n (van Genuchten) or A, B (Haverkamp)
    float sr, phi;
};

const std::vector<Soil> kSoils = {
    {"VanGenuchtenLoam", 1, 1.0f, 2.0f, 0.1f, 0.4f},
    {"VanGenuchtenSand", 1, 3.5f, 3.2f, 0.05f, 0.35f},
    {"HaverkampSuction", -2, 1.611e6f, 3.96f, 0.26f, 0.287f},
    {"HaverkampLogSuction", -3, 2.0f, 1.5f, 0.1f, 0.4f},
};

// The models in double precision.
double vg_saturation(double s, double a, double n, double sr) {
    const double m = 1.0 - 1.0 / n;
    return sr + (1.0 - sr) / std::pow(1.0 + std::pow(a * s, n), m);
}
double saturation(const Soil& t, double s) {
    if (t.isc > 0) return vg_saturation(s, t.p1, t.p2, t.sr);
    const double x = t.isc == -2 ? std::pow(s, t.p2) : std::pow(std::log(s), t.p2);
    return t.sr + (1.0 - t.sr) * t.p1 / (t.p1 + x);
}

}  // namespace

// At h = -1 a van Genuchten soil with alpha 1 and n 2 (m 1/2) holds
// (1 - Sr)/sqrt(2) + Sr, and the inverse gives h = -1 back.
TEST(SoilFunctions, VanGenuchtenValueAndInverseAtUnitSuction) {
    const float S = SUNZ1REF1SP(-1.0f, 0.1f, 1.0f, 2.0f, 1);
    EXPECT_NEAR(S, 0.9 / std::sqrt(2.0) + 0.1, 1e-6);
    const float SE = (S - 0.1f) / 0.9f;
    EXPECT_NEAR(SUNZ1REF1PS(SE, 1.0f, 2.0f, 1), -1.0f, 2e-6);
    // Initial saturation 0.5 with Sr 0: Se 0.5 and h = -sqrt(3).
    EXPECT_NEAR(SUNZ1REF1PS(0.5f, 1.0f, 2.0f, 1), -std::sqrt(3.0), 2e-6);
}

// Saturation against the closed form, the inverse, the capacity against a
// centred difference of phi*S (relative 1e-3), over suctions from 1.5 cm
// to 50 m.
TEST(SoilFunctions, SaturationInverseAndCapacityAgreeWithTheModels) {
    for (const Soil& t : kSoils) {
        SCOPED_TRACE(t.name);
        for (double s : {0.015, 0.3, 1.7, 4.0, 12.0, 50.0}) {
            if (t.isc == -3 && s <= 1.0) continue;  // the logarithmic form is saturated there
            const float h = static_cast<float>(-s);
            const float S = SUNZ1REF1SP(h, t.sr, t.p1, t.p2, t.isc);
            EXPECT_NEAR(S, saturation(t, s), 2e-6 * std::max(1.0, saturation(t, s))) << "s = " << s;
            const float SE = (S - t.sr) / (1.0f - t.sr);
            if (SE < 0.999f && SE > 1e-4f) {
                EXPECT_NEAR(SUNZ1REF1PS(SE, t.p1, t.p2, t.isc), h, 2e-3 * s) << "s = " << s;
            }
            const double d = 1e-3 * s;
            const double centred = t.phi * (saturation(t, s - d) - saturation(t, s + d)) / (2.0 * d);
            const float C = SUNZ1REF1CP(h, t.sr * t.phi, t.phi, t.p1, t.p2, t.isc);
            EXPECT_NEAR(C, centred, 1e-3 * std::fabs(centred) + 1e-12) << "s = " << s;
        }
    }
}

// The conductivity functions: Mualem's form for van Genuchten soils and
// A/(A + s^B) of the suction itself for every negative flag, the
// logarithmic one included.
TEST(SoilFunctions, RelativeConductivity) {
    for (double s : {0.05, 0.8, 3.0, 20.0}) {
        const double a = 1.5, n = 2.5, m = 1.0 - 1.0 / n;
        const double se = 1.0 / std::pow(1.0 + std::pow(a * s, n), m);
        const double mualem = std::sqrt(se) * std::pow(1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), m), 2.0);
        EXPECT_NEAR(SUNZ1REF1KP(static_cast<float>(-s), 1.5f, 2.5f, 1), mualem, 2e-5 * mualem + 1e-9) << s;
        const double haverkamp = 1.175e6 / (1.175e6 + std::pow(s, 4.74));
        EXPECT_NEAR(SUNZ1REF1KP(static_cast<float>(-s), 1.175e6f, 4.74f, -2), haverkamp, 1e-6) << s;
        EXPECT_EQ(SUNZ1REF1KP(static_cast<float>(-s), 1.175e6f, 4.74f, -3),
                  SUNZ1REF1KP(static_cast<float>(-s), 1.175e6f, 4.74f, -2))
            << s;
    }
}

// In a column that dries, suctions grow far beyond the soil tables: every
// form tends to the residual saturation, kr = 0 and no capacity, and
// gives those limits as finite numbers where (alpha s)^n is beyond the
// largest single-precision number (van Genuchten kr was infinity times 0).
TEST(SoilFunctions, LimitsOfAColumnThatDriesAreFinite) {
    for (const Soil& t : kSoils) {
        SCOPED_TRACE(t.name);
        for (float h : {-1e6f, -1e30f, -3e38f}) {
            const float S = SUNZ1REF1SP(h, t.sr, t.p1, t.p2, t.isc);
            const float kr = SUNZ1REF1KP(h, t.p1, t.p2, t.isc);
            const float C = SUNZ1REF1CP(h, t.sr * t.phi, t.phi, t.p1, t.p2, t.isc);
            ASSERT_TRUE(std::isfinite(S) && std::isfinite(kr) && std::isfinite(C)) << h;
            EXPECT_NEAR(S, t.sr, t.isc == -3 ? 0.2f : 1e-3f) << h;
            EXPECT_NEAR(kr, 0.0f, 1e-6f) << h;
            EXPECT_NEAR(C, 0.0f, 1e-6f) << h;
        }
    }
}

// Near saturation every form tends to S = 1 and kr = 1; the flags +2 and +3
// are the van Genuchten forms of +1.
TEST(SoilFunctions, LimitsAtSaturationAndTheFlagsOfSeparatePairs) {
    for (const Soil& t : kSoils) {
        SCOPED_TRACE(t.name);
        const float h = t.isc == -3 ? -1.0001f : -1e-6f;
        EXPECT_NEAR(SUNZ1REF1SP(h, t.sr, t.p1, t.p2, t.isc), 1.0f, 1e-4);
        if (t.isc != -3) {
            EXPECT_NEAR(SUNZ1REF1KP(h, t.p1, t.p2, t.isc), 1.0f, 1e-4);
        }
    }
    for (int flag : {2, 3})
        for (float h : {-0.2f, -3.0f}) {
            EXPECT_EQ(SUNZ1REF1SP(h, 0.1f, 1.5f, 2.5f, flag), SUNZ1REF1SP(h, 0.1f, 1.5f, 2.5f, 1));
            EXPECT_EQ(SUNZ1REF1KP(h, 1.5f, 2.5f, flag), SUNZ1REF1KP(h, 1.5f, 2.5f, 1));
            EXPECT_EQ(SUNZ1REF1CP(h, 0.04f, 0.4f, 1.5f, 2.5f, flag), SUNZ1REF1CP(h, 0.04f, 0.4f, 1.5f, 2.5f, 1));
        }
}

// The capacity of the Haverkamp forms is scaled by phi - thetar: with
// Sr 0.1 and phi 0.4, 0.36 times the derivative of the effective
// saturation.
TEST(SoilFunctions, HaverkampCapacityIsScaledByTheMobilePorosity) {
    const double A = 2.0, B = 1.5, s = 3.0;
    const double dse = A * B * std::pow(s, B - 1.0) / std::pow(A + std::pow(s, B), 2.0);
    EXPECT_NEAR(SUNZ1REF1CP(-3.0f, 0.04f, 0.4f, 2.0f, 1.5f, -2), 0.36 * dse, 1e-6 * dse);
    const double l = std::log(s);
    const double dsel = A * B * std::pow(l, B - 1.0) / (std::pow(A + std::pow(l, B), 2.0) * s);
    EXPECT_NEAR(SUNZ1REF1CP(-3.0f, 0.04f, 0.4f, 2.0f, 1.5f, -3), 0.36 * dsel, 1e-6 * dsel);
}

// The logarithmic form has no value for a suction of 1 or less (its
// logarithm is not positive): such a cell is saturated, with no capacity.
TEST(SoilFunctions, LogarithmicFormIsSaturatedAtSuctionsUpToOne) {
    for (float h : {-1.0f, -0.5f, -1e-3f}) {
        EXPECT_EQ(SUNZ1REF1SP(h, 0.1f, 2.0f, 1.5f, -3), 1.0f) << h;
        EXPECT_EQ(SUNZ1REF1CP(h, 0.04f, 0.4f, 2.0f, 1.5f, -3), 0.0f) << h;
    }
}
