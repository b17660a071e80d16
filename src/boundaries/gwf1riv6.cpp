// River package.
#include "boundaries/gwf1riv6.hpp"

#include "boundaries/list_engine.hpp"

namespace vld {

// Supplies what is particular to rivers and leaves the rest to the shared list-package engine. The
// allocate, read and budget phases pass the river list and one table of traits, built on the first
// call and shared by every later one, to that engine. Formulate and budget each visit the active
// reaches with a per-reach function of their own, so the test at the streambed bottom stands in
// both and must be changed in both together.
const ListPackageTraits& riv_traits() {
    static const ListPackageTraits s = [] {
        ListPackageTraits r;
        r.type_slot = slot::RIV;
        r.package_name = "RIV";
        r.parameter_type = "RIV";
        r.routine = "GWF1RIV6";
        r.NFIELD = rivlist::BOTTOM - listcell::COLUMN;
        // Both ends of the scaled range are the conductance field, so a parameter multiplies the
        // conductance and leaves stage and bottom as read.
        r.ISCLOC1 = rivlist::COND;
        r.ISCLOC2 = rivlist::COND;
        r.has_cbc = true;
        r.options = {cbc_allocate_option(), auxiliary_option("(1X,'AUXILIARY RIVER VARIABLE: ',A)"),
                     noprint_option("(1X,'LISTS OF RIVER CELLS WILL NOT BE PRINTED')")};
        r.banner = "(1X,/1X,'RIV6 -- RIVER PACKAGE, VERSION 6, 1/11/2000',' INPUT READ FROM UNIT ',I4)";
        r.maximum_line = "(1X,'MAXIMUM OF ',I6,' ACTIVE RIVER REACHES AT ONE TIME')";
        r.rx_line = "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY RIV')";
        r.parameter_count_line = "(1X,//1X,I5,' River parameters')";
        r.parameter_heading = "REACH NO.  LAYER   ROW   COL     STAGE    STRESS FACTOR     BOTTOM EL.";
        r.period_heading = "REACH NO.  LAYER   ROW   COL     STAGE      CONDUCTANCE     BOTTOM EL.";
        r.reuse_line = "(1X,/1X,'REUSING NON-PARAMETER RIVER REACHES FROM LAST STRESS PERIOD')";
        r.overflow_line = "(1X,/1X,'THE NUMBER OF ACTIVE REACHES (',I6,') IS GREATER THAN MXACTR(',I6,')')";
        r.count_line = "(1X,/1X,I6,' RIVER REACHES')";
        r.budget_label = "   RIVER LEAKAGE";
        r.rate_line = "(1X,'REACH ',I6,'   LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE',1P,G15.6)";
        return r;
    }();
    return s;
}

void GWF1RIV6ALP(Simulation& sim) { list_package_allocate(sim, sim.riv.list, riv_traits()); }

void GWF1RIV6RPPD(Simulation& sim, int IPASS) { list_package_read_parameters(sim, sim.riv.list, riv_traits(), IPASS); }

void GWF1RIV6RPSS(Simulation& sim) { list_package_read_period(sim, sim.riv.list, riv_traits()); }

void GWF1RIV6FM(Simulation& sim) {
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const double* HNEW = sim.HNEW();
    for_each_active_entry(sim, sim.riv.list, [=](const float* rec, std::int64_t cell) {
        const float STAGE = list_field(rec, rivlist::STAGE), COND = list_field(rec, rivlist::COND),
                    BOTTOM = list_field(rec, rivlist::BOTTOM);
        // With stage 10, bottom 8 and conductance 5, a head of 9 takes 50 from RIGHTSIDE and 5
        // from HEADCOEF, an inflow of 5; a head of 7 takes 10 from RIGHTSIDE alone, an inflow of
        // 10.
        if (HNEW[cell] > static_cast<double>(BOTTOM)) {
            RIGHTSIDE[cell] -= COND * STAGE;
            HEADCOEF[cell] -= COND;
        } else {
            RIGHTSIDE[cell] -= COND * (STAGE - BOTTOM);
        }
    });
}

EntryFlow river_reach_flow(const float* rec, double h) {
    const float STAGE = list_field(rec, rivlist::STAGE), COND = list_field(rec, rivlist::COND),
                BOTTOM = list_field(rec, rivlist::BOTTOM);
    // A head equal to the bottom falls on the fixed side, as in GWF1RIV6FM.
    if (h <= static_cast<double>(BOTTOM)) {
        const float RATE = (STAGE - BOTTOM) * COND;
        return EntryFlow{RATE, static_cast<double>(RATE)};
    }
    // Widening each factor first keeps both products from being rounded to single precision before
    // they are subtracted.
    const double D = static_cast<double>(COND) * static_cast<double>(STAGE) - static_cast<double>(COND) * h;
    return EntryFlow{static_cast<float>(D), D};
}

void GWF1RIV6BD(Simulation& sim) {
    const double* HNEW = sim.HNEW();
    list_package_budget(sim, sim.riv.list, riv_traits(), BudgetSides::by_sign,
                        [HNEW](const float* rec, std::int64_t cell) { return river_reach_flow(rec, HNEW[cell]); });
}

}  // namespace vld
