// Sensitivity process: the SEN file, the switches on the other processes,
// the parameter lines, the work-array segments and the scratch files.
#include "sensitivity/sen1bas6.hpp"

#include <algorithm>
#include <span>
#include <limits>
#include <string>

#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Reserved units: the error file, the batch report and list, the name file.
constexpr int FIRST_RESERVED_UNIT = 96;
// Used in the conflict message alone; the test in SEN1BAS6AL compares the last scratch unit with
// FIRST_RESERVED_UNIT only.
constexpr int LAST_RESERVED_UNIT = 99;

const char* const LINE1 = "LINE 1 (NPLIST, ISENALL, IUHEAD, MXSEN)";
const char* const LINE2 = "LINE 2 (IPRINTS, ISENSU, IPRNSEN, IFMTSEN)";

// A value of 0 or less means that the run has no SEN file; the define and read phases return early
// on it.
int sen_unit(const Simulation& sim) { return sim.TYPEUNIT[slot::SEN]; }

// The message unit of the process: the global file, the screen before it is open.
int message_unit(const Simulation& sim) { return sim.IUGLOB > 0 && sim.io.is_open(sim.IUGLOB) ? sim.IUGLOB : CONSOLE; }

// The parameter types whose derivative terms this program forms: those of
// the stress packages and barriers, and those of layer-property flow while
// that package is active (hydrogeologic-unit flow has the same types). The
// sensitivities of a parameter of another type would leave out its own
// terms, so such a parameter is refused when its sensitivities are wanted.
constexpr const char* DIFFERENTIATED_TYPES[] = {"Q",   "DRN", "DRT", "GHB", "RIV", "STR",
                                                "CHD", "RCH", "EVT", "ETS", "HFB"};
// These names count only while the unit of layer-property flow is above 0. The hydrogeologic-unit
// package shares several of them and has its own list and test below.
constexpr const char* LPF_TYPES[] = {"HK", "HANI", "VK", "VANI", "VKCB", "SS", "SY"};

bool one_of(const FixedStr<4>& type, std::span<const char* const> names) {
    for (const char* t : names)
        if (type == t) return true;
    return false;
}

// The porosities of the advective-transport observations, while those are
// tracked, act on the particle positions only.
constexpr const char* POROSITY_TYPES[] = {"PRST", "PRCB"};

// Whether a type passes depends on the active packages as well as on its name: "HK" passes here
// only with the LPF unit above 0, "PRST" only with the ADV2 unit above 0, while "RCH" passes in
// every run. SEN1BAS6CP refuses a wanted parameter only when this test and
// unit_flow_differentiated both fail.
bool differentiated(const Simulation& sim, const FixedStr<4>& type) {
    return one_of(type, DIFFERENTIATED_TYPES) || (sim.TYPEUNIT[slot::LPF] > 0 && one_of(type, LPF_TYPES)) ||
           (sim.TYPEUNIT[slot::ADV2] > 0 && one_of(type, POROSITY_TYPES));
}

// The types of hydrogeologic-unit flow whose terms this program forms; under
// the rotated-anisotropy capability also the angles ("LVDA").
constexpr const char* UNIT_FLOW_TYPES[] = {"HK", "HANI", "VK", "VANI", "SS", "SY", "SYTP", "KDEP"};
// The unit types that get no term of their own under that capability: their
// sensitivities come out zero.
constexpr const char* UNDIFFERENTIATED_UNDER_LVDA[] = {"SS", "SY", "SYTP", "KDEP"};

// With the HUF2 unit at 0 or less no type passes, not even "LVDA". The storage and depth-decay
// types pass under LVDA too, although they have no terms there; SEN1BAS6CP lets them run and
// prints a warning for them.
bool unit_flow_differentiated(const Simulation& sim, const FixedStr<4>& type) {
    if (sim.TYPEUNIT[slot::HUF2] <= 0) return false;
    return one_of(type, UNIT_FLOW_TYPES) || (sim.TYPEUNIT[slot::LVDA] > 0 && type == "LVDA");
}

// The first data line of the SEN file, after its comment lines (echoed to
// out_unit when it is above 0). A file that ends first stops the run naming the
// file and the line that was looked for.
void read_line1(Simulation& sim, int IN, int out_unit, FixedStr<200>& line) {
    // URDCOM ends a failed read by throwing StopRun. It is caught here just to add which line and
    // which file were concerned, and goes on unchanged after the message.
    try {
        URDCOM(sim.io, IN, out_unit, line);
    } catch (const StopRun&) {
        // The define phase can get here before the global file is open, so the unit comes from
        // message_unit, which falls back to the console.
        sim.io.write(message_unit(sim), "(1X,'-- LOOKING FOR ',A,' OF THE SEN FILE ON UNIT',I4,' (',A,')')", LINE1, IN,
                     sim.io.name_of(IN));
        throw;
    }
}

}  // namespace

// The comparison includes the length, so t must be the full four characters with trailing blanks:
// "HK  " matches and "HK" does not.
bool flow_property_type(std::string_view t) {
    return t == "SYTP" || t == "KDEP" || t == "LVDA" || t == "HANI" || t == "VKCB" || t == "SY  " || t == "SS  " ||
           t == "VANI" || t == "HK  " || t == "VK  ";
}

// Turns the positions that SEN1BAS6AL stored into pointers, so the allocate phase must have run
// before the arrays are used. They count from 0 while the parameter tables count from 1: parameter
// i has its ISENS at a.ISENS[i - 1] and its value at PARVALUE[i].
SensitivityArrays sensitivity_arrays(Simulation& sim) {
    const Sen1Bas6::Locations& l = sim.sen.loc;
    // clang-format off
    return SensitivityArrays{sim.HSENS(),          sim.X.ptr(l.HSENSOLD),  sim.IX.ptr(sim.drv.LN),
                             sim.X.ptr(l.PARSTART), sim.IX.ptr(l.ISENS),    sim.X.ptr(l.BUPPER),
                             sim.X.ptr(l.BLOWER),   sim.X.ptr(l.BSCAL),     sim.X.ptr(l.HCLOSEPAR),
                             sim.X.ptr(l.RCLOSEPAR), sim.X.ptr(l.SENDISCR), sim.X.ptr(l.SENDISCRWK)};
    // clang-format on
}

// Element i - 1 is the ISENS of parameter i. The result is empty while the process is off, so a
// caller can loop over it without a test of its own. SENFLG has to be looked at as well as NPLIST,
// because SEN1BAS6DF leaves NPLIST at 1 when there is no SEN file and nothing is reserved then.
std::span<const std::int32_t> sensitivity_flags(const Simulation& sim) {
    if (sim.SENFLG <= 0 || sim.drv.NPLIST < 1) return {};
    return sim.IX.span(sim.sen.loc.ISENS, sim.drv.NPLIST);
}

// --- define phase ----------------------------------------------------------------

void SEN1BAS6DF(Simulation& sim) {
    // Everything is reset before the file is looked for, so a run without a SEN file leaves with
    // these values and SENFLG at 0.
    Sen1Bas6& s = sim.sen;
    DriverState& d = sim.drv;
    sim.ISENALL = 0;
    s.IPRINTS = 0;
    d.IUHEAD = 0;
    d.MXSEN = 0;
    sim.RCLOSE = 0.0f;
    d.NPE = 1;
    d.NPLIST = 1;
    // HSENS and LN are positions in the work arrays, not data. They stay at 1 until SEN1BAS6AL
    // replaces them with reserved segments.
    d.HSENS = 1;
    d.LN = 1;
    s.loc = Sen1Bas6::Locations{};
    sim.lpf.SENVKCB = 1;
    const int IN = sen_unit(sim);
    // At this point the flag says only that a SEN file exists. SEN1BAS6AL clears it again when
    // ISENALL is negative.
    sim.SENFLG = IN > 0 ? 1 : 0;
    if (IN <= 0) return;

    // The run mode needs ISENALL before the file is read properly.
    FixedStr<200> line;
    // Output unit 0 keeps the comment lines from being echoed here; SEN1BAS6AL reads the same
    // lines again and echoes them then.
    read_line1(sim, IN, 0, line);
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    // This call takes NPLIST into a scratch variable only to move colnext past it, so that the
    // next call finds ISENALL, the second number. For a line "4 1 0 4" it leaves n at 4 and the
    // next sets ISENALL to 1.
    URWORD(sim.io, line, colnext, wordfirst, wordlast, 2, n, r, message_unit(sim), IN);
    URWORD(sim.io, line, colnext, wordfirst, wordlast, 2, sim.ISENALL, r, message_unit(sim), IN);
    sim.io.rewind(IN);
}

// --- allocate phase --------------------------------------------------------------

void SEN1BAS6AL(Simulation& sim) {
    Units& io = sim.io;
    Sen1Bas6& s = sim.sen;
    DriverState& d = sim.drv;
    const int IN = sen_unit(sim);
    const int out_unit = sim.IUGLOB;

    sim.TYPEREW[slot::SEN] = 0;
    io.write(out_unit, "(/,' SEN1BAS6 -- SENSITIVITY PROCESS, ','VERSION 1.0, 10/15/98',/,' INPUT READ FROM UNIT ',I4)",
             IN);

    // Line 1.
    FixedStr<200> line;
    read_line1(sim, IN, out_unit, line);
    int colnext = 1, wordfirst = 0, wordlast = 0;
    float r = 0.0f;
    URWORD(io, line, colnext, wordfirst, wordlast, 2, d.NPLIST, r, out_unit, IN);
    URWORD(io, line, colnext, wordfirst, wordlast, 2, sim.ISENALL, r, out_unit, IN);
    URWORD(io, line, colnext, wordfirst, wordlast, 2, d.IUHEAD, r, out_unit, IN);
    URWORD(io, line, colnext, wordfirst, wordlast, 2, d.MXSEN, r, out_unit, IN);
    io.write(out_unit, "(/,' NUMBER OF PARAMETER VALUES TO BE READ FROM SEN FILE:',I5)", d.NPLIST);
    // NPLIST is the length of most segments reserved below and the number of lines that SEN1BAS6RP
    // reads, so a count below 1 ends the run before either.
    if (d.NPLIST < 1) {
        io.write(out_unit, "(' ERROR: NPLIST MUST BE > 0 -- STOP EXECUTION',' (SEN1BAS6AL)')");
        USTOP(" ");
    }
    // The listed parameters take the first slots of the parameter table.
    if (d.NPLIST > MXPAR) {
        io.write(out_unit,
                 "(' ERROR: NPLIST MUST NOT BE GREATER THAN ',I4,', THE NUMBER OF PARAMETERS',"
                 "' THE PARAMETER TABLE HOLDS',/,' -- STOP EXECUTION (SEN1BAS6AL)')",
                 MXPAR);
        USTOP(" ");
    }
    io.write(out_unit, "(' ISENALL............................................:',I5)", sim.ISENALL);

    // The switches on the other processes.
    if (sim.ISENALL > 0 && sim.PROCMODE >= 1) {
        // Reached only from a mode of 1 or more. Parameter estimation goes off with it, and
        // PESMAXIT of 1 leaves a single iteration.
        sim.PROCMODE = 0;
        io.write(out_unit, "(1X,'SENSITIVITIES WILL BE CALCULATED FOR ALL',' PARAMETERS LISTED IN SEN FILE')");
        sim.PESFLG = 0;
        sim.PESMAXIT = 1;
        io.write(out_unit, "(' PARAMETER-ESTIMATION PROCESS HAS BEEN DEACTIVATED',' BECAUSE ISENALL>0')");
    } else if (sim.ISENALL < 0) {
        // Modes of 0 and above become -1, and -2 becomes -3; -1 and -3 stay as they are. The first
        // test yields -1, which the second does not match, so a mode changes at most once.
        if (sim.PROCMODE >= 0) sim.PROCMODE = -1;
        if (sim.PROCMODE == -2) sim.PROCMODE = -3;
        sim.SENFLG = 0;
        io.write(out_unit, "(' SENSITIVITY PROCESS HAS BEEN DEACTIVATED BECAUSE ISENALL<0')");
        if (sim.PESFLG != 0) {
            sim.PESFLG = 0;
            sim.PESMAXIT = 1;
            io.write(out_unit, "(' PARAMETER-ESTIMATION PROCESS HAS BEEN DEACTIVATED',' BECAUSE ISENALL<0')");
        }
    }

    if (sim.SENFLG != 0) {
        if (d.IUHEAD < 1)
            io.write(out_unit, "(' SENSITIVITIES WILL BE STORED IN MEMORY')");
        else
            io.write(out_unit, "(' SENSITIVITIES WILL BE STORED IN SCRATCH FILES')");
        io.write(out_unit, "(' FOR UP TO ',I3,' PARAMETERS')", d.MXSEN);
        // With ISENALL above 0 every listed parameter gets ISENS 1, so the number needed is known
        // to be NPLIST already. With ISENALL at 0 it depends on the parameter lines, and
        // SEN1BAS6RP compares MXSEN with the count it finds.
        if (sim.ISENALL > 0 && d.MXSEN < d.NPLIST) {
            io.write(out_unit,
                     "(/,' NPLIST = ',I4,' AND MXSEN = ',I4,', BUT MXSEN MUST BE',/,"
                     "' GREATER THAN OR EQUAL TO NPLIST WHEN ISENALL > 0',/,' -- STOP EXECUTION (SEN1BAS6AL)')",
                     d.NPLIST, d.MXSEN);
            USTOP(" ");
        }
    }

    // Line 2, whether or not the process is still active.
    const fmt::ReadResult r2 = io.read_list(IN, s.IPRINTS, s.ISENSU, s.IPRNSEN, s.IFMTSEN);
    if (!r2.ok()) {
        io.write(out_unit,
                 "(1X,/,1X,'ERROR READING ',A,' OF THE SEN FILE ON UNIT',I4,' (',A,'): ',A,/,1X,"
                 "'-- STOP EXECUTION (SEN1BAS6AL)')",
                 LINE2, IN, io.name_of(IN),
                 r2.status == fmt::ReadStatus::End ? std::string("END OF FILE") : r2.message);
        USTOP(" ");
    }

    // IPRINTS is checked only inside this block and only when an output unit is given. A value of
    // 2 thus stops the run when ISENSU or IPRNSEN is above 0, and passes unnoticed when both are
    // 0.
    if (sim.SENFLG != 0 && sim.PROCMODE != 1) {
        if (s.ISENSU < 1 && s.IPRNSEN < 1) {
            io.write(out_unit, "(1X,'SENSITIVITY ARRAYS WILL NOT BE PRINTED OR SAVED')");
        } else {
            if (s.IPRINTS == 0) {
                io.write(out_unit, "(1X,'OUTPUT CONTROL FILE WILL CONTROL PRINTING/SAVING',' OF SENSITIVITY ARRAYS')");
            } else if (s.IPRINTS == 1) {
                io.write(out_unit, "(1X,'SENSITIVITY ARRAYS WILL BE PRINTED AND/OR SAVED FOR',' ALL TIME STEPS')");
            } else {
                io.write(out_unit, "(1X,'ERROR: IPRINTS MUST BE EITHER 0 OR 1','   -- STOP EXECUTION (SEN1BAS6AL)')");
                USTOP(" ");
            }
            if (s.ISENSU > 0) io.write(out_unit, "(1X,'SENSITIVITY ARRAYS WILL BE SAVED TO UNIT ',I4)", s.ISENSU);
            if (s.IPRNSEN > 0)
                io.write(out_unit, "(1X,'SENSITIVITY ARRAYS WILL BE PRINTED TO UNIT ',I4,' USING FORMAT CODE ',I3)",
                         s.IPRNSEN, s.IFMTSEN);
        }
    }

    // The segments, also when the process was switched off above.
    std::int64_t steps = 0;
    // A negative step count adds nothing: periods of 10, -3 and 5 steps give 15. The sum is kept
    // in 64 bits and cut to the int range on the next line.
    for (int k = 1; k <= sim.NPER; ++k) steps += std::max(sim.NTSTEP[k], 0);
    s.NTOTSTEPS = static_cast<int>(std::min<std::int64_t>(steps, std::numeric_limits<int>::max()));
    const std::int64_t ncell = sim.NUMCELL;
    // The next free positions before the reservations; the report at the end subtracts them to get
    // the elements taken here.
    const std::int64_t first_x = sim.X.next(), first_z = sim.Z.next(), first_ix = sim.IX.next();
    d.HSENS = sim.Z.reserve(ncell);
    s.loc.HSENSOLD = sim.X.reserve(ncell);
    d.LN = sim.IX.reserve(d.NPLIST);
    s.loc.PARSTART = sim.X.reserve(d.NPLIST);
    s.loc.ISENS = sim.IX.reserve(d.NPLIST);
    s.loc.BUPPER = sim.X.reserve(d.NPLIST);
    s.loc.BLOWER = sim.X.reserve(d.NPLIST);
    s.loc.BSCAL = sim.X.reserve(d.NPLIST);
    s.loc.HCLOSEPAR = sim.X.reserve(d.NPLIST);
    s.loc.RCLOSEPAR = sim.X.reserve(d.NPLIST);
    // One value per time step for each of the MXSEN positions: 10 steps and MXSEN 4 take 40
    // elements. The cast comes before the product so that it is formed in 64 bits, and a negative
    // MXSEN counts as 0.
    s.loc.SENDISCR = sim.X.reserve(static_cast<std::int64_t>(s.NTOTSTEPS) * std::max(d.MXSEN, 0));
    s.loc.SENDISCRWK = sim.X.reserve(s.NTOTSTEPS);

    // Scratch files, one per position, for the whole run.
    if (d.IUHEAD >= 1) {
        // IUHEAD 40 with MXSEN 5 gives units 40 to 44. With MXSEN at 0 the last unit is one below
        // IUHEAD, and the loop below opens nothing.
        const std::int64_t last = static_cast<std::int64_t>(d.IUHEAD) + std::max(d.MXSEN, 0) - 1;
        Run& run = sim.run;
        // A range that starts above IUHIGH moves IUHIGH to its end, at most MAX_UNIT, and does not
        // go through the reserved-unit test; a clash there shows up in the loop, as a unit already
        // open. A range that starts at or below IUHIGH must end below 96: IUHEAD 93 with MXSEN 5
        // ends at 97 and stops the run.
        if (d.IUHEAD > run.IUHIGH) {
            run.IUHIGH = static_cast<int>(std::min<std::int64_t>(last, MAX_UNIT));
        } else if (last >= FIRST_RESERVED_UNIT) {
            io.write(out_unit,
                     "(' ERROR: UNIT-NUMBER CONFLICT FOR SCRATCH FILES.',/,' UNIT NUMBERS ',I3,' - ',I3,"
                     "' ARE RESERVED, BUT IUHEAD = ',I3,' AND MXSEN = ',I3,/,' STOP EXECUTION (SEN1BAS6AL)')",
                     FIRST_RESERVED_UNIT, LAST_RESERVED_UNIT, d.IUHEAD, d.MXSEN);
            USTOP(" ");
        }
        for (std::int64_t u = d.IUHEAD; u <= last; ++u) {
            // A unit that is connected already (the reserved units always
            // are) or that no file can be opened on ends the loop.
            const int unit = static_cast<int>(std::min<std::int64_t>(u, MAX_UNIT + 1));
            // The order of the tests matters: a number above MAX_UNIT fails first and is never
            // passed to is_open or open. An open unit fails before the attempt to open it, so the
            // file connected to it is left alone.
            const bool opened =
                unit <= MAX_UNIT && !io.is_open(unit) && io.open(unit, "", FileStatus::Scratch, FileForm::Binary).ok;
            if (opened) continue;
            io.write(out_unit,
                     "(' ERROR IN OPENING SCRATCH FILE',I5,/,' MAKE SURE THAT THE',I5,"
                     "' UNIT NUMBERS INCLUDING AND AFTER IUHEAD ARE NOT SPECIFIED',"
                     "' ANYWHERE ELSE',/,' (IUHEAD = ',I3,'): THEY MUST BE UNSPECIFIED.  (SEN1BAS6AL)')",
                     unit, d.MXSEN, d.IUHEAD);
            USTOP(" ");
        }
    }

    // As a check on the sizes: 1000 cells, NPLIST 4, MXSEN 4 and 10 time steps ask for 1000 + 6 x
    // 4 + 40 + 10 = 1074 elements of X, 1000 of Z and 2 x 4 = 8 of IX.
    io.write(out_unit, "(/,1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR SENSITIVITIES')", sim.X.next() - first_x);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN Z ARRAY ARE USED FOR SENSITIVITIES')", sim.Z.next() - first_z);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IX ARRAY ARE USED FOR SENSITIVITIES')", sim.IX.next() - first_ix);
}

// --- read phase -------------------------------------------------------------------

void SEN1BAS6RP(Simulation& sim) {
    // Reads one line per listed parameter into slot i of the parameter tables and element i - 1 of
    // the work arrays, and builds the order in which the wanted ones are solved. Most faults only
    // set a flag, so that one run reports as many as it can before it stops.
    Units& io = sim.io;
    Sen1Bas6& s = sim.sen;
    DriverState& d = sim.drv;
    ParameterTables& par = sim.par;
    const SensitivityArrays a = sensitivity_arrays(sim);
    const int IN = sen_unit(sim);
    const int out_unit = sim.IUGLOB;
    const int NPLIST = std::min(d.NPLIST, MXPAR);
    // Without a SEN file nothing has been reserved and there is nothing to read.
    if (IN <= 0) return;

    s.CRITFAC = 1.0f;
    s.PRICORLNDET = 0.0f;
    // SEN1BAS6DF left NPE at 1; the count has to start from 0 because it also numbers the entries
    // of SENORDER below.
    d.NPE = 0;
    std::fill(a.LN, a.LN + NPLIST, 0);

    io.write(out_unit,
             "(/,' INFORMATION ON PARAMETERS LISTED IN SEN FILE',/,41X,'LOWER',9X,'UPPER',7X,'ALTERNATE',/,"
             "24X,'VALUE IN SEN   REASONABLE    REASONABLE     SCALING',/,"
             "'    NAME     ISENS  LN   INPUT FILE      LIMIT  ','       LIMIT         FACTOR',/,"
             "' ----------  -----  --  ------------  ------------','  ------------  ------------')");
    bool error = false;
    bool read_error = false;
    for (int i = 1; i <= NPLIST; ++i) {
        // A reference, so the read below stores the name directly in the parameter table.
        FixedStr<10>& name = par.PARNAM[i];
        const fmt::ReadResult r = io.read_list(IN, name, a.ISENS[i - 1], a.LN[i - 1], par.PARVALUE[i], a.BLOWER[i - 1],
                                               a.BUPPER[i - 1], a.BSCAL[i - 1]);
        if (!r.ok()) {
            io.write(out_unit,
                     "(' ERROR ENCOUNTERED IN READING SEN PROCESS INPUT FILE',/,' -- STOP EXECUTION (SEN1BAS6RP)')");
            // A failed line ends the loop, unlike the other faults, since the lines after it can
            // no longer be matched to their parameters. The later checks then work on the
            // parameters read so far.
            error = read_error = true;
            break;
        }
        io.write(out_unit, "(1X,A10,3X,I2,4X,I2,4(2X,G12.5))", name, a.ISENS[i - 1], a.LN[i - 1], par.PARVALUE[i],
                 a.BLOWER[i - 1], a.BUPPER[i - 1], a.BSCAL[i - 1]);
        // Any state below 1 means not active: for_each_active_instance_column returns at once for
        // such a parameter.
        par.PARSTATE[i] = -99;
        if (a.BSCAL[i - 1] <= 0.0f) {
            io.write(out_unit, "(' BSCAL MUST BE > 0.0 -- STOP EXECUTION (SEN1BAS6RP)')");
            error = true;
        }
        // The override comes after the table line is printed, so the table shows ISENS as the file
        // gives it, and before the count below, which has to see the final value.
        if (sim.ISENALL > 0) a.ISENS[i - 1] = 1;
        if (sim.ISENALL < 0) a.ISENS[i - 1] = 0;
        FixedStr<10> upper;
        // Names are compared in upper case, so "Hk_1" and "HK_1" are the same parameter. The table
        // keeps the name as it was written.
        UCASE(name.view(), upper, 1);
        // Only earlier lines are compared, and the first match ends the search, so each repeated
        // line is reported once: a name listed three times gives two messages.
        for (int j = 1; j < i; ++j) {
            FixedStr<10> earlier;
            UCASE(par.PARNAM[j].view(), earlier, 1);
            if (earlier == upper) {
                io.write(out_unit,
                         "(' PARAMETER \"',A,'\" IS LISTED MORE THAN ONCE IN SEN FILE',/,"
                         "' -- STOP EXECUTION (SEN1BAS6RP)')",
                         name);
                error = true;
                break;
            }
        }
        // SENORDER maps a solve position to the parameter's table index. ISENS values of 1, 0, 1
        // give SENORDER[1] = 1, SENORDER[2] = 3 and NPE = 2.
        if (a.ISENS[i - 1] > 0) {
            ++d.NPE;
            par.SENORDER[d.NPE] = i;
        }
    }
    // After a failed read the table is incomplete and NPE covers only part of the list, so the
    // closing text and the count are left out.
    if (!read_error) {
        io.write(out_unit, "(1X,77('-'))");
        io.write(out_unit,
                 "(' FOR THE PARAMETERS LISTED IN THE TABLE ABOVE,',' PARAMETER VALUES IN INDIVIDUAL',/,"
                 "' PACKAGE INPUT FILES ARE REPLACED BY THE VALUES FROM',' THE SEN INPUT FILE.  THE',/,"
                 "' ALTERNATE SCALING FACTOR IS USED TO SCALE SENSITIVITIES',' IF IT IS LARGER THAN',/,"
                 "' THE PARAMETER VALUE IN ABSOLUTE VALUE AND THE PARAMETER',' IS NOT LOG-TRANSFORMED.')");
        if (sim.ISENALL > 0)
            io.write(out_unit, "(/,' BECAUSE ISENALL > 0, ALL ISENS ARE SET TO 1')");
        else if (sim.ISENALL < 0)
            io.write(out_unit, "(/,' BECAUSE ISENALL < 0, ALL ISENS ARE SET TO 0')");
        else if (d.NPE == 1)
            io.write(out_unit, "(/,' ISENS IS GREATER THAN ZERO FOR ',I1,' PARAMETER')", d.NPE);
        else
            io.write(out_unit, "(/,' ISENS IS GREATER THAN ZERO FOR ',I4,' PARAMETERS')", d.NPE);
    }

    // Slots 1 to NPLIST count as taken from here on, though their types may still be blank;
    // SEN1BAS6CP checks that each was given one.
    par.NPARDEF = d.NPLIST;
    // A negative ISENALL has set every ISENS to 0, so having no wanted parameter is a fault only
    // for 0 and above.
    if (sim.ISENALL >= 0 && d.NPE == 0) {
        io.write(out_unit,
                 "(/,' SEN FILE CONTAINS NO PARAMETERS FOR',' WHICH ISENS > 0',/,' -- STOP EXECUTION (SEN1BAS6RP)')");
        error = true;
    }
    // Each wanted parameter needs one of the MXSEN positions, for which SEN1BAS6AL has already
    // sized SENDISCR and opened the scratch files; the number cannot grow at this stage.
    if (d.MXSEN < d.NPE) {
        io.write(out_unit,
                 "(/,' ERROR: MXSEN, WHICH IS ',I4,', MUST BE INCREASED TO AT LEAST ',I4,' TO ACCOMODATE',/,"
                 "' ALL PARAMETERS FOR WHICH ISENS > 0 -- STOP EXECUTION',' (SEN1BAS6RP)')",
                 d.MXSEN, d.NPE);
        error = true;
    }
    if (error) {
        io.write(out_unit,
                 "(/,' ERROR FOUND IN SENSITIVITY PROCESS INPUT FILE.  SEARCH ABOVE',/,"
                 "' FOR \"STOP EXECUTION\" (SEN1BAS6RP)')");
        USTOP(" ");
    }
    io.close(IN);
}

// --- check on the first pass ---------------------------------------------------------

void SEN1BAS6CP(Simulation& sim) {
    // Needs the parameter types and the head-save format CHEDFM, so it must run after the packages
    // have defined their parameters and the output control has been read.
    Units& io = sim.io;
    const ParameterTables& par = sim.par;
    const int out_unit = sim.IUGLOB;
    bool undefined = false;
    for (int i = 1; i <= std::min(sim.drv.NPLIST, MXPAR); ++i) {
        // A type still blank means that the name stands in the SEN file but no package defined it.
        // The loop goes on so that all such names are reported before the stop.
        if (!par.PARTYP[i].is_blank()) continue;
        io.write(out_unit, "(' PARAMETER \"',A,'\" HAS NOT BEEN DEFINED',/,' -- STOP EXECUTION (SEN1BAS6CP)')",
                 par.PARNAM[i]);
        undefined = true;
    }
    if (undefined) USTOP(" ");
    sim.par.IPARSET = 1;

    if (sim.SENFLG > 0) {
        const SensitivityArrays a = sensitivity_arrays(sim);
        bool refused = false;
        for (int i = 1; i <= std::min(sim.drv.NPLIST, MXPAR); ++i) {
            // Parameters with ISENS at 0 pass whatever their type, as no terms are needed for
            // them. A wanted "HK" parameter passes through the second test when HUF2 is active and
            // LPF is not.
            if (a.ISENS[i - 1] <= 0 || differentiated(sim, par.PARTYP[i]) ||
                unit_flow_differentiated(sim, par.PARTYP[i]))
                continue;
            io.write(out_unit,
                     "(/,' *** ERROR: SENSITIVITIES OF PARAMETER \"',A,'\" OF TYPE \"',A,'\" CANNOT BE',"
                     "' CALCULATED:',/,' THIS PROGRAM DOES NOT FORM THE DERIVATIVES OF THAT TYPE -- STOP EXECUTION',"
                     "' (SEN1BAS6CP)')",
                     par.PARNAM[i], par.PARTYP[i]);
            refused = true;
        }
        if (refused) USTOP(" ");

        // Under rotated anisotropy the storage and depth-decay parameters of
        // the units have no terms: say so, lest their zero sensitivities be
        // taken for results.
        if (sim.TYPEUNIT[slot::HUF2] > 0 && sim.TYPEUNIT[slot::LVDA] > 0)
            for (int i = 1; i <= std::min(sim.drv.NPLIST, MXPAR); ++i)
                if (a.ISENS[i - 1] > 0 && one_of(par.PARTYP[i], UNDIFFERENTIATED_UNDER_LVDA))
                    io.write(out_unit,
                             "(/,' *** WARNING: PARAMETER \"',A,'\" OF TYPE \"',A,'\" HAS NO SENSITIVITY TERMS',"
                             "' UNDER THE LVDA CAPABILITY:',/,' ITS SENSITIVITIES ARE ZERO AND ARE NOT RESULTS')",
                             par.PARNAM[i], par.PARTYP[i]);
    }

    const int ISENSU = sim.sen.ISENSU;
    if (ISENSU > 0) {
        // A blank CHEDFM stands for binary output, and the file on ISENSU has to agree: blank with
        // a formatted file stops the run, and so does a format with a file that is not formatted.
        // A unit that is not open gets only a warning.
        const bool binary_format = sim.bas.oc.CHEDFM.is_blank();
        if (!io.is_open(ISENSU)) {
            io.write(out_unit, "(/,' *** WARNING: ISENSU>0, BUT UNIT ISENSU NOT OPENED IN',' THE NAME FILE ***',/)");
        } else if (io.form_of(ISENSU) == FileForm::Formatted && binary_format) {
            io.write(out_unit,
                     "(/,' *** ERROR: BINARY OUTPUT SPECIFIED FOR A FORMATTED FILE.',/,"
                     "'  CHECK ISENSU, CHEDFM, AND FILE TYPE -- STOP EXECUTION',' (SEN1BAS6CP)')");
            USTOP(" ");
        } else if (io.form_of(ISENSU) != FileForm::Formatted && !binary_format) {
            io.write(out_unit,
                     "(/,' *** ERROR: TEXT OUTPUT SPECIFIED FOR A BINARY FILE.',/,"
                     "'  CHECK ISENSU, CHEDFM, AND FILE TYPE -- STOP EXECUTION',' (SEN1BAS6CP)')");
            USTOP(" ");
        }
    }
}

}  // namespace vld
