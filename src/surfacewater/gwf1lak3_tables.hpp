// The lake package's tables as its phase routines see them, and the
// geometry and seepage of one lake-aquifer interface, which the formulate
// and budget phases compute alike. Used by the lake package's files only.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(VELDRAN_CHECKED)
#include <cstdio>
#include <cstdlib>
#endif

#include "context/simulation.hpp"

namespace vld::lake {

// A table indexed from 1 over a segment of a work array.
template <class T>
class Vec {
public:
    Vec() = default;
    Vec(T* p, std::int64_t n) : p_(p), n_(n) {}
    T& operator()(std::int64_t i) const {
#if defined(VELDRAN_CHECKED)
        if (i < 1 || i > n_) {
            std::fprintf(stderr, "lake table index %lld outside 1..%lld\n", static_cast<long long>(i),
                         static_cast<long long>(n_));
            std::abort();
        }
#endif
        return p_[i - 1];
    }
    T* data() const { return p_; }
    std::int64_t size() const { return n_; }
    void fill(T v) const { std::fill(p_, p_ + n_, v); }

private:
    T* p_ = nullptr;
    std::int64_t n_ = 0;
};

// A table of two indices from 1, the first varying fastest.
template <class T>
class Mat {
public:
    Mat() = default;
    Mat(T* p, std::int64_t rows, std::int64_t cols) : p_(p), rows_(rows), cols_(cols) {}
    T& operator()(std::int64_t i, std::int64_t j) const {
#if defined(VELDRAN_CHECKED)
        if (i < 1 || i > rows_ || j < 1 || j > cols_) {
            std::fprintf(stderr, "lake table index (%lld,%lld) outside (%lld,%lld)\n", static_cast<long long>(i),
                         static_cast<long long>(j), static_cast<long long>(rows_), static_cast<long long>(cols_));
            std::abort();
        }
#endif
        return p_[(i - 1) + (j - 1) * rows_];
    }
    void fill(T v) const { std::fill(p_, p_ + rows_ * cols_, v); }

private:
    T* p_ = nullptr;
    std::int64_t rows_ = 0, cols_ = 0;
};

// Every table of the package at the locations the allocate phase reserved.
struct Tables {
    explicit Tables(Simulation& sim);

    Mat<std::int32_t> LKIFLIST;  // (5, MXLKND)
    Vec<float> LKIFLEAK, LKIFCOND;
    Vec<std::int32_t> LKARR, LKDRYIF;  // cells
    Vec<float> LKBEDLEAK;              // cells
    Vec<float> LKSTAGE0, LKPRECIP, LKEVAPR, LKWITHDR, LKRUNOFF, LKSTGPREV, LKSTAGE, LKSTGSTART;
    Vec<float> LKSSMIN, LKSSMAX, LKBOTTOM, LKAREA;
    Vec<float> LKEVAPQ, LKPRECQ, LKSEEPSUM, LKSURFAREA, LKSWIN, LKSWOUT, LKVOLUME, LKGWIN, LKGWOUT;
    Vec<float> LKDSTGSTEP, LKDSTGCUM;
    Vec<float> LKCUMPREC, LKCUMEVAP, LKCUMRUN, LKCUMGWIN, LKCUMGWOUT, LKCUMSWIN, LKCUMSWOUT, LKCUMUSE, LKCUMCONN;
    Vec<float> LKDOUTQ, LKCONDSUM, LKCHSUM, LKVOL0, LKVOLGAGE;
    Vec<float> LKSETDH, LKCONNQ, LKSETSILL;
    Vec<std::int32_t> LKSETFLG, LKSETLIST, LKSETDONE, LKSETN;
    Mat<std::int32_t> LKSETS;  // (NLAKES, NLAKES): member, set
    Vec<std::int32_t> SYSNLAKE;
    Mat<std::int32_t> SYSLAKES, SYSFLG;   // (NLAKES, NLAKES): system, member
    Mat<float> SYSSILL;                   // (NLAKES, NLAKES): system, member - 1
    Mat<std::int32_t> LKINSEG, LKOUTSEG;  // (NLAKES, segments)
    Vec<std::int32_t> LKCONVFLG, LKBNDCNT;
    Vec<float> LAKQIN, LAKQOUT, LAKQDRV;  // per segment
};

// The cells of the grid as the lake routines address them.
struct Grid {
    // clang-format off
    explicit Grid(Simulation& sim)
        : NUMCOL(sim.NUMCOL), NUMROW(sim.NUMROW), NUMLAY(sim.NUMLAY), BOTELEV(sim.BOTELEV()), DELR(sim.DELR()),
          DELC(sim.DELC()), BOTIDX(sim.BOTIDX.data()) {}
    // clang-format on
    int NUMCOL, NUMROW, NUMLAY;
    const float* BOTELEV;
    const float* DELR;
    const float* DELC;
    const int* BOTIDX;  // BOTIDX[K - 1]

    std::int64_t plane() const { return static_cast<std::int64_t>(NUMCOL) * NUMROW; }
    // 0-based index of cell (J, I, K).
    std::int64_t cell(int J, int I, int K) const {
        return (static_cast<std::int64_t>(K - 1) * NUMROW + (I - 1)) * NUMCOL + (J - 1);
    }
    float slice(int J, int I, int s) const {
        return BOTELEV[static_cast<std::int64_t>(s) * plane() + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1)];
    }
    float bottom(int J, int I, int K) const { return slice(J, I, BOTIDX[K - 1]); }
    float top(int J, int I, int K) const { return slice(J, I, BOTIDX[K - 1] - 1); }
    float area(int J, int I) const { return DELR[J - 1] * DELC[I - 1]; }
};

// Fields of one interface record.
struct Interface {
    int K, I, J, L, type;
};
inline Interface interface_at(const Tables& t, int n) {
    return Interface{t.LKIFLIST(1, n), t.LKIFLIST(2, n), t.LKIFLIST(3, n), t.LKIFLIST(4, n), t.LKIFLIST(5, n)};
}

// Interface classes: (type + 1) / 2 in integer division with 3 counted as
// 0: 0 vertical, 1 row direction (types 1, 2), 2 column direction (3, 4).
inline int interface_class(int type) {
    const int c = (type + 1) / 2;
    return c == 3 ? 0 : c;
}
inline bool is_horizontal(int type) {
    const int c = interface_class(type);
    return c == 1 || c == 2;
}

// Whether the aquifer cell of a vertical interface is itself a lake cell:
// the lake column reaches the bottom of the grid (in a grid of one layer the
// interface always names the lake cell).
inline bool names_lake_cell(const Tables& t, const Grid& g, const Interface& f) {
    // The interface list names a lake cell only in the bottom layer.
    return f.K == 1 || (f.K == g.NUMLAY && t.LKARR(g.cell(f.J, f.I, f.K) + 1) >= 1);
}

// Geometry of one interface: the aquifer cell and its area; for a
// horizontal interface the cell's bottom and top, for a vertical one the
// lakebed (the bottom of the lake cell above, or the cell's own bottom where
// the lake occupies the cell).
struct Geometry {
    std::int64_t cell;
    float A, Bc, Tc, Bl;
    bool vertical;
};
inline Geometry geometry_of(const Tables& t, const Grid& g, const Interface& f) {
    Geometry x{};
    x.cell = g.cell(f.J, f.I, f.K);
    x.A = g.area(f.J, f.I);
    x.vertical = !is_horizontal(f.type);
    if (x.vertical) {
        x.Bl = names_lake_cell(t, g, f) ? g.bottom(f.J, f.I, f.K) : g.bottom(f.J, f.I, f.K - 1);
    } else {
        x.Bc = g.bottom(f.J, f.I, f.K);
        x.Tc = g.top(f.J, f.I, f.K);
    }
    return x;
}

// The seepage of one interface at weighted stage Sw, positive from the lake
// into the aquifer.
struct Seepage {
    double Q = 0.0;               // the seepage
    double C = 0.0;               // the conductance that drives it (scaled by thickness when horizontal)
    double m = 0.0;               // the head that drives it
    std::int64_t recv = -1;       // the cell that receives it (0-based); -1 when none is active
    bool seeps = false;           // the stage stands above the lakebed (or cell bottom) and C > 0
    bool head_dependent = false;  // the aquifer head takes part (else the seepage is fixed)
    bool skipped = false;         // horizontal interface of a cell that is not active
};

// The seepage of interface n with conductance C and weighted stage Sw, as
// the formulate and budget phases compute it; the lake's conductance sums
// grow by the conductance and conductance x head of a seeping interface. A
// vertical interface whose own cell is not active seeps into the first
// active cell below it, at a fixed rate driven by the stage above the
// lakebed; with no active cell below, recv is -1 and nothing is computed.
inline Seepage interface_seepage(const Tables& t, const Geometry& x, const Interface& f, const Grid& g,
                                 const double* HNEW, const std::int32_t* IBOUND, double C, double Sw, double theta) {
    Seepage s;
    const double stage = t.LKSTAGE(f.L), prev = t.LKSTGPREV(f.L);
    if (x.vertical) {
        double h = HNEW[x.cell];
        s.recv = x.cell;
        if (IBOUND[x.cell] < 1) {
            s.recv = -1;
            for (int k = f.K; k <= g.NUMLAY; ++k) {
                const std::int64_t c = g.cell(f.J, f.I, k);
                if (IBOUND[c] > 0) {
                    s.recv = c;
                    break;
                }
            }
            if (s.recv < 0) return s;
            h = x.Bl;
        }
        if (Sw > x.Bl) {
            s.m = std::max(h, static_cast<double>(x.Bl));
            s.C = C;
            s.Q = theta * C * (stage - s.m) + (1.0 - theta) * C * (prev - s.m);
            s.seeps = true;
            s.head_dependent = h > x.Bl;
            t.LKCONDSUM(f.L) += C;
            t.LKCHSUM(f.L) += C * s.m;
        }
        return s;
    }
    if (IBOUND[x.cell] < 1) {
        s.skipped = true;
        return s;
    }
    s.recv = x.cell;
    const double h = HNEW[x.cell];
    if (Sw > x.Bc) {
        float b = static_cast<float>(std::min(h, static_cast<double>(x.Tc)) - static_cast<double>(x.Bc));
        if (b <= 0.0f) b = 0.0f;
        s.C = C * b;
        s.m = h;
        s.Q = theta * s.C * (stage - h) + (1.0 - theta) * s.C * (prev - h);
        s.seeps = true;
        s.head_dependent = b > 0.0f;
        t.LKCONDSUM(f.L) += s.C;
        t.LKCHSUM(f.L) += s.C * h;
    }
    return s;
}

// The weighted stage of lake L.
inline double weighted_stage(const Tables& t, int L, double theta) {
    return theta * t.LKSTAGE(L) + (1.0 - theta) * t.LKSTGPREV(L);
}

// Runoff rate of lake L: the value read, or, when negative, that fraction of
// the precipitation on the lake's plan area.
inline float runoff_rate(const Tables& t, int L) {
    const float r = t.LKRUNOFF(L);
    return r >= 0.0f ? r : -r * t.LKPRECIP(L) * t.LKAREA(L);
}

// "ERROR - NO AQUIFER UNDER LAKE CELL " with the interface, column, row and
// layer; stops the run.
[[noreturn]] void no_aquifer_under_lake(Simulation& sim, int n, const Interface& f);

}  // namespace vld::lake
