// Rotated anisotropy: the LVDA file (allocate and global read phases), the
// principal transmissivities and angles of every cell, and the scaled
// transmissivity tensor.
#include <array>
#include <cmath>
#include <string>

#include "boundaries/stress_input.hpp"
#include "context/simulation.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

// Sets the places of the LVDA arrays in X. LINE is declared outside the guarded read because
// UPARARRAL goes on with the same line after the parameter count has been taken from it.
void GWF1HUF2LVDA1ALG(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Huf2& huf = sim.huf;
    const int IN = sim.TYPEUNIT[slot::LVDA];
    const int out_unit = sim.IUGLOB;
    // Without an LVDA file the four arrays keep the place 1 and no storage is reserved for them.
    huf.VDANGLE = huf.VDTENSOR = huf.VDTENSORP = huf.VDSTENCIL = 1;
    if (IN <= 0) return;
    io.write(out_unit,
             "(1X,/,1X,'LVDA1 -- MODEL-LAYER VARIABLE-DIRECTION HORIZONTAL ANISOTROPY CAPABILITY, VERSION 2.0, "
             "07/02/2003',/,1X,'INPUT READ FROM UNIT',I3,/)",
             IN);
    // The file is read once per simulation.
    sim.TYPEREW[slot::LVDA] = 0;
    FixedStr<200> LINE;
    naming_the_input(io, out_unit, "LVDA", IN, "ITEM 1 (NPLVDA)", [&] {
        URDCOM(io, IN, out_unit, LINE);
        int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0;
        float R = 0.0f;
        URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, huf.NPLVDA, R, out_unit, IN);
    });
    UPARARRAL(sim, 0, out_unit, LINE, huf.NPLVDA);
    const std::int64_t NCELL = std::int64_t{sim.NUMCOL} * sim.NUMROW * sim.NUMLAY;
    const std::int64_t first_x = sim.X.next();
    huf.VDANGLE = sim.X.reserve(NCELL);
    // Each tensor takes three values per cell, for the XX, XY and YY blocks that SGWF1HUF2VDHT
    // lays one after another. With the angle and the five stencil values this makes 12 per cell: a
    // grid of 200 cells reserves 2400 elements.
    huf.VDTENSOR = sim.X.reserve(3 * NCELL);
    huf.VDTENSORP = sim.X.reserve(3 * NCELL);
    huf.VDSTENCIL = sim.X.reserve(5 * NCELL);
    io.write(out_unit,
             "(/,1X,I10,' ELEMENTS IN X ARRAY ARE USED BY LVDA',/,1X,I10,' ELEMENTS IN IX ARRAY ARE USED BY LVDA')",
             sim.X.next() - first_x, 0);
}

// Refuses combinations that cannot work before it reads any parameter, then reads the definitions
// and checks the layer of each cluster. The unit names and LTHUF must already be set, since both
// are used here.
void GWF1HUF2LVDA1RPGD(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Huf2& huf = sim.huf;
    const int IN = sim.TYPEUNIT[slot::LVDA];
    const int out_unit = sim.IUGLOB;
    const std::string where =
        "THE ANISOTROPY-DIRECTION FILE (LVDA) ON UNIT " + std::to_string(IN) + " (" + io.name_of(IN) + ")";
    // The angles turn the conductivities of hydrogeologic units; without the
    // unit-flow file there is nothing to turn.
    if (sim.TYPEUNIT[slot::HUF2] <= 0)
        stop_with_message(io, out_unit,
                          where +
                              " NEEDS THE HYDROGEOLOGIC-UNIT FLOW FILE (HUF2) IN THE NAME FILE -- STOP EXECUTION "
                              "(GWF1HUF2LVDA1RPGD)");
    // The formulation rewrites CR and CC from the tensors in every outer
    // iteration and corrects with the unreduced five-point flow, so a
    // barrier would be lost or act on part of the flow only.
    if (const int IHFB = sim.TYPEUNIT[slot::HFB6]; IHFB > 0)
        stop_with_message(io, out_unit,
                          where + " CANNOT BE USED WITH THE HORIZONTAL-FLOW BARRIER FILE (HFB6) ON UNIT " +
                              std::to_string(IHFB) + " (" + io.name_of(IHFB) +
                              "): BARRIERS ACT ON FIVE-POINT CONDUCTANCES ONLY -- STOP EXECUTION (GWF1HUF2LVDA1RPGD)");

    io.write(out_unit, "(/,/,1X,'LVDA1 -- LVDA CAPABILITY',/,1X,75('-'))");
    const ParameterTables& par = sim.par;
    for (int np = 1; np <= huf.NPLVDA; ++np) {
        int IP = 0;
        FixedStr<4> parameter_type;
        // The read fills IP and parameter_type, which the checks below depend on; IP is the
        // parameter's place in the tables.
        naming_the_input(io, out_unit, "LVDA", IN, "PARAMETER DEFINITION " + std::to_string(np),
                         [&] { UHUF2PARRP(sim, IN, out_unit, IP, parameter_type, 1, huf.NHGU, huf.UNITNAM); });
        if (!(parameter_type == "LVDA")) {
            io.print(out_unit, " Invalid parameter type for LVDA capability");
            USTOP(" ");
        }
        sim.par.PARSTATE[IP] = -1;
        // A cluster names a layer of the grid.
        for (int ic = par.PARSPAN[IP][1]; ic <= par.PARSPAN[IP][2]; ++ic) {
            // For this parameter type the first cluster entry is a layer, whereas for unit
            // parameters such as specific yield it is a unit number.
            const int K = par.CLUSTAB[ic][1];
            if (K >= 1 && K <= sim.NUMLAY) continue;
            // The message counts clusters within the parameter: if its span starts at 7, entry 8
            // is reported as cluster 2.
            stop_with_message(io, out_unit,
                              "LAYER " + std::to_string(K) + " OF CLUSTER " +
                                  std::to_string(ic - par.PARSPAN[IP][1] + 1) + " OF PARAMETER \"" +
                                  std::string(par.PARNAM[IP].trimmed()) + "\" IN " + where +
                                  " IS NOT A LAYER OF THE GRID (1 TO " + std::to_string(sim.NUMLAY) +
                                  ") -- STOP EXECUTION (GWF1HUF2LVDA1RPGD)");
        }
    }
    // One convertible layer anywhere in the grid is enough to stop a run with sensitivities.
    if (sim.SENFLG > 0) {
        bool convertible = false;
        for (int K = 1; K <= sim.NUMLAY; ++K) convertible = convertible || huf.LTHUF[K] != 0;
        if (convertible) {
            io.print(out_unit, " LVDA cannot calculate sensitivities for convertible layers!");
            io.print(out_unit, " STOP EXECUTION - GWF1HUF2LVDA1RPGD");
            USTOP(" ");
        }
    }
}

// Works column by column: it collects the properties of each unit at (J,I), finds the layers the
// unit reaches and lets SGWF1HUF2HK put its share into HK and HKCOL. The results are the principal
// transmissivities and angles that SGWF1HUF2VDHT turns into the tensor.
void SGWF1HUF2VDHHV(Units& io, const std::int32_t* IBOUND, float* HK, float* HKCOL, float* VDANGLE, int NUMCOL,
                    int NUMROW, int NUMLAY, const float* UNITGEOM, int NHGU, const float* BOTELEV, int NBOTELEV,
                    const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, const double* HNEW,
                    const float* GRNDSURF, int out_unit, const HufTables& T) {
    constexpr float THIN = 1.0e-4f;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    // The lists have a fixed length and the loops run to NHGU without a check, so NHGU must not
    // exceed MXHGU. Unit u is at place u - 1.
    std::array<float, MXHGU> CELLHK{}, CELLHANI{}, CELLKDEP{};
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            const std::int64_t c = std::int64_t{I - 1} * NUMCOL + (J - 1);
            for (int u = 0; u < NHGU; ++u) CELLHK[u] = CELLHANI[u] = CELLKDEP[u] = 0.0f;
            for (int K = 1; K <= NUMLAY; ++K) {
                const std::int64_t n = (K - 1) * NRC + c;
                // The layers are cleared once per column, before the loop over units, because
                // several units may contribute to the same layer; clearing inside that loop would
                // lose the earlier ones.
                VDANGLE[n] = HK[n] = HKCOL[n] = 0.0f;
            }
            auto pop = [&](float* list, UnitParType t) {
                UHUF2POP(io, list, t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, 0,
                         out_unit, T.params);
            };
            pop(CELLHK.data(), UnitParType::HK);
            pop(CELLHANI.data(), UnitParType::HANI);
            pop(CELLKDEP.data(), UnitParType::KDEP);
            // Angles belong to layers, not to units, so they are filled once for the column and
            // take no part in the unit loop.
            UHUF2POPL(VDANGLE, NUMCOL, NUMROW, NUMLAY, I, J, ZONEARR, NZONEARR, MULTARR, NMULTARR, T.params);
            for (int u = 1; u <= NHGU; ++u) {
                // The unit's own anisotropy is used only where the parameters gave none; a nonzero
                // value from them wins.
                if (T.UNITHANI[u] > 0.0f && CELLHANI[u - 1] == 0.0f) CELLHANI[u - 1] = T.UNITHANI[u];
                const float THK = unit_thickness(UNITGEOM, NRC, u, c);
                // Units thinner than 0.0001 at this cell are passed over, so gaps in a unit add
                // nothing.
                if (std::fabs(THK) < THIN) continue;
                float TOPU = unit_top(UNITGEOM, NRC, u, c);
                float BOTU = TOPU - THK;
                // IFLG still 1 after the search means that the unit has no layer to contribute to;
                // otherwise KT and KB give the range of layers it reaches.
                int KT = 0, KB = 0, IFLG = 1;
                SGWF1HUF2HSRCH(NUMCOL, NUMROW, NUMLAY, BOTELEV, NBOTELEV, I, J, TOPU, BOTU, HNEW, IBOUND, KT, KB, IFLG,
                               T);
                if (IFLG == 1) continue;
                SGWF1HUF2HK(NUMCOL, NUMROW, NUMLAY, BOTELEV, NBOTELEV, I, J, TOPU, BOTU, KT, KB, HK, HKCOL,
                            CELLHK.data(), CELLHANI.data(), CELLKDEP[u - 1], NHGU, u, HNEW, GRNDSURF, T);
            }
        }
    }
}

// Rotates the principal values by the cell's angle, using the double-angle form. With HK 10, HKCOL
// 2 and an angle of 30 degrees, A is 60 degrees, and before scaling xx is 6 + 8 * 0.25 = 8, yy is
// 6 - 2 = 4 and xy about 3.46. At angle 0, xx is HK, yy is HKCOL and xy is 0.
void SGWF1HUF2VDHT(const std::int32_t* IBOUND, const float* HK, const float* HKCOL, const float* VDANGLE, float* TENSOR,
                   int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC) {
    constexpr float PI = 3.14159274f;
    const std::int64_t NCELL = std::int64_t{NUMCOL} * NUMROW * NUMLAY;
    float* XX = TENSOR;
    // TENSOR must hold 3 * NCELL values, in the order XX, XY, YY; readers have to use the same
    // offsets.
    float* XY = TENSOR + NCELL;
    float* YY = TENSOR + 2 * NCELL;
    // n advances with the innermost loop, so it matches the storage order only while the loops
    // stay nested as layer, row, column.
    std::int64_t n = 0;
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J, ++n) {
                float xx = 0.0f, xy = 0.0f, yy = 0.0f;
                if (IBOUND[n] != 0) {
                    // Twice the angle, in radians.
                    const float A = ((VDANGLE[n] * 4.0f) * PI) / 360.0f;
                    const float T1 = HK[n], T2 = HKCOL[n];
                    const float cos_half = std::cos(A) * 0.5f, sin_half = std::sin(A) * 0.5f;
                    xx = (T1 + T2) * 0.5f + (T1 - T2) * cos_half;
                    // The scaling by the cell's sides turns xx into a conductance along the row:
                    // with DELR 100 and DELC 50, an xx of 8 becomes 4. The column term yy takes
                    // the inverse ratio, so 4 becomes 8, and xy stays unscaled.
                    xx = xx * DELC[I - 1] / DELR[J - 1];
                    xy = (T1 - T2) * sin_half;
                    yy = (T1 + T2) * 0.5f - (T1 - T2) * cos_half;
                    yy = yy * DELR[J - 1] / DELC[I - 1];
                }
                // Inactive cells are written too, as zeros, so no value from an earlier call
                // remains.
                XX[n] = xx;
                XY[n] = xy;
                YY[n] = yy;
            }
}

}  // namespace vld
