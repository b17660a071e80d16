// The residual output: per-type residual tables and sums, the graph-data
// files and the closing sums of squared weighted residuals.
#include "observations/obs1bas6_output.hpp"

#include "estimation/pes1bas6_prior.hpp"

#include <cmath>
#include <string>

#include "context/simulation.hpp"
#include "platform/report_stop.hpp"

namespace vld {

namespace {

// The graph-data files, by slot.
constexpr const char* GRAPH_SUFFIX[6] = {"._os", "._ww", "._ws", "._r ", "._w ", "._nm"};
// Slot of the "._nm" file. graph_rows fills slots 0 to 4 while the tables are written; this slot
// is handed to SOBS1BAS6OR, which runs after the last table.
constexpr int SLOT_NM = 5;

// Element N (1-based) of a span; an entry beyond the span is not written.
template <class T>
void put(std::span<T> s, int N, T value) {
    // N is tested against 1 before the cast, because 0 or a negative number would turn into a huge
    // unsigned index. An empty span therefore swallows every write, which is how the histories of
    // types without observations are handled.
    if (N >= 1 && static_cast<std::size_t>(N) <= s.size()) s[static_cast<std::size_t>(N - 1)] = value;
}
// Reads element N (1-based). An entry outside the span reads as a default value: 0 for numbers, a
// default-constructed name for FixedStr.
template <class T>
T get(std::span<const T> s, int N) {
    return N >= 1 && static_cast<std::size_t>(N) <= s.size() ? s[static_cast<std::size_t>(N - 1)] : T{};
}
FixedStr<12> name_of(std::span<const FixedStr<12>> s, int N) { return get(s, N); }

// FLOWWT or FLOWWTSQ element (I, J), both 1-based.
float matrix(std::span<const float> m, int dim, int I, int J) {
    const std::size_t k =
        static_cast<std::size_t>(J - 1) * static_cast<std::size_t>(dim) + static_cast<std::size_t>(I - 1);
    return k < m.size() ? m[k] : 0.0f;
}

// The statistics of one type's weighted residuals.
struct TypeStatistics {
    // The starting values lie far outside ordinary residuals, so the first one added replaces
    // both: after a single residual of -2, largest and smallest are both -2. With nothing added
    // they stay at these limits, which is why the callers print the block only when an entry was
    // used.
    float largest = -1.0E20f, smallest = 1.0E20f;
    int largest_at = 0, smallest_at = 0;
    // Not touched by add(); the callers accumulate it themselves beside each add() call and divide
    // it by their own count for the average.
    float sum = 0.0f;
    int positive = 0, negative = 0;

    void add(float WTRES, int N) {
        // The strict comparisons here and below keep the first observation number when several
        // residuals tie for the extreme.
        if (WTRES > largest) {
            largest = WTRES;
            largest_at = N;
        }
        if (WTRES < smallest) {
            smallest = WTRES;
            smallest_at = N;
        }
        // A residual of exactly 0 counts as positive, matching the ">= 0." label in the report, so
        // positive + negative equals the number of entries added.
        if (WTRES >= 0.0f)
            ++positive;
        else
            ++negative;
    }
    // The statistics block without its runs line.
    void write(Units& io, int out_unit, std::string_view title, float average) const {
        io.write(out_unit,
                 "(/,A,/,' MAXIMUM WEIGHTED RESIDUAL  :',G10.3,' OBS#',I7,/,"
                 "' MINIMUM WEIGHTED RESIDUAL  :',G10.3,' OBS#',I7,/,' AVERAGE WEIGHTED RESIDUAL  :',G10.3,/,"
                 "' # RESIDUALS >= 0. :',I7,/,' # RESIDUALS < 0.  :',I7)",
                 title, largest, largest_at, smallest, smallest_at, average, positive, negative);
    }
};

constexpr const char* RUNS_LINE_SHORT = "(' NUMBER OF RUNS  :',I5,'  IN',I5,' OBSERVATIONS')";
constexpr const char* RUNS_LINE_WIDE = "(' NUMBER OF RUNS: ',I6,'  IN ',I6,' OBSERVATIONS')";

// What the six flow writers differ in.
struct FlowWriterTexts {
    const char* title;
    const char* statistics_title;
    const char* runs_line;
    // Only 5 selects an I5 field; another value gives I6.
    int number_width;  // of the observation number in the table rows
    // The second heading line is indented by m - 5 blanks, so m has to stay above 5: 7 gives 2X
    // and 8 gives 3X.
    int indent;        // m: blanks before "OBSERVATION" in the heading
    const char* sum_line;
};

// The enumerator's integer value is the row number, so the rows must stand in the order in which
// FlowObservationType declares its values. A new type needs its row at the matching position, a
// case in flow_type_counts and an entry in the loop of SOBS1BAS6OH.
const FlowWriterTexts& flow_writer(FlowObservationType type) {
    static const FlowWriterTexts table[] = {
        // SOBS1DRN6OH
        {" DATA FOR FLOWS REPRESENTED USING THE DRAIN PACKAGE", " STATISTICS FOR DRAIN FLOW RESIDUALS :",
         RUNS_LINE_WIDE, 5, 7, "(/,' SUM OF SQUARED WEIGHTED RESIDUALS (DRAIN FLOWS ONLY)',2X,G11.5)"},
        // SOBS1RIV6OH
        {" DATA FOR FLOWS REPRESENTED USING THE RIVER PACKAGE", " STATISTICS FOR RIVER FLOW RESIDUALS :",
         RUNS_LINE_WIDE, 6, 8, "(/,' SUM OF SQUARED WEIGHTED RESIDUALS (RIVER FLOWS ONLY)',2X,G11.5)"},
        // SOBS1GHB6OH
        {" DATA FOR FLOWS REPRESENTED USING THE GENERAL-HEAD BOUNDARY PACKAGE",
         " STATISTICS FOR GENERAL-HEAD BOUNDARY FLOW RESIDUALS :", RUNS_LINE_WIDE, 6, 8,
         "(/,' SUM OF SQUARED WEIGHTED RESIDUALS',/,'   (GENERAL-HEAD BOUNDARY FLOWS ONLY)  ',G11.5)"},
        // SOBS1STR6OH
        {" DATA FOR FLOWS REPRESENTED USING THE STREAMFLOW ROUTING PACKAGE",
         " STATISTICS FOR STREAMFLOW ROUTING FLOW RESIDUALS :", RUNS_LINE_WIDE, 6, 8,
         "(/,' SUM OF SQUARED WEIGHTED RESIDUALS (STREAMFLOW ROUTING FLOWS ONLY)  ',G11.5)"},
        // SOBS1BAS6FOH
        {" DATA FOR FLOW OBSERVATIONS AT BOUNDARIES REPRESENTED AS CONSTANT-HEAD",
         " STATISTICS FOR CONSTANT-HEAD BOUNDARY FLOW RESIDUALS :", RUNS_LINE_SHORT, 5, 7,
         "(/,' SUM OF SQUARED WEIGHTED RESIDUALS',/,'   (CONSTANT-HEAD BOUNDARY FLOWS ONLY)  ',G11.5)"},
        // SOBS1DRT1OH
        {" DATA FOR FLOWS REPRESENTED USING THE DRAIN RETURN PACKAGE", " STATISTICS FOR DRT PACKAGE FLOW RESIDUALS :",
         RUNS_LINE_WIDE, 6, 8, "(/,' SUM OF SQUARED WEIGHTED RESIDUALS (DRT FLOWS ONLY)',2X,G11.5)"},
    };
    return table[static_cast<int>(type)];
}

// Count, first observation number, covariance flag and history of a type.
struct FlowTypeCounts {
    // first is a 1-based observation number, and the type's entries run without a gap from first
    // to first + count - 1. A full of 1 or more selects weighting with the whole matrix instead of
    // its diagonal.
    int count, first, full;
    std::span<float> history;
};

// The history returned is a view of the simulation's storage, so what SOBS1FLOWOH puts into it
// lands there. It is empty for a type without observations.
FlowTypeCounts flow_type_counts(FlowObservationType type, const Obs1Bas6& o, ObservationArrays& a) {
    switch (type) {
        case FlowObservationType::Drain: return {o.NQTDR, o.IFIRSTDR, o.IFULLDR, a.SSWRDR};
        case FlowObservationType::River: return {o.NQTRV, o.IFIRSTRV, o.IFULLRV, a.SSWRRV};
        case FlowObservationType::GeneralHead: return {o.NQTGB, o.IFIRSTGB, o.IFULLGB, a.SSWRGB};
        case FlowObservationType::Stream: return {o.NQTST, o.IFIRSTST, o.IFULLST, a.SSWRST};
        case FlowObservationType::ConstantHead: return {o.NQTCH, o.IFIRSTCH, o.IFULLCH, a.SSWRCH};
        case FlowObservationType::DrainReturn: return {o.NQTDT, o.IFIRSTDT, o.IFULLDT, a.SSWRDT};
    }
    // Reached only for a value outside the enumerators. The count of 0 makes the caller skip the
    // type.
    return {0, 1, 0, {}};
}

// Opens the six graph-data files; on a failure closes those already open
// and writes the warning.
void open_graph_files(Units& io, GraphFiles& g, int IULIST) {
    for (int k = 0; k < 6; ++k) {
        std::string cause;
        const int unit = open_observation_file(io, observation_file_name(g.OUTNAM.view(), GRAPH_SUFFIX[k]), 1, cause);
        if (unit < 1) {
            // Only the slots before k hold units opened here: if the third file fails (k = 2),
            // slots 0 and 1 are closed. The six files are produced together or not at all.
            for (int j = 0; j < k; ++j) io.close(g.IOUTG[static_cast<std::size_t>(j)]);
            // The same name that SOBS1BAS6OH gives a process that is not the master. It is set
            // only once the loop is being left, since the file names are built from OUTNAM.
            g.OUTNAM = "NONE";
            io.write(IULIST,
                     "(/,' WARNING: ERROR IN OPENING GRAPH-DATA OUTPUT FILE(S)',/,"
                     "' -- NO GRAPH-DATA OUTPUT FILES WILL BE PRODUCED (SOBS1BAS6OH)',/)");
            write_open_failure_cause(io, IULIST, cause);
            return;
        }
        g.IOUTG[static_cast<std::size_t>(k)] = unit;
    }
}

}  // namespace

// Writes one entry to each of the first five files, so row k describes the same entry in all of
// them. Simulated values come before observed ones, and only the first file carries the time. The
// units must be open, which the callers ensure through g.writing().
void graph_rows(Units& io, const GraphFiles& g, float simulated, float observed, float weighted_simulated,
                float weighted_observed, float residual, float weighted_residual, int symbol, const FixedStr<12>& name,
                float time) {
    io.write(g.IOUTG[0], "(G15.7,1X,G15.7,1X,I5,2X,A12,2X,G15.7)", simulated, observed, symbol, name, time);
    io.write(g.IOUTG[1], "(G15.7,1X,G15.7,1X,I5,2X,A12)", weighted_simulated, weighted_observed, symbol, name);
    io.write(g.IOUTG[2], "(G15.7,1X,G15.7,1X,I5,2X,A12)", weighted_simulated, weighted_residual, symbol, name);
    io.write(g.IOUTG[3], "(G15.7,1X,I5,2X,A12)", residual, symbol, name);
    io.write(g.IOUTG[4], "(G15.7,1X,I5,2X,A12)", weighted_residual, symbol, name);
}

// --- the simulation's arrays ---------------------------------------------------------------

ObservationArrays observation_arrays(Simulation& sim) {
    // Builds views into the simulation's X and IX storage rather than copies, so results written
    // through them are seen by the rest of the program. The views hold only as long as that
    // storage stays where it is.
    const Obs1Bas6& o = sim.obs;
    const Obs1Bas6::Locations& l = o.loc;
    DriverState& d = sim.drv;
    const std::int64_t ND = o.ND;
    // Prior information is numbered after the observations: entries 1 to ND are observations, and
    // ND + 1 onwards are the prior equations.
    const std::int64_t with_prior = ND + d.n_prior_equations + d.n_correlated_prior;
    // One factor is widened first because the square can exceed 32 bits: 50000 x 50000 is
    // 2,500,000,000, above the limit of 2,147,483,647.
    const std::int64_t weights = static_cast<std::int64_t>(o.NDMHDIM) * o.NDMHDIM;
    // One slot more than PESMAXIT, so ISSWRIT may run from 1 to PESMAXIT + 1. An ISSWRIT of 0
    // stores nothing.
    const std::int64_t history = sim.PESMAXIT + 1;
    ObservationArrays a;
    // The count is capped at the length of the name array; get() gives a default name for numbers
    // beyond it.
    a.OBSNAM = std::span<const FixedStr<12>>(d.OBSNAM.span(1, std::min<std::int64_t>(ND, d.OBSNAM.length())));
    a.NAMES = std::span<const FixedStr<12>>(d.NAMES.span(1, std::min<std::int64_t>(with_prior, d.NAMES.length())));
    a.OBSVAL = sim.X.span(l.OBSVAL, ND);
    a.OBSSIM = sim.X.span(l.OBSSIM, ND);
    a.OBSWT = sim.X.span(l.OBSWT, ND);
    a.OBSTIME = sim.X.span(l.OBSTIME, ND);
    a.FLOWWT = sim.X.span(l.FLOWWT, weights);
    a.FLOWWTSQ = sim.X.span(l.FLOWWTSQ, weights);
    a.PLOTSYM = sim.IX.span(l.PLOTSYM, with_prior);
    a.IOBSUSED = sim.IX.span(l.IOBSUSED, with_prior);
    a.WTRESV = sim.X.span(l.RESWK, with_prior);
    // RESWK is shared by two lists, each with_prior long. With 10 observations and 2 prior
    // equations, WTRESV takes offsets 0 to 11 and NOSVEC starts at offset 12, so the reserved
    // space has to cover both.
    a.NOSVEC = sim.X.span(l.RESWK + with_prior, with_prior);
    // A history exists where its type reserved it.
    auto hist = [&](std::int32_t loc, bool reserved) {
        // For a type without a reservation the location is not used at all; the empty span makes
        // put() drop the values. Each condition below has to agree with the one under which the
        // space was reserved.
        return reserved ? sim.X.span(loc, history) : std::span<float>();
    };
    a.SSWRHD = hist(l.SSWRHD, o.NH > 0);
    a.SSWRDR = hist(l.SSWRDR, o.NQTDR > 0);
    a.SSWRRV = hist(l.SSWRRV, o.NQTRV > 0);
    a.SSWRGB = hist(l.SSWRGB, o.NQTGB > 0);
    a.SSWRST = hist(l.SSWRST, o.NQTST > 0);
    a.SSWRCH = hist(l.SSWRCH, o.NQTCH > 0);
    a.SSWRDT = hist(l.SSWRDT, o.NQTDT > 0);
    a.SSWRAD = hist(l.SSWRAD, o.NDADV > 0);
    a.SSWRPI = hist(l.SSWRPI, sim.PESFLG > 0);
    a.SSWRIT = hist(l.SSWRIT, true);
    return a;
}

// --- weights ---------------------------------------------------------------------------------

void stop_unless_finite_residual(Units& io, int IULIST, const FixedStr<12>& name, int N, float WTRES, float SUM) {
    // Tests the sum as it would be after this entry, so SUM must be the total before the residual
    // is added. A finite residual can still fail: 1.0E20 squared is 1.0E40, beyond the float limit
    // of about 3.4E38.
    if (std::isfinite(WTRES) && std::isfinite(SUM + WTRES * WTRES)) return;
    const std::string what = std::isfinite(WTRES)
                                 ? "TAKES THE SUM OF SQUARED WEIGHTED RESIDUALS BEYOND THE LARGEST NUMBER"
                                 : "IS NOT A FINITE NUMBER";
    stop_with_message(io, IULIST,
                      "ERROR: THE WEIGHTED RESIDUAL " + fmt::message_number(WTRES) + " OF \"" +
                          std::string(name.trimmed()) + "\" (ENTRY " + std::to_string(N) +
                          " OF THE OBSERVATIONS AND PRIOR INFORMATION) " + what + " -- STOP EXECUTION (SOBS1BAS6OH)");
}

// A negative weight marks an entry as left out; a weight of 0 still counts as used. Entries up to
// NHTOT have their weight in OBSWT, later ones on the diagonal of FLOWWT: with NHTOT = 100, entry
// 103 is tested at element (3, 3). A weight that is not a number fails the comparison and leaves
// the entry out.
bool observation_used(const Obs1Bas6& obs, const ObservationArrays& a, int N) {
    if (N <= obs.NHTOT) return get(a.OBSWT, N) >= 0.0f;
    const int J = N - obs.NHTOT;
    return matrix(a.FLOWWT, obs.NDMHDIM, J, J) >= 0.0f;
}

// Weights one entry in one of two ways. Without full, the residual is multiplied by the entry's
// own root weight. With full, row N - NHTOT of the root weight matrix is multiplied by the
// residuals of entries first to last, so N must lie beyond NHTOT. Callers test observation_used
// first, since a negative head weight has no real square root.
WeightedObservation weighted_observation(const Obs1Bas6& obs, const ObservationArrays& a, int N, bool full, int first,
                                         int last) {
    WeightedObservation w;
    const float OBSVAL = get(a.OBSVAL, N), OBSSIM = get(a.OBSSIM, N);
    w.residual = OBSVAL - OBSSIM;
    if (!full) {
        // OBSWT holds weights, so the root is taken here; FLOWWTSQ already holds the square root,
        // and its diagonal element is used as it is.
        w.root_weight =
            N <= obs.NHTOT ? std::sqrt(get(a.OBSWT, N)) : matrix(a.FLOWWTSQ, obs.NDMHDIM, N - obs.NHTOT, N - obs.NHTOT);
        w.weighted_residual = w.residual * w.root_weight;
        w.weighted_simulated = w.root_weight * OBSSIM;
        w.weighted_observed = w.root_weight * OBSVAL;
        return w;
    }
    const int J = N - obs.NHTOT;
    // Each used entry of the type contributes: for row elements 2 and 0.5 and residuals 1 and -4,
    // the weighted residual is 2 x 1 + 0.5 x (-4) = 0. root_weight is not set on this path because
    // no single factor applies, and the tables leave that column out.
    for (int M = first; M <= last; ++M) {
        // Left-out entries must not leak into the weighted values of their neighbours through the
        // off-diagonal elements.
        if (!observation_used(obs, a, M)) continue;
        const float s = matrix(a.FLOWWTSQ, obs.NDMHDIM, J, M - obs.NHTOT);
        w.weighted_residual += (get(a.OBSVAL, M) - get(a.OBSSIM, M)) * s;
        w.weighted_simulated += s * get(a.OBSSIM, M);
        w.weighted_observed += s * get(a.OBSVAL, M);
    }
    return w;
}

// Adds the weighted residual of used entry N to the shared totals and to its
// type's statistics, sum of squares and runs (counted from entry FIRST on),
// and writes its graph rows.
void add_used_entry(Units& io, int IULIST, const GraphFiles& g, bool graphs, ObservationArrays& a, ResidualTotals& t,
                    TypeStatistics& st, float& type_ss, int& type_runs, const WeightedObservation& w, int N, int first,
                    const FixedStr<12>& name) {
    const float WTRES = w.weighted_residual;
    // The check comes before any total changes, and the caller has already printed the table row,
    // so the offending entry can be found in the listing.
    stop_unless_finite_residual(io, IULIST, name, N, WTRES, t.SSWROBS);
    if (graphs) {
        graph_rows(io, g, get(a.OBSSIM, N), get(a.OBSVAL, N), w.weighted_simulated, w.weighted_observed, w.residual,
                   WTRES, get(a.PLOTSYM, N), name, get(a.OBSTIME, N));
        // The list is packed by NRESUSED, which the caller has to raise before calling. It is
        // filled only when graph files are written, the one case in which SOBS1BAS6OR reads it.
        put(a.WTRESV, t.NRESUSED, WTRES);
    }
    t.SSWROBS += WTRES * WTRES;
    type_ss += WTRES * WTRES;
    st.add(WTRES, N);
    // A run ends where two successive weighted residuals differ in sign, so their product is
    // negative: 2, 3, -1 adds one run. A product of 0 adds none. This total carries on across
    // types through WRPREV.
    if (N > 1 && WTRES * t.WRPREV < 0.0f) ++t.NRUNS;
    // The type's first entry is not compared with the residual of the type before it; the callers
    // start type_runs at 1 for the run that this entry opens.
    if (N != first && WTRES * t.WRPREV < 0.0f) ++type_runs;
    // Must follow both run tests, which need the previous entry's residual.
    t.WRPREV = WTRES;
    st.sum += WTRES;
}

// --- head table -------------------------------------------------------------------------------

void SOBS1BAS6HOH(Units& io, const Obs1Bas6& obs, ObservationArrays& a, ResidualTotals& t, const GraphFiles& g,
                  int IULIST, int IOUTFLG, int ISSWRIT) {
    // SOBS1BAS6OH turns 2 into 1 before it gets here, so the test for 2 matters only to other
    // callers.
    const bool print = IOUTFLG == 1 || IOUTFLG == 2;
    const bool graphs = print && g.writing();
    if (print) {
        io.write(IULIST,
                 "(/,' DATA AT HEAD LOCATIONS',//,8X,'OBSERVATION',5X,'OBSER-',5X,'SIMUL.',26X,'WEIGHTED',/,"
                 "'   OBS#    NAME',9X,'VATION',5X,'EQUIV.',4X,'RESIDUAL',2X,'WEIGHT**.5',2X,'RESIDUAL',/,"
                 "26X,'*',10X,'*')");
    }
    TypeStatistics st;
    int used = 0;
    for (int N = obs.IFIRSTHD; N < obs.IFIRSTHD + obs.NH; ++N) {
        const FixedStr<12> name = name_of(a.OBSNAM, N);
        const float OBSVAL = get(a.OBSVAL, N);
        if (!observation_used(obs, a, N)) {
            if (print) io.write(IULIST, "(1X,I6,1X,A12,2X,G10.3,'     OMITTED')", N, name, OBSVAL);
            ++t.omitted_heads;
            continue;
        }
        ++t.NRESUSED;
        // Maps the packed number of a used entry back to its observation number: if observation 2
        // of 3 is left out, the list reads 1, 3. The count is raised first because the list is
        // 1-based.
        put(a.IOBSUSED, t.NRESUSED, N);
        const float OBSSIM = get(a.OBSSIM, N);
        const WeightedObservation w = weighted_observation(obs, a, N, false, N, N);
        const float WTRES = w.weighted_residual;
        if (print)
            io.write(IULIST, "(1X,I6,1X,A12,5(1X,G10.3))", N, name, OBSVAL, OBSSIM, w.residual, w.root_weight, WTRES);
        stop_unless_finite_residual(io, IULIST, name, N, WTRES, t.SSWROBS);
        if (graphs) {
            graph_rows(io, g, OBSSIM, OBSVAL, w.weighted_simulated, w.weighted_observed, w.residual, WTRES,
                       get(a.PLOTSYM, N), name, get(a.OBSTIME, N));
            put(a.WTRESV, t.NRESUSED, WTRES);
        }
        t.SSWROBS += WTRES * WTRES;
        st.add(WTRES, N);
        if (N > 1 && WTRES * t.WRPREV < 0.0f) ++t.NRUNS;
        t.WRPREV = WTRES;
        st.sum += WTRES;
        ++used;
    }
    if (print) {
        io.write(IULIST,
                 "(/,1X,'* THE OBSERVATION (AND CORRESPONDING SIMULATED EQUIVALENT) IS HEAD OR TEMPORAL',/,"
                 "3X,'CHANGE IN HEAD, AS SPECIFIED IN THE \"HOB\" INPUT FILE.  NEGATIVE TEMPORAL',/,"
                 "3X,'CHANGES INDICATE DRAWDOWN.')");
    }
    // t.SSWROBS holds the heads alone only because this table runs before all others. The same
    // holds for the sum and the run count printed below; calling it later would mix in other
    // types.
    if (ISSWRIT > 0) put(a.SSWRHD, ISSWRIT, t.SSWROBS);
    // Guards the division by used and keeps the starting extremes of the statistics out of the
    // report when every head was left out.
    if (used > 0) {
        t.SUMWR += st.sum;
        t.NRESPOS += st.positive;
        t.NRESNEG += st.negative;
        if (print) {
            st.write(io, IULIST, " STATISTICS FOR HEAD RESIDUALS :", st.sum / static_cast<float>(used));
            io.write(IULIST, RUNS_LINE_SHORT, t.NRUNS, t.NRESUSED);
            io.write(IULIST, "(/,' SUM OF SQUARED WEIGHTED RESIDUALS (HEADS ONLY)  ',G11.5)", t.SSWROBS);
        }
    }
}

// --- flow tables -------------------------------------------------------------------------------------

void SOBS1FLOWOH(Units& io, FlowObservationType type, const Obs1Bas6& obs, ObservationArrays& a, ResidualTotals& t,
                 const GraphFiles& g, int IULIST, int IOUTFLG, int ISSWRIT) {
    const FlowWriterTexts& x = flow_writer(type);
    const FlowTypeCounts c = flow_type_counts(type, obs, a);
    const bool print = IOUTFLG == 1 || IOUTFLG == 2;
    const bool graphs = print && g.writing();
    const bool full = c.full >= 1;
    const std::string m = std::to_string(x.indent);
    // The headings and rows are formats assembled from the type's widths. With an indent of 8 the
    // heading uses 8X and then 3X, and the wider indent goes with the I6 number field.
    const std::string m5 = std::to_string(x.indent - 5);
    const std::string number = x.number_width == 5 ? "I5" : "I6";

    if (print) {
        io.write(IULIST, "(/,A,/)", x.title);
        if (!full) {
            io.write(IULIST, "(" + m + "X,'OBSERVATION',6X,'MEAS.      CALC.',26X,'WEIGHTED',/," + m5 +
                                 "X,'OBS#    NAME',10X,'FLOW',7X,'FLOW',5X,'RESIDUAL',2X,'WEIGHT**.5',2X,"
                                 "'RESIDUAL',/)");
        } else {
            io.write(IULIST, "(" + m + "X,'OBSERVATION      MEAS.      CALC.',14X,'WEIGHTED',/," + m5 +
                                 "X,'OBS#    NAME',10X,'FLOW',7X,'FLOW',4X,'RESIDUAL',3X,'RESIDUAL',/)");
        }
    }
    // With full weighting a row has four values instead of five, because the root weight is
    // missing. For a number width of 6 the result is "(1X,I6,1X,A12,4(1X,G10.3))". The number of
    // arguments in the loop has to match.
    const std::string used_row = "(1X," + number + ",1X,A12," + (full ? "4" : "5") + "(1X,G10.3))";
    const std::string omitted_row = "(1X," + number + ",1X,A12,2X,G10.3,'   DISCONNECTED')";

    TypeStatistics st;
    float type_ss = 0.0f;
    int type_used = 0, type_omitted = 0, type_runs = 1;
    // Inclusive, and also the upper limit of the matrix product in weighted_observation, so
    // covariances act only within the type.
    const int last = c.first + c.count - 1;
    for (int N = c.first; N <= last; ++N) {
        const FixedStr<12> name = name_of(a.OBSNAM, N);
        const float OBSVAL = get(a.OBSVAL, N);
        if (!observation_used(obs, a, N)) {
            if (print) io.write(IULIST, omitted_row, N, name, OBSVAL);
            ++t.omitted_flows;
            ++type_omitted;
            continue;
        }
        ++t.NRESUSED;
        ++type_used;
        put(a.IOBSUSED, t.NRESUSED, N);
        const float OBSSIM = get(a.OBSSIM, N);
        const WeightedObservation w = weighted_observation(obs, a, N, full, c.first, last);
        const float WTRES = w.weighted_residual;
        if (print) {
            if (full)
                io.write(IULIST, used_row, N, name, OBSVAL, OBSSIM, w.residual, WTRES);
            else
                io.write(IULIST, used_row, N, name, OBSVAL, OBSSIM, w.residual, w.root_weight, WTRES);
        }
        add_used_entry(io, IULIST, g, graphs, a, t, st, type_ss, type_runs, w, N, c.first, name);
    }
    // Stores this type's own sum, not the running total. It is written even when all entries were
    // left out, giving 0 for the iteration.
    if (ISSWRIT > 0) put(c.history, ISSWRIT, type_ss);
    // True when at least one entry was used, so the divisor below is not 0.
    if (type_omitted != c.count) {
        t.SUMWR += st.sum;
        t.NRESPOS += st.positive;
        t.NRESNEG += st.negative;
        if (print) {
            st.write(io, IULIST, x.statistics_title, st.sum / static_cast<float>(c.count - type_omitted));
            io.write(IULIST, x.runs_line, type_runs, type_used);
            io.write(IULIST, x.sum_line, type_ss);
        }
    }
}

// --- advective-transport table ------------------------------------------------------------------

void SOBS1ADV2O(Units& io, const Obs1Bas6& obs, ObservationArrays& a, ResidualTotals& t, const GraphFiles& g,
                int IULIST, int IOUTFLG, int ISSWRIT) {
    const bool print = IOUTFLG == 1 || IOUTFLG == 2;
    const bool graphs = print && g.writing();
    // Number of coordinates observed per location. NOBSADV must not be 0, which SOBS1BAS6OH checks
    // before calling.
    const int KTDIM = obs.NDADV / obs.NOBSADV;
    const int first = obs.IFIRSTAD, last = obs.IFIRSTAD + obs.NDADV - 1;
    // With a covariance matrix the weighted residuals use the rows of the
    // square root of the weight matrix, as the regression does.
    const bool full = obs.IFULLCOV > 0;
    if (print) {
        if (!full) {
            io.write(IULIST,
                     "(/,' ADVECTIVE-TRANSPORT OBSERVATIONS ',/,/,26X,'OBSERVED',3X,'CALCULATED',13X,'WEIGHT',"
                     "2X,'WEIGHTED',/,2X,'OBS#   ID',15X,'LOCATION',4X,'LOCATION',2X,'RESIDUAL',5X,'**0.5',"
                     "2X,'RESIDUAL',/)");
        } else {
            io.write(IULIST,
                     "(/,' ADVECTIVE-TRANSPORT OBSERVATIONS ',/,/,26X,'OBSERVED',3X,'CALCULATED',13X,"
                     "'WEIGHTED',/,2X,'OBS#   ID',15X,'LOCATION',4X,'LOCATION',2X,'RESIDUAL',2X,'RESIDUAL',/)");
        }
    }
    static constexpr const char* label[3] = {"X = ", "Y = ", "Z = "};
    TypeStatistics st;
    float type_ss = 0.0f;
    int used = 0, runs = 1;
    for (int N = first; N <= last; ++N) {
        // Entries cycle through the coordinates of one location after another. With 12 entries for
        // 4 locations, KTDIM is 3 and the fifth entry has d = 4 % 3 = 1, labelled Y. There are
        // three labels, so KTDIM may not exceed 3.
        const int d = (N - first) % KTDIM;
        const FixedStr<12> name = name_of(a.OBSNAM, N);
        const float OBSVAL = get(a.OBSVAL, N);
        if (!observation_used(obs, a, N)) {
            if (print) io.write(IULIST, "(1X,I5,1X,A12,1X,A,1X,G10.3,'     OMITTED')", N, name, label[d], OBSVAL);
            continue;
        }
        ++t.NRESUSED;
        ++used;
        put(a.IOBSUSED, t.NRESUSED, N);
        const float OBSSIM = get(a.OBSSIM, N);
        const WeightedObservation w = weighted_observation(obs, a, N, full, first, last);
        const float WTRES = w.weighted_residual;
        if (print) {
            if (full)
                io.write(IULIST, "(1X,I5,1X,A12,1X,A,4(1X,G10.3))", N, name, label[d], OBSVAL, OBSSIM, w.residual,
                         WTRES);
            else
                io.write(IULIST, "(1X,I5,1X,A12,1X,A,5(1X,G10.3))", N, name, label[d], OBSVAL, OBSSIM, w.residual,
                         w.root_weight, WTRES);
        }
        add_used_entry(io, IULIST, g, graphs, a, t, st, type_ss, runs, w, N, first, name);
    }
    if (ISSWRIT > 0) put(a.SSWRAD, ISSWRIT, type_ss);
    // Needs no guard for an empty table, since the sums are then 0; only the average below divides
    // by used.
    t.SUMWR += st.sum;
    t.NRESPOS += st.positive;
    t.NRESNEG += st.negative;
    if (print && used > 0) {
        io.write(IULIST,
                 "(/,' STATISTICS FOR ADVECTIVE-TRANSPORT RESIDUALS :',/,' MAXIMUM WEIGHTED RESIDUAL  :',E10.3,"
                 "' OBS#',I7,/,' MINIMUM WEIGHTED RESIDUAL  :',E10.3,' OBS#',I7,/,' AVERAGE WEIGHTED RESIDUAL  :',"
                 "E10.3,/,' # RESIDUALS >= 0. :',I7,/,' # RESIDUALS < 0.  :',I7)",
                 st.largest, st.largest_at, st.smallest, st.smallest_at, st.sum / static_cast<float>(used), st.positive,
                 st.negative);
        io.write(IULIST, RUNS_LINE_SHORT, runs, used);
        io.write(IULIST,
                 "(/,' SUM OF SQUARED WEIGHTED RESIDUALS',' (ADVECTIVE-','TRANSPORT OBSERVATIONS ONLY)  ',"
                 "G11.5)",
                 type_ss);
    }
}

// --- residual output ----------------------------------------------------------------------------

void SOBS1BAS6OH(Units& io, Obs1Bas6& obs, ObservationArrays& a, const ResidualOutputSettings& s) {
    // From here on 2 behaves as 1, so it also opens the graph files and writes the closing
    // statistics.
    const int IOUTFLG = s.IOUTFLG == 2 ? 1 : s.IOUTFLG;
    const int IULIST = s.IULIST;
    ResidualTotals t;
    GraphFiles g;
    // Only the master process gets a real base name; the others still compute all sums but write
    // no graph data.
    g.OUTNAM = s.master ? obs.OUTBASE : FixedStr<200>("NONE");
    // Clears entries of an earlier call, as this one fills only the first NRESUSED positions.
    std::fill(a.IOBSUSED.begin(), a.IOBSUSED.end(), 0);
    // Has to precede the tables, which write their graph rows as they go. A failed open changes
    // OUTNAM, so writing() is asked again afterwards.
    if (g.writing() && IOUTFLG == 1) open_graph_files(io, g, IULIST);

    // Heads must come first because their table reports the shared totals as its own. The order of
    // the other types also matters: it fixes the packed numbering in IOBSUSED and where the
    // overall run count compares neighbours.
    if (obs.NH > 0) SOBS1BAS6HOH(io, obs, a, t, g, IULIST, IOUTFLG, s.ISSWRIT);
    for (const FlowObservationType type :
         {FlowObservationType::Drain, FlowObservationType::River, FlowObservationType::GeneralHead,
          FlowObservationType::Stream, FlowObservationType::ConstantHead, FlowObservationType::DrainReturn}) {
        if (flow_type_counts(type, obs, a).count > 0) SOBS1FLOWOH(io, type, obs, a, t, g, IULIST, IOUTFLG, s.ISSWRIT);
    }
    if (obs.NOBSADV > 0) SOBS1ADV2O(io, obs, a, t, g, IULIST, IOUTFLG, s.ISSWRIT);

    // A separate copy from here on: prior information is added to SSWRTOT, while t.SSWROBS stays
    // the sum over the observations and is reported and stored on its own.
    float SSWRTOT = t.SSWROBS;
    // Gives the iteration a defined value of 0 even if neither prior routine is called below.
    if (s.ISSWRIT > 0 && s.PESFLG > 0) put(a.SSWRPI, s.ISSWRIT, 0.0f);
    // The prior information joins SSWRTOT, SSWRPI, the weighted-residual
    // list and the totals.
    if (s.prior != nullptr) {
        if (s.MPR > 0) SPES1BAS6PE(io, obs, a, *s.prior, t, SSWRTOT, g, IULIST, IOUTFLG, s.ISSWRIT);
        if (s.IPR > 0) SPES1BAS6PC(io, obs, a, *s.prior, t, SSWRTOT, g, IULIST, IOUTFLG, s.ISSWRIT);
    }

    io.write(IULIST, "(/,' SUM OF SQUARED WEIGHTED RESIDUALS (ALL DEPENDENT VARIABLES)  ',G11.5)", t.SSWROBS);
    if (s.MPR > 0 || s.IPR > 0)
        io.write(IULIST, "(' SUM OF SQUARED WEIGHTED RESIDUALS (WITH PARAMETERS) ',G11.5)", SSWRTOT);
    // Without prior equations the two sums are equal; with them the stored value includes the
    // prior information.
    if (s.ISSWRIT > 0) put(a.SSWRIT, s.ISSWRIT, s.MPR == 0 && s.IPR == 0 ? t.SSWROBS : SSWRTOT);

    if (IOUTFLG == 1) {
        SOBS1BAS6RS(io, t.SUMWR, t.NRESUSED, t.NRESPOS, t.NRESNEG, t.NRUNS, IULIST);
        // Runs after the prior routines so that the weighted-residual list and NRESUSED are
        // complete, and before the units are closed, because it writes to the "._nm" file.
        if (g.writing())
            SOBS1BAS6OR(io, a.WTRESV, a.NOSVEC, g.IOUTG[SLOT_NM], t.NRESUSED, a.IOBSUSED, a.PLOTSYM, a.NAMES);
    }
    if (g.writing() && IOUTFLG == 1)
        for (const int unit : g.IOUTG) io.close(unit);

    // The totals are gathered in a local object and copied to the simulation only at the end, so
    // each call starts from fresh totals rather than adding to the last ones.
    obs.SSWROBS = t.SSWROBS;
    obs.SSWRTOT = SSWRTOT;
    obs.NRESUSED = t.NRESUSED;
    obs.NRESPOS = t.NRESPOS;
    obs.NRESNEG = t.NRESNEG;
    obs.NRUNS = t.NRUNS;
}

void SOBS1BAS6OH(Simulation& sim, int out_unit, int IOUTFLG, int ISSWRIT) {
    ObservationArrays a = observation_arrays(sim);
    ResidualOutputSettings s;
    s.IULIST = out_unit;
    s.IOUTFLG = IOUTFLG;
    s.ISSWRIT = ISSWRIT;
    s.master = sim.run.is_master();
    s.MPR = sim.drv.n_prior_equations;
    s.IPR = sim.drv.n_correlated_prior;
    s.PESFLG = sim.PESFLG;
    const PriorInformation prior = prior_information(sim);
    // The pointer refers to the local object above, which outlives the call below. It stays null
    // when there are no prior equations, and the other overload then skips both prior routines.
    if (s.MPR > 0 || s.IPR > 0) s.prior = &prior;
    SOBS1BAS6OH(sim.io, sim.obs, a, s);
}

}  // namespace vld
