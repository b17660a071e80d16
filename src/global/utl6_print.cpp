// Array printers: whole rows (ULAPRW), vertical strips (ULAPRS), one line
// for a constant array (ULAPRWC) and the ruler of column numbers (UCOLNO).
#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "global/utl6.hpp"

namespace vld {

namespace {

// One real print code: G or F editing with width w and d digits, n values per
// line, and the ruler's leading space and label width.
struct RealPrintCode {
    bool g = true;
    int w = 11, d = 4, n = 10, space = 0, label_width = 12;
};

int clamp_real_code(int print_code) { return print_code < 1 || print_code > 21 ? 12 : print_code; }

const RealPrintCode& real_print_code(int code);

// Edit descriptor of a print code ("F7.1", "G11.4").
std::string value_descriptor(const RealPrintCode& c) {
    char s[16];
    std::snprintf(s, sizeof s, "%c%d.%d", c.g ? 'G' : 'F', c.w, c.d);
    return s;
}

// The row layouts of the real print codes, compiled once.
struct RowFormats {
    const fmt::CompiledFormat* wrapped[22] = {};  // ULAPRW: a row over as many lines as needed
    const fmt::CompiledFormat* strip[22] = {};    // ULAPRS: one line per row of a strip
    RowFormats() {
        for (int code = 1; code <= 21; ++code) {
            const RealPrintCode& c = real_print_code(code);
            const std::string v = value_descriptor(c);
            const std::string n = std::to_string(c.n), m = std::to_string(c.n - 1);
            std::string w, s;
            if (c.g) {
                w = "(1X,I3,2X,1P," + v + "," + m + "(1X," + v + "):/(5X," + n + "(1X," + v + ")))";
                // Codes 19 to 21 set their strips one blank closer to the row number.
                const char* lead = code >= 19 ? "(1X,I3,1X,1P," : "(1X,I3,2X,1P,";
                s = lead + v + "," + m + "(1X," + v + "))";
            } else {
                w = "(1X,I3,1X," + n + "(1X," + v + "):/(5X," + n + "(1X," + v + ")))";
                s = "(1X,I3,1X," + n + "(1X," + v + "))";
            }
            wrapped[code] = &fmt::compile(w);
            strip[code] = &fmt::compile(s);
        }
    }
};

const RowFormats& row_formats() {
    static const RowFormats f;
    return f;
}

void page_heading(Units& io, std::string_view TEXT, int STEPNUM, int PERNUM, int layer_number, int out_unit) {
    const FixedStr<16> text(TEXT);
    if (layer_number > 0) {
        io.write(out_unit, "('1',/2X,A,' IN LAYER ',I3,' AT END OF TIME STEP ',I3,' IN STRESS PERIOD ',I4,/2X,75('-'))",
                 text, layer_number, STEPNUM, PERNUM);
    } else if (layer_number < 0) {
        io.write(out_unit,
                 "('1',/1X,A,' FOR CROSS SECTION AT END OF TIME STEP',I3,' IN STRESS PERIOD ',I4,/1X,79('-'))", text,
                 STEPNUM, PERNUM);
    }
}

const RealPrintCode& real_print_code(int code) {
    static const std::array<RealPrintCode, 22> table = {{
        {},
        {true, 10, 3, 11, 0, 11},  // 1
        {true, 13, 6, 9, 0, 14},   // 2
        {false, 7, 1, 15, 3, 8},   // 3
        {false, 7, 2, 15, 3, 8},   // 4
        {false, 7, 3, 15, 3, 8},   // 5
        {false, 7, 4, 15, 3, 8},   // 6
        {false, 5, 0, 20, 3, 6},   // 7
        {false, 5, 1, 20, 3, 6},   // 8
        {false, 5, 2, 20, 3, 6},   // 9
        {false, 5, 3, 20, 3, 6},   // 10
        {false, 5, 4, 20, 3, 6},   // 11
        {true, 11, 4, 10, 0, 12},  // 12
        {false, 6, 0, 10, 3, 7},   // 13
        {false, 6, 1, 10, 3, 7},   // 14
        {false, 6, 2, 10, 3, 7},   // 15
        {false, 6, 3, 10, 3, 7},   // 16
        {false, 6, 4, 10, 3, 7},   // 17
        {false, 6, 5, 10, 3, 7},   // 18
        {true, 12, 5, 5, 0, 13},   // 19
        {true, 11, 4, 6, 0, 12},   // 20
        {true, 9, 2, 7, 0, 10},    // 21
    }};
    return table[static_cast<std::size_t>(clamp_real_code(code))];
}

}  // namespace

void ULAPRW(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW,
            int layer_number, int print_code, int out_unit) {
    page_heading(io, TEXT, STEPNUM, PERNUM, layer_number, out_unit);
    const int code = clamp_real_code(print_code);
    const RealPrintCode& c = real_print_code(code);
    UCOLNO(io, 1, NUMCOL, c.space, c.n, c.label_width, out_unit);
    const fmt::CompiledFormat& f = *row_formats().wrapped[code];
    for (int i = 1; i <= NUMROW; ++i) {
        const std::span<const float> row(BUF + static_cast<std::int64_t>(i - 1) * NUMCOL,
                                         static_cast<std::size_t>(std::max(NUMCOL, 0)));
        io.write(out_unit, f, i, row);
    }
}

void ULAPRS(Units& io, const float* BUF, std::string_view TEXT, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW,
            int layer_number, int print_code, int out_unit) {
    const int code = clamp_real_code(print_code);
    const RealPrintCode& c = real_print_code(code);
    const int n = c.n;
    const int width = code <= 12 ? 129 / n : c.label_width;
    const int space = (n > 12 || code >= 13) ? 3 : 0;
    const fmt::CompiledFormat& f = *row_formats().strip[code];
    if (NUMCOL < 1) return;
    const int strips = (NUMCOL - 1) / n + 1;
    for (int k = 1; k <= strips; ++k) {
        const int first = (k - 1) * n + 1;
        const int last = std::min(k * n, NUMCOL);
        page_heading(io, TEXT, STEPNUM, PERNUM, layer_number, out_unit);
        UCOLNO(io, first, last, space, n, width, out_unit);
        for (int i = 1; i <= NUMROW; ++i) {
            const std::span<const float> part(BUF + static_cast<std::int64_t>(i - 1) * NUMCOL + (first - 1),
                                              static_cast<std::size_t>(last - first + 1));
            io.write(out_unit, f, i, part);
        }
    }
}

void ULAPRWC(Units& io, const float* A, int NUMCOL, int NUMROW, int layer_number, int out_unit, int print_code,
             std::string_view ANAME) {
    const std::int64_t n = static_cast<std::int64_t>(std::max(NUMCOL, 0)) * std::max(NUMROW, 0);
    bool all_equal = true;
    for (std::int64_t k = 1; k < n; ++k) {
        if (A[k] != A[0]) {
            all_equal = false;
            break;
        }
    }
    if (n > 0 && all_equal) {
        if (layer_number > 0)
            io.write(out_unit, "(1X,/1X,A,' =',1P,G14.6,' FOR LAYER',I4)", ANAME, A[0], layer_number);
        else if (layer_number == 0)
            io.write(out_unit, "(1X,/1X,A,' =',1P,G14.6)", ANAME, A[0]);
        else
            io.write(out_unit, "(1X,/1X,A,' =',1P,G14.6,' FOR CROSS SECTION')", ANAME, A[0]);
        return;
    }
    if (layer_number > 0)
        io.write(out_unit, "(1X,//11X,A,' FOR LAYER',I4)", ANAME, layer_number);
    else if (layer_number == 0)
        io.write(out_unit, "(1X,//11X,A)", ANAME);
    else
        io.write(out_unit, "(1X,//11X,A,' FOR CROSS SECTION')", ANAME);
    if (print_code >= 0) ULAPRW(io, A, ANAME, 0, 0, NUMCOL, NUMROW, 0, print_code, out_unit);
}

// The ruler: each label's units digit stands at the label's position, the
// tens and hundreds digits to its left. Columns from 1000 on are labelled by
// their last three digits, zero-filled (1000 is "000", 1005 is "005", 1234 is
// "234"), so that a label never grows into the label before it and the
// ruler runs on in steps of one as it did below 1000.
void UCOLNO(Units& io, int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int out_unit) {
    constexpr int kWidth = 130;
    io.write_line(out_unit, " ");
    const int count = NLBL2 - NLBL1 + 1;
    if (count < 1 || NCPL < 1) return;
    const long width = static_cast<long>(NSPACE) + static_cast<long>(std::min(count, NCPL)) * NDIG;
    if (width <= kWidth && NSPACE >= 0 && NDIG >= 1) {
        const int lines = (NLBL2 - NLBL1) / NCPL + 1;
        int label = NLBL1;
        for (int l = 0; l < lines; ++l) {
            char buf[kWidth + 1];
            std::fill(buf, buf + kWidth + 1, ' ');
            buf[0] = ' ';  // the leading blank of the record; buffer position p is buf[p]
            int pos = NSPACE;
            for (int k = 0; k < NCPL && label <= NLBL2; ++k, ++label) {
                pos += NDIG;
                const int v = label >= 1000 ? label % 1000 : std::max(label, 0);
                const int digits = label >= 1000 ? 3 : (v >= 100 ? 3 : (v >= 10 ? 2 : 1));
                int value = v;
                for (int d = 0; d < digits; ++d) {
                    const int p = pos - d;
                    if (p >= 1 && p <= kWidth) buf[p] = static_cast<char>('0' + value % 10);
                    value /= 10;
                }
            }
            io.write_line(out_unit, std::string_view(buf, static_cast<std::size_t>(pos + 1)));
        }
    }
    std::string dots(static_cast<std::size_t>(std::min<long>(std::max<long>(width, 0), kWidth)) + 1, '.');
    dots[0] = ' ';
    io.write_line(out_unit, dots);
}

}  // namespace vld
