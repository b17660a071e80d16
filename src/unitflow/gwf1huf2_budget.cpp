// Hydrogeologic-unit flow budget: storage by unit, flow to and from
// constant-head cells, and the cell-by-cell flows across cell faces, through
// the routines it shares with block-centred and layer-property flow.
#include "context/simulation.hpp"
#include "flow/flow_budget.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

// The budget terms are formed by storage_budget, constant_head_budget and face_flows, and the code
// here supplies what is particular to this package. Storage gets a local Rule, which turns a
// cell's old and new heads into a rate. Constant-head and face flows get an optional hook that
// replaces the horizontal flows when rotated anisotropy is active. The overloads taking a
// Simulation gather heads, arrays and work-array locations and pass them to the overloads with
// explicit arguments, so nothing is kept here between calls.
void SGWF1HUF2S(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV, float DELT,
                int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int IUHUFCB, int ICBCFL,
                float* BUFF, int IULIST, float TPER, float TSIM, int /*NBOTELEV*/, const float* UNITGEOM, int NHGU,
                const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, const float* DELR,
                const float* DELC, const HufTables& T) {
    // The 64-bit plane size makes the plane offsets formed from it 64-bit products too, so large
    // grids do not overflow int.
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    // Primary storage above the cell top, the specific yield of the units
    // the head crossed below it.
    struct Rule {
        // Rule is filled by position in the storage_budget call, so member order must match that
        // list. The six trailing counts are all int, and swapping two would still compile.
        Units& io;
        const double* HNEW;
        const float* STOPRIM;
        const float* BOTELEV;
        const float* UNITGEOM;
        const std::int32_t* ZONEARR;
        const float* MULTARR;
        const float* DELR;
        const float* DELC;
        const HufTables& T;
        std::int64_t NRC;
        int NUMCOL, NUMROW, NHGU, NZONEARR, NMULTARR, IULIST;

        // Positive means water released by a falling head. STOPRIM already includes the cell area,
        // so with h0 10, h 9.5, S 200 and TLED 0.1 the rate is 10.
        float confined(float h0, float h, float S, float TLED) const { return (h0 - h) * S * TLED; }
        float convertible(std::int64_t n, std::int64_t n2d, int K, int, float h0, float h, float TLED) const {
            // BOTIDX gives the layer's bottom slice, and the slice before it is the layer's top.
            const float top = BOTELEV[(T.BOTIDX[K] - 1) * NRC + n2d];
            const double HN = HNEW[n];
            const float S = STOPRIM[n];
            // With both heads above the top no pore space drains or fills, so specific yield plays
            // no part. A head exactly at the top does not count as above.
            if (h0 > top && HN > top) return confined(h0, h, S, TLED);
            float rate = 0.0f;
            // Only the part of the head change above the top uses primary storage. With top 10, S
            // 200 and TLED 0.1, a fall from 12 to 8 gives 40 here and a rise from 8 to 12 gives
            // -40; the remaining 2 below the top is left to specific yield.
            if (h0 > top)
                rate = (h0 - top) * S * TLED;
            else if (HN > top)
                rate = (top - h) * S * TLED;
            // Recovers the 1-based column and row from the 0-based plane index: with 5 columns,
            // n2d 7 is column 3, row 2.
            const int J = static_cast<int>(n2d % NUMCOL) + 1, I = static_cast<int>(n2d / NUMCOL) + 1;
            float coefficient = 0.0f;
            // Mode 1 adds to rate, so the primary part must already be in it. The coefficient only
            // fills the argument that mode 0 uses.
            SGWF1HUF2SC2(io, 1, J, I, K, top, BOTELEV[T.BOTIDX[K] * NRC + n2d], HN, h0, TLED, coefficient, rate,
                         UNITGEOM, NUMCOL, NUMROW, NHGU, ZONEARR, NZONEARR, MULTARR, NMULTARR,
                         DELR[J - 1] * DELC[I - 1], IULIST, T.params);
            return rate;
        }
    };
    storage_budget(io, BUDNAM, BUDVAL, NBUDTERM, HNEW, IBOUND, HPREV, STOPRIM, DELT, SSFLAG, NUMCOL, NUMROW, NUMLAY,
                   STEPNUM, PERNUM, IUHUFCB, ICBCFL, BUFF, IULIST, TPER, TSIM, huf_layers(T),
                   Rule{io, HNEW, STOPRIM, BOTELEV, UNITGEOM, ZONEARR, MULTARR, DELR, DELC, T, NRC, NUMCOL, NUMROW,
                        NHGU, NZONEARR, NMULTARR, IULIST});
}

void SGWF1HUF2F(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV, const float* BOTELEV,
                float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int IUHUFCB, float* BUFF,
                int IULIST, int ICBCFL, float TPER, float TSIM, int /*NBOTELEV*/, int CHTOCHFLG, int ILVDA,
                const float* VDTENSOR, const HufTables& T) {
    const NinePointFlows nine_point{VDTENSOR, HNEW, IBOUND, NUMCOL, NUMROW, NUMLAY};
    // The hook is a named local because its address is passed on. It is handed over only with
    // ILVDA above 0, since otherwise VDTENSOR holds no tensors.
    const HorizontalFaceFlows hook = nine_point.hook();
    constant_head_budget(io, BUDNAM, BUDVAL, NBUDTERM, HNEW, IBOUND, CR, CC, CV, BOTELEV, DELT, NUMCOL, NUMROW, NUMLAY,
                         STEPNUM, PERNUM, IUHUFCB, BUFF, IULIST, ICBCFL, TPER, TSIM, CHTOCHFLG, huf_layers(T),
                         CONSTANT_HEAD_LISTING_BCF, ILVDA > 0 ? &hook : nullptr);
}

void SGWF1HUF2B(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                int IUHUFCB, float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int FACESEL,
                int FLOWRET, int CHTOCHFLG, int /*COL1*/, int /*COL2*/, int /*ROW1*/, int /*ROW2*/, int /*LAY1*/,
                int /*LAY2*/, int /*NBOTELEV*/, int ILVDA, const float* VDTENSOR, const HufTables& T) {
    const NinePointFlows nine_point{VDTENSOR, HNEW, IBOUND, NUMCOL, NUMROW, NUMLAY};
    const HorizontalFaceFlows hook = nine_point.hook();
    // A null hook leaves the right and front flows to CR and CC.
    face_flows(io, HNEW, IBOUND, CR, CC, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY, STEPNUM, PERNUM, IUHUFCB, BUFF, IULIST,
               ICBCFL, DELT, TPER, TSIM, FACESEL, FLOWRET, CHTOCHFLG, huf_layers(T), ILVDA > 0 ? &hook : nullptr);
}

// --- the calls of the driver -------------------------------------------------------------------

void SGWF1HUF2S(Simulation& sim) {
    const Gwf1Huf2& huf = sim.huf;
    // SSFLAG is looked up by stress period, and huf_tables rebuilds the parameter index for this
    // call.
    SGWF1HUF2S(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.HPREV(),
               sim.X.ptr(huf.STOPRIM), sim.BOTELEV(), sim.DELT, sim.SSFLAG[sim.PERNUM], sim.NUMCOL, sim.NUMROW,
               sim.NUMLAY, sim.STEPNUM, sim.PERNUM, huf.IUHUFCB, sim.ICBCFL, sim.BUFF(), sim.IULIST, sim.TPER, sim.TSIM,
               sim.NBOTELEV, sim.X.ptr(huf.UNITGEOM), huf.NHGU, sim.ZONEARR(), sim.NZONEARR, sim.MULTARR(),
               sim.NMULTARR, sim.DELR(), sim.DELC(), huf_tables(sim));
}

void SGWF1HUF2F(Simulation& sim) {
    // Without an LVDA file the VDTENSOR location stays 1, so that pointer is merely the start of
    // X; the unit number passed beside it keeps it from being used.
    SGWF1HUF2F(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(),
               sim.BOTELEV(), sim.DELT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM, sim.huf.IUHUFCB,
               sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.TPER, sim.TSIM, sim.NBOTELEV, sim.bas.CHTOCHFLG,
               sim.TYPEUNIT[slot::LVDA], sim.X.ptr(sim.huf.VDTENSOR), huf_tables(sim));
}

void SGWF1HUF2B(Simulation& sim, int FACESEL) {
    // The window passed is the whole grid, and the flow request flag is 0.
    SGWF1HUF2B(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.BOTELEV(), sim.NUMCOL, sim.NUMROW,
               sim.NUMLAY, sim.STEPNUM, sim.PERNUM, sim.huf.IUHUFCB, sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.DELT,
               sim.TPER, sim.TSIM, FACESEL, 0, sim.bas.CHTOCHFLG, 1, sim.NUMCOL, 1, sim.NUMROW, 1, sim.NUMLAY,
               sim.NBOTELEV, sim.TYPEUNIT[slot::LVDA], sim.X.ptr(sim.huf.VDTENSOR), huf_tables(sim));
}

}  // namespace vld
