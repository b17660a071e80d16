// The driver's services of the evapotranspiration, segmented
// evapotranspiration and drain-return packages.
#include "driver/services.hpp"

#include "boundaries/gwf1drt1.hpp"
#include "boundaries/gwf1ets1.hpp"
#include "boundaries/gwf1evt6.hpp"

namespace vld {

// Passes the driver's calls for three boundary packages on to the namespace-level routines, which
// work on the shared simulation object. Most need nothing else, while the RPPD routines also take
// the driver's current pass number.
void ProductionServices::GWF1EVT6ALP(Simulation& sim) { vld::GWF1EVT6ALP(sim); }
// IPASS is read from the driver state at the moment of the call and is not visible in the
// signature, so the caller has to set sim.drv.IPASS first; a stale value would be passed on
// unnoticed.
void ProductionServices::GWF1EVT6RPPD(Simulation& sim) { vld::GWF1EVT6RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1EVT6RPSS(Simulation& sim) { vld::GWF1EVT6RPSS(sim); }
void ProductionServices::GWF1EVT6FM(Simulation& sim) { vld::GWF1EVT6FM(sim); }
void ProductionServices::GWF1EVT6BD(Simulation& sim) { vld::GWF1EVT6BD(sim); }
void ProductionServices::GWF1ETS1ALP(Simulation& sim) { vld::GWF1ETS1ALP(sim); }
void ProductionServices::GWF1ETS1RPPD(Simulation& sim) { vld::GWF1ETS1RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1ETS1RPSS(Simulation& sim) { vld::GWF1ETS1RPSS(sim); }
void ProductionServices::GWF1ETS1FM(Simulation& sim) { vld::GWF1ETS1FM(sim); }
void ProductionServices::GWF1ETS1BD(Simulation& sim) { vld::GWF1ETS1BD(sim); }
void ProductionServices::GWF1DRT1ALP(Simulation& sim) { vld::GWF1DRT1ALP(sim); }
void ProductionServices::GWF1DRT1RPPD(Simulation& sim) { vld::GWF1DRT1RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1DRT1RPSS(Simulation& sim) { vld::GWF1DRT1RPSS(sim); }
void ProductionServices::GWF1DRT1FM(Simulation& sim) { vld::GWF1DRT1FM(sim); }
void ProductionServices::GWF1DRT1BD(Simulation& sim) { vld::GWF1DRT1BD(sim); }

}  // namespace vld
