// Recharge package.
#include "boundaries/gwf1rch6.hpp"

#include <algorithm>

#include "boundaries/areal_cells.hpp"
#include "boundaries/list_engine.hpp"
#include "global/budget.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

constexpr std::string_view RECH_NAME = "                RECHARGE";  // 24 characters
constexpr std::string_view IRCH_NAME = "    RECHARGE LAYER INDEX";
constexpr std::string_view LABEL = "        RECHARGE";

float* RECH(Simulation& sim) { return sim.RX.ptr(sim.rch.loc.RECH); }
std::int32_t* IRCH(Simulation& sim) { return sim.IR.ptr(sim.rch.loc.IRCH); }

// The period asks to reuse an array that this pass has not read.
[[noreturn]] void nothing_to_reuse(Simulation& sim, std::string_view flag, std::string_view array) {
    sim.io.write(sim.IULIST,
                 "(1X,/1X,'THE ',A,' OF STRESS PERIOD',I4,' OF THE RCH FILE ON UNIT',I4,' IS NEGATIVE, BUT NO ',A,"
                 "' HAS BEEN READ TO REUSE',/1X,'-- STOP EXECUTION (GWF1RCH6RPSS)')",
                 flag, sim.PERNUM, sim.TYPEUNIT[slot::RCH], array);
    USTOP(" ");
}

}  // namespace

void GWF1RCH6ALP(Simulation& sim) {
    Gwf1Rch6& r = sim.rch;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::RCH];
    const int IOUT = sim.IULIST;
    r.RCHPRINT = 0;
    r.rech_read = false;
    r.irch_read = false;
    io.write(IOUT, "(1X,/1X,'RCH6 -- RECHARGE PACKAGE, VERSION 6, 1/11/2000',' INPUT READ FROM UNIT ',I4)", IN);

    FixedStr<200> line;
    URDCOM(io, IN, IOUT, line);
    UPARARRAL(sim, IN, IOUT, line, r.NRCHPAR);

    if (sim.FREEFLG == 0) {
        std::int32_t v[2] = {0, 0};
        read_fixed_integers(sim, line, v, IN, IOUT, "ITEM 2", "GWF1RCH6ALP");
        r.NRCHOP = v[0];
        r.RCHCBUNIT = v[1];
    } else {
        int lloc = 1, istart = 0, istop = 0;
        float x = 0.0f;
        URWORD(io, line, lloc, istart, istop, 2, r.NRCHOP, x, IOUT, IN);
        URWORD(io, line, lloc, istart, istop, 2, r.RCHCBUNIT, x, IOUT, IN);
    }
    if (r.NRCHOP < 1 || r.NRCHOP > 3) {
        io.write(IOUT, "(1X,'ILLEGAL RECHARGE OPTION CODE (NRCHOP = ',I5,') -- SIMULATION ABORTING')", r.NRCHOP);
        USTOP(" ");
    }
    if (r.NRCHOP == 1) io.write(IOUT, "(1X,'OPTION 1 -- RECHARGE TO TOP LAYER')");
    if (r.NRCHOP == 2)
        io.write(IOUT, "(1X,'OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH',' VERTICAL COLUMN')");
    if (r.NRCHOP == 3)
        io.write(IOUT, "(1X,'OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN',' EACH VERTICAL COLUMN')");
    if (r.RCHCBUNIT > 0) io.write(IOUT, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT ',I4)", r.RCHCBUNIT);
    check_cbc_unit(io, r.RCHCBUNIT, IN, IOUT, "GWF1RCH6ALP");

    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    r.loc.RECH = sim.RX.reserve(ncr);
    r.loc.IRCH = sim.IR.reserve(ncr);
    io.write(IOUT, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY RCH')", ncr);
    io.write(IOUT, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY RCH')", ncr);
}

void GWF1RCH6RPPD(Simulation& sim, int IPASS) {
    Gwf1Rch6& r = sim.rch;
    const int IN = sim.TYPEUNIT[slot::RCH];
    const int IOUT = sim.IUGLOB;
    if (IPASS == 1) sim.io.write(IOUT, "(1X,//1X,I5,' Recharge parameters')", r.NRCHPAR);
    for (int n = 1; n <= r.NRCHPAR; ++n) {
        int IP = 0;
        FixedStr<4> PTYP;
        UPARARRRP(sim, IN, IOUT, IP, 0, PTYP, IPASS, 1, sim.par.NEXTINST);
        if (!(PTYP == "RCH")) {
            sim.io.write(IOUT, "(1X,'Parameter type must be RCH')");
            USTOP(" ");
        }
    }
}

void GWF1RCH6RPSS(Simulation& sim) {
    Gwf1Rch6& r = sim.rch;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::RCH];
    const int IOUT = sim.IULIST;
    const int NCOL = sim.NUMCOL, NROW = sim.NUMROW;

    // Item 4: the rate flag, and under option 2 the layer flag.
    std::int32_t flags[2] = {0, 0};
    read_counts(sim, IN, IOUT, std::span<std::int32_t>(flags, r.NRCHOP == 2 ? 2 : 1),
                "THE FLAGS OF STRESS PERIOD " + std::to_string(sim.PERNUM), "GWF1RCH6RPSS");
    const int RF = flags[0];
    const int LF = flags[1];

    float* rech = RECH(sim);
    if (RF < 0) {
        if (!r.rech_read) nothing_to_reuse(sim, "RECHARGE FLAG", "RECHARGE ARRAY");
        io.write(IOUT, "(1X,/1X,'REUSING RECH FROM LAST STRESS PERIOD')");
    } else {
        if (r.NRCHPAR == 0) {
            U2DREL(io, rech, RECH_NAME, NROW, NCOL, 0, IN, IOUT);
        } else {
            PRESET(sim, "RCH");
            io.write(IOUT, "(1X,///1X,'RECH array defined by the following parameters:')");
            if (RF == 0) {
                io.write(IOUT,
                         "(' ERROR: When parameters are defined for the RCH',' Package, at least one parameter',"
                         "/,' must be specified',' each stress period -- STOP EXECUTION (GWF1RCH6RPLL)')");
                USTOP(" ");
            }
            UPARARRSUB2(sim, rech, NCOL, NROW, 0, RF, IN, IOUT, "RCH", RECH_NAME, "RCH", r.RCHPRINT, sim.MULTARR(),
                        sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR);
        }
        // Fluxes to volumetric rates.
        const float* DELR = sim.DELR();
        const float* DELC = sim.DELC();
        for (int I = 1; I <= NROW; ++I)
            for (int J = 1; J <= NCOL; ++J) {
                float& v = rech[static_cast<std::int64_t>(I - 1) * NCOL + (J - 1)];
                v = v * DELR[J - 1] * DELC[I - 1];
            }
        r.rech_read = true;
    }

    if (r.NRCHOP != 2) return;
    std::int32_t* irch = IRCH(sim);
    if (LF < 0) {
        if (!r.irch_read) nothing_to_reuse(sim, "LAYER FLAG", "RECHARGE LAYER INDEX");
        io.write(IOUT, "(1X,/1X,'REUSING IRCH FROM LAST STRESS PERIOD')");
        return;
    }
    U2DINT(io, irch, IRCH_NAME, NROW, NCOL, 0, IN, IOUT);
    // A layer outside the grid would put the recharge into some other cell,
    // or outside the grid arrays.
    for (int I = 1; I <= NROW; ++I)
        for (int J = 1; J <= NCOL; ++J) {
            const std::int32_t K = irch[static_cast<std::int64_t>(I - 1) * NCOL + (J - 1)];
            if (K >= 1 && K <= sim.NUMLAY) continue;
            io.write(IOUT,
                     "(1X,/1X,'RECHARGE LAYER INDEX ',I10,' AT ROW ',I5,', COLUMN ',I5,' IS NOT A LAYER OF THE',"
                     "' GRID (1 TO ',I3,')',/1X,'-- IN STRESS PERIOD',I4,' OF THE RCH FILE ON UNIT',I4,"
                     "' -- STOP EXECUTION (GWF1RCH6RPSS)')",
                     K, I, J, sim.NUMLAY, sim.PERNUM, IN);
            USTOP(" ");
        }
    r.irch_read = true;
}

void GWF1RCH6FM(Simulation& sim) {
    const Gwf1Rch6& r = sim.rch;
    const float* rech = RECH(sim);
    const std::int32_t* irch = IRCH(sim);
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const std::int32_t* IBOUND = sim.IBOUND();
    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    for (std::int64_t ic = 0; ic < ncr; ++ic) {
        const std::int64_t cell = areal_stress_cell(r.NRCHOP, irch, IBOUND, ic, ncr, sim.NUMLAY);
        if (cell >= 0) RIGHTSIDE[cell] -= rech[ic];
    }
}

void GWF1RCH6BD(Simulation& sim) {
    Gwf1Rch6& r = sim.rch;
    const float* rech = RECH(sim);
    std::int32_t* irch = IRCH(sim);
    float* BUFF = sim.BUFF();
    const std::int32_t* IBOUND = sim.IBOUND();
    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const int NLAY = sim.NUMLAY;

    std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
    double ratin = 0.0, ratout = 0.0;
    const int mode = r.RCHCBUNIT > 0 ? sim.ICBCFL : 0;

    for (std::int64_t ic = 0; ic < ncr; ++ic) {
        std::int64_t cell = -1;
        if (r.NRCHOP == 1) {
            cell = ic;
        } else if (r.NRCHOP == 2) {
            cell = static_cast<std::int64_t>(irch[ic] - 1) * ncr + ic;
        } else {
            irch[ic] = 1;
            for (int K = 1; K <= NLAY; ++K) {
                const std::int64_t c = static_cast<std::int64_t>(K - 1) * ncr + ic;
                if (IBOUND[c] == 0) continue;
                if (IBOUND[c] > 0) {
                    cell = c;
                    irch[ic] = K;
                }
                break;
            }
        }
        if (cell < 0 || IBOUND[cell] <= 0) continue;
        const float Q = rech[ic];
        BUFF[cell] = Q;
        if (Q < 0.0f) ratout -= static_cast<double>(Q);
        if (Q > 0.0f) ratin += static_cast<double>(Q);
    }

    if (mode == 1)
        UBUDSV(sim.io, sim.STEPNUM, sim.PERNUM, LABEL, r.RCHCBUNIT, BUFF, sim.NUMCOL, sim.NUMROW, NLAY, sim.IULIST);
    if (mode == 2)
        UBDSV3(sim.io, sim.STEPNUM, sim.PERNUM, LABEL, r.RCHCBUNIT, BUFF, irch, r.NRCHOP, sim.NUMCOL, sim.NUMROW,
               NLAY, sim.IULIST, sim.DELT, sim.TPER, sim.TSIM, IBOUND);
    add_budget_term(sim, LABEL, static_cast<float>(ratin), static_cast<float>(ratout));
}

}  // namespace vld
