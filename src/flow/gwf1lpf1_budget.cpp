// Layer-property flow budget: storage, flow to and from constant-head cells,
// and the cell-by-cell flows across cell faces, through the routines it
// shares with block-centred flow.
#include "flow/flow_budget.hpp"
#include "flow/gwf1lpf1.hpp"
#include "context/simulation.hpp"

namespace vld {

namespace {

// A cell's rate adds its face flows to 0.
constexpr ConstantHeadListing CONSTANT_HEAD_LISTING{
    "(1X/1X,A,'   PERIOD ',I4,'   STEP ',I3)", "(1X,'LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE ',1P,G15.6)", 0.0f};

}  // namespace

// NBOTELEV goes unused here and in the two routines below, because elevations are located through
// T.BOTIDX, which lpf_layers hands on. LAYTYP does double duty: a value of 2 for layer 3 marks
// that layer convertible and places its yield capacities in plane 2 of STOSEC.
void SGWF1LPF1S(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV,
                const float* STOSEC, float DELT, int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM,
                int PERNUM, int LPFCBUNIT, int ICBCFL, float* BUFF, int IULIST, float TPER, float TSIM,
                int /*NBOTELEV*/, const LpfTables& T, const std::int32_t* SOILTYP) {
    // STOPRIM and STOSEC must already hold capacities as SGWF1LPF1SC leaves them, not the specific
    // values read: a specific storage of 0.00001 in a cell 20 thick and 100 by 100 wide arrives as
    // 2.
    storage_budget(io, BUDNAM, BUDVAL, NBUDTERM, HNEW, IBOUND, HPREV, STOPRIM, BOTELEV, STOSEC, DELT, SSFLAG, NUMCOL,
                   NUMROW, NUMLAY, STEPNUM, PERNUM, LPFCBUNIT, ICBCFL, BUFF, IULIST, TPER, TSIM,
                   lpf_layers(T, SOILTYP));
}

void SGWF1LPF1F(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV, const float* BOTELEV,
                float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM, int LPFCBUNIT, float* BUFF,
                int IULIST, int ICBCFL, float TPER, float TSIM, int /*NBOTELEV*/, int CHTOCHFLG, const LpfTables& T,
                const std::int32_t* SOILTYP) {
    // CC must hold front-face conductances by now; during a layer's conductance pass the same
    // array carries saturated thicknesses, so this call belongs after that pass has finished.
    constant_head_budget(io, BUDNAM, BUDVAL, NBUDTERM, HNEW, IBOUND, CR, CC, CV, BOTELEV, DELT, NUMCOL, NUMROW, NUMLAY,
                         STEPNUM, PERNUM, LPFCBUNIT, BUFF, IULIST, ICBCFL, TPER, TSIM, CHTOCHFLG,
                         lpf_layers(T, SOILTYP), CONSTANT_HEAD_LISTING);
}

void SGWF1LPF1B(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                int LPFCBUNIT, float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR,
                int IBDRET, int CHTOCHFLG, int /*IC1*/, int /*IC2*/, int /*IR1*/, int /*IR2*/, int /*IL1*/, int /*IL2*/,
                int /*NBOTELEV*/, const LpfTables& T, const std::int32_t* SOILTYP) {
    // DELT, TPER and TSIM are adjacent floats, and the arguments around them are mostly plain
    // integers, so the compiler would not catch a swapped pair; keep the order in step with
    // face_flows.
    face_flows(io, HNEW, IBOUND, CR, CC, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY, STEPNUM, PERNUM, LPFCBUNIT, BUFF, IULIST,
               ICBCFL, DELT, TPER, TSIM, IDIR, IBDRET, CHTOCHFLG, lpf_layers(T, SOILTYP));
}

void SGWF1LPF1S(Simulation& sim, const std::int32_t* SOILTYP) {
    const Gwf1Lpf1& lpf = sim.lpf;
    // Passing sim.io first selects the explicit overload, so this is no recursion. SSFLAG is
    // looked up for the current stress period, while lpf_tables only binds references to the
    // tables in sim, which must therefore outlive the call.
    SGWF1LPF1S(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.HPREV(),
               sim.X.ptr(lpf.STOPRIM), sim.BOTELEV(), sim.X.ptr(lpf.STOSEC), sim.DELT, sim.SSFLAG[sim.PERNUM],
               sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM, lpf.LPFCBUNIT, sim.ICBCFL, sim.BUFF(),
               sim.IULIST, sim.TPER, sim.TSIM, sim.NBOTELEV, lpf_tables(sim), SOILTYP);
}

void SGWF1LPF1F(Simulation& sim, const std::int32_t* SOILTYP) {
    // BUFF is the same work array the storage and face-flow calls receive, so its contents should
    // not be relied on across these calls.
    SGWF1LPF1F(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(),
               sim.BOTELEV(), sim.DELT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.STEPNUM, sim.PERNUM, sim.lpf.LPFCBUNIT,
               sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.TPER, sim.TSIM, sim.NBOTELEV, sim.bas.CHTOCHFLG, lpf_tables(sim),
               SOILTYP);
}

void SGWF1LPF1B(Simulation& sim, int IDIR, const std::int32_t* SOILTYP) {
    // IBDRET is 0 and the window spans the grid: 10 columns, 20 rows and 3 layers give 1, 10, 1,
    // 20, 1, 3. Each call handles one IDIR, so all three directions take three calls.
    SGWF1LPF1B(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.BOTELEV(), sim.NUMCOL, sim.NUMROW,
               sim.NUMLAY, sim.STEPNUM, sim.PERNUM, sim.lpf.LPFCBUNIT, sim.BUFF(), sim.IULIST, sim.ICBCFL, sim.DELT,
               sim.TPER, sim.TSIM, IDIR, 0, sim.bas.CHTOCHFLG, 1, sim.NUMCOL, 1, sim.NUMROW, 1, sim.NUMLAY,
               sim.NBOTELEV, lpf_tables(sim), SOILTYP);
}

}  // namespace vld
