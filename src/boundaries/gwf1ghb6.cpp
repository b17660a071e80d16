// General-head boundary package.
#include "boundaries/gwf1ghb6.hpp"

#include "boundaries/list_engine.hpp"

namespace vld {

// Supplies the general-head flow law, C * (H - h) into the cell, to the shared list-package
// engine. The traits built here go with sim.ghb.list to the engine, which allocates, reads and
// budgets the list; the static is filled on the first call and the same object is returned
// afterwards. The formulate phase writes the law as matrix terms and the budget phase evaluates it
// per entry, so a change to one has to be made in the other.
const ListPackageTraits& ghb_traits() {
    static const ListPackageTraits s = [] {
        ListPackageTraits g;
        g.type_slot = slot::GHB;
        g.package_name = "GHB";
        g.parameter_type = "GHB";
        g.routine = "GWF1GHB6";
        // Number of fields after the cell: COND is field 5 and the column field 3, so 5 - 3 = 2,
        // the boundary head and the conductance.
        g.NFIELD = ghblist::COND - listcell::COLUMN;
        g.ISCLOC1 = ghblist::COND;
        g.ISCLOC2 = ghblist::COND;
        g.has_cbc = true;
        g.options = {cbc_allocate_option(), auxiliary_option("(1X,'AUXILIARY GHB VARIABLE: ',A)"),
                     noprint_option("(1X,'LISTS OF GENERAL-HEAD BOUNDARY CELLS WILL NOT BE',' PRINTED')")};
        g.banner = "(1X,/1X,'GHB6 -- GHB PACKAGE, VERSION 6, 1/11/2000',' INPUT READ FROM UNIT ',I4)";
        g.maximum_line = "(1X,'MAXIMUM OF ',I6,' ACTIVE GHB CELLS AT ONE TIME')";
        g.rx_line = "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY GHB')";
        g.parameter_count_line = "(1X,/1X,/1X,I5,' GHB parameters')";
        g.parameter_heading = "BOUND. NO. LAYER   ROW   COL     STAGE    STRESS FACTOR";
        g.period_heading = "BOUND. NO. LAYER   ROW   COL     STAGE      CONDUCTANCE";
        g.reuse_line = "(1X,/1X,'REUSING NON-PARAMETER GHB CELLS FROM LAST STRESS PERIOD')";
        g.overflow_line = "(1X,/1X,'THE NUMBER OF ACTIVE GHB CELLS (',I6,') IS GREATER THAN MXACTB(',I6,')')";
        g.count_line = "(1X,/1X,I6,' GHB CELLS')";
        g.budget_label = " HEAD DEP BOUNDS";
        g.rate_line = "(1X,'BOUNDARY ',I6,'   LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE ',1P,G15.6)";
        return g;
    }();
    return s;
}

void GWF1GHB6ALP(Simulation& sim) { list_package_allocate(sim, sim.ghb.list, ghb_traits()); }

void GWF1GHB6RPPD(Simulation& sim, int IPASS) { list_package_read_parameters(sim, sim.ghb.list, ghb_traits(), IPASS); }

void GWF1GHB6RPSS(Simulation& sim) { list_package_read_period(sim, sim.ghb.list, ghb_traits()); }

void GWF1GHB6FM(Simulation& sim) {
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    for_each_active_entry(sim, sim.ghb.list, [=](const float* rec, std::int64_t cell) {
        const float H = list_field(rec, ghblist::BOUNDARY_HEAD), C = list_field(rec, ghblist::COND);
        // The part of C * (H - h) that multiplies h goes to HEADCOEF, the known part C * H to
        // RIGHTSIDE with its sign turned. With C = 2 and H = 10 the terms are -2 and -20, an
        // inflow of 6 at h = 7. Subtracting in place lets several entries share a cell.
        HEADCOEF[cell] -= C;
        RIGHTSIDE[cell] -= C * H;
    });
}

EntryFlow general_head_entry_flow(const float* rec, double h) {
    const float H = list_field(rec, ghblist::BOUNDARY_HEAD), C = list_field(rec, ghblist::COND);
    const float CH = C * H;
    // Formed in single precision like the RIGHTSIDE term of the formulate phase, so that the
    // budget uses the same C * H as the equations.
    const double D = static_cast<double>(CH) - static_cast<double>(C) * h;
    return EntryFlow{static_cast<float>(D), D};
}

void GWF1GHB6BD(Simulation& sim) {
    const double* HNEW = sim.HNEW();
    list_package_budget(
        sim, sim.ghb.list, ghb_traits(), BudgetSides::by_sign,
        [HNEW](const float* rec, std::int64_t cell) { return general_head_entry_flow(rec, HNEW[cell]); });
}

}  // namespace vld
