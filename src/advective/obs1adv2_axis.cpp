// The one-axis arithmetic of the semi-analytical tracking: inside a cell the
// velocity along an axis varies linearly between the two faces, so the
// coordinate follows an exponential in time and the time to a face has a
// closed form. Every comparison is in single precision; the two closed forms
// are evaluated in double precision from the single-precision inputs, since
// just above the switch to the exponential form (GREL 1.0E-5) the logarithm
// of a ratio near 1 and the difference of two nearly equal positions lose
// most of their digits in single precision.
#include <cmath>

#include "advective/obs1adv2.hpp"

namespace vld {

void SOBS1ADV2DT(float V1, float V2, float VP, float A, float GREL, float W, float P, float& T, int& NOEXIT) {
    T = 0.0f;
    NOEXIT = 0;
    if ((V1 >= 0.0f && V2 <= 0.0f) || std::fabs(VP) < 1.0E-8f) {
        NOEXIT = 1;
        return;
    }
    if (VP > 0.0f) {
        if (GREL < 1.0E-5f || V2 == 0.0f)
            T = (W - P) / VP;
        else
            T = static_cast<float>(std::log(static_cast<double>(V2) / VP) / A);
    } else if (VP < 0.0f) {
        if (GREL < 1.0E-5f || V1 == 0.0f)
            T = -P / VP;
        else
            T = static_cast<float>(std::log(static_cast<double>(V1) / VP) / A);
    }
}

void SOBS1ADV2PD(float V1, float VP, float A, float GREL, float P, float DT, float& D) {
    if (GREL < 1.0E-5f)
        D = VP * DT;
    else
        D = static_cast<float>((VP * std::exp(static_cast<double>(A) * DT) - V1) / A - P);
}

void SOBS1ADV2DD(float GREL, float V1, float DV1, float VP, float DVP, float A, float DA, float S, float DT,
                 float& DS) {
    if (GREL < 1.0E-5f) {
        DS = DVP * DT;
        return;
    }
    // The position after DT, (VP e^(A DT) - V1) / A from the lower face,
    // differentiated with DT fixed, less the derivative S of the start.
    const double a = A, e = std::exp(a * DT);
    DS = static_cast<float>((static_cast<double>(DA) * DT * VP * e - DV1 + e * DVP) / a - (e * VP - V1) * DA / (a * a) -
                            S);
}

void SOBS1ADV2PP(float VP, int INDEX, int& INDEXN, float& D, float& P, float W, char AXIS, const float* DELR,
                 const float* DELC, int NUMCOL, int NUMROW) {
    INDEXN = INDEX;
    if (VP < 0.0f) {
        INDEXN = INDEX - 1;
        D = -P;
        if (INDEXN >= 1) P = AXIS == 'X' ? DELR[INDEXN - 1] : DELC[INDEXN - 1];
    } else if (VP > 0.0f) {
        INDEXN = INDEX + 1;
        D = W - P;
        P = 0.0f;
    }
    (void)NUMCOL;
    (void)NUMROW;
}

}  // namespace vld
