// Edit-descriptor format engine: compilation, formatted and list-directed
// output and input.
//
// The output follows what gfortran 12 prints, detail for detail, because the
// system's printed tables are compared with those of its earlier Fortran
// incarnation. The places where gfortran had to be matched in a particular way
// are marked "gfortran:" below. The one deliberate difference is G editing of
// zero, see put_g().
//
// Item types against descriptors:
//   integers   I, G (G behaves as Iw, as gfortran does)
//   reals      F, E, ES, EN, D, G
//   logicals   L, G (as Lw)
//   texts      A, G (as Aw)
// Any other pairing throws FormatError, on output and on input alike (gfortran
// stops with a run-time error for most of them).
#include "platform/format.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

namespace vld::fmt {

namespace detail {

enum class Op : std::uint8_t {
    Literal,
    Skip,      // nX
    TabTo,     // Tn
    TabLeft,   // TLn
    TabRight,  // TRn
    Scale,     // kP
    SignDefault,
    SignPlus,
    BlankNull,
    BlankZero,
    Slash,
    Colon,
    GroupBegin,
    GroupEnd,
    End,
    // data edit descriptors (keep them last: is_data relies on it)
    I,
    F,
    E,
    ES,
    EN,
    D,
    G,
    L,
    A,
};

constexpr bool is_data(Op op) { return op >= Op::I; }

struct Node {
    Op op = Op::End;
    std::int32_t repeat = 1;  // data descriptors, slashes and groups
    std::int32_t w = 0;       // width; -1 for A without width; count for X, T, TL, TR; k for P
    std::int32_t d = -1;      // digits after the point; -1 when not given
    std::int32_t e = -1;      // exponent digits; -1 when not given
    std::int32_t m = -1;      // minimum digits of Iw.m; -1 when not given
    std::uint32_t link = 0;   // GroupBegin/GroupEnd partner; literal offset
    std::uint32_t len = 0;    // literal length
};

// Limits that keep every field inside the fixed conversion buffers.
constexpr int kMaxWidth = 1000;
constexpr int kMaxScale = 200;
constexpr int kMaxDepth = 32;

}  // namespace detail

using detail::Node;
using detail::Op;

class CompiledFormat {
public:
    std::string text;
    std::vector<Node> nodes;  // ends with Op::End
    std::string literals;
    std::uint32_t revert = 0;  // where format control resumes when items outrun the format
    bool revert_has_data = false;
};

namespace {

// ---------------------------------------------------------------------------
// Compilation
// ---------------------------------------------------------------------------

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Parser {
public:
    Parser(std::string_view text, CompiledFormat& f) : s_(text), f_(f) {}

    void run() {
        std::size_t first = 0;
        while (first < s_.size() && is_blank(s_[first])) ++first;
        std::size_t last = s_.size();
        while (last > first && is_blank(s_[last - 1])) --last;
        // Enclosing parentheses are optional: strip them only when the first
        // one is closed by the last character.
        if (first < last && s_[first] == '(' && matching_paren(first) == last - 1) {
            i_ = first + 1;
            list(0);
            if (i_ >= s_.size() || s_[i_] != ')') fail("missing ')'");
            ++i_;
            skip_blanks();
            if (i_ != s_.size()) fail("text after the closing parenthesis");
        } else {
            i_ = first;
            list(0);
            if (i_ < s_.size()) fail("unbalanced ')'");
        }
        Node end;
        end.op = Op::End;
        f_.nodes.push_back(end);
        f_.revert = revert_;
        for (std::size_t k = revert_; k < f_.nodes.size(); ++k)
            if (detail::is_data(f_.nodes[k].op)) f_.revert_has_data = true;
    }

private:
    static bool is_blank(char c) { return c == ' ' || c == '\t'; }

    [[noreturn]] void fail(const std::string& why) const {
        throw FormatError("invalid format \"" + std::string(s_) + "\": " + why + " (at column " +
                          std::to_string(std::min(i_, s_.size()) + 1) + ")");
    }

    // Index of the ')' that closes the '(' at open, skipping literals; npos if none.
    std::size_t matching_paren(std::size_t open) const {
        int depth = 0;
        for (std::size_t k = open; k < s_.size(); ++k) {
            const char c = s_[k];
            if (c == '\'' || c == '"') {
                for (++k; k < s_.size(); ++k) {
                    if (s_[k] == c) {
                        if (k + 1 < s_.size() && s_[k + 1] == c)
                            ++k;
                        else
                            break;
                    }
                }
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) return k;
            }
        }
        return std::string_view::npos;
    }

    void skip_blanks() {
        while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
    }
    char peek() {
        skip_blanks();
        return i_ < s_.size() ? upper(s_[i_]) : '\0';
    }
    // The significant character after the one peek() returns.
    char peek_second() {
        peek();
        const std::size_t save = i_;
        ++i_;
        const char c = peek();
        i_ = save;
        return c;
    }

    // Unsigned number; blanks between digits are insignificant, as anywhere
    // in a format.
    int number() {
        if (!is_digit(peek())) fail("number expected");
        long v = 0;
        while (is_digit(peek())) {
            v = v * 10 + (s_[i_] - '0');
            if (v > 100000000) fail("number too large");
            ++i_;
        }
        return static_cast<int>(v);
    }

    void add(const Node& n) { f_.nodes.push_back(n); }

    void list(int depth) {
        for (;;) {
            const char c = peek();
            if (c == '\0') {
                if (depth > 0) fail("missing ')'");
                return;
            }
            if (c == ')') {
                return;
            }
            if (c == ',') {
                ++i_;
                continue;
            }
            item(depth);
        }
    }

    void literal() {
        const char q = s_[i_++];
        std::string text;
        for (;;) {
            if (i_ >= s_.size()) fail("unterminated character string");
            const char c = s_[i_++];
            if (c == q) {
                if (i_ < s_.size() && s_[i_] == q) {
                    text.push_back(q);
                    ++i_;
                    continue;
                }
                break;
            }
            text.push_back(c);
        }
        add_literal(text);
    }

    void add_literal(std::string_view text) {
        Node n;
        n.op = Op::Literal;
        n.link = static_cast<std::uint32_t>(f_.literals.size());
        n.len = static_cast<std::uint32_t>(text.size());
        f_.literals.append(text);
        add(n);
    }

    void group(int depth, int repeat) {
        if (depth + 1 > detail::kMaxDepth) fail("groups nested too deeply");
        ++i_;  // '('
        const std::size_t begin = f_.nodes.size();
        Node b;
        b.op = Op::GroupBegin;
        b.repeat = repeat;
        add(b);
        list(depth + 1);
        if (peek() != ')') fail("missing ')'");
        ++i_;
        Node e;
        e.op = Op::GroupEnd;
        e.link = static_cast<std::uint32_t>(begin);
        f_.nodes[begin].link = static_cast<std::uint32_t>(f_.nodes.size());
        add(e);
        if (depth == 0) revert_ = static_cast<std::uint32_t>(begin);
    }

    void simple(Op op, int w = 0) {
        Node n;
        n.op = op;
        n.w = w;
        add(n);
    }

    void item(int depth) {
        char c = peek();
        if (c == '\'' || c == '"') return literal();
        if (c == '/') {
            ++i_;
            return simple(Op::Slash);
        }
        if (c == ':') {
            ++i_;
            return simple(Op::Colon);
        }
        if (c == '(') return group(depth, 1);

        bool has_number = false, has_sign = false, negative = false;
        int n = 0;
        if (c == '+' || c == '-') {
            has_sign = true;
            negative = c == '-';
            ++i_;
            if (!is_digit(peek())) fail("a sign must begin a scale factor such as -1P");
        }
        if (is_digit(peek())) {
            n = number();
            has_number = true;
        }
        c = peek();
        if (has_number) {
            if (c == 'P') {
                ++i_;
                if (n > detail::kMaxScale) fail("scale factor too large");
                return simple(Op::Scale, negative ? -n : n);
            }
            if (has_sign) fail("a signed number must be followed by P");
            switch (c) {
                case 'X': ++i_; return simple(Op::Skip, n);
                case 'H': {
                    ++i_;  // the n characters right after H are the text, blanks included
                    if (static_cast<std::size_t>(n) > s_.size() - i_) fail("Hollerith text runs past the end");
                    add_literal(s_.substr(i_, static_cast<std::size_t>(n)));
                    i_ += static_cast<std::size_t>(n);
                    return;
                }
                case '(':
                    if (n == 0) fail("repeat count must be positive");
                    return group(depth, n);
                case '/': {
                    ++i_;
                    if (n == 0) fail("repeat count must be positive");
                    Node s;
                    s.op = Op::Slash;
                    s.repeat = n;
                    return add(s);
                }
                default: break;
            }
            if (n == 0) fail("repeat count must be positive");
            return data(n);
        }
        switch (c) {
            case 'X': ++i_; return simple(Op::Skip, 1);
            case 'T': {
                ++i_;
                const char c2 = peek();
                if (c2 == 'L') {
                    ++i_;
                    return simple(Op::TabLeft, number());
                }
                if (c2 == 'R') {
                    ++i_;
                    return simple(Op::TabRight, number());
                }
                const int pos = number();
                if (pos < 1) fail("T position must be at least 1");
                return simple(Op::TabTo, pos);
            }
            case 'S': {
                ++i_;
                const char c2 = peek();
                if (c2 == 'P') {
                    ++i_;
                    return simple(Op::SignPlus);
                }
                if (c2 == 'S') ++i_;
                return simple(Op::SignDefault);
            }
            case 'B': {
                ++i_;
                const char c2 = peek();
                ++i_;
                if (c2 == 'N') return simple(Op::BlankNull);
                if (c2 == 'Z') return simple(Op::BlankZero);
                fail("BN or BZ expected");
            }
            case 'P': fail("P needs a scale factor in front");
            case '\0': fail("edit descriptor expected");
            default: return data(1);
        }
    }

    int width() {
        const int w = number();
        if (w > detail::kMaxWidth) fail("field width too large");
        return w;
    }
    int digits_after_point() {
        if (peek() != '.') fail("'.d' expected");
        ++i_;
        const int d = number();
        if (d > detail::kMaxWidth) fail("too many digits");
        return d;
    }
    void exponent_width(Node& n) {
        if (peek() == 'E' && is_digit(peek_second())) {
            ++i_;
            n.e = number();
            if (n.e < 1 || n.e > 9) fail("exponent width must be 1 to 9");
        }
    }

    void data(int repeat) {
        Node n;
        n.repeat = repeat;
        const char c = peek();
        ++i_;
        switch (c) {
            case 'I':
                n.op = Op::I;
                n.w = width();
                if (peek() == '.') {
                    ++i_;
                    n.m = number();
                    if (n.m > detail::kMaxWidth) fail("too many digits");
                }
                break;
            case 'F':
                n.op = Op::F;
                n.w = width();
                n.d = digits_after_point();
                break;
            case 'E': {
                const char c2 = peek();
                n.op = Op::E;
                if (c2 == 'S') {
                    n.op = Op::ES;
                    ++i_;
                } else if (c2 == 'N') {
                    n.op = Op::EN;
                    ++i_;
                }
                n.w = width();
                n.d = digits_after_point();
                exponent_width(n);
                break;
            }
            case 'D':
                n.op = Op::D;
                n.w = width();
                n.d = digits_after_point();
                break;
            case 'G':
                n.op = Op::G;
                n.w = width();
                if (peek() == '.') {
                    n.d = digits_after_point();
                    exponent_width(n);
                }
                break;
            case 'L':
                n.op = Op::L;
                n.w = width();
                break;
            case 'A':
                n.op = Op::A;
                n.w = is_digit(peek()) ? width() : -1;
                if (n.w == 0) fail("A width must be positive");
                break;
            default: --i_; fail(std::string("unknown edit descriptor '") + s_[i_] + "'");
        }
        if (n.w == 0 && n.op != Op::I && n.op != Op::F) fail("zero width is allowed only for I and F");
        add(n);
    }

    std::string_view s_;
    CompiledFormat& f_;
    std::size_t i_ = 0;
    std::uint32_t revert_ = 0;
};

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using FormatCache = std::unordered_map<std::string, std::unique_ptr<CompiledFormat>, TextHash, std::equal_to<>>;

FormatCache& cache() {
    static FormatCache c;
    return c;
}

// ---------------------------------------------------------------------------
// Record buffers
// ---------------------------------------------------------------------------

// Record buffers are reused from one write to the next; a write that starts
// while another is in progress (a sink that writes) gets its own.
class BufferLease {
public:
    BufferLease() {
        if (depth_ == pool_.size()) pool_.push_back(std::make_unique<std::string>());
        buf_ = pool_[depth_++].get();
    }
    ~BufferLease() { --depth_; }
    BufferLease(const BufferLease&) = delete;
    BufferLease& operator=(const BufferLease&) = delete;
    std::string& buf() { return *buf_; }

private:
    static thread_local std::vector<std::unique_ptr<std::string>> pool_;
    static thread_local std::size_t depth_;
    std::string* buf_;
};
thread_local std::vector<std::unique_ptr<std::string>> BufferLease::pool_;
thread_local std::size_t BufferLease::depth_ = 0;

// An output record under construction. Positioning (X, T, TL, TR) moves pos
// without extending the record; only written characters do, and a gap left by
// positioning is filled with blanks.
class Record {
public:
    explicit Record(std::string& buf) : buf_(buf) {
        if (buf_.size() < 256) buf_.resize(256);
    }

    char* field(std::size_t n) {
        const std::size_t end = pos_ + n;
        if (end > buf_.size()) buf_.resize(std::max(end, 2 * buf_.size()));
        if (pos_ > len_) std::memset(&buf_[len_], ' ', pos_ - len_);
        char* p = &buf_[pos_];
        pos_ = end;
        if (end > len_) len_ = end;
        return p;
    }
    void put(const char* s, std::size_t n) {
        if (n > 0) std::memcpy(field(n), s, n);
    }
    void put(char c) { *field(1) = c; }

    std::size_t pos() const { return pos_; }
    void set_pos(std::size_t p) { pos_ = p; }
    // The finished record. Positioning alone does not lengthen a record, as
    // in gfortran, with one exception that is this system's own rule: a
    // record that holds nothing but positioning keeps the blanks it passed
    // over, so "(1X)" and the first record of "(1X,/...)" are lines holding
    // one blank rather than empty lines.
    std::string_view view() {
        if (len_ == 0 && pos_ > 0) {
            if (pos_ > buf_.size()) buf_.resize(pos_);
            std::memset(buf_.data(), ' ', pos_);
            len_ = pos_;
        }
        return std::string_view(buf_.data(), len_);
    }
    void clear() { pos_ = len_ = 0; }

private:
    std::string& buf_;
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Number conversion
// ---------------------------------------------------------------------------

// Room for the longest field plus the digits of the largest double.
constexpr std::size_t kConvBuf = 2 * detail::kMaxWidth + 2 * detail::kMaxScale + 400;

int put_stars(char* out, int w) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return w;
}

int put_blanks(char* out, int n) {
    if (n > 0) std::memset(out, ' ', static_cast<std::size_t>(n));
    return n;
}

// gfortran: infinities print as "Infinity" when the field has room for it
// (and its sign), else as "Inf"; NaN as "NaN"; fields narrower than 3 (or 3
// with a sign) are asterisks. F0.d writes the shortest of these.
int put_infnan(char* out, int w, bool nan, bool negative, bool plus) {
    const char sign = nan ? 0 : negative ? '-' : plus ? '+' : 0;
    const int s = sign ? 1 : 0;
    if (w == 0) w = nan ? 3 : 3 + s;
    if (w < 3 || (w == 3 && s)) return put_stars(out, w);
    const char* word = nan ? "NaN" : (w >= 8 + s ? "Infinity" : "Inf");
    const int n = static_cast<int>(std::strlen(word));
    char* p = out + put_blanks(out, w - n - s);
    if (s) *p++ = sign;
    std::memcpy(p, word, static_cast<std::size_t>(n));
    return w;
}

// Significant digits: |v| rounded to n digits (to nearest, ties to even on the
// exact binary value, as glibc's printf and so gfortran do). Returns X with
// |v| = 0.D1D2...Dn * 10^X.
int sci_digits(double av, int n, char* digits) {
    char buf[kConvBuf];
    const auto r = std::to_chars(buf, buf + sizeof buf, av, std::chars_format::scientific, n - 1);
    const char* p = buf;
    int k = 0;
    digits[k++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e') digits[k++] = *p++;
    }
    ++p;  // 'e'
    const bool neg = *p++ == '-';
    int x = 0;
    while (p < r.ptr) x = x * 10 + (*p++ - '0');
    return (neg ? -x : x) + 1;
}

// |v| rounded to q >= 0 decimals, all digits without the point.
int fixed_digits(double av, int q, char* digits, char* end) {
    char* last = std::to_chars(digits, end, av, std::chars_format::fixed, q).ptr;
    if (char* dot = static_cast<char*>(std::memchr(digits, '.', static_cast<std::size_t>(last - digits)))) {
        std::memmove(dot, dot + 1, static_cast<std::size_t>(last - dot - 1));
        --last;
    }
    return static_cast<int>(last - digits);
}

// The start of a numeric field of width w whose sign, digits, point and
// exponent take need characters, nbefore of them digits before the point:
// the leading blanks, the sign and the optional zero before the point.
// Returns where the digits before the point go, or nullptr when the field
// does not fit and has been filled with asterisks.
char* number_start(char* out, int w, int need, int nbefore, char sign) {
    int nblanks = w - need;
    // gfortran: a field of one character (or two with a sign) is asterisks
    // even when a lone point would fit.
    if (nblanks < 0 || w == 1 || (w == 2 && sign)) {
        put_stars(out, w);
        return nullptr;
    }
    // gfortran: the optional zero before the point is written when there is room.
    const bool lead_zero = nbefore == 0 && nblanks > 0;
    if (lead_zero) --nblanks;
    char* p = out + put_blanks(out, nblanks);
    if (sign) *p++ = sign;
    if (lead_zero) *p++ = '0';
    return p;
}

// Lays out an F field from the digit string S whose last d digits follow the
// decimal point.
int layout_fixed(char* out, int w, const char* S, int ns, int d, bool negative, bool plus) {
    int nint = ns - d;
    const char* ip = S;
    while (nint > 0 && *ip == '0') {
        ++ip;
        --nint;
    }
    // gfortran: a negative value that rounds to zero keeps its minus sign
    // ("-0.000"), and so does negative zero.
    const char sign = negative ? '-' : plus ? '+' : 0;
    const int nbefore = nint > 0 ? nint : 0;
    const int need = (sign ? 1 : 0) + nbefore + 1 + d;
    // gfortran: F0.d takes the minimal width and omits the optional leading zero.
    if (w == 0) w = need;
    char* p = number_start(out, w, need, nbefore, sign);
    if (p == nullptr) return w;
    std::memcpy(p, ip, static_cast<std::size_t>(nbefore));
    p += nbefore;
    *p++ = '.';
    for (int k = 0; k < d; ++k) {
        const int idx = ns - d + k;
        *p++ = idx >= 0 ? S[idx] : '0';
    }
    return w;
}

// Fw.d with scale factor p: the value times 10^p, d digits after the point.
int put_f(char* out, double v, int w, int d, int p, bool plus) {
    if (!std::isfinite(v)) return put_infnan(out, w, std::isnan(v), std::signbit(v), plus);
    const bool negative = std::signbit(v);
    const double av = std::fabs(v);
    char S[kConvBuf];
    int ns;
    const int q = d + p;  // decimals of the unscaled value
    if (q >= 0) {
        ns = fixed_digits(av, q, S + 1, S + sizeof S) + 1;
        S[0] = '0';
        // With p > 0 the p extra decimals become integer digits: the point
        // goes d digits from the right either way.
    } else if (av == 0) {
        S[0] = '0';
        ns = 1;
    } else {
        // Rounding left of the units digit (a scale factor below -d).
        // gfortran: a value below one rounding unit gives zero.
        char D[kConvBuf];
        const int x = sci_digits(av, 17, D);
        const int n = x + q;
        if (n <= 0) {
            S[0] = '0';
            ns = 1;
        } else {
            const int x2 = sci_digits(av, n, S);
            ns = n;
            if (x2 > x) S[ns++] = '0';
        }
    }
    return layout_fixed(out, w, S, ns, d, negative, plus);
}

// The exponent part of an E, D, ES or EN field. Returns its length, or -1
// when the exponent does not fit (the field is then asterisks).
// gfortran: without Ee, exponents beyond 99 drop the letter and take three
// digits ("0.1234+101"); beyond 999 they do not fit.
int exponent_part(char* out, int e, int edigits, char letter) {
    const int ae = e < 0 ? -e : e;
    int nd = 1;
    for (int t = ae; t >= 10; t /= 10) ++nd;
    char* p = out;
    int width;
    if (edigits < 0) {
        if (ae > 999) return -1;
        if (ae > 99) {
            width = 3;
        } else {
            *p++ = letter;
            width = 2;
        }
    } else {
        if (nd > edigits) return -1;
        *p++ = letter;
        width = edigits;
    }
    *p++ = e < 0 ? '-' : '+';
    int t = ae;
    for (int k = width - 1; k >= 0; --k) {
        p[k] = static_cast<char>('0' + t % 10);
        t /= 10;
    }
    p += width;
    return static_cast<int>(p - out);
}

// Lays out an exponent-form field: nbefore digits, the point, nzero zeros,
// nafter digits (taken from D, padded with zeros), then the exponent.
int layout_exp(char* out, int w, const char* D, int n, int nbefore, int nzero, int nafter, int e, int edigits,
               char letter, bool negative, bool plus) {
    char ebuf[16];
    const int elen = exponent_part(ebuf, e, edigits, letter);
    const char sign = negative ? '-' : plus ? '+' : 0;
    if (elen < 0) return put_stars(out, w);
    const int need = (sign ? 1 : 0) + nbefore + 1 + nzero + nafter + elen;
    char* p = number_start(out, w, need, nbefore, sign);
    if (p == nullptr) return w;
    int k = 0;
    for (int j = 0; j < nbefore; ++j) *p++ = k < n ? D[k++] : '0';
    *p++ = '.';
    for (int j = 0; j < nzero; ++j) *p++ = '0';
    for (int j = 0; j < nafter; ++j) *p++ = k < n ? D[k++] : '0';
    std::memcpy(p, ebuf, static_cast<std::size_t>(elen));
    return w;
}

[[noreturn]] void scale_out_of_range(int p, int d) {
    throw FormatError("scale factor " + std::to_string(p) + "P is out of range for an exponent field with " +
                      std::to_string(d) + " digits after the point");
}

// Ew.d[Ee] and Dw.d with scale factor p (the digit count follows the
// standard: d+p significant digits for p <= 0, d+1 for p > 0).
int put_e(char* out, double v, int w, int d, int e, int p, char letter, bool plus) {
    if (p <= -d || p >= d + 2) scale_out_of_range(p, d);
    if (!std::isfinite(v)) return put_infnan(out, w, std::isnan(v), std::signbit(v), plus);
    const bool negative = std::signbit(v);
    const double av = std::fabs(v);
    const int n = p <= 0 ? d + p : d + 1;
    char D[kConvBuf];
    int x = sci_digits(av, n, D);
    // gfortran: zero has exponent 0 whatever the scale factor ("0.0000E+00").
    if (av == 0)
        x = 0;
    else
        x -= p;
    int nbefore, nzero, nafter;
    if (p < 0) {
        nbefore = 0;
        nzero = -p;
        nafter = d + p;
    } else if (p > 0) {
        nbefore = p;
        nzero = 0;
        nafter = d - p + 1;
    } else {
        nbefore = 0;
        nzero = 0;
        nafter = d;
    }
    return layout_exp(out, w, D, n, nbefore, nzero, nafter, x, e, letter, negative, plus);
}

// ESw.d[Ee]: one nonzero digit before the point; the scale factor is ignored.
int put_es(char* out, double v, int w, int d, int e, bool plus) {
    if (!std::isfinite(v)) return put_infnan(out, w, std::isnan(v), std::signbit(v), plus);
    const double av = std::fabs(v);
    char D[kConvBuf];
    int x = sci_digits(av, d + 1, D) - 1;
    if (av == 0) x = 0;
    return layout_exp(out, w, D, d + 1, 1, 0, d, x, e, 'E', std::signbit(v), plus);
}

// ENw.d[Ee]: exponent a multiple of three, one to three digits before the
// point; the scale factor is ignored.
int put_en(char* out, double v, int w, int d, int e, bool plus) {
    if (!std::isfinite(v)) return put_infnan(out, w, std::isnan(v), std::signbit(v), plus);
    const double av = std::fabs(v);
    char D[kConvBuf];
    if (av == 0) {
        sci_digits(0.0, d + 1, D);
        return layout_exp(out, w, D, d + 1, 1, 0, d, 0, e, 'E', std::signbit(v), plus);
    }
    // gfortran: the digit count comes from the exponent of the unrounded
    // value; when rounding carries into the next power of ten the layout
    // follows the rounded value and pads with a zero ("100.000E-03" for
    // 0.0999995 in EN12.3). Not followed: for a few single-precision values
    // a hair below a power of ten (the float nearest 1e-5, 999.99994) gfortran
    // takes the exponent of that power and prints too few digits
    // ("999.999900E+00" in EN15.6); the engine prints the exact digits.
    const int x = sci_digits(av, 17, D) - 1;  // exact decimal exponent of |v|
    const int n = ((x % 3) + 3) % 3 + 1 + d;
    const int xr = sci_digits(av, n, D) - 1;
    const int nb = ((xr % 3) + 3) % 3 + 1;
    return layout_exp(out, w, D, n, nb, 0, d, xr - (nb - 1), e, 'E', std::signbit(v), plus);
}

template <class T>
T power_of_ten(int k) {
    // gfortran computes the G boundaries by repeated multiplication in the
    // precision of the value; the same arithmetic gives the same decisions.
    T r = 1;
    for (int i = 0; i < (k >= 0 ? k : -k); ++i) r *= 10;
    return k >= 0 ? r : T(1) / r;
}

// Gw.d[Ee] of a real. comp_d reduces the digits of the exponent form (list-
// directed output uses 1 with scale factor 1); zero_fixed selects the fixed
// form for zero.
//
// gfortran: the choice between the fixed form F(w-n).(d-k) + n blanks and the
// exponent form follows gfortran's own computation: exponent form when
// |v| < 0.1*(1-0.5*10^-d) or 10^d - |v| <= 0.5, evaluated in the value's own
// precision, then a binary search over the powers of ten for k. Near those
// boundaries this decides as gfortran does (e.g. G12.5 of 9.99995 in single
// precision prints "10.000").
//
// Deliberate difference: in formats, G editing of zero uses the exponent form,
// as Ew.d prints zero under the current scale factor ("0.00000E+00" for
// G12.5), where gfortran would print the fixed form "0.0000    ". List-directed
// output keeps gfortran's fixed form for zero.
template <class T>
int put_g(char* out, T v, int w, int d, int e, int p, bool plus, int comp_d, bool zero_fixed) {
    if (!std::isfinite(v)) return put_infnan(out, w, std::isnan(v), std::signbit(v), plus);
    const T m = std::fabs(v);
    bool exp_form;
    int mid = 0;
    if (m == 0) {
        exp_form = !zero_fixed;
    } else if (d == 0) {
        exp_form = true;
    } else {
        const T exp_d = power_of_ten<T>(d);
        const T r = 0.5;
        const T r_sc = 1 - r / exp_d;
        const T low_limit = static_cast<T>(0.1 * static_cast<double>(r_sc));
        exp_form = m < low_limit || r >= exp_d - m;
        if (!exp_form) {
            int low = 0, high = d + 1, lbound = 0, ubound = d + 1;
            while (low <= high) {
                mid = (low + high) / 2;
                const T temp = power_of_ten<T>(mid - 1) * r_sc;
                if (m < temp) {
                    ubound = mid;
                    if (ubound == lbound + 1) break;
                    high = mid - 1;
                } else if (m > temp) {
                    lbound = mid;
                    if (ubound == lbound + 1) {
                        ++mid;
                        break;
                    }
                    low = mid + 1;
                } else {
                    ++mid;
                    break;
                }
            }
        }
    }
    if (exp_form) return put_e(out, static_cast<double>(v), w, d - comp_d, e, p, 'E', plus);
    int npad = e <= 0 ? 4 : e + 2;
    if (npad >= w) npad = w - 1;
    const int dd = m == 0 ? d - 1 : d + 1 - mid;
    put_f(out, static_cast<double>(v), w - npad, dd, 0, plus);
    if (out[0] == '*') return put_stars(out, w);
    put_blanks(out + (w - npad), npad);
    return w;
}

// Iw.m; m < 0 when not given. gfortran: Iw.0 of zero is all blanks, I0
// takes the minimal width.
int put_int(char* out, std::int64_t v, int w, int m, bool plus) {
    char digits[24];
    const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    int nd = static_cast<int>(std::to_chars(digits, digits + sizeof digits, mag).ptr - digits);
    if (m == 0 && v == 0) nd = 0;
    const int nz = m > nd ? m - nd : 0;
    const char sign = v < 0 ? '-' : plus ? '+' : 0;
    const int need = (sign ? 1 : 0) + nz + nd;
    if (w == 0) w = need;
    if (need > w) return put_stars(out, w);
    char* p = out + put_blanks(out, w - need);
    if (sign) *p++ = sign;
    std::memset(p, '0', static_cast<std::size_t>(nz));
    p += nz;
    std::memcpy(p, digits, static_cast<std::size_t>(nd));
    return w;
}

// ---------------------------------------------------------------------------
// Formatted output
// ---------------------------------------------------------------------------

// The elements of a list of items (OutItem or InItem), one after the other.
template <class Item>
class ItemCursor {
public:
    explicit ItemCursor(std::span<const Item> items) : items_(items) {}
    // Whether an element remains; moves past items whose elements are used up.
    bool more() {
        while (idx_ < items_.size() && elem_ >= items_[idx_].count) {
            ++idx_;
            elem_ = 0;
        }
        return idx_ < items_.size();
    }
    const Item& item() const { return items_[idx_]; }
    std::size_t elem() const { return elem_; }

protected:
    std::span<const Item> items_;
    std::size_t idx_ = 0;
    std::size_t elem_ = 0;
};

// The elements of the output items, with their values.
class OutCursor : public ItemCursor<OutItem> {
public:
    using ItemCursor::ItemCursor;
    void advance() { ++elem_; }

    std::int64_t int_value() const {
        const OutItem& it = items_[idx_];
        if (it.kind == ItemKind::Int32) return static_cast<const std::int32_t*>(it.ptr)[elem_];
        return it.ptr ? static_cast<const std::int64_t*>(it.ptr)[elem_] : it.value.i;
    }
    float float_value() const {
        const OutItem& it = items_[idx_];
        return it.ptr ? static_cast<const float*>(it.ptr)[elem_] : it.value.f;
    }
    double double_value() const {
        const OutItem& it = items_[idx_];
        return it.ptr ? static_cast<const double*>(it.ptr)[elem_] : it.value.d;
    }
    std::string_view text_value() const {
        const OutItem& it = items_[idx_];
        return std::string_view(static_cast<const char*>(it.ptr) + elem_ * it.text_len, it.text_len);
    }
};

const char* kind_name(ItemKind k) {
    switch (k) {
        case ItemKind::Int32:
        case ItemKind::Int64: return "an integer";
        case ItemKind::Real32:
        case ItemKind::Real64: return "a real";
        case ItemKind::Text: return "a text";
        case ItemKind::Logical: return "a logical";
    }
    return "an";
}

const char* op_name(Op op) {
    switch (op) {
        case Op::I: return "I";
        case Op::F: return "F";
        case Op::E: return "E";
        case Op::ES: return "ES";
        case Op::EN: return "EN";
        case Op::D: return "D";
        case Op::G: return "G";
        case Op::L: return "L";
        case Op::A: return "A";
        default: return "?";
    }
}

[[noreturn]] void mismatch(const CompiledFormat& f, ItemKind k, Op op, bool input) {
    throw FormatError(std::string("format \"") + f.text + "\": " + kind_name(k) + " item cannot be " +
                      (input ? "read" : "written") + " with " + op_name(op) + " editing");
}

[[noreturn]] void no_data_descriptor(const CompiledFormat& f) {
    throw FormatError("format \"" + f.text + "\" has no data edit descriptor to take the remaining items");
}

struct OutState {
    int scale = 0;
    bool plus = false;
};

template <class T>
int put_real(char* out, T v, const Node& n, const OutState& st, const CompiledFormat& f, ItemKind kind) {
    const double dv = static_cast<double>(v);
    try {
        switch (n.op) {
            case Op::F: return put_f(out, dv, n.w, n.d, st.scale, st.plus);
            case Op::E: return put_e(out, dv, n.w, n.d, n.e, st.scale, 'E', st.plus);
            case Op::D: return put_e(out, dv, n.w, n.d, -1, st.scale, 'D', st.plus);
            case Op::ES: return put_es(out, dv, n.w, n.d, n.e, st.plus);
            case Op::EN: return put_en(out, dv, n.w, n.d, n.e, st.plus);
            case Op::G:
                if (n.d < 0) throw FormatError("G editing of a real needs Gw.d");
                return put_g<T>(out, v, n.w, n.d, n.e, st.scale, st.plus, 0, false);
            default: mismatch(f, kind, n.op, false);
        }
    } catch (const FormatError& ex) {
        if (std::string_view(ex.what()).starts_with("format \"")) throw;
        throw FormatError("format \"" + f.text + "\": " + ex.what());
    }
}

void put_item(Record& rec, const Node& n, const OutCursor& cur, const OutState& st, const CompiledFormat& f,
              RecordSink& sink) {
    const OutItem& it = cur.item();
    switch (it.kind) {
        case ItemKind::Int32:
        case ItemKind::Int64: {
            if (n.op != Op::I && n.op != Op::G) mismatch(f, it.kind, n.op, false);
            char buf[kConvBuf];
            const int len = put_int(buf, cur.int_value(), n.w, n.op == Op::I ? n.m : -1, st.plus);
            rec.put(buf, static_cast<std::size_t>(len));
            return;
        }
        case ItemKind::Real32:
        case ItemKind::Real64: {
            const float fv = it.kind == ItemKind::Real32 ? cur.float_value() : 0.0f;
            const double dv = it.kind == ItemKind::Real32 ? static_cast<double>(fv) : cur.double_value();
            if (!std::isfinite(dv)) sink.non_finite_value(dv);
            if (n.w > 0) {
                char* out = rec.field(static_cast<std::size_t>(n.w));
                if (it.kind == ItemKind::Real32)
                    put_real<float>(out, fv, n, st, f, it.kind);
                else
                    put_real<double>(out, dv, n, st, f, it.kind);
            } else {
                char buf[kConvBuf];
                const int len = it.kind == ItemKind::Real32 ? put_real<float>(buf, fv, n, st, f, it.kind)
                                                            : put_real<double>(buf, dv, n, st, f, it.kind);
                rec.put(buf, static_cast<std::size_t>(len));
            }
            return;
        }
        case ItemKind::Logical: {
            if (n.op != Op::L && n.op != Op::G) mismatch(f, it.kind, n.op, false);
            char* out = rec.field(static_cast<std::size_t>(n.w));
            put_blanks(out, n.w - 1);
            out[n.w - 1] = cur.int_value() ? 'T' : 'F';
            return;
        }
        case ItemKind::Text: {
            if (n.op != Op::A && n.op != Op::G) mismatch(f, it.kind, n.op, false);
            const std::string_view s = cur.text_value();
            if (n.w < 0) {
                rec.put(s.data(), s.size());
                return;
            }
            // Aw: a longer text gives its leftmost w characters, a shorter
            // one is right-justified.
            const std::size_t w = static_cast<std::size_t>(n.w);
            char* out = rec.field(w);
            if (s.size() >= w) {
                std::memcpy(out, s.data(), w);
            } else {
                std::memset(out, ' ', w - s.size());
                std::memcpy(out + (w - s.size()), s.data(), s.size());
            }
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// List-directed output
// ---------------------------------------------------------------------------

// gfortran's list-directed forms: INTEGER(4) as I11, INTEGER(8) as I20,
// LOGICAL as L1, REAL(4) as 1PG16.9E2 with 9 significant digits in both forms,
// REAL(8) as 1PG25.17E3 with 17, zero in the fixed form; infinities and NaN
// right-justified in the same widths.
void put_list_element(Record& rec, const OutCursor& cur, RecordSink& sink) {
    const OutItem& it = cur.item();
    char buf[64];
    int len = 0;
    if (it.kind == ItemKind::Real32 || it.kind == ItemKind::Real64) {
        const double v = it.kind == ItemKind::Real32 ? static_cast<double>(cur.float_value()) : cur.double_value();
        if (!std::isfinite(v)) sink.non_finite_value(v);
    }
    switch (it.kind) {
        case ItemKind::Int32:
        case ItemKind::Int64: {
            const std::int64_t v = cur.int_value();
            const bool small =
                v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
            len = put_int(buf, v, small ? 11 : 20, -1, false);
            break;
        }
        case ItemKind::Real32: len = put_g<float>(buf, cur.float_value(), 16, 9, 2, 1, false, 1, true); break;
        case ItemKind::Real64: len = put_g<double>(buf, cur.double_value(), 25, 17, 3, 1, false, 1, true); break;
        case ItemKind::Logical:
            buf[0] = cur.int_value() ? 'T' : 'F';
            len = 1;
            break;
        case ItemKind::Text: {
            const std::string_view s = cur.text_value();
            rec.put(s.data(), s.size());
            return;
        }
    }
    rec.put(buf, static_cast<std::size_t>(len));
}

// ---------------------------------------------------------------------------
// Input conversion
// ---------------------------------------------------------------------------

std::string quoted(std::string_view s) {
    std::string q;
    q.reserve(s.size() + 2);
    q.push_back('\'');
    q.append(s);
    q.push_back('\'');
    return q;
}

// Integer field: optional sign, digits. Blanks are ignored (BN) or read as
// zeros (BZ); an empty field is zero.
bool parse_int(std::string_view field, bool bz, std::int64_t& out) {
    std::size_t i = 0;
    auto next = [&](char& c) {
        while (i < field.size()) {
            c = field[i++];
            if (c == ' ' || c == '\t') {
                if (bz) {
                    c = '0';
                    return true;
                }
                continue;
            }
            return true;
        }
        return false;
    };
    char c;
    bool neg = false;
    if (!next(c)) {
        out = 0;
        return true;
    }
    if (c == '+' || c == '-') {
        neg = c == '-';
        if (!next(c)) {
            out = 0;
            return true;
        }
    }
    std::uint64_t v = 0;
    const std::uint64_t limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (;;) {
        if (!is_digit(c)) return false;
        const auto dgt = static_cast<std::uint64_t>(c - '0');
        if (v > (limit - dgt) / 10) return false;
        v = v * 10 + dgt;
        if (!next(c)) break;
    }
    out = neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

bool iequal_prefix(std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t k = 0; k < s.size(); ++k)
        if (upper(s[k]) != word[k]) return false;
    return true;
}

bool is_field_blank(char c) { return c == ' ' || c == '\t'; }

// A plain decimal number at the start of [p, last): an optional sign, digits
// with at most one point among them (one digit at least), and optionally an
// exponent E or e with an optional sign and at least one digit. Converts it
// into out and returns where it ends: at last, or at the first character
// that does not continue it (the caller decides what may follow). Returns
// nullptr when the text does not begin with such a number or it does not
// convert cleanly (out of range); out is then unchanged. point tells whether
// the number had a decimal point, exponent whether it had an exponent.
//
// Without an exponent, when the digits form an integer M and a power of ten
// 10^k that are both exact in T (M up to 2^24 and k up to 10 for float, 2^53
// and 22 for double), M / 10^k is one correctly rounded operation on exact
// operands: the correctly rounded value of the decimal, the value the
// general reader's conversion gives. Other numbers go through that
// conversion here too.
template <class T>
[[gnu::always_inline]] inline const char* scan_plain_decimal(const char* p, const char* last, T& out, bool& point,
                                                             bool& exponent) {
    constexpr std::uint64_t max_mantissa = std::is_same_v<T, float> ? (1u << 24) : (std::uint64_t{1} << 53);
    constexpr int max_power = std::is_same_v<T, float> ? 10 : 22;
    static constexpr T powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool neg = false;
    if (p < last && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    const char* first = p;
    // The digits as an integer while they fit (up to 19 of them); the digit
    // counts come from the positions.
    std::uint64_t m = 0;
    auto digits = [&] {
        for (; p < last; ++p) {
            const std::uint64_t digit = static_cast<unsigned char>(*p) - std::uint64_t{'0'};
            if (digit > 9) break;
            m = m * 10 + digit;
        }
    };
    digits();
    std::ptrdiff_t ndigits = p - first;
    std::ptrdiff_t decimals = 0;
    point = p < last && *p == '.';
    if (point) {
        const char* fraction = ++p;
        digits();
        decimals = p - fraction;
        ndigits += decimals;
    }
    if (ndigits == 0) return nullptr;
    exponent = false;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* digits = q;
        while (q < last && is_digit(*q)) ++q;
        if (q == digits) return nullptr;
        p = q;
        exponent = true;
    }
    T value{};
    if (!exponent && ndigits <= 19 && m <= max_mantissa && decimals <= max_power) {
        value = decimals == 0 ? static_cast<T>(m) : static_cast<T>(m) / powers[decimals];
    } else {
        const auto r = std::from_chars(first, p, value, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != p) return nullptr;
    }
    out = neg ? -value : value;
    return p;
}

// The common field, a plain decimal number ("12", "-0.25", "1.5E-3") with
// nothing that needs editing (no inner blanks, no D or Q exponent, no
// implied decimals, no scale factor), converted where it lies. False when the
// field is not of that form or does not convert cleanly: the general reader
// then takes it, so every result is the one the general reader gives.
template <class T>
[[gnu::always_inline]] inline bool parse_plain_decimal(std::string_view field, int d, int scale, bool bz, T& out) {
    if (bz || field.size() >= kConvBuf) return false;
    const char* p = field.data();
    const char* last = p + field.size();
    while (p < last && is_field_blank(*p)) ++p;
    bool point = false, exponent = false;
    T value{};
    const char* end = scan_plain_decimal<T>(p, last, value, point, exponent);
    if (end == nullptr) return false;
    for (; end < last; ++end)
        if (!is_field_blank(*end)) return false;
    if ((!point && d != 0) || (!exponent && scale != 0)) return false;
    out = value;
    return true;
}

// Real field: [sign] digits [. digits] [exponent], the exponent being a
// letter E, D or Q with an optional signed number, or a sign and a number
// alone ("1.5+3"). Without a point the last d digits are decimals; without an
// exponent the value is divided by 10^scale. Inf, Infinity and NaN are read
// as such. An empty mantissa reads zero. Blanks are dropped (BN) or read as
// zeros (BZ) everywhere in the field, the exponent included; gfortran instead
// rejects some BZ fields whose exponent is followed by blanks ("1e-4   ").
template <class T>
bool parse_real_value(std::string_view field, int d, int scale, bool bz, T& out) {
    if (parse_plain_decimal<T>(field, d, scale, bz, out)) return true;
    char buf[kConvBuf + 64];
    std::size_t n = 0;
    for (char c : field) {
        if (c == ' ' || c == '\t') {
            if (bz) buf[n++] = '0';
            continue;
        }
        if (n >= kConvBuf) return false;
        buf[n++] = c;
    }
    std::string_view s(buf, n);
    if (s.empty()) {
        out = 0;
        return true;
    }
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        ++i;
    }
    const std::string_view rest = s.substr(i);
    if (!rest.empty() && !is_digit(rest[0]) && rest[0] != '.') {
        if (iequal_prefix(rest, "INF") || iequal_prefix(rest, "INFINITY")) {
            out = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
            return true;
        }
        if (iequal_prefix(rest, "NAN")) {
            out = std::numeric_limits<T>::quiet_NaN();
            return true;
        }
        return false;
    }
    // Mantissa digits go to mant (leading zeros dropped), the point shifts
    // the exponent.
    char mant[kConvBuf + 64];
    std::size_t nm = 0;
    long exp10 = 0;
    bool point = false, any_digit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            any_digit = true;
            if (nm == 0 && c == '0') {
                if (point) --exp10;
                continue;
            }
            mant[nm++] = c;
            if (point) --exp10;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    bool has_exp = false;
    if (i < s.size()) {
        const char c = upper(s[i]);
        if (c == 'E' || c == 'D' || c == 'Q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return false;
        }
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            eneg = s[i] == '-';
            ++i;
        }
        if (i >= s.size()) return false;
        long ev = 0;
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) return false;
            if (ev < 100000) ev = ev * 10 + (s[i] - '0');
        }
        exp10 += eneg ? -ev : ev;
        has_exp = true;
    }
    if (!point) exp10 -= d;
    if (!has_exp) exp10 -= scale;
    if (!any_digit || nm == 0) {
        out = neg ? -T(0) : T(0);
        return true;
    }
    // Canonical form "-DDDDe+X" for a correctly rounded conversion.
    char txt[kConvBuf + 96];
    std::size_t t = 0;
    if (neg) txt[t++] = '-';
    std::memcpy(txt + t, mant, nm);
    t += nm;
    txt[t++] = 'e';
    t = static_cast<std::size_t>(std::to_chars(txt + t, txt + t + 32, exp10).ptr - txt);
    T value{};
    const auto r = std::from_chars(txt, txt + t, value);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow gives an infinity, underflow zero, as gfortran reads them.
        txt[t] = '\0';
        if constexpr (std::is_same_v<T, float>)
            value = std::strtof(txt, nullptr);
        else
            value = std::strtod(txt, nullptr);
    } else if (r.ec != std::errc()) {
        return false;
    }
    out = value;
    return true;
}

// A real read from input must be a finite number once stored at the
// precision of its item: Inf, NaN and values beyond the range of the type
// (1e400, or 3.5e38 for a single-precision item) do not read. No input of
// the system has a use for them, and each would otherwise travel through the
// equations into wrong heads and budgets, or worse.
template <class T>
bool parse_real(std::string_view field, int d, int scale, bool bz, T& out) {
    T v{};
    if (!parse_real_value<T>(field, d, scale, bz, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// True when the field is a real number that is not finite at the precision
// of item kind k.
bool is_nonfinite_real(std::string_view field, ItemKind k) {
    if (k == ItemKind::Real32) {
        float v{};
        return parse_real_value<float>(field, 0, 0, false, v) && !std::isfinite(v);
    }
    double v{};
    return k == ItemKind::Real64 && parse_real_value<double>(field, 0, 0, false, v) && !std::isfinite(v);
}

bool parse_logical(std::string_view field, bool& out) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    if (i < field.size() && field[i] == '.') ++i;
    if (i >= field.size()) return false;
    const char c = upper(field[i]);
    if (c == 'T') {
        out = true;
        return true;
    }
    if (c == 'F') {
        out = false;
        return true;
    }
    return false;
}

// Stores text into a character variable of len characters: left-justified,
// blank-padded or cut.
void store_text(char* dst, std::size_t len, std::string_view s) {
    const std::size_t n = std::min(len, s.size());
    std::memcpy(dst, s.data(), n);
    std::memset(dst + n, ' ', len - n);
}

// The elements of the input items, with the places their values go.
class InCursor : public ItemCursor<InItem> {
public:
    using ItemCursor::ItemCursor;
    void advance() {
        ++elem_;
        ++number_;
    }
    // Past n elements of the current item, which has at least n left.
    void advance_by(std::size_t n) {
        elem_ += n;
        number_ += n;
    }
    // The elements the current item has left (after more() is true).
    std::size_t left() const { return items_[idx_].count - elem_; }
    std::size_t number() const { return number_ + 1; }  // 1-based position among all elements

    template <class T>
    T& at() const {
        return static_cast<T*>(items_[idx_].ptr)[elem_];
    }
    char* text() const {
        const InItem& it = items_[idx_];
        return static_cast<char*>(it.ptr) + elem_ * it.text_len;
    }

private:
    std::size_t number_ = 0;
};

ReadResult error_result(std::string msg) {
    ReadResult r;
    r.status = ReadStatus::Error;
    r.message = std::move(msg);
    return r;
}

ReadResult end_result() {
    ReadResult r;
    r.status = ReadStatus::End;
    r.message = "end of file";
    return r;
}

// Converts one numeric, logical or text value into the current element.
bool assign_value(const InCursor& cur, std::string_view text, int d, int scale, bool bz) {
    const InItem& it = cur.item();
    switch (it.kind) {
        case ItemKind::Int32:
        case ItemKind::Int64: {
            std::int64_t v;
            if (!parse_int(text, bz, v)) return false;
            if (it.kind == ItemKind::Int64) {
                cur.at<std::int64_t>() = v;
                return true;
            }
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                return false;
            cur.at<std::int32_t>() = static_cast<std::int32_t>(v);
            return true;
        }
        case ItemKind::Real32: return parse_real<float>(text, d, scale, bz, cur.at<float>());
        case ItemKind::Real64: return parse_real<double>(text, d, scale, bz, cur.at<double>());
        case ItemKind::Logical: return parse_logical(text, cur.at<bool>());
        case ItemKind::Text: store_text(cur.text(), it.text_len, text); return true;
    }
    return true;
}

// "cannot read 'x' as an integer": what a failed conversion says.
std::string bad_value(std::string_view text, ItemKind k) {
    const char* as = k == ItemKind::Logical                             ? " as a logical value"
                     : (k == ItemKind::Real32 || k == ItemKind::Real64) ? " as a real number"
                                                                        : " as an integer";
    if (is_nonfinite_real(text, k)) return "cannot read " + quoted(text) + as + ": it is not a finite number";
    return "cannot read " + quoted(text) + as;
}

// ---------------------------------------------------------------------------
// List-directed input
// ---------------------------------------------------------------------------

class ListReader {
public:
    explicit ListReader(RecordSource& src) : src_(src) {}

    bool first_record() { return next_record(); }

    // Reads the items; see read_list().
    ReadResult run(std::span<const InItem> items) {
        InCursor cur(items);
        bool after_comma = true;  // a comma before the first value gives a null value
        long repeat_left = 0;
        bool repeat_null = false;
        while (cur.more()) {
            if (repeat_left == 0) {
                const ItemKind k = cur.item().kind;
                Plain run = Plain::Other;
                if (k == ItemKind::Real32)
                    run = plain_reals<float>(cur, after_comma);
                else if (k == ItemKind::Real64)
                    run = plain_reals<double>(cur, after_comma);
                if (run == Plain::End) return end_result();
                if (run == Plain::Slash) return ReadResult{};
                if (run == Plain::Done) continue;
            }
            if (repeat_left > 0) {
                if (!repeat_null) {
                    std::string msg = assign(cur);
                    if (!msg.empty()) return error_result(msg);
                }
                --repeat_left;
                cur.advance();
                continue;
            }
            // Find the next value or null.
            bool null_value = false;
            for (;;) {
                while (pos_ < rec_.size() && is_sep_blank(rec_[pos_])) ++pos_;
                if (pos_ >= rec_.size()) {
                    if (!next_record()) return end_result();
                    continue;
                }
                const char c = rec_[pos_];
                if (c == ',') {
                    ++pos_;
                    if (after_comma) {
                        null_value = true;
                        break;
                    }
                    after_comma = true;
                    continue;
                }
                if (c == '/') return ReadResult{};
                break;
            }
            if (null_value) {
                cur.advance();
                continue;
            }
            // r*c and r* : a repeat count is digits followed by '*'.
            long repeat = 1;
            const std::size_t start = pos_;
            std::size_t k = pos_;
            while (k < rec_.size() && is_digit(rec_[k])) ++k;
            if (k > pos_ && k < rec_.size() && rec_[k] == '*') {
                repeat = 0;
                for (std::size_t j = pos_; j < k; ++j) repeat = std::min(repeat * 10 + (rec_[j] - '0'), 1000000000L);
                if (repeat == 0) return error_result("zero repeat count in list input at " + quoted(token_at(pos_)));
                pos_ = k + 1;
                if (pos_ >= rec_.size() || is_separator(rec_[pos_])) {
                    repeat_null = true;
                    repeat_left = repeat;
                    after_comma = false;
                    eat_separator(after_comma);
                    continue;
                }
            }
            if (rec_[pos_] == '\'' || rec_[pos_] == '"') {
                if (!read_quoted()) return end_result();
                value_ = quoted_text_;
            } else {
                // The value is read where it lies in the record, which stays
                // in place until the next record is taken; a repeated value
                // is stored before that.
                // The digits before pos are already scanned when no repeat
                // count was found.
                quoted_ = false;
                const std::size_t from = pos_;
                if (pos_ == start) pos_ = k;
                while (pos_ < rec_.size() && !is_separator(rec_[pos_])) ++pos_;
                value_ = rec_.substr(from, pos_ - from);
            }
            after_comma = false;
            eat_separator(after_comma);
            repeat_null = false;
            repeat_left = repeat;
        }
        return ReadResult{};
    }

private:
    // How a run of plain values ended: the item is used up, the next value is
    // one the general loop takes (a null, a repeat, a quoted text, any other
    // form), the file ended, or a slash ended the read.
    enum class Plain { Done, Other, End, Slash };

    // Reads the values of the current real item while they are plain
    // decimals, straight into the item: the values and the separators are
    // those the general loop would find, the conversion the one
    // assign_value() makes, so the result is the same; the first value that
    // is anything else is left where it is, for the general loop.
    template <class T>
    Plain plain_reals(InCursor& cur, bool& after_comma) {
        T* values = &cur.at<T>();
        const std::size_t left = cur.left();
        std::size_t n = 0;
        Plain run = Plain::Done;
        while (n < left) {
            while (pos_ < rec_.size() && is_sep_blank(rec_[pos_])) ++pos_;
            if (pos_ >= rec_.size()) {
                if (!next_record()) {
                    run = Plain::End;
                    break;
                }
                continue;
            }
            const char c = rec_[pos_];
            if (c == ',') {
                if (after_comma) {  // a null value
                    run = Plain::Other;
                    break;
                }
                ++pos_;
                after_comma = true;
                continue;
            }
            if (c == '/') {
                run = Plain::Slash;
                break;
            }
            const char* first = rec_.data() + pos_;
            const char* last = rec_.data() + rec_.size();
            bool point = false, exponent = false;
            T v{};
            const char* end = scan_plain_decimal<T>(first, last, v, point, exponent);
            if (end == nullptr || (end < last && !is_separator(*end)) ||
                static_cast<std::size_t>(end - first) >= kConvBuf || !std::isfinite(v)) {
                run = Plain::Other;
                break;
            }
            values[n++] = v;
            pos_ = static_cast<std::size_t>(end - rec_.data());
            after_comma = false;
            eat_separator(after_comma);
        }
        cur.advance_by(n);
        return run;
    }

    static bool is_sep_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    static bool is_separator(char c) { return kSeparators[static_cast<unsigned char>(c)]; }
    // Blanks, tabs, carriage returns, commas and slashes end a value.
    static constexpr std::array<bool, 256> kSeparators = [] {
        std::array<bool, 256> t{};
        for (const char c : {' ', '\t', '\r', ',', '/'}) t[static_cast<unsigned char>(c)] = true;
        return t;
    }();

    bool next_record() {
        if (!src_.next(rec_)) return false;
        pos_ = 0;
        return true;
    }

    std::string_view token_at(std::size_t p) const {
        std::size_t e = p;
        while (e < rec_.size() && !is_separator(rec_[e])) ++e;
        return rec_.substr(p, e - p);
    }

    // After a value: blanks, then at most one comma.
    void eat_separator(bool& after_comma) {
        while (pos_ < rec_.size() && is_sep_blank(rec_[pos_])) ++pos_;
        if (pos_ < rec_.size() && rec_[pos_] == ',') {
            ++pos_;
            after_comma = true;
        }
    }

    // A quoted text; a doubled quote stands for one; it may go on over
    // record ends (which add nothing). False at end of file.
    bool read_quoted() {
        const char q = rec_[pos_++];
        quoted_ = true;
        quoted_text_.clear();
        for (;;) {
            if (pos_ >= rec_.size()) {
                if (!next_record()) return false;
                continue;
            }
            const char c = rec_[pos_++];
            if (c == q) {
                if (pos_ < rec_.size() && rec_[pos_] == q) {
                    quoted_text_.push_back(q);
                    ++pos_;
                    continue;
                }
                return true;
            }
            quoted_text_.push_back(c);
        }
    }

    std::string assign(const InCursor& cur) {
        const ItemKind k = cur.item().kind;
        // The item number is spelled out only for a failure: this runs once
        // per value of every array read.
        auto what = [&] { return " (item " + std::to_string(cur.number()) + " of a list-directed read)"; };
        if (quoted_ && k != ItemKind::Text)
            return "cannot read the text " + quoted(value_) + " into a numeric or logical item" + what();
        // Numbers in list input have no implied decimals and no scale factor.
        if (!assign_value(cur, value_, 0, 0, false)) return bad_value(value_, k) + what();
        return {};
    }

    RecordSource& src_;
    std::string_view rec_;
    std::size_t pos_ = 0;
    std::string_view value_;   // the current value: in the record, or the quoted text
    std::string quoted_text_;  // a quoted text, which may run over records
    bool quoted_ = false;
};

// ---------------------------------------------------------------------------
// Control of a running format, for output and input alike
// ---------------------------------------------------------------------------

// The open groups of a running format, each with the repeats it has left.
class GroupStack {
public:
    // At the start of the group whose first node is at pc.
    void open(std::uint32_t pc, std::int32_t repeat) { stack_[sp_++] = Frame{pc, repeat}; }
    // At the end of the innermost group: back to its start while it has
    // repeats left, else the group closes and the format goes on after it.
    void close(std::uint32_t& pc) {
        if (--stack_[sp_ - 1].left > 0)
            pc = stack_[sp_ - 1].begin;
        else
            --sp_;
    }
    // Format reversion starts outside every group.
    void clear() { sp_ = 0; }

private:
    struct Frame {
        std::uint32_t begin;
        std::int32_t left;
    };
    Frame stack_[detail::kMaxDepth + 1];
    int sp_ = 0;
};

// The position in the record after nX, TRn, Tn or TLn at position pos
// (0-based): TL stops at the start of the record.
std::size_t tabbed_position(const Node& n, std::size_t pos) {
    const std::size_t w = static_cast<std::size_t>(n.w);
    switch (n.op) {
        case Op::TabTo: return static_cast<std::size_t>(n.w - 1);
        case Op::TabLeft: return pos > w ? pos - w : 0;
        default: return pos + w;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

const CompiledFormat& compile(std::string_view text) {
    FormatCache& c = cache();
    if (const auto it = c.find(text); it != c.end()) return *it->second;
    auto f = std::make_unique<CompiledFormat>();
    f->text = std::string(text);
    Parser(text, *f).run();
    const CompiledFormat& ref = *f;
    c.emplace(std::string(text), std::move(f));
    return ref;
}

void write_formatted(const CompiledFormat& f, std::span<const OutItem> items, RecordSink& sink) {
    BufferLease lease;
    Record rec(lease.buf());
    OutCursor cur(items);
    OutState st;
    GroupStack groups;
    const Node* nodes = f.nodes.data();
    std::uint32_t pc = 0;
    for (;;) {
        const Node& n = nodes[pc];
        switch (n.op) {
            case Op::Literal: rec.put(f.literals.data() + n.link, n.len); break;
            case Op::Skip:
            case Op::TabRight:
            case Op::TabTo:
            case Op::TabLeft: rec.set_pos(tabbed_position(n, rec.pos())); break;
            case Op::Scale: st.scale = n.w; break;
            case Op::SignDefault: st.plus = false; break;
            case Op::SignPlus: st.plus = true; break;
            case Op::BlankNull:
            case Op::BlankZero: break;
            case Op::Slash:
                for (int r = 0; r < n.repeat; ++r) {
                    sink.record(rec.view());
                    rec.clear();
                }
                break;
            case Op::Colon:
                if (!cur.more()) goto done;
                break;
            case Op::GroupBegin: groups.open(pc, n.repeat); break;
            case Op::GroupEnd: groups.close(pc); break;
            case Op::End:
                if (!cur.more()) goto done;
                if (!f.revert_has_data) no_data_descriptor(f);
                // Items remain: a new record, and the format resumes at the
                // last top-level group (or at its start).
                sink.record(rec.view());
                rec.clear();
                groups.clear();
                pc = f.revert;
                continue;
            default:
                for (int r = 0; r < n.repeat; ++r) {
                    if (!cur.more()) goto done;
                    put_item(rec, n, cur, st, f, sink);
                    cur.advance();
                }
                break;
        }
        ++pc;
    }
done:
    sink.record(rec.view());
}

void write_list(std::span<const OutItem> items, RecordSink& sink) {
    BufferLease lease;
    Record rec(lease.buf());
    OutCursor cur(items);
    bool first = true, prev_text = false;
    while (cur.more()) {
        const bool text = cur.item().kind == ItemKind::Text;
        // gfortran: the record starts with a blank; a blank separates items,
        // except between two texts.
        if (first || !(text && prev_text)) rec.put(' ');
        first = false;
        put_list_element(rec, cur, sink);
        prev_text = text;
        cur.advance();
    }
    // A free-form record always begins with its blank, even with no items.
    if (first) rec.put(' ');
    sink.record(rec.view());
}

// Reads up to max_fields fields of the real descriptor n into the current
// item, as long as each lies wholly in the record at pos and holds a plain
// decimal, with the conversion assign_value() makes (BN editing). Returns
// the number read, with pos and the cursor past them; the first field that
// is anything else is left for the general loop.
template <class T>
std::size_t plain_fields(InCursor& cur, std::string_view rec, std::size_t& pos, const Node& n, int max_fields,
                         int scale) {
    if (n.w <= 0) return 0;
    const auto w = static_cast<std::size_t>(n.w);
    const int d = n.d < 0 ? 0 : n.d;
    std::size_t m = std::min(cur.left(), static_cast<std::size_t>(max_fields));
    m = std::min(m, pos < rec.size() ? (rec.size() - pos) / w : 0);
    T* values = &cur.at<T>();
    std::size_t done = 0;
    for (; done < m; ++done, pos += w) {
        T v{};
        if (!parse_plain_decimal<T>(rec.substr(pos, w), d, scale, false, v) || !std::isfinite(v)) break;
        values[done] = v;
    }
    cur.advance_by(done);
    return done;
}

ReadResult read_formatted(const CompiledFormat& f, std::span<const InItem> items, RecordSource& src) {
    std::string_view rec;
    if (!src.next(rec)) return end_result();
    std::size_t pos = 0;
    InCursor cur(items);
    int scale = 0;
    bool bz = false;
    GroupStack groups;
    const Node* nodes = f.nodes.data();
    std::uint32_t pc = 0;
    char field_buf[detail::kMaxWidth + 1];
    for (;;) {
        const Node& n = nodes[pc];
        switch (n.op) {
            case Op::Literal:  // a literal in an input format skips its width
                pos += n.len;
                break;
            case Op::Skip:
            case Op::TabRight:
            case Op::TabTo:
            case Op::TabLeft: pos = tabbed_position(n, pos); break;
            case Op::Scale: scale = n.w; break;
            case Op::SignDefault:
            case Op::SignPlus: break;
            case Op::BlankNull: bz = false; break;
            case Op::BlankZero: bz = true; break;
            case Op::Slash:
                for (int r = 0; r < n.repeat; ++r) {
                    if (!src.next(rec)) return end_result();
                    pos = 0;
                }
                break;
            case Op::Colon:
                if (!cur.more()) return ReadResult{};
                break;
            case Op::GroupBegin: groups.open(pc, n.repeat); break;
            case Op::GroupEnd: groups.close(pc); break;
            case Op::End:
                if (!cur.more()) return ReadResult{};
                if (!f.revert_has_data) no_data_descriptor(f);
                if (!src.next(rec)) return end_result();
                pos = 0;
                groups.clear();
                pc = f.revert;
                continue;
            default:
                for (int r = 0; r < n.repeat; ++r) {
                    if (!cur.more()) return ReadResult{};
                    const InItem& it = cur.item();
                    const ItemKind k = it.kind;
                    bool fits;
                    switch (k) {
                        case ItemKind::Int32:
                        case ItemKind::Int64: fits = n.op == Op::I || n.op == Op::G; break;
                        case ItemKind::Real32:
                        case ItemKind::Real64: fits = n.op != Op::I && n.op != Op::L && n.op != Op::A; break;
                        case ItemKind::Logical: fits = n.op == Op::L || n.op == Op::G; break;
                        default: fits = n.op == Op::A || n.op == Op::G; break;
                    }
                    if (!fits) mismatch(f, k, n.op, true);
                    if ((k == ItemKind::Real32 || k == ItemKind::Real64) && !bz) {
                        // A run of real fields of this descriptor that lie
                        // wholly in the record and hold plain decimals.
                        const std::size_t m = k == ItemKind::Real32
                                                  ? plain_fields<float>(cur, rec, pos, n, n.repeat - r, scale)
                                                  : plain_fields<double>(cur, rec, pos, n, n.repeat - r, scale);
                        if (m > 0) {
                            r += static_cast<int>(m) - 1;
                            continue;
                        }
                    }
                    std::size_t w = n.w < 0 ? it.text_len : static_cast<std::size_t>(n.w);
                    // The field, padded with blanks past the end of the record.
                    std::string_view field;
                    if (pos + w <= rec.size()) {
                        field = rec.substr(pos, w);
                    } else {
                        const std::size_t have = pos < rec.size() ? rec.size() - pos : 0;
                        if (w <= detail::kMaxWidth) {
                            if (have > 0) std::memcpy(field_buf, rec.data() + pos, have);
                            std::memset(field_buf + have, ' ', w - have);
                            field = std::string_view(field_buf, w);
                        } else {
                            field = rec.substr(std::min(pos, rec.size()));  // long A field: pad below
                        }
                    }
                    pos += w;
                    if (k == ItemKind::Text) {
                        // Aw into a variable of length len: w >= len takes the
                        // rightmost len characters, w < len is padded.
                        const std::size_t len = it.text_len;
                        char* dst = cur.text();
                        if (field.size() < w) {
                            // only for fields longer than kMaxWidth
                            std::string padded(field);
                            padded.resize(w, ' ');
                            store_text(dst, len, std::string_view(padded).substr(w >= len ? w - len : 0));
                        } else {
                            store_text(dst, len, w >= len ? field.substr(w - len) : field);
                        }
                    } else {
                        if (!assign_value(cur, field, n.d < 0 ? 0 : n.d, scale, bz))
                            return error_result(bad_value(field, k) + " with " + op_name(n.op) + std::to_string(n.w) +
                                                (n.d >= 0 ? "." + std::to_string(n.d) : "") + " (item " +
                                                std::to_string(cur.number()) + ")");
                    }
                    cur.advance();
                }
                break;
        }
        ++pc;
    }
}

ReadResult read_list(std::span<const InItem> items, RecordSource& src) {
    ListReader reader(src);
    if (!reader.first_record()) return end_result();
    return reader.run(items);
}

std::string to_string(const CompiledFormat& f, std::span<const OutItem> items) {
    struct JoinSink final : RecordSink {
        std::string out;
        bool first = true;
        void record(std::string_view line) override {
            if (!first) out.push_back('\n');
            first = false;
            out.append(line);
        }
    } sink;
    write_formatted(f, items, sink);
    return std::move(sink.out);
}

}  // namespace vld::fmt
