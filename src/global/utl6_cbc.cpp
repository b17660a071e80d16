// Writers of the cell-by-cell budget file.
//
// Every record starts with the same 36-byte header: time step, stress
// period, the 16-character label, columns, rows and layers. A full record
// (UBUDSV) gives the layer count as it is and follows it with the whole grid
// array; a compact record gives it negated and follows it with a time block
// (budget method, DELT, TPER, TSIM) and the body of its method:
//   1 the whole grid array                         UBDSV1
//   2 a list of (cell number, flow)                UBDSV2 + UBDSVA per entry
//   3 a layer-indicator array and one flow per column and row
//   4 the flows of layer 1 only                    UBDSV3
//   5 a list of (cell number, flow, auxiliary values) UBDSV4 + UBDSVB per entry
// The IBOUND arguments are part of the callers' calling sequence; the records
// do not depend on them.
#include "global/utl6_cbc.hpp"

#include <cstddef>
#include <string>

#include "platform/binary_record.hpp"
#include "platform/fixed_str.hpp"
#include "platform/report_stop.hpp"

namespace vld {

namespace {

std::size_t grid_size(int NUMCOL, int NUMROW, int NUMLAY) {
    if (NUMCOL <= 0 || NUMROW <= 0 || NUMLAY <= 0) return 0;
    return static_cast<std::size_t>(NUMCOL) * static_cast<std::size_t>(NUMROW) * static_cast<std::size_t>(NUMLAY);
}

void header(BinaryRecordWriter& out, int STEPNUM, int PERNUM, const FixedStr<16>& TEXT, int NUMCOL, int NUMROW,
            int NUMLAY_written) {
    out.i32(STEPNUM);
    out.i32(PERNUM);
    out.text(TEXT.view(), 16);
    out.i32(NUMCOL);
    out.i32(NUMROW);
    out.i32(NUMLAY_written);
}

void time_block(BinaryRecordWriter& out, int method, float DELT, float TPER, float TSIM) {
    out.i32(method);
    out.f32(DELT);
    out.f32(TPER);
    out.f32(TSIM);
}

// The start of a compact record: the log line (only to a positive listing
// unit), the header with the layer count negated and the time block.
void begin_compact(Units& io, BinaryRecordWriter& out, std::string_view routine, int method, int STEPNUM, int PERNUM,
                   const FixedStr<16>& TEXT, int budget_file_unit, int NUMCOL, int NUMROW, int NUMLAY, int out_unit,
                   float DELT, float TPER, float TSIM) {
    if (out_unit > 0) {
        io.write(out_unit, "(1X,A,' SAVING \"',A,'\" ON UNIT',I4,' AT TIME STEP',I3,', STRESS PERIOD',I4)", routine,
                 TEXT, budget_file_unit, STEPNUM, PERNUM);
    }
    require_binary_unit(io, budget_file_unit, routine, out_unit);
    header(out, STEPNUM, PERNUM, TEXT, NUMCOL, NUMROW, -NUMLAY);
    time_block(out, method, DELT, TPER, TSIM);
}

std::int32_t cell_number(int NUMCOL, int NUMROW, int J, int I, int K) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(K - 1) * NUMROW + (I - 1)) * NUMCOL + J);
}

}  // namespace

void UBUDSV(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int budget_file_unit, const float* BUFF,
            int NUMCOL, int NUMROW, int NUMLAY, int out_unit) {
    const FixedStr<16> label(TEXT);
    // The listing unit 0 is the screen; this log line is never silenced.
    if (out_unit >= 0) {
        io.write(out_unit, "(1X,'UBUDSV SAVING \"',A,'\" ON UNIT',I3,' AT TIME STEP',I3,', STRESS PERIOD ',I4)", label,
                 budget_file_unit, STEPNUM, PERNUM);
    }
    require_binary_unit(io, budget_file_unit, "UBUDSV", out_unit);
    BinaryRecordWriter out(io, budget_file_unit);
    header(out, STEPNUM, PERNUM, label, NUMCOL, NUMROW, NUMLAY);
    out.f32_array(BUFF, grid_size(NUMCOL, NUMROW, NUMLAY));
    out.finish();
}

void UBDSV1(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int budget_file_unit, const float* BUFF,
            int NUMCOL, int NUMROW, int NUMLAY, int out_unit, float DELT, float TPER, float TSIM,
            const std::int32_t* /*IBOUND*/) {
    const FixedStr<16> label(TEXT);
    BinaryRecordWriter out(io, budget_file_unit);
    begin_compact(io, out, "UBDSV1", 1, STEPNUM, PERNUM, label, budget_file_unit, NUMCOL, NUMROW, NUMLAY, out_unit,
                  DELT, TPER, TSIM);
    out.f32_array(BUFF, grid_size(NUMCOL, NUMROW, NUMLAY));
    out.finish();
}

void UBDSV2(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int budget_file_unit, int NUMCOL, int NUMROW,
            int NUMLAY, int NLIST, int out_unit, float DELT, float TPER, float TSIM, const std::int32_t* /*IBOUND*/) {
    const FixedStr<16> label(TEXT);
    BinaryRecordWriter out(io, budget_file_unit);
    begin_compact(io, out, "UBDSV2", 2, STEPNUM, PERNUM, label, budget_file_unit, NUMCOL, NUMROW, NUMLAY, out_unit,
                  DELT, TPER, TSIM);
    out.i32(NLIST);
    // The list record is whole with its last entry (UBDSVA).
    io.binary_record_continues(budget_file_unit, NLIST);
    out.finish();
}

void UBDSVA(Units& io, int budget_file_unit, int NUMCOL, int NUMROW, int J, int I, int K, float Q,
            const std::int32_t* /*IBOUND*/, int /*NUMLAY*/) {
    BinaryRecordWriter out(io, budget_file_unit);
    out.i32(cell_number(NUMCOL, NUMROW, J, I, K));
    out.f32(Q);
    out.finish();
}

void UBDSV3(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int budget_file_unit, const float* BUFF,
            const std::int32_t* IBUFF, int NOPT, int NUMCOL, int NUMROW, int NUMLAY, int out_unit, float DELT,
            float TPER, float TSIM, const std::int32_t* /*IBOUND*/) {
    const FixedStr<16> label(TEXT);
    const std::size_t plane = grid_size(NUMCOL, NUMROW, 1);
    // Every indicator must name a layer of the grid: the flow of its column
    // and row is taken from that layer, and any other value would reach
    // outside the flow array. Checked before the record is begun.
    if (NOPT != 1) {
        for (std::size_t n = 0; n < plane; ++n) {
            const std::int32_t k = IBUFF[n];
            if (k < 1 || k > NUMLAY) {
                const int col = static_cast<int>(n % static_cast<std::size_t>(NUMCOL)) + 1;
                const int row = static_cast<int>(n / static_cast<std::size_t>(NUMCOL)) + 1;
                const std::string msg = "LAYER INDICATOR " + std::to_string(k) + " AT COLUMN " + std::to_string(col) +
                                        ", ROW " + std::to_string(row) + " OF BUDGET TERM \"" + label.str() +
                                        "\" IS OUTSIDE LAYERS 1 TO " + std::to_string(NUMLAY) +
                                        " -- STOP EXECUTION (UBDSV3)";
                stop_with_message(io, out_unit, msg);
            }
        }
    }
    BinaryRecordWriter out(io, budget_file_unit);
    begin_compact(io, out, "UBDSV3", NOPT == 1 ? 4 : 3, STEPNUM, PERNUM, label, budget_file_unit, NUMCOL, NUMROW,
                  NUMLAY, out_unit, DELT, TPER, TSIM);
    if (NOPT == 1) {
        out.f32_array(BUFF, plane);
    } else {
        out.i32_array(IBUFF, plane);
        for (std::size_t n = 0; n < plane; ++n) {
            out.f32(BUFF[static_cast<std::size_t>(IBUFF[n] - 1) * plane + n]);
        }
    }
    out.finish();
}

void UBDSV4(Units& io, int STEPNUM, int PERNUM, std::string_view TEXT, int NAUX, const char* AUXNAM,
            int budget_file_unit, int NUMCOL, int NUMROW, int NUMLAY, int NLIST, int out_unit, float DELT, float TPER,
            float TSIM, const std::int32_t* /*IBOUND*/) {
    const FixedStr<16> label(TEXT);
    BinaryRecordWriter out(io, budget_file_unit);
    begin_compact(io, out, "UBDSV4", 5, STEPNUM, PERNUM, label, budget_file_unit, NUMCOL, NUMROW, NUMLAY, out_unit,
                  DELT, TPER, TSIM);
    out.i32(NAUX + 1);
    for (int n = 0; n < NAUX; ++n) {
        out.text(std::string_view(AUXNAM + static_cast<std::ptrdiff_t>(n) * 16, 16), 16);
    }
    out.i32(NLIST);
    // The list record is whole with its last entry (UBDSVB).
    io.binary_record_continues(budget_file_unit, NLIST);
    out.finish();
}

void UBDSVB(Units& io, int budget_file_unit, int NUMCOL, int NUMROW, int J, int I, int K, float Q, const float* VAL,
            int RECLEN, int NAUX, int LAUX, const std::int32_t* /*IBOUND*/, int /*NUMLAY*/) {
    // The auxiliary values are the entry's values LAUX .. LAUX+NAUX-1; they
    // must lie within the RECLEN values of the entry.
    if (NAUX > 0 && (LAUX < 1 || LAUX - 1 + NAUX > RECLEN)) {
        stop_with_message(io, 0,
                          "AUXILIARY VALUES " + std::to_string(LAUX) + " TO " + std::to_string(LAUX + NAUX - 1) +
                              " LIE OUTSIDE THE " + std::to_string(RECLEN) +
                              " VALUES OF A LIST ENTRY -- STOP EXECUTION (UBDSVB)");
    }
    BinaryRecordWriter out(io, budget_file_unit);
    out.i32(cell_number(NUMCOL, NUMROW, J, I, K));
    out.f32(Q);
    for (int n = 0; n < NAUX; ++n) out.f32(VAL[LAUX - 1 + n]);
    out.finish();
}

}  // namespace vld
