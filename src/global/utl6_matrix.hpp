// Printers of parameter and observation matrices as labelled tables.
//
// Matrices are single-precision reals stored column by column (first index
// fastest). A print code 1..10 chooses the number field and the number of
// values per line; any other code is taken as 1. Rows with more values than
// one line holds continue on further lines, every value under its column's
// name.
#pragma once

#include <cstdint>
#include <span>

#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace vld {

// Parameter names by sensitivity position: position i (1-based) is named
// PARNAM(SENORDER(i)). Both tables start at entry 1 in element 0.
struct ParameterNames {
    std::span<const FixedStr<10>> PARNAM;
    std::span<const std::int32_t> SENORDER;
};

// The NPE x NPE matrix A: row j of the table holds column j of the matrix,
// labelled on the left and above with the parameter names.
void UPARPM(Units& io, const float* A, int NPE, int IPRC, int out_unit, const ParameterNames& names);

// Columns JCOL1..JCOL2 of rows IROW1..IROW2 of the NDIM1 x NDIM2 matrix A:
// row r of the table holds the elements (c, r) for c in the column range,
// labelled with NAMES(r); the columns are headed with NAMES(c).
void UARRSUBPRW(Units& io, const float* A, int NDIM1, int NDIM2, int JCOL1, int JCOL2, int IROW1, int IROW2, int IPRC,
                int out_unit, std::span<const FixedStr<12>> NAMES, int NNAMES);

// Column headings: the names of columns NLBL1..NLBL2, NCPL to a line, each
// placed over the number field of its column (field width NDIG), then a
// dotted rule. UCOLLBL names the columns by parameter, UCOLLBLDAT with the
// 12-character NAMES.
void UCOLLBL(Units& io, int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int out_unit,
             const ParameterNames& names);
void UCOLLBLDAT(Units& io, int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int out_unit,
                std::span<const FixedStr<12>> NAMES, int NNAMES);

}  // namespace vld
