// Layer-property flow: preparation of each pass once the property arrays
// hold their values (elimination of unconnected cells and the conductances
// that do not depend on head).
#include <string>

#include "flow/gwf1lpf1.hpp"
#include "flow/gwf1lpf1_cells.hpp"
#include "context/simulation.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"

namespace vld {

using lpf_cells::Grid;

static_assert(LayerInts::size() == MXLAY, "per-layer tables hold one entry per possible layer");

LpfTables lpf_tables(const Simulation& sim) {
    const Gwf1Lpf1& l = sim.lpf;
    return LpfTables{sim.BOTIDX, sim.CBDFLAG, l.LAYTYP, l.LAYAVG, l.CHANI, l.LAYVKA, l.LAYWET};
}

namespace {

// A cell that takes part in flow now or may once it rewets.
bool may_conduct(const std::int32_t* IBOUND, const float* WETDRY, const Grid& g, int J, int I, int K,
                 const LpfTables& T) {
    if (IBOUND[g.at(J, I, K)] != 0) return true;
    return T.LAYWET[K] != 0 && WETDRY[g.at(J, I, T.LAYWET[K])] != 0.0f;
}

// Horizontal anisotropy given cell by cell must not be 0 in both cells of a
// front face that both conduct: the interblock mean of the two scaled
// transmissivities is undefined there, and the run stops naming the cells
// (on the screen as well). A zero on one side only closes the face and is
// valid.
void check_anisotropy(Units& io, const std::int32_t* IBOUND, const float* HK, const float* HANI, const float* WETDRY,
                      int NUMCOL, int NUMROW, int NUMLAY, int IULIST, const LpfTables& T) {
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    for (int K = 1; K <= NUMLAY; ++K) {
        if (T.CHANI[K] > 0.0f) continue;
        const int plane = static_cast<int>(-T.CHANI[K]);
        for (int I = 1; I < NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                if (HANI[g.at(J, I, plane)] != 0.0f || HANI[g.at(J, I + 1, plane)] != 0.0f) continue;
                if (HK[g.at(J, I, K)] == 0.0f || HK[g.at(J, I + 1, K)] == 0.0f) continue;
                if (!may_conduct(IBOUND, WETDRY, g, J, I, K, T) || !may_conduct(IBOUND, WETDRY, g, J, I + 1, K, T))
                    continue;
                const std::string first = std::to_string(K) + "," + std::to_string(I) + "," + std::to_string(J);
                const std::string second = std::to_string(K) + "," + std::to_string(I + 1) + "," + std::to_string(J);
                stop_with_message(io, IULIST,
                                  "HORIZONTAL ANISOTROPY (HANI) IS 0 IN BOTH CELLS (LAYER,ROW,COL) " + first + " AND " +
                                      second +
                                      ": THE CONDUCTANCE BETWEEN THEM IS UNDEFINED -- STOP EXECUTION "
                                      "(SGWF1LPF1N)");
            }
        }
    }
}

}  // namespace

void check_property_signs(Simulation& sim) {
    const Gwf1Lpf1& lpf = sim.lpf;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    const LpfTables T = lpf_tables(sim);
    const std::int32_t* IBOUND = sim.IBOUND();
    const float* WETDRY = sim.X.ptr(lpf.WETDRY);
    const float* BOTELEV = sim.BOTELEV();
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const int IN = sim.TYPEUNIT[slot::LPF];

    // Plane P of the array at LOC, for layer K (and K2, the layer below a
    // confining bed, when not 0). STORAGE 1 or 0: the array holds storage
    // capacities of specific storage or yield, whose sign is that of the
    // value given.
    auto check = [&](std::int32_t loc, int P, int K, int K2, std::string_view label, std::string_view type,
                     bool by_parameters, int storage) {
        const float* A = sim.X.ptr(loc) + g.at(1, 1, P);
        const int top = T.BOTIDX[K] - 1, bot = T.BOTIDX[K];
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t c2 = g.at(J, I, 1);
                float v = A[c2];
                if (storage >= 0 && v != 0.0f) {
                    float factor = DELR[J - 1] * DELC[I - 1];
                    if (storage == 1) factor *= BOTELEV[g.slice(J, I, top)] - BOTELEV[g.slice(J, I, bot)];
                    v = factor != 0.0f ? v / factor : 0.0f;
                }
                if (!(v < 0.0f)) continue;
                if (!may_conduct(IBOUND, WETDRY, g, J, I, K, T)) continue;
                if (K2 > 0 && !may_conduct(IBOUND, WETDRY, g, J, I, K2, T)) continue;
                std::string source = "THE LPF FILE";
                if (by_parameters) {
                    const int ip = array_parameter_at_cell(sim, type, K, c2, NUMCOL, NUMROW, sim.MULTARR(),
                                                           sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR);
                    if (ip > 0) source = "PARAMETER " + std::string(sim.par.PARNAM[ip].trimmed()) + " OF THE LPF FILE";
                }
                const std::string value(trim_blanks(fmt::sprint("(1P,G12.5)", v)));
                stop_with_message(sim.io, sim.IULIST,
                                  "NEGATIVE " + std::string(trim_blanks(label)) + " AT (LAYER,ROW,COL) (" +
                                      std::to_string(K) + "," + std::to_string(I) + "," + std::to_string(J) +
                                      "): " + value + " SET BY " + source + " \"" + sim.io.name_of(IN) + "\" ON UNIT " +
                                      std::to_string(IN) + " -- STOP EXECUTION (GWF1LPF1SP)");
            }
        }
    };
    for (int K = 1; K <= NUMLAY; ++K) {
        check(lpf.HK, K, K, 0, "HYD. COND. ALONG ROWS", "HK  ", lpf.hk_defined, -1);
        if (lpf.CHANI[K] <= 0.0f)
            check(lpf.HANI, static_cast<int>(-lpf.CHANI[K]), K, 0, "HORIZ. ANI. (COL./ROW)", "HANI", lpf.hani_defined,
                  -1);
        if (lpf.LAYVKA[K] == 0)
            check(lpf.VKA, K, K, 0, "VERTICAL HYD. COND.", "VK  ", lpf.vk_defined, -1);
        else
            check(lpf.VKA, K, K, 0, "HORIZ. TO VERTICAL ANI.", "VANI", lpf.vani_defined, -1);
        if (sim.SIMCLASS != 0) {
            check(lpf.STOPRIM, K, K, 0, "SPECIFIC STORAGE", "SS  ", lpf.ss_defined, 1);
            if (lpf.LAYTYP[K] != 0) check(lpf.STOSEC, lpf.LAYTYP[K], K, 0, "SPECIFIC YIELD", "SY  ", lpf.sy_defined, 0);
        }
        if (K < NUMLAY && sim.CBDFLAG[K] != 0)
            check(lpf.VKCB, sim.CBDFLAG[K], K, K + 1, "QUASI3D VERT. HYD. COND.", "VKCB", lpf.vkcb_defined, -1);
    }
}

void SGWF1LPF1N(Units& io, double* HNEW, std::int32_t* IBOUND, float* CR, float* CC, float* CV, const float* HK,
                const float* HANI, const float* VKA, const float* VKCB, const float* DELR, const float* DELC,
                int NUMCOL, int NUMROW, int NUMLAY, int IULIST, float* WETDRY, const float* BOTELEV, int NBOTELEV,
                const LpfTables& T, const std::int32_t* SOILTYP, float HEADDRY) {
    const Grid g(NUMCOL, NUMROW, NUMLAY);

    // 1. Cells whose conductivities connect them to nothing become inactive.
    for (int K = 1; K <= NUMLAY; ++K) {
        const int wet_plane = T.LAYWET[K];
        const int bed_below = K < NUMLAY ? T.CBDFLAG[K] : 0;
        const int bed_above = K > 1 ? T.CBDFLAG[K - 1] : 0;
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t c = g.at(J, I, K);
                if (!may_conduct(IBOUND, WETDRY, g, J, I, K, T)) continue;
                if (HK[c] != 0.0f) continue;
                const bool vertical_link = NUMLAY > 1 && VKA[c] != 0.0f &&
                                           ((bed_below != 0 && VKCB[g.at(J, I, bed_below)] != 0.0f) ||
                                            (bed_above != 0 && VKCB[g.at(J, I, bed_above)] != 0.0f));
                if (vertical_link) continue;
                IBOUND[c] = 0;
                HNEW[c] = static_cast<double>(888.88f);
                if (wet_plane != 0) WETDRY[g.at(J, I, wet_plane)] = 0.0f;
                io.write(IULIST,
                         "(1X,'NODE (LAYER,ROW,COL) ',I3,2(1X,I5),' ELIMINATED BECAUSE ALL HYDRAULIC'"
                         "/' CONDUCTIVITIES TO NODE ARE 0')",
                         K, I, J);
            }
        }
    }

    check_anisotropy(io, IBOUND, HK, HANI, WETDRY, NUMCOL, NUMROW, NUMLAY, IULIST, T);

    // 2. Horizontal conductances of confined layers, from the full thickness.
    for (int K = 1; K <= NUMLAY; ++K) {
        if (T.LAYTYP[K] != 0) continue;
        SGWF1LPF1HCOND(io, HNEW, IBOUND, CR, CC, HK, HANI, DELR, DELC, BOTELEV, NBOTELEV, K, 0, 0, 0, NUMCOL, NUMROW,
                       NUMLAY, IULIST, WETDRY, 0.0f, 0, 0, HEADDRY, T, SOILTYP);
    }
    // 3. Vertical conductances between two confined layers; those next to a
    // convertible layer are formed in every outer iteration.
    for (int K = 1; K <= NUMLAY - 1; ++K) {
        if (T.LAYTYP[K] != 0 || T.LAYTYP[K + 1] != 0) continue;
        SGWF1LPF1VCOND(io, CV, HK, VKA, VKCB, IBOUND, BOTELEV, NBOTELEV, K, NUMCOL, NUMROW, NUMLAY, HNEW, DELR, DELC,
                       IULIST, T, SOILTYP);
    }
}

}  // namespace vld
