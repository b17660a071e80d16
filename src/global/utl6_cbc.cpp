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

std::size_t grid_size(int NCOL, int NROW, int NLAY) {
    if (NCOL <= 0 || NROW <= 0 || NLAY <= 0) return 0;
    return static_cast<std::size_t>(NCOL) * static_cast<std::size_t>(NROW) * static_cast<std::size_t>(NLAY);
}

void header(BinaryRecordWriter& out, int KSTP, int KPER, const FixedStr<16>& TEXT, int NCOL, int NROW,
            int NLAY_written) {
    out.i32(KSTP);
    out.i32(KPER);
    out.text(TEXT.view(), 16);
    out.i32(NCOL);
    out.i32(NROW);
    out.i32(NLAY_written);
}

void time_block(BinaryRecordWriter& out, int method, float DELT, float PERTIM, float TOTIM) {
    out.i32(method);
    out.f32(DELT);
    out.f32(PERTIM);
    out.f32(TOTIM);
}

// The start of a compact record: the log line (only to a positive listing
// unit), the header with the layer count negated and the time block.
void begin_compact(Units& io, BinaryRecordWriter& out, std::string_view routine, int method, int KSTP, int KPER,
                   const FixedStr<16>& TEXT, int IBDCHN, int NCOL, int NROW, int NLAY, int IOUT, float DELT,
                   float PERTIM, float TOTIM) {
    if (IOUT > 0) {
        io.write(IOUT, "(1X,A,' SAVING \"',A,'\" ON UNIT',I4,' AT TIME STEP',I3,', STRESS PERIOD',I4)", routine,
                 TEXT, IBDCHN, KSTP, KPER);
    }
    require_binary_unit(io, IBDCHN, routine, IOUT);
    header(out, KSTP, KPER, TEXT, NCOL, NROW, -NLAY);
    time_block(out, method, DELT, PERTIM, TOTIM);
}

std::int32_t cell_number(int NCOL, int NROW, int J, int I, int K) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(K - 1) * NROW + (I - 1)) * NCOL + J);
}

}  // namespace

void UBUDSV(Units& io, int KSTP, int KPER, std::string_view TEXT, int IBDCHN, const float* BUFF, int NCOL, int NROW,
            int NLAY, int IOUT) {
    const FixedStr<16> label(TEXT);
    // The listing unit 0 is the screen; this log line is never silenced.
    if (IOUT >= 0) {
        io.write(IOUT, "(1X,'UBUDSV SAVING \"',A,'\" ON UNIT',I3,' AT TIME STEP',I3,', STRESS PERIOD ',I4)", label,
                 IBDCHN, KSTP, KPER);
    }
    require_binary_unit(io, IBDCHN, "UBUDSV", IOUT);
    BinaryRecordWriter out(io, IBDCHN);
    header(out, KSTP, KPER, label, NCOL, NROW, NLAY);
    out.f32_array(BUFF, grid_size(NCOL, NROW, NLAY));
    out.finish();
}

void UBDSV1(Units& io, int KSTP, int KPER, std::string_view TEXT, int IBDCHN, const float* BUFF, int NCOL, int NROW,
            int NLAY, int IOUT, float DELT, float PERTIM, float TOTIM, const std::int32_t* /*IBOUND*/) {
    const FixedStr<16> label(TEXT);
    BinaryRecordWriter out(io, IBDCHN);
    begin_compact(io, out, "UBDSV1", 1, KSTP, KPER, label, IBDCHN, NCOL, NROW, NLAY, IOUT, DELT, PERTIM, TOTIM);
    out.f32_array(BUFF, grid_size(NCOL, NROW, NLAY));
    out.finish();
}

void UBDSV2(Units& io, int KSTP, int KPER, std::string_view TEXT, int IBDCHN, int NCOL, int NROW, int NLAY,
            int NLIST, int IOUT, float DELT, float PERTIM, float TOTIM, const std::int32_t* /*IBOUND*/) {
    const FixedStr<16> label(TEXT);
    BinaryRecordWriter out(io, IBDCHN);
    begin_compact(io, out, "UBDSV2", 2, KSTP, KPER, label, IBDCHN, NCOL, NROW, NLAY, IOUT, DELT, PERTIM, TOTIM);
    out.i32(NLIST);
    out.finish();
}

void UBDSVA(Units& io, int IBDCHN, int NCOL, int NROW, int J, int I, int K, float Q, const std::int32_t* /*IBOUND*/,
            int /*NLAY*/) {
    BinaryRecordWriter out(io, IBDCHN);
    out.i32(cell_number(NCOL, NROW, J, I, K));
    out.f32(Q);
    out.finish();
}

void UBDSV3(Units& io, int KSTP, int KPER, std::string_view TEXT, int IBDCHN, const float* BUFF,
            const std::int32_t* IBUFF, int NOPT, int NCOL, int NROW, int NLAY, int IOUT, float DELT, float PERTIM,
            float TOTIM, const std::int32_t* /*IBOUND*/) {
    const FixedStr<16> label(TEXT);
    const std::size_t plane = grid_size(NCOL, NROW, 1);
    // Every indicator must name a layer of the grid: the flow of its column
    // and row is taken from that layer, and any other value would reach
    // outside the flow array. Checked before the record is begun.
    if (NOPT != 1) {
        for (std::size_t n = 0; n < plane; ++n) {
            const std::int32_t k = IBUFF[n];
            if (k < 1 || k > NLAY) {
                const int col = static_cast<int>(n % static_cast<std::size_t>(NCOL)) + 1;
                const int row = static_cast<int>(n / static_cast<std::size_t>(NCOL)) + 1;
                const std::string msg = "LAYER INDICATOR " + std::to_string(k) + " AT COLUMN " + std::to_string(col) +
                                        ", ROW " + std::to_string(row) + " OF BUDGET TERM \"" + label.str() +
                                        "\" IS OUTSIDE LAYERS 1 TO " + std::to_string(NLAY) +
                                        " -- STOP EXECUTION (UBDSV3)";
                stop_with_message(io, IOUT, msg);
            }
        }
    }
    BinaryRecordWriter out(io, IBDCHN);
    begin_compact(io, out, "UBDSV3", NOPT == 1 ? 4 : 3, KSTP, KPER, label, IBDCHN, NCOL, NROW, NLAY, IOUT, DELT,
                  PERTIM, TOTIM);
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

void UBDSV4(Units& io, int KSTP, int KPER, std::string_view TEXT, int NAUX, const char* AUXNAM, int IBDCHN, int NCOL,
            int NROW, int NLAY, int NLIST, int IOUT, float DELT, float PERTIM, float TOTIM,
            const std::int32_t* /*IBOUND*/) {
    const FixedStr<16> label(TEXT);
    BinaryRecordWriter out(io, IBDCHN);
    begin_compact(io, out, "UBDSV4", 5, KSTP, KPER, label, IBDCHN, NCOL, NROW, NLAY, IOUT, DELT, PERTIM, TOTIM);
    out.i32(NAUX + 1);
    for (int n = 0; n < NAUX; ++n) {
        out.text(std::string_view(AUXNAM + static_cast<std::ptrdiff_t>(n) * 16, 16), 16);
    }
    out.i32(NLIST);
    out.finish();
}

void UBDSVB(Units& io, int IBDCHN, int NCOL, int NROW, int J, int I, int K, float Q, const float* VAL, int NVL,
            int NAUX, int LAUX, const std::int32_t* /*IBOUND*/, int /*NLAY*/) {
    // The auxiliary values are the entry's values LAUX .. LAUX+NAUX-1; they
    // must lie within the NVL values of the entry.
    if (NAUX > 0 && (LAUX < 1 || LAUX - 1 + NAUX > NVL)) {
        stop_with_message(io, 0, "AUXILIARY VALUES " + std::to_string(LAUX) + " TO " + std::to_string(LAUX + NAUX - 1) +
              " LIE OUTSIDE THE " + std::to_string(NVL) + " VALUES OF A LIST ENTRY -- STOP EXECUTION (UBDSVB)");
    }
    BinaryRecordWriter out(io, IBDCHN);
    out.i32(cell_number(NCOL, NROW, J, I, K));
    out.f32(Q);
    for (int n = 0; n < NAUX; ++n) out.f32(VAL[LAUX - 1 + n]);
    out.finish();
}

}  // namespace vld
