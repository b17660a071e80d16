// Prior information: reading the correlated prior and the prior-information
// equations of the PES file, and their residuals in the residual output.
#include "estimation/pes1bas6_prior.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "estimation/pes1bas6_arrays.hpp"
#include "global/utl6.hpp"
#include "global/utl6_svd.hpp"
#include "observations/obs1bas6_output.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Reads prior information on parameters from the PES file, turns its statistics into weights, and
// later adds its residuals to those of the observations. SPES1BAS6WR takes the correlated items
// with their covariance matrix and goes first, because SPES1BAS6PI compares the parameters of its
// equations with the positions left in IPRCPAR. prior_information then gives views of the stored
// arrays to SPES1BAS6PE and SPES1BAS6PC, which compare prior and current values and carry the same
// ResidualTotals forward. Some input errors stop the run at once; others set IFAIL to 1 so that
// reading can go on and report more.
constexpr float LN10 = 2.30258509f;

// Returns the 1-based list position of the first parameter with this name, or 0 when there is
// none. The stored name is put in upper case here, but the argument must already be, so callers
// pass it through upper10. Arrays such as LN and ISENS are 0-based, hence the J - 1 in their
// indexes.
int find_parameter(const Simulation& sim, const FixedStr<10>& upper_name) {
    const int NPLIST = std::min(sim.drv.NPLIST, MXPAR);
    for (int j = 1; j <= NPLIST; ++j)
        if (upper10(sim.par.PARNAM[j].view()) == upper_name) return j;
    return 0;
}

// A word read as a real number the way an F20.0 field reads it; false when
// it is not a number.
bool as_real(std::string_view word, float& value) {
    // On a false return value keeps what the caller put there; read_terms relies on this for its
    // default coefficient of 1.
    if (word.empty() || word.size() > 20) return false;
    std::string text(word);
    bool digit = false;
    for (char& c : text) {
        if (c >= '0' && c <= '9') digit = true;
        // strtof does not know the Fortran D exponent, so 1.5D2 becomes 1.5E2 and reads as 150.
        if (c == 'd' || c == 'D') c = 'E';
    }
    // Without this test words such as INF or NAN, which strtof accepts, would pass as numbers
    // instead of being looked up as parameter names.
    if (!digit) return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    // The whole word must be used up: 2.5 is a number, while 2.5K stops at the K and is treated as
    // a name. A value too large for single precision, such as 1E60, is refused as well.
    if (end != text.c_str() + text.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

// Ends the run on a failed list read of item 7. An end of file gets its own wording; for other
// failures the message of the read result is printed.
[[noreturn]] void stop_prior_read(Simulation& sim, int IN, std::string_view item, const fmt::ReadResult& r) {
    const std::string what = r.status == fmt::ReadStatus::End ? std::string("END OF FILE") : r.message;
    sim.io.write(sim.IUGLOB,
                 "(/,1X,'ERROR READING ',A,' OF THE PES FILE ON UNIT',I4,' (',A,'): ',A,/,1X,"
                 "'-- STOP EXECUTION (SPES1BAS6WR)')",
                 item, IN, sim.io.name_of(IN), what);
    USTOP(" ");
}

// Whether the symmetric N x N matrix C (column by column) is positive
// definite: every Cholesky pivot above 1e-12 of the largest diagonal.
bool positive_definite(const float* C, int N) {
    // L is stored row by row, element (i,k) at i * N + k, while C is read from its lower triangle
    // column by column. The upper triangle of C is not looked at, so symmetry is taken for
    // granted.
    std::vector<double> L(static_cast<std::size_t>(N) * N, 0.0);
    double largest = 0.0;
    for (int i = 0; i < N; ++i) largest = std::max(largest, static_cast<double>(C[i * N + i]));
    // Also the way out for N = 0 and for a diagonal without a positive entry.
    if (!(largest > 0.0)) return false;
    for (int j = 0; j < N; ++j) {
        // The pivot is the diagonal less the squares already explained by earlier columns. For the
        // matrix 4, 2, 2, 3 the first pivot is 4, L(2,1) is 2 / 2 = 1 and the second pivot is 3 -
        // 1 = 2, so it passes; for 1, 2, 2, 1 the second pivot is 1 - 4 = -3 and it fails.
        double d = C[j * N + j];
        for (int k = 0; k < j; ++k) d -= L[j * N + k] * L[j * N + k];
        // Written as a negated comparison so that a pivot that is not a number fails too. The
        // limit is relative to the largest diagonal, which makes the test independent of the units
        // of the matrix as a whole.
        if (!(d > 1.0e-12 * largest)) return false;
        L[j * N + j] = std::sqrt(d);
        for (int i = j + 1; i < N; ++i) {
            double s = C[j * N + i];
            for (int k = 0; k < j; ++k) s -= L[i * N + k] * L[j * N + k];
            L[i * N + j] = s / L[j * N + j];
        }
    }
    return true;
}

}  // namespace

// --- item 7: correlated prior ------------------------------------------------------------

void SPES1BAS6WR(Simulation& sim) {
    // Item 7 is read in file order: the items, the statistic flag, then the matrix by rows. The
    // statistics become a covariance matrix in the space of the regression, which is inverted and
    // scaled by EV. PRCWT holds the matrix through all these stages and ends as the weights, with
    // their square root in PRCWTSQ.
    Units& io = sim.io;
    DriverState& d = sim.drv;
    const int IN = sim.TYPEUNIT[slot::PES];
    const int out_unit = sim.IUGLOB;
    const int IPR = d.n_correlated_prior, MPR = d.n_prior_equations;
    const PesArrays a = pes_arrays(sim);
    const std::int32_t* LN = sim.IX.ptr(d.LN);
    const std::int32_t* ISENS = sim.IX.ptr(sim.sen.loc.ISENS);
    std::int32_t* PLOTSYM = sim.IX.ptr(sim.obs.loc.PLOTSYM);
    const float EV = sim.obs.CEV;

    io.write(out_unit, "(//,' NIPR NAME   PLOT-SYMBOL',/,1X,10('-'),1X,11('-'))");
    for (int i = 1; i <= IPR; ++i) {
        FixedStr<10> name;
        float value = 0.0f;
        int symbol = 0;
        const fmt::ReadResult r = io.read_list(IN, name, value, symbol);
        if (!r.ok())
            stop_prior_read(sim, IN, "ITEM 7 (CORRELATED PRIOR INFORMATION, PARAMETER " + std::to_string(i) + ")", r);
        d.NIPRNAM.at(i) = name;
        // Names and plot symbols of prior information follow the observations: first ND
        // observations, then MPR equations, then these items. With ND = 10 and MPR = 2 the first
        // item is NAMES element 13 and PLOTSYM[12], since NAMES counts from 1 and PLOTSYM from 0.
        // SPES1BAS6PC finds them again by the same sum.
        d.NAMES.at(d.ND + MPR + i) = FixedStr<12>(name.view());
        PLOTSYM[d.ND + MPR + i - 1] = symbol;
        a.PRCVAL[i - 1] = value;
        const int J = find_parameter(sim, upper10(name.view()));
        // The position is stored even when it is 0; later loops test for that before using it as
        // an index.
        a.IPRCPAR[i - 1] = J;
        if (J == 0) {
            io.write(out_unit,
                     "(/,1X,'\"',A,'\" IN ITEM 7 IS NOT DEFINED AS A PARAMETER -- STOP EXECUTION (SPES1BAS6WR)',/)",
                     name.trimmed());
            // Reading goes on after an unknown name so that further errors in the list are
            // reported in the same run.
            sim.IFAIL = 1;
        }
        io.write(out_unit, "(1X,A10,2X,I7)", name, symbol);
    }
    for (int i = 1; i <= IPR; ++i) {
        const int J = a.IPRCPAR[i - 1];
        if (J == 0) continue;  // already reported
        // ISENS above zero marks an estimated parameter; prior information on one that the
        // regression does not change is refused.
        if (ISENS[J - 1] <= 0) {
            io.write(out_unit, "(/,' CAN NOT USE AN UNESTIMATED PARAMETER',I5,' -- STOP EXECUTION (SPES1BAS6WR)',/)",
                     J);
            sim.IFAIL = 1;
        }
        if (LN[J - 1] > 0) {
            if (a.PRCVAL[i - 1] > 0.0f) {
                // From here on PRCVAL holds the natural logarithm for a log-transformed parameter,
                // so a prior value of 100 is kept as 4.605. The matrix scaling below and
                // SPES1BAS6PC both depend on this, which is why the conversion comes before the
                // matrix is read.
                a.PRCVAL[i - 1] = std::log(a.PRCVAL[i - 1]);
            } else {
                io.write(out_unit,
                         "(/,' PARAMETER IS LOG-TRANSFORMED - VALUE MUST BE > 0 FOR PRIOR',I5,"
                         "' -- STOP EXECUTION (SPES1BAS6WR)',/)",
                         J);
                sim.IFAIL = 1;
            }
        }
    }

    int flag = 0;
    {
        const fmt::ReadResult r = io.read_list(IN, flag);
        if (!r.ok()) stop_prior_read(sim, IN, "ITEM 7 (THE MATRIX STATISTIC FLAG)", r);
    }
    if (flag == 0)
        io.write(out_unit,
                 "(/,' CORRELATED PRIOR INFORMATION STATISTICS',/,"
                 "' DIAGONAL TERMS ARE VARIANCES; OFF-DIAGONALS ARE COVARIANCES',/)");
    else if (flag == 1)
        io.write(out_unit,
                 "(//,' CORRELATED PRIOR INFORMATION STATISTICS',/,"
                 "' DIAGONAL TERMS ARE COEFFICIENTS OF VARIATION; OFF-DIAGONALS ARE CORRELATION COEFFICIENTS',/)");

    // C is another name for PRCWT, not a copy: the scaling, the decomposition and the
    // multiplication by EV all work in this one array.
    float* C = a.PRCWT;
    // Whether the parameter of an item is log-transformed. The test on J comes first because an
    // unknown name has left a 0, which would index in front of LN.
    const auto logged = [&](int item) {
        const int J = a.IPRCPAR[item - 1];
        return J > 0 && LN[J - 1] > 0;
    };
    std::vector<float> row(static_cast<std::size_t>(IPR));
    for (int r = 1; r <= IPR; ++r) {
        std::span<float> values(row);
        const fmt::ReadResult rr = io.read_list(IN, values);
        if (!rr.ok()) stop_prior_read(sim, IN, "ITEM 7 (ROW " + std::to_string(r) + " OF THE MATRIX)", rr);
        io.write(out_unit, "(1X,6G13.6)", std::span<const float>(row));
        // The file gives the matrix by rows, but it is stored by columns: element (r,c) goes to (c
        // - 1) * IPR + (r - 1).
        for (int c = 1; c <= IPR; ++c) C[(c - 1) * IPR + (r - 1)] = row[static_cast<std::size_t>(c - 1)];
    }
    for (int r = 1; r <= IPR; ++r)
        for (int c = 1; c <= IPR; ++c) {
            float& e = C[(c - 1) * IPR + (r - 1)];
            if (flag == 0) {
                // Statistics of log-transformed parameters are given in log10 terms, while the
                // regression works in natural logarithms. A covariance takes one factor LN10 for
                // each of its two parameters that is logged, so a variance of 0.04 becomes 0.04 x
                // 5.302 = 0.212, and a covariance with an untransformed parameter is multiplied by
                // 2.3026 once.
                if (logged(r)) e *= LN10;
                if (logged(c)) e *= LN10;
            } else if (flag == 1 && r == c && a.PRCVAL[r - 1] != 0.0f) {
                // Turns a coefficient of variation into a standard deviation: 0.2 on a prior value
                // of 50 gives 10. When PRCVAL is zero the entry is left as read and serves as the
                // standard deviation itself. No LN10 is needed for a logged parameter, because
                // PRCVAL is already a natural logarithm.
                e *= a.PRCVAL[r - 1];
            }
        }
    if (flag == 1) {
        // The diagonal must still hold standard deviations while the correlations are multiplied
        // by them, so it is squared in a separate loop afterwards. Standard deviations 10 and 3
        // with a correlation of 0.5 give a covariance of 15, then variances of 100 and 9. Squaring
        // first would give 0.5 x 100 x 9 = 450.
        for (int r = 1; r <= IPR; ++r)
            for (int c = 1; c <= IPR; ++c)
                if (r != c) C[(c - 1) * IPR + (r - 1)] *= C[(r - 1) * IPR + (r - 1)] * C[(c - 1) * IPR + (c - 1)];
        for (int r = 1; r <= IPR; ++r) C[(r - 1) * IPR + (r - 1)] *= C[(r - 1) * IPR + (r - 1)];
    }
    // Values and parameters in error would make the decomposition meaningless. A warning, IFAIL =
    // -1, does not leave here.
    if (sim.IFAIL > 0) return;  // PES1BAS6RP reports and stops

    // The decomposition takes the inverse and its root of any symmetric
    // matrix; one that is not positive definite is no variance-covariance
    // matrix and would give weights that are not finite.
    if (!positive_definite(C, IPR)) {
        io.write(out_unit,
                 "(/,' ERROR: THE VARIANCE-COVARIANCE MATRIX OF THE CORRELATED PRIOR INFORMATION (ITEM 7',"
                 "' OF THE PES FILE)',/,' IS NOT POSITIVE DEFINITE -- STOP EXECUTION (SPES1BAS6WR)')");
        USTOP(" ");
    }
    float lndet = 0.0f;
    // Replaces C by its inverse and puts the root of the inverse in PRCWTSQ; lndet comes back as
    // the logarithm of the determinant of C, as the next statement uses it.
    SVD(io, IPR, C, a.PRCWTSQ, lndet, a.PRCWK, a.PRCWK1, IPR);
    // The logarithm of the determinant of the weights EV x C^-1.
    sim.sen.PRICORLNDET = static_cast<float>(IPR) * std::log(EV) - lndet;
    // The root matrix takes the square root of EV, so that its product with itself still matches
    // the weights that take EV.
    const float root = std::sqrt(EV);
    bool finite = std::isfinite(sim.sen.PRICORLNDET);
    for (int k = 0; k < IPR * IPR; ++k) {
        a.PRCWT[k] *= EV;
        a.PRCWTSQ[k] *= root;
        // Keeps the result of earlier elements, so one infinite or undefined entry anywhere in
        // either matrix, or in the determinant, is enough to fail.
        finite = finite && std::isfinite(a.PRCWT[k]) && std::isfinite(a.PRCWTSQ[k]);
    }
    // Variances near the smallest single-precision numbers give weights
    // beyond the largest; PES1BAS6RP reports and stops.
    if (!finite) {
        io.write(out_unit,
                 "(/,' ERROR: THE WEIGHT MATRIX OF THE CORRELATED PRIOR INFORMATION (ITEM 7 OF THE PES FILE)',/,"
                 "' IS NOT FINITE: ITS VARIANCES ARE TOO SMALL -- STOP EXECUTION (SPES1BAS6WR)')");
        sim.IFAIL = 1;
        return;
    }
    io.write(out_unit, "(//,'      WEIGHT MATRIX FOR CORRELATED PRIOR',/,6X,75('-'))");
    ULAPRW(io, a.PRCWT, "                ", 0, 0, IPR, IPR, 0, 20, out_unit);
    io.write(out_unit, "(//,'      SQUARE-ROOT OF WEIGHT MATRIX FOR CORRELLATED PRIOR',/,6X,75('-'))");
    ULAPRW(io, a.PRCWTSQ, "                ", 0, 0, IPR, IPR, 0, 20, out_unit);
}

// --- item 8: prior-information equations ----------------------------------------------------

namespace {

// One prior-information equation as item 8 reads it: its line with the word
// cursor, its name, its column of PRIEQ (the coefficients by list position,
// then the prior value) and what the reading found.
struct PriorEquation {
    // column points into PRIEQ itself, so a coefficient stored through the equation is at once in
    // the array that the regression reads.
    PriorEquation(int i, float* column_of_i) : number(i), column(column_of_i) {}
    int number;  // of the equation, from 1
    float* column;
    FixedStr<200> line;
    // URWORD moves this cursor along the line, so the words must be asked for in the order in
    // which they stand; no reader goes back.
    int colnext = 1, wordfirst = 0, wordlast = 0;
    FixedStr<10> name;
    float prior = 0.0f;
    // terms counts a term even when its coefficient is zero, whereas first is kept to print that
    // term on the main line of the equation.
    int first = 0, terms = 0;  // the list position of the first term, and the count of terms
    // Set by read_terms; it decides how equation_variance reads the prior value and the statistic.
    bool has_log = false;      // whether a term's parameter is log-transformed
    float statistic = 0.0f;
    int flag = 0, symbol = 0;

    // The next word of the line, as it stands (CODE 0) or in upper case
    // (CODE 1).
    std::string_view next_word(Units& io, int code, int out_unit, int IN) {
        int n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, code, n, r, out_unit, IN);
        return word_at(line, wordfirst, wordlast);
    }
    // The next word of the line as a real number, and as an integer.
    float next_real(Units& io, int out_unit, int IN) {
        int n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 3, n, r, out_unit, IN);
        return r;
    }
    int next_integer(Units& io, int out_unit, int IN) {
        int n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 2, n, r, out_unit, IN);
        return n;
    }
};

// The next word of the equation, which must be SYMBOL; else the message
// FORMAT with the equation's name, and the run stops.
void expect_symbol(Units& io, int IN, int out_unit, PriorEquation& equation, std::string_view symbol,
                   std::string_view format) {
    // Compares the word exactly as it stands, so the symbol must be a word of its own on the line.
    if (equation.next_word(io, 0, out_unit, IN) != symbol) {
        io.write(out_unit, format, equation.name.trimmed());
        USTOP(" ");
    }
}

// The line of the equation, its name and prior value and the "=" after them.
void read_name_and_prior(Simulation& sim, int IN, int out_unit, PriorEquation& equation) {
    Units& io = sim.io;
    DriverState& d = sim.drv;
    const int MPR = d.n_prior_equations;
    // The length of a column of PRIEQ: one coefficient for each listed parameter and the prior
    // value in the last place. With NPLIST = 5 a column has 6 elements and the prior value is
    // element 5.
    const std::int64_t rows = static_cast<std::int64_t>(d.NPLIST) + 1;
    // A whole equation, up to its plot symbol, has to fit on the single line read here; the later
    // steps take their words from it and read nothing more from the file.
    if (!io.read_line(IN, equation.line).ok()) {
        io.write(out_unit,
                 "(/,' END-OF-FILE REACHED DURING ATTEMPT TO READ PRIOR INFORMATION--STOP EXECUTION',/,"
                 "' -- ITEM 8 (PRIOR-INFORMATION EQUATION',I4,' OF',I4,') OF THE PES FILE ON UNIT',I4,' (',A,')')",
                 equation.number, MPR, IN, io.name_of(IN));
        USTOP(" ");
    }
    equation.name = FixedStr<10>(equation.next_word(io, 1, out_unit, IN));
    d.EQNAM.at(equation.number) = equation.name;
    // The equations come directly after the observations in NAMES, in front of the correlated
    // items that SPES1BAS6WR places after ND + MPR.
    d.NAMES.at(d.ND + equation.number) = FixedStr<12>(equation.name.view());
    equation.prior = equation.next_real(io, out_unit, IN);
    equation.column[rows - 1] = equation.prior;
    expect_symbol(io, IN, out_unit, equation, "=",
                  "(/,1X,'\"=\" NOT FOUND IN PRIOR-INFORMATION EQUATION \"',A,'\"',/,"
                  "' -- STOP EXECUTION (SPES1BAS6PI)')");
}

// The terms up to the word STAT: each an optional sign, an optional
// coefficient with "*", and a parameter name. A parameter also in the
// correlated prior or in an equation before is a warning.
void read_terms(Simulation& sim, int IN, int out_unit, const PesArrays& a, PriorEquation& equation) {
    Units& io = sim.io;
    const DriverState& d = sim.drv;
    const int IPR = d.n_correlated_prior;
    const std::int64_t rows = static_cast<std::int64_t>(d.NPLIST) + 1;
    const std::int32_t* LN = sim.IX.ptr(d.LN);
    const ParameterTables& par = sim.par;
    // Holds the sign for the next term. It goes back to plus once a term is stored, so K1 - 2.0 *
    // K2 gives the coefficients 1 and -2, and a further term without a sign would be positive.
    float sign = 1.0f;
    for (;;) {
        const std::string word(equation.next_word(io, 1, out_unit, IN));
        // Reaching the end of the line without STAT is an error; without this exit the loop would
        // have nothing left to end it.
        if (equation.wordfirst > 199 || word.empty() || word == " ") {
            io.write(out_unit,
                     "(/,1X,'\"STAT\" NOT FOUND IN PRIOR-INFORMATION EQUATION \"',A,'\"',/,"
                     "' -- STOP EXECUTION (SPES1BAS6PI)')",
                     equation.name.trimmed());
            USTOP(" ");
        }
        if (word == "STAT") break;
        if (word == "+") {
            sign = 1.0f;
            continue;
        }
        if (word == "-") {
            sign = -1.0f;
            continue;
        }
        // The coefficient of a term given by name alone. as_real overwrites it just when the word
        // is a number, and then a * and the parameter name must follow. A sign written onto the
        // number, as in -2.0, is part of its value and is multiplied by the separate sign.
        float coefficient = 1.0f;
        std::string name = word;
        if (as_real(word, coefficient)) {
            expect_symbol(io, IN, out_unit, equation, "*",
                          "(1X,'\"*\" SYMBOL NOT FOUND IN PRIOR-INFORMATION EQUATION \"',A,'\"',/,"
                          "' -- STOP EXECUTION')");
            name = std::string(equation.next_word(io, 1, out_unit, IN));
        }
        const FixedStr<10> pname(name);
        const int J = find_parameter(sim, upper10(pname.view()));
        if (J == 0) {
            io.write(out_unit,
                     "(1X,'PARAMETER NAME \"',A,'\" IN PRIOR-INFORMATION EQUATION \"',A,'\"',/,"
                     "' NOT FOUND -- STOP EXECUTION (SPES1BAS6PI)')",
                     pname.trimmed(), equation.name.trimmed());
            USTOP(" ");
        }
        // IPRCPAR was filled from item 7, so this finds a parameter that has both kinds of prior
        // information. It is allowed, with a warning.
        for (int k = 0; k < IPR; ++k)
            if (a.IPRCPAR[k] == J) {
                io.write(out_unit,
                         "(/,' WARNING: THE SAME PARAMETER (',A,') HAS BEEN SPECIFIED',/,"
                         "' IN MORE THAN ONE TYPE OF PRIOR INFORMATION.  THIS USUALLY',/,' IS A MISTAKE.')",
                         pname.trimmed());
                // A warning is recorded as -1, and just over a clean state, so that it cannot hide
                // an error flag of 1 set earlier.
                if (sim.IFAIL == 0) sim.IFAIL = -1;
                break;
            }
        // The search takes in the current equation, whose earlier terms are already stored, so
        // naming a parameter twice in one equation also warns. It depends on SPES1BAS6PI having
        // cleared PRIEQ, and it must come before the coefficient of this term is stored, or each
        // nonzero term would find itself.
        for (int q = 1; q <= equation.number; ++q)
            if (a.PRIEQ[(q - 1) * rows + (J - 1)] != 0.0f) {
                io.write(out_unit,
                         "(/,1X,48('*'),/,' *  WARNING: PARAMETER \"',A10,'\" IS USED IN  *',/,"
                         "' *  MORE THAN ONE PRIOR-INFORMATION EQUATION    *',/,1X,48('*'),/)",
                         par.PARNAM[J]);
                if (sim.IFAIL == 0) sim.IFAIL = -1;
                break;
            }
        equation.column[J - 1] = sign * coefficient;
        sign = 1.0f;
        ++equation.terms;
        if (equation.first == 0) equation.first = J;
        if (LN[J - 1] > 0) equation.has_log = true;
    }
}

// An equation needs a term of a nonzero coefficient, and a log-transformed
// parameter must stand alone.
void check_terms(Simulation& sim, int out_unit, const PriorEquation& equation) {
    Units& io = sim.io;
    const int NPLIST = std::min(sim.drv.NPLIST, MXPAR);
    // Without a parameter the equation's residual is a constant that no
    // estimate can change, and it would only inflate the statistics.
    if (std::none_of(equation.column, equation.column + NPLIST, [](float c) { return c != 0.0f; })) {
        io.write(out_unit,
                 "(/,1X,'PRIOR-INFORMATION EQUATION \"',A,'\" HAS NO TERM WITH A NONZERO COEFFICIENT',/,"
                 "' -- STOP EXECUTION (SPES1BAS6PI)')",
                 equation.name.trimmed());
        USTOP(" ");
    }
    // has_log makes the whole prior value count as a logarithm, both in its variance and in the
    // residual. A second term would be added to that logarithm in other units. Since terms
    // includes zero coefficients, even 0.0 * K2 beside a logged parameter stops the run.
    if (equation.has_log && equation.terms > 1) {
        io.write(out_unit,
                 "(1X,'PRIOR-INFORMATION EQUATION \"',A,'\" CONTAINS A LOG-TRANSFORMED PARAMETER',/,"
                 "' AND MORE THAN ONE PARAMETER',/,' -- STOP EXECUTION (SPES1BAS6PI)')",
                 equation.name.trimmed());
        USTOP(" ");
    }
}

// The statistic, its flag and the plot symbol after STAT, and the printed
// line of the equation with a line for every term after the first.
void read_statistic(Simulation& sim, int IN, int out_unit, PriorEquation& equation) {
    Units& io = sim.io;
    const DriverState& d = sim.drv;
    const int NPLIST = std::min(d.NPLIST, MXPAR);
    const ParameterTables& par = sim.par;
    std::int32_t* PLOTSYM = sim.IX.ptr(sim.obs.loc.PLOTSYM);
    // read_terms left the cursor just behind STAT, so the next three words are the statistic, its
    // flag and the plot symbol, in that order.
    equation.statistic = equation.next_real(io, out_unit, IN);
    equation.flag = equation.next_integer(io, out_unit, IN);
    equation.symbol = equation.next_integer(io, out_unit, IN);
    PLOTSYM[d.ND + equation.number - 1] = equation.symbol;
    io.write(out_unit, "(1X,A,2X,1P,G11.4,2X,G11.4,2X,A10,2X,G11.4,3X,I2,4X,I4)", equation.name, equation.prior,
             equation.first > 0 ? equation.column[equation.first - 1] : 0.0f,
             equation.first > 0 ? par.PARNAM[equation.first] : FixedStr<10>(), equation.statistic, equation.flag,
             equation.symbol);
    // These lines follow the parameter list and not the order in the equation; the first term is
    // skipped because the main line has printed it.
    for (int j = 1; j <= NPLIST; ++j)
        if (j != equation.first && equation.column[j - 1] != 0.0f)
            io.write(out_unit, "('         Additional term: ',1P,G11.4,2X,A)", equation.column[j - 1], par.PARNAM[j]);
}

// The variance of the equation from its statistic as the flag gives it: a
// variance, a standard deviation or a coefficient of variation (0, 1, 2),
// of the logarithm for an equation on a log-transformed parameter, whose
// flags 10 to 12 give them in log10 terms.
float equation_variance(Simulation& sim, int out_unit, const PriorEquation& equation) {
    // The result is in the units of the regression: of the value itself, or of its natural
    // logarithm for a logged parameter. An invalid flag stops the run, so the choices below need
    // no default case.
    Units& io = sim.io;
    const float b = equation.prior, s = equation.statistic;
    const int flag = equation.flag;
    float variance = 0.0f;
    if (!equation.has_log) {
        if (flag < 0 || flag > 2) {
            io.write(out_unit,
                     "(/,' *** ERROR: PRIOR-INFORMATION EQUATION \"',A,'\" USES AN INVALID VALUE OF',/,"
                     "' STAT-FLAG (STAT-FLAG = ',I5,').  FOR AN EQUATION CONTAINING PARAMETERS',/,"
                     "' THAT ARE NOT LOG-TRANSFORMED, STAT-FLAG MUST BE 0, 1, OR 2.',/,"
                     "' -- STOP EXECUTION (SPES1BAS6PI)')",
                     equation.name.trimmed(), flag);
            USTOP(" ");
        }
        // For flag 2 the statistic times the prior value is the standard deviation: 0.2 on 50
        // gives 10 and a variance of 100. A prior value of zero gives a variance of zero there,
        // which weigh_equation refuses.
        variance = flag == 0 ? s : flag == 1 ? s * s : (s * b) * (s * b);
    } else {
        if (!((flag >= 0 && flag <= 2) || (flag >= 10 && flag <= 12))) {
            io.write(out_unit,
                     "(/,' *** ERROR: PRIOR-INFORMATION EQUATION \"',A,'\" USES AN INVALID VALUE OF',/,"
                     "' STAT-FLAG (STAT-FLAG = ',I5,').  FOR AN EQUATION CONTAINING A LOG-TRANSFORMED',/,"
                     "' PARAMETER, STAT-FLAG MUST BE 0, 1, 2, 10, 11, OR 12.',/,"
                     "' -- STOP EXECUTION (SPES1BAS6PI)')",
                     equation.name.trimmed(), flag);
            USTOP(" ");
        }
        // The prior value of a log-transformed parameter is taken as a
        // logarithm here and when the equations are prepared.
        if (!(b > 0.0f)) {
            io.write(out_unit,
                     "(/,' ERROR: PRIOR-INFORMATION EQUATION \"',A,'\" IS ON A LOG-TRANSFORMED PARAMETER,',"
                     "' SO ITS PRIOR VALUE MUST BE > 0',/,' -- STOP EXECUTION (SPES1BAS6PI)')",
                     equation.name.trimmed());
            USTOP(" ");
        }
        if (flag <= 2) {
            const float v = flag == 0 ? s : flag == 1 ? s * s : (s * b) * (s * b);
            // Converts a variance in native units to one of the natural logarithm by the relation
            // for a lognormal variable. With b = 50 and a coefficient of variation of 0.5, v is
            // 625, v / b² is 0.25 and the result is ln 1.25 = 0.223.
            variance = std::log(1.0f + v / (b * b));
        } else {
            // Here the statistic belongs to log10 of the value, and std::log(b) / LN10 is that
            // log10. With flag 12, b = 100 and s = 0.1 the standard deviation is 0.1 x 2 = 0.2, w
            // is 0.04 and the variance in natural logarithms is 5.302 x 0.04 = 0.212. A prior
            // value of 1 has a log10 of zero and so ends with a variance of zero.
            const float w = flag == 10 ? s : flag == 11 ? s * s : (s * std::log(b) / LN10) * (s * std::log(b) / LN10);
            variance = LN10 * LN10 * w;
        }
    }
    return variance;
}

// The weight of the equation, the square root of EV over its variance,
// which must be above zero; a very small one is a warning.
void weigh_equation(Simulation& sim, int out_unit, const PesArrays& a, const PriorEquation& equation, float variance) {
    Units& io = sim.io;
    const float EV = sim.obs.CEV;
    // Zero has a message of its own and is tested first; the negated test that follows takes
    // negative values and those that are not numbers.
    if (variance == 0.0f) {
        io.write(out_unit,
                 "(/,' ERROR: THE VARIANCE FOR EQUATION \"',A,'\"  EVALUATES AS ZERO',/,"
                 "' -- STOP EXECUTION (SPES1BAS6PI)')",
                 equation.name.trimmed());
        USTOP(" ");
    }
    // A negative statistic of a variance, or a coefficient of variation
    // below -1 of a log-transformed value, gives no variance: its weight
    // would not be a number.
    if (!(variance > 0.0f)) {
        io.write(out_unit,
                 "(/,' ERROR: THE VARIANCE FOR EQUATION \"',A,'\" EVALUATES AS ',1P,G11.4,"
                 "'; IT MUST BE ABOVE ZERO',/,' -- STOP EXECUTION (SPES1BAS6PI)')",
                 equation.name.trimmed(), variance);
        USTOP(" ");
    }
    if (variance < 1.0E-23f)
        io.write(out_unit,
                 "(/,' WARNING: THE VARIANCE CALCULATED FOR EQUATION \"',A,'\" IS ',1P,G11.4,/,"
                 "' SUCH SMALL VARIANCES CAN LEAD TO COMPUTATIONAL PROBLEMS.',/,"
                 "' TRY TO REDEFINE THE PARAMETER(S) SUCH THAT THE VARIANCE IS',/,' AT LEAST ',G11.4)",
                 equation.name.trimmed(), variance, 1.0E-23f);
    a.PRIWT[equation.number - 1] = std::sqrt(EV / variance);
}

}  // namespace

// Reads item 8, one line for each equation, into the columns of PRIEQ and the weights in PRIWT.
// Every helper works on the same PriorEquation and its word cursor, so their order is that of the
// words on the line: name and prior value, terms up to STAT, then the statistics. An equation in
// error stops the run, so later ones are read after good ones.
void SPES1BAS6PI(Simulation& sim) {
    Units& io = sim.io;
    DriverState& d = sim.drv;
    const int IN = sim.TYPEUNIT[slot::PES];
    const int out_unit = sim.IUGLOB;
    const int MPR = d.n_prior_equations;
    const std::int64_t rows = static_cast<std::int64_t>(d.NPLIST) + 1;
    const PesArrays a = pes_arrays(sim);

    // A parameter that an equation does not mention must have a coefficient of exactly zero: the
    // search for repeated parameters, the test for an empty equation, the printed terms and the
    // residuals all take nonzero to mean present.
    std::fill(a.PRIEQ, a.PRIEQ + rows * d.MPR, 0.0f);
    io.write(out_unit,
             "(/,' EQUATIONS OF PRIOR INFORMATION ON PARAMETERS',/,/,"
             "'  EQUATION     PRIOR      ----EQUATION TERMS-----               STAT-   PLOT',/,"
             "'    NAME      ESTIMATE    COEFFICIENT  PARAMETER    STATISTIC   FLAG   SYMBOL',/,"
             "1X,10('-'),2X,11('-'),2X,11('-'),2X,10('-'),2X,11('-'),2X,5('-'),2X,6('-'))");
    for (int i = 1; i <= MPR; ++i) {
        PriorEquation equation(i, a.PRIEQ + (i - 1) * rows);
        read_name_and_prior(sim, IN, out_unit, equation);
        read_terms(sim, IN, out_unit, a, equation);
        check_terms(sim, out_unit, equation);
        read_statistic(sim, IN, out_unit, equation);
        // equation_variance is an argument, so it has checked the flag and the prior value before
        // weigh_equation starts.
        weigh_equation(sim, out_unit, a, equation, equation_variance(sim, out_unit, equation));
    }
}

// --- residuals in the residual output -------------------------------------------------------

PriorInformation prior_information(Simulation& sim) {
    const DriverState& d = sim.drv;
    PriorInformation p;
    p.NPLIST = d.NPLIST;
    // Without an active regression or the pass mode IBEFLG = 2, the result carries nothing but
    // NPLIST and its default values.
    if (sim.PESFLG <= 0 && d.IBEFLG != 2) return p;
    const Pes1Bas6::Locations& l = sim.pes.loc;
    p.MPR = d.n_prior_equations;
    p.IPR = d.n_correlated_prior;
    p.IPRDIM = d.IPR;
    const std::int64_t NP = d.NPLIST;
    // The members are views and not copies: they show the current contents of the simulation's
    // arrays and must not outlive them.
    p.PRIEQ = sim.X.span(l.PRIEQ, (NP + 1) * p.MPR);
    p.PRIWT = sim.X.span(l.PRIWT, p.MPR);
    p.PRCVAL = sim.X.span(l.PRCVAL, p.IPR);
    p.PRCWTSQ = sim.X.span(l.PRCWTSQ, static_cast<std::int64_t>(p.IPR) * p.IPR);
    p.IPRCPAR = sim.IX.span(l.IPRCPAR, p.IPR);
    p.LN = sim.IX.span(d.LN, NP);
    // The parameter tables count from 1, so the views begin at element 1 and list position j
    // becomes index j - 1. They are cut at MXPAR, the size limit also used by find_parameter; a
    // position beyond it reads as the default in item().
    p.PARVALUE =
        std::span<const float>(&sim.par.PARVALUE[1], static_cast<std::size_t>(std::min<std::int64_t>(NP, MXPAR)));
    p.PARNAM =
        std::span<const FixedStr<10>>(&sim.par.PARNAM[1], static_cast<std::size_t>(std::min<std::int64_t>(NP, MXPAR)));
    p.EQNAM = std::span<const FixedStr<10>>(d.EQNAM.span(1, p.MPR));
    p.NIPRNAM = std::span<const FixedStr<10>>(d.NIPRNAM.span(1, p.IPR));
    return p;
}

namespace {

template <class T>
T item(std::span<const T> s, std::int64_t k) {  // 0-based, 0 beyond
    // The index is signed so that a position of 0, passed as J - 1 = -1, gives the default value
    // instead of reading in front of the array.
    return k >= 0 && static_cast<std::size_t>(k) < s.size() ? s[static_cast<std::size_t>(k)] : T{};
}

// Sums, extremes, signs and runs of one kind of prior information.
struct PriorStatistics {
    float sum_squares = 0.0f, sum = 0.0f;
    // The starting extremes lie far outside the expected range, so the first residual replaces
    // both.
    float largest = -1.0E20f, smallest = 1.0E20f;
    // The first residual opens a run, so the count starts at 1 and goes up at each change of sign:
    // 2, 1, -1, -3, 0.5 has three runs.
    int positive = 0, negative = 0, runs = 1;
    float previous = 0.0f;
};

// Adds one weighted residual to the grand sum, to the statistics of its kind and to the arrays of
// used residuals. index counts within the kind from 1; order is the position among all
// observations and prior items.
void add_prior_residual(ObservationArrays& a, ResidualTotals& t, PriorStatistics& st, float& SSWRTOT, float WRES,
                        int index, int order) {
    SSWRTOT += WRES * WRES;
    st.sum_squares += WRES * WRES;
    st.sum += WRES;
    st.largest = std::max(st.largest, WRES);
    st.smallest = std::min(st.smallest, WRES);
    if (WRES >= 0.0f)
        ++st.positive;
    else
        ++st.negative;
    // The overall count compares with the last residual of whatever came before, so a run can
    // continue from the observations into the equations. The count of this kind looks back from
    // its second residual on.
    if (WRES * t.WRPREV < 0.0f) ++t.NRUNS;
    if (index > 1 && WRES * st.previous < 0.0f) ++st.runs;
    t.WRPREV = WRES;
    st.previous = WRES;
    // NRESUSED stays fixed while a kind is worked through, and index supplies the offset. With 10
    // residuals used so far, the first item goes to element 10, directly behind them.
    const std::size_t k = static_cast<std::size_t>(t.NRESUSED + index - 1);
    if (k < a.WTRESV.size()) a.WTRESV[k] = WRES;
    if (k < a.IOBSUSED.size()) a.IOBSUSED[k] = order;
}

void close_prior_statistics(Units& io, ObservationArrays& a, ResidualTotals& t, const PriorStatistics& st, int count,
                            int ISSWRIT, int IULIST, bool print, const char* title) {
    // ISSWRIT counts from 1; zero or a number beyond the array leaves the sum of squares
    // unrecorded.
    if (ISSWRIT > 0 && static_cast<std::size_t>(ISSWRIT) <= a.SSWRPI.size()) a.SSWRPI[ISSWRIT - 1] += st.sum_squares;
    // Must wait until the last residual of the kind is stored, since add_prior_residual counts
    // from the old value; the next kind then starts behind this one.
    t.NRESUSED += count;
    t.SUMWR += st.sum;
    t.NRESPOS += st.positive;
    t.NRESNEG += st.negative;
    // The totals above are needed whether or not anything is printed. The average below divides by
    // count, which is above zero because both callers return early on an empty kind.
    if (!print) return;
    io.write(IULIST,
             "(/,' STATISTICS FOR THESE RESIDUALS :',/,' MAXIMUM WEIGHTED RESIDUAL  :',G10.3,/,"
             "' MINIMUM WEIGHTED RESIDUAL  :',G10.3,/,' AVERAGE WEIGHTED RESIDUAL  :',G10.3,/)",
             st.largest, st.smallest, st.sum / static_cast<float>(count));
    io.write(IULIST,
             "(1X,A,/,' # RESIDUALS >= 0. :',I7,/,' # RESIDUALS < 0.  :',I7,/,' NUMBER OF RUNS  :',I5,'  IN',I5,"
             "' OBSERVATIONS')",
             title, st.positive, st.negative, st.runs, count);
}

}  // namespace

// For each equation, sums coefficient times parameter value over the list and sets the result
// against the prior value in the last element of the column. Runs and stored residuals continue
// from the state in t, so calling it before SPES1BAS6PC keeps the stored order in line with NAMES.
void SPES1BAS6PE(Units& io, const Obs1Bas6& obs, ObservationArrays& a, const PriorInformation& prior, ResidualTotals& t,
                 float& SSWRTOT, const GraphFiles& g, int IULIST, int IOUTFLG, int ISSWRIT) {
    const int MPR = prior.MPR, NPLIST = prior.NPLIST;
    if (MPR <= 0) return;
    const bool print = IOUTFLG == 1;
    const bool graphs = print && g.writing();
    const std::int64_t rows = static_cast<std::int64_t>(NPLIST) + 1;
    PriorStatistics st;
    for (int i = 1; i <= MPR; ++i) {
        float CALC = 0.0f;
        bool logged = false;
        for (int j = 1; j <= NPLIST; ++j) {
            const float c = item(prior.PRIEQ, (i - 1) * rows + (j - 1));
            // Skipping absent parameters also keeps the logarithm of an unrelated parameter from
            // being taken and from setting logged.
            if (c == 0.0f) continue;
            float v = item(prior.PARVALUE, j - 1);
            if (item(prior.LN, j - 1) > 0) {
                v = std::log(v);
                logged = true;
            }
            CALC += c * v;
        }
        const float MEAS = item(prior.PRIEQ, (i - 1) * rows + rows - 1);
        const float W = std::sqrt(item(prior.PRIWT, i - 1));
        const float RES = MEAS - CALC;
        const float WRES = W * RES;
        // Just the printed and plotted values go back to native units; RES and WRES stay in
        // logarithms. A prior value of 100 against a calculated 50 is shown as such, with a
        // residual of ln 2 = 0.693.
        const float shown_meas = logged ? std::exp(MEAS) : MEAS;
        const float shown_calc = logged ? std::exp(CALC) : CALC;
        if (print) {
            if (i == 1)
                io.write(IULIST,
                         "(/,' PARAMETER SUMS WITH PRIOR INFORMATION',/,/,"
                         "' EQUATION   -------VALUES--------              WEIGHT    WEIGHTED',/,"
                         "'   NAME       MEAS.      CALC.     RESIDUAL     **.5     RESIDUAL')");
            io.write(IULIST, "(1X,A10,3(1X,E10.3),2(1X,G10.3))", item(prior.EQNAM, i - 1), shown_meas, shown_calc, RES,
                     W, WRES);
        }
        const int order = obs.ND + i;
        if (graphs) {
            const FixedStr<12> name = item(a.NAMES, order - 1);
            const int symbol = item(std::span<const std::int32_t>(a.PLOTSYM), order - 1);
            graph_rows(io, g, CALC, MEAS, W * shown_calc, W * shown_meas, RES, WRES, symbol, name, -1.0f);
        }
        // Comes before the residual is added, so the message can name the item that is not finite
        // before it spoils the sums.
        stop_unless_finite_residual(io, IULIST, item(a.NAMES, order - 1), order, WRES, SSWRTOT);
        add_prior_residual(a, t, st, SSWRTOT, WRES, i, order);
    }
    close_prior_statistics(io, a, t, st, MPR, ISSWRIT, IULIST, print, "STATISTICS FOR PRIOR-INFORMATION EQUATIONS:");
}

// The weighted residual of an item is a row of the root weight matrix times the differences of all
// items, so it mixes correlated parameters. With a row of 2 and 1 and differences of 3 and -1,
// WRES is 6 - 1 = 5. Squaring and summing these brings the full weight matrix, covariances
// included, into the sum of squares.
void SPES1BAS6PC(Units& io, const Obs1Bas6& obs, ObservationArrays& a, const PriorInformation& prior, ResidualTotals& t,
                 float& SSWRTOT, const GraphFiles& g, int IULIST, int IOUTFLG, int ISSWRIT) {
    const int IPR = prior.IPR, MPR = prior.MPR;
    if (IPR <= 0) return;
    const bool print = IOUTFLG == 1;
    const bool graphs = print && g.writing();
    const int dim = prior.IPRDIM;
    // Gives the current value in the same space as PRCVAL, which SPES1BAS6WR stored as a logarithm
    // for logged parameters; mixing the two spaces would make the differences meaningless.
    const auto value_of = [&](int k) {  // item k's parameter in regression space
        const int J = item(prior.IPRCPAR, k - 1);
        const float v = item(prior.PARVALUE, J - 1);
        return item(prior.LN, J - 1) > 0 ? std::log(v) : v;
    };
    PriorStatistics st;
    for (int i = 1; i <= IPR; ++i) {
        const int J = item(prior.IPRCPAR, i - 1);
        // The unweighted values stand in the parameter's own space: the
        // prior value of a log-transformed parameter is kept as its
        // logarithm and shown as the value it was given as.
        const float prior_value = item(prior.PRCVAL, i - 1);
        const float MEAS = item(prior.LN, J - 1) > 0 ? std::exp(prior_value) : prior_value;
        const float CALC = item(prior.PARVALUE, J - 1);
        float WMEAS = 0.0f, WCALC = 0.0f;
        for (int k = 1; k <= IPR; ++k) {
            const float w = item(prior.PRCWTSQ, static_cast<std::int64_t>(k - 1) * dim + (i - 1));
            // Takes PRCVAL as stored and not the back-transformed MEAS. For a logged parameter the
            // unweighted residual in the table is therefore a difference of native values, while
            // WRES comes from logarithms.
            WMEAS += w * item(prior.PRCVAL, k - 1);
            WCALC += w * value_of(k);
        }
        const float WRES = WMEAS - WCALC;
        if (print) {
            if (i == 1)
                io.write(IULIST,
                         "(/,' PARAMETERS WITH CORRELATED PRIOR INFORMATION',/,/,"
                         "'                UNWEIGHTED VALUES  UNWEIGHTED    WEIGHTED VALUES      WEIGHTED',/,"
                         "' PARAMETER       MEAS.      CALC.   RESIDUAL     MEAS.      CALC.     RESIDUAL')");
            io.write(IULIST, "(1X,A10,2X,6G11.3)", item(prior.NIPRNAM, i - 1), MEAS, CALC, MEAS - CALC, WMEAS, WCALC,
                     WRES);
        }
        // Skips the observations and the equations, matching the places where SPES1BAS6WR put the
        // name and plot symbol.
        const int order = obs.ND + MPR + i;
        if (graphs) {
            const FixedStr<12> name = item(a.NAMES, order - 1);
            const int symbol = item(std::span<const std::int32_t>(a.PLOTSYM), order - 1);
            graph_rows(io, g, CALC, MEAS, WCALC, WMEAS, MEAS - CALC, WRES, symbol, name, -1.0f);
        }
        stop_unless_finite_residual(io, IULIST, item(a.NAMES, order - 1), order, WRES, SSWRTOT);
        add_prior_residual(a, t, st, SSWRTOT, WRES, i, order);
    }
    close_prior_statistics(io, a, t, st, IPR, ISSWRIT, IULIST, print, "STATISTICS FOR CORRELATED PRIOR INFORMATION:");
}

}  // namespace vld
