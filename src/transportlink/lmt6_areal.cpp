// Areal records of recharge, evapotranspiration and segmented
// evapotranspiration on the transport link file: the layer of the cell that
// takes the stress in every column of cells, and the column's flux, built in
// the layer-1 plane of BUFF.
#include <cstdint>

#include "boundaries/et_function.hpp"
#include "context/simulation.hpp"
#include "transportlink/lmt6_records.hpp"
#include "transportlink/lmt6_writers.hpp"

namespace vld {

namespace {

// The common frame: BUFF cleared, flux(n2d, cell) for every column whose
// chosen cell is active, then the record. A column's cell is in its entry of
// layers when use_layers, else in layer 1; the record carries the value 1
// for every column under option 1 and layers as they stand otherwise.
template <class Flux>
void areal_record(Simulation& sim, const char* label, int option, const std::int32_t* layers, bool use_layers,
                  Flux&& flux) {
    const std::int64_t NRC = std::int64_t{sim.NUMCOL} * sim.NUMROW;
    const std::int64_t NCELL = NRC * sim.NUMLAY;
    float* BUFF = sim.BUFF();
    const std::int32_t* IBOUND = sim.IBOUND();
    for (std::int64_t n = 0; n < NCELL; ++n) BUFF[n] = 0.0f;
    for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
        const int K = use_layers ? layers[n2d] : 1;
        const std::int64_t cell = (K - 1) * NRC + n2d;
        if (IBOUND[cell] > 0) BUFF[n2d] = flux(n2d, cell);
    }
    LinkRecords out(sim);
    out.areal(link_clock(sim), label, option == 1 ? nullptr : layers, BUFF, NRC);
    out.finish();
}

}  // namespace

void LMT6RCH6(Simulation& sim) {
    const int option = sim.rch.NRCHOP;
    const float* RECH = sim.RX.ptr(sim.rch.loc.RECH);
    areal_record(sim, "RCH", option, sim.IR.ptr(sim.rch.loc.IRCH), option != 1,
                 [RECH](std::int64_t n2d, std::int64_t) { return RECH[n2d]; });
}

void LMT6EVT6(Simulation& sim) {
    const Gwf1Evt6& e = sim.evt;
    const float* EVTR = sim.RX.ptr(e.loc.EVTR);
    const float* EXDP = sim.RX.ptr(e.loc.EXDP);
    const float* SURF = sim.RX.ptr(e.loc.SURF);
    const double* HNEW = sim.HNEW();
    areal_record(sim, "EVT", e.EVTOPT, sim.IR.ptr(e.loc.IEVT), e.EVTOPT != 1, [&](std::int64_t n2d, std::int64_t cell) {
        const double C = EVTR[n2d], S = SURF[n2d], X = EXDP[n2d];
        const double h = HNEW[cell];
        if (h >= S) return static_cast<float>(-C);
        const double D = S - h;
        return D < X ? static_cast<float>(C * D / X - C) : 0.0f;
    });
}

float ets_link_flow(float C, float S, float X, double h, int NSEG, const float* PXDP, const float* PETM,
                    std::int64_t stride) {
    if (h >= S) return -C;
    const double D = static_cast<double>(S) - h;
    if (D >= X) return 0.0f;
    if (NSEG <= 1) return static_cast<float>(linear_et_flow(C, S, X, h));
    const EtTerms t = segment_et_terms(find_et_segment(D, X, NSEG, PXDP, PETM, stride), C, S, X);
    return static_cast<float>(h * t.P - t.T);
}

void LMT6ETS1(Simulation& sim) {
    const Gwf1Ets1& e = sim.ets;
    const float* ETSR = sim.RX.ptr(e.loc.ETSR);
    const float* ETSX = sim.RX.ptr(e.loc.ETSX);
    const float* ETSS = sim.RX.ptr(e.loc.ETSS);
    const float* PXDP = sim.RX.ptr(e.loc.PXDP);
    const float* PETM = sim.RX.ptr(e.loc.PETM);
    const double* HNEW = sim.HNEW();
    const std::int64_t NRC = std::int64_t{sim.NUMCOL} * sim.NUMROW;
    // The layer index array counts only under option 2.
    areal_record(sim, "ETS", e.ETSOPT, sim.IR.ptr(e.loc.IETS), e.ETSOPT == 2, [&](std::int64_t n2d, std::int64_t cell) {
        return ets_link_flow(ETSR[n2d], ETSS[n2d], ETSX[n2d], HNEW[cell], e.NETSSEG, PXDP + n2d, PETM + n2d, NRC);
    });
}

}  // namespace vld
