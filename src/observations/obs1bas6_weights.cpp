// The weight matrix of the non-head observations: from the variances (and,
// where a type gave one, the covariance matrix) that the readers leave in
// FLOWWT to the weights, their square root and the logarithm of their
// determinant; the printouts and the weight-matrix file "._wt".
#include <cmath>
#include <cstdint>
#include <string>

#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "global/utl6_svd.hpp"
#include "observations/obs1bas6_flow.hpp"
#include "observations/obs1bas6_output.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Turns the variances or covariances held in FLOWWT into weights in place, with their square root
// in FLOWWTSQ and the logarithm of their determinant in QWTLNDET. OBS1BAS6QM drives this in one of
// three ways: element by element for a diagonal matrix, as a scalar for one observation, by
// decomposition for a full matrix. As FLOWWT is overwritten, it must run once after each filling:
// a second run on a diagonal matrix would bring the variances back. The weights are checked to be
// finite before they are printed or filed.
constexpr const char* WEIGHT_HEADING = "(/,/,6X,'WEIGHT MATRIX FOR HEAD DEP. FLOWS',/,6X,75('-'))";
constexpr const char* ROOT_HEADING = "(/,/,6X,'SQUARE-ROOT OF FLOW WEIGHT MATRIX',/,6X,75('-'))";
constexpr const char* NO_LABEL = "                ";

// Opens "._wt"; a file that cannot be opened is a warning and the run goes
// on without it. Returns the unit or -1.
int open_weight_file(Simulation& sim) {
    const std::string name = observation_file_name(sim.obs.OUTBASE.view(), "._wt");
    std::string cause;
    const int unit = open_observation_file(sim.io, name, 7, cause);
    if (unit < 1) {
        sim.io.write(sim.IUGLOB,
                     "(/,1X,'WARNING: THE WEIGHT-MATRIX FILE \"',A,'\" CANNOT BE OPENED (NO FREE UNIT FROM 7 TO 1000,',"
                     "' OR THE OPEN FAILED)',/,1X,'-- THE RUN GOES ON WITHOUT IT (OBS1BAS6QM)')",
                     name);
        write_open_failure_cause(sim.io, sim.IUGLOB, cause);
    }
    return unit;
}

// A variance or covariance so small that its weight is not a finite number
// would make every weighted residual and sum of squares infinite: the run
// stops naming the observation (its row of the weight matrix).
void stop_on_weights_not_finite(Simulation& sim, const float* W, const float* WSQ, int NDMH, int dim, bool full) {
    // A diagonal matrix is checked on its diagonal alone, because its other elements were never
    // turned into weights. A full one is checked column by column, and the first bad element in
    // that order gives the row reported.
    for (int j = 1; j <= NDMH; ++j)
        for (int i = full ? 1 : j; i <= (full ? NDMH : j); ++i) {
            const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(j - 1) * dim + (i - 1);
            if (std::isfinite(W[k]) && std::isfinite(WSQ[k])) continue;
            const std::int64_t n = sim.obs.NHTOT + i;
            // With NHTOT = 20, row 3 is observation 23; a number outside OBSNAM leaves the name
            // empty instead of reading past the names.
            const std::string name =
                n >= 1 && n <= sim.drv.OBSNAM.length() ? std::string(sim.drv.OBSNAM.at(n).view()) : std::string();
            for (const int unit : {sim.IUGLOB, sim.run.IUERRF})
                if (unit > 0 && sim.io.is_open(unit))
                    sim.io.write(unit,
                                 "(/,1X,'ERROR: THE WEIGHT OF OBSERVATION \"',A,'\" (ROW ',I6,' OF THE WEIGHT MATRIX',"
                                 "' OF THE NON-HEAD OBSERVATIONS) IS NOT A FINITE NUMBER:',/,"
                                 "'   ITS VARIANCE OR COVARIANCE IS TOO SMALL -- STOP EXECUTION (OBS1BAS6QM)')",
                                 name, i);
            USTOP(" ");
        }
}

}  // namespace

// Tries a Cholesky factorization of rows and columns FIRST to LAST (1-based, inclusive) in double
// precision. Only the diagonal and lower triangle of A are read, so the block must already be
// symmetric. WORK must hold n x n doubles; an empty block counts as positive definite.
bool covariance_block_positive_definite(const float* A, int LDIM, int FIRST, int LAST, double* WORK) {
    const int n = LAST - FIRST + 1;
    if (n < 1) return true;
    auto a = [&](int i, int j) {
        return static_cast<double>(A[static_cast<std::ptrdiff_t>(FIRST + j - 2) * LDIM + (FIRST + i - 2)]);
    };
    auto l = [&](int i, int j) -> double& { return WORK[static_cast<std::ptrdiff_t>(j - 1) * n + (i - 1)]; };
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) largest = std::fmax(largest, a(i, i));
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    // The limit scales with the largest variance, so units do not matter. Variances 4 and 1 with
    // covariance 2 give l(2,1) = 1 and a second pivot of 1 - 1 = 0, which is refused; covariance 1
    // gives 1 - 0.25 = 0.75, which passes.
    const double smallest_pivot = 1.0e-12 * largest;
    for (int j = 1; j <= n; ++j) {
        double d = a(j, j);
        for (int k = 1; k < j; ++k) d -= l(j, k) * l(j, k);
        // The negated test also refuses a NaN pivot, which a plain comparison with <= would let
        // through.
        if (!(d > smallest_pivot)) return false;
        l(j, j) = std::sqrt(d);
        for (int i = j + 1; i <= n; ++i) {
            double s = a(i, j);
            for (int k = 1; k < j; ++k) s -= l(i, k) * l(j, k);
            l(i, j) = s / l(j, j);
        }
    }
    return true;
}

void SOBS1BAS6WCM(Units& io, int IUGLOB, int IU, int ND, int NDMH, int NH, const float* OBSWT, const float* FLOWWT,
                  int LDIM) {
    if (NH + NDMH != ND) {
        io.write(IUGLOB,
                 "(/,1X,'*** WARNING: PROGRAMMER ERROR -- ND NOT EQUAL TO NH+NDMH',' IN SOBS1BAS6WCM:',/,"
                 "'  ND = ',I10,/,'  NH = ',I10,/,'NDMH = ',I10,/,'_wt FILE NOT CORRECTLY PRODUCED ***')",
                 ND, NH, NDMH);
        return;
    }
    auto w = [&](int r, int c) { return FLOWWT[static_cast<std::ptrdiff_t>(c - 1) * LDIM + (r - 1)]; };
    // Head weights are written even when zero, so the count starts at NH. The nonzero test must
    // match the one in the writing loop, or the header would disagree with the lines after it.
    std::int64_t NNZ = NH;
    for (int c = 1; c <= NDMH; ++c)
        for (int r = 1; r <= NDMH; ++r)
            if (w(r, c) != 0.0f) ++NNZ;
    io.write(IU, "(3I15)", NNZ, ND, ND);
    // Positions run down the columns of the ND x ND matrix from 1. With ND = 5 and NH = 3, head 2
    // is at 6 x 1 + 1 = 7 and non-head row 1, column 2 at 4 x 5 + 3 + 1 = 24. They are 64-bit
    // because ND squared can pass the int range.
    const std::int64_t nd = ND;
    for (int i = 1; i <= NH; ++i) io.write(IU, "(I20,5X,G15.7)", (nd + 1) * (i - 1) + 1, OBSWT[i - 1]);
    for (int c = 1; c <= NDMH; ++c)
        for (int r = 1; r <= NDMH; ++r)
            if (w(r, c) != 0.0f) io.write(IU, "(I20,5X,G15.7)", (NH + c - 1) * nd + NH + r, w(r, c));
}

void OBS1BAS6QM(Simulation& sim) {
    Obs1Bas6& o = sim.obs;
    Units& io = sim.io;
    const int out_unit = sim.IUGLOB;
    const int NDMH = o.NDMH, dim = o.NDMHDIM;
    float* W = sim.X.ptr(o.loc.FLOWWT);
    float* WSQ = sim.X.ptr(o.loc.FLOWWTSQ);
    const float* OBSWT = sim.X.ptr(o.loc.OBSWT);
    auto at = [dim](float* m, int i, int j) -> float& { return m[static_cast<std::ptrdiff_t>(j - 1) * dim + (i - 1)]; };
    const bool extended_files = (o.ALLFLG & 1) != 0;

    if (o.IFULLCOV < 1) {
        o.QWTLNDET = 0.0f;
        for (int j = 1; j <= NDMH; ++j) {
            // The root and the logarithm read the weight just stored. With CEV = 1, variances 4
            // and 0.25 give weights 0.25 and 4, roots 0.5 and 2, and logarithms that cancel to 0.
            at(W, j, j) = o.CEV / at(W, j, j);
            at(WSQ, j, j) = std::sqrt(at(W, j, j));
            o.QWTLNDET += std::log(at(W, j, j));
        }
        stop_on_weights_not_finite(sim, W, WSQ, NDMH, dim, false);
        if (extended_files) {
            const int unit = open_weight_file(sim);
            if (unit > 0) {
                io.write(unit, "(1X,A)", "VECTOR");
                io.write(unit, "(I10)", o.ND);
                for (int i = 1; i <= o.NH; ++i) io.write(unit, "(1X,G14.7)", OBSWT[i - 1]);
                for (int j = 1; j <= NDMH; ++j) io.write(unit, "(1X,G14.7)", at(W, j, j));
                io.close(unit);
            }
        }
        return;
    }

    if (NDMH == 1) {
        at(W, 1, 1) = o.CEV / at(W, 1, 1);
        at(WSQ, 1, 1) = std::sqrt(at(W, 1, 1));
        o.QWTLNDET = std::log(at(W, 1, 1));
        stop_on_weights_not_finite(sim, W, WSQ, NDMH, dim, false);
        if (o.IPRNCOV >= 0) {
            io.write(out_unit, ROOT_HEADING);
            ULAPRW(io, WSQ, NO_LABEL, 0, 0, NDMH, NDMH, 0, o.IPRNCOV, out_unit);
        }
        return;
    }
    // The determinant of an empty matrix is 1, so its logarithm is 0 and the decomposition is
    // skipped.
    if (NDMH < 1) {
        o.QWTLNDET = 0.0f;
        return;
    }

    // W = CEV C^-1 with C = U diag(s) U^T: its square root is sqrt(CEV)
    // U diag(1/sqrt(s)) U^T and the logarithm of its determinant
    // NDMH ln(CEV) - sum of ln(s).
    float LOGDET = 0.0f;
    // W goes in as the covariance matrix and comes back as its inverse, with WSQ the root of that
    // inverse; CEV is applied to both afterwards.
    SVD(io, NDMH, W, WSQ, LOGDET, sim.Z.ptr(o.loc.SVDWKM), sim.Z.ptr(o.loc.SVDWKV), dim);
    // For CEV = 2, NDMH = 3 and LOGDET = 1 this is 3 x 0.693 - 1 = 1.079.
    o.QWTLNDET = static_cast<float>(NDMH) * std::log(o.CEV) - LOGDET;
    const float root_cev = std::sqrt(o.CEV);
    for (int j = 1; j <= NDMH; ++j) {
        for (int i = 1; i <= NDMH; ++i) {
            at(W, i, j) = o.CEV * at(W, i, j);
            at(WSQ, i, j) = root_cev * at(WSQ, i, j);
        }
    }
    stop_on_weights_not_finite(sim, W, WSQ, NDMH, dim, true);
    if (o.IPRNCOV >= 0) {
        io.write(out_unit, WEIGHT_HEADING);
        ULAPRW(io, W, NO_LABEL, 0, 0, NDMH, NDMH, 0, o.IPRNCOV, out_unit);
        io.write(out_unit, ROOT_HEADING);
        ULAPRW(io, WSQ, NO_LABEL, 0, 0, NDMH, NDMH, 0, o.IPRNCOV, out_unit);
    }
    if (extended_files) {
        const int unit = open_weight_file(sim);
        if (unit > 0) {
            io.write(unit, "(1X,A)", "COMPRESSEDMATRIX");
            SOBS1BAS6WCM(io, out_unit, unit, o.ND, NDMH, o.NH, OBSWT, W, dim);
            io.close(unit);
        }
    }
}

}  // namespace vld
