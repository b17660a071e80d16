// The regression support of the observation process: normal-equation terms
// of the non-head observations, correlation coefficients and likelihood
// statistics.
#include "observations/obs1bas6_regression.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "observations/obs1bas6_output.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// The callers size every array from the same counts; a shorter one is a
// fault of the caller, never something to read past.
void require(bool ok, const char* routine, const char* what) {
    if (!ok) USTOP(std::string(routine) + ": " + what + " IS SHORTER THAN ITS COUNTS NEED");
}

// Clamping to 0 makes a negative count mean no elements. A plain cast of -1 would become a huge
// unsigned loop bound and array size.
std::size_t sz(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

constexpr float OMITTED_WEIGHT = 1.0E-20f;
// Parameter positions: at most one per parameter slot.
constexpr std::size_t MAX_POSITIONS = 500;

// Running sums of Pearson's coefficient, in double precision.
struct PairSums {
    // Sums over the pairs (y, f) of weighted observed and simulated value. The number of pairs is
    // not kept here, so the caller must track it alongside.
    double Sy = 0.0, Sf = 0.0, Syy = 0.0, Sff = 0.0, Syf = 0.0;
    void add(double y, double f) {
        Sy += y;
        Sf += f;
        Syy += y * y;
        Sff += f * f;
        Syf += y * f;
    }
    // N is an argument so that the same sums can be evaluated, extended and evaluated again. For
    // the pairs (1,2), (2,4), (3,6) with N = 3, D is (42 - 36) * (168 - 144) = 144 and the
    // numerator 84 - 72 = 12, which gives 1.
    float coefficient(double N) const {
        const double D = (Syy * N - Sy * Sy) * (Sff * N - Sf * Sf);
        // D is 0 when either set of values has no spread or no pair was added, and rounding can
        // push it just below 0. Returning here avoids the division by zero and the root of a
        // negative number.
        if (D <= 0.0) return 100.0f;
        return static_cast<float>((Syf * N - Sy * Sf) / std::sqrt(D));
    }
};

}  // namespace

void SOBS1BAS6WF(int NPE, int NHTOT, int NDMH, std::span<const float> FLOWWT, std::span<const float> OBSSENS,
                 std::span<double> C, std::span<double> G, std::span<const float> OBSVAL, std::span<const float> OBSSIM,
                 int IFULLCOV, int NDMHDIM, int ND) {
    if (NPE < 1 || NDMH < 1) return;
    const char* routine = "SOBS1BAS6WF";
    // This bound is what keeps the subscript first + j of the lambdas below inside the ND
    // observations that the later size checks cover.
    require(NDMHDIM >= NDMH && NHTOT >= 0 && NHTOT + NDMH <= ND, routine, "THE OBSERVATION LIST");
    require(FLOWWT.size() >= sz(NDMHDIM) * sz(NDMHDIM), routine, "FLOWWT");
    require(OBSSENS.size() >= sz(NPE) * sz(ND), routine, "OBSSENS");
    require(C.size() >= sz(NPE) * sz(NPE) && G.size() >= sz(NPE), routine, "THE NORMAL EQUATIONS");
    require(OBSVAL.size() >= sz(ND) && OBSSIM.size() >= sz(ND), routine, "OBSVAL OR OBSSIM");

    const std::size_t npe = sz(NPE), dim = sz(NDMHDIM), first = sz(NHTOT);
    // X(i,n) of non-head observation j (0-based i and j).
    auto X = [&](std::size_t i, std::size_t j) { return OBSSENS[(first + j) * npe + i]; };
    auto r = [&](std::size_t j) { return OBSVAL[first + j] - OBSSIM[first + j]; };
    auto diag = [&](std::size_t j) { return FLOWWT[j * dim + j]; };

    // With a diagonal matrix each observation contributes on its own, so one pass over the
    // observations is enough and the off-diagonal elements of FLOWWT are not read.
    if (IFULLCOV < 1) {
        for (std::size_t j = 0; j < sz(NDMH); ++j) {
            float w = diag(j);
            if (w < 0.0f) w = OMITTED_WEIGHT;
            const float rj = r(j);
            for (std::size_t i = 0; i < npe; ++i) {
                // The weighted sensitivity t is shared by all of column i of C and by G(i), so the
                // weight is applied once per parameter.
                const float t = w * X(i, j);
                double* Ci = C.data() + i * npe;
                // Ci points at column i of C, and starting k at i stays on or below the diagonal.
                // With NPE = 3 and i = 1 the elements touched are 4 and 5, rows 1 and 2 of that
                // column.
                for (std::size_t k = i; k < npe; ++k) Ci[k] += static_cast<double>(X(k, j) * t);
                G[i] += static_cast<double>(t * rj);
            }
        }
        return;
    }

    // Full matrix: W'(a,b) is FLOWWT(a,b) when neither a nor b is omitted,
    // 1.0E-20 otherwise. FLOWWT is symmetric, so row a is read down column
    // a, which is contiguous; the sums of all parameters over b are formed
    // together, so that each column of OBSSENS is read in order.
    require(sz(NPE) <= MAX_POSITIONS, routine, "THE PARAMETER COUNT");
    const std::size_t n = sz(NDMH);
    bool any_omitted = false;
    // Without an omitted observation the test on each pair in the inner loop ends at its first
    // operand, and the stored weights are used as they are.
    for (std::size_t j = 0; j < n; ++j) any_omitted = any_omitted || diag(j) < 0.0f;
    // The array is left uninitialised and has a fixed size. The parameter-count check above keeps
    // npe within it, and the fill at the start of each row clears the part in use.
    std::array<double, MAX_POSITIONS> s;
    for (std::size_t a = 0; a < n; ++a) {
        const float* Wa = FLOWWT.data() + a * dim;
        const bool a_used = Wa[a] >= 0.0f;
        std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(npe), 0.0);
        double sr = 0.0;
        for (std::size_t b = 0; b < n; ++b) {
            // One omitted member is enough to replace the weight of a pair. With the second of
            // three observations omitted, row 0 uses Wa[0], 1.0E-20, Wa[2], and row 1 uses 1.0E-20
            // three times.
            const float w = (!any_omitted || (a_used && diag(b) >= 0.0f)) ? Wa[b] : OMITTED_WEIGHT;
            const float* Xb = OBSSENS.data() + (first + b) * npe;
            // After the loop over b, s[i] holds the sum of W'(a,b) * X(i,b), and sr the same sum
            // with the residuals in place of the sensitivities.
            for (std::size_t i = 0; i < npe; ++i) s[i] += static_cast<double>(Xb[i] * w);
            sr += static_cast<double>(r(b) * w);
        }
        const float* Xa = OBSSENS.data() + (first + a) * npe;
        for (std::size_t i = 0; i < npe; ++i) {
            double* Ci = C.data() + i * npe;
            // Multiplying by X(k,a) and summing over a completes X W' X-transposed for element
            // (k,i). Forming s first keeps the work for each a at one pass over b plus one over
            // the triangle, instead of a pass over b for each element.
            for (std::size_t k = i; k < npe; ++k) Ci[k] += s[i] * static_cast<double>(Xa[k]);
            G[i] += sr * static_cast<double>(Xa[i]);
        }
    }
}

void SOBS1BAS6CC(int ND, std::span<const float> OBSWT, std::span<const float> OBSVAL, std::span<const float> OBSSIM,
                 float& R, float& RPRI, const PriorInformation& PRIOR, int NHTOT, std::span<const float> FLOWWT,
                 std::span<const float> FLOWWTSQ, int IFULLCOV, int NDMH, int NDMHDIM) {
    const char* routine = "SOBS1BAS6CC";
    require(NHTOT >= 0 && NDMH >= 0 && NHTOT + NDMH <= ND && (NDMH == 0 || NDMHDIM >= NDMH), routine,
            "THE OBSERVATION LIST");
    require(OBSWT.size() >= sz(NHTOT) && OBSVAL.size() >= sz(ND) && OBSSIM.size() >= sz(ND), routine,
            "OBSWT, OBSVAL OR OBSSIM");
    require(NDMH == 0 || (FLOWWT.size() >= sz(NDMHDIM) * sz(NDMHDIM) && FLOWWTSQ.size() >= FLOWWT.size()), routine,
            "FLOWWT OR FLOWWTSQ");

    // The count starts from the full list and drops by one for each omitted observation, so that
    // it matches the pairs in the sums.
    double N = ND;
    PairSums s;
    for (std::size_t n = 0; n < sz(NHTOT); ++n) {
        // A weight of 0 counts as used here: it adds the pair (0, 0) and stays in N. Only a
        // negative weight is taken out, which also keeps the root below real.
        if (OBSWT[n] >= 0.0f) {
            const float w = std::sqrt(OBSWT[n]);
            s.add(w * OBSVAL[n], w * OBSSIM[n]);
        } else {
            N -= 1.0;
        }
    }
    const std::size_t dim = sz(NDMHDIM), first = sz(NHTOT);
    for (std::size_t j = 0; j < sz(NDMH); ++j) {
        if (FLOWWT[j * dim + j] < 0.0f) {
            N -= 1.0;
            continue;
        }
        if (IFULLCOV < 1) {
            // FLOWWTSQ already holds the square root, so no root is taken, unlike for the head
            // observations above.
            const float w = FLOWWTSQ[j * dim + j];
            s.add(w * OBSVAL[first + j], w * OBSSIM[first + j]);
        } else {
            // The row of the square root over the used observations only: an
            // omitted one holds no value of this pass.
            double y = 0.0, f = 0.0;
            for (std::size_t k = 0; k < sz(NDMH); ++k) {
                if (FLOWWT[k * dim + k] < 0.0f) continue;
                // Stepping k by whole columns reads row j of the root. With NDMHDIM = 3 and j = 1
                // these are elements 1, 4 and 7.
                const float wk = FLOWWTSQ[k * dim + j];
                y += static_cast<double>(wk * OBSVAL[first + k]);
                f += static_cast<double>(wk * OBSSIM[first + k]);
            }
            s.add(y, f);
        }
    }
    R = s.coefficient(N);
    // Set before the early return below, so that RPRI has a value when there is no prior
    // information.
    RPRI = R;

    const int MPR = PRIOR.MPR, IPR = PRIOR.IPR, NPLIST = PRIOR.NPLIST;
    if (MPR <= 0 && IPR <= 0) return;
    require(PRIOR.PARVALUE.size() >= sz(NPLIST) && PRIOR.LN.size() >= sz(NPLIST), routine, "PARVALUE OR LN");
    // The value a parameter has in the regression: its logarithm when it is
    // log-transformed, as the prior values are given.
    auto value = [&](int P) {
        // P is a parameter number counted from 1. A log-transformed parameter needs a positive
        // value for its logarithm to be finite.
        const float v = PRIOR.PARVALUE[sz(P - 1)];
        return PRIOR.LN[sz(P - 1)] > 0 ? std::log(v) : v;
    };
    if (MPR > 0) {
        // Each equation is a column of NPLIST coefficients followed by its prior value. With
        // NPLIST = 3, the second equation has its coefficients in elements 4 to 6 and its value in
        // element 7.
        const std::size_t rows = sz(NPLIST) + 1;
        require(PRIOR.PRIWT.size() >= sz(MPR) && PRIOR.PRIEQ.size() >= rows * sz(MPR), routine, "PRIWT OR PRIEQ");
        N += MPR;
        for (std::size_t i = 0; i < sz(MPR); ++i) {
            // An equation skipped here stays in N, which equals adding the pair (0, 0). The
            // negated test also catches a NaN weight.
            if (!(PRIOR.PRIWT[i] > 0.0f)) continue;
            const float w = std::sqrt(PRIOR.PRIWT[i]);
            const float* eq = PRIOR.PRIEQ.data() + i * rows;
            float sum = 0.0f;
            // Parameters with a zero coefficient are passed over before value() is called, so a
            // logarithm that is not finite cannot turn the sum into NaN through 0 times infinity.
            for (int k = 1; k <= NPLIST; ++k)
                if (eq[k - 1] != 0.0f) sum += eq[k - 1] * value(k);
            s.add(w * eq[rows - 1], w * sum);
        }
    }
    if (IPR > 0) {
        const std::size_t dim_p = sz(PRIOR.IPRDIM);
        require(dim_p >= sz(IPR) && PRIOR.PRCWTSQ.size() >= dim_p * dim_p && PRIOR.PRCVAL.size() >= sz(IPR) &&
                    PRIOR.IPRCPAR.size() >= sz(IPR),
                routine, "THE CORRELATED PRIOR INFORMATION");
        // All numbers are checked before value() uses them as subscripts. A 0 would otherwise be
        // clamped by sz and silently read the first parameter.
        for (std::size_t j = 0; j < sz(IPR); ++j)
            require(PRIOR.IPRCPAR[j] >= 1 && PRIOR.IPRCPAR[j] <= NPLIST, routine, "IPRCPAR");
        N += IPR;
        for (std::size_t i = 0; i < sz(IPR); ++i) {
            double y = 0.0, f = 0.0;
            for (std::size_t j = 0; j < sz(IPR); ++j) {
                const float wij = PRIOR.PRCWTSQ[j * dim_p + i];
                y += static_cast<double>(wij * PRIOR.PRCVAL[j]);
                f += static_cast<double>(wij * value(PRIOR.IPRCPAR[j]));
            }
            s.add(y, f);
        }
    }
    // The sums and N were carried on from the observations, so this covers observations and prior
    // information together, while R keeps the earlier result.
    RPRI = s.coefficient(N);
}

LikelihoodStatistics SOBS1BAS6ML(Units& io, float SSWRTOT, std::span<const float> OBSWT, int NPE, int ND,
                                 std::span<const float> PRIWT, int MPR, int IUGLOB, float CEV, int IPR, float PRCLNDET,
                                 int NHTOT, float QWTLNDET) {
    const char* routine = "SOBS1BAS6ML";
    require(OBSWT.size() >= sz(NHTOT) && PRIWT.size() >= sz(MPR), routine, "OBSWT OR PRIWT");
    // CEV must be positive, since it is used both in this logarithm and as a divisor below.
    const float c = std::log(CEV);
    float N = static_cast<float>(ND);
    const float M = static_cast<float>(MPR + IPR);
    // The log-determinant of a diagonal matrix is the sum of the logarithms of its elements, so
    // the head weights are added one by one to the term supplied for the non-head observations.
    float L = QWTLNDET;
    for (std::size_t n = 0; n < sz(NHTOT); ++n) {
        // A weight of 0 has no finite logarithm, so it leaves the count as well. This differs from
        // SOBS1BAS6CC, where a zero weight stays in N.
        if (OBSWT[n] > 0.0f)
            L += std::log(OBSWT[n]);
        else
            N -= 1.0f;
    }
    float P = 0.0f;
    for (std::size_t i = 0; i < sz(MPR); ++i)
        if (PRIWT[i] != 0.0f) P += std::log(PRIWT[i]);
    if (IPR > 0) P += PRCLNDET;

    LikelihoodStatistics out;
    // With SSWRTOT = 10, CEV = 1, N + M = 5 and L = P = 0 this is 10 + 9.189 = 19.189. For NPE =
    // 2, AIC is then 23.189 and BIC, which adds 2 * log(5), is 22.408.
    out.MLOF = SSWRTOT / CEV + (N + M) * 1.837877f + (N + M) * c - L - P;
    out.AIC = out.MLOF + 2.0f * static_cast<float>(NPE);
    out.BIC = out.MLOF + static_cast<float>(NPE) * std::log(N + M);
    io.write(IUGLOB,
             "(/,'  MAX LIKE OBJ FUNC = ',G11.5,/,'  AIC STATISTIC---- = ',G11.5,/,"
             "'  BIC STATISTIC---- = ',G11.5)",
             out.MLOF, out.AIC, out.BIC);
    return out;
}

}  // namespace vld
