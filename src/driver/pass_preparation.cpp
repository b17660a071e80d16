// Per-pass preparation: allocate phase, list work arrays, read-and-prepare
// phase and the checks of one estimation pass.
#include "driver/phases.hpp"
#include "global/memchk.hpp"
#include "platform/report_stop.hpp"

namespace vld {

namespace {

// Ponding, seepage faces, soil evaporation and root-zone uptake act on the
// soil cells of the Richards-equation package; listed without it, their
// input would be opened and never read.
void refuse_soil_packages_without_ref(Simulation& sim) {
    static constexpr struct {
        int type_slot;
        const char* text;
    } packages[] = {{slot::PND, "THE PONDING PACKAGE (PND"},
                    {slot::SPF, "THE SEEPAGE-FACE PACKAGE (SPF"},
                    {slot::SEV, "THE SOIL-EVAPORATION PACKAGE (SEV"},
                    {slot::RZE, "THE ROOT-ZONE PACKAGE (RZE"}};
    for (const auto& p : packages)
        if (has(sim, p.type_slot))
            stop_with_message(sim.io, sim.IULIST,
                              std::string(p.text) + ", UNIT " + std::to_string(sim.TYPEUNIT[p.type_slot]) +
                                  ") NEEDS THE RICHARDS-EQUATION PACKAGE (REF) IN THE NAME FILE -- STOP EXECUTION");
}

}  // namespace

void prepare_pass(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    const int IPASS = d.IPASS;

    // Allocate phase. Every pass lays its list segments out from element 1
    // again, so that they fall where the first pass put them and work in the
    // arrays allocated then (the basic package's allocate routine, first of
    // the phase, resets the counters the same way).
    sim.RX.set_next(1);
    sim.IR.set_next(1);
    svc.GWF1BAS6ALP(sim);
    if (has(sim, slot::BCF6)) svc.GWF1BCF6ALP(sim);
    if (has(sim, slot::WEL)) svc.GWF1WEL6ALP(sim);
    if (has(sim, slot::DRN)) svc.GWF1DRN6ALP(sim);
    if (has(sim, slot::RIV)) svc.GWF1RIV6ALP(sim);
    if (has(sim, slot::EVT)) svc.GWF1EVT6ALP(sim);
    if (has(sim, slot::GHB)) svc.GWF1GHB6ALP(sim);
    if (has(sim, slot::RCH)) svc.GWF1RCH6ALP(sim);
    if (has(sim, slot::FHB)) svc.GWF1FHB1ALP(sim);
    if (has(sim, slot::STR)) svc.GWF1STR6ALP(sim);
    if (has(sim, slot::IBS)) svc.GWF1IBS6ALP(sim);
    if (has(sim, slot::SUB)) svc.GWF1SUB1ALP(sim);
    if (has(sim, slot::CHD)) svc.GWF1CHD6ALP(sim);
    if (has(sim, slot::RES)) svc.GWF1RES1ALP(sim);
    if (has(sim, slot::HFB6)) svc.GWF1HFB6ALP(sim);
    if (has(sim, slot::SFR)) svc.GWF1SFR1ALP(sim);
    if (has(sim, slot::LAK)) svc.GWF1LAK3ALP(sim);
    if (has(sim, slot::GAGE)) svc.GWF1GAG5ALP(sim);
    if (has(sim, slot::ETS)) svc.GWF1ETS1ALP(sim);
    if (has(sim, slot::DRT)) svc.GWF1DRT1ALP(sim);
    if (has(sim, slot::HYD)) svc.GWF1HYD1ALP(sim);
    if (has(sim, slot::KAV)) svc.GWF1KAV1ALP(sim);
    if (has(sim, slot::MNW1)) {
        svc.GWF1MNW1AL(sim);
        if (IPASS == 1) svc.allocate_MNWSITE(sim);
    }
    if (has(sim, slot::REF)) svc.UNZ1REF1AL(sim);
    if (has(sim, slot::ATS)) svc.ATS1AL(sim);
    if (has(sim, slot::REF) && has(sim, slot::PND)) svc.UNZ1PND1AL(sim);
    if (has(sim, slot::REF) && has(sim, slot::SPF)) svc.UNZ1SPF1AL(sim);
    if (has(sim, slot::REF) && has(sim, slot::SEV)) svc.UNZ1SEV1AL(sim);
    if (has(sim, slot::REF) && has(sim, slot::RZE)) svc.UNZ1RZE1AL(sim);
    if (!has(sim, slot::REF)) refuse_soil_packages_without_ref(sim);

    // The list work arrays, once per simulation.
    if (IPASS == 1) {
        d.LENRX = sim.RX.next() - 1 > 0 ? sim.RX.next() - 1 : 1;
        d.LENIR = sim.IR.next() - 1 > 0 ? sim.IR.next() - 1 : 1;
        if (const int status = allocation_status([&] {
                sim.RX.allocate(d.LENRX);
                sim.IR.allocate(d.LENIR);
            });
            status != 0)
            allocation_failed(sim, "(1X,'ALLOCATION OF ARRAYS RX, IR FAILED,',/,' RETURNED ERROR MESSAGE NUMBER: ',I6)",
                              status);
    }
    MEMCHKR(sim.io, sim.RX.next(), sim.IR.next(), d.LENRX, d.LENIR, sim.IULIST, sim.IFAIL, sim.run.IUERRF);
    if (sim.IFAIL > 0) error_stop(sim);

    // Read-and-prepare phase, in this order: GWF1BAS6RPP (always), UNZ1REF1RP
    // (REF with BCF6 or LPF), then ponding.
    svc.GWF1BAS6RPP(sim);
    if (has(sim, slot::REF) && (has(sim, slot::BCF6) || has(sim, slot::LPF))) svc.UNZ1REF1RP(sim);
    if (has(sim, slot::REF) && has(sim, slot::PND)) svc.UNZ1PND1RP(sim);
    if (has(sim, slot::REF) && has(sim, slot::SPF)) svc.UNZ1SPF1RP(sim);
    if (has(sim, slot::REF) && has(sim, slot::SEV)) svc.UNZ1SEV1RPP(sim);
    if (has(sim, slot::REF) && has(sim, slot::RZE)) svc.UNZ1RZE1RPP(sim);
    // Then GWF1BCF6RPP (BCF6), GWF1LPF1SP (LPF, no REF), UNZ1LPF1SP (LPF, REF),
    if (has(sim, slot::BCF6)) svc.GWF1BCF6RPP(sim);
    if (has(sim, slot::LPF) && !has(sim, slot::REF)) svc.GWF1LPF1SP(sim);
    if (has(sim, slot::LPF) && has(sim, slot::REF)) svc.UNZ1LPF1SP(sim);
    if (has(sim, slot::HUF2)) svc.GWF1HUF2SP(sim);
    if (has(sim, slot::WEL)) svc.GWF1WEL6RPPD(sim);
    if (has(sim, slot::DRN)) svc.GWF1DRN6RPPD(sim);
    if (has(sim, slot::RIV)) svc.GWF1RIV6RPPD(sim);
    if (has(sim, slot::EVT)) svc.GWF1EVT6RPPD(sim);
    if (has(sim, slot::GHB)) svc.GWF1GHB6RPPD(sim);
    if (has(sim, slot::RCH)) svc.GWF1RCH6RPPD(sim);
    if (has(sim, slot::FHB)) svc.GWF1FHB1RPP(sim);
    if (has(sim, slot::SFR)) svc.GWF1SFR1RPP(sim);
    if (has(sim, slot::STR)) svc.GWF1STR6RPPD(sim);
    if (has(sim, slot::IBS)) svc.GWF1IBS6RPP(sim);
    if (has(sim, slot::SUB)) svc.GWF1SUB1RPP(sim);
    if (has(sim, slot::CHD)) svc.GWF1CHD6RPPD(sim);
    // The barriers change the conductances that the flow packages have just formed.
    if (has(sim, slot::HFB6)) svc.GWF1HFB6RPPA(sim);
    if (has(sim, slot::ETS)) svc.GWF1ETS1RPPD(sim);
    if (has(sim, slot::DRT)) svc.GWF1DRT1RPPD(sim);
    if (sim.gag.NUMGAGE > 0 && has(sim, slot::GAGE)) svc.GWF1GAG5RPP(sim);

    // Checks; the routines stop the run themselves on a fatal finding.
    if (IPASS == 1) svc.GLO1BAS6CK(sim);
    if (IPASS == 1 && (sim.SENFLG > 0 || d.IBEFLG == 2)) svc.SEN1BAS6CP(sim);
    if (sim.PESFLG > 0) svc.PES1BAS6CK(sim);
    // The hydrograph points end the preparation.
    if (has(sim, slot::HYD)) svc.GWF1HYD1RPP(sim);
    if (has(sim, slot::HYD) && has(sim, slot::IBS)) svc.GWF1HYD1IBS2RPP(sim);
}

}  // namespace vld
