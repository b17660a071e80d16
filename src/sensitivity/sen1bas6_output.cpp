// Sensitivity process: the one-percent scaled sensitivity arrays, printed and
// saved after each solve.
//
// The scaled values go to BUFF layer by layer; HSENS itself keeps dh/dB at
// every cell, so that what the observation process and the next time step
// read does not depend on whether the arrays were written.
#include <algorithm>
#include <cmath>

#include "context/simulation.hpp"
#include "flow/gwf1bas6.hpp"
#include "global/utl6.hpp"
#include "sensitivity/sen1bas6.hpp"

namespace vld {

namespace {

// The scale of the parameter being solved: 1.0 for type "CH  ", else its value.
float SSEN1BAS6BB(const Simulation& sim) {
    const int ip = sim.drv.SENPIDX;
    return sim.drv.SENPTYP == "CH  " ? 1.0f : sim.par.PARVALUE[ip];
}

// The heading of the parameter's arrays on the print unit.
void SSEN1BAS6PT(Simulation& sim) {
    const SensitivityArrays a = sensitivity_arrays(sim);
    const int ip = sim.drv.SENPIDX;
    const int IPRNSEN = sim.sen.IPRNSEN;
    const FixedStr<10>& name = sim.par.PARNAM[ip];
    if (sim.drv.SENPTYP == "CH  ") {
        sim.io.write(IPRNSEN,
                     "(/,' SENSITIVITIES FOR PARAMETER \"',A10,'\" ARE NOT SCALED BECAUSE OF THE PARAMETER TYPE.',/)",
                     name);
    } else if (a.LN[ip - 1] < 1 && std::fabs(sim.par.PARVALUE[ip]) < a.BSCAL[ip - 1]) {
        sim.io.write(IPRNSEN,
                     "(/,' ONE-PERCENT SCALED SENSITIVITIES FOR PARAMETER \"',A10,'\",',/,"
                     "' SCALED BY *BSCAL/100.0,',' WHERE BSCAL IS THE ALTERNATE SCALING FACTOR',/)",
                     name);
    } else {
        sim.io.write(IPRNSEN, "(/,' ONE-PERCENT SCALED SENSITIVITIES FOR PARAMETER \"',A10,'\", SCALED BY *B/100.',/)",
                     name);
    }
}

// The scaled arrays of the layers that are written, then printed and saved.
// Returns true when something was printed.
bool SSEN1BAS6OT(Simulation& sim, float S) {
    Units& io = sim.io;
    const Sen1Bas6& s = sim.sen;
    const SensitivityArrays a = sensitivity_arrays(sim);
    const OutputControl& oc = sim.bas.oc;
    std::int32_t* IOFLG = sim.IR.ptr(sim.bas.loc.IOFLG);
    const std::int32_t* IBOUND = sim.IBOUND();
    float* BUFF = sim.BUFF();
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t nrc = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const bool section = sim.bas.XSECTFLG != 0;
    const bool every_step = s.IPRINTS != 0;
    auto flag = [&](int K, int column) { return ioflg_at(IOFLG, NUMLAY, section ? 1 : K, column) != 0; };

    FixedStr<16> label;
    label = sim.par.PARNAM[sim.drv.SENPIDX].str() + " SENS.";

    for (int K = 1; K <= NUMLAY; ++K) {
        if (!every_step && !flag(K, 1) && !flag(K, 3)) continue;
        for (std::int64_t n = (K - 1) * nrc; n < K * nrc; ++n)
            BUFF[n] = IBOUND[n] == 0 ? sim.HEADINACT : static_cast<float>(static_cast<double>(S) * a.HSENS[n] / 100.0);
    }

    bool printed = false;
    if (s.IPRNSEN > 0) {
        if (!section) {
            for (int K = 1; K <= NUMLAY; ++K) {
                if (!every_step && !flag(K, 1)) continue;
                print_layer_array(io, BUFF + (K - 1) * nrc, label, sim.STEPNUM, sim.PERNUM, NUMCOL, NUMROW, K,
                                  s.IFMTSEN, s.IPRNSEN);
                printed = true;
            }
        } else if (every_step || flag(1, 1)) {
            print_layer_array(io, BUFF, label, sim.STEPNUM, sim.PERNUM, NUMCOL, NUMLAY, -1, s.IFMTSEN, s.IPRNSEN);
            printed = true;
        }
    }

    // A save unit that the name file does not open has been reported when
    // the parameters were checked; nothing is saved on it.
    if (s.ISENSU > 0 && io.is_open(s.ISENSU)) {
        const char* message = "(1X,/,1X,A,' WILL BE SAVED ON UNIT',I4,' AT END OF TIME STEP',I3,', STRESS PERIOD',I3)";
        if (!section) {
            bool announced = false;
            for (int K = 1; K <= NUMLAY; ++K) {
                if (!every_step && !flag(K, 3)) continue;
                if (!announced) io.write(sim.IULIST, message, label, s.ISENSU, sim.STEPNUM, sim.PERNUM);
                announced = true;
                save_layer_array(io, BUFF + (K - 1) * nrc, label, sim.STEPNUM, sim.PERNUM, sim.TPER, sim.TSIM, NUMCOL,
                                 NUMROW, K, s.ISENSU, oc.CHEDFM, oc.HEADLABEL, IBOUND + (K - 1) * nrc);
            }
        } else if (every_step || flag(1, 3)) {
            io.write(sim.IULIST, message, label, s.ISENSU, sim.STEPNUM, sim.PERNUM);
            save_layer_array(io, BUFF, label, sim.STEPNUM, sim.PERNUM, sim.TPER, sim.TSIM, NUMCOL, NUMLAY, -1, s.ISENSU,
                             oc.CHEDFM, oc.HEADLABEL, IBOUND);
        }
    }
    return printed;
}

// The scaling of the arrays and their output, at steps that write them.
void SSEN1BAS6OS(Simulation& sim, float scale) {
    const SensitivityArrays a = sensitivity_arrays(sim);
    if (sim.bas.oc.HDOUTFLG == 0 && sim.sen.IPRINTS == 0) return;
    const int ip = sim.drv.SENPIDX;
    float S = std::fabs(scale);
    if (a.LN[ip - 1] < 1 && S < a.BSCAL[ip - 1]) S = a.BSCAL[ip - 1];
    const bool printed = SSEN1BAS6OT(sim, S);
    if (printed && sim.drv.ISENPOS == sim.drv.NPE) {
        SGWF1BAS6T(sim.io, sim.STEPNUM, sim.PERNUM, sim.DELT, sim.TPER, sim.TSIM, sim.TIMECODE, sim.IULIST);
        sim.io.write(sim.IULIST, "(1X)");
    }
}

}  // namespace

void SEN1BAS6OT(Simulation& sim) {
    const Sen1Bas6& s = sim.sen;
    const int ip = sim.drv.SENPIDX;
    if (ip < 1 || ip > std::min(sim.drv.NPLIST, MXPAR)) return;
    bool write = s.IPRINTS == 1;
    if (s.IPRINTS == 0 && sim.bas.oc.HDOUTFLG != 0) {
        std::int32_t* IOFLG = sim.IR.ptr(sim.bas.loc.IOFLG);
        for (int K = 1; K <= sim.NUMLAY; ++K)
            if (ioflg_at(IOFLG, sim.NUMLAY, K, 1) > 0) write = true;
    }
    if (write && s.IPRNSEN > 0) SSEN1BAS6PT(sim);
    if (sim.SOLVEFLG == 0) {
        if (write) sim.io.write(sim.IULIST, "(/,' FOR TIME STEP',I5,' ALL VALUES ARE 0.0',/)", sim.STEPNUM);
        return;
    }
    SSEN1BAS6OS(sim, SSEN1BAS6BB(sim));
}

}  // namespace vld
