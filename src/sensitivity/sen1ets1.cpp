// Sensitivity terms of segmented-evapotranspiration parameters.
#include "boundaries/areal_cells.hpp"
#include "platform/stop.hpp"
#include "sensitivity/areal_terms.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

void SEN1ETS1FM(const ParameterTables& par, int NUMCOL, int NUMROW, int NUMLAY, const float* DELR, const float* DELC,
                const float* MULTARR, int ETSOPT, const std::int32_t* IETS, const std::int32_t* IBOUND,
                float* RIGHTSIDE, const float* ETSS, const float* ETSX, const double* HNEW,
                const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int SENPIDX, int ETSNSEG, const float* PXDP,
                const float* PETM, int NSEGPLANES) {
    if (ETSNSEG >= 2 && NSEGPLANES < ETSNSEG - 1)
        USTOP("SEN1ETS1FM: " + std::to_string(ETSNSEG) + " SEGMENTS NEED " + std::to_string(ETSNSEG - 1) +
              " PLANES OF PXDP AND PETM, BUT THERE ARE " + std::to_string(NSEGPLANES) + " -- STOP EXECUTION");
    const std::int64_t ncr = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for_each_active_instance_column(
        par, SENPIDX, NUMCOL, NUMROW, MULTARR, ZONEARR, NMULTARR, NZONEARR, [&](std::int64_t ic, float m) {
            const std::int64_t cell = areal_stress_cell(ETSOPT, IETS, IBOUND, ic, ncr, NUMLAY);
            if (cell < 0) return;
            const float A = m * DELR[ic % NUMCOL] * DELC[ic / NUMCOL];
            const float h = static_cast<float>(HNEW[cell]);
            const float S = ETSS[ic], X = ETSX[ic];
            if (h >= S) {
                RIGHTSIDE[cell] += A;
                return;
            }
            const float D = S - h;
            if (X <= D) return;
            float f = 0.0f;
            if (ETSNSEG < 2) {
                f = 1.0f - D / X;
            } else {
                // The segment whose depth range holds D: from the upper end
                // (0, 1) through the inner ends to the lower end (1, 0).
                float DU = 0.0f, RU = 1.0f, DL = 1.0f, RL = 0.0f;
                for (int k = 1; k <= ETSNSEG; ++k) {
                    if (k < ETSNSEG) {
                        DL = PXDP[(k - 1) * ncr + ic];
                        RL = PETM[(k - 1) * ncr + ic];
                    } else {
                        DL = 1.0f;
                        RL = 0.0f;
                    }
                    if (static_cast<double>(D) <= static_cast<double>(DL) * static_cast<double>(X)) break;
                    DU = DL;
                    RU = RL;
                }
                const float G = (RU - RL) / (DL - DU);
                f = (DU - D / X) * G + RU;
            }
            RIGHTSIDE[cell] += A * f;
        });
}

}  // namespace vld
