/*
 * Tests whether a neighbour can rewet a dry cell, computes the new head and prints the cells
 * converted. The test passes the neighbour's head back in HQ, which the head formula uses when
 * IHDWET is 0. The grid is read but not changed here, so setting IBOUND and the head is left to
 * the caller.
 */
#include "flow/flow_wetting.hpp"

#include <cmath>
#include <span>

#include "platform/format.hpp"
#include "platform/units.hpp"

namespace vld {

bool find_rewetting_neighbour(const double* HNEW, const std::int32_t* IBOUND, int J, int I, int K, int NUMCOL,
                              int NUMROW, int NUMLAY, float WD, float BOT, float& HQ, UnorderedTurnOn unordered) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t n = (K - 1) * NRC + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const float turn_on = BOT + std::fabs(WD);
    const bool unordered_reaches = unordered == UnorderedTurnOn::Reaches;
    auto qualifies = [&](std::int64_t m, bool not_rewetted) {
        if (IBOUND[m] <= 0 || (not_rewetted && IBOUND[m] == REWETTED)) return false;
        const float h = static_cast<float>(HNEW[m]);
        // The two forms differ only for a NaN: h < turn_on is then false and the neighbour passes,
        // while !(h >= turn_on) is true and it fails.
        if (unordered_reaches ? h < turn_on : !(h >= turn_on)) return false;
        HQ = h;
        return true;
    };
    if (K < NUMLAY && qualifies(n + NRC, false)) return true;
    // A threshold that is not positive limits the test to the cell below.
    if (!(WD > 0.0f)) return false;
    if (J > 1 && qualifies(n - 1, true)) return true;
    if (J < NUMCOL && qualifies(n + 1, false)) return true;
    if (I > 1 && qualifies(n - NUMCOL, true)) return true;
    if (I < NUMROW && qualifies(n + NUMCOL, false)) return true;
    return false;
}

float rewetted_head(float BOT, float WETFACTOR, int IHDWET, float HQ, float WD) {
    // With BOT 10 and WETFACTOR 0.5, an HQ of 14 gives 12; for IHDWET not 0, a WD of -2 gives 11.
    return IHDWET == 0 ? BOT + WETFACTOR * (HQ - BOT) : BOT + WETFACTOR * std::fabs(WD);
}

void write_conversions(Units& io, int IULIST, std::string_view heading, std::string_view line, int& CONVHDRFLG,
                       int ITERNUM, int K, int STEPNUM, int PERNUM, int COUNT, const FixedStr<3>* LABELS,
                       const int* ROWS, const int* COLS) {
    if (CONVHDRFLG == 0) {
        io.write(IULIST, heading, ITERNUM, K, STEPNUM, PERNUM);
        CONVHDRFLG = 1;
    }
    // Room for five conversions of three items each, so COUNT must lie between 0 and 5.
    fmt::OutItem items[15];
    for (int e = 0; e < COUNT; ++e) {
        items[3 * e] = fmt::OutItem(LABELS[e]);
        items[3 * e + 1] = fmt::OutItem(ROWS[e]);
        items[3 * e + 2] = fmt::OutItem(COLS[e]);
    }
    io.write(IULIST, fmt::compile(line), std::span<const fmt::OutItem>(items, static_cast<std::size_t>(3 * COUNT)));
}

}  // namespace vld
