// Typed work arrays.
//
// A work array is reserved in segments before it exists: reserve(n) returns
// the 1-based location of the next n elements and advances the counter (the
// system's NEXTX, NEXTZ, ...). The driver then allocates the storage once at
// the counted length, zero-filled, and every later phase reaches its segment
// through the stored location. Nothing moves after allocation, so spans stay
// valid for the simulation. Bounds are checked in checked builds.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/stop.hpp"

#if defined(VELDRAN_CHECKED)
#include <cstdio>
#include <cstdlib>
#endif

namespace vld {

template <class T>
class WorkArray {
public:
    explicit WorkArray(std::string name = {}) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    // The next free element (1-based), as the system prints and stores it.
    std::int64_t next() const { return next_; }
    // Elements reserved so far.
    std::int64_t used() const { return next_ - 1; }

    // Reserves n elements (n may be 0) and returns the location of the first.
    // Counts are kept in 64 bits; a total that a 32-bit location cannot address
    // stops the run.
    std::int32_t reserve(std::int64_t n) {
        if (n < 0) n = 0;
        const std::int64_t loc = next_;
        const std::int64_t end = next_ + n;
        if (end - 1 > std::numeric_limits<std::int32_t>::max()) {
            stop_telling_message_files("WORK ARRAY " + name_ + " WOULD NEED " + std::to_string(end - 1) +
                                       " ELEMENTS, MORE THAN A 32-BIT LOCATION CAN ADDRESS -- STOP EXECUTION");
        }
        next_ = end;
        return static_cast<std::int32_t>(loc);
    }

    // The most entries of per_entry elements each (per_entry at least 1) that
    // one more segment can take before the counter passes the largest 32-bit
    // location: a count read from a file is checked against it before it
    // enters any arithmetic of its own.
    std::int64_t room_for(std::int64_t per_entry) const {
        const std::int64_t left = std::numeric_limits<std::int32_t>::max() - used();
        return left > 0 ? left / (per_entry > 0 ? per_entry : 1) : 0;
    }

    // Sets the counter (the system occasionally resets a counter to reuse space).
    void set_next(std::int64_t next) { next_ = next; }

    // Sizes the storage once at len elements (at least 1), zero-filled.
    void allocate(std::int64_t len) {
        if (len < 1) len = 1;
        data_.assign(static_cast<std::size_t>(len), T{});
        allocated_ = true;
    }
    void release() {
        data_.clear();
        data_.shrink_to_fit();
        allocated_ = false;
    }
    bool allocated() const { return allocated_; }
    std::int64_t length() const { return static_cast<std::int64_t>(data_.size()); }

    T& at(std::int64_t loc) {
        check(loc, 1);
        return data_[static_cast<std::size_t>(loc - 1)];
    }
    const T& at(std::int64_t loc) const {
        check(loc, 1);
        return data_[static_cast<std::size_t>(loc - 1)];
    }
    T* ptr(std::int64_t loc) {
        check(loc, 0);
        return data_.data() + (loc - 1);
    }
    const T* ptr(std::int64_t loc) const {
        check(loc, 0);
        return data_.data() + (loc - 1);
    }
    std::span<T> span(std::int64_t loc, std::int64_t n) {
        check(loc, n);
        return std::span<T>(data_.data() + (loc - 1), static_cast<std::size_t>(n < 0 ? 0 : n));
    }
    std::span<const T> span(std::int64_t loc, std::int64_t n) const {
        check(loc, n);
        return std::span<const T>(data_.data() + (loc - 1), static_cast<std::size_t>(n < 0 ? 0 : n));
    }

private:
    void check([[maybe_unused]] std::int64_t loc, [[maybe_unused]] std::int64_t n) const {
#if defined(VELDRAN_CHECKED)
        if (loc < 1 || (n > 0 && loc - 1 + n > static_cast<std::int64_t>(data_.size())) ||
            (n == 0 && loc - 1 > static_cast<std::int64_t>(data_.size()))) {
            std::fprintf(stderr, "work array %s: segment %lld+%lld outside 1..%zu\n", name_.c_str(),
                         static_cast<long long>(loc), static_cast<long long>(n), data_.size());
            std::abort();
        }
#endif
    }

    std::string name_;
    std::int64_t next_ = 1;
    std::vector<T> data_;
    bool allocated_ = false;
};

}  // namespace vld
