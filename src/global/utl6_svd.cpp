// SVD: inverse, inverse square root and log-determinant of a symmetric
// positive definite matrix through its eigen-decomposition (Householder
// tridiagonalisation, then QL with implicit shifts). RSTAT: the critical
// values of the normal-probability correlation of weighted residuals.
//
// Eigenvectors and eigenvalues are double precision; the off-diagonal of the
// tridiagonal form is kept in single precision in the first N elements of
// COVMAT, which the results overwrite afterwards; the results are single
// precision.
#include "global/utl6_svd.hpp"

#include <cmath>
#include <cstddef>
#include <string>

#include "global/householder.hpp"
#include "platform/report_stop.hpp"

namespace vld {

namespace {

// Element (i, j), 1-based, of a column-major matrix with leading dimension ld.
template <class T>
T& at(T* a, int ld, int i, int j) {
    return a[static_cast<std::ptrdiff_t>(j - 1) * ld + (i - 1)];
}
template <class T>
const T& at(const T* a, int ld, int i, int j) {
    return a[static_cast<std::ptrdiff_t>(j - 1) * ld + (i - 1)];
}

// sqrt(a*a + b*b) without overflow or underflow on the way.
double pythag(double a, double b) {
    const double absa = std::fabs(a);
    const double absb = std::fabs(b);
    if (absa > absb) {
        const double q = absb / absa;
        return absa * std::sqrt(1.0 + q * q);
    }
    if (absb == 0.0) return 0.0;
    const double q = absa / absb;
    return absb * std::sqrt(1.0 + q * q);
}

// Steps of the QL iteration for one eigenvalue: the notice after 30 (kept
// from the system's own behaviour), the stop after a limit that a matrix of
// finite values never comes near.
constexpr int QL_NOTICE_STEPS = 30;
constexpr int QL_MAX_STEPS = 10000;

constexpr int CRIT_ROWS = 29;
constexpr int CRIT_COUNT[CRIT_ROWS] = {35, 50, 51, 53, 55, 57, 59, 61, 63, 65, 67, 69, 71,  73, 75,
                                       77, 79, 81, 83, 85, 87, 89, 91, 93, 95, 97, 99, 131, 200};
constexpr float CRIT_05[CRIT_ROWS] = {0.943f, 0.953f, 0.954f, 0.957f, 0.958f, 0.961f, 0.962f, 0.963f, 0.964f, 0.965f,
                                      0.966f, 0.966f, 0.967f, 0.968f, 0.969f, 0.969f, 0.970f, 0.970f, 0.971f, 0.972f,
                                      0.972f, 0.972f, 0.973f, 0.973f, 0.974f, 0.975f, 0.976f, 0.980f, 0.987f};
constexpr float CRIT_10[CRIT_ROWS] = {0.952f, 0.963f, 0.964f, 0.964f, 0.965f, 0.966f, 0.967f, 0.968f, 0.970f, 0.971f,
                                      0.971f, 0.972f, 0.972f, 0.973f, 0.973f, 0.974f, 0.975f, 0.975f, 0.976f, 0.977f,
                                      0.977f, 0.977f, 0.978f, 0.979f, 0.979f, 0.979f, 0.980f, 0.983f, 0.989f};

}  // namespace

void SSVD1(double* A, int N, int NP, double* D, float* E) { householder_tridiagonal(A, N, NP, D, E); }

namespace detail {

void ql_eigen(Units& io, double* D, float* E, int N, int NP, double* Z, int notice_after, int max_steps) {
    auto d = [&](int i) -> double& { return D[i - 1]; };
    auto e = [&](int i) -> float& { return E[i - 1]; };
    auto z = [&](int i, int j) -> double& { return at(Z, NP, i, j); };
    for (int I = 2; I <= N; ++I) e(I - 1) = e(I);
    if (N >= 1) e(N) = 0.0f;

    for (int L = 1; L <= N; ++L) {
        int steps = 0;
        for (;;) {
            int M = L;
            for (; M <= N - 1; ++M) {
                const double dd = std::fabs(d(M)) + std::fabs(d(M + 1));
                if (static_cast<double>(std::fabs(e(M))) + dd == dd) break;
            }
            if (M == L) break;
            // A value that is not finite never passes the test above; stop
            // rather than iterate on it.
            for (int i = L; i <= M; ++i) {
                if (!std::isfinite(d(i)) || !std::isfinite(e(i))) {
                    stop_with_message(io, 0,
                                      "SVD: THE TRIDIAGONAL FORM OF THE MATRIX HOLDS VALUES THAT ARE NOT "
                                      "FINITE NUMBERS (THE MATRIX IS TOO LARGE FOR SINGLE PRECISION); NO "
                                      "EIGENVALUE " +
                                          std::to_string(L) + " OF " + std::to_string(N) +
                                          " CAN BE FOUND -- STOP EXECUTION (SSVD2)");
                }
            }
            if (steps == notice_after) {
                io.print(CONSOLE, " TOO MANY ITERATIONS");
                io.pause_for_enter();
            }
            if (steps >= max_steps) {
                stop_with_message(io, 0,
                                  "SVD: EIGENVALUE " + std::to_string(L) + " OF " + std::to_string(N) +
                                      " DID NOT CONVERGE IN " + std::to_string(max_steps) +
                                      " QL STEPS -- STOP EXECUTION (SSVD2)");
            }
            ++steps;
            double G = (d(L + 1) - d(L)) / (2.0 * static_cast<double>(e(L)));
            double R = pythag(G, 1.0);
            G = d(M) - d(L) + static_cast<double>(e(L)) / (G + std::copysign(R, G));
            double S = 1.0;
            double C = 1.0;
            double P = 0.0;
            bool deflated = false;
            for (int I = M - 1; I >= L; --I) {
                double F = S * static_cast<double>(e(I));
                const double B = C * static_cast<double>(e(I));
                R = pythag(F, G);
                e(I + 1) = static_cast<float>(R);
                if (R == 0.0) {
                    // An underflow: the element below splits off; repeat the
                    // search from this eigenvalue.
                    d(I + 1) = d(I + 1) - P;
                    e(M) = 0.0f;
                    deflated = true;
                    break;
                }
                S = F / R;
                C = G / R;
                G = d(I + 1) - P;
                R = (d(I) - G) * S + 2.0 * C * B;
                P = S * R;
                d(I + 1) = G + P;
                G = C * R - B;
                for (int K = 1; K <= N; ++K) {
                    F = z(K, I + 1);
                    z(K, I + 1) = S * z(K, I) + C * F;
                    z(K, I) = C * z(K, I) - S * F;
                }
            }
            if (deflated) continue;
            d(L) = d(L) - P;
            e(L) = static_cast<float>(G);
            e(M) = 0.0f;
        }
    }
}

}  // namespace detail

void SSVD2(Units& io, double* D, float* E, int N, int NP, double* Z) {
    detail::ql_eigen(io, D, E, N, NP, Z, QL_NOTICE_STEPS, QL_MAX_STEPS);
}

void SSVD3(int N, const double* Z, const double* S, float* RESULT, int LDIM) {
    auto r = [&](int i, int j) -> float& { return at(RESULT, LDIM, i, j); };
    for (int J = 1; J <= N; ++J)
        for (int I = 1; I <= N; ++I) r(I, J) = static_cast<float>(at(Z, N, I, J) / S[J - 1]);
    // In place: row J of the scaled eigenvectors is still intact when element
    // (I, J), J >= I, is formed, because only rows above J have been written.
    for (int I = 1; I <= N; ++I) {
        for (int J = I; J <= N; ++J) {
            float sum = 0.0f;
            for (int K = 1; K <= N; ++K) sum = sum + r(J, K) * static_cast<float>(at(Z, N, I, K));
            r(I, J) = sum;
        }
    }
    for (int I = 1; I <= N; ++I)
        for (int J = I + 1; J <= N; ++J) r(J, I) = r(I, J);
}

void SVD(Units& io, int N, float* COVMAT, float* WTSQRT, float& LOGDET, double* EVEC, double* EVAL, int LDIM) {
    LOGDET = 0.0f;
    if (N < 1) return;
    if (LDIM < N) {
        stop_with_message(io, 0,
                          "SVD: THE LEADING DIMENSION " + std::to_string(LDIM) + " IS SMALLER THAN THE ORDER " +
                              std::to_string(N) + " OF THE MATRIX -- STOP EXECUTION (SVD)");
    }
    for (int J = 1; J <= N; ++J) {
        for (int I = 1; I <= N; ++I) {
            const float v = at(COVMAT, LDIM, I, J);
            if (!std::isfinite(v)) {
                stop_with_message(io, 0,
                                  "SVD: ELEMENT (" + std::to_string(I) + "," + std::to_string(J) +
                                      ") OF THE VARIANCE-COVARIANCE MATRIX IS NOT A FINITE NUMBER -- STOP "
                                      "EXECUTION (SVD)");
            }
            at(EVEC, N, I, J) = static_cast<double>(v);
        }
    }
    float* OFFDIAG = COVMAT;  // the first N elements, no longer needed as input
    SSVD1(EVEC, N, N, EVAL, OFFDIAG);
    SSVD2(io, EVAL, OFFDIAG, N, N, EVEC);
    SSVD3(N, EVEC, EVAL, COVMAT, LDIM);
    float sum = 0.0f;
    for (int I = 1; I <= N; ++I) sum = sum + static_cast<float>(std::log(EVAL[I - 1]));
    LOGDET = sum;
    for (int I = 1; I <= N; ++I) EVAL[I - 1] = std::sqrt(EVAL[I - 1]);
    SSVD3(N, EVEC, EVAL, WTSQRT, LDIM);
}

void RSTAT(int NRES, float& CRIT5, float& CRIT10, int& TABFLAG) {
    if (NRES <= CRIT_COUNT[0]) {
        CRIT5 = CRIT_05[0];
        CRIT10 = CRIT_10[0];
        TABFLAG = NRES == CRIT_COUNT[0] ? 1 : 0;
        return;
    }
    for (int I = 1; I < CRIT_ROWS; ++I) {
        if (NRES <= CRIT_COUNT[I]) {
            const float offset = static_cast<float>(NRES - CRIT_COUNT[I - 1]);
            const float span = static_cast<float>(CRIT_COUNT[I] - CRIT_COUNT[I - 1]);
            CRIT5 = CRIT_05[I - 1] + offset * (CRIT_05[I] - CRIT_05[I - 1]) / span;
            CRIT10 = CRIT_10[I - 1] + offset * (CRIT_10[I] - CRIT_10[I - 1]) / span;
            TABFLAG = 1;
            return;
        }
    }
    CRIT5 = CRIT_05[CRIT_ROWS - 1];
    CRIT10 = CRIT_10[CRIT_ROWS - 1];
    TABFLAG = 2;
}

}  // namespace vld
