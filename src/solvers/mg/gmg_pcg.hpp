// Multigrid library: the preconditioned conjugate-gradient solver.
//
// It solves A x = b with a matrix operator A and a preconditioner operator M,
// stopping when the L2 norm of the residual is at most the tolerance or the
// iteration limit is reached; it performs at least one iteration whenever the
// initial residual is not zero. With the shared-residual flag the right-hand
// side b itself serves as the residual (it is consumed and holds the final
// residual on return) and x starts from zero. When reports are asked for,
// each iteration's residual norm goes to the output unit through RESPRINT.
#pragma once

#include <cstdint>

#include "solvers/mg/gmg_vectors.hpp"

namespace vld {
class Units;
}

namespace vld::mg {

struct PcgSolver {
    Vector r;  // own storage only when the residual is not shared
    Vector p;
    Vector q;
    int limit = 100;
    double tolerance = 1.0e-10;
    int report = 1;
    int unit = 0;
    Units* io = nullptr;  // where the history lines go; none when null
    Operator A;
    Operator M;
    int shared_residual = 0;
    double final_norm = 0.0;
};

std::int64_t GMGPCGNEW(Operator& solver, int shared_residual, const GridSize& grid);
void GMGPCGFREE(void* solver);
void GMGPCGSETOPS(Operator& solver, const Operator& A, const Operator& M);
void GMGPCGSETPAR(Operator& solver, int limit, double tolerance, int report, int unit, Units* io);
// Returns the number of iterations; the final residual norm stays in the record.
int GMGPCGAPPLY(Vector& x, const Vector& b, void* solver);

inline PcgSolver& pcg_of(const Operator& op) { return *static_cast<PcgSolver*>(op.data); }

}  // namespace vld::mg
