// The residual analysis: the order of the sorted weighted residuals, the
// normal deviates, the runs test, the comments on the correlation, and the
// analysis at the end of a simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "observations/obs_arrays.hpp"
#include "platform/stop.hpp"
#include "support/lcg.hpp"

using namespace vld;
using otest::Arrays;
using otest::Output;

namespace {

// Unit number handed to the routines under test; Output collects what is written to it, and
// out.text() returns that as one string. OBS1BAS6RE gets it for two arguments, so its whole report
// ends up in one text.
constexpr int OUT = Output::UNIT;

// Selection with exchange, as the order is defined: the last of equal
// smallest values goes first.
void selection_sort(std::vector<float>& v, std::vector<std::int32_t>& c) {
    // The bound is i + 1 < size, not i < size - 1: the size is unsigned, and for an empty vector
    // size - 1 would wrap to a huge number. Vectors of 0 or 1 elements pass through unchanged.
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        std::size_t m = i;
        // The <= below is what decides ties: an equal value further on replaces the one found so
        // far. With < the first of equals would win, and the reference would describe another
        // order.
        for (std::size_t j = i + 1; j < v.size(); ++j)
            if (v[j] <= v[m]) m = j;
        // The exchange sends the displaced element to position m, possibly past others equal to
        // it, so ties come out neither in their old order nor simply reversed. The same swap on c
        // keeps each name with its value.
        std::swap(v[i], v[m]);
        std::swap(c[i], c[m]);
    }
}

}  // namespace

// Compares sort_by_selection_order with the plain selection sort above, first on a tie that can be
// followed by hand, then on generated lists in which equal values are frequent.
TEST(ResidualAnalysis, SortKeepsTheOrderOfSelection) {
    // Three equal values, so the result shows the tie rule alone. Pass 1 picks the last element
    // and swaps it with the first: c b a. Pass 2 looks at b a, picks a and swaps: c a b.
    std::vector<float> v = {1.0f, 1.0f, 1.0f};
    std::vector<std::int32_t> names = {'a', 'b', 'c'};
    sort_by_selection_order(v, names);
    EXPECT_EQ(names, (std::vector<std::int32_t>{'c', 'a', 'b'}));

    // A constant seed, so a failing combination of n and distinct comes back on the next run.
    vtest::Lcg rng(31);
    for (const int n : {2, 7, 64, 1000}) {
        // Few distinct values force ties: 1000 elements with 2 distinct values hold at least 500
        // equal ones. With 1000 distinct values the plain ordering gets its turn too.
        for (const int distinct : {2, 5, 1000}) {
            std::vector<float> a(static_cast<std::size_t>(n));
            std::vector<std::int32_t> c(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                // Truncating to a whole number produces the ties, and subtracting 2 brings in
                // negative values: for a draw in [0, 1), distinct = 5 gives -2 to 2. Such small
                // whole numbers are exact in float, so the comparisons below need no tolerance.
                a[static_cast<std::size_t>(i)] = static_cast<float>(static_cast<int>(rng.uniform() * distinct)) - 2.0f;
                // The starting index serves as the name, which makes equal values distinguishable
                // after the sort.
                c[static_cast<std::size_t>(i)] = i;
            }
            // Both sorts work in place, so the copies have to be taken before the first one runs.
            std::vector<float> b = a;
            std::vector<std::int32_t> d = c;
            selection_sort(a, c);
            sort_by_selection_order(b, d);
            EXPECT_EQ(a, b) << n << " values, " << distinct << " distinct";
            // The check on the values would pass for any correct ascending sort; this one on the
            // names fails as soon as equal values leave in a different order.
            EXPECT_EQ(c, d) << n << " values, " << distinct << " distinct";
        }
    }
}

// Looks up the normal deviate for a probability: at table nodes, mirrored below one half, between
// two nodes, at both ends, and outside the range 0 to 1.
TEST(ResidualAnalysis, NormalDeviatesAtTheTableNodes) {
    // Pairs of deviate z and cumulative probability p, all with p >= 0.5. The lower half is
    // reached through 1 - P in the loop.
    const double nodes[][2] = {{0.0, 0.5},    {0.15, 0.5596}, {0.5, 0.6915},     {1.0, 0.8413},   {1.35, 0.91149},
                               {2.0, 0.9772}, {3.0, 0.9987},  {3.5, 0.99976736}, {5.0, 0.9999997}};
    for (const auto& [z, p] : nodes) {
        // The rounding matters most in the tail, where the distribution is so flat that a tiny
        // change in probability is a large change in the deviate. A plain double p would miss the
        // node there.
        const double P = static_cast<float>(p);  // the table holds single-precision values
        EXPECT_NEAR(SOBS1BAS6UN(P), z, 1e-6) << p;
        // By symmetry the complement of P has the deviate -z. P has 24 significant bits, so 1.0 -
        // P is exact in double and the subtraction adds no rounding of its own.
        EXPECT_NEAR(SOBS1BAS6UN(1.0 - P), -z, 1e-5) << p;
    }
    // Linear between the nodes; the ends of the table.
    EXPECT_NEAR(SOBS1BAS6UN(0.75), 0.65 + (0.75 - 0.7422f) / (0.758f - 0.7422f) * 0.05, 1e-7);
    // The true deviates of 1 and 0 are infinite; the routine answers with the finite ends of its
    // table, which come back exactly.
    EXPECT_EQ(SOBS1BAS6UN(1.0), 5.5);
    EXPECT_EQ(SOBS1BAS6UN(0.0), -5.5);
    // A probability above 1 has no place in the table and ends in StopRun. The exception is caught
    // by hand because its message is compared as well.
    try {
        SOBS1BAS6UN(1.5);
        // Reached only if the call returns; without it a lookup that accepts 1.5 would pass the
        // test unnoticed.
        ADD_FAILURE() << "no stop";
    } catch (const StopRun& s) {
        EXPECT_EQ(s.message, "ERROR IN SOBS1BAS6UN -- RNORM NOT FOUND");
    }
}

// Prints the statistics block for given counts and compares the whole output. With p residuals >=
// 0, m negative ones and N = p + m, the expected number of runs is 1 + 2pm/N, which is 3 for two
// of each sign.
TEST(ResidualAnalysis, RunsTest) {
    // One call and its text: the counts passed in, and in tail the complete expected output, not
    // just its end.
    struct Case {
        std::string what;
        int pos, neg, runs;
        std::string tail;
    };
    // Common start of the three cases with two residuals of each sign. The average 0.250 is the
    // sum 1.0 passed in the loop, divided by 4 residuals.
    const std::string block22 =
        "\n STATISTICS FOR ALL RESIDUALS :\n AVERAGE WEIGHTED RESIDUAL  : 0.250E+00\n"
        " # RESIDUALS >= 0. :      2\n # RESIDUALS < 0.  :      2\n";
    // For p = m = 2 the variance of the runs is 8 x (8 - 4) / (16 x 3) = 0.667, its root 0.816.
    // Half a run is taken off the distance to the expected 3: (2 - 3 + 0.5) / 0.816 = -0.612, and
    // (4 - 3 - 0.5) / 0.816 = 0.612. With one residual of each sign the variance is 2 x (2 - 2) /
    // 4 = 0, so no statistic can be formed, although 2 runs are just what is expected.
    const std::vector<Case> cases = {
        {"runs as expected", 2, 2, 3,
         block22 +
             " NUMBER OF RUNS  :    3  IN    4 OBSERVATIONS\n\n THE NUMBER OF RUNS EQUALS THE EXPECTED NUMBER OF RUNS\n"},
        {"too few runs", 2, 2, 2,
         block22 + " NUMBER OF RUNS  :    2  IN    4 OBSERVATIONS\n"
                   "\n INTERPRETING THE CALCULATED RUNS STATISTIC VALUE OF    -0.612    \n"
                   " NOTE: THE FOLLOWING APPLIES ONLY IF \n"
                   "        # RESIDUALS >= 0 . IS GREATER THAN 10 AND \n"
                   "        # RESIDUALS < 0.   IS GREATER THAN 10\n"
                   " THE NEGATIVE VALUE MAY INDICATE TOO FEW RUNS:\n"
                   "    IF THE VALUE IS LESS THAN -1.28, THERE IS LESS THAN A 10 PERCENT\n"
                   "       CHANCE THE VALUES ARE RANDOM,\n"
                   "    IF THE VALUE IS LESS THAN -1.645, THERE IS LESS THAN A 5 PERCENT\n"
                   "       CHANCE THE VALUES ARE RANDOM,\n"
                   "    IF THE VALUE IS LESS THAN -1.96, THERE IS LESS THAN A 2.5 PERCENT\n"
                   "       CHANCE THE VALUES ARE RANDOM.\n\n"},
        {"too many runs", 2, 2, 4,
         block22 + " NUMBER OF RUNS  :    4  IN    4 OBSERVATIONS\n"
                   "\n INTERPRETING THE CALCULATED RUNS STATISTIC VALUE OF     0.612    \n"
                   " NOTE: THE FOLLOWING APPLIES ONLY IF \n"
                   "        # RESIDUALS >= 0 . IS GREATER THAN 10 AND \n"
                   "        # RESIDUALS < 0.   IS GREATER THAN 10\n"
                   " THE POSITIVE VALUE MAY INDICATE TOO MANY RUNS:\n"
                   "    IF THE VALUE IS GREATER THAN 1.28, THERE IS LESS THAN A 10 PERCENT\n"
                   "       CHANCE THE VALUES ARE RANDOM,\n"
                   "    IF THE VALUE IS GREATER THAN 1.645, THERE IS LESS THAN A 5 PERCENT\n"
                   "       CHANCE THE VALUES ARE RANDOM,\n"
                   "    IF THE VALUE IS GREATER THAN 1.96, THERE IS LESS THAN A 2.5 PERCENT\n"
                   "       CHANCE THE VALUES ARE RANDOM.\n\n"},
        {"one of each sign", 1, 1, 2,
         "\n STATISTICS FOR ALL RESIDUALS :\n AVERAGE WEIGHTED RESIDUAL  : 0.500E+00\n"
         " # RESIDUALS >= 0. :      1\n # RESIDUALS < 0.  :      1\n NUMBER OF RUNS  :    2  IN    2 OBSERVATIONS\n"
         "\n COULD NOT CALCULATE THE RUNS STATISTIC\n"},
        {"no residual", 0, 0, 1,
         "\n STATISTICS FOR ALL RESIDUALS :\n AVERAGE WEIGHTED RESIDUAL  : 0.000E+00\n"
         " # RESIDUALS >= 0. :      0\n # RESIDUALS < 0.  :      0\n NUMBER OF RUNS  :    1  IN    0 OBSERVATIONS\n"
         "\n COULD NOT CALCULATE THE RUNS STATISTIC\n"},
    };
    for (const Case& c : cases) {
        // The cases share the same assertion line, so the trace is what tells them apart in a
        // failure report.
        SCOPED_TRACE(c.what);
        Output out;
        const int n = c.pos + c.neg;
        // The argument after out.io is the sum of the weighted residuals: 1.0 gives the averages
        // 0.250 for n = 4 and 0.500 for n = 2. With n = 0 the average must print as zero, not as
        // the result of 0/0.
        SOBS1BAS6RS(out.io, n == 4 ? 1.0f : (n == 2 ? 1.0f : 0.0f), n, c.pos, c.neg, c.runs, OUT);
        EXPECT_EQ(out.text(), c.tail);
    }
}

// The text depends on the sum of the two counts: below 35, from 35 to 200, or above 200. Both
// limits are tested from either side.
TEST(ResidualAnalysis, CommentsOnTheCorrelation) {
    const std::string head =
        "\n --------------------------------------------------------------------------\n"
        " COMMENTS ON THE INTERPRETATION OF THE CORRELATION BETWEEN\n"
        " WEIGHTED RESIDUALS AND NORMAL ORDER STATISTICS:\n";
    const std::string tail = " --------------------------------------------------------------------------\n\n";
    // The form for a sum inside the table, here with the critical values 0.943 (5%) and 0.952
    // (10%) that belong to 35 items.
    const std::string published =
        "\n The critical value for correlation at the 5% significance level is 0.943\n"
        "\n IF the reported CORRELATION is GREATER than the 5% critical value, ACCEPT\n"
        " the hypothesis that the weighted residuals are INDEPENDENT AND NORMALLY\n"
        " DISTRIBUTED at the 5% significance level.  The probability that this   \n"
        " conclusion is wrong is less than 5%.\n"
        "\n IF the reported correlation IS LESS THAN the 5% critical value REJECT the\n"
        " hypothesis that the weighted residuals are INDEPENDENT AND NORMALLY\n"
        " DISTRIBUTED at the 5% significance level.\n"
        "\n The analysis can also be done using the 10% significance level.\n"
        " The associated critical value is 0.952\n";
    {
        Output out;
        // The two counts are added: neither 30 nor 5 alone would reach the table.
        SOBS1BAS6CO(out.io, OUT, 30, 5);  // 35 items: the first row of the table
        EXPECT_EQ(out.text(), head + published + tail);
    }
    {
        Output out;
        // One item short of the table. The values of the first row are then quoted as upper
        // bounds, and the introduction speaks of rejecting.
        SOBS1BAS6CO(out.io, OUT, 34, 0);
        EXPECT_EQ(out.text(), head +
                                  "\n Generally, IF the reported CORRELATION is LESS than the critical value,\n"
                                  " at the selected significance level (usually 5 or 10%), the hypothesis\n"
                                  " that the weighted residuals are INDEPENDENT AND NORMALLY DISTRIBUTED\n"
                                  " would be REJECTED.  HOWEVER, in this case, conditions are outside of\n"
                                  " the range of published critical values as discussed below.\n"
                                  "\n The sum of the number of observations and prior information items is    34\n"
                                  " which is less than 35, the minimum value for which critical values are\n"
                                  " published.  Therefore, the critical values for the 5 and 10% significance\n"
                                  " levels are less than 0.943 and 0.952, respectively.\n"
                                  "\n CORRELATIONS GREATER than these critical values indicate that, probably, the \n"
                                  " weighted residuals ARE INDEPENDENT AND NORMALLY DISTRIBUTED.\n"
                                  "\n Correlations LESS than these critical values MAY BE ACCEPTABLE, and\n"
                                  " rejection of the hypothesis is not necessarily warranted.\n"
                                  "\n The Kolmogorov-Smirnov test can be used to further evaluate the residuals.\n" +
                                  tail);
    }
    {
        Output out;
        // One item past the table. Now the values of the last row serve as lower bounds, and the
        // introduction speaks of accepting.
        SOBS1BAS6CO(out.io, OUT, 201, 0);
        EXPECT_EQ(out.text(), head +
                                  "\n Generally, IF the reported CORRELATION is GREATER than the critical value,\n"
                                  " at the selected significance level (usually 5 or 10%), the hypothesis\n"
                                  " that the weighted residuals are INDEPENDENT AND NORMALLY DISTRIBUTED\n"
                                  " would be ACCEPTED.  HOWEVER, in this case, conditions are outside of\n"
                                  " the range of published critical values as discussed below.\n"
                                  "\n The sum of the number of observations and prior information items is   201\n"
                                  " which is greater than 200, the maximum value for which critical values are\n"
                                  " published.  Therefore, the critical values for the 5 and 10% significance\n"
                                  " levels are greater than 0.987 and 0.989, respectively.\n"
                                  "\n CORRELATIONS GREATER THAN these critical values suggest that, probably,\n"
                                  " the weighted residuals ARE INDEPENDENT AND NORMALLY DISTRIBUTED.\n"
                                  "\n Correlations LESS THAN these critical values clearly indicate that we CAN\n"
                                  " REJECT the hypothesis.\n"
                                  "\n The Kolmogorov-Smirnov test can be used to further evaluate the residuals.\n" +
                                  tail);
    }
    // Inside the table: interpolated between its rows.
    for (const auto& [n, r05] : {std::pair{36, "0.944"}, std::pair{200, "0.987"}}) {
        Output out;
        SOBS1BAS6CO(out.io, OUT, n, 0);
        // The newline in the search string pins the number down to its last digit. That n = 200
        // still finds a value while 201 does not shows that the upper limit is inclusive.
        EXPECT_NE(out.text().find(std::string("significance level is ") + r05 + "\n"), std::string::npos) << n;
    }
}

// --- the analysis at the end of a simulation ---------------------------------------------------

namespace {

// Declares each entry in x a head observation, with no flows. The counts are taken from the
// current size, so this must be called after the last add.
Obs1Bas6 counts_of(const Arrays& x) {
    Obs1Bas6 o;
    o.ND = o.NH = o.NHTOT = static_cast<int>(x.val.size());
    return o;
}

// n heads with weighted residuals 1, -2, 3, -4, ... (weight 1).
Arrays alternating(int n) {
    Arrays x;
    // The simulated value is 0 and the weight 1, so the weighted residual is the observed value
    // itself. Odd numbers come out positive and even ones negative, and OBS1 to OBSn carry the
    // magnitudes 1 to n.
    for (int i = 1; i <= n; ++i) x.add("OBS" + std::to_string(i), static_cast<float>(i % 2 ? i : -i), 0.0f, 1.0f);
    return x;
}

}  // namespace

// Checks how many rows the table of extremes gets, then the full text for ten residuals.
TEST(ResidualAnalysis, SmallestAndLargestPairs) {
    // The table shows min(n / 2, 5) rows, with whole-number division: 9 residuals give 4 and leave
    // the middle one out, 12 are cut off at 5, and a single one gives no row.
    for (const auto& [n, pairs] : {std::pair{1, 0}, std::pair{9, 4}, std::pair{10, 5}, std::pair{12, 5}}) {
        SCOPED_TRACE(n);
        Arrays x = alternating(n);
        Obs1Bas6 o = counts_of(x);
        // With unit weights the sum of squares is the objective function, the divisor for the
        // percentages in the table.
        float ss = 0.0f;
        for (float v : x.val) ss += v * v;
        o.SSWRTOT = ss;
        Output out;
        OBS1BAS6RE(out.io, o, x.view(), PriorInformation{}, OUT, OUT, -1);
        const std::string text = out.text();
        // The 9 is the length of the string searched for. Its newline is essential: the heading
        // holds OBJ FUNC twice, and only the right-hand one ends its line.
        const std::size_t from = text.find("OBJ FUNC\n") + 9;
        // The match starts at the newline of the blank line after the last row, so from equals to
        // when there are no rows.
        const std::size_t to = text.find("\n STATISTICS FOR ALL RESIDUALS");
        int rows = 0;
        // Each step jumps behind the next newline, one per row. After the last row p lands exactly
        // on to, which ends the count.
        for (std::size_t p = from; p < to; p = text.find('\n', p) + 1) ++rows;
        EXPECT_EQ(rows, pairs);
    }
    // Ten residuals: the text, with the shares of the objective function.
    Arrays x = alternating(10);
    Obs1Bas6 o = counts_of(x);
    // 1 + 4 + 9 + ... + 100 = 385, so OBS10 has the share 100 / 385 = 25.97 percent and OBS9 has
    // 81 / 385 = 21.04 percent.
    o.SSWRTOT = 385.0f;
    // The counts are set by hand because the analysis reads them from o; in file order SOBS1BAS6OH
    // would have filled them beforehand.
    o.NRESUSED = 10;
    o.NRESPOS = 5;
    o.NRESNEG = 5;
    o.NRUNS = 10;
    Output out;
    OBS1BAS6RE(out.io, o, x.view(), PriorInformation{}, OUT, OUT, -1);
    const std::string text = out.text();
    // The left half climbs from the low end of the sorted list and the right half descends from
    // the high end. Position alone decides, not sign: OBS1 with +1.00 is listed among the largest.
    EXPECT_NE(text.find("\n ORDERED DEPENDENT-VARIABLE WEIGHTED RESIDUALS\n"
                        " NUMBER OF RESIDUALS INCLUDED:        10\n"
                        "     -10.0      -8.00      -6.00      -4.00      -2.00       1.00       3.00    \n"
                        "      5.00       7.00       9.00    \n"
                        "\n SMALLEST AND LARGEST WEIGHTED RESIDUALS\n\n"
                        "      SMALLEST WEIGHTED RESIDUALS      |       LARGEST WEIGHTED RESIDUALS\n"
                        "                WEIGHTED   PERCENT OF  |                 WEIGHTED   PERCENT OF\n"
                        " NAME           RESIDUAL    OBJ FUNC   |  NAME           RESIDUAL    OBJ FUNC\n"
                        " OBS10          -10.0        25.97     |  OBS9            9.00        21.04\n"
                        " OBS8           -8.00        16.62     |  OBS7            7.00        12.73\n"
                        " OBS6           -6.00         9.35     |  OBS5            5.00         6.49\n"
                        " OBS4           -4.00         4.16     |  OBS3            3.00         2.34\n"
                        " OBS2           -2.00         1.04     |  OBS1            1.00         0.26\n"),
              std::string::npos)
        << text;
    // Ten alternating signs: ten runs where six are expected.
    EXPECT_NE(text.find(" NUMBER OF RUNS  :   10  IN   10 OBSERVATIONS\n"), std::string::npos);
    // The expected number is 1 + 2 x 5 x 5 / 10 = 6, and ten runs give (10 - 6 - 0.5) / 1.49 =
    // 2.35, on the positive side.
    EXPECT_NE(text.find(" THE POSITIVE VALUE MAY INDICATE TOO MANY RUNS:"), std::string::npos);
    // Only the leading "0." of the correlation is compared, so the test does not fix its digits.
    EXPECT_NE(text.find(" CORRELATION BETWEEN ORDERED WEIGHTED RESIDUALS AND NORMAL ORDER STATISTICS\n"
                        " FOR OBSERVATIONS =    0."),
              std::string::npos);
    EXPECT_EQ(text.find("PRIOR INFORMATION ="), std::string::npos);
}

// Two inputs that would lead to a division by zero: no residual in use, and an objective function
// of 0.
TEST(ResidualAnalysis, NothingUsedAndAZeroObjectiveFunction) {
    {
        Arrays x = alternating(3);
        // A negative weight marks an observation as omitted, so none of the three enters the list.
        for (float& w : x.wt) w = -1.0f;
        Obs1Bas6 o = counts_of(x);
        Output out;
        OBS1BAS6RE(out.io, o, x.view(), PriorInformation{}, OUT, OUT, -1);
        const std::string text = out.text();
        // The blank line follows the count directly: an empty list prints no row of values.
        EXPECT_NE(text.find(" ORDERED DEPENDENT-VARIABLE WEIGHTED RESIDUALS\n"
                            " NUMBER OF RESIDUALS INCLUDED:         0\n\n SMALLEST"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\n COULD NOT CALCULATE THE RUNS STATISTIC\n"), std::string::npos);
        EXPECT_NE(text.find("\n COULD NOT CALCULATE THE CORRELATION BETWEEN ORDERED WEIGHTED RESIDUALS AND\n"
                            " NORMAL ORDER STATISTICS (EQ.38 OF TEXT)\n"),
                  std::string::npos);
        EXPECT_EQ(text.find("NaN"), std::string::npos);
    }
    {
        Arrays x;
        // Observed and simulated values agree, so both residuals are 0 and their share of the
        // objective function would be 0/0. The table has to show 0.00 instead.
        x.add("A", 1.0f, 1.0f, 1.0f);
        x.add("B", 2.0f, 2.0f, 1.0f);
        Obs1Bas6 o = counts_of(x);
        o.SSWRTOT = 0.0f;
        Output out;
        OBS1BAS6RE(out.io, o, x.view(), PriorInformation{}, OUT, OUT, -1);
        // The two residuals tie, and the sort puts the last of equals first. That is why B stands
        // on the smallest side and A on the largest.
        EXPECT_NE(out.text().find(" B              0.000E+00     0.00     |  A              0.000E+00     0.00\n"),
                  std::string::npos)
            << out.text();
    }
}

// With a full weight matrix an entry mixes the residuals of the observations
// in use only, as the residual tables do.
TEST(ResidualAnalysis, FullWeightMatrixLeavesOmittedObservationsOut) {
    Arrays x;
    x.add("Q1", -10.0f, -8.0f, 0.0f);
    x.add("Q2", -6.0f, -7.0f, 0.0f);
    x.add("Q3", -4.0f, -1.0f, 0.0f);
    // Square root of the weight matrix first, then the weight matrix, both column by column. Row 1
    // of the root is therefore 0.5, 0.2, 0.7. The -1.0 at the end is the diagonal weight of Q3 and
    // marks it as omitted.
    x.weights(3, {0.5f, 0.1f, 0.0f, 0.2f, 2.0f, 0.0f, 0.7f, 0.0f, 1.0f}, {0.25f, 0, 0, 0, 4.0f, 0, 0, 0, -1.0f});
    Obs1Bas6 o;
    o.ND = 3;
    o.NDMH = o.NDMHDIM = 3;
    // Switches from one diagonal weight per residual to the sum over a whole matrix row.
    o.IFULLCOV = 1;
    o.SSWRTOT = 1.0f;
    Output out;
    OBS1BAS6RE(out.io, o, x.view(), PriorInformation{}, OUT, OUT, -1);
    // Q1: -2 x 0.5 + 1 x 0.2 = -0.8 (Q3's -3 x 0.7 left out); Q2: -2 x 0.1 + 1 x 2.0 = 1.8.
    EXPECT_NE(out.text().find(" NUMBER OF RESIDUALS INCLUDED:         2\n    -0.800       1.80    \n"),
              std::string::npos)
        << out.text();
}

// With estimation the prior information joins the list: a log-transformed
// parameter enters as its logarithm; a name that is a parameter's (in any
// case) is marked.
TEST(ResidualAnalysis, PriorInformationJoinsTheList) {
    Arrays x;
    x.add("H1", 10.0f, 9.0f, 1.0f);
    x.add("H2", 10.0f, 10.5f, 1.0f);
    // Names of the prior information follow those of the observations: the equation first, then
    // the entry counted by IPR. The plot symbols grow by the same two entries.
    x.names.emplace_back("EQ1");
    x.names.emplace_back("hk_sand");
    x.plot.push_back(0);
    x.plot.push_back(0);
    Obs1Bas6 o;
    o.ND = o.NH = o.NHTOT = 2;
    // A divisor that keeps the share easy to check: 1.0 squared / 10 = 10.00 percent.
    o.SSWRTOT = 10.0f;
    const std::vector<float> priEq = {1.0f, 0.0f, 2.0f};  // 1 x ln(HK_SAND) = 2.0
    const std::vector<float> priWt = {4.0f};
    // Unlike the weight 4.0 of the equation, whose root 2 is applied, this 2.0 multiplies the
    // difference as it is.
    const std::vector<float> prcVal = {1.5f}, prcWtSq = {2.0f};
    // Parameter numbers count from 1, so the 2 selects OTHER with the value 1.0. Its ln flag is 0
    // and the value enters without a logarithm; the first parameter has the flag set.
    const std::vector<std::int32_t> iprcpar = {2}, ln = {1, 0};
    const std::vector<float> parvalue = {std::exp(1.5f), 1.0f};
    const std::vector<FixedStr<10>> parnam = {"HK_SAND", "OTHER"};
    PriorInformation p;
    p.MPR = 1;
    p.IPR = 1;
    p.NPLIST = 2;
    p.PRIEQ = priEq;
    p.PRIWT = priWt;
    p.PRCVAL = prcVal;
    p.PRCWTSQ = prcWtSq;
    p.IPRCPAR = iprcpar;
    p.LN = ln;
    p.PARVALUE = parvalue;
    p.PARNAM = parnam;
    ObservationArrays a = x.view();
    a.NAMES = x.names;
    Output out;
    // The last argument is 1 here, where the tests without prior information pass -1.
    OBS1BAS6RE(out.io, o, a, p, OUT, OUT, 1);
    const std::string text = out.text();
    // (2.0 - ln(e^1.5)) x 2 = 1.0; (1.5 - 1.0) x 2 = 1.0.
    EXPECT_NE(text.find("\n ORDERED WEIGHTED RESIDUALS\n NUMBER OF RESIDUALS INCLUDED:         4\n"
                        "    -0.500       1.00       1.00       1.00    \n"),
              std::string::npos)
        << text;
    // Three of the four values print as 1.00, and hk_sand, the last entered, sorts ahead of the
    // others. That makes it second in the list and puts it in the left half of the two rows. The
    // lower-case name still matches HK_SAND and gets the star.
    EXPECT_NE(text.find(" hk_sand    *    1.00        10.00     |"), std::string::npos) << text;
    EXPECT_NE(text.find("\n * WEIGHTED RESIDUAL ASSOCIATED WITH CORRELATED PRIOR INFORMATION\n"), std::string::npos);
    EXPECT_NE(text.find(" FOR OBSERVATIONS AND PRIOR INFORMATION ="), std::string::npos);
}
