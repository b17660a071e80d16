// Reservoir package.
#include "boundaries/gwf1res1.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "boundaries/areal_engine.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "flow/flow_units.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "platform/int_power.hpp"
#include "platform/interrupt.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

constexpr const char* LABEL = " RESERV. LEAKAGE";

struct Tables {
    std::int32_t* RESCELL;
    std::int32_t* RESLAYER;
    float* RESLAND;
    float* RESBEDCOND;
    float* RESBEDBOT;
    float* RESSTAGE;
    float* RESSTAGESE;
};

Tables tables(Simulation& sim) {
    const Gwf1Res1::Locations& l = sim.res.loc;
    return {sim.IR.ptr(l.RESCELL),   sim.IR.ptr(l.RESLAYER), sim.RX.ptr(l.RESLAND),   sim.RX.ptr(l.RESBEDCOND),
            sim.RX.ptr(l.RESBEDBOT), sim.RX.ptr(l.RESSTAGE), sim.RX.ptr(l.RESSTAGESE)};
}

std::int64_t plane(const Simulation& sim) { return static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW; }

// The flooded area and the volume of water of reservoir n at stage S: the
// columns of the reservoir whose land lies below S, summed row by row in
// single precision.
struct Flooded {
    float area = 0.0f, volume = 0.0f;
};
Flooded flooded(Simulation& sim, const Tables& t, int n, float S) {
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    Flooded f;
    for (int I = 1; I <= sim.NUMROW; ++I)
        for (int J = 1; J <= sim.NUMCOL; ++J) {
            const std::int64_t ic = static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1);
            if (t.RESCELL[ic] != n || !(t.RESLAND[ic] < S)) continue;
            const float a = DELR[J - 1] * DELC[I - 1];
            f.area = f.area + a;
            f.volume = f.volume + (S - t.RESLAND[ic]) * a;
        }
    return f;
}

// A value at a reservoir column that the package cannot use.
[[noreturn]] void bad_column(Simulation& sim, int n, int I, int J, const std::string& what, int item) {
    const int IN = sim.TYPEUNIT[slot::RES];
    sim.io.write(
        sim.IULIST,
        "(1X,/1X,'RESERVOIR',I4,' AT ROW',I5,', COLUMN',I5,': ',A,/1X,'-- IN ITEM',I2,' OF THE RES FILE ON UNIT',"
        "I4,' (',A,') -- STOP EXECUTION (GWF1RES1RPS)')",
        n, I, J, what, item, IN, sim.io.name_of(IN));
    USTOP(" ");
}

// Calls f(ic, I, J, n) for every column (row by row) that belongs to a reservoir.
template <class F>
void for_each_reservoir_column(Simulation& sim, const Tables& t, F&& f) {
    const int NRESERV = sim.res.NRESERV;
    for (int I = 1; I <= sim.NUMROW; ++I)
        for (int J = 1; J <= sim.NUMCOL; ++J) {
            const std::int64_t ic = static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1);
            const int n = t.RESCELL[ic];
            if (n >= 1 && n <= NRESERV) f(ic, I, J, n);
        }
}

// Reservoir columns, their layers, land surface and bed, and the
// stage-volume-area tables: items 2 to 6 of the first period.
void read_reservoirs(Simulation& sim, const Tables& t) {
    Units& io = sim.io;
    const Gwf1Res1& r = sim.res;
    const int IN = sim.TYPEUNIT[slot::RES];
    const int out_unit = sim.IULIST;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;
    const std::int64_t ncr = plane(sim);
    const std::int32_t* IBOUND = sim.IBOUND();

    naming_the_input(io, out_unit, "RES", IN, "ITEM 2",
                     [&] { U2DINT(io, t.RESCELL, "      RESERVOIR LOCATION", NUMROW, NUMCOL, 1, IN, out_unit); });
    // Columns whose top cell is not active drop out of their reservoir.
    for (std::int64_t ic = 0; ic < ncr; ++ic)
        if (IBOUND[ic] <= 0) t.RESCELL[ic] = 0;
    for (int n = 1; n <= r.NRESERV; ++n) {
        const auto count = std::count(t.RESCELL, t.RESCELL + ncr, n);
        if (count == 0) {
            io.write(out_unit, "(1X,'NO ACTIVE CELLS FOUND FOR RESERVOIR ',I2,'.','  ABORTING...')", n);
            USTOP(" ");
        }
        io.write(out_unit, "(1X,'NUMBER OF CELLS IN RESERVOIR ',I2,':',I6)", n, static_cast<std::int64_t>(count));
    }

    if (r.RESOPT == 2) {
        naming_the_input(io, out_unit, "RES", IN, "ITEM 3",
                         [&] { U2DINT(io, t.RESLAYER, "   RESERVOIR LAYER INDEX", NUMROW, NUMCOL, 0, IN, out_unit); });
        // A layer outside the grid would put the leakage outside the grid arrays.
        for_each_reservoir_column(sim, t, [&](std::int64_t ic, int I, int J, int n) {
            const int K = t.RESLAYER[ic];
            if (K >= 1 && K <= sim.NUMLAY) return;
            bad_column(sim, n, I, J,
                       "RESERVOIR LAYER INDEX " + std::to_string(K) + " IS NOT A LAYER OF THE GRID (1 TO " +
                           std::to_string(sim.NUMLAY) + ")",
                       3);
        });
        // Columns of no reservoir never leak and may give any layer; the walk
        // of the columns still looks at their cell, so it must be one of the grid.
        for (std::int64_t ic = 0; ic < ncr; ++ic)
            if (t.RESLAYER[ic] < 1 || t.RESLAYER[ic] > sim.NUMLAY) t.RESLAYER[ic] = 1;
    }

    naming_the_input(io, out_unit, "RES", IN, "ITEMS 4 TO 6", [&] {
        U2DREL(io, t.RESLAND, "RESERVOIR LAND SURF ELEV", NUMROW, NUMCOL, 1, IN, out_unit);
        U2DREL(io, t.RESBEDCOND, "  RES. BED VERT HYD COND", NUMROW, NUMCOL, 1, IN, out_unit);
        U2DREL(io, t.RESBEDBOT, " RESERVOIR BED THICKNESS", NUMROW, NUMCOL, 1, IN, out_unit);
    });

    // Conductivity to conductance over the cell area, thickness to the
    // elevation of the bed's bottom. A bed without thickness would divide by
    // zero, a negative conductivity make the reservoir draw on the aquifer
    // against the heads.
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    for_each_reservoir_column(sim, t, [&](std::int64_t ic, int I, int J, int n) {
        if (!(t.RESBEDBOT[ic] > 0.0f)) bad_column(sim, n, I, J, "THE BED THICKNESS IS NOT GREATER THAN 0", 6);
        if (!(t.RESBEDCOND[ic] >= 0.0f))
            bad_column(sim, n, I, J, "THE BED'S VERTICAL HYDRAULIC CONDUCTIVITY IS NEGATIVE", 5);
        t.RESBEDCOND[ic] = t.RESBEDCOND[ic] * DELC[I - 1] * DELR[J - 1] / t.RESBEDBOT[ic];
        t.RESBEDBOT[ic] = t.RESLAND[ic] - t.RESBEDBOT[ic];
    });

    // The stage-volume-area table of each reservoir, printed only. Its
    // length is an input count: a signal stops the run between its lines.
    constexpr std::string_view printing_tables = "WHILE PRINTING THE STAGE-VOLUME TABLES OF THE RES FILE";
    for (int n = 1; n <= r.NRESERV; ++n) {
        stop_if_interrupted(io, out_unit, printing_tables);
        float ELMIN = 9.99E10f, ELMAX = -9.99E10f;
        std::int64_t lowest = 0, highest = 0;
        for (std::int64_t ic = 0; ic < ncr; ++ic) {
            if (t.RESCELL[ic] != n) continue;
            if (t.RESLAND[ic] < ELMIN) lowest = ic;
            if (t.RESLAND[ic] > ELMAX) highest = ic;
            ELMIN = std::min(ELMIN, t.RESLAND[ic]);
            ELMAX = std::max(ELMAX, t.RESLAND[ic]);
        }
        // A land surface so far from the others that the table's stages or
        // volumes leave single precision names the farther of the two
        // extreme columns.
        auto beyond_single_precision = [&](const std::string& what) {
            const std::int64_t ic = std::fabs(ELMAX) >= std::fabs(ELMIN) ? highest : lowest;
            bad_column(sim, n, static_cast<int>(ic / NUMCOL) + 1, static_cast<int>(ic % NUMCOL) + 1,
                       "ITS LAND SURFACE " + fmt::message_number(t.RESLAND[ic]) + " MAKES " + what +
                           " OF THE STAGE-VOLUME TABLE, WHOSE LAND SURFACES RANGE FROM " + fmt::message_number(ELMIN) +
                           " TO " + fmt::message_number(ELMAX) + ", BEYOND THE LARGEST SINGLE-PRECISION NUMBER",
                       4);
        };
        io.write(out_unit,
                 "(1X,'STAGE-VOLUME TABLE FOR RESERVOIR',I2,/,6X,'STAGE       VOLUME         AREA',/,3X,36('-'),/,1X,"
                 "G10.5,2(11X,'0.0'))",
                 n, ELMIN);
        if (r.RESTABPTS < 1) continue;
        const float increment = (ELMAX - ELMIN) / static_cast<float>(r.RESTABPTS);
        if (!std::isfinite(increment)) beyond_single_precision("THE STAGE INCREMENT");
        float S = ELMIN;
        for (int p = 1; p <= r.RESTABPTS; ++p) {
            stop_if_interrupted(io, out_unit, printing_tables);
            S = S + increment;
            const Flooded f = flooded(sim, t, n, S);
            if (!std::isfinite(f.volume) || !std::isfinite(f.area))
                beyond_single_precision("THE VOLUME AT THE STAGE " + fmt::message_number(S));
            io.write(out_unit, "(1X,G10.5,2G14.5)", S, f.volume, f.area);
        }
        io.write(out_unit, "(1X,' ')");
    }
}

}  // namespace

// --- allocate phase --------------------------------------------------------------------

void GWF1RES1ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Res1& r = sim.res;
    const int IN = sim.TYPEUNIT[slot::RES];
    const int out_unit = sim.IULIST;
    io.write(out_unit, "(/,'RES1 -- RESERVOIR PACKAGE, VERSION 1, 1/15/95',' INPUT READ FROM UNIT',I3)", IN);

    std::int32_t item1[5] = {};
    const fmt::InItem items[] = {fmt::InItem(std::span<std::int32_t>(item1))};
    const fmt::ReadResult rr = io.read(IN, fmt::compile("(5I10)"), items);
    if (!rr.ok()) stop_on_read_error(io, out_unit, IN, "ITEM 1 OF THE RES FILE", rr, "GWF1RES1ALP");
    r.NRESERV = item1[0];
    r.RESCBUNIT = item1[1];
    r.RESOPT = item1[2];
    r.RESPRTFLG = item1[3];
    r.RESTABPTS = item1[4];

    if (r.NRESERV < 1) {
        io.write(out_unit, "(1X,'ABORTING, NUMBER OF RESERVOIRS LESS THAN 1...')");
        USTOP(" ");
    }
    io.write(out_unit, "(1X,'TOTAL NUMBER OF RESERVOIRS: ',I3)", r.NRESERV);
    if (r.RESCBUNIT > 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", r.RESCBUNIT);
    check_cbc_unit(io, r.RESCBUNIT, IN, out_unit, "GWF1RES1ALP");
    if (r.RESOPT < 1 || r.RESOPT > 3) {
        io.write(out_unit, "(1X,'ILLEGAL OPTION CODE. SIMULATION ABORTING')");
        USTOP(" ");
    }
    if (r.RESOPT == 1) io.write(out_unit, "(1X,'OPTION 1 -- RESERVOIR CONNECTED TO TOP LAYER')");
    if (r.RESOPT == 2)
        io.write(out_unit, "(1X,'OPTION 2 -- RESERVOIR CONNECTED TO ONE SPECIFIED',' NODE IN EACH VERTICAL COLUMN')");
    if (r.RESOPT == 3)
        io.write(out_unit, "(1X,'OPTION 3 -- RESERVOIR CONNECTED TO HIGHEST',' ACTIVE NODE IN EACH VERTICAL COLUMN')");
    if (r.RESPRTFLG > 0)
        io.write(out_unit, "(1X,'RESERVOIR HEADS, AREAS, AND VOLUMES ','WILL BE PRINTED EACH TIME STEP')");
    if (r.RESTABPTS < 1)
        io.print(out_unit, " Table of reservoir areas and volumes ", "will not be calculated.");
    else
        io.write(out_unit, "(I5,' points will be used in constructing table of ','reservoir areas and volumes.')",
                 r.RESTABPTS);

    const std::int64_t N = plane(sim);
    r.loc.RESCELL = sim.IR.reserve(N);
    r.loc.RESLAYER = sim.IR.reserve(N);
    r.loc.RESLAND = sim.RX.reserve(N);
    r.loc.RESBEDCOND = sim.RX.reserve(N);
    r.loc.RESBEDBOT = sim.RX.reserve(N);
    r.loc.RESSTAGE = sim.RX.reserve(r.NRESERV);
    r.loc.RESSTAGESE = sim.RX.reserve(2 * static_cast<std::int64_t>(r.NRESERV));
    io.write(out_unit, "(1X,I8,' ELEMENTS IN RX ARRAY ARE USED FOR RESERVOIRS')",
             3 * N + 3 * static_cast<std::int64_t>(r.NRESERV));
    io.write(out_unit, "(1X,I8,' ELEMENTS IN IR ARRAY ARE USED FOR RESERVOIRS')", 2 * N);
}

// --- stress period -------------------------------------------------------------------------

void GWF1RES1RPS(Simulation& sim) {
    Units& io = sim.io;
    const Gwf1Res1& r = sim.res;
    const int IN = sim.TYPEUNIT[slot::RES];
    const int out_unit = sim.IULIST;
    const Tables t = tables(sim);
    if (sim.PERNUM == 1) read_reservoirs(sim, t);

    // Item 7: the stages at the start and the end of the period.
    for (int n = 1; n <= r.NRESERV; ++n) {
        float& start = t.RESSTAGESE[2 * (n - 1)];
        float& end = t.RESSTAGESE[2 * (n - 1) + 1];
        const fmt::ReadResult rr = io.read(IN, "(2F10.0)", start, end);
        if (!rr.ok())
            stop_on_read_error(io, out_unit, IN,
                               "ITEM 7 (STAGES OF RESERVOIR " + std::to_string(n) + " IN STRESS PERIOD " +
                                   std::to_string(sim.PERNUM) + ") OF THE RES FILE",
                               rr, "GWF1RES1RPS");
    }

    // The period's length as the sum of its step lengths, so that the
    // stage reaches the end stage with the last step.
    const int P = sim.PERNUM;
    const float TSMULT = sim.TSMULT[P];
    const int NTSTEP = sim.NTSTEP[P];
    if (TSMULT == 1.0f)
        sim.PERLEN[P] = static_cast<float>(NTSTEP) * sim.DELT;
    else
        sim.PERLEN[P] = sim.DELT * (1.0f - int_power(TSMULT, NTSTEP)) / (1.0f - TSMULT);
}

// --- advance -----------------------------------------------------------------------------------

void GWF1RES1AD(Simulation& sim) {
    Units& io = sim.io;
    const Gwf1Res1& r = sim.res;
    const Tables t = tables(sim);
    // A period without length (steps of length 0) stands at its end stage.
    const float PERLEN = sim.PERLEN[sim.PERNUM];
    const float F = PERLEN > 0.0f ? sim.TPER / PERLEN : 1.0f;
    for (int n = 1; n <= r.NRESERV; ++n) {
        const float S0 = t.RESSTAGESE[2 * (n - 1)];
        const float S1 = t.RESSTAGESE[2 * (n - 1) + 1];
        t.RESSTAGE[n - 1] = S0 + (S1 - S0) * F;
    }
    if (r.RESPRTFLG <= 0) return;
    io.write(sim.IULIST,
             "(1X,'RESERVOIR CONDITIONS FOR STRESS PERIOD ',I3,', STEP ',I3,' TIME ',G12.5,/,2X,'RESERVOIR   HEAD',9X,"
             "'AREA',8X,'VOLUME',/,2X,46('-'))",
             sim.PERNUM, sim.STEPNUM, sim.TSIM);
    for (int n = 1; n <= r.NRESERV; ++n) {
        stop_if_interrupted(io, sim.IULIST, "WHILE PRINTING THE RESERVOIR CONDITIONS");
        const float S = t.RESSTAGE[n - 1];
        const Flooded f = flooded(sim, t, n, S);
        if (!std::isfinite(f.volume) || !std::isfinite(f.area))
            stop_with_message(io, sim.IULIST,
                              "RESERVOIR " + std::to_string(n) + ": ITS VOLUME AT THE STAGE " + fmt::message_number(S) +
                                  " OF TIME STEP " + std::to_string(sim.STEPNUM) + ", BETWEEN THE STAGES " +
                                  fmt::message_number(t.RESSTAGESE[2 * (n - 1)]) + " AND " +
                                  fmt::message_number(t.RESSTAGESE[2 * (n - 1) + 1]) + " OF ITEM 7 FOR STRESS PERIOD " +
                                  std::to_string(sim.PERNUM) +
                                  ", IS BEYOND THE LARGEST SINGLE-PRECISION NUMBER -- STOP EXECUTION (GWF1RES1AD)");
        io.write(sim.IULIST, "(3X,I5,3X,3G12.5)", n, S, f.area, f.volume);
    }
}

// --- formulate and budget ----------------------------------------------------------------------

namespace {

// Calls leak(ic, cell, HR) for every column of a reservoir whose stage lies
// above its land surface and whose cell by the option takes the leakage, the
// cell found as the areal packages find theirs (cell the 0-based grid index).
template <class F>
void for_each_leaking_column(Simulation& sim, const Tables& t, F&& leak) {
    const int NRESERV = sim.res.NRESERV;
    for_each_areal_cell(sim, sim.res.RESOPT, t.RESLAYER, false, RecordedLayer::receiving,
                        [&](std::int64_t ic, std::int64_t cell) {
                            const int n = t.RESCELL[ic];
                            if (n < 1 || n > NRESERV) return;
                            const float HR = t.RESSTAGE[n - 1];
                            if (HR > t.RESLAND[ic]) leak(ic, cell, HR);
                        });
}

// The bed leakage of a flooded column into its cell (positive into the
// aquifer), in single precision from the cell's head h.
float bed_leakage(float HR, float h, float C, float BOT) { return h > BOT ? (HR - h) * C : (HR - BOT) * C; }

}  // namespace

void reservoir_leakage(Simulation& sim, float* values) {
    const Tables t = tables(sim);
    const double* HNEW = sim.HNEW();
    for_each_leaking_column(sim, t, [&](std::int64_t ic, std::int64_t cell, float HR) {
        values[cell] =
            values[cell] + bed_leakage(HR, static_cast<float>(HNEW[cell]), t.RESBEDCOND[ic], t.RESBEDBOT[ic]);
    });
}

void GWF1RES1FM(Simulation& sim) {
    const Tables t = tables(sim);
    const double* HNEW = sim.HNEW();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    float* HEADCOEF = sim.HEADCOEF();
    for_each_leaking_column(sim, t, [&](std::int64_t ic, std::int64_t cell, float HR) {
        const float C = t.RESBEDCOND[ic];
        const float BOT = t.RESBEDBOT[ic];
        const float h = static_cast<float>(HNEW[cell]);
        if (h > BOT) {
            RIGHTSIDE[cell] = RIGHTSIDE[cell] - C * HR;
            HEADCOEF[cell] = HEADCOEF[cell] - C;
        } else {
            RIGHTSIDE[cell] = RIGHTSIDE[cell] - C * (HR - BOT);
        }
    });
}

void GWF1RES1BD(Simulation& sim) {
    const Gwf1Res1& r = sim.res;
    const Tables t = tables(sim);
    const double* HNEW = sim.HNEW();
    float* BUFF = sim.BUFF();
    const bool save = sim.ICBCFL != 0 && r.RESCBUNIT > 0;
    if (save) std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
    float ratin = 0.0f, ratout = 0.0f;
    for_each_leaking_column(sim, t, [&](std::int64_t ic, std::int64_t cell, float HR) {
        const float Q = bed_leakage(HR, static_cast<float>(HNEW[cell]), t.RESBEDCOND[ic], t.RESBEDBOT[ic]);
        if (save) BUFF[cell] = BUFF[cell] + Q;
        if (Q < 0.0f) ratout = ratout - Q;
        if (Q > 0.0f) ratin = ratin + Q;
    });
    // The full record, whatever form output control asks for.
    if (save)
        UBUDSV(sim.io, sim.STEPNUM, sim.PERNUM, LABEL, r.RESCBUNIT, BUFF, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sim.IULIST);
    add_budget_term(sim, LABEL, ratin, ratout);
}

}  // namespace vld
