// Layer-property flow: the time-step and formulate phases, with the layer
// pass that rewets and dries the cells of convertible layers.
//
// Heads are double precision; where a head is compared with a cell elevation
// (wetting test, storage switch at the top, vertical-flow correction) it is
// first converted to single precision. Saturated thicknesses are formed in
// double precision and stored in single precision.
#include <cmath>

#include "flow/flow_formulate.hpp"
#include "flow/flow_wetting.hpp"
#include "flow/gwf1lpf1.hpp"
#include "flow/gwf1lpf1_cells.hpp"
#include "context/simulation.hpp"
#include "platform/stop.hpp"

namespace vld {

using lpf_cells::Grid;

// Queues one cell conversion and prints the queue when it is full. CONVCODE 1 stores DRY, a larger
// code stores WET, and 0 stores nothing and just flushes what is left. CONVCOUNT must start at 0
// for a layer; as it goes back to 0 on reaching 5, entry 5 is the last one used.
void SGWF1LPF1WDMSG(Units& io, int CONVCODE, int& CONVCOUNT, ConvInts& CONVROWS, ConvInts& CONVCOLS,
                    ConvLabels& CONVLABELS, int& CONVHDRFLG, int IULIST, int ITERNUM, int J, int I, int K, int STEPNUM,
                    int PERNUM, int NUMCOL, int NUMROW) {
    if (CONVCODE > 0) {
        ++CONVCOUNT;
        CONVROWS[CONVCOUNT] = I;
        CONVCOLS[CONVCOUNT] = J;
        CONVLABELS[CONVCOUNT] = CONVCODE == 1 ? "DRY" : "WET";
    }
    // With seven conversions in a layer, the fifth call prints five and empties the queue, and the
    // closing call with code 0 prints the other two. A closing call on an empty queue returns here
    // and prints nothing.
    if (!(CONVCOUNT == 5 || (CONVCODE == 0 && CONVCOUNT > 0))) return;
    // Row or column numbers of 1000 and more do not fit I3, so a grid that reaches 1000 either way
    // takes the five-digit format.
    write_conversions(
        io, IULIST,
        "(1X/1X,'CELL CONVERSIONS FOR ITER.=',I3,'  LAYER=',I3,'  STEP=',I3,'  PERIOD=',I4,"
        "'   (ROW,COL)')",
        NUMROW < 1000 && NUMCOL < 1000 ? "(1X,3X,5(A,'(',I3,',',I3,')   '))" : "(1X,4(3X,A,'(',I5,',',I5,')'))",
        CONVHDRFLG, ITERNUM, K, STEPNUM, PERNUM, CONVCOUNT, CONVLABELS.data(), CONVROWS.data(), CONVCOLS.data());
    CONVCOUNT = 0;
}

// Rewets dry cells of layer K in place. A cell with IBOUND 0 and a nonzero WETDRY goes to
// find_rewetting_neighbour; on success its conversion is queued, its head is set and IBOUND
// becomes REWETTED. That mark is provisional: SGWF1LPF1HCOND turns it into 1 later. Conversions
// may still be queued on return, and the caller has to flush them.
void SGWF1LPF1WET(Units& io, double* HNEW, std::int32_t* IBOUND, const float* BOTELEV, int /*NBOTELEV*/, int K,
                  int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST,
                  const float* WETDRY, float WETFACTOR, int IHDWET, int& CONVHDRFLG, int& CONVCOUNT, ConvInts& CONVROWS,
                  ConvInts& CONVCOLS, ConvLabels& CONVLABELS, const LpfTables& T) {
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    // LAYWET is both a switch and a plane number: WETDRY is indexed by LAYWET[K], not by K, so
    // this routine must not be called for a layer whose LAYWET is 0.
    const int plane = T.LAYWET[K];
    const int bot_slice = T.BOTIDX[K];
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t c = g.at(J, I, K);
            if (IBOUND[c] != 0) continue;
            const float wetdry = WETDRY[g.at(J, I, plane)];
            if (wetdry == 0.0f) continue;
            const float bot = BOTELEV[g.slice(J, I, bot_slice)];
            float head = 0.0f;
            if (!find_rewetting_neighbour(HNEW, IBOUND, J, I, K, NUMCOL, NUMROW, NUMLAY, wetdry, bot, head,
                                          UnorderedTurnOn::Reaches))
                continue;

            SGWF1LPF1WDMSG(io, 2, CONVCOUNT, CONVROWS, CONVCOLS, CONVLABELS, CONVHDRFLG, IULIST, ITERNUM, J, I, K,
                           STEPNUM, PERNUM, NUMCOL, NUMROW);
            HNEW[c] = rewetted_head(bot, WETFACTOR, IHDWET, head, wetdry);
            IBOUND[c] = REWETTED;
        }
    }
}

// Brings one convertible layer up to date for the current heads. The order matters: rewetting
// comes first so that revived cells get a thickness in the same pass, then drying settles IBOUND,
// and the averaging routine runs last. Until then CC is borrowed to hold the saturated thickness
// of each cell.
void SGWF1LPF1HCOND(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, const float* HK,
                    const float* HANI, const float* DELR, const float* DELC, const float* BOTELEV, int NBOTELEV, int K,
                    int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST,
                    const float* WETDRY, float WETFACTOR, int WETINTERVAL, int IHDWET, float HEADDRY,
                    const LpfTables& T, const std::int32_t* SOILTYP) {
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    int CONVCOUNT = 0;
    int CONVHDRFLG = 0;
    ConvInts CONVROWS, CONVCOLS;
    ConvLabels CONVLABELS;

    // With WETINTERVAL 3, rewetting is tried in iterations 3, 6, 9 and so on. Testing WETINTERVAL
    // > 0 first also keeps the remainder from dividing by zero.
    if (T.LAYWET[K] != 0 && WETINTERVAL > 0 && ITERNUM % WETINTERVAL == 0) {
        SGWF1LPF1WET(io, HNEW, IBOUND, BOTELEV, NBOTELEV, K, ITERNUM, STEPNUM, PERNUM, NUMCOL, NUMROW, NUMLAY, IULIST,
                     WETDRY, WETFACTOR, IHDWET, CONVHDRFLG, CONVCOUNT, CONVROWS, CONVCOLS, CONVLABELS, T);
    }

    // The slice just above a layer's bottom is its top, even below a confining bed: with a bed
    // under layer 1, BOTIDX[2] is 3, and slice 2 is the bottom of that bed.
    const int top_slice = T.BOTIDX[K] - 1, bot_slice = T.BOTIDX[K];
    const bool convertible = T.LAYTYP[K] != 0;
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t c = g.at(J, I, K);
            if (IBOUND[c] == 0) {
                CC[c] = 0.0f;
                continue;
            }
            const float top = BOTELEV[g.slice(J, I, top_slice)];
            const float bottom = BOTELEV[g.slice(J, I, bot_slice)];
            const double B = bottom;
            double TT = top;
            if (TT < B) {
                io.write(IULIST, "(1X/1X,'Negative cell thickness at (layer,row,col)',I4,',',I5,',',I5)", K, I, J);
                io.write(IULIST, "(1X,'Top elevation, bottom elevation:',1P,2G13.5)", top, bottom);
                USTOP(" ");
            }
            // A soil cell keeps the full thickness of its cell whatever its
            // head: it never dries.
            const bool follows_head = convertible && (SOILTYP == nullptr || SOILTYP[c] == 0);
            const float THCK = lpf_saturated_thickness(follows_head, HNEW[c], top, bottom);
            // TT is lowered to the head just for the constant-head message below; THCK has already
            // been computed.
            if (follows_head && HNEW[c] < TT) TT = HNEW[c];
            CC[c] = THCK;
            if (THCK > 0.0f) continue;

            SGWF1LPF1WDMSG(io, 1, CONVCOUNT, CONVROWS, CONVCOLS, CONVLABELS, CONVHDRFLG, IULIST, ITERNUM, J, I, K,
                           STEPNUM, PERNUM, NUMCOL, NUMROW);
            // A dried cell carries HEADDRY as its head, has zero thickness and leaves the active
            // grid.
            HNEW[c] = HEADDRY;
            CC[c] = 0.0f;
            // The sign of IBOUND has to be tested before it is cleared below, since a
            // constant-head cell that dries ends the run instead of becoming inactive.
            if (IBOUND[c] < 0) {
                io.write(IULIST, "(1X/1X,'CONSTANT-HEAD CELL WENT DRY',' -- SIMULATION ABORTED')");
                io.print(IULIST, TT, B, THCK);
                io.write(IULIST,
                         "(1X,'LAYER=',I3,' ROW=',I5,' COLUMN=',I5,' ITERATION=',I3,' TIME STEP=',I3,"
                         "' STRESS PERIOD=',I4)",
                         K, I, J, ITERNUM, STEPNUM, PERNUM);
                USTOP(" ");
            }
            IBOUND[c] = 0;
        }
    }

    // CONVCOUNT and the queue are local to this call, so conversions not flushed here would be
    // lost.
    SGWF1LPF1WDMSG(io, 0, CONVCOUNT, CONVROWS, CONVCOLS, CONVLABELS, CONVHDRFLG, IULIST, ITERNUM, 0, 0, K, STEPNUM,
                   PERNUM, NUMCOL, NUMROW);

    if (T.LAYWET[K] != 0) {
        // The thickness pass is over, so the marks can become ordinary active cells before the
        // averaging routines read IBOUND.
        const std::int64_t first = g.at(1, 1, K);
        for (std::int64_t c = first; c < first + g.NRC; ++c)
            if (IBOUND[c] == REWETTED) IBOUND[c] = 1;
    }

    // These routines receive the thicknesses through CC and the settled IBOUND; a LAYAVG other
    // than 0 or 1 takes the default branch.
    switch (T.LAYAVG[K]) {
        case 0: SGWF1LPF1HHARM(CR, CC, HK, HANI, IBOUND, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY, T); break;
        case 1: SGWF1LPF1HLOG(IBOUND, CR, CC, HK, HANI, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY, T); break;
        default: SGWF1LPF1HUNCNF(IBOUND, CR, CC, HK, HANI, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY, T); break;
    }
}

void GWF1LPF1AD(Simulation& sim) {
    // Before a transient step, dry cells that may rewet get their bottom elevation as previous
    // head, so that a cell revived during the step gains storage from empty and not from the head
    // it held while dry. Steady periods skip this because GWF1LPF1FM adds no storage terms there.
    if (sim.SSFLAG[sim.PERNUM] != 0) return;
    const Gwf1Lpf1& lpf = sim.lpf;
    const Grid g(sim.NUMCOL, sim.NUMROW, sim.NUMLAY);
    const std::int32_t* IBOUND = sim.IBOUND();
    const float* BOTELEV = sim.BOTELEV();
    const float* WETDRY = sim.X.ptr(lpf.WETDRY);
    float* HPREV = sim.HPREV();
    for (int K = 1; K <= sim.NUMLAY; ++K) {
        const int plane = lpf.LAYWET[K];
        if (plane == 0) continue;
        const int bot_slice = sim.BOTIDX[K];
        for (int I = 1; I <= sim.NUMROW; ++I) {
            for (int J = 1; J <= sim.NUMCOL; ++J) {
                const std::int64_t c = g.at(J, I, K);
                if (IBOUND[c] == 0 && WETDRY[g.at(J, I, plane)] != 0.0f) HPREV[c] = BOTELEV[g.slice(J, I, bot_slice)];
            }
        }
    }
}

void GWF1LPF1FM(Simulation& sim, const std::int32_t* SOILTYP) {
    // Step 1 has to finish for the whole grid before step 2: the vertical conductance of a pair
    // uses heads and IBOUND of layer K + 1 as well, and these may change when that layer is
    // rewetted or dried. SOILTYP may be null, in which case no cell is treated as soil.
    Gwf1Lpf1& lpf = sim.lpf;
    const LpfTables T = lpf_tables(sim);
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    double* HNEW = sim.HNEW();
    std::int32_t* IBOUND = sim.IBOUND();
    float* CR = sim.CR();
    float* CC = sim.CC();
    float* CV = sim.CV();
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const float* HPREV = sim.HPREV();
    const float* BOTELEV = sim.BOTELEV();
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const float* HK = sim.X.ptr(lpf.HK);
    const float* HANI = sim.X.ptr(lpf.HANI);
    const float* VKA = sim.X.ptr(lpf.VKA);
    const float* VKCB = sim.X.ptr(lpf.VKCB);
    const float* WETDRY = sim.X.ptr(lpf.WETDRY);

    // 1. Convertible layers: wetting, thickness, drying, conductances.
    for (int K = 1; K <= NUMLAY; ++K) {
        // Layers with LAYTYP 0 do not follow the head, so their CR and CC are left as they stand.
        if (lpf.LAYTYP[K] == 0) continue;
        SGWF1LPF1HCOND(sim.io, HNEW, IBOUND, CR, CC, HK, HANI, DELR, DELC, BOTELEV, sim.NBOTELEV, K, sim.ITERNUM,
                       sim.STEPNUM, sim.PERNUM, NUMCOL, NUMROW, NUMLAY, sim.IULIST, WETDRY, lpf.WETFACTOR,
                       lpf.WETINTERVAL, lpf.IHDWET, lpf.HEADDRY, T, SOILTYP);
    }
    // 2. Vertical conductances of every pair with a convertible member.
    for (int K = 1; K <= NUMLAY - 1; ++K) {
        if (lpf.LAYTYP[K] == 0 && lpf.LAYTYP[K + 1] == 0) continue;
        SGWF1LPF1VCOND(sim.io, CV, HK, VKA, VKCB, IBOUND, BOTELEV, sim.NBOTELEV, K, NUMCOL, NUMROW, NUMLAY, HNEW, DELR,
                       DELC, sim.IULIST, T, SOILTYP);
    }

    // 3. Storage in transient periods, with the switch between primary and
    // secondary capacity at the top of convertible cells.
    if (sim.SSFLAG[sim.PERNUM] == 0)
        storage_terms(HEADCOEF, RIGHTSIDE, HPREV, sim.X.ptr(lpf.STOPRIM), sim.X.ptr(lpf.STOSEC), HNEW, IBOUND, BOTELEV,
                      sim.DELT, NUMCOL, NUMROW, NUMLAY, lpf_layers(T, SOILTYP));

    // 4. Vertical-flow correction: flow into or out of a convertible cell
    // whose head is below its top does not depend on that head.
    vertical_flow_correction(RIGHTSIDE, HNEW, IBOUND, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY, lpf_layers(T, SOILTYP));
}

}  // namespace vld
