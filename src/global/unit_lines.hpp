// The lines of a file unit as the records of one list-directed read, keeping
// the last line read so that a reader's message can show it.
#pragma once

#include <string>
#include <string_view>

#include "platform/format.hpp"
#include "platform/units.hpp"

namespace vld {

class UnitLines final : public fmt::RecordSource {
public:
    UnitLines(Units& io, int unit, std::string& last) : io_(io), unit_(unit), last_(last) {}
    bool next(std::string_view& line) override {
        if (!io_.read_line(unit_, last_).ok()) return false;
        line = last_;
        return true;
    }

private:
    Units& io_;
    int unit_;
    std::string& last_;
};

}  // namespace vld
