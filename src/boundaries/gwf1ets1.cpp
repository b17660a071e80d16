// Segmented evapotranspiration package.
#include "boundaries/gwf1ets1.hpp"

#include <limits>
#include <string>

#include "boundaries/areal_engine.hpp"
#include "boundaries/et_function.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Takes evapotranspiration from the cells picked by the layer option: the full rate with the head
// at or above the ET surface, none from the extinction depth down, and a linear or segmented
// decline between. GWF1ETS1ALP reads the option and segment count and reserves the arrays, whose
// locations the later routines turn into pointers. GWF1ETS1RPSS fills or reuses them for a stress
// period; GWF1ETS1FM then adds the terms to the equations, and GWF1ETS1BD works out the flows from
// the heads. These two must split the head range alike, or the budget would not match the
// equations.
constexpr std::string_view LABEL = "     ET SEGMENTS";

const ArealPackageTraits& ets_traits() {
    static const ArealPackageTraits s = [] {
        ArealPackageTraits e;
        e.type_slot = slot::ETS;
        e.package_name = "ETS";
        e.routine = "GWF1ETS1";
        e.max_option = 2;
        e.illegal_option = "(1X,'ILLEGAL ET OPTION CODE. SIMULATION ABORTING')";
        e.option_lines[0] = "(1X,'OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER')";
        e.option_lines[1] = "(1X,'OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED',' NODE IN EACH VERTICAL COLUMN')";
        e.parameter_count_line = "(1X,/1X,/1X,I5,' Evapotranspiration segments parameters')";
        e.rate_array = "ETSR";
        e.rate_label = " EVAPOTRANS. RATE (ETSR)";
        e.rate_error_routine = "GWF1ETS1RPSS";
        e.layer_label = "   ET LAYER INDEX (IETS)";
        e.layer_reuse_line = "(1X,/1X,'REUSING IETS FROM LAST STRESS PERIOD')";
        return e;
    }();
    return s;
}

// Pointers into the shared RX and IR arrays, taken afresh by each routine from the locations kept
// in sim.ets. PXDP and PETM may be used only with more than one segment.
struct Arrays {
    float* ETSR;
    float* ETSX;
    float* ETSS;
    float* PXDP;
    float* PETM;
    std::int32_t* IETS;
};
Arrays arrays(Simulation& sim) {
    const Gwf1Ets1::Locations& l = sim.ets.loc;
    return {sim.RX.ptr(l.ETSR), sim.RX.ptr(l.ETSX), sim.RX.ptr(l.ETSS),
            sim.RX.ptr(l.PXDP), sim.RX.ptr(l.PETM), sim.IR.ptr(l.IETS)};
}

}  // namespace

void GWF1ETS1ALP(Simulation& sim) {
    Gwf1Ets1& e = sim.ets;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::ETS];
    const int out_unit = sim.IULIST;
    e.ETSPRCD = 20;
    // Nothing has been read yet. GWF1ETS1RPSS hands these flags to the reading helpers along with
    // the reuse flags of the input, one for each array and one for the PXDP and PETM pair.
    e.etss_read = e.etsr_read = e.etsx_read = e.iets_read = e.segments_read = false;
    io.write(out_unit,
             "(1X,/1X,'ETS1 -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, VERSION 1,',' 5/2/2000',/,9X,"
             "'INPUT READ FROM UNIT ',I4)",
             IN);

    // Item 1: the option, the cell-by-cell unit, the parameter count and the
    // segment count.
    reading_areal_input(sim, ets_traits(), out_unit, "ITEM 1", [&] {
        FixedStr<200> line;
        URDCOM(io, IN, out_unit, line);
        std::int32_t v[4] = {0, 0, 0, 0};
        read_item_integers(sim, line, v, IN, out_unit, "ITEM 1", "GWF1ETS1ALP");
        e.ETSOPT = v[0];
        e.IUETSCB = v[1];
        e.NETSPAR = v[2];
        e.NETSSEG = v[3];
        report_areal_option(sim, ets_traits(), e.ETSOPT, e.IUETSCB);
        UPARARRAL(sim, 0, out_unit, line, e.NETSPAR);

        // Must precede the size calculation below, which relies on a count of at least 1.
        if (e.NETSSEG < 1) {
            io.write(out_unit,
                     "(1X,'ERROR: EVAPOTRANSPIRATION RATE FUNCTION MUST CONTAIN AT',/,"
                     "1X,'LEAST ONE SEGMENT -- STOP EXECUTION (GWF1ETS1ALP)')");
            USTOP(" ");
        }
        if (e.NETSSEG == 1) {
            io.write(out_unit, "(1X,'EVAPOTRANSPIRATION RATE FUNCTION IS LINEAR')");
            e.NETSPNT = 1;
        } else {
            io.write(out_unit, "(1X,I5,' SEGMENTS DEFINE EVAPOTRANSPIRATION RATE FUNCTION')", e.NETSSEG);
            // Segments meet at inner points, one fewer than there are segments: 3 segments have 2.
            // The linear case sets NETSPNT to 1 although it has no inner point, so the array sizes
            // below are taken from NETSSEG.
            e.NETSPNT = e.NETSSEG - 1;
        }
    });

    // Widened before multiplying, so that the product of columns and rows is formed in 64 bits.
    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t inner = e.NETSSEG > 1 ? ncr * (e.NETSSEG - 1) : 0;
    // Three values for each grid column, plus two for each inner point of each column. With 100
    // columns in plan and 3 segments that is 300 + 2 * 200 = 700.
    const std::int64_t reals = 3 * ncr + 2 * inner;
    // A segment count that a 32-bit location cannot reach stops here, where
    // the message can name it and its file.
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    if (sim.RX.used() + reals > limit) {
        io.write(stress_message_unit(sim.io, out_unit),
                 "(1X,/,1X,I11,' SEGMENTS ON ',I10,' COLUMNS WOULD TAKE THE RX ARRAY BEYOND ',I10,' ELEMENTS',"
                 "/,1X,'-- IN ITEM 1 OF THE ETS FILE ON UNIT',I4,' (',A,') -- STOP EXECUTION (GWF1ETS1ALP)')",
                 e.NETSSEG, ncr, limit, IN, io.name_of(IN));
        USTOP(" ");
    }
    e.loc.ETSR = sim.RX.reserve(ncr);
    e.loc.ETSX = sim.RX.reserve(ncr);
    e.loc.ETSS = sim.RX.reserve(ncr);
    // With one segment nothing is reserved for the two curve arrays. Location 1 merely gives
    // arrays() something to turn into a pointer; the element there is not theirs, so it must not
    // be read or written through them.
    e.loc.PXDP = e.NETSSEG > 1 ? sim.RX.reserve(inner) : 1;
    e.loc.PETM = e.NETSSEG > 1 ? sim.RX.reserve(inner) : 1;
    e.loc.IETS = sim.IR.reserve(ncr);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY ETS')", reals);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY ETS')", ncr);
}

void GWF1ETS1RPPD(Simulation& sim, int IPASS) { read_areal_parameters(sim, ets_traits(), sim.ets.NETSPAR, IPASS); }

void GWF1ETS1RPSS(Simulation& sim) {
    Gwf1Ets1& e = sim.ets;
    Units& io = sim.io;
    const ArealPackageTraits& s = ets_traits();
    const Arrays a = arrays(sim);
    // The surface, rate and depth flags, the layer flag (under option 2, and
    // always with segments, when it is read and not used under option 1) and
    // with segments the segment flag.
    std::int32_t flags[5] = {0, 0, 0, 0, 0};
    const std::size_t nflags = e.NETSSEG > 1 ? 5 : (e.ETSOPT == 2 ? 4 : 3);
    read_areal_flags(sim, s, std::span<std::int32_t>(flags, nflags));
    // The arrays are taken from the input in the order of these calls: surface, rate, depth,
    // layer, then the segment pairs. Changing the order would read one array's values into
    // another.
    read_areal_array(sim, s, a.ETSS, flags[0], e.etss_read, "       ET SURFACE (ETSS)",
                     "(1X,/1X,'REUSING ETSS FROM LAST STRESS PERIOD')", "SURFACE FLAG", "ET SURFACE");
    read_areal_rates(sim, s, a.ETSR, flags[1], e.etsr_read, e.NETSPAR, e.ETSPRCD,
                     "(1X,/1X,'REUSING ETSR FROM LAST STRESS PERIOD')", "RATE FLAG", "EVAPOTRANSPIRATION RATE");
    read_areal_array(sim, s, a.ETSX, flags[2], e.etsx_read, " EXTINCTION DEPTH (ETSX)",
                     "(1X,/1X,'REUSING ETSX FROM LAST STRESS PERIOD')", "DEPTH FLAG", "EXTINCTION DEPTH");
    if (e.ETSOPT == 2) read_areal_layers(sim, s, a.IETS, flags[3], e.iets_read, "LAYER FLAG", "ET LAYER INDEX");
    if (e.NETSSEG < 2) return;

    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    // All inner points together; there is no reuse of single points.
    if (reuse_areal_arrays(sim, s, flags[4], e.segments_read,
                           "(1X,/1X,'REUSING PXDP AND PETM FROM LAST STRESS PERIOD')", "SEGMENT FLAG",
                           "PXDP AND PETM ARRAYS"))
        return;
    const int IN = sim.TYPEUNIT[slot::ETS];
    reading_areal_input(
        sim, s, sim.IULIST, "THE PXDP AND PETM ARRAYS OF STRESS PERIOD " + std::to_string(sim.PERNUM), [&] {
            // PXDP and PETM alternate in the input, one pair for each inner point. The plane of
            // point k starts at (k - 1) * ncr, so the points of one column lie ncr apart: with ncr
            // = 100, column index 7 has its points at 7 and 107.
            for (int k = 1; k <= e.NETSSEG - 1; ++k) {
                io.write(sim.IULIST, "(1X,/1X,'PXDP AND PETM ARRAYS FOR INTERSECTION ',I4,' OF HEAD/ET RELATION:')", k);
                U2DREL(io, a.PXDP + (k - 1) * ncr, "EXTINCT. DEP. PROPORTION", sim.NUMROW, sim.NUMCOL, 0, IN,
                       sim.IULIST);
                U2DREL(io, a.PETM + (k - 1) * ncr, "      ET RATE PROPORTION", sim.NUMROW, sim.NUMCOL, 0, IN,
                       sim.IULIST);
            }
        });
    // Set only once all the pairs are in, so that a later period can ask to reuse them.
    e.segments_read = true;
}

void GWF1ETS1FM(Simulation& sim) {
    const Gwf1Ets1& e = sim.ets;
    const Arrays a = arrays(sim);
    float* RIGHTSIDE = sim.RIGHTSIDE();
    float* HEADCOEF = sim.HEADCOEF();
    const double* HNEW = sim.HNEW();
    const int NSEG = e.NETSSEG;
    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    for_each_areal_cell(sim, e.ETSOPT, a.IETS, false, RecordedLayer::first_not_inactive,
                        [=](std::int64_t ic, std::int64_t cell) {
                            const float C = a.ETSR[ic], S = a.ETSS[ic], X = a.ETSX[ic];
                            const double h = HNEW[cell];
                            // At or above the surface the loss no longer depends on the head, so
                            // the rate goes wholly to the right-hand side, where a withdrawal is
                            // positive, and HEADCOEF is left alone.
                            if (h >= static_cast<double>(S)) {
                                RIGHTSIDE[cell] = C + RIGHTSIDE[cell];
                                return;
                            }
                            const double D = static_cast<double>(S) - h;
                            // D is above 0 here, so an extinction depth of 0 or less also leaves
                            // at this point and X is positive in the divisions that follow. A head
                            // that is not a number leaves here too.
                            if (!(D < static_cast<double>(X))) return;
                            float T, P;
                            if (NSEG == 1) {
                                // The straight line C * (1 - D / X), split into a constant and a
                                // multiple of the head. With C = 4, S = 100 and X = 10, T is 4 -
                                // 40 = -36 and P is -0.4; at h = 95 the flow P * h - T is -38 + 36
                                // = -2, half the full rate.
                                const EtQuotients q = et_quotients(C, S, X);
                                T = static_cast<float>(static_cast<double>(C) - q.CS_X);
                                P = static_cast<float>(-q.C_X);
                            } else {
                                // The pointers are moved to this column's first inner point, and
                                // ncr is the step from there to its next one.
                                const EtSegment g = find_et_segment(D, X, NSEG, a.PXDP + ic, a.PETM + ic, ncr);
                                const EtTerms t = segment_et_terms(g, C, S, X);
                                // The terms are worked out in double precision and rounded only
                                // now, for the single-precision equation arrays.
                                T = static_cast<float>(t.T);
                                P = static_cast<float>(t.P);
                            }
                            RIGHTSIDE[cell] = T + RIGHTSIDE[cell];
                            HEADCOEF[cell] = P + HEADCOEF[cell];
                        });
}

void GWF1ETS1BD(Simulation& sim) {
    const Gwf1Ets1& e = sim.ets;
    const Arrays a = arrays(sim);
    const double* HNEW = sim.HNEW();
    const int NSEG = e.NETSSEG;
    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    ArealBudget b(sim, e.IUETSCB);
    for_each_areal_cell(sim, e.ETSOPT, a.IETS, false, RecordedLayer::first_not_inactive,
                        [&](std::int64_t ic, std::int64_t cell) {
                            const float C = a.ETSR[ic], S = a.ETSS[ic], X = a.ETSX[ic];
                            const double h = HNEW[cell];
                            // Stays 0 when the head is at or below the extinction depth; such a
                            // cell is still passed to the budget.
                            double Q = 0.0;
                            if (h >= static_cast<double>(S)) {
                                // Flows are counted into the aquifer, so a loss is negative here,
                                // while the same rate enters the right-hand side in GWF1ETS1FM
                                // with a plus sign.
                                Q = -static_cast<double>(C);
                            } else if (static_cast<double>(S) - h < static_cast<double>(X)) {
                                if (NSEG == 1) {
                                    Q = linear_et_flow(C, S, X, h);
                                } else {
                                    const double D = static_cast<double>(S) - h;
                                    const EtSegment g = find_et_segment(D, X, NSEG, a.PXDP + ic, a.PETM + ic, ncr);
                                    const EtTerms t = segment_et_terms(g, C, S, X);
                                    // The flow that the formulated terms stand for, coefficient
                                    // times head less right-hand side, but with P and T kept in
                                    // double precision. P = -0.4, T = -36 and h = 95 give -2.
                                    Q = h * t.P - t.T;
                                }
                            }
                            // Passes the flow both rounded to single precision and in full double
                            // precision.
                            b.withdrawal(cell, static_cast<float>(Q), Q);
                        });
    b.finish(LABEL, a.IETS, e.ETSOPT);
}

}  // namespace vld
