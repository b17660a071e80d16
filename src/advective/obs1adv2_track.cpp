// Forward particle tracking of the advective-transport observations: the
// velocities of a cell from the heads and conductances of the step, the
// semi-analytical step to the next face, observation time or end of a
// tracking time step, the crossing of confining beds, and the loop over the
// paths with its listing and path records.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "advective/obs1adv2.hpp"
#include "advective/obs1adv2_cell.hpp"
#include "context/simulation.hpp"
#include "global/cell_index.hpp"
#include "global/parutl1.hpp"
#include "observations/obs1bas6_flow.hpp"
#include "platform/format.hpp"
#include "platform/interrupt.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1str6.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

namespace {

bool printing(const Simulation& sim) { return sim.drv.IPRINT == 0 && sim.drv.PESITER < 2; }

bool inside(const Simulation& sim, int K, int I, int J) {
    return K >= 1 && K <= sim.NUMLAY && I >= 1 && I <= sim.NUMROW && J >= 1 && J <= sim.NUMCOL;
}

std::int64_t plane_index(const Simulation& sim, int I, int J) {
    return static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1);
}
std::int64_t nrc(const Simulation& sim) { return static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW; }

float top_of(Simulation& sim, int K, int I, int J) {
    return sim.BOTELEV()[(sim.BOTIDX[K] - 1) * nrc(sim) + plane_index(sim, I, J)];
}
float bottom_of(Simulation& sim, int K, int I, int J) {
    return sim.BOTELEV()[sim.BOTIDX[K] * nrc(sim) + plane_index(sim, I, J)];
}
float porosity(Simulation& sim, int slice, int I, int J) {
    return sim.X.ptr(sim.adv.loc.POR)[(slice - 1) * nrc(sim) + plane_index(sim, I, J)];
}

// What a porosity slice holds: a layer, the confining bed below a layer,
// or a hydrogeologic unit.
enum class PorositySlice { Layer, Bed, Unit };

// Porosity read by the tracking must be above 0: a velocity is a flow over
// porosity times area. K is the layer or the unit of the slice.
// A porosity is also at most 1: the share of a cell's volume that holds
// the moving water.
float checked_porosity(Simulation& sim, int slice, int K, int I, int J, PorositySlice kind) {
    const float n = porosity(sim, slice, I, J);
    if (!(n > 0.0f) || n > 1.0f) {
        const bool bed = kind == PorositySlice::Bed;
        const char* array =
            bed ? "CONFINING BED POROSITY" : (kind == PorositySlice::Unit ? "POROSITY OF UNIT" : "POROSITY OF LAYER");
        const std::string what = sim.adv.NPPOR > 0
                                     ? std::string(bed ? "PARAMETERS OF TYPE PRCB" : "PARAMETERS OF TYPE PRST")
                                     : std::string(array);
        sim.io.write(sim.IULIST,
                     n > 1.0f
                         ? "(/,1X,'ERROR: THE ',A,I4,' (ADV2 FILE) GIVE A POROSITY OF',G12.5,' AT ROW',I5,', COLUMN',"
                           "I5,/,1X,'WHERE A PARTICLE IS TRACKED; A POROSITY CANNOT EXCEED 1 -- STOP EXECUTION',"
                           "' (OBS1ADV2P)')"
                         : "(/,1X,'ERROR: THE ',A,I4,' (ADV2 FILE) GIVE A POROSITY OF',G12.5,' AT ROW',I5,', COLUMN',"
                           "I5,/,1X,'WHERE A PARTICLE IS TRACKED; POROSITY MUST BE ABOVE 0 -- STOP EXECUTION',"
                           "' (OBS1ADV2P)')",
                     what, K, n, I, J);
        USTOP(" ");
    }
    return n;
}

// The tables of hydrogeologic-unit flow as its routines read them; the index
// of the unit parameters is built once per tracking (OBS1ADV2P).
HufTables unit_tables(Simulation& sim) {
    Gwf1Huf2& huf = sim.huf;
    return HufTables{sim.BOTIDX, huf.LTHUF, huf.LAYWT, huf.UNITHANI, huf.UNITVANI, UnitParameters{sim.par, huf.index}};
}

float unit_top_at(Simulation& sim, int U, int I, int J) {
    return unit_top(sim.X.ptr(sim.huf.UNITGEOM), nrc(sim), U, plane_index(sim, I, J));
}
float unit_thickness_at(Simulation& sim, int U, int I, int J) {
    return unit_thickness(sim.X.ptr(sim.huf.UNITGEOM), nrc(sim), U, plane_index(sim, I, J));
}

// The unit that adjoins unit IHGU (top UT, bottom UB, thickness UTH) at
// cell (J,I) across its top (UP) or its bottom: the first other unit present
// there whose bottom lies at UT (whose top lies at UB) to 1 % of that
// elevation, or, where the elevation is 0, to 1 % of the thickness of unit
// IHGU; 0 when there is none.
int adjoining_unit(Simulation& sim, int IHGU, int I, int J, bool up, float UT, float UB, float UTH) {
    auto close = [UTH](float boundary, float other) {
        return other != 0.0f ? std::fabs((boundary - other) / other) < 0.01f
                             : std::fabs(boundary - other) < 0.01f * std::fabs(UTH);
    };
    for (int n = 1; n <= sim.huf.NHGU; ++n) {
        if (n == IHGU) continue;
        const float thk = unit_thickness_at(sim, n, I, J);
        if (std::fabs(thk) < 1.0E-4f) continue;
        const float t = unit_top_at(sim, n, I, J), b = t - thk;
        if (up ? close(UT, b) : close(UB, t)) return n;
    }
    return 0;
}

// The name of the particle's unit in the records, blank by layer.
std::string unit_name(Simulation& sim, const AdvParticle& p) {
    if (sim.adv.IADVHUF <= 0 || p.IHGU < 1) return std::string(10, ' ');
    return sim.huf.UNITNAM[p.IHGU].str();
}

// Calls f(n) for the entries n of cell c, in list order.
template <class F>
void each_entry(const Obs1Adv2::CellIndex& x, std::int64_t c, F f) {
    for (std::int32_t e = x.start[static_cast<std::size_t>(c)]; e < x.start[static_cast<std::size_t>(c) + 1]; ++e)
        f(x.order[static_cast<std::size_t>(e)]);
}

}  // namespace

void index_boundary_lists(Simulation& sim) {
    Obs1Adv2& a = sim.adv;
    const std::int64_t NCELL = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW * sim.NUMLAY;
    // Layer, row and column stored as reals name a cell only when they equal
    // its numbers; in the well list they are truncated.
    auto number = [](float v, int hi, bool truncate) {
        if (!(v >= 1.0f && v < static_cast<float>(hi) + 1.0f)) return 0;
        const int n = static_cast<int>(v);
        return truncate || static_cast<float>(n) == v ? n : 0;
    };
    auto list_cell = [&](const BoundaryList& l, bool truncate) {
        return [&sim, l, truncate, number](int n) -> std::int64_t {
            const float* r = l.LIST + static_cast<std::int64_t>(n) * l.RECLEN;
            const int K = number(list_field(r, listcell::LAYER), sim.NUMLAY, truncate),
                      I = number(list_field(r, listcell::ROW), sim.NUMROW, truncate),
                      J = number(list_field(r, listcell::COLUMN), sim.NUMCOL, truncate);
            return K > 0 && I > 0 && J > 0 ? sim.cell(J, I, K) : -1;
        };
    };
    // The boundary terms enter in 3-D only; the wells always.
    const bool three_d = a.KTDIM == 3;
    auto index = [&](Obs1Adv2::CellIndex& x, int slot_of, const ListPackage& pkg, bool truncate, bool wanted) {
        x = Obs1Adv2::CellIndex{};
        if (!wanted || sim.TYPEUNIT[slot_of] <= 0) return;
        const BoundaryList l = boundary_list(sim, pkg);
        build_cell_index(x, l.NACT, NCELL, list_cell(l, truncate));
    };
    index(a.wel_cells, slot::WEL, sim.wel.list, true, true);
    index(a.ghb_cells, slot::GHB, sim.ghb.list, false, three_d);
    index(a.riv_cells, slot::RIV, sim.riv.list, false, three_d);
    index(a.drn_cells, slot::DRN, sim.drn.list, false, three_d);
    a.str_cells = Obs1Adv2::CellIndex{};
    if (three_d && sim.TYPEUNIT[slot::STR] > 0) {
        const StreamReachList l = stream_reach_list(sim);
        build_cell_index(a.str_cells, l.NSTRACT, NCELL, [&](int n) -> std::int64_t {
            const std::int32_t* c = l.STRCELL.data() + 5 * static_cast<std::ptrdiff_t>(n);
            const bool in =
                c[0] >= 1 && c[0] <= sim.NUMLAY && c[1] >= 1 && c[1] <= sim.NUMROW && c[2] >= 1 && c[2] <= sim.NUMCOL;
            return in ? sim.cell(c[2], c[1], c[0]) : -1;
        });
    }
}

// --- cell velocities -------------------------------------------------------------------------

namespace {

// The velocities of the particle's cell (J, I, K), formed in the steps of
// SOBS1ADV2L in their order. The members are what the steps share: the
// neighbours' conductances, flags and heads, the saturated thicknesses, the
// porosity and areas, the face flows, the inflow and the sinks.
struct CellVelocities {
    Simulation& sim;
    const Obs1Adv2& a;
    AdvParticle& p;
    const int J, I, K;
    const int NUMCOL, NUMROW, NUMLAY;
    const std::int32_t* IBOUND;
    const double* HNEW;
    const float* CR;
    const float* CC;
    const float* CV;
    const float* DELR;
    const float* DELC;
    const std::int64_t ic;
    const float H;
    // A sensitivity tracking forms the derivatives of the velocities too;
    // the boundary terms add theirs to those of the vertical faces first.
    const bool sens;
    const bool units;
    const float rev;
    // Neighbours: conductance, flag (IBOUND) and head.
    float cx1 = 0, cx2 = 0, cy1 = 0, cy2 = 0, cz2 = 0, cz1 = 0;
    int fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;
    float hx1 = 0, hx2 = 0, hy1 = 0, hy2 = 0, hz2 = 0, hz1 = 0;
    // What the derivatives of a sensitivity tracking read.
    CellFlowTerms c;
    float tx1 = 1, tx2 = 1, ty1 = 1, ty2 = 1;
    float THX1 = 1, THX2 = 1, THY1 = 1, THY2 = 1;
    float PORC = 0, AREAX = 0, AREAY = 0, AREAZ = 0;
    float QX1 = 0.0f, QX2 = 0.0f, QY1 = 0.0f, QY2 = 0.0f;
    float QIN = 0.0f;
    // The net flow of the boundary packages and wells into the cell.
    float QSINK = 0.0f;
    // The cell's sensitivity head.
    float SH = 0.0f;

    CellVelocities(Simulation& s, AdvParticle& particle)
        : sim(s),
          a(s.adv),
          p(particle),
          J(particle.JCOLP),
          I(particle.IROWP),
          K(particle.KLAYP),
          NUMCOL(s.NUMCOL),
          NUMROW(s.NUMROW),
          NUMLAY(s.NUMLAY),
          IBOUND(s.IBOUND()),
          HNEW(s.HNEW()),
          CR(s.CR()),
          CC(s.CC()),
          CV(s.CV()),
          DELR(s.DELR()),
          DELC(s.DELC()),
          ic(s.cell(J, I, K)),
          H(static_cast<float>(HNEW[ic])),
          sens(s.adv.sens.ISENPOS > 0),
          units(s.adv.IADVHUF > 0),
          rev(static_cast<float>(s.adv.KTREV)) {}

    void neighbours();
    float thickness(int JJ, int II, bool& free);
    bool saturated_thicknesses();
    void porosity_and_areas();
    bool horizontal_face_flows();
    void keep_flow_terms();
    void face_velocities();
    void inflow();
    float per_value(int n, const char* type) const;
    void recharge();
    void general_head_boundaries();
    void stream_reaches();
    void rivers();
    void drains();
    void wells();
    bool discharged_at_weak_sink();
    void particle_velocities();
};

// The cell outside the grid or inactive: the particle is held.
bool particle_cell_active(Simulation& sim, AdvParticle& p) {
    const int J = p.JCOLP, I = p.IROWP, K = p.KLAYP;
    if (!inside(sim, K, I, J) || sim.IBOUND()[sim.cell(J, I, K)] == 0) {
        p.IPSTAT = 1;
        sim.io.write(sim.IULIST, "(/,' CELL (',3I4,') IS NOT ACTIVE. (SOBS1ADV2L)')", I, J, K);
        return false;
    }
    return true;
}

void CellVelocities::neighbours() {
    if (J > 1) {
        cx1 = CR[sim.cell(J - 1, I, K)];
        fx1 = IBOUND[sim.cell(J - 1, I, K)];
        if (fx1 != 0) hx1 = static_cast<float>(HNEW[sim.cell(J - 1, I, K)]);
    }
    if (J < NUMCOL) {
        cx2 = CR[ic];
        fx2 = IBOUND[sim.cell(J + 1, I, K)];
        if (fx2 != 0) hx2 = static_cast<float>(HNEW[sim.cell(J + 1, I, K)]);
    }
    if (I > 1) {
        cy1 = CC[sim.cell(J, I - 1, K)];
        fy1 = IBOUND[sim.cell(J, I - 1, K)];
        if (fy1 != 0) hy1 = static_cast<float>(HNEW[sim.cell(J, I - 1, K)]);
    }
    if (I < NUMROW) {
        cy2 = CC[ic];
        fy2 = IBOUND[sim.cell(J, I + 1, K)];
        if (fy2 != 0) hy2 = static_cast<float>(HNEW[sim.cell(J, I + 1, K)]);
    }
    if (K > 1) {
        cz2 = CV[sim.cell(J, I, K - 1)];
        hz2 = static_cast<float>(HNEW[sim.cell(J, I, K - 1)]);
    }
    if (K < NUMLAY) {
        cz1 = CV[ic];
        hz1 = static_cast<float>(HNEW[sim.cell(J, I, K + 1)]);
    }
}

// The saturated thickness of cell (JJ, II) of the layer; FREE tells whether
// it follows the head (a convertible layer, the head below the top).
float CellVelocities::thickness(int JJ, int II, bool& free) {
    const float top = top_of(sim, K, II, JJ), bot = bottom_of(sim, K, II, JJ);
    free = false;
    if (!(sim.LAYHDEP[K] > 0)) return top - bot;
    float h = static_cast<float>(HNEW[sim.cell(JJ, II, K)]);
    free = h < top;
    if (h > top) h = top;
    return h - bot;
}

// Saturated thicknesses of the cell and its flagged neighbours, and the
// face thicknesses between them.
bool CellVelocities::saturated_thicknesses() {
    p.THICK = thickness(J, I, c.free_c);
    // A cell without saturated thickness cannot carry the particle (the
    // velocities would divide by zero): it is held as in an inactive cell.
    if (!(p.THICK > 0.0f)) {
        p.IPSTAT = 1;
        sim.io.write(sim.IULIST, "(/,' CELL (',3I4,') HAS NO SATURATED THICKNESS. (SOBS1ADV2L)')", I, J, K);
        return false;
    }
    tx1 = fx1 != 0 ? thickness(J - 1, I, c.free_x1) : 1.0f;
    tx2 = fx2 != 0 ? thickness(J + 1, I, c.free_x2) : 1.0f;
    ty1 = fy1 != 0 ? thickness(J, I - 1, c.free_y1) : 1.0f;
    ty2 = fy2 != 0 ? thickness(J, I + 1, c.free_y2) : 1.0f;

    THX1 = (tx1 + p.THICK) / 2.0f;
    THX2 = (tx2 + p.THICK) / 2.0f;
    THY1 = (ty1 + p.THICK) / 2.0f;
    THY2 = (ty2 + p.THICK) / 2.0f;
    return true;
}

void CellVelocities::porosity_and_areas() {
    PORC = units ? checked_porosity(sim, p.IHGU, p.IHGU, I, J, PorositySlice::Unit)
                 : checked_porosity(sim, sim.BOTIDX[K], K, I, J, PorositySlice::Layer);
    AREAX = rev * PORC * DELC[I - 1];
    AREAY = rev * PORC * DELR[J - 1];
    AREAZ = rev * PORC * DELR[J - 1] * DELC[I - 1];
}

// Horizontal face flows: within the particle's unit, from the nine-point
// flows under rotated anisotropy, or from the cell conductances. False
// when the particle's unit has no part in the cell.
bool CellVelocities::horizontal_face_flows() {
    if (units) {
        float CJM1 = 0, CJP1 = 0, CIM1 = 0, CIP1 = 0, THK0 = 0, TJM1 = 0, TJP1 = 0, TIM1 = 0, TIP1 = 0;
        SGWF1HUF2C(sim.io, I, J, K, p.IHGU, CJM1, CJP1, CIM1, CIP1, THK0, TJM1, TJP1, TIM1, TIP1, HNEW, DELR, DELC,
                   sim.BOTELEV(), NUMCOL, NUMROW, NUMLAY, sim.IULIST, sim.huf.NHGU, sim.NBOTELEV, sim.MULTARR(),
                   sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR, sim.X.ptr(sim.huf.UNITGEOM), sim.X.ptr(sim.huf.GRNDSURF),
                   unit_tables(sim), sens ? &c.unit_tx : nullptr);
        // The unit has no part in this cell (it pinches out here or lies
        // above the water table): no velocity can be formed in it, and the
        // particle is held as in a cell without saturated thickness.
        if (!(THK0 > 0.0f)) {
            p.IPSTAT = 1;
            sim.io.write(sim.IULIST, "(/,' UNIT ',A,' HAS NO THICKNESS IN CELL (',3I4,'). (SOBS1ADV2L)')",
                         sim.huf.UNITNAM[p.IHGU].trimmed(), I, J, K);
            return false;
        }
        p.UNITTHK = THK0;
        THX1 = (THK0 + TJM1) / 2.0f;
        THX2 = (THK0 + TJP1) / 2.0f;
        THY1 = (THK0 + TIM1) / 2.0f;
        THY2 = (THK0 + TIP1) / 2.0f;
        if (fx1 != 0) QX1 = (hx1 - H) * CJM1;
        if (fx2 != 0) QX2 = (H - hx2) * CJP1;
        if (fy1 != 0) QY1 = (hy1 - H) * CIM1;
        if (fy2 != 0) QY2 = (H - hy2) * CIP1;
        c.cx1 = CJM1;
        c.cx2 = CJP1;
        c.cy1 = CIM1;
        c.cy2 = CIP1;
    } else if (sim.TYPEUNIT[slot::LVDA] > 0) {
        double QL = 0, QR = 0, QT = 0, QB = 0;
        SGWF1HUF2VDF9(I, J, K, sim.X.ptr(sim.huf.VDTENSOR), HNEW, IBOUND, NUMLAY, NUMROW, NUMCOL, QL, QR, QT, QB);
        QX1 = static_cast<float>(QL);
        QX2 = static_cast<float>(QR);
        QY1 = static_cast<float>(QT);
        QY2 = static_cast<float>(QB);
    } else {
        if (fx1 != 0) QX1 = (hx1 - H) * cx1;
        if (fx2 != 0) QX2 = (H - hx2) * cx2;
        if (fy1 != 0) QY1 = (hy1 - H) * cy1;
        if (fy2 != 0) QY2 = (H - hy2) * cy2;
    }
    return true;
}

// What the velocities were formed from, for the derivatives.
void CellVelocities::keep_flow_terms() {
    c.J = J;
    c.I = I;
    c.K = K;
    c.ic = ic;
    c.H = H;
    c.hx1 = hx1;
    c.hx2 = hx2;
    c.hy1 = hy1;
    c.hy2 = hy2;
    c.hz2 = hz2;
    c.hz1 = hz1;
    if (!units) {
        c.cx1 = cx1;
        c.cx2 = cx2;
        c.cy1 = cy1;
        c.cy2 = cy2;
    }
    c.cz2 = cz2;
    c.cz1 = cz1;
    c.fx1 = fx1;
    c.fx2 = fx2;
    c.fy1 = fy1;
    c.fy2 = fy2;
    c.QX1 = QX1;
    c.QX2 = QX2;
    c.QY1 = QY1;
    c.QY2 = QY2;
    c.THX1 = THX1;
    c.THX2 = THX2;
    c.THY1 = THY1;
    c.THY2 = THY2;
    c.tc = p.THICK;
    c.tx1 = tx1;
    c.tx2 = tx2;
    c.ty1 = ty1;
    c.ty2 = ty2;
    c.PORC = PORC;
    c.AREAX = AREAX;
    c.AREAY = AREAY;
    c.AREAZ = AREAZ;
}

void CellVelocities::face_velocities() {
    p.VX1 = QX1 / AREAX / THX1;
    p.VX2 = QX2 / AREAX / THX2;
    p.VY1 = QY1 / AREAY / THY1;
    p.VY2 = QY2 / AREAY / THY2;
    p.VZ2 = cz2 * (H - hz2) / AREAZ;
    p.VZ1 = cz1 * (hz1 - H) / AREAZ;
}

// The water entering the cell across its faces.
void CellVelocities::inflow() {
    if (QX1 > 0.0f) QIN += QX1;
    if (QX2 < 0.0f) QIN -= QX2;
    if (QY1 > 0.0f) QIN += QY1;
    if (QY2 < 0.0f) QIN -= QY2;
    if (H < hz2) QIN += cz2 * (hz2 - H);
    if (hz1 > H) QIN += cz1 * (hz1 - H);
}

// The conductance per unit parameter value of entry n of the list of the
// parameter's package.
float CellVelocities::per_value(int n, const char* type) const {
    return a.sens.PARTYP == type && static_cast<std::size_t>(n) < a.sens.G.size()
               ? a.sens.G[static_cast<std::size_t>(n)]
               : 0.0f;
}

// Boundary terms on the vertical faces and in the sinks (3-D only), then the
// wells. List fields hold layer, row and column as reals.

void CellVelocities::recharge() {
    const int op = sim.rch.NRCHOP;
    const std::int64_t c2 = plane_index(sim, I, J);
    const bool applies = (op == 1 && K == 1) || (op == 2 && sim.IR.ptr(sim.rch.loc.IRCH)[c2] == K) ||
                         (op == 3 && (K == 1 || IBOUND[sim.cell(J, I, K - 1)] == 0));
    if (applies) {
        const float R = sim.RX.ptr(sim.rch.loc.RECH)[c2];
        p.VZ2 -= R / AREAZ;
        QSINK += R;
        // The recharge rates are the factor at the cell times the
        // parameter's value, times the cell's area.
        if (sens && a.sens.PARTYP == "RCH ") {
            const float F = parameter_factor_at(sim.par, a.sens.IPAR, 0, c2, sim.MULTARR(), sim.ZONEARR(), sim.NMULTARR,
                                                sim.NZONEARR, nrc(sim));
            p.DVZ2 -= F / (rev * PORC);
        }
    }
}

void CellVelocities::general_head_boundaries() {
    const BoundaryList l = boundary_list(sim, sim.ghb.list);
    each_entry(a.ghb_cells, ic, [&](int n) {
        const float* r = l.LIST + static_cast<std::int64_t>(n) * l.RECLEN;
        const float HB = list_field(r, ghblist::BOUNDARY_HEAD), C = list_field(r, ghblist::COND);
        QSINK += C * (HB - H);
        if (K == 1) p.VZ2 += (H - HB) * C / AREAZ;
        if (K == NUMLAY) p.VZ1 += (HB - H) * C / AREAZ;
        if (sens) {
            const float G = per_value(n, "GHB ");
            if (K == 1) p.DVZ2 += ((H - HB) * G + C * SH) / AREAZ;
            if (K == NUMLAY) p.DVZ1 += ((HB - H) * G - C * SH) / AREAZ;
        }
    });
}

void CellVelocities::stream_reaches() {
    const StreamReachList l = stream_reach_list(sim);
    each_entry(a.str_cells, ic, [&](int n) {
        const float* s = l.STRLIST.data() + 11 * static_cast<std::size_t>(n);
        const float leakage = s[10];
        p.VZ2 -= leakage / AREAZ;
        QSINK += leakage;
        // The derivative of the leakage as the reach forms it: none
        // for a reach without inflow that gains nothing; above the
        // bottom of the bed the conductance and head terms, at or
        // below it the conductance term alone.
        if (sens && !(s[9] <= 0.0f && s[10] >= 0.0f)) {
            const float G = per_value(n, "STR ");
            const float HS = s[9] > 0.0f ? s[1] : s[4];
            const float dleak = H > s[3] ? (HS - H) * G - s[2] * SH : (HS - s[3]) * G;
            p.DVZ2 -= dleak / AREAZ;
        }
    });
}

void CellVelocities::rivers() {
    const BoundaryList l = boundary_list(sim, sim.riv.list);
    each_entry(a.riv_cells, ic, [&](int n) {
        const float* r = l.LIST + static_cast<std::int64_t>(n) * l.RECLEN;
        const float HR = list_field(r, rivlist::STAGE), C = list_field(r, rivlist::COND),
                    RBOT = list_field(r, rivlist::BOTTOM);
        const float G = sens ? per_value(n, "RIV ") : 0.0f;
        if (H > RBOT) {
            p.VZ2 += (H - HR) * C / AREAZ;
            QSINK += C * (HR - H);
            if (sens) p.DVZ2 += ((H - HR) * G + C * SH) / AREAZ;
        } else {
            p.VZ2 += (RBOT - HR) * C / AREAZ;
            QSINK += C * (HR - RBOT);
            if (sens) p.DVZ2 += (RBOT - HR) * G / AREAZ;
        }
    });
}

void CellVelocities::drains() {
    const BoundaryList l = boundary_list(sim, sim.drn.list);
    each_entry(a.drn_cells, ic, [&](int n) {
        const float* r = l.LIST + static_cast<std::int64_t>(n) * l.RECLEN;
        const float EL = list_field(r, drnlist::ELEVATION), C = list_field(r, drnlist::COND);
        if (EL < H) {
            p.VZ2 += (H - EL) * C / AREAZ;
            QSINK -= (H - EL) * C;
            if (sens) p.DVZ2 += ((H - EL) * per_value(n, "DRN ") + C * SH) / AREAZ;
        }
    });
}

void CellVelocities::wells() {
    const BoundaryList l = boundary_list(sim, sim.wel.list);
    each_entry(a.wel_cells, ic,
               [&](int n) { QSINK += list_field(l.LIST + static_cast<std::int64_t>(n) * l.RECLEN, wellist::Q); });
}

// Weak sink: the sinks take the fraction -QSINK / QIN of the inflow.
bool CellVelocities::discharged_at_weak_sink() {
    if (QSINK < 0.0f) {
        bool discharge = false;
        if (a.FSNK < 0.0f) {
            discharge = true;
        } else if (a.FSNK > 0.0f) {
            discharge = QIN <= 0.0f || -QSINK / QIN > a.FSNK;
        }
        if (discharge) {
            p.IPSTAT = 2;
            sim.io.write(sim.IULIST, "(' PARTICLE DISCHARGED AT WEAK SINK, CELL (L,R,C) (',3I4,'). (SOBS1ADV2L)')", K,
                         I, J);
            return true;
        }
    }
    return false;
}

// The gradients, the vertical velocities of the unit's part of the cell and
// the velocities at the particle.
void CellVelocities::particle_velocities() {
    p.AX = (p.VX2 - p.VX1) / DELR[J - 1];
    p.AY = (p.VY2 - p.VY1) / DELC[I - 1];
    p.AZ = (p.VZ2 - p.VZ1) / p.THICK;
    if (units) {
        // The unit's part of the cell runs from max(UB, CB) to min(UT, ST);
        // its vertical velocities are those of the cell's linear profile at
        // the part's bottom and top.
        const float UT = unit_top_at(sim, p.IHGU, I, J), UB = UT - unit_thickness_at(sim, p.IHGU, I, J);
        float ST = top_of(sim, K, I, J);
        if (sim.LAYHDEP[K] != 0 && H < ST) ST = H;
        const float CB = bottom_of(sim, K, I, J);
        p.VZU2 = p.VZ2;
        p.VZU1 = p.VZ1;
        p.ZUNIT = CB <= UB ? p.ZPOS - UB : p.ZLOC;
        if (CB < UB) p.VZU1 = (UB - CB) * p.AZ + p.VZ1;
        if (UT < ST) p.VZU2 = (UT - CB) * p.AZ + p.VZ1;
        p.AZU = (p.VZU2 - p.VZU1) / p.UNITTHK;
        p.VZUP = p.AZU * p.ZUNIT + p.VZU1;
    }
    p.VXP = p.AX * p.XLOC + p.VX1;
    p.VYP = p.AY * p.YLOC + p.VY1;
    p.VZP = p.AZ * p.ZLOC + p.VZ1;
    if (std::fabs(p.ZLOC - p.THICK) / p.THICK < 0.001f) p.VZP = p.VZ2;
}

}  // namespace

void SOBS1ADV2L(Simulation& sim, AdvParticle& p) {
    if (!particle_cell_active(sim, p)) return;
    CellVelocities v(sim, p);
    if (v.sens) p.DVX1 = p.DVX2 = p.DVY1 = p.DVY2 = p.DVZ1 = p.DVZ2 = 0.0f;
    v.neighbours();
    if (!v.saturated_thicknesses()) return;
    v.porosity_and_areas();
    if (!v.horizontal_face_flows()) return;
    if (v.sens) v.keep_flow_terms();
    v.face_velocities();
    v.inflow();
    v.SH = v.sens ? static_cast<float>(sim.HSENS()[v.ic]) : 0.0f;
    if (v.a.KTDIM == 3) {
        if (sim.TYPEUNIT[slot::RCH] > 0) v.recharge();
        if (sim.TYPEUNIT[slot::GHB] > 0) v.general_head_boundaries();
        if (sim.TYPEUNIT[slot::STR] > 0) v.stream_reaches();
        if (sim.TYPEUNIT[slot::RIV] > 0) v.rivers();
        if (sim.TYPEUNIT[slot::DRN] > 0) v.drains();
    }
    if (sim.TYPEUNIT[slot::WEL] > 0) v.wells();
    if (v.discharged_at_weak_sink()) return;
    v.particle_velocities();
    if (v.sens) cell_velocity_derivatives(sim, p, v.c);
}

// --- one tracking step -------------------------------------------------------------------------

namespace {

// One tracking step of the particle in cell (J, I, K), in the stages of
// SOBS1ADV2S: the relative velocity differences, the part of the particle's
// unit in the cell, the exit times of the axes, the time left, the exit
// chosen, and the move through the exit face or within the cell.
struct CellStep {
    Simulation& sim;
    const Obs1Adv2& a;
    Units& io;
    AdvParticle& p;
    const int J, I, K;
    const float* DELR;
    const float* DELC;
    const std::int64_t ic;
    const float H;
    const bool units;
    const bool three_d;
    // GREL of the three axes and of the unit.
    float GX = 0, GY = 0, GZ = 0, GU = 0;
    // The particle's unit in the cell: top UT, thickness UTH, bottom UB, and
    // the thickness UPT of its part of the cell.
    float UT = 0, UTH = 0, UB = 0, UPT = 0;
    // The exit times and no-exit flags of the axes and of the unit.
    float TX = 0, TY = 0, TZ = 0, TU = 0;
    int nx = 0, ny = 0, nz = 0, nu = 0;
    float TREM = 0, STEPREM = 0;
    float TMIN = 0;
    int IEXIT = 1;
    bool exits = false;

    CellStep(Simulation& s, AdvParticle& particle)
        : sim(s),
          a(s.adv),
          io(s.io),
          p(particle),
          J(particle.JCOLP),
          I(particle.IROWP),
          K(particle.KLAYP),
          DELR(s.DELR()),
          DELC(s.DELC()),
          ic(s.cell(J, I, K)),
          H(static_cast<float>(s.HNEW()[ic])),
          units(s.adv.IADVHUF > 0),
          three_d(s.adv.KTDIM == 3) {}

    bool cell_active();
    void relative_velocity_differences();
    void unit_part_of_cell();
    void exit_times();
    bool stagnant();
    bool at_observation_time(float TOBS);
    void choose_exit(float TOBS);
    void exit_through_side_face();
    void exit_through_top_or_bottom();
    bool exit_through_unit_boundary();
    void use_tracking_time();
    void move_sensitivities();
};

// A cell whose head is a dry or inactive mark, or whose IBOUND is 0, holds
// the particle.
bool CellStep::cell_active() {
    if (H > 1.0E+29f || sim.IBOUND()[ic] == 0) {
        p.IPSTAT = 1;
        if (printing(sim)) {
            io.write(sim.IULIST, "(/,' CELL (',3I4,') IS NOT ACTIVE. (SOBS1ADV2S)')", I, J, K);
            io.write(sim.IULIST, "(12('-'),'PARTICLE DISCHARGED (SOBS1ADV2S)',12('-'))");
        }
        return false;
    }
    return true;
}

float relative_difference(float v1, float v2, float vp) {
    return vp != 0.0f ? std::fabs(v2 - v1) / std::fabs(vp) : 0.0f;
}

void CellStep::relative_velocity_differences() {
    GX = relative_difference(p.VX1, p.VX2, p.VXP);
    GY = relative_difference(p.VY1, p.VY2, p.VYP);
    GZ = relative_difference(p.VZ1, p.VZ2, p.VZP);
}

void CellStep::unit_part_of_cell() {
    if (!units) return;
    float ST = top_of(sim, K, I, J);
    if (sim.LAYHDEP[K] != 0 && H < ST) ST = H;
    const float CB = bottom_of(sim, K, I, J);
    UT = unit_top_at(sim, p.IHGU, I, J);
    UTH = unit_thickness_at(sim, p.IHGU, I, J);
    UB = UT - UTH;
    UPT = std::fmin(UT, ST) - std::fmax(UB, CB);
}

void CellStep::exit_times() {
    SOBS1ADV2DT(p.VX1, p.VX2, p.VXP, p.AX, GX, DELR[J - 1], p.XLOC, TX, nx);
    SOBS1ADV2DT(p.VY1, p.VY2, p.VYP, p.AY, GY, DELC[I - 1], p.YLOC, TY, ny);
    SOBS1ADV2DT(p.VZ1, p.VZ2, p.VZP, p.AZ, GZ, p.THICK, p.ZLOC, TZ, nz);
    GU = units ? relative_difference(p.VZU1, p.VZU2, p.VZUP) : 0.0f;
    if (units) SOBS1ADV2DT(p.VZU1, p.VZU2, p.VZUP, p.AZU, GU, UPT, p.ZUNIT, TU, nu);
}

bool CellStep::stagnant() {
    if (nx == 1 && ny == 1 && (units ? nu == 1 : nz == 1)) {
        p.IPSTAT = 2;
        if (printing(sim)) io.write(sim.IULIST, "(/,' (SOBS1ADV2S) PARTICLE STAGNANT IN CELL ','(ROW,COL)',2I5)", I, J);
        return true;
    }
    return false;
}

// The time left until the observation time TOBS and in the tracking time
// step; true when the particle is already at the observation time.
bool CellStep::at_observation_time(float TOBS) {
    TREM = TOBS - p.PTIME;
    STEPREM = a.ADVSTP - p.STEPUSED;
    p.IROWN = I;
    p.JCOLN = J;
    p.KLAYN = K;
    p.IHGUN = p.IHGU;
    // Already at the observation time (a point at the time of the one before,
    // or at time 0): the point takes the current position and the particle
    // goes on to the next point. It has not stopped, so stopping the path
    // here and projecting the later points along the current velocity would
    // put them where the water is not wherever the velocity changes on the
    // way (200 m short of a point 400 d later in a slab whose pore velocity
    // rises fivefold halfway).
    if (std::fabs(TREM) < 1.0E-6f) {
        p.IPSTAT = 3;
        p.DTP = p.DXP = p.DYP = p.DZP = 0.0f;
        p.DSX = p.DSY = p.DSZ = 0.0f;
        return true;
    }
    return false;
}

// The smallest exit time and its axis, and whether the particle leaves
// through that face in this step.
void CellStep::choose_exit(float TOBS) {
    if (nx == 1) TX = TOBS;
    if (ny == 1) TY = TOBS;
    if (nz == 1) TZ = TOBS;
    if (!units || nu == 1) TU = TREM;
    // A unit boundary that coincides with the cell's top or bottom yields to
    // the exit through the cell face.
    if (units && TZ > 0.0f && std::fabs(TZ - TU) / TZ < 0.001f) TU *= 1.1f;
    TMIN = TX;
    IEXIT = 1;
    if (TY < TMIN) {
        TMIN = TY;
        IEXIT = 2;
    }
    if (TZ < TMIN) {
        TMIN = TZ;
        IEXIT = 3;
    }
    if (TU < TMIN) {
        TMIN = TU;
        IEXIT = 4;
    }
    exits = TMIN < TREM && (a.KTFLG == 1 || TMIN < STEPREM);
}

void CellStep::exit_through_side_face() {
    if (IEXIT == 1) {
        p.DTP = TX;
        SOBS1ADV2PP(p.VXP, J, p.JCOLN, p.DXP, p.XLOC, DELR[J - 1], 'X', DELR, DELC, sim.NUMCOL, sim.NUMROW);
        SOBS1ADV2PD(p.VY1, p.VYP, p.AY, GY, p.YLOC, p.DTP, p.DYP);
        p.YLOC += p.DYP;
    } else {
        p.DTP = TY;
        SOBS1ADV2PP(p.VYP, I, p.IROWN, p.DYP, p.YLOC, DELC[I - 1], 'Y', DELR, DELC, sim.NUMCOL, sim.NUMROW);
        SOBS1ADV2PD(p.VX1, p.VXP, p.AX, GX, p.XLOC, p.DTP, p.DXP);
        p.XLOC += p.DXP;
    }
    SOBS1ADV2PD(p.VZ1, p.VZP, p.AZ, GZ, p.ZLOC, p.DTP, p.DZP);
    p.ZLOC += p.DZP;
    if (units) p.ZUNIT += p.DZP;
    const bool in_grid = inside(sim, p.KLAYN, p.IROWN, p.JCOLN);
    if (!in_grid || sim.IBOUND()[sim.cell(p.JCOLN, p.IROWN, p.KLAYN)] == 0) {
        p.IPSTAT = 4;
    } else if (three_d) {
        // The particle keeps its relative height in the new cell.
        float TN = top_of(sim, K, p.IROWN, p.JCOLN);
        const float HN = static_cast<float>(sim.HNEW()[sim.cell(p.JCOLN, p.IROWN, K)]);
        if (sim.LAYHDEP[K] > 0 && HN < TN) TN = HN;
        const float BN = bottom_of(sim, K, p.IROWN, p.JCOLN);
        p.ZLOC = (TN - BN) * p.ZLOC / p.THICK;
        p.DZP = BN + p.ZLOC - p.ZPOS;
    }
    if (units && in_grid) {
        // Outside its unit at the new cell the particle passes into the
        // first other unit there that holds its elevation.
        const float ZN = p.ZPOS + p.DZP;
        const float tn = unit_top_at(sim, p.IHGUN, p.IROWN, p.JCOLN);
        const float bn = tn - unit_thickness_at(sim, p.IHGUN, p.IROWN, p.JCOLN);
        if (ZN > tn || ZN < bn) {
            for (int n = 1; n <= sim.huf.NHGU; ++n) {
                if (n == p.IHGU) continue;
                const float thk = unit_thickness_at(sim, n, p.IROWN, p.JCOLN);
                const float t = unit_top_at(sim, n, p.IROWN, p.JCOLN);
                if (std::fabs(thk) >= 1.0E-4f && t - thk < ZN && ZN < t) {
                    p.IHGUN = n;
                    break;
                }
            }
        }
    }
}

void CellStep::exit_through_top_or_bottom() {
    p.DTP = TZ;
    if (p.VZP < 0.0f) {
        p.KLAYN = K + 1;
        p.DZP = -p.ZLOC;
        if (p.KLAYN <= sim.NUMLAY) p.ZLOC = top_of(sim, p.KLAYN, I, J) - bottom_of(sim, p.KLAYN, I, J);
    } else {
        p.KLAYN = K - 1;
        p.DZP = p.THICK - p.ZLOC;
        p.ZLOC = 0.0f;
    }
    if (units) {
        // At the unit's own top or bottom the particle passes into the
        // unit beyond it.
        p.ZUNIT = p.ZPOS + p.DZP - UB;
        const float r = p.ZUNIT / UTH;
        if (r < 1.0E-4f || std::fabs(r - 1.0f) < 1.0E-4f) {
            const int n = adjoining_unit(sim, p.IHGU, I, J, p.VZP > 0.0f, UT, UB, UTH);
            if (n > 0) p.IHGUN = n;
        }
    }
    SOBS1ADV2PD(p.VX1, p.VXP, p.AX, GX, p.XLOC, p.DTP, p.DXP);
    SOBS1ADV2PD(p.VY1, p.VYP, p.AY, GY, p.YLOC, p.DTP, p.DYP);
    p.XLOC += p.DXP;
    p.YLOC += p.DYP;
}

// Through the boundary of the unit inside the cell; false when no unit lies
// beyond it and the particle stops there.
bool CellStep::exit_through_unit_boundary() {
    p.DTP = TU;
    const bool up = p.VZUP > 0.0f;
    const int n = adjoining_unit(sim, p.IHGU, I, J, up, UT, UB, UTH);
    p.DZP = (up ? UT : UB) - p.ZPOS;
    if (n > 0) {
        p.IHGUN = n;
    } else if (p.DTP <= 0.0f) {
        // No unit lies beyond the boundary the particle stands at: it
        // stays in its unit there and can go no further.
        p.IPSTAT = 2;
        p.DTP = p.DXP = p.DYP = p.DZP = 0.0f;
        if (printing(sim))
            io.write(sim.IULIST,
                     "(/,' (SOBS1ADV2S) PARTICLE STOPPED AT A BOUNDARY OF UNIT ',A,' WITHOUT AN ADJOINING "
                     "UNIT, CELL (ROW,COL)',2I5)",
                     sim.huf.UNITNAM[p.IHGU].trimmed(), I, J);
        return false;
    }
    p.ZLOC += p.DZP;
    p.ZUNIT += p.DZP;
    const float r = p.ZLOC / p.THICK;
    if (r < 1.0E-4f || std::fabs(r - 1.0f) < 1.0E-4f) {
        if (p.VZP >= 0.0f) {
            p.KLAYN = K - 1;
            p.ZLOC = 0.0f;
        } else {
            p.KLAYN = K + 1;
            if (p.KLAYN <= sim.NUMLAY) p.ZLOC = top_of(sim, p.KLAYN, I, J) - bottom_of(sim, p.KLAYN, I, J);
        }
    }
    SOBS1ADV2PD(p.VX1, p.VXP, p.AX, GX, p.XLOC, p.DTP, p.DXP);
    SOBS1ADV2PD(p.VY1, p.VYP, p.AY, GY, p.YLOC, p.DTP, p.DYP);
    p.XLOC += p.DXP;
    p.YLOC += p.DYP;
    return true;
}

// The time of the step: after an exit it counts in the tracking time step;
// without one the particle moves within the cell for the rest of the
// tracking time step or until the observation time.
void CellStep::use_tracking_time() {
    if (exits) {
        if (a.KTFLG > 1) p.STEPUSED += p.DTP;
        return;
    }
    if (p.STEPUSED == 0.0f) {
        if (TREM >= a.ADVSTP) {
            p.DTP = a.ADVSTP;
        } else {
            p.DTP = TREM;
            p.IPSTAT = 3;
            if (a.KTFLG > 1) p.STEPUSED += p.DTP;
        }
    } else if (TREM >= STEPREM) {
        p.DTP = STEPREM;
        p.STEPUSED = 0.0f;
    } else {
        p.DTP = TREM;
        p.IPSTAT = 3;
        if (a.KTFLG > 1) p.STEPUSED += p.DTP;
    }
    SOBS1ADV2PD(p.VX1, p.VXP, p.AX, GX, p.XLOC, p.DTP, p.DXP);
    SOBS1ADV2PD(p.VY1, p.VYP, p.AY, GY, p.YLOC, p.DTP, p.DYP);
    SOBS1ADV2PD(p.VZ1, p.VZP, p.AZ, GZ, p.ZLOC, p.DTP, p.DZP);
    p.XLOC += p.DXP;
    p.YLOC += p.DYP;
    p.ZLOC += p.DZP;
    if (units) p.ZUNIT += p.DZP;
}

// The sensitivities move along every axis over the step's time, the exit
// axis included.
void CellStep::move_sensitivities() {
    SOBS1ADV2DD(GX, p.VX1, p.DVX1, p.VXP, p.DVXP, p.AX, p.DAX, p.SX, p.DTP, p.DSX);
    SOBS1ADV2DD(GY, p.VY1, p.DVY1, p.VYP, p.DVYP, p.AY, p.DAY, p.SY, p.DTP, p.DSY);
    SOBS1ADV2DD(GZ, p.VZ1, p.DVZ1, p.VZP, p.DVZP, p.AZ, p.DAZ, p.SZ, p.DTP, p.DSZ);
}

}  // namespace

void SOBS1ADV2S(Simulation& sim, AdvParticle& p, float TOBS) {
    CellStep s(sim, p);
    if (!s.cell_active()) return;
    s.relative_velocity_differences();
    s.unit_part_of_cell();
    s.exit_times();
    if (s.stagnant()) return;
    if (s.at_observation_time(TOBS)) return;
    s.choose_exit(TOBS);
    if (s.exits && (s.IEXIT == 1 || s.IEXIT == 2)) {
        s.exit_through_side_face();
    } else if (s.exits && s.IEXIT == 3) {
        s.exit_through_top_or_bottom();
    } else if (s.exits) {
        if (!s.exit_through_unit_boundary()) return;
    }
    s.use_tracking_time();
    if (sim.adv.sens.ISENPOS > 0) s.move_sensitivities();
    if (!inside(sim, p.KLAYN, p.IROWN, p.JCOLN) || sim.IBOUND()[sim.cell(p.JCOLN, p.IROWN, p.KLAYN)] == 0) p.IPSTAT = 4;
}

// --- the loop over the paths ------------------------------------------------------------------

namespace {

// The most tracking steps in a row that may leave a particle's position and
// time as they were. A sound path takes at most a few such steps together
// (at a cell corner each face it reaches is crossed in no time).
constexpr int MOST_STEPS_IN_PLACE = 1000;

struct Tracker {
    Simulation& sim;
    Obs1Adv2& a;
    Obs1Bas6& o;
    AdvParticle p;
    int IOBST = 0, IOBSPOS = 0;
    bool print = false;

    float& weight(int N) {
        return sim.X.at(o.loc.FLOWWT + static_cast<std::int64_t>(N - o.NHTOT - 1) * o.NDMHDIM + (N - o.NHTOT - 1));
    }
    const FixedStr<12>& name() { return sim.drv.OBSNAM.at(IOBSPOS); }

    // Applies the last step and stores the position in the current entries.
    void update(bool keep_layer_from = false) {
        p.XPOS += p.DXP;
        p.YPOS += p.DYP;
        p.ZPOS += p.DZP;
        p.PTIME += p.DTP;
        stop_unless_finite_position();
        const float L = std::sqrt(p.DXP * p.DXP + p.DYP * p.DYP + p.DZP * p.DZP);
        if (p.DTP > 0.0f && !keep_layer_from) p.PSPEED = L / p.DTP;
        p.PATHLEN += L;
        if (!keep_layer_from) p.KLAYO = p.KLAYP;
        p.IROWP = p.IROWN;
        p.JCOLP = p.JCOLN;
        p.KLAYP = p.KLAYN;
        if (a.IADVHUF > 0) p.IHGU = p.IHGUN;
        float* OBSSIM = sim.X.ptr(o.loc.OBSSIM);
        OBSSIM[IOBSPOS - 1] = p.XPOS;
        OBSSIM[IOBSPOS] = p.YPOS;
        if (a.KTDIM == 3) OBSSIM[IOBSPOS + 1] = p.ZPOS;
        if (a.sens.ISENPOS > 0) {
            p.SX += p.DSX;
            p.SY += p.DSY;
            p.SZ += p.DSZ;
            // Stored as sensitivities to the logarithm of a log-transformed
            // parameter.
            const float scale = a.sens.LNPAR > 0 ? sim.par.PARVALUE[a.sens.IPAR] : 1.0f;
            float* OBSSENS = sim.X.ptr(o.loc.OBSSENS);
            const std::size_t NPE = static_cast<std::size_t>(sim.drv.NPE);
            const std::size_t at = static_cast<std::size_t>(IOBSPOS - 1) * NPE + (a.sens.ISENPOS - 1);
            OBSSENS[at] = p.SX * scale;
            OBSSENS[at + NPE] = p.SY * scale;
            if (a.KTDIM == 3) OBSSENS[at + 2 * NPE] = position_sz() * scale;
        }
    }

    // The sensitivity of the particle's elevation: SZ, inside a confining bed
    // scaled to the bed's velocity.
    float position_sz() const { return p.BEDRATIO == 1.0f ? p.SZ : p.BEDRATIO * p.SZ; }

    // A step from a cell whose porosity is so small that the velocity is not
    // finite leaves a position or time that is not a number: the run stops
    // naming the point and the porosity of the cell the step left.
    void stop_unless_finite_position() {
        if (std::isfinite(p.XPOS) && std::isfinite(p.YPOS) && std::isfinite(p.ZPOS) && std::isfinite(p.PTIME)) return;
        const bool units = a.IADVHUF > 0;
        const float n =
            units ? porosity(sim, p.IHGU, p.IROWP, p.JCOLP) : porosity(sim, sim.BOTIDX[p.KLAYP], p.IROWP, p.JCOLP);
        sim.io.write(sim.IULIST,
                     "(/,1X,'ERROR: THE PARTICLE OF ADVECTIVE-TRANSPORT OBSERVATION \"',A,'\" (OBS #',I6,') REACHES',"
                     "' A POSITION OR TIME',/,1X,'THAT IS NOT A FINITE NUMBER (X',G12.5,', Y',G12.5,', Z',G12.5,"
                     "', TIME',G12.5,')',/,1X,'ON A STEP FROM ',A,I4,', ROW',I5,', COLUMN',I5,' OF POROSITY',G12.5,"
                     "' (ADV2 FILE):',/,1X,'THE POROSITY IS TOO SMALL FOR A FINITE VELOCITY -- STOP EXECUTION',"
                     "' (OBS1ADV2P)')",
                     std::string(name().trimmed()), IOBSPOS, p.XPOS, p.YPOS, p.ZPOS, p.PTIME, units ? "UNIT" : "LAYER",
                     units ? p.IHGU : p.KLAYP, p.IROWP, p.JCOLP, n);
        USTOP(" ");
    }

    // The print scale B of a sensitivity record: the parameter's value, or
    // its alternate scaling factor when larger (not log-transformed), 1 for
    // a log-transformed parameter of value 0.
    float scale_B() {
        const int IP = a.sens.IPAR;
        float B = std::fabs(sim.par.PARVALUE[IP]);
        const float BSCAL = sim.X.at(sim.sen.loc.BSCAL + IP - 1);
        if (a.sens.LNPAR < 1 && B < BSCAL) B = BSCAL;
        if (a.sens.LNPAR >= 1 && B == 0.0f) B = 1.0f;
        return B;
    }
    // The print factor C of the sensitivities: ln B for a log-transformed
    // parameter, times B and the square root of the weight of the point's X
    // entry when the tables are scaled.
    float print_factor() {
        const float B = scale_B();
        float C = 1.0f;
        if (a.sens.LNPAR > 0) C = std::log(B);
        if (std::fabs(C) < 1.0E-25f) C = 1.0f;
        if (o.ISCALOPT > 0) C = C * B * std::sqrt(std::fabs(weight(IOBSPOS)));
        if (std::fabs(C) < 1.0E-25f) C = 1.0f;
        return C;
    }

    // One record: code below 2 a start or step record, 2 or above an
    // observation record. SPEED is PSPEED, or the bed velocity in a bed.
    void record(int code, float speed) {
        if (!print) return;
        if (a.sens.ISENPOS > 0) return sensitivity_record(code, speed);
        Units& io = sim.io;
        const std::string unit = unit_name(sim, p);
        if (code < 2) {
            if (!(a.KTFLG == 3 || (a.KTFLG < 3 && p.STEPUSED == 0.0f))) return;
            io.write(sim.IULIST, "(3I5,1X,4(G12.5,1X),1X,A)", p.KLAYP, p.IROWP, p.JCOLP, p.XPOS, p.YPOS, p.ZPOS,
                     p.PTIME, unit);
            if (a.IOUTADV > 0)
                io.write(a.IOUTADV, "(24X,3I5,1X,8(E16.8,1X),1X,A)", p.KLAYP, p.IROWP, p.JCOLP, p.XPOS, p.YPOS, p.ZPOS,
                         p.VXP, p.VYP, p.VZP, speed, p.PTIME, unit);
            return;
        }
        io.write(sim.IULIST, "(80('.'))");
        io.write(sim.IULIST, "('OBS # ',I5,'-',I5,5X,'OBS NAME: ',A)", IOBSPOS, IOBSPOS + a.KTDIM - 1, name());
        io.write(sim.IULIST, "(3I5,1X,4(G12.5,1X),1X,A)", p.KLAYP, p.IROWP, p.JCOLP, p.XPOS, p.YPOS, p.ZPOS, p.PTIME,
                 unit);
        io.write(sim.IULIST, "(80('.'))");
        if (a.IOUTADV > 0)
            io.write(a.IOUTADV, "(I5,'-',I5,1X,A12,3I5,1X,8(E16.8,1X),1X,A)", IOBSPOS, IOBSPOS + a.KTDIM - 1, name(),
                     p.KLAYP, p.IROWP, p.JCOLP, p.XPOS, p.YPOS, p.ZPOS, p.VXP, p.VYP, p.VZP, speed, p.PTIME, unit);
    }

    void sensitivity_record(int code, float speed) {
        Units& io = sim.io;
        const std::string unit = unit_name(sim, p);
        const float C = print_factor();
        const float CX = C * p.SX, CY = C * p.SY, CZ = C * position_sz();
        if (code < 2) {
            if (!(a.KTFLG == 3 || (a.KTFLG < 3 && p.STEPUSED == 0.0f))) return;
            io.write(sim.IULIST, "(3I5,1X,4(G12.5,1X),1X,A)", p.KLAYP, p.IROWP, p.JCOLP, CX, CY, CZ, p.PTIME, unit);
            if (a.IOUTADV > 0)
                io.write(a.IOUTADV, "(24X,3I5,1X,8(E16.8,1X),1X,A)", p.KLAYP, p.IROWP, p.JCOLP, p.XPOS, p.YPOS, p.ZPOS,
                         speed, p.PTIME, CX, CY, CZ, unit);
            return;
        }
        io.write(sim.IULIST, "(80('.'))");
        io.write(sim.IULIST, "('OBS # ',I5,'-',I5,5X,'OBS NAME: ',A)", IOBSPOS, IOBSPOS + a.KTDIM - 1, name());
        io.write(sim.IULIST, "(3I5,1X,4(G12.5,1X),1X,A)", p.KLAYP, p.IROWP, p.JCOLP, CX, CY, CZ, p.PTIME, unit);
        io.write(sim.IULIST, "(80('.'))");
        if (a.IOUTADV > 0)
            io.write(a.IOUTADV, "(I5,'-',I5,1X,A12,3I5,1X,8(E16.8,1X),1X,A)", IOBSPOS, IOBSPOS + a.KTDIM - 1, name(),
                     p.KLAYP, p.IROWP, p.JCOLP, p.XPOS, p.YPOS, p.ZPOS, speed, p.PTIME, CX, CY, CZ, unit);
    }

    void crossing(float TOBS);
    [[noreturn]] void stop_in_place(int IP, int pt);
    void project(int first_point, int last_point);
    void omit(int from_point, int last_point);
    void path(int IP, int P0);
};

// Crossing of the confining bed below the upper of the two layers, with the
// velocity at the face the particle left scaled by the porosity ratio.
void Tracker::crossing(float TOBS) {
    const int J = p.JCOLP, I = p.IROWP;
    const bool down = p.KLAYO < p.KLAYN;
    const int upper = down ? p.KLAYO : p.KLAYN;
    const int s = sim.BOTIDX[upper];
    const float NL = checked_porosity(sim, sim.BOTIDX[p.KLAYO], p.KLAYO, I, J, PorositySlice::Layer);
    const float NB = checked_porosity(sim, s + 1, upper, I, J, PorositySlice::Bed);
    const float* BOTELEV = sim.BOTELEV();
    const std::int64_t c = plane_index(sim, I, J);
    const float thickness = BOTELEV[s * nrc(sim) + c] - BOTELEV[(s + 1) * nrc(sim) + c];
    const float BT = down ? -thickness : thickness;
    const float VZB = down ? p.VZ1 : p.VZ2;
    const float TREM = TOBS - p.PTIME;
    const float STEPREM = a.ADVSTP - p.STEPUSED;
    float DT = 0.0f, DZ = 0.0f;
    if (p.TCONF <= 0.0f) {
        const float TCROSS = BT * NB / (VZB * NL);
        p.VZP = NL * p.VZP / NB;
        if (!(TREM < TCROSS) && !(STEPREM < TCROSS)) {
            DT = TCROSS;
            DZ = BT;
            if (a.KTFLG > 1) p.STEPUSED += DT;
        } else {
            if (TREM <= STEPREM) {
                p.IPSTAT = 3;
                DT = TREM;
                if (a.KTFLG > 1) p.STEPUSED += DT;
            } else {
                DT = STEPREM;
                p.STEPUSED = 0.0f;
            }
            p.TCONF = TCROSS - DT;
            DZ = VZB * NL * DT / NB;
        }
    } else {
        if (!(TREM < p.TCONF) && !(STEPREM < p.TCONF)) {
            DT = p.TCONF;
            p.TCONF = 0.0f;
            if (a.KTFLG > 1) p.STEPUSED += DT;
        } else if (TREM <= STEPREM) {
            p.IPSTAT = 3;
            DT = TREM;
            p.TCONF -= DT;
            if (a.KTFLG > 1) p.STEPUSED += DT;
        } else {
            DT = STEPREM;
            p.STEPUSED = 0.0f;
            p.TCONF -= DT;
        }
        DZ = VZB * NL * DT / NB;
    }
    // The sensitivity of the crossing, in the layer's measure of SZ: the
    // delay of a slower or faster bed velocity, DT times the derivative of
    // the face velocity; for a bed porosity parameter the delay -F VZB DT /
    // NB of its factor F at the bed; none for a layer porosity, on which the
    // bed velocity does not depend. While the particle is inside the bed its
    // position moves with the bed velocity VZB NL / NB, so the derivative of
    // that position is NL / NB times SZ; once through, the particle stands
    // at the face of the next layer, where SZ is again the derivative.
    p.DSX = p.DSY = p.DSZ = 0.0f;
    p.BEDRATIO = p.TCONF > 0.0f ? NL / NB : 1.0f;
    if (a.sens.ISENPOS > 0) {
        if (a.sens.PARTYP == "PRCB") {
            float F = 0.0f;
            SOBS1ADV2MLTFIND(sim, a.sens.IPAR, I, J, upper, F);
            p.DSZ = -F * VZB * DT / NB;
        } else if (!(a.sens.PARTYP == "PRST")) {
            p.DSZ = DT * (down ? p.DVZ1 : p.DVZ2);
        }
    }
    p.KLAYN = p.KLAYP;
    p.IROWN = p.IROWP;
    p.JCOLN = p.JCOLP;
    p.DTP = DT;
    p.DXP = p.DYP = 0.0f;
    p.DZP = DZ;
    update(true);
    record(p.IPSTAT, p.VZP);
    if (p.TCONF == 0.0f) {
        p.ZLOC = down ? top_of(sim, p.KLAYN, I, J) - bottom_of(sim, p.KLAYN, I, J) : 0.0f;
        sim.io.print(sim.IULIST, "PARTICLE EXITING CONFINING UNIT");
    }
}

// The particle of path IP, on its way to point pt, has taken
// MOST_STEPS_IN_PLACE steps in a row that left its position and time as
// they were: it no longer moves (its velocity is not a finite number, say),
// and the tracking would run for ever.
void Tracker::stop_in_place(int IP, int pt) {
    Units& io = sim.io;
    io.write(sim.IULIST,
             "(/,1X,'ERROR: THE PARTICLE OF PATH',I6,' HAS NOT MOVED IN',I6,' TRACKING STEPS IN A ROW ON ITS WAY',"
             "' TO POINT',I6,/,1X,'(ADVECTIVE-TRANSPORT OBSERVATION \"',A,'\", OBS #',I6,', ADV2 FILE): IT STAYS',"
             "' AT X',G12.5,', Y',G12.5,', Z',G12.5,/,1X,'AND TIME',G12.5,' IN LAYER',I4,', ROW',I5,', COLUMN',I5)",
             IP, MOST_STEPS_IN_PLACE, pt, std::string(name().trimmed()), IOBSPOS, p.XPOS, p.YPOS, p.ZPOS, p.PTIME,
             p.KLAYP, p.IROWP, p.JCOLP);
    if (!(std::isfinite(p.VXP) && std::isfinite(p.VYP) && std::isfinite(p.VZP))) {
        const float n = a.IADVHUF > 0 ? porosity(sim, p.IHGU, p.IROWP, p.JCOLP)
                                      : porosity(sim, sim.BOTIDX[p.KLAYP], p.IROWP, p.JCOLP);
        io.write(sim.IULIST, "(1X,'WHERE ITS VELOCITY IS NOT A FINITE NUMBER (THE POROSITY THERE IS',G12.5,')')", n);
    }
    io.write(sim.IULIST, "(1X,'-- STOP EXECUTION (OBS1ADV2P)')");
    USTOP(" ");
}

// The particle cannot go on: the remaining points of the path lie on a
// straight line along its last velocity.
void Tracker::project(int first_point, int last_point) {
    Units& io = sim.io;
    io.write(sim.IULIST,
             "(' PARTICLE STEPPED OUT OF GRID PREMATURELY AND WILL BE',' PROJECTED UNTIL TIME OF "
             "OBSERVATION (OBS1ADV2P)')");
    if (a.IOUTADV > 0) io.write(a.IOUTADV, "(8X,'PROJECTED')");
    p.IPSTAT = 3;
    if (a.KTFLG > 1) p.STEPUSED = 0.0f;
    const float* TADV = sim.X.ptr(a.loc.TADV);
    for (int pt = first_point; pt <= last_point; ++pt) {
        p.DTP = TADV[IOBST - 1] - p.PTIME;
        p.DXP = p.VXP * p.DTP;
        p.DYP = p.VYP * p.DTP;
        p.DZP = p.VZP * p.DTP;
        p.DSX = p.DVXP * p.DTP;
        p.DSY = p.DVYP * p.DTP;
        p.DSZ = p.DVZP * p.DTP;
        p.IROWN = p.IROWP;
        p.JCOLN = p.JCOLP;
        p.KLAYN = p.KLAYP;
        p.IHGUN = p.IHGU;
        update();
        record(3, p.PSPEED);
        IOBSPOS += a.KTDIM;
        if (pt < last_point) ++IOBST;
    }
}

// Points that no tracking of this pass reaches are left out of the pass:
// their entries get a negative weight, as any observation whose simulated
// value cannot be formed.
void Tracker::omit(int from_point, int last_point) {
    // The forward tracking of the pass has left them out already.
    if (a.sens.ISENPOS > 0) return;
    for (int pt = from_point; pt <= last_point; ++pt) {
        const int N = IOBSPOS + (pt - from_point) * a.KTDIM;
        for (int d = 0; d < a.KTDIM; ++d) weight(N + d) = -std::fabs(weight(N + d));
        sim.io.write(sim.IULIST,
                     "(' ADVECTIVE-TRANSPORT OBSERVATION ',A,' (OBS #',I6,') IS NOT REACHED BY ITS PARTICLE AND IS"
                     " OMITTED FROM THIS PASS')",
                     sim.drv.OBSNAM.at(N), N);
    }
}

void Tracker::path(int IP, int P0) {
    Units& io = sim.io;
    const std::int32_t* LRCPTH = sim.IX.ptr(a.loc.LRCPTH);
    const float* OFFPTH = sim.X.ptr(a.loc.OFFPTH);
    const float* TADV = sim.X.ptr(a.loc.TADV);
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const int np = sim.IX.ptr(a.loc.NPNT)[IP - 1];
    p = AdvParticle{};
    p.KLAYP = LRCPTH[3 * (IP - 1)];
    p.IROWP = LRCPTH[3 * (IP - 1) + 1];
    p.JCOLP = LRCPTH[3 * (IP - 1) + 2];
    p.KLAYO = p.KLAYN = p.KLAYP;
    p.IROWN = p.IROWP;
    p.JCOLN = p.JCOLP;
    IOBST = P0;
    IOBSPOS = o.NHTOT + o.NQT + 1 + a.KTDIM * P0;
    p.XLOC = (OFFPTH[3 * (IP - 1) + 2] + 0.5f) * DELR[p.JCOLP - 1];
    p.YLOC = (OFFPTH[3 * (IP - 1) + 1] + 0.5f) * DELC[p.IROWP - 1];
    for (int c = 1; c < p.JCOLP; ++c) p.XPOS += DELR[c - 1];
    p.XPOS += p.XLOC;
    for (int r = 1; r < p.IROWP; ++r) p.YPOS += DELC[r - 1];
    p.YPOS += p.YLOC;
    const float H = static_cast<float>(sim.HNEW()[sim.cell(p.JCOLP, p.IROWP, p.KLAYP)]);
    if (a.KTDIM == 3) {
        const float TOP = top_of(sim, p.KLAYP, p.IROWP, p.JCOLP), BOT = bottom_of(sim, p.KLAYP, p.IROWP, p.JCOLP);
        const bool convertible = sim.LAYHDEP[p.KLAYP] > 0;
        p.THICK = (!convertible || TOP <= H) ? TOP - BOT : H - BOT;
        p.ZLOC = (OFFPTH[3 * (IP - 1)] + 0.5f) * p.THICK;
        p.ZPOS = BOT + p.ZLOC;
        // Where the saturated thickness follows the head, so does the start
        // elevation, a fraction of that thickness above the bottom.
        const bool follows_head = convertible && H < TOP;
        const float SH =
            a.sens.ISENPOS > 0 ? static_cast<float>(sim.HSENS()[sim.cell(p.JCOLP, p.IROWP, p.KLAYP)]) : 0.0f;
        if (follows_head) p.SZ = (OFFPTH[3 * (IP - 1)] + 0.5f) * SH;
        if (H < p.ZPOS && convertible) {
            io.write(sim.IULIST, "(' PARTICLE NO. ',I4,' ABOVE WATER TABLE - MOVED TO WATER',' TABLE (OBS1ADV2P)')",
                     IP);
            p.ZLOC = H - BOT;
            p.ZPOS = H;
            p.SZ = SH;
        }
    }
    if (a.IADVHUF > 0) {
        // The unit that holds the start elevation (open at its bottom,
        // closed at its top); of overlapping units the last.
        p.IHGU = 0;
        for (int U = 1; U <= sim.huf.NHGU; ++U) {
            const float TOPU = unit_top_at(sim, U, p.IROWP, p.JCOLP);
            const float THU = unit_thickness_at(sim, U, p.IROWP, p.JCOLP);
            if (std::fabs(THU) >= 0.0001f && TOPU - THU < p.ZPOS && p.ZPOS <= TOPU) {
                p.IHGU = U;
                p.ZUNIT = p.ZPOS - (TOPU - THU);
            }
        }
        if (p.IHGU == 0) {
            io.write(sim.IULIST, "('HYDROGEOLOGIC UNIT NOT FOUND FOR PARTICLE ',I5,'(STOP EXECUTION OBS1ADV2HUF1P)')",
                     IP);
            USTOP(" ");
        }
        p.IHGUN = p.IHGU;
    }
    const std::string hgu(a.IADVHUF > 0 ? "        HGU" : "");
    if (print && a.sens.ISENPOS == 0) {
        io.write(sim.IULIST,
                 "(/,/,' ADVECTIVE-TRANSPORT OBSERVATION NUMBER',I4,/,'         PARTICLE TRACKING LOCATIONS AND "
                 "TIMES:',/,1X,'LAYER ROW  COL',3X,'X-POSITION',3X,'Y-POSITION',3X,'Z-POSITION',5X,'TIME',A,/,"
                 "80('-'))",
                 IP, hgu);
        if (a.IOUTADV > 0) io.print(a.IOUTADV, IP);
    } else if (print) {
        const int IPAR = a.sens.IPAR;
        io.write(sim.IULIST,
                 "(/,/,' ADVECTIVE-TRANSPORT OBSERVATION NUMBER',I4,'     PARAMETER #:',I4,' TYPE: ',A,/,"
                 "'  PARTICLE TRACKING LOCATIONS, TIMES, AND SENSITIVITIES:')",
                 IP, IPAR, a.sens.PARTYP);
        if (o.ISCALOPT > 0) {
            const float BSCAL = sim.X.at(sim.sen.loc.BSCAL + IPAR - 1);
            if (a.sens.LNPAR < 1 && std::fabs(sim.par.PARVALUE[IPAR]) < BSCAL)
                io.write(sim.IULIST, "(/,' SENSITIVITIES ARE SCALED USING ALTERNATE SCALING',' FACTOR')");
            else
                io.write(sim.IULIST, "('     SENSITIVITIES ARE SCALED BY B*(WT**.5)')");
        }
        io.write(sim.IULIST,
                 "(1X,'LAYER ROW  COL',2X,'X-SENSIVITY',2X,'Y-SENSIVITY',2X,'Z-SENSIVITY',5X,'TIME',A,/,80('-'))", hgu);
        if (a.IOUTADV > 0) io.print(a.IOUTADV, IPAR, a.sens.PARTYP);
    }
    record(1, p.PSPEED);

    const std::string tracking = "WHILE TRACKING PARTICLE " + std::to_string(IP) + " OF THE ADV2 FILE";
    bool projected = false;
    for (int pt = 1; pt <= np && !projected; ++pt) {
        ++IOBST;
        const float TOBS = TADV[IOBST - 1];
        // Steps in a row that left the particle's position and time as they
        // were.
        int steps_in_place = 0;
        for (;;) {
            // A signal stops the run between two steps, every record whole.
            stop_if_interrupted(io, sim.IULIST, tracking);
            if (!inside(sim, p.KLAYP, p.IROWP, p.JCOLP) || sim.IBOUND()[sim.cell(p.JCOLP, p.IROWP, p.KLAYP)] == 0) {
                omit(pt, np);
                return;
            }
            const float X0 = p.XPOS, Y0 = p.YPOS, Z0 = p.ZPOS, T0 = p.PTIME;
            bool core_stopped = false;
            if (p.TCONF <= 0.0f) {
                SOBS1ADV2L(sim, p);
                if (p.IPSTAT > 0) {
                    core_stopped = true;
                } else {
                    SOBS1ADV2S(sim, p, TOBS);
                    if (p.IPSTAT == 0 || p.IPSTAT == 3 || p.IPSTAT == 4) {
                        update();
                        record(p.IPSTAT == 4 ? 0 : p.IPSTAT, p.PSPEED);
                    }
                }
            }
            if (!core_stopped && p.IPSTAT == 0) {
                const bool across = (p.KLAYO < p.KLAYN && sim.CBDFLAG[p.KLAYO] > 0) ||
                                    (p.KLAYN < p.KLAYO && p.KLAYN >= 1 && sim.CBDFLAG[p.KLAYN] > 0);
                if (p.TCONF > 0.0f || across) {
                    if (p.TCONF == 0.0f) io.print(sim.IULIST, "PARTICLE ENTERING CONFINING UNIT");
                    crossing(TOBS);
                }
            }
            if (p.IPSTAT == 3) {
                p.IPSTAT = 0;
                IOBSPOS += a.KTDIM;
                break;
            }
            if (p.IPSTAT == 2 || p.IPSTAT == 4) {
                project(pt, np);
                projected = true;
                break;
            }
            if (p.IPSTAT == 1) {
                // Held: the particle moves no further in this pass.
                omit(pt, np);
                pt = np;
                break;
            }
            if (p.XPOS == X0 && p.YPOS == Y0 && p.ZPOS == Z0 && p.PTIME == T0) {
                if (++steps_in_place >= MOST_STEPS_IN_PLACE) stop_in_place(IP, pt);
            } else {
                steps_in_place = 0;
            }
        }
    }
    if (!projected && print) {
        const float speed = p.PTIME > 0.0f ? p.PATHLEN / p.PTIME : 0.0f;
        io.write(sim.IULIST, "('END OF PATH ',I4,' REACHED',/,' AVERAGE PARTICLE VELOCITY ALONG PATH: ',G15.8)", IP,
                 speed);
    }
}

}  // namespace

void OBS1ADV2P(Simulation& sim, int ISENPOS) {
    Obs1Adv2& a = sim.adv;
    if (a.KPERADV == 0 || sim.PERNUM > a.KPERADV) return;
    if (a.NPPOR > 0) SOBS1ADV2PRST(sim);
    if (a.KTFLG == 1) a.ADVSTP = 1.0E+20f;
    if (a.IADVHUF > 0) sim.huf.index.build(sim.par);
    index_boundary_lists(sim);
    begin_sensitivity_tracking(sim, ISENPOS);
    Tracker t{sim, a, sim.obs, AdvParticle{}};
    t.print = printing(sim);
    if (t.print)
        sim.io.write(sim.IULIST,
                     "(/,/,7X,'ENTERING PARTICLE TRACKING ROUTINE (OBS1ADV2P)',/,1X,57('-'),/,' SUBROUTINE "
                     "(OBS1ADV2P) IS HARDWIRED WITH THE FOLLOWING ','OPTIONS:',/,' LINEAR VELOCITY INTERPOLATION "
                     "(SOBS1ADV2L)',/,' SEMI-ANALYTICAL PARTICLE TRACKING (SOBS1ADV2S)')");
    int P0 = 0;
    const std::int32_t* NPNT = sim.IX.ptr(a.loc.NPNT);
    for (int IP = 1; IP <= a.NPTH; ++IP) {
        t.path(IP, P0);
        P0 += NPNT[IP - 1];
    }
    if (t.print) sim.io.write(sim.IULIST, "(/,/,' ALL PARTICLES MOVED EXITING (OBS1ADV2P)',/,/)");
    begin_sensitivity_tracking(sim, 0);
}

}  // namespace vld
