// Specified-flow and specified-head package.
#include "boundaries/gwf1fhb1.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "flow/flow_units.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// --- the series in time -------------------------------------------------------------

// Where a time T falls among the listed times t(1..n): the interval
// (m - 1, m) whose end m is the first from START on with T <= t(m) (n when
// there is none, so that a later time extrapolates the last interval), and
// the fraction F of the way through it. An interval of zero length is a
// jump: a time on it takes the value after the jump, and extrapolation past
// two equal last times holds the last value.
struct Interval {
    int m = 2;
    float F = 0.0f;
    bool jump = false;
};

Interval find_interval(const float* t, int n, float T, int start) {
    int m = n;
    for (int k = start; k <= n; ++k) {
        if (T <= t[k - 1]) {
            m = k;
            break;
        }
    }
    const float length = t[m - 1] - t[m - 2];
    if (length == 0.0f) return {m, 1.0f, true};
    return {m, (T - t[m - 2]) / length, false};
}

// The value of series v (values at the listed times) at the interval's time.
inline float value_at(const float* v, const Interval& iv) {
    if (iv.jump) return v[iv.m - 1];
    return (v[iv.m - 1] - v[iv.m - 2]) * iv.F + v[iv.m - 2];
}

// --- input -----------------------------------------------------------------------------

// A group of the input: the unit its values come from, their factor and
// whether they are printed.
struct Group {
    int unit = 0;
    float factor = 1.0f;
    int print = 0;
};

std::string file_text(const Units& io, int unit) {
    const std::string name = io.name_of(unit);
    return "UNIT " + std::to_string(unit) + " (" + (name.empty() ? std::string("NOT OPEN") : name) + ")";
}

// Reads the unit, factor and print flag of the group WHAT from IN; the unit
// must be IN itself or a text file the name file opened for reading.
Group read_group(Simulation& sim, int IN, const std::string& what) {
    Units& io = sim.io;
    Group g;
    const fmt::ReadResult rr = io.read_list(IN, g.unit, g.factor, g.print);
    if (!rr.ok())
        stop_on_read_error(io, sim.IULIST, IN, "THE UNIT, FACTOR AND PRINT FLAG OF THE " + what + " (FHB FILE)", rr,
                           "GWF1FHB1RPP");
    const bool readable = g.unit == IN || (g.unit > 0 && g.unit != sim.IULIST && g.unit != sim.IUGLOB &&
                                           io.is_open(g.unit) && io.form_of(g.unit) == FileForm::Formatted);
    if (!readable)
        stop_with_message(
            io, sim.IULIST,
            "UNIT " + std::to_string(g.unit) + " OF THE " + what + " IN THE FHB FILE ON " + file_text(io, IN) +
                " IS NOT A TEXT FILE THAT THE NAME FILE OPENED FOR INPUT -- STOP EXECUTION (GWF1FHB1RPP)");
    return g;
}

// One list-directed read of ITEMS from the group's unit; ENTRY names what is
// read in the message of a failed read.
void read_values(Simulation& sim, const Group& g, std::span<const fmt::InItem> items, const std::string& entry) {
    const fmt::ReadResult rr = sim.io.read_list_items(g.unit, items);
    if (!rr.ok()) stop_on_read_error(sim.io, sim.IULIST, g.unit, entry + " (FHB FILE)", rr, "GWF1FHB1RPP");
}

// The dash line under a cell heading: 12 per time and 19, at most 79.
std::string cell_dashes(int NFHBTIM) {
    const long long n = std::min<long long>(12LL * NFHBTIM + 19, 79);
    return std::string(static_cast<std::size_t>(n), '-');
}

constexpr const char* CELL_ROW = "(1X,I4,3I5,5G12.4:/(20X,5G12.4))";

void print_cell_row(Units& io, int out_unit, const std::int32_t* cell, const float* values, int n) {
    io.write(out_unit, CELL_ROW, cell[0], cell[1], cell[2], cell[3],
             std::span<const float>(values, static_cast<std::size_t>(n)));
}

// Reads the cells of one kind (flow or head cells): per cell its layer, row,
// column and IAUX and its series; multiplies the series by the factor, then
// calls done(L, cell, series). A cell outside the grid stops the run: the
// package's phases index the grid arrays with it.
template <class Done>
void read_cells(Simulation& sim, const Group& g, std::int32_t* LST, float* SER, int count, int series_len,
                const char* kind, Done&& done) {
    const Gwf1Fhb1& f = sim.fhb;
    for (int L = 1; L <= count; ++L) {
        std::int32_t* cell = LST + 4 * static_cast<std::ptrdiff_t>(L - 1);
        float* series = SER + static_cast<std::ptrdiff_t>(L - 1) * series_len;
        const fmt::InItem items[] = {fmt::InItem(std::span<std::int32_t>(cell, 4)),
                                     fmt::InItem(std::span<float>(series, static_cast<std::size_t>(f.NFHBTIM)))};
        const std::string entry = std::string(kind) + " CELL " + std::to_string(L);
        read_values(sim, g, items, entry);
        for (int k = 0; k < f.NFHBTIM; ++k) series[k] *= g.factor;
        const int K = cell[0], I = cell[1], J = cell[2];
        if (K < 1 || K > sim.NUMLAY || I < 1 || I > sim.NUMROW || J < 1 || J > sim.NUMCOL)
            stop_with_message(sim.io, sim.IULIST,
                              entry + " (LAYER " + std::to_string(K) + ", ROW " + std::to_string(I) + ", COLUMN " +
                                  std::to_string(J) + ") READ ON " + file_text(sim.io, g.unit) +
                                  " FOR THE FHB FILE LIES OUTSIDE THE GRID -- STOP EXECUTION (GWF1FHB1RPP)");
        done(L, static_cast<const std::int32_t*>(cell), static_cast<const float*>(series));
    }
}

// Reads one auxiliary variable of every cell of a kind: its series after
// the flows or heads, slot n (1-based) of the cell's values.
void read_auxiliary(Simulation& sim, int IN, const std::int32_t* LST, float* SER, int count, int series_len, int n,
                    const FixedStr<16>& name, const char* kind_text) {
    Units& io = sim.io;
    const Gwf1Fhb1& f = sim.fhb;
    const int out_unit = sim.IULIST;
    const Group g = read_group(sim, IN, "AUXILIARY VARIABLE " + std::string(name.trimmed()));
    io.write(out_unit,
             std::string("(1X/1X,A16,'FOR ") + kind_text +
                 " CELLS WILL BE READ ON UNIT',I4,'.'/' VALUES WILL BE MULTIPLIED BY',G12.4,'.')",
             name, g.unit, g.factor);
    if (g.print > 0) {
        io.write(out_unit, "(1X,'LAYER  ROW  COL IAUX  ',A)", name);
        io.write(out_unit, "(1X,A)", cell_dashes(f.NFHBTIM));
    }
    for (int L = 1; L <= count; ++L) {
        float* values =
            SER + static_cast<std::ptrdiff_t>(L - 1) * series_len + static_cast<std::ptrdiff_t>(n) * f.NFHBTIM;
        const fmt::InItem items[] = {fmt::InItem(std::span<float>(values, static_cast<std::size_t>(f.NFHBTIM)))};
        read_values(
            sim, g, items,
            "AUXILIARY VARIABLE " + std::string(name.trimmed()) + " OF " + kind_text + " CELL " + std::to_string(L));
        for (int k = 0; k < f.NFHBTIM; ++k) values[k] *= g.factor;
        if (g.print > 0) print_cell_row(io, out_unit, LST + 4 * static_cast<std::ptrdiff_t>(L - 1), values, f.NFHBTIM);
    }
}

// Item 2 or 3: the name and weight of COUNT auxiliary variables into the
// slots from FIRST on, printed under a heading.
void read_auxiliary_names(Simulation& sim, int IN, int count, int first, const char* kind_text) {
    Units& io = sim.io;
    Gwf1Fhb1& f = sim.fhb;
    const int out_unit = sim.IULIST;
    io.write(out_unit,
             std::string("(1X,I2,' AUXILIARY VARIABLES FOR ") + kind_text +
                 " CELLS WILL'/'  BE DEFINED BY FHB FOR USE BY OTHER PACKAGES.')",
             count);
    if (count < 1) return;
    io.write(out_unit, "('       NAME      WEIGHTING FACTOR')");
    io.write(out_unit, "(1X,32('-'))");
    for (int n = 1; n <= count; ++n) {
        FixedStr<80> line;
        const fmt::ReadResult rr = io.read_line(IN, line);
        if (!rr.ok())
            stop_on_read_error(io, out_unit, IN,
                               "AUXILIARY VARIABLE " + std::to_string(n) + " FOR " + kind_text + " CELLS (FHB FILE)",
                               rr, "GWF1FHB1ALP");
        int colnext = 1, wordfirst = 0, wordlast = 0, k = 0;
        float weight = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 1, k, weight, out_unit, IN);
        FixedStr<16>& name = f.FHBAUXNAM[static_cast<std::size_t>(first + n - 2)];
        name = word_at(line, wordfirst, wordlast);
        URWORD(io, line, colnext, wordfirst, wordlast, 3, k, weight, out_unit, IN);
        f.FHBAUXWT[static_cast<std::size_t>(first + n - 2)] = weight;
        io.write(out_unit, "(1X,A16,F11.2)", name, weight);
        if (weight < 0.0f || weight > 1.0f) {
            io.print(out_unit, " Aborting. Weights for Auxiliary variables cannot");
            io.print(out_unit, " be less than 0.0 or greater than 1.0.");
            USTOP(" ");
        }
    }
}

// The two kinds of cells: their names in the messages and the texts of
// their group.
struct CellKind {
    const char* kind;      // "SPECIFIED-FLOW", in messages
    const char* group;     // the group in messages
    const char* announce;  // the lines that give the group's unit and factor
    const char* heading;   // the heading of the printed cells
};
const CellKind FLOW_CELLS{
    "SPECIFIED-FLOW", "SPECIFIED FLOWS",
    "(1X/1X,'CELL INDICIES AND SPECIFIED-FLOW RATES ','WILL BE READ ON UNIT',I4,'. RATES WILL'/1X,"
    "'BE MULTIPLIED BY',G12.4,'.')",
    "(1X,'LAYER  ROW  COL IAUX              FLOW RATES')"};
const CellKind HEAD_CELLS{
    "SPECIFIED-HEAD", "SPECIFIED HEADS",
    "(1X/1X,'CELL INDICIES AND SPECIFIED-HEAD VALUES ','WILL BE READ ON UNIT',I4,'. HEAD VALUES'/1X,"
    "'WILL BE MULTIPLIED BY',G12.4,'.')",
    "(1X,'LAYER  ROW  COL IAUX             HEAD VALUES')"};

// The group of COUNT cells of one kind with their series, then the groups
// of their NAUX auxiliary variables (names from slot FIRST_NAME + 1 on).
// mark(cell) is called for each cell once it is read and says whether its
// row is printed.
template <class Mark>
void read_cell_kind(Simulation& sim, int IN, const CellKind& k, std::int32_t* LST, float* SER, int count,
                    int series_len, int naux, int first_name, Mark&& mark) {
    Units& io = sim.io;
    const Gwf1Fhb1& f = sim.fhb;
    const int out_unit = sim.IULIST;
    const Group g = read_group(sim, IN, k.group);
    io.write(out_unit, k.announce, g.unit, g.factor);
    if (g.print > 0) {
        io.write(out_unit, k.heading);
        io.write(out_unit, "(1X,A)", cell_dashes(f.NFHBTIM));
    }
    read_cells(sim, g, LST, SER, count, series_len, k.kind, [&](int, const std::int32_t* cell, const float* series) {
        if (mark(cell) && g.print > 0) print_cell_row(io, out_unit, cell, series, f.NFHBTIM);
    });
    for (int n = 1; n <= naux; ++n)
        read_auxiliary(sim, IN, LST, SER, count, series_len, n,
                       f.FHBAUXNAM[static_cast<std::size_t>(first_name + n - 1)], k.kind);
}

}  // namespace

// --- allocate phase ----------------------------------------------------------------------

void GWF1FHB1ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Fhb1& f = sim.fhb;
    const int IN = sim.TYPEUNIT[slot::FHB];
    const int out_unit = sim.IULIST;
    io.write(out_unit, "('0FHB1 -- SPECIFIED FLOW PACKAGE, VERSION 1,12/3/96',' INPUT READ FROM',I3)", IN);

    const fmt::ReadResult rr =
        io.read_list(IN, f.NFHBTIM, f.NFHBFLW, f.NFHBHED, f.FHBSSFLG, f.IUFHBCB, f.NFHBFAUX, f.NFHBHAUX);
    if (!rr.ok()) stop_on_read_error(io, out_unit, IN, "ITEM 1 OF THE FHB FILE", rr, "GWF1FHB1ALP");

    if (f.NFHBFLW < 1 && f.NFHBHED < 1) {
        io.write(out_unit,
                 "(1X,'SPECIFIED FLOW AND HEAD BOUNDARY OPTION ','CANCELLED.'/1X,'NO BOUNDARY CELLS WERE SPECIFIED.')");
        sim.TYPEUNIT[slot::FHB] = 0;
        return;
    }
    // The counts size the arrays: a negative one would reserve them backward.
    if (f.NFHBFLW < 0 || f.NFHBHED < 0 || f.NFHBFAUX < 0 || f.NFHBHAUX < 0)
        stop_with_message(io, out_unit,
                          "NEGATIVE COUNT IN ITEM 1 OF THE FHB FILE ON " + file_text(io, IN) + ": " +
                              std::to_string(f.NFHBFLW) + " FLOW CELLS, " + std::to_string(f.NFHBHED) +
                              " HEAD CELLS, " + std::to_string(f.NFHBFAUX) + " AND " + std::to_string(f.NFHBHAUX) +
                              " AUXILIARY VARIABLES -- STOP EXECUTION (GWF1FHB1ALP)");

    if (f.NFHBTIM < 1) {
        io.write(out_unit, "(1X,'SIMULATION ABORTING.  NOT ENOUGH TIMES ','SPECIFIED FOR FHB1 PACKAGE.')");
        USTOP(" ");
    } else if (f.NFHBTIM == 1) {
        io.write(out_unit, "(' SPECIFIED FLOW AND HEAD VALUES WILL REMAIN ','CONSTANT FOR ENTIRE SIMULATION.')");
    } else {
        io.write(out_unit, "(' ','TOTAL OF',I5,' TIMES WILL BE USED TO DEFINE ','VARIATIONS IN FLOW AND HEAD.')",
                 f.NFHBTIM);
    }
    io.write(out_unit, "(1X,'FLOW WILL BE SPECIFIED AT A TOTAL OF',I5,' CELLS.')", f.NFHBFLW);
    io.write(out_unit, "(1X,'HEAD WILL BE SPECIFIED AT A TOTAL OF',I5,' CELLS.')", f.NFHBHED);

    if (sim.SIMCLASS == 0 && f.FHBSSFLG == 0)
        io.write(out_unit,
                 "(1X,'FLOW, HEAD, AND AUX VARIABLES AT TIME=0 WILL BE '/1X,'USED IN STEADY-STATE SIMULATIONS.')");
    else if (sim.SIMCLASS == 0)
        io.write(out_unit, "(1X,'FLOW, HEAD, AND AUX VARIABLES WILL BE ','INTERPOLATED'/1X,'IN SIMULATIONS.')");
    else
        io.write(out_unit,
                 "(1X,'FHB STEADY-STATE OPTION FLAG WILL BE IGNORED,'/1X,'AT LEAST ONE STRESS PERIOD IS TRANSIENT.')");

    f.head_extent = std::max(f.NFHBHED, 1);
    f.flow_extent = std::max(f.NFHBFLW, 1);
    f.head_aux_extent = std::max(f.NFHBHAUX, 1);

    if (f.IUFHBCB > 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", f.IUFHBCB);
    if (f.IUFHBCB < 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
    check_cbc_unit(io, f.IUFHBCB, IN, out_unit, "GWF1FHB1ALP");

    if (f.NFHBFAUX > MXFHBAUX || f.NFHBHAUX > MXFHBAUX) {
        io.print(out_unit, " ABORTING. A MAXIMUM OF 5 AUXILIARY VARIABLES", " CAN BE DEFINED BY FHB.");
        USTOP(" ");
    }
    read_auxiliary_names(sim, IN, f.NFHBFAUX, 1, "SPECIFIED-FLOW");
    read_auxiliary_names(sim, IN, f.NFHBHAUX, MXFHBAUX + 1, "SPECIFIED-HEAD");

    // Every length in 64 bits: a count read from the file may be large.
    const std::int64_t times = f.NFHBTIM;
    const std::int64_t flow_series = (f.NFHBFAUX + 1) * times, head_series = (f.NFHBHAUX + 1) * times;
    if (flow_series * f.NFHBFLW > INT32_MAX || head_series * f.NFHBHED > INT32_MAX)
        stop_with_message(io, out_unit,
                          "THE SERIES OF ITEM 1 OF THE FHB FILE ON " + file_text(io, IN) +
                              " WOULD TAKE THE RX ARRAY BEYOND WHAT A 32-BIT LOCATION ADDRESSES"
                              " -- STOP EXECUTION (GWF1FHB1ALP)");
    f.flow_series_len = static_cast<int>(flow_series);
    f.current_flow_len = f.NFHBFAUX + 2;
    f.head_series_len = static_cast<int>(head_series);

    const std::int64_t rx_first = sim.RX.next(), ir_first = sim.IR.next();
    f.FHBFSER = sim.RX.reserve(flow_series * f.NFHBFLW);
    f.FHBFCUR = sim.RX.reserve(static_cast<std::int64_t>(f.current_flow_len) * f.NFHBFLW);
    f.FHBHSER = sim.RX.reserve(head_series * f.NFHBHED);
    f.FHBHCUR = sim.RX.reserve(static_cast<std::int64_t>(f.NFHBHAUX) * f.NFHBHED);
    f.FHBTIME = sim.RX.reserve(times);
    f.FHBFLST = sim.IR.reserve(4LL * f.NFHBFLW);
    f.FHBHLST = sim.IR.reserve(f.NFHBHED > 0 ? 4LL * f.NFHBHED : 1);
    io.write(out_unit, "(1X,I8,' ELEMENTS IN RX ARRAY ARE USED FOR FHB1')", sim.RX.next() - rx_first);
    io.write(out_unit, "(1X,I8,' ELEMENTS IN IR ARRAY ARE USED FOR FHB1')", sim.IR.next() - ir_first);
}

// --- read-and-prepare phase ---------------------------------------------------------------

void GWF1FHB1RPP(Simulation& sim) {
    Units& io = sim.io;
    const Gwf1Fhb1& f = sim.fhb;
    const int IN = sim.TYPEUNIT[slot::FHB];
    const int out_unit = sim.IULIST;
    const int NTIM = f.NFHBTIM;
    float* FHBTIME = sim.RX.ptr(f.FHBTIME);

    // Item 4: the times.
    const Group tg = read_group(sim, IN, "TIMES");
    io.write(out_unit,
             "(1X,'TIMES FOR SPECIFIED-FLOW AND HEAD VALUES WILL BE READ',' ON UNIT',I4,' AND'/' MULTIPLIED BY',G12.4,"
             "'.')",
             tg.unit, tg.factor);
    const std::span<float> times(FHBTIME, static_cast<std::size_t>(NTIM));
    const fmt::InItem time_items[] = {fmt::InItem(times)};
    read_values(sim, tg, time_items, "THE TIMES");
    for (float& t : times) t *= tg.factor;
    if (tg.print > 0) {
        io.write(out_unit, "(1X,I5,' TIMES FOR SPECIFYING FLOWS AND HEADS:')", NTIM);
        std::vector<std::int32_t> index(static_cast<std::size_t>(NTIM));
        for (int k = 0; k < NTIM; ++k) index[static_cast<std::size_t>(k)] = k + 1;
        io.write(out_unit, "(16X,I8,4I12)", std::span<const std::int32_t>(index));
        io.write(out_unit, "(17X,A)", std::string(static_cast<std::size_t>(std::min<long long>(12LL * NTIM, 60)), '-'));
        io.write(out_unit, "(17X,5G12.4)", std::span<const float>(times));
    }

    // The times start at 0 and never decrease.
    bool bad = false;
    if (times[0] != 0.0f) {
        io.write(out_unit, "(1X,'STARTING TIME FOR SPECIFIED FLOWS AND HEADS MUST',' BE ZERO. ABORTING.')");
        bad = true;
    }
    for (int k = 1; k < NTIM; ++k) {
        if (times[static_cast<std::size_t>(k)] < times[static_cast<std::size_t>(k - 1)]) {
            io.write(out_unit, "(1X,'TIMES FOR SPECIFIED FLOWS MUST INCREASE.','  ABORTING.')");
            bad = true;
            break;
        }
    }
    if (bad) USTOP(" ");

    // Items 5 and 6: the flow cells and their auxiliary variables.
    if (f.NFHBFLW >= 1)
        read_cell_kind(sim, IN, FLOW_CELLS, sim.IR.ptr(f.FHBFLST), sim.RX.ptr(f.FHBFSER), f.NFHBFLW, f.flow_series_len,
                       f.NFHBFAUX, 0, [&](const std::int32_t*) { return true; });

    // Item 7: the head cells, which become specified-head cells.
    std::int32_t* IBOUND = sim.IBOUND();
    if (f.NFHBHED >= 1)
        read_cell_kind(sim, IN, HEAD_CELLS, sim.IR.ptr(f.FHBHLST), sim.RX.ptr(f.FHBHSER), f.NFHBHED, f.head_series_len,
                       f.NFHBHAUX, MXFHBAUX, [&](const std::int32_t* cell) {
                           std::int32_t& ib = IBOUND[sim.cell(cell[2], cell[1], cell[0])];
                           if (ib == 0) {
                               io.write(out_unit,
                                        "(1X,'SPECIFIED-HEAD VALUE IGNORED AT ROW',I5,', COLUMN',I5,', AND LAYER',I5,"
                                        "'.')",
                                        cell[1], cell[2], cell[0]);
                               return false;
                           }
                           ib = -std::abs(ib);
                           return true;
                       });
}

// --- time step -----------------------------------------------------------------------------

void GWF1FHB1AD(Simulation& sim) {
    const Gwf1Fhb1& f = sim.fhb;
    const int NTIM = f.NFHBTIM;
    const float* t = sim.RX.ptr(f.FHBTIME);
    const std::int32_t* FHBHLST = sim.IR.ptr(f.FHBHLST);
    const float* FHBFSER = sim.RX.ptr(f.FHBFSER);
    const float* FHBHSER = sim.RX.ptr(f.FHBHSER);
    float* FHBFCUR = sim.RX.ptr(f.FHBFCUR);
    float* FHBHCUR = sim.RX.ptr(f.FHBHCUR);
    double* HNEW = sim.HNEW();
    float* HPREV = sim.HPREV();

    auto set_head = [&](int L, float H) {
        const std::int32_t* cell = FHBHLST + 4 * (L - 1);
        const std::int64_t n = sim.cell(cell[2], cell[1], cell[0]);
        HNEW[n] = static_cast<double>(H);
        HPREV[n] = H;
    };
    auto flow_series = [&](int L) { return FHBFSER + static_cast<std::ptrdiff_t>(L - 1) * f.flow_series_len; };
    auto head_series = [&](int L) { return FHBHSER + static_cast<std::ptrdiff_t>(L - 1) * f.head_series_len; };
    auto current_flow = [&](int L) { return FHBFCUR + static_cast<std::ptrdiff_t>(L - 1) * f.current_flow_len; };
    auto current_head_aux = [&](int L) { return FHBHCUR + static_cast<std::ptrdiff_t>(L - 1) * f.NFHBHAUX; };

    // One time, or an all-steady simulation without the option: the first
    // value of every series throughout.
    if (NTIM == 1 || (sim.SIMCLASS == 0 && f.FHBSSFLG == 0)) {
        for (int L = 1; L <= f.NFHBFLW; ++L) {
            const float* q = flow_series(L);
            float* cur = current_flow(L);
            cur[0] = q[0];
            for (int n = 1; n <= f.NFHBFAUX; ++n) cur[n + 1] = q[static_cast<std::ptrdiff_t>(n) * NTIM];
        }
        for (int L = 1; L <= f.NFHBHED; ++L) {
            const float* h = head_series(L);
            set_head(L, h[0]);
            for (int n = 1; n <= f.NFHBHAUX; ++n) current_head_aux(L)[n - 1] = h[static_cast<std::ptrdiff_t>(n) * NTIM];
        }
        return;
    }

    // Flows: the mean of each piecewise-linear series over the step, the
    // trapezoids between the listed times it spans.
    if (f.NFHBFLW >= 1) {
        const float TE = sim.TSIM;
        const float TB = sim.TSIM - sim.DELT;
        const Interval b = find_interval(t, NTIM, TB, 2);
        const Interval e = find_interval(t, NTIM, TE, b.m);
        for (int L = 1; L <= f.NFHBFLW; ++L) {
            const float* q = flow_series(L);
            const float QB = value_at(q, b);
            const float QE = value_at(q, e);
            if (e.m == b.m) {
                current_flow(L)[0] = (QB + QE) * 0.5f;
                continue;
            }
            // A step that ends past two equal last times takes the jump at
            // them and then holds the last value.
            const int last = e.jump ? e.m : e.m - 1;
            float S = 0.0f, TP = TB, QP = QB;
            for (int m = b.m; m <= last; ++m) {
                S = (q[m - 1] + QP) * ((t[m - 1] - TP) * 0.5f) + S;
                TP = t[m - 1];
                QP = q[m - 1];
            }
            S = (QE + QP) * ((TE - TP) * 0.5f) + S;
            current_flow(L)[0] = S / sim.DELT;
        }
        // Auxiliary values at the weighted time of the step (weight 1 its end, 0 its start).
        for (int n = 1; n <= f.NFHBFAUX; ++n) {
            const float TW = sim.TSIM - (1.0f - f.FHBAUXWT[static_cast<std::size_t>(n - 1)]) * sim.DELT;
            const Interval w = find_interval(t, NTIM, TW, 2);
            for (int L = 1; L <= f.NFHBFLW; ++L)
                current_flow(L)[n + 1] = value_at(flow_series(L) + static_cast<std::ptrdiff_t>(n) * NTIM, w);
        }
    }

    // Heads at the end of the step, at every listed cell (an inactive one
    // too: its IBOUND stays 0).
    if (f.NFHBHED >= 1) {
        const Interval e = find_interval(t, NTIM, sim.TSIM, 2);
        for (int L = 1; L <= f.NFHBHED; ++L) set_head(L, value_at(head_series(L), e));
        for (int n = 1; n <= f.NFHBHAUX; ++n) {
            const float TW = sim.TSIM - (1.0f - f.FHBAUXWT[static_cast<std::size_t>(MXFHBAUX + n - 1)]) * sim.DELT;
            const Interval w = find_interval(t, NTIM, TW, 2);
            for (int L = 1; L <= f.NFHBHED; ++L)
                current_head_aux(L)[n - 1] = value_at(head_series(L) + static_cast<std::ptrdiff_t>(n) * NTIM, w);
        }
    }
}

void GWF1FHB1FM(Simulation& sim) {
    const Gwf1Fhb1& f = sim.fhb;
    if (f.NFHBFLW < 1) return;
    const std::int32_t* FHBFLST = sim.IR.ptr(f.FHBFLST);
    const float* FHBFCUR = sim.RX.ptr(f.FHBFCUR);
    const std::int32_t* IBOUND = sim.IBOUND();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    for (int L = 1; L <= f.NFHBFLW; ++L) {
        const std::int32_t* cell = FHBFLST + 4 * (L - 1);
        const std::int64_t n = sim.cell(cell[2], cell[1], cell[0]);
        if (IBOUND[n] > 0) RIGHTSIDE[n] -= FHBFCUR[static_cast<std::ptrdiff_t>(L - 1) * f.current_flow_len];
    }
}

// --- budget -----------------------------------------------------------------------------------

void GWF1FHB1BD(Simulation& sim) {
    Units& io = sim.io;
    const Gwf1Fhb1& f = sim.fhb;
    constexpr const char* LABEL = " SPECIFIED FLOWS";
    int save = 0;
    if (sim.ICBCFL != 0 && f.IUFHBCB < 0) save = -1;
    if (f.IUFHBCB > 0) save = sim.ICBCFL;
    const std::int32_t* IBOUND = sim.IBOUND();
    if (save == 2)
        UBDSV2(io, sim.STEPNUM, sim.PERNUM, LABEL, f.IUFHBCB, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, f.NFHBFLW, sim.IULIST,
               sim.DELT, sim.TPER, sim.TSIM, IBOUND);

    float* BUFF = sim.BUFF();
    std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
    double ratin = 0.0, ratout = 0.0;
    if (f.NFHBFLW != 0) {
        const std::int32_t* FHBFLST = sim.IR.ptr(f.FHBFLST);
        float* FHBFCUR = sim.RX.ptr(f.FHBFCUR);
        for (int L = 1; L <= f.NFHBFLW; ++L) {
            const std::int32_t* cell = FHBFLST + 4 * (L - 1);
            const int K = cell[0], I = cell[1], J = cell[2];
            const std::int64_t n = sim.cell(J, I, K);
            float* cur = FHBFCUR + static_cast<std::ptrdiff_t>(L - 1) * f.current_flow_len;
            float Q = 0.0f;
            if (IBOUND[n] > 0) {
                Q = cur[0];
                if (save == -1)
                    io.write(sim.IULIST,
                             "('0',A,'   PERIOD',I3,'   STEP',I3,' SEQ NO',I4,'   LAYER',I3,'   ROW ',I4,'   COL',I4,"
                             "'   RATE',G15.7)",
                             LABEL, sim.PERNUM, sim.STEPNUM, L, K, I, J, Q);
                BUFF[n] += Q;
                if (Q > 0.0f) ratin += static_cast<double>(Q);
                if (Q < 0.0f) ratout -= static_cast<double>(Q);
            }
            if (save == 2) UBDSVA(io, f.IUFHBCB, sim.NUMCOL, sim.NUMROW, J, I, K, Q, IBOUND, sim.NUMLAY);
            cur[1] = Q;
        }
        if (save == 1)
            UBUDSV(io, sim.STEPNUM, sim.PERNUM, LABEL, f.IUFHBCB, BUFF, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IULIST);
    }
    add_budget_term(sim, LABEL, static_cast<float>(ratin), static_cast<float>(ratout));
}

}  // namespace vld
