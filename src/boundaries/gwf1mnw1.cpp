// Multi-node well package: define, allocate and stress-period input.
#include "boundaries/gwf1mnw1.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "platform/format.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Rates, radii and differences of heads no larger than this count as zero.
constexpr float SMALL = 1.0E-25f;
// The position in this list is the index into MNWFILES: 0 for WEL1, 1 for BYNODE, 2 for QSUM.
// PADDED follows the same order.
const char* const LABELS[3] = {"WEL1", "BYNODE", "QSUM"};
const char* const PADDED[3] = {"WEL1  ", "BYNODE", "QSUM  "};

// Stops naming the MNW1 file's line last read.
[[noreturn]] void stop_at_line(Simulation& sim, const std::string& what, const char* routine) {
    stop_with_message(sim.io, sim.IULIST,
                      "MNW1 INPUT, " + sim.mnw.reader.place() + ": " + what + " -- STOP EXECUTION (" + routine + ")");
}

// The next line of the MNW1 file; the end of the file stops the run naming ITEM.
MnwLine next_line(Simulation& sim, const std::string& item, const char* routine, bool end_allowed = false) {
    // With end_allowed the end of the file is not reported, and the caller has to cope with a line
    // that holds no input.
    MnwLine line;
    int flag = 0;
    NCREAD(sim.io, sim.mnw.reader, sim.TYPEUNIT[slot::MNW1], line, flag);
    if (flag == -1 && !end_allowed)
        stop_with_message(sim.io, sim.IULIST,
                          "MNW1 INPUT FILE " + sim.io.name_of(sim.TYPEUNIT[slot::MNW1]) + " ENDS BEFORE " + item +
                              " -- STOP EXECUTION (" + routine + ")");
    return line;
}

std::string word_at(const MnwLine& line, int from0) {
    std::string s;
    // from0 counts from 0, while mnw_find counts from 1 and gives 0 for not found, so callers
    // subtract 1 first. A start on a blank or past the end of the line gives an empty word.
    for (std::size_t i = static_cast<std::size_t>(from0); i < MnwLine::size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') break;
        s += c;
    }
    return s;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code e1, e2;
    // Resolves relative paths and links, also for a file that does not exist yet, so that two
    // spellings of one path compare equal. When a path cannot be resolved the names are compared
    // as written.
    const auto ca = std::filesystem::weakly_canonical(a, e1), cb = std::filesystem::weakly_canonical(b, e2);
    if (e1 || e2) return a == b;
    return ca == cb;
}

// Opens the LABEL file of a FILE: line on UNIT, refusing a unit or a file
// that the run already uses for something else: the open itself refuses a
// file that an input reads or another output writes.
void open_output_file(Simulation& sim, int unit, const std::string& name, const char* label,
                      const std::vector<int>& earlier) {
    Units& io = sim.io;
    if (name.empty()) stop_at_line(sim, "THE FILE: LINE GIVES NO FILE NAME", "GWF1MNW1AL");
    if (unit <= 0)
        stop_at_line(sim, "THE FILE: LINE GIVES UNIT " + std::to_string(unit) + ", NOT A POSITIVE UNIT", "GWF1MNW1AL");
    auto refuse = [&](const std::string& why) {
        stop_at_line(sim, "UNIT " + std::to_string(unit) + " FOR FILE " + name + " REFUSED: " + why, "GWF1MNW1AL");
    };
    if (unit >= 96 && unit <= 99) refuse("UNITS 96 TO 99 ARE RESERVED");
    if (unit > MAX_UNIT) refuse("UNIT NUMBER TOO LARGE");
    if (unit == sim.IULIST || unit == sim.IUGLOB) refuse("IT HOLDS THE LISTING OR GLOBAL FILE");
    for (int s = 1; s <= NIUNIT; ++s)
        if (sim.TYPEUNIT[s] == unit) refuse("IT HOLDS THE INPUT FILE OF A PACKAGE");
    for (int u : earlier)
        if (u == unit) refuse("AN EARLIER FILE: LINE USES IT");
    for (int u : io.open_units())
        if (u != unit && same_file(io.name_of(u), name)) refuse("THE FILE IS OPEN ON UNIT " + std::to_string(u));
    if (io.is_open(unit)) {
        if (!same_file(io.name_of(unit), name)) refuse("IT IS OPEN ON FILE " + io.name_of(unit));
        if (io.form_of(unit) != FileForm::Formatted) refuse("IT IS OPEN AS A BINARY FILE");
    }
    const OpenResult r = io.open(unit, name, FileStatus::Replace, FileForm::Formatted, FileAction::ReadWrite,
                                 "THE " + std::string(label) + " FILE OF " + sim.mnw.reader.place());
    if (!r.ok)
        stop_at_line(sim, "CANNOT OPEN FILE " + name + " ON UNIT " + std::to_string(unit) + ": " + r.message,
                     "GWF1MNW1AL");
}

}  // namespace

float* Gwf1Mnw1::table(Simulation& sim) { return sim.RX.ptr(MNWTAB); }

float mnw_headdry(const Simulation& sim) {
    // The first active flow package in this order supplies the head that marks a dry cell; with
    // none of the three it is 0.
    if (sim.TYPEUNIT[slot::BCF6] > 0) return sim.bcf.HEADDRY;
    if (sim.TYPEUNIT[slot::LPF] > 0) return sim.lpf.HEADDRY;
    if (sim.TYPEUNIT[slot::HUF2] > 0) return sim.huf.HEADDRY;
    return 0.0f;
}

// --- define -------------------------------------------------------------------------

void GWF1MNW1DF(Simulation& sim) {
    Gwf1Mnw1& w = sim.mnw;
    w.NWELL2 = 0;
    w.MXWEL2 = 0;
    // Location 1 stands until GWF1MNW1AL reserves the two arrays.
    w.MNWTAB = w.MNWHREF = 1;
    w.formulated_conductances = false;
}

// --- allocate -------------------------------------------------------------------------

void GWF1MNW1AL(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Mnw1& w = sim.mnw;
    const int IN = sim.TYPEUNIT[slot::MNW1];
    const int out_unit = sim.IULIST;
    io.write(out_unit,
             "(/1X,'MNW1 -- MULTI-NODE WELL PACKAGE, VERSION 1,',' 8/13/2002.'/4X,'INPUT READ FROM UNIT ',I3)", IN);
    w.NWELL2 = 0;
    w.MNWFILES = {0, 0, 0};
    w.reader.reset();
    if (sim.NUMCELL > 16777216)
        stop_with_message(io, out_unit,
                          "MNW1 NEEDS A GRID OF AT MOST 16777216 CELLS (ITS NODE TABLE HOLDS CELL NUMBERS AS "
                          "SINGLE-PRECISION REALS); THIS GRID HAS " +
                              std::to_string(sim.NUMCELL) + " -- STOP EXECUTION (GWF1MNW1AL)");

    // Line 1: maximum nodes, cell-by-cell unit, print flag, iteration limit; REF period.
    MnwLine line = next_line(sim, "ITEM 1 (MAXIMUM NUMBER OF WELLS)", "GWF1MNW1AL");
    MnwLine U = mnw_upper(line);
    float v[8] = {};
    int missing = 0;
    w.MNWREFSP = 1;
    const int kref = mnw_find(U, "REF");
    if (kref > 0) {
        QREAD_FROM(v, 1, U, kref, missing);
        if (missing == 0) w.MNWREFSP = IFRL(v[0]);
        for (std::size_t i = static_cast<std::size_t>(kref - 1); i < MnwLine::size(); ++i) U[i] = ' ';
    }
    QREAD(v, 4, U, missing);
    const int got = 4 - missing;
    if (got < 1) stop_at_line(sim, "ITEM 1 GIVES NO MAXIMUM NUMBER OF WELLS (MXWEL2)", "GWF1MNW1AL");
    w.MXWEL2 = IFRL(v[0]);
    if (w.MXWEL2 < 0)
        stop_at_line(sim, "THE MAXIMUM NUMBER OF WELLS (MXWEL2) IS " + std::to_string(w.MXWEL2) + ", BELOW 0",
                     "GWF1MNW1AL");
    // The node table holds MXWEL2 + 1 records of MNW_FIELDS values in RX.
    if (const std::int64_t most = sim.RX.room_for(MNW_FIELDS) - 1; w.MXWEL2 > most)
        stop_at_line(sim,
                     "THE MAXIMUM NUMBER OF WELLS (MXWEL2) IS " + std::to_string(w.MXWEL2) + ": ITS TABLE OF " +
                         std::to_string(MNW_FIELDS) + " VALUES PER WELL HOLDS AT MOST " + std::to_string(most) +
                         " WELLS IN THE RX ARRAY",
                     "GWF1MNW1AL");
    w.MNWCB = got >= 2 ? IFRL(v[1]) : 0;
    w.MNWPRT = got >= 3 ? IFRL(v[2]) : 0;
    w.MNWITLIM = got >= 4 ? IFRL(v[3]) : 9999;
    io.write(out_unit, "(' ','MAXIMUM OF',I5,' WELLS')", w.MXWEL2);
    if (w.MNWCB > 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", w.MNWCB);
    if (w.MNWCB < 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
    check_cbc_unit(io, w.MNWCB, IN, out_unit, "GWF1MNW1AL");
    io.write(out_unit, "(2X,'The heads at the beginning of SP:',I4,1X,'will be the default reference elevations.'/)",
             w.MNWREFSP);
    io.write(out_unit, "(1X,'Flow rates will not be estimated after the',I4,'th',' iteration')", w.MNWITLIM);

    // Line 2: loss type and power.
    line = next_line(sim, "ITEM 2 (LOSS TYPE)", "GWF1MNW1AL");
    U = mnw_upper(line);
    w.MNWPOWER = 0.0f;
    if (mnw_find(U, "LINEAR") > 0) {
        w.MNWPOWER = 1.0f;
        const int colon = mnw_find(U, ":");
        QREAD_FROM(v, 1, U, colon > 0 ? colon + 1 : 1, missing);
        if (missing == 0) w.MNWPOWER = v[0];
        if (w.MNWPOWER > 3.6f) {
            io.print(CONSOLE, "Power term of", w.MNWPOWER, " exceeds maximum of", 3.6f);
            io.print(out_unit, "Power term of", w.MNWPOWER, " exceeds maximum of", 3.6f);
            io.write(out_unit, "(1X,A)",
                     "MNW1 INPUT, " + w.reader.place() + ": LOSS POWER -- STOP EXECUTION (GWF1MNW1AL)");
            USTOP(" ");
        }
    }

    // Line 3: prefix of the site files.
    line = next_line(sim, "ITEM 3 (PREFIX OR FILE LINES OR STRESS PERIODS)", "GWF1MNW1AL");
    U = mnw_upper(line);
    const int kp = mnw_find(U, "PREFIX:");
    if (kp > 0) {
        // Blanks after the colon do not make an empty prefix.
        int from = kp - 1 + 7;
        while (from < 256 && line[static_cast<std::size_t>(from)] == ' ') ++from;
        std::string prefix = word_at(line, from);
        std::string up = prefix;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (up.find("FILEPREFIX") != std::string::npos) {
            const std::string nam(sim.run.NAMEFILE.trimmed());
            const std::size_t dot = nam.find('.');
            prefix = dot == std::string::npos ? nam : nam.substr(0, dot);
        }
        w.MNWPREFIX = prefix;
    } else {
        w.MNWPREFIX = "OUTput_MNW";
        mnw_step_back(w.reader);
    }

    // FILE: lines.
    std::vector<int> earlier;
    for (;;) {
        line = next_line(sim, "", "GWF1MNW1AL", true);
        U = mnw_upper(line);
        const int kf = mnw_find(U, "FILE:");
        if (kf == 0) {
            mnw_step_back(w.reader);
            break;
        }
        int index = -1, j = 0;
        for (int f = 0; f < 3 && index < 0; ++f) {
            j = mnw_find(U, LABELS[f]);
            if (j > 0) index = f;
        }
        if (index < 0) stop_at_line(sim, "THE FILE: LINE NAMES NONE OF WEL1, BYNODE AND QSUM", "GWF1MNW1AL");
        const int from = j + static_cast<int>(std::string_view(LABELS[index]).size()) + 1;
        QREAD_FROM(v, 1, U, from, missing);
        if (missing != 0) continue;
        const int unit = IFRL(v[0]);
        const bool alltime = std::string_view(U.view()).substr(static_cast<std::size_t>(from - 1)).find("ALLTIME") !=
                             std::string_view::npos;
        const std::string name = word_at(line, kf - 1 + 5);
        open_output_file(sim, unit, name, LABELS[index], earlier);
        earlier.push_back(unit);
        w.MNWFILES[static_cast<std::size_t>(index)] = alltime ? -unit : unit;
        const std::string text = std::string(" A ") + PADDED[index] + " data input file will be written" + " to " +
                                 name + " on unit " + fmt::sprint("(I4)", unit);
        io.write(out_unit, "(/1X,A79)", text);
        if (index == 0) io.write(unit, "(3I10)", w.MXWEL2, w.MNWCB, w.MNWPRT);
    }

    const std::int64_t first = sim.RX.next();
    w.MNWTAB = sim.RX.reserve(static_cast<std::int64_t>(MNW_FIELDS) * (w.MXWEL2 + 1));
    w.MNWHREF = sim.RX.reserve(sim.NUMCELL);
    io.write(out_unit, "(1X,I6,' ELEMENTS IN X ARRAY ARE USED FOR MNW1')", sim.RX.next() - first);
    if (w.MNWFILES[1] != 0)
        io.write(std::abs(w.MNWFILES[1]),
                 "('SiteID',26X,' Entry','  NODE',5X,'Total_Time',8X,'Q',5X,'H-Well',5X,'H-Cell',5X,'QW-Avg')");
    if (w.MNWFILES[2] != 0)
        io.write(std::abs(w.MNWFILES[2]),
                 "('SiteID',30X,' Entry',5X,'Total_Time',10X,'Qin',10X,'Qout',10X,'Qsum',5X,'H-Well',5X,'QW-Avg')");
}

void allocate_MNWSITE(Simulation& sim) {
    Gwf1Mnw1& w = sim.mnw;
    try {
        // NO-PRINT marks a node without a site name. GWF1MNW1RP compares against this text when it
        // looks for the name of a multi-node well.
        w.MNWSITE.assign(static_cast<std::size_t>(w.MXWEL2 > 0 ? w.MXWEL2 : 0), FixedStr<32>("NO-PRINT"));
    } catch (const std::bad_alloc&) {
        // The message goes to the listing as well as to the screen.
        constexpr std::string_view layout =
            "(1X,'ALLOCATION OF ARRAY MNWSITE FAILED,'/' RETURNED ERROR MESSAGE NUMBER: ',I6)";
        sim.io.write(CONSOLE, layout, 1);
        if (sim.io.is_open(sim.IULIST)) sim.io.write(sim.IULIST, layout, 1);
        USTOP(" ");
    }
}

// --- stress-period data -----------------------------------------------------------------

namespace {

// One entry line parsed into a node record and its site name.
struct Entry {
    float rec[MNW_FIELDS + 1] = {};  // [f] = field f
    FixedStr<32> site{"NO-PRINT"};
    bool mn = false, multi = false;
    bool unsigned_limit = false;  // no limiting head given and a rate of 0: the limit 0 x 1.0E26
};

// What the read of one period's list keeps from entry to entry.
struct PeriodList {
    int first_new = 1;                            // the first record of this call
    float HMAX = 0.0f;                            // the largest absolute reference head
    float QoffDef = 1.0E-25f, QonDef = 1.0E-25f;  // the switching fractions of entries that give none
    int counter = 1;                              // nodes of the well being read
    bool first_in_call = true;
    int rejected = 0;  // entries outside the grid or in inactive cells, and their rates
    float rejected_q = 0.0f;
    // For each record of this call, whether its limit is the default of a
    // line whose rate is 0.
    std::vector<bool> unsigned_limit;
};

// The reference heads of the cells (the heads at the start of the period,
// up to period MNWREFSP); returns the largest absolute reference head.
float reference_heads(Simulation& sim) {
    const Gwf1Mnw1& w = sim.mnw;
    float* HREF = sim.RX.ptr(w.MNWHREF);
    if (sim.PERNUM == 1) {
        const double* HNEW = sim.HNEW();
        for (int n = 0; n < sim.NUMCELL; ++n) HREF[n] = static_cast<float>(HNEW[n]);
    } else if (sim.PERNUM <= w.MNWREFSP) {
        const float* HPREV = sim.HPREV();
        for (int n = 0; n < sim.NUMCELL; ++n) HREF[n] = HPREV[n];
    }
    float HMAX = 0.0f;
    for (int n = 0; n < sim.NUMCELL; ++n) HMAX = std::max(HMAX, std::fabs(HREF[n]));
    return HMAX;
}

// The period's first line (item 5 of the file). Returns the number of
// entry lines, or -1 when the wells of the last period are reused; the
// table is emptied unless the line holds ADD.
int entry_count(Simulation& sim) {
    Gwf1Mnw1& w = sim.mnw;
    const std::string period = "THE FIRST LINE OF STRESS PERIOD " + std::to_string(sim.PERNUM);
    const MnwLine line = next_line(sim, period, "GWF1MNW1RP");
    const MnwLine U = mnw_upper(line);
    float v[8] = {};
    int missing = 0;
    QREAD(v, 1, U, missing);
    if (missing != 0) stop_at_line(sim, "NO NUMBER OF ENTRIES ON " + period, "GWF1MNW1RP");
    const double e_real = std::trunc(static_cast<double>(v[0]));
    if (e_real < 0) {
        sim.io.write(sim.IULIST, "('0','REUSING MNW1  FROM LAST STRESS PERIOD')");
        return -1;
    }
    if (e_real > 2.0e9) stop_at_line(sim, "THE NUMBER OF ENTRIES IS TOO LARGE", "GWF1MNW1RP");
    if (mnw_find(U, "ADD") <= 0) w.NWELL2 = 0;
    return static_cast<int>(e_real);
}

// Layer, row, column and rate of an entry line (item 6), as numbers or
// in the fixed fields of columns 1-40; the cell n and the position start0
// where the node values begin. False for an entry outside the grid or in an
// inactive cell that is not dry, which is counted as rejected.
bool read_cell_and_rate(Simulation& sim, const MnwLine& U, PeriodList& p, int& n, float& Q, int& start0) {
    float v[8] = {};
    int missing = 0;
    QREAD(v, 4, U, missing);
    int K = 0, I = 0, J = 0;
    if (missing > 0 || v[4] >= 0.5f) {
        const fmt::InItem items[] = {fmt::InItem(K), fmt::InItem(I), fmt::InItem(J), fmt::InItem(Q)};
        const fmt::ReadResult r = mnw_read_text(U.view().substr(0, 40), "(3I10,F10.0)", items);
        if (!r.ok()) stop_at_line(sim, "LAYER, ROW, COLUMN AND RATE CANNOT BE READ: " + r.message, "GWF1MNW1RP");
        start0 = 40;
    } else {
        K = IFRL(v[0]);
        I = IFRL(v[1]);
        J = IFRL(v[2]);
        Q = v[3];
        start0 = static_cast<int>(v[5]);  // one position after the rate's last character
    }
    if (K < 1 || K > sim.NUMLAY || I < 1 || I > sim.NUMROW || J < 1 || J > sim.NUMCOL) {
        p.rejected_q += Q;
        ++p.rejected;
        return false;
    }
    n = static_cast<int>(sim.cell(J, I, K)) + 1;
    if (std::fabs(sim.HNEW()[n - 1] - static_cast<double>(mnw_headdry(sim))) > SMALL && sim.IBOUND()[n - 1] == 0) {
        p.rejected_q += Q;
        ++p.rejected;
        return false;
    }
    return true;
}

// Qoff and Qon from QCUT (rates) or %CUT (percentages), and with
// DEFAULT the fractions of the period's later entries.
void read_switching_fractions(const MnwLine& U, float Q, float* r, PeriodList& p) {
    const int k1 = mnw_find(U, "QCUT"), k2 = mnw_find(U, "%CUT");
    if (!(k1 + k2 > 0 && std::fabs(Q) > SMALL)) return;
    float c[4] = {};
    int cm = 0;
    QREAD_FROM(c, 2, U, k1 + k2 + 5, cm);
    if (cm >= 2) return;
    if (cm == 1) c[1] = c[0];
    if (k1 > 0) {
        c[0] = c[0] * 100.0f / Q;
        c[1] = c[1] * 100.0f / Q;
    }
    r[13] = c[0] / 100.0f;
    r[14] = c[1] / 100.0f;
    if (U.view().substr(static_cast<std::size_t>(k1 + k2 + 4)).find("DEFAULT") != std::string_view::npos) {
        p.QoffDef = r[13];
        p.QonDef = r[14];
    }
}

// The nonlinear loss coefficient after CP:, when the loss is nonlinear.
void read_loss_coefficient(const MnwLine& U, bool nonlinear, float* r) {
    r[16] = 0.0f;
    const int kc = mnw_find(U, "CP:");
    if (kc > 0 && nonlinear) {
        float c[3] = {};
        int cm = 0;
        QREAD_FROM(c, 1, U, kc + 3, cm);
        if (cm == 0) r[16] = c[0];
    }
}

// The site name after SITE, from the line as read; the keyword,
// its separator and the name are blanked in U.
void read_site(Simulation& sim, const MnwLine& line, MnwLine& U, Entry& en) {
    const int ks = mnw_find(U, "SITE");
    if (ks <= 0) return;
    // Blanks between the separator and the name do not start an empty name.
    std::size_t i = static_cast<std::size_t>(ks - 1 + 5);
    while (i < MnwLine::size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string name;
    for (; i < MnwLine::size() && name.size() < 32; ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') break;
        name += c;
    }
    if (name.empty()) stop_at_line(sim, "SITE IS NOT FOLLOWED BY A SITE NAME", "GWF1MNW1RP");
    en.site = name;
    const std::size_t last = i - 1;
    for (std::size_t i = static_cast<std::size_t>(ks - 1); i <= last && i < MnwLine::size(); ++i) U[i] = ' ';
}

// The node values from the rest of the line (QW param,
// Rw, skin, Hlim, Href, group), their defaults, and whether the node
// continues the previous entry's well (MN, MULTI).
void read_node_values(const MnwLine& U, int start0, int m_own, float Href_default, float HMAX, int S, Entry& en) {
    float* r = en.rec;
    MnwLine R = U;
    for (int i = 0; i < start0 && i < 256; ++i) R[static_cast<std::size_t>(i)] = ' ';
    const int kz = mnw_find(R, "ZONE");
    if (kz > 0)
        for (std::size_t i = static_cast<std::size_t>(kz - 1); i < MnwLine::size(); ++i) R[i] = ' ';
    float nv[8] = {};
    int M = 0;
    QREAD(nv, 6, R, M);
    for (int f = 0; f < 6 - M; ++f) r[4 + f] = nv[f];
    if (M > 0) r[9] = static_cast<float>(m_own);
    if (M >= 2 || std::fabs(r[8]) > HMAX) r[8] = Href_default;
    if (mnw_find(U, "DD") > 0) r[7] = static_cast<float>(S) * r[7] + r[8];
    if (M > 2) r[7] = static_cast<float>(S) * 1.0E26f;
    en.unsigned_limit = M > 2 && S == 0;
    if (M > 3) r[6] = 0.0f;
    if (M > 4) r[5] = 0.0f;
    if (M > 5) r[4] = -1.0f;
    en.multi = mnw_find(R, "MULTI") > 0 && std::fabs(r[5]) > SMALL;
    en.mn = !en.multi && mnw_find(R, "MN") > 0 && std::fabs(r[5]) > SMALL;
}

// Appends record REC of the entry EN as node NWELL2+1; more nodes than
// MXWEL2 stop the run before any record beyond the table is written.
void append_record(Simulation& sim, const float* rec, const Entry& en, bool own_record, PeriodList& p) {
    Gwf1Mnw1& w = sim.mnw;
    if (w.NWELL2 + 1 > w.MXWEL2) {
        sim.io.write(sim.IULIST, "('0','nwell2(',I4,') IS GREATER THAN mxwel2(',I4,')')", w.NWELL2 + 1, w.MXWEL2);
        sim.io.write(sim.IULIST, "(1X,A)", "MNW1 INPUT, " + w.reader.place() + " -- STOP EXECUTION (GWF1MNW1RP)");
        USTOP(" ");
    }
    ++w.NWELL2;
    float* T = w.table(sim);
    for (int f = 1; f <= MNW_FIELDS; ++f) mnw(T, w.NWELL2, f) = rec[f];
    w.MNWSITE[static_cast<std::size_t>(w.NWELL2 - 1)] = en.site;
    p.unsigned_limit.push_back(own_record && en.unsigned_limit);
}

// The entry of cell n joins the table; a node that continues a
// well takes the node counter, and MULTI first adds a node for every cell
// from the previous entry's cell to this one.
void add_entry(Simulation& sim, Entry& en, int n, PeriodList& p) {
    Gwf1Mnw1& w = sim.mnw;
    float* r = en.rec;
    if ((en.mn || en.multi) && p.first_in_call) {
        sim.io.write(sim.IULIST, "(1X,A)",
                     "WARNING: " + w.reader.place() +
                         " CONTINUES A WELL, BUT IT IS THE FIRST ENTRY READ IN STRESS "
                         "PERIOD " +
                         std::to_string(sim.PERNUM) + "; IT STARTS A NEW WELL");
        en.mn = en.multi = false;
    }
    p.first_in_call = false;

    float* T = w.table(sim);
    if (en.multi) {
        // The well goes on through every cell from the previous entry's
        // cell to this one, one node per cell.
        const int prev = IFRL(mnw(T, w.NWELL2, 1));
        const int step = IDIRECT(prev, n, sim.NUMCOL, sim.NUMROW);
        if (prev == n || (n - prev) % step != 0)
            stop_at_line(
                sim, "MULTI: THE STEPS FROM CELL " + std::to_string(prev) + " DO NOT REACH CELL " + std::to_string(n),
                "GWF1MNW1RP");
        for (int c = prev + step; c != n; c += step) {
            float mid[MNW_FIELDS + 1] = {};
            const int before = w.NWELL2;
            mid[1] = static_cast<float>(c);
            for (int f : {4, 5, 6, 9, 16}) mid[f] = mnw(T, before, f);
            mid[8] = -1.0E31f;
            mid[7] = static_cast<float>(++p.counter);
            append_record(sim, mid, en, false, p);
        }
        r[8] = -1.0E31f;
        r[7] = static_cast<float>(++p.counter);
    } else if (en.mn) {
        r[8] = -1.0E31f;
        r[7] = static_cast<float>(++p.counter);
    } else {
        p.counter = 1;
    }
    append_record(sim, r, en, true, p);
}

// Entry line e of the period's E, in the order above.
void read_entry(Simulation& sim, int e, int E, PeriodList& p) {
    Gwf1Mnw1& w = sim.mnw;
    const MnwLine line = next_line(
        sim,
        "ENTRY " + std::to_string(e) + " OF " + std::to_string(E) + " OF STRESS PERIOD " + std::to_string(sim.PERNUM),
        "GWF1MNW1RP");
    MnwLine U = mnw_upper(line);
    int n = 0, start0 = 0;
    float Q = 0.0f;
    if (!read_cell_and_rate(sim, U, p, n, Q, start0)) return;
    Entry en;
    float* r = en.rec;
    r[1] = static_cast<float>(n);
    r[2] = r[3] = r[17] = Q;
    r[13] = p.QoffDef;
    r[14] = p.QonDef;
    const int S = std::fabs(Q) <= SMALL ? 0 : (Q > 0 ? 1 : -1);
    read_switching_fractions(U, Q, r, p);
    read_loss_coefficient(U, w.MNWPOWER > 1.001f, r);
    read_site(sim, line, U, en);
    read_node_values(U, start0, w.NWELL2 + 1, sim.RX.ptr(w.MNWHREF)[n - 1], p.HMAX, S, en);
    add_entry(sim, en, n, p);
}

// Each multi-node well among the records of this call gets its
// desired rate, summed, on its last node, with the limit and reference of
// its first line; every node the well's site.
void group_multi_node_wells(Simulation& sim, const PeriodList& p) {
    Gwf1Mnw1& w = sim.mnw;
    float* T = w.table(sim);
    for (int i = p.first_new; i <= w.NWELL2; ++i) {
        if (!(mnw(T, i, 8) < -1.0E30f && !(mnw(T, i + 1, 8) < -1.0E30f))) continue;
        const int IEND = i, IFIRST = IEND - IFRL(mnw(T, IEND, 7)) + 1;
        const float Hlim0 = mnw(T, IFIRST, 7), Href0 = mnw(T, IFIRST, 8);
        float QTOT = 0.0f;
        FixedStr<32> site("NO-PRINT");
        for (int m = IFIRST; m <= IEND; ++m) {
            QTOT += mnw(T, m, 2);
            if (!(w.MNWSITE[static_cast<std::size_t>(m - 1)] == "NO-PRINT"))
                site = w.MNWSITE[static_cast<std::size_t>(m - 1)];
        }
        for (int m = IFIRST; m <= IEND; ++m) {
            mnw(T, m, 2) = 0.0f;
            mnw(T, m, 7) = mnw(T, m, 8) = 1.0E31f;
            w.MNWSITE[static_cast<std::size_t>(m - 1)] = site;
        }
        mnw(T, IFIRST, 7) = static_cast<float>(IEND);
        mnw(T, IEND, 2) = QTOT;
        mnw(T, IEND, 7) = Hlim0;
        mnw(T, IEND, 8) = Href0;
        // A first line of rate 0 without a limiting head gives no sign to the
        // default limit: the well's desired rate does, so that the limit
        // stays out of reach as for every well that gives none.
        const int QS = std::fabs(QTOT) <= SMALL ? 0 : (QTOT > 0 ? 1 : -1);
        if (p.unsigned_limit[static_cast<std::size_t>(IFIRST - p.first_new)] && QS != 0) {
            mnw(T, IEND, 7) = static_cast<float>(QS) * 1.0E26f;
            sim.io.write(sim.IULIST,
                         "(1X,'THE FIRST LINE OF THE MULTI-NODE WELL OF NODES',I5,' TO',I5,' HAS THE RATE 0 AND NO',"
                         "' LIMITING HEAD:',/1X,'THE WELL''S LIMIT TAKES THE SIGN OF ITS DESIRED RATE',1P,E12.4,"
                         "' AND IS',E12.4)",
                         IFIRST, IEND, QTOT, mnw(T, IEND, 7));
        }
    }
}

// The rejected entries, then the list of nodes with their
// cell-to-well conductances (kept in field 11).
void print_well_list(Simulation& sim, const PeriodList& p) {
    Units& io = sim.io;
    Gwf1Mnw1& w = sim.mnw;
    const int out_unit = sim.IULIST;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;
    float* T = w.table(sim);
    if (p.rejected > 0) {
        io.write(out_unit, "('0',5X,I5,A50)", p.rejected, " wells were outside of the model domain.");
        io.write(out_unit, "('0',A34,G14.5)", "The rejected pumpage totaled: ", p.rejected_q);
    }
    io.write(out_unit, "('0',10X,I5,' MNW WELLS')", w.NWELL2);
    io.write(out_unit,
             "(3X,' No.',3X,'Lay',3X,'Row',3X,'Col',4X,'Stress',3X,'QW param',6X,'Rw',7X,'Skin',4X,'WL Limit',4X,"
             "'WL Refer',3X,'NonLinear Cp',2X,'QW Group',2X,'Cell-To-Well',2X,'Min-Qoff',2X,'Min-Qon',2X,"
             "'Site Identifier ')");
    const MnwAquifer A = mnw_aquifer(sim);
    const fmt::CompiledFormat& row = fmt::compile("(1X,4I6,6(1X,G10.4),G13.6,I10,G13.6,2F10.3,2X,A32)");
    float lim = 0.0f, ref = 0.0f;
    for (int m = 1; m <= w.NWELL2; ++m) {
        const int n = IFRL(mnw(T, m, 1));
        const int K = (n - 1) / (NUMCOL * NUMROW) + 1, I = ((n - 1) % (NUMCOL * NUMROW)) / NUMCOL + 1,
                  J = (n - 1) % NUMCOL + 1;
        const float Rw = mnw(T, m, 5);
        float C = 0.0f;
        if (Rw >= -SMALL) {
            C = CEL2WEL(A, n, Rw, mnw(T, m, 6), mnw(T, m, 3), mnw(T, m, 16));
            if (Rw < SMALL) C *= 1000.0f;
        } else {
            C = -Rw;
        }
        mnw(T, m, 11) = C;
        if (mnw(T, m, 8) <= 1.0E30f) {
            lim = mnw(T, m, 7);
            ref = mnw(T, m, 8);
        } else if (mnw(T, m, 7) < 1.0E30f) {
            const int iend = IFRL(mnw(T, m, 7));
            lim = mnw(T, iend, 7);
            ref = mnw(T, iend, 8);
        }
        io.write(out_unit, row, m, K, I, J, mnw(T, m, 3), mnw(T, m, 4), Rw, mnw(T, m, 6), lim, ref, mnw(T, m, 16),
                 IFRL(mnw(T, m, 9)), C, mnw(T, m, 13) * 100.0f, mnw(T, m, 14) * 100.0f,
                 w.MNWSITE[static_cast<std::size_t>(m - 1)]);
    }
}

// At time zero, the index lines of the BYNODE file (a line per
// node) and of the QSUM file (a line per multi-node well).
void write_site_index_lines(Simulation& sim) {
    Units& io = sim.io;
    const Gwf1Mnw1& w = sim.mnw;
    float* T = sim.mnw.table(sim);
    if (w.MNWFILES[1] != 0)
        for (int m = 1; m <= w.NWELL2; ++m)
            io.write(std::abs(w.MNWFILES[1]), "(A32,1X,2I8)", w.MNWSITE[static_cast<std::size_t>(m - 1)], m,
                     IFRL(mnw(T, m, 1)));
    if (w.MNWFILES[2] != 0)
        for (int m = 1; m <= w.NWELL2; ++m)
            if (mnw(T, m, 8) > 1.0E30f && mnw(T, m, 7) < 1.0E30f)
                io.write(std::abs(w.MNWFILES[2]), "(A32,1X,I5.5,'-',I5.5)", w.MNWSITE[static_cast<std::size_t>(m - 1)],
                         m, IFRL(mnw(T, m, 7)));
}

}  // namespace

void GWF1MNW1RP(Simulation& sim) {
    Gwf1Mnw1& w = sim.mnw;
    w.MNWTOL = sim.HCLOSE;
    w.formulated_conductances = false;
    if (w.MNWSITE.size() < static_cast<std::size_t>(w.MXWEL2))
        w.MNWSITE.resize(static_cast<std::size_t>(w.MXWEL2), FixedStr<32>("NO-PRINT"));

    PeriodList p;
    p.HMAX = reference_heads(sim);
    const int E = entry_count(sim);
    if (E <= 0) return;
    p.first_new = w.NWELL2 + 1;
    for (int e = 1; e <= E; ++e) read_entry(sim, e, E, p);
    float* T = w.table(sim);
    mnw(T, w.NWELL2 + 1, 8) = 0.0f;

    group_multi_node_wells(sim, p);
    for (int m = 1; m <= w.NWELL2; ++m) mnw(T, m, 15) = mnw(T, m, 2);

    if (w.MNWPRT == 0)
        print_well_list(sim, p);
    else
        sim.io.print(sim.IULIST, "WELLS WILL NOT BE PRINTED");
    if (sim.TSIM < 1.0E-26f) write_site_index_lines(sim);
}

}  // namespace vld
