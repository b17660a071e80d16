/*
 * Solves A x = b by conjugate gradients, with the operator M as preconditioner. Creation obtains
 * the work vectors, the operators and parameters are stored next, and only then can the solver be
 * applied. Each pass uses q twice, first for the preconditioned residual and then for A p.
 */
#include "solvers/mg/gmg_pcg.hpp"

#include <cmath>
#include <new>

#include "solvers/gmg1.hpp"

namespace vld::mg {

std::int64_t GMGPCGNEW(Operator& solver, int shared_residual, const GridSize& grid) {
    auto* S = new (std::nothrow) PcgSolver;
    if (S == nullptr) return -1;
    // The record is attached before its vectors are obtained, so after a failed allocation the
    // operator can still release it.
    GMGOPINIT(solver, S, GMGPCGAPPLY, GMGPCGFREE);
    std::int64_t bytes = 0;
    if (shared_residual == 0) {
        const std::int64_t b = GMGVECNEW(S->r, grid);
        if (b < 0) return -1;
        bytes += b;
    }
    for (Vector* v : {&S->q, &S->p}) {
        const std::int64_t b = GMGVECNEW(*v, grid);
        if (b < 0) return -1;
        bytes += b;
    }
    S->limit = 100;
    S->tolerance = 1.0e-10;
    S->report = 1;
    S->unit = 0;
    S->shared_residual = shared_residual;
    return bytes;
}

void GMGPCGFREE(void* solver) { delete static_cast<PcgSolver*>(solver); }

void GMGPCGSETOPS(Operator& solver, const Operator& A, const Operator& M) {
    PcgSolver& S = pcg_of(solver);
    S.A = A;
    S.M = M;
}

void GMGPCGSETPAR(Operator& solver, int limit, double tolerance, int report, int unit, Units* io) {
    PcgSolver& S = pcg_of(solver);
    S.limit = limit;
    S.tolerance = tolerance;
    S.report = report;
    S.unit = unit;
    S.io = io;
}

int GMGPCGAPPLY(Vector& x, const Vector& b, void* solver) {
    PcgSolver& S = *static_cast<PcgSolver*>(solver);
    Vector& r = S.r;
    Vector& p = S.p;
    Vector& q = S.q;
    int iterations = 0;
    // The loop tests the squared norm, which saves a root: tolerance 0.001 is compared as 10^-6.
    const double tol2 = S.tolerance * S.tolerance;
    if (S.shared_residual != 0) {
        // For x = 0 the residual b - A x is b itself, so no product is needed, but the caller's b
        // is overwritten.
        r.view(b);  // the right-hand side is consumed as the residual
        GMGVECZERO(x);
    } else {
        GMGOPAPPLY(r, x, S.A);
        GMGVECRSUB(r, b);
    }
    double rho = GMGVECDOT(r, r);
    const bool report = S.report != 0 && S.io != nullptr;
    double previous = 0.0;
    auto history = [&](int it) {
        const double norm = std::sqrt(rho);
        // The first line's factor is norm / norm, which is 1 (also for a zero norm).
        RESPRINT(*S.io, S.unit, it, norm, it == 0 ? 1.0 : norm / previous);
        previous = norm;
    };
    if (report) history(0);
    // A zero residual skips the solve, as alpha would be 0 / 0. Otherwise the first step is taken
    // whatever the tolerance and limit.
    if (rho > 0.0) {
        GMGOPAPPLY(p, r, S.M);
        double sigma = GMGVECDOT(r, p);
        iterations = 1;
        GMGOPAPPLY(q, p, S.A);
        double alpha = sigma / GMGVECDOT(p, q);
        rho = step_and_norm(x, p, r, q, alpha);
        if (report) history(iterations);
        while (rho > tol2 && iterations < S.limit) {
            GMGOPAPPLY(q, r, S.M);
            const double sigma1 = GMGVECDOT(r, q);
            iterations += 1;
            const double beta = sigma1 / sigma;
            // Combines the preconditioned residual in q with beta times the old direction. If
            // sigma falls from 8 to 2, beta is 0.25. Only afterwards may q be reused for A p.
            GMGVECAYPX(p, q, beta);
            sigma = sigma1;
            GMGOPAPPLY(q, p, S.A);
            alpha = sigma / GMGVECDOT(p, q);
            rho = step_and_norm(x, p, r, q, alpha);
            if (report) history(iterations);
        }
    }
    S.final_norm = std::sqrt(rho);
    // Drops the borrowed array, so that the solver holds no pointer to the caller's vector between
    // applications.
    if (S.shared_residual != 0) r.values = nullptr;
    return iterations;
}

}  // namespace vld::mg
