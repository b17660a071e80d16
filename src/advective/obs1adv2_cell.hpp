// What the velocities of a particle's cell were formed from, kept by the
// velocity routine for the derivatives of a sensitivity tracking, and the
// routines of those derivatives.
#pragma once

#include <cstdint>
#include <vector>

#include "unitflow/gwf1huf2.hpp"

namespace vld {

struct Simulation;
struct AdvParticle;
struct ParameterTables;
struct BoundaryList;

// Cell (J, I, K) and its faces X1, X2 (columns J-1, J+1), Y1, Y2 (rows I-1,
// I+1), Z2 (layer above), Z1 (layer below).
struct CellFlowTerms {
    int J = 0, I = 0, K = 0;
    std::int64_t ic = 0;                                         // the cell's 0-based index
    float H = 0;                                                 // the cell's head (single precision)
    float hx1 = 0, hx2 = 0, hy1 = 0, hy2 = 0, hz2 = 0, hz1 = 0;  // neighbour heads
    // The conductances the face flows were formed with (the unit's when
    // tracking by unit) and the vertical ones.
    float cx1 = 0, cx2 = 0, cy1 = 0, cy2 = 0, cz2 = 0, cz1 = 0;
    int fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;  // neighbour flags (IBOUND, 0 outside the grid)
    float QX1 = 0, QX2 = 0, QY1 = 0, QY2 = 0;
    float THX1 = 1, THX2 = 1, THY1 = 1, THY2 = 1;
    // Whether the saturated thickness of the cell and of each flagged
    // neighbour follows its head (a convertible layer, head below the top).
    bool free_c = false, free_x1 = false, free_x2 = false, free_y1 = false, free_y2 = false;
    // The saturated thicknesses of the cell and its flagged neighbours.
    float tc = 1, tx1 = 1, tx2 = 1, ty1 = 1, ty2 = 1;
    float PORC = 0, AREAX = 0, AREAY = 0, AREAZ = 0;
    // Tracking by unit: the transmissivities the unit conductances were
    // formed from.
    UnitFaceTransmissivities unit_tx;
};

// Conductance derivatives of the six faces of cell (J, I, K) with respect to
// the layer-property parameter IP ("HK  ", "HANI", "VK  ", "VANI", "VKCB"),
// summed over its clusters: DC[0] CR(J-1), DC[1] CR(J), DC[2] CC(I-1),
// DC[3] CC(I), DC[4] CV(K-1), DC[5] CV(K). Horizontal faces whose two cells
// are active take the derivative of the harmonic-mean conductance (of the
// barrier's series conductance where a barrier lies on the face).
void SOBS1ADV2LPF(Simulation& sim, float DC[6], int I, int J, int K, int IP);

// The per-entry factors G of the active list of package list L (NNONPAR
// entries read for the period, then the blocks of the activated
// parameters) for parameter IP: the conductance factor (the record's field
// conductance_field, the package's COND) of the parameter's definition
// record where the entry is a copy of it, else 0.
void entry_conductance_factors(const ParameterTables& par, int IP, const BoundaryList& L, int NNONPAR,
                               int conductance_field, std::vector<float>& G);

// Sets up the parameter of a tracking (position 0: the forward tracking):
// its index, type and log flag, the conductance factors of its package's
// entries, and the warning that tracking by unit gives a conductance
// parameter no face-flow derivatives.
void begin_sensitivity_tracking(Simulation& sim, int ISENPOS);

// The derivatives of the velocities of the particle's cell in a sensitivity
// tracking (the boundary-package parts already in DVZ2 and DVZ1).
void cell_velocity_derivatives(Simulation& sim, AdvParticle& p, const CellFlowTerms& c);

}  // namespace vld
