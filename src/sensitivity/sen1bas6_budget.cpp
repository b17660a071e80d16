// Sensitivity process: the budget check of each sensitivity solve and the
// report of the largest discrepancy of a pass.
#include <cmath>

#include "context/simulation.hpp"
#include "global/para_non.hpp"
#include "sensitivity/sen1bas6.hpp"

namespace vld {

// Checks each sensitivity solve by rebuilding its water balance from HSENS and the matrix terms,
// then reports the worst imbalance of a pass. SEN1BAS6CS runs per position and time step while
// HEADCOEF and RIGHTSIDE still hold that solve's terms, and stores the absolute percent
// discrepancy in SENDISCR. SEN1BAS6PD runs once the table is filled, merges it and searches it.
// Entries that receive no value keep the zero SEN1BAS6ZS put there at the start of the pass.
void SEN1BAS6CS(Simulation& sim) {
    const SensitivityArrays a = sensitivity_arrays(sim);
    const double* s = a.HSENS;
    const std::int32_t* IBOUND = sim.IBOUND();
    const float* CR = sim.CR();
    const float* CC = sim.CC();
    const float* CV = sim.CV();
    const float* HEADCOEF = sim.HEADCOEF();
    const float* RIGHTSIDE = sim.RIGHTSIDE();
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;

    // The equations of the active cells summed term by term; flows between
    // two active cells cancel and are left out.
    double P = 0.0, N = 0.0;
    // N collects magnitudes, so P - N is the net imbalance and P + N the total throughput.
    auto add = [&](double t) {
        if (t > 0.0)
            P += t;
        else
            N -= t;
    };
    for (int K = 1; K <= NUMLAY; ++K) {
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n = (K - 1) * NRC + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                if (IBOUND[n] <= 0) continue;
                auto to_specified_head = [&](std::int64_t m, float C) {
                    if (IBOUND[m] < 0) add((s[m] - s[n]) * static_cast<double>(C));
                };
                // A conductance is stored at the lower-numbered cell of its pair. With 10 columns,
                // cell 25 uses CC[15] towards cell 15 and CC[25] towards cell 35.
                if (I > 1) to_specified_head(n - NUMCOL, CC[n - NUMCOL]);
                if (I < NUMROW) to_specified_head(n + NUMCOL, CC[n]);
                if (J > 1) to_specified_head(n - 1, CR[n - 1]);
                if (J < NUMCOL) to_specified_head(n + 1, CR[n]);
                if (K > 1) to_specified_head(n - NRC, CV[n - NRC]);
                if (K < NUMLAY) to_specified_head(n + NRC, CV[n]);
                // The right-hand side is moved across the equation, hence the minus sign; an exact
                // solution makes the terms sum to zero.
                add(-static_cast<double>(RIGHTSIDE[n]));
                add(static_cast<double>(HEADCOEF[n]) * s[n]);
            }
        }
    }
    sim.io.write(sim.IULIST, "(1X,'SUM OF POSITIVE RATES=',1P,E12.5,'    SUM OF NEGATIVE RATES=',1P,E12.5)", P, N);
    // With P = 101 and N = 99, D is 2, A is 100 and the discrepancy is 2 percent.
    const float D = static_cast<float>(P - N);
    const float A = static_cast<float>((P + N) / 2.0);
    if (A == 0.0f) return;
    const float E = D * 100.0f / A;
    sim.io.write(sim.IULIST, "(1X,'              PERCENT DISCREPANCY=',F8.2)", E);
    const DriverState& d = sim.drv;
    const int step = sim.bas.ISTEPALL;
    if (d.ISENPOS >= 1 && d.ISENPOS <= d.NPE && step >= 1 && step <= sim.sen.NTOTSTEPS)
        a.SENDISCR[static_cast<std::int64_t>(step - 1) * d.NPE + (d.ISENPOS - 1)] = std::fabs(E);
}

void SEN1BAS6PD(Simulation& sim) {
    const DriverState& d = sim.drv;
    const SensitivityArrays a = sensitivity_arrays(sim);
    const int NTOTSTEPS = sim.sen.NTOTSTEPS;
    PLL1MX(sim.run, a.SENDISCR, a.SENDISCRWK, d.NPE, NTOTSTEPS);
    float largest = 0.0f;
    int parameter = 0, period = 0, step = 0;
    int n = 0;
    for (int k = 1; k <= sim.NPER; ++k) {
        for (int s = 1; s <= sim.NTSTEP[k]; ++s) {
            ++n;
            // This leaves only the step loop; n is already past the table, so later periods stop
            // at their first step.
            if (n > NTOTSTEPS) break;
            for (int p = 1; p <= d.NPE; ++p) {
                const float v = a.SENDISCR[static_cast<std::int64_t>(n - 1) * d.NPE + (p - 1)];
                // The strict comparison keeps the earliest step, then the lowest position, among
                // equal values.
                if (v > largest) {
                    largest = v;
                    parameter = sim.par.SENORDER[p];
                    period = k;
                    step = s;
                }
            }
        }
    }
    if (!(largest > 0.0f)) {
        sim.io.write(sim.IULIST, "(/,' ALL SOLVER DISCREPANCIES FOR SENSITIVITIES WERE 0.00')");
        return;
    }
    sim.io.write(sim.IULIST,
                 "(/,' LARGEST (ABSOLUTE VALUE) SOLVER DISCREPANCY FOR SENSITIVITIES',/,"
                 "'   WAS ',F8.2,' PERCENT AND OCCURRED FOR PARAMETER \"',A10,'\"',/,"
                 "'   IN STRESS PERIOD ',I4,', TIME STEP ',I4)",
                 largest, sim.par.PARNAM[parameter], period, step);
}

}  // namespace vld
