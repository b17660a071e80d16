// The modified Gauss-Newton update between estimation passes.
#include "estimation/pes1gau1.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/format.hpp"
#include "platform/interrupt.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// Bound at or below which a pivot counts as singular. SPES1GAU1SL compares it with pivots of a
// matrix scaled to a unit diagonal; for a single parameter solve_for_step compares it with the
// unscaled sum.
constexpr double PIVOT_LIMIT = 1.0E-13;

// Element (r, c), 1-based, of an n x n matrix stored column by column.
inline double& M(double* A, int n, int r, int c) {
    // Column storage puts the lower triangle, r >= c, in consecutive places down a column. The
    // assembly fills that half and the factorisation works in it; the upper half serves as a copy
    // of the scaled matrix.
    return A[static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(r - 1)];
}

// Index of R(i, j), i <= j, 1-based, in the packed rows of the upper triangle.
inline std::size_t packed(int n, int i, int j) {
    // The rows before i hold n, n - 1, ... elements. With n = 3, R(1,1), R(1,2), R(1,3) take 0 to
    // 2, R(2,2) is 3 + 0 = 3 and R(3,3) is 6 - 1 = 5. Calling it with i > j would hit another
    // element, so callers swap the indices first.
    return static_cast<std::size_t>((i - 1) * n - (i - 1) * (i - 2) / 2 + (j - i));
}

// Types for which a value near or below zero is reset unless the parameter is listed in IPNG.
// Shorter names are compared with their padding blanks.
bool usually_positive_type(const FixedStr<4>& t) {
    static constexpr const char* types[] = {"SS  ", "HK  ", "SY  ", "VK  ", "VANI", "GHB ", "RIV ",
                                            "STR ", "DRN ", "ANI ", "EVT ", "VKCB", "DRT ", "ETS "};
    for (const char* x : types)
        if (t == x) return true;
    return false;
}

// Resets new values that are not physically reasonable (SPES1GAU1CN).
void reasonable_values(Units& io, const RegressionProblem& p, int out_unit) {
    // Must run after the logarithms have been turned back, since both tests read PARVALUE as a
    // native value.
    for (int i = 1; i <= p.NPE; ++i) {
        const int ip = p.SENORDER[i - 1];
        float& v = p.PARVALUE[ip - 1];
        const float old = v;
        bool negative_allowed = false;
        for (int k = 0; k < p.NPNG; ++k) negative_allowed = negative_allowed || p.IPNG[k] == ip;
        // The bound lies slightly above zero for a positive start value. With PARSTART = 10, an
        // estimate at or below 1.0E-5 is replaced by 0.1, so a tiny positive value is reset as
        // well as a negative one.
        if (usually_positive_type(p.PARTYP[ip - 1]) && p.LN[ip - 1] <= 0 && v <= p.PARSTART[ip - 1] / 1.0E6f &&
            !negative_allowed) {
            v = p.PARSTART[ip - 1] / 100.0f;
            io.write(out_unit,
                     "('  PARAMETER \"',A,'\" < 0 : NOT PHYSICALLY REASONABLE.',/,'  ESTIMATED VALUE OF ',G13.6,"
                     "' CHANGED TO ',G13.6,' (PES1GAU1CN)',/)",
                     p.PARNAM[ip - 1].trimmed(), old, v);
        } else if (p.LN[ip - 1] > 0 && v < 1.0E-14f) {
            // The floor keeps the value positive, so that the next update can take its logarithm.
            v = 1.0E-14f;
            io.write(out_unit,
                     "('  LN PARAMETER \"',A,'\" <= 0 : NOT PHYSICALLY OR MATHEMATICALLY REASONABLE.',/,"
                     "'  ESTIMATED VALUE OF ',G13.6,' CHANGED TO ',G13.6,' (PES1GAU1CN)',/)",
                     p.PARNAM[ip - 1].trimmed(), old, v);
        }
    }
}

// Puts PARVALUE of the estimated log-transformed parameters back from their
// logarithms.
void restore(const RegressionProblem& p) {
    // Every exit that leaves the update early, after PARVALUE was put into logarithms, goes
    // through here. It must run once per update: a second call would take the exponential of a
    // native value.
    for (int i = 0; i < p.NPE; ++i) {
        const int ip = p.SENORDER[i];
        if (p.LN[ip - 1] > 0) p.PARVALUE[ip - 1] = std::exp(p.PARVALUE[ip - 1]);
    }
}

// A fractional change of parameter IP that is beyond the largest
// single-precision number stops the run, naming the parameter and its value:
// the reported largest change and the damping would be without meaning. FRACTION
// is d / |b| of a native parameter, exp(d) - 1 of a log-transformed one
// (d the calculated change of its logarithm).
void stop_unless_single_change(Units& io, int out_unit, const RegressionProblem& p, int ip, double fraction, double d,
                               bool logged) {
    // The test is made on the single-precision value because that is how the change is stored and
    // reported. A NaN fails it as well as an overflow.
    if (std::isfinite(static_cast<float>(fraction))) return;
    // Restoring first makes the value B in the message the native one instead of its logarithm.
    restore(p);
    const std::string how =
        logged ? "EXP(D) - 1, WITH D = " + fmt::message_number(d) + " THE CALCULATED CHANGE OF ITS LOGARITHM,"
               : "D / |B|, WITH D = " + fmt::message_number(d) + " THE CALCULATED CHANGE,";
    stop_with_message(io, out_unit,
                      "ERROR: THE FRACTIONAL CHANGE " + how + " IS " + fmt::message_number(fraction) + " FOR " +
                          (logged ? "LOG-TRANSFORMED " : "") + "PARAMETER \"" +
                          std::string(p.PARNAM[ip - 1].trimmed()) +
                          "\" OF VALUE B = " + fmt::message_number(p.PARVALUE[ip - 1]) +
                          ": BEYOND THE LARGEST SINGLE-PRECISION NUMBER -- STOP EXECUTION (PES1GAU1AP)");
}

// Lists the estimated parameters in SENORDER order, six to a line, and reads PARVALUE as it
// stands, so it belongs after the back-transformation and the resets.
void estimates_lines(Units& io, int unit, const RegressionProblem& p) {
    std::vector<FixedStr<10>> names;
    std::vector<float> values;
    for (int i = 0; i < p.NPE; ++i) {
        names.push_back(p.PARNAM[p.SENORDER[i] - 1]);
        values.push_back(p.PARVALUE[p.SENORDER[i] - 1]);
    }
    io.write(unit, "(' UPDATED ESTIMATES OF REGRESSION PARAMETERS :',/)");
    io.write(unit, "(6(3X,A10))", std::span<const FixedStr<10>>(names));
    io.write(unit, "(/,1P,6(2X,G11.4))", std::span<const float>(values));
}

}  // namespace

// --- the Marquardt loop and the inverse ----------------------------------------------------

int marquardt_raises(float RMAR, float RMARM) {
    // Repeats the recurrence SPES1GAU1SL uses, starting from zero as each update does, and returns
    // the count of the raise that passes 1. With RMAR = 0.1 and RMARM = 2 the values are 0.1, 0.3,
    // 0.7 and 1.5, giving 4. Zero means that 1 was not passed within the limit.
    float AMP = 0.0f;
    for (int k = 1; k <= MARQUARDT_RAISES_LIMIT; ++k) {
        AMP = RMARM * AMP + RMAR;
        if (AMP > 1.0f) return k;
    }
    return 0;
}

// Factors the scaled symmetric matrix A in place and solves for PARSTEP, raising the Marquardt
// parameter and starting again when a pivot is too small or the step points too far from NEGRAD.
// The caller must supply both triangles: the lower one is overwritten by the factor, the upper one
// is what a new attempt is rebuilt from. With PESCONV > 0 the factor alone is left, in the form
// SPES1GAU1IN takes, and PARSTEP is not touched.
void SPES1GAU1SL(double* A, double* PARSTEP, const double* NEGRAD, int NPE, float CSA, int& SINGFLG, int PESCONV,
                 float& AMP, float& DET, float RMARM, float RMAR, const std::function<void()>& before_raise) {
    const int n = NPE;
    for (;;) {
        // Cleared for each attempt, so that a singular one followed by a successful raise does not
        // leave the flag set.
        SINGFLG = 0;
        DET = 1.0f;
        bool raise = false;
        for (int k = 1; k <= n - 1 && !raise; ++k) {
            const double piv = M(A, n, k, k);
            if (piv <= PIVOT_LIMIT) {
                SINGFLG = 1;
                // The statistics of the final pass need the matrix itself:
                // one that is singular there is reported, not ridged.
                if (PESCONV > 0) return;
                raise = true;
                break;
            }
            DET *= static_cast<float>(piv);
            // Subtracts column k from the columns to its right, below the diagonal alone. For a
            // unit diagonal and 0.5 off it, the second pivot becomes 1 - 0.5 * 0.5 = 0.75.
            for (int j = k + 1; j <= n; ++j) {
                const double t = M(A, n, j, k) / piv;
                for (int r = j; r <= n; ++r) M(A, n, r, j) -= t * M(A, n, r, k);
            }
            // Pivots 1 to n - 1 are kept as reciprocals, while the last one stays a plain pivot.
            // The solution below and SPES1GAU1IN both depend on this difference.
            M(A, n, k, k) = 1.0 / piv;
        }
        if (!raise) {
            DET *= static_cast<float>(M(A, n, n, n));
            if (M(A, n, n, n) <= PIVOT_LIMIT) {
                SINGFLG = 1;
                if (PESCONV > 0) return;
                raise = true;
            }
        }
        if (!raise) {
            if (PESCONV > 0) return;
            // Forward elimination, division by the last pivot, then back substitution. The entries
            // below the diagonal still carry their pivot, hence the factor M(k, k), its
            // reciprocal, in both passes. With the 0.5 matrix and NEGRAD = (1, 0), the forward
            // pass gives (1, -0.5), the division -0.6667 and the back substitution 1.3333.
            for (int k = 0; k < n; ++k) PARSTEP[k] = NEGRAD[k];
            for (int k = 1; k <= n - 1; ++k) {
                const double t = PARSTEP[k - 1] * M(A, n, k, k);
                for (int j = k + 1; j <= n; ++j) PARSTEP[j - 1] -= t * M(A, n, j, k);
            }
            PARSTEP[n - 1] /= M(A, n, n, n);
            for (int k = n - 1; k >= 1; --k) {
                double s = PARSTEP[k - 1];
                for (int j = k + 1; j <= n; ++j) s -= M(A, n, j, k) * PARSTEP[j - 1];
                PARSTEP[k - 1] = s * M(A, n, k, k);
            }
            float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
            for (int k = 0; k < n; ++k) {
                s1 += static_cast<float>(PARSTEP[k] * NEGRAD[k]);
                s2 += static_cast<float>(PARSTEP[k] * PARSTEP[k]);
                s3 += static_cast<float>(NEGRAD[k] * NEGRAD[k]);
            }
            // Accepts the step when the cosine of its angle to NEGRAD exceeds CSA. A larger
            // Marquardt parameter turns the step towards NEGRAD, which is why failure leads to a
            // raise.
            if (CSA * std::sqrt(s2 * s3) < s1) return;
        }
        if (before_raise) before_raise();
        AMP = RMARM * AMP + RMAR;
        // Gives up once the parameter passes 1. SINGFLG then tells the cases apart: 1 after a
        // small pivot, 0 when the angle test failed, in which case PARSTEP holds the last solution
        // and the caller goes on with it.
        if (AMP > 1.0f) return;
        for (int c = 1; c <= n; ++c) {
            // Undoes the factorisation: the off-diagonal elements come back from the untouched
            // upper triangle, and the unit diagonal is set again with the raised parameter added.
            M(A, n, c, c) = AMP + 1.0;
            for (int r = c + 1; r <= n; ++r) M(A, n, r, c) = M(A, n, c, r);
        }
    }
}

// Turns the factor left by SPES1GAU1SL into the inverse, in place, with the result in the lower
// triangle and its diagonal. It relies on reciprocal pivots in places 1 to n - 1 and a plain,
// nonzero last pivot. For the factor 1, 0.5, 0.75 the result is 1.3333, -0.6667, 1.3333.
void SPES1GAU1IN(int NPE, double* A) {
    const int n = NPE;
    // Brings the last pivot to the same reciprocal form as the others before the loops use it.
    M(A, n, n, n) = 1.0 / M(A, n, n, n);
    for (int k = 1; k <= n - 1; ++k) {
        // Builds column k of the inverse of the triangular factor. The plain value goes above the
        // diagonal and the value divided by pivot j below it; j must rise, as each sum uses the
        // elements just written for smaller rows.
        for (int j = k + 1; j <= n; ++j) {
            double s = 0.0;
            for (int r = k; r <= j - 1; ++r) s += M(A, n, j, r) * M(A, n, r, k);
            M(A, n, k, j) = -s;
            M(A, n, j, k) = -s * M(A, n, j, j);
        }
        // Adds the products of the two stored forms to get row k of the inverse. It uses rows
        // below k and columns right of k, which later values of k overwrite, so k has to run
        // upwards.
        for (int j = 1; j <= k; ++j) {
            double s = M(A, n, k, j);
            for (int r = k + 1; r <= n; ++r) s += M(A, n, r, k) * M(A, n, j, r);
            M(A, n, k, j) = s;
            M(A, n, j, k) = s;
        }
    }
}

// Raises the permitted fractional change A for a parameter far below its start value, RATIO being
// current over start. With A = 2 and RATIO = 0.001 the limit becomes 1 / (81 * 0.001) = 12.3; with
// RATIO = 1 it stays 2. The maximum means that A is not lowered, also for a negative RATIO.
void SPES1GAU1DM(float& A, float RATIO) {
    if (RATIO != 0.0f && A >= 0.4f) {
        const float raised = 1.0f / (std::pow(1.0f + A, 4.0f) * RATIO);
        A = std::max(A, raised);
    }
}

// --- quasi-Newton correction ---------------------------------------------------------------

void SPES1GAU1QN(const RegressionProblem& p, const UpdateControl& c, const UpdateWork& w) {
    // Keeps an approximation R of the part of the matrix that the products of sensitivities leave
    // out. It needs NEMAT and NEGRAD before scaling, and PARSTEP still holding the step applied by
    // the previous update, so it must run between the assembly and the solution.
    const int n = p.NPE;
    const std::size_t nsens = static_cast<std::size_t>(n) * static_cast<std::size_t>(p.ND);
    // The first iteration has no earlier gradient or sensitivities to compare with: it clears R,
    // stores both and adds nothing.
    if (c.PESITER == 1) {
        std::fill(w.QNMAT, w.QNMAT + static_cast<std::size_t>(n) * (n + 1) / 2, 0.0);
        std::copy(w.NEGRAD, w.NEGRAD + n, w.QNGRAD);
        std::copy(p.OBSSENS, p.OBSSENS + nsens, p.OBSSENSOLD);
        return;
    }
    double* s = w.QNSVEC;
    double* u = w.QNWORK;
    double* y = w.QNGRAD;
    const double* d = w.PARSTEP;
    std::fill(s, s + n, 0.0);
    const auto sens = [&](const float* S, int i, int obs) { return static_cast<double>(S[(obs - 1) * n + (i - 1)]); };
    const auto add = [&](int obs, double e) {
        // Sums, over the observations, the previous minus the current sensitivity times the
        // weighted residual. The result is what R times the previous step should reproduce.
        for (int i = 1; i <= n; ++i) s[i - 1] += (sens(p.OBSSENSOLD, i, obs) - sens(p.OBSSENS, i, obs)) * e;
    };
    for (int obs = 1; obs <= p.NHEADOBS; ++obs) {
        if (p.OBSWT[obs - 1] < 0.0f) continue;
        add(obs, (static_cast<double>(p.OBSVAL[obs - 1]) - p.OBSSIM[obs - 1]) * p.OBSWT[obs - 1]);
    }
    const auto fw = [&](int r, int col) { return static_cast<double>(p.FLOWWT[(col - 1) * p.FLOWWTLD + (r - 1)]); };
    for (int m = 1; m <= p.NDMH; ++m) {
        if (fw(m, m) <= 0.0) continue;
        const int obs = p.NHEADOBS + m;
        double e = 0.0;
        // Below 1, each flow residual is weighted by its own diagonal element; otherwise a whole
        // row of the weight matrix is applied, leaving out flows whose diagonal weight is not
        // positive.
        if (p.FLOWWTDIAG < 1.0f) {
            e = (static_cast<double>(p.OBSVAL[obs - 1]) - p.OBSSIM[obs - 1]) * fw(m, m);
        } else {
            for (int l = 1; l <= p.NDMH; ++l) {
                if (fw(l, l) <= 0.0) continue;
                const int nl = p.NHEADOBS + l;
                e += (static_cast<double>(p.OBSVAL[nl - 1]) - p.OBSSIM[nl - 1]) * fw(m, l);
            }
        }
        add(obs, e);
    }
    // QNGRAD still holds the previous gradient and becomes previous minus current here. The work
    // array is reused, so the copy near the end must put the current gradient back for the next
    // call.
    for (int i = 0; i < n; ++i) y[i] -= w.NEGRAD[i];
    double dRd = 0.0, ds = 0.0;
    for (int i = 1; i <= n; ++i) {
        double ui = 0.0;
        for (int j = 1; j <= n; ++j) ui += w.QNMAT[i <= j ? packed(n, i, j) : packed(n, j, i)] * d[j - 1];
        u[i - 1] = ui;
    }
    for (int i = 0; i < n; ++i) {
        dRd += d[i] * u[i];
        ds += d[i] * s[i];
    }
    // Sizing factor for the old R, at most 1, which shrinks it when it overstates the curvature
    // along the step. While R is still zero, dRd is 0 and the factor is 1.
    const double t = dRd != 0.0 ? std::fabs(ds / dRd) : 1.0;
    const double sigma = t < 1.0 ? t : 1.0;
    double dy = 0.0;
    for (int i = 0; i < n; ++i) dy += d[i] * y[i];
    // Without a change of the gradient along the previous step the secant
    // condition says nothing: R stays as it is.
    if (dy != 0.0) {
        for (int i = 0; i < n; ++i) u[i] = s[i] - sigma * u[i];
        double du = 0.0;
        for (int i = 0; i < n; ++i) du += d[i] * u[i];
        const double phi = du / (dy * dy);
        for (int i = 1; i <= n; ++i)
            for (int j = i; j <= n; ++j) {
                double& R = w.QNMAT[packed(n, i, j)];
                // After this symmetric update, R times the previous step equals s. In one
                // dimension with d = 1, y = 2, s = 3 and R = 0: u = 3, phi = 3 / 4, and R becomes
                // 12 / 2 - 0.75 * 4 = 3.
                R = sigma * R + (y[j - 1] * u[i - 1] + y[i - 1] * u[j - 1]) / dy - phi * y[j - 1] * y[i - 1];
            }
    }
    std::copy(w.NEGRAD, w.NEGRAD + n, w.QNGRAD);
    std::copy(p.OBSSENS, p.OBSSENS + nsens, p.OBSSENSOLD);
    // R is kept up to date in every call but enters the matrix under these conditions alone. With
    // SOSR not negative and NFIT = 3, that is from iteration 4 on. The lower triangle suffices
    // because solve_for_step mirrors it afterwards.
    if (c.SOSR < 0.0f || (c.NFIT > 0 && c.NFIT < c.PESITER))
        for (int i = 1; i <= n; ++i)
            for (int j = i; j <= n; ++j) M(w.NEMAT, n, j, i) += w.QNMAT[packed(n, i, j)];
}

// --- the update -------------------------------------------------------------------------------

namespace {

// The heading of the first iteration's updates.
void iterations_heading(Units& io, int out_unit) {
    io.write(out_unit,
             "(/,1X,71('-'),/,' PARAMETER VALUES AND STATISTICS FOR ALL PARAMETER-ESTIMATION ITERATIONS',/,1X,"
             "71('-'),/,/,'     MODIFIED GAUSS-NEWTON CONVERGES IF THE ABSOLUTE VALUE OF THE MAXIMUM',/,"
             "' FRACTIONAL PARAMETER CHANGE (MAX CALC. CHANGE) IS LESS THAN TOL OR IF THE',/,"
             "' SUM OF SQUARED, WEIGHTED RESIDUALS CHANGES LESS THAN SOSC OVER TWO',/,"
             "' PARAMETER-ESTIMATION ITERATIONS.')");
}

// The normal equations of the estimated parameters, NEMAT (its lower
// triangle) and NEGRAD, summed from the observations with weights of their
// own, the flow observations of the weight matrix, the prior-information
// equations and the correlated prior. POSITION is the estimated position of
// each list position (0: not estimated).
void assemble_normal_equations(Units& io, int out_unit, const RegressionProblem& p, const UpdateWork& w,
                               const std::vector<int>& position, const std::function<void()>& interruption_point) {
    const int n = p.NPE, NPLIST = p.NPLIST;
    double* NEMAT = w.NEMAT;
    double* NEGRAD = w.NEGRAD;
    // Observations with weights of their own.
    for (int obs = 1; obs <= p.NHEADOBS; ++obs) {
        interruption_point();
        const float r = p.OBSVAL[obs - 1] - p.OBSSIM[obs - 1];
        float wt = p.OBSWT[obs - 1];
        // A negative weight leaves a negligible contribution here, whereas the quasi-Newton sum
        // skips such an observation altogether.
        if (wt < 0.0f) wt = 1.0E-20f;
        const float* S = p.OBSSENS + static_cast<std::size_t>(obs - 1) * n;
        for (int i = 1; i <= n; ++i) {
            // The weight is applied once to row i, and j starts at i so that just the lower
            // triangle is summed. Sensitivities are stored in SENORDER order, NPE values per
            // observation.
            const double t = static_cast<double>(S[i - 1]) * wt;
            for (int j = i; j <= n; ++j) M(NEMAT, n, j, i) += t * S[j - 1];
            NEGRAD[i - 1] += t * r;
        }
    }
    if (p.NDMH > 0) {
        if (p.add_weighted_flows == nullptr) {
            restore(p);
            io.write(out_unit,
                     "(/,' ERROR: THE REGRESSION CANNOT YET USE OBSERVATIONS WEIGHTED BY A WEIGHT MATRIX',/,"
                     "' (FLOW OBSERVATIONS) IN THIS BUILD -- STOP EXECUTION (PES1GAU1AP)')");
            USTOP(" ");
        }
        p.add_weighted_flows(p, NEMAT, NEGRAD);
    }

    // Prior-information equations.
    const std::size_t rows = static_cast<std::size_t>(NPLIST) + 1;
    for (int m = 1; m <= p.MPR; ++m) {
        interruption_point();
        const float* eq = p.PRIEQ + static_cast<std::size_t>(m - 1) * rows;
        float sum = 0.0f;
        // Parameters that are not estimated count towards the residual too. PARVALUE holds
        // logarithms for the estimated log-transformed ones at this point, so their terms are in
        // logarithms.
        for (int k = 1; k <= NPLIST; ++k) sum += eq[k - 1] * p.PARVALUE[k - 1];
        const float r = eq[NPLIST] - sum;
        for (int i = 1; i <= n; ++i) {
            const float a = eq[p.SENORDER[i - 1] - 1];
            if (a == 0.0f) continue;
            // Coefficients 1 and 2, weight 4, prior value 5 and both parameters at 1 give a
            // residual of 2: the matrix gains 4, 8 and 16, the gradient 8 and 16.
            const double t = static_cast<double>(a) * p.PRIWT[m - 1];
            for (int j = i; j <= n; ++j) M(NEMAT, n, j, i) += t * eq[p.SENORDER[j - 1] - 1];
            NEGRAD[i - 1] += t * r;
        }
    }

    // Correlated prior information (SPES1GAU1PF).
    for (int k = 1; k <= p.IPR; ++k) {
        const int i = position[static_cast<std::size_t>(p.IPRCPAR[k - 1])];
        // A parameter that is not estimated has no row of its own, but its residual still reaches
        // the other rows through the covariance weights in g.
        if (i == 0) continue;
        double g = 0.0;
        for (int l = 1; l <= p.IPR; ++l) {
            const double wlk = p.PRCWT[(k - 1) * p.IPRD + (l - 1)];
            const int j = position[static_cast<std::size_t>(p.IPRCPAR[l - 1])];
            if (j >= i && j > 0) M(NEMAT, n, j, i) += wlk;
            g += wlk * (static_cast<double>(p.PRCVAL[l - 1]) - p.PARVALUE[p.IPRCPAR[l - 1] - 1]);
        }
        NEGRAD[i - 1] += g;
    }
}

// The calculated change of every estimated parameter, PARSTEP: of one
// parameter directly, of more from the normal equations scaled to a unit
// diagonal and solved with the Marquardt parameter as needed. False when
// there is no step to take (a singular matrix, or the final pass, whose
// statistics need the matrix only); the log-transformed values are then
// restored.
bool solve_for_step(Units& io, int out_unit, const RegressionProblem& p, const UpdateControl& c, UpdateState& s,
                    const UpdateWork& w, const std::function<void()>& interruption_point) {
    const int n = p.NPE;
    double* NEMAT = w.NEMAT;
    double* NEGRAD = w.NEGRAD;
    if (n < 2) {
        w.NESCALE[0] = 1.0;
        // A parameter without sensitivity (and prior) has no step: the
        // matrix is singular, in the iterations as in the final pass.
        if (NEMAT[0] <= PIVOT_LIMIT) s.SINGFLG = 1;
        if (s.PESCONV > 0 || s.SINGFLG > 0) {
            restore(p);
            return false;
        }
        // One parameter needs no scaling or Marquardt parameter, so AMP stays at the zero set at
        // the start of the update.
        w.PARSTEP[0] = NEGRAD[0] / static_cast<float>(NEMAT[0]);
        return true;
    }
    bool zero_diagonal = false;
    for (int i = 1; i <= n; ++i) {
        const double dg = M(NEMAT, n, i, i);
        // The square root of the diagonal scales rows and columns; 1 stands in for a vanishing
        // diagonal to avoid dividing by zero. A matrix with 4, 6 and 16 has scales 2 and 4, and
        // its off-diagonal element becomes 6 / 8 = 0.75.
        w.NESCALE[i - 1] = dg > 1.0E-30 ? std::sqrt(dg) : 1.0;
        if (!(dg > 1.0E-30)) zero_diagonal = true;
    }
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            const double v = M(NEMAT, n, j, i) / (w.NESCALE[i - 1] * w.NESCALE[j - 1]);
            M(NEMAT, n, j, i) = v;
            // The upper copy is what SPES1GAU1SL rebuilds the matrix from after a raise.
            M(NEMAT, n, i, j) = v;
        }
    for (int i = 1; i <= n; ++i) {
        NEGRAD[i - 1] /= w.NESCALE[i - 1];
        // Setting the diagonal directly also gives a parameter without sensitivity a 1, which
        // hides it from the pivot test. That is why zero_diagonal is noted beforehand and checked
        // for the final pass.
        M(NEMAT, n, i, i) = s.AMP + 1.0;
    }
    if (c.IPRINT != 0) {
        io.write(out_unit, "(/,' SCALED LEAST-SQUARES MATRIX :')");
        for (int r = 1; r <= n; ++r) {
            std::vector<double> row;
            for (int col = 1; col <= n; ++col) row.push_back(M(NEMAT, n, r, col));
            io.write(out_unit, "(1P,6(2X,G11.4))", std::span<const double>(row));
        }
        io.write(out_unit, "(/,' SCALED GRADIENT VECTOR :')");
        io.write(out_unit, "(1P,6(2X,G11.4))", std::span<const double>(NEGRAD, static_cast<std::size_t>(n)));
    }
    // A parameter without any sensitivity or prior in the final pass
    // leaves no statistics to compute.
    if (s.PESCONV > 0 && zero_diagonal) {
        s.SINGFLG = 1;
        restore(p);
        return false;
    }
    float det = 0.0f;
    SPES1GAU1SL(NEMAT, w.PARSTEP, NEGRAD, n, c.CSA, s.SINGFLG, s.PESCONV, s.AMP, det, c.RMARM, c.RMAR,
                interruption_point);
    if (s.SINGFLG > 0 || s.PESCONV > 0) {
        restore(p);
        return false;
    }
    // The solution belongs to the scaled parameters; dividing by the scale returns the change in
    // the units of PARVALUE, logarithms included.
    for (int i = 0; i < n; ++i) w.PARSTEP[i] /= w.NESCALE[i];
    return true;
}

// The largest changes and the damping each kind of parameter asks for: the
// native ones (every one under IAP 1), each against its MAX-CHANGE raised
// by SPES1GAU1DM (U); the log-transformed ones that rise (P) and fall (N).
struct ParameterChanges {
    float largest_native = 0.0f, f_signed = 0.0f;
    int native_reported = 0;
    // A damping of 1 means that this kind asks for no reduction.
    double rhoU = 1.0, rhoP = 1.0, rhoN = 1.0;
    int controlU = 0, controlP = 0, controlN = 0;
    float limitU = 0.0f, limitP = 0.0f;
    float sP = 0.0f, sN = 0.0f, eP = 0.0f, eN = 0.0f;
    int reportedP = 0, reportedN = 0;
};

ParameterChanges parameter_changes(Units& io, int out_unit, const RegressionProblem& p, const UpdateControl& c,
                                   const UpdateWork& w) {
    const int n = p.NPE;
    ParameterChanges changes;
    // Starting from the first estimated parameter keeps these 1-based positions valid when no
    // parameter of a kind is found, since the report looks up names by them.
    changes.native_reported = changes.controlU = changes.controlP = changes.controlN = changes.reportedP =
        changes.reportedN = p.SENORDER[0];
    changes.limitU = changes.limitP = c.MAXCHANGE;
    double dmax = 0.0, dmin = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int ip = p.SENORDER[i - 1];
        const double b = p.PARVALUE[ip - 1];
        const double d = w.PARSTEP[i - 1];
        // For a value of exactly zero, the change itself serves as the fraction.
        const double absb = b == 0.0 ? 1.0 : std::fabs(b);
        if (p.LN[ip - 1] <= 0 || c.IAP == 1) {
            const double f = d / absb;
            stop_unless_single_change(io, out_unit, p, ip, f, d, false);
            if (static_cast<float>(std::fabs(f)) > changes.largest_native) {
                changes.largest_native = static_cast<float>(std::fabs(f));
                changes.f_signed = static_cast<float>(f);
                changes.native_reported = ip;
            }
            float a = c.MAXCHANGE;
            if (p.PARSTART[ip - 1] != 0.0f) SPES1GAU1DM(a, p.PARVALUE[ip - 1] / p.PARSTART[ip - 1]);
            a = std::max(a, c.MAXCHANGE);
            // Damping that brings the change down to the limit. With b = 2, d = 6 and a limit of
            // 2, f is 3 and cf 0.667, leaving a step of 4, twice the value.
            const double cf = std::fabs(f) == 0.0 ? 1.0 : a / std::fabs(f);
            if (n == 1 || cf < changes.rhoU) {
                if (cf < 1.0) changes.rhoU = cf;
                changes.controlU = ip;
                changes.limitU = a;
            }
        } else if (d < 0.0) {
            // A falling log-transformed value cannot lose more than its whole size, so a limit of
            // 1 or more restricts nothing, and the logarithm would not exist. With a limit of 0.5
            // and d = -1.386, cf is 0.5 and the value halves instead of falling to a quarter.
            if (c.MAXCHANGE < 1.0f) {
                const double cf = std::log(1.0 - static_cast<double>(c.MAXCHANGE)) / d;
                if (cf < changes.rhoN) {
                    changes.rhoN = cf;
                    changes.controlN = ip;
                }
            }
            if (n == 1 || d < dmin) {
                dmin = d;
                changes.reportedN = ip;
                // The s values are relative to the logarithm and feed the oscillation control; the
                // e values are the native fractions that are reported and tested against TOL.
                changes.sN = static_cast<float>(b == 0.0 ? d : d / std::fabs(b));
                changes.eN = static_cast<float>(std::exp(d) - 1.0);
            }
        } else {
            float a = c.MAXCHANGE;
            SPES1GAU1DM(a, static_cast<float>(std::exp(b) / std::exp(static_cast<double>(p.PARSTART[ip - 1]))));
            // PARSTART is a logarithm for these parameters, hence the exponentials in the ratio
            // above. With a = 2 and d = 2.197, cf is 0.5 and the value triples instead of growing
            // ninefold.
            const double cf = d == 0.0 ? std::numeric_limits<double>::infinity() : std::log(a + 1.0) / d;
            if (cf < changes.rhoP) {
                changes.rhoP = cf;
                changes.controlP = ip;
                changes.limitP = a;
            }
            if (n == 1 || d > dmax) {
                dmax = d;
                changes.reportedP = ip;
                changes.sP = static_cast<float>(b == 0.0 ? d : d / std::fabs(b));
                // The exponential overflows double precision just above 709, so the test comes
                // before it. Testing each new largest d is enough, as smaller ones lie below a
                // value that passed.
                if (d > 709.0) {
                    restore(p);
                    io.write(out_unit,
                             "(/,' ERROR: CALCULATED PARAMETER CHANGE OF ',G12.5,/,"
                             "' FOR LOG-TRANSFORMED PARAMETER \"',A,'\" IS TOO LARGE FOR ',/,"
                             "' CALCULATION OF EXPONENTIAL -- STOP EXECUTION (PES1GAU1AP)')",
                             d, p.PARNAM[ip - 1].trimmed());
                    USTOP(" ");
                }
                stop_unless_single_change(io, out_unit, p, ip, std::exp(d) - 1.0, d, true);
                changes.eP = static_cast<float>(std::exp(d) - 1.0);
            }
        }
    }
    return changes;
}

// The change the update reports, the damping parameter and what controls
// it: the smallest damping the kinds ask for, lowered further by the
// oscillation control when the same parameter controlled the previous
// update. MAXCHANGE0, DAMPPAR and PESDAMP take this update's.
struct Damping {
    char reported_type;
    float reported;
    int reported_par;
    double rho;
    int control;
    float limit_used;
    char control_type;
    float factor;
};

Damping damping(const UpdateControl& c, UpdateState& s, const ParameterChanges& changes) {
    // The previous update's values are read before this one overwrites the same fields.
    const double rho_previous = s.PESDAMP;
    const float change_previous = s.MAXCHANGE0;
    const int damppar_previous = s.DAMPPAR;
    // The reported largest change: native, then P, then N on ties.
    char reported_type = 'U';
    float reported = changes.f_signed;
    int reported_par = changes.native_reported;
    s.MAXCHANGE0 = changes.f_signed;
    if (std::fabs(changes.eP) > changes.largest_native && std::fabs(changes.eP) >= std::fabs(changes.eN)) {
        reported_type = 'P';
        reported = changes.eP;
        reported_par = changes.reportedP;
        s.MAXCHANGE0 = changes.sP;
    } else if (std::fabs(changes.eN) > changes.largest_native && std::fabs(changes.eN) > std::fabs(changes.eP)) {
        reported_type = 'N';
        reported = changes.eN;
        reported_par = changes.reportedN;
        s.MAXCHANGE0 = changes.sN;
    }
    double rho = 1.0;
    int control = reported_par;
    float limit_used = c.MAXCHANGE;
    char control_type = reported_type;
    // When some kind asks for damping, the smallest factor wins and its parameter takes control,
    // which may differ from the parameter reported above. MAXCHANGE0 then follows the controlling
    // kind.
    if (!(changes.rhoP == 1.0 && changes.rhoU == 1.0 && changes.rhoN == 1.0)) {
        if (changes.rhoU <= changes.rhoP && changes.rhoU <= changes.rhoN) {
            rho = changes.rhoU;
            control = changes.controlU;
            limit_used = changes.limitU;
            control_type = 'U';
            s.MAXCHANGE0 = changes.f_signed;
        } else if (changes.rhoP <= changes.rhoN) {
            rho = changes.rhoP;
            control = changes.controlP;
            limit_used = changes.limitP;
            control_type = 'P';
            s.MAXCHANGE0 = changes.sP;
        } else {
            rho = changes.rhoN;
            control = changes.controlN;
            limit_used = c.MAXCHANGE;
            control_type = 'N';
            s.MAXCHANGE0 = changes.sN;
        }
    }
    // Oscillation control; a previous update without change has no ratio.
    float factor = 1.0f;
    // The change the previous update applied after damping, not the calculated one.
    const double previous = rho_previous * change_previous;
    if (c.PESITER != 1 && control == damppar_previous && previous != 0.0) {
        const double r = s.MAXCHANGE0 / previous;
        // A change in the same direction gives 1, while a reversal damps. A previous 0.8 damped by
        // 0.5 counts as 0.4; a new -0.8 gives r = -2 and fo = 0.25. Both branches give 0.5 at r =
        // -1.
        const double fo = r < -1.0 ? 0.5 / std::fabs(r) : (3.0 + r) / (3.0 + std::fabs(r));
        if (fo < rho) {
            rho = fo;
            factor = static_cast<float>(fo);
        }
    }
    s.DAMPPAR = control;
    s.PESDAMP = rho;
    return {reported_type, reported, reported_par, rho, control, limit_used, control_type, factor};
}

// The update's report: the Marquardt parameter and the largest change, the
// damping and what controlled it.
void update_report(Units& io, int unit, const RegressionProblem& p, const UpdateControl& c, const UpdateState& s,
                   const Damping& update) {
    io.write(unit, "(/,' MODIFIED GAUSS-NEWTON PROCEDURE FOR PARAMETER-ESTIMATION ITERATION NO. = ',I5,/)", c.PESITER);
    io.write(unit,
             "(' VALUES FROM SOLVING THE NORMAL EQUATION :',/,'   MARQUARDT PARAMETER ------------------- = ',"
             "G11.5,/,'   MAX. FRAC. PAR. CHANGE (TOL=',G10.3,') = ',G11.5,/,"
             "'        OCCURRED FOR PARAMETER  \"',A,'\" TYPE ',A,/)",
             s.AMP, c.TOL, update.reported, p.PARNAM[update.reported_par - 1].trimmed(),
             std::string(1, update.reported_type));
    io.write(unit,
             "(' CALCULATION OF DAMPING PARAMETER',/,'   MAX-CHANGE SPECIFIED: ',G9.2,'   USED: ',G9.2,/,"
             "'   OSCILL. CONTROL FACTOR (1, NO EFFECT)-- = ',G11.5,/,"
             "'   DAMPING PARAMETER (RANGE 0 TO 1) ------ = ',G11.5,/,"
             "'        CONTROLLED BY PARAMETER \"',A,'\" TYPE ',A,/)",
             c.MAXCHANGE, update.limit_used, update.factor, static_cast<float>(update.rho),
             p.PARNAM[update.control - 1].trimmed(), std::string(1, update.control_type));
}

}  // namespace

void gauss_newton_update(Units& io, const RegressionProblem& p, const UpdateControl& c, UpdateState& s,
                         const UpdateWork& w) {
    const int n = p.NPE, NPLIST = p.NPLIST;
    const int out_unit = c.IUGLOB;

    if (c.PESITER == 1) iterations_heading(io, out_unit);

    s.AMP = 0.0f;
    s.SINGFLG = 0;
    // List positions are 1-based, so place 0 is spare.
    std::vector<int> position(static_cast<std::size_t>(NPLIST) + 1, 0);  // estimated position of a list position
    for (int i = 1; i <= n; ++i) {
        const int ip = p.SENORDER[i - 1];
        position[static_cast<std::size_t>(ip)] = i;
        for (int r = 1; r <= n; ++r) M(w.NEMAT, n, r, i) = 0.0;
        w.NEGRAD[i - 1] = 0.0;
        // From here until the update loop, PARVALUE holds logarithms for these parameters; the
        // value must be positive.
        if (p.LN[ip - 1] > 0) p.PARVALUE[ip - 1] = std::log(p.PARVALUE[ip - 1]);
    }

    // Every loop of the update is a point where a signal stops the run.
    const std::string where = "IN THE UPDATE OF PARAMETER-ESTIMATION ITERATION " + std::to_string(c.PESITER);
    const std::function<void()> interruption_point = [&] { stop_if_interrupted(io, out_unit, where); };

    assemble_normal_equations(io, out_unit, p, w, position, interruption_point);
    // Skipped once PESCONV is set, so the final pass keeps the matrix without the correction.
    if (s.PESCONV == 0 && c.NOPT == 1 && (c.SOSR != 0.0f || c.NFIT > 0)) SPES1GAU1QN(p, c, w);
    // Returns with PARVALUE native again and no history written; SINGFLG and PESCONV tell the
    // caller why there was no step.
    if (!solve_for_step(io, out_unit, p, c, s, w, interruption_point)) return;

    const Damping update = damping(c, s, parameter_changes(io, out_unit, p, c, w));

    // Update.
    for (int i = 1; i <= n; ++i) {
        const int ip = p.SENORDER[i - 1];
        const float step = static_cast<float>(update.rho * w.PARSTEP[i - 1]);
        p.PARVALUE[ip - 1] += step;
        // The damped step replaces the calculated one because the next quasi-Newton update needs
        // the change really applied.
        w.PARSTEP[i - 1] = step;
        if (p.LN[ip - 1] > 0) p.PARVALUE[ip - 1] = std::exp(p.PARVALUE[ip - 1]);
    }

    // Reports.
    update_report(io, out_unit, p, c, s, update);
    // The resets come before the estimates are listed, so the list shows the values the next pass
    // starts from.
    reasonable_values(io, p, out_unit);
    estimates_lines(io, out_unit, p);
    if (c.IOSTAR != 1) {
        update_report(io, CONSOLE, p, c, s, update);
        estimates_lines(io, CONSOLE, p);
    }

    // The test uses the calculated change before damping, so a heavily damped small step does not
    // pass as convergence. The values have already been updated when PESCONV is set.
    if (std::fabs(update.reported) <= c.TOL) {
        s.PESCONV = 1;
        io.write(out_unit, "(/,' *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***',/)");
    }
    const int iteration = c.PESITER;
    // PESITER counts from 1, so each history array needs at least that many places.
    w.HISTCHG[iteration - 1] = update.reported;
    w.ITERPNUM[iteration - 1] = update.control;
    w.HISTAMP[iteration - 1] = s.AMP;
    w.HISTMAXCHG[iteration - 1] = update.limit_used;
    w.HISTDAMP[iteration - 1] = static_cast<float>(update.rho);
}

}  // namespace vld
