// Block-centred flow: the storage and constant-head terms of the volumetric
// budget and the cell-by-cell flows across the cell faces, through the
// routines it shares with layer-property flow.
#include "flow/flow_budget.hpp"
#include "flow/gwf1bcf6.hpp"
#include "context/simulation.hpp"

namespace vld {

// Turns the solved heads and conductances of a time step into budget terms and face flows by
// regrouping arguments: each routine folds layer types, bottom indices and soil types into one
// FlowLayers value and leaves the arithmetic to a shared budget routine. Each name has two
// overloads. The driver calls the one taking the Simulation, which unpacks the state and calls the
// one with explicit arguments. Storage and constant head also receive the budget table and its
// counter NBUDTERM, while face flows do not. All of them pass the same BUFF, so its earlier
// contents should not be relied on afterwards.
static_assert(MXBUD == 100, "the budget table of block-centred flow has 100 terms");

void SGWF1BCF6S(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV,
                int /*NBOTELEV*/, const int* BOTIDX, const float* STOSEC, float DELT, int SSFLAG, int NUMCOL,
                int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT, int ICBCFL, float* BUFF, int IULIST,
                float TPER, float TSIM, const int* BCFTYP, const std::int32_t* SOILTYP) {
    // bcf_layers supplies bcf_convertible as the type test, so only layers of type 2 and 3 count
    // as convertible. STOSEC has planes for those layers alone: with types 0, 2, 1, 3 the fourth
    // layer owns the second plane.
    storage_budget(io, BUDNAM, BUDVAL, NBUDTERM, HNEW, IBOUND, HPREV, STOPRIM, BOTELEV, STOSEC, DELT, SSFLAG, NUMCOL,
                   NUMROW, NUMLAY, STEPNUM, PERNUM, BCFCBUNIT, ICBCFL, BUFF, IULIST, TPER, TSIM,
                   bcf_layers(BCFTYP, BOTIDX, SOILTYP));
}

void SGWF1BCF6F(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV, float DELT, int NUMCOL,
                int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT, float* BUFF, int IULIST, int ICBCFL,
                float TPER, float TSIM, const float* BOTELEV, int /*NBOTELEV*/, const int* BOTIDX, int CHTOCHFLG,
                const int* BCFTYP, const std::int32_t* SOILTYP) {
    // CONSTANT_HEAD_LISTING_BCF is the one argument this package fixes itself; the others come
    // from the caller.
    constant_head_budget(io, BUDNAM, BUDVAL, NBUDTERM, HNEW, IBOUND, CR, CC, CV, BOTELEV, DELT, NUMCOL, NUMROW, NUMLAY,
                         STEPNUM, PERNUM, BCFCBUNIT, BUFF, IULIST, ICBCFL, TPER, TSIM, CHTOCHFLG,
                         bcf_layers(BCFTYP, BOTIDX, SOILTYP), CONSTANT_HEAD_LISTING_BCF);
}

void SGWF1BCF6B(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int BCFCBUNIT,
                float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR, int IBDRET,
                int CHTOCHFLG, int /*IC1*/, int /*IC2*/, int /*IR1*/, int /*IR2*/, int /*IL1*/, int /*IL2*/,
                const float* BOTELEV, int /*NBOTELEV*/, const int* BOTIDX, const int* BCFTYP,
                const std::int32_t* SOILTYP) {
    // Face flows are computed over the whole grid whatever window is given.
    face_flows(io, HNEW, IBOUND, CR, CC, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY, STEPNUM, PERNUM, BCFCBUNIT, BUFF, IULIST,
               ICBCFL, DELT, TPER, TSIM, IDIR, IBDRET, CHTOCHFLG, bcf_layers(BCFTYP, BOTIDX, SOILTYP));
}

// --- the calls of the driver -----------------------------------------------------------------

void SGWF1BCF6S(Simulation& sim, const std::int32_t* SOILTYP) {
    const Gwf1Bcf6& bcf = sim.bcf;
    // STOPRIM and STOSEC must already be capacities, as SGWF1BCF6N leaves them when BCFSTEADY is
    // 0: a coefficient of 0.001 in a cell of 100 by 200 becomes 20. SSFLAG is indexed by PERNUM,
    // so the steady-state flag is that of the current stress period.
    SGWF1BCF6S(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.HPREV(),
               sim.RX.ptr(bcf.loc.STOPRIM), sim.BOTELEV(), sim.NBOTELEV, sim.BOTIDX.data(), sim.RX.ptr(bcf.loc.STOSEC),
               sim.DELT, sim.SSFLAG[sim.PERNUM], sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM,
               bcf.BCFCBUNIT, sim.ICBCFL, sim.BUFF(), sim.IULIST, sim.TPER, sim.TSIM, bcf.BCFTYP.data(), SOILTYP);
}

void SGWF1BCF6F(Simulation& sim, const std::int32_t* SOILTYP) {
    const Gwf1Bcf6& bcf = sim.bcf;
    // The conductances are those the last formulation left, including vertical ones zeroed beside
    // dry cells. They match HNEW and IBOUND only if this runs after the iterations of the step and
    // before the next formulation.
    SGWF1BCF6F(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(),
               sim.DELT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM, bcf.BCFCBUNIT, sim.BUFF(),
               sim.IULIST, sim.ICBCFL, sim.TPER, sim.TSIM, sim.BOTELEV(), sim.NBOTELEV, sim.BOTIDX.data(),
               sim.bas.CHTOCHFLG, bcf.BCFTYP.data(), SOILTYP);
}

void SGWF1BCF6B(Simulation& sim, int IDIR, const std::int32_t* SOILTYP) {
    const Gwf1Bcf6& bcf = sim.bcf;
    // IBDRET is 0 and the window spans the grid, columns 1..NUMCOL, rows 1..NUMROW and layers
    // 1..NUMLAY. Only IDIR selects the direction, so one call is needed for each.
    SGWF1BCF6B(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sim.STEPNUM, sim.PERNUM, bcf.BCFCBUNIT, sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.DELT, sim.TPER, sim.TSIM,
               IDIR, 0, sim.bas.CHTOCHFLG, 1, sim.NUMCOL, 1, sim.NUMROW, 1, sim.NUMLAY, sim.BOTELEV(), sim.NBOTELEV,
               sim.BOTIDX.data(), bcf.BCFTYP.data(), SOILTYP);
}

}  // namespace vld
