// Multi-node well package: cell-to-well conductances, switching at the
// start of a step, and the terms of every outer iteration.
#include <cmath>

#include "boundaries/gwf1mnw1.hpp"
#include "context/simulation.hpp"

namespace vld {

MnwAquifer mnw_aquifer(Simulation& sim) {
    MnwAquifer A;
    A.DELR = sim.DELR();
    A.DELC = sim.DELC();
    A.CR = sim.CR();
    A.CC = sim.CC();
    A.BOTELEV = sim.BOTELEV();
    A.HNEW = sim.HNEW();
    A.NUMCOL = sim.NUMCOL;
    A.NUMROW = sim.NUMROW;
    A.NUMLAY = sim.NUMLAY;
    A.MNWTOL = sim.mnw.MNWTOL;
    A.HEADDRY = mnw_headdry(sim);
    A.MNWPOWER = sim.mnw.MNWPOWER;
    A.LAYHDEP = sim.LAYHDEP.data();
    A.BOTIDX = sim.BOTIDX.data();
    A.bcf = sim.TYPEUNIT[slot::BCF6] > 0;
    A.lpf = sim.TYPEUNIT[slot::LPF] > 0;
    A.huf = sim.TYPEUNIT[slot::HUF2] > 0;
    if (A.bcf) {
        A.BCFTYP = sim.bcf.BCFTYP.data();
        A.BCFTRPY = sim.RX.ptr(sim.bcf.loc.BCFTRPY);
        if (sim.bcf.KB > 0) A.BCFHY = sim.RX.ptr(sim.bcf.loc.BCFHY);
    }
    if (A.lpf) {
        A.CHANI = sim.lpf.CHANI.data();
        A.HK = sim.X.ptr(sim.lpf.HK);
        A.HANI = sim.X.ptr(sim.lpf.HANI);
    } else if (A.huf) {
        A.HK = sim.X.ptr(sim.huf.HK);
        A.HKCOL = sim.X.ptr(sim.huf.HKCOL);
    }
    return A;
}

float CEL2WEL(const MnwAquifer& A, int N, float RW, float SKIN, float Q, float CP) {
    const int NUMCOL = A.NUMCOL, NUMROW = A.NUMROW, NRC = NUMCOL * NUMROW;
    const int n = N - 1;  // 0-based cell
    const int k = n / NRC + 1, i = (n % NRC) / NUMCOL + 1, j = n % NUMCOL + 1;
    const float tol = A.MNWTOL;
    const float DX = A.DELR[j - 1], DY = A.DELC[i - 1];
    const int bot = A.BOTIDX[k - 1];
    const std::int64_t plane2d = static_cast<std::int64_t>(i - 1) * NUMCOL + (j - 1);
    const float TOP = A.BOTELEV[static_cast<std::int64_t>(bot - 1) * NRC + plane2d];
    const float BOT = A.BOTELEV[static_cast<std::int64_t>(bot) * NRC + plane2d];

    float ani = 1.0f;
    if (A.lpf) {
        const float c = A.CHANI[k - 1];
        ani = c > 0.0f ? c : A.HANI[static_cast<std::int64_t>(-static_cast<int>(c) - 1) * NRC + plane2d];
    } else if (A.huf) {
        ani = A.HKCOL[n] / A.HK[n];
    } else if (A.bcf) {
        ani = A.BCFTRPY[k - 1];
    }

    float Tx = 0.0f, Ty = 0.0f;
    const bool head_dependent = A.LAYHDEP[k - 1] > 0;
    if (!head_dependent && A.bcf && !A.lpf && !A.huf) {
        float TXP = j < NUMCOL ? (DX + A.DELR[j]) * A.CR[n] / 2.0f : 0.0f;
        float TXM = j > 1 ? (DX + A.DELR[j - 2]) * A.CR[n - 1] / 2.0f : TXP;
        if (TXP < tol) TXP = TXM;
        if (TXM < tol) TXM = TXP;
        float TYP = i < NUMROW ? (DY + A.DELC[i]) * A.CC[n] / 2.0f : 0.0f;
        float TYM = i > 1 ? (DY + A.DELC[i - 2]) * A.CC[n - NUMCOL] / 2.0f : TYP;
        if (TYP < tol) TYP = TYM;
        if (TYM < tol) TYM = TYP;
        TXP /= DY;
        TXM /= DY;
        TYP /= DX;
        TYM /= DX;
        if (NUMROW < 2 || TYP < tol) {
            TYP = TXP;
            TYM = TXM;
        }
        if (NUMCOL < 2 || TXP < tol) {
            TXP = TYP;
            TXM = TYM;
        }
        Tx = TXP + TXM > tol ? 2.0f * TXP * TXM / (TXP + TXM) : 0.0f;
        Ty = TYP + TYM > tol ? 2.0f * TYP * TYM / (TYP + TYM) : 0.0f;
        if (Tx > tol && Ty < tol) Ty = Tx;
        if (Ty > tol && Tx < tol) Tx = Ty;
    } else if (!head_dependent) {
        Tx = (TOP - BOT) * (A.HK != nullptr ? A.HK[n] : 0.0f);
        Ty = Tx * ani;
    } else {
        float H = static_cast<float>(A.HNEW[n]);
        float K = 0.0f;
        if (A.lpf || A.huf) {
            H = std::min(H, TOP);
            K = A.HK[n];
        } else if (A.bcf) {
            if (A.BCFTYP[k - 1] == 3) H = std::min(H, TOP);
            int plane = 0;
            for (int kk = 1; kk <= k; ++kk)
                if (A.BCFTYP[kk - 1] == 1 || A.BCFTYP[kk - 1] == 3) ++plane;
            if (A.BCFHY != nullptr && plane > 0) K = A.BCFHY[static_cast<std::int64_t>(plane - 1) * NRC + plane2d];
        }
        float thick = H - BOT;
        const double dry = A.HNEW[n] - static_cast<double>(A.HEADDRY);
        if (dry * dry < 1.0E-25) thick = 0.0f;
        Tx = K * thick;
        if (Tx < 1.0E-25f) Tx = 0.0f;
        Ty = Tx * ani;
    }

    if (Tx < 1.0E-25f || Ty < 1.0E-25f || RW < 1.0E-25f) return std::sqrt(Tx * Ty);
    const float pi = 3.1415927f;
    // Isotropic cells (a ratio of exactly 1) need no powers: 1^0.25 is 1.
    const float ry = Ty / Tx, rx = Tx / Ty;
    const float a = ry == 1.0f ? 1.0f : std::pow(ry, 0.25f), b = rx == 1.0f ? 1.0f : std::pow(rx, 0.25f);
    const float re = 0.28f * std::sqrt((a * DX) * (a * DX) + (b * DY) * (b * DY)) / (a + b);
    const float T2 = 2.0f * pi * std::sqrt(Tx * Ty);
    const float AL = std::log(re / RW) / T2;
    float BL = 0.0f, CL = 0.0f;
    if (A.MNWPOWER <= 0.99f) {
        BL = SKIN / T2;
    } else {
        BL = SKIN;
        // The quadratic loss (power 2) is Cp |Q|, which the power gives exactly.
        const float e = A.MNWPOWER - 1.0f;
        CL = CP * (e == 1.0f ? std::fabs(Q) : std::pow(std::fabs(Q), e));
    }
    return 1.0f / (AL + BL + CL);
}

namespace {

// Whether the conductance of a node in cell N with loss coefficient CP and
// rate Q is what it was at the last formulate pass of the step: the
// transmissivities of a layer that is not head-dependent stay fixed under
// block-centred and layer-property flow without soil cells (unit flow and
// soil cells revise them every iteration), and the rate enters only through
// a nonlinear loss of nonzero coefficient (a power of at least 1 keeps Cp
// |Q|^(P-1) finite, so Cp = 0 adds exactly 0).
bool conductance_unchanged(const MnwAquifer& A, bool fixed_transmissivities, int N, float CP, float Q) {
    if (!fixed_transmissivities || A.LAYHDEP[(N - 1) / (A.NUMCOL * A.NUMROW)] > 0) return false;
    return A.MNWPOWER <= 0.99f || (CP == 0.0f && A.MNWPOWER >= 1.0f && std::isfinite(Q));
}

// Conductance of every node in a cell that is not inactive, from the rate
// in field RATE_FIELD. With REUSE, a node whose conductance cannot have
// changed since the last formulate pass keeps it: an inactive node of a
// layer that is not head-dependent does not turn active within a step.
void node_conductances(Simulation& sim, float* T, float s, int rate_field, bool reuse = false) {
    const MnwAquifer A = mnw_aquifer(sim);
    const std::int32_t* IBOUND = sim.IBOUND();
    const bool fixed = (A.bcf || A.lpf) && !A.huf && sim.TYPEUNIT[slot::REF] <= 0;
    for (int m = 1; m <= sim.mnw.NWELL2; ++m) {
        const int n = IFRL(mnw(T, m, 1));
        if (IBOUND[n - 1] == 0) continue;
        if (reuse && conductance_unchanged(A, fixed, n, mnw(T, m, 16), mnw(T, m, rate_field))) continue;
        const float Rw = mnw(T, m, 5);
        float C;
        if (Rw >= -s) {
            C = CEL2WEL(A, n, Rw, mnw(T, m, 6), mnw(T, m, rate_field), mnw(T, m, 16));
            if (Rw < s) C *= 1000.0f;
        } else {
            C = -Rw;
        }
        mnw(T, m, 11) = C;
    }
}

int sign_of(float q, float small) { return std::fabs(q) <= small ? 0 : (q > 0.0f ? 1 : -1); }

}  // namespace

void GWF1MNW1AD(Simulation& sim) {
    Gwf1Mnw1& w = sim.mnw;
    if (w.NWELL2 == 0) return;
    float* T = w.table(sim);
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    // The nonlinear loss follows each node's own rate of the last budget
    // (field 17), or, right after a new list, the rate read.
    node_conductances(sim, T, 1.0E-8f, 17);
    w.formulated_conductances = false;
    const float tol = w.MNWTOL;
    for (int m = 1; m <= w.NWELL2; ++m) {
        const float Qoff = mnw(T, m, 13), Qon = mnw(T, m, 14);
        float Qdes, Qact, QPOT, restart;
        int rec = m;
        if (mnw(T, m, 8) <= 1.0E30f) {
            const int n = IFRL(mnw(T, m, 1));
            Qdes = mnw(T, m, 15);
            Qact = mnw(T, m, 3);
            QPOT = (mnw(T, m, 7) - static_cast<float>(HNEW[n - 1])) * mnw(T, m, 11);
            restart = tol;
        } else {
            const int IEND = IFRL(mnw(T, m, 7));
            Qdes = mnw(T, IEND, 15);
            float SC = 0.0f, SCH = 0.0f;
            Qact = 0.0f;
            for (int i = m; i <= IEND; ++i) {
                const int n = IFRL(mnw(T, i, 1));
                if (IBOUND[n - 1] == 0) continue;
                SC += mnw(T, i, 11);
                SCH += mnw(T, i, 11) * static_cast<float>(HNEW[n - 1]);
                Qact += mnw(T, i, 3);
            }
            QPOT = mnw(T, IEND, 7) * SC - SCH;
            restart = std::fabs(Qdes) * tol;
            rec = IEND;
            m = IEND;
        }
        float F = std::fabs(Qdes) > tol ? QPOT / Qdes : 1.0f;
        if (F > 0.9999f) {
            F = 1.0f;
            QPOT = Qdes;
        }
        if (F < Qoff) {
            mnw(T, rec, 2) = 0.0f;
            mnw(T, rec, 3) = 0.0f;
        } else if (F > Qon && std::fabs(Qact) < restart) {
            mnw(T, rec, 2) = mnw(T, rec, 15);
            mnw(T, rec, 3) = QPOT;
        }
    }
}

void GWF1MNW1FM(Simulation& sim) {
    Gwf1Mnw1& w = sim.mnw;
    if (w.NWELL2 == 0) return;
    constexpr float s = 1.0E-20f;
    float* T = w.table(sim);
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const float tol = w.MNWTOL;
    const int it = sim.ITERNUM;
    node_conductances(sim, T, s, 3, w.formulated_conductances && it > 1);
    w.formulated_conductances = true;

    // Well heads of the multi-node wells.
    for (int m = 1; m <= w.NWELL2; ++m) mnw(T, m, 10) = 1.0E31f;
    for (int m = 1; m <= w.NWELL2; ++m) {
        if (mnw(T, m, 8) <= 1.0E30f) continue;
        const int IEND = IFRL(mnw(T, m, 7));
        const float Qdes = mnw(T, IEND, 2);
        float Q = Qdes, SC = 0.0f, SCH = 0.0f;
        for (int i = m; i <= IEND; ++i) {
            const int n = IFRL(mnw(T, i, 1));
            if (IBOUND[n - 1] == 0) {
                mnw(T, i, 3) = 0.0f;
                continue;
            }
            SC += mnw(T, i, 11);
            SCH += mnw(T, i, 11) * static_cast<float>(HNEW[n - 1]);
        }
        float HW = SC > s ? (Q + SCH) / SC : static_cast<float>(HNEW[IFRL(mnw(T, IEND, 1)) - 1]);
        const float S = static_cast<float>(sign_of(Qdes, s));
        const float Hlim = mnw(T, IEND, 7), Href = mnw(T, IEND, 8);
        const float DL = S * (Hlim - Href), DW = S * (HW - Href);
        if (DL < DW) {
            Q = Hlim * SC - SCH;
            HW = Hlim;
            if (it > 2) {
                const float frac = std::fabs(Qdes) <= tol ? 1.0f : Q / Qdes;
                if (frac < 1.0E-5f) {
                    Q = 0.0f;
                    HW = SC > s ? SCH / SC : HW;
                }
            }
        }
        for (int i = m; i <= IEND; ++i) {
            const int n = IFRL(mnw(T, i, 1));
            mnw(T, i, 10) = HW;
            mnw(T, i, 3) = (HW - static_cast<float>(HNEW[n - 1])) * mnw(T, i, 11);
        }
        m = IEND;
    }

    // Terms.
    for (int m = 1; m <= w.NWELL2; ++m) {
        const int n = IFRL(mnw(T, m, 1));
        if (IBOUND[n - 1] <= 0) continue;
        float Q = mnw(T, m, 3);
        const float Qdes = mnw(T, m, 2), C = mnw(T, m, 11);
        const double hn = HNEW[n - 1];
        int W = 0;
        float H = 0.0f;
        const bool single = mnw(T, m, 10) > 1.0E30f;
        if (single && C > s) {
            const float Hlim = mnw(T, m, 7), Href = mnw(T, m, 8);
            const float HW = static_cast<float>(hn) + Q / C;
            mnw(T, m, 10) = HW;
            const float S = static_cast<float>(sign_of(Qdes, s));
            const float DW = S * (HW - Href), DL = S * (Hlim - Href) - tol;
            const float F = std::fabs(Qdes) > s ? Q / Qdes : 1.0f;
            if (std::fabs(F) > 1.0f) Q = Qdes;
            if (F < s) Q = 0.0f;
            if (DW > DL && DL > s) W = 1;
            if ((Qdes - Q) * (Qdes - Q) > tol) W = 1;
            if (DW > DL && std::fabs(Q) < s) W = 0;
            if (DW < DL && std::fabs(Q) < s) W = 1;
            if (std::fabs(Qdes) < s || F > 1.0f - s) W = 0;
            H = Hlim;
        } else if (C < s) {
            Q = 0.0f;
            W = 0;
        } else if (it % 2 == 1 || std::fabs(Q) <= tol) {
            Q = mnw(T, m, 3);
            W = 0;
        } else {
            W = 1;
            H = mnw(T, m, 10);
        }
        const bool head_term = W == 1 && it > 1 && it < w.MNWITLIM;
        if (head_term) {
            Q = static_cast<float>((static_cast<double>(H) - hn)) * C;
            HEADCOEF[n - 1] -= C;
            RIGHTSIDE[n - 1] -= C * H;
        } else {
            RIGHTSIDE[n - 1] -= Q;
        }
        mnw(T, m, 3) = Q;
        // The head shown and saved for a single-node well is the one of the
        // rate just set, not the one the tests above formed from the rate
        // of the previous iteration: the limit when the well is held at it.
        if (single && C > s) mnw(T, m, 10) = head_term ? H : static_cast<float>(hn) + Q / C;
    }
}

}  // namespace vld
