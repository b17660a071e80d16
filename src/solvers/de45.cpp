/*
 * Solves the finite-difference equations for head changes by eliminating about half of them
 * directly and factoring a band matrix for the rest. DE45ALG must run first: it reserves the work
 * arrays in X and IX and keeps their locations in De45. DE45RPG then splits the iterations between
 * the driver's loop and the loop inside DE45AP. In DE45AP, SDE45N numbers the cells, the assembly
 * turns heads and conductances into residuals and a symmetric matrix, and SDE45S overwrites the
 * residuals with the changes that are added to the heads. Numbering, factors and step length are
 * kept between calls for reuse.
 */
#include "solvers/de45.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "global/global_state.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "solvers/solver_support.hpp"

namespace vld {

using solver::InputItem;

// Ranks the three dimensions and returns the code whose third index in SDE45N is the longest one,
// which keeps the band narrow. The default width is the product of the two shorter dimensions plus
// 1: 100 columns, 50 rows and 3 layers give code 1 and 50 * 3 + 1 = 151. On a tie the earlier test
// wins.
int d4_ordering(int NUMCOL, int NUMROW, int NUMLAY, int& default_MXBW) {
    const int NC = NUMCOL, NR = NUMROW, NL = NUMLAY;
    if (NL <= NC && NL <= NR) {
        if (NC >= NR) {
            default_MXBW = NR * NL + 1;
            return 1;
        }
        default_MXBW = NC * NL + 1;
        return 2;
    }
    if (NR <= NC && NR <= NL) {
        if (NC >= NL) {
            default_MXBW = NR * NL + 1;
            return 3;
        }
        default_MXBW = NC * NR + 1;
        return 4;
    }
    if (NR >= NL) {
        default_MXBW = NC * NL + 1;
        return 5;
    }
    default_MXBW = NC * NR + 1;
    return 6;
}

void DE45ALG(GlobalState& sim, De45& D) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::DE4];
    const int out_unit = sim.IUGLOB;
    sim.TYPEREW[slot::DE4] = 0;
    io.write(out_unit, "(1X/1X,'DE45 -- D4 DIRECT SOLUTION PACKAGE',', VERSION 5, 1/10/95  INPUT READ FROM UNIT ',I4)",
             IN);

    const int ncell = sim.NUMCELL;
    // Half of the cells rounded up, the largest number of odd-plane cells a grid can have, since
    // its corner cell (1,1,1) lies on plane 3. A 3 by 3 by 3 grid gives 14 upper and 13 lower
    // equations, so the defaults suffice whatever cells are active.
    const int default_up = (ncell - 1) / 2 + 1;
    int default_bw = 0;
    D.D4ORDER = d4_ordering(sim.NUMCOL, sim.NUMROW, sim.NUMLAY, default_bw);
    // One slot for the diagonal plus one per possible neighbour: four in a grid one cell thick,
    // six otherwise.
    D.D4WIDTH = (sim.NUMCOL == 1 || sim.NUMROW == 1 || sim.NUMLAY == 1) ? 5 : 7;

    const InputItem at{"DE4", 1, "DE45ALG", IN, out_unit};
    int* values[] = {&D.D4ITMAX, &D.MXUP, &D.MXLOW, &D.MXBW};
    solver::read_first_item(sim, at, true, "", values);
    if (D.D4ITMAX < 1) D.D4ITMAX = 1;
    io.write(out_unit, "(1X,'MAXIMUM ITERATIONS (EXTERNAL OR INTERNAL) =',I3)", D.D4ITMAX);
    if (D.MXUP <= 0) D.MXUP = default_up;
    if (D.MXLOW <= 0) D.MXLOW = ncell - default_up;
    // Added in 64 bits, because the sum of two large input values could overflow an int before the
    // test below sees it.
    const std::int64_t maxeq = static_cast<std::int64_t>(D.MXUP) + D.MXLOW;
    if (maxeq > std::numeric_limits<std::int32_t>::max())
        solver::stop_on_bad_value(sim, at, "MXUP + MXLOW IS LARGER THAN A WORK ARRAY CAN HOLD");
    D.D4MAXEQ = static_cast<int>(maxeq);
    if (D.MXBW <= 0) D.MXBW = default_bw;
    io.write(out_unit,
             "(1X,'MAXIMUM EQUATIONS IN UPPER PART OF [A]:',I7/1X,'MAXIMUM EQUATIONS IN LOWER PART OF [A]:',I7/1X,"
             "'MAXIMUM BAND WIDTH OF [AL] PLUS 1:',I5)",
             D.MXUP, D.MXLOW, D.MXBW);

    const std::int64_t x0 = sim.X.next(), ix0 = sim.IX.next();
    D.UPPERCOEF = sim.X.reserve(static_cast<std::int64_t>(D.D4WIDTH) * D.MXUP);
    D.AL = sim.X.reserve(static_cast<std::int64_t>(D.MXBW) * D.MXLOW);
    D.D4VEC = sim.X.reserve(D.D4MAXEQ);
    D.D4HMAX = sim.X.reserve(D.D4ITMAX);
    D.UPPERNBR = sim.IX.reserve(static_cast<std::int64_t>(D.D4WIDTH) * D.MXUP);
    D.D4EQN = sim.IX.reserve(ncell);
    D.D4HLOC = sim.IX.reserve(3 * static_cast<std::int64_t>(D.D4ITMAX));
    io.write(out_unit, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY DE4')", sim.X.next() - x0);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IX ARRAY ARE USED BY DE4')", sim.IX.next() - ix0);
}

void DE45RPG(GlobalState& sim, De45& D) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::DE4];
    const int out_unit = sim.IUGLOB;
    const InputItem at{"DE4", 2, "DE45RPG", IN, out_unit};
    float hclose = 0.0f;
    solver::read_free_next(sim, at, D.IFREQ, D.D4PRFLG, D.D4ACCEL, hclose, D.D4PRINT);
    sim.HCLOSE = hclose;
    if (D.D4ACCEL <= 0.0f) D.D4ACCEL = 1.0f;
    if (D.D4PRINT <= 0) D.D4PRINT = 999;
    if (D.D4PRFLG < 0 || D.D4PRFLG > 3) D.D4PRFLG = 0;
    // 0 must not get through: DE45AP uses it internally to mean that a sensitivity solve keeps the
    // elimination.
    if (D.IFREQ < 1 || D.IFREQ > 3) {
        io.write(out_unit, "(1X/1X,'INVALID VALUE FOR IFREQ PARAMETER:',I8)", D.IFREQ);
        USTOP(" ");
    }
    // DE45ALG has raised D4ITMAX to at least 1, so this branch means exactly one pass. That pass
    // must take the full change; a relaxation factor would leave it short of the solution.
    if (D.D4ITMAX < 2) {
        sim.MXITER = 1;
        D.D4INNER = 1;
        D.D4ACCEL = 1.0f;
        io.write(out_unit, "(1X/21X,'SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION'/21X,46('-')/)");
        if (D.D4PRFLG == 2) io.write(out_unit, "(1X,'PRINTOUT OF MAXIMUM HEAD CHANGE WILL BE SUPPRESSED')");
    } else {
        // IFREQ 3 needs new coefficients for each iteration, so the driver repeats and DE45AP
        // makes one pass per call. Otherwise the driver makes one outer iteration and DE45AP
        // repeats up to D4ITMAX passes.
        if (D.IFREQ == 3) {
            sim.MXITER = D.D4ITMAX;
            D.D4INNER = 1;
            io.write(out_unit, "(1X/21X,'SOLUTION BY D4 DIRECT SOLVER WITH EXTERNAL',' ITERATION'/21X,52('-')/)");
        } else {
            sim.MXITER = 1;
            D.D4INNER = D.D4ITMAX;
            io.write(out_unit, "(1X/21X,'SOLUTION BY D4 DIRECT SOLVER WITH INTERNAL',' ITERATION'/21X,52('-')/)");
        }
        io.write(out_unit,
                 "(1X,'MAXIMUM ITERATIONS =',I3/1X,'RELAXATION-ACCELERATION PARAMETER =',F10.6/1X,"
                 "'HEAD CHANGE CRITERION FOR CLOSURE =',G15.5/1X,'D4 PRINTOUT INTERVAL =',I4)",
                 D.D4ITMAX, D.D4ACCEL, sim.HCLOSE, D.D4PRINT);
        if (D.D4PRFLG == 1)
            io.write(out_unit, "(1X,'CONVERGENCE PRINTOUT WILL SHOW ONLY THE NUMBER OF ITERATIONS')");
        else if (D.D4PRFLG == 2)
            io.write(out_unit, "(1X,'CONVERGENCE PRINTOUT WILL BE SUPPRESSED')");
    }
    if (D.IFREQ == 3)
        io.write(out_unit,
                 "(1X,'NON-LINEAR PROBLEM -- [A] MATRIX ELIMINATED',' EVERY TIME EQUATIONS ARE REFORMULATED')");
    else
        io.write(out_unit, "(1X,'LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY',' WHEN IT CHANGES -- IFREQ=',I1)",
                 D.IFREQ);
}

// Walks diagonal planes of constant index sum, first the odd sums, then the even ones, and counts
// n on through both. In a grid of 3 columns, 2 rows and 1 layer (code 1) row 1 gets 1, 5, 3 and
// row 2 gets 4, 2, 6, so NUP and NLOW are both 3.
void SDE45N(std::int32_t* D4EQN, const std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY, int D4ORDER, int& NUP,
            int& NLOW, int& NEQ) {
    // Dimensions: 0 column, 1 row, 2 layer. Outer, middle and third index of
    // each ordering code.
    static constexpr int roles[6][3] = {{2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 0, 2}, {0, 2, 1}, {0, 1, 2}};
    if (D4ORDER < 1 || D4ORDER > 6) USTOP(" ");
    const int* role = roles[D4ORDER - 1];
    const int size[3] = {NUMCOL, NUMROW, NUMLAY};
    const int Na = size[role[0]], Nb = size[role[1]], Nc = size[role[2]];
    const std::int64_t ncell = static_cast<std::int64_t>(NUMCOL) * NUMROW * NUMLAY;
    // Zero marks a cell without an equation; DE45AP and active_cells_changed rely on it.
    std::fill(D4EQN, D4EQN + ncell, 0);
    const int S = NUMCOL + NUMROW + NUMLAY;
    int n = 0;
    auto number_planes = [&](int first) {
        for (int d = first; d <= S; d += 2) {
            // The limits leave each remaining index between 1 and its size, so d - a - b needs no
            // test. On plane 5 of the 3 by 2 by 1 grid, a is 1 and b runs from 2 to 1, giving
            // columns 2 and 3.
            for (int a = std::min(d - 2, Na); a >= std::max(d - Nb - Nc, 1); --a) {
                for (int b = std::min(d - a - 1, Nb); b >= std::max(d - a - Nc, 1); --b) {
                    int index[3];
                    index[role[0]] = a;
                    index[role[1]] = b;
                    index[role[2]] = d - a - b;
                    const std::int64_t cell =
                        (static_cast<std::int64_t>(index[2] - 1) * NUMROW + (index[1] - 1)) * NUMCOL + (index[0] - 1);
                    if (IBOUND[cell] > 0) D4EQN[cell] = ++n;
                }
            }
        }
    };
    number_planes(3);
    NUP = n;
    number_planes(4);
    NLOW = n - NUP;
    NEQ = n;
}

// Works on a symmetric matrix of which one half is stored. Elimination replaces couplings by
// multipliers and leaves the pivots in place, so a later call with REUSE 1 can reduce a new D4VEC
// with the same UPPERCOEF and AL. Pivots are tested during elimination alone, so reuse depends on
// an earlier call that returned 0.
int SDE45S(float* UPPERCOEF, float* AL, std::int32_t* UPPERNBR, float* D4VEC, int NUP, int NLOW, int NEQ, int MXBW,
           int BANDWIDTH, int REUSE, int D4WIDTH) {
    const int NU = NUP, NL = NLOW, N = NEQ, W = BANDWIDTH;
    // Slots and equations count from 1. Slot 1 of UPPERCOEF is the diagonal, while slot 1 of
    // UPPERNBR is the number of slots in use, itself included.
    auto u = [UPPERCOEF, D4WIDTH](int s, int i) -> float& {
        return UPPERCOEF[static_cast<std::int64_t>(i - 1) * D4WIDTH + (s - 1)];
    };
    auto p = [UPPERNBR, D4WIDTH](int s, int i) -> std::int32_t {
        return UPPERNBR[static_cast<std::int64_t>(i - 1) * D4WIDTH + (s - 1)];
    };
    // Entry 1 of column l is the diagonal of lower equation l, and entry m its coupling with lower
    // equation l + m - 1.
    auto col = [AL, MXBW](int l) -> float* { return AL + static_cast<std::int64_t>(l - 1) * MXBW - 1; };  // col(l)[m]
    float* b = D4VEC - 1;  // b[e], e = 1 .. N

    if (REUSE != 1) {
        // Elimination of the upper part into the lower part.
        for (int i = 1; i <= NU; ++i) {
            if (u(1, i) == 0.0f) return i;
            const float piv = 1.0f / u(1, i);
            const int used = p(1, i);
            for (int j = 2; j <= used; ++j) {
                // The neighbour of an upper equation lies on an even plane and thus has a number
                // above NU, so e - NU is at least 1 and no other upper equation is touched.
                const int e = p(j, i);
                float* al = col(e - NU);
                const float c = piv * u(j, i);
                // Ascending neighbour numbers let k start at j and keep the index at 1 or more.
                // For neighbours 4, 5, 6 and e = 4 the entries 1, 2 and 3 of the column change.
                for (int k = j; k <= used; ++k) al[p(k, i) - e + 1] -= c * u(k, i);
                // Stored after the loop above, which still needs the undivided coupling at k = j.
                u(j, i) = c;
            }
        }
        // Factorization of the reduced lower-part band matrix; zero entries
        // of a column are skipped.
        for (int i = 1; i <= NL - 1; ++i) {
            float* ai = col(i);
            if (ai[1] == 0.0f) return NU + i;
            const float piv = 1.0f / ai[1];
            for (int j = 2; j <= W; ++j) {
                // Besides saving work, this keeps i + j - 1 within the lower part: near the last
                // equation the entries that would point past it are zero.
                if (ai[j] == 0.0f) continue;
                const float c = piv * ai[j];
                float* ar = col(i + j - 1);
                if (std::isfinite(c)) {
                    // c * 0 is 0 here, so the zero entries need no test.
                    for (int k = j; k <= W; ++k) ar[k - j + 1] -= c * ai[k];
                } else {
                    // An infinite or undefined c times 0 would be NaN, which would turn empty
                    // entries, also those past the last equation, into couplings.
                    for (int k = j; k <= W; ++k)
                        if (ai[k] != 0.0f) ar[k - j + 1] -= c * ai[k];
                }
                ai[j] = c;
            }
        }
        if (NL >= 1 && col(NL)[1] == 0.0f) return N;
    }

    // Reduction of the right-hand side by the upper part.
    for (int i = 1; i <= NU; ++i) {
        const int used = p(1, i);
        // The multiplier already contains the division by the pivot, so it takes b[i] undivided.
        // With pivot 4, coupling 2 and b[i] = 8 the multiplier is 0.5, the neighbour loses 4 and
        // b[i] then becomes 2.
        for (int j = 2; j <= used; ++j) b[p(j, i)] -= u(j, i) * b[i];
        b[i] = b[i] / u(1, i);
    }
    // Forward substitution in the lower part.
    for (int i = 1; i <= NL - 1; ++i) {
        const int e = NU + i;
        const float* ai = col(i);
        const float be = b[e];
        for (int j = 2; j <= W; ++j)
            if (ai[j] != 0.0f) b[e + j - 1] -= ai[j] * be;
        b[e] = be / ai[1];
    }
    // An empty lower part has nothing to divide: the upper-part solution stands alone.
    if (NL >= 1) b[N] = b[N] / col(NL)[1];
    // Back substitution in the lower part, then in the upper part.
    for (int e = N - 1; e >= NU + 1; --e) {
        const float* al = col(e - NU);
        float be = b[e];
        for (int j = 2; j <= W; ++j)
            if (al[j] != 0.0f) be -= al[j] * b[e + j - 1];
        b[e] = be;
    }
    // Upper equations refer to lower ones alone, which are all solved by now, so their order does
    // not matter here.
    for (int i = NU; i >= 1; --i) {
        const int used = p(1, i);
        float bi = b[i];
        for (int j = 2; j <= used; ++j) bi -= u(j, i) * b[p(j, i)];
        b[i] = bi;
    }
    return 0;
}

void SDE45P(Units& io, const float* D4HMAX, const std::int32_t* D4HLOC, int count, int out_unit, int NUMCOL,
            int NUMROW) {
    std::vector<fmt::OutItem> items;
    items.reserve(static_cast<std::size_t>(4 * std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        items.emplace_back(D4HMAX[i]);
        for (int q = 0; q < 3; ++q) items.emplace_back(D4HLOC[3 * i + q]);
    }
    // I3 holds indices up to 999. Larger grids take I5 for row and column, with two entries per
    // line instead of three.
    if (NUMCOL < 1000 && NUMROW < 1000) {
        io.write(out_unit,
                 "(1X/1X,'MAXIMUM HEAD CHANGE FOR EACH ITERATION:'/1X/1X,3('  HEAD CHANGE  LAY,ROW,COL')/1X,"
                 "79('-'))");
        io.write(out_unit, fmt::compile("(1(2X,3(2X,1P,G10.3,' (',I3,',',I3,',',I3,')')))"),
                 std::span<const fmt::OutItem>(items));
    } else {
        io.write(out_unit,
                 "(1X/1X,'MAXIMUM HEAD CHANGE FOR EACH ITERATION:'/1X/1X,2('    HEAD CHANGE  LAY,ROW,COL  ')/1X,"
                 "60('-'))");
        io.write(out_unit, fmt::compile("(1(2X,2(2X,1P,G10.3,' (',I3,',',I5,',',I5,')')))"),
                 std::span<const fmt::OutItem>(items));
    }
    io.write(out_unit, "(1X/1X)");
}

namespace {

// Neighbour slots of the assembly: previous column, previous row, layer
// above, layer below, next row, next column. The couplings of an upper-part
// equation are stored in the order of its ordering code, in which the
// neighbours' equation numbers ascend.
constexpr int slot_order[6][6] = {{0, 1, 2, 3, 4, 5}, {1, 0, 2, 3, 5, 4}, {0, 2, 1, 4, 3, 5},
                                  {2, 0, 1, 4, 5, 3}, {1, 2, 0, 5, 3, 4}, {2, 1, 0, 5, 4, 3}};

// True when the cells with IBOUND > 0 are not exactly the cells numbered.
bool active_cells_changed(const std::int32_t* D4EQN, const std::int32_t* IB, std::int64_t n) {
    // The sign is what counts: IBOUND going from 1 to 5 is no change, from 1 to 0 or -1 is one.
    for (std::int64_t c = 0; c < n; ++c)
        if ((IB[c] > 0) != (D4EQN[c] != 0)) return true;
    return false;
}

// Flag 0 prints the iteration count and, when due, the table; 1 the count alone; 2 nothing; 3 the
// table alone and only after a failure to converge.
void report_iterations(GlobalState& sim, const De45& D, const char* word, int count, int print_flag, const float* hmax,
                       const std::int32_t* max_change_cells) {
    Units& io = sim.io;
    if (print_flag < 2) {
        if (sim.STEPNUM == 1) io.write(sim.IULIST, "(1X)");
        io.write(sim.IULIST, "(1X,I5,' ',A,' ITERATIONS FOR TIME STEP',I4,' IN STRESS PERIOD ',I4)", count, word,
                 sim.STEPNUM, sim.PERNUM);
        if (print_flag == 0 && solver::table_due(sim, D.D4PRINT))
            SDE45P(io, hmax, max_change_cells, count, sim.IULIST, sim.NUMCOL, sim.NUMROW);
    } else if (print_flag == 3 && sim.CONVFLG == 0) {
        SDE45P(io, hmax, max_change_cells, count, sim.IULIST, sim.NUMCOL, sim.NUMROW);
    }
}

}  // namespace

void DE45AP(GlobalState& sim, De45& D, double* heads, float head_criterion, float /*residual_criterion*/,
            SolvePass pass) {
    const solver::Equations eq(sim);
    const int NC = eq.NC, NR = eq.NR, NL = eq.NL;
    const std::int64_t NRC = eq.NRC, N = eq.N;
    const std::int32_t* IB = eq.IB;
    const float *CR = eq.CR, *CC = eq.CC, *CV = eq.CV, *HC = eq.HC, *RIGHTSIDE = eq.RIGHTSIDE;
    float* U = sim.X.ptr(D.UPPERCOEF);
    float* AL = sim.X.ptr(D.AL);
    float* VEC = sim.X.ptr(D.D4VEC);
    float* hmax_hist = sim.X.ptr(D.D4HMAX);
    std::int32_t* P = sim.IX.ptr(D.UPPERNBR);
    std::int32_t* EQN = sim.IX.ptr(D.D4EQN);
    std::int32_t* hloc_hist = sim.IX.ptr(D.D4HLOC);
    double* H = heads;
    const int W = D.D4WIDTH;
    // 0 stands for a sensitivity solve, which asks for no new elimination by itself; changed cells
    // can still force one below.
    const int frequency = pass == SolvePass::Flow ? D.IFREQ : 0;
    const int print_flag = pass == SolvePass::Flow ? D.D4PRFLG : SENSITIVITY_PRINT_MODE;

    // Keep the numbering and the elimination of an earlier call?
    sim.CONVFLG = 0;
    // With IFREQ 1 a new elimination follows a change of DELT and the first step of the run; IFREQ
    // 2 adds the first step of each stress period; IFREQ 3 leaves reuse at 0. DELT must be exactly
    // equal, so steps that grow by a multiplier are eliminated anew each time.
    int reuse = 0;
    if (frequency == 0)
        reuse = 1;
    else if (frequency == 2 && sim.STEPNUM != 1 && sim.DELT == D.last_delt)
        reuse = 1;
    else if (frequency == 1 && sim.DELT == D.last_delt && !(sim.PERNUM == 1 && sim.STEPNUM == 1))
        reuse = 1;
    D.last_delt = sim.DELT;
    // Cells that dried, rewetted or changed to or from specified head since
    // the last numbering make the kept numbering and factors wrong.
    if (reuse == 1 && active_cells_changed(EQN, IB, N)) reuse = 0;

    int k = 0;
    for (;;) {
        // One pass.
        ++k;
        solver::LargestChange largest;
        // Numbering.
        if (reuse == 0) {
            SDE45N(EQN, IB, NC, NR, NL, D.D4ORDER, D.NUP, D.NLOW, D.NEQ);
            if (D.NUP > D.MXUP || D.NLOW > D.MXLOW) {
                solver::write_failure(sim,
                                      "(1X,'INSUFFICIENT MEMORY FOR DE4 SOLVER:'/1X,'MXUP MUST BE AT LEAST',I8/1X,"
                                      "'MXLOW MUST BE AT LEAST',I8)",
                                      D.NUP, D.NLOW);
                return;
            }
            for (int i = 1; i <= D.NUP; ++i)
                std::fill(U + static_cast<std::int64_t>(i - 1) * W + 1, U + static_cast<std::int64_t>(i) * W, 0.0f);
        }
        // Assembly: residuals, and the matrix when it is eliminated anew.
        for (int kk = 0; kk < NL; ++kk) {
            for (int ii = 0; ii < NR; ++ii) {
                for (int jj = 0; jj < NC; ++jj) {
                    const std::int64_t c = (static_cast<std::int64_t>(kk) * NR + ii) * NC + jj;
                    const int n = EQN[c];
                    if (n == 0) continue;
                    // The residual r - d * H[c] is the right-hand side minus the left side at the
                    // present heads, and d is the diagonal. With HC and RIGHTSIDE 0, H 9 and
                    // neighbours at 10 and 8 with conductances 2 and 3, r is -44, d is -5 and the
                    // residual is 1. Double precision protects this small difference of large
                    // terms.
                    double r = RIGHTSIDE[c];
                    double d = HC[c];
                    int nbr[6] = {0, 0, 0, 0, 0, 0};
                    float cond[6] = {0, 0, 0, 0, 0, 0};
                    auto take = [&](int s, std::int64_t m, float C) {
                        r -= static_cast<double>(C) * H[m];
                        d -= C;
                        // A neighbour without an equation, such as a specified-head cell, keeps
                        // its share in r and d, but its number 0 leaves it out of the matrix.
                        nbr[s] = EQN[m];
                        cond[s] = C;
                    };
                    // CR, CC and CV are stored at the lower-index cell of a pair, so both cells
                    // read the same value and the matrix stays symmetric, as SDE45S requires.
                    if (jj > 0) take(0, c - 1, CR[c - 1]);
                    if (ii > 0) take(1, c - NC, CC[c - NC]);
                    if (kk > 0) take(2, c - NRC, CV[c - NRC]);
                    if (kk < NL - 1) take(3, c + NRC, CV[c]);
                    if (ii < NR - 1) take(4, c + NC, CC[c]);
                    if (jj < NC - 1) take(5, c + 1, CR[c]);
                    VEC[n - 1] = static_cast<float>(r - d * H[c]);
                    // With a kept elimination the residual is all that is new; writing
                    // coefficients would destroy the stored multipliers.
                    if (reuse != 0) continue;
                    if (n > D.NUP) {
                        // A lower equation stores just its diagonal: its numbered neighbours are
                        // upper equations, which already hold the couplings.
                        AL[static_cast<std::int64_t>(n - D.NUP - 1) * D.MXBW] = static_cast<float>(d);
                    } else {
                        float* ucoef = U + static_cast<std::int64_t>(n - 1) * W;
                        std::int32_t* unbr = P + static_cast<std::int64_t>(n - 1) * W;
                        int used = 1;
                        // SDE45S and the band width below rely on ascending neighbour numbers,
                        // which this order gives.
                        for (int s : slot_order[D.D4ORDER - 1]) {
                            if (nbr[s] == 0) continue;
                            unbr[used] = nbr[s];
                            ucoef[used] = cond[s];
                            ++used;
                        }
                        ucoef[0] = static_cast<float>(d);
                        unbr[0] = used;
                    }
                }
            }
        }
        // Band width of the reduced matrix and the checks.
        if (reuse == 0) {
            // Two lower equations become coupled when one upper equation has both as neighbours,
            // so the spread of the distances from i to its neighbours bounds the band. In the 3 by
            // 2 grid of SDE45N they run from 2 to 4, giving 3.
            int smallest = 999999, largest = 0;
            bool coupled = false;
            for (int i = 1; i <= D.NUP; ++i) {
                const std::int32_t* unbr = P + static_cast<std::int64_t>(i - 1) * W;
                if (unbr[0] < 2) continue;
                coupled = true;
                smallest = std::min(smallest, unbr[1] - i);
                largest = std::max(largest, unbr[unbr[0] - 1] - i);
            }
            // Without couplings the reduced matrix is its diagonal.
            D.BANDWIDTH = coupled ? largest - smallest + 1 : 1;
            if (D.NUP != D.printed_up || D.NLOW != D.printed_low || D.BANDWIDTH != D.printed_bw) {
                sim.io.write(sim.IULIST, "(1X/1X,I7,' UPPER PART EQS.',I10,' LOWER PART EQS.    BAND WIDTH + 1 =',I5)",
                             D.NUP, D.NLOW, D.BANDWIDTH);
                D.printed_up = D.NUP;
                D.printed_low = D.NLOW;
                D.printed_bw = D.BANDWIDTH;
            }
            if (D.BANDWIDTH > D.MXBW) {
                solver::write_failure(sim, "(1X,'INSUFFICIENT MEMORY FOR DE4 SOLVER:'/1X,'MXBW MUST BE AT LEAST',I5)",
                                      D.BANDWIDTH);
                return;
            }
            // Clears entries 2 to BANDWIDTH and spares the diagonal that the assembly has just
            // stored. SDE45S needs these zeros to skip entries past the last equation.
            for (int l = 1; l <= D.NLOW; ++l) {
                float* al = AL + static_cast<std::int64_t>(l - 1) * D.MXBW;
                std::fill(al + 1, al + D.BANDWIDTH, 0.0f);
            }
        }
        // Elimination and solution.
        const int zero = SDE45S(U, AL, P, VEC, D.NUP, D.NLOW, D.NEQ, D.MXBW, D.BANDWIDTH, reuse, W);
        if (zero > 0) {
            solver::CellLocation at;
            for (std::int64_t c = 0; c < N; ++c)
                if (EQN[c] == zero) at = solver::locate(c, NC, NR);
            solver::write_failure(sim,
                                  "(1X/1X,'DIVIDE BY 0 IN DE4 AT LAYER',I4,',  ROW',I6,',  COLUMN',I6/1X,"
                                  "'THIS CAN OCCUR WHEN AN ACTIVE CELL HAS NO CONDUCTANCE TO ANY NEIGHBOUR AND NO'/1X,"
                                  "'HEAD COEFFICIENT, OR WHEN A GROUP OF ACTIVE CELLS IS CONNECTED ONLY TO ITSELF.'/1X,"
                                  "'CHECK FOR THIS SITUATION AT THE INDICATED CELL.'/1X,'-- STOP EXECUTION (DE45AP)')",
                                  at.layer, at.row, at.column);
            USTOP("DE45AP: DIVIDE BY 0 -- SEE THE LISTING FILE");
        }
        // Update of the heads with the largest change.
        for (std::int64_t c = 0; c < N; ++c) {
            const int n = EQN[c];
            if (n == 0) continue;
            const float ch = D.D4ACCEL * VEC[n - 1];
            largest.offer(ch, c);
            H[c] += ch;
        }
        if (largest.bad >= 0) {
            solver::report_nonfinite(sim, "DE45AP", largest.bad);
            return;
        }
        const solver::CellLocation big_at = largest.location(NC, NR);
        // Internal iteration on the same elimination.
        if (D.D4INNER == 1) {
            // No iteration: one direct solve per time step.
            if (sim.MXITER == 1) {
                sim.CONVFLG = 1;
                if (print_flag < 2)
                    sim.io.write(sim.IULIST,
                                 "(1X/1X,'MAXIMUM HEAD CHANGE IN TIME STEP ',I3,' OF STRESS PERIOD ',I4,' =',G15.5,"
                                 "' AT LAYER =',I3,', ROW =',I5,', COL=',I5)",
                                 sim.STEPNUM, sim.PERNUM, largest.change, big_at.layer, big_at.row, big_at.column);
                return;
            }
            // External iteration through the driver's outer loop.
            const int it = sim.ITERNUM;
            if (it >= 1 && it <= D.D4ITMAX) solver::record_change(hmax_hist, hloc_hist, it, largest.change, big_at);
            sim.CONVFLG = largest.big <= head_criterion ? 1 : 0;
            if (sim.CONVFLG == 1 || it == sim.MXITER)
                report_iterations(sim, D, "EXTERNAL", std::clamp(it, 0, D.D4ITMAX), print_flag, hmax_hist, hloc_hist);
            return;
        }
        if (k <= D.D4ITMAX) solver::record_change(hmax_hist, hloc_hist, k, largest.change, big_at);
        sim.CONVFLG = largest.big <= head_criterion ? 1 : 0;
        // The next pass rebuilds the residuals from the updated heads and solves with the factors
        // just made.
        reuse = 1;
        // k reaches D4INNER at the latest, so the loop ends even without convergence.
        if (sim.CONVFLG == 1 || k == D.D4INNER) {
            report_iterations(sim, D, "INTERNAL", k, print_flag, hmax_hist, hloc_hist);
            return;
        }
    }
}

}  // namespace vld
