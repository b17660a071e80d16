// What the observation process contributes to the parameter-estimation
// regression: the non-head observations' terms of the normal equations, the
// correlation coefficient between weighted observed and simulated values,
// and the likelihood statistics.
//
// Arrays are passed as spans from observation 1 (element 0). FLOWWT and
// FLOWWTSQ are NDMHDIM x NDMHDIM column by column; OBSSENS is NPE x ND with
// the parameter position fastest; C is NPE x NPE column by column, of which
// only the lower triangle (row >= column) is accumulated.
#pragma once

#include <cstdint>
#include <span>

namespace vld {

class Units;
struct PriorInformation;

// Adds the terms of the non-head observations NHTOT+1 .. NHTOT+NDMH to C and
// G (which the caller has initialised), with the diagonal (IFULLCOV < 1) or
// full weight matrix FLOWWT. An omitted observation (negative diagonal
// weight) still enters, with the weight 1.0E-20, so that C and G stay
// defined. Products are formed in single precision and summed in double.
void SOBS1BAS6WF(int NPE, int NHTOT, int NDMH, std::span<const float> FLOWWT, std::span<const float> OBSSENS,
                 std::span<double> C, std::span<double> G, std::span<const float> OBSVAL, std::span<const float> OBSSIM,
                 int IFULLCOV, int NDMHDIM, int ND);

// Pearson's correlation coefficient between the weighted observed and the
// weighted simulated values of the used observations (R), and the same with
// the prior information of PRIOR added (RPRI; equal to R without prior
// information). 100.0 when the coefficient is undefined. A log-transformed
// parameter enters the prior terms as its natural logarithm.
void SOBS1BAS6CC(int ND, std::span<const float> OBSWT, std::span<const float> OBSVAL, std::span<const float> OBSSIM,
                 float& R, float& RPRI, const PriorInformation& PRIOR, int NHTOT, std::span<const float> FLOWWT,
                 std::span<const float> FLOWWTSQ, int IFULLCOV, int NDMH, int NDMHDIM);

// The maximum-likelihood objective function and the AIC and BIC statistics,
// printed to IUGLOB. QWTLNDET and PRCLNDET are the logarithms of the
// determinants of the weight matrices of the non-head observations and of
// the correlated prior information.
struct LikelihoodStatistics {
    float MLOF = 0.0f, AIC = 0.0f, BIC = 0.0f;
};
LikelihoodStatistics SOBS1BAS6ML(Units& io, float SSWRTOT, std::span<const float> OBSWT, int NPE, int ND,
                                 std::span<const float> PRIWT, int MPR, int IUGLOB, float CEV, int IPR, float PRCLNDET,
                                 int NHTOT, float QWTLNDET);

}  // namespace vld
