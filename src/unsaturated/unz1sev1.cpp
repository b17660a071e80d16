/*
 * Computes soil evaporation once, in a column walk that both the formulation and the budget drive
 * with their own visitor, so the two use the same rate formula. Allocation reserves the arrays and
 * output lists, the preparation routines fill them, and each later call wraps pointers to them in
 * a short-lived view over heads, conductivities and soil tables. The formulation adds each rate to
 * the right-hand side; the budget recomputes the rates from the heads it is given, sums them and
 * writes the chosen output. Both share the marks for layers without conductivity, which are turned
 * into warnings after each walk.
 */
#include "unsaturated/unz1sev1.hpp"

#include <string>

#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/utl6_arrays.hpp"
#include "global/utl6_cbc.hpp"
#include "unsaturated/unz1ref1_tables.hpp"
#include "unsaturated/unz_cells.hpp"
#include "unsaturated/unz_files.hpp"

namespace vld {

namespace {

constexpr std::string_view LABEL = "SOIL EVAPORATION";

// The evaporation of each column, the same in the formulation and the
// budget. The columns go in blocks: first the table interval of each
// evaporating cell's pressure head below saturation (a logarithm each,
// independent of one another), then the rates.
struct Columns {
    // The view is filled by position in FM and BD, so the member order must match both brace
    // lists. DELR and DELC have the same type: swapping them would still compile.
    const float* PEV;
    float HA;
    const float* SRES;
    const std::int32_t* SEL;
    const double* HNEW;
    const float* BOTELEV;
    const int* BOTIDX;
    const std::int32_t* IBOUND;
    int NUMCOL, NUMROW;
    // Held by reference: the object must outlive the walk. The phase routines pass a temporary,
    // which lives until the call they make has ended.
    const LayerConductivity& KH;
    const float* DELR;
    const float* DELC;
    const SoilTables& soils;
    const std::int32_t* SOILTYP;
    int* KHMISSING;

    // Calls VISIT(N, E) for the evaporating cell N (0-based) of every
    // column, rows in order, with its rate E (> 0, or 0 when the cell is
    // inactive, not a soil cell, or its pressure head does not exceed HA).
    template <class Visit>
    void rates(Visit&& visit) const {
        const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
        // With 600 columns the blocks are 0-255, 256-511 and 512-599; interval_of is indexed by c
        // - first and reused for each block.
        constexpr std::int64_t BLOCK = 256;
        int interval_of[BLOCK];
        // Depth reference for the pressure head: the mid-height of the cell, so pressure head is
        // head minus this elevation. Both passes must use it alike.
        auto centre = [&](int K, std::int64_t c) {
            return (layer_top(BOTELEV, BOTIDX, NRC, K)[c] + layer_bottom(BOTELEV, BOTIDX, NRC, K)[c]) / 2.0f;
        };
        for (std::int64_t first = 0; first < NRC; first += BLOCK) {
            const std::int64_t last = first + BLOCK < NRC ? first + BLOCK : NRC;
            for (std::int64_t c = first; c < last; ++c) {
                const int K = SEL[c];
                const std::int64_t n = (K - 1) * NRC + c;
                // -1 marks a cell that needs no table lookup: inactive, not soil, without
                // conductivity, or saturated.
                int i = -1;
                if (IBOUND[n] > 0 && SOILTYP[n] > 0 && KH.exists(K)) {
                    // Head is narrowed to float here exactly as in the second pass. If the two
                    // differed, a cell near saturation could be taken as saturated here and
                    // unsaturated there, and the lookup would receive interval -1.
                    const float h = static_cast<float>(HNEW[n]);
                    const float zc = centre(K, c);
                    if (!(h >= zc)) i = soils.interval(h - zc);
                }
                interval_of[c - first] = i;
            }
            // Row and column of the block's first cell, then cell by cell.
            int I = static_cast<int>(first / NUMCOL) + 1;
            // J starts one column short because the loop increments it before use. With NUMCOL =
            // 100 and first = 256, I = 3 and J = 56, so the first cell becomes column 57 of row 3.
            int J = static_cast<int>(first % NUMCOL);
            for (std::int64_t c = first; c < last; ++c) {
                if (++J > NUMCOL) {
                    J = 1;
                    ++I;
                }
                const int K = SEL[c];
                // SEL counts layers from 1, and layers are stored one after another, NRC cells
                // each: layer 2 of column c is at NRC + c.
                const std::int64_t n = (K - 1) * NRC + c;
                float E = 0.0f;
                if (IBOUND[n] > 0 && SOILTYP[n] > 0) {
                    if (!KH.exists(K)) {
                        // Only an unmarked layer is set to 1, so that a layer already warned of
                        // (2) does not fall back and get reported again.
                        if (KHMISSING[K - 1] == 0) KHMISSING[K - 1] = 1;
                    } else {
                        const float h = static_cast<float>(HNEW[n]);
                        const float zc = centre(K, c);
                        const float hp = h - zc;
                        // At or above saturation the relative conductivity is 1 and the tables are
                        // not consulted; this test is the exact complement of the one in the first
                        // pass.
                        const float kr = h >= zc ? 1.0f : soils.conductivity(SOILTYP[n], hp, interval_of[c - first]);
                        // For example, hp = -10, HA = -100, kr = 0.5, KH = 0.2, SRES = 0.1 and a
                        // 10 by 10 cell give 90 * 0.01 * 100 = 90. With PEV = 50 the rate is cut
                        // to 50; with PEV = 120 it stays 90.
                        const float q = ((hp - HA) * (kr * KH.at(K, c) * SRES[c])) * DELC[I - 1] * DELR[J - 1];
                        // A pressure head at or below HA gives q <= 0 and leaves E at 0, so the
                        // soil never gains water from the air.
                        if (q > 0.0f) E = q < PEV[c] ? q : PEV[c];
                    }
                }
                // Called for every column, even with a zero rate; the visitors skip zeros
                // themselves.
                visit(n, E);
            }
        }
    }
};

}  // namespace

void UNZ1SEV1AL(Simulation& sim) {
    Units& io = sim.io;
    Unz1Sev1& sev = sim.sev;
    const int IN = sim.TYPEUNIT[slot::SEV];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1SEV1AL";

    static constexpr OutputChoiceText text{
        "IUSEV",
        "NSEVTIM",
        "NSEVCEL",
        "(1X,'NO SURFACE EVAPORATION OUTPUT REQUESTED')",
        "(1X,'SURFACE EVAPORATION FLOW RATES WILL BE SAVED ON',' UNIT',I4)",
        "(1X,'SURFACE EVAPORATION FLOW RATES WILL BE SAVED FOR',1X,I5,1X,'USER-DEFINED TIMES DURING THE "
        "SIMULATION')",
        "(1X,'SURFACE EVAPORATION FLOW RATES WILL BE SAVED FOR',' ALL TIME STEPS IN EACH STRESS PERIOD')",
        "(1X,'SEV FLOW RATES WILL BE SAVED FOR ',1X,I5,1X,'USER-DEFINED CELL LOCATIONS')",
        "(1X,'SEV FLOW RATES WILL BE SAVED FOR ALL MODEL CELLS')"};
    const OutputChoice choice = read_output_choice(io, IN, out_unit, "SEV", ROUTINE, text);
    sev.IUSEV = choice.unit;
    sev.NSEVTIM = choice.times;
    sev.NSEVCEL = choice.cells;

    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    // Remembered so that the space this package takes can be reported as a difference once all
    // reservations are made.
    const std::int64_t first_rx = sim.RX.next(), first_ir = sim.IR.next();
    const bool output = sev.IUSEV != 0;
    // Each entry takes two numbers, so 5 output times reserve 10 reals. Without output or without
    // a list nothing is reserved and the location stays 1.
    sev.loc.SEVTIM = output && sev.NSEVTIM > 0 ? sim.RX.reserve(2 * static_cast<std::int64_t>(sev.NSEVTIM)) : 1;
    sev.loc.PEV = sim.RX.reserve(NRC);
    sev.loc.SRES = sim.RX.reserve(NRC);
    sev.loc.SEVCEL = output && sev.NSEVCEL > 0 ? sim.IR.reserve(2 * static_cast<std::int64_t>(sev.NSEVCEL)) : 1;
    sev.loc.SEL = sim.IR.reserve(NRC);
    print_list_array_use(io, out_unit, "SEV", sim.RX.next() - first_rx, sim.IR.next() - first_ir);

    // Clears the record of arrays already read, so reuse in a period counts only what this pass
    // has read.
    sev.read = {};
    conductivity_planes(sim, sev.KHPLANE.data());
}

void UNZ1SEV1RPP(Simulation& sim) {
    Units& io = sim.io;
    Unz1Sev1& sev = sim.sev;
    const int IN = sim.TYPEUNIT[slot::SEV];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1SEV1RPP";
    // Without output the lists have no space reserved, so this return must come before anything is
    // read into them.
    if (sev.IUSEV == 0) return;
    read_output_lists(io, IN, out_unit, sev.NSEVTIM, sim.RX.ptr(sev.loc.SEVTIM), sev.NSEVCEL,
                      sim.IR.ptr(sev.loc.SEVCEL), sim.NUMCOL, sim.NUMROW, "SEV", ROUTINE);
    open_output_file(io, sev.IUSEV, derived_file_name(sim.run.NAMEFILE, ".SEO"), out_unit, "SOIL EVAPORATION", ROUTINE);
}

void UNZ1SEV1RP(Simulation& sim) {
    Units& io = sim.io;
    Unz1Sev1& sev = sim.sev;
    const int IN = sim.TYPEUNIT[slot::SEV];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1SEV1RP";
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;

    static constexpr std::string_view names[4] = {"PEV", "HA", "SRES", "SEL"};
    // The indices 0 to 3 below tie together the names, the flags and sev.read. The arrays are read
    // from the same unit one after another, so the order of these blocks is the order of the
    // input.
    PeriodArrays arrays(io, IN, out_unit, names, sev.read.data(), "SEV", ROUTINE);
    if (arrays.anew(0)) {
        float* PEV = sim.RX.ptr(sev.loc.PEV);
        U2DREL(io, PEV, "    POTENTIAL EVAPORATIO", NUMROW, NUMCOL, 0, IN, out_unit);
        // A positive flag gives rates per unit area.
        if (arrays.flag(0) > 0) multiply_by_cell_area(PEV, sim.DELR(), sim.DELC(), NUMCOL, NUMROW);
    }
    if (arrays.anew(1)) sev.HA = ItemLine(io, IN, out_unit, "SEV", ROUTINE, false).real("HA");
    if (arrays.anew(2))
        U2DREL(io, sim.RX.ptr(sev.loc.SRES), "       SURFACE RESISTANC", NUMROW, NUMCOL, 0, IN, out_unit);
    if (arrays.anew(3)) {
        std::int32_t* SEL = sim.IR.ptr(sev.loc.SEL);
        U2DINT(io, SEL, "            SEV TOP LAYE", NUMROW, NUMCOL, 0, IN, out_unit);
        // The column walk uses SEL as an index without testing it, so the layer numbers are
        // checked as soon as they are read.
        check_layer_numbers(io, IN, out_unit, SEL, NUMCOL, NUMROW, sim.NUMLAY, "SEL", "THE EVAPORATING LAYER", "SEV",
                            ROUTINE);
    }
}

void UNZ1SEV1FM(const float* PEV, float HA, const float* SRES, const std::int32_t* SEL, const double* HNEW,
                const float* BOTELEV, const int* BOTIDX, float* RIGHTSIDE, const std::int32_t* IBOUND, int NUMCOL,
                int NUMROW, int, const LayerConductivity& KH, const float* DELR, const float* DELC,
                const SoilTables& soils, const std::int32_t* SOILTYP, int* KHMISSING) {
    const Columns columns{PEV,    HA,     SRES, SEL,  HNEW, BOTELEV, BOTIDX,  IBOUND,
                          NUMCOL, NUMROW, KH,   DELR, DELC, soils,   SOILTYP, KHMISSING};
    // Adds to what is already in RIGHTSIDE, so it must run after that array has been reset for the
    // iteration.
    columns.rates([&](std::int64_t n, float E) {
        if (E != 0.0f) RIGHTSIDE[n] += E;
    });
}

void UNZ1SEV1BD(Units& io, int IUSEV, const float* PEV, float HA, const float* SRES, const std::int32_t* SEL,
                const std::int32_t* IBOUND, const double* HNEW, int NUMCOL, int NUMROW, int NUMLAY, float DELT,
                BudgetValues& BUDVAL, BudgetNames& BUDNAM, int& NBUDTERM, int STEPNUM, int PERNUM, float* BUFF,
                int IULIST, float TPER, float TSIM, const float* BOTELEV, const int* BOTIDX, int NSEVTIM,
                const float* SEVTIM, int NSEVCEL, const std::int32_t* SEVCEL, const LayerConductivity& KH,
                const float* DELR, const float* DELC, const SoilTables& soils, const std::int32_t* SOILTYP, int ICBCFL,
                int IULPFCB, int IUBCFCB, int* KHMISSING) {
    const Columns columns{PEV,    HA,     SRES, SEL,  HNEW, BOTELEV, BOTIDX,  IBOUND,
                          NUMCOL, NUMROW, KH,   DELR, DELC, soils,   SOILTYP, KHMISSING};
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    // The walk touches one cell per column, while the cell-by-cell record covers all layers;
    // without this, values left by another user of BUFF would be saved as evaporation.
    for (std::int64_t n = 0; n < NRC * NUMLAY; ++n) BUFF[n] = 0.0f;
    // Summed in double so that small rates are not lost against a large sum; it is narrowed only
    // for the budget term.
    double total = 0.0;
    columns.rates([&](std::int64_t n, float E) {
        if (E == 0.0f) return;
        // Negative in BUFF, positive in the total: rates of 2 and 3 store -2 and -3 and give an
        // outflow of 5.
        BUFF[n] = -E;
        total += static_cast<double>(E);
    });

    save_soil_budget(io, ICBCFL, IULPFCB, IUBCFCB, STEPNUM, PERNUM, LABEL, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST, DELT,
                     TPER, TSIM, IBOUND);
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, LABEL, 0.0f, static_cast<float>(total), IULIST);

    // Governs only the package's own output file; the cell-by-cell record and the budget term
    // above are handled at every call.
    if (IUSEV == 0 || !output_time_due(SEVTIM, NSEVTIM, PERNUM, STEPNUM, TSIM, 0.0f)) return;
    if (IUSEV < 0) {
        // Layer 1 of the rates: a column evaporating from a deeper layer
        // shows 0 (the cell-by-cell record has every layer).
        UBDSV3(io, STEPNUM, PERNUM, LABEL, -IUSEV, BUFF, SEL, 1, NUMCOL, NUMROW, NUMLAY, IULIST, DELT, TPER, TSIM,
               IBOUND);
        return;
    }
    // The heading is written with the first listed column, so a list that matches no column leaves
    // no heading. Its total covers all columns, not just the listed ones.
    bool header = false;
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            if (!output_cell_listed(SEVCEL, NSEVCEL, J, I)) continue;
            if (!header) {
                io.write(IUSEV,
                         "(A,'   PERIOD',I4,'   STEP',I4,'  ELAPSED TIME',G15.6,' TOTAL SEV FLOW FOR THIS TIME STEP "
                         "=',G15.6)",
                         LABEL, PERNUM, STEPNUM, TSIM, total);
                header = true;
            }
            const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
            const int K = SEL[c];
            // Printed with the sign kept in BUFF, so evaporation appears as a negative flow
            // beneath a positive total.
            io.write(IUSEV, CELL_FLOW_LINE, K, I, J, BUFF[(K - 1) * NRC + c]);
        }
}

namespace {

// Pairs the flow package's conductivity array with the layer-to-plane map filled at allocation, so
// that map must be in place before FM or BD runs.
LayerConductivity sev_conductivity(Simulation& sim) {
    return LayerConductivity{conductivity_array(sim), sim.sev.KHPLANE.data(),
                             static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW};
}

}  // namespace

void UNZ1SEV1FM(Simulation& sim) {
    Unz1Sev1& sev = sim.sev;
    UNZ1SEV1FM(sim.RX.ptr(sev.loc.PEV), sev.HA, sim.RX.ptr(sev.loc.SRES), sim.IR.ptr(sev.loc.SEL), sim.HNEW(),
               sim.BOTELEV(), sim.BOTIDX.data(), sim.RIGHTSIDE(), sim.IBOUND(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sev_conductivity(sim), sim.DELR(), sim.DELC(), soil_tables(sim), sim.IR.ptr(sim.ref.loc.SOILTYP),
               sev.KHMISSING.data());
    warn_layers_without_conductivity(sim.io, sim.IULIST, sim.NUMLAY, sev.KHMISSING.data(), "SEV", "SOIL EVAPORATION");
}

void UNZ1SEV1BD(Simulation& sim) {
    Unz1Sev1& sev = sim.sev;
    UNZ1SEV1BD(sim.io, sev.IUSEV, sim.RX.ptr(sev.loc.PEV), sev.HA, sim.RX.ptr(sev.loc.SRES), sim.IR.ptr(sev.loc.SEL),
               sim.IBOUND(), sim.HNEW(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.DELT, sim.BUDVAL, sim.BUDNAM,
               sim.NBUDTERM, sim.STEPNUM, sim.PERNUM, sim.BUFF(), sim.IULIST, sim.TPER, sim.TSIM, sim.BOTELEV(),
               sim.BOTIDX.data(), sev.NSEVTIM, sim.RX.ptr(sev.loc.SEVTIM), sev.NSEVCEL, sim.IR.ptr(sev.loc.SEVCEL),
               sev_conductivity(sim), sim.DELR(), sim.DELC(), soil_tables(sim), sim.IR.ptr(sim.ref.loc.SOILTYP),
               sim.ICBCFL, sim.lpf.LPFCBUNIT, sim.bcf.BCFCBUNIT, sev.KHMISSING.data());
    warn_layers_without_conductivity(sim.io, sim.IULIST, sim.NUMLAY, sev.KHMISSING.data(), "SEV", "SOIL EVAPORATION");
}

}  // namespace vld
