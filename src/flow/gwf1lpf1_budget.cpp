// Layer-property flow budget: storage, flow to and from constant-head cells,
// and the cell-by-cell flows across cell faces.
//
// Per-cell flows are single precision; a head difference is formed from the
// double-precision heads and converted to single precision before it meets a
// conductance; the inflow and outflow sums are accumulated in double
// precision and stored in single precision once.
#include "flow/gwf1lpf1.hpp"
#include "flow/gwf1lpf1_cells.hpp"
#include "global/budget.hpp"
#include "global/simulation.hpp"
#include "global/utl6.hpp"

namespace vld {

using lpf_cells::Grid;

namespace {

constexpr const char* STORAGE_LABEL = "         STORAGE";
constexpr const char* CONSTANT_HEAD_LABEL = "   CONSTANT HEAD";

void add_flow(float q, double& in, double& out) {
    if (q > 0.0f) in += q;
    if (q < 0.0f) out -= q;
}

void clear(float* BUFF, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) BUFF[i] = 0.0f;
}

// The head of the lower cell of a vertical pair as the flow between the two
// sees it: a convertible cell whose head is below its top counts with its top.
double lower_head(const double* HNEW, const float* BOTELEV, const Grid& g, int J, int I, int K, const LpfTables& T) {
    const double h = HNEW[g.at(J, I, K)];
    if (T.LAYTYP[K] == 0) return h;
    const float top = BOTELEV[g.slice(J, I, T.BOTIDX[K] - 1)];
    return static_cast<float>(h) < top ? static_cast<double>(top) : h;
}

}  // namespace

void SGWF1LPF1S(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV,
                const float* STOSEC, float DELT, int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM,
                int PERNUM, int LPFCBUNIT, int ICBCFL, float* BUFF, int IULIST, float TPER, float TSIM,
                int /*NBOTELEV*/, const LpfTables& T) {
    double in = 0.0, out = 0.0;
    if (SSFLAG == 0) {
        const int mode = LPFCBUNIT > 0 ? ICBCFL : 0;
        const Grid g(NUMCOL, NUMROW, NUMLAY);
        clear(BUFF, g.NRC * NUMLAY);
        const float tled = 1.0f / DELT;
        int plane = 0;
        for (int K = 1; K <= NUMLAY; ++K) {
            const bool convertible = T.LAYTYP[K] != 0;
            if (convertible) ++plane;
            const int top_slice = T.BOTIDX[K] - 1;
            for (int I = 1; I <= NUMROW; ++I) {
                for (int J = 1; J <= NUMCOL; ++J) {
                    const std::int64_t c = g.at(J, I, K);
                    if (IBOUND[c] <= 0) continue;
                    const float h = static_cast<float>(HNEW[c]);
                    const float h0 = HPREV[c];
                    float q;
                    if (!convertible) {
                        const float s = STOPRIM[c] * tled;
                        q = s * h0 - s * h;
                    } else {
                        const float top = BOTELEV[g.slice(J, I, top_slice)];
                        const float s1 = STOPRIM[c] * tled;
                        const float s2 = STOSEC[g.at(J, I, plane)] * tled;
                        const float old_s = h0 > top ? s1 : s2;
                        const float new_s = h > top ? s1 : s2;
                        q = old_s * (h0 - top) + new_s * top - new_s * h;
                    }
                    BUFF[c] = q;
                    add_flow(q, in, out);
                }
            }
        }
        if (mode == 1) UBUDSV(io, STEPNUM, PERNUM, STORAGE_LABEL, LPFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
        if (mode == 2)
            UBDSV1(io, STEPNUM, PERNUM, STORAGE_LABEL, LPFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST, DELT, TPER,
                   TSIM, IBOUND);
    }
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, STORAGE_LABEL, static_cast<float>(in),
                    static_cast<float>(out), IULIST);
}

void SGWF1LPF1F(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV, const float* BOTELEV,
                float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int LPFCBUNIT, float* BUFF,
                int IULIST, int ICBCFL, float TPER, float TSIM, int /*NBOTELEV*/, int CHTOCHFLG,
                const LpfTables& T) {
    int mode = 0;
    if (LPFCBUNIT > 0) {
        mode = ICBCFL;
    } else if (ICBCFL != 0 && LPFCBUNIT < 0) {
        mode = -1;
    }
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    const std::int64_t ncell = g.NRC * NUMLAY;
    double in = 0.0, out = 0.0;
    clear(BUFF, ncell);
    bool header_written = false;

    if (mode == 2) {
        int count = 0;
        for (std::int64_t c = 0; c < ncell; ++c)
            if (IBOUND[c] < 0) ++count;
        UBDSV2(io, STEPNUM, PERNUM, CONSTANT_HEAD_LABEL, LPFCBUNIT, NUMCOL, NUMROW, NUMLAY, count, IULIST, DELT, TPER,
               TSIM, IBOUND);
    }

    for (int K = 1; K <= NUMLAY; ++K) {
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t c = g.at(J, I, K);
                if (IBOUND[c] >= 0) continue;
                const double h = HNEW[c];
                float rate = 0.0f;
                // Flow from the constant-head cell to neighbour n, given the
                // two heads and the conductance between them; it enters the
                // totals only when the neighbour is not a constant-head cell.
                auto exchange = [&](std::int64_t n, double from, double to, float cond) {
                    if (IBOUND[n] == 0 || (IBOUND[n] < 0 && CHTOCHFLG == 0)) return;
                    const float x = static_cast<float>(from - to) * cond;
                    if (IBOUND[n] > 0) add_flow(x, in, out);
                    rate += x;
                };
                if (J > 1) exchange(c - 1, h, HNEW[c - 1], CR[c - 1]);
                if (J < NUMCOL) exchange(c + 1, h, HNEW[c + 1], CR[c]);
                if (I > 1) exchange(c - NUMCOL, h, HNEW[c - NUMCOL], CC[c - NUMCOL]);
                if (I < NUMROW) exchange(c + NUMCOL, h, HNEW[c + NUMCOL], CC[c]);
                if (K > 1) exchange(c - g.NRC, lower_head(HNEW, BOTELEV, g, J, I, K, T), HNEW[c - g.NRC], CV[c - g.NRC]);
                if (K < NUMLAY) exchange(c + g.NRC, h, lower_head(HNEW, BOTELEV, g, J, I, K + 1, T), CV[c]);

                BUFF[c] = rate;
                if (mode == -1) {
                    if (!header_written) {
                        io.write(IULIST, "(1X/1X,A,'   PERIOD ',I4,'   STEP ',I3)", CONSTANT_HEAD_LABEL, PERNUM,
                                 STEPNUM);
                        header_written = true;
                    }
                    io.write(IULIST, "(1X,'LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE ',1P,G15.6)", K, I, J,
                             rate);
                }
                if (mode == 2) UBDSVA(io, LPFCBUNIT, NUMCOL, NUMROW, J, I, K, rate, IBOUND, NUMLAY);
            }
        }
    }
    if (mode == 1)
        UBUDSV(io, STEPNUM, PERNUM, CONSTANT_HEAD_LABEL, LPFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, CONSTANT_HEAD_LABEL, static_cast<float>(in),
                    static_cast<float>(out), IULIST);
}

void SGWF1LPF1B(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                int LPFCBUNIT, float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR,
                int IBDRET, int CHTOCHFLG, int /*IC1*/, int /*IC2*/, int /*IR1*/, int /*IR2*/, int /*IL1*/,
                int /*IL2*/, int /*NBOTELEV*/, const LpfTables& T) {
    const int mode = LPFCBUNIT > 0 ? ICBCFL : 0;
    if (mode == 0 && IBDRET == 0) return;
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    auto pair = [&](std::int64_t a, std::int64_t b) {
        if (CHTOCHFLG == 0) return IBOUND[a] > 0 || IBOUND[b] > 0;
        return IBOUND[a] != 0 && IBOUND[b] != 0;
    };

    const char* label;
    if (IDIR == 1) {
        if (NUMCOL == 1) return;
        label = "FLOW RIGHT FACE ";
        clear(BUFF, g.NRC * NUMLAY);
        for (int K = 1; K <= NUMLAY; ++K)
            for (int I = 1; I <= NUMROW; ++I)
                for (int J = 1; J < NUMCOL; ++J) {
                    const std::int64_t c = g.at(J, I, K);
                    if (pair(c, c + 1)) BUFF[c] = static_cast<float>(HNEW[c] - HNEW[c + 1]) * CR[c];
                }
    } else if (IDIR == 2) {
        if (NUMROW == 1) return;
        label = "FLOW FRONT FACE ";
        clear(BUFF, g.NRC * NUMLAY);
        for (int K = 1; K <= NUMLAY; ++K)
            for (int I = 1; I < NUMROW; ++I)
                for (int J = 1; J <= NUMCOL; ++J) {
                    const std::int64_t c = g.at(J, I, K);
                    if (pair(c, c + NUMCOL)) BUFF[c] = static_cast<float>(HNEW[c] - HNEW[c + NUMCOL]) * CC[c];
                }
    } else {
        if (NUMLAY == 1) return;
        label = "FLOW LOWER FACE ";
        clear(BUFF, g.NRC * NUMLAY);
        for (int K = 1; K < NUMLAY; ++K)
            for (int I = 1; I <= NUMROW; ++I)
                for (int J = 1; J <= NUMCOL; ++J) {
                    const std::int64_t c = g.at(J, I, K);
                    if (!pair(c, c + g.NRC)) continue;
                    const double hb = lower_head(HNEW, BOTELEV, g, J, I, K + 1, T);
                    BUFF[c] = static_cast<float>(HNEW[c] - hb) * CV[c];
                }
    }
    if (mode == 1) UBUDSV(io, STEPNUM, PERNUM, label, LPFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
    if (mode == 2)
        UBDSV1(io, STEPNUM, PERNUM, label, LPFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST, DELT, TPER, TSIM, IBOUND);
}

void SGWF1LPF1S(Simulation& sim) {
    const Lpf& lpf = sim.lpf;
    SGWF1LPF1S(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.HPREV(),
               sim.X.ptr(lpf.STOPRIM), sim.BOTELEV(), sim.X.ptr(lpf.STOSEC), sim.DELT, sim.SSFLAG[sim.PERNUM],
               sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM, lpf.LPFCBUNIT, sim.ICBCFL, sim.BUFF(),
               sim.IULIST, sim.TPER, sim.TSIM, sim.NBOTELEV, lpf_tables(sim));
}

void SGWF1LPF1F(Simulation& sim) {
    SGWF1LPF1F(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(),
               sim.BOTELEV(), sim.DELT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM,
               sim.lpf.LPFCBUNIT, sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.TPER, sim.TSIM, sim.NBOTELEV,
               sim.bas.CHTOCHFLG, lpf_tables(sim));
}

void SGWF1LPF1B(Simulation& sim, int IDIR) {
    SGWF1LPF1B(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.BOTELEV(), sim.NUMCOL,
               sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM, sim.lpf.LPFCBUNIT, sim.BUFF(), sim.IULIST, sim.ICBCFL,
               sim.DELT, sim.TPER, sim.TSIM, IDIR, 0, sim.bas.CHTOCHFLG, 1, sim.NUMCOL, 1, sim.NUMROW, 1,
               sim.NUMLAY, sim.NBOTELEV, lpf_tables(sim));
}

}  // namespace vld
