/*
 * Switches candidate cells between variable head and a head fixed at the cell centre, and reports
 * the flow through the fixed ones. The allocation routine reads the output choice and reserves the
 * arrays, the read routine fills them, and the formulation routine then switches cells in place
 * through IBOUND and HNEW, which the budget routine only reads. ISPFFLG says which cells may
 * switch and stays as read; the present state of a cell lives in IBOUND alone. The overloads that
 * take only the simulation unpack it for those with explicit arguments.
 */
#include "unsaturated/unz1spf1.hpp"

#include <string>

#include "context/simulation.hpp"
#include "global/utl6_arrays.hpp"
#include "global/utl6_cbc.hpp"
#include "unsaturated/unz_cells.hpp"
#include "unsaturated/unz_files.hpp"

namespace vld {

namespace {

constexpr std::string_view LABEL = "SEEPAGE FACE    ";

}  // namespace

void UNZ1SPF1AL(Simulation& sim) {
    Units& io = sim.io;
    Unz1Spf1& spf = sim.spf;
    const int IN = sim.TYPEUNIT[slot::SPF];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1SPF1AL";

    static constexpr OutputChoiceText text{
        "IUSPF",
        "NSPFTIM",
        "",
        "(1X,'NO SEEPAGE FACE OUTPUT REQUESTED')",
        "(1X,'SEEPAGE FACE LOCATIONS WILL BE SAVED ON',' UNIT',I4)",
        "(1X,'SEEPAGE FACE LOCATIONS WILL BE SAVED FOR',1X,I5,1X,'USER-DEFINED POINTS DURING THE SIMULATION')",
        "(1X,'SEEPAGE FACE LOCATIONS WILL BE SAVED FOR',' ALL TIME STEPS IN EACH STRESS PERIOD')",
        "",
        ""};
    const OutputChoice choice = read_output_choice(io, IN, out_unit, "SPF", ROUTINE, text);
    spf.IUSPF = choice.unit;
    spf.NSPFTIM = choice.times;

    // The positions before the reservations are kept so that the differences printed below count
    // only what this package takes.
    const std::int64_t first_rx = sim.RX.next(), first_ir = sim.IR.next();
    // An entry needs two elements, so 3 output times reserve 6. Without a list the location stays
    // 1 and nothing is read through it, because the list reader and output_time_due both leave the
    // array alone when the count is 0 or less.
    spf.loc.SPFTIM = spf.IUSPF != 0 && spf.NSPFTIM > 0 ? sim.RX.reserve(2 * static_cast<std::int64_t>(spf.NSPFTIM)) : 1;
    spf.loc.ISPFFLG = sim.IR.reserve(sim.NUMCELL);
    print_list_array_use(io, out_unit, "SPF", sim.RX.next() - first_rx, sim.IR.next() - first_ir);
}

void UNZ1SPF1RP(Simulation& sim) {
    Units& io = sim.io;
    Unz1Spf1& spf = sim.spf;
    const int IN = sim.TYPEUNIT[slot::SPF];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1SPF1RP";

    // The time list stands before the candidate flags on the same input unit, so it has to be read
    // first.
    read_output_lists(io, IN, out_unit, spf.NSPFTIM, sim.RX.ptr(spf.loc.SPFTIM), 0, nullptr, sim.NUMCOL, sim.NUMROW,
                      "SPF", ROUTINE);
    std::int32_t* ISPFFLG = sim.IR.ptr(spf.loc.ISPFFLG);
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    for (int K = 1; K <= sim.NUMLAY; ++K)
        U2DINT(io, ISPFFLG + (K - 1) * NRC, "SEEPAGE LOCATIONS       ", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
    // Every candidate starts as a variable-head cell; the first outer
    // iteration makes the first switches.
    std::int32_t* IBOUND = sim.IBOUND();
    // This replaces whatever IBOUND held, so a candidate that was inactive or fixed until now also
    // becomes a variable-head cell.
    for (std::int64_t n = 0; n < sim.NUMCELL; ++n)
        if (ISPFFLG[n] > 0) IBOUND[n] = 1;
    if (spf.IUSPF != 0)
        open_output_file(io, spf.IUSPF, derived_file_name(sim.run.NAMEFILE, ".SFO"), out_unit, "SEEPAGE FACE", ROUTINE);
}

void UNZ1SPF1FL(std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY, const std::int32_t* ISPFFLG, bool FIRSTSTEP) {
    // In later steps of a period IBOUND is left alone, so the seepage cells of the previous step
    // carry over as the starting state.
    if (!FIRSTSTEP) return;
    const std::int64_t N = static_cast<std::int64_t>(NUMCOL) * NUMROW * NUMLAY;
    for (std::int64_t n = 0; n < N; ++n)
        if (ISPFFLG[n] > 0) IBOUND[n] = 1;
}

void UNZ1SPF1FL(Simulation& sim) {
    UNZ1SPF1FL(sim.IBOUND(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IR.ptr(sim.spf.loc.ISPFFLG),
               sim.drv.period_steps_begun == 1);
}

void UNZ1SPF1FM(double* HNEW, const float* BOTELEV, const int* BOTIDX, std::int32_t* IBOUND, const float* CR,
                const float* CC, const float* CV, const std::int32_t* ISPFFLG, int NUMROW, int NUMCOL, int NUMLAY) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for (int K = 1; K <= NUMLAY; ++K) {
        const float* top = layer_top(BOTELEV, BOTIDX, NRC, K);
        const float* bot = layer_bottom(BOTELEV, BOTIDX, NRC, K);
        const std::int64_t base = (K - 1) * NRC;
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                const std::int64_t n = base + c;
                if (ISPFFLG[n] <= 0) continue;
                // A cell takes one of the two branches and so switches at most once per call; one
                // released here is not tested against ZS until the next outer iteration.
                if (IBOUND[n] == -1) {
                    // Fixed-head neighbours are left out, so adjoining seepage cells do not
                    // influence each other's release. With a head of 10, a single neighbour at 9
                    // and a conductance of 2, Q is 2 and the cell is released; with the neighbour
                    // at 10.5, Q is -1 and it stays.
                    const float Q = cell_face_outflow(HNEW, IBOUND, CR, CC, CV, NUMCOL, NUMROW, NUMLAY, J, I, K, false);
                    if (Q > 0.0f) IBOUND[n] = 1;
                    continue;
                }
                const float ZC = (top[c] + bot[c]) / 2.0f;
                // For a top of 10 and a bottom of 8, ZC is 9 and ZS 9.02. A cell at 9.01 keeps its
                // variable head and one at 9.03 is fixed at 9. The gap keeps a cell just released
                // at ZC from being fixed again by a very small rise.
                const float ZS = (top[c] - bot[c]) * 0.01f + ZC;
                if (static_cast<float>(HNEW[n]) > ZS) {
                    IBOUND[n] = -1;
                    HNEW[n] = ZC;
                }
            }
    }
}

void UNZ1SPF1FM(Simulation& sim) {
    UNZ1SPF1FM(sim.HNEW(), sim.BOTELEV(), sim.BOTIDX.data(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(),
               sim.IR.ptr(sim.spf.loc.ISPFFLG), sim.NUMROW, sim.NUMCOL, sim.NUMLAY);
}

void UNZ1SPF1BD(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, float* BUFF, int IULIST,
                int ICBCFL, float TSIM, int CHTOCHFLG, const std::int32_t* ISPFFLG, int NSPFTIM, int IUSPF,
                const float* SPFTIM) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t N = NRC * NUMLAY;
    // The whole grid is cleared because the byte-stream record writes every cell, not just the
    // seeping ones.
    for (std::int64_t n = 0; n < N; ++n) BUFF[n] = 0.0f;
    int NSEEP = 0;
    for (std::int64_t n = 0; n < N; ++n)
        if (IBOUND[n] < 0 && ISPFFLG[n] > 0) ++NSEEP;
    // The count goes to the listing whenever ICBCFL is not 0, even without an output file, so it
    // comes before the return below.
    if (ICBCFL != 0)
        io.write(IULIST, "(2X,I4,1X,'SEEPAGE FACE CELLS DURING TIMESTEP',I4,' PERIOD ',I4)", NSEEP, STEPNUM, PERNUM);
    if (IUSPF == 0) return;

    auto seeping = [&](std::int64_t n) { return IBOUND[n] == -1 && ISPFFLG[n] > 0; };
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n = (K - 1) * NRC + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                // A cell at 9 beside a neighbour at 9.5 with conductance 2 gets -1: water enters
                // it from the aquifer and leaves at the face.
                if (seeping(n))
                    BUFF[n] =
                        cell_face_outflow(HNEW, IBOUND, CR, CC, CV, NUMCOL, NUMROW, NUMLAY, J, I, K, CHTOCHFLG != 0);
            }
    // With a tolerance of 0, a listed time must equal TSIM exactly in single precision, whereas a
    // step number is matched as an integer.
    if (!output_time_due(SPFTIM, NSPFTIM, PERNUM, STEPNUM, TSIM, 0.0f)) return;
    if (IUSPF < 0) {
        // Always the full record of the whole grid.
        UBUDSV(io, STEPNUM, PERNUM, LABEL, -IUSPF, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
        return;
    }
    io.write(IUSPF, "(A,' PERIOD',I4,'   STEP',I4,'  SIMULATION TIME',1X,G15.6,'  # OF SEEPAGE CELLS:',I4)", LABEL,
             PERNUM, STEPNUM, TSIM, NSEEP);
    // Layer by layer, column by column, and row by row within a column.
    for (int K = 1; K <= NUMLAY; ++K)
        for (int J = 1; J <= NUMCOL; ++J)
            for (int I = 1; I <= NUMROW; ++I) {
                const std::int64_t n = (K - 1) * NRC + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                if (seeping(n)) io.write(IUSPF, CELL_FLOW_LINE, K, I, J, BUFF[n]);
            }
}

void UNZ1SPF1BD(Simulation& sim) {
    const Unz1Spf1& spf = sim.spf;
    UNZ1SPF1BD(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sim.STEPNUM, sim.PERNUM, sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.TSIM, sim.bas.CHTOCHFLG,
               sim.IR.ptr(spf.loc.ISPFFLG), spf.NSPFTIM, spf.IUSPF, sim.RX.ptr(spf.loc.SPFTIM));
}

}  // namespace vld
