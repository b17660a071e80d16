// Binary files end on whole records: a record begun and not ended when the
// units are closed (a stop while it is written) is cut away, whether it is a
// writer's record, one written in several calls or a list whose header
// announces its entries; the records before it stay as they were written.
#include <gtest/gtest.h>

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

constexpr int BIN = 40;

// A whole record of 12 bytes: a writer's three integers.
void whole_record(Units& io, std::int32_t first) {
    BinaryRecordWriter out(io, BIN);
    out.i32(first);
    out.i32(first + 1);
    out.i32(first + 2);
    out.finish();
}

// A list of COUNT entries of 8 bytes after a header of 4 that announces them.
void list_header(Units& io, std::int32_t count) {
    BinaryRecordWriter out(io, BIN);
    out.i32(count);
    io.binary_record_continues(BIN, count);
    out.finish();
}
void list_entry(Units& io, std::int32_t cell) {
    BinaryRecordWriter out(io, BIN);
    out.i32(cell);
    out.f32(1.0f);
    out.finish();
}

}  // namespace

TEST(WholeRecords, ARecordLeftOpenWhenTheUnitsCloseIsCutAway) {
    struct Case {
        const char* what;
        std::function<void(Units&)> write;  // after two whole records (24 bytes)
        std::size_t size;                   // of the file once closed
    };
    const Case cases[] = {
        {"a writer's record without its finish",
         [](Units& io) {
             BinaryRecordWriter out(io, BIN);
             out.i32(7);
             const float big[2000] = {};
             out.f32_array(big, 2000);  // handed to the unit at once
         },
         24},
        {"a record of several calls not completed",
         [](Units& io) {
             MultiPartRecord record(io, BIN);
             io.write_i32(BIN, 7);
             io.write_f32(BIN, 2.0f);
         },
         24},
        {"a list with two of its three entries",
         [](Units& io) {
             list_header(io, 3);
             list_entry(io, 1);
             list_entry(io, 2);
         },
         24},
        {"a list with all its entries, then an open record",
         [](Units& io) {
             list_header(io, 2);
             list_entry(io, 1);
             list_entry(io, 2);
             MultiPartRecord record(io, BIN);
             io.write_i32(BIN, 9);
         },
         24 + 4 + 16},
        {"a record of several calls completed, direct writes after it",
         [](Units& io) {
             MultiPartRecord record(io, BIN);
             io.write_i32(BIN, 7);
             io.write_f32(BIN, 2.0f);
             record.complete();
             io.write_i32(BIN, 8);
         },
         24 + 8 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        Units io;
        ASSERT_TRUE(io.open(BIN, box.path("r.bin"), FileStatus::Replace, FileForm::Binary).ok);
        whole_record(io, 1);
        whole_record(io, 4);
        c.write(io);
        io.close_all();
        const std::string b = box.read("r.bin");
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(b.substr(12, 4), std::string("\x04\x00\x00\x00", 4));  // the second record as written
    }
}

// A value that is not a finite number in a record that is cut away is no
// longer noted; one in a whole record before it stays noted.
TEST(WholeRecords, TheNoteOfAValueInARecordCutAwayGoesWithIt) {
    for (const bool in_the_open_record : {true, false}) {
        Sandbox box;
        Units io;
        ASSERT_TRUE(io.open(BIN, box.path("r.bin"), FileStatus::Replace, FileForm::Binary).ok);
        whole_record(io, 1);
        if (!in_the_open_record) io.write_f32(BIN, std::numeric_limits<float>::infinity());
        BinaryRecordWriter out(io, BIN);
        out.f32(in_the_open_record ? std::numeric_limits<float>::quiet_NaN() : 1.0f);
        out.i32_array(std::vector<std::int32_t>(5000, 0).data(), 5000);
        io.close_all();
        EXPECT_EQ(io.first_non_finite() == nullptr, in_the_open_record);
        EXPECT_EQ(box.read("r.bin").size(), in_the_open_record ? 12u : 16u);
    }
}
