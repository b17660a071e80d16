// Parameter-estimation process: the PES file in its three moments (first
// data line at define time, items 1 to 5 at allocate time, the rest at read
// time), the segments, and the check made at the start of every pass.
#include "estimation/pes1bas6.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "estimation/pes1bas6_arrays.hpp"
#include "estimation/pes1bas6_prior.hpp"
#include "estimation/pes1gau1.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// A unit of 0 or below means the PES type is not in use; PES1BAS6DF tests for that, while the
// later phases take the unit as it stands.
int pes_unit(const Simulation& sim) { return sim.TYPEUNIT[slot::PES]; }

// The message unit: the global file, the screen before it is open.
int message_unit(const Simulation& sim) { return sim.IUGLOB > 0 && sim.io.is_open(sim.IUGLOB) ? sim.IUGLOB : CONSOLE; }

// A PES file that ends (or fails to read) before ITEM: the message names the
// file and the item, and the run stops.
[[noreturn]] void stop_on_pes_read(Simulation& sim, int IN, std::string_view item, const fmt::ReadResult& r) {
    // The end of the file gets a fixed phrase, while a failed read brings its own text in
    // r.message.
    const std::string what = r.status == fmt::ReadStatus::End ? std::string("END OF FILE") : r.message;
    sim.io.write(message_unit(sim),
                 "(/,1X,'ERROR READING ',A,' OF THE PES FILE ON UNIT',I4,' (',A,'): ',A,/,1X,"
                 "'-- STOP EXECUTION (PES1BAS6)')",
                 item, IN, sim.io.name_of(IN), what);
    // The message has already been written, so the stop carries a blank one; run_program then
    // names the file that holds the message instead of printing it again.
    USTOP(" ");
}

// The first data line (item 1) after its comment lines, echoed to out_unit when
// it is above 0.
void read_item1(Simulation& sim, int IN, int out_unit, FixedStr<200>& line) {
    // URDCOM stops the run itself when it cannot deliver a line. The stop is caught only to add
    // which item was wanted, then thrown on so that the run still ends.
    try {
        URDCOM(sim.io, IN, out_unit, line);
    } catch (const StopRun&) {
        sim.io.write(message_unit(sim),
                     "(1X,'-- LOOKING FOR ITEM 1 (MAX-ITER, MAX-CHANGE, TOL, SOSC) OF THE PES FILE ON UNIT',I4,"
                     "' (',A,')')",
                     IN, sim.io.name_of(IN));
        throw;
    }
}

// One of items 2 to 5: the next line exactly.
void read_item(Simulation& sim, int IN, std::string_view item, FixedStr<200>& line) {
    // Unlike item 1, these items have no comment lines skipped before them: a comment placed
    // between items 1 and 5 would be read as the values of the next item.
    const fmt::ReadResult r = sim.io.read_line(IN, line);
    if (!r.ok()) stop_on_pes_read(sim, IN, item, r);
}

// The words of one item line: integers and reals in turn.
class Words {
public:
    // Only references are kept, so the line must outlive this object. The column starts at 1 for
    // each new object, which is why every item line gets its own Words in its own block.
    Words(Simulation& sim, FixedStr<200>& line, int IN) : sim_(sim), line_(line), in_(IN) {}
    int integer() {
        int n = 0;
        float r = 0.0f;
        // Code 2 asks URWORD for an integer. It also moves col_ past the word, so calls must
        // follow the order of the values on the line, one statement each: as arguments of a single
        // call they could be evaluated in any order.
        URWORD(sim_.io, line_, col_, start_, stop_, 2, n, r, sim_.IUGLOB, in_);
        return n;
    }
    float real() {
        int n = 0;
        float r = 0.0f;
        // Code 3 asks for a real; otherwise this works as integer() does and shares its column, so
        // the two can be mixed freely along a line.
        URWORD(sim_.io, line_, col_, start_, stop_, 3, n, r, sim_.IUGLOB, in_);
        return r;
    }

private:
    Simulation& sim_;
    FixedStr<200>& line_;
    int in_;
    // The column where the next search begins and the bounds of the last word found, all counted
    // from 1.
    int col_ = 1, start_ = 0, stop_ = 0;
};

// The format is written without values, so a message that needs numbers is written by its caller,
// followed by USTOP.
[[noreturn]] void stop_with(Simulation& sim, std::string_view format) {
    sim.io.write(sim.IUGLOB, format);
    USTOP(" ");
}

}  // namespace

// Turns the stored segment locations into pointers for one routine's use. It is valid only after
// reserve_segments has set the locations. The pointers are indexed from 0, while parameters,
// equations and iterations are numbered from 1, hence the i - 1 in the callers. The statistics and
// eigenvalue segments are not part of this view.
PesArrays pes_arrays(Simulation& sim) {
    const Pes1Bas6::Locations& l = sim.pes.loc;
    PesArrays a{};
    a.PRIWT = sim.X.ptr(l.PRIWT);
    a.PRCVAL = sim.X.ptr(l.PRCVAL);
    a.PRCWT = sim.X.ptr(l.PRCWT);
    a.PRCWTSQ = sim.X.ptr(l.PRCWTSQ);
    a.PRCWK = sim.Z.ptr(l.PRCWK);
    a.PRCWK1 = sim.Z.ptr(l.PRCWK1);
    a.IPRCPAR = sim.IX.ptr(l.IPRCPAR);
    a.IPNG = sim.IX.ptr(l.IPNG);
    a.PARHIST = sim.X.ptr(l.PARHIST);
    a.PRIEQ = sim.X.ptr(l.PRIEQ);
    a.NEGRAD = sim.Z.ptr(l.NEGRAD);
    a.NEMAT = sim.Z.ptr(l.NEMAT);
    a.NESCALE = sim.Z.ptr(l.NESCALE);
    a.PARSTEP = sim.Z.ptr(l.PARSTEP);
    a.HISTCHG = sim.Z.ptr(l.HISTCHG);
    a.ITERPNUM = sim.IX.ptr(l.ITERPNUM);
    a.HISTDAMP = sim.X.ptr(l.HISTDAMP);
    a.HISTMAXCHG = sim.X.ptr(l.HISTMAXCHG);
    a.HISTAMP = sim.X.ptr(l.HISTAMP);
    a.QNMAT = sim.Z.ptr(l.QNMAT);
    a.QNWORK = sim.Z.ptr(l.QNWORK);
    a.QNSVEC = sim.Z.ptr(l.QNSVEC);
    a.QNGRAD = sim.Z.ptr(l.QNGRAD);
    // This segment is reserved with the estimation ones, but its location is kept with the
    // observations.
    a.SSWRPI = sim.X.ptr(sim.obs.loc.SSWRPI);
    return a;
}

// --- define phase ----------------------------------------------------------------------

void PES1BAS6DF(Simulation& sim) {
    // All defaults are set before the PES unit is looked at, so a simulation without parameter
    // estimation leaves with a complete, inactive state.
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    // The whole structure is replaced, its segment locations included, so this has to come before
    // PES1BAS6AL reserves anything.
    p = Pes1Bas6{};
    d.SOSC = 0.0f;
    d.SOSR = 0.0f;
    sim.PESMAXIT = 1;
    d.IBEFLG = 0;
    d.IYCFLG = -1;
    d.IPRINT = 0;
    d.LASTX = 0;
    d.IOSTAR = 0;
    d.n_prior_equations = 0;
    d.n_correlated_prior = 0;
    // MPR and IPR serve as dimensions and are kept at 1 or more; the true counts, which may be 0,
    // are n_prior_equations and n_correlated_prior.
    d.MPR = 1;
    d.IPR = 1;
    d.PESCONV = 0;
    d.ITERFINAL = 0;
    d.IPASS = 0;
    d.SINGFLG = 0;
    const int IN = pes_unit(sim);
    // The flag is set before the return, so it is 0 rather than left over when there is no PES
    // file.
    sim.PESFLG = IN > 0 ? 1 : 0;
    if (IN <= 0) return;

    // MAX-ITER sizes the observation and sensitivity allocations and the run
    // mode before the file is read in full.
    FixedStr<200> line;
    // An echo unit of 0 keeps this early look silent; the same line is echoed when PES1BAS6AL
    // reads it again.
    read_item1(sim, IN, 0, line);
    int colnext = 1, wordfirst = 0, wordlast = 0;
    float r = 0.0f;
    // The value goes in as read, so it can still be 0 or negative here; read_iteration_controls
    // later replaces or refuses such values.
    URWORD(sim.io, line, colnext, wordfirst, wordlast, 2, sim.PESMAXIT, r, message_unit(sim), IN);
    // Without the rewind, PES1BAS6AL would start at the second data line and take item 2 for item
    // 1.
    sim.io.rewind(IN);
}

// --- allocate phase -------------------------------------------------------------------------

namespace {

// Item 1: MAX-ITER, MAX-CHANGE, TOL and SOSC. A MAX-ITER of 0 forces
// convergence in one iteration; a negative one, or one more than the
// per-iteration tables can hold, stops the run.
void read_iteration_controls(Simulation& sim, int IN, int out_unit, FixedStr<200>& line) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    read_item1(sim, IN, out_unit, line);
    {
        Words w(sim, line, IN);
        // MAXITER_READ keeps what the user gave, whereas PESMAXIT may be changed below. For a
        // MAX-ITER of 0 they end as 0 and 1, and the IYCFLG check on item 2 depends on that
        // difference.
        p.MAXITER_READ = w.integer();
        p.MAXCHANGE = w.real();
        p.TOL = w.real();
        d.SOSC = w.real();
    }
    sim.PESMAXIT = p.MAXITER_READ;
    io.write(out_unit,
             "(/,' MAXIMUM NUMBER OF PARAMETER-ESTIMATION ITERATIONS (MAX-ITER)  =',1X,I5,/,"
             "' MAXIMUM PARAMETER CORRECTION (MAX-CHANGE) ------------------- =',1X,G11.5,/,"
             "' CLOSURE CRITERION (TOL) ------------------------------------- =',1X,G11.5,/,"
             "' SUM OF SQUARES CLOSURE CRITERION (SOSC) --------------------- =',1X,G11.5)",
             p.MAXITER_READ, p.MAXCHANGE, p.TOL, d.SOSC);
    if (p.MAXITER_READ == 0) {
        // One iteration is still counted, since PESMAXIT also sizes tables. The huge TOL lets
        // practically any change meet the closure criterion, and the tiny MAX-CHANGE keeps the
        // parameters almost where they started.
        sim.PESMAXIT = 1;
        p.MAXCHANGE = 1.0E-6f;
        p.TOL = 1.0E35f;
        io.write(out_unit,
                 "(/,' MAX-ITER SPECIFIED AS ZERO -- MAX-CHANGE HAS BEEN SET TO ',1P,G8.1,' AND TOL HAS',/,"
                 "' BEEN SET TO ',G8.1,' TO FORCE CONVERGENCE IN ONE PARAMETER-ESTIMATION ITERATION')",
                 p.MAXCHANGE, p.TOL);
    } else if (p.MAXITER_READ < 0) {
        stop_with(sim, "(/,' ERROR: MAX-ITER IS LESS THAN ZERO -- STOP EXECUTION (PES1BAS6AL)')");
    }
    // MAX-ITER + 1 sizes the per-iteration tables, the largest of them with
    // NPLIST values per iteration.
    if (const std::int64_t most = sim.X.room_for(std::max(d.NPLIST, 1)) - 1; p.MAXITER_READ > most) {
        // The room is counted in rows of NPLIST values, at least one value each, and one row is
        // set aside for the extra entry of the tables. With room for 101 rows the limit is 100: a
        // MAX-ITER of 100 passes and 101 stops here, before any segment is reserved.
        io.write(out_unit,
                 "(/,' ERROR: MAX-ITER OF ITEM 1 OF THE PES FILE ON UNIT',I4,' (',A,') IS',I11,':',/,"
                 "' THE PER-ITERATION TABLES OF',I6,' VALUES IN THE X ARRAY HOLD AT MOST',I11,' ITERATIONS',/,"
                 "' -- STOP EXECUTION (PES1BAS6AL)')",
                 IN, io.name_of(IN), p.MAXITER_READ, std::max(d.NPLIST, 1), most);
        USTOP(" ");
    }
}

// Item 2: the output flags for the other programs, the screen and the
// Newton and Fletcher-Reeves adjustments, SOSR and the Marquardt
// parameter's increments, and IAP, each checked.
void read_regression_options(Simulation& sim, int IN, int out_unit, FixedStr<200>& line) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    read_item(sim, IN, "ITEM 2 (IBEFLG, IYCFLG, IOSTAR, NOPT, NFIT, SOSR, RMAR, RMARM, IAP)", line);
    {
        Words w(sim, line, IN);
        d.IBEFLG = w.integer();
        d.IYCFLG = w.integer();
        d.IOSTAR = w.integer();
        p.NOPT = w.integer();
        p.NFIT = w.integer();
        d.SOSR = w.real();
        p.RMAR = w.real();
        p.RMARM = w.real();
        p.IAP = w.integer();
    }
    io.write(out_unit,
             "(/,' FLAG TO GENERATE INPUT NEEDED BY KORBEL (IBEFLG) -------- =',1X,I5,/,"
             "' FLAG TO GENERATE INPUT NEEDED BY VESTRIM (IYCFLG) -------- =',1X,I5,/,"
             "' OMIT PRINTING TO SCREEN (IF = 1) (IOSTAR) ------------------- =',1X,I5,/,"
             "' ADJUST GAUSS-NEWTON MATRIX WITH NEWTON UPDATES (IF = 1)(NOPT) =',1X,I5,/,"
             "' NUMBER OF FLETCHER-REEVES ITERATIONS (NFIT) ----------------- =',1X,I5,/,"
             "' CRITERION FOR ADDING MATRIX R (SOSR) ------------------------ =',1X,G11.5,/,"
             "' VALUE USED TO INCREMENT MARQUARDT PARAMETER (RMAR) ---------- =',1X,G11.5,/,"
             "' MARQUARDT PARAMETER MULTIPLIER (RMARM) ---------------------- =',1X,G11.5,/,"
             "' APPLY MAX-CHANGE IN REGRESSION SPACE (IF = 1) (IAP) --------- =',1X,I5)",
             d.IBEFLG, d.IYCFLG, d.IOSTAR, p.NOPT, p.NFIT, d.SOSR, p.RMAR, p.RMARM, p.IAP);
    // The value 2 is accepted here but acted on only after item 5, when PES1BAS6AL calls
    // parameter_set_mode.
    if (d.IBEFLG < 0 || d.IBEFLG > 2)
        stop_with(sim, "(/,' ERROR: IBEFLG MUST BE 0, 1, OR 2 -- STOP EXECUTION (PES1BAS6AL)')");
    if (d.IYCFLG < -1 || d.IYCFLG > 2)
        stop_with(sim, "(/,' ERROR: IYCFLG MUST BE -1, 0, 1, OR 2 -- STOP EXECUTION (PES1BAS6AL)')");
    // The test needs the value as read: PESMAXIT is already 1 when MAX-ITER was 0, so testing it
    // would refuse the very input that is required.
    if (p.MAXITER_READ != 0 && d.IYCFLG > 0)
        stop_with(sim, "(/,' ERROR: MAX-ITER MUST BE SET TO 0 WHEN IYCFLG > 0 -- STOP EXECUTION (PES1BAS6AL)')");
    // A value that is not positive is replaced, not refused. This must come before the
    // marquardt_raises test, which has to judge the increment that will really be used.
    if (p.RMAR <= 0.0f) {
        p.RMAR = 0.001f;
        io.write(out_unit, "(/,' *** RMAR MUST BE > 0.  IT HAS BEEN SET TO',F6.3)", p.RMAR);
    }
    if (p.IAP != 0 && p.IAP != 1) stop_with(sim, "(/,' ERROR: IAP MUST BE 0 OR 1 -- STOP EXECUTION (PES1BAS6AL)')");
    // The Marquardt loop of every update ends only when its direction is
    // accepted or its parameter passes 1.0; with a direction that is never
    // accepted (a CSA of 1 or more, a matrix that stays singular) it would
    // run without end unless RMAR and RMARM take the parameter past 1.0.
    if (marquardt_raises(p.RMAR, p.RMARM) == 0) {
        // For example, RMAR 0.001 with RMARM 1.5 gives 0.001, 0.0025, 0.00475 and so on, about
        // 0.874 after 15 raises and 1.31 after 16, which passes 1.0. With RMARM 0.5 the values
        // only approach 0.002, so that pair ends here.
        io.write(out_unit,
                 "(/,' ERROR: WITH RMAR =',1X,G11.5,' AND RMARM =',1X,G11.5,' (ITEM 2 OF THE PES FILE) THE',/,"
                 "' MARQUARDT PARAMETER, RAISED AS RMARM x AMP + RMAR FROM 0, DOES NOT EXCEED 1.0',/,"
                 "' WITHIN',I6,' RAISES: A LARGER RMAR OR RMARM IS NEEDED -- STOP EXECUTION (PES1BAS6AL)')",
                 p.RMAR, p.RMARM, MARQUARDT_RAISES_LIMIT);
        USTOP(" ");
    }
}

// Item 3: what is printed of the statistics, each iteration and at the end.
void read_printing_options(Simulation& sim, int IN, int out_unit, FixedStr<200>& line) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    read_item(sim, IN, "ITEM 3 (IPRCOV, IPRINT, LPRINT)", line);
    {
        Words w(sim, line, IN);
        p.IPRCOV = w.integer();
        d.IPRINT = w.integer();
        p.LPRINT = w.integer();
    }
    io.write(out_unit,
             "(/,' FORMAT CODE FOR COVARIANCE AND CORRELATION MATRICES (IPRCOV)  =',1X,I5,/,"
             "' PRINT PARAMETER-ESTIMATION STATISTICS',/,"
             "'     EACH ITERATION (IF > 0)  (IPRINT) ----------------------- =',1X,I5,/,"
             "' PRINT EIGENVALUES AND EIGENVECTORS OF',/,"
             "'     COVARIANCE MATRIX (IF > 0)  (LPRINT) -------------------- =',1X,I5)",
             p.IPRCOV, d.IPRINT, p.LPRINT);
}

// Item 4: CSA, FCONV and LASTX.
void read_search_options(Simulation& sim, int IN, int out_unit, FixedStr<200>& line) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    read_item(sim, IN, "ITEM 4 (CSA, FCONV, LASTX)", line);
    {
        Words w(sim, line, IN);
        p.CSA = w.real();
        // At 0 or below, FCONV switches off the loosening of the convergence criteria in
        // PES1BAS6CK.
        p.FCONV = w.real();
        d.LASTX = w.integer();
    }
    io.write(out_unit,
             "(/,' SEARCH DIRECTION ADJUSTMENT PARAMETER (CSA) ----------------- =',1X,G11.5,/,"
             "' MODIFY CONVERGENCE CRITERIA (IF > 0) (FCONV) ---------------- =',1X,G11.5,/,"
             "' CALCULATE SENSITIVITIES USING FINAL',/,"
             "'     PARAMETER ESTIMATES (IF > 0) (LASTX) -------------------- =',1X,I5)",
             p.CSA, p.FCONV, d.LASTX);
}

// The counts of the prior information of item 5.
struct PriorCounts {
    // The counts as read, where 0 is valid. They are held apart from the DriverState members of
    // the same names, which PES1BAS6AL raises to at least 1.
    int IPR = 0, MPR = 0;
};

// Item 5: NPNG and the counts of the correlated prior (IPR) and of the
// prior-information equations (MPR), none negative.
PriorCounts read_prior_counts(Simulation& sim, int IN, int out_unit, FixedStr<200>& line) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    read_item(sim, IN, "ITEM 5 (NPNG, IPR, MPR)", line);
    PriorCounts counts;
    {
        Words w(sim, line, IN);
        p.NPNG = w.integer();
        counts.IPR = w.integer();
        counts.MPR = w.integer();
    }
    io.write(out_unit,
             "(/,' NUMBER OF USUALLY POS. PARAMETERS THAT MAY BE NEGATIVE (NPNG) =',1X,I5,/,"
             "' NUMBER OF PARAMETERS WITH CORRELATED PRIOR INFORMATION (IPR)  =',1X,I5,/,"
             "' NUMBER OF PRIOR-INFORMATION EQUATIONS (MPR) ----------------- =',1X,I5)",
             p.NPNG, counts.IPR, counts.MPR);
    // Counts that size segments: a negative one would reserve nothing and
    // later be read as a count.
    if (p.NPNG < 0 || counts.IPR < 0 || counts.MPR < 0)
        stop_with(sim,
                  "(/,' ERROR: NPNG, IPR AND MPR OF ITEM 5 OF THE PES FILE MUST NOT BE NEGATIVE',/,"
                  "' -- STOP EXECUTION (PES1BAS6AL)')");
    // PES1BAS6RP sizes its list of names from NPNG, so the bound also limits that list. The
    // message spells the limit out as 500 and has to follow any change of MXPAR.
    if (p.NPNG > MXPAR)
        stop_with(sim,
                  "(/,' ERROR: NPNG OF ITEM 5 OF THE PES FILE MUST NOT EXCEED 500',/,"
                  "' -- STOP EXECUTION (PES1BAS6AL)')");
    return counts;
}

// The parameter-set mode (IBEFLG 2) runs the observations only.
void parameter_set_mode(Simulation& sim, int out_unit) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    // These assignments override values from items 1 to 4, so the call must come after all items
    // are read. IBEFLG itself stays 2, and PES1BAS6RP therefore still works out the F statistic.
    sim.SENFLG = 0;
    sim.PESFLG = 0;
    // step_output_and_observations handles observations for any PROCMODE other than -3, so -1
    // keeps them going while the two flags above are 0.
    sim.PROCMODE = -1;
    d.LASTX = 0;
    d.IYCFLG = -1;
    // Set before reserve_segments runs, so the tables of MI + 1 entries shrink to two.
    sim.PESMAXIT = 1;
    d.IOSTAR = 0;
    d.IPRINT = 0;
    p.LPRINT = 0;
    io.write(out_unit,
             "(/,' SEN AND PES PROCESSES ARE DEACTIVATED BECAUSE IBEFLG = 2 -- SECOND INPUT',/,"
             "' FILE FOR KORBEL WILL BE GENERATED')");
}

// The segments of the estimation: the prior information, the per-parameter
// and per-iteration tables, the normal equations and the quasi-Newton work.
void reserve_segments(Simulation& sim, std::int64_t IPR, std::int64_t MPR) {
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    Pes1Bas6::Locations& l = p.loc;
    // The tables cover every listed parameter, not just the NPE estimated ones. The 64-bit types
    // keep products such as NP * NP and (MI + 1) * NP from overflowing an int.
    const std::int64_t NP = d.NPLIST;
    const std::int64_t MI = sim.PESMAXIT;
    l.PRIWT = sim.X.reserve(MPR);
    l.PRCVAL = sim.X.reserve(IPR);
    // The extra element keeps the segment from being empty when there is no correlated prior: an
    // IPR of 0 still reserves one value.
    l.PRCWT = sim.X.reserve(IPR * IPR + 1);
    l.PRCWTSQ = sim.X.reserve(IPR * IPR + 1);
    l.PRCWK = sim.Z.reserve(IPR * IPR + 1);
    l.PRCWK1 = sim.Z.reserve(IPR + 1);
    l.IPRCPAR = sim.IX.reserve(IPR + 1);
    l.IPNG = sim.IX.reserve(p.NPNG);
    // One set of parameter values per iteration plus one more: 10 iterations of 5 parameters take
    // 55 values. This is the table that the MAX-ITER limit in read_iteration_controls is worked
    // out for.
    l.PARHIST = sim.X.reserve((MI + 1) * NP);
    // One column per equation: NP coefficients, then the prior estimate in the last row. With 5
    // parameters and 2 equations that is 12 values; the second column starts at offset 6 and its
    // estimate is at offset 11.
    l.PRIEQ = sim.X.reserve((NP + 1) * MPR);
    l.PARSTAT = sim.X.reserve(9 * NP);
    l.NEGRAD = sim.Z.reserve(NP);
    l.NEMAT = sim.Z.reserve(NP * NP);
    l.NESCALE = sim.Z.reserve(NP);
    // The location is dropped on purpose: this only lengthens the room that starts at NESCALE to
    // IPR + 1 values, so it must stay directly after that segment. With NP 3 and IPR 5 it adds 3
    // to the 3 already there, making 6.
    if (NP <= IPR) sim.Z.reserve(IPR - NP + 1);
    l.PARSTEP = sim.Z.reserve(NP);
    l.EIGVAL = sim.Z.reserve(NP);
    l.EIGVEC = sim.Z.reserve(NP * NP);
    l.EIGWORK = sim.Z.reserve(NP);
    sim.obs.loc.SSWRPI = sim.X.reserve(MI + 1);
    sim.obs.loc.SSWRIT = sim.X.reserve(MI + 1);
    l.HISTCHG = sim.Z.reserve(MI + 1);
    // Entries 0 to PESMAXIT, the range that PES1BAS6RP clears; the three tables after it have no
    // extra entry.
    l.ITERPNUM = sim.IX.reserve(MI + 1);
    l.HISTDAMP = sim.X.reserve(MI);
    l.HISTMAXCHG = sim.X.reserve(MI);
    l.HISTAMP = sim.X.reserve(MI);
    // With integer division, 5 parameters give 12 + 5 = 17 values, against the 15 of a triangle
    // with its diagonal.
    l.QNMAT = sim.Z.reserve(NP * NP / 2 + NP);
    l.QNWORK = sim.Z.reserve(NP);
    l.QNSVEC = sim.Z.reserve(NP);
    l.QNGRAD = sim.Z.reserve(NP);
}

}  // namespace

// Reads items 1 to 5 and only then reserves the segments, because their sizes come from items 1
// and 5 and from the mode chosen in item 2. Each reader takes the next line of the file, so the
// calls must keep this order. The file is left open and positioned at item 6, where PES1BAS6RP
// goes on.
void PES1BAS6AL(Simulation& sim) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    const int IN = pes_unit(sim);
    const int out_unit = sim.IUGLOB;
    // The positions before anything is reserved; the element counts printed at the end are the
    // differences from these.
    const std::int64_t x0 = sim.X.next(), z0 = sim.Z.next(), ix0 = sim.IX.next();

    sim.TYPEREW[slot::PES] = 0;
    io.write(out_unit,
             "(/,' PES1BAS6 -- PARAMETER-ESTIMATION PROCESS, VERSION 1.0, 07/22/99',/,' INPUT READ FROM UNIT ',I4)",
             IN);

    FixedStr<200> line;
    read_iteration_controls(sim, IN, out_unit, line);
    read_regression_options(sim, IN, out_unit, line);
    read_printing_options(sim, IN, out_unit, line);
    read_search_options(sim, IN, out_unit, line);
    const PriorCounts counts = read_prior_counts(sim, IN, out_unit, line);
    if (d.IBEFLG == 2) parameter_set_mode(sim, out_unit);

    // Loops over the prior information must use these true counts. The MPR and IPR below are at
    // least 1 and would make a loop visit an equation that does not exist.
    d.n_prior_equations = counts.MPR;
    d.n_correlated_prior = counts.IPR;
    d.MPR = std::max(counts.MPR, 1);
    d.IPR = std::max(counts.IPR, 1);
    p.NPNGD = std::max(p.NPNG, 1);

    reserve_segments(sim, counts.IPR, counts.MPR);

    io.write(out_unit,
             "(/,1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR PARAMETER ESTIMATION',/,1X,I10,"
             "' ELEMENTS IN Z ARRAY ARE USED FOR PARAMETER ESTIMATION',/,1X,I10,"
             "' ELEMENTS IN IX ARRAY ARE USED FOR PARAMETER ESTIMATION')",
             sim.X.next() - x0, sim.Z.next() - z0, sim.IX.next() - ix0);
}

// --- read and prepare phase ---------------------------------------------------------------

void PES1BAS6RP(Simulation& sim) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    DriverState& d = sim.drv;
    const ParameterTables& par = sim.par;
    const int IN = pes_unit(sim);
    const int out_unit = sim.IUGLOB;
    // Bounds the loops over the parameter tables at MXPAR. It is not the spacing of the PRIEQ
    // columns, which follows the full NPLIST.
    const int NPLIST = std::min(d.NPLIST, MXPAR);
    const int MPR = d.n_prior_equations, IPR = d.n_correlated_prior;
    PesArrays a = pes_arrays(sim);
    const std::int32_t* LN = sim.IX.ptr(d.LN);

    // Item 6: parameters usually positive that may be negative.
    if (p.NPNG > 0) {
        std::vector<FixedStr<10>> names(static_cast<std::size_t>(p.NPNG));
        std::span<FixedStr<10>> list(names);
        const fmt::ReadResult r = io.read_list(IN, list);
        if (!r.ok()) stop_on_pes_read(sim, IN, "ITEM 6 (THE NPNG PARAMETER NAMES)", r);
        // Both names are compared in upper case, so the user's spelling of case does not matter.
        // The first match wins, and its number, counted from 1, is stored in IPNG; a name without
        // a match stops the run.
        for (int i = 1; i <= p.NPNG; ++i) {
            FixedStr<10>& name = names[static_cast<std::size_t>(i - 1)];
            UPCASE(name);
            int found = 0;
            for (int j = 1; j <= NPLIST && found == 0; ++j)
                if (upper10(par.PARNAM[j].view()) == name) found = j;
            if (found == 0) {
                io.write(out_unit,
                         "(/,' ERROR: PARAMETER NAME \"',A,'\" NOT DEFINED',/,' -- STOP EXECUTION (PES1BAS6RP)')",
                         name.trimmed());
                USTOP(" ");
            }
            a.IPNG[i - 1] = found;
        }
        io.write(out_unit,
                 "(/,' PARAMETERS FOR WHICH PARTYP = HK, VK, VANI, VKCB, SS, SY, OR EVT,',/,"
                 "' BUT FOR WHICH PARAMETERS CAN BE NEGATIVE:')");
        for (const FixedStr<10>& name : names) io.write(out_unit, "(3X,A)", name);
    }

    for (int i = 0; i < IPR; ++i) a.IPRCPAR[i] = 0;
    for (int i = 0; i < MPR; ++i) a.PRIWT[i] = 0.0f;
    // The upper bound is included because the segment has PESMAXIT + 1 entries.
    for (int k = 0; k <= sim.PESMAXIT; ++k) a.ITERPNUM[k] = 0;

    // The clearing above has to come before these two calls, and the squaring and logarithms below
    // after them, since those work on what PRIWT and PRIEQ then hold.
    if (IPR > 0) SPES1BAS6WR(sim);
    if (MPR > 0) SPES1BAS6PI(sim);

    if (d.IBEFLG > 0) {
        // For 20 observations, 1 correlated prior item, 2 prior equations and 5 estimated
        // parameters this gives 1 + 20 + 2 - 5 = 18.
        const int dof = IPR + d.ND + MPR - d.NPE;
        if (dof < 1)
            io.write(out_unit,
                     "(/,' ERROR: WITH',I5,' OBSERVATIONS,',I5,' PRIOR ITEMS AND',I5,' ESTIMATED PARAMETERS THE F',"
                     "' STATISTIC FOR BEALE''S MEASURE HAS NO DEGREES OF FREEDOM')",
                     d.ND, IPR + MPR, d.NPE);
        p.FSTAT = SPES1BAS6FS(io, out_unit, d.NPE, dof);
        io.write(out_unit, "(/,' F STATISTIC FOR BEALE''S MEASURE SET TO (FSTAT) -------------- = ',G11.5)", p.FSTAT);
    }

    p.MAXCHANGE0 = p.MAXCHANGE;
    p.PESDAMP = 1.0;
    // Worked out once for PES1BAS6CK, which multiplies it by the current PESDAMP and divides it by
    // TOL.
    p.FCONVX10 = 10.0f * p.FCONV;
    // The size is only ever raised, so a larger need already noted there is kept.
    sim.obs.NRESWK = std::max(sim.obs.NRESWK, d.MPR);

    if (MPR > 0) {
        // The column length must match the one used in reserve_segments, so it takes NPLIST
        // without the MXPAR bound; otherwise each column after the first would be misplaced.
        const std::int64_t rows = static_cast<std::int64_t>(d.NPLIST) + 1;
        // Squared in place, so this may run only once on the values read; a second run would leave
        // fourth powers.
        for (int i = 0; i < MPR; ++i) a.PRIWT[i] = a.PRIWT[i] * a.PRIWT[i];
        for (int i = 1; i <= MPR; ++i) {
            float* column = a.PRIEQ + (i - 1) * rows;
            // Counts the parameters with a nonzero coefficient and, among them, those with LN
            // above 0. Coefficients 1, 0, 1 with LN 1, 0, 1 give 2 and 2, which is accepted; with
            // LN 1, 0, 0 they give 2 and 1, which is an error.
            int terms = 0, logged = 0;
            for (int j = 1; j <= NPLIST; ++j) {
                if (column[j - 1] == 0.0f) continue;
                ++terms;
                if (LN[j - 1] > 0) ++logged;
            }
            // The estimate is put in log space to match the log-transformed parameters of its
            // equation; the coefficients stay as they are.
            if (logged > 0) column[rows - 1] = std::log(column[rows - 1]);
            if (logged != 0 && logged != terms) {
                io.write(out_unit,
                         "(/,' PRIOR ESTIMATES OF PARAMETER SUMS EQUATION',I3,' INCLUDES MULTIPLE PARAMETERS BUT"
                         " ONLY SOME WITH LN > 0 --',/,' STOP EXECUTION (PES1BAS6RP)',/)",
                         i);
                // Only noted here, so that every faulty equation is reported before the common
                // stop below.
                sim.IFAIL = 1;
            }
        }
    }

    if (d.IYCFLG <= 0) {
        // ND / 3 is an integer division: with 20 observations it is 6, so 7 to 19 estimated
        // parameters bring the warning, 6 do not, and 20 or more are an error.
        if (d.NPE < d.ND && d.NPE > d.ND / 3)
            io.write(out_unit,
                     "(/,' WARNING -- NPE > ND/3 : YOU MAY BE TRYING TO ESTIMATE TOO MANY',/,"
                     "'    PARAMETERS FOR THE DATA (PES1BAS6RP)',/)");
        if (d.NPE >= d.ND) {
            io.write(out_unit,
                     "(/,' NUMBER OF OBSERVATIONS MUST BE GREATER THAN NUMBER OF PARAMETERS BEING',/,"
                     "' ESTIMATED -- STOP EXECUTION (PES1BAS6RP)')");
            sim.IFAIL = 1;
        }
    }
    // The one stop for the errors noted above; a failure already held in IFAIL from before this
    // routine ends the run here too.
    if (sim.IFAIL > 0)
        stop_with(sim, "(/,' ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)',/,' -- STOP EXECUTION (PES1BAS6RP)')");

    for (int i = 0; i < NPLIST; ++i) a.PARSTEP[i] = 0.0;
    // Item 6 and the prior information are the last reads of this unit here, and the later passes
    // work from the arrays.
    if (io.is_open(IN)) io.close(IN);
}

// --- every pass ---------------------------------------------------------------------------------

void PES1BAS6CK(Simulation& sim) {
    Units& io = sim.io;
    Pes1Bas6& p = sim.pes;
    const DriverState& d = sim.drv;
    const ParameterTables& par = sim.par;
    const int out_unit = sim.IUGLOB;
    if (p.FCONV > 0.0f) {
        // With FCONV 0.1, PESDAMP 1 and TOL 0.01 the factor is 1 / 0.01 = 100. A TOL of 0.0001
        // would give 10000, which is cut to 1000. A TOL of 0.2 gives 5, and anything under 10
        // becomes 1, so the criteria are then not loosened at all. The TOL set for a MAX-ITER of 0
        // also ends at 1.
        float factor = static_cast<float>(p.FCONVX10 * p.PESDAMP / p.TOL);
        if (factor > 1000.0f) factor = 1000.0f;
        if (factor < 10.0f) factor = 1.0f;
        sim.sen.CRITFAC = factor;
        io.write(out_unit, "(//,' CONVERGENCE CRITERIA INCREASED BY FACTOR OF',G14.5,//)", factor);
    }
    // The advice and the IPNG check depend on input that stays the same, so they are done in the
    // first pass alone; later passes take the other branch and write parameter values.
    if (d.IPASS == 1) {
        bool convertible = false;
        for (int k = 1; k <= sim.NUMLAY && !convertible; ++k) convertible = sim.LAYHDEP[k] > 0;
        if (convertible)
            io.write(out_unit,
                     "(/,' ***SUGGESTION FOR CONVERTIBLE LAYERS:',/,"
                     "' PERFORM INITIAL PARAMETER ESTIMATION RUNS WITH THE LAYERS',/,"
                     "' DESIGNATED AS CONFINED WITH ASSIGNED APPROXIMATE THICKNESSES',/,"
                     "' TO AVOID LONG EXECUTION TIMES AND EXCESSIVE FRUSTRATION.',/,"
                     "' CONVERT TO UNCONFINED AND CONVERTIBLE FOR FINAL PARAMETER ',/,"
                     "' ESTIMATION RUNS WHEN PARAMETERS ARE ALREADY CLOSE TO ',/,' OPTIMAL.')");
        // The names are padded with blanks to the four characters of PARTYP.
        static constexpr const char* usually_positive[] = {"HK  ", "VK  ", "VANI", "VKCB",
                                                           "SS  ", "SY  ", "EVT ", "ETS "};
        const PesArrays a = pes_arrays(sim);
        for (int i = 1; i <= p.NPNG; ++i) {
            // The number is a valid index because PES1BAS6RP stops on any name it cannot find.
            const int ip = a.IPNG[i - 1];
            const FixedStr<4>& type = par.PARTYP[ip];
            bool allowed = false;
            for (const char* t : usually_positive) allowed = allowed || type == t;
            if (!allowed) {
                io.write(out_unit,
                         "(/,' IPNG(',I3,')=',I3,'; PARTYP(',I3,')= ',A4,/,"
                         "' INCLUSION OF THIS PARAMETER IN IPNG IS WRONG OR UNNECESSARY   -- STOP EXECUTION"
                         " (PES1BAS6CK)')",
                         i, ip, ip, type);
                USTOP(" ");
            }
        }
    } else {
        // The heading needs a parameter-value file, but the call after it is made with or without
        // one.
        if (sim.obs.IUPARV > 0) io.write(sim.obs.IUPARV, "(' PARAMETER-VALUE SET ',I4,':')", d.IPASS);
        SPES1BAS6WB(sim, d.IPASS);
    }
}

}  // namespace vld
