// Writers of layer-array files.
//
// ULASAV writes the binary layer record that the array readers accept as
// "(BINARY)" input: a 44-byte header (time step, period, time in the period,
// total time, 16-character label, columns, rows, layer) and the values, row
// after row. ULASV2 and ULASV3 write a layer as text with the caller's
// format, one row after another, each row beginning on a new line.
#include "global/utl6_layers.hpp"

#include <climits>
#include <cstddef>
#include <span>
#include <string>

#include "global/utl6_arrays.hpp"
#include "platform/binary_record.hpp"
#include "platform/fixed_str.hpp"
#include "platform/format.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

std::size_t plane_size(int NCOL, int NROW) {
    if (NCOL <= 0 || NROW <= 0) return 0;
    return static_cast<std::size_t>(NCOL) * static_cast<std::size_t>(NROW);
}

[[noreturn]] void bad_user_format(Units& io, std::string_view routine, const FixedStr<20>& format, int ICHN,
                                  std::string_view why) {
    USTOP("THE SAVE FORMAT \"" + std::string(format.trimmed()) + "\" CANNOT WRITE THIS LAYER TO UNIT " +
          std::to_string(ICHN) + " (FILE \"" + io.name_of(ICHN) + "\"): " + std::string(why) +
          " -- STOP EXECUTION (" + std::string(routine) + ")");
}

// The header line, then the rows of the layer, each with the user format.
template <class T>
void formatted_layer(Units& io, std::string_view routine, const T* values, std::string_view TEXT, int KSTP, int KPER,
                     float PERTIM, float TOTIM, int NCOL, int NROW, int ILAY, int ICHN, std::string_view FMTOUT,
                     int LBLSAV) {
    const FixedStr<20> format(FMTOUT);
    const fmt::CompiledFormat* compiled = nullptr;
    try {
        compiled = &fmt::compile(format.view());
    } catch (const fmt::FormatError& e) {
        bad_user_format(io, routine, format, ICHN, e.what());
    }
    if (LBLSAV != 0) {
        io.write(ICHN, "(1X,2I5,1P,2E15.6,1X,A,3I6,1X,A)", KSTP, KPER, PERTIM, TOTIM, FixedStr<16>(TEXT), NCOL, NROW,
                 ILAY, format);
    }
    if (plane_size(NCOL, NROW) == 0) return;
    try {
        for (int I = 1; I <= NROW; ++I) {
            const std::span<const T> row(values + static_cast<std::size_t>(I - 1) * static_cast<std::size_t>(NCOL),
                                         static_cast<std::size_t>(NCOL));
            io.write(ICHN, *compiled, row);
        }
    } catch (const fmt::FormatError& e) {
        bad_user_format(io, routine, format, ICHN, e.what());
    }
}

}  // namespace

void ULASAV(Units& io, const float* BUF, std::string_view TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN) {
    require_binary_unit(io, ICHN, "ULASAV");
    BinaryRecordWriter out(io, ICHN);
    out.i32(KSTP);
    out.i32(KPER);
    out.f32(PERTIM);
    out.f32(TOTIM);
    out.text(TEXT, 16);
    out.i32(NCOL);
    out.i32(NROW);
    out.i32(ILAY);
    out.f32_array(BUF, plane_size(NCOL, NROW));
    out.finish();
}

void ULASV2(Units& io, const float* BUFF, std::string_view TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN, std::string_view FMTOUT, int LBLSAV,
            const std::int32_t* /*IBOUND*/) {
    formatted_layer(io, "ULASV2", BUFF, TEXT, KSTP, KPER, PERTIM, TOTIM, NCOL, NROW, ILAY, ICHN, FMTOUT, LBLSAV);
}

void ULASV3(Units& io, const std::int32_t* IDATA, std::string_view TEXT, int KSTP, int KPER, float PERTIM,
            float TOTIM, int NCOL, int NROW, int ILAY, int ICHN, std::string_view FMTOUT, int LBLSAV) {
    formatted_layer(io, "ULASV3", IDATA, TEXT, KSTP, KPER, PERTIM, TOTIM, NCOL, NROW, ILAY, ICHN, FMTOUT, LBLSAV);
}

void print_layer_array(Units& io, const float* BUF, std::string_view TEXT, int KSTP, int KPER, int NCOL, int NROW,
                       int ILAY, int CODE, int IOUT) {
    if (CODE < 0) {
        ULAPRS(io, BUF, TEXT, KSTP, KPER, NCOL, NROW, ILAY, CODE == INT_MIN ? 0 : -CODE, IOUT);
    } else {
        ULAPRW(io, BUF, TEXT, KSTP, KPER, NCOL, NROW, ILAY, CODE, IOUT);
    }
}

void save_layer_array(Units& io, const float* BUF, std::string_view TEXT, int KSTP, int KPER, float PERTIM,
                      float TOTIM, int NCOL, int NROW, int ILAY, int ICHN, std::string_view FMTOUT, int LBLSAV,
                      const std::int32_t* IBOUND) {
    if (trim_right(FMTOUT).empty())
        ULASAV(io, BUF, TEXT, KSTP, KPER, PERTIM, TOTIM, NCOL, NROW, ILAY, ICHN);
    else
        ULASV2(io, BUF, TEXT, KSTP, KPER, PERTIM, TOTIM, NCOL, NROW, ILAY, ICHN, FMTOUT, LBLSAV, IBOUND);
}

}  // namespace vld
