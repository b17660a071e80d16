// The observation process behind the driver's services: the framework, the
// head and flow observations, the weights and the residual analysis.
#include "advective/obs1adv2.hpp"
#include "context/simulation.hpp"
#include "estimation/pes1bas6_prior.hpp"
#include "driver/services.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_flow.hpp"
#include "observations/obs1bas6_output.hpp"
#include "surfacewater/gwf1str6.hpp"

namespace vld {

// Connects the driver to the observation process. Most methods only forward the Simulation, while
// four choose a routine by the slot of the observation type, so the driver can treat the types
// alike. The residual analysis and the stream observations first gather their inputs here from the
// Simulation.
void ProductionServices::OBS1BAS6DF(Simulation& sim) { vld::OBS1BAS6DF(sim); }
void ProductionServices::OBS1BAS6AL(Simulation& sim) { vld::OBS1BAS6AL(sim); }
void ProductionServices::OBS1BAS6AC(Simulation& sim) { vld::OBS1BAS6AC(sim); }
void ProductionServices::OBS1BAS6RP(Simulation& sim) { vld::OBS1BAS6RP(sim); }
void ProductionServices::OBS1BAS6CK(Simulation& sim) { vld::OBS1BAS6CK(sim); }
void ProductionServices::OBS1BAS6FM(Simulation& sim) { vld::OBS1BAS6FM(sim); }
void ProductionServices::OBS1BAS6DR(Simulation& sim) { vld::OBS1BAS6DR(sim); }
void ProductionServices::OBS1BAS6IQ(Simulation& sim) { vld::OBS1BAS6IQ(sim); }
void ProductionServices::OBS1BAS6SS(Simulation& sim) { vld::OBS1BAS6SS(sim); }

void ProductionServices::OBS1BAS6RE(Simulation& sim) {
    // The prior information of the estimation process joins the analysis.
    PriorInformation prior = prior_information(sim);
    // After the final output the log-transformed estimates are logarithms:
    // the analysis is given the values, whose logarithms it takes itself.
    if (!sim.pes.final_values.empty()) prior.PARVALUE = sim.pes.final_values;
    // The analysis gets its parts one by one instead of the whole Simulation, so prior must be
    // complete before this call. With final_values empty, PARVALUE stays as prior_information set
    // it.
    vld::OBS1BAS6RE(sim.io, sim.obs, observation_arrays(sim), prior, sim.IUGLOB, sim.IULIST, sim.PROCMODE);
}

void ProductionServices::OBS1BAS6QM(Simulation& sim) { vld::OBS1BAS6QM(sim); }

// The advective-transport observations add their routines to these four
// methods.
void ProductionServices::observation_allocate(Simulation& sim, int type_slot) {
    // A slot without a case falls through to default and does nothing, with no message. A new
    // observation type therefore needs its case here and in each of the sibling switches that
    // apply to it.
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
    // Covers the same eight slots as observation_allocate, so a type that gets its allocation
    // there also has its read routine here.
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
    // ADV2 has no case: step_output_and_observations calls OBS1ADV2P for it directly, and only in
    // steady periods. The slot is that of the observation type, not of the package: with STR
    // listed, the driver passes STOB.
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
            // StreamList takes bare pointers from r, so r must stay a named local that lives until
            // the call returns.
            vld::OBS1STR6FM(sim, StreamList{r.STRLIST.data(), r.STRCELL.data(), r.NSTRACT, r.STRLISTDIM});
            break;
        }
        default: break;
    }
}
void ProductionServices::observation_derivatives(Simulation& sim, int type_slot) {
    // Handles the same seven slots as observation_simulate; ADV2 again ends in default and does
    // nothing.
    switch (type_slot) {
        case slot::HOB: vld::OBS1BAS6HDR(sim); break;
        case slot::DROB: vld::OBS1DRN6DR(sim); break;
        case slot::RVOB: vld::OBS1RIV6DR(sim); break;
        case slot::GBOB: vld::OBS1GHB6DR(sim); break;
        case slot::CHOB: vld::OBS1BAS6FDR(sim); break;
        case slot::DTOB: vld::OBS1DRT1DR(sim); break;
        case slot::STOB: {
            // The list is fetched again at each call rather than kept from observation_simulate,
            // so it reflects the reaches as they stand now. As there, r has to outlive the call
            // that uses its pointers.
            const StreamReachList r = stream_reach_list(sim);
            vld::OBS1STR6DR(sim, StreamList{r.STRLIST.data(), r.STRCELL.data(), r.NSTRACT, r.STRLISTDIM});
            break;
        }
        default: break;
    }
}

}  // namespace vld
