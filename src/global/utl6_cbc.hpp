// Writers of the cell-by-cell budget file (full and compact budget records).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/units.hpp"

namespace vld {

// Full budget record of a grid array BUFF (NUMCOL*NUMROW*NUMLAY values, cell order).
void UBUDSV(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int budget_file_unit, const float* BUFF,
            int NUMCOL, int NUMROW, int NUMLAY, int out_unit);
// Compact record, method 1: the whole grid array.
void UBDSV1(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int budget_file_unit, const float* BUFF,
            int NUMCOL, int NUMROW, int NUMLAY, int out_unit, float DELT, float TPER, float TSIM,
            const std::int32_t* IBOUND);
// Compact record, method 2: header and the number of list entries; then
// exactly NLIST calls of UBDSVA.
void UBDSV2(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int budget_file_unit, int NUMCOL, int NUMROW,
            int NUMLAY, int NLIST, int out_unit, float DELT, float TPER, float TSIM, const std::int32_t* IBOUND);
void UBDSVA(Units& io, int budget_file_unit, int NUMCOL, int NUMROW, int J, int I, int K, float Q,
            const std::int32_t* IBOUND, int NUMLAY);
// Compact record, method 3 (layer indicator array) or 4 (layer 1 only) when
// NOPT is 1.
void UBDSV3(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int budget_file_unit, const float* BUFF,
            const std::int32_t* IBUFF, int NOPT, int NUMCOL, int NUMROW, int NUMLAY, int out_unit, float DELT,
            float TPER, float TSIM, const std::int32_t* IBOUND);
// Compact record, method 5: list entries with auxiliary values; then exactly
// NLIST calls of UBDSVB. AUXNAM holds NAUX names of 16 characters each.
void UBDSV4(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int NAUX, const char* AUXNAM,
            int budget_file_unit, int NUMCOL, int NUMROW, int NUMLAY, int NLIST, int out_unit, float DELT, float TPER,
            float TSIM, const std::int32_t* IBOUND);
// One method-5 entry: the auxiliary values are VAL[LAUX-1 .. LAUX-1+NAUX-1]
// of the entry (RECLEN values per entry).
void UBDSVB(Units& io, int budget_file_unit, int NUMCOL, int NUMROW, int J, int I, int K, float Q, const float* VAL,
            int RECLEN, int NAUX, int LAUX, const std::int32_t* IBOUND, int NUMLAY);

}  // namespace vld
