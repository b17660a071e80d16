// Layer-property flow with soil cells: the soil-type mask on the package's
// own layer pass and vertical conductance, its formulation and budget
// routines as the driver calls them with the Richards-equation package, and
// its preparation of a pass. A soil cell keeps the full thickness of its
// cell (it never dries), takes no storage from the flow package in a
// convertible layer, and is never taken as partly saturated; ordinary cells
// beside soil cells dry and rewet as without them.
#include <string>
#include <vector>

#include "flow/test_lpf_model.hpp"
#include "unsaturated/unz1lpf1.hpp"

using namespace vld;
using lpftest::Model;

namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A layer-property model with the soil types of the Richards-equation
// package in IR (0 everywhere until a test sets them). Layers are 1 thick
// (layer K from 1-K down to -K), cells 1 x 1.
struct SoilModel : Model {
    SoilModel(int nc, int nr, int nl) : Model(nc, nr, nl) {
        sim.ref.loc.SOILTYP = sim.IR.reserve(static_cast<std::int64_t>(nc) * nr * nl);
        sim.IR.allocate(sim.IR.used());
    }
    std::int32_t& soil(int J, int I, int K) { return sim.IR.ptr(sim.ref.loc.SOILTYP)[at(J, I, K)]; }
    const std::int32_t* SOILTYP() { return sim.IR.ptr(sim.ref.loc.SOILTYP); }
    // One layer pass over layer K at outer iteration IT.
    void pass(int K, int IT = 1) {
        Simulation& s = sim;
        auto& l = lpf();
        SGWF1LPF1HCOND(s.io, s.HNEW(), s.IBOUND(), s.CR(), s.CC(), s.X.ptr(l.HK), s.X.ptr(l.HANI), s.DELR(), s.DELC(),
                       s.BOTELEV(), s.NBOTELEV, K, IT, s.STEPNUM, s.PERNUM, s.NUMCOL, s.NUMROW, s.NUMLAY, s.IULIST,
                       s.X.ptr(l.WETDRY), l.WETFACTOR, l.WETINTERVAL, l.IHDWET, l.HEADDRY, lpf_tables(s), SOILTYP());
    }
    void clear_equations() {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.HEADCOEF()[c] = sim.RIGHTSIDE()[c] = 0.0f;
    }
};

}  // namespace

// A soil cell of a convertible layer whose head lies below its bottom keeps
// its full thickness and stays active: the conductance between two such
// cells is that of the full thickness. The ordinary cell beside them dries,
// takes HEADDRY and is listed "DRY"; its face with the soil cell closes.
TEST(LpfSoilCells, SoilCellsBelowTheirBottomStayActive) {
    SoilModel m(3, 1, 1);
    m.lpf().LAYTYP[1] = 1;
    m.allocate();
    m.lpf().HEADDRY = -888.0f;
    m.layer_hk(1, 2.0f);
    m.all_heads(-5.0);
    m.soil(1, 1, 1) = m.soil(2, 1, 1) = 1;
    m.pass(1);
    EXPECT_EQ(m.IBOUND(1, 1, 1), 1);
    EXPECT_EQ(m.IBOUND(2, 1, 1), 1);
    EXPECT_EQ(m.head(1, 1, 1), -5.0);
    EXPECT_EQ(m.cr(1, 1, 1), 2.0f);  // HK 2 x thickness 1, harmonic mean of equal cells of width 1
    EXPECT_EQ(m.cr(2, 1, 1), 0.0f);  // toward the dried cell
    EXPECT_EQ(m.IBOUND(3, 1, 1), 0);
    EXPECT_EQ(m.head(3, 1, 1), -888.0);
    EXPECT_TRUE(contains(m.listing(),
                         " CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=   1   (ROW,COL)\n"
                         "    DRY(  1,  3)   \n"));
}

// An ordinary cell that dried beside soil cells rewets as without them: with
// a negative WETDRY only from the cell below, with a positive one also from
// a soil cell beside it whose head reaches the threshold.
TEST(LpfSoilCells, OrdinaryCellBesideSoilCellsRewetsByItsOwnRule) {
    struct Case {
        float wetdry;
        double head_below;
        bool rewets;
    };
    // The threshold: the bottom of layer 1 (-1) + 0.5.
    const Case cases[] = {{-0.5f, -1.9, false}, {-0.5f, -0.4, true}, {0.5f, -1.9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wetdry);
        SCOPED_TRACE(c.head_below);
        SoilModel m(2, 1, 2);
        m.lpf().LAYTYP[1] = 1;
        m.lpf().LAYWET[1] = 1;
        m.allocate();
        m.lpf().WETFACTOR = 1.0f;
        m.lpf().WETINTERVAL = 1;
        m.lpf().HEADDRY = -888.0f;
        m.soil(1, 1, 1) = 1;
        m.head(1, 1, 1) = -0.2;  // the soil cell beside it, above the threshold
        m.IBOUND(2, 1, 1) = 0;
        m.head(2, 1, 1) = -888.0;
        m.wetdry(2, 1, 1) = c.wetdry;
        m.head(1, 1, 2) = m.head(2, 1, 2) = c.head_below;
        m.pass(1);
        EXPECT_EQ(m.IBOUND(2, 1, 1), c.rewets ? 1 : 0);
        EXPECT_EQ(contains(m.listing(), "WET(  1,  2)"), c.rewets);
    }
}

// The vertical conductance takes the full half-thickness of a soil cell,
// above or below the face, whatever its head; an ordinary cell of a
// convertible layer below its top takes the saturated part above the face
// and none below it.
TEST(LpfSoilCells, VerticalConductanceOfSoilCellsUsesTheirFullThickness) {
    SoilModel m(4, 1, 2);
    m.lpf().LAYTYP[1] = 1;
    m.lpf().LAYTYP[2] = 2;
    m.allocate();
    // Both heads halfway down their cells (layer 1 from 0 to -1, layer 2
    // from -1 to -2).
    m.all_heads(-1.5);
    for (int J = 1; J <= 4; ++J) m.head(J, 1, 1) = -0.5;
    // Column 1 soil over soil, 2 soil over ordinary, 3 ordinary over soil,
    // 4 ordinary over ordinary.
    m.soil(1, 1, 1) = m.soil(1, 1, 2) = m.soil(2, 1, 1) = m.soil(3, 1, 2) = 1;
    SGWF1LPF1VCOND(m.sim.io, m.sim.CV(), m.sim.X.ptr(m.lpf().HK), m.sim.X.ptr(m.lpf().VKA), m.sim.X.ptr(m.lpf().VKCB),
                   m.sim.IBOUND(), m.sim.BOTELEV(), m.sim.NBOTELEV, 1, 4, 1, 2, m.sim.HNEW(), m.sim.DELR(),
                   m.sim.DELC(), m.sim.IULIST, lpf_tables(m.sim), m.SOILTYP());
    EXPECT_EQ(m.cv(1, 1, 1), 1.0f);               // 1 / (0.5 + 0.5)
    EXPECT_EQ(m.cv(2, 1, 1), 2.0f);               // 1 / (0.5 + 0)
    EXPECT_FLOAT_EQ(m.cv(3, 1, 1), 4.0f / 3.0f);  // 1 / (0.25 + 0.5)
    EXPECT_EQ(m.cv(4, 1, 1), 4.0f);               // 1 / (0.25 + 0)
}

// The formulation and the budget as the driver calls them with the
// Richards-equation package (soil types from IR), in a transient step: a
// confined layer over a convertible one, an ordinary cell over a soil cell
// in column 1 and a soil cell over an ordinary one in column 2, every head
// of the convertible layer below its top. The soil cell of the confined
// layer takes its confined storage, that of the convertible layer none; the
// ordinary cell below the soil cell is corrected for in both equations of
// the face, the soil cell below the ordinary cell in neither; the storage
// row follows the same rule.
TEST(LpfSoilCells, FormulationAndBudgetWithTheSoilTypesOfThePackage) {
    SoilModel m(2, 1, 2);
    m.lpf().LAYTYP[2] = 1;
    m.allocate();
    m.sim.SSFLAG[1] = 0;
    m.sim.DELT = 0.5f;
    for (int J = 1; J <= 2; ++J) {
        m.stoprim(J, 1, 1) = m.stoprim(J, 1, 2) = 2.0f;
        m.stosec(J, 1, 1) = 0.25f;
        m.head(J, 1, 1) = 3.0;  // confined layer 1 (0 to -1)
        m.sim.HPREV()[m.at(J, 1, 1)] = 4.0f;
        m.head(J, 1, 2) = -1.5;  // halfway down layer 2 (-1 to -2)
        m.sim.HPREV()[m.at(J, 1, 2)] = -1.25f;
    }
    m.soil(1, 1, 2) = 1;  // column 1: ordinary over soil
    m.soil(2, 1, 1) = 1;  // column 2: soil over ordinary
    m.clear_equations();
    UNZ1LPF1FM(m.sim);
    const float* HC = m.sim.HEADCOEF();
    const float* RIGHTSIDE = m.sim.RIGHTSIDE();
    EXPECT_EQ(HC[m.at(1, 1, 1)], -4.0f);  // STOPRIM 2 / DELT 0.5
    EXPECT_EQ(HC[m.at(2, 1, 1)], -4.0f);  // a soil cell of a confined layer
    EXPECT_EQ(HC[m.at(1, 1, 2)], 0.0f);   // a soil cell of a convertible layer
    EXPECT_EQ(HC[m.at(2, 1, 2)], -0.5f);  // STOSEC 0.25 / DELT 0.5: below its top
    // Column 1: ordinary over soil, no correction: the storage terms alone.
    EXPECT_EQ(RIGHTSIDE[m.at(1, 1, 1)], -16.0f);  // -4 x HPREV 4
    EXPECT_EQ(RIGHTSIDE[m.at(1, 1, 2)], 0.0f);
    // Column 2: soil over ordinary, CV 2 (soil half-thickness 0.5, none
    // below) x (top -1 - head -1.5) taken from the upper and given to the
    // lower equation.
    EXPECT_EQ(m.cv(2, 1, 1), 2.0f);
    EXPECT_EQ(RIGHTSIDE[m.at(2, 1, 1)], -16.0f - 1.0f);
    // Specific yield at both ends of the step, 0.5 x (top -1 - HPREV -1.25)
    // + 0.5 x top 1, plus the correction.
    EXPECT_EQ(RIGHTSIDE[m.at(2, 1, 2)], 0.625f + 1.0f);

    BudgetNames& BUDNAM = m.sim.BUDNAM;
    m.sim.NBUDTERM = 1;
    SUNZ1LPF1S(m.sim);
    EXPECT_EQ(BUDNAM[1], "         STORAGE");
    // Released: 4 x (4 - 3) by each cell of the confined layer; 0.5 x
    // (-1.25 - -1.5) by the ordinary cell of layer 2; nothing by the soil
    // cell of layer 2.
    EXPECT_EQ(m.sim.BUDVAL[1][2], 8.125f);
}

// The preparation of a pass with soil cells: the node check eliminates a
// cell that nothing connects whether or not it is a soil cell (head 888.88,
// both lines of the message), and a confined cell of zero thickness dries
// with the dry-cell head, its conversion listed at iteration, step and
// period 0.
TEST(LpfSoilCells, PreparationOfAPass) {
    SoilModel m(3, 1, 1);
    m.allocate();
    m.lpf().HEADDRY = -888.0f;
    m.all_heads(5.0);
    for (int J = 1; J <= 3; ++J) m.soil(J, 1, 1) = 1;
    m.hk(2, 1, 1) = 0.0f;
    m.bot(3, 1, 1) = 0.0f;  // top equals bottom
    m.soil(3, 1, 1) = 0;
    UNZ1LPF1SP(m.sim);
    EXPECT_EQ(m.IBOUND(1, 1, 1), 1);
    EXPECT_EQ(m.IBOUND(2, 1, 1), 0);
    EXPECT_EQ(m.head(2, 1, 1), static_cast<double>(888.88f));
    EXPECT_EQ(m.IBOUND(3, 1, 1), 0);
    EXPECT_EQ(m.head(3, 1, 1), -888.0);
    const std::string out = m.listing();
    EXPECT_TRUE(contains(out,
                         " NODE (LAYER,ROW,COL)   1     1     2 ELIMINATED BECAUSE ALL HYDRAULIC\n"
                         " CONDUCTIVITIES TO NODE ARE 0\n"));
    EXPECT_TRUE(contains(out,
                         " CELL CONVERSIONS FOR ITER.=  0  LAYER=  1  STEP=  0  PERIOD=   0   (ROW,COL)\n"
                         "    DRY(  1,  3)   \n"));
}
