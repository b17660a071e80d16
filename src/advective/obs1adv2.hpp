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

#include "platform/fixed_str.hpp"
#include "unitflow/hufutl2.hpp"

namespace vld {

struct Simulation;

struct Obs1Adv2 {
    int NPTH = 0;            // particles (paths)
    int IOUTADV = 0;         // unit of the path records; 0 or less: none
    int KTDIM = 0;           // coordinates per point: 2 in a grid of one layer, else 3
    int KTFLG = 0;           // 1 no tracking time step; 2 and 3 steps of ADVSTP
    int KTREV = 1;           // 1 forward, -1 backward tracking
    float ADVSTP = 0.0f;     // tracking time step (1.0E+20 when KTFLG is 1)
    float FSNK = 0.0f;       // weak-sink flag or fraction
    int IADVHUF = 0;         // above 0: tracking by hydrogeologic unit
    int NPOR = 0;            // porosity slices: NBOTELEV by layer, NHGU by unit
    int NPPOR = 0;           // porosity parameters ("PRST", "PRCB"); 0: porosity arrays
    int IPRPOR = 0;          // print code of the porosity built from parameters
    int KPERADV = 0;         // the first steady-state stress period; 0 when none
    float PERLENADV = 0.0f;  // its length
    // Statistic types of each point's X, Y and Z, for the summary table.
    std::vector<std::array<int, 3>> ISTAT;

    // Per-cell indexes of the package lists the velocities read, built once
    // per tracking: the entries of cell c (0-based) are order[start[c]] ..
    // order[start[c+1]-1], in list order, so that a cell's sums take the
    // same terms in the same order as a search of the whole list.
    struct CellIndex {
        std::vector<std::int32_t> start, order;
    };
    CellIndex ghb_cells, riv_cells, drn_cells, str_cells, wel_cells;

    // The parameter of the tracking in progress: position 0 in the forward
    // tracking, else the sensitivity position ISENPOS with the parameter's
    // index IPAR in the parameter tables, its type and log flag LNPAR. G
    // holds, per active entry of the package the type names ("GHB ",
    // "RIV ", "DRN ", "STR "), the conductance per unit parameter value:
    // the factor of the entry in the parameter's active instance, 0 for
    // every entry that the parameter does not define.
    struct Sensitivity {
        int ISENPOS = 0;
        int IPAR = 0;
        int LNPAR = 0;
        FixedStr<4> PARTYP;
        std::vector<float> G;
    } sens;
    // The clusters of the porosity parameters by hydrogeologic unit: item 2
    // is read before the unit-flow input names the units, so each cluster's
    // unit is found by its name after that input has been read.
    std::vector<UnitClusterToFind> porosity_unit_clusters;
    // Parameters already warned about having no conductance derivatives
    // when tracking by unit (one warning each per simulation).
    std::vector<int> warned_unit_parameters;

    struct Locations {
        std::int32_t LRCPTH = 1, NPNT = 1;           // IX
        std::int32_t POR = 1, TADV = 1, OFFPTH = 1;  // X
    } loc;
};

// Item 1 of the ADV2 file, the checks of the options and the reservations.
void OBS1ADV2AL(Simulation& sim);
// Porosity, paths, observed points, variances or covariance matrix. Stops
// the run on input no tracking can use, among it a porosity array holding a
// value above 0 and below the smallest normal single-precision number and a
// statistic whose variance is not a finite number.
void OBS1ADV2RP(Simulation& sim);
// Finds the hydrogeologic units that the clusters of the porosity parameters
// name, once the unit-flow input has named the units (tracking by unit),
// with the echo of each cluster; stops the run at a name that is none of
// the units, naming the unit, the parameter and the ADV2 file.
void find_porosity_parameter_units(Simulation& sim);
// Rebuilds POR from the current values of the porosity parameters; stops the
// run when a value built lies above 0 and below the smallest normal
// single-precision number, naming the parameters that apply there.
void SOBS1ADV2PRST(Simulation& sim);
// The factor with which parameter IP (index in the parameter tables)
// applies at row I, column J of layer (or unit) K: the sum over the
// clusters of its active instance for K of the multiplier within the
// listed zones, as the parameter's array is built; 0 where it does not
// apply.
void SOBS1ADV2MLTFIND(Simulation& sim, int IP, int I, int J, int K, float& factor);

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
// DS, the derivative of the displacement after time DT with respect to the
// current parameter, from the derivatives DV1, DVP and DA of V1, VP and A
// and the sensitivity S of the particle's coordinate (DT held fixed).
void SOBS1ADV2DD(float GREL, float V1, float DV1, float VP, float DVP, float A, float DA, float S, float DT, float& DS);

}  // namespace vld

namespace vld {

// The particle being tracked: its cell, position, time and the velocities
// of its cell as the tracking core leaves them.
struct AdvParticle {
    int KLAYP = 0, IROWP = 0, JCOLP = 0;  // the particle's cell
    int KLAYN = 0, IROWN = 0, JCOLN = 0;  // the cell after the last step
    int KLAYO = 0;                        // the layer before the last step
    float XLOC = 0, YLOC = 0, ZLOC = 0;   // from face X1, from face Y1, above the cell bottom
    float XPOS = 0, YPOS = 0, ZPOS = 0;   // in the grid
    float PTIME = 0, DTP = 0, DXP = 0, DYP = 0, DZP = 0, PSPEED = 0, PATHLEN = 0, STEPUSED = 0;
    float THICK = 1, VX1 = 0, VX2 = 0, VY1 = 0, VY2 = 0, VZ1 = 0, VZ2 = 0, AX = 0, AY = 0, AZ = 0;
    float VXP = 0, VYP = 0, VZP = 0;
    float TCONF = 0;  // time still needed to cross the confining bed the particle is in
    // Sensitivity tracking: the sensitivities of X, Y and Z to the current
    // parameter and their changes over the last step; the derivatives of the
    // face velocities, the gradients and the velocity at the particle.
    float SX = 0, SY = 0, SZ = 0, DSX = 0, DSY = 0, DSZ = 0;
    // Inside a confining bed SZ keeps the layer's measure, the delay of the
    // particle times the velocity at the face it left; the position moves
    // with the bed velocity, NL / NB times that, so its sensitivity is
    // BEDRATIO x SZ (1 outside a bed).
    float BEDRATIO = 1;
    float DVX1 = 0, DVX2 = 0, DVY1 = 0, DVY2 = 0, DVZ1 = 0, DVZ2 = 0;
    float DAX = 0, DAY = 0, DAZ = 0, DVXP = 0, DVYP = 0, DVZP = 0;
    int IPSTAT = 0;  // 0 moving, 1 held, 2 stopped, 3 at the observation time, 4 left the grid
    // Tracking by hydrogeologic unit: the particle's unit and the unit after
    // the last step; the height above the bottom of the unit's part of the
    // cell, the vertical velocities at the bottom and top of that part, at
    // the particle, their gradient, and the unit's thickness in the layer.
    int IHGU = 0, IHGUN = 0;
    float ZUNIT = 0, VZU1 = 0, VZU2 = 0, VZUP = 0, AZU = 0, UNITTHK = 0;
};

// Builds the per-cell indexes of the well, general-head, river, drain and
// stream lists from their current entries (before SOBS1ADV2L is called).
void index_boundary_lists(Simulation& sim);
// Velocities of the particle's cell, by layer or in the particle's
// hydrogeologic unit (IPSTAT 1 in an inactive or dry cell, 2 at a weak sink).
void SOBS1ADV2L(Simulation& sim, AdvParticle& p);
// One tracking step toward the observation time TOBS.
void SOBS1ADV2S(Simulation& sim, AdvParticle& p, float TOBS);
// Tracking of every particle after a steady time step: the forward
// tracking (ISENPOS 0), or a sensitivity tracking of the parameter at
// position ISENPOS, which follows the same paths and carries the
// derivatives of the positions along. A signal stops the run between two
// tracking steps, and so does a particle that takes 1000 steps in a row
// without a change of its position or time.
void OBS1ADV2P(Simulation& sim, int ISENPOS);

}  // namespace vld
