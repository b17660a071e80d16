// The formulation of soil cells against values worked out by hand from the
// modified Picard scheme: the storage terms of saturated, unsaturated and
// crossing cells, and the relative conductivity of their faces.
#include <gtest/gtest.h>

#include <cmath>

#include "unsaturated/ref_fixture.hpp"

using namespace reftest;

namespace {

// Volume of a fixture cell over the step length 0.5: 2 x 3 x 10 / 0.5.
constexpr double kVolumeRate = 120.0;
constexpr double kPhi = 0.4;

}  // namespace

// Head and start-of-step head at or above the centre: no moisture change,
// no capacity, the specific storage STOPRIM/dt; relative conductivity 1.
TEST(RefFormulation, SaturatedCellIsAConfinedCell) {
    Fixture f(1, 1, 1);
    f.STOPRIM[0] = 0.6f;
    f.pressure(1, 1, 1, 2.0);
    f.HPREV[0] = f.centre(1, 1, 1) + 1.0f;
    f.formulate();
    EXPECT_FLOAT_EQ(f.HEADCOEF[0], -1.2f);
    EXPECT_FLOAT_EQ(f.RIGHTSIDE[0], -1.2f * 6.0f);
    EXPECT_EQ(f.KRCELL[0], 1.0f);
}

// A cell whose head rises above its centre within the step takes up
// (1 - S_old) phi V / dt of water; its storage is that of a saturated cell.
TEST(RefFormulation, CellThatSaturatesWithinTheStep) {
    Fixture f(1, 1, 1);
    f.STOPRIM[0] = 0.6f;
    f.pressure(1, 1, 1, 1.0);
    f.HPREV[0] = f.centre(1, 1, 1) - 2.0f;
    f.formulate();
    const double QM = (1.0 - sat_of(2.0)) * kPhi * kVolumeRate;
    EXPECT_FLOAT_EQ(f.HEADCOEF[0], -1.2f);
    EXPECT_NEAR(f.RIGHTSIDE[0], QM - 1.2 * 3.0, 1e-5 * QM);
}

// An unsaturated cell: the moisture change at the iterate on the right-hand
// side, capacity and saturation-weighted storage on the diagonal.
TEST(RefFormulation, UnsaturatedCell) {
    Fixture f(1, 1, 1);
    f.STOPRIM[0] = 0.6f;
    f.pressure(1, 1, 1, -3.0);
    f.HPREV[0] = f.centre(1, 1, 1) - 2.0f;
    f.formulate();
    const double QM = (sat_of(3.0) - sat_of(2.0)) * kPhi * kVolumeRate;
    const double CT = cap_of(3.0) * kVolumeRate;
    const double ST = 2.0 * 0.6 * sat_of(2.0);
    EXPECT_NEAR(f.HEADCOEF[0], -(CT + ST), 1e-5 * (CT + ST));
    EXPECT_NEAR(f.RIGHTSIDE[0], QM - CT * 2.0 - ST * 3.0, 1e-5 * (CT * 2.0 + ST * 3.0));
    EXPECT_NEAR(f.KRCELL[0], kr_of(3.0), 1e-6);
}

// Without primary storage (a run whose periods are all steady) only the
// moisture terms remain; a cell without soil type and an inactive soil cell
// are left alone.
TEST(RefFormulation, NoStorageWithoutCapacitiesAndNothingForOtherCells) {
    Fixture f(3, 1, 1);
    for (int J = 1; J <= 3; ++J) {
        f.pressure(J, 1, 1, -3.0);
        f.HPREV[f.at(J, 1, 1)] = f.centre(J, 1, 1) - 2.0f;
    }
    f.SOILTYP[1] = 0;
    f.IBOUND[2] = 0;
    std::fill(f.HEADCOEF.begin(), f.HEADCOEF.end(), 0.0f);
    std::fill(f.RIGHTSIDE.begin(), f.RIGHTSIDE.end(), 0.0f);
    UNZ1REF1FM(f.io, f.IBOUND.data(), 3, 1, 1, f.HNEW.data(), f.BOTELEV.data(), f.BOTIDX.data(), f.CVSAV.data(),
               f.CV.data(), 2, f.CC.data(), f.CR.data(), f.soils(), f.SOILTYP.data(), f.DELT, f.HPREV.data(), nullptr,
               f.DELR.data(), f.DELC.data(), f.HEADCOEF.data(), f.RIGHTSIDE.data(), 1, 1, 1, 0, f.CONDSAVED,
               f.CRSAV.data(), f.CCSAV.data(), f.LAYHDEP.data(), f.KRCELL.data(), f.SOLDCELL.data());
    const double CT = cap_of(3.0) * kVolumeRate;
    EXPECT_NEAR(f.HEADCOEF[0], -CT, 1e-5 * CT);
    EXPECT_EQ(f.HEADCOEF[1], 0.0f);
    EXPECT_EQ(f.RIGHTSIDE[1], 0.0f);
    EXPECT_EQ(f.HEADCOEF[2], 0.0f);
    EXPECT_EQ(f.RIGHTSIDE[2], 0.0f);
}

// The start-of-step saturation is taken in the first iteration of a solve
// and kept for the later ones, in which the start-of-step head cannot
// change.
TEST(RefFormulation, StartOfStepSaturationOfTheSolve) {
    Fixture f(1, 1, 1);
    f.pressure(1, 1, 1, -3.0);
    f.HPREV[0] = f.centre(1, 1, 1) - 2.0f;
    f.formulate();
    EXPECT_NEAR(f.SOLDCELL[0], sat_of(2.0), 1e-6);
    const float rightside = f.RIGHTSIDE[0];
    f.ITERNUM = 2;
    f.formulate();
    EXPECT_EQ(f.RIGHTSIDE[0], rightside);
    f.HPREV[0] = f.centre(1, 1, 1) - 4.0f;  // the next step
    f.ITERNUM = 1;
    f.formulate();
    EXPECT_NEAR(f.SOLDCELL[0], sat_of(4.0), 1e-6);
}

// The means of relative conductivity across a face: a saturated cell
// (kr 1) next to one at suction 4 (kr 0.2).
TEST(RefFormulation, FaceMeans) {
    struct Case {
        int IKRAVG;
        double factor;
    };
    for (const Case c : {Case{1, std::sqrt(0.2)}, Case{2, 0.6}, Case{3, 1.0}}) {
        SCOPED_TRACE(c.IKRAVG);
        Fixture f(2, 2, 2);
        f.IKRAVG = c.IKRAVG;
        // Cell (1,1,1) saturated; its right, front and lower neighbours at
        // suction 4 and lower heads.
        f.pressure(1, 1, 1, 1.0);
        f.pressure(2, 1, 1, -4.0);
        f.pressure(1, 2, 1, -4.0);
        f.pressure(1, 1, 2, -4.0);
        f.CR[0] = 10.0f;
        f.CC[0] = 20.0f;
        f.CV[0] = 30.0f;
        f.formulate();
        EXPECT_NEAR(f.CR[0], c.factor * 10.0, 1e-5);
        EXPECT_NEAR(f.CC[0], c.factor * 20.0, 1e-5);
        EXPECT_NEAR(f.CV[0], c.factor * 30.0, 1e-5);
    }
}

// Upstream weighting with equal heads: across a row face the neighbour's
// relative conductivity, across a vertical face the upper cell's.
TEST(RefFormulation, UpstreamTies) {
    Fixture row(2, 1, 1);
    row.IKRAVG = 3;
    row.top(2, 1, 1) = 0.0f;  // the second cell lies 10 lower: saturated at the same head
    row.bottom(2, 1, 1) = -10.0f;
    row.pressure(1, 1, 1, -4.0);
    row.HNEW[1] = row.HNEW[0];
    row.CR[0] = 10.0f;
    row.formulate();
    EXPECT_FLOAT_EQ(row.CR[0], 10.0f);

    Fixture column(1, 1, 2);
    column.IKRAVG = 3;
    column.pressure(1, 1, 1, -4.0);
    column.HNEW[1] = column.HNEW[0];
    column.CV[0] = 30.0f;
    column.formulate();
    EXPECT_NEAR(column.CV[0], 0.2 * 30.0, 1e-5);
}

// A zero conductance stays zero, the last layer's CV is never touched, and
// a face toward an inactive cell carries nothing.
TEST(RefFormulation, ZeroFacesLastLayerAndInactiveNeighbours) {
    Fixture f(2, 1, 2);
    for (std::int64_t n = 0; n < f.N; ++n) f.HNEW[n] = 15.0;  // layer 1 at suction 0, layer 2 saturated
    f.CR[0] = 0.0f;
    f.CR[2] = 10.0f;
    f.CV[0] = 5.0f;
    f.CV[1] = 6.0f;
    f.CV[2] = 99.0f;  // the slot of the last layer
    f.IBOUND[3] = 0;
    f.formulate();
    EXPECT_EQ(f.CR[0], 0.0f);
    EXPECT_EQ(f.CR[2], 0.0f);  // toward the inactive cell (2,1,2)
    EXPECT_EQ(f.CV[1], 0.0f);  // (2,1,1) above the inactive cell
    EXPECT_FLOAT_EQ(f.CV[0], 5.0f);
    EXPECT_EQ(f.CV[2], 99.0f);
}

// In a layer whose conductances the flow package does not form again, the
// factors apply to the conductances of the pass: three iterations at kr 0.5
// on both sides leave CR at half its formed value, not an eighth.
TEST(RefFormulation, FactorsNeverCompound) {
    Fixture f(2, 1, 1);
    f.LAYHDEP[0] = 0;
    f.pressure(1, 1, 1, -1.0);
    f.pressure(2, 1, 1, -1.0);
    f.CR[0] = 10.0f;
    for (int iteration = 1; iteration <= 3; ++iteration) f.formulate();
    EXPECT_FLOAT_EQ(f.CR[0], 5.0f);
}

// CVSAV is taken at the first formulation of a pass: later changes of CV
// by the flow package do not reach soil cells until the next pass.
TEST(RefFormulation, VerticalConductancesComeFromTheCopyOfThePass) {
    Fixture f(1, 1, 2);
    f.pressure(1, 1, 1, 1.0);
    f.pressure(1, 1, 2, 2.0);
    f.CV[0] = 4.0f;
    f.formulate();
    EXPECT_FLOAT_EQ(f.CVSAV[0], 4.0f);
    f.CV[0] = 100.0f;
    f.formulate();
    EXPECT_FLOAT_EQ(f.CV[0], 4.0f);
    f.CONDSAVED = 0;  // a new pass
    f.CV[0] = 100.0f;
    f.formulate();
    EXPECT_FLOAT_EQ(f.CV[0], 100.0f);
}
