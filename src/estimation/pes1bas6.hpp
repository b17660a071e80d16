// Parameter-estimation process (name-file type PES): the PES file, prior
// information, pass control and reports, and the modified Gauss-Newton
// update between forward passes.
//
// The settings the driver reads (IBEFLG, IYCFLG, LASTX, IOSTAR, IPRINT, the
// prior counts and dimensions, PESCONV, SINGFLG) live in the driver's state;
// everything else of the process lives here, with the locations of its
// segments in X, Z and IX.
#pragma once

#include <cstdint>
#include <vector>

namespace vld {

struct Simulation;
class Units;

struct Pes1Bas6 {
    // --- PES file items 1 to 5 ------------------------------------------------------
    int MAXITER_READ = 0;                // MAX-ITER as read (before the MAX-ITER 0 rule)
    float MAXCHANGE = 0.0f, TOL = 0.0f;  // SOSC and SOSR are the driver's (sim.drv)
    int NOPT = 0, NFIT = 0;
    float RMAR = 0.0f, RMARM = 0.0f;
    int IAP = 0;
    int IPRCOV = 0, LPRINT = 0;
    float CSA = 0.0f, FCONV = 0.0f;
    int NPNG = 0, NPNGD = 1;

    // --- state of the update ---------------------------------------------------------
    float FSTAT = 0.0f;       // F statistic of the linearity measure
    float MAXCHANGE0 = 0.0f;  // signed largest change of the latest update
    double PESDAMP = 1.0;     // damping parameter of the latest update
    float FCONVX10 = 0.0f;
    float AMP = 0.0f;  // Marquardt parameter of the latest update
    int DAMPPAR = 1;   // parameter that controlled the latest damping
    bool BEFIRST = true;

    // --- final regression output ------------------------------------------------------
    // Calculated error variance of a converged regression; NEMAT then holds
    // the variance-covariance matrix of the estimated parameters (NPE x NPE,
    // natural logarithms for log-transformed ones) and NESCALE their
    // standard deviations.
    double ERRVAR = 0.0;
    // The parameter values (PARVALUE from position 1) as the final output
    // found them: its statistics leave the estimated log-transformed ones as
    // natural logarithms, and the residual analysis after it takes the
    // logarithms of its prior terms itself. Empty until the final output.
    std::vector<float> final_values;

    // --- locations (X, Z or IX as noted) ---------------------------------------------
    struct Locations {
        std::int32_t PRIWT = 1, PRCVAL = 1, PRCWT = 1, PRCWTSQ = 1;    // X
        std::int32_t PRCWK = 1, PRCWK1 = 1;                            // Z
        std::int32_t IPRCPAR = 1, IPNG = 1;                            // IX
        std::int32_t PARHIST = 1, PRIEQ = 1, PARSTAT = 1;              // X
        std::int32_t NEGRAD = 1, NEMAT = 1, NESCALE = 1, PARSTEP = 1;  // Z
        std::int32_t EIGVAL = 1, EIGVEC = 1, EIGWORK = 1;              // Z
        std::int32_t HISTCHG = 1;                                      // Z
        std::int32_t ITERPNUM = 1;                                     // IX
        std::int32_t HISTDAMP = 1, HISTMAXCHG = 1, HISTAMP = 1;        // X
        std::int32_t QNMAT = 1, QNWORK = 1, QNSVEC = 1, QNGRAD = 1;    // Z
    } loc;
};

// --- phase routines -----------------------------------------------------------------------

// Define: presets; PESFLG from the PES unit; PESMAXIT from the first data line.
void PES1BAS6DF(Simulation& sim);
// Allocate: items 1 to 5 with their checks and echo, the segments.
void PES1BAS6AL(Simulation& sim);
// Read and prepare: the NPNG names, the prior information, the count checks;
// closes the PES file.
void PES1BAS6RP(Simulation& sim);
// Every pass: the convergence factor of the sensitivity solves, the first
// pass's checks, the parameter-value set of a later pass.
void PES1BAS6CK(Simulation& sim);
// Start of every pass after the first: rewinds the name file's files.
void PES1BAS6RW(Simulation& sim);
// After every time step: the first parameter-value set, the final pass's values.
void PES1BAS6WB(Simulation& sim);
// A flow solution that did not converge: the warning and the imbalance.
void PES1BAS6NC(Simulation& sim);
// A solver error in the parameter-set mode: the parameter set and advice.
void PES1BAS6ER(Simulation& sim);
// The prior-information block of the sums-of-squares file "._ss".
void PES1BAS6PR(Simulation& sim);
// The outcome of the estimation.
void PES1BAS6FO(Simulation& sim);
// The Gauss-Newton update after a pass.
void PES1GAU1AP(Simulation& sim);

// The parameter table of the listed parameters, "*" at the estimated ones.
void SPES1BAS6ID(Simulation& sim, int out_unit);
// The parameter values on the parameter-value file (when open) and in
// PARHIST at iteration or pass K.
void SPES1BAS6WB(Simulation& sim, int K);

// --- critical values --------------------------------------------------------------------

// Two-sided 95 % value of Student's t for DF degrees of freedom. Fewer than
// one degree of freedom stops the run with a message (also on out_unit when it
// is open).
float SPES1BAS6TS(Units& io, int out_unit, int DF);
// Upper 5 % point of the F distribution for DF1, DF2 degrees of freedom;
// either below 1 stops the run with a message.
float SPES1BAS6FS(Units& io, int out_unit, int DF1, int DF2);

}  // namespace vld
