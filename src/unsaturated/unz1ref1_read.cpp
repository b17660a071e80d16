// Richards-equation package: the read-and-prepare phase: the options, the
// output times, the soil functions and parameters, the initial saturations
// and the soil types; then the saturation file, the soil tables, the
// starting heads of soil cells and the time-zero saturation record.
#include <cmath>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/format.hpp"
#include "platform/report_stop.hpp"
#include "unsaturated/unz1ref1.hpp"
#include "unsaturated/unz1ref1_output.hpp"
#include "unsaturated/unz1ref1_tables.hpp"
#include "unsaturated/unz_files.hpp"

namespace vld {

namespace {

constexpr std::string_view ROUTINE = "UNZ1REF1RP";

std::string real_text(float v) { return std::string(trim_blanks(fmt::sprint("(1P,G13.6)", v))); }

std::string cell_text(int K, int I, int J) {
    return "(LAYER,ROW,COL) (" + std::to_string(K) + "," + std::to_string(I) + "," + std::to_string(J) + ")";
}

}  // namespace

// Counts shorter than three characters are padded on the left with blanks: 12 gives "( 12F8.4)",
// while 1200 gives "(1200F8.4)".
std::string saturation_row_format(int NUMCOL) {
    std::string count = std::to_string(NUMCOL);
    if (count.size() < 3) count.insert(0, 3 - count.size(), ' ');
    return "(" + count + "F8.4)";
}

// The sign of IUSAT picks the kind of file and its magnitude the unit. A zero IUSAT would fall
// into the binary branch as unit 0, so the caller tests for zero first. BUFF and IBOUND are both
// stepped by a whole layer, so both must cover the full grid.
void write_saturation_layers(Units& io, const float* BUFF, std::string_view label, int STEPNUM, int PERNUM, float TPER,
                             float TSIM, int NUMCOL, int NUMROW, int NUMLAY, int IUSAT, const std::int32_t* IBOUND) {
    // Widened before the multiplication, so that the layer offsets are formed in 64 bits and a
    // large grid does not overflow an int.
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::string row_format = saturation_row_format(NUMCOL);
    for (int K = 1; K <= NUMLAY; ++K) {
        const float* layer = BUFF + (K - 1) * NRC;
        if (IUSAT > 0)
            ULASV2(io, layer, label, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMROW, K, IUSAT, row_format, K == 1 ? 1 : 0,
                   IBOUND + (K - 1) * NRC);
        else
            ULASAV(io, layer, label, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMROW, K, -IUSAT);
    }
}

namespace {

// The REF file as the read steps use it: the unit it is read from, the
// listing unit and the end of every message about it.
struct RefFile {
    Units& io;
    int IN;
    int out_unit;
    std::string where;
};

// The flags of item 1 the read routine itself acts on: initial saturations
// read (ISATFL > 0) and heads set to hydrostatic equilibrium (IHYDST > 0).
struct StartingFlags {
    int ISATFL = 0, IHYDST = 0;
};

// Item 1: IKRAVG, which must name one of the three averages, and the flags.
StartingFlags read_options(const RefFile& file, Unz1Ref1& ref) {
    StartingFlags flags;
    {
        ItemLine line(file.io, file.IN, file.out_unit, "REF", ROUTINE);
        ref.IKRAVG = line.integer("IKRAVG");
        flags.ISATFL = line.integer("ISATFL");
        flags.IHYDST = line.integer("IHYDST");
    }
    if (ref.IKRAVG < 1 || ref.IKRAVG > 3)
        stop_with_message(file.io, file.out_unit,
                          "IKRAVG = " + std::to_string(ref.IKRAVG) +
                              ": THE AVERAGING OF RELATIVE CONDUCTIVITY IS 1 (GEOMETRIC), 2 (ARITHMETIC) OR 3 "
                              "(UPSTREAM)" +
                              file.where);
    return flags;
}

// Item 3: the pressure heads H1 and HN of the first and last table entries,
// both negative with HN below H1, placed at the ends of HTAB.
void read_table_ends(const RefFile& file, float* HTAB, int NTAB, float& H1, float& HN) {
    {
        ItemLine line(file.io, file.IN, file.out_unit, "REF", ROUTINE);
        H1 = line.real("H1");
        HN = line.real("HN");
    }
    if (!(H1 < 0.0f) || !(HN < H1) || !std::isfinite(HN))
        stop_with_message(file.io, file.out_unit,
                          "THE SOIL TABLES RUN FROM H1 = " + real_text(H1) + " TO HN = " + real_text(HN) +
                              ": BOTH MUST BE NEGATIVE PRESSURE HEADS WITH HN BELOW H1" + file.where);
    for (int i = 0; i < NTAB; ++i) HTAB[i] = 0.0f;
    HTAB[0] = H1;
    HTAB[NTAB - 1] = HN;
}

// Item 4: the form flag ISC of every soil, each checked as it is read.
void read_form_flags(const RefFile& file, std::int32_t* ISC, int NSOIL) {
    for (int j = 1; j <= NSOIL; ++j) {
        ISC[j - 1] =
            ItemLine(file.io, file.IN, file.out_unit, "REF", ROUTINE).integer("ISC OF SOIL " + std::to_string(j));
        const int flag = ISC[j - 1];
        if (flag > 3 || flag < -3 || flag == 0) {
            file.io.write(CONSOLE, "(1X,A)", "ERROR: SOIL CHARACTERISTIC FORM FLAG (ISC)MUST EQUAL +/-1, +/2 OR +/-3");
            if (file.out_unit > 0)
                file.io.write(file.out_unit, "(1X,A)",
                              "ISC = " + std::to_string(flag) + " OF SOIL " + std::to_string(j) +
                                  ": THE FORM FLAG MUST EQUAL +/-1, +/-2 OR +/-3" + file.where);
            USTOP(" ");
        }
        if (flag == -1)
            stop_with_message(file.io, file.out_unit,
                              "ISC = -1 OF SOIL " + std::to_string(j) +
                                  ": THE HAVERKAMP FORMS ARE -2 (SUCTION) AND -3 (LOGARITHM OF SUCTION); -1 HAS NO "
                                  "SATURATION FUNCTION" +
                                  file.where);
    }
}

// The soil parameters as item 5 fills them.
struct SoilParameters {
    const std::int32_t* ISC;
    float* SOILPA;
    float* SOILPB;
    float* SATRES;
    float* POROS;
};

// Item 5: of each soil the conductivity pair, the retention pair when the
// flag asks for one of its own (else the conductivity pair again), the
// residual saturation and the porosity.
void read_soil_parameters(const RefFile& file, const SoilParameters& soil_parameters, int NSOIL) {
    const std::int32_t* ISC = soil_parameters.ISC;
    float* SOILPA = soil_parameters.SOILPA;
    float* SOILPB = soil_parameters.SOILPB;
    float* SATRES = soil_parameters.SATRES;
    float* POROS = soil_parameters.POROS;
    for (int j = 1; j <= NSOIL; ++j) {
        const std::string soil = " OF SOIL " + std::to_string(j);
        const bool van_genuchten = ISC[j - 1] > 0;
        auto read_pair = [&](int column, std::string_view pair) {
            ItemLine line(file.io, file.IN, file.out_unit, "REF", ROUTINE);
            float& P1 = SOILPA[(column - 1) * NSOIL + (j - 1)];
            float& P2 = SOILPB[(column - 1) * NSOIL + (j - 1)];
            P1 = line.real(std::string(van_genuchten ? "ALPHA" : "A") + " OF THE " + std::string(pair) + soil);
            P2 = line.real(std::string(van_genuchten ? "N" : "B") + " OF THE " + std::string(pair) + soil);
            if (van_genuchten && !(P2 > 1.0f))
                stop_with_message(file.io, file.out_unit,
                                  "N = " + real_text(P2) + " OF THE " + std::string(pair) + soil +
                                      ": THE VAN GENUCHTEN EXPONENT N MUST BE GREATER THAN 1" + file.where);
        };
        read_pair(1, "CONDUCTIVITY PAIR");
        if (ISC[j - 1] >= 2 || ISC[j - 1] <= -2) {
            read_pair(2, "RETENTION PAIR");
        } else {
            SOILPA[NSOIL + (j - 1)] = SOILPA[j - 1];
            SOILPB[NSOIL + (j - 1)] = SOILPB[j - 1];
        }
        ItemLine line(file.io, file.IN, file.out_unit, "REF", ROUTINE);
        SATRES[j - 1] = line.real("SATRES" + soil);
        POROS[j - 1] = line.real("POROS" + soil);
        // A porosity is the share of a cell's volume that holds water.
        if (!(POROS[j - 1] >= 0.0f && POROS[j - 1] <= 1.0f))
            stop_with_message(
                file.io, file.out_unit,
                "POROS = " + real_text(POROS[j - 1]) + soil + ": A POROSITY LIES BETWEEN 0 AND 1" + file.where);
    }
}

// Item 7: the soil type of every cell, a layer at a time, each between 0
// (no soil) and NSOIL.
void read_soil_types(Simulation& sim, const RefFile& file, std::int32_t* SOILTYP, int NSOIL) {
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for (int K = 1; K <= NUMLAY; ++K)
        U2DINT(file.io, SOILTYP + (K - 1) * NRC, "          SOIL TYPE FLAG", NUMROW, NUMCOL, K, file.IN, file.out_unit);
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const int t = SOILTYP[sim.cell(J, I, K)];
                if (t < 0 || t > NSOIL)
                    stop_with_message(
                        file.io, file.out_unit,
                        "SOIL TYPE " + std::to_string(t) + " AT " + cell_text(K, I, J) +
                            ": A SOIL TYPE LIES BETWEEN 0 (NO SOIL) AND NSOIL = " + std::to_string(NSOIL) + file.where);
            }
}

// The table heads from H1 to HN, evenly spaced in log10 of suction, and the
// spacing the table look-ups use.
void space_table_heads(Unz1Ref1& ref, float* HTAB, int NTAB, float H1, float HN) {
    const float LOG1 = std::log10(-H1);
    const float DELTA = (std::log10(-HN) - LOG1) / static_cast<float>(NTAB - 1);
    for (int i = 1; i <= NTAB; ++i) HTAB[i - 1] = -std::pow(10.0f, LOG1 + static_cast<float>(i - 1) * DELTA);
    ref.LOGHTAB1 = std::log10(-HTAB[0]);
    ref.DLOGHTAB = (std::log10(-HTAB[NTAB - 1]) - ref.LOGHTAB1) / static_cast<float>(NTAB - 1);
}

// The relative conductivity, capacity and saturation of every soil at every
// table head, and the slopes between the entries.
void fill_soil_tables(Simulation& sim, const SoilParameters& soil_parameters, const float* HTAB, int NTAB, int NSOIL) {
    Unz1Ref1& ref = sim.ref;
    const std::int32_t* ISC = soil_parameters.ISC;
    const float* SOILPA = soil_parameters.SOILPA;
    const float* SOILPB = soil_parameters.SOILPB;
    const float* SATRES = soil_parameters.SATRES;
    const float* POROS = soil_parameters.POROS;
    float* KRTAB = sim.RX.ptr(ref.loc.KRTAB);
    float* SATTAB = sim.RX.ptr(ref.loc.SATTAB);
    float* CAPTAB = sim.RX.ptr(ref.loc.CAPTAB);
    for (int j = 1; j <= NSOIL; ++j) {
        const float phi = POROS[j - 1];
        const float thetar = POROS[j - 1] * SATRES[j - 1];
        const float PA1 = SOILPA[j - 1], PB1 = SOILPB[j - 1];
        const float PA2 = SOILPA[NSOIL + j - 1], PB2 = SOILPB[NSOIL + j - 1];
        for (int i = 1; i <= NTAB; ++i) {
            const std::int64_t e = static_cast<std::int64_t>(j - 1) * NTAB + (i - 1);
            const float h = HTAB[i - 1];
            KRTAB[e] = SUNZ1REF1KP(h, PA1, PB1, ISC[j - 1]);
            CAPTAB[e] = SUNZ1REF1CP(h, thetar, phi, PA2, PB2, ISC[j - 1]);
            SATTAB[e] = SUNZ1REF1SP(h, SATRES[j - 1], PA2, PB2, ISC[j - 1]);
        }
    }
    table_slopes(NTAB, NSOIL, HTAB, KRTAB, sim.RX.ptr(ref.loc.KRSLOPE));
    table_slopes(NTAB, NSOIL, HTAB, SATTAB, sim.RX.ptr(ref.loc.SATSLOPE));
    table_slopes(NTAB, NSOIL, HTAB, CAPTAB, sim.RX.ptr(ref.loc.CAPSLOPE));
}

// The elevation of the centre of the cell of layer K at N2D (0-based in the
// layer), halfway between its top and bottom.
float cell_centre(Simulation& sim, std::int64_t n2d, int K) {
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const float* BOTELEV = sim.BOTELEV();
    const float top = BOTELEV[(sim.BOTIDX[K] - 1) * NRC + n2d];
    const float bottom = BOTELEV[sim.BOTIDX[K] * NRC + n2d];
    return (top + bottom) / 2.0f;
}

// The starting head of every active soil cell from its initial saturation,
// which lies above the soil's residual saturation and at most 1: the centre
// of the cell plus the pressure head of the saturation. Initial saturations
// and hydrostatic equilibrium exclude each other.
void heads_from_saturations(Simulation& sim, const RefFile& file, const StartingFlags& flags,
                            const std::vector<float>& initial, const SoilParameters& soil_parameters,
                            const SoilTables& soils) {
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int32_t* SOILTYP = sim.IR.ptr(sim.ref.loc.SOILTYP);
    const std::int32_t* ISC = soil_parameters.ISC;
    const float* SATRES = soil_parameters.SATRES;
    double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    if (flags.IHYDST > 0) {
        file.io.write(CONSOLE, "(1X,A)", "ERROR:  HYDROSTATIC EQUILIBRIUM CAN NOT BEREQUESTED (IHYDST>0)");
        file.io.write(CONSOLE, "(1X,A)", "        IF INITIAL SOIL SATURATION IS READ (ISATFL>0)");
        if (file.out_unit > 0)
            file.io.write(file.out_unit, "(1X,A)",
                          "ISATFL > 0 AND IHYDST > 0: STARTING HEADS COME EITHER FROM INITIAL SATURATIONS OR FROM "
                          "HYDROSTATIC EQUILIBRIUM" +
                              file.where);
        USTOP(" ");
    }
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                const std::int64_t n = (K - 1) * NRC + n2d;
                const int j = SOILTYP[n];
                if (j <= 0 || IBOUND[n] == 0) continue;
                const float S0 = initial[static_cast<std::size_t>(n)];
                const float SR = SATRES[j - 1];
                if (!(S0 > SR && S0 <= 1.0f))
                    stop_with_message(file.io, file.out_unit,
                                      "INITIAL WATER SATURATION " + real_text(S0) + " AT " + cell_text(K, I, J) +
                                          ": THE SATURATION OF SOIL " + std::to_string(j) +
                                          " LIES ABOVE ITS RESIDUAL SATURATION " + real_text(SR) + " AND AT MOST 1" +
                                          file.where);
                const float SE = (S0 - SR) / (1.0f - SR);
                const float zc = cell_centre(sim, n2d, K);
                if (SE == 1.0f) {
                    HNEW[n] = static_cast<double>(zc);
                } else {
                    const float hp = SUNZ1REF1PS(SE, soils.first(j, 2), soils.second(j, 2), ISC[j - 1]);
                    HNEW[n] = static_cast<double>(zc + hp);
                }
            }
}

// Hydrostatic equilibrium above the first cell of each column, from the
// bottom up, whose head lies below its centre: every active cell above it
// takes its head.
void hydrostatic_heads(Simulation& sim) {
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
        bool found = false;
        float hw = 0.0f;
        for (int K = sim.NUMLAY; K >= 1; --K) {
            const std::int64_t n = (K - 1) * NRC + n2d;
            if (IBOUND[n] == 0) continue;
            if (found) {
                HNEW[n] = static_cast<double>(hw);
            } else if (static_cast<float>(HNEW[n]) < cell_centre(sim, n2d, K)) {
                hw = static_cast<float>(HNEW[n]);
                found = true;
            }
        }
    }
}

// The time-zero record of the saturation file when every step is to be
// written: the saturations (or moisture contents) of the starting heads,
// in the buffer of the initial saturations.
void write_time_zero_record(Simulation& sim, std::vector<float>& buffer, const float* POROS, const SoilTables& soils) {
    Units& io = sim.io;
    const Unz1Ref1& ref = sim.ref;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int32_t* SOILTYP = sim.IR.ptr(ref.loc.SOILTYP);
    const double* HNEW = sim.HNEW();
    for (int K = 1; K <= NUMLAY; ++K)
        for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
            const std::int64_t n = (K - 1) * NRC + n2d;
            const int j = SOILTYP[n];
            if (j <= 0) continue;
            const float S = soils.cell_saturation(j, static_cast<float>(HNEW[n]), cell_centre(sim, n2d, K));
            buffer[static_cast<std::size_t>(n)] = ref.ISATOPT < 1 ? S * POROS[j - 1] : S;
        }
    const bool saturations = ref.ISATOPT >= 1;
    io.write(sim.IULIST, "(1X/1X,A,' UNIT',I4,' FOR ALL TIME STEPS')",
             saturations ? "SATURATIONS WILL BE SAVED ON" : "MOISTURE CONTENTS  WILL BE SAVED ON", ref.IUSAT);
    write_saturation_layers(io, buffer.data(), saturations ? "      SATURATION" : "   SOIL MOISTURE", 0, 0, 0.0f, 0.0f,
                            NUMCOL, NUMROW, NUMLAY, ref.IUSAT, sim.IBOUND());
}

}  // namespace

void UNZ1REF1RP(Simulation& sim) {
    Unz1Ref1& ref = sim.ref;
    const int IN = sim.TYPEUNIT[slot::REF];
    const RefFile file{sim.io, IN, sim.IULIST,
                       " IN THE REF FILE ON UNIT " + std::to_string(IN) + " -- STOP EXECUTION (UNZ1REF1RP)"};
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const int NSOIL = ref.NSOIL, NTAB = ref.NTAB;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;
    float* HTAB = sim.RX.ptr(ref.loc.HTAB);
    const SoilParameters soil_parameters{sim.IR.ptr(ref.loc.ISC), sim.RX.ptr(ref.loc.SOILPA),
                                         sim.RX.ptr(ref.loc.SOILPB), sim.RX.ptr(ref.loc.SATRES),
                                         sim.RX.ptr(ref.loc.POROS)};

    // 1. Options.
    const StartingFlags flags = read_options(file, ref);
    // 2. Output times.
    if (ref.NSATTIM > 0)
        read_output_times(file.io, IN, file.out_unit, sim.RX.ptr(ref.loc.SATTIM), ref.NSATTIM, "REF", ROUTINE);
    // 3. The pressure heads of the first and last table entries.
    float H1 = 0.0f, HN = 0.0f;
    read_table_ends(file, HTAB, NTAB, H1, HN);
    // 4. Form flags.
    read_form_flags(file, sim.IR.ptr(ref.loc.ISC), NSOIL);
    // 5. Parameters of each soil.
    read_soil_parameters(file, soil_parameters, NSOIL);
    // 6. Initial saturations.
    std::vector<float> initial(static_cast<std::size_t>(NIJK), 0.0f);
    if (flags.ISATFL > 0)
        for (int K = 1; K <= NUMLAY; ++K)
            U2DREL(file.io, initial.data() + (K - 1) * NRC, "INITIAL WATER SATURATION", NUMROW, NUMCOL, K, IN,
                   file.out_unit);
    // 7. Soil types; the solvers never cut a soil cell out of the equations.
    read_soil_types(sim, file, sim.IR.ptr(ref.loc.SOILTYP), NSOIL);
    sim.soil_types_loc = ref.loc.SOILTYP;

    // 8. The saturation file, named after the name file.
    if (ref.IUSAT != 0)
        open_output_file(file.io, ref.IUSAT, derived_file_name(sim.run.NAMEFILE, ".sat"), file.out_unit, "SATURATION",
                         ROUTINE);
    // 9. Table heads.
    space_table_heads(ref, HTAB, NTAB, H1, HN);
    // 10. Soil tables.
    fill_soil_tables(sim, soil_parameters, HTAB, NTAB, NSOIL);
    const SoilTables soils = soil_tables(sim);
    // 11. Starting heads of soil cells from their initial saturations.
    if (flags.ISATFL > 0) heads_from_saturations(sim, file, flags, initial, soil_parameters, soils);
    // 12. Hydrostatic equilibrium.
    if (flags.IHYDST > 0) hydrostatic_heads(sim);
    // 13. The time-zero record, when every step is to be written.
    if (ref.IUSAT != 0 && ref.NSATTIM <= 0) write_time_zero_record(sim, initial, soil_parameters.POROS, soils);

    // The formulation takes CVSAV and the pass copies of CR and CC anew.
    ref.CONDSAVED = 0;
}

}  // namespace vld
