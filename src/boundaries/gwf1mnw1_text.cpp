// Free-text input routines of the multi-node well package.
#include "boundaries/gwf1mnw1_text.hpp"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// Has to equal the width of MnwLine, because QREAD_FROM, ITXEND and SHORTEN use it as the bound
// when they index or cut a line.
constexpr int LEN = 256;

// Reads a word with the rules of F input without implied decimals: an
// optional sign, digits with at most one decimal point (at least one digit),
// then optionally an exponent: a letter E, D or Q with an optional sign, or
// a sign alone, followed by digits.
bool read_f_word(std::string_view w, float& value) {
    std::size_t i = 0;
    // The word is rebuilt character by character in a spelling strtof accepts, so the conversion
    // at the end sees only what these rules let through.
    std::string text;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) text += w[i++];
    int digits = 0;
    bool point = false;
    // A second decimal point ends this loop and is then refused as an exponent, so "1.2.3" is not
    // a number.
    while (i < w.size() && (std::isdigit(static_cast<unsigned char>(w[i])) || (w[i] == '.' && !point))) {
        if (w[i] == '.')
            point = true;
        else
            ++digits;
        text += w[i++];
    }
    if (digits == 0) return false;
    if (i < w.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(w[i])));
        if (c == 'E' || c == 'D' || c == 'Q')
            ++i;
        else if (c != '+' && c != '-')
            return false;
        // D, Q and a bare sign are all rewritten as E, since strtof knows only E for decimal
        // exponents: "1.5D3" becomes "1.5E3" and "2-3" becomes "2E-3".
        text += 'E';
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) text += w[i++];
        int exp_digits = 0;
        while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) {
            text += w[i++];
            ++exp_digits;
        }
        // Refuses an exponent without digits ("1E") and anything left after it ("1E5x").
        if (exp_digits == 0 || i != w.size()) return false;
    }
    value = std::strtof(text.c_str(), nullptr);
    // A word too large for a float, such as "1E99", converts to infinity and is refused; value has
    // been overwritten by then, so callers use it only on true.
    return std::isfinite(value);
}

// One text as the only record of a formatted read.
struct OneRecord final : fmt::RecordSource {
    std::string_view text;
    bool given = false;
    bool next(std::string_view& line) override {
        // The second request reports the end of input, so a format that asks for another record
        // cannot see the text twice.
        if (given) return false;
        given = true;
        line = text;
        return true;
    }
};

bool contains(const MnwLine& s, std::string_view word) { return s.view().find(word) != std::string_view::npos; }

}  // namespace

fmt::ReadResult mnw_read_text(std::string_view TEXT, std::string_view FORMAT, std::span<const fmt::InItem> ITEMS) {
    OneRecord src;
    src.text = TEXT;
    return fmt::read_formatted(fmt::compile(FORMAT), ITEMS, src);
}

// The copy keeps every character at its position, so NCREAD can search the copy and apply the
// positions found to the original line.
MnwLine mnw_upper(const MnwLine& LINE) {
    MnwLine u = LINE;
    for (std::size_t i = 0; i < MnwLine::size(); ++i)
        u[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(u[i])));
    return u;
}

int mnw_find(const MnwLine& LINE, std::string_view WORD) {
    const std::size_t at = LINE.view().find(WORD);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string MnwReader::place() const { return "LINE " + std::to_string(last_line) + " OF FILE " + last_file; }

void MnwReader::reset() {
    aux.reset();
    aux_name.clear();
    aux_line = main_line = last_line = 0;
    last_file.clear();
    // The stored pending line can stay as it is, because NCREAD looks at it only while this flag
    // is set.
    pending = false;
}

// There is a single slot: stepping back twice without a read between them still returns just the
// one line. The file positions and line counters do not move.
void mnw_step_back(MnwReader& rd) {
    rd.pending = true;
    rd.pending_line = rd.last_returned;
    rd.pending_flag = rd.last_flag;
    rd.pending_file = rd.last_file;
    rd.pending_place = rd.last_line;
}

void NCREAD(Units& io, MnwReader& rd, int IN, MnwLine& LINE, int& FLAG) {
    FLAG = 0;
    // A stepped-back line is served before any file is touched. Its place and flag are restored
    // too, so messages name the right line and it can be stepped back again.
    if (rd.pending) {
        rd.pending = false;
        LINE = rd.pending_line;
        FLAG = rd.pending_flag;
        rd.last_file = rd.pending_file;
        rd.last_line = rd.pending_place;
        rd.last_returned = LINE;
        rd.last_flag = FLAG;
        return;
    }
    // Copies LINE as it stands for a later step back, so it must run after the line has its final
    // contents.
    auto finish = [&](int flag) {
        FLAG = flag;
        rd.last_returned = LINE;
        rd.last_flag = flag;
    };
    for (;;) {
        std::string text;
        bool got = false;
        if (rd.aux) {
            got = static_cast<bool>(std::getline(*rd.aux, text));
            if (got) {
                if (!text.empty() && text.back() == '\r') text.pop_back();
                ++rd.aux_line;
                rd.last_file = rd.aux_name;
                rd.last_line = rd.aux_line;
            }
        } else {
            got = io.read_line(IN, text).ok();
            if (got) {
                ++rd.main_line;
                rd.last_file = io.name_of(IN);
                rd.last_line = rd.main_line;
            }
        }
        bool end = !got;
        if (got) {
            LINE = text;  // cut at 256 characters
            if (LINE[0] == '#') continue;
            // The cut comes before the upper-case copy is made, so markers and keywords behind "!"
            // have no effect: "5 ! <STOP>" returns flag 0.
            const std::size_t bang = LINE.view().find('!');
            if (bang != std::string_view::npos)
                for (std::size_t i = bang; i < MnwLine::size(); ++i) LINE[i] = ' ';
            const MnwLine U = mnw_upper(LINE);
            const std::size_t colon = LINE.view().find(':');
            if (colon != std::string_view::npos && contains(U, "REDIRECT")) {
                if (rd.aux) {
                    const std::string msg = "A REDIRECTION INSIDE THE AUXILIARY INPUT FILE " + rd.aux_name + " (" +
                                            rd.place() + ") IS NOT ALLOWED: ONE LEVEL OF REDIRECTION EXISTS";
                    io.print(CONSOLE, msg);
                    USTOP(" ");
                }
                // Taken from LINE and not from the upper-case copy, to keep the case of the file
                // name. Leading blanks go and the name ends at the first double blank, so single
                // blanks inside survive: ": my file.txt  note" gives "my file.txt".
                std::string name(LINE.view().substr(colon + 1, 128));
                const std::size_t first = name.find_first_not_of(' ');
                name = first == std::string::npos ? std::string() : name.substr(first);
                const std::size_t dbl = name.find("  ");
                if (dbl != std::string::npos) name.resize(dbl);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                auto f = std::make_unique<std::ifstream>(name);
                if (name.empty() || !f->is_open()) {
                    io.print(CONSOLE);
                    io.print(CONSOLE, "  ERROR opening auxillary input file  ");
                    io.print(CONSOLE);
                    io.write(CONSOLE, "(2X,' The file:',2X,A40,' does not exist.')", name);
                    io.print(CONSOLE);
                    io.print(CONSOLE, "  (REDIRECTION ON " + rd.place() + ")");
                    USTOP(" ");
                }
                // No output of the run may be opened over the file it reads.
                io.keep_input_file(name, "THE AUXILIARY INPUT FILE OF THE REDIRECTION ON " + rd.place());
                // Setting aux switches the next pass of the loop to the new file. main_line is
                // left alone, so numbering continues correctly on return.
                rd.aux = std::move(f);
                rd.aux_name = name;
                rd.aux_line = 0;
                continue;
            }
            if (contains(U, "CONTROL") && contains(U, "RETURN")) {
                end = true;
            } else {
                int flag = 0;
                const int e = mnw_find(U, "<END>");
                if (e > 0) {
                    flag = 1;
                    // e is 1-based and the marker has five characters, so index e + 4 is the first
                    // one behind it. In "10 <END> 20", e is 4, the marker fills indices 3 to 7 and
                    // blanking starts at 8.
                    for (std::size_t i = static_cast<std::size_t>(e) + 4; i < MnwLine::size(); ++i) LINE[i] = ' ';
                }
                // Searches the copy made before the blanking, so a "<STOP>" behind "<END>" is
                // still found and its flag 2 wins.
                if (contains(U, "<STOP>")) flag = 2;
                finish(flag);
                return;
            }
        } else {
            LINE = "";
        }
        if (end) {
            LINE[0] = 'E';
            LINE[1] = 'O';
            LINE[2] = 'F';
            // The end of the auxiliary file is not reported to the caller: the file is closed and
            // reading resumes in the main unit after the redirection line.
            if (rd.aux) {
                rd.aux.reset();
                continue;
            }
            finish(-1);
            return;
        }
    }
}

void QREAD_FROM(float* VALS, int NI, const MnwLine& LINE, int FROM, int& MISSING) {
    std::string work(LINE.view());
    // Blanking the front instead of cutting it off keeps the reported position relative to the
    // whole line.
    for (int i = 0; i < FROM - 1 && i < LEN; ++i) work[static_cast<std::size_t>(i)] = ' ';
    for (char& c : work)
        if (c == '\t' || c == ',' || c == ':' || c == '=') c = ' ';
    int n = 0, skipped = 0, p = LEN;
    std::size_t i = 0;
    // Stops at the NI-th number, so later words are not counted as skipped. With NI = 2, "Q = 5,
    // abc 7" gives 5 and 7, a skipped count of 2 and position 12.
    while (i < work.size() && n < NI) {
        if (work[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t q = work.find(' ', i);
        if (q == std::string::npos) q = work.size();
        float v = 0.0f;
        if (read_f_word(std::string_view(work).substr(i, q - i), v)) {
            VALS[n++] = v;
            p = static_cast<int>(q);  // 1-based position of the word's last character
        } else {
            ++skipped;
        }
        i = q;
    }
    if (n < NI) p = LEN;
    MISSING = NI - n;
    VALS[NI] = static_cast<float>(skipped);
    VALS[NI + 1] = static_cast<float>(p);
}

void QREAD(float* VALS, int NI, const MnwLine& LINE, int& MISSING) { QREAD_FROM(VALS, NI, LINE, 1, MISSING); }

int IFRL(float X) {
    // Adding the half in double avoids float rounding, which would lift the float just below 0.5
    // up to 1. 2.5 gives 3 and -2.5 gives -3.
    const double r = std::trunc(std::fabs(static_cast<double>(X)) + 0.5);
    // The negated test also catches NaN, which returns INT_MAX. The lower limit is -INT_MAX, not
    // INT_MIN.
    if (!(r < static_cast<double>(INT_MAX))) return X < 0 ? -INT_MAX : INT_MAX;
    return X < 0 ? -static_cast<int>(r) : static_cast<int>(r);
}

int IDIRECT(int FROM, int TO, int NUMCOL, int NUMROW) {
    // 64-bit arithmetic keeps the difference and the layer size from overflowing int.
    const long long d = static_cast<long long>(TO) - FROM;
    const long long ad = d < 0 ? -d : d;
    const long long layer = static_cast<long long>(NUMCOL) * NUMROW;
    long long step = NUMCOL;
    // With 10 columns and 5 rows, going from cell 1 to 61 steps 50, to 21 steps 10 and to 4 steps
    // 1; from 61 to 1 it steps -50. Equal cells give 1.
    if (ad >= layer) step = layer;
    if (ad < NUMCOL) step = 1;
    return static_cast<int>(d < 0 ? -step : step);
}

int ITXEND(const MnwLine& LINE) {
    for (int i = LEN; i >= 1; --i)
        if (LINE[static_cast<std::size_t>(i - 1)] != ' ') return i;
    return 1;
}

MnwLine SHORTEN(const MnwLine& LINE, const std::string& KEY, int N) {
    // Clamped because a negative N would turn into a huge length in substr. With N = 0 the key is
    // empty and matches at the start of the line.
    N = N < 0 ? 0 : (N > LEN ? LEN : N);
    const std::string key = KEY.substr(0, static_cast<std::size_t>(N));
    const std::string_view s = LINE.view();
    const std::size_t k = s.find(key);
    if (k == std::string_view::npos) return MnwLine("???????");
    const std::size_t c1 = s.find(':', k + key.size());
    if (c1 == std::string_view::npos) return MnwLine("");
    const std::size_t c2 = s.find(':', c1 + 1);
    // The length c2 - c1 takes in the closing colon: for key "FILE", "FILE:abc:X" has colons at 4
    // and 8 and yields "abc:". Without a second colon the rest of the line is returned.
    return MnwLine(c2 == std::string_view::npos ? s.substr(c1 + 1) : s.substr(c1 + 1, c2 - c1));
}

void CONDEN(MnwLine& LINE, int N) {
    N = N < 0 ? 0 : (N > 64 ? 64 : N);
    std::string kept;
    // Characters past N are dropped, not kept behind the closed-up text: "a b c" becomes "ab" with
    // N = 3 and "abc" with N = 5.
    for (int i = 0; i < N; ++i)
        if (LINE[static_cast<std::size_t>(i)] != ' ') kept += LINE[static_cast<std::size_t>(i)];
    LINE = kept;
}

void BAKPED(Units& io, int N, int IU) {
    // Zero or a negative N leaves the unit where it is.
    for (int i = 0; i < N; ++i) io.backspace(IU);
}

}  // namespace vld
