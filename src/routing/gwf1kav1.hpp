// Stream-routing link (name-file types KAV and KAVG): the KAVREN routing
// model carries discharge down the branches of a channel network in parcels
// of constant discharge separated by moving fronts, on a routing time step of
// its own, and exchanges seepage with the aquifer cells under its nodes.
//
// The routing state and the link's data have fixed capacity (5 branches,
// junction numbers 1 to 5, 300 nodes and 1200 parcels per branch, 20 routing
// steps per ground-water time step), are single precision and live in one
// area allocated with the simulation; nothing is allocated while routing.
// Every table is indexed from 1 (entry 0 unused): node or parcel first, then
// branch, then routing step, as X[b][i] or X[k][b][i].
//
// Terms of the cell equations, per interior node over an active cell, the
// mean of the RSTEPS routing steps of the ground-water step times the
// seconds of one model time unit: with a routing step's seepage
// conductance C, channel stage S and the weight F of the new head in that
// step's aquifer head ((k - 1/2) / RSTEPS, or 1 with backward differencing),
// HEADCOEF - F * C and RIGHTSIDE + (1 - F) * C * HPREV - C * S (the leakage
// C * (S - H) into the cell at the head H = (1 - F) * HPREV + F * h); a
// seepage held at a fixed rate (a dry channel, a head below the streambed)
// enters RIGHTSIDE alone. Budget term "          KAVREN": the mean seepage
// of the step, positive (IN) from the channel into the aquifer, negative
// (OUT) from the aquifer into the channel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vld {

struct Simulation;
class Units;

inline constexpr int KAV_MXBR = 5;     // branches, and junction numbers
inline constexpr int KAV_MXND = 300;   // nodes per branch
inline constexpr int KAV_NOSH = 1200;  // parcels per branch
inline constexpr int KAV_MXRS = 20;    // routing steps per ground-water step

template <class T>
using KavBranches = std::array<T, KAV_MXBR + 1>;
template <class T>
using KavNodes = std::array<std::array<T, KAV_MXND + 1>, KAV_MXBR + 1>;
template <class T>
using KavParcels = std::array<std::array<T, KAV_NOSH + 1>, KAV_MXBR + 1>;
template <class T>
using KavSteps = std::array<KavNodes<T>, KAV_MXRS + 1>;

// The routing model's state.
struct KavState {
    int NUMBRANCH = 0, NUMJUNC = 0, RUNSTEPS = 0, STARTSTEP = 0, OUTEVERY = 1, UNITCODE = 0;
    float LENFACT = 0.0f, DT = 0.0f, FLOWTOL = 0.0f, VOLTOL = 0.0f, RCLOCK = 0.0f;
    int RSTEPS = 1, DEBUGFLG = 0;
    int kav_line = 0;  // lines of the routing input read so far, for the messages

    KavBranches<int> NODECOUNT{}, UPJUNC{}, DNJUNC{}, PARCOUNT{}, PARCOUNTSV{};
    KavBranches<float> JUNCFRAC{};

    KavNodes<float> NODEPOS{}, AO{}, A1{}, A2{}, W1{}, W2{}, BEDSLOPE{};
    KavNodes<int> NODEOUT{};
    KavNodes<float> NODEFLOW{}, LATQ{}, LATQSV{}, TRB{}, REACHVOL{}, REACHVOLEND{};

    KavParcels<float> PARFLOW{}, PARPOS{}, PARFLOWSV{}, PARPOSSV{};
};

// The link's own data.
struct KavLink {
    KavNodes<int> NODELAY{}, NODEROW{}, NODECOL{};
    KavNodes<float> BEDELEV{}, BEDTHICK{}, BEDHYDK{};
    KavNodes<float> SEEPFLOW{}, SEEPSUM{}, SEEPCOND{}, SEEPSTAGE{}, SEEPFIXED{}, HCOFSUM{}, RHSSUM{};
    KavSteps<float> TRBSTEP{}, FLOWSTEP{}, VOLSTEP{};
};

// Work storage of the routing engine, rebuilt in every call.
struct KavWork {
    std::array<float, KAV_NOSH + 2> CEL{};
    std::array<std::int64_t, KAV_NOSH + 2> EVTIME{}, MOVTIME{};
    std::array<int, KAV_NOSH + 2> EVKIND{};
    std::array<std::int64_t, KAV_MXND + 2> NODETIME{};
    std::array<float, KAV_MXND + 2> NODEVOL{};
    // The working copy of one branch's parcel list.
    int count = 0;
    std::array<float, KAV_NOSH + 2> flow{}, pos{};
};

struct KavArea {
    KavState st;
    KavLink ln;
    KavWork wk;
};

struct Gwf1Kav1 {
    std::unique_ptr<KavArea> area = std::make_unique<KavArea>();
    int KAVCBUNIT = 0;      // cell-by-cell unit of the seepage: > 0 saved, < 0 printed
    int BACKDIFF = 0;       // 0 central differencing of the head in time, else backward
    std::string link_file;  // name of the KAVG file, to read it again in a later pass
};

// --- phase routines ---------------------------------------------------------
// Allocate phase, every pass: the routing input up to the network, the link
// file, the flags; stops on any input error.
void GWF1KAV1ALP(Simulation& sim);
// Start of every time step: saves the routing state, sets RSTEPS and reads
// the boundary inflows of its routing steps.
void GWF1KAV1AD(Simulation& sim);
// Every outer iteration: reroutes the step from the saved state and adds the
// mean seepage terms to the cells under the connected nodes.
void GWF1KAV1FM(Simulation& sim);
// Budget phase: writes the routed flows of each routing step and enters
// "          KAVREN" in the budget.
void GWF1KAV1BD(Simulation& sim);

// --- the pieces, for tests -----------------------------------------------------
// Reads the routing input on unit INKAV up to the network; IFAIL 22 on an
// input error (after a message naming the item).
void STARTKAV(Units& io, KavState& st, int& IFAIL, int IOUTFLW, int INKAV, int IULIST);
// Reads the boundary inflows of routing step k into TRB; false at the end
// of the file.
bool GETBC(Units& io, KavState& st, int& IFAIL, int k, int INKAV, int IULIST);
void SEEP(Simulation& sim, int k);
void LIMSEEP(Simulation& sim, int i, int k, int b);
void PRTFLW(Units& io, KavState& st, int IOUTFLW, int IULIST);

// --- the routing engine --------------------------------------------------------
// Parcel that holds position P among N ordered positions.
int FKAI(int N, const float* pos, float P);
// Node interval (J, J+1) of N node positions that holds P.
int FMX(int N, float P, const float* nodepos);
// Adds to Q the lateral inflows of the nodes after J up to position P.
void FTPT(int J, int N, float& Q, const float* lat, const float* nodepos, float P);

// One branch's columns as the engine sees them.
struct KavBranch {
    const float *AO, *A1, *A2, *BEDSLOPE, *W1, *W2, *NODEPOS;
    float *TRB, *LATQ;
    int NN;
};
KavBranch kav_branch(KavState& st, int b);

void FVOL(const KavBranch& br, int K0, int NP, const float* F, const float* PX, const float* lat, float& vol, float XA,
          float XB, float& qmin, float& qmax);
float FC(const KavBranch& br, int I, const float* F, const float* PX, const float* lat, float FLOWTOL);
// One routing step of branch N on the parcel list (NP, F, PX).
void ROUTE(Units& io, KavState& st, KavWork& wk, const KavBranch& br, float DTSEC, int& IFAIL, int IULIST, int N,
           int& NP, float* F, float* PX);

void PRERTE(KavState& st);
void SETJNVL(const KavState& st, KavBranches<int>& JUNCOPEN, KavBranches<int>& BRPENDING);
void RTBR(Units& io, KavArea& a, int& IFAIL, int IULIST, KavBranches<int>& JUNCOPEN, int& CURJUNC, int& CURBRANCH,
          KavBranches<int>& BRPENDING);
void SETJV2(KavState& st, KavBranches<int>& JUNCOPEN, int CURJUNC, const KavBranches<int>& BRPENDING);
void FGQ(Units& io, KavState& st, int I, int k, int IULIST, int b, float VOLSTART);

// Routing step number of the first routing step of the current time step.
int kav_step_number(const KavState& st);

}  // namespace vld
