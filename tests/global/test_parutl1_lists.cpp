// Stress lists and list parameters, read through a small test package: fixed
// and free form, SFAC, auxiliary values, EXTERNAL and OPEN/CLOSE, parameters
// with instances activated per stress period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "global/list_test_package.hpp"
#include "global/param_world.hpp"

using namespace vld;
using vtest::ParamWorld;
using vtest::TestListPackage;

namespace {

using Entry = std::vector<float>;
// The input texts spell this unit out as "EXTERNAL 31", and a listing check looks for "unit   31",
// so a new value has to be changed in those places too.
constexpr int EXT = 31;  // unit of the EXTERNAL list

// 4 columns, 3 rows, 2 layers.
struct ListWorld : ParamWorld {
    // Start reads the opening lines of the input through the package, so the tests call start
    // before they use the package's list.
    TestListPackage pkg;
    ListWorld() : ParamWorld(4, 3, 2) {}

    // Opens the package input and sets the package up; the value of its own
    // (value 8 of every entry) is set to -5 so that a write to it shows.
    void start(const std::string& text, int free = 0) {
        // The order matters: the form flag and the input have to be in place before allocate,
        // which reads the opening lines, and the list can be filled only once allocate has given
        // it its size.
        sim.FREEFLG = free;
        input(text);
        pkg.allocate(sim, IN, out_unit);
        for (float& v : pkg.list(sim)) v = -5.0f;
    }
};

// Heading of a list with the auxiliary columns IFACE and Zone. Each name is padded to 16
// characters (5 + 11 and 4 + 12), and the rule is one blank followed by dashes up to the width of
// the heading, trailing blanks included.
std::string heading() {
    std::string h = std::string(" ") + TestListPackage::LABEL + std::string(9, ' ') + "IFACE" + std::string(11, ' ') +
                    "Zone" + std::string(12, ' ');
    return h + "\n " + std::string(h.size() - 1, '-') + "\n";
}

// The same input in both forms: two parameters (one with two instances), then
// two stress periods.
struct Form {
    // The package text goes to the package's own unit, external to unit EXT, and open_close into
    // the file drnb.txt that the package text names.
    const char* name;
    int free;
    std::string package, external, open_close;
};

// The OPEN/CLOSE line carries the full path inside the scratch directory of w, so the texts fit
// that world alone. Both forms have to describe the same numbers, because one set of expected
// values checks them both.
std::vector<Form> forms(const ParamWorld& w) {
    const std::string oc = w.box.path("drnb.txt");
    return {
        {"fixed", 0,
         "# a test list package\n"
         "PARAMETER 2 5\n"
         "5 AUX IFACE AUX Zone\n"
         "RIVA TLP 2.0 2 INSTANCES 2\n"
         "spring\n"
         "         1         1         1      10.0       1.0    7    70\n"
         "         2         3         4      11.0       2.0    8    80\n"
         "fall\n"
         "SFAC 0.5\n"
         "         1         2         2      12.0       4.0    9    90\n"
         "         2         2         3       13.        6.   10   100\n"
         "drnb TLP 10.0 1\n"
         "OPEN/CLOSE '" +
             oc +
             "'\n"
             "1 1\n"
             "SFAC 3.0\n"
             "         2         1         4      20.0       0.5    1     2\n"
             "RIVA spring\n"
             "2 2\n"
             "EXTERNAL 31\n"
             "riva FALL\n"
             "DrnB\n",
         "         2         1         1      21.0       1.0    5     6\n"
         "         1         1         2      22.0       2.0    3     4\n"
         "next period\n",
         "SFAC 0.5\n"
         "         1         3         3      30.0       8.0    3     4\n"},
        {"free", 1,
         "# a test list package\n"
         "parameter 2 5\n"
         "5 AUX IFACE AUX Zone\n"
         "RIVA TLP 2.0 2 instances 2\n"
         "spring\n"
         "1 1 1 10.0 1.0 7 70\n"
         "2,3,4,11,2,8,80\n"
         "fall\n"
         "sfac 0.5\n"
         "1 2 2 12 4 9 90\n"
         "2 2 3 13 6 10 100\n"
         "drnb TLP 10.0 1\n"
         "open/close " +
             oc +
             "\n"
             "1 1\n"
             "SFAC 3.0\n"
             "2 1 4 20 .5 1 2\n"
             "RIVA spring\n"
             "2 2\n"
             "external 31\n"
             "riva FALL\n"
             "DrnB\n",
         "2 1 1 21 1 5 6\n"
         "1\t1\t2\t22\t2\t3\t4\n"
         "next period\n",
         "Sfac 0.5\n"
         "1 3 3 30 8 3 4\n"},
    };
}

}  // namespace

// Follows the input from the definitions through two stress periods. The active entries take the
// front of the list and the parameter definitions the part behind them; activating a parameter
// copies its entries forward and multiplies field 5 by the parameter value.
TEST(ListParameters, TwoPeriodsWithParametersInFixedAndFreeForm) {
    for (int form = 0; form < 2; ++form) {
        ListWorld w;  // each form in its own directory, which the OPEN/CLOSE line names
        // Copied by value, since the vector that forms returns is gone at the end of this
        // statement.
        const Form f = forms(w)[static_cast<std::size_t>(form)];
        SCOPED_TRACE(f.name);
        // Both side files have to exist before the package reads the lines that refer to them.
        w.box.write("drnb.txt", f.open_close);
        w.input(f.external, EXT, "ext.txt");
        w.start(f.package, f.free);
        TestListPackage& p = w.pkg;
        ASSERT_EQ(p.NP, 2);
        ASSERT_EQ(p.maximum_parameter_entries, 5);
        ASSERT_EQ(p.NAUX, 2);
        // Eight values to an entry: 3 for the cell, 2 fields, 2 auxiliary values and 1 of the
        // package's own.
        ASSERT_EQ(p.RECLEN, 8);
        // Room for 5 active entries, from the line "5 AUX ...", and 5 parameter entries, from
        // "PARAMETER 2 5". The parameter part therefore starts at entry 6.
        ASSERT_EQ(p.MXLIST, 10);

        p.read_parameters(w.sim, 1);
        const ParameterTables& par = w.sim.par;
        // First entry, last entry, number of instances, position of the first instance name. RIVA
        // has 2 entries in each of 2 instances, so it takes 4 entries, 6 to 9.
        EXPECT_EQ((std::vector<int>{par.PARSPAN[1][1], par.PARSPAN[1][2], par.PARSPAN[1][3], par.PARSPAN[1][4]}),
                  (std::vector<int>{6, 9, 2, 1}));
        // Without instances the third value is 0. The fourth still records the next free name
        // position, 3, because RIVA used 1 and 2.
        EXPECT_EQ((std::vector<int>{par.PARSPAN[2][1], par.PARSPAN[2][2], par.PARSPAN[2][3], par.PARSPAN[2][4]}),
                  (std::vector<int>{10, 10, 0, 3}));
        EXPECT_EQ(par.INSTNAME[2], "fall");
        // Still 3 after drnb, which has no instance names to store.
        EXPECT_EQ(par.NEXTINST, 3);
        // The parameter part of the list: SFAC applied, the parameter value not yet.
        EXPECT_EQ(p.entry(w.sim, 6), (Entry{1, 1, 1, 10, 1, 7, 70, -5}));
        // Field 5 was read as 6 and scaled by 0.5 to 3; the 2.0 of RIVA is not in it. The SFAC
        // line stands under "fall" and leaves the entries of "spring" as they were read.
        EXPECT_EQ(p.entry(w.sim, 9), (Entry{2, 2, 3, 13, 3, 10, 100, -5}));
        // The OPEN/CLOSE file brings its own SFAC line: 8 x 0.5 = 4.
        EXPECT_EQ(p.entry(w.sim, 10), (Entry{1, 3, 3, 30, 4, 3, 4, -5}));
        EXPECT_FALSE(w.io.is_open(99));  // the OPEN/CLOSE file is closed after its list

        p.read_period(w.sim, w.out_unit);
        // One entry read directly plus the two of RIVA's instance "spring".
        EXPECT_EQ(p.NACT, 3);
        // Entries read directly come first, scaled by their SFAC: 0.5 x 3 = 1.5.
        EXPECT_EQ(p.entry(w.sim, 1), (Entry{2, 1, 4, 20, 1.5, 1, 2, -5}));
        // Copied from entry 6 with field 5 multiplied by the parameter value, 1 x 2 = 2. The cell,
        // field 4 and the auxiliary values are copied unchanged.
        EXPECT_EQ(p.entry(w.sim, 2), (Entry{1, 1, 1, 10, 2, 7, 70, -5}));
        EXPECT_EQ(p.entry(w.sim, 3), (Entry{2, 3, 4, 11, 4, 8, 80, -5}));
        // The state is the number of the active instance, here 1 for "spring"; 0 means that the
        // parameter is not active in this period.
        EXPECT_EQ(par.PARSTATE[1], 1);
        EXPECT_EQ(par.PARSTATE[2], 0);

        // RIVA is activated again here. That works only if its state from the first period has
        // been cleared, since a second activation within one period stops the run.
        p.read_period(w.sim, w.out_unit);
        // Two entries from the EXTERNAL unit, two of "fall" and one of drnb fill the active part
        // exactly to its limit of 5.
        EXPECT_EQ(p.NACT, 5);
        EXPECT_EQ(p.entry(w.sim, 1), (Entry{2, 1, 1, 21, 1, 5, 6, -5}));
        EXPECT_EQ(p.entry(w.sim, 2), (Entry{1, 1, 2, 22, 2, 3, 4, -5}));
        // Both factors have been at work: 4 x 0.5 from SFAC, then x 2 from the parameter, gives 4
        // again. The period names the parameter as "riva FALL", so names match whatever their
        // case.
        EXPECT_EQ(p.entry(w.sim, 3), (Entry{1, 2, 2, 12, 4, 9, 90, -5}));
        EXPECT_EQ(p.entry(w.sim, 4), (Entry{2, 2, 3, 13, 6, 10, 100, -5}));
        // 8 x 0.5 x 10 = 40, from the SFAC of the OPEN/CLOSE file and the value of drnb.
        EXPECT_EQ(p.entry(w.sim, 5), (Entry{1, 3, 3, 30, 40, 3, 4, -5}));
        EXPECT_EQ(par.PARSTATE[1], 2);
        // A parameter without instances has the state 1 when it is active.
        EXPECT_EQ(par.PARSTATE[2], 1);
        EXPECT_EQ(p.entry(w.sim, 6), (Entry{1, 1, 1, 10, 1, 7, 70, -5}));  // definitions stay as read
        // An EXTERNAL unit stays open, positioned after the last entry.
        FixedStr<200> next;
        ASSERT_TRUE(w.io.read_line(EXT, next).ok());
        EXPECT_EQ(next.trimmed(), "next period");
    }
}

// Calling listing(true) returns the text gathered so far and empties it, so that each comparison
// sees just the output of the step before it.
TEST(ListParameters, ListingOfDefinitionsAndOfAPeriod) {
    ListWorld w;
    const Form f = forms(w)[0];
    w.box.write("drnb.txt", f.open_close);
    w.input(f.external, EXT, "ext.txt");
    w.start(f.package);
    EXPECT_EQ(w.listing(true), " # a test list package\n     2 Named Parameters         5 List entries\n");

    w.pkg.read_parameters(w.sim, 1);
    const std::string definitions = w.listing(true);
    // The rows are numbered from 1 within the instance although they are stored from entry 6 on.
    // This text ends with the heading of "fall", whose rows are not compared here.
    const std::string riva =
        " \n"
        " PARAMETER NAME:RIVA         TYPE:TLP \n"
        " Parameter value from package file is:    2.0000    \n"
        "   NUMBER OF ENTRIES:      2\n"
        "   NUMBER OF INSTANCES:    2\n"
        "\n"
        "   INSTANCE:  spring    \n"
        " \n" +
        heading() +
        "      1      1      1      1       10.00           1.000           7.000           70.00    \n"
        "      2      2      3      4       11.00           2.000           8.000           80.00    \n"
        "\n"
        "   INSTANCE:  fall      \n"
        " LIST SCALING FACTOR= 0.50000    \n"
        " (THE SCALE FACTOR WAS APPLIED TO FIELD 5)\n"
        " \n" +
        heading();
    EXPECT_EQ(definitions.substr(0, riva.size()), riva);
    // There are no instance lines here, because drnb was defined without the word INSTANCES.
    const std::string drnb =
        " PARAMETER NAME:drnb         TYPE:TLP \n"
        " Parameter value from package file is:    10.000    \n"
        "   NUMBER OF ENTRIES:      1\n"
        " \n"
        " OPENING FILE ON UNIT   99:\n"
        " " +
        w.box.path("drnb.txt");
    EXPECT_NE(definitions.find(drnb), std::string::npos) << definitions;

    // Rows of an activated parameter continue the numbering of the active list, 2 and 3 after the
    // one entry read directly, and show field 5 with the parameter value applied.
    w.pkg.read_period(w.sim, w.out_unit);
    EXPECT_EQ(w.listing(true),
              " LIST SCALING FACTOR=  3.0000    \n"
              " (THE SCALE FACTOR WAS APPLIED TO FIELD 5)\n"
              " \n" +
                  heading() +
                  "      1      2      1      4       20.00           1.500           1.000           2.000    \n"
                  "\n"
                  " Parameter:  RIVA      \n"
                  "   Instance:  spring    \n" +
                  heading() +
                  "      2      1      1      1       10.00           2.000           7.000           70.00    \n"
                  "      3      2      3      4       11.00           4.000           8.000           80.00    \n");

    // A negative activation unit keeps the lines naming the parameters only.
    w.pkg.read_period(w.sim, -w.out_unit);
    const std::string period2 = w.listing();
    EXPECT_NE(period2.find(" Reading list on unit   31\n"), std::string::npos) << period2;
    // Names are echoed as the period data spell them, "riva" and "FALL", not as they were defined.
    EXPECT_NE(period2.find("\n Parameter:  riva      \n   Instance:  FALL      \n\n Parameter:  DrnB      \n"),
              std::string::npos)
        << period2;
    // This would be the row of active entry 3, layer 1, row 2, column 2, the first entry of
    // "fall".
    EXPECT_EQ(period2.find("      3      1      2      2"), std::string::npos) << period2;
}

namespace {

// One parameter of two entries in two instances; two active entries at most.
constexpr const char* kRiva =
    "RIVA TLP 2.0 2 INSTANCES 2\n"
    "spring\n"
    "1 1 1 10 1 7\n"
    "2 3 4 11 2 8\n"
    "fall\n"
    "1 2 2 12 4 9\n"
    "2 2 3 13 6 10\n";

// The fixed second line allows 2 active entries and one auxiliary value, so definitions start at
// entry 3. Definitions and periods share one unit, which means read_parameters has to run first to
// bring the unit to the first period.
std::string package(const std::string& count, const std::string& definitions, const std::string& periods) {
    return count + "\n2 AUX IFACE\n" + definitions + periods;
}

}  // namespace

TEST(ListParameters, BadPeriodInputStopsWithAMessage) {
    struct Case {
        const char* what;
        // The first line gives the number of entries read directly and the number of parameters to
        // activate. In "1 1" with "RIVA fall" that makes 1 + 2 = 3 active entries, one more than
        // the 2 allowed.
        std::string period;
        std::string message;
    } cases[] = {
        {"undefined parameter", "0 1\nnope\n", "  The TLP file specifies an undefined parameter:nope      \n"},
        {"undefined instance", "0 1\nRIVA winter\n",
         "\n The TLP file specifies undefined instance \"WINTER    \" for parameter RIVA      \n"},
        {"blank instance", "0 1\nRIVA\n", "\n Blank instance name in the TLP file for parameter RIVA      \n"},
        {"blank parameter name", "0 1\n''\n", "  Blank parameter name in the TLP file.\n"},
        {"activated twice", "0 2\nRIVA spring\nriva fall\n",
         "\n *** ERROR: PARAMETER \"RIVA      \" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD\n"
         " -- STOP EXECUTION (UPARLSTSUB)\n"},
        {"too many active entries", "1 1\n1 1 1 5 5 5\nRIVA fall\n",
         "\n THE NUMBER OF ACTIVE LIST ENTRIES (     3)\n IS GREATER THAN THE MAXIMUM ALLOWED (     2)\n"},
        {"activation lines end early", "0 2\nRIVA spring\n",
         "\") WHILE READING A PARAMETER ACTIVATION -- STOP EXECUTION (UPARLSTSUB)\n"},
        {"list ends early", "2 0\n1 1 1 1 1 1\n",
         "\") WHILE READING ENTRY 2 OF A LIST OF 2 -- STOP EXECUTION (ULSTRD)\n"},
        {"layer 0", "1 0\n0 1 1 1 1 1\n",
         "      1      0      1      1       1.000           1.000           1.000    \n"
         "  Layer number in list is outside of the grid\n"},
        {"layer beyond the grid", "1 0\n3 1 1 1 1 1\n", "  Layer number in list is outside of the grid\n"},
        {"row beyond the grid", "1 0\n1 4 1 1 1 1\n", "  Row number in list is outside of the grid\n"},
        {"column 0", "1 0\n1 1 0 1 1 1\n", "  Column number in list is outside of the grid\n"},
        {"column beyond the grid", "1 0\n1 1 5 1 1 1\n", "  Column number in list is outside of the grid\n"},
        {"EXTERNAL unit not open", "1 0\nEXTERNAL 44\n",
         "\n EXTERNAL UNIT   44 NAMED IN THE LIST ON UNIT   11 IS NOT AN OPEN TEXT FILE -- STOP EXECUTION (ULSTRD)\n"},
        {"OPEN/CLOSE file missing", "1 0\nOPEN/CLOSE no-such-list.txt\n",
         "\n CANNOT OPEN THE LIST FILE \"no-such-list.txt\" NAMED ON UNIT   11: "},
        {"value that is not a number", "1 0\n1 1 1 x 1 1\n", "ERROR CONVERTING \"x\" TO A REAL NUMBER IN LINE:"},
    };
    // A new world for every case, as a stop leaves the input, the list and the parameter table
    // half way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListWorld w;
        w.start(package("PARAMETER 1 4", kRiva, c.period), 1);
        w.pkg.read_parameters(w.sim, 1);
        // Drops the listing of the definitions, so that the message has to come from reading the
        // period.
        w.listing(true);
        const std::string text = w.stops([&] { w.pkg.read_period(w.sim, w.out_unit); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }

    // A parameter of another type named in the period data.
    ListWorld w;
    w.start(package("PARAMETER 1 4", kRiva, "0 1\nRIVA spring\n"), 1);
    w.pkg.read_parameters(w.sim, 1);
    // The type is changed in the table after the definitions were read, because a definition of
    // another type would already stop read_parameters.
    w.sim.par.PARTYP[1] = "Q";
    w.listing(true);
    const std::string text = w.stops([&] { w.pkg.read_period(w.sim, w.out_unit); });
    EXPECT_NE(text.find(" Parameter type conflict:\n Named parameter:RIVA       was defined as type:Q   \n"
                        " However, this parameter is used in the TLP file, so it should be type:TLP\n"),
              std::string::npos)
        << text;
}

TEST(ListParameters, BadDefinitionsStopWithAMessage) {
    struct Case {
        const char* what;
        // The count line sets the size of the parameter part. With "PARAMETER 1 3" the list holds
        // 2 + 3 = 5 entries, while the four entries of kRiva would reach entry 6; those are the
        // two numbers in the message.
        std::string count, definitions;
        std::string message;
    } cases[] = {
        {"more entries than reserved", "PARAMETER 1 3", kRiva,
         " EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:\n     6 list entries have been specified\n"
         " The maximum number of list entries is    5\n"},
        {"another type", "PARAMETER 1 4", "RIVA Q 2.0 1\n1 1 1 1 1 1\n",
         " Parameter type must be:TLP in the TLP Package\n"},
        {"no entries", "PARAMETER 1 4", "RIVA TLP 2.0 0\n",
         " ERROR:  DEFINITION FOR PARAMETER \"RIVA\" INCLUDES NO CELLS\n   -- STOP EXECUTION (UPARLSTRP)\n"},
        {"instance count below 1", "PARAMETER 1 4", "RIVA tlp 2.0 1 INSTANCES -2\n",
         "\n *** ERROR: NUMINST SPECIFIED LESS THAN 1 FOR PARAMETER \"RIVA\"\n"
         "            OF TYPE \"TLP \" -- STOP EXECUTION (UPARLSTRP)\n"},
        {"blank name", "PARAMETER 1 4", "\n", "BLANK PARAMETER NAME IN A PARAMETER DEFINITION ON UNIT   11"},
        {"name defined twice", "PARAMETER 2 4", "RIVA TLP 2.0 1\n1 1 1 1 1 1\nriva TLP 2.0 1\n1 1 1 1 1 1\n",
         " Duplicate parameter name: RIVA      \n"},
        {"duplicate instance", "PARAMETER 1 4", "RIVA TLP 2.0 1 INSTANCES 2\nspring\n1 1 1 1 1 1\nSPRING\n",
         "\n *** ERROR: \"spring    \" IS A DUPLICATE INSTANCE NAME FOR THIS PARAMETER\n"},
        {"entries end early", "PARAMETER 1 4", "RIVA TLP 2.0 2\n1 1 1 1 1 1\n",
         "WHILE READING ENTRY 2 OF A LIST OF 2 -- STOP EXECUTION (ULSTRD)"},
        {"cell outside the grid", "PARAMETER 1 4", "RIVA TLP 2.0 1\n1 1 9 1 1 1\n",
         "  Column number in list is outside of the grid\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListWorld w;
        // No period data are needed, since these cases stop while the definitions are being read.
        w.start(package(c.count, c.definitions, ""), 1);
        const std::string text = w.stops([&] { w.pkg.read_parameters(w.sim, 1); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

TEST(ListParameters, LaterPassesReadTheSameLinesAndKeepTheTable) {
    ListWorld w;
    // The definitions stand in the input twice, because the second pass reads on from where the
    // first one ended.
    w.start(package("PARAMETER 1 4", std::string(kRiva) + kRiva, ""), 1);
    w.pkg.read_parameters(w.sim, 1);
    ParameterTables& par = w.sim.par;
    par.IPARSET = 1;  // the sensitivity process completed the table
    // Differs from the 2.0 in the input, so a later pass that stored the value again would show.
    par.PARVALUE[1] = 3.0f;
    w.listing(true);
    w.pkg.read_parameters(w.sim, 2);
    EXPECT_EQ(par.PARVALUE[1], 3.0f);
    // Reading the name RIVA again neither adds a parameter nor stops as a duplicate, as it would
    // in the first pass.
    EXPECT_EQ(par.NPARDEF, 1);
    EXPECT_EQ(par.NEXTINST, 3);
    EXPECT_EQ((std::vector<int>{par.PARSPAN[1][1], par.PARSPAN[1][2], par.PARSPAN[1][3], par.PARSPAN[1][4]}),
              (std::vector<int>{3, 6, 2, 1}));
    const std::string text = w.listing();
    EXPECT_EQ(text.find("PARAMETER NAME"), std::string::npos) << text;
    EXPECT_EQ(text.find("INSTANCE:"), std::string::npos) << text;
}

TEST(ListParameters, LocateActiveEntriesWithoutCopying) {
    ListWorld w;
    // The activation lines follow the definitions directly, without a line of counts, because the
    // test calls UPARLSTLOC itself, once for each line.
    w.start(package("PARAMETER 1 4", kRiva, "RIVA fall\nriva spring\n"), 1);
    w.pkg.read_parameters(w.sim, 1);
    w.listing(true);
    int l1 = 0, l2 = 0;
    float pv = 0.0f;
    UPARLSTLOC(w.sim, w.IN, "TLP", w.out_unit, "TLP", l1, l2, pv);
    // The range of "fall" alone: RIVA takes entries 3 to 6, two to an instance, so the second
    // instance is 5 to 6. The parameter value comes back separately in pv for the caller to apply.
    EXPECT_EQ(l1, 5);
    EXPECT_EQ(l2, 6);
    EXPECT_EQ(pv, 2.0f);
    EXPECT_EQ(w.sim.par.PARSTATE[1], 2);
    EXPECT_EQ(w.pkg.entry(w.sim, 5), (Entry{1, 2, 2, 12, 4, 9, -5}));  // not scaled
    // Naming another instance does not help: a parameter can be active once in a period. The text
    // also holds the lines of the first call, as the listing was not emptied in between.
    const std::string text = w.stops([&] { UPARLSTLOC(w.sim, w.IN, "TLP", w.out_unit, "TLP", l1, l2, pv); });
    EXPECT_EQ(text,
              " Parameter:  RIVA      \n"
              "   Instance:  fall      \n"
              " Parameter:  riva      \n"
              "   Instance:  spring    \n"
              "\n"
              " *** ERROR: PARAMETER \"RIVA      \" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD\n"
              " -- STOP EXECUTION (UPARLSTLOC)\n");
}

TEST(ListParameters, PresetAndSensitivityPositions) {
    ListWorld w;
    ParameterTables& par = w.sim.par;
    // The table is filled by hand, and no package is set up. Three slots count as in use, which
    // leaves slot 4 as the one PRESET must not touch.
    par.NPARDEF = 3;
    par.PARTYP[1] = "Q";
    par.PARTYP[2] = "DRN";
    // Trailing blanks do not make this a different type.
    par.PARTYP[3] = "Q   ";
    par.PARTYP[4] = "Q";  // beyond the slots in use
    for (int ip = 1; ip <= 4; ++ip) par.PARSTATE[ip] = 2;
    PRESET(w.sim, "Q");
    // Slots 1 and 3 are reset; slot 2 keeps its state for its type and slot 4 for lying beyond
    // NPARDEF.
    EXPECT_EQ((std::vector<int>{par.PARSTATE[1], par.PARSTATE[2], par.PARSTATE[3], par.PARSTATE[4]}),
              (std::vector<int>{0, 2, 0, 2}));

    par.SENORDER[1] = 3;
    par.SENORDER[2] = 1;
    par.SENORDER[3] = 3;
    // SENORDER holds a parameter number at each position, and INDXPTR returns the first position
    // that holds the one asked for. Parameter 3 stands at 1 and 3, so the answer is 1.
    EXPECT_EQ(INDXPTR(w.sim, 3, 3), 1);
    EXPECT_EQ(INDXPTR(w.sim, 1, 3), 2);
    // The last argument limits the search: parameter 1 stands at position 2, which a search of one
    // position does not reach, and 0 means not found.
    EXPECT_EQ(INDXPTR(w.sim, 1, 1), 0);
    EXPECT_EQ(INDXPTR(w.sim, 2, 3), 0);
    EXPECT_EQ(INDXPTR(w.sim, 3, 0), 0);
}

TEST(ListReader, ControlLinesFieldsAndNumbering) {
    ListWorld w;
    // Values: cell, two fields, one auxiliary value, one value not read.
    std::vector<float> list(7 * 5, -5.0f);
    // Two names are given but the count passed below is 1, so UNUSED must not appear in the
    // heading.
    const std::array<FixedStr<16>, 2> aux{FixedStr<16>("IFACE"), FixedStr<16>("UNUSED")};
    // The arguments sc1 and sc2 are the first and last field that an SFAC line multiplies, counted
    // from the start of the entry with the cell as fields 1 to 3.
    auto read = [&](int n, int first, int free, int sc1, int sc2, int print = 1) {
        ULSTRD(w.io, n, list, first, 7, 5, 1, w.IN, w.out_unit, "LABEL", aux, 1, free, 4, 3, 2, sc1, sc2, print);
    };
    // Entries count from 1: entry 3 is the values 14 to 20 of the vector.
    auto entry = [&](int e) { return Entry(list.begin() + (e - 1) * 7, list.begin() + e * 7); };

    w.input(
        // entries stored from entry 3 on are numbered from 1; fields 4 and 5 scaled
        "sfac 2\n"
        "         1         2         3       1.5       2.53.5\n"  // the auxiliary value starts in column 51
        "         2         3         4         1         2 4.5\n"
        // no entries: nothing is read, not even a control line
        "EXTERNAL 31\n");
    read(2, 3, 0, 4, 5);
    // 1.5 x 2 = 3 and 2.5 x 2 = 5, while the auxiliary value stays 3.5. In the input "2.53.5" is
    // split by column, which free form could not do.
    EXPECT_EQ(entry(3), (Entry{1, 2, 3, 3, 5, 3.5, -5}));
    EXPECT_EQ(entry(4), (Entry{2, 3, 4, 2, 4, 4.5, -5}));
    // The entries on either side of the two that were read keep their fill value.
    EXPECT_EQ(entry(1), Entry(7, -5.0f));
    EXPECT_EQ(entry(5), Entry(7, -5.0f));
    read(0, 1, 0, 4, 5);
    FixedStr<200> next;
    // The control line is still there to be read. Had the empty list followed it, the run would
    // have stopped, as unit 31 is not open in this test.
    w.io.read_line(w.IN, next);
    EXPECT_EQ(next.trimmed(), "EXTERNAL 31");
    // The heading appears once, so the call for no entries printed nothing.
    EXPECT_EQ(w.listing(true),
              " LIST SCALING FACTOR=  2.0000    \n"
              " (THE SCALE FACTOR WAS APPLIED TO FIELDS 4- 5)\n"
              " \n"
              " LABEL         IFACE           \n"
              " ------------------------------\n"
              "      1      1      2      3       3.000           5.000           3.500    \n"
              "      2      2      3      4       2.000           4.000           4.500    \n");
}

TEST(ListReader, ListsThatDoNotFitOrDoNotRead) {
    ListWorld w;
    // Six values to an entry: the cell, one field, one auxiliary value and one not read. Both
    // scaling limits are therefore 4.
    std::vector<float> list(6 * 5, 0.0f);
    const std::array<FixedStr<16>, 1> aux{FixedStr<16>("IFACE")};
    w.input("         1         1         1       abc         1 1\n");
    std::string text =
        w.stops([&] { ULSTRD(w.io, 1, list, 1, 6, 5, 1, w.IN, w.out_unit, "LABEL", aux, 1, 0, 4, 3, 2, 4, 4, 0); });
    EXPECT_NE(text.find("\n ERROR READING ENTRY      1 OF A LIST ON UNIT   11 (FILE \""), std::string::npos) << text;
    w.listing(true);
    // Three entries from entry 4 of a list of five: nothing is read or written.
    text = w.stops([&] { ULSTRD(w.io, 3, list, 4, 6, 5, 1, w.IN, w.out_unit, "LABEL", aux, 1, 1, 4, 3, 2, 4, 4, 0); });
    // Entries 4, 5 and 6 would be needed, and the list ends at 5.
    EXPECT_EQ(text,
              " \n A LIST OF        3 ENTRIES FROM ENTRY        4 ON UNIT   11 DOES NOT FIT THE        5 ENTRIES "
              "RESERVED -- STOP EXECUTION (ULSTRD)\n");
    // The list was not reset between the two stops, so this also shows that the entry with "abc"
    // left nothing behind.
    EXPECT_EQ(list, std::vector<float>(30, 0.0f));

    // An entry of more values after the cell than an echo line holds (14) is
    // refused before anything is read, by the list reader and by activation.
    w.listing(true);
    // Without auxiliary values or a value left unread, 18 - 3 = 15 values follow the cell, one
    // more than the limit.
    std::vector<float> wide(18 * 2, 0.0f);
    w.input("1 1 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n", 13, "wide.txt");
    // Caught by hand because the text travels in the exception; the listing stays empty, as
    // checked below.
    try {
        ULSTRD(w.io, 1, wide, 1, 18, 2, 0, 13, w.out_unit, "LABEL", {}, 0, 1, 4, 3, 2, 4, 4, 1);
        ADD_FAILURE() << "no stop";
    } catch (const StopRun& s) {
        EXPECT_NE(s.message.find("MORE THAN 14 VALUES AFTER THE CELL"), std::string::npos) << s.message;
    }
    EXPECT_EQ(w.listing(), "");
    int ntot = 0;
    try {
        UPARLSTSUB(w.sim, 13, "TLP", w.out_unit, "TLP", wide, 18, 2, 18, 2, ntot, 4, 4, "LABEL", {}, 0);
        ADD_FAILURE() << "no stop";
    } catch (const StopRun& s) {
        EXPECT_NE(s.message.find("(UPARLSTSUB)"), std::string::npos) << s.message;
    }
    FixedStr<200> unread;
    // Neither call has consumed the line: it is still the next one on unit 13.
    ASSERT_TRUE(w.io.read_line(13, unread).ok());
    EXPECT_EQ(unread.trimmed(), "1 1 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15");
}
