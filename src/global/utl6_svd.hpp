// Weight matrices from variance-covariance matrices (SVD), and the critical
// values of the correlation between ordered weighted residuals and normal
// order statistics (RSTAT).
#pragma once

#include "platform/units.hpp"

namespace vld {

// For the symmetric positive definite N x N matrix COVMAT: COVMAT receives
// its inverse, WTSQRT the inverse of its square root and LOGDET the natural
// logarithm of its determinant. COVMAT and WTSQRT are stored column by
// column with the leading dimension LDIM (LDIM >= N), and are read and
// written with it throughout. EVEC (N x N) receives the eigenvectors and EVAL
// (N) the square roots of the eigenvalues. A matrix that is not positive
// definite gives results that are not finite; the callers check that
// themselves. A matrix holding values that are not finite, one whose
// reduction overflows single precision, or an eigenvalue iteration that does
// not settle stops the run with a message.
void SVD(Units& io, int N, float* COVMAT, float* WTSQRT, float& LOGDET, double* EVEC, double* EVAL, int LDIM);

// Householder reduction of the symmetric matrix A (N x N, leading dimension
// NP) to tridiagonal form: diagonal into D, off-diagonal into E (E(1) = 0),
// and A replaced by the accumulated orthogonal transformation.
void SSVD1(double* A, int N, int NP, double* D, float* E);
// Eigenvalues (into D) and eigenvectors (into the columns of Z, which holds
// the transformation of SSVD1 on entry) of the tridiagonal matrix D, E by
// the QL algorithm with implicit shifts. After 30 steps for one eigenvalue
// the screen gets the free-form record " TOO MANY ITERATIONS" and the run pauses for Enter when
// there is a keyboard to press it on.
void SSVD2(Units& io, double* D, float* E, int N, int NP, double* Z);
// RESULT := Z x diag(1 / S) x transpose(Z), RESULT with leading dimension LDIM.
void SSVD3(int N, const double* Z, const double* S, float* RESULT, int LDIM);

// Critical values at the 5 % and 10 % significance levels for NRES
// residuals. TABFLAG: 0 NRES below the table (the values of 35 residuals),
// 1 from the table, 2 NRES above it (the values of 200 residuals).
void RSTAT(int NRES, float& CRIT5, float& CRIT10, int& TABFLAG);

namespace detail {
// The QL iteration of SSVD2 with its step limits: the notice and pause
// after notice_after steps for one eigenvalue, the stop after max_steps.
void ql_eigen(Units& io, double* D, float* E, int N, int NP, double* Z, int notice_after, int max_steps);
}  // namespace detail

}  // namespace vld
