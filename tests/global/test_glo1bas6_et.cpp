// End-of-simulation report: notices, end date and time, elapsed run time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "global/glo1bas6.hpp"
#include "support/sandbox.hpp"

using namespace vld;

namespace {

// Sends the console output of one Run to a temporary file and its unit 10 to glo.txt in the
// sandbox, so a test can compare the two outputs of the report separately.
class EndReport : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = std::tmpfile();
        run.io.set_console(screen_, nullptr);
        ASSERT_TRUE(run.io.open(10, box.path("glo.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    }
    void TearDown() override {
        run.io.close_all();
        std::fclose(screen_);
    }
    std::string screen() {
        // C requires a flush or a reposition between writing and reading the same stream. The
        // rewind makes a call return all output since SetUp, not just the newest.
        std::fflush(screen_);
        std::rewind(screen_);
        std::string out;
        char buf[1024];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, screen_)) > 0) out.append(buf, n);
        return out;
    }
    std::string global() {
        run.io.flush_all();
        return box.read("glo.txt");
    }
    vtest::Sandbox box;
    vld::Run run;

private:
    std::FILE* screen_ = nullptr;
};

// year, month, day, offset, hour, minute, second, millisecond
DateTime at(int y, int mo, int d, int h, int mi, int s, int ms) { return {y, mo, d, 0, h, mi, s, ms}; }

}  // namespace

TEST(ElapsedRunSeconds, WholeDaysComeFromMonthAndDayWithTheEveryFourthYearLeapDay) {
    struct Case {
        DateTime start, end;
        float seconds;
    };
    // Days follow from month and day: April 30 10:00 to June 1 09:00 is 1 + 31 = 32 days less one
    // hour. The year alone adds nothing, so May 10, 2003 to May 20, 2004 counts as 10 days.
    const Case cases[] = {
        {at(2004, 2, 28, 0, 0, 0, 0), at(2004, 3, 1, 0, 0, 0, 0), 2 * 86400.0f},  // leap day counts
        {at(1900, 2, 28, 0, 0, 0, 0), at(1900, 3, 1, 0, 0, 0, 0), 2 * 86400.0f},  // no century rule
        {at(2003, 2, 28, 0, 0, 0, 0), at(2003, 3, 1, 0, 0, 0, 0), 1 * 86400.0f},
        {at(2003, 12, 15, 0, 0, 0, 0), at(2004, 1, 10, 0, 0, 0, 0), 26 * 86400.0f},  // across the year end
        {at(2003, 5, 20, 0, 0, 0, 0), at(2004, 5, 10, 0, 0, 0, 0), 0.0f},  // same month later: end day not greater
        {at(2003, 5, 10, 6, 0, 0, 0), at(2004, 5, 20, 6, 0, 0, 0), 10 * 86400.0f},
        {at(2003, 4, 30, 10, 0, 0, 0), at(2003, 6, 1, 9, 0, 0, 0), 32 * 86400.0f - 3600.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(elapsed_run_seconds(c.start, c.end), c.seconds);
}

TEST_F(EndReport, ElapsedTimeTakesTheFormOfItsLargestUnit) {
    struct Case {
        DateTime start, end;
        const char* line;
    };
    // From one hour up the seconds are shown whole, so 29.5 appears as 30; below that they keep
    // three decimals.
    const Case cases[] = {
        {at(2003, 1, 31, 23, 59, 59, 900), at(2003, 2, 1, 0, 0, 0, 100), " Elapsed run time:  0.200 Seconds"},
        {at(2004, 1, 31, 23, 59, 59, 900), at(2004, 2, 1, 0, 0, 0, 100), " Elapsed run time:  0.200 Seconds"},
        {at(2003, 7, 1, 10, 0, 0, 0), at(2003, 7, 1, 10, 0, 59, 600), " Elapsed run time: 59.600 Seconds"},
        {at(2003, 7, 1, 10, 0, 0, 0), at(2003, 7, 1, 11, 1, 40, 0),
         " Elapsed run time:  1 Hours,  1 Minutes, 40 Seconds"},
        {at(2003, 7, 1, 10, 0, 0, 0), at(2003, 7, 1, 10, 2, 5, 7), " Elapsed run time:  2 Minutes,  5.007 Seconds"},
        {at(2003, 7, 1, 10, 0, 0, 0), at(2003, 7, 3, 12, 30, 29, 500),
         " Elapsed run time:   2 Days,  2 Hours, 30 Minutes, 30 Seconds"},
    };
    for (const Case& c : cases) {
        // A new Run and stream in each round keep one report per file. Print time and notice count
        // are both 0, so nothing goes to unit 10 and it need not be open in r.
        vld::Run r;
        std::FILE* f = std::tmpfile();
        r.io.set_console(f, nullptr);
        GLO1BAS6ET(r, c.start, c.end, 10, 0, 0);
        std::fflush(f);
        std::rewind(f);
        char buf[512] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        const std::string out(buf, n);
        // The date line is cut off because the table covers the elapsed time alone. Without a
        // newline, npos + 1 wraps to 0, nothing is cut and the comparison sees the whole output.
        const std::string date_line = out.substr(0, out.find('\n') + 1);
        EXPECT_EQ(out.substr(date_line.size()), std::string(c.line) + "\n\n");
    }
}

TEST_F(EndReport, EndLineNoticesAndTheGlobalCopyUnderPrintTime) {
    // 122.25 s elapse, shown as 2 minutes and 2.250 seconds, while the end time drops the 250 ms.
    // The notice count 3 affects the global file alone, where its lines precede the times.
    GLO1BAS6ET(run, at(2004, 3, 9, 8, 5, 1, 0), at(2004, 3, 9, 8, 7, 3, 250), 10, 1, 3);
    const std::string times =
        " Run end date and time (yyyy/mm/dd hh:mm:ss): 2004/03/09  8:07:03\n"
        " Elapsed run time:  2 Minutes,  2.250 Seconds\n"
        "\n";
    EXPECT_EQ(screen(), times);
    EXPECT_EQ(global(),
              "\n"
              "   3 Messages have been generated concerning this simulation.\n"
              " Search above for \"NOTICE\".\n"
              " \n" +
                  times);
}

TEST_F(EndReport, OneNoticeAndNoPrintTime) {
    GLO1BAS6ET(run, at(2004, 3, 9, 8, 5, 1, 0), at(2004, 3, 9, 8, 5, 1, 0), 10, 0, 1);
    EXPECT_EQ(global(),
              "\n"
              " A Message has been generated concerning this simulation.\n"
              " Search above for \"NOTICE\".\n");
    const std::string once = global();
    // Unit 10 is still open, so a second report would add to the file; unchanged text shows that
    // zero notices and no print time write nothing there.
    GLO1BAS6ET(run, at(2004, 3, 9, 8, 5, 1, 0), at(2004, 3, 9, 8, 5, 1, 0), 10, 0, 0);
    EXPECT_EQ(global(), once);  // no notice, no times in the global file
}
