// Summaries of the observation process over the estimation iterations.
#include "observations/obs1bas6_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_output.hpp"
#include "observations/obs1bas6_tables.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// The relative change of the total over the last two iterations; it counts
// as not met (returns false) when a sum it divides by is 0.
bool relative_change(float SSWRTOT, float SSWRTOT1, float SSWRTOT2, float& R) {
    // R is left untouched on this path, so the caller may use it only after a true return.
    if (SSWRTOT == 0.0f || SSWRTOT1 == 0.0f) return false;
    // Each change is taken relative to the later total of its pair. Totals of 110, 102 and then
    // 100 give 2/100 + 8/102, about 0.098. R is a fraction, and the messages multiply the limits
    // by 100 to show percent.
    R = std::fabs(SSWRTOT - SSWRTOT1) / SSWRTOT + std::fabs(SSWRTOT1 - SSWRTOT2) / SSWRTOT1;
    return true;
}

void starting_values(Simulation& sim) {
    Units& io = sim.io;
    const int out_unit = sim.IUGLOB;
    const int NPE = sim.drv.NPE;
    io.write(out_unit, "(/,' STARTING VALUES OF REGRESSION PARAMETERS :',/)");
    // Names are printed six to a line: NPE = 8 gives positions 1 to 6 and then 7 to 8. SENORDER
    // turns each position into the parameter's number.
    for (int first = 1; first <= NPE; first += 6) {
        const int last = std::min(NPE, first + 5);
        std::string line;
        for (int ip = first; ip <= last; ++ip) line += "   " + std::string(sim.par.PARNAM[sim.par.SENORDER[ip]].view());
        io.write_line(out_unit, line);
    }
    io.write(out_unit, "(1X)");
    for (int first = 1; first <= NPE; first += 6) {
        const int last = std::min(NPE, first + 5);
        // The values go out in the same order and grouping as the names. Each takes 13 columns,
        // the width of three blanks and a ten-character name, so the two lists line up.
        std::vector<float> values;
        for (int ip = first; ip <= last; ++ip) values.push_back(sim.par.PARVALUE[sim.par.SENORDER[ip]]);
        io.write(out_unit, "(1P,6(2X,G11.4))", values);
    }
}

}  // namespace

void OBS1BAS6OT(Simulation& sim) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    DriverState& d = sim.drv;
    const int out_unit = sim.IUGLOB;

    // 1. Convergence by the change of the sum of squared weighted residuals.
    if (sim.PROCMODE > 0 && (d.SOSC > 0.0f || d.SOSR > 0.0f)) {
        float R = 0.0f;
        // The test needs three totals. The shift at the end of this block has filled both earlier
        // ones only once two iterations have passed, hence PESITER > 2.
        if (d.PESITER > 2 && relative_change(o.SSWRTOT, o.SSWRTOT1, o.SSWRTOT2, R)) {
            // Convergence is tried before the SOSR test. Setting PESCONV to 2 makes the second
            // test fail in the same call, so at most one of the two messages appears.
            if (d.PESCONV == 0 && R < d.SOSC) {
                d.PESCONV = 2;
                io.write(out_unit,
                         "(/,' PARAMETER ESTIMATION CONVERGED BECAUSE SUM OF SQUARED, WEIGHTED RESIDUALS',/,"
                         "4X,'HAS NOT CHANGED',F7.4,' PERCENT IN 2 ITERATIONS',/)",
                         100.0f * d.SOSC);
                SOBS1BAS6OH(sim, sim.IULIST, 1, 0);
            }
            if (d.PESCONV == 0 && R < d.SOSR) {
                io.write(out_unit,
                         "(/,' ADD R MATRIX OF EQUATION (51) TO EQUATION  (50) OF TEXT FOR ALL SUBSEQUENT',/,"
                         "4X,'ITERATIONS BECAUSE THE SUM OF SQUARED, WEIGHTED RESIDUALS HAS NOT CHANGED',/,"
                         "4X,'MORE THAN',F7.4,' PERCENT IN 2 ITERATIONS')",
                         100.0f * d.SOSR);
                // Changing the sign keeps the size of the limit but switches the test off, because
                // R is not negative for sums of squares. The message above must come first, as it
                // prints the positive value.
                d.SOSR = -d.SOSR;
            }
        }
        // The older total has to be moved before SSWRTOT1 is overwritten, or both would hold the
        // current one. After totals 110, 102 and 100 the pair becomes SSWRTOT2 = 102 and SSWRTOT1
        // = 100.
        if (d.PESITER > 1) o.SSWRTOT2 = o.SSWRTOT1;
        if (d.PESITER > 0) o.SSWRTOT1 = o.SSWRTOT;
    }

    // 2. The sensitivity tables of the iteration.
    if (sim.PROCMODE != -1 && sim.SENFLG > 0 && (d.PESCONV != 0 || d.IPRINT != 0 || d.PESITER == 1) &&
        sim.run.is_master())
        SOBS1BAS6ST(sim, d.PESITER);

    // 3. Starting values.
    if (sim.PROCMODE > 0 && d.PESITER == 1) starting_values(sim);

    // 4. The sums of the iteration.
    if (sim.PROCMODE > 0 && d.PESCONV == 0)
        io.write(out_unit,
                 "(/,' SUMS OF SQUARED, WEIGHTED RESIDUALS:',/,'   ALL DEPENDENT VARIABLES: ',G12.5,/,"
                 "'   DEP. VARIABLES PLUS PARAMETERS: ',G12.5)",
                 o.SSWROBS, o.SSWRTOT);
}

void OBS1BAS6OH(Simulation& sim) { SOBS1BAS6OH(sim, sim.IULIST, 2, 0); }

// Only the master process writes these tables, and only when sensitivities are active. Unlike in
// OBS1BAS6OT, the print flag and the convergence state play no part.
void OBS1BAS6NC(Simulation& sim) {
    if (sim.run.is_master() && sim.SENFLG > 0) SOBS1BAS6ST(sim, sim.drv.PESITER);
}

void OBS1BAS6PR1(Simulation& sim) {
    Obs1Bas6& o = sim.obs;
    const DriverState& d = sim.drv;
    auto recorded = [&](int iteration) {
        const std::size_t k = static_cast<std::size_t>(iteration - 1);
        return k < d.ITERPNUM.size() ? d.ITERPNUM[k] : 0;
    };
    o.NITSS = 1;
    for (int k = 1; k <= d.IPASS; ++k) {
        if (recorded(o.NITSS) == 0) break;
        ++o.NITSS;
    }
    if (d.PESCONV == 0) --o.NITSS;

    o.IUSS = 0;
    if (o.OUTBASE == "NONE") return;
    const std::string name = observation_file_name(o.OUTBASE.view(), "._ss");
    const int unit = IGETUNIT(sim.io, 1, 1000);
    std::string cause;
    if (unit >= 1) {
        const OpenResult r = sim.io.open(unit, name, FileStatus::Replace, FileForm::Formatted, FileAction::ReadWrite,
                                         observation_output_words(name));
        if (r.ok)
            o.IUSS = unit;
        else if (r.shared)
            cause = r.message;
    }
    if (o.IUSS == 0) {
        std::string shown = name;
        if (shown.size() < 84) shown.resize(84, ' ');
        sim.io.write(sim.IUGLOB, "(/,' WARNING: ERROR IN OPENING FILE: ',A,' (OBS1BAS6PR1)')", shown);
        write_open_failure_cause(sim.io, sim.IUGLOB, cause);
    }
}

void write_sum_of_squares_block(Units& io, int IUSS, int NITSS, std::string_view label,
                                std::span<const float> history) {
    if (IUSS < 1 || !io.is_open(IUSS)) return;
    io.write(IUSS, "(1X,'ITERATION',2X,A)", label);
    // The shorter of NITSS and the history sets the number of lines, so NITSS = 5 with three
    // stored values prints three. A NITSS of 0 or less leaves just the label.
    const int lines = std::min<int>(NITSS, static_cast<int>(history.size()));
    for (int I = 1; I <= lines; ++I) io.write(IUSS, "(1X,I5,6X,G14.7)", I, history[static_cast<std::size_t>(I - 1)]);
}

// OBS1BAS6PR1 must have run before, since it sets the unit and the line count used here. A slot
// outside the list returns before anything is written, so no label appears without its values.
void observation_sum_of_squares_block(Simulation& sim, int type_slot) {
    const ObservationArrays a = observation_arrays(sim);
    std::string_view label;
    std::span<const float> history;
    switch (type_slot) {
        case slot::HOB: label = "SSWR-(HEAD OBSERVATIONS ONLY)", history = a.SSWRHD; break;
        case slot::CHOB: label = "SSWR-(CONSTANT-HEAD FLOW OBSERVATIONS ONLY)", history = a.SSWRCH; break;
        case slot::DROB: label = "SSWR-(DRAIN FLOW OBSERVATIONS ONLY)", history = a.SSWRDR; break;
        case slot::DTOB: label = "SSWR-(DRT-PACKAGE FLOW OBSERVATIONS ONLY)", history = a.SSWRDT; break;
        case slot::RVOB: label = "SSWR-(RIVER-PACKAGE FLOW OBSERVATIONS ONLY)", history = a.SSWRRV; break;
        case slot::GBOB: label = "SSWR-(GENERAL-HEAD BOUNDARY FLOW OBSERVATIONS ONLY)", history = a.SSWRGB; break;
        case slot::STOB: label = "SSWR-(STREAM-PACKAGE FLOW OBSERVATIONS ONLY)", history = a.SSWRST; break;
        case slot::ADV2: label = "SSWR-(ADVECTIVE-TRANSPORT OBSERVATIONS ONLY)", history = a.SSWRAD; break;
        default: return;
    }
    write_sum_of_squares_block(sim.io, sim.obs.IUSS, sim.obs.NITSS, label, history);
}

void OBS1BAS6PR2(Simulation& sim) {
    const DriverState& d = sim.drv;
    // Either kind of prior information, plain equations or correlated, selects the longer label.
    // The history printed is SSWRIT in both cases.
    const bool prior = d.n_prior_equations > 0 || d.n_correlated_prior > 0;
    write_sum_of_squares_block(
        sim.io, sim.obs.IUSS, sim.obs.NITSS,
        prior ? "SSWR-(TOTAL FOR ALL OBSERVATIONS AND PRIOR INFORMATION)" : "SSWR-(TOTAL FOR ALL OBSERVATIONS)",
        observation_arrays(sim).SSWRIT);
}

}  // namespace vld
