// Head-observation input: item 1 and the reservation of the arrays, the
// observations with their times, layers and interpolation, the two echo
// tables and the weights.
#include "observations/obs1bas6_hob.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

constexpr float INTERPOLATION_THRESHOLD = 0.001f;

// Ends the run after a record of the HOB file that did not read.
[[noreturn]] void stop_on_hob_read_error(Simulation& sim, int IN, std::string_view item, int N,
                                         const fmt::ReadResult& r) {
    // N is 0 for item 2, which belongs to no observation; the message then carries no observation
    // number.
    const std::string context = N > 0 ? fmt::sprint("(' FOR OBSERVATION',I6)", N) : std::string();
    stop_on_observation_read_error(sim, IN, "HOB", item, context, "OBS1BAS6HRP", r);
}

// The values are read into refs in the order given, so the argument list must follow the order of
// the record. A failed read ends the run here, which lets callers use the values without a test of
// their own.
template <class... A>
void read_hob_record(Simulation& sim, int IN, std::string_view item, int N, A&... refs) {
    const fmt::ReadResult r = sim.io.read_list(IN, refs...);
    if (!r.ok()) stop_on_hob_read_error(sim, IN, item, N, r);
}

// One record of item 6 (a time of a series).
struct TimeRecord {
    FixedStr<12> name;
    int IREFSP = 0;
    float time_offset = 0.0f, observed_head = 0.0f, statistic_for_heads = 0.0f, statistic_for_head_changes = 0.0f;
    int IWT = 0, plot_symbol = 0;
};

// The reader's working state across the observations.
struct HobReader {
    // Observation numbers N count from 1, so the plain arrays are indexed with N - 1. OBSWT holds
    // the raw statistic first, then the variance, and becomes a weight in the last loop of
    // OBS1BAS6HRP.
    Simulation& sim;
    HeadObservationArrays h;
    float* OBSVAL;
    float* OBSWT;
    std::int32_t* PLOTSYM;
    float* OBSFRAC;
    float* OBSTIME;
    int IN = 0, out_unit = 0;
    // Most input errors set this flag and let the reading go on, so that one run can report
    // several of them. OBS1BAS6HRP tests it after both tables are printed.
    bool failed = false;
    // This is also the 1-based number of the current block in MLAY and MLPR. OBS1BAS6HFM and
    // OBS1BAS6HDR find the blocks again by counting observations with a negative layer, so each
    // such observation, times of a series included, must take one block here, in the order of N.
    int multilayer_records = 0;  // multilayer records counted so far
    int most_layers = 0;         // largest layer count of a multilayer observation
    // The time series under way: its location record N0, its number of
    // times NT, the times read so far and ITT.
    int series_n0 = 0, series_nt = 0, series_read = 0, series_itt = 0;

    // Five values per observation: layer (negative: minus the number of layers), row, column, time
    // step, and reference observation (0 for none). Field 4 holds minus the number of times of a
    // series until start_series puts a real step there.
    std::int32_t& rec(int field, int N) { return h.HOBREC[5 * (N - 1) + (field - 1)]; }

    void weight_error(int N) {
        sim.io.write(out_unit,
                     "(/,' FOR OBS',I5,' STATISTIC RELATED TO WEIGHT < OR = 0 -- STOP EXECUTION (OBS1BAS6HRP)',/)", N);
        failed = true;
    }
    // With IWT 2 the value is a factor of the variance, so a zero value would give a zero
    // variance, by which OBS1BAS6HRP would later divide.
    void zero_value_error(int N) {
        sim.io.write(out_unit,
                     "(/,' OBSERVATION',I5,' EQUALS ZERO; THE STATISTIC CAN NOT BE A',/,"
                     "' COEFFICIENT OF VARIATION (IWT=2) -- STOP EXECUTION (OBS1BAS6HRP)',/)",
                     N);
        failed = true;
    }
    // A statistic type outside 0..2 names no variance.
    bool check_statistic_type(int N, int IWT) {
        if (IWT >= 0 && IWT <= 2) return true;
        sim.io.write(out_unit,
                     "(' FOR OBS',I5,' STATISTIC TYPE (IWT) MUST BE 0, 1 OR 2 -- STOP EXECUTION (OBS1BAS6HRP)',/)", N);
        failed = true;
        return false;
    }
    // The variance of statistic S of type IWT for the value H.
    float variance(float S, float H, int IWT) const {
        // Type 0 gives the variance itself, type 1 a standard deviation, type 2 a coefficient of
        // variation. With S 0.1, H 50 and IWT 2, sh is 5 and v is 25; an HVARMULT of 2 makes it
        // 50.
        float v = S;
        if (IWT == 1) v = S * S;
        if (IWT == 2) {
            const float sh = S * H;
            v = sh * sh;
        }
        return v * sim.obs.HVARMULT;
    }
    void echo(int N, const FixedStr<12>& name, int IREFSP, float time_offset, float value, float statistic, int IWT,
              int plot_symbol) {
        sim.io.write(out_unit, "(1X,I5,1X,A12,2X,I4,2X,G11.4,1X,G11.4,1X,G11.4,2X,A10,1X,I5)", N, name, IREFSP,
                     time_offset, value, statistic, statistic_label(IWT), plot_symbol);
    }
    void set_name(int N, const FixedStr<12>& name) {
        // The name goes into both tables. For a series, start_series calls this again, so the name
        // of the first time replaces the one from the location record.
        sim.drv.OBSNAM.at(N) = name;
        sim.drv.NAMES.at(N) = name;
    }
    void place_in_time(int N, const FixedStr<12>& name, int IREFSP, float time_offset) {
        place_observation_in_time(sim, name, IREFSP, time_offset, sim.obs.HTOFMULT, 0, rec(4, N), OBSFRAC[N - 1],
                                  OBSTIME[N - 1]);
    }
    // The last step whose heads observation N needs.
    void raise_last_step(int N) {
        // An observation inside a step needs the heads at that step's end: step 7 with fraction
        // 0.25 needs step 8. The test is >= because an observation with k equal to the current
        // last step may still need one more through its fraction.
        int& last = sim.obs.LASTOBSSTEP;
        const int k = rec(4, N);
        if (k >= last) last = k + (OBSFRAC[N - 1] > 0.0f ? 1 : 0);
    }
    // Each record owns a block of MAXM entries and records count from 1. Callers compare the
    // record with MOBS first, since a larger one would lie past the reserved space.
    std::int32_t* layers_of(int record) {
        return h.MLAY + static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(sim.obs.MAXM);
    }
    float* proportions_of(int record) {
        return h.MLPR + static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(sim.obs.MAXM);
    }

    void read_location(int N);
    void start_series(int N0);
    void read_time(int N);
};

// Reads items 3, 4 and 5 of one location, in that order in the file. A bad row, layer or statistic
// is noted and reading goes on, because the records that follow must still be consumed in step.
// Times of a series are left to start_series and read_time.
void HobReader::read_location(int N) {
    Units& io = sim.io;
    const Obs1Bas6& o = sim.obs;
    FixedStr<12> name;
    int LAYER = 0, ROW = 0, COLUMN = 0, IREFSP = 0, IWT = 0, plot_symbol = 0;
    float time_offset = 0.0f, ROFF = 0.0f, COFF = 0.0f, observed_head = 0.0f, STAT = 0.0f;
    read_hob_record(sim, IN, "ITEM 3 (LOCATION RECORD)", N, name, LAYER, ROW, COLUMN, IREFSP, time_offset, ROFF, COFF,
                    observed_head, STAT, IWT, plot_symbol);
    set_name(N, name);
    rec(1, N) = LAYER;
    rec(2, N) = ROW;
    rec(3, N) = COLUMN;
    h.HOBROFF[N - 1] = ROFF;
    h.HOBCOFF[N - 1] = COFF;
    OBSVAL[N - 1] = observed_head;
    OBSWT[N - 1] = STAT;
    PLOTSYM[N - 1] = plot_symbol;
    echo(N, name, IREFSP, time_offset, observed_head, STAT, IWT, plot_symbol);

    // A negative IREFSP is minus the number of times at this location: -3 announces three. It
    // stays in field 4 as the mark by which OBS1BAS6HRP recognises the series on its next pass.
    if (IREFSP < 0)
        rec(4, N) = IREFSP;
    else
        place_in_time(N, name, IREFSP, time_offset);

    if (check_statistic_type(N, IWT)) {
        if (IWT == 2 && observed_head == 0.0f) zero_value_error(N);
        OBSWT[N - 1] = variance(STAT, observed_head, IWT);
        // A location record that announces a series is exempt from this test, since start_series
        // replaces its value and statistic with those of the first time.
        if (OBSWT[N - 1] <= 0.0f && IREFSP >= 0) weight_error(N);
    }

    // SOBS1BAS6HIA indexes DELC and DELR with the row and column, so it is called further down on
    // condition of this test.
    const bool cell_ok = ROW >= 1 && ROW <= sim.NUMROW && COLUMN >= 1 && COLUMN <= sim.NUMCOL;
    if (!cell_ok) {
        io.write(out_unit, "(' FOR OBS',I5,' ROW OR COLUMN NUMBER INVALID -- STOP EXECUTION (OBS1BAS6HRP)',/)", N);
        failed = true;
    }

    // Item 4: the layers and proportions of a multilayer observation, read
    // whole so that the file stays in step; stored within the reserved space.
    std::vector<std::int32_t> pair_layers;
    std::vector<float> pair_proportions;
    if (LAYER < 0) {
        const int pairs = -LAYER;
        const int record = ++multilayer_records;
        // Both arrays get their full size before the items refer to their elements; growing them
        // afterwards would leave the items pointing at freed memory.
        pair_layers.assign(static_cast<std::size_t>(pairs), 0);
        pair_proportions.assign(static_cast<std::size_t>(pairs), 0.0f);
        std::vector<fmt::InItem> items;
        items.reserve(2 * static_cast<std::size_t>(pairs));
        for (std::size_t k = 0; k < static_cast<std::size_t>(pairs); ++k) {
            items.emplace_back(pair_layers[k]);
            items.emplace_back(pair_proportions[k]);
        }
        const fmt::ReadResult r = io.read_list_items(IN, items);
        if (!r.ok()) stop_on_hob_read_error(sim, IN, "ITEM 4 (LAYERS AND PROPORTIONS)", N, r);
        // A record past MOBS, or layers past MAXM, are read but not stored; OBS1BAS6HRP reports
        // them from multilayer_records and most_layers once the file is read. Slots left over keep
        // the 0 set beforehand, which ends the list: layers 1 and 2 with MAXM 3 are stored as 1,
        // 2, 0.
        if (record <= o.MOBS) {
            const int kept = std::min(pairs, o.MAXM);
            std::copy_n(pair_layers.begin(), kept, layers_of(record));
            std::copy_n(pair_proportions.begin(), kept, proportions_of(record));
        }
        std::vector<fmt::OutItem> out;
        out.reserve(2 * static_cast<std::size_t>(pairs));
        for (std::size_t k = 0; k < static_cast<std::size_t>(pairs); ++k) {
            out.emplace_back(pair_layers[k]);
            out.emplace_back(pair_proportions[k]);
        }
        io.write(out_unit, fmt::compile("(5X,'MULTIPLE LAYERS AND PROPORTIONS :',5(I5,',',F5.2,3X))"),
                 std::span<const fmt::OutItem>(out));
        most_layers = std::max(most_layers, pairs);
    }

    if (IREFSP < 0) {
        int ITT = 0;
        read_hob_record(sim, IN, "ITEM 5 (ITT)", N, ITT);
        io.write(out_unit, "(2X,'TRANSIENT DATA AT THIS LOCATION, ITT =',I4)", ITT);
        // ITT 1 keeps the later times of the series as heads, ITT 2 turns them into changes from
        // the first time. Another value stops the run at once instead of setting the failed flag.
        if (ITT != 1 && ITT != 2) {
            io.write(out_unit, "(' FOR OBS',I5,' ITT MUST = 1 OR 2 -- STOP EXECUTION (OBS1BAS6HRP)',/)", N);
            USTOP(" ");
        }
        series_itt = ITT;
    }

    bool layer_ok = true;
    if (LAYER >= 0) {
        // LAYER 0 is neither a layer nor a count of layers and is refused here.
        layer_ok = LAYER >= 1 && LAYER <= sim.NUMLAY;
    } else {
        float sum = 0.0f;
        for (std::size_t k = 0; k < pair_layers.size(); ++k) {
            const int L = pair_layers[k];
            // A layer of 0 marks an unused pair, so its proportion is left out of the sum.
            if (L == 0) continue;
            if (L < 1 || L > sim.NUMLAY) layer_ok = false;
            sum += pair_proportions[k];
        }
        // The tolerance leaves room for rounded input: three times 0.33 sums to 0.99 and passes,
        // while 0.5 and 0.45 sum to 0.95 and fail.
        if (layer_ok && std::fabs(1.0f - sum) > 0.02f) {
            io.write(out_unit,
                     "(/,' FOR OBS',I5,' MULTILAYER PROPORTIONS DO NOT SUM TO 1.0 -- STOP EXECUTION (OBS1BAS6HRP)',/)",
                     N);
            failed = true;
        }
    }
    if (!layer_ok) {
        io.write(out_unit, "(' FOR OBS ',I5,' LAYER INVALID -- STOP EXECUTION (OBS1BAS6HRP)',/)", N);
        failed = true;
    }

    // The stored offsets are passed by reference: one that points out of the grid becomes 0 in
    // HOBROFF or HOBCOFF, and the second echo table then shows that 0.
    if (cell_ok)
        SOBS1BAS6HIA(ROW, COLUMN, h.HOBROFF[N - 1], h.HOBCOFF[N - 1], sim.NUMCOL, sim.NUMROW, sim.DELR(), sim.DELC(),
                     h.HOBCOEF + 4 * (N - 1), h.HOBRDIR[N - 1], h.HOBCDIR[N - 1]);
}

// The first time of the series whose location record is N0, read into N0.
// It is always a head, with the statistic for heads.
void HobReader::start_series(int N0) {
    series_n0 = N0;
    // The count must be taken before place_in_time overwrites field 4 with the step of the first
    // time. Layer, row, column, weights and the multilayer block stay as read_location left them,
    // so no new block is counted here.
    series_nt = -rec(4, N0);
    series_read = 1;
    TimeRecord t;
    read_hob_record(sim, IN, "ITEM 6 (TIME RECORD)", N0, t.name, t.IREFSP, t.time_offset, t.observed_head,
                    t.statistic_for_heads, t.statistic_for_head_changes, t.IWT, t.plot_symbol);
    set_name(N0, t.name);
    OBSVAL[N0 - 1] = t.observed_head;
    OBSWT[N0 - 1] = t.statistic_for_heads;
    PLOTSYM[N0 - 1] = t.plot_symbol;
    echo(N0, t.name, t.IREFSP, t.time_offset, t.observed_head, t.statistic_for_heads, t.IWT, t.plot_symbol);
    place_in_time(N0, t.name, t.IREFSP, t.time_offset);
    if (t.statistic_for_heads <= 0.0f) weight_error(N0);
    if (check_statistic_type(N0, t.IWT)) {
        if (t.IWT == 2 && t.observed_head == 0.0f) zero_value_error(N0);
        OBSWT[N0 - 1] = variance(t.statistic_for_heads, t.observed_head, t.IWT);
    }
    // The location record was passed over when the last step was raised.
    raise_last_step(N0);
}

// A further time of the series under way, read into N.
void HobReader::read_time(int N) {
    const int N0 = series_n0;
    ++series_read;
    // Fields 4 and 5 are not copied: the step is this time's own, and field 5 is set further down
    // for head changes alone.
    for (int f = 1; f <= 3; ++f) rec(f, N) = rec(f, N0);
    h.HOBROFF[N - 1] = h.HOBROFF[N0 - 1];
    h.HOBCOFF[N - 1] = h.HOBCOFF[N0 - 1];
    h.HOBRDIR[N - 1] = h.HOBRDIR[N0 - 1];
    h.HOBCDIR[N - 1] = h.HOBCDIR[N0 - 1];
    std::copy_n(h.HOBCOEF + 4 * (N0 - 1), 4, h.HOBCOEF + 4 * (N - 1));
    // Every time of a multilayer series gets a block of its own, copied from the one before, to
    // match the count made in the later walks. A location in block 2 with three times fills blocks
    // 2, 3 and 4, so MOBS has to count all three.
    if (rec(1, N0) < 0) {
        const int record = ++multilayer_records;
        if (record <= sim.obs.MOBS && record > 1) {
            std::copy_n(layers_of(record - 1), sim.obs.MAXM, layers_of(record));
            std::copy_n(proportions_of(record - 1), sim.obs.MAXM, proportions_of(record));
        }
    }
    TimeRecord t;
    read_hob_record(sim, IN, "ITEM 6 (TIME RECORD)", N, t.name, t.IREFSP, t.time_offset, t.observed_head,
                    t.statistic_for_heads, t.statistic_for_head_changes, t.IWT, t.plot_symbol);
    set_name(N, t.name);
    float statistic = t.statistic_for_heads;
    OBSVAL[N - 1] = t.observed_head;
    // With ITT 2 the observed value becomes the change from the first time: 48.5 after 50 is
    // stored as -1.5. Field 5 makes OBS1BAS6HFM and OBS1BAS6HDR subtract the simulated value and
    // sensitivity of N0 in the same way. N0 comes before N, so it is valued first.
    if (series_itt == 2) {
        statistic = t.statistic_for_head_changes;
        OBSVAL[N - 1] = t.observed_head - OBSVAL[N0 - 1];
        rec(5, N) = N0;
    }
    OBSWT[N - 1] = statistic;
    PLOTSYM[N - 1] = t.plot_symbol;
    echo(N, t.name, t.IREFSP, t.time_offset, OBSVAL[N - 1], statistic, t.IWT, t.plot_symbol);
    place_in_time(N, t.name, t.IREFSP, t.time_offset);
    if (statistic <= 0.0f) weight_error(N);
    if (check_statistic_type(N, t.IWT)) {
        // For a head change this tests the change, not the head, so two equal heads with IWT 2 are
        // refused. The variance below is scaled by the change as well.
        if (t.IWT == 2 && OBSVAL[N - 1] == 0.0f) zero_value_error(N);
        OBSWT[N - 1] = variance(statistic, OBSVAL[N - 1], t.IWT);
    }
    if (series_read >= series_nt) sim.io.write(out_unit, "(A)", " ");
}

}  // namespace

HeadObservationArrays head_observation_arrays(Simulation& sim) {
    const Obs1Bas6::Locations& l = sim.obs.loc;
    // The order here must match the members of HeadObservationArrays. Several neighbours have the
    // same pointer type, such as HOBCOFF and HOBROFF, so a swap would compile without complaint.
    return {sim.IX.ptr(l.HOBREC), sim.IX.ptr(l.HOBRDIR), sim.IX.ptr(l.HOBCDIR), sim.IX.ptr(l.MLAY),
            sim.X.ptr(l.HOBCOFF), sim.X.ptr(l.HOBROFF),  sim.X.ptr(l.HOBCOEF),  sim.X.ptr(l.MLPR)};
}

// --- interpolation ---------------------------------------------------------------------

void SOBS1BAS6HBF(int I, int J, int I1, int J1, float ROFF, float COFF, bool row_present, bool column_present,
                  bool diagonal_present, const float* DELR, const float* DELC, float* COEF, int& RDIR, int& CDIR) {
    // COEF holds the weights of the own cell, the column neighbour, the row neighbour and the
    // diagonal cell, in that order, and they sum to 1 in each case below. A direction set to 0
    // folds a neighbour onto the own row or column, so the four-cell sum in HeadStencil needs no
    // special cases.
    const float t = INTERPOLATION_THRESHOLD;
    const bool across_rows = std::fabs(ROFF) >= t;
    const bool across_columns = std::fabs(COFF) >= t;
    // An offset that counts has its neighbour row or column in the grid (the
    // set-up drops the offset otherwise), present or not.
    float DR = 0.0f, RD = 0.0f, DC = 0.0f, CD = 0.0f, A = 0.0f;
    // DR is the distance between the two row centres and RD that from the own centre to the point.
    // Rows 100 and 200 wide with an offset of 0.25 give DR 150 and RD 25.
    if (across_rows) {
        DR = (DELC[I - 1] + DELC[I1 - 1]) / 2.0f;
        RD = std::fabs(ROFF) * DELC[I - 1];
    }
    if (across_columns) {
        DC = (DELR[J - 1] + DELR[J1 - 1]) / 2.0f;
        CD = std::fabs(COFF) * DELR[J - 1];
    }
    // Cases 4 and 5 alone use A, and they are reached just when both offsets count. With DR and DC
    // 100 and RD and CD 25, the bilinear weights come to 0.5625, 0.1875, 0.1875 and 0.0625.
    if (across_rows && across_columns) A = 1.0f / (DR * DC);

    auto set = [&](float c1, float c2, float c3, float c4) {
        COEF[0] = c1;
        COEF[1] = c2;
        COEF[2] = c3;
        COEF[3] = c4;
    };
    // 1: no interpolation.
    if ((!row_present && !column_present) || (!across_columns && !row_present) || (!across_rows && !column_present) ||
        (!across_rows && !across_columns)) {
        // With both directions 0 all four cells are the own cell, so four quarters give its plain
        // head.
        RDIR = 0;
        CDIR = 0;
        set(0.25f, 0.25f, 0.25f, 0.25f);
        return;
    }
    // 2: along the row only.
    if (!across_rows || (!row_present && !diagonal_present)) {
        // Cells 1 and 3 now coincide, as do 2 and 4, so each weight is halved. DC 150 and CD 30
        // give 0.4 and 0.1: in total 0.8 for the own cell and 0.2 for the column neighbour. Case 1
        // has taken out the inputs that would leave DC at 0.
        RDIR = 0;
        const float c1 = (1.0f - CD / DC) * 0.5f;
        const float c2 = (CD * 0.5f) / DC;
        set(c1, c2, c1, c2);
        return;
    }
    // 3: along the column only.
    if (!across_columns || (!column_present && !diagonal_present)) {
        // The mirror of case 2: cells 1 and 2 coincide, as do 3 and 4. DR 100 and RD 25 give 0.375
        // and 0.125, in total 0.75 and 0.25.
        CDIR = 0;
        const float c1 = (1.0f - RD / DR) * 0.5f;
        const float c3 = (RD * 0.5f) / DR;
        set(c1, c1, c3, c3);
        return;
    }
    // 4: bilinear.
    if (row_present && column_present && diagonal_present) {
        set((DR - RD) * ((DC - CD) * A), (DR - RD) * (A * CD), (DC - CD) * A * RD, A * CD * RD);
        // Past this point exactly one of the three neighbours is absent, and its weight is 0. A
        // plane can give a negative weight: with the column neighbour absent, RD/DR 0.1 and CD/DC
        // 0.3, the weights are 0.9, 0, -0.2 and 0.3.
        return;
    }
    // 5: the plane through the three cells present.
    if (!column_present) {
        set((DC * DR - DC * RD) * A, 0.0f, (DC * RD - DR * CD) * A, DR * CD * A);
    } else if (!row_present) {
        set((DC * DR - DR * CD) * A, (DR * CD - DC * RD) * A, 0.0f, DC * RD * A);
    } else {
        set(((DC * DR - DR * CD) - DC * RD) * A, DR * CD * A, DC * RD * A, 0.0f);
    }
}

namespace {

// The set-up and the re-picking: directions from the signs of the offsets,
// an offset dropped where its neighbour lies outside the grid; with IBOUND
// (the tested layer's plane) a neighbour also needs IBOUND not 0.
void pick_neighbours(int I, int J, float& ROFF, float& COFF, int NUMCOL, int NUMROW, const float* DELR,
                     const float* DELC, const std::int32_t* plane, float* COEF, int& RDIR, int& CDIR) {
    // A zero offset gets direction 1, even at the edge of the grid. SOBS1BAS6HBF sets such a
    // direction back to 0, as an offset of 0 does not count.
    RDIR = ROFF < 0.0f ? -1 : 1;
    CDIR = COFF < 0.0f ? -1 : 1;
    const int I1 = I + RDIR;
    const int J1 = J + CDIR;
    const bool row_in_grid = I1 >= 1 && I1 <= NUMROW;
    const bool column_in_grid = J1 >= 1 && J1 <= NUMCOL;
    // This must come before SOBS1BAS6HBF, which reads the neighbour's width for an offset that
    // counts. In row 1 an offset of -0.3 points to row 0, so it becomes 0, in the caller's array
    // too.
    if (!row_in_grid) ROFF = 0.0f;
    if (!column_in_grid) COFF = 0.0f;
    auto active = [&](int row, int column) {
        return plane == nullptr ||
               plane[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(NUMCOL) + (column - 1)] != 0;
    };
    const bool row_present = row_in_grid && active(I1, J);
    const bool column_present = column_in_grid && active(I, J1);
    // The grid tests stand first so that active does not index the plane outside its bounds.
    const bool diagonal_present = row_in_grid && column_in_grid && active(I1, J1);
    SOBS1BAS6HBF(I, J, I1, J1, ROFF, COFF, row_present, column_present, diagonal_present, DELR, DELC, COEF, RDIR, CDIR);
}

}  // namespace

// Without an IBOUND plane every cell in the grid counts as active. Dry and inactive cells are left
// to the check in OBS1BAS6HFM, made when the observation is due.
void SOBS1BAS6HIA(int I, int J, float& ROFF, float& COFF, int NUMCOL, int NUMROW, const float* DELR, const float* DELC,
                  float* COEF, int& RDIR, int& CDIR) {
    pick_neighbours(I, J, ROFF, COFF, NUMCOL, NUMROW, DELR, DELC, nullptr, COEF, RDIR, CDIR);
}

// Picks the cells afresh from the stored offsets, with IBOUND of the one layer given. Weights and
// directions are overwritten in place, so a HeadStencil built earlier holds old steps and must be
// built again, as OBS1BAS6HFM does.
void SOBS1BAS6HIB(int I, int J, int LAYER, float& ROFF, float& COFF, int NUMCOL, int NUMROW, const float* DELR,
                  const float* DELC, const std::int32_t* IBOUND, float* COEF, int& RDIR, int& CDIR) {
    const std::int32_t* plane = IBOUND + static_cast<std::size_t>(LAYER - 1) * static_cast<std::size_t>(NUMROW) *
                                             static_cast<std::size_t>(NUMCOL);
    pick_neighbours(I, J, ROFF, COFF, NUMCOL, NUMROW, DELR, DELC, plane, COEF, RDIR, CDIR);
}

// --- allocate: item 1 ---------------------------------------------------------------------

void OBS1BAS6HAL(Simulation& sim) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    const int IN = sim.TYPEUNIT[slot::HOB];
    const int out_unit = sim.IUGLOB;
    io.write(out_unit, "(/,' HEAD OBSERVATIONS -- INPUT READ FROM UNIT ',I3)", IN);
    if (sim.OBSFLG < 1) {
        io.write(out_unit,
                 "(/,' WARNING: OBSERVATION (OBS) FILE IS NOT LISTED BUT THE HEAD OBSERVATION',/,"
                 "' FILE (HOB) IS LISTED -- TURNING OFF HEAD OBSERVATIONS (OBS1BAS6HAL)')");
        // Unit 0 switches the head observations off, and the return comes before any count or
        // array is set.
        sim.TYPEUNIT[slot::HOB] = 0;
        return;
    }

    FixedStr<200> LINE;
    URDCOM(io, IN, out_unit, LINE);
    int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0;
    float R = 0.0f;
    // COLNEXT moves along the line from call to call, so the three calls must keep the order NH,
    // MOBS, MAXM. Code 2 asks for an integer; R merely fills the place of a real result.
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, o.NH, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, o.MOBS, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, o.MAXM, R, out_unit, IN);
    io.write(out_unit,
             "(/,' NUMBER OF HEADS....................................:',I5,/,"
             "'   NUMBER OF MULTILAYER HEADS.......................:',I5,/,"
             "'   MAXIMUM NUMBER OF LAYERS FOR MULTILAYER HEADS....:',I5)",
             o.NH, o.MOBS, o.MAXM == 1 ? 0 : o.MAXM);
    if (o.NH < 0 || o.MOBS < 0 || o.MAXM < 0) {
        io.write(out_unit,
                 "(/,' NH, MOBS AND MAXM (ITEM 1 OF THE HOB FILE ON UNIT ',I4,', FILE \"',A,'\") MUST NOT BE NEGATIVE"
                 " -- STOP EXECUTION (OBS1BAS6HAL)')",
                 IN, io.name_of(IN));
        USTOP(" ");
    }
    // A stored MAXM of 1 means that no multilayer observations were announced, and check_cells
    // reads it that way. An entered 1 would be mistaken for that.
    if (o.MAXM == 1) {
        io.write(out_unit, "(/,' MAXM CAN NOT EQUAL 1 -- STOP EXECUTION')");
        USTOP(" ");
    }
    // MOBS and MAXM size a table of MOBS x MAXM layers and proportions: no
    // observation spans more layers than the grid has, and no more of the NH
    // head observations can be multilayer than there are, so larger counts
    // only reserve memory that nothing can use.
    const auto refuse_count = [&](const char* item, const char* meaning, int value, const std::string& limit) {
        io.write(out_unit,
                 "(/,1X,A,' (',A,', ITEM 1 OF THE HOB FILE ON UNIT ',I4,', FILE \"',A,'\") IS ',I0,', MORE THAN ',A,"
                 "' -- STOP EXECUTION (OBS1BAS6HAL)')",
                 item, meaning, IN, io.name_of(IN), value, limit);
        USTOP(" ");
    };
    if (o.MAXM > sim.NUMLAY)
        refuse_count("MAXM", "THE MOST LAYERS OF A MULTILAYER OBSERVATION", o.MAXM,
                     "THE " + std::to_string(sim.NUMLAY) + " LAYERS OF THE GRID");
    if (o.MOBS > o.NH)
        refuse_count("MOBS", "THE NUMBER OF MULTILAYER OBSERVATIONS", o.MOBS,
                     "THE NUMBER OF HEAD OBSERVATIONS NH = " + std::to_string(o.NH));
    // This follows the test for an entered 1 on purpose: moved above it, an entered 0 would stop
    // the run.
    if (o.MAXM == 0) o.MAXM = 1;

    const std::int64_t NH = o.NH;
    // The product is formed in 64 bits because two int counts can overflow an int.
    const std::int64_t multilayer = static_cast<std::int64_t>(o.MOBS) * o.MAXM;
    Obs1Bas6::Locations& l = o.loc;
    l.HOBREC = sim.IX.reserve(5 * NH);
    l.HOBRDIR = sim.IX.reserve(NH);
    l.HOBCDIR = sim.IX.reserve(NH);
    l.MLAY = sim.IX.reserve(multilayer);
    l.HOBCOFF = sim.X.reserve(NH);
    l.HOBROFF = sim.X.reserve(NH);
    l.HOBCOEF = sim.X.reserve(4 * NH);
    l.MLPR = sim.X.reserve(multilayer);
    l.SSWRHD = sim.X.reserve(sim.PESMAXIT + 1);
    // check_cells sets an entry to 1 when it re-interpolates that observation; a head change that
    // refers to it is then omitted, as the two values would no longer rest on the same cells.
    o.HOBMOVED.assign(static_cast<std::size_t>(o.NH), 0);

    o.ND += o.NH;
    o.NHTOT += o.NH;
    // The first head observation takes the next free number before that number moves on: with
    // NEXTOBS 1 and NH 20 the heads get 1 to 20, and the next kind starts at 21.
    o.IFIRSTHD = o.NEXTOBS;
    o.NEXTOBS += o.NH;
    share_observation_counts(sim);
}

// --- read and prepare -----------------------------------------------------------------------------

void OBS1BAS6HRP(Simulation& sim) {
    // Needs the locations and counts set by OBS1BAS6HAL. It reads the whole file, prints the
    // second table, reports the collected errors and turns variances into weights last.
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    HobReader r{sim,
                head_observation_arrays(sim),
                sim.X.ptr(o.loc.OBSVAL),
                sim.X.ptr(o.loc.OBSWT),
                sim.IX.ptr(o.loc.PLOTSYM),
                sim.X.ptr(o.loc.OBSFRAC),
                sim.X.ptr(o.loc.OBSTIME)};
    r.IN = sim.TYPEUNIT[slot::HOB];
    r.out_unit = sim.IUGLOB;
    const int out_unit = r.out_unit;

    read_hob_record(sim, r.IN, "ITEM 2 (HTOFMULT, HVARMULT)", 0, o.HTOFMULT, o.HVARMULT);
    io.write(out_unit, "(/,' HEAD OBSERVATION VARIANCES ARE MULTIPLIED BY: ',G15.4)", o.HVARMULT);
    // Written as a negated comparison so that a value that is not a number is refused too.
    if (!(o.HVARMULT > 0.0f)) {
        io.write(out_unit,
                 "(/,' THE VARIANCE MULTIPLIER OF ITEM 2 OF THE HOB FILE MUST BE GREATER THAN 0 -- STOP EXECUTION"
                 " (OBS1BAS6HRP)')");
        USTOP(" ");
    }
    io.write(out_unit,
             "(/,' OBSERVED HEAD DATA -- TIME OFFSETS ARE MULTIPLIED BY: ',G12.5,//,"
             "20X,'REFER.',/,7X,'OBSERVATION',2X,'STRESS',4X,'TIME',30X,'STATISTIC',3X,'PLOT',/,"
             "2X,'OBS#    NAME',6X,'PERIOD',3X,'OFFSET    OBSERVATION  STATISTIC',5X,'TYPE',6X,'SYM.')",
             o.HTOFMULT);

    const std::size_t multilayer = static_cast<std::size_t>(o.MOBS) * static_cast<std::size_t>(o.MAXM);
    // The zeros matter: a layer of 0 ends a multilayer list, and field 5 is written later for head
    // changes alone, so the others rely on the 0 set here.
    std::fill_n(r.h.MLAY, multilayer, 0);
    std::fill_n(r.h.MLPR, multilayer, 0.0f);
    for (int N = 1; N <= o.NH; ++N) r.rec(5, N) = 0;

    for (int N = 1; N <= o.NH; ++N) {
        // A location at N 4 with three times is read in pass 4. Pass 5 reads the first time into 4
        // and the second into 5, pass 6 reads the third, and pass 7 reads a new location. With a
        // single time, pass 5 reads that time and then the next location.
        if (N > 1 && r.rec(4, N - 1) < 0) {
            // The previous record announced a series: its first time goes
            // into that record's observation.
            r.start_series(N - 1);
            if (r.series_read >= r.series_nt) {
                io.write(out_unit, "(A)", " ");
                r.read_location(N);
            } else {
                r.read_time(N);
            }
        } else if (r.series_read < r.series_nt) {
            r.read_time(N);
        } else {
            r.read_location(N);
        }
        r.raise_last_step(N);
    }
    // A series announced by the last observation starts there; one that
    // needs more times than NH leaves room for is an input error.
    if (o.NH > 0 && r.rec(4, o.NH) < 0) {
        // The loop starts a series one pass after its location record, and the last observation
        // has no such pass.
        r.start_series(o.NH);
        if (r.series_read >= r.series_nt) io.write(out_unit, "(A)", " ");
    }
    // A series of three times announced at observation NH has read one time by now, and no
    // observation is left for the other two.
    if (r.series_read < r.series_nt) {
        io.write(out_unit,
                 "(/,' FOR OBS',I5,' THE TIME SERIES HAS',I5,' TIMES BUT ONLY',I5,' OF THE NH OBSERVATIONS ARE LEFT"
                 " FOR THEM;',/,' NH MUST COUNT EVERY TIME RECORD -- STOP EXECUTION (OBS1BAS6HRP)',/)",
                 r.series_n0, r.series_nt, r.series_read);
        r.failed = true;
    }

    io.write(out_unit,
             "(/,53X,'HEAD CHANGE',/,54X,'REFERENCE',/,8X,'OBSERVATION',19X,'ROW',5X,'COL    OBSERVATION',/,"
             "2X,'OBS#',5X,'NAME',7X,'LAY  ROW  COL  OFFSET  OFFSET',3X,'(IF > 0)')");
    for (int N = 1; N <= o.NH; ++N) {
        io.write(out_unit, "(1X,I5,2X,A12,2X,I3,1X,I4,1X,I4,2X,F6.3,2X,F6.3,3X,I6)", N, sim.drv.OBSNAM.at(N),
                 r.rec(1, N), r.rec(2, N), r.rec(3, N), r.h.HOBROFF[N - 1], r.h.HOBCOFF[N - 1], r.rec(5, N));
    }

    if (r.multilayer_records > o.MOBS) {
        io.write(out_unit, "(/,' NUMBER OF MULTILAYER OBSERVATIONS EXCEEDS MOBS -- STOP EXECUTION (OBS1BAS6HRP)',/)");
        r.failed = true;
    }
    if (r.most_layers > o.MAXM) {
        io.write(out_unit,
                 "(/,' ERROR: VALUE ENTERED FOR MAXM IN HOB FILE IS SMALLER THAN THE MAXIMUM NUMBER',/,"
                 "' OF LAYERS IN A MULTILAYER HEAD OBSERVATION, WHICH IS ',I3,' -- INCREASE MAXM.')",
                 r.most_layers);
        r.failed = true;
    }
    if (r.failed) {
        // IFAIL has to be set before USTOP, which ends the run.
        sim.IFAIL = 1;
        io.write(out_unit, "(/,' ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)',/,' STOP EXECUTION -- (OBS1BAS6HRP)')");
        USTOP(" ");
    }
    // The stop above comes first because a statistic of 0 would make this a division by zero. With
    // CEV 1 a variance of 25 gives a weight of 0.04. OBS1BAS6HFM later makes the weight negative
    // to mark an omitted observation.
    for (int N = 1; N <= o.NH; ++N) r.OBSWT[N - 1] = o.CEV / r.OBSWT[N - 1];
}

}  // namespace vld
