// Flow-observation input: item 1 and the counts, the groups, observations
// and cells with their echo, variances and times, the covariance matrices,
// and the errors the readers collect or stop on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "observations/flow_world.hpp"

using namespace otest;

namespace {

// Two steps of 5 in a period of 10.
std::vector<Period> two_steps(int steady = 0) { return {Period{10.0f, 2, 1.0f, steady}}; }

// Two groups: three cells given a count of -3 (factors 1.0), then one cell
// with factor 0 and a name with a blank.
const char* kDrob =
    "# Drain observations of the tests\n"
    "2 5 3\n"
    "1.0 1.5 0\n"
    "2 -3\n"
    "D1 1 0.0 -50.0 0.1 2 1\n"
    "D2 1 2.5 -40.0 2.0 1 2\n"
    "1 2 3 0.0\n"
    "1 2.9 4 2.0\n"
    "1 3 5 7.5\n"
    "1 1\n"
    "'D 3' 1 7.5 -10.0 4.0 0 3\n"
    "1 1 1 0.0\n";

}  // namespace

// The grid has 6 columns, 4 rows and 2 layers. Item 1 of the drain file declares 2 groups, 5 cells
// and 3 flows, but the groups supply only 3 + 1 = 4 cells, so one run covers the echo, the stored
// records and the lowering of the cell count.
TEST(FlowObservationInput, DrainFileEchoAndRecords) {
    FlowWorld w(6, 4, 2, two_steps());
    w.setup_flows(w.obs_file(), "", {{slot::DROB, kDrob}}, {slot::DRN}, false);
    const std::string lst = w.listing();
    // Each expected block is searched for as one string, so the order of the lines, the blank
    // lines and the width of every column are part of what is checked. Changing the spacing of one
    // format fails the test even when the numbers are right.
    const std::string echo =
        "\n"
        " OBS1DRN6 -- OBSERVATION PROCESS (DRAIN FLOW OBSERVATIONS)\n"
        " VERSION 1.0, 10/15/98\n"
        " INPUT READ FROM UNIT   32\n"
        " # Drain observations of the tests\n"
        "\n"
        " NUMBER OF FLOW-OBSERVATION DRAIN-CELL GROUPS.....:      2\n"
        "   NUMBER OF CELLS IN DRAIN-CELL GROUPS...........:      5\n"
        "   NUMBER OF DRAIN-CELL FLOWS.....................:      3\n";
    EXPECT_NE(lst.find(echo), std::string::npos) << lst;
    // The echo mixes raw and processed values. The cell count appears as read, -3, while the
    // factors appear as the 1.00 that replaces the 0.0, 2.0 and 7.5 of the file. Row 2.9 prints as
    // 3. because the column has no decimals; the stored value stays 2.9.
    const std::string groups =
        "\n"
        " DRAIN-CELL FLOW OBSERVATION VARIANCES ARE MULTIPLIED BY:       1.500    \n"
        "\n"
        " OBSERVED DRAIN-CELL FLOW DATA\n"
        " -- TIME OFFSETS ARE MULTIPLIED BY:   1.0000    \n"
        "\n"
        " GROUP NUMBER:      1    BOUNDARY TYPE: DRN    NUMBER OF CELLS IN GROUP:     -3\n"
        " NUMBER OF FLOW OBSERVATIONS:      2\n"
        "\n"
        "                    REFER.              OBSERVED\n"
        "       OBSERVATION  STRESS    TIME     DRAIN FLOW               STATISTIC   PLOT\n"
        "  OBS#    NAME      PERIOD   OFFSET     GAIN (-)    STATISTIC     TYPE      SYM.\n"
        "     1 D1               1   0.0000E+00  -50.00      0.1000      COEF. VAR.     1\n"
        "     2 D2               1    2.500      -40.00       2.000      STD. DEV.      2\n"
        "\n"
        "       LAYER  ROW  COLUMN    FACTOR\n"
        "          1.    2.     3.     1.00\n"
        "          1.    3.     4.     1.00\n"
        "          1.    3.     5.     1.00\n"
        "\n"
        " GROUP NUMBER:      2    BOUNDARY TYPE: DRN    NUMBER OF CELLS IN GROUP:      1\n"
        " NUMBER OF FLOW OBSERVATIONS:      1\n"
        "\n"
        "                    REFER.              OBSERVED\n"
        "       OBSERVATION  STRESS    TIME     DRAIN FLOW               STATISTIC   PLOT\n"
        "  OBS#    NAME      PERIOD   OFFSET     GAIN (-)    STATISTIC     TYPE      SYM.\n"
        "     3 D 3              1    7.500      -10.00       4.000      VARIANCE       3\n"
        "\n"
        "       LAYER  ROW  COLUMN    FACTOR\n"
        "          1.    1.     1.     0.00\n"
        "\n"
        " NQC CAN BE REDUCED FROM    5 TO    4\n";
    EXPECT_NE(lst.find(groups), std::string::npos) << lst;

    const Obs1Bas6& o = w.sim.obs;
    EXPECT_EQ(o.NQ, 2);
    EXPECT_EQ(o.NQC, 4);  // lowered to the cells read
    EXPECT_EQ(o.NQT, 3);
    EXPECT_EQ(o.NQTDR, 3);
    // No head observations are given here, so the total number of observations equals the number
    // of flow observations and the drains start at observation 1. The next test shows both numbers
    // shifting once a head observation comes first.
    EXPECT_EQ(o.ND, 3);
    EXPECT_EQ(o.NDMH, 3);
    EXPECT_EQ(o.IFIRSTDR, 1);
    // The counts are held both in the observation data and in the driver data, and both copies
    // have to agree after the read.
    EXPECT_EQ(w.sim.drv.obs_count.drain, 3);
    EXPECT_EQ(w.sim.drv.NQ, 2);
    // The first index picks the field and the second the group. Both drain groups carry the same
    // code 4; the constant-head group of the next test gets 5.
    EXPECT_EQ(w.iqgrp(1, 1), 4);
    EXPECT_EQ(w.iqgrp(2, 1), 0);
    EXPECT_EQ(w.iqgrp(1, 2), 4);
    EXPECT_EQ(w.ntgrp(1), 2);
    // The sign of the count is only a request about the factors. Once the cells are read it has
    // done its work, so code that loops over the cells of a group can use the count directly.
    EXPECT_EQ(w.ncgrp(1), 3);  // stored positive
    EXPECT_EQ(w.ncgrp(2), 1);
    // A negative count takes every factor as 1; a drain factor of 0 stays 0.
    EXPECT_EQ(w.qcell(4, 1), 1.0f);
    // Cells are numbered through all groups: 1 to 3 belong to the first group and 4 to the second.
    // Index 4 of a cell is its factor, index 2 its row.
    EXPECT_EQ(w.qcell(4, 2), 1.0f);
    EXPECT_EQ(w.qcell(2, 2), 2.9f);  // kept as read, truncated where used
    EXPECT_EQ(w.qcell(4, 4), 0.0f);
    // Names are padded with blanks to a fixed width. The quotes in the file keep the inner blank
    // of 'D 3', which would otherwise split the name into two fields.
    EXPECT_EQ(w.obsnam(3), "D 3         ");
    EXPECT_EQ(std::string(w.sim.drv.NAMES.at(3).view()), "D 3         ");
    EXPECT_EQ(w.obsval(1), -50.0f);
    // Plot symbols lie one after another from PLOTSYM, so observation 3 is at offset 2.
    EXPECT_EQ(w.sim.IX.at(o.loc.PLOTSYM + 2), 3);
    // Variances before the weights are formed: (0.1 x -50)^2 x 1.5, 2^2 x 1.5, 4 x 1.5.
    EXPECT_FLOAT_EQ(w.flowwt(1, 1), 37.5f);
    EXPECT_FLOAT_EQ(w.flowwt(2, 2), 6.0f);
    EXPECT_FLOAT_EQ(w.flowwt(3, 3), 6.0f);
    // Without a covariance matrix only the diagonal is filled, and the entries between different
    // observations stay zero.
    EXPECT_EQ(w.flowwt(1, 2), 0.0f);
    EXPECT_EQ(o.IFULLCOV, 0);
    EXPECT_EQ(o.IPRNCOV, 0);
}

// The constant-head member: its own layouts, a factor of exactly 0 taken as
// 1.0 and the layer checked with the row and column; its observations follow
// those of the drains and the heads.
TEST(FlowObservationInput, ConstantHeadFileAfterHeadsAndDrains) {
    // The drain file is the same as in the first test, so the shifts in observation, group and
    // cell numbers come from the head observation and the constant-head file that are added.
    FlowWorld w(6, 4, 2, two_steps());
    const std::string chob =
        "1 2 1\n"
        "1.0 1.0 0\n"
        "1 2\n"
        "CH1 1 5.0 12.5 0.5 1 7\n"
        "2 1 1 0.0\n"
        "2 4 6 0.5\n";
    // The constant-head file is read without a package of its own in the list; only the drain
    // observations need theirs, DRN.
    w.setup_flows(w.obs_file(), "1 0 0\n1.0 1.0\nH1 1 1 1 1 1.0 0 0 5.0 1.0 0 1\n",
                  {{slot::DROB, kDrob}, {slot::CHOB, chob}}, {slot::DRN}, false);
    const std::string lst = w.listing();
    const std::string echo =
        "\n"
        " OBS1BAS6F -- OBSERVATION PROCESS (CONSTANT-HEAD BOUNDARY FLOW OBSERVATIONS)\n"
        " VERSION 1.0, 12/03/99\n"
        " INPUT READ FROM UNIT  36\n"
        "\n"
        " NUMBER OF FLOW-OBSERVATION CONSTANT-HEAD-CELL GROUPS:    1\n"
        "   NUMBER OF CELLS IN CONSTANT-HEAD-CELL GROUPS......:    2\n"
        "   NUMBER OF CONSTANT-HEAD-CELL FLOWS................:    1\n";
    EXPECT_NE(lst.find(echo), std::string::npos) << lst;
    // Group and observation numbers run on across the types. The drains hold groups 1 and 2, so
    // this is group 3; one head and three drain flows come first, so CH1 is observation 5. The
    // factor 0.0 of its first cell is echoed as 1.00.
    const std::string group =
        "\n"
        " CONSTANT-HEAD-CELL FLOW OBSERVATION VARIANCES ARE MULTIPLIED BY:       1.000    \n"
        "\n"
        " OBSERVED CONSTANT-HEAD-CELL FLOW DATA\n"
        " -- TIME OFFSETS ARE MULTIPLIED BY:   1.0000    \n"
        "\n"
        "   GROUP NUMBER:   3   BOUNDARY TYPE: CHD   NUMBER OF CELLS IN GROUP:     2\n"
        "   NUMBER OF FLOW OBSERVATIONS:     1\n"
        "\n"
        "                                        OBSERVED\n"
        "                    REFER.            BOUNDARY FLOW\n"
        "       OBSERVATION  STRESS    TIME     GAIN (-) OR              STATISTIC   PLOT\n"
        "  OBS#    NAME      PERIOD   OFFSET     LOSS (+)    STATISTIC     TYPE      SYM.\n"
        "     5 CH1              1    5.000       12.50      0.5000      STD. DEV.      7\n"
        "\n"
        "       LAYER  ROW  COLUMN    FACTOR\n"
        "          2.    1.     1.     1.00\n"
        "          2.    4.     6.     0.50\n";
    EXPECT_NE(lst.find(group), std::string::npos) << lst;
    const Obs1Bas6& o = w.sim.obs;
    EXPECT_EQ(o.NHTOT, 1);
    // One head, three drain flows and one constant-head flow make 5.
    EXPECT_EQ(o.ND, 5);
    // Heads are numbered before all flows, so one head observation moves the first drain from 1 to
    // 2, and the three drains then put the first constant-head flow at 2 + 3 = 5.
    EXPECT_EQ(o.IFIRSTDR, 2);
    EXPECT_EQ(o.IFIRSTCH, 5);
    EXPECT_EQ(w.obsnam(5), "CH1         ");
    EXPECT_EQ(w.iqgrp(1, 3), 5);
    // The drain file declared 5 cells but kept 4, so the constant-head cells take numbers 5 and 6.
    // Numbering from the declared count would leave a gap and put them at 6 and 7.
    EXPECT_EQ(w.qcell(4, 5), 1.0f);  // the constant-head cell of factor 0
    EXPECT_EQ(w.qcell(4, 6), 0.5f);
    // The weight matrix covers flow observations only. CH1 is observation 5 overall but the fourth
    // flow, hence index (4, 4); its standard deviation of 0.5 gives 0.5 x 0.5 x 1.0 = 0.25.
    EXPECT_FLOAT_EQ(w.flowwt(4, 4), 0.25f);
}

// Times as the readers place them (the first-step rule of the flow
// observations), and the last step that the observations need.
TEST(FlowObservationInput, TimesOfFlowObservations) {
    struct Case {
        float offset;
        int step;
        float frac;
    };
    // In a transient period, times up to the end of step 1 at 5.0 take step 1 with no
    // interpolation. Later times interpolate between step ends: 7.5 gives (7.5 - 5) / 5 = 0.5 and
    // 10.0 gives 1.0, still counted from step 1.
    const std::vector<Case> transient = {
        {0.0f, 1, 0.0f}, {2.5f, 1, 0.0f}, {5.0f, 1, 0.0f}, {7.5f, 1, 0.5f}, {10.0f, 1, 1.0f}};
    // In a steady-state period nothing is interpolated, so the observation takes the step that
    // contains its time. 5.0 is the end of step 1 and still belongs to it, while 7.5 and 10.0 fall
    // in step 2.
    const std::vector<Case> steady = {
        {0.0f, 1, 0.0f}, {2.5f, 1, 0.0f}, {5.0f, 1, 0.0f}, {7.5f, 2, 0.0f}, {10.0f, 2, 0.0f}};
    for (const int ss : {0, 1}) {
        const std::vector<Case>& cases = ss == 0 ? transient : steady;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(ss) + " offset " + std::to_string(c.offset));
            FlowWorld w(3, 3, 1, two_steps(ss));
            const std::string file =
                "1 1 1\n1.0 1.0 0\n1 1\nQ 1 " + std::to_string(c.offset) + " -1.0 1.0 0 1\n1 1 1 1.0\n";
            w.setup_flows(w.obs_file(), "", {{slot::RVOB, file}}, {slot::RIV}, false);
            EXPECT_EQ(w.iqstep(1), c.step);
            EXPECT_FLOAT_EQ(w.frac(1), c.frac);
            // The reference period is the first and the offset multiplier is 1.0, so the
            // observation time equals the offset.
            EXPECT_FLOAT_EQ(w.obstime(1), c.offset);
            // A positive fraction also needs the flow of the following step, so the run has to go
            // one step further. Offset 10.0 in the transient case is stored as step 1 with
            // fraction 1.0, and the last step needed is 2.
            EXPECT_EQ(w.sim.obs.LASTOBSSTEP, c.step + (c.frac > 0.0f ? 1 : 0));
        }
    }
}

// The variance of each statistic type, and the reports of those that give
// no weight.
TEST(FlowObservationInput, VariancesByStatisticType) {
    struct Case {
        const char* what;
        const char* values;  // observed flow, statistic, ISTAT
        float multiplier;
        float variance;
        const char* message;  // empty: no error
    };
    // The multiplier applies after the statistic has become a variance: 2.0 squared x 1.5 = 6.0,
    // not (2.0 x 1.5) squared = 9.0. A coefficient of variation is scaled by the flow first, (0.1
    // x -50) squared = 25. For a zero flow that variance is also zero, so two reports follow each
    // other.
    const std::vector<Case> cases = {
        {"variance", "-5.0 4.0 0", 1.0f, 4.0f, ""},
        {"standard deviation", "-5.0 2.0 1", 1.5f, 6.0f, ""},
        {"coefficient of variation", "-50.0 0.1 2", 1.0f, 25.0f, ""},
        {"negative variance", "-5.0 -1.0 0", 1.0f, 0.0f,
         "\n FOR OBS      1 STATISTIC RELATED TO WEIGHT < OR =0 -- STOP EXECUTION (OBS1RIV6RP)\n\n"},
        {"coefficient of variation of a zero flow", "0.0 0.1 2", 1.0f, 0.0f,
         "\n OBSERVATION      1 EQUALS ZERO, THE STATISTIC CAN NOT BE A\n"
         " COEFFICIENT OF VARIATION (ISTAT=2) -- STOP EXECUTION(OBS1RIV6RP)\n"
         "\n FOR OBS      1 STATISTIC RELATED TO WEIGHT < OR =0 -- STOP EXECUTION (OBS1RIV6RP)\n"},
        {"statistic type 3", "-5.0 1.0 3", 1.0f, 0.0f,
         "\n FOR OBS     1 THE STATISTIC TYPE (ISTAT) MUST BE 0, 1 OR 2 -- STOP EXECUTION (OBS1RIV6RP)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowWorld w(3, 3, 1, two_steps());
        const std::string file = "1 1 1\n1.0 " + std::to_string(c.multiplier) + " 0\n1 1\nQ 1 5.0 " +
                                 std::string(c.values) + " 1\n1 1 1 1.0\n";
        if (std::string(c.message).empty()) {
            w.setup_flows(w.obs_file(), "", {{slot::RVOB, file}}, {slot::RIV}, false);
            EXPECT_FLOAT_EQ(w.flowwt(1, 1), c.variance);
        } else {
            // The set-up runs inside a callable because it is expected to stop; the helper hands
            // back the listing written up to that point.
            const std::string lst = w.stops([&] {
                w.setup_flows(w.obs_file(), "", {{slot::RVOB, file}}, {slot::RIV}, false);
            });
            EXPECT_NE(lst.find(c.message), std::string::npos) << lst;
            // The individual report does not end the run by itself. The reader goes on and stops
            // with this closing message, which has to be present as well.
            EXPECT_NE(lst.find("\n ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)\n -- STOP EXECUTION (OBS1RIV6RP)\n"),
                      std::string::npos);
        }
    }
}

// A covariance matrix read by its format from its upper triangle: the block
// is symmetric, multiplied by QVARMULT, with its diagonal made positive;
// the statistics of item 4 are echoed as 0 and not used.
TEST(FlowObservationInput, CovarianceMatrixFromItsUpperTriangle) {
    for (const int print : {-1, 0, 11}) {
        SCOPED_TRACE(print);
        FlowWorld w(3, 3, 1, two_steps());
        // The values 99.0 stand below the diagonal and must leave no trace. G2 has a coefficient
        // of variation with a zero flow and G3 a variance of -7.0; both would be errors if the
        // statistics of item 4 were used.
        const std::string file =
            "1 1 3\n"
            "1.0 2.0 1\n"
            "3 1\n"
            "G1 1 5.0 -5.0 0.1 2 1\n"
            "G2 1 5.0 0.0 0.1 2 1\n"
            "G3 1 10.0 -3.0 -7.0 0 1\n"
            "1 1 1 1.0\n"
            "'(3F8.0)' " +
            std::to_string(print) +
            "\n"
            "    -4.0     1.0     0.5\n"
            "    99.0     3.0    -1.0\n"
            "    99.0    99.0     2.0\n";
        w.setup_flows(w.obs_file(), "", {{slot::GBOB, file}}, {slot::GHB}, false);
        // Each entry is the upper-triangle value times 2.0, mirrored below the diagonal: 1.0 gives
        // 2.0 at (1,2) and (2,1). Only the diagonal loses its sign, so -4.0 becomes 8.0 while -1.0
        // at (2,3) stays negative as -2.0.
        const float expected[3][3] = {{8.0f, 2.0f, 1.0f}, {2.0f, 6.0f, -2.0f}, {1.0f, -2.0f, 4.0f}};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(w.flowwt(i, j), expected[i - 1][j - 1]) << i << "," << j;
        EXPECT_EQ(w.sim.obs.IFULLGB, 1);
        EXPECT_EQ(w.sim.obs.IFULLCOV, 1);
        // The print code is kept exactly as read, including -1, which suppresses the printout of
        // the matrix.
        EXPECT_EQ(w.sim.obs.IPRNCOV, print);
        const std::string lst = w.listing();
        // A zero flow with a coefficient of variation is no error here.
        EXPECT_EQ(lst.find("EQUALS ZERO"), std::string::npos);
        // The type of statistic is still echoed as read, although its value is shown as zero.
        EXPECT_NE(lst.find("     2 G2               1    5.000      0.0000E+00  0.0000E+00  COEF. VAR.     1\n"),
                  std::string::npos)
            << lst;
        const std::string title =
            "\n\n COVARIANCE OF GERERAL-HEAD-CELL FLOW OBSERVATIONS \n"
            " ------------------------------------------\n";
        // Compares two conditions, so it fails both when the title is missing for codes 0 and 11
        // and when it appears for -1.
        EXPECT_EQ(lst.find(title) != std::string::npos, print >= 0) << lst;
        if (print >= 0) {
            // The first layout: 1P with G12.3, names above the columns.
            EXPECT_NE(lst.find(" G1               8.00         2.00         1.00    \n"), std::string::npos) << lst;
        }
    }
}

// The last type read decides the print code of the weight printout: a later
// type without a matrix sets it to 0; a type whose matrix holds no
// observation still makes the weights a full matrix.
TEST(FlowObservationInput, PrintCodeOfTheLastTypeAndEmptyMatrices) {
    const std::string drob = "1 1 1\n1.0 1.0 1\n1 1\nD 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n'(F10.0)' 4\n2.0\n";
    const std::string rvob_diagonal = "1 1 1\n1.0 1.0 0\n1 1\nR 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n";
    const std::string rvob_full = "1 1 1\n1.0 1.0 1\n1 1\nR 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n'(F10.0)' 5\n3.0\n";
    // The file ends after item 2. With no groups declared, neither groups nor a matrix format are
    // asked for, even though the matrix flag is 1.
    const std::string gbob_empty = "0 0 0\n1.0 1.0 1\n";
    struct Case {
        const char* what;
        int second_slot, second_package;
        std::string second;
        int IPRNCOV;
        float second_weight;  // variance of flow observation 2, 0 for none
    };
    const std::vector<Case> cases = {
        {"a river file without a matrix after the drains", slot::RVOB, slot::RIV, rvob_diagonal, 0, 1.0f},
        {"a river file with a matrix after the drains", slot::RVOB, slot::RIV, rvob_full, 5, 3.0f},
        {"a matrix of no observation after the drains", slot::GBOB, slot::GHB, gbob_empty, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowWorld w(3, 3, 1, two_steps());
        w.setup_flows(w.obs_file(), "", {{slot::DROB, drob}, {c.second_slot, c.second}}, {slot::DRN, c.second_package},
                      false);
        EXPECT_EQ(w.sim.obs.IPRNCOV, c.IPRNCOV);
        EXPECT_EQ(w.sim.obs.IFULLCOV, 1);
        // The drain matrix holds 2.0 with a multiplier of 1.0. Reading the second type must not
        // disturb this block.
        EXPECT_EQ(w.flowwt(1, 1), 2.0f);
        if (c.second_weight > 0.0f) {
            EXPECT_EQ(w.flowwt(2, 2), c.second_weight);
            // Each type has its own block on the diagonal, so a drain flow and a river flow have
            // no covariance even when both files give a matrix.
            EXPECT_EQ(w.flowwt(1, 2), 0.0f);
        }
    }
}

// Errors collected to the end of the file, then the closing message.
TEST(FlowObservationInput, CollectedErrorsStopAtTheEndOfTheFile) {
    struct Case {
        const char* what;
        int type_slot;
        std::string file;
        std::vector<int> packages;
        std::string message;
        int times;  // how often the message appears
        std::string closing;
    };
    const std::string drn_closing = "\n ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)\n -- STOP EXECUTION (OBS1DRN6RP)\n";
    // The message counts show what each check runs over. Row 0.5 truncates to 0 and column 4.0
    // exceeds 3, giving two reports. A missing drain package is reported for both observations,
    // not once for the file. Layers 0 and 2 both lie outside a grid of one layer. The matrix with
    // 1 on the diagonal and 2 beside it has determinant 1 - 4 = -3, so it is not positive
    // definite.
    const std::vector<Case> cases = {
        {"row 0 and column NUMCOL+1",
         slot::DROB,
         "1 3 1\n1.0 1.0 0\n1 3\nD 1 5.0 -5.0 1.0 0 1\n1 0.5 1 1.0\n1 1 4.0 1.0\n1 3 3 1.0\n",
         {slot::DRN},
         "\n ROW OR COLUMN NUMBER INVALID -- STOP EXECUTION (OBS1DRN6RP)\n\n",
         2,
         drn_closing},
        {"the drain package not in the name file",
         slot::DROB,
         "1 1 2\n1.0 1.0 0\n2 1\nD1 1 5.0 -5.0 1.0 0 1\nD2 1 6.0 -5.0 1.0 0 1\n1 1 1 1.0\n",
         {},
         "\n DRAIN PACKAGE IS NOT OPEN -- STOP EXECUTION (OBS1DRN6RP)\n",
         2,
         drn_closing},
        {"the stream package not in the name file",
         slot::STOB,
         "1 1 1\n1.0 1.0 0\n1 1\nS1 1 5.0 -5.0 1.0 0 1\n7 2 1.0\n",
         {},
         "\n STREAMFLOW-ROUTING PACKAGE IS NOT OPEN -- STOP EXECUTION (OBS1STR6RP)\n",
         1,
         "\n ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)\n -- STOP EXECUTION (OBS1STR6RP)\n"},
        {"a constant-head layer outside the grid",
         slot::CHOB,
         "1 2 1\n1.0 1.0 0\n1 2\nC 1 5.0 -5.0 1.0 0 1\n0 1 1 1.0\n2 1 1 1.0\n",
         {},
         "\n ROW OR COLUMN NUMBER INVALID -- STOP EXECUTION (OBS1BAS6FRP)\n\n",
         2,
         "\n ERROR:  SEE ABOVE FOR ERROR MESSAGE AND \"STOP EXECUTION\" (OBS1BAS6FRP)\n"},
        {"fewer flow observations than declared",
         slot::DROB,
         "1 1 2\n1.0 1.0 0\n1 1\nD 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n",
         {slot::DRN},
         "HOLD      1 FLOW OBSERVATIONS AND      1 CELLS,\n BUT ITEM 1 DECLARES      2 FLOW OBSERVATIONS AND      1 "
         "CELLS -- STOP EXECUTION (OBS1DRN6RP)\n",
         1,
         drn_closing},
        {"more flow observations and cells than declared",
         slot::DROB,
         "1 1 1\n1.0 1.0 0\n2 2\nD1 1 5.0 -5.0 1.0 0 1\nD2 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n1 1 2 1.0\n",
         {slot::DRN},
         "HOLD      2 FLOW OBSERVATIONS AND      2 CELLS,\n BUT ITEM 1 DECLARES      1 FLOW OBSERVATIONS AND      1 "
         "CELLS -- STOP EXECUTION (OBS1DRN6RP)\n",
         1,
         drn_closing},
        {"a covariance matrix that is not positive definite",
         slot::DROB,
         "1 1 2\n1.0 1.0 1\n2 1\nD1 1 5.0 -5.0 1.0 0 1\nD2 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n'(2F5.0)' -1\n"
         "  1.0  2.0\n  0.0  1.0\n",
         {slot::DRN},
         "IS NOT POSITIVE DEFINITE: ITS WEIGHTS CANNOT BE FORMED -- STOP EXECUTION (OBS1DRN6RP)\n",
         1,
         drn_closing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowWorld w(3, 3, 1, two_steps());
        const std::string lst = w.stops([&] {
            w.setup_flows(w.obs_file(), "", {{c.type_slot, c.file}}, c.packages, false);
        });
        int n = 0;
        // Counts every occurrence, since finding the message once would not show that the reader
        // went on to the next bad line.
        for (std::size_t p = lst.find(c.message); p != std::string::npos; p = lst.find(c.message, p + 1)) ++n;
        EXPECT_EQ(n, c.times) << lst;
        // Every message comes before the closing one, which ends the listing.
        const std::size_t closing = lst.rfind(c.closing);
        ASSERT_NE(closing, std::string::npos) << lst;
        // Nothing may be written after the closing message, so its end has to coincide with the
        // end of the listing.
        EXPECT_EQ(closing + c.closing.size(), lst.size());
        EXPECT_LT(lst.rfind(c.message), closing);
        EXPECT_EQ(w.sim.IFAIL, 1);
    }
}

// Input that stops the reader at once, naming the file and what it was
// reading.
TEST(FlowObservationInput, BadInputStopsNamingTheFileAndItem) {
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    // The second line is left open after the time multiplier, so each case adds its own variance
    // multiplier and matrix flag before going on with the later items.
    const std::string one = "1 1 1\n1.0 ";
    // The cases follow the order of the items, each one valid up to the point that fails. Several
    // expected messages end at the quote that opens the file name, so the name itself is not
    // compared. A negative number of observations is an error, unlike a negative number of cells,
    // which the first test accepts.
    const std::vector<Case> cases = {
        {"a negative count in item 1", "1 -1 1\n", "(ITEM 1 OF THE DROB FILE ON UNIT  32, FILE \""},
        {"a count in item 1 that is not an integer", "1 x 1\n", " : ERROR CONVERTING \"x\" TO AN INTEGER"},
        {"a variance multiplier of 0", one + "0.0 0\n",
         "THE VARIANCE MULTIPLIER (QVARMULT, ITEM 2) OF THE DROB FILE ON UNIT  32 (FILE \""},
        {"a file ending before item 3", one + "1.0 0\n", "ERROR READING ITEM 3 OF THE DROB FILE ON UNIT   32"},
        {"a negative number of flow observations", one + "1.0 0\n-1 1\n", "GROUP     1 OF THE DROB FILE ON UNIT  32"},
        {"a reference period that does not read", one + "1.0 0\n1 1\nD x 5.0 -5.0 1.0 0 1\n",
         "ERROR READING ITEM 4 OF THE DROB FILE ON UNIT   32"},
        {"a cell line cut short", one + "1.0 0\n1 1\nD 1 5.0 -5.0 1.0 0 1\n1 1\n",
         "ERROR READING ITEM 5 OF THE DROB FILE ON UNIT   32"},
        {"a format that does not compile", one + "1.0 1\n1 1\nD 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n'(3Q8.0)' 0\n1.0\n",
         "ERROR: THE FORMAT \"(3Q8.0)\" OF ITEM 6 OF THE DROB FILE ON UNIT  32 (FILE \""},
        {"a row that does not read with its format",
         one + "1.0 1\n1 1\nD 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n'(F8.0)' 0\n   abc\n",
         "ERROR READING ITEM 7 OF THE DROB FILE ON UNIT   32"},
        {"a format without a field for a value",
         one + "1.0 1\n1 1\nD 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n'(10X)' 0\n       1.0\n",
         "ERROR READING ITEM 7 OF THE DROB FILE ON UNIT   32"},
        {"a matrix that ends early", one + "1.0 1\n1 1\nD 1 5.0 -5.0 1.0 0 1\n1 1 1 1.0\n'(F8.0)' 0\n",
         " IN ROW     1 OF THE COVARIANCE MATRIX: END OF FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowWorld w(3, 3, 1, two_steps());
        const std::string lst = w.stops([&] {
            w.setup_flows(w.obs_file(), "", {{slot::DROB, c.file}}, {slot::DRN}, false);
        });
        EXPECT_NE(lst.find(c.message), std::string::npos) << lst;
        // These errors leave the rest of the file unreadable, so the reader stops on the spot and
        // never reaches the closing message of the collected errors.
        EXPECT_EQ(lst.find("ERROR: SEARCH ABOVE"), std::string::npos);
    }
}

TEST(FlowObservationInput, FlowObservationsWithoutTheObsFileAreSwitchedOff) {
    FlowWorld w(3, 3, 1, two_steps());
    // Both files hold item 1 alone. That is enough, because the types are switched off before
    // groups and cells would be read.
    w.setup_flows("", "", {{slot::DROB, "1 1 1\n"}, {slot::CHOB, "1 1 1\n"}}, {slot::DRN});
    // Clearing the unit number is what marks a type as off. The drain type is cleared although its
    // package is listed.
    EXPECT_EQ(w.sim.TYPEUNIT[slot::DROB], 0);
    EXPECT_EQ(w.sim.TYPEUNIT[slot::CHOB], 0);
    // The counts stay at zero although each file declares one group and one flow, so nothing is
    // reserved for types that are off.
    EXPECT_EQ(w.sim.obs.NQ, 0);
    EXPECT_EQ(w.sim.obs.NQT, 0);
    const std::string lst = w.listing();
    // The heading with the unit is still written before the warning, and the warning takes the
    // place of the echo of the counts.
    EXPECT_NE(lst.find("\n OBS1DRN6 -- OBSERVATION PROCESS (DRAIN FLOW OBSERVATIONS)\n VERSION 1.0, 10/15/98\n"
                       " INPUT READ FROM UNIT   32\n"
                       "\n WARNING: OBSERVATION (OBS) FILE IS NOT LISTED BUT THE DRN OBSERVATION\n"
                       " FILE (DROB) IS LISTED -- TURNING OFF DRN OBSERVATIONS (OBS1DRN6AL)\n"),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find(" FILE (CHOB) IS LISTED -- TURNING OFF CHD OBSERVATIONS (OBS1BAS6FAL)\n"), std::string::npos);
}
