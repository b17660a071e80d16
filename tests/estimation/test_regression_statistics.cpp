// The statistics of a converged regression: the variance-covariance matrix
// against the least-squares formulas of a model linear in its parameters,
// the parameter statistics and correlations, their files, and the
// estimation history with "._pa".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "estimation/matrix_inverse.hpp"
#include "estimation/pes1bas6.hpp"
#include "estimation/pes1bas6_final.hpp"
#include "estimation/pes1gau1.hpp"
#include "estimation/regression.hpp"
#include "platform/format.hpp"
#include "platform/stop.hpp"
#include "support/lcg.hpp"
#include "support/text_unit.hpp"

namespace {

using namespace vld;
using etest::inverse;

constexpr int GLOBAL_UNIT = 3;

// The match is on the whole line, leading and trailing blanks included, so a listing line that
// gains or loses a blank no longer counts as present.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
// Returns lines.size() when the text is absent. Callers therefore compare the result with the
// size, or with another index known to be smaller, before they use it as a subscript.
std::size_t index_of(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), text) - lines.begin());
}

// Whitespace-separated fields of a line.
std::vector<std::string> fields(const std::string& line) {
    // Splitting on blanks makes the file checks independent of column positions. Two numbers
    // printed without a gap come out as one field, which the checks on the field count then catch.
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// A model linear in its parameters, y = X b + noise, weighted by observation,
// with the normal-equation matrix as the update leaves it in the final pass.
struct LinearRegression {
    // The constructor runs in a fixed order: data, normal equations, solution b, fitted values and
    // weighted residual sum, and last the matrix of the final pass, which reads all of these. XtWX
    // is kept apart from nemat so that the expected covariance can be worked out independently of
    // the routines under test.
    int ND, NPE;
    std::vector<float> X;  // NPE x ND, parameter fastest
    std::vector<float> y, wt, fitted, b;
    std::vector<double> XtWX;  // NPE x NPE
    // Both arrays change meaning during the test. After construction they hold the matrix and
    // scale factors left by the update; parameter_covariance then overwrites nemat with the
    // covariance matrix and nescale with the standard deviations.
    std::vector<double> nemat, nescale;
    float sswr = 0.0f;

    LinearRegression(int nd, int npe, std::uint32_t seed) : ND(nd), NPE(npe), X(nd * npe), y(nd), wt(nd), fitted(nd) {
        vtest::Lcg g(seed);
        // Four true values limit npe to 4, since truth[i] is read without a bounds check.
        const std::vector<double> truth = {2.0, -0.7, 4.0, 1.5};
        for (int k = 0; k < nd; ++k) {
            double v = 0.0;
            for (int i = 0; i < npe; ++i) {
                // The first column is all ones, an intercept. With npe = 1 it is the only column,
                // so the model reduces to a weighted mean of the observations.
                X[k * npe + i] = i == 0 ? 1.0f : static_cast<float>(5.0 * g.uniform());
                v += truth[i] * X[k * npe + i];
            }
            // The weights differ between observations, so a covariance formula that left them out
            // would not reproduce the expected numbers.
            wt[k] = static_cast<float>(0.5 + 2.0 * g.uniform());
            y[k] = static_cast<float>(v + 0.3 * (g.uniform() - 0.5));
        }
        // The sums are accumulated in double but from the float values of X, wt and y, the same
        // rounded data that the update receives. A reference built from unrounded data would
        // differ for reasons unrelated to the formulas.
        XtWX.assign(npe * npe, 0.0);
        std::vector<double> rightside(npe, 0.0);
        for (int k = 0; k < nd; ++k)
            for (int i = 0; i < npe; ++i) {
                rightside[i] += static_cast<double>(X[k * npe + i]) * wt[k] * y[k];
                for (int j = 0; j < npe; ++j)
                    XtWX[i + j * npe] += static_cast<double>(X[k * npe + i]) * wt[k] * X[k * npe + j];
            }
        const std::vector<double> inv = inverse(XtWX, npe);
        // b is the least-squares solution and not the vector truth, because the residual variance
        // has to come from the fitted minimum. For each parameter it is the row of the inverse
        // times the right-hand side.
        for (int i = 0; i < npe; ++i) {
            double s = 0.0;
            for (int j = 0; j < npe; ++j) s += inv[i + j * npe] * rightside[j];
            b.push_back(static_cast<float>(s));
        }
        for (int k = 0; k < nd; ++k) {
            double v = 0.0;
            for (int i = 0; i < npe; ++i) v += static_cast<double>(X[k * npe + i]) * b[i];
            // The fitted values use b after its rounding to float, so sswr belongs to exactly the
            // parameter values that the test later passes on as m.b.
            fitted[k] = static_cast<float>(v);
            sswr += wt[k] * (y[k] - fitted[k]) * (y[k] - fitted[k]);
        }
        final_pass_matrix();
    }

    // The update of the final pass (PESCONV > 0): normal equations, scaling
    // and factorization only.
    void final_pass_matrix() {
        etest::Regression r(ND, NPE);
        r.sens = X;
        r.obs = y;
        r.sim = fitted;
        r.wt = wt;
        // Current and starting values are both the solution, so the update sees a regression that
        // is already at its minimum.
        r.value = r.start = b;
        UpdateControl c;
        c.IOSTAR = 1;
        UpdateState s;
        // This must be set before the call: it selects the path that builds, scales and factors
        // the matrix without computing a new parameter change.
        s.PESCONV = 1;
        gauss_newton_update(r.io, r.problem(), c, s, r.work());
        // A nonzero flag is recorded as a failure but does not end the method, so the arrays below
        // are copied either way and a singular matrix shows up again in the comparisons that
        // follow.
        EXPECT_EQ(s.SINGFLG, 0);
        nemat = r.nemat;
        nescale = r.scale;
    }

    // Needs ND greater than NPE, otherwise the divisor is zero or negative. With the 12
    // observations used here and 4 parameters the divisor is 8.
    double errvar() const { return sswr / static_cast<float>(ND - NPE); }
    // ERRVAR (X' W X)^-1 worked out here.
    std::vector<double> expected_covariance() const {
        std::vector<double> c = inverse(XtWX, NPE);
        for (double& v : c) v *= errvar();
        return c;
    }
};

// Parameter tables of NPE estimated parameters named P1.. at list positions
// 1..NPE.
struct Parameters {
    // The constructor leaves value empty, so a test has to assign one entry per parameter before
    // it calls run_statistics. By default no parameter is log-transformed and the range is so wide
    // that the estimates used here fall inside it.
    std::vector<FixedStr<10>> names;
    std::vector<std::int32_t> order, ln;
    std::vector<float> value, lower, upper;
    explicit Parameters(int n) : order(n), ln(n, 0), lower(n, -1.0E10f), upper(n, 1.0E10f) {
        for (int i = 0; i < n; ++i) {
            std::string name = "P";
            name += std::to_string(i + 1);
            names.push_back(FixedStr<10>(name));
            // List positions count from one, as the routines expect, so parameter i of the loop
            // gets position i + 1.
            order[i] = i + 1;
        }
    }
    ParameterNames view() const { return ParameterNames{names, order}; }
};

struct StatisticsRun {
    std::vector<float> parstat, correlation;
    std::vector<std::string> listing;
};

// The parameters are taken by non-const reference because the routine writes to PARVALUE: a
// log-transformed entry of p.value holds its natural logarithm afterwards. A test that needs the
// original value must keep its own copy or use the literal. The matrices are expected in the form
// that parameter_covariance leaves, standard deviations and covariances.
StatisticsRun run_statistics(vtest::TextUnit& out, Parameters& p, const std::vector<double>& nescale,
                             const std::vector<double>& nemat, int ND, const std::string& outbase, bool allfiles) {
    const int n = static_cast<int>(p.order.size());
    StatisticsRun r;
    // Nine columns of n rows, parameter fastest. The storage is allocated here because the routine
    // only fills what PARSTAT and CORRELATION refer to.
    r.parstat.assign(9 * n, 0.0f);
    r.correlation.assign(n * n, 0.0f);
    ParameterStatistics s;
    s.NPE = n;
    s.ND = ND;
    s.IPRCOV = 5;
    s.ALLFILES = allfiles;
    s.OUTBASE = outbase;
    s.names = p.view();
    s.PARVALUE = p.value;
    s.LN = p.ln;
    s.BLOWER = p.lower;
    s.BUPPER = p.upper;
    s.NESCALE = nescale;
    s.NEMAT = nemat;
    s.PARSTAT = r.parstat;
    s.CORRELATION = r.correlation;
    SPES1BAS6WS(out.io, out.unit, s);
    r.listing = out.lines();
    return r;
}

// Both i and c count from one; with n = 2, parameter 1 and column 4 give element 0 + 3 * 2 = 6.
// The columns read by the tests are 1 the value in regression space, 2 the physical value, 3 the
// standard deviation, 4 and 5 the upper limit in regression and physical space, 6 and 7 the lower
// limit likewise.
float stat(const StatisticsRun& r, int n, int i, int c) { return r.parstat[(i - 1) + (c - 1) * n]; }

// --- covariance and statistics of a linear model ----------------------------------------------

TEST(RegressionStatistics, LinearModelMatchesTheLeastSquaresFormulas) {
    // One parameter (the matrix unscaled) and several (scaled and factored).
    for (const int npe : {1, 3, 4}) {
        SCOPED_TRACE("NPE " + std::to_string(npe));
        const int nd = 12;
        LinearRegression m(nd, npe, 17u + npe);
        const std::vector<double> expected = m.expected_covariance();
        // Works in place. The order matters: run_statistics further down needs the covariances and
        // standard deviations, not the factored matrix and scale factors that the constructor
        // stored.
        parameter_covariance(npe, m.nemat.data(), m.nescale.data(), m.errvar());
        for (int i = 0; i < npe; ++i) {
            const double sd = std::sqrt(expected[i + i * npe]);
            EXPECT_NEAR(m.nescale[i], sd, 1e-5 * sd) << i;
            for (int j = 0; j < npe; ++j) {
                // The tolerance is relative to the product of the two standard deviations. An
                // off-diagonal covariance may lie close to zero, where a tolerance relative to the
                // element itself would demand more than float input can give.
                const double scale = std::sqrt(expected[i + i * npe] * expected[j + j * npe]);
                EXPECT_NEAR(m.nemat[i + j * npe], expected[i + j * npe], 1e-5 * scale) << i << "," << j;
            }
        }

        vtest::TextUnit out(GLOBAL_UNIT);
        Parameters p(npe);
        p.value = m.b;
        const std::string base = out.box.path("lin");
        const StatisticsRun r = run_statistics(out, p, m.nescale, m.nemat, nd, base, true);
        // The multiplier comes from the routine itself with nd - npe degrees of freedom: 11, 9 and
        // 8 for the three models. The limits below thus test how it is applied, value plus or
        // minus t times the standard deviation.
        const float t = SPES1BAS6TS(out.io, 0, nd - npe);
        for (int i = 1; i <= npe; ++i) {
            // Stepping by npe + 1 walks along the diagonal: for npe = 3 and i = 2 the index is 4,
            // the middle element of the 3 x 3 matrix.
            const double sd = std::sqrt(expected[(i - 1) * (npe + 1)]);
            const double b = m.b[i - 1];
            EXPECT_FLOAT_EQ(stat(r, npe, i, 1), m.b[i - 1]);
            EXPECT_NEAR(stat(r, npe, i, 3), sd, 1e-5 * sd);
            EXPECT_NEAR(stat(r, npe, i, 4), b + t * sd, 1e-5 * (std::fabs(b) + t * sd));
            EXPECT_NEAR(stat(r, npe, i, 6), b - t * sd, 1e-5 * (std::fabs(b) + t * sd));
            // Without a log transformation the physical limits must be bit-for-bit copies of the
            // regression limits, hence the exact comparison.
            EXPECT_EQ(stat(r, npe, i, 5), stat(r, npe, i, 4));
            EXPECT_EQ(stat(r, npe, i, 7), stat(r, npe, i, 6));
            for (int j = 1; j <= npe; ++j) {
                const double rho = expected[(i - 1) + (j - 1) * npe] /
                                   std::sqrt(expected[(i - 1) * (npe + 1)] * expected[(j - 1) * (npe + 1)]);
                if (npe > 1) {
                    EXPECT_NEAR(r.correlation[(i - 1) + (j - 1) * npe], rho, 1e-5) << i << "," << j;
                }
            }
        }

        // "._pc": name, LN, value, limits of the range and of the interval.
        const std::vector<std::string> pc = out.box.lines("lin._pc");
        ASSERT_EQ(pc.size(), static_cast<std::size_t>(npe));
        for (int i = 1; i <= npe; ++i) {
            const std::vector<std::string> f = fields(pc[i - 1]);
            ASSERT_EQ(f.size(), 7u);
            EXPECT_EQ(f[0], std::string(1, 'P').append(std::to_string(i)));
            EXPECT_EQ(f[1], "0");
            EXPECT_NEAR(std::stod(f[2]), m.b[i - 1], 1e-6 * std::fabs(m.b[i - 1]));
            // The file gives the lower limit before the upper one, whereas PARSTAT stores the
            // upper first, so field 5 goes with column 7 and field 6 with column 5. The small
            // absolute term keeps the tolerance usable for a limit near zero.
            EXPECT_NEAR(std::stod(f[5]), stat(r, npe, i, 7), 1e-6 * std::fabs(stat(r, npe, i, 7)) + 1e-7);
            EXPECT_NEAR(std::stod(f[6]), stat(r, npe, i, 5), 1e-6 * std::fabs(stat(r, npe, i, 5)) + 1e-7);
        }
        if (npe == 1) {
            // No correlation matrix, no pair lists, no "._mc".
            EXPECT_FALSE(contains(r.listing, "          CORRELATION MATRIX FOR THE PARAMETERS"));
            EXPECT_FALSE(out.box.exists("lin._mc"));
            continue;
        }
        const std::vector<std::string> mc = out.box.lines("lin._mc");
        // One header line with the parameter names and then one row per parameter, which is why
        // the rows below are read from mc[1] on.
        ASSERT_EQ(mc.size(), static_cast<std::size_t>(npe + 1));
        EXPECT_EQ(fields(mc[0]).front(), "P1");
        EXPECT_EQ(mc[0].substr(0, 15), "  P1           ");
        for (int i = 1; i <= npe; ++i) {
            const std::vector<std::string> f = fields(mc[i]);
            ASSERT_EQ(f.size(), static_cast<std::size_t>(npe));
            for (int j = 1; j <= npe; ++j)
                EXPECT_NEAR(std::stod(f[j - 1]), r.correlation[(i - 1) + (j - 1) * npe], 1e-6);
        }
    }
}

TEST(RegressionStatistics, LogTransformedParameterHasPhysicalLimitsTenToTheRegressionLimits) {
    struct Case {
        double sd_ln;  // standard deviation of the natural logarithm
        bool capped;
    };
    // The deviations become decimal by division by ln 10. For 0.4 that is 0.1737, and the upper
    // limit is 10 to the power -3.523 + 2.306 * 0.1737 = -3.122, about 7.5E-4. For 40 it is 17.37
    // and the exponent reaches about 36.5, far beyond the ceiling of 0.99E29, so the limit is
    // replaced and the warning printed.
    for (const Case k : {Case{0.4, false}, Case{40.0, true}}) {
        vtest::TextUnit out(GLOBAL_UNIT);
        Parameters p(2);
        p.ln = {1, 0};
        p.value = {3.0e-4f, 2.5f};
        const std::vector<double> nescale = {k.sd_ln, 0.1};
        // The diagonal holds the squares of the entries of nescale, 0.1 * 0.1 = 0.01 for the
        // second parameter, and the zeros leave the two parameters uncorrelated.
        const std::vector<double> nemat = {k.sd_ln * k.sd_ln, 0.0, 0.0, 0.01};
        const StatisticsRun r = run_statistics(out, p, nescale, nemat, 10, "NONE", false);
        const float t = 2.306f;  // 8 degrees of freedom
        EXPECT_FLOAT_EQ(stat(r, 2, 1, 1), std::log10(3.0e-4f));
        EXPECT_NEAR(stat(r, 2, 1, 2), 3.0e-4f, 1e-6f * 3.0e-4f);
        EXPECT_FLOAT_EQ(stat(r, 2, 1, 3), static_cast<float>(k.sd_ln) / 2.3025851f);
        EXPECT_FLOAT_EQ(stat(r, 2, 1, 4), stat(r, 2, 1, 1) + t * stat(r, 2, 1, 3));
        EXPECT_NEAR(stat(r, 2, 1, 7), std::pow(10.0f, stat(r, 2, 1, 6)), 1e-6f * stat(r, 2, 1, 7));
        if (k.capped) {
            EXPECT_EQ(stat(r, 2, 1, 5), 0.99E29f);
            EXPECT_TRUE(
                contains(r.listing, " *** WARNING: ONE OR MORE CONFIDENCE LIMIT(S) FOR LOG-TRANSFORMED PARAMETER(S)"));
            const std::size_t physical =
                index_of(r.listing, " PHYSICAL PARAMETER VALUES --- EXP10 OF LOG TRANSFORMED PARAMETERS");
            // A missing heading makes index_of return the size of the listing, so this stops the
            // test before the subscript below runs past the end.
            ASSERT_LT(physical + 6, r.listing.size());
            EXPECT_EQ(r.listing[physical + 6].substr(0, 28), " UPPER 95% C.I.     9.90E+28");
        } else {
            EXPECT_NEAR(stat(r, 2, 1, 5), std::pow(10.0f, stat(r, 2, 1, 4)), 1e-6f * stat(r, 2, 1, 5));
            EXPECT_FALSE(
                contains(r.listing, " *** WARNING: ONE OR MORE CONFIDENCE LIMIT(S) FOR LOG-TRANSFORMED PARAMETER(S)"));
        }
        // The native parameter's physical columns are its own.
        EXPECT_EQ(stat(r, 2, 2, 2), 2.5f);
        EXPECT_EQ(stat(r, 2, 2, 5), stat(r, 2, 2, 4));
        // The log-transformed value is left as its natural logarithm.
        EXPECT_FLOAT_EQ(p.value[0], std::log(3.0e-4f));
        EXPECT_EQ(p.value[1], 2.5f);
        // Both tables; the range rows only in the physical one.
        const std::size_t regression =
            index_of(r.listing, " PARAMETER VALUES IN \"REGRESSION\" SPACE --- LOG TRANSFORMED AS APPLICABLE");
        const std::size_t physical =
            index_of(r.listing, " PHYSICAL PARAMETER VALUES --- EXP10 OF LOG TRANSFORMED PARAMETERS");
        // index_of finds the first such row. Its position after the physical heading therefore
        // also shows that the regression table above has none.
        const std::size_t range = index_of(r.listing, "     REASONABLE");
        ASSERT_LT(regression, physical);
        ASSERT_LT(physical, r.listing.size());
        EXPECT_GT(range, physical);
        EXPECT_EQ(r.listing[regression + 3], " PARAMETER:        P1         P2        ");
        EXPECT_EQ(r.listing[regression + 4], " * = LOG TRNS:        *           ");
    }
}

TEST(RegressionStatistics, NoDegreeOfFreedomLeftStopsWithTheCounts) {
    struct Case {
        int ND, NOMIT, MPR, IPR, NPE;
        bool stops;
    };
    // The expectations fit two separate counts that must both be positive: ND - NOMIT + MPR + IPR
    // - NPE for the error variance and ND + MPR - NPE for t. The rows give 1 and 1, 0 and 1, 1 and
    // 2, and 1 and -1, so the second row fails on the first count and the fourth on the second.
    const Case cases[] = {
        {5, 0, 0, 0, 4, false},  // one degree of freedom
        {5, 1, 0, 0, 4, true},   // an omitted observation leaves none for the error variance
        {5, 2, 1, 1, 4, false},
        {3, 0, 0, 2, 4, true},  // the correlated prior does not count for t
    };
    for (const Case& k : cases) {
        vtest::TextUnit out(GLOBAL_UNIT);
        bool stopped = false;
        try {
            check_regression_degrees_of_freedom(out.io, out.unit, k.ND, k.NOMIT, k.MPR, k.IPR, k.NPE);
        } catch (const StopRun&) {
            stopped = true;
        }
        const std::vector<std::string> L = out.lines();
        EXPECT_EQ(stopped, k.stops) << k.ND << " " << k.NOMIT;
        // A run that may continue must leave the listing untouched.
        if (!k.stops) {
            EXPECT_TRUE(L.empty());
            continue;
        }
        ASSERT_EQ(L.size(), 7u);
        EXPECT_EQ(L[1], " ERROR: NO DEGREES OF FREEDOM ARE LEFT FOR THE REGRESSION STATISTICS:");
        EXPECT_EQ(L[2], fmt::sprint("('   OBSERVATIONS (ND) =',I7,', OMITTED IN THE FINAL PASS =',I7)", k.ND, k.NOMIT));
        EXPECT_EQ(L[6], " -- STOP EXECUTION (PES1BAS6OT)");
    }
}

// --- the summary's layout ------------------------------------------------------------------------

TEST(RegressionStatistics, SummaryFlagsRangesAndListsCorrelatedPairs) {
    // P1 above its range with an interval that reaches into it: flag 8
    // only. P2 (value 0) with an interval entirely below its range. P1 and
    // P2 correlated at 0.96, P1 and P3 at 0.92, P2 and P3 at 0.87.
    vtest::TextUnit out(GLOBAL_UNIT);
    Parameters p(3);
    // With 13 observations and 3 parameters t is 2.228 for 10 degrees of freedom. P1 spans 10 +-
    // 2.228, or 7.77 to 12.23, and so reaches below its upper limit of 9. P2 spans -1.11 to 1.11,
    // all under its lower limit of 2. P3 spans 0.54 to 9.46, inside 0 to 10.
    p.value = {10.0f, 0.0f, 5.0f};
    p.lower = {0.0f, 2.0f, 0.0f};
    p.upper = {9.0f, 4.0f, 10.0f};
    const std::vector<double> nescale = {1.0, 0.5, 2.0};
    const double r12 = 0.96, r13 = 0.92, r23 = 0.87;
    // Each covariance is the correlation times both standard deviations; for P2 and P3 that is
    // 0.87 * 0.5 * 2.0, written as r23 * 1.0. Changing an entry of nescale means recomputing this
    // matrix, since the correlations are derived from it.
    const std::vector<double> nemat = {1.0,       r12 * 0.5, r13 * 2.0, r12 * 0.5, 0.25,
                                       r23 * 1.0, r13 * 2.0, r23 * 1.0, 4.0};
    const StatisticsRun r = run_statistics(out, p, nescale, nemat, 13, out.box.path("flags"), false);
    const std::vector<std::string>& L = r.listing;

    // Header, the table of five columns and its rows.
    const std::size_t head = index_of(L, " PARAMETER SUMMARY");
    ASSERT_GE(head, 3u);
    EXPECT_EQ(L[head - 3], "");
    EXPECT_EQ(L[head - 1], "");
    EXPECT_EQ(L[head - 2], " _________________");
    EXPECT_EQ(L[head + 1], " _________________");
    // The coefficient of variation is 1 / 10 for P1 and 2 / 5 for P3. P2 has a final value of
    // zero, so its column shows the dashes instead of a division by zero.
    const std::vector<std::string> table = {
        " " + std::string(72, '_'),
        "",
        " PHYSICAL PARAMETER VALUES --- NONE OF THE PARAMETERS IS LOG TRANSFORMED",
        " " + std::string(72, '_'),
        "",
        " PARAMETER:        P1         P2         P3        ",
        " * = LOG TRNS:" + std::string(31, ' '),
        " ",
        " ",
        " UPPER 95% C.I.     1.22E+01   1.11E+00   9.46E+00",
        " FINAL VALUES       1.00E+01   0.00E+00   5.00E+00",
        " LOWER 95% C.I.     7.77E+00  -1.11E+00   5.44E-01",
        " ",
        " STD. DEV.          1.00E+00   5.00E-01   2.00E+00",
        " ",
        " COEF. OF VAR. (STD. DEV. / FINAL VALUE); \"--\" IF FINAL VALUE = 0.0",
        "                    1.00E-01     --       4.00E-01" + std::string(30, ' '),
        " ",
        "     REASONABLE",
        "    UPPER LIMIT     9.00E+00   4.00E+00   1.00E+01",
        "     REASONABLE",
        "    LOWER LIMIT     0.00E+00   2.00E+00   0.00E+00",
        " ",
        " ESTIMATE ABOVE (1)",
        " BELOW(-1)LIMITS        1         -1          0",
        " ENTIRE CONF. INT.",
        " ABOVE(1)BELOW(-1)      0         -1          0",
        " ",
    };
    ASSERT_LE(head + 3 + table.size(), L.size());
    for (std::size_t k = 0; k < table.size(); ++k) EXPECT_EQ(L[head + 3 + k], table[k]) << k;

    // The interval of P2 lies below its range: the significance text.
    const std::size_t sig = head + 3 + table.size();
    EXPECT_EQ(L[sig], " SOME PARAMETER VALUES ARE OUTSIDE THEIR USER-SPECIFIED REASONABLE");
    EXPECT_EQ(L[sig + 6], " AND MODEL DESIGN.");
    EXPECT_EQ(L[sig + 7], " ");

    // The pair lists with their thresholds, and the advice.
    const std::vector<std::string> pairs = {
        "",
        " THE CORRELATION OF THE FOLLOWING PARAMETER PAIRS >= .95",
        "     PARAMETER   PARAMETER   CORRELATION",
        "     P1          P2              0.96",
        "",
        " THE CORRELATION OF THE FOLLOWING PARAMETER PAIRS IS BETWEEN .90 AND .95",
        "     PARAMETER   PARAMETER   CORRELATION",
        "     P1          P3              0.92",
        "",
        " THE CORRELATION OF THE FOLLOWING PARAMETER PAIRS IS BETWEEN .85 AND .90",
        "     PARAMETER   PARAMETER   CORRELATION",
        "     P2          P3              0.87",
        "",
        " CORRELATIONS GREATER THAN 0.95 COULD INDICATE THAT THERE IS NOT ENOUGH",
    };
    // The block starts with an empty line, which occurs in many places, so the search uses the
    // heading after it and steps back one. If the heading is missing, the assertion below fails
    // before anything is compared.
    const std::size_t first = index_of(L, pairs[1]) - 1;
    ASSERT_LT(first + pairs.size(), L.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) EXPECT_EQ(L[first + k], pairs[k]) << k;
    EXPECT_EQ(L.back(), " THE INITIAL PARAMETER VALUES ARE IN THE SEN FILE.");
    EXPECT_TRUE(contains(L, "          CORRELATION MATRIX FOR THE PARAMETERS"));
    EXPECT_TRUE(out.box.exists("flags._pc"));
    EXPECT_FALSE(out.box.exists("flags._mc"));  // only with ALLFILES
}

TEST(RegressionStatistics, AnUnwritableStatisticsFileIsSkippedWithAWarning) {
    vtest::TextUnit out(GLOBAL_UNIT);
    Parameters p(2);
    p.value = {1.0f, 2.0f};
    // The directory does not exist, so opening either file for writing fails.
    const std::string base = out.box.path("no-such-directory/run");
    // The covariances are zero, so no pair reaches a threshold, yet the heading of the first pair
    // list is still expected at the end of the listing.
    const StatisticsRun r = run_statistics(out, p, {0.1, 0.2}, {0.01, 0.0, 0.0, 0.04}, 5, base, true);
    EXPECT_TRUE(contains(r.listing,
                         " WARNING: ERROR IN OPENING FILE: " + base + "._pc (SPES1BAS6WS) -- THE FILE IS NOT WRITTEN"));
    EXPECT_TRUE(contains(r.listing,
                         " WARNING: ERROR IN OPENING FILE: " + base + "._mc (SPES1BAS6WS) -- THE FILE IS NOT WRITTEN"));
    // The rest of the output follows.
    EXPECT_TRUE(contains(r.listing, " THE CORRELATION OF THE FOLLOWING PARAMETER PAIRS >= .95"));
}

// --- estimation history ----------------------------------------------------------------------

// Two estimated parameters at list positions 3 and 1 (K3 and H1) of three;
// PESMAXIT 4.
struct History {
    std::vector<FixedStr<10>> names = {FixedStr<10>("H1"), FixedStr<10>("UNUSED"), FixedStr<10>("K3")};
    // Printing follows this order and not the list, so K3 comes before H1 in every table.
    std::vector<std::int32_t> order = {3, 1};
    // Five passes, PESMAXIT plus the final one, by three list positions, with the pass fastest. K3
    // in pass 3 is element 2 * 5 + 2 = 12 and holds 3.0; H1 in the same pass is element 2 and
    // holds 30.0. The column of UNUSED stays zero.
    std::vector<float> parhist = std::vector<float>(5 * 3, 0.0f);
    // Holds the list position of the parameter with the largest change, not its place among the
    // estimated ones: 3 means K3 although only two parameters are estimated.
    std::vector<std::int32_t> histpar = std::vector<std::int32_t>(5, 0);
    std::vector<double> histchg = std::vector<double>(5, 0.0);
    // These have one entry per possible update, four, and not five as the arrays per pass have,
    // because the final pass makes no update.
    std::vector<float> histamp = {0.0f, 0.01f, 0.0f, 0.0f}, histmax = {2.0f, 2.0f, 2.0f, 2.0f},
                       histdamp = {0.5f, 1.0f, 1.0f, 1.0f};
    // The totals must stay the sums of observations and prior information, 40 + 4 = 44, 10 + 2 =
    // 12 and 2 + 1 = 3; the expected tables print all three columns.
    std::vector<float> sswrobs = {40.0f, 10.0f, 2.0f, 0.0f, 0.0f}, sswrtot = {44.0f, 12.0f, 3.0f, 0.0f, 0.0f};
    std::vector<float> sswrpri = {4.0f, 2.0f, 1.0f, 0.0f, 0.0f}, sswrhist = {44.0f, 12.0f, 3.0f, 0.0f, 0.0f};

    History() {
        for (int k = 1; k <= 5; ++k) {
            parhist[(3 - 1) * 5 + (k - 1)] = 1.0f * k;   // K3
            parhist[(1 - 1) * 5 + (k - 1)] = 10.0f * k;  // H1
        }
    }
    // In these tests pesconv is 0 for no convergence, 1 for the TOL criterion and 2 for the SOSC
    // criterion. ipass counts the passes made, the final one included when the run converged.
    EstimationHistory view(int pesconv, int ipass, int iprint, std::string_view outbase) const {
        EstimationHistory h;
        h.NPE = 2;
        h.NPLIST = 3;
        h.MPR = 1;
        h.PESCONV = pesconv;
        h.PESMAXIT = 4;
        h.IPASS = ipass;
        h.IPRINT = iprint;
        h.OUTBASE = outbase;
        h.names = ParameterNames{names, order};
        h.PARHIST = parhist;
        h.HISTPAR = histpar;
        h.HISTCHG = histchg;
        h.HISTAMP = histamp;
        h.HISTMAXCHG = histmax;
        h.HISTDAMP = histdamp;
        h.SSWROBS = sswrobs;
        h.SSWRTOT = sswrtot;
        h.SSWRPRI = sswrpri;
        h.SSWRHIST = sswrhist;
        return h;
    }
};

const std::string RULE71 = " " + std::string(71, '-');

// The final block and the two summary tables of a run converged by TOL in
// iteration 2 (three passes, the third the final one).
std::vector<std::string> converged_tables() {
    // The trailing blanks belong to the expected text: as in Fortran G editing, a number in fixed
    // form leaves the exponent's four positions empty. A change of 0.5 thus prints as 0.500000,
    // while -0.01 is below 0.1 in magnitude and takes the exponent form.
    return {
        "",
        " SELECTED STATISTICS FROM MODIFIED GAUSS-NEWTON ITERATIONS",
        "",
        "        MAX. PARAMETER CALC. CHANGE   MAX. CHANGE     DAMPING",
        " ITER.     PARNAM     MAX. CHANGE       ALLOWED      PARAMETER",
        " -----   ----------  -------------   -------------  ------------",
        "    1    K3           0.500000         2.00000       0.50000    ",
        "    2    H1          -0.100000E-01     2.00000        1.0000    ",
        "",
        " SUMS OF SQUARED WEIGHTED RESIDUALS FOR EACH ITERATION",
        "",
        "         SUMS OF SQUARED WEIGHTED RESIDUALS",
        " ITER.  OBSERVATIONS  PRIOR INFO.      TOTAL",
        "     1    40.000        4.0000        44.000    ",
        "     2    10.000        2.0000        12.000    ",
        " FINAL    2.0000        1.0000        3.0000    ",
        "",
        " *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***",
        "",
        RULE71,
    };
}

// These are the values of pass 3, 3.0 and 30.0, with its sums 2, 1 and 3. The block is the same
// for both print levels, so it is kept in one place.
const std::vector<std::string> FINAL_BLOCK = {
    "",
    " FINAL PARAMETER VALUES AND STATISTICS:",
    "",
    " PARAMETER NAME(S) AND VALUE(S):",
    "",
    "   K3           H1        ",
    "",
    "    3.000        30.00    ",
    "",
    " SUMS OF SQUARED WEIGHTED RESIDUALS:",
    "   OBSERVATIONS   PRIOR INFO.    TOTAL",
    "    2.00          1.00          3.00    ",
};

TEST(EstimationHistory, ListingOfAConvergedRun) {
    History hs;
    hs.histpar = {3, 1, 0, 0, 0};
    hs.histchg = {0.5, -0.01, 0.0, 0.0, 0.0};
    // Print level 0 gives only the final block and the summary tables. Level 1 puts a block for
    // each iteration before them and changes nothing after.
    for (const int iprint : {0, 1}) {
        SCOPED_TRACE("IPRINT " + std::to_string(iprint));
        vtest::TextUnit out(GLOBAL_UNIT);
        SPES1GAU1PR(out.io, out.unit, hs.view(1, 3, iprint, "NONE"));
        const std::vector<std::string> L = out.lines();
        std::vector<std::string> expected;
        if (iprint == 0) {
            expected = FINAL_BLOCK;
        } else {
            expected = {"", "", " SUMMARY OF PARAMETER VALUES AND STATISTICS FOR",
                        "      ALL PARAMETER-ESTIMATION ITERATIONS"};
            // For each iteration: the parameter values, the sums of squares and the update line.
            // The last column of the update comes from histamp, 0.0 in the first iteration and
            // 0.01 in the second.
            const std::vector<std::vector<std::string>> iterations = {
                {"    1.000        10.00    ", "    40.0          4.00          44.0    ",
                 " K3           0.500       0.000E+00"},
                {"    2.000        20.00    ", "    10.0          2.00          12.0    ",
                 " H1          -0.100E-01   0.100E-01"},
            };
            for (int k = 1; k <= 2; ++k) {
                const auto& it = iterations[k - 1];
                // clang-format off
                const std::vector<std::string> block = {
                    "", RULE71, "", " PARAMETER-ESTIMATION ITERATION:    " + std::to_string(k), "",
                    " PARAMETER NAME(S) AND VALUE(S):", "", "   K3           H1        ", "", it[0], "",
                    " SUMS OF SQUARED WEIGHTED RESIDUALS:", "   OBSERVATIONS   PRIOR INFO.    TOTAL", it[1], "",
                    " PARAMETER UPDATE:", " MAX CHANGE   MAX CALC.    AMP OR", " PARAMETER     CHANGE       AGMX",
                    // clang-format on
                    it[2]};
                expected.insert(expected.end(), block.begin(), block.end());
            }
            expected.push_back("");
            expected.push_back(RULE71);
            expected.insert(expected.end(), FINAL_BLOCK.begin(), FINAL_BLOCK.end());
        }
        expected.push_back("");
        expected.push_back(RULE71);
        const std::vector<std::string> tables = converged_tables();
        expected.insert(expected.end(), tables.begin(), tables.end());
        // The sizes must agree before the loop, which indexes both vectors and would otherwise run
        // past the shorter one.
        ASSERT_EQ(L.size(), expected.size());
        for (std::size_t k = 0; k < L.size(); ++k) EXPECT_EQ(L[k], expected[k]) << k;
    }
}

TEST(EstimationHistory, NotConvergedRunHasNoFinalColumnAndWritesEveryPassToTheHistoryFile) {
    History hs;
    hs.histpar = {3, 1, 3, 1, 0};
    hs.histchg = {0.5, -0.01, 0.2, 0.1, 0.0};
    vtest::TextUnit out(GLOBAL_UNIT);
    const std::string base = out.box.path("est") + "   ";  // trailing blanks are not part of the name
    SPES1GAU1PR(out.io, out.unit, hs.view(0, 4, 0, base));
    const std::vector<std::string> L = out.lines();
    EXPECT_FALSE(contains(L, " FINAL PARAMETER VALUES AND STATISTICS:"));
    // The fourth pass has zero sums in the fixture. Its row carries the number 4, where a
    // converged run would have the word FINAL.
    EXPECT_TRUE(contains(L, "     4   0.00000E+00   0.00000E+00   0.00000E+00"));
    // rfind with start position 0 tests only for a prefix, so this rules out the heading of the
    // final block as well as the FINAL row of the table.
    EXPECT_EQ(std::count_if(L.begin(), L.end(), [](const std::string& l) { return l.rfind(" FINAL", 0) == 0; }), 0);
    EXPECT_TRUE(contains(L, " PARAMETER ESTIMATION DID NOT CONVERGE IN THE ALLOTTED NUMBER OF ITERATIONS"));
    EXPECT_EQ(L[0], "");
    EXPECT_EQ(L[1], RULE71);

    // "._pa": per parameter in estimated order, one line per pass.
    const std::vector<std::string> pa = out.box.lines("est._pa");
    // Two blocks of six lines, each with two header lines and four passes. Pass j of K3 is
    // therefore at pa[1 + j] and the same pass of H1 six lines further on, at pa[7 + j].
    ASSERT_EQ(pa.size(), 2u * (2 + 4));
    EXPECT_EQ(pa[0], " PARAMETER: K3        ");
    EXPECT_EQ(pa[1], " ITERATION   ESTIMATE");
    for (int j = 1; j <= 4; ++j) {
        const std::vector<std::string> f = fields(pa[1 + j]);
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(std::stoi(f[0]), j);
        EXPECT_FLOAT_EQ(std::stof(f[1]), 1.0f * j);
        EXPECT_FLOAT_EQ(std::stof(fields(pa[7 + j])[1]), 10.0f * j);
    }
    EXPECT_EQ(pa[6], " PARAMETER: H1        ");
    EXPECT_EQ(pa[2], "     1        1.000000    ");
}

TEST(EstimationHistory, HistoryFileThatCannotBeOpenedGivesAWarning) {
    History hs;
    hs.histpar = {3, 0, 0, 0, 0};
    vtest::TextUnit out(GLOBAL_UNIT);
    const std::string base = out.box.path("missing/est");
    // Two passes, one update and the final one, so only the first entry of histpar is filled.
    SPES1GAU1PR(out.io, out.unit, hs.view(2, 2, 0, base));
    const std::vector<std::string> L = out.lines();
    // The temporary directory decides how long the path is, so the expected name goes through the
    // fixed-length string type before it is compared.
    const FixedStr<84> name(base + "._pa");
    // The warning is the last line because the history file comes after the tables. The failure
    // therefore costs nothing of the listing, as the convergence message checked next shows.
    EXPECT_EQ(L.back(), " WARNING: ERROR IN OPENING FILE: " + name.str() + " (SPES1GAU1PR)");
    EXPECT_TRUE(contains(L, " *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE SOSC CRITERION ***"));
}

}  // namespace
