// Writers of layer-array files: binary layer records and formatted layers.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/units.hpp"

namespace vld {

// Binary layer record: 44-byte header, then NUMCOL*NUMROW reals.
void ULASAV(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, float TPER, float TSIM,
            int NUMCOL, int NUMROW, int layer_number, int unit);
// Formatted real layer with the user format user_format (20 characters); a header
// line first when label_flag is nonzero.
void ULASV2(Units& io, const float* BUFF, std::string_view TEXT, int STEPNUM, int PERNUM, float TPER, float TSIM,
            int NUMCOL, int NUMROW, int layer_number, int unit, std::string_view user_format, int label_flag,
            const std::int32_t* IBOUND);
// Formatted integer layer.
void ULASV3(Units& io, const std::int32_t* IDATA, std::string_view TEXT, int STEPNUM, int PERNUM, float TPER,
            float TSIM, int NUMCOL, int NUMROW, int layer_number, int unit, std::string_view user_format,
            int label_flag);

// A layer array printed with print code CODE: in strips of columns (ULAPRS
// with code -CODE) when CODE is negative, else wrapped (ULAPRW).
void print_layer_array(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, int NUMCOL,
                       int NUMROW, int layer_number, int CODE, int out_unit);
// A layer array saved on unit: a binary layer record (ULASAV) when user_format is
// blank, else a formatted one (ULASV2).
void save_layer_array(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, float TPER,
                      float TSIM, int NUMCOL, int NUMROW, int layer_number, int unit, std::string_view user_format,
                      int label_flag, const std::int32_t* IBOUND);

}  // namespace vld
