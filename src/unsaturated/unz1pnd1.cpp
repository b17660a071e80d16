/*
 * Lets top-layer cells pond by switching them between variable head and a constant head at the
 * ponding level. IPNDFLG carries the state: 0 cannot pond, 1 may pond, 2 is ponded with IBOUND -1.
 * The flags are set when the input is read and return to 1 in the first step of a period. After a
 * solution the switching tests run, and a switch asks through REDOFLG for the step to be solved
 * again. The budget routine then counts the ponded cells and writes their flows from the final
 * state.
 */
#include "unsaturated/unz1pnd1.hpp"

#include <string>

#include "context/simulation.hpp"
#include "global/utl6_arrays.hpp"
#include "global/utl6_cbc.hpp"
#include "platform/stop.hpp"
#include "unsaturated/unz_cells.hpp"
#include "unsaturated/unz_files.hpp"

namespace vld {

namespace {

// Padded to 16 characters, the fixed width of a budget label.
constexpr std::string_view LABEL = "PONDED FLOW     ";

}  // namespace

void UNZ1PND1AL(Simulation& sim) {
    Units& io = sim.io;
    Unz1Pnd1& pnd = sim.pnd;
    const int IN = sim.TYPEUNIT[slot::PND];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1PND1AL";

    static constexpr OutputChoiceText text{
        "IUPND",
        "NPNDTIM",
        "",
        "(1X,'NO SURFACE PONDING OUTPUT REQUESTED')",
        "(1X,'PONDED CELL LOCATIONS WILL BE SAVED ON',' UNIT',I4)",
        "(1X,'PONDED CELL LOCATIONS WILL BE SAVED FOR',1X,I5,1X,'USER-DEFINED POINTS DURING THE SIMULATION')",
        "(1X,'PONDED CELL LOCATIONS WILL BE SAVED FOR',' ALL TIME STEPS IN EACH STRESS PERIOD')",
        "",
        ""};
    const OutputChoice choice = read_output_choice(io, IN, out_unit, "PND", ROUTINE, text);
    // The sign picks the form of output in UNZ1PND1BD: 0 writes no flows, a negative unit gets
    // UBDSV3 records on -IUPND, a positive one gets formatted lines.
    pnd.IUPND = choice.unit;
    pnd.NPNDTIM = choice.times;

    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    // Taken before the reservations, so that the differences printed below give the space this
    // package uses.
    const std::int64_t first_rx = sim.RX.next(), first_ir = sim.IR.next();
    // Two values are reserved per output time. Without a list the location is 1, which only keeps
    // the later ptr call on a valid place.
    pnd.loc.PNDTIM = pnd.IUPND != 0 && pnd.NPNDTIM > 0 ? sim.RX.reserve(2 * static_cast<std::int64_t>(pnd.NPNDTIM)) : 1;
    pnd.loc.PNDDEPTH = sim.RX.reserve(NRC);
    pnd.loc.IPNDFLG = sim.IR.reserve(NRC);
    print_list_array_use(io, out_unit, "PND", sim.RX.next() - first_rx, sim.IR.next() - first_ir);

    // The switching tests compare the recharge of each column with what the
    // soil takes; without the recharge package there is none.
    pnd.NOPNDRECH = sim.TYPEUNIT[slot::RCH] > 0 ? 0 : 1;
    if (pnd.NOPNDRECH == 1)
        io.write(out_unit, "(1X,'NO RECHARGE PACKAGE: PONDING TAKES THE RECHARGE OF EVERY COLUMN AS 0')");
}

void UNZ1PND1RP(Simulation& sim) {
    Units& io = sim.io;
    Unz1Pnd1& pnd = sim.pnd;
    const int IN = sim.TYPEUNIT[slot::PND];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1PND1RP";

    // The lists and then the depths are read from the same unit IN, so this order is the order of
    // the input file.
    read_output_lists(io, IN, out_unit, pnd.NPNDTIM, sim.RX.ptr(pnd.loc.PNDTIM), 0, nullptr, sim.NUMCOL, sim.NUMROW,
                      "PND", ROUTINE);
    U2DREL(io, sim.RX.ptr(pnd.loc.PNDDEPTH), "SURFACE PONDING DEPTH   ", sim.NUMROW, sim.NUMCOL, 1, IN, out_unit);
    // Only a top cell that is an ordinary active cell (IBOUND exactly 1) can
    // pond.
    const std::int32_t* IBOUND = sim.IBOUND();
    std::int32_t* IPNDFLG = sim.IR.ptr(pnd.loc.IPNDFLG);
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    // A 0 set here is lasting, since neither UNZ1PND1FL nor UNZ1PND1RST changes such a cell. The
    // first NRC entries of IBOUND are layer 1.
    for (std::int64_t c = 0; c < NRC; ++c) IPNDFLG[c] = IBOUND[c] == 1 ? 1 : 0;
    if (pnd.IUPND != 0)
        open_output_file(io, pnd.IUPND, derived_file_name(sim.run.NAMEFILE, ".PDO"), out_unit, "PONDING", ROUTINE);
}

// The redo count restarts at every call, but the cells are reset only in a period's first step. A
// cell still ponded from the period before becomes variable-head again, keeps its head, and must
// pass the tests of UNZ1PND1RST to pond anew.
void UNZ1PND1FL(std::int32_t* IBOUND, int NUMCOL, int NUMROW, std::int32_t* IPNDFLG, int& PNDREDOCNT, bool FIRSTSTEP) {
    PNDREDOCNT = 1;
    if (!FIRSTSTEP) return;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for (std::int64_t c = 0; c < NRC; ++c) {
        if (IPNDFLG[c] <= 0) continue;
        IPNDFLG[c] = 1;
        IBOUND[c] = 1;
    }
}

void UNZ1PND1FL(Simulation& sim) {
    // STEPNUM would not do here: with adaptive steps of 2 and a nominal length of 10, ATS1ADV
    // gives 1 for several steps in a row, and each would undo the ponding.
    UNZ1PND1FL(sim.IBOUND(), sim.NUMCOL, sim.NUMROW, sim.IR.ptr(sim.pnd.loc.IPNDFLG), sim.pnd.PNDREDOCNT,
               sim.drv.period_steps_begun == 1);
}

void UNZ1PND1RST(Units& io, double* HNEW, const float* BOTELEV, const int* BOTIDX, int NUMCOL, int NUMROW, int NUMLAY,
                 const float* PNDDEPTH, const float* CR, const float* CC, const float* CV, const float* CVSAV,
                 const float* RECH, std::int32_t* IBOUND, int& REDOFLG, std::int32_t* IPNDFLG, int& PNDREDOCNT) {
    REDOFLG = 0;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const float* top1 = layer_top(BOTELEV, BOTIDX, NRC, 1);
    // The depth over which the infiltration capacity acts: half of each of
    // the two upper layers, measured between their tops (the bottom of the
    // second layer where there is no third, half of the one layer where
    // there is no second).
    const float* top2 = NUMLAY >= 2 ? layer_top(BOTELEV, BOTIDX, NRC, 2) : layer_bottom(BOTELEV, BOTIDX, NRC, 1);
    const float* top3 = NUMLAY >= 3   ? layer_top(BOTELEV, BOTIDX, NRC, 3)
                        : NUMLAY == 2 ? layer_bottom(BOTELEV, BOTIDX, NRC, 2)
                                      : nullptr;
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
            if (IBOUND[c] == 0) continue;
            const float R = RECH != nullptr ? RECH[c] : 0.0f;
            if (IPNDFLG[c] == 2) {
                // The last argument is fixed, unlike in UNZ1PND1BD, so that the switching does not
                // depend on the CHTOCHFLG option.
                const float Q = cell_face_outflow(HNEW, IBOUND, CR, CC, CV, NUMCOL, NUMROW, NUMLAY, J, I, 1, false);
                // Ponding ends when the soil takes over 1 percent more than the recharge supplies:
                // with R = 100, Q = 100.5 keeps the cell ponded and Q = 102 releases it. The
                // margin damps switching back and forth. HNEW stays at the ponded level as the
                // starting head.
                if (1.01f * R < Q) {
                    IBOUND[c] = 1;
                    IPNDFLG[c] = 1;
                    REDOFLG = 1;
                }
            } else if (IPNDFLG[c] == 1) {
                const float TOP = top1[c];
                const float PH = TOP + PNDDEPTH[c];
                const float H = static_cast<float>(HNEW[c]);
                // With tops at 10, 9 and 7, DZ is 0.5 + 1 = 1.5; a CVSAV of 2 then gives a
                // capacity of 3, and a recharge of 3.5 ponds the cell.
                const float DZ = top3 != nullptr ? (top1[c] - top2[c]) / 2.0f + (top2[c] - top3[c]) / 2.0f
                                                 : (top1[c] - top2[c]) / 2.0f;
                const float CAP = DZ * CVSAV[c];
                // Either too much recharge or a head above the ponding level is enough. IBOUND,
                // head and flag must change together, because UNZ1PND1BD recognises a ponded cell
                // by both IBOUND and flag.
                if (R > CAP || H > PH) {
                    IBOUND[c] = -1;
                    HNEW[c] = PH;
                    IPNDFLG[c] = 2;
                    REDOFLG = 1;
                }
            }
        }
    // Counts solutions with a switch, not cells. Starting from 1, the count reaches 21 at the
    // twentieth such solution of a step, which stops the run.
    if (REDOFLG == 1) ++PNDREDOCNT;
    if (PNDREDOCNT > 20) {
        io.write(CONSOLE,
                 "('ERROR: EXCESSIVE OSCILLATION OF PONDING BOUNDARY',' CONDITION.'/1X,'SIMULATION ABORTED.')");
        USTOP(" ");
    }
}

void UNZ1PND1RST(Simulation& sim) {
    Unz1Pnd1& pnd = sim.pnd;
    // A null pointer makes the recharge 0 in every column, so that a cell with a positive capacity
    // can pond only through its head.
    const float* RECH = pnd.NOPNDRECH == 0 ? sim.RX.ptr(sim.rch.loc.RECH) : nullptr;
    UNZ1PND1RST(sim.io, sim.HNEW(), sim.BOTELEV(), sim.BOTIDX.data(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
                sim.RX.ptr(pnd.loc.PNDDEPTH), sim.CR(), sim.CC(), sim.CV(), sim.RX.ptr(sim.ref.loc.CVSAV), RECH,
                sim.IBOUND(), sim.REDOFLG, sim.IR.ptr(pnd.loc.IPNDFLG), pnd.PNDREDOCNT);
}

void UNZ1PND1BD(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, float* BUFF,
                int IULIST, int ICBCFL, float TPER, float TSIM, int CHTOCHFLG, const std::int32_t* IPNDFLG, int IUPND,
                int NPNDTIM, const float* PNDTIM) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    // All layers are cleared, though only layer 1 is filled, because UBDSV3 is handed the whole
    // grid.
    for (std::int64_t n = 0; n < NRC * NUMLAY; ++n) BUFF[n] = 0.0f;
    int NPOND = 0;
    for (std::int64_t c = 0; c < NRC; ++c)
        if (IPNDFLG[c] == 2 && IBOUND[c] < 0) ++NPOND;
    if (ICBCFL != 0)
        io.write(IULIST, "(2X,I4,1X,'CELLS ARE PONDED DURING TIMESTEP',I4,' PERIOD ',I4)", NPOND, STEPNUM, PERNUM);
    if (IUPND == 0) return;

    auto ponded = [&](std::int64_t c) { return IPNDFLG[c] == 2 && IBOUND[c] == -1; };
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
            if (ponded(c))
                BUFF[c] = cell_face_outflow(HNEW, IBOUND, CR, CC, CV, NUMCOL, NUMROW, NUMLAY, J, I, 1, CHTOCHFLG != 0);
        }
    // The count above is printed whether or not an output time is due; only the saving of flows
    // depends on it.
    if (!output_time_due(PNDTIM, NPNDTIM, PERNUM, STEPNUM, TSIM, 0.005f)) return;
    if (IUPND < 0) {
        UBDSV3(io, STEPNUM, PERNUM, LABEL, -IUPND, BUFF, IPNDFLG, 1, NUMCOL, NUMROW, NUMLAY, IULIST, DELT, TPER, TSIM,
               IBOUND);
        return;
    }
    io.write(IUPND, "(A,' PERIOD',I4,'   STEP',I4,'  SIMULATION TIME',1X,G15.6,'  # OF PONDED CELLS:',I4)", LABEL,
             PERNUM, STEPNUM, TSIM, NPOND);
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
            if (ponded(c)) io.write(IUPND, CELL_FLOW_LINE, 1, I, J, BUFF[c]);
        }
}

void UNZ1PND1BD(Simulation& sim) {
    const Unz1Pnd1& pnd = sim.pnd;
    UNZ1PND1BD(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.DELT, sim.NUMCOL, sim.NUMROW,
               sim.NUMLAY, sim.STEPNUM, sim.PERNUM, sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.TPER, sim.TSIM,
               sim.bas.CHTOCHFLG, sim.IR.ptr(pnd.loc.IPNDFLG), pnd.IUPND, pnd.NPNDTIM, sim.RX.ptr(pnd.loc.PNDTIM));
}

}  // namespace vld
