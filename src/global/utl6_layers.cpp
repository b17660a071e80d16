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

// A zero or negative dimension gives 0 values, so a negative count is never turned into a huge
// unsigned size. Each factor is widened before the product: 50000 by 50000 gives 2500000000, which
// a 32-bit int could not hold.
std::size_t plane_size(int NUMCOL, int NUMROW) {
    if (NUMCOL <= 0 || NUMROW <= 0) return 0;
    return static_cast<std::size_t>(NUMCOL) * static_cast<std::size_t>(NUMROW);
}

// Both ways a user format can fail, when it is compiled and when it is applied to the values, end
// here. The function never returns, so its callers need no recovery path after a catch.
[[noreturn]] void bad_user_format(Units& io, std::string_view routine, const FixedStr<20>& format, int unit,
                                  std::string_view why) {
    USTOP("THE SAVE FORMAT \"" + std::string(format.trimmed()) + "\" CANNOT WRITE THIS LAYER TO UNIT " +
          std::to_string(unit) + " (FILE \"" + io.name_of(unit) + "\"): " + std::string(why) + " -- STOP EXECUTION (" +
          std::string(routine) + ")");
}

// The header line, then the rows of the layer, each with the user format.
template <class T>
void formatted_layer(Units& io, std::string_view routine, const T* values, std::string_view TEXT, int STEPNUM,
                     int PERNUM, float TPER, float TSIM, int NUMCOL, int NUMROW, int layer_number, int unit,
                     std::string_view user_format, int label_flag) {
    const FixedStr<20> format(user_format);
    // A pointer, because the compiled format is obtained inside the try block but used after it.
    // The handler does not return, so it is non-null from there on.
    const fmt::CompiledFormat* compiled = nullptr;
    try {
        // Compiling comes before any output, so a malformed format stops the run before the header
        // line is written.
        compiled = &fmt::compile(format.view());
    } catch (const fmt::FormatError& e) {
        bad_user_format(io, routine, format, unit, e.what());
    }
    // The header ends with the format text itself, so the file states how the rows beneath it are
    // laid out.
    if (label_flag != 0) {
        io.write(unit, "(1X,2I5,1P,2E15.6,1X,A,3I6,1X,A)", STEPNUM, PERNUM, TPER, TSIM, FixedStr<16>(TEXT), NUMCOL,
                 NUMROW, layer_number, format);
    }
    // An empty layer still gets its header line when label_flag asks for one; only the rows are
    // left out.
    if (plane_size(NUMCOL, NUMROW) == 0) return;
    try {
        for (int I = 1; I <= NUMROW; ++I) {
            const std::span<const T> row(values + static_cast<std::size_t>(I - 1) * static_cast<std::size_t>(NUMCOL),
                                         static_cast<std::size_t>(NUMCOL));
            io.write(unit, *compiled, row);
        }
    } catch (const fmt::FormatError& e) {
        // A format that compiles can still fail once it meets the values. By then the header and
        // earlier rows may already have gone to the unit.
        bad_user_format(io, routine, format, unit, e.what());
    }
}

}  // namespace

void ULASAV(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, float TPER, float TSIM,
            int NUMCOL, int NUMROW, int layer_number, int unit) {
    require_binary_unit(io, unit, "ULASAV");
    BinaryRecordWriter out(io, unit);
    out.i32(STEPNUM);
    out.i32(PERNUM);
    out.f32(TPER);
    out.f32(TSIM);
    out.text(TEXT, 16);
    out.i32(NUMCOL);
    out.i32(NUMROW);
    out.i32(layer_number);
    // With a zero or negative dimension the record consists of the header alone.
    out.f32_array(BUF, plane_size(NUMCOL, NUMROW));
    out.finish();
}

void ULASV2(Units& io, const float* BUFF, std::string_view TEXT, int STEPNUM, int PERNUM, float TPER, float TSIM,
            int NUMCOL, int NUMROW, int layer_number, int unit, std::string_view user_format, int label_flag,
            const std::int32_t* /*IBOUND*/) {
    formatted_layer(io, "ULASV2", BUFF, TEXT, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMROW, layer_number, unit,
                    user_format, label_flag);
}

void ULASV3(Units& io, const std::int32_t* IDATA, std::string_view TEXT, int STEPNUM, int PERNUM, float TPER,
            float TSIM, int NUMCOL, int NUMROW, int layer_number, int unit, std::string_view user_format,
            int label_flag) {
    formatted_layer(io, "ULASV3", IDATA, TEXT, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMROW, layer_number, unit,
                    user_format, label_flag);
}

void print_layer_array(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, int NUMCOL,
                       int NUMROW, int layer_number, int CODE, int out_unit) {
    if (CODE < 0) {
        // Code -5 prints strips with code 5. INT_MIN has no positive counterpart in an int, so
        // negating it would overflow; 0 is passed in its place, which also lies outside the codes
        // 1 to 21.
        ULAPRS(io, BUF, TEXT, STEPNUM, PERNUM, NUMCOL, NUMROW, layer_number, CODE == INT_MIN ? 0 : -CODE, out_unit);
    } else {
        ULAPRW(io, BUF, TEXT, STEPNUM, PERNUM, NUMCOL, NUMROW, layer_number, CODE, out_unit);
    }
}

void save_layer_array(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, float TPER,
                      float TSIM, int NUMCOL, int NUMROW, int layer_number, int unit, std::string_view user_format,
                      int label_flag, const std::int32_t* IBOUND) {
    // The choice also fixes the kind of unit needed, since ULASAV insists on a binary one. In the
    // binary case label_flag and IBOUND have no effect.
    if (trim_right(user_format).empty())
        ULASAV(io, BUF, TEXT, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMROW, layer_number, unit);
    else
        ULASV2(io, BUF, TEXT, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMROW, layer_number, unit, user_format, label_flag,
               IBOUND);
}

}  // namespace vld
