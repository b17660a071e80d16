// Eigen-analysis of a symmetric matrix: Householder reduction to tridiagonal
// form, QL iteration with implicit shifts and an ascending sort carrying the
// eigenvectors along. Matrices are column-major, entry (i, j) (1-based) at
// A[(i-1) + (j-1)*LDA]. All arithmetic is double precision.
#pragma once

#include <cstdint>
#include <span>

#include "global/utl6_matrix.hpp"
#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace vld {

// Reduces the symmetric N x N matrix A to tridiagonal form. On return D
// holds the diagonal, E the subdiagonal (E(1) = 0, E(i) couples i-1 and i)
// and A the orthogonal matrix of the reduction.
void SPES1BAS6TR(double* A, int N, int LDA, double* D, double* E);

// Most QL iterations one eigenvalue may take before the iteration gives up.
inline constexpr int SPES1BAS6TQ_MAXITER = 1000;

// Eigenvalues of the tridiagonal matrix (D, E) as SPES1BAS6TR leaves it, into
// D; the rotations are applied to the N rows of Z, whose columns become the
// eigenvectors. E is destroyed. An eigenvalue that takes 30 iterations gives
// a warning on unit out_unit and the iteration goes on; one that has not
// converged after SPES1BAS6TQ_MAXITER iterations (a matrix with entries that
// are not finite never converges) gives a message on out_unit and the routine
// returns false, leaving D and Z incomplete. True when every eigenvalue
// converged.
bool SPES1BAS6TQ(double* D, double* E, int N, int LDZ, double* Z, Units& io, int out_unit);

// Sorts D(1..N) ascending and exchanges the columns of Z along with it. Of
// equal smallest values the one at the last position is taken first.
void SPES1BAS6ES(double* D, double* Z, int N, int LDZ);

// Eigen-analysis of the NPE x NPE variance-covariance matrix NEMAT (leading
// dimension NPE; row i is the parameter of slot SENORDER(i)), printed on
// IUGLOB: the matrix scaled by the parameter values (PARSTART when ITERCONV
// is below 2, else PARVALUE, both by slot), its eigenvalues ascending, the
// unit eigenvectors row by row labelled with PARTYP, and for every
// eigenvector the test ratios (A v)_i / v_i. EIGVEC (NPE x NPE), EIGVAL and
// EIGWORK (NPE each) receive the eigen-system. The scaled matrix is a copy:
// NEMAT is left as it is. A scale value of zero, a scaled entry that is not
// finite or an iteration that does not converge gives a warning and skips
// the rest of the analysis; the run goes on. The tables of slots (names,
// SENORDER, PARTYP, PARSTART, PARVALUE) hold entry 1 in element 0.
void SPES1BAS6EV(Units& io, const double* NEMAT, double* EIGVEC, double* EIGWORK, int NPE, double* EIGVAL, int IUGLOB,
                 std::span<const float> PARSTART, std::span<const float> PARVALUE, int ITERCONV, int IPRCOV,
                 const ParameterNames& names, std::span<const FixedStr<4>> PARTYP);

}  // namespace vld
