// End-to-end runs of the executable on small name files: start-up, the name
// file with its open log and banners, batch mode and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"
#include "support/sandbox.hpp"

using vtest::Sandbox;

namespace {

const std::string kBanner =
    "                                  VELDRAN\n"
    "      THREE-DIMENSIONAL FINITE-DIFFERENCE GROUND-WATER FLOW SIMULATOR\n"
    "                           VERSION 1.15.00 08/06/2004\n"
    "\n";

const std::string kScreenBanner =
    "\n"
    "                                  VELDRAN\n"
    "    THREE-DIMENSIONAL FINITE-DIFFERENCE GROUND-WATER FLOW SIMULATOR\n"
    "                             Version 1.15.00 08/06/2004                      \n"
    "\n";

std::string using_line(const std::string& name) {
    return " Using NAME file: " + name + std::string(200 - name.size(), ' ') + "\n";
}

std::string open_log(const std::string& file, const std::string& type, int unit, const std::string& status,
                     const std::string& form = "FORMATTED") {
    char u[8];
    std::snprintf(u, sizeof u, "%4d", unit);
    auto pad = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    return " \n OPENING " + file + "\n FILE TYPE:" + type + "   UNIT " + u + "   STATUS:" + pad(status, 7) +
           "\n FORMAT:" + pad(form, 20) + "   ACCESS:" + pad("SEQUENTIAL", 20) + "\n";
}

void write_inputs(Sandbox& s) {
    s.write("a.bas", "FREE\nCONSTANT 1\n0.0\nCONSTANT 0.0\n");
    s.write("a.dis", "1 1 1 1\n0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT -1.0\n1.0 1 1.0 SS\n");
}

// What the global phases write for a.bas and a.dis after the open logs.
const std::string kGlobalInput =
    "\n"
    " THE FREE FORMAT OPTION HAS BEEN SELECTED\n"
    " \n"
    " DISCRETIZATION INPUT DATA READ FROM UNIT   13\n"
    "    1 LAYERS         1 ROWS         1 COLUMNS\n"
    "    1 STRESS PERIOD(S) IN SIMULATION\n"
    " MODEL TIME UNIT IS UNDEFINED\n"
    " MODEL LENGTH UNIT IS UNDEFINED\n"
    " THE GROUND-WATER TRANSPORT PROCESS IS INACTIVE\n"
    "\n"
    " THE OBSERVATION PROCESS IS INACTIVE\n"
    " THE SENSITIVITY PROCESS IS INACTIVE\n"
    " THE PARAMETER-ESTIMATION PROCESS IS INACTIVE\n"
    "\n"
    " MODE: FORWARD\n"
    "\n"
    "  Confining bed flag for each layer:\n"
    "   0\n"
    "\n"
    "         11  ELEMENTS OF GX ARRAY USED OUT OF         11\n"
    "          1  ELEMENTS OF GZ ARRAY USED OUT OF          1\n"
    "          1  ELEMENTS OF IG ARRAY USED OUT OF          1\n"
    " \n"
    "                     DELR =   1.00000    \n"
    " \n"
    "                     DELC =   1.00000    \n"
    " \n"
    " TOP ELEVATION OF LAYER 1 =  0.000000E+00\n"
    " \n"
    "   MODEL LAYER BOTTOM EL. =  -1.00000     FOR LAYER   1\n"
    " \n"
    "\n"
    " STRESS PERIOD     LENGTH       TIME STEPS     MULTIPLIER FOR DELT    SS FLAG\n"
    " ----------------------------------------------------------------------------\n"
    "        1         1.000000          1                    1.000         SS\n"
    "\n"
    " STEADY-STATE SIMULATION\n"
    "\n"
    "\n"
    "\n";

// The screen without the start-time line of each simulation (and the empty
// line after it), whose clock reading differs from run to run.
std::string without_start_time(std::string screen) {
    const std::string mark = " Run start date and time (yyyy/mm/dd hh:mm:ss): ";
    for (std::size_t p; (p = screen.find(mark)) != std::string::npos;) {
        const std::size_t end = screen.find("\n\n", p);
        screen.erase(p, end == std::string::npos ? std::string::npos : end + 2 - p);
    }
    return screen;
}

// The usage lines of the process work arrays (global file) and of the list
// work arrays (listing file) of the one-cell simulation of a.dis, and the
// listing of its one time step.
const std::string kGlobalUsage =
    "\n"
    "          0  ELEMENTS OF X ARRAY USED OUT OF          1\n"
    "          0  ELEMENTS OF Z ARRAY USED OUT OF          1\n"
    "          0  ELEMENTS OF IX ARRAY USED OUT OF          1\n"
    "          0  ELEMENTS OF XHS ARRAY USED OUT OF          1\n";
const std::string kListUsage =
    // The basic package's allocate phase (an empty line, the options line,
    // the grid, IOFLG).
    "\n"
    " THE FREE FORMAT OPTION HAS BEEN SELECTED\n"
    "    1 LAYERS         1 ROWS         1 COLUMNS\n"
    "    1 STRESS PERIOD(S) IN SIMULATION\n"
    " \n"
    " BAS6 -- BASIC PACKAGE, VERSION 6, 1/11/2000 INPUT READ FROM UNIT   12\n"
    "          5 ELEMENTS IN IR ARRAY ARE USED BY BAS\n"
    "\n"
    "          0  ELEMENTS OF RX ARRAY USED OUT OF          1\n"
    "          5  ELEMENTS OF IR ARRAY USED OUT OF          5\n"
    // Its read-and-prepare phase: blank headings, IBOUND, the head of
    // inactive cells, the starting heads, default output control.
    "1\n" +
    std::string(81, ' ') + "\n" + std::string(81, ' ') +
    "\n"
    " \n"
    "           BOUNDARY ARRAY =              1 FOR LAYER   1\n"
    " \n"
    " AQUIFER HEAD WILL BE SET TO 0.00000E+00 AT ALL NO-FLOW NODES (IBOUND=0).\n"
    " \n"
    "             INITIAL HEAD =  0.000000E+00 FOR LAYER   1\n"
    " \n"
    " DEFAULT OUTPUT CONTROL\n"
    " THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS PERIOD:\n"
    " TOTAL VOLUMETRIC BUDGET\n"
    "           HEAD\n"
    // The one time step of the one stress period: nothing to solve.
    "1\n"
    "                            STRESS PERIOD NO.    1, LENGTH =   1.000000    \n"
    "                            -----------------------------------------------\n"
    "\n"
    "                              NUMBER OF TIME STEPS =     1\n"
    "\n"
    "                               MULTIPLIER FOR DELT =     1.000\n"
    " \n"
    "                            INITIAL TIME STEP SIZE =   1.000000    \n"
    // an empty line, then the message.
    "\n"
    " SOLVING FOR HEAD\n"
    "  \n"
    " \n"
    "           NO FLOW EQUATION TO SOLVE IN TIME STEP  1 OF STRESS PERIOD  1\n"
    " ALL HEADS ARE 0.0\n"
    " \n"
    "\n"
    "\n"
    "          TIME SUMMARY AT END OF TIME STEP   1 IN STRESS PERIOD    1\n"
    "                          TIME STEP LENGTH =    1.00000    \n"
    "                        STRESS PERIOD TIME =    1.00000    \n"
    "                     TOTAL SIMULATION TIME =    1.00000    \n"
    "1\n";

// Whether TEXT holds at AT a text of the form FORM: '9' stands for a digit,
// '_' for a blank or a digit, any other character for itself.
bool has_form(const std::string& text, std::size_t at, std::string_view form) {
    if (at + form.size() > text.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = text[at + i];
        const bool digit = c >= '0' && c <= '9';
        const bool fits = form[i] == '9' ? digit : form[i] == '_' ? digit || c == ' ' : c == form[i];
        if (!fits) return false;
    }
    return true;
}

// Every simulation that ends normally reports its end time and elapsed time
// on the screen; the values depend on the clock, so the lines are checked for
// their form, counted, and taken out of the screen text with the start time.
std::string without_run_times(const std::string& screen, int simulations) {
    const std::string_view times =
        " Run end date and time (yyyy/mm/dd hh:mm:ss): 9999/99/99 _9:99:99\n"
        " Elapsed run time: _9.999 Seconds\n\n";
    std::string rest = without_start_time(screen);
    int found = 0;
    for (std::size_t p = 0; (p = rest.find(" Run end date and time", p)) != std::string::npos;) {
        if (has_form(rest, p, times)) {
            rest.erase(p, times.size());
            ++found;
        } else {
            ++p;
        }
    }
    EXPECT_EQ(found, simulations) << screen;
    return rest;
}

}  // namespace

TEST(NameFileRun, ListFirstCombinesGlobalAndListing) {
    Sandbox s;
    write_inputs(s);
    s.write("a.nam",
            "# leading comment is never echoed\n"
            "LIST 11 out.lst\n"
            "# echoed comment\n"
            "\n"
            "bas6 12 a.bas\n"
            "DIS 13 a.dis\n"
            "DATA(BINARY) 30 heads.bin REPLACE\n");
    const auto r = s.run({"a.nam"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_run_times(r.screen, 1), kScreenBanner + using_line("a.nam") + " Normal termination of VELDRAN\n");
    const std::string expected = kBanner +
                                 "\n This model run combines GLOBAL and LIST output into this single file.\n\n"
                                 " GLOBAL LISTING FILE: out.lst\n"
                                 "                         UNIT   11\n" +
                                 "# echoed comment" + std::string(184, ' ') + "\n" +
                                 open_log("a.bas", "BAS6", 12, "OLD") + open_log("a.dis", "DIS", 13, "OLD") +
                                 open_log("heads.bin", "DATA(BINARY)", 30, "REPLACE", "BINARY") + kGlobalInput +
                                 kGlobalUsage + kListUsage;
    EXPECT_EQ(s.read("out.lst"), expected);
    EXPECT_TRUE(s.exists("heads.bin"));
    EXPECT_FALSE(s.exists("vldnerr.p00"));  // deleted at a normal end
}

TEST(NameFileRun, GlobalThenListGivesTwoFilesEachWithBanner) {
    Sandbox s;
    write_inputs(s);
    s.write("b.nam", "GLOBAL 10 b.glo\nLIST 11 b.lst\nBAS6 12 a.bas\nDIS 13 a.dis\n");
    const auto r = s.run({"b"});  // the ".nam" retry
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_run_times(r.screen, 1), kScreenBanner + using_line("b.nam") + " Normal termination of VELDRAN\n");
    EXPECT_EQ(s.read("b.glo"),
              kBanner +
                  "\n This model run produced both GLOBAL and LIST files.  This is the GLOBAL file.\n\n"
                  " GLOBAL LISTING FILE: b.glo\n"
                  "                         UNIT   10\n" +
                  open_log("b.lst", "LIST", 11, "REPLACE") + open_log("a.bas", "BAS6", 12, "OLD") +
                  open_log("a.dis", "DIS", 13, "OLD") + kGlobalInput + kGlobalUsage);
    EXPECT_EQ(
        s.read("b.lst"),
        kBanner + "\n This model run produced both GLOBAL and LIST files.  This is the LIST file.\n\n" + kListUsage);
}

TEST(NameFileRun, ListThirdGetsNoBannerAndGlobalCarriesSingleFileNotice) {
    Sandbox s;
    write_inputs(s);
    s.write("c.nam", "GLOBAL 10 c.glo\nBAS6 12 a.bas\nLIST 11 c.lst\nDIS 13 a.dis\n");
    EXPECT_EQ(s.run({"c.nam"}).status, 0);
    EXPECT_NE(s.read("c.glo").find("This model run combines GLOBAL and LIST output into this single file."),
              std::string::npos);
    EXPECT_EQ(s.read("c.lst"), kListUsage);
}

// The line a stop adds to the screen when its message went to the listing
// file alone.
const char* const kPointsToListing = " Run stopped: the message is in file \"x.lst\"\n";

struct FailingCase {
    const char* name;
    const char* namefile;
    const char* screen_tail;  // what the screen ends with after the Using line
    const char* global_tail;  // what the global file ends with ("" when no global file is expected)
    friend void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }
};

class NameFileFailure : public ::testing::TestWithParam<FailingCase> {};

TEST_P(NameFileFailure, StopsWithTheSystemMessageAndNonzeroStatus) {
    const FailingCase& c = GetParam();
    Sandbox s;
    write_inputs(s);
    s.write("x.nam", c.namefile);
    const auto r = s.run({"x.nam"});
    EXPECT_NE(r.status, 0);
    const std::string head = kScreenBanner + using_line("x.nam");
    const std::string screen = without_start_time(r.screen);
    ASSERT_EQ(screen.substr(0, head.size()), head);
    EXPECT_EQ(screen.substr(head.size()), c.screen_tail);
    if (*c.global_tail) {
        const std::string g = s.read("x.lst");
        const std::string tail = c.global_tail;
        ASSERT_GE(g.size(), tail.size());
        EXPECT_EQ(g.substr(g.size() - tail.size()), tail);
    }
    EXPECT_TRUE(s.exists("vldnerr.p00"));  // an early stop leaves the error file
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameFileFailure,
    ::testing::Values(
        FailingCase{"Empty", "# nothing but a comment\n\n", "  NAME FILE IS EMPTY.\n", ""},
        FailingCase{"FirstNotGlobalOrList", "BAS6 12 a.bas\nLIST 11 x.lst\n",
                    "  FIRST ENTRY IN NAME FILE MUST BE \"GLOBAL\" OR \"LIST\".\n", ""},
        FailingCase{"IndentedCommentIsAnEntry", "  # 5 indented\nLIST 11 x.lst\n",
                    "  FIRST ENTRY IN NAME FILE MUST BE \"GLOBAL\" OR \"LIST\".\n", ""},
        FailingCase{"SingleEntryMissingBas", "LIST 11 x.lst\n", "  BAS PACKAGE FILE HAS NOT BEEN OPENED.\n", ""},
        FailingCase{"MissingBas", "LIST 11 x.lst\nDIS 13 a.dis\n", kPointsToListing,
                    "  BAS PACKAGE FILE HAS NOT BEEN OPENED.\n"},
        FailingCase{"IllegalType", "LIST 11 x.lst\nBAS6 12 a.bas\nwel2 14 a.dis\n", kPointsToListing,
                    "\n ILLEGAL FILE TYPE IN NAME FILE: WEL2\n"},
        FailingCase{"GlobalSecond", "LIST 11 x.lst\nGLOBAL 12 y.glo\nBAS6 12 a.bas\n", kPointsToListing,
                    " ILLEGAL FILE TYPE IN NAME FILE: GLOBAL\n"},
        FailingCase{"LowerCaseSlotCannotMatch", "LIST 11 x.lst\nBAS6 12 a.bas\ngwt 14 a.dis\n", kPointsToListing,
                    " ILLEGAL FILE TYPE IN NAME FILE: GWT\n"},
        FailingCase{"MissingInputFile", "LIST 11 x.lst\nBAS6 12 nothere.bas\n",
                    "\n *** ERROR OPENING FILE \"nothere.bas\" ON UNIT    12\n"
                    "       SPECIFIED FILE STATUS: OLD    \n"
                    "       SPECIFIED FILE FORMAT: FORMATTED           \n"
                    "       SPECIFIED FILE ACCESS: SEQUENTIAL          \n"
                    "       SPECIFIED FILE ACTION: READ                \n"
                    "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n",
                    "\n *** ERROR OPENING FILE \"nothere.bas\" ON UNIT    12\n"
                    "       SPECIFIED FILE STATUS: OLD    \n"
                    "       SPECIFIED FILE FORMAT: FORMATTED           \n"
                    "       SPECIFIED FILE ACCESS: SEQUENTIAL          \n"
                    "       SPECIFIED FILE ACTION: READ                \n"
                    "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n"},
        // An entry that cannot be read stops the run before any file is
        // opened: the message is on the screen, and no listing is made.
        FailingCase{"UnitNotAnInteger", "LIST 11 x.lst\nBAS6 12 a.bas\nDIS 1x a.dis\n",
                    " \n FILE UNIT   99 : ERROR CONVERTING \"1x\" TO AN INTEGER IN LINE:\n "
                    "DIS 1x a.dis                                                                         "
                    "                                                                                     "
                    "                              \n",
                    ""},
        FailingCase{
            "ReservedUnit", "LIST 11 x.lst\nBAS6 12 a.bas\nDATA 97 z.dat\n",
            "\n *** ERROR: NAME-FILE ENTRY \"DATA 97 z.dat\"\n"
            "       UNIT 97 IS NOT ALLOWED: A UNIT MUST BE FROM 1 TO 99999 AND OUTSIDE THE RESERVED UNITS 96 TO 99\n"
            "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n",
            "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n"},
        // A unit beyond what a file can be opened on: refused before anything
        // is reserved for it (the global file is not open yet).
        FailingCase{
            "UnitTooLarge", "LIST 2000000000 x.lst\nBAS6 12 a.bas\n",
            "\n *** ERROR: NAME-FILE ENTRY \"LIST 2000000000 x.lst\"\n"
            "       UNIT 2000000000 IS NOT ALLOWED: A UNIT MUST BE FROM 1 TO 99999 AND OUTSIDE THE RESERVED UNITS "
            "96 TO 99\n"
            "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n",
            ""},
        // Reusing the unit of an output file would close it under the run.
        FailingCase{"UnitOfTheListingFile", "GLOBAL 10 x.glo\nLIST 11 x.lst\nBAS6 12 a.bas\nDIS 11 a.dis\n",
                    "\n *** ERROR: NAME-FILE ENTRY \"DIS 11 a.dis\"\n"
                    "       UNIT 11 IS NOT ALLOWED: IT IS THE UNIT OF THE LISTING FILE\n"
                    "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n",
                    ""},
        FailingCase{"UnitOfTheGlobalFile", "LIST 11 x.lst\nBAS6 11 a.bas\n",
                    "\n *** ERROR: NAME-FILE ENTRY \"BAS6 11 a.bas\"\n"
                    "       UNIT 11 IS NOT ALLOWED: IT IS THE UNIT OF THE GLOBAL FILE\n"
                    "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n",
                    "\n *** ERROR: NAME-FILE ENTRY \"BAS6 11 a.bas\"\n"
                    "       UNIT 11 IS NOT ALLOWED: IT IS THE UNIT OF THE GLOBAL FILE\n"
                    "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n"},
        FailingCase{"NoFileName", "LIST 11\nBAS6 12 a.bas\n",
                    "\n *** ERROR: NAME-FILE ENTRY \"LIST 11\"\n"
                    "       THE ENTRY GIVES NO FILE NAME\n"
                    "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n",
                    ""},
        // Two entries on one unit: the second would close the first file
        // under the package that reads the unit (a river file on the wells'
        // unit was read as wells), or swap one output file for another.
        FailingCase{
            "RiverFileOnTheWellsUnit", "LIST 11 x.lst\nBAS6 12 a.bas\nWEL 20 a.dis\nRIV 20 a.riv\n",
            "\n *** ERROR: NAME-FILE ENTRY \"RIV 20 a.riv\"\n"
            "       UNIT 20 IS ALREADY THE UNIT OF THE ENTRY \"WEL 20 a.dis\": TWO ENTRIES MAY NOT SHARE A UNIT\n"
            "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n",
            "\n *** ERROR: NAME-FILE ENTRY \"RIV 20 a.riv\"\n"
            "       UNIT 20 IS ALREADY THE UNIT OF THE ENTRY \"WEL 20 a.dis\": TWO ENTRIES MAY NOT SHARE A UNIT\n"
            "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n"},
        FailingCase{
            "TwoDataFilesOnOneUnit",
            "LIST 11 x.lst\nBAS6 12 a.bas\nDATA 30 'one file.dat' REPLACE\nDATA(BINARY) 30 two.bin REPLACE\n",
            "\n *** ERROR: NAME-FILE ENTRY \"DATA(BINARY) 30 two.bin REPLACE\"\n"
            "       UNIT 30 IS ALREADY THE UNIT OF THE ENTRY \"DATA 30 'one file.dat' REPLACE\": TWO ENTRIES MAY "
            "NOT SHARE A UNIT\n"
            "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n",
            "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n"},
        // An empty type word matches none of the blank slots of the table.
        FailingCase{"EmptyType", "LIST 11 x.lst\nBAS6 12 a.bas\n'' 14 a.dis\n", kPointsToListing,
                    " ILLEGAL FILE TYPE IN NAME FILE:  \n"}),
    [](const ::testing::TestParamInfo<FailingCase>& i) { return std::string(i.param.name); });

// An entry whose package or process is not part of the build stops the run
// naming the entry and its type, instead of being opened and never read.
TEST(NameFileRun, TypeWhosePackageIsNotBuiltStopsNamingTheEntry) {
    const auto& names = vld::type_names();
    for (int t = 1; t <= vld::NIUNIT; ++t) {
        const std::string type(vld::trim_right(names[t].view()));
        if (vld::type_is_built(t) || type.empty()) continue;
        SCOPED_TRACE(type);
        Sandbox s;
        write_inputs(s);
        s.write("x.nam", "LIST 11 x.lst\nBAS6 12 a.bas\n" + type + " 14 a.dis\n");
        const auto r = s.run({"x.nam"});
        EXPECT_NE(r.status, 0);
        const std::string msg = "\n *** ERROR: NAME-FILE ENTRY \"" + type + " 14 a.dis\"\n       FILE TYPE " + type +
                                " IS NOT PART OF THIS BUILD OF VELDRAN: ITS PACKAGE OR PROCESS CANNOT BE RUN\n"
                                "  -- STOP EXECUTION (SGLO1BAS6OPEN)\n";
        EXPECT_NE(r.screen.find(msg), std::string::npos) << r.screen;
        EXPECT_NE(s.read("x.lst").find(msg), std::string::npos);
    }
}

// A type named twice keeps the later unit; a status word counts for the
// DATA types only.
TEST(NameFileRun, ATypeNamedAgainTakesTheLaterEntry) {
    Sandbox s;
    write_inputs(s);
    s.write("b.dis", "");
    s.write("x.nam",
            "LIST 11 x.lst\nBAS6 12 a.bas REPLACE\nDIS 13 b.dis\nDATA 30 'one file.dat' REPLACE\n"
            "DATA(BINARY) 31 two.bin REPLACE\nDIS 14 a.dis\n");
    EXPECT_EQ(s.run({"x.nam"}).status, 0);
    EXPECT_TRUE(s.exists("one file.dat"));
    EXPECT_TRUE(s.exists("two.bin"));
    const std::string lst = s.read("x.lst");
    EXPECT_NE(
        lst.find(open_log("a.bas", "BAS6", 12, "OLD") + open_log("b.dis", "DIS", 13, "OLD") +
                 open_log("one file.dat", "DATA", 30, "REPLACE") +
                 open_log("two.bin", "DATA(BINARY)", 31, "REPLACE", "BINARY") + open_log("a.dis", "DIS", 14, "OLD")),
        std::string::npos);
    EXPECT_NE(lst.find(" DISCRETIZATION INPUT DATA READ FROM UNIT   14\n"), std::string::npos);
}

TEST(NameFileRun, FirstFileThatCannotBeOpenedReportsOnTheScreenOnly) {
    Sandbox s;
    write_inputs(s);
    s.write("x.nam", "LIST 11 nodir/x.lst\nBAS6 12 a.bas\n");
    const auto r = s.run({"x.nam"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.screen.find("*** ERROR OPENING FILE \"nodir/x.lst\" ON UNIT    11"), std::string::npos);
    EXPECT_NE(r.screen.find("SPECIFIED FILE STATUS: REPLACE\n"), std::string::npos);
}

// A name file that exists but cannot be read, and an input file that ends
// where its first line is expected: the run stops with a message naming the
// unit and the file.
TEST(NameFileRun, UnreadableNameFileAndEmptyInputStopWithTheirNames) {
    Sandbox s;
    std::filesystem::create_directory(s.dir() / "d.nam");
    auto r = s.run({"d.nam"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.screen, kScreenBanner + " CANNOT OPEN NAME FILE \"d.nam\" ON UNIT   99: FILE IS A DIRECTORY\n");

    write_inputs(s);
    s.write("empty.bas", "");
    s.write("x.nam", "LIST 11 x.lst\nBAS6 12 empty.bas\nDIS 13 a.dis\n");
    r = s.run({"x.nam"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(without_start_time(r.screen),
              kScreenBanner + using_line("x.nam") +
                  " \n END OF FILE ON UNIT   12 (FILE \"empty.bas\") WHILE LOOKING FOR THE NEXT INPUT LINE -- STOP "
                  "EXECUTION (URDCOM)\n");
}

TEST(NameFileRun, MissingNameFileStillEndsWithTheTerminationLineButFails) {
    Sandbox s;
    const auto r = s.run({"model"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.screen, kScreenBanner + " Can't find name file model or model.nam\n Normal termination of VELDRAN\n");
}

// The command-line argument is taken whole, blanks included, and so is its
// ".nam" retry.
TEST(NameFileRun, CommandLineNameKeepsItsBlanks) {
    Sandbox s;
    write_inputs(s);
    s.write("my model.nam", "LIST 11 m.lst\nBAS6 12 a.bas\nDIS 13 a.dis\n");
    const auto r = s.run({"my model"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_run_times(r.screen, 1),
              kScreenBanner + using_line("my model.nam") + " Normal termination of VELDRAN\n");
}

TEST(NameFileRun, PromptTakesFirstWordAndBlankAnswerEndsTheRun) {
    Sandbox s;
    write_inputs(s);
    s.write("p.nam", "LIST 11 p.lst\nBAS6 12 a.bas\nDIS 13 a.dis\n");
    auto r = s.run({}, "p.nam other words\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_run_times(r.screen, 1), kScreenBanner + "  Enter the name of the NAME FILE: \n" +
                                                  using_line("p.nam") + " Normal termination of VELDRAN\n");
    r = s.run({}, "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen, kScreenBanner + "  Enter the name of the NAME FILE: \n Normal termination of VELDRAN\n");
}

TEST(NameFileRun, BatchListRunsEachNameAndReportsMissingOnes) {
    Sandbox s;
    write_inputs(s);
    s.write("one.nam", "LIST 11 one.lst\nBAS6 12 a.bas\nDIS 13 a.dis\n");
    s.write("three.nam", "LIST 11 three.lst\nBAS6 12 a.bas\nDIS 13 a.dis\n");
    s.write("veldran.bf", "one.nam\n\nmissing.nam\nthree.nam\n");
    const auto r = s.run();
    EXPECT_EQ(r.status, 1);  // the other names run, but the batch reports the missing one in its status
    auto padded = [](const std::string& n) { return " " + n + std::string(200 - n.size(), ' ') + "\n"; };
    EXPECT_EQ(s.read("velbatch.rpt"), "  QORV VELDRAN MODEL BATCH-MODE REPORT\n \n" + padded("one.nam") + " \n" +
                                          padded("missing.nam") +
                                          "  Specified name file does not exist.\n"
                                          "  Processing will continue with the next name file in veldran.bf.\n"
                                          " \n" +
                                          padded("three.nam"));
    EXPECT_TRUE(s.exists("one.lst"));
    EXPECT_TRUE(s.exists("three.lst"));
    EXPECT_TRUE(s.exists("vldnerr.p00"));  // batch runs keep the error file
    EXPECT_EQ(without_run_times(r.screen, 2),
              kScreenBanner + using_line("one.nam") + using_line("three.nam") + " Normal termination of VELDRAN\n");
}

// A simulation of the batch that stops ends the batch there with a non-zero
// status; the report holds the names reached so far.
TEST(NameFileRun, BatchWhoseFirstSimulationStopsFails) {
    Sandbox s;
    write_inputs(s);
    s.write("one.nam", "LIST 11 one.lst\nBAS6 12 a.bas\nWEL2 13 a.dis\n");
    s.write("two.nam", "LIST 11 two.lst\nBAS6 12 a.bas\nDIS 13 a.dis\n");
    s.write("veldran.bf", "one.nam\ntwo.nam\n");
    const auto r = s.run();
    EXPECT_EQ(r.status, 1);
    auto padded = [](const std::string& n) { return " " + n + std::string(200 - n.size(), ' ') + "\n"; };
    EXPECT_EQ(s.read("velbatch.rpt"), "  QORV VELDRAN MODEL BATCH-MODE REPORT\n \n" + padded("one.nam"));
    EXPECT_NE(r.screen.find(" Run stopped: the message is in file \"one.lst\"\n"), std::string::npos) << r.screen;
    EXPECT_FALSE(s.exists("two.lst"));
}

// A file may be read by several inputs, through OPEN/CLOSE and as an entry
// of its own, and a later name file of a batch may read through OPEN/CLOSE
// what an earlier one wrote: only an output over a file that an input of
// the same name file reads is refused.
TEST(NameFileRun, FilesReadTwiceAndOutputsOfAnEarlierNameFileAreRead) {
    Sandbox s;
    write_inputs(s);
    s.write("a.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n");
    s.write("one.nam", "LIST 11 one.lst\nBAS6 12 a.bas\nDIS 13 a.dis\nOC 14 a.oc\nDATA(BINARY) 30 out.hds REPLACE\n");
    s.write("ib.txt", "1\n");
    s.write("b.bas", "FREE\nOPEN/CLOSE ib.txt 1 (FREE) 0\n0.0\nOPEN/CLOSE out.hds 1.0 (BINARY) 0\n");
    s.write("two.nam", "LIST 11 two.lst\nBAS6 12 b.bas\nDIS 13 a.dis\nCOB 14 ib.txt\n");
    s.write("veldran.bf", "one.nam\ntwo.nam\n");
    const auto r = s.run();
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_EQ(std::filesystem::file_size(s.dir() / "out.hds"), 44u + 4u);
    const std::string lst = s.read("two.lst");
    EXPECT_NE(lst.find(open_log("ib.txt", "COB", 14, "OLD")), std::string::npos) << lst;
    EXPECT_NE(lst.find(" READING BINARY ON UNIT   99"), std::string::npos) << lst;
}

TEST(NameFileRun, BatchListOfBlankLinesGivesHeaderOnly) {
    Sandbox s;
    s.write("veldran.bf", "\n   \n");
    const auto r = s.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(s.read("velbatch.rpt"), "  QORV VELDRAN MODEL BATCH-MODE REPORT\n");
    EXPECT_EQ(r.screen, kScreenBanner + " Normal termination of VELDRAN\n");
}

TEST(NameFileRun, TwoSolversInOneNameFileAreRefused) {
    Sandbox s;
    write_inputs(s);
    s.write("a.pcg", "\n");
    s.write("a.sip", "\n");
    s.write("x.nam", "LIST 11 x.lst\nBAS6 12 a.bas\nDIS 13 a.dis\nPCG 14 a.pcg\nSIP 15 a.sip\n");
    const auto r = s.run({"x.nam"});
    EXPECT_NE(r.status, 0);
    const std::string message =
        "NAME FILE \"x.nam\" LISTS MORE THAN ONE SOLVER (SIP, PCG); A SIMULATION USES EXACTLY ONE -- STOP EXECUTION "
        "(VLDN)";
    EXPECT_EQ(without_start_time(r.screen), kScreenBanner + using_line("x.nam") + " " + message + "\n");
    const std::string lst = s.read("x.lst");
    EXPECT_EQ(lst.substr(lst.size() - message.size() - 10), "\n ERROR: " + message + "\n");
}

// Every shipped example runs to its normal end.
TEST(Examples, EveryExampleEndsNormally) {
    const std::filesystem::path root = std::filesystem::path(VELDRAN_SOURCE_DIR) / "examples";
    int examples = 0;
    for (const auto& dir : std::filesystem::directory_iterator(root)) {
        if (!dir.is_directory()) continue;
        SCOPED_TRACE(dir.path().filename().string());
        Sandbox s;
        std::string nam;
        for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
            std::filesystem::copy_file(f.path(), s.dir() / f.path().filename());
            if (f.path().extension() == ".nam") nam = f.path().filename().string();
        }
        ASSERT_FALSE(nam.empty());
        const auto r = s.run({nam});
        EXPECT_EQ(r.status, 0) << r.screen;
        EXPECT_NE(r.screen.find(" Normal termination of VELDRAN\n"), std::string::npos) << r.screen;
        ++examples;
    }
    EXPECT_GT(examples, 0);
}
