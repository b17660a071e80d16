// The regression statistics of whole estimation runs: a steady confined
// aquifer whose heads are linear in the estimated recharge rates and well
// rate, observed with noise added here. The estimates, error variance,
// covariance, correlations and confidence limits the run writes must equal
// the weighted least-squares formulas evaluated here from the sensitivities
// of separate forward runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "estimation/estimation_model.hpp"
#include "estimation/matrix_inverse.hpp"
#include "support/lcg.hpp"

using namespace etest;

namespace {

constexpr int ND = 15, NPE = 3;
constexpr double HEAD_SD = 0.3;  // standard deviation of the observation errors, m

// Relative tolerances. Estimates and correlations: 1e-5. What carries the
// error variance: 5e-5, since the run forms its residuals from simulated
// equivalents in single precision (about 2e-6 m on heads of 25 m against
// residuals of 0.3 m, doubled in the squares). The listing prints the sum
// of squares and the likelihood lines with five digits: 1e-4 there.
constexpr double ESTIMATE_TOL = 1e-5, VARIANCE_TOL = 5e-5, PRINTED_TOL = 1e-4;

// The estimated parameters (the edge conductance stays at its value).
const std::vector<Parameter> kLinear = {{"RCH_W", 0.001, 0}, {"RCH_E", 0.0005, 0}, {"Q_WELL", -100.0, 0}};
// Large steps: the model is linear, and the head changes must be large
// against the seven digits "._os" prints.
const double kStep[NPE] = {0.05, 0.05, -10000.0};

std::vector<double> numbers_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    std::string w;
    while (in >> w) {
        try {
            v.push_back(std::stod(w));
        } catch (...) {
        }
    }
    return v;
}

// The SEN file with the three rates at RATES estimated (ISENALL ISENALL)
// and the edge conductance at EDGE, estimated as its logarithm only when
// EDGE_ESTIMATED.
void write_linear_sen(const Sandbox& box, const std::vector<double>& rates, int isenall, double edge = 2.0,
                      bool edge_estimated = false) {
    std::string t = "4 " + std::to_string(isenall) + " 0 4\n0 0 0 0\n";
    for (int i = 0; i < NPE; ++i)
        t += std::string(kLinear[i].name) + " 1 0 " + number(rates[i]) + " " +
             (rates[i] < 0.0 ? "-1000.0 0.0" : "1.0E-6 1.0E4") + " 0.0001\n";
    t += std::string("C_EDGE ") + (edge_estimated ? "1" : "0") + " 1 " + number(edge) + " 1.0E-6 1.0E4 1.0\n";
    box.write("m.sen", t);
}

void write_noisy_hob(const Sandbox& box, const std::vector<double>& observed, double sd = HEAD_SD) {
    std::string t = "15 0 0\n1.0 1.0\n";
    for (int k = 0; k < ND; ++k) {
        const std::string r = std::to_string(kObserved[k][0]), c = std::to_string(kObserved[k][1]);
        t += std::string("H") + r + "_" + c + " 1 " + r + " " + c + " 1 1.0 0.0 0.0 " + number(observed[k]) + " " +
             number(sd) + " 1 1\n";
    }
    box.write("m.hob", t);
}

// The simulated heads of a forward run at RATES and EDGE, from "._os".
std::vector<double> forward_heads(const Sandbox& box, const std::vector<double>& rates, double edge = 2.0) {
    write_aquifer(box);
    write_noisy_hob(box, std::vector<double>(ND, 0.0));
    write_linear_sen(box, rates, -1, edge);
    write_nam(box, false);
    const vtest::RunResult r = box.run({"m.nam"});
    EXPECT_EQ(r.status, 0) << r.screen;
    std::vector<double> h;
    for (const std::string& l : box.lines("mobs._os")) h.push_back(numbers_of(l).at(0));
    EXPECT_EQ(h.size(), static_cast<std::size_t>(ND));
    return h;
}

// Uniform noise with standard deviation SD.
std::vector<double> noise_of(std::uint32_t seed, double sd = HEAD_SD) {
    vtest::Lcg g(seed);
    std::vector<double> n(ND);
    for (double& v : n) v = sd * 3.4641016 * (g.uniform() - 0.5);
    return n;
}

// The value after LABEL on the first line of TEXT that holds it.
double value_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    if (at == std::string::npos) return 0.0;
    return std::stod(text.substr(at + label.size(), 20));
}

}  // namespace

// Without prior information; with a prior equation on RCH_W (standard
// deviation 0.0002 about 0.0012), which adds a weighted residual, a degree
// of freedom and a weight to the likelihood; and with correlated prior
// information on RCH_E and Q_WELL besides (covariance matrix C), which adds
// two residuals weighted by C^-1, two degrees of freedom to the error
// variance (not to t) and ln det C to the likelihood.
TEST(StatisticsRuns, LinearModelWithNoiseMatchesTheLeastSquaresFormulas) {
    struct Case {
        const char* name;
        bool prior, correlated;
    };
    for (const Case& c : {Case{"no prior information", false, false}, Case{"prior equation", true, false},
                          Case{"prior equation and correlated prior", true, true}}) {
        SCOPED_TRACE(c.name);
        const bool prior = c.prior;
        Sandbox box;
        std::vector<double> truth;
        for (const Parameter& p : kLinear) truth.push_back(p.value);

        // Sensitivities by separate forward runs: the heads are linear in the
        // three rates, so one step each is exact up to the printed digits.
        const std::vector<double> h0 = forward_heads(box, truth);
        std::vector<double> X(ND * NPE);  // observation fastest: X[k + i ND]
        for (int i = 0; i < NPE; ++i) {
            std::vector<double> b = truth;
            b[i] += kStep[i];
            const std::vector<double> h = forward_heads(box, b);
            for (int k = 0; k < ND; ++k) X[k + i * ND] = (h[k] - h0[k]) / kStep[i];
        }

        // Observed heads with noise; the least-squares estimate, error variance
        // and covariance worked out here.
        const std::vector<double> noise = noise_of(43);
        std::vector<double> y(ND);
        for (int k = 0; k < ND; ++k) y[k] = h0[k] + noise[k];
        const double w = 1.0 / (HEAD_SD * HEAD_SD);
        std::vector<double> XtWX(NPE * NPE, 0.0), XtWn(NPE, 0.0);
        for (int i = 0; i < NPE; ++i) {
            for (int k = 0; k < ND; ++k) XtWn[i] += X[k + i * ND] * w * noise[k];
            for (int j = 0; j < NPE; ++j)
                for (int k = 0; k < ND; ++k) XtWX[i + j * NPE] += X[k + i * ND] * w * X[k + j * ND];
        }
        // The prior equation RCH_W = PRIOR_VALUE with weight WP.
        const double prior_value = 0.0012, wp = prior ? 1.0 / (0.0002 * 0.0002) : 0.0;
        XtWX[0] += wp;
        XtWn[0] += wp * (prior_value - truth[0]);
        const int MPR = prior ? 1 : 0;
        // The correlated prior: RCH_E 0.0006 (sd 1e-4) and Q_WELL -95 (sd 5),
        // correlation 0.3.
        const int IPR = c.correlated ? 2 : 0;
        const double Cp[4] = {1.0e-8, 1.5e-4, 1.5e-4, 25.0};
        const double pv[2] = {0.0006, -95.0};
        const double detC = Cp[0] * Cp[3] - Cp[1] * Cp[2];
        const double Wp[4] = {Cp[3] / detC, -Cp[1] / detC, -Cp[2] / detC, Cp[0] / detC};
        if (c.correlated)
            for (int a = 0; a < 2; ++a)
                for (int e = 0; e < 2; ++e) {
                    XtWX[(a + 1) + (e + 1) * NPE] += Wp[a + 2 * e];
                    XtWn[a + 1] += Wp[a + 2 * e] * (pv[e] - truth[e + 1]);
                }
        const std::vector<double> inv = inverse(XtWX, NPE);
        std::vector<double> b(NPE);
        for (int i = 0; i < NPE; ++i) {
            b[i] = truth[i];
            for (int j = 0; j < NPE; ++j) b[i] += inv[i + j * NPE] * XtWn[j];
        }
        double sswr = 0.0;
        for (int k = 0; k < ND; ++k) {
            double e = noise[k];
            for (int i = 0; i < NPE; ++i) e -= X[k + i * ND] * (b[i] - truth[i]);
            sswr += w * e * e;
        }
        double sswr_prior = wp * (prior_value - b[0]) * (prior_value - b[0]);
        if (c.correlated)
            for (int a = 0; a < 2; ++a)
                for (int e = 0; e < 2; ++e) sswr_prior += (pv[a] - b[a + 1]) * Wp[a + 2 * e] * (pv[e] - b[e + 1]);
        const double errvar = (sswr + sswr_prior) / (ND + MPR + IPR - NPE);
        const double t = prior ? 2.160 : 2.179;  // 13 or 12 degrees of freedom

        // The estimation from values off the true ones; the eigen-analysis too.
        write_aquifer(box);
        write_noisy_hob(box, y);
        write_linear_sen(box, {0.002, 0.00025, -50.0}, 0);
        box.write("m.obs", "mobs 0 ALLFILES\n");
        box.write("m.pes", std::string("20 0.5 0.00001 0.0\n0 -1 1 0 0 0.0 0.001 1.5 0\n5 0 1\n0.08 0.0 0\n") +
                               (c.correlated ? "0 2 1\nRCH_E 0.0006 6\nQ_WELL -95.0 7\n0\n1.0E-8 1.5E-4\n1.5E-4 25.0\n"
                                : prior      ? "0 0 1\n"
                                             : "0 0 0\n") +
                               (prior ? "PRW 0.0012 = RCH_W STAT 0.0002 1 5\n" : ""));
        write_nam(box, true);
        const vtest::RunResult r = box.run({"m.nam"});
        const std::string lst = box.read("m.lst");
        ASSERT_EQ(r.status, 0) << r.screen << tail_of(lst);
        ASSERT_NE(lst.find(" *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***"),
                  std::string::npos);

        // The sum of squares and the error variance (printed with five digits;
        // the standard error in "._ss" with seven).
        EXPECT_NEAR(value_after(lst, "  LEAST-SQUARES OBJ FUNC (DEP.VAR. ONLY)- = "), sswr, PRINTED_TOL * sswr);
        EXPECT_NEAR(value_after(lst, "  LEAST-SQUARES OBJ FUNC (W/PARAMETERS)-- = "), sswr + sswr_prior,
                    PRINTED_TOL * (sswr + sswr_prior));
        EXPECT_NEAR(value_after(lst, "  CALCULATED ERROR VARIANCE-------------- = "), errvar, PRINTED_TOL * errvar);
        EXPECT_NEAR(value_after(lst, "  STANDARD ERROR OF THE REGRESSION------- = "), std::sqrt(errvar),
                    PRINTED_TOL * std::sqrt(errvar));
        // The seven lines stand together after two blank lines, the
        // iteration count last.
        const std::size_t fit = lst.find("\n\n\n  LEAST-SQUARES OBJ FUNC (DEP.VAR. ONLY)- = ");
        ASSERT_NE(fit, std::string::npos);
        std::istringstream seven(lst.substr(fit + 3));
        std::string line;
        std::vector<std::string> labels;
        for (int k = 0; k < 7 && std::getline(seven, line); ++k) labels.push_back(line.substr(0, 44));
        const std::vector<std::string> expected_labels = {
            "  LEAST-SQUARES OBJ FUNC (DEP.VAR. ONLY)- = ", "  LEAST-SQUARES OBJ FUNC (W/PARAMETERS)-- = ",
            "  CALCULATED ERROR VARIANCE-------------- = ", "  STANDARD ERROR OF THE REGRESSION------- = ",
            "  CORRELATION COEFFICIENT---------------- = ", "       W/PARAMETERS---------------------- = ",
            "  ITERATIONS----------------------------- = "};
        EXPECT_EQ(labels, expected_labels);
        EXPECT_EQ(line.size(), 44u + 7u);
        const std::string ss = box.read("mobs._ss");
        EXPECT_NEAR(value_after(ss, " STANDARD ERROR OF THE REGRESSION: "), std::sqrt(errvar),
                    VARIANCE_TOL * std::sqrt(errvar));

        // "._mv": the covariance ERRVAR (X' W X)^-1.
        const std::vector<std::string> mv = box.lines("mobs._mv");
        ASSERT_EQ(mv.size(), static_cast<std::size_t>(NPE + 1));
        EXPECT_EQ(mv[0], "  RCH_W          RCH_E          Q_WELL    ");
        for (int i = 0; i < NPE; ++i) {
            const std::vector<double> row = numbers_of(mv[i + 1]);
            ASSERT_EQ(row.size(), static_cast<std::size_t>(NPE));
            for (int j = 0; j < NPE; ++j) {
                const double c = errvar * inv[i + j * NPE];
                const double scale = errvar * std::sqrt(inv[i * (NPE + 1)] * inv[j * (NPE + 1)]);
                EXPECT_NEAR(row[j], c, VARIANCE_TOL * scale) << i << "," << j;
            }
        }
        // "._mc": the correlations.
        const std::vector<std::string> mc = box.lines("mobs._mc");
        ASSERT_EQ(mc.size(), static_cast<std::size_t>(NPE + 1));
        for (int i = 0; i < NPE; ++i) {
            const std::vector<double> row = numbers_of(mc[i + 1]);
            ASSERT_EQ(row.size(), static_cast<std::size_t>(NPE));
            for (int j = 0; j < NPE; ++j)
                EXPECT_NEAR(row[j], inv[i + j * NPE] / std::sqrt(inv[i * (NPE + 1)] * inv[j * (NPE + 1)]),
                            ESTIMATE_TOL);
        }
        // "._pc": the estimates and their 95 % limits.
        const std::vector<std::string> pc = box.lines("mobs._pc");
        ASSERT_EQ(pc.size(), static_cast<std::size_t>(NPE));
        for (int i = 0; i < NPE; ++i) {
            const std::vector<double> f = numbers_of(pc[i]);
            ASSERT_EQ(f.size(), 6u);  // LN and five values
            const double sd = std::sqrt(errvar * inv[i * (NPE + 1)]);
            const double limit_tol = ESTIMATE_TOL * std::fabs(b[i]) + VARIANCE_TOL * t * sd;
            EXPECT_NEAR(f[1], b[i], ESTIMATE_TOL * std::fabs(b[i])) << kLinear[i].name;
            EXPECT_NEAR(f[4], b[i] - t * sd, limit_tol) << kLinear[i].name;
            EXPECT_NEAR(f[5], b[i] + t * sd, limit_tol) << kLinear[i].name;
        }

        // The likelihood lines: (N + P) ln 2 pi + SSWR - the logarithms of the
        // weights, and the two criteria.
        const double mlof = (ND + MPR + IPR) * std::log(2.0 * 3.14159265358979) + sswr + sswr_prior - ND * std::log(w) -
                            (prior ? std::log(wp) : 0.0) + (c.correlated ? std::log(detC) : 0.0);
        EXPECT_NEAR(value_after(lst, "  MAX LIKE OBJ FUNC = "), mlof, PRINTED_TOL * std::fabs(mlof));
        EXPECT_NEAR(value_after(lst, "  AIC STATISTIC---- = "), mlof + 2.0 * NPE, PRINTED_TOL * std::fabs(mlof));
        EXPECT_NEAR(value_after(lst, "  BIC STATISTIC---- = "), mlof + NPE * std::log(ND + MPR + IPR * 1.0),
                    PRINTED_TOL * std::fabs(mlof));

        // The eigen-analysis ran on the covariance, and the history file holds
        // the final estimates in its last column.
        EXPECT_NE(lst.find("\n EIGENVECTOR TEST\n"), std::string::npos);
        const std::vector<std::string> pa = box.lines("mobs._pa");
        ASSERT_FALSE(pa.empty());
        EXPECT_EQ(pa[0], " PARAMETER: RCH_W     ");
    }
}

// The edge conductance estimated as its logarithm makes the heads nonlinear
// in the parameters: the printed covariance must agree with s^2 (J' W J)^-1
// within 1 %, J formed here by central differences of forward runs at the
// estimates (in the logarithm for the conductance), and the physical limits
// of the conductance are 10 raised to its limits in regression space.
TEST(StatisticsRuns, LogTransformedConductanceCovarianceAgreesWithCentralDifferences) {
    Sandbox box;
    const std::vector<double> rates = {0.001, 0.0005, -100.0};
    const std::vector<double> h_true = forward_heads(box, rates, 2.0);
    // Errors small enough for the heads to hold the conductance.
    const double sd = 0.02;
    const std::vector<double> noise = noise_of(7, sd);
    std::vector<double> y(ND);
    for (int k = 0; k < ND; ++k) y[k] = h_true[k] + noise[k];

    write_aquifer(box);
    write_noisy_hob(box, y, sd);
    write_linear_sen(box, {0.002, 0.00025, -50.0}, 0, 0.5, true);
    box.write("m.obs", "mobs 0 ALLFILES\n");
    box.write("m.pes", "30 0.5 0.00001 0.0\n0 -1 1 0 0 0.0 0.001 1.5 0\n5 0 0\n0.08 0.0 0\n0 0 0\n");
    write_nam(box, true);
    const vtest::RunResult r = box.run({"m.nam"});
    const std::string lst = box.read("m.lst");
    ASSERT_EQ(r.status, 0) << r.screen << tail_of(lst);
    ASSERT_NE(lst.find(" *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***"), std::string::npos);

    // The estimates, as "._pc" gives them (physical values).
    const std::vector<std::string> pc = box.lines("mobs._pc");
    ASSERT_EQ(pc.size(), 4u);
    std::vector<double> b;
    for (const std::string& l : pc) b.push_back(numbers_of(l).at(1));
    EXPECT_EQ(numbers_of(pc[3]).at(0), 1.0);  // LN of C_EDGE

    // J at the estimates: one-sided steps for the rates (the heads are
    // linear in them), central differences in ln C for the conductance.
    const int n = 4;
    std::vector<double> J(ND * n);
    const std::vector<double> hb = forward_heads(box, {b[0], b[1], b[2]}, b[3]);
    for (int i = 0; i < NPE; ++i) {
        std::vector<double> bi = {b[0], b[1], b[2]};
        bi[i] += kStep[i];
        const std::vector<double> h = forward_heads(box, bi, b[3]);
        for (int k = 0; k < ND; ++k) J[k + i * ND] = (h[k] - hb[k]) / kStep[i];
    }
    const double d = 0.02;
    const std::vector<double> hp = forward_heads(box, {b[0], b[1], b[2]}, b[3] * std::exp(d));
    const std::vector<double> hm = forward_heads(box, {b[0], b[1], b[2]}, b[3] * std::exp(-d));
    for (int k = 0; k < ND; ++k) J[k + 3 * ND] = (hp[k] - hm[k]) / (2.0 * d);

    const double w = 1.0 / (sd * sd);
    std::vector<double> JtWJ(n * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < ND; ++k) JtWJ[i + j * n] += J[k + i * ND] * w * J[k + j * ND];
    const std::vector<double> inv = inverse(JtWJ, n);
    const double s = value_after(box.read("mobs._ss"), " STANDARD ERROR OF THE REGRESSION: ");

    const std::vector<std::string> mv = box.lines("mobs._mv");
    ASSERT_EQ(mv.size(), 5u);
    std::vector<double> cov(n * n);
    for (int i = 0; i < n; ++i) {
        const std::vector<double> row = numbers_of(mv[i + 1]);
        ASSERT_EQ(row.size(), 4u);
        for (int j = 0; j < n; ++j) {
            cov[i + j * n] = row[j];
            const double expected = s * s * inv[i + j * n];
            const double scale = s * s * std::sqrt(inv[i * (n + 1)] * inv[j * (n + 1)]);
            EXPECT_NEAR(row[j], expected, 0.01 * scale) << i << "," << j;
        }
    }

    // Regression-space limits of log10 C, and the physical ones from them.
    const double t = 2.201;  // 11 degrees of freedom
    const double sd10 = std::sqrt(cov[3 * (n + 1)]) / 2.3025851;
    const std::vector<double> f = numbers_of(pc[3]);
    EXPECT_NEAR(f[4], std::pow(10.0, std::log10(b[3]) - t * sd10), 1e-5 * b[3]);
    EXPECT_NEAR(f[5], std::pow(10.0, std::log10(b[3]) + t * sd10), 1e-5 * b[3]);
    EXPECT_LT(f[4], b[3]);
    EXPECT_GT(f[5], b[3]);
}

// An estimation that does not converge within MAX-ITER prints its history
// without a final column, says so, writes the last update's values as the
// final estimates and forms no statistics; the run goes on to its end.
TEST(StatisticsRuns, UnconvergedEstimationReportsItsHistoryAndNoStatistics) {
    Sandbox box;
    write_aquifer(box);
    write_noisy_hob(box, forward_heads(box, {0.001, 0.0005, -100.0}));
    write_linear_sen(box, {0.002, 0.00025, -50.0}, 0);
    box.write("m.pes", "2 0.5 0.00001 0.0\n0 -1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 0\n");
    write_nam(box, true);
    const vtest::RunResult r = box.run({"m.nam"});
    const std::string lst = box.read("m.lst");
    EXPECT_EQ(r.status, 0) << r.screen << tail_of(lst);
    EXPECT_NE(lst.find("\n\n\n MAXIMUM NUMBER OF PARAMETER ESTIMATION ITERATIONS EXCEEDED\n"
                       " -- STOP EXECUTION (PES1BAS6OT)\n"),
              std::string::npos)
        << tail_of(lst);
    EXPECT_NE(lst.find("\n PARAMETER ESTIMATION DID NOT CONVERGE IN THE ALLOTTED NUMBER OF ITERATIONS\n"),
              std::string::npos);
    EXPECT_EQ(lst.find(" FINAL PARAMETER VALUES AND STATISTICS:"), std::string::npos);
    EXPECT_EQ(lst.find("VARIANCE-COVARIANCE MATRIX FOR THE PARAMETERS"), std::string::npos);
    EXPECT_EQ(lst.find("PARAMETER SUMMARY"), std::string::npos);
    EXPECT_FALSE(box.exists("mobs._pc"));
    // The history file holds both passes; the parameter-value file ends
    // with the final estimates.
    EXPECT_EQ(box.lines("mobs._pa").size(), 3u * (2 + 2));
    const std::string b = box.read("mobs._b");
    EXPECT_NE(b.find(" FINAL PARAMETER ESTIMATES:\n"), std::string::npos);
    // "._ss" was closed without the standard error.
    EXPECT_EQ(box.read("mobs._ss").find("STANDARD ERROR"), std::string::npos);
}

// A well in a constant-head cell leaves its rate without sensitivity: the
// updates go on around it (the Marquardt parameter lifts the zero pivot),
// but the final pass's matrix is singular. The history is printed, then the
// run stops.
TEST(StatisticsRuns, SingularMatrixOfTheFinalPassStopsTheRunAfterTheHistory) {
    Sandbox box;
    write_aquifer(box);
    write_noisy_hob(box, forward_heads(box, {0.001, 0.0005, -100.0}));
    box.write("m.wel", "PARAMETER 1 1\n1 0\nQ_WELL Q -100.0 1\n1 3 10 1.0\n0 1\nQ_WELL\n");
    write_linear_sen(box, {0.002, 0.00025, -50.0}, 0);
    box.write("m.pes", "20 0.5 0.0001 0.0\n0 -1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 0\n");
    write_nam(box, true);
    const vtest::RunResult r = box.run({"m.nam"});
    const std::string lst = box.read("m.lst");
    EXPECT_EQ(r.status, 1) << r.screen;
    const std::size_t history = lst.find("SELECTED STATISTICS FROM MODIFIED GAUSS-NEWTON ITERATIONS");
    const std::size_t stop =
        lst.find("\n\n\n LEAST SQUARES COEFFICIENT MATRIX SINGULAR -- STOP EXECUTION (PES1BAS6OT)\n");
    ASSERT_NE(stop, std::string::npos) << tail_of(lst);
    EXPECT_LT(history, stop);
    EXPECT_EQ(lst.find("VARIANCE-COVARIANCE MATRIX FOR THE PARAMETERS"), std::string::npos);
}
