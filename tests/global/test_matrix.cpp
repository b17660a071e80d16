// Matrix printers: headings over their columns, wrapped rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "support/text_unit.hpp"

using namespace vld;

namespace {

struct Printout : vtest::TextUnit {
    Printout() : TextUnit(7) {}
};

// Start (0-based) of value field v (0-based) of a row line whose label is
// label_width wide, with fields of width w (a blank and the edit field).
std::size_t field_start(std::size_t label_width, int w, int v) {
    return label_width + static_cast<std::size_t>(v) * static_cast<std::size_t>(w) + 1;
}

// One blank and n dots.
std::string dotted_rule(int n) { return std::string(1, ' ').append(static_cast<std::size_t>(n), '.'); }

}  // namespace

TEST(MatrixPrinters, ParameterMatrixOfTwelveParametersWrapsEveryRowAfterElevenValues) {
    constexpr int NPE = 12;
    std::vector<FixedStr<10>> parnam;
    std::vector<std::int32_t> senorder;
    for (int i = 1; i <= NPE; ++i) {
        parnam.emplace_back(std::string("P").append(std::to_string(i)));
        senorder.push_back(NPE + 1 - i);  // position i is parameter 13 - i
    }
    std::vector<float> a(NPE * NPE);
    for (int j = 1; j <= NPE; ++j)
        for (int i = 1; i <= NPE; ++i) a[(j - 1) * NPE + (i - 1)] = static_cast<float>(100 * j + i);

    for (const int code : {1, 0, 11}) {
        Printout p;
        UPARPM(p.io, a.data(), NPE, code, 7, {parnam, senorder});
        const std::vector<std::string> l = p.lines();
        ASSERT_EQ(l.size(), 1u + 2u + 1u + 2u * NPE) << "code " << code;
        EXPECT_EQ(l[0], " ");  // the heading begins with a line holding one blank
        // Eleven names, then one; each over the first character of its field.
        for (int v = 0; v < 11; ++v) {
            EXPECT_EQ(l[1].substr(field_start(11, 11, v), 10), parnam[NPE - 1 - v].view()) << v;
        }
        EXPECT_EQ(l[1].size(), field_start(11, 11, 10) + 10);
        EXPECT_EQ(l[2], std::string(12, ' ') + "P1        ");
        EXPECT_EQ(l[3], dotted_rule(10 + 11 * 11));
        // Row j holds column j of the matrix; its 12th value on a second line.
        for (int j = 1; j <= NPE; ++j) {
            const std::string& first = l[4 + 2 * (j - 1)];
            const std::string& second = l[5 + 2 * (j - 1)];
            EXPECT_EQ(first.substr(0, 1), " ");
            EXPECT_EQ(first.substr(1, 10), parnam[NPE - j].view());
            EXPECT_EQ(first.size(), 11u + 11u * 11u);
            EXPECT_EQ(first.substr(11, 11), fmt::sprint("(1X,1P,G10.3)", a[(j - 1) * NPE]));
            EXPECT_EQ(second, std::string(11, ' ') + fmt::sprint("(1X,1P,G10.3)", a[(j - 1) * NPE + 11]));
        }
        EXPECT_EQ(l[4],
                  " P12          101.       102.       103.       104.       105.       106."
                  "       107.       108.       109.       110.       111.    ");
    }
}

TEST(MatrixPrinters, ParameterMatrixCodesSetFieldsAndNamesAreCentred) {
    // One parameter: one name, a rule of 1 + 10 + w, one value.
    const std::vector<FixedStr<10>> parnam = {"KX"};
    const std::vector<std::int32_t> senorder = {1};
    const float a[1] = {-0.000123456f};
    const struct {
        int code;
        int w;
        const char* value;
    } cases[] = {{1, 11, " -1.235E-04"}, {4, 14, " -1.234560E-04"}, {10, 15, " -1.2345600E-04"}};
    for (const auto& c : cases) {
        Printout p;
        UPARPM(p.io, a, 1, c.code, 7, {parnam, senorder});
        const std::vector<std::string> l = p.lines();
        ASSERT_EQ(l.size(), 4u);
        const int centring = (c.w - 11) / 2;
        EXPECT_EQ(l[1], std::string(12 + centring, ' ') + "KX        ") << c.code;
        EXPECT_EQ(l[2], dotted_rule(10 + c.w)) << c.code;
        EXPECT_EQ(l[3], std::string(" KX        ").append(c.value)) << c.code;
    }
}

TEST(MatrixPrinters, ObservationSubmatrixWithFiveColumnsToALine) {
    // A 9 x 4 matrix; columns 2..8 of rows 3..4 with code 6 (G12.3, 5 per line).
    constexpr int N1 = 9, N2 = 4;
    std::vector<float> a(N1 * N2);
    for (int r = 1; r <= N2; ++r)
        for (int c = 1; c <= N1; ++c) a[(r - 1) * N1 + (c - 1)] = static_cast<float>(c) + 0.1f * static_cast<float>(r);
    std::vector<FixedStr<12>> names;
    for (int n = 1; n <= N1; ++n) names.emplace_back("OBS_" + std::to_string(n));
    Printout p;
    UARRSUBPRW(p.io, a.data(), N1, N2, 2, 8, 3, 4, 6, 7, names, N1);
    const std::vector<std::string> l = p.lines();
    ASSERT_EQ(l.size(), 1u + 2u + 1u + 2u * 2u);
    for (int v = 0; v < 5; ++v) EXPECT_EQ(l[1].substr(field_start(13, 13, v), 12), names[1 + v].view()) << v;
    for (int v = 0; v < 2; ++v) EXPECT_EQ(l[2].substr(field_start(13, 13, v), 12), names[6 + v].view()) << v;
    EXPECT_EQ(l[3], dotted_rule(12 + 13 * 5));
    EXPECT_EQ(l[4].substr(0, 13), " OBS_3       ");
    EXPECT_EQ(l[4].substr(13), fmt::sprint("(1P,5(1X,G12.3))", std::span<const float>(&a[2 * N1 + 1], 5)));
    EXPECT_EQ(l[5], std::string(13, ' ') + fmt::sprint("(1P,2(1X,G12.3))", std::span<const float>(&a[2 * N1 + 6], 2)));
    EXPECT_EQ(l[6].substr(0, 13), " OBS_4       ");
    EXPECT_EQ(l[7].substr(13), "     7.40         8.40    ");

    // A range outside the matrix or its names stops instead of reading past them.
    Printout q;
    EXPECT_THROW(UARRSUBPRW(q.io, a.data(), N1, N2, 2, 8, 3, 5, 6, 7, names, N1), StopRun);
    EXPECT_THROW(UARRSUBPRW(q.io, a.data(), N1, N2, 1, 9, 1, 1, 6, 7, names, 8), StopRun);
}

TEST(MatrixPrinters, FieldTooNarrowForTheNamesStops) {
    const std::vector<FixedStr<12>> names = {"A", "B"};
    Printout p;
    EXPECT_THROW(UCOLLBLDAT(p.io, 1, 2, 0, 5, 12, 7, names, 2), StopRun);
    const std::vector<std::string> expected = {
        " ", " SPECIFIED FIELD WIDTH TOO SMALL FOR OBSNAM--STOP EXECUTION (UCOLLBLDAT)", " NDIG = 12   MINCOLSP = 13"};
    EXPECT_EQ(p.lines(), expected);
    Printout q;
    const std::vector<FixedStr<10>> parnam = {"A"};
    const std::vector<std::int32_t> senorder = {1};
    EXPECT_THROW(UCOLLBL(q.io, 1, 1, 0, 5, 10, 7, {parnam, senorder}), StopRun);
    EXPECT_EQ(q.lines()[1], " SPECIFIED FIELD WIDTH TOO SMALL FOR PARNAM--STOP EXECUTION (UCOLLBL)");
}
