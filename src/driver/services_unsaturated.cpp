// The routines of the Richards-equation package and of block-centred and
// layer-property flow with soil cells behind the driver's services.
#include "driver/services.hpp"
#include "unsaturated/unz1bcf6.hpp"
#include "unsaturated/unz1lpf1.hpp"
#include "unsaturated/unz1ref1.hpp"

namespace vld {

// Forwards the calls for flow with soil cells. When REF is listed, step_budgets uses the SUNZ1
// members in place of the SGWF1 ones for BCF6 and LPF, and it runs UNZ1REF1BD after the other
// budget terms.
void ProductionServices::UNZ1REF1AL(Simulation& sim) { vld::UNZ1REF1AL(sim); }
void ProductionServices::UNZ1REF1RP(Simulation& sim) { vld::UNZ1REF1RP(sim); }
void ProductionServices::UNZ1BCF6FM(Simulation& sim) { vld::UNZ1BCF6FM(sim); }
void ProductionServices::UNZ1REF1FM(Simulation& sim) { vld::UNZ1REF1FM(sim); }
void ProductionServices::SUNZ1BCF6S(Simulation& sim) { vld::SUNZ1BCF6S(sim); }
void ProductionServices::SUNZ1BCF6F(Simulation& sim) { vld::SUNZ1BCF6F(sim); }
// The driver calls this after the S and F members, with IDIR running 1, 2, 3, so one step makes
// three calls.
void ProductionServices::SUNZ1BCF6B(Simulation& sim, int IDIR) { vld::SUNZ1BCF6B(sim, IDIR); }
void ProductionServices::UNZ1REF1BD(Simulation& sim) { vld::UNZ1REF1BD(sim); }
void ProductionServices::UNZ1LPF1SP(Simulation& sim) { vld::UNZ1LPF1SP(sim); }
void ProductionServices::UNZ1LPF1FM(Simulation& sim) { vld::UNZ1LPF1FM(sim); }
void ProductionServices::SUNZ1LPF1S(Simulation& sim) { vld::SUNZ1LPF1S(sim); }
void ProductionServices::SUNZ1LPF1F(Simulation& sim) { vld::SUNZ1LPF1F(sim); }
// Follows the same S, F, B sequence and IDIR range as the block-centred group.
void ProductionServices::SUNZ1LPF1B(Simulation& sim, int IDIR) { vld::SUNZ1LPF1B(sim, IDIR); }

}  // namespace vld
