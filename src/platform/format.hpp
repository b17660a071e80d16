// Edit-descriptor formats: compiled once, then used to write and read records.
//
// A format string in the usual edit-descriptor notation, for example
// "(1X,'HEAD AT',I4,1P,5E12.4)", is compiled into a small program (cached by
// its text) and then drives:
//   - formatted output: items are converted field by field into records
//     (lines without their line end), handed to a RecordSink;
//   - formatted input: records are taken from a RecordSource and fields are
//     converted into the items;
//   - list-directed (free-form) output and input, which need no format.
//
// Supported descriptors: literals ('...' with doubled apostrophes, and
// "..." strings), nH Hollerith, nX, Tn, TLn, TRn, Iw, Iw.m, Fw.d, Ew.d,
// Ew.dEe, ESw.d, ENw.d, Dw.d, Gw.d, Gw.dEe, Lw, A, Aw, kP, BN, BZ, S, SP,
// SS, /, :, repeat counts and nested groups, and reversion to the last
// parenthesised group when the items outrun the format.
//
// Items meet descriptors by type: integers I or G (G as Iw), reals F, E, ES,
// EN, D or G, logicals L or G, texts A or G; any other pairing throws
// FormatError, as does a scale factor outside the range E editing allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/fixed_str.hpp"

namespace vld::fmt {

// A format that does not compile.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ItemKind : std::uint8_t { Int32, Int64, Real32, Real64, Text, Logical };

// One output item: a scalar held by value, or a contiguous array (count
// elements) held by pointer. Text arrays are count texts of text_len
// characters each, stored one after the other.
struct OutItem {
    ItemKind kind = ItemKind::Int64;
    std::size_t count = 1;      // number of elements
    std::size_t text_len = 0;   // length of one text element
    const void* ptr = nullptr;  // array or text data; null for inline scalars
    union {
        std::int64_t i;
        double d;
        float f;
    } value{};

    OutItem() = default;
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        OutItem(T v) {  // NOLINT(google-explicit-constructor)
        kind = ItemKind::Int64;
        value.i = static_cast<std::int64_t>(v);
    }
    OutItem(bool v) {  // NOLINT
        kind = ItemKind::Logical;
        value.i = v ? 1 : 0;
    }
    OutItem(float v) {  // NOLINT
        kind = ItemKind::Real32;
        value.f = v;
    }
    OutItem(double v) {  // NOLINT
        kind = ItemKind::Real64;
        value.d = v;
    }
    OutItem(std::string_view s) {  // NOLINT
        kind = ItemKind::Text;
        ptr = s.data();
        text_len = s.size();
    }
    OutItem(const char* s) : OutItem(std::string_view(s)) {}         // NOLINT
    OutItem(const std::string& s) : OutItem(std::string_view(s)) {}  // NOLINT
    template <std::size_t N>
    OutItem(const FixedStr<N>& s) : OutItem(s.view()) {}                                          // NOLINT
    OutItem(std::span<const std::int32_t> a) { set_array(ItemKind::Int32, a.data(), a.size()); }  // NOLINT
    OutItem(std::span<const std::int64_t> a) { set_array(ItemKind::Int64, a.data(), a.size()); }  // NOLINT
    OutItem(std::span<const float> a) { set_array(ItemKind::Real32, a.data(), a.size()); }        // NOLINT
    OutItem(std::span<const double> a) { set_array(ItemKind::Real64, a.data(), a.size()); }       // NOLINT
    OutItem(std::span<std::int32_t> a) : OutItem(std::span<const std::int32_t>(a)) {}             // NOLINT
    OutItem(std::span<float> a) : OutItem(std::span<const float>(a)) {}                           // NOLINT
    OutItem(std::span<double> a) : OutItem(std::span<const double>(a)) {}                         // NOLINT
    OutItem(const std::vector<std::int32_t>& a) : OutItem(std::span<const std::int32_t>(a)) {}    // NOLINT
    OutItem(const std::vector<float>& a) : OutItem(std::span<const float>(a)) {}                  // NOLINT
    OutItem(const std::vector<double>& a) : OutItem(std::span<const double>(a)) {}                // NOLINT
    template <std::size_t N>
    OutItem(std::span<const FixedStr<N>> a) {  // NOLINT
        kind = ItemKind::Text;
        ptr = a.data();
        count = a.size();
        text_len = N;
    }

    // count texts of len characters each, stored contiguously.
    static OutItem texts(const char* base, std::size_t count, std::size_t len) {
        OutItem it;
        it.kind = ItemKind::Text;
        it.ptr = base;
        it.count = count;
        it.text_len = len;
        return it;
    }

private:
    void set_array(ItemKind k, const void* p, std::size_t n) {
        kind = k;
        ptr = p;
        count = n;
    }
};

// One input item: a reference to a scalar or to a contiguous array.
struct InItem {
    ItemKind kind = ItemKind::Int32;
    void* ptr = nullptr;
    std::size_t count = 1;
    std::size_t text_len = 0;  // declared length of one text element

    InItem(std::int32_t& v) : kind(ItemKind::Int32), ptr(&v) {}  // NOLINT
    InItem(std::int64_t& v) : kind(ItemKind::Int64), ptr(&v) {}  // NOLINT
    InItem(float& v) : kind(ItemKind::Real32), ptr(&v) {}        // NOLINT
    InItem(double& v) : kind(ItemKind::Real64), ptr(&v) {}       // NOLINT
    InItem(bool& v) : kind(ItemKind::Logical), ptr(&v) {}        // NOLINT
    template <std::size_t N>
    InItem(FixedStr<N>& s) : kind(ItemKind::Text), ptr(s.data()), text_len(N) {}                  // NOLINT
    InItem(std::span<std::int32_t> a) : kind(ItemKind::Int32), ptr(a.data()), count(a.size()) {}  // NOLINT
    InItem(std::span<float> a) : kind(ItemKind::Real32), ptr(a.data()), count(a.size()) {}        // NOLINT
    InItem(std::span<double> a) : kind(ItemKind::Real64), ptr(a.data()), count(a.size()) {}       // NOLINT
    InItem(std::vector<std::int32_t>& a) : InItem(std::span<std::int32_t>(a)) {}                  // NOLINT
    InItem(std::vector<float>& a) : InItem(std::span<float>(a)) {}                                // NOLINT
    InItem(std::vector<double>& a) : InItem(std::span<double>(a)) {}                              // NOLINT
    template <std::size_t N>
    InItem(std::span<FixedStr<N>> a)  // NOLINT
        : kind(ItemKind::Text), ptr(a.data()), count(a.size()), text_len(N) {}

    // A character variable of declared length len at data.
    static InItem text(char* data, std::size_t len) {
        InItem it(data, len, 1);
        return it;
    }
    // count character variables of len characters each, stored contiguously.
    static InItem texts(char* data, std::size_t count, std::size_t len) { return InItem(data, len, count); }

private:
    InItem(char* data, std::size_t len, std::size_t n) : kind(ItemKind::Text), ptr(data), count(n), text_len(len) {}
};

// Receives the records of one write, each without its line end.
class RecordSink {
public:
    virtual void record(std::string_view line) = 0;
    // Told of a real that is not a finite number as it is edited into the
    // record under construction, which is the record the next call of
    // record() hands over. The default ignores it.
    virtual void non_finite_value(double /*value*/) {}

protected:
    ~RecordSink() = default;
};

// Supplies the records of one read. next() returns false at the end of the
// file; the view stays valid until the next call.
class RecordSource {
public:
    virtual bool next(std::string_view& line) = 0;

protected:
    ~RecordSource() = default;
};

enum class ReadStatus { Ok, End, Error };

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string message;  // what went wrong, for Error
    bool ok() const { return status == ReadStatus::Ok; }
};

class CompiledFormat;

// Compiles the format text (with or without its enclosing parentheses; blanks
// outside literals are ignored, letters may be lower case). The result is
// cached by text and lives for the rest of the process.
const CompiledFormat& compile(std::string_view text);

// Writes the items through the format. Every real that is not a finite
// number is told to the sink as it is edited (RecordSink::non_finite_value).
void write_formatted(const CompiledFormat& f, std::span<const OutItem> items, RecordSink& sink);

// Writes one free-form (list-directed) record: it begins with one blank,
// adjacent text items follow each other without a separator, every other pair
// of items is separated by one blank, numbers take the widths gfortran uses
// for INTEGER(4) (11), INTEGER(8) (20), REAL(4) (16), REAL(8) (25) and
// LOGICAL (1). An Int64 item whose value fits in 32 bits is written as an
// INTEGER(4), since OutItem keeps every C++ integer as Int64; Int32 arrays are
// INTEGER(4). No items give an empty record; long records are not wrapped.
// A real that is not a finite number is told to the sink as in
// write_formatted.
void write_list(std::span<const OutItem> items, RecordSink& sink);

// Reads the items through the format. Records shorter than the fields are
// read as if padded with blanks; blanks in numeric fields are ignored (zero
// when the whole field is blank).
ReadResult read_formatted(const CompiledFormat& f, std::span<const InItem> items, RecordSource& src);

// List-directed input: values separated by blanks, commas or record ends,
// r*c repeats, r* null values, '/' ends the read; over as many records as
// needed. Text items may be quoted with apostrophes or double quotes.
ReadResult read_list(std::span<const InItem> items, RecordSource& src);

// Convenience: format into a string (records joined by '\n').
std::string to_string(const CompiledFormat& f, std::span<const OutItem> items);

template <class... A>
std::string sprint(std::string_view format_text, const A&... args) {
    const OutItem items[] = {OutItem(args)..., OutItem()};
    return to_string(compile(format_text), std::span<const OutItem>(items, sizeof...(A)));
}

// A real number as the stop messages quote it: 1P,G12.5 without the blanks
// around it ("1.00000E+38", "Infinity").
template <class T>
std::string message_number(T v) {
    return std::string(trim_blanks(sprint("(1P,G12.5)", v)));
}

}  // namespace vld::fmt
