// The observation-sensitivity tables on sensitivities the tests fill: the
// scaled values computed independently here (diagonal and full weights,
// omitted observations, the BSCAL rule), the block layout, which tables and
// files every ISCALOPT gives, and a failed open.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_tables.hpp"
#include "observations/obs_arrays.hpp"
#include "support/lcg.hpp"
#include "support/sandbox.hpp"

using namespace vld;
using otest::numbers;
using otest::occurrences;
using otest::Output;

namespace {

// NH head observations and M non-head ones, NPE parameters in slots NPE..1
// (so that positions and slots differ).
struct Tables {
    Obs1Bas6 o;
    std::vector<FixedStr<12>> obsnam;
    std::vector<std::int32_t> plot, senorder, ln;
    std::vector<float> obswt, flowwt, flowwtsq, sens, sensk, reswk, parvalue, bscal;
    std::vector<FixedStr<10>> parnam;
    int NPE;

    Tables(int npe, int nh, int m, bool full) : NPE(npe) {
        o.ND = nh + m;
        o.NH = o.NHTOT = nh;
        o.NDMH = m;
        // The dimension stays at least 1, so with m 0 both weight matrices still hold one element,
        // a zero, instead of being empty.
        o.NDMHDIM = m > 0 ? m : 1;
        o.IFULLCOV = full ? 1 : 0;
        o.OUTBASE = "NONE";
        // One generator feeds the head weights, then the non-head weights, then the sensitivities.
        // A change of nh or m therefore shifts the values drawn after it as well.
        vtest::Lcg g(17);
        for (int n = 1; n <= o.ND; ++n) {
            obsnam.emplace_back("OB" + std::to_string(n));
            plot.push_back(n % 3 + 1);
        }
        // The offset keeps the weights off zero. A test omits a head by flipping the sign, and a
        // weight of -0.0 would not count as negative in omitted().
        for (int n = 0; n < nh; ++n) obswt.push_back(static_cast<float>(0.25 + g.uniform()));
        const std::size_t d = static_cast<std::size_t>(o.NDMHDIM);
        flowwt.assign(d * d, 0.0f);
        flowwtsq.assign(d * d, 0.0f);
        for (std::size_t j = 0; j < static_cast<std::size_t>(m); ++j) {
            // The root goes on the diagonal of FLOWWTSQ and its square on the diagonal of FLOWWT:
            // a root of 1.5 gives a weight of 2.25.
            flowwtsq[j * d + j] = static_cast<float>(1.0 + g.uniform());
            flowwt[j * d + j] = flowwtsq[j * d + j] * flowwtsq[j * d + j];
        }
        if (full)
            for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(m); ++j) {
                // Both triangles get the same value, so reading the matrix by rows or by columns
                // gives the same sums. Only neighbours are coupled: with m 4 the first row is its
                // root, 0.3, 0, 0.
                flowwtsq[j * d + j + 1] = flowwtsq[(j + 1) * d + j] = 0.3f;
                flowwt[j * d + j + 1] = flowwt[(j + 1) * d + j] = 0.1f;  // only its diagonal's sign is read
            }
        for (int i = 0; i < npe * o.ND; ++i) sens.push_back(static_cast<float>(2.0 * g.uniform() - 1.0));
        // The output arrays start at -9, which css() cannot return because it is a square root. An
        // element of RESWK that the routine left alone would fail the comparison with css().
        sensk.assign(sens.size(), -9.0f);
        reswk.assign(static_cast<std::size_t>(npe), -9.0f);
        // Position ip holds slot npe + 1 - ip, so with seven parameters position 1 is PAR7 and
        // position 7 is PAR1. Mixing up the two indices then picks the wrong name and value,
        // except at the middle position.
        for (int ip = 1; ip <= npe; ++ip) senorder.push_back(npe + 1 - ip);
        for (int P = 1; P <= npe; ++P) {
            parnam.emplace_back("PAR" + std::to_string(P));
            // The values run 1.5, -4, 4.5, -8 and so on, so half the rule for B rests on the
            // absolute value. Their magnitudes all exceed the BSCAL of 1.0, which means the
            // alternate factor applies only where a test lowers a value.
            parvalue.push_back(static_cast<float>(P) * (P % 2 ? 1.5f : -2.0f));
            bscal.push_back(1.0f);
            ln.push_back(0);
        }
    }
    // The tests read reswk after the call, so the view has to refer to these vectors and not to
    // copies. Build it after the last change to them, since growing a vector can move its storage.
    SensitivityTableArrays view() {
        SensitivityTableArrays a;
        a.NPE = NPE;
        a.OBSNAM = obsnam;
        a.PLOTSYM = plot;
        a.OBSWT = obswt;
        a.FLOWWT = flowwt;
        a.FLOWWTSQ = flowwtsq;
        a.OBSSENS = sens;
        a.SENORDER = senorder;
        a.LN = ln;
        a.PARNAM = parnam;
        a.PARVALUE = parvalue;
        a.BSCAL = bscal;
        a.OBSSENSK = sensk;
        a.RESWK = reswk;
        return a;
    }
    // Positions run fastest within an observation. With NPE 7, position 2 of observation 3 is
    // element 2 * 7 + 1 = 15.
    float x(int ip, int n) const { return sens[static_cast<std::size_t>((n - 1) * NPE + ip - 1)]; }
    // The scaling value of position ip, by the rule as a user reads it.
    float B(int ip) const {
        // The sensitivities go by position, but LN, PARVALUE and BSCAL go by slot, so the position
        // is translated first. With seven parameters, position 1 is slot 7 with value 10.5, and B
        // is 10.5.
        const int P = senorder[static_cast<std::size_t>(ip - 1)];
        const float v = parvalue[static_cast<std::size_t>(P - 1)];
        if (ln[static_cast<std::size_t>(P - 1)] > 0) return 1.0f;
        return std::fabs(v) < bscal[static_cast<std::size_t>(P - 1)] ? bscal[static_cast<std::size_t>(P - 1)]
                                                                     : std::fabs(v);
    }
    // Observations up to NHTOT carry their own weight; the later ones are judged by their diagonal
    // element of FLOWWT. With three heads and NDMHDIM 4, observation 6 gives j = 2 and element 2 *
    // 4 + 2 = 10.
    bool omitted(int n) const {
        const std::size_t d = static_cast<std::size_t>(o.NDMHDIM);
        if (n <= o.NHTOT) return obswt[static_cast<std::size_t>(n - 1)] < 0;
        const std::size_t j = static_cast<std::size_t>(n - o.NHTOT - 1);
        return flowwt[j * d + j] < 0;
    }
    // Dimensionless scaled sensitivity, formed in double.
    double dss(int ip, int n) const {
        // This has to come before the square root below, which would give NaN for the negative
        // weight of an omitted head.
        if (omitted(n)) return 0.0;
        if (n <= o.NHTOT)
            return B(ip) * x(ip, n) * std::sqrt(static_cast<double>(obswt[static_cast<std::size_t>(n - 1)]));
        const std::size_t d = static_cast<std::size_t>(o.NDMHDIM), j = static_cast<std::size_t>(n - o.NHTOT - 1);
        double ws = 0.0;
        // With full weights a non-head value mixes the sensitivities of several observations,
        // summed over column j of FLOWWTSQ. With diagonal weights only k = j is left.
        for (std::size_t k = 0; k < static_cast<std::size_t>(o.NDMH); ++k) {
            if (!o.IFULLCOV && k != j) continue;
            // An omitted observation must not reach its neighbours through the off-diagonal
            // elements either. With non-head 3 omitted, the sum for non-head 2 keeps 0.3 times
            // non-head 1 and its own term, and drops 0.3 times non-head 3.
            if (flowwt[k * d + k] > 0)
                ws += static_cast<double>(flowwtsq[k * d + j]) * x(ip, o.NHTOT + 1 + static_cast<int>(k));
        }
        return B(ip) * ws;
    }
    double css(int ip) const {
        double s = 0;
        // Omitted observations add zero but still count in ND: with two of seven omitted, the sum
        // of five squares is divided by 7.
        for (int n = 1; n <= o.ND; ++n) s += dss(ip, n) * dss(ip, n);
        return std::sqrt(s / o.ND);
    }
};

}  // namespace

TEST(SensitivityTables, FilesHoldTheScaledValuesOfEveryParameter) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full weights" : "diagonal weights");
        vtest::Sandbox box;
        Tables t(7, 3, 4, full);
        t.obswt[1] = -t.obswt[1];                    // head 2 omitted
        t.flowwt[2 * 4 + 2] = -t.flowwt[2 * 4 + 2];  // non-head 3 (observation 6) omitted
        t.ln[0] = 1;                                 // slot 1 (position 7): log-transformed
        t.parvalue[1] = 0.0f;                        // slot 2 (position 6): scaled by BSCAL 1.0
        t.o.OUTBASE = box.path("run");
        // The \"run._su\" file with the unscaled values depends on this flag; without it the other
        // three files are written and this one is not.
        t.o.ALLFLG = -1;
        t.o.ISCALOPT = 3;
        Output out;
        SOBS1BAS6ST(out.io, t.o, t.view(), Output::UNIT, 4);
        const std::string text = out.text();

        const auto sc = box.lines("run._sc");
        // This file has no heading line, just one line per parameter in the order of positions,
        // unlike the three files checked below.
        ASSERT_EQ(sc.size(), 7u);
        for (int ip = 1; ip <= 7; ++ip) {
            const std::string& l = sc[static_cast<std::size_t>(ip - 1)];
            EXPECT_EQ(l.substr(1, 10), t.parnam[static_cast<std::size_t>(t.senorder[ip - 1] - 1)].view());
            EXPECT_NEAR(std::stod(l.substr(12)), t.css(ip), 1e-5 * t.css(ip));
            EXPECT_NEAR(t.reswk[static_cast<std::size_t>(ip - 1)], t.css(ip), 1e-5 * t.css(ip));
        }
        // The order matters: the index k selects the expected value further down, 0 for
        // dimensionless, 1 for one-percent and 2 for unscaled.
        const char* kinds[] = {"run._sd", "run._s1", "run._su"};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(kinds[k]);
            const auto lines = box.lines(kinds[k]);
            ASSERT_EQ(lines.size(), 8u);
            EXPECT_EQ(lines[0].substr(0, 41), " OBSERVATION  SYMBOL  PAR7" + std::string(11, ' ') + "PAR6");
            for (int n = 1; n <= 7; ++n) {
                const std::string& l = lines[static_cast<std::size_t>(n)];
                EXPECT_EQ(l.substr(1, 12), t.obsnam[static_cast<std::size_t>(n - 1)].view());
                // Column 13 lies past the name, whose own digit (\"OB1\") would otherwise be
                // picked up as a number. What remains is the plot symbol and seven sensitivities,
                // hence eight values.
                const std::vector<double> v = numbers(l.substr(13));
                ASSERT_EQ(v.size(), 8u);
                EXPECT_EQ(v[0], t.plot[static_cast<std::size_t>(n - 1)]);
                for (int ip = 1; ip <= 7; ++ip) {
                    double want = t.x(ip, n);
                    if (k == 0) want = t.dss(ip, n);
                    // Omitting an observation zeroes both scaled kinds, but the unscaled file
                    // keeps its raw sensitivity, so k = 2 stays at x().
                    if (k == 1) want = t.omitted(n) ? 0.0 : t.B(ip) * t.x(ip, n) / 100.0;
                    // The added 1e-3 leaves a tolerance of 1e-9 where the expected value is
                    // exactly zero, as for omitted observations.
                    EXPECT_NEAR(v[static_cast<std::size_t>(ip)], want, 1e-6 * (std::fabs(want) + 1e-3))
                        << n << "," << ip;
                }
            }
        }
        // Two blocks (five and two positions) of each printed kind; the
        // BSCAL list twice, naming the zero-valued parameter only.
        EXPECT_EQ(occurrences(text, " DIMENSIONLESS SCALED SENSITIVITIES (SCALED BY B*(WT**.5))"), 2);
        EXPECT_EQ(occurrences(text, " ONE-PERCENT SCALED SENSITIVITIES (SCALED BY B/100.0)"), 2);
        EXPECT_EQ(
            occurrences(text, "         PARAMETER:   PAR7        PAR6        PAR5        PAR4        PAR3      \n"), 2);
        EXPECT_EQ(occurrences(text, "         PARAMETER:   PAR2        PAR1      \n"), 2);
        EXPECT_EQ(occurrences(text, " BSCAL (THE ALTERNATE SCALING FACTOR) FOR PARAMETER(S):\n     PAR2      \n"), 2);
        EXPECT_NE(text.find("\nOBSERVATION SENSITIVITY TABLE(S) FOR PARAMETER-ESTIMATION ITERATION     4\n"),
                  std::string::npos);
        EXPECT_EQ(occurrences(text, " SENSITIVITIES\n"), 0);  // no unscaled table but with ISCALOPT 0
    }
}

TEST(SensitivityTables, PrintedBlockRowsAndCompositeTable) {
    Tables t(2, 2, 0, false);
    t.o.ISCALOPT = 1;
    Output out;
    SOBS1BAS6ST(out.io, t.o, t.view(), Output::UNIT, 1);
    const std::string text = out.text();
    // One block: heading, the rows, the composite row, then the table.
    EXPECT_NE(text.find("\n DIMENSIONLESS SCALED SENSITIVITIES (SCALED BY B*(WT**.5))\n\n"
                        "         PARAMETER:   PAR2        PAR1      \n OBS #  OBSERVATION\n"),
              std::string::npos)
        << text;
    const std::size_t row1 = text.find("\n     1  OB1         ");
    ASSERT_NE(row1, std::string::npos) << text;
    // The matched text is 21 characters long, from the line feed to the end of the 12-character
    // name, so the two values start right behind it. They are printed with few digits, hence the
    // wider tolerance of 5e-3.
    const std::vector<double> v = numbers(text.substr(row1 + 21, 24));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], t.dss(1, 1), 5e-3 * std::fabs(t.dss(1, 1)));
    EXPECT_NEAR(v[1], t.dss(2, 1), 5e-3 * std::fabs(t.dss(2, 1)));
    EXPECT_NE(text.find("\n        COMPOSITE SCALED SENSITIVITIES ((SUM OF THE SQUARED VALUES)/ND)**.5\n"),
              std::string::npos);
    const std::size_t table =
        text.find("  PARAMETER    COMPOSITE SCALED SENSITIVITY\n  ----------   ----------------------------\n");
    ASSERT_NE(table, std::string::npos);
    // The two heading lines take 44 characters each with their line feeds, so the first row starts
    // at 88. It is 16 characters of name and blanks followed by a 12-character value.
    const std::string first = text.substr(table + 88, 28);
    EXPECT_EQ(first.substr(0, 16), "  PAR2          ");
    char e[32];
    std::snprintf(e, sizeof e, "%12.5E", t.css(1));
    EXPECT_EQ(first.substr(16, 12), e);
}

TEST(SensitivityTables, EveryScalingOptionWithAndWithoutFiles) {
    struct Case {
        int ISCALOPT;
        const char* base;  // "NONE", "run" or "run ALLFILES"
        bool unscaled, dimensionless, one_percent, composite, bscal;
        int files;  // 0 none, 3 "._sc" "._sd" "._s1", 4 with "._su"
    };
    // The composite table comes with ISCALOPT -1, 1 and 3, and also with 0 and 2 as soon as files
    // are written. The BSCAL text depends on ISCALOPT alone and is absent for 0.
    const Case cases[] = {
        {-1, "NONE", false, false, false, true, true, 0},        {0, "NONE", true, false, false, false, false, 0},
        {1, "NONE", false, true, false, true, true, 0},          {2, "NONE", false, false, true, false, true, 0},
        {3, "NONE", false, true, true, true, true, 0},           {-1, "run", false, false, false, true, true, 3},
        {0, "run", true, false, false, true, false, 3},          {2, "run", false, false, true, true, true, 3},
        {0, "run ALLFILES", true, false, false, true, false, 4}, {1, "run ALLFILES", false, true, false, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ISCALOPT) + " " + c.base);
        vtest::Sandbox box;
        Tables t(3, 2, 1, false);
        t.parvalue[0] = 0.5f;  // below its BSCAL: listed
        const std::string base = c.base;
        if (base != "NONE") t.o.OUTBASE = box.path("run");
        if (base == "run ALLFILES") t.o.ALLFLG = -1;
        t.o.ISCALOPT = c.ISCALOPT;
        Output out;
        SOBS1BAS6ST(out.io, t.o, t.view(), Output::UNIT, 2);
        const std::string text = out.text();
        // The line feeds on both sides keep this from matching the scaled headings, which contain
        // the same word.
        EXPECT_EQ(occurrences(text, "\n SENSITIVITIES\n") > 0, c.unscaled);
        EXPECT_EQ(occurrences(text, " DIMENSIONLESS SCALED") > 0, c.dimensionless);
        EXPECT_EQ(occurrences(text, " ONE-PERCENT SCALED") > 0, c.one_percent);
        // The singular picks out the heading of the final table; the composite row under a printed
        // block says SENSITIVITIES.
        EXPECT_EQ(occurrences(text, "COMPOSITE SCALED SENSITIVITY\n") > 0, c.composite);
        EXPECT_EQ(occurrences(text, " B IS REPLACED BY") > 0, c.bscal);
        EXPECT_NE(text.find("ITERATION     2"), std::string::npos);
        EXPECT_EQ(box.exists("run._sc"), c.files >= 3);
        EXPECT_EQ(box.exists("run._s1"), c.files >= 3);
        EXPECT_EQ(box.exists("run._su"), c.files == 4);
    }
}

TEST(SensitivityTables, FileThatCannotBeOpenedSwitchesTheBaseNameOff) {
    vtest::Sandbox box;
    Tables t(2, 2, 0, false);
    // The test does not create the directory \"missing\", so no file can be opened under this base
    // name.
    t.o.OUTBASE = box.path("missing/run");
    t.o.ISCALOPT = 1;
    Output out;
    SOBS1BAS6ST(out.io, t.o, t.view(), Output::UNIT, 1);
    const std::string text = out.text();
    // The routine changes the caller's OUTBASE, so a later call with the same object finds the
    // files switched off. Only four characters are compared, whatever follows them in the field.
    EXPECT_EQ(t.o.OUTBASE.view().substr(0, 4), "NONE");
    EXPECT_NE(text.find("\n WARNING: ERROR IN OPENING OUTPUT FILE(S)\n"
                        " -- NO OBSERVATION-SENSITIVITY OUTPUT FILES WILL BE PRODUCED (OBS1BAS6ST)\n\n"),
              std::string::npos);
    // The failure costs only the files: the printed tables still appear.
    EXPECT_NE(text.find(" DIMENSIONLESS SCALED SENSITIVITIES"), std::string::npos);
    EXPECT_EQ(out.io.open_units(), std::vector<int>{});
}
