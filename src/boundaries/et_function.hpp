// The evapotranspiration rate of one column as a function of the head,
// shared by the evapotranspiration and segmented evapotranspiration
// packages. C is the maximum rate (a volume per time), S the ET surface, X
// the extinction depth; the rate is C at or above S and 0 at or below S - X.
#pragma once

#include <cstdint>

namespace vld {

// C*S/X and C/X in double precision, each exactly its own division: the two
// divisions are one vector operation where the compiler has vector types
// (they are most of the cost of a column).
struct EtQuotients {
    double CS_X, C_X;
};
inline EtQuotients et_quotients(float C, float S, float X) {
    const double c = C, x = X;
#if defined(__GNUC__)
    typedef double pair __attribute__((vector_size(16)));
    const pair q = pair{c * static_cast<double>(S), c} / pair{x, x};
    return {q[0], q[1]};
#else
    return {c * static_cast<double>(S) / x, c / x};
#endif
}

// The flow into the cell (0 or less) of the linear function at head h below
// S and above S - X: h * (-C/X) + (C*S/X - C), in double precision.
inline double linear_et_flow(float C, float S, float X, double h) {
    const EtQuotients q = et_quotients(C, S, X);
    return h * -q.C_X + (q.CS_X - static_cast<double>(C));
}

// The segment of a piecewise-linear function that holds depth D (0 < D < X):
// its upper point (d1, r1) and lower point (d2, r2), as proportions of X and
// of C. The function runs through (0, 1), the NSEG - 1 inner points
// (PXDP[k], PETM[k]) (k = 0, stride apart) and (1, 0); the first segment
// whose lower point lies at or below D holds it, so a depth at an inner point
// takes the shallower segment, and points that do not go deeper are passed
// over: the segment found always has d2 > d1.
struct EtSegment {
    float d1 = 0.0f, r1 = 1.0f, d2 = 1.0f, r2 = 0.0f;
};
inline EtSegment find_et_segment(double D, float X, int NSEG, const float* PXDP, const float* PETM,
                                 std::int64_t stride) {
    EtSegment g;
    for (int s = 1; s <= NSEG; ++s) {
        if (s < NSEG) {
            g.d2 = PXDP[(s - 1) * stride];
            g.r2 = PETM[(s - 1) * stride];
        } else {
            g.d2 = 1.0f;
            g.r2 = 0.0f;
        }
        if (D <= static_cast<double>(g.d2) * static_cast<double>(X)) break;
        g.d1 = g.d2;
        g.r1 = g.r2;
    }
    return g;
}

// The head coefficient P and the constant T of the withdrawal on segment g,
// C (r1 + (r2 - r1) (D - d1 X) / ((d2 - d1) X)) = T - P h, in double precision.
struct EtTerms {
    double P, T;
};
inline EtTerms segment_et_terms(const EtSegment& g, float C, float S, float X) {
    const double c = C, x = X;
    const double P = -((static_cast<double>(g.r1) - g.r2) * c) / ((static_cast<double>(g.d2) - g.d1) * x);
    const double T = (static_cast<double>(S) - static_cast<double>(g.d1) * x) * P + static_cast<double>(g.r1) * c;
    return {P, T};
}

}  // namespace vld
