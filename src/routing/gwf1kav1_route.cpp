// The routing engine: parcels and fronts along one branch (ROUTE and its
// searches), and the sequencing of the branches through the junctions with
// the node discharges of a routing step.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/units.hpp"
#include "routing/gwf1kav1.hpp"

namespace vld {

namespace {

// Cross-sectional area of discharge q in the interval starting at node j.
float area_of(const KavBranch& br, int j, float q) {
    // No discharge gives AO itself; the power term is kept to positive q, where a fractional A2 is
    // defined.
    return q > 0.0f ? br.AO[j] + br.A1[j] * std::pow(q, br.A2[j]) : br.AO[j];
}

// An event time in hundredths of a second: the value formed in floating
// point is limited to -2 NTICK .. 2 NTICK before it becomes an integer, so a
// tiny celerity cannot overflow it.
std::int64_t ticks(double v, std::int64_t NTICK) {
    // The limit lies past the end of the step, so a limited positive time is too late to be chosen
    // as an event.
    const double lim = 2.0 * static_cast<double>(NTICK);
    if (!(v > -lim)) v = -lim;  // also a NaN
    if (v > lim) v = lim;
    return static_cast<std::int64_t>(v);
}

int routing_step(const KavState& st, float DTSEC) {
    // The 0.501 rounds the quotient to the nearest step instead of cutting it off: RCLOCK 5, DTSEC
    // 3600 and STARTSTEP 4 give 5 - 4 + 1 = 2.
    return static_cast<int>(st.RCLOCK * 3600.0f / DTSEC + 0.501f) - st.STARTSTEP + 1;
}

void print_parcels(Units& io, int IULIST, const char* label, int NP, const float* v) {
    io.print(IULIST, label, fmt::OutItem(std::span<const float>(v + 1, static_cast<std::size_t>(NP))));
}

}  // namespace

// A front less than about 0.1 beyond P still counts as reached, since the scaled difference is
// truncated: with fronts at 0, 50 and 100, P = 49.95 gives 2. The result is 0 when even the first
// front lies farther beyond P, so callers that index with it must raise it to 1.
int FKAI(int N, const float* pos, float P) {
    for (int K = 1; K <= N; ++K)
        if (std::trunc((P - pos[K]) * 10.0f) < 0.0f) return K - 1;
    return N;
}

// Uses the same 0.1 tolerance as FKAI: with nodes at 0, 100 and 200, P = 99.95 already belongs to
// interval 2. The result stays within 1 to N - 1, so J + 1 is a valid node; this needs at least
// two nodes.
int FMX(int N, float P, const float* nodepos) {
    if (P <= nodepos[1]) return 1;
    int J = N;
    for (int L = 1; L <= N; ++L)
        if (std::trunc((nodepos[L] - P) * 10.0f) > 0.0f) {
            J = L - 1;
            break;
        }
    return J >= N ? N - 1 : J;
}

// L stops at the first node strictly beyond P, or at N, so a node exactly at P counts and the last
// node does not.
void FTPT(int J, int N, float& Q, const float* lat, const float* nodepos, float P) {
    int L = 1;
    while (!(L >= N || nodepos[L] > P)) ++L;
    for (int i = J + 1; i <= L - 1; ++i) {
        // A withdrawal cannot carry a deficit past the next node: Q = 2 with inflows -5 and 3 goes
        // to -3, is reset to 0 and ends at 3. The last addition is not reset, so Q can come back
        // negative.
        if (Q <= 0.0f) Q = 0.0f;
        Q += lat[i];
    }
}

KavBranch kav_branch(KavState& st, int b) {
    // The pointers lead into the state itself, so what the engine writes to TRB and LATQ lands
    // there directly; only NODECOUNT is copied.
    return KavBranch{st.AO[b].data(), st.A1[b].data(),      st.A2[b].data(),  st.BEDSLOPE[b].data(), st.W1[b].data(),
                     st.W2[b].data(), st.NODEPOS[b].data(), st.TRB[b].data(), st.LATQ[b].data(),     st.NODECOUNT[b]};
}

// Integrates the cross-sectional area from XA to XB piece by piece, each piece ending at the next
// front or node, and returns the smallest and largest discharge met. With areas of 20 up to a
// front at 50 and 16 from there to 100, the volume is 50 * 20 + 50 * 16 = 1800.
void FVOL(const KavBranch& br, int K0, int NP, const float* F, const float* PX, const float* lat, float& vol, float XA,
          float XB, float& qmin, float& qmax) {
    const int NN = br.NN;
    const float* pos = br.NODEPOS;
    vol = 0.0f;
    float xl = XA;
    int k = K0 < 1 ? 1 : K0;
    float q = F[k];
    int j = FMX(NN, PX[k], pos);
    // The discharge at XA is that of the starting parcel plus the lateral inflows between its
    // front and XA.
    FTPT(j, NN, q, lat, pos, XA);
    j = FMX(NN, XA, pos);
    qmin = qmax = q;
    // Every pass moves to the next parcel or the next node: the loop ends
    // within NP + NN passes (the bound also ends it on values that do not
    // compare, such as a NaN).
    for (int pass = 0; pass <= NP + NN + 1; ++pass) {
        const float area = area_of(br, j, q);
        qmin = std::min(qmin, q);
        qmax = std::max(qmax, q);
        // After the last parcel a position past the nodes stands in for the next front, so that
        // the remaining pieces end at nodes.
        float xr = k < NP ? PX[k + 1] : XB + pos[NN];
        // With a front exactly on a node, the node is passed first and the parcel's discharge then
        // replaces q. A parcel starting at a node must therefore already include that node's
        // inflow.
        if (xr < pos[j + 1]) {
            ++k;
            q = F[k];
            xr = PX[k];
        } else {
            xr = pos[j + 1];
            q += lat[j + 1];
            ++j;
            if (j >= NN) xr = XB;
        }
        if (xr >= XB) xr = XB;
        vol += (xr - xl) * area;
        xl = xr;
        if (xr >= XB) break;
    }
}

float FC(const KavBranch& br, int I, const float* F, const float* PX, const float* lat, float FLOWTOL) {
    const int NN = br.NN;
    const float* pos = br.NODEPOS;
    float C = 0.0f;
    const int j = FMX(NN, PX[I], pos);
    const int ju = FMX(NN, PX[I - 1], pos);
    float AU = br.AO[j], AD = br.AO[j];
    float qu = F[I - 1];
    float xs = PX[I];
    // A front at a node is looked at from just below it, so that the node's inflow is part of the
    // upstream discharge even if the front lies a little short of the node.
    if (std::fabs(PX[I] - pos[j]) < 0.1f) xs = pos[j] + 0.1f;
    FTPT(ju, NN, qu, lat, pos, xs);
    if (qu <= 0.0f) qu = 0.0f;
    const float qa = (qu + F[I]) / 2.0f;
    if (qa > FLOWTOL) C = std::pow(qa, 1.0f - br.A2[j]) / (br.A1[j] * br.A2[j]);
    if (qu > FLOWTOL) AU = br.AO[j] + br.A1[j] * std::pow(qu, br.A2[j]);
    if (F[I] > FLOWTOL) AD = br.AO[j] + br.A1[j] * std::pow(F[I], br.A2[j]);
    float d = std::fabs(AU - AD);
    // An area difference above 0.1 is judged relative to the mean discharge. With AO = 10, A1 = 2,
    // A2 = 0.5 and discharges 9 and 4, the areas are 16 and 14, d is 2 / 6.5 = 0.31, and C becomes
    // 5 / 2 = 2.5.
    if (d > 0.1f) d = std::fabs((AU - AD) / qa);
    if (d > 0.01f) C = (qu - F[I]) / (AU - AD);
    return C;
}

namespace {

void too_many_shocks(Units& io, int& IFAIL, int N) {
    io.print(CONSOLE, " Too many shocks in branch", N);
    IFAIL = 21;
}

// Mixing of every front over its dispersion length (B); false when the
// parcel list would overflow.
bool mix_fronts(Units& io, KavState& st, const KavBranch& br, float DTSEC, int& IFAIL, int IULIST, int N, int& NP,
                float* F, float* PX) {
    const int NN = br.NN;
    const float* pos = br.NODEPOS;
    const float* LATQ = br.LATQ;
    const float FLOWTOL = st.FLOWTOL, VOLTOL = st.VOLTOL;
    // Zones are two dispersion lengths long, so this minimum lets at most KAV_NOSH - NN full zones
    // fit in the branch. A length of 90000 with 300 nodes gives 50, or 900 zones of 100.
    const float DLMIN = (pos[NN] - pos[1]) * 0.5f / static_cast<float>(KAV_NOSH - NN);
    const bool debug = st.DEBUGFLG == 1 && N == 1;
    int KR = 1;
    float XR = PX[1];
    for (;;) {
        // Each pass treats the front between parcels KL and KL + 1; XR carries the end of the
        // previous zone forward so that zones do not overlap.
        const int KL = KR;
        if (KL >= NP) return true;
        float XL = XR;
        const int j = FMX(NN, PX[KL + 1], pos);
        const float q = F[KL];
        float DL = 0.0f;
        if (q > 0.0f) {
            // A parcel without discharge has no dispersion length and raises
            // no warning.
            DL = std::sqrt(std::pow(q, 1.0f - br.W2[j]) * DTSEC / (br.W1[j] * br.BEDSLOPE[j]));
            // This equals the dispersion length divided by the distance a front travels in the
            // step at the celerity for q. Above 1.15 it only sets the warning code 1; RTBR stops
            // on codes above 20.
            const float ratio = br.A1[j] * br.A2[j] * std::pow(q, (br.A2[j] - 0.5f) - br.W2[j] * 0.5f) /
                                std::sqrt(br.W1[j] * br.BEDSLOPE[j] * DTSEC);
            if (ratio > 1.15f && IFAIL < 1) IFAIL = 1;
        }
        // Shorter lengths leave the front sharp; the negated test also takes this way for a NaN.
        if (!(DL >= 1.0f)) {
            KR = KL + 1;
            XR = PX[KR];
            continue;
        }
        if (DL < DLMIN) {
            DL = DLMIN;
            io.print(IULIST, " Dispersion length increased to keep", " NS < NOSH");
        }
        // A start within 1 % of DL of the previous zone's end stays at that end, which avoids a
        // sliver between them. For DL = 100 and a previous end at 500, a front at 600.5 keeps 500,
        // while one at 610 starts its zone at 510.
        if (std::fabs(((PX[KL + 1] - DL) - XL) * 100.0f) > DL) XL = std::max(PX[KL + 1] - DL, XL);
        XR = std::min(XL + 2.0f * DL, pos[NN]);
        KR = FKAI(NP, PX, XR);
        if (KR <= KL) {  // the zone does not reach past its own front: nothing to mix
            KR = KL + 1;
            XR = PX[KR];
            continue;
        }
        // The zone stops halfway to the first front it does not include.
        if (1 < KR && KR < NP) XR = std::min(XR, (PX[KR] + PX[KR + 1]) * 0.5f);
        if (KR == KL + 1) {
            float qt = F[KL];
            FTPT(FMX(NN, PX[KL], pos), NN, qt, LATQ, pos, PX[KR]);
            // A lone front whose jump is below FLOWTOL, once the inflows on the way are counted,
            // is left as it is.
            if (std::fabs(F[KR] - qt) < FLOWTOL) continue;
        }
        float VM = 0.0f, QS = 0.0f, QL = 0.0f;
        // VM is the volume the mixed zone must keep, and the extreme discharges QS and QL found in
        // it bracket the mixed discharge.
        FVOL(br, KL, NP, F, PX, LATQ, VM, XL, XR, QS, QL);
        if (debug) io.print(IULIST, "COMPUTE VOLUMES WITH ", "KL,KR,XL,XR,DL", KL, KR, XL, XR, DL);
        {
            // Parcel KR will start at XR instead of its old front, so the inflows in between must
            // be added to its discharge first.
            float qr = F[KR];
            FTPT(FMX(NN, PX[KR], pos), NN, qr, LATQ, pos, XR);
            F[KR] = qr;
        }
        int KA = 0, NS = 0;
        // When the zone starts beyond the front of KL, or KL is the first parcel, KL stays and the
        // mixed parcel follows it; otherwise the mixed parcel replaces KL. With NP = 10, KL = 3
        // and KR = 4 the first case gives 11 parcels: one front has become two.
        if (KL == 1 || XL > PX[KL]) {
            KA = KL + 1;
            NS = NP + KL - KR + 2;
        } else {
            KA = KL;
            NS = NP + KL - KR + 1;
        }
        if (NS > KAV_NOSH) {
            too_many_shocks(io, IFAIL, N);
            return false;
        }
        if (NS > NP)
            for (int K = NP; K >= KR; --K) {
                PX[K + 1] = PX[K];
                F[K + 1] = F[K];
            }
        PX[KA + 1] = XR;
        F[KA + 1] = F[KR];
        PX[KA] = XL;
        // A zone that reaches the end of the branch leaves no parcel behind it, so the entry after
        // KA is dropped.
        if (XR >= pos[NN]) --NS;
        if (KA + 2 <= NS && NP > NS)
            for (int K = KA + 2; K <= NS; ++K) {
                PX[K] = PX[K + NP - NS];
                F[K] = F[K + NP - NS];
            }
        NP = NS;

        // Volume matching: the discharge of the mixed parcel that gives the
        // zone its volume VM again, bracketed by QS and QL.
        float lo = 0.0f, hi = 0.0f, V = 0.0f;
        const float qmin_mixed = 1.01f * FLOWTOL;
        F[KA] = qmin_mixed;
        FVOL(br, KA, NP, F, PX, LATQ, V, XL, XR, lo, hi);
        // If the smallest trial discharge already holds too much volume, the answer lies below it
        // and the bracket starts at 0; otherwise QS is positive and its logarithm can be used
        // below.
        QS = V < VM ? std::max(QS, qmin_mixed) : 0.0f;
        float VS = 0.0f, VL = 0.0f;
        F[KA] = QS;
        FVOL(br, KA, NP, F, PX, LATQ, VS, XL, XR, lo, hi);
        F[KA] = QL;
        FVOL(br, KA, NP, F, PX, LATQ, VL, XL, XR, lo, hi);
        if (debug) io.print(IULIST, "Start,VM", VM);
        float dv = VL - VS;
        // In single precision the volumes of a long zone may never resolve
        // VOLTOL: the matching stops after 100 trials, keeping the last.
        for (int trial = 0; trial < 100 && std::fabs(dv) > VOLTOL; ++trial) {
            float QT = 0.0f;
            if (QS > 0.0f) {
                // Interpolates along a power curve through both ends of the bracket: discharges 1
                // and 4 with volumes 100 and 200 give e = 2, so VM = 150 leads to 4 * 0.75^2 =
                // 2.25. The linear form serves a lower end of 0.
                const float e = (std::log(QL) - std::log(QS)) / (std::log(VL) - std::log(VS));
                QT = QL * std::pow(VM / VL, e);
            } else {
                QT = QS + (QL - QS) * (VM - VS) / (VL - VS);
            }
            // Leaving here keeps the last finite discharge in F[KA].
            if (!std::isfinite(QT)) break;
            float VT = 0.0f;
            F[KA] = QT;
            FVOL(br, KA, NP, F, PX, LATQ, VT, XL, XR, lo, hi);
            dv = VM - VT;
            if (dv > 0.0f) {
                QS = QT;
                VS = VT;
            } else {
                QL = QT;
                VL = VT;
            }
            if (debug) io.print(IULIST, "QS,VS,QL,VL,QT,VT", QS, VS, QL, VL, QT, VT);
        }
        // The parcel after the mixed one becomes KL of the next pass, with XR still at its start.
        KR = KA + 1;
    }
}

// The event of front I (F.1).
void front_event(KavWork& w, const KavBranch& br, int I, int NP, const float* PX, std::int64_t NTICK, float DTSEC) {
    const float* pos = br.NODEPOS;
    // Kinds are 1 for the end of the step, 2 for reaching the next node and 3 for catching front I
    // + 1; 0 marks a front that is finished. Because the later tests accept equal times, a tie
    // goes to the node over the end of the step, and to the catch over both.
    w.EVKIND[I] = 1;
    w.EVTIME[I] = NTICK;
    const int j = FMX(br.NN, PX[I], pos);
    std::int64_t tn = 2 * NTICK;
    if (w.CEL[I] > 0.0f)
        tn = w.MOVTIME[I] + ticks(static_cast<double>((pos[j + 1] - PX[I]) * 100.0f / w.CEL[I] + 0.5f), NTICK);
    if (tn <= w.EVTIME[I]) {
        w.EVKIND[I] = 2;
        w.EVTIME[I] = tn;
    }
    if (I < NP) {
        // The two positions may belong to different times, so both are carried back to the start
        // of the step and the meeting time counts from there. A front at 100 at time 1000 with
        // celerity 5, behind one at 160 at time 0 with celerity 2, has a gap of 160 - 100 + 50 =
        // 110 and meets it at 11000 / 3, or 3667.
        const float gap =
            PX[I + 1] - PX[I] +
            (static_cast<float>(w.MOVTIME[I]) * w.CEL[I] - static_cast<float>(w.MOVTIME[I + 1]) * w.CEL[I + 1]) * 0.01f;
        const float closing = w.CEL[I] - w.CEL[I + 1];
        if (closing > gap / DTSEC) {
            // Without a closing speed (the gap is then not above 0) the
            // fronts meet at once, at the later of their current times.
            const std::int64_t tc = closing != 0.0f ? ticks(static_cast<double>(gap * 100.0f / closing + 0.5f), NTICK)
                                                    : std::max(w.MOVTIME[I], w.MOVTIME[I + 1]);
            if (tc <= w.EVTIME[I]) {
                w.EVKIND[I] = 3;
                w.EVTIME[I] = tc;
            }
        }
    }
}

// The tributary volume that node j delivers up to time t to the parcel
// below a front with discharge q; returns whether the withdrawal took all
// of q.
bool account_node(KavWork& w, const float* TRB, int j, float q, std::int64_t t) {
    // Settles the time since the node was last accounted for, during which q arrived from above. A
    // withdrawal is capped at q: q = 2 and TRB = -5 over 10 seconds take 20, not 50.
    const float dt = static_cast<float>(t - w.NODETIME[j]) * 0.01f;
    const bool limited = q + TRB[j] < 0.0f;
    if (limited)
        w.NODEVOL[j] -= dt * q;
    else
        w.NODEVOL[j] += dt * TRB[j];
    w.NODETIME[j] = t;
    return limited;
}

}  // namespace

// Updates the parcel list in place. On entry LATQ holds the lateral inflows of the previous step
// and TRB those requested for this one; on return LATQ holds the rates in force at the end of the
// step and TRB, at interior nodes, the mean rate delivered. A full parcel list sets IFAIL 21 and
// leaves the list half changed.
void ROUTE(Units& io, KavState& st, KavWork& w, const KavBranch& br, float DTSEC, int& IFAIL, int IULIST, int N,
           int& NP, float* F, float* PX) {
    const int NN = br.NN;
    const float* pos = br.NODEPOS;
    float* TRB = br.TRB;
    float* LATQ = br.LATQ;
    const float FLOWTOL = st.FLOWTOL;
    const bool debug = st.DEBUGFLG == 1;

    // A. The inflow of the step at the upstream end.
    LATQ[1] = TRB[1];
    // Only a change of at least FLOWTOL opens a new parcel; a smaller one just resets the
    // discharge of the first.
    if (std::fabs(LATQ[1] - F[1]) >= FLOWTOL) {
        if (NP + 1 > KAV_NOSH) return too_many_shocks(io, IFAIL, N);
        ++NP;
        for (int K = NP - 1; K >= 1; --K) {
            PX[K + 1] = PX[K];
            F[K + 1] = F[K];
        }
    }
    F[1] = LATQ[1];
    {
        const float area = area_of(br, 1, F[1]);
        PX[1] = 0.0f;
        // For the mixing alone, the first parcel starts upstream of node 1 by the distance its
        // water travels in the step: 3600 seconds at discharge 10 and area 20 give 1800. It is put
        // back at the node afterwards.
        if (area > br.AO[1]) PX[1] = pos[1] - DTSEC * F[1] / area;
    }

    // B. Dispersion mixing; C. the ends of the list.
    if (!mix_fronts(io, st, br, DTSEC, IFAIL, IULIST, N, NP, F, PX)) return;
    if (PX[NP] >= pos[NN] && NP > 1) --NP;
    PX[1] = pos[1];
    const int J = routing_step(st, DTSEC);
    if (debug) {
        io.print(IULIST, " AFTER MIX J,N", J, N);
        print_parcels(io, IULIST, " PX=", NP, PX);
        print_parcels(io, IULIST, " F=", NP, F);
    }

    // D. Fronts at the interior nodes whose tributary inflow changed.
    for (int i = 1; i <= NN; ++i) {
        w.NODETIME[i] = 0;
        w.NODEVOL[i] = 0.0f;
    }
    for (int i = 2; i <= NN - 1; ++i) {
        if (!(std::fabs(LATQ[i] - TRB[i]) >= FLOWTOL)) continue;
        // LATQ still holds the old inflows here, so the parcel set at the node carries the old
        // discharge below it. The celerities, computed with TRB, see the new inflow above, and the
        // change travels down as a front.
        const int K = std::max(1, FKAI(NP, PX, pos[i]));
        const float area = area_of(br, i, F[K]);
        // No front is added when one already lies within the distance that a discharge of FLOWTOL
        // would cover in the step.
        const float tol = area > 0.0f ? FLOWTOL * DTSEC / area : 0.01f;
        if (std::fabs(pos[i] - PX[K]) < tol) continue;
        if (NP + 1 > KAV_NOSH) return too_many_shocks(io, IFAIL, N);
        ++NP;
        for (int L = NP - 1; L >= K + 1; --L) {
            PX[L + 1] = PX[L];
            F[L + 1] = F[L];
        }
        PX[K + 1] = pos[i];
        float q = F[K];
        FTPT(FMX(NN, PX[K], pos), NN, q, LATQ, pos, pos[i]);
        F[K + 1] = q > 0.0f ? q : 0.0f;
    }
    if (debug) {
        io.print(IULIST, "AFTER TF SHOCKS");
        print_parcels(io, IULIST, "PX=", NP, PX);
        print_parcels(io, IULIST, "F=", NP, F);
    }

    // E. Celerities of the fronts.
    for (int I = 2; I <= NP; ++I) {
        w.CEL[I] = FC(br, I, F, PX, TRB, FLOWTOL);
        w.MOVTIME[I] = 0;
    }
    const std::int64_t NTICK = static_cast<std::int64_t>(DTSEC * 100.0f + 0.5f);

    // F. Every front moves to its own next event, in time order.
    for (int I = 2; I <= NP; ++I) front_event(w, br, I, NP, PX, NTICK, DTSEC);
    for (;;) {
        int I = 0;
        std::int64_t best = NTICK;
        // Accepting equal times makes the most downstream of several simultaneous fronts move
        // first.
        for (int K = 2; K <= NP; ++K)
            if (w.EVKIND[K] != 0 && w.EVTIME[K] <= best) {
                best = w.EVTIME[K];
                I = K;
            }
        if (I == 0) break;
        if (w.EVKIND[I] == 3 && I >= NP) {  // the front it was to catch has left the branch
            front_event(w, br, I, NP, PX, NTICK, DTSEC);
            if (w.EVKIND[I] == 3) w.EVKIND[I] = 1;
            continue;
        }
        // The interval is found before the move, since afterwards the front may already count as
        // being in the next one.
        int j = FMX(NN, PX[I], pos);
        PX[I] += w.CEL[I] * 0.01f * static_cast<float>(w.EVTIME[I] - w.MOVTIME[I]);
        const int kind = w.EVKIND[I];
        // Setting the position exactly removes the rounding left by the whole-number time.
        if (kind == 2) PX[I] = pos[j + 1];
        if (kind == 3 && w.CEL[I + 1] <= 0.0f) PX[I] = PX[I + 1];
        w.MOVTIME[I] = w.EVTIME[I];
        if (kind == 1) {
            w.EVKIND[I] = 0;
            continue;
        }
        if (kind == 2) {
            ++j;
            if (j >= NN) {  // the front left the branch
                w.EVKIND[I] = 0;
                --NP;
                continue;
            }
            // The parcel now starts below the node, so its discharge takes in the node's inflow,
            // or becomes 0 when the withdrawal used all of it.
            if (account_node(w, TRB, j, F[I], w.EVTIME[I]))
                F[I] = 0.0f;
            else
                F[I] += TRB[j];
        } else {  // kind 3: front I caught front I+1
            // A meeting within 1 of the next node counts as being at it, so the node's volume is
            // settled with the discharge of the vanishing parcel before that is overwritten.
            if (std::fabs(PX[I] - pos[j + 1]) < 1.0f) {
                ++j;
                account_node(w, TRB, j, F[I], w.EVTIME[I]);
            }
            w.CEL[I] = w.CEL[I + 1];
            F[I] = F[I + 1];
            w.EVTIME[I] = w.EVTIME[I + 1];
            for (int K = I + 1; K <= NP - 1; ++K) {
                PX[K] = PX[K + 1];
                w.MOVTIME[K] = w.MOVTIME[K + 1];
                w.EVKIND[K] = w.EVKIND[K + 1];
                w.CEL[K] = w.CEL[K + 1];
                F[K] = F[K + 1];
                w.EVTIME[K] = w.EVTIME[K + 1];
            }
            --NP;
        }
        // F.7: the changed front and the front behind it.
        w.CEL[I] = FC(br, I, F, PX, TRB, FLOWTOL);
        if (I > 2) {
            const float gap =
                PX[I] - PX[I - 1] +
                (static_cast<float>(w.MOVTIME[I - 1]) * w.CEL[I - 1] - static_cast<float>(w.MOVTIME[I]) * w.CEL[I]) *
                    0.01f;
            const float closing = w.CEL[I - 1] - w.CEL[I];
            if (closing >= gap / DTSEC) {
                const std::int64_t tc = closing != 0.0f
                                            ? ticks(static_cast<double>(gap * 100.0f / closing + 0.5f), NTICK)
                                            : std::max(w.MOVTIME[I - 1], w.MOVTIME[I]);
                if (tc <= w.EVTIME[I - 1]) {
                    w.EVKIND[I - 1] = 3;
                    w.EVTIME[I - 1] = tc;
                }
            }
        }
        front_event(w, br, I, NP, PX, NTICK, DTSEC);
    }

    // G. The tributary volume each interior node delivered over the step.
    for (int i = 2; i <= NN - 1; ++i) {
        // Taken just above the node, so that its own inflow is not part of the arriving discharge
        // qt.
        const float xr = pos[i] - 0.1f;
        const int K = std::max(1, FKAI(NP, PX, xr));
        float qt = F[K];
        FTPT(FMX(NN, PX[K], pos), NN, qt, TRB, pos, xr);
        // The passing fronts settled the node only up to their own times; this adds the remainder
        // up to the end of the step.
        const float dt = static_cast<float>(NTICK - w.NODETIME[i]) * 0.01f;
        if (qt + TRB[i] < 0.0f) {
            w.NODEVOL[i] -= dt * qt;
            // A capped withdrawal is stored as what was really taken, which the next step compares
            // with its new inflow.
            LATQ[i] = -qt;
        } else {
            w.NODEVOL[i] += dt * TRB[i];
            LATQ[i] = TRB[i];
        }
        TRB[i] = w.NODEVOL[i] / DTSEC;
    }
    if (debug) {
        io.print(IULIST, "AFTER MOVE J,N, PX=", J, N,
                 fmt::OutItem(std::span<const float>(PX + 1, static_cast<std::size_t>(NP))));
        print_parcels(io, IULIST, "F", NP, F);
    }
}

// --- branch sequencing --------------------------------------------------------------

void PRERTE(KavState& st) {
    for (int B = 1; B <= st.NUMBRANCH; ++B) {
        // The count is restored first because it bounds the parcel copy below. TRB is not restored
        // here.
        st.PARCOUNT[B] = st.PARCOUNTSV[B];
        for (int I = 1; I <= st.NODECOUNT[B]; ++I) st.LATQ[B][I] = st.LATQSV[B][I];
        for (int K = 1; K <= st.PARCOUNT[B]; ++K) {
            st.PARFLOW[B][K] = st.PARFLOWSV[B][K];
            st.PARPOS[B][K] = st.PARPOSSV[B][K];
        }
    }
}

void SETJNVL(const KavState& st, KavBranches<int>& JUNCOPEN, KavBranches<int>& BRPENDING) {
    for (int I = 1; I <= KAV_MXBR; ++I) {
        BRPENDING[I] = 1;
        // A junction marked 1 still waits for inflow; numbers above NUMJUNC start at 0, so
        // branches that begin there can be routed at once.
        JUNCOPEN[I] = I <= st.NUMJUNC ? 1 : 0;
    }
}

void RTBR(Units& io, KavArea& a, int& IFAIL, int IULIST, KavBranches<int>& JUNCOPEN, int& CURJUNC, int& CURBRANCH,
          KavBranches<int>& BRPENDING) {
    KavState& st = a.st;
    KavWork& w = a.wk;
    const float DTSEC = st.DT * 3600.0f;
    IFAIL = 0;
    CURBRANCH = 0;
    for (int B = 1; B <= st.NUMBRANCH; ++B)
        if (BRPENDING[B] != 0 && JUNCOPEN[st.UPJUNC[B]] == 0) {
            CURBRANCH = B;
            break;
        }
    // The input is checked to give the junctions an order, so a branch is
    // always ready; without one the step cannot go on.
    if (CURBRANCH == 0) {
        IFAIL = 22;
        return;
    }
    const int B = CURBRANCH;
    // Routing works on a copy, so a failure leaves PARCOUNT, PARFLOW and PARPOS of the branch as
    // they were.
    w.count = st.PARCOUNT[B];
    for (int K = 1; K <= w.count; ++K) {
        w.flow[K] = st.PARFLOW[B][K];
        w.pos[K] = st.PARPOS[B][K];
    }
    ROUTE(io, st, w, kav_branch(st, B), DTSEC, IFAIL, IULIST, B, w.count, w.flow.data(), w.pos.data());
    if (IFAIL > 20) return;
    st.PARCOUNT[B] = w.count;
    for (int K = 1; K <= w.count; ++K) {
        st.PARFLOW[B][K] = w.flow[K];
        st.PARPOS[B][K] = w.pos[K];
    }
    BRPENDING[B] = 0;
    CURJUNC = st.DNJUNC[B];
    // Provisional: SETJV2 marks the junction as waiting again if another branch that ends there is
    // still unrouted.
    JUNCOPEN[CURJUNC] = 0;
    st.NODEFLOW[B][1] = st.TRB[B][1];
}

// Needs the discharge at the last node of the branch just routed, so FGQ must have run along it
// first. Inflows of 6 and 4 with a JUNCFRAC of 0.3 give that outgoing branch 3.
void SETJV2(KavState& st, KavBranches<int>& JUNCOPEN, int CURJUNC, const KavBranches<int>& BRPENDING) {
    float sum = 0.0f;
    for (int K = 1; K <= st.NUMBRANCH; ++K)
        if (st.DNJUNC[K] == CURJUNC) {
            if (BRPENDING[K] != 0) JUNCOPEN[CURJUNC] = 1;
            sum += st.NODEFLOW[K][st.NODECOUNT[K]];
        }
    // With a branch still pending the sum is incomplete and is not passed on.
    if (JUNCOPEN[CURJUNC] != 0) return;
    for (int K = 1; K <= st.NUMBRANCH; ++K)
        if (st.UPJUNC[K] == CURJUNC) st.TRB[K][1] = sum * st.JUNCFRAC[K];
}

// Gets the discharge below node I + 1 from a volume balance over the interval, so nodes must be
// taken in downstream order, after ROUTE has turned TRB into delivered means. An inflow of 10, a
// tributary of 1 and a volume falling from 7200 to 3600 in one hour give 10 + 1 + 1 = 12.
void FGQ(Units& io, KavState& st, int I, int k, int IULIST, int b, float VOLSTART) {
    const KavBranch br = kav_branch(st, b);
    const int NP = st.PARCOUNT[b];
    const float* F = st.PARFLOW[b].data();
    const float* PX = st.PARPOS[b].data();
    const int K = FKAI(NP, PX, br.NODEPOS[I]);
    float lo = 0.0f, hi = 0.0f;
    FVOL(br, K, NP, F, PX, br.LATQ, st.REACHVOLEND[b][I], br.NODEPOS[I], br.NODEPOS[I + 1], lo, hi);
    float& q = st.NODEFLOW[b][I + 1];
    q = st.NODEFLOW[b][I] + br.TRB[I + 1] + (VOLSTART - st.REACHVOLEND[b][I]) / (st.DT * 3600.0f);
    if (q < 0.0f)
        io.write(IULIST, "('Computed negative flow of',G14.3,' at',I4,' branch',I3,' node',I3)", q, k, b, I + 1);
    // Comes after the message, which thus shows the computed value; the next interval starts from
    // the zeroed one.
    if (q < st.FLOWTOL) q = 0.0f;
    if (st.DEBUGFLG == 1) io.print(IULIST, "VO,V(I,N,J),AQ", VOLSTART, st.REACHVOLEND[b][I], q);
}

// Same rounding as in routing_step, with the step length taken directly in the units of RCLOCK.
int kav_step_number(const KavState& st) { return static_cast<int>(st.RCLOCK / st.DT + 0.501f) - st.STARTSTEP + 1; }

}  // namespace vld
