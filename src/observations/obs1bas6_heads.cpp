// Head-observation equivalents and sensitivities after each time step: the
// check against dry and inactive cells (re-interpolation or omission), the
// interpolation of the heads in space, layers and time, head changes.
#include <cmath>

#include "context/simulation.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_hob.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Observation N (HOBREC field 4 k, fraction f) takes part in step s when
// its value is taken at the end of step s, or when it lies in step s (its
// value then runs from the end of step s-1 to the end of step s). One at
// the very start of a transient first period (k 0, f 0) takes the starting
// heads in step 1.
bool due(int k, float f, int s) { return k == s || (k == s - 1 && (f > 0.0f || k == 0)); }

// The value of observation N is complete after step s: a head change then
// subtracts the current value of its reference observation.
bool complete(int k, float f, int s) {
    return (k == s && f == 0.0f) || (k == s - 1 && f > 0.0f) || (k == 0 && f == 0.0f && s == 1);
}

// The cells and weights of one observation.
struct HeadStencil {
    std::int64_t own = 0;          // 0-based index of the own cell in layer 1
    std::int64_t column_step = 0;  // to the column neighbour
    std::int64_t row_step = 0;     // to the row neighbour
    const float* coef = nullptr;
    const std::int32_t* layers = nullptr;  // multilayer: MAXM layers (0 ends the list)
    const float* proportions = nullptr;
    int single_layer = 0;  // the layer of a single-layer observation
    int slots = 1;         // layers to walk
    std::int64_t plane = 0;

    int layer(int k) const { return layers == nullptr ? single_layer : layers[k]; }
    // True when every cell the interpolation gives weight to is active.
    bool usable(const std::int32_t* IBOUND) const {
        auto layer_usable = [&](std::int64_t c) {
            // All four tests at once: the loads do not wait for one another.
            return !((IBOUND[c] == 0) | ((coef[3] != 0.0f) & (IBOUND[c + row_step + column_step] == 0)) |
                     ((coef[1] != 0.0f) & (IBOUND[c + column_step] == 0)) |
                     ((coef[2] != 0.0f) & (IBOUND[c + row_step] == 0)));
        };
        if (layers == nullptr) return layer_usable(cell(single_layer));
        for (int k = 0; k < slots; ++k) {
            if (layers[k] == 0) break;
            if (!layer_usable(cell(layers[k]))) return false;
        }
        return true;
    }
    float proportion(int k) const { return layers == nullptr ? 1.0f : proportions[k]; }
    std::int64_t cell(int L) const { return own + static_cast<std::int64_t>(L - 1) * plane; }

    // The interpolated value of an array of the grid, summed in double.
    template <class T>
    double value(const T* X) const {
        const double c1 = coef[0], c2 = coef[1], c3 = coef[2], c4 = coef[3];
        auto layer_value = [&](const T* x) {
            return c1 * static_cast<double>(x[0]) + c2 * static_cast<double>(x[column_step]) +
                   c3 * static_cast<double>(x[row_step]) + c4 * static_cast<double>(x[row_step + column_step]);
        };
        if (layers == nullptr) return layer_value(X + cell(single_layer));
        double v = 0.0;
        for (int k = 0; k < slots; ++k) {
            const int L = layers[k];
            if (L == 0) break;
            v += static_cast<double>(proportions[k]) * layer_value(X + cell(L));
        }
        return v;
    }
};

struct HeadWalk {
    Simulation& sim;
    HeadObservationArrays h;
    int NUMCOL, NUMROW, MAXM;

    std::int32_t rec(int field, int N) const { return h.HOBREC[5 * (N - 1) + (field - 1)]; }

    // MREC counts the multilayer observations up to N (1 for the first).
    HeadStencil stencil(int N, int MREC) const {
        HeadStencil st;
        const int I = rec(2, N), J = rec(3, N);
        st.plane = static_cast<std::int64_t>(NUMCOL) * NUMROW;
        st.own = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
        st.column_step = h.HOBCDIR[N - 1];
        st.row_step = static_cast<std::int64_t>(h.HOBRDIR[N - 1]) * NUMCOL;
        st.coef = h.HOBCOEF + 4 * (N - 1);
        const int LAYER = rec(1, N);
        if (LAYER >= 0) {
            st.single_layer = LAYER;
        } else {
            const std::size_t slots = static_cast<std::size_t>(MAXM);
            st.layers = h.MLAY + static_cast<std::size_t>(MREC - 1) * slots;
            st.proportions = h.MLPR + static_cast<std::size_t>(MREC - 1) * slots;
            st.slots = MAXM;
        }
        return st;
    }
};

void omit(Simulation& sim, float* OBSWT, int N, const char* message) {
    ++sim.obs.NHOMIT;
    OBSWT[N - 1] = -std::fabs(OBSWT[N - 1]);
    sim.io.write(sim.IULIST, message, N, sim.drv.OBSNAM.at(N));
}

constexpr const char* MESSAGE_A =
    "(/,' HEAD OBS#',I5,', ID ',A12,' OMITTED BECAUSE INITIAL OBSERVATION IS DRY OR',/,"
    "' HAS HAD ITS INTERPOLATION CHANGED (OBS1BAS6HFM)')";
constexpr const char* MESSAGE_B = "(/,' HEAD OBS#',I5,', ID ',A12,' IS DRY -- OMIT (OBS1BAS6HFM)')";
constexpr const char* MESSAGE_C =
    "(/,' INTERPOLATION FOR HEAD OBS#',I5,', ID ',A12,' CHANGED BECAUSE AT LEAST ONE',/,"
    "' NEIGHBORING CELL REQUIRED FOR INTERPOLATION IS DRY OR INACTIVE (OBS1BAS6HFM)')";
constexpr const char* MESSAGE_D =
    "(/,' HEAD OBS#',I5,', ID ',A12,' OMITTED BECAUSE IBOUND=0 FOR CELL(S)',/,"
    "' REQUIRED FOR INTERPOLATION AND OBSERVATION IS MULTILAYER OR INVOLVES',/,"
    "' TEMPORAL INTERPOLATION (OBS1BAS6HFM)')";

// The check of observation N, due in step s: an observation that needs a
// dry or inactive cell is re-interpolated or omitted. True when N was
// re-interpolated.
bool check_cells(Simulation& sim, const HeadWalk& w, int N, const HeadStencil& st, float f, float* OBSWT) {
    Obs1Bas6& o = sim.obs;
    const std::int32_t* IBOUND = sim.IBOUND();
    const int R = w.rec(5, N);
    if (R > 0 && !(o.HOBMOVED[static_cast<std::size_t>(R - 1)] == 0 && OBSWT[R - 1] >= 0.0f)) {
        omit(sim, OBSWT, N, MESSAGE_A);
        return false;
    }
    const float* c = st.coef;
    for (int slot = 0; slot < st.slots; ++slot) {
        const int L = st.layer(slot);
        if (L == 0) return false;
        const std::int64_t cell = st.cell(L);
        if (IBOUND[cell] == 0) {
            omit(sim, OBSWT, N, MESSAGE_B);
            return false;
        }
        const bool neighbour_dry = (c[3] != 0.0f && IBOUND[cell + st.row_step + st.column_step] == 0) ||
                                   (c[1] != 0.0f && IBOUND[cell + st.column_step] == 0) ||
                                   (c[2] != 0.0f && IBOUND[cell + st.row_step] == 0);
        if (!neighbour_dry) continue;
        const bool single_layer = w.rec(1, N) > 0 || o.MAXM == 1;
        if (single_layer && !(f > 0.0f)) {
            sim.io.write(sim.IULIST, MESSAGE_C, N, sim.drv.OBSNAM.at(N));
            SOBS1BAS6HIB(w.rec(2, N), w.rec(3, N), st.layer(0), w.h.HOBROFF[N - 1], w.h.HOBCOFF[N - 1], sim.NUMCOL,
                         sim.NUMROW, sim.DELR(), sim.DELC(), IBOUND, w.h.HOBCOEF + 4 * (N - 1), w.h.HOBRDIR[N - 1],
                         w.h.HOBCDIR[N - 1]);
            o.HOBMOVED[static_cast<std::size_t>(N - 1)] = 1;
            return true;
        }
        omit(sim, OBSWT, N, MESSAGE_D);
        return false;
    }
    return false;
}

}  // namespace

void OBS1BAS6HFM(Simulation& sim) {
    Obs1Bas6& o = sim.obs;
    const DriverState& d = sim.drv;
    const int s = sim.bas.ISTEPALL;
    if (s == 1) o.NHOMIT = 0;
    const HeadWalk w{sim, head_observation_arrays(sim), sim.NUMCOL, sim.NUMROW, sim.obs.MAXM};
    float* OBSSIM = sim.X.ptr(o.loc.OBSSIM);
    float* OBSWT = sim.X.ptr(o.loc.OBSWT);
    const float* OBSFRAC = sim.X.ptr(o.loc.OBSFRAC);
    const double* HNEW = sim.HNEW();
    const float* STRT = sim.STRT();
    const std::int32_t* IBOUND = sim.IBOUND();
    const bool estimating = sim.PROCMODE >= 1;

    // Each due observation is checked, then valued. A value depends only on
    // the observation's own check and on its reference observation, which
    // comes before it, so one walk gives what a check pass over all
    // observations followed by a value pass gives.
    int MREC = 0;
    for (int N = 1; N <= o.NH; ++N) {
        if (w.rec(1, N) < 0) ++MREC;
        const int k = w.rec(4, N);
        const float f = OBSFRAC[N - 1];
        if (!due(k, f, s)) continue;
        HeadStencil st = w.stencil(N, MREC);
        // The full check only where something may be wrong.
        if (OBSWT[N - 1] > 0.0f && (w.rec(5, N) > 0 || !st.usable(IBOUND)) && check_cells(sim, w, N, st, f, OBSWT))
            st = w.stencil(N, MREC);
        if (estimating && OBSWT[N - 1] < 0.0f) continue;
        const double V = st.value(HNEW);
        float& value = OBSSIM[N - 1];
        if (k == s) value = static_cast<float>(V);
        if (s == 1 && k == 0) value = static_cast<float>(st.value(STRT));
        if (f > 0.0f && k == s - 1)
            value = static_cast<float>(static_cast<double>(value) +
                                       (V - static_cast<double>(value)) * static_cast<double>(f));
        const int R = w.rec(5, N);
        if (R > 0 && complete(k, f, s)) value = value - OBSSIM[R - 1];
    }

    if (o.NHOMIT > 0) {
        sim.io.write(sim.IULIST,
                     "(/,I6,' OF',I5,' OBSERVATIONS OMITTED.  EXECUTION STOPS IF NUMBER OF REMAINING',/,"
                     "' OBSERVATIONS IS LESS THAN OR EQUAL TO NUMBER OF PARAMETERS')",
                     o.NHOMIT, o.ND);
    }
    if (d.IYCFLG < 1 && sim.PESFLG > 0 && o.ND - o.NHOMIT <= d.NPE) {
        sim.io.write(sim.IULIST,
                     "(/,'THE NUMBER OF PARAMETERS TO BE ESTIMATED EQUALS OR EXCEEDS THE NUMBER OF "
                     "OBSERVATIONS -- STOP EXECUTION')");
        USTOP(" ");
    }
}

void OBS1BAS6HDR(Simulation& sim) {
    const Obs1Bas6& o = sim.obs;
    const DriverState& d = sim.drv;
    const int s = sim.bas.ISTEPALL;
    const int position = d.ISENPOS;
    if (position < 1 || position > d.NPE) return;
    const int P = sim.par.SENORDER[position];
    const std::int64_t ln_at = static_cast<std::int64_t>(d.LN) + P - 1;
    const bool logarithm = P >= 1 && ln_at <= sim.IX.length() && sim.IX.at(ln_at) > 0;
    const double scale = logarithm ? static_cast<double>(sim.par.PARVALUE[P]) : 1.0;
    const HeadWalk w{sim, head_observation_arrays(sim), sim.NUMCOL, sim.NUMROW, sim.obs.MAXM};

    float* OBSSENS = sim.X.ptr(o.loc.OBSSENS);
    const float* OBSWT = sim.X.ptr(o.loc.OBSWT);
    const float* OBSFRAC = sim.X.ptr(o.loc.OBSFRAC);
    const double* HSENS = sim.Z.ptr(d.HSENS);
    const bool estimating = sim.PROCMODE >= 1;
    const std::size_t NPE = static_cast<std::size_t>(d.NPE);
    auto sens = [&](int N) -> float& {
        return OBSSENS[static_cast<std::size_t>(N - 1) * NPE + static_cast<std::size_t>(position - 1)];
    };
    int MREC = 0;
    for (int N = 1; N <= o.NH; ++N) {
        if (w.rec(1, N) < 0) ++MREC;
        if (estimating && OBSWT[N - 1] < 0.0f) continue;
        const int k = w.rec(4, N);
        const float f = OBSFRAC[N - 1];
        if (!due(k, f, s)) continue;
        const double S = w.stencil(N, MREC).value(HSENS) * scale;
        float& value = sens(N);
        if (k == s) value = static_cast<float>(S);
        if (f > 0.0f && k == s - 1)
            value = static_cast<float>(static_cast<double>(value) +
                                       (S - static_cast<double>(value)) * static_cast<double>(f));
        const int R = w.rec(5, N);
        if (R > 0 && complete(k, f, s)) value = value - sens(R);
    }
}

}  // namespace vld
