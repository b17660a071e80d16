/*
 * Solves the flow equations by the strongly implicit procedure, one iteration per call. SIP5ALG
 * reads the limits and reserves work space in X and IX, SIP5RPG then reads the settings, and only
 * after both can SIP5AP run. SIP5AP factors the matrix in a forward sweep, gets the head change in
 * a backward sweep, adds it to the heads and hands the largest change to the shared closing
 * routine. The Sip5 struct carries settings and array locations between calls, while the values
 * themselves stay in X and IX. Iteration parameters come from a given seed in SIP5RPG or from the
 * conductances in the first solve.
 */
#include "solvers/sip5.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "global/global_state.hpp"
#include "global/utl6.hpp"
#include "solvers/solver_support.hpp"

namespace vld {

using solver::InputItem;

// Both limits are checked before anything is reserved, because they size the history and parameter
// arrays. What is kept in S are locations in X and IX, which later calls turn into pointers with
// ptr.
void SIP5ALG(GlobalState& sim, Sip5& S) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::SIP];
    const int out_unit = sim.IUGLOB;
    sim.TYPEREW[slot::SIP] = 0;
    io.write(out_unit,
             "(1X/1X,'SIP5 -- STRONGLY IMPLICIT PROCEDURE SOLUTION PACKAGE'/20X,'VERSION 5, 9/1/93',"
             "' INPUT READ FROM UNIT ',I4)",
             IN);
    const InputItem at{"SIP", 1, "SIP5ALG", IN, out_unit};
    int mxiter = 0;
    int* values[] = {&mxiter, &S.SIPNPARAM};
    solver::read_first_item(sim, at, sim.FREEFLG != 0, "(2I10)", values);
    sim.MXITER = mxiter;
    io.write(out_unit, "(1X,'MAXIMUM OF',I4,' ITERATIONS ALLOWED FOR CLOSURE'/1X,I2,' ITERATION PARAMETERS')",
             sim.MXITER, S.SIPNPARAM);
    // The history holds one entry per iteration and every call uses one of
    // the parameters: neither can be empty.
    if (sim.MXITER < 1) solver::stop_on_bad_value(sim, at, "MXITER MUST BE AT LEAST 1");
    if (S.SIPNPARAM < 1) solver::stop_on_bad_value(sim, at, "THE NUMBER OF ITERATION PARAMETERS MUST BE AT LEAST 1");

    const std::int64_t ncell = sim.NUMCELL;
    // The positions before the first reservation are kept so that the two reports below can give
    // the space used as a difference.
    const std::int64_t x0 = sim.X.next(), ix0 = sim.IX.next();
    S.SIPEL = sim.X.reserve(ncell);
    S.SIPFL = sim.X.reserve(ncell);
    S.SIPGL = sim.X.reserve(ncell);
    S.SIPV = sim.X.reserve(ncell);
    S.SIPHMAX = sim.X.reserve(sim.MXITER);
    S.SIPW = sim.X.reserve(S.SIPNPARAM);
    // Three integers per iteration, for layer, row and column, laid out as record_change writes
    // them. SIPHMAX and SIPHLOC must both stay sized by MXITER, since close_iteration stores
    // entries up to that number.
    S.SIPHLOC = sim.IX.reserve(3 * static_cast<std::int64_t>(sim.MXITER));
    io.write(out_unit, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY SIP')", sim.X.next() - x0);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IX ARRAY ARE USED BY SIP')", sim.IX.next() - ix0);
}

// The exponent rises evenly from 0 to 1, so the first parameter is 0 and the last is 1 - seed.
// With seed 0.01 and five parameters the exponents are 0, 0.25, 0.5, 0.75 and 1, giving 0, 0.684,
// 0.9, 0.968 and 0.99.
void sip_parameters(float seed, int SIPNPARAM, float* SIPW) {
    // A single parameter needs its own case: p2 would be 0 and the exponent 0/0.
    if (SIPNPARAM == 1) {
        SIPW[0] = static_cast<float>(1.0 - static_cast<double>(seed));
        return;
    }
    float p1 = -1.0f;
    const float p2 = static_cast<float>(SIPNPARAM - 1);
    for (int i = 0; i < SIPNPARAM; ++i) {
        p1 += 1.0f;
        SIPW[i] = static_cast<float>(1.0 - std::pow(static_cast<double>(seed), static_cast<double>(p1 / p2)));
    }
}

// Must follow SIP5ALG, whose SIPNPARAM and SIPW location are used here to fill the parameters.
void SIP5RPG(GlobalState& sim, Sip5& S) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::SIP];
    const int out_unit = sim.IUGLOB;
    const InputItem at{"SIP", 2, "SIP5RPG", IN, out_unit};
    float hclose = 0.0f;
    solver::read_second_item(sim, at, "(2F10.0,I10,F10.0,I10)", S.SIPACCEL, hclose, S.SIPSEEDOPT, S.WSEED, S.SIPPRINT);
    sim.HCLOSE = hclose;
    // A zero acceleration would multiply every residual by 0 in SIP5AP and the heads would never
    // move, so 0 stands for the default of 1.
    if (S.SIPACCEL == 0.0f) S.SIPACCEL = 1.0f;
    // The interval is a divisor in table_due, so it has to end up at least 1.
    if (S.SIPPRINT < 1) S.SIPPRINT = 999;

    solver::write_settings(io, out_unit, "SOLUTION BY THE STRONGLY IMPLICIT PROCEDURE", sim.MXITER, S.SIPACCEL,
                           sim.HCLOSE, "SIP", S.SIPPRINT);
    // With any other option the parameter array is left unfilled here. SIP5AP fills it at its
    // first solve, when the conductances it needs are at hand.
    if (S.SIPSEEDOPT == 0) {
        float* w = sim.X.ptr(S.SIPW);
        sip_parameters(S.WSEED, S.SIPNPARAM, w);
        io.write(out_unit,
                 "(1X/1X,I5,' ITERATION PARAMETERS CALCULATED FROM',' SPECIFIED WSEED =',F11.8,' :'//"
                 "1(1X,5E13.6))",
                 S.SIPNPARAM, S.WSEED, std::span<const float>(w, static_cast<std::size_t>(S.SIPNPARAM)));
    } else {
        io.write(out_unit, "(1X/5X,'CALCULATE ITERATION PARAMETERS FROM MODEL',' CALCULATED WSEED')");
    }
}

// Each active cell yields a seed per grid direction and keeps the least of them. The average over
// the active cells generates the parameters, and the minimum is only reported.
bool SSIP5I(Units& io, const float* CR, const float* CC, const float* CV, const std::int32_t* IBOUND, int SIPNPARAM,
            float* SIPW, int NUMCOL, int NUMROW, int NUMLAY, int out_unit) {
    const float pi2 = 9.869604f;
    const float pcol = pi2 / (2.0f * static_cast<float>(NUMCOL) * static_cast<float>(NUMCOL));
    const float prow = pi2 / (2.0f * static_cast<float>(NUMROW) * static_cast<float>(NUMROW));
    const float play = pi2 / (2.0f * static_cast<float>(NUMLAY) * static_cast<float>(NUMLAY));
    const std::int64_t NC = NUMCOL, NRC = NC * NUMROW;
    float smallest = 1.0f;
    double total = 0.0;
    std::int64_t active = 0;
    std::int64_t n = 0;
    // Orders the two conductances of a cell along one direction. When one side has none, the low
    // value takes the other side's: 4 and 0 give hi = 4 and lo = 4. So lo is 0 only when both
    // sides are 0, which the divisions below rely on.
    auto pair = [](float a, float b, float& hi, float& lo) {
        hi = std::max(a, b);
        lo = std::min(a, b);
        if (lo == 0.0f) lo = hi;
    };
    for (int k = 0; k < NUMLAY; ++k) {
        for (int i = 0; i < NUMROW; ++i) {
            for (int j = 0; j < NUMCOL; ++j, ++n) {
                // The cell index n advances in the loop header, so skipping a cell here keeps it
                // in step with j.
                if (IBOUND[n] <= 0) continue;
                float colmax, colmin, rowmax, rowmin, laymax, laymin;
                // A conductance is stored with the lower-numbered cell of its pair, so the left
                // face is CR[n - 1] and the right face CR[n]. At the grid edge 0 is used instead
                // of reading outside the row.
                pair(j > 0 ? CR[n - 1] : 0.0f, j < NUMCOL - 1 ? CR[n] : 0.0f, colmax, colmin);
                pair(i > 0 ? CC[n - NC] : 0.0f, i < NUMROW - 1 ? CC[n] : 0.0f, rowmax, rowmin);
                pair(k > 0 ? CV[n - NRC] : 0.0f, k < NUMLAY - 1 ? CV[n] : 0.0f, laymax, laymin);
                // A direction without conductance gets 1, the starting value of smallest, so it
                // cannot win over a smaller seed. With 10 columns, one layer and all conductances
                // 1, pcol is 9.8696 / 200 = 0.0493 and an interior cell gets 0.0493 / (1 / 1 + 1)
                // = 0.0247.
                const float scol = colmin == 0.0f ? 1.0f : pcol / ((rowmax + laymax) / colmin + 1.0f);
                const float srow = rowmin == 0.0f ? 1.0f : prow / ((colmax + laymax) / rowmin + 1.0f);
                const float slay = laymin == 0.0f ? 1.0f : play / ((colmax + rowmax) / laymin + 1.0f);
                const float seed = std::min(scol, std::min(srow, slay));
                if (seed < smallest) smallest = seed;
                total += seed;
                ++active;
            }
        }
    }
    // Without an active cell there is nothing to average and nothing to solve.
    if (active == 0) return false;
    const float average = static_cast<float>(total) / static_cast<float>(active);
    io.write(out_unit, "(1X/1X,'AVERAGE SEED =',F11.8/1X,'MINIMUM SEED =',F11.8)", average, smallest);
    sip_parameters(average, SIPNPARAM, SIPW);
    io.write(out_unit, "(1X/1X,I5,' ITERATION PARAMETERS CALCULATED FROM',' AVERAGE SEED:'//1(1X,5E13.6))", SIPNPARAM,
             std::span<const float>(SIPW, static_cast<std::size_t>(SIPNPARAM)));
    return true;
}

void SSIP5P(Units& io, const float* SIPHMAX, const std::int32_t* SIPHLOC, int ITERNUM, int /*MXITER*/, int out_unit) {
    solver::write_head_change_table(io, out_unit, SIPHMAX, SIPHLOC, ITERNUM);
}

// The same array serves as the intermediate vector of the forward sweep, so it holds head changes
// only once the backward sweep of SIP5AP has finished, and the next call overwrites it.
float* SIPV(GlobalState& sim, const Sip5& S) { return sim.X.ptr(S.SIPV); }

// Every coefficient and residual is taken from the heads as they stood on entry, because H changes
// only in the backward sweep.
void SIP5AP(GlobalState& sim, Sip5& S, double* heads, float head_criterion, float /*residual_criterion*/,
            SolvePass pass) {
    Units& io = sim.io;
    const solver::Equations eq(sim);
    const int NC = eq.NC, NR = eq.NR, NL = eq.NL;
    const std::int64_t NRC = eq.NRC, N = eq.N;
    const std::int32_t* IB = eq.IB;
    const float *CR = eq.CR, *CC = eq.CC, *CV = eq.CV, *HC = eq.HC, *RIGHTSIDE = eq.RIGHTSIDE;
    float* EL = sim.X.ptr(S.SIPEL);
    float* FL = sim.X.ptr(S.SIPFL);
    float* GL = sim.X.ptr(S.SIPGL);
    float* V = sim.X.ptr(S.SIPV);
    float* W = sim.X.ptr(S.SIPW);
    float* hmax_hist = sim.X.ptr(S.SIPHMAX);
    std::int32_t* hloc_hist = sim.IX.ptr(S.SIPHLOC);
    double* H = heads;
    const int print_mode = pass == SolvePass::Flow ? 0 : SENSITIVITY_PRINT_MODE;
    const int iter = std::max(sim.ITERNUM, 1);

    // Model seeds on the first call that asks for them.
    if (S.SIPSEEDOPT != 0) {
        // The option is cleared once parameters exist, so later calls keep them even if
        // conductances change. With no active cell it stays set and the next call tries again.
        if (SSIP5I(io, CR, CC, CV, IB, S.SIPNPARAM, W, NC, NR, NL, sim.IULIST)) S.SIPSEEDOPT = 0;
    }

    // Parameter of this call; clear the factors.
    const double w = W[(iter - 1) % S.SIPNPARAM];
    // The sweeps skip cells that are not active yet still read their entries as neighbours. Those
    // entries must be 0, or values of an earlier call would leak into this one.
    std::fill(EL, EL + N, 0.0f);
    std::fill(FL, FL + N, 0.0f);
    std::fill(GL, GL + N, 0.0f);
    std::fill(V, V + N, 0.0f);
    const double accel = S.SIPACCEL;

    // Direction of the sweep: layers and rows forward on odd calls,
    // backward on even calls; columns always forward.
    const int dir = (iter % 2 == 1) ? 1 : -1;
    // Signed distances to the next layer and row in sweep order. On an even call with 3 layers of
    // 10 by 10 cells offL is -100, so cell 150 has cell 250 as its previous layer.
    const std::int64_t offL = dir * NRC, offR = dir * static_cast<std::int64_t>(NC);

    // Forward pass: factor and intermediate vector.
    for (int L = 0; L < NL; ++L) {
        const int kk = dir > 0 ? L : NL - 1 - L;
        const bool prevL = L > 0, nextL = L < NL - 1;
        for (int R = 0; R < NR; ++R) {
            const int ii = dir > 0 ? R : NR - 1 - R;
            const bool prevR = R > 0, nextR = R < NR - 1;
            const std::int64_t base = (static_cast<std::int64_t>(kk) * NR + ii) * NC;
            for (int j = 0; j < NC; ++j) {
                const std::int64_t n = base + j;
                if (IB[n] <= 0) continue;
                const std::int64_t pl = n - offL, nl = n + offL, pr = n - offR, nr = n + offR;
                // Since a conductance belongs to the lower-numbered cell, taking the smaller index
                // finds it for either direction: for cells 150 and 250 that is CV[150].
                const double cz = prevL ? CV[std::min(n, pl)] : 0.0;
                const double cs = nextL ? CV[std::min(n, nl)] : 0.0;
                const double cb = prevR ? CC[std::min(n, pr)] : 0.0;
                const double ch = nextR ? CC[std::min(n, nr)] : 0.0;
                const double cd = j > 0 ? CR[n - 1] : 0.0;
                const double cf = j < NC - 1 ? CR[n] : 0.0;
                const double elL = prevL ? EL[pl] : 0.0, flL = prevL ? FL[pl] : 0.0, glL = prevL ? GL[pl] : 0.0;
                const double elR = prevR ? EL[pr] : 0.0, flR = prevR ? FL[pr] : 0.0, glR = prevR ? GL[pr] : 0.0;
                const double elC = j > 0 ? EL[n - 1] : 0.0, flC = j > 0 ? FL[n - 1] : 0.0,
                             glC = j > 0 ? GL[n - 1] : 0.0;
                const double e = -(cz + cb + cd + cf + ch + cs);
                // alpha, beta and gamma are the lower factor's entries towards the previous layer,
                // row and column, built from factors this sweep has already finished.
                const double alpha = cz / (1.0 + w * (elL + flL));
                const double beta = cb / (1.0 + w * (elR + glR));
                const double gamma = cd / (1.0 + w * (flC + glC));
                // These six products couple the cell to diagonal neighbours that the matrix does
                // not have. Weighted by w they are folded into the diagonal and the upper factors;
                // with w = 0 they drop out.
                const double ca = alpha * elL, ce = alpha * flL;
                const double cbp = beta * elR, cfp = beta * glR;
                const double cc = gamma * flC, cdp = gamma * glC;
                const double hc = HC[n];
                const double D = e + hc + w * (ca + ce + cbp + cc + cfp + cdp) - alpha * glL - beta * flR - gamma * elC;
                if (D == 0.0) {
                    // Returning here leaves the heads untouched, as no change has been added yet.
                    const solver::CellLocation at = solver::locate(n, NC, NR);
                    solver::write_failure(sim,
                                          "(1X/1X,'DIVIDE BY 0 IN SIP AT LAYER',I3,',  ROW',I4,',  COLUMN',I4/1X,"
                                          "'THIS CAN OCCUR WHEN A CELL IS CONNECTED TO THE REST OF'/1X,"
                                          "'THE MODEL THROUGH A SINGLE CONDUCTANCE BRANCH.  CHECK'/1X,"
                                          "'FOR THIS SITUATION AT THE INDICATED CELL.')",
                                          at.layer, at.row, at.column);
                    return;
                }
                EL[n] = static_cast<float>((cf - w * (ca + cbp)) / D);
                FL[n] = static_cast<float>((ch - w * (ce + cc)) / D);
                GL[n] = static_cast<float>((cs - w * (cdp + cfp)) / D);
                const double hn = H[n];
                // r becomes the residual of the cell's equation: the right-hand side less each
                // neighbour's conductance times its head, and less (e + hc) times its own head.
                double r = RIGHTSIDE[n];
                if (prevL) r -= cz * H[pl];
                if (prevR) r -= cb * H[pr];
                if (j > 0) r -= cd * H[n - 1];
                r -= e * hn;
                r -= hc * hn;
                if (j < NC - 1) r -= cf * H[n + 1];
                if (nextR) r -= ch * H[nr];
                if (nextL) r -= cs * H[nl];
                const double vL = prevL ? V[pl] : 0.0, vR = prevR ? V[pr] : 0.0, vC = j > 0 ? V[n - 1] : 0.0;
                V[n] = static_cast<float>((accel * r - alpha * vL - beta * vR - gamma * vC) / D);
            }
        }
    }

    // Backward pass in exactly the reverse order: head change and heads.
    solver::LargestChange largest;
    // EL, FL and GL refer to the next column, row and layer in sweep order, so those neighbours
    // must have their final change before this cell is solved.
    for (int L = NL - 1; L >= 0; --L) {
        const int kk = dir > 0 ? L : NL - 1 - L;
        const bool nextL = L < NL - 1;
        for (int R = NR - 1; R >= 0; --R) {
            const int ii = dir > 0 ? R : NR - 1 - R;
            const bool nextR = R < NR - 1;
            const std::int64_t base = (static_cast<std::int64_t>(kk) * NR + ii) * NC;
            for (int j = NC - 1; j >= 0; --j) {
                const std::int64_t n = base + j;
                if (IB[n] <= 0) continue;
                double v = V[n];
                if (j < NC - 1) v -= static_cast<double>(EL[n]) * V[n + 1];
                if (nextR) v -= static_cast<double>(FL[n]) * V[n + offR];
                if (nextL) v -= static_cast<double>(GL[n]) * V[n + offL];
                // The change is rounded to single precision first, so the stored change, the
                // closure test and the head update all use the same number.
                const float vf = static_cast<float>(v);
                V[n] = vf;
                largest.offer(vf, n);
                H[n] += vf;
            }
        }
    }
    // Leaving before close_iteration keeps the bad change out of the history and leaves CONVFLG at
    // the 0 that report_nonfinite sets.
    if (largest.bad >= 0) {
        solver::report_nonfinite(sim, "SIP5AP", largest.bad);
        return;
    }
    solver::close_iteration(sim, largest, head_criterion, print_mode, S.SIPPRINT, hmax_hist, hloc_hist);
}

}  // namespace vld
