#include "solvers/pcg2.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "global/global_state.hpp"
#include "global/utl6.hpp"
#include "solvers/solver_support.hpp"

namespace vld {

using solver::InputItem;

namespace {

constexpr const char* SEVERELY_NON_DIAGONALLY_DOMINANT =
    "(/' MATRIX IS SEVERELY NON-DIAGONALLY DOMINANT.  CHECK',' INPUT FILES.'/' -- STOP EXECUTION (PCG2AP)')";
constexpr const char* CG_FAILED =
    "(/' CONJUGATE-GRADIENT METHOD FAILED.'/' SET MXITER GREATER THAN ONE AND TRY AGAIN.  STOP EXECUTION')";

// The grid position of a row of cells and which of its neighbours exist.
struct RowFrame {
    std::int64_t base;  // 0-based index of column 1 of the row
    // Back and front are the previous and next row, above and below the previous and next layer.
    // Each conductance is stored once, at the lower-numbered cell of its pair: CR[n] links n to n
    // + 1, CC[n] links n to n + NC and CV[n] links n to n + NRC. The flags decide whether such a
    // neighbour may be read at all.
    bool back, front, above, below;
};

}  // namespace

void PCG2ALG(GlobalState& sim, Pcg2& P) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::PCG];
    const int out_unit = sim.IUGLOB;
    io.write(out_unit, "(1X/1X,'PCG2 -- CONJUGATE GRADIENT SOLUTION PACKAGE',', VERSION 2.4, 12/29/98')");
    sim.TYPEREW[slot::PCG] = 0;

    const InputItem at{"PCG", 1, "PCG2ALG", IN, out_unit};
    int mxiter = 0;
    int* values[] = {&mxiter, &P.ITER1, &P.PCGPREC};
    solver::read_first_item(sim, at, sim.FREEFLG != 0, "(3I10)", values);
    sim.MXITER = mxiter;
    io.write(out_unit,
             "(' MAXIMUM OF ',I6,' CALLS OF SOLUTION ROUTINE'/' MAXIMUM OF ',I6,"
             "' INTERNAL ITERATIONS PER CALL TO SOLUTION ROUTINE'/' MATRIX PRECONDITIONING TYPE :',I5)",
             sim.MXITER, P.ITER1, P.PCGPREC);
    // The iteration limits size the history, and the preconditioner type
    // selects the whole method: values that give no method stop here.
    if (sim.MXITER < 1) solver::stop_on_bad_value(sim, at, "MXITER MUST BE AT LEAST 1");
    if (P.ITER1 < 1) solver::stop_on_bad_value(sim, at, "ITER1 MUST BE AT LEAST 1");
    if (P.PCGPREC != 1 && P.PCGPREC != 2)
        solver::stop_on_bad_value(sim, at, "THE PRECONDITIONING TYPE (PCGPREC) MUST BE 1 OR 2");

    const std::int64_t ncell = sim.NUMCELL;
    // The product is formed in 64 bits, so large limits do not overflow an int. With MXITER 50 and
    // ITER1 30 there is room for 1500 history entries.
    const std::int64_t nh = static_cast<std::int64_t>(sim.MXITER) * P.ITER1;
    P.history_length = nh;
    // The positions before the first reservation are kept so that the differences printed below
    // count this package's elements only.
    const std::int64_t z0 = sim.Z.next(), x0 = sim.X.next(), ix0 = sim.IX.next();
    // The starting heads are needed only for damping between several outer calls. With MXITER of 1
    // nothing is reserved, and PCG2AP touches the array only under the same condition, so the two
    // tests must stay alike.
    P.PCGHSTART = sim.Z.reserve(sim.MXITER > 1 ? ncell : 0);
    P.PCGPROD = sim.Z.reserve(ncell);
    P.PCGPRES = sim.Z.reserve(ncell);
    P.PCGDIR = sim.Z.reserve(ncell);
    P.PCGDIAG = sim.X.reserve(ncell);
    P.PCGHCSAVE = sim.X.reserve(ncell);
    P.PCGHMAX = sim.X.reserve(nh);
    P.PCGRMAX = sim.X.reserve(nh);
    // Each history entry takes three integers, for layer, row and column. Together with the one
    // flag per entry in PCGFIRST the history uses 7 * nh elements of IX, 10500 for 1500 entries.
    P.PCGHLOC = sim.IX.reserve(3 * nh);
    P.PCGRLOC = sim.IX.reserve(3 * nh);
    P.PCGFIRST = sim.IX.reserve(nh);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY PCG')", sim.X.next() - x0);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IX ARRAY ARE USED BY PCG')", sim.IX.next() - ix0);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN Z ARRAY ARE USED BY PCG')", sim.Z.next() - z0);
}

// Reads the second input item and echoes it. It must run after PCG2ALG, whose MXITER, ITER1 and
// PCGPREC it prints, and before the first solve, because it replaces unusable print intervals and
// damping values and clears the iteration count.
void PCG2RPG(GlobalState& sim, Pcg2& P) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::PCG];
    const int out_unit = sim.IUGLOB;
    const InputItem at{"PCG", 2, "PCG2RPG", IN, out_unit};
    float hclose = 0.0f, rclose = 0.0f;
    solver::read_second_item(sim, at, "(3F10.0,3I10,F10.0)", hclose, rclose, P.PCGRELAX, P.PCGPOLYB, P.PCGPRINT,
                             P.PCGMUTE, P.PCGDAMP);
    sim.HCLOSE = hclose;
    sim.RCLOSE = rclose;

    io.write(out_unit, "(1X///36X,'SOLUTION BY THE CONJUGATE-GRADIENT METHOD'/35X,43('-'))");
    io.write(out_unit, "(1X,19X,'MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =',I9)", sim.MXITER);
    io.write(out_unit, "(1X,23X,'MAXIMUM ITERATIONS PER CALL TO PCG =',I9)", P.ITER1);
    io.write(out_unit, "(1X,30X,'MATRIX PRECONDITIONING TYPE =',I9)", P.PCGPREC);
    if (P.PCGPREC == 2) io.write(out_unit, "(1X,53X,'THE MATRIX WILL BE SCALED')");
    io.write(out_unit,
             "(1X,7X,'RELAXATION FACTOR (ONLY USED WITH',' PRECOND. TYPE 1) =',E15.5/1X,"
             "'PARAMETER OF POLYNOMIAL PRECOND.',' = 2 (2) OR IS CALCULATED :',I9)",
             P.PCGRELAX, P.PCGPOLYB);
    io.write(out_unit, "(1X,24X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", sim.HCLOSE);
    io.write(out_unit, "(1X,20X,'RESIDUAL CHANGE CRITERION FOR CLOSURE =',E15.5)", sim.RCLOSE);
    // An interval below 1 has no meaning as a spacing, so it is replaced by 999, and the replaced
    // value is the one echoed.
    if (P.PCGPRINT < 1) P.PCGPRINT = 999;
    io.write(out_unit,
             "(1X,11X,'PCG HEAD AND RESIDUAL CHANGE PRINTOUT INTERVAL =',I9/1X,4X,"
             "'PRINTING FROM SOLVER IS LIMITED(1) OR SUPPRESSED (>1) =',I9)",
             P.PCGPRINT, P.PCGMUTE);
    // The negated test also catches a NaN, which a plain comparison with zero would let through. A
    // factor of 1 means no damping.
    if (!(P.PCGDAMP > 0.0f)) P.PCGDAMP = 1.0f;
    io.write(out_unit, "(1X,40X,'DAMPING PARAMETER =',E15.5)", P.PCGDAMP);
    P.PCGITOT = 0;
}

namespace {

// One row of the polynomial step. Which neighbour rows and layers exist is
// fixed for the row; the first and last column are done apart, so that the
// interior runs without tests on the grid's edges.
template <bool BACK, bool FRONT, bool ABOVE, bool BELOW>
void polynomial_row(const std::int32_t* ib, const float* res, const float* cr, const float* cc, const float* cv,
                    const double* w, double* out, double c, std::int64_t NC, std::int64_t NRC) {
    // Computes out = c * res + A w for one cell, where the diagonal of A is -1 and gives the
    // closing - w[j]. Neighbours with a negative IBOUND add nothing. A cell that is not active
    // receives 0, which keeps the vector zero there when it becomes the input of the next step.
    auto cell = [&](std::int64_t j, bool left, bool right) {
        double s = c * res[j];
        if constexpr (BACK) s += ib[j - NC] >= 0 ? cc[j - NC] * w[j - NC] : 0.0;
        if constexpr (FRONT) s += ib[j + NC] >= 0 ? cc[j] * w[j + NC] : 0.0;
        if (left) s += ib[j - 1] >= 0 ? cr[j - 1] * w[j - 1] : 0.0;
        if (right) s += ib[j + 1] >= 0 ? cr[j] * w[j + 1] : 0.0;
        if constexpr (ABOVE) s += ib[j - NRC] >= 0 ? cv[j - NRC] * w[j - NRC] : 0.0;
        if constexpr (BELOW) s += ib[j + NRC] >= 0 ? cv[j] * w[j + NRC] : 0.0;
        out[j] = ib[j] > 0 ? s - w[j] : 0.0;
    };
    // A single column has neither a left nor a right neighbour. Without this case the call for the
    // first column would read past the row, and the last-column call would treat the same cell
    // again.
    if (NC == 1) {
        cell(0, false, false);
        return;
    }
    cell(0, false, true);
    for (std::int64_t j = 1; j < NC - 1; ++j) cell(j, true, true);
    cell(NC - 1, true, false);
}

using PolynomialRow = void (*)(const std::int32_t*, const float*, const float*, const float*, const float*,
                               const double*, double*, double, std::int64_t, std::int64_t);

// The index is a sum of bits: 1 for back, 2 for front, 4 for above and 8 for below. The order of
// the entries must match the one in which SPCG2E builds the index.
constexpr PolynomialRow polynomial_rows[16] = {
    polynomial_row<false, false, false, false>, polynomial_row<true, false, false, false>,
    polynomial_row<false, true, false, false>,  polynomial_row<true, true, false, false>,
    polynomial_row<false, false, true, false>,  polynomial_row<true, false, true, false>,
    polynomial_row<false, true, true, false>,   polynomial_row<true, true, true, false>,
    polynomial_row<false, false, false, true>,  polynomial_row<true, false, false, true>,
    polynomial_row<false, true, false, true>,   polynomial_row<true, true, false, true>,
    polynomial_row<false, false, true, true>,   polynomial_row<true, false, true, true>,
    polynomial_row<false, true, true, true>,    polynomial_row<true, true, true, true>,
};

}  // namespace

// One step of the polynomial preconditioner, OUT = C * RES + A W, for the whole grid. W and OUT
// must be different arrays, since a cell written early is still read as a neighbour of later
// cells; PCG2AP therefore swaps its two work vectors from step to step.
void SPCG2E(const std::int32_t* IBOUND, const float* RES, const float* /*HEADCOEF*/, const float* CR, const float* CC,
            const float* CV, const double* W, double* OUT, float C, int /*ISCALE*/, int NUMCOL, int NUMROW, int NUMLAY,
            std::int64_t /*NUMCELL*/) {
    // The solve routine always scales, so the diagonal of the scaled matrix
    // is -1 and HEADCOEF does not enter.
    const std::int64_t NC = NUMCOL;
    const std::int64_t NRC = NC * NUMROW;
    for (int k = 0; k < NUMLAY; ++k) {
        for (int i = 0; i < NUMROW; ++i) {
            const std::int64_t b = (static_cast<std::int64_t>(k) * NUMROW + i) * NC;
            // A middle row of a one-layer grid gives 1 + 2 = 3. The first of several rows in the
            // top of several layers has only front and below, which gives 2 + 8 = 10.
            const int which = (i > 0 ? 1 : 0) | (i < NUMROW - 1 ? 2 : 0) | (k > 0 ? 4 : 0) | (k < NUMLAY - 1 ? 8 : 0);
            // Pointers of a neighbour row or layer are formed only where it exists.
            polynomial_rows[which](IBOUND + b, RES + b, CR + b, CC + b, (which & 12) != 0 ? CV + b : CV, W + b, OUT + b,
                                   C, NC, NRC);
        }
    }
}

// Gives the three coefficients for a bound B on the size of the eigenvalues of the scaled matrix.
// B = 2 gives C1 = 4.5, C2 = 6.75 and C3 = 3.75. The arithmetic stays in float, so changing it to
// double would alter the results.
PolynomialCoefficients polynomial_coefficients(float B) {
    // The powers of the bound are formed first, then scaled.
    const float B2 = B * B;
    const float B3 = B2 * B;
    return {2.25f * B, 1.6875f * B2, 0.46875f * B3};
}

namespace {

// Prints history entries first to last, numbered from 1, five to a pair of lines: flags with
// values, then locations. Entries 1 to 7 give the groups 1 to 5 and 6 to 7. Nothing is written
// when last is below first.
void write_history_groups(Units& io, int out_unit, int first, int last, const float* values, const std::int32_t* locs,
                          const std::int32_t* marks, const char* value_format, const char* loc_format) {
    std::vector<fmt::OutItem> items;
    for (int g = first; g <= last; g += 5) {
        const int end = std::min(last, g + 4);
        items.clear();
        for (int e = g; e <= end; ++e) {
            // Flag and value alternate because the value formats pair an I1 with a G12.4; changing
            // one side means changing the other.
            items.emplace_back(marks[e - 1]);
            items.emplace_back(values[e - 1]);
        }
        io.write(out_unit, fmt::compile(value_format), std::span<const fmt::OutItem>(items));
        items.clear();
        for (int e = g; e <= end; ++e)
            for (int q = 0; q < 3; ++q) items.emplace_back(locs[3 * (e - 1) + q]);
        io.write(out_unit, fmt::compile(loc_format), std::span<const fmt::OutItem>(items));
    }
}

}  // namespace

// Prints the head-change and residual tables from the stored history. Limitation 0 prints every
// entry up to PCGITOT, and other values only the last ITER1. PCGITOT must not exceed the number of
// entries stored, so the caller passes a clamped count.
void SPCG2P(Units& io, const float* PCGHMAX, const std::int32_t* PCGHLOC, const float* PCGRMAX,
            const std::int32_t* PCGRLOC, int ITER1, int PCGITOT, int /*MXITER*/, int out_unit, int PCGPREC, float B,
            const std::int32_t* PCGFIRST, int limitation, int NUMCOL, int NUMROW) {
    constexpr const char* values3 = "(5(2X,I1,G12.4))";
    // In a Fortran format the colon ends the output once the items run out, so a last group of
    // fewer than five leaves no empty brackets behind.
    constexpr const char* locs3 = "(1X,5(:,'  (',I3,',',I3,',',I3,')'))";
    if (PCGPREC == 2) io.write(out_unit, "(1X/1X,'B OF THE POLYNOMIAL PRECONDITIONING METHOD:',E13.4)", B);
    if (limitation == 0) {
        io.write(out_unit,
                 "(1X/1X,'MAXIMUM HEAD CHANGE FOR EACH ITERATION',' (1 INDICATES THE FIRST INNER ITERATION):'//1X,"
                 "5('   HEAD CHANGE ')/1X,5('  LAYER,ROW,COL')/1X,75('-'))");
        // A number of 1000 or more does not fit the three places of I3, so rows and columns get I5
        // here, and the value format is widened to keep the columns in line.
        if (NUMCOL >= 1000 || NUMROW >= 1000) {
            write_history_groups(io, out_unit, 1, PCGITOT, PCGHMAX, PCGHLOC, PCGFIRST, "(5(4X,I1,G12.4,2X))",
                                 "(1X,5(:,'  (',I3,',',I5,',',I5,')'))");
        } else {
            write_history_groups(io, out_unit, 1, PCGITOT, PCGHMAX, PCGHLOC, PCGFIRST, values3, locs3);
        }
        io.write(out_unit,
                 "(1X/1X,'MAXIMUM RESIDUAL FOR EACH ITERATION',' (1 INDICATES THE FIRST INNER ITERATION):'//1X,"
                 "5('   RESIDUAL    ')/1X,5('  LAYER,ROW,COL')/1X,75('-'))");
        write_history_groups(io, out_unit, 1, PCGITOT, PCGRMAX, PCGRLOC, PCGFIRST, values3, locs3);
    } else {
        // With 40 entries and ITER1 of 30 the tables start at entry 11; with 20 entries the
        // difference is negative and they start at 1.
        const int first = std::max(1, PCGITOT - ITER1 + 1);
        io.write(out_unit,
                 "(1X/1X,'MAXIMUM HEAD CHANGE FOR LAST ITER1 ITERATIONS'/1X,"
                 "'(1 INDICATES THE FIRST INNER ITERATION):'//1X,5('   HEAD CHANGE ')/1X,"
                 "5('  LAYER,ROW,COL')/1X,75('-'))");
        write_history_groups(io, out_unit, first, PCGITOT, PCGHMAX, PCGHLOC, PCGFIRST, values3, locs3);
        io.write(out_unit,
                 "(1X/1X,'MAXIMUM RESIDUAL FOR LAST ITER1 ITERATIONS'/1X,"
                 "'(1 INDICATES THE FIRST INNER ITERATION):'//1X,5('   RESIDUAL    ')/1X,"
                 "5('  LAYER,ROW,COL')/1X,75('-'))");
        write_history_groups(io, out_unit, first, PCGITOT, PCGRMAX, PCGRLOC, PCGFIRST, values3, locs3);
    }
    io.write(out_unit, "(1X/1X)");
}

namespace {

// Everything one solve call works on.
struct PcgCall {
    int NC, NR, NL;
    std::int64_t NRC, N;
    std::int32_t* IB;
    float *CR, *CC, *CV, *HC, *RIGHTSIDE, *R;
    double* H;
    double *PCGPROD, *PCGPRES, *PCGDIR, *PCGHSTART;
    float *PCGDIAG, *PCGHCSAVE;
    // The iteration history of the time step.
    float *PCGHMAX, *PCGRMAX;
    std::int32_t *PCGHLOC, *PCGRLOC, *PCGFIRST;

    RowFrame row(int k, int i) const {
        const bool back = i > 0;
        const bool front = i < NR - 1;
        const bool above = k > 0;
        const bool below = k < NL - 1;
        return {(static_cast<std::int64_t>(k) * NR + i) * NC, back, front, above, below};
    }
    // Pivot of the scaling: the square root of the negated full diagonal.
    float scale_of(std::int64_t n) const { return std::sqrt(-HC[n]); }
};

// The call's views of the grid, the equations, the heads it solves for and
// the solver's work space.
PcgCall bind_call(GlobalState& sim, const Pcg2& P, double* heads) {
    PcgCall c{};
    c.NC = sim.NUMCOL;
    c.NR = sim.NUMROW;
    c.NL = sim.NUMLAY;
    c.NRC = static_cast<std::int64_t>(c.NC) * c.NR;
    c.N = c.NRC * c.NL;
    c.IB = sim.IBOUND();
    c.CR = sim.CR();
    c.CC = sim.CC();
    c.CV = sim.CV();
    c.HC = sim.HEADCOEF();
    c.RIGHTSIDE = sim.RIGHTSIDE();
    c.R = sim.BUFF();
    c.H = heads;
    c.PCGPROD = sim.Z.ptr(P.PCGPROD);
    c.PCGPRES = sim.Z.ptr(P.PCGPRES);
    c.PCGDIR = sim.Z.ptr(P.PCGDIR);
    c.PCGHSTART = sim.Z.ptr(P.PCGHSTART);
    c.PCGDIAG = sim.X.ptr(P.PCGDIAG);
    c.PCGHCSAVE = sim.X.ptr(P.PCGHCSAVE);
    c.PCGHMAX = sim.X.ptr(P.PCGHMAX);
    c.PCGRMAX = sim.X.ptr(P.PCGRMAX);
    c.PCGHLOC = sim.IX.ptr(P.PCGHLOC);
    c.PCGRLOC = sim.IX.ptr(P.PCGRLOC);
    c.PCGFIRST = sim.IX.ptr(P.PCGFIRST);
    return c;
}

// Forms the incomplete-Cholesky pivots and the forward pass of the first
// inner iteration, with the diagonal increment raised after every pivot of
// the wrong sign. PCGPROD receives y = v/D. Returns false when the increment
// passes 0.5.
bool mic_factor_forward(PcgCall& c, float relax, float& sign_reference) {
    // The increment runs 0, 0.001, 0.0025, 0.00475 and so on, each 1.5 times the last plus 0.001.
    // The thirteenth is about 0.39 and the fourteenth about 0.58, so the fourteenth bad pivot ends
    // the attempt and the loop cannot run on forever.
    double delta = 0.0;
    for (;;) {
        bool restart = false;
        for (int k = 0; k < c.NL && !restart; ++k) {
            for (int i = 0; i < c.NR && !restart; ++i) {
                const RowFrame f = c.row(k, i);
                for (int j = 0; j < c.NC; ++j) {
                    const std::int64_t n = f.base + j;
                    if (c.IB[n] <= 0) continue;
                    // Full diagonal from the conductances of this call.
                    double csum = 0.0;
                    if (f.back) csum += c.CC[n - c.NC];
                    if (f.front) csum += c.CC[n];
                    if (j > 0) csum += c.CR[n - 1];
                    if (j < c.NC - 1) csum += c.CR[n];
                    if (f.above) csum += c.CV[n - c.NRC];
                    if (f.below) csum += c.CV[n];
                    // The matrix has positive conductances off the diagonal and the head
                    // coefficient less their sum on it. A coefficient of -1 with conductances 2
                    // and 3 gives -6, so pivots are normally negative.
                    const double a = c.HC[n] - csum;
                    double t = c.R[n];
                    double square_sum = 0.0, relax_sum = 0.0;
                    // A lower neighbour m with a pivot, coupled to this cell
                    // by conductance cm and to its other upper neighbours by
                    // the conductances summed in other.
                    auto lower_neighbour = [&](std::int64_t m, double cm, double other) {
                        const double g = cm / c.PCGDIAG[m];
                        t -= cm * c.PCGPROD[m];
                        square_sum += cm * cm / c.PCGDIAG[m];
                        // The product of two conductances of m stands for a link between this cell
                        // and another neighbour of m that the factor drops. It is collected here
                        // and moved to the diagonal, weighted by the relaxation factor; a factor
                        // of 0 leaves plain incomplete Cholesky.
                        relax_sum += g * other;
                    };
                    // Cells that are not active are skipped above and keep a zero pivot, so this
                    // test both drops them and prevents a division by zero.
                    if (j > 0 && c.PCGDIAG[n - 1] != 0.0f) {
                        const std::int64_t m = n - 1;
                        // CC[m] is read without asking whether a next row exists, because PCG2AP
                        // has set CC to zero along the last row, and likewise CR along the last
                        // column. CV has no such zeroing in the last layer, hence the test on
                        // below.
                        lower_neighbour(m, c.CR[m], static_cast<double>(c.CC[m]) + (f.below ? c.CV[m] : 0.0f));
                    }
                    if (f.back && c.PCGDIAG[n - c.NC] != 0.0f) {
                        const std::int64_t m = n - c.NC;
                        lower_neighbour(m, c.CC[m], static_cast<double>(c.CR[m]) + (f.below ? c.CV[m] : 0.0f));
                    }
                    if (f.above && c.PCGDIAG[n - c.NRC] != 0.0f) {
                        const std::int64_t m = n - c.NRC;
                        lower_neighbour(m, c.CV[m], static_cast<double>(c.CR[m]) + c.CC[m]);
                    }
                    const float D = static_cast<float>((1.0 + delta) * a - square_sum - relax * relax_sum);
                    // The first nonzero pivot sets the sign that all later ones must share. The
                    // reference belongs to the caller and survives a restart.
                    if (sign_reference == 0.0f && D != 0.0f) sign_reference = D;
                    // A zero pivot fails too. Two cells joined by conductance 2 with zero head
                    // coefficients give -2 and then -2 + 4/2 = 0. With the increment at 0.001 they
                    // give -2.002 and about -0.004, and the pass succeeds.
                    if (static_cast<double>(sign_reference) * D <= 0.0) {
                        delta = 1.5 * delta + 0.001;
                        if (delta > 0.5) return false;
                        restart = true;
                        break;
                    }
                    c.PCGDIAG[n] = D;
                    c.PCGPROD[n] = t / D;
                }
            }
        }
        if (!restart) return true;
        // A new pass from the first cell recomputes every pivot: the pivots
        // of cells not yet reached must not serve as lower neighbours.
        std::fill(c.PCGDIAG, c.PCGDIAG + c.N, 0.0f);
    }
}

// The loops over the cells of an inner iteration are functions of their own:
// the row functions of the two sweeps, reached through a table, and the
// product, the direction and the update, which are never inlined
// ([[gnu::noinline]]). Each loop is then compiled alone, and its code does
// not change as the routine that calls it grows.

// One row of the forward pass, y = (r - the lower neighbours' terms) / D,
// with the row's conductances to the next column (cr), pivots (d), IBOUND
// (ib), residual (r) and y, and the conductances and y of the row behind
// (ccb, yb) and of the layer above (cva, ya). Whether those exist is fixed
// for the row, so that the column loop runs without testing it.
template <bool BACK, bool ABOVE>
void forward_row(const float* cr, const float* d, const std::int32_t* ib, const float* r, double* y, const float* ccb,
                 const double* yb, const float* cva, const double* ya, int NC) {
    // Lower neighbours that are not active hold y = 0, so their
    // terms vanish as the dropping rule asks.
    // The previous column's term is subtracted last: it is the only
    // one on the recurrence from cell to cell.
    double left = 0.0;  // y of the previous column
    for (int j = 0; j < NC; ++j) {
        double t = r[j];
        if constexpr (BACK) t -= ccb[j] * yb[j];
        if constexpr (ABOVE) t -= cva[j] * ya[j];
        if (j > 0) t -= cr[j - 1] * left;
        if (ib[j] > 0) {
            // The reciprocal of the pivot does not depend on the
            // previous cell, so the division leaves the recurrence.
            left = t * (1.0 / d[j]);
            y[j] = left;
        } else {
            left = y[j];
        }
    }
}

// One row of the backward pass from the last column, z = y - (the upper
// neighbours' terms) / D, with the conductances and z of the row in front
// (ccf, zf) and of the layer below (cvb, zb), whose existence is fixed for
// the row.
template <bool FRONT, bool BELOW>
void backward_row(const float* cr, const float* d, const std::int32_t* ib, const double* y, double* z, const float* ccf,
                  const double* zf, const float* cvb, const double* zb, int NC) {
    double right = 0.0;  // z of the next column
    for (int j = NC - 1; j >= 0; --j) {
        if (ib[j] <= 0) {
            right = z[j];
            continue;
        }
        // The next column's term, on the recurrence, is added last.
        double s = 0.0;
        if constexpr (FRONT) s += ccf[j] * zf[j];
        if constexpr (BELOW) s += cvb[j] * zb[j];
        if (j < NC - 1) s += cr[j] * right;
        right = y[j] - s * (1.0 / d[j]);
        z[j] = right;
    }
}

// The rows by their neighbours: 1 a row behind (forward) or in front
// (backward), 2 a layer above (forward) or below (backward).
using ForwardRow = void (*)(const float*, const float*, const std::int32_t*, const float*, double*, const float*,
                            const double*, const float*, const double*, int);
using BackwardRow = void (*)(const float*, const float*, const std::int32_t*, const double*, double*, const float*,
                             const double*, const float*, const double*, int);
constexpr ForwardRow forward_rows[4] = {forward_row<false, false>, forward_row<true, false>, forward_row<false, true>,
                                        forward_row<true, true>};
constexpr BackwardRow backward_rows[4] = {backward_row<false, false>, backward_row<true, false>,
                                          backward_row<false, true>, backward_row<true, true>};

// Forward pass with the pivots of the first inner iteration: y into PCGPROD.
void mic_forward(const PcgCall& c) {
    for (int k = 0; k < c.NL; ++k) {
        for (int i = 0; i < c.NR; ++i) {
            const RowFrame f = c.row(k, i);
            double* y = c.PCGPROD + f.base;
            // Pointers of a neighbour row or layer are formed only where it exists.
            forward_rows[(f.back ? 1 : 0) | (f.above ? 2 : 0)](
                c.CR + f.base, c.PCGDIAG + f.base, c.IB + f.base, c.R + f.base, y,
                f.back ? c.CC + f.base - c.NC : nullptr, f.back ? y - c.NC : nullptr,
                f.above ? c.CV + f.base - c.NRC : nullptr, f.above ? y - c.NRC : nullptr, c.NC);
        }
    }
}

// Backward pass: z into PCGPRES.
void mic_backward(const PcgCall& c) {
    for (int k = c.NL - 1; k >= 0; --k) {
        for (int i = c.NR - 1; i >= 0; --i) {
            const RowFrame f = c.row(k, i);
            double* z = c.PCGPRES + f.base;
            backward_rows[(f.front ? 1 : 0) | (f.below ? 2 : 0)](
                c.CR + f.base, c.PCGDIAG + f.base, c.IB + f.base, c.PCGPROD + f.base, z,
                f.front ? c.CC + f.base : nullptr, f.front ? z + c.NC : nullptr, f.below ? c.CV + f.base : nullptr,
                f.below ? z + c.NRC : nullptr, c.NC);
        }
    }
}

// q = A p into PCGPROD (0 for cells that are not active); returns p'q.
[[gnu::noinline]] double matrix_product(const PcgCall& c, bool scaled) {
    double pi = 0.0;
    for (int k = 0; k < c.NL; ++k) {
        for (int i = 0; i < c.NR; ++i) {
            const RowFrame f = c.row(k, i);
            const std::int64_t b = f.base;
            const double* p = c.PCGDIR + b;
            double* q = c.PCGPROD + b;
            const float* cr = c.CR + b;
            const float* hc = c.HC + b;
            const std::int32_t* ib = c.IB + b;
            const float* ccb = f.back ? c.CC + b - c.NC : nullptr;
            const float* ccf = f.front ? c.CC + b : nullptr;
            const float* cva = f.above ? c.CV + b - c.NRC : nullptr;
            const float* cvb = f.below ? c.CV + b : nullptr;
            const double* pb = f.back ? p - c.NC : nullptr;
            const double* pf = f.front ? p + c.NC : nullptr;
            const double* pa = f.above ? p - c.NRC : nullptr;
            const double* pl = f.below ? p + c.NRC : nullptr;
            for (int j = 0; j < c.NC; ++j) {
                if (ib[j] <= 0) {
                    q[j] = 0.0;
                    continue;
                }
                const double pn = p[j];
                double v;
                if (scaled) {
                    double s = 0.0;
                    if (ccb) s += ccb[j] * pb[j];
                    if (ccf) s += ccf[j] * pf[j];
                    if (j > 0) s += cr[j - 1] * p[j - 1];
                    if (j < c.NC - 1) s += cr[j] * p[j + 1];
                    if (cva) s += cva[j] * pa[j];
                    if (cvb) s += cvb[j] * pl[j];
                    v = s - pn;
                } else {
                    double s = 0.0;
                    if (ccb) s += ccb[j] * (pb[j] - pn);
                    if (ccf) s += ccf[j] * (pf[j] - pn);
                    if (j > 0) s += cr[j - 1] * (p[j - 1] - pn);
                    if (j < c.NC - 1) s += cr[j] * (p[j + 1] - pn);
                    if (cva) s += cva[j] * (pa[j] - pn);
                    if (cvb) s += cvb[j] * (pl[j] - pn);
                    v = s + hc[j] * pn;
                }
                q[j] = v;
                pi += v * pn;
            }
        }
    }
    return pi;
}

void set_location(std::int32_t* loc, std::int64_t n, int NC, int NR) {
    // A negative index means that no cell had a nonzero value; it is stored as location 0, 0, 0.
    if (n < 0) {
        loc[0] = loc[1] = loc[2] = 0;
        return;
    }
    const solver::CellLocation c = solver::locate(n, NC, NR);
    loc[0] = c.layer;
    loc[1] = c.row;
    loc[2] = c.column;
}

// Preparation: the relaxation factor of the polynomial preconditioner,
// HEADCOEF saved while the equations are scaled, the vectors and pivots
// cleared, the heads at the call's start kept for the damping, and the bound
// cleared.
void prepare_call(PcgCall& c, Pcg2& P, int MXITER, bool scale) {
    const std::int64_t N = c.N;
    if (P.PCGPREC != 1) P.PCGRELAX = 1.0f;
    if (scale) std::copy(c.HC, c.HC + N, c.PCGHCSAVE);
    std::fill(c.PCGPROD, c.PCGPROD + N, 0.0);
    std::fill(c.PCGPRES, c.PCGPRES + N, 0.0);
    std::fill(c.PCGDIR, c.PCGDIR + N, 0.0);
    if (MXITER > 1) std::copy(c.H, c.H + N, c.PCGHSTART);
    if (P.PCGPREC == 1) std::fill(c.PCGDIAG, c.PCGDIAG + N, 0.0f);
    P.B = 0.0f;
}

// Cuts inactive cells out of the equations and forms the residual in BUFF;
// when scaling, HEADCOEF of each cell becomes its full diagonal. A cell
// without conductances and head coefficient is cut out (IBOUND 0), unless it
// is a soil cell: that one is left out of this call only. Returns false,
// with HEADCOEF restored and the failure written, when a full diagonal to be
// scaled is not negative.
bool cut_inactive_cells(GlobalState& sim, PcgCall& c, solver::EmptySoilEquations& empty, bool scale) {
    Units& io = sim.io;
    const std::int64_t N = c.N, NC = c.NC, NRC = c.NRC;
    for (int k = 0; k < c.NL; ++k) {
        for (int i = 0; i < c.NR; ++i) {
            const RowFrame f = c.row(k, i);
            for (int j = 0; j < c.NC; ++j) {
                const std::int64_t n = f.base + j;
                if (c.IB[n] == 0) {
                    c.CR[n] = 0.0f;
                    c.CC[n] = 0.0f;
                    if (f.below) c.CV[n] = 0.0f;
                    if (n > 0) c.CR[n - 1] = 0.0f;
                    if (n >= NC) c.CC[n - NC] = 0.0f;
                    if (n >= NRC) c.CV[n - NRC] = 0.0f;
                    c.HC[n] = 0.0f;
                    c.RIGHTSIDE[n] = 0.0f;
                    c.R[n] = 0.0f;
                    continue;
                }
                const float cb = f.back ? c.CC[n - NC] : 0.0f;
                const float cf = f.front ? c.CC[n] : 0.0f;
                const float cl = j > 0 ? c.CR[n - 1] : 0.0f;
                const float cr = j < c.NC - 1 ? c.CR[n] : 0.0f;
                const float ca = f.above ? c.CV[n - NRC] : 0.0f;
                const float cz = f.below ? c.CV[n] : 0.0f;
                if (!f.front) c.CC[n] = 0.0f;
                if (j == c.NC - 1) c.CR[n] = 0.0f;
                const double csum = static_cast<double>(cb) + cf + cl + cr + ca + cz;
                // A cell without conductances is cut out only when its head
                // coefficient is zero too: then its row of the matrix is
                // zero. A cell with storage or a head-dependent term still
                // has an equation of its own, and it is solved. A soil cell
                // is never cut out: it is left out of this call only, and
                // only such a row asks whether the cell is one.
                if (csum == 0.0 && c.HC[n] == 0.0f) {
                    if (empty.soil_cell(n)) {
                        empty.leave_out(n);
                        c.R[n] = 0.0f;
                        continue;
                    }
                    const solver::CellLocation at = solver::locate(n, c.NC, c.NR);
                    io.write(sim.IULIST,
                             "(1X,'NODE (LAYER,ROW,COL)',3I4,' MADE INACTIVE BY PCG BECAUSE ALL CONDUCTANCES TO NODE "
                             "AND ITS HEAD COEFFICIENT ARE 0')",
                             at.layer, at.row, at.column);
                    c.IB[n] = 0;
                    c.HC[n] = 0.0f;
                    c.RIGHTSIDE[n] = 0.0f;
                    c.R[n] = 0.0f;
                    continue;
                }
                if (c.IB[n] > 0) {
                    const double hn = c.H[n];
                    double flow = 0.0;
                    if (f.back) flow += cb * (c.H[n - NC] - hn);
                    if (f.front) flow += cf * (c.H[n + NC] - hn);
                    if (j > 0) flow += cl * (c.H[n - 1] - hn);
                    if (j < c.NC - 1) flow += cr * (c.H[n + 1] - hn);
                    if (f.above) flow += ca * (c.H[n - NRC] - hn);
                    if (f.below) flow += cz * (c.H[n + NRC] - hn);
                    c.R[n] = static_cast<float>(c.RIGHTSIDE[n] - flow - c.HC[n] * hn);
                } else {
                    c.R[n] = 0.0f;
                }
                if (scale) {
                    const double a = c.HC[n] - csum;
                    // The scaling takes the square root of the negated full
                    // diagonal: a diagonal that is not negative has none.
                    if (!(a < 0.0)) {
                        std::copy(c.PCGHCSAVE, c.PCGHCSAVE + N, c.HC);
                        solver::write_failure(sim, SEVERELY_NON_DIAGONALLY_DOMINANT);
                        sim.CONVFLG = 0;
                        return false;
                    }
                    c.HC[n] = static_cast<float>(a);
                }
            }
        }
    }
    return true;
}

// Scaling to a unit diagonal: the conductances, heads and residual of
// every cell that is not inactive.
void scale_equations(PcgCall& c) {
    const std::int64_t N = c.N, NC = c.NC, NRC = c.NRC;
    for (std::int64_t n = 0; n < N; ++n) {
        if (c.IB[n] == 0) continue;
        const float dn = c.scale_of(n);
        if (n < N - NC && c.CC[n] > 0.0f) c.CC[n] = c.CC[n] / (c.scale_of(n + NC) * dn);
        if (c.CR[n] > 0.0f) c.CR[n] = c.CR[n] / (c.scale_of(n + 1) * dn);
        if (n < N - NRC && c.CV[n] > 0.0f) c.CV[n] = c.CV[n] / (c.scale_of(n + NRC) * dn);
        c.H[n] = dn * c.H[n];
        c.R[n] = c.R[n] / dn;
    }
}

// The bound B of the polynomial preconditioner: 2 with PCGPOLYB 2, else
// the largest absolute row sum of the scaled matrix over the active cells.
float polynomial_bound(const PcgCall& c, int PCGPOLYB) {
    if (PCGPOLYB == 2) return 2.0f;
    const std::int64_t NC = c.NC, NRC = c.NRC;
    float B = 0.0f;
    for (int k = 0; k < c.NL; ++k) {
        for (int i = 0; i < c.NR; ++i) {
            const RowFrame f = c.row(k, i);
            for (int j = 0; j < c.NC; ++j) {
                const std::int64_t n = f.base + j;
                if (c.IB[n] <= 0) continue;
                float s = 0.0f;
                if (f.back) s += std::fabs(c.CC[n - NC]);
                if (f.front) s += std::fabs(c.CC[n]);
                if (j > 0) s += std::fabs(c.CR[n - 1]);
                if (j < c.NC - 1) s += std::fabs(c.CR[n]);
                if (f.above) s += std::fabs(c.CV[n - NRC]);
                if (f.below) s += std::fabs(c.CV[n]);
                s += 1.0f;
                if (s > B) B = s;
            }
        }
    }
    return B;
}

// The polynomial preconditioner: z = (A_s^3 + C1 A_s^2 + C2 A_s + C3) r into PCGPRES, in
// three steps from w = r in PCGPROD.
void polynomial_preconditioning(const PcgCall& c, const PolynomialCoefficients& pc) {
    const std::int64_t N = c.N;
    for (std::int64_t n = 0; n < N; ++n) c.PCGPROD[n] = c.R[n];
    SPCG2E(c.IB, c.R, c.HC, c.CR, c.CC, c.CV, c.PCGPROD, c.PCGPRES, pc.C1, 1, c.NC, c.NR, c.NL, N);
    SPCG2E(c.IB, c.R, c.HC, c.CR, c.CC, c.CV, c.PCGPRES, c.PCGPROD, pc.C2, 1, c.NC, c.NR, c.NL, N);
    SPCG2E(c.IB, c.R, c.HC, c.CR, c.CC, c.CV, c.PCGPROD, c.PCGPRES, pc.C3, 1, c.NC, c.NR, c.NL, N);
}

// The inner product r'z over the active cells, returned, and the search
// direction: z in inner iteration 1, beta p + z after it.
[[gnu::noinline]] double search_direction(const PcgCall& c, int k, double rho_old) {
    const std::int64_t N = c.N;
    const std::int32_t* IB = c.IB;
    const float* R = c.R;
    const double* PCGPRES = c.PCGPRES;
    double* PCGDIR = c.PCGDIR;
    double rho = 0.0;
    for (std::int64_t n = 0; n < N; ++n)
        if (IB[n] > 0) rho += R[n] * PCGPRES[n];
    if (k == 1) {
        std::copy(PCGPRES, PCGPRES + N, PCGDIR);
    } else {
        // A zero previous product (a residual that vanished) restarts
        // the direction instead of dividing by zero.
        const double beta = rho_old != 0.0 ? rho / rho_old : 0.0;
        for (std::int64_t n = 0; n < N; ++n) PCGDIR[n] = beta * PCGDIR[n] + PCGPRES[n];
    }
    return rho;
}

// Whether an active cell holds a residual.
bool residual_left(const PcgCall& c) {
    for (std::int64_t n = 0; n < c.N; ++n)
        if (c.IB[n] > 0 && c.R[n] != 0.0f) return true;
    return false;
}

// The largest head change and residual of an inner iteration, signed, and
// the cells where they are (-1: none).
struct LargestChanges {
    float hmax = 0.0f, rmax = 0.0f;
    std::int64_t nh = -1, nr = -1;
};

// Heads and residual of the active cells updated by the step alpha along
// the direction, with the largest changes; bad is the first cell whose
// change or residual is not a finite number, -1 when there is none. The
// largest changes are kept in locals while the residual is written, since
// a store to BUFF could otherwise be taken to change them.
[[gnu::noinline]] LargestChanges update_heads_and_residual(const PcgCall& c, double alpha, std::int64_t& bad) {
    const std::int64_t N = c.N;
    const std::int32_t* IB = c.IB;
    const double* PCGDIR = c.PCGDIR;
    const double* PCGPROD = c.PCGPROD;
    double* H = c.H;
    float* R = c.R;
    float hmax = 0.0f, rmax = 0.0f;
    std::int64_t nh = -1, nr = -1, first_bad = -1;
    for (std::int64_t n = 0; n < N; ++n) {
        if (IB[n] <= 0) continue;
        const double d = alpha * PCGDIR[n];
        const double ad = std::fabs(d);
        if (!(ad <= std::fabs(static_cast<double>(hmax)))) {
            if (!std::isfinite(d)) {
                if (first_bad < 0) first_bad = n;
            } else {
                hmax = solver::history_value(d);
                nh = n;
            }
        }
        H[n] += d;
        const float r = static_cast<float>(R[n] - alpha * PCGPROD[n]);
        R[n] = r;
        if (!(std::fabs(r) <= std::fabs(rmax))) {
            if (!std::isfinite(r)) {
                if (first_bad < 0) first_bad = n;
            } else {
                rmax = r;
                nr = n;
            }
        }
    }
    bad = first_bad;
    return {hmax, rmax, nh, nr};
}

// History entry PCGITOT of inner iteration k, while the history has
// room for it.
void record_history(const PcgCall& c, const Pcg2& P, int k, const LargestChanges& m) {
    if (P.PCGITOT < 1 || P.PCGITOT > P.history_length) return;
    const std::int64_t e = P.PCGITOT - 1;
    c.PCGHMAX[e] = m.hmax;
    c.PCGRMAX[e] = m.rmax;
    set_location(c.PCGHLOC + 3 * e, m.nh, c.NC, c.NR);
    set_location(c.PCGRLOC + 3 * e, m.nr, c.NC, c.NR);
    c.PCGFIRST[e] = k == 1 ? 1 : 0;
}

// The inner iterations of the call, until both closure criteria hold or
// ITER1 is reached; sets CONVFLG. Returns false after a failure (written,
// with IFAIL set): the call then ends at once.
bool inner_iterations(GlobalState& sim, Pcg2& P, PcgCall& c, bool scale, const PolynomialCoefficients& pc,
                      float head_criterion, float residual_criterion) {
    const int MXITER = sim.MXITER;
    if (sim.ITERNUM == 1) P.PCGITOT = 0;
    sim.CONVFLG = 0;
    float sign_reference = 0.0f;
    bool inner_closed = false;
    int k = 0;
    double rho = 0.0;
    for (;;) {
        ++k;
        ++P.PCGITOT;

        // Preconditioning: z = M^-1 r into PCGPRES.
        if (scale) {
            polynomial_preconditioning(c, pc);
        } else {
            if (k == 1) {
                if (!mic_factor_forward(c, P.PCGRELAX, sign_reference)) {
                    solver::write_failure(sim, SEVERELY_NON_DIAGONALLY_DOMINANT);
                    sim.CONVFLG = 0;
                    return false;
                }
            } else {
                mic_forward(c);
            }
            mic_backward(c);
        }

        rho = search_direction(c, k, rho);

        // Product and step length.
        const double pi = matrix_product(c, scale);
        double alpha = 1.0;
        if (pi == 0.0) {
            // Zero curvature fails only where a residual is left to remove;
            // heads that already satisfy every equation are a solution.
            if (MXITER == 1 && residual_left(c)) {
                solver::write_failure(sim, CG_FAILED);
                sim.CONVFLG = 0;
                return false;
            }
        } else {
            alpha = rho / pi;
        }

        std::int64_t bad = -1;
        LargestChanges m = update_heads_and_residual(c, alpha, bad);
        if (bad >= 0) {
            solver::report_nonfinite(sim, "PCG2AP", bad);
            return false;
        }
        // The largest changes in unscaled heads and residuals, damped. Each
        // step is formed in double precision and rounded once, which gives
        // the single-precision result; a change that unscaling takes beyond
        // single precision is recorded as history_value records it, so that
        // the history never holds a value that is not a finite number.
        if (scale) {
            if (m.nh >= 0) m.hmax = solver::history_value(static_cast<double>(m.hmax) / c.scale_of(m.nh));
            if (m.nr >= 0) m.rmax = solver::history_value(static_cast<double>(m.rmax) * c.scale_of(m.nr));
        }
        m.hmax = solver::history_value(static_cast<double>(m.hmax) * P.PCGDAMP);
        m.rmax = solver::history_value(static_cast<double>(m.rmax) * P.PCGDAMP);

        // Closure: the call converges when both criteria hold in its first
        // inner iteration, or in any of them when it is the only call.
        if (std::fabs(m.hmax) <= head_criterion && std::fabs(m.rmax) <= residual_criterion) {
            inner_closed = true;
            if (MXITER == 1 || k == 1) sim.CONVFLG = 1;
        }

        record_history(c, P, k, m);
        if (inner_closed || k >= P.ITER1) return true;
    }
}

// The scaling undone on the conductances and heads.
void unscale_equations(PcgCall& c) {
    const std::int64_t N = c.N, NC = c.NC, NRC = c.NRC;
    for (std::int64_t n = 0; n < N; ++n) {
        if (c.IB[n] == 0) continue;
        const float dn = c.scale_of(n);
        if (n < N - NC && c.CC[n] > 0.0f) c.CC[n] = c.CC[n] * (c.scale_of(n + NC) * dn);
        if (n < N - 1 && c.CR[n] > 0.0f) c.CR[n] = c.CR[n] * (c.scale_of(n + 1) * dn);
        if (n < N - NRC && c.CV[n] > 0.0f) c.CV[n] = c.CV[n] * (c.scale_of(n + NRC) * dn);
        c.H[n] = c.H[n] / dn;
    }
}

// The heads of the active cells damped towards those of the call's start.
void damp_heads(const PcgCall& c, float PCGDAMP) {
    const double damp = PCGDAMP;
    for (std::int64_t n = 0; n < c.N; ++n)
        if (c.IB[n] > 0) c.H[n] = damp * c.H[n] + (1.0 - damp) * c.PCGHSTART[n];
}

// The report of the time step's solution on the listing file, by the
// print limitation; the history starts anew after it.
void report_solution(GlobalState& sim, Pcg2& P, const PcgCall& c, int limitation) {
    Units& io = sim.io;
    const int shown = static_cast<int>(std::min<std::int64_t>(P.PCGITOT, P.history_length));
    if (limitation < 2) {
        if (sim.STEPNUM == 1) io.write(sim.IULIST, "(1X/1X)");
        io.write(sim.IULIST,
                 "(I6,' CALLS TO PCG ROUTINE FOR TIME STEP',I4,' IN STRESS PERIOD ',I4/I6,' TOTAL ITERATIONS')",
                 sim.ITERNUM, sim.STEPNUM, sim.PERNUM, P.PCGITOT);
        if (limitation <= 0 && solver::table_due(sim, P.PCGPRINT))
            SPCG2P(io, c.PCGHMAX, c.PCGHLOC, c.PCGRMAX, c.PCGRLOC, P.ITER1, shown, sim.MXITER, sim.IULIST, P.PCGPREC,
                   P.B, c.PCGFIRST, limitation, c.NC, c.NR);
    } else if (limitation == 3 && sim.CONVFLG == 0) {
        SPCG2P(io, c.PCGHMAX, c.PCGHLOC, c.PCGRMAX, c.PCGRLOC, P.ITER1, shown, sim.MXITER, sim.IULIST, P.PCGPREC, P.B,
               c.PCGFIRST, 0, c.NC, c.NR);
    }
    P.PCGITOT = 0;
}

}  // namespace

void PCG2AP(GlobalState& sim, Pcg2& P, double* heads, float head_criterion, float residual_criterion, SolvePass pass) {
    PcgCall c = bind_call(sim, P, heads);
    const int limitation = pass == SolvePass::Flow ? P.PCGMUTE : SENSITIVITY_PRINT_MODE;
    const bool scale = P.PCGPREC == 2;
    prepare_call(c, P, sim.MXITER, scale);

    // Soil cells whose equations are empty are left out of this call only:
    // they are active again when it ends, however it ends.
    solver::EmptySoilEquations empty(sim);
    struct RestoreAtEnd {
        solver::EmptySoilEquations& e;
        ~RestoreAtEnd() { e.restore(); }
    } restore_at_end{empty};

    if (!cut_inactive_cells(sim, c, empty, scale)) return;
    PolynomialCoefficients coefficients{0.0f, 0.0f, 0.0f};
    if (scale) {
        scale_equations(c);
        P.B = polynomial_bound(c, P.PCGPOLYB);
        coefficients = polynomial_coefficients(P.B);
    }
    if (!inner_iterations(sim, P, c, scale, coefficients, head_criterion, residual_criterion)) return;
    empty.report("PCG2AP");

    // Finish: undo the scaling, damp, report, restore HEADCOEF.
    if (scale) unscale_equations(c);
    if (sim.MXITER > 1) damp_heads(c, P.PCGDAMP);
    if (sim.CONVFLG == 1 || sim.ITERNUM == sim.MXITER) report_solution(sim, P, c, limitation);
    if (scale) std::copy(c.PCGHCSAVE, c.PCGHCSAVE + c.N, c.HC);
}

}  // namespace vld
