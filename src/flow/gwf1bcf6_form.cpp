// Block-centred flow: the formulation of every outer iteration, with the
// wetting and drying of the layers whose transmissivity depends on head.
#include <cmath>

#include "flow/flow_formulate.hpp"
#include "flow/gwf1bcf6.hpp"
#include "context/simulation.hpp"
#include <sstream>
#include <string>

#include "platform/report_stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// Rebuilds the flow equations at each outer iteration from the latest heads. Before the
// iterations, GWF1BCF6AD prepares the start-of-step heads of dry wettable cells. GWF1BCF6FM then
// runs SGWF1BCF6H over the head-dependent layers from the top down, and only afterwards adds
// storage and the vertical-flow correction, because the passes change IBOUND, HNEW and CV, which
// those two steps read. Within a pass, every cell gets its wet or dry state and cell value before
// the conductance routine turns the values of the layer into face conductances in place.
inline std::int64_t plane_size(int NUMCOL, int NUMROW) { return static_cast<std::int64_t>(NUMCOL) * NUMROW; }

// A step length in a message, in as few digits as it needs.
std::string step_length_text(float DELT) {
    // Stream formatting keeps tiny values readable: a length of -1e-9 appears as -1e-09, where
    // std::to_string would give -0.000000.
    std::ostringstream text;
    text << DELT;
    return text.str();
}

}  // namespace

// --- the conversion list ------------------------------------------------------

void ConversionList::flush(Units& io, int ITERNUM, int K, int STEPNUM, int PERNUM, int IULIST) {
    // A pass without conversions prints nothing, not even the heading, and the closing flush does
    // nothing when the last line has just been written by a fifth entry.
    if (CONVCOUNT <= 0) return;
    write_conversions(io, IULIST,
                      "(1X/1X,'CELL CONVERSIONS FOR ITER.=',I3,'  LAYER=',I3,'  STEP=',I3,'  PERIOD=',I3,"
                      "'   (ROW,COL)')",
                      "(1X,3X,5(A,'(',I3,',',I3,')   '))", CONVHDRFLG, ITERNUM, K, STEPNUM, PERNUM, CONVCOUNT,
                      CONVLABELS.data(), CONVROWS.data(), CONVCOLS.data());
    // Only the count is cleared. CONVHDRFLG keeps its value until start(), so later lines of the
    // same pass come without a second heading.
    CONVCOUNT = 0;
}

void ConversionList::add(Units& io, std::string_view label, int I, int J, int ITERNUM, int K, int STEPNUM, int PERNUM,
                         int IULIST) {
    // CONVCOUNT is the next free slot and must lie in 0..4 here. The flush at five keeps it so;
    // without it a sixth entry would be written past the arrays.
    CONVLABELS[CONVCOUNT] = label;
    CONVROWS[CONVCOUNT] = I;
    CONVCOLS[CONVCOUNT] = J;
    ++CONVCOUNT;
    if (CONVCOUNT == 5) flush(io, ITERNUM, K, STEPNUM, PERNUM, IULIST);
}

// --- the layer pass ------------------------------------------------------------------

void SGWF1BCF6H(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, float* CV, const float* BCFHY,
                const float* BCFTRPY, const float* DELR, const float* DELC, const float* BOTELEV, int /*NBOTELEV*/,
                const int* BOTIDX, int K, int HYPLANE, int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW,
                int NUMLAY, int IULIST, const float* WETDRY, int BCFWETFLG, const float* BCFCVWD, float WETFACTOR,
                int WETINTERVAL, int IHDWET, float HEADDRY, float* BUFF, int BCFTYP_K, int BCFAVG_K,
                const std::int32_t* SOILTYP) {
    const std::int64_t NRC = plane_size(NUMCOL, NUMROW);
    const std::int64_t layer = (K - 1) * NRC;
    // BOTIDX gives the plane of the layer's bottom in BOTELEV, and the plane before it is the top.
    // With BOTIDX[K-1] = 3 the bottom starts at 3*NRC and the top at 2*NRC.
    const float* bot = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1]) * NRC;
    const float* top = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1] - 1) * NRC;
    // BCFHY and WETDRY hold planes for layers of type 1 and 3 only, so they are offset by HYPLANE,
    // not K. With types 0, 1, 0, 3, layer 4 reads plane 2.
    const float* hy = BCFHY + (HYPLANE - 1) * NRC;
    // Null while wetting is inactive; the only read below is guarded by wetting_iteration, which
    // requires BCFWETFLG to be nonzero.
    const float* wetdry = BCFWETFLG != 0 ? WETDRY + (HYPLANE - 1) * NRC : nullptr;
    const bool unconfined_mean = BCFAVG_K == 30;
    // An interval below 1 counts as 1, which also keeps the remainder below from dividing by zero.
    // An interval of 3 tries rewetting at iterations 3, 6, 9.
    const int interval = WETINTERVAL < 1 ? 1 : WETINTERVAL;
    const bool wetting_iteration = BCFWETFLG != 0 && ITERNUM % interval == 0;

    ConversionList list;
    list.start();
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
            const std::int64_t n = layer + n2d;
            if (IBOUND[n] == 0) {
                bool rewetted = false;
                if (wetting_iteration && wetdry[n2d] != 0.0f) {
                    const float WD = wetdry[n2d];
                    const float B = bot[n2d];
                    float HQ = 0.0f;
                    if (find_rewetting_neighbour(HNEW, IBOUND, J, I, K, NUMCOL, NUMROW, NUMLAY, WD, B, HQ,
                                                 UnorderedTurnOn::DoesNotReach)) {
                        HNEW[n] = static_cast<double>(rewetted_head(B, WETFACTOR, IHDWET, HQ, WD));
                        // Drying zeroed these faces, so they are restored from the copy, but only
                        // toward an active neighbour. A face beside an inactive cell stays closed;
                        // if that cell rewets later, it restores the shared face from its own
                        // side.
                        if (K < NUMLAY && IBOUND[n + NRC] != 0) CV[n] = BCFCVWD[n];
                        if (K > 1 && IBOUND[n - NRC] != 0) CV[n - NRC] = BCFCVWD[n - NRC];
                        // The marker is nonzero, so the cell counts as active, yet it stays
                        // distinguishable from cells that were already wet until the pass ends.
                        // The cell then falls through to the thickness calculation like any other
                        // active cell.
                        IBOUND[n] = REWETTED;
                        list.add(io, "WET", I, J, ITERNUM, K, STEPNUM, PERNUM, IULIST);
                        rewetted = true;
                    }
                }
                // The zero cell value closes the horizontal faces: the conductance routines skip a
                // cell whose value is 0 and give a zero conductance toward a neighbour whose value
                // is 0.
                if (!rewetted) {
                    CC[n] = 0.0f;
                    if (unconfined_mean) BUFF[n] = 0.0f;
                    continue;
                }
            }

            // Saturated thickness, limited by the top in layers of type 3.
            double HD = HNEW[n];
            const float B = bot[n2d];
            // Only type 3 is capped. With bottom 20, top 50 and head 57, the thickness is 30 in
            // type 3 but 37 in type 1. A top below the bottom ends the run; equal elevations pass
            // and give zero thickness, so the cell dries.
            if (BCFTYP_K == 3) {
                const float TT = top[n2d];
                if (TT < B) {
                    io.write(IULIST, "(1X,'Negative cell thickness at (Layer,row,col)',I4,',',I4,',',I4)", K, I, J);
                    USTOP(" ");
                }
                if (HD > static_cast<double>(TT)) HD = static_cast<double>(TT);
            }
            // The head difference is taken in double precision and rounded once, which keeps small
            // thicknesses accurate when elevations are large.
            const float THCK =
                SOILTYP != nullptr && SOILTYP[n] != 0 ? top[n2d] - B : static_cast<float>(HD - static_cast<double>(B));
            if (THCK > 0.0f) {
                // Averaging 30 needs conductivity and thickness apart, because SGWF1BCF6U averages
                // them by different means. The other methods take their product: thickness 12 and
                // conductivity 5 give 60.
                if (unconfined_mean) {
                    CC[n] = hy[n2d];
                    BUFF[n] = THCK;
                } else {
                    CC[n] = THCK * hy[n2d];
                }
                continue;
            }

            // The cell dries.
            list.add(io, "DRY", I, J, ITERNUM, K, STEPNUM, PERNUM, IULIST);
            HNEW[n] = static_cast<double>(HEADDRY);
            CC[n] = 0.0f;
            // A negative IBOUND marks a constant head, which cannot be switched off like an
            // ordinary cell, so the run stops.
            if (IBOUND[n] < 0) {
                io.write(IULIST, "(1X/1X,'CONSTANT-HEAD CELL WENT DRY',' -- SIMULATION ABORTED')");
                io.write(IULIST,
                         "(1X,'LAYER=',I2,'   ROW=',I3,'   COLUMN=',I3,'   ITERATION=',I3,'   TIME STEP=',I3,"
                         "'   STRESS PERIOD=',I3)",
                         K, I, J, ITERNUM, STEPNUM, PERNUM);
                USTOP(" ");
            }
            // Besides deactivating the cell, both vertical faces are closed, the lower one in
            // CV[n] and the upper one in the plane above. The bounds on K leave out faces that do
            // not exist in the first and last layers.
            IBOUND[n] = 0;
            if (K < NUMLAY) CV[n] = 0.0f;
            if (K > 1) CV[n - NRC] = 0.0f;
        }
    }
    // Writes the one to four entries left over from the last full line.
    list.flush(io, ITERNUM, K, STEPNUM, PERNUM, IULIST);

    // Markers return to 1 before the next layer is treated, so its pass sees these cells as
    // ordinary active ones.
    if (BCFWETFLG != 0)
        for (std::int64_t n = layer; n < layer + NRC; ++n)
            if (IBOUND[n] == REWETTED) IBOUND[n] = 1;

    // This must wait until the whole layer is filled, since each face also needs the value of the
    // next column or row. CC then no longer holds cell values, which is why every iteration
    // computes them afresh from BCFHY.
    if (BCFAVG_K == 0)
        SGWF1BCF6C(CR, CC, BCFTRPY, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY);
    else if (BCFAVG_K == 10)
        SGWF1BCF6A(CR, CC, BCFTRPY, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY);
    else if (BCFAVG_K == 20)
        SGWF1BCF6L(CR, CC, BCFTRPY, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY);
    else
        SGWF1BCF6U(CR, CC, BCFTRPY, DELR, DELC, BUFF, K, NUMCOL, NUMROW, NUMLAY);
}

// --- phase routines -----------------------------------------------------------------------------

void GWF1BCF6AD(std::int32_t* IBOUND, float* HPREV, const float* BOTELEV, int /*NBOTELEV*/, const int* BOTIDX,
                const float* WETDRY, int BCFWETFLG, int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, const int* BCFTYP) {
    if (SSFLAG != 0 || BCFWETFLG == 0) return;
    const std::int64_t NRC = plane_size(NUMCOL, NUMROW);
    // Counts planes of WETDRY in step with the layers of type 1 and 3, as HYPLANE does in the
    // formulation.
    int p = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        if (!bcf_head_dependent(BCFTYP[K - 1])) continue;
        ++p;
        const float* bot = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1]) * NRC;
        const float* wd = WETDRY + (p - 1) * NRC;
        for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
            const std::int64_t n = (K - 1) * NRC + n2d;
            // If the cell rewets during the step, storage then counts from its bottom: with bottom
            // 20 and a new head of 23 the rise is 3, not the distance from the head assigned when
            // it dried.
            if (IBOUND[n] == 0 && wd[n2d] != 0.0f) HPREV[n] = bot[n2d];
        }
    }
}

void GWF1BCF6FM(Units& io, float* HEADCOEF, float* RIGHTSIDE, const float* HPREV, const float* STOPRIM, double* HNEW,
                std::int32_t* IBOUND, float* CR, float* CC, float* CV, const float* BCFHY, const float* BCFTRPY,
                const float* BOTELEV, int NBOTELEV, const int* BOTIDX, const float* STOSEC, const float* DELR,
                const float* DELC, float DELT, int SSFLAG, int ITERNUM, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW,
                int NUMLAY, int IULIST, const float* WETDRY, int BCFWETFLG, const float* BCFCVWD, float WETFACTOR,
                int WETINTERVAL, int IHDWET, float HEADDRY, float* BUFF, const int* BCFTYP, const int* BCFAVG,
                const std::int32_t* SOILTYP) {
    int HYPLANE = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        const int type = BCFTYP[K - 1];
        if (!bcf_head_dependent(type)) continue;
        ++HYPLANE;
        // The order matters because a layer that dries or rewets cells also changes the CV of the
        // faces it shares with its neighbours, and the next pass starts from that state.
        SGWF1BCF6H(io, HNEW, IBOUND, CR, CC, CV, BCFHY, BCFTRPY, DELR, DELC, BOTELEV, NBOTELEV, BOTIDX, K, HYPLANE,
                   ITERNUM, STEPNUM, PERNUM, NUMCOL, NUMROW, NUMLAY, IULIST, WETDRY, BCFWETFLG, BCFCVWD, WETFACTOR,
                   WETINTERVAL, IHDWET, HEADDRY, BUFF, type, BCFAVG[K - 1], SOILTYP);
    }
    // The negated comparison also catches a step length that is not a number, and isfinite catches
    // infinity. Steady-state periods skip both the check and the storage terms.
    if (SSFLAG == 0) {
        // Storage divides by the step length: a transient step must have one.
        if (!(DELT > 0.0f) || !std::isfinite(DELT))
            stop_with_message(io, IULIST,
                              "TIME STEP " + std::to_string(STEPNUM) + " OF TRANSIENT STRESS PERIOD " +
                                  std::to_string(PERNUM) + " HAS THE LENGTH " + step_length_text(DELT) +
                                  ": STORAGE NEEDS A POSITIVE STEP LENGTH -- STOP EXECUTION (GWF1BCF6FM)");
        storage_terms(HEADCOEF, RIGHTSIDE, HPREV, STOPRIM, STOSEC, HNEW, IBOUND, BOTELEV, DELT, NUMCOL, NUMROW, NUMLAY,
                      bcf_layers(BCFTYP, BOTIDX, SOILTYP));
    }
    // Applied in steady and transient periods alike, with the CV and HNEW the layer passes have
    // just settled.
    vertical_flow_correction(RIGHTSIDE, HNEW, IBOUND, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY,
                             bcf_layers(BCFTYP, BOTIDX, SOILTYP));
}

void GWF1BCF6AD(Simulation& sim) {
    const Gwf1Bcf6& bcf = sim.bcf;
    // WETDRY is located in RX through loc, and SSFLAG is taken for the current stress period, so
    // the early return is decided anew for each period.
    GWF1BCF6AD(sim.IBOUND(), sim.HPREV(), sim.BOTELEV(), sim.NBOTELEV, sim.BOTIDX.data(), sim.RX.ptr(bcf.loc.WETDRY),
               bcf.BCFWETFLG, sim.SSFLAG[sim.PERNUM], sim.NUMCOL, sim.NUMROW, sim.NUMLAY, bcf.BCFTYP.data());
}

void GWF1BCF6FM(Simulation& sim, const std::int32_t* SOILTYP) {
    Gwf1Bcf6& bcf = sim.bcf;
    // Many neighbouring arguments share the type float*, so a swapped pair would still compile;
    // keep the order in step with the declaration.
    GWF1BCF6FM(sim.io, sim.HEADCOEF(), sim.RIGHTSIDE(), sim.HPREV(), sim.RX.ptr(bcf.loc.STOPRIM), sim.HNEW(),
               sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.RX.ptr(bcf.loc.BCFHY), sim.RX.ptr(bcf.loc.BCFTRPY),
               sim.BOTELEV(), sim.NBOTELEV, sim.BOTIDX.data(), sim.RX.ptr(bcf.loc.STOSEC), sim.DELR(), sim.DELC(),
               sim.DELT, sim.SSFLAG[sim.PERNUM], sim.ITERNUM, sim.STEPNUM, sim.PERNUM, sim.NUMCOL, sim.NUMROW,
               sim.NUMLAY, sim.IULIST, sim.RX.ptr(bcf.loc.WETDRY), bcf.BCFWETFLG, sim.RX.ptr(bcf.loc.BCFCVWD),
               bcf.WETFACTOR, bcf.WETINTERVAL, bcf.IHDWET, bcf.HEADDRY, sim.BUFF(), bcf.BCFTYP.data(),
               bcf.BCFAVG.data(), SOILTYP);
}

}  // namespace vld
