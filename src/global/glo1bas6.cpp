// Global phases of a simulation: the define phase (start time, name file,
// basic options, discretization counts), the allocate phase (run mode, zone
// and multiplier space, confining beds, grid arrays) and the read phase
// (cell widths, elevations, stress periods, then the zone and multiplier
// arrays).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <span>
#include <string>

#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"
#include "platform/int_power.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Every line buffer in the define, allocate and read phases has this width, and the scan for
// option words below takes its end column from it.
constexpr int LINE_LENGTH = 200;

// Reads t in the order date_and_time() fills it. It skips t[3], the offset from universal time,
// and t[7], the milliseconds, so a change to that order would have to be matched here.
void write_start_time(Units& io, int unit, const std::array<int, 8>& t) {
    io.write(unit,
             "(1X,'Run start date and time (yyyy/mm/dd hh:mm:ss): ',I4,'/',I2.2,'/',I2.2,1X,I2,':',I2.2,':',I2.2,/)",
             t[0], t[1], t[2], t[4], t[5], t[6]);
}

// A read of the discretization file that ended early or met a value that is
// not of its type: the message names the file and the item, then the run
// stops.
[[noreturn]] void stop_dis_read(Units& io, int IUGLOB, int dis_unit, std::string_view item, const fmt::ReadResult& r,
                                const char* routine) {
    // A read that hits the end of the file gets a fixed text, and a failure of another kind passes
    // on the reader's own message.
    const std::string detail =
        r.status == fmt::ReadStatus::End ? std::string("THE FILE ENDS BEFORE IT IS COMPLETE") : r.message;
    io.write(IUGLOB,
             "(1X,/1X,'ERROR READING ',A,' OF THE DISCRETIZATION FILE ON UNIT ',I4,' (FILE \"',A,'\"):',/1X,A,"
             "' -- STOP EXECUTION (',A,')')",
             item, dis_unit, io.name_of(dis_unit), detail, routine);
    // The [[noreturn]] on this function rests on USTOP not coming back. Callers carry on after
    // their check as if the read had succeeded.
    USTOP(" ");
}

// Reserves n elements of a grid work array for the named array. A work array
// that would outgrow what a 32-bit location addresses stops the run with a
// message in the global file naming the array, rather than wrapping.
template <class T>
std::int32_t reserve_grid(Units& io, int IUGLOB, WorkArray<T>& work, std::int64_t n, const char* array,
                          const char* routine) {
    // The sum is formed in 64 bits, before anything is narrowed to a location. A negative n counts
    // as zero here, so it cannot lower the total and hide an array that is already full.
    const std::int64_t total = work.used() + (n > 0 ? n : 0);
    // A total of exactly 2147483647 still passes, and one element more stops the run.
    if (total > std::numeric_limits<std::int32_t>::max()) {
        io.write(IUGLOB,
                 "(1X,/1X,'ARRAY ',A,' NEEDS ',A,' ELEMENTS OF ',A,', WHICH WOULD THEN HOLD ',A,' ELEMENTS:',/1X,"
                 "'A WORK ARRAY HOLDS AT MOST ',I10,' ELEMENTS -- STOP EXECUTION (',A,')')",
                 array, std::to_string(n), work.name(), std::to_string(total), std::numeric_limits<std::int32_t>::max(),
                 routine);
        USTOP(" ");
    }
    return work.reserve(n);
}

}  // namespace

std::array<int, 8> date_and_time() {
    using namespace std::chrono;
    // The calendar fields and the milliseconds come from this one reading of the clock. Two
    // readings could fall either side of a second and disagree.
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. tm_gmtoff is in seconds
    // east of universal time, so a zone two hours ahead gives 7200 / 60 = 120 minutes.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, static_cast<int>(tm.tm_gmtoff / 60),
            tm.tm_hour,        tm.tm_min,     tm.tm_sec,  static_cast<int>(ms)};
}

// ---------------------------------------------------------------------------
// Define phase
// ---------------------------------------------------------------------------

void GLO1BAS6DF(GlobalState& sim) {
    Units& io = sim.io;
    Run& run = sim.run;

    sim.RUNSTART = date_and_time();
    // Only the master run writes to the console. The same line goes to the global file later, and
    // there only if PRINTTIME is among the options.
    if (run.is_master()) write_start_time(io, CONSOLE, sim.RUNSTART);

    // The name file has to be processed first, because it sets IUGLOB, IUBASF and the unit table
    // that the rest of this phase uses. The local copy of IUGLOB is therefore taken after the
    // call.
    SGLO1BAS6OPEN(sim, run.IUNAMF);
    const int IUGLOB = sim.IUGLOB;

    // The options line of the BAS6 file: only the global options are taken
    // here; the basic package reads the same line again for its own.
    FixedStr<LINE_LENGTH> line;
    URDCOM(io, sim.IUBASF, 0, line);
    // The scan below can only switch these flags on, so they are cleared first. An option that is
    // absent then reads as 0, whatever an earlier simulation left in the state.
    sim.FREEFLG = 0;
    sim.PTIMEFLG = 0;
    sim.PROGFLG = 0;
    io.write_line(IUGLOB, "");
    {
        int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
        float r = 0.0f;
        // The loop depends on URWORD moving colnext past the word it has just taken, and it ends
        // once colnext reaches column 200.
        while (colnext <= LINE_LENGTH - 1) {
            URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, sim.IULIST, sim.IUBASF);
            // An unknown word gives an empty optional, which compares unequal to each option, so
            // it drops through the chain without a message. XSECTION and CHTOCH are recognised by
            // the table but match no branch here, and are passed over in the same way.
            const std::optional<BasicOption> option = basic_option(word_at(line, wordfirst, wordlast));
            if (option == BasicOption::FREE) {
                sim.FREEFLG = 1;
                io.write_line(IUGLOB, " THE FREE FORMAT OPTION HAS BEEN SELECTED");
            } else if (option == BasicOption::PRINTTIME) {
                sim.PTIMEFLG = 1;
                write_start_time(io, IUGLOB, sim.RUNSTART);
            } else if (option == BasicOption::SHOWPROGRESS) {
                sim.PROGFLG = -1;
            }
        }
    }
    // Without the rewind the basic package would start reading after the options line instead of
    // at it.
    io.rewind(sim.IUBASF);

    // The parameter tables are emptied for this simulation.
    sim.par.reset();

    const int dis_unit = sim.unit_of(slot::DIS);
    // A unit below 1 means that the name file gave no discretization file, and without one there
    // is no grid to define.
    if (dis_unit < 1) {
        io.print(IUGLOB, " DIS file must be specified for VELDRAN to run");
        USTOP(" ");
    }
    io.write(IUGLOB, "(1X,/,1X,'DISCRETIZATION INPUT DATA READ FROM UNIT ',I4)", dis_unit);
    URDCOM(io, dis_unit, IUGLOB, line);

    int counts[6] = {0, 0, 0, 0, 0, 0};  // NUMLAY, NUMROW, NUMCOL, NPER, TIMECODE, LENCODE
    {
        int colnext = 1, wordfirst = 0, wordlast = 0;
        float r = 0.0f;
        // colnext carries over from call to call, so each count is taken from where the previous
        // word ended. The order of the array is therefore the order of the numbers on the line.
        // Mode 2 asks for an integer, which lands in c, while r is just a required argument.
        for (int& c : counts) URWORD(io, line, colnext, wordfirst, wordlast, 2, c, r, IUGLOB, dis_unit);
    }
    sim.NUMLAY = counts[0];
    sim.NUMROW = counts[1];
    sim.NUMCOL = counts[2];
    sim.NPER = counts[3];
    sim.TIMECODE = counts[4];
    sim.LENCODE = counts[5];
    io.write(IUGLOB, "(1X,I4,' LAYERS',I10,' ROWS',I10,' COLUMNS')", sim.NUMLAY, sim.NUMROW, sim.NUMCOL);
    io.write(IUGLOB, "(1X,I4,' STRESS PERIOD(S) IN SIMULATION')", sim.NPER);

    // Tested before anything is stored by period. Together with the lower bound checked further
    // down it keeps NPER between 1 and MXPER.
    if (sim.NPER > MXPER) {
        io.write(IUGLOB, "(1X,'THE MAXIMUM NUMBER OF STRESS PERIODS IS:',I5)", MXPER);
        io.write_line(IUGLOB, " ABORTING BECAUSE THE MAXIMUM IS EXCEEDED");
        USTOP(" ");
    }
    // This has to come before the loop at the end of the phase, which writes LAYHDEP for each
    // layer up to NUMLAY.
    if (sim.NUMLAY > MXLAY) {
        io.write(sim.IULIST,
                 "(/1X,'YOU HAVE SPECIFIED MORE THAN 999 MODEL LAYERS',/1X,"
                 "'SPACE IS RESERVED FOR A MAXIMUM OF 999 LAYERS')");
        USTOP(" ");
    }
    // A grid needs at least one layer, row and column, and a simulation at
    // least one stress period: every package's per-period tables are indexed
    // from period 1.
    {
        struct Count {
            const char* what;
            int value;
            int least;
        };
        const Count checked[] = {{"LAYERS (NUMLAY)", sim.NUMLAY, 1},
                                 {"ROWS (NUMROW)", sim.NUMROW, 1},
                                 {"COLUMNS (NUMCOL)", sim.NUMCOL, 1},
                                 {"STRESS PERIODS (NPER)", sim.NPER, 1}};
        for (const Count& c : checked) {
            // The first count below its minimum stops the run, so the message names a single item
            // even when several are wrong.
            if (c.value >= c.least) continue;
            io.write(IUGLOB,
                     "(1X,/1X,'THE NUMBER OF ',A,' IN ITEM 1 OF THE DISCRETIZATION FILE ON UNIT ',I4,' IS ',I11,"
                     "':',/1X,'IT MUST BE AT LEAST ',I1,' -- STOP EXECUTION (GLO1BAS6DF)')",
                     c.what, dis_unit, c.value, c.least);
            USTOP(" ");
        }
    }
    // Every grid array is addressed by 32-bit cell numbers.
    const std::int64_t cells = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW * sim.NUMLAY;
    if (cells > std::numeric_limits<std::int32_t>::max()) {
        io.write(IUGLOB,
                 "(1X,/1X,'THE GRID OF ',I4,' LAYERS, ',I10,' ROWS AND ',I10,' COLUMNS HAS ',A,' CELLS:',/1X,"
                 "'AT MOST ',I10,' CELLS CAN BE ADDRESSED -- STOP EXECUTION (GLO1BAS6DF)')",
                 sim.NUMLAY, sim.NUMROW, sim.NUMCOL, std::to_string(cells), std::numeric_limits<std::int32_t>::max());
        USTOP(" ");
    }
    // The narrowing keeps the value, because the test above has already stopped larger grids.
    sim.NUMCELL = static_cast<int>(cells);

    static const char* const time_units[] = {"UNDEFINED", "SECONDS", "MINUTES", "HOURS", "DAYS", "YEARS"};
    static const char* const length_units[] = {"UNDEFINED", "FEET", "METERS", "CENTIMETERS"};
    // A code outside the table becomes 0, both for the lookup and in the stored state. A TIMECODE
    // of 7, for instance, is reported as UNDEFINED and later code sees 0. The length code is
    // treated the same way against its own range of 0 to 3.
    if (sim.TIMECODE < 0 || sim.TIMECODE > 5) sim.TIMECODE = 0;
    io.write_line(IUGLOB, std::string(" MODEL TIME UNIT IS ") + time_units[sim.TIMECODE]);
    if (sim.LENCODE < 0 || sim.LENCODE > 3) sim.LENCODE = 0;
    io.write_line(IUGLOB, std::string(" MODEL LENGTH UNIT IS ") + length_units[sim.LENCODE]);

    // Locations in the work arrays count from 1. Setting each array back to its start lets this
    // simulation reserve from the beginning, so it must happen before the allocate phase makes its
    // first reservation.
    sim.GX.set_next(1);
    sim.IG.set_next(1);
    sim.GZ.set_next(1);
    sim.X.set_next(1);
    sim.Z.set_next(1);
    sim.IX.set_next(1);
    sim.par.NEXTINST = 1;
    sim.NNOTICE = 0;
    for (int k = 1; k <= sim.NUMLAY; ++k) sim.LAYHDEP[k] = -1;
}

// ---------------------------------------------------------------------------
// Allocate phase
// ---------------------------------------------------------------------------

void SGLO1BAS6IPAR(Units& io, int SENFLG, int OBSFLG, int PESFLG, int ISENALL, int PESMAXIT, int& PROCMODE,
                   int IUGLOB) {
    static const char* const OBS_ACTIVE = " THE OBSERVATION PROCESS IS ACTIVE";
    static const char* const OBS_INACTIVE = " THE OBSERVATION PROCESS IS INACTIVE";
    static const char* const SEN_ACTIVE = " THE SENSITIVITY PROCESS IS ACTIVE";
    static const char* const SEN_INACTIVE = " THE SENSITIVITY PROCESS IS INACTIVE";
    static const char* const SEN_ISENALL_NEG = " THE SENSITIVITY PROCESS IS ACTIVE, BUT ISENALL < 0";
    static const char* const SEN_ISENALL_POS = " THE SENSITIVITY PROCESS IS ACTIVE, AND ISENALL > 0";
    static const char* const PES_ACTIVE = " THE PARAMETER-ESTIMATION PROCESS IS ACTIVE";
    static const char* const PES_NO_ITER = " THE PARAMETER-ESTIMATION PROCESS IS ACTIVE, BUT MAX-ITER = 0";
    static const char* const PES_INACTIVE = " THE PARAMETER-ESTIMATION PROCESS IS INACTIVE";
    auto line = [&](const char* text) { io.write_line(IUGLOB, text); };
    // Shared by the two branches in which estimation is asked for without observations or without
    // sensitivities. The run ends here, so PROCMODE is not used after it.
    auto estimation_error = [&] {
        io.write(IUGLOB,
                 "(/,1X,'ERROR--WHEN PES PROCESS IS ACTIVE, BOTH SEN AND OBS PROCESSES',/,1X,"
                 "'MUST ALSO BE ACTIVE -- STOP EXECUTION (SGLO1BAS6IPAR)')");
        USTOP(" ");
    };

    // The value left by the branches is -3 with neither observations nor sensitivities, -2 with
    // sensitivities alone, -1 with observations alone, 0 with both, and 1 when estimation is added
    // to both. The starting value is the first of these, which is why that branch does not assign
    // it.
    PROCMODE = -3;
    io.write_line(IUGLOB, "");
    if (OBSFLG < 1) {
        line(OBS_INACTIVE);
        // The observation line is already written at this point, so the global file shows which
        // process was lacking before the error text.
        if (PESFLG >= 1) estimation_error();
        if (SENFLG < 1) {
            line(SEN_INACTIVE);
            line(PES_INACTIVE);
        } else {
            line(ISENALL < 0 ? SEN_ISENALL_NEG : SEN_ACTIVE);
            line(PES_INACTIVE);
            PROCMODE = -2;
        }
    } else {
        line(OBS_ACTIVE);
        if (PESFLG < 1) {
            if (SENFLG < 1) {
                line(SEN_INACTIVE);
                line(PES_INACTIVE);
                PROCMODE = -1;
            } else {
                line(SEN_ACTIVE);
                line(PES_INACTIVE);
                PROCMODE = 0;
            }
        } else if (SENFLG < 1) {
            line(SEN_INACTIVE);
            estimation_error();
        } else {
            line(ISENALL == 0 ? SEN_ACTIVE : (ISENALL < 0 ? SEN_ISENALL_NEG : SEN_ISENALL_POS));
            PROCMODE = 1;
            if (PESMAXIT > 0)
                line(PES_ACTIVE);
            else if (PESMAXIT == 0)
                line(PES_NO_ITER);
        }
    }

    // Entry 0 is a blank filler, so that mode can run from 1 to 8.
    static const char* const mode_text[] = {
        "",
        "FORWARD",
        "FORWARD WITH OBSERVATIONS",
        "FORWARD WITH PARAMETER-VALUE SUBSTITUTION",
        "FORWARD WITH OBSERVATIONS AND PARAMETER-VALUE SUBSTITUTION",
        "PARAMETER SENSITIVITY",
        "PARAMETER SENSITIVITY WITH OBSERVATIONS",
        "SENSITIVITY ANALYSIS TO EVALUATE POTENTIAL FOR PARAMETER ESTIMATION",
        "PARAMETER ESTIMATION",
    };
    // The mode serves only to pick the text printed below. What the caller gets back is PROCMODE.
    int mode = 1;
    switch (PROCMODE) {
        case -3: mode = 1; break;
        case -1: mode = 2; break;
        // A negative ISENALL turns a sensitivity run into a forward run with substituted parameter
        // values, so the text changes from entry 5 to entry 3. The next case does the same from 6
        // to 4, with observations.
        case -2: mode = ISENALL < 0 ? 3 : 5; break;
        case 0: mode = ISENALL < 0 ? 4 : 6; break;
        // PROCMODE can only be 1 here. A nonzero ISENALL takes precedence over estimation in the
        // text: with ISENALL at 0, a PESMAXIT of 0 gives entry 7 and any other value gives entry
        // 8.
        default:
            if (ISENALL < 0)
                mode = 4;
            else if (ISENALL > 0)
                mode = 6;
            else
                mode = PESMAXIT == 0 ? 7 : 8;
            break;
    }
    io.write(IUGLOB, "(/,1X,'MODE: ',A,/)", mode_text[mode]);
}

// Two numbers come back for each kind of array. ZONECOUNT and MULTCOUNT are the true counts and
// may be 0, while NZONEARR and NMULTARR are dimensions and are at least 1. Code that needs to know
// whether arrays exist has to look at the counts.
void SGLO1BAS6AL(Units& io, int NUMCOL, int NUMROW, int IUGLOB, int zone_unit, int mult_unit, int& NMULTARR,
                 int& NZONEARR, int& MULTCOUNT, int& ZONECOUNT, WorkArray<float>& GX, std::int32_t& location_of_multarr,
                 WorkArray<std::int32_t>& IG, std::int32_t& location_of_zonearr, Array1<FixedStr<10>, MXPAR>& MULTNAME,
                 Array1<FixedStr<10>, MXPAR>& ZONENAME) {
    // Kept in 64 bits so that multiplying by a count of up to 500 arrays reaches reserve_grid as a
    // 64-bit size, where it is tested against the limit.
    const std::int64_t plane = static_cast<std::int64_t>(NUMCOL) * NUMROW;

    // The count line of a ZONE or MULT file; a negative count means none.
    auto read_count = [&](int unit, const char* option, const char* count_format) {
        io.write(IUGLOB, std::string("(/1X,'") + option + " OPTION, INPUT READ FROM UNIT ',I4)", unit);
        FixedStr<LINE_LENGTH> line;
        URDCOM(io, unit, IUGLOB, line);
        int colnext = 1, wordfirst = 0, wordlast = 0, count = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 2, count, r, IUGLOB, unit);
        // The count is echoed as it was read, before the upper limit is tested and before a
        // negative value is turned into 0.
        io.write(IUGLOB, count_format, count);
        // The names of the arrays live in tables of 500 entries.
        if (count > MXPAR) {
            // The run must stop here, since the loops at the end of the function write a name for
            // each array counted, and an index above MXPAR would fall outside the tables.
            io.write(IUGLOB,
                     "(1X,/1X,'THE ',A,' FILE ON UNIT ',I4,' SPECIFIES ',I11,' ARRAYS:',/1X,'AT MOST ',I3,"
                     "' ARE ALLOWED -- STOP EXECUTION (SGLO1BAS6AL)')",
                     option, unit, count, MXPAR);
            USTOP(" ");
        }
        return count < 0 ? 0 : count;
    };

    // Set first because read_count is skipped when the name file lists no zone file, and the count
    // must then read as 0.
    ZONECOUNT = 0;
    if (zone_unit > 0) ZONECOUNT = read_count(zone_unit, "ZONE", "(1X,I5,' ZONE ARRAYS')");
    if (ZONECOUNT < 1) {
        // With no arrays nothing is reserved. Location 1 and a dimension of 1 are just valid
        // values to pass on, and the elements found there belong to whatever else is stored at the
        // start of IG.
        location_of_zonearr = 1;
        NZONEARR = 1;
    } else {
        location_of_zonearr = reserve_grid(io, IUGLOB, IG, plane * ZONECOUNT, "ZONEARR", "SGLO1BAS6AL");
        NZONEARR = ZONECOUNT;
    }

    MULTCOUNT = 0;
    if (mult_unit > 0) MULTCOUNT = read_count(mult_unit, "MULTIPLIER", "(1X,I3,' MULTIPLIER ARRAYS')");
    if (MULTCOUNT < 1) {
        location_of_multarr = 1;
        NMULTARR = 1;
    } else {
        location_of_multarr = reserve_grid(io, IUGLOB, GX, plane * MULTCOUNT, "MULTARR", "SGLO1BAS6AL");
        NMULTARR = MULTCOUNT;
    }

    // The dimensions are at least 1, so the first name is blanked even when there are no arrays,
    // and no old name stays behind.
    for (int i = 1; i <= NZONEARR; ++i) ZONENAME[i] = "";
    for (int i = 1; i <= NMULTARR; ++i) MULTNAME[i] = "";
}

// Reads on in the discretization file from where GLO1BAS6DF left it, just after item 1, and leaves
// it before the cell widths that GLO1BAS6RP takes next. The three phases must therefore run in
// this order, with no rewind of that unit between them.
void GLO1BAS6AL(GlobalState& sim) {
    Units& io = sim.io;
    const int IUGLOB = sim.IUGLOB;
    const int dis_unit = sim.unit_of(slot::DIS);
    const int NC = sim.NUMCOL, NR = sim.NUMROW, NL = sim.NUMLAY;

    io.write_line(IUGLOB, " THE GROUND-WATER TRANSPORT PROCESS IS INACTIVE");
    SGLO1BAS6IPAR(io, sim.SENFLG, sim.OBSFLG, sim.PESFLG, sim.ISENALL, sim.PESMAXIT, sim.PROCMODE, IUGLOB);
    SGLO1BAS6AL(io, NC, NR, IUGLOB, sim.unit_of(slot::ZONE), sim.unit_of(slot::MULT), sim.NMULTARR, sim.NZONEARR,
                sim.MULTCOUNT, sim.ZONECOUNT, sim.GX, sim.loc.MULTARR, sim.IG, sim.loc.ZONEARR, sim.MULTNAME,
                sim.ZONENAME);

    // Item 2: one confining-bed flag per layer, in free format over as many
    // lines as needed. The bottom layer can have no bed below it.
    const std::span<std::int32_t> flags(sim.CBDFLAG.data(), static_cast<std::size_t>(NL));
    // The item refers to the span over CBDFLAG, so the read fills the table directly for layers 1
    // to NL.
    const fmt::InItem item(flags);
    const fmt::ReadResult r = io.read_list_items(dis_unit, std::span<const fmt::InItem>(&item, 1));
    if (!r.ok()) stop_dis_read(io, IUGLOB, dis_unit, "ITEM 2 (ONE CONFINING-BED FLAG PER LAYER)", r, "GLO1BAS6AL");
    // Cleared before the echo and the count below, so a nonzero value read for the bottom layer
    // neither shows in the list nor adds a bed.
    sim.CBDFLAG[NL] = 0;
    io.print(IUGLOB, " Confining bed flag for each layer:");
    io.write(IUGLOB, "(20I4)", std::span<const std::int32_t>(flags));

    sim.NCBED = 0;
    // Numbers the elevation planes from the top down, giving each bed the plane after its layer's
    // bottom. Flags of 1 0 1 0 give BOTIDX 1, 3, 4, 6: the beds take planes 2 and 5, NCBED ends at
    // 2 and NBOTELEV at 6. BOTIDX must be set before NCBED is raised, or a layer would get the
    // plane of its own bed.
    for (int k = 1; k <= NL; ++k) {
        sim.BOTIDX[k] = sim.NCBED + k;
        if (sim.CBDFLAG[k] != 0) {
            ++sim.NCBED;
            // The flag read from the file is replaced by the running number of the bed. Zero still
            // means no bed, so later tests against zero keep working.
            sim.CBDFLAG[k] = sim.NCBED;
        }
    }
    sim.NBOTELEV = sim.NCBED + NL;
    // Comes last because the size of BOTELEV depends on NBOTELEV.
    reserve_grid_arrays(sim);
}

void reserve_grid_arrays(GlobalState& sim) {
    const int NC = sim.NUMCOL, NR = sim.NUMROW, NL = sim.NUMLAY;
    const std::int64_t plane = static_cast<std::int64_t>(NC) * NR;
    const std::int64_t ncell = plane * NL;
    // The parameter is generic because the work arrays differ in element type. Any reservation
    // that would pass the limit stops the run under the name of the array that asked for it.
    auto reserve = [&](auto& work, std::int64_t n, const char* array) {
        return reserve_grid(sim.io, sim.IUGLOB, work, n, array, "GLO1BAS6AL");
    };
    auto& loc = sim.loc;
    loc.DELR = reserve(sim.GX, NC, "DELR");
    loc.DELC = reserve(sim.GX, NR, "DELC");
    // The extra plane is plane 0, the top of layer 1. Four layers with two beds need 6 + 1 = 7
    // planes.
    loc.BOTELEV = reserve(sim.GX, plane * (sim.NBOTELEV + 1), "BOTELEV");
    loc.HNEW = reserve(sim.GZ, ncell, "HNEW");
    loc.HPREV = reserve(sim.GX, ncell, "HPREV");
    loc.IBOUND = reserve(sim.IG, ncell, "IBOUND");
    loc.CR = reserve(sim.GX, ncell, "CR");
    loc.CC = reserve(sim.GX, ncell, "CC");
    // Values between layers need one plane fewer than there are layers. A model of one layer asks
    // for 0 elements, which reserve_grid accepts.
    loc.CV = reserve(sim.GX, plane * (NL - 1), "CV");
    loc.HEADCOEF = reserve(sim.GX, ncell, "HEADCOEF");
    loc.RIGHTSIDE = reserve(sim.GX, ncell, "RIGHTSIDE");
    loc.BUFF = reserve(sim.GX, ncell, "BUFF");
    loc.STRT = reserve(sim.GX, ncell, "STRT");
}

// ---------------------------------------------------------------------------
// Read phase
// ---------------------------------------------------------------------------

float first_step_length(float PERLEN, int NTSTEP, float TSMULT) {
    // With a multiplier of 1 the general formula below would be 0 / 0, so equal steps are handled
    // apart.
    if (TSMULT == 1.0f) return PERLEN / static_cast<float>(NTSTEP);
    // A length of 70 in 3 steps with a multiplier of 2 gives A = -70 and a power of 8, so the
    // first step is -70 / -7 = 10 and the steps are 10, 20 and 40. This product is formed in
    // single precision and can become infinite, which GLO1BAS6RP tests for.
    const float A = (1.0f - TSMULT) * PERLEN;
    const double power = int_power(static_cast<double>(TSMULT), NTSTEP);
    return static_cast<float>(static_cast<double>(A) / (1.0 - power));
}

void GLO1BAS6RP(GlobalState& sim) {
    Units& io = sim.io;
    const int IUGLOB = sim.IUGLOB;
    const int dis_unit = sim.unit_of(slot::DIS);
    const int NC = sim.NUMCOL, NR = sim.NUMROW;
    const std::int64_t plane = static_cast<std::int64_t>(NC) * NR;

    // The calls follow the order of the file: NC column widths, then NR row widths, then the
    // elevations. Changing the order would put values in the wrong arrays.
    U1DREL(io, sim.DELR(), "                    DELR", NC, dis_unit, IUGLOB);
    U1DREL(io, sim.DELC(), "                    DELC", NR, dis_unit, IUGLOB);
    // A cell width of zero or less makes every conductance and storage term
    // of that column or row meaningless: stop before anything uses it.
    auto check_widths = [&](const float* w, int n, const char* name, const char* index) {
        for (int i = 1; i <= n; ++i) {
            // Written as a test for a good width, so that a value that is not a number also fails
            // it and stops the run. The checks after this one can then count on positive,
            // comparable widths.
            if (w[i - 1] > 0.0f) continue;
            io.write(IUGLOB,
                     "(1X,/1X,A,' OF ',A,I6,' IS',1P,G14.6,': CELL WIDTHS MUST BE GREATER THAN 0',"
                     "' -- STOP EXECUTION (GLO1BAS6RP)')",
                     name, index, i, w[i - 1]);
            USTOP(" ");
        }
    };
    check_widths(sim.DELR(), NC, "DELR", "COLUMN");
    check_widths(sim.DELC(), NR, "DELC", "ROW");
    // A width below the smallest normal single-precision number holds fewer
    // significant digits, and the terms that divide by it or by its products
    // (well radii, anisotropic transmissivities, velocities) may not be
    // finite. The bound is printed with the nine digits that name it.
    constexpr float SMALLEST_WIDTH = std::numeric_limits<float>::min();
    auto check_small = [&](const float* w, int n, const char* name, const char* index) {
        for (int i = 1; i <= n; ++i) {
            // A width of 1E-40 is greater than 0 and passes the previous check, but lies below the
            // bound of about 1.18E-38 and stops here.
            if (w[i - 1] >= SMALLEST_WIDTH) continue;
            io.write(IUGLOB,
                     "(1X,/1X,A,' OF ',A,I6,' IS',1P,G14.6,': BELOW THE SMALLEST NORMAL SINGLE-PRECISION NUMBER;',"
                     "' A CELL WIDTH MUST BE AT LEAST ',E14.8,' -- STOP EXECUTION (GLO1BAS6RP)')",
                     name, index, i, w[i - 1], SMALLEST_WIDTH);
            USTOP(" ");
        }
    };
    check_small(sim.DELR(), NC, "DELR", "COLUMN");
    check_small(sim.DELC(), NR, "DELC", "ROW");
    // The conductances take the sums of neighbouring widths and the areal
    // terms the cell areas, in single precision: a width finite on its own
    // whose sum with its neighbour, or whose area with the widest cell across
    // it, is not would leave infinite terms in the equations and budgets.
    auto check_sums = [&](const float* w, int n, const char* name, const char* index) {
        // Runs over neighbouring pairs, so a grid with one column or one row has nothing to test.
        // Two widths of 2E38 are each finite, yet their sum of 4E38 passes the single-precision
        // limit of about 3.4E38.
        for (int i = 1; i < n; ++i) {
            if (std::isfinite(w[i - 1] + w[i])) continue;
            io.write(IUGLOB,
                     "(1X,/1X,A,' OF ',A,'S',I6,' AND',I6,' ARE',1P,G14.6,' AND',G14.6,': THEIR SUM IS NOT A FINITE',"
                     "' NUMBER -- STOP EXECUTION (GLO1BAS6RP)')",
                     name, index, i, i + 1, w[i - 1], w[i]);
            USTOP(" ");
        }
    };
    check_sums(sim.DELR(), NC, "DELR", "COLUMN");
    check_sums(sim.DELC(), NR, "DELC", "ROW");
    {
        const float* DELR = sim.DELR();
        const float* DELC = sim.DELC();
        // Since all widths are positive, the widest column and the widest row meet in the largest
        // cell, and one product settles the test for the whole grid. The added 1 turns the offset
        // into a column number for the message.
        const int J = static_cast<int>(std::max_element(DELR, DELR + NC) - DELR) + 1;
        const int I = static_cast<int>(std::max_element(DELC, DELC + NR) - DELC) + 1;
        // Widths of 1E20 in both directions pass the checks above, but their area of 1E40 is
        // infinite in single precision.
        if (!std::isfinite(DELR[J - 1] * DELC[I - 1])) {
            io.write(IUGLOB,
                     "(1X,/1X,'DELR OF COLUMN',I6,' AND DELC OF ROW',I6,' ARE',1P,G14.6,' AND',G14.6,': THE AREA',"
                     "' OF THEIR CELL IS NOT A FINITE NUMBER -- STOP EXECUTION (GLO1BAS6RP)')",
                     J, I, DELR[J - 1], DELC[I - 1]);
            USTOP(" ");
        }
        // The smallest area likewise: the terms that divide by a cell area
        // (interbed compaction, unit heads, stream depths) need one above
        // the smallest normal number.
        const int j = static_cast<int>(std::min_element(DELR, DELR + NC) - DELR) + 1;
        const int i = static_cast<int>(std::min_element(DELC, DELC + NR) - DELC) + 1;
        // Widths of 1E-20 are normal numbers on their own, while their product of 1E-40 is not.
        // The narrowest column and row give the smallest area, so again one product is enough.
        if (DELR[j - 1] * DELC[i - 1] < SMALLEST_WIDTH) {
            io.write(IUGLOB,
                     "(1X,/1X,'DELR OF COLUMN',I6,' AND DELC OF ROW',I6,' ARE',1P,G14.6,' AND',G14.6,': THE AREA',"
                     "' OF THEIR CELL IS BELOW',G14.6,', THE SMALLEST NORMAL SINGLE-PRECISION NUMBER',"
                     "' -- STOP EXECUTION (GLO1BAS6RP)')",
                     j, i, DELR[j - 1], DELC[i - 1], SMALLEST_WIDTH);
            USTOP(" ");
        }
    }
    float* BOTELEV = sim.BOTELEV();
    // Goes into plane 0. BOTIDX starts at 1, so the layer bottoms read next do not overwrite it.
    U2DREL(io, BOTELEV, "TOP ELEVATION OF LAYER 1", NR, NC, 0, dis_unit, IUGLOB);
    for (int k = 1; k <= sim.NUMLAY; ++k) {
        U2DREL(io, BOTELEV + plane * sim.BOTIDX[k], "  MODEL LAYER BOTTOM EL.", NR, NC, k, dis_unit, IUGLOB);
        // CBDFLAG holds bed numbers by now, nonzero exactly where a bed lies below the layer. The
        // file must give the bed's bottom right after the bottom of its layer.
        if (sim.CBDFLAG[k] != 0)
            U2DREL(io, BOTELEV + plane * (sim.BOTIDX[k] + 1), "BOT. EL. OF QUASI-3D BED", NR, NC, k, dis_unit, IUGLOB);
    }

    io.write_line(IUGLOB, " ");
    io.write_line(IUGLOB, "");
    io.write_line(IUGLOB, " STRESS PERIOD     LENGTH       TIME STEPS     MULTIPLIER FOR DELT    SS FLAG");
    std::string rule(77, '-');
    rule[0] = ' ';
    io.write_line(IUGLOB, rule);

    // The message does not name the period. It is used after the period's row has been printed, so
    // the last row of the table shows the values at fault.
    auto period_error = [&](const char* text) {
        io.write_line(IUGLOB, " ");
        io.write_line(IUGLOB, text);
        USTOP(" ");
    };
    bool any_transient = false, any_steady = false;
    FixedStr<LINE_LENGTH> line;
    for (int N = 1; N <= sim.NPER; ++N) {
        const fmt::ReadResult r = io.read_line(dis_unit, line);
        if (!r.ok())
            stop_dis_read(io, IUGLOB, dis_unit, fmt::sprint("('ITEM 7 (THE LINE OF STRESS PERIOD ',I4,')')", N), r,
                          "GLO1BAS6RP");
        // The words are taken from the left as length, number of steps, multiplier and flag. The
        // column starts again at 1 for each period, and n and value are scratch that is copied out
        // after each call.
        int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
        float value = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 3, n, value, IUGLOB, dis_unit);
        sim.PERLEN[N] = value;
        URWORD(io, line, colnext, wordfirst, wordlast, 2, n, value, IUGLOB, dis_unit);
        sim.NTSTEP[N] = n;
        URWORD(io, line, colnext, wordfirst, wordlast, 3, n, value, IUGLOB, dis_unit);
        sim.TSMULT[N] = value;
        URWORD(io, line, colnext, wordfirst, wordlast, 1, n, value, IUGLOB, dis_unit);
        const std::string_view flag = word_at(line, wordfirst, wordlast);
        if (flag == "TR") {
            sim.SSFLAG[N] = 0;
            any_transient = true;
        } else if (flag == "SS") {
            sim.SSFLAG[N] = 1;
            any_steady = true;
        } else {
            io.write_line(IUGLOB, " SSFLAG MUST BE EITHER \"SS\" OR \"TR\" -- STOP EXECUTION (GLO1BAS6RP)");
            USTOP(" ");
        }
        io.write(IUGLOB, "(1X,I8,1P,G21.7,I7,0P,F25.3,A11)", N, sim.PERLEN[N], sim.NTSTEP[N], sim.TSMULT[N], flag);
        // These tests come before first_step_length, which would divide by zero for a period of no
        // steps: by NTSTEP itself when the multiplier is 1, and otherwise by 1 minus a power of 1.
        if (sim.NTSTEP[N] <= 0) period_error(" THERE MUST BE AT LEAST ONE TIME STEP IN EVERY STRESS PERIOD");
        // A length of 0 is refused for transient periods only. A steady-state period may have it,
        // and its first step is then 0, which passes the finite test below.
        if (sim.SSFLAG[N] == 0 && sim.PERLEN[N] == 0.0f)
            period_error(" PERLEN MUST NOT BE 0.0 FOR TRANSIENT STRESS PERIODS");
        if (sim.TSMULT[N] <= 0.0f) period_error(" TSMULT MUST BE GREATER THAN 0.0");
        if (sim.PERLEN[N] < 0.0f) period_error(" PERLEN CANNOT BE LESS THAN 0.0 FOR ANY STRESS PERIOD");
        // A multiplier so large that (1 - TSMULT) x PERLEN, or its power,
        // passes the single-precision range gives the first step no finite
        // length, and every later step follows from the first.
        if (!std::isfinite(first_step_length(sim.PERLEN[N], sim.NTSTEP[N], sim.TSMULT[N]))) {
            io.write(IUGLOB,
                     "(1X,/1X,'TSMULT OF STRESS PERIOD ',I0,' IN THE DISCRETIZATION FILE ON UNIT ',I0,' (FILE \"',A,"
                     "'\") IS',1P,E12.4,':',/1X,'THE FIRST OF THE ',I0,' TIME STEPS OF THE PERIOD, OF LENGTH',E12.4,"
                     "', HAS NO FINITE LENGTH -- STOP EXECUTION (GLO1BAS6RP)')",
                     N, dis_unit, io.name_of(dis_unit), sim.TSMULT[N], sim.NTSTEP[N], sim.PERLEN[N]);
            USTOP(" ");
        }
    }

    if (any_transient && !any_steady) {
        sim.SIMCLASS = 1;
        io.write(IUGLOB, "(/,1X,'TRANSIENT SIMULATION')");
    } else if (any_steady && !any_transient) {
        sim.SIMCLASS = 0;
        io.write(IUGLOB, "(/,1X,'STEADY-STATE SIMULATION')");
    } else {
        // Reached only when both kinds of period occur. There is at least one period, and a flag
        // other than TR or SS has already stopped the run, so the two marks cannot both be false.
        sim.SIMCLASS = -1;
        io.write(IUGLOB, "(/,1X,'COMBINED STEADY-STATE AND TRANSIENT SIMULATION')");
    }
    io.write(IUGLOB, "(/,/)");

    // Continues in the zone and multiplier files after the count lines that SGLO1BAS6AL read, so
    // those units must not be rewound in between. It gets the true counts as well as the
    // dimensions, which are 1 when there are no arrays.
    SGLO1BAS6RP(io, sim.unit_of(slot::ZONE), sim.unit_of(slot::MULT), NC, NR, IUGLOB, sim.NMULTARR, sim.NZONEARR,
                sim.MULTARR(), sim.ZONEARR(), sim.MULTCOUNT, sim.ZONECOUNT, sim.MULTNAME, sim.ZONENAME);
}

}  // namespace vld
