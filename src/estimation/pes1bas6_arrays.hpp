// The estimation process's segments as pointers into the work arrays, for
// the process's own routines (valid after the work arrays are allocated).
#pragma once

#include <cstdint>

#include "platform/fixed_str.hpp"

namespace vld {

struct Simulation;

struct PesArrays {
    float* PRIWT;            // MPR: weight of each prior equation (square root until squared)
    float* PRCVAL;           // IPR: prior values of the correlated prior
    float* PRCWT;            // IPRD x IPRD: its weight matrix
    float* PRCWTSQ;          // IPRD x IPRD: the square root of the weights
    double* PRCWK;           // IPR x IPR: decomposition work
    double* PRCWK1;          // IPR: decomposition work
    std::int32_t* IPRCPAR;   // IPR: list position of each correlated-prior parameter
    std::int32_t* IPNG;      // NPNG: list positions of parameters allowed to be negative
    float* PARHIST;          // (PESMAXIT+1) x NPLIST: values by iteration
    float* PRIEQ;            // (NPLIST+1) x MPR: coefficients and prior value of each equation
    double* NEGRAD;          // NPLIST
    double* NEMAT;           // NPLIST x NPLIST
    double* NESCALE;         // max(NPLIST, IPR+1)
    double* PARSTEP;         // NPLIST
    double* HISTCHG;         // PESMAXIT+1
    std::int32_t* ITERPNUM;  // PESMAXIT+1
    float* HISTDAMP;         // PESMAXIT
    float* HISTMAXCHG;       // PESMAXIT
    float* HISTAMP;          // PESMAXIT
    double* QNMAT;           // NPLIST x NPLIST / 2 + NPLIST
    double* QNWORK;          // NPLIST
    double* QNSVEC;          // NPLIST
    double* QNGRAD;          // NPLIST
    float* SSWRPI;           // PESMAXIT+1: prior-information sums per iteration
};
PesArrays pes_arrays(Simulation& sim);

}  // namespace vld
