// Hydrogeologic-unit flow: node elimination, the vertical conductances from
// the resistances, and the row and column conductances from the
// transmissivities of the units in each cell; with the drying and rewetting
// of cells and the conversion messages.
#include <string>

#include "context/simulation.hpp"
#include "flow/flow_conductance.hpp"
#include "flow/flow_wetting.hpp"
#include "flow/gwf1bcf6.hpp"
#include "platform/stop.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_cells.hpp"

namespace vld {

using huf_cells::Column;

// Runs two passes over the grid, and the order matters. The first takes out cells without
// thickness. The second then tests the horizontal conductivity of the cells that are left, so a
// cell already removed is not reported twice. IBOUND, HNEW and, in wettable layers, WETDRY are
// changed in place.
void SGWF1HUF2N(Units& io, double* HNEW, std::int32_t* IBOUND, const float* HK, const float* VKA, int NUMCOL,
                int NUMROW, int NUMLAY, int IULIST, float* WETDRY, const float* BOTELEV, int /*NBOTELEV*/,
                const HufTables& T) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    // WETDRY is stored only for wettable layers, at the place LAYWT gives, so LAYWT[K] must be
    // nonzero before it is used as an index. A zero there makes SGWF1HUF2WET pass over the cell,
    // which keeps an eliminated cell from being rewetted later.
    auto eliminate = [&](std::int64_t n, std::int64_t c, int K, bool clear_wetting) {
        IBOUND[n] = 0;
        HNEW[n] = static_cast<double>(ELIMINATED_HEAD);
        if (clear_wetting && T.LAYWT[K] != 0) WETDRY[(T.LAYWT[K] - 1) * NRC + c] = 0.0f;
    };

    // 1. Active cells without thickness.
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
                const std::int64_t n = col.n(K);
                // This pass leaves constant-head cells (negative IBOUND) alone. The test uses the
                // full layer thickness, not the saturated one, so a low head does not eliminate a
                // cell here. A top below the bottom counts as no thickness.
                if (IBOUND[n] <= 0 || col.top(K) - col.bot(K) > 0.0f) continue;
                eliminate(n, col.c, K, true);
                io.write(IULIST,
                         "(1X,'Converting cell to no flow due to 0 thickness (Layer,row,col)',I4,',',I4,',',I4)", K, I,
                         J);
            }

    // 2. Cells without horizontal conductivity; outside wettable layers a
    // cell that conducts vertically to the layer below stays.
    bool explain = false;
    for (int K = 1; K <= NUMLAY; ++K) {
        const bool wettable = T.LAYWT[K] != 0;
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t c = std::int64_t{I - 1} * NUMCOL + (J - 1);
                const std::int64_t n = (K - 1) * NRC + c;
                // Unlike the first pass, this one also takes constant-head cells, since only
                // IBOUND 0 is skipped.
                if (IBOUND[n] == 0 || HK[n] != 0.0f) continue;
                if (!wettable) {
                    // A grid of one layer has no vertical neighbour, so there a zero HK alone is
                    // enough to eliminate the cell, whatever VKA holds.
                    if (NUMLAY > 1 && VKA[n] != 0.0f) continue;
                    explain = true;
                }
                eliminate(n, c, K, wettable);
                io.write(IULIST,
                         "(1X,'NODE (LAYER,ROW,COL)',3I4,' ELIMINATED BECAUSE ALL HYDRAULIC CONDUCTIVITIES TO NODE "
                         "ARE 0')",
                         K, I, J);
            }
    }
    // The explanation is written once after all layers, and only if a cell outside the wettable
    // layers was eliminated.
    if (explain)
        io.write(
            IULIST,
            "(/,1X,'Nodes are often elminated for the following reasons:',/,/,"
            "'1) Hydrogeologic units are not continuous throughout the ','model domain and gaps are present, or',/,"
            "'2) The parameters do not define the hydraulic properties ','for the entire active model domain.',/,/,"
            "'Check the HGU and parameter definition to make sure there ','are not problems.',/,/)");
}

// Here VKA is a vertical resistance, so the conductance is the cell area divided by it: a cell of
// 100 by 50 with a VKA of 20 gets 5000 / 20 = 250. CV describes the link from layer K to K+1, so
// the loop ends at NUMLAY - 1 and the entries of the bottom layer are not touched.
void SGWF1HUF2VCND(const std::int32_t* IBOUND, float* CV, const float* VKA, const float* DELR, const float* DELC,
                   int NUMCOL, int NUMROW, int NUMLAY) {
    for (int K = 1; K <= NUMLAY - 1; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n = (std::int64_t{K - 1} * NUMROW + (I - 1)) * NUMCOL + (J - 1);
                // The test on VKA keeps a zero resistance from being a divisor; such a cell gets
                // no vertical link. Only the upper cell's IBOUND is looked at, not that of the
                // cell below.
                CV[n] = IBOUND[n] != 0 && VKA[n] > 0.0f ? DELR[J - 1] * DELC[I - 1] / VKA[n] : 0.0f;
            }
}

// HK and HKCOL arrive as transmissivities and are turned into conductivities in place, because
// SGWF1HUF2HHARM multiplies them by the saturated thickness again. A transmissivity of 120 over 40
// of saturated thickness becomes 3. The sums must be filled anew before another call, or they
// would be divided twice.
void SGWF1HUF2HCND(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, float* HK, const float* DELR,
                   const float* DELC, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, const float* BOTELEV,
                   int NBOTELEV, float* HKCOL, float HEADDRY, int ITERNUM, int STEPNUM, int PERNUM,
                   const HufTables& T) {
    for (int K = 1; K <= NUMLAY; ++K) {
        // Transmissivity sums over the saturated thickness.
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
                const std::int64_t n = col.n(K);
                if (IBOUND[n] == 0) continue;
                const float thick = col.saturated_top(K) - col.bot(K);
                // Skipping a zero thickness avoids the division; the dry check in SGWF1HUF2HCOND
                // then makes that cell dry, so its undivided sum is not used.
                if (thick == 0.0f) continue;
                HK[n] = HK[n] / thick;
                HKCOL[n] = HKCOL[n] / thick;
            }
        // This runs once the whole layer has been divided, since the face conductances also read
        // the neighbours to the right and in the next row.
        SGWF1HUF2HCOND(io, HNEW, IBOUND, CR, CC, HK, DELR, DELC, BOTELEV, NBOTELEV, K, ITERNUM, STEPNUM, PERNUM, NUMCOL,
                       NUMROW, NUMLAY, IULIST, HEADDRY, HKCOL, T);
    }
}

void SGWF1HUF2HHARM(float* CR, float* CC, const float* HK, const std::int32_t* IBOUND, const float* DELR,
                    const float* DELC, int K, int NUMCOL, int NUMROW, int /*NUMLAY*/, const float* HKCOL) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t n = (K - 1) * NRC + std::int64_t{I - 1} * NUMCOL + (J - 1);
            // Clearing CC here also drops the thickness, which does no harm: the cells to the left
            // and in the row before have already read it.
            if (IBOUND[n] == 0 || HK[n] == 0.0f) {
                CR[n] = 0.0f;
                CC[n] = 0.0f;
                continue;
            }
            // CC of this cell and of the neighbours not yet visited holds
            // their saturated thickness.
            const float TR = HK[n] * CC[n];
            // Both transmissivities are taken before CC[n] is overwritten below; HK serves flow
            // along the row and HKCOL flow along the column.
            const float TC = HKCOL[n] * CC[n];
            // The edge test comes first because n + 1 in the last column is the first cell of the
            // next row, not a neighbour.
            if (J == NUMCOL || IBOUND[n + 1] == 0)
                CR[n] = 0.0f;
            else
                CR[n] = harmonic_face_conductance(TR, HK[n + 1] * CC[n + 1], DELR[J - 1], DELR[J], DELC[I - 1]);
            // In the last row n + NUMCOL would fall in the next layer, or past the end of the
            // arrays in the bottom layer, so the edge test must again come first.
            if (I == NUMROW || IBOUND[n + NUMCOL] == 0)
                CC[n] = 0.0f;
            else
                CC[n] = harmonic_face_conductance(TC, HKCOL[n + NUMCOL] * CC[n + NUMCOL], DELC[I - 1], DELC[I],
                                                  DELR[J - 1]);
        }
    }
}

// --- wetting and drying -------------------------------------------------------------------

void SGWF1HUF2WDMSG(Units& io, int ICODE, ConversionList& conversions, int IULIST, int ITERNUM, int J, int I, int K,
                    int STEPNUM, int PERNUM) {
    if (ICODE > 0)
        conversions.add(io, ICODE == 1 ? "DRY" : "WET", I, J, ITERNUM, K, STEPNUM, PERNUM, IULIST);
    else
        conversions.flush(io, ITERNUM, K, STEPNUM, PERNUM, IULIST);
}

namespace {

// The dry check of layer K: the saturated thickness of every cell into CC,
// cells without any made dry, the conversions written, and the mark of the
// cells rewetted in this check taken off.
void dry_check(Units& io, double* HNEW, std::int32_t* IBOUND, float* CC, const float* BOTELEV, int K, int ITERNUM,
               int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int IULIST, float HEADDRY, ConversionList& conversions,
               const HufTables& T) {
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
            const std::int64_t n = col.n(K);
            // Inactive cells get a thickness of zero, so CC is set for the whole layer and holds
            // nothing from an earlier conductance pass.
            if (IBOUND[n] == 0) {
                CC[n] = 0.0f;
                continue;
            }
            const double bottom = col.bot(K);
            // The top is kept in double so that the head is rounded only after the bottom is
            // subtracted. With a top of 50, a bottom of 10 and a head of 30, a convertible layer
            // gives 20 and any other gives 40.
            double top = col.top(K);
            if (col.convertible(K) && HNEW[n] < top) top = HNEW[n];
            const float thick = static_cast<float>(top - bottom);
            CC[n] = thick;
            if (thick > 0.0f) continue;
            SGWF1HUF2WDMSG(io, 1, conversions, IULIST, ITERNUM, J, I, K, STEPNUM, PERNUM);
            HNEW[n] = HEADDRY;
            CC[n] = 0.0f;
            // A constant-head cell may not go dry, so the run ends here. The printed top still
            // holds the head that caused it, although HNEW has already been replaced by HEADDRY.
            if (IBOUND[n] < 0) {
                io.write(IULIST, "(1X,/,1X,'CONSTANT-HEAD CELL WENT DRY',' -- SIMULATION ABORTED')");
                io.print(IULIST, top, bottom, thick);
                io.write(IULIST,
                         "(1X,'LAYER=',I2,'   ROW=',I3,'   COLUMN=',I3,'   ITERATION=',I3,'   TIME STEP=',I3,"
                         "'   STRESS PERIOD=',I3)",
                         K, I, J, ITERNUM, STEPNUM, PERNUM);
                USTOP(" ");
            }
            IBOUND[n] = 0;
        }
    // The flush follows the whole layer, so messages left in the list are not lost when the
    // caller's list goes out of scope.
    SGWF1HUF2WDMSG(io, 0, conversions, IULIST, ITERNUM, 0, 0, K, STEPNUM, PERNUM);
    if (T.LAYWT[K] != 0) {
        const std::int64_t first = std::int64_t{K - 1} * NUMCOL * NUMROW;
        for (std::int64_t n = first; n < first + std::int64_t{NUMCOL} * NUMROW; ++n)
            if (IBOUND[n] == REWETTED) IBOUND[n] = 1;
    }
}

}  // namespace

void SGWF1HUF2WET(Units& io, double* HNEW, std::int32_t* IBOUND, const float* BOTELEV, int /*NBOTELEV*/, int K,
                  int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST,
                  const float* WETDRY, float WETFACTOR, int IHDWET, ConversionList& conversions, const HufTables& T) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    // LAYWT[K] must be nonzero on entry; with 0 this pointer would lie one layer before the array.
    // SGWF1HUF2WETCHK tests that before it calls.
    const float* wetdry = WETDRY + (T.LAYWT[K] - 1) * NRC;
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
            const std::int64_t n = col.n(K);
            if (IBOUND[n] != 0) continue;
            const float wd = wetdry[col.c];
            if (wd == 0.0f) continue;
            const float bot = col.bot(K);
            float head = 0.0f;
            // The neighbour search hands back the head of the rewetting in head, which is used
            // only when it succeeds.
            if (!find_rewetting_neighbour(HNEW, IBOUND, J, I, K, NUMCOL, NUMROW, NUMLAY, wd, bot, head,
                                          UnorderedTurnOn::DoesNotReach))
                continue;
            SGWF1HUF2WDMSG(io, 2, conversions, IULIST, ITERNUM, J, I, K, STEPNUM, PERNUM);
            HNEW[n] = rewetted_head(bot, WETFACTOR, IHDWET, head, wd);
            // The mark tells cells wetted in this sweep from those active before it; the dry check
            // that follows sets it back to 1.
            IBOUND[n] = REWETTED;
        }
}

void SGWF1HUF2WETCHK(Units& io, double* HNEW, std::int32_t* IBOUND, float* CC, const float* BOTELEV, int NBOTELEV,
                     int K, int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST,
                     const float* WETDRY, float WETFACTOR, int WETITER, int IHDWET, float HEADDRY, const HufTables& T) {
    ConversionList conversions;
    conversions.start();
    // WETITER is tested before the remainder is taken, which keeps a zero from being a divisor.
    // With WETITER 3, wetting is tried in iterations 3, 6 and 9.
    if (T.LAYWT[K] != 0 && WETITER > 0 && ITERNUM % WETITER == 0)
        SGWF1HUF2WET(io, HNEW, IBOUND, BOTELEV, NBOTELEV, K, ITERNUM, STEPNUM, PERNUM, NUMCOL, NUMROW, NUMLAY, IULIST,
                     WETDRY, WETFACTOR, IHDWET, conversions, T);
    // The dry check comes after wetting so that rewetted cells get their thickness from the new
    // head, and it writes the wet and dry messages from the one shared list.
    dry_check(io, HNEW, IBOUND, CC, BOTELEV, K, ITERNUM, STEPNUM, PERNUM, NUMCOL, NUMROW, IULIST, HEADDRY, conversions,
              T);
}

void SGWF1HUF2HCOND(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, const float* HK,
                    const float* DELR, const float* DELC, const float* BOTELEV, int /*NBOTELEV*/, int K, int ITERNUM,
                    int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, float HEADDRY,
                    const float* HKCOL, const HufTables& T) {
    ConversionList conversions;
    conversions.start();
    dry_check(io, HNEW, IBOUND, CC, BOTELEV, K, ITERNUM, STEPNUM, PERNUM, NUMCOL, NUMROW, IULIST, HEADDRY, conversions,
              T);
    // This needs the thickness that the dry check has just left in CC, and replaces it.
    SGWF1HUF2HHARM(CR, CC, HK, IBOUND, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY, HKCOL);
}

void GWF1HUF2AD(const std::int32_t* IBOUND, float* HPREV, const float* BOTELEV, const float* WETDRY, int SSFLAG,
                int NUMCOL, int NUMROW, int NUMLAY, int /*NBOTELEV*/, const HufTables& T) {
    if (SSFLAG != 0) return;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    for (int K = 1; K <= NUMLAY; ++K) {
        if (T.LAYWT[K] == 0) continue;
        const float* wetdry = WETDRY + (T.LAYWT[K] - 1) * NRC;
        const float* bottom = BOTELEV + std::int64_t{T.BOTIDX[K]} * NRC;
        for (std::int64_t c = 0; c < NRC; ++c) {
            const std::int64_t n = (K - 1) * NRC + c;
            // The old head of a dry wettable cell is put at its bottom, so that storage after a
            // rewetting in this step is counted from an empty cell. This applies only to transient
            // periods.
            if (IBOUND[n] == 0 && wetdry[c] != 0.0f) HPREV[n] = bottom[c];
        }
    }
}

void GWF1HUF2AD(Simulation& sim) {
    GWF1HUF2AD(sim.IBOUND(), sim.HPREV(), sim.BOTELEV(), sim.X.ptr(sim.huf.WETDRY), sim.SSFLAG[sim.PERNUM], sim.NUMCOL,
               sim.NUMROW, sim.NUMLAY, sim.NBOTELEV, huf_tables(sim));
}

}  // namespace vld
