// Files kept from being written over: an open that may write a file that an
// input reads, that another output writes, or that is open on another unit
// is refused with a message naming the file and what holds it, and leaves
// the file and the unit as they were; the same writer opens its file again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/units.hpp"
#include "support/sandbox.hpp"

using namespace vld;
using vtest::Sandbox;

namespace {

constexpr const char* INPUT_RULE = ": AN OUTPUT MAY NOT BE A FILE THAT AN INPUT READS";
constexpr const char* OUTPUT_RULE = ": TWO OUTPUTS MAY NOT SHARE A FILE";

}  // namespace

// Every kind of open that may write a kept input is refused; an open for
// reading is not. A link not made yet to a kept output reaches it as well.
TEST(UnitsKeptFiles, OpensThatMayWriteAKeptFileAreRefused) {
    Sandbox box;
    box.write("in.txt", "data\n");
    const std::string in = box.path("in.txt");
    struct Case {
        FileStatus status;
        FileAction action;
    };
    const Case writes[] = {{FileStatus::Replace, FileAction::ReadWrite},
                           {FileStatus::Unknown, FileAction::Write},
                           {FileStatus::Old, FileAction::ReadWrite},
                           {FileStatus::Replace, FileAction::Read}};
    for (const Case& c : writes) {
        SCOPED_TRACE(std::string(status_word(c.status)) + " " + std::string(action_word(c.action)));
        Units io;
        io.keep_input_file(in, "THE INPUT FILE OF THE ENTRY \"BCF6 11 in.txt\"");
        ASSERT_TRUE(io.open(20, box.path("other.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        const OpenResult r = io.open(20, in, c.status, FileForm::Formatted, c.action, "THE LINK FILE");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.shared);
        EXPECT_EQ(r.message,
                  "THE FILE \"" + in + "\" IS ALREADY THE INPUT FILE OF THE ENTRY \"BCF6 11 in.txt\"" + INPUT_RULE);
        EXPECT_EQ(io.name_of(20), box.path("other.txt"));  // the unit as it was
        EXPECT_TRUE(io.open(21, in, FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    }
    EXPECT_EQ(box.read("in.txt"), "data\n");

    Units io;
    io.keep_output_file(box.path("out.hds"), 50, "THE OUTPUT FILE OF THE ENTRY \"DATA(BINARY) 50 out.hds\"");
    std::filesystem::create_symlink("out.hds", box.dir() / "ln");
    const OpenResult r = io.open(60, box.path("ln"), FileStatus::Replace, FileForm::Binary);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "THE FILE \"" + box.path("ln") + "\" IS \"" + box.path("out.hds") +
                             "\", ALREADY THE OUTPUT FILE OF THE ENTRY \"DATA(BINARY) 50 out.hds\"" + OUTPUT_RULE);
    EXPECT_FALSE(box.exists("out.hds"));
}

// The writer of a kept output opens it again: a name-file entry on its own
// unit, a package's output by the same words on any unit, also after
// deleting it (a pass writes its file anew). Other words, other units, and
// a file open on another unit are refused.
TEST(UnitsKeptFiles, TheSameWriterOpensItsFileAgain) {
    Sandbox box;
    Units io;
    const std::string hds = box.path("out.hds"), link = box.path("m.ftl");
    io.keep_output_file(hds, 50, "THE OUTPUT FILE OF THE ENTRY \"DATA(BINARY) 50 out.hds\"");
    EXPECT_TRUE(io.open(50, hds, FileStatus::Replace, FileForm::Binary).ok);
    EXPECT_TRUE(io.open(50, hds, FileStatus::Replace, FileForm::Binary).ok);
    EXPECT_FALSE(io.open(51, hds, FileStatus::Replace, FileForm::Binary).ok);

    ASSERT_TRUE(io.open(333, link, FileStatus::Replace, FileForm::Binary, FileAction::ReadWrite, "THE LINK FILE").ok);
    io.write_i32(333, 7);
    io.close(333, true);
    // A file made now may take the deleted file's place on the disk (its
    // inode number): it is another file.
    EXPECT_TRUE(io.open(335, box.path("new.bin"), FileStatus::Replace, FileForm::Binary).ok);
    io.close(335);
    EXPECT_TRUE(io.open(334, link, FileStatus::Replace, FileForm::Binary, FileAction::Write, "THE LINK FILE").ok);
    const OpenResult other = io.open(40, link, FileStatus::Replace, FileForm::Formatted, FileAction::Write, "A FILE");
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.message, "THE FILE \"" + link + "\" IS ALREADY THE LINK FILE" + std::string(OUTPUT_RULE));

    // Not kept, but open on another unit: for writing, or for reading.
    const std::string plain = box.path("plain.txt");
    ASSERT_TRUE(io.open(70, plain, FileStatus::Replace, FileForm::Formatted).ok);
    io.write_line(70, "kept");
    EXPECT_EQ(io.open(71, plain, FileStatus::Replace, FileForm::Formatted).message,
              "THE FILE \"" + plain + "\" IS ALREADY OPEN ON UNIT 70" + std::string(OUTPUT_RULE));
    io.close(70);
    ASSERT_TRUE(io.open(72, plain, FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    EXPECT_EQ(io.open(73, plain, FileStatus::Unknown, FileForm::Formatted).message,
              "THE FILE \"" + plain + "\" IS ALREADY OPEN ON UNIT 72" + std::string(INPUT_RULE));
    io.close(72);
    EXPECT_EQ(box.read("plain.txt"), "kept\n");
    EXPECT_TRUE(io.open(73, plain, FileStatus::Unknown, FileForm::Formatted).ok);
}

// The files of a simulation are forgotten at the start of the next one;
// those of the run stay kept.
TEST(UnitsKeptFiles, TheFilesOfTheRunOutliveASimulation) {
    Sandbox box;
    box.write("a.nam", "LIST 10 a.lst\n");
    Units io;
    io.keep_input_file(box.path("a.nam"), "THE NAME FILE OF THE SIMULATION");
    io.keep_output_file(box.path("velbatch.rpt"), 98, "THE BATCH REPORT OF THE RUN", Units::KeptFor::Run);
    EXPECT_FALSE(io.open(10, box.path("a.nam"), FileStatus::Replace, FileForm::Formatted).ok);
    io.forget_simulation_files();
    EXPECT_EQ(io.open(10, box.path("velbatch.rpt"), FileStatus::Replace, FileForm::Formatted).message,
              "THE FILE \"" + box.path("velbatch.rpt") + "\" IS ALREADY THE BATCH REPORT OF THE RUN" +
                  std::string(OUTPUT_RULE));
    EXPECT_TRUE(io.open(10, box.path("a.nam"), FileStatus::Replace, FileForm::Formatted).ok);
}
