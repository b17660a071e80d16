// The record kinds of the transport link file (see lmt6_records.hpp).
#include "transportlink/lmt6_records.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "context/simulation.hpp"

namespace vld {

namespace {
// Values per line of the formatted form.
constexpr std::int64_t VALUES_PER_LINE = 10;
// Serves as the cut length, the padding length and the byte count of a binary label, so the three
// cannot drift apart.
constexpr std::size_t LABEL_LENGTH = 16;

std::string quoted(std::string_view text) {
    std::string s(1, '\'');
    s += text;
    s += '\'';
    return s;
}
}  // namespace

// A longer label is cut and a shorter one padded: "WEL" becomes WEL and 13 blanks, and an empty
// label becomes 16 blanks.
std::string link_label(std::string_view label) {
    std::string s(label.substr(0, std::min(label.size(), LABEL_LENGTH)));
    s.resize(LABEL_LENGTH, ' ');
    return s;
}

LinkClock link_clock(const Simulation& sim) { return {sim.PERNUM, sim.STEPNUM, sim.NUMCOL, sim.NUMROW, sim.NUMLAY}; }

// LINKFORM 0 selects the binary form and any other value the formatted one. bin_ is built in both
// forms but written to just in the binary one.
LinkRecords::LinkRecords(Units& io, int LINKUNIT, int LINKFORM)
    : io_(io), unit_(LINKUNIT), binary_(LINKFORM == 0), bin_(io, LINKUNIT) {}

// IULINK and LINKFORM must already be set for the run, because both are read here once and kept.
LinkRecords::LinkRecords(Simulation& sim) : LinkRecords(sim.io, sim.drv.IULINK, sim.lmt.LINKFORM) {}

// The identification is written at its own length, not padded like a label. In binary,
// "MT3D3.00.99" with nine fields takes 11 + 9 * 4 = 47 bytes.
void LinkRecords::header(std::string_view identification, const std::int32_t* fields, int n) {
    if (binary_) {
        bin_.text(identification, identification.size());
        for (int i = 0; i < n; ++i) bin_.i32(fields[i]);
        return;
    }
    io_.print(unit_, quoted(identification), std::span<const std::int32_t>(fields, static_cast<std::size_t>(n)));
}

void LinkRecords::clock_group(const LinkClock& c) {
    if (binary_) {
        // Columns come before rows here, while the list entries give the row before the column.
        for (const int v : {c.PERNUM, c.STEPNUM, c.NUMCOL, c.NUMROW, c.NUMLAY}) bin_.i32(v);
        return;
    }
    io_.print(unit_, c.PERNUM, c.STEPNUM, c.NUMCOL, c.NUMROW, c.NUMLAY);
}

// A null count leaves the count out, whereas a count of zero is still written.
void LinkRecords::label_group(std::string_view label, const int* count) {
    const std::string padded = link_label(label);
    if (binary_) {
        bin_.text(padded, LABEL_LENGTH);
        if (count != nullptr) bin_.i32(*count);
        return;
    }
    if (count != nullptr)
        io_.print(unit_, quoted(padded), *count);
    else
        io_.print(unit_, quoted(padded));
}

template <class T>
void LinkRecords::values_text(const T* v, std::int64_t n, bool ones) {
    // With ones set, every line is taken from this array and v is never touched, so v may be null.
    std::array<T, VALUES_PER_LINE> one{};
    one.fill(T(1));
    for (std::int64_t i = 0; i < n; i += VALUES_PER_LINE) {
        // The last line takes the remainder: 25 values give lines of 10, 10 and 5, and n = 0
        // writes no line.
        const std::int64_t m = std::min(VALUES_PER_LINE, n - i);
        const T* first = ones ? one.data() : v + i;
        io_.print(unit_, std::span<const T>(first, static_cast<std::size_t>(m)));
    }
}

void LinkRecords::array(const LinkClock& c, std::string_view label, const float* values, std::int64_t n) {
    clock_group(c);
    label_group(label, nullptr);
    if (binary_)
        bin_.f32_array(values, static_cast<std::size_t>(n));
    else
        values_text(values, n);
}

// The count goes out before the entries and is not compared with them, so the caller must know it
// in advance.
void LinkRecords::list_header(const LinkClock& c, std::string_view label, int count) {
    clock_group(c);
    label_group(label, &count);
}

void LinkRecords::entry(int K, int I, int J, float Q) {
    if (binary_) {
        bin_.i32(K);
        bin_.i32(I);
        bin_.i32(J);
        bin_.f32(Q);
        return;
    }
    io_.print(unit_, K, I, J, Q);
}

void LinkRecords::entry(int K, int I, int J, float Q, std::int32_t extra_int, float extra_real) {
    if (binary_) {
        bin_.i32(K);
        bin_.i32(I);
        bin_.i32(J);
        bin_.f32(Q);
        bin_.i32(extra_int);
        bin_.f32(extra_real);
        return;
    }
    io_.print(unit_, K, I, J, Q, extra_int, extra_real);
}

void LinkRecords::areal(const LinkClock& c, std::string_view label, const std::int32_t* layers, const float* fluxes,
                        std::int64_t n) {
    clock_group(c);
    label_group(label, nullptr);
    if (binary_) {
        if (layers != nullptr) {
            bin_.i32_array(layers, static_cast<std::size_t>(n));
        } else {
            // The binary form has no shorthand for a constant layer, so n ones are written to keep
            // the fluxes at their expected offset.
            for (std::int64_t i = 0; i < n; ++i) bin_.i32(1);
        }
        bin_.f32_array(fluxes, static_cast<std::size_t>(n));
        return;
    }
    values_text(layers, n, layers == nullptr);
    values_text(fluxes, n);
}

// Formatted lines go straight through io_, so that form has nothing to hand over here.
void LinkRecords::finish() {
    if (binary_) bin_.finish();
}

}  // namespace vld
