// Rotated horizontal anisotropy of hydrogeologic-unit flow: the angle file,
// the transmissivity tensor, the corner solution and the nine-point scheme.
// The physical checks: a linear head field under a rotated tensor is exact
// on a stretched grid, and a well in rotated anisotropy draws down along
// ellipses, as in stretched and rotated coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "flow/flow_model.hpp"
#include "support/budget_file.hpp"
#include "support/lcg.hpp"
#include "unitflow/gwf1huf2_vd.hpp"
#include "unitflow/huf_model.hpp"

using namespace huftest;

namespace {

constexpr int CBC = 40;

// One unit filling one layer (10..0) with conductivity K (T1 = 10 K) and
// horizontal anisotropy HANI (T2 = HANI T1); the budget file on CBC when
// cbc is set.
std::string one_unit(float K, float hani, bool cbc = false, int lthuf = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%d -1E30 1 2 0 0\n%d\n0\nAQ\nCONSTANT 10\nCONSTANT 10\nALL %.9g 0\n"
                  "K HK %.9g 1\nAQ NONE ALL\nV VK 1.0 1\nAQ NONE ALL\n",
                  cbc ? CBC : 0, lthuf, static_cast<double>(hani), static_cast<double>(K));
    return buf;
}
std::string one_angle(float degrees) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "1\nANGLE LVDA %.9g 1\n1 NONE ALL\n", static_cast<double>(degrees));
    return buf;
}

// Tensor component c (0 xx, 1 xy, 2 yy) of a cell.
float tensor(HufModel& m, int c, int J, int I, int K = 1) {
    return m.sim.X.ptr(m.sim.huf.VDTENSOR)[c * m.sim.NUMCELL + m.at(J, I, K)];
}
float stencil(HufModel& m, int c, int J, int I, int K = 1) {
    return m.sim.X.ptr(m.sim.huf.VDSTENCIL)[(c - 1) * m.sim.NUMCELL + m.at(J, I, K)];
}
void face_flows(HufModel& m, int J, int I, double& QL, double& QR, double& QT, double& QB, int K = 1) {
    SGWF1HUF2VDF9(I, J, K, m.sim.X.ptr(m.sim.huf.VDTENSOR), m.sim.HNEW(), m.sim.IBOUND(), m.sim.NUMLAY, m.sim.NUMROW,
                  m.sim.NUMCOL, QL, QR, QT, QB);
}
double nine_point_inflow(HufModel& m, int J, int I, int K = 1) {
    double F9 = 0.0;
    SGWF1HUF2VDA9F9(I, J, K, m.sim.X.ptr(m.sim.huf.VDSTENCIL), m.sim.HNEW(), m.sim.IBOUND(), m.sim.NUMLAY, m.sim.NUMROW,
                    m.sim.NUMCOL, F9);
    return F9;
}

}  // namespace

// --- the angle file ------------------------------------------------------------------------

TEST(HufAnisotropyInput, TheFileReservesTwelveValuesPerCellAndItsAnglesAdd) {
    // 3 x 2 cells, two layers: 12 cells, 144 values. A1 turns layer 1 by 10
    // degrees times the multiplier; A2 turns both layers by 20 more.
    HufModel m(3, 2, {20, 10, 0});
    m.multipliers = {{"M", {1, 2, 3, 4, 5, 6}}};
    const std::int64_t before = [&] {
        HufModel plain(3, 2, {20, 10, 0});
        plain.multipliers = m.multipliers;
        plain.read(
            "0 -1E30 1 2 0 0\n0 0\n0 0\nAQ\nCONSTANT 20\nCONSTANT 20\nALL 0.5 0\n"
            "K HK 1.0 1\nAQ NONE ALL\nV VK 1.0 1\nAQ NONE ALL\n");
        EXPECT_EQ(plain.sim.huf.VDANGLE, 1);
        EXPECT_EQ(plain.sim.huf.VDTENSOR, 1);
        EXPECT_EQ(plain.sim.huf.VDTENSORP, 1);
        EXPECT_EQ(plain.sim.huf.VDSTENCIL, 1);
        return plain.sim.X.used();
    }();
    m.read(
        "0 -1E30 1 2 0 0\n0 0\n0 0\nAQ\nCONSTANT 20\nCONSTANT 20\nALL 0.5 0\n"
        "K HK 1.0 1\nAQ NONE ALL\nV VK 1.0 1\nAQ NONE ALL\n",
        "",
        "# angles of the folds\n2 further words\nA1 LVDA 10.0 1\n1 M ALL\nA2 lvda 20.0 2\n1 NONE ALL\n2 NONE ALL\n");
    EXPECT_EQ(m.sim.X.used() - before, 144);
    // The angle parameters are in force in every stress period.
    int angles = 0;
    for (int ip = 1; ip <= m.sim.par.NPARDEF; ++ip)
        if (m.sim.par.PARTYP[ip] == "LVDA") {
            EXPECT_EQ(m.sim.par.PARSTATE[ip], -1);
            ++angles;
        }
    EXPECT_EQ(angles, 2);
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list,
                         "\n \n LVDA1 -- MODEL-LAYER VARIABLE-DIRECTION HORIZONTAL ANISOTROPY CAPABILITY, "
                         "VERSION 2.0, 07/02/2003\n INPUT READ FROM UNIT 13\n\n"))
        << list;
    EXPECT_TRUE(contains(list,
                         "\n        144 ELEMENTS IN X ARRAY ARE USED BY LVDA\n"
                         "          0 ELEMENTS IN IX ARRAY ARE USED BY LVDA\n"));
    EXPECT_TRUE(contains(list, "\n\n\n LVDA1 -- LVDA CAPABILITY\n " + std::string(75, '-') + "\n"));
    m.property_pass();
    const float* angle = m.sim.X.ptr(m.sim.huf.VDANGLE);
    for (int I = 1; I <= 2; ++I)
        for (int J = 1; J <= 3; ++J) {
            const float f = static_cast<float>((I - 1) * 3 + J);
            EXPECT_FLOAT_EQ(angle[m.at(J, I, 1)], 10.0f * f + 20.0f) << J << "," << I;
            EXPECT_FLOAT_EQ(angle[m.at(J, I, 2)], 20.0f);
        }
}

TEST(HufAnisotropyInput, WithoutParametersEveryAngleIsZeroAndTheTensorDiagonal) {
    HufModel m(2, 2, {10, 0});
    m.read(one_unit(2.0f, 0.25f), "", "0\n");
    EXPECT_TRUE(contains(m.listing(), " No named parameters"));
    m.sim.DELR()[0] = 2.0f;
    m.sim.DELR()[1] = 5.0f;
    m.sim.DELC()[1] = 4.0f;
    m.property_pass();
    // T1 = 2 x 10, T2 = T1 / 4; no division by the thickness.
    EXPECT_FLOAT_EQ(m.hk(2, 2, 1), 20.0f);
    EXPECT_FLOAT_EQ(m.hkcol(2, 2, 1), 5.0f);
    EXPECT_FLOAT_EQ(tensor(m, 0, 2, 2), 20.0f * 4.0f / 5.0f);
    EXPECT_FLOAT_EQ(tensor(m, 1, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(tensor(m, 2, 2, 2), 5.0f * 5.0f / 4.0f);
}

TEST(HufAnisotropyInput, BadInputStopsWithAMessageNamingWhatIsWrong) {
    struct Case {
        std::string name, lvda;
        int senflg = 0, lthuf = 0;
        bool barrier = false;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a parameter of another type", "1\nK2 HK 1.0 1\nAQ NONE ALL\n", 0, 0, false,
         " Invalid parameter type for LVDA capability"},
        {"a cluster of layer 0 (a word that is not a number)", "1\nA LVDA 10 1\nAQ NONE ALL\n", 0, 0, false,
         "LAYER 0 OF CLUSTER 1 OF PARAMETER \"A\" IN THE ANISOTROPY-DIRECTION FILE (LVDA) ON UNIT 13"},
        {"a cluster below the grid", "1\nA LVDA 10 2\n1 NONE ALL\n2 NONE ALL\n", 0, 0, false,
         "LAYER 2 OF CLUSTER 2 OF PARAMETER \"A\""},
        {"a first record that is not an integer", "many\n", 0, 0, false, "ERROR CONVERTING \"many\" TO AN INTEGER"},
        {"an empty file", "", 0, 0, false, "IN ITEM 1 (NPLVDA) OF THE LVDA FILE ON UNIT  13"},
        {"a file that ends inside a definition", "1\nA LVDA 10 1\n", 0, 0, false,
         "IN PARAMETER DEFINITION 1 OF THE LVDA FILE ON UNIT  13"},
        {"sensitivities with a convertible layer", "0\n", 1, 1, false,
         " LVDA cannot calculate sensitivities for convertible layers!\n  STOP EXECUTION - GWF1HUF2LVDA1RPGD"},
        {"horizontal-flow barriers", "0\n", 0, 0, true,
         "CANNOT BE USED WITH THE HORIZONTAL-FLOW BARRIER FILE (HFB6) ON UNIT 14"},
    };
    for (const Case& c : cases) {
        HufModel m(2, 1, {10, 0});
        m.sim.SENFLG = c.senflg;
        if (c.barrier) {
            m.open_input("model.hfb", "0 0 0\n", 14);
            m.sim.TYPEUNIT[slot::HFB6] = 14;
        }
        // An empty text means no file to the fixture: give it one line to skip.
        const std::string lvda = c.lvda.empty() ? "# nothing follows\n" : c.lvda;
        expect_stop([&] { m.read(one_unit(1.0f, 0.5f, false, c.lthuf), "", lvda); });
        EXPECT_TRUE(contains(m.listing(), c.message)) << c.name << "\n" << m.listing();
    }
    // With every layer confined a sensitivity run goes on.
    HufModel m(2, 1, {10, 0});
    m.sim.SENFLG = 1;
    m.read(one_unit(1.0f, 0.5f), "", "0\n");
    EXPECT_FALSE(contains(m.listing(), "cannot calculate"));
}

// --- the tensor ---------------------------------------------------------------------------

TEST(HufAnisotropyTensor, RotatesThePrincipalTransmissivitiesAndScalesByTheCellShape) {
    struct Case {
        std::string name;
        float angle, T1, T2;
        int ibound;
        double xx, xy, yy;  // unscaled
    };
    const double s = std::sqrt(3.0) / 2.0;
    const std::vector<Case> cases = {
        {"0 degrees", 0.0f, 8.0f, 2.0f, 1, 8.0, 0.0, 2.0},
        {"90 degrees exchanges T1 and T2", 90.0f, 8.0f, 2.0f, 1, 2.0, 0.0, 8.0},
        {"30 degrees", 30.0f, 8.0f, 2.0f, 1, 5.0 + 1.5, 3.0 * s, 5.0 - 1.5},
        {"-45 degrees", -45.0f, 8.0f, 2.0f, 1, 5.0, -3.0, 5.0},
        {"isotropic at any angle", 73.0f, 4.0f, 4.0f, -1, 4.0, 0.0, 4.0},
        {"a cell without flow", 30.0f, 8.0f, 2.0f, 0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const std::int32_t IB = c.ibound;
        float T[3] = {-1, -1, -1};
        const float DELR = 2.0f, DELC = 3.0f;
        SGWF1HUF2VDHT(&IB, &c.T1, &c.T2, &c.angle, T, 1, 1, 1, &DELR, &DELC);
        EXPECT_NEAR(T[0], c.xx * 1.5, 1e-6 * 8) << c.name;
        EXPECT_NEAR(T[1], c.xy, 1e-6 * 8) << c.name;
        EXPECT_NEAR(T[2], c.yy / 1.5, 1e-6 * 8) << c.name;
    }
}

// --- the corner solution ------------------------------------------------------------------

namespace {

using Tensors = std::array<std::array<float, 3>, 4>;
CornerWeightRoutine* const kWeights[4][4] = {
    {SGWF1HUF2VDCOFAS1, SGWF1HUF2VDCOFAS2, SGWF1HUF2VDCOFAS3, SGWF1HUF2VDCOFAS4},
    {SGWF1HUF2VDCOFAE1, SGWF1HUF2VDCOFAE2, SGWF1HUF2VDCOFAE3, SGWF1HUF2VDCOFAE4},
    {SGWF1HUF2VDCOFAN1, SGWF1HUF2VDCOFAN2, SGWF1HUF2VDCOFAN3, SGWF1HUF2VDCOFAN4},
    {SGWF1HUF2VDCOFAW1, SGWF1HUF2VDCOFAW2, SGWF1HUF2VDCOFAW3, SGWF1HUF2VDCOFAW4}};

// w[face S,E,N,W][cell 1..4] of a corner group.
std::array<std::array<double, 4>, 4> corner_weights(const Tensors& t) {
    double D = 0.0;
    SGWF1HUF2VDCOFD(D, t[0][0], t[0][1], t[0][2], t[1][0], t[1][1], t[1][2], t[2][0], t[2][1], t[2][2], t[3][0],
                    t[3][1], t[3][2]);
    std::array<std::array<double, 4>, 4> w{};
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 4; ++k)
            kWeights[f][k](w[f][k], t[0][0], t[0][1], t[0][2], t[1][0], t[1][1], t[1][2], t[2][0], t[2][1], t[2][2],
                           t[3][0], t[3][1], t[3][2], D);
    return w;
}

// A positive-definite tensor (T1, T2 in 0.5..10, any angle), unscaled.
std::array<float, 3> random_tensor(vtest::Lcg& r) {
    const double T1 = 0.5 + 9.5 * r.uniform(), T2 = 0.5 + 9.5 * r.uniform(), a = 2.0 * std::numbers::pi * r.uniform();
    return {static_cast<float>((T1 + T2) / 2 + (T1 - T2) / 2 * std::cos(2 * a)),
            static_cast<float>((T1 - T2) / 2 * std::sin(2 * a)),
            static_cast<float>((T1 + T2) / 2 - (T1 - T2) / 2 * std::cos(2 * a))};
}

}  // namespace

TEST(HufAnisotropyCorner, DiagonalTensorsGiveTheFivePointWeights) {
    const Tensors t = {{{2, 0, 3}, {6, 0, 1}, {4, 0, 5}, {1, 0, 7}}};
    const auto w = corner_weights(t);
    // S between 1 and 2 (a), E between 2 and 3 (c), N between 4 and 3 (a),
    // W between 1 and 4 (c).
    const double expected[4][4] = {
        {2.0 / 8, 6.0 / 8, 0, 0}, {0, 1.0 / 6, 5.0 / 6, 0}, {0, 0, 4.0 / 5, 1.0 / 5}, {3.0 / 10, 0, 0, 7.0 / 10}};
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(w[f][k], expected[f][k], 1e-15) << "face " << f << " cell " << k + 1;
}

TEST(HufAnisotropyCorner, HalfFaceHeadsMakeTheFlowAcrossEachHalfFaceAgreeFromBothSides) {
    vtest::Lcg r(2025);
    for (int trial = 0; trial < 50; ++trial) {
        Tensors t;
        for (auto& c : t) c = random_tensor(r);
        const auto w = corner_weights(t);
        for (int f = 0; f < 4; ++f)
            EXPECT_NEAR(w[f][0] + w[f][1] + w[f][2] + w[f][3], 1.0, 1e-12) << "trial " << trial << " face " << f;
        const double h[4] = {10 * r.uniform(), 10 * r.uniform(), 10 * r.uniform(), 10 * r.uniform()};
        double u[4];
        for (int f = 0; f < 4; ++f) u[f] = w[f][0] * h[0] + w[f][1] * h[1] + w[f][2] * h[2] + w[f][3] * h[3];
        const double uS = u[0], uE = u[1], uN = u[2], uW = u[3];
        auto a = [&](int k) { return double(t[k][0]); };
        auto b = [&](int k) { return double(t[k][1]); };
        auto c = [&](int k) { return double(t[k][2]); };
        // The half-face flows of each cell of the group.
        const double S1 = -(a(0) * (uS - h[0]) + b(0) * (uW - h[0])), S2 = -(a(1) * (h[1] - uS) + b(1) * (uE - h[1]));
        const double E2 = -(b(1) * (h[1] - uS) + c(1) * (uE - h[1])), E3 = -(b(2) * (h[2] - uN) + c(2) * (h[2] - uE));
        const double N3 = -(a(2) * (h[2] - uN) + b(2) * (h[2] - uE)), N4 = -(a(3) * (uN - h[3]) + b(3) * (h[3] - uW));
        const double W1 = -(b(0) * (uS - h[0]) + c(0) * (uW - h[0])), W4 = -(b(3) * (uN - h[3]) + c(3) * (h[3] - uW));
        const double scale = 100.0;
        EXPECT_NEAR(S1, S2, 1e-11 * scale) << trial;
        EXPECT_NEAR(E2, E3, 1e-11 * scale) << trial;
        EXPECT_NEAR(N3, N4, 1e-11 * scale) << trial;
        EXPECT_NEAR(W1, W4, 1e-11 * scale) << trial;
    }
}

TEST(HufAnisotropyCorner, CornersAtTheEdgeAndWithoutTransmissivity) {
    // A 2 x 2 layer: the corner of cell (1,1) toward (2,2) lies inside, the
    // one toward (0,0) has three substitute cells. Cell (2,2) has no flow.
    const int NC = 2, NR = 2;
    std::vector<std::int32_t> IB = {1, -1, 1, 0};
    std::vector<float> T(12, 0.0f);
    const float own[3] = {4.0f, 1.0f, 2.0f};
    for (int n = 0; n < 4; ++n)
        for (int c = 0; c < 3; ++c) T[c * 4 + n] = own[c] * (1.0f + 0.5f * n);
    CornerWeights S, W, N, E;
    float xx = 0, xy = 0, yy = 0;
    SGWF1HUF2VDA3(IB.data(), T.data(), NC, NR, 1, 1, 1, 1, CORNER_DIVISOR, N, E);
    // Cell (1,1) is cell 3 of that group: its half-faces take its own head
    // but for shares of the order of 1e-8.
    for (int k : {0, 1, 3}) {
        EXPECT_LT(std::fabs(N[k]), 1e-7);
        EXPECT_LT(std::fabs(E[k]), 1e-7);
    }
    EXPECT_NEAR(N[2], 1.0, 1e-7);
    // Toward (2,2), which has no flow, cell 3 of the group takes the own
    // tensor over 1e8; the constant-head cell (2,1) takes its own.
    SGWF1HUF2VDA1(IB.data(), T.data(), NC, NR, 1, 1, 1, 1, CORNER_DIVISOR, S, W, xx, xy, yy);
    EXPECT_EQ(xx, 4.0f);
    EXPECT_EQ(xy, 1.0f);
    EXPECT_EQ(yy, 2.0f);
    EXPECT_LT(std::fabs(S[2]), 1e-7);
    EXPECT_GT(S[1], 0.4);  // the constant-head neighbour takes its share
    EXPECT_NEAR(S[0] + S[1] + S[2] + S[3], 1.0, 1e-12);
    // Cells without transmissivity: the determinant is 0 and the own cell's
    // half-faces take its own head.
    std::fill(T.begin(), T.end(), 0.0f);
    SGWF1HUF2VDA1(IB.data(), T.data(), NC, NR, 1, 1, 1, 1, CORNER_DIVISOR, S, W, xx, xy, yy);
    EXPECT_EQ(S, (CornerWeights{1, 0, 0, 0}));
    EXPECT_EQ(W, (CornerWeights{1, 0, 0, 0}));
    // The block of heads around (1,2): outside the grid and without flow 0.
    std::vector<double> H = {1, 2, 3, 4};
    BlockHeads h{};
    BlockActivity a{};
    SGWF1HUF2VDHGET(IB.data(), H.data(), 1, 2, 1, NR, NC, 1, h, a);
    EXPECT_EQ(h, (BlockHeads{3, 0, 0, 0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(a, (BlockActivity{0, 0, 0, 0, 0, 0, 1, 1}));
}

// --- the nine-point scheme ----------------------------------------------------------------

TEST(HufAnisotropyNinePoint, TheStencilGivesTheNetInflowOfTheFaceFlowsAndFacesAgree) {
    // 6 x 5 cells of varying tensors (T1 and T2 from multipliers, angles
    // from a zone-free multiplier), one cell without flow, one constant-head
    // cell, random heads. Away from the edge and the inactive cell the net
    // inflow of the stored stencil (links read from the neighbours) equals
    // the sum of the four face flows of the cell, and the flow across a face
    // is the same from both of its cells.
    const int NC = 6, NR = 5;
    vtest::Lcg r(7);
    std::vector<float> mk, mh, ma;
    for (int n = 0; n < NC * NR; ++n) {
        mk.push_back(static_cast<float>(0.5 + 2.0 * r.uniform()));
        mh.push_back(static_cast<float>(0.1 + 0.9 * r.uniform()));
        ma.push_back(static_cast<float>(180.0 * r.uniform()));
    }
    HufModel m(NC, NR, {10, 0});
    m.multipliers = {{"MK", mk}, {"MH", mh}, {"MA", ma}};
    m.read(
        "0 -1E30 1 3 0 0\n0\n0\nAQ\nCONSTANT 10\nCONSTANT 10\nALL 0 0\nK HK 1.0 1\nAQ MK ALL\n"
        "H HANI 1.0 1\nAQ MH ALL\nV VK 1.0 1\nAQ NONE ALL\n",
        "", "1\nA LVDA 1.0 1\n1 MA ALL\n");
    for (int J = 1; J <= NC; ++J) m.sim.DELR()[J - 1] = 1.0f + 0.3f * J;
    for (int I = 1; I <= NR; ++I) m.sim.DELC()[I - 1] = 2.0f - 0.2f * I;
    m.IBOUND(5, 4, 1) = 0;
    m.IBOUND(3, 2, 1) = -1;
    for (int c = 0; c < m.sim.NUMCELL; ++c) m.sim.HNEW()[c] = 10.0 * r.uniform();
    m.property_pass();
    auto near_inactive = [&](int J, int I) { return std::abs(J - 5) <= 1 && std::abs(I - 4) <= 1; };
    for (int I = 1; I <= NR; ++I)
        for (int J = 1; J <= NC; ++J) {
            double QL, QR, QT, QB;
            face_flows(m, J, I, QL, QR, QT, QB);
            const double scale = 1e-5 * 10.0 * 30.0;
            if (J < NC && !near_inactive(J, I) && !near_inactive(J + 1, I) && I > 1 && I < NR) {
                double L, R, T, B;
                face_flows(m, J + 1, I, L, R, T, B);
                EXPECT_NEAR(QR, L, scale) << J << "," << I;
            }
            if (I < NR && !near_inactive(J, I) && !near_inactive(J, I + 1) && J > 1 && J < NC) {
                double L, R, T, B;
                face_flows(m, J, I + 1, L, R, T, B);
                EXPECT_NEAR(QB, T, scale) << J << "," << I;
            }
            if (J > 1 && J < NC && I > 1 && I < NR && !near_inactive(J, I)) {
                EXPECT_NEAR(nine_point_inflow(m, J, I), QL - QR + QT - QB, scale) << J << "," << I;
            }
        }
    // A uniform head: no nine-point inflow where all eight neighbours take part.
    m.all_heads(123.0);
    for (int I = 2; I < NR; ++I)
        for (int J = 2; J < NC; ++J)
            if (!near_inactive(J, I)) {
                EXPECT_NEAR(nine_point_inflow(m, J, I), 0.0, 1e-5 * 123.0 * 30.0) << J << "," << I;
            }
}

TEST(HufAnisotropyNinePoint, ALinearHeadFieldIsExactOnAStretchedGridAndTheBudgetCloses) {
    // T1 = 50 and T2 = 5 with the major axis at 30 degrees; DELR and DELC
    // vary. The ring of cells around a 6 x 5 interior holds h = a x + b y at
    // the cell centres; the interior heads must follow the same field, and
    // every face flow is -(T grad h) . n times the width of the face.
    const int NC = 8, NR = 7;
    const double a = 0.2, b = -0.35, h0 = 5.0;
    HufModel m(NC, NR, {10, 0});
    m.open_output(CBC, "model.cbc");
    m.read(one_unit(5.0f, 0.1f, true), "", one_angle(30.0f));
    std::vector<double> x(NC + 1), y(NR + 1);
    double edge = 0.0;
    for (int J = 1; J <= NC; ++J) {
        m.sim.DELR()[J - 1] = 1.0f + 0.5f * static_cast<float>((J * 7) % 4);
        x[J] = edge + 0.5 * m.sim.DELR()[J - 1];
        edge += m.sim.DELR()[J - 1];
    }
    edge = 0.0;
    for (int I = 1; I <= NR; ++I) {
        m.sim.DELC()[I - 1] = 3.0f - 0.25f * static_cast<float>(I);
        y[I] = edge + 0.5 * m.sim.DELC()[I - 1];
        edge += m.sim.DELC()[I - 1];
    }
    auto exact = [&](int J, int I) { return h0 + a * x[J] + b * y[I]; };
    for (int I = 1; I <= NR; ++I)
        for (int J = 1; J <= NC; ++J) {
            const bool ring = I == 1 || I == NR || J == 1 || J == NC;
            m.IBOUND(J, I, 1) = ring ? -1 : 1;
            m.head(J, I, 1) = ring ? exact(J, I) : h0;
        }
    m.property_pass();
    ASSERT_LE(m.iterate(200, 1e-10), 200);
    const double c2 = 0.5, s2 = std::sqrt(3.0) / 2.0;
    const double Txx = 27.5 + 22.5 * c2, Txy = 22.5 * s2, Tyy = 27.5 - 22.5 * c2;
    const double qx = -(Txx * a + Txy * b), qy = -(Txy * a + Tyy * b);
    for (int I = 2; I < NR; ++I)
        for (int J = 2; J < NC; ++J) {
            EXPECT_NEAR(m.head(J, I, 1), exact(J, I), 1e-6 * h0) << J << "," << I;
            double QL, QR, QT, QB;
            face_flows(m, J, I, QL, QR, QT, QB);
            const double wx = m.sim.DELC()[I - 1], wy = m.sim.DELR()[J - 1];
            EXPECT_NEAR(QL, qx * wx, 1e-4 * std::fabs(qx * wx)) << J << "," << I;
            EXPECT_NEAR(QR, qx * wx, 1e-4 * std::fabs(qx * wx)) << J << "," << I;
            EXPECT_NEAR(QT, qy * wy, 1e-4 * std::fabs(qy * wy)) << J << "," << I;
            EXPECT_NEAR(QB, qy * wy, 1e-4 * std::fabs(qy * wy)) << J << "," << I;
        }
    m.sim.ICBCFL = 1;
    m.budget();
    EXPECT_LT(std::fabs(m.discrepancy()), 0.01);
    // Constant head: in across the upstream ring, out across the rest.
    EXPECT_GT(m.sim.BUDVAL[2][2], 0.0);
    EXPECT_NEAR(m.sim.BUDVAL[2][2], m.sim.BUDVAL[2][3], 1e-4 * m.sim.BUDVAL[2][2]);
    // The right- and front-face records hold the nine-point face flows.
    m.run.io.flush_all();
    const auto cbc = vtest::read_budget_file(m.box.path("model.cbc"));
    int found = 0;
    for (const auto& rec : cbc) {
        const bool right = rec.label == "FLOW RIGHT FACE ", front = rec.label == "FLOW FRONT FACE ";
        if (!right && !front) continue;
        ++found;
        for (int I = 2; I < NR; ++I)
            for (int J = 2; J < NC; ++J) {
                double QL, QR, QT, QB;
                face_flows(m, J, I, QL, QR, QT, QB);
                EXPECT_EQ(rec.values[static_cast<std::size_t>(m.at(J, I, 1))], static_cast<float>(right ? QR : QB))
                    << rec.label << J << "," << I;
            }
    }
    EXPECT_EQ(found, 2);
}

TEST(HufAnisotropyNinePoint, AWellDrawsDownAlongEllipsesOfTheRotatedAxes) {
    // T1 = 4 along the axis at 30 degrees, T2 = 1 across it, unit cells. In
    // the coordinates xi along the axis and eta across it, rho^2 = xi^2/T1 +
    // eta^2/T2 turns the flow radial: the drawdown of a well of rate Q is
    // Q / (4 pi sqrt(T1 T2)) ln(R^2 / rho^2) inside the ellipse rho = R,
    // outside which the heads are held. From four cells out the differences
    // of drawdown between cells must follow ln(rho2^2 / rho1^2) within 2 %.
    const int N = 45, C = 23;
    const double T1 = 4.0, T2 = 1.0, R = 10.5, Q = 10.0;
    const double cs = std::cos(std::numbers::pi / 6), sn = std::sin(std::numbers::pi / 6);
    auto rho = [&](int J, int I) {
        const double dx = J - C, dy = I - C;
        const double xi = dx * cs + dy * sn, eta = -dx * sn + dy * cs;
        return std::sqrt(xi * xi / T1 + eta * eta / T2);
    };
    HufModel m(N, N, {10, 0});
    m.read(one_unit(0.4f, 0.25f), "", one_angle(30.0f));
    for (int I = 1; I <= N; ++I)
        for (int J = 1; J <= N; ++J) m.IBOUND(J, I, 1) = rho(J, I) >= R ? -1 : 1;
    m.all_heads(0.0);
    m.property_pass();
    m.solver = ftest::solve_direct;
    m.stresses = [&] { m.sim.RIGHTSIDE()[m.at(C, C, 1)] += static_cast<float>(Q); };
    ASSERT_LE(m.iterate(200, 1e-9), 200);
    const double slope = Q / (4.0 * std::numbers::pi * std::sqrt(T1 * T2));
    // From four cells out across the axis (rho = 4) to three quarters of R,
    // the error of s against slope ln(1/rho^2) may not vary by more than 2 %
    // of the drawdown over that range.
    const double rho_in = 4.0, rho_out = 0.75 * R;
    double lo = 1e30, hi = -1e30;
    int compared = 0;
    for (int I = 1; I <= N; ++I)
        for (int J = 1; J <= N; ++J) {
            const double p = rho(J, I);
            if (p < rho_in || p > rho_out) continue;
            const double error = -m.head(J, I, 1) - slope * std::log(1.0 / (p * p));
            lo = std::min(lo, error);
            hi = std::max(hi, error);
            ++compared;
        }
    ASSERT_GT(compared, 100);
    const double range = slope * std::log(rho_out * rho_out / (rho_in * rho_in));
    EXPECT_LT(hi - lo, 0.02 * range) << "spread " << hi - lo << " of " << range;
}

TEST(HufAnisotropyNinePoint, AngleZeroIsTheModelWithoutDirectionsAndNinetyExchangesTheAxes) {
    // 5 x 4 cells of varying transmissivity, heads held in column 1 and a
    // withdrawal at (4,3): at 0 degrees CR, CC and the heads are those of
    // the model without the file; at 90 degrees those of T1 and T2 exchanged.
    const int NC = 5, NR = 4;
    const std::vector<float> mk = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 0.5, 1, 1.5, 2, 2.5, 3, 1, 1, 2, 2};
    auto run = [&](float hani, const std::string& lvda, float k_scale, HufModel& m) {
        m.multipliers = {{"MK", mk}};
        m.read("0 -1E30 1 2 0 0\n0\n0\nAQ\nCONSTANT 10\nCONSTANT 10\nALL " + std::to_string(hani) + " 0\nK HK " +
                   std::to_string(k_scale) + " 1\nAQ MK ALL\nV VK 1.0 1\nAQ NONE ALL\n",
               "", lvda);
        for (int J = 1; J <= NC; ++J) m.sim.DELR()[J - 1] = 1.0f + 0.25f * J;
        for (int I = 1; I <= NR; ++I) m.sim.DELC()[I - 1] = 2.0f - 0.25f * I;
        for (int I = 1; I <= NR; ++I) m.IBOUND(1, I, 1) = -1;
        m.all_heads(20.0);
        m.property_pass();
        m.stresses = [&] { m.sim.RIGHTSIDE()[m.at(4, 3, 1)] += 3.0f; };
        ASSERT_LE(m.iterate(100, 1e-10), 100);
    };
    HufModel plain(NC, NR, {10, 0}), zero(NC, NR, {10, 0}), ninety(NC, NR, {10, 0}), exchanged(NC, NR, {10, 0});
    run(0.25f, "", 1.0f, plain);
    run(0.25f, one_angle(0.0f), 1.0f, zero);
    run(0.25f, one_angle(90.0f), 1.0f, ninety);
    run(4.0f, "", 0.25f, exchanged);
    for (int I = 1; I <= NR; ++I)
        for (int J = 1; J <= NC; ++J) {
            EXPECT_NEAR(zero.cr(J, I, 1), plain.cr(J, I, 1), 1e-6 * plain.cr(1, 1, 1)) << J << "," << I;
            EXPECT_NEAR(zero.cc(J, I, 1), plain.cc(J, I, 1), 1e-6 * plain.cc(1, 1, 1)) << J << "," << I;
            EXPECT_NEAR(zero.head(J, I, 1), plain.head(J, I, 1), 1e-6 * 20.0) << J << "," << I;
            EXPECT_NEAR(ninety.head(J, I, 1), exchanged.head(J, I, 1), 1e-5 * 20.0) << J << "," << I;
            // At 0 degrees the stored links are the five-point ones.
            EXPECT_EQ(stencil(zero, 3, J, I), 0.0f);
            EXPECT_EQ(stencil(zero, 5, J, I), 0.0f);
            EXPECT_NEAR(stencil(zero, 2, J, I), zero.cr(J, I, 1), 1e-6 * plain.cr(1, 1, 1));
            EXPECT_NEAR(stencil(zero, 4, J, I), zero.cc(J, I, 1), 1e-6 * plain.cc(1, 1, 1));
        }
    // The right-hand side of a formulation at 0 degrees is that without the
    // file, within rounding.
    for (int c = 0; c < plain.sim.NUMCELL; ++c) {
        plain.sim.RIGHTSIDE()[c] = zero.sim.RIGHTSIDE()[c] = 0.0f;
        plain.sim.HEADCOEF()[c] = zero.sim.HEADCOEF()[c] = 0.0f;
    }
    GWF1HUF2FM(plain.sim);
    GWF1HUF2FM(zero.sim);
    for (int c = 0; c < plain.sim.NUMCELL; ++c)
        EXPECT_NEAR(zero.sim.RIGHTSIDE()[c], plain.sim.RIGHTSIDE()[c], 1e-5 * 20.0 * 10.0) << c;
}

TEST(HufAnisotropyNinePoint, ACellWithoutTransmissivityGetsNoFlowInsteadOfNaN) {
    // The middle cell of a 3 x 3 layer has no horizontal conductivity but
    // stays active through a unit below that gives it a vertical
    // resistance; its tensor is zero, and so are the conductances toward it
    // and the flows across its faces; the heads stay finite.
    HufModel m(3, 3, {10, 5, 0});
    m.multipliers = {{"MK", {1, 1, 1, 1, 0, 1, 1, 1, 1}}};
    m.read(
        "0 -1E30 2 3 0 0\n0 0\n0 0\nU1\nCONSTANT 10\nCONSTANT 5\nU2\nCONSTANT 5\nCONSTANT 5\nALL 0.5 0\n"
        "K1 HK 1.0 1\nU1 MK ALL\nK2 HK 1.0 1\nU2 NONE ALL\nV VK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\n",
        "", "1\nA LVDA 30 1\n1 NONE ALL\n");
    for (int J = 1; J <= 3; ++J) m.IBOUND(J, 1, 2) = -1;
    m.all_heads(5.0);
    m.head(1, 1, 2) = m.head(2, 1, 2) = m.head(3, 1, 2) = 8.0;
    m.property_pass();
    ASSERT_NE(m.IBOUND(2, 2, 1), 0);
    m.stresses = [&] { m.sim.RIGHTSIDE()[m.at(3, 3, 2)] += 1.0f; };
    EXPECT_EQ(tensor(m, 0, 2, 2), 0.0f);
    ASSERT_LE(m.iterate(100, 1e-9), 100);
    for (int c = 0; c < m.sim.NUMCELL; ++c) {
        EXPECT_TRUE(std::isfinite(m.sim.HNEW()[c])) << c;
        EXPECT_TRUE(std::isfinite(m.sim.RIGHTSIDE()[c])) << c;
    }
    EXPECT_EQ(m.cr(1, 2, 1), 0.0f);
    EXPECT_EQ(m.cc(2, 1, 1), 0.0f);
    double QL, QR, QT, QB;
    face_flows(m, 2, 2, QL, QR, QT, QB);
    EXPECT_EQ(QL, 0.0);
    EXPECT_EQ(QR, 0.0);
    EXPECT_EQ(QT, 0.0);
    EXPECT_EQ(QB, 0.0);
    m.budget();
    EXPECT_LT(std::fabs(m.discrepancy(0.0, 1.0)), 0.01);
}
