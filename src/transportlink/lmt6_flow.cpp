// Flow terms of the internal-flow packages on the transport link file:
// saturated thickness, the three face flows, storage and the constant-head
// cells. Block-centred, layer-property and hydrogeologic-unit flow share one
// algorithm and differ in their layer classes and in the storage of a
// convertible cell.
#include <cstdint>

#include "context/simulation.hpp"
#include "transportlink/lmt6_records.hpp"
#include "transportlink/lmt6_writers.hpp"

namespace vld {

namespace {

constexpr float INACTIVE_THICKNESS = 1.0E30f;
constexpr float CONFINED_THICKNESS = -111.0f;

// The layer classes of one package: which layers are convertible (the lower
// head of a face and the storage), whose saturated thickness follows the
// head, and whose thickness is capped at the cell thickness.
struct LinkLayerRules {
    FlowLayers layers;
    bool (*thickness_follows_head)(int code);
    bool (*thickness_capped)(int code);
};

// The grid of one step as the writers read it.
struct FlowGrid {
    const double* HNEW;
    const std::int32_t* IBOUND;
    const float *CR, *CC, *CV, *HPREV, *BOTELEV;
    float* BUFF;
    int NUMCOL, NUMROW, NUMLAY;
    std::int64_t NRC, NCELL;

    // clang-format off
    explicit FlowGrid(Simulation& sim)
        : HNEW(sim.HNEW()), IBOUND(sim.IBOUND()), CR(sim.CR()), CC(sim.CC()), CV(sim.CV()), HPREV(sim.HPREV()),
          BOTELEV(sim.BOTELEV()), BUFF(sim.BUFF()), NUMCOL(sim.NUMCOL), NUMROW(sim.NUMROW), NUMLAY(sim.NUMLAY),
          NRC(std::int64_t{sim.NUMCOL} * sim.NUMROW), NCELL(NRC * sim.NUMLAY) {}
    // clang-format on
};

// A conductance times a head difference, formed in double precision and
// rounded once.
inline float face_flow(double h1, double h2, float C) { return static_cast<float>((h1 - h2) * C); }

// The head of the cell below a face, or its top when its layer is
// convertible and the head lies strictly below the top.
inline double lower_head(const FlowGrid& g, const LinkLayerRules& r, int K, std::int64_t n, std::int64_t n2d) {
    const double h = g.HNEW[n];
    if (r.layers.convertible(K)) {
        const float top = r.layers.top(g.BOTELEV, g.NRC, K)[n2d];
        if (static_cast<float>(h) < top) return top;
    }
    return h;
}

void thickness_record(LinkRecords& out, const LinkClock& c, const FlowGrid& g, const LinkLayerRules& r) {
    for (std::int64_t n = 0; n < g.NCELL; ++n) g.BUFF[n] = g.IBOUND[n] == 0 ? INACTIVE_THICKNESS : CONFINED_THICKNESS;
    for (int K = 1; K <= g.NUMLAY; ++K) {
        const int code = r.layers.codes[K - 1];
        if (!r.thickness_follows_head(code)) continue;
        const bool capped = r.thickness_capped(code);
        const float* top = r.layers.top(g.BOTELEV, g.NRC, K);
        const float* bot = g.BOTELEV + static_cast<std::int64_t>(r.layers.BOTIDX[K - 1]) * g.NRC;
        const std::int64_t base = (K - 1) * g.NRC;
        for (std::int64_t n2d = 0; n2d < g.NRC; ++n2d) {
            const std::int64_t n = base + n2d;
            if (g.IBOUND[n] == 0) continue;
            float value = static_cast<float>(g.HNEW[n]) - bot[n2d];
            const float thickness = top[n2d] - bot[n2d];
            if (capped && value > thickness) value = thickness;
            g.BUFF[n] = value;
        }
    }
    out.array(c, "THKSAT", g.BUFF, g.NCELL);
}

void face_records(LinkRecords& out, const LinkClock& c, const FlowGrid& g, const LinkLayerRules& r) {
    if (g.NUMCOL > 1) {
        for (std::int64_t n = 0; n < g.NCELL; ++n) g.BUFF[n] = 0.0f;
        for (std::int64_t n = 0; n < g.NCELL; ++n) {
            if (n % g.NUMCOL == g.NUMCOL - 1) continue;
            if (g.IBOUND[n] != 0 && g.IBOUND[n + 1] != 0) g.BUFF[n] = face_flow(g.HNEW[n], g.HNEW[n + 1], g.CR[n]);
        }
        out.array(c, "QXX", g.BUFF, g.NCELL);
    }
    if (g.NUMROW > 1) {
        for (std::int64_t n = 0; n < g.NCELL; ++n) g.BUFF[n] = 0.0f;
        for (std::int64_t n = 0; n < g.NCELL; ++n) {
            if ((n % g.NRC) / g.NUMCOL == g.NUMROW - 1) continue;
            const std::int64_t m = n + g.NUMCOL;
            if (g.IBOUND[n] != 0 && g.IBOUND[m] != 0) g.BUFF[n] = face_flow(g.HNEW[n], g.HNEW[m], g.CC[n]);
        }
        out.array(c, "QYY", g.BUFF, g.NCELL);
    }
    if (g.NUMLAY > 1) {
        for (std::int64_t n = 0; n < g.NCELL; ++n) g.BUFF[n] = 0.0f;
        for (int K = 1; K < g.NUMLAY; ++K) {
            const std::int64_t base = (K - 1) * g.NRC;
            for (std::int64_t n2d = 0; n2d < g.NRC; ++n2d) {
                const std::int64_t n = base + n2d, m = n + g.NRC;
                if (g.IBOUND[n] == 0 || g.IBOUND[m] == 0) continue;
                g.BUFF[n] = face_flow(g.HNEW[n], lower_head(g, r, K + 1, m, n2d), g.CV[n]);
            }
        }
        out.array(c, "QZZ", g.BUFF, g.NCELL);
    }
}

// The storage record: zeros in a steady period; otherwise the term of every
// active cell, storage(n, n2d, K, convertible_index, R, top, bottom), with
// the index 0 in a layer that is not convertible.
template <class Storage>
void storage_record(Simulation& sim, LinkRecords& out, const LinkClock& c, const FlowGrid& g, const LinkLayerRules& r,
                    Storage&& storage) {
    if (sim.drv.ALLSTEADY != 0) return;
    for (std::int64_t n = 0; n < g.NCELL; ++n) g.BUFF[n] = 0.0f;
    if (sim.SSFLAG[sim.PERNUM] == 0) {
        const float R = 1.0f / sim.DELT;
        int convertible_index = 0;
        for (int K = 1; K <= g.NUMLAY; ++K) {
            const bool convertible = r.layers.convertible(K);
            if (convertible) ++convertible_index;
            const float* top = r.layers.top(g.BOTELEV, g.NRC, K);
            const float* bot = g.BOTELEV + static_cast<std::int64_t>(r.layers.BOTIDX[K - 1]) * g.NRC;
            const std::int64_t base = (K - 1) * g.NRC;
            for (std::int64_t n2d = 0; n2d < g.NRC; ++n2d) {
                const std::int64_t n = base + n2d;
                if (g.IBOUND[n] <= 0) continue;
                g.BUFF[n] = storage(n, n2d, K, convertible ? convertible_index : 0, R, top[n2d], bot[n2d]);
            }
        }
    }
    out.array(c, "STO", g.BUFF, g.NCELL);
}

void constant_head_record(LinkRecords& out, const LinkClock& c, const FlowGrid& g, const LinkLayerRules& r) {
    for (std::int64_t n = 0; n < g.NCELL; ++n) g.BUFF[n] = 0.0f;
    int count = 0;
    for (int K = 1; K <= g.NUMLAY; ++K) {
        const bool convertible = r.layers.convertible(K);
        const float* top = r.layers.top(g.BOTELEV, g.NRC, K);
        for (int I = 1; I <= g.NUMROW; ++I) {
            for (int J = 1; J <= g.NUMCOL; ++J) {
                const std::int64_t n2d = std::int64_t{I - 1} * g.NUMCOL + (J - 1);
                const std::int64_t n = (K - 1) * g.NRC + n2d;
                if (g.IBOUND[n] >= 0) continue;
                ++count;
                const double h = g.HNEW[n];
                float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f, z1 = 0.0f, z2 = 0.0f;
                if (J > 1 && g.IBOUND[n - 1] != 0) x1 = face_flow(h, g.HNEW[n - 1], g.CR[n - 1]);
                if (J < g.NUMCOL && g.IBOUND[n + 1] != 0) x2 = face_flow(h, g.HNEW[n + 1], g.CR[n]);
                if (I > 1 && g.IBOUND[n - g.NUMCOL] != 0) y1 = face_flow(h, g.HNEW[n - g.NUMCOL], g.CC[n - g.NUMCOL]);
                if (I < g.NUMROW && g.IBOUND[n + g.NUMCOL] != 0) y2 = face_flow(h, g.HNEW[n + g.NUMCOL], g.CC[n]);
                if (K > 1 && g.IBOUND[n - g.NRC] != 0) {
                    const double own = convertible && static_cast<float>(h) < top[n2d] ? double{top[n2d]} : h;
                    z1 = face_flow(own, g.HNEW[n - g.NRC], g.CV[n - g.NRC]);
                }
                if (K < g.NUMLAY && g.IBOUND[n + g.NRC] != 0) {
                    z2 = face_flow(h, lower_head(g, r, K + 1, n + g.NRC, n2d), g.CV[n]);
                }
                g.BUFF[n] = x1 + x2 + y1 + y2 + z1 + z2;
            }
        }
    }
    out.list_header(c, "CNH", count);
    if (count == 0) return;
    for (int K = 1; K <= g.NUMLAY; ++K) {
        for (int I = 1; I <= g.NUMROW; ++I) {
            for (int J = 1; J <= g.NUMCOL; ++J) {
                const std::int64_t n = (K - 1) * g.NRC + std::int64_t{I - 1} * g.NUMCOL + (J - 1);
                if (g.IBOUND[n] < 0) out.entry(K, I, J, g.BUFF[n]);
            }
        }
    }
}

// The records of one call, in their order.
template <class Storage>
void link_flow_terms(Simulation& sim, const LinkLayerRules& r, Storage&& storage) {
    const FlowGrid g(sim);
    const LinkClock c = link_clock(sim);
    LinkRecords out(sim);
    thickness_record(out, c, g, r);
    face_records(out, c, g, r);
    storage_record(sim, out, c, g, r, storage);
    constant_head_record(out, c, g, r);
    out.finish();
}

// Block-centred and layer-property flow: primary storage in a confined
// layer; in a convertible one primary storage above the top and secondary
// below, from the old head to the top and from the top to the new.
struct TwoCapacityStorage {
    const FlowGrid& g;
    const float* STOPRIM;
    const float* STOSEC;
    float operator()(std::int64_t n, std::int64_t n2d, int, int convertible_index, float R, float T, float) const {
        const float P = R * STOPRIM[n];
        const float h1 = static_cast<float>(g.HNEW[n]);
        if (convertible_index == 0) return P * g.HPREV[n] - P * h1;
        const float S = R * STOSEC[static_cast<std::int64_t>(convertible_index - 1) * g.NRC + n2d];
        const float HO = g.HPREV[n];
        const float old_factor = HO > T ? P : S;
        const float new_factor = h1 > T ? P : S;
        return old_factor * (HO - T) + new_factor * T - new_factor * h1;
    }
};

bool bcf_thickness_capped(int type) { return type == 3; }
bool always(int) { return true; }

}  // namespace

void LMT6BCF6(Simulation& sim) {
    const FlowGrid g(sim);
    const float* STOPRIM = sim.RX.ptr(sim.bcf.loc.STOPRIM);
    const LinkLayerRules rules{bcf_layers(sim.bcf.BCFTYP.data(), sim.BOTIDX.data()), bcf_head_dependent,
                               bcf_thickness_capped};
    link_flow_terms(sim, rules, TwoCapacityStorage{g, STOPRIM, sim.RX.ptr(sim.bcf.loc.STOSEC)});
}

void LMT6LPF1(Simulation& sim) {
    const FlowGrid g(sim);
    const LpfTables T = lpf_tables(sim);
    const float* STOPRIM = sim.X.ptr(sim.lpf.STOPRIM);
    const LinkLayerRules rules{lpf_layers(T), lpf_convertible, always};
    link_flow_terms(sim, rules, TwoCapacityStorage{g, STOPRIM, sim.X.ptr(sim.lpf.STOSEC)});
}

void LMT6HUF2(Simulation& sim) {
    const FlowGrid g(sim);
    const HufTables T = huf_tables(sim);
    const float* STOPRIM = sim.X.ptr(sim.huf.STOPRIM);
    const float* UNITGEOM = sim.X.ptr(sim.huf.UNITGEOM);
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const LinkLayerRules rules{huf_layers(T), huf_convertible, always};
    // Primary storage above the top; below it the specific yield of the
    // units the head crossed inside the cell.
    auto storage = [&](std::int64_t n, std::int64_t n2d, int K, int convertible_index, float R, float top, float bot) {
        const float P = R * STOPRIM[n];
        const float HO = g.HPREV[n];
        const double h = g.HNEW[n];
        if (convertible_index == 0 || (HO > top && h > top)) return static_cast<float>((HO - h) * P);
        float value = 0.0f;
        if (HO > top)
            value = (HO - top) * P;
        else if (h > top)
            value = static_cast<float>((top - h) * P);
        const int J = static_cast<int>(n2d % g.NUMCOL) + 1, I = static_cast<int>(n2d / g.NUMCOL) + 1;
        float coefficient = 0.0f;
        SGWF1HUF2SC2(sim.io, 1, J, I, K, top, bot, h, HO, R, coefficient, value, UNITGEOM, g.NUMCOL, g.NUMROW,
                     sim.huf.NHGU, sim.ZONEARR(), sim.NZONEARR, sim.MULTARR(), sim.NMULTARR, DELR[J - 1] * DELC[I - 1],
                     sim.IULIST, T.params);
        return value;
    };
    link_flow_terms(sim, rules, storage);
}

}  // namespace vld
