// The conductance derivatives of layer-property flow on single faces and
// cells, against central differences of the conductance routines of the
// flow package themselves (no solve), and the barrier correction against the
// derivative of the series conductance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/test_lpf_model.hpp"
#include "global/parutl1.hpp"
#include "sensitivity/sen1hfb6.hpp"
#include "sensitivity/sen1lpf1.hpp"

using namespace vld;
using lpftest::Model;

namespace {

// The property B x factor + base of every cell of a layer, for the cluster
// in slot 1 of the parameter tables.
struct Cluster {
    ParameterTables par;
    int layer = 1;
    Cluster(int K, int imult, int izone, std::vector<int> zones) : layer(K) {
        Array1<int, 14>& cl = par.CLUSTAB[1];
        cl[1] = K;
        cl[2] = imult;
        cl[3] = izone;
        cl[4] = 4 + static_cast<int>(zones.size());
        for (std::size_t z = 0; z < zones.size(); ++z) cl[5 + static_cast<int>(z)] = zones[z];
    }
    float factor(Simulation& s, std::int64_t c2d) const {
        const Array1<int, 14>& cl = par.CLUSTAB[1];
        const ClusterPlanes p = cluster_planes(cl, s.MULTARR(), s.ZONEARR(), s.NMULTARR, s.NZONEARR,
                                               std::int64_t{s.NUMCOL} * s.NUMROW, "TEST");
        return cluster_factor(1.0f, cl, p, c2d);
    }
};

// A 3 x 3 grid of three layers with varied conductivities, cell sizes and
// anisotropy; layer 1 convertible with heads below the top at some cells.
// Zone 2 (zone array 1) covers the left two columns; the multiplier varies.
struct Grid3 {
    Model m{3, 3, 3};
    std::vector<float> base;  // HK (or HANI plane) without the parameter
    Grid3() {
        for (int K = 1; K <= 3; ++K) m.lpf().CHANI[K] = static_cast<float>(-K);  // HANI planes 1..3
        m.lpf().LAYTYP[1] = 1;
        m.allocate();
        Simulation& s = m.sim;
        const float delr[] = {10.0f, 25.0f, 40.0f}, delc[] = {30.0f, 15.0f, 20.0f};
        for (int j = 0; j < 3; ++j) s.DELR()[j] = delr[j];
        for (int i = 0; i < 3; ++i) s.DELC()[i] = delc[i];
        m.layer_elevations(1, 10.0f, 0.0f);
        m.layer_elevations(2, 0.0f, -10.0f);
        m.layer_elevations(3, -10.0f, -30.0f);
        for (int I = 1; I <= 3; ++I)
            for (int J = 1; J <= 3; ++J) {
                const std::int64_t c2 = std::int64_t{I - 1} * 3 + (J - 1);
                s.ZONEARR()[c2] = J <= 2 ? 2 : 1;
                s.MULTARR()[c2] = 0.5f + 0.25f * static_cast<float>(I + J);
                for (int K = 1; K <= 3; ++K) {
                    m.hk(J, I, K) = 1.0f + 0.3f * static_cast<float>(J) + 0.7f * static_cast<float>(I * K);
                    m.hani(J, I, K) = 0.5f + 0.2f * static_cast<float>(J + 2 * I + K);
                    m.head(J, I, K) = K == 1 ? 4.0 + J + 0.5 * I : 5.0;  // layer 1 partly saturated where < 10
                }
            }
        m.head(2, 3, 1) = 12.0;  // above the top: the full thickness
    }
    float saturated(int J, int I, int K) {
        return lpf_saturated_thickness(m.lpf().LAYTYP[K] != 0, m.head(J, I, K), m.top(J, I, K), m.bot(J, I, K));
    }
    // CR or CC of the face of (J, I, K) when the property array P (HK, or
    // the HANI plane of layer K) holds base + B x factor in layer K.
    float* property(bool hani, int K) {
        Simulation& s = m.sim;
        return hani ? s.X.ptr(m.lpf().HANI) + m.plane_at(1, 1, static_cast<int>(-m.lpf().CHANI[K]))
                    : s.X.ptr(m.lpf().HK) + m.at(1, 1, K);
    }
    float face(const Cluster& cl, bool hani, double B, bool along_row, int J, int I, int K) {
        Simulation& s = m.sim;
        float* P = property(hani, K);
        const std::vector<float> keep(P, P + 9);
        for (std::int64_t c = 0; c < 9; ++c) P[c] = static_cast<float>(keep[c] + B * cl.factor(s, c));
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) s.CC()[m.at(j, i, K)] = saturated(j, i, K);
        SGWF1LPF1HHARM(s.CR(), s.CC(), s.X.ptr(m.lpf().HK), s.X.ptr(m.lpf().HANI), s.IBOUND(), s.DELR(), s.DELC(), K, 3,
                       3, 3, lpf_tables(s));
        std::copy(keep.begin(), keep.end(), P);
        return along_row ? m.cr(J, I, K) : m.cc(J, I, K);
    }
};

struct FaceCase {
    const char* what;
    bool hani;
    bool along_row;
    int J, I, K;
    float chani;  // CHANI of layer K for the case
};

}  // namespace

// HK across right and front faces and HANI across front faces, in a
// convertible layer (thickness at the head) and a confined one, with a face
// whose neighbour lies outside the zone, constant and array anisotropy.
TEST(LpfDerivatives, FaceDerivativesMatchCentralDifferencesOfTheConductance) {
    const FaceCase cases[] = {
        {"HK right face inside the zone, partly saturated", false, true, 1, 1, 1, -1.0f},
        {"HK right face, neighbour outside the zone", false, true, 2, 2, 1, -1.0f},
        {"HK front face, CHANI 2.0", false, false, 2, 1, 2, 2.0f},
        {"HK front face, CHANI -3.0 (plane 3 of HANI)", false, false, 1, 2, 3, -3.0f},
        {"HK front face to a cell above its top", false, false, 2, 2, 1, -1.0f},
        {"HANI front face, partly saturated", true, false, 2, 1, 1, -1.0f},
        {"HANI front face, confined, CHANI -3.0", true, false, 1, 2, 3, -3.0f},
    };
    const double B = 2.0, dB = 1e-2 * B;
    for (const FaceCase& fc : cases) {
        SCOPED_TRACE(fc.what);
        Grid3 g;
        g.m.lpf().CHANI[fc.K] = fc.chani;
        Cluster cl(fc.K, 1, 1, {2});
        Simulation& s = g.m.sim;
        const LpfTables T = lpf_tables(s);
        // The parameter is part of the property at its current value.
        float* P = g.property(fc.hani, fc.K);
        for (std::int64_t c = 0; c < 9; ++c) P[c] += static_cast<float>(B * cl.factor(s, c));
        const double expected = (static_cast<double>(g.face(cl, fc.hani, dB, fc.along_row, fc.J, fc.I, fc.K)) -
                                 g.face(cl, fc.hani, -dB, fc.along_row, fc.J, fc.I, fc.K)) /
                                (2.0 * dB);
        const float conductance = g.face(cl, fc.hani, 0.0, fc.along_row, fc.J, fc.I, fc.K);

        const std::int64_t c1 = std::int64_t{fc.I - 1} * 3 + (fc.J - 1);
        const float F1 = cl.factor(s, c1);
        const float THK1 = g.saturated(fc.J, fc.I, fc.K);
        const float* top = s.BOTELEV() + std::int64_t{s.BOTIDX[fc.K] - 1} * 9;
        const float* bot = s.BOTELEV() + std::int64_t{s.BOTIDX[fc.K]} * 9;
        float DC = -1.0f, THK2 = -1.0f, C = -1.0f;
        double HN2 = -1.0;
        if (fc.hani) {
            SSEN1LPF1CHN(DC, THK2, HN2, fc.I, fc.J, fc.K, fc.K, 1, F1, s.MULTARR(), 1, s.ZONEARR(), 1.0f,
                         g.m.lpf().LAYTYP[fc.K], s.X.ptr(g.m.lpf().HK), 3, 3, 3, s.DELC(), s.DELR(), s.HNEW(), THK1,
                         bot, top, 1, 1, 1, C, s.X.ptr(g.m.lpf().HANI), cl.par, T);
        } else {
            SSEN1LPF1CH(DC, THK2, HN2, fc.I, fc.J, fc.K, fc.along_row ? "CR" : "CC", fc.K, 1, F1, s.MULTARR(), 1,
                        s.ZONEARR(), 1.0f, g.m.lpf().LAYTYP[fc.K], s.X.ptr(g.m.lpf().HK), 3, 3, 3, s.DELC(), s.DELR(),
                        s.HNEW(), THK1, bot, top, 1, 1, 1, C, s.X.ptr(g.m.lpf().HANI), cl.par, T);
        }
        const int J2 = fc.along_row ? fc.J + 1 : fc.J, I2 = fc.along_row ? fc.I : fc.I + 1;
        EXPECT_NE(expected, 0.0);
        EXPECT_NEAR(DC, expected, 2e-4 * std::fabs(expected));
        EXPECT_NEAR(C, conductance, 1e-6 * conductance);
        EXPECT_EQ(HN2, g.m.head(J2, I2, fc.K));
        EXPECT_EQ(THK2, g.saturated(J2, I2, fc.K));
    }
}

// A face that does not depend on the parameter returns after the factor
// test; a face without transmissivity (|S| <= 1e-24) has no derivative and
// leaves C as it was.
TEST(LpfDerivatives, FacesWithoutDependenceOrTransmissivityGiveNoDerivative) {
    Grid3 g;
    Simulation& s = g.m.sim;
    const LpfTables T = lpf_tables(s);
    Cluster outside(1, 0, 1, {7});  // no cell has zone 7
    const float* top = s.BOTELEV();
    const float* bot = s.BOTELEV() + 9;
    float DC = -1.0f, THK2 = -5.0f, C = -7.0f;
    double HN2 = -1.0;
    SSEN1LPF1CH(DC, THK2, HN2, 1, 1, 1, "CR", 1, 0, 0.0f, s.MULTARR(), 1, s.ZONEARR(), 1.0f, 1, s.X.ptr(g.m.lpf().HK),
                3, 3, 3, s.DELC(), s.DELR(), s.HNEW(), 5.0f, bot, top, 1, 1, 1, C, s.X.ptr(g.m.lpf().HANI), outside.par,
                T);
    EXPECT_EQ(DC, 0.0f);
    EXPECT_EQ(THK2, -5.0f);
    EXPECT_EQ(C, -7.0f);

    // Both cells dry to their bottoms: no saturated thickness.
    Cluster all(1, 0, 0, {});
    g.m.head(1, 1, 1) = 0.0;
    g.m.head(2, 1, 1) = 0.0;
    for (const char* sel : {"CR", "CC"}) {
        SCOPED_TRACE(sel);
        g.m.head(1, 2, 1) = 0.0;
        C = -7.0f;
        SSEN1LPF1CH(DC, THK2, HN2, 1, 1, 1, sel, 1, 0, 1.0f, s.MULTARR(), 1, s.ZONEARR(), 1.0f, 1,
                    s.X.ptr(g.m.lpf().HK), 3, 3, 3, s.DELC(), s.DELR(), s.HNEW(), 0.0f, bot, top, 1, 1, 1, C,
                    s.X.ptr(g.m.lpf().HANI), all.par, T);
        EXPECT_EQ(DC, 0.0f);
        EXPECT_EQ(THK2, 0.0f);
        EXPECT_EQ(C, -7.0f);
    }
}

namespace {

// Two columns of 1 x 1 cells, 1 x 2 wide, in three layers with a confining
// bed below layer 1: layer 1 confined, VKA the vertical conductivity;
// layer 2 convertible, VKA the ratio of horizontal to vertical; layer 3
// convertible, VKA the vertical conductivity. Column 1 stands above the tops
// of layers 2 and 3, column 2 below them.
struct Column {
    Model m{2, 1, 3, {1}};
    std::vector<float> vkcb;  // VKCBLAY: plane 1 the bed below layer 1, plane 2 none
    Column() {
        m.lpf().LAYTYP[2] = 1;
        m.lpf().LAYTYP[3] = 2;
        m.lpf().LAYVKA[2] = 1;
        m.allocate();
        Simulation& s = m.sim;
        s.DELR()[0] = 30.0f;
        s.DELR()[1] = 45.0f;
        s.DELC()[0] = 20.0f;
        m.layer_elevations(1, 50.0f, 40.0f);
        for (int J = 1; J <= 2; ++J) m.bot_slice(J, 1, 2) = 35.0f;  // the bed from 40 to 35
        m.layer_elevations(2, 35.0f, 20.0f);
        m.layer_elevations(3, 20.0f, 0.0f);
        const double heads[2][3] = {{60.0, 40.0, 25.0}, {60.0, 30.0, 12.0}};
        for (int J = 1; J <= 2; ++J)
            for (int K = 1; K <= 3; ++K) {
                m.head(J, 1, K) = heads[J - 1][K - 1];
                m.hk(J, 1, K) = 2.0f + static_cast<float>(J + K);
                m.vka(J, 1, K) = K == 2 ? 3.0f + static_cast<float>(J) : 0.4f + 0.1f * static_cast<float>(J * K);
            }
        vkcb = {0.02f, 0.05f, 0.0f, 0.0f};
        for (int J = 1; J <= 2; ++J) s.X.ptr(m.lpf().VKCB)[J - 1] = vkcb[static_cast<std::size_t>(J - 1)];
        s.MULTARR()[0] = 1.5f;
        s.MULTARR()[1] = 0.8f;
    }
    // CV of the three layer pairs at the column, with the property of
    // layer K raised by dB x the factor (the multiplier).
    std::vector<float> cvs(const std::string& type, int K, double dB) {
        Simulation& s = m.sim;
        float* P = type == "VKCB"   ? s.X.ptr(m.lpf().VKCB)
                   : type == "HK  " ? s.X.ptr(m.lpf().HK) + m.at(1, 1, K)
                                    : s.X.ptr(m.lpf().VKA) + m.at(1, 1, K);
        const std::vector<float> keep(P, P + 2);
        for (int c = 0; c < 2; ++c) P[c] = static_cast<float>(keep[static_cast<std::size_t>(c)] + dB * s.MULTARR()[c]);
        for (int L = 1; L < 3; ++L)
            SGWF1LPF1VCOND(s.io, s.CV(), s.X.ptr(m.lpf().HK), s.X.ptr(m.lpf().VKA), s.X.ptr(m.lpf().VKCB), s.IBOUND(),
                           s.BOTELEV(), s.NBOTELEV, L, 2, 1, 3, s.HNEW(), s.DELR(), s.DELC(), s.IULIST, lpf_tables(s));
        std::copy(keep.begin(), keep.end(), P);
        return std::vector<float>(s.CV(), s.CV() + 6);
    }
};

struct VerticalCase {
    const char* what;
    const char* type;
    int J, K;
};

}  // namespace

// The derivatives below and above a cell for each type, against central
// differences of the vertical conductances: the top layer has nothing above,
// the bottom layer nothing below; a convertible cell whose head is below its
// top takes no part in the conductance to the cell above.
TEST(LpfDerivatives, VerticalDerivativesMatchCentralDifferencesOfTheConductances) {
    // clang-format off
    const VerticalCase cases[] = {
        {"VK  in the top layer", "VK  ", 1, 1},        {"VKCB below the top layer", "VKCB", 2, 1},
        {"VANI above its top", "VANI", 1, 2},          {"VANI below its top", "VANI", 2, 2},
        {"HK  where VKA is a ratio", "HK  ", 1, 2},    {"VK  in the bottom layer above its top", "VK  ", 1, 3},
        // clang-format on
        {"VK  in the bottom layer below its top", "VK  ", 2, 3},
    };
    const double dB = 1e-3;
    for (const VerticalCase& vc : cases) {
        SCOPED_TRACE(vc.what);
        Column col;
        Simulation& s = col.m.sim;
        const std::vector<float> plus = col.cvs(vc.type, vc.K, dB), minus = col.cvs(vc.type, vc.K, -dB);
        col.cvs(vc.type, vc.K, 0.0);  // CV as the flow package leaves it
        Cluster cl(vc.K, 1, 0, {});
        float DCVD = -1.0f, DCVU = -1.0f;
        int IBD = -1, IBU = -1;
        SSEN1LPF1CV(DCVD, DCVU, IBD, IBU, vc.type, vc.K, 1.0f, s.MULTARR(), 1, 2, 1, 0, s.CV(), col.vkcb.data(), 3,
                    s.DELR(), s.DELC(), vc.J, 1, vc.K, s.X.ptr(col.m.lpf().HK), s.ZONEARR(), s.IBOUND(), 1, 1, 1,
                    s.BOTELEV(), s.NBOTELEV, s.X.ptr(col.m.lpf().VKA), s.HNEW(), cl.par, lpf_tables(s));
        const std::size_t c = static_cast<std::size_t>(vc.J - 1);
        auto diff = [&](int L) {
            const std::size_t n = static_cast<std::size_t>(L - 1) * 2 + c;
            return (static_cast<double>(plus[n]) - minus[n]) / (2.0 * dB);
        };
        const double below = vc.K < 3 ? diff(vc.K) : 0.0, above = vc.K > 1 ? diff(vc.K - 1) : 0.0;
        EXPECT_EQ(IBD, vc.K < 3 ? 1 : 0);
        EXPECT_EQ(IBU, vc.K > 1 ? 1 : 0);
        EXPECT_NEAR(DCVD, below, 2e-3 * std::fabs(below) + 1e-9);
        EXPECT_NEAR(DCVU, above, 2e-3 * std::fabs(above) + 1e-9);
        if (std::string(vc.what).find("below its top") != std::string::npos) {
            EXPECT_EQ(DCVU, 0.0f);  // the forward conductance above does not depend on the cell
        } else if (vc.K > 1 && std::string(vc.type) != "VKCB") {
            EXPECT_NE(DCVU, 0.0f);
        }
        if (vc.K < 3) {
            EXPECT_NE(DCVD, 0.0f);
        }
    }
}

// Zero conductivities where the factor is not 0 give no vertical
// conductance in the flow package, and no derivative (rather than a
// division by zero); a layer without a confining bed has no VKCB term.
TEST(LpfDerivatives, ZeroConductivitiesGiveNoVerticalDerivative) {
    Column col;
    Simulation& s = col.m.sim;
    col.cvs("VK  ", 1, 0.0);  // CV of the column as it stands
    Cluster cl(1, 0, 0, {});
    auto derivatives = [&](const char* type, int K) {
        float DCVD = -1.0f, DCVU = -1.0f;
        int IBD = 0, IBU = 0;
        SSEN1LPF1CV(DCVD, DCVU, IBD, IBU, type, K, 1.0f, s.MULTARR(), 0, 2, 1, 0, s.CV(), col.vkcb.data(), 3, s.DELR(),
                    s.DELC(), 1, 1, K, s.X.ptr(col.m.lpf().HK), s.ZONEARR(), s.IBOUND(), 1, 1, 1, s.BOTELEV(),
                    s.NBOTELEV, s.X.ptr(col.m.lpf().VKA), s.HNEW(), cl.par, lpf_tables(s));
        return std::pair<float, float>{DCVD, DCVU};
    };
    col.vkcb[0] = 0.0f;
    EXPECT_EQ(derivatives("VKCB", 1), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ(derivatives("VKCB", 2), (std::pair<float, float>{0.0f, 0.0f}));  // no bed below layer 2
    col.m.vka(1, 1, 1) = 0.0f;
    EXPECT_EQ(derivatives("VK  ", 1), (std::pair<float, float>{0.0f, 0.0f}));
    col.m.hk(1, 1, 2) = 0.0f;
    EXPECT_EQ(derivatives("HK  ", 2), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ(derivatives("VANI", 2), (std::pair<float, float>{0.0f, 0.0f}));
    // HK where VKA is the vertical conductivity has no vertical term.
    col.m.vka(1, 1, 1) = 0.5f;
    EXPECT_EQ(derivatives("HK  ", 1), (std::pair<float, float>{0.0f, 0.0f}));
}

namespace {

// A barrier record of 7 reals.
std::vector<float> barrier(int K, int I1, int J1, int I2, int J2, float hydchr) {
    // clang-format off
    return {static_cast<float>(K), static_cast<float>(I1), static_cast<float>(J1), static_cast<float>(I2),
            static_cast<float>(J2), hydchr, 0.0f};
    // clang-format on
}

}  // namespace

// The barrier correction: the derivative of C TDW / (C + TDW) when C changes
// at the rate DC, for the first active barrier on the face in either order;
// other faces, other layers and records after NBARACT leave DC alone.
TEST(BarrierCorrection, MatchesTheDerivativeOfTheSeriesConductance) {
    const float DELR[] = {10.0f, 20.0f, 30.0f}, DELC[] = {5.0f, 15.0f, 25.0f};
    std::vector<float> list;
    for (const auto& r : {barrier(2, 3, 2, 2, 2, 0.004f),  // between rows 2 and 3 of column 2, reversed
                          barrier(2, 2, 2, 3, 2, 0.5f),    // a second barrier on that face: not used
                          barrier(1, 1, 1, 1, 2, 0.01f),   // between columns 1 and 2 of row 1
                          barrier(1, 2, 1, 2, 2, 0.03f)})  // after NBARACT = 3: never searched
        list.insert(list.end(), r.begin(), r.end());
    const float THK1 = 8.0f, THK2 = 6.0f, C = 3.0f, DC0 = 0.7f;
    auto series_rate = [&](double hydchr, double W) {
        const double TDW = hydchr * (THK1 + THK2) / 2.0 * W, d = 1e-4;
        auto series = [&](double c) { return c * TDW / (c + TDW); };
        return (series(C + DC0 * d) - series(C - DC0 * d)) / (2.0 * d);
    };
    struct Query {
        const char* what;
        const char* selector;
        int I, J, K;
        double expected;
    };
    const Query queries[] = {
        {"CC of (2,2) finds the reversed barrier", "CC", 2, 2, 2, series_rate(0.004, DELR[1])},
        {"CR of (2,2) is another face", "CR", 2, 2, 2, DC0},
        {"CR of (1,1) finds the barrier between columns", "CR", 1, 1, 1, series_rate(0.01, DELC[0])},
        {"CC of (1,1) is another face", "CC", 1, 1, 1, DC0},
        {"CR of (1,1) in layer 2 is another layer", "CR", 1, 1, 2, DC0},
        {"CR of (2,1) lies after NBARACT", "CR", 2, 1, 1, DC0},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.what);
        float DC = DC0;
        SSEN1HFB6MD(C, q.selector, DC, DELC, DELR, list.data(), q.I, q.J, q.K, 4, 3, 3, 3, THK1, THK2);
        EXPECT_NEAR(DC, q.expected, 1e-6 * std::fabs(q.expected));
        if (q.expected == DC0) {
            EXPECT_EQ(DC, DC0);
        }
    }
}
