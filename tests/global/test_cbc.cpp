// Cell-by-cell budget file: every record read back from its byte layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "support/budget_file.hpp"
#include "support/byte_reader.hpp"
#include "support/sandbox.hpp"

using namespace vld;
using vtest::BudgetRecord;
using vtest::read_budget_file;

namespace {

// Returns to the start first, which the C library also requires between writing to a stream and
// reading from it. Reads until no bytes are left, so an empty stream gives an empty string.
std::string read_text(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// A budget unit and a listing unit in a scratch directory.
struct BudgetFiles {
    // Declared before io and so destroyed after it, which keeps the directory in being while the
    // units exist.
    vtest::Sandbox box;
    Units io;
    static constexpr int CBC = 40;
    static constexpr int LST = 6;
    // Opens both units anew, so each BudgetFiles starts with an empty budget file and an empty
    // listing.
    BudgetFiles() {
        io.open(CBC, box.path("run.cbc"), FileStatus::Replace, FileForm::Binary);
        io.open(LST, box.path("run.lst"), FileStatus::Replace, FileForm::Formatted);
    }
    // Closes the unit so that the file is complete, then parses it. No record can be written
    // afterwards. It may follow cbc_size(), which has closed the unit already.
    std::vector<BudgetRecord> records() {
        io.close(CBC);
        return read_budget_file(box.path("run.cbc"));
    }
    std::size_t cbc_size() {
        io.close(CBC);
        return vtest::ByteReader::from_file(box.path("run.cbc")).size();
    }
    // The listing has its own close, so it can be read before or after the budget file.
    std::vector<std::string> listing() {
        io.close(LST);
        return box.lines("run.lst");
    }
};

}  // namespace

TEST(CellByCellBudget, FullAndMethodOneRecordsOfASmallGridByteByByte) {
    // The values differ from one another, so a changed order shows. They are compared exactly, and
    // 1e-20 would fail if it were rounded to zero on the way.
    const std::vector<float> flows = {1.0f, -2.0f, 3.5f, 0.0f, -0.25f, 1e-20f};  // 2 columns, 3 rows, 1 layer
    std::vector<std::int32_t> ibound(6, 1);
    {
        BudgetFiles f;
        UBUDSV(f.io, 3, 2, "FLOW RIGHT FACE ", f.CBC, flows.data(), 2, 3, 1, f.LST);
        f.io.close(f.CBC);
        vtest::ByteReader in = vtest::ByteReader::from_file(f.box.path("run.cbc"));
        // Header of 36 bytes: step, period, 16 characters of text, columns, rows and layers. The
        // six values take 24 more.
        ASSERT_EQ(in.size(), 36u + 24u);
        // Positions count from 1, so 33 is the last integer of the header, the layer count. This
        // look ahead does not move the reading position: the next read still returns the step
        // number from the start of the file.
        EXPECT_EQ(in.i32_at(33), 1);
        EXPECT_EQ(in.i32(), 3);
        EXPECT_EQ(in.i32(), 2);
        EXPECT_EQ(in.text(16), "FLOW RIGHT FACE ");
        EXPECT_EQ(in.i32(), 2);
        EXPECT_EQ(in.i32(), 3);
        EXPECT_EQ(in.i32(), 1);
        for (float v : flows) EXPECT_EQ(in.f32(), v);
        EXPECT_TRUE(in.at_end());
    }
    {
        BudgetFiles f;
        UBDSV1(f.io, 3, 2, "         STORAGE", f.CBC, flows.data(), 2, 3, 1, f.LST, 0.5f, 1.5f, 11.5f, ibound.data());
        f.io.close(f.CBC);
        vtest::ByteReader in = vtest::ByteReader::from_file(f.box.path("run.cbc"));
        ASSERT_EQ(in.size(), 36u + 16u + 24u);
        // A compact record has the layer count negated, which is how a reader tells it from a full
        // one. The 16 bytes that follow are the method number and the three times.
        EXPECT_EQ(in.i32_at(33), -1);
        EXPECT_EQ(in.i32_at(37), 1);
        const std::vector<BudgetRecord> r = read_budget_file(f.box.path("run.cbc"));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].delt, 0.5f);
        EXPECT_EQ(r[0].tper, 1.5f);
        EXPECT_EQ(r[0].tsim, 11.5f);
        EXPECT_EQ(r[0].values, flows);
    }
}

// Writes eight records in a row to one unit, then checks the total length, the fields of each
// record and the listing. A writer that puts out a byte too many or too few disturbs the records
// behind it as well.
TEST(CellByCellBudget, CompactFileOfEveryMethodReadsBackRecordByRecord) {
    // A grid of 4 columns, 5 rows and 2 layers; several packages write to one
    // unit, one record after another.
    constexpr int NC = 4, NR = 5, NL = 2;
    std::vector<float> grid(NC * NR * NL);
    // Every cell gets a different value, from -3 up in steps of 0.5, so a value taken from the
    // wrong cell or layer is noticed.
    for (std::size_t n = 0; n < grid.size(); ++n) grid[n] = 0.5f * static_cast<float>(n) - 3.0f;
    std::vector<std::int32_t> ibound(grid.size(), 1);
    std::vector<std::int32_t> layer(NC * NR, 1);
    layer[5] = 2;   // column 2, row 2
    layer[19] = 2;  // column 4, row 5
    const float DELT = 2.0f, TPER = 6.0f, TSIM = 16.0f;

    BudgetFiles f;
    UBDSV1(f.io, 3, 2, "         STORAGE", f.CBC, grid.data(), NC, NR, NL, f.LST, DELT, TPER, TSIM, ibound.data());
    // The 2 is the number of entries and goes into the header before any entry exists. Exactly two
    // UBDSVA calls must follow, or the next header would be read as an entry.
    UBDSV2(f.io, 3, 2, "   CONSTANT HEAD", f.CBC, NC, NR, NL, 2, f.LST, DELT, TPER, TSIM, ibound.data());
    // The cell is given as column 3, row 2, layer 2, and the file stores it as a single number.
    UBDSVA(f.io, f.CBC, NC, NR, 3, 2, 2, -7.25f, ibound.data(), NL);
    UBDSVA(f.io, f.CBC, NC, NR, 1, 1, 1, 4.0f, ibound.data(), NL);
    // A count of 0 is a complete record, with no entry calls behind it.
    UBDSV2(f.io, 3, 2, "          DRAINS", f.CBC, NC, NR, NL, 0, f.LST, DELT, TPER, TSIM, ibound.data());
    // Option 3 stores the layer indicators and then one value per column and row, each taken from
    // the layer its indicator names.
    UBDSV3(f.io, 3, 2, "        RECHARGE", f.CBC, grid.data(), layer.data(), 3, NC, NR, NL, f.LST, DELT, TPER, TSIM,
           ibound.data());
    UBDSV3(f.io, 3, 2, "              ET", f.CBC, grid.data(), layer.data(), 1, NC, NR, NL, f.LST, DELT, TPER, TSIM,
           ibound.data());
    const char auxnames[] = "IFACE           CONDFACT        ";
    // Two names of 16 characters each, blanks included, in one string. The count of 2 before it
    // says how many to take.
    UBDSV4(f.io, 3, 2, "           WELLS", 2, auxnames, f.CBC, NC, NR, NL, 2, f.LST, DELT, TPER, TSIM, ibound.data());
    // List entries of 6 values: layer, row, column, rate, then the two
    // auxiliary values from position 5.
    const float well1[6] = {2, 5, 4, -100.0f, 3.0f, 0.75f};
    const float well2[6] = {1, 1, 2, -50.0f, 0.0f, 1.0f};
    // The last numbers are the length of the entry, the count of auxiliary values and the position
    // of the first, counted from 1. Position 5 of well1 is 3.0, so 3.0 and 0.75 are written.
    UBDSVB(f.io, f.CBC, NC, NR, 4, 5, 2, -100.0f, well1, 6, 2, 5, ibound.data(), NL);
    UBDSVB(f.io, f.CBC, NC, NR, 2, 1, 1, -50.0f, well2, 6, 2, 5, ibound.data(), NL);
    UBDSV4(f.io, 3, 2, "   RIVER LEAKAGE", 0, nullptr, f.CBC, NC, NR, NL, 1, f.LST, DELT, TPER, TSIM, ibound.data());
    // With no auxiliary values, the contents of well1 do not reach the file: the cell and the rate
    // come from the other arguments.
    UBDSVB(f.io, f.CBC, NC, NR, 1, 2, 1, 9.5f, well1, 6, 0, 5, ibound.data(), NL);
    UBUDSV(f.io, 3, 2, "FLOW LOWER FACE ", f.CBC, grid.data(), NC, NR, NL, f.LST);

    // One bracket per record, 1072 bytes in all. A compact header is 36 + 16 = 52 bytes and a full
    // grid is 40 * 4 = 160. Lists add a 4-byte count and 8 bytes per entry. The wells add 4 bytes
    // for NVAL and 32 for the names, and two auxiliary values make each entry 16 bytes.
    const std::size_t expected_bytes = (52 + 160) + (52 + 4 + 16) + (52 + 4) + (52 + 80 + 80) + (52 + 80) +
                                       (52 + 4 + 32 + 4 + 2 * 16) + (52 + 4 + 4 + 8) + (36 + 160);
    EXPECT_EQ(f.cbc_size(), expected_bytes);
    const std::vector<BudgetRecord> r = f.records();
    ASSERT_EQ(r.size(), 8u);
    for (const BudgetRecord& rec : r) {
        EXPECT_EQ(rec.stepnum, 3);
        EXPECT_EQ(rec.pernum, 2);
        EXPECT_EQ(rec.numcol, NC);
        EXPECT_EQ(rec.numrow, NR);
        // Method 0 is the full record, which has a positive layer count and no times to compare.
        if (rec.method != 0) {
            EXPECT_EQ(rec.numlay, -NL);
            EXPECT_EQ(rec.delt, DELT);
            EXPECT_EQ(rec.tper, TPER);
            EXPECT_EQ(rec.tsim, TSIM);
        }
    }
    EXPECT_EQ(r[0].label, "         STORAGE");
    EXPECT_EQ(r[0].method, 1);
    EXPECT_EQ(r[0].values, grid);

    EXPECT_EQ(r[1].method, 2);
    ASSERT_EQ(r[1].entries.size(), 2u);
    // (2 - 1) * 20 + (2 - 1) * 4 + 3 = 27, counted from 1 by column, then row, then layer.
    EXPECT_EQ(r[1].entries[0].cell, 27);  // column 3, row 2, layer 2 of a 4 x 5 grid
    EXPECT_EQ(r[1].entries[0].q, -7.25f);
    EXPECT_EQ(r[1].entries[1].cell, 1);
    EXPECT_EQ(r[1].entries[1].q, 4.0f);

    EXPECT_EQ(r[2].label, "          DRAINS");
    EXPECT_EQ(r[2].method, 2);
    EXPECT_TRUE(r[2].entries.empty());

    EXPECT_EQ(r[3].method, 3);
    EXPECT_EQ(r[3].indicators, layer);
    for (std::size_t n = 0; n < layer.size(); ++n) {
        const std::size_t k = static_cast<std::size_t>(layer[n] - 1);
        // At n = 5 the indicator is 2, so the value must be that of grid[25], 0.5 * 25 - 3 = 9.5.
        // Where the indicator is 1 it is grid[n].
        EXPECT_EQ(r[3].values[n], grid[k * NC * NR + n]) << "column/row " << n;
    }

    // Option 1: method 4 and layer 1 only, whatever the indicators name.
    EXPECT_EQ(r[4].method, 4);
    EXPECT_EQ(r[4].values, std::vector<float>(grid.begin(), grid.begin() + NC * NR));

    EXPECT_EQ(r[5].method, 5);
    EXPECT_EQ(r[5].auxnames, (std::vector<std::string>{"IFACE           ", "CONDFACT        "}));
    ASSERT_EQ(r[5].entries.size(), 2u);
    // Layer 2, row 5, column 4: one full layer of 20, four full rows of 4, then 4, which is 40.
    EXPECT_EQ(r[5].entries[0].cell, 20 + 16 + 4);
    EXPECT_EQ(r[5].entries[0].q, -100.0f);
    EXPECT_EQ(r[5].entries[0].aux, (std::vector<float>{3.0f, 0.75f}));
    EXPECT_EQ(r[5].entries[1].cell, 2);
    EXPECT_EQ(r[5].entries[1].aux, (std::vector<float>{0.0f, 1.0f}));

    // Without auxiliary values: NVAL 1, no names, 8-byte entries.
    EXPECT_EQ(r[6].method, 5);
    EXPECT_TRUE(r[6].auxnames.empty());
    ASSERT_EQ(r[6].entries.size(), 1u);
    EXPECT_EQ(r[6].entries[0].cell, 5);
    EXPECT_EQ(r[6].entries[0].q, 9.5f);

    EXPECT_EQ(r[7].method, 0);
    EXPECT_EQ(r[7].numlay, NL);
    EXPECT_EQ(r[7].values, grid);

    const std::vector<std::string> log = f.listing();
    // One line for each record header, in the order of the calls. UBDSVA and UBDSVB add none, and
    // UBUDSV spaces its numbers differently from the compact writers.
    const std::vector<std::string> expected_log = {
        " UBDSV1 SAVING \"         STORAGE\" ON UNIT  40 AT TIME STEP  3, STRESS PERIOD   2",
        " UBDSV2 SAVING \"   CONSTANT HEAD\" ON UNIT  40 AT TIME STEP  3, STRESS PERIOD   2",
        " UBDSV2 SAVING \"          DRAINS\" ON UNIT  40 AT TIME STEP  3, STRESS PERIOD   2",
        " UBDSV3 SAVING \"        RECHARGE\" ON UNIT  40 AT TIME STEP  3, STRESS PERIOD   2",
        " UBDSV3 SAVING \"              ET\" ON UNIT  40 AT TIME STEP  3, STRESS PERIOD   2",
        " UBDSV4 SAVING \"           WELLS\" ON UNIT  40 AT TIME STEP  3, STRESS PERIOD   2",
        " UBDSV4 SAVING \"   RIVER LEAKAGE\" ON UNIT  40 AT TIME STEP  3, STRESS PERIOD   2",
        " UBUDSV SAVING \"FLOW LOWER FACE \" ON UNIT 40 AT TIME STEP  3, STRESS PERIOD    2",
    };
    EXPECT_EQ(log, expected_log);
}

// With listing unit 0 the two compact writers must say nothing, while UBUDSV writes its line to
// the console, here a temporary file.
TEST(CellByCellBudget, ListingUnitZeroSilencesOnlyTheCompactWriters) {
    BudgetFiles f;
    std::FILE* screen = std::tmpfile();
    f.io.set_console(screen, nullptr);
    const float flows[2] = {1.0f, 2.0f};
    const std::int32_t ibound[2] = {1, 1};
    UBDSV1(f.io, 1, 1, "         STORAGE", f.CBC, flows, 2, 1, 1, 0, 1.0f, 1.0f, 1.0f, ibound);
    UBDSV2(f.io, 1, 1, "           WELLS", f.CBC, 2, 1, 1, 0, 0, 1.0f, 1.0f, 1.0f, ibound);
    UBUDSV(f.io, 1, 1, "FLOW RIGHT FACE ", f.CBC, flows, 2, 1, 1, 0);
    EXPECT_EQ(read_text(screen),
              " UBUDSV SAVING \"FLOW RIGHT FACE \" ON UNIT 40 AT TIME STEP  1, STRESS PERIOD    1\n");
    // Detaches the stream before it is closed, so io is not left holding a closed file.
    f.io.set_console(nullptr, nullptr);
    std::fclose(screen);
    // Silence concerns the listing alone: all three records are in the budget file.
    EXPECT_EQ(f.records().size(), 3u);
}

// Each block has its own BudgetFiles, because reading the results closes the units.
TEST(CellByCellBudget, UnsafeCallsStopWithAMessageInsteadOfWritingOutsideTheirData) {
    const float flows[4] = {1, 2, 3, 4};  // 2 columns, 1 row, 2 layers
    const std::int32_t ibound[4] = {1, 1, 1, 1};
    {
        // A layer indicator that names no layer of the grid.
        BudgetFiles f;
        // The grid has 2 layers, so the second indicator, 3, would select values beyond the four
        // in flows.
        const std::int32_t layer[2] = {1, 3};
        try {
            UBDSV3(f.io, 1, 1, "        RECHARGE", f.CBC, flows, layer, 3, 2, 1, 2, f.LST, 1, 1, 1, ibound);
            // FAIL() returns from the test and throws nothing, so the handler below does not catch
            // it.
            FAIL() << "no stop";
        } catch (const StopRun& s) {
            EXPECT_NE(s.message.find("LAYER INDICATOR 3 AT COLUMN 2, ROW 1"), std::string::npos) << s.message;
        }
        // An empty file shows that the indicators are checked before the header is written, so no
        // half record is left behind.
        EXPECT_EQ(f.cbc_size(), 0u);  // nothing of the record was written
        const std::vector<std::string> log = f.listing();
        // The single line is the message itself; no SAVING line precedes it.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("(UBDSV3)"), std::string::npos);
    }
    {
        // Auxiliary values beyond the values of the list entry.
        BudgetFiles f;
        const float entry[4] = {1, 1, 1, 5};
        // The entry has 4 values and the one auxiliary value is asked for at position 5, just past
        // its end.
        EXPECT_THROW(UBDSVB(f.io, f.CBC, 2, 1, 1, 1, 1, 5.0f, entry, 4, 1, 5, ibound, 2), StopRun);
    }
    {
        // A budget unit that the name file opened as formatted text.
        BudgetFiles f;
        // A second unit beside the binary one. The writer must find out from the unit itself that
        // it holds text.
        f.io.open(41, f.box.path("text.cbc"), FileStatus::Replace, FileForm::Formatted);
        try {
            UBUDSV(f.io, 1, 1, "FLOW RIGHT FACE ", 41, flows, 2, 1, 2, f.LST);
            FAIL() << "no stop";
        } catch (const StopRun& s) {
            EXPECT_NE(s.message.find("UNIT 41"), std::string::npos) << s.message;
            EXPECT_NE(s.message.find("DATA(BINARY)"), std::string::npos) << s.message;
        }
        f.io.close(41);
        // Still empty, so the stop came before the first byte of the header.
        EXPECT_EQ(f.box.read("text.cbc"), "");
    }
}
