// The routines of adaptive time stepping, ponding, seepage faces, soil
// evaporation and root-zone uptake behind the driver's services.
#include "driver/services.hpp"
#include "unsaturated/ats1.hpp"
#include "unsaturated/unz1pnd1.hpp"
#include "unsaturated/unz1rze1.hpp"
#include "unsaturated/unz1sev1.hpp"
#include "unsaturated/unz1spf1.hpp"

namespace vld {

// Connects the driver's virtual calls to the free functions of the same names, passing the
// simulation through as the only argument. The vld:: prefix is essential: inside a member function
// the bare name finds the method itself, which would then call itself without end. No body tests
// whether its package is in use, so that decision and the order of calls stay with the caller. An
// entry defined here must stand in services_list.inc under a macro that services.cpp expands to
// nothing, such as VLD_ROUTINE_OWN; under VLD_ROUTINE a second body would be generated.
void ProductionServices::ATS1AL(Simulation& sim) { vld::ATS1AL(sim); }
void ProductionServices::ATS1ADV(Simulation& sim) { vld::ATS1ADV(sim); }
void ProductionServices::ATS1RST(Simulation& sim) { vld::ATS1RST(sim); }
void ProductionServices::ATS1ADJ(Simulation& sim) { vld::ATS1ADJ(sim); }
void ProductionServices::UNZ1PND1AL(Simulation& sim) { vld::UNZ1PND1AL(sim); }
void ProductionServices::UNZ1PND1RP(Simulation& sim) { vld::UNZ1PND1RP(sim); }
void ProductionServices::UNZ1PND1FL(Simulation& sim) { vld::UNZ1PND1FL(sim); }
void ProductionServices::UNZ1PND1RST(Simulation& sim) { vld::UNZ1PND1RST(sim); }
void ProductionServices::UNZ1PND1BD(Simulation& sim) { vld::UNZ1PND1BD(sim); }
void ProductionServices::UNZ1SPF1AL(Simulation& sim) { vld::UNZ1SPF1AL(sim); }
void ProductionServices::UNZ1SPF1RP(Simulation& sim) { vld::UNZ1SPF1RP(sim); }
void ProductionServices::UNZ1SPF1FL(Simulation& sim) { vld::UNZ1SPF1FL(sim); }
void ProductionServices::UNZ1SPF1FM(Simulation& sim) { vld::UNZ1SPF1FM(sim); }
void ProductionServices::UNZ1SPF1BD(Simulation& sim) { vld::UNZ1SPF1BD(sim); }
void ProductionServices::UNZ1SEV1AL(Simulation& sim) { vld::UNZ1SEV1AL(sim); }
// RPP and RP are separate routines with identical signatures, so the compiler accepts one in place
// of the other.
void ProductionServices::UNZ1SEV1RPP(Simulation& sim) { vld::UNZ1SEV1RPP(sim); }
void ProductionServices::UNZ1SEV1RP(Simulation& sim) { vld::UNZ1SEV1RP(sim); }
void ProductionServices::UNZ1SEV1FM(Simulation& sim) { vld::UNZ1SEV1FM(sim); }
void ProductionServices::UNZ1SEV1BD(Simulation& sim) { vld::UNZ1SEV1BD(sim); }
void ProductionServices::UNZ1RZE1AL(Simulation& sim) { vld::UNZ1RZE1AL(sim); }
void ProductionServices::UNZ1RZE1RPP(Simulation& sim) { vld::UNZ1RZE1RPP(sim); }
void ProductionServices::UNZ1RZE1RP(Simulation& sim) { vld::UNZ1RZE1RP(sim); }
void ProductionServices::UNZ1RZE1FM(Simulation& sim) { vld::UNZ1RZE1FM(sim); }
void ProductionServices::UNZ1RZE1BD(Simulation& sim) { vld::UNZ1RZE1BD(sim); }

}  // namespace vld
