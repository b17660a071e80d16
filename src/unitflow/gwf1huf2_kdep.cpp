// Hydrogeologic-unit flow: depth decay of horizontal hydraulic conductivity
// (the KDEP file, the ground surface and the multiplier of a piece of a unit).
#include <cmath>
#include <string>

#include "context/simulation.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"
#include "unitflow/gwf1huf2.hpp"

namespace vld {

void GWF1HUF2KDEP1ALG(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Huf2& huf = sim.huf;
    const int IN = sim.TYPEUNIT[slot::KDEP];
    const int out_unit = sim.IUGLOB;
    if (IN <= 0) {
        huf.GRNDSURF = 1;
        huf.NKDEPPAR = 0;
        huf.KDEPGSOPT = 0;
        return;
    }
    io.write(out_unit,
             "(/,1X,'KDEP1 -- HYDRAULIC CONDUCTIVITY DEPTH-DECAY VERSION 2.0, 07/02/2003',/,1X,"
             "'INPUT READ FROM UNIT',I3,/)",
             IN);
    sim.TYPEREW[slot::KDEP] = 0;
    FixedStr<200> LINE;
    URDCOM(io, IN, out_unit, LINE);
    int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0;
    float R = 0.0f;
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, huf.NKDEPPAR, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, huf.KDEPGSOPT, R, out_unit, IN);
    UPARARRAL(sim, 0, out_unit, LINE, huf.NKDEPPAR);
    const std::int64_t first_x = sim.X.next();
    huf.GRNDSURF = sim.X.reserve(std::int64_t{sim.NUMCOL} * sim.NUMROW);
    io.write(out_unit, "(/,1X,I10,' ELEMENTS IN X ARRAY ARE USED BY KDEP')", sim.X.next() - first_x);
}

void GWF1HUF2KDEP1RPGD(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Huf2& huf = sim.huf;
    const int IN = sim.TYPEUNIT[slot::KDEP];
    const int out_unit = sim.IUGLOB;
    // Depth decay scales the conductivities of hydrogeologic units; without
    // the unit-flow file there is nothing to scale and no ground surface.
    if (sim.TYPEUNIT[slot::HUF2] <= 0) {
        stop_with_message(io, out_unit,
                          "THE DEPTH-DECAY FILE (KDEP) ON UNIT " + std::to_string(IN) + " (" + io.name_of(IN) +
                              ") NEEDS THE HYDROGEOLOGIC-UNIT FLOW FILE (HUF2) IN THE NAME FILE -- STOP EXECUTION "
                              "(GWF1HUF2KDEP1RPGD)");
    }
    io.write(out_unit, "(/,/,1X,'KDEP1 -- KDEP CAPABILITY',/,1X,75('-'))");
    const std::int64_t NRC = std::int64_t{sim.NUMCOL} * sim.NUMROW;
    float* GRNDSURF = sim.X.ptr(huf.GRNDSURF);
    if (huf.KDEPGSOPT < 1) {
        io.print(out_unit, "Transferring ground surface from TOP");
        const float* top = sim.BOTELEV();
        for (std::int64_t c = 0; c < NRC; ++c) GRNDSURF[c] = top[c];
    } else {
        io.print(out_unit, "Reading ground surface");
        U2DREL(io, GRNDSURF, "GROUND SURFACE          ", sim.NUMROW, sim.NUMCOL, 0, IN, out_unit);
    }
    for (int n = 1; n <= huf.NKDEPPAR; ++n) {
        int IP = 0;
        FixedStr<4> parameter_type;
        UHUF2PARRP(sim, IN, out_unit, IP, parameter_type, 1, huf.NHGU, huf.UNITNAM);
        if (!(parameter_type == "KDEP")) {
            io.print(out_unit, " Invalid parameter type for KDEP capability");
            USTOP(" ");
        }
        sim.par.PARSTATE[IP] = -1;
    }
}

void SGWF1HUF2KDEP(float GAMMA, float TOP, float BOT, float GS, float& MULTKDEP) {
    constexpr double LN10 = 2.3025851;
    const float DT = GS - TOP;  // depths below the ground surface
    const float DB = GS - BOT;
    const double g = GAMMA;
    // A piece of no or negligible thickness against its depth takes the
    // value at its middle, the limit of the mean (1 at the ground surface).
    const float sum = DT + DB;
    if (DT == DB || (sum != 0.0f && std::fabs(2.0f * (DB - DT) / sum) < 1.0e-6f)) {
        MULTKDEP = static_cast<float>(std::pow(10.0, -g * (0.5 * (static_cast<double>(DT) + DB))));
        return;
    }
    const double top = std::pow(10.0, -g * DT), bottom = std::pow(10.0, -g * DB);
    MULTKDEP = static_cast<float>((top - bottom) / (g * LN10 * (static_cast<double>(DB) - DT)));
}

}  // namespace vld
