// Hydrogeologic units that coincide with the model layers, with the
// properties of a layer-property flow model, must give that model's
// conductances and heads: steady confined flow through a heterogeneous
// three-layer block, and transient flow to a well that dries and rewets the
// cells of a convertible upper layer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/flow_wetting.hpp"
#include "unitflow/huf_model.hpp"

using namespace huftest;

namespace {

// Relative agreement of two conductances (both zero, or within REL).
void expect_close(float a, float b, double rel, const std::string& what) {
    if (a == 0.0f || b == 0.0f) {
        EXPECT_EQ(a, b) << what;
        return;
    }
    EXPECT_NEAR(a, b, rel * std::fabs(b)) << what;
}

struct Block {
    static constexpr int NC = 6, NR = 4, NL = 3;
    std::vector<float> delr{10, 20, 15, 30, 10, 25}, delc{12, 8, 20, 10};
    // Slice s of BOTELEV at (J,I): the top of layer 1 and the bottoms.
    float slice(int s, int J, int I) const {
        switch (s) {
            case 0: return 30.0f + 0.5f * J;
            case 1: return 20.0f - 0.2f * I;
            case 2: return 12.0f + 0.1f * J;
            default: return 0.0f;
        }
    }
    // Horizontal and vertical conductivity of layer K at (J,I).
    float hk(int J, int I, int K) const { return (1.0f + 0.3f * J + 0.7f * I) * (K == 2 ? 0.2f : 1.0f + K); }
    float vk(int J, int I, int K) const { return 0.05f * K + 0.01f * (J + I); }
    float hani(int K) const { return K == 1 ? 0.5f : K == 2 ? 1.0f : 2.0f; }
    std::vector<float> plane(auto f) const {
        std::vector<float> v;
        for (int I = 1; I <= NR; ++I)
            for (int J = 1; J <= NC; ++J) v.push_back(f(J, I));
        return v;
    }
    int IBOUND(int J, int, int K) const { return J == 1 || (J == NC && K == 1) ? -1 : 1; }
    double start(int J, int, int) const { return J == 1 ? 10.0 : J == NC ? 4.0 : 7.0; }
};

}  // namespace

TEST(HufLpfEquivalence, UnitsThatAreTheLayersGiveTheConductancesAndHeadsOfLayerPropertyFlow) {
    const Block b;
    // Layer-property flow with the arrays given cell by cell.
    lpftest::Model lpf(Block::NC, Block::NR, Block::NL);
    for (int J = 1; J <= Block::NC; ++J) lpf.sim.DELR()[J - 1] = b.delr[J - 1];
    for (int I = 1; I <= Block::NR; ++I) lpf.sim.DELC()[I - 1] = b.delc[I - 1];
    for (int K = 1; K <= Block::NL; ++K) lpf.lpf().CHANI[K] = b.hani(K);
    lpf.allocate();
    for (int I = 1; I <= Block::NR; ++I)
        for (int J = 1; J <= Block::NC; ++J) {
            for (int s = 0; s <= Block::NL; ++s) lpf.bot_slice(J, I, s) = b.slice(s, J, I);
            for (int K = 1; K <= Block::NL; ++K) {
                lpf.hk(J, I, K) = b.hk(J, I, K);
                lpf.vka(J, I, K) = b.vk(J, I, K);
                lpf.IBOUND(J, I, K) = b.IBOUND(J, I, K);
                lpf.head(J, I, K) = b.start(J, I, K);
            }
        }
    lpf.prepare();

    // The same as three units with their parameters over multiplier arrays.
    HufModel huf(Block::NC, Block::NR, {0, 0, 0, 0});
    for (int K = 1; K <= Block::NL; ++K) {
        const std::string k = std::to_string(K);
        huf.multipliers.push_back({std::string("H").append(k), b.plane([&](int J, int I) { return b.hk(J, I, K); })});
        huf.multipliers.push_back({std::string("V").append(k), b.plane([&](int J, int I) { return b.vk(J, I, K); })});
    }
    huf.allocate_grid();
    for (int J = 1; J <= Block::NC; ++J) huf.sim.DELR()[J - 1] = b.delr[J - 1];
    for (int I = 1; I <= Block::NR; ++I) huf.sim.DELC()[I - 1] = b.delc[I - 1];
    std::string text = "0 -1E30 3 6 0 0\n" + layer_flags(3);
    char line[160];
    for (int K = 1; K <= Block::NL; ++K) {
        const std::vector<float> top = b.plane([&](int J, int I) { return b.slice(K - 1, J, I); });
        const std::vector<float> thk = b.plane([&](int J, int I) { return b.slice(K - 1, J, I) - b.slice(K, J, I); });
        std::snprintf(line, sizeof line, "L%d\n", K);
        text += line + internal_array(top, Block::NC) + internal_array(thk, Block::NC);
    }
    for (int K = 1; K <= Block::NL; ++K) {
        std::snprintf(line, sizeof line, "L%d %g 0\n", K, static_cast<double>(b.hani(K)));
        text += line;
    }
    for (int K = 1; K <= Block::NL; ++K) {
        std::snprintf(line, sizeof line, "HK%d HK 1.0 1\nL%d H%d ALL\nVK%d VK 1.0 1\nL%d V%d ALL\n", K, K, K, K, K, K);
        text += line;
    }
    for (int I = 1; I <= Block::NR; ++I)
        for (int J = 1; J <= Block::NC; ++J) {
            for (int s = 0; s <= Block::NL; ++s) huf.slice(J, I, s) = b.slice(s, J, I);
            for (int K = 1; K <= Block::NL; ++K) {
                huf.IBOUND(J, I, K) = b.IBOUND(J, I, K);
                huf.head(J, I, K) = b.start(J, I, K);
            }
        }
    huf.read(text);
    huf.property_pass();

    for (int K = 1; K <= Block::NL; ++K)
        for (int I = 1; I <= Block::NR; ++I)
            for (int J = 1; J <= Block::NC; ++J) {
                const std::string at = std::to_string(J) + "," + std::to_string(I) + "," + std::to_string(K);
                expect_close(huf.cr(J, I, K), lpf.cr(J, I, K), 1e-6, "CR " + at);
                expect_close(huf.cc(J, I, K), lpf.cc(J, I, K), 1e-6, "CC " + at);
                if (K < Block::NL) expect_close(huf.cv(J, I, K), lpf.cv(J, I, K), 1e-6, "CV " + at);
            }

    ASSERT_LE(lpftest::iterate(lpf.sim), 100);
    ASSERT_LE(huf.iterate(), 100);
    for (int K = 1; K <= Block::NL; ++K)
        for (int I = 1; I <= Block::NR; ++I)
            for (int J = 1; J <= Block::NC; ++J) EXPECT_NEAR(huf.head(J, I, K), lpf.head(J, I, K), 1e-5);
    // The heads lie strictly between the specified heads: there was flow.
    EXPECT_GT(huf.head(3, 2, 2), 4.5);
    EXPECT_LT(huf.head(3, 2, 2), 9.5);
}

namespace {

// A strip of 8 cells 10 m wide and two layers: the upper (20..10)
// convertible and wettable, the lower (10..0) confined; specified heads of
// 15 in column 1; a well in the lower layer of column 8 pumps 60 in the
// first period (ten steps of one day), nothing in the second (ten steps),
// so that the upper layer dries near the well and rewets afterwards.
struct Strip {
    static constexpr int NC = 8;
    static constexpr float HK1 = 5.0f, HK2 = 2.0f, VK1 = 1.0f, VK2 = 0.5f, SS = 1e-4f, SY = 0.2f;
    static constexpr float WETDRY = -0.5f, WETFACTOR = 1.0f;  // rewetting from below only
    std::vector<Period> periods{{10.0f, 10, 1.0f, 0}, {10.0f, 10, 1.0f, 0}};
    float pumping(int period) const { return period == 1 ? 60.0f : 0.0f; }
};

// The wet and dry pattern of the upper layer, iteration by iteration.
std::string pattern(Simulation& sim) {
    std::string s;
    for (int J = 1; J <= Strip::NC; ++J) s += sim.IBOUND()[J - 1] == 0 ? 'D' : 'W';
    return s;
}

}  // namespace

TEST(HufLpfEquivalence, AConvertibleLayerDriesAndRewetsAtTheSameIterationsWithTheSameHeads) {
    const Strip s;
    // --- layer-property flow, advanced step by step as the driver does ---
    lpftest::Model lpf(Strip::NC, 1, 2);
    vtest::set_periods(lpf.sim, s.periods);
    for (int J = 0; J < Strip::NC; ++J) lpf.sim.DELR()[J] = 10.0f;
    lpf.sim.DELC()[0] = 10.0f;
    lpf.layer_elevations(1, 20.0f, 10.0f);
    lpf.layer_elevations(2, 10.0f, 0.0f);
    lpf.lpf().LAYTYP[1] = 1;
    lpf.lpf().LAYWET[1] = 1;
    lpf.lpf().WETFACTOR = Strip::WETFACTOR;
    lpf.lpf().WETINTERVAL = 1;
    lpf.lpf().IHDWET = 0;
    lpf.lpf().HEADDRY = -999.0f;
    lpf.allocate();
    lpf.layer_hk(1, Strip::HK1);
    lpf.layer_hk(2, Strip::HK2);
    lpf.layer_vka(1, Strip::VK1);
    lpf.layer_vka(2, Strip::VK2);
    for (int J = 1; J <= Strip::NC; ++J) {
        lpf.stoprim(J, 1, 1) = lpf.stoprim(J, 1, 2) = Strip::SS * 10.0f * 100.0f;
        lpf.stosec(J, 1, 1) = Strip::SY * 100.0f;
        lpf.wetdry(J, 1, 1) = Strip::WETDRY;
    }
    lpf.IBOUND(1, 1, 1) = lpf.IBOUND(1, 1, 2) = -1;
    lpf.all_heads(15.0);
    lpf.prepare();

    // --- the same as two units ---
    HufModel huf(Strip::NC, 1, {20, 10, 0}, s.periods);
    huf.allocate_grid();
    for (int J = 0; J < Strip::NC; ++J) huf.sim.DELR()[J] = 10.0f;
    huf.sim.DELC()[0] = 10.0f;
    huf.IBOUND(1, 1, 1) = huf.IBOUND(1, 1, 2) = -1;
    huf.all_heads(15.0);
    huf.read(
        "0 -999.0 2 6 0 0\n1 0\n1 0\n1.0 1 0\nCONSTANT -0.5\n"
        "UPPER\nCONSTANT 20\nCONSTANT 10\nLOWER\nCONSTANT 10\nCONSTANT 10\nALL 1.0 0\n"
        "K1 HK 5.0 1\nUPPER NONE ALL\nK2 HK 2.0 1\nLOWER NONE ALL\nV1 VK 1.0 1\nUPPER NONE ALL\n"
        "V2 VK 0.5 1\nLOWER NONE ALL\nS SS 1E-4 2\nUPPER NONE ALL\nLOWER NONE ALL\nY SY 0.2 1\nUPPER NONE ALL\n");
    huf.property_pass();

    std::vector<std::string> lpf_patterns, huf_patterns;
    std::vector<std::vector<double>> lpf_heads, huf_heads;
    bool dried = false, rewetted = false;
    int ISTEPALL_L = 0, ISTEPALL_H = 0;
    for (int p = 1; p <= 2; ++p) {
        lpf.sim.PERNUM = huf.sim.PERNUM = p;
        lpf.sim.DELT = huf.sim.DELT = 1.0f;
        for (int k = 1; k <= 10; ++k) {
            lpf.sim.STEPNUM = huf.sim.STEPNUM = k;
            GWF1BAS6AD(lpf.sim.DELT, 1.0f, lpf.sim.TSIM, lpf.sim.TPER, lpf.sim.HNEW(), lpf.sim.HPREV(), k, Strip::NC, 1,
                       2, ISTEPALL_L);
            GWF1LPF1AD(lpf.sim);
            GWF1BAS6AD(huf.sim.DELT, 1.0f, huf.sim.TSIM, huf.sim.TPER, huf.sim.HNEW(), huf.sim.HPREV(), k, Strip::NC, 1,
                       2, ISTEPALL_H);
            GWF1HUF2AD(huf.sim);
            const float Q = s.pumping(p);
            // Both iterate a fixed number of times, so that the patterns of
            // one iteration compare with each other; the last head change
            // shows that both have converged.
            double lpf_change = 0.0, huf_change = 0.0;
            for (int it = 1; it <= 40; ++it) {
                lpf.sim.ITERNUM = huf.sim.ITERNUM = it;
                for (int c = 0; c < lpf.sim.NUMCELL; ++c) lpf.sim.HEADCOEF()[c] = lpf.sim.RIGHTSIDE()[c] = 0.0f;
                GWF1LPF1FM(lpf.sim);
                lpf.sim.RIGHTSIDE()[lpf.at(Strip::NC, 1, 2)] += Q;
                lpf_change = lpftest::solve(lpf.sim);
                lpf_patterns.push_back(pattern(lpf.sim));
                for (int c = 0; c < huf.sim.NUMCELL; ++c) huf.sim.HEADCOEF()[c] = huf.sim.RIGHTSIDE()[c] = 0.0f;
                GWF1HUF2FM(huf.sim);
                huf.sim.RIGHTSIDE()[huf.at(Strip::NC, 1, 2)] += Q;
                huf_change = lpftest::solve(huf.sim);
                huf_patterns.push_back(pattern(huf.sim));
            }
            EXPECT_LT(lpf_change, 1e-7) << "period " << p << " step " << k;
            EXPECT_LT(huf_change, 1e-7) << "period " << p << " step " << k;
            std::vector<double> hl, hh;
            for (int c = 0; c < 2 * Strip::NC; ++c) {
                hl.push_back(lpf.sim.HNEW()[c]);
                hh.push_back(huf.sim.HNEW()[c]);
            }
            lpf_heads.push_back(hl);
            huf_heads.push_back(hh);
            dried = dried || pattern(huf.sim).find('D') != std::string::npos;
            rewetted = rewetted || (dried && p == 2 && pattern(huf.sim).find('D') == std::string::npos);
        }
    }
    EXPECT_TRUE(dried);
    EXPECT_TRUE(rewetted);
    EXPECT_EQ(huf_patterns, lpf_patterns);
    ASSERT_EQ(huf_heads.size(), lpf_heads.size());
    for (std::size_t n = 0; n < huf_heads.size(); ++n)
        for (std::size_t c = 0; c < huf_heads[n].size(); ++c) {
            if (lpf_heads[n][c] == -999.0) {  // dry in both
                EXPECT_EQ(huf_heads[n][c], -999.0);
                continue;
            }
            EXPECT_NEAR(huf_heads[n][c], lpf_heads[n][c], 1e-5) << "step " << n + 1 << " cell " << c + 1;
        }
}
