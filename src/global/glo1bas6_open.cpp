// Reading the name file and opening the files it lists.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

const Array1<FixedStr<4>, NIUNIT>& type_names() {
    static const Array1<FixedStr<4>, NIUNIT> names = [] {
        Array1<FixedStr<4>, NIUNIT> t;
        const char* first[60] = {"BCF6", "WEL ", "DRN ", "RIV ", "EVT ", "    ", "GHB ", "RCH ", "SIP ", "DE4 ",
                                 "SOR ", "OC  ", "PCG ", "LMG ", "gwt ", "FHB ", "RES ", "STR ", "IBS ", "CHD ",
                                 "HFB6", "LAK ", "LPF ", "DIS ", "SEN ", "PES ", "OBS ", "HOB ", "ADV2", "COB ",
                                 "ZONE", "MULT", "DROB", "RVOB", "GBOB", "STOB", "HUF2", "CHOB", "ETS ", "DRT ",
                                 "DTOB", "GMG ", "HYD ", "SFR ", "sfob", "GAGE", "LVDA", "    ", "LMT6", "MNW1",
                                 "KAV ", "KAVG", "KDEP", "SUB ", "REF ", "ATS ", "PND ", "SPF ", "SEV ", "RZE "};
        for (int i = 1; i <= 60; ++i) t[i] = first[i - 1];
        return t;
    }();
    return names;
}

namespace {

// Name-file types whose package or process this build does not have yet. An
// entry of such a type would be opened and then never read, and the run would
// end normally as if the package were not there; it stops instead. Each
// package takes its type off this list when it is built.
constexpr std::array<int, 0> UNBUILT_TYPES{};

// The format of a refused entry: the entry as written and what is wrong
// with it.
constexpr const char* REFUSED_ENTRY =
    "(/,1X,'*** ERROR: NAME-FILE ENTRY \"',A,'\"',/,7X,A,/,2X,'-- STOP EXECUTION (SGLO1BAS6OPEN)')";

bool line_is_blank(const FixedStr<200>& line) { return line.is_blank(); }

// A control character other than the tab, which separates words.
bool is_control_character(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7F;
}

// An entry that holds a control character (a carriage return used as a line
// end, a form feed, a zero byte) would carry it into a file name that then
// swallows the entries after it: the run stops naming the entry, on the
// screen, before any file is opened.
void refuse_control_characters(Units& io, const FixedStr<200>& line) {
    const std::string_view v = trim_right(line.view());
    const auto bad = std::find_if(v.begin(), v.end(), is_control_character);
    if (bad == v.end()) return;
    std::string entry(v);
    for (char& c : entry)
        if (is_control_character(c)) c = '?';
    const std::string what = "THE ENTRY HOLDS THE CONTROL CHARACTER OF CODE " +
                             std::to_string(static_cast<unsigned char>(*bad)) +
                             " (A LINE END OTHER THAN A LINE FEED, OR A DAMAGED FILE?)";
    io.write(CONSOLE, REFUSED_ENTRY, entry, what);
    USTOP(" ");
}

// The types of the entries that the run writes to: the global and listing
// files and the data files. Every other entry is an input file, read only.
bool is_output_type(std::string_view type) {
    return type == "GLOBAL" || type == "LIST" || type == "DATA" || type == "DATA(BINARY)" || type == "DATAGLO" ||
           type == "DATAGLO(BINARY)";
}

// An entry of the name file as the check of its files reads it.
struct CheckedEntry {
    std::string text;  // the line without its trailing blanks
    std::string type;  // upper case
    int unit = 0;
    std::string file;
    std::string identity;  // Units::file_identity of the file; empty without a file name
};

// The file an input reads through an "OPEN/CLOSE" line, and where.
struct OpenCloseRead {
    std::string file;  // as the line gives it
    int line = 0;      // the line of the input file
    const CheckedEntry* input = nullptr;
};

// Reads every entry of the name file: its type, its unit and its file. An
// entry that cannot be read (a control character, a unit that is not an
// integer) stops the run with its message on the screen: nothing is open
// yet.
std::vector<CheckedEntry> read_every_entry(Units& io, int IUNAMF) {
    std::vector<CheckedEntry> entries;
    FixedStr<200> line;
    while (io.read_line(IUNAMF, line).ok()) {
        if (line_is_blank(line) || line[0] == '#') continue;
        refuse_control_characters(io, line);
        CheckedEntry e;
        e.text = std::string(trim_right(line.view()));
        int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, CONSOLE, IUNAMF);
        e.type = std::string(word_at(line, wordfirst, wordlast));
        URWORD(io, line, colnext, wordfirst, wordlast, 2, n, r, CONSOLE, IUNAMF);
        e.unit = n;
        URWORD(io, line, colnext, wordfirst, wordlast, 0, n, r, CONSOLE, IUNAMF);
        e.file = std::string(trim_right(word_at(line, wordfirst, wordlast)));
        e.identity = Units::file_identity(e.file);
        entries.push_back(std::move(e));
    }
    io.rewind(IUNAMF);
    return entries;
}

// Every file that the input entries read through "OPEN/CLOSE" lines, by its
// identity, with the first line that reads it. Every line that the array
// and list readers would take as such a line counts, whether or not the
// run comes to read it.
std::map<std::string, OpenCloseRead> files_read_through_open_close(Units& io,
                                                                   const std::vector<CheckedEntry>& entries) {
    std::map<std::string, OpenCloseRead> reads;
    for (const CheckedEntry& e : entries) {
        if (is_output_type(e.type) || e.identity.empty()) continue;
        int number = 0;
        Units::read_each_record(e.file, [&](std::string_view record) {
            ++number;
            // Only a line whose first word starts with "O" (or an
            // apostrophe) can be one; the others are passed at once.
            const std::size_t first = record.find_first_not_of(" ,\t");
            if (first == std::string_view::npos || first >= 199) return;
            const char c = record[first];
            if (c != 'O' && c != 'o' && c != '\'') return;
            const std::string file = open_close_file(io, FixedStr<200>(record));
            if (file.empty()) return;
            reads.emplace(Units::file_identity(file), OpenCloseRead{file, number, &e});
        });
    }
    return reads;
}

// Before any file is opened, every entry is read and its file checked; an
// entry whose file the run already keeps or reads stops the run naming it,
// on the screen only, since no file has been opened yet. Two entries may
// not name one file (by the same name or another path to it, through any
// chain of links), since a later open would destroy what an earlier one
// holds: an output created anew over an input, the listing over the name
// file; nor may an entry name the name file, the error file or the batch
// files of the run. An output may not be a file that an input reads
// through "OPEN/CLOSE" either: it would be emptied before it is read. The
// other faults of an entry are left to the pass that opens the files.
//
// The files that pass the check are kept for the simulation (Units): the
// name file, the files of the entries and those read through "OPEN/CLOSE",
// so that no file a package opens by a name of its own is one of them.
void refuse_shared_files(GlobalState& sim, int IUNAMF) {
    Units& io = sim.io;
    const std::vector<CheckedEntry> entries = read_every_entry(io, IUNAMF);
    const auto refuse = [&](const CheckedEntry& e, const std::string& what) {
        io.write(CONSOLE, REFUSED_ENTRY, e.text, what);
        USTOP(" ");
    };

    const std::string name_file = Units::file_identity(io.name_of(IUNAMF));
    const std::pair<int, const char*> run_files[] = {{sim.run.IUERRF, "THE ERROR FILE"},
                                                     {sim.run.IUBATCH, "THE BATCH LIST"},
                                                     {sim.run.IUBATRPT, "THE BATCH REPORT"}};
    std::map<std::string, std::string> entry_of_file;
    for (const CheckedEntry& e : entries) {
        if (e.identity.empty()) continue;
        if (e.identity == name_file) refuse(e, "ITS FILE IS THE NAME FILE ITSELF: AN ENTRY MAY NOT NAME THE NAME FILE");
        for (const auto& [unit, what] : run_files) {
            if (io.is_open(unit) && Units::file_identity(io.name_of(unit)) == e.identity)
                refuse(e, "ITS FILE IS \"" + io.name_of(unit) + "\", " + what +
                              " OF THE RUN: AN ENTRY MAY NOT NAME A FILE OF THE RUN ITSELF");
        }
        if (const auto earlier = entry_of_file.find(e.identity); earlier != entry_of_file.end())
            refuse(e, "ITS FILE IS ALREADY THE FILE OF THE ENTRY \"" + earlier->second +
                          "\": TWO ENTRIES MAY NOT SHARE A FILE");
        entry_of_file.emplace(e.identity, e.text);
    }

    const std::map<std::string, OpenCloseRead> reads = files_read_through_open_close(io, entries);
    for (const CheckedEntry& e : entries) {
        if (!is_output_type(e.type) || e.identity.empty()) continue;
        const auto read = reads.find(e.identity);
        if (read == reads.end()) continue;
        const OpenCloseRead& r = read->second;
        refuse(e, "ITS FILE IS \"" + r.file + "\", WHICH LINE " + std::to_string(r.line) + " OF THE " + r.input->type +
                      " FILE \"" + r.input->file +
                      "\" READS THROUGH OPEN/CLOSE: AN OUTPUT MAY NOT BE A FILE THAT AN INPUT READS");
    }

    io.keep_input_file(io.name_of(IUNAMF), "THE NAME FILE OF THE SIMULATION");
    for (const CheckedEntry& e : entries) {
        if (is_output_type(e.type))
            io.keep_output_file(e.file, e.unit, "THE OUTPUT FILE OF THE NAME-FILE ENTRY \"" + e.text + "\"");
        else
            io.keep_input_file(e.file, "THE INPUT FILE OF THE NAME-FILE ENTRY \"" + e.text + "\"");
    }
    for (const auto& [identity, r] : reads)
        io.keep_input_file(r.file, "THE FILE THAT LINE " + std::to_string(r.line) + " OF THE " + r.input->type +
                                       " FILE \"" + r.input->file + "\" READS THROUGH OPEN/CLOSE");
}

}  // namespace

void write_banner(Units& io, int unit, const FixedStr<40>& version) {
    const std::string_view v = version.trimmed();
    const int indent = 40 - (static_cast<int>(v.size()) + 8) / 2;
    io.write_line(unit, std::string(34, ' ') + "VELDRAN");
    io.write_line(unit, std::string(6, ' ') + PROGRAM_TITLE);
    io.write_line(unit, std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ') + "VERSION " + std::string(v));
    io.write_line(unit, "");
}

namespace {

// One entry of the name file as the opening pass reads it.
struct Entry {
    FixedStr<200> line;
    int colnext = 1;
    std::string type;  // upper case
    int unit = 0;
};

// How the file of an entry is opened.
struct OpenSettings {
    FileStatus status = FileStatus::Unknown;
    FileForm form = FileForm::Formatted;
    FileAction action = FileAction::ReadWrite;
};

// What the pass that opens the files keeps from one entry to the next.
struct OpeningPass {
    GlobalState& sim;
    int IUNAMF;
    int NGL;  // 1: one file is the global and the listing file; 2: a LIST entry follows the GLOBAL entry
    int opened = 0;
    // The entry that opened each unit so far. A second entry on a unit would
    // close the first entry's file while its package still reads the unit,
    // which then reads the second file as its own; such a name file stops.
    std::map<int, std::string> entry_of_unit = {};
};

// Reads the type word and the unit of an entry line.
void read_type_and_unit(GlobalState& sim, int IUNAMF, Entry& e, int msg_unit) {
    int wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    e.colnext = 1;
    URWORD(sim.io, e.line, e.colnext, wordfirst, wordlast, 1, n, r, msg_unit, IUNAMF);
    e.type = std::string(word_at(e.line, wordfirst, wordlast));
    URWORD(sim.io, e.line, e.colnext, wordfirst, wordlast, 2, n, r, msg_unit, IUNAMF);
    e.unit = n;
    if (e.unit > sim.run.IUHIGH) sim.run.IUHIGH = e.unit;
}

// The next line of the name file; false at its end. A line that cannot be
// read stops the run.
bool next_name_file_line(Units& io, int IUNAMF, FixedStr<200>& line) {
    const fmt::ReadResult r = io.read_line(IUNAMF, line);
    if (r.status == fmt::ReadStatus::End) return false;
    if (!r.ok()) {
        io.write(CONSOLE, "(1X,'ERROR READING NAME FILE \"',A,'\" ON UNIT ',I4,' -- STOP EXECUTION (SGLO1BAS6OPEN)')",
                 io.name_of(IUNAMF), IUNAMF);
        USTOP(" ");
    }
    return true;
}

// The checks at the end of the name file, common to both passes: a name file
// without entries, or without the basic package, stops the run. Closes the
// name file; without a LIST entry the global file is the listing file.
void end_of_name_file_checks(GlobalState& sim, int IUNAMF, int entries) {
    Units& io = sim.io;
    if (entries == 0) {
        io.print(CONSOLE, " NAME FILE IS EMPTY.");
        USTOP(" ");
    }
    if (sim.IUBASF == 0) {
        io.print(sim.IUGLOB > 0 ? sim.IUGLOB : CONSOLE, " BAS PACKAGE FILE HAS NOT BEEN OPENED.");
        USTOP(" ");
    }
    io.close(IUNAMF);
    if (sim.IULIST == 0) sim.IULIST = sim.IUGLOB;
}

// The first pass: the first two entries decide how many output files there
// are (NGL), the first being GLOBAL or LIST. False when the name file ends
// before them, after its end checks; the name file is rewound otherwise.
bool read_first_two_entries(GlobalState& sim, int IUNAMF, int& NGL) {
    Units& io = sim.io;
    int entries = 0;
    Entry e;
    while (entries < 2) {
        if (!next_name_file_line(io, IUNAMF, e.line)) {
            end_of_name_file_checks(sim, IUNAMF, entries);
            return false;
        }
        if (line_is_blank(e.line) || e.line[0] == '#') continue;
        refuse_control_characters(io, e.line);
        read_type_and_unit(sim, IUNAMF, e, CONSOLE);
        ++entries;
        if (entries == 1) {
            if (e.type != "GLOBAL" && e.type != "LIST") {
                io.print(CONSOLE, " FIRST ENTRY IN NAME FILE MUST BE \"GLOBAL\" OR \"LIST\".");
                USTOP(" ");
            }
            NGL = 1;
        } else {
            if (e.type == "LIST")
                NGL = 2;
            else if (e.type == "BAS6")
                sim.IUBASF = e.unit;
        }
        sim.IUGLOB = 0;
        sim.IULIST = 0;
    }
    io.rewind(IUNAMF);
    return true;
}

// The next entry of the name file for the opening pass; false at its end.
// Blank lines are passed over, and comment lines copied into the global
// file once it is open.
bool next_entry(OpeningPass& pass, Entry& e) {
    GlobalState& sim = pass.sim;
    for (;;) {
        if (!next_name_file_line(sim.io, pass.IUNAMF, e.line)) return false;
        if (line_is_blank(e.line)) continue;
        if (e.line[0] != '#') return true;
        if (pass.opened > 0 && sim.IUGLOB != 0) sim.io.write(sim.IUGLOB, "(A)", e.line);
    }
}

// An entry that cannot be opened as it stands: the message goes to the
// screen and, once it is open, to the global file.
[[noreturn]] void refuse_entry(const OpeningPass& pass, const Entry& e, const std::string& what) {
    GlobalState& sim = pass.sim;
    const std::string entry(trim_right(e.line.view()));
    sim.io.write(CONSOLE, REFUSED_ENTRY, entry, what);
    if (pass.opened > 0) sim.io.write(sim.IUGLOB, REFUSED_ENTRY, entry, what);
    USTOP(" ");
}

// Units 96 to 99 carry the error file, the batch files and the name file
// itself; a name-file entry may not take them over, nor the unit of the
// global or listing file, whose output would be lost.
void refuse_unit_not_allowed(const OpeningPass& pass, const Entry& e) {
    const GlobalState& sim = pass.sim;
    const int iu = e.unit;
    if (iu <= 0 || iu > MAX_UNIT || (iu >= 96 && iu <= 99))
        refuse_entry(pass, e,
                     "UNIT " + std::to_string(iu) + " IS NOT ALLOWED: A UNIT MUST BE FROM 1 TO " +
                         std::to_string(MAX_UNIT) + " AND OUTSIDE THE RESERVED UNITS 96 TO 99");
    if (pass.opened > 0 && (iu == sim.IUGLOB || iu == sim.IULIST))
        refuse_entry(pass, e,
                     "UNIT " + std::to_string(iu) + " IS NOT ALLOWED: IT IS THE UNIT OF THE " +
                         (iu == sim.IUGLOB ? "GLOBAL" : "LISTING") + " FILE");
}

// How the entry's type opens its file, and the unit it gives the global,
// listing and basic-package files or the type's slot. The first entry is
// the global file; a type that is not in the table, or not in this build,
// stops the run.
OpenSettings open_settings_of_type(const OpeningPass& pass, const Entry& e) {
    GlobalState& sim = pass.sim;
    const int iu = e.unit;
    const std::string& t = e.type;
    OpenSettings s;
    if (pass.opened == 0) {
        if (t == "GLOBAL") {
            sim.IUGLOB = iu;
        } else if (t == "LIST") {
            sim.IUGLOB = iu;
            sim.IULIST = iu;
        } else {
            sim.io.print(CONSOLE, " FIRST ENTRY IN NAME FILE MUST BE \"GLOBAL\" OR \"LIST\".");
            USTOP(" ");
        }
        s.status = FileStatus::Replace;
    } else if (t == "LIST") {
        sim.IULIST = iu;
        s.status = FileStatus::Replace;
    } else if (t == "BAS6") {
        sim.IUBASF = iu;
        s.status = FileStatus::Old;
        s.action = FileAction::Read;
    } else if (t == "DATA(BINARY)" || t == "DATAGLO(BINARY)") {
        s.form = FileForm::Binary;
    } else if (t == "DATA" || t == "DATAGLO") {
    } else {
        // A missing type word (a line of commas, or '') is no type at all,
        // and matches no blank slot.
        const auto& TYPENAME = type_names();
        int found = 0;
        for (int i = 1; i <= NIUNIT && !trim_right(t).empty(); ++i) {
            if (TYPENAME[i] == std::string_view(t)) {
                found = i;
                break;
            }
        }
        if (found == 0) {
            sim.io.write(sim.IUGLOB, "(1X,'ILLEGAL FILE TYPE IN NAME FILE: ',A)", t);
            USTOP(" ");
        }
        if (!type_is_built(found))
            refuse_entry(pass, e,
                         "FILE TYPE " + std::string(trim_right(t)) +
                             " IS NOT PART OF THIS BUILD OF VELDRAN: ITS PACKAGE OR PROCESS CANNOT BE RUN");
        sim.TYPEUNIT[found] = iu;
        s.status = FileStatus::Old;
        s.action = FileAction::Read;
    }
    return s;
}

// The file name of the entry, which ends at its last non-blank character,
// also when it is quoted with blanks after it. An entry without one stops
// the run.
std::string read_file_name(const OpeningPass& pass, Entry& e, int msg_unit) {
    int wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    URWORD(pass.sim.io, e.line, e.colnext, wordfirst, wordlast, 0, n, r, msg_unit, pass.IUNAMF);
    std::string fname(trim_right(word_at(e.line, wordfirst, wordlast)));
    if (fname.empty()) refuse_entry(pass, e, "THE ENTRY GIVES NO FILE NAME");
    return fname;
}

// The status word of a DATA type, REPLACE or OLD; any other word, or none,
// leaves UNKNOWN. Every other type has its status already.
void read_status_word(const OpeningPass& pass, Entry& e, int msg_unit, OpenSettings& s) {
    if (s.status != FileStatus::Unknown) return;
    int wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    URWORD(pass.sim.io, e.line, e.colnext, wordfirst, wordlast, 1, n, r, msg_unit, pass.IUNAMF);
    const std::string_view w = word_at(e.line, wordfirst, wordlast);
    if (w == "REPLACE")
        s.status = FileStatus::Replace;
    else if (w == "OLD")
        s.status = FileStatus::Old;
}

// Logs the open in the global file (from the second entry on) and opens the
// entry's file on its unit; a file that does not open stops the run, its
// message on the screen and, once it is open, in the global file.
void open_entry_file(const OpeningPass& pass, const Entry& e, const std::string& fname, const OpenSettings& s) {
    GlobalState& sim = pass.sim;
    Units& io = sim.io;
    const int iu = e.unit;
    const FixedStr<7> status_text(status_word(s.status));
    const FixedStr<20> form_text(form_word(s.form));
    const FixedStr<20> access_text("SEQUENTIAL");
    const FixedStr<20> action_text(action_word(s.action));
    if (pass.opened > 0) {
        io.write(sim.IUGLOB,
                 "(1X,/,1X,'OPENING ',A,/,1X,'FILE TYPE:',A,'   UNIT ',I4,3X,'STATUS:',A,/,1X,'FORMAT:',A,3X,"
                 "'ACCESS:',A)",
                 fname, e.type, iu, status_text, form_text, access_text);
    }

    const OpenResult res = io.open(iu, fname, s.status, s.form, s.action);
    if (res.ok) return;
    const char* f =
        "(/,1X,'*** ERROR OPENING FILE \"',A,'\" ON UNIT ',I5,/,7X,'SPECIFIED FILE STATUS: ',A,/,7X,"
        "'SPECIFIED FILE FORMAT: ',A,/,7X,'SPECIFIED FILE ACCESS: ',A,/,7X,'SPECIFIED FILE ACTION: ',A,/,2X,"
        "'-- STOP EXECUTION (SGLO1BAS6OPEN)')";
    io.write(CONSOLE, f, fname, iu, status_text, form_text, access_text, action_text);
    // The first entry is the global file itself: nothing else is open.
    if (pass.opened > 0 && sim.IUGLOB > 0)
        io.write(sim.IUGLOB, f, fname, iu, status_text, form_text, access_text, action_text);
    USTOP(" ");
}

// Keeps the opened entry (its unit and type; the global and listing files
// are watched for the last message) and writes the banners: the global
// file's after the first entry, the listing file's after the second when
// it is a LIST entry of its own.
void record_opened_entry(OpeningPass& pass, const Entry& e, const std::string& fname) {
    GlobalState& sim = pass.sim;
    Units& io = sim.io;
    const int iu = e.unit;
    const std::string& t = e.type;
    pass.entry_of_unit.emplace(iu, std::string(trim_right(e.line.view())));
    sim.ENTRYTYPE[iu] = t;
    if (t == "GLOBAL" || t == "LIST") io.watch_messages(iu);
    if (pass.opened == 0) {
        write_banner(io, sim.IUGLOB, sim.run.VERSION);
        if (pass.NGL == 1) {
            io.write(sim.IUGLOB, "(/,1X,'This model run combines GLOBAL and LIST ','output into this single file.',/)");
        } else {
            io.write(sim.IUGLOB, "(/,1X,'This model run produced both GLOBAL and ','LIST files.  This is the ',A,/)",
                     "GLOBAL file.");
        }
        io.write(sim.IUGLOB, "(1X,'GLOBAL LISTING FILE: ',A,/,25X,'UNIT ',I4)", fname, iu);
    } else if (pass.opened == 1 && pass.NGL == 2) {
        write_banner(io, sim.IULIST, sim.run.VERSION);
        io.write(sim.IULIST, "(/,1X,'This model run produced both GLOBAL and ','LIST files.  This is the ',A,/)",
                 "LIST file.");
    }
    ++pass.opened;
}

// The second pass for one entry: its type and unit, how its type opens it,
// its file name, its unit freed, its status word, the open and its record.
void open_entry(OpeningPass& pass, Entry& e) {
    GlobalState& sim = pass.sim;
    const int msg_unit = sim.IULIST > 0 ? sim.IULIST : CONSOLE;
    read_type_and_unit(sim, pass.IUNAMF, e, msg_unit);
    refuse_unit_not_allowed(pass, e);
    OpenSettings settings = open_settings_of_type(pass, e);
    const std::string fname = read_file_name(pass, e, msg_unit);
    if (const auto earlier = pass.entry_of_unit.find(e.unit); earlier != pass.entry_of_unit.end())
        refuse_entry(pass, e,
                     "UNIT " + std::to_string(e.unit) + " IS ALREADY THE UNIT OF THE ENTRY \"" + earlier->second +
                         "\": TWO ENTRIES MAY NOT SHARE A UNIT");
    if (sim.io.is_open(e.unit)) sim.io.close(e.unit);
    read_status_word(pass, e, msg_unit, settings);
    open_entry_file(pass, e, fname, settings);
    record_opened_entry(pass, e, fname);
}

}  // namespace

bool type_is_built(int type_slot) {
    for (const int s : UNBUILT_TYPES)
        if (s == type_slot) return false;
    return true;
}

void SGLO1BAS6OPEN(GlobalState& sim, int IUNAMF) {
    sim.IUBASF = 0;
    sim.IUGLOB = 0;
    sim.IULIST = 0;
    sim.TYPEUNIT.fill(0);
    sim.TYPEREW.fill(1);
    sim.ENTRYTYPE.clear();

    int NGL = 0;
    if (!read_first_two_entries(sim, IUNAMF, NGL)) return;
    refuse_shared_files(sim, IUNAMF);

    // The second pass: every entry in file order.
    OpeningPass pass{sim, IUNAMF, NGL};
    Entry e;
    while (next_entry(pass, e)) open_entry(pass, e);
    end_of_name_file_checks(sim, IUNAMF, pass.opened);
}

}  // namespace vld
