// The reader shared by the six flow-observation types (item 1 in the
// allocate phase, the groups, observations, cells and variances or
// covariance matrix in the read phase) and the parts of the walk after a
// time step that do not depend on the boundary's list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "global/utl6_matrix.hpp"
#include "observations/obs1flow_engine.hpp"
#include "platform/format.hpp"
#include "platform/stop.hpp"

namespace vld {

// The result is a view rather than a copy: LIST points into RX, while NACT, RECLEN and LISTMAX are
// taken as they stand at the call. A list built before the active count changes keeps the old
// count.
BoundaryList boundary_list(Simulation& sim, const ListPackage& p) {
    return {sim.RX.ptr(p.LIST), p.NACT, p.RECLEN, p.LISTMAX};
}

// The three field arguments are edit descriptors spliced into the format, so each caller picks its
// own column widths. A write with this heading must pass the group number, the boundary type as
// text, the number of cells and the number of flow observations, in that order.
std::string boundary_group_heading(std::string_view flow_words, std::string_view group_field,
                                   std::string_view cells_field, std::string_view flows_field) {
    return "(/,'   GROUP NUMBER: '," + std::string(group_field) +
           ",'   BOUNDARY TYPE: ',A,"
           "'   NUMBER OF CELLS IN GROUP: '," +
           std::string(cells_field) + ",/,'   NUMBER OF FLOW OBSERVATIONS: '," + std::string(flows_field) +
           ",/,/,40X,'OBSERVED',/,20X,'REFER.'," + std::string(flow_words) +
           ",/,7X,'OBSERVATION',2X,'STRESS',4X,'TIME',5X,'GAIN (-) OR',14X,'STATISTIC   PLOT',/,"
           "2X,'OBS#    NAME',6X,'PERIOD   OFFSET',5X,'LOSS (+)',4X,'STATISTIC     TYPE      SYM.')";
}

// --- item 1 ---------------------------------------------------------------------------

void flow_observation_allocate(Simulation& sim, const FlowInputTraits& t) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    const int IN = sim.TYPEUNIT[t.obs_slot];
    const int out_unit = sim.IUGLOB;
    io.write(out_unit, t.banner, IN);
    if (sim.OBSFLG < 1) {
        io.write(out_unit, "(/,1X,'WARNING: OBSERVATION (OBS) FILE IS NOT LISTED BUT',' THE " + std::string(t.label) +
                               " OBSERVATION',/,' FILE (" + std::string(t.file_type) +
                               ") IS',' LISTED -- TURNING OFF " + std::string(t.label) + " OBSERVATIONS (" +
                               std::string(t.AL) + ")')");
        // Unit 0 marks the type as off. Leaving before any count is added keeps NQ, NQC, NQT and
        // NEXTOBS as they were, so the types that follow are laid out as if this file were not
        // listed.
        sim.TYPEUNIT[t.obs_slot] = 0;
        return;
    }

    FixedStr<200> LINE;
    URDCOM(io, IN, out_unit, LINE);
    int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0, groups = 0, cells = 0, flows = 0;
    float R = 0.0f;
    // The three calls share COLNEXT, which moves past each word taken, so their order is the order
    // of the fields on the line: groups, cells, flow observations. Code 2 asks for an integer; R
    // is only a placeholder for the real result.
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, groups, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, cells, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, flows, R, out_unit, IN);
    io.write(out_unit, t.count_lines, groups, cells, flows);
    if (groups < 0 || cells < 0 || flows < 0) {
        io.write(out_unit,
                 "(/,1X,'ERROR: THE NUMBERS OF GROUPS, CELLS AND FLOW OBSERVATIONS (ITEM 1 OF THE ',A,' FILE ON UNIT',"
                 "I4,', FILE \"',A,'\") MUST NOT BE NEGATIVE',/,1X,'-- STOP EXECUTION (',A,')')",
                 t.file_type, IN, io.name_of(IN), t.AL);
        USTOP(" ");
    }
    // Every count of the observation list must stay within what a location
    // of the work arrays addresses.
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max() / 8;
    // The sums are formed in 64 bits so that they cannot wrap before the test, and the test comes
    // before the totals are changed. The limit is 2147483647 / 8 = 268435455: with NQ at 10,
    // 268435445 groups pass and one more stops the run.
    if (static_cast<std::int64_t>(o.NQ) + groups > limit || static_cast<std::int64_t>(o.NQC) + cells > limit ||
        static_cast<std::int64_t>(o.NEXTOBS) + flows > limit) {
        io.write(out_unit,
                 "(/,1X,'ERROR: THE COUNTS OF ITEM 1 OF THE ',A,' FILE ON UNIT',I4,' (FILE \"',A,'\") ARE TOO LARGE',"
                 "/,1X,'-- STOP EXECUTION (',A,')')",
                 t.file_type, IN, io.name_of(IN), t.AL);
        USTOP(" ");
    }
    // The traits hold pointers to members, so this one routine fills the count fields of whichever
    // type it was called for.
    o.*t.groups = groups;
    o.*t.cells_declared = cells;
    o.*t.flows = flows;
    o.NQ += groups;
    o.NQC += cells;
    o.NQT += flows;
    o.loc.*t.history = sim.X.reserve(sim.PESMAXIT + 1);
    // The start must be taken before NEXTOBS moves on. With NEXTOBS at 11 and 4 flow observations,
    // this type starts at 11 and the next one at 15.
    o.*t.first = o.NEXTOBS;
    o.NEXTOBS += flows;
    share_observation_counts(sim);
}

// --- covariance blocks ----------------------------------------------------------------------

int read_covariance_block(Simulation& sim, int IN, std::string_view file_type, std::string_view routine, int F, int L,
                          float multiplier, bool& failed) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    const int out_unit = sim.IUGLOB;
    FixedStr<20> QCOVFMT;
    int QCOVPRN = 0;
    const fmt::ReadResult r6 = io.read_list(IN, QCOVFMT, QCOVPRN);
    if (!r6.ok()) stop_on_observation_read_error(sim, IN, file_type, "ITEM 6", std::string(), routine, r6);
    // The fixed-length field is padded with blanks; trimming keeps them out of both the format and
    // the error message.
    const std::string format(trim_blanks(QCOVFMT.view()));
    // The format is compiled once, before any row is read, so a bad one is reported as an error of
    // item 6 and not of the first matrix row. The pointer carries the result out of the try block.
    const fmt::CompiledFormat* compiled = nullptr;
    try {
        compiled = &fmt::compile(format);
    } catch (const fmt::FormatError& e) {
        io.write(out_unit,
                 "(/,1X,'ERROR: THE FORMAT \"',A,'\" OF ITEM 6 OF THE ',A,' FILE ON UNIT',I4,' (FILE \"',A,'\") IS NOT"
                 " A FORMAT: ',A,/,1X,'-- STOP EXECUTION (',A,')')",
                 format, file_type, IN, io.name_of(IN), e.what(), routine);
        USTOP(" ");
    }
    // Elements lie column by column with leading dimension NDMHDIM: with a dimension of 100,
    // element (2,3) is 2 * 100 + 1 = 201 places after the first. The product is taken in 64 bits
    // because it can outgrow an int.
    auto FLOWWT = [&](int I, int J) -> float& {
        return sim.X.at(o.loc.FLOWWT + static_cast<std::int64_t>(J - 1) * o.NDMHDIM + (I - 1));
    };
    const int n = L - F + 1;
    std::vector<float> row(static_cast<std::size_t>(n));
    for (int I = F; I <= L; ++I) {
        // The row number in the message counts within this block, not within the whole matrix:
        // with F = 5, I = 7 is reported as row 3.
        const std::string context = fmt::sprint("(' IN ROW',I6,' OF THE COVARIANCE MATRIX')", I - F + 1);
        fmt::ReadResult r;
        // A format can compile and still not suit real numbers, which shows only when it is
        // applied. The exception is turned into an ordinary failed read so that both kinds of
        // failure end in the same stop message.
        try {
            const fmt::InItem items[] = {fmt::InItem(std::span<float>(row))};
            r = io.read(IN, *compiled, items);
        } catch (const fmt::FormatError& e) {
            r.status = fmt::ReadStatus::Error;
            r.message = std::string("THE FORMAT \"") + format + "\" DOES NOT READ REALS: " + e.what();
        }
        if (!r.ok()) stop_on_observation_read_error(sim, IN, file_type, "ITEM 7", context, routine, r);
        for (int J = I; J <= L; ++J) {
            // With a multiplier of 2, a first row of -4, 1, 0.5 gives a diagonal of 8 and puts 2
            // and 1 both to the right of the diagonal and below it. Only the diagonal loses its
            // sign; a negative covariance stays negative.
            float v = row[static_cast<std::size_t>(J - F)] * multiplier;
            if (J == I) v = std::fabs(v);
            FLOWWT(I, J) = v;
            if (J != I) FLOWWT(J, I) = v;
        }
    }
    // The test needs the complete block, so it follows the last row. A failure only raises the
    // flag, which lets the caller still print the matrix and finish its other checks before it
    // stops.
    if (!covariance_block_positive_definite(sim.X.ptr(o.loc.FLOWWT), o.NDMHDIM, F, L, sim.Z.ptr(o.loc.SVDWKM))) {
        io.write(out_unit,
                 "(/,1X,'ERROR: THE COVARIANCE MATRIX OF THE ',A,' FILE ON UNIT',I4,' (FILE \"',A,'\"), ITEMS 6 AND"
                 " 7,',/,1X,'IS NOT POSITIVE DEFINITE: ITS WEIGHTS CANNOT BE FORMED -- STOP EXECUTION (',A,')')",
                 file_type, IN, io.name_of(IN), routine);
        failed = true;
    }
    return QCOVPRN;
}

// F and L count non-head observations, whose names follow those of the heads; the name span
// therefore starts at NHTOT + 1, so that its first entry belongs to row 1 of FLOWWT.
void print_covariance_block(Simulation& sim, int F, int L, int IPRC) {
    Obs1Bas6& o = sim.obs;
    const std::span<const FixedStr<12>> names(sim.drv.OBSNAM.span(o.NHTOT + 1, o.NDMH));
    UARRSUBPRW(sim.io, sim.X.ptr(o.loc.FLOWWT), o.NDMHDIM, o.NDMHDIM, F, L, F, L, IPRC, sim.IUGLOB, names, o.NDMH);
}

// --- items 2 to 7 -------------------------------------------------------------------------

namespace {

// The state of one pass through one input file. Errors in values are gathered in failed so that a
// single run can list several of them, while a record that cannot be read stops the run at once.
struct FlowReader {
    Simulation& sim;
    const FlowInputTraits& t;
    Obs1Bas6& o;
    int IN, out_unit;
    bool failed = false;
    float QTOFMULT = 1.0f, QVARMULT = 1.0f;
    // Above 0, a covariance matrix follows the groups and the statistics of item 4 are not used
    // for the weights.
    int QCOVOPT = 0;
    // The records this file may fill: flow observations up to last_flow,
    // cells up to last_cell (its declared counts after those of the files
    // before it).
    int last_flow = 0, last_cell = 0;

    // These three return plain 0-based pointers. IQGRP holds two integers per group, so group IQ
    // has its type code at 2 * (IQ - 1) and its second field one place further; NTGRP and NCGRP
    // hold one each, at IQ - 1.
    std::int32_t* IQGRP() { return sim.IX.ptr(o.loc.IQGRP); }
    std::int32_t* NTGRP() { return sim.IX.ptr(o.loc.NTGRP); }
    std::int32_t* NCGRP() { return sim.IX.ptr(o.loc.NCGRP); }
    float& FLOWWT(int I, int J) {
        return sim.X.at(o.loc.FLOWWT + static_cast<std::int64_t>(J - 1) * o.NDMHDIM + (I - 1));
    }

    // Callers use the values without testing the outcome, because a failed read goes straight to
    // the stop routine with the item, the context and the routine name.
    template <class... A>
    void read(std::string_view item, const std::string& context, A&... refs) {
        const fmt::ReadResult r = sim.io.read_list(IN, refs...);
        if (!r.ok()) stop_on_observation_read_error(sim, IN, t.file_type, item, context, t.RP, r);
    }
    // Control returns to the caller after the message, so the rest of the record is still handled
    // and later errors are listed too.
    void error(std::string_view layout, int N) {
        sim.io.write(out_unit, layout, N);
        failed = true;
    }
    void error(std::string_view layout) {
        sim.io.write(out_unit, layout);
        failed = true;
    }

    void observation(int J);
    void cell(int IC, bool factors_one);
    void covariance_block(int F, int L);
};

// Item 4 for flow observation J.
void FlowReader::observation(int J) {
    Units& io = sim.io;
    // Two numberings are in use. J counts flow observations and indexes IQSTEP and FLOWWT; N
    // counts all observations and indexes the names, values, plot symbols, fractions and times.
    // With NHTOT = 20, J = 3 is N = 23.
    const int N = o.NHTOT + J;
    const bool full = QCOVOPT > 0;
    FixedStr<12> name;
    int IREFSP = 0, ISTAT = 0, QPLOT = 0;
    float QTOFF = 0.0f, QOBS = 0.0f, QSTAT = 0.0f;
    read("ITEM 4", fmt::sprint("(' FOR OBSERVATION',I6)", N), name, IREFSP, QTOFF, QOBS, QSTAT, ISTAT, QPLOT);
    // With a full matrix the statistic plays no part, so it is echoed as 0.
    io.write(out_unit, t.observation_line, N, name, IREFSP, QTOFF, QOBS, full ? 0.0f : QSTAT, statistic_label(ISTAT),
             QPLOT);

    float s = QSTAT;
    // The type is checked even when a full matrix makes the statistic unused.
    if (ISTAT < 0 || ISTAT > 2) {
        io.write(out_unit,
                 "(/,' FOR OBS',I6,' THE STATISTIC TYPE (ISTAT) MUST BE 0, 1 OR 2 -- STOP EXECUTION (',A,')',/)", N,
                 t.RP);
        failed = true;
    } else if (!full) {
        // The statistic becomes a variance: type 0 is one already, type 1 is squared, type 2 is
        // first multiplied by the observed value. For type 2 with QSTAT 0.1, QOBS -50 and QVARMULT
        // 2, s goes from -5 to 25 to 50. An observed value of 0 would make the variance 0, hence
        // its own message.
        if (ISTAT == 2 && QOBS == 0.0f) error(t.zero_value_message, N);
        if (ISTAT == 2) s = s * QOBS;
        if (ISTAT == 1 || ISTAT == 2) s = s * s;
        s = QVARMULT * s;
        if (s <= 0.0f) error(t.weight_message, N);
    }

    // A flow observation beyond the file's declared count is read and
    // echoed, but stored nowhere; the count check at the end of the file
    // stops the run.
    const bool stored = J <= last_flow;
    std::int32_t step = 0;
    float frac = 0.0f, time = 0.0f;
    place_observation_in_time(sim, name, IREFSP, QTOFF, QTOFMULT, 1, step, frac, time);
    if (stored) {
        sim.drv.OBSNAM.at(N) = name;
        sim.drv.NAMES.at(N) = name;
        sim.X.at(o.loc.OBSVAL + N - 1) = QOBS;
        sim.IX.at(o.loc.PLOTSYM + N - 1) = QPLOT;
        // With a full matrix the diagonal is left alone here, since covariance_block fills it
        // after the last group.
        if (!full) FLOWWT(J, J) = s;
        sim.IX.at(o.loc.IQSTEP + J - 1) = step;
        sim.X.at(o.loc.OBSFRAC + N - 1) = frac;
        sim.X.at(o.loc.OBSTIME + N - 1) = time;
    }
    // A fraction above 0 means the value also needs the end of the next step: step 4 with 0.5
    // gives 5, step 4 with 0 gives 4. The comparison includes equality so that a fraction in the
    // current last step still moves it on.
    if (step >= o.LASTOBSSTEP) o.LASTOBSSTEP = step + (frac > 0.0f ? 1 : 0);
    // An empty message marks a type that has no package to depend on; for the others, unit 0 in
    // the package's slot means it is not active.
    if (!t.package_message.empty() && sim.TYPEUNIT[t.package_slot] == 0) error(t.package_message);
}

// Item 5 for cell IC.
void FlowReader::cell(int IC, bool factors_one) {
    Units& io = sim.io;
    // The slots are fixed whatever the type: the factor is always in v[3]. A reach has only two
    // numbers to locate it, so its v[2] stays 0.
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const std::string context = fmt::sprint("(' FOR CELL',I6)", IC);
    if (t.cells == FlowInputTraits::Cells::reaches) {
        read("ITEM 5", context, v[0], v[1], v[3]);
    } else {
        read("ITEM 5", context, v[0], v[1], v[2], v[3]);
    }
    // The factor is still read from the record and then replaced, so the record keeps the same
    // layout when the group asks for factors of 1.
    if (factors_one) v[3] = 1.0f;
    if (t.zero_factor_is_one && v[3] == 0.0f) v[3] = 1.0f;
    if (t.cells == FlowInputTraits::Cells::reaches) {
        io.write(out_unit, "(4X,F8.0,F6.0,F9.2)", v[0], v[1], v[3]);
    } else {
        io.write(out_unit, "(4X,F8.0,F6.0,F7.0,F9.2)", v[0], v[1], v[2], v[3]);
        // Cell numbers are read as reals and checked by their integer part. The layer is checked
        // only for types whose trait asks for it, and reaches are not checked against the grid
        // here.
        const int K = truncated(v[0]), I = truncated(v[1]), J = truncated(v[2]);
        bool inside = I >= 1 && I <= sim.NUMROW && J >= 1 && J <= sim.NUMCOL;
        if (t.cells == FlowInputTraits::Cells::grid_and_layer) inside = inside && K >= 1 && K <= sim.NUMLAY;
        if (!inside) error(t.cell_message);
    }
    // A cell beyond the declared count is read and echoed but not stored, so it cannot run into
    // the records of another type. Each record takes five reals, cell 3 starting at offset 10; the
    // fifth is not set here.
    if (IC <= last_cell) {
        float* q = sim.X.ptr(o.loc.QCELL + 5 * static_cast<std::int64_t>(IC - 1));
        std::copy_n(v, 4, q);
    }
}

// Items 6 and 7: the covariance matrix of flow observations F to L.
void FlowReader::covariance_block(int F, int L) {
    Units& io = sim.io;
    // QVARMULT scales the whole matrix, just as it scales the single variances of item 4. The flag
    // goes in by reference and is only ever raised, so earlier errors are kept.
    o.IPRNCOV = read_covariance_block(sim, IN, t.file_type, t.RP, F, L, QVARMULT, failed);
    if (o.IPRNCOV >= 0) {
        const std::string title(t.covariance_title);
        // The rule's length is a repeat count and so has to be written into the format text. The
        // padding is held at 0 or more because a negative length turned into size_t would become
        // enormous.
        io.write(out_unit, "(/,/,1X,A,/,1X," + std::to_string(t.rule_width) + "('-'))",
                 title + std::string(
                             static_cast<std::size_t>(std::max<int>(0, t.title_width - static_cast<int>(title.size()))),
                             ' '));
        print_covariance_block(sim, F, L, o.IPRNCOV);
    }
}

}  // namespace

void flow_observation_read(Simulation& sim, const FlowInputTraits& t) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    FlowReader rd{sim, t, o, sim.TYPEUNIT[t.obs_slot], sim.IUGLOB};
    const int IN = rd.IN, out_unit = rd.out_unit;
    const std::string file = io.name_of(IN);

    rd.read("ITEM 2", std::string(), rd.QTOFMULT, rd.QVARMULT, rd.QCOVOPT);
    o.*t.full = rd.QCOVOPT;
    // This is raised but not cleared here, so one file with a full matrix is enough to set it for
    // the whole run of files.
    if (rd.QCOVOPT > 0) o.IFULLCOV = 1;
    const int groups = o.*t.groups;
    const int first_group = o.NEXTGRP;
    // The second field of every group of this file starts at 0, meaning that no parameter is
    // matched to it yet.
    for (int IQ = first_group; IQ < first_group + groups; ++IQ) rd.IQGRP()[2 * (IQ - 1) + 1] = 0;
    const std::string word(t.word);
    io.write(out_unit, "(/,' " + word + " FLOW OBSERVATION VARIANCES ARE',' MULTIPLIED BY: ',G15.4)", rd.QVARMULT);
    io.write(out_unit, "(/,' OBSERVED " + word + " FLOW DATA',/,' -- TIME OFFSETS',' ARE MULTIPLIED BY: ',G12.5)",
             rd.QTOFMULT);
    // Written as a negation so that a value that is not a number is refused as well. It stops here
    // because each variance below is multiplied by it.
    if (!(rd.QVARMULT > 0.0f)) {
        io.write(out_unit,
                 "(/,1X,'ERROR: THE VARIANCE MULTIPLIER (QVARMULT, ITEM 2) OF THE ',A,' FILE ON UNIT',I4,' (FILE \"',"
                 "A,'\") MUST BE GREATER THAN 0',/,1X,'-- STOP EXECUTION (',A,')')",
                 t.file_type, IN, file, t.RP);
        USTOP(" ");
    }

    // The read counters run on across all the files, so the values at entry give this file's own
    // share. With 6 flow observations already read and 4 declared, last_flow is 10 and J = 7 to 10
    // are stored.
    const int flows_before = o.NQTREAD, cells_before = o.NQCREAD;
    rd.last_flow = flows_before + o.*t.flows;
    rd.last_cell = cells_before + o.*t.cells_declared;
    for (int IQ = first_group; IQ < first_group + groups; ++IQ) {
        int NT = 0, NC = 0;
        rd.read("ITEM 3", fmt::sprint("(' FOR GROUP',I6)", IQ), NT, NC);
        // The lowest int has no positive counterpart, so it is refused before the sign of NC is
        // dropped below.
        if (NT < 0 || NC < -std::numeric_limits<std::int32_t>::max()) {
            io.write(out_unit,
                     "(/,1X,'ERROR: GROUP',I6,' OF THE ',A,' FILE ON UNIT',I4,' (FILE \"',A,'\") HAS A NEGATIVE NUMBER"
                     " OF FLOW OBSERVATIONS (ITEM 3)',/,1X,'-- STOP EXECUTION (',A,')')",
                     IQ, t.file_type, IN, file, t.RP);
            USTOP(" ");
        }
        rd.IQGRP()[2 * (IQ - 1)] = t.group_code;
        io.write(out_unit, t.group_heading, IQ, t.label, NC, NT);
        // The sign has to be noted before it is removed: NC = -5 means five cells whose factors
        // are all taken as 1.
        const bool factors_one = NC < 0;
        if (NC < 0) NC = -NC;
        rd.NTGRP()[IQ - 1] = NT;
        rd.NCGRP()[IQ - 1] = NC;
        // NQTREAD and NQCREAD stay fixed while the group is read and advance after both loops, so
        // count + k gives consecutive numbers. The observations of a group come before its cells
        // in the file.
        for (int k = 1; k <= NT; ++k) rd.observation(o.NQTREAD + k);
        if (t.cells == FlowInputTraits::Cells::reaches)
            io.write(out_unit, "(/,'     SEGMENT REACH    FACTOR')");
        else
            io.write(out_unit, "(/,'       LAYER  ROW  COLUMN    FACTOR')");
        for (int k = 1; k <= NC; ++k) rd.cell(o.NQCREAD + k, factors_one);
        o.NQCREAD += NC;
        o.NQTREAD += NT;
    }
    o.NEXTGRP += groups;
    // Cleared so that a file without a matrix does not keep the print code of the one before it.
    o.IPRNCOV = 0;
    const int F = o.NEXTFWT;
    // With no flow observations L is F - 1, so NEXTFWT stays where it was and the matrix is not
    // read.
    const int L = F + o.*t.flows - 1;
    if (rd.QCOVOPT > 0 && o.*t.flows > 0) rd.covariance_block(F, L);
    o.NEXTFWT = L + 1;

    // The file's groups must hold the flow observations its item 1 declares
    // and no more cells: the observation numbers and the blocks of the
    // weight matrix of every later type are laid out from those counts.
    const int flows_read = o.NQTREAD - flows_before, cells_read = o.NQCREAD - cells_before;
    // The flow observations must match exactly, while fewer cells than declared are accepted: 4
    // declared and 3 read is an error for the former and not for the latter.
    if (flows_read != o.*t.flows || cells_read > o.*t.cells_declared) {
        io.write(out_unit,
                 "(/,1X,'ERROR: THE GROUPS OF THE ',A,' FILE ON UNIT',I4,' (FILE \"',A,'\") HOLD',I7,' FLOW',"
                 "' OBSERVATIONS AND',I7,' CELLS,',/,1X,'BUT ITEM 1 DECLARES',I7,' FLOW OBSERVATIONS AND',I7,' CELLS"
                 " -- STOP EXECUTION (',A,')')",
                 t.file_type, IN, file, flows_read, cells_read, o.*t.flows, o.*t.cells_declared, t.RP);
        rd.failed = true;
    }
    // An IFAIL that was already set before this file was read also ends the run here, after the
    // closing message.
    if (rd.failed) sim.IFAIL = 1;
    if (sim.IFAIL > 0) {
        io.write(out_unit, t.closing_message);
        USTOP(" ");
    }
}

// --- the walk after a time step ----------------------------------------------------------

FlowRecords flow_records(Simulation& sim) {
    // The pointers are plain and 0-based, built from the locations current at the call, so they
    // have to be fetched after the storage is laid out.
    const Obs1Bas6::Locations& l = sim.obs.loc;
    return {sim.IX.ptr(l.IQGRP), sim.IX.ptr(l.NTGRP),  sim.IX.ptr(l.NCGRP), sim.IX.ptr(l.IQSTEP),
            sim.X.ptr(l.QCELL),  sim.X.ptr(l.OBSFRAC), sim.X.ptr(l.OBSSIM), sim.X.ptr(l.FLOWWT)};
}

// A negative diagonal element marks the observation as omitted while its size is kept. Taking the
// absolute value first makes a repeated call harmless: 4 becomes -4 and then stays -4. The
// off-diagonal elements are not touched.
void omit_flow_observation(Simulation& sim, const FlowRecords& r, int J) {
    float& w = r.FLOWWT[static_cast<std::ptrdiff_t>(J - 1) * sim.obs.NDMHDIM + (J - 1)];
    w = -std::fabs(w);
    sim.io.write(sim.IULIST, "(A,/,A)", " ALL CELLS INCLUDED IN THIS OBSERVATION ARE INACTIVE.  THE OBSERVATION WILL",
                 " BE OMITTED FROM THIS PARAMETER-ESTIMATION ITERATION");
}

// This ends the run, whereas flow_derivative_not_found sets IFAIL and returns to its caller.
void flow_cell_not_found(Simulation& sim, const FlowWalkTexts& t, int IC, int J) {
    const int N = sim.obs.NHTOT + J;
    sim.io.write(sim.IULIST,
                 "(A,I6,A," + std::string(t.observation_field) + ",' ID=',A12,/,A,/,' -- STOP EXECUTION (',A,')')",
                 t.before_cell, IC, t.before_observation, N, sim.drv.OBSNAM.at(N), t.not_found, t.routine);
    USTOP(" ");
}

// Outside positions 1 to NPE the default record is returned, so callers must check it before use.
// The scale is the parameter's value when its LN entry is positive, by the chain rule: at a value
// of 5, a derivative of 0.2 becomes 1 with respect to the logarithm.
SensitivityParameter current_sensitivity_parameter(Simulation& sim) {
    const DriverState& d = sim.drv;
    SensitivityParameter p;
    if (d.ISENPOS < 1 || d.ISENPOS > d.NPE) return p;
    p.position = d.ISENPOS;
    p.IP = sim.par.SENORDER[d.ISENPOS];
    if (p.IP < 1) return p;
    const std::int64_t ln_at = static_cast<std::int64_t>(d.LN) + p.IP - 1;
    // The index is compared with the length of IX first, so an entry past the end counts as not
    // set and the default scale stays.
    if (ln_at <= sim.IX.length() && sim.IX.at(ln_at) > 0) p.scale = sim.par.PARVALUE[p.IP];
    return p;
}

void flow_derivative_not_found(Simulation& sim, const FlowDerivativeTexts& t, int IC, int J) {
    const int N = sim.obs.NHTOT + J;
    const std::string layout = "(A," + std::string(t.cell_field) + ",A," + std::string(t.observation_field) +
                               ",' ID=',A12,' NOT FOUND IN CELLS LISTED FOR',/,A)";
    for (int unit : {sim.IUGLOB, sim.run.IUERRF})
        sim.io.write(unit, layout, t.before_cell, IC, t.before_observation, N, sim.drv.OBSNAM.at(N), t.second_line);
    // The caller has to leave its own loop after this, since only the flag is set.
    sim.IFAIL = 1;
}

void print_affected_cell(Units& io, int unit, const float* rec) {
    const ListCell c = record_cell(rec);
    io.write(unit, "(3I7)", c.K, c.I, c.J);
}

// The header is written once for as long as the caller keeps header_done, and the observation's
// heading only while affected is 0. The caller must therefore raise affected after each cell, or
// the heading would be repeated for the next one.
void flow_warning_heading(Simulation& sim, const FlowWalkTexts& t, bool& header_done, int affected, int N) {
    Units& io = sim.io;
    if (!header_done) {
        io.write(sim.IULIST, t.header);
        header_done = true;
    }
    if (affected == 0)
        io.write(sim.IULIST, "(/,' OBS# ',I6,', ID ',A12,', TIME STEP ',I5,/,A)", N, sim.drv.OBSNAM.at(N),
                 sim.bas.ISTEPALL, t.column_heading);
}

}  // namespace vld
