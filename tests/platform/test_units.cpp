// Numbered file units: open statuses, positioning, sequential truncation,
// byte streams, and the stops that keep output from being lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "support/sandbox.hpp"

using namespace vld;
using vtest::Sandbox;

namespace {

std::string next_line(Units& io, int unit) {
    std::string l;
    return io.read_line(unit, l).ok() ? l : "<end>";
}

std::string stop_message(const std::function<void()>& f) {
    try {
        f();
    } catch (const StopRun& s) {
        return s.message;
    }
    return "<no stop>";
}

}  // namespace

TEST(Units, OpenStatusesDecideWhatHappensToTheFile) {
    Sandbox box;
    Units io;
    const std::string f = box.path("a.txt");
    EXPECT_FALSE(io.open(10, f, FileStatus::Old, FileForm::Formatted).ok);
    EXPECT_FALSE(io.is_open(10));
    box.write("a.txt", "one\ntwo\n");
    EXPECT_FALSE(io.open(10, f, FileStatus::New, FileForm::Formatted).ok);
    // UNKNOWN keeps an existing file until the first record is written,
    // which replaces everything after it.
    ASSERT_TRUE(io.open(10, f, FileStatus::Unknown, FileForm::Formatted).ok);
    EXPECT_TRUE(io.is_open(10));
    EXPECT_EQ(io.name_of(10), f);
    io.close(10);
    EXPECT_EQ(box.read("a.txt"), "one\ntwo\n");
    ASSERT_TRUE(io.open(10, f, FileStatus::Unknown, FileForm::Formatted).ok);
    io.write_line(10, "new");
    io.close(10);
    EXPECT_EQ(box.read("a.txt"), "new\n");
    // REPLACE empties it at once.
    ASSERT_TRUE(io.open(10, f, FileStatus::Replace, FileForm::Formatted).ok);
    io.close(10);
    EXPECT_EQ(box.read("a.txt"), "");
    // Close with delete removes the file; a scratch file has no name.
    ASSERT_TRUE(io.open(10, f, FileStatus::Old, FileForm::Formatted).ok);
    io.close(10, true);
    EXPECT_FALSE(Units::exists(f));
    ASSERT_TRUE(io.open(11, "", FileStatus::Scratch, FileForm::Formatted).ok);
    io.write_line(11, "x");
    io.rewind(11);
    EXPECT_EQ(next_line(io, 11), "x");
    // Unit numbers outside 1..MAX_UNIT are refused without touching the table.
    for (int u : {0, -3, MAX_UNIT + 1, 2000000000}) {
        const OpenResult r = io.open(u, box.path("b.txt"), FileStatus::Replace, FileForm::Formatted);
        EXPECT_FALSE(r.ok) << u;
        EXPECT_NE(r.message.find("99999"), std::string::npos);
    }
    EXPECT_TRUE(io.open(MAX_UNIT, box.path("b.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    EXPECT_EQ(io.highest_open(), MAX_UNIT);
}

TEST(Units, OpeningAConnectedUnitClosesTheEarlierFile) {
    Sandbox box;
    Units io;
    ASSERT_TRUE(io.open(20, box.path("first.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    io.write_line(20, "kept");
    box.write("second.txt", "second\n");
    ASSERT_TRUE(io.open(20, box.path("second.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    EXPECT_EQ(box.read("first.txt"), "kept\n");
    EXPECT_EQ(next_line(io, 20), "second");
}

TEST(Units, RewindBackspaceAndSequentialWriteCutWhatFollowed) {
    Sandbox box;
    Units io;
    box.write("s.txt", "1\n2\n3\n4");  // the last record has no line end
    ASSERT_TRUE(io.open(30, box.path("s.txt"), FileStatus::Old, FileForm::Formatted).ok);
    EXPECT_EQ(next_line(io, 30), "1");
    EXPECT_EQ(next_line(io, 30), "2");
    io.backspace(30);
    EXPECT_EQ(next_line(io, 30), "2");
    EXPECT_EQ(next_line(io, 30), "3");
    EXPECT_EQ(next_line(io, 30), "4");
    EXPECT_TRUE(io.at_end(30));
    io.backspace(30);
    EXPECT_EQ(next_line(io, 30), "4");
    EXPECT_EQ(next_line(io, 30), "<end>");
    // A write after reading two records replaces the rest of the file.
    io.rewind(30);
    next_line(io, 30);
    next_line(io, 30);
    io.write_line(30, "two");
    io.rewind(30);
    EXPECT_EQ(next_line(io, 30), "1");
    EXPECT_EQ(next_line(io, 30), "2");
    EXPECT_EQ(next_line(io, 30), "two");
    EXPECT_EQ(next_line(io, 30), "<end>");
    // Backspace over a record just written, then write: it is replaced.
    io.write_line(30, "x");
    io.backspace(30);
    io.write_line(30, "y");
    io.rewind(30);
    for (const char* l : {"1", "2", "two", "y", "<end>"}) EXPECT_EQ(next_line(io, 30), l);
    // A write after a rewind leaves that record alone in the file.
    io.rewind(30);
    io.write(30, "(A)", "first");
    io.close(30);
    EXPECT_EQ(box.read("s.txt"), "first\n");
}

TEST(Units, ByteStreamsHoldPlainLittleEndianItems) {
    Sandbox box;
    Units io;
    ASSERT_TRUE(io.open(40, box.path("b.bin"), FileStatus::Replace, FileForm::Binary).ok);
    io.write_i32(40, 258);
    io.write_f32(40, 1.5f);
    io.write_f64(40, -2.0);
    io.write_text(40, "HEAD", 8);
    io.write_text(40, "LONGER THAN FOUR", 4);
    io.close(40);
    const std::string b = box.read("b.bin");
    ASSERT_EQ(b.size(), 4u + 4 + 8 + 8 + 4);
    EXPECT_EQ(b.substr(0, 4), std::string("\x02\x01\x00\x00", 4));
    EXPECT_EQ(b.substr(4, 4), std::string("\x00\x00\xc0\x3f", 4));
    EXPECT_EQ(b.substr(8, 8), std::string("\x00\x00\x00\x00\x00\x00\x00\xc0", 8));
    EXPECT_EQ(b.substr(16), "HEAD    LONG");

    ASSERT_TRUE(io.open(40, box.path("b.bin"), FileStatus::Old, FileForm::Binary, FileAction::Read).ok);
    std::int32_t i = 0;
    float r = 0;
    ASSERT_TRUE(io.read_bytes(40, &i, 4).ok());
    ASSERT_TRUE(io.read_bytes(40, &r, 4).ok());
    EXPECT_EQ(i, 258);
    EXPECT_EQ(r, 1.5f);
    char rest[64];
    EXPECT_EQ(io.read_bytes(40, rest, sizeof rest).status, fmt::ReadStatus::End);
}

// Output that a unit cannot take stops the run with a message naming the
// unit and its file, rather than vanishing.
TEST(Units, OutputThatCannotBeWrittenStopsTheRun) {
    Sandbox box;
    Units io;
    box.write("in.txt", "data\n");
    ASSERT_TRUE(io.open(12, box.path("in.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    ASSERT_TRUE(io.open(13, box.path("o.bin"), FileStatus::Replace, FileForm::Binary).ok);
    const std::string in_file = " (FILE \"" + box.path("in.txt") + "\")";
    EXPECT_EQ(stop_message([&] { io.write_line(12, "lost"); }),
              "WRITE TO A FILE OPENED FOR READING ONLY ON UNIT 12" + in_file);
    EXPECT_EQ(stop_message([&] { io.write(12, "(I4)", 5); }),
              "WRITE TO A FILE OPENED FOR READING ONLY ON UNIT 12" + in_file);
    EXPECT_EQ(stop_message([&] { io.write_i32(12, 5); }),
              "WRITE TO A FILE OPENED FOR READING ONLY ON UNIT 12" + in_file);
    EXPECT_EQ(stop_message([&] { io.write_line(13, "text"); }),
              "FORMATTED WRITE TO A BINARY FILE ON UNIT 13 (FILE \"" + box.path("o.bin") + "\")");
    EXPECT_EQ(stop_message([&] { io.print(14, "x"); }), "WRITE TO A UNIT THAT IS NOT OPEN ON UNIT 14");
    EXPECT_EQ(box.read("in.txt"), "data\n");
}

// Two names reach one file when the links along them lead to it, also links
// whose target is not made yet: a relative target is read from the link's
// own folder. A loop of links ends, at no file of the others.
TEST(Units, FileIdentityFollowsEveryLinkMadeOrNot) {
    namespace fs = std::filesystem;
    Sandbox s;
    fs::create_directory(s.dir() / "sub");
    fs::create_symlink("out.hds", s.dir() / "ln");
    fs::create_symlink("../ln", s.dir() / "sub" / "chain");
    fs::create_symlink(s.path("out.hds"), s.dir() / "absolute");
    fs::create_symlink("sub", s.dir() / "folder");
    fs::create_symlink("loop2", s.dir() / "loop1");
    fs::create_symlink("loop1", s.dir() / "loop2");
    const char* same[] = {"ln", "sub/chain", "absolute", "folder/chain", "sub/../out.hds", "./folder/../out.hds"};
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made ? "the file made" : "the file not made yet");
        if (made) s.write("out.hds", "");
        const std::string out = Units::file_identity(s.path("out.hds"));
        for (const char* name : same) EXPECT_EQ(Units::file_identity(s.path(name)), out) << name;
        EXPECT_NE(Units::file_identity(s.path("sub/out.hds")), out);
        EXPECT_NE(Units::file_identity(s.path("loop1")), out);
    }
}

// The records handed from a file without a unit are those a unit reads:
// line ends with or without a carriage return, empty records, a zero byte,
// a record longer than a block of the reader, and a last record without its
// line end. A device is no regular file and hands nothing.
TEST(Units, EachRecordOfAFileIsTheRecordAUnitReads) {
    Sandbox s;
    const std::string long_record(3u << 19, 'x');
    s.write("f.txt", "one\r\n\ntwo\n" + std::string("a\0b", 3) + "\n" + long_record + "\r\nlast");
    std::vector<std::string> handed;
    EXPECT_TRUE(Units::read_each_record(s.path("f.txt"), [&](std::string_view r) { handed.emplace_back(r); }));
    Units io;
    ASSERT_TRUE(io.open(10, s.path("f.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    std::vector<std::string> read;
    for (std::string line; io.read_line(10, line).ok();) read.push_back(line);
    EXPECT_EQ(handed, read);
    EXPECT_EQ(handed.size(), 6u);
    EXPECT_FALSE(Units::read_each_record("/dev/zero", [](std::string_view) { FAIL() << "a record of a device"; }));
}
