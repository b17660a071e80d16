// The input files of the outside post-processors: residual analysis,
// confidence intervals and the linearity measure with its parameter-set
// passes.
#include "estimation/pes1bas6_postproc.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "context/simulation.hpp"
#include "estimation/pes1bas6_arrays.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6_output.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

using Index = std::ptrdiff_t;

bool is_none(std::string_view OUTBASE) { return blank_padded_equal(OUTBASE, "NONE"); }

// Element (row, column), both 1-based, of a matrix stored column by column.
template <class T>
T element(const T* m, int ld, int row, int column) {
    // The column offset is widened to Index before it is multiplied, so the product is not formed
    // in int. With ld = 3, element (2,3) is at 2*3 + 1 = 7. ld is the stored number of rows, which
    // may exceed the rows in use.
    return m[static_cast<Index>(column - 1) * ld + (row - 1)];
}

// Row r of a matrix from column first to last, as one contiguous list.
template <class T>
std::vector<T> matrix_row(const T* m, int ld, int row, int first, int last) {
    // Elements of one row lie ld apart in storage, so they must be copied to be written as one
    // list. If first is greater than last the list is empty.
    std::vector<T> v;
    for (int c = first; c <= last; ++c) v.push_back(element(m, ld, row, c));
    return v;
}

// The NPE sensitivities of observation n.
std::span<const float> sensitivities(const RegressionRecord& r, int n) {
    // The sensitivities of one observation are adjacent, so a view is enough. With NPE = 4,
    // observation 3 starts at element 8.
    return {r.OBSSENS + static_cast<Index>(n - 1) * r.NPE, static_cast<std::size_t>(r.NPE)};
}

template <class T>
std::span<const T> first(const T* a, int n) {
    // A negative count becomes 0; converted directly to size_t it would turn into a huge length.
    return {a, static_cast<std::size_t>(std::max(n, 0))};
}

// The list position of estimated parameter k.
int list_position(const RegressionRecord& r, int k) { return r.SENORDER[static_cast<std::size_t>(k - 1)]; }
// Returns a reference into PARVALUE itself: assigning through it changes the parameter value that
// the record points to, which is how PES1BAS6BE installs a parameter set. List positions count
// from 1, hence the -1.
float& estimated_value(const RegressionRecord& r, int k) { return r.PARVALUE[list_position(r, k) - 1]; }
// LN is indexed by list position, not by estimated position.
bool log_transformed(const RegressionRecord& r, int k) { return r.LN[list_position(r, k) - 1] > 0; }

// The coefficients of prior equation i for the estimated parameters.
std::vector<float> prior_coefficients(const RegressionRecord& r, int i) {
    // Each equation is a column of PRIEQ with NPLIST+1 rows. The coefficients sit at list
    // positions, so they are picked in estimated order to line up with the names; the extra last
    // row is left to the caller.
    std::vector<float> v;
    const int rows = r.NPLIST + 1;
    for (int k = 1; k <= r.NPE; ++k) v.push_back(element(r.PRIEQ, rows, list_position(r, k), i));
    return v;
}

// A message on the listing and error files that are open.
template <class... A>
void tell(Units& io, const PostProcessorReport& report, std::string_view format, const A&... args) {
    for (const int u : {report.out_unit, report.IUERRF})
        if (u >= 1 && io.is_open(u)) io.write(u, format, args...);
}

// Opens name empty on unit, which is free; CAUSE says why it did not open.
bool open_empty(Units& io, int unit, const std::string& name, std::string& cause) {
    return open_observation_file(io, name, unit, cause) == unit;
}

}  // namespace

// Returns 2*NPE sets of NPE values end to end, for each k first the minus set, then the plus set.
// Each set moves the estimates by D times column k of the covariance over the standard deviation
// of k. With NPE = 2 and FSTAT = 2, D is 2; if element (1,1) is 4 and (2,1) is 1, the step is 2/2
// = 1, and the first two sets are the estimates minus and plus (4, 1).
std::vector<float> beale_parameter_sets(const RegressionRecord& r) {
    const int NPE = r.NPE;
    std::vector<float> sets;
    sets.reserve(static_cast<std::size_t>(2 * NPE * NPE));
    const float D = std::sqrt(static_cast<float>(NPE) * r.FSTAT);
    for (int k = 1; k <= NPE; ++k) {
        // A parameter without variance (an exact fit leaves the error
        // variance 0) has no width in its direction: its sets are the
        // estimates themselves, not a division by zero.
        const double s = std::sqrt(element(r.NEMAT, NPE, k, k));
        const double step = s > 0.0 ? D / s : 0.0;
        for (const double sign : {-1.0, 1.0}) {
            for (int j = 1; j <= NPE; ++j) {
                float v = static_cast<float>(estimated_value(r, j) + sign * step * element(r.NEMAT, NPE, j, k));
                // The step is taken on the stored logarithm and only the result is turned back
                // into a value, so a log-transformed parameter stays positive in a set that moves
                // it far down.
                if (log_transformed(r, j)) v = std::exp(v);
                sets.push_back(v);
            }
        }
    }
    return sets;
}

// --- residual analysis -------------------------------------------------------------------

void write_residual_analysis_records(Units& io, int unit, const RegressionRecord& r) {
    const int NPE = r.NPE;
    // A negative weight marks an omitted head observation. Its count is taken off both ND and
    // NHEADOBS in the first record: 12 observations, 10 of them heads with 2 omitted, give 10 and
    // 8.
    int NOMITH = 0;
    for (int n = 1; n <= r.NHEADOBS; ++n)
        if (r.OBSWT[n - 1] < 0.0f) ++NOMITH;
    io.write(unit, "(7I5,I10,1P,D25.16)", NPE, r.ND - NOMITH, r.NHEADOBS - NOMITH, r.NDMH, r.MPR, r.IPR, 4, 10059,
             r.ERRVAR);
    io.write(unit, "(6(A10,1X))", std::span<const FixedStr<10>>(r.names));
    // Only the upper triangle is written, each row from its diagonal on: for NPE = 3 the records
    // hold 3, 2 and 1 values. The matrix is symmetric, so nothing is lost.
    for (int row = 1; row <= NPE; ++row) io.write(unit, "(1P,16D25.16)", matrix_row(r.NEMAT, NPE, row, row, NPE));
    // The square root of the weight of every head observation that takes
    // part, a zero weight included, so that the counts of the first record
    // hold for the records that follow.
    std::vector<float> roots;
    for (int n = 1; n <= r.NHEADOBS; ++n)
        if (r.OBSWT[n - 1] >= 0.0f) roots.push_back(std::sqrt(r.OBSWT[n - 1]));
    // With no head observation taking part, the record is left out altogether.
    if (!roots.empty()) io.write(unit, "(1P,16E15.8)", roots);
    // FLOWWTLD, not NDMH, is the distance between columns, as the matrix may be stored larger than
    // the part in use.
    for (int row = 1; row <= r.NDMH; ++row)
        io.write(unit, "(1P,16E15.8)", matrix_row(r.FLOWWTSQ, r.FLOWWTLD, row, 1, r.NDMH));
    // The weight test is the one used for the square roots, so an omitted head observation loses
    // its sensitivities along with its root and the remaining records stay in step.
    for (int n = 1; n <= r.ND; ++n)
        if (r.OBSWT[n - 1] >= 0.0f) io.write(unit, "(1P,16E15.8)", sensitivities(r, n));
    for (int i = 1; i <= r.MPR; ++i) {
        std::vector<float> v = prior_coefficients(r, i);
        // The square root of the weight ends the equation's list, which makes NPE+1 values;
        // write_linearity_records gives the plain weight instead.
        v.push_back(std::sqrt(r.PRIEQWT[i - 1]));
        io.write(unit, "(1P,8E15.8)", v);
    }
    // PRICORIDX holds list positions, but this file takes positions among the estimated
    // parameters. With SENORDER 2, 5, 7 an entry of 5 becomes 2; a parameter that is not estimated
    // becomes 0.
    if (r.IPR > 0) {
        std::vector<std::int32_t> positions;
        for (int i = 1; i <= r.IPR; ++i) {
            int k = 0;
            for (int e = 1; e <= NPE && k == 0; ++e)
                if (list_position(r, e) == r.PRICORIDX[i - 1]) k = e;
            positions.push_back(k);
        }
        io.write(unit, "(16I5)", positions);
        for (int row = 1; row <= r.IPR; ++row)
            io.write(unit, "(1P,8E15.8)", matrix_row(r.PRICORWTSQ, r.IPRD, row, 1, r.IPR));
    }
}

// A file that cannot be opened brings a warning on the console and nothing more: no failure flag
// is raised and the run goes on, unlike write_confidence_interval_file, which sets IFAIL.
void write_residual_analysis_file(Units& io, std::string_view OUTBASE, const RegressionRecord& r, UnitRange units) {
    if (is_none(OUTBASE)) return;
    const std::string name = observation_file_name(OUTBASE, "._rs");
    const int unit = IGETUNIT(io, units.first, units.last);
    // Without a free unit, a failed result is made up and no open is tried, so both failures end
    // in the same warning below.
    const OpenResult opened = unit < 1 ? OpenResult{false, ""}
                                       : io.open(unit, name, FileStatus::Replace, FileForm::Formatted,
                                                 FileAction::Write, observation_output_words(name));
    if (!opened.ok) {
        io.write(CONSOLE, "(/,' WARNING: UNABLE TO OPEN INPUT FILE FOR RESIDUAL ANALYSIS PROGRAM -- (PES1BAS6RS)')");
        if (opened.shared) write_open_failure_cause(io, CONSOLE, opened.message);
        return;
    }
    write_residual_analysis_records(io, unit, r);
    io.close(unit);
}

// --- confidence intervals ------------------------------------------------------------------

void write_confidence_interval_records(Units& io, int unit, const RegressionRecord& r, int IYCFLG) {
    const int NPE = r.NPE;
    if (IYCFLG == 0) {
        io.write(unit, "(I10,2X,'Item 1: NDCALIB')", r.ND);
        io.write(unit, "(I10,2X,'Item 2: MPR')", r.MPR);
        io.write(unit, "(I10,2X,'Item 3: IPR')", r.IPR);
        io.write(unit, "(I10,2X,'Item 4: IDIF')", 0);
        io.write(unit, "(6(1X,A10))", std::span<const FixedStr<10>>(r.names));
        for (int row = 1; row <= NPE; ++row) io.write(unit, "(16D13.6)", matrix_row(r.NEMAT, NPE, row, row, NPE));
        return;
    }
    // Only the file for IYCFLG 1 starts with the counts; for 2 the observation names come first.
    if (IYCFLG == 1) io.write(unit, "(4I10,2X,'Item 1: NVAR NOBS NHT IFSTAT')", NPE, r.ND, r.NHEADOBS, 0);
    io.write(unit, "(6(A12,1X))", first(r.OBSNAM, r.ND));
    io.write(unit, "(16I5)", first(r.PLOTSYM, r.ND));
    io.write(unit, "(6G13.6)", first(r.OBSSIM, r.ND));
    if (r.NHEADOBS > 0) io.write(unit, "(8G15.8)", first(r.OBSWT, r.NHEADOBS));
    // Only the diagonal of the flow weight matrix goes into this file; the linearity file takes
    // the full rows.
    if (r.NDMH > 0) {
        std::vector<float> diagonal;
        for (int m = 1; m <= r.NDMH; ++m) diagonal.push_back(element(r.FLOWWT, r.FLOWWTLD, m, m));
        io.write(unit, "(8G15.8)", diagonal);
    }
    // Unlike the residual-analysis file, this one keeps the observations with negative weights,
    // matching the full count ND.
    for (int n = 1; n <= r.ND; ++n) io.write(unit, "(6G13.6)", sensitivities(r, n));
}

void write_confidence_interval_file(Units& io, std::string_view OUTBASE, const RegressionRecord& r, int IYCFLG,
                                    PostProcessorReport& report, UnitRange units) {
    if (is_none(OUTBASE)) return;
    const int unit = IGETUNIT(io, units.first, units.last);
    // The failure is told on the open listing and error files and left in report.IFAIL; stopping
    // is up to the caller.
    if (unit < 1) {
        tell(io, report, "(' ERROR FINDING AVAILABLE FILE UNIT -- STOP EXECUTION (PES1BAS6YC)')");
        report.IFAIL = 1;
        return;
    }
    static constexpr const char* suffix[] = {"._y0", "._y1", "._y2"};
    // The clamp keeps the index within the three suffixes whatever IYCFLG holds.
    const std::string name = observation_file_name(OUTBASE, suffix[std::clamp(IYCFLG, 0, 2)]);
    std::string cause;
    if (!open_empty(io, unit, name, cause)) {
        tell(io, report, "(' ERROR OPENING FILE ON UNIT ',I5,' FOR VESTRIM INPUT',/,' -- STOP EXECUTION (PES1BAS6YC)')",
             unit);
        if (!cause.empty()) tell(io, report, "(1X,A)", cause);
        report.IFAIL = 1;
        return;
    }
    write_confidence_interval_records(io, unit, r, IYCFLG);
    io.close(unit);
}

// --- linearity measure ---------------------------------------------------------------------

void write_linearity_records(Units& io, int unit, const RegressionRecord& r) {
    const int NPE = r.NPE;
    io.write(unit, "(5I10,1X,G13.6)", NPE, r.ND, r.NDMH, r.MPR, r.IPR, r.ERRVAR);
    io.write(unit, "(6(A10,1X))", std::span<const FixedStr<10>>(r.names));
    // Log-transformed parameters are stored as logarithms; the file takes
    // their values.
    std::vector<float> values;
    for (int k = 1; k <= NPE; ++k) {
        const float b = estimated_value(r, k);
        values.push_back(log_transformed(r, k) ? std::exp(b) : b);
    }
    io.write(unit, "(6G13.6)", values);
    io.write(unit, "(6(A12,1X))", first(r.OBSNAM, r.ND));
    io.write(unit, "(6G13.6)", first(r.OBSSIM, r.ND));
    io.write(unit, "(6G13.6)", first(r.OBSVAL, r.ND));
    if (r.NHEADOBS > 0) io.write(unit, "(8G15.8)", first(r.OBSWT, r.NHEADOBS));
    // The rows are written in full, not as a triangle, with FLOWWTLD as the column distance.
    for (int row = 1; row <= r.NDMH; ++row)
        io.write(unit, "(8G15.8)", matrix_row(r.FLOWWT, r.FLOWWTLD, row, 1, r.NDMH));
    for (int n = 1; n <= r.ND; ++n) io.write(unit, "(6G13.6)", sensitivities(r, n));
    for (int i = 1; i <= r.MPR; ++i) {
        std::vector<float> v = prior_coefficients(r, i);
        // The element after the NPLIST coefficients, in row NPLIST+1 of the equation's column,
        // follows the coefficients of the estimated parameters, and then the weight without a
        // square root.
        v.push_back(element(r.PRIEQ, r.NPLIST + 1, r.NPLIST + 1, i));
        v.push_back(r.PRIEQWT[i - 1]);
        io.write(unit, "(8G15.8)", v);
    }
    if (r.IPR > 0) {
        // The positions go out as list positions here, not converted to estimated positions as in
        // the residual-analysis file.
        io.write(unit, "(8I10)", first(r.PRICORIDX, r.IPR));
        io.write(unit, "(8G13.6)", first(r.PRICORVAL, r.IPR));
        for (int row = 1; row <= r.IPR; ++row)
            io.write(unit, "(8G13.6)", matrix_row(r.PRICORWT, r.IPRD, row, 1, r.IPR));
    }
    std::vector<std::int32_t> ln;
    for (int k = 1; k <= NPE; ++k) ln.push_back(r.LN[list_position(r, k) - 1]);
    io.write(unit, "(8I10)", ln);
    // find_parameter_sets looks for this line by its first four characters, " THE". Changing them,
    // the leading blank included, would keep the later run from finding the sets.
    io.write(unit, "(' THE PARAMETER SETS FOLLOW')");
    const std::vector<float> sets = beale_parameter_sets(r);
    // Each set starts a new record, in fields 13 wide and 8 to a line, which the "(8F13.0)" read
    // in PES1BAS6BE relies on. With NPE = 3, the set at s = 4 is elements 12 to 14.
    for (int s = 0; s < 2 * NPE; ++s)
        io.write(
            unit, "(8G13.6)",
            std::span<const float>(sets).subspan(static_cast<std::size_t>(s * NPE), static_cast<std::size_t>(NPE)));
}

namespace {

// Opens the linearity-measure files on the first call: "._b1" empty for
// writing (IBEFLG 1), or as the completed file to read (IBEFLG 2) with
// "._b2" for the results. False after a failure was reported.
bool open_beale_files(Units& io, std::string_view OUTBASE, BealeFiles& files, PostProcessorReport& report,
                      UnitRange units) {
    // IBEFLG 1 goes round once and 2 goes round twice, so the second unit is taken only when
    // results are to be written.
    for (int k = 1; k <= std::min(files.IBEFLG, 2); ++k) {
        const int unit = IGETUNIT(io, units.first, units.last);
        if (unit < 1) {
            tell(io, report, "(' ERROR FINDING AVAILABLE FILE UNIT -- STOP EXECUTION (PES1BAS6BE)')");
            report.IFAIL = 1;
            return false;
        }
        const std::string name = observation_file_name(OUTBASE, k == 1 ? "._b1" : "._b2");
        bool opened = false;
        std::string cause;
        if (files.IBEFLG == 1) {
            opened = open_empty(io, unit, name, cause);
        } else {
            // "._b1" must already exist, since an earlier run with IBEFLG 1 writes the sets into
            // it; it is opened for reading only, while "._b2" is replaced.
            const OpenResult r = k == 1 ? io.open(unit, name, FileStatus::Old, FileForm::Formatted, FileAction::Read)
                                        : io.open(unit, name, FileStatus::Replace, FileForm::Formatted,
                                                  FileAction::Write, observation_output_words(name));
            opened = r.ok;
            if (r.shared) cause = r.message;
        }
        if (!opened) {
            tell(io, report,
                 "(' ERROR OPENING FILE ON UNIT ',I5,' FOR KORBEL INPUT',/,' TRYING TO OPEN FILE: \"',A,'\"',/,"
                 "' -- STOP EXECUTION (PES1BAS6BE)')",
                 unit, name);
            if (!cause.empty()) tell(io, report, "(1X,A)", cause);
            report.IFAIL = 1;
            return false;
        }
        files.unit[k - 1] = unit;
    }
    // Cleared only after every file needed has opened, so that later calls go on with the same
    // units and keep the read position in "._b1".
    files.BEFIRST = false;
    return true;
}

// Moves the completed first file past its marker line " THE".
bool find_parameter_sets(Units& io, int unit) {
    std::string line;
    // The limit only makes sure the search ends. A failed read, the end of the file included, also
    // gives false.
    for (long n = 0; n < 100000000L; ++n) {
        if (!io.read_line(unit, line).ok()) return false;
        line.resize(std::max<std::size_t>(line.size(), 4), ' ');
        if (line.compare(0, 4, " THE") == 0) return true;
    }
    return false;
}

}  // namespace

// With IBEFLG 2 this is called once per pass. Pass 1 finds and loads the first set; each later
// pass writes the results of the set loaded before and loads the next. For NPE = 2 there are 4
// sets: passes 1 to 4 load them, and pass 5 writes the last results and stops. Passes must run in
// order from 1, as the sets are read in sequence.
void PES1BAS6BE(Units& io, std::string_view OUTBASE, RegressionRecord& r, BealeFiles& files,
                PostProcessorReport& report, UnitRange units) {
    if (is_none(OUTBASE)) return;
    if (files.BEFIRST && !open_beale_files(io, OUTBASE, files, report, units)) return;
    // Cleared before any of the exits below, so that BEMORE is 1 only when a new set has really
    // been loaded.
    files.BEMORE = 0;
    const int NPE = r.NPE;

    if (files.IBEFLG == 1) {
        write_linearity_records(io, files.unit[0], r);
        return;
    }
    if (files.IBEFLG != 2) return;
    const int b1 = files.unit[0], b2 = files.unit[1];
    if (files.IPASS == 1) {
        if (!find_parameter_sets(io, b1)) {
            tell(io, report, "(//,' PARAMETER SETS NOT FOUND IN KORBEL.DAT -- STOP EXECUTION')");
            report.IFAIL = 1;
            return;
        }
    } else {
        // At this point PARVALUE and OBSSIM still belong to the pass just made, so they must be
        // written before the next set overwrites the values. No logarithm or exponential is
        // applied here.
        std::vector<float> values;
        for (int k = 1; k <= NPE; ++k) values.push_back(estimated_value(r, k));
        io.write(b2, "(8G13.6)", values);
        io.write(b2, "(6G13.6)", first(r.OBSSIM, r.ND));
    }
    // All 2*NPE sets have been used; returning with BEMORE 0 ends the passes.
    if (files.IPASS >= 2 * NPE + 1) return;
    std::vector<float> set(static_cast<std::size_t>(NPE), 0.0f);
    // Read into a separate list first, so that a failed read leaves the current parameter values
    // untouched. A set of more than 8 values continues on the next line.
    const fmt::ReadResult got = io.read(b1, "(8F13.0)", set);
    if (!got.ok()) {
        const std::string what = got.status == fmt::ReadStatus::End ? std::string("END OF FILE") : got.message;
        tell(io, report,
             "(/,' ERROR READING PARAMETER SET ',I4,' OF FILE \"',A,'\": ',A,/,' -- STOP EXECUTION (PES1BAS6BE)')",
             files.IPASS, io.name_of(b1), what);
        report.IFAIL = 1;
        return;
    }
    // Writes through the record into the caller's parameter list; only the estimated parameters
    // change.
    for (int k = 1; k <= NPE; ++k) estimated_value(r, k) = set[static_cast<std::size_t>(k - 1)];
    files.BEMORE = 1;
}

// --- the simulation's arrays -------------------------------------------------------------

RegressionRecord regression_record(Simulation& sim) {
    // The record mostly points into the simulation's arrays and does not own them, so it must not
    // be used after they are moved or released. Names, SENORDER and the counts are copies taken at
    // the time of the call.
    const DriverState& d = sim.drv;
    const Obs1Bas6& o = sim.obs;
    const PesArrays a = pes_arrays(sim);
    RegressionRecord r;
    r.NPE = d.NPE;
    r.ND = o.ND;
    r.NPLIST = d.NPLIST;
    r.NHEADOBS = o.NHTOT;
    r.NDMH = o.NDMH;
    // NDMHDIM is the stored dimension and NDMH the number in use; the same holds for IPR, stored,
    // and n_correlated_prior, in use. Mixing them would read wrong elements as soon as they
    // differ.
    r.FLOWWTLD = o.NDMHDIM;
    r.MPR = d.n_prior_equations;
    r.IPR = d.n_correlated_prior;
    r.IPRD = d.IPR;
    r.FSTAT = sim.pes.FSTAT;
    for (int k = 1; k <= d.NPE; ++k) {
        // The simulation's tables are read from index 1, while the record keeps entry 1 in element
        // 0; the push_back makes that shift.
        r.SENORDER.push_back(sim.par.SENORDER[k]);
        r.names.push_back(sim.par.PARNAM[sim.par.SENORDER[k]]);
    }
    r.NEMAT = a.NEMAT;
    r.OBSNAM = d.OBSNAM.ptr(1);
    r.PLOTSYM = sim.IX.ptr(o.loc.PLOTSYM);
    r.OBSSIM = sim.X.ptr(o.loc.OBSSIM);
    r.OBSVAL = sim.X.ptr(o.loc.OBSVAL);
    r.OBSWT = sim.X.ptr(o.loc.OBSWT);
    r.OBSSENS = sim.X.ptr(o.loc.OBSSENS);
    r.FLOWWT = sim.X.ptr(o.loc.FLOWWT);
    r.FLOWWTSQ = sim.X.ptr(o.loc.FLOWWTSQ);
    r.PRIEQ = a.PRIEQ;
    r.PRIEQWT = a.PRIWT;
    r.PRICORIDX = a.IPRCPAR;
    r.PRICORVAL = a.PRCVAL;
    r.PRICORWT = a.PRCWT;
    r.PRICORWTSQ = a.PRCWTSQ;
    // Pointing at element 1 puts list position 1 at index 0, as estimated_value expects.
    r.PARVALUE = &sim.par.PARVALUE[1];
    r.LN = sim.IX.ptr(d.LN);

    // The error variance SSWRALL / (ND - NOMIT + MPR + IPR - NPE) as the
    // final output formed it, after refusing fewer than one degree of freedom.
    r.ERRVAR = sim.pes.ERRVAR;
    return r;
}

// The driver offers the files after every estimation iteration; the
// covariance that the residual-analysis file and "._y0" carry exists only
// once the regression has converged, so they are written then and only then.
void PES1BAS6RS(Simulation& sim) {
    if (sim.drv.OUTBASE == "NONE" || sim.drv.PESCONV <= 0) return;
    write_residual_analysis_file(sim.io, sim.drv.OUTBASE.view(), regression_record(sim));
}

void PES1BAS6YC(Simulation& sim) {
    // Only the file for IYCFLG 0 holds the covariance and so waits for convergence; the others are
    // written without it.
    if (sim.drv.OUTBASE == "NONE" || (sim.drv.IYCFLG == 0 && sim.drv.PESCONV <= 0)) return;
    PostProcessorReport report{sim.IUGLOB, sim.run.IUERRF, 0};
    write_confidence_interval_file(sim.io, sim.drv.OUTBASE.view(), regression_record(sim), sim.drv.IYCFLG, report);
    // Copied only on failure, so a failure set earlier in the run is not wiped out by a success
    // here.
    if (report.IFAIL > 0) sim.IFAIL = report.IFAIL;
}

void PES1BAS6BE(Simulation& sim) {
    DriverState& d = sim.drv;
    if (d.OUTBASE == "NONE") return;
    // The record has to be changeable, and its PARVALUE points into the simulation, so a set
    // loaded by the call below is in place for the next pass.
    RegressionRecord r = regression_record(sim);
    BealeFiles files;
    files.IBEFLG = d.IBEFLG;
    files.IPASS = d.IPASS;
    // The units and BEFIRST live in the simulation between passes, because files is rebuilt on
    // every call. They are copied in here and back after the call; otherwise each pass would open
    // the files again and start at the first set.
    files.unit[0] = d.IUBE[0];
    files.unit[1] = d.IUBE[1];
    files.BEFIRST = sim.pes.BEFIRST;
    PostProcessorReport report{sim.IUGLOB, sim.run.IUERRF, 0};
    PES1BAS6BE(sim.io, d.OUTBASE.view(), r, files, report);
    d.IUBE[0] = files.unit[0];
    d.IUBE[1] = files.unit[1];
    // Keeps IUHIGH at the highest unit number seen; it is never lowered.
    for (const int u : files.unit)
        if (u > sim.run.IUHIGH) sim.run.IUHIGH = u;
    sim.pes.BEFIRST = files.BEFIRST;
    d.BEMORE = files.BEMORE;
    if (report.IFAIL > 0) sim.IFAIL = report.IFAIL;
}

}  // namespace vld
