// Hydrograph package: the point records of the basic-package, interbed and
// stream arrays, the location of a point in the grid, and the hydrograph
// file.
#include "surfacewater/gwf1hyd1.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "boundaries/stress_input.hpp"
#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "platform/binary_record.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

using Record = FixedStr<80>;

constexpr int NFIELD = 18;  // reals per point in HYDPOINT

int hyd_unit(const Simulation& sim) { return sim.TYPEUNIT[slot::HYD]; }

// One point record with its words taken: the line as the word parser left
// it (the package word, array code and interpolation word upper-cased).
struct PointRecord {
    Record line;
    FixedStr<2> code;               // first two characters of the array code
    char interpolation_word = ' ';  // first character of the interpolation word
    int layer = 0;
    float x = 0.0f, y = 0.0f;
    int label_start = 80;  // column of the label word
};

// A point as the readers build it; the element numbers are 1-based in
// their work arrays, the IBOUND ones in IG (0: not checked).
struct Point {
    std::array<std::int64_t, 4> value{};
    std::array<float, 4> weight{1.0f, 0.0f, 0.0f, 0.0f};
    int code = 1;  // 2: GZ, else RX
    float reference = 0.0f;
    std::array<std::int64_t, 4> ibound{};
    int layer = 0;
    int kind = 1;
    int nodes = 1;
};

// The characters of the line from the label word on, N of them, padded with
// blanks where the line ends first (a missing label word gives blanks).
std::string label_text(const Record& line, int start, std::size_t n) {
    std::string s;
    if (start >= 1 && start <= static_cast<int>(Record::length))
        s = std::string(line.view().substr(static_cast<std::size_t>(start - 1), n));
    s.resize(n, ' ');
    return s;
}

std::string three_digits(int v) { return fmt::sprint("(I3.3)", v); }

// The words of a point record of PACKAGE; false for a record of another
// package (or any other line), which the reader skips without a message.
bool take_words(Simulation& sim, Record& line, std::string_view package, PointRecord& rec) {
    Units& io = sim.io;
    const int IN = hyd_unit(sim);
    const int out_unit = sim.IULIST;
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
    if (!(word_at(line, wordfirst, wordlast) == package)) return false;
    URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
    rec.code = word_at(line, wordfirst, wordlast).substr(0, 2);
    URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
    rec.interpolation_word = wordfirst <= wordlast ? line[static_cast<std::size_t>(wordfirst - 1)] : ' ';
    URWORD(io, line, colnext, wordfirst, wordlast, 2, rec.layer, r, out_unit, IN);
    URWORD(io, line, colnext, wordfirst, wordlast, 3, n, rec.x, out_unit, IN);
    URWORD(io, line, colnext, wordfirst, wordlast, 3, n, rec.y, out_unit, IN);
    URWORD(io, line, colnext, wordfirst, wordlast, 0, n, r, out_unit, IN);
    rec.label_start = wordfirst;
    rec.line = line;
    return true;
}

// --- rejected records -------------------------------------------------------------------

void ignored(Simulation& sim) { sim.io.print(sim.IULIST, "Hydrograph Record will be ignored."); }

void reject(Simulation& sim, const PointRecord& rec, std::string_view layout, bool ignored_line = true) {
    sim.io.write(sim.IULIST, layout, rec.line);
    if (ignored_line) ignored(sim);
}

constexpr const char* OUTSIDE_GRID = "(' Coordinates of the following record are ','outside of the model grid:',/,A80)";
constexpr const char* INVALID_INTERPOLATION =
    "(' Invalid interpolation type was found on the ','following record:',/,A80)";
constexpr const char* INVALID_ARRAY = "(' Invalid array type was found on the following',' record:',/,A80)";

// --- building the points ------------------------------------------------------------------

std::int64_t plane(const Simulation& sim) { return static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW; }

// 0-based offset of the cell (row I, column J) of slice K of a grid array.
std::int64_t offset(const Simulation& sim, int K, int I, int J) {
    return (static_cast<std::int64_t>(K) - 1) * plane(sim) + (static_cast<std::int64_t>(I) - 1) * sim.NUMCOL + (J - 1);
}

// The value nodes of a cell value or an interpolated point at (x, y) in
// slice SLICE of the array at LOC, and, when CHECKED, the IBOUND values of
// the same cells in layer LAYER. A point outside the grid (or whose layer is
// not LAYER_OK), or with an interpolation other than C and I, is rejected
// with its message; the result then is false.
bool place_in_grid(Simulation& sim, const PointRecord& rec, bool layer_ok, std::int64_t loc, int slice, bool checked,
                   Point& p) {
    int NR1 = 0, NC1 = 0, NR2 = 0, NC2 = 0;
    float X1 = 0.0f, X2 = 0.0f, Y1 = 0.0f, Y2 = 0.0f;
    SGWF1HYD1GRDLOC(rec.x, rec.y, sim.DELR(), sim.DELC(), sim.NUMROW, sim.NUMCOL, NR1, NC1, NR2, NC2, X1, X2, Y1, Y2);
    std::array<int, 4> rows{}, cols{};
    if (rec.interpolation_word == 'C') {
        if (!(NC1 >= 1 && NC1 <= sim.NUMCOL && NR1 >= 1 && NR1 <= sim.NUMROW && layer_ok)) {
            reject(sim, rec, OUTSIDE_GRID);
            return false;
        }
        p.nodes = 1;
        rows.fill(NR1);
        cols.fill(NC1);
        p.weight = {1.0f, 0.0f, 0.0f, 0.0f};
    } else if (rec.interpolation_word == 'I') {
        if (!(NC2 >= 1 && NC2 <= sim.NUMCOL - 1 && NR2 >= 2 && NR2 <= sim.NUMROW && layer_ok)) {
            reject(sim, rec, OUTSIDE_GRID, false);
            return false;
        }
        p.nodes = 4;
        rows = {NR2, NR2, NR2 - 1, NR2 - 1};
        cols = {NC2, NC2 + 1, NC2 + 1, NC2};
        SGWF1HYD1MW(rec.x, rec.y, X1, X2, Y1, Y2, p.weight[0], p.weight[1], p.weight[2], p.weight[3]);
    } else {
        reject(sim, rec, INVALID_INTERPOLATION);
        return false;
    }
    for (std::size_t n = 0; n < 4; ++n) {
        p.value[n] = loc + offset(sim, slice, rows[n], cols[n]);
        p.ibound[n] = checked ? sim.loc.IBOUND + offset(sim, rec.layer, rows[n], cols[n]) : 0;
    }
    return true;
}

// Whether every element the point will read lies in its work array: the
// value nodes (for a sum over interbed layers those of every slice summed)
// and the IBOUND nodes. A point that reaches outside them is rejected as
// outside the grid.
bool within_arrays(Simulation& sim, const PointRecord& rec, const Point& p) {
    const std::int64_t length = p.code == 2 ? sim.GZ.length() : sim.RX.length();
    const std::int64_t down = p.kind == 3 ? static_cast<std::int64_t>(p.layer - 1) * plane(sim) : 0;
    for (int n = 0; n < p.nodes; ++n) {
        if (p.kind == 3 && p.layer < 1) break;  // nothing summed
        if (p.value[n] - down < 1 || p.value[n] > length ||
            (p.ibound[n] != 0 && (p.ibound[n] < 1 || p.ibound[n] > sim.IG.length()))) {
            reject(sim, rec, OUTSIDE_GRID);
            return false;
        }
    }
    return true;
}

// Adds an accepted point with its label to the table.
void add_point(Simulation& sim, const Point& p, const std::string& label) {
    Gwf1Hyd1& h = sim.hyd;
    ++h.HYDPTCNT;
    if (h.HYDPTCNT > h.NGRAF) {
        sim.io.print(sim.IULIST, "NGRAF is not large enough in HYDROGRAPH Option");
        USTOP(" ");
    }
    const std::size_t n = static_cast<std::size_t>(h.HYDPTCNT - 1);
    float* f = sim.RX.ptr(h.HYDPOINT) + static_cast<std::ptrdiff_t>(n) * NFIELD;
    for (int j = 0; j < 4; ++j) {
        f[j] = static_cast<float>(p.value[static_cast<std::size_t>(j)]);
        f[4 + j] = p.weight[static_cast<std::size_t>(j)];
        f[11 + j] = static_cast<float>(p.ibound[static_cast<std::size_t>(j)]);
    }
    f[9] = static_cast<float>(p.code);
    if (p.kind == 2) f[10] = p.reference;
    f[15] = static_cast<float>(p.layer);
    f[16] = static_cast<float>(p.kind);
    f[17] = static_cast<float>(p.nodes);
    h.PTSLBL[n] = label;
    h.elements[n] = Gwf1Hyd1::Elements{p.value, p.ibound};
}

// The common frame of the three readers: from the second line of the HYD
// file to its end, every record of PACKAGE goes to build(rec, p, label),
// which returns whether the point was accepted.
template <class Build>
void read_points(Simulation& sim, std::string_view package, std::string_view arrays, Build&& build) {
    Units& io = sim.io;
    const int IN = hyd_unit(sim);
    const int out_unit = sim.IULIST;
    io.rewind(IN);
    Record line;
    if (!io.read_line(IN, line).ok()) return;
    const int at_entry = sim.hyd.HYDPTCNT;
    int number = 1;
    while (io.read_line(IN, line).ok()) {
        ++number;
        PointRecord rec;
        bool mine = false;
        naming_the_input(io, out_unit, "HYD", IN, "LINE " + std::to_string(number),
                         [&] { mine = take_words(sim, line, package, rec); });
        if (!mine) continue;
        Point p;
        std::string label;
        if (build(rec, p, label)) add_point(sim, p, label);
    }
    const int added = sim.hyd.HYDPTCNT - at_entry;
    if (added > 0)
        io.write(out_unit, "(' A total of ',I3,' points have been added ','for the hydrographs of ',A,'.')", added,
                 arrays);
}

// The label of a basic-package or interbed record: array code,
// interpolation, layer in three digits, 14 characters from the label word.
std::string grid_label(const PointRecord& rec) {
    return std::string(rec.code.view()) + rec.interpolation_word + three_digits(rec.layer) +
           label_text(rec.line, rec.label_start, 14);
}

// The weighted average of point P's nodes with its element numbers moved
// by OFFSET, accumulated in single precision in node order.
float SHYD1WTAVG(const Simulation& sim, const float* f, const Gwf1Hyd1::Elements& e, std::int64_t offset) {
    const int nodes = static_cast<int>(f[17]);
    const bool heads = static_cast<int>(f[9]) == 2;
    float sum = 0.0f;
    for (int j = 0; j < nodes; ++j) {
        const std::int64_t at = e.value[static_cast<std::size_t>(j)] + offset;
        const float v = heads ? static_cast<float>(sim.GZ.at(at)) : sim.RX.at(at);
        sum = sum + f[4 + j] * v;
    }
    return sum;
}

}  // namespace

// --- locating a point ------------------------------------------------------------------

void SGWF1HYD1GRDLOC(float x, float y, const float* DELR, const float* DELC, int NUMROW, int NUMCOL, int& NR1, int& NC1,
                     int& NR2, int& NC2, float& X1, float& X2, float& Y1, float& Y2) {
    X1 = X2 = Y1 = Y2 = 0.0f;
    // Columns, from the left edge of column 1.
    if (x < 0.0f) {
        NC1 = NC2 = 0;
    } else {
        NC1 = NC2 = NUMCOL + 1;
        float left = 0.0f;
        for (int J = 1; J <= NUMCOL; ++J) {
            const float right = left + DELR[J - 1];
            const float centre = left + DELR[J - 1] / 2.0f;
            if (right >= x) {
                NC1 = J;
                if (x >= centre) {
                    NC2 = J;
                    X1 = centre;
                    X2 = J < NUMCOL ? right + DELR[J] / 2.0f : right;
                } else {
                    NC2 = J - 1;
                    X1 = J > 1 ? left - DELR[J - 2] / 2.0f : 0.0f;
                    X2 = centre;
                }
                break;
            }
            left = right;
        }
    }
    // Rows, from the bottom edge of the last row up.
    if (y < 0.0f) {
        NR1 = NR2 = NUMROW + 1;
    } else {
        NR1 = NR2 = 0;
        float bottom = 0.0f;
        for (int I = NUMROW; I >= 1; --I) {
            const float top = bottom + DELC[I - 1];
            const float centre = bottom + DELC[I - 1] / 2.0f;
            if (top >= y) {
                NR1 = I;
                if (y < centre) {
                    NR2 = I + 1;
                    Y1 = I < NUMROW ? bottom - DELC[I] / 2.0f : 0.0f;
                    Y2 = centre;
                } else {
                    NR2 = I;
                    Y1 = centre;
                    Y2 = I > 1 ? top + DELC[I - 2] / 2.0f : top;
                }
                break;
            }
            bottom = top;
        }
    }
}

void SGWF1HYD1MW(float x, float y, float X1, float X2, float Y1, float Y2, float& WT1, float& WT2, float& WT3,
                 float& WT4) {
    const float DX = (x - X1) / (X2 - X1);
    const float DY = (y - Y1) / (Y2 - Y1);
    const float DXY = DX * DY;
    WT1 = 1.0f - DX - DY + DXY;
    WT2 = DX - DXY;
    WT3 = DXY;
    WT4 = DY - DXY;
}

// --- allocate phase -------------------------------------------------------------------

void GWF1HYD1ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Hyd1& h = sim.hyd;
    const int IN = hyd_unit(sim);
    const int out_unit = sim.IULIST;
    io.write(out_unit, "('0GRAF -- HYDROGRAPH PROGRAM, VERSION 1.0,',' 09/14/2000',' INPUT READ FROM UNIT',I3)", IN);
    FixedStr<200> first;
    read_input_line(io, IN, out_unit, first, "THE FIRST LINE OF THE HYD FILE", "GWF1HYD1ALP");
    Record line(first.view());
    naming_the_input(io, out_unit, "HYD", IN, "THE FIRST LINE", [&] {
        int colnext = 1, wordfirst = 0, wordlast = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 2, h.NGRAF, r, out_unit, IN);
        URWORD(io, line, colnext, wordfirst, wordlast, 2, h.HYDUNIT, r, out_unit, IN);
        int n = 0;
        URWORD(io, line, colnext, wordfirst, wordlast, 3, n, h.HYDDRYVAL, out_unit, IN);
    });
    io.write(out_unit, "(1X,'      NUMBER OF HYDROGRAPH POINTS:',I4)", h.NGRAF);
    io.write(out_unit, "(1X,'HYDROGRAPHS WILL BE SAVED ON UNIT:',I4)", h.HYDUNIT);
    io.write(out_unit, "(1X,'PERIODS FOR DRY/INACTIVE CELLS WILL USE',' THE NUMERIC FLAG:',F10.2)", h.HYDDRYVAL);
    if (h.NGRAF > MAX_HYDROGRAPH_POINTS) {
        io.print(out_unit, "PTSLBL is not dimensioned large enough in HYDROGRAPH Option");
        USTOP(" ");
    }
    // The records go to a binary data file of the name file.
    check_binary_output_unit(io, h.HYDUNIT, "HYDROGRAPH UNIT", IN, out_unit, "GWF1HYD1ALP");
    // A negative count reserves nothing.
    const int points = std::max(h.NGRAF, 0);
    const std::int64_t n = static_cast<std::int64_t>(NFIELD) * points;
    h.HYDPOINT = sim.RX.reserve(n);
    h.PTSLBL.assign(static_cast<std::size_t>(points), FixedStr<20>());
    h.elements.assign(static_cast<std::size_t>(points), Gwf1Hyd1::Elements{});
    io.write(out_unit, "(1X,I8,' ELEMENTS IN RX ARRAY ARE USED FOR HYDROGRAPHS')", n);
}

// --- point records ------------------------------------------------------------------------

void GWF1HYD1RPP(Simulation& sim) {
    sim.hyd.HYDPTCNT = 0;
    read_points(sim, "BAS", "BAS arrays", [&](const PointRecord& rec, Point& p, std::string& label) {
        label = grid_label(rec);
        p.kind = rec.code == "HD" ? 1 : rec.code == "DD" ? 2 : 0;
        if (p.kind == 0) {
            reject(sim, rec, INVALID_ARRAY);
            return false;
        }
        const bool layer_ok = rec.layer >= 1 && rec.layer <= sim.NUMLAY;
        if (!place_in_grid(sim, rec, layer_ok, sim.loc.HNEW, rec.layer, true, p)) return false;
        p.code = 2;
        p.layer = rec.layer;
        if (p.kind == 2) {
            // The starting head at the point, weighted like the value.
            const float* STRT = sim.STRT();
            float ref = 0.0f;
            for (int n = 0; n < p.nodes; ++n)
                ref = ref +
                      p.weight[static_cast<std::size_t>(n)] * STRT[p.value[static_cast<std::size_t>(n)] - sim.loc.HNEW];
            p.reference = ref;
        }
        return within_arrays(sim, rec, p);
    });
}

void GWF1HYD1IBS2RPP(Simulation& sim) {
    const Gwf1Ibs6& b = sim.ibs;
    read_points(sim, "IBS", "IBS arrays", [&](const PointRecord& rec, Point& p, std::string& label) {
        label = grid_label(rec);
        bool layer_ok = rec.layer >= 1 && rec.layer <= sim.NUMLAY;
        std::int64_t loc = 0;
        int slice = rec.layer;
        bool checked = true;
        if (rec.code == "HC" || rec.code == "CP") {
            // The layer is the slice of the interbed array, which has NIBS.
            loc = rec.code == "HC" ? b.HC : b.COMPACT;
            layer_ok = layer_ok && rec.layer <= b.NIBS;
            p.kind = 1;
            p.layer = rec.layer;
        } else if (rec.code == "SB") {
            // The sum over the interbed layers from layer 1 down to the given one.
            loc = b.COMPACT;
            slice = 0;
            for (int K = 1; K <= std::min(rec.layer, sim.NUMLAY); ++K)
                if (b.LAYIBS[K] > 0) ++slice;
            checked = false;
            p.kind = 3;
            p.layer = slice;
        } else {
            reject(sim, rec, INVALID_ARRAY);
            return false;
        }
        if (!place_in_grid(sim, rec, layer_ok, loc, slice, checked, p)) return false;
        p.code = 1;
        return within_arrays(sim, rec, p);
    });
}

void GWF1HYD1STR6RPS(Simulation& sim) {
    const Gwf1Str6& s = sim.str;
    read_points(sim, "STR", "STR arrays", [&](const PointRecord& rec, Point& p, std::string& label) {
        // Segment and reach: the whole parts of x and y.
        const auto whole = [](float v) { return std::fabs(v) < 2.0e9f ? static_cast<int>(v) : -1; };
        const int seg = whole(rec.x), reach = whole(rec.y);
        label = std::string(rec.code.view()) + three_digits(seg) + three_digits(reach) +
                label_text(rec.line, rec.label_start, 12);
        // The field of the reach slot: the stage, the flow out, in, or into the aquifer.
        const int F = rec.code == "ST" ? 2 : rec.code == "SO" ? 9 : rec.code == "SI" ? 10 : rec.code == "SA" ? 11 : 0;
        if (F == 0) {
            reject(sim, rec,
                   s.NSTRACT < 1 ? "(' No Active Streams in this Model:',/,A80)"
                                 : "(' Invalid streamflow feature was found on the following',' record:',/,A80)");
            return false;
        }
        int L = 0;
        for (int slot = 1; slot <= s.NSTRACT && L == 0; ++slot) {
            const std::int32_t* c = sim.IR.ptr(s.STRRCHLOC) + static_cast<std::ptrdiff_t>(slot - 1) * 5;
            if (c[3] == seg && c[4] == reach) L = slot;
        }
        if (L == 0) {
            sim.io.print(sim.IULIST, "Hydrograph specified for non-existent strem reach");
            ignored(sim);
            return false;
        }
        const std::int32_t* c = sim.IR.ptr(s.STRRCHLOC) + static_cast<std::ptrdiff_t>(L - 1) * 5;
        const int K = c[0], I = c[1], J = c[2];
        if (rec.interpolation_word != 'C') {
            reject(sim, rec, INVALID_INTERPOLATION);
            return false;
        }
        if (K < 1 || K > sim.NUMLAY || J < 1 || J > sim.NUMCOL || I < 1 || I > sim.NUMROW) {
            reject(sim, rec, OUTSIDE_GRID);
            return false;
        }
        if (rec.layer != K) {
            reject(sim, rec,
                   "(' Layer for the following record aredoes not ','match the layer for the stream reach:',/,A80)");
            return false;
        }
        p.value.fill(s.STRRCHDAT + 11 * static_cast<std::int64_t>(L - 1) + F - 1);
        p.ibound.fill(0);
        if (F == 11) p.ibound[0] = sim.loc.IBOUND + offset(sim, K, I, J);
        p.code = 1;
        p.layer = K;
        p.kind = 1;
        p.nodes = 1;
        return within_arrays(sim, rec, p);
    });
}

// --- the hydrograph file ---------------------------------------------------------------------

void GWF1HYD1OT(Simulation& sim, float time) {
    Units& io = sim.io;
    Gwf1Hyd1& h = sim.hyd;
    const int unit = h.HYDUNIT;
    if (!h.header_done) {
        h.header_done = true;
        if (h.HYDPTCNT < 1) {
            io.write(sim.IULIST, "(1X,'HYDROGRAPH OPTION CANCELLED BECAUSE NO VALID ','HYDROGRAPH POINTS EXIST.')");
            return;
        }
        MultiPartRecord header(io, unit);
        io.write_i32(unit, h.HYDPTCNT);
        io.write_i32(unit, sim.TIMECODE);
        io.write(sim.IULIST, "(1X,'A TOTAL OF ',I3,' HYDROGRAPH POINTS HAVE BEEN ','PREPARED.')", h.HYDPTCNT);
        io.write_text(unit, "TIME", 4);
        for (int n = 0; n < h.HYDPTCNT; ++n) io.write_text(unit, h.PTSLBL[static_cast<std::size_t>(n)].view(), 20);
        header.complete();
    }
    if (h.HYDPTCNT < 1) return;

    const std::int32_t* IBOUND = sim.IG.ptr(1);
    const std::int64_t nrc = plane(sim);
    MultiPartRecord record(io, unit);
    io.write_f32(unit, time);
    for (int n = 0; n < h.HYDPTCNT; ++n) {
        float* f = sim.RX.ptr(h.HYDPOINT) + static_cast<std::ptrdiff_t>(n) * NFIELD;
        const Gwf1Hyd1::Elements& e = h.elements[static_cast<std::size_t>(n)];
        const int kind = static_cast<int>(f[16]);
        const int nodes = static_cast<int>(f[17]);
        bool passes = true;
        if (e.ibound[0] > 0)
            for (int j = 0; j < nodes; ++j)
                if (IBOUND[e.ibound[static_cast<std::size_t>(j)] - 1] == 0) passes = false;
        if (kind == 3) {
            const int K = static_cast<int>(f[15]);
            float sum = 0.0f;
            for (int L = 1; L <= K; ++L) sum = sum + SHYD1WTAVG(sim, f, e, -static_cast<std::int64_t>(K - L) * nrc);
            f[8] = sum;
        } else if (!passes) {
            f[8] = h.HYDDRYVAL;
        } else {
            const float avg = SHYD1WTAVG(sim, f, e, 0);
            f[8] = kind == 2 ? f[10] - avg : avg;
        }
        io.write_f32(unit, f[8]);
    }
    record.complete();
}

}  // namespace vld
