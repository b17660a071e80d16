// Advective-transport observation input: item 1 and its options, the
// porosity in both forms, paths and points with their coordinates,
// variances and times, the covariance matrix, and the errors that stop the
// run naming the ADV2 file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "advective/adv_world.hpp"
#include "global/parutl1.hpp"

using namespace atest;

namespace {

// Two layers of 10 with a bed of 10 below layer 1 (slices: top 10, bottom of
// layer 1 at 0, bed bottom -10, bottom of layer 2 at -20), 4 x 3 cells of
// 100; a transient period of 5 (2 steps) before the steady period of 100.
AdvWorld layered() {
    // The last field of each period is its steady-state flag, and the closing list names the
    // layers that have a bed beneath them. The short transient period comes first so that
    // observation times have to be shifted by its length of 5 and the tracking period is not the
    // first one.
    return AdvWorld(4, 3, 2, {Period{5.0f, 2, 1.0f, 0}, Period{100.0f, 1, 1.0f, 1}}, 100.0f, 100.0f, 10.0f, 10.0f, {1});
}

// Item 1 asks for 2 paths, 3 points, no output unit, KTFLG 1, forward tracking, a weak-sink
// fraction of 0.5 and tracking by unit. The porosities follow from the top down: layer 1, its bed,
// layer 2. A path line gives its number of points, then layer, row, column and their offsets. A
// point line gives a name, a cell with offsets, a statistic and type for X, Y and Z, the time and
// a plot symbol. The final 0 says that no covariance matrix follows.
const char* kLayered =
    "# two paths\n"
    "2 3 0 1 1 0.0 0.5 1\n"
    "CONSTANT 0.25\n"
    "CONSTANT 0.05\n"
    "CONSTANT 0.3\n"
    "1 1 2 1 0.0 0.0 0.0\n"
    "# the first point\n"
    "p1 2 1 3 0.5 0.0 -0.5 0.1 2 2.0 1 4.0 0 40.0 7\n"
    "2 2 3 4 0.0 0.0 0.0\n"
    "p2 1 3 4 0.0 0.5 0.5 1.0 0 1.0 0 1.0 0 10.0 1\n"
    "P3 1 3 4 -0.5 0.5 0.5 2.0 0 2.0 0 2.0 0 100.0 2\n"
    "0\n";

}  // namespace

// Observation entries run point by point in the order X, Y, Z, so point n owns entries 3n-2 to 3n:
// entries 4 to 6 belong to the second point and entry 9 is the Z of the third. The index
// arithmetic of the whole test rests on this order.
TEST(AdvectiveInput, LayeredFileEchoCoordinatesVariancesAndTimes) {
    AdvWorld w = layered();
    try {
        w.setup(kLayered);
    } catch (const StopRun&) {
        // A stop surfaces as an exception, and the reason for it stands only in the listing, so
        // the listing becomes the failure message.
        FAIL() << w.listing();
    }
    const Obs1Adv2& a = w.sim.adv;
    EXPECT_EQ(a.NPTH, 2);
    EXPECT_EQ(a.KTDIM, 3);
    EXPECT_EQ(a.KPERADV, 2);
    EXPECT_EQ(a.IADVHUF, 1 * 0);  // "1" asked, but no HUF2 file: by layer
    // One porosity slice for each of the two layers and one for the bed between them.
    EXPECT_EQ(a.NPOR, 3);
    EXPECT_EQ(w.sim.obs.NOBSADV, 3);
    // Three points times three coordinates; with no other observations in this world, ND equals
    // NDADV and the advective entries start at 1.
    EXPECT_EQ(w.sim.obs.NDADV, 9);
    EXPECT_EQ(w.sim.obs.ND, 9);
    EXPECT_EQ(w.sim.obs.IFIRSTAD, 1);
    EXPECT_EQ(w.sim.drv.obs_count.advective, 9);
    EXPECT_EQ(w.sim.obs.LASTOBSSTEP, 3);  // the first step of period 2

    // Point 1 in layer 2, column 3, row 1: X = 200 + 0 x 100, Y = 50,
    // Z at the top of layer 2 (-10).
    EXPECT_FLOAT_EQ(w.obsval(1), 200.0f);
    EXPECT_FLOAT_EQ(w.obsval(2), 50.0f);
    EXPECT_FLOAT_EQ(w.obsval(3), -10.0f);
    // Point 2 lies in row 3, column 4 with both offsets at 0.5: X = 350 + 0.5 x 100 and Y = 250 +
    // 0.5 x 100, the far corner of the grid. LOFF 0 puts Z midway between 10 and 0.
    EXPECT_FLOAT_EQ(w.obsval(4), 400.0f);
    EXPECT_FLOAT_EQ(w.obsval(5), 300.0f);
    EXPECT_FLOAT_EQ(w.obsval(6), 5.0f);
    EXPECT_FLOAT_EQ(w.obsval(9), 0.0f);  // LOFF -0.5: bottom of layer 1
    // Coefficient of variation 0.1 of X = 200: (0.1 x 200)^2; a standard
    // deviation 2 gives 4; a variance stays.
    EXPECT_FLOAT_EQ(w.flowwt(1, 1), 400.0f);
    // At this stage the diagonal holds variances, whatever the statistic type in the file; the
    // next entry was given as a variance of 4.0 and so agrees with this one by another route.
    EXPECT_FLOAT_EQ(w.flowwt(2, 2), 4.0f);
    EXPECT_FLOAT_EQ(w.flowwt(3, 3), 4.0f);
    EXPECT_FLOAT_EQ(w.flowwt(9, 9), 2.0f);
    EXPECT_FLOAT_EQ(w.obstime(1), 45.0f);  // 5 of period 1 plus 40
    // The third point is observed at 100, exactly the length of the steady period, which is still
    // accepted: 5 + 100.
    EXPECT_FLOAT_EQ(w.obstime(9), 105.0f);
    // Names are put in capitals and padded with blanks to 12 characters. Entry 6 is the last
    // coordinate of the second point, so the name is stored for the Y and Z entries too, although
    // the summary prints it only beside X.
    EXPECT_EQ(w.sim.drv.OBSNAM.at(1).view(), "P1          ");
    EXPECT_EQ(w.sim.drv.OBSNAM.at(6).view(), "P2          ");
    // Offset 8 from the start of the plot symbols is the ninth entry, which carries the symbol 2
    // of the third point.
    EXPECT_EQ(w.sim.IX.at(w.sim.obs.loc.PLOTSYM + 8), 2);
    // Layer porosity in slices 1 and 3, the bed's in slice 2.
    EXPECT_FLOAT_EQ(w.por(1, 2, 2), 0.25f);
    EXPECT_FLOAT_EQ(w.por(2, 2, 2), 0.05f);
    EXPECT_FLOAT_EQ(w.por(3, 2, 2), 0.3f);

    // The listing is compared as blocks of adjoining lines, so a change in order, spacing or
    // number format fails the test as well as a missing line.
    const std::string lst = w.listing();
    // The echo shows IADVHUF as it was read, 1; the warning that resets it to zero is printed
    // after it. That is why the stored value checked above differs from the printed one.
    const char* echo =
        "\n"
        " ADV2 -- OBSERVATION PROCESS (ADVECTIVE TRANSPORT OBSERVATIONS)\n"
        " VERSION 2.5.1, 07/09/2003\n"
        " INPUT READ FROM UNIT  31\n"
        " # two paths\n"
        "\n"
        " NUMBER OF PARTICLES ................................    2\n"
        " TOTAL NUMBER OF ADVECTIVE-TRANSPORT OBSERVATIONS ...    3\n"
        " OUTPUT UNIT NUMBER FOR ADVECTIVE-TRANSPORT INFO ....    0\n"
        "\n"
        " TWO- OR THREE-DIMENSIONAL TRACKING (KTDIM)..........    3\n"
        " PARTICLE-TRACKING TIME-STEP FLAG (KTFLG)............    1\n"
        " TIME STEP (IF KTFLG>1).............................. 0.00000000E+00\n"
        " FORWARD OR BACKWARD PARTICLE TRACKING (KTREV).......    1\n"
        " WEAK SINK FLAG/FRACTION............................. 0.50000000    \n"
        " TRACKING IN HYDROGEOLOGIC UNITS (IADVHUF)...........    1\n"
        "\n"
        " *** WARNING: THE HUF PACKAGE IS NOT ACTVE, IADVHUF WILL BE SET TO ZERO\n";
    EXPECT_NE(lst.find(echo), std::string::npos) << lst;
    // A comment line between items is echoed where it stands, here between the table heading and
    // the point. The range 1- 3 gives the entries of the point's three coordinates, and the time
    // is the 40 of the file, not the 45 kept as the simulation time.
    const char* path =
        "\n"
        "   PATH # 1 INITIAL LOCATION       \n"
        " LAYER   ROW    COL    LOFF    ROFF   COFF \n"
        "--------------------------------------------\n"
        "    1      2      1   0.000   0.000   0.000\n"
        "\n"
        "  OBSERVED INTERMEDIATE PATH LOCATION(S)   \n"
        " OBS #      ID            TIME         LAY ROW COL  LOFF   ROFF   COFF\n"
        "----------------------------------------------------------------------\n"
        " # the first point\n"
        "  1-  3 P1              40.000000       2   1   3  0.500  0.000 -0.500\n";
    EXPECT_NE(lst.find(path), std::string::npos) << lst;
    // The weight column shows the variance already worked out, 400 for a coefficient of variation
    // of 0.1 at X = 200, next to the statistic type as it was read.
    const char* summary =
        "\n"
        "\n"
        "SUMMARY OF ADVECTIVE-TRANSPORT OBSERVATIONS:\n"
        " OBS #     ID     DIRECTION  TIME           VALUE           WEIGHT         TYPE\n"
        "--------------------------------------------------------------------------------\n"
        "    1  P1             X    40.000000       200.00000       400.00000         2\n"
        "    2                 Y                    50.000000       4.0000000         1\n"
        "    3                 Z                   -10.000000       4.0000000         0\n";
    EXPECT_NE(lst.find(summary), std::string::npos) << lst;
    EXPECT_NE(lst.find(" 3D PARTICLE TRACKING USED IN ALL LAYERS"), std::string::npos);
}

// Item 1 is tried with seven words and with a word that is no number in eighth place; both leave
// IADVHUF at 0. The seventh word has no such leniency, as the bad-input test shows with an "x"
// there.
TEST(AdvectiveInput, OneLayerTracksTwoCoordinatesAndReadsTheEighthWordLeniently) {
    for (const char* item1 : {"1 1 0 1 1 0.0 0.0\n", "1 1 0 1 1 0.0 0.0 yes\n"}) {
        AdvWorld w(3, 2, 1, {Period{50.0f, 1, 1.0f, 1}});
        w.setup(std::string(item1) +
                "CONSTANT 0.2\n"
                "1 1 1 1 0.0 0.0 0.0\n"
                "A 1 2 3 0.0 0.0 0.0 0.1 2 5.0 1 0.0 9 50.0 1\n"
                "0\n");
        EXPECT_EQ(w.sim.adv.KTDIM, 2);
        EXPECT_EQ(w.sim.adv.IADVHUF, 0);
        // One point with two coordinates: a single layer makes no Z entry, though the point line
        // still has to carry the Z statistic and its type.
        EXPECT_EQ(w.sim.obs.ND, 2);
        // X = 250 with a coefficient of variation 0.1: 625. The Z statistic
        // (type 9) is not used in one layer.
        EXPECT_FLOAT_EQ(w.obsval(1), 250.0f);
        EXPECT_FLOAT_EQ(w.flowwt(1, 1), 625.0f);
        // Y is given a standard deviation of 5, so its variance is 25.
        EXPECT_FLOAT_EQ(w.flowwt(2, 2), 25.0f);
        EXPECT_NE(w.listing().find(" 2D PARTICLE TRACKING USED IN LAYER 1"), std::string::npos);
    }
}

// Two points in one layer make four entries, X and Y of A and then of B, hence a 4 x 4 matrix. The
// 99s below the diagonal are markers: one turning up in the result would mean that the lower
// triangle had been used.
TEST(AdvectiveInput, CovarianceMatrixReplacesTheStatistics) {
    AdvWorld w(3, 2, 1, {Period{50.0f, 1, 1.0f, 1}});
    w.setup(
        "1 2 0 1 1 0.0 0.0\n"
        "CONSTANT 0.2\n"
        "2 1 1 1 0.0 0.0 0.0\n"
        "A 1 2 3 0.0 0.0 0.0 0.1 2 5.0 1 0.0 0 10.0 1\n"
        "B 1 2 3 0.0 0.0 0.0 0.1 2 5.0 1 0.0 0 20.0 1\n"
        "1\n"
        "(4F6.0) 0\n"
        "   -4.    1.    0.    0.\n"
        "   99.    2.    0.    0.\n"
        "   99.   99.    3.   -1.\n"
        "   99.   99.   99.    5.\n");
    EXPECT_EQ(w.sim.obs.IFULLCOV, 1);
    // The statistic of X alone would have given (0.1 x 250)^2 = 625, so the 4 also shows that the
    // matrix took its place.
    EXPECT_FLOAT_EQ(w.flowwt(1, 1), 4.0f);  // negative diagonal counts as positive
    EXPECT_FLOAT_EQ(w.flowwt(1, 2), 1.0f);
    EXPECT_FLOAT_EQ(w.flowwt(2, 1), 1.0f);  // left of the diagonal: from above it
    // Only the diagonal loses its sign; a negative covariance is kept and mirrored, here from row
    // 3, column 4.
    EXPECT_FLOAT_EQ(w.flowwt(4, 3), -1.0f);
    EXPECT_FLOAT_EQ(w.flowwt(4, 4), 5.0f);
    EXPECT_NE(w.listing().find("      COV OF ADV-TR OBSERVTNS \n      -----"), std::string::npos);
}

// Parameter PL fills both layers through two clusters, and PB fills the bed through a cluster that
// names layer 1, the layer above it. The keyword is accepted in small letters and in the plural.
TEST(AdvectiveInput, PorosityParametersBuildThePorosity) {
    AdvWorld w = layered();
    w.setup(
        "1 1 0 1 1 0.0 0.0\n"
        "parameters 2 -1\n"
        "PL PRST 0.2 2\n"
        "1 NONE ALL\n"
        "2 NONE ALL\n"
        "PB PRCB 0.01 1\n"
        "1 NONE ALL\n"
        "1 1 1 1 0.0 0.0 0.0\n"
        "A 1 2 3 0.0 0.0 0.0 1.0 0 1.0 0 1.0 0 10.0 1\n"
        "0\n");
    EXPECT_EQ(w.sim.adv.NPPOR, 2);
    EXPECT_EQ(w.sim.par.PARSTATE[1], -1);
    EXPECT_EQ(w.sim.par.PARSTATE[2], -1);
    // The slices are filled from the parameter values by this call, so it has to come before the
    // porosities are looked at.
    SOBS1ADV2PRST(w.sim);
    EXPECT_FLOAT_EQ(w.por(1, 3, 4), 0.2f);
    EXPECT_FLOAT_EQ(w.por(2, 3, 4), 0.01f);
    EXPECT_FLOAT_EQ(w.por(3, 1, 1), 0.2f);
}

// The files follow the order of the items: 1, the porosity, a path start, its points, the
// covariance flag and the matrix. Many cases end at the faulty line, as the run has to stop there.
TEST(AdvectiveInput, BadInputStopsNamingTheFileAndItem) {
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    };
    // One valid path with one point, ending before item 5, so that a case can add a 0, add a
    // matrix or leave the item out.
    const std::string one_point = "1 1 1 1 0.0 0.0 0.0\nA 1 2 3 0.0 0.0 0.0 1.0 0 1.0 0 1.0 0 10.0 1\n";
    // Some values are chosen for single precision or by arithmetic. Near 50 neighbouring values
    // lie about 3.8e-6 apart, so a step of 1e-6 is rounded away. A standard deviation of 1e-20
    // gives a variance of 1e-40, whose inverse is beyond the largest float. The matrix with 1 on
    // the diagonal and 2 beside it has the determinant 1 - 4 = -3.
    const std::vector<Case> cases = {
        {"KTREV", "1 1 0 1 0 0.0 0.0\n", " KTREV NEEDS TO BE EQUAL TO -1 OR 1.  STOP EXECUTION (OBS1ADV2AL)"},
        {"seventh word", "1 1 0 1 1 0.0 x\n", "ERROR CONVERTING \"x\" TO A REAL NUMBER"},
        {"negative count", "1 -1 0 1 1 0.0 0.0\n", "NPTH AND NOBSADV (ITEM 1) MUST NOT BE NEGATIVE"},
        {"KTFLG", "1 1 0 0 1 0.0 0.0\n", "KTFLG (ITEM 1) MUST BE 1, 2 OR 3"},
        {"ADVSTP", "1 1 0 2 1 0.0 0.0\n", "ADVSTP (ITEM 1) MUST BE GREATER THAN 0 WHEN KTFLG IS ABOVE 1"},
        {"KTFLG above 3", "1 1 0 4 1 10.0 0.0\n", "KTFLG (ITEM 1) MUST BE 1, 2 OR 3"},
        // Below half the spacing of single-precision values at the time 50:
        // the tracking clock would never move.
        {"ADVSTP too small", "1 1 0 2 1 1.0E-6 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\nA 1 1 1 0 0 0 1 0 1 0 1 0 50 1\n0\n",
         "ADVSTP (ITEM 1)  0.10000E-05 IS TOO SMALL TO ADVANCE THE TRACKING TIME AT THE LATEST OBSERVATION TIME   50.000"},
        {"start offset", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0.0 0.6 0.0\n",
         "THE OFFSETS OF THE START OF PATH     1 (ITEM 3) MUST LIE BETWEEN -0.5 AND 0.5"},
        {"point offset", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\nA 1 1 1 0 0 -1.0E30 1 0 1 0 1 0 10 1\n0\n",
         "THE OFFSETS OF POINT A (PATH     1, POINT     1, ITEM 4) MUST LIE BETWEEN -0.5 AND 0.5"},
        {"no parameter", "1 1 0 1 1 0.0 0.0\nPARAMETER 0 0\n" + one_point + "0\n",
         "ITEM 2 DEFINES NO POROSITY PARAMETER"},
        {"parameter type", "1 1 0 1 1 0.0 0.0\nPARAMETER 1 0\nP HK 0.2 1\n1 NONE ALL\n" + one_point + "0\n",
         " Invalid parameter type for ADV Package"},
        {"NPNT 0", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n0 1 1 1 0.0 0.0 0.0\n",
         " ERRORS IN ADVECTIVE-TRANSPORT DATA -- STOP EXECUTION\n NPNT MUST BE LARGER THAN 0"},
        {"start cell", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 3 1 0.0 0.0 0.0\n",
         "THE START CELL OF PATH     1 (ITEM 3) IS OUTSIDE THE GRID"},
        {"point cell", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0.0 0.0 0.0\nA 2 1 1 0 0 0 1 0 1 0 1 0 1 1\n",
         "THE CELL OF POINT A (PATH     1, POINT     1, ITEM 4) IS OUTSIDE THE GRID"},
        {"too many points", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n2 1 1 1 0.0 0.0 0.0\n",
         "PATH     1 TAKES THE NUMBER OF POINTS BEYOND NOBSADV (     1) OF ITEM 1"},
        {"too few points", "1 2 0 1 1 0.0 0.0\nCONSTANT 0.2\n" + one_point + "0\n",
         "THE PATHS HOLD     1 POINTS, BUT NOBSADV OF ITEM 1 IS     2"},
        {"times decrease",
         "1 2 0 1 1 0.0 0.0\nCONSTANT 0.2\n2 1 1 1 0 0 0\nA 1 1 1 0 0 0 1 0 1 0 1 0 10 1\n"
         "B 1 1 1 0 0 0 1 0 1 0 1 0 5 1\n0\n",
         "THE TIME OF POINT B (PATH     1, POINT     2) IS BEFORE THE TIME OF THE POINT BEFORE IT"},
        {"statistic type", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\nA 1 1 1 0 0 0 1 0 1 3 1 0 10 1\n0\n",
         "THE STATISTIC TYPE OF Y OF POINT A (PATH     1, POINT     1) MUST BE 0, 1 OR 2"},
        {"variance", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\nA 1 1 1 0 0 0 0 1 1 0 1 0 10 1\n0\n",
         "THE VARIANCE OF X OF POINT A (PATH     1, POINT     1) IS NOT ABOVE 0"},
        {"variance too small",
         "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\nA 1 1 1 0 0 0 1 0 1.0E-20 1 1 0 10 1\n0\n",
         "THE VARIANCE OF Y OF POINT A (PATH     1, POINT     1) IS TOO SMALL: ITS WEIGHT IS NOT A FINITE NUMBER"},
        {"bad point", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\nA 1 1 x 0 0 0 1 0 1 0 1 0 10 1\n0\n",
         "ERROR READING ITEM 4 OF THE ADV2 FILE ON UNIT   31"},
        {"missing item 5", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n" + one_point,
         "ERROR READING ITEM 5 OF THE ADV2 FILE ON UNIT   31"},
        {"missing point", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\n",
         "ERROR READING ITEM 4 OF THE ADV2 FILE ON UNIT   31"},
        {"period length", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\nA 1 1 1 0 0 0 1 0 1 0 1 0 50.5 1\n0\n",
         " ERROR:  LENGTH OF STRESS PERIOD  1 IS   50.000    , WHICH IS NOT LONG ENOUGH\n"
         " TO ACCOMMODATE THE LATEST ADV OBSERVATION TIME, WHICH IS   50.500    \n"
         " -- INCREASE STRESS PERIOD LENGTH"},
        {"covariance format", "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n" + one_point + "1\n(4Q6.0) 0\n",
         "OF ITEM 6 OF THE ADV2 FILE ON UNIT  31"},
        {"covariance not positive definite",
         "1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n" + one_point + "1\n(2F6.0) -1\n    1.    2.\n    0.    1.\n",
         "IS NOT POSITIVE DEFINITE"},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the messages of one case out of the search for the next.
        // Its single steady period of 50 is the limit that the observation time 50.5 exceeds.
        AdvWorld w(3, 2, 1, {Period{50.0f, 1, 1.0f, 1}});
        const std::string lst = w.stops([&] { w.setup(c.file); });
        EXPECT_NE(lst.find(c.message), std::string::npos) << c.what << "\n" << lst;
    }
}

TEST(AdvectiveInput, NoSteadyPeriodStops) {
    // With times of 0 the period-length check passes, but no tracking
    // would ever run.
    AdvWorld w(3, 2, 1, {Period{50.0f, 1, 1.0f, 0}});
    // The input itself is well formed; the only fault is the steady flag of 0 in the world's
    // period.
    const std::string lst = w.stops(
        [&] { w.setup("1 1 0 1 1 0.0 0.0\nCONSTANT 0.2\n1 1 1 1 0 0 0\nA 1 1 1 0 0 0 1 0 1 0 1 0 0.0 1\n0\n"); });
    EXPECT_NE(lst.find("THE SIMULATION HAS NO STEADY-STATE STRESS PERIOD"), std::string::npos) << lst;
}

// Both halves call the allocation step directly, so a file holding only item 1 is enough.
TEST(AdvectiveInput, SensitivitiesUnderRotatedAnisotropyWarnAndMissingObsFileTurnsAdvOff) {
    {
        AdvWorld w(3, 2, 2, {Period{50.0f, 1, 1.0f, 1}});
        w.input(slot::ADV2, AdvWorld::ADV, "run.adv", "1 1 0 1 1 0.0 0.0\n");
        w.sim.SENFLG = 1;
        // A nonzero unit number marks a package as active; no LVDA file is needed for the warning.
        // The warning does not stop the run.
        w.sim.TYPEUNIT[slot::LVDA] = 78;
        w.sim.OBSFLG = 1;
        OBS1ADV2AL(w.sim);
        EXPECT_NE(w.listing().find(" *** WARNING:  THE LVDA PACKAGE AND SENSITIVITY PROCESS ARE ACTIVE\n"
                                   "               SENSITIVITIES OF PARTICLE TRACKS TO NON-CONDUCTANCE\n"
                                   "               PARAMETERS CANNOT BE CALCULATED AND WILL BE SET TO ZERO.\n"),
                  std::string::npos)
            << w.listing();
    }
    {
        AdvWorld w(3, 2, 1, {Period{50.0f, 1, 1.0f, 1}});
        w.input(slot::ADV2, AdvWorld::ADV, "run.adv", "1 1 0 1 1 0.0 0.0\n");
        w.sim.OBSFLG = 0;
        OBS1ADV2AL(w.sim);
        // With observations off, the package is switched off by clearing its unit number rather
        // than by stopping the run.
        EXPECT_EQ(w.sim.TYPEUNIT[slot::ADV2], 0);
        EXPECT_NE(w.listing().find(" FILE (ADV) IS LISTED -- TURNING OFF ADV OBSERVATIONS (OBS1ADV2AL)"),
                  std::string::npos);
    }
}

// HUF2 is active here, so tracking by unit is not refused for want of it; the rotated anisotropy
// alone turns it off.
TEST(AdvectiveInput, RotatedAnisotropySwitchesTrackingInUnitsOff) {
    AdvWorld w(3, 2, 2, {Period{50.0f, 1, 1.0f, 1}});
    w.input(slot::ADV2, AdvWorld::ADV, "run.adv", "1 1 0 1 1 0.0 0.0 1\n");
    w.sim.TYPEUNIT[slot::HUF2] = 77;
    w.sim.TYPEUNIT[slot::LVDA] = 78;
    w.sim.huf.NHGU = 5;
    w.sim.OBSFLG = 1;
    OBS1ADV2AL(w.sim);
    EXPECT_EQ(w.sim.adv.IADVHUF, 0);
    // The porosity goes back to one slice per layer or bed, not one for each of the 5 units.
    EXPECT_EQ(w.sim.adv.NPOR, w.sim.NBOTELEV);
    EXPECT_NE(w.listing().find(" *** WARNING: PARTICLE TRACKING IN UNITS NOT ALLOWED WITH LVDA, IADVHUF WILL BE SET TO "
                               "ZERO\n"),
              std::string::npos);
}
