// Fixed-length, blank-padded character values.
//
// The system's character variables have a declared length: assignment cuts or
// pads with blanks, comparison runs over the declared length (a shorter
// operand counts as padded with blanks), and A output writes the declared
// length.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace vld {

// Compare two texts as blank-padded values (trailing blanks do not count).
inline bool blank_padded_equal(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (a.compare(0, n, b.substr(0, n)) != 0) return false;
    auto rest_blank = [](std::string_view s, std::size_t from) {
        for (std::size_t i = from; i < s.size(); ++i)
            if (s[i] != ' ') return false;
        return true;
    };
    return rest_blank(a, n) && rest_blank(b, n);
}

// Text without its trailing blanks.
inline std::string_view trim_right(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// Text without its leading and trailing blanks.
inline std::string_view trim_blanks(std::string_view s) {
    s = trim_right(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

template <std::size_t N>
class FixedStr {
public:
    static constexpr std::size_t length = N;

    FixedStr() { chars_.fill(' '); }
    FixedStr(std::string_view s) { assign(s); }               // NOLINT: implicit like an assignment
    FixedStr(const char* s) { assign(std::string_view(s)); }  // NOLINT

    FixedStr& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    FixedStr& operator=(const char* s) {
        assign(std::string_view(s));
        return *this;
    }
    template <std::size_t M>
    FixedStr& operator=(const FixedStr<M>& o) {
        assign(o.view());
        return *this;
    }

    void assign(std::string_view s) {
        const std::size_t n = std::min(N, s.size());
        std::memcpy(chars_.data(), s.data(), n);
        std::fill(chars_.begin() + static_cast<std::ptrdiff_t>(n), chars_.end(), ' ');
    }

    // The whole declared length, blanks included.
    std::string_view view() const { return std::string_view(chars_.data(), N); }
    operator std::string_view() const { return view(); }  // NOLINT
    // Without trailing blanks.
    std::string_view trimmed() const { return trim_right(view()); }
    std::string str() const { return std::string(view()); }

    char* data() { return chars_.data(); }
    const char* data() const { return chars_.data(); }
    char& operator[](std::size_t i) { return chars_[i]; }
    char operator[](std::size_t i) const { return chars_[i]; }
    static constexpr std::size_t size() { return N; }

    bool is_blank() const { return trimmed().empty(); }

    friend bool operator==(const FixedStr& a, std::string_view b) { return blank_padded_equal(a.view(), b); }
    template <std::size_t M>
    friend bool operator==(const FixedStr& a, const FixedStr<M>& b) {
        return blank_padded_equal(a.view(), b.view());
    }
    // Byte order over the declared length.
    friend bool operator<(const FixedStr& a, const FixedStr& b) { return a.view() < b.view(); }

private:
    std::array<char, N> chars_;
};

}  // namespace vld
