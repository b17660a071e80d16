// Subsidence package: period start, formulation and the delay-bed solution.
#include <cmath>
#include <cstdint>

#include "boundaries/gwf1sub1.hpp"
#include "boundaries/gwf1sub1_strings.hpp"
#include "boundaries/interbed_storage.hpp"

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

namespace {

// The equations of one string in correction form, into the elements
// i STRIDE of TRIDIAG, TRIOFF and TRIRHS (i = 0 .. n-1). Each right-hand
// side gathers -h C from both neighbours around its own terms; the sums are
// carried from node to node in the order the equations are written: the
// node's storage residual plus the term of the node before it, less h times
// its diagonal, then the term of the node after it.
void assemble(float HA, float RDT, float C, float SE, float SV, float DZ, const float* H, const float* HOLD,
              const float* PC, int n, float* TRIDIAG, float* TRIOFF, float* TRIRHS, int stride) {
    const float ST = DZ * RDT;
    const float C2 = 2.0f * C;
    // Node 1, half a spacing from the aquifer face.
    float S = node_storage(H[0], PC[0], SE, SV);
    TRIOFF[0] = C;
    TRIDIAG[0] = -(3.0f * C + ST * S);
    float pending = ((PC[0] - HOLD[0]) * SE - PC[0] * S) * ST - C2 * HA - H[0] * TRIDIAG[0];
    float before = -(H[0] * C);
    // Inner nodes.
    for (int i = 1; i < n - 1; ++i) {
        const std::int64_t at = static_cast<std::int64_t>(i) * stride;
        S = node_storage(H[i], PC[i], SE, SV);
        TRIOFF[at] = C;
        const float T = -(H[i] * C);
        TRIRHS[at - stride] = T + pending;
        const float D = -(ST * S + C2);
        TRIDIAG[at] = D;
        pending = ((PC[i] - HOLD[i]) * SE - PC[i] * S) * ST + before - H[i] * D;
        before = T;
    }
    // The centre plane: no flow across it, half a slice.
    const int m = n - 1;
    const std::int64_t at = static_cast<std::int64_t>(m) * stride;
    S = node_storage(H[m], PC[m], SE, SV);
    TRIOFF[at] = C;
    TRIRHS[at - stride] = pending - H[m] * C;
    const float D = -(ST * 0.5f * S + C);
    TRIDIAG[at] = D;
    TRIRHS[at] = ST * 0.5f * ((PC[m] - HOLD[m]) * SE - PC[m] * S) + before - H[m] * D;
}

// Tridiagonal elimination without pivoting of LANES systems of n equations
// side by side, element i of system k at i STRIDE + k: each system gets the
// operations of its own elimination, so that several strings are solved at
// the pace of one.
void eliminate(int n, int lanes, int stride, float* __restrict TRIDIAG, float* __restrict TRIOFF,
               float* __restrict TRIRHS) {
    for (int i = 0; i < n - 1; ++i) {
        float* D = TRIDIAG + static_cast<std::int64_t>(i) * stride;
        float* O = TRIOFF + static_cast<std::int64_t>(i) * stride;
        float* R = TRIRHS + static_cast<std::int64_t>(i) * stride;
        for (int k = 0; k < lanes; ++k) {
            const float r = 1.0f / D[k];
            const float off = O[k];
            const float F = r * off;
            D[stride + k] = D[stride + k] - F * off;
            O[k] = F;
            R[stride + k] = R[stride + k] - F * R[k];
            R[k] = r * R[k];
        }
    }
    float* D = TRIDIAG + static_cast<std::int64_t>(n - 1) * stride;
    float* R = TRIRHS + static_cast<std::int64_t>(n - 1) * stride;
    for (int k = 0; k < lanes; ++k) R[k] = R[k] / D[k];
    for (int i = n - 2; i >= 0; --i) {
        const float* O = TRIOFF + static_cast<std::int64_t>(i) * stride;
        float* Ri = TRIRHS + static_cast<std::int64_t>(i) * stride;
        for (int k = 0; k < lanes; ++k) Ri[k] = Ri[k] - O[k] * Ri[stride + k];
    }
}

}  // namespace

void SGWF1SUB1A(float HA, float RDT, float C, float SE, float SV, float DZ, const float* H, const float* HOLD,
                const float* PC, int n, float* TRIDIAG, float* TRIOFF, float* TRIRHS) {
    assemble(HA, RDT, C, SE, SV, DZ, H, HOLD, PC, n, TRIDIAG, TRIOFF, TRIRHS, 1);
}

void SGWF1SUB1S(int n, float* TRIDIAG, float* TRIOFF, float* TRIRHS) { eliminate(n, 1, 1, TRIDIAG, TRIOFF, TRIRHS); }

void GWF1SUB1FM(Simulation& sim, const float* SOLVER_CHANGE) {
    if (sim.SSFLAG[sim.PERNUM] == 1) return;
    Gwf1Sub1& p = sim.sub;
    const std::int64_t ncl = layer_cells(sim);
    const float RDT = 1.0f / sim.DELT;

    // No-delay interbeds, implicitly.
    for (int s = 1; s <= p.NSYSNODLY; ++s)
        interbed_block_formulate(sim, no_delay_block(p, s, ncl), RDT, InterbedArithmetic::extended);
    if (p.NSYSDLY <= 0) return;

    // Delay interbeds: each string solved at the cell head of the last
    // iteration (extrapolated by the solver's last change, when the solver
    // keeps one, once the strings have been walked), and its release a
    // source of the cell. The strings to solve are gathered in batches of
    // STRING_LANES and solved together; the heads, releases and right-hand
    // sides are then taken up cell by cell in walking order.
    const bool sip = SOLVER_CHANGE != nullptr;
    const float* change = sip && p.delay_walked ? SOLVER_CHANGE : nullptr;
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const int n = p.NN, NUMCOL = sim.NUMCOL;
    const float HPREDFAC = p.HPREDFAC, DHRELAX = p.DHRELAX;
    // Every string is solved unless the solver's change at its cell falls
    // below the closure criterion after the first MINITDLY iterations.
    const bool solve_all = !sip || sim.ITERNUM <= p.MINITDLY;
    const float HCLOSE = sim.HCLOSE;
    float* TRIDIAG = p.TRIDIAG.data();
    float* TRIOFF = p.TRIOFF.data();
    float* TRIRHS = p.TRIRHS.data();

    struct Cell {
        std::int64_t g, node, sj;  // grid cell, first node, system cell
        int lane;                  // of its solution in the batch, -1 when not solved
    };
    Cell queue[STRING_LANES];
    int queued = 0, lanes = 0;
    auto take_up = [&] {
        if (lanes > 0) eliminate(n, lanes, STRING_LANES, TRIDIAG, TRIOFF, TRIRHS);
        for (int q = 0; q < queued; ++q) {
            const Cell& c = queue[q];
            const float* prop = p.ZONEPROP.data() + 3 * (p.MATZONE[c.sj] - 1);
            const float SE = prop[1], SV = prop[2];
            const float dz = p.DZ[c.sj], rnb = p.RNB[c.sj];
            float* h = p.DLYHEAD.data() + c.node;
            const float* ho = p.DLYHEADOLD.data() + c.node;
            const float* pc = p.DLYPCHEAD.data() + c.node;
            if (c.lane >= 0)
                for (int i = 0; i < n; ++i)
                    h[i] = h[i] + DHRELAX * TRIRHS[static_cast<std::int64_t>(i) * STRING_LANES + c.lane];
            // The release, node by node from the face to the centre plane.
            float sum = 0.0f;
            for (int i = 0; i < n - 1; ++i) sum = sum + node_release(h[i], ho[i], pc[i], SE, SV, dz, rnb, false);
            sum = sum + node_release(h[n - 1], ho[n - 1], pc[n - 1], SE, SV, dz, rnb, true);
            const std::int64_t j = c.g % ncl;
            const float A = DELR[j % NUMCOL] * DELC[j / NUMCOL];
            const float Q = sum * A * RDT;
            RIGHTSIDE[c.g] = RIGHTSIDE[c.g] - Q;
        }
        queued = lanes = 0;
    };
    for_each_delay_cell(p, ncl, [&](int s, std::int64_t j, std::int64_t node) {
        const std::int64_t g = static_cast<std::int64_t>(p.SYSLAYD[s - 1] - 1) * ncl + j;
        if (IBOUND[g] <= 0) return;
        const std::int64_t sj = static_cast<std::int64_t>(s - 1) * ncl + j;
        const float d = change != nullptr ? change[g] : 0.0f;
        int lane = -1;
        if (solve_all || std::fabs(d) >= HCLOSE) {
            const float* prop = p.ZONEPROP.data() + 3 * (p.MATZONE[sj] - 1);
            const float K = prop[0], SE = prop[1], SV = prop[2];
            const float dz = p.DZ[sj];
            const float C = K / dz;
            const float ha = static_cast<float>(HNEW[g] + static_cast<double>(HPREDFAC * d));
            lane = lanes++;
            assemble(ha, RDT, C, SE, SV, dz, p.DLYHEAD.data() + node, p.DLYHEADOLD.data() + node,
                     p.DLYPCHEAD.data() + node, n, TRIDIAG + lane, TRIOFF + lane, TRIRHS + lane, STRING_LANES);
        }
        queue[queued++] = Cell{g, node, sj, lane};
        if (queued == STRING_LANES) take_up();
    });
    take_up();
    p.delay_walked = true;
}

}  // namespace vld
