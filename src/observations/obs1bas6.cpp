// The observation process's framework: define, the OBS file, the
// reservation of the observation arrays, the presets before the type
// readers, the check after them, the per-pass resets and the end-of-pass
// statistics.
#include "observations/obs1bas6.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "global/utl6_obstime.hpp"
#include "observations/obs1bas6_output.hpp"
#include "observations/obs1bas6_tables.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// The comparison is with the exact capitals, which works because OBS1BAS6AL stores "NONE" in
// OUTBASE whatever case the file used.
bool is_none(const FixedStr<200>& base) { return base == "NONE"; }

// One dimension that is 0 when there is nothing to hold: 1 instead.
int at_least_one(int n) { return n > 0 ? n : 1; }

}  // namespace

// --- output files ------------------------------------------------------------------

std::string observation_file_name(std::string_view OUTBASE, std::string_view suffix) {
    // The base arrives at its full fixed width, so it is cut to the length from NONB_LEN before
    // the suffix is joined: base "run1" and suffix "._b" give "run1._b".
    const int L = NONB_LEN(OUTBASE, static_cast<int>(OUTBASE.size()));
    return std::string(OUTBASE.substr(0, static_cast<std::size_t>(L))) + std::string(trim_right(suffix));
}

std::string observation_output_words(const std::string& name) {
    return "THE OBSERVATION OUTPUT FILE \"" + name + "\" (NAMED AFTER OUTNAM OF THE OBS FILE)";
}

// Returns the open unit, or -1 when there is no free unit or an open fails. cause is filled only
// for a failure flagged as shared; for the others it stays empty, so an empty cause does not mean
// success.
int open_observation_file(Units& io, const std::string& name, int first_unit, std::string& cause) {
    cause.clear();
    const int unit = IGETUNIT(io, first_unit, 1000);
    if (unit < 1) return -1;
    const std::string words = observation_output_words(name);
    // The name is opened twice on the same unit: the first attempt is closed again at once, the
    // second stays open for the caller. A failure of either attempt returns -1.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const OpenResult r = io.open(unit, name, FileStatus::Unknown, FileForm::Formatted, FileAction::Write, words);
        if (!r.ok) {
            if (r.shared) cause = r.message;
            return -1;
        }
        if (attempt == 0) io.close(unit, true);
    }
    return unit;
}

void write_open_failure_cause(Units& io, int out_unit, const std::string& cause) {
    if (!cause.empty()) io.write(out_unit, "(1X,A)", cause);
}

// --- shared by the readers ----------------------------------------------------------

std::string_view statistic_label(int type) {
    switch (type) {
        case 0: return "VARIANCE  ";
        case 1: return "STD. DEV. ";
        case 2: return "COEF. VAR.";
        default: return "          ";
    }
}

void place_observation_in_time(Simulation& sim, const FixedStr<12>& name, int IREFSP, float time_offset,
                               float offset_multiplier, int first_step_flag, std::int32_t& STEP, float& FRAC,
                               float& TIME) {
    // UOBSTI writes the step into a local int, and STEP is set only after it returns; FRAC and
    // TIME are passed straight through. The spans cover just the first NPER entries of the
    // stress-period arrays.
    int k = 0;
    UOBSTI(sim.io, name.view(), sim.IUGLOB, std::span<const std::int32_t>(sim.SSFLAG.data(), sim.NPER), sim.SIMCLASS,
           sim.NPER, std::span<const std::int32_t>(sim.NTSTEP.data(), sim.NPER), IREFSP, k,
           std::span<const float>(sim.PERLEN.data(), sim.NPER), FRAC, time_offset, offset_multiplier,
           std::span<const float>(sim.TSMULT.data(), sim.NPER), first_step_flag, TIME);
    STEP = k;
}

void stop_on_observation_read_error(Simulation& sim, int IN, std::string_view file_type, std::string_view item,
                                    std::string_view context, std::string_view routine, const fmt::ReadResult& r) {
    Units& io = sim.io;
    // An end of file is given its own fixed words here; any other status is reported with the
    // message the read itself supplied.
    const std::string what = r.status == fmt::ReadStatus::End ? std::string("END OF FILE") : r.message;
    io.write(sim.IUGLOB,
             "(/,1X,'ERROR READING ',A,' OF THE ',A,' FILE ON UNIT ',I4,' (FILE \"',A,'\")',A,': ',A,/,1X,"
             "'-- STOP EXECUTION (',A,')')",
             item, file_type, IN, io.name_of(IN), context, what, routine);
    USTOP(" ");
}

// --- define --------------------------------------------------------------------------

void share_observation_counts(Simulation& sim) {
    // This is a one-way copy, not a link: a count changed in sim.obs reaches the driver only at
    // the next call. That is why OBS1BAS6DF, OBS1BAS6AL and OBS1BAS6AC each finish with it.
    const Obs1Bas6& o = sim.obs;
    DriverState& d = sim.drv;
    d.ND = o.ND;
    d.NH = o.NH;
    d.NQ = o.NQ;
    d.obs_count.constant_head = o.NQTCH;
    d.obs_count.drain = o.NQTDR;
    d.obs_count.drain_return = o.NQTDT;
    d.obs_count.river = o.NQTRV;
    d.obs_count.general_head = o.NQTGB;
    d.obs_count.stream = o.NQTST;
    d.obs_count.advective = o.NDADV;
    d.OUTBASE = o.OUTBASE;
    d.OBSSENS = o.loc.OBSSENS;
}

void OBS1BAS6DF(Simulation& sim) {
    sim.OBSFLG = sim.TYPEUNIT[slot::OBS] > 0 ? 1 : 0;
    // Assigning a fresh state discards every count and array location, so this has to run before
    // any observation type adds its counts or reserves storage.
    sim.obs = Obs1Bas6{};
    sim.drv.IOSTAR = 0;
    sim.drv.NDD = 1;
    share_observation_counts(sim);
}

// --- the OBS file -----------------------------------------------------------------------

void OBS1BAS6AL(Simulation& sim) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    const int IN = sim.TYPEUNIT[slot::OBS];
    const int out_unit = sim.IUGLOB;
    // The next free positions are noted before anything is reserved for observations; OBS1BAS6AC
    // subtracts them from the later positions to report the storage used, including what was
    // reserved between the two calls.
    o.ISTARTX = static_cast<int>(sim.X.next());
    o.ISTARTZ = static_cast<int>(sim.Z.next());
    o.ISTARTIX = static_cast<int>(sim.IX.next());

    io.write(out_unit, "(/,' OBS1BAS6 -- OBSERVATION PROCESS, VERSION 1.0, 4/27/99',/,' INPUT READ FROM UNIT ',I3)",
             IN);
    FixedStr<200> LINE;
    URDCOM(io, IN, out_unit, LINE);
    // COLNEXT carries the scan position from one URWORD call to the next, so the words must be
    // taken in file order: base name, ISCALOPT, then the optional ALLFILES.
    int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0, N = 0;
    float R = 0.0f;
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 0, N, R, out_unit, IN);
    const std::string_view base = trim_blanks(word_at(LINE, WORDFIRST, WORDLAST));
    if (base.empty()) {
        io.write(out_unit,
                 "(/,1X,'ERROR: THE FIRST LINE OF THE OBS FILE ON UNIT ',I4,' (FILE \"',A,'\") GIVES NO OUTPUT"
                 " BASE NAME (OUTBASE)',/,'   -- STOP EXECUTION (OBS1BAS6AL)')",
                 IN, io.name_of(IN));
        USTOP(" ");
    }
    o.OUTBASE = base;
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, N, R, out_unit, IN);
    o.ISCALOPT = N;

    FixedStr<200> upper;
    // The upper-case copy serves only the test for "NONE"; OUTBASE keeps the case the user typed,
    // because file names are built from it.
    UCASE(o.OUTBASE.view(), upper, 1);
    if (upper == "NONE") {
        o.OUTBASE = "NONE";
        io.write(out_unit, "(A)", " OBSERVATION GRAPH-DATA OUTPUT FILES WILL NOT BE PRINTED");
    } else {
        io.write(out_unit, "(' OBSERVATION GRAPH-DATA OUTPUT FILES',/,' WILL BE PRINTED AND NAMED USING THE BASE: ',A)",
                 o.OUTBASE.trimmed());
        // The third word is looked at only when files are wanted, so with "NONE" ALLFLG keeps its
        // preset 0 even if ALLFILES follows on the line.
        URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 1, N, R, out_unit, IN);
        if (trim_blanks(word_at(LINE, WORDFIRST, WORDLAST)) == "ALLFILES") {
            o.ALLFLG = -1;
            io.write(out_unit, "(A)", " THE EXTENDED SET OF OUTPUT FILES WILL BE PRINTED");
        }
    }

    // Only the master opens the file. A failure is not fatal: the warning is written and IUPARV
    // goes back to 0, the value that stands for "not open".
    if (sim.run.is_master() && !is_none(o.OUTBASE)) {
        std::string cause;
        o.IUPARV = open_observation_file(io, observation_file_name(o.OUTBASE.view(), "._b"), 1, cause);
        if (o.IUPARV < 1) {
            io.write(out_unit,
                     "(/,' WARNING: ERROR IN OPENING PARAMETER-VALUE OUTPUT FILE',/,"
                     "'   -- TABLE OF PARAMETER VALUES AND STATISTICS FOR ALL  ITERATIONS WILL NOT BE',/,"
                     "'   PRODUCED (OBS1BAS6AL)',/)");
            write_open_failure_cause(io, out_unit, cause);
            o.IUPARV = 0;
        }
    }

    if (sim.SENFLG > 0) {
        // These tests only announce the choice. Value 3 meets both of the last two conditions and
        // prints two lines; a value above 3 prints none.
        if (o.ISCALOPT < 0) io.write(out_unit, "(A)", " COMPOSITE SCALED SENSITIVITIES WILL BE PRINTED");
        if (o.ISCALOPT == 0) io.write(out_unit, "(A)", " UNSCALED OBSERVATION SENSITIVITIES WILL BE PRINTED");
        if (o.ISCALOPT == 1 || o.ISCALOPT == 3)
            io.write(out_unit, "(A)", " DIMENSIONLESS SCALED OBSERVATION SENSITIVITIES WILL BE PRINTED");
        if (o.ISCALOPT == 2 || o.ISCALOPT == 3)
            io.write(out_unit, "(A)", " ONE-PERCENT SCALED OBSERVATION SENSITIVITIES WILL BE PRINTED");
    }
    share_observation_counts(sim);
}

// --- reservation ---------------------------------------------------------------------------

void OBS1BAS6AC(Simulation& sim) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    Obs1Bas6::Locations& l = o.loc;
    const DriverState& d = sim.drv;
    const int out_unit = sim.IUGLOB;

    // The DIM values serve as array dimensions and so are never below 1, while the plain counts
    // may be 0 and remain the loop limits.
    o.NQDIM = at_least_one(o.NQ);
    o.NQCDIM = at_least_one(o.NQC);
    o.NQTDIM = at_least_one(o.NQT);
    o.NHDIM = at_least_one(o.NH);
    o.MOBSDIM = at_least_one(o.MOBS);
    o.NHOMIT = 0;

    // ND held the observations of the other types until now. The flow observations are added in
    // place, so a second call would count them twice; everything sized below relies on the new
    // total.
    o.ND += o.NQT;
    if (o.ND == 0) {
        io.write(out_unit,
                 "(1X,'ERROR: THE OBSERVATION PROCESS IS ACTIVE, BUT NO OBSERVATIONS HAVE BEEN READ',/,"
                 "'   -- STOP EXECUTION (OBS1BAS6AC)')");
        USTOP(" ");
    }

    // The sizes are formed in 64 bits because products such as NPLIST * N or non_head * non_head
    // can exceed a 32-bit int.
    const std::int64_t MPR = d.n_prior_equations;
    const std::int64_t IPR = d.n_correlated_prior;
    const std::int64_t IPRDIM = IPR > 0 ? IPR : 1;
    // One spare element is included, so no size built on N is zero. With ND = 12 and NHTOT = 8, N
    // is 13 and non_head is 5: FLOWWT gets 25 elements, of which the 4 x 4 matrix uses 16.
    const std::int64_t N = static_cast<std::int64_t>(o.ND) + 1;
    const std::int64_t with_prior = N + IPR + MPR;
    const std::int64_t non_head = N - o.NHTOT;  // NDMH + 1
    const std::int64_t NPLIST = d.NPLIST;
    const std::int64_t MXSEN = d.MXSEN;

    l.OBSFRAC = sim.X.reserve(N);
    l.OBSSIM = sim.X.reserve(with_prior);
    l.OBSVAL = sim.X.reserve(N);
    l.PLOTSYM = sim.IX.reserve(with_prior);
    l.IOBSUSED = sim.IX.reserve(with_prior);
    l.IRESORD = sim.IX.reserve(with_prior);
    l.OBSWT = sim.X.reserve(N);
    l.FLOWWT = sim.X.reserve(non_head * non_head);
    l.FLOWWTSQ = sim.X.reserve(non_head * non_head);
    // There is one slot per estimation iteration and one more for the pass after convergence,
    // which OBS1BAS6SS stores at PESITER + 1. With PROCMODE 1 nothing is reserved and SSWRIT keeps
    // its preset location.
    if (sim.PROCMODE != 1) l.SSWRIT = sim.X.reserve(sim.PESMAXIT + 1);
    l.SSWROBSH = sim.X.reserve(sim.PESMAXIT + 1);
    l.SSWRTOTH = sim.X.reserve(sim.PESMAXIT + 1);
    l.SVDWKM = sim.Z.reserve(non_head * non_head);
    l.SVDWKV = sim.Z.reserve(non_head);
    l.OBSSENS = sim.X.reserve(NPLIST * N);
    l.OBSSENSOLD = sim.X.reserve(NPLIST * N);
    // For ND = 12, no prior information and MXSEN = 0 this gives 2 * 13 + 1 + 0 = 27 elements.
    const std::int64_t reswk = 2 * with_prior + IPRDIM + 2 * MXSEN;
    o.NRESWK = static_cast<int>(reswk > 0 ? reswk : 1);
    l.RESWK = sim.X.reserve(o.NRESWK);
    if (MXSEN > 0) l.OBSSENSK = sim.X.reserve(MXSEN * N);
    l.OBSTIME = sim.X.reserve(N);
    // Arrays that are not reserved keep location 1, which is the start of the work array and not
    // storage of their own. Code using them must test the same count first, as OBS1BAS6IQ does
    // with NQC.
    if (o.NQ > 0) {
        l.IQGRP = sim.IX.reserve(2 * static_cast<std::int64_t>(o.NQ));
        l.NTGRP = sim.IX.reserve(o.NQ);
        l.NCGRP = sim.IX.reserve(o.NQ);
    }
    if (o.NQT > 0) l.IQSTEP = sim.IX.reserve(o.NQT);
    if (o.NQC > 0) l.QCELL = sim.X.reserve(5 * static_cast<std::int64_t>(o.NQC));

    o.NDDIM = at_least_one(o.ND);
    // NDMH must be taken after ND has grown by NQT. NDMHDIM is the column length of FLOWWT and
    // FLOWWTSQ, and equals NDMH except when that is 0.
    o.NDMH = o.ND - o.NHTOT;
    o.NDMHDIM = at_least_one(o.NDMH);

    io.write(out_unit,
             "(/,1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR OBSERVATIONS',/,"
             "1X,I10,' ELEMENTS IN Z ARRAY ARE USED FOR OBSERVATIONS',/,"
             "1X,I10,' ELEMENTS IN IX ARRAY ARE USED FOR OBSERVATIONS')",
             sim.X.next() - o.ISTARTX, sim.Z.next() - o.ISTARTZ, sim.IX.next() - o.ISTARTIX);
    o.CEV = 1.0f;
    io.write(out_unit, "(/,' COMMON ERROR VARIANCE FOR ALL OBSERVATIONS SET TO: ',G15.4)", o.CEV);
    share_observation_counts(sim);
}

// --- presets and check -------------------------------------------------------------------

void OBS1BAS6RP(Simulation& sim) {
    Obs1Bas6& o = sim.obs;
    o.SSWRTOT1 = 0.0f;
    o.SSWRTOT2 = 0.0f;
    o.SSWRTOT = 0.0f;
    // The whole list gets weight 1 and time -1 first, so an entry that a type reader leaves alone
    // still has a defined value. Running this after the readers would erase their weights.
    float* OBSWT = sim.X.ptr(o.loc.OBSWT);
    float* OBSTIME = sim.X.ptr(o.loc.OBSTIME);
    for (int n = 0; n < o.ND; ++n) {
        OBSWT[n] = 1.0f;
        OBSTIME[n] = -1.0f;
    }
    const std::size_t dim = static_cast<std::size_t>(o.NDMHDIM);
    float* FLOWWT = sim.X.ptr(o.loc.FLOWWT);
    float* FLOWWTSQ = sim.X.ptr(o.loc.FLOWWTSQ);
    // With no non-head observations dim is 1, so a single element is cleared here and the identity
    // matrix below is skipped.
    std::fill(FLOWWTSQ, FLOWWTSQ + dim * dim, 0.0f);
    if (o.NDMH > 0) {
        for (std::size_t j = 0; j < static_cast<std::size_t>(o.NDMH); ++j)
            for (std::size_t i = 0; i < static_cast<std::size_t>(o.NDMH); ++i)
                FLOWWT[j * dim + i] = i == j ? 1.0f : 0.0f;
    }
    // QCELL exists only when flow-observation cells were counted.
    if (o.NQC > 0) {
        // Each cell record has five consecutive values, and index 5 * k + 4 is the fifth: for the
        // third cell, k = 2, that is element 14.
        float* QCELL = sim.X.ptr(o.loc.QCELL);
        for (int k = 0; k < o.NQC; ++k) QCELL[5 * k + 4] = 0.0f;
    }
}

void OBS1BAS6CK(Simulation& sim) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    const int out_unit = sim.IUGLOB;

    // The check works on upper-case copies, so "Well1" and "WELL1" count as duplicates while
    // OBSNAM itself keeps its spelling and order.
    std::vector<FixedStr<12>> names(static_cast<std::size_t>(o.ND));
    for (int n = 1; n <= o.ND; ++n) UCASE(sim.drv.OBSNAM.at(n).view(), names[static_cast<std::size_t>(n - 1)], 1);
    SHELLSORT(names);
    bool duplicates = false;
    // Sorting has put equal names side by side, so comparing neighbours is enough. A name used
    // three times is reported twice. Duplicates lead to a warning, not to a stop.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (names[i].view() == names[i + 1].view()) {
            io.write(out_unit, "(/,1X,'*** Duplicate OBSNAM: ',A)", names[i]);
            duplicates = true;
        }
    }
    if (duplicates) {
        io.write(out_unit,
                 "(/,1X,'*** WARNING:  THE OBSERVATION DATA SET CONTAINS DUPLICATE OBSERVATION NAMES.',/,"
                 "1X,'*** FUTURE VERSIONS OF VELDRAN MAY NOT ALLOW DUPLICATION OF OBSERVATION NAMES.')");
    }

    // The stop is delayed to the end so that every count message is written before the run
    // finishes.
    bool stop = false;
    if (o.NQCREAD > o.NQC || o.NQTREAD > o.NQT) {
        io.write(out_unit,
                 "(/,' NUMBER OF NODES IN THE NQ CELL GROUPS, ',I5,' > NQC (',I5,')  OR  NUMBER FLOW OBSERVATIONS',"
                 "I5,' > NQT (',I5,') -- STOP EXECUTION (OBS1BAS6CK)',/)",
                 o.NQCREAD, o.NQC, o.NQTREAD, o.NQT);
        stop = true;
    }
    // Too few cells is harmless to the numbering: NQC is lowered and later loops cover only the
    // cells read. The reservation and NQCDIM keep the declared size.
    if (o.NQCREAD < o.NQC) {
        io.write(out_unit, "(/,' NQC CAN BE REDUCED FROM',I5,' TO',I5)", o.NQC, o.NQCREAD);
        o.NQC = o.NQCREAD;
    }
    // A shortfall of flow observations does stop the run: NQT is already part of ND, so the list
    // would contain entries that no reader filled.
    if (o.NQTREAD < o.NQT) {
        io.write(out_unit, "(/,' NQT CAN BE REDUCED FROM',I5,' TO',I5)", o.NQT, o.NQTREAD);
        io.write(out_unit,
                 "(/,' NQT (SUM OF NQTRV, NQTDR, NQTGB, AND NQTST) IS ',I5,' BUT NEEDS TO ',/,"
                 "'EQUAL THE ACTUAL TOTAL NUMBER OF FLOW OBSERVATIONS,',I5,' -- STOP EXECUTION (OBS1BAS6CK)')",
                 o.NQT, o.NQTREAD);
        stop = true;
    }
    if (stop) USTOP(" ");
}

// --- per pass -----------------------------------------------------------------------------------

void OBS1BAS6FM(Simulation& sim) {
    Obs1Bas6& o = sim.obs;
    float* OBSSIM = sim.X.ptr(o.loc.OBSSIM);
    float* OBSWT = sim.X.ptr(o.loc.OBSWT);
    // An omitted observation is marked by a negative weight, and taking the absolute value brings
    // it back for the new pass: -0.25 becomes 0.25. The size of the weight must therefore survive
    // the omission.
    for (int n = 0; n < o.ND; ++n) {
        OBSSIM[n] = 0.0f;
        OBSWT[n] = std::fabs(OBSWT[n]);
    }
    // Non-head observations have their mark on the diagonal of FLOWWT as well; off-diagonal
    // covariance terms may be truly negative and are left untouched.
    float* FLOWWT = sim.X.ptr(o.loc.FLOWWT);
    const std::size_t dim = static_cast<std::size_t>(o.NDMHDIM);
    for (std::size_t j = 0; j < static_cast<std::size_t>(o.NDMH); ++j)
        FLOWWT[j * dim + j] = std::fabs(FLOWWT[j * dim + j]);
}

void OBS1BAS6DR(Simulation& sim) {
    const Obs1Bas6& o = sim.obs;
    // The product is 64-bit, and zero parameters or observations leave the array alone. The fill
    // fits the reservation of NPLIST * (ND + 1) elements as long as NPE does not exceed NPLIST.
    const std::int64_t n = static_cast<std::int64_t>(sim.drv.NPE) * o.ND;
    if (n <= 0) return;
    float* OBSSENS = sim.X.ptr(o.loc.OBSSENS);
    std::fill(OBSSENS, OBSSENS + n, 0.0f);
}

void OBS1BAS6IQ(Simulation& sim) {
    const Obs1Bas6& o = sim.obs;
    // Without flow cells QCELL was never reserved, and its preset location would make the loop
    // write at the start of X.
    if (o.NQC <= 0) return;
    float* QCELL = sim.X.ptr(o.loc.QCELL);
    for (int k = 0; k < o.NQC; ++k) QCELL[5 * k + 4] = 0.0f;
}

void OBS1BAS6SS(Simulation& sim) {
    if (sim.PERNUM != sim.NPER || sim.STEPNUM != sim.NTSTEP[sim.NPER]) return;
    Obs1Bas6& o = sim.obs;
    const DriverState& d = sim.drv;

    // The later test wins, so convergence or a negative PROCMODE gives 2 whatever IPRINT says. An
    // unconverged iteration 3 with IPRINT 0 gives 0, while iteration 1 gives 1.
    int print = 0;
    if (sim.PROCMODE >= 0 && (d.IPRINT != 0 || d.PESITER == 1)) print = 1;
    if (d.PESCONV != 0 || sim.PROCMODE < 0) print = 2;
    // The pass after convergence has its own slot, so it does not overwrite the last iteration:
    // convergence at PESITER 4 stores in slot 5.
    const int slot = d.PESCONV != 0 ? d.PESITER + 1 : d.PESITER;

    // This call has to come first, since it sets the SSWROBS and SSWRTOT that are stored and shown
    // below.
    SOBS1BAS6OH(sim, sim.IULIST, print, slot);

    // A slot outside the PESMAXIT + 1 reserved elements, such as 0 when PESITER is 0, is not
    // stored. Locations name the first element, hence the slot - 1.
    if (slot >= 1 && slot <= sim.PESMAXIT + 1) {
        sim.X.at(o.loc.SSWROBSH + slot - 1) = o.SSWROBS;
        sim.X.at(o.loc.SSWRTOTH + slot - 1) = o.SSWRTOT;
    }
    if (sim.run.is_master() && d.IOSTAR != 1)
        sim.io.write(CONSOLE, "(/,'   TOTAL SUM OF SQUARED, WEIGHTED RESIDUALS:',G10.3,/)", o.SSWRTOT);
    // The sensitivities of the last pass in which they were formed.
    if (sim.run.is_master() && d.PESCONV != 0 && d.LASTX == 0 && sim.SENFLG > 0) SOBS1BAS6ST(sim, d.PESITER);
}

}  // namespace vld
