// Conductance derivatives of layer-property flow with respect to the
// parameters of the package.
#include "sensitivity/sen1lpf1.hpp"

#include <cmath>

#include <algorithm>

#include "context/simulation.hpp"
#include "flow/gwf1lpf1.hpp"
#include "global/parutl1.hpp"
#include "sensitivity/sen1hfb6.hpp"

namespace vld {

namespace {

// The derivative of the harmonic-mean conductance W T1 T2 / (T1 D2 + T2 D1)
// (the formula the flow package evaluates, with W twice the face width) when
// the transmissivities change by dT1 and dT2. False where |S| <= 1e-24: the
// face then has no conductance to differentiate.
bool harmonic_derivative(double T1, double T2, double dT1, double dT2, double D1, double D2, double W, float& C,
                         float& DC) {
    const double P = T1 * T2, S = T1 * D2 + T2 * D1;
    if (!(std::fabs(S) > 1e-24)) return false;
    const double dP = T1 * dT2 + T2 * dT1, dS = D2 * dT1 + D1 * dT2;
    C = static_cast<float>(W * P / S);
    DC = static_cast<float>(W * (S * dP - P * dS) / (S * S));
    return true;
}

// The factor of cluster ICL at the neighbour cell N2 (0-based within the
// layer): 1 for a parameter without clusters in layers (LAYCL not positive).
// The cluster's planes are the caller's when it passes them (KNOWN), else
// found here.
float neighbour_factor(const ParameterTables& par, int LAYCL, int ICL, int IMULT, int IZONE, float BASE,
                       const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, std::int64_t NRC,
                       std::int64_t N2, std::string_view routine, const ClusterPlanes* known) {
    if (LAYCL <= 0) return 1.0f;
    if (known != nullptr) return cluster_factor(BASE, par.CLUSTAB[ICL], *known, N2);
    const ClusterPlanes planes = cluster_planes(IMULT, IZONE, MULTARR, ZONEARR, NMULTARR, NZONEARR, NRC, routine);
    return cluster_factor(BASE, par.CLUSTAB[ICL], planes, N2);
}

}  // namespace

namespace {

// The "HK  " derivative of the face conductance from cell (J, I, K) to the
// next column (ALONG_ROW) or row, once the cluster factors F1 of the cell
// and F2 of its neighbour are known; DC and HN2 are 0 on entry.
template <bool ALONG_ROW>
inline void hk_face_derivative(float& DC, float& THK2, double& HN2, float& C, int I, int J, int K, float F1, float F2,
                               int LAYTYP, const float* HK, int NUMCOL, std::int64_t NRC, const float* DELC,
                               const float* DELR, const double* HNEW, float THK1, const float* BOTTOM, const float* TOP,
                               const float* HANI, const LpfTables& T) {
    const std::int64_t n1 = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const std::int64_t n2 = ALONG_ROW ? n1 + 1 : n1 + NUMCOL;
    const std::int64_t layer = (K - 1) * NRC;
    double A1 = 1.0, A2 = 1.0;
    if (!ALONG_ROW) {
        const float chani = T.CHANI[K];
        if (chani > 0.0f) {
            A1 = A2 = chani;
        } else {
            const std::int64_t plane = (static_cast<std::int64_t>(-chani) - 1) * NRC;
            A1 = HANI[plane + n1];
            A2 = HANI[plane + n2];
        }
    }
    HN2 = HNEW[layer + n2];
    THK2 = lpf_saturated_thickness(LAYTYP > 0, HN2, TOP[n2], BOTTOM[n2]);
    const double W = ALONG_ROW ? 2.0 * DELC[I - 1] : 2.0 * DELR[J - 1];
    const double D1 = ALONG_ROW ? DELR[J - 1] : DELC[I - 1];
    const double D2 = ALONG_ROW ? DELR[J] : DELC[I];
    const double T1 = A1 * HK[layer + n1] * THK1, T2 = A2 * HK[layer + n2] * THK2;
    harmonic_derivative(T1, T2, A1 * F1 * THK1, A2 * F2 * THK2, D1, D2, W, C, DC);
}

}  // namespace

void SSEN1LPF1CH(float& DC, float& THK2, double& HN2, int I, int J, int K, std::string_view SELECTOR, int LAYCL,
                 int IMULT, float F1, const float* MULTARR, int IZONE, const std::int32_t* ZONEARR, float BASE,
                 int LAYTYP, const float* HK, int NUMCOL, int NUMROW, int /*NUMLAY*/, const float* DELC,
                 const float* DELR, const double* HNEW, float THK1, const float* BOTTOM, const float* TOP, int NMULTARR,
                 int NZONEARR, int ICL, float& C, const float* HANI, const ParameterTables& par, const LpfTables& T,
                 const ClusterPlanes* PLANES) {
    DC = 0.0f;
    HN2 = 0.0;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const bool along_row = SELECTOR == "CR";
    const std::int64_t n1 = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const std::int64_t n2 = along_row ? n1 + 1 : n1 + NUMCOL;

    const float F2 = neighbour_factor(par, LAYCL, ICL, IMULT, IZONE, BASE, MULTARR, ZONEARR, NMULTARR, NZONEARR, NRC,
                                      n2, "SSEN1LPF1CH", PLANES);
    if (LAYCL > 0 && F1 == 0.0f && F2 == 0.0f) return;
    if (along_row)
        hk_face_derivative<true>(DC, THK2, HN2, C, I, J, K, F1, F2, LAYTYP, HK, NUMCOL, NRC, DELC, DELR, HNEW, THK1,
                                 BOTTOM, TOP, HANI, T);
    else
        hk_face_derivative<false>(DC, THK2, HN2, C, I, J, K, F1, F2, LAYTYP, HK, NUMCOL, NRC, DELC, DELR, HNEW, THK1,
                                  BOTTOM, TOP, HANI, T);
}

void SSEN1LPF1CHN(float& DC, float& THK2, double& HN2, int I, int J, int K, int LAYCL, int IMULT, float F1,
                  const float* MULTARR, int IZONE, const std::int32_t* ZONEARR, float BASE, int LAYTYP, const float* HK,
                  int NUMCOL, int NUMROW, int /*NUMLAY*/, const float* DELC, const float* DELR, const double* HNEW,
                  float THK1, const float* BOTTOM, const float* TOP, int NMULTARR, int NZONEARR, int ICL, float& C,
                  const float* HANI, const ParameterTables& par, const LpfTables& T, const ClusterPlanes* PLANES) {
    DC = 0.0f;
    HN2 = 0.0;
    // A constant anisotropy does not come from the HANI array.
    if (T.CHANI[K] > 0.0f) return;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t n1 = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1), n2 = n1 + NUMCOL;
    const std::int64_t layer = (K - 1) * NRC;

    const float F2 = neighbour_factor(par, LAYCL, ICL, IMULT, IZONE, BASE, MULTARR, ZONEARR, NMULTARR, NZONEARR, NRC,
                                      n2, "SSEN1LPF1CHN", PLANES);
    if (LAYCL > 0 && F1 == 0.0f && F2 == 0.0f) return;

    const std::int64_t plane = (static_cast<std::int64_t>(-T.CHANI[K]) - 1) * NRC;
    HN2 = HNEW[layer + n2];
    THK2 = lpf_saturated_thickness(LAYTYP > 0, HN2, TOP[n2], BOTTOM[n2]);
    const double K1 = HK[layer + n1], K2 = HK[layer + n2];
    const double T1 = K1 * HANI[plane + n1] * THK1, T2 = K2 * HANI[plane + n2] * THK2;
    harmonic_derivative(T1, T2, K1 * F1 * THK1, K2 * F2 * THK2, DELC[I - 1], DELC[I], 2.0 * DELR[J - 1], C, DC);
}

void SSEN1LPF1CV(float& DCVD, float& DCVU, int& IBD, int& IBU, std::string_view parameter_type, int LAYCL, float BASE,
                 const float* MULTARR, int IMULT, int NUMCOL, int NUMROW, int IZONE, const float* CV,
                 const float* VKCBLAY, int NUMLAY, const float* DELR, const float* DELC, int J, int I, int K,
                 const float* HK, const std::int32_t* ZONEARR, const std::int32_t* IBOUND, int NMULTARR, int NZONEARR,
                 int ICL, const float* BOTELEV, int /*NBOTELEV*/, const float* VKA, const double* HNEW,
                 const ParameterTables& par, const LpfTables& T) {
    DCVD = DCVU = 0.0f;
    IBD = IBU = 0;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const std::int64_t n = (K - 1) * NRC + n2d;
    const float top = BOTELEV[static_cast<std::int64_t>(T.BOTIDX[K] - 1) * NRC + n2d];
    const float bottom = BOTELEV[static_cast<std::int64_t>(T.BOTIDX[K]) * NRC + n2d];
    if (K < NUMLAY) IBD = IBOUND[n + NRC];
    if (K > 1) IBU = IBOUND[n - NRC];
    const bool bed = parameter_type == "VKCB";
    if (IBOUND[n] == 0 || (bed && IBD == 0) || (!bed && IBD == 0 && IBU == 0)) return;

    float F = 1.0f;
    if (LAYCL > 0) {
        const ClusterPlanes planes =
            cluster_planes(IMULT, IZONE, MULTARR, ZONEARR, NMULTARR, NZONEARR, NRC, "SSEN1LPF1CV");
        F = cluster_factor(BASE, par.CLUSTAB[ICL], planes, n2d);
    }
    if (F == 0.0f) return;
    const double area = static_cast<double>(DELR[J - 1]) * static_cast<double>(DELC[I - 1]);

    if (bed) {
        // CV = area / (r1 + d / VKCB + r2): dCV = CV^2 d F / (VKCB^2 area).
        const double vkcb = VKCBLAY[n];
        if (vkcb == 0.0) return;
        const double d = static_cast<double>(bottom) -
                         static_cast<double>(BOTELEV[static_cast<std::int64_t>(T.BOTIDX[K + 1] - 1) * NRC + n2d]);
        const double cv = CV[n];
        DCVD = static_cast<float>(cv * cv * F * d / (vkcb * vkcb * area));
        return;
    }

    // The cell's vertical conductivity kv and its derivative dkv.
    double kv = 0.0, dkv = 0.0;
    if (T.LAYVKA[K] == 0) {
        kv = VKA[n];
        if (parameter_type != "HK  ") dkv = F;
    } else if (VKA[n] != 0.0f) {
        kv = static_cast<double>(HK[n]) / static_cast<double>(VKA[n]);
        dkv = parameter_type == "HK  " ? F / static_cast<double>(VKA[n])
                                       : -static_cast<double>(HK[n]) * F / (static_cast<double>(VKA[n]) * VKA[n]);
    }
    if (kv == 0.0 || dkv == 0.0) return;
    // A half cell of thickness Z has resistance Z / (2 kv) per unit area; a
    // conductance CV = area / (sum of resistances) changes by
    // CV^2 (Z / 2) dkv / (kv^2 area).
    const double per_thickness = 0.5 * dkv / (kv * kv * area);
    if (IBD != 0 && K < NUMLAY) {
        const double Z = lpf_saturated_thickness(T.LAYTYP[K] != 0, HNEW[n], top, bottom);
        const double cv = CV[n];
        DCVD = static_cast<float>(cv * cv * Z * per_thickness);
    }
    if (IBU != 0 && K > 1) {
        // The conductance to the cell above takes no resistance from a
        // partly saturated cell of a convertible layer.
        const bool partly = T.LAYTYP[K] != 0 && HNEW[n] < static_cast<double>(top);
        const double Z = partly ? 0.0 : static_cast<double>(top) - static_cast<double>(bottom);
        const double cv = CV[n - NRC];
        DCVU = static_cast<float>(cv * cv * Z * per_thickness);
    }
}

// --- confining-bed conductivity ------------------------------------------------------

void SSEN1LPF1VKCB(float* VKCBLAY, const float* MULTARR, int NUMCOL, int NUMROW, int NUMLAY, float B, int PERNUM,
                   const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int IP, const ParameterTables& par) {
    if (PERNUM >= 2) return;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for (int ic = par.PARSPAN[IP][1]; ic <= par.PARSPAN[IP][2] && ic >= 1; ++ic) {
        const Array1<int, 14>& cl = par.CLUSTAB[ic];
        const int LAY = cl[1];
        if (LAY < 1 || LAY >= NUMLAY) continue;
        const ClusterPlanes planes = cluster_planes(cl, MULTARR, ZONEARR, NMULTARR, NZONEARR, NRC, "SSEN1LPF1VKCB");
        float* plane = VKCBLAY + (LAY - 1) * NRC;
        for (std::int64_t c = 0; c < NRC; ++c) {
            const float m = planes.mult != nullptr ? planes.mult[c] : 1.0f;
            for (int k = cluster_additions(cl, planes, c); k > 0; --k) plane[c] = plane[c] + m * B;
        }
    }
}

void SEN1LPF1SV(const std::int32_t* ZONEARR, int PERNUM, int NUMCOL, int NUMLAY, int NMULTARR, int /*NPLIST*/,
                int NUMROW, int NZONEARR, const float* MULTARR, float* VKCBLAY, const ParameterTables& par) {
    if (PERNUM != 1 || NUMLAY < 2) return;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    std::fill(VKCBLAY, VKCBLAY + NRC * (NUMLAY - 1), 0.0f);
    // Every parameter of the type, listed in the sensitivity input or not,
    // makes up the bed's conductivity, as in the package's own bed array.
    for (int ip = 1; ip <= MXPAR; ++ip)
        if (par.PARTYP[ip] == "VKCB")
            SSEN1LPF1VKCB(VKCBLAY, MULTARR, NUMCOL, NUMROW, NUMLAY, par.PARVALUE[ip], PERNUM, ZONEARR, NMULTARR,
                          NZONEARR, ip, par);
}

void SEN1LPF1SV(Simulation& sim) {
    if (sim.NUMLAY < 2) return;
    SEN1LPF1SV(sim.ZONEARR(), sim.PERNUM, sim.NUMCOL, sim.NUMLAY, sim.NMULTARR, sim.drv.NPLIST, sim.NUMROW,
               sim.NZONEARR, sim.MULTARR(), sim.X.ptr(sim.lpf.SENVKCB), sim.par);
}

// --- the right-hand side of a parameter ----------------------------------------------

namespace {

// Adds DC x DH to RIGHTSIDE of cell A and takes it from cell B.
inline void conductance_term(float* RIGHTSIDE, std::int64_t A, std::int64_t B, double DC, double DH) {
    RIGHTSIDE[A] = static_cast<float>(RIGHTSIDE[A] + DC * DH);
    RIGHTSIDE[B] = static_cast<float>(RIGHTSIDE[B] - DC * DH);
}

}  // namespace

void SEN1LPF1FM(const float* MULTARR, const double* HNEW, int NUMCOL, int NUMROW, int NUMLAY, int SSFLAG,
                std::string_view SENPTYP, const float* HK, const float* DELR, const float* DELC,
                const std::int32_t* IBOUND, float DELT, float* RIGHTSIDE, const float* HPREV,
                const std::int32_t* ZONEARR, const float* CV, const float* VKCBLAY, int NMULTARR, int NZONEARR,
                int SENPIDX, const float* BOTELEV, int NBOTELEV, const float* VKA, int IUHFB, const float* BARLIST,
                int /*MAXBARACT*/, int NBARACT, const float* HANI, const ParameterTables& par, const LpfTables& T,
                const BarrierFaceIndex* FACES) {
    const FixedStr<4> type(SENPTYP);
    const bool hk = type == "HK  ", hani = type == "HANI", ss = type == "SS  ", sy = type == "SY  ";
    const bool vertical_type = type == "VKCB" || type == "VK  " || type == "VANI";
    if (!hk && !hani && !ss && !sy && !vertical_type) return;
    if ((ss || sy) && SSFLAG != 0) return;
    const bool barriers = IUHFB > 0 && BARLIST != nullptr;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    // The barrier of a face is found through an index of the active list:
    // the caller's when it was built for that list, else one built here.
    BarrierFaceIndex own;
    const BarrierFaceIndex* faces = FACES;
    if (barriers && (hk || hani) && (faces == nullptr || faces->NBARACT != NBARACT)) {
        index_barrier_faces(own, BARLIST, NBARACT, NUMCOL, NUMROW, NUMLAY);
        faces = &own;
    }

    for (int ICL = par.PARSPAN[SENPIDX][1]; ICL <= par.PARSPAN[SENPIDX][2] && ICL >= 1; ++ICL) {
        const Array1<int, 14>& cl = par.CLUSTAB[ICL];
        const int K = cl[1], IMULT = cl[2], IZONE = cl[3];
        if (K < 1 || K > NUMLAY) continue;
        const ClusterPlanes planes = cluster_planes(cl, MULTARR, ZONEARR, NMULTARR, NZONEARR, NRC, "SEN1LPF1FM");
        const std::int64_t layer = (K - 1) * NRC;
        const float* top = BOTELEV + static_cast<std::int64_t>(T.BOTIDX[K] - 1) * NRC;
        const float* bot = BOTELEV + static_cast<std::int64_t>(T.BOTIDX[K]) * NRC;
        const bool convertible = T.LAYTYP[K] != 0;

        // Across the right and front faces of the layer, each from its cell
        // of the lower column or row.
        if (hk || hani) {
            for (int I = 1; I <= NUMROW; ++I) {
                for (int J = 1; J <= NUMCOL; ++J) {
                    const std::int64_t n2 = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1), c = layer + n2;
                    if (IBOUND[c] == 0) continue;
                    const float F1 = cluster_factor(1.0f, cl, planes, n2);
                    const double HN1 = HNEW[c];
                    const float THK1 = lpf_saturated_thickness(convertible, HN1, top[n2], bot[n2]);
                    double term = 0.0;
                    float DC = 0.0f, THK2 = 0.0f, C = 0.0f;
                    double HN2 = 0.0;
                    // A face takes the cluster factors of both its cells, and
                    // has no derivative where both are 0.
                    if (hk && J < NUMCOL && IBOUND[c + 1] != 0) {
                        const float F2 = cluster_factor(1.0f, cl, planes, n2 + 1);
                        if (F1 != 0.0f || F2 != 0.0f)
                            hk_face_derivative<true>(DC, THK2, HN2, C, I, J, K, F1, F2, T.LAYTYP[K], HK, NUMCOL, NRC,
                                                     DELC, DELR, HNEW, THK1, bot, top, HANI, T);
                        if (DC != 0.0f && barriers)
                            SSEN1HFB6MD(C, "CR", DC, DELC, DELR, BARLIST, *faces, I, J, K, NBARACT, THK1, THK2);
                        if (DC != 0.0f) {
                            const double DH = HN1 - HN2;
                            term += DH * DC;
                            RIGHTSIDE[c + 1] = static_cast<float>(RIGHTSIDE[c + 1] - DH * DC);
                        }
                    }
                    if (I < NUMROW && IBOUND[c + NUMCOL] != 0) {
                        DC = 0.0f;
                        HN2 = 0.0;
                        if (hk) {
                            const float F2 = cluster_factor(1.0f, cl, planes, n2 + NUMCOL);
                            if (F1 != 0.0f || F2 != 0.0f)
                                hk_face_derivative<false>(DC, THK2, HN2, C, I, J, K, F1, F2, T.LAYTYP[K], HK, NUMCOL,
                                                          NRC, DELC, DELR, HNEW, THK1, bot, top, HANI, T);
                        } else
                            SSEN1LPF1CHN(DC, THK2, HN2, I, J, K, K, IMULT, F1, MULTARR, IZONE, ZONEARR, 1.0f,
                                         T.LAYTYP[K], HK, NUMCOL, NUMROW, NUMLAY, DELC, DELR, HNEW, THK1, bot, top,
                                         NMULTARR, NZONEARR, ICL, C, HANI, par, T, &planes);
                        if (DC != 0.0f && barriers)
                            SSEN1HFB6MD(C, "CC", DC, DELC, DELR, BARLIST, *faces, I, J, K, NBARACT, THK1, THK2);
                        if (DC != 0.0f) {
                            const double DH = HN1 - HN2;
                            term += DH * DC;
                            RIGHTSIDE[c + NUMCOL] = static_cast<float>(RIGHTSIDE[c + NUMCOL] - DH * DC);
                        }
                    }
                    RIGHTSIDE[c] = static_cast<float>(RIGHTSIDE[c] + term);
                }
            }
        }

        // Below and above: the flow into a cell of a convertible layer whose
        // head is below its top runs to that top.
        if (vertical_type || (hk && T.LAYVKA[K] != 0)) {
            auto lower_head = [&](std::int64_t c, int L) {
                const float t = BOTELEV[static_cast<std::int64_t>(T.BOTIDX[L] - 1) * NRC + (c - (L - 1) * NRC)];
                const double h = HNEW[c];
                return T.LAYTYP[L] != 0 && static_cast<float>(h) < t ? static_cast<double>(t) : h;
            };
            for (int I = 1; I <= NUMROW; ++I) {
                for (int J = 1; J <= NUMCOL; ++J) {
                    const std::int64_t c = layer + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                    float DCVD = 0.0f, DCVU = 0.0f;
                    int IBD = 0, IBU = 0;
                    SSEN1LPF1CV(DCVD, DCVU, IBD, IBU, SENPTYP, K, 1.0f, MULTARR, IMULT, NUMCOL, NUMROW, IZONE, CV,
                                VKCBLAY, NUMLAY, DELR, DELC, J, I, K, HK, ZONEARR, IBOUND, NMULTARR, NZONEARR, ICL,
                                BOTELEV, NBOTELEV, VKA, HNEW, par, T);
                    if (DCVD == 0.0f && DCVU == 0.0f) continue;
                    if (IBD != 0 && K < NUMLAY && DCVD != 0.0f)
                        conductance_term(RIGHTSIDE, c, c + NRC, DCVD, HNEW[c] - lower_head(c + NRC, K + 1));
                    if (type != "VKCB" && IBU != 0 && K > 1 && DCVU != 0.0f)
                        conductance_term(RIGHTSIDE, c - NRC, c, DCVU, HNEW[c - NRC] - lower_head(c, K));
                }
            }
        }

        // Storage over the head change of the step. Specific storage takes
        // the whole cell thickness, as the storage capacity does; in a
        // convertible layer it acts above the top and specific yield below
        // it, as the flow package switches between them. A confined layer
        // has no specific yield.
        if (ss || sy) {
            if (sy && !convertible) continue;
            for (int I = 1; I <= NUMROW; ++I) {
                for (int J = 1; J <= NUMCOL; ++J) {
                    const std::int64_t n2 = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1), c = layer + n2;
                    if (IBOUND[c] <= 0) continue;
                    const float F = cluster_factor(1.0f, cl, planes, n2);
                    if (F == 0.0f) continue;
                    const float TP = top[n2], HN = static_cast<float>(HNEW[c]), HO = HPREV[c];
                    double change = 0.0;
                    if (!convertible) {
                        change = static_cast<double>(HN) - HO;
                    } else if (ss) {
                        change = (HN > TP ? static_cast<double>(HN) - TP : 0.0) +
                                 (HO > TP ? static_cast<double>(TP) - HO : 0.0);
                    } else {
                        change = (HN > TP ? 0.0 : static_cast<double>(HN) - TP) +
                                 (HO > TP ? 0.0 : static_cast<double>(TP) - HO);
                    }
                    if (change == 0.0) continue;
                    double DS = static_cast<double>(F) * DELR[J - 1] * DELC[I - 1] / DELT;
                    if (ss) DS *= static_cast<double>(top[n2]) - bot[n2];
                    RIGHTSIDE[c] = static_cast<float>(RIGHTSIDE[c] + DS * change);
                }
            }
        }
    }
}

void SEN1LPF1FM(Simulation& sim) {
    const Gwf1Lpf1& lpf = sim.lpf;
    const int IUHFB = sim.TYPEUNIT[slot::HFB6];
    const float* BARLIST = IUHFB > 0 ? sim.RX.ptr(sim.hfb.HFBLIST) : nullptr;
    const float* VKCBLAY = sim.NUMLAY > 1 ? sim.X.ptr(lpf.SENVKCB) : nullptr;
    SEN1LPF1FM(sim.MULTARR(), sim.HNEW(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.SSFLAG[sim.PERNUM],
               sim.drv.SENPTYP.view(), sim.X.ptr(lpf.HK), sim.DELR(), sim.DELC(), sim.IBOUND(), sim.DELT,
               sim.RIGHTSIDE(), sim.HPREV(), sim.ZONEARR(), sim.CV(), VKCBLAY, sim.NMULTARR, sim.NZONEARR,
               sim.drv.SENPIDX, sim.BOTELEV(), sim.NBOTELEV, sim.X.ptr(lpf.VKA), IUHFB, BARLIST, sim.hfb.MXBARACT,
               sim.hfb.NBARACT, sim.X.ptr(lpf.HANI), sim.par, lpf_tables(sim), &sim.hfb.faces);
}

}  // namespace vld
