// The notes of values that are not finite numbers: every way a real goes
// out through a unit (each edit descriptor of the formats, list-directed
// records, the screen, the byte-stream writers) notes the first NaN or
// infinity with its file and line or bytes, and a note goes with what it
// points at when the file is written anew or deleted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/binary_record.hpp"
#include "platform/units.hpp"
#include "support/sandbox.hpp"

using namespace vld;
using vtest::Sandbox;

namespace {

constexpr int TEXT = 10;  // "out.txt", two records written before the case's own
constexpr int BIN = 20;   // "out.bin", two integers (8 bytes) written before

struct WriterCase {
    const char* name;
    std::function<void(Units&, double)> write;
    // Where the message places the value: a line of "out.txt", bytes of
    // "out.bin", or the screen (neither).
    int line = 0;
    int first_byte = 0, last_byte = 0;
    friend void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }
};

void real(Units& io, const char* layout, double v) { io.write(TEXT, layout, static_cast<float>(v)); }

class NonFiniteNotes : public ::testing::TestWithParam<WriterCase> {};

TEST_P(NonFiniteNotes, TheFirstValueThatIsNotANumberIsNotedWithItsFileAndPlace) {
    const WriterCase& c = GetParam();
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
        Sandbox box;
        Units io;
        std::FILE* screen = std::tmpfile();
        io.set_console(screen, nullptr);
        ASSERT_TRUE(io.open(TEXT, box.path("out.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        ASSERT_TRUE(io.open(BIN, box.path("out.bin"), FileStatus::Replace, FileForm::Binary).ok);
        io.write(TEXT, "(1X,'BEFORE',F10.3)", 1.5f);
        io.print(TEXT, 2.5);
        io.write_i32(BIN, 7);
        io.write_f32(BIN, 8.0f);
        EXPECT_EQ(io.first_non_finite(), nullptr);

        c.write(io, v);
        // A second value on the same file and a later one elsewhere leave the
        // first note as it is.
        io.write(TEXT, "(1X,F10.3)", std::numeric_limits<float>::quiet_NaN());
        io.write_f32(BIN, std::numeric_limits<float>::quiet_NaN());
        io.write(CONSOLE, "(1X,F10.3)", std::numeric_limits<float>::quiet_NaN());

        const NonFiniteNote* note = io.first_non_finite();
        ASSERT_NE(note, nullptr) << c.name;
        std::string where = "ON THE SCREEN";
        if (c.line > 0) where = "TO FILE \"" + box.path("out.txt") + "\" (UNIT 10) AT LINE " + std::to_string(c.line);
        if (c.first_byte > 0)
            where = "TO FILE \"" + box.path("out.bin") + "\" (UNIT 20) AT BYTES " + std::to_string(c.first_byte) +
                    " TO " + std::to_string(c.last_byte);
        const std::string value = std::isnan(v) ? "(NaN)" : v > 0 ? "(Infinity)" : "(-Infinity)";
        EXPECT_EQ(non_finite_message(*note), "A VALUE THAT IS NOT A FINITE NUMBER " + value + " WAS WRITTEN " + where +
                                                 ", THE FIRST OF THE SIMULATION: ITS RESULTS ARE NOT ALL NUMBERS -- "
                                                 "THE RUN ENDS WITH EXIT STATUS 1");
        io.close_all();
        std::fclose(screen);
    }
}

// Each kind of writer, the value after what the file already holds.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Writers, NonFiniteNotes,
    ::testing::Values(
        WriterCase{"F", [](Units& io, double v) { real(io, "(1X,'V',F10.3)", v); }, 3},
        WriterCase{"E", [](Units& io, double v) { real(io, "(1X,1P,E12.4)", v); }, 3},
        WriterCase{"ES", [](Units& io, double v) { real(io, "(1X,ES12.4)", v); }, 3},
        WriterCase{"EN", [](Units& io, double v) { real(io, "(1X,EN12.4)", v); }, 3},
        WriterCase{"G", [](Units& io, double v) { real(io, "(1X,G12.5)", v); }, 3},
        // A field too narrow for the word, filled with asterisks.
        WriterCase{"NarrowField", [](Units& io, double v) { real(io, "(1X,F2.0)", v); }, 3},
        WriterCase{"DoublePrecision", [](Units& io, double v) { io.write(TEXT, "(1X,D13.4)", v); }, 3},
        // The value in the second record of one write.
        WriterCase{"SecondRecordOfAWrite",
                   [](Units& io, double v) {
                       const std::vector<float> a = {1, 2, 3, 4, static_cast<float>(v), 6};
                       io.write(TEXT, "(1X,3F8.2)", a);
                   },
                   4},
        WriterCase{"ListDirected", [](Units& io, double v) { io.print(TEXT, "V", static_cast<float>(v)); }, 3},
        WriterCase{"ListDirectedDouble", [](Units& io, double v) { io.print(TEXT, 1, v); }, 3},
        // A record whose text its writer builds in pieces, a real in it.
        WriterCase{"RecordBuiltInPieces",
                   [](Units& io, double v) {
                       io.note_non_finite_text(TEXT, v);
                       io.write(TEXT, "(A)", " RATIO " + fmt::sprint("(1P,E10.2)", static_cast<float>(v)));
                   },
                   3},
        WriterCase{"Screen", [](Units& io, double v) { io.write(CONSOLE, "(1X,G12.5)", static_cast<float>(v)); },
                   0},
        WriterCase{"BinaryRecordReal",
                   [](Units& io, double v) {
                       BinaryRecordWriter out(io, BIN);
                       out.i32(3);
                       out.f32(static_cast<float>(v));
                       out.finish();
                   },
                   0, 13, 16},
        WriterCase{"BinaryRecordArray",
                   [](Units& io, double v) {
                       const float a[] = {1.0f, 2.0f, static_cast<float>(v), 4.0f};
                       BinaryRecordWriter out(io, BIN);
                       out.text("LABEL", 16);
                       out.f32_array(a, 4);
                       out.finish();
                   },
                   0, 33, 36},
        WriterCase{"SingleReal", [](Units& io, double v) { io.write_f32(BIN, static_cast<float>(v)); }, 0, 9, 12},
        WriterCase{"DoubleReal", [](Units& io, double v) { io.write_f64(BIN, v); }, 0, 9, 16},
        WriterCase{"RealArray",
                   [](Units& io, double v) {
                       const float a[] = {static_cast<float>(v), 2.0f};
                       io.write_f32_array(BIN, a, 2);
                   },
                   0, 9, 12}),
    [](const ::testing::TestParamInfo<WriterCase>& i) { return std::string(i.param.name); });
// clang-format on

TEST(NonFiniteNotes, FiniteValuesIntegersAndTextsLeaveNoNote) {
    Sandbox box;
    Units io;
    ASSERT_TRUE(io.open(TEXT, box.path("out.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    ASSERT_TRUE(io.open(BIN, box.path("out.bin"), FileStatus::Replace, FileForm::Binary).ok);
    const float big = std::numeric_limits<float>::max();
    io.write(TEXT, "(1X,A,I5,F4.1,E12.4,L2)", "NaN Infinity", 3, big, -big, true);
    io.print(TEXT, "Inf", big, 1.0e308);
    BinaryRecordWriter out(io, BIN);
    out.text("NaN", 4);
    out.i32(-1);
    out.f32(std::numeric_limits<float>::denorm_min());
    out.finish();
    EXPECT_EQ(io.first_non_finite(), nullptr);
}

// What a later write makes of a note: a file written anew from its start
// (the next estimation pass rewinds it) no longer holds the value, nor does
// a file deleted as it is closed; a file only rewound, or closed and kept,
// still does. A scratch file is never looked at.
TEST(NonFiniteNotes, ANoteGoesWithTheValueItPointsAt) {
    Sandbox box;
    Units io;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(io.open(TEXT, box.path("out.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    io.write(TEXT, "(1X,F8.2)", 1.0f);
    io.write(TEXT, "(1X,F8.2)", nan);
    ASSERT_NE(io.first_non_finite(), nullptr);
    io.rewind(TEXT);
    EXPECT_NE(io.first_non_finite(), nullptr);  // rewound, not yet written
    io.write(TEXT, "(1X,F8.2)", 2.0f);
    EXPECT_EQ(io.first_non_finite(), nullptr);
    // Written anew, the file counts its lines from the start.
    io.write(TEXT, "(1X,F8.2)", nan);
    ASSERT_NE(io.first_non_finite(), nullptr);
    EXPECT_EQ(io.first_non_finite()->line, 2);

    // A binary file cut behind the value keeps it; one cut before drops it.
    ASSERT_TRUE(io.open(BIN, box.path("out.bin"), FileStatus::Replace, FileForm::Binary).ok);
    io.write_f32(BIN, 1.0f);
    io.write_f32(BIN, nan);
    io.close(TEXT, true);  // the text file deleted: its note goes
    ASSERT_NE(io.first_non_finite(), nullptr);
    EXPECT_EQ(io.first_non_finite()->unit, BIN);
    EXPECT_EQ(io.first_non_finite()->byte, 5);
    io.close(BIN);  // kept: the value is still in the file
    ASSERT_NE(io.first_non_finite(), nullptr);
    // The unit opened again on another file looks at its values afresh.
    ASSERT_TRUE(io.open(BIN, box.path("other.bin"), FileStatus::Replace, FileForm::Binary).ok);
    EXPECT_TRUE(io.looks_for_non_finite(BIN));
    io.forget_non_finite();
    EXPECT_EQ(io.first_non_finite(), nullptr);

    ASSERT_TRUE(io.open(30, "", FileStatus::Scratch, FileForm::Binary).ok);
    io.write_f32(30, nan);
    const float a[] = {nan};
    io.write_f32_array(30, a, 1);
    EXPECT_FALSE(io.looks_for_non_finite(30));
    EXPECT_EQ(io.first_non_finite(), nullptr);
    io.close_all();
}

// The line of a record counts the records read before it on the same unit.
TEST(NonFiniteNotes, TheLineCountsTheRecordsReadAndWrittenBeforeIt) {
    Sandbox box;
    box.write("out.txt", "one\ntwo\nthree\n");
    Units io;
    ASSERT_TRUE(io.open(TEXT, box.path("out.txt"), FileStatus::Old, FileForm::Formatted).ok);
    std::string line;
    ASSERT_TRUE(io.read_line(TEXT, line).ok());
    ASSERT_TRUE(io.read_line(TEXT, line).ok());
    io.write(TEXT, "(1X,F8.2)", std::numeric_limits<float>::infinity());
    ASSERT_NE(io.first_non_finite(), nullptr);
    EXPECT_EQ(io.first_non_finite()->line, 3);
    io.close_all();
    EXPECT_EQ(box.read("out.txt"), "one\ntwo\n Infinity\n");
}

}  // namespace
