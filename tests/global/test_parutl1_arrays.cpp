// Array parameters: definitions with clusters and instances, lookup, the
// substituted layer arrays, per-period activation and the coverage check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "global/glo1bas6.hpp"
#include "global/parutl1.hpp"
#include "global/param_world.hpp"

using namespace vld;
using vtest::ParamWorld;

namespace {

// 3 columns, 2 rows, 2 layers, two multiplier and two zone arrays:
//   M1 = 1 2 3 / 4 5 6      Twice = 2 everywhere
//   ZN = 1 2 3 / 3 2 1      Zb    = 5 5 0 / 0 5 5
struct ArrayWorld : ParamWorld {
    ArrayWorld() : ParamWorld(3, 2, 2) {
        // Values run row by row, three to a row, so row i, column j sits at index (i-1)*3 + (j-1).
        // The 4 of M1 is therefore row 2, column 1, and the expected planes below are written in
        // the same order.
        arrays({{"M1", {1, 2, 3, 4, 5, 6}}, {"Twice", {2, 2, 2, 2, 2, 2}}},
               {{"ZN", {1, 2, 3, 3, 2, 1}}, {"Zb", {5, 5, 0, 0, 5, 5}}});
    }

    // Reads NP definitions (clusters with a layer unless noted) from the input.
    void define(int NP, int layer_flag = 1, int instances_allowed_flag = 0, int IPASS = 1) {
        // The calls share one input unit, so a test has to lay out its definitions in the order in
        // which it calls define and put activation lines after them. The slot and type handed back
        // are dropped, as the tests look in sim.par instead. NEXTINST is passed from the table
        // itself so that instance numbering carries on from one definition to the next.
        for (int p = 0; p < NP; ++p) {
            int ip = 0;
            FixedStr<4> type;
            UPARARRRP(sim, IN, out_unit, ip, layer_flag, type, IPASS, instances_allowed_flag, sim.par.NEXTINST);
        }
    }

    std::vector<float> layer_array(int lay, std::string_view type, float prefill = 0.0f, int print_code = 3) {
        // The prefill tells two outcomes apart: where substitution ran but no cluster matched a
        // cell, that cell ends as 0, while an array left alone still holds the prefill.
        std::vector<float> a(static_cast<std::size_t>(ncell()), prefill);
        UPARARRSUB1(sim, a.data(), sim.NUMCOL, sim.NUMROW, lay, type, out_unit, "   HYD. COND. ALONG ROWS", print_code,
                    sim.MULTARR(), sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR);
        return a;
    }

    // Activates NP parameters of type RCH from the input into a boundary array.
    std::vector<float> activate(int NP, int& print_code) {
        std::vector<float> a(static_cast<std::size_t>(ncell()), -1.0f);
        // Layer 0 goes with clusters defined without a layer. NP is the number of activation lines
        // to read from IN, and print_code is handed on by reference because a line may carry a new
        // one.
        UPARARRSUB2(sim, a.data(), sim.NUMCOL, sim.NUMROW, 0, NP, IN, out_unit, "RCH", "                RECHARGE",
                    "RCH", print_code, sim.MULTARR(), sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR);
        return a;
    }
};

using Plane = std::vector<float>;

}  // namespace

// The expected value of a cell is the sum, over the matching clusters, of parameter value times
// multiplier, with NONE counting as 1. For HK_1 = 2.0 with m1 on zones 1 and 3, the first rows of
// M1 and ZN are both 1 2 3, which gives 2, 0, 6; the second row gives 8, 0, 12. Where zone 2 is
// listed twice, column 2 gets 1 + 1 from A and 10 * 2 from B, hence 22.
TEST(ArrayParameters, SubstitutionOverZonesMultipliersAndLayers) {
    struct Case {
        const char* what;
        const char* definitions;
        int np;
        Plane layer1;
    } cases[] = {
        {"whole layer", "HK_1 HK 5.0 1\n1 NONE ALL\n", 1, {5, 5, 5, 5, 5, 5}},
        {"multiplier on zones 1 and 3, names in any case", "HK_1 HK 2.0 1\n1 m1 zn 1 3\n", 1, {2, 0, 6, 8, 0, 12}},
        {"two parameters add; a zone listed twice adds twice",
         "A HK 1.0 1\n1 NONE ZN 2 2\nB hk 10.0 1\n1 Twice ALL\n",
         2,
         {20, 22, 20, 20, 22, 20}},
        {"the zone list ends at a zero", "A HK 1.0 1\n1 NONE ZN 3 0 1\n", 1, {0, 0, 1, 1, 0, 0}},
        {"the zone list ends at a word that is not an integer", "A HK 1.0 1\n1 NONE ZN 3 x 1\n", 1, {0, 0, 1, 1, 0, 0}},
        {"only the first ten zone numbers count",
         "A HK 1.0 1\n1 NONE ZN 9 9 9 9 9 9 9 9 9 9 1\n",
         1,
         {0, 0, 0, 0, 0, 0}},
        {"clusters of another layer are skipped", "A HK 4.0 2\n2 NONE ALL\n1 NONE Zb 5\n", 1, {4, 4, 0, 0, 4, 4}},
        {"a parameter of another type is ignored",
         "A VK 4.0 1\n1 NONE ALL\nB HK 1.0 1\n1 NONE ZN 2\n",
         2,
         {0, 1, 0, 0, 1, 0}},
        {"ALL ignores zone values", "A HK 3.0 1\n1 Twice ALL 7\n", 1, {6, 6, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrayWorld w;
        w.input(c.definitions);
        w.define(c.np);
        EXPECT_EQ(w.layer_array(1, "HK", -1.0f), c.layer1);
        // No parameter of the type: the array is left as it was.
        EXPECT_EQ(w.layer_array(1, "SS", -1.0f), Plane(6, -1.0f));
    }
}

TEST(ArrayParameters, DefinitionAndSubstitutionAreListed) {
    ArrayWorld w;
    w.input("HK_1 HK 2.0 1\n1 m1 zn 1 3\nHK_2 HK 0.5 1\n2 NONE ALL\n");
    w.define(2);
    EXPECT_EQ(w.sim.par.NPARDEF, 2);
    EXPECT_EQ(w.sim.par.NCLUSUSED, 2);
    // Fields of the first cluster: layer 1, multiplier array 1 (M1), zone array 1 (ZN), then 6 as
    // the position of the last zone number, and the zone numbers 1 and 3 in fields 5 and 6.
    // Fourteen fields thus leave room for ten zones.
    const Array1<int, 14>& cl = w.sim.par.CLUSTAB[1];
    EXPECT_EQ((std::vector<int>{cl[1], cl[2], cl[3], cl[4], cl[5], cl[6]}), (std::vector<int>{1, 1, 1, 6, 1, 3}));

    w.layer_array(1, "HK");
    const std::string listed =
        " \n"
        " PARAMETER NAME:HK_1         TYPE:HK     CLUSTERS:   1\n"
        " Parameter value from package file is:    2.0000    \n"
        "                LAYER:   1    MULTIPLIER ARRAY: m1    ZONE ARRAY: zn\n"
        "                ZONE VALUES:    1    3\n"
        " \n"
        " PARAMETER NAME:HK_2         TYPE:HK     CLUSTERS:   1\n"
        " Parameter value from package file is:   0.50000    \n"
        "                LAYER:   2    MULTIPLIER ARRAY: NONE    ZONE ARRAY: ALL\n"
        " \n"
        "    HYD. COND. ALONG ROWS is defined by the following parameters:\n"
        " HK_1      \n";  // HK_2 has no cluster in layer 1 and is not named
    const std::string text = w.listing();
    EXPECT_EQ(text.substr(0, listed.size()), listed);
    // Searching from the end of the fixed part makes sure the array is printed after the names.
    // Its rows are 2.0 * M1 where ZN is 1 or 3, and 0 elsewhere.
    EXPECT_NE(text.find("           HYD. COND. ALONG ROWS FOR LAYER   1\n", listed.size()), std::string::npos) << text;
    EXPECT_NE(text.find("   1      2.0     0.0     6.0\n", listed.size()), std::string::npos) << text;
    EXPECT_NE(text.find("   2      8.0     0.0    12.0\n", listed.size()), std::string::npos) << text;
}

// A recharge-like parameter with two instances of two clusters each, and one
// without instances; clusters carry no layer.
constexpr const char* kInstances =
    "RCH_A RCH 0.5 2 INSTANCES 2\n"
    "jan\n"
    "NONE ZN 1\n"
    "Twice ALL\n"
    "feb\n"
    "M1 ZN 2\n"
    "NONE Zb 5\n"
    "RCH_B RCH 2.0 1\n"
    "NONE ALL\n";

// PARSTATE carries the active instance from one step to the next, and PRESET has to come between
// periods: a parameter still marked active would be refused as activated twice.
TEST(ArrayParameters, InstancesAreActivatedPerStressPeriod) {
    ArrayWorld w;
    w.input(std::string(kInstances) +
            // period 1, period 2 (with a print code), period 3
            "rch_a JAN\n"
            "RCH_A feb 5\n"
            "rch_b\n"
            "rch_b\n");
    w.define(2, 0, 1);
    const ParameterTables& par = w.sim.par;
    // RCH_A covers clusters 1 to 4 (two instances of two clusters), has 2 instances, and its
    // instance names start at slot 1.
    EXPECT_EQ((std::vector<int>{par.PARSPAN[1][1], par.PARSPAN[1][2], par.PARSPAN[1][3], par.PARSPAN[1][4]}),
              (std::vector<int>{1, 4, 2, 1}));
    EXPECT_EQ(par.INSTNAME[2], "feb");
    EXPECT_EQ(par.NEXTINST, 3);

    int print_code = 20;
    // Instance jan: 0.5 * 2 from Twice gives 1 in each cell, and 0.5 more is added where ZN is 1,
    // which is the first and the last cell. The -1 put in by activate must be gone, or these sums
    // would come out lower by 1.
    EXPECT_EQ(w.activate(1, print_code), (Plane{1.5, 1, 1, 1, 1, 1.5}));
    EXPECT_EQ(par.PARSTATE[1], 1);
    EXPECT_EQ(print_code, 20);  // a line with only the names keeps the print code

    PRESET(w.sim, "RCH");
    EXPECT_EQ(par.PARSTATE[1], 0);
    // RCH_B gives 2 everywhere. Instance feb adds 0.5 * M1 where ZN is 2 (1 in cell 2, 2.5 in cell
    // 5) and 0.5 where Zb is 5 (cells 1, 2, 5 and 6), so cell 2 is 2 + 1 + 0.5 = 3.5 and cell 5 is
    // 2 + 2.5 + 0.5 = 5.
    EXPECT_EQ(w.activate(2, print_code), (Plane{2.5, 3.5, 2, 2, 5, 2.5}));  // instance 2 plus RCH_B
    // The state is the number of the active instance, here 2 for feb, and not a plain on/off mark.
    EXPECT_EQ(par.PARSTATE[1], 2);
    // The 5 on the RCH_A line replaces the caller's 20 and survives the rch_b line after it, which
    // has no code.
    EXPECT_EQ(print_code, 5);

    PRESET(w.sim, "RCH");
    w.listing(true);
    EXPECT_EQ(w.activate(1, print_code), (Plane{2, 2, 2, 2, 2, 2}));
    // With the same value of 2 in all six cells, the listing shows one line with that value
    // instead of rows.
    EXPECT_EQ(w.listing(), " Parameter:  rch_b     \n                 RECHARGE =   2.00000    \n");
}

TEST(ArrayParameters, ActivatedArrayIsListed) {
    ArrayWorld w;
    w.input(std::string(kInstances) + "RCH_A feb 9\nrch_b\n");
    w.define(2, 0, 1);
    w.listing(true);
    int print_code = 20;
    w.activate(2, print_code);
    const std::string text = w.listing();
    const std::string head =
        " Parameter:  RCH_A     \n"
        "   Instance:  feb       \n"
        " Parameter:  rch_b     \n"
        " \n"
        "\n"
        "                           RECHARGE\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("   1   2.50  3.50  2.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   2   2.00  5.00  2.50\n"), std::string::npos) << text;
}

// The short name RECHARGE, unlike the 24-character labels the helpers pass, shows that the
// routines pad it themselves: 8 characters and 16 blanks.
TEST(ArrayParameters, ArrayNamesArePrintedAtTheirDeclaredTwentyFourCharacters) {
    ArrayWorld w;
    w.input(std::string(kInstances) + "rch_b\n");
    w.define(2, 0, 1);
    w.listing(true);
    std::vector<float> a(static_cast<std::size_t>(w.ncell()), 0.0f);
    UPARARRSUB1(w.sim, a.data(), w.sim.NUMCOL, w.sim.NUMROW, 0, "RCH", w.out_unit, "RECHARGE", -1, w.sim.MULTARR(),
                w.sim.ZONEARR(), w.sim.NMULTARR, w.sim.NZONEARR);
    int print_code = 0;
    UPARARRSUB2(w.sim, a.data(), w.sim.NUMCOL, w.sim.NUMROW, 0, 1, w.IN, w.out_unit, "RCH", "RECHARGE", "RCH",
                print_code, w.sim.MULTARR(), w.sim.ZONEARR(), w.sim.NMULTARR, w.sim.NZONEARR);
    const std::string name = "RECHARGE" + std::string(16, ' ');
    const std::string text = w.listing();
    EXPECT_NE(text.find("\n " + name + " is defined by the following parameters:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n " + name + " =   2.00000    \n"), std::string::npos) << text;
}

TEST(ArrayParameters, ActivationErrors) {
    struct Case {
        const char* what;
        const char* lines;
        int np;
        const char* message;
    } cases[] = {
        {"twice in one period, whichever instance", "rch_a jan\nRCH_A feb\n", 2,
         "\n *** ERROR: PARAMETER \"RCH_A     \" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD\n"
         " -- STOP EXECUTION (UPARARRSUB2)\n"},
        {"undefined instance", "rch_a mar\n", 1,
         "\n The RCH file specifies undefined instance \"MAR       \" for parameter RCH_A     \n"},
        {"blank instance", "rch_a\n", 1, "\n Blank instance name in the RCH file for parameter RCH_A     \n"},
        {"undefined parameter", "rch_c\n", 1,
         " Parameter:  rch_c     \n Error in RCH file:\n The above parameter must be defined prior to its use\n"},
        {"parameter of another type", "hk_1\n", 1,
         " Parameter type conflict:\n Named parameter:HK_1       was defined as type:HK  \n"
         " However, this parameter is used in the RCH file, so it should be type:RCH\n"},
        {"blank name", "\n", 1, "  Blank parameter name in the RCH file.\n"},
        {"the list ends early", "rch_b\n", 2, "WHILE READING PARAMETER 2 OF 2 -- STOP EXECUTION (UPARARRSUB2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrayWorld w;
        w.input(std::string(kInstances) + "HK_1 HK 1.0 1\n1 NONE ALL\n" + c.lines);
        w.define(2, 0, 1);
        // HK_1 is read by a separate call because its cluster line starts with a layer, which
        // those of the RCH parameters lack. The two calls have to follow the order of the input.
        w.define(1, 1, 0);
        w.listing(true);
        int print_code = 0;
        const std::string text = w.stops([&] { w.activate(c.np, print_code); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

TEST(ArrayParameters, InactiveParameterWithInstancesContributesNothing) {
    ArrayWorld w;
    w.input(kInstances);
    w.define(2, 0, 1);
    for (int state : {0, -1, 3}) {  // inactive, whole-simulation mark, beyond the instances
        SCOPED_TRACE(state);
        w.sim.par.PARSTATE[1] = state;
        // The 9s and the count of -1 both have to become 0 in the call: the argument after the
        // layer is 1, which makes USUB2D clear the array and the count even if no cluster is then
        // used.
        Plane a(6, 9.0f);
        int icnt = -1;
        USUB2D(w.sim, a.data(), 3, 2, 1, 0, 1, w.sim.MULTARR(), w.sim.ZONEARR(), w.sim.NMULTARR, w.sim.NZONEARR, icnt);
        EXPECT_EQ(a, Plane(6, 0.0f));
        EXPECT_EQ(icnt, 0);
    }
    // One instance active: only its clusters (entries 3 and 4).
    w.sim.par.PARSTATE[1] = 2;
    Plane a(6, 0.0f);
    int icnt = 0;
    USUB2D(w.sim, a.data(), 3, 2, 1, 0, 0, w.sim.MULTARR(), w.sim.ZONEARR(), w.sim.NMULTARR, w.sim.NZONEARR, icnt);
    EXPECT_EQ(a, (Plane{0.5, 1.5, 0, 0, 3.0, 0.5}));
    // The count is of additions, not of cells: two cells with ZN 2 and four with Zb 5 make 6,
    // although just four different cells are touched.
    EXPECT_EQ(icnt, 6);
}

// Zones 1 and 3 leave column 2 without a value in both rows of layer 1, which gives two gaps to
// switch off one after the other through IBOUND.
TEST(ArrayParameters, CoverageCheckListsEveryActiveCellWithoutParameter) {
    ArrayWorld w;
    w.input("HK_1 HK 1.0 1\n1 NONE ZN 1 3\n");
    w.define(1);
    w.sim.IBOUND()[4] = 0;  // row 2, column 2 of layer 1 is inactive
    w.listing(true);
    auto check = [&](int lay) {
        UPARARRCK(w.sim, w.sim.BUFF(), w.sim.IBOUND(), w.out_unit, w.sim.ZONEARR(), lay, 3, 2, 2, w.sim.NZONEARR, "HK");
    };
    std::string text = w.stops([&] { check(1); });
    EXPECT_EQ(text,
              " ROW:     1, COLUMN:     2 IN LAYER   1 NOT DEFINED FOR PARAMETER TYPE HK\n"
              "\n"
              " PARAMETER DEFINITIONS INCOMPLETE -- STOP EXECUTION (UPARARRCK)\n");
    w.listing(true);
    text = w.stops([&] { check(2); });  // no HK parameter in layer 2: every active cell
    // The line is built with the same field widths as the listing. The cell made inactive above
    // lies in layer 1, so row 2, column 2 of layer 2 is expected here too.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) {
            char line[96];
            std::snprintf(line, sizeof line, " ROW: %5d, COLUMN: %5d IN LAYER   2 NOT DEFINED", i, j);
            EXPECT_NE(text.find(line), std::string::npos) << text;
        }

    w.sim.IBOUND()[1] = 0;  // the gap of layer 1 made inactive: complete
    w.listing(true);
    EXPECT_NO_THROW(check(1));
    EXPECT_EQ(w.listing(), "");
    // Layer 1 has no gap left for HK, so a stop here comes from the type given as four blanks.
    w.stops([&] {
        UPARARRCK(w.sim, w.sim.BUFF(), w.sim.IBOUND(), w.out_unit, w.sim.ZONEARR(), 1, 3, 2, 2, w.sim.NZONEARR, "    ");
    });
}

// Names are stored in ten characters, so LongParamName1 becomes LongParamN and is also found as
// LONGPARAMNAME_XYZ, which agrees up to the tenth. Two names that differ only after that are the
// same parameter.
TEST(ArrayParameters, LookupIgnoresCaseAndCharactersAfterTheTenth) {
    ArrayWorld w;
    // Zero is a valid cluster count and means that no cluster line follows, so each definition
    // here takes a single line.
    w.input("LongParamName1 HK 1.0 0\nvk_1 VK 2.0 0\n");
    w.define(2);
    EXPECT_EQ(w.sim.par.PARNAM[1], "LongParamN");
    int ip = 0;
    UPARFIND(w.sim, "LONGPARAMNAME_XYZ", "HK", "LPF", ip, w.out_unit);
    EXPECT_EQ(ip, 1);
    UPARFIND(w.sim, "Vk_1", "VK", "LPF", ip, w.out_unit);
    EXPECT_EQ(ip, 2);

    w.listing(true);
    std::string text = w.stops([&] { UPARFIND(w.sim, "vk_1", "HK", "LPF", ip, w.out_unit); });
    EXPECT_EQ(text,
              " Parameter type conflict:\n"
              " Named parameter:vk_1       was defined as type:VK  \n"
              " However, this parameter is used in the LPF file, so it should be type:HK\n");
    w.listing(true);
    text = w.stops([&] { UPARFIND(w.sim, "ss_1", "SS", "LPF", ip, w.out_unit); });
    EXPECT_EQ(text, " Parameter for LPF Package has not been defined\n");
    w.listing(true);
    text = w.stops([&] { UPARFIND(w.sim, "", "SS", "LPF", ip, w.out_unit); });
    EXPECT_EQ(text, "  Blank parameter name in the LPF file.\n");
}

TEST(ArrayParameters, DefinitionErrors) {
    struct Case {
        const char* what;
        std::string definitions;
        int np, layer_flag, instances_allowed_flag;
        std::string message;
    } cases[] = {
        {"name defined twice", "A HK 1 1\n1 NONE ALL\na HK 2 1\n1 NONE ALL\n", 2, 1, 0,
         " Duplicate parameter name: A         \n"},
        {"names equal in their first ten characters", "abcdefghijK HK 1 0\nABCDEFGHIJz VK 1 0\n", 2, 1, 0,
         " Duplicate parameter name: ABCDEFGHIJ\n"},
        {"blank name", "\n", 1, 1, 0, "BLANK PARAMETER NAME IN A PARAMETER DEFINITION ON UNIT   11"},
        {"undefined multiplier array", "A HK 1 1\n1 NOPE ALL\n", 1, 1, 0,
         "                LAYER:   1    MULTIPLIER ARRAY: NOPE    ZONE ARRAY: ALL\n"
         " Multiplier array has not been defined\n"},
        {"missing multiplier word", "A HK 1 1\n1\n", 1, 1, 0, " Multiplier array has not been defined\n"},
        {"undefined zone array", "A HK 1 1\n1 NONE ZZ 1\n", 1, 1, 0,
         "                ZONE VALUES:    1\n Zone array has not been defined\n"},
        {"zone array without zone values", "A HK 1 1\n1 NONE ZN\n", 1, 1, 0,
         " There were no zone values specified in the cluster\n At least one zone must be specified\n"},
        {"instance count below 1", "A RCH 1 1 INSTANCES 0\n", 1, 0, 1,
         "\n *** ERROR: NUMINST SPECIFIED LESS THAN 1 FOR PARAMETER \"A         \"\n"
         "            OF TYPE \"RCH \" -- STOP EXECUTION (UPARARRRP)\n"},
        {"duplicate instance name", "A RCH 1 1 INSTANCES 2\nx\nNONE ALL\nX\nNONE ALL\n", 1, 0, 1,
         "\n *** ERROR: \"x         \" IS A DUPLICATE INSTANCE NAME FOR THIS PARAMETER\n"
         " -- STOP EXECUTION (UINSRP)\n"},
        {"blank instance name", "A RCH 1 1 INSTANCES 2\n\nNONE ALL\n", 1, 0, 1,
         "BLANK NAME FOR INSTANCE    1 OF PARAMETER \"A         \" ON UNIT   11"},
        {"cluster layer outside the grid", "A HK 1 1\n3 NONE ALL\n", 1, 1, 0,
         "LAYER      3 OF CLUSTER    1 OF PARAMETER \"A         \" ON UNIT   11 IS OUTSIDE THE GRID (1 TO   2)"},
        {"negative cluster count", "A HK 1 -1\n", 1, 1, 0, "NUMBER OF CLUSTERS (    -1) OF PARAMETER"},
        {"definition ends early", "A HK 1 2\n1 NONE ALL\n", 1, 1, 0,
         "\") WHILE READING CLUSTER 2 OF PARAMETER A -- STOP EXECUTION (UPARARRRP)"},
        {"value that is not a number", "A HK x 1\n", 1, 1, 0, "ERROR CONVERTING \"x\" TO A REAL NUMBER"},
        {"more than 1000 clusters", "A HK 1 1001\n", 1, 1, 0,
         " 1001 CLUSTERS WERE SPECIFIED, BUT THERE IS SPACE FOR ONLY 1000\n"},
        {"more than 1000 instances", "A RCH 1 0 INSTANCES 1001\n", 1, 0, 1,
         " EXCEEDED THE MAXIMUM NUMBER OF INSTANCES:\n  1001 instances have been specified\n"
         " The maximum number of instances is 1000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrayWorld w;
        w.input(c.definitions);
        const std::string text = w.stops([&] { w.define(c.np, c.layer_flag, c.instances_allowed_flag); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }

    // The 501st parameter.
    ArrayWorld w;
    std::string many;
    // MXPAR + 1 definitions are written but read in two steps, so that the table is first filled
    // to its limit without a stop and then exceeded by one. The cluster count 0 keeps each
    // definition to one line.
    for (int p = 1; p <= MXPAR + 1; ++p) {
        many += 'P';
        many += std::to_string(p);
        many += " HK 1 0\n";
    }
    w.input(many);
    w.define(MXPAR);
    EXPECT_EQ(w.sim.par.NPARDEF, MXPAR);
    const std::string text = w.stops([&] { w.define(1); });
    EXPECT_NE(text.find(" The number of parameters has exceeded the maximum\n"), std::string::npos);
}

// The unit decides where the count comes from: with unit 11 it is taken from the line if that
// starts with PARAMETER, and with unit 0 from np as passed in. A line that held the count is
// replaced by the next one from the input, so the caller can go on with line in either case. A
// line such as 1 1 1 is left for the caller, and the count is 0.
TEST(ArrayParameters, CountLine) {
    struct Case {
        const char* first;
        int in, np_in;
        int np;
        const char* line_after;
        const char* listed;
    } cases[] = {
        {"1 1 1", 11, 0, 0, "1 1 1", " No named parameters\n"},
        {"PARAMETER 0", 11, 0, 0, "next", " No named parameters\n"},
        {"parameter 3", 11, 0, 3, "next", "     3 Named Parameters     \n"},
        {"ignored", 0, 2, 2, "ignored", "     2 Named Parameters     \n"},
        {"ignored", 0, -4, 0, "ignored", " No named parameters\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ArrayWorld w;
        w.input("next\n");
        FixedStr<200> line(c.first);
        int np = c.np_in;
        UPARARRAL(w.sim, c.in, w.out_unit, line, np);
        EXPECT_EQ(np, c.np);
        EXPECT_EQ(line.trimmed(), c.line_after);
        EXPECT_EQ(w.listing(), c.listed);
    }
}

TEST(ArrayParameters, SensitivityNamesAreAdoptedAndLaterPassesChangeNothing) {
    ArrayWorld w;
    // The sensitivity input listed two names before any package defined them.
    ParameterTables& par = w.sim.par;
    // A name from the sensitivity input holds a slot with state -99 until a package defines it.
    // The definition then adopts the slot by name, ignoring case, rather than opening a third one,
    // which is why NPARDEF stays 2.
    par.PARNAM[1] = "hk_1";
    par.PARVALUE[1] = 7.0f;
    par.PARSTATE[1] = -99;
    par.PARNAM[2] = "never";
    par.PARSTATE[2] = -99;
    par.NPARDEF = 2;
    const std::string definitions = "HK_1 HK 2.0 1\n1 NONE ALL\n";
    w.input(definitions + definitions);
    w.define(1);
    EXPECT_EQ(par.PARVALUE[1], 7.0f);
    EXPECT_EQ(par.PARSTATE[1], 0);
    EXPECT_EQ(par.NPARDEF, 2);
    EXPECT_EQ(w.listing(true),
              " \n"
              " PARAMETER NAME:hk_1         TYPE:HK     CLUSTERS:   1\n"
              " Parameter value from package file is:    2.0000    \n"
              " This value has been changed to:          7.0000    , as read from\n"
              " the Sensitivity Process file\n"
              "                LAYER:   1    MULTIPLIER ARRAY: NONE    ZONE ARRAY: ALL\n");

    // A later estimation pass reads the definition again: nothing changes.
    par.IPARSET = 1;
    par.PARVALUE[1] = 8.0f;
    par.CLUSTAB[1][3] = 0;
    // Pass 2 with IPARSET set reads the second copy of the lines, but the value 8.0 stays, no
    // second cluster is stored and nothing is listed.
    w.define(1, 1, 0, 2);
    EXPECT_EQ(par.PARVALUE[1], 8.0f);
    EXPECT_EQ(par.NCLUSUSED, 1);
    EXPECT_EQ(w.listing(true), "");

    // The count check names what the sensitivity input listed but no package defined.
    w.sim.IUGLOB = w.out_unit;
    // Slot 2 still has state -99, so with the sensitivity flag 1 and two names to check, the call
    // stops and names it.
    std::string text = w.stops([&] { GLO1BAS6CK(w.sim, w.out_unit, 1, 2, false); });
    EXPECT_EQ(text,
              "\n"
              "    2 PARAMETERS HAVE BEEN DEFINED IN ALL PACKAGES.\n"
              " (SPACE IS ALLOCATED FOR  500 PARAMETERS.)\n"
              "\n"
              " *** ERROR: PARAMETER \"never     \" IS LISTED IN THE SEN FILE BUT IS NOT DEFINED\n"
              "\n"
              " -- STOP EXECUTION (GLO1BAS6CK)\n");
    w.listing(true);
    EXPECT_NO_THROW(GLO1BAS6CK(w.sim, w.out_unit, 0, 2, false));  // without sensitivities PARSTATE is not looked at
    EXPECT_NO_THROW(GLO1BAS6CK(w.sim, w.out_unit, 1, 1, false));  // only the first NPLIST slots are checked
}

TEST(ArrayParameters, CountCheckReportsTheNumberDefined) {
    ArrayWorld w;
    GLO1BAS6CK(w.sim, w.out_unit, 0, 0, false);
    EXPECT_EQ(w.listing(true), "");
    w.sim.par.NPARDEF = 1;
    GLO1BAS6CK(w.sim, w.out_unit, 0, 0, false);
    EXPECT_EQ(w.listing(true),
              "\n    1 PARAMETER HAS BEEN DEFINED IN ALL PACKAGES.\n (SPACE IS ALLOCATED FOR  500 PARAMETERS.)\n");
    w.sim.par.NPARDEF = MXPAR;
    EXPECT_NO_THROW(GLO1BAS6CK(w.sim, w.out_unit, 0, 0, false));
    // The limit itself passes and one more stops; the message gives 501, the number of parameters
    // in use, as the size needed.
    w.sim.par.NPARDEF = MXPAR + 1;
    const std::string text = w.stops([&] { GLO1BAS6CK(w.sim, w.out_unit, 0, 0, false); });
    EXPECT_NE(text.find("\n ERROR: MXPAR IN FILE \"param\" MUST BE INCREASED TO AT LEAST  501\n"
                        " -- STOP EXECUTION (GLO1BAS6CK)\n"),
              std::string::npos)
        << text;
}

TEST(ArrayParameters, ResetEmptiesTheTables) {
    ParameterTables par;
    par.PARNAM[3] = "x";
    par.PARTYP[3] = "HK";
    par.PARSPAN[3][1] = 4;
    par.PARSPAN[3][3] = 2;
    par.PARSTATE[3] = -1;
    // Slot 3 lies beyond the count of 1 set here, so the test also shows that reset is not
    // confined to the slots in use.
    par.NPARDEF = par.NCLUSUSED = par.IPARSET = 1;
    par.reset();
    EXPECT_TRUE(par.PARNAM[3].is_blank());
    EXPECT_TRUE(par.PARTYP[3].is_blank());
    EXPECT_EQ(par.PARSPAN[3][1], 0);
    EXPECT_EQ(par.PARSPAN[3][3], 2);  // fields 3 and 4 are left alone
    EXPECT_EQ(par.PARSTATE[3], 0);
    EXPECT_EQ(par.NPARDEF + par.NCLUSUSED + par.IPARSET, 0);
}
