/*
 * Cuts input lines into words and numbers and supplies the text, unit, sort and fill helpers that
 * go with this. Control runs along a line through a column cursor: each URWORD call starts at
 * COLNEXT, reports the word as 1-based columns and leaves the cursor behind it, so calls must
 * follow the order of the fields. URDCOM delivers the line to be parsed, and the two OPEN/CLOSE
 * routines are thin layers over URWORD. No parsing state is kept between calls except in the
 * caller's line and cursor.
 */
#include "global/utl6.hpp"

#include <cstring>

#include "global/one_record.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// A run of delimiters counts as one, so "A,,B" holds two words and no empty one between them.
bool is_delimiter(char c) { return c == ' ' || c == ',' || c == '\t'; }

}  // namespace

void URWORD(Units& io, char* LINE, int LL, int& COLNEXT, int& WORDFIRST, int& WORDLAST, int CONVCODE, int& N, float& R,
            int out_unit, int IN) {
    const int L = LL - 1;
    // This blank is what WORDFIRST = WORDLAST = LL points at when no word is found, so the caller
    // then gets one blank rather than an invalid range. It also clears an "E" left by an earlier
    // failed conversion.
    LINE[LL - 1] = ' ';
    WORDFIRST = LL;
    WORDLAST = LL;
    if (COLNEXT >= 1 && COLNEXT <= L) {
        int i = COLNEXT;
        while (i <= L && is_delimiter(LINE[i - 1])) ++i;
        if (i > L) {
            // Parks the cursor beyond L, so further calls on this line skip the scan and again
            // report the blank column.
            COLNEXT = LL;
        } else {
            int first = i;
            int j;
            if (LINE[first - 1] == '\'') {
                ++first;
                j = first;
                while (j <= L && LINE[j - 1] != '\'') ++j;
            } else {
                j = first;
                while (j <= L && !is_delimiter(LINE[j - 1])) ++j;
            }
            // j is the column that ended the word (LL when the line ran out).
            const int last = j - 1;
            // Steps over the character that ended the word, be it a delimiter or the closing
            // apostrophe. For "AB,CD" from column 1, j stops at 3, the word is columns 1 to 2 and
            // the next search starts at 4.
            COLNEXT = j + 1;
            // An empty pair of apostrophes gives last = first - 1; the word then stays the blank
            // column LL, though the cursor has moved past the pair.
            if (last >= first) {
                WORDFIRST = first;
                WORDLAST = last;
                if (CONVCODE == 1) {
                    for (int k = WORDFIRST; k <= WORDLAST; ++k) {
                        char& c = LINE[k - 1];
                        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                    }
                    return;
                }
            }
        }
    }
    if (CONVCODE != 2 && CONVCODE != 3) return;

    const std::string_view word(LINE + WORDFIRST - 1, static_cast<std::size_t>(WORDLAST - WORDFIRST + 1));
    // The word has to fit the 30-column field below; a longer one is treated as a conversion error
    // without being read.
    bool ok = word.size() <= 30;
    if (ok) {
        char field[30];
        std::memset(field, ' ', sizeof field);
        // Right-justifies the word, so "12" fills columns 29 and 30 and no blanks follow the
        // digits.
        std::memcpy(field + 30 - word.size(), word.data(), word.size());
        OneRecord src(std::string_view(field, 30));
        if (CONVCODE == 2) {
            std::int32_t value = 0;
            const fmt::InItem item(value);
            static const fmt::CompiledFormat& i30 = fmt::compile("(I30)");
            ok = fmt::read_formatted(i30, std::span<const fmt::InItem>(&item, 1), src).ok();
            // N is assigned only after a successful read, and R is not touched by an integer
            // conversion.
            if (ok) N = value;
        } else {
            float value = 0.0f;
            const fmt::InItem item(value);
            static const fmt::CompiledFormat& f30 = fmt::compile("(F30.0)");
            ok = fmt::read_formatted(f30, std::span<const fmt::InItem>(&item, 1), src).ok();
            if (ok) R = value;
        }
    }
    if (ok) return;

    // In this quiet mode the "E" is the only sign of failure, so the caller must test the last
    // column before the next URWORD call on the line blanks it.
    if (out_unit < 0) {
        N = 0;
        R = 0.0f;
        LINE[LL - 1] = 'E';
        return;
    }
    const std::string_view target = CONVCODE == 2 ? "AN INTEGER" : "A REAL NUMBER";
    const std::string whole(LINE, static_cast<std::size_t>(LL));
    const int unit = out_unit == 0 ? CONSOLE : out_unit;
    if (IN > 0) {
        io.write(unit, "(1X,/,1X,'FILE UNIT ',I4,' : ERROR CONVERTING \"',A,'\" TO ',A,' IN LINE:',/,1X,A)", IN, word,
                 target, whole);
    } else {
        io.write(unit, "(1X,/,1X,'KEYBOARD INPUT : ERROR CONVERTING \"',A,'\" TO ',A,' IN LINE:',/,1X,A)", word, target,
                 whole);
    }
    USTOP(" ");
}

std::string open_close_file_word(Units& io, FixedStr<200>& LINE, int& COLNEXT) {
    int wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    URWORD(io, LINE, COLNEXT, wordfirst, wordlast, 0, n, r, -1, 0);
    // When the line has no further word, the blank column LL is trimmed away and the result is
    // empty.
    return std::string(trim_right(word_at(LINE, wordfirst, wordlast)));
}

std::string open_close_file(Units& io, const FixedStr<200>& LINE) {
    // Works on a copy because URWORD changes the line: it blanks the last column and puts the
    // keyword in upper case. The file name is fetched without conversion and keeps its case.
    FixedStr<200> line = LINE;
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, -1, 0);
    if (word_at(line, wordfirst, wordlast) != "OPEN/CLOSE") return {};
    return open_close_file_word(io, line, colnext);
}

void URDCOM(Units& io, int IN, int out_unit, std::string& LINE) {
    for (;;) {
        const fmt::ReadResult r = io.read_line(IN, LINE);
        if (!r.ok()) {
            const std::string name = io.name_of(IN);
            io.write(out_unit > 0 ? out_unit : CONSOLE,
                     "(1X,/,1X,'END OF FILE ON UNIT ',I4,' (FILE \"',A,'\")',"
                     "' WHILE LOOKING FOR THE NEXT INPUT LINE -- STOP EXECUTION (URDCOM)')",
                     IN, name);
            USTOP(" ");
        }
        // An empty line is not a comment and is returned to the caller as data.
        if (LINE.empty() || LINE[0] != '#') return;
        if (out_unit > 0) {
            std::string_view text(LINE);
            if (text.size() > 79) text = text.substr(0, 79);
            io.write(out_unit, "(1X,A)", trim_right(text));
        }
    }
}

void UPCASE(char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
}

void UCASE(std::string_view SOURCE, char* TARGET, std::size_t tlen, int CASEDIR) {
    const int LN = NONB_LEN(SOURCE, static_cast<int>(SOURCE.size()));
    // Only the text up to the last non-blank has to fit; trailing blanks of SOURCE beyond tlen are
    // dropped silently.
    if (tlen < static_cast<std::size_t>(LN)) USTOP("STRING-LENGTH ERROR IN UCASE");
    const std::size_t n = std::min(tlen, SOURCE.size());
    std::memcpy(TARGET, SOURCE.data(), n);
    std::memset(TARGET + n, ' ', tlen - n);
    for (int i = 0; i < LN; ++i) {
        const char c = SOURCE[static_cast<std::size_t>(i)];
        if (CASEDIR > 0 && c >= 'a' && c <= 'z') TARGET[i] = static_cast<char>(c - 32);
        if (CASEDIR < 0 && c >= 'A' && c <= 'Z') TARGET[i] = static_cast<char>(c + 32);
    }
}

int NONB_LEN(std::string_view TEXT, int NCHAR) {
    // Limits NCHAR to the text's length, so a larger count cannot index past its end.
    if (NCHAR > static_cast<int>(TEXT.size())) NCHAR = static_cast<int>(TEXT.size());
    for (int i = NCHAR; i >= 1; --i)
        if (TEXT[static_cast<std::size_t>(i - 1)] != ' ') return i;
    return 0;
}

void UMESPR(Units& io, std::string_view MSG1, std::string_view MSG2, int out_unit) {
    io.write(out_unit, "(/1X,A,/1X,A)", MSG1, MSG2);
}

int IGETUNIT(const Units& io, int IFIRST, int ILAST) {
    // Starts at 1 even when IFIRST is lower. The unit found is not reserved: until it is opened,
    // another call can return the same number.
    for (int u = std::max(IFIRST, 1); u <= ILAST; ++u)
        if (!io.is_open(u)) return u;
    return -1;
}

void SHELLSORT(std::span<FixedStr<12>> A) {
    const int n = static_cast<int>(A.size());
    // Raises h to the first gap above n; the loop below divides before each pass. With n = 12, h
    // climbs 1, 4, 13 and the passes use 4 and then 1.
    int h = 1;
    while (h <= n) h = 3 * h + 1;
    do {
        h /= 3;
        for (int i = h + 1; i <= n; ++i) {
            const FixedStr<12> v = A[static_cast<std::size_t>(i - 1)];
            int j = i;
            while (!(A[static_cast<std::size_t>(j - h - 1)] < v)) {
                A[static_cast<std::size_t>(j - 1)] = A[static_cast<std::size_t>(j - h - 1)];
                j -= h;
                // Must come before the loop condition is tested again, since with j <= h the
                // element h places back would lie before the start of the array.
                if (j <= h) break;
            }
            A[static_cast<std::size_t>(j - 1)] = v;
        }
    } while (h > 1);
}

void UPOPRELARR(float* RARRAY, int NVALS, float RFILL) {
    for (int i = 0; i < NVALS; ++i) RARRAY[i] = RFILL;
}

}  // namespace vld
