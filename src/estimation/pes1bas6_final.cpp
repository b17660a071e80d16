// The final regression output: the variance-covariance matrix of the
// estimated parameters, their statistics and correlations, and the fit
// statistics of the final pass.
#include "estimation/pes1bas6_final.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "estimation/pes1bas6.hpp"
#include "estimation/pes1bas6_arrays.hpp"
#include "estimation/pes1bas6_eigen.hpp"
#include "estimation/pes1bas6_prior.hpp"
#include "estimation/pes1gau1.hpp"
#include "global/para_non.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6_output.hpp"
#include "observations/obs1bas6_regression.hpp"
#include "platform/format.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Turns the normal-equation matrix of a converged regression into the covariance of the estimated
// parameters and prints the statistics built on it. PES1BAS6OT drives the work: it prints the
// iteration history, leaves early when the regression is singular or has not converged, checks the
// degrees of freedom, then has parameter_covariance overwrite NEMAT and NESCALE in place.
// SPES1BAS6WS reads both, fills the PARSTAT table, prints it and derives the correlations. The
// order matters, because SPES1BAS6WS also replaces log-transformed entries of PARVALUE by their
// natural logarithms; whatever needs the physical values afterwards takes them from final_values.
constexpr float LN10 = 2.3025851f;
constexpr float CAPPED_LIMIT = 0.99E29f;

// Counts and 1-based positions are int throughout; a negative argument would wrap to a huge index,
// so "position - 1" may be passed only for positions from 1 upward.
inline std::size_t sz(int n) { return static_cast<std::size_t>(n); }

// The name of a statistics file: OUTBASE without its trailing blanks and
// the suffix, held in 200 characters.
std::string statistics_file_name(std::string_view OUTBASE, std::string_view suffix) {
    // The search for the last nonblank character is limited to the first 200 characters of
    // OUTBASE, whatever the length of the view.
    const int len = NONB_LEN(OUTBASE, static_cast<int>(std::min<std::size_t>(OUTBASE.size(), 200)));
    const FixedStr<200> name(std::string(OUTBASE.substr(0, sz(len))) + std::string(suffix));
    return std::string(name.trimmed());
}

// Opens a statistics file on the lowest free unit from FIRST_UNIT; when that
// fails, a warning naming the file on out_unit and -1.
int open_statistics_file(Units& io, int out_unit, const std::string& name, int first_unit, const char* routine) {
    std::string cause;
    const int unit = open_observation_file(io, name, first_unit, cause);
    if (unit < 1) {
        io.write(out_unit, "(/,' WARNING: ERROR IN OPENING FILE: ',A,' (',A,') -- THE FILE IS NOT WRITTEN')", name,
                 routine);
        write_open_failure_cause(io, out_unit, cause);
    }
    return unit;
}

// "._mv" and "._mc": the names line, then the NPE rows of the matrix (none
// when A is null).
template <class T>
void write_matrix_file(Units& io, int out_unit, std::string_view OUTBASE, std::string_view suffix,
                       const ParameterNames& names, const T* A, int NPE, const char* routine) {
    const std::string name = statistics_file_name(OUTBASE, suffix);
    const int unit = open_statistics_file(io, out_unit, name, 7, routine);
    // Without a unit the matrix is simply not written; the warning is already printed and the run
    // goes on.
    if (unit < 1) return;
    std::vector<FixedStr<10>> labels;
    // Row and column i belong to the i-th estimated parameter, whose 1-based position in the
    // parameter list is SENORDER(i); both indices are therefore reduced by one for the 0-based
    // spans.
    for (int i = 1; i <= NPE; ++i) labels.push_back(names.PARNAM[sz(names.SENORDER[sz(i - 1)] - 1)]);
    // NPE becomes the repeat count in the format text, so that a whole matrix row stays on one
    // line: with NPE = 3 the format is (3(G14.7,1X)).
    const std::string count = std::to_string(NPE);
    io.write(unit, "(" + count + "(2X,A10,3X))", std::span<const FixedStr<10>>(labels));
    std::vector<T> row(sz(NPE));
    for (int i = 0; i < NPE && A != nullptr; ++i) {
        // A is column-major with leading dimension NPE, so the elements of one row lie NPE apart
        // and are gathered before they can be written as a span.
        for (int j = 0; j < NPE; ++j) row[sz(j)] = A[sz(i) + sz(j) * sz(NPE)];
        io.write(unit, "(" + count + "(G14.7,1X))", std::span<const T>(row));
    }
    io.close(unit);
}

}  // namespace

// --- covariance ----------------------------------------------------------------------------

void parameter_covariance(int NPE, double* NEMAT, double* NESCALE, double ERRVAR) {
    // On entry NEMAT is the scaled coefficient matrix and NESCALE its scale factors; on return
    // they hold the covariance matrix and the standard deviations. A second call on the same
    // arrays would therefore give nonsense. Example with NPE = 1, NEMAT = 4, NESCALE = 2 and
    // ERRVAR = 0.5: the inverse is 0.25, the variance 0.5 * 0.25 / (2 * 2) = 0.03125 and the
    // standard deviation about 0.177.
    const std::size_t n = sz(NPE);
    auto M = [&](int r, int c) -> double& { return NEMAT[sz(r - 1) + sz(c - 1) * n]; };
    if (NPE == 1)
        NEMAT[0] = 1.0 / NEMAT[0];
    else
        SPES1GAU1IN(NPE, NEMAT);
    for (int i = 1; i <= NPE; ++i) {
        // The scale factor of row i is taken before the end of this pass overwrites it with the
        // standard deviation. Later passes use factors from their own i upward, which are still
        // untouched.
        const float si = static_cast<float>(NESCALE[i - 1]);
        for (int j = i; j <= NPE; ++j) {
            // One triangle of the inverse is read and the result stored in both, which makes the
            // covariance matrix exactly symmetric.
            const double v = ERRVAR * M(j, i) / (si * NESCALE[j - 1]);
            M(j, i) = v;
            M(i, j) = v;
        }
        NESCALE[i - 1] = std::sqrt(M(i, i));
    }
}

void check_regression_degrees_of_freedom(Units& io, int IUGLOB, int ND, int NOMIT, int MPR, int IPR, int NPE) {
    // Two counts are needed: dof divides the sum of squares to give the error variance, while
    // dof_t selects Student's t in SPES1BAS6WS. Either can fail alone. ND = 10, NOMIT = 4, MPR =
    // 1, IPR = 0, NPE = 7 gives dof = 0 and dof_t = 4; ND = 3, NOMIT = 0, MPR = 0, IPR = 4, NPE =
    // 3 gives dof = 4 and dof_t = 0.
    const int dof = ND - NOMIT + MPR + IPR - NPE;
    const int dof_t = ND + MPR - NPE;
    if (dof >= 1 && dof_t >= 1) return;
    io.write(IUGLOB,
             "(/,' ERROR: NO DEGREES OF FREEDOM ARE LEFT FOR THE REGRESSION STATISTICS:',/,"
             "'   OBSERVATIONS (ND) =',I7,', OMITTED IN THE FINAL PASS =',I7,/,"
             "'   PRIOR-INFORMATION EQUATIONS (MPR) =',I7,', CORRELATED PRIOR (IPR) =',I7,/,"
             "'   ESTIMATED PARAMETERS (NPE) =',I7,/,"
             "'   ND - OMITTED + MPR + IPR - NPE =',I7,' AND ND + MPR - NPE =',I7,' MUST BOTH BE AT LEAST 1',/,"
             "' -- STOP EXECUTION (PES1BAS6OT)')",
             ND, NOMIT, MPR, IPR, NPE, dof, dof_t);
    USTOP(" ");
}

// --- parameter statistics --------------------------------------------------------------------

namespace {

// View of the statistics by rank i, running from 1 to n over the estimated parameters. PARSTAT,
// NESCALE and NEMAT are indexed by rank; names, LN, PARVALUE and the reasonable limits are indexed
// by the slot in the parameter list, which slot(i) supplies. It holds a reference, so the
// ParameterStatistics must outlive it.
struct Summary {
    const ParameterStatistics& s;
    int n;
    bool any_ln;
    int slot(int i) const { return s.names.SENORDER[sz(i - 1)]; }
    bool ln(int i) const { return s.LN[sz(slot(i) - 1)] > 0; }
    const FixedStr<10>& name(int i) const { return s.names.PARNAM[sz(slot(i) - 1)]; }
    // Columns of PARSTAT: 1 value in regression space (log10 if transformed), 2 physical value, 3
    // standard deviation, 4 and 6 upper and lower limit in regression space, 5 and 7 the same
    // limits in physical space, 8 flag of the estimate against the reasonable range, 9 flag of the
    // whole interval against it.
    float& col(int i, int c) const { return s.PARSTAT[sz(i - 1) + sz(c - 1) * sz(n)]; }
    float lower(int i) const { return s.BLOWER[sz(slot(i) - 1)]; }
    float upper(int i) const { return s.BUPPER[sz(slot(i) - 1)]; }
    // Column 2 is filled only when at least one parameter is log-transformed; otherwise column 1
    // is already the physical value.
    float physical(int i) const { return any_ln ? col(i, 2) : col(i, 1); }
};

const std::string RULE_LINE = "(1X,72('_'),/)";

void row(Units& io, int out_unit, std::string_view label, const std::vector<float>& values) {
    // The format has room for five values behind the label, each 11 characters wide, which is why
    // the tables are printed in groups of at most five parameters.
    io.write(out_unit, "(A,1P,5(1X,E10.2))", label, std::span<const float>(values));
}

template <class F>
std::vector<float> group_values(int first, int last, F f) {
    std::vector<float> v;
    for (int i = first; i <= last; ++i) v.push_back(f(i));
    return v;
}

void names_lines(Units& io, int out_unit, const Summary& m, int first, int last) {
    std::string names(" PARAMETER:");
    names.append(7, ' ');
    std::string marks(" * = LOG TRNS:");
    marks.append(8, ' ');
    for (int i = first; i <= last; ++i) {
        names.append(1, ' ');
        names.append(m.name(i).view());
        // Ten blanks and the mark itself make 11 characters, the same step as one blank and a
        // ten-character name in the line above, so each mark stays under its name.
        if (i > first) marks.append(10, ' ');
        marks.append(1, m.ln(i) ? '*' : ' ');
    }
    io.write(out_unit, "(A)", names);
    io.write(out_unit, "(A)", marks);
}

// The reasonable-range rows and the two flag rows.
void range_rows(Units& io, int out_unit, const Summary& m, int first, int last) {
    io.write(out_unit, "(A)", "     REASONABLE");
    row(io, out_unit, "    UPPER LIMIT  ", group_values(first, last, [&](int i) { return m.upper(i); }));
    io.write(out_unit, "(A)", "     REASONABLE");
    row(io, out_unit, "    LOWER LIMIT  ", group_values(first, last, [&](int i) { return m.lower(i); }));
    io.write(out_unit, "(' ')");
    std::vector<std::int32_t> f8, f9;
    for (int i = first; i <= last; ++i) {
        // PARSTAT keeps the flags as -1.0, 0.0 or 1.0; they are converted because the rows are
        // printed with integer edit descriptors.
        f8.push_back(static_cast<std::int32_t>(m.col(i, 8)));
        f9.push_back(static_cast<std::int32_t>(m.col(i, 9)));
    }
    io.write(out_unit, "(A)", " ESTIMATE ABOVE (1)");
    io.write(out_unit, "(' BELOW(-1)LIMITS',I9,4I11)", std::span<const std::int32_t>(f8));
    io.write(out_unit, "(A)", " ENTIRE CONF. INT.");
    io.write(out_unit, "(' ABOVE(1)BELOW(-1)',I7,4I11)", std::span<const std::int32_t>(f9));
    io.write(out_unit, "(' ')");
}

// The heading of a group of at most five parameters: rules, title, names
// and log-transform marks.
void group_heading(Units& io, int out_unit, const Summary& m, int first, int last, std::string_view title) {
    io.write(out_unit, RULE_LINE);
    io.write(out_unit, "(A)", title);
    io.write(out_unit, RULE_LINE);
    names_lines(io, out_unit, m, first, last);
}

// The upper limit, the value and the lower limit of a group from PARSTAT
// columns UPPER, VALUE and LOWER.
void interval_rows(Units& io, int out_unit, const Summary& m, int first, int last, int upper, int value, int lower) {
    row(io, out_unit, " UPPER 95% C.I.  ", group_values(first, last, [&](int i) { return m.col(i, upper); }));
    row(io, out_unit, " FINAL VALUES    ", group_values(first, last, [&](int i) { return m.col(i, value); }));
    row(io, out_unit, " LOWER 95% C.I.  ", group_values(first, last, [&](int i) { return m.col(i, lower); }));
}

void regression_space_table(Units& io, int out_unit, const Summary& m) {
    // Seven parameters, for example, give one group of 1 to 5 and another of 6 and 7.
    for (int first = 1; first <= m.n; first += 5) {
        const int last = std::min(first + 4, m.n);
        group_heading(io, out_unit, m, first, last,
                      m.any_ln ? " PARAMETER VALUES IN \"REGRESSION\" SPACE --- LOG TRANSFORMED AS APPLICABLE"
                               : " PHYSICAL PARAMETER VALUES --- NONE OF THE PARAMETERS IS LOG TRANSFORMED");
        io.write(out_unit, "(' ',/,' ')");
        interval_rows(io, out_unit, m, first, last, 4, 1, 6);
        io.write(out_unit, "(' ')");
        row(io, out_unit, " STD. DEV.       ", group_values(first, last, [&](int i) { return m.col(i, 3); }));
        io.write(out_unit, "(' ')");
        io.write(out_unit, "(A)", " COEF. OF VAR. (STD. DEV. / FINAL VALUE); \"--\" IF FINAL VALUE = 0.0");
        std::string cv(80, ' ');
        for (int i = first; i <= last; ++i) {
            const float v = m.col(i, 1);
            // The zero test keeps the division defined. It also applies to a log-transformed
            // parameter with physical value 1, whose log10 is 0 and which therefore shows "--".
            const float ratio = v == 0.0f ? 0.0f : m.col(i, 3) / std::fabs(v);
            // The ratio is turned into text here, before io.write receives the line, so a value
            // that is not finite has to be reported to io separately.
            if (!std::isfinite(ratio)) io.note_non_finite_text(out_unit, ratio);
            const std::string text = v == 0.0f ? std::string("    --    ") : fmt::sprint("(1P,E10.2)", ratio);
            // The fields start at offset 18 and are 11 apart, matching the 17-character labels and
            // the leading blank used by row(): the second parameter of a group starts at offset
            // 29.
            cv.replace(sz(18 + 11 * (i - first)), 10, text.substr(0, 10));
        }
        io.write(out_unit, "(A)", cv);
        // The reasonable limits are in physical units, so they are compared here only when nothing
        // is transformed; otherwise physical_space_table prints them.
        if (!m.any_ln) {
            io.write(out_unit, "(' ')");
            range_rows(io, out_unit, m, first, last);
        }
    }
}

void physical_space_table(Units& io, int out_unit, const Summary& m, bool capped) {
    io.write(out_unit, "(/,1X,72('-'),/,1X,72('-'),/)");
    for (int first = 1; first <= m.n; first += 5) {
        const int last = std::min(first + 4, m.n);
        group_heading(io, out_unit, m, first, last,
                      " PHYSICAL PARAMETER VALUES --- EXP10 OF LOG TRANSFORMED PARAMETERS");
        io.write(out_unit, "(' ')");
        // The physical columns 5, 2 and 7 are used. For a log-transformed parameter these limits
        // are generally not equally far from the value, and no standard deviation row is given in
        // this table.
        interval_rows(io, out_unit, m, first, last, 5, 2, 7);
        io.write(out_unit, "(' ')");
        range_rows(io, out_unit, m, first, last);
    }
    if (capped)
        io.write(out_unit, "(/,A,/,A)",
                 " *** WARNING: ONE OR MORE CONFIDENCE LIMIT(S) FOR LOG-TRANSFORMED PARAMETER(S)",
                 "              ARTIFICIALLY LIMITED TO 0.99E29 TO AVOID NUMERIC OVERFLOW ***");
    io.write(out_unit, "(' ')");
}

void pair_list(Units& io, int out_unit, const Summary& m, const float* r, const char* heading, float low, float high) {
    io.write(out_unit, "(/,A,/,A)", heading, "     PARAMETER   PARAMETER   CORRELATION");
    for (int i = 1; i < m.n; ++i)
        for (int j = i + 1; j <= m.n; ++j) {
            const float v = r[sz(i - 1) + sz(j - 1) * sz(m.n)];
            const float a = std::fabs(v);
            // The class includes low and excludes high, so a pair falls into at most one list. The
            // sign is ignored for the choice but printed: -0.93 goes into the .90 list. The
            // printed value is rounded, so 0.949 is listed between .90 and .95 although it shows
            // as 0.95.
            if (a >= low && a < high) io.write(out_unit, "(5X,A10,2X,A10,2X,F8.2)", m.name(i), m.name(j), v);
        }
}

}  // namespace

void SPES1BAS6WS(Units& io, int IUGLOB, const ParameterStatistics& s) {
    // Expects NESCALE and NEMAT as parameter_covariance leaves them and physical values in
    // PARVALUE, positive for the log-transformed parameters. It must run once per final output,
    // since a second run would take logarithms of logarithms.
    const int n = s.NPE;
    bool any_ln = false;
    for (int i = 1; i <= n; ++i) any_ln = any_ln || s.LN[sz(s.names.SENORDER[sz(i - 1)] - 1)] > 0;
    const Summary m{s, n, any_ln};

    for (int i = 1; i <= n; ++i) {
        // A reference into the caller's PARVALUE, not a copy: the assignment below changes the
        // parameter values of the simulation. For a transformed value of 100, column 1 becomes 2
        // and PARVALUE becomes about 4.605.
        float& value = s.PARVALUE[sz(m.slot(i) - 1)];
        m.col(i, 1) = value;
        if (m.ln(i)) {
            m.col(i, 1) = std::log10(value);
            value = std::log(value);
        }
    }
    if (any_ln)
        for (int i = 1; i <= n; ++i) {
            const float value = s.PARVALUE[sz(m.slot(i) - 1)];
            // PARVALUE already holds natural logarithms for the transformed parameters, hence exp
            // rather than a power of ten; the others are copied unchanged.
            m.col(i, 2) = m.ln(i) ? std::exp(value) : value;
        }
    for (int i = 1; i <= n; ++i) {
        m.col(i, 3) = static_cast<float>(s.NESCALE[sz(i - 1)]);
        // The covariance of transformed parameters is in natural logarithms while column 1 is in
        // log10, so the deviation is converted: 0.23026 becomes 0.1.
        if (m.ln(i)) m.col(i, 3) /= LN10;
    }
    // These are the same degrees of freedom that check_regression_degrees_of_freedom tested as
    // dof_t; SPES1BAS6TS stops the run when they are below 1.
    const float t = SPES1BAS6TS(io, IUGLOB, s.ND + s.MPR - n);
    for (int i = 1; i <= n; ++i) {
        // The physical limits start as copies of the regression-space limits, which is final for
        // untransformed parameters; the loop below replaces them for the transformed ones.
        m.col(i, 4) = m.col(i, 5) = m.col(i, 1) + t * m.col(i, 3);
        m.col(i, 6) = m.col(i, 7) = m.col(i, 1) - t * m.col(i, 3);
    }
    bool capped = false;
    if (any_ln)
        for (int i = 1; i <= n; ++i) {
            if (!m.ln(i)) continue;
            // Column c holds a log10 limit and column c + 1 its physical counterpart. A limit of
            // 2.5 becomes about 316, while one of 29 or more is stored as 0.99E29 and sets the
            // flag for the warning under the physical table.
            for (const int c : {4, 6}) {
                const float exponent = m.col(i, c);
                if (exponent >= 29.0f) {
                    m.col(i, c + 1) = CAPPED_LIMIT;
                    capped = true;
                } else {
                    m.col(i, c + 1) = std::pow(10.0f, exponent);
                }
            }
        }
    bool significant = false;
    for (int i = 1; i <= n; ++i) {
        const float v = m.physical(i);
        // Column 8 judges the estimate and column 9 the whole confidence interval. With a
        // reasonable range of 1 to 10, an estimate of 13 with interval 8 to 20 gives 1 and 0,
        // because the interval still reaches into the range; an interval of 12 to 20 gives 1 in
        // both.
        m.col(i, 8) = v > m.upper(i) ? 1.0f : (v < m.lower(i) ? -1.0f : 0.0f);
        m.col(i, 9) = m.col(i, 5) <= m.lower(i) ? -1.0f : (m.col(i, 7) >= m.upper(i) ? 1.0f : 0.0f);
        // Only an interval entirely outside the range triggers the closing message; an estimate
        // outside it is shown by its flag alone.
        significant = significant || m.col(i, 9) != 0.0f;
    }

    io.write(IUGLOB, "(//,' _________________',/,/,' PARAMETER SUMMARY',/,' _________________',/)");
    regression_space_table(io, IUGLOB, m);
    if (any_ln) physical_space_table(io, IUGLOB, m, capped);

    // This file depends on OUTBASE alone and not on ALLFILES, unlike the matrix files.
    if (!(FixedStr<200>(s.OUTBASE) == "NONE")) {
        const std::string name = statistics_file_name(s.OUTBASE, "._pc");
        const int unit = open_statistics_file(io, IUGLOB, name, 1, "SPES1BAS6WS");
        if (unit > 0) {
            for (int i = 1; i <= n; ++i)
                io.write(unit, "(A10,2X,I5,2X,5(G14.7,2X))", m.name(i), s.LN[sz(m.slot(i) - 1)], m.physical(i),
                         m.lower(i), m.upper(i), m.col(i, 7), m.col(i, 5));
            io.close(unit);
        }
    }
    if (significant)
        io.write(IUGLOB, "(A,/,A,/,A,/,A,/,A,/,A,/,A,/,' ')",
                 " SOME PARAMETER VALUES ARE OUTSIDE THEIR USER-SPECIFIED REASONABLE",
                 " RANGES TO A STATISTICALLY SIGNIFICANT EXTENT, BASED ON LINEAR THEORY.",
                 " THIS IMPLIES THAT THERE ARE PROBLEMS WITH THE OBSERVATIONS, THE MODEL",
                 " DOES NOT ADEQUATELY REPRESENT THE PHYSICAL SYSTEM, THE DATA ARE NOT",
                 " CONSISTENT WITH THEIR SIMULATED EQUIVALENTS, OR THE SPECIFIED MINIMUM",
                 " AND/OR MAXIMUM ARE NOT REASONABLE.  CHECK YOUR DATA, CONCEPTUAL MODEL,", " AND MODEL DESIGN.");
    // With a single parameter there is no pair to correlate, so neither a matrix nor a "._mc" file
    // is produced.
    if (n < 2) return;

    // A fit without residuals has the error variance 0, and so standard
    // deviations 0: a correlation would be 0 / 0. None is printed or saved.
    if (s.exact_fit) {
        io.write(IUGLOB, "(/,A,/,A,/,A,/,A)", " THE CALCULATED ERROR VARIANCE IS 0: THE SIMULATED EQUIVALENTS FIT THE",
                 " OBSERVATIONS AND PRIOR INFORMATION EXACTLY, THE STANDARD DEVIATIONS OF THE",
                 " PARAMETERS ARE 0 AND THEIR CORRELATIONS ARE UNDEFINED: NO CORRELATION MATRIX",
                 " AND NO CORRELATED PAIRS ARE REPORTED");
        // The null matrix yields a file with the names line alone. The type has to be spelled out
        // because it cannot be deduced from nullptr.
        if (s.ALLFILES) write_matrix_file<float>(io, IUGLOB, s.OUTBASE, "._mc", s.names, nullptr, n, "SPES1BAS6WS");
        return;
    }

    float* r = s.CORRELATION.data();
    for (int i = 1; i <= n; ++i) {
        const float si = static_cast<float>(s.NESCALE[sz(i - 1)]);
        for (int j = i; j <= n; ++j) {
            // Covariance divided by both standard deviations: 0.06 with deviations 0.2 and 0.4
            // gives 0.75. A zero deviation would make this undefined, which the exact-fit return
            // above rules out for an error variance of 0.
            const float v = static_cast<float>(s.NEMAT[sz(j - 1) + sz(i - 1) * sz(n)] / (si * s.NESCALE[sz(j - 1)]));
            r[sz(j - 1) + sz(i - 1) * sz(n)] = v;
            r[sz(i - 1) + sz(j - 1) * sz(n)] = v;
        }
    }
    io.write(IUGLOB, "(/,10X,37('-'),/,10X,'CORRELATION MATRIX FOR THE PARAMETERS',/,10X,37('-'))");
    UPARPM(io, r, n, s.IPRCOV, IUGLOB, s.names);
    if (s.ALLFILES) write_matrix_file(io, IUGLOB, s.OUTBASE, "._mc", s.names, r, n, "SPES1BAS6WS");

    bool highly_correlated = false;
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            highly_correlated = highly_correlated || std::fabs(r[sz(i - 1) + sz(j - 1) * sz(n)]) >= 0.95f;
    // An upper bound far above any correlation leaves the first list open at the top, so a value
    // that rounding lifts slightly over 1 is still listed.
    constexpr float BEYOND = 1.0E30f;
    pair_list(io, IUGLOB, m, r, " THE CORRELATION OF THE FOLLOWING PARAMETER PAIRS >= .95", 0.95f, BEYOND);
    pair_list(io, IUGLOB, m, r, " THE CORRELATION OF THE FOLLOWING PARAMETER PAIRS IS BETWEEN .90 AND .95", 0.90f,
              0.95f);
    pair_list(io, IUGLOB, m, r, " THE CORRELATION OF THE FOLLOWING PARAMETER PAIRS IS BETWEEN .85 AND .90", 0.85f,
              0.90f);
    if (highly_correlated)
        io.write(IUGLOB, "(/,A,/,A,/,A,/,A,/,A,/,A,/,A,/,A,/,A,/,A,/,A)",
                 " CORRELATIONS GREATER THAN 0.95 COULD INDICATE THAT THERE IS NOT ENOUGH",
                 " INFORMATION IN THE OBSERVATIONS AND PRIOR USED IN THE REGRESSION TO ESTIMATE",
                 " PARAMETER VALUES INDIVIDUALLY.",
                 " TO CHECK THIS, START THE REGRESSION FROM SETS OF INITIAL PARAMETER VALUES",
                 " THAT DIFFER BY MORE THAT TWO STANDARD DEVIATIONS FROM THE ESTIMATED ",
                 " VALUES.  IF THE RESULTING ESTIMATES ARE WELL WITHIN ONE STANDARD DEVIATION",
                 " OF THE PREVIOUSLY ESTIMATED VALUE, THE ESTIMATES ARE PROBABLY",
                 " DETERMINED INDEPENDENTLY WITH THE OBSERVATIONS AND PRIOR USED IN",
                 " THE REGRESSION.  OTHERWISE, YOU MAY ONLY BE ESTIMATING THE RATIO",
                 " OR SUM OF THE HIGHLY CORRELATED PARAMETERS.", " THE INITIAL PARAMETER VALUES ARE IN THE SEN FILE.");
}

// --- the final output of a simulation ----------------------------------------------------------

namespace {

ParameterNames parameter_names(const Simulation& sim) {
    const int NPLIST = std::min(sim.drv.NPLIST, MXPAR);
    const int NPE = std::min(sim.drv.NPE, MXPAR);
    // The arrays in sim.par are used from element 1, so the spans start there and entry 1 becomes
    // element 0, as the "position - 1" indexing in this code expects. The result views the
    // simulation's arrays and must not outlive them.
    return ParameterNames{std::span<const FixedStr<10>>(&sim.par.PARNAM[1], sz(NPLIST)),
                          std::span<const std::int32_t>(&sim.par.SENORDER[1], sz(NPE))};
}

EstimationHistory estimation_history(Simulation& sim) {
    const DriverState& d = sim.drv;
    const Obs1Bas6& o = sim.obs;
    const PesArrays a = pes_arrays(sim);
    // The histories have one entry more than the permitted iterations, except those of the update
    // itself (HISTAMP, HISTMAXCHG, HISTDAMP), which have PESMAXIT entries; that is why their spans
    // below are one shorter.
    const std::size_t columns = sz(sim.PESMAXIT) + 1;
    EstimationHistory h;
    h.NPE = d.NPE;
    h.NPLIST = std::min(d.NPLIST, MXPAR);
    h.IPR = d.n_correlated_prior;
    h.MPR = d.n_prior_equations;
    h.PESCONV = d.PESCONV;
    h.PESMAXIT = sim.PESMAXIT;
    h.IPASS = d.IPASS;
    h.IPRINT = d.IPRINT;
    h.OUTBASE = o.OUTBASE.view();
    h.names = parameter_names(sim);
    h.PARHIST = std::span<const float>(a.PARHIST, columns * sz(h.NPLIST));
    h.HISTPAR = std::span<const std::int32_t>(a.ITERPNUM, columns);
    h.HISTCHG = std::span<const double>(a.HISTCHG, columns);
    h.HISTAMP = std::span<const float>(a.HISTAMP, columns - 1);
    h.HISTMAXCHG = std::span<const float>(a.HISTMAXCHG, columns - 1);
    h.HISTDAMP = std::span<const float>(a.HISTDAMP, columns - 1);
    h.SSWROBS = sim.X.span(o.loc.SSWROBSH, static_cast<std::int64_t>(columns));
    h.SSWRTOT = sim.X.span(o.loc.SSWRTOTH, static_cast<std::int64_t>(columns));
    h.SSWRPRI = std::span<const float>(a.SSWRPI, columns);
    h.SSWRHIST = sim.X.span(o.loc.SSWRIT, static_cast<std::int64_t>(columns));
    return h;
}

// Observations omitted in the final pass.
int omitted_observations(Simulation& sim) {
    const ObservationArrays a = observation_arrays(sim);
    int omitted = 0;
    // Observations are numbered from 1. The count reduces the degrees of freedom behind the error
    // variance in PES1BAS6OT.
    for (int N = 1; N <= sim.obs.ND; ++N) omitted += observation_used(sim.obs, a, N) ? 0 : 1;
    return omitted;
}

}  // namespace

void PES1BAS6OT(Simulation& sim) {
    Units& io = sim.io;
    DriverState& d = sim.drv;
    Obs1Bas6& o = sim.obs;
    Pes1Bas6& e = sim.pes;
    const int IUGLOB = sim.IUGLOB;
    const bool no_files = o.OUTBASE == "NONE";

    // When the iterations run out without convergence, SPES1BAS6WB stores the last values in
    // PARHIST. This has to precede the history output below, which reads PARHIST.
    if (d.PESCONV == 0 && d.PESITER == sim.PESMAXIT) {
        if (o.IUPARV > 0) io.write(o.IUPARV, "(' FINAL PARAMETER ESTIMATES:')");
        SPES1BAS6WB(sim, d.PESITER);
    }
    if (d.PESCONV > 0 || d.PESITER == sim.PESMAXIT) SPES1GAU1PR(io, IUGLOB, estimation_history(sim));
    PLL1BR(sim.run);
    // Tested after the history, so that the iterations are on record before the run stops, and
    // before the inversion, which a singular matrix does not allow.
    if (d.SINGFLG > 0) {
        io.write(IUGLOB, "(//,' LEAST SQUARES COEFFICIENT MATRIX SINGULAR -- STOP EXECUTION (PES1BAS6OT)')");
        USTOP(" ");
    }
    // An unconverged regression ends here whether or not iterations remain. NEMAT, NESCALE and
    // BEMORE are left as they are, and the message is printed only at the last permitted
    // iteration.
    if (d.PESCONV == 0) {
        if (d.PESITER == sim.PESMAXIT) {
            io.write(IUGLOB,
                     "(//,' MAXIMUM NUMBER OF PARAMETER ESTIMATION ITERATIONS EXCEEDED',/,"
                     "' -- STOP EXECUTION (PES1BAS6OT)')");
            if (!no_files && o.IUSS > 0 && io.is_open(o.IUSS)) io.close(o.IUSS);
        }
        return;
    }

    const int NPE = d.NPE, ND = o.ND, MPR = d.n_prior_equations, IPR = d.n_correlated_prior;
    const int NOMIT = omitted_observations(sim);
    // Has to come before the error variance, as it guarantees that the divisor dof is at least 1.
    check_regression_degrees_of_freedom(io, IUGLOB, ND, NOMIT, MPR, IPR, NPE);
    const int dof = ND - NOMIT + MPR + IPR - NPE;

    const PesArrays a = pes_arrays(sim);
    const SensitivityArrays sa = sensitivity_arrays(sim);
    const ParameterNames names = parameter_names(sim);
    const int NPLIST = std::min(d.NPLIST, MXPAR);
    const std::size_t nn = sz(NPE) * sz(NPE);
    const float SSWRDEP = o.SSWROBS, SSWRALL = o.SSWRTOT;

    // The error variance: the single-precision sum over the integer count.
    const double ERRVAR = SSWRALL / static_cast<float>(dof);
    e.ERRVAR = ERRVAR;
    // From here on NEMAT is the covariance matrix and NESCALE holds standard deviations; every
    // later use in this routine relies on that.
    parameter_covariance(NPE, a.NEMAT, a.NESCALE, ERRVAR);

    // The printed copy has an array of its own: the grid-sized scratch array
    // need not hold NPE x NPE values.
    std::vector<float> covariance(a.NEMAT, a.NEMAT + nn);
    io.write(IUGLOB, "(/,10X,'VARIANCE-COVARIANCE MATRIX FOR THE PARAMETERS',/,10X,45('-'))");
    UPARPM(io, covariance.data(), NPE, e.IPRCOV, IUGLOB, names);
    // Only the lowest bit of ALLFLG counts: 1 and 3 ask for the matrix files, 0 and 2 do not.
    const bool allfiles = (o.ALLFLG & 1) != 0;
    if (allfiles) write_matrix_file(io, IUGLOB, o.OUTBASE.view(), "._mv", names, a.NEMAT, NPE, "PES1BAS6OT");

    // A writable view of the simulation's own values, through which SPES1BAS6WS changes the
    // log-transformed entries.
    const std::span<float> PARVALUE(&sim.par.PARVALUE[1], sz(NPLIST));
    // The eigen-analysis may scale the covariance by PARVALUE and needs the values as estimated,
    // so it must run before SPES1BAS6WS. It works on a copy of NEMAT, which is still needed for
    // the correlations.
    if (e.LPRINT != 0)
        SPES1BAS6EV(io, a.NEMAT, sim.Z.ptr(e.loc.EIGVEC), sim.Z.ptr(e.loc.EIGWORK), NPE, sim.Z.ptr(e.loc.EIGVAL),
                    IUGLOB, std::span<const float>(sa.PARSTART, sz(NPLIST)), PARVALUE, d.ITERFINAL, e.IPRCOV, names,
                    std::span<const FixedStr<4>>(&sim.par.PARTYP[1], sz(NPLIST)));

    // The correlation coefficients take the values as they are before the
    // statistics leave the log-transformed ones as logarithms.
    e.final_values.assign(PARVALUE.begin(), PARVALUE.end());
    const std::vector<float>& values = e.final_values;
    std::vector<float> correlation(nn);
    ParameterStatistics s;
    s.NPE = NPE;
    s.ND = ND;
    s.MPR = MPR;
    s.IPRCOV = e.IPRCOV;
    s.ALLFILES = allfiles;
    s.OUTBASE = o.OUTBASE.view();
    s.names = names;
    s.PARVALUE = PARVALUE;
    s.LN = std::span<const std::int32_t>(sa.LN, sz(NPLIST));
    s.BLOWER = std::span<const float>(sa.BLOWER, sz(NPLIST));
    s.BUPPER = std::span<const float>(sa.BUPPER, sz(NPLIST));
    s.NESCALE = std::span<const double>(a.NESCALE, sz(NPE));
    s.NEMAT = std::span<const double>(a.NEMAT, nn);
    // One row per estimated parameter and nine columns, the layout that Summary::col addresses.
    s.PARSTAT = std::span<float>(sim.X.ptr(e.loc.PARSTAT), sz(NPE) * 9);
    // The correlation matrix lives in this routine only, so the span in s is valid no longer than
    // the local vector.
    s.CORRELATION = correlation;
    // The comparison with zero is exact on purpose: a tiny but nonzero variance still has defined
    // correlations.
    s.exact_fit = ERRVAR == 0.0;
    SPES1BAS6WS(io, IUGLOB, s);

    const ObservationArrays oa = observation_arrays(sim);
    PriorInformation prior = prior_information(sim);
    // By now the entries of sim.par.PARVALUE for transformed parameters are logarithms, so the
    // prior terms are given the saved values instead.
    prior.PARVALUE = values;
    float R = 0.0f, RPRI = 0.0f;
    SOBS1BAS6CC(ND, oa.OBSWT, oa.OBSVAL, oa.OBSSIM, R, RPRI, prior, o.NHTOT, oa.FLOWWT, oa.FLOWWTSQ, o.IFULLCOV, o.NDMH,
                o.NDMHDIM);
    io.write(IUGLOB,
             "(//,'  LEAST-SQUARES OBJ FUNC (DEP.VAR. ONLY)- = ',G11.5,/,"
             "'  LEAST-SQUARES OBJ FUNC (W/PARAMETERS)-- = ',G11.5,/,"
             "'  CALCULATED ERROR VARIANCE-------------- = ',G11.5,/,"
             "'  STANDARD ERROR OF THE REGRESSION------- = ',G11.5,/,"
             "'  CORRELATION COEFFICIENT---------------- = ',G11.5,/,"
             "'       W/PARAMETERS---------------------- = ',G11.5,/,"
             "'  ITERATIONS----------------------------- = ',I7)",
             SSWRDEP, SSWRALL, ERRVAR, std::sqrt(ERRVAR), R, RPRI, d.ITERFINAL);
    SOBS1BAS6ML(io, SSWRALL, oa.OBSWT, NPE, ND, std::span<const float>(a.PRIWT, sz(MPR)), MPR, IUGLOB, o.CEV, IPR,
                sim.sen.PRICORLNDET, o.NHTOT, o.QWTLNDET);
    // On the converged path the sums-of-squares file receives the standard error as its last line;
    // the path that runs out of iterations closes it above without one.
    if (!no_files && o.IUSS > 0 && io.is_open(o.IUSS)) {
        io.write(o.IUSS, "(' STANDARD ERROR OF THE REGRESSION: ',G14.7)", std::sqrt(ERRVAR));
        io.close(o.IUSS);
    }
    // Reached only after a converged regression with complete output; the earlier return leaves
    // BEMORE unchanged.
    d.BEMORE = 0;
}

}  // namespace vld
