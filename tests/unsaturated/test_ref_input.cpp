// The input of the Richards-equation package: the listing it writes, the
// soil tables and starting heads it builds, the saturation file and its
// time-zero record, the output-time lists and derived file names that every
// package of the process shares, and the stops on bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"
#include "unsaturated/ref_model.hpp"
#include "unsaturated/unz1ref1_output.hpp"
#include "unsaturated/unz1ref1_tables.hpp"
#include "unsaturated/unz_files.hpp"

using namespace reftest;

namespace {

// A column of four cells of 1 over a specified head at its base, heads 0.5
// (the centre of the bottom cell), one transient step.
ColumnModel four_cells(const std::string& ref) {
    ColumnModel m;
    m.NUMLAY = 4;
    m.TOP = 4.0;
    m.ibound = [](int, int K) { return K == 4 ? -1 : 1; };
    m.start = [](int, int) { return 0.5; };
    m.ref = ref;
    return m;
}

const std::string kVanGenuchten = "1\n1.0 2.0\n0.0 0.4\n";
const std::string kFourTypes = "CONSTANT 1\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n";

}  // namespace

// The listing of the allocate phase, the tables of a range from -0.01 to
// -100 in five entries, values exact at the table entries, and the columns
// of a soil that no cell uses.
TEST(RefInput, TablesAndListing) {
    ModelRun r(
        four_cells("0\n2 5\n1 0 0\n-0.01 -100.0\n1\n-2\n1.0 2.0\n0.1 0.4\n1.0 2.0\n2.0 1.5\n0.2 0.3\n" + kFourTypes));
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    const std::string list = r.listing();
    EXPECT_NE(list.find("\n \n REF1 -- RICHARDS EQUATION FLOW PACKAGE, VERSION 1.0, 9/20/2004\n"
                        "         INPUT READ FROM UNIT 24\n \n NO VARIABLY SATURATED OUTPUT REQUESTED\n"
                        "         97 ELEMENTS IN RX ARRAY ARE USED BY REF\n"
                        "          6 ELEMENTS IN IR ARRAY ARE USED BY REF\n"),
              std::string::npos)
        << list;
    EXPECT_FALSE(r.box.exists("m.sat"));

    vld::Simulation& s = r.sim();
    const vld::SoilTables t = vld::soil_tables(s);
    const float expected[5] = {-0.01f, -0.1f, -1.0f, -10.0f, -100.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(t.HTAB[i], expected[i], 2e-6f * std::fabs(expected[i])) << i;
    // The second soil, which no cell uses, has its columns; each table
    // gives its entry back at the entry's pressure head, to the rounding of
    // the interpolation over the interval the head falls in (relative to the
    // larger of the interval's two entries).
    auto at_node = [&](const float* T, const float* SLOPE, int j, int i) {
        const float h = t.HTAB[i - 1];
        const int k = t.interval(h);
        const float* c = T + (j - 1) * 5;
        EXPECT_NEAR(t.interpolate(T, SLOPE, j, k, h), c[i - 1], 2e-6f * std::max(std::fabs(c[k - 1]), std::fabs(c[k])))
            << "soil " << j << " entry " << i;
    };
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 5; ++i) {
            const float h = t.HTAB[i - 1];
            EXPECT_EQ(t.SATTAB[(j - 1) * 5 + (i - 1)],
                      vld::SUNZ1REF1SP(h, t.SATRES[j - 1], t.first(j, 2), t.second(j, 2), t.ISC[j - 1]));
            at_node(t.SATTAB, t.SATSLOPE, j, i);
            at_node(t.KRTAB, t.KRSLOPE, j, i);
            at_node(t.CAPTAB, t.CAPSLOPE, j, i);
        }
    // The flag -2 reads a retention pair of its own; the flag 1 copies its
    // conductivity pair.
    EXPECT_EQ(t.first(1, 2), 1.0f);
    EXPECT_EQ(t.second(1, 2), 2.0f);
    EXPECT_EQ(t.first(2, 1), 1.0f);
    EXPECT_EQ(t.first(2, 2), 2.0f);
    EXPECT_EQ(t.second(2, 2), 1.5f);
    EXPECT_EQ(t.SATRES[1], 0.2f);
    EXPECT_EQ(t.POROS[1], 0.3f);
    // Outside the tables the closed forms.
    EXPECT_EQ(t.interval(-0.001f), 0);
    EXPECT_EQ(t.saturation(1, -200.0f, 0), vld::SUNZ1REF1SP(-200.0f, 0.1f, 1.0f, 2.0f, 1));
}

// Starting heads from initial saturations: a saturation of 1 puts the head
// at the cell centre, 0.5 of a van Genuchten soil with alpha 1, n 2 and no
// residual saturation at the centre minus sqrt(3).
TEST(RefInput, StartingHeadsFromInitialSaturations) {
    ModelRun r(four_cells("0\n1 10\n1 1 0\n-0.01 -100.0\n" + kVanGenuchten +
                          "CONSTANT 0.5\nCONSTANT 1.0\nCONSTANT 0.5\nCONSTANT 1.0\n" + kFourTypes),
               true);
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    EXPECT_NEAR(r.head(1, 1), 3.5 - std::sqrt(3.0), 2e-6);
    EXPECT_EQ(r.head(1, 2), 2.5);
    EXPECT_NEAR(r.head(1, 3), 1.5 - std::sqrt(3.0), 2e-6);
    EXPECT_EQ(r.head(1, 4), 0.5);
}

// Hydrostatic equilibrium: walking up each column, the first cell whose head
// lies below its centre gives its head to every active cell above it; an
// inactive cell keeps its head.
TEST(RefInput, HydrostaticEquilibriumAboveTheFirstUnsaturatedCell) {
    ColumnModel m = four_cells("0\n1 10\n1 0 1\n-0.01 -100.0\n" + kVanGenuchten + kFourTypes);
    m.ibound = [](int, int K) { return K == 4 ? -1 : K == 1 ? 0 : 1; };
    // Layer 4 saturated (centre 0.5), layer 3 below its centre 1.5.
    m.start = [](int, int K) { return K == 4 ? 0.9 : K == 3 ? 1.2 : 7.0; };
    ModelRun r(m, true);
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    EXPECT_EQ(r.head(1, 4), static_cast<double>(0.9f));
    EXPECT_EQ(r.head(1, 3), static_cast<double>(1.2f));
    EXPECT_EQ(r.head(1, 2), static_cast<double>(1.2f));
    EXPECT_EQ(r.head(1, 1), -999.0);  // inactive: the basic package's head
}

// With every step written, the byte-stream saturation file, named after the
// name file (model.nam gives model.sat), holds the time-zero record first,
// then one per step, each one layer record per layer, read here from the
// layout of a layer record alone.
TEST(RefInput, ByteStreamSaturationFileWithItsTimeZeroRecord) {
    ColumnModel m = four_cells("-41\n0 0\n1 2000\n1 1 0\n-0.01 -100.0\n" + kVanGenuchten +
                               "CONSTANT 0.5\nCONSTANT 1.0\nCONSTANT 0.5\nCONSTANT 1.0\n" + kFourTypes);
    m.name_file = "model.nam";
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    const std::string list = r.listing();
    EXPECT_NE(
        list.find(" CELL-BY-CELL SOIL WATER SATURATIONS WILL BE SAVED ON UNIT 41\n"
                  " CELL-BY-CELL SOIL WATER SATURATIONS WILL BE SAVED FOR ALL TIME STEPS IN EACH STRESS PERIOD\n"),
        std::string::npos);
    EXPECT_NE(list.find("\n \n MOISTURE CONTENTS  WILL BE SAVED ON UNIT -41 FOR ALL TIME STEPS\n"), std::string::npos);
    EXPECT_NE(
        list.find("\n \n MOISTURE CONTENTS  WILL BE SAVED ON UNIT -41 AT END OF TIME STEP  1, STRESS PERIOD  1\n"),
        std::string::npos);

    vtest::ByteReader b = vtest::ByteReader::from_file(r.box.path("model.sat"));
    ASSERT_EQ(b.size(), 2u * 4u * (44u + 4u));
    for (int record = 0; record < 2; ++record)
        for (int K = 1; K <= 4; ++K) {
            SCOPED_TRACE(std::to_string(record) + " " + std::to_string(K));
            EXPECT_EQ(b.i32(), record);  // time step
            EXPECT_EQ(b.i32(), record);  // stress period
            EXPECT_EQ(b.f32(), record == 0 ? 0.0f : 1.0f);
            EXPECT_EQ(b.f32(), record == 0 ? 0.0f : 1.0f);
            EXPECT_EQ(b.text(16), "   SOIL MOISTURE");
            EXPECT_EQ(b.i32(), 1);
            EXPECT_EQ(b.i32(), 1);
            EXPECT_EQ(b.i32(), K);
            const float theta = b.f32();
            // Moisture contents: saturation times the porosity 0.4, from
            // a fine table.
            if (record == 0) {
                EXPECT_NEAR(theta, K % 2 == 0 ? 0.4f : 0.2f, 1e-5f);
            } else {
                EXPECT_GT(theta, 0.0f);
                EXPECT_LE(theta, 0.4f);
            }
        }
}

// The output-time list: a step number in its period, or a total time within
// the tolerance (0.005 for saturations, none for the packages that match
// exactly); an empty list asks for every step.
TEST(RefInput, OutputTimes) {
    // (period, time) entries in column order: periods first, then times.
    const float times[4] = {2.9f, 2.0f, -3.7f, 150.0f};
    struct Case {
        int period, step;
        float tsim, tolerance;
        bool due;
    };
    const Case cases[] = {
        {2, 3, 100.0f, 0.005f, true},                                    // minus the step number, truncated
        {2, 4, 150.004f, 0.005f, true},                                  // within 0.005 of 150
        {2, 4, 150.006f, 0.005f, false}, {2, 4, 150.004f, 0.0f, false},  // an exact match is asked for
        {2, 4, 150.0f, 0.0f, true},      {1, 3, 150.0f, 0.005f, false},  // another period
        {2, 2, 120.0f, 0.005f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vld::output_time_due(times, 2, c.period, c.step, c.tsim, c.tolerance), c.due)
            << c.period << " " << c.step << " " << c.tsim;
    EXPECT_TRUE(vld::output_time_due(times, 0, 7, 9, 1.0f, 0.0f));
}

// The names of the output files: the name file's name with its last four
// characters replaced (five characters are enough), or the suffix appended
// to a shorter name.
TEST(RefInput, DerivedFileNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"test.nam", "test.sat"}, {"model.nam", "model.sat"}, {"a.nam", "a.sat"},
        {"abcd", "abcd.sat"},     {"run.x", "r.sat"},         {"dir/case1.nam", "dir/case1.sat"},
    };
    for (const auto& [name, sat] : cases)
        EXPECT_EQ(vld::derived_file_name(vld::FixedStr<200>(name), ".sat"), sat) << name;
    const std::string full(200, 'n');
    EXPECT_EQ(vld::derived_file_name(vld::FixedStr<200>(full), ".tim"), full + ".tim");
}

// The row format of the text file: the column count in three digits, or in
// as many as it takes beyond 999 columns.
TEST(RefInput, RowFormatOfTheTextFile) {
    EXPECT_EQ(vld::saturation_row_format(5), "(  5F8.4)");
    EXPECT_EQ(vld::saturation_row_format(999), "(999F8.4)");
    EXPECT_EQ(vld::saturation_row_format(1200), "(1200F8.4)");
}

// Bad input stops the run with a message that names the item and the file,
// the line or the cell.
TEST(RefInput, BadInputStops) {
    const std::string lines = "2 0 0\n-0.01 -100.0\n";
    struct Case {
        std::string name, ref, message;
        bool on_screen = false;
    };
    const Case cases[] = {
        {"FormFlagOutOfRange", "0\n2 10\n" + lines + "4\n1\n",
         "ERROR: SOIL CHARACTERISTIC FORM FLAG (ISC)MUST EQUAL +/-1, +/2 OR +/-3", true},
        {"FormFlagZero", "0\n1 10\n" + lines + "0\n", " ISC = 0 OF SOIL 1: THE FORM FLAG MUST EQUAL"},
        {"FormFlagWithoutSaturation", "0\n1 10\n" + lines + "-1\n",
         " ISC = -1 OF SOIL 1: THE HAVERKAMP FORMS ARE -2 (SUCTION) AND -3 (LOGARITHM OF SUCTION)"},
        {"Averaging", "0\n1 10\n4 0 0\n", " IKRAVG = 4: THE AVERAGING OF RELATIVE CONDUCTIVITY IS 1 (GEOMETRIC)"},
        {"NoSoil", "0\n0 10\n", " NSOIL = 0: AT LEAST ONE SOIL TYPE IS NEEDED IN THE REF FILE ON UNIT 24"},
        {"OneTableEntry", "0\n1 1\n", " NTAB = 1: A SOIL TABLE NEEDS AT LEAST TWO ENTRIES"},
        {"TableStartsAtZero", "0\n1 10\n2 0 0\n0.0 -100.0\n", "BOTH MUST BE NEGATIVE PRESSURE HEADS WITH HN BELOW H1"},
        {"TableReversed", "0\n1 10\n2 0 0\n-1.0 -0.5\n", "BOTH MUST BE NEGATIVE PRESSURE HEADS WITH HN BELOW H1"},
        {"VanGenuchtenExponent", "0\n1 10\n" + lines + "1\n1.0 1.0\n",
         " OF THE CONDUCTIVITY PAIR OF SOIL 1: THE VAN GENUCHTEN EXPONENT N MUST BE GREATER THAN 1"},
        {"SoilTypeAboveNSOIL", "0\n1 10\n" + lines + kVanGenuchten + "CONSTANT 1\nCONSTANT 2\nCONSTANT 1\nCONSTANT 1\n",
         " SOIL TYPE 2 AT (LAYER,ROW,COL) (2,1,1): A SOIL TYPE LIES BETWEEN 0 (NO SOIL) AND NSOIL = 1"},
        {"NegativeSoilType", "0\n1 10\n" + lines + kVanGenuchten + "CONSTANT 1\nCONSTANT 1\nCONSTANT -1\nCONSTANT 1\n",
         " SOIL TYPE -1 AT (LAYER,ROW,COL) (3,1,1)"},
        {"InitialSaturationAtResidual",
         "0\n1 10\n2 1 0\n-0.01 -100.0\n1\n1.0 2.0\n0.1 0.4\n" +
             std::string("CONSTANT 0.1\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n") + kFourTypes,
         " AT (LAYER,ROW,COL) (1,1,1): THE SATURATION OF SOIL 1 LIES ABOVE ITS RESIDUAL SATURATION"},
        {"InitialSaturationAboveOne",
         "0\n1 10\n2 1 0\n-0.01 -100.0\n" + kVanGenuchten + "CONSTANT 1\nCONSTANT 1.2\nCONSTANT 1\nCONSTANT 1\n" +
             kFourTypes,
         " AT (LAYER,ROW,COL) (2,1,1): THE SATURATION OF SOIL 1 LIES ABOVE"},
        {"SaturationsAndHydrostatic",
         "0\n1 10\n2 1 1\n-0.01 -100.0\n" + kVanGenuchten + "CONSTANT 1\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n" +
             kFourTypes,
         " ERROR:  HYDROSTATIC EQUILIBRIUM CAN NOT BEREQUESTED (IHYDST>0)\n"
         "         IF INITIAL SOIL SATURATION IS READ (ISATFL>0)\n",
         true},
        {"MissingItem", "40\n2\n",
         " ITEM ISATOPT IS MISSING FROM THE LINE \"2\" OF THE REF FILE ON UNIT 24 (\"m.ref\")"},
        {"SaturationUnitInUse", "10\n0 1\n1 10\n" + lines + kVanGenuchten + kFourTypes,
         " THE SATURATION FILE \"m.sat\" CANNOT BE OPENED ON UNIT 10: THE UNIT ALREADY HOLDS \"m.lst\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRun r(four_cells(c.ref), true);
        EXPECT_TRUE(r.stopped());
        const std::string text = c.on_screen ? r.screen() : r.listing();
        EXPECT_NE(text.find(c.message), std::string::npos) << text.substr(text.size() > 600 ? text.size() - 600 : 0);
    }
}

// The package needs block-centred flow: a name file without it stops the
// executable with a non-zero status and the message in the listing file.
TEST(RefInput, RefWithoutBlockCentredFlowStops) {
    ColumnModel m = four_cells("0\n1 10\n");
    m.with_bcf = false;
    vtest::Sandbox box;
    m.write(box);
    const vtest::RunResult run = box.run({"m.nam"});
    EXPECT_EQ(run.status, 1);
    const std::string message = "THE RICHARDS-EQUATION PACKAGE (REF, UNIT 24) NEEDS BLOCK-CENTRED FLOW (BCF6)";
    EXPECT_NE(run.screen.find(message), std::string::npos) << run.screen;
    EXPECT_NE(box.read("m.lst").find(message), std::string::npos);
}

// The moisture term divides by the step length in steady periods too: a
// steady period of length 0 stops the run at its first formulation with a
// message naming the step and the period, instead of forming infinite
// coefficients.
TEST(RefInput, StepOfLengthZeroStops) {
    ColumnModel m = four_cells("0\n1 10\n2 0 0\n-0.01 -100.0\n" + kVanGenuchten + kFourTypes);
    m.periods = {StressPeriod{0.0, 1, 1.0, true, 0.0}};
    ModelRun r(m);
    EXPECT_TRUE(r.stopped());
    EXPECT_NE(r.listing().find(" TIME STEP 1 OF STRESS PERIOD 1 HAS THE LENGTH 0: THE MOISTURE OF SOIL CELLS NEEDS A "
                               "POSITIVE STEP LENGTH -- STOP EXECUTION (UNZ1REF1FM)"),
              std::string::npos)
        << r.listing().substr(r.listing().size() - 400);
}
