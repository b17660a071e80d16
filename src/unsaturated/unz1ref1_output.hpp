// The saturation file of the Richards-equation package, shared by its
// read-and-prepare phase (the time-zero record) and its budget (the records
// at the output times).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vld {

class Units;

// The row format of the formatted file: one row of NUMCOL values, eight
// wide with four decimals, per line; NUMCOL in three digits, or in as many
// as it takes above 999.
std::string saturation_row_format(int NUMCOL);

// Writes the values of BUFF (NUMCELL, cell order) as one record per layer:
// formatted on unit IUSAT > 0, with the header line before the first layer
// only, or as binary layer records on unit -IUSAT.
void write_saturation_layers(Units& io, const float* BUFF, std::string_view label, int STEPNUM, int PERNUM, float TPER,
                             float TSIM, int NUMCOL, int NUMROW, int NUMLAY, int IUSAT, const std::int32_t* IBOUND);

}  // namespace vld
