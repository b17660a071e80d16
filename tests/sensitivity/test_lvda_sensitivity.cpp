// Sensitivities under rotated horizontal anisotropy: the derivative face
// flows of a cell against the forward nine-point flows, and whole confined
// three-layer models against central differences of the forward model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

#include "sensitivity/difference_check.hpp"
#include "sensitivity/sen1huf2_vd.hpp"
#include "context/simulation.hpp"
#include "sensitivity/sensitivity_run.hpp"
#include "support/lcg.hpp"
#include "unitflow/gwf1huf2_vd.hpp"

using namespace stest;

namespace {

// A layer of 5 x 4 cells with tensors of every orientation, a constant-head
// cell in the first row and an inactive cell inside.
struct Layer {
    static constexpr int NC = 5, NR = 4, N = NC * NR;
    std::vector<std::int32_t> ibound = std::vector<std::int32_t>(N, 1);
    std::vector<float> tensor = std::vector<float>(3 * N, 0.0f);
    std::vector<double> heads = std::vector<double>(N), sens = std::vector<double>(N);

    explicit Layer(unsigned seed) {
        vtest::Lcg r(seed);
        ibound[1] = -1;          // (2,1)
        ibound[2 * NC + 3] = 0;  // (4,3)
        for (int n = 0; n < N; ++n) {
            heads[n] = 5.0 + 3.0 * r.uniform();
            sens[n] = r.uniform() - 0.5;
            if (ibound[n] == 0) continue;
            tensor[n] = static_cast<float>(1.0 + 2.0 * r.uniform());
            tensor[N + n] = static_cast<float>(r.uniform() - 0.5);
            tensor[2 * N + n] = static_cast<float>(1.0 + 2.0 * r.uniform());
        }
    }
};

struct Flows {
    double L, R, T, B;
};

Flows forward_flows(const Layer& l, const std::vector<float>& tensor, const std::vector<double>& h, int J, int I) {
    Flows f{};
    SGWF1HUF2VDF9(I, J, 1, tensor.data(), h.data(), l.ibound.data(), 1, Layer::NR, Layer::NC, f.L, f.R, f.T, f.B);
    return f;
}

Flows derivative_flows(const Layer& l, const std::vector<float>& perturbed, float delta, const std::vector<double>& s,
                       int J, int I, const char* type) {
    Flows f{};
    SSEN1HUF2VDF9(I, J, 1, l.tensor.data(), perturbed.data(), delta, l.heads.data(), s.data(), l.ibound.data(), 1,
                  Layer::NR, Layer::NC, f.L, f.R, f.T, f.B, type);
    return f;
}

TEST(NinePointDerivativeFlows, WithoutTensorDerivativesAreTheNinePointFlowsOfTheSensitivities) {
    // A type that does not change the tensor, whatever the perturbed array
    // holds, and a tensor-changing type whose perturbed tensor equals the
    // base one: every a' and dT is 0, and the derivative flows are the
    // forward face flows of HSENS, at every cell with nonzero IBOUND (first
    // row and column, next to the constant head and the inactive cell).
    const Layer l(11);
    std::vector<float> other = l.tensor;
    for (float& t : other) t *= 1.7f;
    struct Case {
        const char* type;
        const std::vector<float>* perturbed;
    } cases[] = {{"SS  ", &other}, {"VK  ", &other}, {"HK  ", &l.tensor}, {"LVDA", &l.tensor}};
    for (const Case& c : cases)
        for (int I = 1; I <= Layer::NR; ++I)
            for (int J = 1; J <= Layer::NC; ++J) {
                if (l.ibound[(I - 1) * Layer::NC + (J - 1)] == 0) continue;
                const Flows want = forward_flows(l, l.tensor, l.sens, J, I);
                const Flows got = derivative_flows(l, *c.perturbed, 0.1f, l.sens, J, I, c.type);
                const double scale =
                    std::max({std::fabs(want.L), std::fabs(want.R), std::fabs(want.T), std::fabs(want.B), 1e-300});
                EXPECT_NEAR(got.L, want.L, 1e-12 * scale) << c.type << " " << J << "," << I;
                EXPECT_NEAR(got.R, want.R, 1e-12 * scale) << c.type << " " << J << "," << I;
                EXPECT_NEAR(got.T, want.T, 1e-12 * scale) << c.type << " " << J << "," << I;
                EXPECT_NEAR(got.B, want.B, 1e-12 * scale) << c.type << " " << J << "," << I;
            }
    // With HSENS zero a type that leaves the tensor has no derivative flow.
    const std::vector<double> zero(Layer::N, 0.0);
    const Flows none = derivative_flows(l, other, 0.1f, zero, 3, 2, "SS  ");
    EXPECT_EQ(none.L, 0.0);
    EXPECT_EQ(none.R, 0.0);
    EXPECT_EQ(none.T, 0.0);
    EXPECT_EQ(none.B, 0.0);
}

TEST(NinePointDerivativeFlows, WithZeroSensitivitiesAreTheDerivativeOfTheFlowsWithRespectToTheTensor) {
    // The perturbed tensor turns every principal direction and stretches it
    // a little; the product rule on the corner solutions differs from the
    // difference quotient of the forward flows by DELTA dT dg, which halves
    // with the step.
    const Layer l(5);
    vtest::Lcg r(3);
    std::vector<float> direction(l.tensor.size());
    for (std::size_t n = 0; n < direction.size(); ++n)
        direction[n] = l.tensor[n] != 0.0f ? static_cast<float>(r.uniform() - 0.5) : 0.0f;
    const std::vector<double> zero(Layer::N, 0.0);
    double previous = 0.0;
    for (float delta : {2e-3f, 1e-3f}) {
        std::vector<float> perturbed = l.tensor;
        for (std::size_t n = 0; n < perturbed.size(); ++n) perturbed[n] += delta * direction[n];
        double worst = 0.0, scale = 0.0;
        for (int I = 1; I <= Layer::NR; ++I)
            for (int J = 1; J <= Layer::NC; ++J) {
                if (l.ibound[(I - 1) * Layer::NC + (J - 1)] == 0) continue;
                const Flows base = forward_flows(l, l.tensor, l.heads, J, I);
                const Flows plus = forward_flows(l, perturbed, l.heads, J, I);
                const Flows d = derivative_flows(l, perturbed, delta, zero, J, I, "HANI");
                const double q[4][2] = {{d.L, (plus.L - base.L) / delta},
                                        {d.R, (plus.R - base.R) / delta},
                                        {d.T, (plus.T - base.T) / delta},
                                        {d.B, (plus.B - base.B) / delta}};
                for (const auto& v : q) {
                    worst = std::max(worst, std::fabs(v[0] - v[1]));
                    scale = std::max(scale, std::fabs(v[1]));
                }
            }
        ASSERT_GT(scale, 0.1);
        EXPECT_LT(worst, 5e-3 * scale) << delta;
        if (previous > 0.0) {
            EXPECT_GT(previous / worst, 1.6);
            EXPECT_LT(previous / worst, 2.4);
        }
        previous = worst;
    }
}

TEST(NinePointDerivativeFlows, ConductanceDerivativeOfTwoEmptyComponentsIsZero) {
    // Two components summing to no more than 1e-24 give 0, not a division by 0.
    const int N = 2;
    std::vector<float> base(3 * N, 0.0f), perturbed(3 * N, 0.0f);
    perturbed[0] = perturbed[1] = 1.0f;
    float DC = 1.0f;
    SSEN1HUF2VDDC(1, 1, 1, 1, 2, 1, base.data(), perturbed.data(), 0.1f, DC, 2, 1, 1);
    EXPECT_EQ(DC, 0.0f);
    // One cell's component doubling: C = 2 T1 T2/(T1+T2), dC/dT1 = 2 T2^2/(T1+T2)^2.
    base = {1.0f, 3.0f, 0, 0, 0, 0};
    perturbed = {1.5f, 3.0f, 0, 0, 0, 0};
    SSEN1HUF2VDDC(1, 1, 1, 1, 2, 1, base.data(), perturbed.data(), 0.5f, DC, 2, 1, 1);
    EXPECT_NEAR(DC, 2.0 * 9.0 / 16.0, 1e-6);
}

// --- whole models -------------------------------------------------------------------

std::string pcg_input(const char* hclose) { return std::string("200 60 1\n") + hclose + " 1.0E-6 1.0 2 0 0 1.0\n"; }

// Three confined layers of 7 x 5 cells (DELR 100, DELC 80), each filled by
// one hydrogeologic unit, so that an "HK  " parameter scales every tensor of
// its layer by one factor: the corner solutions do not change and the
// tensor is linear in the value. U1 and U3 take their vertical
// conductivity from "VK  ", U2 from HK over a "VANI" parameter. Every unit
// has a horizontal anisotropy of 0.4 turned by the angles of ANGLES (an
// LVDA file). Specified heads stand in the first and last columns of the
// top layer; a well in the bottom layer and recharge drive the flow.
Model lvda_model(const std::string& angles, bool transient, const std::string& mult = "") {
    Model m;
    m.set("DIS", std::string("3 5 7 1 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 80.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
                             "CONSTANT -10.0\nCONSTANT -20.0\n") +
                     (transient ? "10.0 3 1.0 TR\n" : "1.0 1 1.0 SS\n"));
    m.set("BAS6", "FREE\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 6.0\nCONSTANT 6.0\nCONSTANT 6.0\n");
    m.set("HUF2", std::string("0 -1.0E30 3 ") + (transient ? "6" : "5") +
                      " 0 0\n0 0 0\n0 0 0\n"
                      "U1\nCONSTANT 10.0\nCONSTANT 10.0\nU2\nCONSTANT 0.0\nCONSTANT 10.0\n"
                      "U3\nCONSTANT -10.0\nCONSTANT 10.0\n"
                      "U1 0.4 0\nU2 0.4 1.0\nU3 0.4 0\n"
                      "HK_1 HK 5.0 1\nU1 NONE ALL\nHK_2 HK 2.0 1\nU2 NONE ALL\nHK_3 HK 1.0 1\nU3 NONE ALL\n"
                      "VK_A VK 0.5 2\nU1 NONE ALL\nU3 NONE ALL\nVANI_2 VANI 3.0 1\nU2 NONE ALL\n" +
                      (transient ? "SS_A SS 1.0E-4 3\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\n" : ""));
    m.set("LVDA", angles);
    if (!mult.empty()) m.set("MULT", mult);
    std::string chd = "10\n10\n";
    for (int i = 1; i <= 5; ++i)
        chd += "1 " + std::to_string(i) + " 1 8.0 8.0\n1 " + std::to_string(i) + " 7 4.0 4.0\n";
    m.set("CHD", chd);
    m.set("WEL", "1 0\n1\n3 3 4 -300.0\n");
    m.set("RCH", "1 0\n1\nCONSTANT 0.001\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg_input("1.0E-9"));
    m.params = {{"HK_1", 5.0f}, {"HK_2", 2.0f}, {"HK_3", 1.0f}, {"VK_A", 0.5f}, {"VANI_2", 3.0f}};
    if (transient) m.params.push_back({"SS_A", 1e-4f, 0});
    return m;
}

std::string uniform_angle(double degrees) {
    return "1\nANG LVDA " + number(degrees) + " 3\n1 NONE ALL\n2 NONE ALL\n3 NONE ALL\n";
}

// Angles from 10 to 80 degrees across the grid, through a multiplier array.
std::string varying_angles() { return "1\nANG LVDA 1.0 3\n1 MA ALL\n2 MA ALL\n3 MA ALL\n"; }
std::string angle_multipliers() {
    std::vector<double> a;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 7; ++j) a.push_back(10.0 + 10.0 * j + 3.0 * i);
    return "1\nMA\n" + array_text(a, 7);
}

// The forward heads under rotated anisotropy carry about 1e-6 m of
// rounding: the nine-point correction enters the single-precision
// right-hand side in every outer iteration. The differences take steps of
// 1e-2 relative (the truncation error of the central difference is then
// near 2e-5 relative), and the comparison allows 2e-6 m of the head
// difference on top of 1e-4 relative.
constexpr double kStep = 1e-2, kNoise = 2e-6;

TEST(LvdaSensitivityDifferences, ScalingConductivitiesMatchDifferencesAtEveryAngle) {
    // Steady, at 30 and 45 degrees and with angles varying by cell.
    struct Case {
        const char* name;
        Model model;
    } cases[] = {{"30 degrees", lvda_model(uniform_angle(30.0), false)},
                 {"45 degrees", lvda_model(uniform_angle(45.0), false)},
                 {"angles by cell", lvda_model(varying_angles(), false, angle_multipliers())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_sensitivities_match(c.model, 1e-4, kNoise, kStep);
    }
}

TEST(LvdaSensitivityDifferences, TransientStepsCarryTheStorageOfThePreviousStep) {
    // Three transient steps: from the second on the sensitivities depend on
    // the storage of the previous step's sensitivities. The specific-storage
    // parameter is listed but not solved.
    const RunOutput r =
        expect_sensitivities_match(lvda_model(varying_angles(), true, angle_multipliers()), 1e-4, kNoise, kStep);
    EXPECT_EQ(r.heads.size(), 3u);
}

// The model with its well and its recharge defined by parameters ("Q   "
// and "RCH "), general heads in the last column of the bottom layer by a
// "GHB " parameter and the specified heads of the first column by a
// "CHD " parameter; only these four are solved. None of them changes a
// tensor, but the heads they drive solve the nine-point system, so their
// sensitivities must too.
Model stress_parameter_model(const std::string& angles, bool transient, const std::string& mult = "") {
    Model m = lvda_model(angles, transient, mult);
    std::string chd = "PARAMETER 1 5\n10\nCH_W CHD 8.0 5\n";
    for (int i = 1; i <= 5; ++i) chd += "1 " + std::to_string(i) + " 1 1.0 1.0\n";
    chd += "5 1\n";
    for (int i = 1; i <= 5; ++i) chd += "1 " + std::to_string(i) + " 7 4.0 4.0\n";
    m.set("CHD", chd + "CH_W\n");
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -300.0 1\n3 3 4 1.0\n0 1\nQ_W\n");
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_A RCH 0.001 1\nNONE ALL\n1\nRCH_A\n");
    m.set("GHB", "PARAMETER 1 3\n3 0\nG_E GHB 2.0 3\n3 1 7 3.0 1.0\n3 3 7 3.0 0.5\n3 5 7 3.0 1.0\n0 1\nG_E\n");
    for (SenParameter& p : m.params) p.isens = 0;
    m.params.push_back({"Q_W", -300.0f});
    m.params.push_back({"RCH_A", 0.001f});
    m.params.push_back({"G_E", 2.0f});
    m.params.push_back({"CH_W", 8.0f});
    return m;
}

TEST(LvdaSensitivityDifferences, StressParametersSolveTheNinePointSystem) {
    // Against central differences of steps 1e-2 relative, within 1e-4
    // relative plus 2e-6 m, steady and over three transient steps. With the
    // five-point operator alone the well, the recharge and the specified
    // heads miss at nearly every cell, by up to 59, 44 and 53 percent of the
    // solved value, the general heads at a few cells by up to 46 percent.
    struct Case {
        const char* name;
        Model model;
    } cases[] = {{"30 degrees", stress_parameter_model(uniform_angle(30.0), false)},
                 {"angles by cell", stress_parameter_model(varying_angles(), false, angle_multipliers())},
                 {"angles by cell, transient", stress_parameter_model(varying_angles(), true, angle_multipliers())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_sensitivities_match(c.model, 1e-4, kNoise, kStep);
    }
}

// The program's services with the relative step of the perturbation set
// by the test, checking after every call that the parameter value is
// bit-identical to its value before and that CR and CC are those of the
// flow solution.
class StepServices : public WatchingServices {
public:
    using WatchingServices::WatchingServices;
    static inline float step = 0.1f;
    static inline int calls = 0, changed_values = 0, changed_conductances = 0;
    static inline float last_step = 0.0f;  // the absolute step of the last call

    void SEN1HUF2VDFM(Simulation& s) override {
        const int IP = s.drv.SENPIDX;
        const float before = s.par.PARVALUE[IP];
        const std::vector<float> cr(s.CR(), s.CR() + s.NUMCELL), cc(s.CC(), s.CC() + s.NUMCELL);
        vld::SEN1HUF2VDFM(s, step);
        ++calls;
        last_step = s.huf.vdtensorp_step;
        if (std::memcmp(&before, &s.par.PARVALUE[IP], sizeof before) != 0) ++changed_values;
        if (!std::equal(cr.begin(), cr.end(), s.CR()) || !std::equal(cc.begin(), cc.end(), s.CC()))
            ++changed_conductances;
    }
};

// The model with parameters that change the corner solutions: an "HK  "
// parameter on U1 in a zone of the middle columns, an "HANI" parameter on
// U2 and the angle itself.
Model zoned_model() {
    Model m = lvda_model(uniform_angle(30.0), false);
    std::string huf = m.files[2].second;
    const std::string last = "VANI_2 VANI 3.0 1\nU2 NONE ALL\n";
    huf.replace(huf.find(last), last.size(), last + "HK_Z HK 3.0 1\nU1 NONE ZA 2\nHANI_2 HANI 0.6 1\nU2 NONE ALL\n");
    huf.replace(huf.find("3 5 0 0"), 7, "3 7 0 0");
    m.set("HUF2", huf);
    std::vector<double> z;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 7; ++j) z.push_back(j >= 3 && j <= 5 && i >= 2 ? 2 : 1);
    m.set("ZONE", "1\nZA\n" + array_text(z, 7, true));
    m.params = {{"HK_Z", 3.0f}, {"HANI_2", 0.6f}, {"ANG", 30.0f}};
    return m;
}

TEST(LvdaSensitivityDifferences, CornerChangingParametersCarryTheErrorOfTheForwardStep) {
    // The corner weights are not linear in the tensors, so their derivative
    // from the step of 0.1 B is off by a few percent (root mean square over
    // the cells, against central differences of steps 1e-3 relative, 0.03
    // degree for the angle; smaller steps drown in the rounding of the
    // forward heads), and the miss halves with the step. Every call leaves
    // the parameter value and the conductances of the flow solution as they
    // were.
    const Model m = zoned_model();
    double miss[2][3] = {};
    for (int run = 0; run < 2; ++run) {
        StepServices::step = run == 0 ? 0.1f : 0.05f;
        StepServices::calls = StepServices::changed_values = StepServices::changed_conductances = 0;
        vtest::Sandbox box;
        const RunOutput solved = m.sensitivities<StepServices>(box);
        ASSERT_EQ(solved.status, 0) << solved.stop_message << solved.listing;
        EXPECT_GT(StepServices::calls, 0);
        EXPECT_EQ(StepServices::changed_values, 0);
        EXPECT_EQ(StepServices::changed_conductances, 0);
        for (double e : sensitivity_discrepancies(solved.listing)) EXPECT_LE(std::fabs(e), 0.01);
        for (std::size_t p = 0; p < 3; ++p) {
            const Comparison c = compare_with_differences(m, box, solved, p, p, 1.0, 0.0, 1e-3);
            EXPECT_GT(c.compared, 0);
            miss[run][p] = c.relative_rms();
        }
    }
    StepServices::step = 0.1f;
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(m.params[p].name);
        EXPECT_LT(miss[0][p], 0.1);
        EXPECT_GT(miss[1][p] / miss[0][p], 0.4);
        EXPECT_LT(miss[1][p] / miss[0][p], 0.6);
    }
}

TEST(LvdaSensitivityRuns, StepOfAParameterValueOfZero) {
    // The absolute step is 0.1 B; an angle of 0 takes 15 degrees and an
    // "HK  " value of 0 the step 0.1 (not a division by 0): the
    // sensitivities stay finite, and the zoned HK of 0 still has some.
    struct Case {
        const char* name;
        std::size_t p;
        float value, step;
    } cases[] = {{"HK 3", 0, 3.0f, 0.3f}, {"HK 0", 0, 0.0f, 0.1f}, {"angle 0", 2, 0.0f, 15.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = zoned_model();
        m.params[c.p].value = c.value;
        for (SenParameter& p : m.params) p.isens = &p == &m.params[c.p] ? 1 : 0;
        vtest::Sandbox box;
        const RunOutput r = m.sensitivities<StepServices>(box);
        ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
        EXPECT_FLOAT_EQ(StepServices::last_step, c.step);
        ASSERT_EQ(r.sens.size(), 1u);
        double largest = 0.0;
        for (double v : r.sens[0][0]) {
            ASSERT_TRUE(std::isfinite(v));
            largest = std::max(largest, std::fabs(v));
        }
        if (c.p == 0) {
            EXPECT_GT(largest, 1e-3);
        }
    }
}

TEST(LvdaSensitivityRuns, StorageAndDecayParametersAreNamedAsHavingNoTerms) {
    Model m = lvda_model(uniform_angle(30.0), true);
    m.params.back().isens = 1;  // SS_A
    vtest::Sandbox box;
    const RunOutput r = m.sensitivities(box);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    EXPECT_NE(
        r.listing.find(" *** WARNING: PARAMETER \"SS_A      \" OF TYPE \"SS  \" HAS NO SENSITIVITY TERMS UNDER THE "
                       "LVDA CAPABILITY:\n ITS SENSITIVITIES ARE ZERO AND ARE NOT RESULTS"),
        std::string::npos)
        << r.listing;
    EXPECT_EQ(r.listing.find("WARNING: PARAMETER \"HK_1"), std::string::npos);
}

}  // namespace
