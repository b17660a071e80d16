// The final regression output of the estimation process: the record of the
// estimation iterations and the parameter-value history file "._pa", the
// variance-covariance matrix of the estimated parameters ("._mv"), their
// statistics, confidence intervals and correlations ("._pc", "._mc"), and
// the fit statistics.
//
// The routines work on plain arrays so that tests can fill them;
// PES1BAS6OT hands them the simulation's arrays. Tables by list position
// (PARNAM, PARVALUE, LN, BLOWER, BUPPER) and by estimated position
// (SENORDER, NESCALE) hold entry 1 in element 0; matrices are stored column
// by column.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "global/utl6_matrix.hpp"
#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace vld {

struct Simulation;

// The tables of the estimation iterations. Column k (1-based, element k-1)
// is forward pass k; HISTPAR(k) is 0 for a pass that made no update.
struct EstimationHistory {
    int NPE = 0, NPLIST = 0, IPR = 0, MPR = 0;
    int PESCONV = 0, PESMAXIT = 0, IPASS = 0, IPRINT = 0;
    std::string_view OUTBASE;  // "NONE": no "._pa" file
    ParameterNames names;
    std::span<const float> PARHIST;                              // (PESMAXIT+1) x NPLIST
    std::span<const std::int32_t> HISTPAR;                       // PESMAXIT+1
    std::span<const double> HISTCHG;                             // PESMAXIT+1
    std::span<const float> HISTAMP, HISTMAXCHG, HISTDAMP;        // PESMAXIT
    std::span<const float> SSWROBS, SSWRTOT, SSWRPRI, SSWRHIST;  // PESMAXIT+1
};

// Prints the estimation history on out_unit and writes "._pa" (a warning on
// out_unit when it cannot be opened).
void SPES1GAU1PR(Units& io, int out_unit, const EstimationHistory& h);

// Turns the factored scaled normal-equation matrix NEMAT (NPE x NPE) and its
// scale factors NESCALE, as the update leaves them in the final pass, into
// the variance-covariance matrix ERRVAR x (X' W X)^-1 (full, symmetric) and
// NESCALE into the standard deviations. With one parameter NEMAT holds the
// unscaled matrix.
void parameter_covariance(int NPE, double* NEMAT, double* NESCALE, double ERRVAR);

// The error variance divides by ND - NOMIT + MPR + IPR - NPE and the t value
// takes ND + MPR - NPE degrees of freedom: when either is below 1 (omitted
// observations can make it so) the run stops with a message on IUGLOB that
// names the counts.
void check_regression_degrees_of_freedom(Units& io, int IUGLOB, int ND, int NOMIT, int MPR, int IPR, int NPE);

// What the parameter statistics read and change.
struct ParameterStatistics {
    int NPE = 0, ND = 0, MPR = 0, IPRCOV = 1;
    bool ALLFILES = false;     // also "._mc"
    std::string_view OUTBASE;  // "NONE": no "._pc" and no "._mc"
    ParameterNames names;
    std::span<float> PARVALUE;  // log-transformed estimated ones end as natural logarithms
    std::span<const std::int32_t> LN;
    std::span<const float> BLOWER, BUPPER;
    std::span<const double> NESCALE;  // NPE standard deviations (of the natural logarithm when LN > 0)
    std::span<const double> NEMAT;    // NPE x NPE covariance matrix
    std::span<float> PARSTAT;         // NPE x 9
    std::span<float> CORRELATION;     // NPE x NPE: ends as the correlation matrix
    bool exact_fit = false;           // the error variance is 0: the correlations are undefined
};

// The parameter summary, "._pc", the correlation matrix, "._mc" and the
// lists of highly correlated pairs, on IUGLOB. DF, the degrees of freedom
// of the t value, is ND + MPR - NPE. After an exact fit a notice replaces
// the correlation matrix and the pair lists, and "._mc" holds its names
// line only.
void SPES1BAS6WS(Units& io, int IUGLOB, const ParameterStatistics& s);

// The final output of the estimation after its last pass.
void PES1BAS6OT(Simulation& sim);

}  // namespace vld
