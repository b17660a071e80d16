// Numbered file units.
//
// Every file the system reads or writes is reached through a unit number, as
// the name file assigns them. A unit is either formatted (a text file of line
// records) or binary (a plain byte stream without record markers). Unit
// CONSOLE is the screen for output and the keyboard for input; it is never a
// file. A sequential write on a file truncates whatever followed the position
// it was written at, so a file that is rewound and written anew ends where
// the new records end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format.hpp"

namespace vld {

inline constexpr int CONSOLE = 0;
// The highest unit number a file can be opened on.
inline constexpr int MAX_UNIT = 99999;

enum class FileStatus { Old, New, Replace, Unknown, Scratch };
enum class FileForm { Formatted, Binary };
enum class FileAction { Read, Write, ReadWrite };

std::string_view status_word(FileStatus s);  // "OLD", "NEW", "REPLACE", "UNKNOWN", "SCRATCH"
std::string_view form_word(FileForm f);      // "FORMATTED", "BINARY"
std::string_view action_word(FileAction a);  // "READ", "WRITE", "READWRITE"

struct OpenResult {
    bool ok = true;
    std::string message;  // the system error when the open failed, or why it was refused
    bool shared = false;  // refused: the file is one that an input reads or another output writes
};

// Where a real that is not a finite number was written.
struct NonFiniteNote {
    int unit = CONSOLE;            // CONSOLE: the screen
    std::string file;              // the name of the unit's file (empty for the screen)
    bool binary = false;           // a binary unit: the value lies at bytes byte .. byte + width - 1
    std::int64_t line = 0;         // a formatted unit: the line (from 1) of the record holding the value; 0 unknown
    std::int64_t byte = 0;         // the first byte (from 1) of the value, or of the record holding it; 0 unknown
    int width = 0;                 // the bytes of a binary value: 4 or 8
    double value = 0.0;            // the value (NaN or an infinity)
    std::uint64_t connection = 0;  // which opening of the unit wrote it (0: the screen)
};

// The message of a simulation that wrote a value that is not a finite number,
// naming its file and line (formatted) or bytes (binary), or the screen.
std::string non_finite_message(const NonFiniteNote& note);

class Units {
public:
    Units();
    ~Units();  // closes every unit, quietly
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;

    // --- connection ---------------------------------------------------------
    // Opens a file on a unit (1 to MAX_UNIT); a unit that is already
    // connected is closed first. SCRATCH files have no name and vanish when
    // closed. An open that may write the file is refused, the unit left as it
    // was, when the file is one the run keeps for another reader or writer
    // (see "files kept from being written over" below). ASKED_BY names the
    // output when a package opens it by a name of its own (from its input,
    // or made from another file's name), as the refusal of a later open
    // over it names it: the same words, on any unit, ask for the same
    // output again (a file each pass writes anew).
    OpenResult open(int unit, const std::string& name, FileStatus status, FileForm form,
                    FileAction action = FileAction::ReadWrite, std::string_view asked_by = {});
    bool is_open(int unit) const;
    static bool exists(const std::string& path);
    // A key that two names of one file share: the device and inode of an
    // existing file, else the absolute path the name leads to, with "." and
    // ".." resolved and every symbolic link along it followed, also a link
    // whose target does not exist yet (a name that creating the file would
    // reach). Empty for an empty name.
    static std::string file_identity(const std::string& path);
    // Hands each record of the regular file PATH to TAKE, as read_line reads
    // one (up to its line end, a trailing carriage return dropped), without
    // connecting a unit. False, with nothing handed, when PATH is no regular
    // file that opens for reading. A record longer than a unit reads ends the
    // records handed; the unit that reads the file reports it.
    static bool read_each_record(const std::string& path, const std::function<void(std::string_view)>& take);
    // Name and form of an open unit (empty name / Formatted when not open).
    std::string name_of(int unit) const;
    FileForm form_of(int unit) const;
    FileAction action_of(int unit) const;
    // Closes a unit (nothing when not open); remove deletes the file. A
    // write that fails (a full disk, a file-size limit, a device error), also
    // the last buffered one that closing or flushing hands to the file,
    // stops the run: the message goes to the screen and to the listing and
    // global files when they are not the failing unit.
    void close(int unit, bool remove = false);
    // Closes every open unit from first to last.
    void close_range(int first, int last);
    // Closes every unit without reporting anything: the last step of a run,
    // after its output was flushed or its stop reported.
    void close_all() noexcept;
    // Hands every buffered record to its file, checked.
    void flush_all();
    // Highest unit number that is open now (0 when none).
    int highest_open() const;
    // Units open now, ascending.
    std::vector<int> open_units() const;

    // --- files kept from being written over ------------------------------------
    // The files that the inputs of a simulation read and that its outputs
    // write are kept. An open that may write a file (an action other than
    // READ, or the status REPLACE or NEW; a scratch file has no name) is
    // refused with a message naming the file and what holds it when the file
    // is a kept input, a kept output of another writer, or open on another
    // unit. The writer of a kept output is its unit when it was kept with
    // one (a name-file entry: opened again on that unit only), else the
    // words that asked for it. Files are compared by Units::file_identity:
    // a kept output's is taken again when a file of its name is opened for
    // writing or deleted, and one of a file that did not exist then at each
    // open.
    //
    // For the simulation (forgotten at the start of the next one) or for
    // the whole run (its error file and batch files). WHAT names the file
    // as the refusal shows it ("THE INPUT FILE OF THE NAME-FILE ENTRY
    // ..."); a file kept twice by the same words is kept once.
    enum class KeptFor { Simulation, Run };
    void keep_input_file(const std::string& name, std::string what, KeptFor kept_for = KeptFor::Simulation);
    void keep_output_file(const std::string& name, int unit, std::string what, KeptFor kept_for = KeptFor::Simulation);
    // Forgets the files kept for the simulation (the start of a simulation).
    void forget_simulation_files();

    // --- positioning --------------------------------------------------------
    void rewind(int unit);
    // Moves back one record (formatted) ; a binary unit is not moved.
    void backspace(int unit);
    // True when a formatted or binary unit has nothing more to read.
    bool at_end(int unit);

    // --- formatted output ---------------------------------------------------
    void write(int unit, const fmt::CompiledFormat& f, std::span<const fmt::OutItem> items);
    template <class... A>
    void write(int unit, std::string_view format_text, const A&... args) {
        const fmt::OutItem items[] = {fmt::OutItem(args)..., fmt::OutItem()};
        write(unit, fmt::compile(format_text), std::span<const fmt::OutItem>(items, sizeof...(A)));
    }
    template <class... A>
    void write(int unit, const fmt::CompiledFormat& f, const A&... args) {
        const fmt::OutItem items[] = {fmt::OutItem(args)..., fmt::OutItem()};
        write(unit, f, std::span<const fmt::OutItem>(items, sizeof...(A)));
    }
    // A free-form (list-directed) record.
    void print_items(int unit, std::span<const fmt::OutItem> items);
    template <class... A>
    void print(int unit, const A&... args) {
        const fmt::OutItem items[] = {fmt::OutItem(args)..., fmt::OutItem()};
        print_items(unit, std::span<const fmt::OutItem>(items, sizeof...(A)));
    }
    // One record as it stands.
    void write_line(int unit, std::string_view line);

    // --- formatted input ----------------------------------------------------
    fmt::ReadResult read(int unit, const fmt::CompiledFormat& f, std::span<const fmt::InItem> items);
    template <class... A>
    fmt::ReadResult read(int unit, std::string_view format_text, A&... refs) {
        const fmt::InItem items[] = {fmt::InItem(refs)...};
        return read(unit, fmt::compile(format_text), std::span<const fmt::InItem>(items, sizeof...(A)));
    }
    fmt::ReadResult read_list_items(int unit, std::span<const fmt::InItem> items);
    template <class... A>
    fmt::ReadResult read_list(int unit, A&... refs) {
        const fmt::InItem items[] = {fmt::InItem(refs)...};
        return read_list_items(unit, std::span<const fmt::InItem>(items, sizeof...(A)));
    }
    // The next record whole, without its line end (a trailing carriage
    // return is dropped).
    fmt::ReadResult read_line(int unit, std::string& line);
    // The next record into a blank-padded field of n characters (longer
    // records are cut), as "(A)" reads a character variable.
    template <std::size_t N>
    fmt::ReadResult read_line(int unit, FixedStr<N>& field) {
        std::string line;
        fmt::ReadResult r = read_line(unit, line);
        if (r.ok()) field = line;
        return r;
    }

    // --- binary (byte stream) -----------------------------------------------
    // Raw bytes: for texts and integers. Reals go through write_f32,
    // write_f64, write_f32_array or a BinaryRecordWriter, which look at them.
    void write_bytes(int unit, const void* data, std::size_t n);
    void write_i32(int unit, std::int32_t v) { write_bytes(unit, &v, 4); }
    void write_f32(int unit, float v);
    void write_f64(int unit, double v);
    void write_f32_array(int unit, const float* values, std::size_t n);
    void write_text(int unit, std::string_view s, std::size_t len);  // blank-padded / cut to len
    fmt::ReadResult read_bytes(int unit, void* data, std::size_t n);

    // --- console ------------------------------------------------------------
    // A screen record whose first character is "+" (the overprint control)
    // replaces the line the screen shows last. On a terminal it is written
    // after a carriage return and without a line feed, so that the next such
    // record overwrites it; the next ordinary record first ends that line.
    // When the screen is not a terminal (a file or a pipe), the record is
    // written as a line of its own without the "+", and a record that would
    // only blank the line out writes nothing.
    //
    // Redirects the screen and keyboard (tests); nullptr restores stdout/stdin.
    void set_console(std::FILE* out, std::FILE* in);
    std::FILE* console_out() const { return console_out_; }
    // Waits for the user to press Enter: reads one line of keyboard input
    // when the keyboard is a terminal. Without one (a batch run, input from
    // a file or a pipe) it returns at once, and the end of input counts as
    // Enter, so a pause never holds up a run that nobody watches.
    void pause_for_enter();

    // --- stop signals -------------------------------------------------------
    // Reading an input file (a unit opened for reading only) is a point
    // where a noted stop signal ends the run, unless the caller looks at the
    // signals itself at points of its own (the driver's time steps, whose
    // message names the step): then it turns this off for that stretch.
    void honour_signals_at_reads(bool on) { signals_at_reads_ = on; }
    bool honours_signals_at_reads() const { return signals_at_reads_; }

    // --- whole records ------------------------------------------------------
    // Every file ends on whole records. A write that fails (a full disk, a
    // file-size limit) stops the run; when the stop closes the file, or a
    // close fails, the file is cut back to the end of its last whole record
    // that reached it: a formatted file after its last line end, a binary
    // file after the last record its writers ended. A binary record is one
    // write (write_bytes and the calls on it) or, between begin and end,
    // every write and record of a writer (BinaryRecordWriter, and
    // MultiPartRecord for a record written in several calls); a record may
    // announce a number of further records as its parts (the entries of a
    // list after its header), and ends with the last of them. A binary file
    // closed while one of its records is open is cut back the same way.
    void begin_binary_record(int unit);
    // The record open on unit is followed by PARTS records that belong to it:
    // it is whole when the last of them ends.
    void binary_record_continues(int unit, std::int64_t parts);
    void end_binary_record(int unit);

    // --- values that are not finite numbers -----------------------------------
    // Every real that goes out through a unit, the screen included, is looked
    // at as it is edited into a record (formatted and list-directed output)
    // or packed into a byte stream (write_f32, write_f64, write_f32_array,
    // BinaryRecordWriter); the first on each unit that is not a finite number
    // is noted with its file and line, or bytes. A note goes with what it
    // points at: when the file is written anew from before it (after a
    // rewind) or deleted as it is closed. Scratch files are not looked at:
    // nothing of them reaches the user.
    //
    // The earliest note that stands (null when none).
    const NonFiniteNote* first_non_finite() const;
    // Forgets every note (the start of a simulation).
    void forget_non_finite();
    // Notes VALUE, written by a BinaryRecordWriter on unit: it lies after the
    // bytes already handed to the unit and PENDING bytes more.
    void note_non_finite_bytes(int unit, double value, std::size_t pending, int width);
    // Notes VALUE, edited by the caller into a text of its own that the next
    // record written to unit holds (a record built in pieces).
    void note_non_finite_text(int unit, double value);
    // Whether the reals written to unit are looked at: it is open, no
    // scratch file, and holds no noted value yet (a writer of many values
    // need not look at them otherwise).
    bool looks_for_non_finite(int unit) const;

    // --- where the last message went -----------------------------------------
    // A run that stops names on the screen the file that holds its message
    // when the message did not reach the screen itself. The listing and
    // global files are watched: the last non-blank record written to either
    // is kept, with its file's name, beside the last lines of the screen.
    void watch_messages(int unit);
    // Writes an empty line and the message (after one blank) to the
    // listing and global files that are open and writable: the report of a
    // failure that no caller can write there itself (a failed allocation,
    // a failed write of another unit).
    void tell_message_files(std::string_view message);
    // Forgets what was watched (the start of a simulation).
    void reset_message_trail();
    // The name of the watched file whose last record came after everything
    // the screen showed and is not among the last lines of the screen; empty
    // when the screen holds the last word or nothing was watched.
    std::string unseen_message_file() const;

private:
    struct Unit;
    Unit* find(int unit) const;
    Unit& require(int unit, const char* what) const;
    Unit& require_writable(int unit, bool formatted) const;
    Unit& require_input(int unit);
    // Makes u ready for a write; a write that cuts the file drops the notes
    // of what it cuts away.
    void begin_write(Unit& u);
    // Records that a whole record of binary unit u ends at its position.
    static void whole_record_ends(Unit& u);
    // A second descriptor of the file of u, for cutting it after its stream
    // is closed (-1 when the file is not one the unit wrote, or is removed).
    static int keep_for_cutting(const Unit& u, bool remove);
    // Cuts the file open on kept back to its last whole record when the
    // unit failed, its close did not write everything (written false) or a
    // binary record is open, drops the notes of what is cut away, and
    // closes kept.
    void cut_to_whole_records(Unit& u, int kept, bool written) noexcept;
    // Notes value, edited into the next record of u (null: the screen).
    void note_non_finite_record(Unit* u, double value);
    void note_non_finite(Unit* u, NonFiniteNote note);
    // Drops the note of u when it lies at or after byte from_byte (from 0)
    // of the file.
    void drop_non_finite_note(Unit& u, std::int64_t from_byte);
    void emit(Unit* u, std::string_view line);
    // Stops the run on a failed write of unit (file name) with the system
    // error err.
    void write_failed(int unit, const std::string& name, int err);
    // Every text record goes out here: to the unit's file, or to the screen
    // when u is null.
    void put_record(Unit* u, std::string_view line);
    class RecordWriter;
    // Runs read on the records of the unit (the console's, or the file's
    // after switching it to reading).
    template <class Read>
    fmt::ReadResult read_records(int unit, Read read);

    std::vector<std::unique_ptr<Unit>> table_;  // index = unit number, for units 1..table_.size()-1
    std::FILE* console_out_;
    std::FILE* console_in_;
    bool console_is_terminal_ = false;
    bool console_line_open_ = false;  // an overprinted line without its line feed yet

    // The message trail: a count of non-blank records, the last lines of the
    // screen and the last record of a watched file.
    bool reporting_write_failure_ = false;
    bool signals_at_reads_ = true;
    std::uint64_t records_ = 0;
    std::uint64_t last_screen_record_ = 0;
    std::vector<std::string> screen_tail_;  // ring of the last screen lines
    std::size_t screen_next_ = 0;
    std::uint64_t last_watched_record_ = 0;
    std::string watched_text_;
    std::string watched_file_;

    // A file kept from being written over: its name as its reader or writer
    // gives it, its identity when it was kept, and the words a refusal
    // names it by. An output kept with a unit is written on that unit only;
    // one kept without is written by the open asked for by WHAT.
    struct KeptFile {
        std::string name;
        std::string identity;
        std::string what;
        int unit = 0;
        bool input = false;
        KeptFor kept_for = KeptFor::Simulation;
    };
    // The message of an open of NAME on UNIT, asked for by ASKED_BY, that
    // would write a kept file or one open on another unit; empty when the
    // open may write it.
    std::string refusal_to_write(int unit, const std::string& name, std::string_view asked_by) const;
    void keep_file(KeptFile file);
    // Takes the identity of the kept outputs of that name again: their file
    // was made, made anew or deleted.
    void take_kept_identity_again(const std::string& name);
    // The identity of the file open on a unit, taken when it was opened
    // (empty for a scratch file or a unit that is not open).
    const std::string& identity_of_unit(int unit) const;
    std::vector<KeptFile> kept_files_;

    // The notes of values that are not finite numbers, at most one per
    // opening of a unit and one for the screen, in the order they were made.
    std::vector<NonFiniteNote> non_finite_notes_;
    std::uint64_t connections_ = 0;  // openings so far: each unit's connection number
};

// Turns the stop signals at reads off for its lifetime and then back to what
// they were: for a stretch whose caller looks at the signals itself, and for
// reads that are no phase of their own (the name file read again to close
// its files), after which the caller names the phase it is in.
class SignalsAtReadsOff {
public:
    explicit SignalsAtReadsOff(Units& io) : io_(io), before_(io.honours_signals_at_reads()) {
        io.honour_signals_at_reads(false);
    }
    ~SignalsAtReadsOff() { io_.honour_signals_at_reads(before_); }
    SignalsAtReadsOff(const SignalsAtReadsOff&) = delete;
    SignalsAtReadsOff& operator=(const SignalsAtReadsOff&) = delete;

private:
    Units& io_;
    bool before_;
};

}  // namespace vld
