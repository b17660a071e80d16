// The one-axis arithmetic of the semi-analytical tracking: inside a cell the
// velocity along an axis varies linearly between the two faces, so the
// coordinate follows an exponential in time and the time to a face has a
// closed form. Every comparison is in single precision.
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
            T = std::log(V2 / VP) / A;
    } else if (VP < 0.0f) {
        if (GREL < 1.0E-5f || V1 == 0.0f)
            T = -P / VP;
        else
            T = std::log(V1 / VP) / A;
    }
}

void SOBS1ADV2PD(float V1, float VP, float A, float GREL, float P, float DT, float& D) {
    if (GREL < 1.0E-5f)
        D = VP * DT;
    else
        D = (VP * std::exp(A * DT) - V1) / A - P;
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
