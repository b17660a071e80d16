// Well package.
#include "boundaries/gwf1wel6.hpp"

#include "boundaries/list_engine.hpp"

namespace vld {

// The table is built once, on the first call, and each phase below gets the same reference, so the
// list engine sees one record layout and one set of texts from allocation to budget.
const ListPackageTraits& wel_traits() {
    static const ListPackageTraits s = [] {
        ListPackageTraits w;
        w.type_slot = slot::WEL;
        w.package_name = "WEL";
        w.parameter_type = "Q";
        w.routine = "GWF1WEL6";
        // Counts the values after the cell's column; the engine adds it into RECLEN, so this must
        // grow with any field added to wellist.
        w.NFIELD = wellist::Q - listcell::COLUMN;
        w.ISCLOC1 = wellist::Q;
        w.ISCLOC2 = wellist::Q;
        w.has_cbc = true;
        w.options = {cbc_allocate_option(), auxiliary_option("(1X,'AUXILIARY WELL VARIABLE: ',A)"),
                     noprint_option("(1X,'LISTS OF WELL CELLS WILL NOT BE PRINTED')")};
        // With a maximum below 1 the allocate phase sets the package's TYPEUNIT entry to 0.
        w.off_when_empty = true;
        w.banner = "(1X,/1X,'WEL6 -- WELL PACKAGE, VERSION 6, 1/11/2000',' INPUT READ FROM UNIT ',I4)";
        w.maximum_line = "(1X,'MAXIMUM OF ',I6,' ACTIVE WELLS AT ONE TIME')";
        w.deactivate_line = "(1X,'Deactivating the Well Package because MXACTW=0')";
        w.rx_line = "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY WEL')";
        w.parameter_count_line = "(1X,//1X,I5,' Well parameters')";
        w.parameter_heading = "WELL NO.  LAYER   ROW   COL   STRESS FACTOR";
        w.period_heading = "WELL NO.  LAYER   ROW   COL   STRESS RATE";
        w.reuse_line = "(1X,/1X,'REUSING NON-PARAMETER WELLS FROM LAST STRESS PERIOD')";
        w.overflow_line = "(1X,/1X,'THE NUMBER OF ACTIVE WELLS (',I6,') IS GREATER THAN MXACTW(',I6,')')";
        w.count_line = "(1X,/1X,I6,' WELLS')";
        w.count_line_one = "(1X,/1X,I6,' WELL')";
        w.budget_label = "           WELLS";
        w.rate_line = "(1X,'WELL ',I6,'   LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE ',1P,G15.6)";
        return w;
    }();
    return s;
}

void GWF1WEL6ALP(Simulation& sim) { list_package_allocate(sim, sim.wel.list, wel_traits()); }

void GWF1WEL6RPPD(Simulation& sim, int IPASS) { list_package_read_parameters(sim, sim.wel.list, wel_traits(), IPASS); }

// A negative entry count keeps last period's NNONPAR records, while parameters are activated
// afresh behind them.
void GWF1WEL6RPSS(Simulation& sim) { list_package_read_period(sim, sim.wel.list, wel_traits()); }

void GWF1WEL6FM(Simulation& sim) {
    float* RIGHTSIDE = sim.RIGHTSIDE();
    for_each_active_entry(sim, sim.wel.list, [RIGHTSIDE](const float* rec, std::int64_t cell) {
        // Subtracting makes a withdrawal raise the right-hand side: Q = -500 adds 500. Wells
        // sharing a cell accumulate.
        RIGHTSIDE[cell] -= list_field(rec, wellist::Q);
    });
}

void GWF1WEL6BD(Simulation& sim) {
    // The sign of Q picks the side: -500 adds 500 to the outflow, and 0 adds to neither. Entries
    // in cells with IBOUND at or below 0 get zero flow without this lambda being called.
    list_package_budget(sim, sim.wel.list, wel_traits(), BudgetSides::by_sign, [](const float* rec, std::int64_t) {
        const float Q = list_field(rec, wellist::Q);
        return EntryFlow{Q, static_cast<double>(Q)};
    });
}

}  // namespace vld
