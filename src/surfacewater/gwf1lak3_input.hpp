// Reading the records of the lake file: fixed fields through the record's
// layout, or free-format values over as many lines as they need. Used by
// the lake package's files only.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "context/simulation.hpp"
#include "platform/format.hpp"

namespace vld::lake {

// The lines of one record, read from the lake file's unit as the reader
// asks for them; the first line may be one already read (a replay). Keeps
// the last line it gave for the messages.
class RecordLines final : public fmt::RecordSource {
public:
    RecordLines(Units& io, int unit) : io_(io), unit_(unit) {}
    void replay(std::string line) {
        replay_ = std::move(line);
        has_replay_ = true;
    }
    bool next(std::string_view& out) override;
    // The last line given ("" when none), and whether the file ended.
    const std::string& last() const { return last_; }
    bool ended() const { return ended_; }
    int lines() const { return lines_; }

private:
    Units& io_;
    int unit_;
    std::string replay_, line_, last_;
    bool has_replay_ = false, ended_ = false;
    int lines_ = 0;
};

// Where in the lake file a record is read: the record's number ("1" ...
// "9a") and, for the records of one lake or system, which ("LAKE 3").
struct RecordPlace {
    std::string_view record;
    std::string which;
};

// Reads the items of one record: with FREEFLG 0 through LAYOUT, else as
// free-format values. A record that cannot be read (or the end of the file)
// stops the run with a message naming the lake file, the record, the lake or
// system and the line. With END_ALLOWED the end of the file before the
// record's first line is no error and the result is false.
bool read_record(Simulation& sim, const RecordPlace& where, std::string_view layout, std::span<const fmt::InItem> items,
                 bool end_allowed = false);

// The message of read_record for an unreadable record and the stop.
[[noreturn]] void unreadable(Simulation& sim, const RecordPlace& where, std::string_view problem,
                             std::string_view line);

// Runs READ, which reads an array of the lake file through its control
// record and may stop the run with the array reader's message; a stop then
// gets one more line naming the record and the layer in the lake file.
template <class F>
void naming_the_record(Simulation& sim, const RecordPlace& where, F&& read);
void name_the_record(Simulation& sim, const RecordPlace& where);

template <class F>
void naming_the_record(Simulation& sim, const RecordPlace& where, F&& read) {
    try {
        read();
    } catch (const StopRun&) {
        name_the_record(sim, where);
        throw;
    }
}

}  // namespace vld::lake
