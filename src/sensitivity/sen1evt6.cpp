// Sensitivity terms of evapotranspiration parameters.
#include "context/simulation.hpp"
#include "sensitivity/areal_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

// Supplies the rate formula for evapotranspiration that falls linearly from the full rate at the
// surface S to 0 at the depth X below it. evapotranspiration_terms applies it to the cells of
// parameter SENPIDX, and the second overload passes the simulation's arrays.
void SEN1EVT6FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int EVTOPT, const std::int32_t* IEVT, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const float* SURF, const float* EXDP, const double* HNEW, const std::int32_t* ZONEARR,
                int NMULTARR, int NZONEARR, int SENPIDX) {
    // With A = 2, S = 100, X = 10 and head 97, the rate is (9.7 - 9) * 2 = 1.4.
    evapotranspiration_terms(par, SENPIDX, NUMCOL, NUMROW, NUMLAY, DELR, DELC, MULTARR, EVTOPT, IEVT, IBOUND, RIGHTSIDE,
                             SURF, EXDP, HNEW, ZONEARR, NMULTARR, NZONEARR,
                             [](float A, float h, float S, float X, float, std::int64_t) {
                                 // A (h - (S - X)) / X.
                                 return (h / X - (S - X) / X) * A;
                             });
}

void SEN1EVT6FM(Simulation& sim) {
    const Gwf1Evt6& e = sim.evt;
    SEN1EVT6FM(sim.par, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.DELR(), sim.DELC(), sim.MULTARR(), e.EVTOPT,
               sim.IR.ptr(e.loc.IEVT), sim.IBOUND(), sim.RIGHTSIDE(), sim.RX.ptr(e.loc.SURF), sim.RX.ptr(e.loc.EXDP),
               sim.HNEW(), sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR, sim.drv.SENPIDX);
}

}  // namespace vld
