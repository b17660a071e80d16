// Array readers (array control records) and array printers.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/units.hpp"

namespace vld {

// Reads one array control record from unit IN and the values of a real plane
// of JJ columns by II rows (column fastest) into A. ANAME is the 24-character
// name used in the echo and messages; K > 0 names the layer, K < 0 says
// "FOR CROSS SECTION", 0 names nothing. Echoes on out_unit as the print code asks.
void U2DREL(Units& io, float* A, std::string_view ANAME, int II, int JJ, int K, int IN, int out_unit);
// The integer twin of U2DREL.
void U2DINT(Units& io, std::int32_t* IA, std::string_view ANAME, int II, int JJ, int K, int IN, int out_unit);
// One-dimensional real array of JJ elements.
void U1DREL(Units& io, float* A, std::string_view ANAME, int JJ, int IN, int out_unit);

// Prints a real plane of NUMCOL by NUMROW in the layout print_code selects (1..21,
// otherwise 12). layer_number > 0 prints the layer page heading, < 0 the cross-section heading,
// 0 none. TEXT is the 16-character heading text.
void ULAPRW(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW,
            int layer_number, int print_code, int out_unit);
// As ULAPRW, in vertical strips of columns.
void ULAPRS(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW,
            int layer_number, int print_code, int out_unit);
// One line when every value is equal, else a title and ULAPRW (print_code >= 0).
void ULAPRWC(Units& io, const float* A, int NUMCOL, int NUMROW, int layer_number, int out_unit, int print_code,
             std::string_view ANAME);
// The ruler of column numbers NLBL1..NLBL2.
void UCOLNO(Units& io, int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int out_unit);

}  // namespace vld
