// Recharge package.
#include "boundaries/gwf1rch6.hpp"

#include "boundaries/areal_engine.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"

namespace vld {

namespace {

constexpr std::string_view LABEL = "        RECHARGE";

// Built once, on the first call, and shared by the reading routines below; the texts are
// Fortran-style formats handed on as they stand.
const ArealPackageTraits& rch_traits() {
    static const ArealPackageTraits s = [] {
        ArealPackageTraits r;
        r.type_slot = slot::RCH;
        r.package_name = "RCH";
        r.routine = "GWF1RCH6";
        r.max_option = 3;
        r.illegal_option = "(1X,'ILLEGAL RECHARGE OPTION CODE (NRCHOP = ',I5,') -- SIMULATION ABORTING')";
        // Goes with the message above, whose I5 field takes the option code.
        r.illegal_option_with_code = true;
        r.option_lines[0] = "(1X,'OPTION 1 -- RECHARGE TO TOP LAYER')";
        r.option_lines[1] = "(1X,'OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH',' VERTICAL COLUMN')";
        r.option_lines[2] = "(1X,'OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN',' EACH VERTICAL COLUMN')";
        r.parameter_count_line = "(1X,//1X,I5,' Recharge parameters')";
        r.rate_array = "RECH";
        r.rate_label = "                RECHARGE";
        r.rate_error_routine = "GWF1RCH6RPLL";
        r.layer_label = "    RECHARGE LAYER INDEX";
        r.layer_reuse_line = "(1X,/1X,'REUSING IRCH FROM LAST STRESS PERIOD')";
        return r;
    }();
    return s;
}

// Looks the array up from its stored location at each call, so it is meaningful only after
// GWF1RCH6ALP has reserved the space.
float* RECH(Simulation& sim) { return sim.RX.ptr(sim.rch.loc.RECH); }
std::int32_t* IRCH(Simulation& sim) { return sim.IR.ptr(sim.rch.loc.IRCH); }

}  // namespace

void GWF1RCH6ALP(Simulation& sim) {
    Gwf1Rch6& r = sim.rch;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::RCH];
    const int out_unit = sim.IULIST;
    // Cleared at the start of each allocation, so that a period cannot reuse rates or layers read
    // in an earlier pass.
    r.RCHPRINT = 0;
    r.rech_read = false;
    r.irch_read = false;
    io.write(out_unit, "(1X,/1X,'RCH6 -- RECHARGE PACKAGE, VERSION 6, 1/11/2000',' INPUT READ FROM UNIT ',I4)", IN);

    reading_areal_input(sim, rch_traits(), out_unit, "ITEMS 1 AND 2", [&] {
        FixedStr<200> line;
        URDCOM(io, IN, out_unit, line);
        UPARARRAL(sim, IN, out_unit, line, r.NRCHPAR);
        std::int32_t v[2] = {0, 0};
        read_item_integers(sim, line, v, IN, out_unit, "ITEM 2", "GWF1RCH6ALP");
        r.NRCHOP = v[0];
        r.RCHCBUNIT = v[1];
        report_areal_option(sim, rch_traits(), r.NRCHOP, r.RCHCBUNIT);
    });

    // One factor is widened before multiplying: 50000 columns by 50000 rows give 2.5E9, which
    // would overflow a 32-bit int.
    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    r.loc.RECH = sim.RX.reserve(ncr);
    // Reserved under every option, although only option 2 reads layers into it, because the
    // formulate and budget routines pass its pointer whatever the option.
    r.loc.IRCH = sim.IR.reserve(ncr);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY RCH')", ncr);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY RCH')", ncr);
}

void GWF1RCH6RPPD(Simulation& sim, int IPASS) { read_areal_parameters(sim, rch_traits(), sim.rch.NRCHPAR, IPASS); }

void GWF1RCH6RPSS(Simulation& sim) {
    Gwf1Rch6& r = sim.rch;
    const ArealPackageTraits& s = rch_traits();
    // Item 4: the rate flag, and under option 2 the layer flag.
    std::int32_t flags[2] = {0, 0};
    // Under options 1 and 3 the span holds one element, so only the rate flag is asked for and
    // flags[1] stays 0, unused.
    read_areal_flags(sim, s, std::span<std::int32_t>(flags, r.NRCHOP == 2 ? 2 : 1));
    read_areal_rates(sim, s, RECH(sim), flags[0], r.rech_read, r.NRCHPAR, r.RCHPRINT,
                     "(1X,/1X,'REUSING RECH FROM LAST STRESS PERIOD')", "RECHARGE FLAG", "RECHARGE ARRAY");
    // The layers come after the rates, which is their order in the input.
    if (r.NRCHOP == 2)
        read_areal_layers(sim, s, IRCH(sim), flags[1], r.irch_read, "LAYER FLAG", "RECHARGE LAYER INDEX");
}

void GWF1RCH6FM(Simulation& sim) {
    const float* rech = RECH(sim);
    float* RIGHTSIDE = sim.RIGHTSIDE();
    // The rate does not depend on head, so it enters the right side alone, with its sign turned: a
    // recharge of 5 lowers RIGHTSIDE by 5, and a negative rate raises it.
    for_each_areal_cell(sim, sim.rch.NRCHOP, IRCH(sim), false, RecordedLayer::receiving,
                        [=](std::int64_t ic, std::int64_t cell) { RIGHTSIDE[cell] -= rech[ic]; });
}

void GWF1RCH6BD(Simulation& sim) {
    const Gwf1Rch6& r = sim.rch;
    const float* rech = RECH(sim);
    std::int32_t* irch = IRCH(sim);
    ArealBudget b(sim, r.RCHCBUNIT);
    // Takes the same option and receiving-layer rule as GWF1RCH6FM, so that the budget follows the
    // flows put into the equations.
    for_each_areal_cell(sim, r.NRCHOP, irch, true, RecordedLayer::receiving,
                        [&](std::int64_t ic, std::int64_t cell) { b.flow(cell, rech[ic]); });
    b.finish(LABEL, irch, r.NRCHOP);
}

}  // namespace vld
