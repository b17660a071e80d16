// The convertible-layer and storage terms of the sensitivity solves under
// layer-property and block-centred flow.
#include "sensitivity/sen1lpf1_un.hpp"

#include "boundaries/gwf1hfb6.hpp"
#include "context/simulation.hpp"
#include "flow/gwf1bcf6.hpp"
#include "flow/gwf1lpf1.hpp"
#include "sensitivity/sen1bas6.hpp"
#include "sensitivity/sen1hfb6.hpp"

namespace vld {

// Cells are numbered with columns varying fastest, then rows, then layers, so cell (J, I, K) sits
// at (K-1)*NRC + (I-1)*NUMCOL + (J-1) in every full-grid array here. The terms are subtracted from
// what RIGHTSIDE already holds, so a second call in one assembly would count the storage twice.
// DELT is a divisor and must not be 0; the callers come here only in transient periods (SSFLAG 0).
void previous_storage_terms(float* RIGHTSIDE, const float* HSENSOLD, const float* HPREV, const float* STOPRIM,
                            const float* STOSEC, const float* BOTELEV, float DELT, int NUMCOL, int NUMROW, int NUMLAY,
                            const FlowLayers& layers) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    int q = 0;  // planes of STOSEC: one per convertible layer
    for (int K = 1; K <= NUMLAY; ++K) {
        const std::int64_t layer = (K - 1) * NRC;
        if (!layers.convertible(K)) {
            for (std::int64_t n = layer; n < layer + NRC; ++n) RIGHTSIDE[n] -= STOPRIM[n] * HSENSOLD[n] / DELT;
            continue;
        }
        // The rank must advance for each convertible layer in order, because STOSEC has no planes
        // for the others. With layers 1 and 3 of three convertible, layer 3 has rank 2 and reads
        // the plane that starts at NRC, not at 2*NRC.
        ++q;
        const float* top = layers.top(BOTELEV, NRC, K);
        const float* sec = STOSEC + (q - 1) * NRC;
        for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
            const std::int64_t n = layer + n2d;
            // A head exactly at the top counts as secondary: with HPREV 20 and top 20 the capacity
            // comes from STOSEC. The negated test keeps equality on that side.
            const bool secondary = !(HPREV[n] > top[n2d]);
            const float capacity = secondary ? sec[n2d] : STOPRIM[n];
            RIGHTSIDE[n] -= capacity * HSENSOLD[n] / DELT;
        }
    }
}

// Corrects a coupling that the matrix treats as if the flow from above still followed the lower
// head. The caller picks the convertible layers; this routine does not test the layer's type, only
// that a layer above exists.
void partly_saturated_inflow_terms(float* RIGHTSIDE, const double* HNEW, const double* HSENS,
                                   const std::int32_t* IBOUND, const float* CV, const float* BOTELEV, int NUMCOL,
                                   int NUMROW, int /*NUMLAY*/, const FlowLayers& layers, int K) {
    // Layer 1 has no layer above it, and n - NRC would index before the start of the arrays.
    if (K < 2) return;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t layer = (K - 1) * NRC;
    const float* top = layers.top(BOTELEV, NRC, K);
    for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
        const std::int64_t n = layer + n2d, above = n - NRC;
        if (IBOUND[n] == 0 || IBOUND[above] == 0) continue;
        // The head is compared with the top as the flow formulation compares it.
        if (!(static_cast<float>(HNEW[n]) < top[n2d])) continue;
        // CV of the upper cell is the conductance between layers K-1 and K. With CV 2 and HSENS
        // 0.5, V is 1: the upper cell's right-hand side rises by 1 and the lower cell's falls by
        // 1, so the pair stays balanced apart from rounding to float.
        const double V = static_cast<double>(CV[above]) * HSENS[n];
        RIGHTSIDE[above] = static_cast<float>(RIGHTSIDE[above] + V);
        RIGHTSIDE[n] = static_cast<float>(RIGHTSIDE[n] - V);
    }
}

// Gathers what the shared horizontal routine needs for one layer. The per-layer tables of T are
// indexed from 1, by K itself, while planes of arrays start at (K - 1) * NRC. The result only
// points into HK and HANI, so those arrays must stay in place while it is used.
ThicknessFaces lpf_thickness_faces(const float* HK, const float* HANI, const LpfTables& T, int K, std::int64_t NRC) {
    ThicknessFaces L;
    L.mean = lpf_face_mean(T.LAYAVG[K]);
    L.KR = HK + (K - 1) * NRC;
    const float chani = T.CHANI[K];
    // A positive CHANI is the anisotropy itself and leaves APLANE null, which is how the column
    // loop recognises a constant value. Otherwise its negative is a plane number counted from 1:
    // CHANI -2 selects the plane that starts at HANI + NRC.
    if (chani > 0.0f)
        L.A = chani;
    else
        L.APLANE = HANI + (static_cast<std::int64_t>(-chani) - 1) * NRC;
    L.averaged = true;
    L.topless = false;
    return L;
}

// Visits each face once, from its left or back cell, and works in three steps whose order matters:
// the derivatives D1 and D2 of the conductance before any barrier, their conversion to the series
// conductance if a barrier lies on the face, and the addition to both cells' right-hand sides.
// Barrier data are touched only when BARLIST is not null.
void horizontal_thickness_terms(const double* HNEW, const double* HSENS, int NUMCOL, int NUMROW, int NUMLAY,
                                const std::int32_t* IBOUND, float* RIGHTSIDE, const float* top, const float* bottom,
                                const float* CR, const float* CC, const float* DELR, const float* DELC, int K,
                                const ThicknessFaces& L, const float* BARLIST, int NBARACT,
                                const BarrierFaceIndex* FACES) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t layer = (K - 1) * NRC;
    const float* KR = L.KR;
    auto below_top = [&](std::int64_t n2d) { return HNEW[layer + n2d] < static_cast<double>(top[n2d]); };
    // Whether the saturated thickness follows the head.
    auto follows = [&](std::int64_t n2d) { return L.topless || below_top(n2d); };
    // Not limited to the top, so it is meaningful only for a cell whose thickness follows its
    // head; the loops call it only after that test.
    auto thickness = [&](std::int64_t n2d) { return HNEW[layer + n2d] - static_cast<double>(bottom[n2d]); };
    // dC/dZ of one cell of a face under the harmonic mean: C^2 L / (2 W F
    // Z^2) with L the cell's length along the flow, W the face width and F
    // the cell's conductivity (times its anisotropy); 0 where the
    // denominator is 0 (a cell with no saturated thickness or no
    // conductivity adds nothing).
    auto derivative = [](double C, double Lc, double W, double F, double Z) {
        // From C = 2 W T1 T2 / (T1 L2 + T2 L1) with T = F Z. With W, L1 and L2 all 100, F 1 and
        // both thicknesses 10, C is 10 and the derivative is 10 * 10 * 100 / (2 * 100 * 1 * 100) =
        // 0.5; raising one thickness to 11 gives C 10.48, which agrees.
        const double den = 2.0 * W * F * Z * Z;
        return den != 0.0 ? C * C * Lc / den : 0.0;
    };
    // Under the other means the derivatives of the mean the face was formed
    // with, from the saturated thicknesses and values of the flow package
    // (F the conductivity times the anisotropy A; the values the mean took
    // include A where the package averages the anisotropic values).
    auto saturated = [&](std::int64_t n2d) {
        // Unlike thickness, this holds for both cells of a face: a cell that does not follow its
        // head gets its full thickness, top minus bottom. The other means need both values even
        // when only one cell contributes a derivative.
        return static_cast<float>((follows(n2d) ? HNEW[layer + n2d] : static_cast<double>(top[n2d])) -
                                  static_cast<double>(bottom[n2d]));
    };
    // Overwrites D1 and D2 with the derivatives of a mean other than the harmonic one. A1 and A2
    // are 1 along rows. They enter the averaged values only when L.averaged is set, but always
    // enter the conductivities passed on as F.
    auto mean_derivatives = [&](std::int64_t a, std::int64_t b, float A1, float A2, double C, double L1, double L2,
                                double W, bool ba, bool bb, double& D1, double& D2) {
        const float Z1 = saturated(a), Z2 = saturated(b);
        const float B1 = L.averaged ? A1 : 1.0f, B2 = L.averaged ? A2 : 1.0f;
        // The logarithmic mean of conductivities averages values without thickness; the other
        // means here take transmissivities, so Z is multiplied in for them alone.
        const bool transmissivities = L.mean != FaceMean::LogConductivity;
        const float V1 = transmissivities ? KR[a] * Z1 * B1 : KR[a] * B1;
        const float V2 = transmissivities ? KR[b] * Z2 * B2 : KR[b] * B2;
        face_mean_thickness_derivatives(L.mean, V1, V2, static_cast<double>(A1) * KR[a],
                                        static_cast<double>(A2) * KR[b], Z1, Z2, C, L1, L2, W, D1, D2);
        // The derivatives come back for both cells, so that of a cell whose thickness is fixed has
        // to be cleared; otherwise its HSENS would add a false term.
        if (!ba) D1 = 0.0;
        if (!bb) D2 = 0.0;
    };
    // A barrier on the face from a to b: the face conductance is then the
    // series one of C0, the conductance before the barrier (what D1 and D2
    // were formed with), and the barrier's, which grows with the mean
    // thickness of the two cells, so by half of each partly saturated cell's.
    auto barrier_derivatives = [&](const float* rec, std::int64_t a, std::int64_t b, bool ba, bool bb, double W,
                                   double& D1, double& D2) {
        // The mean thickness is computed once from both cells and used for both derivatives, even
        // when only one cell follows its head.
        const double THK = (barrier_cell_thickness(HNEW[layer + a], top[a], bottom[a]) +
                            barrier_cell_thickness(HNEW[layer + b], top[b], bottom[b])) /
                           2.0f;
        // The last argument is the change of the mean thickness per unit of this cell's thickness.
        // In a topless layer a cell can follow its head while above the top; its own conductance
        // then still varies, but the barrier's share is 0.
        D1 = ba ? barrier_series_derivative(rec, THK, W, D1, below_top(a) ? 0.5 : 0.0) : 0.0;
        D2 = bb ? barrier_series_derivative(rec, THK, W, D2, below_top(b) ? 0.5 : 0.0) : 0.0;
    };
    // Declared at function scope because FACES is pointed at it and the face loops below read it
    // through barrier_on.
    BarrierFaceIndex own;
    if (BARLIST != nullptr && FACES == nullptr) {
        index_barrier_faces(own, BARLIST, NBARACT, NUMCOL, NUMROW, NUMLAY);
        FACES = &own;
    }
    auto barrier_on = [&](int I, int J, bool along_row) {
        return BARLIST != nullptr ? active_barrier_on_face(*FACES, BARLIST, NBARACT, I, J, K, along_row) : nullptr;
    };
    // The term of one face between a and b (2-D indices of layer K).
    auto face = [&](std::int64_t a, std::int64_t b, double D1, double D2) {
        // Total change of the conductance with the parameter through both heads. With h1 10, h2 8
        // and DC 0.5 the first cell gains 1 and the second loses 1; the opposite signs keep the
        // face from creating or losing water.
        const double DC = HSENS[layer + a] * D1 + HSENS[layer + b] * D2;
        const double h1 = HNEW[layer + a], h2 = HNEW[layer + b];
        RIGHTSIDE[layer + a] = static_cast<float>(RIGHTSIDE[layer + a] - (h2 - h1) * DC);
        RIGHTSIDE[layer + b] = static_cast<float>(RIGHTSIDE[layer + b] - (h1 - h2) * DC);
    };

    // Along rows.
    if (NUMCOL > 1) {
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J < NUMCOL; ++J) {
                const std::int64_t a = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1), b = a + 1;
                if (IBOUND[layer + a] == 0 || IBOUND[layer + b] == 0) continue;
                const bool ba = follows(a), bb = follows(b);
                // With both thicknesses fixed the conductance does not depend on the heads, so the
                // barrier lookup can be skipped as well.
                if (!ba && !bb) continue;
                const float* rec = barrier_on(I, J, true);
                // On a barrier face CR already holds the series conductance, while D1 and D2 must
                // be formed with the one before the barrier, which the record keeps. Along rows
                // the face width is the row's DELC and the flow lengths are the two columns' DELR.
                const double C = rec != nullptr ? list_field(rec, hfblist::FACE_COND) : CR[layer + a], W = DELC[I - 1];
                double D1 = ba ? derivative(C, DELR[J - 1], W, KR[a], thickness(a)) : 0.0;
                double D2 = bb ? derivative(C, DELR[J], W, KR[b], thickness(b)) : 0.0;
                // This must come before the barrier step, which takes D1 and D2 as derivatives of
                // the conductance before the barrier and replaces them with those of the series
                // one.
                if (L.mean != FaceMean::Harmonic)
                    mean_derivatives(a, b, 1.0f, 1.0f, C, DELR[J - 1], DELR[J], W, ba, bb, D1, D2);
                if (rec != nullptr) barrier_derivatives(rec, a, b, ba, bb, W, D1, D2);
                face(a, b, D1, D2);
            }
        }
    }
    // Along columns, with each cell's horizontal anisotropy.
    if (NUMROW > 1) {
        for (int I = 1; I < NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t a = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1), b = a + NUMCOL;
                if (IBOUND[layer + a] == 0 || IBOUND[layer + b] == 0) continue;
                const bool ba = follows(a), bb = follows(b);
                if (!ba && !bb) continue;
                const double A1 = L.APLANE == nullptr ? L.A : L.APLANE[a];
                const double A2 = L.APLANE == nullptr ? L.A : L.APLANE[b];
                const float* rec = barrier_on(I, J, false);
                // The roles of the spacings are swapped from the row loop: the face width is the
                // column's DELR and the flow lengths are the two rows' DELC. CC of cell a belongs
                // to the face to the next row, NUMCOL cells further on.
                const double C = rec != nullptr ? list_field(rec, hfblist::FACE_COND) : CC[layer + a], W = DELR[J - 1];
                double D1 = ba ? derivative(C, DELC[I - 1], W, A1 * KR[a], thickness(a)) : 0.0;
                double D2 = bb ? derivative(C, DELC[I], W, A2 * KR[b], thickness(b)) : 0.0;
                if (L.mean != FaceMean::Harmonic)
                    mean_derivatives(a, b, static_cast<float>(A1), static_cast<float>(A2), C, DELC[I - 1], DELC[I], W,
                                     ba, bb, D1, D2);
                if (rec != nullptr) barrier_derivatives(rec, a, b, ba, bb, W, D1, D2);
                face(a, b, D1, D2);
            }
        }
    }
}

// Handles the faces within layer K and the one below it. The face above is left to the call for
// layer K-1, since only the upper cell's saturated thickness enters the vertical derivative. The
// layer's type is not tested here, so callers must pass convertible layers only.
void SSEN1LPF1NL(const double* HNEW, const double* HSENS, int NUMCOL, int NUMROW, int NUMLAY, const float* HK,
                 const float* VKA, const float* DELR, const float* DELC, const std::int32_t* IBOUND, float* RIGHTSIDE,
                 const float* BOTELEV, int /*NBOTELEV*/, const float* CR, const float* CC, const float* CV, int K,
                 const float* HANI, const LpfTables& T, const float* BARLIST, int NBARACT,
                 const BarrierFaceIndex* FACES) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t layer = (K - 1) * NRC;
    // The top of a layer is the plane just before its bottom plane in BOTELEV. With BOTIDX[K] 3
    // the bottom starts at 3*NRC and the top at 2*NRC; counting by K instead would go wrong
    // wherever a confining bed adds a plane.
    const float* top = BOTELEV + static_cast<std::int64_t>(T.BOTIDX[K] - 1) * NRC;
    const float* bottom = BOTELEV + static_cast<std::int64_t>(T.BOTIDX[K]) * NRC;
    horizontal_thickness_terms(HNEW, HSENS, NUMCOL, NUMROW, NUMLAY, IBOUND, RIGHTSIDE, top, bottom, CR, CC, DELR, DELC,
                               K, lpf_thickness_faces(HK, HANI, T, K, NRC), BARLIST, NBARACT, FACES);
    auto below_top = [&](std::int64_t n2d) { return HNEW[layer + n2d] < static_cast<double>(top[n2d]); };
    // Vertically: the half-cell resistance of the upper cell, through its
    // saturated thickness, times the head difference the flow takes. Into a
    // cell of a convertible layer whose head is below its top the flow runs
    // from the upper head to that top (the flow formulation's vertical-flow
    // correction), so the top stands for the lower head there.
    if (NUMLAY > 1 && K < NUMLAY) {
        const bool lower_convertible = T.LAYTYP[K + 1] != 0;
        const float* lower_top = BOTELEV + static_cast<std::int64_t>(T.BOTIDX[K + 1] - 1) * NRC;
        for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
            const std::int64_t n = layer + n2d, m = n + NRC;
            if (IBOUND[n] == 0 || IBOUND[m] == 0 || !below_top(n2d)) continue;
            // VKA is the vertical conductivity itself where LAYVKA is 0 and otherwise the ratio of
            // horizontal to vertical: HK 10 with VKA 5 gives 2.
            const double VK = T.LAYVKA[K] == 0 ? static_cast<double>(VKA[n])
                                               : static_cast<double>(HK[n]) / static_cast<double>(VKA[n]);
            const double area = static_cast<double>(DELR[n2d % NUMCOL]) * static_cast<double>(DELC[n2d / NUMCOL]);
            const double den = 2.0 * VK * area;
            // Without vertical conductivity or vertical conductance the face carries no flow to
            // differentiate, and a zero den would make the division below fail.
            if (den == 0.0 || CV[n] == 0.0f) continue;
            // The upper half cell adds the resistance Z / (2 VK area) to 1/CV, so dCV/dZ is -CV^2
            // / (2 VK area). With CV 2, VK 1 and area 100 it is -0.02: a thicker saturated part
            // lengthens the path and lowers the conductance.
            const double D = -static_cast<double>(CV[n]) * static_cast<double>(CV[n]) / den;
            const double DC = HSENS[n] * D;
            const double hk = HNEW[n];
            double hb = HNEW[m];
            // With hk 12, hb 5 and a lower top of 8, the difference used is -4 rather than -7.
            if (lower_convertible && static_cast<float>(hb) < lower_top[n2d]) hb = lower_top[n2d];
            RIGHTSIDE[n] = static_cast<float>(RIGHTSIDE[n] - (hb - hk) * DC);
            RIGHTSIDE[m] = static_cast<float>(RIGHTSIDE[m] - (hk - hb) * DC);
        }
    }
}

void SEN1LPF1UN(int SSFLAG, float DELT, int NUMCOL, int NUMROW, int NUMLAY, const float* HSENSOLD, const double* HNEW,
                const double* HSENS, const float* DELR, const float* DELC, const std::int32_t* IBOUND, float* RIGHTSIDE,
                const float* STOPRIM, const float* CR, const float* CC, int ITERNUM, const float* STOSEC,
                const float* HK, const float* BOTELEV, int NBOTELEV, const float* HPREV, const float* CV,
                const float* HANI, const float* VKA, const LpfTables& T, const float* BARLIST, int NBARACT,
                const BarrierFaceIndex* FACES) {
    const FlowLayers layers = lpf_layers(T);
    // HSENS holds the sensitivities of the previous iteration, so the first iteration has none to
    // use. The storage term further down depends on HSENSOLD alone and is added in every
    // iteration.
    if (ITERNUM > 1) {
        BarrierFaceIndex own;
        // Built once here so that the per-layer calls share it; passing null on would make each
        // convertible layer build its own index.
        if (BARLIST != nullptr && FACES == nullptr) {
            index_barrier_faces(own, BARLIST, NBARACT, NUMCOL, NUMROW, NUMLAY);
            FACES = &own;
        }
        for (int K = 1; K <= NUMLAY; ++K) {
            if (T.LAYTYP[K] == 0) continue;
            SSEN1LPF1NL(HNEW, HSENS, NUMCOL, NUMROW, NUMLAY, HK, VKA, DELR, DELC, IBOUND, RIGHTSIDE, BOTELEV, NBOTELEV,
                        CR, CC, CV, K, HANI, T, BARLIST, NBARACT, FACES);
            partly_saturated_inflow_terms(RIGHTSIDE, HNEW, HSENS, IBOUND, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY, layers,
                                          K);
        }
    }
    if (SSFLAG == 0)
        previous_storage_terms(RIGHTSIDE, HSENSOLD, HPREV, STOPRIM, STOSEC, BOTELEV, DELT, NUMCOL, NUMROW, NUMLAY,
                               layers);
}

// Without an active barrier package the list and index are passed as null and the count as 0,
// which switches off every barrier branch below.
void SEN1LPF1UN(Simulation& sim) {
    const Gwf1Lpf1& lpf = sim.lpf;
    const SensitivityArrays a = sensitivity_arrays(sim);
    const bool barriers = sim.TYPEUNIT[slot::HFB6] > 0;
    SEN1LPF1UN(sim.SSFLAG[sim.PERNUM], sim.DELT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, a.HSENSOLD, sim.HNEW(), a.HSENS,
               sim.DELR(), sim.DELC(), sim.IBOUND(), sim.RIGHTSIDE(), sim.X.ptr(lpf.STOPRIM), sim.CR(), sim.CC(),
               sim.ITERNUM, sim.X.ptr(lpf.STOSEC), sim.X.ptr(lpf.HK), sim.BOTELEV(), sim.NBOTELEV, sim.HPREV(),
               sim.CV(), sim.X.ptr(lpf.HANI), sim.X.ptr(lpf.VKA), lpf_tables(sim),
               barriers ? sim.RX.ptr(sim.hfb.HFBLIST) : nullptr, barriers ? sim.hfb.NBARACT : 0,
               barriers ? &sim.hfb.faces : nullptr);
}

ThicknessFaces bcf_thickness_faces(const Simulation& sim, int K) {
    const Gwf1Bcf6& bcf = sim.bcf;
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    int plane = 0;  // of BCFHY: the layer's rank among the layers of type 1 and 3
    // BCFHY has planes only for head-dependent layers. With types 1, 0 and 3, layer 3 has rank 2
    // and its plane starts at NRC. Layer K must itself be of type 1 or 3, or the rank would point
    // to an earlier layer's plane.
    for (int L = 1; L <= K; ++L) plane += bcf_head_dependent(bcf.BCFTYP[L]) ? 1 : 0;
    ThicknessFaces f;
    f.mean = bcf_face_mean(bcf.BCFAVG[K]);
    f.KR = sim.RX.ptr(bcf.loc.BCFHY) + (plane - 1) * NRC;
    // BCFTRPY is indexed from 0, unlike BCFTYP and BCFAVG, which take K directly.
    f.A = sim.RX.ptr(bcf.loc.BCFTRPY)[K - 1];
    f.averaged = false;
    f.topless = bcf.BCFTYP[K] == 1;
    return f;
}

// The horizontal and vertical terms need separate loops because they apply to different layer
// types: type 1 has only the thickness terms, type 2 only the inflow correction, and type 3 both.
void bcf_sensitivity_terms(Simulation& sim) {
    const Gwf1Bcf6& bcf = sim.bcf;
    const SensitivityArrays a = sensitivity_arrays(sim);
    const FlowLayers layers = bcf_layers(bcf.BCFTYP.data(), sim.BOTIDX.data());
    if (sim.ITERNUM > 1) {
        const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
        const bool barriers = sim.TYPEUNIT[slot::HFB6] > 0;
        for (int K = 1; K <= sim.NUMLAY; ++K) {
            if (!bcf_head_dependent(bcf.BCFTYP[K])) continue;
            horizontal_thickness_terms(sim.HNEW(), a.HSENS, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IBOUND(),
                                       sim.RIGHTSIDE(), layers.top(sim.BOTELEV(), NRC, K),
                                       sim.BOTELEV() + static_cast<std::int64_t>(sim.BOTIDX[K]) * NRC, sim.CR(),
                                       sim.CC(), sim.DELR(), sim.DELC(), K, bcf_thickness_faces(sim, K),
                                       barriers ? sim.RX.ptr(sim.hfb.HFBLIST) : nullptr, barriers ? sim.hfb.NBARACT : 0,
                                       barriers ? &sim.hfb.faces : nullptr);
        }
        // Starts at layer 2 because the correction needs a cell above.
        for (int K = 2; K <= sim.NUMLAY; ++K)
            if (layers.convertible(K))
                partly_saturated_inflow_terms(sim.RIGHTSIDE(), sim.HNEW(), a.HSENS, sim.IBOUND(), sim.CV(),
                                              sim.BOTELEV(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, layers, K);
    }
    // Kept outside the iteration test, since the previous step's sensitivities are already known
    // in the first iteration.
    if (sim.SSFLAG[sim.PERNUM] == 0)
        previous_storage_terms(sim.RIGHTSIDE(), a.HSENSOLD, sim.HPREV(), sim.RX.ptr(bcf.loc.STOPRIM),
                               sim.RX.ptr(bcf.loc.STOSEC), sim.BOTELEV(), sim.DELT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
                               layers);
}

}  // namespace vld
