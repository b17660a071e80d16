// Layer-property flow conductances: the three horizontal schemes and the
// vertical conductance, against hand-computed interblock values.
#include <cmath>
#include <memory>

#include "flow/test_lpf_model.hpp"

using namespace vld;
using lpftest::Model;

namespace {

// Runs the conductance routine of layer 1 for the averaging method, with the
// saturated thicknesses already in CC.
void horizontal(Model& m, int layavg) {
    Simulation& s = m.sim;
    const LpfTables T = lpf_tables(s);
    const float* HK = s.X.ptr(m.lpf().HK);
    const float* HANI = s.X.ptr(m.lpf().HANI);
    if (layavg == 0)
        SGWF1LPF1HHARM(s.CR(), s.CC(), HK, HANI, s.IBOUND(), s.DELR(), s.DELC(), 1, s.NUMCOL, s.NUMROW, s.NUMLAY, T);
    else if (layavg == 1)
        SGWF1LPF1HLOG(s.IBOUND(), s.CR(), s.CC(), HK, HANI, s.DELR(), s.DELC(), 1, s.NUMCOL, s.NUMROW, s.NUMLAY, T);
    else
        SGWF1LPF1HUNCNF(s.IBOUND(), s.CR(), s.CC(), HK, HANI, s.DELR(), s.DELC(), 1, s.NUMCOL, s.NUMROW, s.NUMLAY, T);
}

void vertical(Model& m, int K) {
    Simulation& s = m.sim;
    auto& l = m.lpf();
    SGWF1LPF1VCOND(s.io, s.CV(), s.X.ptr(l.HK), s.X.ptr(l.VKA), s.X.ptr(l.VKCB), s.IBOUND(), s.BOTELEV(), s.NBOTELEV, K,
                   s.NUMCOL, s.NUMROW, s.NUMLAY, s.HNEW(), s.DELR(), s.DELC(), s.IULIST, lpf_tables(s));
}

// Two cells: HK 1 and 4, saturated thicknesses 10 and 30 (transmissivities 10
// and 120), 100 long in the direction of flow and 50 wide across it.
// Interblock values: harmonic 2*10*120/(10+120) = 18.4615;
// logarithmic (120-10)/ln 12 = 44.2672; log-arithmetic 3/ln 4 * (10+30)/2.
struct SchemeCase {
    int layavg;
    double expected;  // conductance of the face
};
const SchemeCase kSchemes[] = {
    {0, 2.0 * 120.0 * 10.0 * 50.0 / (10.0 * 100.0 + 120.0 * 100.0)},
    {1, 2.0 * 50.0 * (110.0 / std::log(12.0)) / 200.0},
    {2, (3.0 / std::log(4.0)) * 50.0 * 40.0 / 200.0},
};

}  // namespace

TEST(LpfHorizontal, EachSchemeGivesItsInterblockMeanAcrossRowsAndColumns) {
    for (const SchemeCase& sc : kSchemes) {
        SCOPED_TRACE(sc.layavg);
        // Along a row: the right face.
        Model row(2, 1, 1);
        row.allocate();
        row.hk(1, 1, 1) = 1.0f;
        row.hk(2, 1, 1) = 4.0f;
        row.sim.DELR()[0] = row.sim.DELR()[1] = 100.0f;
        row.sim.DELC()[0] = 50.0f;
        row.sim.CC()[0] = 10.0f;
        row.sim.CC()[1] = 30.0f;
        horizontal(row, sc.layavg);
        EXPECT_NEAR(row.cr(1, 1, 1), sc.expected, 1e-6 * sc.expected);
        EXPECT_EQ(row.cr(2, 1, 1), 0.0f);  // last column
        EXPECT_EQ(row.cc(1, 1, 1), 0.0f);  // last row
        EXPECT_EQ(row.cc(2, 1, 1), 0.0f);

        // Down a column: the front face, with the anisotropy as a factor.
        for (float chani : {1.0f, 2.0f}) {
            Model col(1, 2, 1);
            col.lpf().CHANI[1] = chani;
            col.allocate();
            col.hk(1, 1, 1) = 1.0f;
            col.hk(1, 2, 1) = 4.0f;
            col.sim.DELC()[0] = col.sim.DELC()[1] = 100.0f;
            col.sim.DELR()[0] = 50.0f;
            col.sim.CC()[0] = 10.0f;
            col.sim.CC()[1] = 30.0f;
            horizontal(col, sc.layavg);
            EXPECT_NEAR(col.cc(1, 1, 1), chani * sc.expected, 1e-6 * chani * sc.expected);
            EXPECT_EQ(col.cr(1, 1, 1), 0.0f);
            EXPECT_EQ(col.cc(1, 2, 1), 0.0f);
        }
    }
}

TEST(LpfHorizontal, PerCellAnisotropyScalesEachCellBeforeAveraging) {
    // HANI 1 above and 3 below: the harmonic mean of 10*1 and 10*3 over unit
    // cells is 2*10*30/(10+30) = 15, not 10 times the mean anisotropy.
    Model m(1, 2, 1);
    m.lpf().CHANI[1] = -1.0f;
    m.allocate();
    m.hani(1, 1, 1) = 1.0f;
    m.hani(1, 2, 1) = 3.0f;
    m.sim.CC()[0] = m.sim.CC()[1] = 10.0f;
    horizontal(m, 0);
    EXPECT_FLOAT_EQ(m.cc(1, 1, 1), 15.0f);
    // A zero anisotropy on one side only closes the face in every scheme.
    for (int avg : {0, 1, 2}) {
        m.hani(1, 2, 1) = 0.0f;
        m.sim.CC()[0] = m.sim.CC()[1] = 10.0f;
        horizontal(m, avg);
        EXPECT_EQ(m.cc(1, 1, 1), 0.0f) << avg;
    }
}

TEST(LpfHorizontal, InactiveOrZeroConductivityCellsCloseTheirFaces) {
    for (int avg : {0, 1, 2}) {
        SCOPED_TRACE(avg);
        // 3 x 2 layer; cell (2,1) inactive, cell (3,2) with HK 0.
        Model m(3, 2, 1);
        m.allocate();
        m.IBOUND(2, 1, 1) = 0;
        m.hk(3, 2, 1) = 0.0f;
        for (int c = 0; c < 6; ++c) m.sim.CC()[c] = 2.0f;
        m.sim.CC()[1] = 0.0f;  // an inactive cell has no thickness
        horizontal(m, avg);
        EXPECT_EQ(m.cr(1, 1, 1), 0.0f);  // toward the inactive cell
        EXPECT_EQ(m.cr(2, 1, 1), 0.0f);  // from the inactive cell
        EXPECT_EQ(m.cc(2, 1, 1), 0.0f);
        EXPECT_GT(m.cc(1, 1, 1), 0.0f);
        EXPECT_EQ(m.cr(2, 2, 1), 0.0f);  // toward the cell with HK 0
        EXPECT_EQ(m.cc(3, 1, 1), 0.0f);
        EXPECT_EQ(m.cr(3, 2, 1), 0.0f);
        EXPECT_FLOAT_EQ(m.cr(1, 2, 1), 2.0f);  // equal unit cells: the mean is the value itself
    }
}

TEST(LpfHorizontal, LogarithmicMeanTurnsArithmeticForRatiosWithinHalfAPercent) {
    // Transmissivities 1 and t2 over unit cells: the conductance is the mean.
    struct Case {
        float t2;
        bool arithmetic;
    } cases[] = {{1.0f, true},
                 {0.995f, true},
                 {1.005f, true},
                 {std::nextafter(0.995f, 0.0f), false},
                 {std::nextafter(1.005f, 2.0f), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t2);
        Model m(2, 1, 1);
        m.allocate();
        m.hk(2, 1, 1) = c.t2;
        m.sim.CC()[0] = m.sim.CC()[1] = 1.0f;
        horizontal(m, 1);
        const float arithmetic = static_cast<float>((1.0 + c.t2) * 0.5);
        const double log_mean = (c.t2 - 1.0) / std::log(static_cast<double>(c.t2));
        if (c.arithmetic) {
            EXPECT_EQ(m.cr(1, 1, 1), arithmetic);
        } else {
            EXPECT_NE(m.cr(1, 1, 1), arithmetic);
            EXPECT_NEAR(m.cr(1, 1, 1), log_mean, 1e-7);
        }
    }
}

namespace {

// Two layers of 100 x 50 cells: layer 1 from 0 to -10 with Kz 1, layer 2 from
// -10 (or from the bed bottom) to -30 with Kz 2, so that the half cells give
// resistances 5 and 5.
std::unique_ptr<Model> two_layers(bool bed) {
    auto p = std::make_unique<Model>(1, 1, 2, bed ? std::vector<int>{1} : std::vector<int>{});
    Model& m = *p;
    m.allocate();
    m.sim.DELR()[0] = 100.0f;
    m.sim.DELC()[0] = 50.0f;
    m.layer_elevations(1, 0.0f, -10.0f);
    if (bed) m.bot_slice(1, 1, 2) = -14.0f;  // bed of thickness 4
    m.layer_elevations(2, bed ? -14.0f : -10.0f, bed ? -34.0f : -30.0f);
    m.layer_vka(1, 1.0f);
    m.layer_vka(2, 2.0f);
    m.all_heads(100.0);
    return p;
}

}  // namespace

TEST(LpfVertical, HalfCellsAndBedsInSeries) {
    const double area = 5000.0;
    struct Case {
        const char* what;
        bool bed;
        float vkcb;
        int convertible;  // 0 none, 1 upper, 2 lower
        double head;      // of the convertible cell
        double expected;
    } cases[] = {
        {"two half cells", false, 0.0f, 0, 0.0, area / (5.0 + 5.0)},
        {"with a bed of thickness 4 and Kz 0.5", true, 0.5f, 0, 0.0, area / (5.0 + 8.0 + 5.0)},
        {"bed with Kz 0 closes the pair", true, 0.0f, 0, 0.0, 0.0},
        {"convertible upper cell 6 saturated", false, 0.0f, 1, -4.0, area / (3.0 + 5.0)},
        {"convertible upper cell at its top", false, 0.0f, 1, 0.0, area / (5.0 + 5.0)},
        {"convertible lower cell below its top", false, 0.0f, 2, -12.0, area / 5.0},
        {"convertible lower cell at its top", false, 0.0f, 2, -10.0, area / (5.0 + 5.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = two_layers(c.bed);
        Model& m = *p;
        if (c.bed) m.bed_vkcb(1, c.vkcb);
        if (c.convertible != 0) {
            m.lpf().LAYTYP[c.convertible] = 1;
            m.head(1, 1, c.convertible) = c.head;
        }
        vertical(m, 1);
        EXPECT_NEAR(m.cv(1, 1, 1), c.expected, 1e-6 * c.expected);
    }
}

TEST(LpfVertical, AnisotropyRatioInactiveCellsAndTheLastLayer) {
    // VKA as the ratio HK/Kz: HK 10 with ratios 10 and 5 give Kz 1 and 2.
    auto p = two_layers(false);
    Model& m = *p;
    m.lpf().LAYVKA[1] = m.lpf().LAYVKA[2] = 1;
    m.layer_hk(1, 10.0f);
    m.layer_hk(2, 10.0f);
    m.layer_vka(1, 10.0f);
    m.layer_vka(2, 5.0f);
    vertical(m, 1);
    EXPECT_FLOAT_EQ(m.cv(1, 1, 1), 500.0f);

    // A non-positive vertical conductivity or an inactive cell gives 0.
    m.layer_vka(2, -5.0f);
    vertical(m, 1);
    EXPECT_EQ(m.cv(1, 1, 1), 0.0f);
    m.layer_vka(2, 5.0f);
    m.IBOUND(1, 1, 2) = 0;
    vertical(m, 1);
    EXPECT_EQ(m.cv(1, 1, 1), 0.0f);

    // Where VKA is the vertical conductivity itself, a zero closes the pair.
    m.IBOUND(1, 1, 2) = 1;
    m.lpf().LAYVKA[2] = 0;
    m.layer_vka(2, 0.0f);
    vertical(m, 1);
    EXPECT_EQ(m.cv(1, 1, 1), 0.0f);

    // The last layer has no lower face: nothing is written.
    m.sim.CV()[1] = 7.0f;
    vertical(m, 2);
    EXPECT_EQ(m.sim.CV()[1], 7.0f);
}

TEST(LpfVertical, BedOfZeroThicknessAddsNoResistance) {
    auto p = two_layers(true);
    Model& m = *p;
    m.bot_slice(1, 1, 2) = -10.0f;
    m.layer_elevations(2, -10.0f, -30.0f);
    m.bed_vkcb(1, 0.5f);
    vertical(m, 1);
    EXPECT_FLOAT_EQ(m.cv(1, 1, 1), 500.0f);
}

TEST(LpfStorageCapacity, SpecificStorageTimesThicknessAndAreaSpecificYieldTimesArea) {
    Model m(2, 1, 1);
    m.allocate();
    m.sim.DELR()[0] = 10.0f;
    m.sim.DELR()[1] = 20.0f;
    m.sim.DELC()[0] = 5.0f;
    m.layer_elevations(1, 10.0f, 6.0f);
    float ss[2] = {1e-4f, 2e-4f};
    SGWF1LPF1SC(ss, 2, 1, 1, m.sim.BOTELEV(), m.sim.NBOTELEV, m.sim.DELR(), m.sim.DELC(), 1, lpf_tables(m.sim));
    EXPECT_FLOAT_EQ(ss[0], 4.0f * 1e-4f * 50.0f);
    EXPECT_FLOAT_EQ(ss[1], 4.0f * 2e-4f * 100.0f);
    float sy[2] = {0.2f, 0.1f};
    SGWF1LPF1SC(sy, 2, 1, 1, m.sim.BOTELEV(), m.sim.NBOTELEV, m.sim.DELR(), m.sim.DELC(), 0, lpf_tables(m.sim));
    EXPECT_FLOAT_EQ(sy[0], 10.0f);
    EXPECT_FLOAT_EQ(sy[1], 10.0f);
}
