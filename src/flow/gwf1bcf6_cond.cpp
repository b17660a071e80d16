// Block-centred flow: horizontal conductances of one layer by the four
// interblock averaging methods, and the preparation of the conductance and
// storage arrays from the input.
//
// Each conductance routine makes one pass over the layer, rows then columns,
// in place: when cell (J,I) is visited, CC of (J+1,I) and (J,I+1) still hold
// their cell values, and the cell's own CC is overwritten only after its last
// use. Operands are single precision; each face formula is evaluated in
// double precision, left to right, and rounded once when stored.
#include <cmath>

#include "flow/gwf1bcf6.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// Logarithmic mean of two positive cell values: the ratio and the difference
// are rounded to single precision, the logarithm of the ratio and the
// quotient are taken in double precision, and the mean is rounded to single
// precision; the arithmetic mean when the ratio lies within 0.995..1.005.
inline float log_mean(float t1, float t2) {
    const float ratio = t2 / t1;
    if (ratio > 1.005f || ratio < 0.995f) {
        const float difference = t2 - t1;
        return static_cast<float>(static_cast<double>(difference) / std::log(static_cast<double>(ratio)));
    }
    return (t1 + t2) * 0.5f;
}

// The common traversal. Face(t1, t2, J, I, right) returns the conductance of
// the right (right = true) or front face of cell (J,I) with value t1 and
// neighbour value t2.
template <class Face>
void layer_conductances(float* CR, float* CC, int K, int NUMCOL, int NUMROW, Face face) {
    const std::size_t nrc = static_cast<std::size_t>(NUMCOL) * static_cast<std::size_t>(NUMROW);
    float* cr = CR + static_cast<std::size_t>(K - 1) * nrc;
    float* cc = CC + static_cast<std::size_t>(K - 1) * nrc;
    for (int I = 0; I < NUMROW; ++I) {
        float* crow = cc + static_cast<std::size_t>(I) * static_cast<std::size_t>(NUMCOL);
        float* rrow = cr + static_cast<std::size_t>(I) * static_cast<std::size_t>(NUMCOL);
        const float* next_row = I + 1 < NUMROW ? crow + NUMCOL : nullptr;
        for (int J = 0; J < NUMCOL; ++J) {
            const float t1 = crow[J];
            if (t1 == 0.0f) {
                rrow[J] = 0.0f;
                continue;
            }
            if (J + 1 < NUMCOL) rrow[J] = face(t1, crow[J + 1], J, I, true);
            if (next_row != nullptr) crow[J] = face(t1, next_row[J], J, I, false);
        }
    }
}

}  // namespace

void SGWF1BCF6C(float* CR, float* CC, const float* BCFTRPY, const float* DELR, const float* DELC, int K, int NUMCOL,
                int NUMROW, int /*NUMLAY*/) {
    const float two_bcftrpy = 2.0f * BCFTRPY[K - 1];
    layer_conductances(CR, CC, K, NUMCOL, NUMROW, [&](float t1, float t2, int J, int I, bool right) -> float {
        if (right) {
            const double num = 2.0 * static_cast<double>(t2) * t1 * DELC[I];
            const double den = static_cast<double>(t1) * DELR[J + 1] + static_cast<double>(t2) * DELR[J];
            return static_cast<float>(num / den);
        }
        const double num = static_cast<double>(two_bcftrpy) * t2 * t1 * DELR[J];
        const double den = static_cast<double>(t1) * DELC[I + 1] + static_cast<double>(t2) * DELC[I];
        return static_cast<float>(num / den);
    });
}

void SGWF1BCF6A(float* CR, float* CC, const float* BCFTRPY, const float* DELR, const float* DELC, int K, int NUMCOL,
                int NUMROW, int /*NUMLAY*/) {
    const float bcftrpy = BCFTRPY[K - 1];
    layer_conductances(CR, CC, K, NUMCOL, NUMROW, [&](float t1, float t2, int J, int I, bool right) -> float {
        if (t2 == 0.0f) return 0.0f;
        const double sum = static_cast<double>(t1) + t2;
        if (right) return static_cast<float>(sum * DELC[I] / (static_cast<double>(DELR[J + 1]) + DELR[J]));
        const double width = static_cast<double>(bcftrpy) * DELR[J];
        return static_cast<float>(sum * width / (static_cast<double>(DELC[I + 1]) + DELC[I]));
    });
}

void SGWF1BCF6L(float* CR, float* CC, const float* BCFTRPY, const float* DELR, const float* DELC, int K, int NUMCOL,
                int NUMROW, int /*NUMLAY*/) {
    const float two_bcftrpy = 2.0f * BCFTRPY[K - 1];
    layer_conductances(CR, CC, K, NUMCOL, NUMROW, [&](float t1, float t2, int J, int I, bool right) -> float {
        if (t2 == 0.0f) return 0.0f;
        const float m = log_mean(t1, t2);
        if (right)
            return static_cast<float>(2.0 * static_cast<double>(DELC[I]) * m /
                                      (static_cast<double>(DELR[J + 1]) + DELR[J]));
        return static_cast<float>(static_cast<double>(two_bcftrpy) * DELR[J] * m /
                                  (static_cast<double>(DELC[I + 1]) + DELC[I]));
    });
}

void SGWF1BCF6U(float* CR, float* CC, const float* BCFTRPY, const float* DELR, const float* DELC, const float* BUFF,
                int K, int NUMCOL, int NUMROW, int /*NUMLAY*/) {
    const float bcftrpy = BCFTRPY[K - 1];
    const float* b =
        BUFF + static_cast<std::size_t>(K - 1) * static_cast<std::size_t>(NUMCOL) * static_cast<std::size_t>(NUMROW);
    layer_conductances(CR, CC, K, NUMCOL, NUMROW, [&](float t1, float t2, int J, int I, bool right) -> float {
        if (t2 == 0.0f) return 0.0f;
        const float m = log_mean(t1, t2);
        const std::size_t n =
            static_cast<std::size_t>(I) * static_cast<std::size_t>(NUMCOL) + static_cast<std::size_t>(J);
        if (right)
            return static_cast<float>(static_cast<double>(m) * DELC[I] * (static_cast<double>(b[n]) + b[n + 1]) /
                                      (static_cast<double>(DELR[J + 1]) + DELR[J]));
        return static_cast<float>(static_cast<double>(bcftrpy) * DELR[J] * m *
                                  (static_cast<double>(b[n]) + b[n + static_cast<std::size_t>(NUMCOL)]) /
                                  (static_cast<double>(DELC[I + 1]) + DELC[I]));
    });
}

void SGWF1BCF6N(Units& io, double* HNEW, std::int32_t* IBOUND, float* STOPRIM, float* STOSEC, float* CR, float* CC,
                float* CV, const float* BCFHY, const float* BCFTRPY, const float* DELR, const float* DELC,
                int BCFSTEADY, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, float* WETDRY, int BCFWETFLG,
                float* BCFCVWD, const int* BCFTYP, const int* BCFAVG) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const bool wet = BCFWETFLG != 0;

    // Leakance to vertical conductance; the copy for rewetting.
    if (NUMLAY > 1) {
        for (int K = 1; K < NUMLAY; ++K) {
            float* cv = CV + (K - 1) * NRC;
            for (int I = 0; I < NUMROW; ++I)
                for (int J = 0; J < NUMCOL; ++J) {
                    const std::int64_t n = static_cast<std::int64_t>(I) * NUMCOL + J;
                    cv[n] = cv[n] * DELR[J] * DELC[I];
                }
        }
        if (wet)
            for (std::int64_t n = 0; n < NRC * (NUMLAY - 1); ++n) BCFCVWD[n] = CV[n];
    }

    // No flow into or out of inactive cells.
    for (int K = 1; K <= NUMLAY; ++K)
        for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
            const std::int64_t n = (K - 1) * NRC + n2d;
            if (IBOUND[n] != 0) continue;
            if (K < NUMLAY) CV[n] = 0.0f;
            if (K > 1) CV[n - NRC] = 0.0f;
            CC[n] = 0.0f;
        }

    // Cells that no conductance connects to anything become inactive.
    int KB = 0;
    const double eliminated_head = static_cast<double>(888.88f);
    for (int K = 1; K <= NUMLAY; ++K) {
        const bool hd = bcf_head_dependent(BCFTYP[K - 1]);
        if (hd) ++KB;
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                const std::int64_t n = (K - 1) * NRC + n2d;
                const float wd = hd && wet ? WETDRY[(KB - 1) * NRC + n2d] : 0.0f;
                bool isolated;
                if (hd && wd != 0.0f) {
                    // A wettable cell is tested on the conductances it would
                    // regain, whatever its present state.
                    isolated = BCFHY[(KB - 1) * NRC + n2d] == 0.0f && (K == NUMLAY || BCFCVWD[n] == 0.0f) &&
                               (K == 1 || BCFCVWD[n - NRC] == 0.0f);
                } else {
                    const float t = hd ? BCFHY[(KB - 1) * NRC + n2d] : CC[n];
                    isolated = IBOUND[n] != 0 && t == 0.0f && (K == NUMLAY || CV[n] == 0.0f) &&
                               (K == 1 || CV[n - NRC] == 0.0f);
                }
                if (!isolated) continue;
                IBOUND[n] = 0;
                HNEW[n] = eliminated_head;
                if (hd && wet) WETDRY[(KB - 1) * NRC + n2d] = 0.0f;
                io.write(IULIST, "(1X,'NODE (LAYER,ROW,COL)',3I4,' ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0')",
                         K, I, J);
            }
    }

    // Conductances of the layers whose transmissivity does not depend on head.
    for (int K = 1; K <= NUMLAY; ++K) {
        if (bcf_head_dependent(BCFTYP[K - 1])) continue;
        if (BCFAVG[K - 1] == 0)
            SGWF1BCF6C(CR, CC, BCFTRPY, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY);
        else if (BCFAVG[K - 1] == 10)
            SGWF1BCF6A(CR, CC, BCFTRPY, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY);
        else
            SGWF1BCF6L(CR, CC, BCFTRPY, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY);
    }

    // Storage coefficients to capacities.
    if (BCFSTEADY == 0) {
        for (int K = 1; K <= NUMLAY; ++K)
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                float& s = STOPRIM[(K - 1) * NRC + n2d];
                s = s * DELR[n2d % NUMCOL] * DELC[n2d / NUMCOL];
            }
        int KT = 0;
        for (int K = 1; K <= NUMLAY; ++K) {
            if (!bcf_convertible(BCFTYP[K - 1])) continue;
            ++KT;
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                float& s = STOSEC[(KT - 1) * NRC + n2d];
                s = s * DELR[n2d % NUMCOL] * DELC[n2d / NUMCOL];
            }
        }
    }
}

}  // namespace vld
