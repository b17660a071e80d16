// The solvers that cut cells out of the equations never cut a soil cell of
// the Richards-equation package: one whose conductances all fell to 0 and
// that has no head coefficient stays active with its head, is left out of
// the solve, which does not converge, and is named; a soil cell without
// conductances but with a head coefficient is solved; the ordinary cells
// beside them are solved as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "solvers/solver_harness.hpp"
#include "solvers/test_gmg_support.hpp"

namespace {

// The row of five cells in both harnesses: column 1 held at 10 and joined to
// column 2 by a conductance of 1; columns 3 to 5 soil cells without
// conductance: 3 active with no head coefficient (head 1.5, right-hand side
// 2), 4 held at 3, 5 active with the equation -2 h = -6.
constexpr int NUMCOL = 5;
constexpr double EMPTY_HEAD = 1.5;

// The soil types of the row in a new segment of IR (soil in columns 3 to 5).
void mark_soil(vld::Simulation& sim) {
    sim.soil_types_loc = sim.IR.reserve(NUMCOL);
    sim.IR.allocate(sim.IR.used());
    for (int j = 0; j < NUMCOL; ++j) sim.IR.ptr(sim.soil_types_loc)[j] = j >= 2 ? 1 : 0;
}

// What one solve call leaves: the cells kept with their codes and heads, the
// equation of column 5 solved, the call not converged and the cell named.
void expect_soil_cells_kept(vld::Simulation& sim, const std::string& listing, const std::string& solver) {
    const std::int32_t* IB = sim.IBOUND();
    const double* H = sim.HNEW();
    EXPECT_EQ(IB[2], 1);
    EXPECT_EQ(IB[3], -1);
    EXPECT_EQ(IB[4], 1);
    EXPECT_EQ(H[2], EMPTY_HEAD);
    EXPECT_EQ(H[3], 3.0);
    EXPECT_NEAR(H[4], 3.0, 1e-6);
    EXPECT_NEAR(H[1], 10.0, 1e-5);
    EXPECT_EQ(sim.RIGHTSIDE()[2], 2.0f);
    EXPECT_EQ(sim.CONVFLG, 0);
    EXPECT_EQ(sim.empty_soil_cells, 1);
    EXPECT_EQ(listing.find("MADE INACTIVE"), std::string::npos) << listing;
    std::string line = "\n ";
    line += solver;
    line +=
        ": THE CONDUCTANCES OF SOIL CELLS (LAYER,ROW,COL) (1,1,3) ALL FELL TO 0 AND THEY HAVE NO HEAD "
        "COEFFICIENT: THEIR EQUATIONS ARE EMPTY, THEY STAY ACTIVE AND THE SOLUTION OF OUTER ITERATION 1 DOES NOT "
        "CONVERGE\n";
    EXPECT_NE(listing.find(line), std::string::npos) << listing;
}

std::string pcg_input(int prec) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%10d%10d%10d\n%10.3e%10.3e%10.3f%10d%10d%10d%10.3f\n", 50, 30, prec, 1e-7, 1e-7,
                  1.0, 0, 1, 0, 1.0);
    return buf;
}

}  // namespace

TEST(SoilCells, ConjugateGradientsLeaveEmptySoilEquationsOutAndDoNotConverge) {
    for (int prec : {1, 2}) {
        SCOPED_TRACE(prec);
        vtest::Grid g(NUMCOL, 1, 1);
        g.cr[0] = 1.0f;
        g.fix(1, 1, 1, 10.0);
        g.fix(4, 1, 1, 3.0);
        g.h[2] = EMPTY_HEAD;
        g.rightside[2] = 2.0f;
        g.hc[4] = -2.0f;
        g.rightside[4] = -6.0f;
        vtest::SolverRun r(g, vtest::Which::PCG, pcg_input(prec));
        vld::Simulation& sim = r.sim();
        mark_soil(sim);
        sim.ITERNUM = 1;
        r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
        ASSERT_EQ(sim.IFAIL, 0);
        std::string listing = "\n";
        for (const std::string& l : r.listing_lines()) {
            listing += l;
            listing += '\n';
        }
        expect_soil_cells_kept(sim, listing, "PCG2AP");
    }
}

TEST(SoilCells, MultigridLeavesEmptySoilEquationsOutAndDoesNotConverge) {
    gmgtest::Grid g(NUMCOL, 1, 1);
    for (int n = 0; n < NUMCOL; ++n) g.CR()[n] = g.CC()[n] = g.HEADCOEF()[n] = g.RIGHTSIDE()[n] = 0.0f;
    g.CR()[0] = 1.0f;
    g.IB()[0] = -1;
    g.H()[0] = 10.0;
    g.IB()[3] = -1;
    g.H()[3] = 3.0;
    g.H()[2] = EMPTY_HEAD;
    g.RIGHTSIDE()[2] = 2.0f;
    g.HEADCOEF()[4] = -2.0f;
    g.RIGHTSIDE()[4] = -6.0f;
    g.configure(gmgtest::Settings{}.text());
    vld::Simulation& sim = g.sim();
    mark_soil(sim);
    sim.ITERNUM = 1;
    vld::GMG1AP(sim, sim.gmg, sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    std::string listing = "\n";
    listing += g.listing();
    expect_soil_cells_kept(sim, listing, "GMG1AP");
}
