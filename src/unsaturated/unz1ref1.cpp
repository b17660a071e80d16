// Richards-equation package: the allocate phase (the first three lines of
// the REF file and the package's segments of RX and IR) and the view of its
// soil data that every user of the tables takes.
#include "unsaturated/unz1ref1.hpp"

#include <string>

#include "context/simulation.hpp"
#include "flow/gwf1bcf6.hpp"
#include "flow/gwf1lpf1.hpp"
#include "platform/report_stop.hpp"
#include "unsaturated/unz1ref1_tables.hpp"
#include "unsaturated/unz_files.hpp"

namespace vld {

void UNZ1REF1AL(Simulation& sim) {
    Units& io = sim.io;
    Unz1Ref1& ref = sim.ref;
    const int IN = sim.TYPEUNIT[slot::REF];
    const int out_unit = sim.IULIST;

    // The file is read from its first line again in every estimation pass.
    sim.TYPEREW[slot::REF] = 1;

    io.write(out_unit,
             "(1X/1X,'REF1 -- RICHARDS EQUATION FLOW PACKAGE, VERSION 1.0,',' 9/20/2004'/9X,'INPUT READ FROM UNIT',"
             "I3/1X)",
             IN);

    // Soil cells live in the equations of block-centred or layer-property
    // flow; hydrogeologic-unit flow does not honour them.
    if (sim.TYPEUNIT[slot::BCF6] <= 0 && sim.TYPEUNIT[slot::LPF] <= 0)
        stop_with_message(io, out_unit,
                          "THE RICHARDS-EQUATION PACKAGE (REF, UNIT " + std::to_string(IN) +
                              ") NEEDS BLOCK-CENTRED FLOW (BCF6) OR LAYER-PROPERTY FLOW (LPF) IN THE NAME FILE; "
                              "HYDROGEOLOGIC-UNIT FLOW DOES NOT HONOUR SOIL CELLS -- STOP EXECUTION (UNZ1REF1AL)");

    ref.IUSAT = ItemLine(io, IN, out_unit, "REF", "UNZ1REF1AL").integer("IUSAT");
    if (ref.IUSAT == 0) {
        io.write(out_unit, "(1X,'NO VARIABLY SATURATED OUTPUT REQUESTED')");
        ref.NSATTIM = 0;
    } else {
        ItemLine line(io, IN, out_unit, "REF", "UNZ1REF1AL");
        ref.NSATTIM = line.integer("NSATTIM");
        ref.ISATOPT = line.integer("ISATOPT");
        const int unit = ref.IUSAT < 0 ? (ref.IUSAT < -MAX_UNIT ? MAX_UNIT + 1 : -ref.IUSAT) : ref.IUSAT;
        io.write(out_unit, "(1X,'CELL-BY-CELL SOIL WATER SATURATIONS WILL BE SAVED ON',' UNIT',I3)", unit);
        if (ref.NSATTIM < 1)
            io.write(out_unit,
                     "(1X,'CELL-BY-CELL SOIL WATER SATURATIONS WILL BE SAVED FOR',' ALL TIME STEPS IN EACH STRESS "
                     "PERIOD')");
        else
            io.write(out_unit,
                     "(1X,'CELL-BY-CELL SOIL WATER SATURATIONS WILL BE SAVED FOR',1X,I5,1X,'USER-DEFINED POINTS "
                     "DURING THE SIMULATION')",
                     ref.NSATTIM);
    }
    {
        ItemLine line(io, IN, out_unit, "REF", "UNZ1REF1AL");
        ref.NSOIL = line.integer("NSOIL");
        ref.NTAB = line.integer("NTAB");
    }
    const std::string where = " IN THE REF FILE ON UNIT " + std::to_string(IN) + " -- STOP EXECUTION (UNZ1REF1AL)";
    if (ref.NSOIL < 1)
        stop_with_message(io, out_unit,
                          "NSOIL = " + std::to_string(ref.NSOIL) + ": AT LEAST ONE SOIL TYPE IS NEEDED" + where);
    if (ref.NTAB < 2)
        stop_with_message(io, out_unit,
                          "NTAB = " + std::to_string(ref.NTAB) + ": A SOIL TABLE NEEDS AT LEAST TWO ENTRIES" + where);

    // Space in RX, then IR.
    const std::int64_t NIJK = sim.NUMCELL;
    const std::int64_t table = static_cast<std::int64_t>(ref.NTAB) * ref.NSOIL;
    const std::int64_t first_rx = sim.RX.next();
    ref.loc.CVSAV = sim.RX.reserve(NIJK);
    ref.loc.SATTIM = ref.IUSAT != 0 && ref.NSATTIM > 0 ? sim.RX.reserve(2 * static_cast<std::int64_t>(ref.NSATTIM)) : 1;
    ref.loc.HTAB = sim.RX.reserve(ref.NTAB);
    ref.loc.KRTAB = sim.RX.reserve(table);
    ref.loc.SATTAB = sim.RX.reserve(table);
    ref.loc.CAPTAB = sim.RX.reserve(table);
    ref.loc.SOILPA = sim.RX.reserve(2 * static_cast<std::int64_t>(ref.NSOIL));
    ref.loc.SOILPB = sim.RX.reserve(2 * static_cast<std::int64_t>(ref.NSOIL));
    ref.loc.SATRES = sim.RX.reserve(ref.NSOIL);
    ref.loc.POROS = sim.RX.reserve(ref.NSOIL);
    ref.loc.KRCELL = sim.RX.reserve(NIJK);
    ref.loc.SOLDCELL = sim.RX.reserve(NIJK);
    int fixed_layers = 0;  // layers whose conductances the flow package forms once per pass
    for (int K = 1; K <= sim.NUMLAY; ++K)
        if (sim.LAYHDEP[K] <= 0) ++fixed_layers;
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    ref.loc.CRSAV = sim.RX.reserve(NRC * fixed_layers);
    ref.loc.CCSAV = sim.RX.reserve(NRC * fixed_layers);
    ref.loc.KRSLOPE = sim.RX.reserve(table);
    ref.loc.SATSLOPE = sim.RX.reserve(table);
    ref.loc.CAPSLOPE = sim.RX.reserve(table);
    const std::int64_t first_ir = sim.IR.next();
    ref.loc.SOILTYP = sim.IR.reserve(NIJK);
    ref.loc.ISC = sim.IR.reserve(ref.NSOIL);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY REF')", sim.RX.next() - first_rx);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY REF')", sim.IR.next() - first_ir);
}

const std::int32_t* soil_types(Simulation& sim) { return sim.IR.ptr(sim.ref.loc.SOILTYP); }

const float* soil_primary_storage(Simulation& sim) {
    // A run whose every period is steady reserves no primary storage: under
    // block-centred flow its space holds the conductivities, under
    // layer-property flow it is empty and its location that of the next
    // array.
    if (sim.TYPEUNIT[slot::BCF6] > 0) return sim.bcf.BCFSTEADY != 0 ? nullptr : sim.RX.ptr(sim.bcf.loc.STOPRIM);
    return sim.SIMCLASS == 0 ? nullptr : sim.X.ptr(sim.lpf.STOPRIM);
}

FlowLayers soil_flow_layers(Simulation& sim) {
    if (sim.TYPEUNIT[slot::BCF6] > 0) return bcf_layers(sim.bcf.BCFTYP.data(), sim.BOTIDX.data(), soil_types(sim));
    return lpf_layers(lpf_tables(sim), soil_types(sim));
}

SoilTables soil_tables(Simulation& sim) {
    const Unz1Ref1& ref = sim.ref;
    SoilTables t;
    t.NSOIL = ref.NSOIL;
    t.NTAB = ref.NTAB;
    t.HTAB = sim.RX.ptr(ref.loc.HTAB);
    t.KRTAB = sim.RX.ptr(ref.loc.KRTAB);
    t.SATTAB = sim.RX.ptr(ref.loc.SATTAB);
    t.CAPTAB = sim.RX.ptr(ref.loc.CAPTAB);
    t.KRSLOPE = sim.RX.ptr(ref.loc.KRSLOPE);
    t.SATSLOPE = sim.RX.ptr(ref.loc.SATSLOPE);
    t.CAPSLOPE = sim.RX.ptr(ref.loc.CAPSLOPE);
    t.SOILPA = sim.RX.ptr(ref.loc.SOILPA);
    t.SOILPB = sim.RX.ptr(ref.loc.SOILPB);
    t.SATRES = sim.RX.ptr(ref.loc.SATRES);
    t.POROS = sim.RX.ptr(ref.loc.POROS);
    t.ISC = sim.IR.ptr(ref.loc.ISC);
    t.LOGHTAB1 = ref.LOGHTAB1;
    t.DLOGHTAB = ref.DLOGHTAB;
    return t;
}

}  // namespace vld
