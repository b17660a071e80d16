// The OBS and HOB files: the options, the observation list and its arrays,
// the head observations with their series, layers, times and weights, both
// echo tables, and the errors the readers collect or stop on.
#include <cmath>

#include "observations/obs_world.hpp"

using namespace otest;

namespace {

// Two periods of length 10: the first has two equal steps of 5 and is transient, the second is one
// steady step. Times counted from the start of the simulation therefore run from 0 to 20, and step
// ends fall at 5, 10 and 20. The step and fraction checks below depend on these numbers.
const std::vector<Period> kTwoPeriods = {{10.0f, 2, 1.0f, 0}, {10.0f, 1, 1.0f, 1}};

// Single, multilayer, a series of heads, a series of head changes and a
// one-time series, on a 4 x 3 x 2 grid.
const char* kDeck =
    "# a comment before item 1\n"
    "9 4 2\n"
    "1.0 2.0\n"
    "HEAD_A 1 2 2 1 2.5 0.25 0.25 12.0 0.5 0 1\n"
    "MULTI -2 2 3 2 0.0 0.0 0.0 11.0 0.1 1 2\n"
    "1 0.6 2 0.4\n"
    "SER 1 1 1 -3 0.0 0.0 0.3 0.0 0.0 0 3\n"
    "1\n"
    "SER_T1 1 1.0 13.0 0.2 0.9 1 3\n"
    "SER_T2 1 6.0 12.5 0.2 0.9 2 3\n"
    "SER_T3 2 3.0 12.0 0.3 0.9 0 3\n"
    "CHG -2 3 4 -3 0.0 -0.2 0.0 0.0 0.0 0 4\n"
    "1 0.5 2 0.5\n"
    "2\n"
    "CHG_0 1 5.0 10.0 0.2 9.0 1 4\n"
    "CHG_1 2 1.0 9.5 9.0 0.1 1 4\n"
    "CHG_2 1 10.0 9.0 9.0 0.1 1 4\n"
    "ONCE 1 2 3 -1 0.0 0.0 0.0 0.0 0.0 0 5\n"
    "1\n"
    "ONCE_T 2 4.0 8.0 0.4 0.0 1 5\n";

}  // namespace

// Reads one deck that mixes the record forms, then checks it twice: as text in the listing and as
// numbers in the arrays. A change to the deck has to be carried into both echo tables, the
// expected weights and the observation numbers, because the later checks address observations by
// position.
TEST(HeadObservationInput, EchoTablesArraysAndWeights) {
    ObsWorld w(4, 3, 2, kTwoPeriods);
    w.setup(w.obs_file(), kDeck);
    const Obs1Bas6& o = w.sim.obs;
    // The count is by time, not by location record: HEAD_A 1, MULTI 1, SER 3, CHG 3 and ONCE 1
    // make 9. The header record of a series takes no number of its own, which is why SER and
    // SER_T1 both echo as 3.
    EXPECT_EQ(o.NH, 9);
    EXPECT_EQ(o.ND, 9);
    EXPECT_EQ(o.NHTOT, 9);
    EXPECT_EQ(o.NDMH, 0);
    // The dimension stays at 1 although there are no non-head observations, so the weight matrices
    // sized by it still have one element.
    EXPECT_EQ(o.NDMHDIM, 1);
    // The driver holds its own copies of the counts, and they have to agree with those of the
    // observation process.
    EXPECT_EQ(w.sim.drv.ND, 9);
    EXPECT_EQ(w.sim.drv.NH, 9);

    const std::string lst = w.listing();
    const std::string head =
        " HEAD OBSERVATIONS -- INPUT READ FROM UNIT  31\n"
        " # a comment before item 1\n"
        "\n"
        " NUMBER OF HEADS....................................:    9\n"
        "   NUMBER OF MULTILAYER HEADS.......................:    4\n"
        "   MAXIMUM NUMBER OF LAYERS FOR MULTILAYER HEADS....:    2\n";
    // The block is searched as one string, so the order of the lines, the column widths and the
    // blank lines between them are part of the check. The listing is streamed on failure to show
    // what was printed instead.
    EXPECT_NE(lst.find(head), std::string::npos) << lst;
    const std::string tables =
        " HEAD OBSERVATION VARIANCES ARE MULTIPLIED BY:       2.000    \n"
        "\n"
        " OBSERVED HEAD DATA -- TIME OFFSETS ARE MULTIPLIED BY:   1.0000    \n"
        "\n"
        "                    REFER.\n"
        "       OBSERVATION  STRESS    TIME                              STATISTIC   PLOT\n"
        "  OBS#    NAME      PERIOD   OFFSET    OBSERVATION  STATISTIC     TYPE      SYM.\n"
        "     1 HEAD_A           1    2.500       12.00      0.5000      VARIANCE       1\n"
        "     2 MULTI            2   0.0000E+00   11.00      0.1000      STD. DEV.      2\n"
        "     MULTIPLE LAYERS AND PROPORTIONS :    1, 0.60       2, 0.40\n"
        "     3 SER             -3   0.0000E+00  0.0000E+00  0.0000E+00  VARIANCE       3\n"
        "  TRANSIENT DATA AT THIS LOCATION, ITT =   1\n"
        "     3 SER_T1           1    1.000       13.00      0.2000      STD. DEV.      3\n"
        "     4 SER_T2           1    6.000       12.50      0.2000      COEF. VAR.     3\n"
        "     5 SER_T3           2    3.000       12.00      0.3000      VARIANCE       3\n"
        " \n"
        "     6 CHG             -3   0.0000E+00  0.0000E+00  0.0000E+00  VARIANCE       4\n"
        "     MULTIPLE LAYERS AND PROPORTIONS :    1, 0.50       2, 0.50\n"
        "  TRANSIENT DATA AT THIS LOCATION, ITT =   2\n"
        "     6 CHG_0            1    5.000       10.00      0.2000      STD. DEV.      4\n"
        "     7 CHG_1            2    1.000     -0.5000      0.1000      STD. DEV.      4\n"
        "     8 CHG_2            1    10.00      -1.000      0.1000      STD. DEV.      4\n"
        " \n"
        "     9 ONCE            -1   0.0000E+00  0.0000E+00  0.0000E+00  VARIANCE       5\n"
        "  TRANSIENT DATA AT THIS LOCATION, ITT =   1\n"
        "     9 ONCE_T           2    4.000       8.000      0.4000      STD. DEV.      5\n"
        " \n"
        "\n"
        "                                                     HEAD CHANGE\n"
        "                                                      REFERENCE\n"
        "        OBSERVATION                   ROW     COL    OBSERVATION\n"
        "  OBS#     NAME       LAY  ROW  COL  OFFSET  OFFSET   (IF > 0)\n"
        "     1  HEAD_A          1    2    2   0.250   0.250        0\n"
        "     2  MULTI          -2    2    3   0.000   0.000        0\n"
        "     3  SER_T1          1    1    1   0.000   0.300        0\n"
        "     4  SER_T2          1    1    1   0.000   0.300        0\n"
        "     5  SER_T3          1    1    1   0.000   0.300        0\n"
        "     6  CHG_0          -2    3    4  -0.200   0.000        0\n"
        "     7  CHG_1          -2    3    4  -0.200   0.000        6\n"
        "     8  CHG_2          -2    3    4  -0.200   0.000        6\n"
        "     9  ONCE_T          1    2    3   0.000   0.000        0\n";
    // The first table echoes statistics as read, before squaring or the multiplier of 2.0. For CHG
    // it shows the later values already turned into changes, with the second statistic of the
    // record in place of the first.
    EXPECT_NE(lst.find(tables), std::string::npos) << lst;

    // Head changes hold the change from the series' first head.
    EXPECT_FLOAT_EQ(w.obsval(6), 10.0f);
    // CHG is read with ITT 2, so its later heads are replaced by differences: 9.5 - 10.0 = -0.5
    // here and 9.0 - 10.0 = -1.0 for the next one. The first head of the series stays as read.
    EXPECT_FLOAT_EQ(w.obsval(7), -0.5f);
    EXPECT_FLOAT_EQ(w.obsval(8), -1.0f);
    // Row 5 of the record array holds the number of the observation a change is measured from, or
    // 0 for a plain head. Observation 7 points at 6, and 6 itself, being the reference, holds 0.
    EXPECT_EQ(w.hobrec(5, 7), 6);
    EXPECT_EQ(w.hobrec(5, 6), 0);
    // Weights: 1 / (variance x 2.0), the variance by the statistic type.
    struct Weight {
        int N;
        double variance;
    };
    // Type 0 is used as it is, type 1 is squared and type 2 is multiplied by the observed value
    // and then squared. SER_T2 gives (0.2 x 12.5)^2 = 6.25 and so a weight of 1 / 12.5 = 0.08.
    // CHG_0 uses its first statistic, 0.2^2 = 0.04, while CHG_1 and CHG_2 use their second, 0.1^2
    // = 0.01. The tolerance is divided by the variance so that it stays the same relative to the
    // weight.
    for (const Weight& x : {Weight{1, 0.5}, Weight{2, 0.01}, Weight{3, 0.04}, Weight{4, 0.2 * 12.5 * 0.2 * 12.5},
                            Weight{5, 0.3}, Weight{6, 0.04}, Weight{7, 0.01}, Weight{8, 0.01}, Weight{9, 0.16}})
        EXPECT_NEAR(w.obswt(x.N), 1.0 / (2.0 * x.variance), 1e-5 / x.variance) << "observation " << x.N;
    // Times from the start of the simulation, steps and fractions.
    EXPECT_FLOAT_EQ(w.obstime(1), 2.5f);
    // Row 4 counts the steps completed before the observation time. Time 2.5 lies inside the first
    // step of length 5, so no step is complete and the fraction is 2.5 / 5 = 0.5.
    EXPECT_EQ(w.hobrec(4, 1), 0);
    EXPECT_FLOAT_EQ(w.frac(1), 0.5f);
    // SER_T3 is 3.0 into the second period, which starts at 10, hence 13.0.
    EXPECT_FLOAT_EQ(w.obstime(5), 13.0f);
    EXPECT_EQ(w.hobrec(4, 5), 3);  // the steady period: the end of its step
    // A zero fraction means no part of a following step is needed. Time 13.0 is well inside the
    // steady step, yet the observation is tied to the end of that step.
    EXPECT_FLOAT_EQ(w.frac(5), 0.0f);
    // The last step any observation needs: the steady period's.
    EXPECT_EQ(w.sim.obs.LASTOBSSTEP, 3);
}

// The times of the series are given in descending order on purpose. Steps are 10 / 4 = 2.5 long,
// so S_LATE at 9.0 needs step 4, while S_EARLY at 1.0 needs only step 1. If the first time were
// left out of the maximum, the result would be 1.
TEST(HeadObservationInput, LastStepCountsTheFirstTimeOfASeries) {
    ObsWorld w(2, 2, 1, {{10.0f, 4, 1.0f, 0}});
    w.setup(w.obs_file(),
            "2 0 0\n1.0 1.0\n"
            "S 1 1 1 -2 0.0 0.0 0.0 0.0 0.0 0 1\n1\n"
            "S_LATE 1 9.0 10.0 1.0 1.0 0 1\n"
            "S_EARLY 1 1.0 10.0 1.0 1.0 0 1\n");
    // 9.0 / 2.5 = 3.6: three steps are complete, and the remaining 0.6 is the fraction. Because
    // that fraction is above zero, the step after the third is needed as well, which makes the
    // last step 4.
    EXPECT_EQ(w.hobrec(4, 1), 3);
    EXPECT_GT(w.frac(1), 0.0f);
    EXPECT_EQ(w.sim.obs.LASTOBSSTEP, 4);
}

// Each bad input prints its message and the run stops after the summary
// (or at once for the errors that cannot be read past).
TEST(HeadObservationInput, ErrorsAreReported) {
    // Each case pairs a faulty deck with the text it must produce. The flag summary separates
    // errors that are collected while reading goes on, ending in the closing summary, from those
    // that stop the reader where they occur; it defaults to the collected kind.
    struct Case {
        std::string what, hob, message;
        bool summary = true;
    };
    // A valid item 2 with both multipliers at 1.0, so that the error comes from the records after
    // it.
    const std::string ok2 = "1.0 1.0\n";
    // The decks are for the grid of 3 rows, 2 columns and 2 layers built in the loop, so row 4 and
    // layer 3 are just outside it. The time record with statistic -0.5 has type 1, whose square
    // would be a positive 0.25; the message shows that the sign is tested before squaring. The
    // proportions 0.5 and 0.47 add up to 0.97. In the series case, A takes one of the two places
    // of NH, which leaves one for two times.
    const std::vector<Case> cases = {
        {"variance not positive", "1 0 0\n" + ok2 + "A 1 1 1 1 1.0 0 0 5.0 0.0 0 1\n",
         "\n FOR OBS    1 STATISTIC RELATED TO WEIGHT < OR = 0 -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"statistic of a time record as read",
         "1 0 0\n" + ok2 + "S 1 1 1 -1 0 0 0 0 0 0 1\n1\nS1 1 1.0 5.0 -0.5 1.0 1 1\n",
         "\n FOR OBS    1 STATISTIC RELATED TO WEIGHT < OR = 0 -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"coefficient of variation of a zero value", "1 0 0\n" + ok2 + "A 1 1 1 1 1.0 0 0 0.0 0.1 2 1\n",
         "\n OBSERVATION    1 EQUALS ZERO; THE STATISTIC CAN NOT BE A\n"
         " COEFFICIENT OF VARIATION (IWT=2) -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"row outside the grid", "1 0 0\n" + ok2 + "A 1 4 1 1 1.0 0 0 5.0 1.0 0 1\n",
         " FOR OBS    1 ROW OR COLUMN NUMBER INVALID -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"layer outside the grid", "1 0 0\n" + ok2 + "A 3 1 1 1 1.0 0 0 5.0 1.0 0 1\n",
         " FOR OBS     1 LAYER INVALID -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"proportions 0.5 and 0.47", "1 1 2\n" + ok2 + "A -2 1 1 1 1.0 0 0 5.0 1.0 0 1\n1 0.5 2 0.47\n",
         "\n FOR OBS    1 MULTILAYER PROPORTIONS DO NOT SUM TO 1.0 -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"MAXM 0 and a two-layer observation", "1 1 0\n" + ok2 + "A -2 1 1 1 1.0 0 0 5.0 1.0 0 1\n1 0.5 2 0.5\n",
         "\n ERROR: VALUE ENTERED FOR MAXM IN HOB FILE IS SMALLER THAN THE MAXIMUM NUMBER\n"
         " OF LAYERS IN A MULTILAYER HEAD OBSERVATION, WHICH IS   2 -- INCREASE MAXM.\n"},
        {"more multilayer records than MOBS",
         "2 1 2\n" + ok2 + "A -2 1 1 1 1.0 0 0 5.0 1.0 0 1\n1 0.5 2 0.5\nB -2 1 2 1 1.0 0 0 5.0 1.0 0 1\n1 0.5 2 0.5\n",
         "\n NUMBER OF MULTILAYER OBSERVATIONS EXCEEDS MOBS -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"statistic type 3", "1 0 0\n" + ok2 + "A 1 1 1 1 1.0 0 0 5.0 1.0 3 1\n",
         " FOR OBS    1 STATISTIC TYPE (IWT) MUST BE 0, 1 OR 2 -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"a series longer than NH leaves room for",
         "2 0 0\n" + ok2 + "A 1 1 1 1 1.0 0 0 5.0 1.0 0 1\nS 1 1 1 -2 0 0 0 0 0 0 1\n1\nS1 1 1.0 5.0 1.0 1.0 0 1\n",
         "\n FOR OBS    2 THE TIME SERIES HAS    2 TIMES BUT ONLY    1 OF THE NH OBSERVATIONS ARE LEFT FOR THEM;\n"
         " NH MUST COUNT EVERY TIME RECORD -- STOP EXECUTION (OBS1BAS6HRP)\n\n"},
        {"ITT 3", "1 0 0\n" + ok2 + "S 1 1 1 -1 0 0 0 0 0 0 1\n3\nS1 1 1.0 5.0 1.0 1.0 0 1\n",
         "  TRANSIENT DATA AT THIS LOCATION, ITT =   3\n"
         " FOR OBS    1 ITT MUST = 1 OR 2 -- STOP EXECUTION (OBS1BAS6HRP)\n\n",
         false},
        {"variance multiplier 0", "1 0 0\n1.0 0.0\nA 1 1 1 1 1.0 0 0 5.0 1.0 0 1\n",
         "\n THE VARIANCE MULTIPLIER OF ITEM 2 OF THE HOB FILE MUST BE GREATER THAN 0 -- STOP EXECUTION "
         "(OBS1BAS6HRP)\n",
         false},
        {"a location record cut short", "2 0 0\n" + ok2 + "A 1 1 1 1 1.0 0 0 5.0 1.0 0 1\nB 1 1 1 1 1.0\n",
         "ERROR READING ITEM 3 (LOCATION RECORD) OF THE HOB FILE ON UNIT   31 (FILE", false},
        {"a value that does not read", "1 0 0\n" + ok2 + "A 1 1 x 1 1.0 0 0 5.0 1.0 0 1\n",
         "FOR OBSERVATION     1: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps the listing and the error state of one deck from
        // reaching the next.
        ObsWorld w(2, 3, 2, {{10.0f, 2, 1.0f, 0}});
        const std::string lst = w.stops([&] { w.setup(w.obs_file(), c.hob); });
        EXPECT_NE(lst.find(c.message), std::string::npos) << lst;
        const bool summary =
            lst.find("\n ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)\n STOP EXECUTION -- (OBS1BAS6HRP)\n") !=
            std::string::npos;
        // Compared in both directions: a case that should stop at once fails if the summary
        // appears, just as a collected error fails if it is absent.
        EXPECT_EQ(summary, c.summary);
    }
}

// The rules for item 1 are enforced before the location records are read, so the refused decks can
// end after item 2. The last part covers the one value of MAXM that is changed instead of refused.
TEST(HeadObservationInput, ItemOneRules) {
    struct Case {
        std::string item1, message;
    };
    for (const Case& c : {Case{"1 0 1\n", "\n MAXM CAN NOT EQUAL 1 -- STOP EXECUTION\n"},
                          Case{"-1 0 0\n", "MUST NOT BE NEGATIVE -- STOP EXECUTION (OBS1BAS6HAL)"},
                          Case{"1 -2 0\n", "MUST NOT BE NEGATIVE -- STOP EXECUTION (OBS1BAS6HAL)"}}) {
        ObsWorld w(2, 2, 1);
        const std::string lst = w.stops([&] { w.setup(w.obs_file(), c.item1 + "1.0 1.0\n"); });
        EXPECT_NE(lst.find(c.message), std::string::npos) << lst;
    }
    // MAXM 0 is read as 1 but echoed as 0; a multilayer list of one layer is then allowed.
    ObsWorld w(2, 2, 1);
    // The layer number -1 announces a list of one layer, given by the record "1 1.0". It fits
    // because the stored MAXM is 1, although entering 1 directly is refused by the first case
    // above.
    w.setup(w.obs_file(), "1 1 0\n1.0 1.0\nA -1 1 1 1 0.0 0 0 5.0 1.0 0 1\n1 1.0\n");
    EXPECT_EQ(w.sim.obs.MAXM, 1);
    // The listing shows the number as entered, so it differs here from the stored MAXM.
    EXPECT_NE(w.listing().find("FOR MULTILAYER HEADS....:    0\n"), std::string::npos);
}

TEST(HeadObservationInput, HeadObservationsWithoutTheObsFileAreSwitchedOff) {
    ObsWorld w(2, 2, 1);
    // Only the HOB file is registered. The two routines are called directly because setup takes
    // the contents of an OBS file as its first argument.
    w.input(slot::HOB, ObsWorld::HOB, "run.hob", "1 0 0\n");
    OBS1BAS6DF(w.sim);
    OBS1BAS6HAL(w.sim);
    // Unit 0 marks the HOB file as not in use, and ND stays 0, so the observation in the deck is
    // not counted.
    EXPECT_EQ(w.sim.TYPEUNIT[slot::HOB], 0);
    EXPECT_EQ(w.sim.obs.ND, 0);
    EXPECT_NE(w.listing().find("\n WARNING: OBSERVATION (OBS) FILE IS NOT LISTED BUT THE HEAD OBSERVATION\n"
                               " FILE (HOB) IS LISTED -- TURNING OFF HEAD OBSERVATIONS (OBS1BAS6HAL)\n"),
              std::string::npos);
}

// --- the OBS file --------------------------------------------------------------------------

TEST(ObservationProcessInput, OutputBaseAndOptions) {
    // One valid head observation, needed because a run that reads no observations stops; the
    // blocks below vary only the OBS file.
    const char* hob = "1 0 0\n1.0 1.0\nA 1 1 1 1 0.5 0 0 5.0 1.0 0 1\n";
    {
        ObsWorld w(2, 2, 1);
        // The base is given in lower case and is expected as NONE. The keyword ALLFILES has no
        // effect with it: ALLFLG stays 0 and no parameter-value file is opened.
        w.setup("none 0 ALLFILES\n", hob);
        EXPECT_EQ(w.sim.obs.OUTBASE.trimmed(), "NONE");
        EXPECT_EQ(w.sim.drv.OUTBASE.trimmed(), "NONE");
        EXPECT_EQ(w.sim.obs.ALLFLG, 0);
        EXPECT_EQ(w.sim.obs.IUPARV, 0);
        EXPECT_NE(w.listing().find(" OBSERVATION GRAPH-DATA OUTPUT FILES WILL NOT BE PRINTED\n"), std::string::npos);
    }
    {
        ObsWorld w(2, 2, 1);
        w.setup(w.box.path("Base") + " 2 allfiles\n", hob);
        // Unlike the word none, a real base keeps its mixed case, which matters where file names
        // are case-sensitive. The keyword is accepted in lower case.
        EXPECT_EQ(w.sim.obs.OUTBASE.trimmed(), w.box.path("Base"));
        EXPECT_EQ(w.sim.obs.ISCALOPT, 2);
        EXPECT_EQ(w.sim.obs.ALLFLG, -1);
        EXPECT_GT(w.sim.obs.IUPARV, 0);
        // IUPARV above 0 is the unit of the parameter-value file, which already exists after
        // setup.
        EXPECT_TRUE(w.box.exists("Base._b"));
        EXPECT_NE(w.listing().find(" OBSERVATION GRAPH-DATA OUTPUT FILES\n WILL BE PRINTED AND NAMED USING THE BASE: " +
                                   w.box.path("Base") + "\n THE EXTENDED SET OF OUTPUT FILES WILL BE PRINTED\n"),
                  std::string::npos);
        EXPECT_NE(w.listing().find("\n COMMON ERROR VARIANCE FOR ALL OBSERVATIONS SET TO:       1.000    \n"),
                  std::string::npos);
    }
    {
        // A parameter-value file that cannot be opened: a warning, no file.
        ObsWorld w(2, 2, 1);
        // The directories in this base are not created, so the open fails. The run goes on with
        // unit 0.
        w.setup(w.box.path("missing/dir/base") + " 0\n", hob);
        EXPECT_EQ(w.sim.obs.IUPARV, 0);
        EXPECT_NE(w.listing().find("\n WARNING: ERROR IN OPENING PARAMETER-VALUE OUTPUT FILE\n"
                                   "   -- TABLE OF PARAMETER VALUES AND STATISTICS FOR ALL  ITERATIONS WILL NOT BE\n"
                                   "   PRODUCED (OBS1BAS6AL)\n\n"),
                  std::string::npos);
    }
    {
        ObsWorld w(2, 2, 1);
        // A blank record is taken as the data record and found to have no base. A comment record,
        // as in the next block, is skipped, so there the reader runs into the end of the file
        // instead.
        const std::string lst = w.stops([&] { w.setup("\n", hob); });
        EXPECT_NE(lst.find("GIVES NO OUTPUT BASE NAME (OUTBASE)"), std::string::npos) << lst;
    }
    {
        ObsWorld w(2, 2, 1);
        const std::string lst = w.stops([&] { w.setup("# only a comment\n", hob); });
        EXPECT_NE(lst.find("END OF FILE ON UNIT   30"), std::string::npos) << lst;
    }
}

// Zeros in item 1 break none of its own rules. The stop comes later, once the total over the
// observation types is known to be zero.
TEST(ObservationProcessInput, NoObservationsStop) {
    ObsWorld w(2, 2, 1);
    const std::string lst = w.stops([&] { w.setup(w.obs_file(), "0 0 0\n1.0 1.0\n"); });
    EXPECT_NE(lst.find(" ERROR: THE OBSERVATION PROCESS IS ACTIVE, BUT NO OBSERVATIONS HAVE BEEN READ\n"
                       "   -- STOP EXECUTION (OBS1BAS6AC)\n"),
              std::string::npos);
}

TEST(ObservationProcessInput, ReservationsOfAHeadOnlyList) {
    ObsWorld w(2, 2, 1);
    // Set before setup because the histories reserved there have PESMAXIT + 1 = 4 entries each.
    // The X total is then 16 + 12 + 2 + 12 + 6 + 7 + 3 = 58.
    w.sim.PESMAXIT = 3;
    w.setup(w.obs_file(), "2 0 0\n1.0 1.0\nA 1 1 1 1 0.5 0 0 5.0 1.0 0 1\nB 1 2 2 1 0.5 0 0 5.0 1.0 0 1\n");
    // X: the offsets 2 x 2, the coefficients 4 x 2 and the head sums 4; then
    // with N = ND + 1 = 3: OBSFRAC, OBSSIM, OBSVAL, OBSWT 3 each, FLOWWT and
    // FLOWWTSQ 1 x 1, three histories of 4, OBSSENS and the estimation block
    // 3 each, RESWK 2 x 3 + 1, OBSTIME 3. Z: the 1 x 1 work matrix and its
    // vector. IX: HOBREC 5 x 2, the directions 2 x 2; then 3 x 3.
    EXPECT_NE(w.listing().find("\n         58 ELEMENTS IN X ARRAY ARE USED FOR OBSERVATIONS\n"
                               "          2 ELEMENTS IN Z ARRAY ARE USED FOR OBSERVATIONS\n"
                               "         23 ELEMENTS IN IX ARRAY ARE USED FOR OBSERVATIONS\n"),
              std::string::npos)
        << w.listing();
    // The driver keeps its own copy of this offset into X, so both must point at the same place.
    EXPECT_EQ(w.sim.drv.OBSSENS, w.sim.obs.loc.OBSSENS);
}

// Names are compared without regard to case. Three spellings of WELL_A give two reports, since the
// first one is not a duplicate of anything before it, and WELL_B gives none. The names are printed
// in upper case, padded to 12 characters.
TEST(ObservationProcessInput, DuplicateNamesAreReportedNotRefused) {
    ObsWorld w(2, 2, 1);
    w.setup(w.obs_file(),
            "4 0 0\n1.0 1.0\n"
            "well_a 1 1 1 1 0.5 0 0 5.0 1.0 0 1\nWELL_A 1 1 2 1 0.5 0 0 5.0 1.0 0 1\n"
            "Well_A 1 2 1 1 0.5 0 0 5.0 1.0 0 1\nWELL_B 1 2 2 1 0.5 0 0 5.0 1.0 0 1\n");
    const std::string lst = w.listing();
    EXPECT_NE(lst.find("\n *** Duplicate OBSNAM: WELL_A      \n\n *** Duplicate OBSNAM: WELL_A      \n\n"
                       " *** WARNING:  THE OBSERVATION DATA SET CONTAINS DUPLICATE OBSERVATION NAMES.\n"
                       " *** FUTURE VERSIONS OF VELDRAN MAY NOT ALLOW DUPLICATION OF OBSERVATION NAMES.\n"),
              std::string::npos)
        << lst;
}

// A negative weight marks an observation as omitted, and that mark must last for one pass only.
// The test plants such a mark and old simulated values, then checks that OBS1BAS6FM undoes both.
// Without the reset, an observation omitted once would stay omitted, and sums would start from the
// previous pass.
TEST(ObservationProcessInput, EachPassStartsFromTheWeightsAsRead) {
    ObsWorld w(2, 2, 1);
    w.setup(w.obs_file(), "2 0 0\n1.0 1.0\nA 1 1 1 1 0.5 0 0 5.0 4.0 0 1\nB 1 2 2 1 0.5 0 0 5.0 1.0 0 1\n");
    float* OBSWT = w.sim.X.ptr(w.sim.obs.loc.OBSWT);
    float* OBSSIM = w.sim.X.ptr(w.sim.obs.loc.OBSSIM);
    OBSWT[0] = -OBSWT[0];
    OBSSIM[0] = 3.0f;
    OBSSIM[1] = 4.0f;
    OBS1BAS6FM(w.sim);
    // The variance 4.0 with multiplier 1.0 gives 1 / 4 = 0.25, positive again.
    EXPECT_FLOAT_EQ(w.obswt(1), 0.25f);
    EXPECT_FLOAT_EQ(w.obswt(2), 1.0f);
    EXPECT_EQ(w.obssim(1), 0.0f);
    EXPECT_EQ(w.obssim(2), 0.0f);
}

// The statistics of a pass come at its last step: the residual output with
// tables and graph files when estimation is off, the sums of the iteration
// kept, the total on the screen.
TEST(ObservationProcessInput, EndOfPassStatistics) {
    // One steady period of two steps, so that there is a step which is not the last of the pass.
    ObsWorld w(2, 2, 1, {{2.0f, 2, 1.0f, 1}});
    // A temporary file stands in for the screen so that its text can be read back.
    std::FILE* screen = std::tmpfile();
    w.run.io.set_console(screen, nullptr);
    w.sim.PESMAXIT = 2;
    w.setup(w.obs_file(), "1 0 0\n1.0 1.0\nA 1 1 1 1 2.0 0 0 5.0 0.25 0 1\n");
    w.sim.drv.PESITER = 1;
    // No flow solution is run; the simulated head is planted directly to give a known residual of
    // 0.5.
    w.sim.X.at(w.sim.obs.loc.OBSSIM) = 4.5f;
    w.sim.PERNUM = 1;
    w.sim.STEPNUM = 1;
    // Remembers where the listing ends, so the later checks see only what the statistics step
    // adds.
    const std::size_t before = w.listing().size();
    OBS1BAS6SS(w.sim);
    EXPECT_EQ(w.listing().size(), before);  // not the last step
    w.sim.STEPNUM = 2;
    OBS1BAS6SS(w.sim);
    const std::string out = w.listing_from(before);
    EXPECT_NE(out.find(" DATA AT HEAD LOCATIONS"), std::string::npos);
    EXPECT_FLOAT_EQ(w.sim.obs.SSWROBS, 1.0f);  // (5.0 - 4.5)^2 / 0.25
    // The sums for heads, for the total and for the iteration are kept apart, but agree here
    // because the single head is the only contribution. With PESITER 1 they go to the first entry
    // of each history.
    EXPECT_FLOAT_EQ(w.sim.X.at(w.sim.obs.loc.SSWROBSH), 1.0f);
    EXPECT_FLOAT_EQ(w.sim.X.at(w.sim.obs.loc.SSWRTOTH), 1.0f);
    EXPECT_FLOAT_EQ(w.sim.X.at(w.sim.obs.loc.SSWRHD), 1.0f);
    EXPECT_FLOAT_EQ(w.sim.X.at(w.sim.obs.loc.SSWRIT), 1.0f);
    EXPECT_TRUE(w.box.exists("run._os"));
    // Flushing and rewinding are required by the C library between writing to and reading from the
    // same stream.
    std::fflush(screen);
    std::rewind(screen);
    std::string text(4096, '\0');
    // Cuts the buffer to the bytes actually read, so that no trailing null characters enter the
    // search or the failure message.
    text.resize(std::fread(text.data(), 1, text.size(), screen));
    EXPECT_NE(text.find("\n   TOTAL SUM OF SQUARED, WEIGHTED RESIDUALS:  1.00    \n\n"), std::string::npos) << text;
    std::fclose(screen);
    // Removes the closed stream from the output object, so that nothing written later can reach
    // it.
    w.run.io.set_console(nullptr, nullptr);
}
