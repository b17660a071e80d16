/*
 * Carries the input, error reporting and closing steps that solver packages have in common. The
 * reading helpers turn a bad line into a message and stop the run, while numerical trouble is
 * passed back through flags in the global state. EmptySoilEquations takes cells out of one solve
 * and puts their codes back. close_iteration records an iteration, decides convergence and prints
 * the history table when it is due.
 */
#include "solvers/solver_support.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "global/one_record.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld::solver {

// A unit number of 0 or less for the messages sends them to the console. The end of the file gets
// its own wording, other failures the reader's message.
void stop_on_read_error(GlobalState& sim, const InputItem& at, const fmt::ReadResult& r, std::string_view line) {
    const int out = at.out > 0 ? at.out : CONSOLE;
    const std::string file = sim.io.name_of(at.unit);
    const std::string_view what =
        r.status == fmt::ReadStatus::End ? std::string_view("END OF FILE") : std::string_view(r.message);
    sim.io.write(out, "(1X,/,1X,'ERROR READING ITEM ',I1,' OF THE ',A,' FILE ON UNIT ',I4,' (FILE \"',A,'\"): ',A)",
                 at.item, at.package, at.unit, file, what);
    if (!line.empty()) sim.io.write(out, "(1X,'THE LINE READ WAS:',/,1X,A)", line);
    sim.io.write(out, "(1X,'-- STOP EXECUTION (',A,')')", at.routine);
    USTOP(" ");
}

void read_fixed_items(GlobalState& sim, const InputItem& at, std::string_view line, std::string_view format,
                      std::span<const fmt::InItem> items) {
    OneRecord src(line);
    const fmt::ReadResult r = fmt::read_formatted(fmt::compile(format), items, src);
    if (!r.ok()) stop_on_read_error(sim, at, r, trim_right(line));
}

void read_integer_words(GlobalState& sim, const InputItem& at, std::string& line, std::span<int* const> values) {
    // URWORD works on a blank-padded line of 200 characters, as URDCOM returns it.
    FixedStr<200> buffer(line);
    // colnext carries the position from one word to the next, so values are filled in the order of
    // the list. r only satisfies the call, as integers arrive in n.
    int colnext = 1, wordfirst = 0, wordlast = 0;
    float r = 0.0f;
    for (int* v : values) {
        int n = 0;
        URWORD(sim.io, buffer, colnext, wordfirst, wordlast, 2, n, r, at.out, at.unit);
        *v = n;
    }
}

void read_first_item(GlobalState& sim, const InputItem& at, bool free, std::string_view fixed_format,
                     std::span<int* const> values) {
    std::string line;
    URDCOM(sim.io, at.unit, at.out, line);
    if (free) {
        read_integer_words(sim, at, line, values);
        return;
    }
    // Each item refers to the caller's integer, so the fixed-format read stores straight into the
    // same targets as the free read.
    std::vector<fmt::InItem> items;
    for (int* v : values) items.emplace_back(*v);
    read_fixed_items(sim, at, line, fixed_format, items);
}

void stop_on_bad_value(GlobalState& sim, const InputItem& at, std::string_view what) {
    const int out = at.out > 0 ? at.out : CONSOLE;
    sim.io.write(out, "(1X,/,1X,'ITEM ',I1,' OF THE ',A,' FILE ON UNIT ',I4,' (FILE \"',A,'\"): ',A)", at.item,
                 at.package, at.unit, sim.io.name_of(at.unit), what);
    sim.io.write(out, "(1X,'-- STOP EXECUTION (',A,')')", at.routine);
    USTOP(" ");
}

// Both flags are set whichever way the run goes on. The return value only tells the caller how to
// report.
bool not_finite_ends_unconverged(GlobalState& sim) {
    sim.found_not_finite = true;
    sim.CONVFLG = 0;
    return sim.unconverged_when_not_finite;
}

void write_solved_again(GlobalState& sim) {
    sim.io.write(sim.IULIST,
                 "(1X,'THE FLOW SOLUTION OF THE TIME STEP DOES NOT CONVERGE: ADAPTIVE TIME STEPPING SOLVES THE STEP',"
                 "' AGAIN, SHORTER, FROM THE HEADS AT ITS START')");
}

void report_nonfinite(GlobalState& sim, std::string_view routine, std::int64_t n) {
    const CellLocation c = locate(n, sim.NUMCOL, sim.NUMROW);
    // The format is left open on purpose: each branch below appends its own ending and closing
    // parenthesis.
    const std::string finding =
        "(1X,/,1X,A,': THE HEAD CHANGE OR RESIDUAL AT LAYER',I4,', ROW',I6,', COLUMN',I6,"
        "' IS NOT A FINITE NUMBER.'/1X,'THE EQUATIONS HOLD A VALUE THAT IS NOT A NUMBER OR IS TOO LARGE.',"
        "'  CHECK INPUT FILES.'";
    if (not_finite_ends_unconverged(sim)) {
        sim.io.write(sim.IULIST, finding + ")", routine, c.layer, c.row, c.column);
        write_solved_again(sim);
        return;
    }
    write_failure(sim, finding + "/1X,'-- STOP EXECUTION (',A,')')", routine, c.layer, c.row, c.column, routine);
}

// The count is cleared on construction, so a solve that leaves nothing out does not show the count
// of the previous one.
EmptySoilEquations::EmptySoilEquations(GlobalState& sim) : sim_(sim) {
    sim.empty_soil_cells = 0;
    if (sim.soil_types_loc > 0) soil_ = sim.IR.ptr(sim.soil_types_loc);
}

// The code is saved before it is overwritten. Mark a cell only once before restore: a second
// record would hold 0, and since codes return in recording order the cell would end inactive.
void EmptySoilEquations::leave_out(std::int64_t n) {
    std::int32_t* IB = sim_.IBOUND();
    if (IB[n] > 0) cells_.push_back(n);
    marked_.emplace_back(n, IB[n]);
    IB[n] = 0;
}

// Only the saved codes are dropped. The list of active cells stays, so report still works after
// restore.
void EmptySoilEquations::restore() {
    std::int32_t* IB = sim_.IBOUND();
    for (const auto& [n, code] : marked_) IB[n] = code;
    marked_.clear();
}

// Has to run after the solver's own closure test, since a later assignment to CONVFLG would undo
// the 0 set here.
void EmptySoilEquations::report(std::string_view solver) {
    if (cells_.empty()) return;
    std::string line = std::string(solver) + ": THE CONDUCTANCES OF SOIL CELLS (LAYER,ROW,COL)";
    for (const std::int64_t n : cells_) {
        const CellLocation c = locate(n, sim_.NUMCOL, sim_.NUMROW);
        line += " (" + std::to_string(c.layer) + "," + std::to_string(c.row) + "," + std::to_string(c.column) + ")";
    }
    line +=
        " ALL FELL TO 0 AND THEY HAVE NO HEAD COEFFICIENT: THEIR EQUATIONS ARE EMPTY, THEY STAY ACTIVE AND"
        " THE SOLUTION OF OUTER ITERATION " +
        std::to_string(sim_.ITERNUM) + " DOES NOT CONVERGE";
    sim_.io.write(sim_.IULIST, "(1X,A)", line);
    sim_.CONVFLG = 0;
    sim_.empty_soil_cells = static_cast<int>(cells_.size());
}

int steps_in_period(const GlobalState& sim) {
    // PERNUM indexes NTSTEP directly, so it is checked first. The 0 returned otherwise matches no
    // step number that counts from 1.
    if (sim.PERNUM < 1 || sim.PERNUM > MXPER) return 0;
    return sim.NTSTEP[sim.PERNUM];
}

float history_value(double v) {
    constexpr float big = std::numeric_limits<float>::max();
    // The test is made in double precision because converting a value beyond the float range is
    // not defined. Infinity is caught too: 1e39 and infinity both become about 3.4025e38. A NaN
    // fails the comparison and passes through as NaN.
    if (std::fabs(v) >= static_cast<double>(big)) return v > 0.0 ? big * 0.9999f : -(big * 0.9999f);
    return static_cast<float>(v);
}

// The change is recorded before anything is printed, so the table includes the current iteration.
void close_iteration(GlobalState& sim, const LargestChange& largest, float head_criterion, int print_mode,
                     int print_interval, float* HMAX, std::int32_t* max_change_cells) {
    const int iter = std::max(sim.ITERNUM, 1);
    if (iter <= sim.MXITER)
        record_change(HMAX, max_change_cells, iter, largest.change, largest.location(sim.NUMCOL, sim.NUMROW));
    // A call that offered no change has big = 0 and so converges for any criterion of 0 or more.
    sim.CONVFLG = largest.big <= head_criterion ? 1 : 0;
    // An iteration that has neither converged nor reached the limit ends here without output.
    if (sim.CONVFLG == 0 && iter != sim.MXITER) return;
    if (print_mode < 2) {
        if (sim.STEPNUM == 1) sim.io.write(sim.IULIST, "(1X)");
        sim.io.write(sim.IULIST, "(1X,I5,' ITERATIONS FOR TIME STEP',I4,' IN STRESS PERIOD ',I4)", iter, sim.STEPNUM,
                     sim.PERNUM);
    }
    // With interval 5, a converged step 7 of 10 prints no table, while step 10 does. The count is
    // capped at MXITER because no entries are stored beyond it.
    if (table_due(sim, print_interval) && (print_mode == 0 || (print_mode == 3 && sim.CONVFLG == 0)))
        write_head_change_table(sim.io, sim.IULIST, HMAX, max_change_cells, std::min(iter, sim.MXITER));
}

void write_head_change_table(Units& io, int out_unit, const float* HMAX, const std::int32_t* max_change_cells,
                             int count) {
    io.write(out_unit,
             "(1X/1X,'MAXIMUM HEAD CHANGE FOR EACH ITERATION:'/1X/1X,5('   HEAD CHANGE')/1X,"
             "5(' LAYER,ROW,COL')/1X,70('-'))");
    static const fmt::CompiledFormat& values = fmt::compile("(1X,5G14.4)");
    // The colon ends the line once the values run out, so a group of fewer than five leaves no
    // empty parentheses.
    static const fmt::CompiledFormat& locations = fmt::compile("(1X,5(:,' (',I3,',',I3,',',I3,')'))");
    // For 7 iterations the groups start at 1 and 6. The second has n = 2 and reads two changes
    // from HMAX + 5 and six integers from offset 15. A count of 0 writes the heading without rows.
    for (int g = 1; g <= count; g += 5) {
        const int n = std::min(count - g + 1, 5);
        const std::size_t count_in_group = static_cast<std::size_t>(n);
        const fmt::OutItem value_items[] = {fmt::OutItem(std::span<const float>(HMAX + g - 1, count_in_group))};
        io.write(out_unit, values, std::span<const fmt::OutItem>(value_items));
        const fmt::OutItem location_items[] = {
            fmt::OutItem(std::span<const std::int32_t>(max_change_cells + 3 * (g - 1), 3 * count_in_group))};
        io.write(out_unit, locations, std::span<const fmt::OutItem>(location_items));
    }
    io.write(out_unit, "(1X)");
}

void write_settings(Units& io, int out_unit, std::string_view title, int MXITER, float accel, float HCLOSE,
                    std::string_view package, int print_interval) {
    // The rule under the title has a fixed length of 43, so a title of another length would not
    // line up with it.
    io.write(out_unit, "(1X///10X,A/10X,43('-'))", title);
    io.write(out_unit, "(1X,'MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =',I9)", MXITER);
    io.write(out_unit, "(1X,16X,'ACCELERATION PARAMETER =',G15.5)", accel);
    io.write(out_unit, "(1X,5X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", HCLOSE);
    io.write(out_unit, "(1X,5X,A,' HEAD CHANGE PRINTOUT INTERVAL =',I9)", package, print_interval);
}

}  // namespace vld::solver
