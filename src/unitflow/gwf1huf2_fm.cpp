// Hydrogeologic-unit flow: the formulate phase and the specific-yield storage
// of the units that the head crosses in a convertible cell.
#include "context/simulation.hpp"
#include "flow/flow_formulate.hpp"
#include "platform/stop.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

void SGWF1HUF2SC2(Units& io, int MODE, int J, int I, int K, float TOP, float BOT, double HN, float HO, float TLED,
                  float& CHCOF, float& CRHS, const float* UNITGEOM, int NUMCOL, int NUMROW, int NHGU,
                  const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, float AREA,
                  int out_unit, const UnitParameters& P) {
    const ParameterTables& par = P.par;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    const std::int64_t c = std::int64_t{I - 1} * NUMCOL + (J - 1);
    bool covered = false;
    for (const std::int16_t ip : P.index.of(UnitParType::SY)) {
        const float SYP = par.PARVALUE[ip] * AREA * TLED;
        for (int ic = par.PARSPAN[ip][1]; ic <= par.PARSPAN[ip][2]; ++ic) {
            const Array1<int, 14>& cl = par.CLUSTAB[ic];
            const int u = cl[1];
            if (u < 1 || u > NHGU) continue;
            float TU = unit_top(UNITGEOM, NRC, u, c);
            float BU = TU - unit_thickness(UNITGEOM, NRC, u, c);
            if ((TU > TOP && BU >= TOP) || (TU <= BOT && BU < BOT)) continue;  // above or below the layer
            if (TU > TOP) TU = TOP;
            if (BU < BOT) BU = BOT;
            float F = 0.0f;
            UHUF2RMLT(F, J, I, cl[3], cl[2], ic, ZONEARR, NZONEARR, MULTARR, NMULTARR, NUMROW, NUMCOL, par);
            if (!(F > 0.0f)) continue;
            covered = true;
            if (MODE == 2) {
                if (BU < HO && HO <= TU) {
                    CRHS = F * par.PARVALUE[ip] * AREA;
                    return;
                }
                continue;
            }
            if (MODE != 0 && MODE != 1) continue;
            // Each unit stores S times the part of the head change that lies
            // within it: from the old head to the new, each held to the
            // unit's range (a head above the layer top counts as the top,
            // whose part is primary storage).
            const float S = F * SYP;
            const float ho = HO < BU ? BU : HO > TU ? TU : HO;
            if (MODE == 0) {
                if (BU < HN && HN < TU) {
                    // The new head inside the unit: the term is implicit in it.
                    CHCOF += S;
                    CRHS += S * ho;
                } else {
                    const float hn = HN <= BU ? BU : TU;
                    CRHS += S * (ho - hn);
                }
            } else {
                const double hn = HN < BU ? BU : HN > TU ? TU : HN;
                CRHS = static_cast<float>(CRHS + static_cast<double>(S) * (static_cast<double>(ho) - hn));
            }
        }
    }
    if (!covered) {
        io.write(out_unit, "('Sy not defined for cell at (layer,row,column):',3(I4,','))", K, I, J);
        USTOP(" ");
    }
}

void GWF1HUF2FM(Simulation& sim) {
    Gwf1Huf2& huf = sim.huf;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    bool convertible = false;
    for (int K = 1; K <= NUMLAY; ++K) convertible = convertible || huf.LTHUF[K] != 0;
    // 1. The property pass for the current heads.
    if (convertible) GWF1HUF2SP(sim, sim.ITERNUM, sim.STEPNUM, sim.PERNUM);
    // 2. Rotated anisotropy: CR and CC from the tensors, and the nine-point
    // flow over the five-point one on the right-hand side.
    if (sim.TYPEUNIT[slot::LVDA] > 0)
        GWF1HUF2VDFM(sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.X.ptr(huf.VDTENSOR), sim.RIGHTSIDE(), NUMCOL,
                     NUMROW, NUMLAY, sim.X.ptr(huf.VDSTENCIL));
    const HufTables T = huf_tables(sim);
    const FlowLayers layers = huf_layers(T);
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    const float* BOTELEV = sim.BOTELEV();

    // 3. Storage: primary storage from STOPRIM, where a convertible cell's
    // head lies above its top; below the top the specific yield of the
    // units the head crosses.
    if (sim.SSFLAG[sim.PERNUM] == 0) {
        const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
        const float* HPREV = sim.HPREV();
        const float* STOPRIM = sim.X.ptr(huf.STOPRIM);
        const float* UNITGEOM = sim.X.ptr(huf.UNITGEOM);
        const float* DELR = sim.DELR();
        const float* DELC = sim.DELC();
        storage_terms(sim.HEADCOEF(), sim.RIGHTSIDE(), HPREV, STOPRIM, IBOUND, sim.DELT, NUMCOL, NUMROW, NUMLAY, layers,
                      [&](std::int64_t n, std::int64_t n2d, int K, int, float TLED, float& coef, float& rightside) {
                          const int J = static_cast<int>(n2d % NUMCOL) + 1, I = static_cast<int>(n2d / NUMCOL) + 1;
                          const float top = BOTELEV[(T.BOTIDX[K] - 1) * NRC + n2d];
                          const float bot = BOTELEV[T.BOTIDX[K] * NRC + n2d];
                          const float HO = HPREV[n];
                          const double HN = HNEW[n];
                          const float SC = STOPRIM[n];
                          float CHCOF = 0.0f, CRHS = 0.0f;
                          bool units = true;
                          if (HO > top) {
                              if (HN > top) {
                                  CHCOF = TLED * SC;
                                  CRHS = HO * SC * TLED;
                                  units = false;
                              } else {
                                  CRHS = (HO - top) * SC * TLED;
                              }
                          } else if (HN > top) {
                              CHCOF = TLED * SC;
                              CRHS = top * SC * TLED;
                          }
                          if (units)
                              SGWF1HUF2SC2(sim.io, 0, J, I, K, top, bot, HN, HO, TLED, CHCOF, CRHS, UNITGEOM, NUMCOL,
                                           NUMROW, huf.NHGU, sim.ZONEARR(), sim.NZONEARR, sim.MULTARR(), sim.NMULTARR,
                                           DELR[J - 1] * DELC[I - 1], sim.IULIST, T.params);
                          coef -= CHCOF;
                          rightside -= CRHS;
                      });
    }

    // 4. Vertical-flow correction under convertible cells whose head is
    // below their top.
    vertical_flow_correction(sim.RIGHTSIDE(), HNEW, IBOUND, sim.CV(), BOTELEV, NUMCOL, NUMROW, NUMLAY, layers);
}

}  // namespace vld
