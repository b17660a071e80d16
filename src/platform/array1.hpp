// A fixed-size table indexed from 1, as the system's per-layer,
// per-period, per-slot and per-parameter tables are.
#pragma once

#include <array>
#include <cstddef>

#if defined(VELDRAN_CHECKED)
#include <cstdio>
#include <cstdlib>
#endif

namespace vld {

// Wraps a std::array and subtracts 1 from each subscript, so in a table of 3 the valid subscripts
// are 1 to 3. Only operator[] shifts: data()[0] is element 1.
template <class T, std::size_t N>
class Array1 {
public:
    // Value-initializes the elements, so numbers start at zero.
    Array1() : a_{} {}
    explicit Array1(const T& fill) { a_.fill(fill); }

    T& operator[](std::ptrdiff_t i) {
        check(i);
        return a_[static_cast<std::size_t>(i - 1)];
    }
    const T& operator[](std::ptrdiff_t i) const {
        check(i);
        return a_[static_cast<std::size_t>(i - 1)];
    }
    void fill(const T& v) { a_.fill(v); }
    static constexpr std::size_t size() { return N; }
    T* data() { return a_.data(); }
    const T* data() const { return a_.data(); }
    auto begin() { return a_.begin(); }
    auto end() { return a_.end(); }
    auto begin() const { return a_.begin(); }
    auto end() const { return a_.end(); }

private:
    // Empty unless VELDRAN_CHECKED is defined; otherwise the caller must keep i within 1..N. With
    // it, subscript 0 prints a message and aborts.
    void check([[maybe_unused]] std::ptrdiff_t i) const {
#if defined(VELDRAN_CHECKED)
        if (i < 1 || i > static_cast<std::ptrdiff_t>(N)) {
            std::fprintf(stderr, "table index %td outside 1..%zu\n", i, N);
            std::abort();
        }
#endif
    }
    std::array<T, N> a_;
};

}  // namespace vld
