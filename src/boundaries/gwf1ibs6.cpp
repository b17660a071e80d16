// Interbed storage package.
#include "boundaries/gwf1ibs6.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "boundaries/interbed_storage.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "flow/flow_units.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

using Line = FixedStr<200>;

// Calls f(n, K) for every interbed layer K, n its slice (both 1-based).
template <class F>
void for_each_interbed_layer(const Simulation& sim, F&& f) {
    // n advances only on layers with interbeds, so LAYIBS of 0, 1, 0, 1 gives f(1, 2) and f(2, 4).
    // Every phase finds its slices through this walk, so LAYIBS has to stay as read once the
    // arrays are filled; a changed flag would shift later slices onto other layers.
    int n = 0;
    for (int K = 1; K <= sim.NUMLAY; ++K)
        if (sim.ibs.LAYIBS[K] > 0) f(++n, K);
}

// Widened before the multiplication, so that the offsets and array sizes built from it are formed
// in 64 bits.
std::int64_t plane(const Simulation& sim) { return static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW; }

// Slice n of an interbed array at location loc in RX.
float* slice(Simulation& sim, std::int32_t loc, int n) { return sim.RX.ptr(loc) + (n - 1) * plane(sim); }

// Reads one line of integers in fields of WIDTH columns from the IBS file.
void read_integer_line(Simulation& sim, std::span<std::int32_t> values, int width, const std::string& item,
                       const char* routine) {
    const int IN = sim.TYPEUNIT[slot::IBS];
    Line line;
    read_input_line(sim.io, IN, sim.IULIST, line, item + " OF THE IBS FILE", routine);
    read_fixed_integers(sim, line, values, IN, sim.IULIST, item + " OF THE IBS FILE", routine, width);
}

// A flag that saves an array needs a unit to save it on.
void check_save_flag(Simulation& sim, int flag, int unit, const char* what) {
    // A flag of 0 or less asks for no saving and needs no unit.
    if (flag <= 0 || unit > 0) return;
    const int IN = sim.TYPEUNIT[slot::IBS];
    stop_with_message(sim.io, sim.IULIST,
                      std::string("THE OUTPUT FLAGS OF TIME STEP ") + std::to_string(sim.STEPNUM) +
                          " OF STRESS PERIOD " + std::to_string(sim.PERNUM) + " IN THE IBS FILE ON UNIT " +
                          std::to_string(IN) + " (" + sim.io.name_of(IN) + ") SAVE " + what +
                          ", BUT ITEM 4 GIVES NO UNIT TO SAVE IT ON -- STOP EXECUTION (GWF1IBS6OT)");
}

// The interbed block of slice n, tied to layer K.
InterbedBlock block(Simulation& sim, int n, int K) {
    // The block holds pointers into RX, not copies: what the interbed routines change in HC or
    // COMPACT is changed in the package's own arrays.
    const Gwf1Ibs6& b = sim.ibs;
    return InterbedBlock{K, slice(sim, b.HC, n), slice(sim, b.SCE, n), slice(sim, b.SCV, n), slice(sim, b.COMPACT, n)};
}

}  // namespace

// --- allocate phase ------------------------------------------------------------------

void GWF1IBS6ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Ibs6& b = sim.ibs;
    const int IN = sim.TYPEUNIT[slot::IBS];
    const int out_unit = sim.IULIST;
    io.write(out_unit, "('0IBS -- INTERBED STORAGE PACKAGE, VERSION 6,',' 09/15/2000',' INPUT READ FROM UNIT',I3)", IN);
    io.write(out_unit,
             "('0***NOTICE*** AS OF SEPTEMBER 2003, THE INTERBED ','STORAGE PACKAGE HAS '/"
             "'BEEN SUPERSEDED BY THE SUBSIDENCE AND AQUIFER-SYSTEM ','COMPACTION PACKAGE.'/"
             "' SUPPORT FOR IBS MAY BE ','DISCONTINUED IN THE FUTURE.')");
    if (sim.TYPEUNIT[slot::SUB] > 0) {
        io.write(out_unit,
                 "('0***ERROR*** THE IBS AND SUB PACKAGE SHOULD ','NOT BOTH BE USED IN '/"
                 "'THE SAME SIMULATION. ********STOPPING******** ')");
        USTOP(" ");
    }

    std::int32_t item1[2] = {0, 0};
    read_integer_line(sim, item1, 10, "ITEM 1", "GWF1IBS6ALP");
    b.IIBSCB = item1[0];
    b.IIBSOC = item1[1];
    // A line holds 40 layers in fields of 2 columns. With 45 layers the first line fills layers 1
    // to 40, and the second starts at first = 41 with count = 5.
    for (int first = 1; first <= sim.NUMLAY; first += 40) {
        const int count = std::min(40, sim.NUMLAY - first + 1);
        read_integer_line(sim, std::span<std::int32_t>(b.LAYIBS.data() + (first - 1), static_cast<std::size_t>(count)),
                          2, "ITEM 2 (LAYIBS OF LAYERS " + std::to_string(first) + " ON)", "GWF1IBS6ALP");
    }
    if (b.IIBSCB > 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)", b.IIBSCB);
    check_cbc_unit(io, b.IIBSCB, IN, out_unit, "GWF1IBS6ALP");
    if (b.IIBSOC > 0)
        io.write(out_unit, "(1X,'OUTPUT CONTROL RECORDS FOR IBS PACKAGE WILL BE ','READ EACH TIME STEP.')");

    std::vector<std::int32_t> layers;
    // The walk goes by LAYIBS alone, so it can run here before NIBS is known and supply the count
    // for it.
    for_each_interbed_layer(sim, [&](int, int K) { layers.push_back(K); });
    io.write(out_unit, "(1X,'INTERBED STORAGE IN LAYER(S) ',80I2)", std::span<const std::int32_t>(layers));
    // With no interbed layer one slice is still reserved, but the walk over the layers then calls
    // nothing and the slice stays unused.
    b.NIBS = std::max(static_cast<int>(layers.size()), 1);

    // Elements of one array: a layer of 10 by 20 cells with two interbed layers gives 400, so the
    // four arrays take 1600.
    const std::int64_t n = plane(sim) * b.NIBS;
    const std::int64_t first = sim.RX.next();
    b.HC = sim.RX.reserve(n);
    b.SCE = sim.RX.reserve(n);
    b.SCV = sim.RX.reserve(n);
    b.COMPACT = sim.RX.reserve(n);
    io.write(out_unit, "(1X,I8,' ELEMENTS OF X ARRAY USED FOR INTERBED STORAGE')", sim.RX.next() - first);
}

// --- read-and-prepare phase -------------------------------------------------------------

void GWF1IBS6RPP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Ibs6& b = sim.ibs;
    const int IN = sim.TYPEUNIT[slot::IBS];
    const int out_unit = sim.IULIST;
    const std::int64_t nrc = plane(sim);
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const double* HNEW = sim.HNEW();

    // The file goes layer by layer, with the four arrays of one layer together in the order of
    // these reads. Changing the order of the calls would put values in the wrong array.
    for_each_interbed_layer(sim, [&](int n, int K) {
        naming_the_input(io, out_unit, "IBS", IN, "THE ARRAYS OF LAYER " + std::to_string(K), [&] {
            U2DREL(io, slice(sim, b.HC, n), "   PRECONSOLIDATION HEAD", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
            U2DREL(io, slice(sim, b.SCE, n), "ELASTIC INTERBED STORAGE", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
            U2DREL(io, slice(sim, b.SCV, n), " VIRGIN INTERBED STORAGE", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
            U2DREL(io, slice(sim, b.COMPACT, n), "     STARTING COMPACTION", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
        });
    });

    // Storage factors to capacities of the cell; a starting head below the
    // preconsolidation head lowers it (inactive cells too).
    for_each_interbed_layer(sim, [&](int n, int K) {
        float* HC = slice(sim, b.HC, n);
        float* SCE = slice(sim, b.SCE, n);
        float* SCV = slice(sim, b.SCV, n);
        // Heads are stored for every model layer and go by K, the interbed arrays by n. If layer 3
        // is the first with interbeds and a layer has 200 cells, its heads start at offset 400 and
        // its slice at 0.
        const double* h = HNEW + (K - 1) * nrc;
        for (int I = 1; I <= sim.NUMROW; ++I)
            for (int J = 1; J <= sim.NUMCOL; ++J) {
                const std::int64_t c = static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1);
                const float area = DELR[J - 1] * DELC[I - 1];
                // Multiplied in place, so this must run once per reading of the arrays; a second
                // run would bring in the area twice. A factor of 0.001 on a cell of 100 by 100
                // becomes 10, the volume released per unit fall of head.
                SCE[c] *= area;
                SCV[c] *= area;
                // HC can only go down here: 50 with a starting head of 45 becomes 45, while a
                // starting head of 60 leaves it at 50.
                if (h[c] < static_cast<double>(HC[c])) HC[c] = static_cast<float>(h[c]);
            }
    });

    // Cleared before the early return, so that formats and units of an earlier call do not survive
    // when item 4 is not read.
    b.ISUBFM = b.ICOMFM = b.IHCFM = 0;
    b.ISUBUN = b.ICOMUN = b.IHCUN = 0;
    if (b.IIBSOC <= 0) return;
    std::int32_t item4[6] = {};
    read_integer_line(sim, item4, 10, "ITEM 4 (PRINT FORMATS AND SAVE UNITS)", "GWF1IBS6RPP");
    b.ISUBFM = item4[0];
    b.ICOMFM = item4[1];
    b.IHCFM = item4[2];
    b.ISUBUN = item4[3];
    b.ICOMUN = item4[4];
    b.IHCUN = item4[5];
    io.write(out_unit,
             "('0    SUBSIDENCE PRINT FORMAT IS NUMBER',I4/'     COMPACTION PRINT FORMAT IS NUMBER',I4/"
             "'  CRITICAL HEAD PRINT FORMAT IS NUMBER',I4)",
             b.ISUBFM, b.ICOMFM, b.IHCFM);
    if (b.ISUBUN > 0) io.write(out_unit, "('0    UNIT FOR SAVING SUBSIDENCE IS',I4)", b.ISUBUN);
    if (b.ICOMUN > 0) io.write(out_unit, "(' ','    UNIT FOR SAVING COMPACTION IS',I4)", b.ICOMUN);
    if (b.IHCUN > 0) io.write(out_unit, "(' ',' UNIT FOR SAVING CRITICAL HEAD IS',I4)", b.IHCUN);
    check_save_unit(io, b.ISUBUN, true, "SUBSIDENCE", IN, out_unit, "GWF1IBS6RPP");
    check_save_unit(io, b.ICOMUN, true, "COMPACTION", IN, out_unit, "GWF1IBS6RPP");
    check_save_unit(io, b.IHCUN, true, "CRITICAL HEAD", IN, out_unit, "GWF1IBS6RPP");
}

// --- stress period ------------------------------------------------------------------------

void GWF1IBS6ST(Simulation& sim) {
    Gwf1Ibs6& b = sim.ibs;
    const int pernum = sim.PERNUM;
    // SSFLAG other than 0 marks a steady period. Period 1 may be steady, which the step below then
    // makes use of.
    if (pernum > 1 && sim.SSFLAG[pernum] != 0) {
        sim.io.write(sim.IULIST,
                     "(1X,'INTERBED STORAGE INAPPROPRIATE FOR A STEADY-STATE'/1X,"
                     "'STRESS PERIOD AFTER PERIOD 1 -- SIMULATION STOPPING.')");
        USTOP(" ");
    }
    // Done once, at the start of period 2. If HC stayed above the steady heads, the first
    // transient step would start below it and release water at the inelastic rate without any fall
    // to a new low.
    if (pernum != 2 || sim.SSFLAG[1] == 0) return;
    // The steady heads become preconsolidation heads wherever they are lower.
    const std::int64_t nrc = plane(sim);
    const double* HNEW = sim.HNEW();
    for_each_interbed_layer(sim, [&](int n, int K) {
        float* HC = slice(sim, b.HC, n);
        const double* h = HNEW + (K - 1) * nrc;
        // Taken over the whole layer, inactive cells included, by the same rule as for the
        // starting heads: the lower of the two values stays.
        for (std::int64_t c = 0; c < nrc; ++c) HC[c] = std::min(HC[c], static_cast<float>(h[c]));
    });
}

// --- formulate ------------------------------------------------------------------------------

void GWF1IBS6FM(Simulation& sim) {
    // Returns before the division, so a steady period puts nothing into the equations and does not
    // use DELT.
    if (sim.SSFLAG[sim.PERNUM] != 0) return;
    // Turns the capacities into coefficients per unit time: with DELT = 10, t is 0.1 and a
    // capacity of 10 counts as 1. It is formed in single precision, as is the arithmetic asked of
    // the block routine.
    const float t = 1.0f / sim.DELT;
    for_each_interbed_layer(
        sim, [&](int n, int K) { interbed_block_formulate(sim, block(sim, n, K), t, InterbedArithmetic::single); });
}

// --- budget ---------------------------------------------------------------------------------------

void GWF1IBS6BD(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Ibs6& b = sim.ibs;
    constexpr const char* LABEL = "INTERBED STORAGE";
    const bool transient = sim.SSFLAG[sim.PERNUM] == 0;
    const bool save = sim.ICBCFL != 0 && b.IIBSCB > 0;
    float* BUFF = sim.BUFF();
    // Cleared over all layers, not just those with interbeds, because the whole grid is saved and
    // BUFF is shared work space that may hold another term's values.
    if (save) std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
    // In a steady period both volumes stay 0, so the factor 1 gives zero rates without dividing by
    // DELT.
    const float t = transient ? 1.0f / sim.DELT : 1.0f;
    float volin = 0.0f, volout = 0.0f;

    if (transient) {
        // The volumes the interbeds released over the step, and the
        // compaction they leave behind.
        for_each_interbed_layer(sim, [&](int n, int K) {
            // volin and volout run on from layer to layer, so after the walk they hold the totals
            // of all interbeds.
            interbed_block_budget(sim, block(sim, n, K), t, save, volin, volout, InterbedArithmetic::single);
        });
    }
    // Also reached in a steady period, when BUFF is all zeros, so the budget file gets a record of
    // this term for that step too.
    if (save)
        UBUDSV(io, sim.STEPNUM, sim.PERNUM, LABEL, b.IIBSCB, BUFF, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IULIST);

    // The cumulative volumes grow by the volumes of the step, the rates are
    // the volumes per unit time.
    add_interbed_volume_term(sim, LABEL, volin, volout, t);

    // HC is lowered last because the release above needs its value from the start of the step.
    // With HC 50, previous head 52, new head 47, SE 1 and inelastic SK 10, the release is 1 * 2 +
    // 10 * 3 = 32. Had HC already been lowered to 47, the whole fall would count as elastic and
    // give 5.
    if (!transient) return;
    // The preconsolidation heads follow the lowest heads reached.
    for_each_interbed_layer(sim, [&](int n, int K) { interbed_block_lower_critical_heads(sim, block(sim, n, K)); });
}

// --- output -------------------------------------------------------------------------------------------

void GWF1IBS6OT(Simulation& sim) {
    // Returns before item 5 is read, so the IBS file must hold lines of flags for transient steps
    // alone; a line for a steady step would be taken for a later one.
    if (sim.SSFLAG[sim.PERNUM] != 0) return;
    Units& io = sim.io;
    Gwf1Ibs6& b = sim.ibs;
    const int out_unit = sim.IULIST;
    const std::int64_t nrc = plane(sim);

    // Without output control the one output is printed subsidence, at the last time step of the
    // period. With it, the line read replaces all six flags, that first default included.
    std::int32_t flags[6] = {sim.STEPNUM == sim.NTSTEP[sim.PERNUM] ? 1 : 0, 0, 0, 0, 0, 0};
    if (b.IIBSOC > 0) {
        read_integer_line(sim, flags, 10,
                          "ITEM 5 (OUTPUT FLAGS) OF TIME STEP " + std::to_string(sim.STEPNUM) + " OF STRESS PERIOD " +
                              std::to_string(sim.PERNUM),
                          "GWF1IBS6OT");
        io.write(out_unit,
                 "('0FLAGS FOR PRINTING AND STORING SUBSIDENCE, ','COMPACTION, AND CRITICAL HEAD:'/"
                 "'   ISUBPR    ICOMPR    IHCPR     ISUBSV    ICOMSV    IHCSV   '/"
                 "' ------------------------------------------------------------'/I6,5I10)",
                 std::span<const std::int32_t>(flags));
    }
    const int ISUBPR = flags[0], ICOMPR = flags[1], IHCPR = flags[2];
    const int ISUBSV = flags[3], ICOMSV = flags[4], IHCSV = flags[5];
    // All three checks come before the first array is printed or saved, so a flag without a unit
    // stops the run before part of the step's output is written.
    check_save_flag(sim, ISUBSV, b.ISUBUN, "SUBSIDENCE");
    check_save_flag(sim, ICOMSV, b.ICOMUN, "COMPACTION");
    check_save_flag(sim, IHCSV, b.IHCUN, "CRITICAL HEAD");

    // Subsidence: the compaction of every interbed layer summed, in layer 1 of BUFF.
    if (ISUBPR > 0 || ISUBSV > 0) {
        float* BUFF = sim.BUFF();
        // Subsidence is one value per column of cells, so one layer of BUFF is enough. It must be
        // cleared, as the loop below adds to it.
        std::fill(BUFF, BUFF + nrc, 0.0f);
        for_each_interbed_layer(sim, [&](int n, int) {
            const float* COMPACT = slice(sim, b.COMPACT, n);
            // Compactions of 0.2 and 0.3 in two interbed layers give a subsidence of 0.5 at that
            // row and column.
            for (std::int64_t c = 0; c < nrc; ++c) BUFF[c] += COMPACT[c];
        });
        if (ISUBPR > 0) print_layer_by_code(sim, BUFF, "      SUBSIDENCE", 1, b.ISUBFM);
        if (ISUBSV > 0)
            ULASAV(io, BUFF, "      SUBSIDENCE", sim.STEPNUM, sim.PERNUM, sim.TPER, sim.TSIM, sim.NUMCOL, sim.NUMROW, 1,
                   b.ISUBUN);
    }
    // Compaction is written for all interbed layers before any critical head, which fixes the
    // order of records when both share a unit. Each record carries the model layer K, not the
    // slice: a second slice belonging to layer 4 is labelled 4.
    for_each_interbed_layer(sim, [&](int n, int K) {
        const float* COMPACT = slice(sim, b.COMPACT, n);
        if (ICOMPR > 0) print_layer_by_code(sim, COMPACT, "      COMPACTION", K, b.ICOMFM);
        if (ICOMSV > 0)
            ULASAV(io, COMPACT, "      COMPACTION", sim.STEPNUM, sim.PERNUM, sim.TPER, sim.TSIM, sim.NUMCOL, sim.NUMROW,
                   K, b.ICOMUN);
    });
    for_each_interbed_layer(sim, [&](int n, int K) {
        // These are the heads as GWF1IBS6BD left them, so output has to follow the budget phase to
        // show the end of the step.
        const float* HC = slice(sim, b.HC, n);
        if (IHCPR > 0) print_layer_by_code(sim, HC, "   CRITICAL HEAD", K, b.IHCFM);
        if (IHCSV > 0)
            ULASAV(io, HC, "   CRITICAL HEAD", sim.STEPNUM, sim.PERNUM, sim.TPER, sim.TSIM, sim.NUMCOL, sim.NUMROW, K,
                   b.IHCUN);
    });
}

}  // namespace vld
