// Derivatives of the velocities of a particle's cell with respect to the
// parameter of a sensitivity tracking: conductance derivatives of the flow
// packages, the sensitivity heads of the cell and its neighbours, the
// boundary-package terms (formed where the velocity routine visits the
// entries) and the porosity parameters, which act on the velocities
// directly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "advective/obs1adv2.hpp"
#include "advective/obs1adv2_cell.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "flow/gwf1bcf6.hpp"
#include "flow/gwf1lpf1.hpp"
#include "global/parutl1.hpp"
#include "observations/obs1bas6_flow.hpp"
#include "sensitivity/sen1hfb6.hpp"
#include "sensitivity/sen1huf2.hpp"
#include "sensitivity/sen1huf2_vd.hpp"
#include "sensitivity/sen1lpf1.hpp"
#include "sensitivity/sen1lpf1_un.hpp"
#include "surfacewater/gwf1str6.hpp"
#include "unitflow/hufutl2.hpp"

namespace vld {

namespace {

bool is_one_of(const FixedStr<4>& t, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (t == n) return true;
    return false;
}

// The types whose parameters change the conductances of the flow packages.
bool conductance_type(const FixedStr<4>& t) {
    return is_one_of(t, {"LVDA", "KDEP", "VKCB", "VANI", "VK  ", "HANI", "HK  "});
}

}  // namespace

void SOBS1ADV2MLTFIND(Simulation& sim, int IP, int I, int J, int K, float& factor) {
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t c = static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1);
    factor = parameter_factor_at(sim.par, IP, K, c, sim.MULTARR(), sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR, NRC);
}

void entry_conductance_factors(const ParameterTables& par, int IP, const BoundaryList& L, int NNONPAR,
                               int conductance_field, std::vector<float>& G) {
    G.assign(static_cast<std::size_t>(L.NACT > 0 ? L.NACT : 0), 0.0f);
    auto rec = [&](int n) { return L.LIST + static_cast<std::ptrdiff_t>(n - 1) * L.RECLEN; };
    // The activated parameters' entries follow the entries read for the
    // period in blocks, each a copy of an instance's definition records
    // with the conductance times the parameter's value: the block at T is
    // the first active parameter of the type whose instance it copies.
    int T = NNONPAR + 1;
    while (T <= L.NACT) {
        int taken = 0;
        for (int q = 1; q <= MXPAR && taken == 0; ++q) {
            if (!(par.PARTYP[q] == par.PARTYP[IP]) || par.PARSTATE[q] < 1) continue;
            const InstanceBlock b = instance_block(par, q, par.PARSTATE[q]);
            if (b.count < 1 || T + b.count - 1 > L.NACT || b.first < 1 || b.first + b.count - 1 > L.LISTDIM) continue;
            bool copy = true;
            for (int i = 0; i < b.count && copy; ++i) {
                const float* e = rec(T + i);
                const float* d = rec(b.first + i);
                copy = list_field(e, listcell::LAYER) == list_field(d, listcell::LAYER) &&
                       list_field(e, listcell::ROW) == list_field(d, listcell::ROW) &&
                       list_field(e, listcell::COLUMN) == list_field(d, listcell::COLUMN) &&
                       list_field(e, conductance_field) == list_field(d, conductance_field) * par.PARVALUE[q];
            }
            if (!copy) continue;
            if (q == IP)
                for (int i = 0; i < b.count; ++i)
                    G[static_cast<std::size_t>(T - 1 + i)] = list_field(rec(b.first + i), conductance_field);
            taken = b.count;
        }
        T += taken > 0 ? taken : 1;
    }
}

namespace {

// The stream reaches of the period are the activated parameters' reaches;
// a reach belongs to parameter IP when its segment and reach numbers are
// those of a reach of IP's active instance, whose conductance factor it
// takes.
void stream_conductance_factors(Simulation& sim, int IP, std::vector<float>& G) {
    const StreamReachList l = stream_reach_list(sim);
    G.assign(static_cast<std::size_t>(l.NSTRACT > 0 ? l.NSTRACT : 0), 0.0f);
    for_each_active_instance_record(sim.par, IP, l.STRLISTDIM, [&](int L) {
        const std::int32_t* d = l.STRCELL.data() + 5 * static_cast<std::ptrdiff_t>(L - 1);
        for (int n = 0; n < l.NSTRACT; ++n) {
            const std::int32_t* e = l.STRCELL.data() + 5 * static_cast<std::ptrdiff_t>(n);
            if (e[3] == d[3] && e[4] == d[4])
                G[static_cast<std::size_t>(n)] = l.STRLIST[11 * static_cast<std::size_t>(L - 1) + 2];
        }
    });
}

}  // namespace

void begin_sensitivity_tracking(Simulation& sim, int ISENPOS) {
    Obs1Adv2::Sensitivity& s = sim.adv.sens;
    s = Obs1Adv2::Sensitivity{};
    if (ISENPOS < 1) return;
    s.ISENPOS = ISENPOS;
    s.IPAR = sim.par.SENORDER[ISENPOS];
    s.PARTYP = sim.par.PARTYP[s.IPAR];
    s.LNPAR = sim.IX.at(static_cast<std::int64_t>(sim.drv.LN) + s.IPAR - 1);
    const FixedStr<4>& t = s.PARTYP;
    if (sim.adv.KTDIM == 3) {
        if (t == "GHB " && sim.TYPEUNIT[slot::GHB] > 0)
            entry_conductance_factors(sim.par, s.IPAR, boundary_list(sim, sim.ghb.list), sim.ghb.list.NNONPAR,
                                      ghblist::COND, s.G);
        if (t == "RIV " && sim.TYPEUNIT[slot::RIV] > 0)
            entry_conductance_factors(sim.par, s.IPAR, boundary_list(sim, sim.riv.list), sim.riv.list.NNONPAR,
                                      rivlist::COND, s.G);
        if (t == "DRN " && sim.TYPEUNIT[slot::DRN] > 0)
            entry_conductance_factors(sim.par, s.IPAR, boundary_list(sim, sim.drn.list), sim.drn.list.NNONPAR,
                                      drnlist::COND, s.G);
        if (t == "STR " && sim.TYPEUNIT[slot::STR] > 0) stream_conductance_factors(sim, s.IPAR, s.G);
    }
    // Tracking by unit forms no face-flow derivatives of conductance
    // parameters: say so once per parameter, lest those partial
    // sensitivities be taken for results.
    if (sim.adv.IADVHUF > 0 && conductance_type(t)) {
        std::vector<int>& w = sim.adv.warned_unit_parameters;
        bool warned = false;
        for (int ip : w) warned = warned || ip == s.IPAR;
        if (!warned) {
            w.push_back(s.IPAR);
            sim.io.write(sim.IULIST,
                         "(/,' *** WARNING: PARTICLES ARE TRACKED IN HYDROGEOLOGIC UNITS: THE SENSITIVITIES OF',"
                         "' PARTICLE TRACKS',/,15X,'TO PARAMETER \"',A,'\" OF TYPE \"',A,'\" LEAVE OUT ITS',"
                         "' CONDUCTANCE DERIVATIVES AND ARE NOT RESULTS',/)",
                         sim.par.PARNAM[s.IPAR], t);
        }
    }
}

// --- conductance derivatives of layer-property parameters -----------------------------

void SOBS1ADV2LPF(Simulation& sim, float DC[6], int I, int J, int K, int IP) {
    for (int f = 0; f < 6; ++f) DC[f] = 0.0f;
    const ParameterTables& par = sim.par;
    const FixedStr<4>& type = par.PARTYP[IP];
    const bool hk = type == "HK  ", hani = type == "HANI";
    const bool vertical = type == "VKCB" || type == "VK  " || type == "VANI";
    if (!hk && !hani && !vertical) return;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const LpfTables T = lpf_tables(sim);
    const Gwf1Lpf1& lpf = sim.lpf;
    const float* HK = sim.X.ptr(lpf.HK);
    const float* HANI = sim.X.ptr(lpf.HANI);
    const float* VKA = sim.X.ptr(lpf.VKA);
    const float* VKCBLAY = NUMLAY > 1 ? sim.X.ptr(lpf.SENVKCB) : nullptr;
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    const float* BOTELEV = sim.BOTELEV();
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const float* MULTARR = sim.MULTARR();
    const std::int32_t* ZONEARR = sim.ZONEARR();
    const int IUHFB = sim.TYPEUNIT[slot::HFB6];
    const float* BARLIST = IUHFB > 0 ? sim.RX.ptr(sim.hfb.HFBLIST) : nullptr;

    for (int ICL = par.PARSPAN[IP][1]; ICL <= par.PARSPAN[IP][2] && ICL >= 1; ++ICL) {
        const Array1<int, 14>& cl = par.CLUSTAB[ICL];
        const int L = cl[1], IMULT = cl[2], IZONE = cl[3];
        if (L < 1 || L > NUMLAY) continue;
        if (L == K && (hk || hani)) {
            const ClusterPlanes planes =
                cluster_planes(cl, MULTARR, ZONEARR, sim.NMULTARR, sim.NZONEARR, NRC, "SOBS1ADV2LPF");
            const float* top = BOTELEV + static_cast<std::int64_t>(T.BOTIDX[K] - 1) * NRC;
            const float* bot = BOTELEV + static_cast<std::int64_t>(T.BOTIDX[K]) * NRC;
            const std::int64_t layer = (K - 1) * NRC;
            // The face from cell (J1, I1) to the next column or row, formed
            // from its first cell.
            auto face = [&](int J1, int I1, bool along_row) -> float {
                const std::int64_t n1 = static_cast<std::int64_t>(I1 - 1) * NUMCOL + (J1 - 1);
                const std::int64_t n2 = along_row ? n1 + 1 : n1 + NUMCOL;
                if (IBOUND[layer + n1] == 0 || IBOUND[layer + n2] == 0) return 0.0f;
                const float F1 = cluster_factor(1.0f, cl, planes, n1);
                const float THK1 = lpf_saturated_thickness(T.LAYTYP[K] > 0, HNEW[layer + n1], top[n1], bot[n1]);
                float D = 0.0f, THK2 = 0.0f, C = 0.0f;
                double HN2 = 0.0;
                const std::string_view selector = along_row ? "CR" : "CC";
                if (hk)
                    SSEN1LPF1CH(D, THK2, HN2, I1, J1, K, selector, K, IMULT, F1, MULTARR, IZONE, ZONEARR, 1.0f,
                                T.LAYTYP[K], HK, NUMCOL, NUMROW, NUMLAY, DELC, DELR, HNEW, THK1, bot, top, sim.NMULTARR,
                                sim.NZONEARR, ICL, C, HANI, par, T);
                else if (!along_row)
                    SSEN1LPF1CHN(D, THK2, HN2, I1, J1, K, K, IMULT, F1, MULTARR, IZONE, ZONEARR, 1.0f, T.LAYTYP[K], HK,
                                 NUMCOL, NUMROW, NUMLAY, DELC, DELR, HNEW, THK1, bot, top, sim.NMULTARR, sim.NZONEARR,
                                 ICL, C, HANI, par, T);
                if (D != 0.0f && BARLIST != nullptr)
                    SSEN1HFB6MD(C, selector, D, DELC, DELR, BARLIST, sim.hfb.faces, I1, J1, K, sim.hfb.NBARACT, THK1,
                                THK2);
                return D;
            };
            if (J > 1) DC[0] += face(J - 1, I, true);
            if (J < NUMCOL) DC[1] += face(J, I, true);
            if (I > 1) DC[2] += face(J, I - 1, false);
            if (I < NUMROW) DC[3] += face(J, I, false);
        }
        if (vertical || (hk && T.LAYVKA[L] != 0)) {
            for (int KK = K - 1; KK <= K + 1; ++KK) {
                if (KK < 1 || KK > NUMLAY || KK != L) continue;
                float DCVD = 0.0f, DCVU = 0.0f;
                int IBD = 0, IBU = 0;
                SSEN1LPF1CV(DCVD, DCVU, IBD, IBU, type.view(), L, 1.0f, MULTARR, IMULT, NUMCOL, NUMROW, IZONE, sim.CV(),
                            VKCBLAY, NUMLAY, DELR, DELC, J, I, KK, HK, ZONEARR, IBOUND, sim.NMULTARR, sim.NZONEARR, ICL,
                            BOTELEV, sim.NBOTELEV, VKA, HNEW, par, T);
                if (KK == K - 1) DC[4] += DCVD;
                if (KK == K) {
                    DC[4] += DCVU;
                    DC[5] += DCVD;
                }
                if (KK == K + 1) DC[5] += DCVU;
            }
        }
    }
}

// --- the derivatives of one cell ------------------------------------------------------------

namespace {

// Under unit flow the vertical conductance below a cell of a convertible
// layer whose head is below its top follows that head: DC[5] takes the
// change with the cell's sensitivity head, DC[4] that of the conductance
// above with the sensitivity head of the cell above.
void unit_vertical_head_dependence(Simulation& sim, const CellFlowTerms& c, double SH, double SHZ2, float DC[6]) {
    const int J = c.J, I = c.I, K = c.K;
    if (K < sim.NUMLAY && sim.LAYHDEP[K] > 0)
        DC[5] = static_cast<float>(DC[5] + unit_vertical_head_derivative(sim, J, I, K) * SH);
    if (K > 1 && sim.LAYHDEP[K - 1] > 0)
        DC[4] = static_cast<float>(DC[4] + unit_vertical_head_derivative(sim, J, I, K - 1) * SHZ2);
}

// Tracking by unit in a convertible layer: the unit's thickness in a cell
// whose water table lies inside the unit's part of the cell follows the
// head, and with it the unit's transmissivity there, by the conductivity of
// the unit at the water table. The unit conductances of the faces change by
// their derivatives with respect to the two transmissivities times those
// growths and sensitivity heads; the face thicknesses, the means of the
// unit's thicknesses in the two cells, by half of each (a neighbour
// without the unit takes the cell's thickness).
void unit_head_dependence(Simulation& sim, const AdvParticle& p, const CellFlowTerms& c, double SH, double SHX1,
                          double SHX2, double SHY1, double SHY2, float& dQX1, float& dQX2, float& dQY1, float& dQY2,
                          float& DTHX1, float& DTHX2, float& DTHY1, float& DTHY2) {
    const int J = c.J, I = c.I, K = c.K, U = p.IHGU;
    if (sim.LAYHDEP[K] <= 0) return;
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const float* BOTELEV = sim.BOTELEV();
    const float* UNITGEOM = sim.X.ptr(sim.huf.UNITGEOM);
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    // Whether the water table of cell (JJ,II) cuts the unit's part of it.
    auto cut = [&](int JJ, int II) {
        const std::int64_t n2 = static_cast<std::int64_t>(II - 1) * sim.NUMCOL + (JJ - 1);
        const float top = BOTELEV[(sim.BOTIDX[K] - 1) * NRC + n2], bot = BOTELEV[sim.BOTIDX[K] * NRC + n2];
        const double h = sim.HNEW()[(K - 1) * NRC + n2];
        if (!(h < top)) return false;
        const float utop = unit_top(UNITGEOM, NRC, U, n2), ubot = utop - unit_thickness(UNITGEOM, NRC, U, n2);
        const float hs = static_cast<float>(h);
        return hs < utop && hs > std::max(ubot, bot);
    };
    // The growth of a transmissivity along rows or columns with the head of
    // cell (JJ,II) where the water table cuts the unit there.
    auto growth = [&](int JJ, int II, bool along_columns) -> double {
        float KR = 0.0f, KC = 0.0f;
        unit_water_table_conductivity(sim, JJ, II, sim.HNEW()[sim.cell(JJ, II, K)], KR, KC);
        return along_columns ? KC : KR;
    };
    const UnitFaceTransmissivities& tx = c.unit_tx;
    const bool cut_c = cut(J, I);
    const double sc = cut_c ? SH : 0.0;
    // Face f toward (JN,IN), conductance C, lengths D (the cell) and DN (the
    // neighbour) along the flow, width W.
    auto face = [&](int f, int JN, int IN, double SN, float C, double D, double DN, double W, bool along_columns,
                    float& dQ, float hn, bool into, float& DTH) {
        const bool cut_n = tx.holds[f] && cut(JN, IN);
        const double sn = cut_n ? SN : 0.0;
        DTH = static_cast<float>(((tx.holds[f] ? sn : sc) + sc) / 2.0);
        const double Tc = along_columns ? tx.TYC : tx.TXC, Tn = tx.TN[f];
        if (C == 0.0f || !(Tc > 0.0) || !(Tn > 0.0) || (sc == 0.0 && sn == 0.0)) return;
        const double gc = sc != 0.0 ? sc * D * growth(J, I, along_columns) / (Tc * Tc) : 0.0;
        const double gn = sn != 0.0 ? sn * DN * growth(JN, IN, along_columns) / (Tn * Tn) : 0.0;
        const double d = static_cast<double>(C) * C / (2.0 * W) * (gc + gn);
        dQ = static_cast<float>(dQ + (into ? hn - c.H : c.H - hn) * d);
    };
    if (c.fx1 != 0)
        face(0, J - 1, I, SHX1, c.cx1, DELR[J - 1], DELR[J - 2], DELC[I - 1], false, dQX1, c.hx1, true, DTHX1);
    if (c.fx2 != 0) face(1, J + 1, I, SHX2, c.cx2, DELR[J - 1], DELR[J], DELC[I - 1], false, dQX2, c.hx2, false, DTHX2);
    if (c.fy1 != 0)
        face(2, J, I - 1, SHY1, c.cy1, DELC[I - 1], DELC[I - 2], DELR[J - 1], true, dQY1, c.hy1, true, DTHY1);
    if (c.fy2 != 0) face(3, J, I + 1, SHY2, c.cy2, DELC[I - 1], DELC[I], DELR[J - 1], true, dQY2, c.hy2, false, DTHY2);
}

// In a convertible layer of layer-property or block-centred flow the
// horizontal conductances follow the saturated thicknesses of the cells
// whose heads are below their tops (in a block-centred layer of type 1,
// which has no top, of every cell), by the mean the layer's averaging
// takes; the change of a conductance is its derivative with respect to the
// two thicknesses times their sensitivity heads. The face flows take that
// change times their head differences. Under layer-property flow the
// vertical conductance below a partly saturated cell follows its thickness
// too.
void head_dependence_of_conductances(Simulation& sim, const CellFlowTerms& c, double SH, double SHX1, double SHX2,
                                     double SHY1, double SHY2, double SHZ2, float& dQX1, float& dQX2, float& dQY1,
                                     float& dQY2, float DC[6]) {
    const int K = c.K;
    const bool lpf = sim.TYPEUNIT[slot::LPF] > 0;
    const bool bcf = sim.TYPEUNIT[slot::BCF6] > 0 && bcf_head_dependent(sim.bcf.BCFTYP[K]);
    const bool huf = !lpf && sim.TYPEUNIT[slot::HUF2] > 0;
    if (!lpf && !bcf && !huf) return;
    const int J = c.J, I = c.I;
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    if (huf) {
        unit_vertical_head_dependence(sim, c, SH, SHZ2, DC);
        if (sim.LAYHDEP[K] <= 0) return;
        // The harmonic means of the cell transmissivities, each of which
        // grows with its head below the top by the conductivity of the unit
        // that holds the water table.
        auto dC = [&](float C, int J1, int I1, double s1, int J2, int I2, double s2, bool along_columns) {
            return static_cast<double>(C) * C *
                   (s1 * unit_face_head_factor(sim, J1, I1, K, along_columns) +
                    s2 * unit_face_head_factor(sim, J2, I2, K, along_columns));
        };
        if (c.fx1 != 0 && c.cx1 != 0.0f)
            dQX1 = static_cast<float>(dQX1 + (c.hx1 - c.H) * dC(c.cx1, J - 1, I, SHX1, J, I, SH, false));
        if (c.fx2 != 0 && c.cx2 != 0.0f)
            dQX2 = static_cast<float>(dQX2 + (c.H - c.hx2) * dC(c.cx2, J, I, SH, J + 1, I, SHX2, false));
        if (c.fy1 != 0 && c.cy1 != 0.0f)
            dQY1 = static_cast<float>(dQY1 + (c.hy1 - c.H) * dC(c.cy1, J, I - 1, SHY1, J, I, SH, true));
        if (c.fy2 != 0 && c.cy2 != 0.0f)
            dQY2 = static_cast<float>(dQY2 + (c.H - c.hy2) * dC(c.cy2, J, I, SH, J, I + 1, SHY2, true));
        return;
    }
    if (lpf) {
        const LpfTables T = lpf_tables(sim);
        const float* HK = sim.X.ptr(sim.lpf.HK);
        const float* VKA = sim.X.ptr(sim.lpf.VKA);
        const float* CV = sim.CV();
        const double area = static_cast<double>(sim.DELR()[J - 1]) * sim.DELC()[I - 1];
        // The vertical conductance below a cell takes the saturated thickness
        // of its upper half: CV = area / (thk / (2 kv) + ...) changes by
        // -CV^2 dthk / (2 kv area).
        auto vertical = [&](std::int64_t n, int L, double dthk) -> double {
            const double kv = T.LAYVKA[L] == 0 ? VKA[n] : (VKA[n] != 0.0f ? static_cast<double>(HK[n]) / VKA[n] : 0.0);
            if (!(kv > 0.0)) return 0.0;
            return -static_cast<double>(CV[n]) * CV[n] * 0.5 * dthk / (kv * area);
        };
        if (K < sim.NUMLAY && sim.LAYHDEP[K] > 0 && c.free_c) DC[5] = static_cast<float>(DC[5] + vertical(c.ic, K, SH));
        if (K > 1 && sim.LAYHDEP[K - 1] > 0) {
            const std::int64_t above = c.ic - NRC;
            const float top = sim.BOTELEV()[static_cast<std::int64_t>(sim.BOTIDX[K - 1] - 1) * NRC + (c.ic % NRC)];
            if (sim.HNEW()[above] < static_cast<double>(top))
                DC[4] = static_cast<float>(DC[4] + vertical(above, K - 1, SHZ2));
        }
    }
    if (sim.LAYHDEP[K] <= 0) return;
    const ThicknessFaces L =
        lpf ? lpf_thickness_faces(sim.X.ptr(sim.lpf.HK), sim.X.ptr(sim.lpf.HANI), lpf_tables(sim), K, NRC)
            : bcf_thickness_faces(sim, K);
    const std::int64_t layer = (K - 1) * NRC;
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    auto anisotropy = [&](std::int64_t n) -> double { return L.APLANE == nullptr ? L.A : L.APLANE[n - layer]; };
    // The change of the conductance C of the face between cells n1 and n2
    // (thicknesses t1, t2, sensitivity heads s1, s2 where the thickness
    // follows the head, else 0), with widths D1, D2 along the flow and face
    // width W.
    auto dC = [&](std::int64_t n1, std::int64_t n2, bool along_row, float t1, float t2, double s1, double s2, float C,
                  double D1, double D2, double W) -> double {
        const double a1 = along_row ? 1.0 : anisotropy(n1), a2 = along_row ? 1.0 : anisotropy(n2);
        const float K1 = L.KR[n1 - layer], K2 = L.KR[n2 - layer];
        const double T1 = a1 * K1 * t1, T2 = a2 * K2 * t2;
        if (!(T1 > 0.0) || !(T2 > 0.0) || C == 0.0f) return 0.0;
        if (L.mean != FaceMean::Harmonic) {
            // The single-precision values the mean was formed from.
            const float A1 = L.averaged ? static_cast<float>(a1) : 1.0f;
            const float A2 = L.averaged ? static_cast<float>(a2) : 1.0f;
            const bool transmissivities = L.mean != FaceMean::LogConductivity;
            const float V1 = transmissivities ? K1 * t1 * A1 : K1 * A1;
            const float V2 = transmissivities ? K2 * t2 * A2 : K2 * A2;
            double g1 = 0.0, g2 = 0.0;
            face_mean_thickness_derivatives(L.mean, V1, V2, a1 * K1, a2 * K2, t1, t2, C, D1, D2, W, g1, g2);
            return g1 * s1 + g2 * s2;
        }
        // The harmonic mean 2 W / (D1 / T1 + D2 / T2) of the
        // transmissivities T = a K thk changes by C^2 / (2 W) (D1 s1 / (T1
        // thk1) + D2 s2 / (T2 thk2)).
        return static_cast<double>(C) * C / (2.0 * W) * (D1 * s1 / (T1 * t1) + D2 * s2 / (T2 * t2));
    };
    // The thicknesses the conductances take: those of the tracking, cut at
    // the tops; in a layer without a top the head minus the bottom, which
    // always follows the head.
    float tc = c.tc, tx1 = c.tx1, tx2 = c.tx2, ty1 = c.ty1, ty2 = c.ty2;
    bool free_c = c.free_c, free_x1 = c.free_x1, free_x2 = c.free_x2, free_y1 = c.free_y1, free_y2 = c.free_y2;
    if (L.topless) {
        const float* bottom = sim.BOTELEV() + static_cast<std::int64_t>(sim.BOTIDX[K]) * NRC;
        auto full = [&](std::int64_t n, float h) { return h - bottom[n - layer]; };
        tc = full(c.ic, c.H);
        if (c.fx1 != 0) tx1 = full(c.ic - 1, c.hx1);
        if (c.fx2 != 0) tx2 = full(c.ic + 1, c.hx2);
        if (c.fy1 != 0) ty1 = full(c.ic - sim.NUMCOL, c.hy1);
        if (c.fy2 != 0) ty2 = full(c.ic + sim.NUMCOL, c.hy2);
        free_c = free_x1 = free_x2 = free_y1 = free_y2 = true;
    }
    const double sc = free_c ? SH : 0.0;
    if (sc == 0.0 && !free_x1 && !free_x2 && !free_y1 && !free_y2) return;
    const std::int64_t n = c.ic;
    if (c.fx1 != 0) {
        const double d =
            dC(n - 1, n, true, tx1, tc, free_x1 ? SHX1 : 0.0, sc, c.cx1, DELR[J - 2], DELR[J - 1], DELC[I - 1]);
        dQX1 = static_cast<float>(dQX1 + (c.hx1 - c.H) * d);
    }
    if (c.fx2 != 0) {
        const double d =
            dC(n, n + 1, true, tc, tx2, sc, free_x2 ? SHX2 : 0.0, c.cx2, DELR[J - 1], DELR[J], DELC[I - 1]);
        dQX2 = static_cast<float>(dQX2 + (c.H - c.hx2) * d);
    }
    if (c.fy1 != 0) {
        const double d = dC(n - sim.NUMCOL, n, false, ty1, tc, free_y1 ? SHY1 : 0.0, sc, c.cy1, DELC[I - 2],
                            DELC[I - 1], DELR[J - 1]);
        dQY1 = static_cast<float>(dQY1 + (c.hy1 - c.H) * d);
    }
    if (c.fy2 != 0) {
        const double d =
            dC(n, n + sim.NUMCOL, false, tc, ty2, sc, free_y2 ? SHY2 : 0.0, c.cy2, DELC[I - 1], DELC[I], DELR[J - 1]);
        dQY2 = static_cast<float>(dQY2 + (c.H - c.hy2) * d);
    }
}

}  // namespace

void cell_velocity_derivatives(Simulation& sim, AdvParticle& p, const CellFlowTerms& c) {
    const Obs1Adv2& a = sim.adv;
    const FixedStr<4>& type = a.sens.PARTYP;
    const int IP = a.sens.IPAR;
    const int J = c.J, I = c.I, K = c.K;
    const int NUMLAY = sim.NUMLAY;
    const double* HS = sim.HSENS();
    const double SH = HS[c.ic];
    const double SHX1 = c.fx1 != 0 ? HS[sim.cell(J - 1, I, K)] : 0.0;
    const double SHX2 = c.fx2 != 0 ? HS[sim.cell(J + 1, I, K)] : 0.0;
    const double SHY1 = c.fy1 != 0 ? HS[sim.cell(J, I - 1, K)] : 0.0;
    const double SHY2 = c.fy2 != 0 ? HS[sim.cell(J, I + 1, K)] : 0.0;
    const double SHZ2 = K > 1 ? HS[sim.cell(J, I, K - 1)] : 0.0;
    const double SHZ1 = K < NUMLAY ? HS[sim.cell(J, I, K + 1)] : 0.0;
    const bool units = a.IADVHUF > 0;
    const bool lvda = sim.TYPEUNIT[slot::LVDA] > 0;

    // Face-flow derivatives: conductance derivatives times the head
    // differences, and the sensitivity heads times the conductances.
    float DC[6] = {0, 0, 0, 0, 0, 0};
    float dQX1 = 0, dQX2 = 0, dQY1 = 0, dQY2 = 0;
    float cz2 = c.cz2, cz1 = c.cz1;
    auto flows_of_sensitivity_heads = [&](bool with_dc) {
        const float d0 = with_dc ? DC[0] : 0.0f, d1 = with_dc ? DC[1] : 0.0f;
        const float d2 = with_dc ? DC[2] : 0.0f, d3 = with_dc ? DC[3] : 0.0f;
        if (c.fx1 != 0) dQX1 = static_cast<float>((c.hx1 - c.H) * d0 + (SHX1 - SH) * c.cx1);
        if (c.fx2 != 0) dQX2 = static_cast<float>((c.H - c.hx2) * d1 + (SH - SHX2) * c.cx2);
        if (c.fy1 != 0) dQY1 = static_cast<float>((c.hy1 - c.H) * d2 + (SHY1 - SH) * c.cy1);
        if (c.fy2 != 0) dQY2 = static_cast<float>((c.H - c.hy2) * d3 + (SH - SHY2) * c.cy2);
    };
    if (conductance_type(type)) {
        if (lvda) {
            double FL = 0, FR = 0, FT = 0, FB = 0;
            SSEN1HUF2VDF9(I, J, K, sim.X.ptr(sim.huf.VDTENSOR), sim.X.ptr(sim.huf.VDTENSORP), sim.huf.vdtensorp_step,
                          sim.HNEW(), HS, sim.IBOUND(), NUMLAY, sim.NUMROW, sim.NUMCOL, FL, FR, FT, FB, type.view());
            dQX1 = static_cast<float>(FL);
            dQX2 = static_cast<float>(FR);
            dQY1 = static_cast<float>(FT);
            dQY2 = static_cast<float>(FB);
            SSEN1HUF2CO(sim, DC, 1, I, J, K, IP);
        } else if (!units) {
            if (sim.TYPEUNIT[slot::LPF] > 0) SOBS1ADV2LPF(sim, DC, I, J, K, IP);
            if (sim.TYPEUNIT[slot::HUF2] > 0) SSEN1HUF2CO(sim, DC, 0, I, J, K, IP);
            flows_of_sensitivity_heads(true);
        }
    } else if (lvda) {
        cz2 = cz1 = 0.0f;
    } else {
        flows_of_sensitivity_heads(false);
    }
    if (!lvda && !units)
        head_dependence_of_conductances(sim, c, SH, SHX1, SHX2, SHY1, SHY2, SHZ2, dQX1, dQX2, dQY1, dQY2, DC);

    // Thickness derivatives: a saturated thickness that follows the head
    // changes with its sensitivity head; a clipped one does not. By unit the
    // face thicknesses are the unit's, which follow the head where the water
    // table cuts the unit (not formed for the conductance parameters, whose
    // face-flow derivatives tracking by unit leaves out).
    float DTHICK = 0, DTHX1 = 0, DTHX2 = 0, DTHY1 = 0, DTHY2 = 0;
    if (sim.LAYHDEP[K] > 0) {
        const double sc = c.free_c ? SH : 0.0;
        DTHICK = static_cast<float>(sc);
        if (!units) {
            DTHX1 = static_cast<float>(((c.fx1 != 0 && c.free_x1 ? SHX1 : 0.0) + sc) / 2.0);
            DTHX2 = static_cast<float>(((c.fx2 != 0 && c.free_x2 ? SHX2 : 0.0) + sc) / 2.0);
            DTHY1 = static_cast<float>(((c.fy1 != 0 && c.free_y1 ? SHY1 : 0.0) + sc) / 2.0);
            DTHY2 = static_cast<float>(((c.fy2 != 0 && c.free_y2 ? SHY2 : 0.0) + sc) / 2.0);
        }
    }
    if (units && !lvda && !conductance_type(type)) {
        unit_vertical_head_dependence(sim, c, SH, SHZ2, DC);
        unit_head_dependence(sim, p, c, SH, SHX1, SHX2, SHY1, SHY2, dQX1, dQX2, dQY1, dQY2, DTHX1, DTHX2, DTHY1, DTHY2);
    }

    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;
    if (type == "PRST") {
        // Every velocity is a flow over the porosity: each face changes by
        // -F V / n, the boundary terms on the vertical faces included.
        float F = 0.0f;
        SOBS1ADV2MLTFIND(sim, IP, I, J, units ? p.IHGU : K, F);
        const float r = -F / c.PORC;
        p.DVX1 = r * p.VX1;
        p.DVX2 = r * p.VX2;
        p.DVY1 = r * p.VY1;
        p.DVY2 = r * p.VY2;
        p.DVZ1 = r * p.VZ1;
        p.DVZ2 = r * p.VZ2;
    } else if (type == "PRCB") {
        // The bed porosity acts in the crossing of the bed only.
        p.DVX1 = p.DVX2 = p.DVY1 = p.DVY2 = p.DVZ1 = p.DVZ2 = 0.0f;
    } else {
        auto side = [](float dQ, float Q, float TH, float dTH, float AREA) {
            return (dQ * TH - Q * dTH) / (TH * TH) / AREA;
        };
        p.DVX1 = J > 1 ? side(dQX1, c.QX1, c.THX1, DTHX1, c.AREAX) : 0.0f;
        p.DVX2 = J < NUMCOL ? side(dQX2, c.QX2, c.THX2, DTHX2, c.AREAX) : 0.0f;
        p.DVY1 = I > 1 ? side(dQY1, c.QY1, c.THY1, DTHY1, c.AREAY) : 0.0f;
        p.DVY2 = I < NUMROW ? side(dQY2, c.QY2, c.THY2, DTHY2, c.AREAY) : 0.0f;
        if (K > 1)
            p.DVZ2 += static_cast<float>(((SH - SHZ2) * cz2 + static_cast<double>(c.H - c.hz2) * DC[4]) / c.AREAZ);
        if (K < NUMLAY)
            p.DVZ1 += static_cast<float>(((SHZ1 - SH) * cz1 + static_cast<double>(c.hz1 - c.H) * DC[5]) / c.AREAZ);
    }

    p.DAX = (p.DVX2 - p.DVX1) / sim.DELR()[J - 1];
    p.DAY = (p.DVY2 - p.DVY1) / sim.DELC()[I - 1];
    // The gradient over the saturated thickness changes with it too.
    p.DAZ = (p.DVZ2 - p.DVZ1) / p.THICK - p.AZ * DTHICK / p.THICK;
    p.DVXP = p.DAX * p.XLOC + p.AX * p.SX + p.DVX1;
    p.DVYP = p.DAY * p.YLOC + p.AY * p.SY + p.DVY1;
    p.DVZP = p.DAZ * p.ZLOC + p.AZ * p.SZ + p.DVZ1;
}

}  // namespace vld
