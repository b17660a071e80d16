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
#include "platform/report_stop.hpp"
#include "unsaturated/unz1ref1.hpp"
#include "unsaturated/unz1ref1_tables.hpp"

namespace vld {

namespace {

// The factor of a face between a cell (relative conductivity kc, head hc)
// and its neighbour (kn, hn): geometric, arithmetic or upstream mean. In the
// upstream mean a tie takes the neighbour's value across a horizontal face
// and the cell's own (the upper one's) across a vertical face.
inline float face_factor(int IKRAVG, float kc, float kn, float hc, float hn, bool vertical) {
    switch (IKRAVG) {
        case 1: return std::sqrt(kc * kn);
        case 2: return (kc + kn) / 2.0f;
        default:
            if (vertical) return hc >= hn ? kc : kn;
            return hc > hn ? kc : kn;
    }
}

// The conductance X scaled by the factor: geometric and upstream means
// multiply, the arithmetic one halves the scaled sum.
inline float scaled(int IKRAVG, float kc, float kn, float hc, float hn, bool vertical, float X) {
    if (IKRAVG == 2) return (kc + kn) * X / 2.0f;
    return face_factor(IKRAVG, kc, kn, hc, hn, vertical) * X;
}

std::string step_length_text(float DELT) {
    std::ostringstream text;
    text << DELT;
    return text.str();
}

}  // namespace

void UNZ1REF1FM(Units& io, const std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY, const double* HNEW,
                const float* BOTELEV, const int* BOTIDX, float* CVSAV, float* CV, int IKRAVG, float* CC, float* CR,
                const SoilTables& soils, const std::int32_t* SOILTYP, float DELT, const float* HPREV,
                const float* STOPRIM, const float* DELR, const float* DELC, float* HEADCOEF, float* RIGHTSIDE,
                int STEPNUM, int PERNUM, int IULIST, int& CONDSAVED, float* CRSAV, float* CCSAV, const int* LAYHDEP,
                float* KRCELL) {
    // The moisture term divides by the step length in steady periods too.
    if (!(DELT > 0.0f) || !std::isfinite(DELT))
        stop_with_message(io, IULIST,
                          "TIME STEP " + std::to_string(STEPNUM) + " OF STRESS PERIOD " + std::to_string(PERNUM) +
                              " HAS THE LENGTH " + step_length_text(DELT) +
                              ": THE MOISTURE OF SOIL CELLS NEEDS A POSITIVE STEP LENGTH -- STOP EXECUTION "
                              "(UNZ1REF1FM)");
    const float rdt = 1.0f / DELT;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;

    // The conductances as the flow package formed them for the pass.
    if (CONDSAVED == 0) {
        for (std::int64_t n = 0; n < NRC * (NUMLAY - 1); ++n) CVSAV[n] = CV[n];
        for (int K = 1; K <= NUMLAY; ++K) {
            if (LAYHDEP[K - 1] > 0) continue;
            for (std::int64_t n = (K - 1) * NRC; n < K * NRC; ++n) {
                CRSAV[n] = CR[n];
                CCSAV[n] = CC[n];
            }
        }
        for (std::int64_t n = 0; n < NIJK; ++n) KRCELL[n] = 1.0f;
        CONDSAVED = 1;
    }

    // Storage pass: moisture, capacity and specific storage of every soil
    // cell that takes part, and its relative conductivity.
    for (int K = 1; K <= NUMLAY; ++K) {
        const float* top = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1] - 1) * NRC;
        const float* bot = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1]) * NRC;
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                const std::int64_t n = (K - 1) * NRC + n2d;
                const int j = SOILTYP[n];
                if (j <= 0 || IBOUND[n] == 0) continue;
                const float zc = (top[n2d] + bot[n2d]) / 2.0f;
                const float thick = top[n2d] - bot[n2d];
                const float h = static_cast<float>(HNEW[n]);
                const float h0 = HPREV[n];
                const bool saturated = h >= zc;
                const float hp = h - zc;
                const int i = saturated ? 0 : soils.interval(hp);
                const float snew = saturated ? 1.0f : soils.saturation(j, hp, i);
                const float sold = soils.cell_saturation(j, h0, zc);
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
    for (int K = 1; K <= NUMLAY; ++K) {
        const bool head_dependent = LAYHDEP[K - 1] > 0;
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n = (K - 1) * NRC + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                if (SOILTYP[n] <= 0) continue;
                const float kc = KRCELL[n];
                const float hc = static_cast<float>(HNEW[n]);
                const bool active = IBOUND[n] != 0;
                if (J < NUMCOL) {
                    const float X = head_dependent ? CR[n] : CRSAV[n];
                    if (X != 0.0f) {
                        const std::int64_t m = n + 1;
                        CR[n] = active && IBOUND[m] != 0
                                    ? scaled(IKRAVG, kc, KRCELL[m], hc, static_cast<float>(HNEW[m]), false, X)
                                    : 0.0f;
                    }
                }
                if (I < NUMROW) {
                    const float X = head_dependent ? CC[n] : CCSAV[n];
                    if (X != 0.0f) {
                        const std::int64_t m = n + NUMCOL;
                        CC[n] = active && IBOUND[m] != 0
                                    ? scaled(IKRAVG, kc, KRCELL[m], hc, static_cast<float>(HNEW[m]), false, X)
                                    : 0.0f;
                    }
                }
                if (K < NUMLAY) {
                    const std::int64_t m = n + NRC;
                    CV[n] = active && IBOUND[m] != 0
                                ? scaled(IKRAVG, kc, KRCELL[m], hc, static_cast<float>(HNEW[m]), true, CVSAV[n])
                                : 0.0f;
                }
            }
        }
    }
}

void UNZ1REF1FM(Simulation& sim) {
    Unz1Ref1& ref = sim.ref;
    // The primary storage of block-centred flow; a run whose every period is
    // steady has none (its space holds the conductivities).
    const float* STOPRIM = sim.bcf.BCFSTEADY != 0 ? nullptr : sim.RX.ptr(sim.bcf.loc.STOPRIM);
    UNZ1REF1FM(sim.io, sim.IBOUND(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.HNEW(), sim.BOTELEV(), sim.BOTIDX.data(),
               sim.RX.ptr(ref.loc.CVSAV), sim.CV(), ref.IKRAVG, sim.CC(), sim.CR(), soil_tables(sim),
               sim.IR.ptr(ref.loc.SOILTYP), sim.DELT, sim.HPREV(), STOPRIM, sim.DELR(), sim.DELC(), sim.HEADCOEF(),
               sim.RIGHTSIDE(), sim.STEPNUM, sim.PERNUM, sim.IULIST, ref.CONDSAVED, sim.RX.ptr(ref.loc.CRSAV),
               sim.RX.ptr(ref.loc.CCSAV), sim.LAYHDEP.data(), sim.RX.ptr(ref.loc.KRCELL));
}

}  // namespace vld
