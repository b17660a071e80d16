// Layer-array files: binary layer records and formatted layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "support/byte_reader.hpp"
#include "support/sandbox.hpp"

using namespace vld;

// Writes layers through a unit and checks the resulting file field by field or line by line
// against values built in the test. Binary records come from ULASAV, formatted layers from ULASV2
// for reals and ULASV3 for integers, and U2DREL takes saved binary layers back in as input arrays.
// Where a file is read back, its unit is closed first, because the checks open it again by path.
// Each test owns its Sandbox and Units, so unit numbers can repeat between tests.
TEST(LayerArrayFiles, BinaryLayerRecordsFollowEachOtherWithTheirHeaders) {
    vtest::Sandbox box;
    Units io;
    io.open(30, box.path("heads.bin"), FileStatus::Replace, FileForm::Binary);
    const std::vector<float> layer1 = {10.0f, 9.5f, 9.0f, 8.75f, 8.5f, -1e30f};  // 3 columns, 2 rows
    const std::vector<float> layer2 = {1, 2, 3, 4, 5, 6};
    ULASAV(io, layer1.data(), "            HEAD", 4, 3, 2.5f, 12.5f, 3, 2, 1, 30);
    ULASAV(io, layer2.data(), "HEAD OF UNIT", 4, 3, 2.5f, 12.5f, 3, 2, 7, 30);
    io.close(30);

    vtest::ByteReader in = vtest::ByteReader::from_file(box.path("heads.bin"));
    // A header is seven 4-byte numbers and a 16-character label, 7 * 4 + 16 = 44 bytes, and a
    // layer is 6 * 4 = 24. The exact total of 136 also shows that no record-length markers
    // surround the records.
    ASSERT_EQ(in.size(), 2u * (44 + 24));
    EXPECT_EQ(in.i32_at(69), 4);  // the second record starts at byte 69
    // The second label is passed with 12 characters and expected with four trailing blanks, since
    // the label field is 16 wide.
    const struct {
        const char* label;
        int layer;
        const std::vector<float>& values;
    } expected[] = {{"            HEAD", 1, layer1}, {"HEAD OF UNIT    ", 7, layer2}};
    // The reads are sequential, so their order is the header layout itself; a field of the wrong
    // size would shift every later value.
    for (const auto& e : expected) {
        EXPECT_EQ(in.i32(), 4);
        EXPECT_EQ(in.i32(), 3);
        EXPECT_EQ(in.f32(), 2.5f);
        EXPECT_EQ(in.f32(), 12.5f);
        EXPECT_EQ(in.text(16), e.label);
        EXPECT_EQ(in.i32(), 3);
        EXPECT_EQ(in.i32(), 2);
        EXPECT_EQ(in.i32(), e.layer);
        for (float v : e.values) EXPECT_EQ(in.f32(), v);
    }
    EXPECT_TRUE(in.at_end());
}

TEST(LayerArrayFiles, SavedLayersReadBackThroughTheBinaryArrayReader) {
    vtest::Sandbox box;
    Units io;
    io.open(30, box.path("heads.bin"), FileStatus::Replace, FileForm::Binary);
    const std::vector<float> layer1 = {10.0f, 9.5f, 9.0f, 8.75f, 8.5f, -1e30f};  // 3 columns, 2 rows
    const std::vector<float> layer2 = {1.5f, -2.0f, 3.25f, 0.0f, 5.0f, 6.125f};
    ULASAV(io, layer1.data(), "            HEAD", 1, 1, 1.0f, 1.0f, 3, 2, 1, 30);
    ULASAV(io, layer2.data(), "            HEAD", 1, 1, 1.0f, 1.0f, 3, 2, 2, 30);
    io.close(30);

    // A later run's package file takes the saved layers as its input arrays:
    // one record in free form, one in fixed columns (a negative locator reads
    // binary), each with its multiplier.
    box.write("pkg.txt",
              std::string("EXTERNAL 30 1.0 (BINARY) -1\n") + "       -30       2.0" + std::string(28, ' ') + "-1\n");
    // The unit number must be 30 again because both lines of pkg.txt name it as the source of
    // their array.
    ASSERT_TRUE(io.open(30, box.path("heads.bin"), FileStatus::Old, FileForm::Binary, FileAction::Read).ok);
    ASSERT_TRUE(io.open(11, box.path("pkg.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    ASSERT_TRUE(io.open(12, box.path("pkg.lst"), FileStatus::Replace, FileForm::Formatted).ok);
    // The fill value occurs in neither layer, so an element the reader skipped would show up in
    // the comparisons.
    std::vector<float> got1(6, -999.0f), got2(6, -999.0f);
    // Each call takes the next control line from unit 11 and the next record from unit 30, so the
    // calls must follow the order of saving. The dimensions are rows then columns here, but
    // columns then rows in ULASAV.
    U2DREL(io, got1.data(), "STARTING HEAD", 2, 3, 1, 11, 12);
    U2DREL(io, got2.data(), "STARTING HEAD", 2, 3, 2, 11, 12);
    EXPECT_EQ(got1, layer1);
    // Doubling a float of this size is exact, so strict equality holds; for example 3.25 becomes
    // 6.5.
    for (std::size_t n = 0; n < layer2.size(); ++n) EXPECT_EQ(got2[n], 2.0f * layer2[n]) << n;
    EXPECT_TRUE(io.at_end(30));  // both records consumed, nothing left over
}

TEST(LayerArrayFiles, FormattedLayersWithAndWithoutTheLabelLine) {
    vtest::Sandbox box;
    Units io;
    io.open(31, box.path("heads.txt"), FileStatus::Replace, FileForm::Formatted);
    std::vector<float> values(2 * 25);  // 25 columns, 2 rows
    for (std::size_t n = 0; n < values.size(); ++n) values[n] = static_cast<float>(n) + 0.5f;
    const std::vector<std::int32_t> ibound(values.size(), 1);
    // The label flag is 0 here and 1 in the next two calls, so the file starts directly with
    // values. The lines add up to 6 for this call, 1 + 3 for the next and 1 + 2 for the integer
    // layer, 13 in all.
    ULASV2(io, values.data(), "            HEAD", 2, 1, 1.0f, 10.0f, 25, 2, 3, 31, "(10G12.4)", 0, ibound.data());
    ULASV2(io, values.data(), "            HEAD", 2, 1, 1.0f, 10.0f, 25, 1, 3, 31, "(10G12.4)", 1, ibound.data());
    const std::vector<std::int32_t> codes = {1, 0, -1, 1, 1, 0};
    ULASV3(io, codes.data(), "          IBOUND", 1, 1, 0.0f, 0.0f, 3, 2, 1, 31, "(20I4)", 1);
    io.close(31);

    const std::vector<std::string> lines = box.lines("heads.txt");
    std::vector<std::string> expected;
    auto row_lines = [&](int row) {
        std::string line;
        for (int j = 0; j < 25; ++j) {
            line += fmt::sprint("(G12.4)", values[static_cast<std::size_t>(row * 25 + j)]);
            // A line ends after every tenth value and at the end of the row, so a new row never
            // continues the last line of the one before.
            if (j % 10 == 9 || j == 24) {
                expected.push_back(line);
                line.clear();
            }
        }
    };
    row_lines(0);  // a row of 25 values: 10, 10 and 5 to a line
    row_lines(1);
    // The format closes the label line in a field 20 wide: 9 characters and 11 blanks here, 6 and
    // 14 for the integer layer below.
    expected.push_back("     2    1   1.000000E+00   1.000000E+01             HEAD    25     1     3 (10G12.4)" +
                       std::string(11, ' '));
    row_lines(0);
    expected.push_back("     1    1   0.000000E+00   0.000000E+00           IBOUND     3     2     1 (20I4)" +
                       std::string(14, ' '));
    expected.push_back("   1   0  -1");
    expected.push_back("   1   1   0");
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t n = 0; n < lines.size(); ++n) EXPECT_EQ(lines[n], expected[n]) << "line " << n + 1;
    // A literal check that does not depend on fmt::sprint, which built the expected lines. G
    // editing leaves four blanks after each number, and 0.5 shows four decimals where 1.5 shows
    // three.
    EXPECT_EQ(lines[0].substr(0, 24), "  0.5000       1.500    ");
}

TEST(LayerArrayFiles, AFormatThatCannotWriteTheLayerStopsWithAMessage) {
    vtest::Sandbox box;
    Units io;
    io.open(31, box.path("heads.txt"), FileStatus::Replace, FileForm::Formatted);
    const float values[2] = {1.0f, 2.0f};
    const std::int32_t codes[2] = {1, 1};
    // An integer edit for reals, a missing closing parenthesis, a real edit for integers and an
    // empty format must each end in StopRun.
    const struct {
        const char* format;
        bool real;
    } cases[] = {{"(10I5)", true}, {"(10G12.4", true}, {"(5F10.2)", false}, {"", true}};
    for (const auto& c : cases) {
        try {
            if (c.real) {
                ULASV2(io, values, "            HEAD", 1, 1, 1.0f, 1.0f, 2, 1, 1, 31, c.format, 0, codes);
            } else {
                ULASV3(io, codes, "          IBOUND", 1, 1, 1.0f, 1.0f, 2, 1, 1, 31, c.format, 0);
            }
            // Reached only when the writer returns normally; the failure is recorded and the loop
            // goes on to the next format.
            ADD_FAILURE() << "no stop for " << c.format;
        } catch (const StopRun& s) {
            EXPECT_NE(s.message.find("UNIT 31"), std::string::npos) << s.message;
            EXPECT_NE(s.message.find(c.real ? "(ULASV2)" : "(ULASV3)"), std::string::npos) << s.message;
        }
    }
    // The binary writer refuses a formatted unit.
    EXPECT_THROW(ULASAV(io, values, "            HEAD", 1, 1, 1.0f, 1.0f, 2, 1, 1, 31), StopRun);
}
