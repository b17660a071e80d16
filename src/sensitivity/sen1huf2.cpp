// Hydrogeologic-unit sensitivities: the unit lookups and the derivatives of
// the row, column and vertical conductances with respect to one cluster of a
// unit parameter.
#include "sensitivity/sen1huf2.hpp"

#include <array>
#include <cmath>

#include "context/simulation.hpp"
#include "sensitivity/sen1huf2_faces.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_cells.hpp"

namespace vld {

using huf_cells::decay_multiplier;

namespace {

// The natural logarithm of 10, needed because the decay is written in powers of ten: the slope of
// 10^x is 10^x times this.
constexpr double LN10 = 2.3025851;

// One scratch entry per unit for each lookup routine; a routine clears and
// reads only the entry of the unit it asks for.
using UnitScratch = std::array<float, MXHGU>;

float unit_sum(Units& io, UnitScratch& work, UnitParType type, int NUMCOL, int NUMROW, int NHGU, int I, int J,
               const float* UNITGEOM, const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR,
               int u, int out_unit, const HufTables& T) {
    float& entry = work[static_cast<std::size_t>(u - 1)];
    // The scratch arrays are static and still hold the sum of an earlier call, so the entry is
    // cleared before UHUF2POP fills it.
    entry = 0.0f;
    UHUF2POP(io, work.data(), type, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, u,
             out_unit, T.params);
    return entry;
}

}  // namespace

// Collects what the derivative routines need to know of unit u at cell (J,I): its summed
// conductivity, horizontal anisotropy and decay coefficient. The three sums use the same scratch
// entry in turn, which works because unit_sum returns each by value before the next clears it. The
// scratch is shared between calls, so they must not overlap.
void SSEN1HUF2PGET(Units& io, float& HKU, float& HANIU, float& KDEPU, int NUMCOL, int NUMROW, int NHGU, int I, int J,
                   const float* UNITGEOM, const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR,
                   int u, int out_unit, const HufTables& T) {
    static UnitScratch work{};
    auto sum = [&](UnitParType t) {
        return unit_sum(io, work, t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, u,
                        out_unit, T);
    };
    HKU = sum(UnitParType::HK);
    HANIU = sum(UnitParType::HANI);
    // The unit's fixed setting is used only when the parameters give no anisotropy and the setting
    // is positive. UNITHANI is indexed by u itself, the scratch by u - 1.
    if (HANIU == 0.0f && T.UNITHANI[u] > 0.0f) HANIU = T.UNITHANI[u];
    KDEPU = sum(UnitParType::KDEP);
}

// Gives the unit's conductivity along rows (HKEFF) and along columns (HKCEFF) after decay with
// depth, for the part of the unit between TOPLIM and BOTLIM.
void SSEN1HUF2HKFND(Units& io, int NUMCOL, int NUMROW, int NHGU, const float* UNITGEOM, const std::int32_t* ZONEARR,
                    int NZONEARR, const float* MULTARR, int NMULTARR, int out_unit, int I, int J, int u, float& HKEFF,
                    float& HKCEFF, float TOPLIM, float BOTLIM, float G, const HufTables& T) {
    static UnitScratch work{};
    auto sum = [&](UnitParType t) {
        return unit_sum(io, work, t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, u,
                        out_unit, T);
    };
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW, c = std::int64_t{I - 1} * NUMCOL + (J - 1);
    const float gamma = sum(UnitParType::KDEP);
    float DEPTOP = 0.0f, DEPBOT = 0.0f;
    SSEN1HUF2KDEPTH(DEPTOP, DEPBOT, G, unit_top(UNITGEOM, NRC, u, c), unit_thickness(UNITGEOM, NRC, u, c), TOPLIM,
                    BOTLIM);
    // The depths are turned back into elevations, the form decay_multiplier takes along with the
    // ground surface G.
    const float mult = decay_multiplier(gamma, G - DEPTOP, G - DEPBOT, G);
    HKEFF = mult * sum(UnitParType::HK);
    float hani = sum(UnitParType::HANI);
    if (hani == 0.0f && T.UNITHANI[u] > 0.0f) hani = T.UNITHANI[u];
    HKCEFF = hani * HKEFF;
}

// Converts the part of a unit between two limits into depths below G. With G = 100, a unit from 95
// down to 75 and limits 90 and 80, the depths are 10 and 20. A unit wholly outside the limits
// gives a top depth greater than its bottom depth.
void SSEN1HUF2KDEPTH(float& DEPTOP, float& DEPBOT, float G, float TOPU, float THKU, float TOPLIM, float BOTLIM) {
    DEPTOP = G - (TOPU < TOPLIM ? TOPU : TOPLIM);
    const float BOTU = TOPU - THKU;
    DEPBOT = G - (BOTU > BOTLIM ? BOTU : BOTLIM);
}

// The derivative of the depth-decay multiplier, averaged over the depths A to B, with respect to a
// parameter that changes the coefficient GAMMA by F per unit. Swapping A and B changes the sign of
// both N and D and so leaves the result alone.
void SSEN1HUF2DMULTKDEP(float& DMULT, float GAMMA, float F, float A, float B) {
    DMULT = 0.0f;
    const double a = A, b = B, g = GAMMA, f = F;
    // An interval of no thickness has a slope of 0, and the quotient below would be 0 / 0.
    if (a == b) return;
    // Without decay the multiplier is 1 for every coefficient the property
    // pass is given; its slope there is the limit of the quotient below.
    if (g == 0.0) {
        // For depths 10 and 20 and F = 1 this is -2.3025851 * 15, about -34.5.
        DMULT = static_cast<float>(f * -LN10 * (a + b) * 0.5);
        return;
    }
    // The multiplier is N / D with N = 10^(-g a) - 10^(-g b) and
    // D = -(a - b) g ln10; the quotient rule with dg/dB = f.
    const double Ea = std::pow(10.0, -g * a), Eb = std::pow(10.0, -g * b);
    const double N = Ea - Eb;
    const double dN = f * LN10 * (b * Eb - a * Ea);
    const double D = -(a - b) * g * LN10;
    const double dD = -(a - b) * f * LN10;
    // A divisor too close to 0 leaves DMULT at 0.
    if (std::fabs(D) > 1.0e-24) DMULT = static_cast<float>((D * dN - N * dD) / (D * D));
}

// The storage term of one unit for a head moving from HO to HN, positive when the head falls and F
// is positive. TOPU and BOTU are changed for the caller too: they come back cut to the layer.
void SEN1HUF2SC2(float TOPL, float BOTL, float& TOPU, float& BOTU, float HN, float HO, float& DSTOR, float F) {
    if (TOPU > TOPL) TOPU = TOPL;
    if (BOTU < BOTL) BOTU = BOTL;
    DSTOR = 0.0f;
    if (!(BOTU < TOPU)) return;
    // The part of the head path inside the unit: each head held to it (a
    // head above the layer top counts as the top).
    auto clamp = [&](float h) { return h < BOTU ? BOTU : h > TOPU ? TOPU : h; };
    // For a unit from 40 to 50, a fall from 55 to 45 counts only from 50 to 45, so F = 0.1 gives
    // 0.5. Two heads on the same side of the unit give 0.
    DSTOR = F * (clamp(HO) - clamp(HN));
}

// Finds the first unit, in index order, that holds elevation E at cell (J,I). Units thinner than
// 0.0001 are passed over. Both ends are excluded, so an elevation exactly on a contact belongs to
// neither neighbour; NU is 0 when no unit is found.
void SSEN1HUF2HDFND(const float* UNITGEOM, int NUMCOL, int NUMROW, int NHGU, float E, int I, int J, int& NU) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW, c = std::int64_t{I - 1} * NUMCOL + (J - 1);
    NU = 0;
    for (int u = 1; u <= NHGU; ++u) {
        const float D = unit_thickness(UNITGEOM, NRC, u, c);
        if (std::fabs(D) < 1.0e-4f) continue;
        const float T = unit_top(UNITGEOM, NRC, u, c);
        if (T - D < E && E < T) {
            NU = u;
            return;
        }
    }
}

// --- conductance derivatives -------------------------------------------------------------

namespace huf_faces {

float cluster_factor(const UnitGrid& g, int J, int I, const Cluster& cl) {
    float f = 0.0f;
    UHUF2RMLT(f, J, I, cl.NZ, cl.NM, cl.ic, g.ZONEARR, g.NZONEARR, g.MULTARR, g.NMULTARR, g.NUMROW, g.NUMCOL,
              g.T.params.par);
    return f;
}

// The part of unit u in the saturated part of layer K at (J,I): its
// thickness, top and bottom.
UnitPiece saturated_piece(const UnitGrid& g, int J, int I, int K, int u) {
    const huf_cells::Column col(g.BOTELEV, g.HNEW, g.IBOUND, g.NUMCOL, g.NUMROW, J, I, g.T);
    UnitPiece p;
    UHUF2THK(col.saturated_top(K), col.bot(K), unit_top(g.UNITGEOM, g.NRC, u, col.c),
             unit_thickness(g.UNITGEOM, g.NRC, u, col.c), p.thk, p.top, p.bot);
    return p;
}

// Differentiates the conductance between (J,I) and the next column or row through the
// transmissivities of the two cells. The caller supplies the first cell's factor f1 and the unit's
// thicknesses THK1 and THK2; the second cell's factor is looked up here. The next cell must exist,
// so the last column or row cannot be asked for.
FaceDerivative horizontal_derivative(const UnitGrid& g, HorizontalType type, Face face, int I, int J, int K,
                                     const Cluster& cl, float f1, float THK1, float THK2) {
    FaceDerivative r;
    const int J2 = face == Face::CR ? J + 1 : J, I2 = face == Face::CR ? I : I + 1;
    const float f2 = cluster_factor(g, J2, I2, cl);
    // The parameter touches neither cell, so the result keeps its initial values: C, H2 and the
    // layer thicknesses are not worked out.
    if (f1 == 0.0f && f2 == 0.0f) return r;
    const bool along_columns = face == Face::CC;
    const float* K_of = along_columns ? g.HKCOL : g.HK;
    // The derivative of one cell's transmissivity: the unit's part in the
    // saturated part of the layer times what the parameter multiplies there.
    auto cell = [&](int Jn, int In, float fn, float THKn, float& THKL, float& Tn) -> double {
        const huf_cells::Column col(g.BOTELEV, g.HNEW, g.IBOUND, g.NUMCOL, g.NUMROW, Jn, In, g.T);
        // Set ahead of the early return, since a cell the parameter does not touch still enters
        // the face conductance and its derivative through its transmissivity.
        THKL = col.saturated_top(K) - col.bot(K);
        Tn = K_of[col.n(K)] * THKL;
        if (THKn == 0.0f || fn == 0.0f) return 0.0;
        float HKU = 0.0f, HANIU = 0.0f, gamma = 0.0f;
        SSEN1HUF2PGET(g.io, HKU, HANIU, gamma, g.NUMCOL, g.NUMROW, g.NHGU, In, Jn, g.UNITGEOM, g.ZONEARR, g.NZONEARR,
                      g.MULTARR, g.NMULTARR, cl.u, g.out_unit, g.T);
        const float G = g.GRNDSURF[col.c];
        // The decay multiplier is that of the unit's part clipped to the head, the part whose decay the property
        // pass puts into HK and HKCOL, so that the derivative is that of the conductance the equations hold.
        const UnitPiece p = saturated_piece(g, Jn, In, K, cl.u);
        // Only flow along columns is scaled by the anisotropy; along rows the factor is 1.
        const double hani = along_columns ? HANIU : 1.0f;
        switch (type) {
            case HorizontalType::HK:
                return static_cast<double>(decay_multiplier(gamma, p.top, p.bot, G)) * fn * hani * THKn;
            case HorizontalType::HANI:
                return static_cast<double>(decay_multiplier(gamma, p.top, p.bot, G)) * HKU * fn * THKn;
            case HorizontalType::KDEP: {
                float dm = 0.0f;
                // This routine takes depths, while decay_multiplier above takes elevations, hence
                // the subtraction from G.
                SSEN1HUF2DMULTKDEP(dm, gamma, fn, G - p.bot, G - p.top);
                return static_cast<double>(dm) * HKU * hani * THKn;
            }
        }
        return 0.0;
    };
    float T1 = 0.0f, T2 = 0.0f;
    const double D1 = cell(J, I, f1, THK1, r.THKL1, T1);
    const double D2 = cell(J2, I2, f2, THK2, r.THKL2, T2);
    r.H2 = g.HNEW[(std::int64_t{K - 1} * g.NUMROW + (I2 - 1)) * g.NUMCOL + (J2 - 1)];
    const double W = along_columns ? 2.0 * g.DELR[J - 1] : 2.0 * g.DELC[I - 1];
    const double L1 = along_columns ? g.DELC[I - 1] : g.DELR[J - 1];
    const double L2 = along_columns ? g.DELC[I2 - 1] : g.DELR[J2 - 1];
    const double P = static_cast<double>(T1) * T2, S = T1 * L2 + T2 * L1;
    const double dP = T1 * D2 + T2 * D1, dS = L2 * D1 + L1 * D2;
    if (std::fabs(S) > 1.0e-24) {
        r.C = static_cast<float>(W * P / S);
        // The quotient rule on W * P / S. With W = 2, both lengths 1, both transmissivities 2, D1
        // = 1 and D2 = 0, P and S are 4, dP is 2 and dS is 1, so DC is 2 * (8 - 4) / 16 = 0.5.
        r.DC = static_cast<float>(W * (S * dP - P * dS) / (S * S));
    }
    return r;
}

// The part of unit u between the node of layer K and that of the layer below, over which the
// vertical conductance is formed. Layer K + 1 must exist.
VerticalInterval vertical_interval(const UnitGrid& g, int J, int I, int K, int u) {
    const huf_cells::Column col(g.BOTELEV, g.HNEW, g.IBOUND, g.NUMCOL, g.NUMROW, J, I, g.T);
    VerticalInterval v;
    const float ZT = col.node(K);
    float ZB = col.lower_node(K);
    // Above the water table of a convertible layer below, the interval ends
    // at the bottom of layer K, as the property pass takes it.
    if (col.convertible(K + 1) && g.HNEW[col.n(K + 1)] < col.bot(K)) ZB = col.bot(K);
    UHUF2THK(ZT, ZB, unit_top(g.UNITGEOM, g.NRC, u, col.c), unit_thickness(g.UNITGEOM, g.NRC, u, col.c), v.thk, v.top,
             v.bot);
    return v;
}

// Joins the interval lookup to SSEN1HUF2CV. When the unit has no part in the interval, IBDBELOW
// comes back as 0 whatever the cell below holds.
float vertical_derivative(const UnitGrid& g, std::string_view parameter_type, int J, int I, int K, int u, float f,
                          int& IBDBELOW) {
    const VerticalInterval v = vertical_interval(g, J, I, K, u);
    IBDBELOW = 0;
    if (v.thk == 0.0f) return 0.0f;
    int IBDABOVE = 0;
    float DC = 0.0f;
    const std::int64_t c = std::int64_t{I - 1} * g.NUMCOL + (J - 1);
    SSEN1HUF2CV(g.io, parameter_type, DC, v.thk, IBDBELOW, IBDABOVE, g.NUMCOL, g.NUMROW, g.NUMLAY, g.CV, g.DELR, g.DELC,
                J, I, K, g.IBOUND, u, g.ZONEARR, g.NZONEARR, f, g.MULTARR, g.NMULTARR, g.out_unit, g.UNITGEOM, g.NHGU,
                v.top, v.bot, g.GRNDSURF[c], g.T);
    return DC;
}

}  // namespace huf_faces

// The derivative of the vertical conductance below layer K for one cluster of a parameter of unit
// u. CV is read as area over a sum of resistances, so its change is -CV^2 / area times the change
// of this unit's resistance, and each branch puts in its own form of that. Layer K must not be the
// lowest, as the cell below is read.
void SSEN1HUF2CV(Units& io, std::string_view parameter_type, float& DC, float THK, int& IBDBELOW, int& IBDABOVE,
                 int NUMCOL, int NUMROW, int /*NUMLAY*/, const float* CV, const float* DELR, const float* DELC, int J,
                 int I, int K, const std::int32_t* IBOUND, int u, const std::int32_t* ZONEARR, int NZONEARR, float F,
                 const float* MULTARR, int NMULTARR, int out_unit, const float* UNITGEOM, int NHGU, float TOPU,
                 float BOTU, float G, const HufTables& T) {
    static UnitScratch work{};
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    const std::int64_t n = (K - 1) * NRC + std::int64_t{I - 1} * NUMCOL + (J - 1);
    DC = 0.0f;
    IBDBELOW = IBOUND[n + NRC];
    // Layer 1 has no cell above and reports 0.
    IBDABOVE = K > 1 ? IBOUND[n - NRC] : 0;
    if (IBOUND[n + NRC] == 0 || IBOUND[n] == 0) return;
    auto sum = [&](UnitParType t) {
        return unit_sum(io, work, t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, u,
                        out_unit, T);
    };
    // The unit's vertical anisotropy as the property pass collects it: the
    // "VK  " and "VANI" sums in one entry, the setting where they are 0.
    auto anisotropy = [&]() {
        float& entry = work[static_cast<std::size_t>(u - 1)];
        // Cleared once, ahead of both calls, so that the second sum joins the first.
        entry = 0.0f;
        UHUF2POP(io, work.data(), UnitParType::VK, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR,
                 NMULTARR, u, out_unit, T.params);
        UHUF2POP(io, work.data(), UnitParType::VANI, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR,
                 NMULTARR, u, out_unit, T.params);
        return entry == 0.0f && T.UNITVANI[u] > 0.0f ? T.UNITVANI[u] : entry;
    };
    const double A = static_cast<double>(DELR[J - 1]) * DELC[I - 1];
    const double c2 = static_cast<double>(CV[n]) * CV[n];
    if (parameter_type == "VK  ") {
        const double vk = sum(UnitParType::VK);
        // The resistance is THK / vk, without decay. With CV = 2, F = 1, THK = 8, vk = 2 and area
        // 4, DC is 4 * 8 / 16 = 2.
        if (vk != 0.0) DC = static_cast<float>(c2 * F * THK / (vk * vk * A));
        return;
    }
    // Other parameter types leave DC at 0, with the two IBOUND values already set.
    if (parameter_type != "VANI" && parameter_type != "HK  " && parameter_type != "KDEP") return;
    float HKU = 0.0f, HANIU = 0.0f, gamma = 0.0f;
    SSEN1HUF2PGET(io, HKU, HANIU, gamma, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, u,
                  out_unit, T);
    const double M = decay_multiplier(gamma, TOPU, BOTU, G);
    const double hk = HKU;
    if (hk == 0.0 || M == 0.0) return;
    if (parameter_type == "VANI") {
        // Here the resistance is THK * V / (hk * M), linear in the anisotropy V, so V itself is
        // not needed. The sign is negative because more anisotropy means less vertical flow.
        DC = static_cast<float>(-c2 * THK * F / (A * hk * M));
        return;
    }
    const double V = anisotropy();
    if (V == 0.0) return;  // no resistance of this form to differentiate
    if (parameter_type == "HK  ") {
        // With CV = 2, THK = 6, F = 1, V = 10, area 12, M = 1 and hk = 5, DC is 240 / 300 = 0.8.
        DC = static_cast<float>(c2 * THK * F * V / (A * M * hk * hk));
        return;
    }
    float DM = 0.0f;
    SSEN1HUF2DMULTKDEP(DM, gamma, F, G - BOTU, G - TOPU);
    // The decay coefficient acts through M alone, so its slope DM, which already contains F,
    // stands where the factor F stood above.
    DC = static_cast<float>(c2 * THK * DM * V / (M * M * hk * A));
}

}  // namespace vld
