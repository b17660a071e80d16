// The interpolation of a head observation between its cell and the
// neighbours, on linear head fields over a grid of unequal widths: every
// case of the coefficient rule gives the field at the observation point,
// moved onto the centre line of each direction that has no usable
// neighbour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "observations/obs1bas6_hob.hpp"

using namespace vld;

namespace {

// The column centres fall at 50, 250, 475 and 590 and the row centres at 60, 150 and 280, so
// weights that assumed equal spacing would miss the field.
const std::vector<float> kDelr = {100.0f, 300.0f, 150.0f, 80.0f};  // columns 1-4
const std::vector<float> kDelc = {120.0f, 60.0f, 200.0f};          // rows 1-3
constexpr int NUMCOL = 4, NUMROW = 3;

// Centre of column J / row I (1-based), measured from the grid's corner.
double centre(const std::vector<float>& w, int k) {
    // Adds the full widths before k and half of its own: column 2 gives 100 + 150 = 250. k must
    // lie between 1 and the number of widths.
    double x = 0.0;
    for (int i = 1; i < k; ++i) x += w[static_cast<std::size_t>(i - 1)];
    return x + 0.5 * w[static_cast<std::size_t>(k - 1)];
}

// A linear field over the grid.
double field(double x, double y) { return 100.0 + 0.01 * x - 0.02 * y; }
// Cell (2, 2) has its centre at x = 250, y = 150, which gives 100 + 2.5 - 3 = 99.5.
double field_at_cell(int I, int J) { return field(centre(kDelr, J), centre(kDelc, I)); }

// One observation point and the place where its interpolated value should lie; with both flags
// false that is the point itself.
struct Case {
    std::string what;
    int I, J;
    float roff, coff;
    std::vector<std::pair<int, int>> inactive;  // (row, column); none: the set-up at input
    bool row_line, column_line;                 // the point is moved onto its row's / column's centre line
};

}  // namespace

// Bilinear and plane interpolation both reproduce a linear field exactly, so one comparison serves
// all cases without listing their coefficients.
TEST(HeadInterpolation, EveryCaseGivesTheLinearFieldAtThePoint) {
    const std::vector<Case> cases = {
        {"bilinear", 2, 2, 0.25f, 0.3f, {}, false, false},
        {"bilinear towards lower neighbours", 2, 3, -0.4f, -0.2f, {}, false, false},
        {"row offset below the threshold: along the row", 2, 2, 0.0009f, 0.3f, {}, true, false},
        {"row offset at the threshold counts", 2, 2, 0.001f, 0.3f, {}, false, false},
        {"column offset below the threshold: along the column", 2, 2, 0.3f, -0.0009f, {}, false, true},
        {"both offsets below the threshold: the cell", 2, 2, 0.0f, 0.0f, {}, true, true},
        {"row neighbour outside the grid", 1, 2, -0.3f, 0.2f, {}, true, false},
        {"column neighbour outside the grid", 2, 4, 0.3f, 0.4f, {}, false, true},
        {"both neighbours outside the grid", 3, 4, 0.3f, 0.4f, {}, true, true},
        {"column neighbour inactive: plane", 2, 2, 0.25f, 0.3f, {{2, 3}}, false, false},
        {"row neighbour inactive: plane", 2, 2, 0.25f, 0.3f, {{3, 2}}, false, false},
        {"diagonal inactive: plane", 2, 2, 0.25f, 0.3f, {{3, 3}}, false, false},
        {"plane towards lower neighbours", 2, 3, -0.4f, -0.2f, {{1, 2}}, false, false},
        {"column neighbour and diagonal inactive: along the column", 2, 2, 0.25f, 0.3f, {{2, 3}, {3, 3}}, false, true},
        {"row neighbour and diagonal inactive: along the row", 2, 2, 0.25f, 0.3f, {{3, 2}, {3, 3}}, true, false},
        {"row and column neighbours inactive: the cell", 2, 2, 0.25f, 0.3f, {{3, 2}, {2, 3}}, true, true},
        {"all three inactive: the cell", 2, 2, 0.25f, 0.3f, {{3, 2}, {2, 3}, {3, 3}}, true, true},
        {"inactive column neighbour, row offset small: the cell", 2, 2, 0.0005f, 0.3f, {{2, 3}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The routines take the offsets by reference and can set them to zero, so they work on
        // copies; the expected point below needs the originals.
        float roff = c.roff, coff = c.coff;
        float coef[4] = {};
        // 9 is not a direction, so the checks for 0 below cannot pass on a value left unset.
        int rdir = 9, cdir = 9;
        if (c.inactive.empty()) {
            SOBS1BAS6HIA(c.I, c.J, roff, coff, NUMCOL, NUMROW, kDelr.data(), kDelc.data(), coef, rdir, cdir);
        } else {
            // Cells are stored row by row with the column running fastest: (2, 3) is element 1 * 4
            // + 3 - 1 = 6.
            std::vector<std::int32_t> ibound(NUMCOL * NUMROW, 1);
            for (const auto& [row, column] : c.inactive)
                ibound[static_cast<std::size_t>((row - 1) * NUMCOL + column - 1)] = 0;
            SOBS1BAS6HIB(c.I, c.J, 1, roff, coff, NUMCOL, NUMROW, kDelr.data(), kDelc.data(), ibound.data(), coef, rdir,
                         cdir);
        }
        // Only usable cells carry weight.
        const int I1 = c.I + rdir, J1 = c.J + cdir;
        // The weights are ordered cell, column neighbour, row neighbour, diagonal. A direction of
        // 0 makes a neighbour coincide with a nearer cell, hence the tests on rdir and cdir.
        for (const auto& [row, column] : c.inactive) {
            if (row == c.I && column == J1 && cdir != 0) {
                EXPECT_EQ(coef[1], 0.0f);
            }
            if (row == I1 && column == c.J && rdir != 0) {
                EXPECT_EQ(coef[2], 0.0f);
            }
            if (row == I1 && column == J1 && rdir != 0 && cdir != 0) {
                EXPECT_EQ(coef[3], 0.0f);
            }
        }
        EXPECT_NEAR(coef[0] + coef[1] + coef[2] + coef[3], 1.0, 1e-6);
        // With a direction of 0 two or more terms read the same cell and their weights add up, so
        // the sum holds for the reduced cases too.
        const double value = coef[0] * field_at_cell(c.I, c.J) + coef[1] * field_at_cell(c.I, J1) +
                             coef[2] * field_at_cell(I1, c.J) + coef[3] * field_at_cell(I1, J1);
        // An offset is a fraction of the cell's own width. The first case gives x = 250 + 0.3 *
        // 300 = 340 and y = 150 + 0.25 * 60 = 165, a field of 100.1.
        const double x = centre(kDelr, c.J) + (c.column_line ? 0.0 : c.coff * kDelr[static_cast<std::size_t>(c.J - 1)]);
        const double y = centre(kDelc, c.I) + (c.row_line ? 0.0 : c.roff * kDelc[static_cast<std::size_t>(c.I - 1)]);
        const double expected = field(x, y);
        EXPECT_NEAR(value, expected, 1e-6 * std::fabs(expected));
        if (c.row_line) {
            EXPECT_EQ(rdir, 0);
        }
        if (c.column_line) {
            EXPECT_EQ(cdir, 0);
        }
    }
}

TEST(HeadInterpolation, OffsetsTowardsTheGridEdgeAreDropped) {
    float roff = -0.3f, coff = 0.4f;
    float coef[4];
    int rdir, cdir;
    // For the cell in row 1 and the last column, the negative row offset and positive column
    // offset both point out of the grid. All four weights then fall on the cell itself, a quarter
    // each.
    SOBS1BAS6HIA(1, NUMCOL, roff, coff, NUMCOL, NUMROW, kDelr.data(), kDelc.data(), coef, rdir, cdir);
    EXPECT_EQ(roff, 0.0f);
    EXPECT_EQ(coff, 0.0f);
    EXPECT_EQ(rdir, 0);
    EXPECT_EQ(cdir, 0);
    for (float c : coef) EXPECT_EQ(c, 0.25f);
}

// The coefficients of the examples the rule is known by.
TEST(HeadInterpolation, KnownCoefficients) {
    struct Known {
        std::string what;
        std::vector<float> delr;
        float roff, coff;
        std::vector<std::int32_t> ibound;  // 2 x 2 plane; empty: all in the grid
        float expected[4];
    };
    // Along the row, the centres are 50 + 150 = 200 apart and the offset is 25, so the neighbour
    // weighs 1/8 and the cell 7/8, each halved over two entries. In the last case the plane
    // through the three active cells leaves nothing for the row neighbour.
    const std::vector<Known> known = {
        {"equal widths, offsets 1/4", {100, 100}, 0.25f, 0.25f, {}, {9.0f / 16, 3.0f / 16, 3.0f / 16, 1.0f / 16}},
        // clang-format off
        {"along the row into a wider column", {100, 300}, 0.0f, 0.25f, {}, {7.0f / 16, 1.0f / 16, 7.0f / 16, 1.0f / 16}},
        // clang-format on
        {"column neighbour inactive", {100, 100}, 0.25f, 0.25f, {1, 0, 1, 1}, {0.75f, 0.0f, 0.0f, 0.25f}},
    };
    const std::vector<float> delc = {100.0f, 100.0f};
    for (const Known& k : known) {
        SCOPED_TRACE(k.what);
        float roff = k.roff, coff = k.coff, coef[4];
        int rdir, cdir;
        if (k.ibound.empty())
            SOBS1BAS6HIA(1, 1, roff, coff, 2, 2, k.delr.data(), delc.data(), coef, rdir, cdir);
        else
            SOBS1BAS6HIB(1, 1, 1, roff, coff, 2, 2, k.delr.data(), delc.data(), k.ibound.data(), coef, rdir, cdir);
        // The expected weights are sixteenths or quarters, which a float holds exactly, so the
        // tolerance covers only rounding in the routine.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(coef[i], k.expected[i], 1e-7) << "coefficient " << i + 1;
    }
}
