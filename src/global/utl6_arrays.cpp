// Array readers: the array control record and the values it introduces.
//
// A control record says where the values of one array are (a constant, the
// lines that follow in the same file, a unit the name file opened, or a file
// named on the record), by what they are multiplied, how they are read and
// how they are echoed. U2DREL and U2DINT read a plane of a grid array,
// U1DREL a one-dimensional real array. Every package reads its arrays through
// them, one call per layer, so the value loops read whole rows at a time with
// a format compiled once per array.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <type_traits>

#include "global/one_record.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Unit of the files named on OPEN/CLOSE records: opened, read and closed
// within one call.
constexpr int OPEN_CLOSE_UNIT = 99;

// What one array control record says.
template <class T>
struct ControlRecord {
    FixedStr<200> line;
    int locator = 0;  // 0 constant, >0 formatted unit, <0 binary unit
    T constant{};     // the constant, or the multiplier of values read
    FixedStr<20> format;
    int print_code = 0;
    bool open_close = false;
    std::string file_name;  // the file of an OPEN/CLOSE record, as typed
};

// The words that name the layer in a message.
std::string layer_words(int K) {
    if (K > 0) return fmt::sprint("(' FOR LAYER',I4)", K);
    if (K < 0) return " FOR CROSS SECTION";
    return {};
}

int message_unit(int out_unit) { return out_unit > 0 ? out_unit : CONSOLE; }

// A fatal error while the values of an array are read: the message names
// the array, the unit and its file, then the run stops.
[[noreturn]] void stop_reading(Units& io, int out_unit, const char* routine, const FixedStr<24>& name, int K, int unit,
                               std::string_view detail) {
    io.write(message_unit(out_unit),
             "(1X,/1X,'ERROR READING ',A,A,' ON UNIT ',I4,' (FILE \"',A,'\"):',/1X,A,' -- STOP EXECUTION (',A,')')",
             name, layer_words(K), unit, io.name_of(unit), detail, routine);
    USTOP(" ");
}

// Opens the file of an OPEN/CLOSE record on unit 99 for reading; a file that
// cannot be opened stops the run with a message naming the file and array.
template <class T>
void open_array_file(Units& io, const ControlRecord<T>& c, bool binary, const FixedStr<24>& name, int K, int out_unit,
                     const char* routine) {
    const OpenResult r = io.open(OPEN_CLOSE_UNIT, c.file_name, FileStatus::Old,
                                 binary ? FileForm::Binary : FileForm::Formatted, FileAction::Read);
    if (r.ok) return;
    io.write(message_unit(out_unit),
             "(1X,/1X,'CANNOT OPEN FILE \"',A,'\" NAMED ON THE OPEN/CLOSE ARRAY CONTROL RECORD FOR ',A,A,':',/1X,A,"
             "' -- STOP EXECUTION (',A,')')",
             c.file_name, name, layer_words(K), r.message, routine);
    USTOP(" ");
}

// A unit named by a control record must have been opened through the name
// file; the reader neither opens nor closes it.
void require_open_unit(Units& io, std::int64_t unit, const FixedStr<24>& name, int K, int out_unit,
                       const char* routine) {
    if (unit >= 1 && unit <= std::numeric_limits<int>::max() && io.is_open(static_cast<int>(unit))) return;
    io.write(message_unit(out_unit),
             "(1X,/1X,'UNIT ',A,' NAMED ON THE ARRAY CONTROL RECORD FOR ',A,A,' IS NOT OPEN:',/1X,"
             "'AN EXTERNAL ARRAY FILE MUST BE OPENED THROUGH THE NAME FILE -- STOP EXECUTION (',A,')')",
             std::to_string(unit), name, layer_words(K), routine);
    USTOP(" ");
}

// Reads and interprets the control record. one_dimensional selects the rules
// of U1DREL: the file of an OPEN/CLOSE record is opened at once as text, and
// the format and print code are read only for a positive locator.
template <class T>
ControlRecord<T> read_control_record(Units& io, const FixedStr<24>& name, int K, int IN, int out_unit,
                                     bool one_dimensional, const char* routine) {
    ControlRecord<T> c;
    if (!io.read_line(IN, c.line).ok())
        stop_reading(io, out_unit, routine, name, K, IN, "THE FILE ENDS WHERE THE ARRAY CONTROL RECORD WAS EXPECTED");

    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    URWORD(io, c.line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
    const std::string_view first = word_at(c.line, wordfirst, wordlast);
    bool free_form = true;
    if (first == "CONSTANT") {
        c.locator = 0;
    } else if (first == "INTERNAL") {
        c.locator = IN;
    } else if (first == "EXTERNAL") {
        URWORD(io, c.line, colnext, wordfirst, wordlast, 2, n, r, out_unit, IN);
        c.locator = n;
    } else if (first == "OPEN/CLOSE") {
        c.file_name = open_close_file_word(io, c.line, colnext);
        c.locator = OPEN_CLOSE_UNIT;
        c.open_close = true;
        io.write(out_unit, "(1X,/1X,'OPENING FILE ON UNIT ',I4,':',/1X,A)", OPEN_CLOSE_UNIT,
                 FixedStr<200>(c.file_name));
        if (one_dimensional) open_array_file(io, c, false, name, K, out_unit, routine);
    } else {
        free_form = false;
        static const fmt::CompiledFormat& real_layout = fmt::compile("(I10,F10.0,A20,I10)");
        static const fmt::CompiledFormat& int_layout = fmt::compile("(I10,I10,A20,I10)");
        std::int32_t locator = 0, print_code = 0;
        T constant{};
        const fmt::InItem items[] = {fmt::InItem(locator), fmt::InItem(constant), fmt::InItem(c.format),
                                     fmt::InItem(print_code)};
        OneRecord src(c.line.view());
        const fmt::ReadResult rr = fmt::read_formatted(std::is_same_v<T, float> ? real_layout : int_layout, items, src);
        if (!rr.ok()) {
            if (K > 0 && !one_dimensional)
                io.write(out_unit, "(1X,/1X,'ERROR READING ARRAY CONTROL RECORD FOR ',A,' FOR LAYER',I4,':')", name, K);
            else
                io.write(out_unit, "(1X,/1X,'ERROR READING ARRAY CONTROL RECORD FOR ',A,':')", name);
            io.write(out_unit, "(1X,A)", c.line);
            USTOP(" ");
        }
        c.locator = locator;
        c.constant = constant;
        c.print_code = print_code;
    }
    if (!free_form) return c;

    if constexpr (std::is_same_v<T, float>) {
        URWORD(io, c.line, colnext, wordfirst, wordlast, 3, n, r, out_unit, IN);
        c.constant = r;
    } else {
        URWORD(io, c.line, colnext, wordfirst, wordlast, 2, n, r, out_unit, IN);
        c.constant = n;
    }
    if (one_dimensional ? c.locator > 0 : c.locator != 0) {
        URWORD(io, c.line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
        c.format = word_at(c.line, wordfirst, wordlast);
        const bool binary = c.format == "(BINARY)";
        if (!one_dimensional && c.open_close) open_array_file(io, c, binary, name, K, out_unit, routine);
        if (!one_dimensional && c.locator > 0 && binary) c.locator = -c.locator;
        URWORD(io, c.line, colnext, wordfirst, wordlast, 2, n, r, out_unit, IN);
        c.print_code = n;
    }
    return c;
}

// Reads count values into one item from a formatted unit: free format when
// the format is "(FREE)", otherwise with the compiled format. Stops with a
// message on an end of file, a value that does not read, or a format that
// cannot read the values. row names the row being read (0: the whole array).
template <class T>
void read_values(Units& io, int unit, const fmt::CompiledFormat* f, T* values, std::int64_t count, int row,
                 const FixedStr<24>& name, int K, int out_unit, const char* routine) {
    const fmt::InItem item(std::span<T>(values, static_cast<std::size_t>(count)));
    const std::span<const fmt::InItem> items(&item, 1);
    fmt::ReadResult r;
    try {
        r = f == nullptr ? io.read_list_items(unit, items) : io.read(unit, *f, items);
    } catch (const fmt::FormatError& e) {
        stop_reading(io, out_unit, routine, name, K, unit,
                     std::string("THE FORMAT CANNOT READ THESE VALUES: ") + e.what());
    }
    if (r.ok()) return;
    const std::string what =
        row > 0 ? fmt::sprint("('ROW ',I4)", row) : "THE ARRAY OF " + std::to_string(count) + " VALUES";
    if (r.status == fmt::ReadStatus::End)
        stop_reading(io, out_unit, routine, name, K, unit, "THE FILE ENDS BEFORE " + what + " IS COMPLETE");
    stop_reading(io, out_unit, routine, name, K, unit, what + ": " + r.message);
}

// The reading format of a control record: null for "(FREE)".
template <class T>
const fmt::CompiledFormat* reading_format(Units& io, const ControlRecord<T>& c, const FixedStr<24>& name, int K,
                                          int unit, int out_unit, const char* routine) {
    if (c.format == "(FREE)") return nullptr;
    try {
        return &fmt::compile(c.format.view());
    } catch (const fmt::FormatError& e) {
        stop_reading(io, out_unit, routine, name, K, unit, std::string("THE FORMAT IS NOT VALID: ") + e.what());
    }
}

void multiply(float* A, std::int64_t n, float m) {
    for (std::int64_t k = 0; k < n; ++k) A[k] *= m;
}
// Integer products wrap around in 32 bits rather than overflow.
void multiply(std::int32_t* A, std::int64_t n, std::int32_t m) {
    for (std::int64_t k = 0; k < n; ++k)
        A[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(A[k]) * m));
}

// Every value of a real array must be finite once stored: a binary record
// may hold infinities or NaN, and a product with the constant of the control
// record may overflow. The first value that is not stops the run naming its
// row and column (JJ values a row; a one-dimensional array is one row).
void require_finite(Units& io, const float* A, std::int64_t II, std::int64_t JJ, const FixedStr<24>& name, int K,
                    int unit, int out_unit, const char* routine) {
    // First whether any value has the exponent of an infinity or a NaN, in a
    // loop without an exit, which vectorises; the value is looked for only then.
    std::uint32_t any = 0;
    for (std::int64_t k = 0; k < II * JJ; ++k) {
        std::uint32_t bits;
        std::memcpy(&bits, A + k, sizeof bits);
        any |= (bits & 0x7f800000u) == 0x7f800000u;
    }
    if (any == 0) return;
    for (std::int64_t i = 0; i < II; ++i)
        for (std::int64_t j = 0; j < JJ; ++j) {
            const float v = A[i * JJ + j];
            if (std::isfinite(v)) continue;
            stop_reading(io, out_unit, routine, name, K, unit,
                         "ROW " + std::to_string(i + 1) + ", COLUMN " + std::to_string(j + 1) + ": THE VALUE " +
                             (std::isnan(v) ? "NaN"
                              : v > 0.0f    ? "Infinity"
                                            : "-Infinity") +
                             " IS NOT A FINITE NUMBER");
        }
}
void require_finite(Units&, const std::int32_t*, std::int64_t, std::int64_t, const FixedStr<24>&, int, int, int,
                    const char*) {}

// The integer print codes of U2DINT: values per line, field width, ruler
// labels per line and label width.
struct IntPrintCode {
    int n, w, labels, label_width;
};
constexpr IntPrintCode kIntCodes[10] = {
    {10, 11, 10, 12},  // 0 is not used: 0 and codes above 9 print as 6
    {60, 1, 60, 2},   {40, 2, 40, 3}, {30, 3, 30, 4}, {25, 4, 25, 5}, {20, 5, 20, 6},
    {10, 11, 10, 12}, {25, 2, 25, 3}, {15, 4, 15, 5}, {10, 6, 10, 7},
};

const fmt::CompiledFormat& int_row_format(int code) {
    static const fmt::CompiledFormat* formats[10] = {};
    if (formats[code] == nullptr) {
        const IntPrintCode& c = kIntCodes[code];
        const std::string v = "(1X,I" + std::to_string(c.w) + ")";
        const std::string n = std::to_string(c.n);
        formats[code] = &fmt::compile("(1X,I3,1X," + n + v + ":/(5X," + n + v + "))");
    }
    return *formats[code];
}

// The echo of an integer plane.
void print_int_plane(Units& io, const std::int32_t* IA, int II, int JJ, int print_code, int out_unit) {
    const int code = print_code <= 0 || print_code > 9 ? 6 : print_code;
    const IntPrintCode& c = kIntCodes[code];
    UCOLNO(io, 1, JJ, 4, c.labels, c.label_width, out_unit);
    const fmt::CompiledFormat& f = int_row_format(code);
    for (int i = 1; i <= II; ++i) {
        const std::span<const std::int32_t> row(IA + static_cast<std::int64_t>(i - 1) * JJ,
                                                static_cast<std::size_t>(JJ));
        io.write(out_unit, f, i, row);
    }
}

// U2DREL and U2DINT: one plane of JJ columns by II rows.
template <class T>
void read_plane(Units& io, T* A, std::string_view ANAME, int II, int JJ, int K, int IN, int out_unit,
                const char* routine) {
    constexpr bool real = std::is_same_v<T, float>;
    const FixedStr<24> name(ANAME);
    if (II < 0) II = 0;
    if (JJ < 0) JJ = 0;
    const std::int64_t count = static_cast<std::int64_t>(II) * JJ;
    const ControlRecord<T> c = read_control_record<T>(io, name, K, IN, out_unit, false, routine);

    if (c.locator == 0) {
        for (std::int64_t k = 0; k < count; ++k) A[k] = c.constant;
        if constexpr (real) {
            if (K > 0)
                io.write(out_unit, "(1X,/1X,A,' =',1P,G14.6,' FOR LAYER',I4)", name, c.constant, K);
            else
                io.write(out_unit, "(1X,/1X,A,' =',1P,G14.6)", name, c.constant);
        } else {
            if (K > 0)
                io.write(out_unit, "(1X,/1X,A,' =',I15,' FOR LAYER',I4)", name, c.constant, K);
            else
                io.write(out_unit, "(1X,/1X,A,' =',I15)", name, c.constant);
        }
        return;
    }

    const std::int64_t wide_unit = c.locator < 0 ? -static_cast<std::int64_t>(c.locator) : c.locator;
    require_open_unit(io, wide_unit, name, K, out_unit, routine);
    const int unit = static_cast<int>(wide_unit);
    if (c.locator > 0) {
        if (K > 0)
            io.write(out_unit, "(1X,///11X,A,' FOR LAYER',I4,/1X,'READING ON UNIT ',I4,' WITH FORMAT: ',A)", name, K,
                     unit, c.format);
        else if (K == 0)
            io.write(out_unit, "(1X,///11X,A,/1X,'READING ON UNIT ',I4,' WITH FORMAT: ',A)", name, unit, c.format);
        else
            io.write(out_unit, "(1X,///11X,A,' FOR CROSS SECTION',/1X,'READING ON UNIT ',I4,' WITH FORMAT: ',A)", name,
                     unit, c.format);
        const fmt::CompiledFormat* f = reading_format(io, c, name, K, unit, out_unit, routine);
        for (int i = 1; i <= II; ++i)
            read_values(io, unit, f, A + static_cast<std::int64_t>(i - 1) * JJ, JJ, i, name, K, out_unit, routine);
    } else {
        // The real reader sets the name of an unnamed layer or a cross
        // section at the margin; the integer reader indents it like a layer.
        if (K > 0)
            io.write(out_unit, "(1X,///11X,A,' FOR LAYER',I4,/1X,'READING BINARY ON UNIT ',I4)", name, K, unit);
        else if (K == 0)
            io.write(out_unit,
                     real ? "(1X,///1X,A,/1X,'READING BINARY ON UNIT ',I4)"
                          : "(1X,///11X,A,/1X,'READING BINARY ON UNIT ',I4)",
                     name, unit);
        else
            io.write(out_unit,
                     real ? "(1X,///1X,A,' FOR CROSS SECTION',/1X,'READING BINARY ON UNIT ',I4)"
                          : "(1X,///11X,A,' FOR CROSS SECTION',/1X,'READING BINARY ON UNIT ',I4)",
                     name, unit);
        // Time step, period, two times, a 16-character label and three
        // dimensions: read and passed over.
        char header[44];
        if (!io.read_bytes(unit, header, sizeof header).ok())
            stop_reading(io, out_unit, routine, name, K, unit,
                         "THE FILE ENDS IN THE HEADER OF THE BINARY ARRAY RECORD");
        if (count > 0 && !io.read_bytes(unit, A, static_cast<std::size_t>(count) * sizeof(T)).ok())
            stop_reading(
                io, out_unit, routine, name, K, unit,
                "THE FILE ENDS BEFORE ALL " + std::to_string(count) + " VALUES OF THE BINARY ARRAY RECORD ARE READ");
    }
    if (c.open_close) io.close(OPEN_CLOSE_UNIT);

    // A product by one leaves every value as it is.
    if (c.constant != T{} && c.constant != T{1}) multiply(A, count, c.constant);
    require_finite(io, A, II, JJ, name, K, unit, out_unit, routine);
    if (c.print_code < 0) return;
    if constexpr (real)
        ULAPRW(io, A, name, 0, 0, JJ, II, 0, c.print_code, out_unit);
    else
        print_int_plane(io, A, II, JJ, c.print_code, out_unit);
}

}  // namespace

void U2DREL(Units& io, float* A, std::string_view ANAME, int II, int JJ, int K, int IN, int out_unit) {
    read_plane(io, A, ANAME, II, JJ, K, IN, out_unit, "U2DREL");
}

void U2DINT(Units& io, std::int32_t* IA, std::string_view ANAME, int II, int JJ, int K, int IN, int out_unit) {
    read_plane(io, IA, ANAME, II, JJ, K, IN, out_unit, "U2DINT");
}

void U1DREL(Units& io, float* A, std::string_view ANAME, int JJ, int IN, int out_unit) {
    const char* routine = "U1DREL";
    const FixedStr<24> name(ANAME);
    if (JJ < 0) JJ = 0;
    const ControlRecord<float> c = read_control_record<float>(io, name, 0, IN, out_unit, true, routine);
    if (c.locator <= 0) {
        for (int k = 0; k < JJ; ++k) A[k] = c.constant;
        io.write(out_unit, "(1X,/1X,A,' =',1P,G14.6)", name, c.constant);
        return;
    }
    require_open_unit(io, c.locator, name, 0, out_unit, routine);
    io.write(out_unit, "(1X,///11X,A,/1X,'READING ON UNIT ',I4,' WITH FORMAT: ',A20)", name, c.locator, c.format);
    const fmt::CompiledFormat* f = reading_format(io, c, name, 0, c.locator, out_unit, routine);
    read_values(io, c.locator, f, A, JJ, 0, name, 0, out_unit, routine);
    if (c.open_close) io.close(OPEN_CLOSE_UNIT);
    if (c.constant != 0.0f) multiply(A, JJ, c.constant);
    require_finite(io, A, 1, JJ, name, 0, c.locator, out_unit, routine);
    if (c.print_code == 0)
        io.write(out_unit, "((1X,1P,G12.5,9(1X,G12.5)))", std::span<const float>(A, static_cast<std::size_t>(JJ)));
    else if (c.print_code > 0)
        io.write(out_unit, "((1X,1P,G12.5,4(1X,G12.5)))", std::span<const float>(A, static_cast<std::size_t>(JJ)));
}

}  // namespace vld
