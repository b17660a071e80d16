// Richards-equation package: the formulation of every outer iteration. The
// mixed form of Richards' equation, linearised by the modified Picard
// scheme, enters the equations of each soil cell: the change of moisture
// over the step at the current iterate on the right-hand side, the moisture
// capacity and the saturation-weighted specific storage on the diagonal.
// The faces of soil cells then take the relative conductivity, averaged
// between the two cells.
#include <cmath>
#include <sstream>
#include <string>

#include "context/simulation.hpp"
#include "flow/flow_layers.hpp"
#include "platform/report_stop.hpp"
#include "unsaturated/unz1ref1.hpp"
#include "unsaturated/unz1ref1_tables.hpp"

namespace vld {

namespace {

// The conductance X of the face between a cell (relative conductivity kc,
// head hc) and its neighbour (kn, hn), scaled by the mean of the two:
// geometric, arithmetic or upstream. In the upstream mean a tie takes the
// neighbour's value across a horizontal face and the cell's own (the upper
// one's) across a vertical face.
inline float scaled(int IKRAVG, float kc, float kn, float hc, float hn, bool vertical, float X) {
    switch (IKRAVG) {
        case 1: return std::sqrt(kc * kn) * X;
        case 2: return (kc + kn) * X / 2.0f;
        default: return ((vertical ? hc >= hn : hc > hn) ? kc : kn) * X;
    }
}

std::string step_length_text(float DELT) {
    std::ostringstream text;
    text << DELT;
    return text.str();
}

}  // namespace

void UNZ1REF1FM(Units& io, const std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY, const double* HNEW,
                const float* BOTELEV, const int* BOTIDX, float* CVSAV, float* CV, int IKRAVG, float* CC, float* CR,
                const SoilTables& soil_data, const std::int32_t* SOILTYP, float DELT, const float* HPREV,
                const float* STOPRIM, const float* DELR, const float* DELC, float* HEADCOEF, float* RIGHTSIDE,
                int STEPNUM, int PERNUM, int ITERNUM, int IULIST, int& CONDSAVED, float* CRSAV, float* CCSAV,
                const int* LAYHDEP, float* KRCELL, float* SOLDCELL, const FlowLayers* LAYERS) {
    // The moisture term divides by the step length in steady periods too.
    if (!(DELT > 0.0f) || !std::isfinite(DELT))
        stop_with_message(io, IULIST,
                          "TIME STEP " + std::to_string(STEPNUM) + " OF STRESS PERIOD " + std::to_string(PERNUM) +
                              " HAS THE LENGTH " + step_length_text(DELT) +
                              ": THE MOISTURE OF SOIL CELLS NEEDS A POSITIVE STEP LENGTH -- STOP EXECUTION "
                              "(UNZ1REF1FM)");
    const float rdt = 1.0f / DELT;
    // A local copy: the stores into the equations cannot touch it.
    const SoilTables soils = soil_data;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;

    // The conductances as the flow package formed them for the pass.
    const bool first_of_pass = CONDSAVED == 0;
    if (first_of_pass) {
        for (std::int64_t n = 0; n < NRC * (NUMLAY - 1); ++n) CVSAV[n] = CV[n];
        std::int64_t plane = 0;
        for (int K = 1; K <= NUMLAY; ++K) {
            if (LAYHDEP[K - 1] > 0) continue;
            for (std::int64_t c = 0; c < NRC; ++c) {
                CRSAV[plane * NRC + c] = CR[(K - 1) * NRC + c];
                CCSAV[plane * NRC + c] = CC[(K - 1) * NRC + c];
            }
            ++plane;
        }
        for (std::int64_t n = 0; n < NIJK; ++n) KRCELL[n] = 1.0f;
        CONDSAVED = 1;
    }
    // The start-of-step saturations change only between solves.
    const bool new_start = first_of_pass || ITERNUM <= 1;

    // Storage pass: moisture, capacity and specific storage of every soil
    // cell that takes part, and its relative conductivity. The cells of a
    // layer go in blocks: first the table interval of each cell's pressure
    // head (a logarithm each, independent of one another), then the terms.
    constexpr std::int64_t BLOCK = 256;
    int interval_of[BLOCK];
    for (int K = 1; K <= NUMLAY; ++K) {
        const float* top = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1] - 1) * NRC;
        const float* bot = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1]) * NRC;
        const std::int64_t layer = (K - 1) * NRC;
        for (std::int64_t first = 0; first < NRC; first += BLOCK) {
            const std::int64_t last = first + BLOCK < NRC ? first + BLOCK : NRC;
            for (std::int64_t n2d = first; n2d < last; ++n2d) {
                const std::int64_t n = layer + n2d;
                int i = 0;
                if (SOILTYP[n] > 0 && IBOUND[n] != 0) {
                    const float zc = (top[n2d] + bot[n2d]) / 2.0f;
                    const float h = static_cast<float>(HNEW[n]);
                    if (!(h >= zc)) i = soils.interval(h - zc);
                }
                interval_of[n2d - first] = i;
            }
            // Row and column of the block's first cell, then cell by cell.
            int I = static_cast<int>(first / NUMCOL) + 1;
            int J = static_cast<int>(first % NUMCOL);
            for (std::int64_t n2d = first; n2d < last; ++n2d) {
                if (++J > NUMCOL) {
                    J = 1;
                    ++I;
                }
                const std::int64_t n = layer + n2d;
                const int j = SOILTYP[n];
                if (j <= 0) continue;
                const float zc = (top[n2d] + bot[n2d]) / 2.0f;
                const float h0 = HPREV[n];
                // Every soil cell, so that one rewetted within the solve has it.
                if (new_start) SOLDCELL[n] = soils.cell_saturation(j, h0, zc);
                if (IBOUND[n] == 0) continue;
                const float thick = top[n2d] - bot[n2d];
                const float h = static_cast<float>(HNEW[n]);
                const bool saturated = h >= zc;
                const float hp = h - zc;
                const int i = interval_of[n2d - first];
                const float snew = saturated ? 1.0f : soils.saturation(j, hp, i);
                const float sold = SOLDCELL[n];
                const float phi = soils.POROS[j - 1];
                const float QM = ((((snew - sold) * phi) * rdt) * DELR[J - 1]) * DELC[I - 1] * thick;
                const float sp = STOPRIM != nullptr ? STOPRIM[n] : 0.0f;
                float CT, ST;
                if (saturated) {
                    CT = 0.0f;
                    ST = rdt * sp;
                    KRCELL[n] = 1.0f;
                } else {
                    const float C = soils.capacity(j, hp, i);
                    CT = (((C * DELR[J - 1]) * DELC[I - 1]) * thick) * rdt;
                    ST = (rdt * sp) * sold;
                    KRCELL[n] = soils.conductivity(j, hp, i);
                }
                HEADCOEF[n] = HEADCOEF[n] - (CT + ST);
                const float sum = QM + RIGHTSIDE[n];
                RIGHTSIDE[n] = static_cast<float>(static_cast<double>(sum) - static_cast<double>(CT) * HNEW[n] -
                                                  static_cast<double>(ST) * static_cast<double>(h0));
            }
        }
    }

    // Conductance pass: the faces whose lower-index cell is a soil cell. A
    // face with an inactive cell on either side takes no conductance.
    std::int64_t plane = 0;  // of CRSAV and CCSAV
    for (int K = 1; K <= NUMLAY; ++K) {
        const bool head_dependent = LAYHDEP[K - 1] > 0;
        // The conductances the factors apply to: CR and CC themselves, or
        // their copies of the pass.
        const float* CRBASE = head_dependent ? CR + (K - 1) * NRC : CRSAV + plane * NRC;
        const float* CCBASE = head_dependent ? CC + (K - 1) * NRC : CCSAV + plane * NRC;
        if (!head_dependent) ++plane;
        // Where the flow package takes the flow across a lower face to the
        // top of a partly saturated cell of a convertible layer below.
        const bool corrected_below = LAYERS != nullptr && K < NUMLAY && LAYERS->convertible(K + 1);
        const float* top_below = corrected_below ? LAYERS->top(BOTELEV, NRC, K + 1) : nullptr;
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                const std::int64_t n = (K - 1) * NRC + n2d;
                if (SOILTYP[n] <= 0) continue;
                const float kc = KRCELL[n];
                const float hc = static_cast<float>(HNEW[n]);
                const bool active = IBOUND[n] != 0;
                if (J < NUMCOL) {
                    const float X = CRBASE[n2d];
                    if (X != 0.0f) {
                        const std::int64_t m = n + 1;
                        CR[n] = active && IBOUND[m] != 0
                                    ? scaled(IKRAVG, kc, KRCELL[m], hc, static_cast<float>(HNEW[m]), false, X)
                                    : 0.0f;
                    }
                }
                if (I < NUMROW) {
                    const float X = CCBASE[n2d];
                    if (X != 0.0f) {
                        const std::int64_t m = n + NUMCOL;
                        CC[n] = active && IBOUND[m] != 0
                                    ? scaled(IKRAVG, kc, KRCELL[m], hc, static_cast<float>(HNEW[m]), false, X)
                                    : 0.0f;
                    }
                }
                if (K < NUMLAY) {
                    const std::int64_t m = n + NRC;
                    const float formed = CV[n];
                    CV[n] = active && IBOUND[m] != 0
                                ? scaled(IKRAVG, kc, KRCELL[m], hc, static_cast<float>(HNEW[m]), true, CVSAV[n])
                                : 0.0f;
                    const float hb = static_cast<float>(HNEW[m]);
                    if (corrected_below && CV[n] != formed && !LAYERS->soil(m) && hb < top_below[n2d]) {
                        // The correction taken back with the conductance it
                        // was formed with and made again with this one.
                        const float depth = top_below[n2d] - hb;
                        if (IBOUND[n] > 0) {
                            RIGHTSIDE[n] += depth * formed;
                            RIGHTSIDE[n] -= depth * CV[n];
                        }
                        if (IBOUND[m] > 0) {
                            RIGHTSIDE[m] -= depth * formed;
                            RIGHTSIDE[m] += depth * CV[n];
                        }
                    }
                }
            }
        }
    }
}

void UNZ1REF1FM(Simulation& sim) {
    Unz1Ref1& ref = sim.ref;
    const float* STOPRIM = soil_primary_storage(sim);
    const FlowLayers layers = soil_flow_layers(sim);
    UNZ1REF1FM(sim.io, sim.IBOUND(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.HNEW(), sim.BOTELEV(), sim.BOTIDX.data(),
               sim.RX.ptr(ref.loc.CVSAV), sim.CV(), ref.IKRAVG, sim.CC(), sim.CR(), soil_tables(sim),
               sim.IR.ptr(ref.loc.SOILTYP), sim.DELT, sim.HPREV(), STOPRIM, sim.DELR(), sim.DELC(), sim.HEADCOEF(),
               sim.RIGHTSIDE(), sim.STEPNUM, sim.PERNUM, sim.ITERNUM, sim.IULIST, ref.CONDSAVED,
               sim.RX.ptr(ref.loc.CRSAV), sim.RX.ptr(ref.loc.CCSAV), sim.LAYHDEP.data(), sim.RX.ptr(ref.loc.KRCELL),
               sim.RX.ptr(ref.loc.SOLDCELL), &layers);
}

}  // namespace vld
