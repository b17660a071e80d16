// A small deterministic generator for the heterogeneous fields of tests.
#pragma once

#include <cstdint>

namespace vtest {

class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : s_(seed) {}
    // Uniform on [0, 1).
    double uniform() {
        s_ = s_ * 1664525u + 1013904223u;
        return (s_ >> 8) / 16777216.0;
    }

private:
    std::uint32_t s_;
};

}  // namespace vtest
