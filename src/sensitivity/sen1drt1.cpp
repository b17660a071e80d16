// Sensitivity terms of parameters of drains with return flow.
#include "boundaries/list_engine.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

void SEN1DRT1FM(const ParameterTables& par, int LISTMAX, const float* DRTLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN,
                int IDRTFL) {
    for_each_active_instance_entry(par, SENPIDX, DRTLIST, LISTMAX, RECLEN, NUMCOL, NUMROW, IBOUND,
                                   [&](const float* rec, std::int64_t cell) {
                                       const double h = HNEW[cell];
                                       const float E = rec[3], Cf = rec[4];
                                       if (!(h > static_cast<double>(E))) return;
                                       const double t = (static_cast<double>(E) - h) * static_cast<double>(Cf);
                                       RIGHTSIDE[cell] = static_cast<float>(RIGHTSIDE[cell] - t);
                                       // Without the return-flow option a record has no recipient fields.
                                       if (IDRTFL <= 0) return;
                                       const ListCell r{static_cast<int>(rec[5]), static_cast<int>(rec[6]),
                                                        static_cast<int>(rec[7])};
                                       if (r.K == 0) return;
                                       // The recipient takes its share whatever its IBOUND; a recipient
                                       // outside the grid takes nothing.
                                       if (r.K < 1 || r.K > NUMLAY || r.I < 1 || r.I > NUMROW || r.J < 1 ||
                                           r.J > NUMCOL)
                                           return;
                                       const float P = rec[8];
                                       const float t2 =
                                           static_cast<float>((h - static_cast<double>(E)) * static_cast<double>(P * Cf));
                                       float& rr = RIGHTSIDE[cell_index(r, NUMCOL, NUMROW)];
                                       rr -= t2;
                                   });
}

}  // namespace vld
