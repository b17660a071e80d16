// Interpolation of a head observation between the cell that holds it and
// its neighbours.
//
// An observation lies in cell (row I, column J) at offsets ROFF and COFF from
// the cell centre, as fractions of the cell's widths DELC(I) and DELR(J).
// Its value is c1 x the own cell + c2 x the column neighbour (J + CDIR) +
// c3 x the row neighbour (I + RDIR) + c4 x the diagonal cell, in each of
// its layers.
#pragma once

#include <cstdint>

namespace vld {

struct Simulation;

// The head-observation arrays of a simulation, observation N at index N-1
// (HOBREC 5 and HOBCOEF 4 values per observation, MLAY and MLPR MAXM per
// multilayer record).
struct HeadObservationArrays {
    std::int32_t* HOBREC;
    std::int32_t* HOBRDIR;
    std::int32_t* HOBCDIR;
    std::int32_t* MLAY;
    float* HOBCOFF;
    float* HOBROFF;
    float* HOBCOEF;
    float* MLPR;
};
HeadObservationArrays head_observation_arrays(Simulation& sim);

// Coefficient rule: COEF (4 values) and, where the interpolation does not go
// across rows or columns, RDIR or CDIR 0, for the neighbours I1 = I + RDIR
// and J1 = J + CDIR and their presence. DELR and DELC are indexed from
// element 0 (column 1, row 1).
void SOBS1BAS6HBF(int I, int J, int I1, int J1, float ROFF, float COFF, bool row_present, bool column_present,
                  bool diagonal_present, const float* DELR, const float* DELC, float* COEF, int& RDIR, int& CDIR);

// The set-up at input: the neighbours from the signs of the offsets, an
// offset set to 0 where its neighbour lies outside the grid, then the rule.
void SOBS1BAS6HIA(int I, int J, float& ROFF, float& COFF, int NUMCOL, int NUMROW, const float* DELR, const float* DELC,
                  float* COEF, int& RDIR, int& CDIR);

// The re-picking during the simulation: as the set-up, except that a
// neighbour (the diagonal cell too) counts only when IBOUND in layer LAYER
// is not 0 there. IBOUND covers the whole grid.
void SOBS1BAS6HIB(int I, int J, int LAYER, float& ROFF, float& COFF, int NUMCOL, int NUMROW, const float* DELR,
                  const float* DELC, const std::int32_t* IBOUND, float* COEF, int& RDIR, int& CDIR);

}  // namespace vld
