// Block-centred flow package: the allocate phase: item 1, the layer codes
// and the reservation of the package's arrays in RX.
#include "flow/gwf1bcf6.hpp"

#include <string>

#include "flow/flow_units.hpp"
#include "global/budget.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Reads the options and layer codes of the package, then reserves its arrays in RX. Each code is
// split into an averaging method and a layer type, and the types are counted as the layers are
// checked. Those counts, with the steady-state and wetting options, set the array sizes, so the
// reservation has to come last. The offsets are kept in bcf.loc. Unreadable items and invalid
// codes lead to the stop routines.
const char* const AVERAGING_LABEL[4] = {"HARMONIC    ", "ARITHMETIC  ", "LOGARITHMIC ", "*UNCONFINED*"};

}  // namespace

void GWF1BCF6ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Bcf6& bcf = sim.bcf;
    const int IN = sim.TYPEUNIT[slot::BCF6];
    const int out_unit = sim.IULIST;
    const int NUMLAY = sim.NUMLAY;

    // The file is read from its first line again in every estimation pass.
    sim.TYPEREW[slot::BCF6] = 1;

    io.write(out_unit,
             "(1X/1X,'BCF6 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 6',', 1/11/2000'/9X,'INPUT READ FROM UNIT',I3)", IN);

    fmt::ReadResult r;
    if (sim.FREEFLG == 0)
        r = io.read(IN, "(I10,F10.0,I10,F10.0,2I10)", bcf.BCFCBUNIT, bcf.HEADDRY, bcf.BCFWETFLG, bcf.WETFACTOR,
                    bcf.WETINTERVAL, bcf.IHDWET);
    else
        r = io.read_list(IN, bcf.BCFCBUNIT, bcf.HEADDRY, bcf.BCFWETFLG, bcf.WETFACTOR, bcf.WETINTERVAL, bcf.IHDWET);
    if (!r.ok()) stop_on_read_error(io, out_unit, IN, "ITEM 1 OF THE BCF6 FILE", r, "GWF1BCF6ALP");

    // SIMCLASS of 0 gives BCFSTEADY 1; other values count as transient and bring in the storage
    // arrays below.
    bcf.BCFSTEADY = sim.SIMCLASS == 0 ? 1 : 0;
    if (bcf.BCFSTEADY == 0)
        io.write(out_unit, "(1X,'TRANSIENT SIMULATION')");
    else
        io.write(out_unit, "(1X,'STEADY-STATE SIMULATION')");

    if (bcf.BCFCBUNIT < 0)
        io.write(out_unit, "(1X,'CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED',' WHEN ICBCFL IS NOT 0')");
    if (bcf.BCFCBUNIT > 0) {
        io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", bcf.BCFCBUNIT);
        check_cbc_unit(io, bcf.BCFCBUNIT, IN, out_unit, "GWF1BCF6ALP");
    }
    io.write(out_unit, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',G13.5)", bcf.HEADDRY);

    if (bcf.BCFWETFLG == 0) {
        io.write(out_unit, "(1X,'WETTING CAPABILITY IS NOT ACTIVE')");
    } else {
        io.write(out_unit, "(1X,'WETTING CAPABILITY IS ACTIVE')");
        // An interval below 1 is raised to 1, and the listing shows the corrected value. With
        // wetting off, the value stays as read.
        if (bcf.WETINTERVAL < 1) bcf.WETINTERVAL = 1;
        io.write(out_unit, "(1X,'WETTING FACTOR=',F10.5,'     WETTING ITERATION INTERVAL=',I4)", bcf.WETFACTOR,
                 bcf.WETINTERVAL);
        io.write(out_unit, "(1X,'FLAG THAT SPECIFIES THE EQUATION TO USE FOR HEAD',' AT WETTED CELLS=',I4)",
                 bcf.IHDWET);
    }

    // Layer codes: averaging times 10 plus type.
    std::span<int> codes(bcf.BCFTYP.data(), static_cast<std::size_t>(NUMLAY));
    r = sim.FREEFLG == 0 ? io.read(IN, "(40I2)", codes) : io.read_list(IN, codes);
    if (!r.ok()) stop_on_read_error(io, out_unit, IN, "THE LAYER-TYPE CODES OF THE BCF6 FILE", r, "GWF1BCF6ALP");

    io.write(out_unit, "(1X,5X,'LAYER  LAYER-TYPE CODE     INTERBLOCK T'/1X,5X,44('-'))");
    bcf.KB = 0;
    bcf.KT = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        int code = bcf.BCFTYP[K];
        // Codes 30 and 32 are treated as 20 and 22. Thus 32 becomes averaging 20 (logarithmic)
        // with type 2, while 31 stays averaging 30 with type 1.
        if (code == 30 || code == 32) code -= 10;
        bcf.BCFAVG[K] = (code / 10) * 10;
        // This check must precede the label lookup, where averaging divided by 10 has to lie from
        // 0 to 3.
        if (bcf.BCFAVG[K] < 0 || bcf.BCFAVG[K] > 30) {
            io.write(out_unit, "(1X,'INVALID INTERBLOCK T CODE:',I4)", bcf.BCFAVG[K]);
            USTOP(" ");
        }
        bcf.BCFTYP[K] = code - bcf.BCFAVG[K];
        io.write(out_unit, "(1X,I9,I13,I11,' -- ',A)", K, bcf.BCFTYP[K], bcf.BCFAVG[K],
                 AVERAGING_LABEL[bcf.BCFAVG[K] / 10]);
        const int type = bcf.BCFTYP[K];
        // Catches what the averaging check lets through: code 9 gives averaging 0 and type 9, and
        // -5 gives averaging 0 and type -5.
        if (type < 0 || type > 3) {
            io.write(out_unit, "(1X,'INVALID LAYER TYPE:',I4)", type);
            USTOP(" ");
        }
        sim.LAYHDEP[K] = bcf_head_dependent(type) ? 1 : 0;
        if (type == 1 && K != 1) {
            io.write(out_unit, "(1X/1X,'LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER')");
            USTOP(" ");
        }
        // KB and KT size the arrays that hold planes only for such layers, so they must be
        // complete before space is reserved.
        if (bcf_head_dependent(type)) ++bcf.KB;
        if (bcf_convertible(type)) ++bcf.KT;
    }

    // Space in RX.
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;
    const bool wet = bcf.BCFWETFLG != 0;
    // Remembers where the package starts, so that the total can be reported at the end.
    const std::int64_t first = sim.RX.next();
    // Arrays that are not needed are still given an offset, from a request of zero elements.
    bcf.loc.STOSEC = sim.RX.reserve(bcf.BCFSTEADY == 0 ? NRC * bcf.KT : 0);
    bcf.loc.BCFTRPY = sim.RX.reserve(NUMLAY);
    bcf.loc.WETDRY = sim.RX.reserve(wet ? NRC * bcf.KB : 0);
    if (bcf.BCFSTEADY == 0) {
        bcf.loc.BCFHY = sim.RX.reserve(NRC * bcf.KB);
        // One plane for each interface between layers: 3 layers need 2 planes.
        bcf.loc.BCFCVWD = sim.RX.reserve(wet ? NRC * (NUMLAY - 1) : 0);
        bcf.loc.STOPRIM = sim.RX.reserve(NIJK);
    } else if (wet) {
        // All steady: primary storage is never used and shares its start.
        bcf.loc.STOPRIM = bcf.loc.BCFHY = sim.RX.reserve(NRC * bcf.KB);
        bcf.loc.BCFCVWD = sim.RX.reserve(NIJK);
    } else {
        // All three offsets name the same block of one value per cell, so a write through one is
        // seen through the others. With 10 columns, 10 rows and 3 layers it asks for 300 elements.
        bcf.loc.BCFCVWD = bcf.loc.STOPRIM = bcf.loc.BCFHY = sim.RX.reserve(NIJK);
    }
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY BCF')", sim.RX.next() - first);
}

}  // namespace vld
// The loop above uses one layer number for the tables of both bcf and sim, so compilation fails if
// their limits differ.
static_assert(vld::BCF_MXLAY == vld::MXLAY, "per-layer tables of block-centred flow");
