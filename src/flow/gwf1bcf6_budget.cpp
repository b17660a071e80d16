// Block-centred flow: the storage and constant-head terms of the volumetric
// budget and the cell-by-cell flows across the cell faces.
//
// Per-cell flows are single precision; a head difference is formed from the
// double-precision heads and rounded to single precision before it meets a
// conductance; the inflow and outflow sums run in double precision.
#include "flow/gwf1bcf6.hpp"
#include "global/budget.hpp"
#include "global/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

static_assert(MXBUD == 100, "the budget table of block-centred flow has 100 terms");

namespace {

constexpr std::string_view STORAGE_LABEL = "         STORAGE";
constexpr std::string_view CONSTANT_HEAD_LABEL = "   CONSTANT HEAD";
constexpr std::string_view FACE_LABELS[3] = {"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};

inline void accumulate(float q, double& IN, double& OUT) {
    if (q > 0.0f) IN += q;
    else if (q < 0.0f) OUT -= q;
}

// Head of the lower cell of a vertical pair as the flow between them sees it:
// its top when it lies in a layer of type 2 or 3 and its head is below it.
inline double lower_head(const double* HNEW, std::int64_t m, int type_below, const float* top_below) {
    if (bcf_convertible(type_below) && static_cast<float>(HNEW[m]) < *top_below)
        return static_cast<double>(*top_below);
    return HNEW[m];
}

inline float flow(double h1, double h2, float conductance) { return static_cast<float>(h1 - h2) * conductance; }

}  // namespace

void SGWF1BCF6S(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM,
                const double* HNEW, const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM,
                const float* BOTELEV, int /*NBOTELEV*/, const int* BOTIDX, const float* STOSEC, float DELT, int SSFLAG,
                int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT, int ICBCFL, float* BUFF,
                int IULIST, float TPER, float TSIM, const int* BCFTYP) {
    double IN = 0.0, OUT = 0.0;
    if (SSFLAG == 0) {
        const int IBD = BCFCBUNIT > 0 ? ICBCFL : 0;
        const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
        const std::int64_t NIJK = NRC * NUMLAY;
        for (std::int64_t n = 0; n < NIJK; ++n) BUFF[n] = 0.0f;
        const float TLED = 1.0f / DELT;
        int q = 0;
        for (int K = 1; K <= NUMLAY; ++K) {
            const bool convertible = bcf_convertible(BCFTYP[K - 1]);
            if (convertible) ++q;
            const std::int64_t layer = (K - 1) * NRC;
            const float* top = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1] - 1) * NRC;
            const float* sec = convertible ? STOSEC + (q - 1) * NRC : nullptr;
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                const std::int64_t n = layer + n2d;
                if (IBOUND[n] <= 0) continue;
                const float h = static_cast<float>(HNEW[n]);
                const float h0 = HPREV[n];
                float Q;
                if (!convertible) {
                    const float s = STOPRIM[n] * TLED;
                    Q = s * h0 - s * h;
                } else {
                    const float tp = top[n2d];
                    const float s1 = STOPRIM[n] * TLED;
                    const float s2 = sec[n2d] * TLED;
                    const float sold = h0 > tp ? s1 : s2;
                    const float snew = h > tp ? s1 : s2;
                    Q = sold * (h0 - tp) + snew * tp - snew * h;
                }
                BUFF[n] = Q;
                accumulate(Q, IN, OUT);
            }
        }
        if (IBD == 1) UBUDSV(io, STEPNUM, PERNUM, STORAGE_LABEL, BCFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
        else if (IBD == 2)
            UBDSV1(io, STEPNUM, PERNUM, STORAGE_LABEL, BCFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST, DELT, TPER,
                   TSIM, IBOUND);
    }
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, STORAGE_LABEL, static_cast<float>(IN), static_cast<float>(OUT),
                    IULIST);
}

void SGWF1BCF6F(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM,
                const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV,
                float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT, float* BUFF,
                int IULIST, int ICBCFL, float TPER, float TSIM, const float* BOTELEV, int /*NBOTELEV*/,
                const int* BOTIDX, int CHTOCHFLG, const int* BCFTYP) {
    int IBD = 0;
    if (BCFCBUNIT > 0) IBD = ICBCFL;
    else if (ICBCFL != 0 && BCFCBUNIT < 0) IBD = -1;
    double IN = 0.0, OUT = 0.0;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;
    for (std::int64_t n = 0; n < NIJK; ++n) BUFF[n] = 0.0f;
    bool header_written = false;

    if (IBD == 2) {
        int NCH = 0;
        for (std::int64_t n = 0; n < NIJK; ++n)
            if (IBOUND[n] < 0) ++NCH;
        UBDSV2(io, STEPNUM, PERNUM, CONSTANT_HEAD_LABEL, BCFCBUNIT, NUMCOL, NUMROW, NUMLAY, NCH, IULIST, DELT, TPER,
               TSIM, IBOUND);
    }

    for (int K = 1; K <= NUMLAY; ++K) {
        const std::int64_t layer = (K - 1) * NRC;
        const float* top = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1] - 1) * NRC;
        const float* top_below = K < NUMLAY ? BOTELEV + static_cast<std::int64_t>(BOTIDX[K] - 1) * NRC : nullptr;
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                const std::int64_t n = layer + n2d;
                if (IBOUND[n] >= 0) continue;
                const double h = HNEW[n];
                // A neighbour takes part when it is active, or a constant-head
                // cell under CHTOCH; only flows to active cells enter the sums.
                auto neighbour = [&](std::int64_t m, float x) -> float {
                    if (IBOUND[m] == 0) return 0.0f;
                    if (IBOUND[m] < 0) return CHTOCHFLG != 0 ? x : 0.0f;
                    accumulate(x, IN, OUT);
                    return x;
                };
                float X1 = 0.0f, X2 = 0.0f, X3 = 0.0f, X4 = 0.0f, X5 = 0.0f, X6 = 0.0f;
                if (J > 1 && IBOUND[n - 1] != 0) X1 = neighbour(n - 1, flow(h, HNEW[n - 1], CR[n - 1]));
                if (J < NUMCOL && IBOUND[n + 1] != 0) X2 = neighbour(n + 1, flow(h, HNEW[n + 1], CR[n]));
                if (I > 1 && IBOUND[n - NUMCOL] != 0)
                    X3 = neighbour(n - NUMCOL, flow(h, HNEW[n - NUMCOL], CC[n - NUMCOL]));
                if (I < NUMROW && IBOUND[n + NUMCOL] != 0)
                    X4 = neighbour(n + NUMCOL, flow(h, HNEW[n + NUMCOL], CC[n]));
                if (K > 1 && IBOUND[n - NRC] != 0) {
                    // This cell is the lower one of the pair with the layer above.
                    const double ha = lower_head(HNEW, n, BCFTYP[K - 1], top + n2d);
                    X5 = neighbour(n - NRC, flow(ha, HNEW[n - NRC], CV[n - NRC]));
                }
                if (K < NUMLAY && IBOUND[n + NRC] != 0) {
                    const double hb = lower_head(HNEW, n + NRC, BCFTYP[K], top_below + n2d);
                    X6 = neighbour(n + NRC, flow(h, hb, CV[n]));
                }
                const float RATE = X1 + X2 + X3 + X4 + X5 + X6;
                BUFF[n] = RATE;
                if (IBD < 0) {
                    if (!header_written)
                        io.write(IULIST, "(1X/1X,A,'   PERIOD',I3,'   STEP',I3)", CONSTANT_HEAD_LABEL, PERNUM,
                                 STEPNUM);
                    header_written = true;
                    io.write(IULIST, "(1X,'LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)", K, I, J, RATE);
                } else if (IBD == 2) {
                    UBDSVA(io, BCFCBUNIT, NUMCOL, NUMROW, J, I, K, RATE, IBOUND, NUMLAY);
                }
            }
        }
    }
    if (IBD == 1)
        UBUDSV(io, STEPNUM, PERNUM, CONSTANT_HEAD_LABEL, BCFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, CONSTANT_HEAD_LABEL, static_cast<float>(IN),
                    static_cast<float>(OUT), IULIST);
}

void SGWF1BCF6B(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT,
                float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR, int IBDRET,
                int CHTOCHFLG, int /*IC1*/, int /*IC2*/, int /*IR1*/, int /*IR2*/, int /*IL1*/, int /*IL2*/,
                const float* BOTELEV, int /*NBOTELEV*/, const int* BOTIDX, const int* BCFTYP) {
    // Face flows are computed over the whole grid whatever window is given.
    const int IBD = BCFCBUNIT > 0 ? ICBCFL : 0;
    if (IBD == 0 && IBDRET == 0) return;
    const int dir = IDIR == 1 ? 1 : IDIR == 2 ? 2 : 3;
    if ((dir == 1 && NUMCOL == 1) || (dir == 2 && NUMROW == 1) || (dir == 3 && NUMLAY == 1)) return;

    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;
    for (std::int64_t n = 0; n < NIJK; ++n) BUFF[n] = 0.0f;
    auto pair = [&](std::int64_t a, std::int64_t b) {
        if (CHTOCHFLG == 0) return IBOUND[a] > 0 || IBOUND[b] > 0;
        return IBOUND[a] != 0 && IBOUND[b] != 0;
    };

    if (dir == 1) {
        for (std::int64_t row = 0; row < NRC * NUMLAY; row += NUMCOL)
            for (std::int64_t n = row; n < row + NUMCOL - 1; ++n)
                if (pair(n, n + 1)) BUFF[n] = flow(HNEW[n], HNEW[n + 1], CR[n]);
    } else if (dir == 2) {
        for (int K = 1; K <= NUMLAY; ++K) {
            const std::int64_t layer = (K - 1) * NRC;
            for (std::int64_t n = layer; n < layer + NRC - NUMCOL; ++n)
                if (pair(n, n + NUMCOL)) BUFF[n] = flow(HNEW[n], HNEW[n + NUMCOL], CC[n]);
        }
    } else {
        for (int K = 1; K < NUMLAY; ++K) {
            const std::int64_t layer = (K - 1) * NRC;
            const int type_below = BCFTYP[K];
            const float* top_below = BOTELEV + static_cast<std::int64_t>(BOTIDX[K] - 1) * NRC;
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                const std::int64_t n = layer + n2d;
                if (!pair(n, n + NRC)) continue;
                const double hb = lower_head(HNEW, n + NRC, type_below, top_below + n2d);
                BUFF[n] = flow(HNEW[n], hb, CV[n]);
            }
        }
    }
    const std::string_view label = FACE_LABELS[dir - 1];
    if (IBD == 1) UBUDSV(io, STEPNUM, PERNUM, label, BCFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
    else if (IBD == 2)
        UBDSV1(io, STEPNUM, PERNUM, label, BCFCBUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST, DELT, TPER, TSIM, IBOUND);
}

// --- the calls of the driver -----------------------------------------------------------------

void SGWF1BCF6S(Simulation& sim) {
    const Gwf1Bcf6& bcf = sim.bcf;
    SGWF1BCF6S(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(),
               sim.IBOUND(), sim.HPREV(), sim.RX.ptr(bcf.loc.STOPRIM), sim.BOTELEV(), sim.NBOTELEV,
               sim.BOTIDX.data(), sim.RX.ptr(bcf.loc.STOSEC), sim.DELT, sim.SSFLAG[sim.PERNUM], sim.NUMCOL,
               sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM, bcf.BCFCBUNIT, sim.ICBCFL, sim.BUFF(), sim.IULIST,
               sim.TPER, sim.TSIM, bcf.BCFTYP.data());
}

void SGWF1BCF6F(Simulation& sim) {
    const Gwf1Bcf6& bcf = sim.bcf;
    SGWF1BCF6F(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(),
               sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.DELT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sim.STEPNUM, sim.PERNUM, bcf.BCFCBUNIT, sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.TPER, sim.TSIM,
               sim.BOTELEV(), sim.NBOTELEV, sim.BOTIDX.data(), sim.bas.CHTOCHFLG, bcf.BCFTYP.data());
}

void SGWF1BCF6B(Simulation& sim, int IDIR) {
    const Gwf1Bcf6& bcf = sim.bcf;
    SGWF1BCF6B(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sim.STEPNUM, sim.PERNUM, bcf.BCFCBUNIT, sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.DELT, sim.TPER,
               sim.TSIM, IDIR, 0, sim.bas.CHTOCHFLG, 1, sim.NUMCOL, 1, sim.NUMROW, 1, sim.NUMLAY, sim.BOTELEV(),
               sim.NBOTELEV, sim.BOTIDX.data(), bcf.BCFTYP.data());
}

}  // namespace vld
