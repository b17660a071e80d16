// Global process: the name file and the global phases of a simulation.
#pragma once

#include "global/simulation.hpp"

namespace vld {

// The maker line of the banners (the program's full title).
inline constexpr const char* PROGRAM_TITLE = "THREE-DIMENSIONAL FINITE-DIFFERENCE GROUND-WATER FLOW SIMULATOR";

// Reads the name file open on INUNIT, opens every file it lists, fills the
// unit table (TYPEUNIT, TYPEREW), sets IUGLOB, IULIST and IUBASF, writes the
// banners and logs every file opened. Every failure stops the run.
void SGLO1BAS6OPEN(Simulation& sim, int INUNIT);

}  // namespace vld

namespace vld {

// Opens the name file again and closes every unit it names.
void CLOSEFILES(Simulation& sim, int IUNAMF, const FixedStr<200>& NAMEFILE);

// A timing routine that sets T to 0.
inline void CTIME(float& T) { T = 0.0f; }

}  // namespace vld

namespace vld {

// Global define phase: run start time, the name file, the basic options and
// the first item of the discretization file.
void GLO1BAS6DF(Simulation& sim);
// Global allocate phase: run mode, zone and multiplier space, confining-bed
// flags and the grid arrays in GX, GZ and IG.
void GLO1BAS6AL(Simulation& sim);
// Global read phase: cell widths, elevations, the stress-period table and the
// zone and multiplier arrays.
void GLO1BAS6RP(Simulation& sim);
// Parameter count check once the packages have defined their parameters:
// reports the count, and stops when the table overflowed or when one of the
// first NPLIST slots is listed by the sensitivity input (SENFLG > 0) but
// defined by no package.
void GLO1BAS6CK(Simulation& sim, int IUGLOB, int SENFLG, int NPLIST);

}  // namespace vld
