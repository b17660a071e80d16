/*
 * Forms the residual and diagonal of the finest grid, solves for the head change by
 * multigrid-preconditioned conjugate gradients and adds it to the heads. The vectors R and DH
 * carry the data between calls: assembly fills R, the solve works on R in place and leaves its
 * result in DH, and the update and search functions read them. Assembly binds the caller's
 * conductance and IBOUND arrays by pointer, so they must stay alive and unchanged until the solve
 * is over.
 */
#include "solvers/mg/gmg_library.hpp"

#include <cfloat>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

namespace vld::mg {

GmgLibrary::~GmgLibrary() {
    GMGOPFREE(hierarchy);
    GMGOPFREE(pcg);
    GMGVECFREE(R);
    GMGVECFREE(DH);
    // fine_operator has no release operation, so the finest matrix record is deleted here, after
    // the operators that work on it.
    delete fine_matrix;
}

void GMGALLOC(std::unique_ptr<GmgLibrary>& lib, int NUMCOL, int NUMROW, int NUMLAY, int precision, int ISM, int ISC,
              double RELAX, int& megabytes, int& error) {
    error = 0;
    megabytes = 0;
    lib.reset(new (std::nothrow) GmgLibrary);
    // The product is taken in 64 bits because cell counts are stored as int: 2000 x 2000 x 1000
    // cells would be 4·10^9 and is refused.
    if (!lib || NUMCOL < 1 || NUMROW < 1 || NUMLAY < 1 ||
        static_cast<std::int64_t>(NUMCOL) * NUMROW * NUMLAY > INT32_MAX) {
        error = -1;
        return;
    }
    GmgLibrary& g = *lib;
    g.fine = {NUMCOL, NUMROW, NUMLAY, NUMCOL * NUMROW * NUMLAY};
    std::int64_t bytes = 0;
    auto add = [&bytes](std::int64_t b) {
        if (b < 0) return false;
        bytes += b;
        return true;
    };
    // The chain stops at the first negative size. The order matters, since the hierarchy is built
    // on the fine_operator made just before it. After a failure the partly built instance stays in
    // lib until GMGFREE or the next GMGALLOC.
    if (!add(GMGVECNEW(g.R, g.fine)) || !add(GMGVECNEW(g.DH, g.fine)) ||
        !add(fine_matrix_new(g.fine_operator, g.fine_matrix, g.fine, precision)) ||
        !add(GMGHIERNEW(g.hierarchy, g.fine_operator, g.fine, ISM, ISC)) || !add(GMGPCGNEW(g.pcg, 1, g.fine))) {
        error = -1;
        return;
    }
    megabytes = static_cast<int>(static_cast<double>(bytes) * 1.0e-6);
    g.RELAX = RELAX;
}

void GMGFREE(std::unique_ptr<GmgLibrary>& lib) { lib.reset(); }

namespace {

// Residual and diagonal of the fine level; returns R0.
template <class T>
double assemble(GmgLibrary& g, const T* CR, const T* CC, const T* CV, const T* HEADCOEF, double* h, const T* RIGHTSIDE,
                T HEADINACT, std::int32_t* IBOUND, const std::int32_t* SOILTYP, std::vector<std::int64_t>* empty_soil) {
    const std::int64_t nc = g.fine.nc, nr = g.fine.nr, nl = g.fine.nl, plane = nc * nr;
    double* D = g.fine_matrix->D;
    double* R = g.R.values;
    double sum = 0.0;
    for (std::int64_t k = 0; k < nl; ++k)
        for (std::int64_t i = 0; i < nr; ++i)
            for (std::int64_t j = 0; j < nc; ++j) {
                const std::int64_t n = (k * nr + i) * nc + j;
                // With D = 1 and R = 0 an inactive or fixed-head cell adds nothing to the norm,
                // and its row asks for a zero head change.
                if (IBOUND[n] <= 0) {
                    R[n] = 0.0;
                    D[n] = 1.0;
                    continue;
                }
                double s = 0.0;
                double r = -static_cast<double>(RIGHTSIDE[n]);
                // A neighbour counts here whatever its IBOUND. The matrix product later drops
                // links to cells that are not active, so such a neighbour acts as a known head: it
                // weighs on the diagonal and the residual but takes no change.
                auto link = [&](T c, std::int64_t m) {
                    s += static_cast<double>(c);
                    r += static_cast<double>(c) * h[m];
                };
                if (k > 0) link(CV[n - plane], n - plane);
                if (i > 0) link(CC[n - nc], n - nc);
                if (j > 0) link(CR[n - 1], n - 1);
                if (j < nc - 1) link(CR[n], n + 1);
                if (i < nr - 1) link(CC[n], n + nc);
                if (k < nl - 1) link(CV[n], n + plane);
                // Example: conductances 2 and 3 to heads 10 and 12, own head 11, HEADCOEF -1 and
                // RIGHTSIDE -4 give s = 5, r = 4 + 20 + 36 = 60, D = 6 and R = 60 - 66 = -6.
                if (std::fabs(s) > DBL_MIN) {
                    D[n] = s - static_cast<double>(HEADCOEF[n]);
                    R[n] = r - D[n] * h[n];
                } else if (SOILTYP != nullptr && SOILTYP[n] > 0) {
                    // A soil cell stays in the solution: with a head
                    // coefficient its equation stands alone; without one it
                    // is empty, and the cell takes no change in this solve.
                    if (HEADCOEF[n] != T(0)) {
                        D[n] = -static_cast<double>(HEADCOEF[n]);
                        R[n] = r - D[n] * h[n];
                    } else {
                        D[n] = 1.0;
                        R[n] = 0.0;
                        if (empty_soil != nullptr) empty_soil->push_back(n);
                    }
                } else {
                    // No conductance at all: the cell leaves the solution for good.
                    IBOUND[n] = 0;
                    h[n] = static_cast<double>(HEADINACT);
                    D[n] = 1.0;
                    R[n] = 0.0;
                }
            }
    for (std::int64_t n = 0, cells = g.fine.cells; n < cells; ++n) sum += R[n] * R[n];
    return std::sqrt(sum);
}

template <class T>
void assemble_level(GmgLibrary& g, double& R0, const T* CR, const T* CC, const T* CV, const T* HEADCOEF, double* heads,
                    const T* RIGHTSIDE, T HEADINACT, std::int32_t* IBOUND, int& error, const std::int32_t* SOILTYP,
                    std::vector<std::int64_t>* empty_soil) {
    error = 0;
    LevelMatrix& A = *g.fine_matrix;
    // The matrix keeps its conductances as untyped pointers and reads them by its precision, so an
    // array of the other type must be turned away before it is bound.
    if (A.precision != (std::is_same_v<T, float> ? 0 : 1)) {
        error = -1;
        return;
    }
    A.CC = CC;
    A.CR = CR;
    A.CV = CV;
    A.active = IBOUND;
    R0 = assemble<T>(g, CR, CC, CV, HEADCOEF, heads, RIGHTSIDE, HEADINACT, IBOUND, SOILTYP, empty_soil);
    // Setup has to follow assemble, because the coarse matrices are aggregated from the finished
    // diagonal and the final IBOUND.
    if (GMGHIERSETUP(g.hierarchy, g.RELAX) != 0) {
        error = -1;
        return;
    }
    // Two smoothing steps, two cycles and two corrections, in that order.
    GMGHIERSETPAR(g.hierarchy, 2, 2, 2);
    GMGPCGSETOPS(g.pcg, g.fine_operator, g.hierarchy);
}

// Inverts n = (k * nr + i) * nc + j and makes the indices 1-based. With nc = 4 and nr = 3, n = 17
// gives layer 17 / 12 + 1 = 2, row 5 / 4 + 1 = 2 and column 17 % 4 + 1 = 2.
void cell_of(const GridSize& grid, std::int64_t n, int& col, int& row, int& lay) {
    const std::int64_t plane = static_cast<std::int64_t>(grid.nc) * grid.nr;
    lay = static_cast<int>(n / plane) + 1;
    row = static_cast<int>((n % plane) / grid.nc) + 1;
    col = static_cast<int>(n % grid.nc) + 1;
}

}  // namespace

void GMGASSEMBLE(GmgLibrary& lib, double& R0, const float* CR, const float* CC, const float* CV, const float* HEADCOEF,
                 double* heads, const float* RIGHTSIDE, float HEADINACT, std::int32_t* IBOUND, int& error,
                 const std::int32_t* SOILTYP, std::vector<std::int64_t>* empty_soil) {
    assemble_level<float>(lib, R0, CR, CC, CV, HEADCOEF, heads, RIGHTSIDE, HEADINACT, IBOUND, error, SOILTYP,
                          empty_soil);
}

void GMGASSEMBLE(GmgLibrary& lib, double& R0, const double* CR, const double* CC, const double* CV,
                 const double* HEADCOEF, double* heads, const double* RIGHTSIDE, double HEADINACT, std::int32_t* IBOUND,
                 int& error, const std::int32_t* SOILTYP, std::vector<std::int64_t>* empty_soil) {
    assemble_level<double>(lib, R0, CR, CC, CV, HEADCOEF, heads, RIGHTSIDE, HEADINACT, IBOUND, error, SOILTYP,
                           empty_soil);
}

void GMGSOLVE(GmgLibrary& lib, int& iterations, double& final_norm, double tolerance, int limit, int IOUTGMG, int unit,
              Units* io) {
    const int report = (IOUTGMG == 2 || IOUTGMG == 4) ? 1 : 0;
    GMGPCGSETPAR(lib.pcg, limit, tolerance, report, unit, io);
    // The solver was created with a shared residual, so it overwrites R as it iterates. Another
    // solve needs a fresh GMGASSEMBLE first.
    iterations = GMGOPAPPLY(lib.DH, lib.R, lib.pcg);
    final_norm = pcg_of(lib.pcg).final_norm;
}

void GMGUPDATE(GmgLibrary& lib, double* heads, double damping) {
    const double* dh = lib.DH.values;
    for (std::int64_t n = 0, cells = lib.fine.cells; n < cells; ++n) heads[n] = heads[n] + damping * dh[n];
}

void GMGMAXDH(const GmgLibrary& lib, double& largest, int& col, int& row, int& lay) {
    const double* dh = lib.DH.values;
    largest = 0.0;
    std::int64_t at = 0;
    // The strict comparison keeps the first of equal magnitudes. A NaN compares false and is never
    // picked, so only head_change_not_finite reveals it.
    for (std::int64_t n = 0, cells = lib.fine.cells; n < cells; ++n)
        if (std::fabs(dh[n]) > std::fabs(largest)) {
            largest = dh[n];
            at = n;
        }
    cell_of(lib.fine, at, col, row, lay);
}

// Reads R as it stands: the assembled residual before GMGSOLVE, the solver's remaining residual
// after it. If all entries are zero, the cell is (1,1,1).
void GMGRESNORM(const GmgLibrary& lib, double& norm, int& col, int& row, int& lay) {
    const double* r = lib.R.values;
    double sum = 0.0, big = 0.0;
    std::int64_t at = 0;
    for (std::int64_t n = 0, cells = lib.fine.cells; n < cells; ++n) {
        const double sq = r[n] * r[n];
        sum += sq;
        if (sq > big) {
            big = sq;
            at = n;
        }
    }
    norm = std::sqrt(sum);
    cell_of(lib.fine, at, col, row, lay);
}

// Stops at the first hit; when it returns false, col, row and lay keep the caller's values.
bool head_change_not_finite(const GmgLibrary& lib, int& col, int& row, int& lay) {
    const double* dh = lib.DH.values;
    for (std::int64_t n = 0, cells = lib.fine.cells; n < cells; ++n)
        if (!std::isfinite(dh[n])) {
            cell_of(lib.fine, n, col, row, lay);
            return true;
        }
    return false;
}

}  // namespace vld::mg
