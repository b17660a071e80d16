// Layer-property flow input: layer flags and their renumbering, the arrays
// read directly or defined by parameters, and the substitution of
// parameter values.
#include <cstdio>
#include <string>

#include "flow/test_lpf_model.hpp"
#include "platform/stop.hpp"

using namespace vld;
using lpftest::Model;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(LpfInput, LayerFlagsAreEchoedAsReadAndRenumberedIntoPlanes) {
    // Layers 1 and 3 convertible, layer 2 confined; CHANI 0 in layer 2 means
    // a HANI array; layer 3 wettable. Transient, so storage is reserved.
    Model m(2, 1, 3);
    m.sim.SIMCLASS = 1;
    m.read_input(
        "# layer-property flow of a three-layer test\n"
        "0 -1E30 -3\n"
        "1 0 3\n"
        "0 1 2\n"
        "1.5 0 1\n"
        "0 1 0\n"
        "0 0 1\n"
        "0.5 2 0\n"
        // layer 1: HK, VKA, SS, SY
        "CONSTANT 1\nCONSTANT 1\nCONSTANT 1E-5\nCONSTANT 0.2\n"
        // layer 2: HK, HANI, VKA (anisotropy), SS
        "CONSTANT 2\nCONSTANT 0.5\nCONSTANT 10\nCONSTANT 1E-5\n"
        // layer 3: HK, VKA, SS, SY, WETDRY
        "CONSTANT 3\nCONSTANT 3\nCONSTANT 1E-5\nCONSTANT 0.1\nCONSTANT -0.5\n");
    const Gwf1Lpf1& l = m.lpf();
    EXPECT_EQ(l.LAYTYP[1], 1);
    EXPECT_EQ(l.LAYTYP[2], 0);
    EXPECT_EQ(l.LAYTYP[3], 2);
    EXPECT_EQ(l.CHANI[1], 1.5f);
    EXPECT_EQ(l.CHANI[2], -1.0f);
    EXPECT_EQ(l.LAYWET[3], 1);
    EXPECT_EQ(m.sim.LAYHDEP[1], 1);
    EXPECT_EQ(m.sim.LAYHDEP[2], 0);
    EXPECT_EQ(l.WETINTERVAL, 2);
    EXPECT_EQ(l.LPFNPAR, 0);
    EXPECT_EQ(m.sim.TYPEREW[slot::LPF], 0);

    const std::string out = m.listing();
    EXPECT_TRUE(contains(out, "\n No named parameters\n"));
    EXPECT_TRUE(contains(out, "\n    2             0             1     0.000E+00             1             0\n"));
    EXPECT_TRUE(contains(out, "\n    1   CONVERTIBLE      HARMONIC     1.500E+00    VERTICAL K  NON-WETTABLE\n"));
    EXPECT_TRUE(contains(out, "\n    2      CONFINED   LOGARITHMIC      VARIABLE    ANISOTROPY  NON-WETTABLE\n"));
    EXPECT_TRUE(contains(out, "\n    3   CONVERTIBLE     LOG-ARITH     1.000E+00    VERTICAL K      WETTABLE\n"));
    // VKA 6 + STOPRIM 6 + STOSEC 2 planes of 2 + HANI 2 + WETDRY 2 + HK 6.
    EXPECT_TRUE(contains(out, "\n         26 ELEMENTS IN X ARRAY ARE USED BY LPF\n"));
    EXPECT_TRUE(contains(out, "\n         18 ELEMENTS IN IX ARRAY ARE USED BY LPF\n"));
    EXPECT_TRUE(contains(out, "\n WETTING CAPABILITY IS ACTIVE IN   1 LAYERS\n"));
    // Storage read directly is held as capacity: Ss * thickness 1 * area 1.
    EXPECT_FLOAT_EQ(m.stoprim(1, 1, 1), 1e-5f);
    EXPECT_FLOAT_EQ(m.stosec(1, 1, 2), 0.1f);
    EXPECT_FLOAT_EQ(m.hani(2, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(m.wetdry(1, 1, 1), -0.5f);
}

TEST(LpfInput, SteadyModelsReadNoStorageAndReserveNone) {
    // A convertible layer in an all-steady simulation: no SS or SY input, and
    // no wetting line when no layer is wettable; WETINTERVAL 0 is raised to 1
    // in the wettable case.
    Model m(1, 1, 1);
    m.read_input("0 0 0\n1\n0\n1\n0\n0\nCONSTANT 1\nCONSTANT 1\n");
    EXPECT_TRUE(contains(m.listing(), "\n          2 ELEMENTS IN X ARRAY ARE USED BY LPF\n"));
    EXPECT_TRUE(contains(m.listing(), "\n WETTING CAPABILITY IS NOT ACTIVE IN ANY LAYER\n"));

    Model w(1, 1, 1);
    w.read_input("0 0 0\n1\n0\n1\n0\n1\n1.0 0 1\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n");
    EXPECT_EQ(w.lpf().WETINTERVAL, 1);
    EXPECT_TRUE(contains(w.listing(), "\n  WETTING ITERATION INTERVAL=           1\n"));
}

namespace {

// A 6 x 2 confined layer between constant heads 10 (column 1) and 0
// (column 6), with HK from three zones and a multiplier that grows along the
// row: HK = 2*m in zone 1, 5 in zone 2 and 5*m in zone 3.
const int kZone[12] = {1, 1, 2, 2, 3, 3, 1, 2, 2, 3, 3, 3};
float multiplier(int c) { return 1.0f + 0.37f * static_cast<float>(c % 6); }

void zoned_model(Model& m) {
    m.sim.MULTCOUNT = m.sim.ZONECOUNT = 1;
    m.sim.MULTNAME[1] = "Grow";
    m.sim.ZONENAME[1] = "zones";
    for (int c = 0; c < 12; ++c) {
        m.sim.MULTARR()[c] = multiplier(c);
        m.sim.ZONEARR()[c] = kZone[c];
    }
}

void solve_strip(Model& m) {
    for (int I = 1; I <= 2; ++I) {
        m.IBOUND(1, I, 1) = m.IBOUND(6, I, 1) = -1;
        m.head(1, I, 1) = 10.0;
    }
    m.substitute();
    lpftest::iterate(m.sim);
}

}  // namespace

TEST(LpfInput, ParametersOverZonesAndMultipliersGiveTheHeadsOfTheArrayGivenDirectly) {
    Model byparam(6, 2, 1);
    zoned_model(byparam);
    byparam.read_input(
        "0 -999 2\n0\n0\n1\n0\n0\n"
        "K_low HK 2.0 1\n"
        "1 GROW ZONES 1\n"
        "K_high hk 5.0 2\n"
        "1 NONE zones 2\n"
        "1 grow ZONES 3\n"
        "0\n"
        "CONSTANT 1\n");
    solve_strip(byparam);

    // The same conductivities typed in: value x multiplier in single precision.
    std::string values;
    for (int c = 0; c < 12; ++c) {
        const float hk = kZone[c] == 1 ? 2.0f * multiplier(c) : kZone[c] == 2 ? 5.0f : 5.0f * multiplier(c);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g%s", static_cast<double>(hk), c % 6 == 5 ? "\n" : " ");
        values += buf;
    }
    Model direct(6, 2, 1);
    direct.read_input("0 -999 0\n0\n0\n1\n0\n0\nINTERNAL 1.0 (FREE) 0\n" + values + "CONSTANT 1\n");
    solve_strip(direct);

    for (int c = 0; c < 12; ++c) {
        ASSERT_EQ(byparam.sim.X.ptr(byparam.lpf().HK)[c], direct.sim.X.ptr(direct.lpf().HK)[c]) << c;
        EXPECT_EQ(byparam.sim.HNEW()[c], direct.sim.HNEW()[c]) << c;
    }
    EXPECT_GT(byparam.sim.HNEW()[2], 0.0);
    EXPECT_LT(byparam.sim.HNEW()[2], 10.0);
    const std::string out = byparam.listing();
    EXPECT_TRUE(
        contains(out, "\n    HYD. COND. ALONG ROWS FOR LAYER   1 WILL BE DEFINED BY PARAMETERS\n (PRINT FLAG=   0)\n"));
    EXPECT_TRUE(
        contains(out, "   HYD. COND. ALONG ROWS is defined by the following parameters:\n K_low     \n K_high    \n"));
    EXPECT_EQ(byparam.sim.par.PARSTATE[1], -1);
    EXPECT_EQ(byparam.sim.par.PARSTATE[2], -1);
}

TEST(LpfInput, ASecondPassRebuildsTheArraysFromNewValuesWithoutCheckingCoverageAgain) {
    Model m(6, 2, 1);
    zoned_model(m);
    m.read_input(
        "0 -999 1\n0\n0\n1\n0\n0\n"
        "K HK 2.0 1\n"
        "1 NONE ZONES 1 2\n"
        "0\nCONSTANT 1\n");
    // Zone 3 has no parameter: inactive there, the coverage test passes.
    for (int c = 0; c < 12; ++c)
        if (kZone[c] == 3) m.sim.IBOUND()[c] = 0;
    m.substitute(1);
    EXPECT_EQ(m.hk(1, 1, 1), 2.0f);
    // A later pass with a new value: rebuilt, and the coverage test is not
    // repeated even though zone 3 cells are active now.
    m.sim.par.PARVALUE[1] = 3.0f;
    for (int c = 0; c < 12; ++c) m.sim.IBOUND()[c] = 1;
    m.substitute(2);
    EXPECT_EQ(m.hk(1, 1, 1), 3.0f);
    EXPECT_EQ(m.hk(5, 1, 1), 0.0f);
}

TEST(LpfInput, VaniParametersAloneLeaveVkLayersUndefinedAndTheCoverageTestStops) {
    // Layer 1 has LAYVKA 0 but only a VANI parameter exists (on layer 2): the
    // VKA of layer 1 is expected from VK parameters, which do not exist.
    Model m(1, 1, 2);
    m.read_input(
        "0 -999 1\n0 0\n0 0\n1 1\n0 1\n0 0\n"
        "A VANI 10.0 1\n"
        "2 NONE ALL\n"
        "CONSTANT 1\n0\n"
        "CONSTANT 1\n0\n");
    try {
        m.substitute();
        ADD_FAILURE() << "no stop";
    } catch (const StopRun&) {
    }
    const std::string out = m.listing();
    EXPECT_TRUE(contains(out, "ROW:     1, COLUMN:     1 IN LAYER   1 NOT DEFINED FOR PARAMETER TYPE VK  "));
    EXPECT_TRUE(contains(out, "PARAMETER DEFINITIONS INCOMPLETE -- STOP EXECUTION (UPARARRCK)"));
}

TEST(LpfPreparation, CellsThatNothingConnectsAreEliminated) {
    // Column 1: HK 0 and VKA 5 with no bed: eliminated. Column 2: HK 0 with a
    // bed of nonzero VKCB below: stays. Column 3: an inactive cell of a
    // wettable layer with WETDRY set and HK 0: eliminated, never rewets.
    Model m(3, 1, 2, {1});
    m.lpf().LAYTYP[1] = 1;
    m.lpf().LAYWET[1] = 1;
    m.allocate();
    m.bed_vkcb(1, 0.0f);
    m.sim.X.ptr(m.lpf().VKCB)[1] = 0.1f;
    for (int J = 1; J <= 3; ++J) {
        m.hk(J, 1, 1) = 0.0f;
        m.vka(J, 1, 1) = 5.0f;
    }
    m.IBOUND(3, 1, 1) = 0;
    m.wetdry(3, 1, 1) = 1.0f;
    m.prepare();
    EXPECT_EQ(m.IBOUND(1, 1, 1), 0);
    EXPECT_EQ(m.head(1, 1, 1), static_cast<double>(888.88f));
    EXPECT_EQ(m.IBOUND(2, 1, 1), 1);
    EXPECT_EQ(m.wetdry(3, 1, 1), 0.0f);
    const std::string out = m.listing();
    EXPECT_TRUE(contains(out,
                         " NODE (LAYER,ROW,COL)   1     1     1 ELIMINATED BECAUSE ALL HYDRAULIC\n"
                         " CONDUCTIVITIES TO NODE ARE 0\n"));
    EXPECT_TRUE(contains(out, " NODE (LAYER,ROW,COL)   1     1     3 ELIMINATED"));
    EXPECT_FALSE(contains(out, " NODE (LAYER,ROW,COL)   1     1     2 ELIMINATED"));
}

TEST(LpfPreparation, ConfinedCellOfZeroThicknessDriesWithHeadZeroInIterationZero) {
    Model m(2, 1, 1);
    m.allocate();
    m.all_heads(5.0);
    m.bot(2, 1, 1) = 0.0f;  // top equals bottom
    m.prepare();
    EXPECT_EQ(m.IBOUND(2, 1, 1), 0);
    EXPECT_EQ(m.head(2, 1, 1), 0.0);
    EXPECT_TRUE(contains(m.listing(),
                         " CELL CONVERSIONS FOR ITER.=  0  LAYER=  1  STEP=  0  PERIOD=   0   (ROW,COL)\n"
                         "    DRY(  1,  2)   \n"));
}

TEST(LpfPreparation, ZeroAnisotropyOnOneSideOfAFaceClosesItWithoutStopping) {
    Model m(1, 3, 1);
    m.lpf().CHANI[1] = -1.0f;
    m.allocate();
    m.hani(1, 1, 1) = 2.0f;
    m.hani(1, 2, 1) = 0.0f;
    m.hani(1, 3, 1) = 2.0f;
    m.prepare();
    EXPECT_EQ(m.cc(1, 1, 1), 0.0f);
    EXPECT_EQ(m.cc(1, 2, 1), 0.0f);
}
