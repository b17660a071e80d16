// Global process: the name file and the global phases of a simulation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "global/global_state.hpp"

namespace vld {

// The maker line of the banners (the program's full title).
inline constexpr const char* PROGRAM_TITLE = "THREE-DIMENSIONAL FINITE-DIFFERENCE GROUND-WATER FLOW SIMULATOR";

// Reads the name file open on IUNAMF, opens every file it lists, fills the
// unit table (TYPEUNIT, TYPEREW), sets IUGLOB, IULIST and IUBASF, writes the
// banners and logs every file opened. Every failure stops the run.
void SGLO1BAS6OPEN(GlobalState& sim, int IUNAMF);
// The banner written at the head of the global and listing files (and of a
// listing file rewound for a later estimation pass).
void write_banner(Units& io, int unit, const FixedStr<40>& version);
// False for a name-file type whose package or process this build does not
// have: SGLO1BAS6OPEN refuses an entry of such a type.
bool type_is_built(int type_slot);

// The words of the options line of the basic file (item 1), compared whole.
// The global process takes FREE, PRINTTIME and SHOWPROGRESS when it reads
// the name file, the basic package's allocate phase (GWF1BAS6ALP) FREE,
// XSECTION and CHTOCH; any other word is ignored. Both readers match words
// through this table, and tests/docs/test_option_words.cpp holds the
// Options table of the basic package's page to it.
enum class BasicOption { FREE, PRINTTIME, SHOWPROGRESS, XSECTION, CHTOCH };
struct BasicOptionWord {
    std::string_view word;
    BasicOption option;
};
// clang-format off
inline constexpr BasicOptionWord BASIC_OPTION_WORDS[] = {
    {"FREE", BasicOption::FREE},         {"PRINTTIME", BasicOption::PRINTTIME},
    {"SHOWPROGRESS", BasicOption::SHOWPROGRESS}, {"XSECTION", BasicOption::XSECTION},
    {"CHTOCH", BasicOption::CHTOCH},
    // clang-format on
};
// The option a word of the line names, or none.
constexpr std::optional<BasicOption> basic_option(std::string_view word) {
    for (const BasicOptionWord& w : BASIC_OPTION_WORDS)
        if (w.word == word) return w.option;
    return std::nullopt;
}

}  // namespace vld

namespace vld {

// Opens the name file again and closes every unit it names.
void CLOSEFILES(GlobalState& sim, int IUNAMF, const FixedStr<200>& NAMEFILE);

// A timing routine that sets T to 0.
inline void CTIME(float& T) { T = 0.0f; }

// Date and time as eight values: year, month, day, offset from universal time
// in minutes, hour, minute, second, millisecond.
using DateTime = std::array<int, 8>;
// The date and time now, local to the machine.
DateTime date_and_time_now();

// End of a simulation's report: the count of NOTICE messages (global file),
// the end date and time and the elapsed run time since RUNSTART (screen, and
// the global file too when PTIMEFLG > 0).
void GLO1BAS6ET(Run& run, const DateTime& RUNSTART, int IUGLOB, int PTIMEFLG, int NNOTICE);
// The same with the end time given.
void GLO1BAS6ET(Run& run, const DateTime& RUNSTART, const DateTime& END, int IUGLOB, int PTIMEFLG, int NNOTICE);
// Elapsed seconds between two clock readings, accumulated in single
// precision as the elapsed-time line reports them (whole days from the month
// and day only).
float elapsed_run_seconds(const DateTime& start, const DateTime& end);

}  // namespace vld

namespace vld {

// The date and time now: year, month, day, offset from universal time in
// minutes, hour, minute, second, millisecond.
std::array<int, 8> date_and_time();

// Global define phase: run start time, the name file, the basic options and
// the first item of the discretization file.
void GLO1BAS6DF(GlobalState& sim);
// Global allocate phase: run mode, zone and multiplier space, confining-bed
// flags and the grid arrays in GX, GZ and IG.
void GLO1BAS6AL(GlobalState& sim);
// The grid arrays of the model, reserved in GX, GZ and IG at their lengths
// from NUMCOL, NUMROW, NUMLAY and NBOTELEV (CV holds NUMLAY-1 layers); a work
// array that would pass 32-bit locations stops with a message naming the
// array. GLO1BAS6AL calls it once the confining beds are known.
void reserve_grid_arrays(GlobalState& sim);
// Global read phase: cell widths, elevations, the stress-period table and the
// zone and multiplier arrays. A period whose first time step would not have a
// finite length stops the run, naming TSMULT and the period.
void GLO1BAS6RP(GlobalState& sim);
// The length of the first time step of a period of length PERLEN in NTSTEP
// steps, each TSMULT times the one before: the first term of the geometric
// series that sums to PERLEN (PERLEN / NTSTEP when TSMULT is 1).
float first_step_length(float PERLEN, int NTSTEP, float TSMULT);
// Parameter count check once the packages have defined their parameters:
// reports the count, and stops when the table overflowed or when one of the
// first NPLIST slots is listed by the sensitivity input (SENFLG > 0) but
// defined by no package; also when the name file lists a solver
// (solver_listed) but no flow package.
void GLO1BAS6CK(GlobalState& sim, int IUGLOB, int SENFLG, int NPLIST, bool solver_listed);

// Sets PROCMODE from the process flags, prints the process lines and the run
// mode to IUGLOB, and stops when estimation lacks observations or
// sensitivities.
void SGLO1BAS6IPAR(Units& io, int SENFLG, int OBSFLG, int PESFLG, int ISENALL, int PESMAXIT, int& PROCMODE, int IUGLOB);

// Reads the counts of zone arrays (unit zone_unit) and multiplier arrays (unit
// mult_unit), reserves their space in IG and GX and blanks their names. Counts
// above the 500 names of the tables stop the run.
void SGLO1BAS6AL(Units& io, int NUMCOL, int NUMROW, int IUGLOB, int zone_unit, int mult_unit, int& NMULTARR,
                 int& NZONEARR, int& MULTCOUNT, int& ZONECOUNT, WorkArray<float>& GX, std::int32_t& location_of_multarr,
                 WorkArray<std::int32_t>& IG, std::int32_t& location_of_zonearr, Array1<FixedStr<10>, MXPAR>& MULTNAME,
                 Array1<FixedStr<10>, MXPAR>& ZONENAME);

// Reads the multiplier arrays (read or calculated from earlier ones) into
// MULTARR and the zone arrays into ZONEARR, with their names.
void SGLO1BAS6RP(Units& io, int zone_unit, int mult_unit, int NUMCOL, int NUMROW, int IUGLOB, int NMULTARR,
                 int NZONEARR, float* MULTARR, std::int32_t* ZONEARR, int MULTCOUNT, int ZONECOUNT,
                 Array1<FixedStr<10>, MXPAR>& MULTNAME, Array1<FixedStr<10>, MXPAR>& ZONENAME);

}  // namespace vld
