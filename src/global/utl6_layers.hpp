// Writers of layer-array files: binary layer records and formatted layers.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/units.hpp"

namespace vld {

// Binary layer record: 44-byte header, then NCOL*NROW reals.
void ULASAV(Units& io, const float* BUF, std::string_view TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN);
// Formatted real layer with the user format FMTOUT (20 characters); a header
// line first when ILBLSV is nonzero.
void ULASV2(Units& io, const float* BUFF, std::string_view TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN, std::string_view FMTOUT, int LBLSAV, const std::int32_t* IBOUND);
// Formatted integer layer.
void ULASV3(Units& io, const std::int32_t* IDATA, std::string_view TEXT, int KSTP, int KPER, float PERTIM,
            float TOTIM, int NCOL, int NROW, int ILAY, int ICHN, std::string_view FMTOUT, int LBLSAV);

// A layer array printed with print code CODE: in strips of columns (ULAPRS
// with code -CODE) when CODE is negative, else wrapped (ULAPRW).
void print_layer_array(Units& io, const float* BUF, std::string_view TEXT, int KSTP, int KPER, int NCOL, int NROW,
                       int ILAY, int CODE, int IOUT);
// A layer array saved on ICHN: a binary layer record (ULASAV) when FMTOUT is
// blank, else a formatted one (ULASV2).
void save_layer_array(Units& io, const float* BUF, std::string_view TEXT, int KSTP, int KPER, float PERTIM,
                      float TOTIM, int NCOL, int NROW, int ILAY, int ICHN, std::string_view FMTOUT, int LBLSAV,
                      const std::int32_t* IBOUND);

}  // namespace vld
