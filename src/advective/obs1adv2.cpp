// Input of the advective-transport observations: item 1 and the
// reservations in the allocate phase, the porosity, the paths, the observed
// points and their variances or covariance matrix in the read phase, and the
// porosity rebuilt from its parameters before each tracking.
#include "advective/obs1adv2.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "context/simulation.hpp"
#include "global/one_record.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6_flow.hpp"
#include "platform/format.hpp"
#include "platform/stop.hpp"
#include "unitflow/hufutl2.hpp"

namespace vld {

namespace {

// Sets up observed particle paths in stages that share one Simulation. OBS1ADV2AL reads the counts
// and options and records offsets into the X and IX stores. OBS1ADV2RP turns those offsets into
// pointers, so it must run after the allocation, and fills the paths, times, observed coordinates
// and variances. SOBS1ADV2PRST refills the porosity that the read phase leaves unset when item 2
// defines parameters. Each observed point becomes KTDIM consecutive entries, numbered after the NH
// + NQT entries before them. Counts and cell indices are checked before they serve as subscripts,
// and bad input ends the run.
constexpr std::string_view kFile = "ADV2";

// Ends the run with a message that names the ADV2 file and what was wrong.
[[noreturn]] void stop_adv(Simulation& sim, int IN, const std::string& what, std::string_view routine) {
    sim.io.write(sim.IUGLOB,
                 "(/,1X,'ERROR IN THE ADV2 FILE ON UNIT',I4,' (FILE \"',A,'\"): ',A,/,1X,"
                 "'-- STOP EXECUTION (',A,')')",
                 IN, sim.io.name_of(IN), what, routine);
    // The function is declared noreturn, so USTOP must not come back. The callers rely on this:
    // the code after a failed check uses the value as if the check had passed.
    USTOP(" ");
}

// The next line that does not begin with "#" (comment lines echoed), read
// as a list of values; a line that does not read stops the run naming ITEM
// and CONTEXT.
template <class... A>
void read_line_items(Simulation& sim, int IN, std::string_view item, const std::string& context, A&... refs) {
    std::string line;
    {
        // URDCOM stops at the end of the file naming the unit; the item is
        // named here first so that the message says what was missing.
        if (sim.io.at_end(IN)) {
            fmt::ReadResult r;
            r.status = fmt::ReadStatus::End;
            stop_on_observation_read_error(sim, IN, kFile, item, context, "OBS1ADV2RP", r);
        }
        URDCOM(sim.io, IN, sim.IUGLOB, line);
    }
    // The items point at the caller's variables in argument order, so the order of the arguments
    // is the order in which the values must stand on the line.
    const fmt::InItem items[] = {fmt::InItem(refs)...};
    // The list read gets its text from this one line and not from the unit, so it works on exactly
    // the line that URDCOM returned.
    OneRecord src(line);
    const fmt::ReadResult r = fmt::read_list(std::span<const fmt::InItem>(items, sizeof...(A)), src);
    if (!r.ok()) stop_on_observation_read_error(sim, IN, kFile, item, context, "OBS1ADV2RP", r);
}

// Reference to element (I, J), both counted from 1, of a matrix stored by columns with NDMHDIM
// rows. With NDMHDIM 10, element (3, 2) lies 1 * 10 + 2 = 12 places past the start. Callers pass
// entry numbers with NH taken off. The product is formed in 64 bits because the matrix grows with
// the square of the number of entries.
float& FLOWWT(Simulation& sim, int I, int J) {
    return sim.X.at(sim.obs.loc.FLOWWT + static_cast<std::int64_t>(J - 1) * sim.obs.NDMHDIM + (I - 1));
}

}  // namespace

// --- item 1 ---------------------------------------------------------------------------------

void OBS1ADV2AL(Simulation& sim) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    Obs1Adv2& a = sim.adv;
    // Puts the whole state back to its defaults through the reference. Fields that are set only on
    // some branches, such as NPPOR and IPRPOR, keep these defaults when item 2 holds arrays.
    a = Obs1Adv2{};
    const int IN = sim.TYPEUNIT[slot::ADV2];
    const int out_unit = sim.IUGLOB;
    io.write(out_unit,
             "(/,' ADV2 -- OBSERVATION PROCESS (ADVECTIVE TRANSPORT',' OBSERVATIONS)',/,' VERSION 2.5.1, "
             "07/09/2003',/,' INPUT READ FROM UNIT ',I3)",
             IN);
    if (sim.OBSFLG < 1) {
        io.write(out_unit,
                 "(/,1X,'WARNING: OBSERVATION (OBS) FILE IS NOT LISTED BUT',' THE ADV OBSERVATION',/,"
                 "' FILE (ADV) IS',' LISTED -- TURNING OFF ADV OBSERVATIONS (OBS1ADV2AL)')");
        // At this return nothing has been reserved and the observation counts are unchanged.
        // OBS1ADV2RP takes its unit from this slot without testing it, so its caller has to skip
        // it when the slot is 0.
        sim.TYPEUNIT[slot::ADV2] = 0;
        return;
    }

    FixedStr<200> LINE;
    if (io.at_end(IN)) {
        fmt::ReadResult r;
        r.status = fmt::ReadStatus::End;
        stop_on_observation_read_error(sim, IN, kFile, "ITEM 1", std::string(), "OBS1ADV2AL", r);
    }
    URDCOM(io, IN, out_unit, LINE);
    // COLNEXT carries the scan position from one URWORD call to the next, so the order of the
    // calls is the order of the words in item 1. Code 2 stores an integer and code 3 a real
    // number; N and R only fill the argument that a call does not use.
    int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0, N = 0, NOBSADV = 0;
    float R = 0.0f;
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, a.NPTH, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, NOBSADV, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, a.IOUTADV, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, a.KTFLG, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, a.KTREV, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 3, N, a.ADVSTP, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 3, N, a.FSNK, out_unit, IN);
    // The eighth word is optional: anything that is not a number reads as 0.
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, a.IADVHUF, R, -1, IN);
    // A grid of one layer gives each point two entries, x and y; with more layers a third is added
    // for z. The entry counts and the numbering in the read phase follow from this value.
    a.KTDIM = sim.NUMLAY == 1 ? 2 : 3;

    // The values are printed as read, before the checks, so a number that stops the run still
    // appears in the output. IADVHUF can still be changed to 0 further down.
    io.write(out_unit,
             "(/,' NUMBER OF PARTICLES ................................',I5,/,"
             "' TOTAL NUMBER OF ADVECTIVE-TRANSPORT OBSERVATIONS ...',I5,/,"
             "' OUTPUT UNIT NUMBER FOR ADVECTIVE-TRANSPORT INFO ....',I5,/,/,"
             "' TWO- OR THREE-DIMENSIONAL TRACKING (KTDIM)..........',I5,/,"
             "' PARTICLE-TRACKING TIME-STEP FLAG (KTFLG)............',I5,/,"
             "' TIME STEP (IF KTFLG>1)..............................',G15.8,/,"
             "' FORWARD OR BACKWARD PARTICLE TRACKING (KTREV).......',I5,/,"
             "' WEAK SINK FLAG/FRACTION.............................',G15.8,/,"
             "' TRACKING IN HYDROGEOLOGIC UNITS (IADVHUF)...........',I5)",
             a.NPTH, NOBSADV, a.IOUTADV, a.KTDIM, a.KTFLG, a.ADVSTP, a.KTREV, a.FSNK, a.IADVHUF);

    if (a.KTREV != -1 && a.KTREV != 1) {
        io.write(out_unit, "(' KTREV NEEDS TO BE EQUAL TO -1 OR 1.  STOP EXECUTION ','(OBS1ADV2AL)')");
        USTOP(" ");
    }
    if (a.IOUTADV > 0 && !io.is_open(a.IOUTADV))
        stop_adv(sim, IN,
                 fmt::sprint("('THE OUTPUT UNIT IOUTADV (ITEM 1) ',I5,' IS NOT OPENED BY THE NAME FILE')", a.IOUTADV),
                 "OBS1ADV2AL");
    if (a.NPTH < 0 || NOBSADV < 0) stop_adv(sim, IN, "NPTH AND NOBSADV (ITEM 1) MUST NOT BE NEGATIVE", "OBS1ADV2AL");
    // The signs of the counts are settled above, before they are used as sizes. The test of ADVSTP
    // below is written as a negated comparison, so a NaN is refused as well; with KTFLG 1 its
    // value is not tested there.
    if (a.KTFLG < 1 || a.KTFLG > 3) stop_adv(sim, IN, "KTFLG (ITEM 1) MUST BE 1, 2 OR 3", "OBS1ADV2AL");
    if (a.KTFLG > 1 && !(a.ADVSTP > 0.0f))
        stop_adv(sim, IN, "ADVSTP (ITEM 1) MUST BE GREATER THAN 0 WHEN KTFLG IS ABOVE 1", "OBS1ADV2AL");
    if (sim.SENFLG > 0 && sim.TYPEUNIT[slot::LVDA] > 0)
        io.write(out_unit,
                 "(/,/,' *** WARNING:  THE LVDA PACKAGE AND SENSITIVITY PROCESS ARE ','ACTIVE',/,15X,"
                 "'SENSITIVITIES OF PARTICLE TRACKS TO ','NON-CONDUCTANCE',/,15X,"
                 "'PARAMETERS CANNOT BE CALCULATED AND WILL BE SET TO ZERO.',/)");
    // Tracking in units is switched off with a warning instead of a stop. This must be settled
    // before NPOR is chosen below, because IADVHUF decides both the number of porosity arrays and
    // how they are indexed.
    if (a.IADVHUF > 0) {
        if (sim.TYPEUNIT[slot::HUF2] <= 0) {
            io.write(out_unit, "(/,' *** WARNING: THE HUF PACKAGE IS NOT ACTVE',', IADVHUF WILL BE SET TO ZERO')");
            a.IADVHUF = 0;
        } else if (sim.TYPEUNIT[slot::LVDA] > 0) {
            a.IADVHUF = 0;
            io.write(out_unit,
                     "(/,' *** WARNING: PARTICLE TRACKING IN UNITS NOT ALLOWED WITH LVDA',', IADVHUF WILL BE SET TO "
                     "ZERO')");
        }
    }

    // Five points on a grid of several layers make 5 * 3 = 15 entries. The product is taken in 64
    // bits so that a huge NOBSADV reaches the limit test unwrapped.
    const std::int64_t entries = static_cast<std::int64_t>(NOBSADV) * a.KTDIM;
    // The limit is 268435455, which keeps the later narrowing of the entry count to int exact and
    // leaves room in the running totals. NPTH is held to a third of it, 89478485, since each path
    // takes three values.
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max() / 8;
    if (static_cast<std::int64_t>(o.NEXTOBS) + entries > limit || a.NPTH > limit / 3)
        stop_adv(sim, IN, "THE COUNTS OF ITEM 1 ARE TOO LARGE", "OBS1ADV2AL");

    // POR holds NPOR arrays of NRC cells, one for each unit, or one for each of the NBOTELEV
    // levels. In the second case confining beds have arrays of their own between those of the
    // layers.
    a.NPOR = a.IADVHUF > 0 ? sim.huf.NHGU : sim.NBOTELEV;
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    // The calls to reserve give offsets, which the read phase turns into pointers with ptr. Paths
    // take three integers and three reals each, while TADV has one time per point and not one per
    // entry.
    a.loc.LRCPTH = sim.IX.reserve(3 * static_cast<std::int64_t>(a.NPTH));
    a.loc.POR = sim.X.reserve(NRC * a.NPOR);
    a.loc.TADV = sim.X.reserve(NOBSADV);
    a.loc.OFFPTH = sim.X.reserve(3 * static_cast<std::int64_t>(a.NPTH));
    a.loc.NPNT = sim.IX.reserve(a.NPTH);
    o.loc.SSWRAD = sim.X.reserve(sim.PESMAXIT + 1);
    o.NOBSADV = NOBSADV;
    o.ND += static_cast<int>(entries);
    o.NDADV = static_cast<int>(entries);
    // The first advective entry number has to be taken before NEXTOBS moves on. With NEXTOBS at 11
    // and 15 entries, IFIRSTAD becomes 11 and NEXTOBS 26.
    o.IFIRSTAD = o.NEXTOBS;
    o.NEXTOBS += o.NDADV;
    a.ISTAT.assign(static_cast<std::size_t>(NOBSADV), {0, 0, 0});
    // The packages the tracking reads (wells, drains, rivers, general heads,
    // recharge, streams, the flow properties) are reached through their own
    // state, gated on their units, so an absent package needs no preset.
    share_observation_counts(sim);
}

// --- items 2 to 7 ----------------------------------------------------------------------------

namespace {

// The smallest porosity the tracking takes. A velocity is a flow over the
// porosity and an area: below the smallest normal single-precision number
// it is not a finite number, and a particle whose velocity is not finite
// stays where it is.
constexpr float SMALLEST_POROSITY = std::numeric_limits<float>::min();

// The first cell (0-based in a plane of NRC cells) of the porosity slice A
// whose value lies above 0 and below SMALLEST_POROSITY, -1 when there is
// none. A porosity of 0 or below is refused where a particle is tracked.
std::int64_t first_porosity_below_normal(const float* A, std::int64_t NRC) {
    for (std::int64_t c = 0; c < NRC; ++c)
        if (A[c] > 0.0f && A[c] < SMALLEST_POROSITY) return c;
    return -1;
}

// Stops the run when the porosity array A just read in item 2, the porosity
// WHAT, holds a value below the smallest normal number.
void refuse_porosity_below_normal(Simulation& sim, int IN, const float* A, const std::string& what) {
    const std::int64_t c = first_porosity_below_normal(A, static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW);
    if (c < 0) return;
    const int I = static_cast<int>(c / sim.NUMCOL) + 1, J = static_cast<int>(c % sim.NUMCOL) + 1;
    stop_adv(sim, IN,
             fmt::sprint("('THE ',A,' IN ITEM 2 IS',G12.5,' AT ROW',I5,', COLUMN',I5,': BELOW',1P,E15.8,', THE ',"
                         "'SMALLEST NORMAL SINGLE-PRECISION NUMBER')",
                         what, A[c], I, J, SMALLEST_POROSITY),
             "OBS1ADV2RP");
}

// The tracking period, the first steady-state stress period: KPERADV and
// PERLENADV, and LASTOBSSTEP raised to its first time step. Returns the
// time at its start.
float find_tracking_period(Simulation& sim) {
    Obs1Adv2& a = sim.adv;
    float TSUM = 0.0f;
    int NSTEPS = 0;
    a.KPERADV = 0;
    a.PERLENADV = 0.0f;
    for (int K = 1; K <= sim.NPER; ++K) {
        if (sim.SSFLAG[K] == 1) {
            a.KPERADV = K;
            a.PERLENADV = sim.PERLEN[K];
            break;
        }
        TSUM += sim.PERLEN[K];
        NSTEPS += sim.NTSTEP[K];
    }
    if (sim.obs.LASTOBSSTEP <= NSTEPS) sim.obs.LASTOBSSTEP = NSTEPS + 1;
    return TSUM;
}

// Item 2, form A: the NPPOR porosity parameters after the word "PARAMETER"
// of LINE.
void read_porosity_parameters(Simulation& sim, int IN, FixedStr<200>& LINE, int& COLNEXT, int& WORDFIRST,
                              int& WORDLAST) {
    Units& io = sim.io;
    Obs1Adv2& a = sim.adv;
    const int out_unit = sim.IUGLOB;
    float R = 0.0f;
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, a.NPPOR, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, a.IPRPOR, R, out_unit, IN);
    // Without a parameter no porosity would be read or built, and the
    // tracking would divide by zero porosity.
    if (a.NPPOR < 1)
        stop_adv(sim, IN, "ITEM 2 DEFINES NO POROSITY PARAMETER (NPPOR MUST BE ABOVE 0 AFTER \"PARAMETER\")",
                 "OBS1ADV2RP");
    io.write(out_unit, "(/,' PARAMETERS DEFINED IN THE ADV PACKAGE')");
    for (int k = 1; k <= a.NPPOR; ++k) {
        int IP = 0;
        FixedStr<4> parameter_type;
        if (a.IADVHUF > 0)
            UHUF2PARRP(sim, IN, out_unit, IP, parameter_type, 1, sim.huf.NHGU, sim.huf.UNITNAM,
                       &a.porosity_unit_clusters);
        else
            UPARARRRP(sim, IN, out_unit, IP, 1, parameter_type, 1, 0, sim.par.NEXTINST);
        if (parameter_type.view() != "PRST" && parameter_type.view() != "PRCB") {
            io.write(out_unit, "(A)", " Invalid parameter type for ADV Package");
            USTOP(" ");
        }
        sim.par.PARSTATE[IP] = -1;
    }
    if (!a.porosity_unit_clusters.empty())
        io.write(out_unit, "(/,1X,'THE UNITS THAT THE CLUSTERS NAME ARE FOUND ONCE THE HUF2 FILE HAS BEEN READ')");
}

// Item 2, form B: the porosity arrays, by unit or by layer with the beds
// below the layers, each refused when it holds a value below the smallest
// normal number.
void read_porosity_arrays(Simulation& sim, int IN) {
    Units& io = sim.io;
    const int out_unit = sim.IUGLOB;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    float* POR = sim.X.ptr(sim.adv.loc.POR);
    if (sim.adv.IADVHUF > 0) {
        for (int U = 1; U <= sim.huf.NHGU; ++U) {
            U2DREL(io, POR + (U - 1) * NRC, "       POROSITY OF LAYER", NUMROW, NUMCOL, U, IN, out_unit);
            refuse_porosity_below_normal(sim, IN, POR + (U - 1) * NRC, fmt::sprint("('POROSITY OF UNIT',I4)", U));
        }
        return;
    }
    for (int K = 1; K <= sim.NUMLAY; ++K) {
        const int s = sim.BOTIDX[K];
        U2DREL(io, POR + (s - 1) * NRC, "       POROSITY OF LAYER", NUMROW, NUMCOL, K, IN, out_unit);
        refuse_porosity_below_normal(sim, IN, POR + (s - 1) * NRC, fmt::sprint("('POROSITY OF LAYER',I4)", K));
        if (sim.CBDFLAG[K] != 0) {
            U2DREL(io, POR + s * NRC, "  CONFINING BED POROSITY", NUMROW, NUMCOL, K, IN, out_unit);
            refuse_porosity_below_normal(sim, IN, POR + s * NRC,
                                         fmt::sprint("('POROSITY OF THE CONFINING BED BELOW LAYER',I4)", K));
        }
    }
}

// Item 2: porosity parameters or porosity arrays.
void read_porosity(Simulation& sim, int IN) {
    FixedStr<200> LINE;
    const fmt::ReadResult r = sim.io.read_line(IN, LINE);
    if (!r.ok()) stop_on_observation_read_error(sim, IN, kFile, "ITEM 2", std::string(), "OBS1ADV2RP", r);
    int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0, N = 0;
    float R = 0.0f;
    URWORD(sim.io, LINE, COLNEXT, WORDFIRST, WORDLAST, 1, N, R, sim.IUGLOB, IN);
    const std::string_view word = word_at(LINE, WORDFIRST, WORDLAST).substr(0, 9);
    if (word == "PARAMETER") {
        read_porosity_parameters(sim, IN, LINE, COLNEXT, WORDFIRST, WORDLAST);
    } else {
        sim.io.backspace(IN);
        read_porosity_arrays(sim, IN);
    }
}

bool inside_grid(const Simulation& sim, int K, int I, int J) {
    return K >= 1 && K <= sim.NUMLAY && I >= 1 && I <= sim.NUMROW && J >= 1 && J <= sim.NUMCOL;
}

// Offsets are fractions of the cell measured from its centre: the faces are
// at -0.5 and 0.5, and a point beyond them is not in its cell.
bool within_cell(float L, float R, float C) {
    return std::fabs(L) <= 0.5f && std::fabs(R) <= 0.5f && std::fabs(C) <= 0.5f;
}

// What items 3 and 4 have given so far: the entry number N of the next
// point's X, the points read P, the latest observation time, and the first
// point whose variance from its statistic is not positive, reported only
// when no covariance matrix replaces the statistics.
struct PathsRead {
    int N = 0;
    int P = 0;
    float TMAX = 0.0f;
    std::string bad_variance;
};

// Item 3 of path IP: its number of points and start, echoed and checked.
// Returns the number of points.
int read_path_line(Simulation& sim, int IN, int IP, const PathsRead& read) {
    Units& io = sim.io;
    Obs1Adv2& a = sim.adv;
    const std::string path_context = fmt::sprint("(' FOR PATH',I6)", IP);
    int np = 0, K = 0, I = 0, J = 0;
    float LOFF = 0.0f, ROFF = 0.0f, COFF = 0.0f;
    read_line_items(sim, IN, "ITEM 3", path_context, np, K, I, J, LOFF, ROFF, COFF);
    sim.IX.ptr(a.loc.NPNT)[IP - 1] = np;
    std::int32_t* LRCPTH = sim.IX.ptr(a.loc.LRCPTH);
    float* OFFPTH = sim.X.ptr(a.loc.OFFPTH);
    LRCPTH[3 * (IP - 1)] = K;
    LRCPTH[3 * (IP - 1) + 1] = I;
    LRCPTH[3 * (IP - 1) + 2] = J;
    OFFPTH[3 * (IP - 1)] = LOFF;
    OFFPTH[3 * (IP - 1) + 1] = ROFF;
    OFFPTH[3 * (IP - 1) + 2] = COFF;
    io.write(sim.IUGLOB,
             "(/,'   PATH #',I2,' INITIAL LOCATION       ',/,' LAYER   ROW    COL    LOFF    ROFF   COFF ',/,"
             "44('-'),/,3(I5,2X),3(F6.3,2X),/,/,'  OBSERVED INTERMEDIATE PATH LOCATION(S)   ',/,"
             "' OBS #',6X,'ID',12X,'TIME',9X,'LAY ROW COL  LOFF   ROFF   COFF',/,70('-'))",
             IP, K, I, J, LOFF, ROFF, COFF);
    if (np < 1) {
        io.write(sim.IUGLOB, "(/,' ERRORS IN ADVECTIVE-TRANSPORT DATA -- STOP EXECUTION')");
        io.write(sim.IUGLOB, "(A)", " NPNT MUST BE LARGER THAN 0");
        USTOP(" ");
    }
    if (!inside_grid(sim, K, I, J))
        stop_adv(sim, IN, fmt::sprint("('THE START CELL OF PATH',I6,' (ITEM 3) IS OUTSIDE THE GRID')", IP),
                 "OBS1ADV2RP");
    if (!within_cell(LOFF, ROFF, COFF))
        stop_adv(sim, IN,
                 fmt::sprint("('THE OFFSETS OF THE START OF PATH',I6,' (ITEM 3) MUST LIE BETWEEN -0.5 AND 0.5')", IP),
                 "OBS1ADV2RP");
    if (static_cast<std::int64_t>(read.P) + np > sim.obs.NOBSADV)
        stop_adv(sim, IN,
                 fmt::sprint("('PATH',I6,' TAKES THE NUMBER OF POINTS BEYOND NOBSADV (',I6,') OF ITEM 1')", IP,
                             sim.obs.NOBSADV),
                 "OBS1ADV2RP");
    return np;
}

// The observed X, Y and (3-D) Z of a point in cell (PK, PI, PJ) at the
// offsets PLOFF, PROFF, PCOFF.
void observed_coordinates(Simulation& sim, int PK, int PI, int PJ, float PLOFF, float PROFF, float PCOFF,
                          float value[3]) {
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    float X = 0.0f, Y = 0.0f;
    for (int c = 1; c < PJ; ++c) X += DELR[c - 1];
    X += (PCOFF + 0.5f) * DELR[PJ - 1];
    for (int r = 1; r < PI; ++r) Y += DELC[r - 1];
    Y += (PROFF + 0.5f) * DELC[PI - 1];
    value[0] = X;
    value[1] = Y;
    value[2] = 0.0f;
    if (sim.adv.KTDIM == 3) {
        const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
        const std::int64_t c = static_cast<std::int64_t>(PI - 1) * sim.NUMCOL + (PJ - 1);
        const float* BOTELEV = sim.BOTELEV();
        const float TOP = BOTELEV[(sim.BOTIDX[PK] - 1) * NRC + c];
        const float BOT = BOTELEV[sim.BOTIDX[PK] * NRC + c];
        value[2] = TOP - (0.5f - PLOFF) * (TOP - BOT);
    }
}

// Item 4, point ipt of path IP: its KTDIM entries from read.N on (name,
// observed coordinate, plot symbol, time from the start of the simulation
// TSUM + TADV, variance from the statistic), checked and echoed. PREVIOUS is
// the time of the point before it on the path.
void read_point_line(Simulation& sim, int IN, int IP, int ipt, float TSUM, float& previous, PathsRead& read) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    Obs1Adv2& a = sim.adv;
    const int KTDIM = a.KTDIM;
    const int N = read.N;
    ++read.P;
    const int P = read.P;
    const std::string context = fmt::sprint("(' FOR PATH',I6,', POINT',I6)", IP, ipt);
    FixedStr<12> name;
    // stat and type: STATX ISTATX, STATY ISTATY, STATZ ISTATZ of the point.
    int PK = 0, PI = 0, PJ = 0, type[3] = {0, 0, 0}, plot = 0;
    float PLOFF = 0.0f, PROFF = 0.0f, PCOFF = 0.0f, stat[3] = {0.0f, 0.0f, 0.0f}, t = 0.0f;
    read_line_items(sim, IN, "ITEM 4", context, name, PK, PI, PJ, PLOFF, PROFF, PCOFF, stat[0], type[0], stat[1],
                    type[1], stat[2], type[2], t, plot);
    UPCASE(name);
    if (!inside_grid(sim, PK, PI, PJ))
        stop_adv(sim, IN,
                 fmt::sprint("('THE CELL OF POINT ',A,' (PATH',I6,', POINT',I6,', ITEM 4) IS OUTSIDE THE "
                             "GRID')",
                             trim_blanks(name.view()), IP, ipt),
                 "OBS1ADV2RP");
    if (!within_cell(PLOFF, PROFF, PCOFF))
        stop_adv(sim, IN,
                 fmt::sprint("('THE OFFSETS OF POINT ',A,' (PATH',I6,', POINT',I6,', ITEM 4) MUST LIE BETWEEN "
                             "-0.5 AND 0.5')",
                             trim_blanks(name.view()), IP, ipt),
                 "OBS1ADV2RP");
    // Tracking runs forward in time along a path: a point before the one
    // above it would need the particle to go back.
    if (t < previous)
        stop_adv(sim, IN,
                 fmt::sprint("('THE TIME OF POINT ',A,' (PATH',I6,', POINT',I6,') IS BEFORE THE TIME OF THE "
                             "POINT BEFORE IT')",
                             trim_blanks(name.view()), IP, ipt),
                 "OBS1ADV2RP");
    previous = t;
    sim.X.ptr(a.loc.TADV)[P - 1] = t;
    if (t > read.TMAX) read.TMAX = t;
    const float time = TSUM + t;

    float value[3];
    observed_coordinates(sim, PK, PI, PJ, PLOFF, PROFF, PCOFF, value);
    static constexpr const char* axis[3] = {"X", "Y", "Z"};
    for (int d = 0; d < KTDIM; ++d) {
        const int Nd = N + d;
        sim.drv.OBSNAM.at(Nd) = name;
        sim.drv.NAMES.at(Nd) = name;
        sim.X.at(o.loc.OBSVAL + Nd - 1) = value[d];
        sim.IX.at(o.loc.PLOTSYM + Nd - 1) = plot;
        sim.X.at(o.loc.OBSTIME + Nd - 1) = time;
        if (type[d] < 0 || type[d] > 2)
            stop_adv(sim, IN,
                     fmt::sprint("('THE STATISTIC TYPE OF ',A,' OF POINT ',A,' (PATH',I6,', POINT',I6,') "
                                 "MUST BE 0, 1 OR 2')",
                                 axis[d], trim_blanks(name.view()), IP, ipt),
                     "OBS1ADV2RP");
        float s = stat[d];
        if (type[d] == 2) s = s * value[d];
        if (type[d] > 0) s = s * s;
        // A statistic near the largest single-precision numbers squares (or
        // times the coordinate) beyond them: the variance, printed in the
        // summary, and the weight from it would not be numbers.
        if (!std::isfinite(s))
            stop_adv(sim, IN,
                     fmt::sprint("('THE VARIANCE OF ',A,' OF POINT ',A,' (PATH',I6,', POINT',I6,'), FROM THE "
                                 "STATISTIC',1P,E13.5,' OF TYPE',I2,', IS NOT A FINITE NUMBER')",
                                 axis[d], trim_blanks(name.view()), IP, ipt, stat[d], type[d]),
                     "OBS1ADV2RP");
        FLOWWT(sim, Nd - o.NH, Nd - o.NH) = s;
        if (!(s > 0.0f) && read.bad_variance.empty())
            read.bad_variance = fmt::sprint(
                "('THE VARIANCE OF ',A,' OF POINT ',A,' (PATH',I6,', POINT',I6,') IS "
                "NOT ABOVE 0')",
                axis[d], trim_blanks(name.view()), IP, ipt);
        // A variance near the smallest single-precision numbers gives a
        // weight beyond the largest.
        if (s > 0.0f && !std::isfinite(o.CEV / s) && read.bad_variance.empty())
            read.bad_variance = fmt::sprint(
                "('THE VARIANCE OF ',A,' OF POINT ',A,' (PATH',I6,', POINT',I6,') IS "
                "TOO SMALL: ITS WEIGHT IS NOT A FINITE NUMBER')",
                axis[d], trim_blanks(name.view()), IP, ipt);
    }
    a.ISTAT[static_cast<std::size_t>(P - 1)] = {type[0], type[1], type[2]};
    io.write(sim.IUGLOB, "(I3,'-',I3,1X,A12,2X,G15.8,3I4,1X,3(F6.3,1X))", N, N + KTDIM - 1, name, t, PK, PI, PJ, PLOFF,
             PROFF, PCOFF);
    read.N += KTDIM;
}

// Items 3 and 4 of every path, and the check that the paths hold NOBSADV
// points.
PathsRead read_paths(Simulation& sim, int IN, float TSUM) {
    Obs1Bas6& o = sim.obs;
    PathsRead read;
    read.N = o.NH + o.NQT + 1;
    for (int IP = 1; IP <= sim.adv.NPTH; ++IP) {
        const int np = read_path_line(sim, IN, IP, read);
        float previous = -std::numeric_limits<float>::infinity();
        for (int ipt = 1; ipt <= np; ++ipt) read_point_line(sim, IN, IP, ipt, TSUM, previous, read);
    }
    if (read.P != o.NOBSADV)
        stop_adv(sim, IN,
                 fmt::sprint("('THE PATHS HOLD',I6,' POINTS, BUT NOBSADV OF ITEM 1 IS',I6)", read.P, o.NOBSADV),
                 "OBS1ADV2RP");
    return read;
}

// The summary table of the observations: time, observed coordinate,
// variance and statistic type of each entry.
void print_observation_summary(Simulation& sim) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    const int out_unit = sim.IUGLOB;
    const int KTDIM = sim.adv.KTDIM;
    const float* TADV = sim.X.ptr(sim.adv.loc.TADV);
    io.write(out_unit,
             "(/,/,'SUMMARY OF ADVECTIVE-TRANSPORT OBSERVATIONS:',/,' OBS #',5X,'ID',5X,'DIRECTION',2X,'TIME',11X,"
             "'VALUE',11X,'WEIGHT',9X,'TYPE',/,80('-'))");
    for (int p = 1; p <= o.NOBSADV; ++p) {
        const int Np = o.NH + o.NQT + 1 + (p - 1) * KTDIM;
        const auto& ty = sim.adv.ISTAT[static_cast<std::size_t>(p - 1)];
        io.write(out_unit, "(I5,2X,A12,3X,'X',2X,3(G15.8,1X),I5)", Np, sim.drv.OBSNAM.at(Np), TADV[p - 1],
                 sim.X.at(o.loc.OBSVAL + Np - 1), FLOWWT(sim, Np - o.NH, Np - o.NH), ty[0]);
        io.write(out_unit, "(I5,17X,'Y',18X,2(G15.8,1X),I5)", Np + 1, sim.X.at(o.loc.OBSVAL + Np),
                 FLOWWT(sim, Np + 1 - o.NH, Np + 1 - o.NH), ty[1]);
        if (KTDIM == 3)
            io.write(out_unit, "(I5,17X,'Z',18X,2(G15.8,1X),I5)", Np + 2, sim.X.at(o.loc.OBSVAL + Np + 1),
                     FLOWWT(sim, Np + 2 - o.NH, Np + 2 - o.NH), ty[2]);
    }
}

// The observation times against the tracking period: its length, the
// tracking time step and the period itself.
void check_tracking_period(Simulation& sim, int IN, float TMAX) {
    Obs1Adv2& a = sim.adv;
    if (a.PERLENADV < TMAX) {
        sim.io.write(sim.IUGLOB,
                     "(/,' ERROR:  LENGTH OF STRESS PERIOD',I3,' IS ',G12.5,', WHICH IS NOT LONG ENOUGH',/,"
                     "' TO ACCOMMODATE THE LATEST ADV ','OBSERVATION TIME, WHICH IS ',G12.5,/,"
                     "' -- INCREASE STRESS PERIOD LENGTH')",
                     a.KPERADV, a.PERLENADV, TMAX);
        USTOP(" ");
    }
    // The tracking clock advances by ADVSTP in single precision: a step too
    // small to change the latest observation time would never reach it.
    if (a.KTFLG > 1 && !(TMAX + a.ADVSTP > TMAX))
        stop_adv(sim, IN,
                 fmt::sprint("('ADVSTP (ITEM 1) ',G12.5,' IS TOO SMALL TO ADVANCE THE TRACKING TIME AT THE LATEST ',"
                             "'OBSERVATION TIME ',G12.5)",
                             a.ADVSTP, TMAX),
                 "OBS1ADV2RP");
    // Without a steady-state period no tracking ever runs, and every entry
    // would keep a simulated value of 0 at full weight.
    if (a.KPERADV == 0 && sim.obs.NOBSADV > 0)
        stop_adv(sim, IN, "THE SIMULATION HAS NO STEADY-STATE STRESS PERIOD IN WHICH TO TRACK THE PARTICLES",
                 "OBS1ADV2RP");
}

// Item 5 and, when ADVCOVOPT is above 0, the covariance matrix (ADVCOVFMT,
// ADVCOVPRN, the rows) in place of the variances of the statistics; without
// it the first variance that is not positive (BAD_VARIANCE) stops the run.
void read_covariance(Simulation& sim, int IN, const std::string& bad_variance) {
    Units& io = sim.io;
    Obs1Bas6& o = sim.obs;
    int ADVCOVOPT = 0;
    {
        const fmt::ReadResult r = io.read_list(IN, ADVCOVOPT);
        if (!r.ok()) stop_on_observation_read_error(sim, IN, kFile, "ITEM 5", std::string(), "OBS1ADV2RP", r);
    }
    if (ADVCOVOPT > 0) {
        o.IFULLCOV = 1;
        const int M = sim.adv.KTDIM * o.NOBSADV;
        if (M > 0) {
            const int F = o.NQT + 1, L = o.NQT + M;
            bool failed = false;
            const int ADVCOVPRN = read_covariance_block(sim, IN, kFile, "OBS1ADV2RP", F, L, 1.0f, failed);
            if (ADVCOVPRN >= 0) {
                io.write(sim.IUGLOB, "(/,/,6X,A24,/,6X,75('-'))", "COV OF ADV-TR OBSERVTNS ");
                print_covariance_block(sim, F, L, ADVCOVPRN);
            }
            if (failed) USTOP(" ");
        }
    } else if (!bad_variance.empty()) {
        stop_adv(sim, IN, bad_variance, "OBS1ADV2RP");
    }
}

}  // namespace

void OBS1ADV2RP(Simulation& sim) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::ADV2];
    io.write(sim.IUGLOB, "(/,'   ADVECTIVE-TRANSPORT OBSERVATION DATA',/,1X,41('-'))");
    const float TSUM = find_tracking_period(sim);
    read_porosity(sim, IN);
    if (sim.adv.KTDIM == 2)
        io.write(sim.IUGLOB, "(/,' 2D PARTICLE TRACKING USED IN LAYER 1',/)");
    else
        io.write(sim.IUGLOB, "(/,' 3D PARTICLE TRACKING USED IN ALL LAYERS',/)");
    const PathsRead read = read_paths(sim, IN, TSUM);
    print_observation_summary(sim);
    check_tracking_period(sim, IN, read.TMAX);
    read_covariance(sim, IN, read.bad_variance);
}

void find_porosity_parameter_units(Simulation& sim) {
    Obs1Adv2& a = sim.adv;
    if (a.porosity_unit_clusters.empty()) return;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::ADV2];
    const int out_unit = sim.IUGLOB;
    io.write(out_unit, "(/,' HYDROGEOLOGIC UNITS OF THE PARAMETERS DEFINED IN THE ADV PACKAGE')");
    int parameter = 0;
    for (const UnitClusterToFind& cluster : a.porosity_unit_clusters) {
        const FixedStr<10>& name = sim.par.PARNAM[cluster.IP];
        if (cluster.IP != parameter)
            io.write(out_unit, "(/,1X,'PARAMETER NAME:',A10,'   TYPE:',A4)", name, sim.par.PARTYP[cluster.IP]);
        parameter = cluster.IP;
        if (!find_cluster_unit(sim, out_unit, cluster, sim.huf.NHGU, sim.huf.UNITNAM))
            stop_adv(sim, IN,
                     fmt::sprint("('UNIT \"',A,'\" OF CLUSTER',I4,' OF POROSITY PARAMETER \"',A,'\" (ITEM 2) IS ',"
                                 "'NONE OF THE',I4,' HYDROGEOLOGIC UNITS OF THE HUF2 FILE')",
                                 cluster.unit.trimmed(), cluster.IC - sim.par.PARSPAN[cluster.IP][1] + 1,
                                 name.trimmed(), sim.huf.NHGU),
                     "OBS1ADV2RP");
    }
    a.porosity_unit_clusters.clear();
}

// --- porosity from parameters ------------------------------------------------------------------

namespace {

// Stops the run when the porosity A of layer or unit K (WHAT: "LAYER",
// "UNIT", "THE CONFINING BED BELOW LAYER") that the parameters of type TYPE
// have built holds a value below the smallest normal number, naming the
// parameters that apply at the cell with their current values (those of the
// estimation iteration in progress).
void refuse_built_porosity_below_normal(Simulation& sim, const float* A, int K, std::string_view type,
                                        const char* what) {
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t c = first_porosity_below_normal(A, NRC);
    if (c < 0) return;
    Units& io = sim.io;
    const int I = static_cast<int>(c / sim.NUMCOL) + 1, J = static_cast<int>(c % sim.NUMCOL) + 1;
    io.write(sim.IULIST,
             "(/,1X,'ERROR: THE POROSITY OF ',A,I4,' BUILT FROM THE PARAMETERS OF TYPE ',A,' (ADV2 FILE) IS',G12.5,"
             "/,1X,'AT ROW',I5,', COLUMN',I5,': BELOW',1P,E15.8,', THE SMALLEST NORMAL SINGLE-PRECISION NUMBER')",
             what, K, type, A[c], I, J, SMALLEST_POROSITY);
    const ParameterTables& par = sim.par;
    for (int ip = 1; ip <= MXPAR && !par.PARNAM[ip].is_blank(); ++ip) {
        if (!(par.PARTYP[ip] == type)) continue;
        const float F =
            parameter_factor_at(par, ip, K, c, sim.MULTARR(), sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR, NRC);
        if (F != 0.0f)
            io.write(sim.IULIST, "(1X,'PARAMETER \"',A,'\" OF VALUE',G12.5,' APPLIES THERE WITH THE FACTOR',G12.5)",
                     par.PARNAM[ip].trimmed(), par.PARVALUE[ip], F);
    }
    io.write(sim.IULIST, "(1X,'-- STOP EXECUTION (SOBS1ADV2PRST)')");
    USTOP(" ");
}

}  // namespace

void SOBS1ADV2PRST(Simulation& sim) {
    Obs1Adv2& a = sim.adv;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    float* POR = sim.X.ptr(a.loc.POR);
    const float* MULTARR = sim.MULTARR();
    const std::int32_t* ZONEARR = sim.ZONEARR();
    if (a.IADVHUF > 0) {
        for (int U = 1; U <= a.NPOR; ++U) {
            UPARARRSUB1(sim, POR + (U - 1) * NRC, NUMCOL, NUMROW, U, "PRST", sim.IULIST, "                POROSITY",
                        a.IPRPOR, MULTARR, ZONEARR, sim.NMULTARR, sim.NZONEARR);
            refuse_built_porosity_below_normal(sim, POR + (U - 1) * NRC, U, "PRST", "UNIT");
        }
        return;
    }
    for (int K = 1; K <= sim.NUMLAY; ++K) {
        const int s = sim.BOTIDX[K];
        UPARARRSUB1(sim, POR + (s - 1) * NRC, NUMCOL, NUMROW, K, "PRST", sim.IULIST, "                POROSITY",
                    a.IPRPOR, MULTARR, ZONEARR, sim.NMULTARR, sim.NZONEARR);
        refuse_built_porosity_below_normal(sim, POR + (s - 1) * NRC, K, "PRST", "LAYER");
        if (sim.CBDFLAG[K] != 0) {
            UPARARRSUB1(sim, POR + s * NRC, NUMCOL, NUMROW, K, "PRCB", sim.IULIST, "  CONFINING BED POROSITY", a.IPRPOR,
                        MULTARR, ZONEARR, sim.NMULTARR, sim.NZONEARR);
            refuse_built_porosity_below_normal(sim, POR + s * NRC, K, "PRCB", "THE CONFINING BED BELOW LAYER");
        }
    }
}

}  // namespace vld
