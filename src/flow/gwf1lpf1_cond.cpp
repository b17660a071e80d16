// Layer-property flow: horizontal and vertical conductances of one layer, and
// the conversion of specific storage and yield into storage capacities.
//
// Face formulas are evaluated in double precision from single-precision
// operands, left to right as written, and rounded once when stored; cell
// transmissivities and the logarithmic means are rounded to single precision
// where they are formed.
#include <cmath>
#include <string>

#include "flow/flow_conductance.hpp"
#include "flow/gwf1lpf1.hpp"
#include "flow/gwf1lpf1_cells.hpp"
#include "platform/report_stop.hpp"

namespace vld {

using lpf_cells::Grid;

void SGWF1LPF1SC(float* SC, int NUMCOL, int NUMROW, int K, const float* BOTELEV, int /*NBOTELEV*/, const float* DELR,
                 const float* DELC, int ISPST, const LpfTables& T) {
    const Grid g(NUMCOL, NUMROW, 1);
    const int top = T.BOTIDX[K] - 1;
    const int bot = T.BOTIDX[K];
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            float& s = SC[g.at(J, I, 1)];
            if (ISPST != 0) {
                const float thick = BOTELEV[g.slice(J, I, top)] - BOTELEV[g.slice(J, I, bot)];
                s = thick * s * DELR[J - 1] * DELC[I - 1];
            } else {
                s = s * DELR[J - 1] * DELC[I - 1];
            }
        }
    }
}

namespace {

enum class Scheme { Harmonic, Logarithmic, Unconfined };

// Logarithmic mean of two positive values; the arithmetic mean when their
// ratio lies within 0.995 .. 1.005.
float log_mean(float t1, float t2) {
    const float ratio = t2 / t1;
    if (ratio > 1.005f || ratio < 0.995f) {
        const float diff = t2 - t1;
        return static_cast<float>(static_cast<double>(diff) / std::log(static_cast<double>(ratio)));
    }
    return static_cast<float>((static_cast<double>(t1) + static_cast<double>(t2)) * 0.5);
}

// Conductance across one face between a cell (value t1, width w1 along the
// flow, thickness th1) and its neighbour (t2, w2, th2); width is the face's
// extent across the flow. For the harmonic and logarithmic schemes t1 and t2
// are transmissivities, for the unconfined scheme conductivities.
template <Scheme S>
float face(float t1, float t2, float w1, float w2, float width, float th1, float th2) {
    if constexpr (S == Scheme::Harmonic) {
        return harmonic_face_conductance(t1, t2, w1, w2, width);
    } else {
        const double d1 = w1, d2 = w2, wd = width;
        if (t2 == 0.0f || t1 == 0.0f) return 0.0f;
        const double m = log_mean(t1, t2);
        if constexpr (S == Scheme::Logarithmic) {
            return static_cast<float>(2.0 * wd * m / (d2 + d1));
        } else {
            return static_cast<float>(m * wd * (static_cast<double>(th1) + static_cast<double>(th2)) / (d2 + d1));
        }
    }
}

// One pass over layer K, in place: CC holds the saturated thicknesses on entry
// and the front-face conductances on exit.
template <Scheme S>
void horizontal(const std::int32_t* IBOUND, float* CR, float* CC, const float* HK, const float* HANI, const float* DELR,
                const float* DELC, int K, int NUMCOL, int NUMROW, int NUMLAY, const LpfTables& T) {
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    const float chani = T.CHANI[K];
    const bool constant = chani > 0.0f;
    const int plane = constant ? 0 : static_cast<int>(-chani);
    auto value = [&](std::int64_t c) { return S == Scheme::Unconfined ? HK[c] : HK[c] * CC[c]; };
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t c = g.at(J, I, K);
            if (IBOUND[c] == 0 || HK[c] == 0.0f) {
                CR[c] = 0.0f;
                CC[c] = 0.0f;
                continue;
            }
            const float thick = CC[c];
            const float t1 = value(c);

            if (J == NUMCOL || IBOUND[c + 1] == 0) {
                CR[c] = 0.0f;
            } else {
                CR[c] = face<S>(t1, value(c + 1), DELR[J - 1], DELR[J], DELC[I - 1], thick, CC[c + 1]);
            }

            const std::int64_t n = c + NUMCOL;
            if (I == NUMROW || IBOUND[n] == 0) {
                CC[c] = 0.0f;
            } else {
                const float a1 = constant ? chani : HANI[g.at(J, I, plane)];
                const float a2 = constant ? chani : HANI[g.at(J, I + 1, plane)];
                const float u1 = t1 * a1;
                const float u2 = value(n) * a2;
                CC[c] = face<S>(u1, u2, DELC[I - 1], DELC[I], DELR[J - 1], thick, CC[n]);
            }
        }
    }
}

}  // namespace

void SGWF1LPF1HHARM(float* CR, float* CC, const float* HK, const float* HANI, const std::int32_t* IBOUND,
                    const float* DELR, const float* DELC, int K, int NUMCOL, int NUMROW, int NUMLAY,
                    const LpfTables& T) {
    horizontal<Scheme::Harmonic>(IBOUND, CR, CC, HK, HANI, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY, T);
}

void SGWF1LPF1HLOG(const std::int32_t* IBOUND, float* CR, float* CC, const float* HK, const float* HANI,
                   const float* DELR, const float* DELC, int K, int NUMCOL, int NUMROW, int NUMLAY,
                   const LpfTables& T) {
    horizontal<Scheme::Logarithmic>(IBOUND, CR, CC, HK, HANI, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY, T);
}

void SGWF1LPF1HUNCNF(const std::int32_t* IBOUND, float* CR, float* CC, const float* HK, const float* HANI,
                     const float* DELR, const float* DELC, int K, int NUMCOL, int NUMROW, int NUMLAY,
                     const LpfTables& T) {
    horizontal<Scheme::Unconfined>(IBOUND, CR, CC, HK, HANI, DELR, DELC, K, NUMCOL, NUMROW, NUMLAY, T);
}

void SGWF1LPF1VCOND(Units& io, float* CV, const float* HK, const float* VKA, const float* VKCB,
                    const std::int32_t* IBOUND, const float* BOTELEV, int /*NBOTELEV*/, int K, int NUMCOL, int NUMROW,
                    int NUMLAY, const double* HNEW, const float* DELR, const float* DELC, int IULIST,
                    const LpfTables& T, const std::int32_t* SOILTYP) {
    if (K == NUMLAY) return;
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    const int top1 = T.BOTIDX[K] - 1, bot1 = T.BOTIDX[K];
    const int top2 = T.BOTIDX[K + 1] - 1, bot2 = T.BOTIDX[K + 1];
    const bool convertible1 = T.LAYTYP[K] != 0, convertible2 = T.LAYTYP[K + 1] != 0;
    const int bed = T.CBDFLAG[K];
    // A soil cell is never partly saturated: its half-thickness is that of
    // the whole cell.
    auto soil = [SOILTYP](std::int64_t c) { return SOILTYP != nullptr && SOILTYP[c] != 0; };

    // Vertical hydraulic conductivity of cell c of layer L. Where VKA holds the
    // ratio of horizontal to vertical conductivity a zero ratio has no
    // meaning (it would divide by zero): the run stops naming the cell, on
    // the screen as well.
    auto vertical_k = [&](std::int64_t c, int J, int I, int L) -> float {
        if (T.LAYVKA[L] == 0) return VKA[c];
        if (VKA[c] == 0.0f) {
            stop_with_message(io, IULIST,
                              "VKA IS 0 AT (LAYER,ROW,COL) " + std::to_string(L) + "," + std::to_string(I) + "," +
                                  std::to_string(J) +
                                  " OF A LAYER WHOSE VKA IS THE RATIO OF HORIZONTAL TO VERTICAL HYDRAULIC "
                                  "CONDUCTIVITY; THE RATIO MUST NOT BE 0 -- STOP EXECUTION (SGWF1LPF1VCOND)");
        }
        return HK[c] / VKA[c];
    };

    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t c = g.at(J, I, K);
            const std::int64_t cb = c + g.NRC;
            CV[c] = 0.0f;
            if (IBOUND[c] == 0 || IBOUND[cb] == 0) continue;
            const float kv1 = vertical_k(c, J, I, K);
            if (!(kv1 > 0.0f)) continue;
            const float kv2 = vertical_k(cb, J, I, K + 1);
            if (!(kv2 > 0.0f)) continue;

            double top = BOTELEV[g.slice(J, I, top1)];
            const double bottom = BOTELEV[g.slice(J, I, bot1)];
            if (convertible1 && HNEW[c] < top && !soil(c)) top = HNEW[c];
            const float r1 = static_cast<float>((top - bottom) * 0.5 / static_cast<double>(kv1));

            const float lower_top = BOTELEV[g.slice(J, I, top2)];
            float z = static_cast<float>(
                (static_cast<double>(lower_top) - static_cast<double>(BOTELEV[g.slice(J, I, bot2)])) * 0.5);
            if (convertible2 && HNEW[cb] < lower_top && !soil(cb)) z = 0.0f;
            const float r2 = z / kv2;

            const double area = static_cast<double>(DELR[J - 1]) * static_cast<double>(DELC[I - 1]);
            if (bed == 0) {
                CV[c] = static_cast<float>(area / (static_cast<double>(r1) + static_cast<double>(r2)));
                continue;
            }
            const float vkcb = VKCB[g.at(J, I, bed)];
            if (!(vkcb > 0.0f)) continue;
            const float bed_top = BOTELEV[g.slice(J, I, bot1)];
            const float bed_bottom = BOTELEV[g.slice(J, I, bot1 + 1)];
            const float d = bed_top - bed_bottom;
            if (d < 0.0f) {
                io.write(IULIST,
                         "(1X/1X,'Negative confining bed thickness below cell (Layer,row,col)',I4,',',I5,',',I5)", K, I,
                         J);
                io.write(IULIST, "(1X,'Top elevation, bottom elevation:',1P,2G13.5)", bed_top, bed_bottom);
                USTOP(" ");
            }
            const float rb = d / vkcb;
            CV[c] = static_cast<float>(area /
                                       ((static_cast<double>(r1) + static_cast<double>(rb)) + static_cast<double>(r2)));
        }
    }
}

}  // namespace vld
