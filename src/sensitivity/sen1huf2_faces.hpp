// The grid as the unit-flow sensitivity routines read it, and the
// derivatives of one face's conductance for one cluster of a unit
// parameter, shared by the sensitivity formulation and the derivatives for
// observations.
#pragma once

#include <cstdint>
#include <string_view>

#include "boundaries/gwf1hfb6_faces.hpp"
#include "unitflow/gwf1huf2.hpp"

namespace vld {

struct Simulation;
struct ParameterTables;
class Units;

namespace huf_faces {

// The arrays and counts the routines read.
struct UnitGrid {
    Units& io;
    const HufTables& T;
    int NUMCOL, NUMROW, NUMLAY, NHGU, out_unit;
    const double* HNEW;
    const std::int32_t* IBOUND;
    const float *HK, *HKCOL, *CV, *DELR, *DELC, *BOTELEV, *UNITGEOM, *GRNDSURF;
    const std::int32_t* ZONEARR;
    int NZONEARR;
    const float* MULTARR;
    int NMULTARR;
    std::int64_t NRC;
    // The barrier list while the barrier package is active, else null.
    const float* BARLIST = nullptr;
    int MAXBARACT = 0, NBARACT = 0;
    // The index of its active records by face (with BARLIST).
    const BarrierFaceIndex* FACES = nullptr;
};
UnitGrid unit_grid(Simulation& sim, const HufTables& T);

// A cluster of a parameter: its unit, zone and multiplier arrays, number.
struct Cluster {
    int u, NZ, NM, ic;
};
// Cluster IC of the parameter tables.
Cluster cluster_of(const ParameterTables& par, int ic);
float cluster_factor(const UnitGrid& g, int J, int I, const Cluster& cl);

struct UnitPiece {
    float thk = 0.0f, top = 0.0f, bot = 0.0f;
};
// Unit u inside the saturated part of layer K at (J,I).
UnitPiece saturated_piece(const UnitGrid& g, int J, int I, int K, int u);

enum class Face { CR, CC };
// What the parameter multiplies in a transmissivity.
enum class HorizontalType { HK, HANI, KDEP };

// The derivative DC of the conductance of one face, the conductance C, the
// head H2 of the second cell and both saturated thicknesses.
struct FaceDerivative {
    float DC = 0.0f, C = 0.0f, THKL1 = 0.0f, THKL2 = 0.0f;
    double H2 = 0.0;
};
// The face between (J,I,K) and its neighbour in the next column (CR) or row
// (CC): F1 the cluster's factor at the first cell, THK1 and THK2 the
// unit's thickness in the saturated parts of the two cells.
FaceDerivative horizontal_derivative(const UnitGrid& g, HorizontalType type, Face face, int I, int J, int K,
                                     const Cluster& cl, float f1, float THK1, float THK2);
// "HK  " along rows or columns, "HANI" along columns, "KDEP" along either.
inline FaceDerivative SSEN1HUF2CH(const UnitGrid& g, Face face, int I, int J, int K, const Cluster& cl, float f1,
                                  float THK1, float THK2) {
    return horizontal_derivative(g, HorizontalType::HK, face, I, J, K, cl, f1, THK1, THK2);
}
inline FaceDerivative SSEN1HUF2CHN(const UnitGrid& g, int I, int J, int K, const Cluster& cl, float f1, float THK1,
                                   float THK2) {
    return horizontal_derivative(g, HorizontalType::HANI, Face::CC, I, J, K, cl, f1, THK1, THK2);
}
inline FaceDerivative SSEN1HUF2CKDEP(const UnitGrid& g, Face face, int I, int J, int K, const Cluster& cl, float f1,
                                     float THK1, float THK2) {
    return horizontal_derivative(g, HorizontalType::KDEP, face, I, J, K, cl, f1, THK1, THK2);
}

// The node-to-node interval between layers K and K+1 at (J,I) as the
// property pass takes it, and unit u's part of it.
struct VerticalInterval {
    float thk = 0.0f, top = 0.0f, bot = 0.0f;
};
VerticalInterval vertical_interval(const UnitGrid& g, int J, int I, int K, int u);
// The derivative of CV(J,I,K) for a cluster on unit u of factor F at the
// cell (0 where the unit has no part of the interval); IBDBELOW receives
// IBOUND below.
float vertical_derivative(const UnitGrid& g, std::string_view parameter_type, int J, int I, int K, int u, float f,
                          int& IBDBELOW);

}  // namespace huf_faces
}  // namespace vld
