// Basic package: the read-and-prepare phase (IBOUND, the head of inactive
// cells, the starting heads) and the start of output control.
#include <algorithm>
#include <limits>
#include <string>

#include "flow/flow_units.hpp"
#include "flow/gwf1bas6.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"

namespace vld {

namespace {

// Reads the IBOUND array or the starting heads: one plane per layer, or with
// XSECTION one array of NUMLAY rows.
template <class T, class Reader>
void read_layers(Simulation& sim, T* a, std::string_view label, Reader reader) {
    const std::int64_t nrc = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    if (sim.bas.XSECTFLG != 0) {
        reader(sim.io, a, label, sim.NUMLAY, sim.NUMCOL, -1, sim.IUBASF, sim.IULIST);
        return;
    }
    for (int K = 1; K <= sim.NUMLAY; ++K)
        reader(sim.io, a + (K - 1) * nrc, label, sim.NUMROW, sim.NUMCOL, K, sim.IUBASF, sim.IULIST);
}

// IBOUND is negated wherever a cell becomes a specified-head cell (the
// specified-flow package) or the activity of a neighbour is taken as its
// magnitude (the nine-point terms of unit flow): the one 32-bit value whose
// negative is no 32-bit integer is refused, naming the array and the cell.
void refuse_unnegatable_ibound(Simulation& sim, const std::int32_t* IBOUND) {
    const std::int32_t* bad = std::find(IBOUND, IBOUND + sim.NUMCELL, std::numeric_limits<std::int32_t>::min());
    if (bad == IBOUND + sim.NUMCELL) return;
    const std::int64_t n = bad - IBOUND;
    const std::int64_t nrc = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t layer = n / nrc + 1, row = n % nrc / sim.NUMCOL + 1, col = n % sim.NUMCOL + 1;
    stop_with_message(sim.io, sim.IULIST,
                      "IBOUND OF LAYER " + std::to_string(layer) + ", ROW " + std::to_string(row) + ", COLUMN " +
                          std::to_string(col) + " (THE BOUNDARY ARRAY OF THE BAS6 FILE ON UNIT " +
                          std::to_string(sim.IUBASF) + ", FILE \"" + sim.io.name_of(sim.IUBASF) + "\") IS " +
                          std::to_string(*bad) +
                          ", WHOSE NEGATIVE IS NO 32-BIT INTEGER: AN IBOUND LIES FROM -2147483647 TO 2147483647 -- "
                          "STOP EXECUTION (GWF1BAS6RPP)");
}

}  // namespace

void GWF1BAS6RPP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Bas6& bas = sim.bas;
    const int IN = sim.IUBASF;
    const int out_unit = sim.IULIST;

    io.write(out_unit, "('1'/1X,A)", bas.HEADING[0]);
    io.write(out_unit, "(1X,A)", bas.HEADING[1]);

    std::int32_t* IBOUND = sim.IBOUND();
    read_layers(sim, IBOUND, "          BOUNDARY ARRAY",
                [](Units& u, std::int32_t* a, std::string_view l, int ii, int jj, int k, int in, int out) {
                    U2DINT(u, a, l, ii, jj, k, in, out);
                });
    refuse_unnegatable_ibound(sim, IBOUND);

    // The head of inactive cells.
    fmt::ReadResult r;
    if (sim.FREEFLG == 0)
        r = io.read(IN, "(F10.0)", sim.HEADINACT);
    else
        r = io.read_list(IN, sim.HEADINACT);
    if (!r.ok()) stop_on_read_error(io, out_unit, IN, "THE HEAD OF INACTIVE CELLS (HEADINACT)", r, "GWF1BAS6RPP");
    io.write(out_unit, "(1X/1X,'AQUIFER HEAD WILL BE SET TO ',1P,G11.5,' AT ALL NO-FLOW NODES (IBOUND=0).')",
             sim.HEADINACT);

    float* STRT = sim.STRT();
    read_layers(sim, STRT, "            INITIAL HEAD",
                [](Units& u, float* a, std::string_view l, int ii, int jj, int k, int in, int out) {
                    U2DREL(u, a, l, ii, jj, k, in, out);
                });

    double* HNEW = sim.HNEW();
    const double hinact = static_cast<double>(sim.HEADINACT);
    for (std::int64_t n = 0; n < sim.NUMCELL; ++n) HNEW[n] = IBOUND[n] == 0 ? hinact : static_cast<double>(STRT[n]);

    for (auto& row : sim.BUDVAL) row = {0.0f, 0.0f, 0.0f, 0.0f};
    bas.ISTEPALL = 0;

    std::int32_t* IOFLG = sim.IR.ptr(bas.loc.IOFLG);
    const int oc_unit = sim.TYPEUNIT[slot::OC];
    SGWF1BAS6I(io, sim.NUMLAY, IOFLG, oc_unit, out_unit, bas.oc, sim.FREEFLG);
    check_output_control_saves(io, bas.oc, oc_unit, out_unit, sim.NUMCOL);
}

}  // namespace vld
