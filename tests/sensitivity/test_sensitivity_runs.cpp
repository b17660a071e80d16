// Whole runs of the sensitivity process on a row of four cells: a closed
// form, the listing texts of the input, the criteria, the budget check and
// the arrays, the arrays saved and read back, storage in memory and in
// scratch files, and the choice of when arrays are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "global/utl6.hpp"
#include "sensitivity/sensitivity_run.hpp"
#include "support/byte_reader.hpp"

using namespace stest;

namespace {

// One confined layer of four cells of 100 m x 100 m, transmissivity 100:
// column 1 and column 3 hold the head 0, column 4 is inactive. The active
// cell 2 gets a well, recharge and a general-head boundary, each a
// parameter; every face conductance is C = 100.
//   h = (Q + R A + Cf B Hb) / (2 C + Cf B)
Model row_model(const std::string& period_type = "SS", int steps = 1) {
    Model m;
    // The layer is 10 thick and its conductivity below is 10, so the transmissivity is 100; with
    // square cells the width over the length is 1 and each face conductance stays 100. The cell
    // area A is 1.0E4. The expected values in the tests rest on these numbers, so a change here
    // changes them too.
    m.set("DIS", "1 1 4 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n1.0 " +
                     std::to_string(steps) + " 1.0 " + period_type + "\n");
    m.set("BAS6", "FREE\nINTERNAL 1 (FREE) 0\n-1 1 -1 0\n-999.0\nCONSTANT 0.0\n");
    // The storage array may be present only when the period is transient: the package reads its
    // arrays in sequence, and a steady model has no storage line to read.
    m.set("LPF", std::string("0 -1.0E30 0\n0\n0\n1.0\n0\n0\nCONSTANT 10.0\nCONSTANT 1.0\n") +
                     (period_type == "TR" ? "CONSTANT 1.0E-3\n" : ""));
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT HEAD\n  SAVE HEAD\n  PRINT BUDGET\n");
    // The closure criteria of 1.0E-9 are what the criteria tables of the listing tests are
    // computed from, as 1.0E-9 / (100 |B|).
    m.set("PCG", "50 30 1\n1.0E-9 1.0E-9 1.0 2 1 0 1.0\n");
    // The package files carry values that differ from the ones in the parameter list (-10 against
    // -50 here, 0.002 against 0.001 for recharge), so a head computed from the package's value
    // instead of the listed one shows up as wrong.
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -10.0 1\n1 1 2 1.0\n0 1\nQ_W\n");
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_A RCH 0.002 1\nNONE ALL\n1\nRCH_A\n");
    m.set("GHB", "PARAMETER 1 1\n1 0\nG_1 GHB 1.0 1\n1 1 2 1.0 100.0\n0 1\nG_1\n");
    // Each entry is the name, the value, ISENS, LN and the alternate scaling factor; the trailing
    // ones may be left out. The last name is in lower case while the GHB file has G_1, so the run
    // must match names without regard to case, and the listing repeats the name as written here.
    // RCH_A gets a factor ten times its value, which makes the factor the scale of its arrays.
    m.params = {{"Q_W", -50.0f}, {"RCH_A", 0.001f, 1, 0, 0.01f}, {"g_1", 1.0f, 1, 1}};
    return m;
}

// What a run does with the sensitivity arrays: what the model's options
// say, print them to the listing at every time step (IPRINTS 1, IPRNSEN
// 10), or print them and save them as well, in binary on unit 40 to m.sens
// (ISENSU 40).
enum class Arrays { as_set, printed, printed_and_saved };

// The sensitivity run of MODEL in BOX, its arrays printed and saved as
// ARRAYS says.
RunOutput run_sensitivities(const vtest::Sandbox& box, Model model, Arrays arrays = Arrays::as_set) {
    // The model was taken by value, so these settings never reach the caller's copy. With as_set
    // the options stay untouched, which the tests of output control and of input errors need.
    if (arrays != Arrays::as_set) {
        model.options.iprints = 1;
        model.options.iprnsen = 10;
    }
    if (arrays == Arrays::printed_and_saved) {
        model.options.isensu = 40;
        // Setting ISENSU alone is not enough: the unit must also be opened by the name file, or
        // the run goes on with a warning and saves nothing.
        model.extra_entries.push_back("DATA(BINARY) 40 m.sens REPLACE");
    }
    return model.sensitivities(box);
}

}  // namespace

// --- closed form -----------------------------------------------------------------------

TEST(SensitivityRuns, OneCellBetweenTwoFixedHeadsHasItsClosedForm) {
    vtest::Sandbox box;
    const Model m = row_model();
    const RunOutput r = run_sensitivities(box, m, Arrays::printed);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    ASSERT_EQ(r.sens.size(), 1u);
    // C = 100, Cf B = 100, Hb = 1, Q = -50, R A = 10: h = 60 / 300.
    const double den = 300.0, h = 0.2;
    EXPECT_NEAR(r.heads[0][1], h, 1e-9);
    // The derivatives of the closed form by Q, R and B. The first two are 1 / 300 and A / 300 =
    // 33.3. B stands in both numerator and denominator, so the quotient rule gives (Cf Hb - Cf h)
    // / 300 = 100 * 0.8 / 300 = 0.267.
    const double expected[] = {1.0 / den, 1.0E4 / den, 100.0 * (1.0 - h) / den};
    for (int p = 0; p < 3; ++p) {
        // The indices of the sensitivities are the time step, the parameter's position in the list
        // and the cell, from 0; cell 1 is column 2. The tolerance is relative because the three
        // values span four orders of magnitude.
        EXPECT_NEAR(r.sens[0][p][1], expected[p], 1e-6 * expected[p]) << m.params[static_cast<std::size_t>(p)].name;
        EXPECT_EQ(r.sens[0][p][0], 0.0);  // specified heads keep their sensitivity
        EXPECT_EQ(r.sens[0][p][2], 0.0);
        EXPECT_EQ(r.sens[0][p][3], 0.0);  // the inactive cell is left alone, although the arrays were printed
    }
}

// --- the listing ------------------------------------------------------------------------

TEST(SensitivityRuns, ListingTextsOfTheInputTheCriteriaTheBudgetAndTheArrays) {
    vtest::Sandbox box;
    Model m = row_model();
    // A format code other than the default, so that the listing line below proves the option is
    // passed on and not just a zero repeated.
    m.options.ifmtsen = 1;
    const RunOutput r = run_sensitivities(box, m, Arrays::printed_and_saved);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    const std::vector<std::string> input = {" SEN1BAS6 -- SENSITIVITY PROCESS, VERSION 1.0, 10/15/98",
                                            " INPUT READ FROM UNIT   19",
                                            " # sensitivity input",
                                            "",
                                            " NUMBER OF PARAMETER VALUES TO BE READ FROM SEN FILE:    3",
                                            " ISENALL............................................:    0",
                                            " SENSITIVITIES WILL BE STORED IN MEMORY",
                                            " FOR UP TO   3 PARAMETERS",
                                            " SENSITIVITY ARRAYS WILL BE PRINTED AND/OR SAVED FOR ALL TIME STEPS",
                                            " SENSITIVITY ARRAYS WILL BE SAVED TO UNIT   40",
                                            " SENSITIVITY ARRAYS WILL BE PRINTED TO UNIT   10 USING FORMAT CODE   1",
                                            "",
                                            "         26 ELEMENTS IN X ARRAY ARE USED FOR SENSITIVITIES",
                                            "          4 ELEMENTS IN Z ARRAY ARE USED FOR SENSITIVITIES",
                                            "          6 ELEMENTS IN IX ARRAY ARE USED FOR SENSITIVITIES"};
    EXPECT_EQ(lines_from(r.listing, input[0], input.size()), input);
    // The limits come out as -1.0E10 and 1.0E10 because the model's list gives none. The value
    // column shows the listed values, not those of the package files.
    const std::vector<std::string> table = {
        " INFORMATION ON PARAMETERS LISTED IN SEN FILE",
        "                                         LOWER         UPPER       ALTERNATE",
        "                        VALUE IN SEN   REASONABLE    REASONABLE     SCALING",
        "    NAME     ISENS  LN   INPUT FILE      LIMIT         LIMIT         FACTOR",
        " ----------  -----  --  ------------  ------------  ------------  ------------",
        " Q_W           1     0   -50.000      -0.10000E+11   0.10000E+11    1.0000    ",
        " RCH_A         1     0   0.10000E-02  -0.10000E+11   0.10000E+11   0.10000E-01",
        " g_1           1     1    1.0000      -0.10000E+11   0.10000E+11    1.0000    ",
        " -----------------------------------------------------------------------------",
        " FOR THE PARAMETERS LISTED IN THE TABLE ABOVE, PARAMETER VALUES IN INDIVIDUAL",
        " PACKAGE INPUT FILES ARE REPLACED BY THE VALUES FROM THE SEN INPUT FILE.  THE",
        " ALTERNATE SCALING FACTOR IS USED TO SCALE SENSITIVITIES IF IT IS LARGER THAN",
        " THE PARAMETER VALUE IN ABSOLUTE VALUE AND THE PARAMETER IS NOT LOG-TRANSFORMED.",
        "",
        " ISENS IS GREATER THAN ZERO FOR    3 PARAMETERS"};
    EXPECT_EQ(lines_from(r.listing, table[0], table.size()), table);
    // One-percent criteria: HCLOSE / (100 |B|), |B| below 1e-15 counting as 1.
    const std::vector<std::string> criteria = {
        " CONVERGENCE CRITERIA FOR SENSITIVITIES", " PARAMETER      HCLOSE        RCLOSE",
        " ----------  ------------  ------------", " Q_W          0.20000E-12   0.20000E-12",
        " RCH_A        0.10000E-07   0.10000E-07", " g_1          0.10000E-10   0.10000E-10",
        " --------------------------------------"};
    // For Q_W this is 1.0E-9 / (100 * 50) = 2.0E-13, for RCH_A 1.0E-9 / (100 * 0.001) = 1.0E-8 and
    // for g_1 1.0E-9 / 100 = 1.0E-11. The residual criterion has the same numbers because the
    // solver input gives both criteria the same value.
    EXPECT_EQ(lines_from(r.listing, criteria[0], criteria.size()), criteria);
    // The budget of each solve, the heading and the array of each parameter
    // (scaled by B/100, by BSCAL/100 where BSCAL is larger and the parameter
    // is not log-transformed), the save message.
    const std::vector<std::string> first = {
        " SOLVING PARAMETER SENSITIVITY FOR ",
        " Q_W       ",
        " SUM OF POSITIVE RATES= 1.00000E+00    SUM OF NEGATIVE RATES= 1.00000E+00",
        "               PERCENT DISCREPANCY=    0.00",
        "",
        " ONE-PERCENT SCALED SENSITIVITIES FOR PARAMETER \"Q_W       \", SCALED BY *B/100.",
        ""};
    // The rates are those of the sensitivity equation, not of the flow model: a unit rate enters
    // cell 2 and leaves through the two faces and the general-head boundary, 100 * 1 / 300 by
    // each, which sums to 1 again.
    EXPECT_EQ(lines_from(r.listing, first[0], first.size()), first);
    // The heading runs over two lines here because RCH_A is scaled by its factor: 0.01 is larger
    // than 0.001 and the parameter is not log-transformed.
    const std::vector<std::string> second = {" ONE-PERCENT SCALED SENSITIVITIES FOR PARAMETER \"RCH_A     \",",
                                             " SCALED BY *BSCAL/100.0, WHERE BSCAL IS THE ALTERNATE SCALING FACTOR",
                                             ""};
    EXPECT_EQ(lines_from(r.listing, second[0], second.size()), second);
    EXPECT_NE(
        r.listing.find("\n Q_W        SENS. WILL BE SAVED ON UNIT  40 AT END OF TIME STEP  1, STRESS PERIOD  1\n"),
        std::string::npos);
    EXPECT_NE(r.listing.find("\n ONE-PERCENT SCALED SENSITIVITIES FOR PARAMETER \"g_1       \", SCALED BY *B/100.\n"),
              std::string::npos);
    // The time summary follows the last parameter's arrays, then the report of the pass.
    const std::size_t summary = r.listing.rfind("TIME SUMMARY AT END OF TIME STEP   1 IN STRESS PERIOD    1");
    ASSERT_NE(summary, std::string::npos);
    // A save message that is not there gives npos, the largest position, so the comparison fails
    // in that case as well.
    EXPECT_GT(summary, r.listing.find("g_1        SENS. WILL BE SAVED"));
    EXPECT_NE(r.listing.find("\n ALL SOLVER DISCREPANCIES FOR SENSITIVITIES WERE 0.00\n", summary), std::string::npos);

    // The saved records: one binary layer record per parameter, read back
    // as array input, each the sensitivity times its scale over 100.
    vtest::ByteReader b = vtest::ByteReader::from_file(box.path("m.sens"));
    const char* labels[] = {"Q_W        SENS.", "RCH_A      SENS.", "g_1        SENS."};
    // The scale is positive although Q_W is -50: it takes the absolute value. The saved value of
    // Q_W in column 2 is thus 50 * (1 / 300) / 100 = 0.00167.
    const double scale[] = {50.0, 0.01, 1.0};
    for (int p = 0; p < 3; ++p) {
        // The header of a record is the time step, the stress period, two times, the label of 16
        // characters, the columns, the rows and the layer, in that order; the four cell values
        // follow. The reader has no other means to find the next record, so each field must be
        // consumed even where its value is not checked.
        EXPECT_EQ(b.i32(), 1);
        EXPECT_EQ(b.i32(), 1);
        b.f32();
        b.f32();
        EXPECT_EQ(b.text(16), labels[p]);
        EXPECT_EQ(b.i32(), 4);
        EXPECT_EQ(b.i32(), 1);
        EXPECT_EQ(b.i32(), 1);
        for (int c = 0; c < 4; ++c) b.f32();
    }
    EXPECT_TRUE(b.at_end());
    // U2DREL takes one control line per array, so there is one line for each of the three records.
    // The multiplier of 1.0 leaves the values as saved.
    box.write("ctl.txt", "EXTERNAL 41 1.0 (BINARY) -1\nEXTERNAL 41 1.0 (BINARY) -1\nEXTERNAL 41 1.0 (BINARY) -1\n");
    Units io;
    // Three units work together: 41 holds the saved arrays, 42 the control lines that point to it
    // and 43 takes the echo. Unit 41 stays open between the calls below, so each call goes on at
    // the record after the last one read.
    ASSERT_TRUE(io.open(41, box.path("m.sens"), FileStatus::Old, FileForm::Binary, FileAction::Read).ok);
    ASSERT_TRUE(io.open(42, box.path("ctl.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    ASSERT_TRUE(io.open(43, box.path("echo.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    for (int p = 0; p < 3; ++p) {
        float a[4];
        U2DREL(io, a, "SENSITIVITY", 1, 4, 1, 42, 43);
        EXPECT_FLOAT_EQ(a[1], static_cast<float>(scale[p] * r.sens[0][p][1] / 100.0)) << labels[p];
        // The mark for inactive cells is not scaled, and it appears just in the saved copy: the
        // solved array itself has 0 in that cell.
        EXPECT_FLOAT_EQ(a[3], -999.0f);  // the inactive cell carries the head of inactive cells
    }
}

// --- storage and output choices ---------------------------------------------------------

TEST(SensitivityRuns, MemoryAndScratchStorageAndEveryOutputChoiceGiveTheSameSensitivities) {
    // Two transient steps: the second step's sensitivities depend on the
    // first's through storage, so they pass through the stored arrays.
    struct Variant {
        // 0 keeps the sensitivities in memory; a positive number is the first of the units used
        // for scratch files.
        int iuhead;
        Arrays arrays;
    };
    const Variant variants[] = {{0, Arrays::as_set}, {50, Arrays::as_set}, {0, Arrays::printed}, {50, Arrays::printed}};
    // The result of the first variant, by time step, parameter and cell. It is the reference for
    // the variants after it.
    std::vector<std::vector<std::vector<double>>> first;
    for (const Variant& v : variants) {
        vtest::Sandbox box;
        Model m = row_model("TR", 2);
        m.options.iuhead = v.iuhead;
        const RunOutput r = run_sensitivities(box, m, v.arrays);
        ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
        ASSERT_EQ(r.sens.size(), 2u);
        // The recharge sensitivity must change from step 1 to step 2; were they equal, the
        // comparison between the variants could not show that the stored arrays carry anything
        // from one step to the next.
        EXPECT_NE(r.sens[0][1][1], r.sens[1][1][1]);
        // The comparison is exact, without tolerance: a scratch file must return the same bits
        // that memory would, and printing, which scales the values, must not leave its scaling in
        // the arrays that the next step starts from.
        if (first.empty())
            first = r.sens;
        else
            EXPECT_EQ(r.sens, first) << "IUHEAD " << v.iuhead << " IPRINTS " << (v.arrays == Arrays::printed ? 1 : 0);
        EXPECT_EQ(r.listing.find("SCRATCH FILES") != std::string::npos, v.iuhead > 0);
        // Nothing but the run's own files is left in the directory.
        for (const auto& e : std::filesystem::directory_iterator(box.dir()))
            EXPECT_EQ(e.path().filename().string().rfind("m.", 0), 0u) << e.path();
    }
}

TEST(SensitivityRuns, AnInactiveParameterWithNothingStoredHasNothingToSolve) {
    // The well parameter is not used in the period.
    vtest::Sandbox box;
    Model m = row_model();
    // The period's line activates no parameter and gives no other wells, so Q_W is defined and
    // listed but has no cell where it acts.
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -10.0 1\n1 1 2 1.0\n0 0\n");
    const RunOutput r = run_sensitivities(box, m, Arrays::printed);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    // With both sums at zero there is no percent discrepancy to compute, so the line that normally
    // follows them is absent, and the array is replaced by one line saying that it is zero.
    const std::vector<std::string> zero = {
        " SOLVING PARAMETER SENSITIVITY FOR ",
        " Q_W       ",
        " SUM OF POSITIVE RATES= 0.00000E+00    SUM OF NEGATIVE RATES= 0.00000E+00",
        "",
        " ONE-PERCENT SCALED SENSITIVITIES FOR PARAMETER \"Q_W       \", SCALED BY *B/100.",
        "",
        "",
        " FOR TIME STEP    1 ALL VALUES ARE 0.0",
        ""};
    EXPECT_EQ(lines_from(r.listing, zero[0], zero.size()), zero);
    // The solution itself is checked too, not just the text: four cells, exactly 0.
    EXPECT_EQ(r.sens[0][0], std::vector<double>(4, 0.0));
}

TEST(SensitivityRuns, TheScaleOfTheArraysFollowsTheValueTheAlternateFactorAndTheLogTransform) {
    struct Case {
        float value, bscal;
        int ln;
        // For the first case 10 is larger than 2, so the scale is 10 / 100 = 0.1. The log
        // transform of the second rules the factor out and leaves 2 / 100 = 0.02. In the third
        // |-3| is larger than 1, so it is 3 / 100 = 0.03, without the sign.
        double scale;         // of the saved values, over dh/dB
        // The first case ends at the comma because its heading goes on in a second line, which
        // names the alternate factor.
        const char* heading;  // the end of the heading's first line
    };
    const Case cases[] = {
        {2.0f, 10.0f, 0, 0.1, "\"G_1       \","},
        {2.0f, 10.0f, 1, 0.02, "\"G_1       \", SCALED BY *B/100."},
        {-3.0f, 1.0f, 0, 0.03, "\"G_1       \", SCALED BY *B/100."},
    };
    for (const Case& c : cases) {
        vtest::Sandbox box;
        Model m = row_model();
        // With G_1 alone in the list, the well and the recharge keep their package values of -10
        // and 0.002. For B = 2 the head is (-10 + 20 + 200) / 400 = 0.525 and dh/dB = 100 * 0.475
        // / 400 = 0.119, so the first case saves 0.0119.
        m.params = {{"G_1", c.value, 1, c.ln, c.bscal}};
        const RunOutput r = run_sensitivities(box, m, Arrays::printed_and_saved);
        ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
        EXPECT_NE(r.listing.find(std::string("\n ONE-PERCENT SCALED SENSITIVITIES FOR PARAMETER ") + c.heading + "\n"),
                  std::string::npos)
            << c.value << " " << c.ln;
        vtest::ByteReader b = vtest::ByteReader::from_file(box.path("m.sens"));
        // Skips the header of the record: four numbers of 4 bytes, the label of 16 and three more
        // numbers make 44 bytes. The value after it belongs to column 1, and the next to column 2,
        // the active cell.
        b.text(44);
        b.f32();
        EXPECT_FLOAT_EQ(b.f32(), static_cast<float>(c.scale * r.sens[0][0][1])) << c.value << " " << c.ln;
    }
}

TEST(SensitivityRuns, OutputControlDecidesWhichLayersArePrintedAndSaved) {
    // Output control saves the heads but prints none: no heading and no
    // printed array, but the saved array.
    vtest::Sandbox box;
    Model m = row_model();
    // The heads are saved and not printed, and IPRINTS stays 0, so the sensitivity arrays follow
    // the same choice. The print unit is set below all the same, to show that a unit alone does
    // not cause printing.
    m.set("OC", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n");
    m.params = {{"G_1", 1.0f}};
    m.options.isensu = 40;
    m.options.iprnsen = 10;
    m.extra_entries = {"DATA(BINARY) 30 m.hds REPLACE", "DATA(BINARY) 40 m.sens REPLACE"};
    const RunOutput r = run_sensitivities(box, m);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    EXPECT_NE(r.listing.find(" OUTPUT CONTROL FILE WILL CONTROL PRINTING/SAVING OF SENSITIVITY ARRAYS"),
              std::string::npos);
    EXPECT_EQ(r.listing.find("ONE-PERCENT SCALED"), std::string::npos);
    EXPECT_EQ(r.listing.find("SENS. IN LAYER"), std::string::npos);
    EXPECT_NE(r.listing.find(" G_1        SENS. WILL BE SAVED ON UNIT  40"), std::string::npos);
    // Exactly one record: 44 bytes of header and four values of 4 bytes for the single layer.
    EXPECT_EQ(vtest::ByteReader::from_file(box.path("m.sens")).size(), 44u + 16u);
}

TEST(SensitivityRuns, TheDirectSolverHasNoResidualCriterion) {
    vtest::Sandbox box;
    Model m = row_model();
    // The model must hold one solver, so PCG goes before DE4 is added. The erase needs an entry to
    // be found, which row_model guarantees by always setting PCG.
    m.files.erase(std::find_if(m.files.begin(), m.files.end(), [](const auto& f) { return f.first == "PCG"; }));
    m.set("DE4", "5 0 0 0\n1 0 1.0 1.0E-9 1\n");
    const RunOutput r = run_sensitivities(box, m);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    // The table has one column fewer than under PCG, and its closing rule is shorter to match. The
    // head criteria are the same as there, since this solver is given 1.0E-9 too.
    const std::vector<std::string> criteria = {" CONVERGENCE CRITERIA FOR SENSITIVITIES",
                                               " PARAMETER      HCLOSE",
                                               " ----------  ------------",
                                               " Q_W          0.20000E-12",
                                               " RCH_A        0.10000E-07",
                                               " g_1          0.10000E-10",
                                               " ------------------------"};
    EXPECT_EQ(lines_from(r.listing, criteria[0], criteria.size()), criteria);
    EXPECT_NEAR(r.sens[0][0][1], 1.0 / 300.0, 1e-9);
}

TEST(SensitivityRuns, ANegativeIsenallReplacesTheValuesAndComputesNoSensitivities) {
    vtest::Sandbox box;
    Model m = row_model();
    // The zero head tells the two sets of values apart: with the package values it would be (-10 +
    // 20 + 100) / 300 = 0.367.
    m.params[0].value = -110.0f;  // Q = -110: h = 0 with R A = 10 and the boundary's 100
    m.options.isenall = -1;
    const RunOutput r = run_sensitivities(box, m);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    EXPECT_NE(r.listing.find(" SENSITIVITY PROCESS HAS BEEN DEACTIVATED BECAUSE ISENALL<0"), std::string::npos);
    EXPECT_NE(r.listing.find(" BECAUSE ISENALL < 0, ALL ISENS ARE SET TO 0"), std::string::npos);
    EXPECT_NEAR(r.heads[0][1], 0.0, 1e-9);
    // The time step still has its entry in the results, but the entry holds no parameter.
    EXPECT_TRUE(r.sens[0].empty());
    EXPECT_EQ(r.listing.find("SOLVING PARAMETER SENSITIVITY"), std::string::npos);
}

// --- errors ------------------------------------------------------------------------------

namespace {

// One faulty SEN file and the listing lines it must lead to. PrintTo makes the test framework show
// the case by its name in its messages.
struct InputError {
    const char* name;
    std::string sen;                        // the SEN file
    std::vector<std::string> lines;         // consecutive lines of the listing
    std::vector<std::string> entries = {};  // further name-file entries
    friend void PrintTo(const InputError& c, std::ostream* os) { *os << c.name; }
};

class SensitivityInputErrors : public ::testing::TestWithParam<InputError> {};

// Three parameter lines without fault, for the cases whose error lies elsewhere. The columns are
// the name, ISENS, LN, the value, the lower and upper limits and the alternate scaling factor.
const std::string kParameters =
    "Q_W 1 0 -50.0 -100.0 0.0 1.0\nRCH_A 1 0 0.001 0.0 0.01 0.01\ng_1 1 1 1.0 0.1 10.0 1.0\n";
// The closing text for errors that are gathered while the parameter lines are read, as opposed to
// those that stop at once; it sends the reader back to the messages above it.
const std::string kCollected = " ERROR FOUND IN SENSITIVITY PROCESS INPUT FILE.  SEARCH ABOVE";

}  // namespace

TEST_P(SensitivityInputErrors, StopTheRunWithTheirMessage) {
    const InputError& e = GetParam();
    vtest::Sandbox box;
    Model m = row_model();
    // The SEN file is given as raw text, since the faults are ones that a file written from the
    // options could not all express, such as a missing line or one that does not read.
    m.sen_text = e.sen;
    m.extra_entries = e.entries;
    const RunOutput r = run_sensitivities(box, m);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has_lines(r.listing, e.lines)) << r.listing;
    // Nothing was solved.
    EXPECT_EQ(r.listing.find("SOLVING FOR HEAD"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sen, SensitivityInputErrors,
    ::testing::Values(
        InputError{"NoParameterLines",
                   "0 0 0 3\n0 0 0 0\n",
                   {" ERROR: NPLIST MUST BE > 0 -- STOP EXECUTION (SEN1BAS6AL)"},
                   {}},
        InputError{"MxsenBelowNplistWithIsenallPositive",
                   "3 1 0 2\n0 0 0 0\n" + kParameters,
                   {"", " NPLIST =    3 AND MXSEN =    2, BUT MXSEN MUST BE",
                    " GREATER THAN OR EQUAL TO NPLIST WHEN ISENALL > 0", " -- STOP EXECUTION (SEN1BAS6AL)"}},
        InputError{"IprintsNeitherZeroNorOne",
                   "3 0 0 3\n2 0 10 1\n" + kParameters,
                   {" ERROR: IPRINTS MUST BE EITHER 0 OR 1   -- STOP EXECUTION (SEN1BAS6AL)"}},
        InputError{
            "ReservedScratchUnits",
            "3 0 90 10\n0 0 0 0\n" + kParameters,
            {" ERROR: UNIT-NUMBER CONFLICT FOR SCRATCH FILES.",
             " UNIT NUMBERS  96 -  99 ARE RESERVED, BUT IUHEAD =  90 AND MXSEN =  10", " STOP EXECUTION (SEN1BAS6AL)"}},
        InputError{"ScratchUnitInUse", "3 0 15 3\n0 0 0 0\n" + kParameters, {" ERROR IN OPENING SCRATCH FILE   15"}},
        InputError{"FileEndsBeforeLineOne",
                   "# only a comment\n",
                   {" -- LOOKING FOR LINE 1 (NPLIST, ISENALL, IUHEAD, MXSEN) OF THE SEN FILE ON UNIT  19 (m.sen)"}},
        InputError{
            "FileEndsBeforeLineTwo",
            "3 0 0 3\n",
            {" ERROR READING LINE 2 (IPRINTS, ISENSU, IPRNSEN, IFMTSEN) OF THE SEN FILE ON UNIT  19 (m.sen): END OF FILE",
             " -- STOP EXECUTION (SEN1BAS6AL)"}},
        InputError{"MxsenBelowTheParametersWanted",
                   "3 0 0 2\n0 0 0 0\n" + kParameters,
                   {"", " ERROR: MXSEN, WHICH IS    2, MUST BE INCREASED TO AT LEAST    3 TO ACCOMODATE",
                    " ALL PARAMETERS FOR WHICH ISENS > 0 -- STOP EXECUTION (SEN1BAS6RP)", "", kCollected}},
        InputError{
            "NameListedTwiceInOtherCase",
            "2 0 0 2\n0 0 0 0\nrch_a 1 0 0.001 0.0 0.01 0.01\nRCH_A 1 0 0.001 0.0 0.01 0.01\n",
            {" PARAMETER \"RCH_A     \" IS LISTED MORE THAN ONCE IN SEN FILE", " -- STOP EXECUTION (SEN1BAS6RP)"}},
        InputError{"ScalingFactorNotPositive",
                   "1 0 0 1\n0 0 0 0\nQ_W 1 0 -50.0 -100.0 0.0 0.0\n",
                   {" BSCAL MUST BE > 0.0 -- STOP EXECUTION (SEN1BAS6RP)"}},
        InputError{"NoParameterWanted",
                   "1 0 0 1\n0 0 0 0\nQ_W 0 0 -50.0 -100.0 0.0 1.0\n",
                   {"", " SEN FILE CONTAINS NO PARAMETERS FOR WHICH ISENS > 0", " -- STOP EXECUTION (SEN1BAS6RP)", "",
                    kCollected, " FOR \"STOP EXECUTION\" (SEN1BAS6RP)"}},
        InputError{"ParameterLineThatDoesNotRead",
                   "2 0 0 2\n0 0 0 0\nQ_W 1 0 -50.0 -100.0 0.0 1.0\nRCH_A ONE\n",
                   {" ERROR ENCOUNTERED IN READING SEN PROCESS INPUT FILE", " -- STOP EXECUTION (SEN1BAS6RP)", "",
                    kCollected}},
        InputError{"BinarySaveOnAFormattedFile",
                   "3 0 0 3\n1 40 0 0\n" + kParameters,
                   {"", " *** ERROR: BINARY OUTPUT SPECIFIED FOR A FORMATTED FILE.",
                    "  CHECK ISENSU, CHEDFM, AND FILE TYPE -- STOP EXECUTION (SEN1BAS6CP)"},
                   {"DATA 40 m.sens REPLACE"}}),
    [](const ::testing::TestParamInfo<InputError>& i) { return std::string(i.param.name); });

TEST(SensitivityRuns, ASaveUnitTheNameFileDoesNotOpenIsOnlyAWarning) {
    vtest::Sandbox box;
    Model m = row_model();
    m.options.iprints = 1;
    // Unit 40 is requested without an entry in the name file, unlike in run_sensitivities, which
    // adds one when it sets the unit.
    m.options.isensu = 40;
    const RunOutput r = run_sensitivities(box, m);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    EXPECT_NE(r.listing.find("\n *** WARNING: ISENSU>0, BUT UNIT ISENSU NOT OPENED IN THE NAME FILE ***\n"),
              std::string::npos);
    EXPECT_EQ(r.listing.find("SENS. WILL BE SAVED ON UNIT"), std::string::npos);
}

TEST(SensitivityRuns, ThePassReportNamesTheFirstOfTheLargestDiscrepancies) {
    vtest::Sandbox box;
    vld::Run run;
    run.io.set_console(std::tmpfile(), nullptr);
    // The report is called directly on a simulation filled by hand, without reading a model. The
    // simulation is built on the run, so the run is declared first and outlives it.
    Simulation sim(run);
    ASSERT_TRUE(sim.io.open(10, box.path("list.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    sim.IULIST = 10;
    sim.NPER = 2;
    // Two steps in period 1 and one in period 2 make the three steps below. The report has to turn
    // the running step 2 back into period 1, step 2.
    sim.NTSTEP[1] = 2;
    sim.NTSTEP[2] = 1;
    sim.sen.NTOTSTEPS = 3;
    sim.drv.NPE = 2;
    // Two parameters by three steps need 6 elements. The places are reserved first, then the array
    // is allocated at the total, and just after that can a pointer into it be taken.
    sim.sen.loc.SENDISCR = sim.X.reserve(6);
    sim.sen.loc.SENDISCRWK = sim.X.reserve(3);
    sim.X.allocate(sim.X.used());
    sim.par.PARNAM[4] = "FIRST";
    sim.par.PARNAM[7] = "SECOND";
    // SENORDER leads from a position among the solved parameters to the parameter's number.
    // Numbers 4 and 7 differ from positions 1 and 2, so a report that mixed them up would print
    // the wrong name.
    sim.par.SENORDER[1] = 4;
    sim.par.SENORDER[2] = 7;
    // (position, step) at (step - 1) * NPE + position: the same largest value
    // for both positions at step 2, a smaller one later.
    float* d = sim.X.ptr(sim.sen.loc.SENDISCR);
    // The pointer counts from 0, so d[2] is element 3 = (2 - 1) * 2 + 1: position 1 at step 2.
    // Likewise d[3] is position 2 at step 2, and d[5] position 2 at step 3. The tie must go to
    // position 1, FIRST.
    d[2] = 0.5f;
    d[3] = 0.5f;
    d[5] = 0.25f;
    SEN1BAS6PD(sim);
    // With the three values cleared, the second call takes the other branch and writes its single
    // line. The elements not set here must be 0 already for that.
    d[2] = d[3] = d[5] = 0.0f;
    SEN1BAS6PD(sim);
    // The listing is still open at this point, so what is buffered has to reach the file before it
    // is read back.
    sim.io.flush_all();
    EXPECT_EQ(box.read("list.txt"),
              "\n LARGEST (ABSOLUTE VALUE) SOLVER DISCREPANCY FOR SENSITIVITIES\n"
              "   WAS     0.50 PERCENT AND OCCURRED FOR PARAMETER \"FIRST     \"\n"
              "   IN STRESS PERIOD    1, TIME STEP    2\n"
              "\n ALL SOLVER DISCREPANCIES FOR SENSITIVITIES WERE 0.00\n");
}

TEST(SensitivityRuns, ACrossSectionModelWritesEachArrayAsOneSection) {
    vtest::Sandbox box;
    Model m;
    m.set("DIS",
          "2 1 3 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\nCONSTANT -10.0\n"
          "1.0 1 1.0 SS\n");
    // In a cross section one array covers both layers, each of its rows being a layer; that is why
    // there is a single IBOUND array of 2 x 3 and a single starting head for a grid of two layers.
    m.set("BAS6", "XSECTION FREE\nINTERNAL 1 (FREE) 0\n-1 1 -1\n-1 1 -1\n-999.0\nCONSTANT 0.0\n");
    m.set("LPF",
          "0 -1.0E30 0\n0 0\n0 0\n1.0 1.0\n0 0\n0 0\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 1.0\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT HEAD\n");
    m.set("PCG", "50 30 1\n1.0E-9 1.0E-9 1.0 2 1 0 1.0\n");
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -10.0 1\n2 1 2 1.0\n0 1\nQ_W\n");
    m.params = {{"Q_W", -10.0f}};
    const RunOutput r = run_sensitivities(box, m, Arrays::printed_and_saved);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    EXPECT_NE(r.listing.find(" Q_W        SENS. FOR CROSS SECTION AT END OF TIME STEP  1 IN STRESS PERIOD    1"),
              std::string::npos);
    vtest::ByteReader b = vtest::ByteReader::from_file(box.path("m.sens"));
    b.text(16);  // step, period and the two times
    EXPECT_EQ(b.text(16), "Q_W        SENS.");
    EXPECT_EQ(b.i32(), 3);   // columns
    EXPECT_EQ(b.i32(), 2);   // layers as rows
    EXPECT_EQ(b.i32(), -1);  // the cross-section mark
    // One record holds the six cells of both layers, layer 1 first, in the same order as the
    // solved array, so one index serves both. The scale is |-10| / 100.
    for (int c = 0; c < 6; ++c)
        EXPECT_FLOAT_EQ(b.f32(), static_cast<float>(10.0 * r.sens[0][0][static_cast<std::size_t>(c)] / 100.0));
    EXPECT_TRUE(b.at_end());
}

TEST(SensitivityRuns, LayerPropertyFlowRefusesConductivitySensitivitiesWithoutHarmonicAveraging) {
    vtest::Sandbox box;
    Model m = row_model();
    // The 1 on the third line selects an interblock averaging other than the harmonic mean, and
    // the conductivity is made a parameter so that its sensitivity is asked for. The model is
    // otherwise plain, which leaves the averaging as the reason for the error.
    m.set("LPF", "0 -1.0E30 1\n0\n1\n1.0\n0\n0\nHK_1 HK 10.0 1\n1 NONE ALL\n0\nCONSTANT 1.0\n");
    m.params = {{"HK_1", 10.0f}};
    const RunOutput r = run_sensitivities(box, m);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.listing.find(" *** ERROR: Sensitivity for parameter HK_1       cannot be calculated"),
              std::string::npos)
        << r.listing;
}

TEST(SensitivityRuns, AnAngleOfRotatedAnisotropyHasItsSensitivitiesSolved) {
    vtest::Sandbox box;
    Model m = row_model();
    // The angle of variable-direction anisotropy of hydrogeologic units.
    m.files.erase(std::find_if(m.files.begin(), m.files.end(), [](const auto& f) { return f.first == "LPF"; }));
    // One unit fills the layer from 10 down to 0 and takes its conductivity from K_U, which is not
    // in the parameter list and so keeps its own value.
    m.set("HUF2", "0 -1E30 1 1 0 0\n0\n0\nU1\nCONSTANT 10\nCONSTANT 10\nALL 0 0\nK_U HK 10.0 1\nU1 NONE ALL\n");
    // Despite its name, HK_1 is of type LVDA here and not a conductivity.
    m.set("LVDA", "1\nHK_1 LVDA 10.0 1\n1 NONE ALL\n");
    m.params = {{"Q_W", -50.0f}, {"HK_1", 10.0f}};
    const RunOutput r = run_sensitivities(box, m);
    EXPECT_EQ(r.status, 0) << r.listing;
    EXPECT_EQ(r.listing.find("*** ERROR"), std::string::npos) << r.listing;
    // Listed without sensitivities, its value still replaces the package's.
    vtest::Sandbox box2;
    // Q_W keeps its positive ISENS, so the list still has a parameter to solve for; a list without
    // one would stop the run. The second run has a directory of its own, so that it does not meet
    // the files of the first.
    m.params[1].isens = 0;
    const RunOutput s = run_sensitivities(box2, m);
    EXPECT_EQ(s.status, 0) << s.listing;
}

// --- the example ---------------------------------------------------------------------------

TEST(SensitivityRuns, TheShippedExampleRunsAndSavesEveryParametersArrays) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/sensitivities", box.dir(),
                          std::filesystem::copy_options::recursive);
    // This starts the program itself on the copied files, where most tests here run the process
    // through the model helper.
    const vtest::RunResult run = box.run({"sens.nam"});
    const std::string listing = box.read("sens.lst");
    ASSERT_EQ(run.status, 0) << run.screen << listing;
    for (double e : sensitivity_discrepancies(listing)) EXPECT_LE(std::fabs(e), 0.01);
    EXPECT_NE(listing.find(" LARGEST (ABSOLUTE VALUE) SOLVER DISCREPANCY FOR SENSITIVITIES"), std::string::npos);
    // Six parameters by two layers; at the lake's cells (layer 1, rows 9 and
    // 10, columns 3 and 4) the head is the lake's, so its one-percent
    // sensitivity is 36 / 100.
    vtest::ByteReader b = vtest::ByteReader::from_file(box.path("sens.bin"));
    // The number of records is not taken from the file but counted and checked at the end; a wrong
    // record length would already show in the grid sizes checked on the way.
    int records = 0;
    while (!b.at_end()) {
        b.text(16);
        const std::string label = b.text(16);
        // 15 columns by 10 rows give the 150 values read below. They lie row by row, so row 9,
        // column 3 is index 8 * 15 + 2 = 122.
        EXPECT_EQ(b.i32(), 15);
        EXPECT_EQ(b.i32(), 10);
        const int layer = b.i32();
        std::vector<float> v;
        for (int c = 0; c < 150; ++c) v.push_back(b.f32());
        if (label == "LAKE       SENS." && layer == 1) {
            for (int c : {8 * 15 + 2, 8 * 15 + 3, 9 * 15 + 2, 9 * 15 + 3})
                EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(c)], 0.36f);
        }
        ++records;
    }
    EXPECT_EQ(records, 12);
}

TEST(SensitivityRuns, WithAHeadSaveFormatTheArraysAreSavedAsLabelledText) {
    vtest::Sandbox box;
    Model m = row_model();
    // The save format of the heads applies to the sensitivity arrays as well. Both units are
    // therefore opened as text, whereas without such a format a text unit for the arrays is an
    // input error.
    m.set("OC", "HEAD SAVE FORMAT (4F12.6) LABEL\nHEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n");
    m.params = {{"G_1", 1.0f}};
    m.options.iprints = 1;
    m.options.isensu = 40;
    m.extra_entries = {"DATA 30 m.hds REPLACE", "DATA 40 m.sens REPLACE"};
    const RunOutput r = run_sensitivities(box, m);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    const std::vector<std::string> saved = lines_of(box.read("m.sens"));
    // One label line and one row of four values, as there is one layer with one row.
    ASSERT_EQ(saved.size(), 2u);
    // "(1X,2I5,1P,2E15.6,1X,A,3I6,1X,A)": step, period, the times, the
    // label, the grid and the 20-character format.
    EXPECT_EQ(saved[0],
              "     1    1   1.000000E+00   1.000000E+00 G_1        SENS.     4     1     1 (4F12.6)            ");
    char values[64];
    // With the package values of the well and the recharge, the head is 110 / 300 = 0.367 and
    // dh/dB = 100 * 0.633 / 300 = 0.211, so column 2 shows 0.002111. The last column has the mark
    // for inactive cells, unscaled.
    std::snprintf(values, sizeof values, "%12.6f%12.6f%12.6f%12.6f", 0.0, r.sens[0][0][1] / 100.0, 0.0, -999.0);
    EXPECT_EQ(saved[1], values);
}

TEST(SensitivityRuns, TheProgramEndsWithAnErrorStatusAfterAnInputError) {
    vtest::Sandbox box;
    Model m = row_model();
    // MXSEN is 2 for three wanted parameters, an error that is gathered during reading. The files
    // are written and the program is started on them, because the exit status can be seen just
    // from outside.
    m.sen_text = "3 0 0 2\n0 0 0 0\n" + kParameters;
    m.write(box, m.params, m.options);
    const vtest::RunResult run = box.run({"m.nam"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(box.read("m.lst").find(kCollected), std::string::npos);
}

// Under hydrogeologic-unit flow, models with convertible layers, transient
// periods and barriers have their terms: the unit parameters go through.
TEST(SensitivityRuns, HydrogeologicUnitFlowTakesConvertibleLayersTransientPeriodsAndBarriers) {
    struct Case {
        const char* what;
        const char* period_type;
        // The layer type as it stands in the HUF2 file: 0 for confined, 1 for convertible.
        const char* lthuf;
        bool barrier;
    };
    const Case cases[] = {
        {"confined, steady", "SS", "0", false},
        {"a convertible layer", "SS", "1", false},
        {"a transient period", "TR", "0", false},
        {"a barrier", "SS", "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::Sandbox box;
        Model m = row_model(c.period_type);
        m.files.erase(std::find_if(m.files.begin(), m.files.end(), [](const auto& f) { return f.first == "LPF"; }));
        // The layer reaches 10 below the heads of 0, so a convertible one holds water.
        m.set("DIS",
              std::string("1 1 4 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT -10.0\n1.0 1 1.0 ") +
                  c.period_type + "\n");
        // Storage parameters only with a transient period.
        const bool transient = std::string(c.period_type) == "TR";
        // The parameter count in the first line must equal the number of definitions that follow:
        // HK_U and VK_U, and SS_U as the third in the transient case. The unit runs from 10 down
        // to -10 and so fills the layer.
        m.set("HUF2", std::string("0 -1.0E30 1 ") + (transient ? "3" : "2") + " 0 0\n" + c.lthuf +
                          "\n0\nU1\nCONSTANT 10.0\nCONSTANT 20.0\nU1 1.0 0\n"
                          "HK_U HK 10.0 1\nU1 NONE ALL\nVK_U VK 1.0 1\nU1 NONE ALL\n" +
                          (transient ? "SS_U SS 1.0E-4 1\nU1 NONE ALL\n" : ""));
        // A single barrier given directly, not by a parameter, between columns 2 and 3. It lies on
        // a face of the active cell, so its term enters the equation that is solved.
        if (c.barrier) m.set("HFB6", "0 0 1\n1 1 2 1 3 0.5\n0\n");
        // These join the three stress parameters of the row model, so five sensitivities are
        // solved in each case. The test asks that the runs finish without an error message and
        // does not compare values.
        m.params.push_back({"HK_U", 10.0f});
        m.params.push_back({"VK_U", 1.0f});
        const RunOutput r = run_sensitivities(box, m);
        EXPECT_EQ(r.status, 0) << r.stop_message << r.listing;
        EXPECT_EQ(r.listing.find("*** ERROR"), std::string::npos) << r.listing;
    }
}
