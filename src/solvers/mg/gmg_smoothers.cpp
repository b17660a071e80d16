#include "solvers/mg/gmg_smoothers.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace vld::mg {

namespace {

template <class T>
int factorize(double* d, const LevelMatrix& A, double omega) {
    const auto [nc, nr, nl, plane, cr, cc, cv, a, D] = stencil_of<T>(A);
    for (std::int64_t k = 0; k < nl; ++k) {
        for (std::int64_t i = 0; i < nr; ++i) {
            for (std::int64_t j = 0; j < nc; ++j) {
                const std::int64_t n = (k * nr + i) * nc + j;
                double s = 0.0;
                if (a[n] > 0) {
                    if (j > 0 && a[n - 1] > 0) {
                        const std::int64_t m = n - 1;
                        const double c = static_cast<double>(cr[m]);
                        s += c * c / d[m];
                        if (omega > 0.0) {
                            if (i < nr - 1 && a[m + nc] > 0) s += omega * c * static_cast<double>(cc[m]) / d[m];
                            if (k < nl - 1 && a[m + plane] > 0) s += omega * c * static_cast<double>(cv[m]) / d[m];
                        }
                    }
                    if (i > 0 && a[n - nc] > 0) {
                        const std::int64_t m = n - nc;
                        const double c = static_cast<double>(cc[m]);
                        s += c * c / d[m];
                        if (omega > 0.0) {
                            if (k < nl - 1 && a[m + plane] > 0) s += omega * c * static_cast<double>(cv[m]) / d[m];
                            if (j < nc - 1 && a[m + 1] > 0) s += omega * c * static_cast<double>(cr[m]) / d[m];
                        }
                    }
                    if (k > 0 && a[n - plane] > 0) {
                        const std::int64_t m = n - plane;
                        const double c = static_cast<double>(cv[m]);
                        s += c * c / d[m];
                        if (omega > 0.0) {
                            if (j < nc - 1 && a[m + 1] > 0) s += omega * c * static_cast<double>(cr[m]) / d[m];
                            if (i < nr - 1 && a[m + nc] > 0) s += omega * c * static_cast<double>(cc[m]) / d[m];
                        }
                    }
                }
                d[n] = D[n] - s;
                // A pivot that is not positive (a NaN is not) ends the factorization.
                if (!(d[n] > 0.0)) return -1;
            }
        }
    }
    return 0;
}

// y = M^-1 b with M = (P - L) P^-1 (P - U) and P the pivots p: a forward
// substitution over the cells in ascending order, then a backward one in
// descending order.
//
// Each cell's value depends on its west, north and upper neighbours (forward)
// or its east, south and lower ones (backward), so the substitution is a
// chain of dependent divisions along each row. To keep several chains in
// flight, the rows of a layer are taken in bands of SWEEP_BAND rows, each row
// of a band running one cell behind the row before it: every cell is still
// computed after the cells it depends on and with the same operations in the
// same order, so the result is that of the plain ascending (descending) sweep.
// The division stays: multiplying by a stored reciprocal pivot would round
// differently.
//
// When add_to is given, the backward pass also adds each finished value to it
// (add_to(n) := add_to(n) + y(n)), the update that follows a smoothing step.
constexpr int SWEEP_BAND = 4;

template <class T>
struct Substitution {
    const double* p;
    const T* cr;
    const T* cc;
    const T* cv;
    const std::int32_t* a;
    double* y;
    const double* b;  // the value for cell n is b[n - b_origin]
    double* add_to;
    std::int64_t nc, nr, nl, plane;
    std::int64_t b_origin = 0;

    // One cell of the forward pass; up and north say whether those
    // neighbours exist, j > 0 whether the west one does. The tests of the
    // active flags follow the grid's pattern and are well predicted; a mask
    // in their place would lengthen the chain of dependent operations.
    void forward_cell(std::int64_t n, std::int64_t j, bool north, bool up) const {
        double t = 0.0;
        if (a[n] > 0) {
            if (up && a[n - plane] > 0) t += static_cast<double>(cv[n - plane]) * y[n - plane];
            if (north && a[n - nc] > 0) t += static_cast<double>(cc[n - nc]) * y[n - nc];
            if (j > 0 && a[n - 1] > 0) t += static_cast<double>(cr[n - 1]) * y[n - 1];
        }
        y[n] = (t + b[n - b_origin]) / p[n];
    }
    void backward_cell(std::int64_t n, std::int64_t j, bool south, bool down) const {
        double t = 0.0;
        if (a[n] > 0) {
            if (down && a[n + plane] > 0) t += static_cast<double>(cv[n]) * y[n + plane];
            if (south && a[n + nc] > 0) t += static_cast<double>(cc[n]) * y[n + nc];
            if (j < nc - 1 && a[n + 1] > 0) t += static_cast<double>(cr[n]) * y[n + 1];
        }
        const double v = t / p[n] + y[n];
        y[n] = v;
        if (add_to != nullptr) add_to[n] = add_to[n] + v;
    }

    // The steps of a full band (SWEEP_BAND rows, more columns than rows) at
    // which every row is at an inner column, where the west (forward) or
    // east (backward) neighbour exists: the band's first row at column s
    // starts at n0, each later row one row further and one column behind.
    // NORTH0 (SOUTH0) says whether the first row has its north (south)
    // neighbour; the later rows always have it. The operations are those of
    // forward_cell and backward_cell. The value a row finished at the step
    // before is its west (east) neighbour now, and the north (south)
    // neighbour of the next row: it is taken from the register it is in
    // rather than read back.
    template <bool NORTH0, bool UP, std::size_t... R>
    void forward_rows(std::int64_t n0, std::int64_t s_first, std::int64_t s_end, std::index_sequence<R...>) const {
        constexpr std::size_t B = sizeof...(R);
        const double* __restrict const pp = p;
        const T* __restrict const pr = cr;
        const T* __restrict const pc = cc;
        const T* __restrict const pv = cv;
        const std::int32_t* __restrict const pa = a;
        const double* const pb = b;  // may be y itself: each b(n) is read before y(n) is written
        const std::int64_t b0 = b_origin;
        double* __restrict const py = y;
        const std::int64_t numcol = nc, pl = plane;
        std::int64_t n[B] = {n0 + static_cast<std::int64_t>(R) * (numcol - 1) + s_first...};
        double before[B] = {py[n[R] - 1]...};
        auto cell = [&](std::int64_t m, bool north, double y_north, double y_west) __attribute__((always_inline)) {
            double t = 0.0;
            if (pa[m] > 0) {
                if (UP && pa[m - pl] > 0) t += static_cast<double>(pv[m - pl]) * py[m - pl];
                if (north && pa[m - numcol] > 0) t += static_cast<double>(pc[m - numcol]) * y_north;
                if (pa[m - 1] > 0) t += static_cast<double>(pr[m - 1]) * y_west;
            }
            const double v = (t + pb[m - b0]) / pp[m];
            py[m] = v;
            return v;
        };
        for (std::int64_t s = s_first; s < s_end; ++s) {
            const double now[B] = {cell(n[R], R == 0 ? NORTH0 : true,
                                        R == 0 ? (NORTH0 ? py[n[0] - numcol] : 0.0) : before[R == 0 ? 0 : R - 1],
                                        before[R])...};
            ((before[R] = now[R]), ...);
            ((++n[R]), ...);
        }
    }
    template <bool NORTH0, bool UP>
    void forward_steps(std::int64_t n0, std::int64_t s_first, std::int64_t s_end) const {
        forward_rows<NORTH0, UP>(n0, s_first, s_end, std::make_index_sequence<SWEEP_BAND>{});
    }
    template <bool SOUTH0, bool DOWN, bool ADD, std::size_t... R>
    void backward_rows(std::int64_t n0, std::int64_t s_first, std::int64_t s_end, std::index_sequence<R...>) const {
        constexpr std::size_t B = sizeof...(R);
        const double* __restrict const pp = p;
        const T* __restrict const pr = cr;
        const T* __restrict const pc = cc;
        const T* __restrict const pv = cv;
        const std::int32_t* __restrict const pa = a;
        double* __restrict const py = y;
        double* __restrict const padd = add_to;
        const std::int64_t numcol = nc, pl = plane;
        std::int64_t n[B] = {n0 - static_cast<std::int64_t>(R) * (numcol - 1) - s_first...};
        double before[B] = {py[n[R] + 1]...};
        auto cell = [&](std::int64_t m, bool south, double y_south, double y_east) __attribute__((always_inline)) {
            double t = 0.0;
            if (pa[m] > 0) {
                if (DOWN && pa[m + pl] > 0) t += static_cast<double>(pv[m]) * py[m + pl];
                if (south && pa[m + numcol] > 0) t += static_cast<double>(pc[m]) * y_south;
                if (pa[m + 1] > 0) t += static_cast<double>(pr[m]) * y_east;
            }
            const double v = t / pp[m] + py[m];
            py[m] = v;
            if constexpr (ADD) padd[m] = padd[m] + v;
            return v;
        };
        for (std::int64_t s = s_first; s < s_end; ++s) {
            const double now[B] = {cell(n[R], R == 0 ? SOUTH0 : true,
                                        R == 0 ? (SOUTH0 ? py[n[0] + numcol] : 0.0) : before[R == 0 ? 0 : R - 1],
                                        before[R])...};
            ((before[R] = now[R]), ...);
            ((--n[R]), ...);
        }
    }
    template <bool SOUTH0, bool DOWN, bool ADD>
    void backward_steps(std::int64_t n0, std::int64_t s_first, std::int64_t s_end) const {
        backward_rows<SOUTH0, DOWN, ADD>(n0, s_first, s_end, std::make_index_sequence<SWEEP_BAND>{});
    }

    // The rows i0 .. i0 + rows - 1 of layer k, in the wavefront order: at
    // step s, row r of the band is at column s - r. In a full band the
    // steps SWEEP_BAND .. nc - 1 have every row at an inner column and take
    // the unrolled loop; the steps before and after them take the general
    // one.
    void forward_band(std::int64_t k, std::int64_t i0, std::int64_t rows) const {
        std::int64_t base[SWEEP_BAND];
        for (std::int64_t r = 0; r < rows; ++r) base[r] = (k * nr + i0 + r) * nc;
        const bool up = k > 0;
        const bool full = rows == SWEEP_BAND && nc > SWEEP_BAND;
        auto general = [&](std::int64_t s_first, std::int64_t s_end) {
            for (std::int64_t s = s_first; s < s_end; ++s) {
                const std::int64_t r_first = s >= nc ? s - nc + 1 : 0;
                const std::int64_t r_last = s < rows - 1 ? s : rows - 1;
                for (std::int64_t r = r_first; r <= r_last; ++r) {
                    const std::int64_t j = s - r;
                    forward_cell(base[r] + j, j, i0 + r > 0, up);
                }
            }
        };
        if (!full) {
            general(0, nc + rows - 1);
            return;
        }
        general(0, SWEEP_BAND);
        const bool north0 = i0 > 0;
        if (north0 && up)
            forward_steps<true, true>(base[0], SWEEP_BAND, nc);
        else if (north0)
            forward_steps<true, false>(base[0], SWEEP_BAND, nc);
        else if (up)
            forward_steps<false, true>(base[0], SWEEP_BAND, nc);
        else
            forward_steps<false, false>(base[0], SWEEP_BAND, nc);
        general(nc, nc + rows - 1);
    }
    void backward_band(std::int64_t k, std::int64_t i1, std::int64_t rows) const {
        std::int64_t base[SWEEP_BAND];
        for (std::int64_t r = 0; r < rows; ++r) base[r] = (k * nr + i1 - r) * nc;
        const bool down = k < nl - 1;
        const bool full = rows == SWEEP_BAND && nc > SWEEP_BAND;
        auto general = [&](std::int64_t s_first, std::int64_t s_end) {
            for (std::int64_t s = s_first; s < s_end; ++s) {
                const std::int64_t r_first = s >= nc ? s - nc + 1 : 0;
                const std::int64_t r_last = s < rows - 1 ? s : rows - 1;
                for (std::int64_t r = r_first; r <= r_last; ++r) {
                    const std::int64_t j = nc - 1 - (s - r);
                    backward_cell(base[r] + j, j, i1 - r < nr - 1, down);
                }
            }
        };
        if (!full) {
            general(0, nc + rows - 1);
            return;
        }
        general(0, SWEEP_BAND);
        const bool south0 = i1 < nr - 1;
        const std::int64_t n0 = base[0] + nc - 1;
        auto steps = [&]<bool ADD>() {
            if (south0 && down)
                backward_steps<true, true, ADD>(n0, SWEEP_BAND, nc);
            else if (south0)
                backward_steps<true, false, ADD>(n0, SWEEP_BAND, nc);
            else if (down)
                backward_steps<false, true, ADD>(n0, SWEEP_BAND, nc);
            else
                backward_steps<false, false, ADD>(n0, SWEEP_BAND, nc);
        };
        if (add_to != nullptr)
            steps.template operator()<true>();
        else
            steps.template operator()<false>();
        general(nc, nc + rows - 1);
    }

    void forward() const {
        for (std::int64_t k = 0; k < nl; ++k)
            for (std::int64_t i0 = 0; i0 < nr; i0 += SWEEP_BAND)
                forward_band(k, i0, std::min<std::int64_t>(SWEEP_BAND, nr - i0));
    }
    // The forward pass with b = B - A x, each band's values of b computed
    // into band (SWEEP_BAND rows) just before the band is taken.
    void forward_from_residual(const LevelMatrix& A, const double* x, const double* B, double* band) const {
        Substitution S = *this;
        S.b = band;
        for (std::int64_t k = 0; k < nl; ++k)
            for (std::int64_t i0 = 0; i0 < nr; i0 += SWEEP_BAND) {
                const std::int64_t rows = std::min<std::int64_t>(SWEEP_BAND, nr - i0);
                residual_rows(A, k, i0, rows, x, B, band);
                S.b_origin = (k * nr + i0) * nc;
                S.forward_band(k, i0, rows);
            }
    }
    void backward() const {
        for (std::int64_t k = nl - 1; k >= 0; --k)
            for (std::int64_t i1 = nr - 1; i1 >= 0; i1 -= SWEEP_BAND)
                backward_band(k, i1, std::min<std::int64_t>(SWEEP_BAND, i1 + 1));
    }
};

template <class T>
void substitute(const double* p, const LevelMatrix& A, double* y, const double* b, double* add_to = nullptr) {
    const std::int64_t nc = A.grid.nc, nr = A.grid.nr, nl = A.grid.nl;
    const Substitution<T> S{p, A.cr<T>(), A.cc<T>(), A.cv<T>(), A.active, y, b, add_to, nc, nr, nl, nc * nr};
    S.forward();
    S.backward();
}

}  // namespace

std::int64_t GMGILUNEW(Operator& smoother, const GridSize& grid) {
    auto* S = new (std::nothrow) IluSmoother;
    if (S == nullptr) return -1;
    GMGOPINIT(smoother, S, GMGILUAPPLY, GMGILUFREE);
    const std::int64_t b = GMGVECNEW(S->pivots, grid);
    if (b < 0) return -1;
    return static_cast<std::int64_t>(sizeof(IluSmoother)) + b;
}

void GMGILUFREE(void* smoother) { delete static_cast<IluSmoother*>(smoother); }

int GMGILUFACTS(IluSmoother& S, const LevelMatrix& A, double relax) {
    return factorize<float>(S.pivots.values, A, relax);
}
int GMGILUFACTD(IluSmoother& S, const LevelMatrix& A, double relax) {
    return factorize<double>(S.pivots.values, A, relax);
}

int GMGILUFACT(Operator& smoother, const Operator& matrix, double relax) {
    auto& S = *static_cast<IluSmoother*>(smoother.data);
    const LevelMatrix& A = matrix_of(matrix);
    if (S.pivots.cells() != A.grid.cells) return -1;
    S.matrix = &A;
    return A.precision == 0 ? GMGILUFACTS(S, A, relax) : GMGILUFACTD(S, A, relax);
}

void GMGILUSOLVS(const double* d, const LevelMatrix& A, double* y, const double* b) { substitute<float>(d, A, y, b); }
void GMGILUSOLVD(const double* d, const LevelMatrix& A, double* y, const double* b) { substitute<double>(d, A, y, b); }

int GMGILUAPPLY(Vector& y, const Vector& b, void* smoother) {
    const auto& S = *static_cast<const IluSmoother*>(smoother);
    if (S.matrix == nullptr || y.cells() != S.pivots.cells() || b.cells() != S.pivots.cells()) return 0;
    if (S.matrix->precision == 0)
        GMGILUSOLVS(S.pivots.values, *S.matrix, y.values, b.values);
    else
        GMGILUSOLVD(S.pivots.values, *S.matrix, y.values, b.values);
    return 0;
}

int GMGSGSNEW(Operator& smoother) {
    smoother = Operator{};
    return 0;
}

void GMGSGSSET(Operator& smoother, const Operator& matrix, double) {
    GMGOPINIT(smoother, matrix.data, GMGSGSAPPLY, GMGSGSFREE);
}

void GMGSGSSWPS(const LevelMatrix& A, double* y, const double* b) { substitute<float>(A.D, A, y, b); }
void GMGSGSSWPD(const LevelMatrix& A, double* y, const double* b) { substitute<double>(A.D, A, y, b); }

int GMGSGSAPPLY(Vector& y, const Vector& b, void* matrix) {
    const LevelMatrix& A = *static_cast<const LevelMatrix*>(matrix);
    if (y.cells() != A.grid.cells || b.cells() != A.grid.cells) return 0;
    if (A.precision == 0)
        GMGSGSSWPS(A, y.values, b.values);
    else
        GMGSGSSWPD(A, y.values, b.values);
    return 0;
}

void GMGSGSFREE(void*) {}

namespace {

// The matrix and the pivots of an incomplete-Cholesky or Gauss-Seidel
// smoother; a null matrix for any other smoother.
const LevelMatrix* substitution_of(const Operator& S, const double*& pivots) {
    const LevelMatrix* A = nullptr;
    pivots = nullptr;
    if (S.apply == GMGILUAPPLY) {
        const auto& ilu = *static_cast<const IluSmoother*>(S.data);
        A = ilu.matrix;
        pivots = ilu.pivots.values;
        if (A != nullptr && ilu.pivots.cells() != A->grid.cells) A = nullptr;
    } else if (S.apply == GMGSGSAPPLY) {
        A = static_cast<const LevelMatrix*>(S.data);
        pivots = A->D;
    }
    return A;
}

}  // namespace

bool smoothing_step(Vector& C, const Vector& B, const Operator& A, const Operator& S, Vector& X) {
    const double* pivots = nullptr;
    const LevelMatrix* M = substitution_of(S, pivots);
    const std::int32_t n = C.cells();
    if (M == nullptr || A.apply != GMGMATAPPLY || &matrix_of(A) != M || n <= 0 || n != M->grid.cells ||
        B.cells() != n || X.cells() != n)
        return false;
    const std::int64_t nc = M->grid.nc, nr = M->grid.nr, nl = M->grid.nl;
    const std::unique_ptr<double[]> band(new (std::nothrow) double[static_cast<std::size_t>(SWEEP_BAND * nc)]);
    if (!band) return false;
    auto run = [&]<class T>() {
        const Substitution<T> sub{pivots,  M->cr<T>(), M->cc<T>(), M->cv<T>(), M->active, C.values,
                                  nullptr, X.values,   nc,         nr,         nl,        nc * nr};
        sub.forward_from_residual(*M, X.values, B.values, band.get());
        sub.backward();
    };
    if (M->precision == 0)
        run.template operator()<float>();
    else
        run.template operator()<double>();
    return true;
}

void smooth_and_add(Vector& C, const Vector& R, const Operator& S, Vector& X) {
    const double* pivots = nullptr;
    const LevelMatrix* A = substitution_of(S, pivots);
    const std::int32_t n = C.cells();
    if (A == nullptr || n <= 0 || n != A->grid.cells || R.cells() != n || X.cells() != n) {
        GMGOPAPPLY(C, R, S);
        GMGVECADD(X, C);
        return;
    }
    if (A->precision == 0)
        substitute<float>(pivots, *A, C.values, R.values, X.values);
    else
        substitute<double>(pivots, *A, C.values, R.values, X.values);
}

}  // namespace vld::mg
