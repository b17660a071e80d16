// The check of a cell-by-cell budget unit, for the tests of the stress
// packages while the library does not hold it: a weak definition, which the
// library's own definition replaces wherever both are linked.
#include <string>

#include "boundaries/list_engine.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

__attribute__((weak)) void check_cbc_unit(Units& io, int IUCB, int IN, int IULIST, std::string_view routine) {
    if (IUCB <= 0) return;
    if (io.is_open(IUCB) && io.form_of(IUCB) == FileForm::Binary && io.action_of(IUCB) != FileAction::Read) return;
    const std::string name = io.name_of(IN);
    io.write(IULIST > 0 && io.is_open(IULIST) ? IULIST : CONSOLE,
             "(1X,/,1X,'CELL-BY-CELL BUDGET UNIT',I5,' GIVEN IN THE FILE ON UNIT',I5,' (',A,')',/,1X,"
             "'IS NOT A FILE THAT THE NAME FILE OPENED AS DATA(BINARY) -- STOP EXECUTION (',A,')')",
             IUCB, IN, name.empty() ? std::string("(NOT OPEN)") : name, routine);
    USTOP(" ");
}

}  // namespace vld
