// Subsidence package: period start, formulation and the delay-bed solution.
#include <cmath>
#include <cstdint>

#include "boundaries/gwf1sub1.hpp"
#include "boundaries/gwf1sub1_strings.hpp"
#include "boundaries/interbed_storage.hpp"
#include "solvers/sip5.hpp"

namespace vld {

using namespace sub;

void GWF1SUB1ST(Simulation& sim) {
    if (sim.PERNUM != 2 || sim.SSFLAG[1] == 0) return;
    // The interbeds take up the heads of the steady first period.
    Gwf1Sub1& p = sim.sub;
    const std::int64_t ncl = layer_cells(sim);
    const double* HNEW = sim.HNEW();
    for (int s = 1; s <= p.NSYSNODLY; ++s) {
        float* PC = block(p.PCHEADND, s, ncl);
        const double* h = HNEW + static_cast<std::int64_t>(p.SYSLAYND[s - 1] - 1) * ncl;
        for (std::int64_t j = 0; j < ncl; ++j) {
            const float hj = static_cast<float>(h[j]);
            if (hj < PC[j]) PC[j] = hj;
        }
    }
    for_each_delay_cell(p, ncl, [&](int s, std::int64_t j, std::int64_t node) {
        const float h = static_cast<float>(HNEW[static_cast<std::int64_t>(p.SYSLAYD[s - 1] - 1) * ncl + j]);
        for (int i = 0; i < p.NN; ++i) {
            if (h < p.DLYPCHEAD[node + i]) p.DLYPCHEAD[node + i] = h;
            p.DLYHEAD[node + i] = h;
            p.DLYHEADOLD[node + i] = h;
        }
    });
}

void SGWF1SUB1A(float HA, float RDT, float C, float SE, float SV, float DZ, const float* H, const float* HOLD,
                const float* PC, int n, float* TRIDIAG, float* TRIOFF, float* TRIRHS) {
    const float ST = DZ * RDT;
    const float C2 = 2.0f * C;
    auto B = [&](int i) { return ((PC[i] - HOLD[i]) * SE - PC[i] * node_storage(H[i], PC[i], SE, SV)) * ST; };
    // Node 1, half a spacing from the aquifer face.
    TRIOFF[0] = C;
    TRIDIAG[0] = -(3.0f * C + ST * node_storage(H[0], PC[0], SE, SV));
    TRIRHS[0] = B(0) - C2 * HA - H[0] * TRIDIAG[0];
    TRIRHS[1] = -(H[0] * C);
    // Inner nodes.
    for (int i = 1; i < n - 1; ++i) {
        TRIOFF[i] = C;
        const float T = -(H[i] * C);
        TRIRHS[i - 1] = T + TRIRHS[i - 1];
        TRIRHS[i + 1] = T;
        TRIDIAG[i] = -(ST * node_storage(H[i], PC[i], SE, SV) + C2);
        TRIRHS[i] = B(i) + TRIRHS[i] - H[i] * TRIDIAG[i];
    }
    // The centre plane: no flow across it, half a slice.
    const int m = n - 1;
    const float Sm = node_storage(H[m], PC[m], SE, SV);
    TRIOFF[m] = C;
    TRIRHS[m - 1] = TRIRHS[m - 1] - H[m] * C;
    TRIDIAG[m] = -(ST * 0.5f * Sm + C);
    TRIRHS[m] = ST * 0.5f * ((PC[m] - HOLD[m]) * SE - PC[m] * Sm) + TRIRHS[m] - H[m] * TRIDIAG[m];
}

void SGWF1SUB1S(int n, float* TRIDIAG, float* TRIOFF, float* TRIRHS) {
    for (int i = 0; i < n - 1; ++i) {
        const float R = 1.0f / TRIDIAG[i];
        const float F = R * TRIOFF[i];
        TRIDIAG[i + 1] = TRIDIAG[i + 1] - F * TRIOFF[i];
        TRIOFF[i] = F;
        TRIRHS[i + 1] = TRIRHS[i + 1] - F * TRIRHS[i];
        TRIRHS[i] = R * TRIRHS[i];
    }
    TRIRHS[n - 1] = TRIRHS[n - 1] / TRIDIAG[n - 1];
    for (int i = n - 2; i >= 0; --i) TRIRHS[i] = TRIRHS[i] - TRIOFF[i] * TRIRHS[i + 1];
}

void GWF1SUB1FM(Simulation& sim) {
    if (sim.SSFLAG[sim.PERNUM] == 1) return;
    Gwf1Sub1& p = sim.sub;
    const std::int64_t ncl = layer_cells(sim);
    const float RDT = 1.0f / sim.DELT;

    // No-delay interbeds, implicitly.
    for (int s = 1; s <= p.NSYSNODLY; ++s)
        interbed_block_formulate(sim, no_delay_block(p, s, ncl), RDT, InterbedArithmetic::extended);
    if (p.NSYSDLY <= 0) return;

    // Delay interbeds: each string solved at the cell head of the last
    // iteration (extrapolated by the solver's last change with the strongly
    // implicit procedure, once the strings have been walked), and its
    // release a source of the cell.
    const bool sip = sim.TYPEUNIT[slot::SIP] > 0;
    const float* change = sip && p.delay_walked ? SIPV(sim) : nullptr;
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const int n = p.NN;
    float* TRIDIAG = p.TRIDIAG.data();
    float* TRIOFF = p.TRIOFF.data();
    float* TRIRHS = p.TRIRHS.data();
    for_each_delay_cell(p, ncl, [&](int s, std::int64_t j, std::int64_t node) {
        const std::int64_t g = static_cast<std::int64_t>(p.SYSLAYD[s - 1] - 1) * ncl + j;
        if (IBOUND[g] <= 0) return;
        const std::int64_t sj = static_cast<std::int64_t>(s - 1) * ncl + j;
        const float* prop = p.ZONEPROP.data() + 3 * (p.MATZONE[sj] - 1);
        const float K = prop[0], SE = prop[1], SV = prop[2];
        const float dz = p.DZ[sj];
        const float rnb = p.RNB[sj];
        float* h = p.DLYHEAD.data() + node;
        const float* ho = p.DLYHEADOLD.data() + node;
        const float* pc = p.DLYPCHEAD.data() + node;
        const float d = change != nullptr ? change[g] : 0.0f;
        const float C = K / dz;
        if (std::fabs(d) >= sim.HCLOSE || !sip || sim.ITERNUM <= p.MINITDLY) {
            const float ha = static_cast<float>(HNEW[g] + static_cast<double>(p.HPREDFAC * d));
            SGWF1SUB1A(ha, RDT, C, SE, SV, dz, h, ho, pc, n, TRIDIAG, TRIOFF, TRIRHS);
            SGWF1SUB1S(n, TRIDIAG, TRIOFF, TRIRHS);
            for (int i = 0; i < n; ++i) h[i] = h[i] + p.DHRELAX * TRIRHS[i];
        }
        const std::int64_t row = j / sim.NUMCOL, column = j % sim.NUMCOL;
        const float A = DELR[column] * DELC[row];
        float sum = 0.0f;
        for (int i = 0; i < n; ++i) sum = sum + node_release(h[i], ho[i], pc[i], SE, SV, dz, rnb, i == n - 1);
        const float Q = sum * A * RDT;
        RIGHTSIDE[g] = RIGHTSIDE[g] - Q;
    });
    p.delay_walked = true;
}

}  // namespace vld
