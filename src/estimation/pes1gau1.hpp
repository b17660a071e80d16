// The modified Gauss-Newton update of the estimation process on plain
// arrays: the normal equations from the observations and the prior
// information, scaling, the Marquardt loop, damping with oscillation
// control, the quasi-Newton correction and the reasonable-value check.
// PES1GAU1AP hands the simulation's arrays to gauss_newton_update; tests
// call it on arrays of their own.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/fixed_str.hpp"

namespace vld {

class Units;

// What the update reads. Arrays are 0-based; matrices column by column.
struct RegressionProblem {
    int ND = 0, NPE = 0, NPLIST = 0;
    int NHEADOBS = 0, NDMH = 0, FLOWWTLD = 1;
    float FLOWWTDIAG = 1.0f;
    const float* OBSSENS = nullptr;  // NPE x ND
    const float* OBSVAL = nullptr;
    const float* OBSSIM = nullptr;
    const float* OBSWT = nullptr;
    const float* FLOWWT = nullptr;  // NDMH x NDMH, leading dimension FLOWWTLD
    float* OBSSENSOLD = nullptr;    // NPE x ND, for the quasi-Newton correction
    int MPR = 0, IPR = 0, IPRD = 1;
    const float* PRIEQ = nullptr;           // (NPLIST+1) x MPR
    const float* PRIWT = nullptr;           // MPR weights
    const std::int32_t* IPRCPAR = nullptr;  // IPR list positions (1-based)
    const float* PRCWT = nullptr;           // IPRD x IPRD
    const float* PRCVAL = nullptr;          // IPR
    float* PARVALUE = nullptr;              // NPLIST, list position p at [p-1]
    const float* PARSTART = nullptr;
    const std::int32_t* LN = nullptr;
    const int* SENORDER = nullptr;         // NPE list positions (1-based), estimated position i at [i-1]
    const FixedStr<10>* PARNAM = nullptr;  // NPLIST
    const FixedStr<4>* PARTYP = nullptr;   // NPLIST
    const std::int32_t* IPNG = nullptr;
    int NPNG = 0;
    // Adds the NDMH observations with the weight matrix to the lower
    // triangle of NEMAT and to NEGRAD (the observation process's routine).
    void (*add_weighted_flows)(const RegressionProblem&, double* NEMAT, double* NEGRAD) = nullptr;
};

struct UpdateControl {
    float MAXCHANGE = 0.0f, CSA = 0.0f, TOL = 0.0f, SOSR = 0.0f, RMAR = 0.001f, RMARM = 1.0f;
    int IPRINT = 0, IOSTAR = 0, NOPT = 0, NFIT = 0, IAP = 0, PESITER = 1;
    int IUGLOB = 0;  // all printing; the screen too unless IOSTAR is 1
};

// Carried between updates (and read by the driver).
struct UpdateState {
    int SINGFLG = 0;
    int PESCONV = 0;
    float AMP = 0.0f;
    double PESDAMP = 1.0;
    float MAXCHANGE0 = 0.0f;
    int DAMPPAR = 1;
};

struct UpdateWork {
    double* NEMAT;    // NPE x NPE
    double* NEGRAD;   // NPE
    double* NESCALE;  // NPE
    double* PARSTEP;  // NPE
    double* QNMAT;    // NPE (NPE + 1) / 2
    double* QNGRAD;   // NPE
    double* QNWORK;   // NPE
    double* QNSVEC;   // NPE
    double* HISTCHG;  // per iteration
    std::int32_t* ITERPNUM;
    float* HISTAMP;
    float* HISTMAXCHG;
    float* HISTDAMP;
};

void gauss_newton_update(Units& io, const RegressionProblem& p, const UpdateControl& c, UpdateState& s,
                         const UpdateWork& w);

// Factors the scaled matrix A (NPE x NPE, its upper triangle a copy of the
// scaled values, diagonal 1 + AMP) and solves it for PARSTEP, raising AMP
// until the direction's cosine with NEGRAD exceeds CSA or AMP passes 1.
// With PESCONV > 0 it only factors, and any pivot at or below 1.0E-13 marks
// the matrix singular. BEFORE_RAISE, when given, runs before each raise of
// AMP (the check of a pending stop signal).
void SPES1GAU1SL(double* A, double* PARSTEP, const double* NEGRAD, int NPE, float CSA, int& SINGFLG, int PESCONV,
                 float& AMP, float& DET, float RMARM, float RMAR, const std::function<void()>& before_raise = {});

// The Marquardt parameter starts at 0 in every update and is raised as
// RMARM x AMP + RMAR until the direction is accepted or AMP passes 1. The
// number of raises that take it past 1, the same in every update: 0 when
// MARQUARDT_RAISES_LIMIT raises do not (RMARM below 1 with a small RMAR
// holds it below 1 for ever), so that input which would let the loop run
// without end is refused.
inline constexpr int MARQUARDT_RAISES_LIMIT = 10000;
int marquardt_raises(float RMAR, float RMARM);
// Replaces a matrix factored by SPES1GAU1SL by its inverse in the lower
// triangle and on the diagonal (the upper triangle is scratch).
void SPES1GAU1IN(int NPE, double* A);
// May raise the change limit A of a parameter whose value has fallen to
// RATIO of its starting value.
void SPES1GAU1DM(float& A, float RATIO);
// The update of the quasi-Newton matrix R, added to NEMAT when due.
void SPES1GAU1QN(const RegressionProblem& p, const UpdateControl& c, const UpdateWork& w);

}  // namespace vld
