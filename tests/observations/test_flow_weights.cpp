// The weight matrix of the non-head observations: weights from variances,
// the inverse and its square root of a covariance matrix, the logarithm of
// the determinant of the weights, the printouts and the file "._wt".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "observations/flow_world.hpp"
#include "support/text_unit.hpp"

using namespace otest;

namespace {

std::vector<Period> one_steady() { return {Period{1.0f, 1, 1.0f, 1}}; }

const char* kHob = "1 0 0\n1.0 1.0\nH 1 1 1 1 0.0 0 0 5.0 0.5 0 1\n";

// A river file of n observations of one cell; with a covariance block when
// MATRIX is not empty (rows of n values read by (3F10.0)).
std::string river_file(const std::vector<float>& variances, const std::string& matrix = {}, int print = 0) {
    const int n = static_cast<int>(variances.size());
    std::string f = std::string("1 1 ") + std::to_string(n) + "\n1.0 1.0 " + (matrix.empty() ? "0" : "1") + "\n" +
                    std::to_string(n) + " 1\n";
    for (int k = 0; k < n; ++k)
        f += std::string("R") + std::to_string(k + 1) + " 1 0.0 -5.0 " +
             std::to_string(variances[static_cast<std::size_t>(k)]) + " 0 1\n";
    f += "1 1 1 1.0\n";
    if (!matrix.empty()) f += std::string("'(3F10.0)' ") + std::to_string(print) + "\n" + matrix;
    return f;
}

std::string allfiles(const FlowWorld& w) { return w.box.path("run") + " 0 ALLFILES\n"; }

}  // namespace

TEST(FlowObservationWeights, VariancesGiveADiagonalMatrixAndTheVectorFile) {
    FlowWorld w(3, 3, 1, one_steady());
    w.setup_flows(allfiles(w), kHob, {{slot::RVOB, river_file({4.0f, 9.0f})}}, {slot::RIV});
    EXPECT_FLOAT_EQ(w.flowwt(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(w.flowwt(2, 2), 1.0f / 9.0f);
    EXPECT_EQ(w.flowwt(1, 2), 0.0f);
    EXPECT_FLOAT_EQ(w.flowwtsq(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(w.flowwtsq(2, 2), 1.0f / 3.0f);
    EXPECT_NEAR(w.sim.obs.QWTLNDET, std::log(0.25) + std::log(1.0 / 9.0), 1e-6);
    EXPECT_EQ(w.box.read("run._wt"),
              " VECTOR\n"
              "         3\n"
              "   2.000000    \n"
              "  0.2500000    \n"
              "  0.1111111    \n");
    // Nothing is printed for diagonal weights.
    EXPECT_EQ(w.listing().find("WEIGHT MATRIX"), std::string::npos);
}

// The 3 x 3 covariance matrix C = [[4, 1, 0.5], [1, 3, -1], [0.5, -1, 2]]:
// the weights are its inverse, their square root squares to them, and the
// logarithm of the determinant of the weights is -ln det C. The compressed
// file holds the head weight and then the nine elements column by column.
TEST(FlowObservationWeights, CovarianceMatrixGivesItsInverseAndTheCompressedFile) {
    const double C[3][3] = {{4.0, 1.0, 0.5}, {1.0, 3.0, -1.0}, {0.5, -1.0, 2.0}};
    const std::string matrix =
        "       4.0       1.0       0.5\n"
        "       0.0       3.0      -1.0\n"
        "       0.0       0.0       2.0\n";
    for (const int print : {-1, 2}) {
        SCOPED_TRACE(print);
        FlowWorld w(3, 3, 1, one_steady());
        w.setup_flows(allfiles(w), kHob, {{slot::RVOB, river_file({1.0f, 1.0f, 1.0f}, matrix, print)}}, {slot::RIV});
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                double wc = 0.0, ss = 0.0;
                for (int k = 1; k <= 3; ++k) {
                    wc += w.flowwt(i, k) * C[k - 1][j - 1];
                    ss += w.flowwtsq(i, k) * w.flowwtsq(k, j);
                }
                EXPECT_NEAR(wc, i == j ? 1.0 : 0.0, 1e-6) << i << "," << j;
                EXPECT_NEAR(ss, w.flowwt(i, j), 1e-6) << i << "," << j;
                EXPECT_EQ(w.flowwtsq(i, j), w.flowwtsq(j, i));
            }
        }
        const double det = 4.0 * (3.0 * 2.0 - 1.0) - 1.0 * (1.0 * 2.0 + 0.5) + 0.5 * (-1.0 - 1.5);
        EXPECT_NEAR(w.sim.obs.QWTLNDET, -std::log(det), 1e-6);

        const std::vector<std::string> lines = w.box.lines("run._wt");
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[0], " COMPRESSEDMATRIX");
        EXPECT_EQ(lines[1], "             10              4              4");
        EXPECT_EQ(lines[2], "                   1        2.000000    ");
        // Column c, row r of the flows at (NH + c - 1) x ND + NH + r.
        const int positions[9] = {6, 7, 8, 10, 11, 12, 14, 15, 16};
        for (int k = 0; k < 9; ++k) {
            const int c = k / 3 + 1, r = k % 3 + 1;
            const std::string& l = lines[static_cast<std::size_t>(3 + k)];
            EXPECT_EQ(std::stoi(l.substr(0, 20)), positions[k]);
            EXPECT_NEAR(std::stod(l.substr(25)), w.flowwt(r, c), 1e-6 * std::fabs(w.flowwt(r, c)));
        }
        const std::string lst = w.listing();
        const bool printed =
            lst.find("\n\n      WEIGHT MATRIX FOR HEAD DEP. FLOWS\n      -----") != std::string::npos &&
            lst.find("\n\n      SQUARE-ROOT OF FLOW WEIGHT MATRIX\n      -----") != std::string::npos;
        EXPECT_EQ(printed, print >= 0) << lst;
    }
}

// A covariance block without correlations weighs the observations exactly
// as the same variances given as statistics, the determinant included.
TEST(FlowObservationWeights, UncorrelatedMatrixEqualsTheSameVariances) {
    FlowWorld diagonal(3, 3, 1, one_steady());
    diagonal.setup_flows(diagonal.obs_file(), "", {{slot::RVOB, river_file({2.0f, 5.0f, 0.5f})}}, {slot::RIV});
    FlowWorld full(3, 3, 1, one_steady());
    full.setup_flows(full.obs_file(), "",
                     {{slot::RVOB, river_file({1.0f, 1.0f, 1.0f},
                                              "       2.0       0.0       0.0\n"
                                              "       0.0       5.0       0.0\n"
                                              "       0.0       0.0       0.5\n",
                                              -1)}},
                     {slot::RIV});
    ASSERT_EQ(full.sim.obs.IFULLCOV, 1);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            EXPECT_NEAR(full.flowwt(i, j), diagonal.flowwt(i, j), 1e-6 * diagonal.flowwt(i, i));
            EXPECT_NEAR(full.flowwtsq(i, j), diagonal.flowwtsq(i, j), 1e-6 * diagonal.flowwtsq(i, i));
        }
    }
    EXPECT_NEAR(full.sim.obs.QWTLNDET, diagonal.sim.obs.QWTLNDET, 1e-6);
    EXPECT_NEAR(diagonal.sim.obs.QWTLNDET, -std::log(2.0 * 5.0 * 0.5), 1e-6);
}

// One non-head observation with a covariance flag: its weight is 1 over its
// variance; its square root is printed and no weight file is written.
TEST(FlowObservationWeights, SingleObservationWithAMatrix) {
    FlowWorld w(3, 3, 1, one_steady());
    w.setup_flows(allfiles(w), "", {{slot::RVOB, river_file({1.0f}, "       4.0\n", 0)}}, {slot::RIV});
    EXPECT_FLOAT_EQ(w.flowwt(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(w.flowwtsq(1, 1), 0.5f);
    EXPECT_NEAR(w.sim.obs.QWTLNDET, std::log(0.25), 1e-7);
    EXPECT_FALSE(w.box.exists("run._wt"));
    const std::string lst = w.listing();
    EXPECT_NE(lst.find("\n\n      SQUARE-ROOT OF FLOW WEIGHT MATRIX\n      -------"), std::string::npos) << lst;
    EXPECT_EQ(lst.find("WEIGHT MATRIX FOR HEAD DEP. FLOWS"), std::string::npos);
}

// A weight file that cannot be opened is a warning that names it.
TEST(FlowObservationWeights, WeightFileThatCannotBeOpenedIsAWarning) {
    FlowWorld w(3, 3, 1, one_steady());
    const std::string base = w.box.path("no-such-folder/run");
    w.setup_flows(base + " 0 ALLFILES\n", "", {{slot::RVOB, river_file({4.0f})}}, {slot::RIV});
    EXPECT_FLOAT_EQ(w.flowwt(1, 1), 0.25f);
    EXPECT_NE(w.listing().find("\n WARNING: THE WEIGHT-MATRIX FILE \"" + base +
                               "._wt\" CANNOT BE OPENED (NO FREE UNIT FROM 7 TO 1000, OR THE OPEN FAILED)\n"
                               " -- THE RUN GOES ON WITHOUT IT (OBS1BAS6QM)\n"),
              std::string::npos)
        << w.listing();
}

TEST(FlowObservationWeights, CompressedFileRefusesCountsThatDoNotAddUp) {
    vtest::TextUnit out(6);
    ASSERT_TRUE(out.io.open(7, out.box.path("w._wt"), FileStatus::Replace, FileForm::Formatted).ok);
    const float OBSWT[1] = {2.0f}, FLOWWT[1] = {0.5f};
    SOBS1BAS6WCM(out.io, 6, 7, 3, 1, 1, OBSWT, FLOWWT, 1);
    out.io.close(7);
    EXPECT_TRUE(out.box.lines("w._wt").empty());
    const std::vector<std::string> expected = {
        "",
        " *** WARNING: PROGRAMMER ERROR -- ND NOT EQUAL TO NH+NDMH IN SOBS1BAS6WCM:",
        "  ND =          3",
        "  NH =          1",
        "NDMH =          1",
        "_wt FILE NOT CORRECTLY PRODUCED ***"};
    EXPECT_EQ(out.lines(), expected);
}

// A variance or covariance so small that its weight overflows would make
// every weighted residual infinite: the run stops naming the observation,
// given as statistics (one variance of 1E-40) and as a covariance block
// (all three, so that the block itself is well conditioned) alike.
TEST(FlowObservationWeights, WeightThatIsNotFiniteStopsNamingTheObservation) {
    const std::string tiny =
        "     1E-40       0.0       0.0\n"
        "       0.0     1E-40       0.0\n"
        "       0.0       0.0     1E-40\n";
    for (const bool matrix : {false, true}) {
        SCOPED_TRACE(matrix);
        FlowWorld w(3, 3, 1, one_steady());
        std::string rivers = river_file({1.0f, 1.0f, 1.0f}, matrix ? tiny : std::string());
        if (!matrix) rivers.replace(rivers.find("-5.0 1.000000", rivers.find("R2")) + 5, 8, "1E-40");
        bool stopped = false;
        try {
            w.setup_flows(allfiles(w), kHob, {{slot::RVOB, rivers}}, {slot::RIV});
        } catch (const vld::StopRun&) {
            stopped = true;
        }
        EXPECT_TRUE(stopped);
        const std::string first = matrix ? "R1" : "R2";
        EXPECT_NE(w.listing().find("ERROR: THE WEIGHT OF OBSERVATION \"" + first), std::string::npos) << w.listing();
    }
}
