// Advective-transport observations (ADV2 file): particles released at the
// start of the first steady-state stress period, tracked through the
// simulated velocity field, and their positions at given times compared with
// observed positions.
//
// Every observed point counts as KTDIM observations (X, Y and, in a grid of
// several layers, Z); they take the numbers after the head and flow
// observations (IFIRSTAD on). The arrays live in the work arrays X and IX at
// the locations below.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vld {

struct Simulation;

struct Obs1Adv2 {
    int NPTH = 0;      // particles (paths)
    int IOUTADV = 0;   // unit of the path records; 0 or less: none
    int KTDIM = 0;     // coordinates per point: 2 in a grid of one layer, else 3
    int KTFLG = 0;     // 1 no tracking time step; 2 and 3 steps of ADVSTP
    int KTREV = 1;     // 1 forward, -1 backward tracking
    float ADVSTP = 0.0f;  // tracking time step (1.0E+20 when KTFLG is 1)
    float FSNK = 0.0f;    // weak-sink flag or fraction
    int IADVHUF = 0;   // above 0: tracking by hydrogeologic unit
    int NPOR = 0;      // porosity slices: NBOTELEV by layer, NHGU by unit
    int NPPOR = 0;     // porosity parameters ("PRST", "PRCB"); 0: porosity arrays
    int IPRPOR = 0;    // print code of the porosity built from parameters
    int KPERADV = 0;   // the first steady-state stress period; 0 when none
    float PERLENADV = 0.0f;  // its length
    // Statistic types of each point's X, Y and Z, for the summary table.
    std::vector<std::array<int, 3>> ISTAT;

    struct Locations {
        std::int32_t LRCPTH = 1, NPNT = 1;         // IX
        std::int32_t POR = 1, TADV = 1, OFFPTH = 1;  // X
    } loc;
};

// Item 1 of the ADV2 file, the checks of the options and the reservations.
void OBS1ADV2AL(Simulation& sim);
// Porosity, paths, observed points, variances or covariance matrix.
void OBS1ADV2RP(Simulation& sim);
// Rebuilds POR from the current values of the porosity parameters.
void SOBS1ADV2PRST(Simulation& sim);

}  // namespace vld

namespace vld {

// --- one axis of the semi-analytical tracking inside a cell ---------------------------------
// The velocity varies linearly from V1 at the lower face to V2 at the upper
// face (gradient A); VP is the velocity at the particle, at coordinate P
// from the lower face of a cell of width W; GREL = |V2 - V1| / |VP| (0 when
// VP is 0) chooses between the uniform and the exponential form.

// Time T to reach the face the particle moves toward; NOEXIT 1 (and T 0)
// when no water leaves across either face or the particle barely moves.
void SOBS1ADV2DT(float V1, float V2, float VP, float A, float GREL, float W, float P, float& T, int& NOEXIT);
// Displacement D after time DT.
void SOBS1ADV2PD(float V1, float VP, float A, float GREL, float P, float DT, float& D);
// Moves the particle across the face toward which VP points: INDEXN the new
// column (AXIS 'X', widths DELR) or row ('Y', widths DELC), D the
// displacement to the face, P the coordinate in the new cell.
void SOBS1ADV2PP(float VP, int INDEX, int& INDEXN, float& D, float& P, float W, char AXIS, const float* DELR,
                 const float* DELC, int NUMCOL, int NUMROW);

}  // namespace vld
