// The PES file in whole runs of the executable: the echo of its control
// items and the rules that change them, the prior-information equations and
// the correlated prior as they are read and weighted, the factor on the
// sensitivity criteria, and every input error, each of which stops the run
// with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "estimation/estimation_model.hpp"

using namespace etest;

namespace {

// Items 2 to 4 of an ordinary run (no screen output); item 1 and item 5 are
// each case's own.
const std::string kItems2To4 = "0 -1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n";
const std::string kItem1 = "3 0.5 0.0001 0.0\n";

struct InputError {
    const char* name;
    std::string pes;
    std::string message;  // text the listing holds
    friend void PrintTo(const InputError& c, std::ostream* os) { *os << c.name; }
};

const InputError kInputErrors[] = {
    {"NegativeMaxIter", "-1 0.5 0.0001 0.0\n" + kItems2To4 + "0 0 0\n",
     "\n ERROR: MAX-ITER IS LESS THAN ZERO -- STOP EXECUTION (PES1BAS6AL)\n"},
    {"IbeflgOutOfRange", kItem1 + "3 -1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 0\n",
     "\n\n ERROR: IBEFLG MUST BE 0, 1, OR 2 -- STOP EXECUTION (PES1BAS6AL)\n"},
    {"IycflgOutOfRange", kItem1 + "0 -2 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 0\n",
     "\n\n ERROR: IYCFLG MUST BE -1, 0, 1, OR 2 -- STOP EXECUTION (PES1BAS6AL)\n"},
    {"IycflgNeedsMaxIterZero", kItem1 + "0 1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 0\n",
     "\n\n ERROR: MAX-ITER MUST BE SET TO 0 WHEN IYCFLG > 0 -- STOP EXECUTION (PES1BAS6AL)\n"},
    {"IapNeitherZeroNorOne", kItem1 + "0 -1 1 0 0 0.0 0.001 1.5 2\n0 0 0\n0.08 0.0 0\n0 0 0\n",
     "\n\n ERROR: IAP MUST BE 0 OR 1 -- STOP EXECUTION (PES1BAS6AL)\n"},
    {"NegativeCount", kItem1 + kItems2To4 + "0 -1 0\n",
     " ERROR: NPNG, IPR AND MPR OF ITEM 5 OF THE PES FILE MUST NOT BE NEGATIVE\n -- STOP EXECUTION (PES1BAS6AL)\n"},
    {"EndsBeforeItem4", kItem1 + "0 -1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n",
     " ERROR READING ITEM 4 (CSA, FCONV, LASTX) OF THE PES FILE ON UNIT  23 (m.pes): END OF FILE\n"},
    {"EndsInsideTheNpngNames", kItem1 + kItems2To4 + "2 0 0\nQ_WELL\n",
     " ERROR READING ITEM 6 (THE NPNG PARAMETER NAMES) OF THE PES FILE ON UNIT  23 (m.pes): END OF FILE\n"},
    {"UndefinedNpngName", kItem1 + kItems2To4 + "1 0 0\nnope\n",
     "\n ERROR: PARAMETER NAME \"NOPE\" NOT DEFINED\n -- STOP EXECUTION (PES1BAS6RP)\n"},
    // Found without regard to case, but a well rate is no usually positive type.
    {"NpngOfAWellRate", kItem1 + kItems2To4 + "1 0 0\nq_well\n",
     "\n IPNG(  1)=  3; PARTYP(  3)= Q   \n"
     " INCLUSION OF THIS PARAMETER IN IPNG IS WRONG OR UNNECESSARY   -- STOP EXECUTION (PES1BAS6CK)\n"},
    {"EquationWithoutEquals", kItem1 + kItems2To4 + "0 0 1\nP1 0.001 RCH_W STAT 0.1 2 5\n",
     " \"=\" NOT FOUND IN PRIOR-INFORMATION EQUATION \"P1\"\n -- STOP EXECUTION (SPES1BAS6PI)\n"},
    {"CoefficientWithoutAsterisk", kItem1 + kItems2To4 + "0 0 1\nP1 0.001 = 2.0 RCH_W STAT 0.1 2 5\n",
     "\n \"*\" SYMBOL NOT FOUND IN PRIOR-INFORMATION EQUATION \"P1\"\n -- STOP EXECUTION\n"},
    {"UndefinedNameInEquation", kItem1 + kItems2To4 + "0 0 1\nP1 0.001 = RCH_X STAT 0.1 2 5\n",
     "\n PARAMETER NAME \"RCH_X\" IN PRIOR-INFORMATION EQUATION \"P1\"\n NOT FOUND -- STOP EXECUTION (SPES1BAS6PI)\n"},
    {"LogParameterWithAnotherTerm", kItem1 + kItems2To4 + "0 0 1\nP1 2.0 = C_EDGE + RCH_W STAT 0.1 1 5\n",
     "\n PRIOR-INFORMATION EQUATION \"P1\" CONTAINS A LOG-TRANSFORMED PARAMETER\n AND MORE THAN ONE PARAMETER\n"
     " -- STOP EXECUTION (SPES1BAS6PI)\n"},
    {"StatFlagOfALogStatistic", kItem1 + kItems2To4 + "0 0 1\nP1 0.001 = RCH_W STAT 0.1 10 5\n",
     "\n *** ERROR: PRIOR-INFORMATION EQUATION \"P1\" USES AN INVALID VALUE OF\n STAT-FLAG (STAT-FLAG =    10).  "
     "FOR AN EQUATION CONTAINING PARAMETERS\n THAT ARE NOT LOG-TRANSFORMED, STAT-FLAG MUST BE 0, 1, OR 2.\n"
     " -- STOP EXECUTION (SPES1BAS6PI)\n"},
    {"StatFlagThreeOnALogParameter", kItem1 + kItems2To4 + "0 0 1\nP1 2.0 = C_EDGE STAT 0.1 3 5\n",
     " STAT-FLAG (STAT-FLAG =     3).  FOR AN EQUATION CONTAINING A LOG-TRANSFORMED\n"
     " PARAMETER, STAT-FLAG MUST BE 0, 1, 2, 10, 11, OR 12.\n -- STOP EXECUTION (SPES1BAS6PI)\n"},
    {"ZeroVariance", kItem1 + kItems2To4 + "0 0 1\nP1 0.001 = RCH_W STAT 0.0 1 5\n",
     "\n ERROR: THE VARIANCE FOR EQUATION \"P1\"  EVALUATES AS ZERO\n -- STOP EXECUTION (SPES1BAS6PI)\n"},
    // An equation without a parameter adds a residual no estimate can change.
    {"EquationWithoutTerms", kItem1 + kItems2To4 + "0 0 1\nP1 0.001 = STAT 0.1 2 5\n",
     "\n PRIOR-INFORMATION EQUATION \"P1\" HAS NO TERM WITH A NONZERO COEFFICIENT\n -- STOP EXECUTION (SPES1BAS6PI)\n"},
    {"EquationWithAZeroCoefficient", kItem1 + kItems2To4 + "0 0 1\nP1 0.001 = 0.0 * RCH_W STAT 0.1 2 5\n",
     "\n PRIOR-INFORMATION EQUATION \"P1\" HAS NO TERM WITH A NONZERO COEFFICIENT\n"},
    // A negative variance, and a coefficient of variation below -1 of a
    // log-transformed value, would give weights that are not numbers.
    {"NegativeVariance", kItem1 + kItems2To4 + "0 0 1\nP1 0.001 = RCH_W STAT -0.1 0 5\n",
     "\n ERROR: THE VARIANCE FOR EQUATION \"P1\" EVALUATES AS -0.1000    ; IT MUST BE ABOVE ZERO\n"
     " -- STOP EXECUTION (SPES1BAS6PI)\n"},
    {"LogOfANegativeVarianceTerm", kItem1 + kItems2To4 + "0 0 1\nP1 2.0 = C_EDGE STAT -5.0 0 5\n",
     "\n ERROR: THE VARIANCE FOR EQUATION \"P1\" EVALUATES AS         NaN; IT MUST BE ABOVE ZERO\n"},
    // The logarithm of the prior value is taken: it must be positive.
    {"LogEquationWithNonPositivePrior", kItem1 + kItems2To4 + "0 0 1\nP1 0.0 = C_EDGE STAT 0.1 10 5\n",
     "\n ERROR: PRIOR-INFORMATION EQUATION \"P1\" IS ON A LOG-TRANSFORMED PARAMETER, SO ITS PRIOR VALUE MUST BE > 0\n"
     " -- STOP EXECUTION (SPES1BAS6PI)\n"},
    {"EquationsEndEarly", kItem1 + kItems2To4 + "0 0 2\nP1 0.001 = RCH_W STAT 0.1 2 5\n",
     "\n END-OF-FILE REACHED DURING ATTEMPT TO READ PRIOR INFORMATION--STOP EXECUTION\n"},
    // Errors of the correlated prior are collected, then the run stops.
    {"CorrelatedPriorOnAnUndefinedName", kItem1 + kItems2To4 + "0 1 0\nNOPE 1.0 3\n0\n1.0\n",
     "\n \"NOPE\" IN ITEM 7 IS NOT DEFINED AS A PARAMETER -- STOP EXECUTION (SPES1BAS6WR)\n"},
    {"CorrelatedPriorOnALogParameterAtZero", kItem1 + kItems2To4 + "0 1 0\nC_EDGE 0.0 3\n0\n1.0\n",
     "\n PARAMETER IS LOG-TRANSFORMED - VALUE MUST BE > 0 FOR PRIOR    4 -- STOP EXECUTION (SPES1BAS6WR)\n"},
    {"CorrelatedPriorNotPositiveDefinite",
     kItem1 + kItems2To4 + "0 2 0\nRCH_W 0.001 3\nRCH_E 0.0005 3\n0\n1.0 2.0\n2.0 1.0\n",
     "\n ERROR: THE VARIANCE-COVARIANCE MATRIX OF THE CORRELATED PRIOR INFORMATION (ITEM 7 OF THE PES FILE)\n"
     " IS NOT POSITIVE DEFINITE -- STOP EXECUTION (SPES1BAS6WR)\n"},
    {"CorrelatedPriorWeightsOverflow", kItem1 + kItems2To4 + "0 1 0\nRCH_W 0.001 3\n0\n1.0E-40\n",
     "\n ERROR: THE WEIGHT MATRIX OF THE CORRELATED PRIOR INFORMATION (ITEM 7 OF THE PES FILE)\n"
     " IS NOT FINITE: ITS VARIANCES ARE TOO SMALL -- STOP EXECUTION (SPES1BAS6WR)\n"},
    {"CorrelatedPriorEndsEarly", kItem1 + kItems2To4 + "0 2 0\nRCH_W 0.001 3\n",
     " ERROR READING ITEM 7 (CORRELATED PRIOR INFORMATION, PARAMETER 2) OF THE PES FILE ON UNIT  23 (m.pes)"},
};

class PesInputError : public ::testing::TestWithParam<InputError> {};

// The listing of a run that must end normally.
std::string listing_of_normal_run(const Sandbox& box, const std::string& pes) {
    const vtest::RunResult r = run_with_pes(box, pes);
    const std::string lst = box.read("m.lst");
    EXPECT_EQ(r.status, 0) << r.screen << tail_of(lst);
    return lst;
}

}  // namespace

TEST_P(PesInputError, StopsWithItsMessage) {
    Sandbox box;
    const vtest::RunResult r = run_with_pes(box, GetParam().pes);
    const std::string lst = box.read("m.lst");
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_NE(lst.find(GetParam().message), std::string::npos) << tail_of(lst);
    EXPECT_EQ(lst.find("PARAMETER-ESTIMATION ITERATION NO."), std::string::npos);  // no update was made
    if (GetParam().pes.find("\n0 1 0\n") != std::string::npos) {
        EXPECT_NE(lst.find("\n ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)\n -- STOP EXECUTION (PES1BAS6RP)\n"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(EstimationInput, PesInputError, ::testing::ValuesIn(kInputErrors),
                         [](const ::testing::TestParamInfo<InputError>& i) { return std::string(i.param.name); });

// A correlated prior on a parameter that is not estimated is an error,
// collected and then reported with the others.
TEST(EstimationInput, CorrelatedPriorOnAnUnestimatedParameter) {
    Sandbox box;
    write_estimation(box, kItem1 + kItems2To4 + "0 1 0\nQ_WELL -50.0 3\n0\n1.0\n");
    box.write("m.sen",
              "4 0 0 4\n0 0 0 0\nRCH_W 1 0 0.002 1.0E-6 1.0E4 0.0001\nRCH_E 1 0 0.00025 1.0E-6 1.0E4 0.0001\n"
              "Q_WELL 0 0 -50.0 -1000.0 0.0 1.0\nC_EDGE 1 1 0.5 1.0E-6 1.0E4 1.0\n");
    const vtest::RunResult r = box.run({"m.nam"});
    const std::string lst = box.read("m.lst");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(lst.find("\n CAN NOT USE AN UNESTIMATED PARAMETER    3 -- STOP EXECUTION (SPES1BAS6WR)\n"),
              std::string::npos)
        << tail_of(lst);
    EXPECT_NE(lst.find("\n ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)\n -- STOP EXECUTION (PES1BAS6RP)\n"),
              std::string::npos);
}

// MAX-ITER 0 makes one iteration that converges at once, with a change of
// at most 1.0E-6; RMAR 0 becomes 0.001. The echo of items 1 to 5.
TEST(EstimationInput, EchoAndTheRulesOfMaxIterZeroAndRmar) {
    Sandbox box;
    const std::string lst =
        listing_of_normal_run(box, "# comment\n0 0.5 0.0001 0.0\n0 -1 1 0 0 0.0 0.0 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 0\n");
    const std::string echo =
        "\n"
        " PES1BAS6 -- PARAMETER-ESTIMATION PROCESS, VERSION 1.0, 07/22/99\n"
        " INPUT READ FROM UNIT   23\n"
        " # comment\n"
        "\n"
        " MAXIMUM NUMBER OF PARAMETER-ESTIMATION ITERATIONS (MAX-ITER)  =     0\n"
        " MAXIMUM PARAMETER CORRECTION (MAX-CHANGE) ------------------- = 0.50000    \n"
        " CLOSURE CRITERION (TOL) ------------------------------------- = 0.10000E-03\n"
        " SUM OF SQUARES CLOSURE CRITERION (SOSC) --------------------- = 0.00000E+00\n"
        "\n"
        " MAX-ITER SPECIFIED AS ZERO -- MAX-CHANGE HAS BEEN SET TO  1.0E-06 AND TOL HAS\n"
        " BEEN SET TO  1.0E+35 TO FORCE CONVERGENCE IN ONE PARAMETER-ESTIMATION ITERATION\n"
        "\n"
        " FLAG TO GENERATE INPUT NEEDED BY KORBEL (IBEFLG) -------- =     0\n"
        " FLAG TO GENERATE INPUT NEEDED BY VESTRIM (IYCFLG) -------- =    -1\n"
        " OMIT PRINTING TO SCREEN (IF = 1) (IOSTAR) ------------------- =     1\n"
        " ADJUST GAUSS-NEWTON MATRIX WITH NEWTON UPDATES (IF = 1)(NOPT) =     0\n"
        " NUMBER OF FLETCHER-REEVES ITERATIONS (NFIT) ----------------- =     0\n"
        " CRITERION FOR ADDING MATRIX R (SOSR) ------------------------ = 0.00000E+00\n"
        " VALUE USED TO INCREMENT MARQUARDT PARAMETER (RMAR) ---------- = 0.00000E+00\n"
        " MARQUARDT PARAMETER MULTIPLIER (RMARM) ---------------------- =  1.5000    \n"
        " APPLY MAX-CHANGE IN REGRESSION SPACE (IF = 1) (IAP) --------- =     0\n"
        "\n"
        " *** RMAR MUST BE > 0.  IT HAS BEEN SET TO 0.001\n"
        "\n"
        " FORMAT CODE FOR COVARIANCE AND CORRELATION MATRICES (IPRCOV)  =     0\n"
        " PRINT PARAMETER-ESTIMATION STATISTICS\n"
        "     EACH ITERATION (IF > 0)  (IPRINT) ----------------------- =     0\n"
        " PRINT EIGENVALUES AND EIGENVECTORS OF\n"
        "     COVARIANCE MATRIX (IF > 0)  (LPRINT) -------------------- =     0\n"
        "\n"
        " SEARCH DIRECTION ADJUSTMENT PARAMETER (CSA) ----------------- = 0.80000E-01\n"
        " MODIFY CONVERGENCE CRITERIA (IF > 0) (FCONV) ---------------- = 0.00000E+00\n"
        " CALCULATE SENSITIVITIES USING FINAL\n"
        "     PARAMETER ESTIMATES (IF > 0) (LASTX) -------------------- =     0\n"
        "\n"
        " NUMBER OF USUALLY POS. PARAMETERS THAT MAY BE NEGATIVE (NPNG) =     0\n"
        " NUMBER OF PARAMETERS WITH CORRELATED PRIOR INFORMATION (IPR)  =     0\n"
        " NUMBER OF PRIOR-INFORMATION EQUATIONS (MPR) ----------------- =     0\n";
    EXPECT_NE(lst.find(echo), std::string::npos) << lst.substr(0, 12000);
    EXPECT_EQ(occurrences(lst, "PARAMETER-ESTIMATION ITERATION NO."), 1);
    // The update, the estimation history and the end of the run.
    EXPECT_EQ(occurrences(lst, "\n *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***\n"), 3);
    EXPECT_EQ(occurrences(box.read("mobs._b"), " PARAMETER-VALUE SET "), 2);  // the iteration and the final pass
    // The first set: name, ISENS, LN, value, limits and scaling factor.
    const std::string first_set =
        " PARAMETER-VALUE SET    1:\n"
        "RCH_W         1    0   0.200000E-02   0.100000E-05    10000.0       0.100000E-03\n"
        "RCH_E         1    0   0.250000E-03   0.100000E-05    10000.0       0.100000E-03\n"
        "Q_WELL        1    0   -50.0000       -1000.00       0.000000E+00   0.100000E-03\n"
        "C_EDGE        1    1   0.500000       0.100000E-05    10000.0        1.00000    \n";
    EXPECT_EQ(box.read("mobs._b").substr(0, first_set.size()), first_set);
    const std::vector<double> v = last_values(box);
    for (std::size_t i = 0; i < kStart.size(); ++i)
        EXPECT_NEAR(v[i], kStart[i].value, 2e-6 * std::fabs(kStart[i].value)) << kStart[i].name;
}

// IBEFLG 2 switches the sensitivity and estimation processes off: one pass
// of the observations only, with the F statistic of the four parameters and
// 15 - 4 degrees of freedom.
TEST(EstimationInput, ParameterSetModeRunsTheObservationsOnly) {
    Sandbox box;
    // With the base name NONE the mode reads no parameter sets and makes one pass.
    write_estimation(box, kItem1 + "2 -1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 0\n");
    box.write("m.obs", "NONE 0\n");
    const vtest::RunResult r = box.run({"m.nam"});
    const std::string lst = box.read("m.lst");
    EXPECT_EQ(r.status, 0) << r.screen << tail_of(lst);
    EXPECT_NE(lst.find("\n SEN AND PES PROCESSES ARE DEACTIVATED BECAUSE IBEFLG = 2 -- SECOND INPUT\n"
                       " FILE FOR KORBEL WILL BE GENERATED\n"),
              std::string::npos);
    EXPECT_NE(lst.find("\n F STATISTIC FOR BEALE'S MEASURE SET TO (FSTAT) -------------- =  3.3600    \n"),
              std::string::npos);
    EXPECT_EQ(lst.find("SOLVING PARAMETER SENSITIVITY"), std::string::npos);
    EXPECT_EQ(lst.find("PARAMETER-ESTIMATION ITERATION NO."), std::string::npos);
    EXPECT_EQ(lst.find("ITERATION    2 OF PARAMETER-ESTIMATION LOOP"), std::string::npos);
}

// The equations as read: coefficients with and without the asterisk, a sign
// word, STAT in lower case, and the variance of a statistic of a base-10
// logarithm.
TEST(EstimationInput, PriorEquationsAsReadAndWeighted) {
    Sandbox box;
    const std::string lst = listing_of_normal_run(box, "0 0.5 0.0001 0.0\n" + kItems2To4 +
                                                           "0 0 3\n"
                                                           "PRIOR1 2.5 = 1.0 * RCH_W + 2.0 * RCH_E STAT 0.1 1 3\n"
                                                           "P2 1.0 = - Q_WELL stat 1.0 0 1\n"
                                                           "PLOG 100.0 = C_EDGE STAT 0.5 12 4\n");
    const std::string table =
        " PRIOR1        2.500        1.000      RCH_W        0.1000        1       3\n"
        "         Additional term:   2.000      RCH_E     \n"
        " P2            1.000       -1.000      Q_WELL        1.000        0       1\n"
        " PLOG          100.0        1.000      C_EDGE       0.5000       12       4\n";
    EXPECT_NE(lst.find(table), std::string::npos) << lst.substr(lst.find("EQUATIONS OF PRIOR"), 1500);
    // The square roots of the weights: 1/0.1, 1, and for PLOG
    // 1/sqrt((ln 10)^2 (0.5 x 2)^2) = 0.434.
    const std::vector<std::string> rows = {" PRIOR1    ", " P2        ", " PLOG      "};
    const std::vector<std::string> roots = {"  10.0    ", "  1.00    ", " 0.434    "};
    const std::size_t sums = lst.find(" PARAMETER SUMS WITH PRIOR INFORMATION");
    ASSERT_NE(sums, std::string::npos);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::size_t at = lst.find("\n" + rows[k], sums);
        ASSERT_NE(at, std::string::npos) << rows[k];
        // Name, three values E10.3, then the root G10.3, each after a blank.
        EXPECT_EQ(lst.substr(at + 1 + 11 + 33, 11), " " + roots[k]) << rows[k];
    }
}

// A parameter in two equations draws the boxed warning; the run goes on to
// its end, where the warning flag is reported.
TEST(EstimationInput, ParameterInTwoEquationsIsAWarning) {
    Sandbox box;
    const vtest::RunResult r =
        run_with_pes(box, "0 0.5 0.0001 0.0\n" + kItems2To4 +
                              "0 0 2\nP1 0.001 = RCH_W STAT 0.1 2 5\nP2 0.001 = RCH_W STAT 0.1 2 5\n");
    const std::string lst = box.read("m.lst");
    EXPECT_NE(lst.find("\n ************************************************\n"
                       " *  WARNING: PARAMETER \"RCH_W     \" IS USED IN  *\n"
                       " *  MORE THAN ONE PRIOR-INFORMATION EQUATION    *\n"
                       " ************************************************\n"),
              std::string::npos);
    // The update, the estimation history and the end of the run.
    EXPECT_EQ(occurrences(lst, "\n *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***\n"), 3);
    EXPECT_NE(r.screen.find(" Error condition or warning reported"), std::string::npos) << r.screen;
    EXPECT_EQ(r.status, 1);
}

// One correlated-prior parameter with a coefficient of variation of 0.1 at
// the prior value 50: the variance is 25 and the weight 0.04.
TEST(EstimationInput, CorrelatedPriorWeightFromACoefficientOfVariation) {
    Sandbox box;
    const std::string lst =
        listing_of_normal_run(box, "0 0.5 0.0001 0.0\n" + kItems2To4 + "0 1 0\nRCH_W 50.0 3\n1\n0.1\n");
    const std::size_t at = lst.find("      WEIGHT MATRIX FOR CORRELATED PRIOR");
    ASSERT_NE(at, std::string::npos);
    const std::string block = lst.substr(at, 600);
    EXPECT_NE(block.find("4.0000E-02"), std::string::npos) << block;
    EXPECT_NE(block.find("0.2000"), std::string::npos) << block;  // the square root
}

// FCONV > 0 raises the sensitivity criteria by 10 FCONV x damping / TOL
// (the damping is 1 at the first pass), at most 1000; a factor below 10 is 1.
TEST(EstimationInput, FactorOnTheSensitivityCriteria) {
    const struct {
        const char* fconv;
        const char* factor;
    } cases[] = {{"0.000099", "    1.0000    "}, {"0.002", "    200.00    "}, {"1.0", "    1000.0    "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fconv);
        Sandbox box;
        run_with_pes(
            box, "1 0.5 0.0001 0.0\n0 -1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 " + std::string(c.fconv) + " 0\n0 0 0\n");
        const std::string lst = box.read("m.lst");
        const std::size_t at = lst.find(" CONVERGENCE CRITERIA INCREASED BY FACTOR OF");
        ASSERT_NE(at, std::string::npos) << tail_of(lst);
        std::string line = "\n\n CONVERGENCE CRITERIA INCREASED BY FACTOR OF";
        line += c.factor;
        line += "\n\n\n";
        EXPECT_EQ(lst.substr(at - 2, line.size()), line);
    }
}
