#pragma once
// Template bodies of utl6.hpp.
#include <string>

namespace vld {

template <std::size_t L>
void URDCOM(Units& io, int IN, int out_unit, FixedStr<L>& LINE) {
    std::string line;
    URDCOM(io, IN, out_unit, line);
    LINE = line;
}

}  // namespace vld
