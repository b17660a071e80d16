// The sensitivity process behind the driver's services.
#include "driver/services.hpp"
#include "sensitivity/sen1_terms.hpp"
#include "sensitivity/sen1bas6.hpp"
#include "sensitivity/sen1lpf1_un.hpp"

namespace vld {

// Passes the sensitivity process's calls to the vld functions, one for one. Each takes only the
// Simulation and returns nothing, so no result comes back through the call itself. The methods
// neither check whether a package is listed nor enforce an order; both are left to the caller.
void ProductionServices::SEN1BAS6DF(Simulation& sim) { vld::SEN1BAS6DF(sim); }
void ProductionServices::SEN1BAS6AL(Simulation& sim) { vld::SEN1BAS6AL(sim); }
void ProductionServices::SEN1BAS6RP(Simulation& sim) { vld::SEN1BAS6RP(sim); }
void ProductionServices::SEN1BAS6CM(Simulation& sim) { vld::SEN1BAS6CM(sim); }
void ProductionServices::SEN1BAS6ZS(Simulation& sim) { vld::SEN1BAS6ZS(sim); }
void ProductionServices::SEN1BAS6PD(Simulation& sim) { vld::SEN1BAS6PD(sim); }
void ProductionServices::SEN1BAS6CP(Simulation& sim) { vld::SEN1BAS6CP(sim); }
void ProductionServices::SEN1BAS6CC(Simulation& sim) { vld::SEN1BAS6CC(sim); }
void ProductionServices::SEN1BAS6FM(Simulation& sim) { vld::SEN1BAS6FM(sim); }
void ProductionServices::SEN1GHB6FM(Simulation& sim) { vld::SEN1GHB6FM(sim); }
void ProductionServices::SEN1DRN6FM(Simulation& sim) { vld::SEN1DRN6FM(sim); }
void ProductionServices::SEN1RIV6FM(Simulation& sim) { vld::SEN1RIV6FM(sim); }
void ProductionServices::SEN1WEL6FM(Simulation& sim) { vld::SEN1WEL6FM(sim); }
// The other layer-property flow members, SEN1LPF1SV and SEN1LPF1FM, are defined in
// services_lpf_sensitivity.cpp, so a change to that group touches both places.
void ProductionServices::SEN1LPF1UN(Simulation& sim) { vld::SEN1LPF1UN(sim); }
void ProductionServices::SEN1RCH6FM(Simulation& sim) { vld::SEN1RCH6FM(sim); }
void ProductionServices::SEN1CHD6FM(Simulation& sim) { vld::SEN1CHD6FM(sim); }
void ProductionServices::SEN1BAS6CS(Simulation& sim) { vld::SEN1BAS6CS(sim); }
void ProductionServices::SEN1BAS6OT(Simulation& sim) { vld::SEN1BAS6OT(sim); }
void ProductionServices::SEN1BAS6TM(Simulation& sim) { vld::SEN1BAS6TM(sim); }
// Member and free function share the name and the argument, so without the qualifier this line
// would still compile and recurse without end.
void ProductionServices::bcf_sensitivity_terms(Simulation& sim) { vld::bcf_sensitivity_terms(sim); }
void ProductionServices::SEN1DRT1FM(Simulation& sim) { vld::SEN1DRT1FM(sim); }
void ProductionServices::SEN1EVT6FM(Simulation& sim) { vld::SEN1EVT6FM(sim); }
void ProductionServices::SEN1ETS1FM(Simulation& sim) { vld::SEN1ETS1FM(sim); }
// Forwards on the same terms as SEN1DRT1FM but is a separate call; neither one invokes the other
// here.
void ProductionServices::drain_return_sensitivity_terms(Simulation& sim) { vld::drain_return_sensitivity_terms(sim); }
void ProductionServices::SEN1STR6FM(Simulation& sim) { vld::SEN1STR6FM(sim); }

}  // namespace vld
