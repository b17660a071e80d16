// The soil data of the Richards-equation package as its users read them:
// the soil tables, the soil parameters and the one lookup rule that turns a
// cell's pressure head into its saturation, moisture capacity or relative
// conductivity. The formulation and the budget of the package, soil
// evaporation and root-zone uptake all go through it.
//
// The tables are spaced evenly in log10 of suction, so the interval that
// holds a pressure head follows from one logarithm; heads outside the
// tables take the closed forms of the soil functions. A cell whose head is
// at or above its centre is saturated: saturation 1 and relative
// conductivity 1.
#pragma once

#include <cmath>
#include <cstdint>

#include "unsaturated/unz1ref1_soilchar.hpp"

namespace vld {

struct Simulation;

struct SoilTables {
    int NSOIL = 0;
    int NTAB = 0;
    const float* HTAB = nullptr;    // NTAB pressure heads, HTAB(1) nearest zero
    const float* KRTAB = nullptr;   // (NTAB, NSOIL)
    const float* SATTAB = nullptr;  // (NTAB, NSOIL)
    const float* CAPTAB = nullptr;  // (NTAB, NSOIL)
    // The slope of each table between entries i and i + 1, at entry i (the
    // last entry of each column unused): (NTAB, NSOIL) each.
    const float* KRSLOPE = nullptr;
    const float* SATSLOPE = nullptr;
    const float* CAPSLOPE = nullptr;
    const float* SOILPA = nullptr;      // (NSOIL, 2): column 1 conductivity pair, column 2 retention pair
    const float* SOILPB = nullptr;      // (NSOIL, 2)
    const float* SATRES = nullptr;      // NSOIL
    const float* POROS = nullptr;       // NSOIL
    const std::int32_t* ISC = nullptr;  // NSOIL
    float LOGHTAB1 = 0.0f;              // log10(-HTAB(1))
    float DLOGHTAB = 0.0f;              // (log10(-HTAB(NTAB)) - log10(-HTAB(1))) / (NTAB - 1)

    // First and second parameter of pair PAIR (1 conductivity, 2 retention)
    // of soil J.
    float first(int J, int PAIR) const { return SOILPA[(PAIR - 1) * NSOIL + (J - 1)]; }
    float second(int J, int PAIR) const { return SOILPB[(PAIR - 1) * NSOIL + (J - 1)]; }

    // The interval of the tables, entries i and i + 1, that holds the
    // pressure head HP; 0 when HP lies outside the tables.
    int interval(float HP) const {
        if (!(HP >= HTAB[NTAB - 1] && HP <= HTAB[0])) return 0;
        int i = static_cast<int>((std::log10(-HP) - LOGHTAB1) / DLOGHTAB) + 1;
        if (i > NTAB - 1) i = NTAB - 1;
        if (i < 1) i = 1;
        return i;
    }
    // Table T of soil J interpolated linearly in pressure head over interval
    // I, with the slopes SLOPE of that table.
    float interpolate(const float* T, const float* SLOPE, int J, int I, float HP) const {
        const std::int64_t e = static_cast<std::int64_t>(J - 1) * NTAB + (I - 1);
        return (HP - HTAB[I - 1]) * SLOPE[e] + T[e];
    }

    // Values at the pressure head HP (< 0) of soil J, I = interval(HP).
    float saturation(int J, float HP, int I) const {
        if (I > 0) return interpolate(SATTAB, SATSLOPE, J, I, HP);
        return SUNZ1REF1SP(HP, SATRES[J - 1], first(J, 2), second(J, 2), ISC[J - 1]);
    }
    float capacity(int J, float HP, int I) const {
        if (I > 0) return interpolate(CAPTAB, CAPSLOPE, J, I, HP);
        const float phi = POROS[J - 1];
        return SUNZ1REF1CP(HP, SATRES[J - 1] * phi, phi, first(J, 2), second(J, 2), ISC[J - 1]);
    }
    float conductivity(int J, float HP, int I) const {
        if (I > 0) return interpolate(KRTAB, KRSLOPE, J, I, HP);
        return SUNZ1REF1KP(HP, first(J, 1), second(J, 1), ISC[J - 1]);
    }

    // Saturation and relative conductivity of a cell of soil J whose head
    // (single precision) is H and whose centre is ZC.
    float cell_saturation(int J, float H, float ZC) const {
        if (H >= ZC) return 1.0f;
        const float hp = H - ZC;
        return saturation(J, hp, interval(hp));
    }
    float cell_conductivity(int J, float H, float ZC) const {
        if (H >= ZC) return 1.0f;
        const float hp = H - ZC;
        return conductivity(J, hp, interval(hp));
    }
};

// The slopes of a table of NTAB entries per soil for NSOIL soils:
// SLOPE(i) = (T(i+1) - T(i)) / (HTAB(i+1) - HTAB(i)) for i below NTAB, in
// single precision, as the interpolation would form it; 0 at the last entry.
inline void table_slopes(int NTAB, int NSOIL, const float* HTAB, const float* T, float* SLOPE) {
    for (int j = 0; j < NSOIL; ++j) {
        const float* t = T + static_cast<std::int64_t>(j) * NTAB;
        float* s = SLOPE + static_cast<std::int64_t>(j) * NTAB;
        for (int i = 0; i + 1 < NTAB; ++i) s[i] = (t[i + 1] - t[i]) / (HTAB[i + 1] - HTAB[i]);
        s[NTAB - 1] = 0.0f;
    }
}

// The soil data of the simulation's Richards-equation package.
SoilTables soil_tables(Simulation& sim);

}  // namespace vld
