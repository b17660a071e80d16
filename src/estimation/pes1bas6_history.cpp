// The record of the estimation iterations printed after the last pass, and
// the parameter-value history file "._pa".
#include <algorithm>
#include <string>
#include <vector>

#include "estimation/pes1bas6_final.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6_output.hpp"

namespace vld {

namespace {

constexpr const char* RULE = "(/,1X,71('-'))";

// Returning T{} past the end lets the printing loops ask for a pass that a shorter table does not
// hold: the value prints as 0 and nothing is read out of bounds. PARHIST has its own check in
// value().
template <class T>
T at(std::span<const T> s, int k) {  // 1-based, 0 beyond the table
    return k >= 1 && static_cast<std::size_t>(k) <= s.size() ? s[static_cast<std::size_t>(k - 1)] : T{};
}

// Holds a reference to the history, not a copy, so the history must outlive the view. Two
// numberings meet here: slot() turns an estimated position into a list position, while name() and
// value() expect list positions.
struct HistoryView {
    const EstimationHistory& h;
    int slot(int i) const { return h.names.SENORDER[static_cast<std::size_t>(i - 1)]; }
    const FixedStr<10>& name(int list_position) const {
        return h.names.PARNAM[static_cast<std::size_t>(list_position - 1)];
    }
    // Each list position owns a run of PESMAXIT+1 values, one per pass. With PESMAXIT = 5, pass 3
    // of list position 2 is element 1*6 + 2 = 8. An index past the end gives 0.
    float value(int k, int list_position) const {
        const std::size_t rows = static_cast<std::size_t>(h.PESMAXIT) + 1;
        const std::size_t idx = static_cast<std::size_t>(list_position - 1) * rows + static_cast<std::size_t>(k - 1);
        return idx < h.PARHIST.size() ? h.PARHIST[idx] : 0.0f;
    }
    // HISTPAR also reads as 0 beyond its table, so a k past the end counts as final; callers keep
    // k within the passes made.
    bool final_column(int k) const { return at(h.HISTPAR, k) == 0; }
};

}  // namespace

// Works in three stages: a report per pass up to the final one, summary tables over the first K
// passes, then the history file. The listing is complete before the file is tried, so a failed
// open costs only the file.
void SPES1GAU1PR(Units& io, int out_unit, const EstimationHistory& h) {
    const HistoryView v{h};
    const int n = h.NPE;
    // Columns exist for the passes made, at most one per history entry.
    const int passes = std::min(h.IPASS, h.PESMAXIT + 1);
    if (h.IPRINT > 0)
        io.write(out_unit,
                 "(//,' SUMMARY OF PARAMETER VALUES AND STATISTICS FOR',/,"
                 "'      ALL PARAMETER-ESTIMATION ITERATIONS')");
    std::vector<FixedStr<10>> names;
    // Names are gathered once in estimated order; the per-pass tables and the history file both
    // use this list, so its order must match the v.slot(i) used for the values.
    for (int i = 1; i <= n; ++i) names.push_back(v.name(v.slot(i)));
    int final_index = 0;
    for (int k = 1; k <= passes; ++k) {
        if (h.IPRINT > 0) io.write(out_unit, RULE);
        const bool final = v.final_column(k);
        if (final)
            io.write(out_unit, "(/,' FINAL PARAMETER VALUES AND STATISTICS:')");
        else if (h.IPRINT > 0)
            io.write(out_unit, "(/,' PARAMETER-ESTIMATION ITERATION: ',I4)", k);
        // IPRINT = 0 silences the intermediate passes only; the final pass is printed whatever
        // IPRINT is.
        if (final || h.IPRINT > 0) {
            std::vector<float> values;
            for (int i = 1; i <= n; ++i) values.push_back(v.value(k, v.slot(i)));
            io.write(out_unit, "(/,' PARAMETER NAME(S) AND VALUE(S):',/)");
            io.write(out_unit, "(6(3X,A10))", std::span<const FixedStr<10>>(names));
            io.write(out_unit, "(/,1P,6(2X,G11.4))", std::span<const float>(values));
            const float obs = at(h.SSWROBS, k), tot = at(h.SSWRTOT, k);
            // The prior share is the total less the observations. Without prior information it is
            // set to 0 outright, so no rounding difference between two floats can show up.
            const float prior = h.IPR > 0 || h.MPR > 0 ? tot - obs : 0.0f;
            io.write(out_unit, "(/,' SUMS OF SQUARED WEIGHTED RESIDUALS:',/,'   OBSERVATIONS   PRIOR INFO.    TOTAL')");
            io.write(out_unit, "(3(2X,G10.3,2X))", obs, prior, tot);
        }
        // A final pass has HISTPAR 0 and so no parameter to name; name(0) would index before the
        // table.
        if (!final && h.IPRINT > 0) {
            io.write(out_unit,
                     "(/,' PARAMETER UPDATE:',/,' MAX CHANGE   MAX CALC.    AMP OR',/,"
                     "' PARAMETER     CHANGE       AGMX')");
            // HISTPAR already holds a list position, so it goes to name() without slot().
            io.write(out_unit, "(1X,A10,2X,G10.3,2X,G10.3)", v.name(at(h.HISTPAR, k)), at(h.HISTCHG, k),
                     at(h.HISTAMP, k));
        }
        if (final) {
            final_index = k;
            break;
        }
    }
    io.write(out_unit, RULE);
    // After convergence the tables end at the final pass; otherwise they cover every pass made.
    // With 8 passes and the final one at 6, K is 6 if PESCONV > 0 and 8 if it is 0.
    const int K = h.PESCONV > 0 && final_index > 0 ? final_index : passes;

    io.write(out_unit,
             "(/,' SELECTED STATISTICS FROM MODIFIED GAUSS-NEWTON ITERATIONS',/,/,"
             "'        MAX. PARAMETER CALC. CHANGE   MAX. CHANGE     DAMPING',/,"
             "' ITER.     PARNAM     MAX. CHANGE       ALLOWED      PARAMETER',/,"
             "' -----   ----------  ',13('-'),3X,13('-'),2X,12('-'))");
    // Passes without an update are skipped, since they have no changed parameter to look up.
    for (int j = 1; j <= K; ++j)
        if (at(h.HISTPAR, j) > 0)
            io.write(out_unit, "(1X,I4,4X,A10,2X,G13.6,3X,G13.6,2X,G12.5)", j, v.name(at(h.HISTPAR, j)),
                     at(h.HISTCHG, j), at(h.HISTMAXCHG, j), at(h.HISTDAMP, j));

    io.write(out_unit,
             "(/,' SUMS OF SQUARED WEIGHTED RESIDUALS FOR EACH ITERATION',/,/,"
             "'         SUMS OF SQUARED WEIGHTED RESIDUALS',/,"
             "' ITER.  OBSERVATIONS  PRIOR INFO.      TOTAL')");
    for (int j = 1; j <= K; ++j) {
        // Here the total and the prior part are stored and the observation part is the difference,
        // the reverse of the per-pass report above.
        const float prior = at(h.SSWRPRI, j), total = at(h.SSWRHIST, j);
        if (v.final_column(j))
            io.write(out_unit, "(1X,'FINAL',3(2X,G12.5))", total - prior, prior, total);
        else
            io.write(out_unit, "(1X,I5,3(2X,G12.5))", j, total - prior, prior, total);
    }

    if (h.PESCONV == 0)
        io.write(out_unit, "(/,' PARAMETER ESTIMATION DID NOT CONVERGE IN THE ALLOTTED NUMBER OF ITERATIONS')");
    else if (h.PESCONV == 1)
        io.write(out_unit, "(/,' *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***')");
    else
        io.write(out_unit, "(/,' *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE SOSC CRITERION ***')");
    io.write(out_unit, RULE);

    // "NONE" suppresses the file only; everything on out_unit has been written by now.
    if (FixedStr<200>(h.OUTBASE) == "NONE") return;
    // The name is held in 84 characters: a longer base name is cut.
    const int len = NONB_LEN(h.OUTBASE, static_cast<int>(std::min<std::size_t>(h.OUTBASE.size(), 200)));
    std::string full(h.OUTBASE.substr(0, static_cast<std::size_t>(len)));
    full += "._pa";
    const FixedStr<84> name(full);
    std::string cause;
    const int unit = open_observation_file(io, std::string(name.trimmed()), 1, cause);
    if (unit < 1) {
        io.write(out_unit, "(/,' WARNING: ERROR IN OPENING FILE: ',A,' (SPES1GAU1PR)')", name);
        write_open_failure_cause(io, out_unit, cause);
        return;
    }
    // One block per estimated parameter, each with K lines, so the file covers the same passes as
    // the summary tables.
    for (int i = 1; i <= n; ++i) {
        io.write(unit, "(' PARAMETER: ',A10)", names[static_cast<std::size_t>(i - 1)]);
        io.write(unit, "(' ITERATION   ESTIMATE')");
        for (int j = 1; j <= K; ++j) io.write(unit, "(1X,I5,6X,G14.7)", j, v.value(j, v.slot(i)));
    }
    io.close(unit);
}

}  // namespace vld
