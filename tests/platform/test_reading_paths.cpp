// The quick paths of reading: records taken from the stream a piece at a
// time, and plain decimal numbers converted where they lie. Each must give
// exactly what the character-by-character reading and the general
// conversion give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "global/one_record.hpp"
#include "platform/format.hpp"
#include "platform/units.hpp"
#include "support/lcg.hpp"
#include "support/sandbox.hpp"

namespace {

// Reads every record of the file through a unit.
std::vector<std::string> records_of(const std::string& path) {
    vld::Units io;
    EXPECT_TRUE(io.open(20, path, vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read).ok);
    std::vector<std::string> out;
    std::string line;
    while (io.read_line(20, line).ok()) out.push_back(line);
    return out;
}

// The records of a text, split at its line ends.
struct Lines final : vld::fmt::RecordSource {
    explicit Lines(std::string t) : text(std::move(t)) {}
    std::string text;
    std::size_t at = 0;
    bool next(std::string_view& line) override {
        if (at >= text.size()) return false;
        std::size_t e = text.find('\n', at);
        if (e == std::string::npos) e = text.size();
        line = std::string_view(text).substr(at, e - at);
        at = e + 1;
        return true;
    }
};

}  // namespace

// Records around the sizes of the piece the reader takes at a time (256
// bytes with the terminating NUL) and of its multiples, records with NUL
// characters, a record that ends in a carriage return and a last record
// without a line end.
TEST(ReadingPaths, RecordsOfEveryLengthAndContent) {
    std::vector<std::string> lines;
    for (const std::size_t n : {0u, 1u, 253u, 254u, 255u, 256u, 257u, 509u, 510u, 511u, 4095u, 4096u, 12289u}) {
        std::string l(n, 'x');
        for (std::size_t k = 0; k < n; k += 97) l[k] = static_cast<char>('a' + k % 26);
        lines.push_back(l);
    }
    lines.push_back(std::string("nul\0inside", 10));
    lines.push_back(std::string("\0", 1));
    lines.push_back(std::string(254, 'y') + std::string("\0", 1));
    lines.push_back(std::string(255, 'z') + std::string("\0\0", 2));
    lines.push_back(std::string(253, 'v') + std::string("\0", 1));
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    text += "carriage\r\n";
    text += "no line end";
    vtest::Sandbox box;
    box.write("records.txt", text);
    std::vector<std::string> expected = lines;
    expected.push_back("carriage");
    expected.push_back("no line end");
    const std::vector<std::string> got = records_of(box.path("records.txt"));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << "record " << k + 1;

    // A last record of exactly one piece, without a line end.
    box.write("tail.txt", "first\n" + std::string(255, 'w'));
    const std::vector<std::string> tail = records_of(box.path("tail.txt"));
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[1], std::string(255, 'w'));
}

// Decimal numbers of 1 to 20 digits with the point anywhere, some with
// exponents, signs and blanks around them, read free and with an F field:
// each value is the correctly rounded one (strtof and strtod round
// correctly), in float and in double.
TEST(ReadingPaths, DecimalsReadAsTheirCorrectlyRoundedValues) {
    vtest::Lcg rng(977u);
    std::string free_text;
    std::vector<std::string> numbers;
    for (int k = 0; k < 4000; ++k) {
        const int ndig = 1 + static_cast<int>(rng.uniform() * 20);
        std::string digits;
        for (int d = 0; d < ndig; ++d) digits += static_cast<char>('0' + static_cast<int>(rng.uniform() * 10));
        const int point = static_cast<int>(rng.uniform() * (ndig + 2)) - 1;  // -1: no point
        std::string v =
            point < 0 ? digits : digits.substr(0, std::min(point, ndig)) + "." + digits.substr(std::min(point, ndig));
        if (rng.uniform() < 0.2) {
            v += rng.uniform() < 0.5 ? 'E' : 'e';
            v += std::to_string(static_cast<int>(rng.uniform() * 40) - 20);
        }
        if (rng.uniform() < 0.3) v.insert(v.begin(), rng.uniform() < 0.5 ? '-' : '+');
        numbers.push_back(v);
        free_text += v + (k % 7 == 6 ? "\n" : " ");
    }
    std::vector<float> f(numbers.size());
    std::vector<double> g(numbers.size());
    {
        Lines lines_f(free_text), lines_g(free_text);
        const vld::fmt::InItem fi(f), gi(g);
        ASSERT_TRUE(vld::fmt::read_list(std::span<const vld::fmt::InItem>(&fi, 1), lines_f).ok());
        ASSERT_TRUE(vld::fmt::read_list(std::span<const vld::fmt::InItem>(&gi, 1), lines_g).ok());
    }
    const vld::fmt::CompiledFormat& field = vld::fmt::compile("(F30.0)");
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const float ef = std::strtof(numbers[k].c_str(), nullptr);
        const double eg = std::strtod(numbers[k].c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&f[k], &ef, sizeof ef), 0) << numbers[k] << " read as " << f[k];
        EXPECT_EQ(std::memcmp(&g[k], &eg, sizeof eg), 0) << numbers[k] << " read as " << g[k];
        // The same number right-justified in a fixed field, blanks before it.
        std::string rec = std::string(30 - std::min<std::size_t>(30, numbers[k].size()), ' ') + numbers[k];
        if (numbers[k].size() > 30) continue;
        float ff = 0;
        const vld::fmt::InItem item(ff);
        vld::OneRecord one(rec);
        ASSERT_TRUE(vld::fmt::read_formatted(field, std::span<const vld::fmt::InItem>(&item, 1), one).ok()) << rec;
        EXPECT_EQ(std::memcmp(&ff, &ef, sizeof ef), 0) << "'" << rec << "' read as " << ff;
    }
}

// Runs of plain numbers broken by everything else a read may meet: repeats,
// null values, quoted texts, other number forms, a slash, the end of the
// file, the end of an item, fields past the end of the record, implied
// decimals and BZ editing. Each read must store what the general reading
// stores, leave the rest as it was (-7 marks an element left alone), and
// fail, end or stop where it does, with its message.
TEST(ReadingPaths, RunsOfPlainNumbersEndWhereTheGeneralReadingTakesOver) {
    struct Case {
        const char* format;  // nullptr: list-directed
        std::string text;
        std::vector<double> expected;  // the four reals, then the two integers
        vld::fmt::ReadStatus status;
        const char* message;  // part of the message of a failed read
    };
    using S = vld::fmt::ReadStatus;
    const std::vector<Case> cases = {
        {nullptr, "1.5 2.5,3.5\n  4.5 , 5 6", {1.5, 2.5, 3.5, 4.5, 5, 6}, S::Ok, ""},
        {nullptr, "1 2*3.5 4 7 8", {1, 3.5, 3.5, 4, 7, 8}, S::Ok, ""},
        {nullptr, "1,,3 4 5 6", {1, -7, 3, 4, 5, 6}, S::Ok, ""},
        {nullptr, "1 2,\n,4 5,6", {1, 2, -7, 4, 5, 6}, S::Ok, ""},
        {nullptr, "1 2* 3 4 5", {1, -7, -7, 3, 4, 5}, S::Ok, ""},
        {nullptr, "-0 +.5 5. 1.5D1 2 3", {-0.0, 0.5, 5, 15, 2, 3}, S::Ok, ""},
        {nullptr, "1 2/ 9 9 9 9", {1, 2, -7, -7, -7, -7}, S::Ok, ""},
        {nullptr, "1 2 3 4 5/", {1, 2, 3, 4, 5, -7}, S::Ok, ""},
        {nullptr, "1e2 2.5e-1 -3E+0 4 5 6", {100, 0.25, -3, 4, 5, 6}, S::Ok, ""},
        {nullptr, "1 2\n3", {1, 2, 3, -7, -7, -7}, S::End, ""},
        {nullptr, "1 2 'x' 4 5 6", {1, 2, -7, -7, -7, -7}, S::Error, "(item 3 of a list-directed read)"},
        {nullptr, "1 2 3 1e400 5 6", {1, 2, 3, -7, -7, -7}, S::Error, "not a finite number"},
        {nullptr, "1 2 3x 4 5 6", {1, 2, -7, -7, -7, -7}, S::Error, "cannot read '3x'"},
        {"(4F5.1,2I3)", "  1.5  2.5  3.5  4.5  5  6", {1.5, 2.5, 3.5, 4.5, 5, 6}, S::Ok, ""},
        {"(4F5.1,2I3)", "  1.5  2.5", {1.5, 2.5, 0, 0, 0, 0}, S::Ok, ""},
        {"(4F5.1,2I3)", "  1.5 25.2", {1.5, 25.2, 0, 0, 0, 0}, S::Ok, ""},
        {"(4F5.1,2I3)", "  1.52.5D0  3.5   45  5  6", {1.5, 2.5, 3.5, 4.5, 5, 6}, S::Ok, ""},
        {"(4F5.1,2I3)", "  1.5 1 .5  3.5  4.5  5  6", {1.5, 1.5, 3.5, 4.5, 5, 6}, S::Ok, ""},
        {"(BZ,4F5.1,2I3)", "  1.5  1 5  3.5  4.5  5  6", {1.5, 10.5, 3.5, 4.5, 5, 6}, S::Ok, ""},
        {"(2P,4F5.1,2I3)", "  1.5 1e-1  300    0  5  6", {0.015, 0.01, 0.3, 0, 5, 6}, S::Ok, ""},
        {"(2F5.1/2F5.1,2I3)", "  1.5  2.5\n  3.5  4.5  5  6", {1.5, 2.5, 3.5, 4.5, 5, 6}, S::Ok, ""},
        {"(4F5.1,2I3)", "  1.5  x.5  3.5  4.5  5  6", {1.5, -7, -7, -7, -7, -7}, S::Error, "with F5.1 (item 2)"},
        {"(2F5.1)", "  1.5  2.5\n  3.5", {1.5, 2.5, 3.5, 0, -7, -7}, S::End, ""},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.format ? c.format : "(FREE)") + " on \"" + c.text + "\"";
        for (const bool single : {true, false}) {
            std::vector<float> f(4, -7.0f);
            std::vector<double> g(4, -7.0);
            std::vector<std::int32_t> n(2, -7);
            const vld::fmt::InItem items[] = {single ? vld::fmt::InItem(f) : vld::fmt::InItem(g), vld::fmt::InItem(n)};
            Lines src(c.text);
            const vld::fmt::ReadResult r = c.format == nullptr
                                               ? vld::fmt::read_list(items, src)
                                               : vld::fmt::read_formatted(vld::fmt::compile(c.format), items, src);
            EXPECT_EQ(r.status, c.status) << label << ": " << r.message;
            EXPECT_NE(r.message.find(c.message), std::string::npos) << label << ": " << r.message;
            for (std::size_t k = 0; k < 4; ++k) {
                const double got = single ? static_cast<double>(f[k]) : g[k];
                const double want = single ? static_cast<double>(static_cast<float>(c.expected[k])) : c.expected[k];
                EXPECT_EQ(got, want) << label << ", real " << k + 1;
                EXPECT_EQ(std::signbit(got), std::signbit(want)) << label << ", real " << k + 1;
            }
            for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(n[k], c.expected[4 + k]) << label << ", integer " << k + 1;
        }
    }
}
