// Basic package: the allocate phase, the clock of periods and steps, and the
// clearing of the equations.
#include "flow/gwf1bas6.hpp"

#include <optional>
#include <string>

#include "flow/flow_units.hpp"
#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"

namespace vld {

// Runs once the grid size and period count are in the Simulation, since it prints them and sizes
// IOFLG from NUMLAY. LINE has to hold the options line by the time the word loop starts, whichever
// way the heading lines were passed over.
void GWF1BAS6ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Bas6& bas = sim.bas;
    const int IN = sim.IUBASF;
    const int out_unit = sim.IULIST;

    bas.HEADING[0] = "";
    bas.HEADING[1] = "";
    io.write(out_unit, "(A)", "");  // an empty line

    // Up to two heading lines; further "#" lines are comments, echoed.
    FixedStr<200> LINE;
    // Returns only after a good read, because stop_on_read_error does not return; the tests of
    // LINE[0] therefore never see text left from a failed read.
    auto read_next = [&](const char* item) {
        const fmt::ReadResult r = io.read_line(IN, LINE);
        if (!r.ok()) stop_on_read_error(io, out_unit, IN, item, r, "GWF1BAS6ALP");
    };
    read_next("THE OPTIONS LINE OF THE BASIC PACKAGE");
    if (LINE[0] == '#') {
        bas.HEADING[0] = LINE.view().substr(0, 80);
        io.write(out_unit, "(1X,A)", bas.HEADING[0]);
        read_next("THE OPTIONS LINE OF THE BASIC PACKAGE");
        if (LINE[0] == '#') {
            bas.HEADING[1] = LINE.view().substr(0, 80);
            io.write(out_unit, "(1X,A)", bas.HEADING[1]);
            URDCOM(io, IN, out_unit, LINE);
        }
    }

    // The next free place in both arrays goes back to 1 before IOFLG is reserved below; resetting
    // IR after that reserve would let later data overlay the table.
    sim.RX.set_next(1);
    sim.IR.set_next(1);
    bas.XSECTFLG = 0;
    bas.CHTOCHFLG = 0;
    sim.FREEFLG = 0;

    // Options: words of the line, case ignored; other words belong to the
    // global options or are ignored.
    int COLNEXT = 1;
    // COLNEXT is a column counted from 1 that URWORD moves past each word it finds, which is what
    // ends the loop. N and R only fill URWORD's argument list.
    while (COLNEXT < static_cast<int>(LINE.size())) {
        int WORDFIRST = 0, WORDLAST = 0, N = 0;
        float R = 0.0f;
        URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 1, N, R, out_unit, IN);
        const std::optional<BasicOption> option = basic_option(word_at(LINE, WORDFIRST, WORDLAST));
        if (option == BasicOption::XSECTION) {
            bas.XSECTFLG = 1;
        } else if (option == BasicOption::CHTOCH) {
            bas.CHTOCHFLG = 1;
        } else if (option == BasicOption::FREE) {
            sim.FREEFLG = 1;
            io.write(out_unit, "(1X,'THE FREE FORMAT OPTION HAS BEEN SELECTED')");
        }
    }

    io.write(out_unit, "(1X,I4,' LAYERS',I10,' ROWS',I10,' COLUMNS')", sim.NUMLAY, sim.NUMROW, sim.NUMCOL);
    io.write(out_unit, "(1X,I4,' STRESS PERIOD(S) IN SIMULATION')", sim.NPER);
    if (bas.XSECTFLG == 1) {
        io.write(out_unit, "(1X,'CROSS SECTION OPTION IS SPECIFIED')");
        // The cross-section arrays are read and printed as NUMLAY rows of
        // NUMCOL values, which is the whole grid only when it has one row.
        if (sim.NUMROW != 1)
            stop_with_message(io, out_unit,
                              "THE XSECTION OPTION OF THE BASIC PACKAGE FILE ON UNIT " + std::to_string(IN) +
                                  " NEEDS A GRID OF ONE ROW, BUT THE GRID HAS " + std::to_string(sim.NUMROW) +
                                  " ROWS -- STOP EXECUTION (GWF1BAS6ALP)");
    }
    if (bas.CHTOCHFLG == 1) io.write(out_unit, "(1X,'CALCULATE FLOW BETWEEN ADJACENT CONSTANT-HEAD CELLS')");

    sim.TSIM = 0.0f;
    // The product is formed in 64 bits, but the count itself must fit an int, the type GWF1BAS6FM
    // loops with.
    sim.NUMCELL = static_cast<int>(static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW * sim.NUMLAY);

    io.write(out_unit, "(1X/1X,'BAS6 -- BASIC PACKAGE, VERSION 6, 1/11/2000',' INPUT READ FROM UNIT ',I4)", IN);

    // Five flags per layer, stored column by column: with 3 layers 15 elements are reserved, and
    // layer 2, column 3 lies at offset 2 * 3 + 1 = 7.
    const std::int64_t n = 5 * static_cast<std::int64_t>(sim.NUMLAY);
    bas.loc.IOFLG = sim.IR.reserve(n);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY BAS')", n);
}

// Must run before the first GWF1BAS6AD of a period, which takes DELT as set here. TSIM is left
// alone, as it runs on across periods.
void GWF1BAS6ST(Units& io, int NTSTEP, float& DELT, float TSMULT, float& TPER, int PERNUM, int IULIST, float PERLEN) {
    io.write(IULIST,
             "('1'/28X,'STRESS PERIOD NO. ',I4,', LENGTH =',G15.7/28X,47('-')//30X,'NUMBER OF TIME STEPS =',I6//31X,"
             "'MULTIPLIER FOR DELT =',F10.3)",
             PERNUM, PERLEN, NTSTEP, TSMULT);
    DELT = first_step_length(PERLEN, NTSTEP, TSMULT);
    io.write(IULIST, "(1X/28X,'INITIAL TIME STEP SIZE =',G15.7)", DELT);
    TPER = 0.0f;
}

void GWF1BAS6ST(Simulation& sim) {
    const int P = sim.PERNUM;
    GWF1BAS6ST(sim.io, sim.NTSTEP[P], sim.DELT, sim.TSMULT[P], sim.TPER, P, sim.IULIST, sim.PERLEN[P]);
}

// Call exactly once per time step, before the heads are solved: each call moves the clock on. With
// a first DELT of 10 and TSMULT 1.5 the steps are 10, 15 and 22.5, and TPER becomes 10, 25 and
// 47.5.
void GWF1BAS6AD(float& DELT, float TSMULT, float& TSIM, float& TPER, const double* HNEW, float* HPREV, int STEPNUM,
                int NUMCOL, int NUMROW, int NUMLAY, int& ISTEPALL) {
    ++ISTEPALL;
    if (STEPNUM != 1) DELT = TSMULT * DELT;
    TSIM = TSIM + DELT;
    TPER = TPER + DELT;
    const std::int64_t n = static_cast<std::int64_t>(NUMCOL) * NUMROW * NUMLAY;
    // HNEW still holds the heads the last step ended with; the single-precision copy stays fixed
    // while HNEW is iterated, so storage terms refer to the start of the step.
    for (std::int64_t i = 0; i < n; ++i) HPREV[i] = static_cast<float>(HNEW[i]);
}

void GWF1BAS6AD(Simulation& sim) {
    GWF1BAS6AD(sim.DELT, sim.TSMULT[sim.PERNUM], sim.TSIM, sim.TPER, sim.HNEW(), sim.HPREV(), sim.STEPNUM, sim.NUMCOL,
               sim.NUMROW, sim.NUMLAY, sim.bas.ISTEPALL);
}

// Has to come before any package adds its terms in an iteration: they accumulate into both arrays,
// as storage_terms does with -=, so old terms would be counted twice.
void GWF1BAS6FM(float* HEADCOEF, float* RIGHTSIDE, int NUMCELL) {
    for (int n = 0; n < NUMCELL; ++n) {
        HEADCOEF[n] = 0.0f;
        RIGHTSIDE[n] = 0.0f;
    }
}

void GWF1BAS6FM(Simulation& sim) { GWF1BAS6FM(sim.HEADCOEF(), sim.RIGHTSIDE(), sim.NUMCELL); }

}  // namespace vld
