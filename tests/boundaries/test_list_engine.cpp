// The list engine as every list package uses it: items 0 to 2 and their
// texts, the parameter definitions and their reuse in a later estimation
// pass, the lists of the stress periods with reuse and activation, and the
// errors of bad input.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/list_engine.hpp"
#include "boundaries/list_phases.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int IN = 21;

// Item 2 in fixed form for each package: the first lines it prints and the
// record length that follows from its fields and options.
struct AllocateCase {
    int type_slot;
    std::string item2;
    std::vector<std::string> lines;  // consecutive lines of the listing
    int reclen;
};

TEST(ListEngine, ItemsZeroToTwoOfEveryPackage) {
    const std::vector<AllocateCase> cases = {
        {slot::WEL,
         "         3        40 CBC AUX iface NOPRINT",
         {" ", " WEL6 -- WELL PACKAGE, VERSION 6, 1/11/2000 INPUT READ FROM UNIT   21", " # comment line",
          " No named parameters", " MAXIMUM OF      3 ACTIVE WELLS AT ONE TIME",
          " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT   40", " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS",
          " AUXILIARY WELL VARIABLE: IFACE           ", " LISTS OF WELL CELLS WILL NOT BE PRINTED",
          "         18 ELEMENTS IN RX ARRAY ARE USED BY WEL"},
         6},
        {slot::RIV,
         "         3        -1 AUX iface",
         {" RIV6 -- RIVER PACKAGE, VERSION 6, 1/11/2000 INPUT READ FROM UNIT   21", " # comment line",
          " No named parameters", " MAXIMUM OF      3 ACTIVE RIVER REACHES AT ONE TIME",
          " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0", " AUXILIARY RIVER VARIABLE: IFACE           ",
          "         21 ELEMENTS IN RX ARRAY ARE USED BY RIV"},
         7},
        {slot::DRN,
         "         3         0 NOPRINT",
         {" DRN6 -- DRAIN PACKAGE, VERSION 6, 1/11/2000 INPUT READ FROM UNIT   21", " # comment line",
          " No named parameters", " MAXIMUM OF      3 ACTIVE DRAINS AT ONE TIME",
          " LISTS OF DRAIN CELLS WILL NOT BE PRINTED", "         15 ELEMENTS IN RX ARRAY ARE USED BY DRN"},
         5},
        {slot::GHB,
         "         3        40 NOPRINT CBC",
         {" GHB6 -- GHB PACKAGE, VERSION 6, 1/11/2000 INPUT READ FROM UNIT   21", " # comment line",
          " No named parameters", " MAXIMUM OF      3 ACTIVE GHB CELLS AT ONE TIME",
          " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT   40", " LISTS OF GENERAL-HEAD BOUNDARY CELLS WILL NOT BE PRINTED",
          " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS", "         18 ELEMENTS IN RX ARRAY ARE USED BY GHB"},
         6},
        // No cell-by-cell unit: options from column 11, and CBC is not one of them.
        {slot::CHD,
         "         3 AUX iface NOPRINT CBC AUX ignored",
         {" CHD6 -- TIME-VARIANT SPECIFIED-HEAD PACKAGE, VERSION 6, 1/11/2000", " INPUT READ FROM UNIT   21",
          " # comment line", " No named parameters", " MAXIMUM OF      3 TIME-VARIANT SPECIFIED-HEAD CELLS AT ONE TIME",
          " AUXILIARY CHD VARIABLE: IFACE           ",
          " LISTS OF TIME-VARIANT SPECIFIED-HEAD CELLS WILL NOT BE PRINTED",
          "         18 ELEMENTS IN RX ARRAY ARE USED BY CHD"},
         6},
    };
    for (const AllocateCase& c : cases) {
        SCOPED_TRACE(c.item2);
        BoundaryWorld w(4, 3, 2);
        w.input(c.type_slot, IN, "# comment line\n" + c.item2 + "\n");
        btest::phases(c.type_slot).ALP(w.sim);
        std::string expected;
        for (const std::string& l : c.lines) expected += l + "\n";
        EXPECT_NE(w.listing().find(expected), std::string::npos) << w.listing();
        const ListPackage& p = btest::phases(c.type_slot).state(w.sim);
        EXPECT_EQ(p.RECLEN, c.reclen);
        EXPECT_EQ(p.LISTMAX, 3);
        EXPECT_EQ(p.PARFIRST, 4);
        EXPECT_EQ(w.sim.RX.used(), 3 * c.reclen);
    }
}

TEST(ListEngine, FreeFormOptionsKeepFiveAuxiliaryNames) {
    BoundaryWorld w(4, 3, 2);
    w.sim.FREEFLG = 1;
    w.input(slot::WEL, IN, "2 40 aux a1 AUX a2 AUXILIARY a3 aux a4 aux a5 aux a6 cbcallocate noprint\n");
    GWF1WEL6ALP(w.sim);
    const ListPackage& p = w.sim.wel.list;
    EXPECT_EQ(p.NAUX, 5);
    EXPECT_EQ(p.AUXNAM[4].str(), std::string("A5") + std::string(14, ' '));
    EXPECT_EQ(p.CBALLOC, 1);
    EXPECT_EQ(p.NOPRINT, 1);
    EXPECT_EQ(p.RECLEN, 4 + 5 + 1);
    EXPECT_EQ(w.listing().find("A6"), std::string::npos);
}

TEST(ListEngine, APackagesOwnOptionWordIsOneLineOfItsTable) {
    // The well package's traits with a word of their own that adds two
    // fields with an allocation column of their own: read by its word and
    // by its alias, it prints its line, widens every record and, with
    // CBCALLOCATE, takes the second column; a word not in the table ends
    // the options.
    ListPackageTraits t = wel_traits();
    t.options.push_back(
        ListOption{"OWNFIELDS", "OWN", "(1X,'TWO FIELDS OF OUR OWN')", 2, &ListPackage::NEXTRA, false, true});
    for (const std::string word : {"OWNFIELDS", "own"}) {
        SCOPED_TRACE(word);
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        w.input(slot::WEL, IN, "2 40 cbc " + word + " NOPRINT RETURNFLOW NOPRINT\n");
        ListPackage p;
        list_package_allocate(w.sim, p, t);
        EXPECT_EQ(p.NEXTRA, 2);
        EXPECT_EQ(p.CBALLOC, 2);
        EXPECT_EQ(p.NOPRINT, 1);
        EXPECT_EQ(p.RECLEN, 4 + 2 + 2);
        const std::string listing = w.listing();
        EXPECT_NE(listing.find(" TWO FIELDS OF OUR OWN\n LISTS OF WELL CELLS WILL NOT BE PRINTED\n"), std::string::npos)
            << listing;
        // RETURNFLOW is none of the well's words: the options end there.
        EXPECT_EQ(listing.find("RETURN FLOW"), std::string::npos);
        EXPECT_EQ(listing.find("NOT BE PRINTED\n LISTS OF WELL"), std::string::npos);
    }
}

TEST(ListEngine, APackagesOwnSettingIsABitOfItsOwn) {
    // Two words of one package alone, in a test's own traits: each raises
    // its bit of the package's own options and prints its line, and leaves
    // what the packages share as the shared words set it. One package state
    // read through the cases in turn, as by the passes of an estimation,
    // holds only the bits of the last reading.
    constexpr std::uint32_t SETTING = 1u << 0, OTHER = 1u << 3;
    ListPackageTraits t = wel_traits();
    t.options.push_back(own_setting_option("OWNSETTING", "(1X,'A SETTING OF OUR OWN')", SETTING));
    t.options.push_back(own_setting_option("OTHERSETTING", "(1X,'ANOTHER SETTING OF OUR OWN')", OTHER));
    struct Case {
        std::string options;
        std::uint32_t bits;
        int CBALLOC, NOPRINT;
        std::string lines;  // consecutive lines of the listing
    };
    const std::vector<Case> cases = {
        {"cbc OWNSETTING noprint", SETTING, 1, 1,
         " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS\n A SETTING OF OUR OWN\n"
         " LISTS OF WELL CELLS WILL NOT BE PRINTED\n"},
        {"othersetting OWNSETTING", SETTING | OTHER, 0, 0, " ANOTHER SETTING OF OUR OWN\n A SETTING OF OUR OWN\n"},
        {"NOPRINT", 0, 0, 1, " LISTS OF WELL CELLS WILL NOT BE PRINTED\n"},
    };
    ListPackage p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        w.input(slot::WEL, IN, "2 40 " + c.options + "\n");
        list_package_allocate(w.sim, p, t);
        EXPECT_EQ(p.own_options, c.bits);
        EXPECT_EQ(p.CBALLOC, c.CBALLOC);
        EXPECT_EQ(p.NOPRINT, c.NOPRINT);
        EXPECT_EQ(p.NEXTRA, 0);
        EXPECT_EQ(p.NAUX, 0);
        EXPECT_EQ(p.RECLEN, 4 + c.CBALLOC);
        EXPECT_NE(w.listing().find(c.lines), std::string::npos) << w.listing();
    }
}

TEST(ListEngine, MaximumBelowOneSwitchesTheWellsOffButOtherPackagesRun) {
    BoundaryWorld w(4, 3, 2);
    w.sim.FREEFLG = 1;
    w.input(slot::WEL, IN, "PARAMETER 1 2\n0 0 AUX a\n");
    GWF1WEL6ALP(w.sim);
    EXPECT_EQ(w.sim.TYPEUNIT[slot::WEL], 0);
    EXPECT_NE(w.listing().find(" Deactivating the Well Package because MXACTW=0\n"
                               "         10 ELEMENTS IN RX ARRAY ARE USED BY WEL\n"),
              std::string::npos);

    // A negative maximum reserves no room for period entries: the parameter
    // section starts at record 1.
    w.input(slot::RIV, 22, "-4 0\n");
    GWF1RIV6ALP(w.sim);
    EXPECT_EQ(w.sim.TYPEUNIT[slot::RIV], 22);
    EXPECT_EQ(w.sim.riv.list.PARFIRST, 1);
    EXPECT_EQ(w.sim.riv.list.LISTMAX, 0);
}

// Well file with two parameters, one of them with instances, over three
// stress periods and a second estimation pass.
const char* const WELL_FILE =
    "PARAMETER 2 3\n"
    "5 0 AUX iface\n"
    "Q1 Q 2.0 1\n"
    "1 1 1 -10.0 7\n"
    "Q2 Q 0.5 1 INSTANCES 2\n"
    "wet\n"
    "1 2 2 -4.0 8\n"
    "dry\n"
    "SFAC 1.5\n"
    "1 2 3 -4.0 9\n"
    "2 1\n"
    "1 1 2 -1.0 1\n"
    "1 1 3 -2.0 2\n"
    "Q1\n"
    "-1 2\n"
    "Q2 dry\n"
    "q1\n"
    "0 0\n";

std::vector<float> record(Simulation& sim, int L) {
    const float* r = package_record(sim, sim.wel.list, L);
    return std::vector<float>(r, r + sim.wel.list.RECLEN);
}

TEST(ListEngine, ParametersAndPeriodsOfTwoEstimationPasses) {
    BoundaryWorld w(4, 3, 2);
    w.sim.FREEFLG = 1;
    w.input(slot::WEL, IN, WELL_FILE);
    Simulation& sim = w.sim;
    const ListPackage& p = sim.wel.list;

    GWF1WEL6ALP(sim);
    w.allocate_lists();
    GWF1WEL6RPPD(sim, 1);
    EXPECT_EQ(p.LISTMAX, 8);
    // The definitions as read, the second instance scaled by its SFAC only.
    EXPECT_EQ(record(sim, 6), (std::vector<float>{1, 1, 1, -10, 7}));
    EXPECT_EQ(record(sim, 8), (std::vector<float>{1, 2, 3, -6, 9}));
    EXPECT_NE(w.listing().find("\n\n     2 Well parameters\n"), std::string::npos);

    sim.PERNUM = 1;
    GWF1WEL6RPSS(sim);
    EXPECT_EQ(p.NNONPAR, 2);
    EXPECT_EQ(p.NACT, 3);
    EXPECT_EQ(record(sim, 3), (std::vector<float>{1, 1, 1, -20, 7}));
    EXPECT_NE(w.listing().find("\n      3 WELLS\n"), std::string::npos);

    sim.PERNUM = 2;
    GWF1WEL6RPSS(sim);
    EXPECT_NE(w.listing().find(" REUSING NON-PARAMETER WELLS FROM LAST STRESS PERIOD\n"), std::string::npos);
    EXPECT_EQ(p.NACT, 4);
    EXPECT_EQ(record(sim, 1), (std::vector<float>{1, 1, 2, -1, 1}));
    EXPECT_EQ(record(sim, 3), (std::vector<float>{1, 2, 3, -3, 9}));
    EXPECT_EQ(record(sim, 4), (std::vector<float>{1, 1, 1, -20, 7}));

    sim.PERNUM = 3;
    GWF1WEL6RPSS(sim);
    EXPECT_EQ(p.NACT, 0);
    EXPECT_NE(w.listing().find("\n      0 WELLS\n"), std::string::npos);

    // A second pass over the completed parameter table: the estimated value
    // is kept, nothing of the definitions is echoed again.
    sim.par.IPARSET = 1;
    for (int ip = 1; ip <= sim.par.NPARDEF; ++ip)
        if (sim.par.PARNAM[ip] == "Q1") sim.par.PARVALUE[ip] = 3.0f;
    sim.RX.set_next(1);  // every pass lays the lists out where the first did
    sim.io.rewind(IN);
    GWF1WEL6ALP(sim);
    const std::size_t before = w.listing().size();
    GWF1WEL6RPPD(sim, 2);
    EXPECT_EQ(w.listing().find("PARAMETER NAME", before), std::string::npos);
    sim.PERNUM = 1;
    GWF1WEL6RPSS(sim);
    EXPECT_EQ(record(sim, 3), (std::vector<float>{1, 1, 1, -30, 7}));
}

// SFAC and the parameter value scale each package's own fields only: the
// rate of a well, the conductance of a river, drain or general-head
// boundary, both heads of a specified-head cell. Every field reads 3.0; the
// list of the period and the parameter's list both carry SFAC 10, the
// parameter's value is 2.
struct ScaleCase {
    int type_slot;
    std::string item2, type, fields;
    std::vector<float> period_entry, activated_entry;  // the fields after the cell
    std::string sfac_line;
};

TEST(ListEngine, ScaleFactorAndParameterValueScaleThePackagesOwnFields) {
    const std::vector<ScaleCase> cases = {
        {slot::WEL, "3 0", "Q", "3.0", {30}, {60}, " (THE SCALE FACTOR WAS APPLIED TO FIELD 4)\n"},
        // clang-format off
        {slot::RIV, "3 0", "RIV", "3.0 3.0 3.0", {3, 30, 3}, {3, 60, 3}, " (THE SCALE FACTOR WAS APPLIED TO FIELD 5)\n"},
        // clang-format on
        {slot::DRN, "3 0", "DRN", "3.0 3.0", {3, 30}, {3, 60}, " (THE SCALE FACTOR WAS APPLIED TO FIELD 5)\n"},
        {slot::GHB, "3 0", "GHB", "3.0 3.0", {3, 30}, {3, 60}, " (THE SCALE FACTOR WAS APPLIED TO FIELD 5)\n"},
        {slot::CHD, "3", "CHD", "3.0 3.0", {30, 30}, {60, 60}, " (THE SCALE FACTOR WAS APPLIED TO FIELDS 4- 5)\n"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.type);
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        btest::start_package(w, c.type_slot, IN,
                             "PARAMETER 1 1\n" + c.item2 + "\nP " + c.type + " 2.0 1\nSFAC 10\n1 1 1 " + c.fields +
                                 "\n1 1\nSFAC 10\n1 1 2 " + c.fields + "\nP\n");
        const ListPackage& p = btest::phases(c.type_slot).state(w.sim);
        ASSERT_EQ(p.NACT, 2);
        auto fields = [&](int L) {
            const float* r = package_record(w.sim, p, L);
            return std::vector<float>(r + 3, r + p.RECLEN);
        };
        EXPECT_EQ(fields(1), c.period_entry);
        EXPECT_EQ(fields(2), c.activated_entry);
        EXPECT_EQ(fields(p.PARFIRST), c.period_entry);  // the definition keeps its SFAC, not the value
        EXPECT_NE(w.listing().find(" LIST SCALING FACTOR=  10.000    \n" + c.sfac_line), std::string::npos)
            << w.listing();
    }
}

// NOPRINT keeps the lists and the SFAC lines out of the listing, but the
// names of the activated parameters and instances and the count line of the
// period are printed.
TEST(ListEngine, NoprintLeavesTheParameterNamesAndTheCount) {
    BoundaryWorld w(4, 3, 2);
    w.sim.FREEFLG = 1;
    w.input(slot::WEL, IN,
            "PARAMETER 1 2\n3 0 NOPRINT\n"
            "Q1 Q 0.5 1 INSTANCES 2\nwet\n1 2 2 -4.0\ndry\nSFAC 2\n1 2 3 -4.0\n"
            "1 1\nSFAC 2\n1 1 2 -1.0\nQ1 dry\n");
    GWF1WEL6ALP(w.sim);
    w.allocate_lists();
    GWF1WEL6RPPD(w.sim, 1);
    const std::size_t before = w.listing().size();
    GWF1WEL6RPSS(w.sim);
    EXPECT_EQ(w.listing().substr(before),
              "\n"
              " Parameter:  Q1        \n"
              "   Instance:  dry       \n"
              " \n"
              "      2 WELLS\n");
    EXPECT_EQ(w.listing().find("SCALING"), std::string::npos);
    EXPECT_EQ(w.listing().find("WELL NO."), std::string::npos);
    EXPECT_EQ(package_record(w.sim, w.sim.wel.list, 2)[3], -4.0f);  // -4 x SFAC 2 x 0.5
}

TEST(ListEngine, FixedFormListAndOneWell) {
    BoundaryWorld w(4, 3, 2);
    w.input(slot::WEL, IN,
            "         1         0 AUX iface\n"
            "         1\n"
            "         2         3         4     -25.5 6\n");
    GWF1WEL6ALP(w.sim);
    w.allocate_lists();
    GWF1WEL6RPPD(w.sim, 1);
    GWF1WEL6RPSS(w.sim);
    EXPECT_EQ(record(w.sim, 1), (std::vector<float>{2, 3, 4, -25.5f, 6}));
    EXPECT_NE(w.listing().find("\n      1 WELL\n"), std::string::npos);
}

TEST(ListEngine, NegativeCountInTheFirstPeriodLeavesNoEntries) {
    BoundaryWorld w(4, 3, 2);
    w.sim.FREEFLG = 1;
    w.input(slot::DRN, IN, "3 0\n-1\n");
    GWF1DRN6ALP(w.sim);
    w.allocate_lists();
    GWF1DRN6RPPD(w.sim, 1);
    GWF1DRN6RPSS(w.sim);
    EXPECT_EQ(w.sim.drn.list.NACT, 0);
    EXPECT_NE(w.listing().find(" REUSING NON-PARAMETER DRAINS FROM LAST STRESS PERIOD\n \n      0 DRAINS\n"),
              std::string::npos);
}

// Bad input stops the run with the system's message, followed by one line
// that names the package file and the stress period.
struct ErrorCase {
    const char* what;
    std::string file;
    std::vector<std::string> messages;
};

TEST(ListEngine, BadInputStopsNamingThePackageAndPeriod) {
    const std::string where = " -- IN STRESS PERIOD 1 OF THE WEL FILE ON UNIT  21 (";
    const std::vector<ErrorCase> cases = {
        {"more wells than the maximum",
         "2 0\n3\n1 1 1 -1\n1 1 2 -1\n1 1 3 -1\n",
         {" THE NUMBER OF ACTIVE WELLS (     3) IS GREATER THAN MXACTW(     2)\n", where}},
        {"row outside the grid", "2 0\n1\n1 4 1 -1\n", {" Row number in list is outside of the grid\n", where}},
        {"layer outside the grid", "2 0\n1\n0 1 1 -1\n", {" Layer number in list is outside of the grid\n", where}},
        {"parameter entries beyond the maximum",
         "PARAMETER 1 2\n1 0\nP Q 1.0 2\n1 1 1 -1\n1 1 2 -1\n0 1\nP\n",
         {"IS GREATER THAN THE MAXIMUM ALLOWED (     1)", where}},
        {"undefined parameter",
         "PARAMETER 1 1\n1 0\nP Q 1.0 1\n1 1 1 -1\n0 1\nR\n",
         {"specifies an undefined parameter", where}},
        {"more instances than an integer holds",
         "PARAMETER 1 1\n1 0\nP Q 1.0 1 INSTANCES 2147483647\n",
         {" EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:\n",
          " -- IN THE PARAMETER DEFINITIONS OF THE WEL FILE ON UNIT  21 ("}},
        {"count that is not a number", "2 0\nmany\n", {"ERROR READING THE COUNTS OF STRESS PERIOD 1 ON UNIT  21"}},
        {"end of the file", "2 0\n", {"ERROR READING THE COUNTS OF STRESS PERIOD 1 ON UNIT  21", "END OF FILE"}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        w.input(slot::WEL, IN, c.file);
        const std::string text = w.stops([&] {
            GWF1WEL6ALP(w.sim);
            w.allocate_lists();
            GWF1WEL6RPPD(w.sim, 1);
            GWF1WEL6RPSS(w.sim);
        });
        std::size_t at = 0;
        for (const std::string& m : c.messages) {
            at = text.find(m, at);
            EXPECT_NE(at, std::string::npos) << m << "\n" << text;
        }
    }
}

TEST(ListEngine, CellOutsideTheGridInAParameterDefinition) {
    BoundaryWorld w(4, 3, 2);
    w.sim.FREEFLG = 1;
    w.input(slot::GHB, IN, "PARAMETER 1 1\n1 0\nB GHB 1.0 1\n1 1 5 3.0 1.0\n");
    const std::string text = w.stops([&] {
        GWF1GHB6ALP(w.sim);
        w.allocate_lists();
        GWF1GHB6RPPD(w.sim, 1);
    });
    EXPECT_NE(text.find(" Column number in list is outside of the grid\n"
                        " -- IN THE PARAMETER DEFINITIONS OF THE GHB FILE ON UNIT  21 ("),
              std::string::npos)
        << text;
}

// A maximum or a parameter-entry count too large for the RX array stops the
// run with a message in the listing that names the package file.
TEST(ListEngine, ListTooLargeForTheWorkArray) {
    for (const char* file : {"2147483647 0\n", "PARAMETER 1 2000000000\n1 0 AUX a\n"}) {
        SCOPED_TRACE(file);
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        w.input(slot::WEL, IN, file);
        const std::string text = w.stops([&] { GWF1WEL6ALP(w.sim); });
        EXPECT_NE(text.find("WOULD TAKE THE RX ARRAY BEYOND 2147483647 ELEMENTS\n"
                            " -- IN ITEMS 1 AND 2 OF THE WEL FILE ON UNIT  21 ("),
                  std::string::npos)
            << text;
    }
}

// A positive cell-by-cell unit must be a binary data file of the name file.
TEST(ListEngine, CellByCellUnitMustBeABinaryDataFile) {
    for (const char* unit : {"41", "55"}) {  // a formatted file; a unit nobody opened
        SCOPED_TRACE(unit);
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        w.input(slot::RIV, IN, std::string("2 ") + unit + "\n");
        const std::string text = w.stops([&] { GWF1RIV6ALP(w.sim); });
        EXPECT_NE(text.find("CELL-BY-CELL BUDGET UNIT " + std::string(unit) + " GIVEN IN THE FILE ON UNIT 21"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
