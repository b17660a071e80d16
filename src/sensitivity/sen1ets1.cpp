// Sensitivity terms of segmented-evapotranspiration parameters.
#include "context/simulation.hpp"
#include "platform/stop.hpp"
#include "sensitivity/areal_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

// Supplies the rate formula for evapotranspiration whose decline with depth is piecewise linear,
// and leaves the walk over cells and the RIGHTSIDE update to evapotranspiration_terms. The formula
// takes the full rate A, the extinction depth X and the depth D, finds the segment holding D and
// interpolates in it. The second overload passes the simulation's arrays and the number of inner
// breakpoint planes.
void SEN1ETS1FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int ETSOPT, const std::int32_t* IETS, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const float* ETSS, const float* ETSX, const double* HNEW, const std::int32_t* ZONEARR,
                int NMULTARR, int NZONEARR, int SENPIDX, int ETSNSEG, const float* PXDP, const float* PETM,
                int NSEGPLANES) {
    // The loop below reads planes 1 to ETSNSEG - 1 of PXDP and PETM, so a smaller count must stop
    // the run before the first lookup.
    if (ETSNSEG >= 2 && NSEGPLANES < ETSNSEG - 1)
        USTOP("SEN1ETS1FM: " + std::to_string(ETSNSEG) + " SEGMENTS NEED " + std::to_string(ETSNSEG - 1) +
              " PLANES OF PXDP AND PETM, BUT THERE ARE " + std::to_string(NSEGPLANES) + " -- STOP EXECUTION");
    const std::int64_t ncr = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    evapotranspiration_terms(par, SENPIDX, NUMCOL, NUMROW, NUMLAY, DELR, DELC, MULTARR, ETSOPT, IETS, IBOUND, RIGHTSIDE,
                             ETSS, ETSX, HNEW, ZONEARR, NMULTARR, NZONEARR,
                             [&](float A, float, float, float X, float D, std::int64_t ic) {
                                 // One segment has no inner breakpoints, and PXDP and PETM are not
                                 // touched: the rate falls in a straight line from A at depth 0 to
                                 // 0 at depth X.
                                 if (ETSNSEG < 2) return A * (1.0f - D / X);
                                 // The segment whose depth range holds D: from the upper end
                                 // (0, 1) through the inner ends to the lower end (1, 0).
                                 float DU = 0.0f, RU = 1.0f, DL = 1.0f, RL = 0.0f;
                                 for (int k = 1; k <= ETSNSEG; ++k) {
                                     if (k < ETSNSEG) {
                                         // PXDP holds breakpoint depths as fractions of X, one
                                         // plane of ncr cells per breakpoint.
                                         DL = PXDP[(k - 1) * ncr + ic];
                                         RL = PETM[(k - 1) * ncr + ic];
                                     } else {
                                         DL = 1.0f;
                                         RL = 0.0f;
                                     }
                                     if (static_cast<double>(D) <= static_cast<double>(DL) * static_cast<double>(X))
                                         break;
                                     // D lies deeper than this segment, so its lower end becomes
                                     // the upper end of the next.
                                     DU = DL;
                                     RU = RL;
                                 }
                                 const float G = (RU - RL) / (DL - DU);
                                 // For X = 10, D = 6 and one breakpoint (0.4, 0.3), the second
                                 // segment holds D: G = 0.3 / 0.6 = 0.5, and the rate is A * ((0.4
                                 // - 0.6) * 0.5 + 0.3) = 0.2 A.
                                 return A * ((DU - D / X) * G + RU);
                             });
}

void SEN1ETS1FM(Simulation& sim) {
    const Gwf1Ets1& e = sim.ets;
    SEN1ETS1FM(sim.par, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.DELR(), sim.DELC(), sim.MULTARR(), e.ETSOPT,
               sim.IR.ptr(e.loc.IETS), sim.IBOUND(), sim.RIGHTSIDE(), sim.RX.ptr(e.loc.ETSS), sim.RX.ptr(e.loc.ETSX),
               sim.HNEW(), sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR, sim.drv.SENPIDX, e.NETSSEG,
               sim.RX.ptr(e.loc.PXDP), sim.RX.ptr(e.loc.PETM), e.NETSSEG > 1 ? e.NETSSEG - 1 : 0);
}

}  // namespace vld
