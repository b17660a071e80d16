// Little-endian byte-stream records on a binary unit.
//
// The binary files of the system (cell-by-cell budgets, layer arrays) are
// plain byte streams: 4-byte little-endian integers, 4-byte IEEE single
// reals and blank-padded fixed-length text, with no record markers. A
// BinaryRecordWriter collects the items of one record in a small buffer of
// its own and hands them to the unit in large blocks, so that a record of
// many small items costs few writes; arrays of reals or integers go to the
// unit directly when the machine is little-endian. finish() hands over what
// the writer still holds; it is not left to the destructor, because a failed
// write stops the run and must not be raised while unwinding. A real that is
// not a finite number is noted on its unit as it is packed (Units, "values
// that are not finite numbers").
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/report_stop.hpp"
#include "platform/units.hpp"

namespace vld {

// Stops the run unless unit is open as a binary file. ROUTINE names the
// writer in the message; the message also goes to unit out_unit when it is
// positive (the listing file of the writer's caller).
inline void require_binary_unit(Units& io, int unit, std::string_view routine, int out_unit = 0) {
    std::string msg;
    if (!io.is_open(unit)) {
        msg = "UNIT " + std::to_string(unit) + " IS NOT OPEN, BUT BINARY RECORDS ARE TO BE SAVED ON IT";
    } else if (io.form_of(unit) != FileForm::Binary) {
        msg = "UNIT " + std::to_string(unit) + " (FILE \"" + io.name_of(unit) +
              "\") IS A FORMATTED FILE, BUT BINARY RECORDS ARE TO BE SAVED ON IT: GIVE IT THE FILE TYPE "
              "DATA(BINARY) IN THE NAME FILE";
    } else {
        return;
    }
    msg += " -- STOP EXECUTION (" + std::string(routine) + ")";
    stop_with_message(io, out_unit, msg);
}

// The items a writer packs between its construction and finish() are one
// record of the unit's file, which the file holds whole or not at all
// (Units, "whole records").
class BinaryRecordWriter {
public:
    BinaryRecordWriter(Units& io, int unit) : io_(io), unit_(unit) { io.begin_binary_record(unit); }
    BinaryRecordWriter(const BinaryRecordWriter&) = delete;
    BinaryRecordWriter& operator=(const BinaryRecordWriter&) = delete;

    void i32(std::int32_t v) { word(static_cast<std::uint32_t>(v)); }
    void f32(float v) {
        if (!std::isfinite(v)) io_.note_non_finite_bytes(unit_, v, used_, 4);
        word(std::bit_cast<std::uint32_t>(v));
    }
    // Text of exactly len bytes: cut, or padded with blanks.
    void text(std::string_view s, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) byte(i < s.size() ? s[i] : ' ');
    }
    void f32_array(const float* a, std::size_t n) {
        if (io_.looks_for_non_finite(unit_))
            for (std::size_t i = 0; i < n; ++i)
                if (!std::isfinite(a[i])) {
                    io_.note_non_finite_bytes(unit_, a[i], used_ + 4 * i, 4);
                    break;
                }
        array(a, n);
    }
    void i32_array(const std::int32_t* a, std::size_t n) { array(a, n); }

    // Hands over what the writer holds and ends its record.
    void finish() {
        flush();
        if (!finished_) io_.end_binary_record(unit_);
        finished_ = true;
    }

private:
    void flush() {
        if (used_ > 0) io_.write_bytes(unit_, buf_, used_);
        used_ = 0;
    }
    template <class T>
    void array(const T* a, std::size_t n) {
        static_assert(sizeof(T) == 4);
        if constexpr (std::endian::native == std::endian::little) {
            flush();
            io_.write_bytes(unit_, a, n * 4);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint32_t w;
                std::memcpy(&w, a + i, 4);
                word(w);
            }
        }
    }
    void word(std::uint32_t w) {
        if (used_ + 4 > sizeof buf_) flush();
        buf_[used_++] = static_cast<char>(w & 0xFFu);
        buf_[used_++] = static_cast<char>((w >> 8) & 0xFFu);
        buf_[used_++] = static_cast<char>((w >> 16) & 0xFFu);
        buf_[used_++] = static_cast<char>((w >> 24) & 0xFFu);
    }
    void byte(char c) {
        if (used_ + 1 > sizeof buf_) flush();
        buf_[used_++] = c;
    }

    Units& io_;
    int unit_;
    bool finished_ = false;
    std::size_t used_ = 0;
    char buf_[4096];
};

// A record of a binary file written in several calls on the unit (write_i32,
// write_f32_array, ... of Units, or the records of several writers): the
// file holds it whole or not at all. complete() ends it; a record that is
// never completed (a stop while it is written) is cut away when the stop
// closes the file.
class MultiPartRecord {
public:
    MultiPartRecord(Units& io, int unit) : io_(io), unit_(unit) { io.begin_binary_record(unit); }
    MultiPartRecord(const MultiPartRecord&) = delete;
    MultiPartRecord& operator=(const MultiPartRecord&) = delete;
    void complete() {
        if (!completed_) io_.end_binary_record(unit_);
        completed_ = true;
    }

private:
    Units& io_;
    int unit_;
    bool completed_ = false;
};

}  // namespace vld
