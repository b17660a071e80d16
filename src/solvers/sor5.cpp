/*
 * Computes improved heads for a flow or sensitivity solve, one row-slice at a time. SOR5ALG has to
 * come first: it sets the iteration limit and stores in Sor5 the work-space locations that SOR5AP
 * later turns into pointers. SOR5RPG then supplies the acceleration and closure settings. Within a
 * sweep, SOR5AP builds a band matrix and residual vector for a row, SSOR5B overwrites that vector
 * with head changes, and the heads are updated before the next row is built, so each row sees the
 * new heads of the row before it.
 */
#include "solvers/sor5.hpp"

#include <algorithm>
#include <string>

#include "global/global_state.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "solvers/solver_support.hpp"

namespace vld {

using solver::InputItem;

void SOR5ALG(GlobalState& sim, Sor5& S) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::SOR];
    const int out_unit = sim.IUGLOB;
    sim.TYPEREW[slot::SOR] = 0;
    io.write(out_unit,
             "(1X/1X,'SOR5 -- SLICE-SUCCESSIVE OVERRELAXATION SOLUTION PACKAGE'/20X,"
             "'VERSION 5, 9/1/93 INPUT READ FROM UNIT ',I4)",
             IN);
    const InputItem at{"SOR", 1, "SOR5ALG", IN, out_unit};
    int mxiter = 0;
    int* values[] = {&mxiter};
    solver::read_first_item(sim, at, sim.FREEFLG != 0, "(I10)", values);
    sim.MXITER = mxiter;
    io.write(out_unit, "(1X,I5,' ITERATIONS ALLOWED FOR SOR CLOSURE')", sim.MXITER);
    // The history holds one entry per sweep.
    if (sim.MXITER < 1) solver::stop_on_bad_value(sim, at, "MXITER MUST BE AT LEAST 1");

    // With 10 columns, 3 layers and MXITER 50, a slice has 30 cells and a band width of 4. X then
    // gives 4 * 30 + 30 + 50 = 200 elements and IX gives 30 + 3 * 50 = 180.
    const std::int64_t len = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMLAY;
    S.SLICELEN = static_cast<int>(len);
    S.SLICEBW = sim.NUMLAY + 1;
    const std::int64_t x0 = sim.X.next(), ix0 = sim.IX.next();
    S.SLICEMAT = sim.X.reserve(static_cast<std::int64_t>(S.SLICEBW) * len);
    S.SLICEVEC = sim.X.reserve(len);
    S.SORHMAX = sim.X.reserve(sim.MXITER);
    S.SLICEEQ = sim.IX.reserve(len);
    S.SORHLOC = sim.IX.reserve(3 * static_cast<std::int64_t>(sim.MXITER));
    io.write(out_unit, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY SOR')", sim.X.next() - x0);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IX ARRAY ARE USED BY SOR')", sim.IX.next() - ix0);
}

void SOR5RPG(GlobalState& sim, Sor5& S) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::SOR];
    const int out_unit = sim.IUGLOB;
    const InputItem at{"SOR", 2, "SOR5RPG", IN, out_unit};
    float hclose = 0.0f;
    solver::read_second_item(sim, at, "(2F10.0,I10)", S.SORACCEL, hclose, S.SORPRINT);
    sim.HCLOSE = hclose;
    // A zero factor would multiply every computed change away and leave the heads as they were, so
    // zero selects plain relaxation.
    if (S.SORACCEL == 0.0f) S.SORACCEL = 1.0f;
    if (S.SORPRINT <= 0) S.SORPRINT = 999;
    solver::write_settings(io, out_unit, "SOLUTION BY SLICE-SUCCESSIVE OVERRELAXATION", sim.MXITER, S.SORACCEL,
                           sim.HCLOSE, "SOR", S.SORPRINT);
}

// Forward elimination carries B along in the same pass, then back substitution runs from the last
// equation up. For -2x + y = -1 and x - 2y = -1, the second pivot becomes -1.5 and its right side
// -1.5, giving y = 1 and then x = (-1 - 1) / -2 = 1.
int SSOR5B(float* A, float* B, int NEQ, std::int64_t /*LENGTH*/, int SLICEBW) {
    const int w = SLICEBW - 1;
    // a(m, i): entry m of equation i, both 1-based.
    auto a = [A, SLICEBW](int m, int i) -> float& { return A[static_cast<std::int64_t>(i - 1) * SLICEBW + (m - 1)]; };
    for (int i = 1; i <= NEQ - 1; ++i) {
        // Tested at each step because elimination can turn a pivot that was nonzero at entry into
        // zero.
        if (a(1, i) == 0.0f) return i;
        const float p = 1.0f / a(1, i);
        for (int l = 1; l <= w; ++l) {
            // Near the end the band reaches past the last equation; for a row with inactive cells
            // the storage beyond NEQ is not part of the system.
            if (i + l > NEQ) break;
            const float c = p * a(1 + l, i);
            // Starts at k = l because only the upper half is stored: slot 1 + k - l of equation i
            // + l couples it with equation i + k. Equation i itself stays unchanged for the back
            // substitution.
            for (int k = l; k <= w; ++k) a(1 + k - l, i + l) -= c * a(1 + k, i);
            B[i + l - 1] -= c * B[i - 1];
        }
    }
    if (a(1, NEQ) == 0.0f) return NEQ;
    B[NEQ - 1] = B[NEQ - 1] / a(1, NEQ);
    for (int n = NEQ - 1; n >= 1; --n) {
        float s = 0.0f;
        const int top = std::min(w, NEQ - n);
        for (int l = 1; l <= top; ++l) s += a(1 + l, n) * B[n + l - 1];
        // The pivot needs no test here, since elimination has already returned if it was zero.
        B[n - 1] = (B[n - 1] - s) / a(1, n);
    }
    return 0;
}

namespace {

[[noreturn]] void zero_pivot(GlobalState& sim, int layer, int row, int column) {
    solver::write_failure(sim,
                          "(1X/1X,'DIVIDE BY 0 IN SOR AT LAYER',I3,',  ROW',I4,',  COLUMN',I4/1X,"
                          "'THIS CAN OCCUR WHEN AN ACTIVE CELL HAS NO CONDUCTANCE TO ANY NEIGHBOUR AND NO'/1X,"
                          "'HEAD COEFFICIENT, OR WHEN CELLS OF ONE ROW ARE CONNECTED ONLY TO EACH OTHER.'/1X,"
                          "'CHECK FOR THIS SITUATION AT THE INDICATED CELL.'/1X,'-- STOP EXECUTION (SOR5AP)')",
                          layer, row, column);
    USTOP("SOR5AP: DIVIDE BY 0 -- SEE THE LISTING FILE");
}

}  // namespace

void SOR5AP(GlobalState& sim, Sor5& S, double* heads, float head_criterion, float /*residual_criterion*/,
            SolvePass pass) {
    const solver::Equations eqs(sim);
    const int NC = eqs.NC, NR = eqs.NR, NL = eqs.NL;
    const std::int64_t NRC = eqs.NRC;
    const std::int32_t* IB = eqs.IB;
    const float *CR = eqs.CR, *CC = eqs.CC, *CV = eqs.CV, *HC = eqs.HC, *RIGHTSIDE = eqs.RIGHTSIDE;
    float* A = sim.X.ptr(S.SLICEMAT);
    float* VEC = sim.X.ptr(S.SLICEVEC);
    std::int32_t* EQ = sim.IX.ptr(S.SLICEEQ);
    float* hmax_hist = sim.X.ptr(S.SORHMAX);
    std::int32_t* hloc_hist = sim.IX.ptr(S.SORHLOC);
    double* H = heads;
    const int BW = S.SLICEBW;
    const std::int64_t matrix_len = static_cast<std::int64_t>(BW) * S.SLICELEN;
    const int print_mode = pass == SolvePass::Flow ? 0 : SENSITIVITY_PRINT_MODE;
    const float accel = S.SORACCEL;
    auto a = [A, BW](int m, int n) -> float& { return A[static_cast<std::int64_t>(n - 1) * BW + (m - 1)]; };
    // Equation number of position (column J, layer K), both 0-based.
    auto eq = [EQ, NL](int J, int K) -> std::int32_t& { return EQ[static_cast<std::int64_t>(J) * NL + K]; };

    solver::LargestChange largest;
    for (int I = 0; I < NR; ++I) {
        // The previous row's elimination left values here, and couplings are written below only
        // between active cells, so stale entries would otherwise join the new system.
        std::fill(A, A + matrix_len, 0.0f);
        // Number the row's active cells, column by column, layer by layer.
        int neq = 0;
        // Layers vary fastest, so the next column's cell is at most NUMLAY equations ahead and
        // fits the band. With 3 active layers, layer 2 of the first two columns gets equations 2
        // and 5, slot 5 - 2 + 1 = 4. Inactive cells only shorten that distance.
        for (int J = 0; J < NC; ++J)
            for (int K = 0; K < NL; ++K) eq(J, K) = IB[K * NRC + static_cast<std::int64_t>(I) * NC + J] > 0 ? ++neq : 0;
        if (neq == 0) continue;
        // Equations for the head changes with every neighbour at its current head.
        for (int J = 0; J < NC; ++J) {
            for (int K = 0; K < NL; ++K) {
                const int e = eq(J, K);
                if (e == 0) continue;
                const std::int64_t n = K * NRC + static_cast<std::int64_t>(I) * NC + J;
                // Summed in double because the residual is a small difference of large
                // conductance-times-head terms; only the result is narrowed to single.
                double r = RIGHTSIDE[n];
                double d = 0.0;
                // Every neighbour inside the grid enters at its current head.
                auto take = [&](std::int64_t m, float C) {
                    r -= static_cast<double>(C) * H[m];
                    d -= C;
                };
                if (J > 0) take(n - 1, CR[n - 1]);
                if (J < NC - 1) {
                    take(n + 1, CR[n]);
                    const int m = eq(J + 1, K);
                    // Stored once, from the lower-numbered cell; the link back to the previous
                    // column is implied by symmetry. A neighbour that is not active gets no matrix
                    // entry, so its head stays fixed.
                    if (m > 0) a(m - e + 1, e) = CR[n];
                }
                if (I > 0) take(n - NC, CC[n - NC]);
                if (I < NR - 1) take(n + NC, CC[n]);
                if (K > 0) take(n - NRC, CV[n - NRC]);
                if (K < NL - 1) {
                    take(n + NRC, CV[n]);
                    if (eq(J, K + 1) > 0) a(2, e) = CV[n];
                }
                d += HC[n];
                a(1, e) = static_cast<float>(d);
                // The residual at the current heads. With one neighbour at head 10, conductance 2,
                // own head 7 and no other terms, r = -20 and d = -2, so the residual is -6 and the
                // change is 3; an acceleration of 1.5 makes it 4.5.
                VEC[e - 1] = static_cast<float>(r - d * H[n]);
            }
        }
        // Direct solve of the slice.
        int zero = 0;
        // A lone equation is divided out here, as SSOR5B is specified for two or more.
        if (neq == 1) {
            if (a(1, 1) == 0.0f)
                zero = 1;
            else
                VEC[0] = VEC[0] / a(1, 1);
        } else {
            zero = SSOR5B(A, VEC, neq, matrix_len, BW);
        }
        if (zero > 0) {
            // Translates the failed equation number back to its cell, reported with 1-based
            // indices. Inactive cells hold 0 and cannot match.
            for (int J = 0; J < NC; ++J)
                for (int K = 0; K < NL; ++K)
                    if (eq(J, K) == zero) zero_pivot(sim, K + 1, I + 1, J + 1);
        }
        // Over-relaxed update of the row's heads.
        for (int J = 0; J < NC; ++J) {
            for (int K = 0; K < NL; ++K) {
                const int e = eq(J, K);
                if (e == 0) continue;
                const std::int64_t n = K * NRC + static_cast<std::int64_t>(I) * NC + J;
                const float ch = VEC[e - 1] * accel;
                H[n] += ch;
                largest.offer(ch, n);
            }
        }
    }
    // Returns before the closure step; the heads already contain this sweep's changes by then.
    if (largest.bad >= 0) {
        solver::report_nonfinite(sim, "SOR5AP", largest.bad);
        return;
    }
    solver::close_iteration(sim, largest, head_criterion, print_mode, S.SORPRINT, hmax_hist, hloc_hist);
}

}  // namespace vld
