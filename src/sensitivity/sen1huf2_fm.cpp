// Hydrogeologic-unit sensitivities: the terms of one parameter's solve, the
// conductance derivatives for observations, and the terms of convertible
// layers and of the previous step's storage that every solve takes.
#include <cmath>

#include "boundaries/gwf1hfb6.hpp"
#include "context/simulation.hpp"
#include "sensitivity/sen1bas6.hpp"
#include "sensitivity/sen1hfb6.hpp"
#include "sensitivity/sen1huf2.hpp"
#include "sensitivity/sen1huf2_faces.hpp"
#include "sensitivity/sen1lpf1_un.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_cells.hpp"

namespace vld {

using huf_cells::Column;
using namespace huf_faces;

namespace huf_faces {

UnitGrid unit_grid(Simulation& sim, const HufTables& T) {
    const Gwf1Huf2& huf = sim.huf;
    const bool barriers = sim.TYPEUNIT[slot::HFB6] > 0;
    return UnitGrid{sim.io,
                    T,
                    sim.NUMCOL,
                    sim.NUMROW,
                    sim.NUMLAY,
                    huf.NHGU,
                    sim.IULIST,
                    sim.HNEW(),
                    sim.IBOUND(),
                    sim.X.ptr(huf.HK),
                    sim.X.ptr(huf.HKCOL),
                    sim.CV(),
                    sim.DELR(),
                    sim.DELC(),
                    sim.BOTELEV(),
                    sim.X.ptr(huf.UNITGEOM),
                    sim.X.ptr(huf.GRNDSURF),
                    sim.ZONEARR(),
                    sim.NZONEARR,
                    sim.MULTARR(),
                    sim.NMULTARR,
                    std::int64_t{sim.NUMCOL} * sim.NUMROW,
                    barriers ? sim.RX.ptr(sim.hfb.HFBLIST) : nullptr,
                    barriers ? sim.hfb.MXBARACT : 0,
                    barriers ? sim.hfb.NBARACT : 0,
                    barriers ? &sim.hfb.faces : nullptr};
}

Cluster cluster_of(const ParameterTables& par, int ic) {
    const Array1<int, 14>& cl = par.CLUSTAB[ic];
    return Cluster{cl[1], cl[3], cl[2], ic};
}

}  // namespace huf_faces

namespace {

bool is_type(std::string_view t, const char* name) { return t == name; }

// The horizontal form of a type, false for the types without one.
bool horizontal_type(std::string_view t, HorizontalType& type) {
    if (is_type(t, "HK  "))
        type = HorizontalType::HK;
    else if (is_type(t, "HANI"))
        type = HorizontalType::HANI;
    else if (is_type(t, "KDEP"))
        type = HorizontalType::KDEP;
    else
        return false;
    return true;
}

// Whether the vertical conductance of unit u depends on a parameter of the
// type: "VK  " and "VANI" always, "HK  " and "KDEP" where the unit's vertical
// setting makes its conductance HK over an anisotropy.
bool vertical_type(std::string_view t, const HufTables& T, int u) {
    if (is_type(t, "VK  ") || is_type(t, "VANI")) return true;
    return (is_type(t, "HK  ") || is_type(t, "KDEP")) && T.UNITVANI[u] != 0.0f;
}

std::int64_t cell(const UnitGrid& g, int J, int I, int K) {
    return (std::int64_t{K - 1} * g.NUMROW + (I - 1)) * g.NUMCOL + (J - 1);
}

// The derivative of the face from (J,I,K) to the next column or row for one
// cluster, 0 where the unit is in neither cell's saturated part; with
// barriers, that of the conductance a barrier on the face leaves.
float face_term(const UnitGrid& g, HorizontalType type, Face face, int I, int J, int K, const Cluster& cl, float f1,
                float THK1) {
    const int J2 = face == Face::CR ? J + 1 : J, I2 = face == Face::CR ? I : I + 1;
    const float THK2 = saturated_piece(g, J2, I2, K, cl.u).thk;
    if (THK1 == 0.0f && THK2 == 0.0f) return 0.0f;
    FaceDerivative d = horizontal_derivative(g, type, face, I, J, K, cl, f1, THK1, THK2);
    if (d.DC != 0.0f && g.BARLIST != nullptr)
        SSEN1HFB6MD(d.C, face == Face::CR ? "CR" : "CC", d.DC, g.DELC, g.DELR, g.BARLIST, *g.FACES, I, J, K, g.NBARACT,
                    d.THKL1, d.THKL2);
    return d.DC;
}

// The effective head below a face to a convertible layer whose head is under
// its top: the flow runs to that top.
double lower_face_head(const UnitGrid& g, int J, int I, int K) {
    const Column col(g.BOTELEV, g.HNEW, g.IBOUND, g.NUMCOL, g.NUMROW, J, I, g.T);
    const double h = g.HNEW[col.n(K + 1)];
    if (col.convertible(K + 1) && static_cast<float>(h) < col.top(K + 1)) return col.top(K + 1);
    return h;
}

}  // namespace

void SEN1HUF2FM(Simulation& sim) {
    const HufTables T = huf_tables(sim);
    const UnitGrid g = unit_grid(sim, T);
    const ParameterTables& par = sim.par;
    const int IP = sim.drv.SENPIDX;
    const std::string_view parameter_type = sim.drv.SENPTYP.view();
    const int NUMCOL = g.NUMCOL, NUMROW = g.NUMROW, NUMLAY = g.NUMLAY;
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const std::int32_t* IBOUND = g.IBOUND;
    HorizontalType htype = HorizontalType::HK;
    const bool horizontal = horizontal_type(parameter_type, htype);
    const bool storage_type =
        is_type(parameter_type, "SS  ") || is_type(parameter_type, "SY  ") || is_type(parameter_type, "SYTP");
    const bool transient = sim.SSFLAG[sim.PERNUM] == 0;
    bool any_convertible = false;
    for (int K = 1; K <= NUMLAY; ++K) any_convertible = any_convertible || T.LTHUF[K] != 0;
    const bool top_storage = !T.params.index.of(UnitParType::SYTP).empty() && !any_convertible;

    for (int ic = par.PARSPAN[IP][1]; ic <= par.PARSPAN[IP][2]; ++ic) {
        const Cluster cl = cluster_of(par, ic);
        if (cl.u < 1 || cl.u > g.NHGU) continue;

        // Horizontal faces.
        if (horizontal) {
            for (int I = 1; I <= NUMROW; ++I)
                for (int J = 1; J <= NUMCOL; ++J) {
                    const float f = cluster_factor(g, J, I, cl);
                    for (int K = 1; K <= NUMLAY; ++K) {
                        const std::int64_t n = cell(g, J, I, K);
                        if (IBOUND[n] == 0) continue;
                        const float h = static_cast<float>(g.HNEW[n]);
                        const float THK1 = saturated_piece(g, J, I, K, cl.u).thk;
                        float own = 0.0f;
                        if (J < NUMCOL && htype != HorizontalType::HANI && IBOUND[n + 1] != 0) {
                            const float DC = face_term(g, htype, Face::CR, I, J, K, cl, f, THK1);
                            const float d = DC * (h - static_cast<float>(g.HNEW[n + 1]));
                            own += d;
                            RIGHTSIDE[n + 1] -= d;
                        }
                        if (I < NUMROW && IBOUND[n + NUMCOL] != 0) {
                            const float DC = face_term(g, htype, Face::CC, I, J, K, cl, f, THK1);
                            const float d = DC * (h - static_cast<float>(g.HNEW[n + NUMCOL]));
                            own += d;
                            RIGHTSIDE[n + NUMCOL] -= d;
                        }
                        RIGHTSIDE[n] += own;
                    }
                }
        }

        // Vertical faces, with the flow into a partly saturated cell below
        // taken to its top.
        if (vertical_type(parameter_type, T, cl.u) && NUMLAY > 1) {
            for (int I = 1; I <= NUMROW; ++I)
                for (int J = 1; J <= NUMCOL; ++J) {
                    const float f = cluster_factor(g, J, I, cl);
                    if (f == 0.0f) continue;
                    for (int K = 1; K < NUMLAY; ++K) {
                        int IBDBELOW = 0;
                        const float DC = vertical_derivative(g, parameter_type, J, I, K, cl.u, f, IBDBELOW);
                        if (DC == 0.0f || IBDBELOW == 0) continue;
                        const std::int64_t n = cell(g, J, I, K);
                        const float d = DC * static_cast<float>(g.HNEW[n] - lower_face_head(g, J, I, K));
                        RIGHTSIDE[n] += d;
                        RIGHTSIDE[n + g.NRC] -= d;
                    }
                }
        }

        // Storage of the step.
        if (storage_type && transient) {
            const bool ss = is_type(parameter_type, "SS  "), sy = is_type(parameter_type, "SY  "),
                       sytp = is_type(parameter_type, "SYTP");
            // The top-layer coefficient exists only where no layer is
            // convertible, and replaces the storage of the uppermost cell of
            // each column.
            if (sytp && !top_storage) continue;
            const float* HPREV = sim.HPREV();
            for (int I = 1; I <= NUMROW; ++I)
                for (int J = 1; J <= NUMCOL; ++J) {
                    const float f = cluster_factor(g, J, I, cl);
                    if (f == 0.0f) continue;
                    const Column col(g.BOTELEV, g.HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
                    const float D = f * g.DELR[J - 1] * g.DELC[I - 1] / sim.DELT;
                    int uppermost = 0;
                    for (int K = 1; K <= NUMLAY && uppermost == 0; ++K)
                        if (col.active(K)) uppermost = K;
                    if (sytp) {
                        if (uppermost == 0) continue;
                        const std::int64_t n = col.n(uppermost);
                        if (IBOUND[n] > 0) RIGHTSIDE[n] -= (HPREV[n] - static_cast<float>(g.HNEW[n])) * D;
                        continue;
                    }
                    const float TOP0 = unit_top(g.UNITGEOM, g.NRC, cl.u, col.c);
                    const float THK0 = unit_thickness(g.UNITGEOM, g.NRC, cl.u, col.c);
                    // The layers the unit's primary storage went to.
                    int KT = 0, KB = 0, IFLG = 1;
                    if (ss) {
                        if (!(f * THK0 > 0.0f) || std::fabs(THK0) < 1.0e-4f) continue;
                        float TOPU = TOP0, BOTU = TOP0 - THK0;
                        SGWF1HUF2HSRCH(NUMCOL, NUMROW, NUMLAY, g.BOTELEV, sim.NBOTELEV, I, J, TOPU, BOTU, g.HNEW,
                                       IBOUND, KT, KB, IFLG, T);
                        if (IFLG == 1) continue;
                    }
                    for (int K = 1; K <= NUMLAY; ++K) {
                        const std::int64_t n = col.n(K);
                        if (IBOUND[n] <= 0) continue;
                        const float top = col.top(K), bot = col.bot(K);
                        float HN = static_cast<float>(g.HNEW[n]), HO = HPREV[n];
                        const bool convertible = col.convertible(K);
                        if (ss) {
                            if (top_storage && K == uppermost) continue;
                            const float thick = unit_storage_thickness(NUMCOL, NUMROW, g.BOTELEV, I, J, K, TOP0,
                                                                       TOP0 - THK0, KT, KB, T);
                            if (thick == 0.0f) continue;
                            if (convertible) {
                                // Only the part of the head change above the top.
                                const bool old_above = HO > top;
                                const bool new_above = g.HNEW[n] > top;
                                if (!old_above && !new_above) continue;
                                if (old_above && !new_above) HN = top;
                                if (!old_above && new_above) HO = top;
                            }
                            RIGHTSIDE[n] -= (HO - HN) * D * thick;
                        } else if (sy && convertible) {
                            if (HO > top && g.HNEW[n] > top) continue;
                            float THK = 0.0f, pt = 0.0f, pb = 0.0f;
                            UHUF2THK(top, bot, TOP0, THK0, THK, pt, pb);
                            if (std::fabs(THK) < 1.0e-6f) continue;
                            float TOPU = TOP0, BOTU = TOP0 - THK0, DSTOR = 0.0f;
                            SEN1HUF2SC2(top, bot, TOPU, BOTU, HN, HO, DSTOR, D);
                            RIGHTSIDE[n] -= DSTOR;
                        }
                    }
                }
        }
    }
}

void SSEN1HUF2CO(Units& io, float* DCON, int ISKIP, int I, int J, int K, int IP, const double* HNEW, int NUMCOL,
                 int NUMROW, int NUMLAY, std::string_view parameter_type, const float* HK, const float* HKCOL,
                 const float* DELR, const float* DELC, const std::int32_t* IBOUND, const float* CV,
                 const float* BOTELEV, int /*NBOTELEV*/, const float* UNITGEOM, int NHGU, const std::int32_t* ZONEARR,
                 int NZONEARR, const float* MULTARR, int NMULTARR, int IUHFB, const float* BARLIST, int MAXBARACT,
                 int NBARACT, int out_unit, const float* GRNDSURF, const HufTables& T) {
    const bool barriers = IUHFB > 0 && BARLIST != nullptr;
    BarrierFaceIndex faces;
    if (barriers) index_barrier_faces(faces, BARLIST, NBARACT, NUMCOL, NUMROW, NUMLAY);
    // clang-format off
    const UnitGrid g{io,      T,     NUMCOL,   NUMROW,   NUMLAY,  NHGU,    out_unit,
                     HNEW,    IBOUND, HK,      HKCOL,    CV,      DELR,    DELC,
                     BOTELEV, UNITGEOM, GRNDSURF, ZONEARR, NZONEARR, MULTARR, NMULTARR,
                     std::int64_t{NUMCOL} * NUMROW,
                     barriers ? BARLIST : nullptr, barriers ? MAXBARACT : 0, barriers ? NBARACT : 0,
                     barriers ? &faces : nullptr};
    // clang-format on
    const ParameterTables& par = T.params.par;
    HorizontalType htype = HorizontalType::HK;
    const bool horizontal = ISKIP == 0 && horizontal_type(parameter_type, htype);
    for (int ic = par.PARSPAN[IP][1]; ic <= par.PARSPAN[IP][2]; ++ic) {
        const Cluster cl = cluster_of(par, ic);
        if (cl.u < 1 || cl.u > NHGU) continue;
        if (horizontal) {
            // Along the row: entry 1 for (J-1, J), 2 for (J, J+1).
            for (int side = 0; side < 2; ++side) {
                const int a = J - 1 + side;
                if (a < 1 || a >= NUMCOL || htype == HorizontalType::HANI) continue;
                if (IBOUND[cell(g, a, I, K)] == 0 || IBOUND[cell(g, a + 1, I, K)] == 0) continue;
                const float THK1 = saturated_piece(g, a, I, K, cl.u).thk;
                DCON[side] += face_term(g, htype, Face::CR, I, a, K, cl, cluster_factor(g, a, I, cl), THK1);
            }
            // Along the column: entry 3 for (I-1, I), 4 for (I, I+1).
            for (int side = 0; side < 2; ++side) {
                const int b = I - 1 + side;
                if (b < 1 || b >= NUMROW) continue;
                if (IBOUND[cell(g, J, b, K)] == 0 || IBOUND[cell(g, J, b + 1, K)] == 0) continue;
                const float THK1 = saturated_piece(g, J, b, K, cl.u).thk;
                DCON[2 + side] += face_term(g, htype, Face::CC, b, J, K, cl, cluster_factor(g, J, b, cl), THK1);
            }
        }
        if (!vertical_type(parameter_type, T, cl.u)) continue;
        const float f = cluster_factor(g, J, I, cl);
        if (f == 0.0f) continue;
        // Entry 5 for layers (K-1, K), 6 for (K, K+1).
        for (int side = 0; side < 2; ++side) {
            const int m = K - 1 + side;
            if (m < 1 || m >= NUMLAY) continue;
            int IBDBELOW = 0;
            DCON[4 + side] += vertical_derivative(g, parameter_type, J, I, m, cl.u, f, IBDBELOW);
        }
    }
}

void SSEN1HUF2CO(Simulation& sim, float* DCON, int ISKIP, int I, int J, int K, int IP) {
    const HufTables T = huf_tables(sim);
    const Gwf1Huf2& huf = sim.huf;
    const int IUHFB = sim.TYPEUNIT[slot::HFB6];
    const float* BARLIST = IUHFB > 0 ? sim.RX.ptr(sim.hfb.HFBLIST) : nullptr;
    SSEN1HUF2CO(sim.io, DCON, ISKIP, I, J, K, IP, sim.HNEW(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
                sim.par.PARTYP[IP].view(), sim.X.ptr(huf.HK), sim.X.ptr(huf.HKCOL), sim.DELR(), sim.DELC(),
                sim.IBOUND(), sim.CV(), sim.BOTELEV(), sim.NBOTELEV, sim.X.ptr(huf.UNITGEOM), huf.NHGU, sim.ZONEARR(),
                sim.NZONEARR, sim.MULTARR(), sim.NMULTARR, IUHFB, BARLIST, sim.hfb.MXBARACT, sim.hfb.NBARACT,
                sim.IULIST, sim.X.ptr(huf.GRNDSURF), T);
}

// --- terms of every solve ----------------------------------------------------------------

namespace {

// The conductivity of the unit that holds the water table h of a cell below
// its top, along rows (KR) and along columns (KC): the rate at which the
// cell's transmissivity grows with its head, HK 10^(-gamma (G - h)) of the
// unit (times its HANI along columns); 0 where no unit holds h.
void water_table_conductivity(const UnitGrid& g, int J, int I, double h, float& KR, float& KC) {
    KR = KC = 0.0f;
    int N = 0;
    SSEN1HUF2HDFND(g.UNITGEOM, g.NUMCOL, g.NUMROW, g.NHGU, static_cast<float>(h), I, J, N);
    if (N == 0) return;
    float HKU = 0.0f, HANIU = 0.0f, gamma = 0.0f;
    SSEN1HUF2PGET(g.io, HKU, HANIU, gamma, g.NUMCOL, g.NUMROW, g.NHGU, I, J, g.UNITGEOM, g.ZONEARR, g.NZONEARR,
                  g.MULTARR, g.NMULTARR, N, g.out_unit, g.T);
    const double G = g.GRNDSURF[std::int64_t{I - 1} * g.NUMCOL + (J - 1)];
    const double at = gamma == 0.0f ? 1.0 : std::pow(10.0, -static_cast<double>(gamma) * (G - h));
    KR = static_cast<float>(HKU * at);
    KC = KR * HANIU;
}

// The vertical resistance per length of the unit at the middle M of the
// saturated part of cell (J,I,K), as M moves: 1/VK, or for a unit read as
// anisotropy a/(HK f) (2 - 10^(-gamma (G - M))/f) with f the multiplier of
// its part of the interval; 0 where no unit holds M or it has no such value.
double moving_resistance(const UnitGrid& g, int J, int I, int K, float M) {
    int N = 0;
    SSEN1HUF2HDFND(g.UNITGEOM, g.NUMCOL, g.NUMROW, g.NHGU, M, I, J, N);
    if (N == 0) return 0.0;
    static std::array<float, MXHGU> work{};
    float& entry = work[static_cast<std::size_t>(N - 1)];
    entry = 0.0f;
    UHUF2POP(g.io, work.data(), UnitParType::VK, g.NUMCOL, g.NUMROW, g.NHGU, I, J, g.UNITGEOM, g.ZONEARR, g.NZONEARR,
             g.MULTARR, g.NMULTARR, N, g.out_unit, g.T.params);
    UHUF2POP(g.io, work.data(), UnitParType::VANI, g.NUMCOL, g.NUMROW, g.NHGU, I, J, g.UNITGEOM, g.ZONEARR, g.NZONEARR,
             g.MULTARR, g.NMULTARR, N, g.out_unit, g.T.params);
    const double v = entry;
    if (g.T.UNITVANI[N] == 0.0f) return v != 0.0 ? 1.0 / v : 0.0;
    const double a = v != 0.0 ? v : g.T.UNITVANI[N];
    float HKU = 0.0f, HANIU = 0.0f, gamma = 0.0f;
    SSEN1HUF2PGET(g.io, HKU, HANIU, gamma, g.NUMCOL, g.NUMROW, g.NHGU, I, J, g.UNITGEOM, g.ZONEARR, g.NZONEARR,
                  g.MULTARR, g.NMULTARR, N, g.out_unit, g.T);
    if (HKU == 0.0f) return 0.0;
    if (gamma == 0.0f) return a / HKU;
    const VerticalInterval piece = vertical_interval(g, J, I, K, N);
    if (piece.thk == 0.0f) return 0.0;
    const float G = g.GRNDSURF[std::int64_t{I - 1} * g.NUMCOL + (J - 1)];
    const float f = huf_cells::decay_multiplier(gamma, piece.top, piece.bot, G);
    if (f == 0.0f) return 0.0;
    const double at = std::pow(10.0, -static_cast<double>(gamma) * (static_cast<double>(G) - M));
    return a / (static_cast<double>(HKU) * f) * (2.0 - at / f);
}

// The derivative of the harmonic-mean conductance C of a horizontal face of
// cell (J,I,K) with respect to the cell's head, over C^2: C^2 L / (W T^2)
// with W twice the face width, times the growth of the transmissivity T
// with the head below the top; 0 at or above the top.
double transmissivity_growth(const UnitGrid& g, int J, int I, int K, bool along_columns) {
    const Column col(g.BOTELEV, g.HNEW, g.IBOUND, g.NUMCOL, g.NUMROW, J, I, g.T);
    const double h = g.HNEW[col.n(K)];
    if (!(h < col.top(K))) return 0.0;
    const double b = h - col.bot(K);
    const double F = along_columns ? g.HKCOL[col.n(K)] : g.HK[col.n(K)];
    const double Tn = b * F;
    if (Tn == 0.0) return 0.0;
    float KR = 0.0f, KC = 0.0f;
    water_table_conductivity(g, J, I, h, KR, KC);
    const double L = along_columns ? g.DELC[I - 1] : g.DELR[J - 1];
    const double W = along_columns ? 2.0 * g.DELR[J - 1] : 2.0 * g.DELC[I - 1];
    return L * (along_columns ? KC : KR) / (W * Tn * Tn);
}

// The derivative of CV(J,I,K) with respect to the head of (J,I,K) below its
// top: the upper node moves with half the head change, lengthening the
// interval in the unit at the node; 0 at or above the top.
double vertical_head_derivative(const UnitGrid& g, int J, int I, int K) {
    const Column col(g.BOTELEV, g.HNEW, g.IBOUND, g.NUMCOL, g.NUMROW, J, I, g.T);
    const double h1 = g.HNEW[col.n(K)];
    if (!(h1 < col.top(K))) return 0.0;
    const float M = static_cast<float>(0.5 * (h1 + col.bot(K)));
    const double r = moving_resistance(g, J, I, K, M);
    if (r == 0.0) return 0.0;
    const double A = static_cast<double>(g.DELR[J - 1]) * g.DELC[I - 1];
    const std::int64_t n = col.n(K);
    return -static_cast<double>(g.CV[n]) * g.CV[n] * r / (2.0 * A);
}

}  // namespace

double unit_face_head_factor(Simulation& sim, int J, int I, int K, bool along_columns) {
    const HufTables T = huf_tables(sim);
    return transmissivity_growth(unit_grid(sim, T), J, I, K, along_columns);
}

double unit_vertical_head_derivative(Simulation& sim, int J, int I, int K) {
    const HufTables T = huf_tables(sim);
    return vertical_head_derivative(unit_grid(sim, T), J, I, K);
}

void unit_water_table_conductivity(Simulation& sim, int J, int I, double h, float& KR, float& KC) {
    const HufTables T = huf_tables(sim);
    water_table_conductivity(unit_grid(sim, T), J, I, h, KR, KC);
}

void SSEN1HUF2NL(Simulation& sim, int K) {
    const HufTables T = huf_tables(sim);
    const UnitGrid g = unit_grid(sim, T);
    const int NUMCOL = g.NUMCOL, NUMROW = g.NUMROW, NUMLAY = g.NUMLAY;
    const double* HNEW = g.HNEW;
    const double* HSENS = sim.HSENS();
    const std::int32_t* IBOUND = g.IBOUND;
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const float* CR = sim.CR();
    const float* CC = sim.CC();

    // Horizontal faces: the derivative of the harmonic-mean conductance with
    // respect to each cell's transmissivity, C^2 L / (W T^2), times the
    // growth of the transmissivity with the head below the top.
    auto growth = [&](int J, int I, bool along_columns) { return transmissivity_growth(g, J, I, K, along_columns); };
    // On a face with a barrier the conductance is the series one of the face's
    // conductance before the barrier and the barrier's, which grows with the
    // mean saturated thickness of the two cells.
    auto below_top = [&](int J, int I) {
        const Column col(g.BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
        return HNEW[col.n(K)] < col.top(K);
    };
    auto barrier_thickness = [&](int J, int I) {
        const Column col(g.BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
        return barrier_cell_thickness(HNEW[col.n(K)], col.top(K), col.bot(K));
    };
    auto face = [&](std::int64_t a, std::int64_t b, int I, int J, bool along_row, double Da, double Db) {
        const float* rec =
            g.BARLIST != nullptr ? active_barrier_on_face(*g.FACES, g.BARLIST, g.NBARACT, I, J, K, along_row) : nullptr;
        const double C = rec != nullptr ? list_field(rec, hfblist::FACE_COND) : along_row ? CR[a] : CC[a];
        Da *= C * C;
        Db *= C * C;
        if (rec != nullptr) {
            const int J2 = along_row ? J + 1 : J, I2 = along_row ? I : I + 1;
            const double THK = (barrier_thickness(J, I) + barrier_thickness(J2, I2)) / 2.0f;
            const double W = along_row ? g.DELC[I - 1] : g.DELR[J - 1];
            Da = barrier_series_derivative(rec, THK, W, Da, below_top(J, I) ? 0.5 : 0.0);
            Db = barrier_series_derivative(rec, THK, W, Db, below_top(J2, I2) ? 0.5 : 0.0);
        }
        const double G = HSENS[a] * Da + HSENS[b] * Db;
        if (G == 0.0) return;
        const double h1 = HNEW[a], h2 = HNEW[b];
        RIGHTSIDE[a] = static_cast<float>(RIGHTSIDE[a] - (h2 - h1) * G);
        RIGHTSIDE[b] = static_cast<float>(RIGHTSIDE[b] - (h1 - h2) * G);
    };
    // A specified-head cell in the next column or row keeps the face's term,
    // as one in the previous column or row does: the conductance follows the
    // head of the convertible cell beside it, so the flow to the fixed head
    // does too. Without the term the sensitivities of a strip draining to
    // specified heads come out 5 to 9 percent larger than the change of its
    // heads with the parameter.
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t n = cell(g, J, I, K);
            if (IBOUND[n] == 0) continue;
            if (J < NUMCOL && IBOUND[n + 1] != 0 && CR[n] != 0.0f)
                face(n, n + 1, I, J, true, growth(J, I, false), growth(J + 1, I, false));
            if (I < NUMROW && IBOUND[n + NUMCOL] != 0 && CC[n] != 0.0f)
                face(n, n + NUMCOL, I, J, false, growth(J, I, true), growth(J, I + 1, true));
        }

    // Vertical face below: the upper node moves with half the head change,
    // lengthening the interval in the unit at the node.
    if (K >= NUMLAY) return;
    for (int J = 1; J <= NUMCOL; ++J)
        for (int I = 1; I <= NUMROW; ++I) {
            const std::int64_t n = cell(g, J, I, K);
            if (IBOUND[n] == 0 || IBOUND[n + g.NRC] == 0) continue;
            const double dCV = vertical_head_derivative(g, J, I, K);
            if (dCV == 0.0) continue;
            const double G = HSENS[n] * dCV;
            const double h1 = HNEW[n];
            const double h2 = lower_face_head(g, J, I, K);
            RIGHTSIDE[n] = static_cast<float>(RIGHTSIDE[n] - (h2 - h1) * G);
            RIGHTSIDE[n + g.NRC] = static_cast<float>(RIGHTSIDE[n + g.NRC] - (h1 - h2) * G);
        }
}

void SEN1HUF2UN(Simulation& sim) {
    const HufTables T = huf_tables(sim);
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    const FlowLayers layers = huf_layers(T);
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const std::int32_t* IBOUND = sim.IBOUND();
    if (sim.ITERNUM > 1)
        for (int K = 1; K <= NUMLAY; ++K) {
            if (T.LTHUF[K] == 0) continue;
            SSEN1HUF2NL(sim, K);
            partly_saturated_inflow_terms(RIGHTSIDE, sim.HNEW(), sim.HSENS(), IBOUND, sim.CV(), sim.BOTELEV(), NUMCOL,
                                          NUMROW, NUMLAY, layers, K);
        }
    if (sim.SSFLAG[sim.PERNUM] != 0) return;

    // Storage of the previous step's sensitivities, with the capacity that
    // the start-of-step head takes: primary storage, or in a convertible cell
    // whose old head is below its top the specific yield of the unit that
    // holds it.
    const float* HSENSOLD = sensitivity_arrays(sim).HSENSOLD;
    const float* HPREV = sim.HPREV();
    const float* STOPRIM = sim.X.ptr(sim.huf.STOPRIM);
    const float DELT = sim.DELT;
    for (int K = 1; K <= NUMLAY; ++K) {
        const std::int64_t layer = (K - 1) * NRC;
        if (T.LTHUF[K] == 0) {
            for (std::int64_t n = layer; n < layer + NRC; ++n) RIGHTSIDE[n] -= HSENSOLD[n] * STOPRIM[n] / DELT;
            continue;
        }
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const Column col(sim.BOTELEV(), sim.HNEW(), IBOUND, NUMCOL, NUMROW, J, I, T);
                const std::int64_t n = col.n(K);
                if (IBOUND[n] == 0) continue;
                float SC = STOPRIM[n];
                const float top = col.top(K);
                if (HPREV[n] < top) {
                    SC = 0.0f;
                    float unused = 0.0f;
                    SGWF1HUF2SC2(sim.io, 2, J, I, K, top, col.bot(K), 0.0, HPREV[n], 1.0f, unused, SC,
                                 sim.X.ptr(sim.huf.UNITGEOM), NUMCOL, NUMROW, sim.huf.NHGU, sim.ZONEARR(), sim.NZONEARR,
                                 sim.MULTARR(), sim.NMULTARR, sim.DELR()[J - 1] * sim.DELC()[I - 1], sim.IULIST,
                                 T.params);
                }
                RIGHTSIDE[n] -= SC * HSENSOLD[n] / DELT;
            }
    }
}

}  // namespace vld
