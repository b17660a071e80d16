// The observation-sensitivity tables: unscaled, dimensionless scaled,
// one-percent scaled and composite scaled sensitivities of every
// observation to every sensitivity parameter, printed in blocks of five
// parameters and written to the files "._sc", "._sd", "._s1" and (with
// "ALLFILES") "._su" named from OUTBASE.
#pragma once

#include <cstdint>
#include <span>

#include "platform/fixed_str.hpp"

namespace vld {

class Units;
struct Obs1Bas6;
struct Simulation;

// What the tables read besides the observation process's counts and
// settings. Observation n is element n-1 of OBSNAM, PLOTSYM and OBSWT;
// OBSSENS and OBSSENSK are NPE x ND with the position fastest; FLOWWT and
// FLOWWTSQ NDMHDIM x NDMHDIM column by column. SENORDER holds the
// parameter slot of each position (element ip-1); PARNAM, PARVALUE, LN and
// BSCAL are indexed by slot (element P-1).
struct SensitivityTableArrays {
    int NPE = 0;
    std::span<const FixedStr<12>> OBSNAM;
    std::span<const std::int32_t> PLOTSYM;
    std::span<const float> OBSWT, FLOWWT, FLOWWTSQ, OBSSENS;
    std::span<const std::int32_t> SENORDER, LN;
    std::span<const FixedStr<10>> PARNAM;
    std::span<const float> PARVALUE, BSCAL;
    // Scaled values (when it holds NPE x ND) and composite values (when it
    // holds NPE) are left here as the tables form them.
    std::span<float> OBSSENSK, RESWK;
};

// The tables of estimation iteration PESITER on IUGLOB, as ISCALOPT asks,
// and the files unless OUTBASE is "NONE". When a file cannot be opened,
// OBS.OUTBASE becomes "NONE" for the rest of the run and the tables are
// still printed.
void SOBS1BAS6ST(Units& io, Obs1Bas6& obs, const SensitivityTableArrays& a, int IUGLOB, int PESITER);
// The list of parameters whose scaling uses BSCAL instead of their value.
void SOBS1BAS6BS(Units& io, const SensitivityTableArrays& a, int IUGLOB);

// The arrays of the simulation's observation and sensitivity processes.
SensitivityTableArrays sensitivity_table_arrays(Simulation& sim);
// SOBS1BAS6ST on the simulation; a base name set to "NONE" is handed to the
// driver too.
void SOBS1BAS6ST(Simulation& sim, int PESITER);

}  // namespace vld
