#include "solvers/mg/gmg_smoothers.hpp"

#include <new>

namespace vld::mg {

namespace {

template <class T>
int factorize(double* d, const LevelMatrix& A, double omega) {
    const std::int64_t nc = A.grid.nc, nr = A.grid.nr, nl = A.grid.nl;
    const std::int64_t plane = nc * nr;
    const T* cr = A.cr<T>();
    const T* cc = A.cc<T>();
    const T* cv = A.cv<T>();
    const std::int32_t* a = A.active;
    const double* D = A.D;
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
                            if (k < nl - 1 && a[m + plane] > 0)
                                s += omega * c * static_cast<double>(cv[m]) / d[m];
                        }
                    }
                    if (i > 0 && a[n - nc] > 0) {
                        const std::int64_t m = n - nc;
                        const double c = static_cast<double>(cc[m]);
                        s += c * c / d[m];
                        if (omega > 0.0) {
                            if (k < nl - 1 && a[m + plane] > 0)
                                s += omega * c * static_cast<double>(cv[m]) / d[m];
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

// y = M^-1 b with M = (P - L) P^-1 (P - U) and P the pivots p.
template <class T>
void substitute(const double* p, const LevelMatrix& A, double* y, const double* b) {
    const std::int64_t nc = A.grid.nc, nr = A.grid.nr, nl = A.grid.nl;
    const std::int64_t plane = nc * nr;
    const T* cr = A.cr<T>();
    const T* cc = A.cc<T>();
    const T* cv = A.cv<T>();
    const std::int32_t* a = A.active;
    for (std::int64_t k = 0; k < nl; ++k) {
        for (std::int64_t i = 0; i < nr; ++i) {
            const std::int64_t row = (k * nr + i) * nc;
            for (std::int64_t j = 0; j < nc; ++j) {
                const std::int64_t n = row + j;
                double t = 0.0;
                if (a[n] > 0) {
                    if (k > 0 && a[n - plane] > 0) t += static_cast<double>(cv[n - plane]) * y[n - plane];
                    if (i > 0 && a[n - nc] > 0) t += static_cast<double>(cc[n - nc]) * y[n - nc];
                    if (j > 0 && a[n - 1] > 0) t += static_cast<double>(cr[n - 1]) * y[n - 1];
                }
                y[n] = (t + b[n]) / p[n];
            }
        }
    }
    for (std::int64_t k = nl - 1; k >= 0; --k) {
        for (std::int64_t i = nr - 1; i >= 0; --i) {
            const std::int64_t row = (k * nr + i) * nc;
            for (std::int64_t j = nc - 1; j >= 0; --j) {
                const std::int64_t n = row + j;
                double t = 0.0;
                if (a[n] > 0) {
                    if (k < nl - 1 && a[n + plane] > 0) t += static_cast<double>(cv[n]) * y[n + plane];
                    if (i < nr - 1 && a[n + nc] > 0) t += static_cast<double>(cc[n]) * y[n + nc];
                    if (j < nc - 1 && a[n + 1] > 0) t += static_cast<double>(cr[n]) * y[n + 1];
                }
                y[n] = t / p[n] + y[n];
            }
        }
    }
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

void GMGILUSOLVS(const double* d, const LevelMatrix& A, double* y, const double* b) {
    substitute<float>(d, A, y, b);
}
void GMGILUSOLVD(const double* d, const LevelMatrix& A, double* y, const double* b) {
    substitute<double>(d, A, y, b);
}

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

}  // namespace vld::mg
