// A simulation that writes a value that is not a finite number, by any of
// the ways a real reaches a file, ends with exit status 1 and a message in
// its listing and on the screen naming the file and the line or bytes; a
// later estimation pass that writes a file anew takes back what an earlier
// pass wrote there; in batch mode each simulation is judged on its own.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "driver/driver_fixture.hpp"
#include "platform/binary_record.hpp"

using namespace vtest;

namespace {

constexpr int BIN = 40;  // "test.bin", opened by the define phase

struct OutputCase {
    const char* name;
    std::function<void(vld::Simulation&, float)> write;
    std::string where;  // how the message places the value; "LINE" is completed from the listing
    friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }
};

class NonFiniteOutput : public DriverTest, public ::testing::WithParamInterface<OutputCase> {
protected:
    // A forward run whose output phase writes V through the case's writer
    // once, in the first time step.
    void write_in_the_output_phase(const OutputCase& c, float v) {
        start_over();
        // As run_program starts each simulation.
        run.io.forget_non_finite();
        run.wrote_non_finite = false;
        svc.on("GLO1BAS6DF", [](vld::Simulation& s) {
            ASSERT_TRUE(s.io.open(BIN, "test.bin", vld::FileStatus::Replace, vld::FileForm::Binary).ok);
            s.io.write_i32(BIN, 1);
        });
        svc.on("GWF1BAS6OT", [&c, v](vld::Simulation& s) {
            if (s.STEPNUM == 1) c.write(s, v);
        });
    }
};

TEST_P(NonFiniteOutput, EndsTheRunWithExitStatusOneNamingTheFileAndThePlace) {
    const OutputCase& c = GetParam();
    for (const float v : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        write_in_the_output_phase(c, v);
        ASSERT_EQ(simulate(), 0) << stop_message;  // no stop: the run goes on to its end
        EXPECT_TRUE(run.wrote_non_finite);         // and run_program gives it exit status 1
        const std::string text = listing();
        std::string where = c.where;
        if (where.ends_with("LINE")) {
            const auto lines = box.lines("test.lst");
            int line = 0;
            for (std::size_t i = 0; i < lines.size() && line == 0; ++i)
                if (lines[i].find("MARK") != std::string::npos) line = static_cast<int>(i) + 1;
            where += " " + std::to_string(line);
        }
        const std::string message = std::string(" A VALUE THAT IS NOT A FINITE NUMBER (") +
                                    (std::isnan(v) ? "NaN" : "-Infinity") + ") WAS WRITTEN " + where +
                                    ", THE FIRST OF THE SIMULATION: ITS RESULTS ARE NOT ALL NUMBERS -- THE RUN ENDS "
                                    "WITH EXIT STATUS 1\n";
        EXPECT_TRUE(text.ends_with(message)) << text.substr(text.size() > 600 ? text.size() - 600 : 0);
        EXPECT_TRUE(screen().ends_with(message)) << screen();
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Writers, NonFiniteOutput,
    ::testing::Values(
        OutputCase{"FormattedListing",
                   [](vld::Simulation& s, float v) { s.io.write(s.IULIST, "(1X,'MARK',1P,3E12.4)", 1.0f, v, 2.0f); },
                   "TO FILE \"test.lst\" (UNIT 11) AT LINE"},
        OutputCase{"ListDirectedListing",
                   [](vld::Simulation& s, float v) { s.io.print(s.IULIST, "MARK", static_cast<double>(v)); },
                   "TO FILE \"test.lst\" (UNIT 11) AT LINE"},
        OutputCase{"Screen", [](vld::Simulation& s, float v) { s.io.write(vld::CONSOLE, "(1X,'MARK',G12.5)", v); },
                   "ON THE SCREEN"},
        OutputCase{"BinaryRecord",
                   [](vld::Simulation& s, float v) {
                       const float values[] = {1.0f, v};
                       vld::BinaryRecordWriter out(s.io, BIN);
                       out.i32(2);
                       out.f32_array(values, 2);
                       out.finish();
                   },
                   "TO FILE \"test.bin\" (UNIT 40) AT BYTES 13 TO 16"},
        OutputCase{"DoubleReal", [](vld::Simulation& s, float v) { s.io.write_f64(BIN, v); },
                   "TO FILE \"test.bin\" (UNIT 40) AT BYTES 5 TO 12"}),
    [](const ::testing::TestParamInfo<OutputCase>& i) { return std::string(i.param.name); });
// clang-format on

using NonFiniteRuns = DriverTest;

TEST_F(NonFiniteRuns, ARunWithFiniteOutputEndsNormally) {
    run.wrote_non_finite = false;
    svc.on("GWF1BAS6OT", [](vld::Simulation& s) { s.io.write(s.IULIST, "(1X,'MARK',F10.3)", 1.0f); });
    ASSERT_EQ(simulate(), 0);
    EXPECT_FALSE(run.wrote_non_finite);
    EXPECT_EQ(listing().find("NOT A FINITE NUMBER"), std::string::npos);
}

// A run that stops ends on its own message, whatever it wrote before.
TEST_F(NonFiniteRuns, AStopKeepsItsOwnMessage) {
    run.wrote_non_finite = false;
    svc.on("GWF1BAS6OT", [](vld::Simulation& s) {
        s.io.write(s.IULIST, "(1X,F10.3)", std::numeric_limits<float>::quiet_NaN());
        vld::USTOP("THE STOP OF THE CASE");
    });
    EXPECT_EQ(simulate(), 1);
    EXPECT_EQ(stop_message, "THE STOP OF THE CASE");
    EXPECT_FALSE(run.wrote_non_finite);
    EXPECT_EQ(listing().find("NOT A FINITE NUMBER"), std::string::npos);
}

// Estimation passes: a file that each later pass rewinds and writes anew
// holds only what the last pass wrote there; the listing of a simulation
// without a separate global file keeps every pass.
TEST_F(NonFiniteRuns, AFileALaterPassWritesAnewNoLongerHoldsAnEarlierPassesValue) {
    for (const bool in_the_listing : {false, true}) {
        start_over();
        run.io.forget_non_finite();
        run.wrote_non_finite = false;
        with_estimation(10);
        model.ntstep = {1};
        svc.on("PES1GAU1AP", [](vld::Simulation& s) {
            if (s.drv.PESCONV == 0) s.drv.PESCONV = 1;
        });
        svc.on("GLO1BAS6DF", [](vld::Simulation& s) {
            ASSERT_TRUE(s.io.open(BIN, "test.bin", vld::FileStatus::Replace, vld::FileForm::Binary).ok);
        });
        svc.on("PES1BAS6RW", [](vld::Simulation& s) { s.io.rewind(BIN); });
        svc.on("GWF1BAS6OT", [in_the_listing](vld::Simulation& s) {
            const float v = s.drv.IPASS == 1 ? std::numeric_limits<float>::quiet_NaN() : 1.0f;
            if (in_the_listing) s.io.write(s.IULIST, "(1X,'MARK',F10.3)", v);
            s.io.write_f32(BIN, v);
        });
        ASSERT_EQ(simulate(), 0) << stop_message;
        ASSERT_GE(sim->drv.IPASS, 2);
        EXPECT_EQ(run.wrote_non_finite, in_the_listing);
        EXPECT_EQ(listing().find("NOT A FINITE NUMBER") != std::string::npos, in_the_listing);
    }
}

// Batch mode: the simulation that wrote a value that is not a finite number
// says so in its listing and in the batch report, the next one runs and
// ends as it would, and the batch ends with exit status 1. A period of 1E32
// years (the time unit code 5) has more seconds than single precision
// holds: its time summary prints Infinity.
TEST(NonFiniteBatch, EachSimulationIsJudgedOnItsOwn) {
    Sandbox s;
    s.write("a.bas", "FREE\nCONSTANT 1\n0.0\nCONSTANT 0.0\n");
    const std::string grid = "1 1 1 1 5\n0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT -1.0\n";
    s.write("long.dis", grid + "1.0E32 1 1.0 SS\n");
    s.write("short.dis", grid + "1.0 1 1.0 SS\n");
    s.write("one.nam", "LIST 11 one.lst\nBAS6 12 a.bas\nDIS 13 long.dis\n");
    s.write("two.nam", "LIST 11 two.lst\nBAS6 12 a.bas\nDIS 13 short.dis\n");
    s.write("veldran.bf", "one.nam\ntwo.nam\n");
    const auto r = s.run();
    EXPECT_EQ(r.status, 1) << r.screen;
    const std::string message =
        " A VALUE THAT IS NOT A FINITE NUMBER (Infinity) WAS WRITTEN TO FILE \"one.lst\" (UNIT 11) AT LINE ";
    EXPECT_NE(r.screen.find(message), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find("Normal termination"), std::string::npos) << r.screen;
    const std::string one = s.read("one.lst");
    const std::size_t at = one.find(message);
    ASSERT_NE(at, std::string::npos) << one;
    // The line it names is the first that holds the value.
    const int line = std::stoi(one.substr(at + message.size()));
    const auto lines = s.lines("one.lst");
    ASSERT_GE(static_cast<int>(lines.size()), line);
    EXPECT_NE(lines[static_cast<std::size_t>(line - 1)].find("Infinity"), std::string::npos);
    for (int k = 0; k < line - 1; ++k)
        EXPECT_EQ(lines[static_cast<std::size_t>(k)].find("Infinity"), std::string::npos);
    EXPECT_NE(s.read("velbatch.rpt").find(message), std::string::npos);
    const std::string two = s.read("two.lst");
    EXPECT_NE(two.find("TIME SUMMARY"), std::string::npos);  // the second simulation ran to its end
    EXPECT_EQ(two.find("NOT A FINITE NUMBER"), std::string::npos);
}

}  // namespace
