// Channel hydraulics of the streamflow-routing package: flow of a water
// height in an eight-point cross section, its inverse, and the two
// directions of a rating table.
#include <algorithm>
#include <cmath>

#include "platform/units.hpp"
#include "surfacewater/gwf1sfr1.hpp"
#include "surfacewater/gwf1sfr1_tables.hpp"

namespace vld {

void GWF1SFR1FLW(double HEIGHT, const float* XSEC, float MANCONST, float CHANNEL_ROUGHNESS, float BANK_ROUGHNESS,
                 double SLOPE, double& WETPERM, double& FLOW, double& TOPWDTH) {
    const float* X = XSEC;
    const float* Z = XSEC + 8;
    const double E = HEIGHT;
    double area[3] = {0.0, 0.0, 0.0}, perim[3] = {0.0, 0.0, 0.0}, width[3] = {0.0, 0.0, 0.0};
    double q[3] = {0.0, 0.0, 0.0};
    int k = 0;
    for (int i = 1; i < 8; ++i) {
        const double x1 = X[i - 1], z1 = Z[i - 1], x2 = X[i], z2 = Z[i];
        double xl = 0.0, zl = 0.0, dl = 0.0, xr = 0.0, zr = 0.0, dr = 0.0;
        if (E > z1 && E > z2) {
            xl = x1, zl = z1, dl = E - z1;
            xr = x2, zr = z2, dr = E - z2;
        } else if (E > z1) {  // the water surface meets the piece at its right end
            xl = x1, zl = z1, dl = E - z1;
            xr = x1 + (x2 - x1) * (E - z1) / (z2 - z1), zr = E, dr = 0.0;
        } else if (E > z2) {  // ... at its left end
            xl = x2 - (x2 - x1) * (z2 - E) / (z2 - z1), zl = E, dl = 0.0;
            xr = x2, zr = z2, dr = E - z2;
        }
        if (dl + dr > 0.0) {
            const double span = std::fabs(xr - xl);
            area[k] += static_cast<double>(static_cast<float>((dl + dr) / 2.0 * span));
            perim[k] +=
                static_cast<double>(static_cast<float>(std::sqrt((xl - xr) * (xl - xr) + (zl - zr) * (zl - zr))));
            width[k] += span;
        }
        // Points 3, 6 and 8 close the left bank, the channel and the right bank.
        if (i == 2 || i == 5 || i == 7) {
            const float n = k == 1 ? CHANNEL_ROUGHNESS : BANK_ROUGHNESS;
            if (perim[k] > 0.0) {
                const double R = static_cast<double>(static_cast<float>(std::pow(area[k] / perim[k], SFR_TWO_THIRDS)));
                q[k] = static_cast<double>(MANCONST / n) * area[k] * R * std::sqrt(SLOPE);
            }
            ++k;
        }
    }
    FLOW = q[0] + q[1] + q[2];
    WETPERM = perim[0] + perim[1] + perim[2];
    TOPWDTH = width[0] + width[1] + width[2];
}

void GWF1SFR1DPTH(double FLOW, const float* XSEC, double SLOPE, float MANCONST, int NSEG, int NREACH,
                  float CHANNEL_ROUGHNESS, float BANK_ROUGHNESS, double& WETPERM, double& DEPTH, int& ITSTR,
                  double& TOPWDTH, Units& io, int out_unit) {
    const float* Z = XSEC + 8;
    const double B = static_cast<double>(*std::min_element(Z, Z + 8));
    TOPWDTH = 0.0;
    WETPERM = 0.0;
    double P = 0.0, W = 0.0;
    auto residual = [&](double d) {
        double q = 0.0;
        GWF1SFR1FLW(B + d, XSEC, MANCONST, CHANNEL_ROUGHNESS, BANK_ROUGHNESS, SLOPE, P, q, W);
        return FLOW - q;
    };

    // First estimate: a wide channel as wide as the channel subsection.
    const double C = static_cast<double>(MANCONST * (XSEC[5] - XSEC[2])) * std::sqrt(SLOPE);
    double DEPTH1 = C > 0.0 ? std::pow(FLOW * static_cast<double>(CHANNEL_ROUGHNESS) / C, SFR_0_6) : 0.0;
    if (!(DEPTH1 > 0.0)) {
        DEPTH = 0.0;
        ITSTR = 0;
        return;
    }
    double F1 = residual(DEPTH1);
    double DEPTH2 = SFR_1_1 * DEPTH1;
    double F2 = residual(DEPTH2);
    double DEPTH3 = 0.0;

    // A new estimate from the current pair: the midpoint when the pair
    // brackets the root but one end is more than twice the other, else the
    // secant.
    const auto step = [&] {
        if (F1 * F2 < 0.0 && (2.0 * DEPTH1 < DEPTH2 || 2.0 * DEPTH2 < DEPTH1))
            DEPTH3 = (DEPTH1 + DEPTH2) / 2.0;
        else if (std::fabs(F2 - F1) > 0.0)
            DEPTH3 = DEPTH2 - (DEPTH2 - DEPTH1) * F2 / (F2 - F1);
        else
            DEPTH3 = (DEPTH1 + DEPTH2) / 2.0;
    };

    step();
    if (std::fabs(DEPTH3 - DEPTH1) < SFR_1EM6 && std::fabs(DEPTH3 - DEPTH2) < SFR_1EM6) {
        DEPTH3 = (DEPTH1 + DEPTH2) / 2.0;
    } else {
        int IFLG = 1;
        ITSTR = 1;
        while (IFLG > 0) {
            step();
            if (ITSTR > 2 && (std::fabs(DEPTH3 - DEPTH2) < SFR_1EM6 || std::fabs(DEPTH3 - DEPTH1) < SFR_1EM6)) IFLG = 0;
            if (std::fabs(F2 - F1) < SFR_1EM4 && ITSTR > 2) IFLG = 0;
            const double F3 = residual(DEPTH3);
            // Keep a pair that brackets the root when there is one; else keep
            // the point of the smaller residual with the new one.
            if (F2 * F3 < 0.0) {
                if (F1 * F2 < 0.0) {
                    DEPTH1 = DEPTH3, F1 = F3;
                } else {
                    if (std::fabs(F1) > std::fabs(F2)) DEPTH1 = DEPTH2, F1 = F2;
                    DEPTH2 = DEPTH3, F2 = F3;
                }
            } else if (F1 * F2 < 0.0) {
                DEPTH2 = DEPTH3, F2 = F3;
            } else {
                if (std::fabs(F1) > std::fabs(F2)) DEPTH1 = DEPTH2, F1 = F2;
                DEPTH2 = DEPTH3, F2 = F3;
            }
            ++ITSTR;
            if (ITSTR > 100) {
                IFLG = 0;
                io.write(out_unit,
                         "(/,'SECANT METHOD FAILED TO FIND SOLUTION FOR ','STREAM SEGMENT ',I5,' REACH ',I5,"
                         "'ESTIMATED ','DEPTH IS ',D15.6,'AND BOUNDS ARE ',2X,D15.6,2X,D15.6)",
                         NSEG, NREACH, DEPTH3, DEPTH1, DEPTH2);
            }
        }
    }
    DEPTH = DEPTH3;
    double q = 0.0;
    GWF1SFR1FLW(B + DEPTH3, XSEC, MANCONST, CHANNEL_ROUGHNESS, BANK_ROUGHNESS, SLOPE, WETPERM, q, TOPWDTH);
}

namespace {

// Interpolation in the logarithms of a rating table: the value of column
// `to` at `v` of column `from` between points i-1 and i (1-based).
double log_interpolate(const float* from, const float* to, int i, double v) {
    const double f0 = std::log10(static_cast<double>(from[i - 2])), f1 = std::log10(static_cast<double>(from[i - 1]));
    const double t0 = std::log10(static_cast<double>(to[i - 2])), t1 = std::log10(static_cast<double>(to[i - 1]));
    return std::pow(10.0, t0 + (t1 - t0) / (f1 - f0) * (std::log10(v) - f0));
}

// The first point i from 2 to N whose value of the column is at least v;
// N when v lies above the table.
int table_interval(const float* column, int N, double v) {
    for (int i = 2; i <= N; ++i)
        if (v <= static_cast<double>(column[i - 1])) return i;
    return N;
}

}  // namespace

namespace {

// Above the first point of a rating table: the two columns a and b at the
// value v of column `from`, interpolated in logarithms.
void from_table(const float* from, const float* a, const float* b, int N, double v, double& ra, double& rb) {
    const int i = table_interval(from, N, v);
    ra = log_interpolate(from, a, i, v);
    rb = log_interpolate(from, b, i, v);
}

}  // namespace

void GWF1SFR1TBD(double FLOW, const float* TABLE, double& DEPTH, double& TOPWDTH, int TABLE_POINTS) {
    const float* F = TABLE;
    const float* D = TABLE + TABLE_POINTS;
    const float* W = TABLE + 2 * TABLE_POINTS;
    if (FLOW <= static_cast<double>(F[0])) {
        DEPTH = static_cast<double>(D[0] / F[0]) * FLOW;
        TOPWDTH = static_cast<double>(W[0] / F[0]) * FLOW;
        return;
    }
    from_table(F, D, W, TABLE_POINTS, FLOW, DEPTH, TOPWDTH);
}

void GWF1SFR1TBF(double& FLOW, const float* TABLE, double DEPTH, double& TOPWDTH, int TABLE_POINTS) {
    const float* F = TABLE;
    const float* D = TABLE + TABLE_POINTS;
    const float* W = TABLE + 2 * TABLE_POINTS;
    if (DEPTH <= static_cast<double>(D[0])) {
        FLOW = static_cast<double>(F[0] / D[0]) * DEPTH;
        TOPWDTH = static_cast<double>(W[0] / F[0]) * FLOW;
        return;
    }
    from_table(D, F, W, TABLE_POINTS, DEPTH, FLOW, TOPWDTH);
}

}  // namespace vld
