// Sensitivity terms of the horizontal-flow barriers: the right-hand side of
// a barrier parameter ("HFB "), and the correction that turns the derivative
// of a face conductance formed without barriers into that of the conductance
// the barrier package leaves.
//
// BARLIST is the barrier package's HFBLIST (HFB_RECLEN reals per record,
// the fields of hfblist: layer, row and column of the first cell, row and
// column of the second, hydraulic characteristic HYDCHR, face conductance
// before the barrier FACE_COND); records 1..NBARNOPAR
// are the barriers not defined by parameters, NBARNOPAR+1..NBARACT those of
// the activated parameters, NBARACT+1..MAXBARACT unused (zero), and
// MAXBARACT+1..MAXBARLIST the parameters' definitions.
#pragma once

#include <cstdint>
#include <string_view>

#include "boundaries/gwf1hfb6_faces.hpp"

namespace vld {

struct Simulation;
struct ParameterTables;

// Replaces DC, the derivative of the conductance C of the face from cell
// (J, I, K) to the next column ("CR") or row ("CC"), by the derivative of
// the barrier's series conductance C TDW / (C + TDW) when one of the active
// records 1..NBARACT lies on that face (the first one, its cells in either
// order): TDW^2 DC / (TDW + C)^2 with TDW = hydraulic characteristic x
// (THK1 + THK2) / 2 x face width. THK1 and THK2 are the saturated
// thicknesses of the cell and its neighbour that C was formed with. Without
// a barrier, or when TDW + C is 0, DC is left as it is.
// The saturated thickness of a cell as the barrier package takes it in a
// layer whose thickness follows the head: from the bottom to the head (single
// precision) or the top, never below 0.
float barrier_cell_thickness(double HNEW, float TOP, float BOT);

// The change of the series conductance C0 TDW / (C0 + TDW) of the barrier
// record REC (C0 its FACE_COND, the face conductance before the barrier;
// TDW = HYDCHR x THK x W, THK the mean of the cells' thicknesses, W the face
// width) when C0 changes by dC0 and THK by dTHK; 0 when C0 + TDW is 0.
double barrier_series_derivative(const float* rec, double THK, double W, double dC0, double dTHK);

void SSEN1HFB6MD(float C, std::string_view SELECTOR, float& DC, const float* DELC, const float* DELR,
                 const float* BARLIST, int I, int J, int K, int MAXBARACT, int NUMCOL, int NBARACT, int NUMROW,
                 float THK1, float THK2);
// DC corrected as above for the barrier record REC on its face.
void barrier_face_derivative(const float* REC, float C, float& DC, const float* DELC, const float* DELR, float THK1,
                             float THK2);

// The same, the face's barrier found through FACES, the index of BARLIST's
// active records (inline: most faces hold no barrier).
inline void SSEN1HFB6MD(float C, std::string_view SELECTOR, float& DC, const float* DELC, const float* DELR,
                        const float* BARLIST, const BarrierFaceIndex& FACES, int I, int J, int K, int NBARACT,
                        float THK1, float THK2) {
    if (const float* rec = active_barrier_on_face(FACES, BARLIST, NBARACT, I, J, K, SELECTOR == "CR"))
        barrier_face_derivative(rec, C, DC, DELC, DELR, THK1, THK2);
}

// Gives each definition record of parameter SENPIDX the face conductance
// FACE_COND of the first active parameter record on the same face holds
// (records NBARNOPAR+1..MAXBARACT, compared field by field); a definition
// without one keeps its FACE_COND.
void SSEN1HFB6FC(const ParameterTables& par, float* BARLIST, int SENPIDX, int MAXBARACT, int MAXBARLIST, int NBARNOPAR);

// The derivative, with respect to its parameter's value VALUE, of the
// conductance of the face that barrier definition record DEF lies on
// (FACE_COND the face conductance without the barrier, as SSEN1HFB6FC
// leaves it):
// C0^2 G W / S^2 as below; 0 when either cell is inactive or S = 0.
float barrier_conductance_derivative(const float* DEF, float VALUE, const float* BOTELEV, const float* DELC,
                                     const float* DELR, const double* HNEW, int NUMCOL, int NUMROW, const int* LAYHDEP,
                                     const std::int32_t* IBOUND, const int* BOTIDX);

// The terms of barrier parameter SENPIDX: for each of its definition records
// whose two cells are not inactive, the derivative C0^2 G W / S^2 of the
// barrier's series conductance (C0 the saved face conductance, G the
// derivative of the barrier conductance per unit width, W the face width,
// S = TDW W + C0) times the head difference, added to the first cell and
// taken from the second. In a layer whose LAYHDEP is positive the cell
// thicknesses follow the heads (never below 0). A record with S = 0 adds
// nothing.
void SEN1HFB6FM(const ParameterTables& par, const float* BOTELEV, const float* DELC, const float* DELR,
                const double* HNEW, float* BARLIST, int SENPIDX, int MAXBARACT, int MAXBARLIST, int NBOTELEV,
                int NUMCOL, int NUMLAY, int NUMROW, float* RIGHTSIDE, const int* LAYHDEP, int NBARNOPAR,
                const std::int32_t* IBOUND, const int* BOTIDX);
void SEN1HFB6FM(Simulation& sim);

}  // namespace vld
