// Level hierarchy of the multigrid library: coarsening plan, transfers and
// coarse matrices against dense computations in the test.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "solvers/mg/gmg_hierarchy.hpp"
#include "solvers/mg/gmg_library.hpp"
#include "test_gmg_support.hpp"

using namespace vld::mg;
using gmgtest::Grid;
using gmgtest::Settings;

namespace {

using Dense = std::vector<std::vector<double>>;

Dense zeros(int r, int c) {
    return Dense(static_cast<std::size_t>(r), std::vector<double>(static_cast<std::size_t>(c)));
}

// The dense matrix of an operator, column by column from unit vectors.
Dense dense_of(const Operator& op, const GridSize& out, const GridSize& in) {
    Vector x, y;
    GMGVECNEW(x, in);
    GMGVECNEW(y, out);
    Dense M = zeros(out.cells, in.cells);
    for (int j = 0; j < in.cells; ++j) {
        GMGVECZERO(x);
        x[j] = 1.0;
        GMGOPAPPLY(y, x, op);
        for (int i = 0; i < out.cells; ++i) M[i][j] = y[i];
    }
    return M;
}

// A level matrix as the operator it defines on its active cells only: rows
// and columns of inactive cells are zero.
Dense active_part(const Operator& op) {
    const LevelMatrix& A = matrix_of(op);
    Dense M = dense_of(op, A.grid, A.grid);
    for (int n = 0; n < A.grid.cells; ++n)
        if (!(A.active[n] > 0))
            for (int m = 0; m < A.grid.cells; ++m) M[n][m] = M[m][n] = 0.0;
    return M;
}

// The copy prolongation from the pairing rule: fine index f of a halved
// direction belongs to coarse index f / 2.
Dense prolongation(const GridSize& fine, const GridSize& coarse) {
    Dense P = zeros(fine.cells, coarse.cells);
    for (int k = 0; k < fine.nl; ++k)
        for (int i = 0; i < fine.nr; ++i)
            for (int j = 0; j < fine.nc; ++j) {
                const int jc = coarse.nc == fine.nc ? j : j / 2;
                const int ic = coarse.nr == fine.nr ? i : i / 2;
                const int kc = coarse.nl == fine.nl ? k : k / 2;
                P[(k * fine.nr + i) * fine.nc + j][(kc * coarse.nr + ic) * coarse.nc + jc] = 1.0;
            }
    return P;
}

// The coarse matrix that the aggregation defines, from the Galerkin product
// G = P^T F P: the link between coarse cells I < J is w(I) G(I,J), where w is
// 1/2 for a coarse cell that holds two or more fine cells and 1 for a lone
// one; the diagonal is w(I) times the row sum of G plus the cell's coarse
// links; a cell whose diagonal is not positive is inactive (diagonal 1).
Dense expected_coarse(const Dense& F, const Dense& P) {
    const int nf = static_cast<int>(P.size()), nc = static_cast<int>(P[0].size());
    Dense G = zeros(nc, nc);
    std::vector<int> size(static_cast<std::size_t>(nc), 0);
    for (int f = 0; f < nf; ++f)
        for (int I = 0; I < nc; ++I)
            if (P[f][I] != 0) ++size[I];
    for (int f = 0; f < nf; ++f)
        for (int g = 0; g < nf; ++g) {
            if (F[f][g] == 0) continue;
            int I = 0, J = 0;
            while (P[f][I] == 0) ++I;
            while (P[g][J] == 0) ++J;
            G[I][J] += F[f][g];
        }
    auto w = [&](int I) { return size[I] >= 2 ? 0.5 : 1.0; };
    Dense C = zeros(nc, nc);
    for (int I = 0; I < nc; ++I) {
        double rowsum = 0.0;
        for (int J = 0; J < nc; ++J) rowsum += G[I][J];
        double d = w(I) * rowsum;
        for (int J = 0; J < nc; ++J)
            if (J != I) {
                C[I][J] = w(std::min(I, J)) * G[I][J];
                d -= C[I][J];
            }
        C[I][I] = d;
    }
    for (int I = 0; I < nc; ++I)
        if (!(C[I][I] > DBL_MIN)) {
            for (int J = 0; J < nc; ++J) C[I][J] = C[J][I] = 0.0;
            C[I][I] = 1.0;
        }
    return C;
}

void expect_same(const Dense& got, const Dense& want, double rel) {
    double scale = 0.0;
    for (const auto& r : want)
        for (double v : r) scale = std::max(scale, std::fabs(v));
    for (std::size_t i = 0; i < want.size(); ++i)
        for (std::size_t j = 0; j < want.size(); ++j)
            ASSERT_NEAR(got[i][j], want[i][j], rel * scale) << "entry (" << i << "," << j << ")";
}

Hierarchy& hierarchy(Grid& g) { return hierarchy_of(g.sim().gmg.library->hierarchy); }

// Assembles the fine level once (as one outer iteration does).
void assemble(Grid& g) {
    double R0 = 0.0;
    int error = 0;
    vld::Simulation& s = g.sim();
    GMGASSEMBLE(*s.gmg.library, R0, s.CR(), s.CC(), s.CV(), s.HEADCOEF(), s.HNEW(), s.RIGHTSIDE(), s.HEADINACT,
                s.IBOUND(), error);
    ASSERT_EQ(error, 0);
}

}  // namespace

TEST(GmgLevels, CoarseningPlanHalvesTheSelectedDirectionsUntilTwoSizesAreOne) {
    struct Case {
        int nc, nr, nl, isc;
        std::vector<std::array<int, 3>> levels;  // coarsest first
    } cases[] = {
        {100,
         100,
         10,
         0,
         {{1, 1, 1}, {2, 2, 1}, {4, 4, 1}, {7, 7, 1}, {13, 13, 2}, {25, 25, 3}, {50, 50, 5}, {100, 100, 10}}},
        {9, 1, 1, 0, {{9, 1, 1}}},                                      // a single row
        {20, 1, 6, 0, {{3, 1, 1}, {5, 1, 2}, {10, 1, 3}, {20, 1, 6}}},  // a cross-section
        {6, 5, 3, 1, {{1, 1, 3}, {2, 2, 3}, {3, 3, 3}, {6, 5, 3}}},
        {6, 5, 3, 2, {{6, 1, 1}, {6, 2, 1}, {6, 3, 2}, {6, 5, 3}}},
        {6, 5, 3, 3, {{1, 5, 1}, {2, 5, 1}, {3, 5, 2}, {6, 5, 3}}},
        {6, 5, 3, 4, {{6, 5, 3}}},
    };
    for (const Case& c : cases) {
        Hierarchy H;
        ASSERT_GT(GMGLEVELS(H, c.isc, GridSize{c.nc, c.nr, c.nl, c.nc * c.nr * c.nl}), 0);
        ASSERT_EQ(H.levels.L, static_cast<int>(c.levels.size()))
            << c.nc << "x" << c.nr << "x" << c.nl << " ISC " << c.isc;
        for (int l = 0; l < H.levels.L; ++l) {
            const GridSize& s = H.levels[l];
            EXPECT_EQ((std::array<int, 3>{s.nc, s.nr, s.nl}), c.levels[l]) << "level " << l;
            EXPECT_EQ(s.cells, s.nc * s.nr * s.nl);
        }
    }
    Hierarchy H;
    EXPECT_EQ(GMGLEVELS(H, 5, GridSize{4, 4, 4, 64}), -1);
    EXPECT_EQ(GMGLEVELS(H, -1, GridSize{4, 4, 4, 64}), -1);
}

TEST(GmgLevels, CreationFailsForUnknownCoarseningOrSmootherOfTheSingleLevel) {
    struct Case {
        int ism, isc, error;
    } cases[] = {{0, 5, -1}, {0, -1, -1}, {2, 4, -1}, {7, 4, -1}, {2, 0, 0}, {1, 4, 0}, {0, 4, 0}};
    for (const Case& c : cases) {
        std::unique_ptr<GmgLibrary> lib;
        int mb = -5, error = 1;
        GMGALLOC(lib, 8, 8, 2, 0, c.ism, c.isc, 0.0, mb, error);
        EXPECT_EQ(error, c.error) << "ISM " << c.ism << " ISC " << c.isc;
        GMGFREE(lib);
        EXPECT_FALSE(lib);
    }
}

// Prolongation copies each coarse value to the fine cells of its coarse cell
// and restriction is its transpose, on odd and even sizes in every plan.
TEST(GmgTransfers, ProlongationFollowsThePairingRuleAndRestrictionIsItsAdjoint) {
    for (int isc = 0; isc <= 3; ++isc) {
        Hierarchy H;
        ASSERT_GT(GMGLEVELS(H, isc, GridSize{7, 6, 5, 210}), 0);
        for (int l = H.levels.L - 1; l >= 1; --l) {
            const GridSize& fine = H.levels[l];
            const GridSize& coarse = H.levels[l - 1];
            Operator P, Q;
            GMGOPINIT(P, nullptr, GMGPROLAPPLY, nullptr);
            GMGOPINIT(Q, nullptr, GMGRESTAPPLY, nullptr);
            const Dense Pd = dense_of(P, fine, coarse);
            const Dense Qd = dense_of(Q, coarse, fine);
            const Dense want = prolongation(fine, coarse);
            for (int f = 0; f < fine.cells; ++f)
                for (int c = 0; c < coarse.cells; ++c) {
                    ASSERT_EQ(Pd[f][c], want[f][c]) << "ISC " << isc << " level " << l;
                    ASSERT_EQ(Qd[c][f], want[f][c]) << "ISC " << isc << " level " << l;
                }
            // <Q x, y> = <x, P y> for arbitrary vectors.
            Vector x, y, Qx, Py;
            GMGVECNEW(x, fine);
            GMGVECNEW(Py, fine);
            GMGVECNEW(y, coarse);
            GMGVECNEW(Qx, coarse);
            GMGVECFILL(x, -1.0, 1.0, 3);
            GMGVECFILL(y, -1.0, 1.0, 5);
            GMGOPAPPLY(Qx, x, Q);
            GMGOPAPPLY(Py, y, P);
            EXPECT_NEAR(GMGVECDOT(Qx, y), GMGVECDOT(x, Py), 1e-12 * fine.cells);
        }
    }
}

// Every coarse level matrix equals the weighted Galerkin product of the next
// finer level's, for all coarsening plans, odd and even sizes, head-dependent
// terms, and inactive cells that the flow packages left without links.
TEST(GmgCoarseMatrices, EqualTheWeightedGalerkinProductOfTheFinerLevel) {
    for (int isc = 0; isc <= 3; ++isc) {
        SCOPED_TRACE("ISC " + std::to_string(isc));
        Grid g(7, 6, 4);
        std::mt19937 rng(17 + isc);
        std::lognormal_distribution<double> K(0.0, 1.0);
        for (int n = 0; n < g.cells(); ++n) {
            g.CR()[n] = static_cast<float>(K(rng));
            g.CC()[n] = static_cast<float>(K(rng));
            if (n < 7 * 6 * 3) g.CV()[n] = static_cast<float>(K(rng));
            if (n % 5 == 0) g.HEADCOEF()[n] = static_cast<float>(-0.1 * K(rng));
        }
        // Two inactive cells in the first column pair, without links.
        for (auto n : {g.at(1, 2, 1), g.at(0, 4, 3)}) {
            g.IB()[n] = 0;
            g.CR()[n] = g.CR()[n - 1] = g.CC()[n] = g.CC()[n - 7] = 0.0f;
            if (n < 126) g.CV()[n] = 0.0f;
            if (n >= 42) g.CV()[n - 42] = 0.0f;
        }
        g.IB()[g.at(0, 4, 3)] = 0;
        Settings s;
        s.isc = isc;
        g.configure(s.text());
        assemble(g);
        Hierarchy& H = hierarchy(g);
        ASSERT_GE(H.levels.L, 3);
        // The finest level: the equations of the active cells.
        Dense F = active_part(H.A[H.levels.L - 1]);
        for (int n = 0; n < g.cells(); ++n) {
            if (g.IB()[n] <= 0) continue;
            double off = 0.0;
            for (int m = 0; m < g.cells(); ++m)
                if (m != n) off -= F[n][m];
            EXPECT_NEAR(F[n][n], off - g.HEADCOEF()[n], 1e-12 * (1.0 + off));
        }
        for (int l = H.levels.L - 1; l >= 1; --l) {
            SCOPED_TRACE("level " + std::to_string(l - 1));
            const Dense want = expected_coarse(F, prolongation(H.levels[l], H.levels[l - 1]));
            const Dense got = dense_of(H.A[l - 1], H.levels[l - 1], H.levels[l - 1]);
            expect_same(got, want, 1e-6);
            F = active_part(H.A[l - 1]);
        }
    }
}

// A coarse cell made only of specified-head cells receives the links that
// active cells before it carry into it, with their weight, and becomes an
// active coarse cell whose net diagonal is 0.
TEST(GmgCoarseMatrices, SpecifiedHeadBlockReceivesTheLinksCarriedIntoIt) {
    Grid g(4, 2, 1);
    for (int n = 0; n < 8; ++n) g.CR()[n] = g.CC()[n] = static_cast<float>(1 + n);
    for (int i = 0; i < 2; ++i) g.IB()[g.at(2, i, 0)] = g.IB()[g.at(3, i, 0)] = -1;
    Settings s;
    s.isc = 1;
    g.configure(s.text());
    assemble(g);
    Hierarchy& H = hierarchy(g);
    ASSERT_EQ(H.levels.L, 2);  // 4x2, 2x1
    const LevelMatrix& C = matrix_of(H.A[0]);
    const float carried = 0.5f * (g.CR()[g.at(1, 0, 0)] + g.CR()[g.at(1, 1, 0)]);
    EXPECT_FLOAT_EQ(C.cr<float>()[0], carried);
    EXPECT_EQ(C.active[1], 1);
    EXPECT_DOUBLE_EQ(C.D[1], static_cast<double>(C.cr<float>()[0]));
}

// In the last coarse column, the second fine cell of a pair carries its row
// and layer links only when the first fine cell is active too.
TEST(GmgCoarseMatrices, LastColumnPairCarriesRowLinksOnlyWithItsFirstCellActive) {
    Grid g(4, 4, 1);
    for (int n = 0; n < 16; ++n) g.CR()[n] = g.CC()[n] = 1.0f;
    g.HEADCOEF()[0] = -1.0f;
    // Fine cell (3,2) of row 2 is inactive and has no links; (4,2) is active.
    const auto off = g.at(2, 1, 0);
    g.IB()[off] = 0;
    g.CR()[off] = g.CR()[off - 1] = g.CC()[off] = g.CC()[off - 4] = 0.0f;
    Settings s;
    s.isc = 1;
    g.configure(s.text());
    assemble(g);
    const LevelMatrix& C = matrix_of(hierarchy(g).A[hierarchy(g).levels.L - 2]);
    ASSERT_EQ(C.grid.nc, 2);
    // Coarse cell (2,1) links to (2,2) through fine cells (3,2) and (4,2):
    // the first is inactive, so the second's link is not carried either.
    EXPECT_EQ(C.cc<float>()[1], 0.0f);
    // Coarse cell (1,1) carries its two fine links with weight 1/2.
    EXPECT_EQ(C.cc<float>()[0], 1.0f);
}

// A coarse cell whose fine cells are all inactive and that no link reaches
// has diagonal 1 and is inactive.
TEST(GmgCoarseMatrices, UnreachedInactiveBlockIsInactiveWithUnitDiagonal) {
    Grid g(4, 4, 1);
    // The fine cells of coarse cell (2,1) are inactive and without links.
    for (int n = 0; n < 16; ++n) g.CR()[n] = g.CC()[n] = 1.0f;
    g.HEADCOEF()[0] = -1.0f;
    for (int n : {2, 3, 6, 7}) {
        g.IB()[n] = 0;
        g.CR()[n] = g.CR()[n - 1] = g.CC()[n] = 0.0f;
        if (n >= 4) g.CC()[n - 4] = 0.0f;
    }
    Settings s;
    s.isc = 1;
    g.configure(s.text());
    assemble(g);
    const LevelMatrix& C = matrix_of(hierarchy(g).A[1]);
    EXPECT_EQ(C.active[1], 0);
    EXPECT_EQ(C.D[1], 1.0);
    EXPECT_EQ(C.active[0], 1);
}
