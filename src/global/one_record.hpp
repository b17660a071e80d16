// A record source that holds a single line already in memory, for reading
// the fields of a line that was read whole (a word, a control record).
#pragma once

#include <string_view>

#include "platform/format.hpp"

namespace vld {

class OneRecord final : public fmt::RecordSource {
public:
    explicit OneRecord(std::string_view s) : s_(s) {}
    bool next(std::string_view& line) override {
        if (done_) return false;
        done_ = true;
        line = s_;
        return true;
    }

private:
    std::string_view s_;
    bool done_ = false;
};

}  // namespace vld
