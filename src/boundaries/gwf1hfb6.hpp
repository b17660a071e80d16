// Horizontal-flow barrier package: thin walls of low conductivity on faces
// between horizontally adjacent cells of one layer, from the HFB6 file,
// optionally grouped into list parameters of type "HFB". A barrier adds no
// term to the equations; it lowers the face conductance (CR between two
// cells of a row, CC between two cells of a column) that the flow package
// formed, by putting its own conductance in series with it.
#pragma once

#include <cstdint>
#include <string_view>

#include "boundaries/gwf1hfb6_faces.hpp"
#include "boundaries/list_package.hpp"

namespace vld {

struct Simulation;

// The fields of a barrier record, numbered from 1 (list_field(rec,
// hfblist::HYDCHR)); item 3 of docs/input/hfb6.md names the fields read in
// this order (tests/docs/test_record_fields.cpp).
namespace hfblist {
inline constexpr int LAYER = 1;
// The row and column of the first cell and of the second (after the check:
// the smaller row and column first).
inline constexpr int IROW1 = 2, ICOL1 = 3, IROW2 = 4, ICOL2 = 5;
// The hydraulic characteristic: for a parameter's entry its factor, and
// once activated the factor times the parameter's value.
inline constexpr int HYDCHR = 6;
// Not read: the face conductance before the barrier was last applied (0
// until then).
inline constexpr int FACE_COND = 7;
}  // namespace hfblist

// Values per barrier record of HFBLIST.
inline constexpr int HFB_RECLEN = hfblist::FACE_COND;

// The layer and the two cells of a barrier record, truncated to integers.
struct BarrierCells {
    int K, I1, J1, I2, J2;
    bool operator==(const BarrierCells&) const = default;
};
inline BarrierCells barrier_cells(const float* rec) {
    return {static_cast<int>(list_field(rec, hfblist::LAYER)), static_cast<int>(list_field(rec, hfblist::IROW1)),
            static_cast<int>(list_field(rec, hfblist::ICOL1)), static_cast<int>(list_field(rec, hfblist::IROW2)),
            static_cast<int>(list_field(rec, hfblist::ICOL2))};
}

// The barrier list HFBLIST in RX: MXBARLST records of HFB_RECLEN reals, the
// fields of hfblist. Records 1..NBARDIR are the barriers listed directly, NBARDIR+1..MXBARACT
// the entries of the parameters activated in the pass (NBARACT active in
// all), MXBARACT+1..MXBARLST the definitions of every parameter. The
// sensitivity process reads this layout (its BARLIST, NBARNOPAR,
// MAXBARACT and MAXBARLIST are HFBLIST, NBARDIR, MXBARACT and MXBARLST).
struct Gwf1Hfb6 {
    std::int32_t HFBLIST = 1;        // location in RX
    int NBARPAR = 0;                 // parameters
    int MXBARPAR = 0;                // most barriers defined by parameters
    int NBARDIR = 0;                 // barriers listed directly
    int MXBARACT = 0;                // NBARDIR + MXBARPAR
    int MXBARLST = 0;                // MXBARACT + MXBARPAR
    int NBARACT = 0;                 // active barriers
    int IBARPRT = 0;                 // 1: NOPRINT, the lists are not printed
    int first_parameter_record = 1;  // MXBARACT + 1
    BarrierFaceIndex faces;          // the active barriers by face, built with the active list
};

// The one option word of item 1, after the counts (the docs test holds the
// Options table of the package's page to it).
inline constexpr std::string_view HFB_NOPRINT = "NOPRINT";

// Allocate phase of every pass: item 1 (counts and NOPRINT), the list in RX.
void GWF1HFB6ALP(Simulation& sim);
// Read-and-prepare phase of pass IPASS: the parameter definitions, the
// barriers listed directly, the parameters activated, and the barriers of
// layers whose conductances do not depend on head applied to CR and CC.
void GWF1HFB6RPPA(Simulation& sim, int IPASS);
// Every outer iteration, after the flow package has formed the conductances
// of its head-dependent layers: the barriers of those layers, with the
// saturated thickness of the current heads.
void GWF1HFB6FM(Simulation& sim);

// Reads COUNT barrier records into HFBLIST from record FIRST on (free
// format; an EXTERNAL or OPEN/CLOSE line and an SFAC line may come first);
// print_flag 1 prints them on out_unit under HEADING.
void SGWF1HFB6RL(Simulation& sim, int COUNT, float* HFBLIST, int FIRST, int MXBARLST, int IN, int out_unit,
                 const char* HEADING, int print_flag);
// Orders the two cells of records FIRST..LAST (smaller row and column
// first) and stops the run, after reporting every one, when a record's
// cells are not neighbours in one row or one column.
void SGWF1HFB6CK(Simulation& sim, float* HFBLIST, int FIRST, int LAST, int out_unit);
// Applies records FIRST..LAST of the layers whose conductances do not
// depend on head.
void SGWF1HFB6MC(Simulation& sim, float* HFBLIST, int FIRST, int LAST, int out_unit);

}  // namespace vld
