// The routines of this build behind the driver's services.
#include "driver/services.hpp"

#include "boundaries/gwf1chd6.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1rch6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/gwf1wel6.hpp"
#include "flow/gwf1lpf1.hpp"
#include "global/glo1bas6.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6_output.hpp"
#include "solvers/de45.hpp"
#include "solvers/gmg1.hpp"
#include "solvers/lmg1.hpp"
#include "solvers/pcg2.hpp"
#include "solvers/sip5.hpp"
#include "solvers/sor5.hpp"

namespace vld {

const char* solver_type_name(int slot) {
    switch (slot) {
        case slot::SIP: return "SIP";
        case slot::DE4: return "DE4";
        case slot::SOR: return "SOR";
        case slot::PCG: return "PCG";
        case slot::LMG: return "LMG";
        case slot::GMG: return "GMG";
        default: return "";
    }
}

void ProductionServices::GLO1BAS6DF(Simulation& sim) { vld::GLO1BAS6DF(sim); }
void ProductionServices::GLO1BAS6AL(Simulation& sim) { vld::GLO1BAS6AL(sim); }
void ProductionServices::GLO1BAS6RP(Simulation& sim) { vld::GLO1BAS6RP(sim); }
void ProductionServices::GLO1BAS6CK(Simulation& sim) { vld::GLO1BAS6CK(sim, sim.IUGLOB, sim.SENFLG, sim.drv.NPLIST); }

void ProductionServices::GWF1BAS6ALP(Simulation& sim) { vld::GWF1BAS6ALP(sim); }
void ProductionServices::GWF1BAS6RPP(Simulation& sim) { vld::GWF1BAS6RPP(sim); }
void ProductionServices::GWF1BAS6ST(Simulation& sim) { vld::GWF1BAS6ST(sim); }
void ProductionServices::GWF1BAS6AD(Simulation& sim) { vld::GWF1BAS6AD(sim); }
void ProductionServices::GWF1BAS6FM(Simulation& sim) { vld::GWF1BAS6FM(sim); }
void ProductionServices::GWF1BAS6OC(Simulation& sim) { vld::GWF1BAS6OC(sim); }
void ProductionServices::GWF1BAS6OT(Simulation& sim) { vld::GWF1BAS6OT(sim); }
void ProductionServices::GWF1BCF6ALP(Simulation& sim) { vld::GWF1BCF6ALP(sim); }
void ProductionServices::GWF1BCF6RPP(Simulation& sim) { vld::GWF1BCF6RPP(sim); }
void ProductionServices::GWF1BCF6AD(Simulation& sim) { vld::GWF1BCF6AD(sim); }
void ProductionServices::GWF1BCF6FM(Simulation& sim) { vld::GWF1BCF6FM(sim); }
void ProductionServices::SGWF1BCF6S(Simulation& sim) { vld::SGWF1BCF6S(sim); }
void ProductionServices::SGWF1BCF6F(Simulation& sim) { vld::SGWF1BCF6F(sim); }
void ProductionServices::SGWF1BCF6B(Simulation& sim, int IDIR) { vld::SGWF1BCF6B(sim, IDIR); }

void ProductionServices::GWF1WEL6ALP(Simulation& sim) { vld::GWF1WEL6ALP(sim); }
void ProductionServices::GWF1WEL6RPPD(Simulation& sim) { vld::GWF1WEL6RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1WEL6RPSS(Simulation& sim) { vld::GWF1WEL6RPSS(sim); }
void ProductionServices::GWF1WEL6FM(Simulation& sim) { vld::GWF1WEL6FM(sim); }
void ProductionServices::GWF1WEL6BD(Simulation& sim) { vld::GWF1WEL6BD(sim); }
void ProductionServices::GWF1DRN6ALP(Simulation& sim) { vld::GWF1DRN6ALP(sim); }
void ProductionServices::GWF1DRN6RPPD(Simulation& sim) { vld::GWF1DRN6RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1DRN6RPSS(Simulation& sim) { vld::GWF1DRN6RPSS(sim); }
void ProductionServices::GWF1DRN6FM(Simulation& sim) { vld::GWF1DRN6FM(sim); }
void ProductionServices::GWF1DRN6BD(Simulation& sim) { vld::GWF1DRN6BD(sim); }
void ProductionServices::GWF1RIV6ALP(Simulation& sim) { vld::GWF1RIV6ALP(sim); }
void ProductionServices::GWF1RIV6RPPD(Simulation& sim) { vld::GWF1RIV6RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1RIV6RPSS(Simulation& sim) { vld::GWF1RIV6RPSS(sim); }
void ProductionServices::GWF1RIV6FM(Simulation& sim) { vld::GWF1RIV6FM(sim); }
void ProductionServices::GWF1RIV6BD(Simulation& sim) { vld::GWF1RIV6BD(sim); }
void ProductionServices::GWF1GHB6ALP(Simulation& sim) { vld::GWF1GHB6ALP(sim); }
void ProductionServices::GWF1GHB6RPPD(Simulation& sim) { vld::GWF1GHB6RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1GHB6RPSS(Simulation& sim) { vld::GWF1GHB6RPSS(sim); }
void ProductionServices::GWF1GHB6FM(Simulation& sim) { vld::GWF1GHB6FM(sim); }
void ProductionServices::GWF1GHB6BD(Simulation& sim) { vld::GWF1GHB6BD(sim); }
void ProductionServices::GWF1RCH6ALP(Simulation& sim) { vld::GWF1RCH6ALP(sim); }
void ProductionServices::GWF1RCH6RPPD(Simulation& sim) { vld::GWF1RCH6RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1RCH6RPSS(Simulation& sim) { vld::GWF1RCH6RPSS(sim); }
void ProductionServices::GWF1RCH6FM(Simulation& sim) { vld::GWF1RCH6FM(sim); }
void ProductionServices::GWF1RCH6BD(Simulation& sim) { vld::GWF1RCH6BD(sim); }
void ProductionServices::GWF1CHD6ALP(Simulation& sim) { vld::GWF1CHD6ALP(sim); }
void ProductionServices::GWF1CHD6RPPD(Simulation& sim) { vld::GWF1CHD6RPPD(sim, sim.drv.IPASS); }
void ProductionServices::GWF1CHD6RPSS(Simulation& sim) { vld::GWF1CHD6RPSS(sim); }
void ProductionServices::GWF1CHD6AD(Simulation& sim) { vld::GWF1CHD6AD(sim); }

void ProductionServices::UNOCONV(Simulation& sim, int IOUT, int ISENPOS) {
    const ParameterTables& p = sim.par;
    vld::UNOCONV(sim.io, IOUT, ISENPOS, sim.PROCMODE, sim.PERNUM, sim.STEPNUM, sim.drv.PESITER, sim.IFAIL,
                 sim.run.IUERRF, std::span<const std::int32_t>(p.SENORDER.data(), p.SENORDER.size()),
                 std::span<const FixedStr<10>>(p.PARNAM.data(), p.PARNAM.size()),
                 std::span<const FixedStr<4>>(p.PARTYP.data(), p.PARTYP.size()),
                 sim.OBSFLG > 0 ? ObservationResidualOutput([&sim](int unit, int IPRINT, int ITERPOS) {
                     SOBS1BAS6OH(sim, unit, IPRINT, ITERPOS);
                 })
                                : ObservationResidualOutput());
}

FixedStr<10> ProductionServices::parameter_name(const Simulation& sim, int SENPIDX) {
    if (SENPIDX < 1 || SENPIDX > MXPAR) return {};
    return sim.par.PARNAM[SENPIDX];
}

void ProductionServices::solver_allocate(Simulation& sim, int slot) {
    switch (slot) {
        case slot::SIP: SIP5ALG(sim); break;
        case slot::DE4: DE45ALG(sim); break;
        case slot::SOR: SOR5ALG(sim); break;
        case slot::PCG: PCG2ALG(sim); break;
        case slot::LMG: LMG1ALG(sim); break;
        case slot::GMG: GMG1ALG(sim); break;
        default: break;
    }
}

void ProductionServices::solver_read(Simulation& sim, int slot) {
    switch (slot) {
        case slot::SIP: SIP5RPG(sim); break;
        case slot::DE4: DE45RPG(sim); break;
        case slot::SOR: SOR5RPG(sim); break;
        case slot::PCG: PCG2RPG(sim); break;
        case slot::LMG: LMG1RPG(sim); break;
        default: break;  // the multigrid solver reads all its input when it allocates
    }
}

void ProductionServices::solver_solve(Simulation& sim, int slot, const SolveRequest& request) {
    const SolvePass pass = request.solve_kind == SOLVE_SENSITIVITIES ? SolvePass::Sensitivity : SolvePass::Flow;
    double* h = request.heads;
    switch (slot) {
        case slot::SIP: SIP5AP(sim, h, request.hclose, request.rclose, pass); break;
        case slot::DE4: DE45AP(sim, h, request.hclose, request.rclose, pass); break;
        case slot::SOR: SOR5AP(sim, h, request.hclose, request.rclose, pass); break;
        case slot::PCG: PCG2AP(sim, h, request.hclose, request.rclose, pass); break;
        case slot::LMG: LMG1AP(sim, h, request.hclose, request.rclose, pass); break;
        case slot::GMG: GMG1AP(sim, h, request.hclose, request.rclose, request.solve_kind); break;
        default: break;
    }
}

void ProductionServices::GMGFREE(Simulation& sim) { vld::GMGFREE(sim); }

void ProductionServices::GWF1LPF1ALG(Simulation& sim) { vld::GWF1LPF1ALG(sim); }
void ProductionServices::GWF1LPF1RPGD(Simulation& sim) { vld::GWF1LPF1RPGD(sim); }
void ProductionServices::GWF1LPF1SP(Simulation& sim) { vld::GWF1LPF1SP(sim); }
void ProductionServices::GWF1LPF1AD(Simulation& sim) { vld::GWF1LPF1AD(sim); }
void ProductionServices::GWF1LPF1FM(Simulation& sim) { vld::GWF1LPF1FM(sim); }
void ProductionServices::SGWF1LPF1S(Simulation& sim) { vld::SGWF1LPF1S(sim); }
void ProductionServices::SGWF1LPF1F(Simulation& sim) { vld::SGWF1LPF1F(sim); }
void ProductionServices::SGWF1LPF1B(Simulation& sim, int IDIR) { vld::SGWF1LPF1B(sim, IDIR); }

}  // namespace vld
