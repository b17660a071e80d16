// The residual output on observation arrays the tests fill: the head table
// and the flow-writer family, sums, signs and runs, the sum histories, the
// graph-data files, and what print flag 0, "NONE" and a failed open leave
// out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "observations/obs_arrays.hpp"
#include "support/sandbox.hpp"

using namespace vld;
using otest::Arrays;
using otest::Output;

namespace {

// Unit of the listing; the texts compared below are what was written to it.
constexpr int LST = Output::UNIT;

// Print flag and history slot are the two settings that vary here. Slots count from 1, so slot 2
// is found at index 1 of a history.
ResidualOutputSettings settings(int print, int slot = 1) {
    ResidualOutputSettings s;
    s.IULIST = LST;
    s.IOUTFLG = print;
    s.ISSWRIT = slot;
    return s;
}

// With nh observations, all of them heads, the totals come from the head table alone. The default
// base "NONE" turns the graph files off.
Obs1Bas6 heads_only(int nh, const std::string& base = "NONE") {
    Obs1Bas6 o;
    o.ND = o.NH = o.NHTOT = nh;
    o.OUTBASE = base;
    return o;
}

}  // namespace

// One table with a positive, a negative, a zero, an omitted and a repeated largest residual,
// compared as a whole and then through the totals left in o and x.
TEST(ResidualOutput, HeadTableSumsAndRuns) {
    Arrays x;
    x.add("A", 10.0f, 9.0f, 4.0f);   // +2
    x.add("B", 10.0f, 12.0f, 1.0f);  // -2
    // Runs start at 1 and grow where two neighbours have opposite signs. A to B and E to F are
    // such changes; -2 to 0 and 0 to +2 are not, which makes 3 runs. In the sign counts the zero
    // belongs to >= 0.
    x.add("C", 5.0f, 5.0f, 1.0f);    //  0: no run starts or ends here
    x.add("D", 7.0f, 6.0f, -4.0f);   // omitted
    x.add("E", 3.0f, 2.0f, 4.0f);    // +2, equal to the largest: the first is reported
    x.add("F", 1.0f, 2.5f, 1.0f);    // -1.5
    Obs1Bas6 o = heads_only(6);
    // The view works on the storage of x, which is why the checks at the end can read the results
    // from x.used and x.history.
    ObservationArrays a = x.view();
    Output out;
    SOBS1BAS6OH(out.io, o, a, settings(1, 2));
    const std::string text = out.text();
    // The weighted residual is the residual times the root of the weight, for A (10 - 9) x 2 = 2.
    // The omitted D keeps its row and number but counts nowhere: the average is 0.5 / 5 = 0.100,
    // over five residuals and not six.
    EXPECT_EQ(text,
              "\n"
              " DATA AT HEAD LOCATIONS\n"
              "\n"
              "        OBSERVATION     OBSER-     SIMUL.                          WEIGHTED\n"
              "   OBS#    NAME         VATION     EQUIV.    RESIDUAL  WEIGHT**.5  RESIDUAL\n"
              "                          *          *\n"
              "      1 A              10.0       9.00       1.00       2.00       2.00    \n"
              "      2 B              10.0       12.0      -2.00       1.00      -2.00    \n"
              "      3 C              5.00       5.00      0.000E+00   1.00      0.000E+00\n"
              "      4 D               7.00         OMITTED\n"
              "      5 E              3.00       2.00       1.00       2.00       2.00    \n"
              "      6 F              1.00       2.50      -1.50       1.00      -1.50    \n"
              "\n"
              " * THE OBSERVATION (AND CORRESPONDING SIMULATED EQUIVALENT) IS HEAD OR TEMPORAL\n"
              "   CHANGE IN HEAD, AS SPECIFIED IN THE \"HOB\" INPUT FILE.  NEGATIVE TEMPORAL\n"
              "   CHANGES INDICATE DRAWDOWN.\n"
              "\n"
              " STATISTICS FOR HEAD RESIDUALS :\n"
              " MAXIMUM WEIGHTED RESIDUAL  :  2.00     OBS#      1\n"
              " MINIMUM WEIGHTED RESIDUAL  : -2.00     OBS#      2\n"
              " AVERAGE WEIGHTED RESIDUAL  : 0.100    \n"
              " # RESIDUALS >= 0. :      3\n"
              " # RESIDUALS < 0.  :      2\n"
              " NUMBER OF RUNS  :    3  IN    5 OBSERVATIONS\n"
              "\n"
              " SUM OF SQUARED WEIGHTED RESIDUALS (HEADS ONLY)   14.250    \n"
              "\n"
              " SUM OF SQUARED WEIGHTED RESIDUALS (ALL DEPENDENT VARIABLES)   14.250    \n"
              "\n"
              " STATISTICS FOR ALL RESIDUALS :\n"
              " AVERAGE WEIGHTED RESIDUAL  : 0.100E+00\n"
              " # RESIDUALS >= 0. :      3\n"
              " # RESIDUALS < 0.  :      2\n"
              " NUMBER OF RUNS  :    3  IN    5 OBSERVATIONS\n")
        << text;
    // 3 runs where 3.4 are expected: within half a run, no interpretation.
    const float expected_ss = 4.0f + 4.0f + 0.0f + 4.0f + 2.25f;
    EXPECT_FLOAT_EQ(o.SSWROBS, expected_ss);
    // Without flows or prior information the total equals the sum of the observations.
    EXPECT_FLOAT_EQ(o.SSWRTOT, expected_ss);
    EXPECT_EQ(o.NRESUSED, 5);
    EXPECT_EQ(o.NRESPOS, 3);
    EXPECT_EQ(o.NRESNEG, 2);
    // +2 -2 0 +2 -1.5: the zero neither ends nor starts a run.
    EXPECT_EQ(o.NRUNS, 3);
    // Observation numbers of the residuals in use, packed without a gap where D was dropped. The
    // last entry stays 0 because only five of the six places are filled.
    EXPECT_EQ(x.used, (std::vector<std::int32_t>{1, 2, 3, 5, 6, 0}));
    EXPECT_FLOAT_EQ(x.history[0][1], expected_ss);  // heads, slot 2
    EXPECT_FLOAT_EQ(x.history[9][1], expected_ss);  // total
    // -1 is what the histories hold before the call, so an unwanted write would show.
    EXPECT_EQ(x.history[0][0], -1.0f);              // other slots untouched
}

// Print flag 0 suppresses the table, the statistics and the graph files, while the sums and
// histories are still computed.
TEST(ResidualOutput, PrintFlagZeroOnlySums) {
    Arrays x;
    x.add("A", 10.0f, 9.0f, 4.0f);
    x.add("B", 10.0f, 12.0f, -1.0f);
    vtest::Sandbox box;
    // A usable base is given on purpose: with "NONE" the missing file would prove nothing about
    // the print flag.
    Obs1Bas6 o = heads_only(2, box.path("quiet"));
    ObservationArrays a = x.view();
    Output out;
    SOBS1BAS6OH(out.io, o, a, settings(0, 1));
    EXPECT_EQ(out.text(), "\n SUM OF SQUARED WEIGHTED RESIDUALS (ALL DEPENDENT VARIABLES)   4.0000    \n");
    EXPECT_FALSE(box.exists("quiet._os"));
    EXPECT_EQ(o.NRESUSED, 1);
    // B is omitted, so A is the one number stored, and the sum is 2 squared = 4.
    EXPECT_EQ(x.used[0], 1);
    EXPECT_FLOAT_EQ(x.history[0][0], 4.0f);
    EXPECT_FLOAT_EQ(x.history[9][0], 4.0f);

    // With prior information the second sum line follows, and the total
    // history takes the sum with the prior information.
    Output prior;
    ResidualOutputSettings s = settings(0, 2);
    // Both are set for the second call, which then prints the line with the parameters.
    s.MPR = 1;
    s.PESFLG = 1;
    // The same o is used again and the sum is still 4.0000, not 8: each call starts its totals
    // afresh.
    SOBS1BAS6OH(prior.io, o, a, s);
    EXPECT_EQ(prior.text(),
              "\n SUM OF SQUARED WEIGHTED RESIDUALS (ALL DEPENDENT VARIABLES)   4.0000    \n"
              " SUM OF SQUARED WEIGHTED RESIDUALS (WITH PARAMETERS)  4.0000    \n");
    EXPECT_FLOAT_EQ(x.history[9][1], o.SSWRTOT);
    // The slot held -1 before, so the 0 was written by this call.
    EXPECT_EQ(x.history[8][1], 0.0f);  // the prior-information history is started at 0
}

// Reads back the six files for two observations in use and one omitted. In the last file the
// deviate 0.6746835 belongs to the probability 0.75, from 0.65 + 0.0078 / 0.0158 x 0.05, and its
// mirror image to 0.25.
TEST(ResidualOutput, GraphFiles) {
    Arrays x;
    // The last argument is the plot symbol, which reappears before the name in the files. C has a
    // negative weight and must be missing from all of them.
    x.add("A", 10.0f, 9.0f, 4.0f, 7);
    x.add("B", 10.0f, 12.0f, 1.0f, 8);
    x.add("C", 5.0f, 5.0f, -1.0f, 9);
    vtest::Sandbox box;
    // A base longer than any fixed field: every file keeps its own name.
    const std::string base = box.path(std::string(90, 'b'));
    Obs1Bas6 o = heads_only(3, base);
    ObservationArrays a = x.view();
    Output out;
    SOBS1BAS6OH(out.io, o, a, settings(2, 0));
    const std::string stem = std::string(90, 'b');
    EXPECT_EQ(box.read(stem + "._os"),
              "   9.000000        10.00000         7  A                1.000000    \n"
              "   12.00000        10.00000         8  B                2.000000    \n");
    // Both values are multiplied by the root of the weight: A has 2 x 9 = 18 simulated and 2 x 10
    // = 20 observed.
    EXPECT_EQ(box.read(stem + "._ww"),
              "   18.00000        20.00000         7  A           \n"
              "   12.00000        10.00000         8  B           \n");
    // The weighted simulated value beside the weighted residual, for A 18 and 20 - 18 = 2.
    EXPECT_EQ(box.read(stem + "._ws"),
              "   18.00000        2.000000         7  A           \n"
              "   12.00000       -2.000000         8  B           \n");
    // The residual without its weight; the next file holds the weighted one, so A differs (1 and
    // 2) while B with weight 1 is the same in both.
    EXPECT_EQ(box.read(stem + "._r"),
              "   1.000000         7  A           \n"
              "  -2.000000         8  B           \n");
    EXPECT_EQ(box.read(stem + "._w"),
              "   2.000000         7  A           \n"
              "  -2.000000         8  B           \n");
    // Ordered weighted residuals with their normal order statistics.
    EXPECT_EQ(box.read(stem + "._nm"),
              "  -2.000000      -0.6746835         8  B           \n"
              "   2.000000       0.6746835         7  A           \n");
    // B has the smaller weighted residual, -2 against +2, so its number 2 is now in front.
    EXPECT_EQ(x.used[0], 2);  // the sort moved the observation numbers along
}

// Three ways to end up without graph files. In each the table and the sums must still be printed,
// and the warning belongs to the failed open alone.
TEST(ResidualOutput, NoGraphFilesForNoneAFailedOpenOrAnotherProcess) {
    Arrays x;
    x.add("A", 10.0f, 9.0f, 4.0f);
    vtest::Sandbox box;
    // master is handed to the settings; warning says whether the text about the failed open is
    // expected.
    struct Case {
        std::string what, base;
        bool master, warning;
    };
    for (const Case& c :
         {Case{"NONE", "NONE", true, false}, Case{"a failed open", box.path("no/such/dir/x"), true, true},
          Case{"not the master process", box.path("other"), false, false}}) {
        SCOPED_TRACE(c.what);
        Obs1Bas6 o = heads_only(1, c.base);
        ObservationArrays a = x.view();
        Output out;
        ResidualOutputSettings s = settings(1, 1);
        s.master = c.master;
        SOBS1BAS6OH(out.io, o, a, s);
        const std::string text = out.text();
        EXPECT_NE(text.find(" DATA AT HEAD LOCATIONS"), std::string::npos);
        EXPECT_NE(text.find(" SUM OF SQUARED WEIGHTED RESIDUALS (ALL DEPENDENT VARIABLES)"), std::string::npos);
        // The search result is turned into a bool and compared with the expectation, so a warning
        // that appears without cause fails just like a missing one.
        EXPECT_EQ(text.find("\n WARNING: ERROR IN OPENING GRAPH-DATA OUTPUT FILE(S)\n"
                            " -- NO GRAPH-DATA OUTPUT FILES WILL BE PRODUCED (SOBS1BAS6OH)\n\n") != std::string::npos,
                  c.warning);
        EXPECT_FALSE(box.exists("other._os"));
        EXPECT_EQ(x.wtres[0], 0.0f);  // filled only when graph files are written
    }
}

// --- the flow writers ---------------------------------------------------------------------------

namespace {

// One head, then three flow observations of one type; observation 3 is
// omitted. WSQ is the 3 x 3 square-root weight matrix, column by column.
struct FlowCase {
    // Public on purpose: the tests change weights and values in x after construction and read the
    // histories from it.
    Arrays x;
    Obs1Bas6 o;
    FlowObservationType type;
    // Fills the arrays and counts for one flow type. The residuals are -2 for Q1, +1 for Q2 and
    // +0.5 for Q3, so the first two differ in sign.
    FlowCase(FlowObservationType t, int full, const std::vector<float>& wsq) : type(t) {
        x.add("HEAD", 5.0f, 4.0f, 1.0f);
        x.add("Q1", -10.0f, -8.0f, 0.0f);
        x.add("Q2", -6.0f, -7.0f, 0.0f);
        x.add("Q3", -4.0f, -4.5f, 0.0f);
        std::vector<float> w(9, 0.0f);
        // Index 4j is the diagonal of a 3 x 3 matrix stored by columns: 0, 4 and 8. Each weight is
        // the square of the root's diagonal entry; the other entries stay 0, also when the root
        // has some.
        for (int j = 0; j < 3; ++j)
            w[static_cast<std::size_t>(4 * j)] =
                wsq[static_cast<std::size_t>(4 * j)] * wsq[static_cast<std::size_t>(4 * j)];
        // The negative sign on the third diagonal weight is what marks Q3 as omitted.
        w[8] = -w[8];
        x.weights(3, wsq, w);
        // heads_only sets ND to the number of heads, so the total of 4 has to be assigned after
        // it.
        o = heads_only(1);
        o.ND = 4;
        o.NDMH = o.NDMHDIM = 3;
        // The three lists follow the order of FlowObservationType, whose value is the index. A
        // type added or moved in the enumeration needs the same change in all three.
        int* count[] = {&o.NQTDR, &o.NQTRV, &o.NQTGB, &o.NQTST, &o.NQTCH, &o.NQTDT};
        int* first[] = {&o.IFIRSTDR, &o.IFIRSTRV, &o.IFIRSTGB, &o.IFIRSTST, &o.IFIRSTCH, &o.IFIRSTDT};
        int* cov[] = {&o.IFULLDR, &o.IFULLRV, &o.IFULLGB, &o.IFULLST, &o.IFULLCH, &o.IFULLDT};
        // The chosen type gets three observations, of which the first has number 2, right after
        // the head. The counts of the other types are left alone.
        const int k = static_cast<int>(type);
        *count[k] = 3;
        *first[k] = 2;
        *cov[k] = full;
    }
    // The type's table (print flag PRINT, history slot SLOT, no graph
    // files) after the totals T.
    std::string write(int print, int slot, ResidualTotals& t) {
        // The view is made at the time of the call, after any edits a test has made to x.
        ObservationArrays a = x.view();
        Output out;
        GraphFiles g;
        // The writer is called directly, without SOBS1BAS6OH before it, so the graph files are
        // switched off here.
        g.OUTNAM = "NONE";
        SOBS1FLOWOH(out.io, type, o, a, t, g, LST, print, slot);
        return out.text();
    }
};

}  // namespace

TEST(ResidualOutput, DrainTableWithDiagonalWeights) {
    FlowCase c(FlowObservationType::Drain, 0, {0.5f, 0, 0, 0, 2.0f, 0, 0, 0, 1.0f});
    ResidualTotals t;
    // The run count compares each residual with the one before it, and for Q1 that is the head: (5
    // - 4) x 1 = 1.
    t.WRPREV = 1.0f;  // the head's weighted residual
    EXPECT_EQ(c.write(1, 1, t),
              "\n"
              " DATA FOR FLOWS REPRESENTED USING THE DRAIN PACKAGE\n"
              "\n"
              "       OBSERVATION      MEAS.      CALC.                          WEIGHTED\n"
              "  OBS#    NAME          FLOW       FLOW     RESIDUAL  WEIGHT**.5  RESIDUAL\n"
              "\n"
              "     2 Q1            -10.0      -8.00      -2.00      0.500      -1.00    \n"
              "     3 Q2            -6.00      -7.00       1.00       2.00       2.00    \n"
              "     4 Q3             -4.00       DISCONNECTED\n"
              "\n"
              " STATISTICS FOR DRAIN FLOW RESIDUALS :\n"
              " MAXIMUM WEIGHTED RESIDUAL  :  2.00     OBS#      3\n"
              " MINIMUM WEIGHTED RESIDUAL  : -1.00     OBS#      2\n"
              " AVERAGE WEIGHTED RESIDUAL  : 0.500    \n"
              " # RESIDUALS >= 0. :      1\n"
              " # RESIDUALS < 0.  :      1\n"
              " NUMBER OF RUNS:      2  IN      2 OBSERVATIONS\n"
              "\n"
              " SUM OF SQUARED WEIGHTED RESIDUALS (DRAIN FLOWS ONLY)   5.0000    \n");
    // (-1) squared + 2 squared = 5. The head is missing from the sum because t starts empty and
    // only WRPREV was set.
    EXPECT_FLOAT_EQ(t.SSWROBS, 5.0f);
    EXPECT_EQ(t.omitted_flows, 1);
    // Global runs: +1 (head) -1 +2 gives two changes.
    EXPECT_EQ(t.NRUNS, 3);
    // History 0 belongs to the heads, so the first flow type is found at index 1.
    EXPECT_FLOAT_EQ(c.x.history[1][0], 5.0f);
}

TEST(ResidualOutput, FullWeightMatrixMixesTheUsedResidualsOfTheType) {
    // Row 1 of the square root couples Q1 with Q2 and with the omitted Q3.
    FlowCase c(FlowObservationType::River, 1, {0.5f, 0.1f, 0.3f, 0.2f, 2.0f, 0.0f, 0.7f, 0.0f, 1.0f});
    ResidualTotals t;
    const std::string text = c.write(1, 0, t);
    // A single root of the weight per observation does not exist with a full matrix, so this table
    // has no WEIGHT**.5 column.
    EXPECT_NE(text.find("        OBSERVATION      MEAS.      CALC.              WEIGHTED\n"
                        "   OBS#    NAME          FLOW       FLOW    RESIDUAL   RESIDUAL\n\n"
                        "      2 Q1            -10.0      -8.00      -2.00     -0.800    \n"
                        "      3 Q2            -6.00      -7.00       1.00       1.80    \n"
                        "      4 Q3             -4.00       DISCONNECTED\n"),
              std::string::npos)
        << text;
    // Q1: -2 x 0.5 + 1 x 0.2 = -0.8 (Q3 left out); Q2: -2 x 0.1 + 1 x 2.0 = 1.8.
    EXPECT_FLOAT_EQ(t.SSWROBS, 0.64f + 3.24f);
    EXPECT_NE(text.find(" NUMBER OF RUNS:      2  IN      2 OBSERVATIONS\n"), std::string::npos);
}

// Runs the same weights through both paths, once as a diagonal and once as a full matrix.
TEST(ResidualOutput, FullMatrixThatIsDiagonalEqualsTheDiagonalCase) {
    const std::vector<float> wsq = {0.5f, 0, 0, 0, 2.0f, 0, 0, 0, 1.0f};
    FlowCase diagonal(FlowObservationType::GeneralHead, 0, wsq), full(FlowObservationType::GeneralHead, 1, wsq);
    ResidualTotals td, tf;
    diagonal.write(0, 0, td);
    full.write(0, 0, tf);
    // Exact equality is intended: the additional terms of the full matrix are products with 0 and
    // leave the sums unchanged.
    EXPECT_EQ(td.SSWROBS, tf.SSWROBS);
    EXPECT_EQ(td.NRUNS, tf.NRUNS);
    EXPECT_EQ(td.SUMWR, tf.SUMWR);
}

TEST(ResidualOutput, EveryFlowWriterHasItsTexts) {
    // The texts in which the writers differ. row captures the indentation: five blanks before the
    // number for drains and constant heads, six for the others. The constant-head table also words
    // its line of runs differently.
    struct Member {
        FlowObservationType type;
        std::string title, statistics, runs, row, sum;
    };
    const std::vector<Member> members = {
        {FlowObservationType::Drain, " DATA FOR FLOWS REPRESENTED USING THE DRAIN PACKAGE\n",
         " STATISTICS FOR DRAIN FLOW RESIDUALS :\n", " NUMBER OF RUNS:      2  IN      2 OBSERVATIONS\n", "\n     2 Q1",
         " SUM OF SQUARED WEIGHTED RESIDUALS (DRAIN FLOWS ONLY)   5.0000    \n"},
        {FlowObservationType::River, " DATA FOR FLOWS REPRESENTED USING THE RIVER PACKAGE\n",
         " STATISTICS FOR RIVER FLOW RESIDUALS :\n", " NUMBER OF RUNS:      2  IN      2 OBSERVATIONS\n",
         "\n      2 Q1", " SUM OF SQUARED WEIGHTED RESIDUALS (RIVER FLOWS ONLY)   5.0000    \n"},
        {FlowObservationType::GeneralHead, " DATA FOR FLOWS REPRESENTED USING THE GENERAL-HEAD BOUNDARY PACKAGE\n",
         " STATISTICS FOR GENERAL-HEAD BOUNDARY FLOW RESIDUALS :\n",
         " NUMBER OF RUNS:      2  IN      2 OBSERVATIONS\n", "\n      2 Q1",
         " SUM OF SQUARED WEIGHTED RESIDUALS\n   (GENERAL-HEAD BOUNDARY FLOWS ONLY)   5.0000    \n"},
        {FlowObservationType::Stream, " DATA FOR FLOWS REPRESENTED USING THE STREAMFLOW ROUTING PACKAGE\n",
         " STATISTICS FOR STREAMFLOW ROUTING FLOW RESIDUALS :\n", " NUMBER OF RUNS:      2  IN      2 OBSERVATIONS\n",
         "\n      2 Q1", " SUM OF SQUARED WEIGHTED RESIDUALS (STREAMFLOW ROUTING FLOWS ONLY)   5.0000    \n"},
        {FlowObservationType::ConstantHead, " DATA FOR FLOW OBSERVATIONS AT BOUNDARIES REPRESENTED AS CONSTANT-HEAD\n",
         " STATISTICS FOR CONSTANT-HEAD BOUNDARY FLOW RESIDUALS :\n", " NUMBER OF RUNS  :    2  IN    2 OBSERVATIONS\n",
         "\n     2 Q1", " SUM OF SQUARED WEIGHTED RESIDUALS\n   (CONSTANT-HEAD BOUNDARY FLOWS ONLY)   5.0000    \n"},
        {FlowObservationType::DrainReturn, " DATA FOR FLOWS REPRESENTED USING THE DRAIN RETURN PACKAGE\n",
         " STATISTICS FOR DRT PACKAGE FLOW RESIDUALS :\n", " NUMBER OF RUNS:      2  IN      2 OBSERVATIONS\n",
         "\n      2 Q1", " SUM OF SQUARED WEIGHTED RESIDUALS (DRT FLOWS ONLY)   5.0000    \n"},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.title);
        FlowCase c(m.type, 0, {0.5f, 0, 0, 0, 2.0f, 0, 0, 0, 1.0f});
        ObservationArrays a = c.x.view();
        Output out;
        // Through the residual output: the head comes first, then this type.
        SOBS1BAS6OH(out.io, c.o, a, settings(1, 1));
        const std::string text = out.text();
        for (const std::string& piece : {m.title, m.statistics, m.runs, m.row, m.sum})
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        // The head's 1 plus the 5 of the flow type: the total runs on across the types, whereas
        // the histories below keep them apart.
        EXPECT_FLOAT_EQ(c.o.SSWROBS, 6.0f);
        // The type's value plus 1 gives its history, since index 0 is taken by the heads.
        EXPECT_FLOAT_EQ(c.x.history[static_cast<std::size_t>(m.type) + 1][0], 5.0f);
        EXPECT_FLOAT_EQ(c.x.history[0][0], 1.0f);
    }
}

TEST(ResidualOutput, AFlowTypeWithEveryObservationOmittedHasNoStatistics) {
    FlowCase c(FlowObservationType::Drain, 0, {0.5f, 0, 0, 0, 2.0f, 0, 0, 0, 1.0f});
    // Diagonal positions of Q1 and Q2; Q3 is already negative from the constructor, so nothing of
    // the type remains in use.
    for (const int j : {0, 4}) c.x.flowwt[static_cast<std::size_t>(j)] = -1.0f;
    ResidualTotals t;
    const std::string text = c.write(1, 1, t);
    EXPECT_EQ(text.find("STATISTICS"), std::string::npos);
    EXPECT_EQ(text.find("SUM OF SQUARED"), std::string::npos);
    // The sum is stored even so: the slot changes from its initial -1 to 0.
    EXPECT_EQ(c.x.history[1][0], 0.0f);
}

// A flow type whose first observation is omitted counts its own runs from
// the second on, against the last weighted residual of the type before.
TEST(ResidualOutput, OwnRunsOfATypeStartAfterAnOmittedFirstObservation) {
    FlowCase c(FlowObservationType::Drain, 0, {0.5f, 0, 0, 0, 2.0f, 0, 0, 0, 1.0f});
    c.x.flowwt[0] = -0.25f;  // Q1 omitted
    c.x.flowwt[8] = 1.0f;    // Q3 used: weighted residual +0.5
    // Index 2 is Q2, since the head has index 0. The residual becomes -8 - (-7) = -1, and with the
    // root 2.0 the weighted residual is -2.
    c.x.val[2] = -8.0f;      // Q2: weighted residual -2.0
    ResidualTotals t;
    t.WRPREV = 1.0f;  // the head's
    const std::string text = c.write(1, 0, t);
    // Q2 against the head's +1 starts a run of the type, Q3 another.
    EXPECT_NE(text.find(" NUMBER OF RUNS:      3  IN      2 OBSERVATIONS\n"), std::string::npos) << text;
    // The count over all observations arrives at the same 3: the head, Q2 and Q3 change sign
    // twice.
    EXPECT_EQ(t.NRUNS, 3);
}
