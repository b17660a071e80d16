// Evapotranspiration package.
#include "boundaries/gwf1evt6.hpp"

#include "boundaries/areal_engine.hpp"
#include "boundaries/et_function.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"

namespace vld {

namespace {

constexpr std::string_view LABEL = "              ET";

// The function-local static is built by the lambda on the first call and then shared, so each
// phase hands the areal engine the same descriptions and the returned reference stays valid for
// the whole run.
const ArealPackageTraits& evt_traits() {
    static const ArealPackageTraits s = [] {
        ArealPackageTraits e;
        e.type_slot = slot::EVT;
        e.package_name = "EVT";
        e.routine = "GWF1EVT6";
        // Keep this equal to the number of option_lines filled below, one line for each option
        // code.
        e.max_option = 3;
        e.illegal_option = "(1X,'ILLEGAL ET OPTION CODE. SIMULATION ABORTING')";
        e.option_lines[0] = "(1X,'OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER')";
        e.option_lines[1] = "(1X,'OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED',' NODE IN EACH VERTICAL COLUMN')";
        e.option_lines[2] = "(1X,'OPTION 3 -- EVAPOTRANSPIRATION FROM HIGHEST ACTIVE',' NODE IN EACH VERTICAL COLUMN')";
        e.parameter_count_line = "(1X,/1X,/1X,I5,' Evapotranspiration parameters')";
        e.rate_array = "EVTR";
        e.rate_label = " EVAPOTRANSPIRATION RATE";
        e.rate_error_routine = "GWF1EVT6RPSS";
        e.layer_label = "          ET LAYER INDEX";
        e.layer_reuse_line = "(1X,/1X,'REUSING IEVT FROM LAST STRESS PERIOD')";
        return e;
    }();
    return s;
}

struct Arrays {
    float* EVTR;
    float* EXDP;
    float* SURF;
    std::int32_t* IEVT;
};
// Turns the stored locations into pointers. The locations hold their default of 1 until
// GWF1EVT6ALP has reserved the arrays, so the later phases call this and the allocation phase does
// not.
Arrays arrays(Simulation& sim) {
    const Gwf1Evt6::Locations& l = sim.evt.loc;
    return {sim.RX.ptr(l.EVTR), sim.RX.ptr(l.EXDP), sim.RX.ptr(l.SURF), sim.IR.ptr(l.IEVT)};
}

}  // namespace

void GWF1EVT6ALP(Simulation& sim) {
    Gwf1Evt6& e = sim.evt;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::EVT];
    const int out_unit = sim.IULIST;
    e.EVTPRCD = 20;
    // Clearing the flags at allocation keeps a stress period from reusing an array that has not
    // yet been read in this pass.
    e.surf_read = e.evtr_read = e.exdp_read = e.ievt_read = false;
    io.write(out_unit,
             "(1X,/1X,'EVT6 -- EVAPOTRANSPIRATION PACKAGE, VERSION 6,',' 12/14/2000',/,9X,'INPUT READ FROM UNIT ',"
             "I4)",
             IN);

    reading_areal_input(sim, evt_traits(), out_unit, "ITEMS 2 AND 3", [&] {
        FixedStr<200> line;
        URDCOM(io, IN, out_unit, line);
        UPARARRAL(sim, IN, out_unit, line, e.NEVTPAR);
        // Both codes come from one line: the ET option first, then the budget unit.
        std::int32_t v[2] = {0, 0};
        read_item_integers(sim, line, v, IN, out_unit, "ITEM 3", "GWF1EVT6ALP");
        e.EVTOPT = v[0];
        e.IUEVTCB = v[1];
        report_areal_option(sim, evt_traits(), e.EVTOPT, e.IUEVTCB);
    });

    // Widening NUMCOL before the product keeps it in 64 bits; 50000 columns by 50000 rows give
    // 2500000000, more than a 32-bit int holds.
    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    e.loc.EVTR = sim.RX.reserve(ncr);
    e.loc.EXDP = sim.RX.reserve(ncr);
    e.loc.SURF = sim.RX.reserve(ncr);
    // Reserved under every option, because the formulate and budget phases pass IEVT to the cell
    // loop whatever EVTOPT is.
    e.loc.IEVT = sim.IR.reserve(ncr);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY EVT')", 3 * ncr);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY EVT')", ncr);
}

void GWF1EVT6RPPD(Simulation& sim, int IPASS) { read_areal_parameters(sim, evt_traits(), sim.evt.NEVTPAR, IPASS); }

void GWF1EVT6RPSS(Simulation& sim) {
    Gwf1Evt6& e = sim.evt;
    const ArealPackageTraits& s = evt_traits();
    const Arrays a = arrays(sim);
    // The surface, rate and depth flags, and under option 2 the layer flag.
    std::int32_t flags[4] = {0, 0, 0, 0};
    // The span's length sets how many flags are read: four under option 2, otherwise three. The
    // flags follow the order surface, rate, depth, layer, which the calls below rely on.
    read_areal_flags(sim, s, std::span<std::int32_t>(flags, e.EVTOPT == 2 ? 4 : 3));
    read_areal_array(sim, s, a.SURF, flags[0], e.surf_read, "              ET SURFACE",
                     "(1X,/1X,'REUSING SURF FROM LAST STRESS PERIOD')", "SURFACE FLAG", "ET SURFACE");
    read_areal_rates(sim, s, a.EVTR, flags[1], e.evtr_read, e.NEVTPAR, e.EVTPRCD,
                     "(1X,/1X,'REUSING EVTR FROM LAST STRESS PERIOD')", "RATE FLAG", "EVAPOTRANSPIRATION RATE");
    read_areal_array(sim, s, a.EXDP, flags[2], e.exdp_read, "        EXTINCTION DEPTH",
                     "(1X,/1X,'REUSING EXDP FROM LAST STRESS PERIOD')", "DEPTH FLAG", "EXTINCTION DEPTH");
    // Only option 2 takes its layers from the file; option 3 finds the cell during the loop over
    // columns.
    if (e.EVTOPT == 2) read_areal_layers(sim, s, a.IEVT, flags[3], e.ievt_read, "LAYER FLAG", "ET LAYER INDEX");
}

// Adds each column's withdrawal to the cell equation, where the flow is HEADCOEF * h - RIGHTSIDE.
// With C = 10, S = 100, X = 5 and h = 97, HEADCOEF changes by -2 and RIGHTSIDE by 10 - 200 = -190,
// so the flow is -194 + 190 = -4.
void GWF1EVT6FM(Simulation& sim) {
    const Arrays a = arrays(sim);
    float* RIGHTSIDE = sim.RIGHTSIDE();
    float* HEADCOEF = sim.HEADCOEF();
    const double* HNEW = sim.HNEW();
    // The false argument leaves IEVT as it is; the budget passes true, so that under option 3 the
    // layers it used are recorded.
    for_each_areal_cell(
        sim, sim.evt.EVTOPT, a.IEVT, false, RecordedLayer::first_not_inactive, [=](std::int64_t ic, std::int64_t cell) {
            const float C = a.EVTR[ic], S = a.SURF[ic], X = a.EXDP[ic];
            const double h = HNEW[cell];
            // At or above the surface the rate no longer depends on the head, so HEADCOEF stays
            // untouched.
            if (h >= static_cast<double>(S)) {
                RIGHTSIDE[cell] += C;
                return;
            }
            // Between the surface and the extinction depth; a
            // depth of 0 or less never gets here.
            const double D = static_cast<double>(S) - h;
            // The negated test also returns when the comparison involves a NaN, and it keeps a
            // zero X from reaching the division.
            if (!(D < static_cast<double>(X))) return;
            const EtQuotients q = et_quotients(C, S, X);
            // The sum is formed in double and rounded to float once, since C * S / X can be far
            // larger than the result.
            RIGHTSIDE[cell] =
                static_cast<float>((static_cast<double>(C) + static_cast<double>(RIGHTSIDE[cell])) - q.CS_X);
            HEADCOEF[cell] = static_cast<float>(static_cast<double>(HEADCOEF[cell]) - q.C_X);
        });
}

// Recomputes the flows from the current heads with the same limits as GWF1EVT6FM, so the two must
// change together or the budget will not match the equations.
void GWF1EVT6BD(Simulation& sim) {
    const Gwf1Evt6& e = sim.evt;
    const Arrays a = arrays(sim);
    const double* HNEW = sim.HNEW();
    ArealBudget b(sim, e.IUEVTCB);
    for_each_areal_cell(sim, e.EVTOPT, a.IEVT, true, RecordedLayer::first_not_inactive,
                        [&](std::int64_t ic, std::int64_t cell) {
                            const float C = a.EVTR[ic], S = a.SURF[ic], X = a.EXDP[ic];
                            const double h = HNEW[cell];
                            if (h >= static_cast<double>(S)) {
                                // Negative because the water leaves the aquifer.
                                b.withdrawal(cell, -C, -static_cast<double>(C));
                                return;
                            }
                            // The formulate phase's depth test with its sides swapped; at h = S -
                            // X exactly, nothing is withdrawn.
                            if (!(static_cast<double>(X) > static_cast<double>(S) - h)) return;
                            const double Q = linear_et_flow(C, S, X, h);
                            b.withdrawal(cell, static_cast<float>(Q), Q);
                        });
    // Must follow the loop, which has by then gathered the withdrawals in b and, under option 3,
    // filled IEVT.
    b.finish(LABEL, a.IEVT, e.EVTOPT);
}

}  // namespace vld
