// Depth decay of hydraulic conductivity: the multiplier of a piece of a unit
// against the closed-form mean of 10^(-gamma*depth), and a unit whose
// conductivity decays with depth cut into more and more layers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "unitflow/huf_model.hpp"

using namespace huftest;

TEST(HufDepthDecay, TheMultiplierIsTheMeanOfTheDecayOverThePiece) {
    constexpr double LN10 = 2.3025851;
    struct Case {
        std::string name;
        float gamma, top, bot, ground;
        double expected;
    };
    const double first = 0.9 / LN10;
    const std::vector<Case> cases = {
        {"depth 0 to 10", 0.1f, 100.0f, 90.0f, 100.0f, first},
        {"depth 10 to 20: a tenth", 0.1f, 90.0f, 80.0f, 100.0f, first / 10.0},
        // A piece thin against its depth takes the value at its middle, not 1.
        {"depth 5 to 5.000001", 0.1f, -5.0f, -5.000001f, 0.0f, std::pow(10.0, -0.1 * 5.0000005)},
        {"no thickness at the ground surface", 0.1f, 0.0f, 0.0f, 0.0f, 1.0},
        {"2 above to 2 below the ground surface", 0.1f, 2.0f, -2.0f, 0.0f,
         (std::pow(10.0, 0.2) - std::pow(10.0, -0.2)) / (0.1 * LN10 * 4.0)},
        {"growing with depth", -0.05f, 50.0f, 30.0f, 50.0f,
         (1.0 - std::pow(10.0, 0.05 * 20.0)) / (-0.05 * LN10 * 20.0)},
    };
    for (const Case& c : cases) {
        float m = -1.0f;
        SGWF1HUF2KDEP(c.gamma, c.top, c.bot, c.ground, m);
        EXPECT_NEAR(m, c.expected, 1e-6 * c.expected) << c.name;
    }
}

TEST(HufDepthDecay, AUnitCutIntoMoreLayersKeepsItsTransmissivityAndItsHeads) {
    // One unit from the ground surface at 100 down to 60, K0 = 10 decaying
    // with gamma = 0.02 per metre, in 1, 4 and 10 layers of one column each
    // of 10 cells; a specified head of 90 in column 1 and an inflow of 5
    // into column 10. The transmissivity of a column is the integral
    // K0 (1 - 10^(-0.8)) / (gamma ln 10), and the heads rise by Q/T per cell.
    const double T_exact = 10.0 * (1.0 - std::pow(10.0, -0.8)) / (0.02 * 2.3025851);
    std::vector<std::vector<double>> heads;
    for (int layers : {1, 4, 10}) {
        std::vector<float> z;
        for (int k = 0; k <= layers; ++k) z.push_back(100.0f - 40.0f * static_cast<float>(k) / layers);
        HufModel m(10, 1, z);
        m.read("0 -1E30 1 2 0 0\n" + layer_flags(layers) +
                   "AQ\nCONSTANT 100\nCONSTANT 40\nALL 0 0\nK0 HK 10.0 1\nAQ NONE ALL\nKV VK 1.0 1\nAQ NONE ALL\n",
               "1 0\nDECAY KDEP 0.02 1\naq NONE ALL\n");
        for (int K = 1; K <= layers; ++K) m.IBOUND(1, 1, K) = -1;
        m.all_heads(90.0);
        m.property_pass();
        double T = 0.0;
        for (int K = 1; K <= layers; ++K) T += double(m.hk(10, 1, K)) * (m.top(10, 1, K) - m.bot(10, 1, K));
        EXPECT_NEAR(T, T_exact, 1e-6 * T_exact) << layers << " layers";
        // The inflow enters each layer in proportion to its transmissivity, so
        // that no water needs to flow between the layers.
        m.stresses = [&] {
            for (int K = 1; K <= layers; ++K)
                m.sim.RIGHTSIDE()[m.at(10, 1, K)] -=
                    static_cast<float>(5.0 * m.hk(10, 1, K) * (m.top(10, 1, K) - m.bot(10, 1, K)) / T);
        };
        ASSERT_LE(m.iterate(), 100);
        std::vector<double> h;
        for (int J = 1; J <= 10; ++J) h.push_back(m.head(J, 1, layers));
        for (int J = 1; J <= 10; ++J) EXPECT_NEAR(h[J - 1], 90.0 + 5.0 * (J - 1) / T_exact, 1e-5) << J;
        heads.push_back(h);
    }
    for (std::size_t n = 1; n < heads.size(); ++n)
        for (int J = 0; J < 10; ++J) EXPECT_NEAR(heads[n][J], heads[0][J], 1e-5) << "column " << J + 1;
}
