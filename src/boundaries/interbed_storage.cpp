// Storage of interbeds in instant equilibrium with their cell.
#include "boundaries/interbed_storage.hpp"

#include <cstdint>

#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"

namespace vld {

namespace {

// The terms of one cell; T is the type the right-hand side is evaluated in.
template <class T>
void cell_terms(float& rightside, float& headcoef, float RDT, float se, float sv, float hc, double hnew, float hprev) {
    const float r1 = RDT * se;
    // The comparison stays in double, so a head below hc by less than float resolution already
    // counts as inelastic.
    const float r2 = hnew < static_cast<double>(hc) ? RDT * sv : r1;
    // With r1 = 2, r2 = 20, hc = 50 and hprev = 52 the right-hand side drops by 18 * 50 + 2 * 52 =
    // 1004. The casts to T decide where rounding happens, so regrouping the terms can change the
    // result.
    rightside = static_cast<float>(
        (static_cast<T>(rightside) - (static_cast<T>(r2) - static_cast<T>(r1)) * static_cast<T>(hc)) -
        static_cast<T>(r1) * static_cast<T>(hprev));
    headcoef = headcoef - r2;
}

// The volume released by one cell's interbeds over a step from h0 to h.
template <class T>
float released(float se, float sv, float hc, float h0, float h) {
    // At h equal to hc both factors give the same volume. For se = 2, sv = 20, hc = 50, h0 = 52
    // and h = 49 the result is 104 + 900 - 980 = 24: 4 elastic plus 20 inelastic.
    const float s = h < hc ? sv : se;
    return static_cast<float>(
        (static_cast<T>(se) * static_cast<T>(h0) + (static_cast<T>(s) - static_cast<T>(se)) * static_cast<T>(hc)) -
        static_cast<T>(s) * static_cast<T>(h));
}

template <class T>
void formulate(Simulation& sim, const InterbedBlock& b, float RDT) {
    const std::int64_t nrc = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    // Only the grid arrays need this offset; the arrays of the block already begin at its layer.
    const std::int64_t off = (b.K - 1) * nrc;
    const double* HNEW = sim.HNEW() + off;
    const float* HPREV = sim.HPREV() + off;
    const std::int32_t* IBOUND = sim.IBOUND() + off;
    float* RIGHTSIDE = sim.RIGHTSIDE() + off;
    float* HEADCOEF = sim.HEADCOEF() + off;
    for (std::int64_t c = 0; c < nrc; ++c) {
        if (IBOUND[c] <= 0) continue;
        cell_terms<T>(RIGHTSIDE[c], HEADCOEF[c], RDT, b.SE[c], b.SV[c], b.HC[c], HNEW[c], HPREV[c]);
    }
}

template <class T>
void budget(Simulation& sim, const InterbedBlock& b, float RDT, bool SAVE, float& VOLIN, float& VOLOUT) {
    const std::int64_t nrc = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t off = (b.K - 1) * nrc;
    const double* HNEW = sim.HNEW() + off;
    const float* HPREV = sim.HPREV() + off;
    const std::int32_t* IBOUND = sim.IBOUND() + off;
    float* BUFF = sim.BUFF() + off;
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    for (int I = 1; I <= sim.NUMROW; ++I)
        for (int J = 1; J <= sim.NUMCOL; ++J) {
            const std::int64_t c = static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1);
            if (IBOUND[c] <= 0) continue;
            // The head is rounded to float before it meets HC, unlike in the formulate step.
            const float v = released<T>(b.SE[c], b.SV[c], b.HC[c], HPREV[c], static_cast<float>(HNEW[c]));
            // Dividing by the cell area turns the volume into a thickness. The sum grows on every
            // call, so a second call for the same step would count it twice.
            b.COMPACT[c] = v / (DELR[J - 1] * DELC[I - 1]) + b.COMPACT[c];
            // BUFF is added to and not cleared here, so several blocks of one layer accumulate.
            if (SAVE) BUFF[c] = v * RDT + BUFF[c];
            if (v > 0.0f) VOLIN += v;
            if (v < 0.0f) VOLOUT -= v;
        }
}

}  // namespace

void interbed_block_formulate(Simulation& sim, const InterbedBlock& b, float RDT, InterbedArithmetic arithmetic) {
    if (arithmetic == InterbedArithmetic::single)
        formulate<float>(sim, b, RDT);
    else
        formulate<long double>(sim, b, RDT);
}

void interbed_block_budget(Simulation& sim, const InterbedBlock& b, float RDT, bool SAVE, float& VOLIN, float& VOLOUT,
                           InterbedArithmetic arithmetic) {
    if (arithmetic == InterbedArithmetic::single)
        budget<float>(sim, b, RDT, SAVE, VOLIN, VOLOUT);
    else
        budget<long double>(sim, b, RDT, SAVE, VOLIN, VOLOUT);
}

// Belongs after the budget of the step, which still needs the old HC. In the example of h0 = 52
// and h = 49, lowering HC from 50 to 49 first would leave 2 * 3 = 6 released instead of 24.
void interbed_block_lower_critical_heads(Simulation& sim, const InterbedBlock& b) {
    const std::int64_t nrc = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t off = (b.K - 1) * nrc;
    const double* HNEW = sim.HNEW() + off;
    const std::int32_t* IBOUND = sim.IBOUND() + off;
    for (std::int64_t c = 0; c < nrc; ++c) {
        if (IBOUND[c] <= 0) continue;
        const float h = static_cast<float>(HNEW[c]);
        if (h < b.HC[c]) b.HC[c] = h;
    }
}

void add_interbed_volume_term(Simulation& sim, std::string_view TEXT, float VOLIN, float VOLOUT, float RDT) {
    const int N = next_budget_row(sim.io, sim.NBUDTERM, TEXT, sim.IULIST);
    std::array<float, 4>& row = sim.BUDVAL[N];
    row[2] = VOLIN * RDT;
    row[3] = VOLOUT * RDT;
    // The cumulative columns take the volumes themselves, not the rates, and carry over from
    // earlier steps.
    row[0] = row[0] + VOLIN;
    row[1] = row[1] + VOLOUT;
    sim.BUDNAM[N] = TEXT;
    // N is 0-based, so the count of rows in use becomes N + 1 and the next term gets a new row.
    sim.NBUDTERM = N + 1;
    check_budget_row(sim.io, row, TEXT, sim.IULIST);
}

void print_layer_by_code(Simulation& sim, const float* values, std::string_view TEXT, int layer, int code) {
    // A code of -7 reaches ULAPRS as 7; zero goes to ULAPRW.
    if (code < 0)
        ULAPRS(sim.io, values, TEXT, sim.STEPNUM, sim.PERNUM, sim.NUMCOL, sim.NUMROW, layer, -code, sim.IULIST);
    else
        ULAPRW(sim.io, values, TEXT, sim.STEPNUM, sim.PERNUM, sim.NUMCOL, sim.NUMROW, layer, code, sim.IULIST);
}

}  // namespace vld
