/*
 * Computes the flow between a cell and its neighbours, and tells where the active flow package
 * stores the conductivity of a layer. conductivity_planes and conductivity_array make the same
 * test on the BCF6 unit, so the plane numbers of one fit only the array of the other. Layers left
 * without a plane are reported once, after a caller has marked them in KHMISSING.
 */
#include "unsaturated/unz_cells.hpp"

#include "context/simulation.hpp"
#include "flow/gwf1bcf6.hpp"

namespace vld {

float cell_face_outflow(const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                        const float* CV, int NUMCOL, int NUMROW, int NUMLAY, int J, int I, int K, bool TO_FIXED_HEADS) {
    const std::int64_t NC = NUMCOL, NRC = NC * NUMROW;
    const std::int64_t n = (K - 1) * NRC + (I - 1) * NC + (J - 1);
    float Q = 0.0f;
    auto face = [&](std::int64_t m, float conductance) {
        if (IBOUND[m] > 0 || (TO_FIXED_HEADS && IBOUND[m] < 0))
            Q += static_cast<float>(HNEW[n] - HNEW[m]) * conductance;
    };
    // A conductance is stored with the lower-numbered cell of the pair, so the left, back and
    // upper faces take the neighbour's entry and the other three the cell's own.
    if (J > 1) face(n - 1, CR[n - 1]);
    if (J < NUMCOL) face(n + 1, CR[n]);
    if (I > 1) face(n - NC, CC[n - NC]);
    if (I < NUMROW) face(n + NC, CC[n]);
    if (K > 1) face(n - NRC, CV[n - NRC]);
    if (K < NUMLAY) face(n + NRC, CV[n]);
    return Q;
}

void conductivity_planes(Simulation& sim, int* KHPLANE) {
    const bool bcf = sim.TYPEUNIT[slot::BCF6] > 0;
    int plane = 0;
    for (int K = 1; K <= sim.NUMLAY; ++K) {
        if (!bcf) {
            KHPLANE[K - 1] = K;
        } else if (bcf_head_dependent(sim.bcf.BCFTYP[K])) {
            // Planes are numbered without gaps: layers of types 1, 0 and 3 get 1, 0 and 2.
            KHPLANE[K - 1] = ++plane;
        } else {
            KHPLANE[K - 1] = 0;
        }
    }
}

const float* conductivity_array(Simulation& sim) {
    if (sim.TYPEUNIT[slot::BCF6] > 0) return sim.RX.ptr(sim.bcf.loc.BCFHY);
    return sim.X.ptr(sim.lpf.HK);
}

void warn_layers_without_conductivity(Units& io, int out_unit, int NUMLAY, int* KHMISSING, std::string_view package,
                                      std::string_view what) {
    for (int K = 1; K <= NUMLAY; ++K) {
        if (KHMISSING[K - 1] != 1) continue;
        KHMISSING[K - 1] = 2;
        io.write(out_unit,
                 "(1X/1X,'WARNING (',A,'): LAYER',I4,' OF BLOCK-CENTRED FLOW HAS NO HYDRAULIC CONDUCTIVITY',"
                 "' (LAYER TYPE 0 OR 2): ITS CELLS TAKE NO ',A)",
                 package, K, what);
    }
}

}  // namespace vld
