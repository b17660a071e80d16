// The post-processor input files of a finished regression, written from
// arrays filled here and read back field by field: residual analysis
// "._rs", confidence intervals "._y0/._y1/._y2", the linearity-measure file
// "._b1" with its parameter sets, and the passes of the parameter-set mode
// that fill "._b2". Also the failures to find a unit or open a file, and
// completed files that are cut short or do not read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "estimation/pes1bas6_postproc.hpp"
#include "platform/units.hpp"
#include "support/sandbox.hpp"
#include "support/screen.hpp"

namespace {

using namespace vld;

// The fields of a record cut at the given widths, read as numbers (the D
// of a double-precision exponent read as E).
std::vector<double> numbers(const std::string& line, const std::vector<int>& widths) {
    std::vector<double> v;
    std::size_t at = 0;
    for (const int w : widths) {
        std::string f = at < line.size() ? line.substr(at, static_cast<std::size_t>(w)) : std::string();
        at += static_cast<std::size_t>(w);
        for (char& c : f)
            if (c == 'D') c = 'E';
        char* end = nullptr;
        const double x = std::strtod(f.c_str(), &end);
        EXPECT_NE(end, f.c_str()) << "no number in field \"" << f << "\" of \"" << line << "\"";
        v.push_back(x);
    }
    return v;
}

// n fields of the same width.
std::vector<double> numbers(const std::string& line, int n, int width) {
    return numbers(line, std::vector<int>(static_cast<std::size_t>(n), width));
}

void expect_close(const std::vector<double>& got, const std::vector<double>& want, double rel,
                  const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << what << " value " << i + 1;
}

// Relative closeness for values that may be small.
void expect_relative(const std::vector<double>& got, const std::vector<double>& want, double rel,
                     const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], rel * std::fabs(want[i]) + 1e-30) << what << " value " << i + 1;
}

// A regression of two estimated parameters (list positions 1 and 3; the
// third is log-transformed, stored as its logarithm) and a parameter that
// is not estimated (list position 2); five head observations, one of them
// weighted zero and one omitted in the last pass, and one flow observation;
// one prior equation and one correlated-prior item.
struct Regression {
    std::vector<FixedStr<12>> OBSNAM{"H1", "H2", "H3", "H4", "H5", "Q1"};
    std::vector<std::int32_t> PLOTSYM{1, 2, 3, 4, 5, 6};
    std::vector<float> OBSSIM{10.5f, 11.25f, 12.0f, 9.75f, 8.5f, -3.5f};
    std::vector<float> OBSVAL{10.0f, 11.5f, 12.5f, 9.5f, 8.0f, -4.0f};
    std::vector<float> OBSWT{4.0f, 0.0f, -2.25f, 1.0f, 0.25f, 1.0f};
    std::vector<float> OBSSENS;  // 2 x 6
    std::vector<float> FLOWWT{0.16f}, FLOWWTSQ{0.4f};
    std::vector<double> NEMAT{0.09, -0.012, -0.012, 0.25};
    std::vector<float> PRIEQ{1.0f, 0.0f, 0.0f, 2.4f};  // (NPLIST+1) x 1
    std::vector<float> PRIEQWT{4.0f};
    std::vector<std::int32_t> PRICORIDX{3};
    std::vector<float> PRICORVAL{std::log(0.05f)}, PRICORWT{25.0f}, PRICORWTSQ{5.0f};
    std::vector<float> PARVALUE{2.5f, 7.0f, std::log(0.04f)};
    std::vector<std::int32_t> LN{0, 0, 1};
    RegressionRecord r;

    Regression() {
        for (int n = 1; n <= 6; ++n) {
            OBSSENS.push_back(0.5f * static_cast<float>(n));
            OBSSENS.push_back(-0.125f * static_cast<float>(n * n));
        }
        r.NPE = 2;
        r.ND = 6;
        r.NPLIST = 3;
        r.NHEADOBS = 5;
        r.NDMH = 1;
        r.FLOWWTLD = 1;
        r.MPR = 1;
        r.IPR = 1;
        r.IPRD = 1;
        r.ERRVAR = 1.75;
        r.FSTAT = 3.5f;
        r.names = {FixedStr<10>("KA"), FixedStr<10>("RCH_C")};
        r.SENORDER = {1, 3};
        r.NEMAT = NEMAT.data();
        r.OBSNAM = OBSNAM.data();
        r.PLOTSYM = PLOTSYM.data();
        r.OBSSIM = OBSSIM.data();
        r.OBSVAL = OBSVAL.data();
        r.OBSWT = OBSWT.data();
        r.OBSSENS = OBSSENS.data();
        r.FLOWWT = FLOWWT.data();
        r.FLOWWTSQ = FLOWWTSQ.data();
        r.PRIEQ = PRIEQ.data();
        r.PRIEQWT = PRIEQWT.data();
        r.PRICORIDX = PRICORIDX.data();
        r.PRICORVAL = PRICORVAL.data();
        r.PRICORWT = PRICORWT.data();
        r.PRICORWTSQ = PRICORWTSQ.data();
        r.PARVALUE = PARVALUE.data();
        r.LN = LN.data();
    }
    std::vector<double> sens(int n) const {
        return {OBSSENS[static_cast<std::size_t>(2 * (n - 1))], OBSSENS[static_cast<std::size_t>(2 * (n - 1) + 1)]};
    }
};

// The Beale sets as the test computes them: b +/- sqrt(NPE FSTAT) C(:,k)/s_k,
// exponentials for the log-transformed parameter.
std::vector<std::vector<double>> expected_sets(const Regression& g) {
    const double D = std::sqrt(2.0 * 3.5);
    const double b[2] = {2.5, std::log(0.04)};
    std::vector<std::vector<double>> sets;
    for (int k = 0; k < 2; ++k) {
        const double s = std::sqrt(g.NEMAT[static_cast<std::size_t>(k * 3)]);
        for (const double sign : {-1.0, 1.0}) {
            std::vector<double> v;
            for (int j = 0; j < 2; ++j) v.push_back(b[j] + sign * D / s * g.NEMAT[static_cast<std::size_t>(k * 2 + j)]);
            v[1] = std::exp(v[1]);
            sets.push_back(v);
        }
    }
    return sets;
}

// Everything the post-processor files touch: a scratch folder, the units,
// a listing file on unit 1, an error file on unit 2 and the screen.
struct Files {
    vtest::Sandbox box;
    vtest::ScreenCapture screen;
    Units io;
    PostProcessorReport report{1, 2, 0};
    std::string base = box.path("run");
    Files() {
        io.set_console(screen.file(), nullptr);
        io.open(1, box.path("run.lst"), FileStatus::Replace, FileForm::Formatted);
        io.open(2, box.path("error.txt"), FileStatus::Replace, FileForm::Formatted);
    }
    std::vector<std::string> lines(const std::string& name) {
        io.flush_all();
        return box.lines(name);
    }
    std::string text(const std::string& name) {
        io.flush_all();
        return box.read(name);
    }
};

TEST(ResidualAnalysisFile, RecordsReadBackFieldByField) {
    Regression g;
    Files f;
    write_residual_analysis_file(f.io, f.base, g.r);
    const std::vector<std::string> l = f.lines("run._rs");
    ASSERT_EQ(l.size(), 14u) << f.text("run._rs");
    // NPE, observations and head observations that took part, NDMH, MPR,
    // IPR, the two constants, the error variance.
    expect_close(numbers(l[0], {5, 5, 5, 5, 5, 5, 5, 10, 25}), {2, 5, 4, 1, 1, 1, 4, 10059, 1.75}, 1e-15, "record 1");
    EXPECT_EQ(l[1], "KA         RCH_C     ");
    expect_close(numbers(l[2], 2, 25), {0.09, -0.012}, 1e-15, "covariance row 1");
    expect_close(numbers(l[3], 1, 25), {0.25}, 1e-15, "covariance row 2");
    // The zero weight keeps its place; the omitted observation has none.
    expect_close(numbers(l[4], 4, 15), {2.0, 0.0, 1.0, 0.5}, 1e-8, "root weights");
    expect_close(numbers(l[5], 1, 15), {0.4}, 1e-7, "root flow weights");
    int line = 6;
    for (const int n : {1, 2, 4, 5, 6}) expect_close(numbers(l[line++], 2, 15), g.sens(n), 1e-7, "sensitivities");
    expect_close(numbers(l[11], 3, 15), {1.0, 0.0, 2.0}, 1e-8, "prior equation");
    EXPECT_EQ(l[12], "    2");  // the estimated position of list parameter 3
    expect_close(numbers(l[13], 1, 15), {5.0}, 1e-8, "root correlated-prior weights");
}

// Twenty observations, seventeen of them heads with one omitted: the counts
// of record 1 and sixteen root weights on one line, then the three rows of
// the root flow weights. A zero weight among them keeps the counts and the
// records in step.
TEST(ResidualAnalysisFile, CountsOfOmittedAndZeroWeightedObservations) {
    for (const bool zero_weight : {false, true}) {
        SCOPED_TRACE(zero_weight ? "with a zero weight" : "without a zero weight");
        std::vector<float> wt(20, 1.0f), sens(20, 0.5f);
        wt[6] = -1.0f;
        if (zero_weight) wt[11] = 0.0f;
        // The root flow weights, column by column: element (r, c) is r + c/10.
        std::vector<float> flowsq, pv{3.0f};
        for (int c = 1; c <= 3; ++c)
            for (int row = 1; row <= 3; ++row) flowsq.push_back(static_cast<float>(row) + 0.1f * static_cast<float>(c));
        std::vector<double> cov{0.5};
        std::vector<std::int32_t> ln{0};
        RegressionRecord r;
        r.NPE = 1;
        r.ND = 20;
        r.NPLIST = 1;
        r.NHEADOBS = 17;
        r.NDMH = 3;
        r.FLOWWTLD = 3;
        r.names = {FixedStr<10>("P")};
        r.SENORDER = {1};
        r.NEMAT = cov.data();
        r.OBSWT = wt.data();
        r.OBSSENS = sens.data();
        r.FLOWWTSQ = flowsq.data();
        r.PARVALUE = pv.data();
        r.LN = ln.data();
        Files f;
        write_residual_analysis_file(f.io, f.base, r);
        const std::vector<std::string> l = f.lines("run._rs");
        expect_close(numbers(l[0], 4, 5), {1, 19, 16, 3}, 0.0, "record 1");
        ASSERT_EQ(l.size(), 3u + 1u + 3u + 19u);
        std::vector<double> roots(16, 1.0);
        if (zero_weight) roots[10] = 0.0;
        expect_close(numbers(l[3], 16, 15), roots, 1e-8, "root weights");
        EXPECT_EQ(l[3].size(), 16u * 15u);
        // One record per row of the flow weights.
        for (int row = 1; row <= 3; ++row)
            expect_close(numbers(l[static_cast<std::size_t>(3 + row)], 3, 15), {row + 0.1, row + 0.2, row + 0.3}, 1e-7,
                         "root flow weights of row " + std::to_string(row));
    }
}

TEST(ConfidenceIntervalFiles, RegressionResultAndObservationFiles) {
    Regression g;
    Files f;
    write_confidence_interval_file(f.io, f.base, g.r, 0, f.report);
    write_confidence_interval_file(f.io, f.base, g.r, 1, f.report);
    write_confidence_interval_file(f.io, f.base, g.r, 2, f.report);
    EXPECT_EQ(f.report.IFAIL, 0);

    const std::vector<std::string> y0 = f.lines("run._y0");
    ASSERT_EQ(y0.size(), 7u);
    EXPECT_EQ(y0[0], "         6  Item 1: NDCALIB");
    EXPECT_EQ(y0[1], "         1  Item 2: MPR");
    EXPECT_EQ(y0[2], "         1  Item 3: IPR");
    EXPECT_EQ(y0[3], "         0  Item 4: IDIF");
    EXPECT_EQ(y0[4], " KA         RCH_C     ");
    expect_close(numbers(y0[5], 2, 13), {0.09, -0.012}, 1e-6, "covariance row 1");
    expect_close(numbers(y0[6], 1, 13), {0.25}, 1e-6, "covariance row 2");

    const std::vector<std::string> y1 = f.lines("run._y1");
    ASSERT_EQ(y1.size(), 12u);
    EXPECT_EQ(y1[0], "         2         6         5         0  Item 1: NVAR NOBS NHT IFSTAT");
    EXPECT_EQ(y1[1].substr(0, 26), "H1           H2           ");
    EXPECT_EQ(y1[1].substr(65), "Q1          ");
    expect_close(numbers(y1[2], 6, 5), {1, 2, 3, 4, 5, 6}, 0.0, "plot symbols");
    std::vector<double> want(g.OBSSIM.begin(), g.OBSSIM.end());
    expect_close(numbers(y1[3], 6, 13), want, 1e-6, "simulated values");
    want.assign(g.OBSWT.begin(), g.OBSWT.begin() + 5);
    expect_close(numbers(y1[4], 5, 15), want, 1e-8, "head weights");
    expect_close(numbers(y1[5], 1, 15), {0.16}, 1e-7, "flow weight");
    for (int n = 1; n <= 6; ++n)
        expect_close(numbers(y1[static_cast<std::size_t>(5 + n)], 2, 13), g.sens(n), 1e-6, "sensitivities");

    // "._y2" is "._y1" without its first record.
    const std::vector<std::string> y2 = f.lines("run._y2");
    EXPECT_EQ(y2, std::vector<std::string>(y1.begin() + 1, y1.end()));
}

TEST(LinearityMeasureFile, RecordsAndParameterSets) {
    Regression g;
    Files f;
    BealeFiles files;
    files.IBEFLG = 1;
    PES1BAS6BE(f.io, f.base, g.r, files, f.report);
    EXPECT_EQ(f.report.IFAIL, 0);
    EXPECT_EQ(files.BEMORE, 0);
    EXPECT_FALSE(files.BEFIRST);
    // The stored logarithm is left as it was.
    EXPECT_EQ(g.PARVALUE[2], std::log(0.04f));

    const std::vector<std::string> l = f.lines("run._b1");
    ASSERT_EQ(l.size(), 24u) << f.text("run._b1");
    expect_close(numbers(l[0], {10, 10, 10, 10, 10, 14}), {2, 6, 1, 1, 1, 1.75}, 1e-6, "record 1");
    EXPECT_EQ(l[1], "KA         RCH_C     ");
    expect_relative(numbers(l[2], 2, 13), {2.5, 0.04}, 5e-6, "parameter values");
    EXPECT_EQ(l[3].substr(0, 13), "H1           ");
    std::vector<double> want(g.OBSSIM.begin(), g.OBSSIM.end());
    expect_close(numbers(l[4], 6, 13), want, 1e-6, "simulated values");
    want.assign(g.OBSVAL.begin(), g.OBSVAL.end());
    expect_close(numbers(l[5], 6, 13), want, 1e-6, "observed values");
    want.assign(g.OBSWT.begin(), g.OBSWT.begin() + 5);
    expect_close(numbers(l[6], 5, 15), want, 1e-8, "head weights");
    expect_close(numbers(l[7], 1, 15), {0.16}, 1e-7, "flow weights");
    for (int n = 1; n <= 6; ++n)
        expect_close(numbers(l[static_cast<std::size_t>(7 + n)], 2, 13), g.sens(n), 1e-6, "sensitivities");
    expect_close(numbers(l[14], 4, 15), {1.0, 0.0, 2.4, 4.0}, 1e-7, "prior equation");
    expect_close(numbers(l[15], 1, 10), {3}, 0.0, "correlated-prior parameter");
    expect_close(numbers(l[16], 1, 13), {std::log(0.05)}, 1e-6, "correlated-prior value");
    expect_close(numbers(l[17], 1, 13), {25.0}, 1e-6, "correlated-prior weight");
    expect_close(numbers(l[18], 2, 10), {0, 1}, 0.0, "log flags");
    EXPECT_EQ(l[19], " THE PARAMETER SETS FOLLOW");
    const std::vector<std::vector<double>> sets = expected_sets(g);
    for (std::size_t s = 0; s < 4; ++s) {
        const std::vector<double> got = numbers(l[20 + s], 2, 13);
        expect_relative(got, sets[s], 5e-6, "parameter set " + std::to_string(s + 1));
        EXPECT_GT(got[1], 0.0) << "a log-transformed parameter stays positive";
    }

    // A second run replaces the file.
    Units again;
    BealeFiles second;
    second.IBEFLG = 1;
    PostProcessorReport report;
    PES1BAS6BE(again, f.base, g.r, second, report);
    again.close_all();
    EXPECT_EQ(f.box.lines("run._b1"), l);
}

// An exact fit leaves a covariance of zeros: every set is the estimates.
TEST(LinearityMeasureFile, ZeroCovarianceGivesTheEstimatesAsEverySet) {
    Regression g;
    g.NEMAT.assign(4, 0.0);
    const std::vector<float> sets = beale_parameter_sets(g.r);
    ASSERT_EQ(sets.size(), 8u);
    for (std::size_t s = 0; s < 4; ++s) {
        EXPECT_EQ(sets[2 * s], 2.5f);
        EXPECT_EQ(sets[2 * s + 1], std::exp(std::log(0.04f)));
    }
}

// The completed first file, read back one set per pass: 2 x NPE + 1 passes,
// each later one writing the set it ran with and its simulated values.
TEST(LinearityMeasureFile, ParameterSetPassesReadTheSetsAndWriteTheResults) {
    Regression g;
    Files f;
    {
        Units writer;
        BealeFiles files;
        files.IBEFLG = 1;
        PostProcessorReport report;
        PES1BAS6BE(writer, f.base, g.r, files, report);
    }
    const std::vector<std::string> b1 = f.box.lines("run._b1");
    std::vector<std::vector<double>> sets;
    for (std::size_t s = 0; s < 4; ++s) sets.push_back(numbers(b1[20 + s], 2, 13));

    BealeFiles files;
    files.IBEFLG = 2;
    std::vector<std::vector<float>> simulated;
    for (int pass = 1; pass <= 5; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        for (float& s : g.OBSSIM) s += 0.25f * static_cast<float>(pass);
        simulated.push_back(g.OBSSIM);
        files.IPASS = pass;
        PES1BAS6BE(f.io, f.base, g.r, files, f.report);
        ASSERT_EQ(f.report.IFAIL, 0) << f.text("run.lst");
        EXPECT_EQ(files.BEMORE, pass < 5 ? 1 : 0);
        if (pass < 5) {
            EXPECT_FLOAT_EQ(g.PARVALUE[0], static_cast<float>(sets[static_cast<std::size_t>(pass - 1)][0]));
            EXPECT_FLOAT_EQ(g.PARVALUE[2], static_cast<float>(sets[static_cast<std::size_t>(pass - 1)][1]));
        }
        EXPECT_EQ(g.PARVALUE[1], 7.0f) << "a parameter not estimated keeps its value";
    }
    const std::vector<std::string> b2 = f.lines("run._b2");
    ASSERT_EQ(b2.size(), 8u);
    for (std::size_t s = 0; s < 4; ++s) {
        expect_relative(numbers(b2[2 * s], 2, 13), sets[s], 5e-6, "set " + std::to_string(s + 1));
        const std::vector<float>& sim = simulated[s + 1];
        expect_close(numbers(b2[2 * s + 1], 6, 13), std::vector<double>(sim.begin(), sim.end()), 1e-5,
                     "simulated values of set " + std::to_string(s + 1));
    }
}

// A completed file that holds no marker, ends before a set, or holds a set
// that does not read stops the parameter-set mode with a message on the
// listing and error files.
TEST(LinearityMeasureFile, CompletedFileThatIsCutShortOrDoesNotRead) {
    struct Case {
        const char* what;
        std::string completed;
        int passes;  // the pass that fails
        std::string message;
    };
    const std::string marker = "          2 more lines\n THE PARAMETER SETS FOLLOW\n";
    const std::string set1 = "      1.00000     0.500000\n";
    const Case cases[] = {
        {"no marker", "         2         6\n THA PARAMETER SETS FOLLOW\n", 1,
         "\n\n PARAMETER SETS NOT FOUND IN KORBEL.DAT -- STOP EXECUTION\n"},
        {"the file ends before set 1", marker, 1, " ERROR READING PARAMETER SET    1 OF FILE \""},
        {"the file ends before set 2", marker + set1, 2, " ERROR READING PARAMETER SET    2 OF FILE \""},
        {"set 1 does not read", marker + "      1.00000       x.5000\n", 1,
         " ERROR READING PARAMETER SET    1 OF FILE \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Regression g;
        Files f;
        f.box.write("run._b1", c.completed);
        BealeFiles files;
        files.IBEFLG = 2;
        for (int pass = 1; pass <= c.passes; ++pass) {
            files.IPASS = pass;
            PES1BAS6BE(f.io, f.base, g.r, files, f.report);
            EXPECT_EQ(f.report.IFAIL, pass == c.passes ? 1 : 0);
        }
        EXPECT_EQ(files.BEMORE, 0);
        const std::string lst = f.text("run.lst");
        EXPECT_NE(lst.find(c.message), std::string::npos) << lst;
        EXPECT_EQ(f.text("error.txt"), lst);
    }
}

// No free unit, or a file that cannot be opened: the residual-analysis file
// warns on the screen and the run goes on; the other files set IFAIL and
// say why on the listing and error files.
TEST(PostProcessorFiles, NoFreeUnitOrFailedOpen) {
    for (const bool no_unit : {true, false}) {
        SCOPED_TRACE(no_unit ? "no free unit" : "failed open");
        Regression g;
        Files f;
        const UnitRange units = no_unit ? UnitRange{1, 2} : UnitRange{1, 1000};
        const std::string base = no_unit ? f.base : f.box.path("no-such-folder/run");

        write_residual_analysis_file(f.io, base, g.r, units);
        EXPECT_EQ(f.screen.text(),
                  "\n WARNING: UNABLE TO OPEN INPUT FILE FOR RESIDUAL ANALYSIS PROGRAM -- (PES1BAS6RS)\n");

        write_confidence_interval_file(f.io, base, g.r, 1, f.report, units);
        EXPECT_EQ(f.report.IFAIL, 1);
        const std::string yc = no_unit ? " ERROR FINDING AVAILABLE FILE UNIT -- STOP EXECUTION (PES1BAS6YC)\n"
                                       : " ERROR OPENING FILE ON UNIT     3 FOR VESTRIM INPUT\n"
                                         " -- STOP EXECUTION (PES1BAS6YC)\n";
        f.report.IFAIL = 0;
        for (const int ibeflg : {1, 2}) {
            BealeFiles files;
            files.IBEFLG = ibeflg;
            files.IPASS = 1;
            PES1BAS6BE(f.io, base, g.r, files, f.report, units);
            EXPECT_EQ(f.report.IFAIL, 1);
            EXPECT_TRUE(files.BEFIRST);
            f.report.IFAIL = 0;
        }
        const std::string be = no_unit ? " ERROR FINDING AVAILABLE FILE UNIT -- STOP EXECUTION (PES1BAS6BE)\n"
                                       : " ERROR OPENING FILE ON UNIT     3 FOR KORBEL INPUT\n"
                                         " TRYING TO OPEN FILE: \"" +
                                             base +
                                             "._b1\"\n"
                                             " -- STOP EXECUTION (PES1BAS6BE)\n";
        const std::string lst = f.text("run.lst");
        EXPECT_EQ(lst, yc + be + be);
        EXPECT_EQ(f.text("error.txt"), lst);
        for (const char* suffix : {"._rs", "._y1", "._b1", "._b2"})
            EXPECT_FALSE(f.box.exists(std::string("run") + suffix)) << suffix;
    }
}

TEST(PostProcessorFiles, BaseNameNoneWritesNothing) {
    Regression g;
    Files f;
    vtest::InDirectory here(f.box.dir());
    write_residual_analysis_file(f.io, "NONE", g.r);
    write_confidence_interval_file(f.io, "NONE", g.r, 0, f.report);
    for (const int ibeflg : {1, 2}) {
        BealeFiles files;
        files.IBEFLG = ibeflg;
        files.IPASS = 1;
        PES1BAS6BE(f.io, "NONE", g.r, files, f.report);
        EXPECT_EQ(files.BEMORE, 0) << "no further pass";
    }
    EXPECT_EQ(f.report.IFAIL, 0);
    for (const auto& e : std::filesystem::directory_iterator(f.box.dir()))
        EXPECT_TRUE(e.path().filename() == "run.lst" || e.path().filename() == "error.txt") << e.path();
}

}  // namespace
