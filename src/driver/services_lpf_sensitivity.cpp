// The sensitivity terms of layer-property flow and of the barriers behind
// the driver's services.
#include "driver/services.hpp"
#include "sensitivity/sen1hfb6.hpp"
#include "sensitivity/sen1lpf1.hpp"

namespace vld {

void ProductionServices::SEN1LPF1SV(Simulation& sim) { vld::SEN1LPF1SV(sim); }
void ProductionServices::SEN1LPF1FM(Simulation& sim) { vld::SEN1LPF1FM(sim); }
void ProductionServices::SEN1HFB6FM(Simulation& sim) { vld::SEN1HFB6FM(sim); }

}  // namespace vld
