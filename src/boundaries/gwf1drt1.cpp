// Drain-return package.
#include "boundaries/gwf1drt1.hpp"

#include "boundaries/gwf1drn6.hpp"
#include "boundaries/list_engine.hpp"

namespace vld {

// Runs drains that can pass part of their water on to another cell, using the shared list engine
// with its own reader and activator plugged in through the traits. NEXTRA, set by the RETURNFLOW
// option, decides throughout whether records hold a recipient and a proportion. Each period's read
// ends by counting the entries with a recipient, and the budget relies on that count to size its
// output. Formulate and budget apply the same conditions for a return, so the budget reports the
// water that the equations received.
const ListPackageTraits& drt_traits() {
    static const ListPackageTraits s = [] {
        ListPackageTraits d;
        d.type_slot = slot::DRT;
        d.package_name = "DRT";
        d.parameter_type = "DRT";
        d.routine = "GWF1DRT1";
        d.NFIELD = drtlist::COND - listcell::COLUMN;
        d.ISCLOC1 = drtlist::COND;
        d.ISCLOC2 = drtlist::COND;
        d.has_cbc = true;
        // RETURNFLOW: the recipient cell and the return proportion in
        // NEXTRA, whose flow has an allocation column of its own.
        ListOption return_flow;
        return_flow.word = "RETURNFLOW";
        return_flow.line = "(1X,'RETURN FLOW OPTION IS SELECTED')";
        // RETURN_FIELDS is 9 - 5 = 4: three for the recipient cell and one for the proportion.
        // They push the auxiliary values four places further along the record.
        return_flow.fields = drtlist::RETURN_FIELDS;
        return_flow.flag = &ListPackage::NEXTRA;
        return_flow.own_allocation_column = true;
        d.options = {cbc_allocate_option(), auxiliary_option("(1X,'AUXILIARY DRAIN-RETURN FLOW VARIABLE: ',A)"),
                     return_flow, noprint_option("(1X,'LISTS OF DRAIN-RETURN CELLS WILL NOT BE PRINTED')")};
        d.counts_in_item = true;
        // A record with return flow mixes cell indices among its real values and needs checks on
        // the recipient, so the package supplies both routines itself.
        d.read_entries = SGWF1DRT1LR;
        d.activate_entries = SGWF1DRT1LS;
        d.banner = "(1X,/1X,'DRT1 -- DRAIN RETURN PACKAGE, VERSION 1, 5/2/2000',/1X,'INPUT READ FROM UNIT ',I4)";
        d.maximum_line = "(1X,'MAXIMUM OF ',I6,' ACTIVE DRAINS WITH RETURN FLOW AT ONE TIME')";
        d.rx_line = "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY DRT')";
        d.parameter_count_line = "(1X,/1X,/1X,I5,' Drain-return parameters')";
        d.parameter_heading = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  STRESS FACTOR";
        d.period_heading = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  STRESS FACTOR";
        d.reuse_line = "(1X,/1X,'REUSING NON-PARAMETER DRAIN-RETURN CELLS FROM',' LAST STRESS PERIOD')";
        d.overflow_line = "(1X,/1X,'THE NUMBER OF ACTIVE DRT DRAINS (',I6,') IS GREATER THAN MXADRT(',I6,')')";
        d.count_line = "(1X,/1X,I6,' DRAIN-RETURN CELLS')";
        d.budget_label = "    DRAINS (DRT)";
        d.rate_line = "(1X,'DRAIN ',I6,'   LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE ',1P,G15.6)";
        d.recipient_line = "(1X,'DRAIN ',I6,' RETURN:  LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE ',1P,G15.6)";
        return d;
    }();
    return s;
}

// The drain's flow is the drain package's, from the same fields.
static_assert(drtlist::ELEVATION == drnlist::ELEVATION && drtlist::COND == drnlist::COND);

EntryFlow drain_return_entry_flow(const float* rec, double h) { return drain_entry_flow(rec, h); }

float drain_return_share(const float* rec, const EntryFlow& drained) {
    // An outflow is negative, so the sign is turned to give an inflow for the recipient: D = -5
    // with a proportion of 0.4 returns 2.
    return static_cast<float>(-drained.D * static_cast<double>(list_field(rec, drtlist::RETURN_PROPORTION)));
}

void GWF1DRT1ALP(Simulation& sim) {
    sim.drt.NDRTRET = 0;
    list_package_allocate(sim, sim.drt.list, drt_traits());
}

void GWF1DRT1RPPD(Simulation& sim, int IPASS) { list_package_read_parameters(sim, sim.drt.list, drt_traits(), IPASS); }

void GWF1DRT1RPSS(Simulation& sim) {
    ListPackage& p = sim.drt.list;
    list_package_read_period(sim, p, drt_traits());
    int n = 0;
    // Without RETURNFLOW, field 6 is not a recipient layer and may hold an auxiliary value, so it
    // must not be counted. The count has to follow the read, since the reader zeroes the recipient
    // of entries whose proportion is 0.
    if (p.NEXTRA > 0)
        for (int L = 1; L <= p.NACT; ++L)
            if (list_field(package_record(sim, p, L), drtlist::RECIPIENT_LAYER) > 0.0f) ++n;
    sim.drt.NDRTRET = n;
}

void GWF1DRT1FM(Simulation& sim) {
    const ListPackage& p = sim.drt.list;
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    const bool returns = p.NEXTRA > 0;
    // The drain part must stay equal to the drain package's terms, because the budget takes its
    // flow from drain_entry_flow.
    for_each_active_entry(sim, p, [&](const float* rec, std::int64_t cell) {
        const float EL = list_field(rec, drtlist::ELEVATION), C = list_field(rec, drtlist::COND);
        const double h = HNEW[cell];
        if (!(h > static_cast<double>(EL))) return;
        HEADCOEF[cell] -= C;
        RIGHTSIDE[cell] -= C * EL;
        if (!returns) return;
        const ListCell rc = recipient_cell(rec);
        if (rc.K <= 0) return;
        // Only a variable-head cell takes the return: on any other cell it
        // would leave the system unaccounted for.
        const std::int64_t recipient = cell_index(sim, rc);
        if (IBOUND[recipient] <= 0) return;
        // The return goes wholly on the right-hand side, since it depends on the head of another
        // cell and HEADCOEF multiplies only the recipient's own head. With EL 10, C 2, h 12.5 and
        // a proportion of 0.4 it is 2.5 * 0.8 = 2, subtracted because inflow lowers RIGHTSIDE.
        RIGHTSIDE[recipient] -= (static_cast<float>(h) - EL) * (list_field(rec, drtlist::RETURN_PROPORTION) * C);
    });
}

void GWF1DRT1BD(Simulation& sim) {
    ListPackage& p = sim.drt.list;
    const ListPackageTraits& s = drt_traits();
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    const bool returns = p.NEXTRA > 0;
    // The last argument is the number of flows to report: one for each active entry and one more
    // for each entry with a recipient. The loop below makes just that many entry and recipient
    // calls, also for flows of zero.
    ListBudget b(sim, p, s, BudgetSides::outflow_only, p.NACT + sim.drt.NDRTRET);
    for (int L = 1; L <= p.NACT; ++L) {
        float* rec = package_record(sim, p, L);
        const ListCell c = record_cell(rec);
        const std::int64_t cell = cell_index(sim, c);
        const bool active = IBOUND[cell] > 0;
        const bool discharges = active && HNEW[cell] > static_cast<double>(list_field(rec, drtlist::ELEVATION));
        const EntryFlow f = active ? drain_return_entry_flow(rec, HNEW[cell]) : EntryFlow{};
        b.entry(L, rec, c, cell, active, f);
        float R = 0.0f;
        if (returns && list_field(rec, drtlist::RECIPIENT_LAYER) > 0.0f) {
            const ListCell rc = recipient_cell(rec);
            const std::int64_t recipient = cell_index(sim, rc);
            // These are the conditions under which formulate adds the return; a recipient that
            // fails them is still reported, with a rate of 0.
            const bool applied = discharges && IBOUND[recipient] > 0;
            if (applied) R = drain_return_share(rec, f);
            b.recipient(L, rec, rc, recipient, applied, R);
        }
        // Written for entries without a return as well, so that a flow from an earlier budget
        // phase does not stay in the record.
        if (p.CBALLOC == 2) list_field(rec, p.option_flow_field()) = R;
    }
    b.finish();
}

}  // namespace vld
