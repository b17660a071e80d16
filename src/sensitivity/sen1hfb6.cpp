// Sensitivity terms of the horizontal-flow barriers.
#include "sensitivity/sen1hfb6.hpp"

#include <algorithm>

#include "boundaries/gwf1hfb6.hpp"
#include "context/simulation.hpp"
#include "global/parutl1.hpp"

namespace vld {

namespace {

// The width of a barrier's face: DELC of the row of two cells of one row,
// else DELR of the column.
double face_width(const BarrierCells& f, const float* DELR, const float* DELC) {
    return f.I1 == f.I2 ? DELC[f.I1 - 1] : DELR[f.J1 - 1];
}
// L counts records from 1. The offset is widened before the multiplication so that a long list
// cannot overflow int.
const float* record(const float* BARLIST, int L) { return BARLIST + static_cast<std::ptrdiff_t>(L - 1) * HFB_RECLEN; }

}  // namespace

float barrier_cell_thickness(double HNEW, float TOP, float BOT) {
    // With top 10 and bottom 2, a head of 7 gives 5, a head of 12 gives 8 and a head of 1 gives 0.
    return std::max(std::min(static_cast<float>(HNEW), TOP) - BOT, 0.0f);
}

double barrier_series_derivative(const float* rec, double THK, double W, double dC0, double dTHK) {
    const double C0 = list_field(rec, hfblist::FACE_COND), hc = list_field(rec, hfblist::HYDCHR);
    const double TDW = hc * THK * W, S = C0 + TDW;
    if (S == 0.0) return 0.0;
    // The quotient rule weights dC0 by (TDW / S)^2 and the change of TDW, which is hc W dTHK, by
    // (C0 / S)^2. With C0 = TDW = 2 each weight is 4 / 16, so half the series resistance on either
    // side passes on a quarter of a change.
    return (TDW * TDW * dC0 + C0 * C0 * hc * W * dTHK) / (S * S);
}

void barrier_face_derivative(const float* rec, float C, float& DC, const float* DELC, const float* DELR, float THK1,
                             float THK2) {
    // HYDCHR is used as the record holds it, with no parameter value applied, unlike the
    // definition records below, whose HYDCHR is still multiplied by VALUE.
    const double TDW = static_cast<double>(list_field(rec, hfblist::HYDCHR)) *
                       ((static_cast<double>(THK1) + static_cast<double>(THK2)) / 2.0) *
                       face_width(barrier_cells(rec), DELR, DELC);
    const double S = TDW + static_cast<double>(C);
    // DC is both input and result, so a second call for the same face would scale it twice. With
    // TDW = 3 and C = 1 it is multiplied by 9 / 16; with TDW = 0 and C not 0 it becomes 0.
    if (S != 0.0) DC = static_cast<float>(TDW * TDW * static_cast<double>(DC) / (S * S));
}

void SSEN1HFB6MD(float C, std::string_view SELECTOR, float& DC, const float* DELC, const float* DELR,
                 const float* BARLIST, int I, int J, int K, int /*MAXBARACT*/, int /*NUMCOL*/, int NBARACT,
                 int /*NUMROW*/, float THK1, float THK2) {
    if (const float* rec = active_barrier_on_face(BARLIST, NBARACT, I, J, K, SELECTOR == "CR"))
        barrier_face_derivative(rec, C, DC, DELC, DELR, THK1, THK2);
}

void SSEN1HFB6FC(const ParameterTables& par, float* BARLIST, int SENPIDX, int MAXBARACT, int MAXBARLIST,
                 int NBARNOPAR) {
    // The span is cut to the definition part of the list, so the copy below cannot overwrite an
    // active record; a span wholly outside leaves first above last and the loop does nothing.
    const int first = std::max(par.PARSPAN[SENPIDX][1], MAXBARACT + 1);
    const int last = std::min(par.PARSPAN[SENPIDX][2], MAXBARLIST);
    for (int P = first; P <= last; ++P) {
        float* def = BARLIST + static_cast<std::ptrdiff_t>(P - 1) * HFB_RECLEN;
        const BarrierCells f = barrier_cells(def);
        // The search runs to MAXBARACT without needing the active count, because the unused
        // records are zero and match no real face.
        for (int A = NBARNOPAR + 1; A <= MAXBARACT; ++A) {
            const float* act = record(BARLIST, A);
            if (!(barrier_cells(act) == f)) continue;
            list_field(def, hfblist::FACE_COND) = list_field(act, hfblist::FACE_COND);
            break;
        }
    }
}

float barrier_conductance_derivative(const float* DEF, float VALUE, const float* BOTELEV, const float* DELC,
                                     const float* DELR, const double* HNEW, int NUMCOL, int NUMROW, const int* LAYHDEP,
                                     const std::int32_t* IBOUND, const int* BOTIDX) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const BarrierCells f = barrier_cells(DEF);
    const std::int64_t layer = static_cast<std::int64_t>(f.K - 1) * NRC;
    const std::int64_t c1 = static_cast<std::int64_t>(f.I1 - 1) * NUMCOL + (f.J1 - 1);
    const std::int64_t c2 = static_cast<std::int64_t>(f.I2 - 1) * NUMCOL + (f.J2 - 1);
    if (IBOUND[layer + c1] == 0 || IBOUND[layer + c2] == 0) return 0.0f;
    // BOTELEV holds one surface of NRC values after another: the one at BOTIDX is the layer's
    // bottom and the one just before it the layer's top.
    const float* top = BOTELEV + static_cast<std::int64_t>(BOTIDX[f.K - 1] - 1) * NRC;
    const float* bot = BOTELEV + static_cast<std::int64_t>(BOTIDX[f.K - 1]) * NRC;
    const float H1 = static_cast<float>(HNEW[layer + c1]), H2 = static_cast<float>(HNEW[layer + c2]);
    // The thickness the barrier package takes: the whole cell, or in a
    // layer whose transmissivity follows the head, from the bottom up to
    // the head where it lies below the top, never below 0.
    auto thickness = [&](std::int64_t c, float h) {
        const float t = LAYHDEP[f.K - 1] > 0 && h < top[c] ? h : top[c];
        return std::max(t - bot[c], 0.0f);
    };
    // This is the sum of the two thicknesses, not their mean; the division by 2 follows in TDW and
    // G.
    const double THK = static_cast<double>(thickness(c1, H1)) + static_cast<double>(thickness(c2, H2));
    const double TDW = THK * (static_cast<double>(list_field(DEF, hfblist::HYDCHR)) * VALUE) / 2.0;
    const double W = face_width(f, DELR, DELC);
    const double C0 = list_field(DEF, hfblist::FACE_COND);
    // TDW is linear in VALUE, so its derivative G is formed without VALUE and also holds at VALUE
    // = 0. Thicknesses 4 and 6, HYDCHR 0.2 and VALUE 3 give TDW = 3 and G = 1; with W = 2 and C0 =
    // 6, S is 12 and the result 36 x 1 x 2 / 144 = 0.5.
    const double G = THK * static_cast<double>(list_field(DEF, hfblist::HYDCHR)) / 2.0;
    const double S = TDW * W + C0;
    if (S == 0.0) return 0.0f;
    return static_cast<float>(C0 * C0 * G * W / (S * S));
}

void SEN1HFB6FM(const ParameterTables& par, const float* BOTELEV, const float* DELC, const float* DELR,
                const double* HNEW, float* BARLIST, int SENPIDX, int MAXBARACT, int MAXBARLIST, int /*NBOTELEV*/,
                int NUMCOL, int /*NUMLAY*/, int NUMROW, float* RIGHTSIDE, const int* LAYHDEP, int NBARNOPAR,
                const std::int32_t* IBOUND, const int* BOTIDX) {
    // This must come first: the derivative below reads FACE_COND from the definition records, and
    // this call brings it up to date from the active ones.
    SSEN1HFB6FC(par, BARLIST, SENPIDX, MAXBARACT, MAXBARLIST, NBARNOPAR);
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const float value = par.PARVALUE[SENPIDX];
    const int first = std::max(par.PARSPAN[SENPIDX][1], MAXBARACT + 1);
    const int last = std::min(par.PARSPAN[SENPIDX][2], MAXBARLIST);
    for (int P = first; P <= last; ++P) {
        const float* def = record(BARLIST, P);
        const float DC = barrier_conductance_derivative(def, value, BOTELEV, DELC, DELR, HNEW, NUMCOL, NUMROW, LAYHDEP,
                                                        IBOUND, BOTIDX);
        if (DC == 0.0f) continue;
        const BarrierCells f = barrier_cells(def);
        const std::int64_t layer = static_cast<std::int64_t>(f.K - 1) * NRC;
        const std::int64_t c1 = layer + static_cast<std::int64_t>(f.I1 - 1) * NUMCOL + (f.J1 - 1);
        const std::int64_t c2 = layer + static_cast<std::int64_t>(f.I2 - 1) * NUMCOL + (f.J2 - 1);
        const float DH = static_cast<float>(HNEW[c1]) - static_cast<float>(HNEW[c2]);
        // With DC = 0.5 and heads 10 and 8, the second cell's entry falls by 1 and the first
        // cell's rises by 1. The equal and opposite terms keep the exchange balanced between the
        // cells.
        RIGHTSIDE[c2] -= DC * DH;
        RIGHTSIDE[c1] += DC * DH;
    }
}

void SEN1HFB6FM(Simulation& sim) {
    const Gwf1Hfb6& h = sim.hfb;
    // The list is passed as a pointer into RX, so the face conductances copied into the
    // definitions stay there after the call.
    SEN1HFB6FM(sim.par, sim.BOTELEV(), sim.DELC(), sim.DELR(), sim.HNEW(), sim.RX.ptr(h.HFBLIST), sim.drv.SENPIDX,
               h.MXBARACT, h.MXBARLST, sim.NBOTELEV, sim.NUMCOL, sim.NUMLAY, sim.NUMROW, sim.RIGHTSIDE(),
               sim.LAYHDEP.data(), h.NBARDIR, sim.IBOUND(), sim.BOTIDX.data());
}

}  // namespace vld
