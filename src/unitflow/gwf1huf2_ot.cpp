// Hydrogeologic-unit flow: the output phase, with the heads at the middle of
// every unit, the conductances within a unit and the flows split among the
// units.
#include <array>
#include <cmath>
#include <vector>

#include "context/simulation.hpp"
#include "flow/flow_conductance.hpp"
#include "global/utl6.hpp"
#include "platform/binary_record.hpp"
#include "platform/stop.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_cells.hpp"

namespace vld {

using huf_cells::Column;

namespace {

// Thinnest piece of a unit that SGWF1HUF2C counts as present, compared with absolute thickness.
// The walk over the columns tests for exactly 0 instead, so a unit 0.00005 thick is still visited
// but gets zero conductances.
constexpr float THIN = 1.0e-4f;
constexpr std::string_view HEAD_LABEL = "     HEAD IN HGU";
// Indexed by direction less one in SGWF1HUF2FLOT. Each label is exactly 16 characters, padded with
// blanks, because the compact record writes 16 characters of it; keep that length when changing
// one.
constexpr std::string_view FACE_LABELS[3] = {"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};

// The HK, HANI (with the unit's default) and depth-decay coefficient of unit
// U at cell (J,I).
struct UnitValues {
    float hk = 0.0f, hani = 0.0f, kdep = 0.0f;
};
// LIST is scratch space that the caller lends so that it is not rebuilt for each cell. Only
// element U is reset and read, so the other elements may hold leftovers. U must lie in 1..MXHGU.
UnitValues unit_values(Units& io, int U, int J, int I, int NUMCOL, int NUMROW, int NHGU, const float* UNITGEOM,
                       const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, int IULIST,
                       const HufTables& T, std::array<float, MXHGU>& list) {
    UnitValues v;
    auto sum = [&](UnitParType t) {
        // Cleared before each parameter type, so that the HK sum cannot leak into HANI, nor HANI
        // into KDEP.
        list[static_cast<std::size_t>(U - 1)] = 0.0f;
        UHUF2POP(io, list.data(), t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, U,
                 IULIST, T.params);
        return list[static_cast<std::size_t>(U - 1)];
    };
    v.hk = sum(UnitParType::HK);
    v.hani = sum(UnitParType::HANI);
    // A sum of 0 is taken as "no HANI parameter here", and the unit's own ratio steps in if it is
    // positive. With a sum of 0 and UNITHANI 0.5 the result is 0.5; with a sum of 2 it stays 2.
    if (v.hani == 0.0f && T.UNITHANI[U] > 0.0f) v.hani = T.UNITHANI[U];
    v.kdep = sum(UnitParType::KDEP);
    return v;
}

// A face flow from the head difference (double precision, rounded) and a
// conductance.
inline float face_flow(double h1, double h2, float conductance) { return static_cast<float>(h1 - h2) * conductance; }

// Visits every unit of nonzero thickness in every column, rows outer and
// units inner: VISIT(value, col, I, J, u, top, bottom), VALUE being the
// unit's element of the buffer, which is 0 for every unit first.
template <class Visit>
void each_unit_in_each_column(float* UNITHEAD, const float* UNITGEOM, int NHGU, int NUMCOL, int NUMROW,
                              const float* BOTELEV, const double* HNEW, const std::int32_t* IBOUND, const HufTables& T,
                              Visit&& visit) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            // Built once per cell and shared by the units of that column, since it depends on the
            // cell and not on the unit.
            const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
            for (int u = 1; u <= NHGU; ++u) {
                // The buffer holds one plane of NRC values per unit. On a grid of 10 columns and 5
                // rows, unit 3 at offset 13 in the plane is element 2 * 50 + 13 = 113. NRC is
                // 64-bit, which keeps the product from overflowing int.
                float& value = UNITHEAD[(u - 1) * NRC + col.c];
                // Cleared before the thickness test, so that absent units, and units whose visitor
                // returns early, report 0 rather than what the buffer held from an earlier use.
                value = 0.0f;
                const float thk = unit_thickness(UNITGEOM, NRC, u, col.c);
                if (thk == 0.0f) continue;
                const float top = unit_top(UNITGEOM, NRC, u, col.c);
                visit(value, col, I, J, u, top, top - thk);
            }
        }
}

}  // namespace

// Conductances between the piece of unit NU in layer K of cell (J,I) and its four horizontal
// neighbours, with the thicknesses used. A face on the grid edge keeps 0. IBOUND is not consulted,
// so a conductance may lead to an inactive neighbour and the caller must test for that before
// using it. TX may be null; otherwise it also receives the transmissivities behind the
// conductances.
void SGWF1HUF2C(Units& io, int I, int J, int K, int NU, float& CONJM1, float& CONJP1, float& CONIM1, float& CONIP1,
                float& THK0, float& THKJM1, float& THKJP1, float& THKIM1, float& THKIP1, const double* HNEW,
                const float* DELR, const float* DELC, const float* BOTELEV, int NUMCOL, int NUMROW, int /*NUMLAY*/,
                int IULIST, int NHGU, int /*NBOTELEV*/, const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR,
                int NZONEARR, const float* UNITGEOM, const float* GRNDSURF, const HufTables& T,
                UnitFaceTransmissivities* TX) {
    CONJM1 = CONJP1 = CONIM1 = CONIP1 = 0.0f;
    if (TX != nullptr) *TX = UnitFaceTransmissivities{};
    THKJM1 = THKJP1 = THKIM1 = THKIP1 = 0.0f;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    std::array<float, MXHGU> list{};
    auto top_of = [&](int U, std::int64_t c) { return unit_top(UNITGEOM, NRC, U, c); };
    auto thk_of = [&](int U, std::int64_t c) { return unit_thickness(UNITGEOM, NRC, U, c); };

    // The cell itself. Outside the contract (the unit has no piece in the
    // layer here) every result is 0.
    const Column self(BOTELEV, HNEW, nullptr, NUMCOL, NUMROW, J, I, T);
    float thk = 0.0f, ptop = 0.0f, pbot = 0.0f;
    // Cuts the unit down to the part inside the layer's saturated interval. THK is the thickness
    // of that part, PTOP and PBOT its limits, over which the depth decay is then averaged.
    UHUF2THK(self.saturated_top(K), self.bot(K), top_of(NU, self.c), thk_of(NU, self.c), thk, ptop, pbot);
    // THK0 is not written on this path, so it keeps the caller's value; the callers here set it to
    // 0 beforehand.
    if (std::fabs(thk) < THIN) return;
    // Must be set before the first call of NEIGHBOUR, which uses THK0 both as a substitute
    // thickness and as a cap.
    THK0 = thk;
    const UnitValues own = unit_values(io, NU, J, I, NUMCOL, NUMROW, NHGU, UNITGEOM, ZONEARR, NZONEARR, MULTARR,
                                       NMULTARR, IULIST, T, list);
    const float TXc = thk * own.hk * huf_cells::decay_multiplier(own.kdep, ptop, pbot, GRNDSURF[self.c]);
    // HANI is the ratio of conductivity along columns to that along rows, so the row
    // transmissivity, decay included, is simply scaled: 20 with a ratio of 0.5 gives 10.
    const float TYc = TXc * own.hani;
    // The whole unit's limits, not those of the piece in layer K. They set the elevation range
    // searched where a neighbour lacks the unit.
    const float own_top = top_of(NU, self.c), own_bot = own_top - thk_of(NU, self.c);
    if (TX != nullptr) {
        TX->TXC = TXc;
        TX->TYC = TYc;
    }

    // A neighbour's transmissivities along rows and columns; HOLDS tells
    // whether the neighbour has the unit.
    bool holds = false;
    auto neighbour = [&](int JN, int IN, float& THKN, float& TXn, float& TYn) {
        // HOLDS describes the latest neighbour only. KEEP therefore has to run before the next
        // call of NEIGHBOUR.
        holds = false;
        const Column x(BOTELEV, HNEW, nullptr, NUMCOL, NUMROW, JN, IN, T);
        const float ltop = x.saturated_top(K), lbot = x.bot(K);
        TXn = TYn = 0.0f;
        float t = 0.0f, pt = 0.0f, pb = 0.0f;
        UHUF2THK(ltop, lbot, top_of(NU, x.c), thk_of(NU, x.c), t, pt, pb);
        if (std::fabs(t) >= THIN) {
            const UnitValues v = unit_values(io, NU, JN, IN, NUMCOL, NUMROW, NHGU, UNITGEOM, ZONEARR, NZONEARR, MULTARR,
                                             NMULTARR, IULIST, T, list);
            // The neighbour's own depth below its own ground surface sets its multiplier, so both
            // sides of a face can decay differently.
            TXn = t * v.hk * huf_cells::decay_multiplier(v.kdep, pt, pb, GRNDSURF[x.c]);
            TYn = TXn * v.hani;
            THKN = t;
            holds = true;
            return;
        }
        // The unit is missing there: the units the neighbour has over the
        // unit's elevation range at the cell, each piece at most as thick as
        // the unit at the cell. A range that the neighbour's layer does not
        // reach holds nothing.
        THKN = THK0;
        // The overlap of the unit's range at the cell with the neighbour's saturated layer. A unit
        // from 20 to 10 beside a layer from 18 to 5 gives 18 to 10.
        const float rtop = own_top < ltop ? own_top : ltop;
        const float rbot = own_bot > lbot ? own_bot : lbot;
        // An empty overlap leaves both transmissivities 0 and HOLDS false, while THKN has already
        // been set to THK0.
        if (!(rtop > rbot)) return;
        for (int U = 1; U <= NHGU; ++U) {
            if (std::fabs(thk_of(U, x.c)) < THIN) continue;
            float piece = 0.0f, top = 0.0f, bot = 0.0f;
            UHUF2THK(rtop, rbot, top_of(U, x.c), thk_of(U, x.c), piece, top, bot);
            if (!(std::fabs(piece) > THIN)) continue;
            const UnitValues v = unit_values(io, U, JN, IN, NUMCOL, NUMROW, NHGU, UNITGEOM, ZONEARR, NZONEARR, MULTARR,
                                             NMULTARR, IULIST, T, list);
            const float m = huf_cells::decay_multiplier(v.kdep, top, bot, GRNDSURF[x.c]);
            // The cap comes after the multiplier, which is thus the mean over the full piece. It
            // can matter because the range uses the whole unit: if the unit spans 30 to 10 but
            // only 10 of it lies in layer K, a neighbouring piece of 15 counts as 10.
            if (piece > THK0) piece = THK0;
            TXn += piece * v.hk * m;
            // Each unit brings its own HANI, so the column sum must be built piece by piece;
            // scaling the finished row sum by one ratio would be wrong with several units in the
            // range.
            TYn += v.hk * v.hani * piece * m;
        }
    };
    auto along_rows = [&](float TXn, int JN) {
        // With both transmissivities 0 the harmonic mean would be 0/0, so that case is answered
        // here. Along a row the flow lengths are the DELR values and the face width is DELC.
        return TXc == 0.0f && TXn == 0.0f ? 0.0f
                                          : harmonic_face_conductance(TXc, TXn, DELR[J - 1], DELR[JN - 1], DELC[I - 1]);
    };
    auto along_columns = [&](float TYn, int IN) {
        // The same guard with lengths and width exchanged: DELC is measured along the flow and
        // DELR across it.
        return TYc == 0.0f && TYn == 0.0f ? 0.0f
                                          : harmonic_face_conductance(TYc, TYn, DELC[I - 1], DELC[IN - 1], DELR[J - 1]);
    };
    float TXn = 0.0f, TYn = 0.0f;
    // Faces are numbered 0 for column J-1, 1 for J+1, 2 for row I-1 and 3 for I+1. Faces 0 and 1
    // hold row transmissivities, 2 and 3 column ones. A face off the grid is not passed here and
    // keeps the default set at the start.
    auto keep = [&](int f, float Tn) {
        if (TX == nullptr) return;
        TX->TN[f] = Tn;
        TX->holds[f] = holds;
    };
    if (J > 1) {
        neighbour(J - 1, I, THKJM1, TXn, TYn);
        CONJM1 = along_rows(TXn, J - 1);
        keep(0, TXn);
    }
    if (J < NUMCOL) {
        neighbour(J + 1, I, THKJP1, TXn, TYn);
        CONJP1 = along_rows(TXn, J + 1);
        keep(1, TXn);
    }
    if (I > 1) {
        neighbour(J, I - 1, THKIM1, TXn, TYn);
        CONIM1 = along_columns(TYn, I - 1);
        keep(2, TYn);
    }
    if (I < NUMROW) {
        neighbour(J, I + 1, THKIP1, TXn, TYn);
        CONIP1 = along_columns(TYn, I + 1);
        keep(3, TYn);
    }
}

// Net flow of the constant-head cells, split by unit. For each unit the layers it spans are
// searched for cells with negative IBOUND, and the flows out of them are added up, so a positive
// value is water leaving the constant-head cell for its neighbours. UNITHEAD serves as the flow
// buffer, and any heads in it are lost.
void SGWF1HUF2CHFLOT(Units& io, float* UNITHEAD, const double* HNEW, const std::int32_t* IBOUND, int NHGU, int NUMCOL,
                     int NUMROW, int NUMLAY, const float* UNITGEOM, const float* BOTELEV, int NBOTELEV, const float* CV,
                     const float* DELR, const float* DELC, const float* MULTARR, int NMULTARR,
                     const std::int32_t* ZONEARR, int NZONEARR, int IULIST, const float* GRNDSURF, int IOHUFFLWS,
                     int ICBCFL, int STEPNUM, int PERNUM, int CHTOCHFLG, const HufTables& T) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    // Inactive neighbours never count. A constant-head neighbour (negative IBOUND) counts only
    // when CHTOCHFLG is nonzero.
    auto qualifies = [&](std::int64_t m) { return IBOUND[m] != 0 && (CHTOCHFLG != 0 || IBOUND[m] >= 0); };
    each_unit_in_each_column(
        UNITHEAD, UNITGEOM, NHGU, NUMCOL, NUMROW, BOTELEV, HNEW, IBOUND, T,
        [&](float& value, const Column& col, int I, int J, int u, float TOPU, float BOTU) {
            int KT = 0, KB = 0, IFLG = 1;
            SGWF1HUF2HSRCH(NUMCOL, NUMROW, NUMLAY, BOTELEV, NBOTELEV, I, J, TOPU, BOTU, HNEW, IBOUND, KT, KB, IFLG, T);
            // IFLG still 1 means the search found no layers for the unit, so KT and KB must not be
            // used; the value stays 0.
            if (IFLG == 1) return;
            float RATE = 0.0f;
            for (int K = KT; K <= KB; ++K) {
                const std::int64_t n = col.n(K);
                if (IBOUND[n] >= 0) continue;
                float CJM1, CJP1, CIM1, CIP1, THK0 = 0.0f, T1, T2, T3, T4;
                SGWF1HUF2C(io, I, J, K, u, CJM1, CJP1, CIM1, CIP1, THK0, T1, T2, T3, T4, HNEW, DELR, DELC, BOTELEV,
                           NUMCOL, NUMROW, NUMLAY, IULIST, NHGU, NBOTELEV, MULTARR, ZONEARR, NMULTARR, NZONEARR,
                           UNITGEOM, GRNDSURF, T);
                const float HD = static_cast<float>(HNEW[n]);
                float X1 = 0.0f, X2 = 0.0f, X3 = 0.0f, X4 = 0.0f, X5 = 0.0f, X6 = 0.0f;
                // The grid-edge test has to come first: in column 1, n - 1 would be a cell of
                // another row or lie before the array.
                if (J > 1 && qualifies(n - 1)) X1 = face_flow(HD, HNEW[n - 1], CJM1);
                if (J < NUMCOL && qualifies(n + 1)) X2 = face_flow(HD, HNEW[n + 1], CJP1);
                if (I > 1 && qualifies(n - NUMCOL)) X3 = face_flow(HD, HNEW[n - NUMCOL], CIM1);
                if (I < NUMROW && qualifies(n + NUMCOL)) X4 = face_flow(HD, HNEW[n + NUMCOL], CIP1);
                // Vertical flow is counted only through the top of the unit's highest layer and
                // the bottom of its lowest. Exchange between two layers of the same unit stays
                // inside it and is left out.
                if (K > 1 && K == KT && qualifies(n - NRC)) {
                    const float top = col.top(K);
                    // For a convertible layer whose head is below its top, the top replaces the
                    // head as the level that the flow from above sees.
                    const float H = col.convertible(K) && HD < top ? top : HD;
                    X5 = face_flow(H, HNEW[n - NRC], CV[n - NRC]);
                }
                if (K < NUMLAY && K == KB && qualifies(n + NRC)) {
                    const float top = col.top(K + 1);
                    // The same limit with the layer below as the receiver. With a head of 50 here,
                    // and a top of 40 and head of 35 below, the difference is 10 and not 15.
                    const double H = col.convertible(K + 1) && HNEW[n + NRC] < top ? top : HNEW[n + NRC];
                    X6 = face_flow(HNEW[n], H, CV[n]);
                }
                RATE = RATE + X1 + X2 + X3 + X4 + X5 + X6;
            }
            value = RATE;
        });
    // NHGU takes the place of the layer count, so the saved array has one plane per unit.
    if (ICBCFL == 1) UBUDSV(io, STEPNUM, PERNUM, "   CONSTANT HEAD", IOHUFFLWS, UNITHEAD, NUMCOL, NUMROW, NHGU, IULIST);
}

// Flows through the right, front and lower faces, split by unit. The three directions share the
// one buffer, so each is saved before the next pass overwrites it. Right and front flows are
// positive toward higher column and row numbers, and lower-face flows positive upward.
void SGWF1HUF2FLOT(Units& io, float* UNITHEAD, const double* HNEW, const std::int32_t* IBOUND, int NHGU, int NUMCOL,
                   int NUMROW, int NUMLAY, const float* UNITGEOM, const float* BOTELEV, int NBOTELEV, const float* CV,
                   const float* DELR, const float* DELC, const float* MULTARR, int NMULTARR,
                   const std::int32_t* ZONEARR, int NZONEARR, int IULIST, const float* GRNDSURF, int IOHUFFLWS,
                   int ICBCFL, int STEPNUM, int PERNUM, float DELT, float TPER, float TSIM, int CHTOCHFLG,
                   const HufTables& T) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    for (int dir = 1; dir <= 3; ++dir) {
        // One layer has no vertical intervals, so no lower-face record is written at all.
        if (dir == 3 && NUMLAY == 1) break;
        each_unit_in_each_column(UNITHEAD, UNITGEOM, NHGU, NUMCOL, NUMROW, BOTELEV, HNEW, IBOUND, T,
                                 [&](float& value, const Column& col, int I, int J, int u, float TOPU, float BOTU) {
                                     int KT = 0, KB = 0, IFLG = 1;
                                     if (dir == 3) {
                                         // The whole vertical flow of the interval that holds the
                                         // unit's bottom, positive upward.
                                         SGWF1HUF2VSRCH(NUMCOL, NUMROW, NUMLAY, BOTELEV, NBOTELEV, I, J, TOPU, BOTU,
                                                        HNEW, IBOUND, KT, KB, IFLG, T);
                                         // An interval joins layers KB and KB + 1, so from the
                                         // lowest layer there is no node below to exchange with;
                                         // leaving here also keeps the index b inside the grid.
                                         if (IFLG == 1 || KB >= NUMLAY) return;
                                         const std::int64_t a = col.n(KB), b = col.n(KB + 1);
                                         // With CHTOCHFLG 0 at least one of the two cells must
                                         // have IBOUND above 0, so a pair of -1 and -1 is dropped;
                                         // with CHTOCHFLG nonzero that pair is kept.
                                         const bool flows = CHTOCHFLG == 0 ? !(IBOUND[a] <= 0 && IBOUND[b] <= 0)
                                                                           : IBOUND[a] != 0 && IBOUND[b] != 0;
                                         if (flows) value = face_flow(HNEW[b], HNEW[a], CV[a]);
                                         return;
                                     }
                                     SGWF1HUF2HSRCH(NUMCOL, NUMROW, NUMLAY, BOTELEV, NBOTELEV, I, J, TOPU, BOTU, HNEW,
                                                    IBOUND, KT, KB, IFLG, T);
                                     // The last column has no right face and the last row no front
                                     // face. Without this test, n + 1 at the last column would
                                     // point to the first cell of the next row.
                                     if (IFLG == 1 || (dir == 1 && J == NUMCOL) || (dir == 2 && I == NUMROW)) return;
                                     float FLOW = 0.0f;
                                     for (int K = KT; K <= KB; ++K) {
                                         const std::int64_t n = col.n(K), m = dir == 1 ? n + 1 : n + NUMCOL;
                                         if (IBOUND[n] == 0 || IBOUND[m] == 0) continue;
                                         if (CHTOCHFLG == 0 && IBOUND[n] < 0 && IBOUND[m] < 0) continue;
                                         float CJM1, CJP1, CIM1, CIP1, THK0 = 0.0f, T1, T2, T3, T4;
                                         SGWF1HUF2C(io, I, J, K, u, CJM1, CJP1, CIM1, CIP1, THK0, T1, T2, T3, T4, HNEW,
                                                    DELR, DELC, BOTELEV, NUMCOL, NUMROW, NUMLAY, IULIST, NHGU, NBOTELEV,
                                                    MULTARR, ZONEARR, NMULTARR, NZONEARR, UNITGEOM, GRNDSURF, T);
                                         // Only one of the four conductances is used in each pass.
                                         // Looking at just the right and front faces means that a
                                         // face between two cells is reported once, by the cell
                                         // with the lower number.
                                         FLOW += face_flow(HNEW[n], HNEW[m], dir == 1 ? CJP1 : CIP1);
                                     }
                                     value = FLOW;
                                 });
        const std::string_view label = FACE_LABELS[dir - 1];
        if (ICBCFL == 1) {
            UBUDSV(io, STEPNUM, PERNUM, label, IOHUFFLWS, UNITHEAD, NUMCOL, NUMROW, NHGU, IULIST);
        } else if (ICBCFL == 2) {
            if (IULIST > 0)
                io.write(IULIST,
                         "(1X,'SGWF1HUF2FLOT SAVING \"',A,'\" ON UNIT',I4,' AT TIME STEP',I3,', STRESS PERIOD',I3)",
                         label, IOHUFFLWS, STEPNUM, PERNUM);
            // A compact record of the whole buffer; its unit count is positive.
            MultiPartRecord record(io, IOHUFFLWS);
            // The order and width of these writes are the file layout. They must stay between the
            // construction of RECORD and its completion to form one record.
            io.write_i32(IOHUFFLWS, STEPNUM);
            io.write_i32(IOHUFFLWS, PERNUM);
            io.write_text(IOHUFFLWS, label, 16);
            io.write_i32(IOHUFFLWS, NUMCOL);
            io.write_i32(IOHUFFLWS, NUMROW);
            io.write_i32(IOHUFFLWS, NHGU);
            io.write_i32(IOHUFFLWS, 1);
            io.write_f32(IOHUFFLWS, DELT);
            io.write_f32(IOHUFFLWS, TPER);
            io.write_f32(IOHUFFLWS, TSIM);
            io.write_f32_array(IOHUFFLWS, UNITHEAD, static_cast<std::size_t>(NRC * NHGU));
            record.complete();
        }
    }
}

// Fills INDX with the unit numbers 1..NHGU in ascending order of their top elevation at cell
// (J,I), leaving UNITGEOM untouched. Tops of 30, 10 and 20 give 2, 3, 1. INDX needs room for NHGU
// entries. The method is a quicksort with its own stack, finished by insertion sort on short
// ranges.
void SGWF1HUF2IND(int NUMCOL, int NUMROW, int NHGU, const float* UNITGEOM, int J, int I, int* INDX) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    const std::int64_t c = std::int64_t{I - 1} * NUMCOL + (J - 1);
    // INDX and the positions are 1-based as the sort is written.
    auto key = [&](int p) { return UNITGEOM[(2 * std::int64_t{INDX[p - 1]} - 2) * NRC + c]; };
    auto swap = [&](int a, int b) { std::swap(INDX[a - 1], INDX[b - 1]); };
    const int N = NHGU;
    for (int k = 1; k <= N; ++k) INDX[k - 1] = k;
    if (N < 1) return;
    constexpr int NSTACK = 50;
    std::array<int, NSTACK> stack{};
    int jstack = 0;
    int L = 1, R = N;
    for (;;) {
        // Ranges of up to seven entries are sorted by insertion, and then the next waiting range
        // is taken up. The sort ends when none waits.
        if (R - L < 7) {
            for (int j = L + 1; j <= R; ++j) {
                const int held = INDX[j - 1];
                // The key is taken before the shifting starts, because the shift overwrites the
                // entry it is read through.
                const float a = unit_top(UNITGEOM, NRC, held, c);
                int i = j - 1;
                for (; i >= L; --i) {
                    if (key(i) <= a) break;
                    INDX[i] = INDX[i - 1];
                }
                INDX[i] = held;
            }
            if (jstack == 0) return;
            // Two entries per range, with the right end on top. The pushes below use the same
            // order.
            R = stack[static_cast<std::size_t>(jstack - 1)];
            L = stack[static_cast<std::size_t>(jstack - 2)];
            jstack -= 2;
            continue;
        }
        const int M = (L + R) / 2;
        // The middle entry goes to L + 1, and the three tests after it order L, L + 1 and R so
        // that the median becomes the pivot. This also leaves a key not below the pivot at R and
        // one not above it at L + 1, which stop the two scans without bounds checks.
        swap(M, L + 1);
        if (key(R) < key(L)) swap(L, R);
        if (key(R) < key(L + 1)) swap(L + 1, R);
        if (key(L + 1) < key(L)) swap(L, L + 1);
        int i = L + 1, j = R;
        const int pivot = INDX[L];
        const float a = key(L + 1);
        for (;;) {
            do ++i;
            while (key(i) < a);
            do --j;
            while (key(j) > a);
            if (j < i) break;
            swap(i, j);
        }
        // Puts the pivot at position j, its final place. What remains is L..j-1 and i..R.
        INDX[L] = INDX[j - 1];
        INDX[j - 1] = pivot;
        jstack += 2;
        // The larger part waits, so at most log2(NHGU) ranges do; 999 units
        // never fill the stack.
        if (jstack > NSTACK) USTOP("NSTACK too small in indexx");
        if (R - i + 1 >= j - L) {
            stack[static_cast<std::size_t>(jstack - 1)] = R;
            stack[static_cast<std::size_t>(jstack - 2)] = i;
            R = j - 1;
        } else {
            stack[static_cast<std::size_t>(jstack - 1)] = j - 1;
            stack[static_cast<std::size_t>(jstack - 2)] = L;
            L = i;
        }
    }
}

// Head at the middle of each unit in each column. The units are walked from the highest to the
// lowest, and heads are carried along the vertical gradient q / KV, where q is the flux per area
// between layer nodes. While the walk runs, the slot of the next lower unit holds the head at the
// bottom of the current one, so the order of the loop is essential.
void SGWF1HUF2HDOT(Units& io, float* UNITHEAD, const double* HNEW, const std::int32_t* IBOUND, int NHGU, int NUMCOL,
                   int NUMROW, int NUMLAY, const float* UNITGEOM, const float* BOTELEV, int NBOTELEV, const float* CV,
                   const float* DELR, const float* DELC, const float* MULTARR, int NMULTARR,
                   const std::int32_t* ZONEARR, int NZONEARR, float HEADINACT, int IULIST, const float* GRNDSURF,
                   const HufTables& T) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    auto top_of = [&](int u, std::int64_t c) { return unit_top(UNITGEOM, NRC, u, c); };
    auto thk_of = [&](int u, std::int64_t c) { return unit_thickness(UNITGEOM, NRC, u, c); };

    // 1.-2. The units by the elevation of their tops at the first cell, with
    // the units absent there placed by the cells where they are present.
    std::vector<int> order(static_cast<std::size_t>(NHGU > 0 ? NHGU : 1));
    SGWF1HUF2IND(NUMCOL, NUMROW, NHGU, UNITGEOM, 1, 1, order.data());
    for (int P = 1; P <= NHGU; ++P) {
        // A unit absent at the first cell was sorted there by a top that says nothing of its real
        // position, so it is compared with its neighbours in the order at cells where it has
        // thickness.
        if (thk_of(order[static_cast<std::size_t>(P - 1)], 0) != 0.0f) continue;
        for (std::int64_t c = 0; c < NRC; ++c) {
            // HERE refers to the slot P, not to a unit: after a swap it names the unit that came
            // in, and the later cells are tested with that one.
            int& here = order[static_cast<std::size_t>(P - 1)];
            if (!(thk_of(here, c) > 0.0f)) continue;
            if (P > 1 && top_of(here, c) < top_of(order[static_cast<std::size_t>(P - 2)], c))
                std::swap(here, order[static_cast<std::size_t>(P - 2)]);
            else if (P < NHGU && top_of(here, c) > top_of(order[static_cast<std::size_t>(P)], c))
                std::swap(here, order[static_cast<std::size_t>(P)]);
        }
    }

    std::array<float, MXHGU> hk{}, vertical{}, kdep{};
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
            const std::int64_t c = col.c;
            auto head = [&](int u) -> float& { return UNITHEAD[(u - 1) * NRC + c]; };
            for (int u = 0; u < NHGU; ++u) hk[u] = vertical[u] = kdep[u] = 0.0f;
            // The 0 passed as unit number asks for the values of the whole list at once, whereas
            // unit_values asks for a single unit.
            auto pop = [&](float* list, UnitParType t) {
                UHUF2POP(io, list, t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, 0,
                         IULIST, T.params);
            };
            pop(hk.data(), UnitParType::HK);
            // VK and VANI share one list; the sign of UNITVANI later tells which of the two a
            // value is.
            pop(vertical.data(), UnitParType::VK);
            pop(vertical.data(), UnitParType::VANI);
            pop(kdep.data(), UnitParType::KDEP);
            for (int u = 1; u <= NHGU; ++u)
                if (T.UNITVANI[u] > 0.0f && vertical[u - 1] == 0.0f) vertical[u - 1] = T.UNITVANI[u];
            const double AREA = static_cast<double>(DELR[J - 1] * DELC[I - 1]);
            // The middle of layer K and the flux per area of node interval K
            // (positive downward), the lowest layer taking the interval above.
            auto zc = [&](int K) { return 0.5 * (static_cast<double>(col.top(K)) + col.bot(K)); };
            auto q = [&](int K) {
                if (K < NUMLAY) return (HNEW[col.n(K)] - HNEW[col.n(K + 1)]) * CV[col.n(K)] / AREA;
                return (HNEW[col.n(K - 1)] - HNEW[col.n(K)]) * CV[col.n(K - 1)] / AREA;
            };
            // Tells whether a head has been computed in this column. Until then the next slot
            // holds nothing that can be carried down.
            bool first = false;
            for (int N = NHGU; N >= 1; --N) {
                const int u = order[static_cast<std::size_t>(N - 1)];
                // The order is ascending, so the entry before u is the next lower unit; 0 means
                // that none is left.
                const int v = N > 1 ? order[static_cast<std::size_t>(N - 2)] : 0;
                const float TOP = top_of(u, c), THK = thk_of(u, c);
                if (THK == 0.0f) {
                    // An absent unit has no head loss. Before the first computed head it is marked
                    // inactive; afterwards it only hands the head at its top on to the unit below.
                    if (!first)
                        head(u) = HEADINACT;
                    else if (v != 0)
                        head(v) = head(u);
                    continue;
                }
                const float BOT = TOP - THK, MID = TOP - 0.5f * THK;
                int KT = 0, KB = 0, IFLG = 1;
                SGWF1HUF2VSRCH(NUMCOL, NUMROW, NUMLAY, BOTELEV, NBOTELEV, I, J, TOP, BOT, HNEW, IBOUND, KT, KB, IFLG,
                               T);
                if (IFLG == 1) {
                    head(u) = HEADINACT;
                    continue;
                }
                double KV = vertical[u - 1];
                // A nonzero UNITVANI makes the value a ratio of horizontal to vertical
                // conductivity, with the decay applied to HK first: HK 10, multiplier 0.5 and
                // ratio 10 give KV 0.5. With UNITVANI 0 the value is KV itself and is used without
                // decay.
                if (T.UNITVANI[u] != 0.0f) {
                    const float gamma = kdep[u - 1];
                    const float m = huf_cells::decay_multiplier(gamma, TOP, BOT, GRNDSURF[c]);
                    KV = static_cast<double>(hk[u - 1] * m) / vertical[u - 1];
                }
                // A unit without vertical conductivity has no head gradient
                // to interpolate along.
                if (!(KV > 0.0) || !std::isfinite(KV)) {
                    head(u) = HEADINACT;
                    continue;
                }
                if (KT == KB) {
                    if (!first) {
                        // Starts from the node of the layer and follows the gradient to the unit's
                        // middle. With node head 50 at elevation 10, middle 14, q 0.02 and KV 0.1,
                        // this is 50 - (10 - 14) * 0.2 = 50.8: higher up the head is larger when
                        // flow is downward.
                        head(u) = static_cast<float>(HNEW[col.n(KT)] - (zc(KT) - MID) * q(KT) / KV);
                        if (v != 0) head(v) = static_cast<float>(HNEW[col.n(KT)] - (zc(KT) - BOT) * q(KT) / KV);
                        first = true;
                    } else {
                        // On entry head(u) is the head at the unit's top, left by the unit above.
                        // With 20 there, q 0.01, thickness 10 and KV 0.1, the middle gets 19.5 and
                        // the next line gives the unit below 19.0. The middle must be stored
                        // first, since that line starts from it.
                        head(u) = static_cast<float>(head(u) - q(KT) * 0.5 * THK / KV);
                        if (v != 0) head(v) = static_cast<float>(head(u) - q(KT) * 0.5 * THK / KV);
                    }
                    continue;
                }
                // The layer that holds the unit's middle; without one the
                // unit has no head there.
                bool found = false;
                for (int K = KT; K <= KB && K <= NUMLAY; ++K) {
                    // The bottom belongs to the layer and the top does not, so a middle lying
                    // exactly on the boundary of two layers is taken by the upper one alone.
                    if (!(col.bot(K) <= MID && MID < col.top(K))) continue;
                    // Below the node the flux of the interval beneath applies, above it that of
                    // the interval overhead. Layer 1 has none overhead and uses its own.
                    const double qk = MID <= zc(K) ? q(K) : q(K > 1 ? K - 1 : 1);
                    head(u) = static_cast<float>(HNEW[col.n(K)] + (MID - zc(K)) * qk / KV);
                    found = true;
                    break;
                }
                if (!found) head(u) = HEADINACT;
                // Restarts from the node of the lowest layer reached rather than from the unit's
                // middle, so the head handed down also exists when no layer held the middle.
                if (v != 0) head(v) = static_cast<float>(HNEW[col.n(KB)] - (zc(KB) - BOT) * q(KB) / KV);
                first = true;
            }
            for (int u = 1; u <= NHGU; ++u)
                if (thk_of(u, c) == 0.0f) head(u) = HEADINACT;
        }
}

// Output for one time step: unit heads first, then unit flows. Both use the UNITHEAD buffer, so
// the heads have to be printed and saved before the flow routines run.
void GWF1HUF2OT(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Huf2& huf = sim.huf;
    const int IULIST = sim.IULIST;
    if (sim.SOLVEFLG == 0)
        io.write(IULIST,
                 "(1X,/,11X,'NO FLOW EQUATION TO SOLVE IN TIME STEP',I3,' OF STRESS PERIOD',I3,/,1X,"
                 "'ALL HEADS ARE 0.0')",
                 sim.STEPNUM, sim.PERNUM);
    if (sim.CONVFLG == 0)
        io.write(IULIST, "(1X,/,11X,'****FAILED TO CONVERGE IN TIME STEP',I3,' OF STRESS PERIOD',I3,'****')",
                 sim.STEPNUM, sim.PERNUM);
    // Without a solved and converged step the heads are not worth splitting by unit, so neither
    // heads nor flows are written.
    if (sim.SOLVEFLG == 0 || sim.CONVFLG == 0) return;

    const HufTables T = huf_tables(sim);
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY, NHGU = huf.NHGU;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    float* UNITHEAD = sim.X.ptr(huf.UNITHEAD);
    const float* UNITGEOM = sim.X.ptr(huf.UNITGEOM);
    // Without a KDEP file, GWF1HUF2KDEP1ALG leaves this offset at 1 and reserves no space, so the
    // values found here are then not ground elevations.
    const float* GRNDSURF = sim.X.ptr(huf.GRNDSURF);
    const OutputControl& oc = sim.bas.oc;
    if (huf.IOHUFHEADS > 0) {
        SGWF1HUF2HDOT(io, UNITHEAD, sim.HNEW(), sim.IBOUND(), NHGU, NUMCOL, NUMROW, NUMLAY, UNITGEOM, sim.BOTELEV(),
                      sim.NBOTELEV, sim.CV(), sim.DELR(), sim.DELC(), sim.MULTARR(), sim.NMULTARR, sim.ZONEARR(),
                      sim.NZONEARR, sim.HEADINACT, IULIST, GRNDSURF, T);
        for (int u = 1; u <= NHGU; ++u) {
            const float* plane = UNITHEAD + (u - 1) * NRC;
            io.write(IULIST,
                     "('1',/,2X,'HEAD AT END OF TIME STEP',I3,' IN STRESS PERIOD',I3,/,2X,"
                     "'IN HYDROGEOLOGIC UNIT',I3,' WITH NAME ',A10,/,2X,71('-'))",
                     sim.STEPNUM, sim.PERNUM, u, huf.UNITNAM[u]);
            // The sign of HEADPRTFMT picks the print routine and its size the format: -5 calls
            // ULAPRS with 5, and 5 calls ULAPRW with 5.
            if (oc.HEADPRTFMT < 0)
                ULAPRS(io, plane, HEAD_LABEL, sim.STEPNUM, sim.PERNUM, NUMCOL, NUMROW, 0, -oc.HEADPRTFMT, IULIST);
            else
                ULAPRW(io, plane, HEAD_LABEL, sim.STEPNUM, sim.PERNUM, NUMCOL, NUMROW, 0, oc.HEADPRTFMT, IULIST);
            // The notice covers the whole set of units, so it is printed once per step and not per
            // unit.
            if (u == 1)
                io.write(IULIST,
                         "(1X,/,1X,'HEAD IN HYDROGEOLOGIC UNITS WILL BE SAVED ','ON UNIT ',I4,"
                         "' AT END OF TIME STEP',I3,', STRESS PERIOD',I3)",
                         huf.IOHUFHEADS, sim.STEPNUM, sim.PERNUM);
            // A blank CHEDFM selects the unformatted save, any other the formatted one with that
            // format. In both the unit number u stands where a layer number would.
            if (oc.CHEDFM.is_blank())
                ULASAV(io, plane, HEAD_LABEL, sim.STEPNUM, sim.PERNUM, sim.TPER, sim.TSIM, NUMCOL, NUMROW, u,
                       huf.IOHUFHEADS);
            else
                ULASV2(io, plane, HEAD_LABEL, sim.STEPNUM, sim.PERNUM, sim.TPER, sim.TSIM, NUMCOL, NUMROW, u,
                       huf.IOHUFHEADS, oc.CHEDFM, 1, sim.IBOUND());
        }
    }
    // The flows are written only at steps whose output control asks for
    // cell-by-cell flows, and computed only then.
    if (huf.IOHUFFLWS > 0 && (sim.ICBCFL == 1 || sim.ICBCFL == 2)) {
        // Constant-head flows are saved only for ICBCFL 1 and come ahead of the face flows in the
        // file; with ICBCFL 2 only the face flows are written, as compact records.
        if (sim.ICBCFL == 1)
            SGWF1HUF2CHFLOT(io, UNITHEAD, sim.HNEW(), sim.IBOUND(), NHGU, NUMCOL, NUMROW, NUMLAY, UNITGEOM,
                            sim.BOTELEV(), sim.NBOTELEV, sim.CV(), sim.DELR(), sim.DELC(), sim.MULTARR(), sim.NMULTARR,
                            sim.ZONEARR(), sim.NZONEARR, IULIST, GRNDSURF, huf.IOHUFFLWS, sim.ICBCFL, sim.STEPNUM,
                            sim.PERNUM, sim.bas.CHTOCHFLG, T);
        SGWF1HUF2FLOT(io, UNITHEAD, sim.HNEW(), sim.IBOUND(), NHGU, NUMCOL, NUMROW, NUMLAY, UNITGEOM, sim.BOTELEV(),
                      sim.NBOTELEV, sim.CV(), sim.DELR(), sim.DELC(), sim.MULTARR(), sim.NMULTARR, sim.ZONEARR(),
                      sim.NZONEARR, IULIST, GRNDSURF, huf.IOHUFFLWS, sim.ICBCFL, sim.STEPNUM, sim.PERNUM, sim.DELT,
                      sim.TPER, sim.TSIM, sim.bas.CHTOCHFLG, T);
    }
}

}  // namespace vld
