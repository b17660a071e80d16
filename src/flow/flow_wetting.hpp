// The wetting routines that block-centred and layer-property flow share: the
// test that finds the neighbour rewetting a dry cell, the head the cell is
// given, and the lines of the conversion list in the listing file.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fixed_str.hpp"

namespace vld {

class Units;

// IBOUND of a cell rewetted in the current layer pass: it rewets no
// neighbour in the previous column or row.
inline constexpr std::int32_t REWETTED = 30000;

// Whether a neighbour head reaches a turn-on elevation it cannot be compared
// with (one of them is not a number): block-centred flow asks that the head
// be at least the turn-on elevation, so it does not; layer-property flow
// asks that the head not be below it, so it does.
enum class UnorderedTurnOn { DoesNotReach, Reaches };

// Rewetting test of the dry cell (J,I,K) with wetting threshold WD (not 0)
// and bottom BOT: the cell below (IBOUND > 0), then, for WD > 0, the
// previous column (IBOUND > 0 and not REWETTED), the next column (IBOUND >
// 0), the previous row (IBOUND > 0 and not REWETTED) and the next row
// (IBOUND > 0). The first neighbour whose head in single precision reaches
// the turn-on elevation BOT + |WD| qualifies; its head is returned in HQ.
bool find_rewetting_neighbour(const double* HNEW, const std::int32_t* IBOUND, int J, int I, int K, int NUMCOL,
                              int NUMROW, int NUMLAY, float WD, float BOT, float& HQ, UnorderedTurnOn unordered);

// Head of a rewetted cell: from the qualifying neighbour's head HQ (IHDWET
// 0) or from the threshold |WD|, computed in single precision.
float rewetted_head(float BOT, float WETFACTOR, int IHDWET, float HQ, float WD);

// Writes COUNT pending conversions (LABELS, ROWS and COLS from index 0) on
// one line of the listing file through the format LINE, after the heading
// (format HEADING: iteration, layer, time step, stress period) when
// CONVHDRFLG is 0, which then becomes 1.
void write_conversions(Units& io, int IULIST, std::string_view heading, std::string_view line, int& CONVHDRFLG,
                       int ITERNUM, int K, int STEPNUM, int PERNUM, int COUNT, const FixedStr<3>* LABELS,
                       const int* ROWS, const int* COLS);

}  // namespace vld
