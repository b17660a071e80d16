// A formatted output unit on a file in a scratch directory, for tests that
// check what a routine prints.
#pragma once

#include <string>
#include <vector>

#include "platform/units.hpp"
#include "support/sandbox.hpp"

namespace vtest {

struct TextUnit {
    Sandbox box;
    vld::Units io;
    int unit;
    explicit TextUnit(int u) : unit(u) {
        io.open(unit, box.path("out.txt"), vld::FileStatus::Replace, vld::FileForm::Formatted);
    }
    // Closes the unit and returns its lines.
    std::vector<std::string> lines() {
        io.close(unit);
        return box.lines("out.txt");
    }
};

}  // namespace vtest
