// Sensitivity terms of evapotranspiration parameters.
#include "boundaries/areal_cells.hpp"
#include "sensitivity/areal_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

void SEN1EVT6FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int EVTOPT, const std::int32_t* IEVT, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const float* SURF, const float* EXDP, const double* HNEW,
                const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int SENPIDX) {
    const std::int64_t ncr = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for_each_active_instance_column(par, SENPIDX, NUMCOL, NUMROW, MULTARR, ZONEARR, NMULTARR, NZONEARR,
                                    [&](std::int64_t ic, float m) {
                                        const std::int64_t cell = areal_stress_cell(EVTOPT, IEVT, IBOUND, ic, ncr, NUMLAY);
                                        if (cell < 0) return;
                                        const float A = m * DELR[ic % NUMCOL] * DELC[ic / NUMCOL];
                                        const float h = static_cast<float>(HNEW[cell]);
                                        const float S = SURF[ic], X = EXDP[ic];
                                        if (h >= S) {
                                            RIGHTSIDE[cell] += A;
                                            return;
                                        }
                                        const float D = S - h;
                                        if (X <= D) return;
                                        RIGHTSIDE[cell] += (h / X - (S - X) / X) * A;
                                    });
}

}  // namespace vld
