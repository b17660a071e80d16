// Conductances of the lake-aquifer interfaces from block-centred,
// layer-property and hydrogeologic-unit flow against the formulas: the
// lakebed (leakance times area, or times the face width for a horizontal
// interface) in series with the aquifer between the lakebed and the node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surfacewater/lake_world.hpp"
#include "surfacewater/printed_tables.hpp"

using namespace ltest;

namespace {

float series(double a, double b) { return static_cast<float>(1.0 / (1.0 / a + 1.0 / b)); }

// A world whose lake file has its records 1 and 2 read and whose flow
// package arrays are reserved by SETUP before RX, IR and X are allocated.
template <class Setup>
void prepare(LakeWorld& w, int nlakes, const std::string& period, Setup&& setup) {
    w.sim.FREEFLG = 1;
    w.lake_file(std::to_string(nlakes) + " 0\n0.5\n" + period);
    setup();
    w.allocate();
}

// The interface of the list with these fields (0 when there is none).
int interface_number(LakeWorld& w, const std::vector<int>& fields) {
    for (int n = 1; n <= w.sim.lak.NLKIFACE; ++n)
        if (w.record(n) == fields) return n;
    return 0;
}

const float TOL = 1e-5f;

}  // namespace

// Layers of types 0, 3, 1 and 1 from the top (BCFHY keeps planes for the
// last three); the lake fills column 2 down to layer 3.
TEST(LakeConductance, BlockCentredFlowCombinesLakebedAndHalfCellByLayerType) {
    for (const bool wetting : {false, true}) {
        SCOPED_TRACE(wetting);
        LakeWorld w(3, 1, 4, {40.0f, 30.0f, 20.0f, 10.0f, 0.0f}, 10.0f, 20.0f);
        const std::string lake = int_layer({{0, 1, 0}});
        prepare(w, 1,
                "35.0\n1 0 0\n" + lake + lake + lake + int_layer({{0, 0, 0}}) +
                    "CONSTANT 0.5\nCONSTANT 0.5\nCONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n",
                [&] {
                    w.block_centred({0, 3, 1, 1});
                });
        w.sim.bcf.BCFWETFLG = wetting ? 1 : 0;
        for (int c = 0; c < 3; ++c) {
            w.bcf_hy(1)[c] = 4.0f;
            w.bcf_hy(2)[c] = 8.0f;
            w.bcf_hy(3)[c] = 16.0f;
            w.bcf_cvwd(3)[c] = 50.0f;
        }
        for (int k = 0; k < 4; ++k) w.bcftrpy()[k] = 1.0f;
        GWF1LAK3RPS(w.sim);
        GWF1LAK3BCF6RPS(w.sim);

        // Vertical: leakance x area, with wetting in series with the upper
        // half of the vertical connection kept by the flow package.
        const int v = interface_number(w, {4, 1, 2, 1, 6});
        ASSERT_GT(v, 0);
        EXPECT_NEAR(w.conductance(v), wetting ? series(100.0, 100.0) : 100.0f, TOL * 100);
        // Horizontal, row direction: lakebed 0.5 x 20 per unit thickness; a
        // confined layer has no aquifer term; convertible layers add
        // 2 HY DELC / DELR of their own plane.
        const float expected[] = {10.0f, series(16.0, 10.0), series(32.0, 10.0)};
        for (int K = 1; K <= 3; ++K) {
            for (const auto& side : {std::vector<int>{K, 1, 1, 1, 2}, std::vector<int>{K, 1, 3, 1, 1}}) {
                const int n = interface_number(w, side);
                ASSERT_GT(n, 0) << "layer " << K;
                EXPECT_NEAR(w.conductance(n), expected[K - 1], TOL * 10) << "layer " << K;
            }
        }
        const std::string lst = w.listing();
        // Both notes, word for word.
        EXPECT_NE(lst.find(stest::LAKE_CONFINED_NOTE + stest::LAKE_WETTING_NOTE), std::string::npos) << lst;
        // The rows of a confined layer show the conductance twice, and
        // without wetting a vertical row has no aquifer column.
        EXPECT_NE(lst.find("\n   1  1  1  1  2    2.00E+01  1.00E+01  5.00E-01  1.00E+01            1.00E+01\n"),
                  std::string::npos);
        if (wetting) {
            EXPECT_NE(lst.find("\n   4  1  2  1  6    2.00E+01  1.00E+01  5.00E-01  1.00E+02  1.00E+02  5.00E+01\n"),
                      std::string::npos);
        } else {
            EXPECT_NE(lst.find("\n   4  1  2  1  6    2.00E+01  1.00E+01  5.00E-01  1.00E+02            1.00E+02\n"),
                      std::string::npos);
        }
    }
}

TEST(LakeConductance, BlockCentredColumnDirectionUsesTheLayersAnisotropy) {
    LakeWorld w(1, 2, 2, {30.0f, 20.0f, 0.0f}, 10.0f, 20.0f);
    prepare(
        w, 1,
        "25.0\n1 0 0\n" + int_layer({{1}, {0}}) + int_layer({{0}, {0}}) + "CONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n",
        [&] {
            w.block_centred({1, 1});
        });
    for (int c = 0; c < 2; ++c) w.bcf_hy(1)[c] = 4.0f;
    w.bcftrpy()[0] = 0.5f;
    GWF1LAK3RPS(w.sim);
    GWF1LAK3BCF6RPS(w.sim);
    const int n = interface_number(w, {1, 2, 1, 1, 4});
    ASSERT_GT(n, 0);
    // 2 x 0.5 x 4 x DELR / DELC = 2 in series with 0.5 x DELR = 5.
    EXPECT_NEAR(w.conductance(n), series(2.0, 5.0), TOL);
}

TEST(LakeConductance, ClosedInterfacesKeepConductanceZero) {
    // A lake column to the bottom of the grid; a lakebed of zero leakance
    // beside the lake.
    LakeWorld w(2, 1, 2, {30.0f, 20.0f, 0.0f});
    prepare(w, 1,
            "25.0\n1 0 0\n" + int_layer({{1, 0}}) + int_layer({{1, 0}}) + "CONSTANT 0.0\nCONSTANT 0.0\n0\n0 0 0 0\n",
            [&] {
                w.block_centred({1, 1});
            });
    for (int c = 0; c < 2; ++c) w.bcf_hy(1)[c] = w.bcf_hy(2)[c] = 4.0f;
    GWF1LAK3RPS(w.sim);
    GWF1LAK3BCF6RPS(w.sim);
    ASSERT_EQ(w.sim.lak.NLKIFACE, 3);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(w.conductance(n), 0.0f) << n;
}

// Layer 1 over a confining bed (20 to 18) over layer 2 (18 to 0); the lake
// sits in column 1 of layer 1. Area 200, leakance 0.5.
TEST(LakeConductance, LayerPropertyFlowAddsTheUpperHalfCellAndTheConfiningBedInSeries) {
    for (const int layvka : {0, 1}) {
        SCOPED_TRACE(layvka);
        LakeWorld w(2, 1, 2, {30.0f, 20.0f, 18.0f, 0.0f}, 10.0f, 20.0f, {1, 0});
        prepare(
            w, 1,
            "25.0\n1 0 0\n" + int_layer({{1, 0}}) + int_layer({{0, 0}}) + "CONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n",
            [&] { w.layer_property(1); });
        float* HK = w.sim.X.ptr(w.sim.lpf.HK);
        float* VKA = w.sim.X.ptr(w.sim.lpf.VKA);
        for (int c = 0; c < 2; ++c) {
            HK[c] = 5.0f;
            HK[2 + c] = 3.0f;
            VKA[2 + c] = layvka == 0 ? 0.3f : 10.0f;  // vertical conductivity 0.3 either way
        }
        w.sim.lpf.LAYVKA[2] = layvka;
        w.sim.X.ptr(w.sim.lpf.VKCB)[0] = 0.01f;
        GWF1LAK3RPS(w.sim);
        GWF1LAK3LPF1RPS(w.sim);
        const int v = interface_number(w, {2, 1, 1, 1, 6});
        ASSERT_GT(v, 0);
        // 1 / (1/(L A) + 0.5 dz / (VK A) + bed thickness / (VKCB A)).
        const double expected = 1.0 / (1.0 / 100.0 + 9.0 / (0.3 * 200.0) + 2.0 / (0.01 * 200.0));
        EXPECT_NEAR(w.conductance(v), expected, 1e-5 * expected);
        const int h = interface_number(w, {1, 1, 2, 1, 1});
        ASSERT_GT(h, 0);
        EXPECT_NEAR(w.conductance(h), series(2.0 * 5.0 * 20.0 / 10.0, 0.5 * 20.0), TOL * 10);
    }
}

TEST(LakeConductance, LayerPropertyFlowTakesPerCellAnisotropyFromItsPlane) {
    LakeWorld w(1, 2, 2, {30.0f, 20.0f, 0.0f}, 10.0f, 20.0f);
    prepare(
        w, 1,
        "25.0\n1 0 0\n" + int_layer({{1}, {0}}) + int_layer({{0}, {0}}) + "CONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n",
        [&] { w.layer_property(2); });
    float* HK = w.sim.X.ptr(w.sim.lpf.HK);
    float* HANI = w.sim.X.ptr(w.sim.lpf.HANI);
    for (int c = 0; c < 4; ++c) HK[c] = 5.0f;
    HANI[1] = 99.0f;  // plane 1
    HANI[3] = 0.25f;  // plane 2, row 2
    w.sim.lpf.CHANI[1] = -2.0f;
    // VK 0 in layer 2: the vertical interface keeps conductance 0 and has no row.
    GWF1LAK3RPS(w.sim);
    GWF1LAK3LPF1RPS(w.sim);
    const int n = interface_number(w, {1, 2, 1, 1, 4});
    ASSERT_GT(n, 0);
    EXPECT_NEAR(w.conductance(n), series(2.0 * 0.25 * 5.0 * 10.0 / 20.0, 0.5 * 10.0), TOL);
    const int v = interface_number(w, {2, 1, 1, 1, 6});
    ASSERT_GT(v, 0);
    EXPECT_EQ(w.conductance(v), 0.0f);
    EXPECT_EQ(w.listing().find("\n   2  1  1  1  6 "), std::string::npos);
}

TEST(LakeConductance, UnitFlowTakesTheVerticalResistanceOfTheUnitsAboveTheNode) {
    LakeWorld w(1, 2, 2, {30.0f, 20.0f, 0.0f}, 10.0f, 20.0f);
    prepare(
        w, 1,
        "25.0\n1 0 0\n" + int_layer({{1}, {0}}) + int_layer({{0}, {0}}) + "CONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n",
        [] {});
    GWF1LAK3RPS(w.sim);
    const std::vector<float> HK = {1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<float> HKCOL = {3.0f, 3.0f, 3.0f, 3.0f};
    const std::vector<float> UPPERRES = {0.0f, 0.0f, 4.0f, 4.0f};
    GWF1LAK3HUF1RPS(w.sim, HK, HKCOL, UPPERRES);
    const int v = interface_number(w, {2, 1, 1, 1, 6});
    const int h = interface_number(w, {1, 2, 1, 1, 4});
    ASSERT_GT(v, 0);
    ASSERT_GT(h, 0);
    // A / R = 200 / 4 with the lakebed 0.5 x 200; columns: 2 HKCOL DELR / DELC.
    EXPECT_NEAR(w.conductance(v), series(50.0, 100.0), 1e-4);
    EXPECT_NEAR(w.conductance(h), series(2.0 * 3.0 * 10.0 / 20.0, 5.0), TOL);
}
