// The terms of the formulate phase that block-centred and layer-property
// flow add alike in every outer iteration: storage in transient periods and
// the vertical-flow correction of convertible layers. Heads are compared with
// cell tops in single precision.
#pragma once

#include <cstdint>

#include "flow/flow_layers.hpp"

namespace vld {

// Storage terms for every active cell: primary storage (STOPRIM, a capacity
// per cell) in layers that are not convertible; in convertible layers the
// switch between primary and secondary storage (STOSEC, one plane per
// convertible layer) at the cell top, for the start and the end of the step.
// Soil cells of convertible layers take none.
void storage_terms(float* HEADCOEF, float* RIGHTSIDE, const float* HPREV, const float* STOPRIM, const float* STOSEC,
                   const double* HNEW, const std::int32_t* IBOUND, const float* BOTELEV, float DELT, int NUMCOL,
                   int NUMROW, int NUMLAY, const FlowLayers& layers);

// Vertical-flow correction: the flow between an active cell and a cell of a
// convertible layer below the first whose head is below its top does not
// depend on that head; RIGHTSIDE of both cells takes the difference. A soil
// cell below is never corrected for, in either equation.
void vertical_flow_correction(float* RIGHTSIDE, const double* HNEW, const std::int32_t* IBOUND, const float* CV,
                              const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, const FlowLayers& layers);

}  // namespace vld
