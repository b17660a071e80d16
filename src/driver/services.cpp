// The routines of this build behind the driver's services: the forwarders
// that services_list.inc generates, and the bodies of the entries whose
// forwarding is written by hand (VLD_ROUTINE_OWN and VLD_ROUTINE_SPECIAL).
#include "driver/services.hpp"

#include <vector>

#include "advective/obs1adv2.hpp"
#include "boundaries/gwf1chd6.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1drt1.hpp"
#include "boundaries/gwf1ets1.hpp"
#include "boundaries/gwf1evt6.hpp"
#include "boundaries/gwf1fhb1.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1hfb6.hpp"
#include "boundaries/gwf1ibs6.hpp"
#include "boundaries/gwf1mnw1.hpp"
#include "boundaries/gwf1rch6.hpp"
#include "boundaries/gwf1res1.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/gwf1sub1.hpp"
#include "boundaries/gwf1wel6.hpp"
#include "context/simulation.hpp"
#include "context/solver_calls.hpp"
#include "driver/phases.hpp"
#include "estimation/pes1bas6.hpp"
#include "estimation/pes1bas6_final.hpp"
#include "estimation/pes1bas6_postproc.hpp"
#include "estimation/pes1bas6_prior.hpp"
#include "flow/gwf1lpf1.hpp"
#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_flow.hpp"
#include "observations/obs1bas6_output.hpp"
#include "observations/obs1bas6_summary.hpp"
#include "routing/gwf1kav1.hpp"
#include "sensitivity/sen1_terms.hpp"
#include "sensitivity/sen1bas6.hpp"
#include "sensitivity/sen1hfb6.hpp"
#include "sensitivity/sen1huf2.hpp"
#include "sensitivity/sen1huf2_vd.hpp"
#include "sensitivity/sen1lpf1.hpp"
#include "sensitivity/sen1lpf1_un.hpp"
#include "surfacewater/gwf1gag5.hpp"
#include "surfacewater/gwf1hyd1.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1sfr1.hpp"
#include "surfacewater/gwf1str6.hpp"
#include "transportlink/lmt6_writers.hpp"
#include "transportlink/lmt6bas6.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unsaturated/ats1.hpp"
#include "unsaturated/unz1bcf6.hpp"
#include "unsaturated/unz1lpf1.hpp"
#include "unsaturated/unz1pnd1.hpp"
#include "unsaturated/unz1ref1.hpp"
#include "unsaturated/unz1rze1.hpp"
#include "unsaturated/unz1sev1.hpp"
#include "unsaturated/unz1spf1.hpp"

namespace vld {

// --- the forwarders of the list ---------------------------------------------------

#define VLD_ROUTINE(NAME) \
    void ProductionServices::NAME(Simulation& sim) { vld::NAME(sim); }
#define VLD_ROUTINE_PASS(NAME) \
    void ProductionServices::NAME(Simulation& sim) { vld::NAME(sim, sim.drv.IPASS); }
#define VLD_ROUTINE_OWN(NAME)
#define VLD_ROUTINE_INT(NAME, ARG) \
    void ProductionServices::NAME(Simulation& sim, int ARG) { vld::NAME(sim, ARG); }
#define VLD_ROUTINE_SPECIAL(RET, NAME, PARAMS)
#include "driver/services_list.inc"

// --- the bodies written by hand ------------------------------------------------------

// --- global process

void ProductionServices::GLO1BAS6CK(Simulation& sim) {
    vld::GLO1BAS6CK(sim, sim.IUGLOB, sim.SENFLG, sim.drv.NPLIST, any_solver_listed(sim));
}

void ProductionServices::UNOCONV(Simulation& sim, int out_unit, int ISENPOS) {
    const ParameterTables& p = sim.par;
    vld::UNOCONV(sim.io, out_unit, ISENPOS, sim.PROCMODE, sim.PERNUM, sim.STEPNUM, sim.drv.PESITER, sim.IFAIL,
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

// --- solvers

// The routine of the solver table's line for the slot.
void ProductionServices::solver_allocate(Simulation& sim, int slot) { vld::solver_allocate(sim, slot); }

void ProductionServices::solver_read(Simulation& sim, int slot) { vld::solver_read(sim, slot); }

void ProductionServices::solver_solve(Simulation& sim, int slot, const SolveRequest& request) {
    vld::solver_solve(sim, slot, request.heads, request.head_criterion, request.residual_criterion, request.pass);
}

void ProductionServices::GMGFREE(Simulation& sim) { vld::GMGFREE(sim.gmg); }

// --- stress packages

// The delay beds of the subsidence package follow the head change of the
// solver's last iteration where the solver keeps one: the strongly implicit
// procedure's.
void ProductionServices::GWF1SUB1FM(Simulation& sim) {
    vld::GWF1SUB1FM(sim, sim.TYPEUNIT[slot::SIP] > 0 ? SIPV(sim, sim.sip) : nullptr);
}

// --- surface water and hydrogeologic units

// The lake interfaces from the equivalent conductivities of the units and,
// under a lake cell, the resistance of the units above each node.
void ProductionServices::GWF1LAK3HUF1RPS(Simulation& sim) {
    const Gwf1Huf2& huf = sim.huf;
    const std::size_t n = static_cast<std::size_t>(sim.NUMCELL);
    std::vector<float> above(n);
    unit_resistance_above_nodes(sim, above.data());
    vld::GWF1LAK3HUF1RPS(sim, sim.X.span(huf.HK, sim.NUMCELL), sim.X.span(huf.HKCOL, sim.NUMCELL), above);
}

// The parameter lines of the sensitivity input and their flags: the check
// stops a run that wants sensitivities of a streamflow-routing parameter.
void ProductionServices::GWF1SFR1SEN(Simulation& sim) {
    const std::span<const std::int32_t> ISENS = sensitivity_flags(sim);
    vld::GWF1SFR1SEN(sim, static_cast<int>(ISENS.size()), ISENS);
}

void ProductionServices::GWF1HYD1OT(Simulation& sim, float time) { vld::GWF1HYD1OT(sim, time); }

// --- observations

void ProductionServices::OBS1BAS6RE(Simulation& sim) {
    // The prior information of the estimation process joins the analysis.
    PriorInformation prior = prior_information(sim);
    // After the final output the log-transformed estimates are logarithms:
    // the analysis is given the values, whose logarithms it takes itself.
    if (!sim.pes.final_values.empty()) prior.PARVALUE = sim.pes.final_values;
    vld::OBS1BAS6RE(sim.io, sim.obs, observation_arrays(sim), prior, sim.IUGLOB, sim.IULIST, sim.PROCMODE);
}

// The routines of each observation type by its slot. The advective-transport
// observations allocate and read here; their simulated values and
// sensitivities come from the particle tracking (OBS1ADV2P).
void ProductionServices::observation_allocate(Simulation& sim, int type_slot) {
    switch (type_slot) {
        case slot::HOB: vld::OBS1BAS6HAL(sim); break;
        case slot::DROB: vld::OBS1DRN6AL(sim); break;
        case slot::RVOB: vld::OBS1RIV6AL(sim); break;
        case slot::GBOB: vld::OBS1GHB6AL(sim); break;
        case slot::STOB: vld::OBS1STR6AL(sim); break;
        case slot::CHOB: vld::OBS1BAS6FAL(sim); break;
        case slot::DTOB: vld::OBS1DRT1AL(sim); break;
        case slot::ADV2: vld::OBS1ADV2AL(sim); break;
        default: break;
    }
}
void ProductionServices::observation_read(Simulation& sim, int type_slot) {
    switch (type_slot) {
        case slot::HOB: vld::OBS1BAS6HRP(sim); break;
        case slot::DROB: vld::OBS1DRN6RP(sim); break;
        case slot::RVOB: vld::OBS1RIV6RP(sim); break;
        case slot::GBOB: vld::OBS1GHB6RP(sim); break;
        case slot::STOB: vld::OBS1STR6RP(sim); break;
        case slot::CHOB: vld::OBS1BAS6FRP(sim); break;
        case slot::DTOB: vld::OBS1DRT1RP(sim); break;
        case slot::ADV2: vld::OBS1ADV2RP(sim); break;
        default: break;
    }
}
void ProductionServices::observation_simulate(Simulation& sim, int type_slot) {
    switch (type_slot) {
        case slot::HOB: vld::OBS1BAS6HFM(sim); break;
        case slot::DROB: vld::OBS1DRN6FM(sim); break;
        case slot::RVOB: vld::OBS1RIV6FM(sim); break;
        case slot::GBOB: vld::OBS1GHB6FM(sim); break;
        case slot::CHOB: vld::OBS1BAS6FFM(sim); break;
        case slot::DTOB: vld::OBS1DRT1FM(sim); break;
        case slot::STOB: {
            // The reaches as the stream package's budget pass of the step left them.
            const StreamReachList r = stream_reach_list(sim);
            vld::OBS1STR6FM(sim, StreamList{r.STRLIST.data(), r.STRCELL.data(), r.NSTRACT, r.STRLISTDIM});
            break;
        }
        default: break;
    }
}
void ProductionServices::observation_derivatives(Simulation& sim, int type_slot) {
    switch (type_slot) {
        case slot::HOB: vld::OBS1BAS6HDR(sim); break;
        case slot::DROB: vld::OBS1DRN6DR(sim); break;
        case slot::RVOB: vld::OBS1RIV6DR(sim); break;
        case slot::GBOB: vld::OBS1GHB6DR(sim); break;
        case slot::CHOB: vld::OBS1BAS6FDR(sim); break;
        case slot::DTOB: vld::OBS1DRT1DR(sim); break;
        case slot::STOB: {
            const StreamReachList r = stream_reach_list(sim);
            vld::OBS1STR6DR(sim, StreamList{r.STRLIST.data(), r.STRCELL.data(), r.NSTRACT, r.STRLISTDIM});
            break;
        }
        default: break;
    }
}

void ProductionServices::observation_residual_table(Simulation& sim, int type_slot) {
    vld::observation_sum_of_squares_block(sim, type_slot);
}

// --- transport link file

void ProductionServices::LMT6BAS6(Simulation& sim, int /*IUNAMF*/) { vld::LMT6BAS6(sim); }
void ProductionServices::LMT6MNW1(Simulation& sim) { vld::LMT6MNW1(sim, sim.mnw.NWELL2, sim.mnw.table(sim)); }

}  // namespace vld
