#include "platform/units.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

#include "platform/interrupt.hpp"
#include "platform/stop.hpp"

namespace vld {

std::string_view status_word(FileStatus s) {
    switch (s) {
        case FileStatus::Old: return "OLD";
        case FileStatus::New: return "NEW";
        case FileStatus::Replace: return "REPLACE";
        case FileStatus::Unknown: return "UNKNOWN";
        case FileStatus::Scratch: return "SCRATCH";
    }
    return "UNKNOWN";
}
std::string_view form_word(FileForm f) { return f == FileForm::Binary ? "BINARY" : "FORMATTED"; }
std::string_view action_word(FileAction a) {
    switch (a) {
        case FileAction::Read: return "READ";
        case FileAction::Write: return "WRITE";
        case FileAction::ReadWrite: return "READWRITE";
    }
    return "READWRITE";
}

// One connected unit. Reads and writes share one FILE*; the C library needs
// a seek between a read and a following write, which switch_to() does. After
// a rewind, a backspace or a read, the file may hold data beyond the current
// position; the first write then cuts the file there, so a sequential write
// always leaves the last record written as the last record of the file.
// RECORDS counts the records read or written since the file was opened or
// rewound, so that the next record of a formatted file is its line
// RECORDS + 1.
struct Units::Unit {
    int number = 0;
    std::string name;
    FileForm form = FileForm::Formatted;
    FileAction action = FileAction::ReadWrite;
    std::FILE* fp = nullptr;
    bool scratch = false;
    bool watched = false;  // a listing or global file: its last record is kept
    bool failed = false;   // a write failed: the run stops on it, nothing more is reported
    enum class Last { None, Read, Write } last = Last::None;
    bool tail_may_follow = false;  // data may lie beyond the position
    std::string line;              // record buffer for reads
    std::vector<char> buffer;      // stdio buffer
    std::int64_t records = 0;
    std::uint64_t connection = 0;  // the opening of the unit, for its notes
    bool noted = false;            // a value that is not a finite number is noted
    // A binary unit's whole records (Units, "whole records"): the position
    // the next byte written goes to, the records begun and not yet ended,
    // the further records a record announced as its parts, and the ends of
    // whole records that the stream may not yet have handed to the file
    // (with the last end before them).
    std::int64_t position = 0;
    int open_records = 0;
    std::int64_t pending_parts = 0;
    std::deque<std::int64_t> record_ends;
    std::string identity;  // Units::file_identity of the file once open (empty: a scratch file)

    // Returns the position the file was cut at (-1 when it was not).
    long switch_to(Last op) {
        long cut = -1;
        if (last != op && last != Last::None) std::fseek(fp, 0, SEEK_CUR);
        if (op == Last::Write && tail_may_follow) {
            std::fflush(fp);
            const long pos = std::ftell(fp);
            if (pos >= 0 && ::ftruncate(::fileno(fp), pos) == 0) {
                std::fseek(fp, pos, SEEK_SET);
                cut = pos;
            }
            tail_may_follow = false;
        }
        if (op == Last::Read) tail_may_follow = true;
        last = op;
        return cut;
    }
};

namespace {

// The longest record a formatted file may hold. Lines of real input are far
// shorter; a file without line ends (a device such as /dev/zero, a damaged
// or binary file read as text) would otherwise grow one record without
// bound.
constexpr std::size_t MAX_RECORD = std::size_t{8} << 20;

enum class RecordRead { Ok, End, TooLong };

// Reads one record (up to '\n') into line: End at end of file with nothing
// read, TooLong when the record exceeds MAX_RECORD.
//
// The record is taken in pieces of at most one chunk through fgets, which
// moves whole runs of characters out of the stream's buffer. A record may
// hold NUL characters, so the length of a piece is not found from its
// terminating NUL: the chunk is first filled with line ends, and the first
// line end in it after the call is either the record's own (followed by the
// NUL that fgets stores) or the first of the filling, just after that NUL.
RecordRead read_record(std::FILE* fp, std::string& line) {
    // Most records are far shorter than a piece, and each piece is filled
    // before it is read into, so a piece is kept small.
    constexpr std::size_t CHUNK = 256;
    char chunk[CHUNK];
    line.clear();
    bool any = false;
    for (;;) {
        std::memset(chunk, '\n', CHUNK);
        if (std::fgets(chunk, static_cast<int>(CHUNK), fp) == nullptr) break;
        any = true;
        const char* end = static_cast<const char*>(std::memchr(chunk, '\n', CHUNK));
        std::size_t n;
        bool complete;
        if (end == nullptr) {
            n = CHUNK - 1;  // a full chunk without the record's end
            complete = false;
        } else if (end + 1 < chunk + CHUNK && end[1] == '\0') {
            n = static_cast<std::size_t>(end - chunk);  // the record's own line end
            complete = true;
        } else {
            n = static_cast<std::size_t>(end - chunk) - 1;  // the filling after the NUL: end of file
            complete = false;
        }
        // The characters before the piece count toward the limit as they
        // did one by one: a record longer than MAX_RECORD is refused.
        if (line.size() + n > MAX_RECORD) return RecordRead::TooLong;
        line.append(chunk, n);
        if (complete) break;
    }
    if (!any) return RecordRead::End;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return RecordRead::Ok;
}

[[noreturn]] void io_failure(const std::string& what, int unit, const std::string& name);

// Reads one record of a unit (0: the keyboard); false at the end of the
// file. A record beyond MAX_RECORD stops the run naming the unit and file.
bool next_record(std::FILE* fp, std::string& line, int unit, const std::string& name) {
    switch (read_record(fp, line)) {
        case RecordRead::Ok: return true;
        case RecordRead::End: return false;
        case RecordRead::TooLong: break;
    }
    io_failure(
        "A RECORD OF MORE THAN " + std::to_string(MAX_RECORD >> 20) + " MEGABYTES (A FILE WITHOUT LINE ENDS?) WAS READ",
        unit, name);
}

// The records of a unit as a read takes them; records (null for the
// keyboard) counts them.
class StreamSource final : public fmt::RecordSource {
public:
    StreamSource(std::FILE* fp, std::string& buf, int unit, const std::string& name, std::int64_t* records)
        : fp_(fp), buf_(buf), unit_(unit), name_(name), records_(records) {}
    bool next(std::string_view& line) override {
        if (!next_record(fp_, buf_, unit_, name_)) return false;
        if (records_ != nullptr) ++*records_;
        line = buf_;
        return true;
    }

private:
    std::FILE* fp_;
    std::string& buf_;
    int unit_;
    const std::string& name_;
    std::int64_t* records_;
};

[[noreturn]] void io_failure(const std::string& what, int unit, const std::string& name) {
    std::string msg = what + " ON UNIT " + std::to_string(unit);
    if (!name.empty()) msg += " (FILE \"" + name + "\")";
    USTOP(msg);
}

}  // namespace

// The sink of a formatted write: each record goes through put_record.
class Units::RecordWriter final : public fmt::RecordSink {
public:
    RecordWriter(Units& io, Unit* u) : io_(io), u_(u) {}
    void record(std::string_view line) override { io_.put_record(u_, line); }
    void non_finite_value(double value) override { io_.note_non_finite_record(u_, value); }

private:
    Units& io_;
    Unit* u_;
};

namespace {
bool is_terminal(std::FILE* fp) {
    const int fd = ::fileno(fp);
    return fd >= 0 && ::isatty(fd) != 0;
}
}  // namespace

Units::Units() : console_out_(stdout), console_in_(stdin), console_is_terminal_(is_terminal(stdout)) {}

Units::~Units() { close_all(); }

void Units::set_console(std::FILE* out, std::FILE* in) {
    console_out_ = out ? out : stdout;
    console_in_ = in ? in : stdin;
    console_is_terminal_ = is_terminal(console_out_);
    console_line_open_ = false;
}

void Units::pause_for_enter() {
    std::fflush(console_out_);
    if (console_in_ == nullptr || ::isatty(::fileno(console_in_)) == 0) return;
    std::string line;
    (void)read_record(console_in_, line);  // end of input: nothing more to wait for
}

Units::Unit* Units::find(int unit) const {
    if (unit <= 0 || unit >= static_cast<int>(table_.size())) return nullptr;
    return table_[static_cast<std::size_t>(unit)].get();
}

Units::Unit& Units::require(int unit, const char* what) const {
    Unit* u = find(unit);
    if (u == nullptr) io_failure(std::string(what) + " A UNIT THAT IS NOT OPEN", unit, "");
    return *u;
}

// A unit that is read. Reading an input file (a unit opened for reading
// only) is a point where the run may stop on a signal: no output record is
// half written then, and a long read of a large input ends on it.
Units::Unit& Units::require_input(int unit) {
    Unit& u = require(unit, "READ FROM");
    if (const int sig = pending_stop_signal(); sig != 0 && signals_at_reads_ && u.action == FileAction::Read) {
        clear_stop_signal();
        const std::string message =
            interrupted_message(sig, "WHILE READING UNIT " + std::to_string(unit) + " (FILE \"" + u.name + "\")");
        tell_message_files(message);
        USTOP(message);
    }
    return u;
}

// A unit that output may go to: open, and not opened for reading only, so
// that no record is lost without a word.
Units::Unit& Units::require_writable(int unit, bool formatted) const {
    Unit& u = require(unit, "WRITE TO");
    if (u.action == FileAction::Read) io_failure("WRITE TO A FILE OPENED FOR READING ONLY", unit, u.name);
    if (formatted && u.form == FileForm::Binary) io_failure("FORMATTED WRITE TO A BINARY FILE", unit, u.name);
    return u;
}

bool Units::exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

namespace {

// The most symbolic links followed on the way to one file, as the system's
// own path lookup bounds them: a longer chain is a loop.
constexpr int MAX_LINKS = 40;

// The absolute path NAME leads to, taken part by part from the working
// directory: "." is dropped, ".." goes up from what the path has reached,
// and a part that is a symbolic link is replaced by its target (a relative
// target read from the link's own folder), whether the target exists or
// not. After MAX_LINKS links the parts stand as they are.
std::filesystem::path path_through_links(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path start = fs::absolute(name, ec);
    if (ec) start = name;
    const fs::path relative = start.relative_path();
    std::deque<fs::path> parts(relative.begin(), relative.end());
    fs::path reached = start.root_path();
    int links = 0;
    while (!parts.empty()) {
        const fs::path part = parts.front();
        parts.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            reached = reached.parent_path();
            continue;
        }
        const fs::path next = reached / part;
        struct stat st {};
        if (links < MAX_LINKS && ::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            const fs::path target = fs::read_symlink(next, ec);
            if (!ec) {
                ++links;
                if (target.is_absolute()) reached = target.root_path();
                const fs::path rest = target.relative_path();
                parts.insert(parts.begin(), rest.begin(), rest.end());
                continue;
            }
        }
        reached = next;
    }
    return reached;
}

}  // namespace

std::string Units::file_identity(const std::string& path) {
    if (path.empty()) return {};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    return "path " + path_through_links(path).lexically_normal().string();
}

bool Units::read_each_record(const std::string& path, const std::function<void(std::string_view)>& take) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return false;
    // The file is taken in large blocks and cut at its line ends: the
    // records read_record would read, without a call for each.
    std::vector<char> block(std::size_t{1} << 20);
    std::string carried;  // the start of a record that goes on in the next block
    const auto hand = [&](std::string_view record) {
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        take(record);
    };
    bool too_long = false;
    std::size_t n = 0;
    while (!too_long && (n = std::fread(block.data(), 1, block.size(), fp)) > 0) {
        const char* at = block.data();
        const char* const end = at + n;
        while (at < end) {
            const char* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            if (line_end == nullptr) {
                carried.append(at, end);
                too_long = carried.size() > MAX_RECORD;
                break;
            }
            if (carried.empty()) {
                hand(std::string_view(at, static_cast<std::size_t>(line_end - at)));
            } else {
                carried.append(at, line_end);
                if (carried.size() > MAX_RECORD) {
                    too_long = true;
                    break;
                }
                hand(carried);
                carried.clear();
            }
            at = line_end + 1;
        }
    }
    if (!too_long && !carried.empty()) hand(carried);
    std::fclose(fp);
    return true;
}

OpenResult Units::open(int unit, const std::string& name, FileStatus status, FileForm form, FileAction action,
                       std::string_view asked_by) {
    if (unit <= 0 || unit > MAX_UNIT) return {false, "UNIT NUMBER MUST BE FROM 1 TO " + std::to_string(MAX_UNIT)};
    const bool may_write = status != FileStatus::Scratch &&
                           (action != FileAction::Read || status == FileStatus::Replace || status == FileStatus::New);
    if (may_write) {
        std::string refusal = refusal_to_write(unit, name, asked_by);
        if (!refusal.empty()) return {false, std::move(refusal), true};
    }
    close(unit);
    const bool present = exists(name);
    const char* mode = nullptr;
    switch (status) {
        case FileStatus::Old:
            if (!present) return {false, "FILE DOES NOT EXIST"};
            mode = action == FileAction::Read ? "rb" : "r+b";
            break;
        case FileStatus::New:
            if (present) return {false, "FILE ALREADY EXISTS"};
            mode = "w+b";
            break;
        case FileStatus::Replace: mode = "w+b"; break;
        case FileStatus::Unknown: mode = present ? (action == FileAction::Read ? "rb" : "r+b") : "w+b"; break;
        case FileStatus::Scratch: mode = "w+b"; break;
    }
    std::FILE* fp = nullptr;
    if (status == FileStatus::Scratch) {
        fp = std::tmpfile();
    } else {
        if (present) {
            struct stat st {};
            if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {false, "FILE IS A DIRECTORY"};
        }
        fp = std::fopen(name.c_str(), mode);
        // A file that can be read but not written may still be opened for
        // reading when the caller only reads it.
        if (fp == nullptr && present && action != FileAction::Write && status != FileStatus::Replace) {
            fp = std::fopen(name.c_str(), "rb");
            if (fp != nullptr) action = FileAction::Read;
        }
    }
    if (fp == nullptr) return {false, std::strerror(errno)};
    auto u = std::make_unique<Unit>();
    u->number = unit;
    u->name = name;
    u->form = form;
    u->action = action;
    u->fp = fp;
    u->scratch = status == FileStatus::Scratch;
    u->connection = ++connections_;
    u->tail_may_follow = present && (status == FileStatus::Old || status == FileStatus::Unknown);
    u->buffer.resize(1 << 16);
    std::setvbuf(fp, u->buffer.data(), _IOFBF, u->buffer.size());
    if (!u->scratch) u->identity = file_identity(name);
    if (unit >= static_cast<int>(table_.size())) table_.resize(static_cast<std::size_t>(unit) + 1);
    table_[static_cast<std::size_t>(unit)] = std::move(u);
    if (may_write) {
        take_kept_identity_again(name);
        if (!asked_by.empty()) keep_output_file(name, 0, std::string(asked_by));
    }
    return {};
}

const std::string& Units::identity_of_unit(int unit) const {
    static const std::string none;
    const Unit* u = find(unit);
    return u != nullptr ? u->identity : none;
}

bool Units::is_open(int unit) const { return find(unit) != nullptr; }

std::string Units::name_of(int unit) const {
    const Unit* u = find(unit);
    return u ? u->name : std::string();
}
FileForm Units::form_of(int unit) const {
    const Unit* u = find(unit);
    return u ? u->form : FileForm::Formatted;
}
FileAction Units::action_of(int unit) const {
    const Unit* u = find(unit);
    return u ? u->action : FileAction::ReadWrite;
}

void Units::close(int unit, bool remove) {
    Unit* u = find(unit);
    if (u == nullptr) return;
    // The last buffered records reach the file here: a failure is a lost
    // write like any other, and the file keeps its whole records only.
    const int kept = keep_for_cutting(*u, remove);
    const bool written = std::fclose(u->fp) == 0;
    const int err = errno;
    u->fp = nullptr;
    cut_to_whole_records(*u, kept, written);
    if (remove && !u->scratch && !u->name.empty()) {
        std::remove(u->name.c_str());
        if (u->noted) drop_non_finite_note(*u, 0);
        take_kept_identity_again(u->name);
    }
    const bool report = !written && !u->failed && u->action != FileAction::Read;
    const std::string name = u->name;
    table_[static_cast<std::size_t>(unit)].reset();
    if (report) write_failed(unit, name, err);
}

void Units::close_range(int first, int last) {
    if (first < 1) first = 1;
    const int top = std::min(last, static_cast<int>(table_.size()) - 1);
    for (int i = first; i <= top; ++i) close(i);
}

void Units::close_all() noexcept {
    for (auto& u : table_) {
        if (!u) continue;
        const int kept = keep_for_cutting(*u, false);
        const bool written = std::fclose(u->fp) == 0;
        u->fp = nullptr;
        cut_to_whole_records(*u, kept, written);
        u.reset();
    }
    if (console_line_open_) std::fputc('\n', console_out_);  // the shell's prompt starts on a line of its own
    console_line_open_ = false;
    std::fflush(console_out_);
}

void Units::flush_all() {
    for (auto& u : table_)
        if (u && !u->failed && std::fflush(u->fp) != 0) {
            u->failed = true;
            write_failed(u->number, u->name, errno);
        }
    std::fflush(console_out_);
}

int Units::highest_open() const {
    for (std::size_t i = table_.size(); i-- > 1;)
        if (table_[i]) return static_cast<int>(i);
    return 0;
}

std::vector<int> Units::open_units() const {
    std::vector<int> r;
    for (std::size_t i = 1; i < table_.size(); ++i)
        if (table_[i]) r.push_back(static_cast<int>(i));
    return r;
}

void Units::rewind(int unit) {
    Unit* u = find(unit);
    if (u == nullptr) return;
    std::fflush(u->fp);
    std::fseek(u->fp, 0, SEEK_SET);
    u->last = Unit::Last::None;
    u->tail_may_follow = true;
    u->records = 0;
    u->open_records = 0;
    u->pending_parts = 0;
}

void Units::backspace(int unit) {
    Unit* u = find(unit);
    if (u == nullptr || u->form == FileForm::Binary) return;
    std::fflush(u->fp);
    long pos = std::ftell(u->fp);
    if (pos <= 0) return;
    // Step back over the line end of the previous record, then to the start
    // of that record.
    long p = pos - 1;
    char c = 0;
    while (p > 0) {
        std::fseek(u->fp, p - 1, SEEK_SET);
        if (std::fread(&c, 1, 1, u->fp) != 1) break;
        if (c == '\n') break;
        --p;
    }
    std::fseek(u->fp, p, SEEK_SET);
    u->last = Unit::Last::None;
    u->tail_may_follow = true;
    if (u->records > 0) --u->records;
}

bool Units::at_end(int unit) {
    Unit* u = find(unit);
    if (u == nullptr) return true;
    u->switch_to(Unit::Last::Read);
    const int c = std::fgetc(u->fp);
    if (c == EOF) return true;
    std::ungetc(c, u->fp);
    return false;
}

void Units::emit(Unit* u, std::string_view line) { put_record(u, line); }

namespace {
constexpr std::size_t SCREEN_TAIL_LINES = 40;
bool is_blank_record(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }
}  // namespace

void Units::put_record(Unit* u, std::string_view line) {
    std::FILE* fp = u ? u->fp : console_out_;
    bool end_line = true;
    if (u == nullptr) {
        if (!line.empty() && line[0] == '+') {
            line.remove_prefix(1);
            if (console_is_terminal_) {
                std::fputc('\r', fp);
                end_line = false;
            } else if (is_blank_record(line)) {
                return;  // nothing to blank out on a screen that scrolls
            }
        } else if (console_line_open_) {
            std::fputc('\n', fp);
        }
        console_line_open_ = !end_line;
    }
    const bool written = (line.empty() || std::fwrite(line.data(), 1, line.size(), fp) == line.size()) &&
                         (!end_line || std::fputc('\n', fp) != EOF);
    if (u == nullptr) {
        std::fflush(fp);  // the screen: there is nowhere else to tell of a failure
    } else {
        ++u->records;
    }
    if (u != nullptr && !written && !u->failed) {
        u->failed = true;
        write_failed(u->number, u->name, errno);
    }
    if (is_blank_record(line)) return;
    if (u == nullptr) {
        last_screen_record_ = ++records_;
        if (screen_tail_.size() < SCREEN_TAIL_LINES) {
            screen_tail_.emplace_back(line);
        } else {
            screen_tail_[screen_next_].assign(line);
        }
        screen_next_ = (screen_next_ + 1) % SCREEN_TAIL_LINES;
    } else if (u->watched) {
        last_watched_record_ = ++records_;
        watched_text_.assign(line);
        watched_file_ = u->name;
    }
}

void Units::write_failed(int unit, const std::string& name, int err) {
    std::string msg = "ERROR WRITING ON UNIT " + std::to_string(unit);
    if (!name.empty()) msg += " (FILE \"" + name + "\")";
    msg += ": ";
    msg += std::strerror(err);
    msg += " -- STOP EXECUTION";
    // While the message itself is written, a second failure only marks its
    // unit: the first one is what the run stops on.
    if (reporting_write_failure_) return;
    reporting_write_failure_ = true;
    tell_message_files(msg);
    reporting_write_failure_ = false;
    USTOP(msg);
}

void Units::tell_message_files(std::string_view message) {
    for (auto& w : table_) {
        if (!w || !w->watched || w->failed || w->action == FileAction::Read) continue;
        begin_write(*w);
        put_record(w.get(), "");
        std::string line(1, ' ');
        line.append(message);
        put_record(w.get(), line);
        if (!w->failed && std::fflush(w->fp) != 0) w->failed = true;
    }
}

void Units::watch_messages(int unit) {
    if (Unit* u = find(unit)) u->watched = true;
}

void Units::reset_message_trail() {
    last_watched_record_ = 0;
    watched_text_.clear();
    watched_file_.clear();
}

std::string Units::unseen_message_file() const {
    if (last_watched_record_ == 0 || last_watched_record_ < last_screen_record_) return {};
    for (const std::string& shown : screen_tail_)
        if (shown == watched_text_) return {};
    return watched_file_;
}

void Units::write(int unit, const fmt::CompiledFormat& f, std::span<const fmt::OutItem> items) {
    Unit* u = nullptr;
    if (unit != CONSOLE) {
        u = &require_writable(unit, true);
        begin_write(*u);
    }
    RecordWriter sink(*this, u);
    fmt::write_formatted(f, items, sink);
}

void Units::print_items(int unit, std::span<const fmt::OutItem> items) {
    Unit* u = nullptr;
    if (unit != CONSOLE) {
        u = &require_writable(unit, true);
        begin_write(*u);
    }
    RecordWriter sink(*this, u);
    fmt::write_list(items, sink);
}

void Units::write_line(int unit, std::string_view line) {
    Unit* u = nullptr;
    if (unit != CONSOLE) {
        u = &require_writable(unit, true);
        begin_write(*u);
    }
    emit(u, line);
}

template <class Read>
fmt::ReadResult Units::read_records(int unit, Read read) {
    if (unit == CONSOLE) {
        std::string buf;
        static const std::string keyboard;
        StreamSource src(console_in_, buf, CONSOLE, keyboard, nullptr);
        return read(src);
    }
    Unit& u = require_input(unit);
    u.switch_to(Unit::Last::Read);
    StreamSource src(u.fp, u.line, unit, u.name, &u.records);
    return read(src);
}

fmt::ReadResult Units::read(int unit, const fmt::CompiledFormat& f, std::span<const fmt::InItem> items) {
    return read_records(unit, [&](fmt::RecordSource& src) { return fmt::read_formatted(f, items, src); });
}

fmt::ReadResult Units::read_list_items(int unit, std::span<const fmt::InItem> items) {
    return read_records(unit, [&](fmt::RecordSource& src) { return fmt::read_list(items, src); });
}

fmt::ReadResult Units::read_line(int unit, std::string& line) {
    std::FILE* fp = console_in_;
    static const std::string keyboard;
    const std::string* name = &keyboard;
    std::int64_t* records = nullptr;
    if (unit != CONSOLE) {
        Unit& u = require_input(unit);
        u.switch_to(Unit::Last::Read);
        fp = u.fp;
        name = &u.name;
        records = &u.records;
    }
    if (!next_record(fp, line, unit, *name)) return {fmt::ReadStatus::End, "END OF FILE"};
    if (records != nullptr) ++*records;
    return {};
}

void Units::write_bytes(int unit, const void* data, std::size_t n) {
    Unit& u = require_writable(unit, false);
    begin_write(u);
    if (n > 0 && std::fwrite(data, 1, n, u.fp) != n && !u.failed) {
        u.failed = true;
        write_failed(unit, u.name, errno);
    }
    u.position += static_cast<std::int64_t>(n);
    if (u.open_records == 0 && u.pending_parts == 0) whole_record_ends(u);
}

void Units::write_f32(int unit, float v) {
    if (!std::isfinite(v)) note_non_finite_bytes(unit, v, 0, 4);
    write_bytes(unit, &v, 4);
}

void Units::write_f64(int unit, double v) {
    if (!std::isfinite(v)) note_non_finite_bytes(unit, v, 0, 8);
    write_bytes(unit, &v, 8);
}

void Units::write_f32_array(int unit, const float* values, std::size_t n) {
    if (looks_for_non_finite(unit))
        for (std::size_t i = 0; i < n; ++i)
            if (!std::isfinite(values[i])) {
                note_non_finite_bytes(unit, values[i], 4 * i, 4);
                break;
            }
    if constexpr (std::endian::native == std::endian::little) {
        write_bytes(unit, values, 4 * n);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t w = std::bit_cast<std::uint32_t>(values[i]);
            const unsigned char b[4] = {static_cast<unsigned char>(w & 0xFFu), static_cast<unsigned char>(w >> 8),
                                        static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
            write_bytes(unit, b, 4);
        }
    }
}

void Units::write_text(int unit, std::string_view s, std::size_t len) {
    char buf[256];
    std::string big;
    char* p = buf;
    if (len > sizeof buf) {
        big.assign(len, ' ');
        p = big.data();
    }
    const std::size_t n = std::min(len, s.size());
    std::memcpy(p, s.data(), n);
    std::memset(p + n, ' ', len - n);
    write_bytes(unit, p, len);
}

fmt::ReadResult Units::read_bytes(int unit, void* data, std::size_t n) {
    Unit& u = require_input(unit);
    u.switch_to(Unit::Last::Read);
    if (n == 0) return {};
    const std::size_t got = std::fread(data, 1, n, u.fp);
    if (got != n) return {fmt::ReadStatus::End, "END OF FILE"};
    return {};
}

// --- whole records -----------------------------------------------------------

namespace {

// The end of the last line (the position after its line end) among the
// first SIZE bytes of the file open on fd, 0 when they hold no line end.
std::int64_t last_line_end(int fd, std::int64_t size) {
    char block[4096];
    std::int64_t end = size;
    while (end > 0) {
        const std::int64_t start = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(sizeof block));
        const auto n = static_cast<std::size_t>(end - start);
        if (::pread(fd, block, n, static_cast<off_t>(start)) != static_cast<ssize_t>(n)) return 0;
        for (std::size_t i = n; i-- > 0;)
            if (block[i] == '\n') return start + static_cast<std::int64_t>(i) + 1;
        end = start;
    }
    return 0;
}

}  // namespace

void Units::whole_record_ends(Unit& u) {
    // The stream holds back at most its buffer's worth of bytes, and a
    // failure to hand bytes to the file stops the run at the write that meets
    // it: when a write fails, the file holds everything up to a buffer's
    // length before the write began. The ends twice that far back are kept,
    // with the last end before them.
    const auto unwritten_at_most = static_cast<std::int64_t>(u.buffer.size());
    std::deque<std::int64_t>& ends = u.record_ends;
    ends.push_back(u.position);
    while (ends.size() > 2 && ends[1] <= u.position - 2 * unwritten_at_most) ends.pop_front();
}

void Units::begin_binary_record(int unit) {
    if (Unit* u = find(unit); u != nullptr && u->form == FileForm::Binary) ++u->open_records;
}

void Units::binary_record_continues(int unit, std::int64_t parts) {
    Unit* u = find(unit);
    if (u == nullptr || u->form != FileForm::Binary || parts <= 0) return;
    // The end of the record open now is one more end before the record is whole.
    u->pending_parts = parts + (u->open_records > 0 ? 1 : 0);
}

void Units::end_binary_record(int unit) {
    Unit* u = find(unit);
    if (u == nullptr || u->form != FileForm::Binary || u->open_records == 0) return;
    if (--u->open_records > 0) return;
    if (u->pending_parts > 0 && --u->pending_parts > 0) return;
    if (u->last == Unit::Last::Write) whole_record_ends(*u);
}

int Units::keep_for_cutting(const Unit& u, bool remove) {
    if (remove || u.scratch || u.action == FileAction::Read || u.last != Unit::Last::Write) return -1;
    return ::dup(::fileno(u.fp));
}

void Units::cut_to_whole_records(Unit& u, int kept, bool written) noexcept {
    if (kept < 0) return;
    const bool open_record = u.form == FileForm::Binary && (u.open_records > 0 || u.pending_parts > 0);
    struct stat st {};
    if ((!written || u.failed || open_record) && ::fstat(kept, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::int64_t size = st.st_size;
        std::int64_t whole = size;
        if (u.form == FileForm::Formatted) {
            whole = last_line_end(kept, size);
        } else {
            // The last end of a whole record that reached the file.
            for (auto it = u.record_ends.rbegin(); it != u.record_ends.rend(); ++it)
                if (*it <= size) {
                    whole = *it;
                    break;
                }
        }
        if (whole < size && ::ftruncate(kept, static_cast<off_t>(whole)) == 0 && u.noted)
            drop_non_finite_note(u, whole);
    }
    ::close(kept);
}

// --- values that are not finite numbers -----------------------------------

void Units::begin_write(Unit& u) {
    const bool starting = u.last != Unit::Last::Write;
    const long cut = u.switch_to(Unit::Last::Write);
    if (cut >= 0 && u.noted) drop_non_finite_note(u, cut);
    if (starting && u.form == FileForm::Binary) {
        // What lies before the position is whole records: the writes start
        // at one.
        const long pos = std::ftell(u.fp);
        u.position = pos >= 0 ? pos : 0;
        u.record_ends.assign(1, u.position);
    }
}

void Units::note_non_finite(Unit* u, NonFiniteNote note) {
    if (u != nullptr) {
        if (u->scratch || u->noted) return;
        u->noted = true;
        note.unit = u->number;
        note.file = u->name;
        note.connection = u->connection;
    } else {
        for (const NonFiniteNote& n : non_finite_notes_)
            if (n.connection == 0) return;
    }
    non_finite_notes_.push_back(std::move(note));
}

void Units::note_non_finite_record(Unit* u, double value) {
    if (u != nullptr && (u->scratch || u->noted)) return;
    NonFiniteNote note;
    note.value = value;
    if (u != nullptr) {
        note.line = u->records + 1;
        const long pos = std::ftell(u->fp);
        note.byte = pos >= 0 ? pos + 1 : 0;
    }
    note_non_finite(u, std::move(note));
}

void Units::note_non_finite_text(int unit, double value) {
    if (unit == CONSOLE) {
        note_non_finite_record(nullptr, value);
    } else if (Unit* u = find(unit)) {
        note_non_finite_record(u, value);
    }
}

void Units::note_non_finite_bytes(int unit, double value, std::size_t pending, int width) {
    Unit* u = find(unit);
    if (u == nullptr || u->scratch || u->noted) return;
    NonFiniteNote note;
    note.binary = true;
    note.value = value;
    note.width = width;
    const long pos = std::ftell(u->fp);
    note.byte = pos >= 0 ? pos + static_cast<std::int64_t>(pending) + 1 : 0;
    note_non_finite(u, std::move(note));
}

bool Units::looks_for_non_finite(int unit) const {
    const Unit* u = find(unit);
    return u != nullptr && !u->scratch && !u->noted;
}

void Units::drop_non_finite_note(Unit& u, std::int64_t from_byte) {
    for (auto it = non_finite_notes_.begin(); it != non_finite_notes_.end(); ++it) {
        if (it->connection != u.connection) continue;
        // A note whose place is unknown stays: it cannot be shown to be cut away.
        if (it->byte == 0 || it->byte - 1 < from_byte) return;
        non_finite_notes_.erase(it);
        u.noted = false;
        return;
    }
}

const NonFiniteNote* Units::first_non_finite() const {
    return non_finite_notes_.empty() ? nullptr : &non_finite_notes_.front();
}

void Units::forget_non_finite() {
    non_finite_notes_.clear();
    for (auto& u : table_)
        if (u) u->noted = false;
}

std::string non_finite_message(const NonFiniteNote& note) {
    const char* value = std::isnan(note.value) ? "NaN" : note.value > 0.0 ? "Infinity" : "-Infinity";
    std::string where;
    if (note.connection == 0) {
        where = "ON THE SCREEN";
    } else {
        where = "TO FILE \"" + note.file + "\" (UNIT " + std::to_string(note.unit) + ")";
        if (note.binary && note.byte > 0)
            where += " AT BYTES " + std::to_string(note.byte) + " TO " + std::to_string(note.byte + note.width - 1);
        else if (!note.binary && note.line > 0)
            where += " AT LINE " + std::to_string(note.line);
    }
    return std::string("A VALUE THAT IS NOT A FINITE NUMBER (") + value + ") WAS WRITTEN " + where +
           ", THE FIRST OF THE SIMULATION: ITS RESULTS ARE NOT ALL NUMBERS -- THE RUN ENDS WITH EXIT STATUS 1";
}

}  // namespace vld
