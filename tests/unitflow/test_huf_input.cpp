// The unit-flow and depth-decay files: items, layer flags, unit geometry,
// anisotropy lines, parameter definitions with their storage checks, PRINT
// lines, and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unitflow/huf_model.hpp"

using namespace huftest;

namespace {

// Two units that are the two layers of a 3 x 1 grid (20..10..0), with their
// HK parameters; LEAD replaces item 1 and the layer flags, TAIL follows the
// parameters.
std::string two_units(const std::string& lead = "0 -1E30 2 2 0 0\n0 0\n0 0\n", const std::string& aniso = "ALL 0 0\n",
                      const std::string& params = "HK1 HK 1.0 1\nU1 NONE ALL\nHK2 HK 2.0 1\nU2 NONE ALL\n",
                      const std::string& tail = "") {
    // Each unit is its name, a top and a thickness: U1 runs from 20 down to 10, U2 from 10 down to
    // 0, so the units match the layers exactly. Item 1 in LEAD gives the unit count and the
    // parameter count as its third and fourth words, so a test that changes PARAMS must change
    // LEAD to agree.
    return lead + "U1\nCONSTANT 20\nCONSTANT 10\nU2\nCONSTANT 10\nCONSTANT 10\n" + aniso + params + tail;
}

// Only for input that reads to its end: a stop inside read() leaves as StopRun before the listing
// is fetched. Tests of errors use expect_stop and then call listing() themselves.
std::string read_and_list(HufModel& m, const std::string& text) {
    m.read(text);
    return m.listing();
}

}  // namespace

TEST(HufInput, TheSixthWordOfItemOneIsOptionalButTheFirstFiveMustBeNumbers) {
    struct Case {
        std::string item1;
        bool notice;
        int flows;
    };
    // A missing sixth word and one that is not a number (X7) both give zero with the notice; a
    // written 0 gives the same zero without it, so the notice is what tells the cases apart.
    for (const Case& c :
         {Case{"0 -1E30 2 2 0", true, 0}, Case{"0 -1E30 2 2 0 X7", true, 0}, Case{"0 -1E30 2 2 0 0", false, 0}}) {
        HufModel m(3, 1, {20, 10, 0});
        const std::string list = read_and_list(m, two_units(c.item1 + "\n0 0\n0 0\n"));
        EXPECT_EQ(contains(list, "\n\n IOHUFFLWS NOT FOUND AND WILL BE SET TO BE ZERO\n\n"), c.notice) << c.item1;
        EXPECT_EQ(m.sim.huf.IOHUFFLWS, c.flows);
    }
    HufModel m(3, 1, {20, 10, 0});
    // The X stands in the fourth word, the parameter count, so the read stops at item 1. The 11 in
    // the message is HufModel::IN, the unit on which read() opens the text.
    expect_stop([&] { m.read(two_units("0 -1E30 2 X 0 0\n0 0\n0 0\n")); });
    EXPECT_TRUE(contains(m.listing(), " FILE UNIT   11 : ERROR CONVERTING \"X\" TO AN INTEGER IN LINE:"));
}

TEST(HufInput, LayerFlagsAreRenumberedToTheRankOfTheLayerAmongConvertibleAndWettableLayers) {
    const std::string unit = "U1\nCONSTANT 40\nCONSTANT 40\nALL 0 0\n";
    {
        HufModel m(3, 1, {40, 30, 20, 10, 0});
        // Any nonzero flag counts, negative ones too: 2, 0, -1, 5 becomes 1, 0, 2, 3, since layers
        // 1, 3 and 4 are the first, second and third nonzero ones. The size of the value given is
        // lost.
        m.read("0 -1E30 1 0 0 0\n2 0 -1 5\n0 0 0 0\n" + unit);
        const Gwf1Huf2& h = m.sim.huf;
        EXPECT_EQ((std::vector<int>{h.LTHUF[1], h.LTHUF[2], h.LTHUF[3], h.LTHUF[4]}), (std::vector<int>{1, 0, 2, 3}));
        // LAYHDEP is only a 0 or 1 mark of a nonzero layer type, not the rank.
        EXPECT_EQ((std::vector<int>{m.sim.LAYHDEP[1], m.sim.LAYHDEP[2], m.sim.LAYHDEP[3], m.sim.LAYHDEP[4]}),
                  (std::vector<int>{1, 0, 1, 1}));
        const std::string list = m.listing();
        EXPECT_TRUE(contains(list,
                             "\n\n   INTERPRETATION OF LAYER FLAGS:\n"
                             " LAYER     LTHUF    LAYER TYPE     LAYWT WETTABILITY\n"
                             " ---------------------------------------------------------------------------\n"
                             "    1         1   CONVERTIBLE         0  NON-WETTABLE\n"
                             "    2         0      CONFINED         0  NON-WETTABLE\n"
                             "    3         2   CONVERTIBLE         0  NON-WETTABLE\n"
                             "    4         3   CONVERTIBLE         0  NON-WETTABLE\n"))
            << list;
        // Without a wettable layer the wetting item is not read: the unit's
        // name line follows the flags.
        EXPECT_TRUE(contains(list, "\n WETTING CAPABILITY IS NOT ACTIVE IN ANY LAYER\n"));
        EXPECT_EQ(h.UNITNAM[1], "U1");
    }
    {
        HufModel m(3, 1, {40, 30, 20, 10, 0});
        // Flags 0, 3, 0, 7 make layers 2 and 4 the first and second wettable ones. That brings in
        // the wetting line, whose second word is WETITER, and one CONSTANT array for each wettable
        // layer, all ahead of the unit.
        m.read("0 -1E30 1 0 0 0\n1 1 1 1\n0 3 0 7\n1.0 2 0\nCONSTANT 0.5\nCONSTANT 0.7\n" + unit);
        const Gwf1Huf2& h = m.sim.huf;
        EXPECT_EQ((std::vector<int>{h.LAYWT[1], h.LAYWT[2], h.LAYWT[3], h.LAYWT[4]}), (std::vector<int>{0, 1, 0, 2}));
        // Two planes, read for layers 2 and 4 in that order.
        EXPECT_EQ(m.sim.X.ptr(h.WETDRY)[0], 0.5f);
        // Planes are stored by wetting rank, not by layer number: a plane is 3 x 1 cells, so the
        // array of layer 4, rank 2, begins at (2 - 1) * 3 = 3.
        EXPECT_EQ(m.sim.X.ptr(h.WETDRY)[3], 0.7f);
        EXPECT_EQ(h.WETITER, 2);
        const std::string list = m.listing();
        EXPECT_TRUE(contains(list, "\n WETTING CAPABILITY IS ACTIVE IN   2 LAYERS\n"));
        EXPECT_TRUE(contains(list, "    4         4   CONVERTIBLE         2      WETTABLE\n"));
    }
}

TEST(HufInput, AWettableConfinedLayerStopsAfterTheRowsBeforeIt) {
    HufModel m(3, 1, {30, 20, 10, 0});
    // The text may end after the flags because the run stops while the table of flags is written,
    // before a wetting line or a unit would be read.
    expect_stop([&] { m.read("0 -1E30 1 0 0 0\n1 0 1\n0 4 0\n"); });
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list,
                         "    1         1   CONVERTIBLE         0  NON-WETTABLE\n"
                         "  LAYWT is not 0 and LTHUF is 0 for layer:           2\n"
                         "  LAYWT must be 0 if LTHUF is 0\n"))
        << list;
}

TEST(HufInput, ASteadySimulationReservesNoPrimaryStorage) {
    // 3 x 1 x 2 cells, 2 units: HK, HKCOL, VKA (6 each), STOPRIM (6 when
    // transient), geometry 12 and the unit planes 6.
    HufModel steady(3, 1, {20, 10, 0});
    // The sum is 3 * 6 for HK, HKCOL and VKA, plus 12 and 6, which makes 36. The 10 in IX agrees
    // with five print codes for each of two units.
    steady.read(two_units());
    EXPECT_TRUE(contains(steady.listing(),
                         "\n         36 ELEMENTS IN X ARRAY ARE USED BY HUF\n"
                         "         10 ELEMENTS IN IX ARRAY ARE USED BY HUF\n"));
    // The last 0 of the period makes it transient, where the default period is steady. STOPRIM
    // then adds its 6 values, 36 + 6 = 42.
    HufModel transient(3, 1, {20, 10, 0}, {Period{1.0f, 1, 1.0f, 0}});
    // The SS parameter is needed for the read to finish, as a transient run without storage
    // parameters stops.
    transient.read(two_units("0 -1E30 2 3 0 0\n0 0\n0 0\n", "ALL 0 0\n",
                             "HK1 HK 1.0 1\nU1 NONE ALL\nHK2 HK 2.0 1\nU2 NONE ALL\nSS1 SS 1E-5 2\nU1 NONE ALL\n"
                             "U2 NONE ALL\n"));
    const std::string list = transient.listing();
    EXPECT_TRUE(contains(list, "\n         42 ELEMENTS IN X ARRAY ARE USED BY HUF\n"));
    EXPECT_TRUE(contains(list, "\n TRANSIENT SIMULATION\n"));
}

TEST(HufInput, AnisotropyLinesNameUnitsInAnyCaseOrAllOfThem) {
    HufModel m(3, 1, {30, 20, 10, 0});
    const std::string geometry =
        "Sand\nCONSTANT 30\nCONSTANT 10\nclay\nCONSTANT 20\nCONSTANT 10\n"
        "Gravel_Bed_Deep\nCONSTANT 10\nCONSTANT 10\n";
    // The lines come in another order than the units and in another case. "sand" alone leaves both
    // its values at zero, and GRAVEL_BED finds Gravel_Bed_Deep because the stored name is already
    // cut to 10 characters.
    m.read("0 -1E30 3 0 0 0\n0 0 0\n0 0 0\n" + geometry + "CLAY 2.0 -1.0\nsand\nGRAVEL_BED 0.5 4.0\n");
    const Gwf1Huf2& h = m.sim.huf;
    EXPECT_EQ(h.UNITNAM[1], "Sand");
    EXPECT_EQ(h.UNITNAM[3], "Gravel_Bed");  // cut to 10 characters, case kept
    EXPECT_EQ(h.UNITHANI[2], 2.0f);
    EXPECT_EQ(h.UNITVANI[2], -1.0f);
    EXPECT_EQ(h.UNITHANI[1], 0.0f);
    EXPECT_EQ(h.UNITVANI[3], 4.0f);
    const std::string list = m.listing();
    // The echo has the name in upper case, padded to 10 characters, so a name of full length runs
    // straight into the next word.
    EXPECT_TRUE(contains(list,
                         "\nUNIT CLAY      CORRESPONDS TO UNIT NO.     2\n"
                         "UNIT SAND      CORRESPONDS TO UNIT NO.     1\n"
                         "UNIT GRAVEL_BEDCORRESPONDS TO UNIT NO.     3\n"))
        << list;
    // This table follows the order of the units and keeps their case. A HANI of 0 shows as
    // VARIABLE and a VANI of 0 as VERTICAL K; any other VANI here, even -1.0, shows as ANISOTROPY.
    EXPECT_TRUE(contains(list,
                         "\n\n\n   INTERPRETATION OF UNIT FLAGS:\n     UNIT      HANI           VK/VANI\n"
                         " ---------------------------------------------------------------------------\n"
                         " Sand            VARIABLE    VERTICAL K\n"
                         " clay        2.000000        ANISOTROPY\n"
                         " Gravel_Bed 0.5000000        ANISOTROPY\n"))
        << list;

    // ALL ends the item: the next line is the first parameter definition.
    HufModel all(3, 1, {20, 10, 0});
    all.read(two_units("0 -1E30 2 1 0 0\n0 0\n0 0\n", "ALL 2.0 0\n", "HK1 HK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\n"));
    EXPECT_EQ(all.sim.huf.UNITHANI[1], 2.0f);
    EXPECT_EQ(all.sim.huf.UNITHANI[2], 2.0f);
    EXPECT_EQ(all.sim.par.PARNAM[1], "HK1");

    HufModel unknown(3, 1, {20, 10, 0});
    // U1 is found first, so the stop comes from the second line. No parameters are given because
    // the read does not get that far.
    expect_stop([&] { unknown.read(two_units("0 -1E30 2 0 0 0\n0 0\n0 0\n", "U1 1 0\nSILT 1 0\n", "")); });
    EXPECT_TRUE(contains(unknown.listing(), "\nUNIT SILT      NOT FOUND (STOP EXECUTION(GWF1HUF2RPGD))\n"));
}

TEST(HufInput, StorageParametersMustSuitTheKindOfSimulation) {
    struct Case {
        std::string name;
        std::vector<Period> periods;
        std::string lthuf;
        std::string params;
        std::string message;  // "" when the run goes on
        bool stops;
    };
    const std::string hk = "HK1 HK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\n";
    // T is a transient period and S a steady one; they differ only in the last field.
    const Period T{1.0f, 1, 1.0f, 0}, S{1.0f, 1, 1.0f, 1};
    // One transient period is enough to make the whole run transient. With a convertible layer ("1
    // 0") a single storage parameter stops the run, while SS alone passes when both layers are
    // confined. SYTP beside a convertible layer only writes a message and the read goes on.
    const std::vector<Case> cases = {
        {"transient without storage",
         {T},
         "0 0",
         hk,
         "   Simulation is transient and no storage parameters are defined in the HUF Package (STOP GWF1HUF2RPGD)",
         true},
        {"steady with SS",
         {S},
         "0 0",
         hk + "SS1 SS 1E-5 1\nU1 NONE ALL\n",
         "   Simulation is steady state and storage parameters are defined in the HUF Package (STOP GWF1HUF2RPGD)",
         true},
        {"combined counts as transient",
         {S, T},
         "1 0",
         hk + "SS1 SS 1E-5 1\nU1 NONE ALL\n",
         "   Simulation is transient and has convertible layers and only one storage parameter is defined in the "
         "HUF Package (STOP GWF1HUF2RPGD)",
         true},
        {"SS alone without convertible layers", {T}, "0 0", hk + "SS1 SS 1E-5 1\nU1 NONE ALL\n", "", false},
        {"SYTP with a convertible layer",
         {T},
         "1 0",
         hk + "SS1 SS 1E-5 1\nU1 NONE ALL\nSY1 SY 0.1 1\nU1 NONE ALL\nST SYTP 0.2 1\nX NONE ALL\n",
         "   Simulation has SYTP parameter(s) defined but has a convertible layer.  SYTP will be disregarded "
         "(GWF1HUF2RPGD)",
         false},
        {"SYTP in a steady simulation",
         {S},
         "0 0",
         hk + "ST SYTP 0.2 1\n1 NONE ALL\n",
         "   Simulation is steady state and SYTP parameter(s) are defined in the HUF Package (STOP GWF1HUF2RPGD)",
         true},
    };
    for (const Case& c : cases) {
        HufModel m(3, 1, {20, 10, 0}, c.periods);
        // Definition lines are those whose second word is a type.
        int n = 0;
        // The blanks around each type keep " SY " from matching SYTP and skip the lines of units,
        // so a definition counts once. The case with SYTP and a convertible layer gives 1 + 1 + 1
        // + 1 = 4, which item 1 must state.
        for (const char* type : {" HK ", " SS ", " SY ", " SYTP "})
            n += static_cast<int>(lines_with(c.params, type).size());
        const std::string text =
            two_units("0 -1E30 2 " + std::to_string(n) + " 0 0\n" + c.lthuf + "\n0 0\n", "ALL 0 0\n", c.params);
        if (c.stops) {
            expect_stop([&] { m.read(text); });
        } else {
            // Called bare, so an unexpected StopRun fails the test.
            m.read(text);
        }
        const std::string list = m.listing();
        if (!c.message.empty()) {
            EXPECT_TRUE(contains(list, "\n\n\n" + c.message + "\n")) << c.name << "\n" << list;
        }
    }
}

TEST(HufInput, PrintLinesSetTheFiveCodesOfTheUnitsTheyName) {
    // The second line replaces all five codes of unit 2; the steady
    // simulation ignores SS and SY; a line that is not a PRINT line ends the
    // section.
    HufModel m(3, 1, {20, 10, 0});
    // The codes stand in the order HK, HANI, VK, SS, SY. The first line gives both units 1 0 0 0
    // 0; the second then makes unit 2 3 3 3 0 0. Had the line after END been read, fives would
    // appear.
    m.read(two_units("0 -1E30 2 2 0 0\n0 0\n0 0\n", "ALL 0 0\n",
                     "HK1 HK 1.0 1\nU1 NONE ALL\nHK2 HK 2.0 1\nU2 NONE ALL\n",
                     "PRINT ALL 1 HK SS\nprint u2 3 vk all\nEND\nPRINT ALL 5 ALL\n"));
    const std::int32_t* codes = m.sim.IX.ptr(m.sim.huf.UNITPRINT);
    EXPECT_EQ((std::vector<int>(codes, codes + 10)), (std::vector<int>{1, 0, 0, 0, 0, 3, 3, 3, 0, 0}));
    const std::string list = m.listing();
    EXPECT_TRUE(contains(list,
                         "\n\n\nPRINTCODE FLAGS ARE SET AS FOLLOWS\n   UNIT       HK   HANI   VK    SS    SY\n"
                         "------------------------------------------\n"
                         "U1             1     0     0     0     0\n"
                         "U2             3     3     3     0     0\n"))
        << list;
    // Two messages for three PRINT lines show that the one after END was not reached.
    EXPECT_EQ(lines_with(list, "Reading PRINTCODE information").size(), 2u);

    HufModel bad(3, 1, {20, 10, 0});
    expect_stop([&] {
        bad.read(two_units("0 -1E30 2 2 0 0\n0 0\n0 0\n", "ALL 0 0\n",
                           "HK1 HK 1.0 1\nU1 NONE ALL\nHK2 HK 2.0 1\nU2 NONE ALL\n", "PRINT U3 1 HK\n"));
    });
    EXPECT_TRUE(contains(bad.listing(), "\nUNIT U3        NOT FOUND (STOP EXECUTION)\n"));
}

TEST(HufInput, OutputUnitsMustBeFilesOfTheirKind) {
    // The cell-by-cell unit and the unit of flows by unit are binary; the
    // unit of heads by unit is binary unless output control gives a format.
    struct Case {
        std::string item1;
        bool formatted_file;
        std::string message;
    };
    // Unit 40 stands in turn as the first, sixth and fifth word of item 1: budget, flows by unit,
    // heads by unit. The last case repeats the heads with a binary file and must run through.
    for (const Case& c : {Case{"40 -1E30 2 2 0 0", true, "CELL-BY-CELL BUDGET UNIT 40"},
                          Case{"0 -1E30 2 2 0 40", true, "FLOWS IN HYDROGEOLOGIC UNITS SAVE UNIT 40"},
                          Case{"0 -1E30 2 2 40 0", true, "HEADS IN HYDROGEOLOGIC UNITS SAVE UNIT 40"},
                          Case{"0 -1E30 2 2 40 0", false, ""}}) {
        HufModel m(3, 1, {20, 10, 0});
        // The file has to be open on its unit before read(), since its form is what the package
        // checks.
        m.open_output(40, "out.bin", !c.formatted_file);
        const std::string text =
            two_units(c.item1 + "\n0 0\n0 0\n", "ALL 0 0\n",
                      "HK HK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\nV VK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\n");
        // expect_stop reports a failure when nothing is thrown, so the lambda ends with an empty
        // StopRun of its own. A stop in either phase leaves earlier with its message; an empty
        // message means both phases finished.
        const std::string message = expect_stop([&] {
            m.read(text);
            m.property_pass();
            throw StopRun{"", 0};  // ran through
        });
        // The empty case needs its own comparison, because contains() is true for an empty part
        // whatever the message.
        if (c.message.empty()) {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_TRUE(contains(message, c.message)) << message;
        }
    }
}
