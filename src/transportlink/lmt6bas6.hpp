// Transport link file for the solute-transport program MT3DMS (name-file
// type LMT6).
//
// The set-up reads the link-package input (the link file's name, unit,
// header variant and form), opens the link file, refuses package
// combinations that the chosen header cannot describe and writes the
// header. After the budgets of every time step the flow writers append the
// saturated thickness, face flows, storage and constant-head flows of the
// internal-flow package, and the stress writers the flows of every stress
// package, entry by entry (lmt6_writers.hpp).
//
// The unit and the header variant (IULINK, LINKHDRFLG) belong to the driver
// (context/driver_state.hpp), which gates the writers on them; the form and the unit
// this simulation opened are kept here.
#pragma once

namespace vld {

struct Simulation;

struct Lmt6 {
    int LINKFORM = 0;     // 0 binary, 1 formatted
    int opened_unit = 0;  // the unit this simulation opened its link file on, 0 before
};

// Set-up at the first step of the first period of every pass: sets IULINK
// (0 without the LMT6 type), LINKHDRFLG and LINKFORM, opens (or, in a later
// pass, rewinds) the link file and writes its header. Reads ALLSTEADY.
void LMT6BAS6(Simulation& sim);

}  // namespace vld
