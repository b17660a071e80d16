// Critical values of Student's t (two-sided 95 %) and of the F distribution
// (upper 5 %), looked up in built-in tables with linear interpolation in the
// degrees of freedom between tabulated ones. Values are single precision.
#include <array>
#include <string>

#include "estimation/pes1bas6.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// Gives the critical values of t and F that the statistics need, by table lookup and without
// evaluating a distribution. Both public functions first turn away degrees of freedom below 1
// through refuse, which ends the run. Up to 30 degrees of freedom (10 for DF1) a value is read
// straight from the table, since those entries are consecutive and sit at index df - 1. Above
// that, bracket finds the upper neighbour and interpolate blends it with the entry before it,
// while degrees of freedom past the table's end are handled before any search. The tables are
// constant, so the calls share no changing state and may come in any order.
constexpr std::array<int, 35> T_DF = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  16,  17, 18,
                                      19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 40, 60, 120, 240, 500};
// Parallel to T_DF: entry i belongs to T_DF[i], so an insertion or removal must be made in both
// arrays and in the index 30 used by SPES1BAS6TS.
constexpr std::array<float, 35> T_VALUE = {12.706f, 4.303f, 3.182f, 2.776f, 2.571f, 2.447f, 2.365f, 2.306f, 2.262f,
                                           2.228f,  2.201f, 2.179f, 2.160f, 2.145f, 2.131f, 2.120f, 2.110f, 2.101f,
                                           2.093f,  2.086f, 2.080f, 2.074f, 2.069f, 2.064f, 2.060f, 2.056f, 2.052f,
                                           2.048f,  2.045f, 2.042f, 2.021f, 2.000f, 1.980f, 1.970f, 1.960f};

// Infinite degrees of freedom are held as 32000.
constexpr int INFINITE_DF = 32000;
// Column headings of F_TABLE. The first ten are consecutive, which lets DF1 - 1 serve as the
// column; index 10 (12 degrees of freedom) is where the gaps begin.
constexpr std::array<int, 19> F_DF1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20, 24, 30, 40, 60, 120, INFINITE_DF};
// Row headings of F_TABLE. Rows 0 to 29 are reached as DF2 - 1, and searching starts at index 30,
// which holds 40.
constexpr std::array<int, 34> F_DF2 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  17,
                                       18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 40, 60, 120, INFINITE_DF};
// Indexed as [row of F_DF2][column of F_DF1]; the trailing comment on each row is its DF2.
// Swapping the two indexes would give the value for the reversed pair of degrees of freedom and
// could run past the 19 columns.
constexpr float F_TABLE[34][19] = {
    {161.4f, 199.5f, 215.7f, 224.6f, 230.2f, 234.0f, 236.8f, 238.9f, 240.5f, 241.9f, 243.9f, 245.9f, 248.0f, 249.1f,
     250.1f, 251.1f, 252.2f, 253.3f, 254.3f},  // 1
    {18.51f, 19.00f, 19.16f, 19.25f, 19.30f, 19.33f, 19.35f, 19.37f, 19.38f, 19.40f, 19.41f, 19.43f, 19.45f, 19.45f,
     19.46f, 19.47f, 19.48f, 19.49f, 19.50f},  // 2
    {10.13f, 9.55f, 9.28f, 9.12f, 9.01f, 8.94f, 8.89f, 8.85f, 8.81f, 8.79f, 8.74f, 8.70f, 8.66f, 8.64f, 8.62f, 8.59f,
     8.57f, 8.55f, 8.53f},  // 3
    {7.71f, 6.94f, 6.59f, 6.39f, 6.26f, 6.16f, 6.09f, 6.04f, 6.00f, 5.96f, 5.91f, 5.86f, 5.80f, 5.77f, 5.75f, 5.72f,
     5.69f, 5.66f, 5.63f},  // 4
    {6.61f, 5.79f, 5.41f, 5.19f, 5.05f, 4.95f, 4.88f, 4.82f, 4.77f, 4.74f, 4.68f, 4.62f, 4.56f, 4.53f, 4.50f, 4.46f,
     4.43f, 4.40f, 4.36f},  // 5
    {5.99f, 5.14f, 4.76f, 4.53f, 4.39f, 4.28f, 4.21f, 4.15f, 4.10f, 4.06f, 4.00f, 3.94f, 3.87f, 3.84f, 3.81f, 3.77f,
     3.74f, 3.70f, 3.67f},  // 6
    {5.59f, 4.74f, 4.35f, 4.12f, 3.97f, 3.87f, 3.79f, 3.73f, 3.68f, 3.64f, 3.57f, 3.51f, 3.44f, 3.41f, 3.38f, 3.34f,
     3.30f, 3.27f, 3.23f},  // 7
    {5.32f, 4.46f, 4.07f, 3.84f, 3.69f, 3.58f, 3.50f, 3.44f, 3.39f, 3.35f, 3.28f, 3.22f, 3.15f, 3.12f, 3.08f, 3.04f,
     3.01f, 2.97f, 2.93f},  // 8
    {5.12f, 4.26f, 3.86f, 3.63f, 3.48f, 3.37f, 3.29f, 3.23f, 3.18f, 3.14f, 3.07f, 3.01f, 2.94f, 2.90f, 2.86f, 2.83f,
     2.79f, 2.75f, 2.71f},  // 9
    {4.96f, 4.10f, 3.71f, 3.48f, 3.33f, 3.22f, 3.14f, 3.07f, 3.02f, 2.98f, 2.91f, 2.85f, 2.77f, 2.74f, 2.70f, 2.66f,
     2.62f, 2.58f, 2.54f},  // 10
    {4.84f, 3.98f, 3.59f, 3.36f, 3.20f, 3.09f, 3.01f, 2.95f, 2.90f, 2.85f, 2.79f, 2.72f, 2.65f, 2.61f, 2.57f, 2.53f,
     2.49f, 2.45f, 2.40f},  // 11
    {4.75f, 3.89f, 3.49f, 3.26f, 3.11f, 3.00f, 2.91f, 2.85f, 2.80f, 2.75f, 2.69f, 2.62f, 2.54f, 2.51f, 2.47f, 2.43f,
     2.38f, 2.34f, 2.30f},  // 12
    {4.67f, 3.81f, 3.41f, 3.18f, 3.03f, 2.92f, 2.83f, 2.77f, 2.71f, 2.67f, 2.60f, 2.53f, 2.46f, 2.42f, 2.38f, 2.34f,
     2.30f, 2.25f, 2.21f},  // 13
    {4.60f, 3.74f, 3.34f, 3.11f, 2.96f, 2.85f, 2.76f, 2.70f, 2.65f, 2.60f, 2.53f, 2.46f, 2.39f, 2.35f, 2.31f, 2.27f,
     2.22f, 2.18f, 2.13f},  // 14
    {4.54f, 3.68f, 3.29f, 3.06f, 2.90f, 2.79f, 2.71f, 2.64f, 2.59f, 2.54f, 2.48f, 2.40f, 2.33f, 2.29f, 2.25f, 2.20f,
     2.16f, 2.11f, 2.07f},  // 15
    {4.49f, 3.63f, 3.24f, 3.01f, 2.85f, 2.74f, 2.66f, 2.59f, 2.54f, 2.49f, 2.42f, 2.35f, 2.28f, 2.24f, 2.19f, 2.15f,
     2.11f, 2.06f, 2.01f},  // 16
    {4.45f, 3.59f, 3.20f, 2.96f, 2.81f, 2.70f, 2.61f, 2.55f, 2.49f, 2.45f, 2.38f, 2.31f, 2.23f, 2.19f, 2.15f, 2.10f,
     2.06f, 2.01f, 1.96f},  // 17
    {4.41f, 3.55f, 3.16f, 2.93f, 2.77f, 2.66f, 2.58f, 2.51f, 2.46f, 2.41f, 2.34f, 2.27f, 2.19f, 2.15f, 2.11f, 2.06f,
     2.02f, 1.97f, 1.92f},  // 18
    {4.38f, 3.52f, 3.13f, 2.90f, 2.74f, 2.63f, 2.54f, 2.48f, 2.42f, 2.38f, 2.31f, 2.23f, 2.16f, 2.11f, 2.07f, 2.03f,
     1.98f, 1.93f, 1.88f},  // 19
    {4.35f, 3.49f, 3.10f, 2.87f, 2.71f, 2.60f, 2.51f, 2.45f, 2.39f, 2.35f, 2.28f, 2.20f, 2.12f, 2.08f, 2.04f, 1.99f,
     1.95f, 1.90f, 1.84f},  // 20
    {4.32f, 3.47f, 3.07f, 2.84f, 2.68f, 2.57f, 2.49f, 2.42f, 2.37f, 2.32f, 2.25f, 2.18f, 2.10f, 2.05f, 2.01f, 1.96f,
     1.92f, 1.87f, 1.81f},  // 21
    {4.30f, 3.44f, 3.05f, 2.82f, 2.66f, 2.55f, 2.46f, 2.40f, 2.34f, 2.30f, 2.23f, 2.15f, 2.07f, 2.03f, 1.98f, 1.94f,
     1.89f, 1.84f, 1.78f},  // 22
    {4.28f, 3.42f, 3.03f, 2.80f, 2.64f, 2.53f, 2.44f, 2.37f, 2.32f, 2.27f, 2.20f, 2.13f, 2.05f, 2.01f, 1.96f, 1.91f,
     1.86f, 1.81f, 1.76f},  // 23
    {4.26f, 3.40f, 3.01f, 2.78f, 2.62f, 2.51f, 2.42f, 2.36f, 2.30f, 2.25f, 2.18f, 2.11f, 2.03f, 1.98f, 1.94f, 1.89f,
     1.84f, 1.79f, 1.73f},  // 24
    {4.24f, 3.39f, 2.99f, 2.76f, 2.60f, 2.49f, 2.40f, 2.34f, 2.28f, 2.24f, 2.16f, 2.09f, 2.01f, 1.96f, 1.92f, 1.87f,
     1.82f, 1.77f, 1.71f},  // 25
    {4.23f, 3.37f, 2.98f, 2.74f, 2.59f, 2.47f, 2.39f, 2.32f, 2.27f, 2.22f, 2.15f, 2.07f, 1.99f, 1.95f, 1.90f, 1.85f,
     1.80f, 1.75f, 1.69f},  // 26
    {4.21f, 3.35f, 2.96f, 2.73f, 2.57f, 2.46f, 2.37f, 2.31f, 2.25f, 2.20f, 2.13f, 2.06f, 1.97f, 1.93f, 1.88f, 1.84f,
     1.79f, 1.73f, 1.67f},  // 27
    {4.20f, 3.34f, 2.95f, 2.71f, 2.56f, 2.45f, 2.36f, 2.29f, 2.24f, 2.19f, 2.12f, 2.04f, 1.96f, 1.91f, 1.87f, 1.82f,
     1.77f, 1.71f, 1.65f},  // 28
    {4.18f, 3.33f, 2.93f, 2.70f, 2.55f, 2.43f, 2.35f, 2.28f, 2.22f, 2.18f, 2.10f, 2.03f, 1.94f, 1.90f, 1.85f, 1.81f,
     1.75f, 1.70f, 1.64f},  // 29
    {4.17f, 3.32f, 2.92f, 2.69f, 2.53f, 2.42f, 2.33f, 2.27f, 2.21f, 2.16f, 2.09f, 2.01f, 1.93f, 1.89f, 1.84f, 1.79f,
     1.74f, 1.68f, 1.62f},  // 30
    {4.08f, 3.23f, 2.84f, 2.61f, 2.45f, 2.34f, 2.25f, 2.18f, 2.12f, 2.08f, 2.00f, 1.92f, 1.84f, 1.79f, 1.74f, 1.69f,
     1.64f, 1.58f, 1.51f},  // 40
    {4.00f, 3.15f, 2.76f, 2.53f, 2.37f, 2.25f, 2.17f, 2.10f, 2.04f, 1.99f, 1.92f, 1.84f, 1.75f, 1.70f, 1.65f, 1.59f,
     1.53f, 1.47f, 1.39f},  // 60
    {3.92f, 3.07f, 2.68f, 2.45f, 2.29f, 2.17f, 2.09f, 2.02f, 1.96f, 1.91f, 1.83f, 1.75f, 1.66f, 1.61f, 1.55f, 1.50f,
     1.43f, 1.35f, 1.25f},  // 120
    {3.84f, 3.00f, 2.60f, 2.37f, 2.21f, 2.10f, 2.01f, 1.94f, 1.88f, 1.83f, 1.75f, 1.67f, 1.57f, 1.52f, 1.46f, 1.39f,
     1.32f, 1.22f, 1.00f},  // inf
};

// Straight line through (d0, f0) and (d1, f1), evaluated at d. The two abscissas must differ,
// which holds for neighbouring table entries because the headings strictly increase.
float interpolate(float d, float d0, float f0, float d1, float f1) { return f0 + (d - d0) * (f1 - f0) / (d1 - d0); }

// Index (0-based) of the first tabulated value at or above df, searching from
// first; the last index when df lies beyond the table.
template <std::size_t N>
std::size_t bracket(const std::array<int, N>& dfs, std::size_t first, int df) {
    // The headings ascend, so the first match is the nearest entry from above. Callers also read
    // index i - 1, so first must be at least 1 and df must exceed the heading before first.
    for (std::size_t i = first; i < N; ++i)
        if (dfs[i] >= df) return i;
    // The callers cap df at the last heading before they search, so this serves only as a bound
    // that keeps the index inside the table.
    return N - 1;
}

// The value of row r interpolated along DF1 (DF1 > 10, at most 32000).
float along_df1(std::size_t r, int DF1) {
    // Starting at index 10 keeps c - 1 at 9 or more, the column for 10 degrees of freedom.
    const std::size_t c = bracket(F_DF1, 10, DF1);
    // For DF1 = 11 and DF2 = 10 the neighbours are 2.98 at 10 and 2.91 at 12, giving 2.945.
    return interpolate(static_cast<float>(DF1), static_cast<float>(F_DF1[c - 1]), F_TABLE[r][c - 1],
                       static_cast<float>(F_DF1[c]), F_TABLE[r][c]);
}

// Callers index the tables with df - 1 right after their check, so this must not return; that
// rests on USTOP ending the run.
[[noreturn]] void refuse(Units& io, int out_unit, const std::string& what, const char* routine) {
    const std::string message = "ERROR: " + what + " -- STOP EXECUTION (" + routine + ")";
    // The message goes to the output unit only if one is given and open, so a missing listing file
    // does not get in the way of the stop itself.
    if (out_unit > 0 && io.is_open(out_unit)) io.write(out_unit, "(/,1X,A)", message);
    USTOP(message);
}

}  // namespace

// Two-sided 95 % value for DF degrees of freedom. The io and out_unit arguments are used only when
// DF is refused.
float SPES1BAS6TS(Units& io, int out_unit, int DF) {
    if (DF < 1)
        refuse(io, out_unit,
               "THE t STATISTIC IS ASKED FOR " + std::to_string(DF) +
                   " DEGREES OF FREEDOM; THE NUMBER OF OBSERVATIONS AND PRIOR ITEMS MUST EXCEED THE NUMBER OF "
                   "ESTIMATED PARAMETERS",
               "SPES1BAS6TS");
    // Must follow the check above, since DF = 0 would wrap around to a huge unsigned index.
    if (DF <= 30) return T_VALUE[static_cast<std::size_t>(DF - 1)];
    // Equals the last table entry, so the result stays level past 500; interpolating there would
    // extend the last segment's slope instead.
    if (DF > 500) return 1.96f;
    // For DF = 50 the search stops at 60, and the value lies halfway between 2.021 at 40 and 2.000
    // at 60, that is 2.0105.
    const std::size_t i = bracket(T_DF, 30, DF);
    return interpolate(static_cast<float>(DF), static_cast<float>(T_DF[i - 1]), T_VALUE[i - 1],
                       static_cast<float>(T_DF[i]), T_VALUE[i]);
}

// Upper 5 % value with DF1 numerator and DF2 denominator degrees of freedom. The order matters:
// (1, 2) gives 18.51 but (2, 1) gives 199.5. The branches split on DF1 first, then on DF2.
float SPES1BAS6FS(Units& io, int out_unit, int DF1, int DF2) {
    if (DF1 < 1 || DF2 < 1)
        refuse(io, out_unit,
               "THE F STATISTIC IS ASKED FOR " + std::to_string(DF1) + " AND " + std::to_string(DF2) +
                   " DEGREES OF FREEDOM; BOTH MUST BE AT LEAST 1",
               "SPES1BAS6FS");
    // Blends two values that already belong to DF1: f_lower from row r - 1 and f_upper from row r.
    // It needs r of at least 1.
    const auto along_df2 = [DF2](float f_lower, float f_upper, std::size_t r) {
        return interpolate(static_cast<float>(DF2), static_cast<float>(F_DF2[r - 1]), f_lower,
                           static_cast<float>(F_DF2[r]), f_upper);
    };
    // DF1 has its own column here, so at most the DF2 direction needs interpolation.
    if (DF1 <= 10) {
        const std::size_t c = static_cast<std::size_t>(DF1 - 1);
        if (DF2 <= 30) return F_TABLE[DF2 - 1][c];
        // Row 33 is the infinite row. Returning it directly avoids extrapolating beyond 32000; DF2
        // of exactly 32000 reaches the same row through the search.
        if (DF2 > INFINITE_DF) return F_TABLE[33][c];
        const std::size_t r = bracket(F_DF2, 30, DF2);
        // For DF1 = 4 and DF2 = 50 this blends 2.61 in row 40 with 2.53 in row 60 and gives 2.57.
        return along_df2(F_TABLE[r - 1][c], F_TABLE[r][c], r);
    }
    // Taken out before the calls below, because along_df1 accepts DF1 only up to 32000.
    if (DF1 > INFINITE_DF) {
        // The infinite column; with DF2 beyond the tabulated rows as well, 1.0.
        if (DF2 <= 30) return F_TABLE[DF2 - 1][18];
        return 1.0f;
    }
    // From here DF1 is 11 to 32000. DF2 has its own row, so one interpolation across the columns
    // is enough.
    if (DF2 <= 30) return along_df1(static_cast<std::size_t>(DF2 - 1), DF1);
    if (DF2 > INFINITE_DF) return along_df1(33, DF1);
    const std::size_t r = bracket(F_DF2, 30, DF2);
    // Interpolates across the columns in both neighbouring rows, then between the rows. For DF1 =
    // 11 and DF2 = 50, row 40 gives 2.04 and row 60 gives 1.955, so the result is 1.9975.
    return along_df2(along_df1(r - 1, DF1), along_df1(r, DF1), r);
}

}  // namespace vld
