// Unit parameters: definitions with their clusters, the values they give a
// unit at a cell, the overlap of a unit with an interval, and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unitflow/huf_model.hpp"

using namespace huftest;

namespace {

// Two units (U1 over the top layer, U2 over the bottom layer) of a 3 x 1
// grid, with zones Z (1 2 3) and multiplier M (1 -2 4).
struct TwoUnits {
    // The grid has 3 columns, 1 row and layer boundaries at 20, 10 and 0.
    HufModel m{3, 1, {20, 10, 0}};
    // Zones and multipliers are set before read, because a cluster that names an array unknown by
    // then stops the reading.
    TwoUnits() {
        m.zones = {{"Z", {1, 2, 3}}};
        m.multipliers = {{"M", {1.0f, -2.0f, 4.0f}}};
    }
    // nparams is written into the first input line and must match the definitions in params. Those
    // in kdep are left out of it, since that text carries its own count.
    void read(int nparams, const std::string& params, const std::string& kdep = "") {
        m.read("0 -1E30 2 " + std::to_string(nparams) +
                   " 0 0\n0 0\n0 0\nU1\nCONSTANT 20\nCONSTANT 10\nU2\nCONSTANT 10\nCONSTANT 10\nALL 0 0\n" + params,
               kdep);
    }
    // The values of type T of units 1 and 2 at column J.
    std::vector<float> values(UnitParType t, int J) {
        std::vector<float> list(MXHGU, 0.0f);
        const HufTables T = huf_tables(m.sim);
        // The geometry and the tables are taken as they stand at this call, so a test may alter a
        // thickness after read and see its effect here.
        UHUF2POP(m.sim.io, list.data(), t, 3, 1, 2, 1, J, m.sim.X.ptr(m.sim.huf.UNITGEOM), m.sim.ZONEARR(), 1,
                 m.sim.MULTARR(), 1, 0, HufModel::out_unit, T.params);
        return {list[0], list[1]};
    }
};

}  // namespace

TEST(HufParameters, ADefinitionKeepsTheValueOfTheSensitivityInputAndNamesAreCaseInsensitive) {
    TwoUnits w;
    ParameterTables& par = w.m.sim.par;
    // Entry 1 is filled and counted before the reading, so the definition of ksand has to find it
    // there and complete its type, while kclay is new and takes entry 2.
    par.PARNAM[1] = "KSAND";  // named by the sensitivity input, without a type
    par.PARVALUE[1] = 2.0f;
    par.NPARDEF = 1;
    w.read(2, "ksand hk 5.0 1\nu1 none all\nkclay Hk 3.0 1\nU2 NONE ALL\n");
    EXPECT_EQ(par.NPARDEF, 2);
    // The earlier 2.0 wins over the 5.0 of the package file.
    EXPECT_EQ(par.PARVALUE[1], 2.0f);
    EXPECT_EQ(par.PARTYP[1], "HK");
    EXPECT_EQ(par.PARNAM[2], "KCLAY");
    EXPECT_EQ(par.PARVALUE[2], 3.0f);
    EXPECT_EQ(par.PARSTATE[1], -1);
    const std::string list = w.m.listing();
    EXPECT_TRUE(contains(list,
                         "\n\n PARAMETER NAME:KSAND        TYPE:HK   UNITS:   1\n"
                         " The parameter value from the package file is:   5.0000    \n"
                         " This parameter value has been replaced by the value from the\n"
                         " Sensitivity Process file:   2.0000    \n"
                         "UNIT U1        CORRESPONDS TO UNIT NO.     1\n"
                         "                UNIT:  1   MULTIPLIER:NONE   ZONE:ALL\n"))
        << list;
    // KCLAY had no earlier value, so the replacement is reported for KSAND alone.
    EXPECT_EQ(lines_with(list, "This parameter value has been replaced").size(), 1u);
}

TEST(HufParameters, ClustersTakeAtMostTenZoneValuesUpToTheFirstZero) {
    TwoUnits w;
    w.read(2, "A HK 1.0 1\nU1 NONE Z 1 2 3 4 5 6 7 8 9 10 11\nB HK 1.0 1\nU2 M Z 3 7 0 9\n");
    const ParameterTables& par = w.m.sim.par;
    // Element 4 holds the position of the last zone value and the values start at element 5. Ten
    // values end at 14, so the eleventh is dropped.
    EXPECT_EQ(par.CLUSTAB[1][4], 14);
    EXPECT_EQ(par.CLUSTAB[1][14], 10);
    // Two values, 3 and 7, fill elements 5 and 6. The 9 behind the zero is not taken.
    EXPECT_EQ(par.CLUSTAB[2][4], 6);
    EXPECT_EQ(par.CLUSTAB[2][5], 3);
    EXPECT_EQ(par.CLUSTAB[2][6], 7);
    // M and Z are each the first array of their kind, hence 1 in both elements.
    EXPECT_EQ(par.CLUSTAB[2][2], 1);
    EXPECT_EQ(par.CLUSTAB[2][3], 1);
    EXPECT_TRUE(contains(w.m.listing(),
                         "                UNIT:  2   MULTIPLIER:M   ZONE:Z\n"
                         "                ZONE VALUES:    3    7\n"));
}

TEST(HufParameters, AUnitTakesValueTimesFactorFromEveryClusterThatCoversACellWhereItHasThickness) {
    // HK of U1: two clusters (all cells and zone 2) add; HK of U2: the
    // multiplier, so the negative factor of column 2 gives nothing; VK of U2
    // from two parameters adds; U2 has no thickness at column 3.
    TwoUnits w;
    w.m.allocate_grid();
    w.read(4,
           "A HK 1.5 2\nU1 NONE ALL\nU1 NONE Z 2\nB HK 2.0 1\nU2 M ALL\nC VK 0.1 1\nU2 NONE ALL\n"
           "D VK 0.2 1\nU2 NONE Z 1 3\n");
    float* geom = w.m.sim.X.ptr(w.m.sim.huf.UNITGEOM);
    // Each unit has a plane of tops followed by a plane of thicknesses, 3 cells each. U2's
    // thickness is the fourth plane, so column 3 is at 3 * 3 + 2 = 11.
    geom[3 * 3 + 2] = 0.0f;  // thickness of U2 at column 3
    // Column 1 is in zone 1: U1 gets 1.5 from its first cluster alone, and U2 gets 2.0 x 1.
    EXPECT_EQ(w.values(UnitParType::HK, 1), (std::vector<float>{1.5f, 2.0f}));
    // In zone 2 both clusters of A apply, 1.5 + 1.5 = 3. For U2 the product 2.0 x -2 is negative
    // and leaves 0.
    EXPECT_EQ(w.values(UnitParType::HK, 2), (std::vector<float>{3.0f, 0.0f}));
    // U2 would get 2.0 x 4 = 8 here, but without thickness it takes nothing.
    EXPECT_EQ(w.values(UnitParType::HK, 3), (std::vector<float>{1.5f, 0.0f}));
    const std::vector<float> vk1 = w.values(UnitParType::VK, 1);
    // Zone 1 is covered by C and D, 0.1 + 0.2. Zone 2 is not among D's zones, which leaves 0.1 at
    // column 2.
    EXPECT_FLOAT_EQ(vk1[1], 0.3f);
    EXPECT_FLOAT_EQ(w.values(UnitParType::VK, 2)[1], 0.1f);
}

TEST(HufParameters, ASecondVerticalAnisotropyOfOneUnitAtOneCellStops) {
    TwoUnits w;
    w.read(2, "A VANI 2.0 1\nU1 NONE ALL\nB VANI 3.0 1\nU1 NONE Z 3\n");
    // Both definitions are accepted on reading. The conflict shows only when a value is asked for
    // at a cell that both cover: column 1 has A alone, column 3 lies in zone 3 and has A and B.
    EXPECT_EQ(w.values(UnitParType::VANI, 1)[0], 2.0f);
    expect_stop([&] { w.values(UnitParType::VANI, 3); });
    EXPECT_TRUE(contains(w.m.listing(), "\n\n\nAdditive VANI parameters not allowed! STOP EXECUTION(UHUF2POP)\n"));
}

TEST(HufParameters, DefinitionErrorsStopWithTheirMessages) {
    struct Case {
        std::string params;
        std::string message;
    };
    // In the first case the names differ in case and the types differ too, yet they still clash.
    const std::vector<Case> cases = {
        {"A HK 1.0 1\nU1 NONE ALL\na HANI 1.0 1\nU1 NONE ALL\n", "  Duplicate parameter name\n"},
        {"A HK 1.0 1\nU1 MISSING ALL\n", " Multiplier array has not been defined\n"},
        {"A HK 1.0 1\nU1 NONE Z\n",
         " There were no zone values specified in the cluster\n At least one zone must be specified\n"},
        {"A HK 1.0 1\nU1 NONE OTHER 1\n", " Zone array has not been defined\n"},
        {"A HK 1.0 1\nU3 NONE ALL\n", "UNIT U3        NOT FOUND (STOP EXECUTION)\n"},
        {"A KDEP 1.0 1\nU1 NONE ALL\n", "  Invalid parameter type for HUF Package\n"},
        {"A HK 1.0 -1\n", "NUMBER OF CLUSTERS (    -1) OF PARAMETER \"A\" ON UNIT   11 IS NEGATIVE"},
        {"A HK 1.0 2\nU1 NONE ALL\n", "END OF FILE ON UNIT   11 (FILE"},
        {"\nU1 NONE ALL\n", "BLANK PARAMETER NAME IN A PARAMETER DEFINITION ON UNIT   11"},
    };
    for (const Case& c : cases) {
        // A new model for each case keeps the listing free of messages from earlier cases.
        TwoUnits w;
        // The count of 2 holds even for texts with one definition, as the reading stops before it
        // needs a second.
        expect_stop([&] { w.read(2, c.params); });
        EXPECT_TRUE(contains(w.m.listing(), c.message)) << c.params << "\n" << w.m.listing();
    }
}

TEST(HufParameters, TheOverlapOfAUnitWithAnIntervalIsDroppedWhenThinAgainstItsElevation) {
    struct Case {
        // The first four values go in: the interval, then the unit's top and thickness. The last
        // three are the expected overlap.
        float top, bot, unit_top, unit_thk;
        float thk, overlap_top, overlap_bot;
    };
    // Thinness is relative: 0.05 is kept at elevation 100 but dropped at 1000. A thin overlap
    // loses its thickness yet keeps its top and bottom, whereas a unit outside the interval gives
    // 0 for all three.
    const std::vector<Case> cases = {
        {10, 0, 12, 5, 3, 10, 7},                           // the unit reaches above the interval
        {10, 0, 20, 5, 0, 0, 0},                            // wholly above
        {10, 0, 0, 5, 0, 0, 0},                             // wholly below (its top at the bottom)
        {10, 0, 8, 2, 2, 8, 6},                             // inside
        {1.00005f, 0, 1.00005f, 5e-5f, 0, 1.00005f, 1},     // 5E-5 thick at elevation 1
        {100.05f, 0, 100.05f, 0.05f, 0.05f, 100.05f, 100},  // 0.05 thick at elevation 100 remains
        {1000.05f, 0, 1000.05f, 0.05f, 0, 1000.05f, 1000},  // and vanishes at 1000
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output left unset fails the checks.
        float thk = -1, t = -1, b = -1;
        UHUF2THK(c.top, c.bot, c.unit_top, c.unit_thk, thk, t, b);
        EXPECT_NEAR(thk, c.thk, 1e-5) << c.unit_top;
        EXPECT_FLOAT_EQ(t, c.overlap_top);
        EXPECT_NEAR(b, c.overlap_bot, 1e-4);
    }
}

TEST(HufParameters, DepthDecayFileGivesTheGroundSurfaceAndOnlyDecayParameters) {
    {
        TwoUnits w;
        // The second number of the decay file selects the ground surface: 0 takes the top of layer
        // 1, 1 reads an array. The leading comment line is echoed in the listing.
        w.read(1, "A HK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\n", "# decay\n1 0\nG KDEP 0.01 1\nU1 NONE ALL\n");
        EXPECT_EQ(w.m.sim.X.ptr(w.m.sim.huf.GRNDSURF)[2], 20.0f);  // the top of layer 1
        // Decay parameters share the table with those of the units, so G follows A as entry 2.
        EXPECT_EQ(w.m.sim.par.PARTYP[2], "KDEP");
        EXPECT_EQ(w.m.sim.par.PARSTATE[2], -1);
        const std::string list = w.m.listing();
        EXPECT_TRUE(contains(list,
                             "\n KDEP1 -- HYDRAULIC CONDUCTIVITY DEPTH-DECAY VERSION 2.0, 07/02/2003\n"
                             " INPUT READ FROM UNIT 12\n\n # decay\n"));
        // One ground surface value for each of the 3 cells.
        EXPECT_TRUE(contains(list, "\n          3 ELEMENTS IN X ARRAY ARE USED BY KDEP\n"));
        EXPECT_TRUE(contains(list, "\n Transferring ground surface from TOP\n"));
    }
    {
        TwoUnits w;
        w.read(1, "A HK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\n", "1 1\nCONSTANT 25.0\nG KDEP 0.01 1\nU1 NONE ALL\n");
        EXPECT_EQ(w.m.sim.X.ptr(w.m.sim.huf.GRNDSURF)[0], 25.0f);
    }
    {
        TwoUnits w;
        // HK is valid in the unit file but refused here, just as KDEP is refused there.
        expect_stop([&] { w.read(1, "A HK 1.0 2\nU1 NONE ALL\nU2 NONE ALL\n", "1 0\nG HK 0.01 1\nU1 NONE ALL\n"); });
        EXPECT_TRUE(contains(w.m.listing(), "  Invalid parameter type for KDEP capability\n"));
    }
}

TEST(HufParameters, UnusableUnitCountsAndADepthDecayFileWithoutUnitsStop) {
    HufModel m(3, 1, {20, 10, 0});
    // The third number is the unit count. This stop is checked through the message that
    // expect_stop returns, not through the listing.
    const std::string message = expect_stop([&] { m.read("0 -1E30 1000 0 0 0\n0 0\n0 0\n"); });
    EXPECT_TRUE(contains(message, "NUMBER OF HYDROGEOLOGIC UNITS (NHGU) 1000")) << message;

    HufModel k(3, 1, {20, 10, 0});
    k.allocate_grid();
    k.open_input("model.kdep", "0 0\n", HufModel::INKDEP);
    k.sim.TYPEUNIT[slot::KDEP] = HufModel::INKDEP;
    // The decay reader is called directly, without m.read, so no units have been read when it
    // starts.
    const std::string kdep = expect_stop([&] { GWF1HUF2KDEP1RPGD(k.sim); });
    EXPECT_TRUE(contains(kdep, "NEEDS THE HYDROGEOLOGIC-UNIT FLOW FILE (HUF2)")) << kdep;
}
