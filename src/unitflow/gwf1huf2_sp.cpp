// Hydrogeologic-unit flow: the property pass, which cuts the units at the
// layer boundaries cell by cell and gives every cell its equivalent
// conductivities, vertical resistances and primary storage.
//
// Elevations are single precision; a head is compared with an elevation in
// double precision and used in single precision.
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "context/simulation.hpp"
#include "flow/flow_units.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_cells.hpp"
#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

using huf_cells::Column;

namespace {

// A unit or a piece of one thinner than this counts for nothing.
constexpr float THIN = 1.0e-4f;

// Ends the run with the cell and unit whose conductivity is 0. LEAD names the quantity at fault.
// Since it does not return, callers can divide by the tested value on the very next line.
[[noreturn]] void resistance_stop(Units& io, int IULIST, std::string_view lead, int J, int I, int NU) {
    io.write(IULIST,
             "(/,/,2X,A,I3,' of row ',I3,' of unit ',I3,' and vertical conductance cannot be calculated',"
             "' (STOP SGWF1HUF2VKA)')",
             lead, J, I, NU);
    USTOP(" ");
}

}  // namespace

// Finds the layers KT to KB that hold the saturated part of a unit and cuts TOPU and BOTU to that
// part. IFLG is 0 on success and 1 when nothing is left; KT may be set even then, so test IFLG
// first. For layers from 20 to 10 and 10 to 0 with saturated tops of 15 and 10, a unit from 18 to
// 4 becomes 15 to 4 in layers 1 to 2.
void SGWF1HUF2HSRCH(int NUMCOL, int NUMROW, int NUMLAY, const float* BOTELEV, int /*NBOTELEV*/, int I, int J,
                    float& TOPU, float& BOTU, const double* HNEW, const std::int32_t* IBOUND, int& KT, int& KB,
                    int& IFLG, const HufTables& T) {
    const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
    IFLG = 1;
    KT = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        if (!col.active(K)) continue;
        const float S = col.saturated_top(K), Z = col.bot(K);
        // The top must lie strictly above the layer's bottom. A unit whose top is exactly on that
        // bottom has nothing in this layer, and the search goes on to the next one.
        if (!(TOPU > S) && TOPU > Z) {
            KT = K;
            break;
        }
        // The unit starts above the water of this layer, so the dry part is cut off. A unit that
        // begins in an inactive layer is cut here as well, at the first active layer below.
        if (TOPU > S) {
            TOPU = S;
            KT = K;
            break;
        }
    }
    // After the cut the top can fall to the unit's bottom or under it. A unit from 19 to 16 over
    // water at 15 ends with TOPU = 15 and is reported as dry.
    if (KT == 0 || TOPU <= BOTU) return;
    for (int K = KT; K <= NUMLAY; ++K) {
        if (!col.active(K)) continue;
        const float S = col.saturated_top(K), Z = col.bot(K);
        // Here the layer's bottom is included, the reverse of the rule for the top, so a unit
        // ending exactly on a boundary does not reach into the layer below.
        if (!(BOTU > S) && !(BOTU < Z)) {
            KB = K;
            IFLG = 0;
            return;
        }
        // This cannot happen at KT itself, where the bottom is already below a top no higher than
        // the saturated one. KB is therefore never above KT.
        if (BOTU > S) {
            // The unit ends above the water table of layer K, or in a gap
            // above it.
            KB = K - 1;
            BOTU = col.top(K);
            IFLG = 0;
            return;
        }
        // A unit reaching below the grid is cut at the bottom of the lowest layer.
        if (K == NUMLAY && BOTU < Z) {
            KB = NUMLAY;
            BOTU = Z;
            IFLG = 0;
            return;
        }
    }
    // The lowest layer is inactive: the unit ends in the lowest active one.
    for (int K = NUMLAY; K >= KT; --K) {
        // KT is active, so this upward search finds a layer at the latest there.
        if (!col.active(K)) continue;
        KB = K;
        BOTU = col.bot(K);
        IFLG = 0;
        return;
    }
}

// The vertical counterpart works on intervals between nodes: interval K runs from the node of
// layer K to its lower node. TOPU and BOTU are not cut here, so callers clip them for each
// interval. With nodes at 15 and 5 in a two-layer column, a unit from 18 to 8 gives KT = KB = 1,
// and one from 12 to 2 gives KT = 1 and KB = 2. A single layer has no interval, and IFLG stays 1.
void SGWF1HUF2VSRCH(int NUMCOL, int NUMROW, int NUMLAY, const float* BOTELEV, int /*NBOTELEV*/, int I, int J,
                    float TOPU, float BOTU, const double* HNEW, const std::int32_t* IBOUND, int& KT, int& KB, int& IFLG,
                    const HufTables& T) {
    const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
    IFLG = 1;
    KT = 0;
    for (int K = 1; K <= NUMLAY - 1; ++K) {
        // An interval conducts only between two active cells, so the search for the top skips the
        // others.
        if (!col.active(K) || !col.active(K + 1)) continue;
        const float N1 = col.node(K), N2 = col.lower_node(K);
        if (TOPU > N1 && !(BOTU < N1)) return;  // above the node of the first active pair
        // The first interval is one whose upper node lies inside the unit or one that contains the
        // unit's top. A unit wholly below the last lower node matches neither, and KT stays 0.
        if ((TOPU > N1 && BOTU < N1) || (TOPU <= N1 && TOPU >= N2)) {
            KT = K;
            break;
        }
    }
    if (KT == 0) return;
    for (int K = KT; K <= NUMLAY - 1; ++K) {
        const float N1 = col.node(K), N2 = col.lower_node(K);
        // Where the water table of layer K+1 lowers its node below the lower
        // node of layer K, the bottoms between the two belong to interval K
        // (whose resistance ends at the bottom of layer K then): no bottom
        // falls between two intervals.
        float lower = N2;
        if (K + 1 < NUMLAY && col.active(K + 1) && col.convertible(K + 1)) {
            // With a lower node at 5 and the next layer's node down at 3, a bottom at 4 is counted
            // in interval K instead of being missed by both.
            const float next = col.node(K + 1);
            if (next < lower) lower = next;
        }
        if (BOTU <= N1 && BOTU >= lower) {
            KB = K;
            IFLG = 0;
            return;
        }
        if (K == NUMLAY - 1 && BOTU < N2) {
            // A unit that only touches the lower node of the last interval has no length in it. KB
            // = NUMLAY is not an interval number but marks a bottom below the last node; callers
            // have to handle it.
            if (!(TOPU > N2)) return;
            KB = NUMLAY;
            IFLG = 0;
            return;
        }
    }
}

// Adds the unit's share to the sums HK and HKCOL of each layer it crosses. The terms are thickness
// times conductivity, that is, transmissivities. KT, KB and the cut top and bottom must come from
// SGWF1HUF2HSRCH.
void SGWF1HUF2HK(int NUMCOL, int NUMROW, int /*NUMLAY*/, const float* BOTELEV, int /*NBOTELEV*/, int I, int J,
                 float TOPU, float BOTU, int KT, int KB, float* HK, float* HKCOL, const float* CELLHK,
                 const float* CELLHANI, float RMLTKDEP, int /*NHGU*/, int NU, const double* HNEW, const float* GRNDSURF,
                 const HufTables& T) {
    const Column col(BOTELEV, HNEW, nullptr, NUMCOL, NUMROW, J, I, T);
    const float hk = CELLHK[NU - 1], hani = CELLHANI[NU - 1];
    // Within one layer the cut top and bottom already bound the piece, so it is used whole and
    // without the thickness test applied below.
    if (KT == KB) {
        const float P = (TOPU - BOTU) * huf_cells::decay_multiplier(RMLTKDEP, TOPU, BOTU, GRNDSURF[col.c]) * hk;
        HK[col.n(KT)] += P;
        HKCOL[col.n(KT)] += P * hani;
        return;
    }
    for (int K = KT; K <= KB; ++K) {
        // The unit's own ends apply in the first and last layers; in between the piece runs from
        // the saturated top to the layer's bottom, which leaves dry parts out. A unit from 15 to 4
        // across a boundary at 10 splits into 5 and 6, and with HK 2 and no decay adds 10 and 12.
        const float top = K == KT ? TOPU : col.saturated_top(K);
        const float bot = K == KB ? BOTU : col.bot(K);
        const float thick = top - bot;
        // Written as a negated test so that slivers, negative thicknesses and values that are not
        // numbers are all skipped.
        if (!(thick >= THIN)) continue;
        const float P = huf_cells::decay_multiplier(RMLTKDEP, top, bot, GRNDSURF[col.c]) * hk * thick;
        HK[col.n(K)] += P;
        HKCOL[col.n(K)] += P * hani;
    }
}

// Adds the unit's vertical resistance, length over vertical conductivity, to each interval it
// crosses. Units met on the way down are in series, so VKA[n] grows into the total resistance
// between the cell and the one beneath it.
void SGWF1HUF2VKA(Units& io, int NUMCOL, int NUMROW, int NUMLAY, const float* BOTELEV, int NBOTELEV, int I, int J,
                  float TOPU, float BOTU, float* VKA, const double* HNEW, const std::int32_t* IBOUND,
                  const float* CELLHK, const float* CELLVK, int /*NHGU*/, int NU, float RMLTKDEP, int IULIST,
                  const float* GRNDSURF, const HufTables& T) {
    int KT = 0, KB = 0, IFLG = 1;
    SGWF1HUF2VSRCH(NUMCOL, NUMROW, NUMLAY, BOTELEV, NBOTELEV, I, J, TOPU, BOTU, HNEW, IBOUND, KT, KB, IFLG, T);
    if (IFLG == 1) return;
    // KB = NUMLAY only says that the unit ends below the last node, so the loop stops at interval
    // NUMLAY - 1, the last one there is.
    if (KB == NUMLAY) KB = NUMLAY - 1;
    const Column col(BOTELEV, HNEW, IBOUND, NUMCOL, NUMROW, J, I, T);
    // A nonzero UNITVANI means that the unit's entry in CELLVK is a ratio of horizontal to
    // vertical conductivity and not a conductivity.
    const bool anisotropy = T.UNITVANI[NU] != 0.0f;
    const float hk = CELLHK[NU - 1], vk = CELLVK[NU - 1];
    for (int K = KT; K <= KB; ++K) {
        if (!col.active(K) || !col.active(K + 1)) continue;
        float U = col.node(K);
        float L = col.lower_node(K);
        // Above the water table of a convertible layer below, the interval
        // ends at the bottom of layer K.
        if (col.convertible(K + 1) && HNEW[col.n(K + 1)] < col.bot(K)) L = col.bot(K);
        // Clips the interval to the unit. A unit that lies outside this interval gives a length of
        // 0 or less and is skipped before any test for zero conductivity can stop the run.
        if (TOPU < U) U = TOPU;
        if (BOTU > L) L = BOTU;
        const float length = U - L;
        if (!(length > 0.0f)) continue;
        if (!anisotropy) {
            // The test comes after the length check, so a unit with no vertical conductivity stops
            // the run only where it really takes up part of an interval.
            if (vk == 0.0f) resistance_stop(io, IULIST, "Vertical K is zero in column ", J, I, NU);
            VKA[col.n(K)] += length / vk;
        } else {
            const float m = huf_cells::decay_multiplier(RMLTKDEP, U, L, GRNDSURF[col.c]);
            if (hk == 0.0f) resistance_stop(io, IULIST, "Horizontal K is zero in column ", J, I, NU);
            if (m == 0.0f) resistance_stop(io, IULIST, "MULTKDEP is zero in column ", J, I, NU);
            // The vertical conductivity is m * hk / vk, and dividing by it turns the expression
            // over. A length of 6 with HK 10, a multiplier of 0.5 and a ratio of 5 gives 6 * 5 / 5
            // = 6. Depth decay enters only in this branch; a conductivity given directly is used
            // as it is.
            VKA[col.n(K)] += length * vk / (m * hk);
        }
    }
}

// Adds specific storage times thickness to the layers KT to KB. The result is per unit of area
// until SGWF1HUF2SC scales it.
void SGWF1HUF2SC1(int NUMCOL, int NUMROW, int /*NUMLAY*/, const float* BOTELEV, int /*NBOTELEV*/, int I, int J,
                  float TOPU, float BOTU, float* STOPRIM, const float* CELLSS, int KT, int KB, int /*NHGU*/, int NU,
                  const HufTables& T) {
    // No heads and no IBOUND are given to the column, so only layer tops and bottoms may be asked
    // of it here.
    const Column col(BOTELEV, nullptr, nullptr, NUMCOL, NUMROW, J, I, T);
    const float ss = CELLSS[NU - 1];
    for (int K = KT; K <= KB; ++K) {
        const float thick = unit_storage_thickness(NUMCOL, NUMROW, BOTELEV, I, J, K, TOPU, BOTU, KT, KB, T);
        if (thick != 0.0f || KT == KB) STOPRIM[col.n(K)] += thick * ss;
    }
}

float unit_storage_thickness(int NUMCOL, int NUMROW, const float* BOTELEV, int I, int J, int K, float TOPU, float BOTU,
                             int KT, int KB, const HufTables& T) {
    // A layer outside the unit's range holds none of it. The other cases assume KT <= K <= KB.
    if (K < KT || K > KB) return 0.0f;
    if (KT == KB) return TOPU - BOTU;
    const Column col(BOTELEV, nullptr, nullptr, NUMCOL, NUMROW, J, I, T);
    // The first layer takes the unit down to the layer's bottom, the last one from the layer's top
    // to the unit's end, and those between count in full. A unit from 18 to 4 with a boundary at
    // 10 gives 8 and 6. Full layer tops are used, so the water table does not shorten a piece.
    const float thick = K == KT ? TOPU - col.bot(K) : K == KB ? col.top(K) - BOTU : col.top(K) - col.bot(K);
    return std::fabs(thick) >= THIN ? thick : 0.0f;
}

// Puts the top-layer storage coefficient into the uppermost active cell of each column in place of
// what the units summed there. It must therefore run after SGWF1HUF2SC1 and before the areas are
// applied. The coefficient is not multiplied by a thickness.
void SGWF1HUF2SYTP(float* STOPRIM, const std::int32_t* IBOUND, int NUMCOL, int NUMROW, int NUMLAY,
                   const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR, const HufTables& T) {
    const ParameterTables& par = T.params.par;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    // The uppermost active cell of column c, -1 for none.
    auto uppermost = [&](std::int64_t c) -> std::int64_t {
        for (int K = 1; K <= NUMLAY; ++K)
            if (IBOUND[(K - 1) * NRC + c] != 0) return (K - 1) * NRC + c;
        return -1;
    };
    // Clearing is a separate pass ahead of the parameters because several clusters may add to the
    // same cell. Columns without an active cell are left alone.
    for (std::int64_t c = 0; c < NRC; ++c)
        if (const std::int64_t n = uppermost(c); n >= 0) STOPRIM[n] = 0.0f;
    for (const std::int16_t ip : T.params.index.of(UnitParType::SYTP)) {
        // PARSPAN gives the first and last cluster of the parameter, both included.
        for (int ic = par.PARSPAN[ip][1]; ic <= par.PARSPAN[ip][2]; ++ic) {
            const Array1<int, 14>& cl = par.CLUSTAB[ic];
            for (int I = 1; I <= NUMROW; ++I) {
                for (int J = 1; J <= NUMCOL; ++J) {
                    float f = 0.0f;
                    UHUF2RMLT(f, J, I, cl[3], cl[2], ic, ZONEARR, NZONEARR, MULTARR, NMULTARR, NUMROW, NUMCOL, par);
                    if (f == 0.0f) continue;
                    const std::int64_t n = uppermost(std::int64_t{I - 1} * NUMCOL + (J - 1));
                    // The cluster's factor scales the parameter value: 0.5 with a value of 0.2
                    // adds 0.1, and overlapping clusters accumulate.
                    if (n >= 0) STOPRIM[n] += f * par.PARVALUE[ip];
                }
            }
        }
    }
}

// Turns storage per area into the capacity of the cell: 0.002 in a cell of 100 by 50 becomes 10.
// The product overwrites its input, so it must be applied just once after the sums are built.
void SGWF1HUF2SC(const std::int32_t* IBOUND, float* STOPRIM, const float* DELR, const float* DELC, int NUMCOL,
                 int NUMROW, int NUMLAY) {
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n = (std::int64_t{K - 1} * NUMROW + (I - 1)) * NUMCOL + (J - 1);
                if (IBOUND[n] != 0) STOPRIM[n] = STOPRIM[n] * DELR[J - 1] * DELC[I - 1];
            }
}

// Fills UPPERRES, which needs one entry per cell, with the vertical resistance from the top of
// each cell down to its node. Unlike SGWF1HUF2VKA it does not stop the run at a zero conductivity
// but returns infinity for the cell.
void unit_resistance_above_nodes(Simulation& sim, float* UPPERRES) {
    Gwf1Huf2& huf = sim.huf;
    const HufTables T = huf_tables(sim);
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY, NHGU = huf.NHGU;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    const float* UNITGEOM = sim.X.ptr(huf.UNITGEOM);
    const float* GRNDSURF = sim.X.ptr(huf.GRNDSURF);
    std::array<float, MXHGU> hk{}, vertical{}, kdep{};
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            const Column col(sim.BOTELEV(), sim.HNEW(), sim.IBOUND(), NUMCOL, NUMROW, J, I, T);
            for (int u = 0; u < NHGU; ++u) hk[u] = vertical[u] = kdep[u] = 0.0f;
            auto pop = [&](float* list, UnitParType t) {
                UHUF2POP(sim.io, list, t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, sim.ZONEARR(), sim.NZONEARR,
                         sim.MULTARR(), sim.NMULTARR, 0, sim.IULIST, T.params);
            };
            pop(hk.data(), UnitParType::HK);
            pop(vertical.data(), UnitParType::VK);
            // Conductivity and anisotropy ratio go into the same list, as a unit uses one or the
            // other.
            pop(vertical.data(), UnitParType::VANI);
            pop(kdep.data(), UnitParType::KDEP);
            for (int K = 1; K <= NUMLAY; ++K) {
                float& R = UPPERRES[col.n(K)];
                R = 0.0f;
                // An inactive cell keeps the 0 just stored.
                if (!col.active(K)) continue;
                const float top = col.top(K), node = col.node(K);
                for (int u = 1; u <= NHGU; ++u) {
                    const float thk = unit_thickness(UNITGEOM, NRC, u, col.c);
                    if (std::fabs(thk) < THIN) continue;
                    const float T0 = unit_top(UNITGEOM, NRC, u, col.c);
                    // The part of the unit between the cell's top and its node. For a top of 20, a
                    // node at 15 and a unit from 18 to 12 this is 18 to 15, a length of 3, which
                    // at a conductivity of 0.5 adds 6. Stretches that no unit covers add nothing.
                    const float U = T0 < top ? T0 : top;
                    const float L = T0 - thk > node ? T0 - thk : node;
                    const float length = U - L;
                    if (!(length > 0.0f)) continue;
                    float vk = vertical[u - 1];
                    // The unit's default ratio applies only where the parameters gave 0.
                    if (T.UNITVANI[u] > 0.0f && vk == 0.0f) vk = T.UNITVANI[u];
                    float part;
                    if (T.UNITVANI[u] == 0.0f) {
                        part = vk != 0.0f ? length / vk : std::numeric_limits<float>::infinity();
                    } else {
                        const float m = huf_cells::decay_multiplier(kdep[u - 1], U, L, GRNDSURF[col.c]);
                        // With a ratio the resistance is length * ratio / (m * HK). A product of 0
                        // in the divisor means that no flow can pass.
                        part = m * hk[u - 1] != 0.0f ? length * vk / (m * hk[u - 1])
                                                     : std::numeric_limits<float>::infinity();
                    }
                    // The parts are in series and add up, so one impermeable unit makes the whole
                    // resistance infinite, whatever the others contribute.
                    R += part;
                }
            }
        }
}

namespace {

// The unit values of one cell (unit u at [u-1]), cleared and refilled for
// every cell.
struct CellLists {
    // The arrays are not initialized when the struct is created, and clear() covers just the first
    // NHGU entries. Call it before filling, and read no entry beyond NHGU.
    std::array<float, MXHGU> HK, HANI, VK, SS, KDEP;
    void clear(int NHGU) {
        for (int u = 0; u < NHGU; ++u) HK[u] = HANI[u] = VK[u] = SS[u] = KDEP[u] = 0.0f;
    }
};

// The arrays of unit properties that the PRINT lines ask for.
void print_unit_arrays(Simulation& sim, const HufTables& T) {
    static constexpr std::string_view LABELS[6] = {"   HYD. COND. ALONG ROWS", "  HORIZ. ANI. (COL./ROW)",
                                                   "     VERTICAL HYD. COND.", "        SPECIFIC STORAGE",
                                                   "          SPECIFIC YIELD", " HORIZ. TO VERTICAL ANI."};
    // Parallel to LABELS. The first five entries match the five print codes of a unit; the sixth
    // has no code of its own and replaces the third for units defined by an anisotropy ratio.
    static constexpr UnitParType TYPES[6] = {UnitParType::HK, UnitParType::HANI, UnitParType::VK,
                                             UnitParType::SS, UnitParType::SY,   UnitParType::VANI};
    Gwf1Huf2& huf = sim.huf;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NHGU = huf.NHGU;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    const std::int32_t* UNITPRINT = sim.IX.ptr(huf.UNITPRINT);
    const float* UNITGEOM = sim.X.ptr(huf.UNITGEOM);
    std::array<float, MXHGU> value{};
    for (int u = 1; u <= NHGU; ++u) {
        for (int p = 1; p <= 5; ++p) {
            // Each unit has five consecutive codes. For unit 2 and property 3 the index is 5 * 1 +
            // 2 = 7. A code of 0 or less means the array is not wanted.
            const int code = UNITPRINT[5 * (u - 1) + (p - 1)];
            if (code <= 0) continue;
            const int shown = p == 3 && huf.UNITVANI[u] > 0.0f ? 6 : p;
            // The unit's plane in UNITHEAD is borrowed as scratch space, so whatever it held is
            // lost. The output phase fills the buffer anew before it writes from it.
            float* plane = sim.X.ptr(huf.UNITHEAD) + (u - 1) * NRC;
            for (int J = 1; J <= NUMCOL; ++J) {
                for (int I = 1; I <= NUMROW; ++I) {
                    value[static_cast<std::size_t>(u - 1)] = 0.0f;
                    auto add = [&](UnitParType t) {
                        UHUF2POP(sim.io, value.data(), t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, sim.ZONEARR(),
                                 sim.NZONEARR, sim.MULTARR(), sim.NMULTARR, u, sim.IULIST, T.params);
                    };
                    // The ratio is gathered from both parameter types because the property pass
                    // sums them into one list too; the print then shows what the calculation used.
                    if (shown == 6) add(UnitParType::VK);
                    add(TYPES[shown - 1]);
                    float v = value[static_cast<std::size_t>(u - 1)];
                    // The defaults are filled in by the same rule as in the property pass, only
                    // where the parameters gave 0.
                    if (shown == 6 && v == 0.0f) v = huf.UNITVANI[u];
                    if (shown == 2 && v == 0.0f && huf.UNITHANI[u] > 0.0f) v = huf.UNITHANI[u];
                    plane[std::int64_t{I - 1} * NUMCOL + (J - 1)] = v;
                }
            }
            const std::string_view label = LABELS[shown - 1];
            sim.io.write(sim.IULIST, "(/,/,A,' FOR UNIT ',A10)", label, huf.UNITNAM[u]);
            ULAPRWC(sim.io, plane, NUMCOL, NUMROW, 0, sim.IULIST, code, label);
        }
    }
}

}  // namespace

// Rebuilds the flow properties from the current heads. Drying and rewetting come first, because
// the heads and IBOUND decide how the units are cut. Then the units are summed into the layers,
// and the sums become conductances. ITERNUM 0 marks the property pass, which alone handles
// storage, the file check and the printing; iterations above 0 redo just the conductances.
void GWF1HUF2SP(Simulation& sim, int ITERNUM, int STEPNUM, int PERNUM) {
    Units& io = sim.io;
    Gwf1Huf2& huf = sim.huf;
    const HufTables T = huf_tables(sim);
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY, NHGU = huf.NHGU;
    const int IULIST = sim.IULIST;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW, NRCL = NRC * NUMLAY;
    const bool property_pass = ITERNUM == 0;
    // Storage is built only when SIMCLASS is nonzero, and only once per property pass. Later
    // iterations must leave STOPRIM alone, since it already includes the cell areas.
    const bool storage = sim.SIMCLASS != 0 && property_pass;
    double* HNEW = sim.HNEW();
    std::int32_t* IBOUND = sim.IBOUND();
    const float* BOTELEV = sim.BOTELEV();
    float* HK = sim.X.ptr(huf.HK);
    float* HKCOL = sim.X.ptr(huf.HKCOL);
    float* VKA = sim.X.ptr(huf.VKA);
    float* STOPRIM = sim.X.ptr(huf.STOPRIM);
    float* WETDRY = sim.X.ptr(huf.WETDRY);
    const float* UNITGEOM = sim.X.ptr(huf.UNITGEOM);
    const float* GRNDSURF = sim.X.ptr(huf.GRNDSURF);
    const std::int32_t* ZONEARR = sim.ZONEARR();
    const float* MULTARR = sim.MULTARR();

    // Heads in the units go to a file of the kind the head save format
    // asks for; output control is set up by now.
    if (property_pass && huf.IOHUFHEADS > 0) {
        const FixedStr<20>& format = sim.bas.oc.CHEDFM;
        const int IN = sim.TYPEUNIT[slot::HUF2];
        check_save_unit(io, huf.IOHUFHEADS, format.is_blank(), "HEADS IN HYDROGEOLOGIC UNITS", IN, IULIST,
                        "GWF1HUF2SP");
        // A format can be checked only if there is one; a blank one asks for a file without
        // formatted text.
        if (!format.is_blank())
            check_save_format(io, format, false, NUMCOL, "HEADS IN HYDROGEOLOGIC UNITS", IN, IULIST, "GWF1HUF2SP");
    }

    // 1. Drying and rewetting of every layer.
    for (int K = 1; K <= NUMLAY; ++K)
        SGWF1HUF2WETCHK(io, HNEW, IBOUND, sim.CC(), BOTELEV, sim.NBOTELEV, K, ITERNUM, STEPNUM, PERNUM, NUMCOL, NUMROW,
                        NUMLAY, IULIST, WETDRY, huf.WETFACTOR, huf.WETITER, huf.IHDWET, huf.HEADDRY, T);

    // 2. The sums start from zero.
    for (std::int64_t n = 0; n < NRCL; ++n) HK[n] = HKCOL[n] = VKA[n] = 0.0f;
    // STOPRIM is cleared under the same condition as it is filled, so iterations that do not
    // rebuild it keep its values.
    if (storage)
        for (std::int64_t n = 0; n < NRCL; ++n) STOPRIM[n] = 0.0f;

    // 3. Every unit into the layers of every cell.
    CellLists lists;
    for (int I = 1; I <= NUMROW; ++I) {
        for (int J = 1; J <= NUMCOL; ++J) {
            // The lists are reused for all cells, and the property sums are added to their
            // contents.
            lists.clear(NHGU);
            auto pop = [&](float* list, UnitParType t) {
                UHUF2POP(io, list, t, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, sim.NZONEARR, MULTARR,
                         sim.NMULTARR, 0, IULIST, T.params);
            };
            pop(lists.HK.data(), UnitParType::HK);
            pop(lists.HANI.data(), UnitParType::HANI);
            pop(lists.VK.data(), UnitParType::VK);
            // Goes into the same list as the vertical conductivity. UNITVANI tells SGWF1HUF2VKA
            // how to read the entry.
            pop(lists.VK.data(), UnitParType::VANI);
            pop(lists.KDEP.data(), UnitParType::KDEP);
            // Specific storage serves only the property pass; specific yield
            // enters through the storage terms of the formulation.
            if (storage) pop(lists.SS.data(), UnitParType::SS);
            // Defaults go in after all parameters are summed, so any nonzero parameter value takes
            // precedence over them.
            for (int u = 1; u <= NHGU; ++u) {
                if (huf.UNITVANI[u] > 0.0f && lists.VK[u - 1] == 0.0f) lists.VK[u - 1] = huf.UNITVANI[u];
                if (huf.UNITHANI[u] > 0.0f && lists.HANI[u - 1] == 0.0f) lists.HANI[u - 1] = huf.UNITHANI[u];
            }
            const std::int64_t c = std::int64_t{I - 1} * NUMCOL + (J - 1);
            for (int u = 1; u <= NHGU; ++u) {
                const float TOP = unit_top(UNITGEOM, NRC, u, c);
                const float THK = unit_thickness(UNITGEOM, NRC, u, c);
                if (std::fabs(THK) < THIN) continue;
                // Working copies that the search cuts to the saturated part; TOP and THK stay as
                // they are for the storage step.
                float TOPU = TOP, BOTU = TOP - THK;
                int KT = 0, KB = 0, IFLG = 1;
                SGWF1HUF2HSRCH(NUMCOL, NUMROW, NUMLAY, BOTELEV, sim.NBOTELEV, I, J, TOPU, BOTU, HNEW, IBOUND, KT, KB,
                               IFLG, T);
                // A unit without a saturated part is left out altogether, from the storage sum as
                // well.
                if (IFLG == 1) continue;
                const float gamma = lists.KDEP[u - 1];
                SGWF1HUF2HK(NUMCOL, NUMROW, NUMLAY, BOTELEV, sim.NBOTELEV, I, J, TOPU, BOTU, KT, KB, HK, HKCOL,
                            lists.HK.data(), lists.HANI.data(), gamma, NHGU, u, HNEW, GRNDSURF, T);
                SGWF1HUF2VKA(io, NUMCOL, NUMROW, NUMLAY, BOTELEV, sim.NBOTELEV, I, J, TOPU, BOTU, VKA, HNEW, IBOUND,
                             lists.HK.data(), lists.VK.data(), NHGU, u, gamma, IULIST, GRNDSURF, T);
                // Storage gets the uncut top and bottom, so the water table does not reduce the
                // thickness within the layers found; only their range KT to KB comes from the
                // search.
                if (storage)
                    SGWF1HUF2SC1(NUMCOL, NUMROW, NUMLAY, BOTELEV, sim.NBOTELEV, I, J, TOP, TOP - THK, STOPRIM,
                                 lists.SS.data(), KT, KB, NHGU, u, T);
            }
        }
    }

    // 4.-6. Node elimination, vertical and horizontal conductances; under
    // rotated anisotropy the principal transmissivities, the tensors and the
    // nine-point stencil, from which the formulation takes CR and CC.
    SGWF1HUF2N(io, HNEW, IBOUND, HK, VKA, NUMCOL, NUMROW, NUMLAY, IULIST, WETDRY, BOTELEV, sim.NBOTELEV, T);
    SGWF1HUF2VCND(IBOUND, sim.CV(), VKA, sim.DELR(), sim.DELC(), NUMCOL, NUMROW, NUMLAY);
    // The choice depends on whether the LVDA input unit is set. Without it, HK and HKCOL go
    // straight into CR and CC.
    if (sim.TYPEUNIT[slot::LVDA] <= 0) {
        SGWF1HUF2HCND(io, HNEW, IBOUND, sim.CR(), sim.CC(), HK, sim.DELR(), sim.DELC(), NUMCOL, NUMROW, NUMLAY, IULIST,
                      BOTELEV, sim.NBOTELEV, HKCOL, huf.HEADDRY, ITERNUM, STEPNUM, PERNUM, T);
    } else {
        float* VDANGLE = sim.X.ptr(huf.VDANGLE);
        float* VDTENSOR = sim.X.ptr(huf.VDTENSOR);
        SGWF1HUF2VDHHV(io, IBOUND, HK, HKCOL, VDANGLE, NUMCOL, NUMROW, NUMLAY, UNITGEOM, NHGU, BOTELEV, sim.NBOTELEV,
                       ZONEARR, sim.NZONEARR, MULTARR, sim.NMULTARR, HNEW, GRNDSURF, IULIST, T);
        // The three steps run in this order because they share their arrays: the first is handed
        // VDANGLE, this one takes it along with VDTENSOR, and the stencil is formed from VDTENSOR.
        SGWF1HUF2VDHT(IBOUND, HK, HKCOL, VDANGLE, VDTENSOR, NUMCOL, NUMROW, NUMLAY, sim.DELR(), sim.DELC());
        SGWF1HUF2VDA9(VDTENSOR, sim.X.ptr(huf.VDSTENCIL), IBOUND, NUMLAY, NUMROW, NUMCOL);
    }

    // 7. Storage capacities: the top-layer coefficient where no layer is
    // convertible, then the cell areas.
    if (storage) {
        // LTHUF is indexed from 1, and a nonzero entry marks a convertible layer. One such layer
        // is enough to leave the top-layer coefficient unused.
        bool convertible = false;
        for (int K = 1; K <= NUMLAY; ++K) convertible = convertible || huf.LTHUF[K] != 0;
        if (!T.params.index.of(UnitParType::SYTP).empty() && !convertible)
            SGWF1HUF2SYTP(STOPRIM, IBOUND, NUMCOL, NUMROW, NUMLAY, ZONEARR, sim.NZONEARR, MULTARR, sim.NMULTARR, T);
        // Last of the storage steps, since it multiplies whatever the earlier ones left in STOPRIM
        // by the cell area.
        SGWF1HUF2SC(IBOUND, STOPRIM, sim.DELR(), sim.DELC(), NUMCOL, NUMROW, NUMLAY);
    }

    // 8. The unit arrays of the PRINT lines.
    if (property_pass && NHGU > 0) print_unit_arrays(sim, T);
}

}  // namespace vld
