// Multigrid library building blocks: vector kernels, operators, level
// matrices, smoothers, the conjugate-gradient solver and the entry points.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "solvers/mg/gmg_library.hpp"
#include "solvers/mg/gmg_smoothers.hpp"
#include "test_gmg_support.hpp"

using namespace vld::mg;
using gmgtest::Grid;
using gmgtest::Settings;

namespace {

// A level matrix with random conductances over an nc x nr x nl grid, owning
// its arrays; cells listed in inactive get flag 0 and diagonal 1, the others
// the diagonal of their links plus diag_extra.
struct TestMatrix {
    GridSize grid;
    Operator op;
    TestMatrix(int nc, int nr, int nl, unsigned seed, std::vector<int> inactive = {}, double diag_extra = 0.1) {
        grid = {nc, nr, nl, nc * nr * nl};
        GMGMATNEW(op, grid, 0);
        LevelMatrix& A = matrix_of(op);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.2, 2.0);
        for (int d = 0; d < 3; ++d)
            for (int n = 0; n < grid.cells; ++n) A.own<float>(d)[n] = static_cast<float>(u(rng));
        for (int n = 0; n < grid.cells; ++n) A.own_active[n] = 1;
        for (int n : inactive) A.own_active[n] = 0;
        const Dense M = dense();
        for (int n = 0; n < grid.cells; ++n) {
            double s = 0.0;
            for (int m = 0; m < grid.cells; ++m)
                if (m != n) s -= M[n][m];
            A.D[n] = A.active[n] > 0 ? s + diag_extra : 1.0;
        }
    }
    ~TestMatrix() { GMGOPFREE(op); }
    using Dense = std::vector<std::vector<double>>;
    // The seven-point matrix by its definition (links between active cells).
    Dense dense() const {
        const LevelMatrix& A = matrix_of(op);
        Dense M(grid.cells, std::vector<double>(grid.cells, 0.0));
        const int plane = grid.nc * grid.nr;
        for (int n = 0; n < grid.cells; ++n) {
            M[n][n] = A.D[n];
            const int j = n % grid.nc, i = (n / grid.nc) % grid.nr, k = n / plane;
            auto link = [&](int m, float c) {
                if (A.active[n] > 0 && A.active[m] > 0) M[n][m] = M[m][n] = -c;
            };
            if (j < grid.nc - 1) link(n + 1, A.cr<float>()[n]);
            if (i < grid.nr - 1) link(n + grid.nc, A.cc<float>()[n]);
            if (k < grid.nl - 1) link(n + plane, A.cv<float>()[n]);
        }
        return M;
    }
};

std::vector<double> times(const std::vector<std::vector<double>>& M, const double* x) {
    std::vector<double> y(M.size(), 0.0);
    for (std::size_t i = 0; i < M.size(); ++i)
        for (std::size_t j = 0; j < M.size(); ++j) y[i] += M[i][j] * x[j];
    return y;
}

// The lower part -L, upper part -U and a diagonal P give M = (P-L) P^-1 (P-U).
std::vector<std::vector<double>> factor_product(const std::vector<std::vector<double>>& A, const double* P) {
    const std::size_t N = A.size();
    std::vector<std::vector<double>> M(N, std::vector<double>(N, 0.0));
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) {
            // (P-L)(i,m) P^-1(m) (P-U)(m,j) summed over m <= min(i,j).
            double s = 0.0;
            for (std::size_t m = 0; m <= std::min(i, j); ++m) {
                const double left = m == i ? P[i] : A[i][m];
                const double right = m == j ? P[j] : A[m][j];
                s += left * right / P[m];
            }
            M[i][j] = s;
        }
    return M;
}

}  // namespace

TEST(GmgVectors, KernelsRefuseMismatchedSizesAndDotSumsInGroupsOfFour) {
    GridSize five{5, 1, 1, 5}, four{4, 1, 1, 4};
    Vector x, y, z;
    GMGVECNEW(x, five);
    GMGVECNEW(y, five);
    GMGVECNEW(z, four);
    const double big = 1e16;
    const double xs[5] = {1, big, 1, -big, 1};
    for (int i = 0; i < 5; ++i) x[i] = xs[i], y[i] = 1.0;
    // The leading entry alone, then the four products of the group summed
    // before they join the total: 1 + ((1e16 + 1) - 1e16 + 1) = 2, where a
    // plain running sum would give 1.
    EXPECT_EQ(GMGVECDOT(x, y), 2.0);
    z[0] = 7.0;
    EXPECT_EQ(GMGVECDOT(x, z), 0.0);
    EXPECT_EQ(GMGVECAXPY(z, x, 2.0), 0);
    EXPECT_EQ(GMGVECCOPY(z, x), 0);
    EXPECT_EQ(GMGVECRSUB(z, x), 0);
    EXPECT_EQ(GMGVECAYPX(z, x, 3.0), 0);
    EXPECT_EQ(GMGVECADD(z, x), 0);
    EXPECT_EQ(z[0], 7.0);
    EXPECT_EQ(GMGVECRSUB(y, x), 1);  // y := x - y
    EXPECT_EQ(y[1], big - 1.0);
    Vector empty;
    EXPECT_EQ(GMGVECZERO(empty), 0);
    // An empty operator copies its input.
    Operator none;
    EXPECT_EQ(GMGOPAPPLY(y, x, none), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(y[i], xs[i]);
    // A gather with an index outside the source writes nothing.
    const std::int32_t bad[5] = {1, 2, 3, 4, 6};
    EXPECT_EQ(GMGVECGATHER(y, x, bad), 0);
    EXPECT_EQ(GMGVECMAXABS(x), big);
}

TEST(GmgLevelMatrix, ProductActsOnActiveCellsOnly) {
    TestMatrix T(4, 3, 3, 1, {5, 17, 30});
    Vector x, y;
    GMGVECNEW(x, T.grid);
    GMGVECNEW(y, T.grid);
    GMGVECFILL(x, -1.0, 1.0, 9);
    GMGOPAPPLY(y, x, T.op);
    const std::vector<double> want = times(T.dense(), x.values);
    for (int n = 0; n < T.grid.cells; ++n) EXPECT_NEAR(y[n], want[n], 1e-12) << n;
    // With every flag 0 the product is D times the input.
    LevelMatrix& A = matrix_of(T.op);
    for (int n = 0; n < T.grid.cells; ++n) A.own_active[n] = 0, A.D[n] = 0.5 + n;
    GMGOPAPPLY(y, x, T.op);
    for (int n = 0; n < T.grid.cells; ++n) EXPECT_EQ(y[n], (0.5 + n) * x[n]);
}

// The factor of the plain incomplete Cholesky smoother and of symmetric
// Gauss-Seidel is M = (P - L) P^-1 (P - U), with the pivots P or the
// diagonal D; M times the smoother's output gives back its input.
TEST(GmgSmoothers, ApplyTheInverseOfTheirFactorProduct) {
    TestMatrix T(4, 3, 3, 2, {7, 20});
    const auto A = T.dense();
    Vector b, y;
    GMGVECNEW(b, T.grid);
    GMGVECNEW(y, T.grid);
    GMGVECFILL(b, -1.0, 1.0, 4);

    Operator ilu;
    ASSERT_GT(GMGILUNEW(ilu, T.grid), 0);
    ASSERT_EQ(GMGILUFACT(ilu, T.op, 0.0), 0);
    GMGOPAPPLY(y, b, ilu);
    const double* pivots = static_cast<IluSmoother*>(ilu.data)->pivots.values;
    std::vector<double> back = times(factor_product(A, pivots), y.values);
    for (int n = 0; n < T.grid.cells; ++n) EXPECT_NEAR(back[n], b[n], 1e-12) << "ILU cell " << n;
    // Inactive cells return their input over the diagonal (1).
    EXPECT_EQ(y[7], b[7]);

    Operator sgs;
    GMGSGSNEW(sgs);
    GMGSGSSET(sgs, T.op, 0.0);
    GMGOPAPPLY(y, b, sgs);
    back = times(factor_product(A, matrix_of(T.op).D), y.values);
    for (int n = 0; n < T.grid.cells; ++n) EXPECT_NEAR(back[n], b[n], 1e-12) << "SGS cell " << n;
    GMGOPFREE(ilu);
    GMGOPFREE(sgs);
}

// With relaxation factor 1 the modified factorization keeps the row sums of
// the matrix: M times a constant vector equals A times it.
TEST(GmgSmoothers, ModifiedFactorizationKeepsRowSums) {
    TestMatrix T(5, 4, 3, 3);
    Vector ones, Aones, y;
    GMGVECNEW(ones, T.grid);
    GMGVECNEW(Aones, T.grid);
    GMGVECNEW(y, T.grid);
    GMGVECFILL(ones, 0.0, 1.0, 0);
    GMGOPAPPLY(Aones, ones, T.op);
    Operator ilu;
    GMGILUNEW(ilu, T.grid);
    ASSERT_EQ(GMGILUFACT(ilu, T.op, 1.0), 0);
    GMGOPAPPLY(y, Aones, ilu);
    for (int n = 0; n < T.grid.cells; ++n) EXPECT_NEAR(y[n], 1.0, 1e-10) << n;
    GMGOPFREE(ilu);
}

TEST(GmgSmoothers, FactorizationStopsAtThePivotThatIsNotPositive) {
    for (double d : {0.0, -1.0, std::nan("")}) {
        TestMatrix T(3, 3, 1, 5);
        LevelMatrix& A = matrix_of(T.op);
        A.D[4] = d;
        Operator ilu;
        GMGILUNEW(ilu, T.grid);
        EXPECT_EQ(GMGILUFACT(ilu, T.op, 0.0), -1) << d;
        // The pivots after the failing one are not computed.
        EXPECT_EQ(static_cast<IluSmoother*>(ilu.data)->pivots[5], 0.0);
        GMGOPFREE(ilu);
    }
}

namespace {

struct PcgFixture {
    TestMatrix T{6, 5, 1, 8};
    Operator pcg;
    Vector x, b;
    vld::Units io;
    std::FILE* out = std::tmpfile();
    explicit PcgFixture(int shared) {
        GMGPCGNEW(pcg, shared, T.grid);
        GMGPCGSETOPS(pcg, T.op, Operator{});
        GMGVECNEW(x, T.grid);
        GMGVECNEW(b, T.grid);
        io.set_console(out, nullptr);
    }
    ~PcgFixture() {
        GMGOPFREE(pcg);
        io.set_console(nullptr, nullptr);
        std::fclose(out);
    }
    std::vector<std::string> lines() {
        std::fflush(out);
        std::rewind(out);
        std::vector<std::string> l;
        char buf[256];
        while (std::fgets(buf, sizeof buf, out)) l.emplace_back(buf);
        return l;
    }
};

}  // namespace

TEST(GmgConjugateGradient, IterationCountsAtTheEdges) {
    struct Case {
        const char* what;
        double rightside;
        int limit;
        double tolerance;
        int iterations;
    } cases[] = {
        {"zero right-hand side", 0.0, 100, 1e-10, 0},
        {"limit 0 with a residual", 1.0, 0, 1e-10, 1},
        {"tolerance met at the start", 1.0, 100, 1e10, 1},
        {"limit reached", 1.0, 3, 1e-30, 3},
    };
    for (const Case& c : cases) {
        PcgFixture f(1);
        GMGVECFILL(f.b, 0.0, c.rightside, 0);
        GMGVECFILL(f.x, 0.0, 5.0, 0);
        GMGPCGSETPAR(f.pcg, c.limit, c.tolerance, 1, vld::CONSOLE, &f.io);
        EXPECT_EQ(GMGOPAPPLY(f.x, f.b, f.pcg), c.iterations) << c.what;
        EXPECT_EQ(f.lines().size(), static_cast<std::size_t>(c.iterations + 1)) << c.what;
        if (c.rightside == 0.0) {
            EXPECT_EQ(GMGVECMAXABS(f.x), 0.0);
            EXPECT_EQ(pcg_of(f.pcg).final_norm, 0.0);
            EXPECT_EQ(f.lines()[0], " ITER:   0  RES: 0.0000E+00  CFAC: 1.000\n");
        }
    }
}

// With a shared residual the right-hand side holds the final residual
// b - A x; with its own residual the solver starts from the x given.
TEST(GmgConjugateGradient, SolvesAndLeavesTheFinalResidual) {
    for (int shared : {1, 0}) {
        PcgFixture f(shared);
        GMGVECFILL(f.b, -1.0, 1.0, 21);
        Vector b0, Ax;
        GMGVECNEW(b0, f.T.grid);
        GMGVECNEW(Ax, f.T.grid);
        GMGVECCOPY(b0, f.b);
        GMGPCGSETPAR(f.pcg, 200, 1e-9, 0, vld::CONSOLE, &f.io);
        const int it = GMGOPAPPLY(f.x, f.b, f.pcg);
        EXPECT_GT(it, 1);
        EXPECT_LE(pcg_of(f.pcg).final_norm, 1e-9);
        GMGOPAPPLY(Ax, f.x, f.T.op);
        GMGVECRSUB(Ax, b0);  // b0 - A x
        EXPECT_LE(std::sqrt(GMGVECDOT(Ax, Ax)), 1e-8);
        if (shared == 1) {
            EXPECT_LT(GMGVECMAXDIFF(f.b, Ax), 1e-12);
        }
        EXPECT_TRUE(f.lines().empty());
    }
}

// --- entry points ----------------------------------------------------------------

TEST(GmgAssembly, ResidualDiagonalAndCellsWithoutConductance) {
    Grid g(3, 2, 2);
    for (int n = 0; n < 12; ++n) {
        g.CR()[n] = 1.0f + n;
        g.CC()[n] = 0.5f;
        if (n < 6) g.CV()[n] = 0.25f;
        g.H()[n] = 10.0 + n;
        g.HEADCOEF()[n] = -0.1f;
        g.RIGHTSIDE()[n] = 0.3f;
    }
    g.IB()[0] = -1;  // specified head
    g.IB()[11] = 0;  // inactive
    // Cell 8 (column 3, row 1, layer 2) is active but has no conductance.
    const int lone = 8;
    g.CR()[7] = g.CC()[lone] = g.CV()[2] = 0.0f;
    g.CR()[lone] = 0.0f;
    g.sim().HEADINACT = -999.0f;
    g.configure(Settings{}.text());
    GmgLibrary& lib = *g.sim().gmg.library;
    double R0 = 0.0;
    int error = 0;
    std::vector<double> h0(g.H(), g.H() + 12);
    GMGASSEMBLE(lib, R0, g.CR(), g.CC(), g.CV(), g.HEADCOEF(), g.H(), g.RIGHTSIDE(), g.sim().HEADINACT, g.IB(), error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(g.IB()[lone], 0);
    EXPECT_EQ(g.H()[lone], -999.0);
    double sum = 0.0;
    for (int n = 0; n < 12; ++n) {
        if (n == 0 || n == 11 || n == lone) {
            EXPECT_EQ(lib.R[n], 0.0);
            EXPECT_EQ(lib.fine_matrix->D[n], 1.0);
            continue;
        }
        // D = sum C - HEADCOEF and r = -RIGHTSIDE + sum C h(m) - D h(n), neighbours'
        // heads (the specified head's included) whatever their IBOUND.
        const int j = n % 3, i = (n / 3) % 2, k = n / 6;
        double s = 0.0, r = -static_cast<double>(g.RIGHTSIDE()[n]);
        auto link = [&](float c, int m) { s += c, r += c * h0[m]; };
        if (k > 0) link(g.CV()[n - 6], n - 6);
        if (i > 0) link(g.CC()[n - 3], n - 3);
        if (j > 0) link(g.CR()[n - 1], n - 1);
        if (j < 2) link(g.CR()[n], n + 1);
        if (i < 1) link(g.CC()[n], n + 3);
        if (k < 1) link(g.CV()[n], n + 6);
        EXPECT_DOUBLE_EQ(lib.fine_matrix->D[n], s - g.HEADCOEF()[n]);
        EXPECT_NEAR(lib.R[n], r - (s - g.HEADCOEF()[n]) * h0[n], 1e-12);
        sum += lib.R[n] * lib.R[n];
    }
    EXPECT_NEAR(R0, std::sqrt(sum), 1e-12);
    // Later assemblies keep the cell inactive.
    GMGASSEMBLE(lib, R0, g.CR(), g.CC(), g.CV(), g.HEADCOEF(), g.H(), g.RIGHTSIDE(), g.sim().HEADINACT, g.IB(), error);
    EXPECT_EQ(g.IB()[lone], 0);

    // Every cell inactive or specified: R0 = 0.
    for (int n = 0; n < 12; ++n) g.IB()[n] = n % 2 == 0 ? 0 : -1;
    GMGASSEMBLE(lib, R0, g.CR(), g.CC(), g.CV(), g.HEADCOEF(), g.H(), g.RIGHTSIDE(), g.sim().HEADINACT, g.IB(), error);
    EXPECT_EQ(R0, 0.0);
}

TEST(GmgAssembly, LargestChangeIsTheFirstOfEqualMagnitudes) {
    Grid g(3, 2, 2);
    g.HEADCOEF()[0] = -1.0f;
    g.configure(Settings{}.text());
    GmgLibrary& lib = *g.sim().gmg.library;
    double big = 1.0;
    int c = 0, r = 0, l = 0;
    GMGMAXDH(lib, big, c, r, l);
    EXPECT_EQ(big, 0.0);
    EXPECT_EQ((std::array<int, 3>{c, r, l}), (std::array<int, 3>{1, 1, 1}));
    lib.DH[4] = 2.0;
    lib.DH[7] = -2.0;
    lib.DH[9] = 1.5;
    GMGMAXDH(lib, big, c, r, l);
    EXPECT_EQ(big, 2.0);
    EXPECT_EQ((std::array<int, 3>{c, r, l}), (std::array<int, 3>{2, 2, 1}));
    lib.DH[4] = 0.0;
    GMGMAXDH(lib, big, c, r, l);
    EXPECT_EQ(big, -2.0);
    EXPECT_EQ((std::array<int, 3>{c, r, l}), (std::array<int, 3>{2, 1, 2}));
    GMGUPDATE(lib, g.H(), 0.5);
    EXPECT_EQ(g.H()[7], -1.0);
    EXPECT_EQ(g.H()[9], 0.75);
}

// A grid of one cell has one level; each application of the preconditioner
// is one application of its smoother, so the solve is exact at once.
TEST(GmgAssembly, OneCellGridSolvesInOneIteration) {
    Grid g(1, 1, 1);
    g.HEADCOEF()[0] = -2.0f;
    g.RIGHTSIDE()[0] = -8.0f;
    g.CR()[0] = 1.0f;  // the link of the last column is never read
    g.configure(Settings{}.text());
    // The lone cell has no conductance to any neighbour: it leaves the solution.
    g.solve();
    EXPECT_EQ(g.IB()[0], 0);
    EXPECT_EQ(g.sim().CONVFLG, 1);
}

// Batch mode releases the instance and the next simulation creates it anew.
TEST(GmgAssembly, FreeReleasesAndAllocationStartsAfresh) {
    std::unique_ptr<GmgLibrary> lib;
    int mb = 0, error = 0;
    GMGALLOC(lib, 100, 100, 10, 0, 0, 0, 0.0, mb, error);
    ASSERT_EQ(error, 0);
    // 10^5 cells at about 73 bytes each: 24 for R, DH and the fine
    // diagonal, 16 for the cycle's fine residual and correction, 16 for the
    // solver's direction and work vectors, 8 for the fine pivots and about 9
    // for the coarser levels.
    EXPECT_EQ(mb, 7);
    GMGFREE(lib);
    EXPECT_FALSE(lib);
    GMGALLOC(lib, 5, 5, 5, 1, 1, 4, 0.0, mb, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(lib->fine.cells, 125);
    EXPECT_EQ(hierarchy_of(lib->hierarchy).levels.L, 1);
}

// The library's double-precision path (never chosen by the package) gives the
// solution of the single-precision one for the same conductances.
TEST(GmgAssembly, DoublePrecisionLevelsSolveTheSameEquations) {
    Grid g(9, 7, 3);
    for (int n = 0; n < g.cells(); ++n) {
        g.CR()[n] = 1.0f + 0.1f * (n % 5);
        g.CC()[n] = 2.0f - 0.1f * (n % 3);
        if (n < 63 * 2) g.CV()[n] = 0.5f;
    }
    for (int i = 0; i < 7; ++i) g.IB()[g.at(0, i, 0)] = -1, g.H()[g.at(0, i, 0)] = 4.0;
    g.RIGHTSIDE()[g.at(6, 3, 2)] = 3.0f;
    const std::vector<double> exact = gmgtest::dense_solution(g);
    std::vector<double> cr(g.CR(), g.CR() + g.cells()), cc(g.CC(), g.CC() + g.cells()), cv(g.CV(), g.CV() + 126),
        hc(g.cells(), 0.0), rightside(g.RIGHTSIDE(), g.RIGHTSIDE() + g.cells());
    cv.resize(static_cast<std::size_t>(g.cells()), 0.0);
    std::unique_ptr<GmgLibrary> lib;
    int mb = 0, error = 0;
    GMGALLOC(lib, 9, 7, 3, 1, 0, 0, 0.0, mb, error);
    ASSERT_EQ(error, 0);
    double R0 = 0.0;
    for (int outer = 0; outer < 3; ++outer) {
        GMGASSEMBLE(*lib, R0, cr.data(), cc.data(), cv.data(), hc.data(), g.H(), rightside.data(), 0.0, g.IB(), error);
        ASSERT_EQ(error, 0);
        int it = 0;
        double norm = 0.0;
        GMGSOLVE(*lib, it, norm, 1e-11, 100, 0, 0, nullptr);
        GMGUPDATE(*lib, g.H(), 1.0);
    }
    for (int n = 0; n < g.cells(); ++n) EXPECT_NEAR(g.H()[n], exact[n], 1e-8) << n;
    // Single-precision arrays cannot be bound to double-precision levels.
    GMGASSEMBLE(*lib, R0, g.CR(), g.CC(), g.CV(), g.HEADCOEF(), g.H(), g.RIGHTSIDE(), 0.0f, g.IB(), error);
    EXPECT_EQ(error, -1);
}
