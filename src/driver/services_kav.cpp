// The driver's services of the stream-routing link.
#include "driver/services.hpp"

#include "routing/gwf1kav1.hpp"

namespace vld {

void ProductionServices::GWF1KAV1ALP(Simulation& sim) { vld::GWF1KAV1ALP(sim); }
void ProductionServices::GWF1KAV1AD(Simulation& sim) { vld::GWF1KAV1AD(sim); }
void ProductionServices::GWF1KAV1FM(Simulation& sim) { vld::GWF1KAV1FM(sim); }
void ProductionServices::GWF1KAV1BD(Simulation& sim) { vld::GWF1KAV1BD(sim); }

}  // namespace vld
