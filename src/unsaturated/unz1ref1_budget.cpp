// Richards-equation package: the budget of a time step and the saturation
// output. "   SOIL MOISTURE" is the water released from or taken into the
// pore space by the change of saturation over the step, "   UNSAT STORAGE"
// the specific storage of the soil cells weighted by the mean of their
// start and end saturations; both are summed in double precision and saved
// cell by cell when output control asks.
#include <string_view>
#include <utility>

#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "unsaturated/unz1ref1.hpp"
#include "unsaturated/unz1ref1_output.hpp"
#include "unsaturated/unz1ref1_tables.hpp"
#include "unsaturated/unz_files.hpp"

namespace vld {

namespace {

// Both labels are padded to sixteen characters, and each serves its saved cell-by-cell record as
// well as its budget entry, so the two carry the same name.
constexpr std::string_view MOISTURE_LABEL = "   SOIL MOISTURE";
constexpr std::string_view STORAGE_LABEL = "   UNSAT STORAGE";

// Splits a signed rate so that both sums stay non-negative: a q of -2.5 raises OUT by 2.5. A zero
// rate changes neither.
inline void accumulate(float q, double& IN, double& OUT) {
    if (q > 0.0f)
        IN += q;
    else if (q < 0.0f)
        OUT -= q;
}

}  // namespace

void UNZ1REF1BD(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* BOTELEV, const int* BOTIDX,
                const float* SATTIM, int NUMCOL, int NUMROW, int NUMLAY, int IUSAT, int NSATTIM, int ISATOPT,
                int STEPNUM, int PERNUM, const float* DELR, const float* DELC, float TPER, float TSIM, int& NBUDTERM,
                BudgetValues& BUDVAL, BudgetNames& BUDNAM, float DELT, const float* HPREV, int ICBCFL, int IULPFCB,
                int IUBCFCB, const SoilTables& soils, const std::int32_t* SOILTYP, const float* STOPRIM, float* BUFF,
                int IULIST) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;

    // Visits soil cells in layer, row and column order. The visitor gets a zero-based cell index
    // n, but one-based soil type j, column J and row I. Inactive cells are visited too, so a
    // visitor that must leave them out has to test IBOUND itself.
    auto for_each_soil_cell = [&](auto&& visit) {
        for (int K = 1; K <= NUMLAY; ++K) {
            // The top is the elevation plane just before the layer's own bottom plane, not the
            // bottom of layer K-1. With BOTIDX 1 and 3 for two layers, the second lies between
            // planes 2 and 3.
            const float* top = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1] - 1) * NRC;
            const float* bot = BOTELEV + static_cast<std::int64_t>(BOTIDX[K - 1]) * NRC;
            for (int I = 1; I <= NUMROW; ++I)
                for (int J = 1; J <= NUMCOL; ++J) {
                    // With 10 columns and 5 rows, the cell in layer 2, row 3, column 4 has n2d =
                    // 23 and n = 73.
                    const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                    const std::int64_t n = (K - 1) * NRC + n2d;
                    const int j = SOILTYP[n];
                    if (j <= 0) continue;
                    visit(n, j, J, I, top[n2d], bot[n2d]);
                }
        }
    };

    // Saturations (or moisture contents) at the end of the step, written at
    // the output times.
    if (IUSAT != 0 && output_time_due(SATTIM, NSATTIM, PERNUM, STEPNUM, TSIM, 0.005f)) {
        // The visitor writes soil cells only, so without this ordinary cells would show whatever
        // BUFF held before.
        for (std::int64_t n = 0; n < NIJK; ++n) BUFF[n] = 0.0f;
        for_each_soil_cell([&](std::int64_t n, int j, int, int, float top, float bot) {
            const float S = soils.cell_saturation(j, static_cast<float>(HNEW[n]), (top + bot) / 2.0f);
            // A saturation of 0.5 in a soil of porosity 0.4 is stored as a moisture content of
            // 0.2.
            BUFF[n] = ISATOPT >= 1 ? S : S * soils.POROS[j - 1];
        });
        const bool saturations = ISATOPT > 0;
        io.write(IULIST, "(1X/1X,A,' UNIT',I4,' AT END OF TIME STEP',I3,', STRESS PERIOD',I3)",
                 saturations ? "SATURATIONS WILL BE SAVED ON" : "MOISTURE CONTENTS  WILL BE SAVED ON", IUSAT, STEPNUM,
                 PERNUM);
        write_saturation_layers(io, BUFF, saturations ? "      SATURATION" : "   SOIL MOISTURE", STEPNUM, PERNUM, TPER,
                                TSIM, NUMCOL, NUMROW, NUMLAY, IUSAT, IBOUND);
    }

    // The two rate arrays in turn, each summed and saved.
    const float rdt = 1.0f / DELT;
    // Both terms share BUFF, so each call must save its rates before the next one clears them. The
    // sums run in double precision and are narrowed only on return.
    auto term = [&](std::string_view label, auto&& rate) {
        double IN = 0.0, OUT = 0.0;
        for (std::int64_t n = 0; n < NIJK; ++n) BUFF[n] = 0.0f;
        for_each_soil_cell([&](std::int64_t n, int j, int J, int I, float top, float bot) {
            // Inactive and specified-head cells keep a rate of 0 and add nothing to the totals.
            if (IBOUND[n] <= 0) return;
            const float zc = (top + bot) / 2.0f;
            const float h = static_cast<float>(HNEW[n]);
            const float sold = soils.cell_saturation(j, HPREV[n], zc);
            const float snew = soils.cell_saturation(j, h, zc);
            const float Q = rate(n, j, J, I, top - bot, zc, h, sold, snew);
            BUFF[n] = Q;
            accumulate(Q, IN, OUT);
        });
        save_soil_budget(io, ICBCFL, IULPFCB, IUBCFCB, STEPNUM, PERNUM, label, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST,
                         DELT, TPER, TSIM, IBOUND);
        return std::pair<float, float>(static_cast<float>(IN), static_cast<float>(OUT));
    };
    const auto moisture =
        term(MOISTURE_LABEL, [&](std::int64_t, int j, int J, int I, float thick, float, float, float sold, float snew) {
            // Positive when the cell drains, which counts as inflow to the budget. A 10 by 10
            // cell, 2 thick, with porosity 0.4, falling from saturation 0.8 to 0.7 over a step of
            // 2, gives 80 * 0.1 / 2 = 4.
            return ((((soils.POROS[j - 1] * DELR[J - 1]) * DELC[I - 1]) * thick) * (sold - snew)) * rdt;
        });
    const auto storage =
        term(STORAGE_LABEL, [&](std::int64_t n, int, int, int, float, float zc, float h, float sold, float snew) {
            // Without primary storage every rate is 0, yet the term is still saved and listed.
            const float sp = STOPRIM != nullptr ? STOPRIM[n] : 0.0f;
            const float dh = HPREV[n] - h;
            // A and B are the storage coefficients at the start and end heads, and their mean
            // multiplies the head drop. At or above the cell centre the weight is 1. With rdt * sp
            // = 10, centre 5, heads 6 then 4 and snew 0.8, A is 10, B is 8 and the rate is 18 * 2
            // / 2 = 18.
            const float A = HPREV[n] >= zc ? rdt * sp : (rdt * sp) * sold;
            const float B = h >= zc ? rdt * sp : (rdt * sp) * snew;
            return ((A + B) * dh) / 2.0f;
        });
    // Both terms are entered on every call, moisture first, even when their totals are zero, so
    // their order is the same in each step.
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, MOISTURE_LABEL, moisture.first, moisture.second, IULIST);
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, STORAGE_LABEL, storage.first, storage.second, IULIST);
}

void UNZ1REF1BD(Simulation& sim) {
    const Unz1Ref1& ref = sim.ref;
    const float* STOPRIM = soil_primary_storage(sim);
    // SATTIM keeps location 1 when no list of output times was reserved. The pointer then leads to
    // no such list, and NSATTIM or a zero IUSAT has to tell the callee so.
    UNZ1REF1BD(sim.io, sim.HNEW(), sim.IBOUND(), sim.BOTELEV(), sim.BOTIDX.data(), sim.RX.ptr(ref.loc.SATTIM),
               sim.NUMCOL, sim.NUMROW, sim.NUMLAY, ref.IUSAT, ref.NSATTIM, ref.ISATOPT, sim.STEPNUM, sim.PERNUM,
               sim.DELR(), sim.DELC(), sim.TPER, sim.TSIM, sim.NBUDTERM, sim.BUDVAL, sim.BUDNAM, sim.DELT, sim.HPREV(),
               sim.ICBCFL, sim.lpf.LPFCBUNIT, sim.bcf.BCFCBUNIT, soil_tables(sim), sim.IR.ptr(ref.loc.SOILTYP), STOPRIM,
               sim.BUFF(), sim.IULIST);
}

}  // namespace vld
