/*
 * Compares the reserved part of the work arrays with the allocated lengths and turns an excess
 * into a failure flag. The checks follow one path: usage lines go to the output unit, short arrays
 * are counted, and a summary follows when the count is above zero. Usage is printed before the
 * comparison, so the listing shows the figures even when a check fails. MEMCHK adds a computed
 * need for XHS and three table dimensions to the same count. Control returns normally either way,
 * so the caller must test IFAIL.
 */
#include "global/memchk.hpp"

#include <string_view>

namespace vld {

namespace {

void usage_line(Units& io, int out_unit, std::string_view array, std::int64_t used, std::int64_t length) {
    // One format per array name, so that the name sits between the literals.
    const std::string format = "(1X,I10,'  ELEMENTS OF " + std::string(array) + " ARRAY USED OUT OF ',I10)";
    io.write(out_unit, format, used, length);
}

// IFAIL is written only on a shortage, so a failure flagged by an earlier check survives a later
// one that passes. The count is printed through I1, one digit wide; the largest possible here is
// 7, from the four arrays and three dimensions of MEMCHK.
void report_shortage(Units& io, int out_unit, int IUERRF, int short_arrays, int& IFAIL) {
    if (short_arrays == 0) return;
    static constexpr std::string_view summary = "(/,1X,I1,' ARRAY(S) NEED(S) TO BE DIMENSIONED LARGER')";
    io.write(out_unit, summary, short_arrays);
    io.write(IUERRF, summary, short_arrays);
    IFAIL = 1;
}

}  // namespace

// The cast on the first factor makes the whole left-to-right product 64-bit: 1000 columns, 1000
// rows, 10 layers and MXSEN 300 give 3,000,000,000, which a 32-bit int cannot hold.
std::int64_t xhs_need(int SENFLG, int IUHEAD, int NUMCOL, int NUMROW, int NUMLAY, int MXSEN) {
    if (MXSEN > 0 && SENFLG != 0 && IUHEAD <= 0) return static_cast<std::int64_t>(NUMCOL) * NUMROW * NUMLAY * MXSEN;
    return 0;
}

void MEMCHKG(Units& io, std::int64_t NEXTGX, std::int64_t NEXTIG, std::int64_t NEXTGZ, std::int64_t LENGX,
             std::int64_t LENIG, std::int64_t LENGZ, int out_unit, int& IFAIL, int IUERRF) {
    io.write_line(out_unit, "");
    usage_line(io, out_unit, "GX", NEXTGX - 1, LENGX);
    usage_line(io, out_unit, "GZ", NEXTGZ - 1, LENGZ);
    usage_line(io, out_unit, "IG", NEXTIG - 1, LENIG);
    int short_arrays = 0;
    // An array filled exactly is long enough: with LENGX 100, NEXTGX 101 means 100 elements used
    // and passes, while 102 counts as short.
    if (NEXTGX - 1 > LENGX) ++short_arrays;
    if (NEXTIG - 1 > LENIG) ++short_arrays;
    if (NEXTGZ - 1 > LENGZ) ++short_arrays;
    report_shortage(io, out_unit, IUERRF, short_arrays, IFAIL);
}

void MEMCHK(Units& io, std::int64_t NEXTX, std::int64_t NEXTIX, std::int64_t NEXTZ, std::int64_t LENX,
            std::int64_t LENIX, std::int64_t LENZ, int out_unit, int SENFLG, int IUHEAD, std::int64_t LENXHS,
            int NUMCOL, int NUMROW, int NUMLAY, int MXSEN, int& IFAIL, int IUERRF, int NDD, int ND_NEED, int MPRD,
            int MPR_NEED, int IPRD, int IPR_NEED) {
    io.write_line(out_unit, "");
    usage_line(io, out_unit, "X", NEXTX - 1, LENX);
    usage_line(io, out_unit, "Z", NEXTZ - 1, LENZ);
    usage_line(io, out_unit, "IX", NEXTIX - 1, LENIX);
    const std::int64_t need = xhs_need(SENFLG, IUHEAD, NUMCOL, NUMROW, NUMLAY, MXSEN);
    usage_line(io, out_unit, "XHS", need, LENXHS);

    int short_arrays = 0;
    if (need > LENXHS) ++short_arrays;
    if (NEXTX - 1 > LENX) ++short_arrays;
    if (NEXTIX - 1 > LENIX) ++short_arrays;
    if (NEXTZ - 1 > LENZ) ++short_arrays;

    struct Dimension {
        const char* format;
        int dimension;
        int need;
    };
    const Dimension dims[] = {
        {"(1X,'NDD IN MAIN NEEDS TO BE INCREASED TO AT LEAST ',I7)", NDD, ND_NEED},
        {"(1X,'MPRD IN MAIN NEEDS TO BE INCREASED TO AT LEAST ',I7)", MPRD, MPR_NEED},
        {"(1X,'IPRD IN MAIN NEEDS TO BE INCREASED TO AT LEAST ',I7)", IPRD, IPR_NEED},
    };
    for (const Dimension& d : dims) {
        if (d.need > d.dimension) {
            io.write(out_unit, d.format, d.need);
            io.write(IUERRF, d.format, d.need);
            ++short_arrays;
        }
    }
    report_shortage(io, out_unit, IUERRF, short_arrays, IFAIL);
}

void MEMCHKR(Units& io, std::int64_t NEXTRX, std::int64_t NEXTIR, std::int64_t LENRX, std::int64_t LENIR, int out_unit,
             int& IFAIL, int IUERRF) {
    io.write_line(out_unit, "");
    usage_line(io, out_unit, "RX", NEXTRX - 1, LENRX);
    usage_line(io, out_unit, "IR", NEXTIR - 1, LENIR);
    int short_arrays = 0;
    if (NEXTRX - 1 > LENRX) ++short_arrays;
    if (NEXTIR - 1 > LENIR) ++short_arrays;
    report_shortage(io, out_unit, IUERRF, short_arrays, IFAIL);
}

}  // namespace vld
