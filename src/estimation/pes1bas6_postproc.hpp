// The input files of the outside post-processors of a finished regression:
// the residual-analysis file "._rs", the confidence-interval files "._y0",
// "._y1" and "._y2", and the two linearity-measure files "._b1" (the
// regression and the parameter sets on the boundary of its linear confidence
// region) and "._b2" (the simulated equivalents of each set, written in the
// mode that runs one forward pass per parameter set).
//
// The writers work on a RegressionRecord of plain arrays; the phase routines
// at the end hand a simulation's arrays to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_str.hpp"

namespace vld {

class Units;
struct Simulation;

// What the post-processor files read of a regression. Arrays are 0-based,
// matrices column by column; observation n is element n-1. Parameters have
// a list position p (PARVALUE[p-1], LN[p-1]) and, when estimated, a position
// k = 1..NPE (names[k-1], SENORDER[k-1] = p).
struct RegressionRecord {
    int NPE = 0, ND = 0, NPLIST = 0;
    int NHEADOBS = 0;                 // observations weighted one by one, at the front
    int NDMH = 0;                     // the others, weighted through FLOWWT
    int FLOWWTLD = 1;                 // leading dimension of FLOWWT and FLOWWTSQ
    int MPR = 0, IPR = 0, IPRD = 1;   // prior equations, correlated-prior items, leading dimension
    double ERRVAR = 0.0;              // calculated error variance
    float FSTAT = 0.0f;               // F statistic of the linearity measure
    std::vector<FixedStr<10>> names;  // NPE estimated parameters
    std::vector<int> SENORDER;        // their list positions
    const double* NEMAT = nullptr;    // NPE x NPE parameter covariance (logarithms where LN > 0)
    const FixedStr<12>* OBSNAM = nullptr;
    const std::int32_t* PLOTSYM = nullptr;
    const float* OBSSIM = nullptr;
    const float* OBSVAL = nullptr;
    const float* OBSWT = nullptr;             // negative: omitted in the last pass
    const float* OBSSENS = nullptr;           // NPE x ND
    const float* FLOWWT = nullptr;            // NDMH x NDMH
    const float* FLOWWTSQ = nullptr;          // NDMH x NDMH
    const float* PRIEQ = nullptr;             // (NPLIST+1) x MPR: coefficients, then the prior value
    const float* PRIEQWT = nullptr;           // MPR weights
    const std::int32_t* PRICORIDX = nullptr;  // IPR list positions
    const float* PRICORVAL = nullptr;         // IPR
    const float* PRICORWT = nullptr;          // IPRD x IPRD
    const float* PRICORWTSQ = nullptr;        // IPRD x IPRD
    float* PARVALUE = nullptr;                // NPLIST; the parameter-set mode reads sets into it
    const std::int32_t* LN = nullptr;         // NPLIST; > 0: estimated as the logarithm
};

// The range of units a post-processor file may be opened on.
struct UnitRange {
    int first = 1, last = 1000;
};

// The 2 x NPE parameter sets of the linearity measure, NPE values each: for
// each estimated parameter k, first minus then plus, b + sign x sqrt(NPE x
// FSTAT) x NEMAT(:,k) / sqrt(NEMAT(k,k)) with b the stored values, and the
// exponential of each value of a log-transformed parameter.
std::vector<float> beale_parameter_sets(const RegressionRecord& r);

// --- the records -------------------------------------------------------------------------
// The residual-analysis records on an open unit (ERRVAR from r).
void write_residual_analysis_records(Units& io, int unit, const RegressionRecord& r);
// The confidence-interval records of IYCFLG 0, 1 or 2.
void write_confidence_interval_records(Units& io, int unit, const RegressionRecord& r, int IYCFLG);
// Records 1 to 16 of the first linearity-measure file.
void write_linearity_records(Units& io, int unit, const RegressionRecord& r);

// --- the files -----------------------------------------------------------------------------
// The residual-analysis file OUTBASE + "._rs", rewritten. No free unit or a
// failed open warns on the screen; the run goes on.
void write_residual_analysis_file(Units& io, std::string_view OUTBASE, const RegressionRecord& r, UnitRange units = {});

// Where the post-processor files report a failure, and the error flag they set.
struct PostProcessorReport {
    int out_unit = 0;  // listing (or global) file
    int IUERRF = 0;    // error file
    int IFAIL = 0;
};

// The confidence-interval file OUTBASE + "._y0", "._y1" or "._y2", created
// empty. No free unit or a failed open sets IFAIL with a message.
void write_confidence_interval_file(Units& io, std::string_view OUTBASE, const RegressionRecord& r, int IYCFLG,
                                    PostProcessorReport& report, UnitRange units = {});

// The linearity-measure files and the passes of the parameter-set mode.
struct BealeFiles {
    int IBEFLG = 0;        // 1: write "._b1"; 2: one pass per parameter set
    int IPASS = 0;         // the pass that just ended
    int unit[2] = {0, 0};  // "._b1", "._b2"; kept open from the first call
    bool BEFIRST = true;   // the files are opened on the first call only
    int BEMORE = 0;        // 1: another set was read and another pass must follow
};
void PES1BAS6BE(Units& io, std::string_view OUTBASE, RegressionRecord& r, BealeFiles& files,
                PostProcessorReport& report, UnitRange units = {});

// --- the phase routines -----------------------------------------------------------------
// A simulation's arrays as the post-processor files read them.
RegressionRecord regression_record(Simulation& sim);
void PES1BAS6RS(Simulation& sim);
void PES1BAS6BE(Simulation& sim);
void PES1BAS6YC(Simulation& sim);

}  // namespace vld
