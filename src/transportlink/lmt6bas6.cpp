// Set-up of the transport link file: the link-package input, the link file
// and its header.
#include "transportlink/lmt6bas6.hpp"

#include <array>
#include <string>
#include <string_view>

#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "transportlink/lmt6_records.hpp"

namespace vld {

namespace {

// The name-file types whose units the link file needs, in the order of the
// header fields they fill.
// clang-format off
enum LinkType { LMT6T, WELT, DRNT, RCHT, EVTT, RIVT, STRT, GHBT, REST, FHBT, DRTT, ETST, IBST, LAKT, MNW1T, NLINKTYPES };
// clang-format on
constexpr std::array<std::string_view, NLINKTYPES> LINK_TYPE_NAMES = {"LMT6", "WEL ", "DRN ", "RCH ", "EVT ",
                                                                      "RIV ", "STR ", "GHB ", "RES ", "FHB ",
                                                                      "DRT ", "ETS ", "IBS ", "LAK ", "MNW1"};

// Slots follow the LinkType order, so a result is read as unit[WELT]. A type absent from the name
// table keeps 0, and if a name occurs twice the later entry wins. The comparison is exact,
// including the trailing blank of names such as "WEL ".
std::array<int, NLINKTYPES> link_type_units(const Simulation& sim) {
    std::array<int, NLINKTYPES> units{};
    const auto& names = type_names();
    for (int s = 1; s <= NIUNIT; ++s) {
        for (int t = 0; t < NLINKTYPES; ++t) {
            if (names[s].view() == LINK_TYPE_NAMES[t]) units[t] = sim.TYPEUNIT[s];
        }
    }
    return units;
}

// The default link-file name: the input file's name up to its first period
// (the whole name when it has none or starts with one) and ".FTL".
std::string default_link_name(const std::string& input_name) {
    // Only the first period counts: "run.v2.lmt" gives "run.FTL", while "./run.lmt" starts with
    // one and gives "./run.lmt.FTL".
    const std::size_t period = input_name.find('.');
    std::string stem;
    if (period == std::string::npos || period == 0) {
        // The name is cut at its first blank; without a blank, find returns npos and substr keeps
        // the whole name.
        stem = input_name.substr(0, input_name.find(' '));
    } else {
        stem = input_name.substr(0, period);
    }
    return stem + ".FTL";
}

// Which of two words a keyword's value names: 0 the first (also when none
// is given), 1 the second, -1 neither.
int word_choice(std::string_view word, std::string_view first, std::string_view second) {
    // A single blank stands for a missing value and selects the default, so a keyword without a
    // value is no error. The match is exact, which is why callers read the word with URWORD code
    // 1, the one that converts to upper case.
    if (word == first || word == " ") return 0;
    return word == second ? 1 : -1;
}

// A keyword error: both lines on the listing file and the screen, then the stop.
[[noreturn]] void keyword_error(Simulation& sim, std::string_view format, const fmt::OutItem& value) {
    // The caller's piece brings its own quoted text and one edit descriptor, which must suit the
    // value passed: I5 for an integer, A for text.
    const std::string full = "(/,1X,'ERROR READING LMT PACKAGE INPUT DATA:',/,1X," + std::string(format) + ")";
    for (const int unit : {sim.IULIST, CONSOLE}) {
        const fmt::OutItem items[] = {value, fmt::OutItem()};
        sim.io.write(unit, fmt::compile(full), std::span<const fmt::OutItem>(items, 1));
    }
    USTOP("");
}

// A combination the header cannot describe: on the screen, then the stop.
[[noreturn]] void combination_error(Simulation& sim, std::string_view first, std::string_view second) {
    sim.io.write(CONSOLE, "(/,1X,A,/,1X,A)", first, second);
    USTOP("");
}

}  // namespace

// Runs in a fixed order: read the keywords, open or rewind the file, publish its unit and form,
// check the package combinations, then write the header. Each error on the way ends in a stop, so
// the header is written only for settings that passed every check.
void LMT6BAS6(Simulation& sim) {
    DriverState& d = sim.drv;
    Lmt6& lmt = sim.lmt;
    Units& io = sim.io;
    // Cleared first so that the return below, taken when there is no LMT6 file, leaves the step
    // writers switched off; they run only while IULINK is above zero.
    d.IULINK = 0;
    const std::array<int, NLINKTYPES> unit = link_type_units(sim);
    const int IN = unit[LMT6T];
    if (IN == 0) return;

    // These defaults hold for keywords that are not given. The two texts serve the listing only,
    // while LINKHEAD and LINKFORM steer the output, so each pair must change together.
    FixedStr<11> form_text{"UNFORMATTED"};
    FixedStr<8> header_text{"STANDARD"};
    int LINKHEAD = 0, LINKFORM = 0, LINKUNIT = 333;
    FixedStr<200> name{default_link_name(io.name_of(IN))};

    FixedStr<200> LINE;
    // Keywords may come in any order, and a repeated one overrides the earlier value. Blank lines
    // and lines with # in the first column are skipped.
    while (io.read_line(IN, LINE).ok()) {
        if (LINE.is_blank() || LINE[0] == '#') continue;
        // COLNEXT carries the scan position from the keyword to its value, so the second URWORD
        // call continues where the first stopped.
        int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0, N = 0;
        float R = 0.0f;
        URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 1, N, R, sim.IULIST, IN);
        const std::string keyword(word_at(LINE, WORDFIRST, WORDLAST));
        if (keyword == "OUTPUT_FILE_NAME") {
            // Code 0 leaves the word's case alone, which matters for file names on case-sensitive
            // systems. A blank value keeps the default name.
            URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 0, N, R, sim.IULIST, IN);
            const std::string_view word = word_at(LINE, WORDFIRST, WORDLAST);
            if (word.find_first_not_of(' ') != std::string_view::npos) name = word;
        } else if (keyword == "OUTPUT_FILE_UNIT") {
            // Zero keeps the unit already set: a value of 0 leaves 333 in place, 40 replaces it
            // and -5 stops the run.
            N = 0;
            URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, N, R, sim.IULIST, IN);
            if (N > 0)
                LINKUNIT = N;
            else if (N < 0)
                keyword_error(sim, "'INVALID OUTPUT FILE UNIT: ',I5", N);
        } else if (keyword == "OUTPUT_FILE_HEADER") {
            URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 1, N, R, sim.IULIST, IN);
            const std::string_view word = word_at(LINE, WORDFIRST, WORDLAST);
            LINKHEAD = word_choice(word, "STANDARD", "EXTENDED");
            // The stop comes before the code is used, so -1 never reaches the choice of header.
            if (LINKHEAD < 0) keyword_error(sim, "'INVALID OUTPUT_FILE_HEADER CODE: ',A", std::string(word));
            header_text = LINKHEAD == 0 ? "STANDARD" : "EXTENDED";
        } else if (keyword == "OUTPUT_FILE_FORMAT") {
            URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 1, N, R, sim.IULIST, IN);
            const std::string_view word = word_at(LINE, WORDFIRST, WORDLAST);
            LINKFORM = word_choice(word, "UNFORMATTED", "FORMATTED");
            if (LINKFORM < 0) keyword_error(sim, "'INVALID OUTPUT_FILE_FORMAT SPECIFIER: ',A", std::string(word));
            form_text = LINKFORM == 0 ? "UNFORMATTED" : "FORMATTED";
        } else {
            keyword_error(sim, "'UNRECOGNIZED KEYWORD: ',A", LINE);
        }
    }

    // A later pass rewinds the link file it opened; a unit that another file
    // of the run holds is refused rather than written over.
    if (io.is_open(LINKUNIT)) {
        // The remembered unit tells the run's own link file from one opened elsewhere. On the
        // rewind path the file stays open as it was, and the name read above is not used.
        if (LINKUNIT != lmt.opened_unit) {
            const std::string msg = "LINK-MT3DMS OUTPUT FILE UNIT " + std::to_string(LINKUNIT) + " (LMT6 FILE \"" +
                                    io.name_of(IN) + "\") IS ALREADY IN USE BY FILE \"" + io.name_of(LINKUNIT) +
                                    "\": GIVE OUTPUT_FILE_UNIT A UNIT NO OTHER FILE USES";
            sim.io.write(sim.IULIST, "(/,1X,A)", msg);
            USTOP(msg);
        }
        io.rewind(LINKUNIT);
    } else {
        const std::string file = std::string(name.trimmed());
        // The link file may not be a file that an input reads or another
        // output writes: the open refuses one, and the message says why.
        const OpenResult r =
            io.open(LINKUNIT, file, FileStatus::Replace, LINKFORM == 0 ? FileForm::Binary : FileForm::Formatted,
                    FileAction::ReadWrite, "THE LINK FILE OF THE LMT6 FILE \"" + io.name_of(IN) + "\"");
        if (!r.ok) {
            const std::string msg = "CANNOT OPEN LINK-MT3DMS OUTPUT FILE \"" + file + "\" ON UNIT " +
                                    std::to_string(LINKUNIT) + " (LMT6 FILE \"" + io.name_of(IN) + "\"): " + r.message;
            sim.io.write(sim.IULIST, "(/,1X,A)", msg);
            USTOP(msg);
        }
        // Recorded only after a successful open, since the test above relies on it in a later
        // pass. IUHIGH is then raised if needed, so that it is never below the link unit.
        lmt.opened_unit = LINKUNIT;
        if (LINKUNIT > sim.run.IUHIGH) sim.run.IUHIGH = LINKUNIT;
    }
    // Set only once the file is open, because a positive IULINK enables the step writers.
    // LINKHDRFLG also decides whether LMT6STR6 labels its record "STR" or "RIV".
    d.IULINK = LINKUNIT;
    d.LINKHDRFLG = LINKHEAD;
    lmt.LINKFORM = LINKFORM;

    io.write(sim.IULIST,
             "(/,/,1X,'***Link-MT3DMS Package***',/,1X,'OPENING LINK-MT3DMS OUTPUT FILE: ',A,/,1X,"
             "'ON UNIT NUMBER: ',I5,/,1X,'FILE TYPE: ',A,/,1X,'HEADER OPTION: ',A,/,1X,"
             "'***Link-MT3DMS Package***',/,1X)",
             name, LINKUNIT, form_text, header_text);

    const std::int32_t* IBOUND = sim.IBOUND();
    // Counts the cells with negative IBOUND over the whole grid, the same test that selects the
    // entries of the CNH record.
    std::int32_t specified_heads = 0;
    for (std::int64_t n = 0; n < sim.NUMCELL; ++n) {
        if (IBOUND[n] < 0) ++specified_heads;
    }

    const auto in_use = [&](LinkType t) { return unit[t] > 0; };
    // The standard header has one field shared by rivers and streams and none for the packages
    // listed below, so these cases need the extended one. The first match stops the run.
    if (LINKHEAD == 0) {
        constexpr std::string_view extended = "The Link-MT3DMS file must be saved with EXTENDED header.";
        if (in_use(RIVT) && in_use(STRT))
            combination_error(sim, "Both RIV and STR packages are used in flow model;", extended);
        const std::pair<LinkType, std::string_view> refused[] = {{FHBT, "The FHB Pacakge is used in flow simulation;"},
                                                                 {REST, "The RES Pacakge is used in flow simulation;"},
                                                                 {IBST, "The IBS Pacakge is used in flow simulation;"},
                                                                 {LAKT, "The LAK Pacakge is used in flow simulation;"},
                                                                 {MNW1T, "The MNW Pacakge is used in flow simulation;"},
                                                                 {DRTT, "The DRT Pacakge is used in flow simulation;"},
                                                                 {ETST, "The ETS Pacakge is used in flow simulation;"}};
        for (const auto& [t, text] : refused) {
            if (in_use(t)) combination_error(sim, text, extended);
        }
    }
    // Checked for both headers, since the extended one has a field for each package but still may
    // not combine them.
    if (in_use(EVTT) && in_use(ETST)) {
        combination_error(sim, "Both EVT and ETS Packages are used in flow simulation;",
                          "Only one is allowed in the same transport simulation.");
    }

    LinkRecords out(sim);
    if (LINKHEAD == 0) {
        // Both packages together were refused above, so the larger unit is that of the one in use:
        // RIV 0 and STR 31 give 31.
        const int river = unit[STRT] > unit[RIVT] ? unit[STRT] : unit[RIVT];
        const std::int32_t fields[] = {unit[WELT], unit[DRNT],      unit[RCHT],  unit[EVTT], river,
                                       unit[GHBT], specified_heads, d.ALLSTEADY, sim.NPER};
        out.header("MT3D3.00.99", fields, 9);
    } else {
        // Fields are known by position alone. The first nine match the standard header, except
        // that the fifth is RIV only and STR moves to the tenth. The literal zeros hold places 15
        // and 19 to 21, so removing one would shift what follows or shorten the header.
        const std::int32_t fields[] = {
            unit[WELT],  unit[DRNT], unit[RCHT], unit[EVTT],  unit[RIVT], unit[GHBT], specified_heads,
            d.ALLSTEADY, sim.NPER,   unit[STRT], unit[REST],  unit[FHBT], unit[DRTT], unit[ETST],
            0,           unit[IBST], unit[LAKT], unit[MNW1T], 0,          0,          0};
        out.header("MT3D4.00.00", fields, 21);
    }
    // The step writers each build their own LinkRecords, so the header has to be handed over here
    // to come first in the file.
    out.finish();
}

}  // namespace vld
