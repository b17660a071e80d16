// The Gauss-Newton update of a simulation: its arrays handed to the update.
#include <algorithm>
#include <vector>

#include "context/simulation.hpp"
#include "estimation/pes1bas6.hpp"
#include "estimation/pes1bas6_arrays.hpp"
#include "estimation/pes1gau1.hpp"
#include "observations/obs1bas6_regression.hpp"

namespace vld {

namespace {

// The non-head observations' terms of the normal equations.
void add_weighted_flows(const RegressionProblem& p, double* NEMAT, double* NEGRAD) {
    // The span lengths come from the problem's own dimensions. The weight matrix spans FLOWWTLD
    // squared, not NDMH squared, because its columns lie FLOWWTLD apart even when fewer
    // observations are in use.
    const std::size_t n = static_cast<std::size_t>(p.NPE);
    const std::size_t nd = static_cast<std::size_t>(p.ND);
    const std::size_t nw = static_cast<std::size_t>(p.FLOWWTLD) * static_cast<std::size_t>(p.FLOWWTLD);
    SOBS1BAS6WF(p.NPE, p.NHEADOBS, p.NDMH, std::span<const float>(p.FLOWWT, nw),
                std::span<const float>(p.OBSSENS, n * nd), std::span<double>(NEMAT, n * n),
                std::span<double>(NEGRAD, n), std::span<const float>(p.OBSVAL, nd),
                std::span<const float>(p.OBSSIM, nd), p.FLOWWTDIAG < 1.0f ? 0 : 1, p.FLOWWTLD, p.ND);
}

}  // namespace

// Builds the problem, control, state and work structures from the simulation, runs one update,
// then copies the changed state back. The structures mostly hold pointers, so the sensitivities,
// matrices and histories are worked on in place.
void PES1GAU1AP(Simulation& sim) {
    Pes1Bas6& e = sim.pes;
    DriverState& d = sim.drv;
    Obs1Bas6& o = sim.obs;
    const PesArrays a = pes_arrays(sim);
    const SensitivityArrays sa = sensitivity_arrays(sim);
    // The parameter tables are fixed arrays, so the count is capped at MXPAR before anything is
    // copied from them.
    const int NPLIST = std::min(d.NPLIST, MXPAR);

    // The parameter tables are 1-based fixed arrays; the update works on
    // the listed parameters, 0-based.
    std::vector<float> values(&sim.par.PARVALUE[1], &sim.par.PARVALUE[1] + NPLIST);
    // Only the index shifts to 0-based; the entries stay 1-based list positions, which is why the
    // update subtracts 1 when it uses them.
    std::vector<int> order(static_cast<std::size_t>(d.NPE));
    for (int i = 1; i <= d.NPE; ++i) order[static_cast<std::size_t>(i - 1)] = sim.par.SENORDER[i];

    RegressionProblem p;
    p.ND = o.ND;
    p.NPE = d.NPE;
    p.NPLIST = NPLIST;
    p.NHEADOBS = o.NHTOT;
    p.NDMH = o.NDMH;
    p.FLOWWTLD = o.NDMHDIM;
    p.FLOWWTDIAG = o.IFULLCOV > 0 ? 1.0f : 0.0f;
    p.OBSSENS = sim.X.ptr(o.loc.OBSSENS);
    p.OBSVAL = sim.X.ptr(o.loc.OBSVAL);
    p.OBSSIM = sim.X.ptr(o.loc.OBSSIM);
    p.OBSWT = sim.X.ptr(o.loc.OBSWT);
    p.FLOWWT = sim.X.ptr(o.loc.FLOWWT);
    p.OBSSENSOLD = sim.X.ptr(o.loc.OBSSENSOLD);
    p.MPR = d.n_prior_equations;
    // IPR is the number of correlated prior values in use, while IPRD is the column spacing of
    // PRCWT; the two may differ.
    p.IPR = d.n_correlated_prior;
    p.IPRD = d.IPR;
    p.PRIEQ = a.PRIEQ;
    p.PRIWT = a.PRIWT;
    p.IPRCPAR = a.IPRCPAR;
    p.PRCWT = a.PRCWT;
    p.PRCVAL = a.PRCVAL;
    // The update changes this local copy, not the table itself, so the copy has to be written back
    // afterwards.
    p.PARVALUE = values.data();
    p.PARSTART = sa.PARSTART;
    p.LN = sa.LN;
    p.SENORDER = order.data();
    p.PARNAM = &sim.par.PARNAM[1];
    p.PARTYP = &sim.par.PARTYP[1];
    p.IPNG = a.IPNG;
    p.NPNG = e.NPNG;
    p.add_weighted_flows = add_weighted_flows;

    UpdateControl c;
    c.MAXCHANGE = e.MAXCHANGE;
    c.CSA = e.CSA;
    c.TOL = e.TOL;
    c.SOSR = d.SOSR;
    c.RMAR = e.RMAR;
    c.RMARM = e.RMARM;
    c.IPRINT = d.IPRINT;
    c.IOSTAR = d.IOSTAR;
    c.NOPT = e.NOPT;
    c.NFIT = e.NFIT;
    c.IAP = e.IAP;
    c.PESITER = d.PESITER;
    c.IUGLOB = sim.IUGLOB;

    UpdateState s;
    s.SINGFLG = d.SINGFLG;
    s.PESCONV = d.PESCONV;
    s.AMP = e.AMP;
    s.PESDAMP = e.PESDAMP;
    s.MAXCHANGE0 = e.MAXCHANGE0;
    s.DAMPPAR = e.DAMPPAR;

    // The initializers are matched by position, so their order must follow the member order of
    // UpdateWork; several neighbours share a type and a swap would still compile.
    const UpdateWork w{a.NEMAT,  a.NEGRAD,  a.NESCALE,  a.PARSTEP, a.QNMAT,      a.QNGRAD,  a.QNWORK,
                       a.QNSVEC, a.HISTCHG, a.ITERPNUM, a.HISTAMP, a.HISTMAXCHG, a.HISTDAMP};
    // The values go back to the table however the update ends.
    struct WriteBack {
        // Refers to the local vector, which is declared earlier and therefore still exists when
        // this destructor runs, on return or while an exception unwinds.
        std::vector<float>& v;
        Simulation& sim;
        ~WriteBack() { std::copy(v.begin(), v.end(), &sim.par.PARVALUE[1]); }
    } write_back{values, sim};
    gauss_newton_update(sim.io, p, c, s, w);

    // Reached on a normal return only; an exception out of the update leaves the simulation's
    // flags and damping state as they were.
    d.SINGFLG = s.SINGFLG;
    d.PESCONV = s.PESCONV;
    e.AMP = s.AMP;
    e.PESDAMP = s.PESDAMP;
    e.MAXCHANGE0 = s.MAXCHANGE0;
    e.DAMPPAR = s.DAMPPAR;
    // The observation process's summaries read which iterations made an
    // update.
    d.ITERPNUM.assign(a.ITERPNUM, a.ITERPNUM + sim.PESMAXIT + 1);
}

}  // namespace vld
