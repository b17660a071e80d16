// Stand-ins for the array printers ULAPRW and ULAPRWC while the library does
// not define them yet. They are weak: the library's own definitions take their
// place as soon as they are linked in. Tests of printed arrays ask
// array_printers_pending() and skip the comparison of the table while these
// stand-ins are in use.
#include <cstdint>
#include <string_view>

#include "platform/units.hpp"

namespace {
bool stand_in_called = false;
}

namespace vtest {
bool array_printers_pending() { return stand_in_called; }
}  // namespace vtest

namespace vld {

__attribute__((weak)) void ULAPRW(Units&, const float*, std::string_view, int, int, int, int, int, int, int) {
    stand_in_called = true;
}
__attribute__((weak)) void ULAPRWC(Units&, const float*, int, int, int, int, int, std::string_view) {
    stand_in_called = true;
}

}  // namespace vld
