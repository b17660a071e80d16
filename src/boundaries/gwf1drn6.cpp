// Drain package.
#include "boundaries/gwf1drn6.hpp"

#include "boundaries/list_engine.hpp"

namespace vld {

// Runs drains that take water from a cell only while its head is above the drain elevation. The
// list work, from allocation to reading and budget output, goes to the shared list engine, steered
// by the one traits object built here on first use. The list must be allocated, then parameters
// and period data read, before formulate and budget walk it. Formulate puts the drain terms into
// the cell equations, while the budget recomputes the flow from HNEW through drain_entry_flow, so
// both must keep the same head test and the same coefficients.
const ListPackageTraits& drn_traits() {
    static const ListPackageTraits s = [] {
        ListPackageTraits d;
        d.type_slot = slot::DRN;
        d.package_name = "DRN";
        d.parameter_type = "DRN";
        d.routine = "GWF1DRN6";
        d.NFIELD = drnlist::COND - listcell::COLUMN;
        d.ISCLOC1 = drnlist::COND;
        d.ISCLOC2 = drnlist::COND;
        d.has_cbc = true;
        d.options = {cbc_allocate_option(), auxiliary_option("(1X,'AUXILIARY DRAIN VARIABLE: ',A)"),
                     noprint_option("(1X,'LISTS OF DRAIN CELLS WILL NOT BE PRINTED')")};
        d.banner = "(1X,/1X,'DRN6 -- DRAIN PACKAGE, VERSION 6, 1/11/2000',' INPUT READ FROM UNIT ',I4)";
        d.maximum_line = "(1X,'MAXIMUM OF ',I6,' ACTIVE DRAINS AT ONE TIME')";
        d.rx_line = "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY DRN')";
        d.parameter_count_line = "(1X,/1X,/1X,I5,' Drain parameters')";
        d.parameter_heading = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  STRESS FACTOR";
        d.period_heading = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  CONDUCTANCE";
        d.reuse_line = "(1X,/1X,'REUSING NON-PARAMETER DRAINS FROM LAST STRESS PERIOD')";
        d.overflow_line = "(1X,/1X,'THE NUMBER OF ACTIVE DRAINS (',I6,') IS GREATER THAN MXACTD(',I6,')')";
        d.count_line = "(1X,/1X,I6,' DRAINS')";
        d.budget_label = "          DRAINS";
        d.rate_line = "(1X,'DRAIN ',I6,'   LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE ',1P,G15.6)";
        return d;
    }();
    return s;
}

void GWF1DRN6ALP(Simulation& sim) { list_package_allocate(sim, sim.drn.list, drn_traits()); }

void GWF1DRN6RPPD(Simulation& sim, int IPASS) { list_package_read_parameters(sim, sim.drn.list, drn_traits(), IPASS); }

void GWF1DRN6RPSS(Simulation& sim) { list_package_read_period(sim, sim.drn.list, drn_traits()); }

void GWF1DRN6FM(Simulation& sim) {
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const double* HNEW = sim.HNEW();
    for_each_active_entry(sim, sim.drn.list, [=](const float* rec, std::int64_t cell) {
        const float EL = list_field(rec, drnlist::ELEVATION), C = list_field(rec, drnlist::COND);
        // The test is strict, so a head equal to EL adds nothing. With EL 10, C 2 and a head of
        // 12.5, HEADCOEF falls by 2 and RIGHTSIDE by 20, which stands for a flow of 20 - 2 * 12.5
        // = -5.
        if (HNEW[cell] > static_cast<double>(EL)) {
            HEADCOEF[cell] -= C;
            RIGHTSIDE[cell] -= C * EL;
        }
    });
}

EntryFlow drain_entry_flow(const float* rec, double h) {
    const float EL = list_field(rec, drnlist::ELEVATION), C = list_field(rec, drnlist::COND);
    // Negating the comparison, instead of testing h <= EL, makes a head that is not a number give
    // zero flow too.
    if (!(h > static_cast<double>(EL))) return EntryFlow{};
    const float CEL = C * EL;
    const double D = static_cast<double>(CEL) - static_cast<double>(C) * h;
    return EntryFlow{static_cast<float>(D), D};
}

void GWF1DRN6BD(Simulation& sim) {
    const double* HNEW = sim.HNEW();
    list_package_budget(sim, sim.drn.list, drn_traits(), BudgetSides::outflow_only,
                        [HNEW](const float* rec, std::int64_t cell) { return drain_entry_flow(rec, HNEW[cell]); });
}

}  // namespace vld
