// The volumetric budget table's types, light enough for any package header.
#pragma once

#include <array>

#include "platform/array1.hpp"
#include "platform/fixed_str.hpp"

namespace vld {

inline constexpr int MXBUD = 100;  // budget terms

// BUDVAL[term] = {cumulative in, cumulative out, rate in, rate out}.
using BudgetValues = Array1<std::array<float, 4>, MXBUD>;
using BudgetNames = Array1<FixedStr<16>, MXBUD>;

}  // namespace vld
