// The budget of soil cells against values worked out by hand: the water
// released by the change of saturation, the saturation-weighted specific
// storage, the cells that take part, and where the cell-by-cell records go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/budget_file.hpp"
#include "support/sandbox.hpp"
#include "unsaturated/ref_fixture.hpp"

using namespace reftest;

namespace {

struct Budget {
    BudgetNames BUDNAM;
    BudgetValues BUDVAL;
    int NBUDTERM = 3;  // the flow package's two terms come first
};

// The budget of one step; the record log lines go to a listing file in BOX.
void budget(Fixture& f, Budget& b, int ICBCFL, int IULPFCB, int IUBCFCB, const vtest::Sandbox& box) {
    constexpr int IULIST = 7;
    ASSERT_TRUE(f.io.open(IULIST, box.path("b.lst"), FileStatus::Replace, FileForm::Formatted).ok);
    UNZ1REF1BD(f.io, f.HNEW.data(), f.IBOUND.data(), f.BOTELEV.data(), f.BOTIDX.data(), nullptr, f.NC, f.NR, f.NL, 0, 0,
               1, 2, 3, f.DELR.data(), f.DELC.data(), 1.0f, 1.0f, b.NBUDTERM, b.BUDVAL, b.BUDNAM, f.DELT,
               f.HPREV.data(), ICBCFL, IULPFCB, IUBCFCB, f.soils(), f.SOILTYP.data(), f.STOPRIM.data(), f.BUFF.data(),
               IULIST);
    f.io.close(IULIST);
}

}  // namespace

// Four cells of one row: one saturated over the whole step, one unsaturated
// that drains, one without soil type and one inactive soil cell.
TEST(RefBudget, MoistureAndUnsaturatedStorage) {
    Fixture f(4, 1, 1);
    for (int J = 1; J <= 4; ++J) f.STOPRIM[J - 1] = 0.6f;
    f.pressure(1, 1, 1, 1.0);
    f.HPREV[0] = f.centre(1, 1, 1) + 3.0f;
    for (int J = 2; J <= 4; ++J) {
        f.pressure(J, 1, 1, -3.0);
        f.HPREV[J - 1] = f.centre(J, 1, 1) - 2.0f;
    }
    f.SOILTYP[2] = 0;
    f.IBOUND[3] = 0;
    vtest::Sandbox box;
    ASSERT_TRUE(f.io.open(51, box.path("b.cbc"), FileStatus::Replace, FileForm::Binary).ok);
    Budget b;
    budget(f, b, 1, 0, 51, box);
    f.io.close(51);

    // Saturated cell: no moisture change; storage rdt x STOPRIM x 2 (head fall).
    // Unsaturated cell: phi V (S_old - S_new)/dt, and the mean of the
    // saturation-weighted storage at start and end times the head fall 1.
    const double QM = 0.4 * 120.0 * (sat_of(2.0) - sat_of(3.0));
    const double QS = (2.0 * 0.6 * sat_of(2.0) + 2.0 * 0.6 * sat_of(3.0)) * 1.0 / 2.0;
    const std::vector<vtest::BudgetRecord> records = vtest::read_budget_file(box.path("b.cbc"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].label, "   SOIL MOISTURE");
    EXPECT_EQ(records[1].label, "   UNSAT STORAGE");
    EXPECT_EQ(records[0].values[0], 0.0f);
    EXPECT_NEAR(records[0].values[1], QM, 1e-5 * QM);
    EXPECT_NEAR(records[1].values[0], 2.4, 1e-6);
    EXPECT_NEAR(records[1].values[1], QS, 1e-5 * QS);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(records[r].values[2], 0.0f);  // no soil type
        EXPECT_EQ(records[r].values[3], 0.0f);  // inactive
    }
    // The rows at NBUDTERM, in order, with their rates and step volumes.
    EXPECT_EQ(b.NBUDTERM, 5);
    EXPECT_EQ(b.BUDNAM[3], "   SOIL MOISTURE");
    EXPECT_EQ(b.BUDNAM[4], "   UNSAT STORAGE");
    EXPECT_NEAR(b.BUDVAL[3][2], QM, 1e-5 * QM);
    EXPECT_EQ(b.BUDVAL[3][3], 0.0f);
    EXPECT_NEAR(b.BUDVAL[4][2], 2.4 + QS, 1e-5 * (2.4 + QS));
    EXPECT_NEAR(b.BUDVAL[4][0], 0.5 * (2.4 + QS), 1e-5 * (2.4 + QS));
}

// The records go to the layer-property unit when it is positive, else to the
// block-centred one; a negative unit or none saves nothing, and compact
// records are written when output control asks for them.
TEST(RefBudget, CellByCellUnit) {
    struct Case {
        int ICBCFL, IULPFCB, IUBCFCB;
        int unit;  // where the records go, 0 for none
        int method;
    };
    for (const Case c : {Case{1, 0, 51, 51, 0}, Case{2, 0, 51, 51, 1}, Case{1, 52, 51, 52, 0}, Case{1, 0, -51, 0, 0},
                         Case{1, 0, 0, 0, 0}, Case{0, 0, 51, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.ICBCFL) + " " + std::to_string(c.IULPFCB) + " " + std::to_string(c.IUBCFCB));
        Fixture f(1, 1, 1);
        f.pressure(1, 1, 1, -3.0);
        f.HPREV[0] = f.centre(1, 1, 1) - 2.0f;
        vtest::Sandbox box;
        ASSERT_TRUE(f.io.open(51, box.path("51.cbc"), FileStatus::Replace, FileForm::Binary).ok);
        ASSERT_TRUE(f.io.open(52, box.path("52.cbc"), FileStatus::Replace, FileForm::Binary).ok);
        Budget b;
        budget(f, b, c.ICBCFL, c.IULPFCB, c.IUBCFCB, box);
        f.io.close_all();
        for (int unit : {51, 52}) {
            const std::vector<vtest::BudgetRecord> records =
                vtest::read_budget_file(box.path(std::to_string(unit) + ".cbc"));
            ASSERT_EQ(records.size(), unit == c.unit ? 2u : 0u) << unit;
            for (const auto& r : records) EXPECT_EQ(r.method, c.method);
        }
        EXPECT_EQ(b.NBUDTERM, 5);  // the terms are entered whatever is saved
    }
}
