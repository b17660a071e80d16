// Residual analysis: the ordering of the weighted residuals, their normal
// order statistics and "._nm" file, the runs test, the correlation with the
// normal order statistics and its interpretation, and the smallest and
// largest weighted residuals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "observations/obs1bas6_output.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// The standard normal distribution: Z and its cumulative probability P.
constexpr int NORMAL_ROWS = 54;
constexpr float NORMAL_Z[NORMAL_ROWS] = {
    0.0f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 0.95f,
    1.0f, 1.05f, 1.1f, 1.15f, 1.2f, 1.25f, 1.3f, 1.35f, 1.4f, 1.45f, 1.5f, 1.55f, 1.6f, 1.65f, 1.7f, 1.75f, 1.8f, 1.85f,
    1.9f, 1.95f, 2.0f, 2.1f,  2.2f, 2.3f,  2.4f, 2.5f,  2.6f, 2.7f,  2.8f, 2.9f,  3.0f, 3.5f,  4.0f, 4.5f,  5.0f, 5.5f};
// Only the upper half of the distribution is tabulated; SOBS1BAS6UN mirrors the lower half. The
// values must rise strictly, because the lookup is a binary search and the interpolation divides
// by the difference of neighbours.
constexpr float NORMAL_P[NORMAL_ROWS] = {
    0.5f,     0.5596f,  0.5793f,  0.5987f, 0.6179f,     0.6368f,     0.6554f,    0.6736f,    0.6915f,
    0.7088f,  0.7257f,  0.7422f,  0.758f,  0.7734f,     0.7881f,     0.8023f,    0.8159f,    0.8289f,
    0.8413f,  0.8531f,  0.8643f,  0.8749f, 0.8849f,     0.8944f,     0.9032f,    0.91149f,   0.91924f,
    0.92647f, 0.93319f, 0.93943f, 0.9452f, 0.95053f,    0.95543f,    0.95994f,   0.96407f,   0.96784f,
    0.97128f, 0.97441f, 0.9772f,  0.9821f, 0.9861f,     0.9893f,     0.9918f,    0.9938f,    0.9953f,
    0.9965f,  0.9974f,  0.9981f,  0.9987f, 0.99976736f, 0.99996835f, 0.9999966f, 0.9999997f, 1.0f};

// The list of the analysis: weighted residuals with the observation number
// that names each.
struct ResidualList {
    // The two vectors run in parallel: add appends to both and sort exchanges both, so element k
    // of one belongs to element k of the other.
    std::vector<float> value;
    // Numbers 1..ND are observations, ND+1..ND+MPR the prior-information equations, and the IPR
    // correlated-prior entries follow. The same number minus 1 indexes NAMES.
    std::vector<std::int32_t> number;
    // Accumulated in the order of the add calls, in single precision; sorting leaves it as it is.
    float sum = 0.0f;

    void add(float v, int N) {
        value.push_back(v);
        number.push_back(N);
        sum += v;
    }
    int size() const { return static_cast<int>(value.size()); }
    // An empty list gives 0 instead of 0/0.
    float average() const { return value.empty() ? 0.0f : sum / static_cast<float>(value.size()); }
    void sort() { sort_by_selection_order(value, number); }
};

// The correlation between the ordered list and the normal order
// statistics; -1 when it cannot be formed.
float normal_correlation(const ResidualList& list) {
    // The list must already be sorted ascending, since entry i is paired with the i-th order
    // statistic. The result is the square of the correlation coefficient, so a value that can be
    // formed is not negative and -1 is free to mark failure.
    const int n = list.size();
    const double average = list.average();
    double sdz = 0.0, sdd = 0.0, szz = 0.0;
    for (int i = 1; i <= n; ++i) {
        // The deviate is taken at the middle of the i-th of n equal slices of probability: for n =
        // 4 at 0.125, 0.375, 0.625 and 0.875. These lie symmetrically about 0.5, so the deviates
        // average zero and, unlike the residuals, need no centring.
        const double z = SOBS1BAS6UN((i - 0.5) / n);
        const double d = list.value[static_cast<std::size_t>(i - 1)] - average;
        sdz += d * z;
        sdd += d * d;
        szz += z * z;
    }
    // The product is zero for an empty list, for a single entry (its deviate at 0.5 is 0) and when
    // no entry differs from the average. A product that is not a number also fails the test and
    // gives -1.
    return sdd * szz > 0.0 ? static_cast<float>(sdz * sdz / (sdd * szz)) : -1.0f;
}

void write_ordered(Units& io, int out_unit, std::string_view title, const ResidualList& list) {
    io.write(out_unit, "(/,A,/,' NUMBER OF RESIDUALS INCLUDED:',I10)", title, list.size());
    // The format holds seven values a line and is reused until the list is exhausted. An empty
    // list gets its title and count alone.
    if (list.size() > 0) io.write(out_unit, "(3X,7G11.3)", std::span<const float>(list.value));
}

void write_correlations(Units& io, int out_unit, float R1, float R2, int ND, int NPRIOR) {
    // R1 is -1 when normal_correlation could not form it; a correlation of exactly 0 is reported
    // the same way.
    if (R1 <= 0.0f) {
        io.write(out_unit,
                 "(/,' COULD NOT CALCULATE THE CORRELATION BETWEEN ORDERED WEIGHTED RESIDUALS AND',/,"
                 "' NORMAL ORDER STATISTICS (EQ.38 OF TEXT)')");
    } else {
        io.write(out_unit,
                 "(/,' CORRELATION BETWEEN ORDERED WEIGHTED RESIDUALS AND NORMAL ORDER STATISTICS',/,"
                 "' FOR OBSERVATIONS =',G13.3)",
                 R1);
    }
    // R2 stays at -1 when no prior information joined the list, so nothing is printed here for a
    // run without it.
    if (R2 > 0.0f) {
        io.write(out_unit,
                 "(/,' CORRELATION BETWEEN ORDERED WEIGHTED RESIDUALS AND NORMAL ORDER STATISTICS',/,"
                 "' FOR OBSERVATIONS AND PRIOR INFORMATION =',G13.3)",
                 R2);
    }
    SOBS1BAS6CO(io, out_unit, ND, NPRIOR);
}

}  // namespace

// --- ordering -------------------------------------------------------------------------------

void sort_by_selection_order(std::span<float> values, std::span<std::int32_t> carried) {
    // Selection with exchange takes, at each position I, the last position
    // from I on that holds the smallest value and exchanges the two. A
    // tournament tree over the positions gives that winner at its root:
    // each node keeps the better of its two halves, the upper half winning
    // ties. A settled position leaves the tree; the exchanged value is
    // entered at its new position.
    const std::size_t n = values.size();
    // The early return also keeps n - 1 in the main loop from wrapping around for an empty list.
    if (n < 2) return;
    constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
    std::size_t size = 1;
    while (size < n) size <<= 1;
    // The tree is stored as an array: node k has children 2k and 2k+1, the root is element 1 and
    // the leaf of position i is element size+i. For n = 5 the size is 8, and the leaves 13..15
    // stay NONE as padding. The nodes hold positions, not values.
    std::vector<std::uint32_t> tree(2 * size, NONE);
    auto better = [&](std::uint32_t lower, std::uint32_t upper) {
        if (lower == NONE) return upper;
        if (upper == NONE) return lower;
        // The <= makes the later position win a tie, which fixes the order of equal values. For
        // equal a, b, c the first step exchanges positions 0 and 2 (c, b, a), the second positions
        // 1 and 2 (c, a, b).
        return values[upper] <= values[lower] ? upper : lower;
    };
    for (std::size_t i = 0; i < n; ++i) tree[size + i] = static_cast<std::uint32_t>(i);
    // Counting down forms both children before their parent. The loop ends at k = 0, which is not
    // a node.
    for (std::size_t k = size - 1; k >= 1; --k) tree[k] = better(tree[2 * k], tree[2 * k + 1]);
    // Sets one leaf and decides every node between it and the root again. It reads VALUES through
    // better, so an exchange must be made before the call.
    auto update = [&](std::size_t position, std::uint32_t leaf) {
        std::size_t k = size + position;
        tree[k] = leaf;
        for (k >>= 1; k >= 1; k >>= 1) tree[k] = better(tree[2 * k], tree[2 * k + 1]);
    };
    // A CARRIED span shorter than VALUES is left entirely untouched, not moved in part.
    const bool carry = carried.size() >= n;
    // The last position needs no step, since what remains there is the largest value.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The root is never before i, because the positions already settled have been set to NONE.
        const std::size_t p = tree[1];
        if (p != i) {
            std::swap(values[i], values[p]);
            if (carry) std::swap(carried[i], carried[p]);
            // The leaf still names position p, but the value there has changed, so the matches
            // above it have to be decided again.
            update(p, static_cast<std::uint32_t>(p));
        }
        update(i, NONE);
    }
}

double SOBS1BAS6UN(double P) {
    // The distribution is symmetric, so a probability below one half is looked up as 1 - P and the
    // sign is turned at the end. For example, P = 0.4 is looked up as 0.6.
    const double Q = P >= 0.5 ? P : 1.0 - P;
    // Q = 1 is the last row and has no row above it to interpolate towards; without this return it
    // would reach the stop below. It also takes in a P so small that 1 - P rounds to 1.
    if (Q == 1.0) return P < 0.5 ? -5.5 : 5.5;
    // The row with P(I) <= Q < P(I+1).
    const float* row = std::upper_bound(NORMAL_P, NORMAL_P + NORMAL_ROWS, Q,
                                        [](double q, float p) { return q < static_cast<double>(p); });
    // The search returns the first row above Q, so the row before it is the last one not above Q.
    const std::ptrdiff_t I = row - NORMAL_P - 1;
    if (!(Q >= 0.5) || I < 0 || I >= NORMAL_ROWS - 1) USTOP("ERROR IN SOBS1BAS6UN -- RNORM NOT FOUND");
    const double p0 = NORMAL_P[I], p1 = NORMAL_P[I + 1];
    const double z0 = NORMAL_Z[I], z1 = NORMAL_Z[I + 1];
    // For Q = 0.6 the rows are 0.5987 (Z = 0.25) and 0.6179 (Z = 0.3), giving 0.25 + 0.0013/0.0192
    // * 0.05, about 0.2534. P = 0.4 then returns about -0.2534.
    const double Z = z0 + (Q - p0) / (p1 - p0) * (z1 - z0);
    return P < 0.5 ? -Z : Z;
}

void SOBS1BAS6OR(Units& io, std::span<float> WTRESV, std::span<float> NOSVEC, int IUNM, int NRESUSED,
                 std::span<std::int32_t> IOBSUSED, std::span<const std::int32_t> PLOTSYM,
                 std::span<const FixedStr<12>> NAMES) {
    // The count is cut to the shortest of the three spans, and a negative NRESUSED counts as none,
    // so the calls of first(n) below stay within their spans.
    const std::size_t n = std::min(
        {static_cast<std::size_t>(NRESUSED < 0 ? 0 : NRESUSED), WTRESV.size(), NOSVEC.size(), IOBSUSED.size()});
    // This reorders the caller's arrays: afterwards WTRESV(i) no longer belongs to the i-th used
    // observation, and IOBSUSED(i) is what tells which one it is.
    sort_by_selection_order(WTRESV.first(n), IOBSUSED.first(n));
    for (std::size_t i = 0; i < n; ++i)
        NOSVEC[i] = static_cast<float>(SOBS1BAS6UN((static_cast<double>(i + 1) - 0.5) / static_cast<double>(n)));
    for (std::size_t i = 0; i < n; ++i) {
        // PLOTSYM and NAMES are still in the original order, so they are reached through the
        // carried number and not through i. A number outside them gives symbol 0 and a default
        // name.
        const int N = IOBSUSED[i];
        const std::size_t k = static_cast<std::size_t>(N - 1);
        const int symbol = N >= 1 && k < PLOTSYM.size() ? PLOTSYM[k] : 0;
        const FixedStr<12> name = N >= 1 && k < NAMES.size() ? NAMES[k] : FixedStr<12>();
        io.write(IUNM, "(G15.7,1X,G15.7,1X,I5,2X,A12)", WTRESV[i], NOSVEC[i], symbol, name);
    }
}

// --- runs test --------------------------------------------------------------------------------

void SOBS1BAS6RS(Units& io, float SUMWR, int NRES, int NPOS, int NNEG, int NRUNS, int out_unit) {
    // The counts are converted before they are multiplied: 50000 of each sign would make 2 * NPOS
    // * NNEG = 5E9, beyond a 32-bit integer.
    const float positive = static_cast<float>(NPOS), negative = static_cast<float>(NNEG);
    const float runs = static_cast<float>(NRUNS);
    const float T = 2.0f * positive * negative;
    const float S = positive + negative;
    io.write(out_unit,
             "(/,' STATISTICS FOR ALL RESIDUALS :',/,' AVERAGE WEIGHTED RESIDUAL  :',E10.3,/,"
             "' # RESIDUALS >= 0. :',I7,/,' # RESIDUALS < 0.  :',I7,/,"
             "' NUMBER OF RUNS  :',I5,'  IN',I5,' OBSERVATIONS')",
             NRES > 0 ? SUMWR / static_cast<float>(NRES) : 0.0f, NPOS, NNEG, NRUNS, NRES);
    // T is 0 when one sign does not occur, and T = S for one residual of each sign, where the
    // variance below would be 0. Once T exceeds S there are at least three residuals, so S - 1 is
    // positive too.
    if (T <= 0.0f || T <= S) {
        io.write(out_unit, "(/,' COULD NOT CALCULATE THE RUNS STATISTIC')");
        return;
    }
    // With 12 residuals >= 0 and 8 below, T = 192 and S = 20: 10.6 runs are expected with a sigma
    // of about 2.085. For 6 runs z_plus is (6 - 10.6 + 0.5)/2.085, about -1.97, and the message on
    // too few runs is printed.
    const float expected = T / S + 1.0f;
    const float sigma = std::sqrt(T * (T - S) / (S * S * (S - 1.0f)));
    // The half run is a continuity correction towards the expected number: z_plus serves a count
    // below it, z_minus a count above it.
    const float z_plus = (runs - expected + 0.5f) / sigma;
    const float z_minus = (runs - expected - 0.5f) / sigma;
    if (std::fabs(expected - runs) < 1.0E-30f) {
        io.write(out_unit, "(/,' THE NUMBER OF RUNS EQUALS THE EXPECTED NUMBER OF RUNS')");
        return;
    }
    // The pieces are pasted between quotation marks inside the format, so an apostrophe in one of
    // them would end the literal early. Z is the one value the format takes.
    auto interpret = [&](float z, const char* sign_line, const char* a, const char* b, const char* c) {
        io.write(out_unit,
                 std::string("(/,' INTERPRETING THE CALCULATED RUNS STATISTIC VALUE OF ',G13.3,/,"
                             "' NOTE: THE FOLLOWING APPLIES ONLY IF ',/,"
                             "'        # RESIDUALS >= 0 . IS GREATER THAN 10 AND ',/,"
                             "'        # RESIDUALS < 0.   IS GREATER THAN 10',/,'") +
                     sign_line + "',/,'" + a +
                     " THERE IS LESS THAN A 10 PERCENT',/,7X,'CHANCE THE VALUES ARE RANDOM,',/,'" + b +
                     " THERE IS LESS THAN A 5 PERCENT',/,7X,'CHANCE THE VALUES ARE RANDOM,',/,'" + c +
                     " THERE IS LESS THAN A 2.5 PERCENT',/,7X,'CHANCE THE VALUES ARE RANDOM.',/)",
                 z);
    };
    // At most one of the two messages appears: z_plus is negative when the runs fall short by more
    // than 0.5, z_minus positive when they exceed by more than 0.5. A count closer than that
    // prints neither.
    if (z_plus < 0.0f)
        interpret(z_plus, " THE NEGATIVE VALUE MAY INDICATE TOO FEW RUNS:", "    IF THE VALUE IS LESS THAN -1.28,",
                  "    IF THE VALUE IS LESS THAN -1.645,", "    IF THE VALUE IS LESS THAN -1.96,");
    if (z_minus > 0.0f)
        interpret(z_minus, " THE POSITIVE VALUE MAY INDICATE TOO MANY RUNS:", "    IF THE VALUE IS GREATER THAN 1.28,",
                  "    IF THE VALUE IS GREATER THAN 1.645,", "    IF THE VALUE IS GREATER THAN 1.96,");
}

// --- comments on the correlation ----------------------------------------------------------------

void SOBS1BAS6CO(Units& io, int out_unit, int ND, int NPRIOR) {
    const int N = ND + NPRIOR;
    float R05 = 0.0f, R10 = 0.0f;
    int flag = 0;
    // The flag selects the text below: 1 for a count with published critical values, 2 for a count
    // above their range, anything else for one below it. The limits 35 and 200 are written out in
    // the messages and must agree with the range RSTAT works with.
    RSTAT(N, R05, R10, flag);
    io.write(out_unit,
             "(/,1X,74('-'),/,' COMMENTS ON THE INTERPRETATION OF THE CORRELATION BETWEEN',/,"
             "' WEIGHTED RESIDUALS AND NORMAL ORDER STATISTICS:')");
    if (flag == 1) {
        io.write(out_unit,
                 "(/,' The critical value for correlation at the 5% significance level is ',F5.3,//,"
                 "' IF the reported CORRELATION is GREATER than the 5% critical value, ACCEPT',/,"
                 "' the hypothesis that the weighted residuals are INDEPENDENT AND NORMALLY',/,"
                 "' DISTRIBUTED at the 5% significance level.  The probability that this   ',/,"
                 "' conclusion is wrong is less than 5%.',//,"
                 "' IF the reported correlation IS LESS THAN the 5% critical value REJECT the',/,"
                 "' hypothesis that the weighted residuals are INDEPENDENT AND NORMALLY',/,"
                 "' DISTRIBUTED at the 5% significance level.',//,"
                 "' The analysis can also be done using the 10% significance level.',/,"
                 "' The associated critical value is ',F5.3)",
                 R05, R10);
    } else {
        // In both cases outside the range the critical values serve as bounds: upper bounds for a
        // small count and lower bounds for a large one. Hence one text speaks of a correlation
        // that is LESS, the other of one that is GREATER.
        const bool above = flag == 2;
        io.write(out_unit, std::string("(/,' Generally, IF the reported CORRELATION is ") +
                               (above ? "GREATER" : "LESS") +
                               " than the critical value,',/,"
                               "' at the selected significance level (usually 5 or 10%), the hypothesis',/,"
                               "' that the weighted residuals are INDEPENDENT AND NORMALLY DISTRIBUTED',/,"
                               "' would be " +
                               (above ? "ACCEPTED" : "REJECTED") +
                               ".  HOWEVER, in this case, conditions are outside of',/,"
                               "' the range of published critical values as discussed below.')");
        if (!above) {
            io.write(out_unit,
                     "(/,' The sum of the number of observations and prior information items is ',I5,/,"
                     "' which is less than 35, the minimum value for which critical values are',/,"
                     "' published.  Therefore, the critical values for the 5 and 10% significance',/,"
                     "' levels are less than ',F5.3,' and ',F5.3,', respectively.',//,"
                     "' CORRELATIONS GREATER than these critical values indicate that, probably, the ',/,"
                     "' weighted residuals ARE INDEPENDENT AND NORMALLY DISTRIBUTED.',//,"
                     "' Correlations LESS than these critical values MAY BE ACCEPTABLE, and',/,"
                     "' rejection of the hypothesis is not necessarily warranted.',//,"
                     "' The Kolmogorov-Smirnov test can be used to further evaluate the residuals.')",
                     N, R05, R10);
        } else {
            io.write(out_unit,
                     "(/,' The sum of the number of observations and prior information items is ',I5,/,"
                     "' which is greater than 200, the maximum value for which critical values are',/,"
                     "' published.  Therefore, the critical values for the 5 and 10% significance',/,"
                     "' levels are greater than ',F5.3,' and ',F5.3,', respectively.',//,"
                     "' CORRELATIONS GREATER THAN these critical values suggest that, probably,',/,"
                     "' the weighted residuals ARE INDEPENDENT AND NORMALLY DISTRIBUTED.',//,"
                     "' Correlations LESS THAN these critical values clearly indicate that we CAN',/,"
                     "' REJECT the hypothesis.',//,"
                     "' The Kolmogorov-Smirnov test can be used to further evaluate the residuals.')",
                     N, R05, R10);
        }
    }
    io.write(out_unit, "(1X,74('-'),/)");
}

// --- the analysis at the end of the simulation ------------------------------------------------------

void OBS1BAS6RE(Units& io, const Obs1Bas6& obs, const ObservationArrays& a, const PriorInformation& prior, int IUGLOB,
                int IULIST, int PROCMODE) {
    // Reading beyond a span gives 0, so an array of the prior information that was not supplied
    // adds nothing to the sums.
    auto at = [](std::span<const float> s, std::size_t k) { return k < s.size() ? s[k] : 0.0f; };

    // 1. The weighted residuals of the used observations; a full weight
    // matrix mixes the residuals of the used observations only.
    ResidualList list;
    list.value.reserve(static_cast<std::size_t>(obs.ND + prior.MPR + prior.IPR));
    list.number.reserve(list.value.capacity());
    for (int N = 1; N <= obs.ND; ++N) {
        if (!observation_used(obs, a, N)) continue;
        // Head observations come first, as numbers 1..NHTOT, and keep their own weights even when
        // the flow observations have a full matrix. The matrix therefore spans NHTOT+1..ND.
        const bool full = N > obs.NHTOT && obs.IFULLCOV == 1;
        list.add(weighted_observation(obs, a, N, full, obs.NHTOT + 1, obs.ND).weighted_residual, N);
    }

    // 2-4. Ordered, listed, correlated with the normal order statistics.
    list.sort();
    write_ordered(io, IULIST, " ORDERED DEPENDENT-VARIABLE WEIGHTED RESIDUALS", list);
    // R1 must be formed here, before prior information joins the same list, as it stands for the
    // observations alone.
    const float R1 = normal_correlation(list);

    // 5. With parameter estimation, the prior information joins the list.
    float R2 = -1.0f;
    if (PROCMODE > 0 && (prior.MPR > 0 || prior.IPR > 0)) {
        // J is a parameter number counted from 1. A J of 0 wraps to a huge index and gives 0. A
        // parameter with LN > 0 enters by its natural logarithm.
        auto value_of = [&](int J) {
            const std::size_t k = static_cast<std::size_t>(J - 1);
            const float v = k < prior.PARVALUE.size() ? prior.PARVALUE[k] : 0.0f;
            const bool logarithm = k < prior.LN.size() && prior.LN[k] > 0;
            return logarithm ? std::log(v) : v;
        };
        // Each equation is a column of NPLIST coefficients followed by its measured value. With
        // NPLIST = 3, equation 2 has its coefficients in elements 4..6 and its measured value in
        // element 7.
        const std::size_t rows = static_cast<std::size_t>(prior.NPLIST) + 1;
        for (int I = 1; I <= prior.MPR; ++I) {
            const std::size_t column = static_cast<std::size_t>(I - 1) * rows;
            float calculated = 0.0f;
            for (int J = 1; J <= prior.NPLIST; ++J)
                calculated += at(prior.PRIEQ, column + static_cast<std::size_t>(J - 1)) * value_of(J);
            const float measured = at(prior.PRIEQ, column + rows - 1);
            list.add((measured - calculated) * std::sqrt(at(prior.PRIWT, static_cast<std::size_t>(I - 1))), obs.ND + I);
        }
        const std::size_t pdim = static_cast<std::size_t>(prior.IPRDIM);
        for (int I = 1; I <= prior.IPR; ++I) {
            float entry = 0.0f;
            for (int J = 1; J <= prior.IPR; ++J) {
                const std::size_t j = static_cast<std::size_t>(J - 1);
                const int parameter = j < prior.IPRCPAR.size() ? prior.IPRCPAR[j] : 0;
                entry += at(prior.PRCWTSQ, j * pdim + static_cast<std::size_t>(I - 1)) *
                         (at(prior.PRCVAL, j) - value_of(parameter));
            }
            list.add(entry, obs.ND + prior.MPR + I);
        }
        // The prior entries were appended behind the sorted observations, so the list must be
        // ordered again before it is listed and correlated.
        list.sort();
        write_ordered(io, IULIST, " ORDERED WEIGHTED RESIDUALS", list);
        R2 = normal_correlation(list);
    }

    // 6. Smallest and largest, with their share of the objective function.
    io.write(IUGLOB,
             "(/,1X,'SMALLEST AND LARGEST WEIGHTED RESIDUALS',//,6X,'SMALLEST WEIGHTED RESIDUALS',6X,'|',7X,"
             "'LARGEST WEIGHTED RESIDUALS',/,16X,'WEIGHTED   PERCENT OF  |',17X,'WEIGHTED   PERCENT OF',/,"
             "1X,'NAME',11X,'RESIDUAL    OBJ FUNC   |  NAME',11X,'RESIDUAL    OBJ FUNC')");
    const int NR = list.size();
    // Below ten entries the halves may not overlap: 7 entries give 3 rows and leave out the middle
    // one, and a single entry gives none. From ten on there are five rows.
    const int rows = NR < 10 ? NR / 2 : 5;
    // Set by the residual output SOBS1BAS6OH, as are the counts for the runs test, so that output
    // has to run before this analysis.
    const float SSWRTOT = obs.SSWRTOT;
    bool marked = false;
    auto label = [&](int k) {
        const int N = list.number[static_cast<std::size_t>(k)];
        const std::size_t n = static_cast<std::size_t>(N - 1);
        // The name is a copy, so the asterisk set below does not reach NAMES.
        FixedStr<12> name = N >= 1 && n < a.NAMES.size() ? a.NAMES[n] : FixedStr<12>();
        if (prior.IPR > 0) {
            // Both names are brought to upper case in twelve characters, so that case and the
            // shorter width of PARNAM do not matter in the comparison.
            FixedStr<12> upper;
            UCASE(name.view(), upper, 1);
            for (int J = 1; J <= prior.NPLIST && static_cast<std::size_t>(J) <= prior.PARNAM.size(); ++J) {
                FixedStr<12> parameter;
                UCASE(prior.PARNAM[static_cast<std::size_t>(J - 1)].view(), parameter, 1);
                if (upper.view() == parameter.view()) {
                    // A parameter name has at most ten characters, so the twelfth position of a
                    // matching name is blank and can take the mark.
                    name[11] = '*';
                    marked = true;
                    break;
                }
            }
        }
        return name;
    };
    // The share of a weighted residual in the objective function, in single
    // precision as the sum is; 100 v**2 leaves single precision for |v|
    // above some 1.8E18, where the share is formed in double precision
    // instead, so that it is the number it is (at most 100 when v**2 is
    // part of the sum).
    auto percent = [&](float v) {
        if (SSWRTOT == 0.0f) return 0.0f;
        const float share = 100.0f * v * v / SSWRTOT;
        if (std::isfinite(share)) return share;
        const double w = v;
        // V is widened before it is squared. For v = 2E18 and a sum of 8E36, 100 v**2 is 4E38 and
        // overflows in single precision, while this form gives 50.
        return static_cast<float>(100.0 * w * w / static_cast<double>(SSWRTOT));
    };
    for (int i = 0; i < rows; ++i) {
        // The list is ascending, so the smallest are read from the front and the largest from the
        // back, the extremes in the first row.
        const int small = i, large = NR - 1 - i;
        const float vs = list.value[static_cast<std::size_t>(small)];
        const float vl = list.value[static_cast<std::size_t>(large)];
        io.write(IUGLOB, "(1X,A12,2X,G10.3,3X,F6.2,5X,'|',2X,A12,2X,G10.3,3X,F6.2)", label(small), vs, percent(vs),
                 label(large), vl, percent(vl));
    }
    // The flag is set by the label calls while the rows are written, so the footnote can be
    // decided only after the loop.
    if (marked) io.write(IUGLOB, "(/,1X,'* WEIGHTED RESIDUAL ASSOCIATED WITH CORRELATED PRIOR INFORMATION')");

    // 7-9. Runs test, correlation and its interpretation.
    SOBS1BAS6RS(io, list.sum, obs.NRESUSED, obs.NRESPOS, obs.NRESNEG, obs.NRUNS, IUGLOB);
    const int NPRIOR = prior.MPR + prior.IPR;
    write_correlations(io, IUGLOB, R1, R2, obs.ND, NPRIOR);
    // When both outputs share one unit, the text is written once.
    if (IULIST != IUGLOB) write_correlations(io, IULIST, R1, R2, obs.ND, NPRIOR);
}

}  // namespace vld
