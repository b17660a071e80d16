// Helpers the solver packages share: reading their items with a clear
// message when a line does not read, writing a numerical failure to the
// listing and error files, and cell locations for their reports.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "global/global_state.hpp"
#include "platform/format.hpp"

namespace vld::solver {

// Where an item is read: package type ("PCG"), item number, reading routine,
// input unit and the unit that receives the error message.
struct InputItem {
    std::string_view package;
    int item;
    std::string_view routine;
    int unit;
    int out;
};

// Stops the run with a message that names the item, the file and its unit,
// what went wrong and, when known, the line read.
[[noreturn]] void stop_on_read_error(GlobalState& sim, const InputItem& at, const fmt::ReadResult& r,
                                     std::string_view line);

// Reads the items through a fixed format from one line already read.
void read_fixed_items(GlobalState& sim, const InputItem& at, std::string_view line, std::string_view format,
                      std::span<const fmt::InItem> items);
template <class... A>
void read_fixed(GlobalState& sim, const InputItem& at, std::string_view line, std::string_view format, A&... refs) {
    const fmt::InItem items[] = {fmt::InItem(refs)...};
    read_fixed_items(sim, at, line, format, std::span<const fmt::InItem>(items, sizeof...(A)));
}

// Reads the next line of the item's unit through a fixed format.
template <class... A>
void read_fixed_next(GlobalState& sim, const InputItem& at, std::string_view format, A&... refs) {
    std::string line;
    const fmt::ReadResult r = sim.io.read_line(at.unit, line);
    if (!r.ok()) stop_on_read_error(sim, at, r, {});
    read_fixed(sim, at, line, format, refs...);
}

// One list-directed read of the items from the item's unit.
template <class... A>
void read_free_next(GlobalState& sim, const InputItem& at, A&... refs) {
    const fmt::ReadResult r = sim.io.read_list(at.unit, refs...);
    if (!r.ok()) stop_on_read_error(sim, at, r, {});
}

// Integer words of a line by URWORD from column 1 (a missing word gives 0).
void read_integer_words(GlobalState& sim, const InputItem& at, std::string& line, std::span<int* const> values);

// Item 1 of a solver file: comment lines are echoed by URDCOM, then the
// integers are read from the first other line, as words when free is true
// and through the fixed format otherwise.
void read_first_item(GlobalState& sim, const InputItem& at, bool free, std::string_view fixed_format,
                     std::span<int* const> values);

// Item 2 of a solver file, read directly from the next line: one
// list-directed read under the FREE option, else the fixed format.
template <class... A>
void read_second_item(GlobalState& sim, const InputItem& at, std::string_view fixed_format, A&... refs) {
    if (sim.FREEFLG != 0)
        read_free_next(sim, at, refs...);
    else
        read_fixed_next(sim, at, fixed_format, refs...);
}

// Stops the run after an input value that cannot be used.
[[noreturn]] void stop_on_bad_value(GlobalState& sim, const InputItem& at, std::string_view what);

// Writes a failure to the listing file and, when it is open, to the error
// file, and sets IFAIL.
template <class... A>
void write_failure(GlobalState& sim, std::string_view format, const A&... args) {
    sim.io.write(sim.IULIST, format, args...);
    if (sim.io.is_open(sim.run.IUERRF)) sim.io.write(sim.run.IUERRF, format, args...);
    sim.IFAIL = 1;
}

// The grid and the equations the packages formed: IBOUND, the
// conductances, HEADCOEF and RIGHTSIDE (CV holds NUMLAY-1 layers).
struct Equations {
    int NC, NR, NL;
    std::int64_t NRC, N;
    std::int32_t* IB;
    float *CR, *CC, *CV, *HC, *RIGHTSIDE;
    // clang-format off
    explicit Equations(GlobalState& sim)
        : NC(sim.NUMCOL), NR(sim.NUMROW), NL(sim.NUMLAY),
          NRC(static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW), N(NRC * sim.NUMLAY), IB(sim.IBOUND()),
          CR(sim.CR()), CC(sim.CC()), CV(sim.CV()), HC(sim.HEADCOEF()), RIGHTSIDE(sim.RIGHTSIDE()) {}
    // clang-format on
};

// Layer, row and column of a 0-based cell index.
struct CellLocation {
    int layer = 0, row = 0, column = 0;
};
inline CellLocation locate(std::int64_t n, int NUMCOL, int NUMROW) {
    const std::int64_t nrc = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    CellLocation c;
    c.layer = static_cast<int>(n / nrc) + 1;
    const std::int64_t rest = n % nrc;
    c.row = static_cast<int>(rest / NUMCOL) + 1;
    c.column = static_cast<int>(rest % NUMCOL) + 1;
    return c;
}

// The largest head change of one solve call: its magnitude, its value and
// its cell (0-based index, -1 while there is none), and the first cell whose
// change is not a finite number (-1 for none).
struct LargestChange {
    float big = 0.0f;
    float change = 0.0f;
    std::int64_t where = -1;
    std::int64_t bad = -1;

    // Takes the change ch of cell n into account.
    void offer(float ch, std::int64_t n) {
        const float m = std::fabs(ch);
        if (!(m <= big)) {
            if (!std::isfinite(ch)) {
                if (bad < 0) bad = n;
            } else {
                big = m;
                change = ch;
                where = n;
            }
        }
    }
    // Layer, row and column of the cell, all 0 when there is none.
    CellLocation location(int NUMCOL, int NUMROW) const {
        return where >= 0 ? locate(where, NUMCOL, NUMROW) : CellLocation{};
    }
};

// Entry ENTRY (1-based) of a head-change history: the change in HMAX, its
// layer, row and column in max_change_cells.
inline void record_change(float* HMAX, std::int32_t* max_change_cells, int entry, float change,
                          const CellLocation& at) {
    HMAX[entry - 1] = change;
    max_change_cells[3 * (entry - 1)] = at.layer;
    max_change_cells[3 * (entry - 1) + 1] = at.row;
    max_change_cells[3 * (entry - 1) + 2] = at.column;
}

// Records that a solve call found a head change or residual that is not a
// finite number (GlobalState::found_not_finite) and clears CONVFLG. Returns
// whether the flow solution then ends as one that does not converge
// (GlobalState::unconverged_when_not_finite): the solver writes its finding
// to the listing file and ends it with write_solved_again. Otherwise it
// writes the finding through write_failure, and the driver ends the run.
bool not_finite_ends_unconverged(GlobalState& sim);
void write_solved_again(GlobalState& sim);

// Reports a head change or residual that is not a finite number at a cell
// (0-based index) of the solve routine's grid and clears CONVFLG; sets IFAIL
// unless the solution ends as one that does not converge.
void report_nonfinite(GlobalState& sim, std::string_view routine, std::int64_t n);

// The soil cells whose equations are empty in one solve call. An active
// cell without conductance to any neighbour and without head coefficient
// has an equation of zeros: an ordinary cell is cut out of the equations for
// good (IBOUND 0), but a soil cell of the Richards-equation package never
// is, for its conductances follow its heads and those of its neighbours. It
// keeps its IBOUND and head, is left out of this solve only, and the solve
// does not converge, so that the time step ends as one that does not
// converge (or adaptive time stepping shortens it).
class EmptySoilEquations {
public:
    // Clears the count of the last call (GlobalState::empty_soil_cells).
    explicit EmptySoilEquations(GlobalState& sim);
    // Whether cell n is a soil cell and so must not be cut out.
    bool soil_cell(std::int64_t n) const { return soil_ != nullptr && soil_[n] > 0; }
    // The soil types (NUMCELL values), null without soil cells.
    const std::int32_t* soil_types() const { return soil_; }
    // Records active soil cell n as one left out of this solve.
    void left_out(std::int64_t n) { cells_.push_back(n); }
    // Marks soil cell n inactive (IBOUND 0) for the rest of the call, and
    // records it when it is active (a specified-head cell keeps its head and
    // needs no equation); restore gives every cell so marked its code back.
    void leave_out(std::int64_t n);
    void restore();
    const std::vector<std::int64_t>& cells() const { return cells_; }
    // When cells were left out: one line on the listing file that names
    // them, CONVFLG 0 and their count in GlobalState::empty_soil_cells.
    void report(std::string_view solver);

private:
    GlobalState& sim_;
    const std::int32_t* soil_ = nullptr;
    std::vector<std::int64_t> cells_;
    std::vector<std::pair<std::int64_t, std::int32_t>> marked_;  // cell and its IBOUND code
};

// The number of time steps of the current stress period (0 outside 1..NPER).
int steps_in_period(const GlobalState& sim);

// The largest single-precision value a history entry may hold, with the sign
// of v (negative when v <= 0): values at or beyond the single-precision range
// are recorded as that number times 0.9999.
float history_value(double v);

// Whether a solver's head-change table is due when the solution of the time
// step ends: every PRINT_INTERVAL steps, at the last step of the stress
// period, and whenever the solution has not converged.
inline bool table_due(const GlobalState& sim, int print_interval) {
    return sim.STEPNUM % print_interval == 0 || sim.CONVFLG == 0 || sim.STEPNUM == steps_in_period(sim);
}

// The end of a call of the SIP or SOR solver: the largest change becomes
// history entry ITERNUM (at least 1) while that is within MXITER, the call
// has converged when it is at most head_criterion, and at convergence or at the last
// iteration the report follows the print mode: mode 0 writes the iterations
// of the time step and, when due, the head-change table of HMAX and max_change_cells;
// mode 3 writes the table only when the solution has not converged.
void close_iteration(GlobalState& sim, const LargestChange& largest, float head_criterion, int print_mode,
                     int print_interval, float* HMAX, std::int32_t* max_change_cells);

// The head-change table of the SIP and SOR solvers: iterations 1 .. count,
// five to a line, each with its layer, row and column.
void write_head_change_table(Units& io, int out_unit, const float* HMAX, const std::int32_t* max_change_cells,
                             int count);

// The settings of the SIP and SOR solvers as the listing file shows them:
// the title (43 characters), the iteration limit, the acceleration
// parameter, the closure criterion and the printout interval of the package
// ("SIP", "SOR").
void write_settings(Units& io, int out_unit, std::string_view title, int MXITER, float accel, float HCLOSE,
                    std::string_view package, int print_interval);

}  // namespace vld::solver
